// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>

#include <optional>

// The process's working directory, changed by the system's own call for the
// reason it gives when it cannot be (QDir::setCurrent gives none).
class WorkingDirectory {
public:
    // Nothing, or why the directory cannot be entered.
    static std::optional<QString> change(const QString &dir);
};
