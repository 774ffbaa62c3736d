#pragma once

#include <QString>

namespace database {

// What a node of the tree shows. The root has no entry of its own.
enum class NodeKind { Classification, Generic, Drug, Root };

// The node type a kind of node is stored with: "1", "2", "3"; "0" for the root.
// Only what reads or writes the stored type converts.
QString nodeTypeOf(NodeKind kind);
// The kind of a stored node type; the root's for any type but "1", "2", "3".
NodeKind nodeKindOf(const QString& storedType);

} // namespace database
