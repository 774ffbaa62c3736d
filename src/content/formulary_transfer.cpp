/*
 * Exports the stored formulary as one CSV file and imports such a file back. Export reads the
 * database into a Stored snapshot, turns it into rows, and writes them sorted so the tree's
 * entries come before unplaced ones. Import reads and checks the rows, then builds a Plan against
 * a fresh snapshot. The plan resolves each classification path, generic name and drug to a stored
 * node or a new key and decides whether it is added, placed, moved, left or already in place. A
 * dry run stops at the plan's counts. A real import runs writePlan inside runChange: stock items,
 * deletion of moved nodes, new nodes, then details, ATC codes and decisions, and last the audit
 * notes passed through a temporary table.
 */
#include "content/formulary_transfer.h"

#include "components/formulary_data/node_keys.h"
#include "content/csv.h"
#include "database/atc_codes.h"
#include "database/audit.h"
#include "database/change.h"
#include "database/input_limits.h"
#include "database/name_search.h"
#include "database/node_names.h"
#include "database/server_changes.h"
#include "platform/app_error.h"
#include "platform/db/text_match.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace database {

namespace {

using formulary_data::childKey;
using formulary_data::childNumber;
using formulary_data::RootKey;
using formulary_status::Decision;

// Name of the temporary table that carries one import's audit notes; it is dropped and recreated
// on each import.
const QString kNotes = QStringLiteral("formulary_import_notes");
// Joins classification names into the paths shown in messages and audit notes, for example
// "Antibiotics > Penicillins".
const QString kPathSeparator = QStringLiteral(" > ");

// ---- What is stored ----

struct Node {
    // One stored tree node joined with the name of its classification or generic name; drug nodes
    // carry an itemid instead.
    QString key;
    QString parent;
    int level = 0;
    NodeKind type = NodeKind::Root;
    qint64 id = 0; // the classification's or generic name's
    QString itemid;
    QString name; // the classification's or generic name's
    // The stored folded form of the name, compared with db::foldText of names read from a file.
    QString folded;
};

// A snapshot read once per export or import. Plan keeps pointers into nodes, so the snapshot must
// outlive the plan.
struct Stored {
    std::vector<Node> nodes; // parents before children, the root left out
    QHash<qint64, QString> genericNames;
    // When two generic names fold alike, the one with the higher GenericID is kept, because rows
    // are read in GenericID order and insert replaces.
    QHash<QString, qint64> genericIds; // by folded name
    QHash<qint64, QString> details;
    QHash<QString, StockItem> items;
    formulary_status::StoredDecisions decisions;
    QHash<qint64, QStringList> atc;
};

// Yields no decision when none is stored for the key.
template <typename Key>
std::optional<Decision> storedDecision(const QHash<Key, Decision>& decisions, const Key& key) {
    const auto found = decisions.constFind(key);
    return found == decisions.cend() ? std::nullopt : std::optional<Decision>(*found);
}

QString textAt(const db::Recordset& rs, int row, int column) {
    return rs.value(row, column).toString();
}

Stored readStored(db::Connection& c) {
    Stored s;
    // The root (type '0') is left out. Ordering by level then key puts parents before children,
    // because a child's level is one more than its parent's. exportRows and Plan rely on this when
    // they read a parent's path from a hash filled earlier in the same pass.
    db::Recordset rs = c.query(QStringLiteral(
        "SELECT n.Node_Key, n.Node_Parent, n.Node_Level, n.node_type,"
        " COALESCE(n.ClassificationID, n.GenericID), n.itemid,"
        " COALESCE(k.ClassificationName, g.genericname), COALESCE(k.name_folded, g.name_folded)"
        " FROM inventory.tbFormularyNode n"
        " LEFT JOIN inventory.tbForClassification k ON k.ClassificationID = n.ClassificationID"
        " LEFT JOIN inventory.tbforgeneric g ON g.GenericID = n.GenericID"
        " WHERE n.node_type <> '0' ORDER BY n.Node_Level, n.Node_Key"));
    // Columns are read in the order of Node's fields.
    for (int r = 0; r < rs.recordCount(); ++r)
        s.nodes.push_back({textAt(rs, r, 0), textAt(rs, r, 1), rs.value(r, 2).toInt(),
                           nodeKindOf(textAt(rs, r, 3)), rs.value(r, 4).toLongLong(),
                           textAt(rs, r, 5), textAt(rs, r, 6), textAt(rs, r, 7)});
    rs = c.query(
        QStringLiteral("SELECT GenericID, genericname, name_folded FROM inventory.tbforgeneric"
                       " ORDER BY GenericID"));
    for (int r = 0; r < rs.recordCount(); ++r) {
        s.genericNames.insert(rs.value(r, 0).toLongLong(), textAt(rs, r, 1));
        s.genericIds.insert(textAt(rs, r, 2), rs.value(r, 0).toLongLong());
    }
    rs = c.query(QStringLiteral("SELECT GenericID, OtherDetails FROM"
                                " inventory.tbFormularyOtherDetails WHERE OtherDetails <> ''"));
    for (int r = 0; r < rs.recordCount(); ++r)
        s.details.insert(rs.value(r, 0).toLongLong(), textAt(rs, r, 1));
    rs = c.query(QStringLiteral("SELECT itemid, itemname, description, Indication, Dosage,"
                                " Administration, Preparation FROM inventory.tbinvmaster"));
    // Items are keyed by itemid; the StockItem fields follow the column order of the query.
    for (int r = 0; r < rs.recordCount(); ++r)
        s.items.insert(textAt(rs, r, 0),
                       {textAt(rs, r, 0), textAt(rs, r, 1), textAt(rs, r, 2), textAt(rs, r, 3),
                        textAt(rs, r, 4), textAt(rs, r, 5), textAt(rs, r, 6)});
    s.decisions = formulary_status::readAll(c);
    s.atc = atc_codes::readAll(c);
    return s;
}

// ---- The file's rows ----

struct Row {
    // 0 for rows built by export, which have no file line.
    int line = 0;
    QStringList classes{}; // from the top level down
    QString generic{};
    StockItem item{};
    QString details{};
    QString atc{};               // the generic name's codes as written
    QStringList genericStatus{}; // the fields of its decision
    QStringList itemStatus{};    // the fields of the stock item's decision
    QStringList codes{};         // read: the codes
    std::optional<Decision> genericDecision{}, itemDecision{}; // read: the decisions given
};

// A decision's fields, as many as its columns.
QStringList statusFields(const QStringList& fields) {
    // Pads to the number of decision columns so every row has the same width; longer lists are not
    // cut.
    QStringList padded = fields;
    while (padded.size() < formulary_status::decisionColumns().size())
        padded << QString();
    return padded;
}

// A depth of 3 gives class1, class2, class3.
QStringList classColumns(int depth) {
    QStringList columns;
    for (int level = 1; level <= depth; ++level)
        columns << QStringLiteral("class%1").arg(level);
    return columns;
}

// Class columns padded with empty fields up to depth, then genericname, the item columns, other
// details, ATC codes, and the generic name's and stock item's decision fields. This is the order
// readRows reads them back in.
QStringList fieldsOf(const Row& row, int depth) {
    QStringList fields = row.classes;
    while (fields.size() < depth)
        fields << QString();
    const StockItem& i = row.item;
    return fields +
           QStringList{row.generic, i.itemid,         i.name,        i.description, i.indication,
                       i.dosage,    i.administration, i.preparation, row.details,   row.atc} +
           statusFields(row.genericStatus) + statusFields(row.itemStatus);
}

// ---- Export ----

// A row of the stored generic name with what is kept about it.
Row genericRow(const Stored& s, const QStringList& classes, qint64 id) {
    return {.classes = classes,
            .generic = s.genericNames.value(id),
            .details = s.details.value(id),
            .atc = atc_codes::joined(s.atc.value(id)),
            .genericStatus =
                formulary_status::decisionFields(storedDecision(s.decisions.generics, id))};
}

void addItem(const Stored& s, Row& row, const QString& itemid) {
    row.item = s.items.value(itemid);
    row.itemStatus = formulary_status::decisionFields(storedDecision(s.decisions.items, itemid));
}

// The rows of the stored formulary, and the deepest classification's level.
std::pair<std::vector<Row>, int> exportRows(const Stored& s, FormularyExport& summary) {
    // Parents come first, so classPath.value(n.parent) is already complete when a child is
    // reached. value returns a copy, so appending the name leaves the parent's path unchanged; the
    // root's children start from an empty list.
    QHash<QString, QStringList> classPath;
    QHash<QString, std::vector<const Node*>> children;
    QSet<QString> placedItems;
    QSet<qint64> placedGenerics;
    for (const Node& n : s.nodes) {
        // Parent key to child nodes; used both to tell empty nodes and to list each generic name's
        // drugs.
        children[n.parent].push_back(&n);
        if (n.type == NodeKind::Classification)
            classPath.insert(n.key, classPath.value(n.parent) << n.name);
        else if (n.type == NodeKind::Generic)
            placedGenerics.insert(n.id);
        else
            placedItems.insert(n.itemid);
    }
    std::vector<Row> rows;
    // At least 1, so class1 is always written.
    int depth = 1;
    for (const Node& n : s.nodes) {
        const bool empty = !children.contains(n.key);
        if (n.type == NodeKind::Classification) {
            ++summary.classifications;
            depth = std::max(depth, int(classPath.value(n.key).size()));
            // A classification gets its own row only when nothing sits under it; otherwise its
            // path shows on the rows of its descendants.
            if (empty)
                rows.push_back({0, classPath.value(n.key), {}, {}, {}});
        } else if (n.type == NodeKind::Generic) {
            ++summary.generics;
            const Row row = genericRow(s, classPath.value(n.parent), n.id);
            if (empty)
                rows.push_back(row);
            // The generic name's row is repeated for each drug, so its details, codes and status
            // appear on every drug line; import accepts repeats that are identical.
            for (const Node* drug : children.value(n.key)) {
                rows.push_back(row);
                addItem(s, rows.back(), drug->itemid);
                ++summary.drugs;
            }
        }
    }
    // Generic names without a node are exported with no classifications.
    for (auto g = s.genericNames.cbegin(); g != s.genericNames.cend(); ++g)
        if (!placedGenerics.contains(g.key()))
            rows.push_back(genericRow(s, {}, g.key()));
    // Stock items with no drug node are exported alone and counted as unplaced.
    for (const StockItem& item : s.items)
        if (!placedItems.contains(item.itemid)) {
            rows.push_back({});
            addItem(s, rows.back(), item.itemid);
            ++summary.unplacedItems;
        }
    return {rows, depth};
}

// ---- Reading a file ----

// The class columns the header names: class1 up to the highest level named.
int headerDepth(const CsvRecord& header) {
    // Matches class1 up to class999, ignoring case. A header naming class1 and class4 gives depth
    // 4.
    static const QRegularExpression classColumn(QStringLiteral("^class([1-9][0-9]{0,2})$"),
                                                QRegularExpression::CaseInsensitiveOption);
    int depth = 1;
    for (const QString& name : header.fields)
        if (const auto m = classColumn.match(name.trimmed()); m.hasMatch())
            depth = std::max(depth, m.captured(1).toInt());
    return depth;
}

void requireName(const QString& name, const QString& column, const QString& file, int line) {
    // limits::problem returns an empty text when the name is acceptable; an empty name is checked
    // by the same rule.
    if (const QString why = limits::problem(name, limits::Name); !why.isEmpty())
        rejectLine(file, line, QStringLiteral("the %1 %2.").arg(column, why));
}

// The classifications of a row, checked: given from the top down, without gaps.
QStringList classesOf(const QStringList& fields, const QString& file, int line) {
    // Trailing empty levels are dropped first. ["A", "", "B", ""] becomes ["A", "", "B"], and the
    // empty level 2 is then refused as "class2 is empty while class3 holds B".
    QStringList classes = fields;
    while (!classes.isEmpty() && classes.last().isEmpty())
        classes.removeLast();
    for (qsizetype level = 0; level < classes.size(); ++level) {
        if (classes.at(level).isEmpty())
            rejectLine(file, line,
                       QStringLiteral("class%1 is empty while class%2 holds \"%3\"; a"
                                      " classification's path is given from the top level down.")
                           .arg(level + 1)
                           .arg(classes.size())
                           .arg(classes.last()));
        requireName(classes.at(level), QStringLiteral("class%1").arg(level + 1), file, line);
    }
    return classes;
}

// What one row may hold: a classification's path; a generic name, with or
// without a path; a drug (path, generic name, stock item); a stock item alone.
void requireShape(const Row& row, bool itemTexts, const QString& file) {
    // itemTexts is true when any item column after itemid is filled.
    const auto reject = [&](const QString& why) { rejectLine(file, row.line, why); };
    if (row.item.itemid.isEmpty() && itemTexts)
        reject(QStringLiteral("the row gives a stock item's texts but no itemid."));
    if (!row.item.itemid.isEmpty() && row.item.name.isEmpty() && itemTexts)
        reject(QStringLiteral("the name of the stock item %1 is empty.").arg(row.item.itemid));
    if (row.generic.isEmpty() && !row.details.isEmpty())
        reject(QStringLiteral("the row gives other details but no genericname."));
    if (row.generic.isEmpty() && !row.item.itemid.isEmpty() && !row.classes.isEmpty())
        reject(QStringLiteral("the stock item %1 is placed under classifications but no generic"
                              " name; a drug sits under a generic name.")
                   .arg(row.item.itemid));
    // A drug needs its generic name placed under classifications, because a generic name under no
    // classification gets no node to hold drugs.
    if (!row.generic.isEmpty() && !row.item.itemid.isEmpty() && row.classes.isEmpty())
        reject(QStringLiteral("the stock item %1 is placed under the generic name \"%2\", which"
                              " needs its classifications on the line too.")
                   .arg(row.item.itemid, row.generic));
    if (row.classes.isEmpty() && row.generic.isEmpty() && row.item.itemid.isEmpty())
        reject(QStringLiteral("the row names no classification, generic name or stock item."));
}

// The generic name's codes and decision, and the stock item's, as the row
// gives them: each belongs to the row's entry of its kind.
void readFacts(Row& row, const QString& file) {
    const auto reject = [&](const QString& why) { rejectLine(file, row.line, why); };
    QString notCode;
    // Codes are sorted so that comparing them with the stored codes, or with another row's, does
    // not depend on the order they were written in.
    row.codes = atc_codes::parse(row.atc, notCode);
    row.codes.sort();
    if (!notCode.isEmpty())
        reject(QStringLiteral("in atccodes, ") + atc_codes::problemWith(notCode));
    QString why;
    row.genericDecision = formulary_status::decisionFromFields(row.genericStatus, why);
    if (!why.isEmpty())
        reject(QStringLiteral("in genericstatus, ") + why);
    row.itemDecision = formulary_status::decisionFromFields(row.itemStatus, why);
    if (!why.isEmpty())
        reject(QStringLiteral("in %1, ").arg(formulary_status::decisionColumns().first()) + why);
    // Codes or a status without a genericname would belong to no entry.
    if (row.generic.isEmpty() && (!row.atc.trimmed().isEmpty() || row.genericDecision))
        reject(QStringLiteral("the row gives ATC codes or a status for a generic name but no"
                              " genericname."));
    if (row.item.itemid.isEmpty() && row.itemDecision)
        reject(QStringLiteral("the row gives a stock item's status but no itemid."));
}

struct FileRows {
    std::vector<Row> rows;
    ItemFile items; // the stock items given with their texts
};

FileRows readRows(const QByteArray& csv, const QString& file) {
    CsvReader reader(csv, file);
    CsvRecord header;
    if (!reader.next(header))
        rejectLine(file, 1, QStringLiteral("the file is empty; it needs a header row."));
    // The number of class columns comes from the header, so files of any depth up to 999 levels
    // are read.
    const int depth = headerDepth(header);
    FileRows result;
    // Locates the expected columns, class1 up to depth followed by FormularyColumns, in the
    // header. Warnings produced there are collected with the items and passed on to the caller's
    // warn.
    const std::vector<qsizetype> at = columnPositions(
        header, file, classColumns(depth) + FormularyColumns,
        {QStringLiteral("class1"), QStringLiteral("genericname"), QStringLiteral("itemid")},
        QStringLiteral("a formulary"), result.items.warnings);
    CsvRecord record;
    const qsizetype statusColumns = formulary_status::decisionColumns().size();
    while (reader.next(record)) {
        // Gives the row's fields in the expected columns' order, which the fixed offsets below
        // rely on.
        const QStringList fields = knownFields(record, header, at, file);
        Row row{.line = record.line,
                .classes = classesOf(fields.mid(0, depth), file, record.line),
                .generic = fields.at(depth)};
        // With depth 2, genericname is field 2 and the item columns start at field 3; details, ATC
        // codes, the generic name's status and the item's status follow in that order.
        qsizetype next = depth + 1;
        const QStringList item = fields.mid(next, ItemColumns.size());
        row.item = itemFrom(item);
        next += ItemColumns.size();
        row.details = fields.at(next++);
        row.atc = fields.at(next++);
        row.genericStatus = fields.mid(next, statusColumns);
        row.itemStatus = fields.mid(next + statusColumns, statusColumns);
        requireName(row.generic, QStringLiteral("genericname"), file, row.line);
        // The join of every item column after itemid is non-empty only when the row gives some
        // item text.
        requireShape(row, !item.mid(1).join(QString()).isEmpty(), file);
        readFacts(row, file);
        // Only rows that name the item go to the item file for saving; a row giving only an itemid
        // refers to an item that is already stored.
        if (!row.item.name.isEmpty()) {
            requireItemLimits(row.item, file, row.line);
            result.items.items.push_back(row.item);
            result.items.lines.push_back(row.line);
        }
        result.rows.push_back(std::move(row));
    }
    return result;
}

// ---- The plan of an import ----

// 1 when a decision is given that differs from the stored one.
template <typename Key>
int decisionChanges(const QHash<Key, Decision>& stored, const Key& key,
                    const std::optional<Decision>& given) {
    // Yields 1 only when a decision is given and its fields differ from the stored one's. No given
    // decision yields 0, so an empty status never clears a stored one.
    return given && formulary_status::decisionFields(storedDecision(stored, key)) !=
                        formulary_status::decisionFields(given)
               ? 1
               : 0;
}

struct ItemDecision {
    QString itemid;
    QString name;
    Decision decision;
};

// The texts a decision's storing gives the audit; its restriction category
// was checked (requireCategories) in the same change.
std::pair<QString, QString> storedTexts(std::optional<std::pair<QString, QString>> texts,
                                        const Decision& d) {
    // store gives no texts when the restriction category has gone since it was checked; raising
    // ends the change, so nothing of the import is kept.
    if (!texts)
        throw AppError(AppError::Database,
                       QStringLiteral("The restriction category \"%1\" is no longer kept.")
                           .arg(d.restriction));
    return *texts;
}

// Added: a new entry that gets a node. Placed: a stored entry without a node that gets one. Moved:
// its stored node is replaced by one at the file's place. Left: the file places it elsewhere but
// moving was not asked for. InPlace: nothing to do for its place.
enum class Action { Added, Placed, Moved, Left, InPlace };

void tally(PlacementCounts& counts, Action action) {
    switch (action) {
    case Action::Added:
        ++counts.added;
        break;
    case Action::Placed:
        ++counts.placed;
        break;
    case Action::Moved:
        ++counts.moved;
        break;
    case Action::Left:
        ++counts.left;
        break;
    case Action::InPlace:
        ++counts.inPlace;
        break;
    }
}

// A node key planned for this import, with its parent and level; an empty key means no new node.
struct NewNode {
    QString key;
    QString parent;
    int level = 0;
};

struct PlannedClass {
    NewNode node;
    QString name;
    QString path;
    qint64 id = 0;
};

struct PlannedGeneric {
    int line = 0;
    QString name{};
    QString classKey{}; // empty: under no classification
    qint64 id = 0;      // 0: new
    QString storedKey{};
    QString storedPath{};
    QString path{};
    Action action = Action::InPlace;
    NewNode node{}; // its new node, when it gets one
    QString details{};
    int detailsLine = 0;
    QString facts{}; // the codes and the decision's fields, as given
    int factsLine = 0;
    QStringList codes{};
    std::optional<Decision> decision{};
};

struct PlannedDrug {
    QString itemid{};
    QString name{};
    QString genericName{};
    QString storedKey{};
    QString storedGeneric{};
    Action action = Action::InPlace;
    NewNode node{};
};

class Plan {
public:
    // Indexes the stored tree for matching: the level of each key, the highest child number under
    // each parent, classifications by parent and folded name, their name paths, and the nodes of
    // generic names and drugs.
    Plan(const Stored& stored, const QString& file, bool move)
        : m_stored(stored), m_file(file), m_move(move) {
        m_levels.insert(RootKey, 0);
        for (const Node& n : stored.nodes) {
            m_levels.insert(n.key, n.level);
            m_nodeAt.insert(n.key, &n);
            // Keeps the highest child number seen under each parent, so newNode never hands out a
            // stored key again.
            if (const auto number = childNumber(n.parent, n.key))
                m_lastChild[n.parent] = std::max(m_lastChild.value(n.parent), *number);
            if (n.type == NodeKind::Classification) {
                const QString at = siblingKey(n.parent, n.folded);
                // When two stored classifications under one parent fold alike, the first in key
                // order is the one matched.
                if (!m_classAt.contains(at))
                    m_classAt.insert(at, n.key);
                m_paths.insert(n.key, pathOf(n.parent) << n.name);
            } else if (n.type == NodeKind::Generic) {
                m_genericNode.insert(n.id, &n);
            } else {
                m_drugNode.insert(n.itemid, &n);
                m_drugsUnder[n.parent].push_back(&n);
            }
        }
    }

