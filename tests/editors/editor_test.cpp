/*
 * Gives the editor tests their setup and their tree and grid helpers. SetUp builds a formulary
 * fixture over the test database. start adds the user's rights row, logs in and opens the main
 * window, and open and select then drive its formulary tree. The free functions read and click
 * FlexGrid rows, where row 0 is the header and data rows start at 1. expectNoWindowOpens runs each
 * case from a fresh start, clearing the loaded formulary and the rights table after each.
 */
#include "editors/editor_test.h"

#include "app/Main.h"
#include "core/mdlFormulary.h"
#include "core/shared_helpers.h"
#include "platform/ui/flex_grid.h"
#include "platform/ui/keyed_tree.h"
#include "tree/frmFormulary.h"

#include <QScrollBar>
#include <QTest>
#include <functional>
#include <utility>
#include <vector>

void EditorTest::SetUp() {
    LoggedInRunTest::SetUp();
    // Built after the base setup, because it needs the database that setup provides.
    fixture = std::make_unique<test_support::FormularyFixture>(database->target());
}

void EditorTest::TearDown() {
    // Released before the base teardown, in the reverse order of SetUp.
    fixture.reset();
    LoggedInRunTest::TearDown();
}

frmFormulary& EditorTest::start(Rights rights, const QString& user) {
    // The rights row is keyed by the user prefixed with "E-", and isOtherDetails is always false;
    // it goes in before Main() runs.
    conn->execute(
        QStringLiteral("insert into inventory.tbforUserSettings"
                       " (userid, isClassification, isDrug, isGeneric, isOtherDetails)"
                       " values (?, ?, ?, ?, ?)"),
        {QStringLiteral("E-") + user, rights.classification, rights.drug, rights.generic, false});
    logInAs(user);
    Main();
    main = &mainWindow();
    // Throws rather than failing, so no caller goes on with a null main window.
    if (!main)
        throw std::runtime_error("the main window did not open");
    return *main;
}

void EditorTest::open(const QString& key) {
    // Loads the children of a node that is already in the tree; node(key) must not be null.
    main->LoadTreeView(key, node(key)->text(0), false);
    node(key)->setExpanded(true);
}

void EditorTest::openAll() {
    // Nodes are numbered from 1 to nodeCount, and the bound is read again on every pass, so nodes
    // added by open can be reached too. Only childless nodes are opened.
    for (int i = 1; i <= main->treFormulary->nodeCount(); ++i) {
        const QTreeWidgetItem* item = main->treFormulary->nodeAt(i);
        if (item->childCount() == 0)
            open(ui::KeyedTree::keyOf(item));
    }
}

void EditorTest::select(const QString& key) {
    main->treFormulary->setCurrentItem(node(key));
}

QTreeWidgetItem* EditorTest::node(const QString& key) const {
    return main->treFormulary->node(key);
}

QStringList EditorTest::childTexts(const QString& key) const {
    QStringList texts;
    // Gives an empty list when the key is not in the tree.
    if (const QTreeWidgetItem* parent = node(key))
        for (int i = 0; i < parent->childCount(); ++i)
            texts << parent->child(i)->text(0);
    return texts;
}

QString EditorTest::parentOfGeneric(const QString& name) {
    const db::Recordset rs =
        conn->query(QStringLiteral("select n.Node_Parent from inventory.tbFormularyNode n"
                                   " join inventory.tbforgeneric g on g.GenericID = n.GenericID"
                                   " where g.genericname = ?"),
                    {name});
    // An empty string when no node row joins to a generic of that name.
    return rs.eof() ? QString() : rs.text(QStringLiteral("Node_Parent"));
}

QString EditorTest::parentOfDrug(const QString& itemId) {
    const db::Recordset rs = conn->query(
        QStringLiteral("select Node_Parent from inventory.tbFormularyNode where itemid = ?"),
        {itemId});
    return rs.eof() ? QString() : rs.text(QStringLiteral("Node_Parent"));
}

