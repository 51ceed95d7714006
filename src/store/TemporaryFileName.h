// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QLatin1StringView>
#include <QString>

// The names of the files that FileReplacer makes beside a file: the temporary
// files through which it writes (a fixed prefix and six random letters or
// digits), and the copy that keeps a file's old content where a failed save
// could not put it back. Neither holds configuration: the unit listing leaves
// them out. A temporary file that its writer left behind may be removed
// (StaleTemporaryFiles); a kept copy stays until the operator removes it.
class TemporaryFileName {
public:
    static constexpr QLatin1StringView kPrefix{".kelvora-write-"};
    static constexpr QLatin1StringView kKeptPrefix{".kelvora-kept-"};

    // A new temporary file name, at random.
    static QString random();
    // The name of the copy that keeps fileName's content; attempt 0 is the
    // first choice, later attempts give further names where it is taken.
    static QString keptCopy(const QString &fileName, int attempt);
    // A temporary file or a kept copy.
    static bool isTemporary(const QString &name);
    // A temporary file, which a sweep may remove once its writer is gone.
    static bool isWriteFile(const QString &name);
};
