/*
 * Generates a formulary of a requested size and checks the stored tree, the name columns, the
 * search indexes and reading through the formulary component. storedTree reads every node into a
 * hash keyed by Node_Key, and the first test checks each node's parent link, level and parent type
 * against it. namedNodes and shownNames render the tree as key-sorted lines of text so that two
 * states can be compared whole. The second test shows that a given size always yields the same
 * tree and that a database which already holds one is refused.
 */
#include "components/formulary_data/formulary.h"
#include "components/formulary_data/node_keys.h"
#include "content/generate.h"
#include "database/name_search.h"
#include "database/node_names.h"
#include "database/procedures.h"
#include "platform/app_error.h"
#include "support/test_database.h"

#include <QHash>

using test_support::EngineTest;

namespace {

class Generate : public EngineTest {
protected:
    // First field of the first row as an int; used for COUNT(*) queries.
    int count(const QString& sql) { return conn->query(sql).field(0).toInt(); }
};

// One row of tbFormularyNode, without its key.
struct StoredNode {
    QString parent;
    int level = 0;
    QString type;
};

// Columns are read by position in the SELECT order; a repeated key would overwrite the earlier
// entry.
QHash<QString, StoredNode> storedTree(db::Connection& c) {
    const db::Recordset rs = c.query(QStringLiteral(
        "SELECT Node_Key, Node_Parent, Node_Level, node_type FROM inventory.tbFormularyNode"));
    QHash<QString, StoredNode> tree;
    for (int row = 0; row < rs.recordCount(); ++row)
        tree.insert(
            rs.value(row, 0).toString(),
            {rs.value(row, 1).toString(), rs.value(row, 2).toInt(), rs.value(row, 3).toString()});
    return tree;
}

QStringList texts(db::Connection& c, const QString& select) {
    const db::Recordset rs = c.query(select);
    QStringList rows;
    for (int row = 0; row < rs.recordCount(); ++row)
        rows << rs.value(row, 0).toString();
    return rows;
}

// Each node with its entry's name, in key order: what two generations must
// agree on.
QStringList namedNodes(db::Connection& c) {
    // COALESCE takes the classification name, then the generic name, then the item id, so each
    // line reads "key type name" whatever the node's type.
    return texts(c,
                 QStringLiteral(
                     "SELECT n.Node_Key || ' ' || n.node_type || ' ' ||"
                     " COALESCE(k.ClassificationName, g.genericname, n.itemid, '')"
                     " FROM inventory.tbFormularyNode n LEFT JOIN inventory.tbForClassification"
                     " k ON k.ClassificationID = n.ClassificationID LEFT JOIN"
                     " inventory.tbforgeneric g ON g.GenericID = n.GenericID ORDER BY n.Node_Key"));
}

// Each node with the name it shows and its folded form, in key order.
QStringList shownNames(db::Connection& c) {
    // '-' stands for NULL, so a null name and an empty name give different lines.
    return texts(c, QStringLiteral("SELECT Node_Key || '|' || COALESCE(NodeName, '-') || '|' ||"
                                   " COALESCE(name_folded, '-') FROM inventory.tbFormularyNode"
                                   " ORDER BY Node_Key"));
}

} // namespace

