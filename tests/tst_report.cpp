// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// "kelvora --report FILE" run as a process, without a display: the report of
// the findings example in both forms (every unit, device, record, finding and
// file digest in it, the bars' covered times), hostile texts shown as text,
// and the file refused wherever it would land inside ./kelvora or replace a
// file unasked.
#include "check/InstallationReading.h"
#include "check/RouteCheck.h"
#include "history/HistoryWriter.h"
#include "store/GUIControl.h"
#include "store/StoreError.h"
#include "support/FileTreeSnapshot.h"
#include "support/ProgramRun.h"
#include "support/ScratchInstallation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QRegularExpression>
#include <QTest>


// Starts the built kelvora program in a scratch installation and judges each run from outside: by
// its exit code, its messages, the files it leaves and the words of the report. reportText() makes
// plain text of a PDF or a page and squeezed() takes out the blanks, so that one set of
// expectations can serve both forms. A ScratchInstallation has to exist before a relative path is
// used, as the tests count on the current directory being the scratch one. What a whole report
// must say comes from the reading, store and check classes, called in this process; fixed counts
// keep these comparisons from passing on too little.
class TestReport : public QObject {
    Q_OBJECT
private slots:
    void findingsExampleWhole_data();
    void findingsExampleWhole();
    void barsCoverTheRecordedTimes_data();
    void barsCoverTheRecordedTimes();
    void hostileTextsStayText_data();
    void hostileTextsStayText();
    void oneUnitAlone();
    void historySinceADate_data();
    void historySinceADate();
    void refusesPathsInsideTheRoot_data();
    void refusesPathsInsideTheRoot();
    void replacesOnlyWhenForced();
    void linkInPlaceIsNeverFollowed();
    void wrongCommandLinesEndWithUsageError_data();
    void wrongCommandLinesEndWithUsageError();
};

namespace {

// Handed to ProgramRun::of with each run, that of pdftotext included; in milliseconds it makes two
// minutes.
constexpr int kFinishMs = 120000;

// The exit code starts at -1, a value that none of the tests expects, so a Run that was not filled
// from a process cannot pass for a success.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run runProgram(const QString &program, const QStringList &arguments, const QString &workingDirectory)
{
    // The report needs no display, and chooses its platform itself.
    const ProgramRun ran = ProgramRun::of(program, arguments, workingDirectory, kFinishMs);
    // Both streams are taken as UTF-8. Bytes that are no UTF-8 become replacement characters and
    // do not stop the test, so they show up as a text that fails to match.
    return Run{ran.exitCode, QString::fromUtf8(ran.out), QString::fromUtf8(ran.err)};
}

// The default directory is evaluated at each call, not once: a call made after a
// ScratchInstallation was set up gets the directory that is current then.
Run report(const QStringList &arguments, const QString &workingDirectory = QDir::currentPath())
{
    // KELVORA_PROGRAM has to be defined by the build as a string literal, as QStringLiteral takes
    // nothing else.
    return runProgram(QStringLiteral(KELVORA_PROGRAM), arguments, workingDirectory);
}

// The report's text: the PDF's as pdftotext draws it out in the order it was
// drawn, the HTML page's with its markup taken off and its entities read.
QString reportText(const QString &path)
{
    // The letter case of the ending is ignored, so that AUDIT.PDF goes to pdftotext too and is not
    // read as if it were a page.
    if (path.endsWith(u".pdf", Qt::CaseInsensitive)) {
        // The last argument "-" makes pdftotext write to its standard output, which arrives in
        // Run::out; no text file is left beside the report, where a comparison of snapshots would
        // find it.
        const Run text = runProgram(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")},
                                    QDir::currentPath());
        // A failed pdftotext gives a null text. The first check of a caller should therefore be
        // one that needs some words to be there, since a check for absent words would hold on an
        // empty text.
        return text.exitCode == 0 ? text.out : QString();
    }
    // From here on the file is taken for an HTML page, whatever its ending.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString html = QString::fromUtf8(file.readAll());
    // The style element goes with its content before the tags do; the tag pattern alone would take
    // off <style> and leave the rules in the text. The dot has to match line ends, as the rules
    // may run over several lines.
    html.remove(QRegularExpression(QStringLiteral("<style>.*</style>"), QRegularExpression::DotMatchesEverythingOption));
    // A tag becomes a blank and not nothing, so the words of two neighbouring cells do not run
    // together for the callers that compare without squeezed().
    html.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
    // The ampersand comes last. A page that shows the text "&lt;" holds "&amp;lt;", which the
    // steps before leave alone and the last one turns into "&lt;". With the ampersand first it
    // would become "&lt;" and then "<", a character that the report did not show.
    return html.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&#x27;"), QStringLiteral("'"))
        .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
        .replace(QStringLiteral("&middot;"), QStringLiteral("\u00b7"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

// Text compared without its blanks and line breaks: a table cell wraps its
// text where the page needs it.
QString squeezed(QString text)
{
    // Works on its own copy, taken by value. Both sides of a comparison have to pass through it:
    // "Page 1 of 4" is found as "Page1of4". The places where cells met are lost, so "1 23" and "12
    // 3" are the same text here.
    return text.remove(QRegularExpression(QStringLiteral("\\s+")));
}

// Gives the digest as 64 hex digits in lower case, the form in which the report is searched for
// it. A file that cannot be opened gives an empty array.
QByteArray sha256Of(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()
                                          : QByteArray();
}

// Lists what a report run could leave of its scratch files. Their names begin with a dot, so
// without QDir::Hidden the list would stay empty on Unix whatever was left there.
QStringList scratchReports(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral(".kelvora-report-*")}, QDir::Files | QDir::Hidden);
}

} // namespace

// The third row has the ending in capitals: the program has to choose the PDF form for it, and
// reportText() and the check of the page numbers have to follow that choice.
void TestReport::findingsExampleWhole_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("PDF") << "audit.pdf";
    QTest::newRow("HTML") << "audit.html";
    QTest::newRow("ending in capitals") << "AUDIT.PDF";
}

