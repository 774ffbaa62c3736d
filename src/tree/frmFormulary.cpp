/*
 * Builds the main window: a menu bar, a toolbar whose buttons trigger the menu items, a tree and a
 * background picture divided by a splitter, and a status bar that includes keyboard indicator
 * panels. Sizes are kept in twips and converted to pixels for this window. The constructor's order
 * matters: the toolbar routes to menu actions that must already exist, and connectTree needs the
 * tree that createPanes makes. Each resize recomputes the splitter's limits, and closing runs
 * Form_Unload, which releases the shared components. tree(), statusPanels() and parentWindow() let
 * commands such as the report menu reach the tree, the status panels and the window their dialogs
 * belong to.
 */
#include "tree/frmFormulary.h"

#include "core/artwork.h"
#include "core/mdlFormulary.h"
#include "core/status_marks.h"
#include "editors/frmEntry.h"
#include "platform/app_error.h"
#include "platform/ui/error_report.h"
#include "platform/ui/keyed_tree.h"
#include "platform/ui/panel_status_bar.h"
#include "platform/ui/twips.h"
#include "tree/keyboard_indicators.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Measures of the layout, in twips.
constexpr int PaneMargin = 60;
// Wider than the old design's 3195, so that most names show in full.
constexpr int TreeWidth = 5100;
// The width of the splitter's handle, in twips.
constexpr int SplitterWidth = 75;
// The splitter stops this far from either edge of the window.
constexpr int SplitterReserve = 3000;

// The right pane: the background picture, stretched to the pane.
class BackgroundPane : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The whole rectangle is painted each time, so the picture follows the pane's size as the
    // splitter or the window moves.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        artwork::paintBackground(painter, rect());
    }
};

// An empty key sequence leaves the item without a shortcut. createMenus later adds every item that
// has one to the window.
QAction* menuItem(QMenu* menu, const QString& name, const QString& caption,
                  const QKeySequence& shortcut = {}) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    item->setShortcut(shortcut);
    return item;
}

// Separators are returned so that the window can keep them and show or hide them later, as it does
// with mnuSep2 and mnuSep3.
QAction* separator(QMenu* menu, const QString& name) {
    QAction* item = menu->addSeparator();
    item->setObjectName(name);
    return item;
}

// Both the menu and its menu-bar action carry the name, so either one can be found by it.
QMenu* topMenu(QMenuBar* bar, const QString& name, const QString& caption) {
    QMenu* menu = bar->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
}

} // namespace

frmFormulary::frmFormulary(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmFormulary"));
    setWindowTitle(QStringLiteral("Tarnvel - Formulary"));
    createMenus();
    createToolbar();
    createPanes();
    createStatusBar();
    connectTree();
    // The design size is the client area; the menu bar lies outside it.
    resize(ui::twipsToPixels(QSize(11880, 7935), this) + QSize(0, menuBar()->sizeHint().height()));
    // The window is centred on the primary screen's available area.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    move(screen.center() - rect().center());
}

frmFormulary::~frmFormulary() = default;

ui::KeyedTree& frmFormulary::tree() {
    return *treFormulary;
}

ui::PanelStatusBar& frmFormulary::statusPanels() {
    return *staFormulary;
}

QWidget& frmFormulary::parentWindow() {
    return *this;
}

void frmFormulary::createMenus() {
    createFormularyMenu();
    createOtherMenus();
    // A shortcut works in the whole window whenever its item is enabled,
    // whatever state the menu above the item is in.
    for (QAction* item : findChildren<QAction*>())
        if (!item->shortcut().isEmpty())
            addAction(item);
    // Only these six items are connected in this file. The toolbar reaches them through
    // QAction::trigger, so a button and its menu item run the same handler.
    connect(mnuNewClassification, &QAction::triggered, this,
            ui::command([this] { mnuNewClassification_Click(); }));
    connect(mnuDelete, &QAction::triggered, this, ui::command([this] { mnuDelete_Click(); }));
    connect(mnuRename, &QAction::triggered, this, ui::command([this] { mnuRename_Click(); }));
    connect(mnuExit, &QAction::triggered, this, ui::command([this] { mnuExit_Click(); }));
    connect(mnuRefresh, &QAction::triggered, this, ui::command([this] { mnuRefresh_Click(); }));
    connect(mnuLoadAll, &QAction::triggered, this, ui::command([this] { mnuLoadAll_Click(); }));
}

