// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// Installations that are broken or hostile, each opened by the real main window:
// binary and huge unit files, lines of megabytes, unreadable files, entries
// that are pipes, sockets, links to devices or link loops, a configuration root
// that is no directory, thousands of units and unusual names. The window opens,
// or shows the standard error box as the start-up sequence rules, without
// hanging, and opening it (and clicking in its tree) changes no file.
#include "support/ComboItems.h"
#include "support/ConsoleWindow.h"
#include "support/ErrorBoxSpy.h"
#include "support/FileTreeSnapshot.h"
#include "support/HangWatchdog.h"
#include "support/PermissionBitsEnforced.h"
#include "support/ScratchInstallation.h"
#include "support/ShownPaths.h"
#include "support/UnitFileText.h"

#include "store/RegularFileReader.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace std::chrono_literals;

namespace {

using Build = std::function<void(ScratchInstallation &)>;
using Change = std::function<void()>;

// A click on a tree node, "Unit" or "Unit/Device", and for a device the type
// that the device settings page is to show from the file.
struct Click {
    QString node;
    QString type;
};
using Clicks = QList<Click>;

} // namespace

Q_DECLARE_METATYPE(Build)
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Clicks)

namespace {

// The slowest row, a unit file of 200 MB read four times, takes about 15 s
// under the sanitizers; far beyond that the console hangs.
constexpr auto kHangLimit = 120s;

const QString kUnitDirectory = QStringLiteral("kelvora/surveillanceunits");
const QString kUnits = kUnitDirectory + u'/';
const QString kConfig = QStringLiteral("kelvora/config/");
const QString kAlarmUnit = QStringLiteral("Alarm Unit");
const QString kFileNotFound = QStringLiteral("File Not Found.");
const QStringList kUnitPages = {"Real-Time values", "Device Settings", "Search From Log"};

const QMap<QString, QStringList> kDemoDevices = {
    {"Hall", {"HallCamera", "HallTemperature", "EntranceMoisture"}},
    {"Office", {"OfficeCamera", "Room111Temperature", "Room115Temperature", "KitchenMoisture"}},
    {"ServerRoom", {"ServerRoomCamera", "RackTemperature", "FloorMoisture", "DoorCamera"}},
    {"Storage", {}},
};

// ---- Building installations (paths are relative: the scratch installation is
// the working directory)

// Bytes as they are: the installation of these tests writes with CR LF line ends.
void writeBytes(const QString &relativePath, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(relativePath).path());
    QFile file(relativePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(relativePath));
}

void removeEntry(const QString &relativePath)
{
    if (QFileInfo(relativePath).isDir() && !QFileInfo(relativePath).isSymLink())
        QDir(relativePath).removeRecursively();
    else
        QFile::remove(relativePath);
}

#ifdef Q_OS_UNIX
// A file whose name is bytes that QString cannot carry.
void writeUnderRawName(const QByteArray &relativePath, const QByteArray &bytes)
{
    const int fd = ::open(relativePath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        qFatal("cannot write %s: %s", relativePath.constData(), std::strerror(errno));
    ::close(fd);
}

void makeLink(const QString &target, const QString &relativePath)
{
    removeEntry(relativePath);
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(relativePath).constData()) != 0)
        qFatal("cannot link %s: %s", qPrintable(relativePath), std::strerror(errno));
}

void makePipe(const QString &relativePath)
{
    removeEntry(relativePath);
    if (::mkfifo(QFile::encodeName(relativePath).constData(), 0644) != 0)
        qFatal("cannot make the pipe %s: %s", qPrintable(relativePath), std::strerror(errno));
}

// A socket entry as a listening program leaves it; nobody listens any more.
void makeSocket(const QString &relativePath)
{
    removeEntry(relativePath);
    const QByteArray name = QFile::encodeName(relativePath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof address.sun_path)
        qFatal("socket path too long: %s", name.constData());
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        qFatal("cannot make the socket %s: %s", name.constData(), std::strerror(errno));
    ::close(fd);
}

void makeUnreadable(const QString &relativePath)
{
    if (::chmod(QFile::encodeName(relativePath).constData(), 0) != 0)
        qFatal("cannot chmod %s: %s", qPrintable(relativePath), std::strerror(errno));
}

#else
// Named pipes, sockets, links in the POSIX sense, modes and names that are no
// UTF-8 are POSIX's: their rows are in tests/windows/posix-only.txt.
[[noreturn]] void posixOnly(const char *what)
{
    qFatal("%s is POSIX only: the row belongs in tests/windows/posix-only.txt", what);
}
void writeUnderRawName(const QByteArray &, const QByteArray &) { posixOnly("a name that is no UTF-8"); }
void makeLink(const QString &, const QString &) { posixOnly("a symbolic link"); }
void makePipe(const QString &) { posixOnly("a named pipe"); }
void makeSocket(const QString &) { posixOnly("a socket"); }
void makeUnreadable(const QString &) { posixOnly("a mode of 0000"); }
#endif

