// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "support/Utf16Bytes.h"

#include "store/FoldedName.h"
#include "store/IntegerText.h"
#include "store/NameHash.h"
#include "store/ProfileEditor.h"
#include "store/ProfileFile.h"
#include "store/StoreError.h"
#include "store/TextEncoding.h"

#include <QRandomGenerator>
#include <QTest>

#include <limits>
#include <tuple>
#include <optional>
#include <vector>

// The INI rules on bytes in memory: reading, editing, character sets, counts.
class TestProfileFile : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls a slot ending in _data to fill a table and then runs its partner once for each
    // row. Most of the INI rules are therefore written down in the rows.
    void readsValue_data();
    void readsValue();
    void readsSeveralKeys_data();
    void readsSeveralKeys();
    void readsRepeatedValues();
    void findsNumberedSections_data();
    void findsNumberedSections();
    void foldsNumberedNames_data();
    void foldsNumberedNames();
    void hashesAsciiNamesAsFolded();
    void indexGrowsWithManySections();
    void capsLongValues_data();
    void capsLongValues();
    void decodesCharacterSets_data();
    void decodesCharacterSets();
    void edits_data();
    void edits();
    void editRefusesText_data();
    void editRefusesText();
    void refusesCharacterSetChange();
    void windows1252RoundTrip();
    void parsesIntegers_data();
    void parsesIntegers();
    void survivesRandomBytes();
    void refusesToWriteUndecodableText();
};

using Write = std::tuple<QString, QString, QString>;
using Writes = QList<Write>;
// Lets QTest::addColumn() and QFETCH() carry these types. Writes has to be an alias here, because
// the commas inside its tuple would split the macro's argument.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(Writes)
Q_DECLARE_METATYPE(std::optional<qint32>)
Q_DECLARE_METATYPE(QList<qint64>)

void TestProfileFile::readsValue_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<std::optional<QString>>("expected");
    // Gives a value that is present, even when its text is empty. An absent key is the empty
    // optional below, and the two must never compare equal.
    const auto v = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };
    const std::optional<QString> absent;

    QTest::newRow("plain") << QByteArray("[general]\r\nNumberOf=3\r\n") << "general" << "NumberOf" << v("3");
    QTest::newRow("names in any case") << QByteArray("[GENERAL]\r\nnumberof=3\r\n") << "General" << "NUMBEROF" << v("3");
    QTest::newRow("absent key") << QByteArray("[general]\r\nOther=3\r\n") << "general" << "NumberOf" << absent;
    QTest::newRow("absent section") << QByteArray("[other]\r\nNumberOf=3\r\n") << "general" << "NumberOf" << absent;
    QTest::newRow("empty value is not absent") << QByteArray("[s]\r\nk=\r\n") << "s" << "k" << v("");
    // Section names ignore case, so [S] repeats [s] and only the first of them is read.
    QTest::newRow("first section wins") << QByteArray("[s]\r\na=1\r\n[t]\r\n[S]\r\na=2\r\nb=3\r\n") << "s" << "a" << v("1");
    // Repeated sections are not merged: b stays absent although the second one has it.
    QTest::newRow("later duplicate section unread") << QByteArray("[s]\r\na=1\r\n[S]\r\nb=3\r\n") << "s" << "b" << absent;
    QTest::newRow("first key wins") << QByteArray("[s]\r\nk=1\r\nK=2\r\n") << "s" << "k" << v("1");
    // The bare "k" has no equals sign and so is no key at all. It does not count as the first k
    // and cannot hide the one after it.
    QTest::newRow("line without equals never read") << QByteArray("[s]\r\nk\r\nk=2\r\n") << "s" << "k" << v("2");
    QTest::newRow("key above every section") << QByteArray("k=1\r\n[s]\r\n") << "s" << "k" << absent;
    // The name ends at the last bracket of the line, not at the first, so it is "a]b".
    QTest::newRow("name runs to the last bracket") << QByteArray("[a]b]\r\nk=1\r\n") << "a]b" << "k" << v("1");
    QTest::newRow("name trimmed, line indented") << QByteArray("  [ s t ]  ;note\r\nk=1\r\n") << "s t" << "k" << v("1");
    // "[t" is neither a section line nor an entry. It is passed over, and k=1 still belongs to
    // [s].
    QTest::newRow("no closing bracket opens no section") << QByteArray("[s]\r\n[t\r\nk=1\r\n") << "s" << "k" << v("1");
    QTest::newRow("key trimmed") << QByteArray("[s]\r\n\t key \t= 1\r\n") << "s" << "key" << v("1");
    QTest::newRow("value trimmed") << QByteArray("[s]\r\nk= \t a b \t\r\n") << "s" << "k" << v("a b");
    // Blanks are trimmed first and the quotes are removed afterwards, so the blanks inside the
    // quotes survive: the value is " a ".
    QTest::newRow("double quotes removed") << QByteArray("[s]\r\nk= \" a \" \r\n") << "s" << "k" << v(" a ");
    QTest::newRow("single quotes removed") << QByteArray("[s]\r\nk='a'\r\n") << "s" << "k" << v("a");
    // Removing quotes happens once, so ""a"" keeps its inner pair.
    QTest::newRow("one pair only") << QByteArray("[s]\r\nk=\"\"a\"\"\r\n") << "s" << "k" << v("\"a\"");
    QTest::newRow("mixed quotes kept") << QByteArray("[s]\r\nk=\"a'\r\n") << "s" << "k" << v("\"a'");
    // A single character cannot be both the opening and the closing quote, so it stays.
    QTest::newRow("lone quote kept") << QByteArray("[s]\r\nk=\"\r\n") << "s" << "k" << v("\"");
    QTest::newRow("equals in value") << QByteArray("[s]\r\nk=a=b\r\n") << "s" << "k" << v("a=b");
    QTest::newRow("LF line ends") << QByteArray("[s]\na=1\nb=2\n") << "s" << "b" << v("2");
    QTest::newRow("CR line ends") << QByteArray("[s]\ra=1\rb=2\r") << "s" << "b" << v("2");
    QTest::newRow("mixed line ends") << QByteArray("[s]\ra=1\nb=2\r\nc=3") << "s" << "c" << v("3");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[s]\r\nk=1\r\n") << "s" << "k" << v("1");
    // Read as Qt reads UTF-8, without a mark at its start: the blanks after
    // it then begin the text.
    QTest::newRow("a value that starts with a byte-order mark")
        << QByteArray("[s]\r\nk=\xEF\xBB\xBF\t eq\r\n") << "s" << "k" << v("\t eq");
    // The size is passed because a QByteArray made from the bare literal would stop at the NUL.
    // The NUL is then part of the value.
    QTest::newRow("NUL bytes") << QByteArray("[s]\r\nk=a\0b\r\n", 13) << "s" << "k" << std::optional<QString>(QString::fromUtf16(u"a\0b", 3));
    QTest::newRow("NUL in another line") << QByteArray("[s]\r\n\0\0=\r\nk=1", 13) << "s" << "k" << v("1");
    QTest::newRow("empty section name") << QByteArray("[]\r\nk=1\r\n") << "" << "k" << v("1");
    QTest::newRow("non-ASCII names match in any case") << QByteArray("[Übung]\r\nSchlüssel=1\r\n") << "üBUNG" << "SCHLÜSSEL" << v("1");
    // The names asked for are trimmed just as the names in the file are.
    QTest::newRow("names asked with blanks") << QByteArray("[s]\r\nk=1\r\n") << " s\t" << "\tk " << v("1");
    QTest::newRow("empty file") << QByteArray() << "s" << "k" << absent;
    QTest::newRow("UTF-16LE") << utf16le(QStringLiteral("[Übung]\r\nSchlüssel=Grüße €\r\n")) << "üBUNG" << "SCHLÜSSEL"
                              << v("Grüße €");
    QTest::newRow("UTF-16BE, lone CR line ends") << utf16be(QStringLiteral("[s]\ra=1\rk=\U0001F600\r")) << "s" << "k"
                                                 << v("\U0001F600");
    // The helper already writes a byte-order mark, so the one in the text is a second one. It must
    // not keep "[s]" from being seen as a section line.
    QTest::newRow("UTF-16 text after a second mark") << utf16le(QStringLiteral("\uFEFF[s]\r\nk=1\r\n")) << "s" << "k" << v("1");
    // The appended byte leaves half a UTF-16 unit at the end. The whole text then reads as empty,
    // instead of all but the last byte being used.
    QTest::newRow("UTF-16 of an odd number of bytes reads as empty")
        << utf16le(QStringLiteral("[s]\r\nk=1\r\n")) + '\n' << "s" << "k" << absent;
}