// Runs the program once, then walks through the same installation with InstallationReading,
// TGUIControl and RouteCheck in this process and looks for each thing they give in the report's
// text. The expectations thus follow the example when a value in it changes; the numbers 6 and 21
// and a few literal rows have to be kept by hand.
void TestReport::findingsExampleWhole()
{
    QFETCH(QString, file);
    ScratchInstallation installation(ScratchInstallation::LineEnds::AsGiven);
    installation.copyFindingsExample();
    QDir().mkdir(QStringLiteral("out"));
    // Taken after the folder "out" was made, so that this folder does not count as something new
    // that the program wrote.
    const FileTreeSnapshot before(installation.path());

    const Run run = report({QStringLiteral("--report"), QStringLiteral("out/") + file});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(QStringLiteral("Report written to")), qPrintable(run.out + run.err));
    // Nothing but the report was written: the folder it went to holds one entry more.
    const QStringList differences = before.differencesTo(FileTreeSnapshot(installation.path()));
    QCOMPARE(differences.size(), 2);
    QVERIFY2(differences[0].startsWith(QStringLiteral("./out: was directory")), qPrintable(differences[0]));
    // A new file's snapshot starts with its mode on POSIX, its attributes on Windows.
#ifdef Q_OS_WIN
    const QString newFile = QStringLiteral("./out/%1: new, file attributes").arg(file);
#else
    const QString newFile = QStringLiteral("./out/%1: new, file mode").arg(file);
