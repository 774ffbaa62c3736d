// Report 1 ("Formulary Structure") on a generated formulary of 100,000 nodes,
// on the embedded database: from the preparation to the first page drawn in
// the preview, its xlsx export against writing the same cells with
// libxlsxwriter alone, and the peak memory of the run.

#include "bench_support.h"
#include "content/generate.h"
#include "database/procedures.h"
#include "database/schema.h"
#include "database/session.h"
#include "platform/report/location.h"
#include "platform/report/page_preview.h"
#include "platform/report/report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <xlsxwriter.h>

namespace {

constexpr int kNodes = 100000;
// The time from the start of preparation to the first preview page drawn, in milliseconds. It is
// only printed beside the figure and never enforced.
constexpr double kFirstPageLimitMs = 3000;
constexpr double kMemoryLimitMb = 500;

// Opens the report file lying beside the executable and points each table at the Inventory
// database with the connection's server and credentials. It then gives the report the session ID
// of the session that main begins before the preparing procedures.
std::unique_ptr<report::Report> openStructure(db::Connection& c) {
    auto opened = report::Application().openReport(QCoreApplication::applicationDirPath() +
                                                   QStringLiteral("/FormularyStructure.rpt"));
    opened->setHospitalName(QStringLiteral("Benchmark Hospital"));
    opened->setHospitalAddress(QStringLiteral("1 Long Street"));
    for (report::DatabaseTable& table : opened->tables()) {
        table.setLocation(report::withDatabase(table.location(), QStringLiteral("Inventory")));
        table.setLogOnInfo(c.target().serverName(), QStringLiteral("Inventory"), c.target().user,
                           c.target().password);
    }
    opened->setSessionId(c.sessionId());
    return opened;
}

// The cells the export writes, as UTF-8, read before the clock starts.
std::vector<std::vector<QByteArray>> sheetCells(const report::Document& d) {
    // Group fields come first, then the columns, so each row's cells lie in that order in the
    // plain workbook.
    std::vector<int> fields;
    for (const auto& g : d.groups)
        fields.push_back(g.field);
    for (const auto& c : d.columns)
        fields.push_back(c.field);
    std::vector<std::vector<QByteArray>> rows;
    for (int row = 0; row < d.content->rowCount(); ++row) {
        std::vector<QByteArray> cells;
        for (int field : fields)
            cells.push_back(d.content->cell(row, field).toUtf8());
        rows.push_back(std::move(cells));
    }
    return rows;
}

double plainXlsxMs(const std::vector<std::vector<QByteArray>>& rows, const QString& fileName) {
    QElapsedTimer timer;
    timer.start();
    // The first option turns on libxlsxwriter's constant-memory mode, which writes rows as they
    // come. The loops below therefore go through the rows in ascending order.
    lxw_workbook_options options{LXW_TRUE, nullptr, LXW_FALSE};
    lxw_workbook* workbook = workbook_new_opt(QFile::encodeName(fileName).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            // Empty cells are skipped rather than written as empty strings. Data starts at sheet
            // row r + 2, so the first cell lands in Excel's row 3.
            if (!rows[r][c].isEmpty())
                worksheet_write_string(sheet, lxw_row_t(r + 2), lxw_col_t(c),
                                       rows[r][c].constData(), nullptr);
        }
    }
    // A failed close is only reported on stderr; the time is returned all the same.
    if (workbook_close(workbook) != LXW_NO_ERROR)
        std::fprintf(stderr, "the plain workbook was not written\n");
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    db::Connection c(db::Target::parse(folder.filePath(QStringLiteral("formulary"))));
    c.open(true);
    database::upgrade(c);
    const database::GeneratedFormulary generated = database::generateFormulary(c, kNodes);
    // The session is begun before the two procedures and before the report, which reads
    // c.sessionId().
    database::beginSession(c, QStringLiteral("BENCH"));
    std::printf("formulary: %d nodes (%d classifications, %d generic names, %d drugs)\n",
                generated.nodes(), generated.classifications, generated.generics, generated.drugs);

    // A single timer runs through all three stages, so each reading is cumulative. The printout
    // subtracts preparedMs to get reading and paginating alone.
    QElapsedTimer timer;
    timer.start();
    // These two procedures count as preparation, and they run in this order.
    database::Formulary_NodeLevel(c);
    database::Formulary_Generate(c);
    const double preparedMs = double(timer.nsecsElapsed()) / 1e6;
    const auto structure = openStructure(c);
    const auto pages = structure->pages();
    const double paginatedMs = double(timer.nsecsElapsed()) / 1e6;
    report::PagePreview preview;
    preview.resize(900, 1100);
    preview.setPages(pages);
    preview.fitToWidth();
    // Grabbing the offscreen widget forces the first page to be painted at 900 pixels wide, fitted
    // to width.
    preview.grab();
    const double firstPageMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("report 1: %d rows, %d pages\n", structure->document()->content->rowCount(),
                pages->pageCount());
    std::printf("prepare %.0f ms, read and paginate %.0f ms, first page drawn at %.0f ms "
                "(limit %.0f ms)\n",
                preparedMs, paginatedMs - preparedMs, firstPageMs, kFirstPageLimitMs);

    const QString reportFile = folder.filePath(QStringLiteral("report.xlsx"));
    // The export is timed on its own. sheetCells is evaluated before plainXlsxMs starts its clock,
    // so reading the cells is left out of the plain figure.
    timer.restart();
    structure->exportToFile(report::ExportFormat::Excel, reportFile);
    const double reportXlsxMs = double(timer.nsecsElapsed()) / 1e6;
    const double plainMs = plainXlsxMs(sheetCells(*structure->document()),
                                       folder.filePath(QStringLiteral("plain.xlsx")));
    std::printf("xlsx: report export %.0f ms, the same cells with libxlsxwriter alone %.0f ms\n",
                reportXlsxMs, plainMs);

    // Read after both exports, so the peak covers the whole run.
    const double memoryMb = bench::peakMemoryMb();
    std::printf("peak memory %.0f MB (limit %.0f MB)\n", memoryMb, kMemoryLimitMb);
    // The report export is set against twice the plain time. With 800 ms against a plain 500 ms
    // the ratio is 0.800, and 1.000 would mean the export takes exactly twice as long.
    std::printf("RATIO report_xlsx %.3f\n", reportXlsxMs / (2 * plainMs));
    return 0;
}
