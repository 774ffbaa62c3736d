/*
 * Runs the Reports menu's commands. Each one builds a frmView on the stack, tells it which report
 * to show and, for a report that reads no table, the rows and the line beside its title, then
 * loads it and shows it modally. The Formulary Structure and Other Details reports first run two
 * stored procedures on the current user's connection, naming each step in a status panel. The
 * Audit Trail and Restricted reports instead gather their rows under a wait cursor before the
 * viewer opens. Errors come out with the menu command's name as their source.
 */
#include "reports/report_commands.h"

#include "components/current_user/user_store.h"
#include "core/command_context.h"
#include "core/mdlFormulary.h"
#include "database/audit.h"
#include "database/formulary_status.h"
#include "database/procedures.h"
#include "platform/app_error.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/panel_status_bar.h"
#include "platform/ui/wait_cursor.h"
#include "reports/frmAuditRange.h"
#include "reports/frmView.h"

#include <QLabel>

namespace {

// The text is painted at once: the procedures that follow block the window.
void showStatus(CommandContext& context, const QString& text) {
    QLabel& panel = context.statusPanels().Panels(1);
    panel.setText(text);
    panel.repaint();
}

void showReport(CommandContext& context, int whatReport,
                std::shared_ptr<const report::Content> rows = {}, const QString& subtitle = {}) {
    // WhatReport, Rows and Subtitle must be set before Form_Load, which reads them. When Form_Load
    // throws, showModal is never reached, and the viewer is destroyed as the exception leaves this
    // function.
    frmView viewer(&context.parentWindow());
    viewer.WhatReport = whatReport;
    viewer.Rows = std::move(rows);
    viewer.Subtitle = subtitle;
    viewer.Form_Load();
    ui::showModal(viewer);
}

// Runs the two preparation procedures, then shows the report. An error keeps
// the status text of the step that failed and names the command as its source.
void showPreparedReport(CommandContext& context, int whatReport, const QString& source) {
    try {
        {
            // The inner scope ends the wait cursor before the viewer opens, so the user sees a
            // normal cursor while the modal viewer waits for them.
            ui::WaitCursor wait;
            db::Connection& connection = mdlFormulary.objCurrentUser->sqlconnection();
            showStatus(context, QStringLiteral("Gathering Report Information..."));
            database::Formulary_NodeLevel(connection);
            showStatus(context, QStringLiteral("Generating Report..."));
            database::Formulary_Generate(connection);
            // The panel is cleared only when both procedures succeeded.
            showStatus(context, QString());
        }
        showReport(context, whatReport);
    } catch (const AppError& error) {
        // Only AppError is renamed, whether it came from a procedure or from the viewer; any other
        // exception passes through untouched.
        throw error.raisedFrom(source);
    }
}

// The Audit Trail's rows, in the fields its definition names.
std::shared_ptr<const report::Content> trailRows(const std::vector<database::audit::Line>& lines) {
    // The eight names must stay in step with the eight values the inner loop takes from each line.
    // Values are laid out one line after another, so two lines give sixteen values: the first
    // eight are the first line's.
    QStringList fields = {QStringLiteral("ChangedAt"),   QStringLiteral("Who"),
                          QStringLiteral("Workstation"), QStringLiteral("Action"),
                          QStringLiteral("EntryKind"),   QStringLiteral("EntryName"),
                          QStringLiteral("Before"),      QStringLiteral("After")};
    std::vector<QVariant> values;
    // Reserves exactly lines × 8 values, so the loop never reallocates.
    values.reserve(lines.size() * std::size_t(fields.size()));
    for (const database::audit::Line& line : lines)
        for (const QString& value :
             {database::audit::timeText(line.when), line.who, line.workstation, line.action,
              line.kind, line.name, line.before, line.after})
            values.emplace_back(value);
    return std::make_shared<const report::Content>(
        db::Recordset(std::move(fields), std::move(values)));
}

QStringList userNames(db::Connection& connection) {
    QStringList names;
    // The names come in the order listUsers returns them.
    for (const current_user::UserRecord& user : current_user::listUsers(connection))
        names << user.username;
    return names;
}

} // namespace

void mnuFormularyReport_Click(CommandContext& context) {
    showPreparedReport(context, 1, QStringLiteral("frmFormulary.mnuFormularyReport_Click_Err"));
}

void mnuDrugsWOGeneric_Click(CommandContext& context) {
    showReport(context, 2);
}

void mnuDrugsWODetails_Click(CommandContext& context) {
    showPreparedReport(context, 3, QStringLiteral("frmFormulary.mnuDrugsWODetails_Click_Err"));
}

void mnuAuditTrail_Click(CommandContext& context) try {
    db::Connection& connection = mdlFormulary.objCurrentUser->sqlconnection();
    frmAuditRange range(&context.parentWindow());
    range.Form_Load(userNames(connection));
    // Cancelling the range dialog reads nothing and opens no viewer.
    if (ui::showModal(range) != QDialog::Accepted)
        return;
    std::shared_ptr<const report::Content> rows;
    {
        ui::WaitCursor wait;
        // The trail is read for the chosen range and user; an empty user asks for every user's
        // changes.
        rows = trailRows(
            database::audit::trail(connection, range.since(), range.until(), range.user()));
    }
    showReport(context, 4, std::move(rows), range.rangeText());
} catch (...) {
    AppError::raiseAgainFrom(QStringLiteral("frmFormulary.mnuAuditTrail_Click"));
}

void mnuRestrictedReport_Click(CommandContext& context) try {
    std::shared_ptr<const report::Content> rows;
    {
        ui::WaitCursor wait;
        // The connection is read inside the wait cursor's scope, so a slow query shows the busy
        // cursor.
        rows = std::make_shared<const report::Content>(database::formulary_status::notOnFormulary(
            mdlFormulary.objCurrentUser->sqlconnection()));
    }
    // Report 5 gets no subtitle.
    showReport(context, 5, std::move(rows));
} catch (...) {
    AppError::raiseAgainFrom(QStringLiteral("frmFormulary.mnuRestrictedReport_Click"));
}
