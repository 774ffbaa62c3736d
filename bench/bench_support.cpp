/*
 * Shared helpers for the benchmark programs: medians of timed runs after an untimed warm-up, the
 * process's peak memory read from and reset through /proc, and the databases to run on, with the
 * embedded one always listed and a server one emptied before use. They also seed a database: a
 * user with every right, a classification under the root with numbered children, and a CSV file of
 * stock items. Each helper throws std::runtime_error when its setup step fails.
 */
#include "bench_support.h"

#include "components/current_user/user_store.h"
#include "components/formulary_data/formulary.h"
#include "content/item_import.h"
#include "database/schema.h"
#include "database/user_rights.h"
#include "platform/db/connection.h"

#include <stdexcept>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace bench {

namespace {

const char* const kMedicines[] = {"Amoxicillin", "Paracetamol", "Ibuprofen",   "Metformin",
                                  "Amlodipine",  "Omeprazole",  "Ceftriaxone", "Salbutamol"};
const char* const kForms[] = {"tablet, film-coated", "capsule", "oral suspension",
                              "powder for injection"};
const char* const kRoutes[] = {"Oral", "Intravenous", "Inhalation"};

// One stock item's line, as spreadsheets write them.
QByteArray itemLine(int i, const QString& pack) {
    // The pack text is appended to the medicine's name; the arrays cycle independently (medicines
    // every 8 items, forms every 4, routes every 3).
    const QString medicine = QString::fromLatin1(kMedicines[i % std::size(kMedicines)]) + pack;
    // Fields hold a quoted comma, doubled quotes and a CRLF inside quotes. For example, i = 5
    // gives code ITM0000005, Omeprazole 30 mg, capsule, "pain" and "infection", route Inhalation
    // and an empty last field, since 5 % 4 is not 0.
    return QStringLiteral("ITM%1,%2 %3 mg,\"%2 %3 mg %4\",\"For \"\"%5\"\" and %6\","
                          "\"1 dose\r\ntwice daily\",%7,%8\r\n")
        .arg(i, 7, 10, QLatin1Char('0'))
        .arg(medicine)
        .arg(5 * (1 + i % 40))
        .arg(QString::fromLatin1(kForms[i % std::size(kForms)]))
        .arg(i % 2 ? QStringLiteral("pain") : QStringLiteral("fever"))
        .arg(i % 3 ? QStringLiteral("infection") : QStringLiteral("inflammation"))
        .arg(QString::fromLatin1(kRoutes[i % std::size(kRoutes)]))
        .arg(i % 4 ? QString() : QStringLiteral("Dilute in 100 mL saline"))
        .toUtf8();
}

} // namespace

// Sorts its own copy. With an even count it returns the upper middle value. Callers must pass at
// least one value.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msOf(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Makes runs + 1 calls and drops the first as a warm-up. before, when set, runs untimed ahead of
// every call, the warm-up included. With runs = 7 the result is the 4th smallest of 7 timings.
double medianMs(const std::function<void()>& work, int runs, const std::function<void()>& before) {
    std::vector<double> times;
    for (int i = 0; i <= runs; ++i) {
        if (before)
            before();
        const double ms = msOf(work);
        if (i > 0)
            times.push_back(ms);
    }
    return median(std::move(times));
}

double peakMemoryMb() {
    // The high-water mark of this program's own memory, which resetPeakMemory
    // can start anew: getrusage's would also count a parent's resident memory
    // at the fork that started this one.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        throw std::runtime_error("/proc/self/status cannot be read");
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    throw std::runtime_error("/proc/self/status has no VmHWM line");
}

void resetPeakMemory() {
    // On Linux, writing "5" to clear_refs resets the VmHWM peak that peakMemoryMb reads.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        throw std::runtime_error("/proc/self/clear_refs cannot be written");
}

void emptyServerDatabase(const QString& url) {
    db::Connection c(db::Target::parse(url));
    c.open();
    database::dropFormulary(c);
}

