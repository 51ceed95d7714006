// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/GUIControl.h"

#include "store/ConfigFileNames.h"
#include "store/ConfigPath.h"
#include "store/DirectoryListing.h"
#include "store/FileReplacer.h"
#include "store/FoldedName.h"
#include "store/IntegerText.h"
#include "store/NativeFileName.h"
#include "store/ProfileEditor.h"
#include "store/ProfileFile.h"
#include "store/RecentParse.h"
#include "store/RecordDefinition.h"
#include "store/RecordReader.h"
#include "store/RecordWriter.h"
#include "store/RegularFileReader.h"
#include "store/StoreError.h"
#include "store/TemporaryFileName.h"
#include "store/TextEncoding.h"
#include "store/ValueDigest.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <future>
#include <limits>
#include <span>

namespace {

const QString kFileNotFound = QStringLiteral("File Not Found");
const QString kTargetFileNotFound = QStringLiteral("File Not found");
const QString kGeneral = QStringLiteral("general");
const QString kNumberOf = QStringLiteral("NumberOf");
const QString kAlarmModes = QStringLiteral("AlarmModes");
const QString kDeviceName = QStringLiteral("DeviceName");

// A count beyond this describes no real installation; its records would not
// fit in memory, so it is refused rather than followed.
constexpr qint32 kMaxRecords = 1'000'000;

// One for the process, as its parse serves any file that holds the same
// bytes. The store runs on one thread; a save's second thread never uses it.
RecentParse &recentParse()
{
    static RecentParse parses;
    return parses;
}

// A file below ./kelvora, read once for one operation. Throws ReadError for a
// file whose text cannot be decoded, which is then neither read nor written.
struct ConfigFile {
    // bytes: the file's content as read, or nothing where there is no file yet.
    ConfigFile(QString filePath, std::optional<QByteArray> bytes)
        : path(std::move(filePath)), read(std::move(bytes)), parsed(recentParse().of(read.value_or(QByteArray())))
    {
        if (!parsed->isDecodable()) {
            throw ReadError(QStringLiteral("Unable to read %1: %2")
                                .arg(ConfigPath::displayName(path), ProfileFile::undecodableReason()));
        }
    }

    const ProfileFile &profile() const { return *parsed; }

    QString path;
    // As the file held them, which a failed replacement puts back: a UTF-16
    // file is parsed in another form.
    std::optional<QByteArray> read;
    std::shared_ptr<const ProfileFile> parsed;
};

ConfigFile readConfigFile(const QStringList &components, const QString &notFoundMessage,
                          ConfigPath::CaseRule lastRule = ConfigPath::CaseRule::ExactWins)
{
    const std::optional<QString> path = ConfigPath::find(components, lastRule);
    std::optional<QByteArray> bytes = path ? RegularFileReader::read(*path) : std::nullopt;
    if (!bytes)
        throw FileNotFoundError(notFoundMessage);
    return ConfigFile(*path, std::move(*bytes));
}

ConfigFile readUnitFile(const QString &unitFileName)
{
    // A name with a separator, "." or ".." would lead out of the unit directory.
    if (!ConfigPath::isPlainName(unitFileName))
        throw FileNotFoundError(kFileNotFound);
    return readConfigFile({ConfigFileNames::kUnitDirectory, unitFileName}, kFileNotFound);
}

qint32 numberOf(const ProfileFile &profile)
{
    return IntegerText::parse(profile.readString(kGeneral, kNumberOf, QString())).value_or(0);
}

qint32 recordCount(qint32 count, const ConfigFile &file, const QString &key)
{
    if (count > kMaxRecords) {
        throw CountTooLargeError(QStringLiteral("%1 of %2 is too large: %3")
                                     .arg(key, ConfigPath::displayName(file.path))
                                     .arg(count));
    }
    return count;
}

QString numbered(const QString &name, qint64 number)
{
    return name + QString::number(number);
}

// The numbers of the first and the last device sections whose DeviceName
// equals the name exactly, or -1; the scan stops at the first when asked to.
struct MatchingDevices {
    qint32 first = -1;
    qint32 last = -1;
};

MatchingDevices matchingDevices(const ConfigFile &unit, const QString &deviceName, bool firstOnly)
{
    MatchingDevices found;
    const qint32 count = recordCount(numberOf(unit.profile()), unit, kNumberOf);
    const FoldedName key(kDeviceName);
    ProfileFile::NumberedSections devices(unit.profile(), u"device");
    for (qint32 k = 0; k < count; ++k) {
        if (!unit.profile().readStringEquals(devices.find(k), key, {}, deviceName))
            continue;
        if (found.first < 0)
            found.first = k;
        found.last = k;
        if (firstOnly)
            break;
    }
    return found;
}

// The last device section whose DeviceName equals the name exactly.
QString lastDeviceSection(const ConfigFile &unit, const QString &deviceName)
{
    const qint32 last = matchingDevices(unit, deviceName, false).last;
    return last < 0 ? QString() : numbered(QStringLiteral("device"), last);
}

// The keys of a device section that the device list shows, then AlarmModes,
// with what each reads as when absent.
struct DeviceKeys {
    DeviceKeys() = default;
    DeviceKeys(const DeviceKeys &) = delete; // reads refers to the members
    DeviceKeys &operator=(const DeviceKeys &) = delete;

