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

// The indexed names a search may narrow by.
enum class NameIndex {
    None,
    Generics, // tbforgeneric; the row's column: its GenericID
    Items,    // tbinvmaster, name and description; the row's column: its rowid
    Nodes,    // tbFormularyNode; the row's column: its Node_Key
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

// The tables whose names the embedded engine indexes.
enum class IndexedTable { Classifications, Generics, Items };

// Bulk writes. On the embedded engine the triggers delete and insert each
// written row in its table's index; a write of many rows pauses them
// instead, and fills the index anew from the table once at its end. Both
// within the write's transaction, which other connections see only
// finished. Nothing on a server, whose indexes are the tables' own.
void pauseNameIndex(db::Connection& connection, IndexedTable table);
void refillNameIndex(db::Connection& connection, IndexedTable table);

// Whether a write pays for a refill: when the rows whose indexed texts it
// writes (counted by written, asked only on the embedded engine) are at
// least as many as the table holds. Row by row each costs a deletion and an
// insertion, a refill one insertion a row.
bool refillPays(db::Connection& connection, IndexedTable table,
                const std::function<qint64()>& written);

// The embedded indexes that name other rows than a scan of their tables
// finds (compared for a trigram of the first and the last row by id), as
// "inventory.<table>": the item master's rows are indexed by rowid, which a
// VACUUM may renumber. None on a server.
QStringList nameIndexesOutOfStep(db::Connection& connection);

// Fills those indexes anew, in one transaction; their names.
QStringList mendNameIndexes(db::Connection& connection);

// Creates the trigram indexes of the folded names and fills them. On a
// server it needs pg_trgm, which it installs when the role may (CREATE on
// the database); otherwise it throws AppError saying what to ask for.
void createNameIndexes(db::Connection& connection);

} // namespace database
