/*
 * The window that shows one of five formulary reports in a page preview, prints it and exports it.
 * Form_Load opens the definition picked by WhatReport, fills in the hospital name, address,
 * subtitle and rows, points every table at the Inventory database with the user's log-on, hands
 * the pages to the preview, then offers an Excel export to a default file. objReport is set only
 * there, and the print and export handlers rely on it. The More button toggles a hidden panel of
 * picture buttons that print without closing or export to Excel, RTF or PDF. Every handler runs
 * through ui::command, while export and print failures are caught and only shown to the user.
 */
#include "reports/frmView.h"

#include "core/mdlFormulary.h"
#include "platform/app_error.h"
#include "platform/report/location.h"
#include "platform/report/page_preview.h"
#include "platform/ui/button.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/error_report.h"
#include "platform/ui/message_box.h"
#include "platform/ui/twips.h"
#include "platform/ui/wait_cursor.h"
#include "reports/definition_file.h"
#include "reports/export_file.h"
#include "reports/report_pictures.h"
#include "reports/viewer_toolbar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The database named both in each table's location and in its log-on.
const QString kInventory = QStringLiteral("Inventory");
const QString kExportTitle = QStringLiteral("Export Report to Disk");

// The definition file of each report.
QString reportFile(int whatReport) {
    // Report numbers run from 1 to 5; WhatReport 4, for instance, gives AuditTrail.rpt. Any other
    // number throws, naming Form_Load as the source, since this is reached only through
    // loadReport.
    switch (whatReport) {
    case 1:
        return QStringLiteral("FormularyStructure.rpt");
    case 2:
        return QStringLiteral("DrugsWithNoGeneric.rpt");
    case 3:
        return QStringLiteral("FormularyReportWithOtherDetails.rpt");
    case 4:
        return QStringLiteral("AuditTrail.rpt");
    case 5:
        return QStringLiteral("RestrictedMedicines.rpt");
    default:
        throw AppError(AppError::InvalidArgument,
                       QStringLiteral("There is no report number %1.").arg(whatReport),
                       QStringLiteral("frmView.Form_Load"));
    }
}

} // namespace

frmView::frmView(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmView"));
    setWindowTitle(QStringLiteral("Drug Formulary"));
    // A top-level window with minimise, maximise and close boxes, though it is a dialog.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    CRViewer1 = new report::PagePreview(this);
    CRViewer1->setObjectName(QStringLiteral("CRViewer1"));
    CRViewer1->fitToWidth();
    // Made before the button row, which places this toolbar at its left.
    tbViewer = new reports::ViewerToolBar(*CRViewer1, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    // Top to bottom: buttons, the More panel, then the preview, whose stretch of 1 gives it all
    // the spare height.
    layout->addWidget(createButtonRow());
    layout->addWidget(createMorePanel());
    layout->addWidget(CRViewer1, 1);

    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    // 14400 by 12960 twips is 10 by 9 inches, 960 by 864 pixels at 96 DPI, cut down to the primary
    // screen's free area.
    resize(ui::twipsToPixels(QSize(14400, 12960), this).boundedTo(screen));
}

frmView::~frmView() = default;

QWidget* frmView::createButtonRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tbViewer);
    layout->addStretch(1);
    // Enter in the page number must not print.
    cmdPrint = ui::button(QStringLiteral("&Print"), QStringLiteral("cmdPrint"), row);
    cmdMore = ui::button(QStringLiteral("&More"), QStringLiteral("cmdMore"), row);
    layout->addWidget(cmdPrint);
    layout->addWidget(cmdMore);
    // Through ui::command, an error escaping a handler goes to the general error report.
    connect(cmdPrint, &QPushButton::clicked, this, ui::command([this] { cmdPrint_Click(); }));
    connect(cmdMore, &QPushButton::clicked, this, ui::command([this] { cmdMore_Click(); }));
    return row;
}

