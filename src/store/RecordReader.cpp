// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/RecordReader.h"

#include <QVarLengthArray>

RecordReader::RecordReader(const RecordDefinition &definition) : definition(definition)
{
    const qsizetype count = definition.fieldCount();
    // Reserved whole: reads refers to the elements, which must not move.
    keys.reserve(size_t(count));
    absentValues.reserve(size_t(count));
    reads.reserve(size_t(count));
    for (const RecordField &field : definition.fields()) {
        keys.emplace_back(QString(field.readKey));
        absentValues.emplace_back(field.absentValue);
        reads.push_back({keys.back(), absentValues.back()});
    }
}

const ProfileFile::Section *RecordReader::find(const ProfileFile &file, QStringView owner, qint64 n) const
{
    // The owner's name and the word, made on the stack where it is short:
    // readers of a whole unit look up every limit record of it.
    QVarLengthArray<QChar, 128> prefix(owner.begin(), owner.end());
    for (const char c : definition.sectionWord())
        prefix.append(QLatin1Char(c));
    return file.findSection(
        FoldedName::numbered(QStringView(prefix.constData(), prefix.size()), definition.sectionNumber(n)));
}

void RecordReader::read(const ProfileFile &file, const ProfileFile::Section *section, QStringList &out) const
{
    file.readStrings(section, reads, out);
}

void RecordReader::read(const ProfileFile &file, const ProfileFile::Section *section, TextArena &arena,
                        std::vector<QStringView> &out) const
{
    file.readTexts(section, reads, arena, out);
}

QStringList RecordReader::read(const ProfileFile &file, const QString &owner, qint64 n) const
{
    QStringList record;
    record.reserve(definition.fieldCount());
    read(file, find(file, owner, n), record);
    return record;
}

void RecordReader::digestShown(ValueDigest &digest, const ProfileFile &file, const QString &owner, qint32 count) const
{
    for (qint64 n = 0;; ++n) {
        const ProfileFile::Section *section = find(file, owner, n);
        if (n >= count && !section)
            break;
        QStringList record;
        read(file, section, record);
        digest.add(record);
    }
}
