// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "ui/RouteState.h"

#include <QMetaObject>

#include <exception>

// Runs route checks one at a time and reports their outcomes through checked. The two later
// variants work on the pool's single thread and post the outcome to this object's thread, while
// refreshNow does both steps in its caller's. Each outcome gets a rising serial, by which tell
// drops those overtaken.
RouteState::RouteState(QObject *parent) : QObject(parent)
{
    pool.setMaxThreadCount(1);
    pool.setExpiryTimeout(-1);
}

RouteState::~RouteState()
{
    // Tasks use this object, so waiting ones are dropped and a running one is waited for before
    // the members go.
    pool.clear();
    pool.waitForDone();
}

std::shared_ptr<const RouteState::Outcome> RouteState::work(bool all, const InstallationFindings::Saved &saved)
{
    const std::lock_guard lock(guard);
    auto outcome = std::make_shared<Outcome>();
    outcome->serial = ++made;
    try {
        if (all)
            findings.checkAll();
        else
            findings.refresh(saved);
        outcome->findings = findings.findings();
        outcome->summary = findings.summary();
        outcome->renewedUnits = findings.renewedUnits();
        outcome->whole = findings.lastWasWhole();
    } catch (const std::exception &error) {
        // The failure travels as text in the outcome, so tell still reports it in its turn.
        outcome->error = QString::fromStdString(error.what());
        outcome->whole = true;
    }
    return outcome;
}

void RouteState::tell(std::shared_ptr<const Outcome> outcome)
{
    // A check's outcome that arrives after a later one's is out of date.
    if (outcome->serial <= told)
        return;
    told = outcome->serial;
    emit checked(outcome);
}

void RouteState::checkAllLater()
{
    pool.start([this] {
        std::shared_ptr<const Outcome> outcome = work(true, {});
        QMetaObject::invokeMethod(this, [this, outcome] { tell(outcome); }, Qt::QueuedConnection);
    });
}

void RouteState::refreshLater(const InstallationFindings::Saved &saved)
{
    pool.start([this, saved] {
        std::shared_ptr<const Outcome> outcome = work(false, saved);
        QMetaObject::invokeMethod(this, [this, outcome] { tell(outcome); }, Qt::QueuedConnection);
    });
}

void RouteState::refreshNow(const InstallationFindings::Saved &saved)
{
    // A finished check's outcome may still be queued: with serial 4 waiting, this one is told as 5
    // and 4 is then dropped.
    pool.waitForDone();
    tell(work(false, saved));
}

bool RouteState::busy() const
{
    return pool.activeThreadCount() > 0;
}
