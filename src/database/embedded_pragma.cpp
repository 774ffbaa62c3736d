#include "database/embedded_pragma.h"

#include "platform/db/recordset.h"

namespace database {

EmbeddedPragma::EmbeddedPragma(db::Connection& c, const char* name, qint64 value)
    : m_connection(c), m_name(QStringLiteral("PRAGMA inventory.") + QLatin1String(name)) {
    if (c.engine() != db::Engine::SQLite)
        return;
    m_before = c.query(m_name).field(0);
    c.query(QStringLiteral("%1 = %2").arg(m_name).arg(value));
}

EmbeddedPragma::~EmbeddedPragma() {
    if (!m_before.isValid())
        return;
    try {
        m_connection.query(QStringLiteral("%1 = %2").arg(m_name).arg(m_before.toLongLong()));
    } catch (...) {
        // A connection that fails here has failed the write already: that is
        // what the caller hears of.
    }
}

} // namespace database
