#include "store/IntegerText.h"
#include "store/ProfileEditor.h"
#include "store/ProfileFile.h"
#include "store/StoreError.h"
#include "store/TextEncoding.h"

#include <QRandomGenerator>
#include <QTest>

#include <optional>

// The INI rules on bytes in memory: reading, editing, character sets, counts.
class TestProfileFile : public QObject {
    Q_OBJECT

private slots:
    void readsValue_data();
    void readsValue();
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
};

using Write = std::tuple<QString, QString, QString>;
using Writes = QList<Write>;
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(Writes)
Q_DECLARE_METATYPE(std::optional<qint32>)

void TestProfileFile::readsValue_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<std::optional<QString>>("expected");
    const auto v = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };
    const std::optional<QString> absent;

    QTest::newRow("plain") << QByteArray("[general]\r\nNumberOf=3\r\n") << "general" << "NumberOf" << v("3");
    QTest::newRow("names in any case") << QByteArray("[GENERAL]\r\nnumberof=3\r\n") << "General" << "NUMBEROF" << v("3");
    QTest::newRow("absent key") << QByteArray("[general]\r\nOther=3\r\n") << "general" << "NumberOf" << absent;
    QTest::newRow("absent section") << QByteArray("[other]\r\nNumberOf=3\r\n") << "general" << "NumberOf" << absent;
    QTest::newRow("empty value is not absent") << QByteArray("[s]\r\nk=\r\n") << "s" << "k" << v("");
    QTest::newRow("first section wins") << QByteArray("[s]\r\na=1\r\n[t]\r\n[S]\r\na=2\r\nb=3\r\n") << "s" << "a" << v("1");
    QTest::newRow("later duplicate section unread") << QByteArray("[s]\r\na=1\r\n[S]\r\nb=3\r\n") << "s" << "b" << absent;
    QTest::newRow("first key wins") << QByteArray("[s]\r\nk=1\r\nK=2\r\n") << "s" << "k" << v("1");
    QTest::newRow("line without equals never read") << QByteArray("[s]\r\nk\r\nk=2\r\n") << "s" << "k" << v("2");
    QTest::newRow("key above every section") << QByteArray("k=1\r\n[s]\r\n") << "s" << "k" << absent;
    QTest::newRow("name runs to the last bracket") << QByteArray("[a]b]\r\nk=1\r\n") << "a]b" << "k" << v("1");
    QTest::newRow("name trimmed, line indented") << QByteArray("  [ s t ]  ;note\r\nk=1\r\n") << "s t" << "k" << v("1");
    QTest::newRow("no closing bracket opens no section") << QByteArray("[s]\r\n[t\r\nk=1\r\n") << "s" << "k" << v("1");
    QTest::newRow("key trimmed") << QByteArray("[s]\r\n\t key \t= 1\r\n") << "s" << "key" << v("1");
    QTest::newRow("value trimmed") << QByteArray("[s]\r\nk= \t a b \t\r\n") << "s" << "k" << v("a b");
    QTest::newRow("double quotes removed") << QByteArray("[s]\r\nk= \" a \" \r\n") << "s" << "k" << v(" a ");
    QTest::newRow("single quotes removed") << QByteArray("[s]\r\nk='a'\r\n") << "s" << "k" << v("a");
    QTest::newRow("one pair only") << QByteArray("[s]\r\nk=\"\"a\"\"\r\n") << "s" << "k" << v("\"a\"");
    QTest::newRow("mixed quotes kept") << QByteArray("[s]\r\nk=\"a'\r\n") << "s" << "k" << v("\"a'");
    QTest::newRow("lone quote kept") << QByteArray("[s]\r\nk=\"\r\n") << "s" << "k" << v("\"");
    QTest::newRow("equals in value") << QByteArray("[s]\r\nk=a=b\r\n") << "s" << "k" << v("a=b");
    QTest::newRow("LF line ends") << QByteArray("[s]\na=1\nb=2\n") << "s" << "b" << v("2");
    QTest::newRow("CR line ends") << QByteArray("[s]\ra=1\rb=2\r") << "s" << "b" << v("2");
    QTest::newRow("mixed line ends") << QByteArray("[s]\ra=1\nb=2\r\nc=3") << "s" << "c" << v("3");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[s]\r\nk=1\r\n") << "s" << "k" << v("1");
    QTest::newRow("NUL bytes") << QByteArray("[s]\r\nk=a\0b\r\n", 13) << "s" << "k" << std::optional<QString>(QString::fromUtf16(u"a\0b", 3));
    QTest::newRow("NUL in another line") << QByteArray("[s]\r\n\0\0=\r\nk=1", 13) << "s" << "k" << v("1");
    QTest::newRow("empty section name") << QByteArray("[]\r\nk=1\r\n") << "" << "k" << v("1");
    QTest::newRow("non-ASCII names match in any case") << QByteArray("[Übung]\r\nSchlüssel=1\r\n") << "üBUNG" << "SCHLÜSSEL" << v("1");
    QTest::newRow("names asked with blanks") << QByteArray("[s]\r\nk=1\r\n") << " s\t" << "\tk " << v("1");
    QTest::newRow("empty file") << QByteArray() << "s" << "k" << absent;
}