void TestProfileFile::readsValue()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(std::optional<QString>, expected);
    const ProfileFile file(bytes);
    QCOMPARE(file.value(section, key), expected);
    // The default stands in for an absent key only. A key with an empty value reads as empty.
    const QString read = expected.value_or(QStringLiteral("default"));
    QCOMPARE(file.readString(section, key, QStringLiteral("default")), read);
    // Compared in place, the text read is equal, and no other text is.
    QVERIFY(file.readStringEquals(section, key, u"default", read));
    QVERIFY(!file.readStringEquals(section, key, u"default", read + u'x'));
    // A text one character shorter must not match either. Empty values skip this check, as there
    // is nothing to cut off.
    QVERIFY(read.isEmpty() || !file.readStringEquals(section, key, u"default", read.chopped(1)));
    // Values compare with their case, unlike section and key names. The check is skipped where
    // upper case changes nothing, as with "3".
    QVERIFY(read.toUpper() == read || !file.readStringEquals(section, key, u"default", read.toUpper()));

    // The same through a section found once and a key folded once.
    const ProfileFile::Section *found = file.findSection(section);
    const FoldedName foldedKey(key);
    const QString defaultValue = QStringLiteral("default");
    // For the rows with an absent section found is null, and each of these calls then has to fall
    // back to the default.
    QCOMPARE(file.readString(found, foldedKey, defaultValue), read);
    QVERIFY(file.readStringEquals(found, foldedKey, u"default", read));
    QVERIFY(!file.readStringEquals(found, foldedKey, u"default", read + u'x'));
    // The same key is asked for twice in one call, and both places must be filled.
    const ProfileFile::KeyRead twice[] = {{foldedKey, defaultValue}, {foldedKey, defaultValue}};
    QStringList values{QStringLiteral("kept")};
    // readStrings() appends to the list, so "kept" has to stay in front of the two values.
    file.readStrings(found, twice, values);
    QCOMPARE(values, QStringList({QStringLiteral("kept"), read, read}));

    // As the start of section names, the text read names what it names in
    // any case and after blanks, and no longer text does.
    QVERIFY(file.readStringStartsNamesAs(found, foldedKey, u"default", FoldedName::start(read)));
    // ("ß" turns into "SS" in upper case, which names another section.)
    if (read.toUpper().size() == read.size())
        QVERIFY(file.readStringStartsNamesAs(found, foldedKey, u"default", FoldedName::start(QStringLiteral(" \t") + read.toUpper())));
    QVERIFY(!file.readStringStartsNamesAs(found, foldedKey, u"default", FoldedName::start(read + u'x')));
}

void TestProfileFile::readsSeveralKeys_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("expected");

    // The answers follow the order of the question, although the file stores b before a.
    QTest::newRow("in the order asked, not stored")
        << QByteArray("[s]\r\nb=2\r\na=1\r\nc=3\r\n") << QStringList{"a", "b", "c"} << QStringList{"1", "2", "3"};
    // Each name repeats in another case further down, and the later lines must not replace the
    // value found first.
    QTest::newRow("first key of each name wins")
        << QByteArray("[s]\r\na=1\r\nA=x\r\nb=2\r\na=y\r\nB=z\r\n") << QStringList{"b", "a"} << QStringList{"2", "1"};
    QTest::newRow("absent keys read as their default")
        << QByteArray("[s]\r\na=1\r\n") << QStringList{"x", "a", "y"} << QStringList{"default x", "1", "default y"};
    QTest::newRow("absent section reads every default")
        << QByteArray("[t]\r\na=1\r\n") << QStringList{"a", "b"} << QStringList{"default a", "default b"};
    QTest::newRow("names in any case and with blanks")
        << QByteArray("[s]\r\n  TYPE = t \r\nsensorid=7\r\n") << QStringList{"SensorID", " type"} << QStringList{"7", "t"};
    // The stored keys begin alike, so a match has to cover the whole name: "Type" must not be
    // answered by "TypeX" or "Typ".
    QTest::newRow("keys sharing their start")
        << QByteArray("[s]\r\nTypeX=x\r\nType=t\r\nTyp=p\r\n") << QStringList{"Type", "Typ", "TypeX"}
        << QStringList{"t", "p", "x"};
    QTest::newRow("non-ASCII keys")
        << QByteArray("[s]\r\nSchl\xC3\xBCssel=1\r\n\xC3\x84=2\r\n") << QStringList{"\u00E4", "SCHL\u00DCSSEL"}
        << QStringList{"2", "1"};
    // In "; b=no" the text before the equals sign is "; b", so the line cannot answer for b. The
    // bare "a" has no value to give, and a reads as its default.
    QTest::newRow("lines without equals skipped")
        << QByteArray("[s]\r\na\r\n\r\n; b=no\r\nb=2\r\n") << QStringList{"b", "a"} << QStringList{"2", "default a"};
    // The search ends where [t] begins, so the b found there is not used for [s].
    QTest::newRow("the section's lines only")
        << QByteArray("[s]\r\na=1\r\n[t]\r\nb=2\r\n") << QStringList{"a", "b"} << QStringList{"1", "default b"};
}