#endif
    QVERIFY2(differences[1].startsWith(newFile), qPrintable(differences[1]));
    // Squeezed once for all that follows: each text looked for below has to be squeezed too or
    // hold no blanks from the start, as a digest does.
    const QString text = squeezed(reportText(QStringLiteral("out/") + file));
    QVERIFY(!text.isEmpty());

    // Every file with its digest, twice: on the cover and at the end.
    QDirIterator files(QStringLiteral("kelvora"), QDir::Files, QDirIterator::Subdirectories);
    // Counts the files that the loop met. Without the comparison after it, a listing that found
    // nothing would let the test pass with no digest looked at.
    int described = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        // At least two and not exactly two, since the path of a unit file stands in the heading of
        // its unit as well, which is looked for further down.
        QVERIFY2(text.count(squeezed(QDir::toNativeSeparators(path))) >= 2, qPrintable(path));
        // Exactly two, which asks that no two files of the example hold the same bytes: twins
        // would share a digest and be counted four times.
        QCOMPARE(text.count(QString::fromLatin1(sha256Of(path))), 2);
        ++described;
    }
    // The example's number of files below kelvora; a file added to the example or taken from it
    // has to be followed here.
    QCOMPARE(described, 6);

    // Every unit, device and limit record as the store reads them; a record
    // that AlarmModes counts and the file does not hold is named as such.
    const InstallationReading reading = InstallationReading::readAll();
    // Keyed by the row as the report numbers it, from one, while holdsLimit() counts from zero:
    // for device 2 of Hall.ini without its first record the entry is "Hall.ini 2 1". The loop over
    // the store's lists below builds the same key from its own positions.
    QSet<QString> absent; // "Unit.ini device row"
    reading.readUnits([&](const InstallationReading::Unit &unit) {
        for (const InstallationReading::Device &device : unit.devices)
            for (qsizetype n = 0; n < device.limitCount; ++n)
                if (!device.holdsLimit(n))
                    absent << QStringLiteral("%1 %2 %3").arg(unit.fileName).arg(device.number).arg(n + 1);
    });
    // The example has to hold at least one such gap, or the branch for "not in the file" would go
    // untested without a word.
    QVERIFY(!absent.isEmpty());
    TGUIControl store;
    for (const QString &unitFile : store.GetSurveillanceUnitFiles()) {
        QVERIFY2(text.contains(squeezed(store.CutFileExtension(unitFile) + QStringLiteral(" (%1)").arg(
                                            QDir::toNativeSeparators(QStringLiteral("kelvora/surveillanceunits/") + unitFile)))),
                 qPrintable(unitFile));
        if (unitFile == u"Cellar.ini")
            continue; // unreadable: named with its reason
        const QStringList devices = store.GetDevices(unitFile);
        // The store gives the devices as one flat list with four strings for each: the name is the
        // second and the type the third. The position gives the section's number, so d = 8 stands
        // for [device2].
        for (qsizetype d = 0; d < devices.size(); d += 4) {
            const QString name = devices[d + 1];
            QVERIFY2(text.contains(squeezed(QStringLiteral("%1 [device%2]").arg(name).arg(d / 4))), qPrintable(name));
            QVERIFY(text.contains(squeezed(QStringLiteral("Type: %1").arg(devices[d + 2]))));
            // Stays empty for a camera and for a device whose count the store refuses, so the loop
            // over the rows does not run for them. Another error than CountTooLargeError is not
            // caught and fails the test.
            QStringList limits;
            try {
                if (devices[d + 2] != u"Camera")
                    limits = store.GetAlarmLimits(unitFile, name);
            } catch (const CountTooLargeError &) {
                // The console refuses them; the report names the finding.
            }
            // A flat list again, five strings for each limit record: r = 5 is the second record
            // and is looked for as row 2, its number directly followed by its five values.
            for (qsizetype r = 0; r < limits.size(); r += 5) {
                const QString row = QString::number(r / 5 + 1);
                if (absent.contains(QStringLiteral("%1 %2 %3").arg(unitFile).arg(d / 4).arg(row)))
                    QVERIFY2(text.contains(squeezed(row + QStringLiteral("not in the file"))), qPrintable(name + u' ' + row));
                else
                    QVERIFY2(text.contains(squeezed(row + limits.mid(r, 5).join(QString()))),
                             qPrintable(name + u' ' + limits.mid(r, 5).join(u' ')));
            }
        }
    }
    QVERIFY(text.contains(squeezed(QStringLiteral("A camera: it raises no alarm by limits."))));

    // Every finding with its message, and every route as the check tells it.
    const RouteCheck::Result check = RouteCheck(reading).run();
    // The same example gives these 21 findings in tst_routecheck.cpp, where each is listed by its
    // kind; a finding added to the example has to be counted in both. The type is that of the
    // vector's size, as QCOMPARE wants one type on both sides.
    QCOMPARE(check.findings.size(), size_t(21));
    for (const CheckFinding &finding : check.findings)
        QVERIFY2(text.contains(squeezed(finding.message)), qPrintable(finding.message));
    // A broken route has its description behind the word "broken: ", another route has the
    // description alone.
    for (const AlarmRoute &route : check.routes)
        QVERIFY2(text.contains(squeezed(route.isBroken() ? QStringLiteral("broken: ") + route.description()
                                                         : route.description())),
                 qPrintable(route.description()));
    QVERIFY(text.contains(squeezed(check.summary())));
    for (const auto &[heading, severity] : {std::pair{"Broken", CheckFinding::Severity::Broken},
                                            std::pair{"Suspect", CheckFinding::Severity::Suspect},
                                            std::pair{"Note", CheckFinding::Severity::Note}})
        QVERIFY(text.contains(squeezed(QStringLiteral("%1 (%2)").arg(QLatin1StringView(heading)).arg(check.count(severity)))));
    // The alarm unit's records, those beyond NumberOf named as unread.
    QVERIFY(text.contains(squeezed(QStringLiteral("Priority10 4 1 1 0 600 1 no: beyond NumberOf"))));
    QVERIFY(text.contains(squeezed(QStringLiteral("Target6 4 Old pager pager@example.com +41 79 000 00 00 no: beyond NumberOf"))));
    // Fields to sign, and page numbers on every page of the PDF.
    QVERIFY(text.contains(QStringLiteral("SignatureDate")));
    if (file.endsWith(u".pdf", Qt::CaseInsensitive)) {
        // The total is read from the first page's own number, so the test need not know how many
        // pages the layout gives. After squeezing, "Page 1 of 5" reads "Page1of5"; each page from
        // 1 to 5 must then be found once with that same total.
        const QRegularExpressionMatch first = QRegularExpression(QStringLiteral("Page1of(\\d+)")).match(text);
        QVERIFY2(first.hasMatch(), qPrintable(text.left(300)));
        const int pages = first.captured(1).toInt();
        QVERIFY(pages >= 4);
        for (int page = 1; page <= pages; ++page)
            QCOMPARE(text.count(QStringLiteral("Page%1of%2").arg(page).arg(pages)), 1);
    }
}

