/*
 * Tests the formulary's stored procedures on each database engine that the suite is run with.
 * Every test begins a session as "E1", and the per-session tables (traced path, node levels,
 * report lines) are read back filtered by that connection's sessionId. The tests cover looking up
 * a node, searching names with case and accent folding and with '%' and '_' taken literally, and
 * checking that the indexed searches agree with a plain scan after each kind of change. They also
 * cover tracing a node's ancestors, keeping sessions apart, preparing the report, refusing to
 * delete generic names and listing users.
 */
#include "content/formulary_transfer.h"
#include "database/item_master.h"
#include "database/procedures.h"
#include "database/session.h"
#include "platform/db/text_match.h"
#include "support/formulary_fixture.h"
#include "support/test_database.h"

#include <QTemporaryDir>

namespace {

class Procedures : public test_support::FormularyTest {
protected:
    // The session is begun only after the base SetUp, so every per-session row a test writes
    // carries this connection's sessionId.
    void SetUp() override {
        FormularyTest::SetUp();
        database::beginSession(*conn, QStringLiteral("E1"));
    }

    // Reads one named field of every row as text, in the recordset's order; the field index is
    // looked up once, and an empty recordset gives an empty list.
    QStringList column(const db::Recordset& rs, const QString& name) const {
        QStringList values;
        const int index = rs.fieldIndex(name);
        for (int row = 0; row < rs.recordCount(); ++row)
            values << rs.value(row, index).toString();
        return values;
    }

    // Only this session's trace rows, sorted by key so the result does not depend on insertion
    // order; keys such as "_1", "_1.1", "_1.1.1" sort parent first.
    QStringList tracedPath(db::Connection& c) const {
        return column(c.query(QStringLiteral("SELECT Node_Key FROM inventory.tbForTraceParent"
                                             " WHERE session_id = ? ORDER BY Node_Key"),
                              {c.sessionId()}),
                      QStringLiteral("Node_Key"));
    }
};

} // namespace

// A known key gives one row, an unknown key none, and a key holding quotes is matched as literal
// text, so it finds nothing rather than every node; an empty key finds nothing.
TEST_P(Procedures, FoundNodeAnswersByRowCount) {
    EXPECT_EQ(database::For_FoundNode(*conn, QStringLiteral("_1.1.1")).recordCount(), 1);
    EXPECT_EQ(database::For_FoundNode(*conn, QStringLiteral("_7")).recordCount(), 0);
    EXPECT_EQ(database::For_FoundNode(*conn, QStringLiteral("_1' OR '1'='1")).recordCount(), 0);
    EXPECT_EQ(database::For_FoundNode(*conn, QString()).recordCount(), 0);
}