void frmFormulary::createFormularyMenu() {
    mnuPopup = topMenu(menuBar(), QStringLiteral("mnuPopup"), QStringLiteral("&Formulary"));
    mnuNew = mnuPopup->addMenu(QStringLiteral("&Add/Remove"));
    mnuNew->setObjectName(QStringLiteral("mnuNew"));
    // The submenu's action is named too, because applyStates enables and disables the submenu
    // through that action.
    mnuNew->menuAction()->setObjectName(QStringLiteral("mnuNew"));
    mnuNewClassification = menuItem(mnuNew, QStringLiteral("mnuNewClassification"),
                                    QStringLiteral("&Classification"), QKeySequence(tr("Ctrl+C")));
    mnuNewGeneric = menuItem(mnuNew, QStringLiteral("mnuNewGeneric"), QStringLiteral("&Generic"),
                             QKeySequence(tr("Ctrl+G")));
    mnuNewDrug = menuItem(mnuNew, QStringLiteral("mnuNewDrug"), QStringLiteral("&Drug"),
                          QKeySequence(tr("Ctrl+D")));
    mnuOther = menuItem(mnuNew, QStringLiteral("mnuOther"), QStringLiteral("&Other Details"),
                        QKeySequence(tr("Ctrl+R")));
    mnuSep1 = separator(mnuPopup, QStringLiteral("mnuSep1"));
    mnuDelete = menuItem(mnuPopup, QStringLiteral("mnuDelete"), QStringLiteral("&Delete"));
    mnuRename = menuItem(mnuPopup, QStringLiteral("mnuRename"), QStringLiteral("&Rename"));
    mnuSep2 = separator(mnuPopup, QStringLiteral("mnuSep2"));
    // Properties and the separator above it stay hidden.
    mnuSep2->setVisible(false);
    mnuProperties =
        menuItem(mnuPopup, QStringLiteral("mnuProperties"), QStringLiteral("&Properties"));
    mnuProperties->setVisible(false);
    mnuSep3 = separator(mnuPopup, QStringLiteral("mnuSep3"));
    mnuExit = menuItem(mnuPopup, QStringLiteral("mnuExit"), QStringLiteral("E&xit"));
    mnuSep4 = separator(mnuPopup, QStringLiteral("mnuSep4"));
    mnuHistory = menuItem(mnuPopup, QStringLiteral("mnuHistory"), QStringLiteral("&History"));
    // Disabled until a non-root node becomes current; connectTree's handler sets it on every
    // change of the current node.
    mnuHistory->setEnabled(false);
    mnuStatus = menuItem(mnuPopup, QStringLiteral("mnuStatus"), QStringLiteral("Formulary &Status"),
                         QKeySequence(tr("Ctrl+T")));
    // Enabled only while a generic name or a drug is current.
    mnuStatus->setEnabled(false);
}

void frmFormulary::createOtherMenus() {
    mnuBuildFile =
        topMenu(menuBar(), QStringLiteral("mnuBuildFile"), QStringLiteral("&Build File"));
    mnuGenericFiles =
        menuItem(mnuBuildFile, QStringLiteral("mnuGenericFiles"), QStringLiteral("&Generic Names"));

    mnuFind = topMenu(menuBar(), QStringLiteral("mnuFind"), QStringLiteral("&Options"));
    mnuFindEntry = menuItem(mnuFind, QStringLiteral("mnuFindEntry"), QStringLiteral("&Find Entry"),
                            QKeySequence(tr("Ctrl+F")));
    mnuSep12 = separator(mnuFind, QStringLiteral("mnuSep12"));
    mnuRefresh = menuItem(mnuFind, QStringLiteral("mnuRefresh"), QStringLiteral("&Refresh Tree"));
    mnuLoadAll = menuItem(mnuFind, QStringLiteral("mnuLoadAll"), QStringLiteral("&Load All"));
    mnuUserSettings =
        menuItem(mnuFind, QStringLiteral("mnuUserSettings"), QStringLiteral("User Settings"));

    mnuReport = topMenu(menuBar(), QStringLiteral("mnuReport"), QStringLiteral("&Reports"));
    mnuFormularyReport = menuItem(mnuReport, QStringLiteral("mnuFormularyReport"),
                                  QStringLiteral("&Formulary Structure"));
    mnuDrugsWOGeneric = menuItem(mnuReport, QStringLiteral("mnuDrugsWOGeneric"),
                                 QStringLiteral("&Drugs with no Generic"));
    mnuDrugsWODetails = menuItem(mnuReport, QStringLiteral("mnuDrugsWODetails"),
                                 QStringLiteral("&Drugs with other Details"));
    mnuAuditTrail =
        menuItem(mnuReport, QStringLiteral("mnuAuditTrail"), QStringLiteral("&Audit Trail"));
    mnuRestrictedReport = menuItem(mnuReport, QStringLiteral("mnuRestrictedReport"),
                                   QStringLiteral("&Restricted and Non-formulary Medicines"));

    mnuHelp = topMenu(menuBar(), QStringLiteral("mnuHelp"), QStringLiteral("&Help"));
    mnuAbout = menuItem(mnuHelp, QStringLiteral("mnuAbout"), QStringLiteral("&About"));
}

