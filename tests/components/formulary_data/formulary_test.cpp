/*
 * Tests the formulary data layer. The classification tree is a set of nodes keyed like "_1.1.1",
 * each with a node type: 1 for a classification, 2 for a generic name and 3 for a drug. The tests
 * cover loading levels and branches, each change's return value and its effect on the lookups, key
 * clashes between two connections, filtered lists and connection failure. FormularyData wraps the
 * fixture's Formulary and connection: tree() flattens the stored tree from the root into "key type
 * name" lines, and nodeAt() reads one node through SearchNode. The change test rebuilds the
 * fixture for every case, and the NodeKeys test checks the key helpers and type conversions
 * without a database.
 */
#include "components/formulary_data/node_keys.h"
#include "database/item_master.h"
#include "platform/app_error.h"
#include "support/formulary_fixture.h"
#include "support/test_database.h"

#include <functional>

using formulary_data::Formulary;

namespace {

class FormularyData : public test_support::FormularyTest {
public:
    Formulary& f() { return fixture->formulary; }
    db::Connection& connection() { return *conn; }
    qint64 generic(const char* name) { return fixture->generic.value(QLatin1String(name)); }

    // The whole stored tree as "key type name", parents first.
    QStringList tree() {
        // Loads the whole branch under the root key _0, one row per node.
        db::Recordset rs = f().Classifications.LoadClassifications(QStringLiteral("_0"), true);
        QStringList lines;
        for (; !rs.eof(); rs.moveNext()) {
            const QString type = rs.text(QStringLiteral("node_type"));
            // The field that holds the name depends on node_type. For example, a type 3 row reads
            // DrugName.
            const QString name =
                rs.text(type == QLatin1String("1")   ? QStringLiteral("ClassificationName")
                        : type == QLatin1String("2") ? QStringLiteral("GenericName")
                                                     : QStringLiteral("DrugName"));
            lines << rs.text(QStringLiteral("Node_Key")) + QLatin1Char(' ') + type +
                         QLatin1Char(' ') + name;
        }
        return lines;
    }

    // Answers a string such as "1 Antivirals", or "none" when SearchNode finds no node.
    // node_type() and NameOfNode() take no key, so they read the node that SearchNode just found.
    QString nodeAt(const QString& key) {
        return f().NodeFormulary.SearchNode(key)
                   ? database::nodeTypeOf(f().NodeFormulary.node_type()) + QLatin1Char(' ') +
                         f().NodeFormulary.NameOfNode()
                   : QStringLiteral("none");
    }
};

// Collects one column by index from every row as strings, for comparing with a list.
QStringList column(const db::Recordset& rs, int index) {
    QStringList values;
    for (int row = 0; row < rs.recordCount(); ++row)
        values << rs.value(row, index).toString();
    return values;
}

} // namespace

TEST_P(FormularyData, LoadsLevelsAndWholeBranchesParentsFirst) {
    // false loads only the direct children of the root.
    db::Recordset level = f().Classifications.LoadClassifications(QStringLiteral("_0"), false);
    EXPECT_EQ(column(level, level.fieldIndex(QStringLiteral("Node_Key"))),
              (QStringList{QStringLiteral("_1"), QStringLiteral("_2")}));
    // Every level carries all seven fields, whatever node types it holds.
    for (const char* field : {"node_type", "Node_Key", "Node_Parent", "ClassificationName",
                              "GenericName", "DrugName", "ItemID"})
        EXPECT_GE(level.fieldIndex(QLatin1String(field)), 0) << field;

    // Parents come first, with rows grouped by depth. Within one parent the drug rows are not in
    // key order: _2.1.2 comes before _2.1.1.
    EXPECT_EQ(tree(), (QStringList{
                          QStringLiteral("_1 1 Anti-infective medicines"),
                          QStringLiteral("_2 1 Medicines for pain"),
                          QStringLiteral("_1.1 1 Antibacterials"),
                          QStringLiteral("_1.2 2 Ceftriaxone"),
                          QStringLiteral("_2.1 2 Paracetamol"),
                          QStringLiteral("_1.1.1 2 Amoxicillin"),
                          QStringLiteral("_2.1.2 3 Children's Paracetamol 120 mg/5 mL suspension"),
                          QStringLiteral("_2.1.1 3 Paracetamol 500 mg tablet"),
                          QStringLiteral("_1.1.1.2 3 Amoxicillin 250 mg/5 mL suspension"),
                          QStringLiteral("_1.1.1.1 3 Amoxicillin 500 mg capsule"),
                      }));
    // A branch leaves out its own node and lists only the nodes beneath _1.1.
    db::Recordset branch = f().Classifications.LoadClassifications(QStringLiteral("_1.1"), true);
    EXPECT_EQ(column(branch, branch.fieldIndex(QStringLiteral("Node_Key"))),
              (QStringList{QStringLiteral("_1.1.1"), QStringLiteral("_1.1.1.2"),
                           QStringLiteral("_1.1.1.1")}));
    branch.moveLast();
    // ItemID links a drug node to its stock item code.
    EXPECT_EQ(branch.text(QStringLiteral("ItemID")), QStringLiteral("AMX500"));
    // A drug node has no children.
    EXPECT_EQ(
        f().Classifications.LoadClassifications(QStringLiteral("_1.1.1.1"), false).recordCount(),
        0);
}

