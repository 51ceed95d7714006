// Runs the store's device operations, as a click and a save on the device
// settings page make them, on a unit file of arbitrary bytes. Besides the
// sanitizers' findings it checks what the operator relies on: an operation
// either fails with a StoreError and leaves the file byte for byte as it was,
// or its save reads back as written and changes nothing else that is shown.
#include "store/GUIControl.h"
#include "store/StoreError.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray before(reinterpret_cast<const char *>(data), qsizetype(size));
    writeUnitFile(before);
    TGUIControl store;

    // The tree's reading, then the device click: devices, data and limits.
    QStringList devices;
    QString device;
    QString section;
    try {
        devices = store.GetDevices(kUnitFile);
        device = devices.size() >= 2 ? devices[1] : QStringLiteral("d");
        store.GetDeviceDatas(kUnitFile, device);
        section = store.GetDeviceSectionName(kUnitFile, device);
        store.GetAlarmLimits(kUnitFile, device);
    } catch (const StoreError &) {
        require(fileBytes() == before);
        return 0;
    }

    // "Save new settings": the limits, then the interval, each all or nothing.
    try {
        store.SaveDeviceSettings(kUnit, device, kLimits);
    } catch (const StoreError &) {
        require(fileBytes() == before);
        return 0;
    }
    const QByteArray afterLimits = fileBytes();
    try {
        store.SaveCaptionInterval(kUnit, device, kInterval);
    } catch (const StoreError &) {
        require(fileBytes() == afterLimits);
        return 0;
    }

    // Nothing but the device's own interval changed in the device list...
    QStringList expected = devices;
    if (!section.isEmpty()) {
        const qsizetype index = section.mid(int(qstrlen("device"))).toLongLong();
        expected[4 * index + 3] = kInterval;
    }
    require(store.GetDevices(kUnitFile) == expected);
    require(store.GetDeviceSectionName(kUnitFile, device) == section);
    // ...and the limits read back as written, when the device was found.
    const QStringList limits = store.GetAlarmLimits(kUnitFile, device);
    if (section.isEmpty())
        require(limits.isEmpty());
    else
        require(limits == kLimits.first(10));
    return 0;
}
