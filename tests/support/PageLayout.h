// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "support/ConsoleWindow.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QRect>
#include <QTabBar>
#include <QTest>

// Checks one control of a page against its row of the layout table: its
// parent page, its place, its size, its caption and its font. Labels size
// themselves to their text: their height is the table's, the line height of
// the layout's font, and their width is the caption's in their font, which
// stays within a few pixels of the width the layout was drawn with (the widest
// gap, 5 pixels, is the longest caption in the stand-in for "Arial Black").
inline void checkLayoutRow(const ConsoleWindow &console, const char *page, const QString &name, const QRect &rect,
                           const QString &caption, const QString &family, int pixelSize)
{
    constexpr int labelTolerance = 5;
    QWidget *control = console.find(qPrintable(name));
    QCOMPARE(control->parentWidget(), console.find(page));
    QVERIFY(control->isVisibleTo(console.find(page)));
    QCOMPARE(control->pos(), rect.topLeft());
    auto *label = qobject_cast<QLabel *>(control);
    if (label && label->pixmap().isNull()) {
        const QFontMetrics metrics(label->font());
        QCOMPARE(control->size(), QSize(metrics.horizontalAdvance(caption), rect.height()));
        QVERIFY2(qAbs(control->width() - rect.width()) <= labelTolerance,
                 qPrintable(QStringLiteral("%1 is %2 x %3, drawn %4 x %5")
                                .arg(name)
                                .arg(control->width())
                                .arg(control->height())
                                .arg(rect.width())
                                .arg(rect.height())));
    } else {
        QCOMPARE(control->size(), rect.size());
    }
    if (label && label->pixmap().isNull()) {
        QCOMPARE(label->text(), caption);
        QCOMPARE(label->foregroundRole(), QPalette::WindowText);
        QCOMPARE(label->palette().color(QPalette::WindowText), console.form->palette().color(QPalette::WindowText));
    }
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        QCOMPARE(button->text(), caption);
    if (!family.isEmpty()) {
        const QFont font = control->font();
        QCOMPARE(font.families().value(0), family);
        QCOMPARE(font.pixelSize(), pixelSize);
        QCOMPARE(font.weight(), family == QStringLiteral("Arial Black") ? QFont::Black : QFont::Normal);
        QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());
    }
}

// The columns of a page's layout table, whose rows are tagged with the
// controls' names: place and size, caption, font family (empty: a picture or
// a control whose font is not checked) and its pixel size.
inline void addLayoutColumns()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixelSize");
}

// Checks the control named by the current row's tag against that row.
inline void checkCurrentLayoutRow(const ConsoleWindow &console, const char *page)
{
    QFETCH(QRect, rect);
    QFETCH(QString, caption);
    QFETCH(QString, family);
    QFETCH(int, pixelSize);
    checkLayoutRow(console, page, QString::fromLatin1(QTest::currentDataTag()), rect, caption, family, pixelSize);
}

// Shows a page by clicking its tab.
inline void clickTab(const ConsoleWindow &console, const QString &caption)
{
    QTabWidget *pages = console.pages();
    for (int i = 0; i < pages->count(); ++i)
        if (pages->tabText(i) == caption)
            QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(i).center());
    QCOMPARE(pages->tabText(pages->currentIndex()), caption);
}
