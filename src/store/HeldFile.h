// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "store/HeldFolder.h"
#include "store/RegularFileReader.h"

#include <QString>

// The file that a save replaces, found from the working directory name by
// name: the folder that holds it, opened and held (HeldFolder), and its name
// there. A link on the way, or at the file's own name, is followed only where
// LinkOwnerRule allows it; for a link at the file's name, the folder held is
// the one of the file it leads to. From its reading to its rename, the save
// works relative to that folder and that name, and never follows a link at
// the name again: what another program puts there meanwhile is seen, never
// written through.
class HeldFile {
public:
    // path: below the working directory, as ConfigPath finds it
    // ("./kelvora/config/AlarmTarget.ini"). Throws WriteError, naming the
    // file, where the path leads through a link that the rule does not
    // follow, or where a folder on its way cannot be opened.
    static HeldFile find(const QString &path);

    const HeldFolder &folder() const { return held; }
    // The file's name in the folder: that of the file a link leads to.
    const QString &name() const { return fileName; }
    // The path asked for, as messages name the file.
    QString shownPath() const;
    // Whether the name asked for was a link to the file held.
    bool reachedThroughLink() const { return throughLink; }

    // The file as the name holds it now; a link there is no file
    // (ReadProblem::Kind::LinkAtName).
    FileReading read() const;

private:
    HeldFile(HeldFolder folder, QString name, QString asked, bool link);

    HeldFolder held;
    QString fileName;
    QString askedPath;
    bool throughLink = false;
};
