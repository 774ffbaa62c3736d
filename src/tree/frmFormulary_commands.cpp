// The main window's node selection, right-click menu, keys and the commands
// that add, rename and delete classifications.

#include "tree/frmFormulary.h"

#include "components/formulary_data/node_keys.h"
#include "core/LoadUserSettings.h"
#include "core/mdlFormulary.h"
#include "core/shared_helpers.h"
#include "database/input_limits.h"
#include "editors/frmEntry.h"
#include "platform/app_error.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/error_report.h"
#include "platform/ui/keyed_tree.h"
#include "platform/ui/message_box.h"
#include "platform/ui/panel_status_bar.h"
#include "platform/ui/text_limit.h"

#include <QAbstractItemDelegate>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>

using formulary_data::RootKey;

namespace {

// eventFilter uses this to decide whether the next change of current node came from the keyboard.
// Qt's codes from Key_0 to Key_Z also take in the few symbol keys whose codes lie between 9 and A.
bool isNavigationKey(int key) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        // Typing a name's first letters moves to it as well.
        return key >= Qt::Key_0 && key <= Qt::Key_Z;
    }
}

// An exclamation box with an OK button and no title, used when the server refuses a change.
void refused(const QString& text) {
    ui::MessageBox::show(text, {}, ui::Buttons::OK, ui::Icon::Exclamation);
}

} // namespace

void frmFormulary::connectTree() {
    // The click runs through ui::runCommand, so an error from it goes to the shared error handling
    // and does not escape into Qt's signal code.
    connect(treFormulary, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) {
        ui::runCommand([&] { treFormulary_NodeClick(node); });
    });
    // A node reached with the keys is selected as by a click, once the tree
    // has finished with the key.
    connect(treFormulary, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        // Changes that come from the mouse, or from code, are skipped here, because itemClicked
        // handles mouse clicks.
        if (!m_keyNavigation || !node)
            return;
        // Only the key is kept. The queued call looks the node up again, because the tree may have
        // been rebuilt by then, and it acts only if that node is still the current one. If the
        // user has moved on, the later change's own call handles it.
        const QString key = ui::KeyedTree::keyOf(node);
        QMetaObject::invokeMethod(this, ui::command([this, key] {
                                      QTreeWidgetItem* current = treFormulary->node(key);
                                      if (current && current == selectedNode())
                                          treFormulary_NodeClick(current);
                                  }),
                                  Qt::QueuedConnection);
    });
    // Any entry's history may be seen by every user: it changes nothing.
    connect(treFormulary, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        mnuHistory->setEnabled(node && ui::KeyedTree::keyOf(node) != RootKey);
        // Anyone may see a generic name's or drug's status; the window decides who changes it.
        const QString image = node ? ui::KeyedTree::imageOf(node) : QString();
        // The root, a classification and no node at all all leave Formulary Status disabled.
        mnuStatus->setEnabled(image == NodeImageKey(database::NodeKind::Generic) ||
                              image == NodeImageKey(database::NodeKind::Drug));
    });
    // Every collapse is checked, but only the root is opened again.
    connect(treFormulary, &QTreeWidget::itemCollapsed, this,
            ui::command([this] { treFormulary_Collapse(); }));
    // Only the signal is emitted; nothing in this file opens the node.
    connect(treFormulary, &QTreeWidget::itemDoubleClicked, this,
            [this] { emit nodeDoubleClicked(); });
    // The delegate reports the close of any label editor, Escape included.
    // treFormulary_AfterLabelEdit acts on the node that m_edited names, which mnuRename_Click
    // chose.
    connect(treFormulary->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            ui::command([this] { treFormulary_AfterLabelEdit(); }));
    // Key presses reach the tree itself, while mouse presses reach its viewport, so both need the
    // filter.
    treFormulary->installEventFilter(this);
    treFormulary->viewport()->installEventFilter(this);
}

