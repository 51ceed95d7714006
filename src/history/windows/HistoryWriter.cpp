// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "history/HistoryWriter.h"

#include "win32/FileHandle.h"
#include "win32/SystemErrorText.h"
#include "win32/WidePath.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSysInfo>

#include <algorithm>

#include <lmcons.h>

namespace {

// A file name part without separators or other characters that shares refuse.
QString namePart(QString text)
{
    for (QChar &c : text)
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_' && c != u'.')
            c = u'_';
    return text.isEmpty() ? QStringLiteral("unknown") : text;
}

} // namespace

HistoryWriter::HistoryWriter(QString folder) : folderPath(std::move(folder))
{
    startNewFile();
}

QString HistoryWriter::loginName()
{
    // The account the process runs as; %USERNAME% may name anyone.
    wchar_t name[UNLEN + 1];
    DWORD length = UNLEN + 1;
    if (GetUserNameW(name, &length) && length > 1)
        return QString::fromWCharArray(name, int(length - 1));
    return QStringLiteral("unknown");
}

QString HistoryWriter::hostName()
{
    return QSysInfo::machineHostName();
}

void HistoryWriter::startNewFile()
{
    fileName = QStringLiteral("%1-%2-%3-%4-%5.jsonl")
                   .arg(namePart(hostName()), namePart(loginName()))
                   .arg(GetCurrentProcessId())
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
    if (!QDir().mkpath(folderPath))
        return QStringLiteral("the folder %1 cannot be made").arg(QDir::toNativeSeparators(folderPath));
    // Others may read the file while an entry is written to it, and nobody
    // else may write, rename or remove it meanwhile. Written at its end
    // rather than opened for appending only, as on other systems: the file
    // is this console's alone.
    FileHandle file(CreateFileW(WidePath::of(currentFile()).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.isOpen())
        return SystemErrorText::last();
    LARGE_INTEGER end {};
    if (!SetFilePointerEx(file.get(), LARGE_INTEGER{}, &end, FILE_END))
        return SystemErrorText::last();
    const QByteArray whole = line + '\n';
    qsizetype done = 0;
    DWORD error = ERROR_SUCCESS;
    while (done < whole.size()) {
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<qsizetype>(whole.size() - done, 1 << 30));
        if (!WriteFile(file.get(), whole.constData() + done, chunk, &written, nullptr)) {
            error = GetLastError();
            break;
        }
        if (written == 0) {
            error = ERROR_HANDLE_DISK_FULL;
            break;
        }
        done += written;
    }
    // The flush of the file writes its name's record with it where the file
    // system journals them (NTFS); Windows has no flush of a folder.
    if (error == ERROR_SUCCESS && !FlushFileBuffers(file.get()))
        error = GetLastError();
    if (!file.close() && error == ERROR_SUCCESS)
        error = GetLastError();
    if (error != ERROR_SUCCESS) {
        // Whatever reached the file stays its torn last line.
        if (done > 0)
            startNewFile();
        return SystemErrorText::of(error);
    }
    ++sequence;
    previousDigest = HistoryEntry::lineDigest(line);
    return std::nullopt;
}
