#include "database/name_search.h"

#include "platform/app_error.h"
#include "platform/db/text_match.h"
#include "platform/db/transaction.h"

namespace database {

using db::Connection;
using db::Engine;

namespace {

// Tables named in a trigger's statements: unqualified on the embedded engine,
// whose triggers name only tables of their own file; by schema on a server.
// {DIFF} compares two values of which either may be Null.
QString forEngine(Engine e, QString text) {
    const bool lite = e == Engine::SQLite;
    text.replace(QLatin1String("{S}"), lite ? QString() : QStringLiteral("inventory."));
    text.replace(QLatin1String("{DIFF}"),
                 lite ? QStringLiteral("IS NOT") : QStringLiteral("IS DISTINCT FROM"));
    return text;
}

// A trigger that keeps a search table in step with a table it lists.
struct Kept {
    const char* table;
    const char* event;
    const char* when; // a condition on the row, or empty
    QStringList statements;
};

// A search table: the rows of a list with the columns it shows, so that a
// search reads one row a hit. Its rows are those of the SELECT, kept in step
// by the triggers; {COLUMNS} and {ROWS} in a trigger's statement stand for
// the table's columns and that SELECT.
struct SearchTable {
    const char* name;
    const char* listed; // the table whose rows it lists, as check names it
    const char* columns;
    const char* rows;
    // A fill writes the rows in the order of the list, so that the rows of
    // one key lie together and come sorted.
    const char* order;
    std::vector<Kept> kept;
};

// Find's: every node but the root, with its parent's name. Nodes take their
// names after they are inserted (see syncNodeNames), and a node's name is
// its children's parent name.
const SearchTable& nodeSearch() {
    static const SearchTable table{
        "tbNodeSearch",
        "tbFormularyNode",
        "Node_Key, NodeName, ParentName, name_folded",
        "SELECT n.Node_Key, n.NodeName, CASE WHEN p.node_type = '0' THEN NULL ELSE p.NodeName END,"
        " n.name_folded FROM {S}tbFormularyNode n"
        " JOIN {S}tbFormularyNode p ON p.Node_Key = n.Node_Parent",
        "n.name_folded, n.Node_Key",
        {{"tbFormularyNode",
          "INSERT",
          "",
          {QStringLiteral(
              "INSERT INTO {S}tbNodeSearch ({COLUMNS}) {ROWS} WHERE n.Node_Key = NEW.Node_Key")}},
         {"tbFormularyNode",
          "DELETE",
          "",
          {QStringLiteral("DELETE FROM {S}tbNodeSearch WHERE Node_Key = OLD.Node_Key")}},
         {"tbFormularyNode",
          "UPDATE OF NodeName, name_folded",
          "OLD.NodeName {DIFF} NEW.NodeName OR OLD.name_folded {DIFF} NEW.name_folded",
          {QStringLiteral("UPDATE {S}tbNodeSearch SET NodeName = NEW.NodeName,"
                          " name_folded = NEW.name_folded WHERE Node_Key = NEW.Node_Key"),
           QStringLiteral("UPDATE {S}tbNodeSearch SET ParentName = NEW.NodeName"
                          " WHERE NEW.node_type <> '0' AND Node_Key IN (SELECT c.Node_Key"
                          " FROM {S}tbFormularyNode c WHERE c.Node_Parent = NEW.Node_Key)")}}}};
    return table;
}

// The drug lists': every stock item, with its drug node and that node's
// generic name when it has one.
const SearchTable& itemSearch() {
    static const SearchTable table{
        "tbItemSearch",
        "tbinvmaster",
        "itemid, itemname, description, name_folded, description_folded, Node_Key, GenericID,"
        " GenericName",
        "SELECT i.itemid, i.itemname, i.description, i.name_folded, i.description_folded,"
        " dn.Node_Key, gn.GenericID, gn.NodeName FROM {S}tbinvmaster i"
        " LEFT JOIN {S}tbFormularyNode dn ON dn.itemid = i.itemid"
        " LEFT JOIN {S}tbFormularyNode gn ON gn.Node_Key = dn.Node_Parent",
        "i.name_folded, i.description_folded, i.itemid",
        {{"tbinvmaster",
          "INSERT",
          "",
          {QStringLiteral(
              "INSERT INTO {S}tbItemSearch ({COLUMNS}) {ROWS} WHERE i.itemid = NEW.itemid")}},
         {"tbinvmaster",
          "DELETE",
          "",
          {QStringLiteral("DELETE FROM {S}tbItemSearch WHERE itemid = OLD.itemid")}},
         {"tbinvmaster",
          "UPDATE OF itemname, description, name_folded, description_folded",
          "OLD.itemname {DIFF} NEW.itemname OR OLD.description {DIFF} NEW.description"
          " OR OLD.name_folded {DIFF} NEW.name_folded"
          " OR OLD.description_folded {DIFF} NEW.description_folded",
          {QStringLiteral("UPDATE {S}tbItemSearch SET itemname = NEW.itemname,"
                          " description = NEW.description, name_folded = NEW.name_folded,"
                          " description_folded = NEW.description_folded"
                          " WHERE itemid = NEW.itemid")}},
         {"tbFormularyNode",
          "INSERT",
          "NEW.node_type = '3'",
          {QStringLiteral("UPDATE {S}tbItemSearch SET (Node_Key, GenericID, GenericName) ="
                          " (SELECT NEW.Node_Key, p.GenericID, p.NodeName FROM {S}tbFormularyNode p"
                          " WHERE p.Node_Key = NEW.Node_Parent) WHERE itemid = NEW.itemid")}},
         {"tbFormularyNode",
          "DELETE",
          "OLD.node_type = '3'",
          {QStringLiteral("UPDATE {S}tbItemSearch SET Node_Key = NULL, GenericID = NULL,"
                          " GenericName = NULL WHERE itemid = OLD.itemid"
                          " AND Node_Key = OLD.Node_Key")}},
         {"tbFormularyNode",
          "UPDATE OF NodeName",
          "NEW.node_type = '2' AND OLD.NodeName {DIFF} NEW.NodeName",
          {QStringLiteral("UPDATE {S}tbItemSearch SET GenericName = NEW.NodeName"
                          " WHERE itemid IN (SELECT d.itemid FROM {S}tbFormularyNode d"
                          " WHERE d.Node_Parent = NEW.Node_Key)")}}}};
    return table;
}

// The generic name lists': every generic name, with its node and the
// classification it sits under when it has one.
const SearchTable& genericSearch() {
    static const SearchTable table{
        "tbGenericSearch",
        "tbforgeneric",
        "GenericID, genericname, name_folded, Node_Key, ClassificationKey, ClassificationID,"
        " ClassificationName",
        "SELECT g.GenericID, g.genericname, g.name_folded, gn.Node_Key, cn.Node_Key,"
        " cn.ClassificationID, cn.NodeName FROM {S}tbforgeneric g"
        " LEFT JOIN {S}tbFormularyNode gn ON gn.GenericID = g.GenericID"
        " LEFT JOIN {S}tbFormularyNode cn ON cn.Node_Key = gn.Node_Parent",
        "g.name_folded, g.GenericID",
        {{"tbforgeneric",
          "INSERT",
          "",
          {QStringLiteral("INSERT INTO {S}tbGenericSearch ({COLUMNS}) {ROWS}"
                          " WHERE g.GenericID = NEW.GenericID")}},
         {"tbforgeneric",
          "DELETE",
          "",
          {QStringLiteral("DELETE FROM {S}tbGenericSearch WHERE GenericID = OLD.GenericID")}},
         {"tbforgeneric",
          "UPDATE OF genericname, name_folded",
          "OLD.genericname {DIFF} NEW.genericname OR OLD.name_folded {DIFF} NEW.name_folded",
          {QStringLiteral("UPDATE {S}tbGenericSearch SET genericname = NEW.genericname,"
                          " name_folded = NEW.name_folded WHERE GenericID = NEW.GenericID")}},
         {"tbFormularyNode",
          "INSERT",
          "NEW.node_type = '2'",
          {QStringLiteral("UPDATE {S}tbGenericSearch SET (Node_Key, ClassificationKey,"
                          " ClassificationID, ClassificationName) = (SELECT NEW.Node_Key,"
                          " p.Node_Key, p.ClassificationID, p.NodeName FROM {S}tbFormularyNode p"
                          " WHERE p.Node_Key = NEW.Node_Parent) WHERE GenericID = NEW.GenericID")}},
         {"tbFormularyNode",
          "DELETE",
          "OLD.node_type = '2'",
          {QStringLiteral("UPDATE {S}tbGenericSearch SET Node_Key = NULL, ClassificationKey = NULL,"
                          " ClassificationID = NULL, ClassificationName = NULL"
                          " WHERE GenericID = OLD.GenericID AND Node_Key = OLD.Node_Key")}},
         {"tbFormularyNode",
          "UPDATE OF NodeName",
          "NEW.node_type = '1' AND OLD.NodeName {DIFF} NEW.NodeName",
          {QStringLiteral("UPDATE {S}tbGenericSearch SET ClassificationName = NEW.NodeName"
                          " WHERE GenericID IN (SELECT c.GenericID FROM {S}tbFormularyNode c"
                          " WHERE c.Node_Parent = NEW.Node_Key)")}}}};
    return table;
}

const SearchTable& searchTableOf(IndexedTable table) {
    switch (table) {
    case IndexedTable::Generics:
        return genericSearch();
    case IndexedTable::Items:
        return itemSearch();
    case IndexedTable::Nodes:
        break;
    }
    return nodeSearch();
}

QString expanded(Engine e, const SearchTable& t, QString text) {
    text.replace(QLatin1String("{COLUMNS}"), QLatin1String(t.columns));
    text.replace(QLatin1String("{ROWS}"), QLatin1String(t.rows));
    return forEngine(e, text);
}

// The embedded engine's full-text tables: each named after its table with
// "_search", keyed by the row's id, over the text given for a row (the alias
// that stands for it in the template's place). The search tables' ids are
// their own: a VACUUM renumbers none of them.
struct Indexed {
    const char* table;
    const char* rowid;
    const char* text;
    const char* watched; // the columns the text is made of
};

// A drug's node shows its item's name and description joined by one blank:
// the item lists search them so joined too. In the order of IndexedTable.
constexpr Indexed kIndexed[] = {
    {"tbGenericSearch", "search_id", "%1.name_folded", "name_folded"},
    {"tbItemSearch", "search_id", "%1.name_folded || ' ' || %1.description_folded",
     "name_folded, description_folded"},
    {"tbNodeSearch", "search_id", "%1.name_folded", "name_folded"},
};

const Indexed& indexed(IndexedTable table) {
    return kIndexed[std::size_t(table)];
}

// While a bulk write holds a searched table's row here, the embedded
// engine's triggers leave its search table and index alone (see
// pauseNameIndex). A server's bulk write sets a setting of its transaction
// instead, which a trigger's condition reads without calling its function.
const QString kPaused = QStringLiteral("tbNameIndexPaused");

QString pauseSetting(const char* table) {
    return QStringLiteral("formulary.paused_") + QString::fromLatin1(table).toLower();
}

// The server's trigram indexes, on the folded columns themselves.
constexpr std::pair<const char*, const char*> kServerIndexed[] = {
    {"tbGenericSearch", "name_folded"},
    {"tbItemSearch", "name_folded"},
    {"tbItemSearch", "description_folded"},
    {"tbNodeSearch", "name_folded"},
};

QString searchTable(const char* table) {
    return QLatin1String(table) + QStringLiteral("_search");
}

// The condition that a bulk write pauses the triggers of the searched table.
// On a server only the owner's own statements pause them: a user's change
// runs in the owner's functions, where the user is the session's user but
// not the current one, so a user who sets the setting pauses nothing.
QString paused(Engine e, const char* table) {
    if (e == Engine::PostgreSQL)
        return QStringLiteral("COALESCE(current_setting('%1', true), '') = 'on' AND session_user = "
                              "current_user")
            .arg(pauseSetting(table));
    return QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE table_name = '%2')")
        .arg(kPaused, QLatin1String(table));
}

// The row ids of a full-text table whose text holds every trigram asked for.
QString matching(const char* table) {
    const QString fts = searchTable(table);
    return QStringLiteral("SELECT rowid FROM inventory.%1 WHERE %1 MATCH ?").arg(fts);
}

// The three code points of the text from the one at i.
QString trigramAt(const QList<uint>& points, qsizetype i) {
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + i), 3);
}

