/*
 * A fixed-size tool dialog that shows and edits the free-text other details of one generic name.
 * The caller sets the id with setGenericID and then calls Form_Load, which reads the stored text
 * into txtEntry through the current user's connection. Save writes the text back and closes the
 * dialog with accept only when the write succeeds, so a refused save keeps the text on screen.
 * Errors from loading or saving are rethrown through AppError, naming the routine as their origin.
 */
#include "details/frmDrugInformation.h"

#include "core/artwork.h"
#include "core/mdlFormulary.h"
#include "database/other_details.h"
#include "platform/app_error.h"
#include "platform/ui/button.h"
#include "platform/ui/error_report.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QLabel* picture(const QString& imageKey, int pixels, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(artwork::treeImages().value(imageKey).pixmap(pixels, pixels));
    return label;
}

// The heading band: a picture and the title on a tinted shape.
QFrame* headingBand(QWidget* parent) {
    auto* shape = new QFrame(parent);
    shape->setObjectName(QStringLiteral("shpHeading"));
    // Without auto-fill the frame would not paint the Window colour set below.
    shape->setAutoFillBackground(true);
    QPalette tint = shape->palette();
    // The band uses the style's AlternateBase colour as its background, so the tint follows the
    // current palette.
    tint.setColor(QPalette::Window, tint.color(QPalette::AlternateBase));
    shape->setPalette(tint);
    shape->setFrameShape(QFrame::StyledPanel);
    auto* heading = new QLabel(QStringLiteral("Drug Information"), shape);
    QFont large = heading->font();
    // The title is drawn one and a half times the label's default size, for example 9 points
    // becomes 13.5.
    large.setPointSizeF(large.pointSizeF() * 1.5);
    large.setBold(true);
    heading->setFont(large);
    auto* row = new QHBoxLayout(shape);
    row->addWidget(picture(QStringLiteral("capsule"), 32, shape));
    // Stretch 1 gives the title all the width left after the picture.
    row->addWidget(heading, 1);
    return shape;
}

QFrame* line(QWidget* parent) {
    auto* rule = new QFrame(parent);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    return rule;
}

} // namespace

frmDrugInformation::frmDrugInformation(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDrugInformation"));
    setWindowTitle(QStringLiteral(" Drug Details"));
    setWindowFlag(Qt::Tool);
    // The controls exist before the size is fixed, so the layout is in place when the size is set.
    createControls();
    // The size is given in twips; at 1440 twips per inch and 96 DPI this is 440 by 360 pixels.
    setFixedSize(ui::twipsToPixels(QSize(6600, 5400), this));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The move comes after the size is fixed, so rect() is final and the dialog is centred in the
    // primary screen's available area.
    move(screen.center() - rect().center());
}

void frmDrugInformation::createControls() {
    auto* subject = new QHBoxLayout;
    subject->addWidget(picture(QStringLiteral("tablet"), 24, this), 0, Qt::AlignTop);
    auto* labels = new QVBoxLayout;
    labels->addWidget(new QLabel(QStringLiteral("Route of Administration"), this));
    labels->addWidget(new QLabel(QStringLiteral("Pharmaceutical Forms and Strenghts"), this));
    subject->addLayout(labels, 1);

    txtEntry = new QPlainTextEdit(this);
    txtEntry->setObjectName(QStringLiteral("txtEntry"));
    txtEntry->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cmdSave = ui::button(QStringLiteral("Save"), QStringLiteral("cmdSave"), this);
    cmdClose = ui::button(QStringLiteral("Close"), QStringLiteral("cmdClose"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headingBand(this));
    layout->addLayout(subject);
    // Stretch 1 gives the text box all the height the other rows leave.
    layout->addWidget(txtEntry, 1);
    layout->addWidget(line(this));
    layout->addLayout(buttons);

    // Close only rejects and does not save; Save goes through cmdSave_Click, which accepts only
    // after a successful save.
    connect(cmdSave, &QPushButton::clicked, this, ui::command([this] { cmdSave_Click(); }));
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
}

QString frmDrugInformation::GenericID() const {
    // Gives "0" until an id has been set.
    return QString::number(m_genericId);
}

void frmDrugInformation::setGenericID(const QString& id) {
    bool ok = false;
    // A text that does not parse, including an empty one, sets ok to false and leaves m_genericId
    // unchanged.
    const qint64 value = id.toLongLong(&ok);
    if (!ok)
        throw AppError(AppError::InvalidArgument, QStringLiteral("Type mismatch"),
                       QStringLiteral("frmDrugInformation.GenericID"));
    m_genericId = value;
}

void frmDrugInformation::Form_Load() {
    LoadOtherDetails();
}

void frmDrugInformation::LoadOtherDetails() try {
    txtEntry->setPlainText(
        database::ReadOtherDetails(mdlFormulary.objCurrentUser->sqlconnection(), m_genericId));
    // Focus is placed in the text so the user can type at once.
    txtEntry->setFocus();
} catch (...) {
    AppError::raiseAgainFrom(QStringLiteral("frmDrugInformation.LoadOtherDetails"));
}

// False when the database refused the text: the generic name is gone.
bool frmDrugInformation::SaveOtherDetails() try {
    // A false result means the database refused the text; the message is shown and the dialog
    // stays open.
    if (!database::SaveOtherDetails(mdlFormulary.objCurrentUser->sqlconnection(), m_genericId,
                                    txtEntry->toPlainText())) {
        ui::MessageBox::show(QStringLiteral("Unable to save the details of this generic name."),
                             QStringLiteral("MESSAGE"), ui::Buttons::OK, ui::Icon::Exclamation);
        return false;
    }
    ui::MessageBox::show(QStringLiteral("Data successfullly save!"), QStringLiteral("MESSAGE"),
                         ui::Buttons::OK, ui::Icon::Information);
    return true;
} catch (...) {
    AppError::raiseAgainFrom(QStringLiteral("frmDrugInformation.SaveOtherDetails"));
}

void frmDrugInformation::cmdSave_Click() {
    // Only a text of zero length is refused; spaces alone pass on to the save.
    if (txtEntry->toPlainText().isEmpty()) {
        ui::MessageBox::show(
            QStringLiteral("Please insert value for Drug Other Details Information."),
            QStringLiteral("MESSAGE"), ui::Buttons::OK, ui::Icon::Exclamation);
        txtEntry->setFocus();
        return;
    }
    // Accepts only when the save went through, so a failed save leaves the dialog open.
    if (SaveOtherDetails())
        accept();
}