void TestProfileFile::readsSeveralKeys()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, expected);
    const ProfileFile file(bytes);
    std::vector<FoldedName> folded;
    QStringList defaults;
    for (const QString &key : keys) {
        folded.emplace_back(key);
        // Each default names its key, so a default that lands in the wrong place is noticed.
        // Blanks around the key are cut to keep the expected texts simple.
        defaults << QStringLiteral("default ") + key.trimmed();
    }
    std::vector<ProfileFile::KeyRead> reads;
    for (qsizetype i = 0; i < keys.size(); ++i)
        reads.push_back({folded[size_t(i)], defaults[i]});
    QStringList values;
    file.readStrings(file.findSection(u"s"), reads, values);
    QCOMPARE(values, expected);
    // Reading all keys at once must give what a separate lookup of each one gives.
    for (qsizetype i = 0; i < keys.size(); ++i)
        QCOMPARE(values[i], file.readString(u"s", keys[i], defaults[i]));
}

void TestProfileFile::readsRepeatedValues()
{
    // Values of one length that differ, values that repeat, many distinct
    // values, and one value as ASCII and as non-ASCII bytes.
    QByteArray bytes;
    // "60" stands at 0, 2 and 13, between other values of the same length such as "90" and "61",
    // so a text reused for a repeated value must be the right one. The last three set the byte E9
    // against a plain "e".
    const QList<QByteArray> stored = {"60", "90", "60", "61", "1", "2", "3", "4", "5", "6", "7", "8", "9", "60", "\xE9", "e", "\xE9"};
    for (qsizetype i = 0; i < stored.size(); ++i)
        bytes += "[d" + QByteArray::number(i) + "]\r\nv=" + stored[i] + "\r\n";
    // The same texts are read in both character sets: "é" is the single byte E9 in Windows-1252
    // and the two bytes C3 A9 in UTF-8.
    for (const TextEncoding::Kind kind : {TextEncoding::Kind::Windows1252, TextEncoding::Kind::Utf8}) {
        const ProfileFile file(kind == TextEncoding::Kind::Utf8 ? QString::fromLatin1(bytes).toUtf8() : bytes);
        const FoldedName key(u"v");
        const QString none;
        const ProfileFile::KeyRead reads[] = {{key, none}};
        // One list collects the values of all sections, call after call, so a wrong one shows up
        // at its own position.
        QStringList values;
        for (qsizetype i = 0; i < stored.size(); ++i)
            file.readStrings(file.findSection(QStringLiteral("d%1").arg(i)), reads, values);
        QStringList expected;
        for (const QByteArray &value : stored)
            expected << QString::fromLatin1(value);
        QCOMPARE(values, expected);
    }
}

void TestProfileFile::findsNumberedSections_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<qint64>>("numbers");

    // Gives [device0], [S0Limits0], [device1], [S1Limits0] and so on up to 4, so the series asked
    // for is every second section.
    QByteArray interleaved;
    for (int k = 0; k < 5; ++k)
        interleaved += "[device" + QByteArray::number(k) + "]\r\n[S" + QByteArray::number(k) + "Limits0]\r\n";
    // Puts 40 other sections between [device0] and [device1], so the second lies far from the
    // first.
    QByteArray farApart = "[device0]\r\n";
    for (int k = 0; k < 40; ++k)
        farApart += "[other" + QByteArray::number(k) + "]\r\n";
    farApart += "[device1]\r\n";
    // Runs one number past the five sections of the interleaved bytes, so that asking for 5 there
    // has to find nothing.
    const QList<qint64> inTurn = {0, 1, 2, 3, 4, 5};

    QTest::newRow("in turn, between other sections") << interleaved << "device" << inTurn;
    QTest::newRow("asked out of turn") << interleaved << "device" << QList<qint64>{3, 1, 1, 4, 0, 2};
    QTest::newRow("more sections between than looked ahead") << farApart << "device" << QList<qint64>{0, 1, 0, 1};
    // Going on from [device0], the next section named device1 is the third one. It repeats the
    // first section's name, so the answer must still be the first.
    QTest::newRow("a later duplicate follows the one before")
        << QByteArray("[device1]\r\n[device0]\r\n[DEVICE1]\r\n[device2]\r\n") << "device" << inTurn;
    QTest::newRow("written backwards")
        << QByteArray("[device2]\r\n[device1]\r\n[device0]\r\n") << "device" << inTurn;
    QTest::newRow("names in any case and with blanks")
        << QByteArray("[DEVICE0]\r\n  [ Device1 ]\r\n") << "device" << inTurn;
    // The digits are compared as text: number 1 is "device1", while "device01" and "device001" are
    // other names.
    QTest::newRow("leading zeros are another name")
        << QByteArray("[device01]\r\n[device1]\r\n[device001]\r\n") << "device" << inTurn;
    QTest::newRow("negative numbers") << QByteArray("[d-1]\r\n[d-2]\r\n") << "d" << QList<qint64>{-1, -2, -3};
    // The number is put behind the name as given, blanks included. " device " and 1 make "device
    // 1" after trimming, which is the second section and not the first.
    QTest::newRow("blanks around the name asked")
        << QByteArray("[device1]\r\n[device 1]\r\n") << " device " << QList<qint64>{1, 1};
    QTest::newRow("non-ASCII name")
        << QByteArray("[\xC3\x9C" "bung0]\r\n[\xC3\xBC" "BUNG1]\r\n") << "\u00FCbung" << inTurn;
    QTest::newRow("no sections") << QByteArray("k=1\r\n") << "device" << inTurn;
}

void TestProfileFile::findsNumberedSections()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QList<qint64>, numbers);
    const ProfileFile file(bytes);
    // One object answers the whole list of numbers, so each answer is checked after whatever the
    // earlier ones left behind in it.
    ProfileFile::NumberedSections series(file, name);
    for (const qint64 number : numbers) {
        // Whatever the order in the file, it finds what the index finds.
        const ProfileFile::Section *found = series.find(number);
        const ProfileFile::Section *expected = file.findSection(name + QString::number(number));
        // Sections are compared by where their header starts. Offsets count from 0, so -1 can
        // stand for not found on both sides.
        QCOMPARE(found ? found->headerBegin : -1, expected ? expected->headerBegin : -1);
    }
}

