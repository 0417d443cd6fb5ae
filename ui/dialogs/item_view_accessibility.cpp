// SPDX-License-Identifier: MIT
#include "ui/dialogs/item_view_accessibility.hpp"

#include <QAbstractItemView>
#include <QAccessible>
#include <QObject>
#include <QTreeView>
#include <QWidget>

#include <climits>
#include <vector>

namespace anshou {
namespace {

// Owned by window, also through a dialog or popup of its own.
bool isInside(const QWidget& window, const QObject* object) {
    for (; object; object = object->parent())
        if (object == &window) return true;
    return false;
}

// The interfaces of tree rows in window. Nothing lists the interfaces Qt
// holds, so every identifier given so far is looked at: Qt numbers them up
// from INT_MAX + 1, and the one a new interface gets is the highest in use.
std::vector<QAccessible::Id> treeRowsInside(const QWidget& window) {
    QWidget probe;
    const QAccessible::Id next = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(&probe));
    std::vector<QAccessible::Id> rows;
    for (QAccessible::Id id = QAccessible::Id(INT_MAX) + 1; id < next; ++id) {
        QAccessibleInterface* row = QAccessible::accessibleInterface(id);
        QAccessibleTableCellInterface* cell = row ? row->tableCellInterface() : nullptr;
        if (!cell || row->role() != QAccessible::TreeItem) continue;
        QAccessibleInterface* tree = cell->table();
        if (tree && isInside(window, tree->object())) rows.push_back(id);
    }
    return rows;
}

}  // namespace

void keepTreeRowsCurrent(QWidget& window) {
    for (QTreeView* tree : window.findChildren<QTreeView*>()) {
        const QAbstractItemModel* model = tree->model();
        if (!model) continue;
        // After the tree's own handling of the change, which only asks for a
        // layout later.
        const auto layOut = [tree] {
            if (QAccessible::isActive()) tree->doItemsLayout();
        };
        QObject::connect(model, &QAbstractItemModel::rowsInserted, tree, layOut);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, tree, layOut);
        QObject::connect(model, &QAbstractItemModel::rowsMoved, tree, layOut);
        QObject::connect(model, &QAbstractItemModel::layoutChanged, tree, layOut);
        QObject::connect(model, &QAbstractItemModel::modelReset, tree, layOut);
    }
}

void releaseItemViewAccessibility(QWidget& window) {
    if (!QAccessible::isActive()) return;
    for (const QAccessible::Id id : treeRowsInside(window)) QAccessible::deleteAccessibleInterface(id);
    QList<QAbstractItemView*> views = window.findChildren<QAbstractItemView*>();
    if (auto* view = qobject_cast<QAbstractItemView*>(&window)) views.append(view);
    for (QAbstractItemView* view : views) {
        if (QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(list));  // with its rows
    }
}

}  // namespace anshou
