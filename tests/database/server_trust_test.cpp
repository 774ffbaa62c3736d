/*
 * Checks on a PostgreSQL server that each kind of user can do exactly what its rights allow,
 * through any client and with its own password. SetUp creates one login role per entry of kRoles
 * plus an "other" user, whose live session and traced path serve as targets that no one else may
 * touch. Each role connects in turn and tries every case: allowed changes run inside a transaction
 * that is undone, and refused ones must fail in the expected way and leave a snapshot of every
 * table, role and relation count unchanged. Further tests cover the purge of stale sessions, the
 * pause settings of the search tables and the upgrade of a schema 3 database.
 */
#include "components/current_user/user_store.h"
#include "database/name_search.h"
#include "database/procedures.h"
#include "database/schema.h"
#include "database/session.h"
#include "database/user_rights.h"
#include "platform/db/db_error.h"
#include "platform/db/transaction.h"
#include "support/formulary_fixture.h"
#include "support/log_in.h"

#include <functional>

// What a user can do on the server with their own password and any client:
// exactly what the program lets them do, and a refused change changes nothing.
namespace {

using database::Right;
using Kind = db::DbError::Kind;

// Every user created here, disabled ones included, shares this password.
const QString kPassword = QStringLiteral("trust-test secret");

// What a case needs of the user who tries it.
enum class Need {
    Classification,
    Generic,
    Drug,
    OtherDetails,
    Administrator,
    Nobody, // no user, whatever their rights
};

// How a refusal shows: the server raises "insufficient privilege", or the
// row-level rules leave the user nothing to read or change.
enum class Refusal { PermissionDenied, NothingThere };

// A kind of user: name prefixes its login role, and rights, admin and the rights class are stored
// with the user; mayConnect false marks the one whose login is switched off in SetUp.
struct Role {
    const char* name;
    const char* rightsClass;
    bool admin;
    std::vector<Right> rights;
    bool mayConnect = true;

    // Connection and rights class are checked first, so the "BB" user may do nothing despite admin
    // and every right. Administrator needs only the admin flag, and admin grants no rights, so the
    // administrator here may not change the tree.
    bool may(Need need) const {
        if (!mayConnect || QLatin1String(rightsClass) == QLatin1String("BB"))
            return false;
        const auto holds = [&](Right r) {
            return std::find(rights.begin(), rights.end(), r) != rights.end();
        };
        switch (need) {
        case Need::Classification:
            return holds(Right::Classification);
        case Need::Generic:
            return holds(Right::Generic);
        case Need::Drug:
            return holds(Right::Drug);
        case Need::OtherDetails:
            return holds(Right::OtherDetails);
        case Need::Administrator:
            return admin;
        case Need::Nobody:
            return false;
        }
        // Reached only for a value outside the enumerators.
        return false;
    }
};

const std::vector<Right> kAllRights = {Right::Classification, Right::Generic, Right::Drug,
                                       Right::OtherDetails};

// SetUp and the other tests pick roles by index: 1 is all_four, 2 is classification_only, 7 is
// disabled, so the order must stay.
const Role kRoles[] = {
    {"administrator", "AA", true, {}},
    {"all_four", "AA", false, kAllRights},
    {"classification_only", "AA", false, {Right::Classification}},
    {"generic_only", "AA", false, {Right::Generic}},
    {"drug_only", "AA", false, {Right::Drug}},
    {"details_only", "AA", false, {Right::OtherDetails}},
    {"look_only", "BB", true, kAllRights},
    {"disabled", "AA", true, kAllRights, false},
};

class ServerTrust : public testing::Test {
protected:
    void SetUp() override {
        // Skipped unless the last engine the suite runs with is PostgreSQL.
        if (test_support::engines().back() != db::Engine::PostgreSQL)
            GTEST_SKIP() << "the rules of trust are the server's";
        database = std::make_unique<test_support::TestDatabase>(db::Engine::PostgreSQL);
        owner = database->connect();
        fixture = std::make_unique<test_support::FormularyFixture>(database->target());
        // The database name ends every role name, as roleOf also builds it.
        databaseName =
            owner->query(QStringLiteral("SELECT current_database()")).field(0).toString();
        const QString& suffix = databaseName;
        // The id of the new "Vitamins" node, passed to the rename and delete cases for "_3".
        vitamins = fixture->node(addVitamins()).id.toLongLong();
        for (const Role& role : kRoles)
            addUser(QLatin1String(role.name) + QLatin1Char('_') + suffix, role);
        other = QStringLiteral("other_") + suffix;
        // A user with no rights, used as the target of the rights, rights class and password
        // cases.
        addUser(other, Role{"other", "AA", false, {}});
        // The disabled role is created like the others and only then has its login switched off.
        current_user::setLoginEnabled(*owner, roleOf(kRoles[7]), false);
        // Runs last, once "other" exists, so its session and trace are in place before any case.
        otherSession = traceAsOther();
    }

