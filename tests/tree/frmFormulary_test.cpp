/*
 * Parameterized tests of the formulary main window shell, instantiated through
 * FORMULARY_ENGINE_TESTS. Each test opens the window with Main(), checks that
 * mdlFormulary.objMainWindow is set, and then works on the window returned by mainWindow(). They
 * check the Formulary menu's last items, the status bar panels, every menu item's caption,
 * shortcut and parent menu, and which commands the toolbar buttons reach. One test closes the
 * window by two routes and counts rows in inventory.tbSession to show that a session exists while
 * the window is open and is gone after it closes.
 */
#include "app/Main.h"
#include "core/logged_in_run.h"
#include "core/mdlFormulary.h"
#include "platform/ui/panel_status_bar.h"
#include "tree/frmFormulary.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <functional>

using test_support::LoggedInRunTest;

class frmFormularyTest : public LoggedInRunTest {
protected:
    // Counts every row in inventory.tbSession; the "n" alias is the name field() reads back, so 1
    // after Main() and 0 after unloading track the logged-in session.
    qint64 sessions() {
        return conn->query(QStringLiteral("select count(*) as n from inventory.tbSession"))
            .field(QStringLiteral("n"))
            .toLongLong();
    }
};

TEST_P(frmFormularyTest, ShellHasTheNamedMenuAndStatusPanels) {
    Main();
    // Stops the test before mainWindow() is used if Main() left objMainWindow unset.
    ASSERT_TRUE(mdlFormulary.objMainWindow);
    frmFormulary& window = mainWindow();

    auto* mnuPopup = window.findChild<QMenu*>(QStringLiteral("mnuPopup"));
    ASSERT_NE(mnuPopup, nullptr);
    EXPECT_EQ(mnuPopup->title(), QStringLiteral("&Formulary"));
    EXPECT_TRUE(window.menuBar()->actions().contains(mnuPopup->menuAction()));
    // E&xit ends the original items; History and Formulary Status follow
    // them after a separator.
    const QList<QAction*> items = mnuPopup->actions();
    // Five items are the least needed, because the checks below index back from the end as far as
    // size() - 5.
    ASSERT_GE(items.size(), 5);
    // Indexing from the end keeps these checks valid however many items come before the separator
    // that precedes E&xit.
    EXPECT_TRUE(items[items.size() - 5]->isSeparator());
    EXPECT_EQ(items[items.size() - 4]->objectName(), QStringLiteral("mnuExit"));
    EXPECT_EQ(items[items.size() - 4]->text(), QStringLiteral("E&xit"));
    EXPECT_TRUE(items[items.size() - 3]->isSeparator());
    EXPECT_EQ(items[items.size() - 2]->objectName(), QStringLiteral("mnuHistory"));
    EXPECT_EQ(items.last()->objectName(), QStringLiteral("mnuStatus"));

    // Panels() takes 1-based positions, so a count of 5 makes Panels(5) the last panel.
    ASSERT_EQ(window.staFormulary->panelCount(), 5);
    EXPECT_EQ(window.staFormulary->Panels(2).text(), QStringLiteral("PL"));
    // Insert follows the key; the lock keys cannot be read without X11.
    EXPECT_EQ(window.staFormulary->Panels(3).text(), QStringLiteral("INS"));
    // The INS panel keeps its text and shows the key state by being enabled: it starts off, and
    // each Insert press toggles it, so two presses bring it back to off.
    EXPECT_FALSE(window.staFormulary->Panels(3).isEnabled());
    QTest::keyClick(window.windowHandle(), Qt::Key_Insert);
    EXPECT_TRUE(window.staFormulary->Panels(3).isEnabled());
    QTest::keyClick(window.windowHandle(), Qt::Key_Insert);
    EXPECT_FALSE(window.staFormulary->Panels(3).isEnabled());
    // Panels 4 and 5 are expected to carry no text at all after start-up.
    EXPECT_EQ(window.staFormulary->Panels(4).text(), QString());
    EXPECT_EQ(window.staFormulary->Panels(5).text(), QString());
}

TEST_P(frmFormularyTest, ExitAndCloseBoxReleaseBothComponents) {
    // Each route pairs a trace label with the action that unloads the window, so both routes go
    // through the same assertions.
    const std::vector<std::pair<const char*, std::function<void(frmFormulary&)>>> routes{
        {"E&xit", [](frmFormulary& w) { w.mnuExit->trigger(); }},
        {"close box", [](frmFormulary& w) { w.close(); }},
    };
    for (const auto& [route, unload] : routes) {
        SCOPED_TRACE(route);
        // Logging in on every pass gives each route its own session, and clear() at the end of the
        // pass resets mdlFormulary so the next Main() starts from nothing.
        logInAs(QStringLiteral("pharmacist"));
        Main();
        ASSERT_TRUE(mdlFormulary.objMainWindow);
        EXPECT_EQ(sessions(), 1);

        unload(mainWindow());

        EXPECT_FALSE(mainWindow().isVisible());
        // Unloading must also release the current user and the formulary held in mdlFormulary, not
        // only hide the window.
        EXPECT_FALSE(mdlFormulary.objCurrentUser);
        EXPECT_FALSE(mdlFormulary.objFormulary);
        EXPECT_EQ(sessions(), 0);
        mdlFormulary.clear();
    }
}

