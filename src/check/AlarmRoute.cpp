// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "check/AlarmRoute.h"

QStringList AlarmWay::meansList() const
{
    QStringList list;
    if (email)
        list << QStringLiteral("e-mail");
    if (sms)
        list << QStringLiteral("SMS");
    if (localDevice)
        list << QStringLiteral("local device");
    return list;
}

QString AlarmWay::means() const
{
    QStringList list = meansList();
    if (list.isEmpty())
        return QStringLiteral("no means");
    const QString last = list.takeLast();
    return list.isEmpty() ? last : list.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString AlarmWay::description() const
{
    if (isBroken())
        return breaks.first();
    QString text = QStringLiteral("priority %1: %2").arg(priority, means());
    if (!email && !sms)
        return text;
    text += QStringLiteral(" to target %1").arg(target);
    if (!targetName.isEmpty())
        text += QStringLiteral(" '%1'").arg(targetName);
    QStringList addresses;
    if (email)
        addresses << u'<' + emailAddress + u'>';
    if (sms)
        addresses << gsmNumber;
    return text + u' ' + addresses.join(QStringLiteral(", "));
}