    // Classifications are resolved first so the generic name's place exists. The generic name is
    // added before the item so addItem finds it in m_genericAt.
    void add(const Row& row) {
        const QString classKey = classKeyOf(row);
        if (!row.generic.isEmpty())
            addGeneric(row, classKey);
        if (!row.item.itemid.isEmpty())
            addItem(row);
    }

    // The drugs under generic names that move go along, with new keys.
    void carryDrugs() {
        // Must run after every row is added, so m_movedItems already holds drugs the file itself
        // moves; those keep their own planned move and are skipped here.
        for (const PlannedGeneric& g : m_generics) {
            if (g.action != Action::Moved)
                continue;
            for (const Node* drug : m_drugsUnder.value(g.storedKey)) {
                if (m_movedItems.contains(drug->itemid))
                    continue;
                // A carried drug keeps its itemid and generic name but gets a new node under the
                // moved generic name's new node; removeMoved deletes its old one.
                m_carried.push_back({drug->itemid, m_stored.items.value(drug->itemid).name, g.name,
                                     drug->key, g.name, Action::InPlace, newNode(g.node.key)});
            }
        }
    }

    FormularyImport counts() const {
        FormularyImport result;
        // inPlace counts the distinct stored classifications that the file's paths pass through.
        result.classifications.added = int(m_classes.size());
        result.classifications.inPlace = int(m_storedClassesUsed.size());
        for (const PlannedGeneric& g : m_generics)
            tally(result.generics, g.action);
        for (const PlannedDrug& d : m_drugs)
            tally(result.drugs, d.action);
        // These use the same tests as saveDetails and saveFacts, so a dry run reports the numbers
        // a real import would write.
        result.otherDetails = int(detailsToSave().size());
        for (const PlannedGeneric& g : m_generics) {
            result.atcCodes += codesChange(g) ? 1 : 0;
            result.statuses += decisionChanges(m_stored.decisions.generics, g.id, g.decision);
        }
        for (const ItemDecision& d : m_itemDecisions)
            result.statuses += decisionChanges(m_stored.decisions.items, d.itemid,
                                               std::optional<Decision>(d.decision));
        result.elsewhere = m_elsewhere;
        return result;
    }