namespace {

// The id of the node of that type with the most children of the other type.
qint64 busiest(db::Connection& c, const QString& idColumn, database::NodeKind childType) {
    // Counts each parent's children of the given type and takes the largest count. A tie goes to
    // the smallest id. idColumn is pasted into the SQL as given.
    return c
        .query(QStringLiteral("SELECT p.%1 FROM inventory.tbFormularyNode p"
                              " JOIN inventory.tbFormularyNode n ON n.Node_Parent = p.Node_Key"
                              " WHERE n.node_type = ? GROUP BY p.%1"
                              " ORDER BY COUNT(*) DESC, p.%1")
                   .arg(idColumn),
               {database::nodeTypeOf(childType)})
        .field(0)
        .toLongLong();
}

} // namespace

qint64 busiestClassification(db::Connection& c) {
    return busiest(c, QStringLiteral("ClassificationID"), database::NodeKind::Generic);
}

qint64 busiestGeneric(db::Connection& c) {
    return busiest(c, QStringLiteral("GenericID"), database::NodeKind::Drug);
}

void addUser(db::Connection& c) {
    current_user::UserRecord user;
    user.employeecode = QStringLiteral("B-1");
    user.username = UserName;
    user.firstname = user.lastname = QStringLiteral("Bench");
    user.initials = QStringLiteral("BE");
    user.rightsclass = QStringLiteral("AA");
    current_user::addUser(c, user, UserPassword);
    // Rights are granted by the employee code set above.
    if (!database::SetAllRights(c, user.employeecode, true))
        throw std::runtime_error("the benchmarks' user got no rights");
}

std::vector<Engine> engines(const QTemporaryDir& folder, const QString& serverName) {
    // The embedded engine comes first. A server engine is added, after its formulary is dropped,
    // only when the variable is non-empty.
    std::vector<Engine> list{
        {QStringLiteral("sqlite"), folder.filePath(QStringLiteral("formulary")), false}};
    const QString server = qEnvironmentVariable("FORMULARY_BENCH_PG_URL");
    if (!server.isEmpty()) {
        emptyServerDatabase(server);
        list.push_back({serverName, server, true});
    }
    return list;
}

QString addWideClassification(const QString& target, int children) {
    formulary_data::Formulary formulary;
    if (!formulary.Connect(target))
        throw std::runtime_error("the formulary component could not connect");
    return addWideClassification(formulary, children);
}

QString addWideClassification(formulary_data::Formulary& formulary, int children) {
    auto& nodes = formulary.NodeFormulary;
    const auto taken = nodes.ChildNumbers(QStringLiteral("_0"));
    // The new key is one past the largest child number under the root: taken {1, 2, 7} gives "_8".
    // The root must already have a child, or max_element returns end.
    QString wide = QStringLiteral("_%1").arg(*std::max_element(taken.begin(), taken.end()) + 1);
    formulary.Classifications.AddClassification(nodes.RootIdentity(), wide, QStringLiteral("Wide"),
                                                0);
    const database::NodeIdentity parent = nodes.IdentityOf(wide).value();
    for (int i = 1; i <= children; ++i) {
        // Children are keyed wide.1 to wide.children; with children = 0 the classification stays
        // empty.
        QString key = wide + QStringLiteral(".%1").arg(i);
        formulary.Classifications.AddClassification(parent, key, QStringLiteral("Wide %1").arg(i),
                                                    0);
    }
    return wide;
}

void writeItemsFile(const QString& path, int items, int first, const QString& pack) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("the item file cannot be written");
    // Header and lines end in CRLF. Codes run from first to first + items - 1, so callers pass
    // disjoint ranges to import only new items.
    file.write(database::ItemColumns.join(QLatin1Char(',')).toUtf8() + "\r\n");
    for (int i = first; i < first + items; ++i)
        file.write(itemLine(i, pack));
}

} // namespace bench
