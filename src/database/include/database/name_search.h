#pragma once

#include "platform/db/connection.h"

#include <functional>

namespace database {

// Searches of folded names: "contains", exact and alike on both engines. A
// key of three code points or more is looked up in a trigram index of the
// names, which only narrows: the comparison of the folded text decides.
// On a server the index is pg_trgm's GIN index of the column, which LIKE
// uses by itself; on the embedded engine an FTS5 table with the trigram
// tokenizer over the folded text (case-sensitive), kept in step by triggers.
// Shorter keys, which no trigram index narrows, scan: with instr on the
// embedded engine, with a LIKE that no index serves on a server.
//
// The lists of many rows read search tables that hold each row with the
// columns the list shows (tbGenericSearch: every generic name with its node
// and classification; tbItemSearch: every stock item with its drug node and
// generic name; tbNodeSearch: every node with its parent's name), kept in
// step with the tree, the generic names and the item master by triggers on
// both engines, so that a search reads one row a hit and joins nothing.

// The indexed names a search may narrow by.
enum class NameIndex {
    None,
    Generics, // tbGenericSearch; the row's column: its search_id
    Items,    // tbItemSearch, name and description; the row's column: its search_id
    Nodes,    // tbNodeSearch; the row's column: its search_id
};

struct NameSearch {
    QString condition;
    QVariantList params;
};

// The condition that one of the folded columns contains the folded key; an
// empty key matches every row. With an index and the column that identifies
// the row for it, a long enough key is looked up there first.
NameSearch containsKey(db::Engine engine, const QStringList& columns, const QString& key,
                       NameIndex index = NameIndex::None, const QString& rowColumn = {});

// Whether the folded key is long enough for a trigram index.
bool indexedKey(const QString& foldedKey);

// The searched tables: those of the generic names, the stock items and the
// tree's nodes.
enum class IndexedTable { Generics, Items, Nodes };

// Bulk writes. The triggers write each written row into the search table
// and its index; a write of many rows pauses them instead, and fills the
// search table and its index anew once at its end. Both within the write's
// transaction, which other connections see only finished. A server's
// trigram indexes gather the entries of new rows in a pending list that
// every search reads: its refill also merges them into the indexes (the
// indexes' owner's right, whose log-in alone writes in bulk).
void pauseNameIndex(db::Connection& connection, IndexedTable table);
void refillNameIndex(db::Connection& connection, IndexedTable table);

// Whether a bulk write of the transaction paused the table's triggers, and
// so refills it at its end: a write within it leaves the refill to that one.
bool nameIndexPaused(db::Connection& connection, IndexedTable table);

// Whether a write pays for a refill: when the rows whose searched texts it
// writes (counted by written) are at least a fifth of those the table holds.
// Row by row each costs an update of its search row and a deletion and an
// insertion in the index, through triggers; a refill one insertion a row.
bool refillPays(db::Connection& connection, IndexedTable table,
                const std::function<qint64()>& written);

// The searched tables whose search table holds other rows than they do, or
// (on the embedded engine) whose index names other rows than a scan finds
// (compared for a trigram of the first and the last row by id), as
// "inventory.<table>".
QStringList nameIndexesOutOfStep(db::Connection& connection);

// Fills those search tables and indexes anew, in one transaction; their names.
QStringList mendNameIndexes(db::Connection& connection);

// On a server, installs pg_trgm when the role may (CREATE on the database);
// otherwise it throws AppError saying what to ask for. Nothing embedded.
void requireTrigrams(db::Connection& connection);

// Keeps the search tables in step with the tables they list, fills them and
// makes the trigram indexes of the folded names (see requireTrigrams).
void createNameIndexes(db::Connection& connection);

// Makes the triggers that keep the search tables in step anew.
void keepSearchTablesInStep(db::Connection& connection);

} // namespace database
