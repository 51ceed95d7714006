// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>

#include <windows.h>

// Gives the new file that replaces a file the file's access list (its DACL,
// with the flag that says whether it takes entries from its folder), its
// attributes and its creation time, and its owner where the process may set
// it (an administrator may; others keep their own), before the new file's
// first byte is written. Then judges what the new file really got: where its
// access list differs from the file's, or where the owner changes and the
// list gives rights to whoever owns the file (the OWNER RIGHTS entry), the
// replacement would change who may write the file, and is refused. A file
// system that keeps no access lists (FAT, some shares) has none to keep.
class AccessListCopy {
public:
    // from: the file, open with READ_CONTROL and FILE_READ_ATTRIBUTES; to: the
    // new file, open with READ_CONTROL, WRITE_DAC, WRITE_OWNER and
    // FILE_WRITE_ATTRIBUTES. Returns why the new file must not replace the
    // file, or an empty string.
    static QString copy(HANDLE from, HANDLE to);
};
