// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "check/InstallationReading.h"

#include "store/AlarmUnitFiles.h"
#include "store/ConfigFile.h"
#include "store/ConfigFileNames.h"
#include "store/ConfigPath.h"
#include "store/FoldedName.h"
#include "store/GUIControl.h"
#include "store/IntegerText.h"
#include "store/NativeFileName.h"
#include "store/ProfileFile.h"
#include "store/RecordDefinition.h"
#include "store/RecordReader.h"
#include "store/RegularFileReader.h"
#include "store/StoreError.h"
#include "store/UnitFile.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

using namespace Qt::StringLiterals;

// A section name split into its word and the number after it, where that
// number is written as the store writes numbers (no sign, no leading zero):
// the store never reads any other spelling.
struct NumberedName {
    QString word;
    qint64 number = -1;
};

std::optional<NumberedName> numberedName(const QString &name)
{
    qsizetype digits = name.size();
    while (digits > 0 && name[digits - 1].isDigit() && name[digits - 1].unicode() < 128)
        --digits;
    const qsizetype length = name.size() - digits;
    if (length == 0 || length > 18 || (length > 1 && name[digits] == u'0'))
        return std::nullopt;
    return NumberedName{name.left(digits), QStringView(name).mid(digits).toLongLong()};
}

// A file read through the store's reader of its kind; error says why there is
// none. displayName names where it was looked for.
struct ParsedFile {
    QString displayName;
    std::optional<ConfigFile> file;
    QString error;
};

// Where digest is given, it gets the SHA-256 of the file's bytes: those
// parsed, or where their text could not be decoded, the bytes that are there.
ParsedFile parseFile(const QStringList &components, const std::function<ConfigFile()> &read,
                     ConfigPath::CaseRule rule = ConfigPath::CaseRule::ExactWins, QByteArray *digest = nullptr)
{
    ParsedFile parsed;
    parsed.displayName = ConfigPath::displayName(QStringLiteral("./") + ConfigPath::kRootName + u'/'
                                                 + components.join(u'/'));
    std::optional<QString> path;
    try {
        path = ConfigPath::find(components, rule);
        if (path)
            parsed.displayName = ConfigPath::displayName(*path);
        parsed.file.emplace(read());
        if (digest && parsed.file->bytesRead())
            *digest = QCryptographicHash::hash(*parsed.file->bytesRead(), QCryptographicHash::Sha256);
    } catch (const FileNotFoundError &error) {
        parsed.error = error.isMissing() || error.reason().isEmpty()
            ? QStringLiteral("%1 is missing").arg(parsed.displayName)
            : QStringLiteral("%1 cannot be read: %2").arg(parsed.displayName, error.reason());
    } catch (const ReadError &error) {
        parsed.error = QStringLiteral("%1 cannot be read: %2").arg(parsed.displayName, error.reason());
        // A file whose text cannot be decoded is still named by its bytes.
        try {
            const std::optional<QByteArray> bytes = digest && path ? RegularFileReader::read(*path) : std::nullopt;
            if (bytes)
                *digest = QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256);
        } catch (const StoreError &) {
            // no bytes to name
        }
    } catch (const StoreError &error) {
        parsed.error = error.message();
    }
    return parsed;
}

QString numberOf(const ProfileFile &profile)
{
    return profile.readString(u"general", u"NumberOf", QString());
}

qint64 countOf(const QString &text)
{
    return std::clamp<qint64>(IntegerText::parse(text).value_or(0), 0, ConfigFile::maxRecords);
}

// The console's own words where it refuses a file for its NumberOf, or
// nothing where it reads the count.
std::optional<QString> countRefusal(const ConfigFile &file, const QString &numberOf)
{
    try {
        file.recordCount(IntegerText::parse(numberOf).value_or(0), QStringLiteral("NumberOf"));
    } catch (const CountTooLargeError &error) {
        return error.message();
    }
    return std::nullopt;
}

