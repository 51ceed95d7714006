#pragma once

#include "platform/NodeTreeModel.h"

#include <QTreeView>

// A tree of nodes whose click is a left button pressed and released inside
// it, wherever it lands: on a node, an expand button or empty space. The click
// is reported after the tree has handled the press, so a node clicked is
// already selected. Collapsing a node whose descendant is selected selects the
// collapsed node.
class ClickTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit ClickTreeView(QWidget *parent = nullptr);

    NodeTreeModel *nodes() const { return nodeModel; }
    // The selected node, or an invalid index when none is selected.
    QModelIndex selectedNode() const;

signals:
    void treeClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void selectCollapsedAncestor(const QModelIndex &collapsed);
    NodeTreeModel *nodeModel;
    bool leftPressedInside = false;
};
