// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "ui/About.h"

#include "platform/DesignFonts.h"
#include "platform/OuterGeometry.h"
#include "ui_About.h"

TFormAbout::TFormAbout(QWidget *parent) : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::About>())
{
    ui->setupUi(this);
    DesignFonts::apply(this);
    setAutoFillBackground(true);
    // Closing only hides it; it must not keep the program running either.
    setAttribute(Qt::WA_QuitOnClose, false);
    OuterGeometry::apply(this, QRect(233, 234, 194, 92));
}

TFormAbout::~TFormAbout() = default;