void makeDirectory(const QString &relativePath)
{
    removeEntry(relativePath);
    QDir().mkpath(relativePath);
}

QByteArray noise(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// A unit file of 200 MB: two devices with 200 MB between them, in which lines
// of text or a hole that reads as zero bytes stand inside a section of its own.
void writeHugeUnit(const QString &relativePath, bool withLines)
{
    constexpr qint64 kSize = qint64(200) << 20;
    QFile file(relativePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(relativePath));
    file.write("[general]\r\nNumberOf=2\r\n[device0]\r\nDeviceName=Front\r\nType=Temperature\r\n[padding]\r\n");
    if (withLines) {
        QByteArray lines;
        for (int n = 0; lines.size() < (1 << 20); ++n)
            lines += "Filler" + QByteArray::number(n) + "=some value of a key that no operation asks for\r\n";
        while (file.size() < kSize)
            file.write(lines);
    } else {
        file.seek(kSize);
    }
    file.write("\r\n[device1]\r\nDeviceName=Back\r\nType=Camera\r\n");
    if (file.error() != QFileDevice::NoError || file.size() < kSize)
        qFatal("cannot write %s", qPrintable(relativePath));
}

// Lines of megabytes: one without "=", a key, a section name and three values.
QByteArray longLinesUnit()
{
    const QByteArray umlauts = QString(QChar(0xC4)).repeated(3 << 20).toUtf8();
    return "[general]\r\n" + QByteArray(6 << 20, 'x') + "\r\nNumberOf=3\r\n"
         + "[device0]\r\nDeviceName=" + QByteArray(5 << 20, 'P') + "\r\nType=Temperature\r\n"
         + "[device1]\r\n" + QByteArray(4 << 20, 'k') + "=value\r\nDeviceName=Short\r\nType=Moisture\r\n"
         + "[" + QByteArray(3 << 20, 'S') + "]\r\nDeviceName=Hidden\r\n"
         + "[device2]\r\nType=Camera\r\nDeviceName=" + umlauts + "\r\n";
}

// ---- Expected trees: "Unit" for a unit node, "Unit/Device" for a device node

QStringList nodes(const QString &unit, const QStringList &devices)
{
    QStringList lines{unit};
    for (const QString &device : devices)
        lines << unit + u'/' + device;
    return lines;
}

QStringList demoNodes(const QStringList &units)
{
    QStringList lines;
    for (const QString &unit : units)
        lines << nodes(unit, kDemoDevices.value(unit));
    return lines;
}

QStringList fullDemoTree()
{
    return demoNodes({"Hall", "Office", "ServerRoom", "Storage"}) << kAlarmUnit;
}

QStringList treeNodes(const ConsoleWindow &console)
{
    QStringList lines;
    const QAbstractItemModel *nodes = console.tree()->model();
    for (int i = 0; i < nodes->rowCount(); ++i) {
        const QModelIndex unit = nodes->index(i, 0);
        lines << unit.data().toString();
        for (const QString &device : console.childTexts(unit))
            lines << unit.data().toString() + u'/' + device;
    }
    return lines;
}

QStringList unitNodesOf(const QStringList &tree)
{
    QStringList units;
    for (const QString &line : tree)
        if (!line.contains(u'/') && line != kAlarmUnit)
            units << line;
    return units;
}

QString permissionDenied(const QString &relativePath)
{
    return QStringLiteral("Unable to read %1: %2.").arg(relativePath, QString::fromLocal8Bit(std::strerror(EACCES)));
}

// As the start-up box names a unit entry that is no file to read.
QString notAFile(const QString &relativePath, const QString &why)
{
    return QStringLiteral("Unable to read %1: %2.").arg(relativePath, why);
}

// ---- Acting in the window

// A click on the node, which selects it.
void clickNode(const ConsoleWindow &console, const QModelIndex &node)
{
    console.click(node);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(console.tree()->selectedNode(), node);
}

QModelIndex findNode(const ConsoleWindow &console, const QString &path)
{
    const qsizetype slash = path.indexOf(u'/');
    return slash < 0 ? console.unitNode(path) : console.deviceNode(path.left(slash), path.mid(slash + 1));
}

QString labelText(const ConsoleWindow &console, const char *name)
{
    return console.find<QLabel>(name)->text();
}

// A unit node brings the unit pages back from the alarm unit page; a device
// node fills the device settings page from its file.
void clickAndCheck(const ConsoleWindow &console, const ErrorBoxSpy &box, const Click &click)
{
    const QStringList boxesBefore = box.texts;
    const QModelIndex node = findNode(console, click.node);
    QVERIFY2(node.isValid(), qPrintable(click.node.left(100)));
    // A tree cut short by an error has no alarm unit node to switch away with.
    const QModelIndex alarmUnit = console.unitNode(kAlarmUnit);
    if (!node.parent().isValid() && alarmUnit.isValid()) {
        clickNode(console, alarmUnit);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(console.shownTabs(), QStringList{"Alarm Unit Configuration"});
    }
    clickNode(console, node);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(box.texts, boxesBefore);
    if (!node.parent().isValid()) {
        QCOMPARE(console.shownTabs(), kUnitPages);
        return;
    }
    QCOMPARE(labelText(console, "LabelDeviceSettingsUnitName"), node.parent().data().toString());
    QCOMPARE(labelText(console, "LabelDeviceSettingsDeviceName"), node.data().toString());
    QCOMPARE(labelText(console, "LabelDeviceType"), click.type);
    QCOMPARE(console.shownTabs(), kUnitPages);
}

// Gives the test back what a row took away, so the scratch directory can go
// also for a user who is held to permission bits.
#ifdef Q_OS_UNIX
class AccessRestorer {
public:
    explicit AccessRestorer(QString root) : root(std::move(root)) {}
    ~AccessRestorer() { restore(QFile::encodeName(root)); }

private:
    static void restore(const QByteArray &path)
    {
        struct stat status {};
        if (::lstat(path.constData(), &status) != 0 || S_ISLNK(status.st_mode))
            return;
        ::chmod(path.constData(), S_ISDIR(status.st_mode) ? 0700 : 0600);
        if (!S_ISDIR(status.st_mode))
            return;
        const QStringList names = QDir(QFile::decodeName(path))
                                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &name : names)
            restore(path + '/' + QFile::encodeName(name));
    }
    QString root;
};