// Four extra classifications under the root carry '%', '_', an accent, 'ß' and a character outside
// the Basic Multilingual Plane, so folding and wildcard handling can be checked; key is reset
// before each add.
TEST_P(Procedures, SearchNodeListMatchesAndOrders) {
    auto& classes = fixture->formulary.Classifications;
    QString key = QStringLiteral("_3");
    ASSERT_TRUE(classes.AddClassification(fixture->node(QStringLiteral("_0")), key,
                                          QStringLiteral("Solutions 0.9% w_v"), 0));
    key = QStringLiteral("_4");
    ASSERT_TRUE(classes.AddClassification(fixture->node(QStringLiteral("_0")), key,
                                          QStringLiteral("Anti-néoplasiques"), 0));
    key = QStringLiteral("_5");
    ASSERT_TRUE(classes.AddClassification(fixture->node(QStringLiteral("_0")), key,
                                          QStringLiteral("Glucose-5% infusions"), 0));
    key = QStringLiteral("_6");
    ASSERT_TRUE(classes.AddClassification(fixture->node(QStringLiteral("_0")), key,
                                          QStringLiteral("Hauptstraße ward \U0001F48A stock"), 0));
    const QString ward = QStringLiteral("Hauptstraße ward \U0001F48A stock");

    // Each case is a UTF-8 search text and the ItemName values expected, in order. They show that
    // matching ignores case and accent case ("NÉO" finds "néo"), that '%' and '_' match only
    // themselves, that 'ß' is not widened to "ss" ("STRASSE" finds nothing), and that results
    // follow the folded name: "anti-i" < "anti-n" < "antib" because '-' sorts before 'b'. An empty
    // text finds nothing.
    const struct {
        const char* key;
        QStringList names;
    } cases[] = {
        {"amox",
         {QStringLiteral("Amoxicillin"), QStringLiteral("Amoxicillin 250 mg/5 mL suspension"),
          QStringLiteral("Amoxicillin 500 mg capsule")}},
        {"CHILDREN'S", {QStringLiteral("Children's Paracetamol 120 mg/5 mL suspension")}},
        {"%", {QStringLiteral("Glucose-5% infusions"), QStringLiteral("Solutions 0.9% w_v")}},
        {"_", {QStringLiteral("Solutions 0.9% w_v")}},
        {"9%", {QStringLiteral("Solutions 0.9% w_v")}},
        {"NÉO", {QStringLiteral("Anti-néoplasiques")}},
        {"néo", {QStringLiteral("Anti-néoplasiques")}},
        {"anti",
         {QStringLiteral("Anti-infective medicines"), QStringLiteral("Anti-néoplasiques"),
          QStringLiteral("Antibacterials")}},
        {"-5%", {QStringLiteral("Glucose-5% infusions")}},
        {"traß", {ward}},
        {"STRASSE", {}},
        {"\U0001F48A", {ward}},
        // Two code points in three UTF-16 units: too short for a trigram.
        {" \U0001F48A", {ward}},
        {"D \U0001F48A S", {ward}},
        {"\U0001F48A\U0001F48A\U0001F48A", {}},
        {"ibuprofen", {}}, // a generic name and an item that are in no place of the tree
        {"", {}},
    };
    for (const auto& c : cases) {
        // The keys are UTF-8 char literals, hence fromUtf8; the key is streamed into a failing
        // expectation to name the case.
        const db::Recordset rs = database::For_SearchNodeList(*conn, QString::fromUtf8(c.key));
        EXPECT_EQ(column(rs, QStringLiteral("ItemName")), c.names) << c.key;
    }
    // Beyond names, a result row carries its parent's name and its own key.
    const db::Recordset rs = database::For_SearchNodeList(*conn, QStringLiteral("antibacterials"));
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.text(QStringLiteral("ParentName")), QStringLiteral("Anti-infective medicines"));
    EXPECT_EQ(rs.text(QStringLiteral("Node_Key")), QStringLiteral("_1.1"));
    // "pain" matches a top-level classification whose parent is the root, and for such a node
    // ParentName is null, as the scan below also produces.
    EXPECT_TRUE(database::For_SearchNodeList(*conn, QStringLiteral("pain"))
                    .isNull(QStringLiteral("ParentName")));
}

