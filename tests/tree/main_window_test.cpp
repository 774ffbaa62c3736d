/*
 * Shared fixture and helpers for the main window tests. SetUp builds a FormularyFixture on the
 * test database and grants the pharmacist all four rights, and open() logs a user in and raises
 * the window. The other helpers find tree nodes by key, click or right-click them at the centre of
 * their label, drain queued events, add classifications under the first free child number, and
 * read stored names back from the database. Free functions summarise command enable states as a
 * row of characters and trigger menu items only when they are reachable. ProgressWatch records
 * each frmLoad window as it is shown.
 */
#include "main_window_test.h"

#include "app/Main.h"
#include "core/frmLoad.h"
#include "core/mdlFormulary.h"
#include "platform/ui/keyed_tree.h"
#include "tree/frmFormulary.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTest>

namespace test_support {

void MainWindowTest::SetUp() {
    LoggedInRunTest::SetUp();
    fixture = std::make_unique<FormularyFixture>(database->target());
    setRights(QStringLiteral("pharmacist"), true);
}

void MainWindowTest::TearDown() {
    // The fixture is released before the base TearDown, the reverse of the order SetUp builds them
    // in.
    fixture.reset();
    LoggedInRunTest::TearDown();
}

// Deletes before inserting so that repeated calls leave exactly one settings row for "E-" plus the
// user name, with all four rights set to the same flag.
void MainWindowTest::setRights(const QString& userName, bool granted) {
    const QString userid = QStringLiteral("E-") + userName;
    conn->execute(QStringLiteral("DELETE FROM inventory.tbforUserSettings WHERE userid = ?"),
                  {userid});
    conn->execute(QStringLiteral("INSERT INTO inventory.tbforUserSettings (userid,"
                                 " isClassification, isDrug, isGeneric, isOtherDetails)"
                                 " VALUES (?, ?, ?, ?, ?)"),
                  {userid, granted, granted, granted, granted});
}

frmFormulary& MainWindowTest::open(const QString& userName) {
    // Clears state left by any earlier open before logging in again.
    mdlFormulary.clear();
    logInAs(userName);
    Main();
    if (!mdlFormulary.objMainWindow)
        throw std::runtime_error("the main window did not open");
    frmFormulary& main = mainWindow();
    // Makes the window active so that keyboard input sent during the test reaches it.
    QApplication::setActiveWindow(&main);
    return main;
}

frmFormulary& MainWindowTest::window() {
    return mainWindow();
}

QTreeWidgetItem* MainWindowTest::node(const QString& key) {
    return window().treFormulary->node(key);
}

QStringList MainWindowTest::childKeys(const QString& key) {
    QStringList keys;
    const QTreeWidgetItem* parent = node(key);
    // A missing node yields an empty list, because the null check sits in the loop condition.
    for (int i = 0; parent && i < parent->childCount(); ++i)
        keys << ui::KeyedTree::keyOf(parent->child(i));
    return keys;
}

namespace {

// Scrolls first so that the centre of the item's rectangle, in viewport coordinates, falls inside
// the viewport where the click lands.
QPoint labelPoint(ui::KeyedTree& tree, QTreeWidgetItem* item) {
    tree.scrollToItem(item);
    return tree.visualItemRect(item).center();
}

} // namespace

void MainWindowTest::click(const QString& key) {
    ui::KeyedTree& tree = *window().treFormulary;
    QTreeWidgetItem* item = node(key);
    ASSERT_NE(item, nullptr) << key.toStdString();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, labelPoint(tree, item));
}

void MainWindowTest::rightClick(const QString& key, const QString& choose) {
    // The choice is queued with the script before the mouse events, so it is already waiting when
    // the context menu opens.
    script.chooseNext(choose);
    pressRight(key);
}

void MainWindowTest::rightClick(const QString& key, ui::Script::MenuChooser chooser) {
    script.chooseNext(std::move(chooser));
    pressRight(key);
}

void MainWindowTest::pressRight(const QString& key) {
    ui::KeyedTree& tree = *window().treFormulary;
    QTreeWidgetItem* item = node(key);
    ASSERT_NE(item, nullptr) << key.toStdString();
    QTest::mousePress(tree.viewport(), Qt::RightButton, {}, labelPoint(tree, item));
    QTest::mouseRelease(tree.viewport(), Qt::RightButton, {}, labelPoint(tree, item));
}

