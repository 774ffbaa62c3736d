/*
 * Implements "init", which creates a formulary database with its first administrator. runInit
 * parses the target, builds the administrator from options and obtains the password before opening
 * any connection, so errors in these stop the command before the database is touched. It then
 * opens the target, refuses one that already has users, brings the schema to current, and adds the
 * user with all rights inside one transaction. initCommand appends the shared user-detail options
 * after --user and --password-file.
 */
#include "commands.h"

#include "content/setup.h"
#include "database/schema.h"
#include "database/user_rights.h"
#include "platform/app_error.h"
#include "platform/db/transaction.h"

namespace admin {

namespace {

// The first administrator, unless options say otherwise.
current_user::UserRecord defaultAdministrator() {
    // These values are the fallback passed to userFromOptions; a detail option given on the
    // command line takes their place.
    current_user::UserRecord user;
    user.firstname = QStringLiteral("Formulary");
    user.lastname = QStringLiteral("Administrator");
    user.employeecode = QStringLiteral("ADMIN");
    user.rightsclass = QStringLiteral("AA");
    user.isadmin = true;
    return user;
}

// listUsers is reached only when the schema version is above 0; a database at version 0 passes
// straight through.
void requireNoUsers(db::Connection& c) {
    if (database::schemaVersion(c) > 0 && !current_user::listUsers(c).empty())
        throw AppError(
            AppError::InvalidArgument,
            QStringLiteral("The database %1 has users already; it was set up before. Use "
                           "\"formulary-admin upgrade\" and \"formulary-admin user\".")
                .arg(c.target().display()),
            QStringLiteral("formulary-admin init"));
}

int runInit(const Arguments& args, AdminIo& io) {
    const db::Target target = db::Target::parse(args.at(0));
    // The user name comes from --user, defaulting to "admin"; the other fields come from the
    // detail options, else defaultAdministrator.
    const current_user::UserRecord admin = userFromOptions(
        args, args.value(QStringLiteral("user"), QStringLiteral("admin")), defaultAdministrator());
    const QString password = newPassword(args, io, admin.username);

    db::Connection c(target);
    c.open(true);
    requireNoUsers(c);
    // The schema is upgraded before the transaction, so addUser and SetAllRights write into a
    // current schema.
    database::upgrade(c);
    {
        // Adding the user and granting the rights share one transaction, committed only after both
        // have succeeded.
        db::Transaction t(c);
        current_user::addUser(c, admin, password);
        // The first user builds the formulary: all four rights.
        if (!database::SetAllRights(c, admin.employeecode, true))
            throw AppError(AppError::Database,
                           QStringLiteral("The database refused the administrator's rights."),
                           QStringLiteral("formulary-admin init"));
        t.commit();
    }
    io.out << QStringLiteral("Created the formulary database %1 with the administrator \"%2\".\n")
                  .arg(target.display(), admin.username);
    // Only a PostgreSQL target gets the log-in note; an embedded folder target prints just the
    // first line.
    if (target.engine == db::Engine::PostgreSQL)
        io.out << QStringLiteral("Each user logs in to the server as themselves; workstations "
                                 "use a URL without a password.\n");
    return Success;
}

} // namespace

Command initCommand() {
    Command command{
        QStringLiteral("init"),
        QStringLiteral("TARGET"),
        1,
        QStringLiteral("Creates an empty formulary database with one administrator."),
        QStringLiteral(
            "TARGET is a folder (embedded database, created when missing) or a\n"
            "postgresql://user@host/database URL. On a server, run it as the server's\n"
            "superuser (or a role with CREATEROLE, for the set-up only): the schema\n"
            "belongs to that role, each user becomes a log-in role of the server, and\n"
            "only the formulary's users may connect; the search index needs the\n"
            "extension pg_trgm, installed with CREATE on the database. The administrator\n"
            "has all four rights. The password is asked twice on the terminal unless\n"
            "--password-file is given."),
        {{QStringLiteral("user"), QStringLiteral("NAME"),
          QStringLiteral("The administrator's user name (default: admin).")},
         passwordFileOption()},
        runInit};
    // The user-detail options are moved from the returned vector onto the end of the command's
    // options.
    for (Option& option : userDetailOptions())
        command.options.push_back(std::move(option));
    return command;
}

} // namespace admin
