/*
 * Fills an empty formulary with a generated, repeatable tree of classifications, generic names and
 * drugs, sized from one requested node count. generateFormulary splits the count into a shape. It
 * then drives a Builder through classifications, generics and items, in that order, inside one
 * transaction. Each stage hangs its nodes on entries placed by the stage before, and all stages
 * draw from one fixed-seed sequence, so reordering the calls changes the output. Names come from
 * cycling word lists plus a running number, and the database's ids are read back by name.
 * Afterwards the search indexes are refilled, every addition goes to the audit history, and
 * PostgreSQL gathers statistics.
 */
#include "content/generate.h"

#include "components/formulary_data/node_keys.h"
#include "content/setup.h"
#include "database/audit.h"
#include "database/change.h"
#include "database/embedded_pragma.h"
#include "database/name_search.h"
#include "database/node_names.h"
#include "platform/app_error.h"
#include "platform/db/text_match.h"
#include "platform/db/transaction.h"

#include <QHash>
#include <algorithm>

namespace database {

namespace {

using formulary_data::childKey;
using formulary_data::RootKey;

// Caps nesting: nestUnder never hands out a parent at this level, so classifications reach at most
// level 4, their generics at most level 5 and drugs at most level 6.
constexpr int MaxClassificationDepth = 4;
// Upper bound on root-level classifications: with count 100 the quarter, 25, is used, while count
// 400 or more is capped at 40.
constexpr int MaxTopClassifications = 40;

// A node's row for addNamedNodes: its entry's id in the column of its kind.
QVariantList nodeRow(const QString& key, const QString& parent, int level, NodeKind kind,
                     const QVariant& id) {
    // int(kind) must be 0, 1 or 2 so that the index lands on one of the three trailing nulls; the
    // other two stay null.
    QVariantList row = {key, parent, level, nodeTypeOf(kind), QVariant(), QVariant(), QVariant()};
    row[4 + int(kind)] = id;
    return row;
}

// A fixed linear congruential sequence: the same formulary on every machine
// and standard library.
class Sequence {
public:
    int below(int n) {
        // Unsigned arithmetic wraps modulo 2^64, so the update is defined for every state, and the
        // fixed start state means every Builder sees the same draws in the same order.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Keeps the top 31 bits, which in such a sequence vary far more than the low ones, and
        // reduces them into 0..n-1; n must be positive.
        return int((m_state >> 33) % quint64(n));
    }

private:
    quint64 m_state = 0x2545F4914F6CDD1DULL;
};

QString pick(const QStringList& words, int n) {
    // n must not be negative; the index wraps, so the words repeat every words.size() values.
    return words.at(n % words.size());
}

// The area cycles every 18 values and the kind advances once per full cycle, so n = 19 gives
// 'Respiratory agents 20'. The trailing n + 1 keeps every name distinct, which insertNamed relies
// on to map names to ids.
QString classificationName(int n) {
    static const QStringList areas = {
        QStringLiteral("Cardiovascular"),   QStringLiteral("Respiratory"),
        QStringLiteral("Gastrointestinal"), QStringLiteral("Renal"),
        QStringLiteral("Dermatological"),   QStringLiteral("Ophthalmic"),
        QStringLiteral("Anti-infective"),   QStringLiteral("Antineoplastic"),
        QStringLiteral("Endocrine"),        QStringLiteral("Neurological"),
        QStringLiteral("Psychiatric"),      QStringLiteral("Haematological"),
        QStringLiteral("Musculoskeletal"),  QStringLiteral("Obstetric"),
        QStringLiteral("Anaesthetic"),      QStringLiteral("Nutritional"),
        QStringLiteral("Immunological"),    QStringLiteral("Palliative"),
    };
    static const QStringList kinds = {QStringLiteral("medicines"), QStringLiteral("agents"),
                                      QStringLiteral("preparations"), QStringLiteral("therapy")};
    return QStringLiteral("%1 %2 %3")
        .arg(pick(areas, n), pick(kinds, n / int(areas.size())))
        .arg(n + 1);
}

// Same scheme with 20 stems and 16 endings, so n = 21 gives 'Betapril 22'; without the running
// number the names would repeat after 320 values and their ids would collapse.
QString genericName(int n) {
    static const QStringList stems = {
        QStringLiteral("Ambro"), QStringLiteral("Beta"),  QStringLiteral("Cefu"),
        QStringLiteral("Dexa"),  QStringLiteral("Eno"),   QStringLiteral("Flu"),
        QStringLiteral("Glu"),   QStringLiteral("Hydro"), QStringLiteral("Iso"),
        QStringLiteral("Keto"),  QStringLiteral("Levo"),  QStringLiteral("Meto"),
        QStringLiteral("Nor"),   QStringLiteral("Oxa"),   QStringLiteral("Pra"),
        QStringLiteral("Rani"),  QStringLiteral("Sulfa"), QStringLiteral("Tri"),
        QStringLiteral("Vala"),  QStringLiteral("Zolo"),
    };
    static const QStringList endings = {
        QStringLiteral("prolol"),   QStringLiteral("pril"),    QStringLiteral("sartan"),
        QStringLiteral("statin"),   QStringLiteral("mycin"),   QStringLiteral("cillin"),
        QStringLiteral("conazole"), QStringLiteral("prazole"), QStringLiteral("dipine"),
        QStringLiteral("parin"),    QStringLiteral("tidine"),  QStringLiteral("setron"),
        QStringLiteral("floxacin"), QStringLiteral("vir"),     QStringLiteral("dronate"),
        QStringLiteral("tinib"),
    };
    return QStringLiteral("%1%2 %3")
        .arg(pick(stems, n), pick(endings, n / int(stems.size())))
        .arg(n + 1);
}

// The strength cycles every 8 values and the form advances once per 8, so the pair repeats every
// 56: n = 9 gives '10 mg capsule'. These descriptions need not be distinct.
QString strengthAndForm(int n) {
    static const QStringList strengths = {QStringLiteral("5 mg"),   QStringLiteral("10 mg"),
                                          QStringLiteral("20 mg"),  QStringLiteral("50 mg"),
                                          QStringLiteral("100 mg"), QStringLiteral("250 mg"),
                                          QStringLiteral("500 mg"), QStringLiteral("1 g")};
    static const QStringList forms = {QStringLiteral("tablet"),
                                      QStringLiteral("capsule"),
                                      QStringLiteral("oral suspension 100 mL"),
                                      QStringLiteral("injection 1 mL ampoule"),
                                      QStringLiteral("injection 10 mL vial"),
                                      QStringLiteral("suppository"),
                                      QStringLiteral("modified-release tablet")};
    return pick(strengths, n) + QLatin1Char(' ') + pick(forms, n / int(strengths.size()));
}

// addItems numbers sundries from 0, so n = 6 gives 'Gauze swab 7'.
QString sundryName(int n) {
    static const QStringList sundries = {
        QStringLiteral("Sodium chloride 0.9% flush"), QStringLiteral("Gauze swab"),
        QStringLiteral("Syringe 10 mL"), QStringLiteral("Alcohol wipe"),
        QStringLiteral("Water for injections")};
    return QStringLiteral("%1 %2").arg(pick(sundries, n)).arg(n + 1);
}

// A code at the chemical substance's level, spread over the anatomical
// groups and their subgroups as a formulary's are.
QString atcCode(int n) {
    static const QString groups = QStringLiteral("ABCDGHJLMNPRSV");
    const auto letter = [](int i) { return QChar(u'A' + i % 8); };
    // Mixed-radix digits: group n % 14, then n / 14 % 20 + 1 as two digits, two letters A to H
    // from n / 280 and n / 2240, then n / 17920 % 99 + 1 as two digits. Each divisor is the
    // product of the earlier radixes, so codes are distinct for n below 1,774,080; n = 300 gives
    // 'J02BA01'.
    return QStringLiteral("%1%2%3%4%5")
        .arg(groups[n % groups.size()])
        .arg(n / 14 % 20 + 1, 2, 10, QLatin1Char('0'))
        .arg(letter(n / 280))
        .arg(letter(n / 2240))
        .arg(n / 17920 % 99 + 1, 2, 10, QLatin1Char('0'));
}

QString itemId(int n) {
    // Seven digits is a minimum width, so numbers past 9,999,999 get more; n = 0 gives
    // 'GEN0000001'. The same id names both the item row and its drug node.
    return QStringLiteral("GEN%1").arg(n + 1, 7, 10, QLatin1Char('0'));
}

// A written entry kept so later stages can hang children on it: its key and level give a child's
// parent key and level, and a generic's name is copied into the drugs placed under it. Generics
// keep parent -1, since nestUnder walks only classifications.
struct Placed {
    QString key;
    int level = 0;
    int parent = -1; // index among the classifications, -1 for the root
    QString name;
};

// addClassifications must run before addGenerics, and addGenerics before addItems with any drugs,
// since each picks parents at random from the previous stage and an empty one would make below(0)
// divide by zero.
class Builder {
public:
    explicit Builder(db::Connection& c) : m_c(c) {}

