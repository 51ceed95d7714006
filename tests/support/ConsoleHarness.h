// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "platform/ClickTreeView.h"
#include "platform/StringGrid.h"
#include "ui/About.h"
#include "ui/KelvoraMain.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <memory>
#include <optional>
#include <stdexcept>

// The console as the program creates it (the main window, which makes the
// About window), run in the current working directory, with helpers that act
// as the operator does. It asserts nothing: a control that is not there
// throws, and the tests and the benchmark each report failures their own way.
class ConsoleHarness {
public:
    ConsoleHarness() : form(std::make_unique<TForm1>()) {}
    ConsoleHarness(const ConsoleHarness &) = delete;
    ConsoleHarness &operator=(const ConsoleHarness &) = delete;

    TFormAbout *about() const { return form->aboutWindow(); }

    template <typename T = QWidget>
    T *find(const char *name) const
    {
        T *found = form->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            throw std::runtime_error(std::string("no control ") + name);
        return found;
    }

    ClickTreeView *tree() const { return find<ClickTreeView>("TreeView1"); }
    QTabWidget *pages() const { return find<QTabWidget>("PageControl1"); }
    StringGrid *grid(const char *name) const { return find<StringGrid>(name); }

    // The first top-level node of the text; invalid where there is none.
    QModelIndex unitNode(const QString &text) const
    {
        const QAbstractItemModel *nodes = tree()->model();
        for (int i = 0; i < nodes->rowCount(); ++i)
            if (nodes->index(i, 0).data().toString() == text)
                return nodes->index(i, 0);
        return {};
    }

    QModelIndex deviceNode(const QString &unit, const QString &device) const
    {
        const QModelIndex parent = unitNode(unit);
        const QAbstractItemModel *nodes = tree()->model();
        for (int i = 0; parent.isValid() && i < nodes->rowCount(parent); ++i)
            if (nodes->index(i, 0, parent).data().toString() == device)
                return nodes->index(i, 0, parent);
        return {};
    }

    // The texts of the node's children, or of the top-level nodes.
    QStringList childTexts(const QModelIndex &node = QModelIndex()) const
    {
        QStringList texts;
        const QAbstractItemModel *nodes = tree()->model();
        for (int i = 0; i < nodes->rowCount(node); ++i)
            texts << nodes->index(i, 0, node).data().toString();
        return texts;
    }

    QString selectedText() const { return tree()->selectedNode().data().toString(); }

    // Brings the node into sight, its parent expanded first, and gives the
    // place to click it: near the text's left end, as a click right of the
    // text selects nothing and a name of thousands of characters is wider
    // than the tree. Nothing where the node stays out of sight.
    std::optional<QPoint> reveal(const QModelIndex &node) const
    {
        if (node.parent().isValid())
            tree()->expand(node.parent());
        tree()->scrollTo(node);
        const QRect visible = tree()->visualRect(node).intersected(tree()->viewport()->rect());
        if (visible.isEmpty())
            return std::nullopt;
        return QPoint(visible.left() + 3, visible.center().y());
    }

    // A left click at that place in the tree.
    void clickTreeAt(const QPoint &where) const
    {
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, where);
    }

    void clickButton(const char *name) const { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }

    // The captions of the tabs shown, in tab order.
    QStringList shownTabs() const
    {
        QStringList captions;
        for (int i = 0; i < pages()->count(); ++i)
            if (pages()->isTabVisible(i))
                captions << pages()->tabText(i);
        return captions;
    }

    // The displayed page's caption, or empty when no page is displayed.
    QString displayedPage() const
    {
        const int index = pages()->currentIndex();
        if (index < 0 || !pages()->isTabVisible(index) || !pages()->widget(index)->isVisible())
            return QString();
        return pages()->tabText(index);
    }

    std::unique_ptr<TForm1> form;
};