void TestProfileFile::foldsNumberedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("number");
    QTest::newRow("plain") << "device" << qint64(12);
    QTest::newRow("capitals") << "DeViCe" << qint64(0);
    QTest::newRow("blanks before") << " \tdevice" << qint64(3);
    // Blanks after the name end up in the middle once the number follows, so they belong to the
    // name. Those before it are trimmed away.
    QTest::newRow("blanks after are kept") << "device \t" << qint64(3);
    // Nothing but the number is left: the name becomes "7".
    QTest::newRow("only blanks") << "  " << qint64(7);
    QTest::newRow("empty") << "" << qint64(7);
    // The least number has no positive counterpart in 64 bits, so writing its digits by first
    // negating it would overflow.
    QTest::newRow("least number") << "d" << std::numeric_limits<qint64>::min();
    QTest::newRow("greatest number") << "d" << std::numeric_limits<qint64>::max();
    QTest::newRow("non-ASCII") << "\u00DCbung" << qint64(5);
    QTest::newRow("long name") << QString(60, u'N') << qint64(-123456789);
}

void TestProfileFile::foldsNumberedNames()
{
    QFETCH(QString, name);
    QFETCH(qint64, number);
    // Folding the name and adding the number in one step must give the same bytes and the same
    // hash as folding the joined text. With another hash, a name could match and still not be
    // found.
    const FoldedName numbered = FoldedName::numbered(name, number);
    const FoldedName whole(name + QString::number(number));
    QCOMPARE(numbered.view(), whole.view());
    QCOMPARE(numbered.hash(), whole.hash());
    // The name as the start of the numbered one.
    QCOMPARE(FoldedName::start(name).view().toByteArray() + QByteArray::number(number), numbered.view().toByteArray());
}

void TestProfileFile::hashesAsciiNamesAsFolded()
{
    // Every length up to three words, with the characters around the capital
    // and small letters at every position.
    const QByteArray characters("@AZ[`az{09-_~\x01\x7F");
    // Starts at 0, so the empty name needs a hash too, and ends at 24, which is three words of 8
    // bytes.
    for (qsizetype length = 0; length <= 24; ++length) {
        QByteArray name(length, Qt::Uninitialized);
        // A step of 7 through the 15 characters meets all of them before one repeats, and adding
        // the length shifts the start. For length 2 the name is "Z9", from positions 2 and 9.
        for (qsizetype i = 0; i < length; ++i)
            name[i] = characters[(i * 7 + length) % characters.size()];
        const QByteArray folded = FoldedName(QString::fromLatin1(name)).view().toByteArray();
        QCOMPARE(folded, name.toLower());
        // Takes the name as written, capitals included, and must arrive at the hash of the folded
        // bytes without folding first.
        const std::optional<size_t> hash = NameHash::ofAscii(name);
        QVERIFY(hash);
        QCOMPARE(*hash, NameHash::of(folded));
        // One byte above 0x7F, wherever it stands, must yield no hash at all. Folding such names
        // takes more than changing A to Z, so a hash given here could be wrong.
        for (qsizetype i = 0; i < length; ++i) {
            QByteArray nonAscii = name;
            nonAscii[i] = '\xC3';
            QVERIFY(!NameHash::ofAscii(nonAscii));
        }
    }
}

void TestProfileFile::indexGrowsWithManySections()
{
    // Far more sections than a file of this size usually holds, each named
    // twice: the index grows and still finds the first of each name.
    QByteArray bytes;
    const int count = 5000;
    // The first pass writes [s0], [s1] and so on with k=0, and the second writes [S0], [S1] with
    // k=1. Reading "0" below shows that the first of each pair was found among 10000 sections.
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < count; ++k)
            bytes += "[" + QByteArray(pass ? "S" : "s") + QByteArray::number(k) + "]\nk=" + QByteArray::number(pass) + "\n";
    }
    const ProfileFile file(bytes);
    ProfileFile::NumberedSections series(file, u"s");
    for (int k = 0; k < count; ++k) {
        const QString name = QStringLiteral("s%1").arg(k);
        QCOMPARE(file.value(name, u"k"), QStringLiteral("0"));
        // Compares the pointers themselves: both ways of looking must end at the same section of
        // the file.
        QCOMPARE(series.find(k), file.findSection(name));
    }
    // 5000 is the first number that was not written, so a full index must still be able to answer
    // that a name is absent.
    QCOMPARE(file.findSection(QStringLiteral("s%1").arg(count)), nullptr);
}

void TestProfileFile::capsLongValues_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    // A value is cut to its first 2047 characters, counted after decoding.
    QTest::newRow("3000 ASCII") << QString(3000, u'x') << QString(2047, u'x');
    QTest::newRow("2047 kept") << QString(2047, u'y') << QString(2047, u'y');
    // In UTF-8 the 3000 letters take 6000 bytes. The result still has 2047 letters, so the limit
    // does not count bytes.
    QTest::newRow("two-byte characters") << QString(3000, u'é') << QString(2047, u'é');
    // With its quotes the stored text is 2049 long. Cutting before removing them would lose the
    // closing quote and leave the opening one in the value.
    QTest::newRow("quotes removed first") << u'"' + QString(2047, u'q') + u'"' << QString(2047, u'q');
    const QString clef = QStringLiteral("\U0001D11E");
    // The clef takes two UTF-16 units. After 2046 letters there is room for one unit only, so the
    // whole clef is dropped and 2046 remain.
    QTest::newRow("character not cut in two") << QString(2046, u'a') + clef + clef << QString(2046, u'a');
}

void TestProfileFile::capsLongValues()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    const ProfileFile file("[s]\r\nk=" + stored.toUtf8() + "\r\n");
    QCOMPARE(file.value(u"s", u"k"), expected);
    QVERIFY(file.readStringEquals(u"s", u"k", {}, expected));
    // The longer stored text must not match, as a comparison in place has to obey the same limit
    // as reading. The check is skipped where nothing was cut.
    QVERIFY(stored == expected || !file.readStringEquals(u"s", u"k", {}, stored));
    // A name that the value starts is the value as read, cut.
    const ProfileFile::Section *section = file.findSection(u"s");
    QVERIFY(file.readStringStartsNamesAs(section, FoldedName(u"k"), {}, FoldedName::start(expected)));
    QVERIFY(stored == expected || !file.readStringStartsNamesAs(section, FoldedName(u"k"), {}, FoldedName::start(stored)));
}

