#pragma once

class CommandContext;

// The main window's commands that open the catalogue editors.

// "&Generic Names" and toolbar button 6: the master list of generic names.
void mnuGenericFiles_Click(CommandContext& context);
// "&Generic": the generic names of the selected classification.
void mnuNewGeneric_Click(CommandContext& context);
// "&Drug": the drugs of the selected generic name.
void mnuNewDrug_Click(CommandContext& context);