QFrame* frmView::createMorePanel() {
    pctMore = new QFrame(this);
    pctMore->setObjectName(QStringLiteral("pctMore"));
    pctMore->setFrameShape(QFrame::StyledPanel);
    // Owned by the panel; addImageButton finds it again through panel.layout().
    new QGridLayout(pctMore);
    using reports::Picture;
    using reports::picture;
    // Indexes 0 to 3 lay the four buttons out two by two.
    imgPrint = addImageButton(*pctMore, 0, QStringLiteral("imgPrint"), picture(Picture::Print),
                              QStringLiteral("Print report without closing the report window"));
    imgExcel = addImageButton(*pctMore, 1, QStringLiteral("imgExcel"), picture(Picture::Excel),
                              QStringLiteral("Export Report to Microsoft Excel Document"));
    imgRTF = addImageButton(*pctMore, 2, QStringLiteral("imgRTF"), picture(Picture::RichText),
                            QStringLiteral("Export Report to Rich Text Format"));
    imgPDF = addImageButton(*pctMore, 3, QStringLiteral("imgPDF"), picture(Picture::Pdf),
                            QStringLiteral("Export Report to PDF"));
    connect(imgPrint, &QToolButton::clicked, this, ui::command([this] { printReport(); }));
    connect(imgExcel, &QToolButton::clicked, this, ui::command([this] {
                exportToChosenFile(report::ExportFormat::Excel,
                                   QStringLiteral("Microsof Excel (*.xlsx)"),
                                   QStringLiteral("xlsx"));
            }));
    connect(imgRTF, &QToolButton::clicked, this, ui::command([this] {
                exportToChosenFile(report::ExportFormat::RichText,
                                   QStringLiteral("Rich Text Format (*.rtf)"),
                                   QStringLiteral("rtf"));
            }));
    connect(imgPDF, &QToolButton::clicked, this, ui::command([this] {
                exportToChosenFile(report::ExportFormat::Pdf,
                                   QStringLiteral("PDF Document (*.pdf)"), QStringLiteral("pdf"));
            }));
    pctMore->hide();
    return pctMore;
}

// A picture button with its label; two pairs to a row of the panel.
QToolButton* frmView::addImageButton(QFrame& panel, int index, const QString& objectName,
                                     const QIcon& picture, const QString& label) {
    // The cast holds because createMorePanel gives the panel a grid layout before adding any
    // button.
    auto* grid = static_cast<QGridLayout*>(panel.layout());
    auto* button = new QToolButton(&panel);
    button->setObjectName(objectName);
    button->setIcon(picture);
    button->setIconSize(QSize(32, 32));
    button->setAutoRaise(true);
    button->setToolTip(label);
    auto* text = new QLabel(label, &panel);
    // "imgPrint" becomes "lblPrint": the first three letters are swapped for "lbl".
    text->setObjectName(QStringLiteral("lbl") + objectName.mid(3));
    const int row = index / 2;
    // Index 3, for instance, gives row 1 and column 2, with its label in column 3.
    const int column = (index % 2) * 2;
    grid->addWidget(button, row, column);
    grid->addWidget(text, row, column + 1);
    // Label columns take the spare width, so each picture stays beside its label.
    grid->setColumnStretch(column + 1, 1);
    return button;
}

// Any exception leaving the load is raised again with this method named as its source.
void frmView::Form_Load() try {
    {
        // The inner scope ends before offerExport, so the wait cursor is gone when its message box
        // asks the user.
        ui::WaitCursor wait;
        loadReport();
        CRViewer1->setPages(objReport->pages());
    }
    offerExport();
    move(0, 0);
} catch (...) {
    AppError::raiseAgainFrom(QStringLiteral("frmView.Form_Load"));
}

void frmView::loadReport() {
    // The definition file is looked up relative to the program's own folder.
    objReport = report::Application().openReport(
        reports::definitionFile(reportFile(WhatReport), QCoreApplication::applicationDirPath()));
    objReport->setHospitalName(mdlFormulary.strCompany);
    objReport->setHospitalAddress(mdlFormulary.strAddress1);
    objReport->setSubtitle(Subtitle);
    // Rows is handed on only when it tests true; otherwise the report keeps the rows it was opened
    // with.
    if (Rows)
        objReport->setRows(Rows);
    retargetTables();
    // Set last, after the tables have been retargeted, from the session of the user's SQL
    // connection.
    objReport->setSessionId(mdlFormulary.objCurrentUser->sqlconnection().sessionId());
}

