#include "store/RecordWriter.h"

#include <algorithm>

RecordWriter::RecordWriter(ProfileEditor &editor, const RecordDefinition &definition)
    : editor(editor), definition(definition)
{
}

qsizetype RecordWriter::write(const QString &owner, qint64 n, std::span<const QString> values) const
{
    const size_t count = std::min(definition.fields().size(), values.size());
    for (size_t k = 0; k < count; ++k)
        writeField(owner, n, qsizetype(k), values[k]);
    return qsizetype(count);
}

void RecordWriter::writeField(const QString &owner, qint64 n, qsizetype k, const QString &value) const
{
    const RecordField &field = definition.fields()[size_t(k)];
    editor.setValue(definition.writtenSectionName(field, owner, n), QString(field.writtenKey), value);
}
