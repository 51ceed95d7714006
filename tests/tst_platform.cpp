// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// The adapters that give Qt's widgets the window platform's rules.
#include "platform/ApplicationTitle.h"
#include "platform/ErrorGuard.h"
#include "platform/MenuAccessKeys.h"
#include "platform/NavigatorBar.h"
#include "platform/NodeTreeModel.h"
#include "platform/PlainText.h"
#include "platform/QuestionBox.h"
#include "platform/RegionalClock.h"
#include "platform/StringGrid.h"
#include "support/ErrorBoxSpy.h"
#include "support/GridTyping.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QMessageBox>
#include <QTextDocument>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <stdexcept>

// Checks the adapters between Qt and the console's own windows one at a time, without building the
// main window. Texts thrown as exceptions pass through ErrorGuard, which gives them the form of
// ErrorGuard::boxText() and hands them to a box. Tests that count boxes collect them with an
// ErrorBoxSpy, while fileTextIsShownAsText() clears the presenter so that real message boxes open.
// The grid tests rest on one convention: grid row 0 is the heading and grid row 1 is the table
// widget's row 0.
class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void applicationTitle_data();
    void applicationTitle();
    void boxText_data();
    void boxText();
    void guardShowsErrorAndSkipsTheRest();
    void guardedSignalKeepsEventLoopGoing();
    void fileTextIsShownAsText_data();
    void fileTextIsShownAsText();
    void accessKeys_data();
    void accessKeys();
    void clockLeavesOutTimeZone_data();
    void clockLeavesOutTimeZone();
    void gridStoresCellsOutsideItsCounts();
    void gridRowCountChangesKeepTexts();
    void gridClearKeepsHeader();
    void gridGrowsWhenLastRowIsTyped();
    void navigatorButtonsDisabled();
    void nodeTreeKeepsNodesInOrder();
};

// The title is the file name up to its first dot, with the first letter kept as it is and the rest
// in lower case. "KELVORA.EXE" becomes "Kelvora" and "kELVora" becomes "kelvora". A name that
// starts with a dot leaves nothing before it, so the title is empty.
void TestPlatform::applicationTitle_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << "/usr/bin/kelvora" << "kelvora";
    QTest::newRow("extension") << "C:/Programs/KELVORA.EXE" << "Kelvora";
    QTest::newRow("first dot cuts") << "/opt/Alarm.Console.bin" << "Alarm";
    QTest::newRow("mixed case") << "/x/kELVora" << "kelvora";
    QTest::newRow("one letter") << "/x/K.exe" << "K";
    QTest::newRow("dot first") << "/x/.hidden" << "";
}

void TestPlatform::applicationTitle()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitle::fromExecutable(path), title);
}

// A full stop is added according to the last character alone. Letters, digits and the slash get
// one, while a full stop, an exclamation mark, a closing parenthesis and an apostrophe do not.
void TestPlatform::boxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "File Not Found" << "File Not Found.";
    QTest::newRow("digit") << "Error 5" << "Error 5.";
    QTest::newRow("full stop") << "Done." << "Done.";
    QTest::newRow("exclamation") << "Stop!" << "Stop!";
    QTest::newRow("parenthesis") << "List index out of bounds (2)" << "List index out of bounds (2)";
    // The apostrophes inside do not matter, as the message ends in the "e" of "value".
    QTest::newRow("quote") << "'abc' is not a valid integer value" << "'abc' is not a valid integer value.";
    QTest::newRow("apostrophe ends") << "bad 'x'" << "bad 'x'";
    QTest::newRow("slash") << "a/b/" << "a/b/.";
    // The last letter is outside ASCII and still gets its full stop, so a test for A to Z alone
    // would not do.
    QTest::newRow("non-ASCII") << QString::fromUtf8("Fehler: Größe ä") << QString::fromUtf8("Fehler: Größe ä.");
    // There is no last character to look at, and an empty message must not turn into a lone full
    // stop.
    QTest::newRow("empty") << "" << "";
}

void TestPlatform::boxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorGuard::boxText(message), shown);
}

