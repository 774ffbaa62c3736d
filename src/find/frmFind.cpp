/*
 * The Find Entry dialog searches the server for the typed key through For_FindEntries and
 * upper-cases characters as they are typed. The hits fill a flex-grid model, and a
 * case-insensitive sort proxy orders them for the tree view. Choosing a hit (the Go button, Enter,
 * or a double click in the list) reads the hit's hidden node key through the proxy's row and has
 * For_TraceParent trace its path. FindNode is then set from whether TracedPath comes back
 * non-empty, and the dialog closes as accepted. Form_Load empties the box and the list for each
 * new opening. Column widths follow the list's width when it is shown and again with each new set
 * of hits.
 */
#include "find/frmFind.h"

#include "core/command_context.h"
#include "core/mdlFormulary.h"
#include "database/entry_find.h"
#include "database/procedures.h"
#include "find/find_entry.h"
#include "platform/app_error.h"
#include "platform/ui/button.h"
#include "platform/ui/error_report.h"
#include "platform/ui/message_box.h"
#include "platform/ui/panel_status_bar.h"
#include "platform/ui/twips.h"
#include "platform/ui/wait_cursor.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The positions of the hit recordset's fields as the list shows them; ListColumns counts the five
// before it and is the column count given to the model at each reset.
enum Column {
    EntryColumn = 0,
    ParentColumn = 1,
    NodeKeyColumn = 2,
    MatchedColumn = 3,
    StatusColumn = 4,
    ListColumns = 5
};

