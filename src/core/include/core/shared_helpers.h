#pragma once

#include "database/change.h"

#include <QString>
#include <QVariant>

class QTreeWidgetItem;

namespace ui {
class FlexGrid;
}

// Small routines that several windows share.

// A free key for a new child of the parent node, asked of the stored
// formulary: candidates count, count - 1, ..., 1, then 1, 2, 3, ... upwards,
// so that a gap left by a deleted child is reused first. Callers pass the
// number of children the parent shows in the tree.
QString NewNodeKey(const QString& strParentKey, int intCount);

// "bookclose", "capsule" or "tablet" for a classification, generic name or
// drug; "" for the root.
QString NodeImageKey(database::NodeKind nodeType);

// The entry a tree node shows, as this workstation read it: its key, the
// kind its picture tells and the id in its tag (the classification's or
// generic name's id, the drug's item id; none when the tag is empty).
database::NodeIdentity ShownIdentity(const QTreeWidgetItem* node);

// The fallback when the value is Null, otherwise the value.
QVariant IfNull(const QVariant& value, const QVariant& fallback);

// Colours the grid's current selection in the highlight colours, or not.
void HighlightRow(ui::FlexGrid& grid, bool highlight);

// Unticks every row from firstRow to the last, its box in the check column
// emptied; with redraw, the grid is drawn once at the end.
void ClearChecks(ui::FlexGrid& grid, int firstRow, bool redraw);

// True when any row is ticked.
bool HasCheckedRows(const ui::FlexGrid& grid);