    void addClassifications(int count) {
        // At least one classification sits at the root, so every later index has an earlier one to
        // draw from.
        const int top = std::clamp(count / 4, 1, MaxTopClassifications);
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << classificationName(i);
        const QHash<QString, qint64> ids =
            insertNamed(QStringLiteral("tbForClassification"), QStringLiteral("ClassificationID"),
                        QStringLiteral("ClassificationName"), names);
        std::vector<QVariantList> nodes;
        for (int i = 0; i < count; ++i) {
            // below(i) picks an earlier classification, so the parent index is always smaller than
            // i and already in m_classes.
            const int parent = i < top ? -1 : nestUnder(m_random.below(i));
            const QString parentKey = parent < 0 ? RootKey : m_classes[parent].key;
            const int level = parent < 0 ? 1 : m_classes[parent].level + 1;
            m_classes.push_back({nextKey(parentKey), level, parent, names[i]});
            nodes.push_back(nodeRow(m_classes.back().key, parentKey, level,
                                    NodeKind::Classification, ids.value(names[i])));
        }
        addNamedNodes(m_c, nodes);
    }

    // Returns the number of other details written.
    int addGenerics(int placed, int unassigned) {
        QStringList names;
        for (int i = 0; i < placed + unassigned; ++i)
            names << genericName(i);
        const QHash<QString, qint64> ids =
            insertNamed(QStringLiteral("tbforgeneric"), QStringLiteral("GenericID"),
                        QStringLiteral("genericname"), names);
        std::vector<QVariantList> nodes;
        std::vector<QVariantList> details;
        std::vector<QVariantList> codes;
        // Only the first placed names get nodes; the unassigned generics exist in tbforgeneric
        // alone, and noteGenerated logs them separately.
        for (int i = 0; i < placed; ++i) {
            // Parents may be classifications at any level, so generics sit at levels 2 to 5.
            const Placed& parent = m_classes[std::size_t(m_random.below(int(m_classes.size())))];
            m_generics.push_back({nextKey(parent.key), parent.level + 1, -1, names[i]});
            const qint64 id = ids.value(names[i]);
            nodes.push_back(nodeRow(m_generics.back().key, parent.key, parent.level + 1,
                                    NodeKind::Generic, id));
            codes.push_back({id, atcCode(i)});
            // Every tenth placed generic, starting with the first, gets a note, so placed = 25
            // writes three, for i = 0, 10 and 20.
            if (i % 10 == 0)
                details.push_back(
                    {id, QStringLiteral("Formulary note for %1: restricted to specialist use.")
                             .arg(names[i])});
        }
        addNamedNodes(m_c, nodes);
        m_c.copyRows(QStringLiteral("inventory.tbFormularyOtherDetails"),
                     {QStringLiteral("GenericID"), QStringLiteral("OtherDetails")}, details);
        m_c.copyRows(QStringLiteral("inventory.tbGenericAtc"),
                     {QStringLiteral("GenericID"), QStringLiteral("atc_code")}, codes);
        return int(details.size());
    }

