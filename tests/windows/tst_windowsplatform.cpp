// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// What the console takes from Windows itself: the user's regional formats for
// the clock, the layouts' fonts where Windows has them, the SHA-256 of CNG,
// the login name and a history that goes on past a file another program
// holds, and UTF-8 output that reaches a pipe as its bytes.
#include "support/ScratchInstallation.h"

#include "history/HistoryReader.h"
#include "history/HistoryWriter.h"
#include "history/LineDigest.h"
#include "platform/DesignFonts.h"
#include "platform/RegionalClock.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFontDatabase>
#include <QFontInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

namespace {

// A format of the user's regional settings, set for one test and put back.
class RegionalFormat {
public:
    RegionalFormat(LCTYPE type, const wchar_t *format) : type(type)
    {
        wchar_t before[128] {};
        if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, before, 128))
            previous = before;
        set = SetLocaleInfoW(LOCALE_USER_DEFAULT, type, format);
    }
    ~RegionalFormat()
    {
        if (set)
            SetLocaleInfoW(LOCALE_USER_DEFAULT, type, previous.c_str());
    }
    RegionalFormat(const RegionalFormat &) = delete;
    RegionalFormat &operator=(const RegionalFormat &) = delete;
    bool isSet() const { return set; }

private:
    LCTYPE type;
    std::wstring previous;
    bool set = false;
};

SYSTEMTIME systemTimeOf(const QDateTime &moment)
{
    SYSTEMTIME time {};
    time.wYear = WORD(moment.date().year());
    time.wMonth = WORD(moment.date().month());
    time.wDay = WORD(moment.date().day());
    time.wDayOfWeek = WORD(moment.date().dayOfWeek() % 7);
    time.wHour = WORD(moment.time().hour());
    time.wMinute = WORD(moment.time().minute());
    time.wSecond = WORD(moment.time().second());
    return time;
}

// The moment as Windows itself writes it in the user's formats: the short
// date, a blank, and the time.
QString windowsClockText(const QDateTime &moment)
{
    const SYSTEMTIME time = systemTimeOf(moment);
    wchar_t date[128] {}, clock[128] {};
    GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, 128, nullptr);
    GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &time, nullptr, clock, 128);
    return QString::fromWCharArray(date) + u' ' + QString::fromWCharArray(clock);
}

} // namespace

class TestWindowsPlatform : public QObject {
    Q_OBJECT

private slots:
    void clockUsesTheRegionalFormats_data();
    void clockUsesTheRegionalFormats();
    void layoutFontsWhereWindowsHasThem_data();
    void layoutFontsWhereWindowsHasThem();
    void hashesLikeQt_data();
    void hashesLikeQt();
    void historyFileIsHeldAgainstOtherPrograms();
    void printsUtf8IntoPipes();
};

void TestWindowsPlatform::clockUsesTheRegionalFormats_data()
{
    QTest::addColumn<QString>("shortDate");
    QTest::addColumn<QString>("longTime");
    QTest::newRow("United States") << "M/d/yyyy" << "h:mm:ss tt";
    QTest::newRow("Germany") << "dd.MM.yyyy" << "HH:mm:ss";
    QTest::newRow("Finland, without leading zeros") << "d.M.yyyy" << "H.mm.ss";
    QTest::newRow("ISO, a quoted text and the designator first") << "yyyy-MM-dd" << "tt 'at' hh:mm:ss";
}

void TestWindowsPlatform::clockUsesTheRegionalFormats()
{
    QFETCH(QString, shortDate);
    QFETCH(QString, longTime);
    const RegionalFormat date(LOCALE_SSHORTDATE, reinterpret_cast<const wchar_t *>(shortDate.utf16()));
    const RegionalFormat time(LOCALE_STIMEFORMAT, reinterpret_cast<const wchar_t *>(longTime.utf16()));
    QVERIFY(date.isSet() && time.isSet());
    for (const QDateTime &moment : {QDateTime(QDate(2027, 1, 2), QTime(14, 2, 2)),
                                    QDateTime(QDate(2026, 12, 31), QTime(9, 5, 7)),
                                    QDateTime(QDate(2027, 7, 14), QTime(0, 0, 59))}) {
        QCOMPARE(RegionalClock::text(moment, QLocale::system()), windowsClockText(moment));
    }
}

void TestWindowsPlatform::layoutFontsWhereWindowsHasThem_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pointSize");
    QTest::newRow("MS Sans Serif") << "MS Sans Serif" << 8;
    QTest::newRow("Arial") << "Arial" << 10;
    QTest::newRow("Arial Black") << "Arial Black" << 10;
}

void TestWindowsPlatform::layoutFontsWhereWindowsHasThem()
{
    // Where Windows has the layout's family, the label is drawn in it; where
    // it lacks it (Wine has no Arial), in one of the stand-ins.
    QFETCH(QString, family);
    QFETCH(int, pointSize);
    QWidget root;
    auto *label = new QLabel(QStringLiteral("Select Surveillance Unit"), &root);
    label->setFont(QFont(family, pointSize));
    DesignFonts::apply(&root);
    const QString drawn = QFontInfo(label->font()).family();
    if (QFontDatabase::hasFamily(family)) {
        QCOMPARE(drawn, family);
    } else {
        QVERIFY2(drawn == u"Liberation Sans" || drawn == u"DejaVu Sans" || drawn == u"Arial", qPrintable(drawn));
        qInfo("%s is not installed; drawn in %s", qPrintable(family), qPrintable(drawn));
    }
    QCOMPARE(label->font().pixelSize(), int(pointSize * 96 / 72.0 + 0.5));
}