// The trigram indexes only narrow: after every kind of change a search
// finds what a scan of the stored folded names finds, in the same order.
TEST_P(Procedures, IndexedSearchesFindWhatAScanFinds) {
    auto& f = fixture->formulary;
    // Rows as "a|b|c", so that a search row's every column is compared.
    const auto joined = [](const db::Recordset& rs, int row, const QList<int>& fields) {
        QStringList values;
        for (int field : fields)
            values << rs.value(row, field).toString();
        return values.join(u'|');
    };
    // Resolves the field names to indexes once, then joins each row, so the search and the scan
    // are compared column by column and in row order.
    const auto rowsOf = [&](const db::Recordset& rs, const QStringList& names) {
        QList<int> fields;
        for (const QString& name : names)
            fields << rs.fieldIndex(name);
        QStringList rows;
        for (int row = 0; row < rs.recordCount(); ++row)
            rows << joined(rs, row, fields);
        return rows;
    };
    // The scans read the tree and the item master themselves.
    const auto scanNodes = [&](const QString& key) {
        // Every node paired with its parent; the parent's name is nulled when the parent is the
        // root type '0'. Ordering by folded name then key gives the order the search must match,
        // and the substring filter runs in C++ on the stored folded name.
        const db::Recordset all = conn->query(QStringLiteral(
            "SELECT n.NodeName, CASE WHEN p.node_type = '0' THEN NULL ELSE p.NodeName END,"
            " n.Node_Key, n.name_folded FROM inventory.tbFormularyNode n"
            " JOIN inventory.tbFormularyNode p ON p.Node_Key = n.Node_Parent"
            " ORDER BY n.name_folded, n.Node_Key"));
        QStringList rows;
        for (int row = 0; row < all.recordCount(); ++row)
            if (all.value(row, 3).toString().contains(db::foldText(key)))
                rows << joined(all, row, {0, 1, 2});
        return rows;
    };
    // Items from the item master, each with the name of its drug node's parent generic, or
    // 'Unclassified' when the item sits nowhere in the tree. Items under the given generic are
    // left out. An item matches on its folded name or its folded description.
    const auto scanDrugs = [&](qint64 generic, const QString& key) {
        const db::Recordset all = conn->query(
            QStringLiteral("SELECT i.itemname, i.description,"
                           " COALESCE(gn.NodeName, 'Unclassified'), i.itemid, dn.Node_Key"
                           " FROM inventory.tbinvmaster i"
                           " LEFT JOIN inventory.tbFormularyNode dn ON dn.itemid = i.itemid"
                           " LEFT JOIN inventory.tbFormularyNode gn ON gn.Node_Key = dn.Node_Parent"
                           " WHERE gn.GenericID IS NULL OR gn.GenericID <> ?"
                           " ORDER BY i.name_folded, i.description_folded, i.itemid"),
            {generic});
        QStringList rows;
        for (int row = 0; row < all.recordCount(); ++row)
            if (db::foldText(all.value(row, 0).toString()).contains(db::foldText(key)) ||
                db::foldText(all.value(row, 1).toString()).contains(db::foldText(key)))
                rows << joined(all, row, {0, 1, 2, 3, 4});
        return rows;
    };
    // The generic names outside the classification (all for 0), their fields
    // as listed: name, node, id, classification's node and name.
    const auto scanGenerics = [&](qint64 classification, const QString& key,
                                  const QList<int>& fields) {
        // Passing 0 keeps every generic name, placed or not, because the NULL test keeps the
        // unplaced ones and the inequality keeps the rest.
        const db::Recordset all = conn->query(
            QStringLiteral("SELECT g.genericname, gn.Node_Key, g.GenericID, cn.Node_Key,"
                           " COALESCE(cn.NodeName, 'no classification')"
                           " FROM inventory.tbforgeneric g"
                           " LEFT JOIN inventory.tbFormularyNode gn ON gn.GenericID = g.GenericID"
                           " LEFT JOIN inventory.tbFormularyNode cn ON cn.Node_Key = gn.Node_Parent"
                           " WHERE cn.ClassificationID IS NULL OR cn.ClassificationID <> ?"
                           " ORDER BY g.name_folded, g.GenericID"),
            {classification});
        QStringList rows;
        for (int row = 0; row < all.recordCount(); ++row)
            if (db::foldText(all.value(row, 0).toString()).contains(db::foldText(key)))
                rows << joined(all, row, fields);
        return rows;
    };
    const qint64 paracetamol = fixture->generic.value(QStringLiteral("Paracetamol"));
    // The classification behind node "_1.1", used as the one whose generic names OtherGenerics
    // leaves out.
    const qint64 antibacterials =
        conn->query(QStringLiteral("SELECT ClassificationID FROM inventory.tbFormularyNode"
                                   " WHERE Node_Key = '_1.1'"))
            .field(0)
            .toLongLong();
    // Runs every search against its scan for each key. "am" is shorter than a trigram, the tripled
    // emoji has three code points but six UTF-16 units, and "CILLIN 5" crosses a word gap with
    // upper case. The stage name passed in labels each failure.
    const auto agree = [&](const char* after) {
        for (const QString& key :
             {QStringLiteral("amox"), QStringLiteral("CILLIN 5"), QStringLiteral("tamol"),
              QStringLiteral("mg/5"), QStringLiteral("cefaz"), QStringLiteral("ceftr"),
              QStringLiteral("ßig"), QStringLiteral("ntib"), QStringLiteral("ward"),
              QStringLiteral("am"), QStringLiteral("\U0001F48A\U0001F48A\U0001F48A")}) {
            EXPECT_EQ(rowsOf(database::For_SearchNodeList(*conn, key),
                             {QStringLiteral("ItemName"), QStringLiteral("ParentName"),
                              QStringLiteral("Node_Key")}),
                      scanNodes(key))
                << after << ": " << qPrintable(key);
            EXPECT_EQ(rowsOf(f.Generics.OtherDrugs(paracetamol, 3, key, 0),
                             {QStringLiteral("DrugName"), QStringLiteral("Description"),
                              QStringLiteral("GenericName"), QStringLiteral("ItemID"),
                              QStringLiteral("Node_Key")}),
                      scanDrugs(paracetamol, key))
                << after << ": " << qPrintable(key);
            EXPECT_EQ(rowsOf(f.Generics.ListGeneric(key),
                             {QStringLiteral("GenericName"), QStringLiteral("Code")}),
                      scanGenerics(0, key, {0, 2}))
                << after << ": " << qPrintable(key);
            // OtherGenerics is checked both for one classification and for 0, where nothing is
            // left out.
            for (const qint64 outside : {antibacterials, qint64(0)})
                EXPECT_EQ(rowsOf(f.Classifications.OtherGenerics(outside, 1, key),
                                 {QStringLiteral("GenericName"), QStringLiteral("Node_Key"),
                                  QStringLiteral("GenericID"), QStringLiteral("ClassificationKey"),
                                  QStringLiteral("ClassificationName")}),
                          scanGenerics(outside, key, {0, 1, 2, 3, 4}))
                    << after << ": " << qPrintable(key);
        }
    };
    // A baseline before anything is changed, so a later disagreement points at the change just
    // made.
    agree("the fixture");

    // Adds a classification with 'ß' and emoji, plus a new generic name placed under it at "_3.1";
    // code receives the new generic's id and is used again when it is deleted.
    QString key = QStringLiteral("_3");
    ASSERT_TRUE(f.Classifications.AddClassification(
        fixture->node(QStringLiteral("_0")), key,
        QStringLiteral("Große Station \U0001F48A\U0001F48A\U0001F48A ward"), 0));
    qint64 code = 0;
    ASSERT_TRUE(f.Generics.NewGeneric(QStringLiteral("Cefazolin"), &code));
    QString genericKey = key + QStringLiteral(".1");
    ASSERT_TRUE(f.Generics.AddGeneric(fixture->node(key), genericKey, {}, code));
    agree("adds");

    // One generic and one classification renamed, so both old and new names must fall out of and
    // into the index.
    ASSERT_TRUE(f.Generics.RenameGeneric(fixture->generic.value(QStringLiteral("Ceftriaxone")),
                                         QStringLiteral("Cefazolin sodium")));
    ASSERT_TRUE(f.Classifications.RenameClassification(fixture->node(QStringLiteral("_1.1")),
                                                       QStringLiteral("Antibiotics ßig")));
    agree("renames");

    // Ceftriaxone and the AMX500 item are placed again at new keys, which the test labels a move.
    QString moved = key + QStringLiteral(".2");
    ASSERT_TRUE(f.Generics.AddGeneric(fixture->node(key), moved, {},
                                      fixture->generic.value(QStringLiteral("Ceftriaxone"))));
    QString drugKey = QStringLiteral("_2.1.3");
    ASSERT_TRUE(f.Drugs.AddDrug(fixture->node(QStringLiteral("_2.1")), drugKey, {},
                                QStringLiteral("AMX500")));
    agree("moves");

    // Removes a drug, both generic names under "_3", then "_3" itself.
    ASSERT_TRUE(f.Drugs.DeleteDrug(QStringLiteral("AMX250S")));
    ASSERT_TRUE(f.Generics.DeleteGeneric(code));
    ASSERT_TRUE(f.Generics.DeleteGeneric(fixture->generic.value(QStringLiteral("Ceftriaxone"))));
    ASSERT_TRUE(f.Classifications.DeleteClassification(fixture->node(key)));
    agree("deletes");

    // One import updates AMX500's name and description and adds NEW1; the remaining four fields of
    // each item are left empty.
    database::saveItems(f.connection(),
                        {{QStringLiteral("AMX500"),
                          QStringLiteral("Amoxicillin ßig"),
                          QStringLiteral("1 g mg/5 tablet"),
                          {},
                          {},
                          {},
                          {}},
                         {QStringLiteral("NEW1"),
                          QStringLiteral("Amoxicillin"),
                          QStringLiteral("125 mg/5 mL \U0001F48A\U0001F48A\U0001F48A"),
                          {},
                          {},
                          {},
                          {}}});
    agree("an import");

    // An import that writes every item's searched text fills the index anew
    // instead; the triggers keep it in step again afterwards.
    std::vector<database::StockItem> renamed;
    // Each item's name gains " Ward" and its description gains a leading "ßig ", so every searched
    // text in the item master changes.
    const db::Recordset items = conn->query(
        QStringLiteral("SELECT itemid, itemname, description FROM inventory.tbinvmaster"));
    for (int row = 0; row < items.recordCount(); ++row)
        renamed.push_back({items.value(row, 0).toString(),
                           items.value(row, 1).toString() + QStringLiteral(" Ward"),
                           QStringLiteral("ßig ") + items.value(row, 2).toString(),
                           {},
                           {},
                           {},
                           {}});
    database::saveItems(f.connection(), renamed);
    agree("an import of every item");
    // A single-item import after the full one shows that the triggers keep the index in step
    // again.
    database::saveItems(f.connection(), {{QStringLiteral("NEW1"),
                                          QStringLiteral("Cefazolin"),
                                          QStringLiteral("1 g"),
                                          {},
                                          {},
                                          {},
                                          {}}});
    agree("an import after it");

    // A formulary file places again what was taken out of the tree.
    QTemporaryDir dir;
    // The file is written while the tree holds AMX500 and the old name of "_1"; deleting and
    // renaming afterwards gives the import something to restore.
    const QString file = dir.filePath(QStringLiteral("formulary.csv"));
    database::exportFormulary(f.connection(), file);
    ASSERT_TRUE(f.Drugs.DeleteDrug(QStringLiteral("AMX500")));
    ASSERT_TRUE(f.Classifications.RenameClassification(
        fixture->node(QStringLiteral("_1")), QStringLiteral("Anti-infective \U0001F48A")));
    database::importFormulary(f.connection(), file, {});
    agree("an import of a formulary file");

    // A VACUUM may renumber the rowids of a table without a key of its own.
    if (GetParam() == db::Engine::SQLite) {
        // Shifting every rowid by 100 changes them without a VACUUM, and the searches must still
        // agree with the scans.
        conn->execute(QStringLiteral("UPDATE inventory.tbinvmaster SET rowid = rowid + 100"));
        agree("rowids renumbered");
    }
}