    const FoldedName sensorId{u"sensorID"};
    const FoldedName deviceName{kDeviceName};
    const FoldedName type{u"Type"};
    const FoldedName captionInterval{u"CaptionInterval"};
    const FoldedName alarmModes{kAlarmModes};
    const QString zero = QStringLiteral("0");
    const QString none;
    const ProfileFile::KeyRead reads[5] = {
        {sensorId, zero}, {deviceName, none}, {type, none}, {captionInterval, zero}, {alarmModes, zero},
    };
    std::span<const ProfileFile::KeyRead> all() const { return reads; }
};

QStringList deviceRecord(const ConfigFile &unit, qint32 k)
{
    QStringList record;
    record.reserve(5);
    unit.profile().readStrings(unit.profile().findSection(FoldedName::numbered(u"Device", k)), DeviceKeys().all(), record);
    return record;
}

// The alarm limit records named after the device, as many as AlarmModes of
// its section says; none without a section.
QStringList alarmLimits(const ConfigFile &unit, const QString &device, const QString &deviceName)
{
    if (device.isEmpty())
        return {};
    const QString modes = unit.profile().readString(device, kAlarmModes, QStringLiteral("0"));
    const std::optional<qint32> parsed = IntegerText::parse(modes);
    if (!parsed)
        throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(modes));
    const qint32 count = recordCount(*parsed, unit, kAlarmModes);
    const RecordReader limit(RecordDefinition::alarmLimit());
    QStringList limits;
    limits.reserve(qsizetype(std::max(count, 0)) * RecordDefinition::alarmLimit().fieldCount());
    for (qint32 n = 0; n < count; ++n)
        limit.read(unit.profile(), limit.find(unit.profile(), deviceName, n), limits);
    return limits;
}

// The device sections whose DeviceName reaches the alarm limit sections of
// the name: as section names are looked up, names that differ only in letter
// case or in the blanks before them name the same [<DeviceName>LimitsN].
struct DevicesOfName {
    QList<qint32> sharingLimits;
    qint32 exact = -1;     // the first whose DeviceName is the name exactly
    bool allExact = true; // whether every one of them is
};

DevicesOfName devicesOfName(const ConfigFile &unit, const QString &deviceName)
{
    DevicesOfName found;
    const qint32 count = recordCount(numberOf(unit.profile()), unit, kNumberOf);
    const FoldedName key(kDeviceName);
    const FoldedName limitsStart = FoldedName::start(deviceName);
    ProfileFile::NumberedSections devices(unit.profile(), u"device");
    for (qint32 k = 0; k < count; ++k) {
        const ProfileFile::Section *section = devices.find(k);
        if (!unit.profile().readStringStartsNamesAs(section, key, {}, limitsStart))
            continue;
        found.sharingLimits << k;
        if (!unit.profile().readStringEquals(section, key, {}, deviceName))
            found.allExact = false;
        else if (found.exact < 0)
            found.exact = k;
    }
    return found;
}

// What the page shows of device section k, as a digest: the section, its
// record, and its alarm limit records: as many as its AlarmModes says, and
// the ones the file holds in a row after them, which a save of more rows
// would overwrite. Never throws for a count that the page would refuse: the
// record holds its text.
QByteArray deviceFingerprint(const ConfigFile &unit, qint32 k, const QString &deviceName)
{
    ValueDigest digest;
    digest.add(numbered(QStringLiteral("device"), k));
    const QStringList record = deviceRecord(unit, k);
    digest.add(record);
    const qint32 modes = std::clamp(IntegerText::parse(record.value(4)).value_or(0), 0, kMaxRecords);
    const RecordReader limit(RecordDefinition::alarmLimit());
    for (qint32 n = 0; n < kMaxRecords; ++n) {
        const ProfileFile::Section *section = limit.find(unit.profile(), deviceName, n);
        if (n >= modes && !section)
            break;
        QStringList record;
        limit.read(unit.profile(), section, record);
        digest.add(record);
    }
    return digest.result();
}