void MainWindowTest::settle() {
    // Work queued while queued work runs (an editor commits after its key,
    // the rename's re-edit after that) needs a round each.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        // processEvents does not deliver DeferredDelete, so those events are sent explicitly each
        // round and objects scheduled with deleteLater are gone after settle().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QString MainWindowTest::addClassification(const QString& parentKey, const QString& name) {
    auto& classes = fixture->formulary.Classifications;
    const auto taken = fixture->formulary.NodeFormulary.ChildNumbers(parentKey);
    // Takes the lowest positive number not already used by the parent's children: with children 1,
    // 2 and 4 it picks 3, giving "_3" under the root "_0" and "_1.3" under "_1".
    qint64 number = 1;
    while (taken.contains(number))
        ++number;
    QString key = (parentKey == QLatin1String("_0") ? QStringLiteral("_") : parentKey + ".") +
                  QString::number(number);
    if (!classes.AddClassification(fixture->node(parentKey), key, name, 0))
        throw std::runtime_error("classification not added");
    return key;
}

QString MainWindowTest::storedName(const QString& key) {
    db::Recordset rs = conn->query(
        QStringLiteral("SELECT c.ClassificationName FROM inventory.tbFormularyNode n"
                       " JOIN inventory.tbForClassification c"
                       " ON c.ClassificationID = n.ClassificationID WHERE n.Node_Key = ?"),
        {key});
    // Returns an empty string when no node with that key joins to a classification.
    return rs.eof() ? QString() : rs.text(QStringLiteral("ClassificationName"));
}

namespace {

// An item counts as reachable only if it is enabled and visible and every menu holding it is
// reachable in turn through that menu's own menuAction; holders that are not menus are not
// checked.
bool reachable(const QAction& item) {
    if (!item.isEnabled() || !item.isVisible())
        return false;
    for (QObject* holder : item.associatedObjects())
        if (const auto* menu = qobject_cast<QMenu*>(holder);
            menu && !reachable(*menu->menuAction()))
            return false;
    return true;
}

} // namespace

// Triggers the item only when a user could reach it, and reports whether it did.
bool chooseFromMenus(QAction& item) {
    if (!reachable(item))
        return false;
    item.trigger();
    return true;
}

namespace {

// Each inner list groups the actions for one command, with the menu item first; the order of the
// lists fixes each character's position in commandStates.
std::vector<std::vector<QAction*>> commandItems(frmFormulary& w) {
    return {
        {w.mnuNew->menuAction()},
        {w.tbFormularyButton(1)},
        {w.mnuNewClassification, w.tbFormularyButtonMenu(1)},
        {w.mnuNewGeneric, w.tbFormularyButtonMenu(2)},
        {w.mnuNewDrug, w.tbFormularyButtonMenu(3)},
        {w.mnuOther},
        {w.mnuDelete, w.tbFormularyButton(3)},
        {w.mnuRename, w.tbFormularyButton(4)},
    };
}

} // namespace

std::string commandStates(frmFormulary& window) {
    std::string row;
    for (const auto& items : commandItems(window)) {
        const bool on = items.front()->isEnabled();
        const bool same = std::all_of(items.begin(), items.end(),
                                      [on](const QAction* a) { return a->isEnabled() == on; });
        // '+' means every action is enabled, '-' every one is disabled, and 'x' means they
        // disagree, for example mnuDelete enabled while button 3 is disabled.
        row += !same ? 'x' : on ? '+' : '-';
    }
    return row;
}

void setAllCommands(frmFormulary& window, bool enabled) {
    for (const auto& items : commandItems(window))
        for (QAction* item : items)
            item->setEnabled(enabled);
}

// '=' marks positions expected to keep their earlier state: "+=-" with before '-' becomes "+--".
std::string expectedStates(std::string row, char before) {
    std::replace(row.begin(), row.end(), '=', before);
    return row;
}

ProgressWatch::ProgressWatch() {
    // Installed on the application so it sees Show events for frmLoad windows created later.
    qApp->installEventFilter(this);
}

ProgressWatch::~ProgressWatch() {
    qApp->removeEventFilter(this);
}

bool ProgressWatch::eventFilter(QObject* watched, QEvent* event) {
    auto* window = qobject_cast<frmLoad*>(watched);
    if (window && event->type() == QEvent::Show) {
        m_shown.push_back({window->lblTitle->text(), window->pb->maximum(), window->pb->value(),
                           window->pb->value()});
        // The slot keeps an index rather than a reference because a later push_back may reallocate
        // m_shown; lastValue starts at the value seen on show and then follows every change.
        const std::size_t index = m_shown.size() - 1;
        QObject::connect(window->pb, &QProgressBar::valueChanged, this,
                         [this, index](int value) { m_shown[index].lastValue = value; });
    }
    // Returning false lets every event go on to its window unchanged.
    return false;
}

} // namespace test_support
