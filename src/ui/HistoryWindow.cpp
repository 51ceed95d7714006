// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "ui/HistoryWindow.h"

#include "platform/ErrorGuard.h"

#include <QAbstractTableModel>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

// The entries, newest first, as the table's four columns.
class HistoryTableModel : public QAbstractTableModel {
public:
    enum Column { Time, Operator, Subject, Summary, ColumnCount };

    void setEntries(QList<HistoryEntry> oldestFirst)
    {
        beginResetModel();
        entries = std::move(oldestFirst);
        std::reverse(entries.begin(), entries.end());
        endResetModel();
    }
    const HistoryEntry &entry(int row) const { return entries[row]; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(entries.size()); }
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
        const HistoryEntry &e = entries[index.row()];
        switch (index.column()) {
        case Time:
            return withOffset(e.time).toString(Qt::ISODate);
        case Operator:
            return e.operatorName + u'@' + e.host;
        case Subject:
            return e.subject();
        case Summary:
            return e.summary();
        }
        return {};
    }

private:
    QList<HistoryEntry> entries;
};

namespace {

// Filters on the unit, the device, the operator and any text of an entry.
class EntryFilter : public QSortFilterProxyModel {
public:
    QString unit, device, operatorName, text;

    bool filterAcceptsRow(int row, const QModelIndex &) const override
    {
        const HistoryEntry &e = static_cast<const HistoryTableModel *>(sourceModel())->entry(row);
        const auto has = [](const QString &field, const QString &wanted) {
            return wanted.isEmpty() || field.contains(wanted, Qt::CaseInsensitive);
        };
        if (!has(e.unit, unit) || !has(e.isDeviceEntry() ? e.deviceName : e.subject(), device)
            || !has(e.operatorName + u'@' + e.host, operatorName))
            return false;
        if (text.isEmpty())
            return true;
        if (has(e.summary(), text) || has(e.subject(), text) || has(e.file, text))
            return true;
        for (const KeyChange &change : e.changes)
            if (has(change.key, text) || has(change.oldText.value_or(QString()), text)
                || has(change.newText.value_or(QString()), text))
                return true;
        return false;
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
            &HistoryWindow::showSelectedChanges);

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

void HistoryWindow::setEntries(QList<HistoryEntry> entries)
{
    model->setEntries(std::move(entries));
    showSelectedChanges();
}

const HistoryEntry *HistoryWindow::selectedEntry() const
{
    const QModelIndex current = table->selectionModel()->currentIndex();
    if (!current.isValid())
        return nullptr;
    return &model->entry(filter->mapToSource(current).row());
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