// Whether this user is refused the entry: root keeps reading it where it
// cannot give up its override.
bool entryIsUnreadable(const QString &relativePath)
{
    const int fd = ::open(QFile::encodeName(relativePath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES;
    ::close(fd);
    return false;
}

#else
// Windows has no modes to give back.
class AccessRestorer {
public:
    explicit AccessRestorer(const QString &) {}
};

bool entryIsUnreadable(const QString &) { return false; }
#endif

} // namespace

class TestHostile : public QObject {
    Q_OBJECT
private slots:
    void opening_data();
    void opening();
    void clickAfterUnitFileTurnsHostile_data();
    void clickAfterUnitFileTurnsHostile();
};

void TestHostile::opening_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("unreadable"); // an entry that this row needs closed to the console
    QTest::addColumn<QStringList>("boxTexts");
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<Clicks>("clicks");

    const auto demoWith = [](Change change) {
        return Build([change](ScratchInstallation &installation) {
            installation.copyDemo();
            change();
        });
    };

    // Contents that are no text, or far more of it than any installation has.
    QTest::newRow("binary noise")
        << demoWith([] { writeBytes(kUnits + "Noise.ini", noise(1 << 20, 1)); }) << QString() << QStringList()
        << demoNodes({"Hall"}) + nodes("Noise", {}) + demoNodes({"Office", "ServerRoom", "Storage"})
               + QStringList{kAlarmUnit}
        << Clicks{{"Noise", ""}};
    const QString zeroAndHigh = QStringLiteral("Pu") + QChar(0) + QStringLiteral("mp") + QChar(0xFF);
    QTest::newRow("binary around a unit")
        << demoWith([] {
               writeBytes(kUnits + "Mixed.ini",
                          noise(1 << 20, 2)
                              + "\r\n[general]\r\nNumberOf=2\r\n[device0]\r\nDeviceName=Pump\r\nType=Temperature\r\n"
                              + QByteArray("[device1]\r\nDeviceName=Pu\0mp\xff\r\nType=Moisture\r\n", 45)
                              + noise(1 << 20, 3));
           })
        << QString() << QStringList()
        << demoNodes({"Hall"}) + nodes("Mixed", {"Pump", zeroAndHigh}) + demoNodes({"Office", "ServerRoom", "Storage"})
               + QStringList{kAlarmUnit}
        << Clicks{{"Mixed/Pump", "Temperature"}, {"Mixed/" + zeroAndHigh, "Moisture"}};
    for (const bool withLines : {false, true}) {
        QTest::newRow(withLines ? "200 MB of lines" : "200 MB, mostly a hole")
            << demoWith([withLines] { writeHugeUnit(kUnits + "Huge.ini", withLines); }) << QString() << QStringList()
            << demoNodes({"Hall"}) + nodes("Huge", {"Front", "Back"}) + demoNodes({"Office", "ServerRoom", "Storage"})
                   + QStringList{kAlarmUnit}
            << Clicks{{"Huge", ""}, {"Huge/Back", "Camera"}, {"Huge/Front", "Temperature"}};
    }
    // A byte beyond the bound of a reading, a hole as anyone who may write
    // the folder could leave one of 50 GB: named with its size, and not read.
    QTest::newRow("unit file beyond the bound, a hole")
        << demoWith([] {
               QFile file(kUnits + "Sparse.ini");
               if (!file.open(QIODevice::WriteOnly) || !file.resize(RegularFileReader::maxBytes + 1))
                   qFatal("cannot make the sparse file");
           })
        << QString()
        << QStringList{QStringLiteral("Unable to read %1Sparse.ini: it holds %2 bytes, more than the %3 bytes (256 MiB) "
                                      "that the console reads of a file.")
                           .arg(kUnits)
                           .arg(RegularFileReader::maxBytes + 1)
                           .arg(RegularFileReader::maxBytes)}
        << demoNodes({"Hall", "Office", "ServerRoom"}) + nodes("Sparse", {}) + demoNodes({"Storage"})
               + QStringList{kAlarmUnit}
        << Clicks{{"Sparse", ""}, {"Storage", ""}};
    const QString longName = QString(2047, u'P');
    const QString longUmlauts = QString(2047, QChar(0xC4));
    QTest::newRow("lines of megabytes")
        << demoWith([] { writeBytes(kUnits + "LongLines.ini", longLinesUnit()); }) << QString() << QStringList()
        << demoNodes({"Hall"}) + nodes("LongLines", {longName, "Short", longUmlauts})
               + demoNodes({"Office", "ServerRoom", "Storage"}) + QStringList{kAlarmUnit}
        << Clicks{{"LongLines/" + longName, "Temperature"}, {"LongLines/" + longUmlauts, "Camera"}};

    // Unreadable entries: an unreadable unit file reads as one without
    // devices, an unreadable priority file as one without priorities, and
    // start-up goes on, to one box that names every such file; another
    // unreadable file is an error, an unreadable directory lists as empty,
    // and a file in it cannot be found.
    QTest::newRow("unreadable unit file")
        << demoWith([] {
               writeBytes(kUnits + "Locked.ini", unitFileText({"Pump"}));
               makeUnreadable(kUnits + "Locked.ini");
           })
        << kUnits + "Locked.ini" << QStringList{permissionDenied(kUnits + "Locked.ini")}
        << demoNodes({"Hall"}) + nodes("Locked", {}) + demoNodes({"Office", "ServerRoom", "Storage"})
               + QStringList{kAlarmUnit}
        << Clicks{{"Locked", ""}, {"Office/OfficeCamera", "Camera"}};
    QTest::newRow("two unreadable unit files")
        << demoWith([] {
               writeBytes(kUnits + "Locked.ini", unitFileText({"Pump"}));
               writeBytes(kUnits + "Sealed.ini", unitFileText({"Fan"}));
               makeUnreadable(kUnits + "Locked.ini");
               makeUnreadable(kUnits + "Sealed.ini");
           })
        << kUnits + "Locked.ini"
        << QStringList{permissionDenied(kUnits + "Locked.ini") + "\n" + permissionDenied(kUnits + "Sealed.ini")}
        << demoNodes({"Hall"}) + nodes("Locked", {}) + demoNodes({"Office"}) + nodes("Sealed", {})
               + demoNodes({"ServerRoom", "Storage"}) + QStringList{kAlarmUnit}
        << Clicks{{"Sealed", ""}, {"Office/OfficeCamera", "Camera"}};
    QTest::newRow("unreadable priority file")
        << demoWith([] { makeUnreadable(kConfig + "priority.ini"); }) << kConfig + "priority.ini"
        << QStringList{permissionDenied(kConfig + "priority.ini")} << fullDemoTree()
        << Clicks{{"Hall/HallTemperature", "Temperature"}};
    QTest::newRow("unreadable unit directory")
        << demoWith([] { makeUnreadable(kUnits); }) << kUnits << QStringList() << QStringList{kAlarmUnit} << Clicks{};
    QTest::newRow("unreadable configuration directory")
        << demoWith([] { makeUnreadable(kConfig); }) << kConfig << QStringList{kFileNotFound} << fullDemoTree()
        << Clicks{{"Office/KitchenMoisture", "Moisture"}};

    // Unit entries that are no regular file: each is listed and has no
    // devices, and the start-up goes on past it to one box that names it
    // and why, as it names an unreadable unit file; every other unit, the
    // alarm unit and its grids are there.
    QTest::newRow("unit entry is a directory")
        << demoWith([] { makeDirectory(kUnits + "Machines.ini"); }) << QString()
        << QStringList{notAFile(kUnits + "Machines.ini", "it is a folder")}
        << demoNodes({"Hall"}) + nodes("Machines", {}) + demoNodes({"Office", "ServerRoom", "Storage"})
               + QStringList{kAlarmUnit}
        << Clicks{{"Machines", ""}, {"Storage", ""}, {"ServerRoom/RackTemperature", "Temperature"}};
    QTest::newRow("unit entry is a named pipe")
        << demoWith([] { makePipe(kUnits + "Pipe.ini"); }) << QString()
        << QStringList{notAFile(kUnits + "Pipe.ini", "it is a named pipe, not a regular file")}
        << demoNodes({"Hall", "Office"}) + nodes("Pipe", {}) + demoNodes({"ServerRoom", "Storage"})
               + QStringList{kAlarmUnit}
        << Clicks{{"Pipe", ""}, {"Office/OfficeCamera", "Camera"}, {"ServerRoom/DoorCamera", "Camera"}};
    QTest::newRow("unit entry is a socket")
        << demoWith([] { makeSocket(kUnits + "Socket.ini"); }) << QString()
        << QStringList{notAFile(kUnits + "Socket.ini", "it is a socket, not a regular file")}
        << demoNodes({"Hall", "Office", "ServerRoom"}) + nodes("Socket", {}) + demoNodes({"Storage"})
               + QStringList{kAlarmUnit}
        << Clicks{{"Socket", ""}, {"Storage", ""}};
    QTest::newRow("unit entry links to /dev/zero")
        << demoWith([] { makeLink("/dev/zero", kUnits + "Zero.ini"); }) << QString()
        << QStringList{notAFile(kUnits + "Zero.ini", "it is a link to a device, not a regular file")}
        << demoNodes({"Hall", "Office", "ServerRoom", "Storage"}) + nodes("Zero", {}) + QStringList{kAlarmUnit}
        << Clicks{{"Zero", ""}};
    QTest::newRow("unit entry links to /dev/urandom")
        << demoWith([] { makeLink("/dev/urandom", kUnits + "Random.ini"); }) << QString()
        << QStringList{notAFile(kUnits + "Random.ini", "it is a link to a device, not a regular file")}
        << demoNodes({"Hall", "Office"}) + nodes("Random", {}) + demoNodes({"ServerRoom", "Storage"})
               + QStringList{kAlarmUnit}
        << Clicks{{"Random", ""}};
    QTest::newRow("unit entry links to /dev/null")
        << demoWith([] { makeLink("/dev/null", kUnits + "Null.ini"); }) << QString()
        << QStringList{notAFile(kUnits + "Null.ini", "it is a link to a device, not a regular file")}
        << demoNodes({"Hall"}) + nodes("Null", {}) + demoNodes({"Office", "ServerRoom", "Storage"})
               + QStringList{kAlarmUnit}
        << Clicks{};
    QTest::newRow("unit entry links to a directory")
        << demoWith([] { makeLink("../config", kUnits + "Config.ini"); }) << QString()
        << QStringList{notAFile(kUnits + "Config.ini", "it is a link to a folder")}
        << nodes("Config", {}) + fullDemoTree() << Clicks{{"Config", ""}};
    const QString loop = QStringLiteral("it is a link in a loop of links that lead to each other");
    QTest::newRow("unit entry links to itself")
        << demoWith([] { makeLink("Loop.ini", kUnits + "Loop.ini"); }) << QString()
        << QStringList{notAFile(kUnits + "Loop.ini", loop)}
        << demoNodes({"Hall"}) + nodes("Loop", {}) + demoNodes({"Office", "ServerRoom", "Storage"})
               + QStringList{kAlarmUnit}
        << Clicks{{"Loop", ""}};
    QTest::newRow("two unit entries link to each other")
        << demoWith([] {
               makeLink("Pong.ini", kUnits + "Ping.ini");
               makeLink("Ping.ini", kUnits + "Pong.ini");
           })
        << QString()
        << QStringList{notAFile(kUnits + "Ping.ini", loop) + "\n" + notAFile(kUnits + "Pong.ini", loop)}
        << demoNodes({"Hall", "Office"}) + nodes("Ping", {}) + nodes("Pong", {}) + demoNodes({"ServerRoom", "Storage"})
               + QStringList{kAlarmUnit}
        << Clicks{};
    QTest::newRow("unit entry links to nothing")
        << demoWith([] { makeLink("Nowhere.ini", kUnits + "Gone.ini"); }) << QString()
        << QStringList{notAFile(kUnits + "Gone.ini", "it is a link that leads nowhere")}
        << nodes("Gone", {}) + fullDemoTree() << Clicks{{"Gone", ""}, {"Hall/HallCamera", "Camera"}};
    QTest::newRow("a directory, a pipe and an unreadable unit file")
        << demoWith([] {
               makeDirectory(kUnits + "Machines.ini");
               makePipe(kUnits + "Pipe.ini");
               writeBytes(kUnits + "Locked.ini", unitFileText({"Pump"}));
               makeUnreadable(kUnits + "Locked.ini");
           })
        << kUnits + "Locked.ini"
        << QStringList{permissionDenied(kUnits + "Locked.ini") + "\n"
                       + notAFile(kUnits + "Machines.ini", "it is a folder") + "\n"
                       + notAFile(kUnits + "Pipe.ini", "it is a named pipe, not a regular file")}
        << demoNodes({"Hall"}) + nodes("Locked", {}) + nodes("Machines", {}) + demoNodes({"Office"})
               + nodes("Pipe", {}) + demoNodes({"ServerRoom", "Storage"}) + QStringList{kAlarmUnit}
        << Clicks{{"Machines", ""}, {"Office/KitchenMoisture", "Moisture"}};
    QTest::newRow("unit entry links to a unit file")
        << demoWith([] { makeLink("Hall.ini", kUnits + "Alias.ini"); }) << QString() << QStringList()
        << nodes("Alias", kDemoDevices.value("Hall")) + fullDemoTree()
        << Clicks{{"Alias", ""}, {"Alias/HallTemperature", "Temperature"}};

    // A configuration root that is no directory is no configuration root.
    const QStringList noRoot = {kFileNotFound};
    QTest::newRow("root is a file") << Build([](ScratchInstallation &) {
        writeBytes("kelvora", "[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=Pump\r\n");
    }) << QString() << noRoot << QStringList{kAlarmUnit} << Clicks{};
    QTest::newRow("root is a named pipe") << Build([](ScratchInstallation &) { makePipe("kelvora"); }) << QString()
                                          << noRoot << QStringList{kAlarmUnit} << Clicks{};
    QTest::newRow("root links to itself") << Build([](ScratchInstallation &) { makeLink("kelvora", "kelvora"); })
                                          << QString() << noRoot << QStringList{kAlarmUnit} << Clicks{};
    QTest::newRow("root links to /dev/zero") << Build([](ScratchInstallation &) { makeLink("/dev/zero", "kelvora"); })
                                             << QString() << noRoot << QStringList{kAlarmUnit} << Clicks{};
    QTest::newRow("unit directory is a file")
        << demoWith([] {
               removeEntry(kUnitDirectory);
               writeBytes(kUnitDirectory, unitFileText({"Pump"}));
           })
        << QString() << QStringList() << QStringList{kAlarmUnit} << Clicks{};
    QTest::newRow("priority file links to /dev/zero")
        << demoWith([] { makeLink("/dev/zero", kConfig + "priority.ini"); }) << QString() << QStringList{kFileNotFound}
        << fullDemoTree() << Clicks{{"Storage", ""}};
    QTest::newRow("priority file is a named pipe")
        << demoWith([] { makePipe(kConfig + "priority.ini"); }) << QString() << QStringList{kFileNotFound}
        << fullDemoTree() << Clicks{};
    QTest::newRow("alarm target file is a directory")
        << demoWith([] { makeDirectory(kConfig + "alarmtarget.ini"); }) << QString() << QStringList{kFileNotFound}
        << fullDemoTree() << Clicks{};

    // Many units, and names that are legal but unusual.
    constexpr int kManyUnits = 3000;
    QStringList manyTree = demoNodes({"Hall", "Office", "ServerRoom", "Storage"});
    for (int n = 0; n < kManyUnits; ++n) {
        const QString unit = QStringLiteral("Unit%1").arg(n, 4, 10, QLatin1Char('0'));
        manyTree << nodes(unit, {unit + "Camera", unit + "Temperature"});
    }
    QTest::newRow("thousands of unit files")
        << Build([](ScratchInstallation &installation) {
               installation.copyDemo();
               for (int n = 0; n < kManyUnits; ++n) {
                   const QString unit = QStringLiteral("Unit%1").arg(n, 4, 10, QLatin1Char('0'));
                   writeBytes(kUnits + unit + ".ini", unitFileText({unit + "Camera", unit + "Temperature"}));
               }
           })
        << QString() << QStringList() << (manyTree << kAlarmUnit)
        << Clicks{{"Unit2999", ""},
                  {"Unit2999/Unit2999Temperature", "Temperature"},
                  {"Unit0000/Unit0000Temperature", "Temperature"}};
    QTest::newRow("names with =, spaces, non-ASCII letters and a leading dot")
        << demoWith([] {
               writeBytes(kUnits + "a=b.ini", unitFileText({"x=y", "=", "Hall"}));
               writeBytes(kUnits + "with space.ini", unitFileText({"two words", " padded "}));
               writeBytes(kUnits + " lead=1.ini", unitFileText({"Pump"}));
               writeBytes(kUnits + QString::fromUtf8("Zürich.ini"),
                          unitFileText({QString::fromUtf8("Größe"), QString::fromUtf8("Ålesund Ω")}));
               writeBytes(kUnits + ".hidden.ini", unitFileText({".dot", "..", "."}));
           })
        << QString() << QStringList()
        << nodes(" lead=1", {"Pump"}) + nodes(".hidden", {".dot", "..", "."}) + nodes("a=b", {"x=y", "=", "Hall"})
               + demoNodes({"Hall", "Office", "ServerRoom", "Storage"}) + nodes("with space", {"two words", "padded"})
               + nodes(QString::fromUtf8("Zürich"), {QString::fromUtf8("Größe"), QString::fromUtf8("Ålesund Ω")})
               + QStringList{kAlarmUnit}
        << Clicks{{"a=b", ""},
                  {"a=b/x=y", "Temperature"},
                  {"with space/padded", "Temperature"},
                  {" lead=1/Pump", "Temperature"},
                  {QString::fromUtf8("Zürich/Größe"), "Temperature"},
                  {".hidden/..", "Temperature"}};
    QTest::newRow("device names in Windows-1252")
        << demoWith([] {
               writeBytes(kUnits + "Basel.ini",
                          "[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=Gr\xf6\xdf" "e\r\nType=Moisture\r\n");
           })
        << QString() << QStringList() << nodes("Basel", {QString::fromUtf8("Größe")}) + fullDemoTree()
        << Clicks{{QString::fromUtf8("Basel/Größe"), "Moisture"}};
    // A name in another encoding than UTF-8 (Latin-1 from a Windows machine)
    // is a unit all the same, shown as its bytes read in Windows-1252.
    QTest::newRow("unit file name not in UTF-8")
        << demoWith([] { writeUnderRawName(kUnits.toUtf8() + "Z\xfcrich.ini", unitFileText({"Pump"})); })
        << QString() << QStringList()
        << demoNodes({"Hall", "Office", "ServerRoom", "Storage"}) + nodes(QString::fromUtf8("Z\xc3\xbcrich"), {"Pump"})
               + QStringList{kAlarmUnit}
        << Clicks{{QString::fromUtf8("Z\xc3\xbcrich"), "Pump"}};

    // Counts beyond all reason are refused, not followed.
    const QByteArray hugeCount = "[general]\r\nNumberOf=2147483647\r\n";
    QTest::newRow("device count beyond the limit")
        << demoWith([hugeCount] { writeBytes(kUnits + "Many.ini", hugeCount); }) << QString()
        << QStringList{"NumberOf of kelvora/surveillanceunits/Many.ini is too large: 2147483647."}
        << demoNodes({"Hall"}) + nodes("Many", {}) + demoNodes({"Office", "ServerRoom", "Storage"})
               + QStringList{kAlarmUnit}
        << Clicks{{"Many", ""}, {"Storage", ""}};
    QTest::newRow("priority count beyond the limit")
        << demoWith([hugeCount] { writeBytes(kConfig + "priority.ini", hugeCount); }) << QString()
        << QStringList{"NumberOf of kelvora/config/priority.ini is too large: 2147483647."} << fullDemoTree()
        << Clicks{{"Hall/EntranceMoisture", "Moisture"}};
    QTest::newRow("alarm target count beyond the limit")
        << demoWith([hugeCount] { writeBytes(kConfig + "alarmtarget.ini", hugeCount); }) << QString()
        << QStringList{"NumberOf of kelvora/config/alarmtarget.ini is too large: 2147483647."} << fullDemoTree()
        << Clicks{};
}