// An FTS5 query for the rows holding every trigram of the key, each quoted
// (quotes doubled). The tables keep no positions, which makes them far
// cheaper to write; the comparison of the text then decides.
QString trigramQuery(const QString& foldedKey) {
    const QList<uint> points = foldedKey.toUcs4();
    QStringList terms;
    for (qsizetype i = 0; i + 3 <= points.size(); ++i) {
        QString term = trigramAt(points, i);
        term.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        term = QLatin1Char('"') + term + QLatin1Char('"');
        if (!terms.contains(term))
            terms << term;
    }
    return terms.join(QStringLiteral(" AND "));
}

NameSearch embeddedSearch(const QStringList& columns, const QString& folded, NameIndex index,
                          const QString& rowColumn) {
    QStringList terms;
    NameSearch s;
    for (const QString& column : columns) {
        terms << QStringLiteral("instr(%1, ?) > 0").arg(column);
        s.params << folded;
    }
    s.condition = QLatin1Char('(') + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    if (index == NameIndex::None || !indexedKey(folded))
        return s;
    const char* table = index == NameIndex::Nodes      ? "tbNodeSearch"
                        : index == NameIndex::Generics ? "tbGenericSearch"
                                                       : "tbItemSearch";
    s.condition += QStringLiteral(" AND %1 IN (%2)").arg(rowColumn, matching(table));
    s.params << trigramQuery(folded);
    return s;
}

