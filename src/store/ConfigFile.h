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

// A file below ./kelvora, read and parsed once for one operation, and the
// replacement of its content. A file whose text cannot be decoded is refused
// (ReadError) and so neither read nor written.
class ConfigFile {
public:
    // A count beyond this describes no real installation; its records would
    // not fit in memory, so it is refused rather than followed.
    static constexpr qint32 maxRecords = 1'000'000;

    // bytes: the file's content as read, or nothing where there is no file yet.
    ConfigFile(QString path, std::optional<QByteArray> bytes);

    // The file at those components below ./kelvora; FileNotFoundError with the
    // message given where it is not there or is no regular file.
    static ConfigFile read(const QStringList &components, const QString &notFoundMessage,
                           ConfigPath::CaseRule lastRule = ConfigPath::CaseRule::ExactWins);

    const ProfileFile &profile() const { return *parsed; }
    const QString &path() const { return filePath; }
    QString displayName() const;
    // As the file held them, which a failed replacement puts back: a UTF-16
    // file is parsed in another form.
    const std::optional<QByteArray> &bytesRead() const { return readBytes; }
    bool found() const { return readBytes.has_value(); }

    // Its NumberOf in [general], 0 where it reads as no integer; and a count
    // of its records, refused (CountTooLargeError) where it could not be held.
    qint32 numberOf() const;
    qint32 recordCount(qint32 count, const QString &key) const;

    // The new content, through a crash-safe replacement.
    void replace(const QByteArray &bytes) const;

private:
    QString filePath;
    std::optional<QByteArray> readBytes;
    std::shared_ptr<const ProfileFile> parsed;
};