void TestProfileFile::decodesCharacterSets_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("UTF-8") << QByteArray("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC") << QStringLiteral("Grüße €");
    // FC cannot occur in UTF-8, so the file reads as Windows-1252, where FC is "ü", DF is "ß" and
    // 80 is the euro sign.
    QTest::newRow("Windows-1252") << QByteArray("Gr\xFC\xDF" "e \x80") << QStringLiteral("Grüße €");
    // Windows-1252 gives these five bytes no character. Each one becomes the code point of the
    // same number, so it can be written back unchanged.
    QTest::newRow("unassigned bytes kept") << QByteArray("\x81\x8D\x8F\x90\x9D") << QStringLiteral("\u0081\u008D\u008F\u0090\u009D");
    // C0 AF would be a slash spelt with one byte too many. UTF-8 forbids that, so the two bytes
    // are read as "À" and "¯".
    QTest::newRow("overlong UTF-8 is not UTF-8") << QByteArray("\xC0\xAF") << QStringLiteral("À¯");
    // ED A0 80 would decode to half of a surrogate pair, which UTF-8 does not allow either.
    QTest::newRow("UTF-8 surrogate is not UTF-8") << QByteArray("\xED\xA0\x80") << QStringLiteral("í\u00A0€");
    // Long ASCII runs are checked many bytes at a time: characters at and
    // across the boundaries of those blocks.
    QTest::newRow("UTF-8 across a block boundary")
        << QByteArray(24, 'a') + "\xE2\x82\xAC" + QByteArray(40, 'b') << QString(24, u'a') + u'€' + QString(40, u'b');
    QTest::newRow("Windows-1252 after long ASCII runs")
        << QByteArray(57, 'a') + "\xFC" + QByteArray(70, 'b') << QString(57, u'a') + u'ü' + QString(70, u'b');
    // E2 82 is the start of the euro sign without its third byte. That makes the text no valid
    // UTF-8, and the two bytes read as "â" and U+201A.
    QTest::newRow("UTF-8 cut at the end after a long run")
        << QByteArray(64, 'a') + "\xE2\x82" << QString(64, u'a') + QStringLiteral("â\u201A");
}

void TestProfileFile::decodesCharacterSets()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    // Everything around the value is ASCII, so the value alone decides which character set the
    // file is read in.
    const ProfileFile file("[s]\r\nk=" + value + "\r\n");
    QCOMPARE(file.value(u"s", u"k"), expected);
    QVERIFY(file.readStringStartsNamesAs(file.findSection(u"s"), FoldedName(u"k"), {}, FoldedName::start(expected)));
}