    // The generic names whose other details differ from the stored ones.
    std::vector<const PlannedGeneric*> detailsToSave() const {
        std::vector<const PlannedGeneric*> list;
        for (const PlannedGeneric& g : m_generics)
            if (!g.details.isEmpty() && g.details != m_stored.details.value(g.id))
                list.push_back(&g);
        return list;
    }

    // Whether the generic name's codes are given and differ from the stored ones.
    bool codesChange(const PlannedGeneric& g) const {
        // Codes are compared as joined texts; no codes given never clears stored ones.
        return !g.codes.isEmpty() &&
               atc_codes::joined(g.codes) != atc_codes::joined(m_stored.atc.value(g.id));
    }

    std::vector<PlannedClass>& classes() { return m_classes; }
    std::vector<PlannedGeneric>& generics() { return m_generics; }
    const std::vector<PlannedGeneric>& generics() const { return m_generics; }
    const std::vector<PlannedDrug>& drugs() const { return m_drugs; }
    const std::vector<PlannedDrug>& carried() const { return m_carried; }
    const std::vector<ItemDecision>& itemDecisions() const { return m_itemDecisions; }

private:
    static QString siblingKey(const QString& parent, const QString& folded) {
        // Joins a parent key and a folded name into one hash key: parent "K" and name "x" give
        // "K\nx".
        return parent + QLatin1Char('\n') + folded;
    }

