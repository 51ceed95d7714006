// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "store/ConfigPath.h"
#include "store/ProfileFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// A file below ./kelvora, read and parsed once for one operation. A file whose
// text cannot be decoded is refused (ReadError), so it is never written.
class ConfigFile {
public:
    // A count beyond this describes no real installation; its records would
    // not fit in memory, so it is refused rather than followed.
    static constexpr qint32 maxRecords = 1'000'000;

    // bytes: the file's content as read, or nothing where there is no file yet.
    ConfigFile(QString path, std::optional<QByteArray> bytes);
    // Bytes parsed already.
    ConfigFile(QString path, QByteArray bytes, ProfileFile parsedBytes);

    // FileNotFoundError with the message given where it is absent or no regular file.
    static ConfigFile read(const QStringList &components, const QString &notFoundMessage,
                           ConfigPath::CaseRule lastRule = ConfigPath::CaseRule::ExactWins);

    const ProfileFile &profile() const { return *parsed; }
    const QString &path() const { return filePath; }
    QString displayName() const;
    // As the file held them, which a failed replacement puts back: a UTF-16
    // file is parsed in another form.
    const std::optional<QByteArray> &bytesRead() const { return readBytes; }
    bool found() const { return readBytes.has_value(); }

    // 0 where it reads as no integer.
    qint32 numberOf() const;
    // CountTooLargeError beyond maxRecords.
    qint32 recordCount(qint32 count, const QString &key) const;

    void replace(const QByteArray &bytes) const;

private:
    QString filePath;
    std::optional<QByteArray> readBytes;
    std::shared_ptr<const ProfileFile> parsed;
};