void TestHostile::opening()
{
    QFETCH(Build, build);
    QFETCH(QString, unreadable);
    QFETCH(QStringList, boxTexts);
    QFETCH(QStringList, tree);
    QFETCH(Clicks, clicks);

    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    AccessRestorer restorer(installation.path());
    build(installation);
    const FileTreeSnapshot before(installation.path());
    {
        HangWatchdog watchdog(QStringLiteral("opening \"%1\"").arg(QTest::currentDataTag()), kHangLimit);
        // As root too, the console is held to permission bits as an operator is.
        PermissionBitsEnforced permissionBits;
        if (!unreadable.isEmpty() && !entryIsUnreadable(unreadable))
            QSKIP("this user reads entries of mode 0000");
        ErrorBoxSpy box;
        ConsoleWindow console;
        console.show();
        QStringList shown;
        for (const QString &text : boxTexts)
            shown << withShownPaths(text);
        QCOMPARE(box.texts, shown);
        QCOMPARE(treeNodes(console), tree);
        // A failing step skips the rest of the start-up sequence; the unit
        // selector is filled only when the whole tree was built.
        const bool treeComplete = tree.last() == kAlarmUnit;
        const QStringList unitNames = treeComplete ? unitNodesOf(tree) : QStringList();
        auto *units = console.find<QComboBox>("ComboBoxSurveillanceUnits");
        QCOMPARE(comboItems(units), unitNames);
        const QString first = unitNames.value(0);
        QCOMPARE(units->currentText(), first.contains(u'=') ? first.section(u'=', 0, 0) : QString());
        // Unit files that cannot be read (or whose count is beyond reason)
        // and an unreadable priority file stop no step; any other error
        // stops the rest.
        const bool startUpCompleted = std::all_of(boxTexts.cbegin(), boxTexts.cend(), [](const QString &text) {
            return text.startsWith(QStringLiteral("Unable to read ") + kUnits)
                || text.startsWith(QStringLiteral("NumberOf of ") + kUnits)
                || text.startsWith(QStringLiteral("Unable to read ") + kConfig + QStringLiteral("priority.ini"));
        });
        QCOMPARE(console.grid("StringGridDeviceAlarmLimits")->cell(0, 0),
                 startUpCompleted ? QStringLiteral("Priority") : QString());
        for (const Click &click : clicks) {
            clickAndCheck(console, box, click);
            if (QTest::currentTestFailed())
                return;
        }
    }
    const QStringList changes = before.differencesTo(FileTreeSnapshot(installation.path()));
    QVERIFY2(changes.isEmpty(), qPrintable(changes.join(u'\n')));
}

