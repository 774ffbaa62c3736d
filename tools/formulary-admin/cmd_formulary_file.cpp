/*
 * Implements the admin tool's "export-formulary" and "import-formulary" commands, both taking a
 * target and a CSV file. runExport writes the file and prints its counts. runImport passes the
 * --dry-run and --move flags, together with progress and warning output, to importFormulary. It
 * then prints the counts for each kind of entry and lists the entries stored elsewhere than the
 * file places them. columnsText builds the column list that both help texts show.
 */
#include "commands.h"

#include "content/formulary_transfer.h"

namespace admin {

namespace {

int runExport(const Arguments& args, AdminIo& io) {
    // args.at(0) is the target and args.at(1) is the file.
    const auto c = openExisting(args.at(0));
    const database::FormularyExport e = database::exportFormulary(*c, args.at(1));
    io.out << QStringLiteral("Exported the formulary of %1 to %2: %3 rows, %4 classifications,"
                             " %5 placed generic names, %6 drugs, %7 stock items under no"
                             " generic name.\n")
                  .arg(c->target().display(), args.at(1))
                  .arg(e.rows)
                  .arg(e.classifications)
                  .arg(e.generics)
                  .arg(e.drugs)
                  .arg(e.unplacedItems);
    return Success;
}

// Generic names and drugs share these five counts; classifications report only added and in place.
QString placements(const database::PlacementCounts& p) {
    return QStringLiteral("%1 added, %2 placed, %3 moved, %4 left where they are, %5 in place")
        .arg(p.added)
        .arg(p.placed)
        .arg(p.moved)
        .arg(p.left)
        .arg(p.inPlace);
}

int runImport(const Arguments& args, AdminIo& io) {
    const auto c = openExisting(args.at(0));
    const bool dryRun = args.has(QStringLiteral("dry-run"));
    // The options are given in the order dry run, then move.
    const database::FormularyImport r =
        database::importFormulary(*c, args.at(1), {dryRun, args.has(QStringLiteral("move"))},
                                  progressOf(args, io), warnings(io));
    // A dry run prints the same counts under a heading that says nothing was changed.
    io.out << (dryRun ? QStringLiteral("A dry run of %1 on %2; nothing was changed. It would"
                                       " give:\n")
                      : QStringLiteral("Imported %1 into %2:\n"))
                  .arg(args.at(1), c->target().display())
           << QStringLiteral("  classifications: %1 added, %2 in place\n")
                  .arg(r.classifications.added)
                  .arg(r.classifications.inPlace)
           << QStringLiteral("  generic names: %1\n").arg(placements(r.generics))
           << QStringLiteral("  drugs: %1\n").arg(placements(r.drugs))
           << QStringLiteral("  stock items: %1 new, %2 updated, %3 unchanged\n")
                  .arg(r.items.added)
                  .arg(r.items.updated)
                  .arg(r.items.unchanged)
           << QStringLiteral("  other details: saved for %1 generic names\n").arg(r.otherDetails)
           << QStringLiteral("  ATC codes: saved for %1 generic names\n").arg(r.atcCodes)
           << QStringLiteral("  statuses: saved for %1 generic names and stock items\n")
                  .arg(r.statuses);
    // Entries stored elsewhere are printed one per indented line.
    if (!r.elsewhere.isEmpty())
        io.out << QStringLiteral("Entries stored elsewhere than the file places them:\n  ")
               << r.elsewhere.join(QStringLiteral("\n  ")) << QLatin1Char('\n');
    return Success;
}

// The columns of a formulary file, indented and wrapped as the help's lines.
QString columnsText() {
    // Three fixed entries, including the note on further levels, come before the file's named
    // columns.
    const QStringList names = QStringList{QStringLiteral("class1"), QStringLiteral("class2"),
                                          QStringLiteral("... (a column a level)")} +
                              database::FormularyColumns;
    QString text;
    QString line = QStringLiteral("  ");
    // Every name is followed by a comma, except the last, which is followed by a period.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString piece = names.at(i) + (i + 1 < names.size() ? u',' : u'.');
        // The line breaks when adding the piece would reach 78 characters. For example, 70 + 12 =
        // 82 breaks first. The separating blank is not counted, so a line can end at 78
        // characters.
        if (line.size() + piece.size() >= 78) {
            text += line + QLatin1Char('\n');
            line = QStringLiteral("  ");
        }
        // No blank goes between the two-space indent and a line's first piece.
        line += (line.size() > 2 ? QStringLiteral(" ") : QString()) + piece;
    }
    // The last line has no newline; the help text's "\n" after %1 ends it.
    return text + line;
}

} // namespace