void TestWindowsPlatform::hashesLikeQt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("abc") << QByteArray("abc");
    QByteArray large(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 7 + i / 251);
    QTest::newRow("a large unit file") << large;
}

void TestWindowsPlatform::hashesLikeQt()
{
    QFETCH(QByteArray, bytes);
    // One digest object for every row, as a reading hashes line after line.
    static LineDigest digest;
    QCOMPARE(digest.bytesOf(bytes), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    QCOMPARE(digest.of(bytes), QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    if (bytes == "abc")
        QCOMPARE(digest.of(bytes), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

void TestWindowsPlatform::historyFileIsHeldAgainstOtherPrograms()
{
    // While the console runs, its history file is held open so that another
    // program may read it but neither write, replace, rename nor remove it;
    // the entries go on into the one file, and every reader reads them.
    QTemporaryDir dir;
    HistoryWriter writer(dir.path());
    HistoryEntry entry;
    entry.kind = HistoryEntry::Kind::DeviceSave;
    entry.time = QDateTime::currentDateTime();
    entry.operatorName = HistoryWriter::loginName();
    entry.host = HistoryWriter::hostName();
    entry.programVersion = QStringLiteral("1.0");
    entry.file = QStringLiteral("surveillanceunits/Hall.ini");
    entry.unit = QStringLiteral("Hall");
    const auto withDevice = [&](const QString &device) {
        HistoryEntry named = entry;
        named.deviceName = device;
        return named;
    };
    QCOMPARE(writer.append(withDevice(QStringLiteral("A"))), std::nullopt);
    wchar_t user[256] {};
    DWORD length = 256;
    QVERIFY(GetUserNameW(user, &length));
    QCOMPARE(HistoryWriter::loginName(), QString::fromWCharArray(user));

    const std::wstring own = QDir::toNativeSeparators(writer.currentFile()).toStdWString();
    const std::wstring planted = QDir::toNativeSeparators(dir.filePath(QStringLiteral("planted.txt"))).toStdWString();
    QFile plant(QString::fromStdWString(planted));
    QVERIFY(plant.open(QIODevice::WriteOnly) && plant.write("{\"kind\":\"planted\"}\n") > 0);
    plant.close();
    const auto openedWith = [&](DWORD access, DWORD sharing) {
        const HANDLE other = CreateFileW(own.c_str(), access, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                         nullptr);
        const DWORD error = other == INVALID_HANDLE_VALUE ? GetLastError() : DWORD(ERROR_SUCCESS);
        if (other != INVALID_HANDLE_VALUE)
            CloseHandle(other);
        return error;
    };
    QCOMPARE(openedWith(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE), DWORD(ERROR_SUCCESS));
    QCOMPARE(openedWith(GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE),
             DWORD(ERROR_SHARING_VIOLATION));
    QCOMPARE(openedWith(DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE), DWORD(ERROR_SHARING_VIOLATION));
    QVERIFY(!MoveFileExW(planted.c_str(), own.c_str(), MOVEFILE_REPLACE_EXISTING));
    QVERIFY(!MoveFileExW(own.c_str(), (own + L".moved").c_str(), 0));
    QVERIFY(!DeleteFileW(own.c_str()));

    QCOMPARE(writer.append(withDevice(QStringLiteral("B"))), std::nullopt);
    QFile read(writer.currentFile());
    QVERIFY(read.open(QIODevice::ReadOnly));
    QCOMPARE(read.readAll().count('\n'), 2);
    HistoryReader reader(dir.path());
    const QList<HistoryReader::ReadEntry> entries = reader.follow();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].entry.deviceName, QStringLiteral("A"));
    QCOMPARE(entries[1].entry.deviceName, QStringLiteral("B"));
    QCOMPARE(entries[1].entry.operatorName, QString::fromWCharArray(user));
    QVERIFY(reader.problems().isEmpty());
}

void TestWindowsPlatform::printsUtf8IntoPipes()
{
    // A unit named in Greek, Chinese and with an accent: the route check's
    // JSON reaches the pipe as UTF-8, whatever Windows' ANSI code page holds.
    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    installation.copyDemo();
    const QString unit = QStringLiteral("Κέντρο 中心 Zürich");
    QVERIFY(QFile::rename(installation.path(QStringLiteral("kelvora/surveillanceunits/Hall.ini")),
                          installation.path("kelvora/surveillanceunits/" + unit + ".ini")));
    QProcess check;
    check.setWorkingDirectory(installation.path());
    check.start(QStringLiteral(KELVORA_CONSOLE_PROGRAM), {QStringLiteral("--check"), QStringLiteral("--format"),
                                                          QStringLiteral("json")});
    QVERIFY(check.waitForFinished(60000));
    QCOMPARE(check.exitCode(), 0);
    const QByteArray out = check.readAllStandardOutput();
    QVERIFY2(out.contains(unit.toUtf8()), out.constData());
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(out, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(!document.isNull());
}

QTEST_MAIN(TestWindowsPlatform)
#include "tst_windowsplatform.moc"
