#pragma once

class frmFormulary;

// Start-up: log-in, splash, connection, then the main window or the message
// that the server cannot be reached.
void Main();

// The main window Main opened; only to be asked for while it is open.
frmFormulary& mainWindow();
