/*
 * Holds the run's single shared state, and releases that state in a fixed order at unload and at
 * the end of the run.
 */
#include "core/mdlFormulary.h"

#include <QMainWindow>

FormularyModule mdlFormulary;

FormularyModule::FormularyModule() = default;
FormularyModule::~FormularyModule() = default;

void FormularyModule::releaseComponents() {
    objCurrentUser.reset();
    objFormulary.reset();
}

void FormularyModule::clear() {
    // The main window is dropped before the components, so they still exist while it is destroyed.
    objMainWindow.reset();
    releaseComponents();
    FindInProgress = false;
    strCompany.clear();
    strAddress1.clear();
    isClassification = isGeneric = isDrug = isOtherDetails = false;
    loginPrompt = {};
}
