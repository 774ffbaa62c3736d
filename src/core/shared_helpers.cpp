/*
 * Implements small routines that several windows share. They choose a free child key from the
 * stored formulary's child numbers, map a node kind to its tree picture, and read a node's
 * identity back from its picture and tag. The grid routines do nothing on a grid of at most one
 * row.
 */
#include "core/shared_helpers.h"

#include "components/formulary_data/node_keys.h"
#include "core/mdlFormulary.h"
#include "platform/app_error.h"
#include "platform/ui/flex_grid.h"
#include "platform/ui/keyed_tree.h"

#include <limits>

// The function-try-block sends any exception, including errors from ChildNumbers or childKey, to
// the handler below. The parent key is trimmed, so surrounding spaces do not change which children
// are found.
QString NewNodeKey(const QString& strParentKey, int intCount) try {
    const QString parent = strParentKey.trimmed();
    // One read of the parent's stored children instead of one query per candidate.
    const QSet<qint64> taken = mdlFormulary.objFormulary->NodeFormulary.ChildNumbers(parent);
    // The count is tried first, then smaller numbers. With count 3 and children {1, 3} taken, 3 is
    // taken and 2 is free, so the result is child 2.
    for (qint64 i = intCount; i >= 1; --i)
        if (!taken.contains(i))
            return formulary_data::childKey(parent, i);
    // This is reached only when every number from 1 to count is taken. The loop then climbs from
    // 1: with count 3 and {1, 2, 3, 5} taken, the result is child 4.
    for (qint64 i = 1; i <= std::numeric_limits<int>::max(); ++i)
        if (!taken.contains(i))
            return formulary_data::childKey(parent, i);
    // This is thrown only when every number up to the int maximum is taken.
    throw AppError(AppError::Overflow, QStringLiteral("Overflow"),
                   QStringLiteral("mdlFormulary.NewNodeKey"));
} catch (...) {
    AppError::raiseAgainFrom(QStringLiteral("mdlFormulary.NewNodeKey"));
}

QString NodeImageKey(database::NodeKind nodeType) {
    switch (nodeType) {
    case database::NodeKind::Classification:
        return QStringLiteral("bookclose");
    case database::NodeKind::Generic:
        return QStringLiteral("capsule");
    case database::NodeKind::Drug:
        return QStringLiteral("tablet");
    case database::NodeKind::Root:
        break;
    }
    return {};
}

database::NodeIdentity ShownIdentity(const QTreeWidgetItem* node) {
    using database::NodeKind;
    const QString key = ui::KeyedTree::keyOf(node);
    // The root's identity is fixed with id 0, and its picture and tag are never read.
    if (key == formulary_data::RootKey)
        return {key, NodeKind::Root, qint64(0)};
    const QString image = ui::KeyedTree::imageOf(node);
    const QString tag = ui::KeyedTree::tagOf(node);
    // Any picture other than bookclose or capsule counts as a drug, including tablet and an
    // unknown key.
    NodeKind kind = NodeKind::Drug;
    if (image == NodeImageKey(NodeKind::Classification))
        kind = NodeKind::Classification;
    else if (image == NodeImageKey(NodeKind::Generic))
        kind = NodeKind::Generic;
    if (tag.isEmpty())
        return {key, kind, {}};
    // A drug's tag is kept as text. Other tags become integers, and a non-numeric tag turns into
    // 0.
    return {key, kind, kind == NodeKind::Drug ? QVariant(tag) : QVariant(tag.toLongLong())};
}

QVariant IfNull(const QVariant& value, const QVariant& fallback) {
    return value.isNull() ? fallback : value;
}

void HighlightRow(ui::FlexGrid& grid, bool highlight) {
    if (grid.rows() <= 1)
        return;
    grid.setHighlight(highlight);
}

void ClearChecks(ui::FlexGrid& grid, int firstRow, bool redraw) {
    if (grid.rows() <= 1)
        return;
    // Drawing is suspended while rows are unticked, so the grid is redrawn once rather than once
    // per row.
    if (redraw)
        grid.setRedraw(false);
    grid.untickFrom(firstRow);
    if (redraw)
        grid.setRedraw(true);
}

bool HasCheckedRows(const ui::FlexGrid& grid) {
    return grid.hasTicked();
}
