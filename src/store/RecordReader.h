// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "store/FoldedName.h"
#include "store/ProfileFile.h"
#include "store/RecordDefinition.h"
#include "store/ValueDigest.h"

#include <QString>
#include <QStringList>

#include <vector>

// Reads records of one kind from one reading of a file, their fields in
// record order as readString reads them. The keys are folded once for every
// record read, which matters where a page reads thousands of them.
class RecordReader {
public:
    explicit RecordReader(const RecordDefinition &definition);
    RecordReader(const RecordReader &) = delete; // reads refers to the members
    RecordReader &operator=(const RecordReader &) = delete;

    // The section of record n of an owner (a device's name, or none), or null.
    const ProfileFile::Section *find(const ProfileFile &file, QStringView owner, qint64 n) const;
    // Appends the fields of the record in a section found (or in none).
    void read(const ProfileFile &file, const ProfileFile::Section *section, QStringList &out) const;
    // The same, as texts in the arena (ProfileFile::readTexts).
    void read(const ProfileFile &file, const ProfileFile::Section *section, TextArena &arena,
              std::vector<QStringView> &out) const;
    QStringList read(const ProfileFile &file, const QString &owner, qint64 n) const;
    // Records 0 .. count - 1 of the owner into the digest, and those the file
    // holds in a row after them, which a save of more rows would overwrite.
    void digestShown(ValueDigest &digest, const ProfileFile &file, const QString &owner, qint32 count) const;

private:
    const RecordDefinition &definition;
    std::vector<FoldedName> keys;
    std::vector<QString> absentValues;
    std::vector<ProfileFile::KeyRead> reads;
};
