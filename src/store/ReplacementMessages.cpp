// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/ReplacementMessages.h"

#include "store/ReadProblem.h"

QString ReplacementMessages::readOnlyFile()
{
    return QStringLiteral("the file is read-only");
}

QString ReplacementMessages::readOnlyFolder(const QString &folderShown)
{
    return QStringLiteral("the folder %1 is read-only for you; a save replaces the file and must create a file "
                          "beside it")
        .arg(folderShown);
}

QString ReplacementMessages::linkLeadsNowhere()
{
    return QStringLiteral("the link leads nowhere");
}

QString ReplacementMessages::noFolder()
{
    return QStringLiteral("the directory does not exist");
}

QString ReplacementMessages::notReadable(const ReadProblem &problem)
{
    return problem.kind() == ReadProblem::Kind::LinkToNothing ? linkLeadsNowhere() : problem.reason();
}

QString ReplacementMessages::heldOpen(const QString &systemText)
{
    return QStringLiteral("another program has it open and does not let it be replaced (%1); nothing was changed, "
                          "so close it in that program and save again")
        .arg(systemText);
}

QString ReplacementMessages::writableButNotRemovable(const QString &folderShown)
{
    return QStringLiteral("you may write it but not remove it, and a save replaces the file; an administrator can "
                          "give you the right to delete it (or to delete files in the folder %1)")
        .arg(folderShown);
}

QString ReplacementMessages::replacedMeanwhile()
{
    return QStringLiteral("another program replaced it after the save had read it, so nothing was written; show it "
                          "again and save anew");
}

QString ReplacementMessages::changedMeanwhile()
{
    return QStringLiteral("another program changed it after the save had read it, so nothing was written; show it "
                          "again and save anew");
}

QString ReplacementMessages::removedMeanwhile()
{
    return QStringLiteral("another program removed it after the save had read it, so nothing was written");
}

QString ReplacementMessages::createdMeanwhile()
{
    return QStringLiteral("another program created it after the save had found none, so nothing was written; show "
                          "it and save anew");
}

QString ReplacementMessages::shareRefused(const QString &systemText)
{
    return QStringLiteral("the share refused to replace it (%1)").arg(systemText);
}

QString ReplacementMessages::putBack(const QString &refused)
{
    return refused + QStringLiteral("; the file was put back as it was");
}

QString ReplacementMessages::otherSaveFilledTheGap(const QString &refused)
{
    return refused + QStringLiteral(" and removed it; another save put a file in its place meanwhile, which was kept");
}

QString ReplacementMessages::keptInCopy(const QString &refused, const QString &notPutBack, const QString &copyShown)
{
    return refused + QStringLiteral(" and removed it; it could not be put back (%1), so its content is kept in %2")
                         .arg(notPutBack, copyShown);
}

QString ReplacementMessages::neitherPutBackNorKept(const QString &refused, const QString &notPutBack,
                                                   const QString &notKept)
{
    return refused + QStringLiteral(" and removed it; neither putting it back (%1) nor keeping its content beside it "
                                    "(%2) worked")
                         .arg(notPutBack, notKept);
}

QString ReplacementMessages::otherBytesKept(const QString &refused)
{
    return refused + QStringLiteral("; it now holds other bytes than the save read (perhaps another console's save), "
                                    "which were kept");
}