bool frmFormulary::eventFilter(QObject* watched, QEvent* event) {
    if (watched == treFormulary->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A right click selects its node through treFormulary_RightClick, not through the tree.
        if (mouse->button() == Qt::RightButton)
            ui::runCommand([&] { treFormulary_RightClick(mouse->position().toPoint()); });
        // Only the left button selects; the others leave the selection alone.
        return mouse->button() != Qt::LeftButton;
    }
    if (watched == treFormulary && event->type() == QEvent::KeyPress) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        const int key = keyEvent->key();
        // These keys are consumed, so the tree never sees them.
        if (key == Qt::Key_Menu ||
            (key == Qt::Key_F10 && keyEvent->modifiers() == Qt::ShiftModifier)) {
            ui::runCommand([this] { treFormulary_ContextMenuKey(); });
            return true;
        }
        bool handled = false;
        // Delete and Space are consumed. For any other key, the flag records whether the tree will
        // move with it, so the change of current node that follows counts as a click. Down gives
        // true; Delete gives false.
        ui::runCommand([&] { handled = treFormulary_KeyDown(key); });
        m_keyNavigation = !handled && isNavigationKey(key);
        return handled;
    }
    // The change of current node has already fired while the press was handled. Clearing the flag
    // on release or loss of focus stops a later change from code or the mouse being taken for a
    // keystroke.
    if (watched == treFormulary &&
        (event->type() == QEvent::KeyRelease || event->type() == QEvent::FocusOut))
        m_keyNavigation = false;
    return QMainWindow::eventFilter(watched, event);
}

QTreeWidgetItem* frmFormulary::selectedNode() const {
    return treFormulary->currentItem();
}

// The selected node when the server holds it as a classification, which the
// node lookup then describes; the commands that rename and delete act on
// nothing else.
QTreeWidgetItem* frmFormulary::selectedClassification() {
    // A stale node is removed by stillShown, with a message, and null is returned.
    QTreeWidgetItem* node = selectedNode();
    if (!node || ui::KeyedTree::keyOf(node) == RootKey || !stillShown(node))
        return nullptr;
    const bool classification =
        mdlFormulary.objFormulary->NodeFormulary.node_type() == database::NodeKind::Classification;
    return classification ? node : nullptr;
}

bool frmFormulary::stillShown(QTreeWidgetItem* node) {
    // The root is trusted without asking the server. Any other node must be found under its key
    // with the same identity, so an entry replaced under the same key counts as gone. On false the
    // item has been removed from the tree, so callers must not touch it again.
    const database::NodeIdentity shown = ShownIdentity(node);
    if (shown.key == RootKey)
        return true;
    auto& lookup = mdlFormulary.objFormulary->NodeFormulary;
    if (lookup.SearchNode(shown.key) && database::sameEntry(shown, lookup.Identity()))
        return true;
    ui::MessageBox::show(QStringLiteral("This entry no longer exists: another workstation has "
                                        "deleted or replaced it. It is taken out of the tree."),
                         {}, ui::Buttons::OK, ui::Icon::Exclamation);
    treFormulary->removeNode(shown.key);
    return false;
}

void frmFormulary::dropIfStale(const database::NodeIdentity& shown) {
    // The silent counterpart used after the server refuses a change: it shows no message, and it
    // leaves alone the root and keys no longer shown.
    if (shown.key == RootKey || !treFormulary->node(shown.key))
        return;
    const auto stored = mdlFormulary.objFormulary->NodeFormulary.IdentityOf(shown.key);
    // The node is removed when nothing is stored under its key, or when a different entry is.
    if (!stored || !database::sameEntry(shown, *stored))
        treFormulary->removeNode(shown.key);
}

// Reads the children of a node that shows none and opens it when any came.
// Reading the root's rebuilds the tree, so the node is looked up again.
QTreeWidgetItem* frmFormulary::openUnreadNode(QTreeWidgetItem* node) {
    // A node with children counts as read. A node that truly has none is read again at every
    // click.
    if (node->childCount() > 0)
        return node;
    const QString key = ui::KeyedTree::keyOf(node);
    // A count above zero opens the node; zero leaves it closed.
    const int count = LoadTreeView(key, node->text(0), false);
    // May return null when the key is no longer in the rebuilt tree.
    node = treFormulary->node(key);
    if (node && count > 0)
        node->setExpanded(true);
    return node;
}

