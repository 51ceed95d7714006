// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "support/FileAge.h"
#include "support/LeftoverFiles.h"
#include "support/OtherUser.h"
#include "support/ScratchInstallation.h"
#include "support/PermissionBitsEnforced.h"

#include "store/FileReplacer.h"
#include "store/HeldFile.h"
#include "store/AlarmUnitFiles.h"
#include "store/GUIControl.h"
#include "store/UnitFile.h"
#include "store/NativeFileName.h"
#include "store/StaleTemporaryFiles.h"
#include "store/RegularFileReader.h"
#include "store/ReplacementMessages.h"
#include "store/StoreError.h"

#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <acl/libacl.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

// Each test starts from an empty configuration and writes its files byte for byte.
using LineEnds = ScratchInstallation::LineEnds;
using Start = ScratchInstallation::Start;

// What a rename that fails does first, as file systems and their clients do.
enum class FailingRename {
    Refuses,             // busy once (an SMB server while the client still holds the file): the file stays
    RefusesAlways,       // busy every time: the file stays
    RemovesFile,         // an SMB client (smbnetfs): the file is gone; the next rename works
    RemovesFileAlways,   // the same, and every rename after it fails too
    OtherSaveLands,      // another console's save replaces the file, then this one's fails
    OtherSaveFillsGap,   // the file is gone, and another console's save lands before it is put back
    MadeAfterAll,        // the rename is made, yet reports a failure
};
// Qt Test keeps the cells of a data table as QVariant values, so this enum has to be known to the
// meta-type system before addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(FailingRename)

// What the saves do to files on disk, and how the store meets bad files.
class TestStoreFiles : public QObject {
    Q_OBJECT

private slots:
    void keepsPermissions();
    // A slot whose name ends in _data fills the table for the slot of the same name without that
    // ending. Qt Test then runs the test once per row, and QFETCH reads the row's cells by column
    // name, so the names in both functions must match.
    void refusesReadOnlyFiles_data();
    void refusesReadOnlyFiles();
    void writesThroughLinks();
    void followsOnlyTheLinksOfTrustedUsers_data();
    void followsOnlyTheLinksOfTrustedUsers();
    void survivesKillDuringSave();
    void refusesAFileChangedSinceItWasRead_data();
    void refusesAFileChangedSinceItWasRead();
    void pageSaveWritesNothingThroughASwappedName();
    void replacesAFileWithOtherNamesUnderItsNameAlone();
    void writesBesideFileOnOtherFileSystem();
    void needsOnlyTheFilesOwnDirectoryWritable_data();
    void needsOnlyTheFilesOwnDirectoryWritable();
    void checksTheFileAfterAFailedReplacement_data();
    void checksTheFileAfterAFailedReplacement();
    void keepsTheRightsOfSharedFiles_data();
    void keepsTheRightsOfSharedFiles();
    void createsFilesAsTheFolderSays_data();
    void createsFilesAsTheFolderSays();
    void readsPastTheSizeTheFileSystemReports();
    void reportsUnreadableFile();
    void tellsWhyANameCannotBeRead_data();
    void tellsWhyANameCannotBeRead();
    void carriesFileNamesByTheirBytes_data();
    void carriesFileNamesByTheirBytes();
};

namespace {

// The unit that most tests start from: one device, Pump, with its limits in a section of their
// own. "AlarmModes=1" and "priority=1" each stand here once, so a test can build the expected
// bytes with a plain replace(). The CRLF ends are part of the comparison. Another occurrence of
// either text would change what those replacements yield.
const QByteArray kUnit = "[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=Pump\r\nAlarmModes=1\r\n"
                         "[PumpLimits0]\r\npriority=1\r\n";

// The operator who saves in the rights tests: another member of the
// operators' group, whom the system does not know.
constexpr uid_t kOperator = 4242;

// Hidden and system entries are asked for too, so that a temporary file under a dotted name would
// show up in a comparison. The path is relative, so a ScratchInstallation must be in place when
// this is called. QDir sorts by name unless told otherwise, which is why callers can compare with
// a fixed list.
QStringList kelvoraEntries()
{
    return QDir(QStringLiteral("kelvora")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Sets an access list given as short text; false with errno set where the
// file system refuses.
bool setAccessList(const char *path, acl_type_t type, const char *text)
{
    // Text that does not parse gives a null list, and the && below then skips the setting and
    // yields false.
    const acl_t acl = acl_from_text(text);
    const bool set = acl && acl_set_file(path, type, acl) == 0;
    // acl_free may change errno, so the value left by the failed call is kept across it. The
    // callers compare it with EOPNOTSUPP to tell a file system without access lists, which skips
    // the test, from a real failure.
    const int error = errno;
    acl_free(acl);
    errno = error;
    return set;
}

// A file's access list as short text with numbers for names ("u::rw-,g::r--,o::r--").
QString accessListOf(const char *path)
{
    const acl_t acl = acl_get_file(path, ACL_TYPE_ACCESS);
    char *const text = acl ? acl_to_any_text(acl, nullptr, ',', TEXT_ABBREVIATE | TEXT_NUMERIC_IDS) : nullptr;
    const QString list = text ? QString::fromLatin1(text) : QStringLiteral("<none>");
    acl_free(text);
    acl_free(acl);
    return list;
}

QByteArray attribute(const char *path, const char *name)
{
    // The value must fit this buffer: getxattr fails on a longer one, and the caller would then
    // see "<absent>". The values set in these tests are 6 and 7 bytes long.
    char value[256];
    const ssize_t size = ::getxattr(path, name, value, sizeof value);
    return size < 0 ? QByteArray("<absent>") : QByteArray(value, size);
}

} // namespace

void TestStoreFiles::keepsPermissions()
{
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), kUnit);
    const QByteArray path("kelvora/surveillanceunits/Hall.ini");
    // 0640 differs from the 0644 that a plain new file gets under the common umask 022. A save
    // that put a new file in place without carrying the mode over would therefore show there.
    QCOMPARE(::chmod(path.constData(), 0640), 0);
    struct stat before {};
    QCOMPARE(::stat(path.constData(), &before), 0);
    // The last value of the list is the alarm mode, and a list of one value holds nothing else.
    // {"2"} thus turns AlarmModes=1 into AlarmModes=2 and leaves the limits section as it is.
    TGUIControl().SaveDeviceSettings(QStringLiteral("Hall"), QStringLiteral("Pump"), {"2"});
    struct stat after {};
    QCOMPARE(::stat(path.constData(), &after), 0);
    // The mask drops the file type from st_mode but keeps the setuid, setgid and sticky bits
    // beside the nine permission bits, so a special bit added by the save would fail this too.
    QCOMPARE(after.st_mode & 07777, mode_t(0640));
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QVERIFY(after.st_ino != before.st_ino); // replaced as a whole, not rewritten in place
    QVERIFY(sandbox.readUnit(QStringLiteral("Hall.ini")).contains("AlarmModes=2\r\n"));
}

void TestStoreFiles::refusesReadOnlyFiles_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("0444") << 0444;
    QTest::newRow("0400") << 0400;
    QTest::newRow("0000") << 0000;
}

// A rename asks for write permission on the folder, not on the file it replaces, so the kernel
// would let a save replace a read-only file. The refusal has to come from the store's own look at
// the mode. It must hold for root as well, whom the permission bits do not stop.
void TestStoreFiles::refusesReadOnlyFiles()
{
    QFETCH(int, mode);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), kUnit);
    sandbox.write(QStringLiteral("kelvora/config/AlarmTarget.ini"), "[general]\r\n");
    QCOMPARE(::chmod("kelvora/surveillanceunits/Hall.ini", mode_t(mode)), 0);
    QCOMPARE(::chmod("kelvora/config/AlarmTarget.ini", mode_t(mode)), 0);
    TGUIControl control;
    const QString unitMessage = QStringLiteral("Unable to write to kelvora/surveillanceunits/Hall.ini: the file is read-only");
    try {
        control.SaveDeviceSettings(QStringLiteral("Hall"), QStringLiteral("Pump"), {"1", "2", "3", "4", "5", "1"});
        QFAIL("written");
    } catch (const WriteError &error) {
        QCOMPARE(error.message(), unitMessage);
    } catch (const ReadError &) {
        QSKIP("this user cannot read a file of this mode");
    }
    try {
        control.SaveAlarmTarget({"1", "a", "b", "c"}, QStringLiteral("1"), 1);
        QFAIL("written");
    } catch (const WriteError &error) {
        QCOMPARE(error.message(), QStringLiteral("Unable to write to kelvora/config/AlarmTarget.ini: the file is read-only"));
    }
    // An ordinary user needs read permission back before the bytes can be compared.
    QCOMPARE(::chmod("kelvora/surveillanceunits/Hall.ini", 0644), 0);
    QCOMPARE(sandbox.readUnit(QStringLiteral("Hall.ini")), kUnit);
    // A refused save must not leave a temporary file in the configuration root either.
    QCOMPARE(kelvoraEntries(), (QStringList{"config", "surveillanceunits"}));
}

