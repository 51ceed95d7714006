// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// The save and the reading on Windows, through Windows' own calls: what the
// save refuses, what it keeps of the file it replaces, what it does where the
// replacement fails halfway, and how the store reads and lists files there.
#include "support/ScratchInstallation.h"

#include "store/DirectoryListing.h"
#include "store/FileReplacer.h"
#include "store/HeldFile.h"
#include "store/RegularFileReader.h"
#include "store/StoreError.h"
#include "store/TemporaryFileName.h"
#include "win32/SystemErrorText.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <optional>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

using LineEnds = ScratchInstallation::LineEnds;
using Start = ScratchInstallation::Start;

namespace {

// The device name and a section name both hold "Pump", which matters where a test replaces that
// word: it changes in two places.
const QByteArray kUnit = "[general]\r\nNumberOf=1\r\n[device0]\r\nDeviceName=Pump\r\nAlarmModes=1\r\n"
                         "[PumpLimits0]\r\npriority=1\r\n";
// Differs from kUnit in one byte and has the same length, so only a comparison of content tells an
// old file from a saved one. The copy is needed because replace() changes the array it is called
// on.
const QByteArray kSaved = QByteArray(kUnit).replace("AlarmModes=1", "AlarmModes=2");
const QString kHall = QStringLiteral("kelvora/surveillanceunits/Hall.ini");
const QString kShownHall = QStringLiteral("kelvora\\surveillanceunits\\Hall.ini");

// Resolves against the current directory at the time of the call, so a relative path here means
// the same file as one given to Qt. A path that is already absolute only has its separators turned
// into backslashes, so callers may pass either kind.
std::wstring wide(const QString &path)
{
    return QDir::toNativeSeparators(QDir::current().absoluteFilePath(path)).toStdWString();
}

// What a save of a file to bytes says, or nothing: the file found and read
// as a save of the store finds and reads it, then replaced.
std::optional<QString> save(const QString &path, const QByteArray &bytes, const FileReplacer &replacer = FileReplacer())
{
    try {
        // A missing file is no error at this point: the tests save Hall.ini where there is none
        // and expect success. The bytes read go to replace() along with the new ones, as the
        // save's record of what it found.
        const HeldFile file = HeldFile::find(path);
        replacer.replace(file, bytes, file.read());
    } catch (const WriteError &error) {
        // Only WriteError becomes a message to compare. An exception of an unrelated type leaves
        // this function and ends the test that called it.
        return error.message();
    }
    return std::nullopt;
}

// What a save of Hall.ini to kSaved says, or nothing.
std::optional<QString> saveHall(const FileReplacer &replacer = FileReplacer())
{
    return save(kHall, kSaved, replacer);
}

// A name in the folder that a save holds, as a path.
std::wstring inFolder(const HeldFolder &folder, const QString &name)
{
    return wide(QDir(folder.path()).filePath(name));
}

// A handle that another program holds on a file.
class HeldOpen {
public:
    // Asks for both reading and writing, so Windows lets a second opener in only if that opener
    // shares both in turn, whatever the sharing given here allows. OPEN_EXISTING makes nothing: on
    // a missing file the handle is invalid, which is why callers check isOpen() first.
    HeldOpen(const QString &path, DWORD sharing)
        : handle(CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~HeldOpen()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
    // A copy would close the same handle a second time, when the value may already belong to
    // something else.
    HeldOpen(const HeldOpen &) = delete;
    HeldOpen &operator=(const HeldOpen &) = delete;
    bool isOpen() const { return handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle;
};

// The file's access list in the security descriptor language, and whether it
// keeps out its folder's entries.
QString accessListOf(const QString &path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Points into the descriptor's own memory, so it is not freed by itself and must not be used
    // after the descriptor is released.
    PACL list = nullptr;
    if (GetNamedSecurityInfoW(wide(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list,
                              nullptr, &descriptor)
        != ERROR_SUCCESS)
        return QStringLiteral("<none>");
    wchar_t *text = nullptr;
    QString result = QStringLiteral("<unconvertible>");
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                             &text, nullptr)) {
        result = QString::fromWCharArray(text);
        LocalFree(text);
    }
    // Windows allocates the descriptor and the text separately, and each is given back with
    // LocalFree once its content has been copied into the QString.
    LocalFree(descriptor);
    return result;
}

// Gives the user's SID in its "S-1-..." form, ready to be put into an access list, or an empty
// string if any call fails.
QString currentUserSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return QString();
    // Windows writes a TOKEN_USER and, behind it, the SID that its pointer refers to, so the
    // buffer must outlive the conversion. A SID takes at most 68 bytes, so 256 are enough for
    // both, and the alignment makes the cast below valid.
    alignas(TOKEN_USER) BYTE buffer[256];
    DWORD length = 0;
    QString sid;
    wchar_t *text = nullptr;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length)
        && ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(buffer)->User.Sid, &text)) {
        sid = QString::fromWCharArray(text);
        LocalFree(text);
    }
    CloseHandle(token);
    return sid;
}