void TestProfileFile::readsValue()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(std::optional<QString>, expected);
    const ProfileFile file(bytes);
    QCOMPARE(file.value(section, key), expected);
    const QString read = expected.value_or(QStringLiteral("default"));
    QCOMPARE(file.readString(section, key, QStringLiteral("default")), read);
    // Compared in place, the text read is equal, and no other text is.
    QVERIFY(file.readStringEquals(section, key, u"default", read));
    QVERIFY(!file.readStringEquals(section, key, u"default", read + u'x'));
    QVERIFY(read.isEmpty() || !file.readStringEquals(section, key, u"default", read.chopped(1)));
    QVERIFY(read.toUpper() == read || !file.readStringEquals(section, key, u"default", read.toUpper()));
}

void TestProfileFile::capsLongValues_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("3000 ASCII") << QString(3000, u'x') << QString(2047, u'x');
    QTest::newRow("2047 kept") << QString(2047, u'y') << QString(2047, u'y');
    QTest::newRow("two-byte characters") << QString(3000, u'é') << QString(2047, u'é');
    QTest::newRow("quotes removed first") << u'"' + QString(2047, u'q') + u'"' << QString(2047, u'q');
    const QString clef = QStringLiteral("\U0001D11E");
    QTest::newRow("character not cut in two") << QString(2046, u'a') + clef + clef << QString(2046, u'a');
}

void TestProfileFile::capsLongValues()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    const ProfileFile file("[s]\r\nk=" + stored.toUtf8() + "\r\n");
    QCOMPARE(file.value(u"s", u"k"), expected);
    QVERIFY(file.readStringEquals(u"s", u"k", {}, expected));
    QVERIFY(stored == expected || !file.readStringEquals(u"s", u"k", {}, stored));
}

void TestProfileFile::decodesCharacterSets_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("UTF-8") << QByteArray("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC") << QStringLiteral("Grüße €");
    QTest::newRow("Windows-1252") << QByteArray("Gr\xFC\xDF" "e \x80") << QStringLiteral("Grüße €");
    QTest::newRow("unassigned bytes kept") << QByteArray("\x81\x8D\x8F\x90\x9D") << QStringLiteral("\u0081\u008D\u008F\u0090\u009D");
    QTest::newRow("overlong UTF-8 is not UTF-8") << QByteArray("\xC0\xAF") << QStringLiteral("À¯");
    QTest::newRow("UTF-8 surrogate is not UTF-8") << QByteArray("\xED\xA0\x80") << QStringLiteral("í\u00A0€");
}

void TestProfileFile::decodesCharacterSets()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    QCOMPARE(ProfileFile("[s]\r\nk=" + value + "\r\n").value(u"s", u"k"), expected);
}