void TestHostile::clickAfterUnitFileTurnsHostile_data()
{
    QTest::addColumn<Change>("turnHostile");
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<QString>("boxText");
    const QString hall = kUnits + "Hall.ini";
    QTest::newRow("removed") << Change([hall] { removeEntry(hall); }) << false << kFileNotFound;
    QTest::newRow("directory") << Change([hall] { makeDirectory(hall); }) << false << kFileNotFound;
    QTest::newRow("named pipe") << Change([hall] { makePipe(hall); }) << false << kFileNotFound;
    QTest::newRow("socket") << Change([hall] { makeSocket(hall); }) << false << kFileNotFound;
    QTest::newRow("link to /dev/zero") << Change([hall] { makeLink("/dev/zero", hall); }) << false << kFileNotFound;
    QTest::newRow("link to /dev/urandom") << Change([hall] { makeLink("/dev/urandom", hall); }) << false
                                          << kFileNotFound;
    QTest::newRow("link to itself") << Change([hall] { makeLink("Hall.ini", hall); }) << false << kFileNotFound;
    QTest::newRow("unreadable") << Change([hall] { makeUnreadable(hall); }) << true << permissionDenied(hall);
    QTest::newRow("alarm modes beyond the limit")
        << Change([hall] {
               writeBytes(hall, "[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=HallCamera\r\n"
                                "Type=Temperature\r\nAlarmModes=2147483647\r\n");
           })
        << false << QStringLiteral("AlarmModes of kelvora/surveillanceunits/Hall.ini is too large: 2147483647.");
    // The device is gone from the file: the page finds no record for it.
    QTest::newRow("binary noise") << Change([hall] { writeBytes(hall, noise(1 << 16, 4)); }) << false
                                  << QStringLiteral("List index out of bounds (2)");
}

