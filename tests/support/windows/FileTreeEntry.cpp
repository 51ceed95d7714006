// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "support/FileTreeEntry.h"

#include <QCryptographicHash>
#include <QDir>

#include <windows.h>

// An entry is what a handle of the entry itself says of it: a link (a
// reparse point) is opened as the link.

namespace {

std::wstring widePath(const QByteArray &path)
{
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromUtf8(path)));
    return (QStringLiteral("\\\\?\\") + QDir::toNativeSeparators(absolute)).toStdWString();
}

QString kind(DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return QStringLiteral("link");
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return QStringLiteral("directory");
    return QStringLiteral("file");
}

QString digest(HANDLE file)
{
    // A digest tells changed bytes apart; SHA-1 is the quickest here.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        hash.addData(QByteArrayView(buffer, got));
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

std::optional<FileTreeEntry::Seen> FileTreeEntry::look(const QByteArray &path)
{
    const HANDLE file = CreateFileW(widePath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    FILE_BASIC_INFO basic {};
    BY_HANDLE_FILE_INFORMATION information {};
    if (!GetFileInformationByHandle(file, &information)
        || !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
        CloseHandle(file);
        return std::nullopt;
    }
    // The file index and the change time reveal a replacement by rename and
    // a write that put the old bytes back.
    const DWORD attributes = information.dwFileAttributes;
    QString description = QStringLiteral("%1 attributes %2 size %3 index %4 modified %5 changed %6")
                              .arg(kind(attributes))
                              .arg(attributes, 4, 16, QLatin1Char('0'))
                              .arg((quint64(information.nFileSizeHigh) << 32) | information.nFileSizeLow)
                              .arg((quint64(information.nFileIndexHigh) << 32) | information.nFileIndexLow)
                              .arg(basic.LastWriteTime.QuadPart)
                              .arg(basic.ChangeTime.QuadPart);
    const bool plain = !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    if (plain)
        description += u' ' + digest(file);
    CloseHandle(file);
    return Seen{description, (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)};
}

QList<QByteArray> FileTreeEntry::names(const QByteArray &directory)
{
    QList<QByteArray> names;
    WIN32_FIND_DATAW entry {};
    const HANDLE search = FindFirstFileW((widePath(directory) + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const QString name = QString::fromWCharArray(entry.cFileName);
        if (name != u"." && name != u"..")
            names << name.toUtf8();
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}
