/*
 * A two-list assignment dialog: the left list (side 1) holds entries that can be added under the
 * tree's current item, and the right list (side 2) holds entries that can be removed, each with a
 * search box above it. AssignmentOptions supplies names, captions, the list format and flags that
 * switch behaviours on or off. Rows come from listRows, and each ticked row is changed by addRow
 * or removeRow. Ticks drive the controls: whenever they change, showTicks enables that side's
 * Clear and action buttons and, if the option is set, locks its search. Add or Remove works
 * through every ticked row, then afterChange empties the searches and reloads both lists. Closing
 * while rows are ticked asks first.
 */
#include "editors/assignment_editor.h"

#include "core/artwork.h"
#include "core/shared_helpers.h"
#include "editors/editor_support.h"
#include "platform/app_error.h"
#include "platform/db/recordset.h"
#include "platform/ui/button.h"
#include "platform/ui/error_report.h"
#include "platform/ui/flex_grid.h"
#include "platform/ui/keyed_tree.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace editors {

AssignmentEditor::AssignmentEditor(AssignmentOptions options, QWidget* parent)
    : QDialog(parent), m_options(std::move(options)) {
    setObjectName(m_options.name);
    setWindowTitle(m_options.caption);
    createControls();
    resize(ui::twipsToPixels(m_options.sizeTwips, this));
    // Both sides get the same signal wiring, told apart only by their number.
    connectSide(1);
    connectSide(2);
    connect(cmdAdd, &QPushButton::clicked, this, ui::command([this] { cmdAdd_Click(); }));
    connect(cmdRemove, &QPushButton::clicked, this, ui::command([this] { cmdRemove_Click(); }));
    // Closing a QDialog leads to reject and then to done, so a close with ticked rows still asks
    // first.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::close);
}

// Deleted while still shown, the dialog hides its lists on the way out, which
// resizes them; their handlers size the columns through this editor's virtual
// functions, gone by then. With updates off the handlers leave them alone.
AssignmentEditor::~AssignmentEditor() {
    setUpdatesEnabled(false);
}

void AssignmentEditor::createControls() {
    fraSearch1 = frame(QStringLiteral("&1. Search"), QStringLiteral("fraSearch1"), this);
    txtSearch1 = createSearchBox(*fraSearch1, QStringLiteral("txtSearch1"));
    fraSearch2 = frame(QStringLiteral("&3. Search"), QStringLiteral("fraSearch2"), this);
    txtSearch2 = createSearchBox(*fraSearch2, QStringLiteral("txtSearch2"));

    m_listFrame1 = frame(m_options.listFrame1, m_options.listFrameName1, this);
    m_underLeft = new QHBoxLayout;
    // The row under the list is handed in so createList can place it below the grid; it is filled
    // in afterwards.
    flexMSHList1 = createList(*m_listFrame1, QStringLiteral("flexMSHList1"), *m_underLeft);
    cmdClear1 =
        ui::button(QStringLiteral("Clear Selec&tion"), QStringLiteral("cmdClear1"), m_listFrame1);
    // The reload clears the ticks: the buttons and the search follow, or the
    // search would stay locked with nothing ticked.
    chkWithdrawn = showWithdrawnBox(m_listFrame1, [this] {
        reloadList(1);
        showTicks(1);
    });
    m_underLeft->addWidget(chkWithdrawn);
    m_underLeft->addStretch();
    m_underLeft->addWidget(cmdClear1);

    m_listFrame2 = frame(m_options.listFrame2, m_options.listFrameName2, this);
    auto* underRight = new QHBoxLayout;
    flexMSHList2 = createList(*m_listFrame2, QStringLiteral("flexMSHList2"), *underRight);
    cmdClear2 = ui::button(m_options.clear2Caption, QStringLiteral("cmdClear2"), m_listFrame2);
    underRight->addStretch();
    underRight->addWidget(cmdClear2);

    cmdAdd = ui::button(QStringLiteral("&Add >>"), QStringLiteral("cmdAdd"), this);
    cmdRemove = ui::button(QStringLiteral("<< &Remove"), QStringLiteral("cmdRemove"), this);
    cmdCancel = ui::button(QStringLiteral("&Close"), QStringLiteral("cmdCancel"), this);
    layOut();
}

QLineEdit* AssignmentEditor::createSearchBox(QGroupBox& search, const QString& name) {
    auto* box = new QLineEdit(&search);
    box->setObjectName(name);
    // With the option set, text typed into the search is turned into capitals.
    if (m_options.upperCaseTyping)
        upperCaseTyping(*box);
    (new QVBoxLayout(&search))->addWidget(box);
    return box;
}

