// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "platform/StringGrid.h"

#include "platform/PlainText.h"

#include <QHeaderView>
#include <QIcon>

StringGrid::StringGrid(QWidget *parent) : QTableWidget(parent)
{
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setFixedHeight(24);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->hide();
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                    | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
}

void StringGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Tab in a cell's editor keeps its text and leaves the grid, where Qt
    // would edit the next cell.
    const bool leave = hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    QTableWidget::closeEditor(editor, leave ? QAbstractItemDelegate::NoHint : hint);
    if (leave)
        focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
}

int StringGrid::gridRowCount() const
{
    return rowCount() + 1;
}

void StringGrid::setGridRowCount(int rows)
{
    const int oldRows = gridRowCount();
    const int newRows = qMax(1, rows);
    if (newRows == oldRows)
        return;
    // Texts of rows leaving the view move to the store, and back again.
    if (newRows < oldRows) {
        for (int row = newRows; row < oldRows; ++row)
            for (int column = 0; column < columnCount(); ++column) {
                const QString text = cell(column, row);
                if (!text.isEmpty())
                    hiddenCells.insert({column, row}, text);
            }
        setRowCount(newRows - 1);
        return;
    }
    setRowCount(newRows - 1);
    for (int row = oldRows; row < newRows; ++row)
        for (int column = 0; column < columnCount(); ++column)
            setCell(column, row, hiddenCells.take({column, row}));
}

bool StringGrid::inView(int column, int row) const
{
    return column >= 0 && row >= 0 && column < columnCount() && row < gridRowCount();
}

QString StringGrid::cell(int column, int row) const
{
    if (!inView(column, row))
        return hiddenCells.value({column, row});
    const QTableWidgetItem *item = row == 0 ? horizontalHeaderItem(column) : this->item(row - 1, column);
    return item ? item->text() : QString();
}

void StringGrid::setCell(int column, int row, const QString &text)
{
    if (!inView(column, row)) {
        if (text.isEmpty())
            hiddenCells.remove({column, row});
        else
            hiddenCells.insert({column, row}, text);
        return;
    }
    if (row == 0) {
        QTableWidgetItem *header = horizontalHeaderItem(column);
        if (!header) {
            header = new QTableWidgetItem;
            setHorizontalHeaderItem(column, header);
        }
        header->setText(text);
        return;
    }
    QTableWidgetItem *item = this->item(row - 1, column);
    if (!item) {
        // Given its text before it joins the grid, a new cell reports one change, not two.
        if (!text.isEmpty())
            setItem(row - 1, column, new QTableWidgetItem(text));
        return;
    }
    item->setText(text);
}

void StringGrid::clearDataRows()
{
    QHash<Key, QString> headerOnly;
    for (auto it = hiddenCells.cbegin(); it != hiddenCells.cend(); ++it)
        if (it.key().second == 0)
            headerOnly.insert(it.key(), it.value());
    hiddenCells = headerOnly;
    for (int row = 1; row < gridRowCount(); ++row)
        for (int column = 0; column < columnCount(); ++column)
            if (QTableWidgetItem *item = this->item(row - 1, column)) {
                item->setText(QString());
                setCellNote(column, row, QString());
            }
}

void StringGrid::setCellNote(int column, int row, const QString &toolTip, const QIcon &mark,
                             const QString &markDescription)
{
    if (row < 1 || !inView(column, row))
        return;
    QTableWidgetItem *item = this->item(row - 1, column);
    if (!item) {
        if (toolTip.isEmpty() && mark.isNull())
            return;
        item = new QTableWidgetItem;
        setItem(row - 1, column, item);
    }
    item->setToolTip(PlainText::toolTip(toolTip));
    item->setIcon(mark);
    item->setData(Qt::AccessibleDescriptionRole, mark.isNull() ? QString() : markDescription);
}

void StringGrid::setGrowsForInput(bool grows)
{
    if (grows)
        connect(this, &QTableWidget::itemChanged, this, &StringGrid::growBelow, Qt::UniqueConnection);
    else
        disconnect(this, &QTableWidget::itemChanged, this, &StringGrid::growBelow);
}

void StringGrid::growBelow(QTableWidgetItem *changed)
{
    if (changed->row() == rowCount() - 1 && !changed->text().isEmpty())
        setGridRowCount(gridRowCount() + 1);
}
