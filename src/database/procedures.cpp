/*
 * Runs the formulary's procedure-style queries: node lookup and name search, tracing a node's
 * ancestors, building a session's classification levels and report rows, deleting a generic name,
 * and listing users. Trace, level and report results go to tables keyed by the connection's
 * session id; each such call clears that session's rows, writes new ones and touches the session
 * inside one transaction. Formulary_Generate reads the levels Formulary_NodeLevel stored, so the
 * level pass must come first in the same session. Delete_Generic deletes through the embedded
 * database or asks the server's generic_delete, and answers with the same result codes either way.
 */
#include "database/procedures.h"

#include "database/change.h"
#include "database/formulary_status.h"
#include "database/name_search.h"
#include "database/session.h"
#include "platform/db/text_match.h"
#include "platform/db/transaction.h"

namespace database {

namespace {

// Separates the folded names of a classification path, so that a path sorts
// right after its parent's (no character of a name sorts lower).
const QString kPathSeparator = QString(QChar(1));

} // namespace

// One row holding the key when a node has it, an empty recordset otherwise.
db::Recordset For_FoundNode(db::Connection& c, const QString& nodeKey) {
    return c.query(
        QStringLiteral("SELECT Node_Key FROM inventory.tbFormularyNode WHERE Node_Key = ?"),
        {nodeKey});
}

// Matches folded node names held in tbNodeSearch; containsKey supplies the condition and its bound
// parameters together.
db::Recordset For_SearchNodeList(db::Connection& c, const QString& searchText) {
    // An empty search gives no rows but the same three columns, selected from tbSchemaVersion with
    // WHERE 1 = 0, so the recordset still carries ItemName, ParentName and Node_Key.
    if (searchText.isEmpty())
        return c.query(QStringLiteral("SELECT '' AS ItemName, '' AS ParentName, '' AS Node_Key"
                                      " FROM inventory.tbSchemaVersion WHERE 1 = 0"));
    // The condition refers to columns through the alias m, so the query below must keep that
    // alias; equal folded names are ordered by key, which makes the order stable.
    const NameSearch match = containsKey(c.engine(), {QStringLiteral("m.name_folded")}, searchText,
                                         NameIndex::Nodes, QStringLiteral("m.search_id"));
    // The root is no entry of its own: its children name no parent.
    return c.query(QStringLiteral("SELECT m.NodeName AS ItemName, m.ParentName, m.Node_Key"
                                  " FROM inventory.tbNodeSearch m WHERE ") +
                       match.condition + QStringLiteral(" ORDER BY m.name_folded, m.Node_Key"),
                   match.params);
}

// Stores, for this session, the traced node and every ancestor above it, for TracedPath to read
// back.
void For_TraceParent(db::Connection& c, const QString& nodeKey) {
    // The delete, the insert and the touch commit together, so the session never holds half of a
    // trace.
    db::Transaction t(c);
    // Clears only this session's earlier trace; other sessions' rows stay.
    c.execute(QStringLiteral("DELETE FROM inventory.tbForTraceParent WHERE session_id = ?"),
              {c.sessionId()});
    // Walks from the node up through Node_Parent, leaving out the root key '_0'; a key no node has
    // stores nothing. Parameters bind in text order: the node key first, the session id second.
    // Tracing '_3.2.5' stores '_3.2.5', '_3.2' and '_3'.
    c.execute(QStringLiteral(
                  "INSERT INTO inventory.tbForTraceParent (session_id, Node_Key)"
                  " WITH RECURSIVE path (Node_Key, Node_Parent) AS ("
                  "  SELECT Node_Key, Node_Parent FROM inventory.tbFormularyNode WHERE Node_Key = ?"
                  "  UNION ALL"
                  "  SELECT n.Node_Key, n.Node_Parent FROM inventory.tbFormularyNode n"
                  "  JOIN path ON n.Node_Key = path.Node_Parent)"
                  " SELECT ?, Node_Key FROM path WHERE Node_Key <> '_0'"),
              {nodeKey, c.sessionId()});
    touchSession(c);
    t.commit();
}

// Reads back the keys For_TraceParent stored for this session; the list is empty when no trace ran
// or the traced key named no node.
QStringList TracedPath(db::Connection& c) {
    // Keys sort byte by byte on both engines, and a key begins with its
    // parent's key, so every ancestor comes before its descendants.
    db::Recordset rs = c.query(
        QStringLiteral("SELECT Node_Key FROM inventory.tbForTraceParent WHERE session_id = ?"
                       " ORDER BY Node_Key"),
        {c.sessionId()});
    QStringList keys;
    for (; !rs.eof(); rs.moveNext())
        keys << rs.text(QStringLiteral("Node_Key"));
    return keys;
}

// Stores, for this session, every classification node reachable from the root through
// classifications alone, with its depth, its path of names and its folded path.
void Formulary_NodeLevel(db::Connection& c) {
    db::Transaction t(c);
    c.execute(QStringLiteral("DELETE FROM inventory.tbFormularyNodeLevel WHERE session_id = ?"),
              {c.sessionId()});
    // The anchor takes the root's children at level 1; each step adds the children of a stored
    // node, and the joins keep only nodes whose ClassificationID names a classification, so any
    // other node ends the descent. A under the root and B under A give B level 2, path 'A > B',
    // and a folded path of A's and B's folded names joined by kPathSeparator. The casts give both
    // halves of the recursion the same text type. The separator binds first, the session id
    // second.
    c.execute(
        QStringLiteral(
            "INSERT INTO inventory.tbFormularyNodeLevel"
            " (session_id, Node_Key, Node_Level, ClassificationPath, path_folded)"
            " WITH RECURSIVE tree (Node_Key, Node_Level, ClassificationPath, path_folded) AS ("
            "  SELECT n.Node_Key, 1, CAST(c.ClassificationName AS TEXT), CAST(c.name_folded AS "
            "TEXT)"
            "  FROM inventory.tbFormularyNode n"
            "  JOIN inventory.tbForClassification c ON c.ClassificationID = n.ClassificationID"
            "  WHERE n.Node_Parent = '_0'"
            "  UNION ALL"
            "  SELECT n.Node_Key, t.Node_Level + 1,"
            "   CAST(t.ClassificationPath || ' > ' || c.ClassificationName AS TEXT),"
            "   CAST(t.path_folded || CAST(? AS TEXT) || c.name_folded AS TEXT)"
            "  FROM tree t"
            "  JOIN inventory.tbFormularyNode n ON n.Node_Parent = t.Node_Key"
            "  JOIN inventory.tbForClassification c ON c.ClassificationID = n.ClassificationID)"
            " SELECT ?, Node_Key, Node_Level, ClassificationPath, path_folded FROM tree"),
        {kPathSeparator, c.sessionId()});
    touchSession(c);
    t.commit();
}

// Expands the levels this session stored into report rows, so it yields nothing unless
// Formulary_NodeLevel ran first for the same session.
void Formulary_Generate(db::Connection& c) {
    db::Transaction t(c);
    c.execute(QStringLiteral("DELETE FROM inventory.tbFormularyReport WHERE session_id = ?"),
              {c.sessionId()});
    // Each level row is left-joined to its generic children (node_type '2'), their other details
    // and status, and their drug children (node_type '3') with status. A classification with no
    // generic stays as one row with NULL generic and drug columns; one with two generics of three
    // drugs each gives six rows. The status expressions are spliced in as text through arg, built
    // over the aliases given, so the only bound parameter is the session id.
    c.execute(
        QStringLiteral(
            "INSERT INTO inventory.tbFormularyReport (session_id, Node_Key, Node_Level,"
            " ClassificationPath, path_folded, GenericID, GenericName, generic_folded, itemid,"
            " DrugName, drug_folded, OtherDetails, GenericStatus, DrugStatus)"
            " SELECT l.session_id, l.Node_Key, l.Node_Level, l.ClassificationPath, l.path_folded,"
            "  g.GenericID, g.genericname, g.name_folded, dn.itemid, dn.NodeName, dn.name_folded,"
            "  o.OtherDetails, %1, %2"
            " FROM inventory.tbFormularyNodeLevel l"
            " LEFT JOIN inventory.tbFormularyNode gn ON gn.Node_Parent = l.Node_Key AND "
            "gn.node_type = '2'"
            " LEFT JOIN inventory.tbforgeneric g ON g.GenericID = gn.GenericID"
            " LEFT JOIN inventory.tbFormularyOtherDetails o ON o.GenericID = g.GenericID"
            " LEFT JOIN inventory.tbFormularyNode dn ON dn.Node_Parent = gn.Node_Key AND "
            "dn.node_type = '3'"
            " LEFT JOIN inventory.tbFormularyStatus gs ON gs.GenericID = g.GenericID"
            " LEFT JOIN inventory.tbRestriction gr ON gr.RestrictionID = gs.RestrictionID"
            " LEFT JOIN inventory.tbFormularyStatus ds ON ds.itemid = dn.itemid"
            " LEFT JOIN inventory.tbRestriction dr ON dr.RestrictionID = ds.RestrictionID"
            " WHERE l.session_id = ?")
            .arg(formulary_status::markedTextSql(QStringLiteral("gs"), QStringLiteral("gr")),
                 formulary_status::markedTextSql(QStringLiteral("ds"), QStringLiteral("dr"))),
        {c.sessionId()});
    touchSession(c);
    t.commit();
}

namespace {

// A refusal of the database means a node came to name the generic name meanwhile.
DeleteGenericResult deleteGenericHere(db::Connection& c, qint64 genericCode) {
    // Starts as UnderClassification, the answer kept when runChange returns false without the
    // lambda having chosen another.
    auto result = DeleteGenericResult::UnderClassification;
    // The lambda gathers the change's audit notes on target before it returns true.
    ChangeTarget target{Entry::GenericName, genericCode};
    // When runChange returns true the generic counts as deleted; wherever the lambda refuses, it
    // sets result first and returns false.
    if (runChange(c, target, [&] {
            // One row per generic, with its node key when placed, the number of children under
            // that node, and its other details.
            const db::Recordset generic = c.query(
                QStringLiteral("SELECT g.GenericID, g.genericname, n.Node_Key, o.OtherDetails,"
                               " (SELECT COUNT(*) FROM inventory.tbFormularyNode d"
                               " WHERE d.Node_Parent = n.Node_Key) AS drugs"
                               " FROM inventory.tbforgeneric g"
                               " LEFT JOIN inventory.tbFormularyNode n ON n.GenericID = g.GenericID"
                               " LEFT JOIN inventory.tbFormularyOtherDetails o"
                               " ON o.GenericID = g.GenericID"
                               " WHERE g.GenericID = ?"),
                {genericCode});
            // NotFound: no generic has this code, and nothing is written.
            if (generic.eof()) {
                result = DeleteGenericResult::NotFound;
                return false;
            }
            // A placed generic is not deleted: HasDrugs when its node has children,
            // UnderClassification otherwise, the same split the server's generic_delete makes.
            if (!generic.isNull(QStringLiteral("Node_Key"))) {
                result = generic.field(QStringLiteral("drugs")).toLongLong() > 0
                             ? DeleteGenericResult::HasDrugs
                             : DeleteGenericResult::UnderClassification;
                return false;
            }
            // The generic's other details are removed before the generic row itself.
            c.execute(
                QStringLiteral("DELETE FROM inventory.tbFormularyOtherDetails WHERE GenericID = ?"),
                {genericCode});
            c.execute(QStringLiteral("DELETE FROM inventory.tbforgeneric WHERE GenericID = ?"),
                      {genericCode});
            // Read from the row fetched before the deletes, so the notes still carry the name.
            const QString name = generic.text(QStringLiteral("genericname"));
            // A details note is added only for non-empty details, ahead of the generic's own
            // delete note, carrying the name and the removed details as the before value.
            if (const QVariant details = generic.field(QStringLiteral("OtherDetails"));
                !details.toString().isEmpty())
                target.notes.push_back({Entry::OtherDetails,
                                        genericCode,
                                        QStringLiteral("delete"),
                                        name,
                                        {},
                                        details,
                                        {}});
            target.note(QStringLiteral("delete"), name, {}, name, {});
            return true;
        }))
        result = DeleteGenericResult::Deleted;
    return result;
}

} // namespace

// Either path ends in a DeleteGenericResult, returned as a one-row recordset whose integer column
// is named result.
db::Recordset Delete_Generic(db::Connection& c, qint64 genericCode) {
    auto result = DeleteGenericResult::UnderClassification;
    // On the embedded database the delete runs here; on a server generic_delete decides and
    // returns the enum's numbers, which are cast back to it.
    if (!onServer(c)) {
        result = deleteGenericHere(c, genericCode);
    } else if (const QVariant answer =
                   serverChange(c, QStringLiteral("generic_delete"), {genericCode});
               !answer.isNull()) {
        // A NULL answer leaves result at UnderClassification.
        result = DeleteGenericResult(answer.toInt());
    }
    return c.query(QStringLiteral("SELECT CAST(? AS INTEGER) AS result"), {int(result)});
}

// Users whose folded last name contains the given text, shown as "last, first" with their code and
// sorted by folded last name, then code; the pattern from containsPattern is matched with a
// backslash as LIKE's escape character.
db::Recordset sp_Inv_ListUser(db::Connection& c, const QString& lastName) {
    return c.query(QStringLiteral("SELECT employeecode, lastname || ', ' || firstname AS name"
                                  " FROM inventory.tbUser WHERE lastname_folded LIKE ? ESCAPE '\\'"
                                  " ORDER BY lastname_folded, employeecode"),
                   {db::containsPattern(lastName)});
}

} // namespace database