// The list fills its frame above the row of controls under it. Its box
// column stays in sight while it scrolls sideways, so that no row is ticked
// unseen.
ui::FlexGrid* AssignmentEditor::createList(QGroupBox& frame, const QString& name,
                                           QHBoxLayout& under) {
    auto* grid = new ui::FlexGrid(&frame);
    grid->setObjectName(name);
    // The box column shows the ticked or empty image for each row.
    grid->setCheckColumn(BoxColumn, artwork::tickedBox(), artwork::emptyBox());
    grid->setFixedCols(1);
    auto* inside = new QVBoxLayout(&frame);
    inside->addWidget(grid, 1);
    // The row of controls sits under the grid, and the grid takes all the spare height.
    inside->addLayout(&under);
    return grid;
}

// Each side a search above its list; the action buttons between the lists.
void AssignmentEditor::layOut() {
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(cmdAdd);
    middle->addWidget(cmdRemove);
    middle->addStretch();
    m_bottom = new QHBoxLayout;
    m_bottom->addStretch();
    m_bottom->addWidget(cmdCancel);

    auto* layout = new QGridLayout(this);
    layout->addWidget(fraSearch1, 0, 0);
    layout->addWidget(fraSearch2, 0, 2);
    layout->addWidget(m_listFrame1, 1, 0);
    layout->addLayout(middle, 1, 1);
    layout->addWidget(m_listFrame2, 1, 2);
    // The Close row spans all three columns.
    layout->addLayout(m_bottom, 2, 0, 1, 3);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(0, m_options.leftStretch);
    // The side columns share the width in the proportions given by the options; the middle column
    // keeps its natural width.
    layout->setColumnStretch(2, m_options.rightStretch);
}

QGroupBox* AssignmentEditor::listFrame(int which) const {
    // Any number other than 1 means side 2, here and in side().
    return which == 1 ? m_listFrame1 : m_listFrame2;
}

AssignmentEditor::Side AssignmentEditor::side(int which) const {
    // Side 1's action is Add and side 2's is Remove; the rest of the code picks controls through
    // this.
    if (which == 1)
        return {flexMSHList1, cmdClear1, cmdAdd, fraSearch1, txtSearch1};
    return {flexMSHList2, cmdClear2, cmdRemove, fraSearch2, txtSearch2};
}

void AssignmentEditor::connectSide(int which) {
    const Side s = side(which);
    // Every change to a search box reloads its list with the new text.
    connect(s.text, &QLineEdit::textChanged, this,
            ui::command([this, which] { reloadList(which); }));
    connect(s.grid, &ui::FlexGrid::gridClicked, this,
            ui::command([this, which] { listClick(which); }));
    // The pressed key is captured so listKeyDown receives it inside runCommand.
    connect(s.grid, &ui::FlexGrid::gridKeyDown, this, [this, which](int key) {
        ui::runCommand([this, which, key] { listKeyDown(which, key); });
    });
    connect(s.grid, &ui::FlexGrid::enterCell, this,
            ui::command([grid = s.grid] { HighlightRow(*grid, true); }));
    connect(s.grid, &ui::FlexGrid::leaveCell, this,
            ui::command([grid = s.grid] { HighlightRow(*grid, false); }));
    connect(s.clear, &QPushButton::clicked, this,
            ui::command([this, which] { cmdClear_Click(which); }));
    // A resize of the list's viewport sizes its columns again.
    whenResized(*s.grid->viewport(), [this, grid = s.grid] { sizeColumns(*grid); });
}

void AssignmentEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show started by the program runs Form_Load, so restoring a minimised window does not
    // reload.
    if (!event->spontaneous())
        ui::runCommand([this] { Form_Load(); });
}

void AssignmentEditor::done(int result) {
    // If rows are ticked and the user answers Yes, the dialog stays open so they can be processed.
    const bool ticked = HasCheckedRows(*flexMSHList2) || HasCheckedRows(*flexMSHList1);
    if (ticked &&
        ui::MessageBox::show(
            QStringLiteral("You checked some items. Would you like to process them first."), {},
            ui::Buttons::YesNo, ui::Icon::Information) == ui::Answer::Yes)
        return;
    // Both grids are emptied before the dialog actually closes.
    flexMSHList1->clearCells();
    flexMSHList2->clearCells();
    QDialog::done(result);
}

void AssignmentEditor::loadLists() {
    reloadList(1);
    reloadList(2);
    // Nothing is ticked after a load, so every action and clear button starts disabled.
    for (QPushButton* b : {cmdAdd, cmdRemove, cmdClear1, cmdClear2})
        b->setEnabled(false);
}

int AssignmentEditor::loadList(int which, const QString& searchKey) try {
    ui::FlexGrid& grid = *side(which).grid;
    // Redraw is off while the grid is rebuilt and turned back on before returning.
    grid.setRedraw(false);
    grid.clearCells();
    db::Recordset rows = listRows(which, searchKey);
    const int count = rows.recordCount();
    if (count < 1)
        grid.setRows(2);
    else
        grid.bind(std::move(rows), 1);
    grid.setCols(ListColumns);
    grid.setFormatString(m_options.listFormat);
    sizeColumns(grid);
    // The ticks are cleared from row 1 down, leaving the first row alone.
    ClearChecks(grid, 1, false);
    // An empty list cannot be ticked.
    grid.setEnabled(count > 0);
    grid.setRedraw(true);
    // Returns the number of records found, 0 for an empty search.
    return count;
} catch (...) {
    // The error's origin is the dialog's object name followed by the load routine given in the
    // options.
    AppError::raiseAgainFrom(objectName() + QLatin1Char('.') + m_options.loadRoutine);
}