void TestPlatform::guardShowsErrorAndSkipsTheRest()
{
    ErrorBoxSpy box;
    bool after = false;
    // run() returns false when the work threw and true when it came to its end, so a caller can
    // tell whether the steps after the throw were left out.
    QVERIFY(!ErrorGuard::run([&] {
        throw std::runtime_error("File Not Found");
        after = true; // never reached
    }));
    QVERIFY(!after);
    QCOMPARE(box.texts, QStringList{"File Not Found."});
    QCOMPARE(box.titles.size(), 1);
    QCOMPARE(box.titles.first(), ApplicationTitle::current());

    // A second run after a failed one works as usual: it returns true, and the number of boxes
    // stays at 1.
    QVERIFY(ErrorGuard::run([&] { after = true; }));
    QVERIFY(after);
    QCOMPARE(box.texts.size(), 1);
}

void TestPlatform::guardedSignalKeepsEventLoopGoing()
{
    ErrorBoxSpy box;
    QTimer timer;
    int ticks = 0;
    // Qt does not support exceptions that leave a slot and pass through its event loop. The
    // guarded connection has to catch each one before it gets there.
    ErrorGuard::connect(&timer, &QTimer::timeout, &timer, [&] {
        ++ticks;
        throw std::runtime_error("tick failed");
    });
    timer.start(10);
    // The wait runs the event loop. Reaching three ticks shows that the timer and its connection
    // outlive a throw, and each tick must have brought its own box.
    QTRY_VERIFY(ticks >= 3);
    QVERIFY(box.texts.size() >= 3);
    QCOMPARE(box.texts.first(), QString("tick failed."));
}

namespace {

// What the operator reads of a tooltip: Qt draws one that looks like HTML as
// HTML.
QString shownToolTip(const QString &toolTip)
{
    // Uses Qt's own test for rich text, so the helper takes the same branch as the tooltip would.
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    // Separators become line feeds, so that a text of several lines compares equal to the one that
    // was put in.
    return document.toPlainText().replace(QChar::LineSeparator, u'\n').replace(QChar::ParagraphSeparator, u'\n');
}

// The format and text of the message box that opens while work runs, closed
// at once.
std::pair<Qt::TextFormat, QString> boxShownBy(const std::function<void()> &work)
{
    // If no box opens, this start value is returned, and AutoText then fails the caller's
    // comparison with PlainText.
    std::pair<Qt::TextFormat, QString> seen{Qt::AutoText, QString()};
    // The timer is set before work() because work() blocks while its box is open. It fires in the
    // box's own event loop, reads the box and closes it, and only then does work() return.
    QTimer::singleShot(0, [&seen] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            seen = {box->textFormat(), box->text()};
            box->done(0);
        }
    });
    work();
    return seen;
}

} // namespace

void TestPlatform::fileTextIsShownAsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("a plain name") << "Facility manager";
    QTest::newRow("markup") << "<b>Pump</b>";
    QTest::newRow("a picture from anywhere") << "<img src=\"file:///etc/passwd\"> Pump";
    QTest::newRow("a link") << "<a href=\"https://example.com/\">click</a>";
    // The entities have to be read as they are written: "&amp;" must stay those five characters
    // and not shrink to "&".
    QTest::newRow("entities") << "<i>Tom &amp; Jerry &lt;3</i>";
    // mightBeRichText() looks for a tag before the first line break only. This text counts as
    // plain and has to come back unchanged.
    QTest::newRow("lines, markup on the second") << "Pump\n<b>broken</b>";
    QTest::newRow("a table that would forge layout") << "<table><tr><td>ok</td></tr></table>";
}

void TestPlatform::fileTextIsShownAsText()
{
    QFETCH(QString, text);
    // Goes the whole way round: whatever toolTip() wraps the text in, the operator must read
    // exactly the characters that went in.
    QCOMPARE(shownToolTip(PlainText::toolTip(text)), text);
    if (!Qt::mightBeRichText(text))
        QCOMPARE(PlainText::toolTip(text), text); // a plain tooltip is left exactly as it was

    ErrorGuard::setPresenter(nullptr);
    const auto error = boxShownBy([&] { ErrorGuard::run([&] { throw std::runtime_error(text.toStdString()); }); });
    // A message box starts as AutoText, which would draw a text that looks like HTML as HTML, so
    // the format has to be set to plain.
    QCOMPARE(error.first, Qt::PlainText);
    QCOMPARE(error.second, ErrorGuard::boxText(text));
    const auto question = boxShownBy([&] { QuestionBox::ask(nullptr, text, {QStringLiteral("Overwrite")}); });
    QCOMPARE(question.first, Qt::PlainText);
    // Unlike the error box, the question shows its text without a full stop being added.
    QCOMPARE(question.second, text);
}

