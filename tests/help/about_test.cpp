#include "components/current_user/current_user.h"
#include "help/frmAbout.h"
#include "installation.h"
#include "platform/db/target.h"
#include "tree/frmFormulary.h"
#include "tree/main_window_test.h"

#include <QLabel>

using test_support::MainWindowTest;

namespace {

class AboutTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        current_user::setApplicationIdentity();
    }

    struct Shown {
        QString version;
        QString database;
        bool hasIcon = false;
    };

    Shown chooseAbout(frmFormulary& w) {
        Shown shown;
        script.onModal(QStringLiteral("frmAbout"), [&](QDialog& dialog) {
            auto& about = static_cast<frmAbout&>(dialog);
            shown.version = about.lblVersion->text();
            shown.database = about.lblDatabase->text();
            shown.hasIcon = !about.imgIcon->pixmap().isNull();
        });
        EXPECT_TRUE(test_support::chooseFromMenus(*w.mnuAbout));
        settle();
        return shown;
    }
};

} // namespace

// "&Help" > "&About" shows the version CMake gave and the database of the
// run, without the password the user logged in with.
TEST_P(AboutTest, HelpAboutShowsVersionAndDatabaseInUse) {
    const Shown shown = chooseAbout(open());
    EXPECT_EQ(shown.version, QStringLiteral("Version " FORMULARY_VERSION));
    EXPECT_TRUE(shown.hasIcon);
    const db::Target target = db::Target::parse(database->target());
    if (GetParam() == db::Engine::SQLite) {
        EXPECT_TRUE(shown.database.contains(QStringLiteral("SQLite")))
            << shown.database.toStdString();
        EXPECT_TRUE(shown.database.endsWith(target.folder)) << shown.database.toStdString();
    } else {
        const QString seen = QStringLiteral("postgresql://pharmacist@%1:%2/%3")
                                 .arg(target.host)
                                 .arg(target.port)
                                 .arg(target.database);
        EXPECT_TRUE(shown.database.contains(seen)) << shown.database.toStdString();
        EXPECT_FALSE(shown.database.contains(Password)) << shown.database.toStdString();
    }
    EXPECT_FALSE(script.exitCode());
}

FORMULARY_ENGINE_TESTS(AboutTest);

// A password written into the address never reaches the box.
TEST(About, ServerAddressShowsWithoutItsPassword) {
    frmAbout about;
    about.Form_Load(
        db::Target::parse(QStringLiteral("postgresql://jsmith:s3cret@dbhost/formulary")));
    EXPECT_TRUE(about.lblDatabase->text().contains(
        QStringLiteral("postgresql://jsmith@dbhost:5432/formulary")))
        << about.lblDatabase->text().toStdString();
    EXPECT_FALSE(about.lblDatabase->text().contains(QStringLiteral("s3cret")));
}
