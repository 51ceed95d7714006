// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "store/FileReplacer.h"

#include "store/HeldFolder.h"

#include <utility>

// Sets up the two steps of a replacement that callers can swap: the rename, which goes to
// HeldFolder::rename() by default, and the call before it, which stays empty unless given.
FileReplacer::FileReplacer()
    : renameFile([](const HeldFolder &folder, const QString &from, const QString &to, bool replaceExisting) {
          return folder.rename(from, to, replaceExisting);
      })
{
}

FileReplacer::FileReplacer(BeforeRename before) : FileReplacer()
{
    beforeRename = std::move(before);
}

FileReplacer::FileReplacer(Rename rename, BeforeRename before)
    : renameFile(std::move(rename)), beforeRename(std::move(before))
{
}