void TestStoreFiles::writesThroughLinks()
{
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.write(QStringLiteral("kelvora/Hall-real.ini"), kUnit);
    // A relative link is resolved from the folder it stands in, so this one leads to
    // kelvora/Hall-real.ini. A rename onto the link's own name would turn the link into a regular
    // file and leave Hall-real.ini unchanged; the two checks at the end catch one half of that
    // each.
    QVERIFY(QFile::link(QStringLiteral("../Hall-real.ini"), QStringLiteral("kelvora/surveillanceunits/Hall.ini")));
    TGUIControl().SaveDeviceSettings(QStringLiteral("Hall"), QStringLiteral("Pump"), {"3"});
    QVERIFY(QFileInfo(QStringLiteral("kelvora/surveillanceunits/Hall.ini")).isSymLink());
    QVERIFY(sandbox.read(QStringLiteral("kelvora/Hall-real.ini")).contains("AlarmModes=3\r\n"));
}

void TestStoreFiles::followsOnlyTheLinksOfTrustedUsers_data()
{
    QTest::addColumn<QString>("name");   // where the link stands: "unit file", "unit folder",
                                         // "alarm target file" or "configuration root"
    QTest::addColumn<QString>("planter"); // "member", "saver", "root" or "owner" (of the installation)
    QTest::addColumn<bool>("followed");
    // The four refused rows put the same member's link at four depths of the path: the file, its
    // folder, the other file and the root of the configuration. Every component on the way has to
    // be examined, since a link higher up redirects the save just as well as one at the file's
    // name.
    QTest::newRow("another member's link at the unit file's name") << "unit file" << "member" << false;
    QTest::newRow("another member's link at the unit folder's name") << "unit folder" << "member" << false;
    QTest::newRow("another member's link at the alarm target file's name") << "alarm target file" << "member" << false;
    QTest::newRow("another member's link as the configuration root") << "configuration root" << "member" << false;
    QTest::newRow("the saver's own link at the unit file's name") << "unit file" << "saver" << true;
    QTest::newRow("root's link at the unit folder's name") << "unit folder" << "root" << true;
    QTest::newRow("the installation owner's link at the alarm target file's name")
        << "alarm target file" << "owner" << true;
    QTest::newRow("the working directory owner's link as the configuration root")
        << "configuration root" << "owner" << true;
}

void TestStoreFiles::followsOnlyTheLinksOfTrustedUsers()
{
    // The operators' group shares the installation's folders: any member may
    // replace a name there by a link to a file of the saving operator's own.
    // A save follows a link only where it belongs to root, to the saver or to
    // the installation's owner; else it names the link and its owner, and
    // the file that the link leads to keeps its bytes.
    QFETCH(QString, name);
    QFETCH(QString, planter);
    QFETCH(bool, followed);
    if (::geteuid() != 0)
        QSKIP("the test switches to other users, which needs root");
    // The group is shared by the member, the saver and the folders below, which gives the member
    // the write permission needed to swap names. The user ids differ from each other and from
    // root, so the owner of the planted link tells who made it.
    constexpr gid_t kGroup = 4200;
    constexpr uid_t kMember = 4243, kOwner = 4244;
    const OtherUser saver{kOperator, kGroup, {kGroup}};
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    const QByteArray target = "[general]\r\nNumberOf=1\r\n";
    sandbox.writeUnit(QStringLiteral("Hall.ini"), kUnit);
    sandbox.write(QStringLiteral("kelvora/config/AlarmTarget.ini"), target);
    // The files a link may lead to: the saving operator's own, elsewhere.
    sandbox.write(QStringLiteral("elsewhere/kelvora/surveillanceunits/Hall.ini"), kUnit);
    sandbox.write(QStringLiteral("elsewhere/kelvora/config/AlarmTarget.ini"), target);
    // In the row where the configuration root itself is the link, the name "kelvora" is replaced,
    // so its old owner no longer tells whose installation it is. That row gives the working
    // directory to kOwner instead.
    const bool ownedByOwner = name == u"configuration root" && planter == u"owner";
    QCOMPARE(::chown(".", ownedByOwner ? kOwner : 0, kGroup), 0);
    // Group members may rename entries here, as there is no sticky bit to limit that to the
    // entries' owners. The setgid bit makes new files take the folder's group rather than the
    // saver's own.
    QCOMPARE(::chmod(".", 02775), 0);
    for (const char *folder : {"kelvora", "kelvora/surveillanceunits", "kelvora/config", "elsewhere",
                               "elsewhere/kelvora", "elsewhere/kelvora/surveillanceunits", "elsewhere/kelvora/config"}) {
        // With planter "owner", "kelvora" goes to kOwner in both rows. "elsewhere/kelvora" follows
        // only in the configuration root row, because there it becomes the installation's root
        // once the link is followed. In the other rows root owns the folders.
        const bool installationRoot = std::strcmp(folder, "kelvora") == 0 || (ownedByOwner && std::strcmp(folder, "elsewhere/kelvora") == 0);
        QCOMPARE(::chown(folder, installationRoot && planter == u"owner" ? kOwner : 0, kGroup), 0);
        QCOMPARE(::chmod(folder, 02775), 0);
    }
    for (const char *file : {"kelvora/surveillanceunits/Hall.ini", "kelvora/config/AlarmTarget.ini",
                             "elsewhere/kelvora/surveillanceunits/Hall.ini", "elsewhere/kelvora/config/AlarmTarget.ini"}) {
        QCOMPARE(::chown(file, 0, kGroup), 0);
        // Root owns the files and the saver reaches them through the group, so the group needs
        // write permission here. Without it the saver would be refused for the file's mode, and
        // the rows to be followed would fail for a reason unrelated to links.
        QCOMPARE(::chmod(file, 0664), 0);
    }

    struct Place {
        const char *link;
        const char *leadsTo;
        const char *saved; // the file the save writes where it follows the link
    };
    const QMap<QString, Place> places{
        {"unit file", {"kelvora/surveillanceunits/Hall.ini", "../../elsewhere/kelvora/surveillanceunits/Hall.ini",
                       "elsewhere/kelvora/surveillanceunits/Hall.ini"}},
        {"unit folder", {"kelvora/surveillanceunits", "../elsewhere/kelvora/surveillanceunits",
                         "elsewhere/kelvora/surveillanceunits/Hall.ini"}},
        {"alarm target file", {"kelvora/config/AlarmTarget.ini", "../../elsewhere/kelvora/config/AlarmTarget.ini",
                               "elsewhere/kelvora/config/AlarmTarget.ini"}},
        {"configuration root", {"kelvora", "elsewhere/kelvora", "elsewhere/kelvora/surveillanceunits/Hall.ini"}},
    };
    // QMap::value gives a default Place with null pointers for an unknown name, so each name in
    // the data table needs an entry in this map.
    const Place place = places.value(name);
    // The real entry is moved aside first, since symlink fails where the name exists. Failures are
    // thrown because run() gives the message of an exception back as text, with an empty text for
    // success.
    const auto plant = [&] {
        const QByteArray link(place.link);
        if (::rename(link.constData(), (link + ".old").constData()) != 0
            || ::symlink(place.leadsTo, link.constData()) != 0)
            throw std::runtime_error("the link could not be planted");
    };
    // For "root" this expression ends at kOwner, but the value is then not used: root plants the
    // link directly, and the check of the link's owner expects 0.
    const uid_t planterId = planter == u"member" ? kMember : planter == u"saver" ? kOperator : kOwner;
    if (planter == u"root")
        plant();
    else
        QCOMPARE(OtherUser({planterId, kGroup, {kGroup}}).run(plant), QString());
    struct stat link {};
    // lstat looks at the link itself, where stat would report the file or folder behind it. The
    // whole test depends on the link's own owner, so that is confirmed before the save runs.
    QCOMPARE(::lstat(place.link, &link), 0);
    QVERIFY(S_ISLNK(link.st_mode));
    QCOMPARE(link.st_uid, planter == u"root" ? uid_t(0) : planterId);

    const bool unitSave = name != u"alarm target file";
    const QString message = saver.run([unitSave] {
        if (unitSave)
            TGUIControl().SaveDeviceSettings(QStringLiteral("Hall"), QStringLiteral("Pump"), {"2"});
        else
            TGUIControl().SaveAlarmTarget({"1", "a", "b", "c"}, QStringLiteral("1"), 1);
    });
    const QByteArray before = unitSave ? kUnit : target;
    const QString file = unitSave ? QStringLiteral("kelvora/surveillanceunits/Hall.ini")
                                  : QStringLiteral("kelvora/config/AlarmTarget.Ini");
    if (followed) {
        QCOMPARE(message, QString());
        // The new bytes must be in the file behind the link. Checking that they differ from the
        // old ones as well rules out that the searched text was there from the start.
        QVERIFY(sandbox.read(QString::fromLatin1(place.saved)) != before);
        QVERIFY(sandbox.read(QString::fromLatin1(place.saved)).contains(unitSave ? "AlarmModes=2" : "TargetName=a"));
    } else {
        const QString linkShown = QString::fromLatin1(place.link);
        // The message names the saved file and the link separately. For the unit folder row the
        // file is kelvora/surveillanceunits/Hall.ini while the link is kelvora/surveillanceunits.
        // The link's owner appears as the number 4243, and the installation's owner is root, since
        // the refused rows leave every folder with root.
        QCOMPARE(message, QStringLiteral("Unable to write to %1: it leads through the link %2, which belongs to %3; a "
                                         "save follows only links that belong to you, to root or to the "
                                         "installation's owner root, as another member of the group may have "
                                         "planted this one to send the save elsewhere")
                              .arg(unitSave ? file : QStringLiteral("kelvora/config/AlarmTarget.ini"), linkShown)
                              .arg(kMember));
        QCOMPARE(sandbox.read(QString::fromLatin1(place.saved)), before);
    }
    // The link stays a link, and nothing is left beside any file.
    QCOMPARE(::lstat(place.link, &link), 0);
    QVERIFY(S_ISLNK(link.st_mode));
    // A temporary file lies beside the file it is to replace, so for a followed link the place to
    // look is the folder behind the link.
    QCOMPARE(LeftoverFiles(QStringLiteral("elsewhere/kelvora/surveillanceunits")).leftovers, QStringList());
    QCOMPARE(LeftoverFiles(QStringLiteral("elsewhere/kelvora/config")).leftovers, QStringList());
}