void frmFormulary::rereadChildren(QTreeWidgetItem* node) {
    // The first child is removed by key until none remain, so openUnreadNode then sees an empty
    // node and reads it afresh.
    while (node->childCount() > 0)
        treFormulary->removeNode(ui::KeyedTree::keyOf(node->child(0)));
    openUnreadNode(node);
}

void frmFormulary::treFormulary_NodeClick(QTreeWidgetItem* node) try {
    // The node that comes back replaces the one clicked, because reading the root rebuilds the
    // tree.
    node = node ? openUnreadNode(node) : nullptr;
    if (!node)
        return;
    treFormulary->setCurrentItem(node);
    const QTreeWidgetItem* root = treFormulary->node(RootKey);
    // With no data, the command states are left as they were.
    if (!root || root->childCount() == 0) {
        ui::MessageBox::show(QStringLiteral("No data!"), QStringLiteral("MESSAGE"), ui::Buttons::OK,
                             ui::Icon::Information);
        return;
    }
    const QString key = ui::KeyedTree::keyOf(node);
    auto& lookup = mdlFormulary.objFormulary->NodeFormulary;
    if (key == RootKey) {
        // At the root, only classifications may be added, and only by a user who may change
        // things. Other Details keeps its state, and Delete and Rename go off.
        applyStates(rootStates(Set::Kept));
        node->setExpanded(true);
    } else if (lookup.SearchNode(key)) {
        applyNodeClickStates(lookup.node_type());
    }
    // Shows Exit and its separator again, so the menu bar's Formulary menu has them.
    mnuSep3->setVisible(true);
    mnuExit->setVisible(true);
} catch (...) {
    AppError::raiseAgainFrom(QStringLiteral("frmFormulary.treFormulary_NodeClick"));
}

void frmFormulary::applyStates(const CommandStates& states) {
    // Kept leaves the actions as they are. On and Off set the menu item and its toolbar
    // counterpart together, so the two never disagree.
    const auto set = [](Set state, std::initializer_list<QAction*> items) {
        if (state != Set::Kept)
            for (QAction* item : items)
                item->setEnabled(state == Set::On);
    };
    set(states.mnuNew, {mnuNew->menuAction()});
    set(states.newEntryButton, {m_buttons[0]});
    set(states.classification, {mnuNewClassification, m_buttonMenus[0]});
    set(states.generic, {mnuNewGeneric, m_buttonMenus[1]});
    set(states.drug, {mnuNewDrug, m_buttonMenus[2]});
    set(states.other, {mnuOther});
    set(states.remove, {mnuDelete, m_buttons[2]});
    set(states.rename, {mnuRename, m_buttons[3]});
}

frmFormulary::CommandStates frmFormulary::rootStates(Set other) {
    // A look-only user gets Add/Remove, New Entry and Classification off.
    const Set add = MayOnlyLook() ? Set::Off : Set::On;
    return {add, add, add, Set::Off, Set::Off, other, Set::Off, Set::Off};
}

// A left click sets the commands by the node's type alone.
void frmFormulary::applyNodeClickStates(database::NodeKind nodeType) {
    using enum Set;
    using database::NodeKind;
    // A left click never changes Other Details, so that command keeps whatever the last right
    // click or root click set. A type not listed here changes nothing.
    if (nodeType == NodeKind::Classification)
        applyStates({On, On, On, On, Off, Kept, On, On});
    else if (nodeType == NodeKind::Generic)
        applyStates({On, On, Off, Off, On, Kept, Off, Off});
    else if (nodeType == NodeKind::Drug)
        applyStates({Off, Off, Kept, Kept, Kept, Kept, Off, Off});
}

