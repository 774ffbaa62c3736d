/*
 * Handles the formulary decision on a generic name or drug: its status word and mark, the texts
 * shown for it, and SQL expressions building the same texts inside queries. Reading, import and
 * export fields, and saving all work on one row per entry in tbFormularyStatus, keyed by GenericID
 * or by itemid, with the other column Null. `save` validates and trims a `Decision`. On a server
 * it calls the status_save function; otherwise it runs `saveHere`, which checks that the node
 * still holds the entry, stores through `store`, and notes the before and after texts for the
 * audit. Restriction categories are added, renamed and removed through `changeCategory` on either
 * engine.
 */
#include "database/formulary_status.h"

#include "database/audit.h"
#include "database/input_limits.h"
#include "platform/db/text_match.h"

namespace database::formulary_status {

namespace {

// Dates are stored and read back as text in this form. An invalid or empty QDate is stored as
// Null.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

QVariant dateValue(const QDate& date) {
    return date.isValid() ? QVariant(date.toString(kDateFormat)) : QVariant();
}

// The stored row of a generic name (by GenericID) or a drug (by itemid):
// bound as the id and a Null for the other column.
QVariantList rowOf(Entry entry, const QVariant& id) {
    // Generic name 42 binds {42, Null} and drug "ABC" binds {Null, "ABC"}. Comparing with Null is
    // never true, so `kStatusRow`'s OR matches only the entry's own column.
    return entry == Entry::GenericName ? QVariantList{id.toLongLong(), QVariant()}
                                       : QVariantList{QVariant(), id.toString()};
}

// The one-row x makes the query return exactly one row even when the entry has no status row. Its
// s and r columns are then Null, which reads as Formulary.
const QString kStatusRow =
    QStringLiteral(" FROM (SELECT 1 AS one) x"
                   " LEFT JOIN inventory.tbFormularyStatus s ON s.GenericID = ? OR s.itemid = ?"
                   " LEFT JOIN inventory.tbRestriction r ON r.RestrictionID = s.RestrictionID");

// The one-line text of the stored decision, used as the before and after values of the audit note.
QString decisionText(db::Connection& c, Entry entry, const QVariant& id) {
    return c.query(QStringLiteral("SELECT ") + decisionTextSql() + kStatusRow, rowOf(entry, id))
        .field(0)
        .toString();
}

// A restriction category as stored: its id and its stored spelling.
struct Category {
    QVariant id;
    QString name;
};

// Matches on name_folded, so names that fold alike find the same category, and the stored spelling
// is returned.
std::optional<Category> categoryNamed(db::Connection& c, const QString& name) {
    const db::Recordset rs =
        c.query(QStringLiteral("SELECT RestrictionID, RestrictionName FROM"
                               " inventory.tbRestriction WHERE name_folded = ?"),
                {db::foldText(name)});
    if (rs.eof())
        return std::nullopt;
    return Category{rs.field(0), rs.text(QStringLiteral("RestrictionName"))};
}

bool blank(const QString& text) {
    return text.trimmed().isEmpty();
}

// A category name must be non-blank and pass the length rules for names.
bool validCategoryName(const QString& name) {
    return !blank(name) && limits::problem(name, limits::Name).isEmpty();
}

// The node's name when it still holds the entry the workstation saw.
std::optional<QString> entryAt(db::Connection& c, const NodeIdentity& node) {
    // The id is compared as text, with a GenericID cast to text, so generic name 42 is matched
    // against "42". A node that was removed, or now holds another type or entry, gives no row.
    const db::Recordset rs = c.query(
        QStringLiteral("SELECT NodeName FROM inventory.tbFormularyNode WHERE Node_Key = ?"
                       " AND node_type = ? AND COALESCE(CAST(GenericID AS TEXT), itemid) = ?"),
        {node.key, nodeTypeOf(node.type), node.id.toString()});
    if (rs.eof())
        return std::nullopt;
    return rs.text(QStringLiteral("NodeName"));
}

bool saveHere(db::Connection& c, const NodeIdentity& node, const Decision& d,
              ChangeTarget& target) {
    // A node that changed since the workstation read it makes the work return false, so
    // `runChange` returns false without committing.
    const std::optional<QString> name = entryAt(c, node);
    if (!name)
        return false;
    // An unknown restriction category also refuses the change, before anything is written.
    const auto texts = store(c, target.entry, node.id, d);
    if (!texts)
        return false;
    // Nothing is noted when the stored text is unchanged, for example on saving the same decision
    // again.
    if (texts->first != texts->second)
        target.note(QStringLiteral("status changed"), *name, node.key, texts->first, texts->second);
    return true;
}

// The decision of a row read with the columns of kDecisionColumns from the
// given column on.
Decision decisionAt(const db::Recordset& rs, int row, int first) {
    // The offsets follow `kDecisionColumns`: status, category, review_by, decided_on, note,
    // reference. A Null date reads as an empty text and becomes an invalid QDate.
    const auto text = [&](int column) { return rs.value(row, first + column).toString(); };
    const auto date = [&](int column) { return QDate::fromString(text(column), kDateFormat); };
    return {statusOf(text(0)), text(1), date(2), date(3), text(4), text(5)};
}

const QString kDecisionColumns =
    QStringLiteral("s.status, r.RestrictionName, s.review_by, s.decided_on, s.note, s.reference");

// The one change of the categories on either engine: the server's function,
// or the work in an embedded change.
CategoryResult changeCategory(db::Connection& c, const QString& function,
                              const QVariantList& values,
                              const std::function<CategoryResult(ChangeTarget&)>& work) {
    // The server function's Null result, which `serverChange` also gives on a constraint
    // violation, counts as Invalid. Any other value is taken as the CategoryResult number.
    if (onServer(c)) {
        const QVariant result = serverChange(c, function, values);
        return result.isNull() ? CategoryResult::Invalid : CategoryResult(result.toInt());
    }
    // Entry::Restriction needs an administrator, since `rightFor` names no settings column for it.
    ChangeTarget target{Entry::Restriction, {}};
    CategoryResult result = CategoryResult::Invalid;
    // Only Done commits. Taken, NotFound and InUse leave the transaction uncommitted, and `result`
    // holds what the last run of the work returned.
    runChange(c, target, [&] {
        result = work(target);
        return result == CategoryResult::Done;
    });
    return result;
}

} // namespace

// These words are what the status column stores and what the SQL in this file compares against.
// Formulary is also the fallback.
QString statusWord(Status status) {
    switch (status) {
    case Status::Restricted:
        return QStringLiteral("Restricted");
    case Status::NonFormulary:
        return QStringLiteral("Non-formulary");
    case Status::UnderReview:
        return QStringLiteral("Under review");
    case Status::Withdrawn:
        return QStringLiteral("Withdrawn");
    case Status::Formulary:
        break;
    }
    return QStringLiteral("Formulary");
}

// An unknown or empty word, including a Null column read as text, gives Formulary.
Status statusOf(const QString& word) {
    for (Status s : AllStatuses)
        if (statusWord(s) == word)
            return s;
    return Status::Formulary;
}

// "Restricted: Antibiotics" when a category is given; otherwise the bare word.
QString statusText(Status status, const QString& restriction) {
    if (status == Status::Restricted && !restriction.isEmpty())
        return statusWord(status) + QStringLiteral(": ") + restriction;
    return statusWord(status);
}

QString shownText(Status status, const QString& restriction, bool fromGenericName) {
    const QString text = statusText(status, restriction);
    return fromGenericName ? text + QStringLiteral(" (generic name)") : text;
}

// These statuses on a generic name are shown on each of its drugs as well.
bool passesToDrugs(Status status) {
    return status == Status::NonFormulary || status == Status::Withdrawn;
}

// Reverses `statusText` at the first ": ": "Restricted: Antibiotics" gives Restricted and
// "Antibiotics". A text without ": " leaves the restriction empty.
Status statusOfText(const QString& text, QString& restriction) {
    const qsizetype colon = text.indexOf(QStringLiteral(": "));
    restriction = colon < 0 ? QString() : text.mid(colon + 2);
    return statusOf(colon < 0 ? text : text.left(colon));
}

// Formulary has no mark, so plain entries show nothing.
QString statusMark(Status status) {
    switch (status) {
    case Status::Restricted:
        return QStringLiteral("\u25b2");
    case Status::NonFormulary:
        return QStringLiteral("\u2298");
    case Status::UnderReview:
        return QStringLiteral("\u25c6");
    case Status::Withdrawn:
        return QStringLiteral("\u2716");
    case Status::Formulary:
        break;
    }
    return {};
}

namespace {

// An expression giving, for each status but Formulary, the text the function
// makes of it; Null for Formulary and no status.
QString caseOfStatus(const QString& statusColumn, const std::function<QString(Status)>& text) {
    // Builds "CASE col WHEN 'Restricted' THEN ... END", one WHEN per status other than Formulary.
    // With no ELSE, Formulary and Null give Null.
    QString sql = QStringLiteral("CASE ") + statusColumn;
    for (Status s : AllStatuses)
        if (s != Status::Formulary)
            sql += QStringLiteral(" WHEN '%1' THEN %2").arg(statusWord(s), text(s));
    return sql + QStringLiteral(" END");
}

// The marked status word: "\u25b2 Restricted".
QString markedWordSql(const QString& statusColumn) {
    // The mark and word are placed inside an SQL string literal, since `caseOfStatus` inserts
    // text(s) as SQL.
    return caseOfStatus(statusColumn, [](Status s) {
        return QStringLiteral("'%1 %2'").arg(statusMark(s), statusWord(s));
    });
}

} // namespace

// Concatenating with a Null category gives Null, so the COALESCE leaves the part out when there is
// no category.
QString markedTextSql(const QString& statusRow, const QString& categoryRow) {
    return markedWordSql(statusRow + QStringLiteral(".status")) +
           QStringLiteral(" || COALESCE(': ' || %1.RestrictionName, '')").arg(categoryRow);
}

// Lists every entry not plainly on the formulary. The names fall back from the tree nodes to the
// generic and stock tables for entries with no node.
db::Recordset notOnFormulary(db::Connection& c) {
    // Sorts by the enum's number for each status rather than alphabetically by word.
    const QString order =
        caseOfStatus(QStringLiteral("s.status"), [](Status s) { return QString::number(int(s)); });
    return c.query(
        QStringLiteral(
            "SELECT %1 AS Status, r.RestrictionName AS Category,"
            " COALESCE(gn.NodeName, dn.NodeName, g.genericname, i.itemname) AS EntryName,"
            " CASE WHEN s.GenericID IS NULL THEN 'Drug' ELSE 'Generic name' END AS EntryKind,"
            " CASE WHEN p.node_type = '0' THEN NULL ELSE p.NodeName END AS UnderName,"
            " s.review_by AS ReviewBy, s.decided_on AS DecidedOn, s.reference AS Reference,"
            " s.note AS Note"
            " FROM inventory.tbFormularyStatus s"
            " LEFT JOIN inventory.tbRestriction r ON r.RestrictionID = s.RestrictionID"
            " LEFT JOIN inventory.tbforgeneric g ON g.GenericID = s.GenericID"
            " LEFT JOIN inventory.tbinvmaster i ON i.itemid = s.itemid"
            " LEFT JOIN inventory.tbFormularyNode gn ON gn.GenericID = s.GenericID"
            " LEFT JOIN inventory.tbFormularyNode dn ON dn.itemid = s.itemid"
            " LEFT JOIN inventory.tbFormularyNode p"
            " ON p.Node_Key = COALESCE(gn.Node_Parent, dn.Node_Parent)"
            " WHERE s.status <> 'Formulary'"
            " ORDER BY %2, r.name_folded,"
            " COALESCE(gn.name_folded, dn.name_folded, g.name_folded, i.name_folded),"
            " s.GenericID IS NULL, s.GenericID, s.itemid")
            .arg(markedWordSql(QStringLiteral("s.status")), order));
}

// Every part is Null-safe: with no status row the text is just "Formulary", and each missing part
// is left out.
const QString& decisionTextSql() {
    static const QString text = QStringLiteral(
        "COALESCE(s.status, 'Formulary') || COALESCE(': ' || r.RestrictionName, '')"
        " || COALESCE(', review by ' || s.review_by, '')"
        " || COALESCE(', decided ' || s.decided_on, '')"
        " || COALESCE(', minute ' || s.reference, '') || COALESCE(' - ' || s.note, '')");
    return text;
}

// The first rule broken wins. Restricted needs a category, Under review needs a review date, and
// every status but Formulary needs the decision date; reference and note must then pass their
// length limits.
QString problem(const Decision& d) {
    if (d.status == Status::Restricted && blank(d.restriction))
        return QStringLiteral("Please choose the restriction category.");
    if (d.status == Status::UnderReview && !d.reviewBy.isValid())
        return QStringLiteral("Please enter the date by which the review is due.");
    if (d.status != Status::Formulary && !d.decidedOn.isValid())
        return QStringLiteral("Please enter the date of the committee's decision.");
    if (const QString p = limits::problem(d.reference, limits::Name); !p.isEmpty())
        return QStringLiteral("The reference %1.").arg(p);
    if (const QString p = limits::problem(d.note, limits::ItemText); !p.isEmpty())
        return QStringLiteral("The note %1.").arg(p);
    return {};
}

// Always one row, because of `kStatusRow`, so an entry without a decision reads as Formulary with
// empty fields.
Decision read(db::Connection& c, Entry entry, const QVariant& id) {
    return decisionAt(
        c.query(QStringLiteral("SELECT ") + kDecisionColumns + kStatusRow, rowOf(entry, id)), 0, 0);
}

// Rows with a Null GenericID are drugs and are keyed by itemid; all others are keyed by GenericID.
StoredDecisions readAll(db::Connection& c) {
    const db::Recordset rs = c.query(
        QStringLiteral("SELECT s.GenericID, s.itemid, %1 FROM inventory.tbFormularyStatus s"
                       " LEFT JOIN inventory.tbRestriction r ON r.RestrictionID = s.RestrictionID")
            .arg(kDecisionColumns));
    StoredDecisions stored;
    for (int row = 0; row < rs.recordCount(); ++row) {
        if (rs.value(row, 0).isNull())
            stored.items.insert(rs.value(row, 1).toString(), decisionAt(rs, row, 2));
        else
            stored.generics.insert(rs.value(row, 0).toLongLong(), decisionAt(rs, row, 2));
    }
    return stored;
}

// The order matches `decisionFields` and the field positions read by `decisionFromFields`.
QStringList decisionColumns(const QString& prefix) {
    QStringList columns;
    for (const char* name : {"status", "restriction", "reviewby", "decidedon", "reference", "note"})
        columns << prefix + QLatin1String(name);
    return columns;
}

// No decision gives as many empty fields as there are columns. An invalid date becomes an empty
// text.
QStringList decisionFields(const std::optional<Decision>& d) {
    if (!d)
        return QStringList(decisionColumns().size());
    return {statusWord(d->status),
            d->restriction,
            d->reviewBy.toString(kDateFormat),
            d->decidedOn.toString(kDateFormat),
            d->reference,
            d->note};
}

// An empty status gives no decision with `why` left empty, which tells "no decision given" apart
// from a rejected one.
std::optional<Decision> decisionFromFields(const QStringList& fields, QString& why) {
    why.clear();
    const QString word = fields.value(0).trimmed();
    if (word.isEmpty())
        return std::nullopt;
    // The status word is matched without regard to case, so "withdrawn" is accepted.
    const auto status = std::find_if(std::begin(AllStatuses), std::end(AllStatuses), [&](Status s) {
        return statusWord(s).compare(word, Qt::CaseInsensitive) == 0;
    });
    if (status == std::end(AllStatuses)) {
        why = QStringLiteral("the status \"%1\" is none of Formulary, Restricted, Non-formulary,"
                             " Under review and Withdrawn.")
                  .arg(word);
        return std::nullopt;
    }
    // Fields 4 and 5 are reference then note, while a Decision holds the note before the
    // reference, hence the swap.
    Decision d{*status, fields.value(1).trimmed(), {}, {}, fields.value(5), fields.value(4)};
    for (const auto& [column, date] : {std::pair{2, &d.reviewBy}, std::pair{3, &d.decidedOn}}) {
        const QString text = fields.value(column).trimmed();
        *date = QDate::fromString(text, kDateFormat);
        // A blank date is allowed here; `problem` then decides whether that status needs it.
        if (!text.isEmpty() && !date->isValid()) {
            why = QStringLiteral("the date \"%1\" is not a day written yyyy-mm-dd.").arg(text);
            return std::nullopt;
        }
    }
    if (const QString p = problem(d); !p.isEmpty()) {
        why = QStringLiteral("the status is %1: %2").arg(statusWord(d.status), p);
        return std::nullopt;
    }
    // Cleared after the checks so that a category or review date given with another status is
    // dropped, not stored.
    if (d.status != Status::Restricted)
        d.restriction.clear();
    if (d.status != Status::UnderReview)
        d.reviewBy = {};
    return d;
}

// Only Restricted needs a category that is already kept.
QString categoryProblem(db::Connection& c, const Decision& d) {
    if (d.status != Status::Restricted || categoryNamed(c, d.restriction))
        return {};
    return QStringLiteral("the restriction category \"%1\" is not kept; add it with"
                          " \"formulary-admin restriction add\" first.")
        .arg(d.restriction);
}

// Returns nullopt before writing if the category is unknown. Otherwise it returns the decision
// texts read before and after the write, which are equal when nothing changed.
std::optional<std::pair<QString, QString>> store(db::Connection& c, Entry entry, const QVariant& id,
                                                 const Decision& d) {
    QVariant category;
    if (d.status == Status::Restricted) {
        const auto found = categoryNamed(c, d.restriction);
        if (!found)
            return std::nullopt;
        category = found->id;
    }
    const QString before = decisionText(c, entry, id);
    // An upsert on the entry's own key column, so an entry keeps one status row that each save
    // replaces. Blank note and reference are stored as Null.
    c.execute(QStringLiteral("INSERT INTO inventory.tbFormularyStatus (GenericID, itemid, status,"
                             " RestrictionID, review_by, decided_on, note, reference)"
                             " VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (%1) DO UPDATE SET"
                             " status = excluded.status, RestrictionID = excluded.RestrictionID,"
                             " review_by = excluded.review_by, decided_on = excluded.decided_on,"
                             " note = excluded.note, reference = excluded.reference")
                  .arg(entry == Entry::GenericName ? QStringLiteral("GenericID")
                                                   : QStringLiteral("itemid")),
              rowOf(entry, id) + QVariantList{statusWord(d.status), category, dateValue(d.reviewBy),
                                              dateValue(d.decidedOn),
                                              db::nullIfEmpty(d.note.trimmed()),
                                              db::nullIfEmpty(d.reference.trimmed())});
    return std::pair{before, decisionText(c, entry, id)};
}

bool save(db::Connection& c, const NodeIdentity& node, const Decision& decision) {
    // Only generic names and drugs with an id can hold a decision.
    if (!problem(decision).isEmpty() ||
        (node.type != NodeKind::Generic && node.type != NodeKind::Drug) || node.id.isNull())
        return false;
    // The same clean-up as in `decisionFromFields`, so a stored row never keeps a category or
    // review date its status does not use.
    Decision d = decision;
    if (d.status != Status::Restricted)
        d.restriction.clear();
    if (d.status != Status::UnderReview)
        d.reviewBy = {};
    // The node's identity goes to the server function, which checks it and records the change
    // itself.
    if (onServer(c))
        return serverChange(
                   c, QStringLiteral("status_save"),
                   {nodeTypeOf(node.type), node.key, node.id.toString(), statusWord(d.status),
                    db::nullIfEmpty(d.restriction), dateValue(d.reviewBy), dateValue(d.decidedOn),
                    db::nullIfEmpty(d.note.trimmed()), db::nullIfEmpty(d.reference.trimmed())})
            .toBool();
    // The entry kind chosen here decides which right `actingUser` requires.
    ChangeTarget target{node.type == NodeKind::Generic ? Entry::GenericName : Entry::Drug, node.id};
    return runChange(c, target, [&] { return saveHere(c, node, d, target); });
}

// Names in folded order, as stored.
QStringList restrictions(db::Connection& c) {
    const db::Recordset rs = c.query(
        QStringLiteral("SELECT RestrictionName FROM inventory.tbRestriction ORDER BY name_folded"));
    QStringList names;
    for (int row = 0; row < rs.recordCount(); ++row)
        names << rs.value(row, 0).toString();
    return names;
}

// Both the trimmed name and its folded form are stored, so that later lookups match on the folded
// form.
CategoryResult addRestriction(db::Connection& c, const QString& name) {
    const QString trimmed = name.trimmed();
    if (!validCategoryName(trimmed))
        return CategoryResult::Invalid;
    return changeCategory(
        c, QStringLiteral("restriction_add"), {trimmed, db::foldText(trimmed)},
        [&](ChangeTarget& target) {
            // A category whose name folds the same counts as taken.
            if (categoryNamed(c, trimmed))
                return CategoryResult::Taken;
            // The new id becomes the audit target.
            target.id = c.query(QStringLiteral("INSERT INTO inventory.tbRestriction"
                                               " (RestrictionName, name_folded) VALUES (?, ?)"
                                               " RETURNING RestrictionID"),
                                {trimmed, db::foldText(trimmed)})
                            .field(0);
            target.note(QStringLiteral("add"), trimmed, {}, {}, trimmed);
            return CategoryResult::Done;
        });
}

// The old name is looked up folded. A new name that folds the same as the old one, such as a
// change of case only, finds the same id and is allowed.
CategoryResult renameRestriction(db::Connection& c, const QString& name, const QString& newName) {
    const QString trimmed = newName.trimmed();
    if (!validCategoryName(trimmed))
        return CategoryResult::Invalid;
    return changeCategory(
        c, QStringLiteral("restriction_rename"),
        {db::foldText(name), trimmed, db::foldText(trimmed)}, [&](ChangeTarget& target) {
            const auto found = categoryNamed(c, name);
            if (!found)
                return CategoryResult::NotFound;
            if (const auto other = categoryNamed(c, trimmed);
                other && other->id.toLongLong() != found->id.toLongLong())
                return CategoryResult::Taken;
            c.execute(QStringLiteral("UPDATE inventory.tbRestriction SET RestrictionName = ?,"
                                     " name_folded = ? WHERE RestrictionID = ?"),
                      {trimmed, db::foldText(trimmed), found->id});
            target.id = found->id;
            // The row is updated in every case, but a rename is noted only when the stored
            // spelling changes.
            if (found->name != trimmed)
                target.note(QStringLiteral("rename"), trimmed, {}, found->name, trimmed);
            return CategoryResult::Done;
        });
}

CategoryResult removeRestriction(db::Connection& c, const QString& name) {
    return changeCategory(
        c, QStringLiteral("restriction_remove"), {db::foldText(name)}, [&](ChangeTarget& target) {
            const auto found = categoryNamed(c, name);
            if (!found)
                return CategoryResult::NotFound;
            // A category still used by any status row is not removed.
            if (c.query(QStringLiteral("SELECT 1 FROM inventory.tbFormularyStatus"
                                       " WHERE RestrictionID = ?"),
                        {found->id})
                    .recordCount() > 0)
                return CategoryResult::InUse;
            c.execute(QStringLiteral("DELETE FROM inventory.tbRestriction WHERE RestrictionID = ?"),
                      {found->id});
            target.id = found->id;
            target.note(QStringLiteral("delete"), found->name, {}, found->name, {});
            return CategoryResult::Done;
        });
}

} // namespace database::formulary_status
