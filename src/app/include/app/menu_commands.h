#pragma once

class frmFormulary;

// Connects the main window's menu items, and its double click on a node, to
// the commands of the other windows.
void connectMenuCommands(frmFormulary& window);