void TestProfileFile::edits_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<Writes>("writes");
    QTest::addColumn<QByteArray>("after");

    // Only the bytes of the value change. The key keeps the file's spelling "Endtime", not the one
    // used in the write, and the blanks on both sides stay.
    QTest::newRow("replace keeps line, key and blanks")
        << QByteArray("; units\r\n[s]\r\nEndtime = 1:00 \r\nx=y\r\n")
        << Writes{{"S", "endtime", "2:00"}}
        << QByteArray("; units\r\n[s]\r\nEndtime = 2:00 \r\nx=y\r\n");
    QTest::newRow("replace keeps each line end")
        << QByteArray("[s]\na=1\rb=2\n")
        << Writes{{"s", "a", "x"}, {"s", "b", "y"}}
        << QByteArray("[s]\na=x\rb=y\n");
    // The quotes belong to the stretch that is replaced, so none are left around the new value.
    QTest::newRow("quoted value replaced whole")
        << QByteArray("[s]\r\nk=\"old\"\r\n") << Writes{{"s", "k", "new"}} << QByteArray("[s]\r\nk=new\r\n");
    QTest::newRow("empty value replaced")
        << QByteArray("[s]\r\nk=\r\n") << Writes{{"s", "k", "v"}} << QByteArray("[s]\r\nk=v\r\n");
    // The new key goes right behind a=1, ahead of the blank line and the note, which thereby stay
    // next to [t].
    QTest::newRow("new key after the section's last entry")
        << QByteArray("[s]\r\na=1\r\n\r\n; next\r\n[t]\r\nb=2\r\n")
        << Writes{{"s", "c", "3"}}
        << QByteArray("[s]\r\na=1\r\nc=3\r\n\r\n; next\r\n[t]\r\nb=2\r\n");
    QTest::newRow("new key right before the next section line")
        << QByteArray("[s]\r\na=1\r\n  [t]\r\nb=2\r\n[u]\r\n") << Writes{{"s", "c", "3"}, {"t", "b", "4"}}
        << QByteArray("[s]\r\na=1\r\nc=3\r\n  [t]\r\nb=4\r\n[u]\r\n");
    // The last line has no line end, and three writes meet there. The value is replaced, then a
    // line end and c=3 follow, and the new section comes after a blank line.
    QTest::newRow("edits in the last section and a new section after it")
        << QByteArray("[s]\r\n[t]\r\nb=2") << Writes{{"t", "b", "22"}, {"T", "c", "3"}, {"S2", "d", "4"}}
        << QByteArray("[s]\r\n[t]\r\nb=22\r\nc=3\r\n\r\n[S2]\r\nd=4\r\n");
    // The repeated [a] at the end is left alone, and the new section goes behind it at the end of
    // the file.
    QTest::newRow("new section named as a later duplicate's first part")
        << QByteArray("[a]\r\nk=1\r\n[b]\r\n[a]\r\nk=2\r\n") << Writes{{"a", "k", "9"}, {"c", "k", "1"}}
        << QByteArray("[a]\r\nk=9\r\n[b]\r\n[a]\r\nk=2\r\n\r\n[c]\r\nk=1\r\n");
    // Without an entry to follow, the key is placed directly under the section line and so above
    // the note.
    QTest::newRow("new key in a section without entries")
        << QByteArray("[s]\r\n; nothing yet\r\n[t]\r\n") << Writes{{"s", "c", "3"}}
        << QByteArray("[s]\r\nc=3\r\n; nothing yet\r\n[t]\r\n");
    // Lines that are added end in CR LF whatever the file uses, while the lines already there keep
    // their own ends.
    QTest::newRow("new key ends in CR LF in an LF file")
        << QByteArray("[s]\na=1\n") << Writes{{"s", "b", "2"}} << QByteArray("[s]\na=1\nb=2\r\n");
    // The open last line is closed first, or "b=2" would run on as part of the value of a.
    QTest::newRow("new key after a last line without line end")
        << QByteArray("[s]\r\na=1") << Writes{{"s", "b", "2"}} << QByteArray("[s]\r\na=1\r\nb=2\r\n");
    // A lone CR already ends the line, so no second line end is put before the new key.
    QTest::newRow("new key after a last line ending in a lone CR")
        << QByteArray("[s]\ra=1\r") << Writes{{"s", "b", "2"}} << QByteArray("[s]\ra=1\rb=2\r\n");
    // Both edits fall on the same place, byte 7, where the empty value and the file end together.
    // The value has to come first and the new line second, or a=1 would end up in the value of k.
    QTest::newRow("empty last value without line end replaced, key added after it")
        << QByteArray("[s]\r\nk=") << Writes{{"s", "a", "1"}, {"s", "k", "7"}} << QByteArray("[s]\r\nk=7\r\na=1\r\n");
    // The order of the writes must not matter for two edits at the same place.
    QTest::newRow("the same, written the other way round")
        << QByteArray("[s]\r\nk=") << Writes{{"s", "k", "7"}, {"s", "a", "1"}} << QByteArray("[s]\r\nk=7\r\na=1\r\n");
    QTest::newRow("new key under a header without line end")
        << QByteArray("[s]") << Writes{{"s", "b", "2"}} << QByteArray("[s]\r\nb=2\r\n");
    QTest::newRow("new section at the end after a blank line")
        << QByteArray("[s]\r\na=1\r\n") << Writes{{"t", "b", "2"}} << QByteArray("[s]\r\na=1\r\n\r\n[t]\r\nb=2\r\n");
    // The blank line that is already there serves as the gap, so no second one is added.
    QTest::newRow("new section after existing blank line")
        << QByteArray("[s]\r\na=1\r\n\r\n") << Writes{{"t", "b", "2"}} << QByteArray("[s]\r\na=1\r\n\r\n[t]\r\nb=2\r\n");
    QTest::newRow("new section after a last line without line end")
        << QByteArray("[s]\na=1") << Writes{{"t", "b", "2"}} << QByteArray("[s]\na=1\r\n\r\n[t]\r\nb=2\r\n");
    // The first section of an empty file gets no blank line before it. "target1" names the section
    // that the write before it has just created, so GSM goes in there and no third section
    // appears.
    QTest::newRow("new sections in an empty file")
        << QByteArray() << Writes{{"general", "NumberOf", "1"}, {"Target1", "Target", "7"}, {"target1", "GSM", "+41"}}
        << QByteArray("[general]\r\nNumberOf=1\r\n\r\n[Target1]\r\nTarget=7\r\nGSM=+41\r\n");
    // The mark alone counts as an empty file, so no blank line is added, and the new text goes
    // behind the mark.
    QTest::newRow("byte-order mark stays first")
        << QByteArray("\xEF\xBB\xBF") << Writes{{"s", "k", "v"}} << QByteArray("\xEF\xBB\xBF[s]\r\nk=v\r\n");
    // The section line is written with the tab as given. Names are compared trimmed, so the second
    // write finds it and adds no new section.
    QTest::newRow("new section named with blanks is found again")
        << QByteArray() << Writes{{"s\t", "a", "1"}, {"s", "b", "2"}} << QByteArray("[s\t]\r\na=1\r\nb=2\r\n");
    // Neither write has a line in the file yet, and they must end up as one line with the later
    // value.
    QTest::newRow("same new key twice keeps the last")
        << QByteArray("[s]\r\n") << Writes{{"s", "k", "1"}, {"S", "K", "2"}} << QByteArray("[s]\r\nk=2\r\n");
    QTest::newRow("same old key twice keeps the last")
        << QByteArray("[s]\r\nk=0\r\n") << Writes{{"s", "k", "1"}, {"s", "K", "2"}} << QByteArray("[s]\r\nk=2\r\n");
    // b=1 in the second [s] is never read, so changing it would have no effect. The key is added
    // to the first [s] instead.
    QTest::newRow("duplicate section: the first one is written")
        << QByteArray("[s]\r\na=1\r\n[s]\r\nb=1\r\n") << Writes{{"s", "b", "2"}}
        << QByteArray("[s]\r\na=1\r\nb=2\r\n[s]\r\nb=1\r\n");
    // The k above the first section belongs to none, so it is neither found nor changed.
    QTest::newRow("keys above every section stay apart")
        << QByteArray("k=0\r\n[s]\r\n") << Writes{{"s", "k", "1"}} << QByteArray("k=0\r\n[s]\r\nk=1\r\n");
    // The writes jump between sections, yet n joins [d] ahead of [L0], and only the unknown L1 is
    // added at the end.
    QTest::newRow("several edits in one pass")
        << QByteArray("[d]\r\nm=1\r\n[L0]\r\np=1\r\n")
        << Writes{{"d", "m", "2"}, {"L0", "p", "5"}, {"L0", "q", "6"}, {"L1", "p", "7"}, {"d", "n", "8"}}
        << QByteArray("[d]\r\nm=2\r\nn=8\r\n[L0]\r\np=5\r\nq=6\r\n\r\n[L1]\r\np=7\r\n");
    QTest::newRow("UTF-8 file gets UTF-8")
        << QByteArray("[s]\r\nk=\xC3\xA9\r\n") << Writes{{"s", "k", "Ω€"}} << QByteArray("[s]\r\nk=\xCE\xA9\xE2\x82\xAC\r\n");
    QTest::newRow("UTF-16LE file stays UTF-16LE")
        << utf16le(QStringLiteral("; ü\r\n[s]\r\nk=\u00E9\r\n")) << Writes{{"s", "k", "Ω€"}, {"Grüße", "k", "\U0001F600"}}
        << utf16le(QStringLiteral("; ü\r\n[s]\r\nk=Ω€\r\n\r\n[Grüße]\r\nk=\U0001F600\r\n"));
    QTest::newRow("UTF-16BE file stays UTF-16BE, its line ends too")
        << utf16be(QStringLiteral("[s]\ra=1\r")) << Writes{{"s", "b", "2"}} << utf16be(QStringLiteral("[s]\ra=1\rb=2\r\n"));
    // The helper writes one mark and the text holds two more. All of them stay, and the new
    // section is added at the end as usual.
    QTest::newRow("UTF-16 text that starts with a second mark keeps it")
        << utf16le(QStringLiteral("\uFEFF\uFEFF[s]\r\nk=1\r\n")) << Writes{{"t", "k", "2"}}
        << utf16le(QStringLiteral("\uFEFF\uFEFF[s]\r\nk=1\r\n\r\n[t]\r\nk=2\r\n"));
    QTest::newRow("UTF-16 mark alone stays first")
        << utf16le(QString()) << Writes{{"s", "k", "v"}} << utf16le(QStringLiteral("[s]\r\nk=v\r\n"));
    // The value and the new section name are both written in the file's own character set: the
    // euro sign becomes the byte 80, where UTF-8 would need three.
    QTest::newRow("Windows-1252 file stays Windows-1252")
        << QByteArray("[s]\r\nk=\xE9\r\n") << Writes{{"s", "k", "€ü"}, {"Grüße", "k", "ß"}}
        << QByteArray("[s]\r\nk=\x80\xFC\r\n\r\n[Gr\xFC\xDF" "e]\r\nk=\xDF\r\n");
}

