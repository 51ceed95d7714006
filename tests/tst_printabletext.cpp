// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "text/PrintableText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Checks that control characters come out as visible escapes and can no longer act on a terminal.
// For plain text that is a one-way step: backslashes already there stay single, so the printed
// form cannot be read back with certainty. For JSON the value must survive, so the tests send it
// through Qt's own parser and compare.
class TestPrintableText : public QObject {
    Q_OBJECT
private slots:
    void escapesControlCharactersForTerminals_data();
    void escapesControlCharactersForTerminals();
    void jsonKeepsItsMeaningWithoutRawControls_data();
    void jsonKeepsItsMeaningWithoutRawControls();
    void jsonBlanksBetweenTokens();
};

void TestPrintableText::escapesControlCharactersForTerminals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("printed");
    QTest::newRow("plain text and backslashes stay") << u"C:\\site Ünit «x»"_qs << u"C:\\site Ünit «x»"_qs;
    QTest::newRow("an escape sequence that clears the screen") << u"\x1b[2J\x1b[H"_qs << u"\\x1b[2J\\x1b[H"_qs;
    QTest::newRow("a forged line of a listing") << u"Pump\n  broken: none\r"_qs << u"Pump\\n  broken: none\\r"_qs;
    // The tab has its short form, while bell, backspace and NUL are written as \x and two hex
    // digits.
    QTest::newRow("bell, tab, backspace, NUL") << QStringView(u"a\ab\tc\bd").toString() + QChar(0) << u"a\\x07b\\tc\\x08d\\x00"_qs;
    QTest::newRow("DEL and C1 codes") << u"x\x7f\u0085\u009b"_qs << u"x\\x7f\\x85\\x9b"_qs;
    QTest::newRow("line and paragraph separators") << u"a\u2028b\u2029"_qs << u"a\\u2028b\\u2029"_qs;
}

void TestPrintableText::escapesControlCharactersForTerminals()
{
    QFETCH(QString, text);
    QFETCH(QString, printed);
    QCOMPARE(PrintableText::forTerminal(text), printed);
}

void TestPrintableText::jsonKeepsItsMeaningWithoutRawControls_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("escapes");
    QTest::newRow("nothing to escape") << u"Facility manager «x»"_qs << QByteArray();
    QTest::newRow("DEL") << u"a\x7f"_qs << QByteArray("\\u007f");
    QTest::newRow("C1 next line and CSI") << u"\u0085\u009b["_qs << QByteArray("\\u0085\\u009b");
    // U+0100 is C4 80 in UTF-8, so the byte 80 also occurs inside ordinary characters. Only the
    // pair C2 80 may be replaced.
    QTest::newRow("text beside C1 in UTF-8 (U+00C2, U+0100)") << u"\u00c2\u0080\u0100"_qs << QByteArray("\\u0080");
    QTest::newRow("escapes beside them") << u"\\\"\u0085\"\\"_qs << QByteArray("\\u0085");
}

void TestPrintableText::jsonBlanksBetweenTokens()
{
    // A tab and a carriage return are blanks between the tokens, and may be
    // raw there; escaped in a string they stay as they are.
    const QByteArray raw("{\"a\":\t1,\r\"b\\t\":\"x\\r\\\"\t\"}");
    const QByteArray clean = PrintableText::jsonWithoutRawControls(raw);
    QCOMPARE(clean, QByteArray("{\"a\": 1, \"b\\t\":\"x\\r\\\"\\u0009\"}"));
    QVERIFY(!clean.contains('\t') && !clean.contains('\r'));
}

void TestPrintableText::jsonKeepsItsMeaningWithoutRawControls()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, escapes);
    const QByteArray raw = QJsonDocument(QJsonObject{{QStringLiteral("v"), value}}).toJson(QJsonDocument::Compact);
    const QByteArray clean = PrintableText::jsonWithoutRawControls(raw);
    for (const char c : clean)
        QVERIFY2(uchar(c) != 0x7f, clean.constData());
    // These are the UTF-8 forms of the C1 codes used in the rows.
    QVERIFY(!clean.contains("\xc2\x80") && !clean.contains("\xc2\x85") && !clean.contains("\xc2\x9b"));
    if (!escapes.isEmpty())
        QVERIFY2(clean.contains(escapes), clean.constData());
    // The parsed value must equal the original, so an escape may change the spelling only.
    QCOMPARE(QJsonDocument::fromJson(clean).object().value(QStringLiteral("v")).toString(), value);
}

// Strings and bytes are all these tests need, so they run without an application object.
QTEST_APPLESS_MAIN(TestPrintableText)
#include "tst_printabletext.moc"