bool setAccessList(const QString &path, const wchar_t *sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    // Sets the access list alone; owner and group stay as they are. The result is kept in a
    // variable because the descriptor must be freed before returning.
    const bool set = SetFileSecurityW(wide(path).c_str(), DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    return set;
}

FILETIME creationTimeOf(const QString &path)
{
    // Zeroed first, so that a failed lookup gives a time of zero and not whatever was on the
    // stack.
    WIN32_FILE_ATTRIBUTE_DATA data {};
    GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data);
    return data.ftCreationTime;
}

// Where the lookup fails this gives INVALID_FILE_ATTRIBUTES, in which all 32 bits are set.
DWORD attributesOf(const QString &path)
{
    return GetFileAttributesW(wide(path).c_str());
}

} // namespace

// Qt Test calls the private slots in the order declared, and runs a slot once for each row of the
// slot with the same name and "_data". Each test makes its own ScratchInstallation before it
// touches a path, as the relative paths depend on it, and so no test relies on files left by
// another.
class TestWindowsSave : public QObject {
    Q_OBJECT

private slots:
    void replacesAndLeavesNothingBeside();
    void createsNewFileWithoutReplacing();
    void refusesTheNameChangedSinceTheReading_data();
    void refusesTheNameChangedSinceTheReading();
    void refusesFileHeldOpenWithoutDeleteSharing_data();
    void refusesFileHeldOpenWithoutDeleteSharing();
    void refusesReadOnlyAttribute();
    void keepsAccessListAndAttributes();
    void keepsCreationTime();
    void checksTheFileAfterAFailedReplacement_data();
    void checksTheFileAfterAFailedReplacement();
    void sweepsStaleTemporaryFiles();
    void savesBelowLongPaths();
    void readsOnlyRegularFilesWithinTheBound();
    void listsEveryEntry();
};

void TestWindowsSave::replacesAndLeavesNothingBeside()
{
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), kUnit);
    QCOMPARE(saveHall(), std::nullopt);
    QCOMPARE(sandbox.readUnit(QStringLiteral("Hall.ini")), kSaved);
    // The file aside and the temporary file are gone.
    QCOMPARE(sandbox.unitDirectory(), QStringList{"Hall.ini"});
}

