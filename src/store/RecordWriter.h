// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "store/ProfileEditor.h"
#include "store/RecordDefinition.h"

#include <QString>

#include <span>

// Writes records of one kind through an editor, their fields in record order
// under the keys and section names as writes spell them.
class RecordWriter {
public:
    RecordWriter(ProfileEditor &editor, const RecordDefinition &definition);

    // The values into record n of an owner (a device's name, or none), one
    // field after the other. Returns how many fields were written: fewer than
    // the record has where the values run out.
    qsizetype write(const QString &owner, qint64 n, std::span<const QString> values) const;
    // One field of that record, by its index in record order.
    void writeField(const QString &owner, qint64 n, qsizetype field, const QString &value) const;

private:
    ProfileEditor &editor;
    const RecordDefinition &definition;
};
