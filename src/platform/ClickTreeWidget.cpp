#include "platform/ClickTreeWidget.h"

#include <QMouseEvent>

ClickTreeWidget::ClickTreeWidget(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setIndentation(19);
    setRootIsDecorated(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::itemCollapsed, this, &ClickTreeWidget::selectCollapsedAncestor);
}

void ClickTreeWidget::mousePressEvent(QMouseEvent *event)
{
    leftPressedInside = event->button() == Qt::LeftButton;
    // A press on empty space keeps the selection (Qt would clear it).
    if (indexAt(event->position().toPoint()).isValid())
        QTreeWidget::mousePressEvent(event);
}

void ClickTreeWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeWidget::mouseReleaseEvent(event);
    const bool click = leftPressedInside && event->button() == Qt::LeftButton
        && viewport()->rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        leftPressedInside = false;
    if (click)
        emit treeClicked();
}

void ClickTreeWidget::selectCollapsedAncestor(QTreeWidgetItem *collapsed)
{
    for (QTreeWidgetItem *item = currentItem(); item; item = item->parent()) {
        if (item->parent() == collapsed) {
            setCurrentItem(collapsed);
            return;
        }
    }
}
