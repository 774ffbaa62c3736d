/*
 * Reads the formulary tree and edits its classification nodes, and lists generic names inside or
 * outside one classification. Each edit first asks database::onServer. On a server it passes the
 * workstation's values to a named server change and returns that answer. Otherwise it runs a
 * lambda through database::runChange with a ChangeTarget, which the lambda fills with the entry's
 * id and a note of what changed. The lambda returns false when the node is not found as the
 * workstation saw it, or is of the wrong kind. Tree reads share one SELECT list and one ordering,
 * and differ only in the WHERE clause placed between them.
 */
#include "components/formulary_data/formulary.h"
#include "components/formulary_data/node_store.h"

#include "platform/db/text_match.h"

namespace formulary_data {

namespace {

// One row per node. The name lands in the column for its node type ('1', '2' or '3') and is NULL
// in the other two. EntryID is whichever of the classification or generic id the node carries. The
// status is the generic's, else the drug item's. ': ' and the restriction name are appended only
// when a restriction joins, because ': ' || NULL is NULL and COALESCE turns that into ''. For
// example, status "S" with restriction "X" gives "S: X", and without a restriction gives "S".
const QString kTreeRows =
    QStringLiteral("SELECT n.node_type, n.Node_Key, n.Node_Parent,"
                   " CASE WHEN n.node_type = '1' THEN n.NodeName END AS ClassificationName,"
                   " CASE WHEN n.node_type = '2' THEN n.NodeName END AS GenericName,"
                   " CASE WHEN n.node_type = '3' THEN n.NodeName END AS DrugName,"
                   " n.itemid AS ItemID,"
                   " COALESCE(n.ClassificationID, n.GenericID) AS EntryID,"
                   " COALESCE(gs.status, ds.status) || COALESCE(': ' || r.RestrictionName, '')"
                   " AS FormularyStatus"
                   " FROM inventory.tbFormularyNode n"
                   " LEFT JOIN inventory.tbFormularyStatus gs ON gs.GenericID = n.GenericID"
                   " LEFT JOIN inventory.tbFormularyStatus ds ON ds.itemid = n.itemid"
                   " LEFT JOIN inventory.tbRestriction r"
                   " ON r.RestrictionID = COALESCE(gs.RestrictionID, ds.RestrictionID)");

// Parents before children (a lower level first), then siblings by name.
const QString kTreeOrder = QStringLiteral(" ORDER BY n.Node_Level, n.name_folded, n.Node_Key");

// The generic name's search row carries its node and classification.
const QString kGenericRows =
    QStringLiteral("SELECT g.genericname AS GenericName, g.Node_Key, g.GenericID,"
                   " g.ClassificationKey,"
                   " COALESCE(g.ClassificationName, 'no classification') AS ClassificationName"
                   " FROM inventory.tbGenericSearch g");

// A classification may be added only under the root key or under another classification node.
bool isClassificationParent(const node_store::StoredNode& node) {
    return node.key == RootKey || node.type == database::NodeKind::Classification;
}

// The id stays the QVariant read from the row, so later statements get it back in the same form.
struct StoredClassification {
    QVariant id;
    QString name;
};

// The classification whose node has the key (and the id the workstation saw,
// when it names one).
std::optional<StoredClassification> classificationAt(db::Connection& c,
                                                     const database::NodeIdentity& node) {
    // When node.id is null, only the key has to match. Otherwise the node must still point at that
    // classification, so an edit based on an out-of-date view finds nothing and fails.
    const db::Recordset rs =
        c.query(QStringLiteral("SELECT c.ClassificationID, c.ClassificationName"
                               " FROM inventory.tbFormularyNode n"
                               " JOIN inventory.tbForClassification c"
                               " ON c.ClassificationID = n.ClassificationID"
                               " WHERE n.Node_Key = ? AND n.node_type = '1'"
                               " AND (? IS NULL OR n.ClassificationID = ?)"),
                {node.key, node.id, node.id});
    if (rs.eof())
        return std::nullopt;
    return StoredClassification{rs.field(0), rs.text(QStringLiteral("ClassificationName"))};
}

} // namespace

// Without LoadAll, only the direct children of ParentNode are read. With LoadAll, every descendant
// is read, parents before children as kTreeOrder sorts.
db::Recordset ClassificationsObject::LoadClassifications(const QString& ParentNode, bool LoadAll) {
    db::Connection& c = m_owner.connection();
    if (!LoadAll)
        return c.query(kTreeRows + QStringLiteral(" WHERE n.Node_Parent = ?") + kTreeOrder,
                       {ParentNode});
    if (ParentNode == RootKey)
        return c.query(kTreeRows + QStringLiteral(" WHERE n.node_type <> '0'") + kTreeOrder);
    // Every key below a node starts with the node's key and "."; "/" follows "." in byte order.
    return c.query(kTreeRows + QStringLiteral(" WHERE n.Node_Key > ? AND n.Node_Key < ?") +
                       kTreeOrder,
                   {ParentNode + QLatin1Char('.'), ParentNode + QLatin1Char('/')});
}

// newKey is in and out. The lambda works on the copy key, and newKey is written only when the
// whole change succeeded, so a refused add leaves the caller's value as it was.
bool ClassificationsObject::AddClassification(const database::NodeIdentity& parent, QString& newKey,
                                              const QString& name, qint64 itemCode,
                                              const QString& description) {
    Q_UNUSED(itemCode);
    // A blank name is refused before the connection is touched, on a server too.
    if (node_store::isBlankName(name))
        return false;
    db::Connection& c = m_owner.connection();
    if (database::onServer(c))
        return node_store::placed(
            newKey, database::serverChange(
                        c, QStringLiteral("classification_add"),
                        node_store::seenValues(parent) +
                            QVariantList{newKey, name, db::foldText(name), description}));
    QString key = newKey;
    database::ChangeTarget target{database::Entry::Classification, {}};
    const bool done = database::runChange(c, target, [&] {
        // The parent is looked up as the workstation saw it. A missing parent, or one that is
        // neither the root nor a classification, ends the change with false.
        const auto stored = node_store::findAsSeen(c, parent);
        if (!stored || !isClassificationParent(*stored))
            return false;
        // The classification row comes first because its generated id is what the new node stores.
        // An empty description is stored as NULL.
        target.id = c.query(QStringLiteral("INSERT INTO inventory.tbForClassification"
                                           " (ClassificationName, Description, name_folded)"
                                           " VALUES (?, ?, ?) RETURNING ClassificationID"),
                            {name, db::nullIfEmpty(description), db::foldText(name)})
                        .field(0);
        if (!node_store::insert(c, *stored, key, database::NodeKind::Classification, target.id))
            return false;
        target.note(QStringLiteral("add"), name, key, {}, name);
        return true;
    });
    if (done)
        newKey = key;
    return done;
}

bool ClassificationsObject::RenameClassification(const database::NodeIdentity& node,
                                                 const QString& newName) {
    if (node_store::isBlankName(newName))
        return false;
    db::Connection& c = m_owner.connection();
    if (database::onServer(c))
        return database::serverChange(c, QStringLiteral("classification_rename"),
                                      {node.key, node.id, newName, db::foldText(newName)})
            .toBool();
    database::ChangeTarget target{database::Entry::Classification, node.id};
    return database::runChange(c, target, [&] {
        const auto stored = classificationAt(c, node);
        if (!stored)
            return false;
        c.execute(QStringLiteral("UPDATE inventory.tbForClassification SET ClassificationName = ?,"
                                 " name_folded = ? WHERE ClassificationID = ?"),
                  {newName, db::foldText(newName), stored->id});
        // Tree rows read NodeName and sort by the node's name_folded, so the node side is updated
        // after the classification row.
        database::syncNodeNames(c, database::NodeKind::Classification, stored->id);
        // Renaming to the same name still succeeds but leaves no note.
        if (stored->name != newName)
            target.note(QStringLiteral("rename"), newName, node.key, stored->name, newName);
        return true;
    });
}

// The classification row is deleted only after node_store::removeLeaf has succeeded for its node's
// key.
bool ClassificationsObject::DeleteClassification(const database::NodeIdentity& node) {
    db::Connection& c = m_owner.connection();
    if (database::onServer(c))
        return database::serverChange(c, QStringLiteral("classification_delete"),
                                      {node.key, node.id})
            .toBool();
    database::ChangeTarget target{database::Entry::Classification, node.id};
    return database::runChange(c, target, [&] {
        const auto stored = classificationAt(c, node);
        if (!stored || !node_store::removeLeaf(c, node.key))
            return false;
        c.execute(
            QStringLiteral("DELETE FROM inventory.tbForClassification WHERE ClassificationID = ?"),
            {stored->id});
        // The id comes from the stored row because node.id may be null; classificationAt accepts a
        // null id.
        target.id = stored->id;
        target.note(QStringLiteral("delete"), stored->name, node.key, stored->name, {});
        return true;
    });
}

// Compares ClassificationName exactly as given, not the folded name column.
bool ClassificationsObject::ClassificationExists(const QString& name) {
    return !m_owner.connection()
                .query(QStringLiteral("SELECT 1 FROM inventory.tbForClassification"
                                      " WHERE ClassificationName = ?"),
                       {name})
                .eof();
}

// The classification's own generic names are always listed with withdrawn ones included.
db::Recordset ClassificationsObject::LoadGenerics(qint64 classificationId, int scope,
                                                  const QString& search) {
    return genericList(true, classificationId, scope, search, true);
}

db::Recordset ClassificationsObject::OtherGenerics(qint64 classificationId, int scope,
                                                   const QString& search, bool withWithdrawn) {
    return genericList(false, classificationId, scope, search, withWithdrawn);
}

// inside chooses between the classification's generic names and all others. The others include
// generic names with no classification, which a bare "<>" would drop because the comparison with
// NULL is not true.
db::Recordset ClassificationsObject::genericList(bool inside, qint64 classificationId, int scope,
                                                 const QString& search, bool withWithdrawn) {
    db::Connection& c = m_owner.connection();
    // The classification's own generic names are few: only the others are
    // worth narrowing by the index.
    const node_store::Match m =
        node_store::match(c.engine(), scope, search, QStringLiteral("g.name_folded"), {},
                          inside ? database::NameIndex::None : database::NameIndex::Generics,
                          QStringLiteral("g.search_id"));
    const QString where =
        inside ? QStringLiteral(" WHERE g.ClassificationID = ?")
               : QStringLiteral(" WHERE (g.ClassificationID IS NULL OR g.ClassificationID <> ?)");
    const QString withdrawn =
        withWithdrawn ? QString() : node_store::notWithdrawn(QStringLiteral("g.GenericID"));
    // classificationId goes first because the WHERE placeholder comes before those in m.condition,
    // and the parameters must follow the placeholders' order.
    return c.query(kGenericRows + where + QStringLiteral(" AND ") + m.condition + withdrawn +
                       QStringLiteral(" ORDER BY g.name_folded, g.GenericID"),
                   QVariantList{classificationId} + m.params);
}

} // namespace formulary_data
