/*
 * Menu handlers that open the editors from the formulary window. The generic-name handler shows
 * its dialog modally and, if the dialog reports an update, relabels the renamed nodes in the tree.
 * The two "new" handlers go on only when the user is authorized and the selected tree node has the
 * right kind: a classification for generic names, a generic name for drugs. They copy that node's
 * ID and trimmed name into the list editor and give it the tree to change. showEditor then runs
 * the editor between status-line updates. Any exception is raised again, tagged with the handler's
 * name.
 */
#include "editors/editor_commands.h"

#include "components/formulary_data/node_keys.h"
#include "core/LoadUserSettings.h"
#include "core/command_context.h"
#include "core/mdlFormulary.h"
#include "core/shared_helpers.h"
#include "editors/editor_support.h"
#include "editors/frmDrugList.h"
#include "editors/frmGeneric.h"
#include "editors/frmList.h"
#include "platform/app_error.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keyed_tree.h"
#include "platform/ui/panel_status_bar.h"

#include <QLabel>

namespace {

// True when the stored tree has the selected node as a node of that type;
// the component's node lookup then describes it.
bool selectedNodeIs(CommandContext& context, database::NodeKind nodeType) {
    // The root is refused outright. The kind test reads the shared formulary's current node, not
    // the item itself, so it relies on that node matching the selection.
    QTreeWidgetItem* selected = context.tree().currentItem();
    return selected && ui::KeyedTree::keyOf(selected) != formulary_data::RootKey &&
           context.stillShown(selected) &&
           mdlFormulary.objFormulary->NodeFormulary.node_type() == nodeType;
}

// The editor shown while the status line says what it loads; the selected
// node opened afterwards when it now has children.
void showEditor(CommandContext& context, QDialog& editor, const QString& status) {
    // Panel 1 keeps the message for as long as the modal editor is open and is blanked once
    // showModal returns.
    context.statusPanels().Panels(1).setText(status);
    ui::showModal(editor);
    context.statusPanels().Panels(1).setText(QString());
    // Expanding happens after the editor, because the editor may have added the first children to
    // this node through treList.
    if (QTreeWidgetItem* selected = context.tree().currentItem();
        selected && selected->childCount() > 0)
        selected->setExpanded(true);
}

} // namespace

void mnuGenericFiles_Click(CommandContext& context) try {
    frmGeneric window(&context.parentWindow());
    ui::showModal(window);
    // A false Update() means nothing was marked as changed, so the tree is left alone.
    if (window.Update())
        window.RelabelTree(context.tree());
} catch (...) {
    AppError::raiseAgainFrom(QStringLiteral("frmFormulary.mnuGenericFiles_Click"));
}

void mnuNewGeneric_Click(CommandContext& context) try {
    if (!Authorized(mdlFormulary.isGeneric) ||
        !selectedNodeIs(context, database::NodeKind::Classification))
        return;
    // Read only after selectedNodeIs succeeded, so this node describes the selected
    // classification.
    const auto& node = mdlFormulary.objFormulary->NodeFormulary;
    frmList window(&context.parentWindow());
    window.ItemID = node.Node_ID();
    window.ClassificationName = node.NameOfNode().trimmed();
    window.treList = &context.tree();
    showEditor(context, window, QStringLiteral("Loading Generic Names List..."));
} catch (...) {
    AppError::raiseAgainFrom(QStringLiteral("frmFormulary.mnuNewGeneric_Click"));
}

void mnuNewDrug_Click(CommandContext& context) try {
    if (!Authorized(mdlFormulary.isDrug) || !selectedNodeIs(context, database::NodeKind::Generic))
        return;
    // As in mnuNewGeneric_Click, the node is valid here because selectedNodeIs has just checked
    // its kind.
    const auto& node = mdlFormulary.objFormulary->NodeFormulary;
    frmDrugList window(&context.parentWindow());
    window.GenericID = node.Node_ID();
    window.GenericName = node.NameOfNode().trimmed();
    window.treList = &context.tree();
    showEditor(context, window, QStringLiteral("Loading Drug List..."));
} catch (...) {
    AppError::raiseAgainFrom(QStringLiteral("frmFormulary.mnuNewDrug_Click"));
}
