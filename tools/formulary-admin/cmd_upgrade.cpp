/*
 * Implements "upgrade", which brings an existing database's schema to the current version and
 * reports what it did. runUpgrade refuses a database at version 0, runs the upgrade, and decides
 * its message by comparing the version read beforehand with CurrentSchemaVersion. It then lists
 * each table whose search index mendNameIndexes filled anew. On PostgreSQL it finally names the
 * users still without a server log-in.
 */
#include "commands.h"

#include "database/name_search.h"
#include "database/schema.h"
#include "database/server_roles.h"
#include "platform/app_error.h"

namespace admin {

namespace {

int runUpgrade(const Arguments& args, AdminIo& io) {
    db::Connection c(db::Target::parse(args.at(0)));
    c.open();
    // Read before upgrading so the message can name the version the database started from.
    const int before = database::schemaVersion(c);
    // Version 0 means no formulary at all; creating one belongs to init, so it is refused here
    // rather than upgraded.
    if (before == 0)
        throw AppError(
            AppError::SchemaTooOld,
            QStringLiteral(
                "The database %1 holds no formulary; create one with \"formulary-admin init\".")
                .arg(c.target().display()),
            QStringLiteral("formulary-admin upgrade"));
    database::upgrade(c);
    // With before 7 and a current version of 7 the database is reported as current; with before 5
    // it is reported as upgraded from 5 to 7.
    if (before == database::CurrentSchemaVersion)
        io.out << QStringLiteral("The database %1 is current (schema %2).\n")
                      .arg(c.target().display())
                      .arg(before);
    else
        io.out << QStringLiteral("Upgraded the database %1 from schema %2 to %3.\n")
                      .arg(c.target().display())
                      .arg(before)
                      .arg(database::CurrentSchemaVersion);
    // mendNameIndexes returns the tables whose index it refilled; an empty list prints nothing.
    for (const QString& table : database::mendNameIndexes(c))
        io.out << QStringLiteral("Filled the search index of %1 anew: it named other rows than "
                                 "the table holds.\n")
                      .arg(table);
    // The log-in check applies only to a server database, where each user needs a log-in role of
    // their own.
    if (c.engine() == db::Engine::PostgreSQL) {
        const QStringList waiting = database::server_roles::usersWithoutLogin(c);
        // Users are joined with commas into one line, and the line is skipped when none is
        // waiting.
        if (!waiting.isEmpty())
            io.out << QStringLiteral("Users now log in to the server as themselves. These users "
                                     "have no log-in yet; set each one's password with "
                                     "\"formulary-admin user passwd NAME\": %1\n")
                          .arg(waiting.join(QStringLiteral(", ")));
    }
    return Success;
}

} // namespace

Command upgradeCommand() {
    return {QStringLiteral("upgrade"),
            QStringLiteral("TARGET"),
            1,
            QStringLiteral("Applies pending schema upgrades."),
            QStringLiteral(
                "The program upgrades an embedded database by itself; a server database only\n"
                "through this command, which holds a lock so that two upgrades never run at once.\n"
                "On a server it installs the extension pg_trgm for the search index, which\n"
                "needs CREATE on the database (the superuser or the database's owner).\n"
                "On an embedded database it fills a search index anew that names other rows\n"
                "than its table holds (\"formulary-admin check\" finds one)."),
            {},
            runUpgrade};
}

} // namespace admin
