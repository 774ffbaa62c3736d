/*
 * Starts the program. It creates the formulary component and the current user, logs the user in,
 * and shows a splash while the user's connection and the component are joined to the same
 * database. It then either opens the main window with its menu commands connected, or reports the
 * failure and releases the components. connectToServer has to follow ShowMain because it reads the
 * logged-in user's connection. mainWindow relies on Main having set objMainWindow.
 */
#include "app/Main.h"

#include "app/menu_commands.h"
#include "core/frmSplash.h"
#include "core/mdlFormulary.h"
#include "platform/app_error.h"
#include "platform/it_log.h"
#include "platform/ui/message_box.h"
#include "platform/ui/show_now.h"
#include "tree/frmFormulary.h"

#include <QApplication>

namespace {

// Seconds a statement on the user's connection may run.
constexpr int CommandTimeout = 240;

bool connectToServer(FormularyModule& m) {
    if (!m.objCurrentUser->Connected()) {
        const QString why = m.objCurrentUser->connectError();
        // An empty reason is what a cancelled log-in leaves, so only real failures are logged.
        if (!why.isEmpty())
            it_log::report(why);
        return false;
    }
    m.objCurrentUser->sqlconnection().setCommandTimeout(CommandTimeout);
    // On a server the connection string carries the user's own log-on, so the component works
    // under the same role.
    if (!m.objFormulary->Connect(m.objCurrentUser->connectionstr()))
        return false;
    // The tree's changes are the user's too: an embedded database checks
    // their rights by the session (a server by the log-in).
    m.objFormulary->connection().setSessionId(m.objCurrentUser->sqlconnection().sessionId());
    return true;
}

} // namespace

void Main() try {
    FormularyModule& m = mdlFormulary;
    m.objFormulary = std::make_unique<formulary_data::Formulary>();
    m.objCurrentUser = std::make_unique<current_user::CurrentUser>();
    if (m.loginPrompt)
        m.objCurrentUser->setLoginPrompt(m.loginPrompt);
    m.objCurrentUser->PasswordDeptCode = QStringLiteral("62");
    m.objCurrentUser->ShowMain();
    m.FindInProgress = false;

    auto splash = std::make_unique<frmSplash>();
    ui::showNow(*splash);
    // Lets the splash paint before connecting blocks the event loop.
    QCoreApplication::processEvents();

    if (connectToServer(m)) {
        m.objMainWindow = std::make_unique<frmFormulary>();
        frmFormulary& window = mainWindow();
        connectMenuCommands(window);
        window.Form_Load();
        // The splash goes before the main window is shown.
        splash.reset();
        window.show();
    } else {
        splash.reset();
        ui::MessageBox::show(QStringLiteral("Program was unable to connect to server."), {},
                             ui::Buttons::OK, ui::Icon::Critical);
        m.releaseComponents();
    }
} catch (...) {
    AppError::raiseAgainFrom(QStringLiteral("mdlFormulary.Main"));
}

frmFormulary& mainWindow() {
    // Main opens no other kind of main window.
    return static_cast<frmFormulary&>(*mdlFormulary.objMainWindow);
}