void TestWindowsSave::createsNewFileWithoutReplacing()
{
    // A new file is moved into place only where its name is free; a file that
    // another program put there meanwhile is kept, and the save says so.
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    // The configuration starts without Hall.ini, so this save takes the path for a new file.
    QCOMPARE(saveHall(), std::nullopt);
    QCOMPARE(sandbox.readUnit(QStringLiteral("Hall.ini")), kSaved);
    QCOMPARE(sandbox.unitDirectory(), QStringList{"Hall.ini"});

    // The other program comes between the last look and the rename itself.
    sandbox.remove(kHall);
    const QByteArray other = "[general]\r\nNumberOf=0\r\n";
    // Starts as true so that the check below also fails if the save never reaches the callback.
    bool replacedAnything = true;
    // Stands in for the rename step of the save. It first takes the target name, as another
    // program would, and then makes the real rename with the flag it was given, so the refusal
    // comes from Windows and is not simulated.
    const FileReplacer racing([&](const HeldFolder &folder, const QString &from, const QString &to, bool replaceExisting) {
        replacedAnything = replaceExisting;
        QFile file(QString::fromStdWString(inFolder(folder, to)));
        if (!file.open(QIODevice::NewOnly) || file.write(other) != other.size())
            qFatal("the other program could not write");
        // Closed before the rename, so that the rename fails because the name is taken and not
        // because a handle is still open.
        file.close();
        return folder.rename(from, to, replaceExisting);
    });
    const std::optional<QString> refused = saveHall(racing);
    QVERIFY(!replacedAnything);
    QCOMPARE(refused, "Unable to write to " + kShownHall + ": another program created it after the save had found "
                                                           "none, so nothing was written; show it and save anew");
    QCOMPARE(sandbox.readUnit(QStringLiteral("Hall.ini")), other);
    QCOMPARE(sandbox.unitDirectory(), QStringList{"Hall.ini"});
}

void TestWindowsSave::refusesTheNameChangedSinceTheReading_data()
{
    // What another program does to Hall.ini once the save has read it and
    // written its temporary file, and what the save then says after
    // "Unable to write to kelvora\...\Hall.ini: ", leaving what the other
    // program made: the file's volume and index, its time and size tell.
    QTest::addColumn<QString>("doing");
    QTest::addColumn<QString>("refusal");
    // The end of the message for the cases where something is still there to be shown. The row for
    // the removed file has a text of its own, since nothing is left to show.
    const QString again = QStringLiteral(" after the save had read it, so nothing was written; show it again and save anew");
    QTest::newRow("another file renamed over it") << "rename over" << "another program replaced it" + again;
    // Writing in place keeps the file's volume and index, so here the size and time must tell the
    // change.
    QTest::newRow("written in place, longer") << "write in place" << "another program changed it" + again;
    QTest::newRow("removed") << "remove"
                             << "another program removed it after the save had read it, so nothing was written";
    QTest::newRow("a folder in its place") << "folder" << "another program replaced it" + again;
}

void TestWindowsSave::refusesTheNameChangedSinceTheReading()
{
    QFETCH(QString, doing);
    QFETCH(QString, refusal);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), kUnit);
    // Replaces both occurrences of "Pump", each 6 bytes longer, so the other program's file is 12
    // bytes longer than the one read.
    const QByteArray other = QByteArray(kUnit).replace("Pump", "Other pump");
    const auto write = [&](const QString &path, QIODevice::OpenMode mode) {
        QFile file(path);
        if (!file.open(mode) || file.write(other) != other.size())
            qFatal("the other program could not write %s", qPrintable(path));
    };
    // A callable without parameters is the other hook of FileReplacer: it runs between the reading
    // and the replacement, and the rename itself stays the real one.
    const FileReplacer replacer([&] {
        const QString hall = QDir::current().absoluteFilePath(kHall);
        if (doing == u"rename over") {
            // The new content is written under a second name first, so that the file which then
            // takes the name Hall.ini is a different file with an index of its own. The move uses
            // up Hall.new, which is why the listing below must not show it.
            const QString aside = QDir::current().absoluteFilePath(QStringLiteral("kelvora/surveillanceunits/Hall.new"));
            write(aside, QIODevice::NewOnly);
            if (!MoveFileExW(wide(aside).c_str(), wide(hall).c_str(), MOVEFILE_REPLACE_EXISTING))
                qFatal("the other program could not rename");
        } else if (doing == u"write in place") {
            // Truncating and writing keeps the same file under the name, in contrast to the rename
            // above.
            write(hall, QIODevice::WriteOnly | QIODevice::Truncate);
        } else if (!DeleteFileW(wide(hall).c_str()) || (doing == u"folder" && !CreateDirectoryW(wide(hall).c_str(), nullptr))) {
            qFatal("the other program could not remove");
        }
    });
    QCOMPARE(saveHall(replacer), "Unable to write to " + kShownHall + ": " + refusal);
    if (doing == u"remove") {
        // The save must not bring back a file that was removed, nor leave its temporary file.
        QCOMPARE(sandbox.unitDirectory(), QStringList());
    } else {
        QCOMPARE(sandbox.unitDirectory(), QStringList{"Hall.ini"});
        // A folder has no bytes to compare; for it the listing alone shows that the entry is still
        // there.
        if (doing != u"folder")
            QCOMPARE(sandbox.readUnit(QStringLiteral("Hall.ini")), other);
    }
}

