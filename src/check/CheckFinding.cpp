// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "check/CheckFinding.h"

using namespace Qt::StringLiterals;

CheckFinding::Severity CheckFinding::severityOf(Kind kind)
{
    switch (kind) {
    case Kind::FileUnreadable:
    case Kind::NoPriorityRecord:
    case Kind::SeveralPriorityRecords:
    case Kind::PriorityWithoutMeans:
    case Kind::NoTarget:
    case Kind::TargetBeyondCount:
    case Kind::EmptyAddress:
    case Kind::SeveralTargetRecords:
    case Kind::CountTooLarge:
    case Kind::CountNotANumber:
    case Kind::AbsentLimitRecord:
    case Kind::AbsentDeviceSection:
        return Severity::Broken;
    case Kind::MalformedEmail:
    case Kind::MalformedGsm:
    case Kind::MinAboveMax:
    case Kind::UnreadableValue:
    case Kind::CaptionIntervalNotPositive:
    case Kind::RecordsOutOfSight:
    case Kind::SharedDeviceName:
    case Kind::NamesDifferInCase:
        return Severity::Suspect;
    case Kind::UncoveredHours:
    case Kind::RemovedLimitRows:
        break;
    }
    return Severity::Note;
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
    case Kind::SeveralTargetRecords:
        return "several-target-records"_L1;
    case Kind::CountTooLarge:
        return "count-too-large"_L1;
    case Kind::CountNotANumber:
        return "count-not-a-number"_L1;
    case Kind::AbsentLimitRecord:
        return "absent-limit-record"_L1;
    case Kind::AbsentDeviceSection:
        return "absent-device-section"_L1;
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
        return "uncovered-hours"_L1;
    case Kind::RemovedLimitRows:
        break;
    }
    return "removed-limit-rows"_L1;
}
