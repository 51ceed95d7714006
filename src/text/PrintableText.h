// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Text from the configuration and history files as it may reach a terminal
// or a script: anyone who can write those files chooses their characters,
// and a control character printed raw could clear the operator's screen,
// forge a line of a listing or send the terminal an escape sequence.
class PrintableText {
public:
    // Every control character (C0, DEL, C1) and the Unicode line and
    // paragraph separators written as an escape: "\n", "\r", "\t", and
    // "\x1b"-style codes for the rest below U+0100, "\u2028" above. Other
    // text, backslashes included, stays as it is.
    static QString forTerminal(QStringView text);

    // A line of JSON with DEL and the C1 codes, which JSON allows raw inside
    // strings, escaped as \u007f ... \u009f, and a tab or carriage return
    // between its tokens made a blank. The document means the same after.
    static QByteArray jsonWithoutRawControls(const QByteArray &json);
};
