#pragma once

#include "platform/db/connection.h"

namespace database {

// The page cache of a bulk write's one transaction, in KiB: in SQLite's
// default of 2 MB its pages would be spilled to the log and read back many
// times over.
constexpr qint64 BulkWriteCacheKiB = 128 * 1024;

// One pragma of the embedded inventory database, set for a bulk write and
// given its value back when the write ends. A server is left alone.
class EmbeddedPragma {
public:
    EmbeddedPragma(db::Connection& c, const char* name, qint64 value);
    ~EmbeddedPragma();
    EmbeddedPragma(const EmbeddedPragma&) = delete;
    EmbeddedPragma& operator=(const EmbeddedPragma&) = delete;

private:
    db::Connection& m_connection;
    QString m_name;
    QVariant m_before;
};

} // namespace database