// A node's trace holds the node and each of its ancestors below the root. A second call replaces
// the first, and an unknown key leaves no rows at all, so the old rows are cleared even when
// nothing is found.
TEST_P(Procedures, TraceParentWritesTheNodeAndItsAncestors) {
    database::For_TraceParent(*conn, QStringLiteral("_1.1.1.2"));
    EXPECT_EQ(tracedPath(*conn),
              (QStringList{QStringLiteral("_1"), QStringLiteral("_1.1"), QStringLiteral("_1.1.1"),
                           QStringLiteral("_1.1.1.2")}));
    database::For_TraceParent(*conn, QStringLiteral("_2"));
    EXPECT_EQ(tracedPath(*conn), QStringList{QStringLiteral("_2")});
    database::For_TraceParent(*conn, QStringLiteral("_5.5"));
    EXPECT_TRUE(tracedPath(*conn).isEmpty());
}

// Two workstations tracing and preparing reports at once each see their own rows.
TEST_P(Procedures, SessionsDoNotSeeEachOthersRows) {
    // A second connection with its own session, "E2", alongside this test's "E1".
    auto other = database->connect();
    database::beginSession(*other, QStringLiteral("E2"));
    database::For_TraceParent(*conn, QStringLiteral("_1.1.1.1"));
    database::For_TraceParent(*other, QStringLiteral("_2.1.2"));
    EXPECT_EQ(tracedPath(*conn).size(), 4);
    EXPECT_EQ(tracedPath(*other), (QStringList{QStringLiteral("_2"), QStringLiteral("_2.1"),
                                               QStringLiteral("_2.1.2")}));

    // This session prepares its report before "Vitamins" is added and the other session after it,
    // so the other report has exactly one line more and this one keeps its snapshot.
    database::Formulary_NodeLevel(*conn);
    database::Formulary_Generate(*conn);
    QString key = QStringLiteral("_3");
    ASSERT_TRUE(fixture->formulary.Classifications.AddClassification(
        fixture->node(QStringLiteral("_0")), key, QStringLiteral("Vitamins"), 0));
    database::Formulary_NodeLevel(*other);
    database::Formulary_Generate(*other);
    const QString count =
        QStringLiteral("SELECT COUNT(*) FROM inventory.tbFormularyReport WHERE session_id = ?");
    const qint64 mine = conn->query(count, {conn->sessionId()}).field(0).toLongLong();
    EXPECT_EQ(other->query(count, {other->sessionId()}).field(0).toLongLong(), mine + 1);

    // Ending the other session removes its report rows, leaving only this session's rows in the
    // whole table, and this session's trace is untouched.
    database::endSession(*other);
    EXPECT_EQ(conn->query(QStringLiteral("SELECT COUNT(*) FROM inventory.tbFormularyReport"))
                  .field(0)
                  .toLongLong(),
              mine);
    EXPECT_EQ(tracedPath(*conn).size(), 4);
}

