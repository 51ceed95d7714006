#include "ScratchInstallation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

ScratchInstallation::ScratchInstallation(const QString &base)
    : dir(base.isEmpty() ? QTemporaryDir() : QTemporaryDir(base + QStringLiteral("/kelvora-test-XXXXXX"))),
      previous(QDir::currentPath())
{
    QDir::setCurrent(dir.path());
}

ScratchInstallation::~ScratchInstallation()
{
    QDir::setCurrent(previous);
}

void ScratchInstallation::copyDemo()
{
    const QString source = QStringLiteral(KELVORA_DEMO_DIR);
    QDirIterator it(source + QStringLiteral("/kelvora"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = path(QDir(source).relativeFilePath(file));
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
}

void ScratchInstallation::write(const QString &relativePath, const QByteArray &text)
{
    const QString target = path(relativePath);
    QDir().mkpath(QFileInfo(target).path());
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(target));
    QByteArray crlf = text;
    crlf.replace("\r\n", "\n").replace("\n", "\r\n");
    file.write(crlf);
}

QByteArray ScratchInstallation::read(const QString &relativePath) const
{
    QFile file(path(relativePath));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void ScratchInstallation::remove(const QString &relativePath)
{
    QFile::remove(path(relativePath));
}

QString ScratchInstallation::path(const QString &relativePath) const
{
    return relativePath.isEmpty() ? dir.path() : dir.filePath(relativePath);
}