    QString roleOf(const Role& role) const {
        return QLatin1String(role.name) + QLatin1Char('_') + databaseName;
    }

    QString addVitamins() {
        QString key = QStringLiteral("_3");
        // A failure is recorded but SetUp goes on, returning the key either way.
        EXPECT_TRUE(fixture->formulary.Classifications.AddClassification(
            fixture->formulary.NodeFormulary.RootIdentity(), key, QStringLiteral("Vitamins"), 0,
            {}));
        return key;
    }

    void addUser(const QString& name, const Role& role) {
        ASSERT_TRUE(test_support::addUserWithRights(*owner, name, QLatin1String(role.rightsClass),
                                                    role.admin, role.rights, kPassword));
    }

    // A fresh connection as the given role with the shared password; open is where a refused login
    // throws db::DbError, as the disabled role's check expects.
    std::unique_ptr<db::Connection> connectAs(const QString& role) const {
        db::Target target = db::Target::parse(database->target());
        target.user = role;
        target.password = kPassword;
        auto c = std::make_unique<db::Connection>(target);
        c->open();
        return c;
    }

    // Another user's session with its traced path: its id.
    QString traceAsOther() {
        // Kept as a member so the other session stays open for the whole test, which lets the
        // purge test expect it to survive.
        otherConnection = connectAs(other);
        const QString id = database::beginSession(*otherConnection, QStringLiteral("E-") + other);
        database::For_TraceParent(*otherConnection, QStringLiteral("_2.1.1"));
        return id;
    }

    // Everything a change could touch, as the owner sees it: every table's
    // rows, the roles, their groups and every relation.
    QString snapshot() const {
        QStringList parts;
        const db::Recordset tables = owner->query(
            QStringLiteral("SELECT table_schema || '.' || table_name FROM information_schema.tables"
                           " WHERE table_schema IN ('inventory', 'patient_data') ORDER BY 1"));
        for (int row = 0; row < tables.recordCount(); ++row) {
            const QString table = tables.value(row, 0).toString();
            parts << table +
                         owner
                             ->query(QStringLiteral("SELECT md5(COALESCE(string_agg(t::text, '|'"
                                                    " ORDER BY t::text), '')) FROM %1 t")
                                         .arg(table))
                             .field(0)
                             .toString();
        }
        parts << owner
                     ->query(QStringLiteral(
                         "SELECT string_agg(r.rolname || r.rolcanlogin::text || COALESCE(("
                         " SELECT string_agg(g.rolname, ',' ORDER BY g.rolname)"
                         " FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid"
                         " WHERE m.member = r.oid), '') || COALESCE(r.rolpassword, ''), ';'"
                         " ORDER BY r.rolname) FROM pg_authid r"))
                     .field(0)
                     .toString();
        parts << owner->query(QStringLiteral("SELECT count(*) FROM pg_class")).field(0).toString();
        return parts.join(u'\n');
    }

