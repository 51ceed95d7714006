// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "KnownSaveStates.h"

#include "store/GUIControl.h"

#include <algorithm>

const QString KnownSaveStates::kUnitName = QStringLiteral("Hall");
const QString KnownSaveStates::kDeviceName = QStringLiteral("Pump");

namespace {

// Text of a given length, so each state's values have their own size.
QString padded(const QString &text, int length)
{
    return text + QString(std::max(0, length - int(text.size())), u'x');
}

int valueLength(int state)
{
    return state == 0 ? 1 : 40 * state * state;
}

QByteArray line(const QString &key, const QString &value)
{
    return key.toLatin1() + '=' + value.toLatin1() + "\r\n";
}

// Sections that no save touches, after the ones that they do.
QByteArray filler(const QByteArray &name, int sections)
{
    QByteArray bytes;
    for (int n = 0; n < sections; ++n) {
        bytes += "\r\n[" + name + QByteArray::number(n) + "]\r\n; kept as it is\r\n";
        bytes += "Note=" + QByteArray(120, char('a' + n % 26)) + "\r\n";
    }
    return bytes;
}

QByteArray makeUnitFile(int settingsState, int intervalState)
{
    static const QByteArray archive = filler("Archive", 300);
    const QStringList values = KnownSaveStates::deviceSettings(settingsState);
    QByteArray bytes = "; Hall, east wing\r\n[general]\r\nNumberOf=1\r\n\r\n[device0]\r\nsensorID=11\r\n"
                       "DeviceName=Pump\r\nType=Temperature\r\n";
    bytes += line(QStringLiteral("CaptionInterval"), KnownSaveStates::captionInterval(intervalState));
    bytes += line(QStringLiteral("AlarmModes"), values.last());
    const QStringList keys = {QStringLiteral("priority"), QStringLiteral("Starttime"), QStringLiteral("endtime"),
                              QStringLiteral("minlimit"), QStringLiteral("maxlimit")};
    for (int record = 0; record < 2; ++record) {
        bytes += "\r\n[PumpLimits" + QByteArray::number(record) + "]\r\n";
        for (int k = 0; k < keys.size(); ++k)
            bytes += line(keys[k], values[5 * record + k]);
    }
    return bytes + archive;
}

QByteArray makeAlarmTargetFile(int state)
{
    static const QByteArray history = filler("History", 100);
    const QStringList values = KnownSaveStates::alarmTarget(state);
    QByteArray bytes = "[general]\r\n" + line(QStringLiteral("NumberOf"), KnownSaveStates::targetCount(state));
    bytes += "\r\n[Target1]\r\n" + line(QStringLiteral("Target"), values[0])
        + line(QStringLiteral("TargetName"), values[1]) + line(QStringLiteral("Email"), values[2])
        + line(QStringLiteral("GSM"), values[3]);
    return bytes + "\r\n[Target2]\r\nTarget=9\r\nTargetName=Night watch\r\nEmail=\r\nGSM=+493099\r\n" + history;
}

// Made once: the kill test compares against them after every kill.
const QList<QByteArray> &unitFiles()
{
    static const QList<QByteArray> files = [] {
        QList<QByteArray> made;
        for (int settings = 0; settings < KnownSaveStates::kCount; ++settings) {
            for (int interval = 0; interval < KnownSaveStates::kCount; ++interval)
                made << makeUnitFile(settings, interval);
        }
        return made;
    }();
    return files;
}

const QList<QByteArray> &alarmTargetFiles()
{
    static const QList<QByteArray> files = [] {
        QList<QByteArray> made;
        for (int state = 0; state < KnownSaveStates::kCount; ++state)
            made << makeAlarmTargetFile(state);
        return made;
    }();
    return files;
}

} // namespace

KnownSaveStates::Save KnownSaveStates::cycleSave(qint64 n)
{
    constexpr Kind kinds[] = {Kind::DeviceSettings, Kind::CaptionInterval, Kind::AlarmTarget};
    return {kinds[n % 3], int((n / 3 + 1) % kCount)};
}

void KnownSaveStates::make(const TGUIControl &control, Save save)
{
    switch (save.kind) {
    case Kind::DeviceSettings:
        control.SaveDeviceSettings(kUnitName, kDeviceName, deviceSettings(save.state));
        break;
    case Kind::CaptionInterval:
        control.SaveCaptionInterval(kUnitName, kDeviceName, captionInterval(save.state));
        break;
    case Kind::AlarmTarget:
        control.SaveAlarmTarget(alarmTarget(save.state), targetCount(save.state), 1);
        break;
    }
}

QStringList KnownSaveStates::deviceSettings(int state)
{
    const int length = valueLength(state);
    QStringList values;
    for (int record = 0; record < 2; ++record) {
        const QString tag = QStringLiteral("%1.%2").arg(state).arg(record);
        values << padded(QString::number(record + 1), length) << padded(QStringLiteral("0:0") + tag, length)
               << padded(QStringLiteral("23:5") + tag, length) << padded(QStringLiteral("-1") + tag, length)
               << padded(QStringLiteral("40") + tag, length);
    }
    values << QStringLiteral("2"); // AlarmModes: the two records
    return values;
}

QString KnownSaveStates::captionInterval(int state)
{
    return padded(QString::number(60 * (state + 1)), valueLength(state));
}

QStringList KnownSaveStates::alarmTarget(int state)
{
    const int length = valueLength(state);
    return {padded(QString::number(state + 1), length), padded(QStringLiteral("Facility desk %1").arg(state), length),
            padded(QStringLiteral("desk%1@example.org").arg(state), length),
            padded(QStringLiteral("+49301234%1").arg(state), length)};
}

QString KnownSaveStates::targetCount(int state)
{
    return QString::number(state + 2);
}

KnownSaveStates::Files KnownSaveStates::Files::after(Save save) const
{
    Files next = *this;
    switch (save.kind) {
    case Kind::DeviceSettings:
        next.settings = save.state;
        break;
    case Kind::CaptionInterval:
        next.interval = save.state;
        break;
    case Kind::AlarmTarget:
        next.target = save.state;
        break;
    }
    return next;
}

QByteArray KnownSaveStates::Files::unitFile() const
{
    return unitFiles().at(settings * kCount + interval);
}

QByteArray KnownSaveStates::Files::alarmTargetFile() const
{
    return alarmTargetFiles().at(target);
}

std::optional<KnownSaveStates::Files> KnownSaveStates::Files::recognise(const QByteArray &unitFile,
                                                                        const QByteArray &alarmTargetFile)
{
    const qsizetype unit = unitFiles().indexOf(unitFile);
    const qsizetype target = alarmTargetFiles().indexOf(alarmTargetFile);
    if (unit < 0 || target < 0)
        return std::nullopt;
    return Files{int(unit / kCount), int(unit % kCount), int(target)};
}

QByteArray KnownSaveStates::untouchedUnitFile()
{
    return "[general]\r\nNumberOf=1\r\n[device0]\r\nsensorID=21\r\nDeviceName=Door\r\nType=Camera\r\n"
           "CaptionInterval=5\r\n";
}

QByteArray KnownSaveStates::priorityFile()
{
    return "[general]\r\nNumberOf=1\r\n[Priority0]\r\nPriorityValue=1\r\nUseSMS=1\r\nUseEmail=1\r\n"
           "UseLocalDevice=0\r\nRepeatInterval=5\r\nTarget=1\r\n";
}
