// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "ScratchInstallation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {
// Gives a test a throwaway directory and makes it the process's working directory, so relative
// paths resolve inside it. Files arrive as copies of an example tree, bytes unchanged, or through
// write(), which applies the chosen line ends. The destructor goes back to the earlier directory
// and then deletes the tree.
const QString unitDirectoryPath = QStringLiteral("kelvora/surveillanceunits");
}

ScratchInstallation::ScratchInstallation(LineEnds lineEnds, Start start, const QString &base)
    : dir(base.isEmpty() ? QTemporaryDir() : QTemporaryDir(base + QStringLiteral("/kelvora-test-XXXXXX"))),
      previous(QDir::currentPath()), lineEnds(lineEnds)
{
    QDir::setCurrent(dir.path());
    if (start == Start::EmptyConfiguration) {
        QDir().mkpath(path(unitDirectoryPath));
        QDir().mkpath(path(QStringLiteral("kelvora/config")));
    }
}

ScratchInstallation::~ScratchInstallation()
{
    // The working directory belongs to the whole process, so nested instances must go in reverse
    // order of their making.
    QDir::setCurrent(previous);
    // QTemporaryDir removes entries by their names as text, and so misses one
    // whose bytes are no text in the file name encoding ("Z\xfcrich.ini").
    std::error_code ignored;
    // This runs before dir's own destructor, and the error code overload reports a failed removal
    // without throwing filesystem_error.
    std::filesystem::remove_all(QFile::encodeName(dir.path()).toStdString(), ignored);
}

void ScratchInstallation::copyDemo()
{
    copyExample(QStringLiteral(KELVORA_DEMO_DIR));
}

void ScratchInstallation::copyFindingsExample()
{
    copyExample(QStringLiteral(KELVORA_FINDINGS_DIR));
}

void ScratchInstallation::copyExample(const QString &source)
{
    // The configuration, and the change history where the example has one.
    for (const QString &folder : {QStringLiteral("/kelvora"), QStringLiteral("/kelvora-history")}) {
        QDirIterator it(source + folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = path(QDir(source).relativeFilePath(file));
            QDir().mkpath(QFileInfo(target).path());
            // QFile::copy never overwrites, so a file already at the target keeps its content.
            QFile::copy(file, target);
            // The copy takes over the source's permissions, so a read-only source would otherwise
            // give a file that tests cannot rewrite.
            QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
    }
}

void ScratchInstallation::write(const QString &relativePath, const QByteArray &text)
{
    const QString target = path(relativePath);
    QDir().mkpath(QFileInfo(target).path());
    QByteArray bytes = text;
    // Folding to "\n" first keeps an existing CR LF from doubling its CR: "a\r\nb\n" becomes
    // "a\nb\n", then "a\r\nb\r\n".
    if (lineEnds == LineEnds::CrLf)
        bytes.replace("\r\n", "\n").replace("\n", "\r\n");
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(target));
}

QByteArray ScratchInstallation::read(const QString &relativePath) const
{
    QFile file(path(relativePath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

void ScratchInstallation::remove(const QString &relativePath)
{
    QFile::remove(path(relativePath));
}

QString ScratchInstallation::path(const QString &relativePath) const
{
    // QTemporaryDir::filePath() returns an empty string for an absolute name, so callers must pass
    // relative ones.
    return relativePath.isEmpty() ? dir.path() : dir.filePath(relativePath);
}

void ScratchInstallation::writeUnit(const QString &name, const QByteArray &text)
{
    write(unitDirectoryPath + u'/' + name, text);
}

QByteArray ScratchInstallation::readUnit(const QString &name) const
{
    return read(unitDirectoryPath + u'/' + name);
}

QStringList ScratchInstallation::unitDirectory() const
{
    // QDir::System also lists broken symbolic links and special files on Unix; a missing directory
    // gives an empty list.
    return QDir(path(unitDirectoryPath))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}
