/*
 * Connects each menu action of the main window, and its double click on a node, to a free command
 * function that takes a CommandContext. That context is the main window itself, and every handler
 * is wrapped by ui::command.
 */
#include "app/menu_commands.h"

#include "admin/user_settings_command.h"
#include "details/details_commands.h"
#include "editors/editor_commands.h"
#include "find/find_entry.h"
#include "help/help_commands.h"
#include "history/history_command.h"
#include "platform/ui/error_report.h"
#include "reports/report_commands.h"
#include "tree/frmFormulary.h"

#include <QAction>

void connectMenuCommands(frmFormulary& window) {
    const std::pair<QAction*, void (*)(CommandContext&)> commands[] = {
        {window.mnuNewGeneric, &mnuNewGeneric_Click},
        {window.mnuNewDrug, &mnuNewDrug_Click},
        {window.mnuOther, &mnuOther_Click},
        {window.mnuGenericFiles, &mnuGenericFiles_Click},
        {window.mnuFindEntry, &mnuFindEntry_Click},
        {window.mnuUserSettings, &mnuUserSettings_Click},
        {window.mnuFormularyReport, &mnuFormularyReport_Click},
        {window.mnuDrugsWOGeneric, &mnuDrugsWOGeneric_Click},
        {window.mnuDrugsWODetails, &mnuDrugsWODetails_Click},
        {window.mnuHistory, &mnuHistory_Click},
        {window.mnuStatus, &mnuStatus_Click},
        {window.mnuAuditTrail, &mnuAuditTrail_Click},
        {window.mnuRestrictedReport, &mnuRestrictedReport_Click},
        {window.mnuAbout, &mnuAbout_Click},
    };
    // The lambdas capture this reference, so they are only valid while the window lives; the
    // window also owns the connections.
    CommandContext& context = window;
    // command is captured by value, because the loop's binding and the commands array end when
    // this function returns.
    for (const auto& [item, command] : commands)
        QObject::connect(item, &QAction::triggered, &window,
                         ui::command([&context, command] { command(context); }));
    QObject::connect(&window, &frmFormulary::nodeDoubleClicked, &window,
                     ui::command([&context] { treFormulary_DblClick(context); }));
}
