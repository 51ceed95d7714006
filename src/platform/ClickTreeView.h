// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include "platform/NodeTreeModel.h"

#include <QTreeView>

// A tree of nodes whose click is a left button pressed and released inside
// it, wherever it lands: on a node, an expand button or empty space. The click
// is reported after the tree has handled the press, so a node clicked is
// already selected. Only a press on a node's text selects it; a press
// elsewhere on its row, or on empty space, keeps the selection. Collapsing a
// node whose descendant is selected selects the collapsed node. Dotted lines
// join the nodes, the selection shows only while the tree has the focus, and a
// node cut off at the tree's edge shows its whole text as a tooltip.
class ClickTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit ClickTreeView(QWidget *parent = nullptr);

    NodeTreeModel *nodes() const { return nodeModel; }
    // The selected node, or an invalid index when none is selected.
    QModelIndex selectedNode() const;
    // Selects the node, its parent expanded, as a click on it does, and
    // tells so as a click does.
    void clickNode(const QModelIndex &node);

signals:
    void treeClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // A press on a node's text or on the expand button beside it: where the
    // tree itself handles a press.
    bool pressReachesNode(const QPoint &position) const;
    void selectCollapsedAncestor(const QModelIndex &collapsed);
    NodeTreeModel *nodeModel;
    bool leftPressedInside = false;
    bool pressReachedNode = false;
};