ConfigFile readPriorityFile()
{
    return readConfigFile({ConfigFileNames::kConfigDirectory, ConfigFileNames::kPriorityFile}, kFileNotFound);
}

ConfigFile readAlarmTargetFile()
{
    return readConfigFile({ConfigFileNames::kConfigDirectory, ConfigFileNames::kAlarmTargetFileRead},
                          kTargetFileNotFound, ConfigPath::CaseRule::AnyCaseAlike);
}

// The NumberOf of the file at those components below ./kelvora, which its
// callers read the records up to one by one.
qint32 numberOfRecords(const QStringList &components)
{
    const ConfigFile file = readConfigFile(components, kFileNotFound,
                                           ConfigFileNames::isAlarmTargetFile(components)
                                               ? ConfigPath::CaseRule::AnyCaseAlike
                                               : ConfigPath::CaseRule::ExactWins);
    return recordCount(numberOf(file.profile()), file, kNumberOf);
}

QStringList priorityRecord(const TGUIControl &control, const RecordReader &priority, const ProfileFile &profile,
                           qint32 i)
{
    QStringList record = priority.read(profile, QString(), i);
    const std::span<const RecordField> fields = RecordDefinition::priority().fields();
    for (size_t k = 0; k < fields.size(); ++k)
        if (fields[k].isFlag)
            record[qsizetype(k)] = control.StringToBooleanString(record[qsizetype(k)]);
    return record;
}

// Record i is [Target i+1]: read in 64 bits, the record after the largest
// number is still a section name.
QStringList alarmTargetRecord(const RecordReader &target, const ProfileFile &profile, qint32 i)
{
    return target.read(profile, QString(), i);
}

// Records 0 .. count-1 of a file, all taken from one reading of it.
template <typename RecordOf>
QList<QStringList> recordsOf(qint32 count, const RecordDefinition &definition, ConfigFile (*readFile)(),
                             RecordOf recordOf)
{
    QList<QStringList> records;
    if (count <= 0)
        return records; // as no record is asked for, the file is not read
    const ConfigFile file = readFile();
    records.reserve(recordCount(count, file, kNumberOf));
    const RecordReader reader(definition);
    for (qint32 i = 0; i < count; ++i)
        records << recordOf(reader, file.profile(), i);
    return records;
}

// What the alarm target page shows of the file, as a digest: NumberOf and the
// target records up to it, and the ones the file holds in a row after them,
// which a save of more rows would overwrite.
QByteArray alarmTargetsFingerprint(const ProfileFile &profile)
{
    ValueDigest digest;
    const qint32 count = std::clamp(numberOf(profile), 0, kMaxRecords);
    digest.add(QString::number(count));
    const RecordReader target(RecordDefinition::alarmTarget());
    for (qint32 i = 0; i < kMaxRecords; ++i) {
        const ProfileFile::Section *section = target.find(profile, QString(), i);
        if (i >= count && !section)
            break;
        QStringList record;
        target.read(profile, section, record);
        digest.add(record);
    }
    return digest.result();
}

// The writes of SaveDeviceSettings: AlarmModes (the values' last) into the
// device's section, when it has one, and the alarm limit records before it
// named after the device; a part of a record left over is not written.
void setDeviceSettings(ProfileEditor &editor, const QString &device, const QString &deviceName,
                       const QStringList &values)
{
    if (!device.isEmpty())
        editor.setValue(device, kAlarmModes, values.last());
    const RecordWriter limit(editor, RecordDefinition::alarmLimit());
    const qsizetype fields = RecordDefinition::alarmLimit().fieldCount();
    const std::span<const QString> records(values.constData(), size_t(values.size() - 1));
    for (qsizetype n = 0; n < qsizetype(records.size()) / fields; ++n)
        limit.write(deviceName, n, records.subspan(size_t(n * fields), size_t(fields)));
}

QString listIndexMessage(qsizetype index)
{
    return QStringLiteral("List index out of bounds (%1)").arg(index);
}

// Replaces the file, through a temporary file beside it. The flush to disk
// keeps the processor waiting for milliseconds: the new bytes are parsed
// meanwhile, for the reading that follows a save. Where no thread can be
// started, the file is replaced after the parsing.
void replaceFile(const ConfigFile &file, const QByteArray &bytes)
{
    std::future<void> replacing = std::async(std::launch::async | std::launch::deferred,
                                             [&] { FileReplacer().replace(file.path, bytes, file.read); });
    recentParse().of(bytes);
    replacing.get();
}

