// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "platform/NodeTreeModel.h"

NodeTreeModel::NodeTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

int NodeTreeModel::appendNode(const QString &text)
{
    const int row = int(nodes.size());
    beginInsertRows(QModelIndex(), row, row);
    nodes.push_back(Node{text, {}, {}, {}});
    endInsertRows();
    return row;
}

void NodeTreeModel::appendChildren(int row, const QStringList &texts)
{
    if (texts.isEmpty())
        return;
    QStringList &children = nodes.at(size_t(row)).children;
    const int first = int(children.size());
    beginInsertRows(index(row, 0), first, first + int(texts.size()) - 1);
    children += texts;
    endInsertRows();
}

QModelIndex NodeTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    return createIndex(row, column, parent.isValid() ? quintptr(parent.row()) + 1 : kTopLevel);
}

QModelIndex NodeTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == kTopLevel)
        return {};
    return createIndex(int(child.internalId() - 1), 0, kTopLevel);
}

int NodeTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(nodes.size());
    if (parent.column() != 0 || parent.internalId() != kTopLevel)
        return 0;
    return int(nodes[size_t(parent.row())].children.size());
}

int NodeTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

void NodeTreeModel::setMark(int row, int child, Mark mark)
{
    Node &node = nodes.at(size_t(row));
    if (child < 0) {
        if (node.mark.isEmpty() && mark.isEmpty())
            return;
        node.mark = std::move(mark);
    } else {
        if (mark.isEmpty() && !node.childMarks.remove(child))
            return;
        if (!mark.isEmpty())
            node.childMarks.insert(child, std::move(mark));
    }
    const QModelIndex changed = child < 0 ? index(row, 0) : index(child, 0, index(row, 0));
    emit dataChanged(changed, changed, {Qt::DecorationRole, Qt::AccessibleDescriptionRole, Qt::ToolTipRole});
}

void NodeTreeModel::clearMarks()
{
    for (int row = 0; row < int(nodes.size()); ++row) {
        Node &node = nodes[size_t(row)];
        const QList<int> children = node.childMarks.keys();
        node.childMarks.clear();
        for (const int child : children) {
            const QModelIndex changed = index(child, 0, index(row, 0));
            emit dataChanged(changed, changed, {Qt::DecorationRole, Qt::AccessibleDescriptionRole, Qt::ToolTipRole});
        }
        if (!node.mark.isEmpty()) {
            node.mark = Mark();
            emit dataChanged(index(row, 0), index(row, 0), {Qt::DecorationRole, Qt::AccessibleDescriptionRole, Qt::ToolTipRole});
        }
    }
}

const NodeTreeModel::Mark *NodeTreeModel::markOf(const QModelIndex &index) const
{
    if (index.internalId() == kTopLevel)
        return &nodes[size_t(index.row())].mark;
    const QHash<int, Mark> &marks = nodes[size_t(index.internalId() - 1)].childMarks;
    const auto found = marks.constFind(index.row());
    return found == marks.cend() ? nullptr : &*found;
}

QVariant NodeTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DecorationRole || role == Qt::AccessibleDescriptionRole || role == Qt::ToolTipRole) {
        const Mark *mark = markOf(index);
        if (!mark || mark->isEmpty())
            return {};
        if (role == Qt::DecorationRole)
            return mark->icon;
        return role == Qt::ToolTipRole ? mark->note : mark->description;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (index.internalId() == kTopLevel)
        return nodes[size_t(index.row())].text;
    return nodes[size_t(index.internalId() - 1)].children[index.row()];
}

Qt::ItemFlags NodeTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}