// LIKE is what pg_trgm's index serves. A short key's LIKE is wrapped in IS
// TRUE, which no index serves, so that its statement (and its cached plan)
// stays a plain scan; the server still estimates its rows from the column's
// statistics, where strpos was taken to match a third of the table and had
// every row of the tree hashed to join a few thousand.
NameSearch serverSearch(const QStringList& columns, const QString& key, const QString& folded) {
    const QString term = indexedKey(folded) ? QStringLiteral("%1 LIKE ? ESCAPE '\\'")
                                            : QStringLiteral("(%1 LIKE ? ESCAPE '\\') IS TRUE");
    QStringList terms;
    NameSearch s;
    for (const QString& column : columns) {
        terms << term.arg(column);
        s.params << db::containsPattern(key);
    }
    s.condition = QLatin1Char('(') + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    return s;
}

// The index made anew from the table's rows.
void fill(Connection& c, const Indexed& x) {
    const QString fts = searchTable(x.table);
    c.execute(QStringLiteral("INSERT INTO inventory.%1 (%1) VALUES ('delete-all')").arg(fts));
    c.execute(QStringLiteral("INSERT INTO inventory.%1 (rowid, folded) SELECT t.%2, %3"
                             " FROM inventory.%4 t")
                  .arg(fts, QLatin1String(x.rowid), QLatin1String(x.text).arg(QStringLiteral("t")),
                       QLatin1String(x.table)));
}