// A right click also offers Other Details and holds back a look-only user.
bool frmFormulary::applyRightClickStates(QTreeWidgetItem* node) {
    using enum Set;
    // The root's pop-up holds Other Details back as well.
    const QString key = ui::KeyedTree::keyOf(node);
    if (key == RootKey) {
        applyStates(rootStates(Off));
        return true;
    }
    // A stale node gets no menu: the caller shows nothing when this returns false.
    if (!stillShown(node))
        return false;
    using database::NodeKind;
    // stillShown has just found the node, so the lookup describes it.
    const NodeKind type = mdlFormulary.objFormulary->NodeFormulary.node_type();
    const bool lookOnly = MayOnlyLook();
    if (type == NodeKind::Classification && lookOnly)
        applyStates({Off, Off, Off, Off, Off, Off, Off, Off});
    else if (type == NodeKind::Classification)
        applyStates({On, On, On, On, Off, Off, On, On});
    else if (type == NodeKind::Generic)
        applyStates({lookOnly ? Off : On, Kept, Off, Off, On, On, Off, Off});
    else if (type == NodeKind::Drug)
        applyStates({Off, Off, Kept, Kept, Kept, On, Off, Off});
    // Returns true for every node still shown, including types the chain above does not list.
    return true;
}

void frmFormulary::treFormulary_RightClick(const QPoint& position) try {
    // The position is in viewport coordinates; an empty area gives no node and no menu.
    QTreeWidgetItem* node = treFormulary->itemAt(position);
    node = node ? openUnreadNode(node) : nullptr;
    if (!node)
        return;
    treFormulary->setCurrentItem(node);
    if (applyRightClickStates(node))
        showContextMenu(treFormulary->viewport()->mapToGlobal(position));
} catch (...) {
    AppError::raiseAgainFrom(QStringLiteral("frmFormulary.treFormulary_RightClick"));
}

// The Menu key and Shift+F10 act as a right click on the selected node.
void frmFormulary::treFormulary_ContextMenuKey() {
    QTreeWidgetItem* node = selectedNode();
    if (!node)
        return;
    // Scrolling first makes sure the centre of visualItemRect lies on the visible node, so itemAt
    // finds it again.
    treFormulary->scrollToItem(node);
    treFormulary_RightClick(treFormulary->visualItemRect(node).center());
}

// The pop-up is the menu bar's "&Formulary" menu without "E&xit"; the menu
// bar keeps its "E&xit".
void frmFormulary::showContextMenu(const QPoint& globalPosition) {
    const auto showExit = [this](bool shown) {
        mnuSep3->setVisible(shown);
        mnuExit->setVisible(shown);
    };
    showExit(false);
    // The guard shows Exit again even if the pop-up throws.
    const QScopeGuard restore([&] { showExit(true); });
    ui::popupMenu(*mnuPopup, globalPosition);
}

// The root stays open while it is selected.
void frmFormulary::treFormulary_Collapse() {
    QTreeWidgetItem* selected = selectedNode();
    // The collapse is undone only for the root; other nodes close as usual.
    if (selected && ui::KeyedTree::keyOf(selected) == RootKey)
        selected->setExpanded(true);
}

// Delete and Space reach the delete and rename commands; other keys are the tree's.
bool frmFormulary::treFormulary_KeyDown(int key) {
    if (key == Qt::Key_Delete) {
        // The key runs the command directly, so the same checks as the menu item apply.
        mnuDelete_Click();
        return true;
    }
    if (key == Qt::Key_Space) {
        mnuRename_Click();
        return true;
    }
    return false;
}

