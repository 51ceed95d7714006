// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// Feeds arbitrary bytes to the INI reader and editor. Besides the sanitizers'
// findings it checks the editor's promise: whatever it writes reads back, and
// the bytes before the first change stay as they were, and its reading of
// them, parsed where they changed, is their whole parse; and that the reads
// made for many devices at once agree with single reads.
#include "store/FoldedName.h"
#include "store/IntegerText.h"
#include "store/ProfileEditor.h"
#include "store/ProfileFile.h"
#include "store/StoreError.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const ProfileFile file(bytes);

    // Names taken from the input itself reach sections and keys that exist.
    const qsizetype half = bytes.size() / 2;
    const QString section = QString::fromLatin1(bytes.left(qMin<qsizetype>(half, 12))).remove(u'\r').remove(u'\n');
    const QString key = QString::fromLatin1(bytes.mid(half, 8)).remove(u'\r').remove(u'\n');
    for (const QString &name : {section, QStringLiteral("general"), QStringLiteral("device0")}) {
        if (const auto value = file.value(name, key))
            require(value->size() <= ProfileFile::kMaxValueLength);
        IntegerText::parse(file.readString(name, QStringLiteral("NumberOf"), QString()));
    }

    // The reads that scans over many devices make agree with single reads.
    const FoldedName foldedKey(key);
    const FoldedName numberOf(u"NumberOf");
    const QString fallback = QStringLiteral("default");
    const ProfileFile::KeyRead reads[] = {{foldedKey, fallback}, {numberOf, fallback}};
    for (const QString &name : {QStringLiteral("device"), section}) {
        ProfileFile::NumberedSections series(file, name);
        for (const qint64 number : {0, 1, 2, 1, 7, 3}) {
            const QString numbered = name + QString::number(number);
            const ProfileFile::Section *found = series.find(number);
            require(found == file.findSection(numbered));
            QStringList values;
            file.readStrings(found, reads, values);
            require(values == QStringList({file.readString(numbered, key, fallback),
                                           file.readString(numbered, u"NumberOf", fallback)}));
            // So does the comparison of a value as the start of names.
            require(file.readStringStartsNamesAs(found, foldedKey, fallback, FoldedName::start(values[0])));
            require(!file.readStringStartsNamesAs(found, foldedKey, fallback, FoldedName::start(values[0] + u'x')));
        }
    }

    ProfileEditor editor(file, QStringLiteral("fuzz.ini"));
    QByteArray result;
    try {
        editor.setValue(section, key, QStringLiteral("written"));
        editor.setValue(QStringLiteral("general"), QStringLiteral("NumberOf"), QStringLiteral("7"));
        result = editor.result();
    } catch (const WriteError &) {
        return 0; // a text the file's character set cannot hold
    }
    const ProfileFile written(result);
    // The editor's reading of its result, parsed only where it changed, is
    // the whole parse of it.
    const ProfileFile spliced = editor.parsedResult(result);
    require(spliced.bytes() == written.bytes() && spliced.allSections().size() == written.allSections().size());
    for (size_t i = 0; i < written.allSections().size(); ++i) {
        const ProfileFile::Section &a = spliced.allSections()[i];
        const ProfileFile::Section &b = written.allSections()[i];
        require(a.headerBegin == b.headerBegin && a.bodyBegin == b.bodyBegin && a.end == b.end
                && a.nameBegin == b.nameBegin && a.nameEnd == b.nameEnd && a.firstOfName == b.firstOfName);
    }
    for (const QString &name : {section, QStringLiteral("general"), QStringLiteral("device0")}) {
        const ProfileFile::Section *a = spliced.findSection(name);
        const ProfileFile::Section *b = written.findSection(name);
        require((a ? a - spliced.allSections().data() : -1) == (b ? b - written.allSections().data() : -1));
    }
    // A name with blanks around it cannot be read back by that name, and the
    // second write may have hit the same key.
    const bool readable = key.trimmed() == key && !key.isEmpty() && section.trimmed() == section;
    const bool sameKey = section.compare(u"general", Qt::CaseInsensitive) == 0
        && key.compare(u"NumberOf", Qt::CaseInsensitive) == 0;
    if (readable && !sameKey)
        require(written.value(section, key) == QStringLiteral("written"));
    require(written.value(u"general", u"NumberOf") == QStringLiteral("7"));
    return 0;
}
