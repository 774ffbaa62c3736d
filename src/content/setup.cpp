/*
 * Opens a database, creating it when needed, and upgrades its schema before handing it out. It
 * also refuses a database that already holds formulary nodes, classifications, generic names or
 * stock items.
 */
#include "content/setup.h"

#include "database/schema.h"
#include "platform/app_error.h"

namespace database {

std::unique_ptr<db::Connection> openCreating(const QString& target) {
    auto connection = std::make_unique<db::Connection>(db::Target::parse(target));
    connection->open(true);
    // The upgrade runs before the connection is returned, so callers always receive a connection
    // whose schema has been upgraded.
    upgrade(*connection);
    return connection;
}

bool holdsFormulary(db::Connection& c) {
    // The LIMIT 1 applies to the whole UNION ALL, so the query stops at the first row from any of
    // the four tables. Only when all four are empty does eof() hold. A node keyed '_0' does not
    // count on its own.
    return !c.query(QStringLiteral("SELECT 1 FROM inventory.tbFormularyNode WHERE Node_Key <> '_0'"
                                   " UNION ALL SELECT 1 FROM inventory.tbForClassification"
                                   " UNION ALL SELECT 1 FROM inventory.tbforgeneric"
                                   " UNION ALL SELECT 1 FROM inventory.tbinvmaster LIMIT 1"))
                .eof();
}

void requireEmptyFormulary(db::Connection& c) {
    if (holdsFormulary(c))
        throw AppError(AppError::InvalidArgument,
                       QStringLiteral("The database %1 already holds a formulary or stock items; "
                                      "use a new, empty database.")
                           .arg(c.target().display()));
}

} // namespace database
