/*
 * Turns an item-master CSV text into stock items and writes them to the database. readItems maps
 * the header to the item and status columns, checks every row and keeps the line each item starts
 * on. warnOfMangledIds then adds warnings for itemids that look rewritten by a spreadsheet,
 * comparing them with each other and with the stored itemids. importItems runs these steps in
 * order, checks each given status's category against the database, and saves the items; when any
 * status is given, the statuses are stored and audited in the same change as the items.
 */
#include "content/item_import.h"

#include "content/csv.h"
#include "database/audit.h"
#include "database/change.h"
#include "database/input_limits.h"
#include "platform/app_error.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace database {

namespace {

// The columns whose absence from the header columnPositions refuses.
const QStringList kRequired = {QStringLiteral("itemid"), QStringLiteral("name")};

// Warnings of one kind beyond these many are counted on one line.
constexpr std::size_t kShownPerKind = 10;

} // namespace

// Takes the first seven fields only, so the decision columns that may follow are ignored; the list
// must hold at least seven fields.
StockItem itemFrom(const QStringList& f) {
    return {f.at(0), f.at(1), f.at(2), f.at(3), f.at(4), f.at(5), f.at(6)};
}

void requireItemLimits(const StockItem& item, const QString& fileName, int line) {
    using namespace limits;
    // Listed in the order of itemFrom's fields, so that ItemColumns.at(i) names the column of
    // texts[i] in the message; only the first text over its limit is reported, since rejectLine
    // throws.
    const std::pair<const QString*, Limit> texts[] = {
        {&item.itemid, ItemId},
        {&item.name, Name},
        {&item.description, ItemDescription},
        {&item.indication, ItemText},
        {&item.dosage, ItemText},
        {&item.administration, ItemText},
        {&item.preparation, ItemText},
    };
    for (std::size_t i = 0; i < std::size(texts); ++i)
        if (const QString why = problem(*texts[i].first, texts[i].second); !why.isEmpty())
            rejectLine(fileName, line,
                       QStringLiteral("the %1 %2.").arg(ItemColumns.at(qsizetype(i)), why));
}

namespace {

// False for an empty text; only the ASCII digits 0 to 9 count.
bool allDigits(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar ch) {
        return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
    });
}

// Stored itemids of digits with leading zeros, which tell the width the
// hospital's codes have.
QStringList storedZeroIds(db::Connection& c) {
    // The range keeps the itemids that sort from '0' up to before '1', those starting with a zero;
    // allDigits then drops any holding other characters.
    const db::Recordset rs = c.query(QStringLiteral(
        "SELECT itemid FROM inventory.tbinvmaster WHERE itemid >= '0' AND itemid < '1'"));
    QStringList ids;
    for (int row = 0; row < rs.recordCount(); ++row)
        if (const QString id = rs.value(row, 0).toString(); allDigits(id))
            ids << id;
    return ids;
}

// A warning about one line of the file.
struct Finding {
    int line;
    QString what;
};

// The first few findings of a kind, then how many more there are.
void appendFindings(QStringList& warnings, const std::vector<Finding>& found,
                    const QString& fileName) {
    // With 13 findings, 10 lines are shown, then one line counting the 3 more and naming the line
    // of the last.
    const std::size_t shown = std::min(found.size(), kShownPerKind);
    for (std::size_t i = 0; i < shown; ++i)
        warnings << atLine(fileName, found[i].line, found[i].what);
    if (found.size() > shown)
        warnings << QStringLiteral("%1: %2 more itemids like these, up to line %3.")
                        .arg(fileName)
                        .arg(found.size() - shown)
                        .arg(found.back().line);
}

