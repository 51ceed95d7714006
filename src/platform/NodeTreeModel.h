// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#pragma once

#include <QAbstractItemModel>
#include <QStringList>

#include <vector>

// The nodes of a tree two levels deep, kept as their texts only: top-level
// nodes, each with its child nodes. A large installation has a hundred
// thousand child nodes, and an item object for each would take tens of
// megabytes where their names take a few.
class NodeTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit NodeTreeModel(QObject *parent = nullptr);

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
    };
    // A child's internal id is its parent's row plus one; a top-level node's is 0.
    static constexpr quintptr kTopLevel = 0;

    std::vector<Node> nodes;
};
