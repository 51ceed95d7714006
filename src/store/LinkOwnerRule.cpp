// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/LinkOwnerRule.h"

LinkOwnerRule::LinkOwnerRule(QString savingUser, QStringList administrators, QString installationOwner)
    : saver(std::move(savingUser)), administrators(std::move(administrators)), installation(std::move(installationOwner))
{
}

bool LinkOwnerRule::follows(const QString &linkOwner) const
{
    return administrators.contains(linkOwner) || linkOwner == saver || linkOwner == installation;
}

QString LinkOwnerRule::refusal(const QString &linkShown, const QString &ownerName, const QString &installationOwnerName)
{
    return QStringLiteral("it leads through the link %1, which belongs to %2; a save follows only links that belong "
                          "to you, to root or to the installation's owner %3, as another member of the group may "
                          "have planted this one to send the save elsewhere")
        .arg(linkShown, ownerName, installationOwnerName);
}

QString LinkOwnerRule::tooManyLinks(const QString &linkShown)
{
    return QStringLiteral("it leads through the link %1 into a loop of links that lead to each other").arg(linkShown);
}
