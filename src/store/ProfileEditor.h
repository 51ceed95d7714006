// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "store/ProfileFile.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <vector>

// Applies several writes to one reading of an INI file and yields the new bytes,
// so that the writes of one store operation reach the file in one replacement.
// Every byte that no write changes stays as it was; a replaced value keeps its
// line, key and blanks; a new key goes after the last entry of its section, a
// new section to the end of the file; new lines end in CR LF. The result is in
// the file's encoding, a UTF-16 file's mark first.
class ProfileEditor {
public:
    // fileName only serves the messages of the errors it throws, as shown.
    ProfileEditor(const ProfileFile &file, QString fileName);

    // Throws WriteError when the text cannot be stored in the file: a line
    // break would split the line, or the file's character set lacks a character.
    void setValue(QStringView section, QStringView key, QStringView value);

    bool hasChanges() const;
    // The new bytes of the file. Throws WriteError when the result would read
    // in another character set, or the file's text could not be decoded.
    QByteArray result() const;
    // How the bytes that result() gave read: only the sections that the
    // writes reach are parsed anew.
    ProfileFile parsedResult(const QByteArray &result) const;

private:
    struct PendingKey {
        QByteArray foldedKey;
        QByteArray key;
        QByteArray value;
    };
    struct Insertion {
        bool lineBreakFirst = false;
        std::vector<PendingKey> keys;
    };
    struct Replacement {
        qsizetype end;
        QByteArray value;
    };
    struct NewSection {
        QByteArray foldedName;
        QByteArray header;
        std::vector<PendingKey> keys;
    };

    QByteArray encoded(QStringView text) const;
    static void addOrReplace(std::vector<PendingKey> &keys, PendingKey key);
    void appendNewSections(QByteArray &out) const;
    void refuseCharacterSetChange(const QByteArray &out) const;

    const ProfileFile &file;
    QString fileName;
    std::map<qsizetype, Replacement> replacements; // by the offset of the old value
    std::map<qsizetype, Insertion> insertions;     // by the offset where the keys go
    std::vector<NewSection> newSections;
};