    QStringList pathOf(const QString& key) const { return m_paths.value(key); }

    NewNode newNode(const QString& parent) {
        // If the highest child under a parent is 3, the new key takes number 4. The new key's
        // level is stored so that its own children get level + 1.
        const NewNode node{childKey(parent, ++m_lastChild[parent]), parent,
                           m_levels.value(parent) + 1};
        m_levels.insert(node.key, node.level);
        return node;
    }

    // The classification the row's path names, made where missing; empty for none.
    QString classKeyOf(const Row& row) {
        // Walks the path from the root. Each step finds a classification that is stored or already
        // planned in this import, or plans a new one under the current key.
        QString key = RootKey;
        for (const QString& name : row.classes) {
            const QString at = siblingKey(key, db::foldText(name));
            if (const auto found = m_classAt.constFind(at); found != m_classAt.cend()) {
                key = found.value();
                // Only stored classifications count as in place; ones planned earlier in this
                // import are already counted as added.
                if (!m_newClassKeys.contains(key))
                    m_storedClassesUsed.insert(key);
                continue;
            }
            const NewNode node = newNode(key);
            m_paths.insert(node.key, pathOf(key) << name);
            m_classAt.insert(at, node.key);
            m_newClassKeys.insert(node.key);
            m_classes.push_back({node, name, pathOf(node.key).join(kPathSeparator)});
            key = node.key;
        }
        // A row without classifications yields an empty key, meaning no classification, not the
        // root key.
        return row.classes.isEmpty() ? QString() : key;
    }