// Each row gives the limits as "start,end" pairs with ";" between them, the sentence below the bar
// and the parts drawn in it. The end minute still belongs to a span: 8:00 to 17:00 leaves a gap
// from 17:01 to 07:59.
void TestReport::barsCoverTheRecordedTimes_data()
{
    QTest::addColumn<QByteArray>("limits");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("coveredSpans");

    QTest::newRow("office hours") << QByteArray("8:00,17:00") << "Covered from 08:00 to 17:00; no limit from 17:01 to 07:59"
                                  << QStringList{"08:00 to 17:00"};
    // An end before its start runs past midnight. The sentence tells it as one span, but the bar
    // goes from 00:00 to 23:59 and has to draw it as two parts, the morning's first.
    QTest::newRow("through the night") << QByteArray("17:00,8:00")
                                       << "Covered from 17:00 to 08:00; no limit from 08:01 to 16:59"
                                       << QStringList{"00:00 to 08:00", "17:00 to 23:59"};
    // The last gap runs past midnight: it begins one minute after 13:30 and ends one minute before
    // 6:00, and the sentence names it once.
    QTest::newRow("two spans") << QByteArray("6:00,9:00;12:00,13:30")
                               << "Covered from 06:00 to 09:00, from 12:00 to 13:30; no limit from 09:01 to 11:59, "
                                  "from 13:31 to 05:59"
                               << QStringList{"06:00 to 09:00", "12:00 to 13:30"};
    // The second span begins at 11:00, inside the first, and the two become one part from 00:00 to
    // 23:59 with no gap to name.
    QTest::newRow("overlapping to the whole day") << QByteArray("0:00,12:00;11:00,23:59")
                                                  << "Covered the whole day, from 00:00 to 23:59"
                                                  << QStringList{"00:00 to 23:59"};
    // Equal times stand for the whole day and not for one minute or none.
    QTest::newRow("start equal to end") << QByteArray("7:15,7:15") << "Covered the whole day, from 00:00 to 23:59"
                                        << QStringList{"00:00 to 23:59"};
    // With a point for the colon the start is no time, so the record covers nothing and no part is
    // drawn.
    QTest::newRow("a time that is none") << QByteArray("8.00,17:00") << "No limit at any hour of the day"
                                         << QStringList{};
    // The shortest span with two different times. As 12:01 itself is covered, the gap begins at
    // 12:02 and runs round to 11:59.
    QTest::newRow("one minute") << QByteArray("12:00,12:01") << "Covered from 12:00 to 12:01; no limit from 12:02 to 11:59"
                                << QStringList{"12:00 to 12:01"};
}

