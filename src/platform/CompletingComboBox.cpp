// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "platform/CompletingComboBox.h"

#include <QKeyEvent>
#include <QLineEdit>

CompletingComboBox::CompletingComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Qt's own completer completes only in an active window, chooses the item
    // only on Return and then turns the typed letters into the item's letter
    // case; completion is done here instead.
    setCompleter(nullptr);
    connect(this, &QComboBox::activated, this, &CompletingComboBox::itemChosen);
}

void CompletingComboBox::keyPressEvent(QKeyEvent *event)
{
    const QString textBefore = lineEdit()->text();
    QComboBox::keyPressEvent(event);
    // Only typed characters complete; deleting and moving leave the text be.
    const QString typed = event->text();
    const bool insertsText = !typed.isEmpty() && typed.at(0).isPrint();
    if (insertsText && lineEdit()->text() != textBefore)
        completeTypedText();
}

void CompletingComboBox::completeTypedText()
{
    QLineEdit *edit = lineEdit();
    const QString typed = edit->text();
    if (typed.isEmpty() || edit->cursorPosition() != typed.size())
        return;
    int match = -1;
    for (int i = 0; i < count() && match < 0; ++i)
        if (itemText(i).startsWith(typed, Qt::CaseInsensitive))
            match = i;
    if (match < 0)
        return;
    const bool changed = match != currentIndex();
    if (changed)
        setCurrentIndex(match); // puts the item's own text into the edit
    const QString item = itemText(match);
    edit->setText(typed + item.mid(typed.size()));
    edit->setSelection(int(edit->text().size()), int(typed.size() - item.size()));
    if (changed)
        emit itemChosen(match);
}
