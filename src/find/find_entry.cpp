#include "find/find_entry.h"

#include "components/formulary_data/node_keys.h"
#include "core/command_context.h"
#include "core/mdlFormulary.h"
#include "database/procedures.h"
#include "find/frmFind.h"
#include "platform/app_error.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keyed_tree.h"

namespace {

// One find window for the run, so that FindNode outlives each opening.
frmFind& findWindow(CommandContext& context) {
    if (auto* existing =
            context.parentWindow().findChild<frmFind*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new frmFind(context); // owned by the main window
}

} // namespace

void mnuFindEntry_Click(CommandContext& context) {
    frmFind& find = findWindow(context);
    find.Form_Load();
    ui::showModal(find);
    if (find.FindNode)
        OpenTracedPath(context);
}

void OpenTracedPath(CommandContext& context) try {
    ui::KeyedTree& tree = context.tree();
    QString parent = formulary_data::RootKey;
    for (const QString& key : database::TracedPath(mdlFormulary.objCurrentUser->sqlconnection())) {
        QTreeWidgetItem* node = tree.node(key);
        // Added by another workstation after this one read its parent's children.
        if (!node && !parent.isEmpty()) {
            context.rereadChildren(tree.node(parent));
            node = tree.node(key);
        }
        parent = node ? key : QString();
        if (!node)
            continue; // not in the tree: nothing to open
        tree.setCurrentItem(node);
        if (node->isExpanded())
            continue;
        if (node->childCount() == 0)
            context.treFormulary_NodeClick(node);
        node->setExpanded(true);
    }
} catch (...) {
    AppError::raiseAgainFrom(QStringLiteral("frmFormulary.OpenTracedPath"));
}