TEST_P(Generate, BuildsAConsistentTreeOfAboutTheSizeAsked) {
    const database::GeneratedFormulary g = database::generateFormulary(*conn, 3000);
    // The generator lands near the size asked: here within 150 of 3000.
    EXPECT_NEAR(g.nodes(), 3000, 150);

    const QHash<QString, StoredNode> tree = storedTree(*conn);
    // The extra entry is the root node, which is stored but not counted by nodes().
    EXPECT_EQ(tree.size(), g.nodes() + 1);
    QHash<QString, int> perType;
    int deepest = 0;
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        // The root has no parent in the tree, so it is skipped.
        if (it.key() == formulary_data::RootKey)
            continue;
        const StoredNode& node = it.value();
        ++perType[node.type];
        ASSERT_TRUE(tree.contains(node.parent)) << it.key().toStdString();
        const StoredNode& parent = tree[node.parent];
        EXPECT_EQ(node.level, parent.level + 1) << it.key().toStdString();
        EXPECT_TRUE(formulary_data::childNumber(node.parent, it.key())) << it.key().toStdString();
        // Type 1 may sit under the root or another classification, type 2 only under type 1, and
        // anything else only under type 2.
        const QString allowedParents = node.type == QLatin1String("1")   ? QStringLiteral("01")
                                       : node.type == QLatin1String("2") ? QStringLiteral("1")
                                                                         : QStringLiteral("2");
        EXPECT_TRUE(allowedParents.contains(parent.type)) << it.key().toStdString();
        if (node.type == QLatin1String("1"))
            deepest = std::max(deepest, node.level);
    }
    EXPECT_EQ(perType.value(QStringLiteral("1")), g.classifications);
    EXPECT_EQ(perType.value(QStringLiteral("2")), g.generics);
    EXPECT_EQ(perType.value(QStringLiteral("3")), g.drugs);
    EXPECT_GT(g.generics, g.classifications);
    EXPECT_GT(g.drugs, g.generics);
    // Classifications must nest at least to level 2 and no deeper than level 4.
    EXPECT_GE(deepest, 2);
    EXPECT_LE(deepest, 4);

    // Nodes are written with the names their entries give them, and the
    // search tables list them.
    const QStringList shown = shownNames(*conn);
    // Resyncing must change no name, which shows that the generation already wrote the synced
    // names.
    database::syncAllNodeNames(*conn);
    EXPECT_EQ(shownNames(*conn), shown);
    // An empty list means that every name index matches its table.
    EXPECT_EQ(database::nameIndexesOutOfStep(*conn), QStringList());

    // Generic names and stock items left unplaced, and other details.
    EXPECT_GT(g.unassignedGenerics, 0);
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT COUNT(*) FROM inventory.tbforgeneric g WHERE NOT EXISTS"
                  " (SELECT 1 FROM inventory.tbFormularyNode n WHERE n.GenericID = g.GenericID)")),
              g.unassignedGenerics);
    EXPECT_GT(g.unplacedItems, 0);
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT COUNT(*) FROM inventory.tbinvmaster i WHERE NOT EXISTS"
                  " (SELECT 1 FROM inventory.tbFormularyNode n WHERE n.itemid = i.itemid)")),
              g.unplacedItems);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM inventory.tbFormularyOtherDetails")),
              g.otherDetails);

    // The component reads what was written in bulk.
    formulary_data::Formulary formulary;
    ASSERT_TRUE(formulary.Connect(database->target()));
    const db::Recordset top =
        formulary.Classifications.LoadClassifications(formulary_data::RootKey, false);
    EXPECT_GT(top.recordCount(), 0);
    EXPECT_EQ(top.text(QStringLiteral("node_type")), QStringLiteral("1"));

    // Its search indexes, filled once, find what a scan finds, and the
    // triggers keep them in step afterwards.
    const int found = database::For_SearchNodeList(*conn, QStringLiteral("ambro")).recordCount();
    EXPECT_GT(found, 0);
    EXPECT_EQ(found, count(QStringLiteral("SELECT COUNT(*) FROM inventory.tbFormularyNode"
                                          " WHERE name_folded LIKE '%ambro%'")));
    EXPECT_EQ(formulary.Generics.OtherDrugs(0, 3, QStringLiteral("ambro"), 0).recordCount(),
              count(QStringLiteral("SELECT COUNT(*) FROM inventory.tbinvmaster"
                                   " WHERE name_folded LIKE '%ambro%'"
                                   " OR description_folded LIKE '%ambro%'")));
    // A generic added after generation must show up in the list, which relies on the triggers
    // keeping the indexes in step.
    ASSERT_TRUE(formulary.Generics.NewGeneric(QStringLiteral("Ambrozyme"), nullptr));
    EXPECT_EQ(formulary.Generics.ListGeneric(QStringLiteral("ambroz")).recordCount(), 1);
}

TEST_P(Generate, TheSameSizeGivesTheSameFormularyAndAFilledDatabaseIsRefused) {
    database::generateFormulary(*conn, 400);
    const QStringList first = namedNodes(*conn);
    // A second generation into the filled database throws and leaves the tree as it was.
    EXPECT_THROW(database::generateFormulary(*conn, 400), AppError);
    EXPECT_EQ(namedNodes(*conn), first);

    // The connection is dropped before its database is replaced, so it never outlives it.
    conn.reset();
    database = std::make_unique<test_support::TestDatabase>(GetParam());
    conn = database->connect();
    database::generateFormulary(*conn, 400);
    // A fresh database of the same size yields the same tree line for line.
    EXPECT_EQ(namedNodes(*conn), first);
}

FORMULARY_ENGINE_TESTS(Generate);
