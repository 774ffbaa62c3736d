/*
 * The generic-classification editor fills in the shared assignment skeleton. The options give its
 * captions, its six-column list format, and the rule that a search is locked while rows are
 * ticked. The left list shows generic names outside classification ItemID, with withdrawn ones
 * only when the box is ticked; the right list shows those under it. Each ticked row is moved or
 * removed through the formulary's Generics, and the main tree follows: a node is added under the
 * parent, or the old node is removed. A generic name with drugs under it is refused either way.
 * Build Generics opens the master list and, if that list changed, relabels renamed nodes and
 * reloads both lists.
 */
#include "editors/frmList.h"

#include "core/mdlFormulary.h"
#include "core/shared_helpers.h"
#include "editors/editor_support.h"
#include "editors/frmGeneric.h"
#include "platform/ui/button.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/error_report.h"
#include "platform/ui/flex_grid.h"
#include "platform/ui/keyed_tree.h"
#include "platform/ui/message_box.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

// This is the text the Classification column holds for a generic name under no classification. A
// row with any other text there asks the user before it is moved.
const QString NoClassification = QStringLiteral("no classification");

editors::AssignmentOptions options() {
    editors::AssignmentOptions o;
    o.name = QStringLiteral("frmList");
    o.caption = QStringLiteral("Generic Classification");
    o.sizeTwips = QSize(11000, 7200);
    o.loadRoutine = QStringLiteral("LoadGrid");
    o.entries = QStringLiteral("generic names");
    o.listFrame1 = QStringLiteral("&2. Available Generic Names");
    o.listFrameName1 = QStringLiteral("fraGeneric1");
    o.listFrame2 = QStringLiteral("&4. Generic names under [Classification]");
    o.listFrameName2 = QStringLiteral("fraGeneric2");
    o.clear2Caption = QStringLiteral("C&lear Selection");
    // The six columns are separated by '|': the box column, Generic Name, three untitled columns
    // that sizeColumns hides, and Classification, in the order of the Column enum.
    o.listFormat = QStringLiteral("|<Generic Name||||<Classification");
    o.searchLockedWhileTicked = true;
    return o;
}

} // namespace

frmList::frmList(QWidget* parent) : AssignmentEditor(options(), parent) {
    fraGeneric1 = listFrame(1);
    fraGeneric2 = listFrame(2);
    Command1 = ui::button(QStringLiteral("&Build Generics"), QStringLiteral("Command1"), this);
    // Build Generics goes first in the bottom row and comes right after Remove in tab order.
    bottomRow()->insertWidget(0, Command1);
    setTabOrder(cmdRemove, Command1);
    connect(Command1, &QPushButton::clicked, this, ui::command([this] { Command1_Click(); }));
}

void frmList::Form_Load() {
    loadLists();
    // captionText keeps an '&' in the classification name from turning into a mnemonic.
    fraGeneric2->setTitle(QStringLiteral("Generic Names under [") +
                          editors::captionText(ClassificationName) + QLatin1Char(']'));
}

int frmList::LoadGrid(int intWhichGrid, const QString& strSearchKey) {
    return loadList(intWhichGrid, strSearchKey);
}

db::Recordset frmList::listRows(int side, const QString& searchKey) {
    auto& classifications = mdlFormulary.objFormulary->Classifications;
    if (side == 1)
        return classifications.OtherGenerics(ItemID, formulary_data::MatchName, searchKey,
                                             chkWithdrawn->isChecked());
    return classifications.LoadGenerics(ItemID, formulary_data::MatchName, searchKey);
}

void frmList::sizeColumns(ui::FlexGrid& grid) {
    grid.setColWidth(BoxColumn, 250);
    // The name column takes all the width left after the box column. For example, a grid 4000
    // twips wide gives 250 to the box and 3750 to the name, which pushes Classification past the
    // visible width.
    grid.setColWidth(NameColumn, grid.widthTwips() - grid.colWidth(BoxColumn));
    for (const int hidden : {NodeKeyColumn, IdColumn, ClassificationKeyColumn})
        grid.setColWidth(hidden, 0);
    grid.setColWidth(ClassificationColumn, grid.colWidth(NameColumn));
}

int frmList::IsKeyPosition(const QString& strNodeKey) const {
    const QString key = strNodeKey.trimmed();
    // A blank key returns 0 without searching the tree.
    return key.isEmpty() ? 0 : treList->indexOf(key);
}

