// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "SaveSteps.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The contents that a power cut at any step of a traced save could leave in
// the file that it replaces, or in a file that it appends to, on a file
// system that keeps only what was flushed: a write not yet flushed may be
// lost whole, cut short, or leave zeros where it made the file grow, each
// write on its own; a rename, or the creation of a file by its name, not yet
// made durable by flushing the directory may or may not have happened. The
// old file is taken to stay as it was, which the save's protocol checks.
class PowerCutStates {
public:
    struct State {
        QString when;                    // which step, and what was lost
        qsizetype cut;                   // the steps made before it
        std::optional<QByteArray> bytes; // nothing: there is no file
    };

    // file: the save's target or another followed file, by its absolute path.
    static QList<State> of(const SaveSteps &save, const QByteArray &file, const std::optional<QByteArray> &before);
};