// Each caption in turn takes its first letter or digit that no earlier caption has, whatever the
// case.
void TestPlatform::accessKeys_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("marked");
    QTest::newRow("menu bar") << QStringList{"File", "Help", "About"} << QStringList{"&File", "&Help", "&About"};
    QTest::newRow("file menu") << QStringList{"Communication Settings", "Exit"}
                               << QStringList{"&Communication Settings", "&Exit"};
    // "Save" takes S. "Send" finds S taken and uses E. "set" finds both taken and falls through to
    // T.
    QTest::newRow("taken letters skipped") << QStringList{"Save", "Send", "set"} << QStringList{"&Save", "S&end", "se&t"};
    QTest::newRow("digits count") << QStringList{"1 Unit", "2 Units"} << QStringList{"&1 Unit", "&2 Units"};
    // A and B are both gone when the last caption is reached, so it stays unmarked instead of
    // sharing a letter.
    QTest::newRow("nothing left") << QStringList{"ab", "ba", "a"} << QStringList{"&ab", "&ba", "a"};
    // An ampersand that belongs to the caption is doubled, so that the menu draws it and does not
    // read it as a mark.
    QTest::newRow("ampersand kept") << QStringList{"& Co"} << QStringList{"&& &Co"};
}

void TestPlatform::accessKeys()
{
    QFETCH(QStringList, captions);
    QFETCH(QStringList, marked);
    QCOMPARE(MenuAccessKeys::mark(captions), marked);
}

void TestPlatform::clockLeavesOutTimeZone_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("C") << "C" << "5 Mar 2004 14:07:09";
    QTest::newRow("German") << "de_DE" << "05.03.04 14:07:09";
    QTest::newRow("Finnish") << "fi_FI" << "5.3.2004 14.07.09";
}

void TestPlatform::clockLeavesOutTimeZone()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    const QDateTime moment(QDate(2004, 3, 5), QTime(14, 7, 9));
    QCOMPARE(RegionalClock::text(moment, QLocale(locale)), text);
}

void TestPlatform::gridStoresCellsOutsideItsCounts()
{
    StringGrid grid;
    grid.setColumnCount(5);
    grid.setGridRowCount(4);
    // Arguments are column, then row. With 4 rows and 5 columns the last cell is (4, 3), so row 4
    // and column 7 both lie outside, yet the texts are stored and the counts stay.
    grid.setCell(2, 4, "past the end");
    grid.setCell(7, 1, "past the right");
    QCOMPARE(grid.gridRowCount(), 4);
    QCOMPARE(grid.columnCount(), 5);
    QCOMPARE(grid.cell(2, 4), QString("past the end"));
    QCOMPARE(grid.cell(7, 1), QString("past the right"));
    QCOMPARE(grid.cell(3, 9), QString());
    QCOMPARE(grid.cell(0, 1), QString());

    grid.setCell(0, 0, "Priority");
    grid.setCell(0, 1, "3");
    QCOMPARE(grid.horizontalHeaderItem(0)->text(), QString("Priority"));
    // item() takes the row first and does not count the heading, so cell (0, 1) is item (0, 0).
    QCOMPARE(grid.item(0, 0)->text(), QString("3"));
    QCOMPARE(grid.cell(0, 1), QString("3"));
}

void TestPlatform::gridRowCountChangesKeepTexts()
{
    StringGrid grid;
    grid.setColumnCount(2);
    grid.setGridRowCount(3);
    grid.setCell(1, 5, "stored");
    grid.setCell(0, 2, "shown");
    grid.setGridRowCount(7);
    // With 7 rows, grid row 5 comes into view as table row 4 and brings the text that was stored
    // while it was outside.
    QCOMPARE(grid.item(4, 1)->text(), QString("stored"));
    grid.setGridRowCount(2);
    // rowCount() counts data rows: 2 grid rows less the heading leave 1.
    QCOMPARE(grid.rowCount(), 1);
    QCOMPARE(grid.cell(0, 2), QString("shown"));
    QCOMPARE(grid.cell(1, 5), QString("stored"));
}