void TestWindowsSave::refusesFileHeldOpenWithoutDeleteSharing_data()
{
    // What the save says after "Unable to write to kelvora\...\Hall.ini: ";
    // empty where it saves. A program that shares not even reading keeps the
    // save from reading the file at all, and Windows' own words say so.
    QTest::addColumn<DWORD>("sharing");
    QTest::addColumn<QString>("refusal");
    // The words of Windows are filled in here from the error code, so the rows hold whatever the
    // system's language makes of it.
    const QString heldOpen = QStringLiteral("another program has it open and does not let it be replaced (%1); "
                                            "nothing was changed, so close it in that program and save again")
                                 .arg(SystemErrorText::of(ERROR_SHARING_VIOLATION));
    // The save gets as far as the replacement here only because it reads the file while sharing
    // writing; a reader that did not would be turned away by the write access of the other handle,
    // with the shorter message of the row "nothing shared".
    QTest::newRow("reading and writing shared, removal not") << DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE) << heldOpen;
    QTest::newRow("reading shared") << DWORD(FILE_SHARE_READ) << heldOpen;
    QTest::newRow("nothing shared") << DWORD(0) << SystemErrorText::of(ERROR_SHARING_VIOLATION);
    // Sharing removal is what lets a file be replaced while open, so the save goes through with
    // the other handle still held.
    QTest::newRow("everything shared") << DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE) << QString();
}

void TestWindowsSave::refusesFileHeldOpenWithoutDeleteSharing()
{
    QFETCH(DWORD, sharing);
    QFETCH(QString, refusal);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), kUnit);
    std::optional<QString> message;
    {
        // The block ends the other program's hold before the file is read back. In the row that
        // shares nothing, the checks below could not open the file otherwise.
        const HeldOpen other(kHall, sharing);
        QVERIFY(other.isOpen());
        message = saveHall();
    }
    if (refusal.isEmpty()) {
        QCOMPARE(message, std::nullopt);
        QCOMPARE(sandbox.readUnit(QStringLiteral("Hall.ini")), kSaved);
    } else {
        QCOMPARE(message, "Unable to write to " + kShownHall + ": " + refusal);
        QCOMPARE(sandbox.readUnit(QStringLiteral("Hall.ini")), kUnit);
    }
    QCOMPARE(sandbox.unitDirectory(), QStringList{"Hall.ini"});
}

void TestWindowsSave::refusesReadOnlyAttribute()
{
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), kUnit);
    QVERIFY(SetFileAttributesW(wide(kHall).c_str(), FILE_ATTRIBUTE_READONLY));
    // Taken in full before the save, so that the later comparison covers each attribute and not
    // just the read-only one.
    const DWORD attributes = attributesOf(kHall);
    QVERIFY(attributes & FILE_ATTRIBUTE_READONLY);
    QCOMPARE(saveHall(), "Unable to write to " + kShownHall + ": the file is read-only");
    QCOMPARE(sandbox.readUnit(QStringLiteral("Hall.ini")), kUnit);
    QCOMPARE(attributesOf(kHall), attributes);
    QCOMPARE(sandbox.unitDirectory(), QStringList{"Hall.ini"});
    // Windows does not delete a read-only file, so the attribute is taken off again once it has
    // been checked.
    QVERIFY(SetFileAttributesW(wide(kHall).c_str(), FILE_ATTRIBUTE_NORMAL));
}

