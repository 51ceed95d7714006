#pragma once

#include <QTreeWidget>

// A tree whose click is a left button pressed and released inside it, wherever
// it lands: on a node, an expand button or empty space. The click is reported
// after the tree has handled the press, so a node clicked is already selected.
// Collapsing a node whose descendant is selected selects the collapsed node.
class ClickTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit ClickTreeWidget(QWidget *parent = nullptr);

signals:
    void treeClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void selectCollapsedAncestor(QTreeWidgetItem *collapsed);
    bool leftPressedInside = false;
};
