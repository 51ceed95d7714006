// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "platform/StringGrid.h"

#include <QApplication>
#include <QTest>

// Types text into a grid cell as the operator does: the cell chosen, the
// first key opening the in-place editor, Return closing it. Row 0 is the header.
inline void typeIntoCell(StringGrid *grid, int column, int row, const QString &text)
{
    grid->setFocus();
    grid->setCurrentCell(row - 1, column);
    grid->scrollToItem(grid->item(row - 1, column));
    if (text.isEmpty()) {
        QTest::keyClick(grid, Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
    } else {
        QTest::keyClicks(grid, text.left(1));
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The editor hands its text to the grid through a queued call.
    QCoreApplication::processEvents();
}