// Builds one device with one limit section for each pair of the row, writes both forms, and looks
// for the sentence in both. The drawn parts are read from the page alone, where each carries its
// times in its title.
void TestReport::barsCoverTheRecordedTimes()
{
    QFETCH(QByteArray, limits);
    QFETCH(QString, caption);
    QFETCH(QStringList, coveredSpans);
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    QByteArray unit = "[general]\nNumberOf=1\n[device0]\nDeviceName=Probe\nType=Temperature\nCaptionInterval=60\n";
    const QList<QByteArray> records = limits.split(';');
    // The count has to agree with the sections written below it: "6:00,9:00;12:00,13:30" gives
    // AlarmModes=2 with [ProbeLimits0] and [ProbeLimits1]. A higher count would bring in a record
    // that the file does not hold.
    unit += "AlarmModes=" + QByteArray::number(records.size()) + '\n';
    for (qsizetype n = 0; n < records.size(); ++n) {
        const QList<QByteArray> times = records[n].split(',');
        unit += "[ProbeLimits" + QByteArray::number(n) + "]\npriority=1\nStarttime=" + times[0] + "\nEndtime=" + times[1]
            + "\nMinlimit=1\nMaxlimit=9\n";
    }
    installation.writeUnit(QStringLiteral("Hall.ini"), unit);
    // No priority and no target exist, so the records' priority 1 leads nowhere. The report is
    // still expected to end with 0: unlike the check, it does not turn findings into an exit code.
    installation.write(QStringLiteral("kelvora/config/priority.ini"), "[general]\nNumberOf=0\n");
    installation.write(QStringLiteral("kelvora/config/alarmtarget.ini"), "[general]\nNumberOf=0\n");

    QCOMPARE(report({QStringLiteral("--report"), QStringLiteral("bars.pdf")}).exitCode, 0);
    QCOMPARE(report({QStringLiteral("--report"), QStringLiteral("bars.html")}).exitCode, 0);
    QVERIFY2(squeezed(reportText(QStringLiteral("bars.pdf"))).contains(squeezed(caption)),
             qPrintable(reportText(QStringLiteral("bars.pdf"))));
    QFile html(QStringLiteral("bars.html"));
    QVERIFY(html.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(html.readAll());
    // Compared without squeezed(), as the sentence has to stand in the page in one piece, with no
    // tag or line break inside it.
    QVERIFY(page.contains(caption));
    // The bar's covered parts, each named by its times, and nothing else covered.
    QStringList drawn;
    // Bound to the exact order of the attributes in the page. If that order changes, nothing
    // matches and the comparison below fails in each row that expects a part.
    const QRegularExpression covered(QStringLiteral("<span class=\"covered\" style=\"width:[0-9.]+%\" title=\"([^\"]+)\">"));
    for (QRegularExpressionMatchIterator it = covered.globalMatch(page); it.hasNext();)
        drawn << it.next().captured(1);
    // Compares the whole list, so a part too many, one missing or two in the wrong order are all
    // seen.
    QCOMPARE(drawn, coveredSpans);
}

void TestReport::hostileTextsStayText_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("PDF") << "hostile.pdf";
    QTest::newRow("HTML") << "hostile.html";
}

// The texts come in by two ways: the target's name holds tags, a finished entity and control
// characters, and the device's name holds the end of a table cell. The limit section is named
// after the device, so it carries the same text.
void TestReport::hostileTextsStayText()
{
    QFETCH(QString, file);
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    // The "&amp;" in it is text of the file and no markup: the page has to hold "&amp;amp;" for a
    // reader to see these five characters.
    const QByteArray name = "<script>alert(1)</script><b>bold</b>&amp;<img src=x onerror=alert(2)>\x1b[2J\x07";
    installation.writeUnit(QStringLiteral("Hall.ini"),
                           "[general]\nNumberOf=1\n[device0]\nDeviceName=</td><td>Pump\nType=Pressure\n"
                           "CaptionInterval=30\nAlarmModes=1\n[</td><td>PumpLimits0]\npriority=1\nStarttime=0:00\n"
                           "Endtime=0:00\nMinlimit=1\nMaxlimit=8\n");
    installation.write(QStringLiteral("kelvora/config/priority.ini"),
                       "[general]\nNumberOf=1\n[Priority0]\nPriorityValue=1\nUseSMS=0\nUseEmail=1\nUseLocalDevice=0\n"
                       "RepeatInterval=60\nTarget=1\n");
    installation.write(QStringLiteral("kelvora/config/alarmtarget.ini"),
                       "[general]\nNumberOf=1\n[Target1]\nTarget=1\nTargetName=" + name + "\nEmail=a@example.org\nGSM=\n");

    QCOMPARE(report({QStringLiteral("--report"), file}).exitCode, 0);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // The control characters shown as escapes, every other character as it is.
    const QString shown = QStringLiteral("<script>alert(1)</script><b>bold</b>&amp;<img src=x onerror=alert(2)>\\x1b[2J\\x07");
    // In the page the bytes themselves are searched and not reportText(), which would read the
    // entities back and hide whether a "<" had been escaped.
    if (file.endsWith(u".html")) {
        QVERIFY(!bytes.contains('\x1b'));
        QVERIFY(!bytes.contains('\x07'));
        QVERIFY(!bytes.contains("<script"));
        QVERIFY(!bytes.contains("<img"));
        QVERIFY(!bytes.contains("<b>bold"));
        QVERIFY(!bytes.contains("</td><td>Pump"));
        // The expected bytes are made with toHtmlEscaped(), so the "<" of the name has to stand
        // there as "&lt;" and the "&" of its entity as "&amp;".
        QVERIFY(bytes.contains(shown.toHtmlEscaped().toUtf8()));
        QVERIFY(bytes.contains(QStringLiteral("</td><td>Pump [device0]").toHtmlEscaped().toUtf8()));
    } else {
        // The long name may wrap over lines of the PDF and is compared squeezed; the device's
        // heading is looked for as it is and has to stand on one line.
        const QString text = reportText(file);
        QVERIFY2(squeezed(text).contains(squeezed(shown)), qPrintable(text));
        QVERIFY(!text.contains(u'\x1b'));
        QVERIFY(text.contains(QStringLiteral("</td><td>Pump [device0]")));
    }
}