void TestWindowsSave::keepsAccessListAndAttributes()
{
    // An access list of the file's own, which no new file in the folder gets:
    // the system and this user, nobody else.
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), kUnit);
    // A file made the ordinary way in the same folder, to show which access list a new file gets
    // there.
    sandbox.writeUnit(QStringLiteral("Fresh.ini"), kUnit);
    const QString fresh = accessListOf(QStringLiteral("kelvora/surveillanceunits/Fresh.ini"));
    // Read from the left: "D:" begins the access list, "P" keeps out inherited entries, and each
    // "(A;;FA;;;...)" allows full file access to one account, first SY for the local system, then
    // the user's SID.
    const QString own = QStringLiteral("D:P(A;;FA;;;SY)(A;;FA;;;%1)").arg(currentUserSid());
    // The cast holds on Windows, where wchar_t is 16 bits wide like QString's characters.
    QVERIFY(setAccessList(kHall, reinterpret_cast<const wchar_t *>(own.utf16())));
    const QString accessList = accessListOf(kHall);
    // Without this difference, a save that simply gave the file a new file's access list would
    // pass the comparison below.
    QVERIFY2(accessList != fresh, qPrintable(accessList));
    QVERIFY(SetFileAttributesW(wide(kHall).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));

    QCOMPARE(saveHall(), std::nullopt);
    QCOMPARE(sandbox.readUnit(QStringLiteral("Hall.ini")), kSaved);
    QCOMPARE(accessListOf(kHall), accessList);
    // An exact comparison: neither attribute may be lost and no other may be added.
    QCOMPARE(attributesOf(kHall), DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    QCOMPARE(sandbox.unitDirectory(), (QStringList{"Fresh.ini", "Hall.ini"}));
}

void TestWindowsSave::keepsCreationTime()
{
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), kUnit);
    // A day before it was made, which no new file has.
    FILETIME created = creationTimeOf(kHall);
    // A FILETIME is one 64-bit number in two halves. Joining them lets the subtraction borrow from
    // the high half; splitting them again gives the form the calls take.
    ULARGE_INTEGER earlier {{created.dwLowDateTime, created.dwHighDateTime}};
    // The unit is 100 nanoseconds, 10,000,000 to a second, so a day is 864,000,000,000 of them.
    earlier.QuadPart -= 24ull * 3600 * 10'000'000;
    created = FILETIME{earlier.LowPart, earlier.HighPart};
    // The right to write attributes is all that SetFileTime needs, so the content is not opened
    // for writing.
    const HANDLE file = CreateFileW(wide(kHall).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(file != INVALID_HANDLE_VALUE);
    SetFileTime(file, &created, nullptr, nullptr);
    CloseHandle(file);
    // Read back before the save, so that a file system which drops the time is not taken for a
    // save that lost it.
    const FILETIME set = creationTimeOf(kHall);
    if (CompareFileTime(&set, &created) != 0)
        QSKIP("this file system keeps no creation time that a program sets (Wine on Linux)");

    QCOMPARE(saveHall(), std::nullopt);
    const FILETIME after = creationTimeOf(kHall);
    QCOMPARE(CompareFileTime(&after, &created), 0);
}