// Seven positions: New Entry with its drop-down, a separator, Delete, Rename,
// a separator, the generic names list and Find. Each button and entry
// triggers the menu item of the same command.
void frmFormulary::createToolbar() {
    using artwork::ToolbarImage;
    tbFormulary = addToolBar(QStringLiteral("tbFormulary"));
    tbFormulary->setObjectName(QStringLiteral("tbFormulary"));
    // The toolbar is fixed in place.
    tbFormulary->setMovable(false);
    tbFormulary->setFloatable(false);
    // No menu to hide the toolbar, from the toolbar or the menu bar.
    tbFormulary->setContextMenuPolicy(Qt::PreventContextMenu);
    menuBar()->setContextMenuPolicy(Qt::PreventContextMenu);
    tbFormulary->setIconSize(QSize(24, 24));

    // Adds a picture-only button. When routed is given, a click triggers that menu item. The
    // button does not follow the item's enabled state, so applyStates sets both of them.
    auto button = [this](ToolbarImage image, const QString& name, const QString& tip,
                         QAction* routed) {
        QAction* action = tbFormulary->addAction(artwork::toolbarImage(image), QString());
        action->setObjectName(name);
        action->setToolTip(tip);
        if (routed)
            connect(action, &QAction::triggered, routed, &QAction::trigger);
        return action;
    };
    // The New Entry drop-down belongs to the toolbar, so it goes away with the toolbar.
    auto* entries = new QMenu(tbFormulary);
    entries->setObjectName(QStringLiteral("tbNewEntryMenu"));
    const std::array<std::pair<QString, QAction*>, 3> entryItems{{
        {QStringLiteral("Classification"), mnuNewClassification},
        {QStringLiteral("Generic"), mnuNewGeneric},
        {QStringLiteral("Drug"), mnuNewDrug},
    }};
    // Entry i gets the name tbNewEntry(i+1), from 1 to 3, which matches the 1-based index that
    // tbFormularyButtonMenu takes.
    for (std::size_t i = 0; i < entryItems.size(); ++i) {
        m_buttonMenus[i] = entries->addAction(entryItems[i].first);
        m_buttonMenus[i]->setObjectName(QStringLiteral("tbNewEntry%1").arg(i + 1));
        connect(m_buttonMenus[i], &QAction::triggered, entryItems[i].second, &QAction::trigger);
    }
    // New Entry gets no routed item. MenuButtonPopup shows the three add commands from a separate
    // arrow beside the button.
    m_buttons[0] = button(ToolbarImage::NewEntry, QStringLiteral("tbNewEntry"),
                          QStringLiteral("New Entry"), nullptr);
    m_buttons[0]->setMenu(entries);
    qobject_cast<QToolButton*>(tbFormulary->widgetForAction(m_buttons[0]))
        ->setPopupMode(QToolButton::MenuButtonPopup);
    // Separators fill slots too, so tbFormularyButton(2) and tbFormularyButton(5) return
    // separators.
    m_buttons[1] = tbFormulary->addSeparator();
    m_buttons[2] = button(ToolbarImage::Delete, QStringLiteral("tbDelete"),
                          QStringLiteral("Delete"), mnuDelete);
    m_buttons[3] = button(ToolbarImage::Rename, QStringLiteral("tbRename"),
                          QStringLiteral("Rename"), mnuRename);
    m_buttons[4] = tbFormulary->addSeparator();
    m_buttons[5] = button(ToolbarImage::GenericNames, QStringLiteral("tbGenericNames"),
                          QStringLiteral("Generic Name Buil File"), mnuGenericFiles);
    m_buttons[6] = button(ToolbarImage::Find, QStringLiteral("tbFind"), QString(), mnuFindEntry);
}

