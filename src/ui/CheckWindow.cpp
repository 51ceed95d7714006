// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "ui/CheckWindow.h"

#include "platform/PlainText.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace {

enum Column { kSeverity, kUnit, kDevice, kRow, kMessage };
constexpr int kFindingRole = Qt::UserRole;

// A cell that sorts by a key of its own: severities by weight, rows by number.
class SortedCell : public QTableWidgetItem {
public:
    SortedCell(const QString &text, QString key) : QTableWidgetItem(text), key(std::move(key)) {}
    bool operator<(const QTableWidgetItem &other) const override
    {
        const auto *sorted = dynamic_cast<const SortedCell *>(&other);
        return sorted ? key < sorted->key : QTableWidgetItem::operator<(other);
    }

private:
    QString key;
};

QString rowKey(int number)
{
    return QStringLiteral("%1").arg(number, 10, 10, QLatin1Char('0'));
}

// Enter on the table chooses the current finding, as a double click does.
class EnterFilter : public QObject {
public:
    EnterFilter(QTableWidget *table, std::function<void(int)> choose)
        : QObject(table), table(table), choose(std::move(choose))
    {
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) || table->currentRow() < 0)
            return false;
        choose(table->currentRow());
        return true;
    }

private:
    QTableWidget *table;
    std::function<void(int)> choose;
};

} // namespace

CheckWindow::CheckWindow(QWidget *parent)
    : QWidget(parent, Qt::Window), summary(new QLabel(this)), table(new QTableWidget(this))
{
    setObjectName(QStringLiteral("CheckWindow"));
    setWindowTitle(QStringLiteral("Check Installation"));
    // Closing the main window ends the program, this window open or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    summary->setObjectName(QStringLiteral("CheckSummary"));
    summary->setTextFormat(Qt::PlainText); // an error in it may name a file
    table->setObjectName(QStringLiteral("CheckFindings"));
    table->setColumnCount(5);
    table->setHorizontalHeaderLabels({QStringLiteral("Severity"), QStringLiteral("Unit"), QStringLiteral("Device"),
                                      QStringLiteral("Row"), QStringLiteral("Message")});
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setWordWrap(false);
    // Broken first, then suspect, then notes, each in the order of the check.
    table->horizontalHeader()->setSortIndicator(kSeverity, Qt::AscendingOrder);
    table->setSortingEnabled(true);
    connect(table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { chooseRow(row); });
    table->installEventFilter(new EnterFilter(table, [this](int row) { chooseRow(row); }));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(table);
    resize(1240, 460);
}

namespace {

// The same finding in two checks: the same words about the same place.
bool sameFinding(const CheckFinding &a, const CheckFinding &b)
{
    return a.kind == b.kind && a.file == b.file && a.section == b.section && a.key == b.key && a.message == b.message
        && a.unitFile == b.unitFile && a.deviceNumber == b.deviceNumber && a.limitRow == b.limitRow;
}

} // namespace

void CheckWindow::showFindings(std::vector<CheckFinding> findings, const QString &summaryText)
{
    std::optional<CheckFinding> selected;
    if (const QTableWidgetItem *current = table->item(table->currentRow(), kSeverity);
        current && table->selectionModel()->hasSelection()) {
        const int index = current->data(kFindingRole).toInt();
        if (index >= 0 && index < int(shownFindings.size()))
            selected = shownFindings[size_t(index)];
    }
    const int scrolled = table->verticalScrollBar()->value();
    summary->setText(summaryText);
    shownFindings = std::move(findings);
    table->setSortingEnabled(false);
    table->clearContents();
    table->setRowCount(int(shownFindings.size()));
    for (int i = 0; i < int(shownFindings.size()); ++i) {
        const CheckFinding &finding = shownFindings[size_t(i)];
        auto *severity = new SortedCell(CheckFinding::severityName(finding.severity),
                                        QString::number(int(finding.severity)) + rowKey(i));
        severity->setData(kFindingRole, i);
        table->setItem(i, kSeverity, severity);
        table->setItem(i, kUnit, new QTableWidgetItem(finding.unitFile.isEmpty() ? QStringLiteral("Alarm Unit")
                                                                                   : finding.unit));
        table->setItem(i, kDevice, new QTableWidgetItem(finding.device));
        table->setItem(i, kRow, new SortedCell(finding.limitRow > 0 ? QString::number(finding.limitRow) : QString(),
                                               rowKey(finding.limitRow)));
        auto *message = new QTableWidgetItem(finding.message);
        message->setToolTip(PlainText::toolTip(finding.message)); // a long sentence is cut at the window's edge
        table->setItem(i, kMessage, message);
    }
    // Sorted again as the header says, by whichever column the operator chose.
    table->setSortingEnabled(true);
    table->resizeColumnsToContents();
    if (selected) {
        for (int row = 0; row < table->rowCount(); ++row) {
            const int index = table->item(row, kSeverity)->data(kFindingRole).toInt();
            if (sameFinding(shownFindings[size_t(index)], *selected)) {
                table->setCurrentCell(row, kSeverity);
                break;
            }
        }
    }
    table->verticalScrollBar()->setValue(scrolled);
}

void CheckWindow::chooseRow(int row)
{
    const QTableWidgetItem *severity = table->item(row, kSeverity);
    if (!severity)
        return;
    const int index = severity->data(kFindingRole).toInt();
    if (index >= 0 && index < int(shownFindings.size()))
        emit findingChosen(shownFindings[size_t(index)]);
}
