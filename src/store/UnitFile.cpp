// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/UnitFile.h"

#include "store/ConfigFileNames.h"
#include "store/FoldedName.h"
#include "store/IntegerText.h"
#include "store/NativeFileName.h"
#include "store/ProfileEditor.h"
#include "store/ReadProblem.h"
#include "store/RecordDefinition.h"
#include "store/RecordReader.h"
#include "store/RecordWriter.h"
#include "store/StoreError.h"
#include "store/TextEncoding.h"
#include "store/ValueDigest.h"

#include <algorithm>
#include <span>

namespace {

const QString kAlarmModes = QStringLiteral("AlarmModes");
const QString kDeviceName = QStringLiteral("DeviceName");
const QString kCaptionInterval = QStringLiteral("CaptionInterval");

QString deviceSection(qint32 k)
{
    return QStringLiteral("device") + QString::number(k);
}

qint32 deviceCount(const ConfigFile &unit)
{
    return unit.recordCount(unit.numberOf(), QStringLiteral("NumberOf"));
}

struct MatchingDevices {
    qint32 first = -1;
    qint32 last = -1;
};

MatchingDevices matchingDevices(const ConfigFile &unit, const QString &deviceName, bool firstOnly)
{
    MatchingDevices found;
    const qint32 count = deviceCount(unit);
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

QString lastDeviceSection(const ConfigFile &unit, const QString &deviceName)
{
    const qint32 last = matchingDevices(unit, deviceName, false).last;
    return last < 0 ? QString() : deviceSection(last);
}

// What each key of a device reads as when absent.
struct DeviceKeys {
    DeviceKeys() = default;
    DeviceKeys(const DeviceKeys &) = delete; // reads refers to the members
    DeviceKeys &operator=(const DeviceKeys &) = delete;

    const FoldedName sensorId{u"sensorID"};
    const FoldedName deviceName{kDeviceName};
    const FoldedName type{u"Type"};
    const FoldedName captionInterval{kCaptionInterval};
    const FoldedName alarmModes{kAlarmModes};
    const QString zero = QStringLiteral("0");
    const QString none;
    const ProfileFile::KeyRead reads[5] = {
        {sensorId, zero}, {deviceName, none}, {type, none}, {captionInterval, zero}, {alarmModes, zero},
    };
    std::span<const ProfileFile::KeyRead> all() const { return reads; }
    std::span<const ProfileFile::KeyRead> listed() const { return all().first(4); }
};

QStringList deviceRecord(const ConfigFile &unit, qint32 k)
{
    QStringList record;
    record.reserve(5);
    unit.profile().readStrings(unit.profile().findSection(FoldedName::numbered(u"Device", k)), DeviceKeys().all(),
                               record);
    return record;
}

QStringList alarmLimitsOf(const ConfigFile &unit, const QString &device, const QString &deviceName)
{
    if (device.isEmpty())
        return {};
    const QString modes = unit.profile().readString(device, kAlarmModes, QStringLiteral("0"));
    const std::optional<qint32> parsed = IntegerText::parse(modes);
    if (!parsed)
        throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(modes));
    const qint32 count = unit.recordCount(*parsed, kAlarmModes);
    const RecordReader limit(RecordDefinition::alarmLimit());
    QStringList limits;
    limits.reserve(qsizetype(std::max(count, 0)) * RecordDefinition::alarmLimit().fieldCount());
    for (qint32 n = 0; n < count; ++n)
        limit.read(unit.profile(), limit.find(unit.profile(), deviceName, n), limits);
    return limits;
}

// Section names are looked up without regard to letter case and leading
// blanks, so such names share their [<DeviceName>LimitsN] sections.
struct DevicesOfName {
    QList<qint32> sharingLimits;
    qint32 exact = -1;    // the first whose DeviceName is the name exactly
    bool allExact = true; // whether every one of them is
};

DevicesOfName devicesOfName(const ConfigFile &unit, const QString &deviceName)
{
    DevicesOfName found;
    const qint32 count = deviceCount(unit);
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

// Never throws for a bad count: the record holds its text.
QByteArray deviceFingerprint(const ConfigFile &unit, qint32 k, const QString &deviceName)
{
    ValueDigest digest;
    digest.add(deviceSection(k));
    const QStringList record = deviceRecord(unit, k);
    digest.add(record);
    const qint32 modes = std::clamp(IntegerText::parse(record.value(4)).value_or(0), 0, ConfigFile::maxRecords);
    RecordReader(RecordDefinition::alarmLimit()).digestShown(digest, unit.profile(), deviceName, modes);
    return digest.result();
}

// A part of a record left over at the end is not written.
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

// A file's new bytes, and how they read where the caller shows them.
struct EditedFile {
    QByteArray bytes;
    std::optional<ProfileFile> parsed;
};
enum class Reading { Wanted, NotWanted };

EditedFile editedBy(const ProfileEditor &editor, Reading reading)
{
    EditedFile edited{editor.result(), std::nullopt};
    if (reading == Reading::Wanted)
        edited.parsed.emplace(editor.parsedResult(edited.bytes));
    return edited;
}

std::optional<QByteArray> resultUnlessRefused(const ProfileEditor &editor)
{
    try {
        return editor.result();
    } catch (const WriteError &) {
        return std::nullopt;
    }
}

// Every check runs before a byte is written, so a refused value writes
// nothing; nothing either where neither write changes anything.
std::optional<EditedFile> settingsAndInterval(const ConfigFile &unit, const ProfileEditor &settings,
                                              const QString &device, const std::optional<QString> &interval,
                                              Reading reading)
{
    if (!interval)
        return settings.hasChanges() ? std::optional(editedBy(settings, reading)) : std::nullopt;
    // A legacy file whose last non-ASCII byte the settings replace is plain
    // ASCII between the two writes, where a non-ASCII interval would go in
    // as UTF-8: so it is written into that content.
    if (!TextEncoding::isAscii(*interval) && unit.profile().encoding().kind() == TextEncoding::Kind::Windows1252
        && settings.hasChanges()) {
        const std::optional<QByteArray> between = resultUnlessRefused(settings);
        if (between
            && TextEncoding::detect(QByteArrayView(*between).sliced(unit.profile().contentBegin())).kind()
                != TextEncoding::Kind::Windows1252) {
            const ProfileFile parsed(*between);
            ProfileEditor intervalEditor(parsed, unit.displayName());
            intervalEditor.setValue(device, kCaptionInterval, *interval);
            return editedBy(intervalEditor, reading);
        }
    }
    ProfileEditor both = settings;
    both.setValue(device, kCaptionInterval, *interval);
    return editedBy(both, reading);
}

// After Overwrite the file may no longer hold what the page showed.
bool keepsLine(const QString &value, const QString &shown, const QString &held)
{
    return value == shown && held == shown;
}

// AlarmModes is written only where the number of records changes.
void setShownDeviceChanges(ProfileEditor &editor, const ConfigFile &unit, qint32 k, const QStringList &held,
                           const ShownDevice &shown, const QStringList &values)
{
    const qsizetype fields = RecordDefinition::alarmLimit().fieldCount();
    const qsizetype records = (values.size() - 1) / fields;
    const qsizetype shownRecords = shown.alarmLimits.size() / fields;
    if (IntegerText::parse(values.last()) != std::optional<qint32>(qint32(shownRecords))
        || held.value(4) != shown.record.value(4))
        editor.setValue(deviceSection(k), kAlarmModes, values.last());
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

} // namespace

DeviceReading::DeviceReading(ConfigFile file, QString unitFileName, QString deviceName)
    : unit(std::move(file)), unitFileName(std::move(unitFileName)), deviceName(std::move(deviceName))
{
    const MatchingDevices found = matchingDevices(unit, this->deviceName, false);
    if (found.first >= 0)
        record = deviceRecord(unit, found.first);
    firstDevice = found.first;
    lastDevice = found.last;
}

DeviceReading::DeviceReading(ConfigFile file, QString unitFileName, QString deviceName, qint32 device)
    : unit(std::move(file)), unitFileName(std::move(unitFileName)), deviceName(std::move(deviceName)),
      record(deviceRecord(unit, device)), firstDevice(device), lastDevice(device)
{
}

QStringList DeviceReading::alarmLimits() const
{
    return alarmLimitsOf(unit, lastDevice < 0 ? QString() : deviceSection(lastDevice), deviceName);
}

QStringList DeviceReading::shownAlarmLimits() const
{
    return alarmLimitsOf(unit, firstDevice < 0 ? QString() : deviceSection(firstDevice), deviceName);
}

ShownDevice DeviceReading::shownDevice(const QStringList &alarmLimitsShown) const
{
    if (firstDevice < 0)
        throw ListIndexError::at(2); // no record, as the page reads its Type
    return ShownDevice{unitFileName, deviceName, deviceSection(firstDevice),
                       deviceFingerprint(unit, firstDevice, deviceName), record, alarmLimitsShown};
}

UnitFile::UnitFile(QString fileName) : name(std::move(fileName)) {}

UnitFile UnitFile::ofUnit(const QString &unitName)
{
    return UnitFile(ConfigFileNames::unitFile(unitName));
}

QString UnitFile::shownFileName(const QString &fileName)
{
    return NativeFileName::forDisplay(fileName);
}

QString UnitFile::shownUnitName(const QString &fileName)
{
    return ConfigFileNames::unitName(shownFileName(fileName));
}

QString UnitFile::shownPath() const
{
    return ConfigPath::displayName(QStringLiteral("./") + ConfigPath::kRootName + u'/' + ConfigFileNames::kUnitDirectory
                                   + u'/' + name);
}

void UnitFile::refuseName() const
{
    // A name with a separator, "." or ".." would lead out of the unit directory.
    throw FileNotFoundError(QStringLiteral("File Not Found"), shownPath(),
                            ReadProblem::system(ReadProblem::Kind::OtherKind,
                                                QStringLiteral("its name holds a path separator (\\ on Windows), so "
                                                               "it names no file of the unit folder")));
}

ConfigFile UnitFile::read() const
{
    if (!ConfigPath::isPlainName(name))
        refuseName();
    return ConfigFile::read({ConfigFileNames::kUnitDirectory, name}, QStringLiteral("File Not Found"));
}

ConfigFile UnitFile::readToSave() const
{
    if (!ConfigPath::isPlainName(name))
        refuseName();
    const std::optional<QString> path = ConfigPath::find({ConfigFileNames::kUnitDirectory, name});
    if (!path)
        throw FileNotFoundError(QStringLiteral("File Not Found"), shownPath(),
                                ReadProblem::of(ReadProblem::Kind::Missing));
    return ConfigFile::readToSave(*path, QStringLiteral("File Not Found"));
}

QStringList UnitFile::devices() const
{
    const ConfigFile unit = read();
    const qint32 count = deviceCount(unit);
    QStringList devices;
    devices.reserve(qsizetype(std::max(count, 0)) * 4);
    const DeviceKeys keys;
    ProfileFile::NumberedSections sections(unit.profile(), u"device");
    for (qint32 k = 0; k < count; ++k)
        unit.profile().readStrings(sections.find(k), keys.listed(), devices);
    return devices;
}

QStringList UnitFile::deviceNames() const
{
    const ConfigFile unit = read();
    const qint32 count = deviceCount(unit);
    QStringList names;
    names.reserve(qsizetype(std::max(count, 0)));
    const FoldedName key(kDeviceName);
    ProfileFile::NumberedSections sections(unit.profile(), u"device");
    for (qint32 k = 0; k < count; ++k)
        names << unit.profile().readString(sections.find(k), key, QString());
    return names;
}

QStringList UnitFile::deviceDatas(const QString &deviceName) const
{
    const ConfigFile unit = read();
    const qint32 first = matchingDevices(unit, deviceName, true).first;
    return first < 0 ? QStringList() : deviceRecord(unit, first);
}

QString UnitFile::deviceSectionName(const QString &deviceName) const
{
    return lastDeviceSection(read(), deviceName);
}

QStringList UnitFile::alarmLimits(const QString &deviceName) const
{
    const ConfigFile unit = read();
    return alarmLimitsOf(unit, lastDeviceSection(unit, deviceName), deviceName);
}

DeviceReading UnitFile::readDevice(const QString &deviceName) const
{
    return DeviceReading(read(), name, deviceName);
}

void UnitFile::saveDeviceSettings(const QString &deviceName, const QStringList &values) const
{
    if (values.isEmpty())
        throw ListIndexError::at(-1);
    const ConfigFile unit = readToSave();
    ProfileEditor editor(unit.profile(), unit.displayName());
    setDeviceSettings(editor, lastDeviceSection(unit, deviceName), deviceName, values);
    if (editor.hasChanges())
        unit.replace(editor.result());
}

void UnitFile::saveCaptionInterval(const QString &deviceName, const QString &interval) const
{
    const ConfigFile unit = readToSave();
    const QString device = lastDeviceSection(unit, deviceName);
    if (device.isEmpty())
        return;
    ProfileEditor editor(unit.profile(), unit.displayName());
    editor.setValue(device, kCaptionInterval, interval);
    if (editor.hasChanges())
        unit.replace(editor.result());
}

void UnitFile::saveDeviceSettingsAndInterval(const QString &deviceName, const QStringList &values,
                                             const QString &interval) const
{
    if (values.isEmpty())
        throw ListIndexError::at(-1);
    const ConfigFile unit = readToSave();
    const QString device = lastDeviceSection(unit, deviceName);
    ProfileEditor settings(unit.profile(), unit.displayName());
    setDeviceSettings(settings, device, deviceName, values);
    // The interval goes nowhere where no section carries the name.
    const std::optional<QString> given = device.isEmpty() ? std::nullopt : std::optional(interval);
    if (const std::optional<EditedFile> edited = settingsAndInterval(unit, settings, device, given, Reading::NotWanted))
        unit.replace(edited->bytes);
}

PageSave<DeviceReading> UnitFile::saveShownDevice(const ShownDevice &shown, const QStringList &values,
                                                  const QString &interval, ConflictCheck check,
                                                  const BeforeReplacing &beforeReplacing) const
{
    if (values.isEmpty())
        throw ListIndexError::at(-1);
    const ConfigFile unit = readToSave();
    const DevicesOfName named = devicesOfName(unit, shown.deviceName);
    const auto refuse = [&](const QString &reason) {
        throw WriteError(
            QStringLiteral("Unable to save \"%1\" to %2: %3").arg(shown.deviceName, unit.displayName(), reason));
    };
    // Saved to one of them, the alarm limit records named after the device
    // would change the other one's too.
    if (named.sharingLimits.size() > 1) {
        QStringList sections;
        for (const qint32 k : named.sharingLimits)
            sections << u'[' + deviceSection(k) + u']';
        refuse((named.allExact ? QStringLiteral("the sections %1 all carry that device name; give each device a name "
                                                "of its own")
                               : QStringLiteral("the sections %1 carry device names that share its alarm limit "
                                                "sections; give each device a name of its own"))
                   .arg(sections.join(QStringLiteral(", "))));
    }
    PageSave<DeviceReading> save;
    if (check == ConflictCheck::Check) {
        if (named.exact < 0 || deviceSection(named.exact) != shown.section
            || deviceFingerprint(unit, named.exact, shown.deviceName) != shown.fingerprint) {
            save.result = SaveResult::Conflict;
            return save;
        }
    } else if (named.exact < 0) {
        refuse(QStringLiteral("no device section carries that device name any more"));
    }
    const QString device = deviceSection(named.exact);
    const QStringList held = deviceRecord(unit, named.exact);
    ProfileEditor settings(unit.profile(), unit.displayName());
    setShownDeviceChanges(settings, unit, named.exact, held, shown, values);
    const bool intervalKept = keepsLine(interval, shown.record.value(3), held.value(3));
    std::optional<EditedFile> edited = settingsAndInterval(
        unit, settings, device, intervalKept ? std::nullopt : std::optional(interval), Reading::Wanted);
    save.file.path = unit.path();
    save.file.before = unit.bytesRead();
    if (!edited) {
        save.file.after = unit.bytesRead().value_or(QByteArray());
        save.written = DeviceReading(unit, name, shown.deviceName, named.exact);
        return save;
    }
    save.file.after = edited->bytes;
    save.file.written = true;
    if (beforeReplacing)
        beforeReplacing(save.file);
    unit.replace(edited->bytes);
    // A save changes no device's name nor its section: the device is still
    // the only one that reaches its limit sections.
    save.written = DeviceReading(ConfigFile(unit.path(), std::move(edited->bytes), std::move(*edited->parsed)), name,
                                 shown.deviceName, named.exact);
    return save;
}