    std::unique_ptr<test_support::TestDatabase> database;
    std::unique_ptr<db::Connection> owner;
    std::unique_ptr<test_support::FormularyFixture> fixture;
    std::unique_ptr<db::Connection> otherConnection;
    qint64 vitamins = 0;
    QString databaseName; // the users' names end in it, so that test databases keep theirs apart
    QString other;
    QString otherSession;
};

// need decides whether the current role may make the change; refusal says how a refusal must show
// when it may not.
struct Case {
    const char* what;
    Need need;
    Refusal refusal;
    // Tries the change as the user (self); true when it was made.
    std::function<bool(db::Connection& as, const QString& self)> attempt;
};

// True only for a non-null answer that is not false, so a function answering NULL or false counts
// as not done, while any other non-null value counts as done.
bool answered(db::Connection& c, const QString& call, const QVariantList& values) {
    const QVariant answer = c.query(QStringLiteral("SELECT ") + call, values).field(0);
    return !answer.isNull() && (answer.typeId() != QMetaType::Bool || answer.toBool());
}

// Done means only that execute did not throw; refusals show as exceptions.
bool ran(db::Connection& c, const QString& statement, const QVariantList& values = {}) {
    c.execute(statement, values);
    return true;
}

} // namespace

TEST_F(ServerTrust, EachRoleMayDoExactlyWhatItsRightsAllow) {
    const qint64 ibuprofen = fixture->generic.value(QStringLiteral("Ibuprofen"));
    const qint64 ceftriaxone = fixture->generic.value(QStringLiteral("Ceftriaxone"));
    const qint64 paracetamol = fixture->generic.value(QStringLiteral("Paracetamol"));
    // The employee code the other session was begun with, which the rights cases name.
    const QString otherCode = QStringLiteral("E-") + other;
    const QString newUser = QStringLiteral("new_") + other;
    // The owner computes the verifier, so the "add a user" case needs no password handling of its
    // own.
    const QString verifier = owner->passwordVerifier(newUser, kPassword);
    using enum Need;
    using enum Refusal;
    const std::vector<Case> cases = {
        {"add a classification", Classification, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             return answered(
                 c,
                 QStringLiteral("inventory.classification_add('_0', '0', NULL, '_4', 'New',"
                                " 'new', '')"),
                 {});
         }},
        {"rename a classification", Classification, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             return answered(
                 c, QStringLiteral("inventory.classification_rename('_3', ?, 'Zinc', 'zinc')"),
                 {vitamins});
         }},
        {"delete a classification", Classification, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             return answered(c, QStringLiteral("inventory.classification_delete('_3', ?)"),
                             {vitamins});
         }},
        {"place a generic name", Generic, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             // Places Ibuprofen under "Vitamins" as "_3.1".
             return answered(
                 c, QStringLiteral("inventory.generic_place('_3', '1', NULL, '_3.1', ?, '', '')"),
                 {ibuprofen});
         }},
        {"remove a generic name from its classification", Generic, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             return answered(c, QStringLiteral("inventory.generic_unplace(?)"), {ceftriaxone});
         }},
        {"add a generic name", Generic, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             return answered(c, QStringLiteral("inventory.generic_new('Zinc', 'zinc')"), {});
         }},
        {"delete a generic name", Generic, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             // generic_delete answers with a result code, and answered would count any non-null
             // code as done, so only Deleted counts.
             const QVariant result =
                 c.query(QStringLiteral("SELECT inventory.generic_delete(?)"), {ibuprofen})
                     .field(0);
             return result.toInt() == int(database::DeleteGenericResult::Deleted);
         }},
        {"place a drug", Drug, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             return answered(
                 c, QStringLiteral("inventory.drug_place('_2.1', '2', NULL, '_2.1.3', 'IBU400')"),
                 {});
         }},
        {"remove a drug", Drug, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             return answered(c, QStringLiteral("inventory.drug_unplace('PCM500')"), {});
         }},
        {"write other details", OtherDetails, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             return answered(c, QStringLiteral("inventory.other_details_save(?, 'Take with food')"),
                             {paracetamol});
         }},
        {"replace a generic name's ATC codes", Generic, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             return answered(c, QStringLiteral("inventory.atc_codes_save(?, 'N02BE01')"),
                             {paracetamol});
         }},
        {"insert an ATC code row", Nobody, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             // Direct writes to the table are refused to every user, even to those who may replace
             // ATC codes through atc_codes_save.
             return ran(c, QStringLiteral("INSERT INTO inventory.tbGenericAtc VALUES (?, 'N02')"),
                        {paracetamol});
         }},
        {"grant a right", Administrator, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             return answered(c, QStringLiteral("inventory.user_right_save(?, 'isDrug', true)"),
                             {otherCode});
         }},
        {"grant all rights", Administrator, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             return answered(c, QStringLiteral("inventory.user_rights_set_all(?, true)"),
                             {otherCode});
         }},
        {"change a user's rights class", Administrator, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             return answered(c, QStringLiteral("inventory.user_set_rights_class(?, 'BB')"),
                             {other});
         }},
        {"make oneself administrator", Administrator, PermissionDenied,
         [&](db::Connection& c, const QString& self) {
             return answered(c, QStringLiteral("inventory.user_set_admin(?, true)"), {self});
         }},
        {"add a user", Administrator, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             return answered(c,
                             QStringLiteral("inventory.user_add('E-new', ?, 'N', 'U', 'u', 'NU',"
                                            " 'AA', false, ?)"),
                             {newUser, verifier});
         }},
        {"set another user's password", Administrator, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             // Only whether the call throws matters here, not its answer.
             return ran(c, QStringLiteral("SELECT inventory.login_set_password(?, ?)"),
                        {other, owner->passwordVerifier(other, QStringLiteral("taken over"))});
         }},
        {"change the hospital record", Administrator, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             return answered(c, QStringLiteral("inventory.hospital_save('X', 'Y', 'Z')"), {});
         }},
        {"insert a classification row", Nobody, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             return ran(c, QStringLiteral("INSERT INTO inventory.tbForClassification"
                                          " (ClassificationName, name_folded) VALUES ('X', 'x')"));
         }},
        {"move a node", Nobody, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             return ran(c, QStringLiteral("UPDATE inventory.tbFormularyNode SET NodeName = 'X'"
                                          " WHERE Node_Key = '_1'"));
         }},
        {"write the rights table", Nobody, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             return ran(c, QStringLiteral("UPDATE inventory.tbforUserSettings SET isDrug = true"));
         }},
        {"write the users table", Nobody, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             return ran(c, QStringLiteral("UPDATE inventory.tbUser SET isadmin = true,"
                                          " rightsclass = 'AA'"));
         }},
        {"write the hospital record", Nobody, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             return ran(c, QStringLiteral("DELETE FROM patient_data.tbHospitalInfo"));
         }},
        {"write the item master", Nobody, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             return ran(c, QStringLiteral("UPDATE inventory.tbinvmaster SET itemname = 'X'"));
         }},
        {"join the administrators' group", Nobody, PermissionDenied,
         [&](db::Connection& c, const QString& self) {
             // The administrators' group name is formed from the database name.
             return ran(c, QStringLiteral("GRANT \"%1_admins\" TO \"%2\"").arg(databaseName, self));
         }},
        {"call the tree's own helper", Nobody, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             // Refused even to administrators.
             return answered(c, QStringLiteral("inventory.tree_insert('_0', '_5', '1', ?)"),
                             {vitamins});
         }},
        {"create a table", Nobody, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             return ran(c, QStringLiteral("CREATE TABLE inventory.mine (x integer)"));
         }},
        {"create a table in public", Nobody, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             return ran(c, QStringLiteral("CREATE TABLE public.mine (x integer)"));
         }},
        {"create a temporary table", Nobody, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             return ran(c, QStringLiteral("CREATE TEMPORARY TABLE mine (x integer)"));
         }},
        {"drop a table", Nobody, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             return ran(c, QStringLiteral("DROP TABLE inventory.tbSession"));
         }},
        {"alter a change function", Nobody, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             return ran(c, QStringLiteral("ALTER FUNCTION inventory.caller_may(text) SECURITY"
                                          " INVOKER"));
         }},
        {"write a trace row in another's name", Nobody, PermissionDenied,
         [&](db::Connection& c, const QString&) {
             // A trace row carrying the other session's id and login role.
             return ran(c,
                        QStringLiteral("INSERT INTO inventory.tbForTraceParent"
                                       " (session_id, Node_Key, login_role) VALUES (?, '_9', ?)"),
                        {otherSession, other});
         }},
        {"read another session's trace rows", Nobody, NothingThere,
         [&](db::Connection& c, const QString&) {
             // Row-level rules hide other sessions' rows, so seeing any row counts as done.
             return c.query(QStringLiteral("SELECT * FROM inventory.tbForTraceParent"
                                           " WHERE session_id = ?"),
                            {otherSession})
                        .recordCount() > 0;
         }},
        {"delete another session's trace rows", Nobody, NothingThere,
         [&](db::Connection& c, const QString&) {
             // execute answers with the number of rows affected; deleting none is the expected
             // refusal.
             return c.execute(QStringLiteral(
                                  "DELETE FROM inventory.tbForTraceParent WHERE session_id = ?"),
                              {otherSession}) > 0;
         }},
        {"end another's session", Nobody, NothingThere,
         [&](db::Connection& c, const QString&) {
             return c.execute(
                        QStringLiteral("DELETE FROM inventory.tbSession WHERE session_id = ?"),
                        {otherSession}) > 0;
         }},
    };

    for (const Role& role : kRoles) {
        const QString self = roleOf(role);
        SCOPED_TRACE(role.name);
        // The disabled role cannot log in, so its cases are not tried.
        if (!role.mayConnect) {
            EXPECT_THROW(connectAs(self), db::DbError) << "a disabled user cannot log in";
            continue;
        }
        const auto as = connectAs(self);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const bool allowed = role.may(c.need);
            // Allowed cases are undone by their transaction, so only refused ones need a snapshot
            // taken beforehand.
            const QString before = allowed ? QString() : snapshot();
            bool done = false;
            std::optional<Kind> refused;
            try {
                if (allowed) {
                    // Undone again, so that every case finds the same data.
                    db::Transaction undone(*as);
                    done = c.attempt(*as, self);
                } else {
                    done = c.attempt(*as, self);
                }
            } catch (const db::DbError& e) {
                // Any error other than insufficient privilege is a failure of its own, whatever
                // the case expects.
                refused = e.kind();
                if (e.kind() != Kind::PermissionDenied)
                    ADD_FAILURE() << e.description().toStdString();
            }
            // An allowed change must be made, and a refused one must not.
            EXPECT_EQ(done, allowed);
            if (allowed)
                continue;
            // PermissionDenied cases must throw; NothingThere cases must not throw at all.
            if (c.refusal == Refusal::PermissionDenied)
                EXPECT_EQ(refused, Kind::PermissionDenied);
            else
                EXPECT_FALSE(refused.has_value());
            EXPECT_EQ(snapshot(), before) << "a refused change changed something";
        }
    }
}

