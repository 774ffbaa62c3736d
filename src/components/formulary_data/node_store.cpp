/*
 * Reads and writes rows of inventory.tbFormularyNode inside a transaction the caller owns. find
 * reads one node with its child count and entry id, and findAsSeen, insert and removeLeaf build on
 * it. insert steps past keys taken meanwhile, and notePlaced and removeNoted record placements and
 * removals on a change target, using the names namesAt reads. match and notWithdrawn build SQL
 * conditions for the list queries.
 */
#include "components/formulary_data/node_store.h"

#include "platform/app_error.h"

namespace formulary_data::node_store {

QSet<qint64> childNumbers(db::Connection& c, const QString& parentKey) {
    const db::Recordset rs = c.query(
        QStringLiteral("SELECT Node_Key FROM inventory.tbFormularyNode WHERE Node_Parent = ?"),
        {parentKey});
    QSet<qint64> numbers;
    // Keys that are not well-formed child keys of the parent are skipped, so the set holds only
    // numbers that childKey could give back.
    for (int row = 0; row < rs.recordCount(); ++row)
        if (const auto n = childNumber(parentKey, rs.value(row, 0).toString()))
            numbers.insert(*n);
    return numbers;
}

std::optional<StoredNode> find(db::Connection& c, const QString& key) {
    // entry_id is the first of the three id columns that is not null, as text, so that findAsSeen
    // can compare it with the identity's id as text.
    const db::Recordset rs = c.query(
        QStringLiteral(
            "SELECT n.Node_Key, n.Node_Parent, n.node_type, n.Node_Level,"
            " (SELECT COUNT(*) FROM inventory.tbFormularyNode k WHERE k.Node_Parent = n.Node_Key)"
            " AS children, COALESCE(CAST(n.ClassificationID AS TEXT), CAST(n.GenericID AS TEXT),"
            " n.itemid) AS entry_id FROM inventory.tbFormularyNode n WHERE n.Node_Key = ?"),
        {key});
    if (rs.eof())
        return std::nullopt;
    return StoredNode{rs.text(QStringLiteral("Node_Key")),
                      rs.text(QStringLiteral("Node_Parent")),
                      database::nodeKindOf(rs.text(QStringLiteral("node_type"))),
                      rs.field(QStringLiteral("Node_Level")).toInt(),
                      rs.field(QStringLiteral("children")).toLongLong(),
                      rs.text(QStringLiteral("entry_id"))};
}

std::optional<StoredNode> findAsSeen(db::Connection& c, const database::NodeIdentity& seen) {
    auto node = find(c, seen.key);
    if (!node || node->type != seen.type)
        return std::nullopt;
    // An id given in the identity must match as text: a classification seen with id 7 matches
    // entry_id "7". A null id, or the root, skips this check.
    if (seen.type != database::NodeKind::Root && !seen.id.isNull() &&
        node->entryId != seen.id.toString())
        return std::nullopt;
    return node;
}

bool insert(db::Connection& c, const StoredNode& parent, QString& key, database::NodeKind kind,
            const QVariant& id) {
    // The kind's numeric value indexes this table, so it must lie in 0 to 2 and follow this order
    // of columns.
    static const char* const idColumns[] = {"ClassificationID", "GenericID", "itemid"};
    const QString type = database::nodeTypeOf(kind);
    const QString idColumn = QLatin1String(idColumns[int(kind)]);
    std::optional<qint64> number = childNumber(parent.key, key);
    if (!number || *number < 1)
        return false;
    // With ON CONFLICT DO NOTHING, a taken key returns no row instead of failing the caller's
    // transaction, so the loop can simply try the next number.
    const QString sql =
        QStringLiteral(
            "INSERT INTO inventory.tbFormularyNode (Node_Key, Node_Parent, Node_Level, node_type, "
            "%1)"
            " VALUES (?, ?, ?, ?, ?) ON CONFLICT (Node_Key) DO NOTHING RETURNING Node_Key")
            .arg(idColumn);
    QSet<qint64> taken;
    for (;;) {
        const QString candidate = childKey(parent.key, *number);
        if (c.query(sql, {candidate, parent.key, parent.level + 1, type, id}).recordCount() > 0) {
            key = candidate;
            database::syncNodeNames(c, kind, id);
            return true;
        }
        // Taken by another workstation between the caller's test and now.
        if (taken.isEmpty())
            taken = childNumbers(c, parent.key);
        // The taken numbers are read once, at the first conflict, and each step skips past them.
        // With 3, 4 and 6 taken and key "_3", the tries are "_3", then "_5", then "_7" if "_5" was
        // taken meanwhile.
        do
            ++*number;
        while (taken.contains(*number));
    }
}

QVariantList seenValues(const database::NodeIdentity& seen) {
    // The id goes as text, or as null for the root or an identity without an id, the same rule
    // findAsSeen applies.
    const bool named = seen.type != database::NodeKind::Root && !seen.id.isNull();
    return {seen.key, database::nodeTypeOf(seen.type), named ? seen.id.toString() : QVariant()};
}

bool placed(QString& key, const QVariant& answer) {
    // A null answer is the server's refusal; key keeps the caller's value then.
    if (answer.isNull())
        return false;
    key = answer.toString();
    return true;
}

bool removeLeaf(db::Connection& c, const QString& key) {
    const auto node = find(c, key);
    // The root is never removed, even when it has no children.
    if (!node || node->childCount > 0 || node->key == RootKey)
        return false;
    return c.execute(QStringLiteral("DELETE FROM inventory.tbFormularyNode WHERE Node_Key = ?"),
                     {key}) > 0;
}

std::optional<NodeNames> namesAt(db::Connection& c, const QString& key) {
    const db::Recordset rs = c.query(
        QStringLiteral("SELECT n.NodeName, p.NodeName AS parent_name"
                       " FROM inventory.tbFormularyNode n"
                       " LEFT JOIN inventory.tbFormularyNode p ON p.Node_Key = n.Node_Parent"
                       " WHERE n.Node_Key = ?"),
        {key});
    if (rs.eof())
        return std::nullopt;
    return NodeNames{rs.text(QStringLiteral("NodeName")), rs.field(QStringLiteral("parent_name"))};
}

void notePlaced(db::Connection& c, database::ChangeTarget& target, const QString& key,
                const std::optional<NodeNames>& was) {
    const NodeNames now = namesAt(c, key).value_or(NodeNames{});
    // A value in was means the entry stood elsewhere before, so the note is a move from was's
    // parent name to the new one.
    target.note(was ? QStringLiteral("move") : QStringLiteral("assign"), now.name, key,
                was ? was->parentName : QVariant(), now.parentName);
}

bool removeNoted(db::Connection& c, database::ChangeTarget& target, const QString& key) {
    const auto was = namesAt(c, key);
    // Names are read before the delete, since the row is gone afterwards.
    if (!was || !removeLeaf(c, key))
        return false;
    target.note(QStringLiteral("remove"), was->name, key, was->parentName, {});
    return true;
}

Match match(db::Engine engine, int scope, const QString& search, const QString& nameColumn,
            const QString& descriptionColumn, database::NameIndex index, const QString& rowColumn) {
    QStringList columns{nameColumn};
    // Scope 3 adds the description only when a column for it is given; scope 1, or 3 without a
    // description column, matches the name alone.
    if (scope == 3 && !descriptionColumn.isEmpty())
        columns << descriptionColumn;
    else if (scope != 1 && scope != 3)
        throw AppError(AppError::InvalidArgument,
                       QStringLiteral("Unknown match scope %1 (1 or 3 expected).").arg(scope));
    return database::containsKey(engine, columns, search, index, rowColumn);
}

QString notWithdrawn(const QString& genericColumn, const QString& itemColumn) {
    QStringList entries;
    if (!genericColumn.isEmpty())
        entries << QStringLiteral("s.GenericID = ") + genericColumn;
    // With both columns given, the OR leaves an entry out when either its generic name or its item
    // is withdrawn.
    if (!itemColumn.isEmpty())
        entries << QStringLiteral("s.itemid = ") + itemColumn;
    // For example, notWithdrawn("g.GenericID") gives a NOT EXISTS over s.GenericID = g.GenericID,
    // meant to be appended after the caller's other conditions.
    return QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM inventory.tbFormularyStatus s"
                          " WHERE s.status = 'Withdrawn' AND (%1))")
        .arg(entries.join(QStringLiteral(" OR ")));
}

} // namespace formulary_data::node_store
