#pragma once

#include "database/node_kind.h"
#include "platform/db/connection.h"

#include <vector>

namespace database {

// Each node keeps the name it shows and its folded form, copied from its
// classification, generic name or stock item, so that the tree loads and is
// searched without joins. Every writer of those names calls this afterwards.
// The root has no name to bring in line.

// Brings the nodes of that kind in line; with an id, only the node of that
// classification, generic name or stock item.
void syncNodeNames(db::Connection& connection, NodeKind kind, const QVariant& id = {});

// The statement that brings in line the node of one entry of that kind; its
// one value is the entry's id.
QString nodeNameSyncStatement(NodeKind kind);

// Brings in line the nodes of that kind whose id the SELECT answers.
void syncNodeNamesIn(db::Connection& connection, NodeKind kind, const QString& idSelect);

void syncAllNodeNames(db::Connection& connection);

// The columns of a node that addNamedNodes takes, in its order: its key,
// parent, level, stored type and the ids of its entry.
const QStringList& namedNodeColumns();

// Adds the nodes with the names of their entries, which are stored already:
// a bulk write that names them at once instead of bringing them in line.
void addNamedNodes(db::Connection& connection, const std::vector<QVariantList>& nodes);

} // namespace database
