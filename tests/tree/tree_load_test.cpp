/*
 * Tests loading the formulary tree into the main window; each test runs once per database engine,
 * which GetParam supplies. Each test opens the window through fixture helpers, clicks nodes by key
 * and then checks child keys, texts, pictures, expansion and the progress windows that
 * ProgressWatch records. A ProgressWatch is made before open() so that it also records the opening
 * load. Beyond plain loading, the tests cover the FindInProgress flag, Load All, Refresh, a
 * look-only user, NodeFound's errors and the error reports after the database is lost.
 * EmptyTreeTest starts the program on a database that holds no formulary.
 */
#include "main_window_test.h"

#include "app/Main.h"
#include "core/mdlFormulary.h"
#include "database/procedures.h"
#include "platform/app_error.h"
#include "platform/db/connection.h"
#include "platform/ui/keyed_tree.h"
#include "platform/ui/panel_status_bar.h"
#include "tree/frmFormulary.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <functional>
#include <vector>

using test_support::MainWindowTest;
using test_support::ProgressWatch;

namespace {

// QApplication::allWidgets also lists hidden widgets, so false here means no widget named frmLoad
// exists any more, not merely that it is hidden.
bool progressWindowExists() {
    for (const QWidget* w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String("frmLoad"))
            return true;
    return false;
}

// The database goes away under the run: a server ends the run's sessions,
// the embedded database's files are closed.
void loseDatabase(db::Engine engine, db::Connection& superuser) {
    // Both connections the running program holds are cut. On SQLite each one is closed. On
    // PostgreSQL each session is terminated from the superuser connection.
    for (db::Connection* c : {&mdlFormulary.objFormulary->connection(),
                              &mdlFormulary.objCurrentUser->sqlconnection()}) {
        if (engine == db::Engine::SQLite) {
            c->close();
            continue;
        }
        // pg_backend_pid names the session of the connection that runs it, so it must be read on
        // the program's own connection and not on the superuser's.
        const QVariant pid = c->query(QStringLiteral("SELECT pg_backend_pid()")).field(0);
        // With a timeout, pg_terminate_backend waits up to 2000 ms for the session to end and
        // returns true only if it did. A failed ASSERT in this void helper returns from the helper
        // only.
        ASSERT_TRUE(superuser.query(QStringLiteral("SELECT pg_terminate_backend(?, 2000)"), {pid})
                        .field(0)
                        .toBool());
    }
}

} // namespace

class TreeLoadTest : public MainWindowTest {};

// Opening reads the root and its direct children only; deeper levels wait until a node is clicked.
TEST_P(TreeLoadTest, OpeningReadsTheFirstLevelWithTheProgressWindow) {
    ProgressWatch progress;
    frmFormulary& w = open();

    QTreeWidgetItem* root = node(QStringLiteral("_0"));
    ASSERT_NE(root, nullptr);
    // Node positions count from 1, so nodeAt(1) is the first node, the root.
    EXPECT_EQ(w.treFormulary->nodeAt(1), root);
    EXPECT_EQ(root->text(0), QStringLiteral("All Classification"));
    EXPECT_EQ(ui::KeyedTree::imageOf(root), QStringLiteral("smile"));
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(childKeys(QStringLiteral("_0")), (QStringList{"_1", "_2"}));
    EXPECT_EQ(node(QStringLiteral("_1"))->text(0), QStringLiteral("Anti-infective medicines"));
    EXPECT_EQ(ui::KeyedTree::imageOf(node(QStringLiteral("_1"))), QStringLiteral("bookclose"));
    // _1 has children in the database, but none are read until it is clicked.
    EXPECT_EQ(node(QStringLiteral("_1"))->childCount(), 0);

    // There is one progress window, for the opening load; its maximum and last value of 2 match
    // the two first-level rows _1 and _2.
    ASSERT_EQ(progress.shown().size(), 1u);
    EXPECT_EQ(progress.shown()[0].title, QStringLiteral("Loading All Classifications..."));
    EXPECT_EQ(progress.shown()[0].maximum, 2);
    EXPECT_EQ(progress.shown()[0].lastValue, 2);
    // The load removes its progress window once it is done.
    EXPECT_FALSE(progressWindowExists());
    EXPECT_FALSE(mdlFormulary.FindInProgress);
    EXPECT_EQ(w.pos(), QPoint(0, 0));
    // Nothing is selected: only a classification can be added.
    EXPECT_EQ(test_support::commandStates(w), "+++--+--");
}

