/*
 * Looks up single nodes of the formulary tree on the owner's connection. SearchNode reads one
 * stored row into the object's fields, and Identity and the other getters report that row until
 * the next search. IdentityOf reuses SearchNode and adds the root, and ChildNumbers passes
 * straight through to the shared node store.
 */
#include "components/formulary_data/formulary.h"
#include "components/formulary_data/node_store.h"

namespace formulary_data {

bool NodeFormularyObject::SearchNode(const QString& key) {
    const db::Recordset rs = m_owner.connection().query(
        QStringLiteral(
            "SELECT n.node_type,"
            " CASE n.node_type WHEN '1' THEN n.ClassificationID WHEN '2' THEN n.GenericID"
            "  ELSE 0 END AS Node_ID,"
            " n.NodeName AS NameOfNode, n.itemid"
            " FROM inventory.tbFormularyNode n"
            " WHERE n.Node_Key = ? AND n.node_type <> '0'"),
        {key});
    if (rs.eof())
        return false;
    m_type = database::nodeKindOf(rs.text(QStringLiteral("node_type")));
    m_id = rs.field(QStringLiteral("Node_ID")).toLongLong();
    m_name = rs.text(QStringLiteral("NameOfNode"));
    // A drug's identity carries its itemid. A classification or generic name carries its Node_ID
    // instead; for a drug the CASE above gives Node_ID 0.
    m_identity = {key, m_type,
                  m_type == database::NodeKind::Drug ? rs.field(QStringLiteral("itemid"))
                                                     : QVariant(m_id)};
    return true;
}

database::NodeIdentity NodeFormularyObject::RootIdentity() {
    return {RootKey, database::NodeKind::Root, qint64(0)};
}

std::optional<database::NodeIdentity> NodeFormularyObject::IdentityOf(const QString& key) {
    // The root is answered without a query, because SearchNode's query leaves out rows of
    // node_type '0'.
    if (key == RootKey)
        return RootIdentity();
    // A failed search changes no field, so the values of an earlier search stay in place.
    if (!SearchNode(key))
        return std::nullopt;
    return m_identity;
}

QSet<qint64> NodeFormularyObject::ChildNumbers(const QString& parentKey) {
    return node_store::childNumbers(m_owner.connection(), parentKey);
}

} // namespace formulary_data