// Every table is read from the Inventory database with the user's log-on.
void frmView::retargetTables() {
    const current_user::CurrentUser& user = *mdlFormulary.objCurrentUser;
    for (report::DatabaseTable& table : objReport->tables()) {
        // Only the database part of each location is replaced; the rest of the location is kept.
        table.setLocation(report::withDatabase(table.location(), kInventory));
        table.setLogOnInfo(user.ServerName(), kInventory, user.UserID(), user.serverpassword());
    }
}

void frmView::offerExport() {
    // The default file comes from the report's file name and today's date.
    const QString file = reports::defaultExportFile(objReport->fileName(), QDate::currentDate());
    if (ui::MessageBox::show(QStringLiteral("Do you wish to export the report?"), kExportTitle,
                             ui::Buttons::YesNo, ui::Icon::None) != ui::Answer::Yes)
        return;
    // A failure to make the folder shows as the export's own failure.
    QDir().mkpath(QFileInfo(file).absolutePath());
    // Only Excel is offered here. Success is announced only when exportReport returns true,
    // because on failure it has already shown its own message.
    if (exportReport(report::ExportFormat::Excel, file))
        ui::MessageBox::show(QStringLiteral("Report was successfully exported to ") +
                                 QDir::toNativeSeparators(file),
                             QStringLiteral("Information"), ui::Buttons::OK, ui::Icon::Information);
}

// Writes the report; a file that cannot be written is reported to the user,
// so nobody goes looking for a file that is not there.
bool frmView::exportReport(report::ExportFormat format, const QString& fileName) {
    try {
        ui::WaitCursor wait;
        // When this throws, the wait cursor is destroyed as the exception leaves the try block,
        // before the message box is shown.
        objReport->exportToFile(format, fileName);
        return true;
    } catch (const AppError& error) {
        ui::MessageBox::show(QStringLiteral("The report could not be exported to %1.\n\n%2")
                                 .arg(QDir::toNativeSeparators(fileName), error.description()),
                             kExportTitle, ui::Buttons::OK, ui::Icon::Exclamation);
        return false;
    }
}

void frmView::exportToChosenFile(report::ExportFormat format, const QString& filter,
                                 const QString& extension) {
    // A folder that does not exist yet would be offered as a file name.
    QString folder = reports::defaultExportFolder();
    // A missing folder is cleared so the file dialog starts from its own default.
    if (!QFileInfo(folder).isDir())
        folder.clear();
    const QString chosen = ui::saveFileName(this, {}, folder, filter);
    if (chosen.isEmpty())
        return;
    // The result differs from the chosen name only when withExtension has changed it.
    const QString file = reports::withExtension(chosen, extension);
    // The dialog asked about the name as typed, not about the one with the extension.
    if (file != chosen && QFileInfo::exists(file) &&
        ui::MessageBox::show(QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                 .arg(QDir::toNativeSeparators(file)),
                             kExportTitle, ui::Buttons::YesNo,
                             ui::Icon::Exclamation) != ui::Answer::Yes)
        return;
    // Its result is not needed here: a failure has already been shown to the user.
    exportReport(format, file);
}

void frmView::printReport() {
    // A high-resolution printer, set up before the dialog so the user sees the report's own paper
    // and title.
    QPrinter printer(QPrinter::HighResolution);
    // The preview's paper, so that printing reuses its page breaks.
    printer.setPageLayout(objReport->pageLayout());
    printer.setDocName(objReport->title());
    // A cancelled dialog prints nothing.
    if (!ui::printDialog(printer, this))
        return;
    try {
        ui::WaitCursor wait;
        objReport->print(printer);
    } catch (const AppError& error) {
        // A printer that fails is no reason to end the program.
        ui::MessageBox::show(
            QStringLiteral("The report could not be printed.\n\n%1").arg(error.description()),
            QStringLiteral("Print"), ui::Buttons::OK, ui::Icon::Exclamation);
    }
}

void frmView::cmdPrint_Click() {
    printReport();
    // Closes the window whether printing went ahead, was cancelled or failed; the More panel's
    // print button leaves it open.
    close();
}

void frmView::cmdMore_Click() {
    // Each click flips the panel between shown and hidden; it starts hidden.
    pctMore->setHidden(!pctMore->isHidden());
}