// One trigger, which runs while no bulk write pauses it: on the embedded
// engine its statements, on a server a function of its own. Made anew, so
// that repeating the step changes nothing.
void makeTrigger(Connection& c, const QString& name, const QString& event, const QString& table,
                 const QString& running, const QString& statements) {
    if (c.engine() == Engine::SQLite) {
        c.execute(QStringLiteral("DROP TRIGGER IF EXISTS inventory.%1").arg(name));
        c.execute(QStringLiteral("CREATE TRIGGER inventory.%1 AFTER %2 ON %3 WHEN %4 BEGIN %5 END")
                      .arg(name, event, table, running, statements));
        return;
    }
    c.execute(QStringLiteral("CREATE OR REPLACE FUNCTION inventory.%1() RETURNS trigger"
                             " LANGUAGE plpgsql AS $kept$ BEGIN %2 RETURN NULL; END $kept$")
                  .arg(name, statements));
    c.execute(QStringLiteral("DROP TRIGGER IF EXISTS %1 ON inventory.%2").arg(name, table));
    c.execute(QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON inventory.%3 FOR EACH ROW"
                             " WHEN (%4) EXECUTE FUNCTION inventory.%1()")
                  .arg(name, event, table, running));
}

void embeddedIndex(Connection& c, const Indexed& x) {
    const QString table = QLatin1String(x.table);
    const QString fts = searchTable(x.table);
    const QString text = QLatin1String(x.text);
    const QString rowid = QLatin1String(x.rowid);
    // Made anew, so that repeating the step changes nothing.
    c.execute(QStringLiteral("DROP TABLE IF EXISTS inventory.%1").arg(fts));
    // Searches ask for no sizes of the texts: none are kept, a write fewer a row.
    c.execute(QStringLiteral("CREATE VIRTUAL TABLE inventory.%1 USING fts5(folded, content='',"
                             " detail=none, columnsize=0, tokenize='trigram case_sensitive 1')")
                  .arg(fts));
    fill(c, x);
    const QString add = QStringLiteral("INSERT INTO %1 (rowid, folded) VALUES (NEW.%2, %3);")
                            .arg(fts, rowid, text.arg(QStringLiteral("NEW")));
    // A contentless table forgets a row given the text it was indexed with.
    const QString remove =
        QStringLiteral("INSERT INTO %1 (%1, rowid, folded) VALUES ('delete', OLD.%2, %3);")
            .arg(fts, rowid, text.arg(QStringLiteral("OLD")));
    const QString running = QStringLiteral("NOT ") + paused(Engine::SQLite, x.table);
    QStringList changed;
    for (const QString& column : QString::fromLatin1(x.watched).split(QStringLiteral(", ")))
        changed << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(column);
    const QString name = table + QStringLiteral("_search_");
    makeTrigger(c, name + QStringLiteral("insert"), QStringLiteral("INSERT"), table, running, add);
    makeTrigger(c, name + QStringLiteral("delete"), QStringLiteral("DELETE"), table, running,
                remove);
    makeTrigger(c, name + QStringLiteral("update"),
                QStringLiteral("UPDATE OF ") + QLatin1String(x.watched), table,
                QStringLiteral("(%1) AND %2").arg(changed.join(QStringLiteral(" OR ")), running),
                remove + QLatin1Char(' ') + add);
}

