// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 Kelvora console developers

#include "platform/NodeTreeModel.h"

NodeTreeModel::NodeTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

int NodeTreeModel::appendNode(const QString &text)
{
    const int row = int(nodes.size());
    beginInsertRows(QModelIndex(), row, row);
    nodes.push_back(Node{text, {}});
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

QVariant NodeTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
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