TEST_P(Procedures, ReportPreparationBuildsPathsAndLines) {
    // Other details for Amoxicillin, which the report must carry on that generic's lines.
    conn->execute(
        QStringLiteral("INSERT INTO inventory.tbFormularyOtherDetails (GenericID, OtherDetails) "
                       "VALUES (?, ?)"),
        {fixture->generic.value(QStringLiteral("Amoxicillin")), QStringLiteral("Restricted")});
    database::Formulary_NodeLevel(*conn);
    database::Formulary_NodeLevel(*conn); // a second run replaces the first
    const db::Recordset levels = conn->query(
        QStringLiteral(
            "SELECT Node_Key, Node_Level, ClassificationPath FROM inventory.tbFormularyNodeLevel"
            " WHERE session_id = ? ORDER BY path_folded"),
        {conn->sessionId()});
    // Only classifications get a path, joined parent first with " > ".
    EXPECT_EQ(column(levels, QStringLiteral("ClassificationPath")),
              (QStringList{QStringLiteral("Anti-infective medicines"),
                           QStringLiteral("Anti-infective medicines > Antibacterials"),
                           QStringLiteral("Medicines for pain")}));

    database::Formulary_Generate(*conn);
    const db::Recordset lines = conn->query(
        QStringLiteral("SELECT ClassificationPath, GenericName, DrugName, OtherDetails FROM "
                       "inventory.tbFormularyReport"
                       " WHERE session_id = ? ORDER BY path_folded, generic_folded, drug_folded"),
        {conn->sessionId()});
    // Lines sort by path, generic and drug. A generic without drugs still gives one line with an
    // empty DrugName, which is Ceftriaxone's line here, sorting first.
    EXPECT_EQ(column(lines, QStringLiteral("DrugName")),
              (QStringList{QString(), QStringLiteral("Amoxicillin 250 mg/5 mL suspension"),
                           QStringLiteral("Amoxicillin 500 mg capsule"),
                           QStringLiteral("Children's Paracetamol 120 mg/5 mL suspension"),
                           QStringLiteral("Paracetamol 500 mg tablet")}));
    EXPECT_EQ(column(lines, QStringLiteral("GenericName")).mid(0, 3),
              (QStringList{QStringLiteral("Ceftriaxone"), QStringLiteral("Amoxicillin"),
                           QStringLiteral("Amoxicillin")}));
    // Index 1 is the first Amoxicillin line.
    EXPECT_EQ(column(lines, QStringLiteral("OtherDetails"))[1], QStringLiteral("Restricted"));
}

