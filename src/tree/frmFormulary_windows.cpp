// The commands that open the other windows of the program.
#include "tree/frmFormulary.h"

#include "admin/user_settings_command.h"
#include "details/details_commands.h"
#include "editors/editor_commands.h"
#include "find/find_entry.h"
#include "help/help_commands.h"
#include "history/history_command.h"
#include "platform/ui/error_report.h"
#include "reports/report_commands.h"

#include <QAction>

// Wires each command that opens another window to its trigger, passing the window itself to the
// command.
void frmFormulary::connectCommandWindows() {
    // A table of menu items and the free functions they run; adding a pair here is enough to
    // connect a new item.
    const std::pair<QAction*, void (*)(frmFormulary&)> commands[] = {
        {mnuNewGeneric, &mnuNewGeneric_Click},
        {mnuNewDrug, &mnuNewDrug_Click},
        {mnuOther, &mnuOther_Click},
        {mnuGenericFiles, &mnuGenericFiles_Click},
        {mnuFindEntry, &mnuFindEntry_Click},
        {mnuUserSettings, &mnuUserSettings_Click},
        {mnuFormularyReport, &mnuFormularyReport_Click},
        {mnuDrugsWOGeneric, &mnuDrugsWOGeneric_Click},
        {mnuDrugsWODetails, &mnuDrugsWODetails_Click},
        {mnuHistory, &mnuHistory_Click},
        {mnuStatus, &mnuStatus_Click},
        {mnuAuditTrail, &mnuAuditTrail_Click},
        {mnuRestrictedReport, &mnuRestrictedReport_Click},
        {mnuAbout, &mnuAbout_Click},
    };
    // The lambda copies the function pointer because the table is a local array that is gone once
    // this method returns.
    for (const auto& [item, command] : commands)
        connect(item, &QAction::triggered, this, ui::command([this, command] { command(*this); }));
    // A double click has no menu item, so it is connected through the window's own signal, wrapped
    // the same way.
    connect(this, &frmFormulary::nodeDoubleClicked, this,
            ui::command([this] { treFormulary_DblClick(*this); }));
}
