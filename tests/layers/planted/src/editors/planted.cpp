// A window folder reaching up to the main window.
#include "editors/frmEntry.h"
#include "tree/frmFormulary.h"