void TestProfileFile::edits_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<Writes>("writes");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("replace keeps line, key and blanks")
        << QByteArray("; units\r\n[s]\r\nEndtime = 1:00 \r\nx=y\r\n")
        << Writes{{"S", "endtime", "2:00"}}
        << QByteArray("; units\r\n[s]\r\nEndtime = 2:00 \r\nx=y\r\n");
    QTest::newRow("replace keeps each line end")
        << QByteArray("[s]\na=1\rb=2\n")
        << Writes{{"s", "a", "x"}, {"s", "b", "y"}}
        << QByteArray("[s]\na=x\rb=y\n");
    QTest::newRow("quoted value replaced whole")
        << QByteArray("[s]\r\nk=\"old\"\r\n") << Writes{{"s", "k", "new"}} << QByteArray("[s]\r\nk=new\r\n");
    QTest::newRow("empty value replaced")
        << QByteArray("[s]\r\nk=\r\n") << Writes{{"s", "k", "v"}} << QByteArray("[s]\r\nk=v\r\n");
    QTest::newRow("new key after the section's last entry")
        << QByteArray("[s]\r\na=1\r\n\r\n; next\r\n[t]\r\nb=2\r\n")
        << Writes{{"s", "c", "3"}}
        << QByteArray("[s]\r\na=1\r\nc=3\r\n\r\n; next\r\n[t]\r\nb=2\r\n");
    QTest::newRow("new key in a section without entries")
        << QByteArray("[s]\r\n; nothing yet\r\n[t]\r\n") << Writes{{"s", "c", "3"}}
        << QByteArray("[s]\r\nc=3\r\n; nothing yet\r\n[t]\r\n");
    QTest::newRow("new key ends in CR LF in an LF file")
        << QByteArray("[s]\na=1\n") << Writes{{"s", "b", "2"}} << QByteArray("[s]\na=1\nb=2\r\n");
    QTest::newRow("new key after a last line without line end")
        << QByteArray("[s]\r\na=1") << Writes{{"s", "b", "2"}} << QByteArray("[s]\r\na=1\r\nb=2\r\n");
    QTest::newRow("new key after a last line ending in a lone CR")
        << QByteArray("[s]\ra=1\r") << Writes{{"s", "b", "2"}} << QByteArray("[s]\ra=1\rb=2\r\n");
    QTest::newRow("empty last value without line end replaced, key added after it")
        << QByteArray("[s]\r\nk=") << Writes{{"s", "a", "1"}, {"s", "k", "7"}} << QByteArray("[s]\r\nk=7\r\na=1\r\n");
    QTest::newRow("the same, written the other way round")
        << QByteArray("[s]\r\nk=") << Writes{{"s", "k", "7"}, {"s", "a", "1"}} << QByteArray("[s]\r\nk=7\r\na=1\r\n");
    QTest::newRow("new key under a header without line end")
        << QByteArray("[s]") << Writes{{"s", "b", "2"}} << QByteArray("[s]\r\nb=2\r\n");
    QTest::newRow("new section at the end after a blank line")
        << QByteArray("[s]\r\na=1\r\n") << Writes{{"t", "b", "2"}} << QByteArray("[s]\r\na=1\r\n\r\n[t]\r\nb=2\r\n");
    QTest::newRow("new section after existing blank line")
        << QByteArray("[s]\r\na=1\r\n\r\n") << Writes{{"t", "b", "2"}} << QByteArray("[s]\r\na=1\r\n\r\n[t]\r\nb=2\r\n");
    QTest::newRow("new section after a last line without line end")
        << QByteArray("[s]\na=1") << Writes{{"t", "b", "2"}} << QByteArray("[s]\na=1\r\n\r\n[t]\r\nb=2\r\n");
    QTest::newRow("new sections in an empty file")
        << QByteArray() << Writes{{"general", "NumberOf", "1"}, {"Target1", "Target", "7"}, {"target1", "GSM", "+41"}}
        << QByteArray("[general]\r\nNumberOf=1\r\n\r\n[Target1]\r\nTarget=7\r\nGSM=+41\r\n");
    QTest::newRow("byte-order mark stays first")
        << QByteArray("\xEF\xBB\xBF") << Writes{{"s", "k", "v"}} << QByteArray("\xEF\xBB\xBF[s]\r\nk=v\r\n");
    QTest::newRow("new section named with blanks is found again")
        << QByteArray() << Writes{{"s\t", "a", "1"}, {"s", "b", "2"}} << QByteArray("[s\t]\r\na=1\r\nb=2\r\n");
    QTest::newRow("same new key twice keeps the last")
        << QByteArray("[s]\r\n") << Writes{{"s", "k", "1"}, {"S", "K", "2"}} << QByteArray("[s]\r\nk=2\r\n");
    QTest::newRow("same old key twice keeps the last")
        << QByteArray("[s]\r\nk=0\r\n") << Writes{{"s", "k", "1"}, {"s", "K", "2"}} << QByteArray("[s]\r\nk=2\r\n");
    QTest::newRow("duplicate section: the first one is written")
        << QByteArray("[s]\r\na=1\r\n[s]\r\nb=1\r\n") << Writes{{"s", "b", "2"}}
        << QByteArray("[s]\r\na=1\r\nb=2\r\n[s]\r\nb=1\r\n");
    QTest::newRow("keys above every section stay apart")
        << QByteArray("k=0\r\n[s]\r\n") << Writes{{"s", "k", "1"}} << QByteArray("k=0\r\n[s]\r\nk=1\r\n");
    QTest::newRow("several edits in one pass")
        << QByteArray("[d]\r\nm=1\r\n[L0]\r\np=1\r\n")
        << Writes{{"d", "m", "2"}, {"L0", "p", "5"}, {"L0", "q", "6"}, {"L1", "p", "7"}, {"d", "n", "8"}}
        << QByteArray("[d]\r\nm=2\r\nn=8\r\n[L0]\r\np=5\r\nq=6\r\n\r\n[L1]\r\np=7\r\n");
    QTest::newRow("UTF-8 file gets UTF-8")
        << QByteArray("[s]\r\nk=\xC3\xA9\r\n") << Writes{{"s", "k", "Ω€"}} << QByteArray("[s]\r\nk=\xCE\xA9\xE2\x82\xAC\r\n");
    QTest::newRow("Windows-1252 file stays Windows-1252")
        << QByteArray("[s]\r\nk=\xE9\r\n") << Writes{{"s", "k", "€ü"}, {"Grüße", "k", "ß"}}
        << QByteArray("[s]\r\nk=\x80\xFC\r\n\r\n[Gr\xFC\xDF" "e]\r\nk=\xDF\r\n");
}

