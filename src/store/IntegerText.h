// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QStringView>

#include <optional>

// The whole-number syntax of the counts: an optional sign, then decimal digits
// or hexadecimal digits after "$" or "0x". Decimal numbers must fit 32 bits;
// hexadecimal ones up to eight digits are taken as 32-bit patterns
// ("$FFFFFFFF" is -1).
class IntegerText {
public:
    static std::optional<qint32> parse(QStringView text);
};
