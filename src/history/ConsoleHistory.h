// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "history/EntryRestore.h"
#include "history/HistoryReader.h"
#include "history/HistoryWriter.h"
#include "history/OutsideChanges.h"
#include "store/GUIControl.h"

#include <optional>

// The installation's change history as one console uses it: it records the
// saves of its pages and the changes it sees that were made outside it, and
// hands the window the entries to list. The history is read once when it is
// made and followed by the files' new lines after that. Failures to write
// come back as the text of the box that says so; nothing here throws for them.
class ConsoleHistory {
public:
    // The folder kelvora-history beside the configuration root.
    static QString defaultFolder();

    explicit ConsoleHistory(QString folder = defaultFolder(), QString programVersion = QString());

    enum class SaveKind { DeviceSave, AlarmTargetsSave, Overwrite };

    // A save of the device settings page; after: the device as the page
    // shows it after the save, or nothing where it is gone.
    std::optional<QString> recordDeviceSave(SaveKind kind, const TGUIControl::SavedFile &saved,
                                            const QString &unitName, const QString &unitFile,
                                            const QString &deviceName, const TGUIControl::ShownDevice *after);
    std::optional<QString> recordAlarmTargetsSave(SaveKind kind, const TGUIControl::SavedFile &saved,
                                                  const TGUIControl::AlarmTargetsReading &after);

    // A page shows this: an entry "changed outside the console" is appended
    // where it differs from what the history last recorded of it.
    void noticeDevice(const QString &unitName, const TGUIControl::ShownDevice &shown);
    void noticeAlarmTargets(const TGUIControl::AlarmTargetsReading &shown);

    // The values that "Show these values" puts on the page that shows the
    // entry's device (read afresh from its unit file) or the alarm targets.
    EntryRestore::DevicePage restoreDevice(const HistoryEntry &entry, const TGUIControl::ShownDevice &shown) const;
    QList<QStringList> restoreTargets(const HistoryEntry &entry, const TGUIControl::AlarmTargetsReading &shown) const;
    // The unit file (the listing's name) of a device entry.
    static QString unitFileOf(const HistoryEntry &entry);

    // Every entry, oldest first, with what the files gained since.
    const QList<HistoryReader::ReadEntry> &entries();
    QString folder() const { return writer.folder(); }

    static ShownState stateOf(const TGUIControl::ShownDevice &device);
    static ShownState stateOf(const TGUIControl::AlarmTargetsReading &targets);
    static QString unitFilePath(const QString &unitFile);

private:
    HistoryEntry newEntry(HistoryEntry::Kind kind) const;
    std::optional<QString> append(const HistoryEntry &entry);
    void follow();

    QString version;
    HistoryWriter writer;
    HistoryReader reader;
    OutsideChanges recorded;
};