void writeChanges(const ConfigFile &file, const ProfileEditor &editor)
{
    if (editor.hasChanges())
        replaceFile(file, editor.result());
}

void setCaptionInterval(ProfileEditor &editor, const QString &device, const QString &interval)
{
    editor.setValue(device, QStringLiteral("CaptionInterval"), interval);
}

// The editor's result, or nothing where it would be refused.
std::optional<QByteArray> resultUnlessRefused(const ProfileEditor &editor)
{
    try {
        return editor.result();
    } catch (const WriteError &) {
        return std::nullopt;
    }
}

// The unit file's content once the settings and then the interval (where one
// is given) are written into the device's section, as SaveDeviceSettings and
// SaveCaptionInterval write them; nothing where neither changes anything.
// Every check runs here, before a byte is written: a save refused for either
// value writes neither. The file is judged once, as both writes leave it.
std::optional<QByteArray> settingsAndInterval(const ConfigFile &unit, const ProfileEditor &settings,
                                              const QString &device, const std::optional<QString> &interval)
{
    if (!interval)
        return settings.hasChanges() ? std::optional(settings.result()) : std::nullopt;
    // A legacy file whose last non-ASCII byte the settings replace is plain
    // ASCII between the two writes, and SaveCaptionInterval would encode a
    // non-ASCII interval as UTF-8 there: so it is written into that content.
    if (!TextEncoding::isAscii(*interval) && unit.profile().encoding().kind() == TextEncoding::Kind::Windows1252
        && settings.hasChanges()) {
        const std::optional<QByteArray> between = resultUnlessRefused(settings);
        if (between
            && TextEncoding::detect(QByteArrayView(*between).sliced(unit.profile().contentBegin())).kind()
                != TextEncoding::Kind::Windows1252) {
            const ProfileFile parsed(*between);
            ProfileEditor intervalEditor(parsed, ConfigPath::displayName(unit.path));
            setCaptionInterval(intervalEditor, device, *interval);
            return intervalEditor.result();
        }
    }
    ProfileEditor both = settings;
    setCaptionInterval(both, device, *interval);
    return both.result();
}

// What a save left of the file: the bytes it replaced and wrote, or, where it
// wrote nothing, the bytes read on both sides.
void reportSaved(TGUIControl::SavedFile *saved, const ConfigFile &file, const std::optional<QByteArray> &written)
{
    if (saved)
        *saved = TGUIControl::SavedFile{file.path, file.read, written.value_or(file.read.value_or(QByteArray())),
                                        written.has_value()};
}

void writeSettingsAndInterval(const ConfigFile &unit, const ProfileEditor &settings, const QString &device,
                              const std::optional<QString> &interval, TGUIControl::SavedFile *saved = nullptr)
{
    const std::optional<QByteArray> bytes = settingsAndInterval(unit, settings, device, interval);
    if (bytes)
        replaceFile(unit, *bytes);
    reportSaved(saved, unit, bytes);
}

// Whether a key keeps its line in a save of the page: the page's value is
// what it showed, and the file still holds that (after Overwrite it may not).
bool keepsLine(const QString &value, const QString &shown, const QString &held)
{
    return value == shown && held == shown;
}

// The writes of "Save new settings" into device section k, whose record the
// file holds as given, that differ from what the page showed: AlarmModes
// where the number of records changes, each field of a record that differs
// from the shown record of its number, and every field of a record beyond
// those shown. Keys left alone keep their lines, also where the reading
// strips quotes or blanks or cuts a long value.
void setShownDeviceChanges(ProfileEditor &editor, const ConfigFile &unit, qint32 k, const QStringList &held,
                           const TGUIControl::ShownDevice &shown, const QStringList &values)
{
    const qsizetype fields = RecordDefinition::alarmLimit().fieldCount();
    const qsizetype records = (values.size() - 1) / fields;
    const qsizetype shownRecords = shown.alarmLimits.size() / fields;
    if (IntegerText::parse(values.last()) != std::optional<qint32>(qint32(shownRecords))
        || held.value(4) != shown.record.value(4))
        editor.setValue(numbered(QStringLiteral("device"), k), kAlarmModes, values.last());
    const RecordReader reader(RecordDefinition::alarmLimit());
    const RecordWriter writer(editor, RecordDefinition::alarmLimit());
    for (qsizetype n = 0; n < records; ++n) {
        QStringList heldLimits;
        if (n < shownRecords)
            reader.read(unit.profile(), reader.find(unit.profile(), shown.deviceName, n), heldLimits);
        for (qsizetype field = 0; field < fields; ++field) {
            const QString &value = values[n * fields + field];
            if (n < shownRecords && keepsLine(value, shown.alarmLimits[n * fields + field], heldLimits[field]))
                continue;
            writer.writeField(shown.deviceName, n, field, value);
        }
    }
}

