/*
 * Checks, parses, stores and reads the ATC codes of a generic name. save rejects the whole list if
 * any code is invalid, then sorts it and drops duplicates. On a server it calls the server's
 * atc_codes_save; otherwise it runs saveHere inside runChange, which notes the change only when
 * the stored text differs. store replaces all of a generic name's rows. checkSql builds the same
 * rule as a column check for either engine, and prefixRange gives bounds for a prefix search.
 */
#include "database/atc_codes.h"

#include "database/change.h"
#include "platform/db/text_match.h"

#include <QRegularExpression>

namespace database::atc_codes {

namespace {

// Whole codes only, at lengths 1, 3, 4, 5 or 7. "N02BE01" and "N02" match; "N0" and "N02B0" do
// not.
const QRegularExpression& codePattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Z]([0-9]{2}([A-Z]([A-Z]([0-9]{2})?)?)?)?$"));
    return pattern;
}

// What can begin a stored code: a letter, then letters and digits.
const QRegularExpression& prefixPattern() {
    static const QRegularExpression pattern(QStringLiteral("^[A-Z][A-Z0-9]{0,6}$"));
    return pattern;
}

// Sorting gives a fixed joined text, so a reordered list is not seen as a change. For example,
// {"N02", "A01", "N02"} becomes {"A01", "N02"}.
QStringList inOrder(const QStringList& codes) {
    QStringList sorted = codes;
    sorted.sort();
    sorted.removeDuplicates();
    return sorted;
}

bool saveHere(db::Connection& c, qint64 genericId, const QStringList& codes, ChangeTarget& target) {
    // The LEFT JOIN still finds a generic name that has no tree node; its Node_Key then reads as
    // empty.
    const db::Recordset generic =
        c.query(QStringLiteral("SELECT g.genericname, n.Node_Key FROM inventory.tbforgeneric g"
                               " LEFT JOIN inventory.tbFormularyNode n ON n.GenericID = g.GenericID"
                               " WHERE g.GenericID = ?"),
                {genericId});
    // An unknown generic id stores nothing and returns false.
    if (generic.eof())
        return false;
    // before and after are the joined texts from before and after the rewrite. An unchanged list
    // writes rows again but notes nothing.
    const auto [before, after] = store(c, genericId, codes);
    if (after != before)
        target.note(QStringLiteral("ATC codes changed"),
                    generic.text(QStringLiteral("genericname")),
                    generic.text(QStringLiteral("Node_Key")), db::nullIfEmpty(before),
                    db::nullIfEmpty(after));
    return true;
}

} // namespace

bool valid(const QString& code) {
    return codePattern().match(code).hasMatch();
}

const QString& serverPattern() {
    // The server checks against the very same pattern text, so the server and this program accept
    // the same codes.
    static const QString text = codePattern().pattern();
    return text;
}

QString checkSql(db::Engine engine, const QString& column) {
    if (engine == db::Engine::PostgreSQL)
        return QStringLiteral("%1 ~ '%2'").arg(column, serverPattern());
    // SQLite has no regular expressions: one pattern a level.
    QStringList levels;
    // GLOB matches the whole value and is case sensitive, so each glob allows exactly one of the
    // five lengths, in capitals only.
    for (const char* glob : {"[A-Z]", "[A-Z][0-9][0-9]", "[A-Z][0-9][0-9][A-Z]",
                             "[A-Z][0-9][0-9][A-Z][A-Z]", "[A-Z][0-9][0-9][A-Z][A-Z][0-9][0-9]"})
        levels << QStringLiteral("%1 GLOB '%2'").arg(column, QLatin1String(glob));
    return levels.join(QStringLiteral(" OR "));
}

QStringList parse(const QString& text, QString& invalid) {
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    invalid.clear();
    QStringList codes;
    // Words are split on whitespace, commas and semicolons, then uppercased. For example,
    // "n02be01, X9;A01 n02be01" gives N02BE01 and A01, with "X9" reported as invalid.
    for (const QString& word : text.split(separators, Qt::SkipEmptyParts)) {
        const QString code = word.toUpper();
        if (!valid(code)) {
            // Only the first bad word is kept, in the form the user typed it.
            if (invalid.isEmpty())
                invalid = word;
            continue;
        }
        // A repeated code is dropped, and the first occurrence keeps its place.
        if (!codes.contains(code))
            codes << code;
    }
    return codes;
}

QString joined(const QStringList& codes) {
    return codes.join(QLatin1Char(' '));
}

QString problemWith(const QString& word) {
    return QStringLiteral("\"%1\" is not an ATC code: a letter, then two digits, a letter, a "
                          "letter and two digits, as far as the level goes (N, N02, N02B, "
                          "N02BE, N02BE01).")
        .arg(word);
}

QStringList read(db::Connection& c, qint64 genericId) {
    const db::Recordset rs = c.query(QStringLiteral("SELECT atc_code FROM inventory.tbGenericAtc"
                                                    " WHERE GenericID = ? ORDER BY atc_code"),
                                     {genericId});
    QStringList codes;
    for (int row = 0; row < rs.recordCount(); ++row)
        codes << rs.value(row, 0).toString();
    return codes;
}

bool save(db::Connection& c, qint64 genericId, const QStringList& codes) {
    // A single invalid code rejects the whole list before the database is touched.
    for (const QString& code : codes)
        if (!valid(code))
            return false;
    const QStringList stored = inOrder(codes);
    if (onServer(c))
        return serverChange(c, QStringLiteral("atc_codes_save"), {genericId, joined(stored)})
            .toBool();
    ChangeTarget target{Entry::GenericName, genericId};
    return runChange(c, target, [&] { return saveHere(c, genericId, stored, target); });
}

std::pair<QString, QString> store(db::Connection& c, qint64 genericId, const QStringList& codes) {
    // The old text is read before the delete, so it can be compared afterwards.
    const QString before = joined(read(c, genericId));
    const QStringList stored = inOrder(codes);
    // All rows are deleted and the list is inserted anew. An empty list leaves the generic name
    // with no codes.
    c.execute(QStringLiteral("DELETE FROM inventory.tbGenericAtc WHERE GenericID = ?"),
              {genericId});
    for (const QString& code : stored)
        c.execute(QStringLiteral("INSERT INTO inventory.tbGenericAtc (GenericID, atc_code)"
                                 " VALUES (?, ?)"),
                  {genericId, code});
    return {before, joined(stored)};
}

QHash<qint64, QStringList> readAll(db::Connection& c) {
    const db::Recordset rs = c.query(QStringLiteral(
        "SELECT GenericID, atc_code FROM inventory.tbGenericAtc ORDER BY GenericID, atc_code"));
    QHash<qint64, QStringList> codes;
    for (int row = 0; row < rs.recordCount(); ++row)
        codes[rs.value(row, 0).toLongLong()] << rs.value(row, 1).toString();
    return codes;
}

Range prefixRange(const QString& prefix) {
    const QString from = prefix.trimmed().toUpper();
    // A prefix that no code could begin with gives an empty Range.
    if (!prefixPattern().match(from).hasMatch())
        return {};
    QString to = from;
    // The upper bound is the prefix with its last character raised by one. "N02" gives "N03", and
    // every code beginning with N02 sorts from N02 up to just before N03.
    to.back() = QChar(to.back().unicode() + 1);
    return {from, to};
}

} // namespace database::atc_codes
