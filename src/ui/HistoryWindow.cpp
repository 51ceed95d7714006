// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "ui/HistoryWindow.h"

#include "history/HistoryListing.h"
#include "platform/ErrorGuard.h"

#include <QAbstractTableModel>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <deque>

// The rows, newest first, as the table's four columns; rows arrive in steps
// while the history is read.
class HistoryTableModel : public QAbstractTableModel {
public:
    enum Column { Time, Operator, Subject, Summary, ColumnCount };

    void clear()
    {
        beginResetModel();
        rows.clear();
        endResetModel();
    }
    void append(HistoryListing::Rows &&more)
    {
        if (more.empty())
            return;
        beginInsertRows({}, int(rows.size()), int(rows.size() + more.size()) - 1);
        rows.insert(rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        endInsertRows();
    }
    const HistoryListing::Row &row(int at) const { return rows[size_t(at)]; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const QStringList headers{QStringLiteral("Time"), QStringLiteral("Operator"),
                                         QStringLiteral("Unit / device"), QStringLiteral("Changes")};
        return headers.value(section);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const HistoryListing::Row &r = rows[size_t(index.row())];
        switch (index.column()) {
        case Time:
            return withOffset(r.time).toString(Qt::ISODate);
        case Operator:
            return r.operatorName;
        case Subject:
            return r.subject;
        case Summary:
            return r.summary;
        }
        return {};
    }

private:
    // In blocks: a long history grows it without moving every row.
    std::deque<HistoryListing::Row> rows;
};

namespace {

// Filters on the unit, the device, the operator and any text of an entry.
class EntryFilter : public QSortFilterProxyModel {
public:
    QString unit, device, operatorName, text;

    bool filterAcceptsRow(int row, const QModelIndex &) const override
    {
        const HistoryListing::Row &r = static_cast<const HistoryTableModel *>(sourceModel())->row(row);
        const auto has = [](const QString &field, const QString &wanted) {
            return wanted.isEmpty() || field.contains(wanted, Qt::CaseInsensitive);
        };
        if (!has(r.unit, unit) || !has(r.device, device) || !has(r.operatorName, operatorName))
            return false;
        return text.isEmpty() || has(r.summary, text) || has(r.subject, text) || has(r.file, text)
            || has(r.changesText, text);
    }
    void refilter() { invalidateFilter(); }
};

QLineEdit *filterEdit(const QString &name, const QString &placeholder)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    edit->setClearButtonEnabled(true);
    return edit;
}

} // namespace

HistoryWindow::HistoryWindow(ShowValues show, QWidget *parent)
    : QWidget(parent, Qt::Window), showValues(std::move(show)), model(new HistoryTableModel()),
      filter(new EntryFilter())
{
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(QStringLiteral("History"));
    model->setParent(this);
    filter->setParent(this);
    filter->setSourceModel(model);

    unitFilter = filterEdit(QStringLiteral("UnitFilter"), QStringLiteral("Unit"));
    deviceFilter = filterEdit(QStringLiteral("DeviceFilter"), QStringLiteral("Device"));
    operatorFilter = filterEdit(QStringLiteral("OperatorFilter"), QStringLiteral("Operator"));
    textFilter = filterEdit(QStringLiteral("TextFilter"), QStringLiteral("Text"));
    auto *filters = new QHBoxLayout;
    for (QLineEdit *edit : {unitFilter, deviceFilter, operatorFilter, textFilter}) {
        filters->addWidget(edit);
        connect(edit, &QLineEdit::textChanged, this, &HistoryWindow::applyFilters);
    }
    // Moves while the older entries are still being read.
    busy = new QProgressBar;
    busy->setObjectName(QStringLiteral("HistoryBusy"));
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMaximumWidth(120);
    busy->setToolTip(QStringLiteral("Reading the older entries"));
    busy->hide();
    filters->addWidget(busy);

    table = new QTableView;
    table->setObjectName(QStringLiteral("HistoryTable"));
    table->setModel(filter);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(HistoryTableModel::Time, 170);
    table->setColumnWidth(HistoryTableModel::Operator, 140);
    table->setColumnWidth(HistoryTableModel::Subject, 180);
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &HistoryWindow::selectionChanged);

    changes = new QTableWidget(0, 4);
    changes->setObjectName(QStringLiteral("HistoryChanges"));
    changes->setHorizontalHeaderLabels(
        {QStringLiteral("Section"), QStringLiteral("Key"), QStringLiteral("Old"), QStringLiteral("New")});
    changes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    changes->verticalHeader()->hide();
    changes->horizontalHeader()->setStretchLastSection(true);
    showButton = new QPushButton(QStringLiteral("Show these values"));
    showButton->setObjectName(QStringLiteral("ShowTheseValues"));
    showButton->setEnabled(false);
    ErrorGuard::connect(showButton, &QPushButton::clicked, this, [this] {
        if (const HistoryEntry *entry = selectedEntry())
            showValues(*entry);
    });
    auto *side = new QWidget;
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(new QLabel(QStringLiteral("Changes of the selected entry (old \u2192 new):")));
    sideLayout->addWidget(changes);
    sideLayout->addWidget(showButton);

    auto *splitter = new QSplitter;
    splitter->addWidget(table);
    splitter->addWidget(side);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(splitter);
    resize(1100, 600);
}

HistoryWindow::~HistoryWindow() = default;

void HistoryWindow::read(const QString &folder)
{
    listing.reset(); // an earlier reading ends here
    const quint64 reading = ++readings;
    selected.reset();
    model->clear();
    showSelectedChanges();
    done = false;
    busy->show();
    listing = std::make_unique<HistoryListing>(folder);
    listing->start([this, reading](HistoryListing::Rows &&rows, bool last) {
        // Handed over to the window's thread; a window closed meanwhile takes none.
        QMetaObject::invokeMethod(
            this,
            [this, reading, last, rows = std::make_shared<HistoryListing::Rows>(std::move(rows))]() mutable {
                if (reading != readings)
                    return;
                model->append(std::move(*rows));
                if (!last)
                    return;
                done = true;
                busy->hide();
                emit filledUp();
            },
            Qt::QueuedConnection);
    });
}

const HistoryEntry *HistoryWindow::selectedEntry() const
{
    return selected ? &*selected : nullptr;
}

void HistoryWindow::selectionChanged()
{
    const QModelIndex current = table->selectionModel()->currentIndex();
    selected.reset();
    if (current.isValid() && listing)
        selected = listing->entry(model->row(filter->mapToSource(current).row()));
    showSelectedChanges();
}

void HistoryWindow::applyFilters()
{
    auto *entryFilter = static_cast<EntryFilter *>(filter);
    entryFilter->unit = unitFilter->text();
    entryFilter->device = deviceFilter->text();
    entryFilter->operatorName = operatorFilter->text();
    entryFilter->text = textFilter->text();
    entryFilter->refilter();
}

void HistoryWindow::showSelectedChanges()
{
    const HistoryEntry *entry = selectedEntry();
    changes->setRowCount(0);
    showButton->setEnabled(entry && entry->kind != HistoryEntry::Kind::Gap && !entry->changes.isEmpty());
    if (!entry)
        return;
    const QString none = QStringLiteral("(none)");
    changes->setRowCount(int(entry->changes.size()));
    for (int row = 0; row < entry->changes.size(); ++row) {
        const KeyChange &change = entry->changes[row];
        const QStringList cells{change.section, change.key, change.oldText.value_or(none), change.newText.value_or(none)};
        for (int column = 0; column < cells.size(); ++column)
            changes->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
}
