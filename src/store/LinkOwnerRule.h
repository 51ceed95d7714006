// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>
#include <QStringList>

// Which links a save follows on its way to the file it replaces: only those
// that belong to root, to the user who saves, or to the installation's owner,
// the owner of the configuration root ./kelvora. It is the rule by which the
// kernel's fs.protected_symlinks lets a process follow a link in a folder
// that others may write, applied to every link of the path, also where the
// kernel does not apply it: another member of the operators' group can plant
// a link in the shared folders, but no save follows it.
//
// Where ./kelvora is itself a link, the configuration root's owner is known
// only once the link is followed, and the link must not choose who vouches
// for it: the links on the way to the root are followed where they belong to
// root, to the user who saves, or to the owner of the working directory
// (the folder that holds the link, as the kernel's rule has it); the owner of
// the folder that ./kelvora leads to is the installation's owner below it.
//
// Users are named by the platform's own identifiers, as text: a user number
// on POSIX, a security identifier on Windows. Root's counterparts there are
// the Administrators group (the owner of what an administrator makes) and
// SYSTEM: administrators lists them all.
class LinkOwnerRule {
public:
    LinkOwnerRule(QString savingUser, QStringList administrators, QString installationOwner);

    // From the configuration root on: the owner of the folder ./kelvora leads to.
    void setInstallationOwner(QString owner) { installation = std::move(owner); }
    const QString &installationOwner() const { return installation; }

    bool follows(const QString &linkOwner) const;

    // Why a save does not follow the link (shown as messages show paths),
    // with the names of its owner and of the installation's owner.
    static QString refusal(const QString &linkShown, const QString &ownerName, const QString &installationOwnerName);
    // Why a save stops at links that lead on and on.
    static QString tooManyLinks(const QString &linkShown);

private:
    QString saver;
    QStringList administrators;
    QString installation;
};