// Every first section of a name "<word><number>" of the record file, read
// whole; those numbered from first up to the count are in sight.
InstallationReading::RecordFile readRecordFile(const QStringList &components, ConfigPath::CaseRule rule,
                                               const std::function<ConfigFile()> &read,
                                               const RecordDefinition &definition,
                                               QStringView word, qint64 firstNumber, bool digest)
{
    InstallationReading::RecordFile file;
    ParsedFile parsed = parseFile(components, read, rule, digest ? &file.sha256 : nullptr);
    file.displayName = parsed.displayName;
    file.error = parsed.error;
    if (!parsed.file)
        return file;
    const ProfileFile &profile = parsed.file->profile();
    file.numberOf = numberOf(profile);
    if (const std::optional<QString> refusal = countRefusal(*parsed.file, file.numberOf)) {
        file.error = *refusal;
        file.countRefused = true;
        return file;
    }
    const qint64 count = countOf(file.numberOf);
    const QByteArray foldedWord = ProfileFile::foldedName(word);
    const RecordReader reader(definition);
    for (const ProfileFile::Section &section : profile.allSections()) {
        if (!section.firstOfName)
            continue;
        const QString name = profile.sectionName(section);
        const std::optional<NumberedName> numbered = numberedName(name);
        if (!numbered || ProfileFile::foldedName(numbered->word) != foldedWord)
            continue;
        InstallationReading::Record record;
        record.section = name;
        record.number = numbered->number;
        record.inSight = numbered->number >= firstNumber && numbered->number < firstNumber + count;
        reader.read(profile, &section, record.fields);
        file.records.push_back(std::move(record));
    }
    return file;
}

// The numbers of the limit sections present, by the folded name of their
// owner followed by the word: sections that no AlarmModes reaches are seen too.
using LimitSections = QHash<QByteArray, QList<std::pair<qint64, QString>>>;

LimitSections limitSections(const ProfileFile &profile)
{
    static const QByteArray word = ProfileFile::foldedName(u"limits");
    LimitSections found;
    for (const ProfileFile::Section &section : profile.allSections()) {
        if (!section.firstOfName)
            continue;
        const QString name = profile.sectionName(section);
        const std::optional<NumberedName> numbered = numberedName(name);
        if (!numbered)
            continue;
        QByteArray owner = ProfileFile::foldedName(numbered->word);
        if (owner.endsWith(word))
            found[owner].append({numbered->number, name});
    }
    return found;
}

// The sections that may be limit records, counted without making a string:
// names that end in "limits" and a number.
qsizetype limitSectionCount(const ProfileFile &profile)
{
    qsizetype count = 0;
    const QByteArray &bytes = profile.bytes();
    for (const ProfileFile::Section &section : profile.allSections()) {
        if (!section.firstOfName)
            continue;
        qsizetype end = section.nameEnd;
        while (end > section.nameBegin && bytes[end - 1] >= '0' && bytes[end - 1] <= '9')
            --end;
        if (end < section.nameEnd && end - section.nameBegin >= 6
            && QByteArrayView(bytes.constData() + end - 6, 6).compare("limits", Qt::CaseInsensitive) == 0)
            ++count;
    }
    return count;
}

std::filesystem::path fileSystemPath(const QString &path)
{
    return std::filesystem::path(NativeFileName::encode(path).toStdString());
}

// Why the unit directory holds no unit for the check: it is missing, is no
// folder or cannot be listed; nothing where it is an empty folder.
QString unitDirectoryProblem()
{
    const QString expected = QStringLiteral("./") + ConfigPath::kRootName + u'/' + ConfigFileNames::kUnitDirectory;
    const std::optional<QString> found = ConfigPath::find({ConfigFileNames::kUnitDirectory});
    const QString path = found.value_or(expected);
    const QString shown = ConfigPath::displayName(path);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(fileSystemPath(path), error);
    if (status.type() == std::filesystem::file_type::not_found) {
        std::error_code linkError;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(fileSystemPath(path), linkError)))
            return QStringLiteral("%1 is a link that leads nowhere").arg(shown);
        return QStringLiteral("%1 is missing").arg(shown);
    }
    if (error)
        return QStringLiteral("%1 cannot be read: %2").arg(shown, QString::fromLocal8Bit(error.message()));
    if (status.type() != std::filesystem::file_type::directory)
        return QStringLiteral("%1 is not a folder").arg(shown);
    const std::filesystem::directory_iterator entries(fileSystemPath(path), error);
    if (error)
        return QStringLiteral("%1 cannot be read: %2").arg(shown, QString::fromLocal8Bit(error.message()));
    return QString();
}