// Every change answers whether it was made, and the lookups agree with it afterwards.
TEST_P(FormularyData, ChangesKeepEveryLookupConsistent) {
    struct Case {
        const char* name;
        std::function<bool(Formulary&)> change;
        bool made;
        std::function<void(FormularyData&)> check;
    };
    auto key = [](const char* k) { return QString::fromLatin1(k); };
    // A node as the workstation saw it before the change.
    auto at = [&](const QString& k) { return fixture->node(k); };
    const std::vector<Case> cases = {
        {"add a classification under a classification",
         [&](Formulary& f) {
             // The key is passed as a variable because the add functions take it by reference and
             // may replace a key that is taken.
             QString k = key("_1.3");
             return f.Classifications.AddClassification(at(key("_1")), k,
                                                        QStringLiteral("Antivirals"), 0);
         },
         true,
         [&](FormularyData& t) {
             EXPECT_EQ(t.nodeAt(key("_1.3")), QStringLiteral("1 Antivirals"));
         }},
        {"add a classification under a generic name",
         [&](Formulary& f) {
             QString k = key("_2.1.3");
             // Refused: a classification cannot go under a generic name's node.
             return f.Classifications.AddClassification(at(key("_2.1")), k, QStringLiteral("X"), 0);
         },
         false,
         [&](FormularyData& t) { EXPECT_EQ(t.nodeAt(key("_2.1.3")), QStringLiteral("none")); }},
        {"add a classification with a key of another parent",
         [&](Formulary& f) {
             // Refused because _2.5 is not a child key of _1, even though _1 is a classification.
             QString k = key("_2.5");
             return f.Classifications.AddClassification(at(key("_1")), k, QStringLiteral("X"), 0);
         },
         false,
         [&](FormularyData& t) { EXPECT_EQ(t.nodeAt(key("_2.5")), QStringLiteral("none")); }},
        {"add a classification without a name",
         [&](Formulary& f) {
             QString k = key("_3");
             // Refused for the empty name even under the root, where the case below succeeds with
             // a name.
             return f.Classifications.AddClassification(at(key("_0")), k, QString(), 0);
         },
         false, [&](FormularyData& t) { EXPECT_EQ(t.nodeAt(key("_3")), QStringLiteral("none")); }},
        {"rename a classification, blanks kept",
         [&](Formulary& f) {
             return f.Classifications.RenameClassification(at(key("_2")),
                                                           QStringLiteral(" Analgesics "));
         },
         true,
         [&](FormularyData& t) {
             // The line shows two spaces: the separator, then the name's own leading blank.
             EXPECT_TRUE(t.tree().contains(QStringLiteral("_2 1  Analgesics ")));
         }},
        {"rename a generic name's node as a classification",
         [&](Formulary& f) {
             // Refused because the node is a generic name, which stays as it was.
             return f.Classifications.RenameClassification(at(key("_2.1")), QStringLiteral("X"));
         },
         false,
         [&](FormularyData& t) {
             EXPECT_EQ(t.nodeAt(key("_2.1")), QStringLiteral("2 Paracetamol"));
         }},
        {"delete a classification with children",
         [&](Formulary& f) { return f.Classifications.DeleteClassification(at(key("_1"))); }, false,
         [&](FormularyData& t) { EXPECT_EQ(t.tree().size(), 10); }},
        {"delete a generic name's node as a classification",
         [&](Formulary& f) { return f.Classifications.DeleteClassification(at(key("_1.2"))); },
         false,
         [&](FormularyData& t) {
             EXPECT_EQ(t.nodeAt(key("_1.2")), QStringLiteral("2 Ceftriaxone"));
         }},
        {"delete an empty classification",
         [&](Formulary& f) {
             QString k = key("_3");
             // The classification is added and then deleted. The && skips the delete when the add
             // fails, which makes the result false.
             return f.Classifications.AddClassification(at(key("_0")), k, QStringLiteral("Empty"),
                                                        0) &&
                    f.Classifications.DeleteClassification(at(k));
         },
         true,
         [&](FormularyData& t) {
             EXPECT_EQ(t.nodeAt(key("_3")), QStringLiteral("none"));
             // Three classification rows remain, as before the add, so the delete also removed the
             // stored classification row.
             EXPECT_EQ(t.connection()
                           .query(QStringLiteral("SELECT * FROM inventory.tbForClassification"))
                           .recordCount(),
                       3);
         }},
        {"move a generic name without drugs",
         [&](Formulary& f) {
             QString k = key("_2.2");
             // Ceftriaxone sits at _1.2 without drugs. Adding it at _2.2 moves it and frees its
             // old node.
             return f.Generics.AddGeneric(at(key("_2")), k, {}, generic("Ceftriaxone"));
         },
         true,
         [&](FormularyData& t) {
             ASSERT_TRUE(t.f().Generics.SearchGeneric(t.generic("Ceftriaxone")));
             EXPECT_EQ(t.f().Generics.NodeKey(), key("_2.2"));
             EXPECT_EQ(t.nodeAt(key("_1.2")), QStringLiteral("none"));
         }},
        {"move a generic name away from its drugs",
         [&](Formulary& f) {
             QString k = key("_2.2");
             // Amoxicillin has drug nodes beneath it, so the move is refused and both its key and
             // its drugs stay.
             return f.Generics.AddGeneric(at(key("_2")), k, {}, generic("Amoxicillin"));
         },
         false,
         [&](FormularyData& t) {
             ASSERT_TRUE(t.f().Generics.SearchGeneric(t.generic("Amoxicillin")));
             EXPECT_EQ(t.f().Generics.NodeKey(), key("_1.1.1"));
             EXPECT_TRUE(t.f().Generics.HasDrugs(t.generic("Amoxicillin")));
         }},
        {"place a generic name under no classification yet",
         [&](Formulary& f) {
             QString k = key("_2.2");
             // Ibuprofen is in the master list but has no node yet.
             return f.Generics.AddGeneric(at(key("_2")), k, {}, generic("Ibuprofen"));
         },
         true,
         [&](FormularyData& t) {
             EXPECT_EQ(t.nodeAt(key("_2.2")), QStringLiteral("2 Ibuprofen"));
         }},
        {"place a generic name under a drug",
         [&](Formulary& f) {
             QString k = key("_2.1.1.1");
             // Refused: a generic name cannot go under a drug's node.
             return f.Generics.AddGeneric(at(key("_2.1.1")), k, {}, generic("Ibuprofen"));
         },
         false,
         [&](FormularyData& t) {
             EXPECT_FALSE(t.f().Generics.SearchGeneric(t.generic("Ibuprofen")));
         }},
        {"take a generic name with drugs out",
         [&](Formulary& f) { return f.Generics.DeleteGeneric(generic("Paracetamol")); }, false,
         [&](FormularyData& t) {
             EXPECT_TRUE(t.f().Generics.SearchGeneric(t.generic("Paracetamol")));
         }},
        {"take a generic name without drugs out",
         [&](Formulary& f) { return f.Generics.DeleteGeneric(generic("Ceftriaxone")); }, true,
         [&](FormularyData& t) {
             EXPECT_FALSE(t.f().Generics.SearchGeneric(t.generic("Ceftriaxone")));
             // The generic name leaves the tree only: it is still listed once in the master list.
             EXPECT_EQ(t.f().Generics.ListGeneric(QStringLiteral("ceftriaxone")).recordCount(), 1);
         }},
        {"move a drug to another generic name",
         [&](Formulary& f) {
             QString k = key("_1.1.1.3");
             // PCM500 moves from _2.1.1 under Paracetamol to a new node under Amoxicillin, and its
             // old node goes.
             return f.Drugs.AddDrug(at(key("_1.1.1")), k, {}, key("PCM500"));
         },
         true,
         [&](FormularyData& t) {
             ASSERT_TRUE(t.f().Drugs.SearchDrug(key("PCM500")));
             EXPECT_EQ(t.f().Drugs.NodeKey(), key("_1.1.1.3"));
             EXPECT_EQ(t.nodeAt(key("_2.1.1")), QStringLiteral("none"));
         }},
        {"place a drug under no generic name yet",
         [&](Formulary& f) {
             QString k = key("_1.2.1");
             // IBU400 has no node yet, and _1.2 is Ceftriaxone's node.
             return f.Drugs.AddDrug(at(key("_1.2")), k, {}, key("IBU400"));
         },
         true,
         [&](FormularyData& t) {
             EXPECT_EQ(t.nodeAt(key("_1.2.1")), QStringLiteral("3 Ibuprofen 400 mg tablet"));
         }},
        {"place a drug under a classification",
         [&](Formulary& f) {
             QString k = key("_2.2");
             // Refused: a drug cannot go directly under a classification.
             return f.Drugs.AddDrug(at(key("_2")), k, {}, key("IBU400"));
         },
         false, [&](FormularyData& t) { EXPECT_FALSE(t.f().Drugs.SearchDrug(key("IBU400"))); }},
        {"place a stock item that does not exist",
         [&](Formulary& f) {
             QString k = key("_1.2.1");
             // No stock item NONE exists, so nothing is placed.
             return f.Drugs.AddDrug(at(key("_1.2")), k, {}, key("NONE"));
         },
         false,
         [&](FormularyData& t) { EXPECT_EQ(t.nodeAt(key("_1.2.1")), QStringLiteral("none")); }},
        {"take a drug out", [&](Formulary& f) { return f.Drugs.DeleteDrug(key("AMX500")); }, true,
         [&](FormularyData& t) {
             EXPECT_FALSE(t.f().Drugs.SearchDrug(key("AMX500")));
             // A second removal of the same item answers false.
             EXPECT_FALSE(t.f().Drugs.DeleteDrug(key("AMX500")));
             EXPECT_EQ(t.nodeAt(key("_1.1.1.1")), QStringLiteral("none"));
         }},
        {"an import renames a stock item that sits in the tree",
         [&](Formulary& f) {
             // Changes the stock item directly in the item master, without going through the tree.
             database::saveItems(f.connection(), {{key("AMX500"),
                                                   QStringLiteral("Amoxil"),
                                                   QStringLiteral("500 mg capsule"),
                                                   {},
                                                   {},
                                                   {},
                                                   {}}});
             // saveItems' own result is not what is tested here; the check below looks at the
             // tree.
             return true;
         },
         true,
         [&](FormularyData& t) {
             // The drug node's name follows the stock item: the name and the form joined by a
             // space, here "Amoxil" and "500 mg capsule".
             EXPECT_EQ(t.nodeAt(key("_1.1.1.1")), QStringLiteral("3 Amoxil 500 mg capsule"));
             EXPECT_TRUE(t.tree().contains(QStringLiteral("_1.1.1.1 3 Amoxil 500 mg capsule")));
         }},
        {"rename a generic name in the master list",
         [&](Formulary& f) {
             return f.Generics.RenameGeneric(generic("Paracetamol"),
                                             QStringLiteral("Acetaminophen"));
         },
         true,
         [&](FormularyData& t) {
             // Renaming in the master list also renames the node that shows the generic name.
             EXPECT_EQ(t.nodeAt(key("_2.1")), QStringLiteral("2 Acetaminophen"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TearDown and SetUp rebuild the fixture, so every case starts from the same ten-node
        // tree. The framework still calls TearDown once after the test.
        TearDown();
        SetUp();
        EXPECT_EQ(c.change(f()), c.made);
        c.check(*this);
    }
}

TEST_P(FormularyData, KeyTakenByAnotherWorkstationGivesTheNextFreeKey) {
    // A second Formulary on the same database stands in for another workstation.
    Formulary other;
    ASSERT_TRUE(other.Connect(database->target()));
    QString mine = QStringLiteral("_2.2");
    QString theirs = QStringLiteral("_2.2");
    const database::NodeIdentity pain = fixture->node(QStringLiteral("_2"));
    // The other connection takes _2.2 first. The next add that proposes the same key gets _2.3
    // written back into mine.
    ASSERT_TRUE(
        other.Classifications.AddClassification(pain, theirs, QStringLiteral("Opioids"), 0));
    ASSERT_TRUE(f().Classifications.AddClassification(pain, mine, QStringLiteral("NSAIDs"), 0));
    EXPECT_EQ(theirs, QStringLiteral("_2.2"));
    EXPECT_EQ(mine, QStringLiteral("_2.3"));
    EXPECT_EQ(nodeAt(mine), QStringLiteral("1 NSAIDs"));
    // _2 now has child numbers 1, 2 and 3: Paracetamol's _2.1 and the two new classifications.
    EXPECT_EQ(f().NodeFormulary.ChildNumbers(QStringLiteral("_2")), (QSet<qint64>{1, 2, 3}));
}

TEST_P(FormularyData, ListsFollowScopeAndFilter) {
    const qint64 antibacterials = fixture->classification.value(QStringLiteral("Antibacterials"));
    // In these rows column 0 holds the name, column 2 the generic name's id and column 4 the
    // classification.
    db::Recordset inside = f().Classifications.LoadGenerics(antibacterials, 1, QString());
    EXPECT_EQ(column(inside, 0), QStringList{QStringLiteral("Amoxicillin")});
    EXPECT_EQ(column(inside, 4), QStringList{QStringLiteral("Antibacterials")});
    EXPECT_EQ(column(inside, 2), QStringList{QString::number(generic("Amoxicillin"))});

    // Lists the generic names outside Antibacterials, sorted by name. A name with no node reads
    // "no classification" in column 4.
    db::Recordset others = f().Classifications.OtherGenerics(antibacterials, 1, QString());
    EXPECT_EQ(column(others, 0),
              (QStringList{QStringLiteral("Ceftriaxone"), QStringLiteral("Ibuprofen"),
                           QStringLiteral("Paracetamol")}));
    EXPECT_EQ(column(others, 4), (QStringList{QStringLiteral("Anti-infective medicines"),
                                              QStringLiteral("no classification"),
                                              QStringLiteral("Medicines for pain")}));
    // The filter matches inside the name whatever its case, so PROF finds one generic name.
    EXPECT_EQ(
        f().Classifications.OtherGenerics(antibacterials, 1, QStringLiteral("PROF")).recordCount(),
        1);

    const qint64 amoxicillin = generic("Amoxicillin");
    // Column 3 holds the item code of each of Amoxicillin's drugs.
    EXPECT_EQ(column(f().Generics.LoadDrugs(amoxicillin, 3, QString()), 3),
              (QStringList{QStringLiteral("AMX250S"), QStringLiteral("AMX500")}));
    EXPECT_EQ(f().Generics.LoadDrugs(amoxicillin, 3, QStringLiteral("CAPSULE")).recordCount(), 1);
    EXPECT_EQ(f().Generics.LoadDrugs(amoxicillin, 1, QStringLiteral("CAPSULE")).recordCount(), 0);

    const struct {
        int filter;
        QStringList items;
    } filters[] = {
        // Folded names compare byte by byte, so "étoposide" sorts after "paracetamol".
        {0,
         {QStringLiteral("CPCM120"), QStringLiteral("IBU400"), QStringLiteral("PCM500"),
          QStringLiteral("ETO100")}},
        {1,
         {QStringLiteral("CPCM120"), QStringLiteral("IBU400"), QStringLiteral("PCM500"),
          QStringLiteral("ETO100")}},
        {2, {QStringLiteral("IBU400"), QStringLiteral("ETO100")}},
        {3, {QStringLiteral("CPCM120"), QStringLiteral("PCM500")}},
    };
    for (const auto& c : filters) {
        const db::Recordset rs = f().Generics.OtherDrugs(amoxicillin, 1, QString(), c.filter);
        EXPECT_EQ(column(rs, 3), c.items) << c.filter;
    }
    // ÉTO matches the accented name. Column 2 reads Unclassified for a drug that has no node in
    // the tree.
    const db::Recordset unclassified =
        f().Generics.OtherDrugs(amoxicillin, 1, QStringLiteral("ÉTO"), 2);
    ASSERT_EQ(unclassified.recordCount(), 1);
    EXPECT_EQ(column(unclassified, 2), QStringList{QStringLiteral("Unclassified")});

    // These argument values throw AppError instead of returning an empty list.
    EXPECT_THROW(f().Generics.OtherDrugs(amoxicillin, 1, QString(), 4), AppError);
    EXPECT_THROW(f().Generics.LoadDrugs(amoxicillin, 2, QString()), AppError);
    // ListGeneric finds every generic name containing "o", sorted by name in column 1.
    EXPECT_EQ(column(f().Generics.ListGeneric(QStringLiteral("o")), 1),
              (QStringList{QStringLiteral("Amoxicillin"), QStringLiteral("Ceftriaxone"),
                           QStringLiteral("Ibuprofen"), QStringLiteral("Paracetamol")}));
}

TEST_P(FormularyData, ConnectAnswersFalseWhenTheDatabaseCannotBeUsed) {
    Formulary other;
    // A missing folder or an unreachable server only makes Connect answer false.
    EXPECT_FALSE(other.Connect(QStringLiteral("/nonexistent/folder")));
    EXPECT_FALSE(other.Connect(QStringLiteral("postgresql://nobody@127.0.0.1:1/x")));
    EXPECT_FALSE(other.isConnected());
    // Using an unconnected Formulary throws AppError rather than reporting that no node was found.
    EXPECT_THROW(other.NodeFormulary.SearchNode(QStringLiteral("_1")), AppError);
}

FORMULARY_ENGINE_TESTS(FormularyData);

TEST(NodeKeys, ChildKeysTheirNumbersAndStoredTypes) {
    using formulary_data::childKey;
    using formulary_data::childNumber;
    // A child of the root is "_" followed by its number; a deeper child is the parent key, a dot
    // and its number.
    EXPECT_EQ(childKey(formulary_data::RootKey, 3), QStringLiteral("_3"));
    EXPECT_EQ(childKey(QStringLiteral("_3.2"), 14), QStringLiteral("_3.2.14"));
    EXPECT_EQ(childNumber(QStringLiteral("_3"), QStringLiteral("_3.12")), 12);
    EXPECT_EQ(childNumber(formulary_data::RootKey, QStringLiteral("_7")), 7);
    // Each of these is rejected: a leading zero, a number run on without a dot, a grandchild, an
    // empty number, a non-numeric number and a key under another parent.
    for (const char* notAChild : {"_3.012", "_31", "_3.1.2", "_3.", "_3.x", "_0.1"})
        EXPECT_EQ(childNumber(QStringLiteral("_3"), QLatin1String(notAChild)), std::nullopt)
            << notAChild;

    using database::NodeKind;
    // nodeTypeOf and nodeKindOf undo each other for the three kinds that are stored.
    for (const NodeKind kind : {NodeKind::Classification, NodeKind::Generic, NodeKind::Drug})
        EXPECT_EQ(database::nodeKindOf(database::nodeTypeOf(kind)), kind);
    // Any other text, even a padded " 1", reads as Root.
    for (const char* other : {"0", "4", "", " 1"})
        EXPECT_EQ(database::nodeKindOf(QLatin1String(other)), NodeKind::Root) << other;
}
