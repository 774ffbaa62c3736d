#include "database/entry_find.h"

#include "database/atc_codes.h"
#include "database/formulary_status.h"
#include "database/procedures.h"
#include "platform/db/text_match.h"

#include <QHash>
#include <algorithm>

namespace database {

namespace {

// The found node with the entry it sits under; the root names none.
const QString kFoundNode =
    QStringLiteral("SELECT m.NodeName AS ItemName,"
                   " CASE WHEN p.node_type = '0' THEN NULL ELSE p.NodeName END AS ParentName,"
                   " m.Node_Key, %1"
                   " FROM %2"
                   " JOIN inventory.tbFormularyNode p ON p.Node_Key = m.Node_Parent"
                   " WHERE %3 ORDER BY %4");

// Stock item codes compare without regard to the case of A-Z, as both
// engines' lower() on a byte-compared column does.
QString asciiLower(const QString& text) {
    QString lower = text;
    for (QChar& c : lower)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return lower;
}

QString quoted(const QString& word) {
    return QLatin1Char('\'') + word + QLatin1Char('\'');
}

// The status each node shows, by key, for the few entries not plainly on
// the formulary: its own, or for a drug its generic name's when that passes
// to its drugs ("Withdrawn (generic name)"). Each part goes from the few
// decisions to their nodes: SQLite takes a CROSS JOIN's tables in the order
// written, where it would read every node first.
QHash<QString, QString> shownStatuses(db::Connection& c) {
    using namespace formulary_status;
    QStringList passing;
    for (Status s : AllStatuses)
        if (passesToDrugs(s))
            passing << quoted(statusWord(s));
    const QString own =
        QStringLiteral("SELECT n.Node_Key, s.status, r.RestrictionName, 0 AS passed"
                       " FROM inventory.tbFormularyStatus s"
                       " CROSS JOIN inventory.tbFormularyNode n"
                       " LEFT JOIN inventory.tbRestriction r ON r.RestrictionID = s.RestrictionID"
                       " WHERE n.%1 = s.%1 AND s.status <> 'Formulary'");
    const db::Recordset rs =
        c.query(own.arg(QStringLiteral("GenericID")) + QStringLiteral(" UNION ALL ") +
                own.arg(QStringLiteral("itemid")) +
                QStringLiteral(" UNION ALL SELECT d.Node_Key, s.status, NULL, 1"
                               " FROM inventory.tbFormularyStatus s"
                               " CROSS JOIN inventory.tbFormularyNode g"
                               " CROSS JOIN inventory.tbFormularyNode d"
                               " WHERE g.GenericID = s.GenericID AND d.Node_Parent = g.Node_Key"
                               " AND s.status IN (%1)")
                    .arg(passing.join(QStringLiteral(", "))));
    QHash<QString, QString> shown;
    for (int row = 0; row < rs.recordCount(); ++row) {
        const QString key = rs.value(row, 0).toString();
        const bool passed = rs.value(row, 3).toInt() == 1;
        // The generic name's status, where it passes on, hides the drug's own.
        if (passed || !shown.contains(key))
            shown.insert(key, shownText(statusOf(rs.value(row, 1).toString()),
                                        rs.value(row, 2).toString(), passed));
    }
    return shown;
}

struct Hit {
    QVariant item;
    QVariant parent;
    QString key;
    QStringList matchedBy;
};

class Hits {
public:
    // Adds a row of the hits, or notes on its entry's row what else matched.
    void add(const db::Recordset& rs, int row, const QString& matched) {
        const QString key = rs.value(row, 2).toString();
        const auto found = m_at.constFind(key);
        const bool added = found == m_at.constEnd();
        const std::size_t at = added ? m_hits.size() : *found;
        if (added) {
            m_at.insert(key, at);
            m_hits.push_back({rs.value(row, 0), rs.value(row, 1), key, {}});
        }
        QStringList& by = m_hits[at].matchedBy;
        // A generic name's codes join the one note.
        if (!added && !by.isEmpty() && matched.startsWith(kAtc) && by.last().startsWith(kAtc))
            by.last() += QStringLiteral(", ") + matched.mid(kAtc.size());
        else
            by << matched;
    }