    // Written a batch at a time, so that a formulary of millions of nodes
    // never holds all its rows in memory.
    void addItems(int placed, int unplaced) {
        // With placed 120000 and unplaced 4000, the batches run 0 to 50000, 50000 to 100000 and
        // 100000 to 124000.
        for (int first = 0; first < placed + unplaced; first += ItemsPerBatch)
            addItems(first, std::min(first + ItemsPerBatch, placed + unplaced), placed);
    }

private:
    static constexpr int ItemsPerBatch = 50000;

    // The items numbered from first up to end; those below placed are drugs.
    void addItems(int first, int end, int placed) {
        std::vector<QVariantList> items;
        std::vector<QVariantList> drugNodes;
        for (int i = first; i < end; ++i) {
            const bool isDrug = i < placed;
            const Placed* parent =
                isDrug ? &m_generics[std::size_t(m_random.below(int(m_generics.size())))] : nullptr;
            // Sundries are numbered from 0 after the drugs, while the description uses the overall
            // index i.
            const QString name = isDrug ? parent->name : sundryName(i - placed);
            const QString description = strengthAndForm(i);
            // Preparation stays null.
            items.push_back({itemId(i), name, description,
                             QStringLiteral("As directed by the prescriber."),
                             QStringLiteral("See the product information."),
                             QStringLiteral("Oral or as labelled."), QVariant(), db::foldText(name),
                             db::foldText(description)});
            // Sundries get no node: they are the unplaced items.
            if (isDrug)
                drugNodes.push_back(nodeRow(nextKey(parent->key), parent->key, parent->level + 1,
                                            NodeKind::Drug, itemId(i)));
        }
        m_c.copyRows(QStringLiteral("inventory.tbinvmaster"),
                     {QStringLiteral("itemid"), QStringLiteral("itemname"),
                      QStringLiteral("description"), QStringLiteral("Indication"),
                      QStringLiteral("Dosage"), QStringLiteral("Administration"),
                      QStringLiteral("Preparation"), QStringLiteral("name_folded"),
                      QStringLiteral("description_folded")},
                     items);
        addNamedNodes(m_c, drugNodes);
    }