void TestPlatform::gridClearKeepsHeader()
{
    StringGrid grid;
    grid.setColumnCount(2);
    grid.setGridRowCount(3);
    grid.setCell(0, 0, "Head");
    grid.setCell(0, 1, "a");
    grid.setCell(1, 9, "far");
    grid.clearDataRows();
    QCOMPARE(grid.cell(0, 0), QString("Head"));
    QCOMPARE(grid.cell(0, 1), QString());
    // A text beyond the 3 rows must go too, or it would come back into view when the grid grows.
    QCOMPARE(grid.cell(1, 9), QString());
}

void TestPlatform::gridGrowsWhenLastRowIsTyped()
{
    StringGrid grid;
    grid.setColumnCount(2);
    grid.setGridRowCount(3);
    grid.setGrowsForInput(true);
    grid.resize(300, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QVERIFY(QTest::qWaitForWindowActive(&grid));
    typeIntoCell(&grid, 0, 2, "42"); // grid row 2, the last
    QCOMPARE(grid.cell(0, 2), QString("42"));
    // Typing into the last row adds one empty row below it, from 3 to 4, so there is room for the
    // next entry.
    QCOMPARE(grid.gridRowCount(), 4);
    QCOMPARE(grid.cell(0, 3), QString());
}

void TestPlatform::navigatorButtonsDisabled()
{
    NavigatorBar bar;
    bar.resize(225, 25);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    for (int i = 0; i < NavigatorBar::ButtonCount; ++i) {
        QToolButton *button = bar.button(NavigatorBar::Button(i));
        QVERIFY(!button->isEnabled());
        QVERIFY(!button->icon().isNull());
        // Buttons of 45 pixels stand side by side without gaps, five of them filling the 225, so
        // the one with i = 2 starts at 90.
        QCOMPARE(button->geometry(), QRect(i * 45, 0, 45, 25));
    }
    // The glyphs differ from each other.
    for (int i = 0; i + 1 < NavigatorBar::ButtonCount; ++i)
        QVERIFY(bar.button(NavigatorBar::Button(i))->icon().pixmap(16).toImage()
                != bar.button(NavigatorBar::Button(i + 1))->icon().pixmap(16).toImage());
}

QTEST_MAIN(TestPlatform)
void TestPlatform::nodeTreeKeepsNodesInOrder()
{
    NodeTreeModel nodes;
    // Fails the test on any index, parent or signal the views could not rely on.
    QAbstractItemModelTester tester(&nodes, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const int first = nodes.appendNode(QStringLiteral("Hall"));
    nodes.appendChildren(first, {QStringLiteral("Camera"), QStringLiteral("Door")});
    const int second = nodes.appendNode(QStringLiteral("Empty"));
    // A node may be given an empty list. It gets no rows, and the tester above would report a
    // wrong announcement of new ones.
    nodes.appendChildren(second, {});
    const int third = nodes.appendNode(QStringLiteral("Office"));
    nodes.appendChildren(third, {QStringLiteral("Fan")});
    // Children can still be added to an earlier node after later nodes exist. "Sump" goes behind
    // "Camera" and "Door", to row 2 under "Hall".
    nodes.appendChildren(first, {QStringLiteral("Sump")});

    // appendNode() returns the node's position, which is what appendChildren() takes to find its
    // parent.
    QCOMPARE(QList<int>({first, second, third}), QList<int>({0, 1, 2}));
    QCOMPARE(nodes.rowCount(), 3);
    const QModelIndex hall = nodes.index(0, 0);
    QCOMPARE(nodes.rowCount(hall), 3);
    QCOMPARE(nodes.index(2, 0, hall).data().toString(), QString("Sump"));
    QCOMPARE(nodes.index(2, 0, hall).parent(), hall);
    QCOMPARE(nodes.rowCount(nodes.index(1, 0)), 0);
    const QModelIndex fan = nodes.index(0, 0, nodes.index(2, 0));
    QCOMPARE(fan.data().toString(), QString("Fan"));
    QCOMPARE(fan.parent().data().toString(), QString("Office"));
    QCOMPARE(nodes.rowCount(fan), 0); // two levels only
    QVERIFY(!nodes.index(3, 0).isValid());
    QVERIFY(!nodes.index(0, 1).isValid());
    QCOMPARE(nodes.flags(fan), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

#include "tst_platform.moc"
