// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/HistoryWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// A file name part without separators or other characters that shares refuse.
QString namePart(QString text)
{
    for (QChar &c : text)
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_' && c != u'.')
            c = u'_';
    return text.isEmpty() ? QStringLiteral("unknown") : text;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void syncFolder(const QString &folder)
{
    // The names newly made in it become durable; shares may refuse this, and
    // a failure loses nothing that is written.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

HistoryWriter::HistoryWriter(QString folder) : folderPath(std::move(folder))
{
    startNewFile();
}

QString HistoryWriter::loginName()
{
    // The user the process runs as; $USER may name anyone.
    if (const passwd *user = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(user->pw_name);
    return QString::number(::geteuid());
}

QString HistoryWriter::hostName()
{
    return QSysInfo::machineHostName();
}

void HistoryWriter::startNewFile()
{
    fileName = QStringLiteral("%1-%2-%3-%4-%5.jsonl")
                   .arg(namePart(hostName()), namePart(loginName()))
                   .arg(::getpid())
                   .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmsszzz")))
                   .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    sequence = 0;
    previousDigest.clear();
}

std::optional<QString> HistoryWriter::append(HistoryEntry entry)
{
    if (missing > 0) {
        HistoryEntry gap;
        gap.kind = HistoryEntry::Kind::Gap;
        gap.time = QDateTime::currentDateTime();
        gap.operatorName = entry.operatorName;
        gap.host = entry.host;
        gap.programVersion = entry.programVersion;
        gap.gap = QStringLiteral("%1 entries missing between %2 and %3: %4")
                      .arg(missing)
                      .arg(withOffset(lastWritten.isValid() ? lastWritten : firstMissing).toString(Qt::ISODate),
                           withOffset(gap.time).toString(Qt::ISODate), missingReason);
        gap.sequence = sequence + 1;
        gap.previousDigest = previousDigest;
        const QByteArray line = gap.jsonLine();
        if (const std::optional<QString> failure = appendLine(line)) {
            ++missing;
            return failure;
        }
        missing = 0;
    }
    entry.sequence = sequence + 1;
    entry.previousDigest = previousDigest;
    if (const std::optional<QString> failure = appendLine(entry.jsonLine())) {
        if (missing++ == 0)
            firstMissing = entry.time;
        missingReason = *failure;
        return failure;
    }
    lastWritten = entry.time;
    return std::nullopt;
}

std::optional<QString> HistoryWriter::appendLine(const QByteArray &line)
{
    const bool folderMade = !QFileInfo(folderPath).isDir();
    if (!QDir().mkpath(folderPath))
        return QStringLiteral("the folder %1 cannot be made").arg(QDir::toNativeSeparators(folderPath));
    // A power cut would otherwise take the new folder, and every entry in it.
    if (folderMade)
        syncFolder(QFileInfo(folderPath).absolutePath());
    const QByteArray path = QFile::encodeName(currentFile());
    // Opened for reading too, and written at its end without O_APPEND (the
    // file is this console's alone): smbnetfs fails the second write to a
    // file opened otherwise with EIO.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return systemError(errno);
    if (::lseek(fd, 0, SEEK_END) < 0) {
        const int error = errno;
        ::close(fd);
        return systemError(error);
    }
    const QByteArray whole = line + '\n';
    qsizetype done = 0;
    int error = 0;
    while (done < whole.size()) {
        const ssize_t written = ::write(fd, whole.constData() + done, size_t(whole.size() - done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        done += written;
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && sequence == 0)
        syncFolder(folderPath);
    if (error != 0) {
        // Whatever reached the file stays its torn last line.
        if (done > 0)
            startNewFile();
        return systemError(error);
    }
    ++sequence;
    previousDigest = HistoryEntry::lineDigest(line);
    return std::nullopt;
}