// _1 is clicked twice; the second click must neither read its children again nor show a progress
// window.
TEST_P(TreeLoadTest, OpeningANodeReadsItsChildrenOnceAndDrugsCarryTheirItem) {
    ProgressWatch progress;
    open();
    click(QStringLiteral("_1"));
    click(QStringLiteral("_1.1"));
    click(QStringLiteral("_1.1.1"));
    click(QStringLiteral("_1")); // opened already: nothing read

    EXPECT_EQ(childKeys(QStringLiteral("_1")), (QStringList{"_1.1", "_1.2"}));
    EXPECT_EQ(ui::KeyedTree::imageOf(node(QStringLiteral("_1.2"))), QStringLiteral("capsule"));
    QTreeWidgetItem* drug = node(QStringLiteral("_1.1.1.2"));
    ASSERT_NE(drug, nullptr);
    EXPECT_EQ(drug->text(0), QStringLiteral("Amoxicillin 250 mg/5 mL suspension"));
    EXPECT_EQ(ui::KeyedTree::imageOf(drug), QStringLiteral("tablet"));
    // The tag of a drug node holds its stock item's id.
    EXPECT_EQ(ui::KeyedTree::tagOf(drug), QStringLiteral("AMX250S"));
    EXPECT_TRUE(node(QStringLiteral("_1.1"))->isExpanded());

    // There are four titles: the opening load, then one for each of the three first clicks. The
    // repeated click on _1 adds none.
    std::vector<QString> titles;
    for (const auto& shown : progress.shown())
        titles.push_back(shown.title);
    EXPECT_EQ(titles, (std::vector<QString>{"Loading All Classifications...",
                                            "Loading Anti-infective medicines",
                                            "Loading Antibacterials", "Loading Amoxicillin"}));
    // The second window, for _1, counts from 0 to 2, one step for each of its two children.
    EXPECT_EQ(progress.shown()[1].maximum, 2);
    EXPECT_EQ(progress.shown()[1].firstValue, 0);
    EXPECT_EQ(progress.shown()[1].lastValue, 2);
}

// A node with no children stays closed, and its load shows no progress window.
TEST_P(TreeLoadTest, ANodeWithNothingUnderItStaysClosedAndShowsNoProgress) {
    ProgressWatch progress;
    open();
    click(QStringLiteral("_1"));
    click(QStringLiteral("_1.2")); // Ceftriaxone has no drugs

    EXPECT_EQ(node(QStringLiteral("_1.2"))->childCount(), 0);
    EXPECT_FALSE(node(QStringLiteral("_1.2"))->isExpanded());
    // There are two windows: the opening load and the click on _1. The click on _1.2 adds none.
    EXPECT_EQ(progress.shown().size(), 2u);
}

// The window counts are taken relative to atOpening, so any window shown by the opening load does
// not affect the checks.
TEST_P(TreeLoadTest, FindInProgressHidesTheProgressWindowOnceAndIsClearedByAnyLoad) {
    // More rows than the bar's design maximum of 100.
    for (int i = 0; i < 101; ++i)
        addClassification(QStringLiteral("_2"), QStringLiteral("Pain class %1").arg(i));
    ProgressWatch progress;
    frmFormulary& w = open();
    const std::size_t atOpening = progress.shown().size();

    // With the flag set, loading _2's 102 rows shows no progress window, and the flag is cleared
    // afterwards.
    mdlFormulary.FindInProgress = true;
    click(QStringLiteral("_2"));
    // 102 = the 101 classifications added above plus the one child _2 already had.
    EXPECT_EQ(node(QStringLiteral("_2"))->childCount(), 102);
    EXPECT_EQ(progress.shown().size(), atOpening);
    EXPECT_FALSE(mdlFormulary.FindInProgress);
    EXPECT_FALSE(progressWindowExists());

    mdlFormulary.FindInProgress = true;
    // A node with nothing under it loads 0 rows, yet the load still clears the flag.
    EXPECT_EQ(w.LoadTreeView(QStringLiteral("_1.2"), QStringLiteral("Ceftriaxone"), false), 0);
    EXPECT_FALSE(mdlFormulary.FindInProgress);

    // The flag was cleared, so this load shows a progress window again: atOpening + 1.
    click(QStringLiteral("_1")); // the next load shows it again
    EXPECT_EQ(progress.shown().size(), atOpening + 1);
}

