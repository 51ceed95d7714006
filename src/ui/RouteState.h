// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "check/CheckFinding.h"
#include "check/InstallationFindings.h"

#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <memory>
#include <mutex>
#include <vector>

// The routes' state of the whole installation as the window shows it (the
// tree's marks, the Check Installation window): the route check run on a
// thread of its own, once after the start-up and again after each save for
// what the save may have changed, one check at a time. Each check's outcome
// comes back on the window's thread through checked().
class RouteState : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        std::vector<CheckFinding> findings;
        QString summary;
        QStringList renewedUnits; // the unit files whose findings are new
        bool whole = false;       // every unit's
        QString error;            // why the check could not be made, where it could not
        quint64 serial = 0;       // later checks have higher ones
    };

    explicit RouteState(QObject *parent = nullptr);
    ~RouteState() override;

    // Every file checked, on the thread.
    void checkAllLater();
    // What a save may have changed, checked on the thread.
    void refreshLater(const InstallationFindings::Saved &saved);
    // The same on the caller's thread, once the checks under way are done;
    // checked() tells the outcome before it returns.
    void refreshNow(const InstallationFindings::Saved &saved = {});
    // Whether a check is under way or waiting.
    bool busy() const;

signals:
    void checked(const std::shared_ptr<const RouteState::Outcome> &outcome);

private:
    std::shared_ptr<const Outcome> work(bool all, const InstallationFindings::Saved &saved);
    void tell(std::shared_ptr<const Outcome> outcome);

    QThreadPool pool;
    std::mutex guard; // the findings belong to one check at a time
    InstallationFindings findings;
    quint64 made = 0; // under guard
    quint64 told = 0; // on the window's thread
};
