/*
 * Tests the user-settings window, which lists users in a grid and shows four right checkboxes for
 * the selected user, and the menu command that opens it. SetUp adds two users besides the
 * logged-in pharmacist and stores one partial row for the first of them, with its drug column
 * Null. openWindow makes the pharmacist an administrator, runs Main and loads the form. The tests
 * drive the grid with mouse clicks and the search box with keys, then compare the boxes
 * (shownRights) with the stored row (storedRights). The command tests check that the mdlFormulary
 * flags take the stored rights only once the window has closed, and that a user who gets no window
 * still has their rights read again.
 */
#include "admin/frmUserSettings.h"
#include "admin/user_settings_command.h"
#include "app/Main.h"
#include "components/current_user/user_store.h"
#include "core/logged_in_run.h"
#include "core/mdlFormulary.h"
#include "platform/ui/flex_grid.h"
#include "tree/frmFormulary.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

using test_support::LoggedInRunTest;

namespace {

// The boxes in the order of the table's columns.
struct Rights {
    bool classification = false;
    bool generic = false;
    bool drug = false;
    bool otherDetails = false;
    // The defaulted comparison lets EXPECT_EQ compare all four boxes at once against a
    // brace-initialised Rights.
    bool operator==(const Rights&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print a Rights value
// in a failed assertion, instead of showing raw bytes.
void PrintTo(const Rights& r, std::ostream* os) {
    *os << "{class " << r.classification << ", generic " << r.generic << ", drug " << r.drug
        << ", other " << r.otherDetails << "}";
}

// Reads the boxes in the same order as the fields of Rights, so the result compares directly with
// a literal such as Rights{true, true, false, false}.
Rights shownRights(const frmUserSettings& form) {
    return {form.chkClassification->isChecked(), form.chkGeneric->isChecked(),
            form.chkDrug->isChecked(), form.chkOtherDetails->isChecked()};
}

// Takes a grid row counted as textMatrix counts it, with row 0 the header, and clicks the model
// row one lower in column 1. For example, clickRow(grid, 2) clicks model index (1, 1), the second
// listed user.
void clickRow(ui::FlexGrid& grid, int row) {
    const QRect cell = grid.visualRect(grid.model()->index(row - 1, 1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
}

class UserSettingsTest : public LoggedInRunTest {
protected:
    void SetUp() override {
        LoggedInRunTest::SetUp();
        // Listed by last name: Alvarez, Brown, then the pharmacist (Test).
        addPerson(QStringLiteral("E-ana"), QStringLiteral("ana"), QStringLiteral("Alvarez"));
        addPerson(QStringLiteral("E-bo"), QStringLiteral("bo"), QStringLiteral("Brown"));
        // The bound values fill the placeholders in order, so isClassification and isGeneric are
        // true, isOtherDetails is false and isDrug is Null.
        conn->execute(
            QStringLiteral("INSERT INTO inventory.tbforUserSettings"
                           " (userid, isClassification, isDrug, isGeneric, isOtherDetails)"
                           " VALUES ('E-ana', ?, NULL, ?, ?)"),
            {true, true, false});
    }

    // Every user gets the fixture's Password and the same initials and rights class. Only the code
    // and the names differ.
    void addPerson(const QString& code, const QString& userName, const QString& lastName) {
        current_user::UserRecord user;
        user.employeecode = code;
        user.username = userName;
        user.firstname = userName;
        user.lastname = lastName;
        user.initials = QStringLiteral("XX");
        user.rightsclass = QStringLiteral("AA");
        current_user::addUser(*conn, user, Password);
    }

    // The stored row of a user: -1 for a Null column; nullopt without a row.
    std::optional<std::vector<int>> storedRights(const QString& userId) {
        db::Recordset rs =
            conn->query(QStringLiteral("SELECT isClassification, isGeneric, isDrug, isOtherDetails"
                                       " FROM inventory.tbforUserSettings WHERE userid = ?"),
                        {userId});
        // A missing row is kept apart from a row of Nulls, because a user who has only been looked
        // at has no row at all.
        if (rs.eof())
            return std::nullopt;
        std::vector<int> values;
        // The values follow the SELECT order: classification, generic, drug, other details. The
        // SetUp row gives {1, 1, -1, 0}.
        for (int i = 0; i < 4; ++i)
            values.push_back(rs.field(i).isNull() ? -1 : int(rs.field(i).toBool()));
        return values;
    }

    // Opened by an administrator, whose changes the database takes.
    std::unique_ptr<frmUserSettings> openWindow() {
        // This is stored in the database before Main runs and before the form loads.
        current_user::setAdministrator(*conn, QStringLiteral("pharmacist"), true);
        Main();
        // The form is parented to mdlFormulary's main window. Form_Load then fills the grid and
        // the boxes.
        auto form = std::make_unique<frmUserSettings>(mdlFormulary.objMainWindow.get());
        form->Form_Load();
        // The form is shown so that the grid has a laid-out viewport for the mouse clicks of
        // clickRow.
        form->show();
        return form;
    }
};

} // namespace

TEST_P(UserSettingsTest, OpeningListsEveryUserAndShowsTheFirstUsersRights) {
    const auto form = openWindow();
    const ui::FlexGrid& grid = *form->flexMSH;

    EXPECT_EQ(form->windowTitle(), QStringLiteral("Form1"));
    // Three users plus the header row.
    ASSERT_EQ(grid.rows(), 4);
    EXPECT_EQ(grid.textMatrix(1, 0), QStringLiteral("E-ana"));
    EXPECT_EQ(grid.textMatrix(1, 1), QStringLiteral("Alvarez, ana"));
    EXPECT_EQ(grid.textMatrix(2, 0), QStringLiteral("E-bo"));
    EXPECT_EQ(grid.textMatrix(3, 0), QStringLiteral("E-pharmacist"));
    // The first user starts out selected, which is why the boxes show that user's stored row.
    EXPECT_EQ(grid.row(), 1);
    // A fifth of the shown grid's width, and the rest.
    EXPECT_NEAR(5 * grid.colWidth(0), grid.widthTwips(), 5);
    // The name column is exactly four times the code column. The total matches the grid's width
    // only to within 5 twips.
    EXPECT_EQ(grid.colWidth(1), 4 * grid.colWidth(0));
    // A Null right shows as a cleared box.
    EXPECT_EQ(shownRights(*form), (Rights{true, true, false, false}));
}

TEST_P(UserSettingsTest, EachClickIsStoredForTheSelectedUserCreatingTheRow) {
    const auto form = openWindow();

    clickRow(*form->flexMSH, 2);
    // The second user has no stored row, so every box shows cleared.
    EXPECT_EQ(shownRights(*form), Rights{});
    // Looking at a user writes nothing.
    EXPECT_FALSE(storedRights(QStringLiteral("E-bo")));

    form->chkDrug->click();
    // A click stores only the box that was clicked. The new row leaves the other three columns
    // Null.
    EXPECT_EQ(storedRights(QStringLiteral("E-bo")), (std::vector<int>{-1, -1, 1, -1}));
    form->chkOtherDetails->click();
    form->chkDrug->click();
    // Only the two touched columns have values: drug is back to 0 and other details is 1. The
    // untouched columns stay Null.
    EXPECT_EQ(storedRights(QStringLiteral("E-bo")), (std::vector<int>{-1, -1, 0, 1}));

    clickRow(*form->flexMSH, 1);
    EXPECT_EQ(shownRights(*form), (Rights{true, true, false, false}));
    form->chkGeneric->click();
    // The click writes 0 to generic for the first user while drug stays Null, so each click writes
    // only its own column. The other user's row is unchanged.
    EXPECT_EQ(storedRights(QStringLiteral("E-ana")), (std::vector<int>{1, 0, -1, 0}));
    EXPECT_EQ(storedRights(QStringLiteral("E-bo")), (std::vector<int>{-1, -1, 0, 1}));
}

// Each user looked at stays coloured, so that the administrator sees whom
// they have been through, until the list is read again.
TEST_P(UserSettingsTest, RowsLookedAtStayColouredUntilTheListReloads) {
    const auto form = openWindow();
    ui::FlexGrid& grid = *form->flexMSH;
    EXPECT_TRUE(grid.rowHighlighted(1)) << "the first user is shown";

    clickRow(grid, 3);
    clickRow(grid, 2);
    // Every row clicked so far stays highlighted, including the one selected at load, and not just
    // the current row.
    for (int row = 1; row <= 3; ++row)
        EXPECT_TRUE(grid.rowHighlighted(row)) << row;
    // Model row 2 is grid row 3, the row clicked first. It still carries the palette's selection
    // highlight colour.
    EXPECT_EQ(grid.model()->index(2, 1).data(Qt::BackgroundRole).value<QBrush>().color(),
              QPalette().color(QPalette::Highlight));

    // Return in the empty search box reads the whole list again. Afterwards only the first row,
    // selected anew, is highlighted.
    QTest::keyClick(form->txtSearch, Qt::Key_Return);
    EXPECT_TRUE(grid.rowHighlighted(1));
    EXPECT_FALSE(grid.rowHighlighted(2));
    EXPECT_FALSE(grid.rowHighlighted(3));
}

TEST_P(UserSettingsTest, EnterSearchesByTrimmedLastName) {
    const auto form = openWindow();
    // The first user is shown before the search, so that the cleared boxes afterwards come from
    // the matched user.
    clickRow(*form->flexMSH, 1);

    // The text has surrounding blanks and mixed case. It still matches only the second user's last
    // name.
    QTest::keyClicks(form->txtSearch, QStringLiteral("  bRo "));
    QTest::keyClick(form->txtSearch, Qt::Key_Return);

    ASSERT_EQ(form->flexMSH->rows(), 2);
    EXPECT_EQ(form->flexMSH->textMatrix(1, 0), QStringLiteral("E-bo"));
    // The single match becomes the shown user, and the boxes clear because that user has no stored
    // row.
    EXPECT_EQ(shownRights(*form), Rights{});
}

TEST_P(UserSettingsTest, WithNoUserListedTheBoxesChangeNothing) {
    const auto form = openWindow();

    QTest::keyClicks(form->txtSearch, QStringLiteral("Nobody"));
    QTest::keyClick(form->txtSearch, Qt::Key_Return);
    ASSERT_EQ(form->flexMSH->rows(), 2);
    // Even with no match the grid keeps one data row, with an empty code cell, so rows() is 2.
    EXPECT_TRUE(form->flexMSH->textMatrix(1, 0).isEmpty());
    // The boxes still show the user shown before.
    EXPECT_EQ(shownRights(*form), (Rights{true, true, false, false}));

    form->chkDrug->click();
    form->chkClassification->click();

    // After the clicks the boxes end as they were before them.
    EXPECT_EQ(shownRights(*form), (Rights{true, true, false, false}));
    // No row is created for the empty grid row.
    EXPECT_EQ(
        conn->query(QStringLiteral("SELECT userid FROM inventory.tbforUserSettings")).recordCount(),
        1);
    // The first user's row keeps its SetUp values, so the clicks were not stored for the user who
    // was shown before either.
    EXPECT_EQ(storedRights(QStringLiteral("E-ana")), (std::vector<int>{1, 1, -1, 0}));
}

// Instantiates this fixture's TEST_P cases for the database engines that the macro covers.
FORMULARY_ENGINE_TESTS(UserSettingsTest);

// The command tests reuse the same fixture under their own suite name.
class UserSettingsCommandTest : public UserSettingsTest {};

TEST_P(UserSettingsCommandTest, AdministratorsOpenTheWindowAndOwnChangesApplyAtClose) {
    // An administrator with rights class AA, the user who gets the window in this test.
    addUser(QStringLiteral("chief"), QStringLiteral("CH"), QStringLiteral("AA"), true);
    logInAs(QStringLiteral("chief"));
    Main();
    ASSERT_FALSE(mdlFormulary.isGeneric);
    bool unchangedWhileOpen = false;
    // The handler runs while the modal window is open. It edits the logged-in user's own rights
    // and records whether mdlFormulary is still untouched at that point.
    script.onModal(QStringLiteral("frmUserSettings"), [&](QDialog& d) {
        auto& form = dynamic_cast<frmUserSettings&>(d);
        ASSERT_EQ(form.flexMSH->textMatrix(3, 0), QStringLiteral("E-chief"));
        clickRow(*form.flexMSH, 3);
        form.chkGeneric->click();
        form.chkOtherDetails->click();
        unchangedWhileOpen = !mdlFormulary.isGeneric;
    });

    mnuUserSettings_Click(mainWindow());

    EXPECT_TRUE(unchangedWhileOpen);
    // After the close the flags match the two clicks. Classification and drug stay off because the
    // new user had no stored row before.
    EXPECT_TRUE(mdlFormulary.isGeneric);
    EXPECT_TRUE(mdlFormulary.isOtherDetails);
    EXPECT_FALSE(mdlFormulary.isClassification);
    EXPECT_FALSE(mdlFormulary.isDrug);
    // No message box was shown along the way.
    EXPECT_TRUE(script.messages().empty());
}

// Without the window, the command still reads the current user's rights anew.
TEST_P(UserSettingsCommandTest, OthersGetNoWindowButTheirRightsAreReadAgain) {
    addUser(QStringLiteral("chief"), QStringLiteral("CH"), QStringLiteral("BB"), true);
    struct Case {
        const char* user;
        const char* employee;
        std::size_t messages;
    };
    // The pharmacist, not made an administrator in this test, gets neither window nor message. The
    // chief, an administrator of rights class BB, gets exactly one message.
    for (const Case& c : {Case{"pharmacist", "E-pharmacist", 0}, Case{"chief", "E-chief", 1}}) {
        SCOPED_TRACE(c.user);
        logInAs(QLatin1String(c.user));
        Main();
        ASSERT_FALSE(mdlFormulary.isDrug);
        // The drug right is stored after Main, so it can reach mdlFormulary only through the
        // command reading the rights again.
        conn->execute(QStringLiteral("INSERT INTO inventory.tbforUserSettings (userid, isDrug)"
                                     " VALUES (?, ?)"),
                      {QLatin1String(c.employee), true});
        // The answer has to be queued before the command shows its message box.
        if (c.messages)
            script.answerNext(ui::Answer::OK);
        // Only the messages shown by this command are counted.
        const std::size_t before = script.messages().size();

        mnuUserSettings_Click(mainWindow());

        EXPECT_TRUE(script.modalsShown().empty());
        ASSERT_EQ(script.messages().size() - before, c.messages);
        if (c.messages) {
            EXPECT_EQ(script.messages().back().text, QStringLiteral("Not authorized!"));
        }
        EXPECT_TRUE(mdlFormulary.isDrug);
        // The flags are cleared so that the next case's ASSERT_FALSE starts from nothing.
        mdlFormulary.clear();
    }
}

FORMULARY_ENGINE_TESTS(UserSettingsCommandTest);
