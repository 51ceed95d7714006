// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "ui/RecordGrid.h"

#include "platform/StringGrid.h"
#include "store/RecordDefinition.h"

RecordGrid::RecordGrid(StringGrid *grid, const RecordDefinition &definition) : grid(grid), definition(definition) {}

void RecordGrid::writeHeaderRow() const
{
    const QStringList headers = definition.headers();
    grid->setColumnCount(int(headers.size()));
    for (int column = 0; column < headers.size(); ++column)
        grid->setCell(column, 0, headers[column]);
}

void RecordGrid::putRecord(int n, const QStringList &record) const
{
    const QStringList columns = definition.inColumnOrder(record);
    for (int column = 0; column < columns.size(); ++column)
        grid->setCell(column, n + 1, columns[column]);
}

QStringList RecordGrid::record(int row) const
{
    QStringList columns;
    for (int column = 0; column < definition.fieldCount(); ++column)
        columns << grid->cell(column, row);
    return definition.inRecordOrder(columns);
}

QString RecordGrid::field(int row, qsizetype field) const
{
    return grid->cell(definition.fields()[size_t(field)].column, row);
}