void TestStoreFiles::survivesKillDuringSave()
{
    // A save killed at any moment leaves the old or the new file, whole, and
    // the listing shows that file alone. A kill in the few calls between the
    // naming of the temporary file and its rename leaves that file beside
    // it (under the writers' own name, which the listing leaves out); each
    // kill leaves at most one, and once nobody has written them for long
    // enough, the next save sweeps them all.
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    // The 20000 extra sections add about 1.15 million bytes, which makes each write long enough
    // for a kill to land inside it. They hold no AlarmModes key, so the whole file still has
    // exactly one.
    QByteArray big = kUnit;
    for (int n = 0; n < 20000; ++n)
        big += "[Other" + QByteArray::number(n) + "]\r\nk=" + QByteArray(40, 'v') + "\r\n";
    sandbox.writeUnit(QStringLiteral("Hall.ini"), big);
    const QString unitDirectory = QStringLiteral("kelvora/surveillanceunits");
    QStringList leftovers;
    for (int round = 0; round < 8; ++round) {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child saves in an endless loop and ends by SIGKILL, so it does not return into the
        // test framework. The alternating values 0, 1, 0 and so on make each save change the file,
        // which gives two whole states to tell apart.
        if (child == 0) {
            TGUIControl control;
            for (int n = 0;; ++n)
                control.SaveDeviceSettings(QStringLiteral("Hall"), QStringLiteral("Pump"), {QString::number(n % 2)});
        }
        // The delays run from 20 ms in the first round to 20 + 13 * 7 = 111 ms in the last, so the
        // kills fall at different points of the save loop.
        QTest::qSleep(20 + 13 * round);
        QCOMPARE(::kill(child, SIGKILL), 0);
        int status = 0;
        // kill() merely sends the signal. Waiting until the child is gone ensures that it changes
        // no file while the folder is being examined.
        QCOMPARE(::waitpid(child, &status, 0), child);
        const LeftoverFiles left(unitDirectory);
        QCOMPARE(left.others, QStringList{"Hall.ini"});
        // The count is compared with that of the round before, because leftovers of earlier kills
        // are too fresh to be swept and may still be there. One kill may add one file, not more.
        QVERIFY2(left.leftovers.size() <= leftovers.size() + 1, qPrintable(left.leftovers.join(u", ")));
        leftovers = left.leftovers;
        QCOMPARE(TGUIControl().GetSurveillanceUnitFiles(), QStringList{"Hall.ini"});
        const QByteArray now = sandbox.readUnit(QStringLiteral("Hall.ini"));
        // Each round continues from the state the last one left, so either value may stand at its
        // start. A cut or mixed file equals neither of the two.
        QVERIFY(now == big || now == QByteArray(big).replace("AlarmModes=1", "AlarmModes=0"));
    }
    // The sweep spares files touched a short while ago, as a running save might still own them.
    // Setting their times one minute past the limit makes them old enough without waiting.
    for (const QString &name : leftovers)
        QVERIFY(makeUntouchedFor(unitDirectory + u'/' + name, StaleTemporaryFiles::kUntouchedMinutes + 1));
    TGUIControl().SaveDeviceSettings(QStringLiteral("Hall"), QStringLiteral("Pump"), {QStringLiteral("1")});
    QCOMPARE(sandbox.unitDirectory(), QStringList{"Hall.ini"});
}

void TestStoreFiles::refusesAFileChangedSinceItWasRead_data()
{
    QTest::addColumn<QString>("change"); // what another program does between the reading and the rename
    // This tells whether Hall.ini exists when it is read. The rows without it cover a save that
    // creates the file, where the change to notice is that the name has been taken meanwhile.
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<QString>("message"); // empty: saved
    const QString prefix = QStringLiteral("Unable to write to kelvora/surveillanceunits/Hall.ini: ");
    QTest::newRow("left alone") << "nothing" << true << QString();
    QTest::newRow("swapped for a link to another file")
        << "link" << true << prefix + ReplacementMessages::replacedMeanwhile();
    QTest::newRow("swapped for a copy of the same bytes")
        << "copy" << true << prefix + ReplacementMessages::replacedMeanwhile();
    QTest::newRow("rewritten in place") << "rewrite" << true << prefix + ReplacementMessages::changedMeanwhile();
    QTest::newRow("removed") << "remove" << true << prefix + ReplacementMessages::removedMeanwhile();
    QTest::newRow("left absent") << "nothing" << false << QString();
    QTest::newRow("created where there was none")
        << "create" << false << prefix + ReplacementMessages::createdMeanwhile();
}

void TestStoreFiles::refusesAFileChangedSinceItWasRead()
{
    // Between the reading and the rename (after the temporary file is
    // written, through the replacement's hook, not a race), another program
    // swaps the name: the save writes nothing, names the file, and what the
    // other program put there stays; a link's target keeps its bytes.
    QFETCH(QString, change);
    QFETCH(bool, fileThere);
    QFETCH(QString, message);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    const QString hall = QStringLiteral("kelvora/surveillanceunits/Hall.ini");
    const QByteArray other = "[general]\r\nNumberOf=0\r\n";
    sandbox.write(QStringLiteral("victim.ini"), other);
    if (fileThere)
        sandbox.writeUnit(QStringLiteral("Hall.ini"), kUnit);
    const QByteArray saved = QByteArray(kUnit).replace("AlarmModes=1", "AlarmModes=2");
    const auto otherProgram = [&] {
        if (change == u"link") {
            QVERIFY(QFile::remove(hall));
            QVERIFY(QFile::link(QStringLiteral("../../victim.ini"), hall));
        } else if (change == u"copy") {
            // The copy has the same bytes but is another file with another inode, so comparing
            // contents alone would miss the swap. Writing it under a second name and renaming it
            // is what makes the inode differ.
            sandbox.write(hall + QStringLiteral(".new"), kUnit);
            QCOMPARE(::rename(QFile::encodeName(hall + QStringLiteral(".new")).constData(),
                              QFile::encodeName(hall).constData()), 0);
        } else if (change == u"rewrite") {
            // Appending keeps the inode and changes size and content, so the file counts as
            // changed and not as replaced, and the message differs accordingly.
            QFile file(hall);
            QVERIFY(file.open(QIODevice::Append));
            QCOMPARE(file.write("k=v\r\n"), 5);
        } else if (change == u"remove") {
            QVERIFY(QFile::remove(hall));
        } else if (change == u"create") {
            sandbox.write(hall, other);
        }
    };
    // The order matters: the name is resolved, then read, and the reading is handed to replace()
    // as the state that must still hold just before the rename. A missing file goes through the
    // same steps, with a reading that has no bytes.
    const HeldFile file = HeldFile::find(hall);
    const FileReading reading = file.read();
    QString refused;
    try {
        FileReplacer(FileReplacer::BeforeRename(otherProgram)).replace(file, saved, reading);
    } catch (const WriteError &error) {
        refused = error.message();
    }
    QCOMPARE(refused, message);
    // For a refused save these are the bytes the other program left. In the "link" row the read
    // goes through the link to victim.ini, so it yields the same bytes as the "create" row.
    // "<absent>" is what the sandbox returns for a file that is not there.
    const QByteArray expected = message.isEmpty() ? saved
        : change == u"remove"                     ? QByteArray("<absent>")
        : change == u"rewrite"                    ? kUnit + "k=v\r\n"
        : change == u"copy"                       ? kUnit
                                                  : other;
    QCOMPARE(sandbox.read(hall), expected);
    QCOMPARE(sandbox.read(QStringLiteral("victim.ini")), other);
    // The swapped link must still be a link after the refusal, and no other row may end with one.
    QCOMPARE(QFileInfo(hall).isSymLink(), change == u"link");
    QCOMPARE(LeftoverFiles(QStringLiteral("kelvora/surveillanceunits")).leftovers, QStringList());
}

