/*
 * Handles three tree commands, each by opening a modal dialog for the tree's current item: the
 * formulary status of a generic name or drug, the other details of a generic name, and the
 * medicine details of a node with no children. The kind and identity of the selected entry come
 * from the shared mdlFormulary.objFormulary->NodeFormulary, not from the tree item. After a status
 * is saved, the tree marks are set directly on the item and, for a generic name, on each of its
 * drugs. Any exception is rethrown through AppError, naming the handler as its origin.
 */
#include "details/details_commands.h"

#include "components/formulary_data/node_keys.h"
#include "core/LoadUserSettings.h"
#include "core/command_context.h"
#include "core/mdlFormulary.h"
#include "core/shared_helpers.h"
#include "core/status_marks.h"
#include "details/frmDrugInformation.h"
#include "details/frmFormularyStatus.h"
#include "details/frmMedDetails.h"
#include "platform/app_error.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keyed_tree.h"

#include <optional>

namespace {

// The generic name that the other details of the selected node belong to: the
// node itself, or for a drug the generic name it is under, as shown and
// still stored so (a node whose key now names another entry is refused).
std::optional<qint64> genericOfSelectedNode(CommandContext& context) {
    QTreeWidgetItem* selected = context.tree().currentItem();
    // The root and items that are no longer shown have no generic name, so they give no result.
    if (!selected || ui::KeyedTree::keyOf(selected) == formulary_data::RootKey ||
        !context.stillShown(selected))
        return std::nullopt;
    formulary_data::NodeFormularyObject& node = mdlFormulary.objFormulary->NodeFormulary;
    // A drug is answered through its parent item, which must also still be shown.
    if (node.node_type() == database::NodeKind::Drug) {
        selected = selected->parent();
        if (!selected || !context.stillShown(selected))
            return std::nullopt;
    }
    // The type is read again after the drug step, so an id is returned only while NodeFormulary
    // reports a generic name.
    if (node.node_type() != database::NodeKind::Generic)
        return std::nullopt;
    return node.Node_ID();
}

using database::formulary_status::Status;

// The drugs under a generic name show its status or their own.
void showDrugsOf(QTreeWidgetItem* genericName, db::Connection& c) {
    // Each drug reads its own stored decision by its tag, and status_marks gets both the drug and
    // the generic name to choose which status to show.
    for (int i = 0; i < genericName->childCount(); ++i) {
        QTreeWidgetItem* drug = genericName->child(i);
        const database::formulary_status::Decision own =
            database::formulary_status::read(c, database::Entry::Drug, ui::KeyedTree::tagOf(drug));
        status_marks::showDrug(drug, genericName, own.status, own.restriction);
    }
}

// The generic name's status the drug shows instead of its own, if any.
QString inheritedStatus(const QTreeWidgetItem* drug) {
    const QTreeWidgetItem* generic = drug->parent();
    // Returns empty when there is no parent or when the parent's shown status does not pass to
    // drugs; the status dialog hides its inherited note for an empty string.
    if (!generic || !database::formulary_status::passesToDrugs(status_marks::shown(generic)))
        return {};
    return database::formulary_status::statusWord(status_marks::shown(generic));
}

} // namespace

void mnuStatus_Click(CommandContext& context) try {
    QTreeWidgetItem* selected = context.tree().currentItem();
    if (!selected || ui::KeyedTree::keyOf(selected) == formulary_data::RootKey ||
        !context.stillShown(selected))
        return;
    // The dialog is given the identity of the loaded node, so it reads and saves the stored entry
    // and not the tree item.
    const database::NodeIdentity shown = mdlFormulary.objFormulary->NodeFormulary.Identity();
    const bool generic = shown.type == database::NodeKind::Generic;
    // Only generic names and drugs have a status, so any other kind of node does nothing.
    if (!generic && shown.type != database::NodeKind::Drug)
        return;
    // Changing needs a user who may do more than look, plus the right for this kind of entry:
    // isGeneric for generic names, isDrug for drugs.
    const bool mayChange =
        !MayOnlyLook() && (generic ? mdlFormulary.isGeneric : mdlFormulary.isDrug);
    frmFormularyStatus status(&context.parentWindow());
    status.Form_Load(shown, selected->text(0), mayChange,
                     generic ? QString() : inheritedStatus(selected));
    // A cancelled dialog leaves the tree as it was.
    if (ui::showModal(status) != QDialog::Accepted)
        return;
    // The decision is read back from the dialog only after it has saved it and accepted.
    const database::formulary_status::Decision saved = status.decision();
    if (generic) {
        status_marks::show(selected, saved.status, saved.restriction);
        // A generic name's new status may pass to its drugs, so each drug is shown again.
        showDrugsOf(selected, mdlFormulary.objCurrentUser->sqlconnection());
    } else {
        status_marks::showDrug(selected, selected->parent(), saved.status, saved.restriction);
    }
} catch (...) {
    AppError::raiseAgainFrom(QStringLiteral("frmFormulary.mnuStatus_Click"));
}

// Exceptions are rethrown under this handler's name.
void mnuOther_Click(CommandContext& context) try {
    // Without the other-details right nothing opens.
    if (!Authorized(mdlFormulary.isOtherDetails))
        return;
    const std::optional<qint64> generic = genericOfSelectedNode(context);
    if (!generic)
        return;
    frmDrugInformation details(&context.parentWindow());
    // The id goes over as text and is parsed back by setGenericID, which throws for anything that
    // is not a whole number.
    details.setGenericID(QString::number(*generic));
    details.Form_Load();
    ui::showModal(details);
} catch (...) {
    AppError::raiseAgainFrom(QStringLiteral("frmFormulary.mnuOther_Click"));
}

void treFormulary_DblClick(CommandContext& context) try {
    const QTreeWidgetItem* selected = context.tree().currentItem();
    // Only a node with no children opens the medicine details; no root or still-shown check is
    // made here.
    if (!selected || selected->childCount() > 0)
        return;
    frmMedDetails details(&context.parentWindow());
    details.ItemName = selected->text(0);
    // The item's tag is used as the item code for the item master.
    details.ItemCode = ui::KeyedTree::tagOf(selected);
    details.Form_Load();
    ui::showModal(details);
} catch (...) {
    AppError::raiseAgainFrom(QStringLiteral("frmFormulary.treFormulary_DblClick"));
}
