// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class About;
}

// The About window: one instance, owned by the main window, shown by its
// "About" and hidden, not destroyed, when closed.
class TFormAbout : public QWidget {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget *parent = nullptr);
    ~TFormAbout() override;

private:
    std::unique_ptr<Ui::About> ui;
};
