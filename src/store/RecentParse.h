// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "store/ProfileFile.h"

#include <QByteArray>

#include <memory>

// The parse of the file bytes read or written last, kept for the next reading
// of the same bytes: the operator clicks through the devices of one unit, and
// the page reads the file again after each save. Every operation still reads
// its file afresh; only parsing bytes equal to the last ones is saved, so
// another program's change is seen as before. A parse depends on the bytes
// alone, so it serves any file that holds them.
class RecentParse {
public:
    std::shared_ptr<const ProfileFile> of(QByteArray bytes);

private:
    // The file's bytes, which differ from those parsed where it is UTF-16.
    QByteArray lastBytes;
    std::shared_ptr<const ProfileFile> last;
};