    QString placeText(const QString& classKey) const {
        return classKey.isEmpty() ? QStringLiteral("no classification")
                                  : pathOf(classKey).join(kPathSeparator);
    }

    void addGeneric(const Row& row, const QString& classKey) {
        const QString folded = db::foldText(row.generic);
        // A generic name repeated on later rows must keep the first row's place; those rows only
        // add details and facts.
        if (const auto seen = m_genericAt.constFind(folded); seen != m_genericAt.cend()) {
            PlannedGeneric& g = m_generics[seen.value()];
            if (g.classKey != classKey)
                rejectLine(m_file, row.line,
                           QStringLiteral("the generic name \"%1\" is placed under %2 here and"
                                          " under %3 on line %4; a generic name has one place.")
                               .arg(row.generic, placeText(classKey), placeText(g.classKey))
                               .arg(g.line));
            takeDetails(g, row);
            takeFacts(g, row);
            return;
        }
        PlannedGeneric g{.line = row.line,
                         .name = row.generic,
                         .classKey = classKey,
                         .id = m_stored.genericIds.value(folded)};
        g.path = placeText(classKey);
        // A stored generic name keeps its stored spelling even when the file writes it
        // differently.
        if (g.id)
            g.name = m_stored.genericNames.value(g.id);
        // With a stored node, the same parent is InPlace; a different parent is Moved when moving
        // was asked and a classification is given, otherwise Left. Without a node, a given
        // classification makes it Placed when stored or Added when new; no classification makes it
        // InPlace when stored or Added when new.
        if (const Node* stored = g.id ? m_genericNode.value(g.id) : nullptr) {
            g.storedKey = stored->key;
            g.storedPath = placeText(stored->parent);
            if (stored->parent == classKey)
                g.action = Action::InPlace;
            else
                g.action = m_move && !classKey.isEmpty() ? Action::Moved : Action::Left;
        } else if (!classKey.isEmpty()) {
            g.action = g.id ? Action::Placed : Action::Added;
        } else {
            g.action = g.id ? Action::InPlace : Action::Added;
        }
        if (g.action == Action::Added || g.action == Action::Placed || g.action == Action::Moved)
            g.node = classKey.isEmpty() ? NewNode{} : newNode(classKey);
        if (g.action == Action::Moved || g.action == Action::Left)
            noteElsewhere(g.action, QStringLiteral("generic name"), g.name, g.storedPath, g.path,
                          row.line);
        takeDetails(g, row);
        takeFacts(g, row);
        // The index is taken before the push, so it equals the generic name's position in
        // m_generics.
        m_genericAt.insert(folded, qsizetype(m_generics.size()));
        m_generics.push_back(std::move(g));
    }

    // The rows of one generic name give one value of a kind, or none: the
    // first given is kept, one that differs refuses the file. True when the
    // row's value is taken.
    bool keepOnce(const QString& value, QString& kept, int& keptLine, const Row& row,
                  const QString& what) {
        if (value.isEmpty() || value == kept)
            return false;
        if (!kept.isEmpty())
            rejectLine(m_file, row.line,
                       QStringLiteral("the %1 of the generic name \"%2\" differ from those on"
                                      " line %3.")
                           .arg(what, row.generic)
                           .arg(keptLine));
        kept = value;
        keptLine = row.line;
        return true;
    }

    void takeDetails(PlannedGeneric& g, const Row& row) {
        keepOnce(row.details, g.details, g.detailsLine, row, QStringLiteral("other details"));
    }

    void takeFacts(PlannedGeneric& g, const Row& row) {
        // The codes and the decision's fields are joined with the 0x1f separator so adjacent
        // fields cannot run together; a row with all of them empty gives an empty text and never
        // conflicts.
        const QStringList fields = QStringList{row.codes.join(u' ')} + row.genericStatus;
        const QString facts =
            fields.join(QString()).trimmed().isEmpty() ? QString() : fields.join(QChar(0x1f));
        if (keepOnce(facts, g.facts, g.factsLine, row, QStringLiteral("ATC codes or the status"))) {
            g.codes = row.codes;
            g.decision = row.genericDecision;
        }
    }

    void addItem(const Row& row) {
        const QString& itemid = row.item.itemid;
        // An itemid may appear on one row only, whatever generic name it sits under.
        if (const auto first = m_itemLines.constFind(itemid); first != m_itemLines.cend())
            rejectLine(m_file, row.line,
                       QStringLiteral("the itemid %1 is given twice (first on line %2).")
                           .arg(itemid)
                           .arg(first.value()));
        m_itemLines.insert(itemid, row.line);
        // The item's decision is kept even when the row places the item under no generic name; its
        // name falls back to the stored one.
        if (row.itemDecision)
            m_itemDecisions.push_back(
                {itemid,
                 row.item.name.isEmpty() ? m_stored.items.value(itemid).name : row.item.name,
                 *row.itemDecision});
        const bool stored = m_stored.items.contains(itemid);
        // An item that is neither stored nor named on the row cannot be created.
        if (!stored && row.item.name.isEmpty())
            rejectLine(m_file, row.line,
                       QStringLiteral("the stock item %1 is not stored and the row gives no name"
                                      " for it: give its item columns, or import the items with"
                                      " \"formulary-admin import-items\" first.")
                           .arg(itemid));
        if (row.generic.isEmpty())
            return;
        // add called addGeneric for this row first, so the folded name is always found.
        const PlannedGeneric& g = m_generics[m_genericAt.value(db::foldText(row.generic))];
        PlannedDrug d{.itemid = itemid,
                      .name = row.item.name.isEmpty() ? m_stored.items.value(itemid).name
                                                      : row.item.name,
                      .genericName = g.name};
        // The drug goes under the generic name's new node when it gets one, otherwise under its
        // stored node.
        const QString target = g.node.key.isEmpty() ? g.storedKey : g.node.key;
        if (const Node* node = m_drugNode.value(itemid)) {
            d.storedKey = node->key;
            const Node* storedGeneric = m_nodeAt.value(node->parent);
            d.storedGeneric = storedGeneric ? storedGeneric->name : QString();
            // Compared with the generic name's stored key, so a drug already under a generic name
            // that moves counts as in place here; carryDrugs then moves it along.
            if (node->parent == g.storedKey)
                d.action = Action::InPlace;
            else
                d.action = m_move ? Action::Moved : Action::Left;
        } else {
            d.action = stored ? Action::Placed : Action::Added;
        }
        if (d.action == Action::Moved)
            m_movedItems.insert(itemid);
        if (d.action == Action::Added || d.action == Action::Placed || d.action == Action::Moved)
            d.node = newNode(target);
        if (d.action == Action::Moved || d.action == Action::Left)
            noteElsewhere(d.action, QStringLiteral("drug"),
                          QStringLiteral("%1 (%2)").arg(d.name, itemid), d.storedGeneric, g.name,
                          row.line);
        m_drugs.push_back(std::move(d));
    }

