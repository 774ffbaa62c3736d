/*
 * Maps each NodeKind to the text kept in node_type and back: Classification, Generic and Drug take
 * "1" to "3", Root "0", and any other stored text reads as Root.
 */
#include "database/node_kind.h"

namespace database {

QString nodeTypeOf(NodeKind kind) {
    switch (kind) {
    case NodeKind::Classification:
        return QStringLiteral("1");
    case NodeKind::Generic:
        return QStringLiteral("2");
    case NodeKind::Drug:
        return QStringLiteral("3");
    case NodeKind::Root:
        break;
    }
    return QStringLiteral("0");
}

NodeKind nodeKindOf(const QString& storedType) {
    for (const NodeKind kind : {NodeKind::Classification, NodeKind::Generic, NodeKind::Drug})
        if (storedType == nodeTypeOf(kind))
            return kind;
    return NodeKind::Root;
}

} // namespace database