// Such an entry can no longer be stored, but one stored earlier must still be
// seen, renamed and deleted.
TEST_P(TreeLoadTest, AnEntryStoredWithABlankNameShowsUnderAPlaceholder) {
    // addClassification returns the new node's key, which is kept so the node can be found once
    // its name is blank.
    const QString blank = addClassification(QStringLiteral("_0"), QStringLiteral("Stored earlier"));
    // As before the database refused such names.
    conn->execute(
        GetParam() == db::Engine::SQLite
            ? QStringLiteral("DROP TRIGGER inventory.tbForClassification_name_not_blank_UPDATE")
            : QStringLiteral("ALTER TABLE inventory.tbForClassification"
                             " DROP CONSTRAINT tbForClassification_name_not_blank"));
    // Both the classification row and its tree node are given a name of three blanks, so the blank
    // name shows up wherever the tree reads it.
    conn->execute(QStringLiteral("UPDATE inventory.tbForClassification SET ClassificationName = ?"
                                 " WHERE ClassificationName = ?"),
                  {QStringLiteral("   "), QStringLiteral("Stored earlier")});
    conn->execute(
        QStringLiteral("UPDATE inventory.tbFormularyNode SET NodeName = ? WHERE Node_Key = ?"),
        {QStringLiteral("   "), blank});
    ProgressWatch progress;
    frmFormulary& w = open();

    // The blank entry is kept as a third first-level node after _1 and _2; it is not dropped.
    EXPECT_EQ(childKeys(QStringLiteral("_0")), (QStringList{"_1", "_2", blank}));
    EXPECT_EQ(node(blank)->text(0), QStringLiteral("(no name)"));
    ASSERT_EQ(progress.shown().size(), 1u);
    // The opening load counts three first-level rows now, the blank entry included.
    EXPECT_EQ(progress.shown()[0].lastValue, 3);

    click(blank);
    // Rename opens an inline QLineEdit inside the tree; the editor is reached as the tree's child.
    ASSERT_TRUE(test_support::chooseFromMenus(*w.mnuRename));
    QLineEdit* editor = w.treFormulary->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // Selecting all first makes the typed name replace the placeholder text rather than add to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Vitamins"));
    QTest::keyClick(editor, Qt::Key_Return);
    // settle lets the queued events run before the stored name and the node text are checked.
    settle();
    EXPECT_EQ(storedName(blank), QStringLiteral("Vitamins"));
    EXPECT_EQ(node(blank)->text(0), QStringLiteral("Vitamins"));
}

TEST_P(TreeLoadTest, LoadAllAsksFirstAndRebuildsTheWholeTree) {
    ProgressWatch progress;
    frmFormulary& w = open();
    click(QStringLiteral("_2"));
    const std::size_t before = progress.shown().size();

    // Answering No leaves the tree untouched: no new progress window, and _2 is still open.
    script.answerNext(ui::Answer::No);
    w.mnuLoadAll->trigger();
    EXPECT_EQ(progress.shown().size(), before);
    EXPECT_TRUE(node(QStringLiteral("_2"))->isExpanded());

    script.answerNext(ui::Answer::Yes);
    w.mnuLoadAll->trigger();
    // Two messages: the question answered No, then the one answered Yes, which is the one checked
    // here.
    ASSERT_EQ(script.messages().size(), 2u);
    const ui::MessageShown& asked = script.messages()[1];
    EXPECT_EQ(asked.text, QStringLiteral("This may take some time.  Do you want to continue?"));
    EXPECT_EQ(asked.title, QStringLiteral("MESSAGE"));
    EXPECT_EQ(asked.buttons, ui::Buttons::YesNo);
    EXPECT_EQ(asked.icon, ui::Icon::Question);

    // The whole tree is read at once, 11 nodes in all, and the drug nodes carry their item tags.
    EXPECT_EQ(w.treFormulary->nodeCount(), 11);
    EXPECT_EQ(ui::KeyedTree::tagOf(node(QStringLiteral("_2.1.1"))), QStringLiteral("PCM500"));
    EXPECT_TRUE(node(QStringLiteral("_0"))->isExpanded());
    // After the rebuild only the root is open; _2, which was open before, comes back closed.
    EXPECT_FALSE(node(QStringLiteral("_2"))->isExpanded());
    QTreeWidgetItem* opened = node(QStringLiteral("_1"));
    // The icon's cacheKey tells pictures apart, so a different key after expanding shows the
    // picture changed.
    const qint64 closedPicture = opened->icon(0).cacheKey();
    opened->setExpanded(true); // an open classification shows the open book
    EXPECT_NE(opened->icon(0).cacheKey(), closedPicture);
    ASSERT_EQ(progress.shown().size(), before + 1);
    EXPECT_EQ(progress.shown().back().title, QStringLiteral("Loading Formulary Structure..."));
    EXPECT_EQ(progress.shown().back().maximum, 10);
    EXPECT_EQ(progress.shown().back().lastValue, 10);
}