// The unit is asked for as "plant" while the file is Plant.ini: the name is found whatever its
// letter case, the report says the name as it was given, and its heading shows the file's own. The
// shared priority file stays in the report, but the names of two other units may not occur in it
// at all.
void TestReport::oneUnitAlone()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::AsGiven);
    installation.copyFindingsExample();
    QCOMPARE(report({QStringLiteral("--report"), QStringLiteral("plant.html"), QStringLiteral("--unit"),
                     QStringLiteral("plant")})
                 .exitCode,
             0);
    const QString text = squeezed(reportText(QStringLiteral("plant.html")));
    QVERIFY2(text.contains(squeezed(QStringLiteral("Plant (%1)")
                                        .arg(QDir::toNativeSeparators(QStringLiteral("kelvora/surveillanceunits/Plant.ini"))))),
             qPrintable(text));
    QVERIFY(text.contains(squeezed(QStringLiteral("unit plant only"))));
    QVERIFY(!text.contains(QStringLiteral("Annex")));
    QVERIFY(!text.contains(QStringLiteral("Cellar")));
    QVERIFY(text.contains(QString::fromLatin1(sha256Of(QStringLiteral("kelvora/config/priority.ini")))));
    QVERIFY(text.contains(squeezed(QStringLiteral("13 routes checked: 6 broken, 6 suspect, 0 notes"))));
}

// The two entries are of 10 and 20 December 2026, and the three dates lie before both, between
// them and after both.
void TestReport::historySinceADate_data()
{
    QTest::addColumn<QString>("since");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("notShown");

    QTest::newRow("both") << "2026-12-01" << QStringList{"Night porter", "06:00"} << QStringList{};
    QTest::newRow("the later only") << "2026-12-15" << QStringList{"06:00"} << QStringList{"Night porter"};
    QTest::newRow("neither") << "2027-01-01" << QStringList{} << QStringList{"Night porter", "06:00"};
}

