#include "store/RecordWriter.h"

#include <algorithm>

RecordWriter::RecordWriter(ProfileEditor &editor, const RecordDefinition &definition)
    : editor(editor), definition(definition)
{
}

qsizetype RecordWriter::write(const QString &owner, qint64 n, std::span<const QString> values) const
{
    const std::span<const RecordField> fields = definition.fields();
    const size_t count = std::min(fields.size(), values.size());
    for (size_t k = 0; k < count; ++k)
        editor.setValue(definition.writtenSectionName(fields[k], owner, n), QString(fields[k].writtenKey), values[k]);
    return qsizetype(count);
}
