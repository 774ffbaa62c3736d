#pragma once

#include "database/change.h"
#include "platform/db/connection.h"

#include <QDate>
#include <QHash>
#include <optional>

// What the Pharmacy and Therapeutics committee decided about a generic name
// or a drug: its formulary status, the restriction category when restricted,
// and when and where it was decided. The status belongs to the entry (the
// generic name's id, the stock item's itemid), not to its node key, so it
// follows the entry when it moves. An entry without a stored decision is on
// the formulary.
namespace database::formulary_status {

enum class Status : quint8 { Formulary, Restricted, NonFormulary, UnderReview, Withdrawn };

// "Formulary", "Restricted", "Non-formulary", "Under review", "Withdrawn":
// the window's words, stored as they are.
QString statusWord(Status status);
// The status of a stored word; Formulary for none.
Status statusOf(const QString& word);
inline constexpr Status AllStatuses[] = {Status::Formulary, Status::Restricted,
                                         Status::NonFormulary, Status::UnderReview,
                                         Status::Withdrawn};

struct Decision {
    Status status = Status::Formulary;
    QString restriction; // the category's name; for Restricted only
    QDate reviewBy;      // for Under review only
    QDate decidedOn;     // required for any status but Formulary
    QString note;
    QString reference; // the committee's minute
};

// Why the decision cannot be recorded, in the user's words; empty when it can.
QString problem(const Decision& decision);

// The stored decision of a generic name (Entry::GenericName, its id) or a
// drug (Entry::Drug, its itemid).
Decision read(db::Connection& connection, Entry entry, const QVariant& id);

// Every stored decision: the generic names' by id, the stock items' by itemid.
struct StoredDecisions {
    QHash<qint64, Decision> generics;
    QHash<QString, Decision> items;
};
StoredDecisions readAll(db::Connection& connection);

// The columns a file gives a decision in, their names after the prefix
// ("generic" for a formulary file's generic name, "formulary" for a stock
// item, whose files often have columns of their own called "status" or
// "note"): status, restriction, reviewby, decidedon, reference, note.
QStringList decisionColumns(const QString& prefix = QStringLiteral("formulary"));
// The fields of those columns for a decision; all empty for none stored.
QStringList decisionFields(const std::optional<Decision>& decision);
// The decision a file's fields give: none when the status is empty (what is
// stored stays). Sets why, in the words of a file's refusal, when the fields
// are no decision.
std::optional<Decision> decisionFromFields(const QStringList& fields, QString& why);
// Why a file's decision cannot be stored: its restriction category is not
// kept. Empty when it can.
QString categoryProblem(db::Connection& connection, const Decision& decision);

// Writes the decision of the generic name (by id) or stock item (by itemid)
// within the caller's change, which has checked the rights and the entry;
// the audit's text of the decision before and after. None when its
// restriction category is not kept.
std::optional<std::pair<QString, QString>> store(db::Connection& connection, Entry entry,
                                                 const QVariant& id, const Decision& decision);

// The status as the tree's tooltips show it: "Restricted: Specialist only",
// "Under review", "Withdrawn".
QString statusText(Status status, const QString& restriction);
// The same for an entry that shows its generic name's status: "Withdrawn
// (generic name)".
QString shownText(Status status, const QString& restriction, bool fromGenericName);
// Whether a generic name's status passes to its drugs: Non-formulary and
// Withdrawn do.
bool passesToDrugs(Status status);
// The status of such a text, and its restriction when it names one.
Status statusOfText(const QString& text, QString& restriction);

// The mark the reports put before a status, in the shape the tree marks it
// with: a triangle for Restricted, a barred circle for Non-formulary, a
// diamond for Under review, a cross for Withdrawn; none for Formulary.
QString statusMark(Status status);
// The marked status with its restriction ("\u25b2 Restricted: Specialist
// only") as an expression over a status row and its category, Null for an
// entry plainly on the formulary.
QString markedTextSql(const QString& statusRow, const QString& categoryRow);

// The rows of "Restricted and Non-formulary Medicines": every generic name
// and drug that is not plainly on the formulary, by status (in the window's
// order), restriction category, then name, with Status (marked), Category,
// EntryName, EntryKind ("Generic name", "Drug"), UnderName (the entry it
// sits under in the tree), ReviewBy, DecidedOn, Reference and Note.
db::Recordset notOnFormulary(db::Connection& connection);

// The stored decision as the audit shows it in one line, e.g.
// "Restricted: Specialist only, decided 2026-11-04, minute P&T 2026/11", as
// an expression over the status row "s" and its category "r" that both
// engines evaluate, so that the server's change functions note the same.
const QString& decisionTextSql();

// Records the decision for the generic name or drug at the node the
// workstation saw, as one audited change. False when the node no longer
// holds that entry, the restriction category is gone, or the database
// refuses the decision; a user without the generic (generic names) or drug
// (drugs) right, or a look-only user, is refused with AppError::PermissionDenied.
bool save(db::Connection& connection, const NodeIdentity& node, const Decision& decision);

// What a change of the restriction categories met.
enum class CategoryResult : int { Done = 0, Taken = 1, NotFound = 2, InUse = 3, Invalid = 4 };

// The categories, by name.
QStringList restrictions(db::Connection& connection);

// Administrators only (anyone on an embedded database without a user's
// session, as the administration tool opens it). A name is compared as the
// lists match names: case-insensitively.
CategoryResult addRestriction(db::Connection& connection, const QString& name);
CategoryResult renameRestriction(db::Connection& connection, const QString& name,
                                 const QString& newName);
// Refused (InUse) while a generic name or drug is restricted to it.
CategoryResult removeRestriction(db::Connection& connection, const QString& name);

} // namespace database::formulary_status