// Writes a history of two entries and asks for the changes since the row's date. Each text of the
// row belongs to one entry, so the length of the "shown" list is also the number of entries that
// the report has to name: 2, 1 or 0.
void TestReport::historySinceADate()
{
    QFETCH(QString, since);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, notShown);
    ScratchInstallation installation(ScratchInstallation::LineEnds::AsGiven);
    installation.copyFindingsExample();
    // A history of this test's own in place of the example's.
    QVERIFY(QDir(installation.path(QStringLiteral("kelvora-history"))).removeRecursively());
    HistoryWriter writer(installation.path(QStringLiteral("kelvora-history")));
    // The folder went away with the example's history just above and is made anew before the first
    // entry is appended.
    QVERIFY(QDir().mkpath(writer.folder()));
    HistoryEntry targets;
    targets.kind = HistoryEntry::Kind::AlarmTargetsSave;
    // Given in UTC. The entries lie days away from the dates of the rows, so the time zone of the
    // machine cannot move one across a bound.
    targets.time = QDateTime(QDate(2026, 12, 10), QTime(9, 30), Qt::UTC);
    targets.operatorName = QStringLiteral("anna");
    targets.host = QStringLiteral("desk1");
    targets.file = QStringLiteral("config/alarmtarget.ini");
    targets.changes = {{QStringLiteral("Target2"), QStringLiteral("TargetName"), QStringLiteral("Porter"),
                        QStringLiteral("Night porter")}};
    QCOMPARE(writer.append(targets), std::nullopt);
    // A copy, so the operator and the host stay anna and desk1; that is why the report is expected
    // below to name anna@desk1 for the change made outside.
    HistoryEntry outside = targets;
    outside.kind = HistoryEntry::Kind::OutsideChange;
    outside.time = QDateTime(QDate(2026, 12, 20), QTime(7, 0), Qt::UTC);
    outside.file = QStringLiteral("surveillanceunits/Annex.ini");
    outside.unit = QStringLiteral("Annex");
    outside.deviceName = QStringLiteral("Cooler");
    outside.changes = {{QStringLiteral("CoolerLimits0"), QStringLiteral("Starttime"), QStringLiteral("8:00"),
                        QStringLiteral("06:00")}};
    QCOMPARE(writer.append(outside), std::nullopt);

    QCOMPARE(report({QStringLiteral("--report"), QStringLiteral("changes.html"), QStringLiteral("--since"), since})
                 .exitCode,
             0);
    const QString text = reportText(QStringLiteral("changes.html"));
    QVERIFY(text.contains(QStringLiteral("Changes since ")));
    QVERIFY(text.contains(QStringLiteral("%1 entries of the change history").arg(shown.size())));
    for (const QString &change : shown)
        QVERIFY2(text.contains(change), qPrintable(change));
    // Looked for between « and », the way a value of a change is printed: a bare "06:00" could
    // also come from a time elsewhere in the report and would fail the row for no reason.
    for (const QString &change : notShown)
        QVERIFY2(!text.contains(QStringLiteral("«") + change + QStringLiteral("»")), qPrintable(change));
    if (shown.contains(QStringLiteral("06:00"))) {
        QVERIFY(text.contains(QStringLiteral("anna@desk1  changed outside the console")));
        QVERIFY(text.contains(QStringLiteral("[CoolerLimits0] Starttime: «8:00» -> «06:00»")));
    }
}

// Each row leads into the root by another way, and the text of the path does not always show it:
// the row with the link names no part of the root. ABSOLUTE is replaced in the test, as the
// scratch folder's path is not known yet when the rows are made.
void TestReport::refusesPathsInsideTheRoot_data()
{
    QTest::addColumn<QString>("rootName");
    QTest::addColumn<QString>("path");

    QTest::newRow("in the root") << "kelvora" << "kelvora/report.pdf";
    QTest::newRow("in the unit folder") << "kelvora" << "kelvora/surveillanceunits/report.html";
    QTest::newRow("through ..") << "kelvora" << "out/../kelvora/config/report.pdf";
    QTest::newRow("through a link") << "kelvora" << "units-link/report.pdf";
    QTest::newRow("absolute") << "kelvora" << "ABSOLUTE/kelvora/surveillanceunits/report.pdf";
    QTest::newRow("root in other letter case") << "KelVora" << "KelVora/surveillanceunits/report.pdf";
}

// Exit code 1 tells a refused file from a wrong command line, which ends with 2.
void TestReport::refusesPathsInsideTheRoot()
{
    QFETCH(QString, rootName);
    QFETCH(QString, path);
    ScratchInstallation installation(ScratchInstallation::LineEnds::AsGiven);
    installation.copyFindingsExample();
    if (rootName != u"kelvora")
        QVERIFY(QDir().rename(QStringLiteral("kelvora"), rootName));
    // Has to exist for "out/../kelvora" to lead anywhere.
    QDir().mkdir(QStringLiteral("out"));
    QVERIFY(QFile::link(rootName + QStringLiteral("/surveillanceunits"), QStringLiteral("units-link")));
    path.replace(QStringLiteral("ABSOLUTE"), installation.path());
    // Taken after the rename, the folder and the link, so that an empty list of differences speaks
    // of the program's run alone.
    const FileTreeSnapshot before(installation.path());

    const Run run = report({QStringLiteral("--report"), path});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("inside the configuration root")), qPrintable(run.err));
    QVERIFY(before.differencesTo(FileTreeSnapshot(installation.path())).isEmpty());
}

