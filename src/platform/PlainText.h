// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>

// Text from the files shown as the text it is. Qt takes a tooltip, a label or
// a message box's text for HTML where it looks like HTML, so a device or
// target name such as "<img src=...>" or "<b>Pump</b>" would be drawn as
// markup. Labels and boxes are told to show plain text; a tooltip has no such
// setting, so one that Qt would read as HTML is handed to it escaped.
class PlainText {
public:
    // The tooltip as Qt shows it literally: unchanged where Qt would show it
    // as plain text anyway, otherwise escaped with its line breaks kept.
    static QString toolTip(const QString &text);
};