void TestProfileFile::edits()
{
    QFETCH(QByteArray, before);
    QFETCH(Writes, writes);
    QFETCH(QByteArray, after);
    const ProfileFile file(before);
    ProfileEditor editor(file, QStringLiteral("unit.ini"));
    for (const auto &[section, key, value] : writes)
        editor.setValue(section, key, value);
    QVERIFY(editor.hasChanges());
    QCOMPARE(editor.result(), after);
    // The last value written to each key reads back.
    QHash<QString, QString> lastWrites;
    for (const auto &[section, key, value] : writes)
        lastWrites[section.toCaseFolded() + u'\n' + key.toCaseFolded()] = value;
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
    QTest::newRow("character missing from Windows-1252")
        << QByteArray("[s]\r\nk=\xE9\r\n") << "s" << "k" << "Ω"
        << "Unable to write to unit.ini: the file's character set cannot hold \"Ω\"";
    QTest::newRow("key that reads as a section") << QByteArray() << "s" << "[k]" << "v" << "Unable to write to unit.ini: \"[k]\" cannot be a key name";
    QTest::newRow("key holding equals") << QByteArray() << "s" << "k=1" << "v" << "Unable to write to unit.ini: \"k=1\" cannot be a key name";
    QTest::newRow("lone surrogate") << QByteArray() << "s" << "k" << QString(QChar(0xD800))
                                    << QString::fromUtf8(("Unable to write to unit.ini: the file's character set cannot hold \"" + QString(QChar(0xD800)) + "\"").toUtf8());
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
        QFAIL("the write was taken");
    } catch (const WriteError &error) {
        QCOMPARE(error.message(), message);
    }
    QVERIFY(!editor.hasChanges());
}

void TestProfileFile::refusesCharacterSetChange()
{
    // Dropping the only byte that is no UTF-8 would make "Ã©" read as "é".
    const ProfileFile file("[s]\r\na=\xFC\r\nb=\xC3\xA9\r\n");
    QCOMPARE(file.value(u"s", u"b"), QStringLiteral("Ã©"));
    ProfileEditor editor(file, QStringLiteral("unit.ini"));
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
    plainEditor.setValue(u"s", u"a", u"u");
    QCOMPARE(plainEditor.result(), QByteArray("[s]\r\na=u\r\nb=x\r\n"));
}

void TestProfileFile::windows1252RoundTrip()
{
    // Every byte from 0x80 up reads as one character and writes back as itself.
    QByteArray high;
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        high.append(char(byte));
    const QByteArray before = "[s]\r\nk=" + high + "\r\nother=1\r\n";
    const ProfileFile file(before);
    QCOMPARE(file.encoding().kind(), TextEncoding::Kind::Windows1252);
    const QString text = *file.value(u"s", u"k");
    QCOMPARE(text.size(), high.size());
    ProfileEditor editor(file, QStringLiteral("unit.ini"));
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
    QTest::newRow("negative hex") << "-$10" << std::optional<qint32>(-16);
    QTest::newRow("hex bit pattern") << "$FFFFFFFF" << std::optional<qint32>(-1);
    QTest::newRow("largest") << "2147483647" << std::optional<qint32>(2147483647);
    QTest::newRow("smallest") << "-2147483648" << std::optional<qint32>(-2147483647 - 1);
    QTest::newRow("too large") << "2147483648" << none;
    QTest::newRow("far too large") << "99999999999999999999999" << none;
    QTest::newRow("hex too long") << "$100000000" << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("sign only") << "-" << none;
    QTest::newRow("prefix only") << "0x" << none;
    QTest::newRow("word") << "three" << none;
    QTest::newRow("trailing text") << "3a" << none;
    QTest::newRow("inner blank") << "1 2" << none;
    QTest::newRow("decimal point") << "1.0" << none;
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
    QRandomGenerator random(20240615);
    const QByteArray alphabet("[]=\r\n \t\"'ab\xC3\xA9\x80\0", 16);
    for (int round = 0; round < 200; ++round) {
        QByteArray bytes(random.bounded(1, 400), Qt::Uninitialized);
        for (char &c : bytes)
            c = alphabet[random.bounded(int(alphabet.size()))];
        const ProfileFile file(bytes);
        ProfileEditor editor(file, QStringLiteral("random.ini"));
        editor.setValue(u"a", u"b", u"value");
        editor.setValue(u"new", u"b", u"value");
        const ProfileFile written(editor.result());
        QCOMPARE(written.value(u"a", u"b"), QStringLiteral("value"));
        QCOMPARE(written.value(u"new", u"b"), QStringLiteral("value"));
    }
}

QTEST_APPLESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
