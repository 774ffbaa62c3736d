/*
 * Checks that the change functions make each change for a user whose rights cover it and refuse
 * everyone else with AppError::PermissionDenied. SetUp stores four users, each with a rights
 * class, an administrator flag and a set of rights. The test then logs in as each user and runs
 * every Change, either through the user's Formulary components or directly on the user's own
 * connection. A change must return true exactly when the user is in its allowed list and must
 * throw otherwise.
 */
#include "components/current_user/user_store.h"
#include "database/atc_codes.h"
#include "database/formulary_status.h"
#include "database/hospital.h"
#include "database/other_details.h"
#include "database/user_rights.h"
#include "platform/app_error.h"
#include "support/formulary_fixture.h"
#include "support/log_in.h"

#include <functional>

// The change functions check the rights of the user they work for, on both
// engines: the server those of the log-in, the embedded database those of the
// connection's session. The windows check first; this is the second line.
namespace {

using database::Right;

// Every user gets this same password, which is used again at log-in.
const QString kPassword = QStringLiteral("rights-test secret");

struct User {
    const char* name;
    const char* rightsClass;
    bool admin;
    // The rights granted on top of the class and the flag. The list is empty for rt_admin.
    std::vector<Right> rights;
};

// rt_look_only has every right and the administrator flag but rights class BB, and no change lists
// it as allowed. So the class outweighs both the rights and the flag.
const User kUsers[] = {
    {"rt_all_four",
     "AA",
     false,
     {Right::Classification, Right::Generic, Right::Drug, Right::OtherDetails}},
    {"rt_generic_only", "AA", false, {Right::Generic}},
    {"rt_admin", "AA", true, {}},
    {"rt_look_only",
     "BB",
     true,
     {Right::Classification, Right::Generic, Right::Drug, Right::OtherDetails}},
};

struct Change {
    const char* what;
    std::vector<const char*> allowed; // the users who may
    // Makes the change as the logged-in user, given that user's Formulary and own connection. A
    // return of true means the change was made.
    std::function<bool(formulary_data::Formulary&, db::Connection&)> make;
};

class ChangeRights : public test_support::FormularyTest {
protected:
    void SetUp() override {
        FormularyTest::SetUp();
        // The ASSERT stops SetUp at the first user that cannot be added.
        for (const User& u : kUsers)
            ASSERT_TRUE(test_support::addUserWithRights(*conn, QLatin1String(u.name),
                                                        QLatin1String(u.rightsClass), u.admin,
                                                        u.rights, kPassword));
    }
};

} // namespace

TEST_P(ChangeRights, EachUserMakesOnlyTheChangesTheirRightsAllow) {
    // These identities are looked up once from the fixture, before any log-in, and shared by all
    // the cases.
    const qint64 paracetamol = fixture->generic.value(QStringLiteral("Paracetamol"));
    const database::NodeIdentity paracetamolNode = fixture->node(QStringLiteral("_2.1"));
    const database::NodeIdentity drugNode = fixture->node(QStringLiteral("_1.1.1.1"));
    const database::formulary_status::Decision withdrawn{
        database::formulary_status::Status::Withdrawn, {}, {}, QDate(2026, 10, 1), {}, {}};
    const std::vector<Change> cases = {
        {"add a classification",
         {"rt_all_four"},
         [](formulary_data::Formulary& f, db::Connection&) {
             // The key is a variable because AddClassification takes it by reference and may write
             // a free key back into it.
             QString key = QStringLiteral("_9");
             return f.Classifications.AddClassification(f.NodeFormulary.RootIdentity(), key,
                                                        QStringLiteral("Vitamins"), 0, {});
         }},
        {"add a generic name",
         {"rt_all_four", "rt_generic_only"},
         [](formulary_data::Formulary& f, db::Connection&) {
             return f.Generics.NewGeneric(QStringLiteral("Zinc"), nullptr);
         }},
        {"remove a drug",
         {"rt_all_four"},
         [](formulary_data::Formulary& f, db::Connection&) {
             return f.Drugs.DeleteDrug(QStringLiteral("PCM500"));
         }},
        {"write other details",
         {"rt_all_four"},
         [&](formulary_data::Formulary&, db::Connection& own) {
             return database::SaveOtherDetails(own, paracetamol, QStringLiteral("With food"));
         }},
        {"grant a right",
         {"rt_admin"},
         [](formulary_data::Formulary&, db::Connection& own) {
             // Grants a right to another user, which only rt_admin may do. rt_all_four, with all
             // four rights but no administrator flag, may not.
             return database::SaveUserRight(own, QStringLiteral("E-rt_generic_only"), Right::Drug,
                                            true);
         }},
        {"record a generic name's status",
         {"rt_all_four", "rt_generic_only"},
         [&](formulary_data::Formulary&, db::Connection& own) {
             // The same status save is allowed to different users on a generic name's node than on
             // a drug's node, so the check depends on the kind of node.
             return database::formulary_status::save(own, paracetamolNode, withdrawn);
         }},
        {"record a drug's status",
         {"rt_all_four"},
         [&](formulary_data::Formulary&, db::Connection& own) {
             return database::formulary_status::save(own, drugNode, withdrawn);
         }},
        {"record a generic name's ATC codes",
         {"rt_all_four", "rt_generic_only"},
         [&](formulary_data::Formulary&, db::Connection& own) {
             return database::atc_codes::save(own, paracetamol, {QStringLiteral("N02BE01")});
         }},
        {"add a restriction category",
         {"rt_admin"},
         [](formulary_data::Formulary&, db::Connection& own) {
             return database::formulary_status::addRestriction(own, QStringLiteral("Specialist")) ==
                    database::formulary_status::CategoryResult::Done;
         }},
        {"change the hospital record",
         {"rt_admin"},
         [](formulary_data::Formulary&, db::Connection& own) {
             return database::saveHospital(own, {QStringLiteral("X"), QStringLiteral("Y"), {}});
         }},
    };
    // Nothing is undone between users, so each change runs against whatever the earlier users left
    // behind, in the order of kUsers.
    for (const User& u : kUsers) {
        SCOPED_TRACE(u.name);
        // A fresh log-in for each user; as holds that user's Formulary and own connection.
        const auto as = test_support::logIn(database->target(), QLatin1String(u.name), kPassword);
        for (const Change& change : cases) {
            SCOPED_TRACE(change.what);
            const bool allowed =
                std::any_of(change.allowed.begin(), change.allowed.end(),
                            [&](const char* n) { return qstrcmp(n, u.name) == 0; });
            // A change that returns must be allowed. A refused change must surface as AppError
            // with PermissionDenied, and a change made without the right fails the next
            // expectation.
            try {
                EXPECT_TRUE(change.make(as->formulary, *as->own));
                EXPECT_TRUE(allowed) << "made without the right";
            } catch (const AppError& e) {
                EXPECT_FALSE(allowed) << e.description().toStdString();
                EXPECT_EQ(e.number(), AppError::PermissionDenied) << e.description().toStdString();
            }
        }
    }
}

// Instantiates ChangeRights for the database engines that the macro covers.
FORMULARY_ENGINE_TESTS(ChangeRights);
