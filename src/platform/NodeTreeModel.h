// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QStringList>

#include <vector>

// The nodes of a tree two levels deep, kept as their texts only: top-level
// nodes, each with its child nodes. A large installation has a hundred
// thousand child nodes, and an item object for each would take tens of
// megabytes where their names take a few. A node may carry a mark beside its
// text (an icon, its accessible description and a note for its tooltip);
// marks are kept only for the nodes that have one, and never change a text.
class NodeTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    struct Mark {
        QIcon icon;
        QString description; // for screen readers
        QString note;        // what the tooltip tells
        bool isEmpty() const { return icon.isNull() && note.isEmpty(); }
    };

    explicit NodeTreeModel(QObject *parent = nullptr);

    // A top-level node's mark (child -1) or one of its child nodes'; an empty
    // mark takes it off.
    void setMark(int row, int child, Mark mark);
    // Every mark taken off.
    void clearMarks();

    // Adds a top-level node after the others; returns its row.
    int appendNode(const QString &text);
    // Adds child nodes after the node's others.
    void appendChildren(int row, const QStringList &texts);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Node {
        QString text;
        QStringList children;
        Mark mark;
        QHash<int, Mark> childMarks;
    };
    const Mark *markOf(const QModelIndex &index) const;
    // A child's internal id is its parent's row plus one; a top-level node's is 0.
    static constexpr quintptr kTopLevel = 0;

    std::vector<Node> nodes;
};