    void noteElsewhere(Action action, const QString& kind, const QString& name, const QString& from,
                       const QString& to, int line) {
        m_elsewhere << (action == Action::Moved
                            ? QStringLiteral("line %1: the %2 \"%3\" moves from %4 to %5.")
                            : QStringLiteral("line %1: the %2 \"%3\" stays under %4; the file"
                                             " places it under %5 (--move moves it)."))
                           .arg(line)
                           .arg(kind, name, from, to);
    }

    // Must outlive the plan; m_nodeAt, m_genericNode, m_drugNode and m_drugsUnder point into its
    // nodes.
    const Stored& m_stored;
    QString m_file;
    bool m_move;
    QHash<QString, int> m_levels;
    QHash<QString, const Node*> m_nodeAt;
    // The highest child number handed out so far under each parent key, stored ones included.
    QHash<QString, qint64> m_lastChild;
    QHash<QString, QString> m_classAt; // by parent and folded name
    QHash<QString, QStringList> m_paths;
    QHash<qint64, const Node*> m_genericNode;
    QHash<QString, const Node*> m_drugNode;
    QHash<QString, std::vector<const Node*>> m_drugsUnder;
    QSet<QString> m_newClassKeys;
    QSet<QString> m_storedClassesUsed;
    QHash<QString, qsizetype> m_genericAt; // by folded name
    // First line of each itemid in the file, cited when it appears again.
    QHash<QString, int> m_itemLines;
    QSet<QString> m_movedItems;
    std::vector<PlannedClass> m_classes;
    std::vector<PlannedGeneric> m_generics;
    std::vector<PlannedDrug> m_drugs;
    std::vector<PlannedDrug> m_carried;
    std::vector<ItemDecision> m_itemDecisions;
    QStringList m_elsewhere;
};

// ---- Writing a plan ----

QVariantList nodeRow(const NewNode& node, NodeKind type, const QVariant& classId,
                     const QVariant& genericId, const QVariant& itemid) {
    // Values in the order key, parent, level, type, classification id, generic id, itemid; the ids
    // a node does not use are null variants.
    return {node.key, node.parent, node.level, nodeTypeOf(type), classId, genericId, itemid};
}

// Audit lines: action, kind, id, node key, name, before, after.
using Notes = std::vector<QVariantList>;

// Inserts classifications one at a time to get each new id from RETURNING; each gets a node row
// and an "add" note with its path as the after value.
void addClasses(db::Connection& c, std::vector<PlannedClass>& classes,
                std::vector<QVariantList>& nodes, Notes& notes) {
    const QString kind = audit::kindWord(Entry::Classification);
    for (PlannedClass& p : classes) {
        p.id = c.query(QStringLiteral("INSERT INTO inventory.tbForClassification"
                                      " (ClassificationName, name_folded) VALUES (?, ?)"
                                      " RETURNING ClassificationID"),
                       {p.name, db::foldText(p.name)})
                   .field(0)
                   .toLongLong();
        nodes.push_back(nodeRow(p.node, NodeKind::Classification, p.id, {}, {}));
        notes.push_back({QStringLiteral("add"), kind, QString::number(p.id), p.node.key, p.name,
                         QVariant(), p.path});
    }
}

// Stores the new generic names at once; the id of each folded name.
QHash<QString, qint64> insertGenerics(db::Connection& c,
                                      const std::vector<PlannedGeneric>& generics) {
    // Only added generic names are copied, in one bulk copy. Their ids are then found by rereading
    // every generic name keyed by folded name; when folded names coincide, the highest GenericID
    // is kept.
    std::vector<QVariantList> rows;
    for (const PlannedGeneric& g : generics)
        if (g.action == Action::Added)
            rows.push_back({g.name, db::foldText(g.name)});
    QHash<QString, qint64> ids;
    if (rows.empty())
        return ids;
    c.copyRows(QStringLiteral("inventory.tbforgeneric"),
               {QStringLiteral("genericname"), QStringLiteral("name_folded")}, rows);
    const db::Recordset rs =
        c.query(QStringLiteral("SELECT GenericID, name_folded FROM inventory.tbforgeneric"
                               " ORDER BY GenericID"));
    for (int r = 0; r < rs.recordCount(); ++r)
        ids.insert(rs.value(r, 1).toString(), rs.value(r, 0).toLongLong());
    return ids;
}

void addGenerics(db::Connection& c, std::vector<PlannedGeneric>& generics,
                 std::vector<QVariantList>& nodes, Notes& notes) {
    const QHash<QString, qint64> ids = insertGenerics(c, generics);
    const QString kind = audit::kindWord(Entry::GenericName);
    for (PlannedGeneric& g : generics) {
        // An added generic name gets its new id here, before its node row and notes are built. The
        // vector is the plan's own, so saveDetails and saveFacts later see these ids.
        if (g.action == Action::Added)
            g.id = ids.value(db::foldText(g.name));
        if (!g.node.key.isEmpty())
            nodes.push_back(nodeRow(g.node, NodeKind::Generic, {}, g.id, {}));
        const QString id = QString::number(g.id);
        if (g.action == Action::Added)
            notes.push_back(
                {QStringLiteral("add"), kind, id, g.node.key, g.name, QVariant(), g.name});
        // A generic name that was added and given a classification gets both an "add" and an
        // "assign" note.
        if (g.action == Action::Placed || g.action == Action::Added)
            if (!g.node.key.isEmpty())
                notes.push_back(
                    {QStringLiteral("assign"), kind, id, g.node.key, g.name, QVariant(), g.path});
        if (g.action == Action::Moved)
            notes.push_back(
                {QStringLiteral("move"), kind, id, g.node.key, g.name, g.storedPath, g.path});
    }
}

void addDrugs(const std::vector<PlannedDrug>& drugs, std::vector<QVariantList>& nodes,
              Notes& notes) {
    const QString kind = audit::kindWord(Entry::Drug);
    for (const PlannedDrug& d : drugs) {
        // Drugs that are in place or left have no new node and write nothing.
        if (d.node.key.isEmpty())
            continue;
        nodes.push_back(nodeRow(d.node, NodeKind::Drug, {}, {}, d.itemid));
        if (d.action == Action::Moved)
            notes.push_back({QStringLiteral("move"), kind, d.itemid, d.node.key, d.name,
                             d.storedGeneric, d.genericName});
        else if (d.action != Action::InPlace)
            notes.push_back({QStringLiteral("assign"), kind, d.itemid, d.node.key, d.name,
                             QVariant(), d.genericName});
    }
}

// The nodes of drugs and generic names that move, drugs first.
void removeMoved(db::Connection& c, Plan& plan) {
    // Old keys are deleted before addNamedNodes writes the new nodes.
    QStringList keys;
    for (const PlannedDrug& d : plan.drugs())
        if (d.action == Action::Moved)
            keys << d.storedKey;
    for (const PlannedDrug& d : plan.carried())
        keys << d.storedKey;
    for (const PlannedGeneric& g : plan.generics())
        if (g.action == Action::Moved)
            keys << g.storedKey;
    for (const QString& key : keys)
        c.execute(QStringLiteral("DELETE FROM inventory.tbFormularyNode WHERE Node_Key = ?"),
                  {key});
}

void saveDetails(db::Connection& c, const Plan& plan, const Stored& stored, Notes& notes) {
    const QString kind = audit::kindWord(Entry::OtherDetails);
    for (const PlannedGeneric* g : plan.detailsToSave()) {
        // Inserts the details, or replaces those already stored for the generic name.
        c.execute(QStringLiteral("INSERT INTO inventory.tbFormularyOtherDetails (GenericID,"
                                 " OtherDetails) VALUES (?, ?) ON CONFLICT (GenericID)"
                                 " DO UPDATE SET OtherDetails = excluded.OtherDetails"),
                  {g->id, g->details});
        const QString before = stored.details.value(g->id);
        // An empty stored text makes the note an "add", and its before value is null.
        notes.push_back({before.isEmpty() ? QStringLiteral("add") : QStringLiteral("change"), kind,
                         QString::number(g->id), g->node.key, g->name, db::nullIfEmpty(before),
                         g->details});
    }
}

// The generic names' codes and decisions and the stock items' decisions that
// the file changes, each noted as the windows note it.
void saveFacts(db::Connection& c, const Plan& plan, const Stored& stored, Notes& notes) {
    const auto note = [&](const QString& action, Entry entry, const QString& id, const QString& key,
                          const QString& name, const std::pair<QString, QString>& texts) {
        // A note is written only when the stored texts before and after differ.
        if (texts.first != texts.second)
            notes.push_back({action, audit::kindWord(entry), id, db::nullIfEmpty(key), name,
                             db::nullIfEmpty(texts.first), db::nullIfEmpty(texts.second)});
    };
    for (const PlannedGeneric& g : plan.generics()) {
        const QString id = QString::number(g.id);
        // The audit names the generic name's new node when it got one, otherwise its stored node;
        // both are empty for an unassigned name.
        const QString key = g.node.key.isEmpty() ? g.storedKey : g.node.key;
        if (plan.codesChange(g))
            note(QStringLiteral("ATC codes changed"), Entry::GenericName, id, key, g.name,
                 atc_codes::store(c, g.id, g.codes));
        if (decisionChanges(stored.decisions.generics, g.id, g.decision))
            note(QStringLiteral("status changed"), Entry::GenericName, id, key, g.name,
                 storedTexts(formulary_status::store(c, Entry::GenericName, g.id, *g.decision),
                             *g.decision));
    }
    for (const ItemDecision& d : plan.itemDecisions())
        if (decisionChanges(stored.decisions.items, d.itemid, std::optional<Decision>(d.decision)))
            note(QStringLiteral("status changed"), Entry::Drug, d.itemid, {}, d.name,
                 storedTexts(formulary_status::store(c, Entry::Drug, d.itemid, d.decision),
                             d.decision));
}

QString countsText(const FormularyImport& r) {
    const auto placed = [](const PlacementCounts& p) {
        return QStringLiteral("%1 added, %2 placed, %3 moved, %4 left where they are, %5 in"
                              " place")
            .arg(p.added)
            .arg(p.placed)
            .arg(p.moved)
            .arg(p.left)
            .arg(p.inPlace);
    };
    // The two-string arg fills %3 and %4 with the generic names' and drugs' placement counts.
    return QStringLiteral("classifications: %1 added, %2 in place; generic names: %3; drugs: %4;"
                          " stock items: %5 new, %6 updated, %7 unchanged; other details: %8"
                          " saved; ATC codes: %9 saved; statuses: %10 saved")
        .arg(r.classifications.added)
        .arg(r.classifications.inPlace)
        .arg(placed(r.generics), placed(r.drugs))
        .arg(r.items.added)
        .arg(r.items.updated)
        .arg(r.items.unchanged)
        .arg(r.otherDetails)
        .arg(r.atcCodes)
        .arg(r.statuses);
}

void writeNotes(db::Connection& c, const Notes& notes, const QString& file,
                const FormularyImport& result, const QString& who) {
    const QStringList columns = {QStringLiteral("action"),     QStringLiteral("entry_kind"),
                                 QStringLiteral("entry_id"),   QStringLiteral("node_key"),
                                 QStringLiteral("entry_name"), QStringLiteral("before_value"),
                                 QStringLiteral("after_value")};
    QStringList typed;
    for (const QString& column : columns)
        typed << column + QStringLiteral(" TEXT");
    // Drops a table left by an earlier import on this connection before creating it again.
    c.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(kNotes));
    c.execute(QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(kNotes, typed.join(u',')));
    Notes all = notes;
    // A closing note names the file and carries the whole count text.
    all.push_back({QStringLiteral("formulary imported"), audit::kindWord(Entry::Database),
                   QVariant(), QVariant(), file, QVariant(), countsText(result)});
    c.copyRows(kNotes, columns, all);
    // The audit reads every note back from the temporary table in a single select.
    audit::noteRows(c, QStringLiteral("SELECT %1 FROM %2").arg(columns.join(u','), kNotes), {},
                    who);
    c.execute(QStringLiteral("DROP TABLE %1").arg(kNotes));
}