void TestStoreFiles::pageSaveWritesNothingThroughASwappedName()
{
    // "Save new settings" as the window makes it: the file swapped for a link
    // once every check of the page has passed, just before the replacement.
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), kUnit);
    const QByteArray victim = "# the operator's own\n";
    sandbox.write(QStringLiteral("victim"), victim);
    const UnitFile unit(QStringLiteral("Hall.ini"));
    // The same steps as a page on screen: read the device, build what was shown from that reading,
    // and later pass it back with the new values. The shown state has to come from the file before
    // the swap, or the save would have nothing earlier to compare with.
    const DeviceReading reading = unit.readDevice(QStringLiteral("Pump"));
    const ShownDevice shown = reading.shownDevice(reading.shownAlarmLimits());
    QString refused;
    try {
        unit.saveShownDevice(shown, {"9", "0:00", "0:00", "0", "0", "1"}, QStringLiteral("30"), ConflictCheck::Check,
                             [](const SavedFile &) {
                                 // The results of these two steps are not checked here. The
                                 // assertions after the save cover them: the name must be a link
                                 // by then, and the message must be the one for a replaced file.
                                 QFile::remove(QStringLiteral("kelvora/surveillanceunits/Hall.ini"));
                                 QFile::link(QStringLiteral("../../victim"),
                                             QStringLiteral("kelvora/surveillanceunits/Hall.ini"));
                             });
    } catch (const WriteError &error) {
        refused = error.message();
    }
    QCOMPARE(refused, QStringLiteral("Unable to write to kelvora/surveillanceunits/Hall.ini: ")
                          + ReplacementMessages::replacedMeanwhile());
    // The victim is not in the form of a unit file, so even a save that merely rewrote the content
    // it found behind the link would show in these bytes.
    QCOMPARE(sandbox.read(QStringLiteral("victim")), victim);
    QVERIFY(QFileInfo(QStringLiteral("kelvora/surveillanceunits/Hall.ini")).isSymLink());
    QCOMPARE(LeftoverFiles(QStringLiteral("kelvora/surveillanceunits")).leftovers, QStringList());
}

void TestStoreFiles::replacesAFileWithOtherNamesUnderItsNameAlone()
{
    // A unit file that also has another name (an administrator's backup by a
    // hard link): the save replaces the name it reads, so the other name
    // keeps the old content and nothing is written into the file behind it.
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), kUnit);
    QVERIFY(QDir().mkdir(QStringLiteral("backup")));
    // Both names now lead to one inode with a link count of 2. Writing into that inode would
    // change the backup along with the unit file.
    QCOMPARE(::link("kelvora/surveillanceunits/Hall.ini", "backup/Hall.ini"), 0);
    TGUIControl().SaveDeviceSettings(QStringLiteral("Hall"), QStringLiteral("Pump"), {"2"});
    QCOMPARE(sandbox.readUnit(QStringLiteral("Hall.ini")), QByteArray(kUnit).replace("AlarmModes=1", "AlarmModes=2"));
    QCOMPARE(sandbox.read(QStringLiteral("backup/Hall.ini")), kUnit);
    struct stat unit {}, backup {};
    QCOMPARE(::stat("kelvora/surveillanceunits/Hall.ini", &unit), 0);
    QCOMPARE(::stat("backup/Hall.ini", &backup), 0);
    // The replacement gives Hall.ini a new inode, and the old one loses that name, so both counts
    // are 1. A write in place would leave both at 2.
    QCOMPARE(unit.st_nlink, nlink_t(1));
    QCOMPARE(backup.st_nlink, nlink_t(1));
}

void TestStoreFiles::writesBesideFileOnOtherFileSystem()
{
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    struct stat shm {}, here {};
    // Different device numbers show that /dev/shm is a file system of its own. If it were the same
    // one, a rename from the working directory would succeed and the test would prove nothing.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(".", &here) != 0 || shm.st_dev == here.st_dev)
        QSKIP("no second file system at /dev/shm");
    QTemporaryDir other(QStringLiteral("/dev/shm/kelvora-test-XXXXXX"));
    QVERIFY(other.isValid());
    // The folder has to go before a link can take its name. With the link in place the unit folder
    // lies on the other file system, where a rename from a temporary file in the configuration
    // root would fail with EXDEV.
    QVERIFY(QDir(QStringLiteral("kelvora/surveillanceunits")).removeRecursively());
    QVERIFY(QFile::link(other.path(), QStringLiteral("kelvora/surveillanceunits")));
    sandbox.writeUnit(QStringLiteral("Hall.ini"), kUnit);
    TGUIControl().SaveDeviceSettings(QStringLiteral("Hall"), QStringLiteral("Pump"), {"4"});
    QVERIFY(sandbox.readUnit(QStringLiteral("Hall.ini")).contains("AlarmModes=4\r\n"));
    QCOMPARE(sandbox.unitDirectory(), QStringList{"Hall.ini"});
}

void TestStoreFiles::needsOnlyTheFilesOwnDirectoryWritable_data()
{
    QTest::addColumn<QString>("what"); // "settings", "interval" or "target"
    QTest::addColumn<QString>("readOnlyDirectory");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("message"); // empty: saved

    const QString hall = QStringLiteral("kelvora/surveillanceunits/Hall.ini");
    const QString target = QStringLiteral("kelvora/config/AlarmTarget.ini");
    // The values 7, 6:00, 7:00, -1 and 30 become the priority, start, end, minimum and maximum.
    // The priority is replaced where it stands and the four missing keys follow it in the same
    // section. The sixth value is 1, so AlarmModes keeps its bytes.
    const QByteArray settingsSaved = QByteArray(kUnit).replace(
        "priority=1\r\n", "priority=7\r\nStarttime=6:00\r\nendtime=7:00\r\nminlimit=-1\r\nmaxlimit=30\r\n");
    // The new key goes right behind the device's last key, inside [device0], and not at the end of
    // the file, where it would belong to the limits section.
    const QByteArray intervalSaved = QByteArray(kUnit).replace("AlarmModes=1\r\n", "AlarmModes=1\r\nCaptionInterval=90\r\n");
    const QByteArray targetBefore = "[general]\r\nNumberOf=0\r\n";
    // Adding the first target raises NumberOf from 0 to 1 and appends a section for it, set off by
    // an empty line. The list {"1", "a", "b", "c"} supplies Target, TargetName, Email and GSM in
    // that order.
    const QByteArray targetSaved = "[general]\r\nNumberOf=1\r\n\r\n[Target1]\r\nTarget=1\r\nTargetName=a\r\nEmail=b\r\nGSM=c\r\n";
    QTest::newRow("device settings, configuration root read-only")
        << "settings" << "kelvora" << hall << settingsSaved << QString();
    QTest::newRow("interval, configuration root read-only")
        << "interval" << "kelvora" << hall << intervalSaved << QString();
    QTest::newRow("alarm target, configuration root read-only")
        << "target" << "kelvora" << target << targetSaved << QString();
    // In these two rows the read-only folder is the one that holds the file. The file itself is
    // writable, so the message has to explain why a writable file still cannot be saved.
    QTest::newRow("device settings, unit directory read-only")
        << "settings" << "kelvora/surveillanceunits" << hall << kUnit
        << QStringLiteral("Unable to write to kelvora/surveillanceunits/Hall.ini: the folder kelvora/surveillanceunits "
                          "is read-only for you; a save replaces the file and must create a file beside it");
    QTest::newRow("alarm target, config directory read-only")
        << "target" << "kelvora/config" << target << targetBefore
        << QStringLiteral("Unable to write to kelvora/config/AlarmTarget.ini: the folder kelvora/config is read-only "
                          "for you; a save replaces the file and must create a file beside it");
}

