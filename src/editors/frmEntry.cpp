/*
 * Fixed-size dialog that asks for the name and description of a new classification or generic
 * name. The caller sets classtype before showing it. Each show started by the application runs
 * Form_Load, which clears both fields and picks the captions for that kind. Save is enabled only
 * while the name is non-blank. cmdOK_Click turns down a name that Classifications already holds;
 * otherwise it stores both texts in m_classEntry and m_descriptionEntry and accepts. Close rejects
 * the dialog and leaves those entries as Form_Load cleared them.
 */
#include "editors/frmEntry.h"

#include "core/mdlFormulary.h"
#include "database/input_limits.h"
#include "platform/app_error.h"
#include "platform/ui/button.h"
#include "platform/ui/error_report.h"
#include "platform/ui/message_box.h"
#include "platform/ui/text_limit.h"
#include "platform/ui/twips.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

const QString DefaultCaption = QStringLiteral("Classification Entry");
const QString ClassificationPrompt = QStringLiteral("&1. Type New Classification");

QGroupBox* framed(const QString& caption, QWidget* content, const QString& name) {
    auto* frame = new QGroupBox(caption);
    frame->setObjectName(name);
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(content);
    return frame;
}

} // namespace

frmEntry::frmEntry(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmEntry"));
    setWindowTitle(DefaultCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    txtNewClassification = new QLineEdit;
    txtNewClassification->setObjectName(QStringLiteral("txtNewClassification"));
    // The length caps come from the database's name and description limits.
    ui::limitText(*txtNewClassification, database::limits::fitting(database::limits::Name));
    fraEntry = framed(ClassificationPrompt, txtNewClassification, QStringLiteral("fraEntry"));

    txtDescription = new QPlainTextEdit;
    txtDescription->setObjectName(QStringLiteral("txtDescription"));
    txtDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves focus on to the buttons instead of inserting a tab character.
    txtDescription->setTabChangesFocus(true);
    ui::limitText(*txtDescription, database::limits::fitting(database::limits::Description));
    fraEntry2 =
        framed(QStringLiteral("&2. Type Description"), txtDescription, QStringLiteral("fraEntry2"));

    cmdOK = new QPushButton(QStringLiteral("&Save"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdClose = ui::button(QStringLiteral("&Close"), QStringLiteral("cmdClose"), nullptr);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fraEntry);
    // Stretch 1 gives the description all the height left over.
    layout->addWidget(fraEntry2, 1);
    layout->addLayout(buttons);
    // 5400 by 3600 twips is converted for this widget's screen, and the size is fixed so the
    // window cannot be resized.
    setFixedSize(ui::twipsToPixels(QSize(5400, 3600), this));

    connect(txtNewClassification, &QLineEdit::textChanged, this,
            ui::command([this] { txtNewClassification_Change(); }));
    connect(cmdOK, &QPushButton::clicked, this, ui::command([this] { cmdOK_Click(); }));
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
}

void frmEntry::showEvent(QShowEvent* event) {
    // Spontaneous shows come from the window system, such as restoring a minimised window, so they
    // keep the typed text instead of clearing it.
    if (!event->spontaneous())
        Form_Load();
    QDialog::showEvent(event);
}

// Each opening starts afresh; only classtype is kept.
void frmEntry::Form_Load() {
    // Clearing here means a dialog closed with Close reports empty entries.
    m_classEntry.clear();
    m_descriptionEntry.clear();
    txtNewClassification->clear();
    txtDescription->clear();
    cmdOK->setEnabled(false);
    if (classtype == database::NodeKind::Classification)
        setWindowTitle(QStringLiteral("Drug Classification Entry"));
    else if (classtype == database::NodeKind::Generic)
        setWindowTitle(QStringLiteral("Generic Name Entry"));
    else
        setWindowTitle(DefaultCaption);
    // Kinds other than Generic keep the classification prompt.
    fraEntry->setTitle(classtype == database::NodeKind::Generic
                           ? QStringLiteral("&1. Type New Generic Name")
                           : ClassificationPrompt);
    txtNewClassification->setFocus();
}

void frmEntry::txtNewClassification_Change() {
    cmdOK->setEnabled(!txtNewClassification->text().trimmed().isEmpty());
}

void frmEntry::cmdOK_Click() try {
    // The name is trimmed only for the lookup; the stored entry keeps the text as typed.
    if (ClassificationExists(txtNewClassification->text().trimmed())) {
        ui::MessageBox::show(QStringLiteral("Classification name exists."), {}, ui::Buttons::OK,
                             ui::Icon::Information);
        return;
    }
    m_classEntry = txtNewClassification->text();
    m_descriptionEntry = txtDescription->toPlainText();
    accept();
} catch (...) {
    AppError::raiseAgainFrom(QStringLiteral("frmEntry.cmdOK_Click"));
}

bool frmEntry::ClassificationExists(const QString& name) {
    return mdlFormulary.objFormulary->Classifications.ClassificationExists(name);
}