// Whether the index names the rows a scan finds, for the first trigram of
// the text of the table's first and last row by id.
bool indexInStep(Connection& c, const Indexed& x) {
    const QString table = QLatin1String(x.table);
    const QString rowid = QLatin1String(x.rowid);
    const QString text = QLatin1String(x.text).arg(QStringLiteral("t"));
    for (const char* order : {"", " DESC"}) {
        const db::Recordset row =
            c.query(QStringLiteral("SELECT %1 FROM inventory.%2 t ORDER BY t.%3%4 LIMIT 1")
                        .arg(text, table, rowid, QLatin1String(order)));
        const QList<uint> points = row.eof() ? QList<uint>() : row.field(0).toString().toUcs4();
        if (points.size() < 3)
            continue;
        const QString trigram = trigramAt(points, 0);
        const QString fts = searchTable(x.table);
        const db::Recordset differing = c.query(
            QStringLiteral("WITH scanned AS (SELECT t.%1 AS id FROM inventory.%2 t"
                           " WHERE instr(%3, ?) > 0),"
                           " indexed AS (SELECT rowid AS id FROM inventory.%4 WHERE %4 MATCH ?)"
                           " SELECT 1 FROM (SELECT id FROM scanned EXCEPT SELECT id FROM indexed)"
                           " UNION ALL SELECT 1 FROM (SELECT id FROM indexed EXCEPT"
                           " SELECT id FROM scanned) LIMIT 1")
                .arg(rowid, table, text, fts),
            {trigram, trigramQuery(trigram)});
        if (!differing.eof())
            return false;
    }
    return true;
}

// Whether the search table holds exactly the rows of its SELECT.
bool rowsInStep(Connection& c, const SearchTable& t) {
    const QString rows = forEngine(Engine::PostgreSQL, QLatin1String(t.rows));
    const QString stored =
        QStringLiteral("SELECT %1 FROM inventory.%2").arg(QLatin1String(t.columns), t.name);
    return c
        .query(QStringLiteral("SELECT 1 FROM (%1 EXCEPT %2) missing"
                              " UNION ALL SELECT 1 FROM (%2 EXCEPT %1) extra LIMIT 1")
                   .arg(rows, stored))
        .eof();
}

constexpr IndexedTable kSearched[] = {IndexedTable::Generics, IndexedTable::Items,
                                      IndexedTable::Nodes};

bool inStep(Connection& c, IndexedTable table) {
    if (!rowsInStep(c, searchTableOf(table)))
        return false;
    return c.engine() != Engine::SQLite || indexInStep(c, indexed(table));
}

QString listedName(IndexedTable table) {
    return QStringLiteral("inventory.") + QLatin1String(searchTableOf(table).listed);
}

