// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QStringList>

class RecordDefinition;
class StringGrid;

// Records of one kind in a grid: the header row, then record n in row n + 1,
// each field in the column that its definition gives it.
class RecordGrid {
public:
    RecordGrid(StringGrid *grid, const RecordDefinition &definition);

    void writeHeaderRow() const;
    void putRecord(int n, const QStringList &record) const;
    // The fields of grid row `row`, in record order.
    QStringList record(int row) const;
    // The text of one field of grid row `row`.
    QString field(int row, qsizetype field) const;

private:
    StringGrid *grid;
    const RecordDefinition &definition;
};