void readUnitFile(const QString &fileName, InstallationReading::Unit &unit, bool digest,
                  const InstallationReading::KnownFile *known)
{
    unit.clear();
    unit.fileName = fileName;
    unit.name = UnitFile::shownUnitName(fileName);
    if (!ConfigPath::isPlainName(fileName)) {
        unit.displayName = fileName;
        unit.error = QStringLiteral("%1 names no unit file").arg(fileName);
        return;
    }
    ParsedFile parsed = parseFile({ConfigFileNames::kUnitDirectory, fileName},
                                  [&] {
                                      return known ? ConfigFile(known->path, known->bytes) : UnitFile(fileName).read();
                                  },
                                  ConfigPath::CaseRule::ExactWins,
                                  digest ? &unit.sha256 : nullptr);
    unit.displayName = parsed.displayName;
    unit.error = parsed.error;
    if (!parsed.file)
        return;
    const ProfileFile &profile = parsed.file->profile();
    const QString numberOfText = numberOf(profile);
    unit.numberOf = numberOfText;
    if (const std::optional<QString> refusal = countRefusal(*parsed.file, numberOfText)) {
        unit.error = *refusal;
        unit.countRefused = true;
        return;
    }
    const qint64 count = countOf(numberOfText);
    const FoldedName deviceName(u"DeviceName");
    const FoldedName type(u"Type");
    const FoldedName captionInterval(u"CaptionInterval");
    const FoldedName alarmModes(u"AlarmModes");
    const QString none;
    const QString zero = QStringLiteral("0");
    const ProfileFile::KeyRead keys[] = {{deviceName, none}, {type, none}, {captionInterval, zero}, {alarmModes, zero}};
    std::vector<QStringView> values;
    const RecordDefinition &limitRecord = RecordDefinition::alarmLimit();
    ProfileFile::NumberedSections sections(profile, u"device");
    qsizetype limitsSeen = 0;
    // Each record counted is looked up by its number, as long as the numbers
    // looked up stay within about the sections the file holds; a count
    // beyond that (a hostile AlarmModes) looks up only the sections there.
    qint64 lookupsLeft = qint64(profile.allSections().size()) + 1024;
    // Built only where it is needed: the limit sections by their owner.
    std::optional<LimitSections> present;
    const auto presentSections = [&]() -> const LimitSections & {
        if (!present)
            present = limitSections(profile);
        return *present;
    };
    // Names that fold alike share their limit sections.
    std::vector<FoldedName> folded;
    folded.reserve(size_t(std::min<qint64>(count, qint64(profile.allSections().size())))); // keys refer to them
    QHash<QByteArrayView, qsizetype> firstOfName;
    const RecordReader limitReader(limitRecord);
    for (qint64 k = 0; k < count; ++k) {
        const ProfileFile::Section *section = sections.find(k);
        if (!section) {
            unit.absentDevices.push_back(k);
            continue;
        }
        values.clear();
        profile.readTexts(section, keys, unit.texts, values);
        InstallationReading::Device device;
        device.number = qint32(k);
        device.name = values[0];
        device.type = values[1];
        device.captionInterval = values[2];
        device.alarmModes = values[3];
        const std::optional<qint32> modes = IntegerText::parse(device.alarmModes);
        device.alarmModesRead = modes && *modes <= ConfigFile::maxRecords;
        device.alarmModesTooLarge = modes && *modes > ConfigFile::maxRecords;
        device.limitCount = device.alarmModesRead ? std::max<qint64>(*modes, 0) : 0;
        device.firstField = qsizetype(unit.limitFields.size());
        const auto readLimit = [&](qint64 n) {
            const ProfileFile::Section *limit = limitReader.find(profile, device.name, n);
            if (!limit) {
                if (!device.absentLimits.empty() && device.absentLimits.back().second == n)
                    ++device.absentLimits.back().second;
                else
                    device.absentLimits.emplace_back(n, n + 1);
                return;
            }
            ++limitsSeen;
            limitReader.read(profile, limit, unit.texts, unit.limitFields);
        };
        if (device.limitCount <= lookupsLeft) {
            lookupsLeft -= device.limitCount;
            for (qint64 n = 0; n < device.limitCount; ++n)
                readLimit(n);
        } else {
            QList<qint64> held;
            const auto found =
                presentSections().constFind(ProfileFile::foldedName(limitRecord.sectionPrefix(device.name.toString())));
            if (found != present->cend())
                for (const auto &[number, name] : *found)
                    if (number < device.limitCount)
                        held << number;
            std::sort(held.begin(), held.end());
            qint64 next = 0;
            for (const qint64 number : held) {
                if (number < next)
                    continue; // the same number written another way
                if (number > next)
                    device.absentLimits.emplace_back(next, number);
                readLimit(number);
                next = number + 1;
            }
            if (next < device.limitCount)
                device.absentLimits.emplace_back(next, device.limitCount);
        }
        folded.emplace_back(device.name);
        const auto first = firstOfName.constFind(folded.back().view());
        if (first != firstOfName.cend())
            device.sharesLimitsWith = *first;
        else
            firstOfName.insert(folded.back().view(), qsizetype(unit.devices.size()));
        unit.devices.push_back(std::move(device));
    }
    // Only where the file holds limit sections that no device read are they
    // looked for by name.
    if (firstOfName.size() == qsizetype(unit.devices.size()) && limitsSeen == limitSectionCount(profile))
        return;
    const LimitSections &held = presentSections();
    for (InstallationReading::Device &device : unit.devices) {
        const auto found = held.constFind(ProfileFile::foldedName(limitRecord.sectionPrefix(device.name.toString())));
        if (found != held.cend() && device.alarmModesRead)
            for (const auto &[number, name] : *found)
                if (number >= device.limitCount)
                    device.limitsOutOfSight.append({number, name});
    }
}

} // namespace

