#pragma once

class CommandContext;

// The "&Reports" menu. Each command opens the report viewer modally on its
// report; the main window waits until the viewer is closed.

// "&Formulary Structure": prepares this session's report lines first.
void mnuFormularyReport_Click(CommandContext& context);

// "&Drugs with no Generic": reads the stock items directly; no preparation.
void mnuDrugsWOGeneric_Click(CommandContext& context);

// "&Drugs with other Details": prepares this session's report lines first.
void mnuDrugsWODetails_Click(CommandContext& context);

// "&Audit Trail": asks for the days and the user, then shows the changes
// recorded in them, oldest first.
void mnuAuditTrail_Click(CommandContext& context);

// "&Restricted and Non-formulary Medicines": the generic names and drugs not
// plainly on the formulary, by status and restriction category.
void mnuRestrictedReport_Click(CommandContext& context);