// The alarm target file as a save finds it, or as the save will create it:
// a file that a write creates takes the letter case of the written name.
ConfigFile alarmTargetFileToWrite()
{
    const QString fileName = ConfigFileNames::kAlarmTargetFileWritten;
    const std::optional<QString> dir = ConfigPath::find({ConfigFileNames::kConfigDirectory});
    if (!dir || !QFileInfo(*dir).isDir()) {
        throw WriteError(QStringLiteral("Unable to write to %1: the directory does not exist")
                             .arg(QDir::toNativeSeparators(
                                 QStringList{ConfigPath::kRootName, ConfigFileNames::kConfigDirectory, fileName}.join(u'/'))));
    }
    const QString path =
        ConfigPath::findEntry(*dir, fileName, ConfigPath::CaseRule::AnyCaseAlike).value_or(*dir + u'/' + fileName);
    return ConfigFile(path, RegularFileReader::read(path));
}

// The record's values into [Target j], in record order; the index of the
// first value that the record lacks, or -1 when it has them all.
qsizetype setAlarmTarget(ProfileEditor &editor, const QStringList &values, qint32 j)
{
    const RecordWriter target(editor, RecordDefinition::alarmTarget());
    const qsizetype written = target.write(QString(), qint64(j) - 1, values);
    return written < RecordDefinition::alarmTarget().fieldCount() ? written : -1;
}

// Page row j into [Target j], where it differs from the record that the page
// showed in it (none: a row added on the page) or from what the file holds:
// only the keys that differ are written, so that a value the operator left
// alone keeps its bytes, also where the reading cut it or took its quotes
// off. A section that the file lacks is written whole.
void setChangedAlarmTarget(ProfileEditor &editor, const RecordReader &reader, const ProfileFile &profile,
                           const QStringList &values, const QStringList *shown, qint32 j)
{
    const RecordDefinition &definition = RecordDefinition::alarmTarget();
    if (values.size() < definition.fieldCount())
        throw ListIndexError(listIndexMessage(values.size()));
    const ProfileFile::Section *section = reader.find(profile, QString(), qint64(j) - 1);
    QStringList held;
    reader.read(profile, section, held);
    QList<qsizetype> changed;
    for (qsizetype k = 0; k < definition.fieldCount(); ++k)
        if (!shown || shown->value(k) != values[k] || held[k] != values[k])
            changed << k;
    if (changed.isEmpty())
        return;
    const RecordWriter target(editor, definition);
    if (!section) {
        target.write(QString(), qint64(j) - 1, values);
        return;
    }
    for (const qsizetype k : changed)
        target.writeField(QString(), qint64(j) - 1, k, values[k]);
}

// The alarm target records 0 .. count - 1 of one reading of the file, with
// the digest of what the page shows of it.
TGUIControl::AlarmTargetsReading alarmTargetsReading(const ProfileFile &profile, qint32 count, bool found)
{
    TGUIControl::AlarmTargetsReading reading;
    reading.fingerprint = alarmTargetsFingerprint(profile);
    reading.fileFound = found;
    if (count > 0) {
        reading.records.reserve(count);
        const RecordReader target(RecordDefinition::alarmTarget());
        for (qint32 i = 0; i < count; ++i)
            reading.records << alarmTargetRecord(target, profile, i);
    }
    return reading;
}

} // namespace

QString TGUIControl::CutFileExtension(const QString &text) const
{
    return ConfigFileNames::unitName(text);
}

QString TGUIControl::UnitName(const QString &unitFileName) const
{
    return CutFileExtension(UnitFileShownName(unitFileName));
}

QString TGUIControl::UnitFileShownName(const QString &unitFileName) const
{
    return NativeFileName::forDisplay(unitFileName);
}

QString TGUIControl::StringToBooleanString(const QString &text) const
{
    return text == u"0" ? QStringLiteral("false") : QStringLiteral("true");
}