void frmFormulary::mnuNewClassification_Click() try {
    // An unauthorized user gets nothing further.
    if (!Authorized(mdlFormulary.isClassification))
        return;
    // Classifications go under the root or a classification; the shortcut
    // stays live on the other nodes.
    QTreeWidgetItem* parent = selectedNode();
    // The window-wide Ctrl+C reaches here even on a generic name or a drug, and nothing happens
    // there.
    if (!parent || (ui::KeyedTree::keyOf(parent) != RootKey && !selectedClassification()))
        return;
    // AddNode takes the selected node as the parent and stores item code 0.
    AddNode(database::NodeKind::Classification, 0);
    parent = selectedNode();
    // Opens the parent so the new child shows; a parent with no children stays as it was.
    if (parent && parent->childCount() > 0)
        parent->setExpanded(true);
} catch (...) {
    AppError::raiseAgainFrom(QStringLiteral("frmFormulary.mnuNewClassification_Click"));
}

void frmFormulary::AddNode(database::NodeKind nodeType, qint64 intItemCode) try {
    const bool classification = nodeType == database::NodeKind::Classification;
    QTreeWidgetItem* parent = selectedNode();
    // Only classifications and generic names are added; any other kind, or no parent, does
    // nothing.
    if ((!classification && nodeType != database::NodeKind::Generic) || !parent)
        return;
    // One dialog is reused, and classtype tells it which kind of entry it is asking for.
    frmEntry& entry = entryDialog();
    entry.classtype = nodeType;
    ui::showModal(entry);
    const QString name = entry.ClassEntry();
    // An empty name means nothing was entered, so nothing is stored.
    if (name.isEmpty())
        return;
    const QString parentKey = ui::KeyedTree::keyOf(parent);
    // The new key is built from the parent's key and its current number of children.
    QString key = NewNodeKey(parentKey, parent->childCount());
    formulary_data::Formulary& formulary = *mdlFormulary.objFormulary;
    // The parent's identity goes to the server, so the add can be refused when the parent has
    // changed.
    const database::NodeIdentity where = ShownIdentity(parent);
    const bool stored =
        classification ? formulary.Classifications.AddClassification(where, key, name, intItemCode,
                                                                     entry.DescriptionEntry())
                       : formulary.Generics.AddGeneric(where, key, name, intItemCode);
    if (!stored) {
        refused(classification ? QStringLiteral("Unable to add this classification.")
                               : QStringLiteral("Unable to add this generic name."));
        // If the refusal came because the parent is gone, the parent is taken out of the tree.
        dropIfStale(where);
        return;
    }
    // A node that another workstation deleted may still show here under the key.
    if (treFormulary->node(key))
        treFormulary->removeNode(key);
    QTreeWidgetItem* node = treFormulary->addNode(parentKey, key, name, NodeImageKey(nodeType));
    // The tag holds the stored entry's id as text. It is set only when the lookup knows the new
    // key.
    if (const auto added = formulary.NodeFormulary.IdentityOf(key))
        ui::KeyedTree::setTag(node, added->id.toString());
    if (classification)
        treFormulary->setExpandedImage(node, QStringLiteral("bookopen"));
} catch (...) {
    AppError::raiseAgainFrom(QStringLiteral("frmFormulary.AddNode"));
}

frmEntry& frmFormulary::entryDialog() {
    // Created on first use, parented to the window, and owned by m_entry.
    if (!m_entry)
        m_entry = std::make_unique<frmEntry>(this);
    return *m_entry;
}

// Renaming starts label editing on the selected classification; the tree
// never starts it by itself.
void frmFormulary::mnuRename_Click() try {
    QTreeWidgetItem* node = selectedClassification();
    if (!node || !Authorized(mdlFormulary.isClassification))
        return;
    // The identity and the old text are kept, because the edit ends in another call; that call
    // finds the node again by key.
    m_edited = ShownIdentity(node);
    m_oldLabel = node->text(0);
    restartLabelEdit();
} catch (...) {
    AppError::raiseAgainFrom(QStringLiteral("frmFormulary.mnuRename_Click"));
}

void frmFormulary::restartLabelEdit() {
    QTreeWidgetItem* node = treFormulary->node(m_edited.key);
    if (!node)
        return;
    // The editable flag lasts only for this edit: treFormulary_AfterLabelEdit clears it.
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    treFormulary->editItem(node);
    // The line edit is looked for only after editItem has opened it, and limited to the longest
    // name the database takes.
    if (auto* label = treFormulary->findChild<QLineEdit*>(); label && label->isVisible())
        ui::limitText(*label, database::limits::fitting(database::limits::Name));
}

