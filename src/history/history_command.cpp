/*
 * Opens the History window for the tree's selected node. Nothing opens when there is no selection,
 * when the root is selected, or when stillShown rejects the node. Otherwise the node's kind
 * becomes an audit entry kind, and the identity the formulary now holds goes with the node's
 * first-column text as the window's name. Errors are raised again naming
 * frmFormulary.mnuHistory_Click.
 */
#include "history/history_command.h"

#include "components/formulary_data/node_keys.h"
#include "core/command_context.h"
#include "core/mdlFormulary.h"
#include "core/shared_helpers.h"
#include "history/frmHistory.h"
#include "platform/app_error.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keyed_tree.h"

namespace {

// The audit follows the entry a node shows, not the node.
database::Entry entryOf(database::NodeKind kind) {
    // Any kind other than a classification or a generic name, including any kind added later, is
    // audited as a drug.
    switch (kind) {
    case database::NodeKind::Classification:
        return database::Entry::Classification;
    case database::NodeKind::Generic:
        return database::Entry::GenericName;
    default:
        return database::Entry::Drug;
    }
}

} // namespace

void mnuHistory_Click(CommandContext& context) try {
    QTreeWidgetItem* selected = context.tree().currentItem();
    if (!selected || ui::KeyedTree::keyOf(selected) == formulary_data::RootKey ||
        !context.stillShown(selected))
        return;
    // stillShown looked the node up: this is the entry it names now.
    const database::NodeIdentity shown = mdlFormulary.objFormulary->NodeFormulary.Identity();
    frmHistory history(&context.parentWindow());
    history.Form_Load(entryOf(shown.type), shown.id, selected->text(0));
    ui::showModal(history);
} catch (...) {
    AppError::raiseAgainFrom(QStringLiteral("frmFormulary.mnuHistory_Click"));
}
