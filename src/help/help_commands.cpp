/*
 * Shows the About box modally over the context's window, loaded with the current user's database
 * target.
 */
#include "help/help_commands.h"

#include "core/command_context.h"
#include "core/mdlFormulary.h"
#include "help/frmAbout.h"
#include "platform/ui/dialogs.h"

void mnuAbout_Click(CommandContext& context) {
    frmAbout about(&context.parentWindow());
    about.Form_Load(mdlFormulary.objCurrentUser->sqlconnection().target());
    ui::showModal(about);
}
