// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// Where the alarms of a priority go, as the files hold it now: the means that
// priority uses, its target and that target's addresses. breaks says, in the
// words of the findings, where the way ends. Every limit record that names
// the same priority shares one.
struct AlarmWay {
    QString priority;
    bool priorityFound = false;
    bool email = false;
    bool sms = false;
    bool localDevice = false;
    QString target;
    bool targetFound = false;
    QString targetName;
    QString emailAddress;
    QString gsmNumber;
    QStringList breaks;

    bool isBroken() const { return !breaks.isEmpty(); }
    // "e-mail and SMS", in that order, or "no means".
    QString means() const;
    QStringList meansList() const;
    // "priority 2: e-mail and SMS to target 3 'Facility desk'
    // <desk@example.org>, +41 44 000 00 00", or the first break.
    QString description() const;
};

// The way of the alarms of one limit record.
struct AlarmRoute {
    QString unit;
    QString device;
    int row = 0; // the limit row as the device settings page shows it, from 1
    std::shared_ptr<const AlarmWay> way;

    bool isBroken() const { return way->isBroken(); }
    QString description() const { return way->description(); }
};