// The same command twice, first without and then with --force. The first must leave the old bytes
// as they are; the second must leave a PDF, known by its first five bytes, and no scratch file
// beside it.
void TestReport::replacesOnlyWhenForced()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::AsGiven);
    installation.copyFindingsExample();
    installation.write(QStringLiteral("audit.pdf"), "last year's report");

    const Run refused = report({QStringLiteral("--report"), QStringLiteral("audit.pdf")});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("is there already")), qPrintable(refused.err));
    QCOMPARE(installation.read(QStringLiteral("audit.pdf")), QByteArray("last year's report"));

    const Run forced = report({QStringLiteral("--report"), QStringLiteral("audit.pdf"), QStringLiteral("--force")});
    QVERIFY2(forced.exitCode == 0, qPrintable(QStringLiteral("exit code %1: %2").arg(forced.exitCode).arg(forced.err)));
    QVERIFY(installation.read(QStringLiteral("audit.pdf")).startsWith("%PDF-"));
    QVERIFY(scratchReports(installation.path()).isEmpty());
}

void TestReport::linkInPlaceIsNeverFollowed()
{
    ScratchInstallation installation(ScratchInstallation::LineEnds::AsGiven);
    installation.copyFindingsExample();
    // Another operator plants a link where the report is to go.
    installation.write(QStringLiteral("victim.txt"), "someone's file");
    // The target is given as a relative name and is looked up from the link's own folder, where
    // victim.txt stands.
    QVERIFY(QFile::link(QStringLiteral("victim.txt"), QStringLiteral("audit.html")));

    QCOMPARE(report({QStringLiteral("--report"), QStringLiteral("audit.html")}).exitCode, 1);
    QCOMPARE(installation.read(QStringLiteral("victim.txt")), QByteArray("someone's file"));
    // The refused run must leave the link as it was, besides not writing through it.
    QVERIFY(QFileInfo(QStringLiteral("audit.html")).isSymLink());

    // Replaced, the link itself gives way to the report; its target stays.
    QCOMPARE(report({QStringLiteral("--report"), QStringLiteral("audit.html"), QStringLiteral("--force")}).exitCode, 0);
    QCOMPARE(installation.read(QStringLiteral("victim.txt")), QByteArray("someone's file"));
    QVERIFY(!QFileInfo(QStringLiteral("audit.html")).isSymLink());
    QVERIFY(installation.read(QStringLiteral("audit.html")).startsWith("<!DOCTYPE html>"));
}

// A row whose first column is false gets no configuration root at all; the others have the
// example, so the command line itself is what has to be refused.
void TestReport::wrongCommandLinesEndWithUsageError_data()
{
    QTest::addColumn<bool>("withRoot");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("no configuration root") << false << QStringList{"--report", "r.pdf"} << "no configuration root";
    QTest::newRow("other ending") << true << QStringList{"--report", "r.txt"} << "ending in .pdf or .html";
    QTest::newRow("no ending") << true << QStringList{"--report", "report"} << "ending in .pdf or .html";
    QTest::newRow("with --check") << true << QStringList{"--report", "r.pdf", "--check"} << "give one of them";
    QTest::newRow("--force alone") << true << QStringList{"--force"} << "--force is given without --report";
    QTest::newRow("no such unit") << true << QStringList{"--report", "r.pdf", "--unit", "Nowhere"}
                                  << "There is no unit 'Nowhere'";
    QTest::newRow("since no date") << true << QStringList{"--report", "r.pdf", "--since", "yesterday"}
                                   << "--since takes a date";
}

// The message is compared without regard to letter case, as a row's words may begin the sentence.
// The rows that name a report they could have got all name r.pdf, so its absence shows that the
// refusal came before the writing.
void TestReport::wrongCommandLinesEndWithUsageError()
{
    QFETCH(bool, withRoot);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    ScratchInstallation installation(ScratchInstallation::LineEnds::AsGiven);
    if (withRoot)
        installation.copyFindingsExample();
    const Run run = report(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message, Qt::CaseInsensitive), qPrintable(run.err));
    QVERIFY(!QFileInfo::exists(QStringLiteral("r.pdf")));
}

// Starts the tests with a QCoreApplication, which needs no display. The moc file is included below
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestReport)
#include "tst_report.moc"
