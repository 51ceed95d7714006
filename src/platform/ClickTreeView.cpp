#include "platform/ClickTreeView.h"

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
    connect(this, &QTreeView::collapsed, this, &ClickTreeView::selectCollapsedAncestor);
}

QModelIndex ClickTreeView::selectedNode() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

void ClickTreeView::mousePressEvent(QMouseEvent *event)
{
    leftPressedInside = event->button() == Qt::LeftButton;
    // A press on empty space keeps the selection (Qt would clear it).
    if (indexAt(event->position().toPoint()).isValid())
        QTreeView::mousePressEvent(event);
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
