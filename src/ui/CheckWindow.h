// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "check/CheckFinding.h"

#include <QWidget>

#include <vector>

class QLabel;
class QTableWidget;

// "Check Installation": the findings of the route check of the installation
// (severity, unit, device, row, message), sortable, under a summary line.
// Double-click or Enter on a finding asks for it to be shown. It checks
// nothing itself: the window hands it each check's findings.
class CheckWindow : public QWidget {
    Q_OBJECT
public:
    explicit CheckWindow(QWidget *parent = nullptr);

    // Shows the findings of a check of the installation, in place of those
    // shown: the sort, the finding selected and the place scrolled to stay.
    void showFindings(std::vector<CheckFinding> findings, const QString &summaryText);
    const std::vector<CheckFinding> &findings() const { return shownFindings; }

signals:
    void findingChosen(const CheckFinding &finding);

private:
    void chooseRow(int row);

    QLabel *summary;
    QTableWidget *table;
    std::vector<CheckFinding> shownFindings;
};
