// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/RecordWriter.h"

#include <algorithm>

RecordWriter::RecordWriter(ProfileEditor &editor, const RecordDefinition &definition)
    : editor(editor), definition(definition)
{
}

qsizetype RecordWriter::write(const QString &owner, qint64 n, std::span<const QString> values) const
{
    const qsizetype count = std::min(definition.fieldCount(), qsizetype(values.size()));
    for (qsizetype k = 0; k < count; ++k)
        writeField(owner, n, k, values[size_t(k)]);
    return count;
}

void RecordWriter::writeField(const QString &owner, qint64 n, qsizetype field, const QString &value) const
{
    const RecordField &written = definition.fields()[size_t(field)];
    editor.setValue(definition.writtenSectionName(written, owner, n), QString(written.writtenKey), value);
}