TEST_P(frmFormularyTest, MenusAndToolbarCarryTheirCaptionsShortcutsAndRoutes) {
    Main();
    ASSERT_TRUE(mdlFormulary.objMainWindow);
    frmFormulary& w = mainWindow();

    // Each row gives an item, its caption, its shortcut and the menu that must hold it; an empty
    // shortcut string builds an empty QKeySequence, so items without shortcuts are checked too.
    const struct {
        QAction* item;
        const char* caption;
        const char* shortcut;
        QMenu* parent;
    } items[] = {
        {w.mnuNewClassification, "&Classification", "Ctrl+C", w.mnuNew},
        {w.mnuNewGeneric, "&Generic", "Ctrl+G", w.mnuNew},
        {w.mnuNewDrug, "&Drug", "Ctrl+D", w.mnuNew},
        {w.mnuOther, "&Other Details", "Ctrl+R", w.mnuNew},
        {w.mnuDelete, "&Delete", "", w.mnuPopup},
        {w.mnuRename, "&Rename", "", w.mnuPopup},
        {w.mnuProperties, "&Properties", "", w.mnuPopup},
        {w.mnuExit, "E&xit", "", w.mnuPopup},
        {w.mnuGenericFiles, "&Generic Names", "", w.mnuBuildFile},
        {w.mnuFindEntry, "&Find Entry", "Ctrl+F", w.mnuFind},
        {w.mnuRefresh, "&Refresh Tree", "", w.mnuFind},
        {w.mnuLoadAll, "&Load All", "", w.mnuFind},
        {w.mnuUserSettings, "User Settings", "", w.mnuFind},
        {w.mnuFormularyReport, "&Formulary Structure", "", w.mnuReport},
        {w.mnuDrugsWOGeneric, "&Drugs with no Generic", "", w.mnuReport},
        {w.mnuDrugsWODetails, "&Drugs with other Details", "", w.mnuReport},
        {w.mnuHistory, "&History", "", w.mnuPopup},
        {w.mnuAuditTrail, "&Audit Trail", "", w.mnuReport},
        {w.mnuAbout, "&About", "", w.mnuHelp},
    };
    for (const auto& c : items) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(c.item->text(), QLatin1String(c.caption));
        EXPECT_EQ(c.item->shortcut(), QKeySequence(QLatin1String(c.shortcut)));
        EXPECT_TRUE(c.parent->actions().contains(c.item));
    }
    QStringList bar;
    for (const QAction* top : w.menuBar()->actions())
        bar << top->text();
    // The top-level menus are compared as one ordered list, so an added, missing or reordered menu
    // fails here.
    EXPECT_EQ(bar, (QStringList{"&Formulary", "&Build File", "&Options", "&Reports", "&Help"}));
    EXPECT_EQ(w.mnuNew->title(), QStringLiteral("&Add/Remove"));
    // Properties and its separator exist in the menus but start hidden.
    EXPECT_FALSE(w.mnuProperties->isVisible());
    EXPECT_FALSE(w.mnuSep2->isVisible());

    QStringList tips;
    // Toolbar buttons are numbered from 1; positions 2 and 5 are separators and so carry empty
    // tooltips.
    for (int position = 1; position <= 7; ++position)
        tips << w.tbFormularyButton(position)->toolTip();
    EXPECT_EQ(tips,
              (QStringList{"New Entry", "", "Delete", "Rename", "", "Generic Name Buil File", ""}));
    EXPECT_TRUE(w.tbFormularyButton(2)->isSeparator());
    EXPECT_TRUE(w.tbFormularyButton(5)->isSeparator());
    QStringList entries;
    for (int entry = 1; entry <= 3; ++entry)
        entries << w.tbFormularyButtonMenu(entry)->text();
    EXPECT_EQ(entries, (QStringList{"Classification", "Generic", "Drug"}));

    // Buttons 6 and 7 and the drop-down entries reach the commands through
    // their menu items; a click on button 1 itself does nothing. Whatever
    // windows the commands open are closed unanswered.
    script.setUnscriptedHandler([](const QString&) {});
    QStringList reached;
    // A triggered handler on each candidate records which commands actually fire, and in what
    // order; mnuNewDrug is watched but must not appear, since only drop-down entry 2 is triggered.
    for (QAction* item : {w.mnuGenericFiles, w.mnuFindEntry, w.mnuNewGeneric, w.mnuNewDrug})
        QObject::connect(item, &QAction::triggered, item,
                         [&reached, item] { reached << item->objectName(); });
    QTest::mouseClick(w.tbFormulary->widgetForAction(w.tbFormularyButton(6)), Qt::LeftButton);
    QTest::mouseClick(w.tbFormulary->widgetForAction(w.tbFormularyButton(7)), Qt::LeftButton);
    // Both the menu item and its drop-down entry are enabled first, because a disabled QAction
    // ignores trigger().
    w.mnuNewGeneric->setEnabled(true);
    w.tbFormularyButtonMenu(2)->setEnabled(true);
    w.tbFormularyButtonMenu(2)->trigger();
    // Button 1 reaches no command, so reached must still hold exactly three names afterwards.
    w.tbFormularyButton(1)->trigger();
    EXPECT_EQ(reached, (QStringList{"mnuGenericFiles", "mnuFindEntry", "mnuNewGeneric"}));

    // Neither the menu bar nor the toolbar offers a menu of its own to hide the toolbar.
    for (QWidget* area :
         {static_cast<QWidget*>(w.menuBar()), static_cast<QWidget*>(w.tbFormulary)}) {
        SCOPED_TRACE(area->objectName().toStdString());
        // The point is two pixels inside the right edge at mid height, given in both local and
        // global coordinates as QContextMenuEvent requires.
        const QPoint inside(area->width() - 2, area->height() / 2);
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, inside, area->mapToGlobal(inside));
        QApplication::sendEvent(area, &rightClick);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        // Closes any popup that did open, so that a failure leaves no menu grabbing input for the
        // next area.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
}

FORMULARY_ENGINE_TESTS(frmFormularyTest);
