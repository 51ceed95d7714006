// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "history/HistoryEntry.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QTableWidget;
class HistoryTableModel;

// The change history: a table of entries, newest first, filters by unit,
// device, operator and text, and beside it the selected entry's changes as
// old -> new. "Show these values" hands the selected entry to the main window,
// which shows its old values on a page without saving them.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    using ShowValues = std::function<void(const HistoryEntry &)>;

    explicit HistoryWindow(ShowValues showValues, QWidget *parent = nullptr);
    ~HistoryWindow() override;

    // The entries to list, oldest first.
    void setEntries(QList<HistoryEntry> entries);
    // The entry selected, if any.
    const HistoryEntry *selectedEntry() const;

private:
    void applyFilters();
    void showSelectedChanges();

    ShowValues showValues;
    HistoryTableModel *model = nullptr;
    QSortFilterProxyModel *filter = nullptr;
    QTableView *table = nullptr;
    QTableWidget *changes = nullptr;
    QLineEdit *unitFilter = nullptr;
    QLineEdit *deviceFilter = nullptr;
    QLineEdit *operatorFilter = nullptr;
    QLineEdit *textFilter = nullptr;
    QPushButton *showButton = nullptr;
};