// The edit has ended (Escape leaves the old text): an empty name is refused
// and edited again; a changed one is stored, and kept only when it was.
void frmFormulary::treFormulary_AfterLabelEdit() try {
    QTreeWidgetItem* node = treFormulary->node(m_edited.key);
    if (!node)
        return;
    // The flag is cleared first, so the node cannot be edited again except through
    // restartLabelEdit.
    node->setFlags(node->flags() & ~Qt::ItemIsEditable);
    const QString newText = node->text(0);
    // Blanks alone are no name either: the entry could not be told apart.
    if (newText.trimmed().isEmpty()) {
        ui::MessageBox::show(QStringLiteral("Please supply a name."), {}, ui::Buttons::OK,
                             ui::Icon::Information);
        node->setText(0, m_oldLabel);
        // Once the view has finished closing this editor.
        QMetaObject::invokeMethod(this, ui::command([this] { restartLabelEdit(); }),
                                  Qt::QueuedConnection);
        return;
    }
    // An unchanged name, which includes Escape, stores nothing.
    if (newText == m_oldLabel)
        return;
    // The rename goes through the identity kept at the start, so an entry replaced meanwhile is
    // refused. On refusal the old text comes back and a stale node is dropped.
    if (!mdlFormulary.objFormulary->Classifications.RenameClassification(m_edited, newText)) {
        node->setText(0, m_oldLabel);
        refused(QStringLiteral("Unable to rename this classification."));
        dropIfStale(m_edited);
    }
} catch (...) {
    AppError::raiseAgainFrom(QStringLiteral("frmFormulary.treFormulary_AfterLabelEdit"));
}

void frmFormulary::mnuDelete_Click() try {
    QTreeWidgetItem* node = selectedClassification();
    if (!node || !Authorized(mdlFormulary.isClassification))
        return;
    // Only a classification with no children shown can be deleted.
    if (node->childCount() > 0) {
        ui::MessageBox::show(
            QStringLiteral("You can not delete this classification at the moment."));
        return;
    }
    // Any answer but Yes leaves the entry alone.
    if (ui::MessageBox::show(QStringLiteral("Are you sure to delete this classification?"), {},
                             ui::Buttons::YesNo, ui::Icon::Critical) != ui::Answer::Yes)
        return;
    const database::NodeIdentity target = ShownIdentity(node);
    if (!mdlFormulary.objFormulary->Classifications.DeleteClassification(target)) {
        refused(QStringLiteral("Unable to delete this classification."));
        dropIfStale(target);
        return;
    }
    // The node leaves the tree only after the server has deleted the entry.
    treFormulary->removeNode(target.key);
} catch (...) {
    AppError::raiseAgainFrom(QStringLiteral("frmFormulary.mnuDelete_Click"));
}

void frmFormulary::mnuRefresh_Click() {
    staFormulary->Panels(1).setText(QStringLiteral("Refreshing Tree...please wait"));
    // The whole tree is read again from the root, with no caption and false where Load All passes
    // true.
    LoadTreeView(RootKey, {}, false);
    staFormulary->Panels(1).setText(QStringLiteral("Choose an entry and right click for options."));
}

void frmFormulary::mnuLoadAll_Click() {
    if (ui::MessageBox::show(QStringLiteral("This may take some time.  Do you want to continue?"),
                             QStringLiteral("MESSAGE"), ui::Buttons::YesNo,
                             ui::Icon::Question) != ui::Answer::Yes)
        return;
    // Unlike Refresh, this asks first and passes true.
    LoadTreeView(RootKey, QStringLiteral("Loading Formulary Structure..."), true);
}

void frmFormulary::mnuExit_Click() {
    // close() leads to closeEvent, which runs Form_Unload.
    close();
}