void TestWindowsSave::checksTheFileAfterAFailedReplacement_data()
{
    // What ReplaceFileW leaves where it fails: with ERROR_UNABLE_TO_MOVE_REPLACEMENT
    // both files keep their names; with ..._2 the file is aside and has no
    // name of its own any more.
    QTest::addColumn<DWORD>("error");
    QTest::addColumn<bool>("movesAside");
    QTest::addColumn<bool>("putBackFails");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("message"); // after "Unable to write to kelvora\...\Hall.ini: "
    QTest::addColumn<QString>("kept");

    // The %1 stays open here; the test fills it with the words of Windows for the row's error
    // code.
    const QString moveFailed = QStringLiteral("the share refused to replace it (%1)");
    // An empty message stands for Windows' own text for the error and nothing more, as the file
    // never moved and there is nothing to add.
    QTest::newRow("nothing moved") << DWORD(ERROR_UNABLE_TO_MOVE_REPLACEMENT) << false << false << kUnit
                                   << QString() << QString();
    QTest::newRow("the file moved aside, then put back")
        << DWORD(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) << true << false << kUnit
        << moveFailed + QStringLiteral("; the file was put back as it was") << QString();
    // "<absent>" is what the sandbox reads for a file that is not there. The message has a second
    // place, %2, for the error that stopped the putting back.
    QTest::newRow("the file moved aside, and every move fails after it")
        << DWORD(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) << true << true << QByteArray("<absent>")
        << moveFailed + QStringLiteral(" and removed it; it could not be put back (%2), so its content is kept in "
                                       "kelvora\\surveillanceunits\\.kelvora-kept-Hall.ini")
        << QStringLiteral(".kelvora-kept-Hall.ini");
}

void TestWindowsSave::checksTheFileAfterAFailedReplacement()
{
    QFETCH(DWORD, error);
    QFETCH(bool, movesAside);
    QFETCH(bool, putBackFails);
    QFETCH(QByteArray, after);
    QFETCH(QString, message);
    QFETCH(QString, kept);
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), kUnit);
    const QString aside = QStringLiteral("kelvora/surveillanceunits/.moved-aside");
    // Tells the first rename, the replacement itself, from those the save makes afterwards to put
    // things right.
    int calls = 0;
    const FileReplacer replacer([&](const HeldFolder &folder, const QString &from, const QString &to,
                                    bool replaceExisting) {
        if (calls++ == 0) {
            if (!replaceExisting)
                qFatal("a replacement was not asked for");
            // Brings about the state that the error code claims, so that the save finds the name
            // really empty. The flags of 0 make the move fail if .moved-aside already exists.
            if (movesAside && !MoveFileExW(inFolder(folder, to).c_str(), wide(aside).c_str(), 0))
                qFatal("the file could not be moved aside");
            // Set last, because the move above may change the thread's last error, and the save is
            // to find the row's code after the -1.
            SetLastError(error);
            return -1;
        }
        // From the second call on, each rename through this callback fails in this row. The kept
        // copy must therefore get its name without it.
        if (putBackFails) {
            SetLastError(ERROR_ACCESS_DENIED);
            return -1;
        }
        return folder.rename(from, to, replaceExisting);
    });
    const std::optional<QString> refused = saveHall(replacer);
    QVERIFY(refused);
    wchar_t text[512] {};
    // Asks Windows for the text independently of SystemErrorText, then takes off the line end and
    // one full stop: "Access is denied.\r\n" becomes "Access is denied".
    const auto windowsText = [&](DWORD code) {
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, 512, nullptr);
        QString shown = QString::fromWCharArray(text).trimmed();
        return shown.endsWith(u'.') ? shown.chopped(1) : shown;
    };
    // arg() fills the lowest number present, so this call takes %1 and leaves %2 for the next one.
    QString expected = message.isEmpty() ? windowsText(error) : message.arg(windowsText(error));
    if (expected.contains(u"%2"))
        expected = expected.arg(windowsText(ERROR_ACCESS_DENIED));
    QCOMPARE(*refused, "Unable to write to " + kShownHall + ": " + expected);
    QCOMPARE(sandbox.readUnit(QStringLiteral("Hall.ini")), after);
    QStringList entries;
    // The moved file stays where it is even in the row where Hall.ini is put back: the save writes
    // the old bytes anew from what it had read, and does not look for the file that Windows moved.
    if (movesAside)
        entries << QStringLiteral(".moved-aside");
    if (!kept.isEmpty())
        entries << kept;
    if (after != "<absent>")
        entries << QStringLiteral("Hall.ini");
    // Both lists are sorted in the same way, so the order in which the folder is listed does not
    // matter.
    entries.sort(Qt::CaseInsensitive);
    QStringList left = sandbox.unitDirectory();
    left.sort(Qt::CaseInsensitive);
    QCOMPARE(left, entries);
    if (!kept.isEmpty())
        QCOMPARE(sandbox.readUnit(kept), kUnit);
}

