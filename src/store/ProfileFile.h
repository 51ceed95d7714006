// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "store/FoldedName.h"
#include "store/SectionIndex.h"
#include "store/TextArena.h"
#include "store/TextEncoding.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <optional>
#include <span>
#include <vector>

// One reading of an INI file, parsed once so that a store operation can take all
// of its values from it. Follows the rules of the Windows profile functions:
// section and key names match without regard to letter case, the first section
// of a name and the first key of a name in it win, a line without "=" is never
// read, keys above the first section belong to no section. Lines may end in
// CR LF, LF or a lone CR; the bytes are kept as they are for ProfileEditor.
// A UTF-16 file is parsed in its UTF-8 form (TextEncoding).
class ProfileFile {
public:
    // A value longer than this many characters is read as its start.
    static constexpr qsizetype kMaxValueLength = 2047;

    struct Section {
        qsizetype headerBegin;
        qsizetype bodyBegin; // the line after the header
        qsizetype end;       // the next section's header, or the end of the file
        qsizetype nameBegin; // the name inside the brackets, blanks around it excluded
        qsizetype nameEnd;
        bool firstOfName = false; // no section before it has its name
    };
    struct Entry {
        qsizetype valueBegin; // the value as stored, blanks around it excluded
        qsizetype valueEnd;
    };
    // Where a key that a section lacks is put: after its last entry line.
    struct InsertionPoint {
        qsizetype offset;
        bool needsLineBreak; // that line is the file's last and has no line end
    };

    // The bytes of a file, as read.
    explicit ProfileFile(QByteArray fileBytes = {});

    // The reading of bytes that are this reading's parsed bytes with the part
    // [begin, end) of them replaced: only the sections around that part are
    // parsed, the others are this reading's, moved along. Sections may be
    // added at the end; where the part changes any other section line, the
    // bytes are parsed whole. Not for a UTF-16 file, whose bytes are not the
    // parsed ones.
    ProfileFile spliced(QByteArray bytes, qsizetype begin, qsizetype end) const;

    // False for a UTF-16 file whose text cannot be decoded, which reads as
    // an empty file and must be written by no one.
    bool isDecodable() const { return decodable; }
    // Why such a file is neither read nor written, for the messages.
    static QString undecodableReason();

    // The value of a key, or nothing when the section or the key is absent.
    std::optional<QString> value(QStringView section, QStringView key) const;
    QString readString(QStringView section, QStringView key, const QString &defaultValue) const;
    // Whether readString would return the expected text; the common case
    // makes no string, which matters where every device is compared.
    bool readStringEquals(QStringView section, QStringView key, QStringView defaultValue,
                          QStringView expected) const;

    // The same reads in a section already found (or in none), by keys folded
    // once for many reads.
    QString readString(const Section *section, const FoldedName &key, const QString &defaultValue) const;
    bool readStringEquals(const Section *section, const FoldedName &key, QStringView defaultValue,
                          QStringView expected) const;
    // Whether readString's text starts section names as the name given
    // (FoldedName::start) does: whether names that go on alike after each
    // name the same sections. Makes no string for the common case either.
    bool readStringStartsNamesAs(const Section *section, const FoldedName &key, QStringView defaultValue,
                                 const FoldedName &start) const;
    // A key to read and what it reads as when absent.
    struct KeyRead {
        const FoldedName &key;
        const QString &defaultValue;
    };
    // Appends readString of each key, in order; the section's lines are
    // walked once for all of them.
    void readStrings(const Section *section, std::span<const KeyRead> keys, QStringList &out) const;
    // The same texts, written into the arena (see text() below), which holds
    // them as long as the reader needs them.
    void readTexts(const Section *section, std::span<const KeyRead> keys, TextArena &arena,
                   std::vector<QStringView> &out) const;
    // A stored value's text, as readString makes it.
    QString text(QByteArrayView stored) const;
    // The same text without a string of its own where the value is ASCII
    // and short of the length limit, as nearly every value is: its
    // characters are its bytes, written into the arena.
    QStringView text(QByteArrayView stored, TextArena &arena) const;

    // The sections of a numbered series of names (device0, device1, ...),
    // as findSection finds them, asked for in turn. Files list them in
    // order, so each is first looked for among the few sections after the
    // one before; the index is asked where it is not there. The file and the
    // name must outlive it.
    class NumberedSections {
    public:
        NumberedSections(const ProfileFile &file, QStringView name);
        const Section *find(qint64 number);

    private:
        static constexpr size_t kLookAhead = 16;

        const Section *lookAhead(QByteArrayView folded);

        const ProfileFile &file;
        QStringView name;
        size_t next = 0; // the section after the last one found
    };

    // The bytes parsed: the file's own, or the UTF-8 form of a UTF-16 file's text.
    const QByteArray &bytes() const { return content; }
    // Past the UTF-8 byte-order mark, when the bytes start with one.
    qsizetype contentBegin() const { return bodyStart; }
    TextEncoding encoding() const;

    // Every section of the file in the order of its lines, repeated names
    // included, and a section's name as it is written (blanks around it
    // excluded): for readers that must see the sections no count reaches.
    std::span<const Section> allSections() const { return sections; }
    QString sectionName(const Section &section) const;

    const Section *findSection(QStringView name) const;
    const Section *findSection(const FoldedName &name) const;
    std::optional<Entry> findEntry(const Section &section, QStringView key) const;
    std::optional<Entry> findEntry(const Section &section, const FoldedName &key) const;
    InsertionPoint insertionPoint(const Section &section) const;

    // The form in which two names compare equal exactly when they match
    // without regard to letter case and to the blanks around them.
    static QByteArray foldedName(QStringView name);

private:
    struct ParsedForm {
        QByteArray bytes;
        std::optional<TextEncoding> utf16; // the file's encoding, where it is UTF-16
        bool decodable = true;
    };
    static ParsedForm parsedForm(QByteArray fileBytes);
    explicit ProfileFile(ParsedForm form);
    struct Unparsed {}; // for spliced(), which fills it
    ProfileFile(ParsedForm form, Unparsed);

    void parse();
    // Appends the sections whose lines start in [from, to) of the bytes, in
    // order, the last one ending at to, and calls opened() after each.
    template <typename Opened>
    void findSections(std::vector<Section> &into, qsizetype from, qsizetype to, Opened opened) const;
    void indexSection(size_t number, size_t hash);
    // The first entry of each key in the section (or in none).
    using KeyEntries = QVarLengthArray<std::optional<Entry>, 8>;
    KeyEntries firstEntries(const Section *section, std::span<const KeyRead> keys) const;
    // Calls found(i, entry) for each entry line of each folded key, in the
    // order of the lines, until it returns true.
    template <typename Found>
    void findEntries(const Section &section, std::span<const QByteArrayView> keys, Found found) const;
    // The value as stored, blanks and a pair of quotation marks around it excluded.
    QByteArrayView storedValue(const Entry &entry) const;
    std::optional<QByteArrayView> storedValue(const Section *section, const FoldedName &key) const;
    QByteArrayView rawName(const Section &section) const
    {
        return QByteArrayView(content.constData() + section.nameBegin, section.nameEnd - section.nameBegin);
    }
    QByteArray foldedName(QByteArrayView raw) const;
    bool nameMatches(QByteArrayView raw, QByteArrayView folded) const;
    bool rawNamesMatch(QByteArrayView first, QByteArrayView second) const;

    QByteArray content;
    qsizetype bodyStart = 0;
    std::vector<Section> sections;
    SectionIndex index;
    mutable std::optional<TextEncoding> detectedEncoding;
    bool decodable = true;
};