void TestHostile::clickAfterUnitFileTurnsHostile()
{
    QFETCH(Change, turnHostile);
    QFETCH(bool, unreadable);
    QFETCH(QString, boxText);

    ScratchInstallation installation(ScratchInstallation::LineEnds::CrLf);
    AccessRestorer restorer(installation.path());
    installation.copyDemo();
    HangWatchdog watchdog(QStringLiteral("clicking after \"%1\"").arg(QTest::currentDataTag()), kHangLimit);
    ErrorBoxSpy box;
    ConsoleWindow console;
    console.show();
    QVERIFY(box.texts.isEmpty());
    clickAndCheck(console, box, {"Hall/HallTemperature", "Temperature"});

    turnHostile();
    const FileTreeSnapshot before(installation.path());
    {
        PermissionBitsEnforced permissionBits;
        if (unreadable && !entryIsUnreadable(kUnits + "Hall.ini"))
            QSKIP("this user reads entries of mode 0000");
        // Unit nodes read nothing; a device node reads its unit file again.
        clickAndCheck(console, box, {"Office", ""});
        clickAndCheck(console, box, {"Hall", ""});
        clickNode(console, console.deviceNode("Hall", "HallCamera"));
        QCOMPARE(box.texts, QStringList{withShownPaths(boxText)});
        QCOMPARE(labelText(console, "LabelDeviceSettingsUnitName"), QString("Hall"));
        QCOMPARE(labelText(console, "LabelDeviceSettingsDeviceName"), QString("HallCamera"));
        // Left by the device before, or read before the error.
        QCOMPARE(labelText(console, "LabelDeviceType"), QString("Temperature"));
        QCOMPARE(console.shownTabs(), kUnitPages);
    }
    const QStringList changes = before.differencesTo(FileTreeSnapshot(installation.path()));
    QVERIFY2(changes.isEmpty(), qPrintable(changes.join(u'\n')));
}

QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
