// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "history/EntryRestore.h"
#include "history/FileChanges.h"
#include "history/HistoryReader.h"
#include "history/HistoryWriter.h"
#include "history/OutsideChanges.h"
#include "store/AlarmUnitFiles.h"
#include "store/UnitFile.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

// The installation's change history as one console uses it: it records the
// saves of its pages and the changes it sees that were made outside it. The
// history is read once when it is made, on a thread of its own, and followed
// by the files' new lines after that; what it keeps is OutsideChanges' index
// of recent states. Nothing waits for that first reading: a page shown and a
// save's entry meanwhile are queued, in their order, and taken up as soon as
// it is done, so an outside change it finds is recorded before the entry of
// any save that followed it. Failures to write come back as the text of the
// box that says so (for a queued entry, through onLateFailure); nothing here
// throws for them.
class ConsoleHistory {
public:
    // The folder kelvora-history beside the configuration root.
    static QString defaultFolder();

    // programVersion: this program's own where none is given.
    explicit ConsoleHistory(QString folder = defaultFolder(), QString programVersion = QString());
    ~ConsoleHistory();

    enum class SaveKind { DeviceSave, AlarmTargetsSave, Overwrite };

    // A save is about to replace its file with these bytes: the changes that
    // its entry records are taken meanwhile, on a thread of their own.
    void saveStarting(const SavedFile &saved);

    // A save of the device settings page; after: the device as the page
    // shows it after the save, or nothing where it is gone.
    std::optional<QString> recordDeviceSave(SaveKind kind, const SavedFile &saved,
                                            const QString &unitName, const QString &unitFile,
                                            const QString &deviceName, const ShownDevice *after);
    std::optional<QString> recordAlarmTargetsSave(SaveKind kind, const SavedFile &saved,
                                                  const AlarmTargetsReading &after);

    // A page shows this: an entry "changed outside the console" is appended
    // where it differs from what the history last recorded of it.
    void noticeDevice(const QString &unitName, const ShownDevice &shown);
    void noticeAlarmTargets(const AlarmTargetsReading &shown);

    // The values that "Show these values" puts on the page that shows the
    // entry's device (read afresh from its unit file) or the alarm targets.
    EntryRestore::DevicePage restoreDevice(const HistoryEntry &entry, const ShownDevice &shown) const;
    EntryRestore::TargetPage restoreTargets(const HistoryEntry &entry, const AlarmTargetsReading &shown) const;
    // The unit file (the listing's name) of a device entry.
    static QString unitFileOf(const HistoryEntry &entry);

    // Where an entry queued behind the first reading cannot be written: the
    // box's text, handed to show on the context's thread.
    void onLateFailure(QObject *context, std::function<void(const QString &)> show);
    // Whether the first reading is done (for tests and benchmarks).
    bool firstReadingDone();

    QString folder() const { return writer.folder(); }

    static ShownState stateOf(const ShownDevice &device);
    static ShownState stateOf(const AlarmTargetsReading &targets);
    static QString unitFilePath(const QString &unitFile);

private:
    HistoryEntry newEntry(HistoryEntry::Kind kind, const QDateTime &time = QDateTime::currentDateTime()) const;
    // A page shown before the first reading was done is checked once it is.
    struct Shown {
        QString file;
        QString unit;
        QString deviceName;
        ShownState state;
        QDateTime time;
    };
    void notice(const Shown &shown);
    std::optional<QString> append(const HistoryEntry &entry);
    // With the lock held, once the first reading is done.
    void noticeNow(const Shown &shown);
    std::optional<QString> appendNow(const HistoryEntry &entry);
    void followNow();
    void readFirst();
    // Those taken since saveStarting where it was told of this save, else now.
    FileChanges changesOf(const SavedFile &saved);

    QString version;
    HistoryWriter writer;
    HistoryReader reader;
    OutsideChanges recorded;
    // Taken once: the user database's calls are not safe on two threads at once.
    QString login;
    QString host;
    struct StartedSave {
        std::optional<QByteArray> before;
        QByteArray after;
        std::future<FileChanges> changes;
    };
    std::optional<StartedSave> startedSave;
    // What was shown or saved while the first reading went on, in order.
    struct Queued {
        std::optional<Shown> shown;
        std::optional<HistoryEntry> entry;
    };
    std::mutex lock; // over the reader, the index, the writer and the queue
    bool ready = false;
    QList<Queued> queued;
    QPointer<QObject> lateFailureContext;
    std::function<void(const QString &)> lateFailure;
    std::thread firstReading;
};