bool frmList::CanAdd(qint64 genericCode) const {
    return mdlFormulary.objFormulary->Generics.HasDrugs(genericCode);
}

// The key of the generic name's node, empty when it has none; nothing when
// drugs are under it, so that it may be neither moved nor removed, and the
// user is told so.
std::optional<QString> frmList::keyUnlessDrugs(qint64 code, const QString& name,
                                               const QString& action) const {
    auto& generics = mdlFormulary.objFormulary->Generics;
    // NodeKey is read only after SearchGeneric has found the code. A generic name the search does
    // not find gets an empty key, which is still returned as a key when no drugs are under it.
    const QString key = generics.SearchGeneric(code) ? generics.NodeKey() : QString();
    if (!CanAdd(code))
        return key;
    ui::MessageBox::show(QStringLiteral("You can't ") + action + QLatin1Char(' ') + name +
                             QStringLiteral(" because drugs are already assigned to it."),
                         {}, ui::Buttons::OK, ui::Icon::Information);
    return std::nullopt;
}

// A row whose step failed leaves the tree as it was.
bool frmList::addRow(int row, QTreeWidgetItem& parent, QStringList& unchanged) {
    // The untrimmed text goes to the database and the tree node, while the trimmed text is used in
    // messages and in the list of unchanged rows.
    const QString name = flexMSHList1->textMatrix(row, NameColumn);
    return editors::rowStep(name.trimmed(), unchanged, [&] {
        const qint64 code = flexMSHList1->textMatrix(row, IdColumn).trimmed().toLongLong();
        const auto oldKey = keyUnlessDrugs(code, name.trimmed(), QStringLiteral("move"));
        if (!oldKey)
            return false;
        const QString where = flexMSHList1->textMatrix(row, ClassificationColumn);
        // The question is asked only for a name already under another classification. Any answer
        // but Yes leaves the row untouched and keeps it out of the unchanged list.
        if (where.trimmed() != NoClassification &&
            ui::MessageBox::show(name.trimmed() +
                                     QStringLiteral(" is already under the classification ") +
                                     where + QStringLiteral(". Do you wish to proceed?"),
                                 QStringLiteral("Message"), ui::Buttons::YesNo,
                                 ui::Icon::Information) != ui::Answer::Yes)
            return false;
        const QString parentKey = ui::KeyedTree::keyOf(&parent);
        QString newKey = NewNodeKey(parentKey, parent.childCount());
        const database::NodeIdentity classification{parentKey, database::NodeKind::Classification,
                                                    ItemID};
        // A false result from the database puts the row in the unchanged list, and the tree is not
        // touched.
        if (!mdlFormulary.objFormulary->Generics.AddGeneric(classification, newKey, name, code)) {
            unchanged << name.trimmed();
            return false;
        }
        // The new node's tag holds the generic code as text.
        ui::KeyedTree::setTag(
            treList->addNode(parentKey, newKey, name, NodeImageKey(database::NodeKind::Generic)),
            QString::number(code));
        parent.setExpanded(true);
        // The old node is removed only after the new node exists, so the generic name is never
        // missing from the tree between the two steps.
        RemoveTreeNode(*oldKey);
        return true;
    });
}

bool frmList::removeRow(int row, QStringList& unchanged) {
    const QString name = flexMSHList2->textMatrix(row, NameColumn);
    return editors::rowStep(name.trimmed(), unchanged, [&] {
        const qint64 code = flexMSHList2->textMatrix(row, IdColumn).trimmed().toLongLong();
        const auto oldKey = keyUnlessDrugs(code, name.trimmed(), QStringLiteral("remove"));
        if (!oldKey)
            return false;
        // A refusal puts the row in the unchanged list and keeps its tree node.
        if (!mdlFormulary.objFormulary->Generics.DeleteGeneric(code)) {
            unchanged << name.trimmed();
            return false;
        }
        RemoveTreeNode(*oldKey);
        return true;
    });
}

void frmList::Command1_Click() {
    frmGeneric generic(this);
    ui::showModal(generic);
    // If the master list reports no change, both lists keep their rows and ticks.
    if (!generic.Update())
        return;
    // Renamed nodes are relabelled before the reload, so the tree and the lists show the new names
    // together.
    generic.RelabelTree(*treList);
    reloadLists();
}