QStringList TGUIControl::GetSurveillanceUnitFiles()
{
    const std::optional<QString> dir = ConfigPath::find({ConfigFileNames::kUnitDirectory});
    // Our own listing: Qt's passes over names that are not valid UTF-8.
    std::optional<QStringList> listed = dir ? DirectoryListing::names(*dir) : std::nullopt;
    if (!listed)
        return {};
    QStringList names = std::move(*listed);
    // Unit files are written through temporary files beside them; one that a
    // crash left there is no unit.
    names.removeIf(&TemporaryFileName::isTemporary);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    const qint64 total = qint64(UnitCount) + names.size();
    UnitCount = qint32(std::min<qint64>(total, std::numeric_limits<qint32>::max()));
    return names;
}

QString TGUIControl::UnitFileName(const QString &unitName) const
{
    return ConfigFileNames::unitFile(unitName);
}

qint32 TGUIControl::GetNumberOf(const QString &path) const
{
    QStringList components = path.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
    if (components.isEmpty())
        throw FileNotFoundError(kFileNotFound);
    return numberOfRecords(components);
}

qint32 TGUIControl::GetNumberOfPriorities() const
{
    return numberOfRecords({ConfigFileNames::kConfigDirectory, ConfigFileNames::kPriorityFile});
}

qint32 TGUIControl::GetNumberOfAlarmTargets() const
{
    return numberOfRecords({ConfigFileNames::kConfigDirectory, ConfigFileNames::kAlarmTargetFileCounted});
}

QStringList TGUIControl::GetPriority(qint32 i) const
{
    return priorityRecord(*this, RecordReader(RecordDefinition::priority()), readPriorityFile().profile(), i);
}

QStringList TGUIControl::GetAlarmTarget(qint32 i) const
{
    return alarmTargetRecord(RecordReader(RecordDefinition::alarmTarget()), readAlarmTargetFile().profile(), i);
}

QList<QStringList> TGUIControl::GetPriorities(qint32 count) const
{
    return recordsOf(count, RecordDefinition::priority(), readPriorityFile,
                     [this](const RecordReader &priority, const ProfileFile &profile, qint32 i) {
                         return priorityRecord(*this, priority, profile, i);
                     });
}

QList<QStringList> TGUIControl::GetAlarmTargets(qint32 count) const
{
    return recordsOf(count, RecordDefinition::alarmTarget(), readAlarmTargetFile, alarmTargetRecord);
}

void TGUIControl::SaveAlarmTarget(const QStringList &values, const QString &count, qint32 j) const
{
    if (values.isEmpty())
        throw ListIndexError(listIndexMessage(0));
    if (values.first().isEmpty())
        return;
    const ConfigFile file = alarmTargetFileToWrite();
    ProfileEditor editor(file.profile(), ConfigPath::displayName(file.path));
    editor.setValue(kGeneral, kNumberOf, count);
    const qsizetype missing = setAlarmTarget(editor, values, j);
    // The values given so far stay written, as each write is made at once.
    writeChanges(file, editor);
    if (missing >= 0)
        throw ListIndexError(listIndexMessage(missing));
}

void TGUIControl::SaveAlarmTargets(const QList<QStringList> &rows) const
{
    AlarmTargetsReading nothingShown;
    SaveShownAlarmTargets(rows, nothingShown, ConflictCheck::Overwrite);
}

TGUIControl::AlarmTargetsReading TGUIControl::ReadAlarmTargets(qint32 count) const
{
    const ConfigFile file = readAlarmTargetFile();
    return alarmTargetsReading(file.profile(), count > 0 ? recordCount(count, file, kNumberOf) : count, true);
}