    QString nextKey(const QString& parentKey) {
        // One counter per parent key, shared by every stage, so a classification's generics are
        // numbered after its subclassifications and no two children of a parent share an ordinal;
        // the first child gets 1.
        return childKey(parentKey, ++m_childCount[parentKey]);
    }

    // A classification at most MaxClassificationDepth deep: the candidate, or
    // the nearest of its ancestors that is not yet that deep.
    int nestUnder(int candidate) const {
        // The walk stops at a level-1 node at the latest, since 1 is below the limit, so it never
        // follows a parent index of -1.
        while (m_classes[std::size_t(candidate)].level >= MaxClassificationDepth)
            candidate = m_classes[std::size_t(candidate)].parent;
        return candidate;
    }

    // Inserts the named rows into the empty table and answers each name's new id.
    QHash<QString, qint64> insertNamed(const QString& table, const QString& idColumn,
                                       const QString& nameColumn, const QStringList& names) {
        std::vector<QVariantList> rows;
        rows.reserve(std::size_t(names.size()));
        for (const QString& name : names)
            rows.push_back({name, db::foldText(name)});
        m_c.copyRows(QStringLiteral("inventory.") + table,
                     {nameColumn, QStringLiteral("name_folded")}, rows);
        // The database assigns the ids, so they are read back from the whole table. This maps only
        // the new rows because the table began empty, and a duplicate name would keep just one id.
        const db::Recordset rs = m_c.query(
            QStringLiteral("SELECT %1, %2 FROM inventory.%3").arg(idColumn, nameColumn, table));
        QHash<QString, qint64> ids;
        for (int row = 0; row < rs.recordCount(); ++row)
            ids.insert(rs.value(row, 1).toString(), rs.value(row, 0).toLongLong());
        return ids;
    }