bool isEnter(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// A character typed into the box, as opposed to an editing or shortcut key.
bool isTypedText(const QKeyEvent& key) {
    // Ctrl or Alt chords are shortcuts even when they carry text, and any non-printable character,
    // such as a tab, a backspace or a control code, counts as editing.
    if (key.text().isEmpty() || (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    for (const QChar c : key.text())
        if (!c.isPrint())
            return false;
    return true;
}

} // namespace

frmFind::frmFind(CommandContext& context)
    : QDialog(&context.parentWindow()), m_status(context.statusPanels()) {
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("Find Entry"));
    // Starts with an empty recordset and no rows, so the five columns and their headers exist
    // before any search.
    m_hits.reset(db::Recordset(), 0, 0, ListColumns);
    m_sorted.setSourceModel(&m_hits);
    // Entries sort alphabetically whatever their case.
    m_sorted.setSortCaseSensitivity(Qt::CaseInsensitive);
    m_hits.setHeaders({QStringLiteral("Entry in list"), QStringLiteral("Parent"),
                       QStringLiteral("NodeKey"), QStringLiteral("Matched"),
                       QStringLiteral("Status")},
                      {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft});
    createControls();
    // 7200 by 6000 twips, converted for this window's screen; at 1440 twips to the inch, that is 5
    // by about 4.17 inches.
    setFixedSize(ui::twipsToPixels(QSize(7200, 6000), this));
}

void frmFind::createControls() {
    auto* fraSearch = new QGroupBox(QStringLiteral("&1. Enter search key"), this);
    txtFind = new QLineEdit(fraSearch);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    // The filter takes the box's key presses to txtFind_KeyPress, which handles Enter and
    // upper-cases typed characters.
    txtFind->installEventFilter(this);
    cmdFind = ui::button(QStringLiteral("&Find"), QStringLiteral("cmdFind"), fraSearch);
    auto* searchRow = new QHBoxLayout(fraSearch);
    searchRow->addWidget(txtFind, 1);
    searchRow->addWidget(cmdFind);

    auto* fraList =
        new QGroupBox(QStringLiteral("&2. Select item from list then click OPEN button."), this);
    lvFind = new QTreeView(fraList);
    lvFind->setObjectName(QStringLiteral("lvFind"));
    lvFind->setModel(&m_sorted);
    lvFind->setRootIsDecorated(false);
    lvFind->setUniformRowHeights(true);
    lvFind->setAllColumnsShowFocus(true);
    lvFind->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFind->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFind->setSelectionMode(QAbstractItemView::SingleSelection);
    lvFind->header()->setSectionsClickable(true);
    lvFind->header()->setStretchLastSection(false);
    lvFind->installEventFilter(this);
    // Double clicks land on the viewport, not the view, so the viewport needs its own filter; key
    // presses go to the view itself.
    lvFind->viewport()->installEventFilter(this);
    auto* listBox = new QVBoxLayout(fraList);
    listBox->addWidget(lvFind);

    cmdGo = ui::button(QStringLiteral("&Go to Treeview"), QStringLiteral("cmdGo"), this);
    cmdClose = ui::button(QStringLiteral("&Close"), QStringLiteral("cmdClose"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdGo);
    buttons->addWidget(cmdClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraSearch);
    layout->addWidget(fraList, 1);
    layout->addLayout(buttons);

    // Find is enabled or disabled after every change of the text, whether typed or pasted.
    connect(txtFind, &QLineEdit::textChanged, this, ui::command([this] { txtFind_Change(); }));
    connect(cmdFind, &QPushButton::clicked, this, ui::command([this] { cmdFind_Click(); }));
    connect(cmdGo, &QPushButton::clicked, this, ui::command([this] { cmdGo_Click(); }));
    // Close only rejects the dialog, so FindNode keeps whatever value it had.
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(lvFind->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { ui::runCommand([this, column] { lvFind_ColumnClick(column); }); });
}

void frmFind::Form_Load() {
    txtFind->clear();
    cmdFind->setEnabled(false);
    m_hits.reset(db::Recordset(), 0, 0, ListColumns);
    cmdGo->setEnabled(false);
    // The node key is only read to trace the chosen hit and is never shown.
    lvFind->setColumnHidden(NodeKeyColumn, true);
    lvFind->header()->setSortIndicatorShown(false);
    txtFind->setFocus();
}

// The list has its width only once the window is laid out for showing.
void frmFind::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The base class runs first, so the viewport has its final width when the columns are split.
    splitColumns();
}

// Half the list's width to each of the entry and its parent; what matched
// and the status follow them, in sight when the list scrolls sideways.
void frmFind::splitColumns() {
    // Example: a viewport 480 pixels wide gives 240 each to entry, parent and status and 160 to
    // matched, 880 in all, so the list scrolls sideways.
    const int half = lvFind->viewport()->width() / 2;
    lvFind->setColumnWidth(EntryColumn, half);
    lvFind->setColumnWidth(ParentColumn, half);
    lvFind->setColumnWidth(MatchedColumn, half * 2 / 3);
    lvFind->setColumnWidth(StatusColumn, half);
}

bool frmFind::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto& key = static_cast<QKeyEvent&>(*event);
        // Every key press in the box goes to txtFind_KeyPress; returning true there swallows the
        // key.
        if (watched == txtFind)
            return txtFind_KeyPress(key);
        if (watched == lvFind && isEnter(key)) {
            cmdGo->click(); // does nothing while Go is disabled
            return true;
        }
    }
    // A double click anywhere in the list's area, even on empty space below the last row, acts
    // like Go.
    if (watched == lvFind->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        cmdGo->click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Enter searches; typed characters go into the box in upper case. Pasted
// text is left as it is.
bool frmFind::txtFind_KeyPress(QKeyEvent& key) {
    // Enter with an empty box is not taken here; its text is not printable, so the key passes on
    // to the box.
    if (isEnter(key) && cmdFind->isEnabled()) {
        cmdFind->click();
        return true;
    }
    if (!isTypedText(key))
        return false;
    const QString upper = key.text().toUpper();
    // Digits, capitals and characters with no upper case reach the box as they are; only keys
    // whose text changes are inserted here and swallowed.
    if (upper == key.text())
        return false;
    // insert puts the text at the cursor, replacing any selection, and raises textChanged just as
    // typing would.
    txtFind->insert(upper);
    return true;
}

void frmFind::txtFind_Change() {
    cmdFind->setEnabled(!txtFind->text().isEmpty());
}

void frmFind::cmdFind_Click() try {
    mdlFormulary.FindInProgress = true;
    db::Recordset hits;
    {
        // The wait cursor is held only for the server call, not while the message box is up.
        ui::WaitCursor wait;
        // The key is trimmed, so leading or trailing blanks do not reach the search.
        hits = database::For_FindEntries(mdlFormulary.objCurrentUser->sqlconnection(),
                                         txtFind->text().trimmed());
    }
    if (hits.recordCount() < 1) {
        // The earlier hits stay in the list.
        ui::MessageBox::show(QStringLiteral("Search string not existing!"),
                             QStringLiteral("MESSAGE"), ui::Buttons::OK, ui::Icon::Information);
        return;
    }
    showHits(std::move(hits));
} catch (...) {
    // Any error from the search is raised again with this routine named as its source, unless a
    // routine it passed through already named itself.
    AppError::raiseAgainFrom(QStringLiteral("frmFind.cmdFind_Click"));
}

void frmFind::showHits(db::Recordset hits) {
    const int count = hits.recordCount();
    m_hits.reset(std::move(hits), 0, count, ListColumns);
    // Hidden again after the reset, as in Form_Load.
    lvFind->setColumnHidden(NodeKeyColumn, true);
    splitColumns();
    cmdGo->setEnabled(m_sorted.rowCount() > 0);
    // New hits always start sorted ascending by entry, whatever column was sorted before.
    lvFind_ColumnClick(EntryColumn);
    // Row 0 of the proxy is the first entry in alphabetical order, so Enter or Go works at once.
    lvFind->setCurrentIndex(m_sorted.index(0, EntryColumn));
    m_status.Panels(1).setText(QStringLiteral("Select entry from list then click GO TO TREEVIEW."));
}

void frmFind::lvFind_ColumnClick(int column) {
    // Sorting moves rows in the proxy only; m_hits keeps its order, so row numbers from the view
    // are only meaningful through m_sorted.
    m_sorted.sort(column, Qt::AscendingOrder);
    lvFind->header()->setSortIndicator(column, Qt::AscendingOrder);
    lvFind->header()->setSortIndicatorShown(true);
}

void frmFind::cmdGo_Click() try {
    const QModelIndex line = lvFind->currentIndex();
    if (!line.isValid())
        return;
    // line.row() is a proxy row; reading the key through m_sorted at that row, rather than through
    // m_hits, keeps the key with the row as sorted on screen.
    const QString key = m_sorted.index(line.row(), NodeKeyColumn).data().toString();
    db::Connection& connection = mdlFormulary.objCurrentUser->sqlconnection();
    // The path is traced on the server first, and TracedPath then reads it back on the same
    // connection.
    database::For_TraceParent(connection, key);
    // Cleared first, so an error thrown by TracedPath leaves FindNode false rather than holding
    // the previous Go's value.
    FindNode = false;
    FindNode = !database::TracedPath(connection).isEmpty();
    // The dialog is accepted whether or not a path was found; the caller decides by FindNode.
    accept();
} catch (...) {
    AppError::raiseAgainFrom(QStringLiteral("frmFind.cmdGo_Click"));
}