TGUIControl::SaveResult TGUIControl::SaveShownAlarmTargets(const QList<QStringList> &rows, AlarmTargetsReading &shown,
                                                           ConflictCheck check, SavedFile *saved) const
{
    qsizetype lastTarget = 0;
    for (qsizetype r = 1; r <= rows.size(); ++r) {
        if (!rows[r - 1].value(0).isEmpty())
            lastTarget = r;
    }
    if (lastTarget == 0)
        return SaveResult::Saved;
    const ConfigFile file = alarmTargetFileToWrite();
    if (check == ConflictCheck::Check) {
        if (shown.fileFound && !file.read)
            return SaveResult::FileRemoved;
        // A page that showed nothing of the file showed it without targets.
        const QByteArray expected =
            shown.fingerprint.isEmpty() ? alarmTargetsFingerprint(ProfileFile()) : shown.fingerprint;
        if (alarmTargetsFingerprint(file.profile()) != expected)
            return SaveResult::Conflict;
    }
    ProfileEditor editor(file.profile(), ConfigPath::displayName(file.path));
    // Targets that the page does not show (another program may just have
    // added one) stay counted: the count only grows.
    if (lastTarget > numberOf(file.profile()))
        editor.setValue(kGeneral, kNumberOf, QString::number(lastTarget));
    const RecordReader reader(RecordDefinition::alarmTarget());
    for (qsizetype r = 1; r <= lastTarget; ++r) {
        const QStringList &values = rows[r - 1];
        if (values.value(0).isEmpty())
            continue; // the file keeps that section as it is
        const QStringList *shownRecord = r <= shown.records.size() ? &shown.records[r - 1] : nullptr;
        setChangedAlarmTarget(editor, reader, file.profile(), values, shownRecord, qint32(r));
    }
    // From now on the page shows its rows as the file holds them.
    const qint32 shownCount = qint32(std::max(shown.records.size(), lastTarget));
    if (!editor.hasChanges()) {
        shown = alarmTargetsReading(file.profile(), shownCount, file.read.has_value());
        reportSaved(saved, file, std::nullopt);
        return SaveResult::Saved;
    }
    const QByteArray bytes = editor.result();
    replaceFile(file, bytes);
    reportSaved(saved, file, bytes);
    shown = alarmTargetsReading(*recentParse().of(bytes), shownCount, true); // the parse made while writing
    return SaveResult::Saved;
}

QStringList TGUIControl::GetDevices(const QString &unitFileName) const
{
    const ConfigFile unit = readUnitFile(unitFileName);
    const qint32 count = recordCount(numberOf(unit.profile()), unit, kNumberOf);
    QStringList devices;
    devices.reserve(qsizetype(std::max(count, 0)) * 4);
    const DeviceKeys keys;
    const ProfileFile::KeyRead listed[] = {
        keys.reads[0], keys.reads[1], {keys.type, keys.none}, {keys.captionInterval, keys.zero},
    };
    ProfileFile::NumberedSections sections(unit.profile(), u"device");
    for (qint32 k = 0; k < count; ++k)
        unit.profile().readStrings(sections.find(k), listed, devices);
    return devices;
}

QStringList TGUIControl::GetDeviceNames(const QString &unitFileName) const
{
    const ConfigFile unit = readUnitFile(unitFileName);
    const qint32 count = recordCount(numberOf(unit.profile()), unit, kNumberOf);
    QStringList names;
    names.reserve(qsizetype(std::max(count, 0)));
    const FoldedName key(kDeviceName);
    ProfileFile::NumberedSections sections(unit.profile(), u"device");
    for (qint32 k = 0; k < count; ++k)
        names << unit.profile().readString(sections.find(k), key, QString());
    return names;
}

QStringList TGUIControl::GetDeviceDatas(const QString &unitFileName, const QString &deviceName) const
{
    const ConfigFile unit = readUnitFile(unitFileName);
    const qint32 first = matchingDevices(unit, deviceName, true).first;
    return first < 0 ? QStringList() : deviceRecord(unit, first);
}

QString TGUIControl::GetDeviceSectionName(const QString &unitFileName, const QString &deviceName) const
{
    return lastDeviceSection(readUnitFile(unitFileName), deviceName);
}

QStringList TGUIControl::GetAlarmLimits(const QString &unitFileName, const QString &deviceName) const
{
    const ConfigFile unit = readUnitFile(unitFileName);
    return alarmLimits(unit, lastDeviceSection(unit, deviceName), deviceName);
}

struct TGUIControl::DeviceReading::File {
    ConfigFile unit;
};

TGUIControl::DeviceReading TGUIControl::ReadDevice(const QString &unitFileName, const QString &deviceName) const
{
    DeviceReading reading;
    auto file = std::make_shared<DeviceReading::File>(DeviceReading::File{readUnitFile(unitFileName)});
    // One scan finds the record's device (the first of the name) and the
    // alarm limits' one (the last).
    const MatchingDevices found = matchingDevices(file->unit, deviceName, false);
    if (found.first >= 0)
        reading.record = deviceRecord(file->unit, found.first);
    reading.unitFileName = unitFileName;
    reading.firstDevice = found.first;
    reading.lastDevice = found.last;
    reading.deviceName = deviceName;
    reading.file = std::move(file);
    return reading;
}

QStringList TGUIControl::DeviceReading::alarmLimits() const
{
    const QString device = lastDevice < 0 ? QString() : numbered(QStringLiteral("device"), lastDevice);
    return ::alarmLimits(file->unit, device, deviceName);
}

