/*
 * A small dialog belonging to the generic-name list window takes either a run of new generic names
 * or one new name for an existing one, depending on the Mode the caller sets before showing it.
 * Save is enabled only while the trimmed text is not empty. Saving checks new names for
 * duplicates, stores the name through the formulary's Generics, tells the list about a rename, and
 * reloads the list with its own search text. New-name mode then empties the box for the next name,
 * while a rename closes the dialog.
 */
#include "editors/frmGenericEntry.h"

#include "core/mdlFormulary.h"
#include "database/input_limits.h"
#include "editors/frmGeneric.h"
#include "platform/app_error.h"
#include "platform/ui/button.h"
#include "platform/ui/error_report.h"
#include "platform/ui/message_box.h"
#include "platform/ui/text_limit.h"
#include "platform/ui/twips.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

frmGenericEntry::frmGenericEntry(frmGeneric& list) : QDialog(&list), m_list(list) {
    setObjectName(QStringLiteral("frmGenericEntry"));
    setWindowTitle(QString());
    createControls();
    // The size is given in twips (5400 by 1500) and converted to pixels for this widget, so the
    // dialog opens at the same physical size on any screen.
    resize(ui::twipsToPixels(QSize(5400, 1500), this));

    connect(txtEntry, &QLineEdit::textChanged, this, ui::command([this] { txtEntry_Change(); }));
    connect(cmdSave, &QPushButton::clicked, this, ui::command([this] { cmdSave_Click(); }));
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
}

void frmGenericEntry::createControls() {
    Frame1 = new QGroupBox(QStringLiteral("&Enter New Generic Name"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    txtEntry = new QLineEdit(Frame1);
    txtEntry->setObjectName(QStringLiteral("txtEntry"));
    // The box accepts no more characters than the database's Name limit allows.
    ui::limitText(*txtEntry, database::limits::fitting(database::limits::Name));
    (new QVBoxLayout(Frame1))->addWidget(txtEntry);

    cmdSave = new QPushButton(QStringLiteral("&Save"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    // Save is the default button, so pressing Enter in the box saves.
    cmdSave->setDefault(true);
    cmdClose = ui::button(QStringLiteral("&Close"), QStringLiteral("cmdClose"), this);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdClose);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(Frame1, 1);
    layout->addLayout(buttons);
}

void frmGenericEntry::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Form_Load runs only when a show is requested, not when the system shows the window
    // spontaneously. The title and the Save state are therefore set again each time the caller
    // reopens the dialog, possibly after changing Mode.
    if (!event->spontaneous())
        ui::runCommand([this] { Form_Load(); });
}

// A rename arrives with the current name already in the box.
void frmGenericEntry::Form_Load() {
    Frame1->setTitle(Mode == NewNames ? QStringLiteral("Enter New Generic Name")
                                      : QStringLiteral("Rename Generic Name"));
    // This checks the text already present: a rename opens with a name, so Save starts enabled,
    // while an empty box keeps Save disabled.
    txtEntry_Change();
}

void frmGenericEntry::txtEntry_Change() {
    cmdSave->setEnabled(!txtEntry->text().trimmed().isEmpty());
}

void frmGenericEntry::cmdSave_Click() try {
    // Only new names are checked for duplicates, and the trimmed text is used for the check.
    if (Mode == NewNames && GenericExists(txtEntry->text().trimmed())) {
        ui::MessageBox::show(QStringLiteral("Generic name exists."), {}, ui::Buttons::OK,
                             ui::Icon::Information);
        return;
    }
    if (!saveName()) {
        ui::MessageBox::show(QStringLiteral("The generic name was not saved."), {}, ui::Buttons::OK,
                             ui::Icon::Exclamation);
        return;
    }
    if (Mode == NewNames) {
        txtEntry->clear();
        txtEntry->setFocus();
    }
    // The list reloads with its current search text, so a new or renamed name appears if it
    // matches.
    m_list.LoadList(m_list.txtSearch->text());
    if (Mode != NewNames)
        close();
} catch (...) {
    // Any exception is passed on with this routine named as its origin.
    AppError::raiseAgainFrom(QStringLiteral("frmGenericEntry.cmdSave_Click"));
}

bool frmGenericEntry::saveName() {
    auto& generics = mdlFormulary.objFormulary->Generics;
    if (Mode == NewNames)
        return generics.NewGeneric(txtEntry->text());
    if (!generics.RenameGeneric(GenericCode, txtEntry->text()))
        return false;
    // The list keeps each rename so that it can later relabel the loaded tree nodes for that code.
    m_list.noteRenamed(GenericCode, txtEntry->text());
    return true;
}

bool frmGenericEntry::GenericExists(const QString& name) const {
    return mdlFormulary.objFormulary->Generics.GenericExists(name);
}
