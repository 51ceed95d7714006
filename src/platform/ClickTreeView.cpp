// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "platform/ClickTreeView.h"

#include "platform/BranchLineStyle.h"
#include "platform/NodeDelegate.h"

#include <QMouseEvent>

ClickTreeView::ClickTreeView(QWidget *parent) : QTreeView(parent), nodeModel(new NodeTreeModel(this))
{
    setModel(nodeModel);
    setHeaderHidden(true);
    setIndentation(19);
    setRootIsDecorated(true);
    // Every node is one line of text in one font; the view then need not
    // measure each node to lay out or scroll a unit of thousands of devices.
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A node's mark stands beside its text within the line's height.
    setIconSize(QSize(12, 12));
    setItemDelegate(new NodeDelegate(this));
    auto *lines = new BranchLineStyle;
    lines->setParent(this);
    setStyle(lines);
    connect(this, &QTreeView::collapsed, this, &ClickTreeView::selectCollapsedAncestor);
}

QModelIndex ClickTreeView::selectedNode() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

void ClickTreeView::clickNode(const QModelIndex &node)
{
    if (node.parent().isValid())
        expand(node.parent());
    setCurrentIndex(node);
    scrollTo(node);
    emit treeClicked();
}

bool ClickTreeView::pressReachesNode(const QPoint &position) const
{
    const QModelIndex node = indexAt(position);
    if (!node.isValid())
        return false;
    // The row as Qt sees it reaches the tree's right edge; the node's own
    // part is its text, and the expand button left of it.
    const QRect row = visualRect(node);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = row;
    const int textWidth = itemDelegateForIndex(node)->sizeHint(option, node).width();
    const QRect button(row.left() - indentation(), row.top(), indentation(), row.height());
    return (position.x() >= row.left() && position.x() < row.left() + textWidth)
        || (model()->hasChildren(node) && button.contains(position));
}

void ClickTreeView::mousePressEvent(QMouseEvent *event)
{
    leftPressedInside = event->button() == Qt::LeftButton;
    // A press beside the nodes keeps the selection (Qt would clear it, or
    // select the row).
    pressReachedNode = pressReachesNode(event->position().toPoint());
    if (pressReachedNode)
        QTreeView::mousePressEvent(event);
}

void ClickTreeView::mouseMoveEvent(QMouseEvent *event)
{
    // Nor does the mouse moved after it, which Qt takes for a drag that selects.
    if (pressReachedNode || event->buttons() == Qt::NoButton)
        QTreeView::mouseMoveEvent(event);
}

void ClickTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Beside the nodes a double click is two presses that reach none.
    if (pressReachesNode(event->position().toPoint()))
        QTreeView::mouseDoubleClickEvent(event);
}

void ClickTreeView::focusInEvent(QFocusEvent *event)
{
    QTreeView::focusInEvent(event);
    viewport()->update(); // the selection shows again
}

void ClickTreeView::focusOutEvent(QFocusEvent *event)
{
    QTreeView::focusOutEvent(event);
    viewport()->update(); // the selection hides
}

void ClickTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event);
    const bool click = leftPressedInside && event->button() == Qt::LeftButton
        && viewport()->rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        leftPressedInside = false;
    if (click)
        emit treeClicked();
}

void ClickTreeView::selectCollapsedAncestor(const QModelIndex &collapsed)
{
    for (QModelIndex node = currentIndex(); node.isValid(); node = node.parent()) {
        if (node.parent() == collapsed) {
            setCurrentIndex(collapsed);
            return;
        }
    }
}
