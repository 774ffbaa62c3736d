/*
 * A dialog that shows and edits the committee's decision on one generic name or drug and, for a
 * generic name, its ATC codes. Form_Load must run before the dialog is shown: it records the node
 * and whether it may be changed, fills the restriction list, loads the stored decision into the
 * controls and locks or unlocks them. cboStatus_Change enables the restriction and review-by
 * fields only for their own status, and decision() reads every control back into a Decision, where
 * a blank date box gives a null date. OK checks the decision and the typed codes before saving;
 * for a generic name, both are saved in one database::runTogether call.
 */
#include "details/frmFormularyStatus.h"

#include "core/mdlFormulary.h"
#include "database/atc_codes.h"
#include "platform/ui/error_report.h"
#include "platform/ui/message_box.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using database::formulary_status::Status;

// A date box whose lowest date stands for "none", shown blank.
const QDate NoDate(2000, 1, 1);

QDateEdit* dateBox(const QString& name, QWidget* parent) {
    auto* box = new QDateEdit(parent);
    box->setObjectName(name);
    box->setCalendarPopup(true);
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // QDateEdit shows the special value text whenever the date equals the minimum, so NoDate
    // appears blank.
    box->setMinimumDate(NoDate);
    box->setSpecialValueText(QStringLiteral(" "));
    box->setDate(NoDate);
    return box;
}

QDate dateOf(const QDateEdit* box) {
    // The blank date is returned as a null QDate, and any other date as it is.
    return box->date() == NoDate ? QDate() : box->date();
}

void setDate(QDateEdit* box, const QDate& date) {
    // A null date is shown as NoDate, which the box displays blank.
    box->setDate(date.isValid() ? date : NoDate);
}

} // namespace

frmFormularyStatus::frmFormularyStatus(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmFormularyStatus"));
    setWindowTitle(QStringLiteral("Formulary Status"));
    createControls();
}

