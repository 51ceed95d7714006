// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "history/HistoryEntry.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QTableWidget;
class HistoryListing;
class HistoryTableModel;

// The change history: a table of entries, newest first, filters by unit,
// device, operator and text, and beside it the selected entry's changes as
// old -> new. The table fills from a reading on a thread of its own (the
// newest rows first, a busy sign while it goes on); the selected entry is
// read whole from its line. "Show these values" hands the selected entry to
// the main window, which shows its old values on a page without saving them.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    using ShowValues = std::function<void(const HistoryEntry &)>;

    explicit HistoryWindow(ShowValues showValues, QWidget *parent = nullptr);
    ~HistoryWindow() override;

    // Reads the history folder afresh, newest entries first.
    void read(const QString &folder);
    // Whether the reading is done and every row is in the table.
    bool filled() const { return done; }
    // The entry selected, if any.
    const HistoryEntry *selectedEntry() const;

signals:
    // The last rows are in the table.
    void filledUp();

private:
    void applyFilters();
    void selectionChanged();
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
    QProgressBar *busy = nullptr;
    QPushButton *showButton = nullptr;
    std::unique_ptr<HistoryListing> listing;
    quint64 readings = 0; // rows of an earlier reading that arrive late are dropped
    bool done = true;
    std::optional<HistoryEntry> selected;
};