// The tree on the left, the background picture on the right, and between
// them a splitter that moves when the mouse lets go of it.
void frmFormulary::createPanes() {
    // Created without a parent; the splitter takes ownership when the tree is added to it.
    treFormulary = new ui::KeyedTree;
    treFormulary->setObjectName(QStringLiteral("treFormulary"));
    treFormulary->setImageList(artwork::treeImages());
    status_marks::setUp(*treFormulary);
    // Label editing never starts from a click or a key. restartLabelEdit marks a node editable and
    // opens the editor itself.
    treFormulary->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* imgBack = new BackgroundPane;
    imgBack->setObjectName(QStringLiteral("imgBack"));

    imgSplitter = new QSplitter(Qt::Horizontal);
    imgSplitter->setObjectName(QStringLiteral("imgSplitter"));
    imgSplitter->setOpaqueResize(false);
    // Neither pane can be dragged down to nothing; applySplitterLimits gives each pane its
    // smallest width.
    imgSplitter->setChildrenCollapsible(false);
    imgSplitter->setHandleWidth(ui::twipsToPixelsX(SplitterWidth, this));
    imgSplitter->addWidget(treFormulary);
    imgSplitter->addWidget(imgBack);
    // When the window grows or shrinks, the tree keeps its width and the picture takes or gives
    // the difference.
    imgSplitter->setStretchFactor(0, 0);
    imgSplitter->setStretchFactor(1, 1);
    // Handle 1 is the one between the tree and the picture; QSplitter keeps handle 0 hidden before
    // the first widget.
    imgSplitter->handle(1)->setCursor(Qt::SizeHorCursor);
    // These are starting widths. Any space beyond or short of their sum is shared between the
    // panes in the ratio 5100:8000.
    imgSplitter->setSizes({ui::twipsToPixelsX(TreeWidth, this), ui::twipsToPixelsX(8000, this)});

    auto* client = new QWidget;
    auto* layout = new QVBoxLayout(client);
    // The same margin goes on all four sides, converted with the horizontal ratio.
    const int margin = ui::twipsToPixelsX(PaneMargin, this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(imgSplitter);
    setCentralWidget(client);
}

void frmFormulary::createStatusBar() {
    staFormulary = new ui::PanelStatusBar(this);
    staFormulary->setObjectName(QStringLiteral("staFormulary"));
    staFormulary->addPanel(QStringLiteral("staFormularyMessage"), true);
    staFormulary->addPanel(QStringLiteral("staFormularyInitial"), false, 900);
    QLabel& ins = staFormulary->addPanel(QStringLiteral("staFormularyIns"), false, 600);
    QLabel& caps = staFormulary->addPanel(QStringLiteral("staFormularyCaps"), false, 600);
    QLabel& num = staFormulary->addPanel(QStringLiteral("staFormularyNum"), false, 600);
    setStatusBar(staFormulary);
    new KeyboardIndicators(ins, caps, num, this); // owned by the window
}

// Positions count from 1 to 7; 0 or 8 throws InvalidArgument. For example, position 3 returns
// m_buttons[2], the Delete button.
QAction* frmFormulary::tbFormularyButton(int position) const {
    if (position < 1 || position > int(m_buttons.size()))
        throw AppError(AppError::InvalidArgument, QStringLiteral("Index out of bounds"),
                       QStringLiteral("frmFormulary.tbFormulary"));
    return m_buttons[std::size_t(position - 1)];
}

// Entries count from 1 to 3: Classification, Generic and Drug, in the drop-down's order.
QAction* frmFormulary::tbFormularyButtonMenu(int entry) const {
    if (entry < 1 || entry > int(m_buttonMenus.size()))
        throw AppError(AppError::InvalidArgument, QStringLiteral("Index out of bounds"),
                       QStringLiteral("frmFormulary.tbFormulary"));
    return m_buttonMenus[std::size_t(entry - 1)];
}

// The splitter stops 3000 twips from the window's left and right edges: the
// panes' smallest widths say so.
void frmFormulary::applySplitterLimits() {
    // Worked through with made-up numbers: reserve 200 px, margin 4, frame 16 and handle 5 give
    // the tree a minimum of 196 and the picture a minimum of 175.
    const int reserve = ui::twipsToPixelsX(SplitterReserve, this);
    const int margin = ui::twipsToPixelsX(PaneMargin, this);
    // The width of the window's left and right borders taken together.
    const int frame = frameGeometry().width() - width();
    treFormulary->setMinimumWidth(reserve - margin);
    imgSplitter->widget(1)->setMinimumWidth(reserve - frame - margin - imgSplitter->handleWidth());
}

void frmFormulary::resizeEvent(QResizeEvent* event) {
    // The base class handles the event first; the minimums are then worked out again from the
    // current pixel measures.
    QMainWindow::resizeEvent(event);
    applySplitterLimits();
}

void frmFormulary::closeEvent(QCloseEvent* event) {
    // Form_Unload runs inside ui::runCommand, and the close is accepted whatever happens there.
    ui::runCommand([this] { Form_Unload(); });
    event->accept();
}

void frmFormulary::Form_Unload() {
    // Releases the components that mdlFormulary holds for the session.
    mdlFormulary.releaseComponents();
}