void AssignmentEditor::reloadList(int which) {
    loadList(which, side(which).text->text());
}

void AssignmentEditor::reloadLists() {
    reloadList(1);
    reloadList(2);
    showTicks(1);
    showTicks(2);
}

// A press in the box column, or Space, ticks or unticks the current row.
void AssignmentEditor::listClick(int which) {
    ui::FlexGrid& grid = *side(which).grid;
    // KeyToggle is reset at once, so a later mouse click outside the box column is not taken as a
    // toggle.
    const bool toggle = grid.mouseCol() == BoxColumn || KeyToggle;
    KeyToggle = false;
    if (toggle)
        grid.setTicked(grid.row(), !grid.isTicked(grid.row()));
    // Some editors refresh the buttons on every click, even one that does not change a tick.
    if (toggle || m_options.everyClickShowsTicks)
        showTicks(which);
}

void AssignmentEditor::listKeyDown(int which, int key) {
    // Any key other than Space clears KeyToggle, so only Space reaches listClick as a toggle.
    KeyToggle = key == Qt::Key_Space;
    if (KeyToggle)
        listClick(which);
}

// A side's Clear Selection and action follow its ticks.
void AssignmentEditor::showTicks(int which) {
    const Side s = side(which);
    const bool ticked = HasCheckedRows(*s.grid);
    s.clear->setEnabled(ticked);
    s.action->setEnabled(ticked);
    // With this option, a side's search stays locked while its list has ticks, so the list cannot
    // be reloaded under them.
    if (m_options.searchLockedWhileTicked)
        s.search->setEnabled(!ticked);
}

void AssignmentEditor::cmdClear_Click(int which) {
    ClearChecks(*side(which).grid, 1, true);
    showTicks(which);
    if (m_options.searchTakesFocus && which == 1)
        txtSearch1->setFocus();
}

void AssignmentEditor::cmdAdd_Click() try {
    QTreeWidgetItem* parent = treList->currentItem();
    // Without a current tree item there is nothing to add under, so nothing happens.
    if (!parent)
        return;
    changeTicked(1,
                 [&](int row, QStringList& unchanged) { return addRow(row, *parent, unchanged); });
} catch (...) {
    AppError::raiseAgainFrom(objectName() + QStringLiteral(".cmdAdd_Click"));
}

void AssignmentEditor::cmdRemove_Click() try {
    changeTicked(2, [&](int row, QStringList& unchanged) { return removeRow(row, unchanged); });
} catch (...) {
    AppError::raiseAgainFrom(objectName() + QStringLiteral(".cmdRemove_Click"));
}

// The change of each ticked row of a side, in list order; then the lists
// reloaded and, once, the rows left unchanged.
void AssignmentEditor::changeTicked(int which,
                                    const std::function<bool(int, QStringList&)>& change) {
    const Side s = side(which);
    QStringList unchanged;
    bool changed = false;
    // Rows are counted from 1, the same first row ClearChecks starts from.
    for (int row = 1; row < s.grid->rows(); ++row)
        if (s.grid->isTicked(row))
            changed = change(row, unchanged) || changed;
    // The lists are reloaded when any row changed, or every time if the option asks for it.
    if (changed || m_options.reloadWhenNothingChanged)
        afterChange(which);
    // The rows left unchanged are collected over the whole loop, so they are reported in one call.
    reportUnchanged(QStringLiteral("These ") + m_options.entries +
                        (which == 1 ? QStringLiteral(" could not be added:")
                                    : QStringLiteral(" could not be removed:")),
                    unchanged);
}

// The searches emptied and both lists reloaded, so that nothing is left to
// act on.
void AssignmentEditor::afterChange(int which) {
    for (const int emptied : {1, 2}) {
        // The acted-on side's search is always emptied; the other side's only with
        // changeClearsBothSearches.
        if (emptied != which && !m_options.changeClearsBothSearches)
            continue;
        QLineEdit* box = side(emptied).text;
        // Blocking signals stops the clear from reloading the list on its own, before reloadLists
        // reloads both.
        const QSignalBlocker quiet(box);
        box->clear();
    }
    // The reload clears all ticks and then resets both sides' buttons to match.
    reloadLists();
    if (m_options.searchTakesFocus)
        side(which).text->setFocus();
}

void AssignmentEditor::RemoveTreeNode(const QString& key) {
    // Removes the node with this key from the loaded tree treList.
    removeLoadedNode(*treList, key);
}

} // namespace editors