void TestStoreFiles::needsOnlyTheFilesOwnDirectoryWritable()
{
    // The temporary file of a save lies beside the file it replaces, so only
    // that file and its own directory need to be writable.
    QFETCH(QString, what);
    QFETCH(QString, readOnlyDirectory);
    QFETCH(QString, file);
    QFETCH(QByteArray, after);
    QFETCH(QString, message);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), kUnit);
    sandbox.write(QStringLiteral("kelvora/config/AlarmTarget.ini"), "[general]\r\nNumberOf=0\r\n");
    const QByteArray directory = QFile::encodeName(readOnlyDirectory);
    QCOMPARE(::chmod(directory.constData(), 0555), 0);
    // The scratch folders could not be emptied by an ordinary user while one is at 0555, and a
    // failed check leaves the test early, so a guard restores the mode. It is declared before
    // permissionBits and therefore runs after that object is gone, since locals are destroyed in
    // reverse order.
    const auto writable = qScopeGuard([&] { ::chmod(directory.constData(), 0755); });
    // As root too, the store is held to the permission bits, as an operator is.
    PermissionBitsEnforced permissionBits;
    // Trying to create a file shows whether the mode really binds this user. If it does not, the
    // rows that expect a refusal cannot work, so the test is skipped once the probe is removed.
    if (QFile probe(readOnlyDirectory + QStringLiteral("/probe")); probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        QSKIP("this user writes into a directory of mode 0555");
    }
    const TGUIControl control;
    QString refused;
    try {
        if (what == u"settings")
            control.SaveDeviceSettings(QStringLiteral("Hall"), QStringLiteral("Pump"), {"7", "6:00", "7:00", "-1", "30", "1"});
        else if (what == u"interval")
            control.SaveCaptionInterval(QStringLiteral("Hall"), QStringLiteral("Pump"), QStringLiteral("90"));
        else
            control.SaveAlarmTarget({"1", "a", "b", "c"}, QStringLiteral("1"), 1);
    } catch (const WriteError &error) {
        refused = error.message();
    }
    QCOMPARE(refused, message);
    QCOMPARE(sandbox.read(file), after);
    QCOMPARE(kelvoraEntries(), (QStringList{"config", "surveillanceunits"}));
    QCOMPARE(sandbox.unitDirectory(), QStringList{"Hall.ini"});
}

void TestStoreFiles::checksTheFileAfterAFailedReplacement_data()
{
    QTest::addColumn<FailingRename>("failing");
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<QByteArray>("after"); // "<absent>": no file
    QTest::addColumn<QString>("kept");     // the copy that keeps the old bytes, if any
    QTest::addColumn<QString>("message");  // empty: saved
    // This counts calls of the rename function that the test passes to FileReplacer. It pins down
    // how often a save retries and whether it tries to put the file back.
    QTest::addColumn<int>("renames");      // tried, putting back included

    const QByteArray saved = QByteArray(kUnit).replace("AlarmModes=1", "AlarmModes=2");
    const QByteArray other = "[general]\r\nNumberOf=0\r\n";
    const QString refused = QStringLiteral("Unable to write to kelvora/surveillanceunits/Hall.ini: the share refused to "
                                           "replace it (Device or resource busy)");
    // The first call fails with EBUSY and leaves the old file, the second makes the rename: 2
    // calls and no error.
    QTest::newRow("busy once, the file kept: saved at the next try") << FailingRename::Refuses << true << saved
                                                                      << QString() << QString() << 2;
    // While the old file is still there the save keeps trying, and gives up after 5 calls. Nothing
    // was lost, so the message is just the system's reason.
    QTest::newRow("busy every time, the file kept")
        << FailingRename::RefusesAlways << true << kUnit << QString()
        << "Unable to write to kelvora/surveillanceunits/Hall.ini: Device or resource busy" << 5;
    // One call fails and takes the file away, the second puts the old bytes back. The save does
    // not go on to write the new ones after that: it reports the refusal and leaves the old
    // content.
    QTest::newRow("refused, the file removed") << FailingRename::RemovesFile << true << kUnit << QString()
                                               << refused + "; the file was put back as it was" << 2;
    // The replacement and the putting back both fail, which makes 2 calls. The old bytes then go
    // into the kept copy, which does not count as a rename here.
    QTest::newRow("refused, the file removed, and refused again")
        << FailingRename::RemovesFileAlways << true << QByteArray("<absent>") << ".kelvora-kept-Hall.ini"
        << refused + " and removed it; it could not be put back (Device or resource busy), so its content is kept in "
                     "kelvora/surveillanceunits/.kelvora-kept-Hall.ini"
        << 2;
    // After the failure the file holds bytes that are neither the old ones nor the new ones.
    // Trying again would overwrite another save, so it stops after 1 call.
    QTest::newRow("refused after another console's save") << FailingRename::OtherSaveLands << true << other << QString()
        << refused + "; it now holds other bytes than the save read (perhaps another console's save), which were kept"
        << 1;
    // The second call is the putting back. It must not replace an existing file, so the bytes that
    // arrived meanwhile stay.
    QTest::newRow("refused, the file removed, and another console's save in its place")
        << FailingRename::OtherSaveFillsGap << true << other << QString()
        << refused + " and removed it; another save put a file in its place meanwhile, which was kept" << 2;
    // The reported error is not believed before the file is looked at. It already holds the new
    // bytes, so the save counts as done after 1 call.
    QTest::newRow("made, though reported as failed") << FailingRename::MadeAfterAll << true << saved << QString()
                                                      << QString() << 1;
    // With no file before there is nothing to put back or to keep, so the save reports the plain
    // error after its single call.
    QTest::newRow("refused, no file before") << FailingRename::RemovesFile << false << QByteArray("<absent>")
                                             << QString()
                                             << "Unable to write to kelvora/surveillanceunits/Hall.ini: Device or resource busy"
                                             << 1;
}

