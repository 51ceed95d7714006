// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

// Runs the store's device operations, as the tree, a click and a save on the
// device settings page make them, on a unit file of arbitrary bytes. Besides
// the sanitizers' findings it checks what the operator relies on: a failed
// operation leaves the file byte for byte as it was, a save reads back as
// written and changes nothing else that is shown, a save of the page as shown
// writes nothing, the single readings agree with the separate operations, and
// the single save leaves the file as the separate saves do, except where they
// refuse only for the file between them or it refuses and writes nothing.
#include "store/AlarmUnitFiles.h"
#include "store/GUIControl.h"
#include "store/UnitFile.h"
#include "store/StoreError.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

namespace {

const QString kUnit = QStringLiteral("Unit");
const QString kUnitFile = QStringLiteral("Unit.ini");
const QString kUnitPath = QStringLiteral("kelvora/surveillanceunits/Unit.ini");

void require(bool condition)
{
    if (!condition)
        std::abort();
}

QByteArray fileBytes()
{
    QFile file(kUnitPath);
    require(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

void writeUnitFile(const QByteArray &bytes)
{
    QFile file(kUnitPath);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    require(file.write(bytes) == bytes.size());
}

// Two alarm limit records and their count, as the page passes them on.
const QStringList kLimits = {
    QStringLiteral("1"), QStringLiteral("8:00"), QStringLiteral("17:30"), QStringLiteral("-5"), QStringLiteral("40"),
    QStringLiteral("3"), QStringLiteral("17:30"), QStringLiteral("8:00"), QStringLiteral("0"), QStringLiteral("25"),
    QStringLiteral("2"),
};
const QString kInterval = QStringLiteral("42");

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // A scratch working directory for the whole run, in memory where there is one,
    // since every save syncs its file.
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static auto scratch = std::make_unique<QTemporaryDir>(base + QStringLiteral("/kelvora-fuzz-XXXXXX"));
    require(scratch->isValid());
    require(QDir::setCurrent(scratch->path()));
    require(QDir().mkpath(QStringLiteral("kelvora/surveillanceunits")));
    return 0;
}

// What an operation left: the file's bytes and the error it threw, if any.
struct Outcome {
    QByteArray bytes;
    QString error;
    bool operator==(const Outcome &) const = default;
};

template <typename Operation>
QString errorOf(Operation operation)
{
    try {
        operation();
    } catch (const StoreError &error) {
        return error.message().isEmpty() ? QStringLiteral("(no message)") : error.message();
    }
    return {};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray before(reinterpret_cast<const char *>(data), qsizetype(size));
    writeUnitFile(before);
    TGUIControl store;

    // The tree's reading: the device names agree with the full device records.
    QStringList devices;
    if (!errorOf([&] { devices = store.GetDevices(kUnitFile); }).isEmpty()) {
        require(!errorOf([&] { UnitFile(kUnitFile).deviceNames(); }).isEmpty());
        require(fileBytes() == before);
        return 0;
    }
    QStringList names;
    for (qsizetype k = 1; k < devices.size(); k += 4)
        names << devices[k];
    require(UnitFile(kUnitFile).deviceNames() == names);
    const QString device = names.isEmpty() ? QStringLiteral("d") : names.first();

    // The device click reads record and limits in one reading; they are what
    // the separate operations read.
    QStringList datas;
    QStringList limitsBefore;
    const QString datasError = errorOf([&] { datas = store.GetDeviceDatas(kUnitFile, device); });
    const QString limitsError = errorOf([&] { limitsBefore = store.GetAlarmLimits(kUnitFile, device); });
    QString section;
    const QString sectionError = errorOf([&] { section = store.GetDeviceSectionName(kUnitFile, device); });
    QStringList readDatas;
    QStringList readLimits;
    QString readLimitsError;
    std::optional<ShownDevice> shown;
    const QString readError = errorOf([&] {
        const DeviceReading reading = UnitFile(kUnitFile).readDevice(device);
        readDatas = reading.deviceDatas();
        readLimitsError = errorOf([&] { readLimits = reading.alarmLimits(); });
        // The page shows no device whose own limits fail to read.
        if (!readDatas.isEmpty())
            errorOf([&] { shown = reading.shownDevice(reading.shownAlarmLimits()); });
    });
    require(readError.isEmpty() ? datasError.isEmpty() && readDatas == datas && readLimitsError == limitsError
                                      && readLimits == limitsBefore
                                : readError == datasError || readError == limitsError);
    require(fileBytes() == before);
    if (!sectionError.isEmpty())
        return 0;

    // The alarm limits of every other device name: a save of one device
    // leaves them as they were.
    const auto limitsOfOthers = [&] {
        std::map<QString, std::pair<QStringList, QString>> limits;
        for (const QString &name : names) {
            if (name != device && !limits.contains(name)) {
                std::pair<QStringList, QString> &read = limits[name];
                read.second = errorOf([&] { read.first = store.GetAlarmLimits(kUnitFile, name); });
            }
        }
        return limits;
    };
    const auto othersBefore = limitsOfOthers();
    // The device list once the interval was saved to the section.
    const auto devicesSavedTo = [&](const QString &savedSection) {
        QStringList expected = devices;
        if (!savedSection.isEmpty())
            expected[4 * savedSection.mid(int(qstrlen("device"))).toLongLong() + 3] = kInterval;
        return expected;
    };

    // The page's saves of the device it shows: no conflict where nobody
    // changed the file; refused, the file as it was, where another device
    // carries the name or one that reaches the same alarm limit sections.
    // What the page shows, saved untouched, writes nothing.
    Outcome page;
    if (shown) {
        QStringList untouched = shown->alarmLimits;
        untouched << QString::number(untouched.size() / 5);
        SaveResult result = SaveResult::Saved;
        errorOf([&] {
            result = UnitFile(shown->unitFile).saveShownDevice(*shown, untouched, shown->record.value(3), ConflictCheck::Check).result;
        });
        require(result == SaveResult::Saved);
        require(fileBytes() == before);

        page.error = errorOf([&] {
            result = UnitFile(shown->unitFile).saveShownDevice(*shown, kLimits, kInterval, ConflictCheck::Check).result;
        });
        require(result == SaveResult::Saved);
        page.bytes = fileBytes();
        if (shown->section != section || !page.error.isEmpty()) {
            require(!page.error.isEmpty() && page.bytes == before);
        } else {
            // It reads back as saved, and no other device changed.
            const DeviceReading reading = UnitFile(kUnitFile).readDevice(device);
            require(reading.deviceDatas().value(3) == kInterval && reading.shownAlarmLimits() == kLimits.first(10));
            require(store.GetDevices(kUnitFile) == devicesSavedTo(section));
            require(limitsOfOthers() == othersBefore);
        }
        writeUnitFile(before);
    }

    // "Save new settings" as two saves, each all or nothing...
    Outcome separate;
    separate.error = errorOf([&] { store.SaveDeviceSettings(kUnit, device, kLimits); });
    const QByteArray afterLimits = fileBytes();
    if (separate.error.isEmpty())
        separate.error = errorOf([&] { store.SaveCaptionInterval(kUnit, device, kInterval); });
    else
        require(afterLimits == before);
    separate.bytes = fileBytes();
    if (!separate.error.isEmpty())
        require(separate.bytes == afterLimits);

    // ...leaves the file as the one save that makes both writes, which is
    // refused as a whole where either would be: it writes nothing then, not
    // even the settings that the first of the two saves wrote. The one save
    // judges the file as both writes leave it: where the settings alone would
    // change how a legacy file's other characters read and the interval
    // replaces the bytes that did, the two refuse and the one writes, and the
    // checks below find its file sound.
    writeUnitFile(before);
    Outcome combined;
    combined.error = errorOf([&] { UnitFile::ofUnit(kUnit).saveDeviceSettingsAndInterval(device, kLimits, kInterval); });
    combined.bytes = fileBytes();
    const bool refusedBetween = afterLimits == before && combined.error.isEmpty()
        && separate.error.contains(QStringLiteral("would alter how the file's other characters read"));
    if (!combined.error.isEmpty())
        require(combined.error == separate.error && combined.bytes == before);
    else if (!refusedBetween)
        require(combined == separate);
    if (!combined.error.isEmpty())
        return 0;

    // Nothing but the device's own interval changed in the device list, and
    // the limits read back as written when the device was found.
    require(store.GetDevices(kUnitFile) == devicesSavedTo(section));
    require(store.GetDeviceSectionName(kUnitFile, device) == section);
    const QStringList limits = store.GetAlarmLimits(kUnitFile, device);
    if (section.isEmpty())
        require(limits.isEmpty());
    else
        require(limits == kLimits.first(10));
    return 0;
}
