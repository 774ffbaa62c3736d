#include "database/node_names.h"

#include "database/change.h"

namespace database {

namespace {

// Where a node of each kind takes its name from: the entry's table, the id
// the node and the entry share, and the name and folded name as
// expressions over the entry's row (%1 stands for its alias).
struct Source {
    const char* table;
    const char* idColumn;
    const char* alias;
    const char* name;
    const char* folded;
};

// A drug shows its item's name and description joined by one blank. In the
// order of NodeKind.
constexpr Source kSources[] = {
    {"tbForClassification", "ClassificationID", "c", "%1.ClassificationName", "%1.name_folded"},
    {"tbforgeneric", "GenericID", "g", "%1.genericname", "%1.name_folded"},
    {"tbinvmaster", "itemid", "i",
     "TRIM(COALESCE(%1.itemname, '')) || ' ' || TRIM(COALESCE(%1.description, ''))",
     "%1.name_folded || ' ' || %1.description_folded"},
};

constexpr NodeKind kNamedKinds[] = {NodeKind::Classification, NodeKind::Generic, NodeKind::Drug};

const Source& source(NodeKind kind) {
    return kSources[int(kind)];
}

QString over(const char* expression, const Source& s) {
    return QString::fromLatin1(expression).arg(QLatin1String(s.alias));
}

// The expression's value for the entry of the node being updated.
QString correlated(const char* expression, const Source& s) {
    return QStringLiteral("SELECT %1 FROM inventory.%2 %3 WHERE %3.%4 = tbFormularyNode.%4")
        .arg(over(expression, s), QLatin1String(s.table), QLatin1String(s.alias),
             QLatin1String(s.idColumn));
}

QString syncStatement(NodeKind kind) {
    const Source& s = source(kind);
    return QStringLiteral("UPDATE inventory.tbFormularyNode SET NodeName = (%1), name_folded = (%2)"
                          " WHERE node_type = '%3'")
        .arg(correlated(s.name, s), correlated(s.folded, s), nodeTypeOf(kind));
}

// A sync of many nodes writes only those whose names differ: on a server
// each written row is a new version of it in every index.
QString bulkSyncStatement(db::Engine engine, NodeKind kind) {
    const Source& s = source(kind);
    const QString differs = engine == db::Engine::SQLite ? QStringLiteral("IS NOT")
                                                         : QStringLiteral("IS DISTINCT FROM");
    return syncStatement(kind) + QStringLiteral(" AND (NodeName %1 (%2) OR name_folded %1 (%3))")
                                     .arg(differs, correlated(s.name, s), correlated(s.folded, s));
}

const QString kStaged = QStringLiteral("node_staging");

} // namespace

QString nodeNameSyncStatement(NodeKind kind) {
    return syncStatement(kind) +
           QStringLiteral(" AND %1 = ?").arg(QLatin1String(source(kind).idColumn));
}

void syncNodeNames(db::Connection& c, NodeKind kind, const QVariant& id) {
    if (id.isNull()) {
        c.execute(bulkSyncStatement(c.engine(), kind));
        return;
    }
    c.execute(nodeNameSyncStatement(kind), {id});
}

void syncNodeNamesIn(db::Connection& c, NodeKind kind, const QString& idSelect) {
    c.execute(
        bulkSyncStatement(c.engine(), kind) +
        QStringLiteral(" AND %1 IN (%2)").arg(QLatin1String(source(kind).idColumn), idSelect));
}

void syncAllNodeNames(db::Connection& c) {
    for (NodeKind kind : kNamedKinds)
        syncNodeNames(c, kind);
}

const QStringList& namedNodeColumns() {
    static const QStringList columns = {QStringLiteral("Node_Key"),
                                        QStringLiteral("Node_Parent"),
                                        QStringLiteral("Node_Level"),
                                        QStringLiteral("node_type"),
                                        QStringLiteral("ClassificationID"),
                                        QStringLiteral("GenericID"),
                                        QStringLiteral("itemid")};
    return columns;
}

void addNamedNodes(db::Connection& c, const std::vector<QVariantList>& nodes) {
    if (nodes.empty())
        return;
    const QString columns = namedNodeColumns().join(u',');
    c.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(kStaged));
    c.execute(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT %2 FROM inventory.tbFormularyNode"
                             " WHERE 1 = 0")
                  .arg(kStaged, columns));
    c.copyRows(kStaged, namedNodeColumns(), nodes);
    QStringList staged, names, folded, joins;
    for (const QString& column : namedNodeColumns())
        staged << QStringLiteral("s.") + column;
    for (NodeKind kind : kNamedKinds) {
        const Source& s = source(kind);
        const QString when = QStringLiteral(" WHEN '%1' THEN ").arg(nodeTypeOf(kind));
        names << when + over(s.name, s);
        folded << when + over(s.folded, s);
        // A node naming no stored entry stays, for the foreign key to refuse.
        joins << QStringLiteral(" LEFT JOIN inventory.%1 %2 ON %2.%3 = s.%3")
                     .arg(QLatin1String(s.table), QLatin1String(s.alias),
                          QLatin1String(s.idColumn));
    }
    c.execute(QStringLiteral("INSERT INTO inventory.tbFormularyNode (%1, NodeName, name_folded)"
                             " SELECT %2, CASE s.node_type%3 END, CASE s.node_type%4 END"
                             " FROM %5 s%6")
                  .arg(columns, staged.join(u','), names.join(QString()), folded.join(QString()),
                       kStaged, joins.join(QString())));
    c.execute(QStringLiteral("DROP TABLE %1").arg(kStaged));
}

} // namespace database
