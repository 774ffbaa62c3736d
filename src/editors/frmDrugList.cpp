/*
 * Dialog that assigns drugs to one generic name, built on AssignmentEditor and configured by
 * options(). The left grid lists other drugs, matched by name and narrowed by the classification
 * radio buttons and the withdrawn box. The right grid lists the drugs already under GenericID.
 * addRow moves a left-hand drug under the generic: it asks first when the drug belongs to another
 * generic, then writes to the database, adds the tree node and removes the drug's former node.
 * removeRow deletes the assignment and its node. GenericID, GenericName and treList must be set
 * before the dialog is shown, because the list queries, the caption and the tree edits read them.
 */
#include "editors/frmDrugList.h"

#include "core/mdlFormulary.h"
#include "core/shared_helpers.h"
#include "editors/editor_support.h"
#include "platform/ui/error_report.h"
#include "platform/ui/flex_grid.h"
#include "platform/ui/keyed_tree.h"
#include "platform/ui/message_box.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

// The owner text that counts as having no generic, so moving such a drug asks no question.
const QString Unclassified = QStringLiteral("Unclassified");

// Settings handed to AssignmentEditor. The "[GenericName]" placeholder in the right frame's
// caption is filled in by Form_Load.
editors::AssignmentOptions options() {
    editors::AssignmentOptions o;
    o.name = QStringLiteral("frmDrugList");
    o.caption = QStringLiteral("Drug Classification");
    o.sizeTwips = QSize(13000, 7200);
    o.loadRoutine = QStringLiteral("LoadDrugList");
    o.entries = QStringLiteral("drugs");
    o.listFrame1 = QStringLiteral("&2. Available Drugs");
    o.listFrameName1 = QStringLiteral("fraDrug1");
    o.listFrame2 = QStringLiteral("&4. Drugs under [GenericName]");
    o.listFrameName2 = QStringLiteral("fraDrug2");
    o.clear2Caption = QStringLiteral("Cl&ear Selection");
    o.listFormat = QStringLiteral("|<Drug Name |<Description |<Generic Name");
    o.leftStretch = 3;
    o.rightStretch = 2;
    o.upperCaseTyping = true;
    o.everyClickShowsTicks = true;
    o.reloadWhenNothingChanged = true;
    o.changeClearsBothSearches = true;
    o.searchTakesFocus = true;
    return o;
}

// A drug as the tree shows it: its name and description joined by one blank.
QString rowText(const ui::FlexGrid& grid, int row) {
    // For example, "ASPIRIN" and "100MG TAB" give "ASPIRIN 100MG TAB". The same text labels the
    // tree node and names the row in the unchanged report.
    return grid.textMatrix(row, frmDrugList::DrugNameColumn).trimmed() + QLatin1Char(' ') +
           grid.textMatrix(row, frmDrugList::DescriptionColumn).trimmed();
}

} // namespace

frmDrugList::frmDrugList(QWidget* parent) : AssignmentEditor(options(), parent) {
    // The frames are fetched before createFilter, which parents its row to fraDrug1.
    fraDrug1 = listFrame(1);
    fraDrug2 = listFrame(2);
    createFilter();
    for (QRadioButton* option : {optAll, optClassified, optUnClassified})
        connect(option, &QRadioButton::toggled, this, [this](bool chosen) {
            // toggled fires for both the button losing the check and the one gaining it. Only the
            // newly chosen one reloads, so each change loads the left list once.
            if (chosen)
                ui::runCommand([this] { reloadList(1); });
        });
}

void frmDrugList::createFilter() {
    Picture1 = new QWidget(fraDrug1);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    optAll = new QRadioButton(QStringLiteral("A&LL"), Picture1);
    optAll->setObjectName(QStringLiteral("optAll"));
    optClassified = new QRadioButton(QStringLiteral("Classi&fied"), Picture1);
    optClassified->setObjectName(QStringLiteral("optClassified"));
    optUnClassified = new QRadioButton(QStringLiteral("&Unclassified"), Picture1);
    optUnClassified->setObjectName(QStringLiteral("optUnClassified"));
    auto* row = new QHBoxLayout(Picture1);
    row->setContentsMargins(0, 0, 0, 0);
    // cmdClear1 comes from the base class and must already exist here.
    QWidget* before = cmdClear1;
    for (QRadioButton* option : {optAll, optClassified, optUnClassified}) {
        row->addWidget(option);
        // Tab reaches the filter between Clear Selection and "Show withdrawn".
        setTabOrder(before, option);
        before = option;
    }
    // Index 0 puts the filter row first in the area under the left list.
    underLeftList()->insertWidget(0, Picture1);
}

