// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "process/WorkingDirectory.h"

#include "win32/SystemErrorText.h"

#include <QDir>

#include <windows.h>

std::optional<QString> WorkingDirectory::change(const QString &dir)
{
    if (SetCurrentDirectoryW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(dir).utf16())))
        return std::nullopt;
    return SystemErrorText::last();
}
