// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "platform/StringGrid.h"

#include <QList>
#include <QStringList>

// The texts of a grid's data rows (row 0 is the header), as the operator sees them.
inline QList<QStringList> dataRows(const StringGrid *grid)
{
    QList<QStringList> rows;
    for (int row = 1; row < grid->gridRowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < grid->columnCount(); ++column)
            cells << grid->cell(column, row);
        rows << cells;
    }
    return rows;
}

// The data rows that hold any text.
inline QList<QStringList> filledRows(const StringGrid *grid)
{
    QList<QStringList> rows = dataRows(grid);
    rows.removeIf([](const QStringList &cells) { return cells.join(QString()).isEmpty(); });
    return rows;
}