    // The connection is borrowed and must outlive the Builder.
    db::Connection& m_c;
    // One sequence serves all stages, so the generated tree depends on the order of every below()
    // call.
    Sequence m_random;
    QHash<QString, qint64> m_childCount;
    // Kept in insertion order; Placed::parent indexes into it.
    std::vector<Placed> m_classes;
    std::vector<Placed> m_generics;
};

// Every entry of the tree as added, one line each, and the generic names
// kept apart from it.
void noteGenerated(db::Connection& c) {
    // Nodes of type '0' are left out, and the id shown is whichever of the three id columns is
    // set. The second half adds the generics with no node, which have no key.
    audit::noteRows(
        c,
        QStringLiteral(
            "SELECT 'add', CASE n.node_type WHEN '1' THEN 'classification'"
            " WHEN '2' THEN 'generic name' ELSE 'drug' END,"
            " COALESCE(CAST(n.ClassificationID AS TEXT), CAST(n.GenericID AS TEXT), n.itemid),"
            " n.Node_Key, n.NodeName, NULL, n.NodeName"
            " FROM inventory.tbFormularyNode n WHERE n.node_type <> '0'"
            " UNION ALL SELECT 'add', 'generic name', CAST(g.GenericID AS TEXT), NULL,"
            " g.genericname, NULL, g.genericname FROM inventory.tbforgeneric g"
            " WHERE NOT EXISTS (SELECT 1 FROM inventory.tbFormularyNode n"
            " WHERE n.GenericID = g.GenericID)"),
        {}, audit::systemAccount());
}

} // namespace

GeneratedFormulary generateFormulary(db::Connection& c, int nodes, const Progress& progress) {
    if (nodes < 1)
        throw AppError(AppError::InvalidArgument,
                       QStringLiteral("A generated formulary needs at least one node."));
    GeneratedFormulary shape;
    // Computed in 64 bits so that nodes * 3 cannot overflow int for large counts. For nodes = 1000
    // this gives 30 classifications, 200 generics, 770 drugs, 4 unassigned generics and 25
    // unplaced items.
    shape.classifications = std::max(1, int(qint64(nodes) * 3 / 100));
    shape.generics = std::max(1, nodes / 5);
    // For tiny counts the minimums exceed the request: nodes = 1 gives one classification, one
    // generic and no drugs.
    shape.drugs = std::max(0, nodes - shape.classifications - shape.generics);
    // These extras are written outside the tree, so they add to the node count rather than coming
    // out of it.
    shape.unassignedGenerics = shape.generics / 50;
    shape.unplacedItems = shape.drugs / 30;

    constexpr int kSteps = 6;
    const EmbeddedPragma cache(c, "cache_size", -BulkWriteCacheKiB);
    db::Transaction t(c);
    // Checked inside the transaction, because insertNamed reads whole tables back and needs them
    // to hold only the rows it writes.
    requireEmptyFormulary(c);
    // The search indexes are filled once, from the written rows.
    constexpr IndexedTable kIndexedTables[] = {IndexedTable::Generics, IndexedTable::Items,
                                               IndexedTable::Nodes};
    // Paused before any rows are written, and refilled only after the items, the last table
    // written.
    for (IndexedTable table : kIndexedTables)
        pauseNameIndex(c, table);
    Builder builder(c);
    tell(progress, 1, kSteps, QStringLiteral("classifications"));
    builder.addClassifications(shape.classifications);
    tell(progress, 2, kSteps, QStringLiteral("generic names"));
    shape.otherDetails = builder.addGenerics(shape.generics, shape.unassignedGenerics);
    tell(progress, 3, kSteps, QStringLiteral("drugs"));
    builder.addItems(shape.drugs, shape.unplacedItems);
    tell(progress, 4, kSteps, QStringLiteral("search indexes"));
    for (IndexedTable table : kIndexedTables)
        refillNameIndex(c, table);
    tell(progress, 5, kSteps, QStringLiteral("audit history"));
    // Runs after all rows exist, so the audit query sees the whole tree and every unassigned
    // generic.
    noteGenerated(c);
    tell(progress, 6, kSteps, QStringLiteral("saving"));
    t.commit();
    // A server plans by statistics of the tables, which autovacuum gathers
    // only a while later: until then a search of the new rows may read them all.
    if (c.engine() == db::Engine::PostgreSQL)
        c.execute(QStringLiteral("ANALYZE inventory.tbForClassification, inventory.tbforgeneric,"
                                 " inventory.tbinvmaster, inventory.tbFormularyNode,"
                                 " inventory.tbFormularyOtherDetails"));
    return shape;
}

} // namespace database
