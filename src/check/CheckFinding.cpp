// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "check/CheckFinding.h"

using namespace Qt::StringLiterals;

CheckFinding::Severity CheckFinding::severityOf(Kind kind)
{
    if (kind <= Kind::EmptyAddress)
        return Severity::Broken;
    return kind == Kind::UncoveredHours ? Severity::Note : Severity::Suspect;
}

QLatin1StringView CheckFinding::severityName(Severity severity)
{
    switch (severity) {
    case Severity::Broken:
        return "broken"_L1;
    case Severity::Suspect:
        return "suspect"_L1;
    case Severity::Note:
        break;
    }
    return "note"_L1;
}

QLatin1StringView CheckFinding::kindName(Kind kind)
{
    switch (kind) {
    case Kind::FileUnreadable:
        return "file-unreadable"_L1;
    case Kind::NoPriorityRecord:
        return "no-priority-record"_L1;
    case Kind::SeveralPriorityRecords:
        return "several-priority-records"_L1;
    case Kind::PriorityWithoutMeans:
        return "priority-without-means"_L1;
    case Kind::NoTarget:
        return "no-target"_L1;
    case Kind::TargetBeyondCount:
        return "target-beyond-count"_L1;
    case Kind::EmptyAddress:
        return "empty-address"_L1;
    case Kind::MalformedEmail:
        return "malformed-email"_L1;
    case Kind::MalformedGsm:
        return "malformed-gsm"_L1;
    case Kind::MinAboveMax:
        return "min-above-max"_L1;
    case Kind::UnreadableValue:
        return "unreadable-value"_L1;
    case Kind::CaptionIntervalNotPositive:
        return "caption-interval-not-positive"_L1;
    case Kind::RecordsOutOfSight:
        return "records-out-of-sight"_L1;
    case Kind::SharedDeviceName:
        return "shared-device-name"_L1;
    case Kind::NamesDifferInCase:
        return "names-differ-in-case"_L1;
    case Kind::UncoveredHours:
        break;
    }
    return "uncovered-hours"_L1;
}