QStringList TGUIControl::DeviceReading::shownAlarmLimits() const
{
    const QString device = firstDevice < 0 ? QString() : numbered(QStringLiteral("device"), firstDevice);
    return ::alarmLimits(file->unit, device, deviceName);
}

TGUIControl::ShownDevice TGUIControl::DeviceReading::shownDevice(const QStringList &alarmLimitsShown) const
{
    if (firstDevice < 0)
        throw ListIndexError(listIndexMessage(2)); // no record, as the page reads its Type
    return ShownDevice{unitFileName, deviceName, numbered(QStringLiteral("device"), firstDevice),
                       deviceFingerprint(file->unit, firstDevice, deviceName), record, alarmLimitsShown};
}

void TGUIControl::SaveDeviceSettings(const QString &unitName, const QString &deviceName,
                                     const QStringList &values) const
{
    if (values.isEmpty())
        throw ListIndexError(listIndexMessage(-1));
    const ConfigFile unit = readUnitFile(UnitFileName(unitName));
    ProfileEditor editor(unit.profile(), ConfigPath::displayName(unit.path));
    setDeviceSettings(editor, lastDeviceSection(unit, deviceName), deviceName, values);
    writeChanges(unit, editor);
}

void TGUIControl::SaveDeviceSettingsAndInterval(const QString &unitName, const QString &deviceName,
                                                const QStringList &values, const QString &interval) const
{
    if (values.isEmpty())
        throw ListIndexError(listIndexMessage(-1));
    const ConfigFile unit = readUnitFile(UnitFileName(unitName));
    const QString device = lastDeviceSection(unit, deviceName);
    ProfileEditor settings(unit.profile(), ConfigPath::displayName(unit.path));
    setDeviceSettings(settings, device, deviceName, values);
    // SaveCaptionInterval writes nothing where no section carries the name.
    writeSettingsAndInterval(unit, settings, device, device.isEmpty() ? std::nullopt : std::optional(interval));
}

TGUIControl::SaveResult TGUIControl::SaveShownDevice(const ShownDevice &shown, const QStringList &values,
                                                     const QString &interval, ConflictCheck check,
                                                     SavedFile *saved) const
{
    if (values.isEmpty())
        throw ListIndexError(listIndexMessage(-1));
    const ConfigFile unit = readUnitFile(shown.unitFile);
    const DevicesOfName named = devicesOfName(unit, shown.deviceName);
    const auto refuse = [&](const QString &reason) {
        throw WriteError(QStringLiteral("Unable to save \"%1\" to %2: %3")
                             .arg(shown.deviceName, ConfigPath::displayName(unit.path), reason));
    };
    // Saved to one of them, the alarm limit records named after the device
    // would change the other one's too.
    if (named.sharingLimits.size() > 1) {
        QStringList sections;
        for (const qint32 k : named.sharingLimits)
            sections << u'[' + numbered(QStringLiteral("device"), k) + u']';
        refuse((named.allExact ? QStringLiteral("the sections %1 all carry that device name; give each device a name "
                                                "of its own")
                               : QStringLiteral("the sections %1 carry device names that share its alarm limit "
                                                "sections; give each device a name of its own"))
                   .arg(sections.join(QStringLiteral(", "))));
    }
    if (check == ConflictCheck::Check) {
        if (named.exact < 0 || numbered(QStringLiteral("device"), named.exact) != shown.section
            || deviceFingerprint(unit, named.exact, shown.deviceName) != shown.fingerprint)
            return SaveResult::Conflict;
    } else if (named.exact < 0) {
        refuse(QStringLiteral("no device section carries that device name any more"));
    }
    const QString device = numbered(QStringLiteral("device"), named.exact);
    const QStringList held = deviceRecord(unit, named.exact);
    ProfileEditor settings(unit.profile(), ConfigPath::displayName(unit.path));
    setShownDeviceChanges(settings, unit, named.exact, held, shown, values);
    const bool intervalKept = keepsLine(interval, shown.record.value(3), held.value(3));
    writeSettingsAndInterval(unit, settings, device, intervalKept ? std::nullopt : std::optional(interval), saved);
    return SaveResult::Saved;
}

void TGUIControl::SaveCaptionInterval(const QString &unitName, const QString &deviceName,
                                      const QString &interval) const
{
    const ConfigFile unit = readUnitFile(UnitFileName(unitName));
    const QString device = lastDeviceSection(unit, deviceName);
    if (device.isEmpty())
        return;
    ProfileEditor editor(unit.profile(), ConfigPath::displayName(unit.path));
    setCaptionInterval(editor, device, interval);
    writeChanges(unit, editor);
}
