/*
 * Implements "import-items", which loads stock items from a CSV file into the item master, and
 * defines the warning sink that imports share. runImport opens the existing database and passes
 * importItems the file path, a progress reporter and the callback from warnings. It then prints
 * the summary counts. The help text's column list comes from ItemColumns, skipping its first two
 * entries, which the text names separately as itemid and name.
 */
#include "commands.h"

namespace admin {

// The returned callback captures io by reference, so it must not be called after io is gone.
database::Warn warnings(AdminIo& io) {
    // A warning takes a line of its own, below no progress text.
    return [&io](const QString& warning) {
        // Progress is optional; when it is set, an empty string is passed before the warning is
        // written.
        if (io.progress)
            io.progress(QString());
        io.err << QStringLiteral("formulary-admin: warning: ") << warning << QLatin1Char('\n');
        // Flushed at once so each warning appears while the import is still running, not only when
        // it ends.
        io.err.flush();
    };
}

namespace {

int runImport(const Arguments& args, AdminIo& io) {
    const auto c = openExisting(args);
    const database::ImportSummary s =
        database::importItems(*c, args.at(0), progressOf(args, io), warnings(io));
    // The total is the sum of the three counts: 5 new, 3 updated and 2 unchanged print as 10
    // imported.
    io.out << QStringLiteral("Imported %1 stock items from %2: %3 new, %4 updated, %5 unchanged.\n")
                  .arg(s.added + s.updated + s.unchanged)
                  .arg(args.at(0))
                  .arg(s.added)
                  .arg(s.updated)
                  .arg(s.unchanged);
    // The status line is printed only when at least one status was saved; a file without status
    // columns gets no such line.
    if (s.statuses > 0)
        io.out << QStringLiteral("Formulary statuses saved for %1 stock items.\n").arg(s.statuses);
    return Success;
}

} // namespace

// Takes exactly one positional argument, the CSV path, and accepts --database and --quiet.
Command importItemsCommand() {
    return {QStringLiteral("import-items"),
            QStringLiteral("FILE.csv"),
            1,
            QStringLiteral("Imports stock items into the item master."),
            QStringLiteral(
                "FILE.csv is a spreadsheet's CSV file in UTF-8 (Excel: \"CSV UTF-8\"), with a\n"
                "header row naming the columns in any order: itemid and name, and any of\n"
                "%1;\n"
                "and a formulary status for the item in formularystatus (Formulary,\n"
                "Restricted, Non-formulary, Under review or Withdrawn), formularyrestriction\n"
                "(a category kept with \"formulary-admin restriction\"), formularyreviewby\n"
                "and formularydecidedon (yyyy-mm-dd), formularyreference (the committee's\n"
                "minute) and formularynote: a status given replaces the\n"
                "stored one, an empty one leaves it. Other columns are ignored, with a\n"
                "warning. Fields are separated by commas, semicolons or tabs, as the header\n"
                "row has them; lines end in CRLF, LF or CR.\n"
                "A field holding the separator, a line break or a leading quote is quoted,\n"
                "its quotes doubled; elsewhere a quote is text (4\" x 4\" gauze).\n"
                "\n"
                "The itemid is kept as text. One that a spreadsheet has turned into a number\n"
                "(1.23E+11, or 12345 where other itemids have leading zeros, 0012345) is\n"
                "warned of on standard error with its line, and stored as written. An itemid\n"
                "that exists is updated.\n"
                "\n"
                "The whole file is checked before anything is stored: a bad row, or a byte\n"
                "that is not UTF-8, is reported with its line, and then nothing of the file\n"
                "is imported. Other workstations read on meanwhile; their changes wait only\n"
                "while the checked items are written: about 2 s for 200,000 new items.")
                .arg(database::ItemColumns.mid(2).join(QStringLiteral(", "))),
            {databaseOption(), quietOption()},
            runImport};
}

} // namespace admin
