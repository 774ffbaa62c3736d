#pragma once

#include "platform/db/connection.h"

#include <QHash>
#include <QStringList>

// The ATC codes of a generic name (Anatomical Therapeutic Chemical
// classification): any number of them, since one substance often has
// several, each at one of the system's levels: "N", "N02", "N02B", "N02BE"
// or "N02BE01". Stored upper-case, one row a code, so that a prefix is
// found as a range of an index.
namespace database::atc_codes {

// Whether the text is a code of one of the levels, as stored (upper-case).
bool valid(const QString& code);

// The codes a text holds, separated by blanks, commas or semicolons, in
// upper case, each once, in order. The first word that is no code is put
// into invalid (empty when all are codes).
QStringList parse(const QString& text, QString& invalid);

// The codes as the window and the formulary file write them: one blank apart.
QString joined(const QStringList& codes);

// The database's own rule for a column of codes, and the server's pattern.
QString checkSql(db::Engine engine, const QString& column);
const QString& serverPattern();

// The message for a word that is no code.
QString problemWith(const QString& word);

// The generic name's codes, in order.
QStringList read(db::Connection& connection, qint64 genericId);

// Replaces the generic name's codes as one audited change ("ATC codes
// changed"). False when the generic name is gone or a code is not valid; a
// user without the generic right (a look-only user for any) is refused with
// AppError::PermissionDenied.
bool save(db::Connection& connection, qint64 genericId, const QStringList& codes);

// Replaces the generic name's codes within the caller's change, which has
// checked the rights and the generic name; the codes before and after,
// joined.
std::pair<QString, QString> store(db::Connection& connection, qint64 genericId,
                                  const QStringList& codes);

// Every generic name's codes, by its id.
QHash<qint64, QStringList> readAll(db::Connection& connection);

// The range of stored codes that begin with the prefix: [from, to). Empty
// when the text cannot begin a code.
struct Range {
    QString from;
    QString to;
};
Range prefixRange(const QString& prefix);

} // namespace database::atc_codes