InstallationReading InstallationReading::readAll(Digests digests)
{
    InstallationReading reading;
    reading.takesDigests = digests == Digests::Take;
    try {
        reading.unitFiles = TGUIControl().GetSurveillanceUnitFiles();
        // The store lists nothing for a unit directory it cannot list.
        if (reading.unitFiles.isEmpty())
            reading.listingError = unitDirectoryProblem();
    } catch (const StoreError &error) {
        reading.listingError = error.message(); // the unit directory's name is ambiguous
    }
    reading.readAlarmUnitFiles();
    return reading;
}

void InstallationReading::readUnits(const std::function<void(const Unit &)> &each) const
{
    Unit unit; // its memory serves every file
    for (qsizetype i = 0; i < unitFiles.size(); ++i) {
        readUnit(i, unit);
        each(unit);
    }
}

InstallationReading InstallationReading::readSome(const QStringList &unitFiles, Digests digests)
{
    InstallationReading reading;
    reading.takesDigests = digests == Digests::Take;
    reading.unitFiles = unitFiles;
    reading.readAlarmUnitFiles();
    return reading;
}

void InstallationReading::readUnit(qsizetype i, Unit &into) const
{
    const auto found = known.constFind(unitFiles[i]);
    readUnitFile(unitFiles[i], into, takesDigests, found == known.cend() ? nullptr : &*found);
}