void TestWindowsSave::sweepsStaleTemporaryFiles()
{
    // A writer that died left its temporary file ten minutes ago and more; a
    // live one's is younger. A kept copy is the operator's to remove.
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    sandbox.writeUnit(QStringLiteral("Hall.ini"), kUnit);
    const QString stale = QStringLiteral(".kelvora-write-aB3xY9");
    const QString live = QStringLiteral(".kelvora-write-Qr7Tu2");
    const QString keptCopy = TemporaryFileName::keptCopy(QStringLiteral("Office.ini"), 0);
    for (const QString &name : {stale, live, keptCopy})
        sandbox.writeUnit(name, "left behind");
    // Checks that both names have the form the sweep looks for. Otherwise the younger file might
    // survive because of its name and not because of its age.
    QVERIFY(TemporaryFileName::isWriteFile(stale) && TemporaryFileName::isWriteFile(live));
    const HANDLE file = CreateFileW(wide("kelvora/surveillanceunits/" + stale).c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(file != INVALID_HANDLE_VALUE);
    FILETIME now {};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER old {{now.dwLowDateTime, now.dwHighDateTime}};
    // 11 minutes in units of 100 nanoseconds, 6,600,000,000 of them: one minute past the age of
    // ten minutes. The other files keep the time at which they were just written.
    old.QuadPart -= 11ull * 60 * 10'000'000;
    const FILETIME written {old.LowPart, old.HighPart};
    QVERIFY(SetFileTime(file, nullptr, nullptr, &written));
    CloseHandle(file);

    // There is no separate call for the sweep: an ordinary save of Hall.ini clears the folder it
    // writes to.
    QCOMPARE(saveHall(), std::nullopt);
    QStringList left = sandbox.unitDirectory();
    left.sort(Qt::CaseInsensitive);
    QStringList expected{live, keptCopy, QStringLiteral("Hall.ini")};
    expected.sort(Qt::CaseInsensitive);
    QCOMPARE(left, expected);
}

void TestWindowsSave::savesBelowLongPaths()
{
    // Folders whose names take the file's path past 260 characters, the old
    // limit of Windows' calls.
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    // Each name has 120 characters, well within the 255 that a single name may have, so only the
    // whole path is too long. The relative path to Hall.ini comes to 276 characters before the
    // sandbox's own folder is added.
    const QString folder = QStringLiteral("kelvora/surveillanceunits/") + QString(120, u'a') + u'/' + QString(120, u'b');
    const QString path = folder + QStringLiteral("/Hall.ini");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir::current().absoluteFilePath(path).size() > 300);
    // The first save creates the file and the second replaces it, so both ways of writing are
    // tried at this length.
    QCOMPARE(save(path, kUnit), std::nullopt);
    QCOMPARE(RegularFileReader::read(path), std::optional<QByteArray>(kUnit));
    QCOMPARE(save(path, kSaved), std::nullopt);
    QCOMPARE(RegularFileReader::read(path), std::optional<QByteArray>(kSaved));
    QCOMPARE(DirectoryListing::names(folder), std::optional<QStringList>(QStringList{"Hall.ini"}));
}