// A classification is added behind the window's back; Refresh must then show it as _3.
TEST_P(TreeLoadTest, RefreshReadsTheFirstLevelAgain) {
    frmFormulary& w = open();
    click(QStringLiteral("_1"));
    addClassification(QStringLiteral("_0"), QStringLiteral("Vitamins"));

    w.mnuRefresh->trigger();

    EXPECT_EQ(childKeys(QStringLiteral("_0")), (QStringList{"_1", "_2", "_3"}));
    // Children read under _1 before the refresh are gone afterwards; only the first level is read
    // again.
    EXPECT_EQ(node(QStringLiteral("_1"))->childCount(), 0);
    EXPECT_EQ(w.staFormulary->Panels(1).text(),
              QStringLiteral("Choose an entry and right click for options."));
}

// setRights(..., true) on "viewer" gives the look-only user whose window is checked below.
TEST_P(TreeLoadTest, ALookOnlyUserSeesTheTreeWithEditingDisabled) {
    addUser(QStringLiteral("viewer"), QStringLiteral("VW"), QStringLiteral("BB"));
    setRights(QStringLiteral("viewer"), true);
    frmFormulary& w = open(QStringLiteral("viewer"));

    // The toolbar and every editing command are disabled; Find stays enabled.
    EXPECT_FALSE(w.tbFormulary->isEnabled());
    EXPECT_FALSE(w.mnuNew->menuAction()->isEnabled());
    EXPECT_FALSE(w.mnuDelete->isEnabled());
    EXPECT_FALSE(w.mnuRename->isEnabled());
    EXPECT_FALSE(w.mnuBuildFile->menuAction()->isEnabled());
    EXPECT_TRUE(w.mnuFind->menuAction()->isEnabled());
    EXPECT_TRUE(mdlFormulary.isClassification);

    // A look-only user can still open nodes and read their children.
    click(QStringLiteral("_1"));
    EXPECT_EQ(childKeys(QStringLiteral("_1")), (QStringList{"_1.1", "_1.2"}));
}

TEST_P(TreeLoadTest, NodeFoundAsksTheServerAndNamesItselfInErrors) {
    frmFormulary& w = open();
    // NodeFound is true only for a stored key. The quoted text and the empty key are looked up as
    // plain values and found nowhere.
    EXPECT_TRUE(w.NodeFound(QStringLiteral("_1.1.1")));
    EXPECT_FALSE(w.NodeFound(QStringLiteral("_9")));
    EXPECT_FALSE(w.NodeFound(QStringLiteral("_1' OR '1'='1")));
    EXPECT_FALSE(w.NodeFound(QString()));

    // Renaming the node table makes every lookup on it fail.
    conn->execute(QStringLiteral("ALTER TABLE inventory.tbFormularyNode RENAME TO tbGone"));
    db::Connection& c = mdlFormulary.objCurrentUser->sqlconnection();
    long number = 0;
    // The error number that the procedure raises on its own is captured, so the window's error can
    // be compared with it.
    try {
        database::For_FoundNode(c, QStringLiteral("_1"));
    } catch (const AppError& error) {
        number = error.number();
    }
    // NodeFound passes on the same number and description but names itself as the source.
    try {
        w.NodeFound(QStringLiteral("_1"));
        FAIL() << "no error";
    } catch (const AppError& error) {
        EXPECT_EQ(error.source(), QStringLiteral("frmFormulary.NodeFound"));
        EXPECT_EQ(error.number(), number);
        EXPECT_TRUE(
            error.description().contains(QStringLiteral("tbFormularyNode"), Qt::CaseInsensitive))
            << error.description().toStdString();
    }
}