namespace {

// The edited reading that the editor makes from the parts it changed reads as
// the same bytes parsed whole: every section where it is, and every name found
// in the same section.
void compareWithWholeParse(const ProfileFile &spliced, const QByteArray &bytes)
{
    const ProfileFile whole(bytes);
    QCOMPARE(spliced.bytes(), whole.bytes());
    // Stops here when the counts differ, as the loop uses the same index for both lists.
    QCOMPARE(spliced.allSections().size(), whole.allSections().size());
    for (size_t i = 0; i < whole.allSections().size(); ++i) {
        const ProfileFile::Section &expected = whole.allSections()[i];
        const ProfileFile::Section &actual = spliced.allSections()[i];
        QCOMPARE(std::tuple(actual.headerBegin, actual.bodyBegin, actual.end, actual.nameBegin, actual.nameEnd,
                            actual.firstOfName),
                 std::tuple(expected.headerBegin, expected.bodyBegin, expected.end, expected.nameBegin,
                            expected.nameEnd, expected.firstOfName));
    }
    // A pointer into one reading means nothing in the other, so a section is named by its position
    // in its own list, with -1 for none.
    const auto numberOf = [](const ProfileFile &file, QStringView name) {
        const ProfileFile::Section *found = file.findSection(name);
        return found ? found - file.allSections().data() : -1;
    };
    for (const ProfileFile::Section &section : whole.allSections()) {
        const QString name = whole.sectionName(section);
        QCOMPARE(numberOf(spliced, name), numberOf(whole, name));
        // A longer name is usually absent, and both readings have to agree on that as well.
        QCOMPARE(numberOf(spliced, name + u'x'), numberOf(whole, name + u'x'));
    }
}

} // namespace

void TestProfileFile::edits()
{
    QFETCH(QByteArray, before);
    QFETCH(Writes, writes);
    QFETCH(QByteArray, after);
    const ProfileFile file(before);
    // The name is used in the editor's error messages, as editRefusesText() shows. The bytes come
    // from file.
    ProfileEditor editor(file, QStringLiteral("unit.ini"));
    for (const auto &[section, key, value] : writes)
        editor.setValue(section, key, value);
    QVERIFY(editor.hasChanges());
    QCOMPARE(editor.result(), after);
    // The editor builds a reading of its result from the parts it changed. It must not differ from
    // parsing those bytes anew.
    compareWithWholeParse(editor.parsedResult(editor.result()), after);
    // The last value written to each key reads back.
    QHash<QString, QString> lastWrites;
    // Names are folded, so a later write to "K" replaces the one to "k", as in the file. A line
    // feed can join the two names because the editor refuses names that hold one.
    for (const auto &[section, key, value] : writes)
        lastWrites[section.toCaseFolded() + u'\n' + key.toCaseFolded()] = value;
    // Reads the result from its bytes alone, without any help from the editor.
    const ProfileFile reread(editor.result());
    for (auto it = lastWrites.cbegin(); it != lastWrites.cend(); ++it) {
        const QStringList names = it.key().split(u'\n');
        QCOMPARE(reread.value(names[0], names[1]), it.value());
    }
}

void TestProfileFile::editRefusesText_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("line feed in value") << QByteArray("[s]\r\n") << "s" << "k" << "a\nb"
                                        << "Unable to write to unit.ini: a value cannot hold a line break";
    QTest::newRow("carriage return in section") << QByteArray("[s]\r\n") << "s\r[x]" << "k" << "a"
                                                << "Unable to write to unit.ini: a value cannot hold a line break";
    // The lone byte E9 makes this a Windows-1252 file, and that character set has no "Ω".
    QTest::newRow("character missing from Windows-1252")
        << QByteArray("[s]\r\nk=\xE9\r\n") << "s" << "k" << "Ω"
        << "Unable to write to unit.ini: the file's character set cannot hold \"Ω\"";
    // Written to the file, the line "[k]=v" would be read as a section line and the value could
    // never be found again.
    QTest::newRow("key that reads as a section") << QByteArray() << "s" << "[k]" << "v" << "Unable to write to unit.ini: \"[k]\" cannot be a key name";
    // The line would read "k=1=v", which is the key k with the value "1=v".
    QTest::newRow("key holding equals") << QByteArray() << "s" << "k=1" << "v" << "Unable to write to unit.ini: \"k=1\" cannot be a key name";
    // Half a surrogate pair has no UTF-8 form. The expected message goes through UTF-8 and back,
    // which puts a replacement character in its place.
    QTest::newRow("lone surrogate") << QByteArray() << "s" << "k" << QString(QChar(0xD800))
                                    << QString::fromUtf8(("Unable to write to unit.ini: the file's character set cannot hold \"" + QString(QChar(0xD800)) + "\"").toUtf8());
    QTest::newRow("lone surrogate into a UTF-16 file")
        << utf16be(QStringLiteral("[s]\r\n")) << "s" << "k" << QString(QChar(0xDC00))
        << QString::fromUtf8(("Unable to write to unit.ini: the file's character set cannot hold \"" + QString(QChar(0xDC00)) + "\"").toUtf8());
}

void TestProfileFile::editRefusesText()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, message);
    const ProfileFile file(before);
    ProfileEditor editor(file, QStringLiteral("unit.ini"));
    try {
        editor.setValue(section, key, value);
        // Reached only if setValue() did not throw. An exception of another type is not caught
        // here and fails the test too.
        QFAIL("the write was taken");
    } catch (const WriteError &error) {
        QCOMPARE(error.message(), message);
    }
    // A refused write must leave nothing behind, or a later result() would still carry part of it.
    QVERIFY(!editor.hasChanges());
}

void TestProfileFile::refusesCharacterSetChange()
{
    // Dropping the only byte that is no UTF-8 would make "Ã©" read as "é".
    const ProfileFile file("[s]\r\na=\xFC\r\nb=\xC3\xA9\r\n");
    // FC turns the whole file into Windows-1252, so the bytes C3 A9 are two characters here.
    QCOMPARE(file.value(u"s", u"b"), QStringLiteral("Ã©"));
    ProfileEditor editor(file, QStringLiteral("unit.ini"));
    // The write itself is accepted. Only result() sees all edits together and can tell that the
    // remaining bytes would now pass for UTF-8.
    editor.setValue(u"s", u"a", u"u");
    try {
        editor.result();
        QFAIL("the change was taken");
    } catch (const WriteError &error) {
        QCOMPARE(error.message(), QStringLiteral("Unable to write to unit.ini: the change would alter how the file's "
                                                 "other characters read"));
    }
    // Without other non-ASCII characters nothing changes meaning.
    const ProfileFile plain("[s]\r\na=\xFC\r\nb=x\r\n");
    ProfileEditor plainEditor(plain, QStringLiteral("unit.ini"));
    // After this write the file is pure ASCII, which reads the same in both character sets, so the
    // change is allowed.
    plainEditor.setValue(u"s", u"a", u"u");
    QCOMPARE(plainEditor.result(), QByteArray("[s]\r\na=u\r\nb=x\r\n"));
}