void keepInStep(Connection& c, const SearchTable& t) {
    const Engine e = c.engine();
    for (const Kept& k : t.kept) {
        const QString name = QStringLiteral("%1_%2_%3")
                                 .arg(QLatin1String(k.table), QLatin1String(t.name),
                                      QString::fromLatin1(k.event).section(u' ', 0, 0).toLower());
        QStringList statements;
        for (const QString& s : k.statements)
            statements << expanded(e, t, s) + QLatin1Char(';');
        const QString when = forEngine(e, QLatin1String(k.when));
        const QString running = QStringLiteral("NOT (%1)").arg(paused(e, t.name));
        makeTrigger(c, name, QLatin1String(k.event), QLatin1String(k.table),
                    when.isEmpty() ? running : QStringLiteral("(%1) AND %2").arg(when, running),
                    statements.join(u' '));
    }
}

void fillRows(Connection& c, const SearchTable& t) {
    c.execute(QStringLiteral("DELETE FROM inventory.%1").arg(QLatin1String(t.name)));
    c.execute(QStringLiteral("INSERT INTO inventory.%1 (%2) %3 ORDER BY %4")
                  .arg(QLatin1String(t.name), QLatin1String(t.columns),
                       forEngine(Engine::PostgreSQL, QLatin1String(t.rows)),
                       QLatin1String(t.order)));
}

// The indexes of the embedded engine's first searches, over the tables
// themselves, which the search tables replace.
void dropEmbeddedTableIndexes(Connection& c) {
    for (const char* table : {"tbForClassification", "tbforgeneric", "tbinvmaster"}) {
        for (const char* event : {"insert", "delete", "update"})
            c.execute(QStringLiteral("DROP TRIGGER IF EXISTS inventory.%1_search_%2")
                          .arg(QLatin1String(table), QLatin1String(event)));
        c.execute(QStringLiteral("DROP TABLE IF EXISTS inventory.%1").arg(searchTable(table)));
    }
}

void embeddedIndexes(Connection& c) {
    dropEmbeddedTableIndexes(c);
    for (const Indexed& x : kIndexed)
        embeddedIndex(c, x);
}

// The schema pg_trgm is installed in, installing it when it is not.
QString trigramSchema(Connection& c) {
    const QString installed = QStringLiteral(
        "SELECT n.nspname FROM pg_extension e JOIN pg_namespace n ON n.oid = e.extnamespace"
        " WHERE e.extname = 'pg_trgm'");
    db::Recordset rs = c.query(installed);
    if (!rs.eof())
        return rs.field(0).toString();
    if (c.query(QStringLiteral("SELECT 1 FROM pg_available_extensions WHERE name = 'pg_trgm'"))
            .eof())
        throw AppError(AppError::SchemaTooOld,
                       QStringLiteral("The server lacks the PostgreSQL extension pg_trgm, which "
                                      "the formulary's search index needs. Install the server's "
                                      "contrib modules (on Debian they come with postgresql-15), "
                                      "then run \"formulary-admin upgrade\" again."));
    rs = c.query(QStringLiteral("SELECT current_user, current_database(),"
                                " has_database_privilege(current_database(), 'CREATE')"));
    if (!rs.field(2).toBool())
        throw AppError(AppError::PermissionDenied,
                       QStringLiteral("The formulary's search index needs the PostgreSQL "
                                      "extension pg_trgm, and the role %1 may not create it in "
                                      "the database %2. Ask the server's administrator to run "
                                      "\"CREATE EXTENSION pg_trgm\" in that database (or to grant "
                                      "CREATE on it to %1), then run \"formulary-admin upgrade\" "
                                      "again.")
                           .arg(rs.field(0).toString(), rs.field(1).toString()));
    c.execute(QStringLiteral("CREATE EXTENSION pg_trgm SCHEMA inventory"));
    return QStringLiteral("inventory");
}

// A server's GIN index takes new entries into a pending list, which every
// search reads through until the list outgrows its limit or the table is
// vacuumed. A bulk write merges its entries into the indexes at its end: kept
// pending they cost a search of a freshly generated formulary more than the
// index saves. Merging needs the indexes' owner, who alone writes in bulk.
void mergePendingEntries(Connection& c) {
    c.query(
        QStringLiteral("SELECT gin_clean_pending_list(i.indexrelid) FROM pg_index i"
                       " JOIN pg_class x ON x.oid = i.indexrelid JOIN pg_am a ON a.oid = x.relam"
                       " JOIN pg_namespace s ON s.oid = x.relnamespace"
                       " WHERE s.nspname = 'inventory' AND a.amname = 'gin'"));
}

