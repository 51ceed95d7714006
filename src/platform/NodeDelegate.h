// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QStyledItemDelegate>

// Draws the nodes of a tree as a tree view of the layout does: the selection
// is highlighted only while the tree has the focus, and on the node's text
// only, and a node whose text is cut off at the tree's edge shows its whole
// text as a tooltip, followed by the note of its mark where it has one; a
// node that is not cut shows only that note.
class NodeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit NodeDelegate(QAbstractItemView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    // The tooltip of a node whose text is cut or not; empty for none.
    static QString toolTipOf(const QModelIndex &index, bool textCut);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QAbstractItemView *view;
};