void TestStoreFiles::checksTheFileAfterAFailedReplacement()
{
    // A save never ends with the file missing: where the rename that should
    // replace it fails and takes the file with it, the bytes that the save
    // read go back, or into a copy beside it that the listing leaves out.
    QFETCH(FailingRename, failing);
    QFETCH(bool, fileThere);
    QFETCH(QByteArray, after);
    QFETCH(QString, kept);
    QFETCH(QString, message);
    QFETCH(int, renames);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    const QByteArray other = "[general]\r\nNumberOf=0\r\n";
    if (fileThere) {
        sandbox.writeUnit(QStringLiteral("Hall.ini"), kUnit);
        // The mode differs from the usual 0644, so a file that is put back with the right bytes
        // but default rights fails the mode check at the end.
        QCOMPARE(::chmod("kelvora/surveillanceunits/Hall.ini", 0640), 0);
    }
    const auto otherSave = [&](const QByteArray &to) {
        QFile file(QFile::decodeName(to));
        return file.open(QIODevice::WriteOnly) && file.write(other) == other.size();
    };
    int tried = 0;
    // This function stands in for the system's rename and follows its convention: 0 for success,
    // or -1 with errno set. replaceExisting tells whether a file already at toName may be
    // replaced.
    const FileReplacer replacer([&](const HeldFolder &folder, const QString &fromName, const QString &toName,
                                    bool replaceExisting) {
        const QByteArray from = QFile::encodeName(folder.path() + u'/' + fromName);
        const QByteArray to = QFile::encodeName(folder.path() + u'/' + toName);
        // The increment counts every call, while the comparison sees the old value and is true for
        // the first call alone. The first call is the replacement; what a later one does depends
        // on the case.
        const bool first = tried++ == 0;
        if (failing == FailingRename::MadeAfterAll) {
            ::rename(from.constData(), to.constData());
            errno = EIO;
            return -1;
        }
        // From the second call on, the rename works again except in the two cases that fail every
        // time.
        if (!first && failing != FailingRename::RemovesFileAlways && failing != FailingRename::RefusesAlways) {
            // The other save lands directly before the putting back, when the name is free and the
            // store has already decided to fill it. Only a rename that refuses to replace can
            // still notice it.
            if (failing == FailingRename::OtherSaveFillsGap && !otherSave(to))
                qFatal("the other save failed");
            // RENAME_NOREPLACE makes the kernel fail with EEXIST where the name is taken, in one
            // step. Testing for the file first would leave a gap in which another save could land.
            return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(),
                               replaceExisting ? 0 : RENAME_NOREPLACE);
        }
        // The two busy cases match neither branch and leave the file alone. The remaining cases
        // remove it, which does nothing in the row that starts without a file.
        if (failing == FailingRename::OtherSaveLands) {
            if (!otherSave(to))
                qFatal("the other save failed");
        } else if (failing != FailingRename::Refuses && failing != FailingRename::RefusesAlways) {
            ::unlink(to.constData());
        }
        // errno is set last, because the file operations above may change it and the expected
        // messages quote EBUSY.
        errno = EBUSY;
        return -1;
    });
    QString refused;
    try {
        const HeldFile file = HeldFile::find(QStringLiteral("kelvora/surveillanceunits/Hall.ini"));
        const FileReading reading = file.read();
        // A missing file reads as no value at all, which is distinct from an empty one. The store
        // needs that difference to know whether there is something to put back.
        QCOMPARE(reading.bytes, fileThere ? std::optional<QByteArray>(kUnit) : std::nullopt);
        replacer.replace(file, QByteArray(kUnit).replace("AlarmModes=1", "AlarmModes=2"), reading);
    } catch (const WriteError &error) {
        refused = error.message();
    }
    QCOMPARE(refused, message);
    QCOMPARE(tried, renames);
    QCOMPARE(sandbox.readUnit(QStringLiteral("Hall.ini")), after);
    struct stat status {};
    // The mode is checked where the file was left alone, replaced by this save or put back. A file
    // that the other save wrote carries that save's rights, so it is left out.
    if (after != "<absent>" && after != other) {
        QCOMPARE(::stat("kelvora/surveillanceunits/Hall.ini", &status), 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0640));
    }
    // Nothing else is left there, and the listing shows no kept copy.
    QStringList entries;
    if (!kept.isEmpty())
        entries << kept;
    if (after != "<absent>")
        entries << QStringLiteral("Hall.ini");
    QCOMPARE(sandbox.unitDirectory(), entries);
    if (!kept.isEmpty()) {
        QCOMPARE(sandbox.readUnit(kept), kUnit);
        // The kept copy is the sole file in the folder at this point and also ends in .ini, so an
        // empty list shows that the listing leaves it out by its name.
        QCOMPARE(TGUIControl().GetSurveillanceUnitFiles(), QStringList());
    }
}

void TestStoreFiles::keepsTheRightsOfSharedFiles_data()
{
    QTest::addColumn<QByteArray>("accessList");
    QTest::addColumn<bool>("asRoot");
    QTest::addColumn<bool>("member"); // of the file's group
    QTest::addColumn<bool>("setgidFolder");
    QTest::addColumn<QString>("refused"); // "group", "owner", or empty: saved

    // User 4242 may write through an entry of its own, and so may every member of the group. If
    // that user becomes the owner through a save, the former owner still writes as a group member,
    // so nobody loses access.
    const QByteArray shared = "u::rw-,u:4242:rw-,g::rw-,m::rw-,o::r--";
    // Here the group may only read. If the saver became the owner, the former owner would fall
    // back to the group's r-- and could no longer write, which is why this row is refused with
    // "owner".
    const QByteArray ownerAlone = "u::rw-,u:4242:rw-,g::r--,m::rw-,o::r--";
    QTest::newRow("another member of the file's group") << shared << false << true << false << QString();
    QTest::newRow("root") << shared << true << false << false << QString();
    // In a setgid folder a new file takes the folder's group, so the saver need not belong to it.
    // Without that bit the new file would get group 4242, and the next row is refused for it.
    QTest::newRow("no member, in a folder that gives new files the group") << shared << false << false << true << QString();
    QTest::newRow("no member") << shared << false << false << false << "group";
    QTest::newRow("a member, where the owner writes as owner alone") << ownerAlone << false << true << false << "owner";
}

void TestStoreFiles::keepsTheRightsOfSharedFiles()
{
    // A file of the operators' group, owned by one of them, and writable by
    // another through an access list entry: a save by anyone keeps it as it
    // was for all of them, or writes nothing and says why.
    QFETCH(QByteArray, accessList);
    QFETCH(bool, asRoot);
    QFETCH(bool, member);
    QFETCH(bool, setgidFolder);
    QFETCH(QString, refused);
    if (::geteuid() != 0)
        QSKIP("the test switches to other users, which needs root");
    // The owner has to be a user with a name, since the expected messages quote the names of the
    // owner and the group.
    const std::optional<OtherUser::Known> owner = OtherUser::known();
    if (!owner)
        QSKIP("the system knows no user but root to own the file");
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), kUnit);
    const char *const file = "kelvora/surveillanceunits/Hall.ini";
    const char *const folder = "kelvora/surveillanceunits";
    if (!setAccessList(file, ACL_TYPE_ACCESS, accessList.constData())) {
        if (errno == EOPNOTSUPP)
            QSKIP(qPrintable(QStringLiteral("the file system of %1 keeps no access lists").arg(sandbox.path())));
        QFAIL("the access list cannot be set");
    }
    QCOMPARE(::chmod(QFile::encodeName(sandbox.path()).constData(), 0755), 0);
    QCOMPARE(::chown(folder, 0, owner->gid), 0);
    // Everyone may create and rename files in this folder, so a refusal in this test comes from
    // the rights of the file and not from those of the folder. The setgid bit is the one thing
    // that varies.
    QCOMPARE(::chmod(folder, setgidFolder ? 02777 : 0777), 0);
    QCOMPARE(::chown(file, owner->uid, owner->gid), 0);
    // The sizes 7 and 6 leave out the terminating zero, so attribute() later returns exactly these
    // characters. One name lies in the user namespace, which a saver with write access may copy,
    // the other in the trusted namespace.
    QCOMPARE(::setxattr(file, "user.kelvora-test", "checked", 7, 0), 0);
    QCOMPARE(::setxattr(file, "trusted.kelvora-test", "root's", 6, 0), 0);
    struct stat before {};
    QCOMPARE(::stat(file, &before), 0);
    const QString listBefore = accessListOf(file);

    // The operator's own group is 4242, the number that the refusal for "group" names. Membership
    // in the file's group comes solely through the list of further groups, so that list decides
    // between the rows.
    const OtherUser saver{asRoot ? 0 : kOperator, asRoot ? 0 : kOperator,
                          member ? std::vector<gid_t>{owner->gid} : std::vector<gid_t>{}};
    const QString message = saver.run([] {
        TGUIControl().SaveDeviceSettings(QStringLiteral("Hall"), QStringLiteral("Pump"), {"2"});
    });

    const QString prefix = QStringLiteral("Unable to write to kelvora/surveillanceunits/Hall.ini: ");
    if (refused == u"group") {
        QCOMPARE(message, prefix + QStringLiteral("a save would move it from group %1 to group 4242, as you are no "
                                                  "member of %1; an administrator can make you a member of %1, or "
                                                  "give the folder kelvora/surveillanceunits group %1 and the setgid "
                                                  "bit (chgrp %1, chmod g+s)").arg(owner->groupName));
    } else if (refused == u"owner") {
        QCOMPARE(message, prefix + QStringLiteral("a save would make you its owner in place of %1, who could then "
                                                  "no longer write it; an administrator can give %1 write access "
                                                  "through the file's group %2 or an access list entry (setfacl -m "
                                                  "u:%1:rw)").arg(owner->name, owner->groupName));
    } else {
        QCOMPARE(message, QString());
    }
    struct stat after {};
    QCOMPARE(::stat(file, &after), 0);
    // A save puts a new file in place and thus changes the inode; a refused one must leave the
    // very same file. Both sides of the comparison are therefore true for a refusal and false for
    // a save.
    QCOMPARE(after.st_ino == before.st_ino, !refused.isEmpty());
    QCOMPARE(sandbox.readUnit(QStringLiteral("Hall.ini")),
             refused.isEmpty() ? QByteArray(kUnit).replace("AlarmModes=1", "AlarmModes=2") : kUnit);
    // Root can give the new file to its former owner. Another user cannot give a file away, so
    // after such a save the saver owns it, while the group stays the same in every row.
    QCOMPARE(after.st_uid, asRoot || !refused.isEmpty() ? owner->uid : kOperator);
    QCOMPARE(after.st_gid, owner->gid);
    // On a file with an access list the group bits of the mode show the mask, so a mask changed by
    // the save would already appear here.
    QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
    QCOMPARE(accessListOf(file), listBefore);
    QCOMPARE(attribute(file, "user.kelvora-test"), QByteArray("checked"));
    // Only root may set trusted attributes; another's save leaves them behind.
    QCOMPARE(attribute(file, "trusted.kelvora-test"), asRoot || !refused.isEmpty() ? "root's" : "<absent>");
    QCOMPARE(sandbox.unitDirectory(), QStringList{"Hall.ini"});
}