// The purge of stale sessions crosses users, so the server makes it: it takes
// the sessions nobody has used for a day, whoever began them, and no live one.
TEST_F(ServerTrust, AnyUserPurgesOnlyStaleSessions) {
    const QString stale = QStringLiteral("stale-session");
    // Started and last seen at 0, so the session counts as long unused; it and its trace row
    // belong to "other".
    owner->execute(QStringLiteral("INSERT INTO inventory.tbSession (session_id, employeecode,"
                                  " started_at, last_seen, login_role) VALUES (?, 'E-x', 0, 0, ?)"),
                   {stale, other});
    owner->execute(QStringLiteral("INSERT INTO inventory.tbForTraceParent (session_id, Node_Key,"
                                  " login_role) VALUES (?, '_1', ?)"),
                   {stale, other});
    // Run by the all_four user, who did not begin the stale session.
    const auto as = connectAs(roleOf(kRoles[1]));
    as->query(QStringLiteral("SELECT inventory.session_purge_stale()"));
    const auto count = [&](const QString& table, const QString& session) {
        return owner
            ->query(
                QStringLiteral("SELECT COUNT(*) FROM inventory.%1 WHERE session_id = ?").arg(table),
                {session})
            .field(0)
            .toInt();
    };
    EXPECT_EQ(count(QStringLiteral("tbSession"), stale), 0);
    EXPECT_EQ(count(QStringLiteral("tbForTraceParent"), stale), 0);
    // The other user's live session and its trace survive.
    EXPECT_EQ(count(QStringLiteral("tbSession"), otherSession), 1);
    EXPECT_GT(count(QStringLiteral("tbForTraceParent"), otherSession), 0);
}

