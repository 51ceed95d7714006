// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "platform/MenuAccessKeys.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

QStringList MenuAccessKeys::mark(const QStringList &captions)
{
    QSet<QChar> taken;
    QStringList marked;
    for (const QString &caption : captions) {
        QString escaped;
        bool chosen = false;
        for (const QChar c : caption) {
            if (!chosen && c.isLetterOrNumber() && !taken.contains(c.toUpper())) {
                taken.insert(c.toUpper());
                escaped += QLatin1Char('&');
                chosen = true;
            }
            escaped += c == QLatin1Char('&') ? QStringLiteral("&&") : QString(c);
        }
        marked << escaped;
    }
    return marked;
}

namespace {
void markActions(const QList<QAction *> &actions)
{
    QStringList captions;
    for (const QAction *action : actions)
        captions << action->text();
    const QStringList marked = MenuAccessKeys::mark(captions);
    for (qsizetype i = 0; i < actions.size(); ++i)
        actions[i]->setText(marked[i]);
}
}

void MenuAccessKeys::apply(QMenuBar *menuBar)
{
    const auto entries = menuBar->actions();
    for (QAction *entry : entries)
        if (QMenu *menu = entry->menu())
            markActions(menu->actions());
    markActions(entries);
}