void serverIndexes(Connection& c) {
    const QString schema = trigramSchema(c);
    // The first searches' indexes, over the tables the search tables replace.
    for (const char* index :
         {"ix_tbformularynode_name_folded_trigram", "ix_tbforgeneric_name_folded_trigram",
          "ix_tbinvmaster_name_folded_trigram", "ix_tbinvmaster_description_folded_trigram"})
        c.execute(QStringLiteral("DROP INDEX IF EXISTS inventory.%1").arg(QLatin1String(index)));
    for (const auto& [table, column] : kServerIndexed)
        c.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_%1_%2_trigram ON inventory.%1"
                                 " USING gin (%2 \"%3\".gin_trgm_ops)")
                      .arg(QLatin1String(table), QLatin1String(column), schema));
}

} // namespace

bool indexedKey(const QString& foldedKey) {
    return foldedKey.toUcs4().size() >= 3;
}

NameSearch containsKey(Engine engine, const QStringList& columns, const QString& key,
                       NameIndex index, const QString& rowColumn) {
    const QString folded = db::foldText(key);
    if (folded.isEmpty())
        return {QStringLiteral("1 = 1"), {}};
    if (engine == Engine::SQLite)
        return embeddedSearch(columns, folded, index, rowColumn);
    return serverSearch(columns, key, folded);
}

void pauseNameIndex(Connection& c, IndexedTable table) {
    const char* name = indexed(table).table;
    if (c.engine() == Engine::PostgreSQL)
        c.query(QStringLiteral("SELECT set_config(?, 'on', true)"), {pauseSetting(name)});
    else
        c.execute(QStringLiteral("INSERT INTO inventory.%1 (table_name) VALUES (?)").arg(kPaused),
                  {QLatin1String(name)});
}

bool nameIndexPaused(Connection& c, IndexedTable table) {
    return c
        .query(QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END")
                   .arg(paused(c.engine(), indexed(table).table)))
        .field(0)
        .toBool();
}

void refillNameIndex(Connection& c, IndexedTable table) {
    const char* name = indexed(table).table;
    fillRows(c, searchTableOf(table));
    if (c.engine() == Engine::SQLite) {
        fill(c, indexed(table));
        c.execute(QStringLiteral("DELETE FROM inventory.%1 WHERE table_name = ?").arg(kPaused),
                  {QLatin1String(name)});
        return;
    }
    c.query(QStringLiteral("SELECT set_config(?, '', true)"), {pauseSetting(name)});
    mergePendingEntries(c);
}

// Row by row, a written row costs its search row's update and its index
// entry's deletion and insertion, each through a trigger: about five times
// what a refill pays a stored row (200,000 items' names changed: about 9 s
// of triggers, a refill of them 1.4 to 2.5 s).
constexpr qint64 kRowByRowCost = 5;

bool refillPays(Connection& c, IndexedTable table, const std::function<qint64()>& written) {
    const qint64 stored = c.query(QStringLiteral("SELECT COUNT(*) FROM inventory.%1")
                                      .arg(QLatin1String(indexed(table).table)))
                              .field(0)
                              .toLongLong();
    return written() * kRowByRowCost >= stored;
}

QStringList nameIndexesOutOfStep(Connection& c) {
    QStringList tables;
    for (IndexedTable table : kSearched)
        if (!inStep(c, table))
            tables << listedName(table);
    return tables;
}

QStringList mendNameIndexes(Connection& c) {
    db::Transaction t(c);
    QStringList tables;
    for (IndexedTable table : kSearched) {
        if (inStep(c, table))
            continue;
        pauseNameIndex(c, table);
        refillNameIndex(c, table);
        tables << listedName(table);
    }
    t.commit();
    return tables;
}

void requireTrigrams(Connection& c) {
    if (c.engine() == Engine::PostgreSQL)
        trigramSchema(c);
}

void keepSearchTablesInStep(Connection& c) {
    for (IndexedTable table : kSearched)
        keepInStep(c, searchTableOf(table));
}

void createNameIndexes(Connection& c) {
    if (c.engine() == Engine::SQLite)
        c.execute(
            QStringLiteral("CREATE TABLE IF NOT EXISTS inventory.%1 (table_name TEXT NOT NULL)")
                .arg(kPaused));
    for (IndexedTable table : kSearched) {
        keepInStep(c, searchTableOf(table));
        fillRows(c, searchTableOf(table));
    }
    if (c.engine() == Engine::SQLite)
        embeddedIndexes(c);
    else
        serverIndexes(c);
}

} // namespace database