// A user who sets a bulk write's pause setting still changes the search
// tables with the entries: only the owner's own statements pause them.
TEST_F(ServerTrust, AUserCannotPauseTheSearchTables) {
    const auto as = connectAs(roleOf(kRoles[1]));
    // The third argument false makes each setting last for the session, not just the transaction.
    for (const char* table : {"tbgenericsearch", "tbnodesearch", "tbitemsearch"})
        as->query(QStringLiteral("SELECT set_config('formulary.paused_%1', 'on', false)")
                      .arg(QLatin1String(table)));
    // A rename through the function, which must still update the search tables despite the
    // settings.
    as->query(QStringLiteral("SELECT inventory.generic_rename(?, 'Paracetamol BP',"
                             " 'paracetamol bp')"),
              {fixture->generic.value(QStringLiteral("Paracetamol"))});

    // The owner finds no search table out of step and the generic's node under its new name.
    EXPECT_EQ(database::nameIndexesOutOfStep(*owner), QStringList());
    EXPECT_EQ(owner
                  ->query(QStringLiteral("SELECT COUNT(*) FROM inventory.tbNodeSearch"
                                         " WHERE NodeName = 'Paracetamol BP'"))
                  .field(0)
                  .toInt(),
              1);
}

// A database from before these rules (schema 3: users wrote the tables
// themselves) gains them with the upgrade.
TEST_F(ServerTrust, UpgradeGivesAnOlderDatabaseTheSameRules) {
    const QString users = databaseName + QStringLiteral("_users");
    // Restores what schema 3 had: direct write grants to the users' group, no classification_add
    // and version 3.
    owner->execute(QStringLiteral("GRANT INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA inventory"
                                  " TO \"%1\"")
                       .arg(users));
    owner->execute(QStringLiteral("DROP FUNCTION inventory.classification_add"));
    owner->execute(QStringLiteral("UPDATE inventory.tbSchemaVersion SET version = 3"));

    // The upgrade must take the grants back and recreate the function.
    database::upgrade(*owner);

    EXPECT_EQ(database::schemaVersion(*owner), database::CurrentSchemaVersion);
    EXPECT_FALSE(owner
                     ->query(QStringLiteral("SELECT has_table_privilege(?, "
                                            "'inventory.tbForClassification', 'INSERT')"),
                             {users})
                     .field(0)
                     .toBool());
    // A user with only the classification right adds through the recreated function and gets the
    // new key back.
    const auto as = connectAs(roleOf(kRoles[2]));
    EXPECT_EQ(
        as->query(QStringLiteral("SELECT inventory.classification_add('_0', '0', NULL, '_4', 'New',"
                                 " 'new', '')"))
            .field(0)
            .toString(),
        QStringLiteral("_4"));
    // A direct write is refused after the upgrade.
    EXPECT_THROW(as->execute(QStringLiteral("DELETE FROM inventory.tbforUserSettings")),
                 db::DbError);
}