void TestStoreFiles::createsFilesAsTheFolderSays_data()
{
    QTest::addColumn<QByteArray>("defaultList"); // the folder's; empty: none
    QTest::addColumn<int>("umask");
    QTest::addColumn<QString>("accessList");

    // A new file is asked for with 0666, which limits the owner, mask and other entries: rwx
    // becomes rw-, rwx becomes rw- and r-x becomes r--. The group entry keeps its r-x behind the
    // mask. The umask 022 does not apply beside a default list; it would have cut the mask to r--.
    QTest::newRow("the folder's default access list")
        << QByteArray("u::rwx,u:4242:rw-,g::r-x,m::rwx,o::r-x") << 022 << "u::rw-,u:4242:rw-,g::r-x,m::rw-,o::r--";
    // Without a default list the umask decides: 0666 without the bits of 027 is 0640, which reads
    // as rw-, r-- and ---.
    QTest::newRow("the operator's umask") << QByteArray() << 027 << "u::rw-,g::r--,o::---";
}

void TestStoreFiles::createsFilesAsTheFolderSays()
{
    // A file that a save creates gets the rights that the kernel gives a new
    // file there: the umask applies, or the folder's default access list does.
    QFETCH(QByteArray, defaultList);
    QFETCH(int, umask);
    QFETCH(QString, accessList);
    if (::geteuid() != 0)
        QSKIP("the test switches to another user, which needs root");
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    const char *const folder = "kelvora/config";
    // The saver is neither the owner of the scratch folder nor in its group, so the folder must
    // let others pass through before the paths below it can be reached.
    QCOMPARE(::chmod(QFile::encodeName(sandbox.path()).constData(), 0755), 0);
    QCOMPARE(::chmod(folder, 0777), 0);
    if (!defaultList.isEmpty() && !setAccessList(folder, ACL_TYPE_DEFAULT, defaultList.constData())) {
        if (errno == EOPNOTSUPP)
            QSKIP(qPrintable(QStringLiteral("the file system of %1 keeps no access lists").arg(sandbox.path())));
        QFAIL("the default access list cannot be set");
    }
    const OtherUser saver{kOperator, kOperator, {}, mode_t(umask)};
    QCOMPARE(saver.run([] { TGUIControl().SaveAlarmTarget({"1", "a", "b", "c"}, QStringLiteral("1"), 1); }), QString());
    const char *const file = "kelvora/config/AlarmTarget.Ini";
    QVERIFY(sandbox.read(QString::fromLatin1(file)).contains("TargetName=a"));
    QCOMPARE(accessListOf(file), accessList);
    struct stat status {};
    QCOMPARE(::stat(file, &status), 0);
    // The user who creates a file owns it; there is no earlier owner to preserve, unlike in a save
    // that replaces a file.
    QCOMPARE(status.st_uid, kOperator);
}

void TestStoreFiles::readsPastTheSizeTheFileSystemReports()
{
    // Files under /proc say they are empty and are not: a unit file linked
    // to one is read to its real end, as a file that grows while it is read.
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), kUnit);
    QProcess holder;
    QProcessEnvironment environment;
    // The value starts with a line break because /proc shows it behind "UNIT=", and the first
    // section header has to begin its own line. The 70000 characters exceed 64 KiB, so a single
    // small read does not reach the end, and still stay below the 128 KiB that Linux allows for
    // one environment string.
    environment.insert(QStringLiteral("UNIT"), QStringLiteral("\n[general]\nNumberOf=2\n[device0]\nDeviceName=Early\n"
                                                              "[device1]\nDeviceName=") + QString(70000, u'x') + u'\n');
    holder.setProcessEnvironment(environment);
    holder.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(holder.waitForStarted());
    const QByteArray environ = "/proc/" + QByteArray::number(holder.processId()) + "/environ";
    // The environment shows once the program has started running.
    QTRY_VERIFY([&] {
        QFile file(QString::fromLatin1(environ));
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("Early");
    }());
    struct stat status {};
    QCOMPARE(::stat(environ.constData(), &status), 0);
    // This confirms the condition the test rests on: a reader that trusted the reported size would
    // read nothing here.
    QCOMPARE(qint64(status.st_size), 0);
    QVERIFY(QFile::remove(QStringLiteral("kelvora/surveillanceunits/Hall.ini")));
    QVERIFY(QFile::link(QString::fromLatin1(environ), QStringLiteral("kelvora/surveillanceunits/Hall.ini")));
    // The names are read while the process still runs, because its environment goes away with it.
    // That is why it is killed after this line and not before.
    const QStringList names = UnitFile(QStringLiteral("Hall.ini")).deviceNames();
    holder.kill();
    holder.waitForFinished();
    QCOMPARE(names.size(), 2);
    QCOMPARE(names.first(), QString("Early"));
    QCOMPARE(names.last(), QString(70000, u'x').left(2047)); // a value is read up to its length limit
}

void TestStoreFiles::reportsUnreadableFile()
{
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), kUnit);
    QCOMPARE(::chmod("kelvora/surveillanceunits/Hall.ini", 0), 0);
    // As root too, the store is held to the permission bits, as an operator is.
    PermissionBitsEnforced permissionBits;
    if (const int fd = ::open("kelvora/surveillanceunits/Hall.ini", O_RDONLY); fd >= 0) {
        ::close(fd);
        QSKIP("this user reads files of mode 0000");
    }
    try {
        // This call takes the file name with its ending, while the save functions take the unit's
        // name without it.
        TGUIControl().GetDevices(QStringLiteral("Hall.ini"));
        QFAIL("read");
    } catch (const ReadError &error) {
        QVERIFY(error.message().startsWith(QStringLiteral("Unable to read kelvora/surveillanceunits/Hall.ini: ")));
    }
}

void TestStoreFiles::tellsWhyANameCannotBeRead_data()
{
    QTest::addColumn<QString>("entry"); // what stands at kelvora/surveillanceunits/Hall.ini
    QTest::addColumn<int>("problem");   // ReadProblem::Kind
    QTest::addColumn<QString>("reason");
    using Kind = ReadProblem::Kind;
    // The bound is 256 * 1024 * 1024 = 268435456 bytes. The test's large file holds one byte more,
    // the smallest size that must be refused.
    const QString tooLarge = QStringLiteral("it holds 268435457 bytes, more than the 268435456 bytes (256 MiB) "
                                            "that the console reads of a file");
    QTest::newRow("regular file") << "file" << int(Kind::None) << QString();
    QTest::newRow("missing") << "nothing" << int(Kind::Missing) << "there is no such file";
    QTest::newRow("below a file") << "below a file" << int(Kind::NoFolderOnTheWay) << "a part of its path is no folder";
    QTest::newRow("folder") << "folder" << int(Kind::Folder) << "it is a folder";
    QTest::newRow("link to a folder") << "link to a folder" << int(Kind::Folder) << "it is a link to a folder";
    QTest::newRow("named pipe") << "pipe" << int(Kind::NamedPipe) << "it is a named pipe, not a regular file";
    QTest::newRow("socket") << "socket" << int(Kind::Socket) << "it is a socket, not a regular file";
    QTest::newRow("link to a device") << "link to /dev/null" << int(Kind::Device)
                                      << "it is a link to a device, not a regular file";
    QTest::newRow("link loop") << "link loop" << int(Kind::LinkLoop)
                               << "it is a link in a loop of links that lead to each other";
    QTest::newRow("link to nothing") << "dangling link" << int(Kind::LinkToNothing) << "it is a link that leads nowhere";
    QTest::newRow("mode 000") << "mode 000" << int(Kind::PermissionDenied)
                              << QString::fromLocal8Bit(std::strerror(EACCES));
    QTest::newRow("larger than the bound") << "too large" << int(Kind::TooLarge) << tooLarge;
    // The reason is about the size of the file behind the link, so it reads the same as without
    // one. In the folder and device rows the reason does mention the link.
    QTest::newRow("larger than the bound, behind a link") << "link to too large" << int(Kind::TooLarge) << tooLarge;
}

