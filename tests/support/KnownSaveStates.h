// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TGUIControl;

// A small installation whose files are known byte for byte in each of a few
// states: what a writer hands to the store to reach a state, and what the
// files hold then. The states differ in length, so a file cut short or mixed
// from two states matches none of them.
class KnownSaveStates {
public:
    static constexpr int kCount = 3;
    static const QString kUnitName;   // "Hall"
    static const QString kDeviceName; // "Pump"

    enum class Kind { DeviceSettings, CaptionInterval, AlarmTarget };
    struct Save {
        Kind kind;
        int state;
    };
    // The n-th save (from 0) of a writer that cycles through the states: the
    // device settings, the interval and the alarm target of state 1, then of
    // state 2, 0, 1 and so on.
    static Save cycleSave(qint64 n);
    // Makes the save through the store.
    static void make(const TGUIControl &control, Save save);

    // The arguments of SaveDeviceSettings, SaveCaptionInterval and
    // SaveAlarmTarget for one state; the alarm target is record 1.
    static QStringList deviceSettings(int state);
    static QString captionInterval(int state);
    static QStringList alarmTarget(int state);
    static QString targetCount(int state);

    // Which states the two written files are in; all start in state 0.
    struct Files {
        int settings = 0;
        int interval = 0;
        int target = 0;

        Files after(Save save) const;
        QByteArray unitFile() const;
        QByteArray alarmTargetFile() const;
        // The states of the files' contents, or nothing when one matches none.
        static std::optional<Files> recognise(const QByteArray &unitFile, const QByteArray &alarmTargetFile);
        friend bool operator==(const Files &, const Files &) = default;
    };

    // Files that no save touches.
    static QByteArray untouchedUnitFile();
    static QByteArray priorityFile();
};