std::span<const QStringView> InstallationReading::Unit::limit(const Device &device, qsizetype n) const
{
    // The absent records before it hold no fields.
    qsizetype held = n;
    for (const auto &[first, end] : device.absentLimits) {
        if (first >= n)
            break;
        held -= std::min<qsizetype>(end, n) - first;
    }
    const qsizetype fields = RecordDefinition::alarmLimit().fieldCount();
    return std::span<const QStringView>(limitFields).subspan(size_t(device.firstField + held * fields), size_t(fields));
}

bool InstallationReading::Device::holdsLimit(qsizetype n) const
{
    if (n < 0 || n >= limitCount)
        return false;
    return std::none_of(absentLimits.begin(), absentLimits.end(),
                        [n](const std::pair<qint64, qint64> &run) { return n >= run.first && n < run.second; });
}

void InstallationReading::Unit::clear()
{
    fileName.clear();
    displayName.clear();
    name.clear();
    error.clear();
    countRefused = false;
    numberOf.clear();
    sha256.clear();
    devices.clear();
    absentDevices.clear();
    limitFields.clear();
    texts.clear();
}

InstallationReading InstallationReading::withUnits(const QStringList &files, const QHash<QString, KnownFile> &knownUnits,
                                                  const std::optional<KnownFile> &alarmTargets) const
{
    InstallationReading reading;
    reading.unitFiles = files;
    reading.known = knownUnits;
    reading.priorityFile = priorityFile;
    reading.alarmTargetFile =
        alarmTargets ? readRecordFile({ConfigFileNames::kConfigDirectory, ConfigFileNames::kAlarmTargetFileRead},
                                      ConfigPath::CaseRule::AnyCaseAlike,
                                      [&] { return ConfigFile(alarmTargets->path, alarmTargets->bytes); },
                                      RecordDefinition::alarmTarget(), u"Target", 1, false)
                     : alarmTargetFile;
    return reading;
}

InstallationReading InstallationReading::readAlarmUnit()
{
    InstallationReading reading;
    reading.readAlarmUnitFiles();
    return reading;
}

QByteArray InstallationReading::alarmUnitBytes()
{
    QByteArray bytes;
    const auto append = [&](const QStringList &components, ConfigPath::CaseRule rule) {
        std::optional<QByteArray> file;
        try {
            if (const std::optional<QString> path = ConfigPath::find(components, rule))
                file = RegularFileReader::read(*path);
        } catch (const StoreError &) {
            // read again, and refused again, by readAlarmUnit
        }
        bytes += QByteArray::number(file ? file->size() : -1) + ':' + file.value_or(QByteArray());
    };
    append({ConfigFileNames::kConfigDirectory, ConfigFileNames::kPriorityFile}, ConfigPath::CaseRule::ExactWins);
    append({ConfigFileNames::kConfigDirectory, ConfigFileNames::kAlarmTargetFileRead},
           ConfigPath::CaseRule::AnyCaseAlike);
    return bytes;
}

QString InstallationReading::Device::section() const
{
    return QStringLiteral("device%1").arg(number);
}

QString InstallationReading::Device::limitSection(qsizetype n) const
{
    return RecordDefinition::alarmLimit().sectionName(name.toString(), n);
}

bool InstallationReading::rootExists()
{
    const std::optional<QString> root = ConfigPath::findEntry(QStringLiteral("."), ConfigPath::kRootName);
    return root && QFileInfo(*root).isDir();
}

void InstallationReading::readAlarmUnitFiles()
{
    priorityFile = readRecordFile({ConfigFileNames::kConfigDirectory, ConfigFileNames::kPriorityFile},
                                  ConfigPath::CaseRule::ExactWins, &AlarmUnitFiles::readPriorityFile,
                                  RecordDefinition::priority(), u"Priority", 0, takesDigests);
    alarmTargetFile = readRecordFile({ConfigFileNames::kConfigDirectory, ConfigFileNames::kAlarmTargetFileRead},
                                     ConfigPath::CaseRule::AnyCaseAlike, &AlarmUnitFiles::readAlarmTargetFile,
                                     RecordDefinition::alarmTarget(), u"Target", 1, takesDigests);
}
