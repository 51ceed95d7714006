// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QImage>

// The moisture indicator: 575 x 419, white, with a magenta exclamation mark near the top
// left (bar in columns 8-10, rows 5-10; dot in columns 8-10, rows 12-14). The window shows
// only its top-left 17 x 17 pixels.
QImage moistureIndicator();
