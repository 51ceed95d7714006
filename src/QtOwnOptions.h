// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>
#include <QStringList>

// The options that the application object takes off the command line itself
// (-platform NAME, -style NAME, -reverse, ...), spelt as Qt accepts them: with
// one dash or two, and -style, -stylesheet and -qmljsdebugger also as
// -OPTION=VALUE. Known here so that the rest of the command line can be judged
// before the application object, which needs a display, exists.
class QtOwnOptions {
public:
    explicit QtOwnOptions(const QStringList &arguments);

    // The arguments less Qt's own options and their values, the program's
    // name first.
    const QStringList &rest() const { return remaining; }
    // The first of Qt's options that wants a value and comes last, as typed;
    // empty when there is none.
    const QString &withoutValue() const { return missingValue; }

private:
    QStringList remaining;
    QString missingValue;
};