QStringList EditorTest::takeMessages() {
    QStringList texts;
    // Returns only the messages shown since the previous call; for example, with 3 shown and 2
    // already taken it returns the third.
    for (; m_messagesTaken < script.messages().size(); ++m_messagesTaken)
        texts << script.messages()[m_messagesTaken].text;
    return texts;
}

QStringList column(const ui::FlexGrid& grid, int col) {
    QStringList texts;
    // Starts at row 1 to skip the header row.
    for (int row = 1; row < grid.rows(); ++row)
        texts << grid.textMatrix(row, col);
    return texts;
}

int rowOf(const ui::FlexGrid& grid, int col, const QString& text) {
    for (int row = 1; row < grid.rows(); ++row)
        if (grid.textMatrix(row, col) == text)
            return row;
    // Returns 0 when the text is absent, which is never a data row; tick treats 0 as "not found".
    return 0;
}

void clickCell(ui::FlexGrid& grid, int row, int col) {
    // Grid rows count the header as row 0, while model rows start at 0, so grid row 3 is model row
    // 2.
    const QModelIndex index = grid.model()->index(row - 1, col);
    grid.scrollTo(index);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(index).center());
}

void tick(ui::FlexGrid& grid, const QString& text, int col) {
    const int row = rowOf(grid, col, text);
    if (row == 0)
        throw std::runtime_error("no row " + text.toStdString());
    // The row scrolled into sight, the grid left as far sideways as it was.
    const QModelIndex box = grid.model()->index(row - 1, 0);
    const int across = grid.horizontalScrollBar()->value();
    grid.scrollTo(box);
    grid.horizontalScrollBar()->setValue(across);
    // x is half of column 0's width measured from the viewport's left edge, not from column 0's
    // scrolled position.
    const QPoint place = grid.viewport()->mapTo(
        &grid, QPoint(grid.columnWidth(0) / 2, grid.visualRect(box).center().y()));
    // Clicks whichever child widget of the grid lies at that point, in that widget's own
    // coordinates.
    QWidget* shown = grid.childAt(place);
    QTest::mouseClick(shown, Qt::LeftButton, {}, shown->mapFrom(&grid, place));
}

void expectTickableScrolledSideways(ui::FlexGrid& grid, const QString& text, int farColumn) {
    const std::vector<std::pair<const char*, std::function<void()>>> ways{
        {"a click on a far cell", [&] { clickCell(grid, rowOf(grid, 1, text), farColumn); }},
        {"the scroll bar",
         [&] { grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum()); }},
    };
    // Each way starts from the far left, and must scroll the grid before the row is ticked and
    // then unticked.
    for (const auto& [way, scroll] : ways) {
        SCOPED_TRACE(way);
        grid.horizontalScrollBar()->setValue(0);
        scroll();
        EXPECT_GT(grid.horizontalScrollBar()->value(), 0);
        tick(grid, text);
        EXPECT_EQ(ticked(grid), QStringList{text});
        tick(grid, text);
        EXPECT_TRUE(ticked(grid).isEmpty());
    }
}

// Names in column 1 of the ticked rows, in grid order.
QStringList ticked(const ui::FlexGrid& grid) {
    QStringList texts;
    for (int row = 1; row < grid.rows(); ++row)
        if (grid.isTicked(row))
            texts << grid.textMatrix(row, 1);
    return texts;
}

void EditorTest::expectNoWindowOpens(const std::vector<OpeningCase>& cases,
                                     const std::function<void()>& prepare,
                                     void (*command)(CommandContext&)) {
    // Each case starts again with its own user and rights, so cases do not share state.
    for (const OpeningCase& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.rights, c.user);
        prepare();
        select(c.selected);
        // Only a refused case shows a message box, so only it gets an OK answer queued.
        if (c.refused)
            script.answerNext(ui::Answer::OK);
        command(*main);
        EXPECT_EQ(takeMessages(),
                  c.refused ? QStringList{QStringLiteral("Not authorized!")} : QStringList());
        EXPECT_TRUE(script.modalsShown().isEmpty());
        // Clears the loaded formulary and every rights row, so the next case's start adds the only
        // one.
        mdlFormulary.clear();
        conn->execute(QStringLiteral("delete from inventory.tbforUserSettings"));
    }
}