// Both help texts put columnsText in place of %1, so they always show the same column list.
std::vector<Command> formularyFileCommands() {
    return {
        {QStringLiteral("export-formulary"),
         QStringLiteral("TARGET FILE"),
         2,
         QStringLiteral("Writes the whole formulary into a CSV file."),
         QStringLiteral(
             "FILE is CSV in UTF-8 with a header row, columns\n"
             "%1\n"
             "One row per drug, and one per classification or generic name with nothing\n"
             "under it; a generic name under no classification and a stock item under no\n"
             "generic name have rows of their own. Each classification level has a column\n"
             "of its own, so a name may hold any character. Rows are sorted; node keys and\n"
             "ids are left out, so the file reads the same from any database holding the\n"
             "same formulary. \"import-formulary\" reads it, here or at another hospital.\n"
             "atccodes holds the generic name's ATC codes one blank apart; genericstatus to\n"
             "genericnote its formulary status (status, restriction category, review-by\n"
             "and decision dates as yyyy-mm-dd, the committee's minute, a note),\n"
             "formularystatus to formularynote the stock item's; empty where none is\n"
             "recorded.")
             .arg(columnsText()),
         {},
         runExport},
        {QStringLiteral("import-formulary"),
         QStringLiteral("TARGET FILE"),
         2,
         QStringLiteral("Brings a formulary in from a CSV file, all or nothing."),
         QStringLiteral(
             "FILE is CSV as \"export-formulary\" writes it or a spreadsheet saves it (Excel:\n"
             "\"CSV UTF-8\"; there is no reader of .xlsx files), its columns found by the\n"
             "header's names in any order:\n"
             "%1\n"
             "class1, genericname and itemid are required; other columns are ignored, with\n"
             "a warning. Missing classifications are made along each row's levels, then\n"
             "generic names and drugs are placed under them. A stock item must be stored\n"
             "already or given with its name in the item columns; its texts are saved as\n"
             "\"import-items\" saves them. ATC codes and statuses the file gives replace\n"
             "the stored ones (an empty status column leaves the stored one); a restriction\n"
             "category must be kept already (\"formulary-admin restriction add\").\n"
             "\n"
             "Classifications are matched by name under their parent, generic names by\n"
             "name and stock items by itemid, whatever the letter case, as the program\n"
             "matches them. A generic name or drug stored elsewhere than the file places\n"
             "it is left where it is, and listed, unless --move is given.\n"
             "\n"
             "The whole file is checked first: a bad row is reported with its line and\n"
             "reason (a generic name placed under two classifications with both lines),\n"
             "and then nothing is imported. The import is one change, noted in the audit\n"
             "entry by entry and with the file and its counts; other workstations read on\n"
             "meanwhile. On a server, run it with the log-in that owns the formulary\n"
             "database.")
             .arg(columnsText()),
         {{QStringLiteral("dry-run"),
           {},
           QStringLiteral("Show what would be added, moved and left alone; change nothing.")},
          {QStringLiteral("move"),
           {},
           QStringLiteral("Move stored generic names and drugs to where the file places them"
                          " (a generic name takes its drugs along).")},
          quietOption()},
         runImport},
    };
}

} // namespace admin