// Itemids that a spreadsheet shows as numbers: 123456789012 becomes 1.23457E+11.
std::vector<Finding> numberShapedIds(const ItemFile& file) {
    // Matches "1.23457E+11", the comma form "1,23E+11" and "12e5"; an itemid of plain digits does
    // not match.
    static const QRegularExpression shortened(QStringLiteral("^[0-9]+([.,][0-9]+)?E[+-]?[0-9]+$"),
                                              QRegularExpression::CaseInsensitiveOption);
    std::vector<Finding> found;
    for (std::size_t i = 0; i < file.items.size(); ++i)
        if (shortened.match(file.items[i].itemid).hasMatch())
            found.push_back(
                {file.lines[i], QStringLiteral("the itemid \"%1\" is a number as a spreadsheet"
                                               " shortens it; the stock code it stood for is"
                                               " lost. Format the itemid column as text.")
                                    .arg(file.items[i].itemid)});
    return found;
}

// Itemids of digits shorter than the width most itemids with leading zeros
// have (in the file or stored): 0012345 saved by a spreadsheet as 12345.
std::vector<Finding> zerosLost(const ItemFile& file, const QStringList& storedZeroIds) {
    QHash<qsizetype, int> widths;
    QHash<qsizetype, QString> example;
    const auto count = [&](const QString& id, int line) {
        // A lone "0" or an id not starting with a zero tells no width, so it is not counted.
        if (id.size() < 2 || !id.startsWith(QLatin1Char('0')) || !allDigits(id))
            return;
        if (++widths[id.size()] == 1)
            example.insert(id.size(), QStringLiteral("\"%1\" (%2)")
                                          .arg(id, line > 0 ? QStringLiteral("line %1").arg(line)
                                                            : QStringLiteral("stored")));
    };
    for (std::size_t i = 0; i < file.items.size(); ++i)
        count(file.items[i].itemid, file.lines[i]);
    for (const QString& id : storedZeroIds)
        count(id, 0);
    // The width with the most ids wins, a tie going to the wider: {7: 5, 6: 5} picks 7. Without
    // any zero-led ids, width stays 0 and nothing is found.
    qsizetype width = 0;
    for (auto w = widths.cbegin(); w != widths.cend(); ++w)
        if (std::pair(w.value(), w.key()) > std::pair(widths.value(width), width))
            width = w.key();
    std::vector<Finding> found;
    for (std::size_t i = 0; i < file.items.size(); ++i) {
        const QString& id = file.items[i].itemid;
        // With width 7, "12345" is flagged as 5 digits against an example such as "0012345"; ids
        // that still start with a zero or hold other characters are not.
        if (id.size() < width && !id.startsWith(QLatin1Char('0')) && allDigits(id))
            found.push_back({file.lines[i],
                             QStringLiteral("the itemid \"%1\" has %2 digits where itemids such as"
                                            " %3 have %4 with leading zeros; a spreadsheet may"
                                            " have dropped its zeros. Format the itemid column"
                                            " as text.")
                                 .arg(id)
                                 .arg(id.size())
                                 .arg(example.value(width))
                                 .arg(width)});
    }
    return found;
}

} // namespace

void warnOfMangledIds(db::Connection& c, ItemFile& file, const QString& fileName) {
    // Each kind is capped separately, the number-shaped ones listed first.
    appendFindings(file.warnings, numberShapedIds(file), fileName);
    appendFindings(file.warnings, zerosLost(file, storedZeroIds(c)), fileName);
}

namespace {

// The statuses of the file's items, each audited as the window notes it;
// how many changed.
int storeDecisions(db::Connection& c, const ItemFile& file, const QString& who) {
    int changed = 0;
    for (const auto& [index, decision] : file.decisions) {
        const StockItem& item = file.items[index];
        // texts holds the status text before and after the store; none, or an unchanged text, is
        // neither audited nor counted.
        const auto texts = formulary_status::store(c, Entry::Drug, item.itemid, decision);
        if (!texts || texts->first == texts->second)
            continue;
        // The query yields one row of the bound values in order, with NULL in the fourth column.
        audit::noteRows(c, QStringLiteral("SELECT ?, ?, ?, NULL, ?, ?, ?"),
                        {QStringLiteral("status changed"), audit::kindWord(Entry::Drug),
                         item.itemid, item.name, texts->first, texts->second},
                        who);
        ++changed;
    }
    return changed;
}

} // namespace