// "A&LL" chosen without a load of its own: the opening loads both lists.
void frmDrugList::Form_Load() {
    fraDrug2->setTitle(QStringLiteral("&4. Drugs under [") + editors::captionText(GenericName) +
                       QLatin1Char(']'));
    {
        // The blocker stops the toggled handler from reloading, so loadLists loads each list only
        // once.
        const QSignalBlocker quiet(optAll);
        optAll->setChecked(true);
    }
    loadLists();
}

int frmDrugList::CheckClassify() const {
    // FilterNone is returned only when no button is checked, which Form_Load prevents once it has
    // run.
    if (optAll->isChecked())
        return formulary_data::FilterAll;
    if (optUnClassified->isChecked())
        return formulary_data::FilterUnclassified;
    if (optClassified->isChecked())
        return formulary_data::FilterClassified;
    return formulary_data::FilterNone;
}

void frmDrugList::LoadDrugList(int intWhichGrid, const QString& strSearchKey) {
    loadList(intWhichGrid, strSearchKey);
}

// The right list searches names and descriptions, always with its own box's text.
db::Recordset frmDrugList::listRows(int side, const QString& searchKey) {
    auto& generics = mdlFormulary.objFormulary->Generics;
    // The left list uses the caller's search key, name-only matching, the radio filter and the
    // withdrawn box.
    if (side == 1)
        return generics.OtherDrugs(GenericID, formulary_data::MatchName, searchKey, CheckClassify(),
                                   chkWithdrawn->isChecked());
    return generics.LoadDrugs(GenericID, formulary_data::MatchNameOrDescription,
                              txtSearch2->text());
}

void frmDrugList::sizeColumns(ui::FlexGrid& grid) {
    // With a grid 8000 twips wide, name, description and generic each get 4000, which together
    // with the 250-twip box column is wider than the grid.
    grid.setColWidth(BoxColumn, 250);
    grid.setColWidth(DrugNameColumn, grid.widthTwips() / 2);
    grid.setColWidth(DescriptionColumn, grid.colWidth(DrugNameColumn));
    grid.setColWidth(GenericNameColumn, grid.colWidth(DrugNameColumn));
    for (const int hidden : {ItemIdColumn, NodeKeyColumn})
        grid.setColWidth(hidden, 0);
}

// A row whose step failed leaves the tree as it was.
bool frmDrugList::addRow(int row, QTreeWidgetItem& parent, QStringList& unchanged) {
    // The text is computed outside the step so that a refusal caught by rowStep can still name the
    // row.
    const QString text = rowText(*flexMSHList1, row);
    return editors::rowStep(text, unchanged, [&] {
        const QString owner = flexMSHList1->textMatrix(row, GenericNameColumn);
        // A No answer returns false without listing the row as unchanged.
        if (!owner.trimmed().isEmpty() && owner.trimmed() != Unclassified &&
            ui::MessageBox::show(flexMSHList1->textMatrix(row, DrugNameColumn).trimmed() +
                                     QStringLiteral(" already belongs to ") + owner +
                                     QStringLiteral(". Do you wish to continue?"),
                                 {}, ui::Buttons::YesNo, ui::Icon::Question) != ui::Answer::Yes)
            return false;
        auto& drugs = mdlFormulary.objFormulary->Drugs;
        const QString itemId = flexMSHList1->textMatrix(row, ItemIdColumn);
        // The former node key is looked up before AddDrug, so that the drug's old tree node can be
        // removed once the new one is in place.
        const QString oldKey = drugs.SearchDrug(itemId) ? drugs.NodeKey() : QString();
        const QString parentKey = ui::KeyedTree::keyOf(&parent);
        // The child count places the new key after the parent's existing children.
        QString newKey = NewNodeKey(parentKey, parent.childCount());
        const database::NodeIdentity generic{parentKey, database::NodeKind::Generic, GenericID};
        if (!drugs.AddDrug(generic, newKey, QString(), itemId)) {
            unchanged << text;
            return false;
        }
        // The tree node is added only after the database accepted the drug, and its tag carries
        // the drug's item ID.
        QTreeWidgetItem* node =
            treList->addNode(parentKey, newKey, text, NodeImageKey(database::NodeKind::Drug));
        ui::KeyedTree::setTag(node, itemId);
        parent.setExpanded(true);
        RemoveTreeNode(oldKey);
        return true;
    });
}

bool frmDrugList::removeRow(int row, QStringList& unchanged) {
    const QString text = rowText(*flexMSHList2, row);
    return editors::rowStep(text, unchanged, [&] {
        auto& drugs = mdlFormulary.objFormulary->Drugs;
        const QString itemId = flexMSHList2->textMatrix(row, ItemIdColumn);
        const QString oldKey = drugs.SearchDrug(itemId) ? drugs.NodeKey() : QString();
        // The key is read before the delete, for the same reason as in addRow.
        if (!drugs.DeleteDrug(itemId)) {
            unchanged << text;
            return false;
        }
        RemoveTreeNode(oldKey);
        return true;
    });
}
