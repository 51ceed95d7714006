// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// The standard question box: modal, with the question icon, the application's
// title, one button per choice and a "Cancel" button, which is the default
// and the one that Escape chooses, so that no choice is made by accident.
class QuestionBox {
public:
    // The index of the choice made, or nothing on "Cancel".
    static std::optional<int> ask(QWidget *parent, const QString &text, const QStringList &choices);
};