// Counts the file's stock items as saving them would: new, changed, same.
ImportSummary itemCounts(const std::vector<StockItem>& items, const Stored& stored) {
    ImportSummary summary;
    for (const StockItem& item : items) {
        const auto found = stored.items.constFind(item.itemid);
        // Compared through fieldsOf with depth 0 and every other column empty, so only the item
        // columns decide between unchanged and updated.
        if (found == stored.items.cend())
            ++summary.added;
        else if (fieldsOf({0, {}, {}, *found, {}}, 0) == fieldsOf({0, {}, {}, item, {}}, 0))
            ++summary.unchanged;
        else
            ++summary.updated;
    }
    return summary;
}

// The nodes a plan writes: every new classification, and the generic names
// and drugs it places or moves.
qint64 nodesWritten(Plan& plan) {
    // Every planned classification gets a node; generic names and drugs count only when they get a
    // new key.
    qint64 written = qint64(plan.classes().size());
    for (const PlannedGeneric& g : plan.generics())
        written += g.node.key.isEmpty() ? 0 : 1;
    for (const auto* drugs : {&plan.drugs(), &plan.carried()})
        for (const PlannedDrug& d : *drugs)
            written += d.node.key.isEmpty() ? 0 : 1;
    return written;
}

FormularyImport writePlan(db::Connection& c, const FileRows& file, const QString& fileName,
                          bool move, const QString& who) {
    // Read inside the change, so the plan matches what this transaction sees.
    const Stored stored = readStored(c);
    Plan plan(stored, fileName, move);
    for (const Row& row : file.rows)
        plan.add(row);
    plan.carryDrugs();
    FormularyImport result = plan.counts();
    // A file of a whole formulary writes about as many nodes as the tree
    // holds: the searched tables are then filled once, at the end, its
    // stock items' too.
    constexpr IndexedTable kWritten[] = {IndexedTable::Generics, IndexedTable::Items,
                                         IndexedTable::Nodes};
    // refillPays weighs the number of nodes to be written; when it pays, the name indexes of
    // generic names, items and nodes are paused and refilled once after the writes.
    const bool refill = refillPays(c, IndexedTable::Nodes, [&] { return nodesWritten(plan); });
    if (refill)
        for (IndexedTable table : kWritten)
            pauseNameIndex(c, table);
    // Items are saved before the nodes so that drug nodes refer to items already stored.
    result.items = file.items.items.empty() ? ImportSummary{} : saveItems(c, file.items.items);
    Notes notes;
    std::vector<QVariantList> nodes;
    // Moved and carried nodes are deleted before any new node is written.
    removeMoved(c, plan);
    addClasses(c, plan.classes(), nodes, notes);
    addGenerics(c, plan.generics(), nodes, notes);
    addDrugs(plan.drugs(), nodes, notes);
    addDrugs(plan.carried(), nodes, notes);
    // All node rows built above are written in one call.
    addNamedNodes(c, nodes);
    // And any stored node whose entry the import renamed.
    syncAllNodeNames(c);
    if (refill)
        for (IndexedTable table : kWritten)
            refillNameIndex(c, table);
    // Details and facts come after addGenerics, which gave added generic names their ids.
    saveDetails(c, plan, stored, notes);
    saveFacts(c, plan, stored, notes);
    writeNotes(c, notes, fileName, result, who);
    return result;
}

