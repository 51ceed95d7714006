// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// File names as the file system holds them: bytes, nearly always UTF-8. A name
// that is not valid UTF-8 (a Latin-1 name copied from a Windows machine, say)
// still names a file: each byte that does not decode is carried as one of the
// code points U+DC80..U+DCFF, which no valid UTF-8 decodes to, so the name
// turns back into exactly its bytes. Every path the store hands to the file
// system goes through encode().
class NativeFileName {
public:
    static QString decode(QByteArrayView bytes);
    static QByteArray encode(QStringView name);
    // The name for the operator's eyes: a byte carried as above shows as the
    // Windows-1252 character it is in the files such names come from.
    static QString forDisplay(QStringView name);
};