TEST_P(Procedures, DeleteGenericRefusesWhatTheTreeStillNames) {
    // Ibuprofen gets other details so that its deletion has a dependent row to remove.
    conn->execute(QStringLiteral("INSERT INTO inventory.tbFormularyOtherDetails (GenericID, "
                                 "OtherDetails) VALUES (?, ?)"),
                  {fixture->generic.value(QStringLiteral("Ibuprofen")), QStringLiteral("x")});
    using R = database::DeleteGenericResult;
    // The cases run in order and depend on it: Ibuprofen is deleted once, then is no longer found.
    const struct {
        qint64 code;
        R result;
    } cases[] = {
        {fixture->generic.value(QStringLiteral("Amoxicillin")), R::HasDrugs},
        {fixture->generic.value(QStringLiteral("Ceftriaxone")), R::UnderClassification},
        {987654, R::NotFound},
        {fixture->generic.value(QStringLiteral("Ibuprofen")), R::Deleted},
        {fixture->generic.value(QStringLiteral("Ibuprofen")), R::NotFound},
    };
    // As the administration tool: the fixture's session has no user whose rights would decide.
    const auto tool = database->connect();
    for (const auto& c : cases)
        EXPECT_EQ(database::Delete_Generic(*tool, c.code).field(QStringLiteral("result")).toInt(),
                  int(c.result))
            << c.code;
    // Deleting Ibuprofen also removed its other details, and only three generic names remain.
    EXPECT_EQ(conn->query(QStringLiteral("SELECT * FROM inventory.tbFormularyOtherDetails"))
                  .recordCount(),
              0);
    EXPECT_EQ(conn->query(QStringLiteral("SELECT * FROM inventory.tbforgeneric")).recordCount(), 3);
}

