#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// Access to the installation's configuration below ./kelvora: the surveillance
// unit files, the priority file and the alarm target file. Keeps no copy of any
// file: every operation reads (or writes) the files it needs afresh, so another
// program's changes are seen by the next call. Failures throw StoreError.
class TGUIControl {
public:
    qint32 UnitCount = 0;

    QString CutFileExtension(const QString &text) const;
    // The unit name of a listed unit file as the operator reads it: a name
    // that is not UTF-8 shows its bytes as Windows-1252 characters.
    QString UnitName(const QString &unitFileName) const;
    QString StringToBooleanString(const QString &text) const;
    QStringList GetSurveillanceUnitFiles();
    qint32 GetNumberOf(const QString &path) const;
    QStringList GetPriority(qint32 i) const;
    QStringList GetAlarmTarget(qint32 i) const;
    // Records 0 to count - 1 of GetPriority and GetAlarmTarget, all taken from
    // one reading of the file, as a page that shows them all needs them.
    QList<QStringList> GetPriorities(qint32 count) const;
    QList<QStringList> GetAlarmTargets(qint32 count) const;
    void SaveAlarmTarget(const QStringList &values, const QString &count, qint32 j) const;
    // The alarm target page's rows (page row r at index r - 1) in one
    // replacement of the file: every row with a target number goes to the
    // section numbered after its row, and NumberOf is raised to the last such
    // row, never lowered below what the file holds. Nothing is written when
    // no row has a target number.
    void SaveAlarmTargets(const QList<QStringList> &rows) const;
    QStringList GetDevices(const QString &unitFileName) const;
    // The DeviceName entries of GetDevices alone, for lists that show only
    // names: the other three values of every device are not read.
    QStringList GetDeviceNames(const QString &unitFileName) const;
    QStringList GetDeviceDatas(const QString &unitFileName, const QString &deviceName) const;
    QString GetDeviceSectionName(const QString &unitFileName, const QString &deviceName) const;
    QStringList GetAlarmLimits(const QString &unitFileName, const QString &deviceName) const;

    // GetDeviceDatas and GetAlarmLimits of one device from one reading of its
    // unit file, for the page that shows both: a click on a device reads the
    // file once, not twice. It throws where GetDeviceDatas would; the alarm
    // limits, read only when asked for, throw where GetAlarmLimits would.
    class DeviceReading {
    public:
        const QStringList &deviceDatas() const { return record; }
        QStringList alarmLimits() const;

    private:
        friend class TGUIControl;
        struct File;
        std::shared_ptr<const File> file;
        QString deviceName;
        QStringList record;
        qint32 lastDevice = -1; // the last device section of that name, as GetAlarmLimits takes it
    };
    DeviceReading ReadDevice(const QString &unitFileName, const QString &deviceName) const;
    void SaveDeviceSettings(const QString &unitName, const QString &deviceName, const QStringList &values) const;
    void SaveCaptionInterval(const QString &unitName, const QString &deviceName, const QString &interval) const;
    // SaveDeviceSettings and then SaveCaptionInterval, as "Save new settings"
    // makes them, leaving the file as the two leave it; where both succeed the
    // file is read, replaced and flushed to disk once instead of twice.
    void SaveDeviceSettingsAndInterval(const QString &unitName, const QString &deviceName,
                                       const QStringList &values, const QString &interval) const;
};
