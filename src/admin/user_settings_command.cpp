/*
 * Checks administrator status before the window is built and shows it modally, so LoadUserSettings
 * runs only after it closes; any failure is raised again under the menu handler's name.
 */
#include "admin/user_settings_command.h"

#include "admin/frmUserSettings.h"
#include "core/LoadUserSettings.h"
#include "core/command_context.h"
#include "core/mdlFormulary.h"
#include "platform/app_error.h"
#include "platform/ui/dialogs.h"

void mnuUserSettings_Click(CommandContext& context) try {
    const bool administrator = mdlFormulary.objCurrentUser->checkusersettings();
    // An administrator who may only look is refused like any other change.
    if (administrator && Authorized(administrator)) {
        frmUserSettings settings(&context.parentWindow());
        settings.Form_Load();
        ui::showModal(settings);
    }
    // Also runs when the window was refused, so the current user's rights are read again either
    // way.
    LoadUserSettings();
} catch (...) {
    AppError::raiseAgainFrom(QStringLiteral("frmFormulary.mnuUserSettings_Click"));
}