void TestProfileFile::windows1252RoundTrip()
{
    // Every byte from 0x80 up reads as one character and writes back as itself.
    QByteArray high;
    // Builds all 128 bytes from 80 to FF, including the five that Windows-1252 leaves unassigned.
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        high.append(char(byte));
    const QByteArray before = "[s]\r\nk=" + high + "\r\nother=1\r\n";
    const ProfileFile file(before);
    QCOMPARE(file.encoding().kind(), TextEncoding::Kind::Windows1252);
    const QString text = *file.value(u"s", u"k");
    // Equal sizes mean that each byte became exactly one character.
    QCOMPARE(text.size(), high.size());
    ProfileEditor editor(file, QStringLiteral("unit.ini"));
    // Writes the value back as it was read. The result must hold the same 128 bytes, although each
    // of them went through a character and back.
    editor.setValue(u"s", u"k", text);
    editor.setValue(u"s", u"other", u"2");
    QCOMPARE(editor.result(), "[s]\r\nk=" + high + "\r\nother=2\r\n");
}

void TestProfileFile::parsesIntegers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint32>>("expected");
    const std::optional<qint32> none;
    QTest::newRow("decimal") << "42" << std::optional<qint32>(42);
    QTest::newRow("plus") << "+7" << std::optional<qint32>(7);
    QTest::newRow("minus") << "-1" << std::optional<qint32>(-1);
    QTest::newRow("leading zeros") << "007" << std::optional<qint32>(7);
    QTest::newRow("dollar hex") << "$1F" << std::optional<qint32>(31);
    QTest::newRow("0x hex") << "0x1f" << std::optional<qint32>(31);
    QTest::newRow("0X hex") << "0X10" << std::optional<qint32>(16);
    // The sign stands before the prefix, so the text is minus hex 10, which is -16.
    QTest::newRow("negative hex") << "-$10" << std::optional<qint32>(-16);
    // Eight hex digits are taken as the 32 bits themselves, so all ones give -1. A decimal number
    // beyond 2147483647 is refused instead.
    QTest::newRow("hex bit pattern") << "$FFFFFFFF" << std::optional<qint32>(-1);
    QTest::newRow("largest") << "2147483647" << std::optional<qint32>(2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, and the minus sign is no
    // part of a C++ literal.
    QTest::newRow("smallest") << "-2147483648" << std::optional<qint32>(-2147483647 - 1);
    QTest::newRow("too large") << "2147483648" << none;
    QTest::newRow("far too large") << "99999999999999999999999" << none;
    // The ninth hex digit needs a 33rd bit, so the text is refused and not cut to its lower 32
    // bits.
    QTest::newRow("hex too long") << "$100000000" << none;
    // An empty text is no number at all. It must not pass as 0.
    QTest::newRow("empty") << "" << none;
    QTest::newRow("sign only") << "-" << none;
    QTest::newRow("prefix only") << "0x" << none;
    QTest::newRow("word") << "three" << none;
    // The whole text has to be a number, and the 3 at its start is not taken on its own.
    QTest::newRow("trailing text") << "3a" << none;
    QTest::newRow("inner blank") << "1 2" << none;
    QTest::newRow("decimal point") << "1.0" << none;
    // This is a digit of another script. Only the ASCII digits count.
    QTest::newRow("other digits") << "\u0663" << none;
}

void TestProfileFile::parsesIntegers()
{
    QFETCH(QString, text);
    QFETCH(std::optional<qint32>, expected);
    QCOMPARE(IntegerText::parse(text), expected);
}

void TestProfileFile::survivesRandomBytes()
{
    // The seed is fixed, so every run goes through the same bytes and a failure can be repeated.
    QRandomGenerator random(20240615);
    // Holds the characters with a meaning in an INI file, and pieces of UTF-8 that often stand
    // alone and so change the character set. The size is given so that the NUL counts as well.
    const QByteArray alphabet("[]=\r\n \t\"'ab\xC3\xA9\x80\0", 16);
    for (int round = 0; round < 200; ++round) {
        QByteArray bytes(random.bounded(1, 400), Qt::Uninitialized);
        for (char &c : bytes)
            c = alphabet[random.bounded(int(alphabet.size()))];
        const ProfileFile file(bytes);
        ProfileEditor editor(file, QStringLiteral("random.ini"));
        // The letters a and b are in the alphabet, so this section and key may already exist in
        // some rounds. "new" cannot be formed from it, so the next write has to create its
        // section.
        editor.setValue(u"a", u"b", u"value");
        editor.setValue(u"new", u"b", u"value");
        // Whatever the bytes were, both values must be found again when the result is parsed from
        // the start.
        const ProfileFile written(editor.result());
        QCOMPARE(written.value(u"a", u"b"), QStringLiteral("value"));
        QCOMPARE(written.value(u"new", u"b"), QStringLiteral("value"));
    }
}

void TestProfileFile::refusesToWriteUndecodableText()
{
    // The editor's own guard: it writes nothing from a file it could not decode.
    for (const QByteArray &bytes : {utf16le(QStringLiteral("[s]\r\nk=1\r\n")) + 'x',
                                    utf16be(QStringLiteral("[s]\r\nk=1\r\n") + QChar(0xD800))}) {
        const ProfileFile file(bytes);
        // Nothing of such a file is read, not even the intact lines before the bad spot.
        QCOMPARE(file.value(u"s", u"k"), std::nullopt);
        ProfileEditor editor(file, QStringLiteral("unit.ini"));
        // The write is accepted at first, since the key simply seems absent. It is result() that
        // refuses, because writing would replace a text the editor could not read.
        editor.setValue(u"s", u"k", u"2");
        try {
            editor.result();
            QFAIL("written");
        } catch (const WriteError &error) {
            QCOMPARE(error.message(), QStringLiteral("Unable to write to unit.ini: it starts with a UTF-16 byte-order "
                                                     "mark, but its text is no valid UTF-16"));
        }
    }
}

// Everything here works on bytes in memory, so no application object is created.
QTEST_APPLESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