void TestStoreFiles::tellsWhyANameCannotBeRead()
{
    // The reading names why a name holds nothing to read, never blocks on a
    // pipe nor opens a device, and reads no more than the bound; the store's
    // operations say "File Not Found" where no regular file is there, and
    // name the file and the reason beside it.
    QFETCH(QString, entry);
    QFETCH(int, problem);
    QFETCH(QString, reason);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    const QString hall = QStringLiteral("kelvora/surveillanceunits/Hall.ini");
    const QByteArray path = QFile::encodeName(hall);
    const auto makeHuge = [](const char *file) {
        const int fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // ftruncate extends the file without writing data, so it reports its full size while
        // taking up hardly any space. The extra byte puts it just past the bound.
        const bool made = fd >= 0 && ::ftruncate(fd, RegularFileReader::maxBytes + 1) == 0; // a hole
        ::close(fd);
        return made;
    };
    QString read = hall;
    if (entry == u"file") {
        sandbox.writeUnit(QStringLiteral("Hall.ini"), kUnit);
    } else if (entry == u"below a file") {
        sandbox.writeUnit(QStringLiteral("Hall.ini"), kUnit);
        // The name to read lies beneath a regular file, so one part of the path is not a folder.
        // This is the one case in which the name read differs from Hall.ini.
        read = hall + QStringLiteral("/Inner.ini");
    } else if (entry == u"folder") {
        QVERIFY(QDir().mkdir(hall));
    } else if (entry == u"link to a folder") {
        QVERIFY(QFile::link(QStringLiteral("../config"), hall));
    } else if (entry == u"pipe") {
        QCOMPARE(::mkfifo(path.constData(), 0644), 0);
    } else if (entry == u"socket") {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The relative path has 34 characters and fits into sun_path, which holds 108 on Linux.
        // The structure starts zeroed, so the copied bytes are followed by a zero. A longer path
        // would need a check before this copy.
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // bind creates the entry in the folder, and closing the descriptor does not remove it, so
        // a socket without a listener stays for the reading to find.
        QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
    } else if (entry == u"link to /dev/null") {
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), hall));
    } else if (entry == u"link loop") {
        // The link leads to its own name, the shortest possible loop.
        QVERIFY(QFile::link(QStringLiteral("Hall.ini"), hall));
    } else if (entry == u"dangling link") {
        QVERIFY(QFile::link(QStringLiteral("Nowhere.ini"), hall));
    } else if (entry == u"mode 000") {
        sandbox.writeUnit(QStringLiteral("Hall.ini"), kUnit);
        QCOMPARE(::chmod(path.constData(), 0), 0);
    } else if (entry == u"too large") {
        QVERIFY(makeHuge(path.constData()));
    } else if (entry == u"link to too large") {
        QVERIFY(makeHuge("kelvora/Huge.ini"));
        QVERIFY(QFile::link(QStringLiteral("../Huge.ini"), hall));
    }
    // As root too, the reading is held to the permission bits, as an operator is.
    PermissionBitsEnforced permissionBits;
    if (entry == u"mode 000") {
        if (const int fd = ::open(path.constData(), O_RDONLY); fd >= 0) {
            ::close(fd);
            QSKIP("this user reads files of mode 0000");
        }
    }

    const FileReading reading = RegularFileReader::readFile(read);
    QCOMPARE(int(reading.problem.kind()), problem);
    QCOMPARE(reading.problem.reason(), reason);
    if (entry == u"file") {
        QCOMPARE(reading.bytes, std::optional<QByteArray>(kUnit));
        struct stat status {};
        QCOMPARE(::stat(path.constData(), &status), 0);
        QCOMPARE(reading.identity.device, quint64(status.st_dev));
        QCOMPARE(reading.identity.inode, quint64(status.st_ino));
        // Both parts of the time go into one number of nanoseconds: 2 s and 5 ns give 2000000005.
        // The seconds are widened to 64 bits before the multiplication so that the product fits.
        QCOMPARE(reading.modified, qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec);
        return;
    }
    // No bytes at all, rather than an empty array, so that a failed reading cannot be taken for an
    // empty file.
    QCOMPARE(reading.bytes, std::nullopt);
    // UnitFile below opens Hall.ini, which in the "below a file" case is a regular, readable file,
    // so the checks that follow would not apply.
    if (read != hall)
        return;
    // The store's operations, as the start-up reads a unit file.
    QString message, explanation;
    try {
        UnitFile(QStringLiteral("Hall.ini")).deviceNames();
    } catch (const FileNotFoundError &error) {
        message = error.message();
        explanation = error.explanation();
        // Which of the two errors arrives must agree with the reading made above. Within the first
        // one, isMissing() is true just for the row where nothing stands at the name; a pipe or a
        // folder gives the same error without it.
        QVERIFY(reading.problem.meansNoFile());
        QCOMPARE(error.isMissing(), entry == u"nothing");
    } catch (const ReadError &error) {
        message = error.message();
        explanation = message;
        QVERIFY(!reading.problem.meansNoFile());
        QCOMPARE(error.reason(), reason);
    }
    // Where no regular file is found, the message is the short fixed text and the explanation
    // carries path and reason. For the other error both texts are the same.
    QCOMPARE(message, reading.problem.meansNoFile() ? QStringLiteral("File Not Found") : explanation);
    QCOMPARE(explanation, QStringLiteral("Unable to read %1: %2").arg(hall, reason));
}

void TestStoreFiles::carriesFileNamesByTheirBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ASCII") << QByteArray("Hall.ini") << "Hall.ini";
    QTest::newRow("UTF-8") << QByteArray("Z\xc3\xbcrich.ini") << QString::fromUtf8("Z\xc3\xbcrich.ini");
    // The byte FC is not valid UTF-8, so it is shown by its single-byte meaning. The result looks
    // exactly like the UTF-8 row above although the bytes on disk differ.
    QTest::newRow("Latin-1") << QByteArray("Z\xfcrich.ini") << QString::fromUtf8("Z\xc3\xbcrich.ini");
    // These two bytes are control codes in Latin-1 but the euro sign and a capital Y with
    // diaeresis in Windows-1252, so the row fixes which of the two tables is used for display.
    QTest::newRow("Windows-1252 only") << QByteArray("\x80 \x9f") << QString::fromUtf8("\xe2\x82\xac \xc5\xb8");
    // The choice is made for each piece and not for the whole name: C3 A4 is valid and becomes one
    // letter, and the lone E4 after it becomes the same letter through the single-byte table.
    QTest::newRow("UTF-8 beside Latin-1") << QByteArray("\xc3\xa4\xe4") << QString::fromUtf8("\xc3\xa4\xc3\xa4");
    // The literal is split after the escape because a hex escape takes as many hex digits as
    // follow, and the letter b is one of them.
    QTest::newRow("lone continuation byte") << QByteArray("a\x80" "b") << QString::fromUtf8("a\xe2\x82\xac" "b");
    // C0 AF has the shape of a two-byte sequence but encodes a character that fits in one byte.
    // Strict UTF-8 forbids this, so each byte is shown on its own; the next two rows do the same
    // for a surrogate and for a value past the end of Unicode.
    QTest::newRow("overlong form") << QByteArray("\xc0\xaf") << QString::fromUtf8("\xc3\x80\xc2\xaf");
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QString::fromUtf8("\xc3\xad\xc2\xa0\xe2\x82\xac");
    // Byte 90 has no character in Windows-1252 and is shown as the control code U+0090, while each
    // 80 becomes a euro sign.
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QString::fromUtf8("\xc3\xb4\xc2\x90\xe2\x82\xac\xe2\x82\xac");
    // E2 82 would need a third byte, so both are shown singly: an a with circumflex and a low
    // quotation mark.
    QTest::newRow("cut sequence at the end") << QByteArray("x\xe2\x82") << QString::fromUtf8("x\xc3\xa2\xe2\x80\x9a");
    // The mark is part of the file's name and has to survive. A decoder that dropped it, as is
    // common at the start of a text, would later look for another file.
    QTest::newRow("a byte-order mark first") << QByteArray("\xef\xbb\xbfHall.ini") << QStringLiteral("\uFEFFHall.ini");
    QTest::newRow("a byte-order mark beside Latin-1")
        << QByteArray("\xef\xbb\xbf\xe4.ini") << QStringLiteral("\uFEFF\u00E4.ini");
}

void TestStoreFiles::carriesFileNamesByTheirBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const QString carried = NativeFileName::decode(bytes);
    // Encoding has to return the exact bytes, or the store would open or create a different file.
    // The UTF-8 and Latin-1 rows look alike on display yet encode to different bytes, so their
    // carried strings must differ. That is why the carried form and the displayed form are
    // separate.
    QCOMPARE(NativeFileName::encode(carried), bytes);
    QCOMPARE(NativeFileName::forDisplay(carried), shown);
}

// This main function creates a QCoreApplication, so the tests need no display. The .moc file is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestStoreFiles)
#include "tst_storefiles.moc"
