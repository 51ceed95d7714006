// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>

#include <string>
#include <string_view>

// Paths as Windows' wide-character calls take them: absolute, with
// backslashes, and with the \\?\ prefix (\\?\UNC\ for a share) that lifts the
// limit of 260 characters and keeps every name as it is written, a "NUL.ini"
// or a name ending in a dot included. Relative paths are taken from the
// working directory, and "." and ".." resolved first, since the prefix makes
// Windows take them as names.
class WidePath {
public:
    static std::wstring of(const QString &path);
    // A path that a call gave back (GetFinalPathNameByHandleW's, say), as the
    // store writes paths: forward slashes and no prefix.
    static QString toQt(std::wstring_view path);
};