void TestWindowsSave::readsOnlyRegularFilesWithinTheBound()
{
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    // A folder, a missing file and a missing parent all give no value and no exception. ReadError
    // is for a file that is there and cannot be read.
    QCOMPARE(RegularFileReader::read(QStringLiteral("kelvora/surveillanceunits")), std::nullopt);
    QCOMPARE(RegularFileReader::read(QStringLiteral("kelvora/surveillanceunits/Missing.ini")), std::nullopt);
    QCOMPARE(RegularFileReader::read(QStringLiteral("kelvora/missing/Missing.ini")), std::nullopt);

    // A file held open without read sharing cannot be read: the message says why.
    sandbox.writeUnit(QStringLiteral("Hall.ini"), kUnit);
    {
        const HeldOpen other(kHall, 0);
        QVERIFY(other.isOpen());
        try {
            RegularFileReader::read(kHall);
            // Reached only if the reading did not throw; the macro records the failure and leaves
            // the test.
            QFAIL("a file held open without read sharing was read");
        } catch (const ReadError &error) {
            QVERIFY2(error.message().startsWith("Unable to read " + kShownHall + ": "), qPrintable(error.message()));
        }
    }
    // The same file reads well once the other handle is closed, so the refusal above was due to
    // that handle alone.
    QCOMPARE(RegularFileReader::read(kHall), std::optional<QByteArray>(kUnit));

    // A sparse file past the bound is refused without its bytes being read.
    const QString huge = QStringLiteral("kelvora/surveillanceunits/Huge.ini");
    // Shares nothing, so it must be closed before the reading below, which would otherwise fail
    // for being locked out and not for the size.
    const HANDLE file = CreateFileW(wide(huge).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    QVERIFY(file != INVALID_HANDLE_VALUE);
    DWORD returned = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER size {};
    // One byte past the bound: 256 MiB are 268,435,456 bytes, so the file has 268,435,457, the
    // number the message must show.
    size.QuadPart = RegularFileReader::maxBytes + 1;
    // Moving the pointer past the end changes nothing by itself; SetEndOfFile then makes that
    // position the file's length without any bytes being written.
    QVERIFY(SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && SetEndOfFile(file));
    CloseHandle(file);
    try {
        RegularFileReader::read(huge);
        QFAIL("a file past the bound was read");
    } catch (const ReadError &error) {
        QCOMPARE(error.message(), "Unable to read kelvora\\surveillanceunits\\Huge.ini: it holds 268435457 bytes, more "
                                  "than the 268435456 bytes (256 MiB) that the console reads of a file");
    }
}

void TestWindowsSave::listsEveryEntry()
{
    // Hidden and system entries, folders, and names of any script; no "." or "..".
    ScratchInstallation sandbox(LineEnds::AsGiven, Start::EmptyConfiguration);
    const QString greek = QStringLiteral("Κέντρο.ini");
    for (const QString &name : {QStringLiteral("Hall.ini"), greek, QStringLiteral("Hidden.ini")})
        sandbox.writeUnit(name, kUnit);
    QVERIFY(SetFileAttributesW(wide("kelvora/surveillanceunits/Hidden.ini").c_str(),
                               FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    QVERIFY(QDir().mkpath(QStringLiteral("kelvora/surveillanceunits/Annex")));
    std::optional<QStringList> names = DirectoryListing::names(QStringLiteral("kelvora/surveillanceunits"));
    QVERIFY(names);
    names->sort(Qt::CaseInsensitive);
    QStringList expected{QStringLiteral("Annex"), QStringLiteral("Hall.ini"), QStringLiteral("Hidden.ini"), greek};
    expected.sort(Qt::CaseInsensitive);
    QCOMPARE(*names, expected);
    // A missing folder and a path that is a file both give no value, which a caller can tell from
    // a list.
    QCOMPARE(DirectoryListing::names(QStringLiteral("kelvora/missing")), std::nullopt);
    QCOMPARE(DirectoryListing::names(QStringLiteral("kelvora/surveillanceunits/Hall.ini")), std::nullopt);
    // The name must also work for opening, so a listing that garbled the Greek letters would not
    // be the only thing noticed.
    QCOMPARE(RegularFileReader::read("kelvora/surveillanceunits/" + greek), std::optional<QByteArray>(kUnit));
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc output is included
// after it because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestWindowsSave)
#include "tst_windowssave.moc"
