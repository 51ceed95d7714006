// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "platform/FocusOrder.h"

#include <QWidget>

namespace {
QWidget *focusTaker(QWidget *control)
{
    while (control->focusProxy())
        control = control->focusProxy();
    return control;
}
}

void FocusOrder::apply(const QList<QWidget *> &controls)
{
    for (qsizetype i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(focusTaker(controls[i - 1]), controls[i]);
}