// Every restriction the file names is a kept category.
void requireCategories(db::Connection& c, const std::vector<Row>& rows, const QString& file) {
    // Every decision on every row is checked before anything is written; a missing restriction
    // category names the row's line.
    for (const Row& row : rows)
        for (const std::optional<Decision>& d : {row.genericDecision, row.itemDecision})
            if (const QString why = d ? formulary_status::categoryProblem(c, *d) : QString();
                !why.isEmpty())
                rejectLine(file, row.line, why);
}

QByteArray readFile(const QString& path) {
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly))
        throw AppError(AppError::InvalidArgument,
                       QStringLiteral("Cannot read %1: %2").arg(path, input.errorString()));
    return input.readAll();
}

} // namespace

FormularyExport exportFormulary(db::Connection& c, const QString& path) {
    FormularyExport summary;
    // The snapshot is a temporary; rows hold copies of its texts, so nothing refers to it
    // afterwards.
    auto [rows, depth] = exportRows(readStored(c), summary);
    std::vector<std::pair<QString, QString>> lines;
    lines.reserve(rows.size());
    for (const Row& row : rows) {
        const QStringList fields = fieldsOf(row, depth);
        // Empty fields sort last: the tree comes first, unplaced entries after it.
        QStringList sortKey;
        for (const QString& field : fields)
            sortKey << (field.isEmpty() ? QString(QChar(0xFFFF)) : db::foldText(field));
        // Fields are joined with the character 1 so an earlier column decides the order before any
        // later one.
        lines.emplace_back(sortKey.join(QChar(1)), csvRecord(fields));
    }
    std::sort(lines.begin(), lines.end());
    // The header uses the depth of the deepest classification, so every row has the same number of
    // fields.
    QString text = csvRecord(classColumns(depth) + FormularyColumns);
    for (const auto& line : lines)
        text += line.second;
    writeCsvFile(path, text);
    summary.rows = int(rows.size());
    return summary;
}

FormularyImport importFormulary(db::Connection& c, const QString& path,
                                const ImportOptions& options, const Progress& progress,
                                const Warn& warn) {
    constexpr int kSteps = 2;
    tell(progress, 1, kSteps, QStringLiteral("reading and checking %1").arg(path));
    FileRows file = readRows(readFile(path), path);
    warnOfMangledIds(c, file.items, path);
    if (warn)
        for (const QString& warning : file.items.warnings)
            warn(warning);
    requireCategories(c, file.rows, path);
    // A dry run builds the plan against the stored data and returns its counts without writing
    // anything; item counts come from comparing the file's items with the stored ones.
    if (options.dryRun) {
        const Stored stored = readStored(c);
        Plan plan(stored, path, options.move);
        for (const Row& row : file.rows)
            plan.add(row);
        FormularyImport result = plan.counts();
        result.items = itemCounts(file.items.items, stored);
        return result;
    }
    // Users' log-ins cannot write the tree's tables themselves.
    if (onServer(c) && !server_changes::callerIsOwner(c))
        throw AppError(AppError::PermissionDenied,
                       QStringLiteral("On a database server, a formulary is imported with the"
                                      " log-in that owns the formulary database (the one that"
                                      " ran \"formulary-admin init\"), not with a user's log-in."));
    // Step 2 of 2 is reported before the writes start.
    tell(progress, 2, kSteps, QStringLiteral("writing %1 rows").arg(file.rows.size()));
    ChangeTarget target{Entry::Database, {}};
    FormularyImport result;
    // writePlan runs inside runChange; any error raised inside it means the change is not saved,
    // and a false result raises a Database error.
    const bool saved = runChange(c, target, [&] {
        result = writePlan(c, file, path, options.move, target.who);
        return true;
    });
    if (!saved)
        throw AppError(AppError::Database,
                       QStringLiteral("The database refused the formulary of %1; nothing of it"
                                      " was saved.")
                           .arg(path));
    return result;
}

} // namespace database
