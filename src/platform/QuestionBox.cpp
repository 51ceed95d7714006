// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "platform/QuestionBox.h"

#include "platform/ApplicationTitle.h"

#include <QMessageBox>
#include <QPushButton>

std::optional<int> QuestionBox::ask(QWidget *parent, const QString &text, const QStringList &choices)
{
    QMessageBox box(QMessageBox::Question, ApplicationTitle::current(), text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("QuestionBox"));
    box.setTextFormat(Qt::PlainText); // questions quote names from the files
    box.setWindowModality(Qt::ApplicationModal);
    QList<QPushButton *> buttons;
    for (const QString &choice : choices)
        buttons << box.addButton(choice, QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    return chosen < 0 ? std::nullopt : std::optional<int>(int(chosen));
}