void frmFormularyStatus::createControls() {
    lblEntry = new QLabel(this);
    lblEntry->setObjectName(QStringLiteral("lblEntry"));
    QFont bold = lblEntry->font();
    bold.setBold(true);
    lblEntry->setFont(bold);
    lblInherited = new QLabel(this);
    lblInherited->setObjectName(QStringLiteral("lblInherited"));
    lblInherited->setWordWrap(true);
    lblInherited->hide();

    cboStatus = new QComboBox(this);
    cboStatus->setObjectName(QStringLiteral("cboStatus"));
    // Items are added in AllStatuses order, and a combo index is cast to and from Status, so this
    // order is what ties each item to its status.
    for (Status s : database::formulary_status::AllStatuses)
        cboStatus->addItem(database::formulary_status::statusWord(s));
    cboRestriction = new QComboBox(this);
    cboRestriction->setObjectName(QStringLiteral("cboRestriction"));
    dtpReviewBy = dateBox(QStringLiteral("dtpReviewBy"), this);
    dtpDecidedOn = dateBox(QStringLiteral("dtpDecidedOn"), this);
    txtReference = new QLineEdit(this);
    txtReference->setObjectName(QStringLiteral("txtReference"));
    txtReference->setPlaceholderText(QStringLiteral("the committee's minute"));
    txtNote = new QPlainTextEdit(this);
    txtNote->setObjectName(QStringLiteral("txtNote"));
    // With this, Tab leaves the note instead of typing a tab into it.
    txtNote->setTabChangesFocus(true);
    txtAtcCodes = new QLineEdit(this);
    txtAtcCodes->setObjectName(QStringLiteral("txtAtcCodes"));
    txtAtcCodes->setPlaceholderText(QStringLiteral("e.g. N02BE01, several one blank apart"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Status:"), cboStatus);
    form->addRow(QStringLiteral("R&estriction:"), cboRestriction);
    form->addRow(QStringLiteral("Re&view by:"), dtpReviewBy);
    form->addRow(QStringLiteral("&Decided on:"), dtpDecidedOn);
    form->addRow(QStringLiteral("&Reference:"), txtReference);
    form->addRow(QStringLiteral("&Note:"), txtNote);
    lblAtcCodes = new QLabel(QStringLiteral("&ATC codes:"), this);
    // The buddy lets Alt+A move focus to the codes box.
    lblAtcCodes->setBuddy(txtAtcCodes);
    form->addRow(lblAtcCodes, txtAtcCodes);

    auto* buttons = new QDialogButtonBox(this);
    cmdOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblEntry);
    layout->addWidget(lblInherited);
    layout->addLayout(form, 1);
    layout->addWidget(buttons);
    resize(460, 380);

    connect(cboStatus, &QComboBox::currentIndexChanged, this, [this] { cboStatus_Change(); });
    // textEdited fires only when the user types, not on setText, so the upper-casing handler does
    // not trigger itself.
    connect(txtAtcCodes, &QLineEdit::textEdited, this, [this] { txtAtcCodes_Change(); });
    // OK does not accept on its own; cmdOK_Click accepts only after the save succeeds.
    connect(cmdOK, &QPushButton::clicked, this, ui::command([this] { cmdOK_Click(); }));
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmFormularyStatus::Form_Load(const database::NodeIdentity& node, const QString& name,
                                   bool mayChange, const QString& inheritedFrom) {
    m_node = node;
    m_mayChange = mayChange;
    const bool generic = node.type == database::NodeKind::Generic;
    setWindowTitle(QStringLiteral("Formulary Status - ") + name);
    lblEntry->setText((generic ? QStringLiteral("Generic name: ") : QStringLiteral("Drug: ")) +
                      name);
    // The inherited note is shown only when a status was passed in.
    lblInherited->setVisible(!inheritedFrom.isEmpty());
    lblInherited->setText(
        QStringLiteral("Its generic name is %1: the drug shows that in the tree whatever its "
                       "own status.")
            .arg(inheritedFrom));
    db::Connection& c = mdlFormulary.objCurrentUser->sqlconnection();
    // The list is rebuilt on each load, and a blank first item stands for no restriction.
    cboRestriction->clear();
    cboRestriction->addItem(QString());
    cboRestriction->addItems(database::formulary_status::restrictions(c));
    // The decision is shown after the restriction list is filled, so that findText can find the
    // stored category.
    showDecision(database::formulary_status::read(
        c, generic ? database::Entry::GenericName : database::Entry::Drug, node.id));
    // The restriction and review-by boxes are not listed here because cboStatus_Change enables
    // them from m_mayChange and the status.
    for (QWidget* field : std::initializer_list<QWidget*>{cboStatus, dtpDecidedOn, txtReference})
        field->setEnabled(mayChange);
    // The note is made read-only rather than disabled, so its text can still be scrolled and
    // selected.
    txtNote->setReadOnly(!mayChange);
    // The codes belong to the generic name, not its drugs.
    lblAtcCodes->setVisible(generic);
    txtAtcCodes->setVisible(generic);
    txtAtcCodes->setReadOnly(!mayChange);
    // A drug's codes box is emptied because drugs have no codes of their own.
    txtAtcCodes->setText(
        generic ? database::atc_codes::joined(database::atc_codes::read(c, node.id.toLongLong()))
                : QString());
    cmdOK->setEnabled(mayChange);
    // setCurrentIndex emits a signal only when the index actually changes, so the enabling is run
    // here for the case where it stayed the same.
    cboStatus_Change();
}

void frmFormularyStatus::showDecision(const database::formulary_status::Decision& d) {
    cboStatus->setCurrentIndex(int(d.status));
    // A restriction not in the list gives -1, which becomes 0, the blank item.
    const int category = cboRestriction->findText(d.restriction);
    cboRestriction->setCurrentIndex(std::max(0, category));
    setDate(dtpReviewBy, d.reviewBy);
    setDate(dtpDecidedOn, d.decidedOn);
    txtReference->setText(d.reference);
    txtNote->setPlainText(d.note);
}

database::formulary_status::Decision frmFormularyStatus::decision() const {
    // The fields follow the Decision's order; the restriction is the blank item's empty text when
    // none is chosen.
    return {Status(cboStatus->currentIndex()),
            cboRestriction->currentText(),
            dateOf(dtpReviewBy),
            dateOf(dtpDecidedOn),
            txtNote->toPlainText(),
            txtReference->text()};
}

// The restriction and the review-by date belong to their statuses only.
void frmFormularyStatus::cboStatus_Change() {
    const auto status = Status(cboStatus->currentIndex());
    // Both need m_mayChange as well, so a look-only dialog never enables them.
    cboRestriction->setEnabled(m_mayChange && status == Status::Restricted);
    dtpReviewBy->setEnabled(m_mayChange && status == Status::UnderReview);
}

// Codes are typed in capitals, as they are stored.
void frmFormularyStatus::txtAtcCodes_Change() {
    const QString upper = txtAtcCodes->text().toUpper();
    // Returns early when nothing needs changing, so the cursor is left alone.
    if (upper == txtAtcCodes->text())
        return;
    // Restoring the cursor keeps mid-text typing in place: when b is typed after N02 in N02E01,
    // the cursor is at 4, setText would move it to 7, and it is put back to 4.
    const int cursor = txtAtcCodes->cursorPosition();
    txtAtcCodes->setText(upper);
    txtAtcCodes->setCursorPosition(cursor);
}

// The decision and a generic name's codes, as one change.
bool frmFormularyStatus::save(const database::formulary_status::Decision& d,
                              const QStringList& codes) {
    db::Connection& c = mdlFormulary.objCurrentUser->sqlconnection();
    // A drug has no codes, so only its decision is saved.
    if (m_node.type != database::NodeKind::Generic)
        return database::formulary_status::save(c, m_node, d);
    // The codes are saved only if the decision save returns true, because && stops at the first
    // false.
    return database::runTogether(c, [&] {
        return database::formulary_status::save(c, m_node, d) &&
               database::atc_codes::save(c, m_node.id.toLongLong(), codes);
    });
}

void frmFormularyStatus::cmdOK_Click() {
    const database::formulary_status::Decision d = decision();
    QString notCode;
    // parse fills notCode with the text it could not read as a code.
    const QStringList codes = database::atc_codes::parse(txtAtcCodes->text(), notCode);
    // A problem with the decision is reported before a problem with the codes, so only one message
    // appears.
    QString problem = database::formulary_status::problem(d);
    if (problem.isEmpty() && !notCode.isEmpty())
        problem = database::atc_codes::problemWith(notCode);
    if (!problem.isEmpty()) {
        ui::MessageBox::show(problem, QStringLiteral("Formulary Status"), ui::Buttons::OK,
                             ui::Icon::Exclamation);
        return;
    }
    // A false save keeps the dialog open with its values, after explaining why.
    if (!save(d, codes)) {
        ui::MessageBox::show(QStringLiteral("The status could not be saved: the entry or the "
                                            "restriction category has been changed on another "
                                            "workstation. Please refresh the tree."),
                             QStringLiteral("Formulary Status"), ui::Buttons::OK,
                             ui::Icon::Exclamation);
        return;
    }
    accept();
}
