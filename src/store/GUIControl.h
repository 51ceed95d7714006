// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Access to the installation's configuration below ./kelvora: the surveillance
// unit files, the priority file and the alarm target file. Every operation
// reads (or writes) the files it needs afresh, so another program's changes
// are seen by the next call; only the parse of the bytes read or written last
// is kept, for the next reading of the same bytes (RecentParse). Failures
// throw StoreError.
class TGUIControl {
public:
    qint32 UnitCount = 0;

    // Whether a save checks the file for another program's changes to what
    // its page shows, and what came of it.
    enum class ConflictCheck { Check, Overwrite };
    // FileRemoved: the file that the page read is gone.
    enum class SaveResult { Saved, Conflict, FileRemoved };
    // What a save left of the file it went to: its bytes before (nothing where
    // the save created it) and after, and whether it was replaced at all.
    struct SavedFile {
        QString path;
        std::optional<QByteArray> before;
        QByteArray after;
        bool written;
    };

    QString CutFileExtension(const QString &text) const;
    // The unit name of a listed unit file as the operator reads it: a name
    // that is not UTF-8 shows its bytes as Windows-1252 characters.
    QString UnitName(const QString &unitFileName) const;
    // A listed unit file's name as the operator reads it, extension included.
    QString UnitFileShownName(const QString &unitFileName) const;
    QString StringToBooleanString(const QString &text) const;
    QStringList GetSurveillanceUnitFiles();
    // The unit file of a unit named without its file, as the operations that
    // take a unit name find it: the name followed by ".ini".
    QString UnitFileName(const QString &unitName) const;
    // NumberOf of the file at a path below ./kelvora ("\\config\\priority.ini").
    qint32 GetNumberOf(const QString &path) const;
    // GetNumberOf of the priority file and of the alarm target file.
    qint32 GetNumberOfPriorities() const;
    qint32 GetNumberOfAlarmTargets() const;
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
    // The alarm target records 0 .. count - 1, as GetAlarmTargets reads them,
    // with a digest of what the page then shows of the file (NumberOf and the
    // target sections), all from one reading. A reading made by default is
    // that of an absent file: no targets.
    struct AlarmTargetsReading {
        QList<QStringList> records;
        QByteArray fingerprint;
        bool fileFound = false;
    };
    AlarmTargetsReading ReadAlarmTargets(qint32 count) const;
    // SaveAlarmTargets for the page that showed the reading given, which
    // becomes the reading of the file as saved. A row is compared with the
    // record shown in it key by key: a key whose text differs neither from
    // that record nor from the file is not written, so its line keeps its
    // bytes; a row shown without a record, or whose section the file lacks,
    // is written whole where it differs. With Check, where the page read the
    // file and it is gone, FileRemoved comes back, and where what the file
    // holds of the targets differs from the reading, Conflict; nothing is
    // written then.
    // Where it saves, the file's bytes before and after go to saved, if given.
    SaveResult SaveShownAlarmTargets(const QList<QStringList> &rows, AlarmTargetsReading &shown,
                                     ConflictCheck check, SavedFile *saved = nullptr) const;
    QStringList GetDevices(const QString &unitFileName) const;
    // The DeviceName entries of GetDevices alone, for lists that show only
    // names: the other three values of every device are not read.
    QStringList GetDeviceNames(const QString &unitFileName) const;
    QStringList GetDeviceDatas(const QString &unitFileName, const QString &deviceName) const;
    QString GetDeviceSectionName(const QString &unitFileName, const QString &deviceName) const;
    QStringList GetAlarmLimits(const QString &unitFileName, const QString &deviceName) const;

    // A device as the device settings page shows it, read whole: its unit file
    // (the listing's entry), its name, its section, and a digest of what the
    // page shows of it (that section's record and the alarm limit records
    // named after it), by which its save tells whether another program has
    // changed them since. Its save writes only what differs from the record
    // and the alarm limit records that the page showed.
    struct ShownDevice {
        QString unitFile;
        QString deviceName;
        QString section;
        QByteArray fingerprint;
        QStringList record;      // as deviceDatas reads it
        QStringList alarmLimits; // as shownAlarmLimits reads them; none where the page shows none
    };

    // GetDeviceDatas and GetAlarmLimits of one device from one reading of its
    // unit file, for the page that shows both: a click on a device reads the
    // file once, not twice. It throws where GetDeviceDatas would; the alarm
    // limits, read only when asked for, throw where GetAlarmLimits would.
    class DeviceReading {
    public:
        const QStringList &deviceDatas() const { return record; }
        QStringList alarmLimits() const;
        // The record's device (the first of the name) alone, as the page shows
        // it: its alarm limits by its own AlarmModes, which alarmLimits takes
        // from the last device of the name (throws where alarmLimits would),
        // and the device the page then shows, with the alarm limits it shows
        // of it (shownAlarmLimits, or none). shownDevice needs a record.
        QStringList shownAlarmLimits() const;
        ShownDevice shownDevice(const QStringList &alarmLimitsShown) const;

    private:
        friend class TGUIControl;
        struct File;
        std::shared_ptr<const File> file;
        QString deviceName;
        QStringList record;
        QString unitFileName;
        qint32 firstDevice = -1; // the first device section of that name, whose record is read
        qint32 lastDevice = -1;  // the last one, as GetAlarmLimits takes it
    };
    DeviceReading ReadDevice(const QString &unitFileName, const QString &deviceName) const;
    void SaveDeviceSettings(const QString &unitName, const QString &deviceName, const QStringList &values) const;
    void SaveCaptionInterval(const QString &unitName, const QString &deviceName, const QString &interval) const;
    // The writes of SaveDeviceSettings and then of SaveCaptionInterval, made
    // as one operation: the file is read, replaced and flushed to disk once,
    // or, where either write is refused, not at all. Values are encoded as the
    // two saves would encode them. The file is judged as it ends up: where the
    // settings alone would leave a legacy file whose characters read
    // otherwise, and the interval replaces the bytes that caused it, the two
    // saves refuse but this one writes a sound file.
    void SaveDeviceSettingsAndInterval(const QString &unitName, const QString &deviceName,
                                       const QStringList &values, const QString &interval) const;

    // "Save new settings" for the device the page shows: the values (as
    // SaveDeviceSettings takes them) and the interval go to its section and
    // its alarm limit records in one operation, as SaveDeviceSettingsAndInterval
    // makes it, except that a key whose value is what the page showed, and
    // what the file still holds, keeps its line: records are compared with
    // the shown ones by number, and AlarmModes is written where the number of
    // records changes. Refused (StoreError), nothing written, where another
    // section carries a device name that reaches the same alarm limit sections
    // (names that differ only in letter case or in blanks before them), or,
    // on Overwrite, no section carries the device's name. With Check, where
    // what the file holds for the device differs from the fingerprint (another
    // program changed it since it was shown), nothing is written and Conflict
    // comes back. Other devices and other keys are no conflict.
    // Where it saves, the file's bytes before and after go to saved, if given.
    SaveResult SaveShownDevice(const ShownDevice &device, const QStringList &values, const QString &interval,
                               ConflictCheck check, SavedFile *saved = nullptr) const;
};
