// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QImage>
#include <QSize>

// Each renders one room as its camera sees it, at the given (large) size; CameraLook
// turns the rendering into the camera's still.
QImage renderHall(QSize size);
QImage renderOffice(QSize size);
QImage renderServerRoom(QSize size);
QImage renderStorage(QSize size);
QImage renderCorridor(QSize size);
