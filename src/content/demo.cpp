/*
 * Loads a fixed demo formulary into a newly created, empty database from resources under
 * ":/demo/". The hospital record is written first, on its own. Stock items, the classification
 * tree, other details, ATC codes, users and restriction categories are then written inside one
 * transaction that is committed only after the last of them. Each CSV resource must match an exact
 * header before its rows are used. A mismatch or a refused save is reported through rejectLine
 * with the file and line, or through an AppError. The counts of what was stored are gathered in
 * the DemoSummary that is returned.
 */
#include "content/demo.h"

#include "components/current_user/user_store.h"
#include "components/formulary_data/formulary.h"
#include "components/formulary_data/node_keys.h"
#include "content/csv.h"
#include "content/item_import.h"
#include "content/setup.h"
#include "database/atc_codes.h"
#include "database/formulary_status.h"
#include "database/hospital.h"
#include "database/other_details.h"
#include "database/user_rights.h"
#include "platform/app_error.h"
#include "platform/db/transaction.h"

#include <QFile>

namespace database {

namespace {

// Reads a demo resource compiled into the program under ":/demo/"; a resource that cannot be
// opened raises InvalidArgument naming the file, instead of yielding empty data.
QByteArray demoFile(const QString& name) {
    QFile file(QStringLiteral(":/demo/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(AppError::InvalidArgument,
                       QStringLiteral("The demo file %1 is missing.").arg(name));
    return file.readAll();
}

// The data records of a demo CSV file, checked against its header.
std::vector<CsvRecord> demoRecords(const QString& name, const QStringList& header) {
    std::vector<CsvRecord> records = parseCsv(demoFile(name), name);
    if (records.empty() || records.front().fields != header)
        rejectLine(name, 1,
                   QStringLiteral("the header is not %1.").arg(header.join(QLatin1Char(','))));
    // The header is dropped so callers see data rows only; each row keeps its own line number for
    // later messages.
    records.erase(records.begin());
    // Every data row must have exactly as many fields as the header, so callers index fields[0] up
    // to fields[header.size() - 1] without further checks.
    for (const CsvRecord& r : records)
        if (r.fields.size() != header.size())
            rejectLine(name, r.line,
                       QStringLiteral("%1 fields where %2 are expected.")
                           .arg(r.fields.size())
                           .arg(header.size()));
    return records;
}

// Used only to name the tree file in messages; the text itself is read by loadDemo.
const QString kTreeFile = QStringLiteral("formulary.txt");

// Writes the tree of formulary.txt through the component: one entry a line,
// two spaces of indentation a level, "C name" a classification, "G name" a
// generic name (under no classification at indentation 0), "D itemid" a drug.
class TreeWriter {
public:
    // Both references must outlive the writer; the summary's counters are raised by one for each
    // entry the component accepts.
    TreeWriter(formulary_data::Formulary& formulary, DemoSummary& summary)
        : m_formulary(formulary), m_summary(summary) {}

    void write(const QString& text) {
        // Counts every physical line, blank and comment lines included, so messages point at the
        // file's real line numbers.
        int line = 0;
        for (const QString& raw : text.split(QLatin1Char('\n'))) {
            ++line;
            const QString entry = raw.trimmed();
            // Blank lines and lines whose first non-space character is '#' are skipped.
            if (entry.isEmpty() || entry.startsWith(QLatin1Char('#')))
                continue;
            // The indentation is the position of the first non-space character, each leading tab
            // or space counting as one. "    G name" gives 4, so level 2, which needs two entries
            // already open above it. Odd indentation, a level deeper than one below the open
            // entries, or an entry not shaped "X name" is refused.
            const qsizetype indent = raw.indexOf(entry.at(0));
            if (indent % 2 != 0 || indent / 2 > qsizetype(m_open.size()) || entry.size() < 3 ||
                entry.at(1) != QLatin1Char(' '))
                rejectLine(kTreeFile, line,
                           QStringLiteral("not an entry at a known level: %1").arg(raw));
            // Closes every open entry at this level or deeper, so the back of the stack is the new
            // entry's parent. With C, G, D open and a line at indentation 2, only the C stays
            // open.
            m_open.resize(std::size_t(indent / 2));
            add(line, entry.at(0), entry.mid(2).trimmed());
        }
    }

private:
    // Root marks the stack's base; the other three are the letters a line may start with.
    static constexpr QChar Root = u'R', Classification = u'C', Generic = u'G', Drug = u'D';

    // An entry that later lines may sit under. children counts the keys already handed out under
    // it, so each new child takes the next number.
    struct Open {
        QChar kind;
        database::NodeIdentity node;
        qint64 children = 0;
    };

    void add(int line, QChar kind, const QString& text) {
        // Entries at indentation 0 attach to the root entry.
        Open& parent = m_open.empty() ? m_root : m_open.back();
        QString key;
        bool done = false;
        // Only four pairings are placed: a generic name under the root (unassigned), a
        // classification under the root or a classification, a generic name under a
        // classification, and a drug under a generic name that has a node. Any other pairing
        // leaves done false.
        if (kind == Generic && parent.kind == Root) {
            // A generic name under no classification has no node.
            done = m_formulary.Generics.NewGeneric(text);
            // The bool adds 0 or 1, so a refused entry is not counted.
            m_summary.unassignedGenerics += done;
        } else if (kind == Classification &&
                   (parent.kind == Root || parent.kind == Classification)) {
            key = nextKey(parent);
            done = m_formulary.Classifications.AddClassification(parent.node, key, text, 0);
            m_summary.classifications += done;
        } else if (kind == Generic && parent.kind == Classification) {
            key = nextKey(parent);
            done = m_formulary.Generics.AddGeneric(parent.node, key, text, 0);
            m_summary.generics += done;
        } else if (kind == Drug && parent.kind == Generic && !parent.node.key.isEmpty()) {
            key = nextKey(parent);
            done = m_formulary.Drugs.AddDrug(parent.node, key, {}, text);
            m_summary.drugs += done;
        }
        // Refusal covers both an unplaceable pairing and a false result from the component for an
        // allowed one.
        if (!done)
            rejectLine(
                kTreeFile, line,
                QStringLiteral("the entry \"%1 %2\" cannot be placed here.").arg(kind).arg(text));
        // Nothing goes under a drug: its node need not be looked up.
        m_open.push_back({kind, kind == Drug ? database::NodeIdentity{} : stored(key)});
    }

    // The node as stored, for the entries placed under it.
    database::NodeIdentity stored(const QString& key) {
        // An unassigned generic name has no key, so it gets an empty identity.
        if (key.isEmpty())
            return {};
        // A key the component cannot find also yields an empty identity, which blocks drugs
        // beneath it.
        return m_formulary.NodeFormulary.IdentityOf(key).value_or(database::NodeIdentity{});
    }

    static QString nextKey(Open& parent) {
        // The counter is raised before use, so the first child of an entry gets number 1. Each
        // Open has its own counter: the root's first and second classifications get childKey(root
        // key, 1) and childKey(root key, 2).
        return formulary_data::childKey(parent.node.key, ++parent.children);
    }

    formulary_data::Formulary& m_formulary;
    DemoSummary& m_summary;
    // The root entry stays outside m_open, so its children counter carries across every top-level
    // line.
    Open m_root{Root, formulary_data::NodeFormularyObject::RootIdentity()};
    // The stack of open entries; index i holds the entry open at indentation 2*i.
    std::vector<Open> m_open;
};

// Runs the save for each row of a demo file about generic names (its first
// column the name); a name not stored or a refused save names the line.
int writeForGenerics(db::Connection& c, const QString& file, const QStringList& header,
                     const std::function<bool(qint64, const QString&)>& save) {
    // demoRecords guarantees exactly two fields per row, so fields[0] and fields[1] exist.
    const std::vector<CsvRecord> rows = demoRecords(file, header);
    for (const CsvRecord& row : rows) {
        // Looks the generic name up by exact name; the tree written earlier in the same
        // transaction is where these names come from.
        const db::Recordset generic = c.query(
            QStringLiteral("SELECT GenericID FROM inventory.tbforgeneric WHERE genericname = ?"),
            {row.fields[0]});
        if (generic.eof())
            rejectLine(file, row.line,
                       QStringLiteral("no generic name \"%1\".").arg(row.fields[0]));
        // The save gets the stored GenericID and the row's second column; a false result names the
        // row's line and the header's second column.
        if (!save(generic.field(0).toLongLong(), row.fields[1]))
            rejectLine(file, row.line,
                       QStringLiteral("the database refused the %1.").arg(header[1]));
    }
    // Every row was saved if this is reached, so the row count is what was stored.
    return int(rows.size());
}

int writeOtherDetails(db::Connection& c) {
    return writeForGenerics(
        c, QStringLiteral("other_details.csv"),
        {QStringLiteral("genericname"), QStringLiteral("otherdetails")},
        [&](qint64 id, const QString& details) { return SaveOtherDetails(c, id, details); });
}

// The count from writeForGenerics is not kept in the summary.
void writeAtcCodes(db::Connection& c) {
    writeForGenerics(c, QStringLiteral("atc_codes.csv"),
                     {QStringLiteral("genericname"), QStringLiteral("atccodes")},
                     [&](qint64 id, const QString& text) {
                         QString notCode;
                         // Any text that is not a code is left in notCode; the row is then refused
                         // without calling save.
                         const QStringList codes = atc_codes::parse(text, notCode);
                         return notCode.isEmpty() && atc_codes::save(c, id, codes);
                     });
}

// Builds a user record from literals. The initials are the first characters of the first and last
// names, so first "Ann" and last "Lee" give "AL".
current_user::UserRecord demoUser(const char* code, const char* userName, const char* first,
                                  const char* last, const char* rightsClass, bool isAdmin) {
    current_user::UserRecord user;
    user.employeecode = QLatin1String(code);
    user.username = QLatin1String(userName);
    user.firstname = QLatin1String(first);
    user.lastname = QLatin1String(last);
    user.initials = QString(QLatin1Char(first[0])) + QLatin1Char(last[0]);
    user.rightsclass = QLatin1String(rightsClass);
    user.isadmin = isAdmin;
    return user;
}

// rights is passed to SetAllRights for the user's employee code.
struct DemoUser {
    current_user::UserRecord record;
    bool rights;
};

int writeUsers(db::Connection& c) {
    const std::vector<DemoUser> users = {
        {demoUser("1001", "admin", "Helen", "Marsh", "AA", true), true},
        {demoUser("1002", "pharmacist", "Daniel", "Okafor", "AA", false), true},
        {demoUser("1003", "viewer", "Priya", "Nair", "BB", false), false},
    };
    for (const DemoUser& user : users) {
        current_user::addUser(c, user.record, user.record.username + QStringLiteral("-demo"));
        // A refusal by SetAllRights stops the load with a Database error.
        if (!SetAllRights(c, user.record.employeecode, user.rights))
            throw AppError(AppError::Database,
                           QStringLiteral("The database refused the rights of the demo users."));
    }
    return int(users.size());
}

void writeHospital(db::Connection& c) {
    // hospital.csv has three columns, passed to saveHospital in this order.
    const std::vector<CsvRecord> hospital = demoRecords(
        QStringLiteral("hospital.csv"),
        {QStringLiteral("clientname"), QStringLiteral("company"), QStringLiteral("address1")});
    if (hospital.size() != 1)
        rejectLine(QStringLiteral("hospital.csv"), 2,
                   QStringLiteral("one hospital record is expected."));
    if (!saveHospital(c, {hospital[0].fields[0], hospital[0].fields[1], hospital[0].fields[2]}))
        rejectLine(QStringLiteral("hospital.csv"), 2,
                   QStringLiteral("the database refused the hospital record."));
}

// The restriction categories committees use most.
void writeRestrictions(db::Connection& c) {
    // Four fixed category names; any result other than Done stops the load with the category
    // named.
    for (const char* name :
         {"Specialist only", "Microbiology approval", "Outpatient only", "Named patient"})
        if (formulary_status::addRestriction(c, QLatin1String(name)) !=
            formulary_status::CategoryResult::Done)
            throw AppError(AppError::Database,
                           QStringLiteral("The database refused the restriction category \"%1\".")
                               .arg(QLatin1String(name)));
}

} // namespace

DemoSummary loadDemo(const QString& target) {
    openCreating(target); // creates the database and its schema; the component connects anew
    formulary_data::Formulary formulary;
    // The component opens its own connection to the target; every later write goes through that
    // connection.
    if (!formulary.Connect(target))
        throw AppError(AppError::NotConnected, QStringLiteral("The database %1 cannot be opened.")
                                                   .arg(db::Target::parse(target).display()));
    // The component's tree writes and the direct SQL below share this one connection, so they
    // share the transaction opened below.
    db::Connection& c = formulary.connection();
    // Runs before any write.
    requireEmptyFormulary(c);
    // The hospital's record lives in the other database file, so it has its own
    // transaction; a retry after a failure below replaces it.
    writeHospital(c);
    // Filled step by step; it is returned only after the commit.
    DemoSummary summary;
    // Items, tree, details and users in one transaction: all or nothing.
    db::Transaction t(c);
    // Only the parsed items are used here; readItems also returns other data that the demo
    // ignores.
    const std::vector<StockItem> items =
        readItems(demoFile(QStringLiteral("items.csv")), QStringLiteral("items.csv")).items;
    saveItems(c, items);
    summary.items = int(items.size());
    // Items are saved before the tree because its drug lines name itemids from items.csv.
    TreeWriter(formulary, summary)
        .write(QString::fromUtf8(demoFile(QStringLiteral("formulary.txt"))));
    // Other details and ATC codes look generic names up by name, so they must follow the tree that
    // stores those names.
    summary.otherDetails = writeOtherDetails(c);
    writeAtcCodes(c);
    summary.users = writeUsers(c);
    writeRestrictions(c);
    t.commit();
    return summary;
}

} // namespace database
