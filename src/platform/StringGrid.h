// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QHash>
#include <QIcon>
#include <QPair>
#include <QTableWidget>

// A grid of texts addressed by (column, row) with row 0 as the fixed header
// row, which stays in place while the data rows scroll. Cells outside the
// grid's counts are kept as well: they are stored but not shown, and read
// back their text; a cell never written reads as empty text. The arrow keys
// move between the cells; Tab, also while a cell is edited, moves on to the
// next control, as in the layout's grids, whose Tab does not visit cells.
class StringGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit StringGrid(QWidget *parent = nullptr);

    // Rows including the header row.
    int gridRowCount() const;
    void setGridRowCount(int rows);

    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString &text);

    // Every data row (row 1 on) made empty, shown or stored, notes
    // included; the header stays.
    void clearDataRows();
    // A note on a shown cell that leaves its text as it is: a tooltip, and
    // for a cell that needs the operator's eye a mark (an icon, and its
    // description for assistive tools); a null icon takes the mark away.
    void setCellNote(int column, int row, const QString &toolTip, const QIcon &mark = QIcon(),
                     const QString &markDescription = QString());

    // Keeps one empty row at the bottom for adding a record: text typed into
    // the last row adds a row below it.
    void setGrowsForInput(bool grows);

protected slots:
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    using Key = QPair<int, int>;
    QHash<Key, QString> hiddenCells;
    bool inView(int column, int row) const;
    void growBelow(QTableWidgetItem *changed);
};