ItemFile readItems(const QByteArray& csv, const QString& fileName) {
    CsvReader reader(csv, fileName);
    CsvRecord header;
    if (!reader.next(header))
        rejectLine(fileName, 1, QStringLiteral("the file is empty; it needs a header row."));
    ItemFile file;
    // The decision columns follow the item columns, so knownFields returns the item fields first
    // and fields.mid(ItemColumns.size()) is the status part.
    const std::vector<qsizetype> at =
        columnPositions(header, fileName, ItemColumns + formulary_status::decisionColumns(),
                        kRequired, QStringLiteral("an item"), file.warnings);
    QHash<QString, int> seen;
    CsvRecord row;
    while (reader.next(row)) {
        const QStringList fields = knownFields(row, header, at, fileName);
        StockItem item = itemFrom(fields);
        QString why;
        // The index recorded is the one this item gets when pushed below; a bad status sets why
        // and is refused before the itemid and name are checked.
        if (const auto d =
                formulary_status::decisionFromFields(fields.mid(ItemColumns.size()), why))
            file.decisions.emplace_back(file.items.size(), *d);
        if (!why.isEmpty())
            rejectLine(fileName, row.line,
                       QStringLiteral("in %1, ").arg(formulary_status::decisionColumns().first()) +
                           why);
        if (item.itemid.isEmpty())
            rejectLine(fileName, row.line, QStringLiteral("the itemid is empty."));
        if (item.name.isEmpty())
            rejectLine(fileName, row.line, QStringLiteral("the name is empty."));
        requireItemLimits(item, fileName, row.line);
        // seen maps each itemid, compared exactly, to the line it was first given on.
        if (const auto first = seen.constFind(item.itemid); first != seen.cend())
            rejectLine(fileName, row.line,
                       QStringLiteral("the itemid %1 is given twice (first on line %2).")
                           .arg(item.itemid)
                           .arg(first.value()));
        seen.insert(item.itemid, row.line);
        file.items.push_back(std::move(item));
        file.lines.push_back(row.line);
    }
    return file;
}

ImportSummary importItems(db::Connection& c, const QString& path, const Progress& progress,
                          const Warn& warn) {
    // A file that cannot be opened is refused as an invalid argument before any reading or
    // progress.
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly))
        throw AppError(AppError::InvalidArgument,
                       QStringLiteral("Cannot read %1: %2").arg(path, input.errorString()));
    tell(progress, 1, 3, QStringLiteral("reading and checking %1").arg(path));
    ItemFile file = readItems(input.readAll(), path);
    // Warnings are passed on before the categories are checked, so they are told even when a
    // status is then refused.
    warnOfMangledIds(c, file, path);
    if (warn)
        for (const QString& warning : file.warnings)
            warn(warning);
    // Every status is checked against the database before anything is written, refused with its
    // item's line.
    for (const auto& [index, decision] : file.decisions)
        if (const QString why = formulary_status::categoryProblem(c, decision); !why.isEmpty())
            rejectLine(path, file.lines[index], why);
    tell(progress, 2, 3, QStringLiteral("loading %1 stock items").arg(file.items.size()));
    const auto save = [&] {
        return saveItems(c, file.items, [&] {
            tell(progress, 3, 3, QStringLiteral("writing %1 stock items").arg(file.items.size()));
        });
    };
    // Without statuses the items are saved alone; otherwise both go into one change, so items and
    // statuses are kept or refused together and the audit notes name target.who.
    if (file.decisions.empty())
        return save();
    ImportSummary summary;
    ChangeTarget target{Entry::StockItem, {}};
    // A change that runChange reports as failed leaves no item saved and ends in a database error.
    if (!runChange(c, target, [&] {
            summary = save();
            summary.statuses = storeDecisions(c, file, target.who);
            return true;
        }))
        throw AppError(AppError::Database,
                       QStringLiteral("The database refused the stock items; none was saved."));
    return summary;
}

} // namespace database