// The general error report names the routine of the window that met the
// failure, never the layer below it.
TEST_P(TreeLoadTest, ALostDatabaseIsReportedWithTheRoutineThatMetIt) {
    // Each case has a label for the trace, a step run before the database is lost, the action that
    // meets the failure, and the routine the report must name.
    struct Case {
        const char* what;
        std::function<void()> before;
        std::function<void(frmFormulary&)> act;
        QString source;
    };
    const std::vector<Case> cases{
        {"a node opened", [] {}, [&](frmFormulary&) { click(QStringLiteral("_1")); },
         QStringLiteral("frmFormulary.LoadTreeView")},
        {"Refresh Tree", [] {},
         [](frmFormulary& w) { ASSERT_TRUE(test_support::chooseFromMenus(*w.mnuRefresh)); },
         QStringLiteral("frmFormulary.LoadTreeView")},
        {"a right click on an open node", [&] { click(QStringLiteral("_1")); },
         [&](frmFormulary&) { pressRight(QStringLiteral("_1")); },
         QStringLiteral("frmFormulary.treFormulary_RightClick")},
    };
    // Each case opens the window anew, then loses the database after its setup step and before its
    // action.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmFormulary& w = open();
        c.before();
        loseDatabase(GetParam(), *conn);
        const std::size_t before = script.messages().size();
        // OK answers the single error report the action must raise.
        script.answerNext(ui::Answer::OK);
        c.act(w);

        ASSERT_EQ(script.messages().size(), before + 1);
        const QString report = script.messages().back().text;
        // The report must start with "Error <NotConnected>" and a blank line, and end with a blank
        // line and "Source: <routine>".
        EXPECT_TRUE(report.startsWith(QStringLiteral("Error %1\n\n").arg(AppError::NotConnected)))
            << report.toStdString();
        EXPECT_TRUE(report.endsWith(QStringLiteral("\n\nSource: ") + c.source))
            << report.toStdString();
    }
}

// The fixture's tests are registered through FORMULARY_ENGINE_TESTS; GetParam gives each run its
// engine.
FORMULARY_ENGINE_TESTS(TreeLoadTest);

// A database with no formulary at all.
class EmptyTreeTest : public test_support::LoggedInRunTest {};

// Main() starts the whole program; with no formulary there is nothing to read, so no progress
// window appears.
TEST_P(EmptyTreeTest, OnlyTheRootAndClickingItSaysNoData) {
    ProgressWatch progress;
    Main();
    ASSERT_TRUE(mdlFormulary.objMainWindow);
    frmFormulary& w = mainWindow();
    ASSERT_EQ(w.treFormulary->nodeCount(), 1);
    EXPECT_TRUE(w.treFormulary->nodeAt(1)->isExpanded());
    EXPECT_TRUE(progress.shown().empty());

    w.mnuExit->setVisible(false); // as a right-click menu leaves it
    script.answerNext(ui::Answer::OK);
    // Clicking the lone root answers with a "No data!" message. It adds no node and leaves the
    // hidden Exit item hidden.
    w.treFormulary_NodeClick(w.treFormulary->nodeAt(1));

    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text, QStringLiteral("No data!"));
    EXPECT_EQ(script.messages()[0].title, QStringLiteral("MESSAGE"));
    EXPECT_EQ(script.messages()[0].icon, ui::Icon::Information);
    EXPECT_EQ(w.treFormulary->nodeCount(), 1);
    EXPECT_FALSE(w.mnuExit->isVisible());
    EXPECT_TRUE(progress.shown().empty());
}

FORMULARY_ENGINE_TESTS(EmptyTreeTest);
