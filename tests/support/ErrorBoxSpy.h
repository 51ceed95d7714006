// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "platform/ErrorGuard.h"

#include <QStringList>

// Takes the place of the standard error box while it lives and keeps what the
// box would have shown.
class ErrorBoxSpy {
public:
    ErrorBoxSpy()
    {
        ErrorGuard::setPresenter([this](const QString &title, const QString &text) {
            titles << title;
            texts << text;
        });
    }
    ~ErrorBoxSpy() { ErrorGuard::setPresenter(nullptr); }
    ErrorBoxSpy(const ErrorBoxSpy &) = delete;
    ErrorBoxSpy &operator=(const ErrorBoxSpy &) = delete;

    QStringList titles;
    QStringList texts;
};
