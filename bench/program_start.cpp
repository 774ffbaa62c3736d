/*
 * Starts the whole program on a given database and returns its main window, throwing if none
 * opens. The log-in prompt is replaced beforehand so that Main logs in as the benchmark user
 * unasked.
 */
#include "program_start.h"

#include "app/Main.h"
#include "bench_support.h"
#include "core/mdlFormulary.h"

#include <stdexcept>

namespace bench {

frmFormulary& startProgram(const QString& target) {
    qputenv("FORMULARY_DATABASE", target.toUtf8());
    mdlFormulary.loginPrompt = [](const QString&) {
        return std::optional(current_user::Credentials{UserName, UserPassword});
    };
    Main();
    if (!mdlFormulary.objMainWindow)
        throw std::runtime_error("the main window did not open");
    return mainWindow();
}

} // namespace bench
