// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QComboBox>

// An editable combo box whose choice follows the operator the way the layouts
// expect. itemChosen is reported once for every choice the operator makes: an
// item picked from the drop-down list, a move with the arrow keys, or typed
// letters that complete to another item. Completion is inline and blind to
// letter case: the edit keeps the letters as typed, followed by the rest of
// the item's text, selected. Return neither adds items nor rewrites the text,
// and leaving the box keeps the text as it is.
class CompletingComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CompletingComboBox(QWidget *parent = nullptr);

signals:
    void itemChosen(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void completeTypedText();
};