    std::size_t count() const { return m_hits.size(); }

    // In the order of the name search: folded name, then key.
    void sort() {
        std::vector<std::pair<QString, std::size_t>> order;
        order.reserve(m_hits.size());
        for (std::size_t i = 0; i < m_hits.size(); ++i)
            order.emplace_back(db::foldText(m_hits[i].item.toString()), i);
        std::sort(order.begin(), order.end(), [this](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first
                                      : m_hits[a.second].key < m_hits[b.second].key;
        });
        std::vector<Hit> sorted;
        sorted.reserve(m_hits.size());
        for (const auto& [folded, i] : order)
            sorted.push_back(std::move(m_hits[i]));
        m_hits = std::move(sorted);
    }

    db::Recordset rows(const QHash<QString, QString>& statuses) const {
        std::vector<QVariant> values;
        values.reserve(m_hits.size() * 5);
        for (const Hit& h : m_hits) {
            values.insert(values.end(),
                          {h.item, h.parent, h.key, h.matchedBy.join(QStringLiteral("; ")),
                           statuses.value(h.key)});
        }
        return db::Recordset({QStringLiteral("ItemName"), QStringLiteral("ParentName"),
                              QStringLiteral("Node_Key"), QStringLiteral("MatchedBy"),
                              QStringLiteral("FormularyStatus")},
                             std::move(values));
    }

    static inline const QString kAtc = QStringLiteral("ATC code ");

private:
    std::vector<Hit> m_hits;
    QHash<QString, std::size_t> m_at;
};

} // namespace

db::Recordset For_SearchItemCode(db::Connection& c, const QString& searchText) {
    return c.query(kFoundNode.arg(QStringLiteral("m.itemid"),
                                  QStringLiteral("inventory.tbFormularyNode m"),
                                  QStringLiteral("m.node_type = '3'"
                                                 " AND lower(m.itemid) LIKE ? ESCAPE '\\'"),
                                  QStringLiteral("m.name_folded, m.Node_Key")),
                   {db::containsLiterally(asciiLower(searchText))});
}

db::Recordset For_SearchAtcCode(db::Connection& c, const QString& searchText) {
    const atc_codes::Range range = atc_codes::prefixRange(searchText);
    // A text that cannot begin a code binds Nulls, which match nothing.
    return c.query(kFoundNode.arg(QStringLiteral("a.atc_code"),
                                  QStringLiteral("inventory.tbGenericAtc a"
                                                 " JOIN inventory.tbFormularyNode m"
                                                 " ON m.GenericID = a.GenericID"),
                                  QStringLiteral("a.atc_code >= ? AND a.atc_code < ?"),
                                  QStringLiteral("m.name_folded, m.Node_Key, a.atc_code")),
                   {range.from, range.to});
}

db::Recordset For_FindEntries(db::Connection& c, const QString& searchText) {
    Hits hits;
    if (searchText.isEmpty())
        return hits.rows({});
    const db::Recordset names = For_SearchNodeList(c, searchText);
    for (int row = 0; row < names.recordCount(); ++row)
        hits.add(names, row, QStringLiteral("Name"));
    const std::size_t byName = hits.count();
    const db::Recordset codes = For_SearchItemCode(c, searchText);
    for (int row = 0; row < codes.recordCount(); ++row)
        hits.add(codes, row, QStringLiteral("Item code ") + codes.value(row, 3).toString());
    const db::Recordset atc = For_SearchAtcCode(c, searchText);
    for (int row = 0; row < atc.recordCount(); ++row)
        hits.add(atc, row, Hits::kAtc + atc.value(row, 3).toString());
    if (hits.count() > byName)
        hits.sort();
    return hits.rows(shownStatuses(c));
}

} // namespace database
