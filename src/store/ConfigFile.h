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

class HeldFile;
struct FileReading;

// A file below ./kelvora, read and parsed once for one operation. A file whose
// text cannot be decoded is refused (ReadError), so it is never written. A
// file read to be saved is read where the save will write it (HeldFile), and
// its replacement checks that the file read is still the one there.
class ConfigFile {
public:
    // A count beyond this describes no real installation; its records would
    // not fit in memory, so it is refused rather than followed.
    static constexpr qint32 maxRecords = 1'000'000;

    // bytes: the file's content as read, or nothing where there is no file yet.
    ConfigFile(QString path, std::optional<QByteArray> bytes);
    // Bytes parsed already.
    ConfigFile(QString path, QByteArray bytes, ProfileFile parsedBytes);

    // FileNotFoundError with the message given where it is absent or no
    // regular file (the error names the file and why, where it was found);
    // ReadError where it cannot be read.
    static ConfigFile read(const QStringList &components, const QString &notFoundMessage,
                           ConfigPath::CaseRule lastRule = ConfigPath::CaseRule::ExactWins);
    // The file at path as a save that is to replace it finds it, or nothing
    // where it is not there yet: WriteError where the way to it leads
    // through a link that a save does not follow, or where it cannot be
    // written (no regular file, a link that leads nowhere); ReadError where
    // it cannot be read.
    static ConfigFile readToSave(const QString &path);
    // As readToSave, for a file that must be there: FileNotFoundError with
    // the message given where it is absent or no regular file.
    static ConfigFile readToSave(const QString &path, const QString &notFoundMessage);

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

    // Only for a file read to be saved.
    void replace(const QByteArray &bytes) const;

private:
    struct SaveOrigin;
    ConfigFile(QString path, std::shared_ptr<const SaveOrigin> origin);
    static std::shared_ptr<const SaveOrigin> findToSave(const QString &path);

    QString filePath;
    std::optional<QByteArray> readBytes;
    std::shared_ptr<const ProfileFile> parsed;
    std::shared_ptr<const SaveOrigin> origin; // where a save found it, for its replacement
};