TEST_P(Procedures, ListUserFindsByLastName) {
    // The folded last name is written directly, as the listing searches on it.
    const QString insert =
        QStringLiteral("INSERT INTO inventory.tbUser (employeecode, username, firstname, lastname, "
                       "lastname_folded, initials,"
                       " rightsclass, passwordhash) VALUES (?, ?, ?, ?, ?, 'X', '', ?)");
    // A server keeps no password in the table.
    const QVariant hash =
        GetParam() == db::Engine::SQLite ? QVariant(QStringLiteral("h")) : QVariant();
    conn->execute(insert, {QStringLiteral("E9"), QStringLiteral("obrien"), QStringLiteral("Ann"),
                           QStringLiteral("O'Brien"), QStringLiteral("o'brien"), hash});
    conn->execute(insert, {QStringLiteral("E3"), QStringLiteral("brown"), QStringLiteral("Bob"),
                           QStringLiteral("Brown"), QStringLiteral("brown"), hash});
    // With no filter every user is listed as "Last, First", ordered by last name.
    EXPECT_EQ(column(database::sp_Inv_ListUser(*conn, QString()), QStringLiteral("name")),
              (QStringList{QStringLiteral("Brown, Bob"), QStringLiteral("O'Brien, Ann")}));
    // A prefix holding a quote is matched literally; field 0 is the employee code.
    const db::Recordset rs = database::sp_Inv_ListUser(*conn, QStringLiteral("O'B"));
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.field(0).toString(), QStringLiteral("E9"));
    // '%' is taken as a literal character, so it matches no last name.
    EXPECT_EQ(database::sp_Inv_ListUser(*conn, QStringLiteral("%")).recordCount(), 0);
}

FORMULARY_ENGINE_TESTS(Procedures);
