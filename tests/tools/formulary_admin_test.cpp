#include "admin.h"

#include "components/current_user/user_store.h"
#include "components/formulary_data/formulary.h"
#include "content/csv.h"
#include "database/atc_codes.h"
#include "database/audit.h"
#include "database/formulary_status.h"
#include "database/hospital.h"
#include "database/schema.h"
#include "database/server_roles.h"
#include "database/user_rights.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"
#include "support/log_in.h"
#include "support/test_database.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <deque>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

struct Outcome {
    int code = -1;
    QString out;
    QString err;
};

// Runs formulary-admin in the test, with scripted answers to the password prompts.
Outcome runTool(const QStringList& args, std::deque<QString> answers = {}) {
    Outcome run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    admin::AdminIo io{out, err, [&](const QString&) -> std::optional<QString> {
                          if (answers.empty())
                              return std::nullopt;
                          QString next = answers.front();
                          answers.pop_front();
                          return next;
                      }};
    run.code = admin::runAdmin(args, io);
    out.flush();
    err.flush();
    return run;
}

std::string describe(const QStringList& args, const Outcome& run) {
    return QStringLiteral("formulary-admin %1 -> %2\nout: %3\nerr: %4")
        .arg(args.join(QLatin1Char(' ')))
        .arg(run.code)
        .arg(run.out, run.err)
        .toStdString();
}

// Files and folders of one test.
class Scratch {
public:
    QString file(const QString& name, const QByteArray& content) {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return path;
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

const QByteArray kItemHeader =
    "itemid,name,description,indication,dosage,administration,preparation\n";

const QStringList kAuditHeader = {"when",     "who",      "workstation", "action", "entry_kind",
                                  "entry_id", "node_key", "entry_name",  "before", "after"};

// The records of audit's CSV after its header row, which must be there.
std::vector<QStringList> auditRecords(const QByteArray& csv) {
    const std::vector<database::CsvRecord> records =
        database::parseCsv(csv, QStringLiteral("audit.csv"));
    if (records.empty() || records.front().fields != kAuditHeader) {
        ADD_FAILURE() << "no audit header in: " << csv.toStdString();
        return {};
    }
    std::vector<QStringList> rows;
    for (auto record = records.begin() + 1; record != records.end(); ++record)
        rows.push_back(record->fields);
    return rows;
}

} // namespace

TEST(AdminCommandLine, WrongCommandLinesAreRefusedWithClearErrors) {
    Scratch s;
    const QString pw = s.file(QStringLiteral("pw"), "secret-1\n");
    const QString folder = s.path(QStringLiteral("db"));
    struct Case {
        QStringList args;
        int code;
        QString message;
    };
    const std::vector<Case> cases = {
        {{}, admin::UsageFault, "no command given"},
        {{"frobnicate"}, admin::UsageFault, "unknown command \"frobnicate\""},
        {{"user"}, admin::UsageFault, "user passwd USER"},
        {{"user", "frob"}, admin::UsageFault, "unknown command \"user frob\""},
        {{"init"}, admin::UsageFault, "init needs TARGET"},
        {{"init", folder, "extra"}, admin::UsageFault, "init takes TARGET, not \"extra\""},
        {{"init", folder, "--bogus"}, admin::UsageFault, "init has no option --bogus"},
        {{"init", folder, "--password-file"}, admin::UsageFault, "--password-file needs a value"},
        {{"init", folder, "--password-file", s.path("missing")},
         admin::Failed,
         "Cannot read the password file"},
        {{"init", folder, "--password-file", s.file("empty", "\n")},
         admin::Failed,
         "holds no password"},
        {{"init", folder}, admin::Failed, "no terminal to ask for the password"},
        {{"upgrade", "postgresql://localhost"}, admin::Failed, "names no database"},
        {{"upgrade", folder}, admin::Failed, "There is no formulary database"},
        {{"demo"}, admin::UsageFault, "demo needs TARGET"},
        {{"generate", "many", folder}, admin::UsageFault, "N is a whole number"},
        {{"generate", "0", folder}, admin::UsageFault, "N is a whole number"},
        {{"generate", "100"}, admin::UsageFault, "generate needs N TARGET"},
        {{"user", "add", "bob", "--database", folder},
         admin::UsageFault,
         "user add needs --first-name"},
        {{"user", "admin", "bob", "maybe", "--database", folder}, admin::UsageFault, "yes or no"},
        {{"user", "list", "--database", folder}, admin::Failed, "There is no formulary database"},
        {{"import-items"}, admin::UsageFault, "import-items needs FILE.csv"},
        {{"location", "extra"}, admin::UsageFault, "location takes no arguments"},
        {{"audit", "--since", "2024-02-30", "--database", folder},
         admin::UsageFault,
         "--since takes a date YYYY-MM-DD or a date and time"},
        {{"audit", "--until", "last week", "--database", folder},
         admin::UsageFault,
         "--until takes a date"},
        {{"audit", "--since", "2024-03-11", "--until", "2024-03-10", "--database", folder},
         admin::UsageFault,
         "--until must be later than --since"},
        {{"audit", "--database", folder}, admin::Failed, "There is no formulary database"},
        {{"init", folder, "-x"}, admin::UsageFault, "init has no option -x"},
        {{"location", "--", "--help"},
         admin::UsageFault,
         "location takes no arguments, not \"--help\""},
        // After "--" a user may be named "-x".
        {{"user", "passwd", "--database", folder, "--", "-x"},
         admin::Failed,
         "There is no formulary database"},
        {{"upgrade", "mysql://x"}, admin::Failed, "neither a folder nor a postgresql:// URL"},
        {{"user", "list", "--database", "postgresql://app:Sec ret@host/db"},
         admin::Failed,
         "postgresql://app:***@host/db"},
        {{"location", "postgresql://app:Sec ret@host/db"},
         admin::UsageFault,
         "not \"postgresql://app:***@host/db\""},
        {{"backup", folder}, admin::UsageFault, "backup needs TARGET FILE"},
        {{"backup", folder, s.path("b.tar")}, admin::Failed, "There is no formulary database"},
        {{"restore", s.file("junk.tar", QByteArray(2048, 'x')), folder},
         admin::Failed,
         "junk.tar is no formulary backup"},
        {{"check", folder}, admin::Failed, "There is no formulary database"},
        {{"hospital", "set", "--database", folder},
         admin::UsageFault,
         "hospital set needs at least one of --name, --company and --address"},
    };
    for (const Case& c : cases) {
        const Outcome run = runTool(c.args);
        EXPECT_EQ(run.code, c.code) << describe(c.args, run);
        EXPECT_TRUE(run.err.contains(c.message)) << describe(c.args, run);
        EXPECT_TRUE(run.out.isEmpty()) << describe(c.args, run);
        EXPECT_FALSE(run.err.contains(QStringLiteral("Sec ret"))) << describe(c.args, run);
    }
    // A refused command leaves no database behind.
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(AdminCommandLine, EveryCommandHasHelp) {
    const Outcome overview = runTool({QStringLiteral("--help")});
    ASSERT_EQ(overview.code, admin::Success);
    const QStringList commands = {"init",
                                  "upgrade",
                                  "demo",
                                  "user add",
                                  "user passwd",
                                  "user class",
                                  "user admin",
                                  "user disable",
                                  "user enable",
                                  "user rights",
                                  "user list",
                                  "import-items",
                                  "generate",
                                  "location",
                                  "audit",
                                  "hospital show",
                                  "hospital set",
                                  "backup",
                                  "restore",
                                  "check",
                                  "export-formulary",
                                  "import-formulary",
                                  "restriction list",
                                  "restriction add",
                                  "restriction rename",
                                  "restriction remove"};
    for (const QString& command : commands) {
        EXPECT_TRUE(overview.out.contains(QStringLiteral("  ") + command + QLatin1Char(' ')))
            << command.toStdString();
        const QStringList args = command.split(QLatin1Char(' ')) << QStringLiteral("--help");
        const Outcome run = runTool(args);
        EXPECT_EQ(run.code, admin::Success) << describe(args, run);
        EXPECT_TRUE(run.out.startsWith(QStringLiteral("Usage: formulary-admin ") + command))
            << describe(args, run);
        EXPECT_TRUE(run.out.contains(QStringLiteral("\nOptions:\n"))) << describe(args, run);
        EXPECT_TRUE(run.out.contains(QStringLiteral("\n  --help "))) << describe(args, run);
    }
    EXPECT_TRUE(overview.out.contains(QStringLiteral("\nOptions:\n  --help ")));
    const Outcome group = runTool({QStringLiteral("user"), QStringLiteral("--help")});
    EXPECT_EQ(group.code, admin::Success);
    EXPECT_TRUE(group.out.contains(QStringLiteral("\nOptions:\n  --help ")));
}

TEST(AdminCommandLine, InitAsksForThePasswordTwice) {
    Scratch s;
    const QString folder = s.path(QStringLiteral("db"));
    const Outcome differ =
        runTool({QStringLiteral("init"), folder}, {QStringLiteral("one"), QStringLiteral("two")});
    EXPECT_EQ(differ.code, admin::Failed);
    EXPECT_TRUE(differ.err.contains(QStringLiteral("differ"))) << differ.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder));

    const Outcome run = runTool({QStringLiteral("init"), folder},
                                {QStringLiteral("s3cret pass"), QStringLiteral("s3cret pass")});
    ASSERT_EQ(run.code, admin::Success) << run.err.toStdString();
    db::Connection c(db::Target::parse(folder));
    c.open();
    EXPECT_TRUE(test_support::canLogIn(c, QStringLiteral("admin"), QStringLiteral("s3cret pass")));
}

TEST(AdminCommandLine, LocationTellsWhereAndWhyWithoutThePassword) {
    qputenv("FORMULARY_DATABASE", "postgresql://owner:Sec%20ret@db.example/formulary");
    const Outcome run = runTool({QStringLiteral("location")});
    qunsetenv("FORMULARY_DATABASE");
    EXPECT_EQ(run.code, admin::Success);
    EXPECT_EQ(run.out, QStringLiteral("postgresql://owner:***@db.example/formulary\n"));
    EXPECT_EQ(run.err, QStringLiteral("(from FORMULARY_DATABASE)\n"));
}

TEST(AdminCommandLine, APasswordCanComeFromStandardInput) {
    Scratch s;
    const QString folder = s.path(QStringLiteral("db"));
    const QString typed = s.file(QStringLiteral("typed"), "from a pipe\n");
    // Standard input is the file for as long as the tool runs.
    const int saved = dup(STDIN_FILENO);
    const int file = open(QFile::encodeName(typed).constData(), O_RDONLY);
    dup2(file, STDIN_FILENO);
    const Outcome run = runTool(
        {QStringLiteral("init"), folder, QStringLiteral("--password-file"), QStringLiteral("-")});
    dup2(saved, STDIN_FILENO);
    close(file);
    close(saved);
    ASSERT_EQ(run.code, admin::Success) << run.err.toStdString();
    db::Connection c(db::Target::parse(folder));
    c.open();
    EXPECT_TRUE(test_support::canLogIn(c, QStringLiteral("admin"), QStringLiteral("from a pipe")));
}

TEST(AdminCommandLine, LongWorkShowsProgressUnlessQuiet) {
    Scratch s;
    const QByteArray items = kItemHeader + "A1,Aspirin 300 mg,,,,,\n";
    for (const bool quiet : {false, true}) {
        const QString folder = s.path(quiet ? QStringLiteral("quiet") : QStringLiteral("told"));
        QStringList shown;
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        admin::AdminIo io{outStream, errStream, [](const QString&) { return std::nullopt; },
                          [&shown](const QString& text) { shown << text; }};
        QStringList generate = {QStringLiteral("generate"), QStringLiteral("50"), folder};
        QStringList import = {QStringLiteral("import-items"), s.file("items.csv", items),
                              QStringLiteral("--database"), folder};
        if (quiet) {
            generate << QStringLiteral("--quiet");
            import << QStringLiteral("--quiet");
        }
        ASSERT_EQ(admin::runAdmin(generate, io), admin::Success) << err.toStdString();
        ASSERT_EQ(admin::runAdmin(import, io), admin::Success) << err.toStdString();
        const QStringList expected =
            quiet ? QStringList{QString(), QString()}
                  : QStringList{"generate: step 1 of 6: classifications ...",
                                "generate: step 2 of 6: generic names ...",
                                "generate: step 3 of 6: drugs ...",
                                "generate: step 4 of 6: search indexes ...",
                                "generate: step 5 of 6: audit history ...",
                                "generate: step 6 of 6: saving ...",
                                QString(),
                                "import-items: step 1 of 3: reading and checking " + import[1] +
                                    " ...",
                                "import-items: step 2 of 3: loading 1 stock items ...",
                                "import-items: step 3 of 3: writing 1 stock items ...",
                                QString()};
        EXPECT_EQ(shown, expected);
    }
}

// The CSV files that spreadsheets and inventory systems write, through the
// command: what is stored, and each warning or the refusal on standard error,
// naming its line.
TEST(AdminCommandLine, ImportItemsReadsTheDialectsSpreadsheetsWrite) {
    struct Case {
        const char* what;
        QByteArray file;
        int code;
        std::vector<QStringList> stored;
        QStringList messages;   // each on a line of its own, and no others
        QByteArray before = {}; // imported first
    };
    const QString none = QStringLiteral("<null>");
    const auto item = [&](const QString& id, const QString& name) {
        return QStringList{id, name, none, none, none, none, none};
    };
    // Twelve itemids shortened by a spreadsheet: ten are named, two counted.
    Case shortened{
        "beyond ten warnings of a kind, a count", "itemid,name\n", admin::Success, {}, {}};
    for (int i = 1; i <= 12; ++i) {
        const QString id = QStringLiteral("%1.2E+11").arg(i);
        shortened.file += id.toUtf8() + ",Item\n";
        shortened.stored.push_back(item(id, QStringLiteral("Item")));
        if (i <= 10)
            shortened.messages << QStringLiteral(
                                      "items.csv, line %1: the itemid \"%2\" is a number")
                                      .arg(i + 1)
                                      .arg(id);
    }
    std::sort(shortened.stored.begin(), shortened.stored.end());
    shortened.messages << QStringLiteral("items.csv: 2 more itemids like these, up to line 13.");
    const std::vector<Case> cases = {
        {"comma, LF, only the required columns",
         "itemid,name\nA1,Aspirin 300 mg\n",
         admin::Success,
         {item("A1", "Aspirin 300 mg")},
         {}},
        {"Excel's semicolon CSV: byte-order mark, CRLF, quoted separators and line breaks",
         "\xEF\xBB\xBFitemid;name;description;dosage\r\n"
         "A1;Paracetamol;500 mg, tablet;\"1 g\r\nevery 6 hours\"\r\n"
         "A2;\"Sodium chloride; 0.9%\";1 L bag;\r\n",
         admin::Success,
         {{"A1", "Paracetamol", "500 mg, tablet", none, "1 g\nevery 6 hours", none, none},
          {"A2", "Sodium chloride; 0.9%", "1 L bag", none, none, none, none}},
         {}},
        {"tabs and CR line ends",
         "itemid\tname\tpreparation\rA1\tAspirin\t\"Dissolve\rin water\"\rA2\tZinc\t\r",
         admin::Success,
         {{"A1", "Aspirin", none, none, none, none, "Dissolve\nin water"}, item("A2", "Zinc")},
         {}},
        {"header names in any case and spacing, columns in any order",
         " Name ;ITEMID\nAspirin;A1\n",
         admin::Success,
         {item("A1", "Aspirin")},
         {}},
        {"unknown columns ignored with one warning",
         "itemid,price,name,supplier\nA1,1.50,Aspirin,Acme\n",
         admin::Success,
         {item("A1", "Aspirin")},
         {"items.csv, line 1: the columns \"price\", \"supplier\" are not item columns;"
          " they are ignored."}},
        {"a quote inside an unquoted field is text",
         "itemid,name,description\nG1,Gauze swab,4\" x 4\" 8-ply\n",
         admin::Success,
         {{"G1", "Gauze swab", "4\" x 4\" 8-ply", none, none, none, none}},
         {}},
        {"unnamed columns and empty rows that a spreadsheet adds",
         "itemid;name;;\r\nA1;Aspirin;;\r\n;;;\r\n\r\n",
         admin::Success,
         {item("A1", "Aspirin")},
         {}},
        {"an itemid shortened to a number, with a decimal comma",
         "itemid;name\n1,23457E+11;Bandage\n",
         admin::Success,
         {item("1,23457E+11", "Bandage")},
         {"items.csv, line 2: the itemid \"1,23457E+11\" is a number as a spreadsheet"
          " shortens it"}},
        {"leading zeros lost where other itemids of the file have them",
         "itemid,name\n0012345,A\n0012346,B\n12347,C\n",
         admin::Success,
         {item("0012345", "A"), item("0012346", "B"), item("12347", "C")},
         {"items.csv, line 4: the itemid \"12347\" has 5 digits where itemids such as"
          " \"0012345\" (line 2) have 7 with leading zeros"}},
        {"leading zeros lost where stored itemids have them",
         "itemid,name\n12346,B\n",
         admin::Success,
         {item("0012345", "A"), item("12346", "B")},
         {"items.csv, line 2: the itemid \"12346\" has 5 digits where itemids such as"
          " \"0012345\" (stored) have 7"},
         "itemid,name\n0012345,A\n"},
        shortened,
        {"Windows-1252 refused with its line and byte",
         "itemid;name\rA1;Aspirin\rA2;Caf\xE9 cr\xE8me\r",
         admin::Failed,
         {},
         {"items.csv, line 3: byte 7 of the line (0xE9) is not UTF-8; save the file as"
          " \"CSV UTF-8\""}},
        {"a required column missing refused",
         "itemid;description\nA1;tablet\n",
         admin::Failed,
         {},
         {"items.csv, line 1: the header lacks the column \"name\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch s;
        const test_support::TestDatabase database(db::Engine::SQLite);
        const QStringList options = {QStringLiteral("--database"), database.target()};
        if (!c.before.isEmpty()) {
            ASSERT_EQ(
                runTool(QStringList{"import-items", s.file("before.csv", c.before)} + options).code,
                admin::Success);
        }
        const QStringList args = QStringList{"import-items", s.file("items.csv", c.file)} + options;
        const Outcome run = runTool(args);
        EXPECT_EQ(run.code, c.code) << describe(args, run);
        EXPECT_EQ(test_support::storedItems(*database.connect()), c.stored);
        const QStringList lines = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), c.messages.size()) << describe(args, run);
        for (qsizetype i = 0; i < std::min(lines.size(), c.messages.size()); ++i)
            EXPECT_TRUE(lines[i].contains(c.messages[i])) << describe(args, run);
    }
}

TEST(AdminCommandLine, FailuresAreLoggedForIt) {
    QTemporaryDir state;
    const QByteArray previous = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    const Outcome run =
        runTool({QStringLiteral("upgrade"), state.filePath(QStringLiteral("none"))});
    qputenv("XDG_STATE_HOME", previous);
    EXPECT_EQ(run.code, admin::Failed);
    QFile log(state.filePath(QStringLiteral("formulary/formulary.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("There is no formulary database"));
}

namespace {

// A test on each engine with an empty database (no schema) as the target.
class AdminTool : public testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override {
        empty = std::make_unique<test_support::TestDatabase>(GetParam(), false);
        target = empty->target();
        password = s.file(QStringLiteral("pw"), "first-secret\n");
    }

    Outcome ok(const QStringList& args) {
        const Outcome run = runTool(args);
        EXPECT_EQ(run.code, admin::Success) << describe(args, run);
        return run;
    }

    Outcome fails(const QStringList& args, const QString& message) {
        const Outcome run = runTool(args);
        EXPECT_EQ(run.code, admin::Failed) << describe(args, run);
        EXPECT_TRUE(run.err.contains(message)) << describe(args, run);
        return run;
    }

    void init() {
        ok({QStringLiteral("init"), target, QStringLiteral("--password-file"), password});
    }

    QStringList onDatabase(QStringList args) const {
        return args << QStringLiteral("--database") << target;
    }

    // The target as a user of the program logs in to it on a server.
    QString asUser(const QString& user) const {
        db::Target t = db::Target::parse(target);
        t.user = user;
        t.password = QStringLiteral("first-secret");
        return t.url();
    }

    // The audit lines that "audit --csv -" writes with the options.
    std::vector<QStringList> audit(const QStringList& options = {}) {
        return auditRecords(
            ok(onDatabase(QStringList{"audit", "--csv", "-"} + options)).out.toUtf8());
    }

    Scratch s;
    std::unique_ptr<test_support::TestDatabase> empty;
    QString target;
    QString password;
};

} // namespace

TEST_P(AdminTool, InitMakesAnAdministratorWithAllRightsOnce) {
    init();
    auto c = empty->connect();
    EXPECT_TRUE(
        test_support::canLogIn(*c, QStringLiteral("admin"), QStringLiteral("first-secret")));
    const auto user = current_user::findUser(*c, QStringLiteral("admin"));
    ASSERT_TRUE(user);
    EXPECT_TRUE(user->isadmin);
    const db::Recordset rights =
        c->query(QStringLiteral("SELECT isClassification, isDrug, isGeneric, isOtherDetails FROM "
                                "inventory.tbforUserSettings"
                                " WHERE userid = ?"),
                 {user->employeecode});
    ASSERT_FALSE(rights.eof());
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(rights.field(i).toBool()) << i;

    fails({QStringLiteral("init"), target, QStringLiteral("--password-file"), password},
          QStringLiteral("has users already"));
    EXPECT_TRUE(ok({QStringLiteral("upgrade"), target}).out.contains(QStringLiteral("is current")));
    EXPECT_TRUE(ok(onDatabase({QStringLiteral("user"), QStringLiteral("list")}))
                    .out.contains(QStringLiteral("Formulary Administrator")));
}

// A user without a log-in role (from before server log-ins) is named by
// upgrade and gets a role with the first password set; a name another role
// of the server holds is refused with a clear message.
TEST_P(AdminTool, ServerLogInsAreMadeForUsersWithoutOne) {
    if (GetParam() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "log-in roles exist only on a server";
    auto c = empty->connect();
    c->execute(QStringLiteral("CREATE ROLE taken_elsewhere"));
    fails({QStringLiteral("init"), target, QStringLiteral("--user"),
           QStringLiteral("taken_elsewhere"), QStringLiteral("--password-file"), password},
          QStringLiteral("has a role named \"taken_elsewhere\" already"));
    c->execute(QStringLiteral("DROP ROLE taken_elsewhere"));

    init();
    ok(onDatabase({"user", "add", "bob", "--first-name", "Bob", "--last-name", "Jones",
                   "--employee-code", "E42", "--password-file", password}));
    c->execute(QStringLiteral("DROP ROLE bob"));
    EXPECT_TRUE(ok({QStringLiteral("upgrade"), target})
                    .out.contains(QStringLiteral("have no log-in yet; set each one's password with "
                                                 "\"formulary-admin user passwd NAME\": bob")));
    ok(onDatabase({"user", "passwd", "bob", "--password-file", password}));
    EXPECT_TRUE(test_support::canLogIn(*c, QStringLiteral("bob"), QStringLiteral("first-secret")));
    const auto lines = database::audit::history(*c, database::Entry::User, QStringLiteral("E42"));
    ASSERT_EQ(lines.size(), 2u) << "added, then the log-in made";
    EXPECT_EQ(lines[0].after, QStringLiteral("log-in created"));
    EXPECT_EQ(lines[1].action, QStringLiteral("user added"));
    EXPECT_FALSE(ok({QStringLiteral("upgrade"), target}).out.contains(QStringLiteral("bob")));
}

// On a server the tool runs as an administrator of the program as well as
// the owner; any other user is refused by the server.
TEST_P(AdminTool, OnlyAdministratorsChangeUsersOnAServer) {
    if (GetParam() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "log-in roles exist only on a server";
    init();
    ok(onDatabase({"user", "add", "ann", "--first-name", "Ann", "--last-name", "Lee",
                   "--employee-code", "E50", "--password-file", password}));
    const QStringList addCarl = {"user",  "add",
                                 "carl",  "--first-name",
                                 "Carl",  "--last-name",
                                 "Berg",  "--employee-code",
                                 "E51",   "--password-file",
                                 password};
    fails(QStringList(addCarl) << QStringLiteral("--database") << asUser(QStringLiteral("ann")),
          QStringLiteral("The user \"ann\" has no right to change users"));
    ok(QStringList(addCarl) << QStringLiteral("--database") << asUser(QStringLiteral("admin")));
    // The hospital record, a check and a backup are not a user's either.
    const std::vector<std::pair<QStringList, QString>> refused = {
        {{"hospital", "set", "--company", "Not Ann's", "--database", asUser("ann")},
         "\"ann\" has no right to change users, their rights or the hospital record"},
        {{"check", asUser("ann")}, "Only the owner or an administrator"},
        {{"restriction", "add", "Ann's own", "--database", asUser("ann")},
         "\"ann\" has no right to change"},
        {{"backup", asUser("admin"), s.path("by-admin.tar")}, "with the log-in that owns"},
    };
    for (const auto& [args, message] : refused)
        fails(args, message);
    EXPECT_FALSE(QFileInfo::exists(s.path("by-admin.tar")));
    auto c = empty->connect();
    EXPECT_TRUE(test_support::canLogIn(*c, QStringLiteral("carl"), QStringLiteral("first-secret")));
}

TEST_P(AdminTool, UserCommandsChangeUsers) {
    init();
    const QStringList addBob =
        onDatabase({"user", "add", "bob", "--first-name", "Bob", "--last-name", "Jones",
                    "--employee-code", "E42", "--class", "BB", "--password-file", password});
    ok(addBob);
    fails(addBob, QStringLiteral("employee code \"E42\" belongs to another user"));
    fails(onDatabase({"user", "add", "bob", "--first-name", "Bob", "--last-name", "Jones",
                      "--employee-code", "E43", "--password-file", password}),
          QStringLiteral("user named \"bob\" exists already"));

    const QString newPassword = s.file(QStringLiteral("pw2"), "second-secret\r\n");
    ok(onDatabase({"user", "passwd", "bob", "--password-file", newPassword}));
    fails(onDatabase({"user", "passwd", "nobody", "--password-file", newPassword}),
          QStringLiteral("no user named \"nobody\""));
    ok(onDatabase({"user", "class", "bob", "AA"}));
    ok(onDatabase({"user", "admin", "bob", "yes"}));
    fails(onDatabase({"user", "class", "nobody", "AA"}), QStringLiteral("nobody"));

    auto c = empty->connect();
    EXPECT_TRUE(test_support::canLogIn(*c, QStringLiteral("bob"), QStringLiteral("second-secret")));
    const auto bob = current_user::findUser(*c, QStringLiteral("bob"));
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->rightsclass, QStringLiteral("AA"));
    EXPECT_TRUE(bob->isadmin);
    EXPECT_EQ(bob->initials, QStringLiteral("BJ"));

    // Without --database, FORMULARY_DATABASE names the database.
    qputenv("FORMULARY_DATABASE", target.toUtf8());
    const Outcome list = runTool({QStringLiteral("user"), QStringLiteral("list")});
    qunsetenv("FORMULARY_DATABASE");
    EXPECT_EQ(list.code, admin::Success) << list.err.toStdString();
    EXPECT_TRUE(list.out.contains(QStringLiteral("Bob Jones"))) << list.out.toStdString();
}

TEST_P(AdminTool, ClassesRightsAndDisabling) {
    init();
    ok(onDatabase({"user", "add", "ann", "--first-name", "Ann", "--last-name", "Lee",
                   "--employee-code", "E50", "--class", "bb", "--password-file", password}));
    fails(onDatabase({"user", "class", "ann", "CC"}), QStringLiteral("\"AA\" or \"BB\""));
    ok(onDatabase({"user", "class", "ann", "aa"}));
    ok(onDatabase(
        {"user", "rights", "ann", "--classification", "yes", "--drug", "YES", "--generic", "no"}));
    for (const auto& [args, message] :
         {std::pair{QStringList{"user", "rights", "ann"}, "needs at least one"},
          std::pair{QStringList{"user", "rights", "ann", "--drug", "maybe"}, "yes or no"}}) {
        const Outcome run = runTool(onDatabase(args));
        EXPECT_EQ(run.code, admin::UsageFault) << describe(args, run);
        EXPECT_TRUE(run.err.contains(QLatin1String(message))) << describe(args, run);
    }
    fails(onDatabase({"user", "rights", "nobody", "--drug", "yes"}),
          QStringLiteral("no user named \"nobody\""));

    auto c = empty->connect();
    EXPECT_EQ(current_user::findUser(*c, QStringLiteral("ann"))->rightsclass, QStringLiteral("AA"));
    const database::UserRights rights = database::ReadUserRights(*c, QStringLiteral("E50"));
    EXPECT_TRUE(rights.isClassification);
    EXPECT_TRUE(rights.isDrug);
    EXPECT_FALSE(rights.isGeneric);
    EXPECT_FALSE(rights.isOtherDetails);

    if (GetParam() == db::Engine::SQLite) {
        fails(onDatabase({"user", "disable", "ann"}), QStringLiteral("Only users of a database"));
        return;
    }
    ok(onDatabase({"user", "disable", "ann"}));
    EXPECT_FALSE(test_support::canLogIn(*c, QStringLiteral("ann"), QStringLiteral("first-secret")));
    ok(onDatabase({"user", "enable", "ann"}));
    EXPECT_TRUE(test_support::canLogIn(*c, QStringLiteral("ann"), QStringLiteral("first-secret")));
}

TEST_P(AdminTool, DemoAndImportItems) {
    EXPECT_TRUE(ok({QStringLiteral("demo"), target})
                    .out.contains(QStringLiteral("pharmacist / pharmacist-demo")));
    fails({QStringLiteral("demo"), target}, QStringLiteral("already holds a formulary"));

    auto c = empty->connect();
    auto itemCount = [&] {
        return c->query(QStringLiteral("SELECT COUNT(*) FROM inventory.tbinvmaster"))
            .field(0)
            .toInt();
    };
    const int before = itemCount();
    const QString bad = s.file(QStringLiteral("bad.csv"),
                               kItemHeader + "N1,New item,5 mg tablet,,,,\nN2,\"Unclosed,,,,,\n");
    fails(onDatabase({QStringLiteral("import-items"), bad}),
          QStringLiteral("bad.csv, line 3: a quoted field is not closed"));
    EXPECT_EQ(itemCount(), before);

    const QString good =
        s.file(QStringLiteral("good.csv"),
               kItemHeader + "N1,New item,5 mg tablet,,,,\n10010001,Propofol,1% 20 mL,,,,\n");
    EXPECT_TRUE(ok(onDatabase({QStringLiteral("import-items"), good}))
                    .out.contains(QStringLiteral("1 new, 1 updated")));
    EXPECT_EQ(itemCount(), before + 1);
}

TEST_P(AdminTool, GenerateFillsAnEmptyDatabaseOnly) {
    const Outcome run = ok({QStringLiteral("generate"), QStringLiteral("300"), target});
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("Generated 300 nodes"))) << run.out.toStdString();
    fails({QStringLiteral("generate"), QStringLiteral("300"), target},
          QStringLiteral("already holds a formulary"));
    auto c = empty->connect();
    EXPECT_EQ(
        c->query(QStringLiteral("SELECT COUNT(*) FROM inventory.tbFormularyNode")).field(0).toInt(),
        301);
}

namespace {

// What an audit line says, as the tests check it.
struct AuditLine {
    QString action;
    QString kind;
    QString name;
    QString before;
    QString after;
};

void expectAuditLines(const std::vector<QStringList>& records, const std::vector<AuditLine>& lines,
                      const QString& who) {
    ASSERT_EQ(records.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QStringList& r = records[i];
        const AuditLine& l = lines[i];
        SCOPED_TRACE(r.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(r.at(1), who);
        EXPECT_TRUE(r.at(2).contains(QSysInfo::machineHostName())) << r.at(2).toStdString();
        EXPECT_EQ(QStringList(r.mid(3, 2)) << r.at(7) << r.mid(8),
                  (QStringList{l.action, l.kind, l.name, l.before, l.after}));
    }
}

} // namespace

// Every command that changes something leaves its lines, as the tool's log-in
// (the system account on an embedded database); a refused one leaves none.
TEST_P(AdminTool, EveryChangingCommandIsAudited) {
    const bool server = GetParam() == db::Engine::PostgreSQL;
    init();
    const QString bobPassword = s.file(QStringLiteral("pw2"), "second-secret\n");
    const QString items = s.file(QStringLiteral("items.csv"),
                                 kItemHeader + "N1,New item,5 mg tablet,,,,\nN2,Other,,,,,\n");
    const QString changedItems =
        s.file(QStringLiteral("changed.csv"),
               kItemHeader + "N1,Renamed item,5 mg tablet,,,,\nN2,Other,,,,,\n");
    const QString noRights =
        QStringLiteral("Classification: No, Drug: No, Generic: No, Other Details: No");
    // An imported item's texts, one line each.
    const auto itemText = [](const char* name, const char* description) {
        return QStringLiteral("name: %1\ndescription: %2\nindication: \ndosage: \n"
                              "administration: \npreparation: ")
            .arg(QLatin1String(name), QLatin1String(description));
    };
    const QString user = QStringLiteral("user");
    const QString changed = QStringLiteral("user changed");
    const QString item = QStringLiteral("stock item");
    struct Step {
        QStringList args;
        std::vector<AuditLine> lines;
    };
    std::vector<Step> steps = {
        {{"user", "add", "bob", "--first-name", "Bob", "--last-name", "Jones", "--employee-code",
          "E-bob", "--class", "BB", "--password-file", password},
         {{"user added", user, "bob", {}, "Bob Jones (BJ), rights class BB"}}},
        {{"user", "passwd", "bob", "--password-file", bobPassword},
         {{changed, user, "bob", {}, "password set"}}},
        {{"user", "class", "bob", "AA"},
         {{changed, user, "bob", "rights class BB", "rights class AA"}}},
        {{"user", "admin", "bob", "yes"},
         {{changed, user, "bob", "administrator: No", "administrator: Yes"}}},
        {{"user", "admin", "bob", "yes"}, {}},
        {{"user", "class", "nobody", "BB"}, {}},
        {{"user", "rights", "bob", "--classification", "yes", "--drug", "yes"},
         {{"right changed", "user rights", "bob", noRights,
           "Classification: Yes, Drug: No, Generic: No, Other Details: No"},
          {"right changed", "user rights", "bob",
           "Classification: Yes, Drug: No, Generic: No, Other Details: No",
           "Classification: Yes, Drug: Yes, Generic: No, Other Details: No"}}},
        {{"import-items", items},
         {{"items imported", item, "New item", {}, itemText("New item", "5 mg tablet")},
          {"items imported", item, "Other", {}, itemText("Other", "")}}},
        {{"import-items", changedItems},
         {{"items imported", item, "Renamed item", itemText("New item", "5 mg tablet"),
           itemText("Renamed item", "5 mg tablet")}}},
    };
    steps.push_back({{"hospital", "set", "--name", "St Luke's", "--company", "St Luke's General",
                      "--address", "12 Harbour Road"},
                     {{"hospital record changed",
                       "hospital record",
                       "St Luke's",
                       {},
                       "St Luke's\nSt Luke's General\n12 Harbour Road"}}});
    if (server)
        steps.push_back(
            {{"user", "disable", "bob"}, {{"user disabled", user, "bob", {}, "log-in disabled"}}});
    if (server)
        steps.push_back(
            {{"user", "enable", "bob"}, {{changed, user, "bob", {}, "log-in enabled"}}});

    auto c = empty->connect();
    const QString tool = server
                             ? c->query(QStringLiteral("SELECT session_user")).field(0).toString()
                             : database::audit::systemAccount();
    std::size_t seen = audit().size();
    EXPECT_GE(seen, 2u) << "init adds the administrator and gives the rights";
    for (const Step& step : steps) {
        SCOPED_TRACE(step.args.join(QLatin1Char(' ')).toStdString());
        runTool(onDatabase(step.args));
        const std::vector<QStringList> all = audit();
        expectAuditLines({all.begin() + qsizetype(seen), all.end()}, step.lines, tool);
        seen = all.size();
    }

    // A change through the program's own component is bob's, and --user finds it.
    auto bob = test_support::logIn(target, QStringLiteral("bob"), QStringLiteral("second-secret"));
    QString key = QStringLiteral("_1");
    ASSERT_TRUE(bob->formulary.Classifications.AddClassification(
        formulary_data::NodeFormularyObject::RootIdentity(), key, QStringLiteral("Vitamins"), 0));
    expectAuditLines(audit({QStringLiteral("--user"), QStringLiteral("BOB")}),
                     {{"add", "classification", "Vitamins", {}, "Vitamins"}},
                     QStringLiteral("bob"));
    EXPECT_EQ(audit({QStringLiteral("--user"), tool}).size(), seen);
}

namespace {

// An audit line written as a change of that moment would have written it.
void addAuditLine(db::Connection& c, const QDateTime& when, const QStringList& values) {
    c.execute(QStringLiteral("INSERT INTO inventory.tbAudit (changed_at, login_name, workstation,"
                             " action, entry_kind, entry_id, node_key, entry_name, before_value,"
                             " after_value) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              QVariantList{when.toMSecsSinceEpoch()} + QVariantList(values.begin(), values.end()));
}

QDateTime at(const char* localTime) {
    return QDateTime::fromString(QLatin1String(localTime), Qt::ISODateWithMs);
}

} // namespace

// --since takes its day from the start, --until its day whole, a time up to
// (not including) it; the CSV gives back every value exactly.
TEST_P(AdminTool, AuditFiltersAndCsvKeepValuesExact) {
    init();
    auto c = empty->connect();
    const QStringList a = {"ann", "ws-1 (10.0.0.5)", "rename", "classification", "7",
                           "_1",  "Pain, fever",     "Pain",   "Pain, fever"};
    const QStringList b = {"bob", "ws-2", "details saved",  "other details",     "12",
                           "",    "Zinc", "He said \"no\"", "line one\nline two"};
    const QStringList c2 = {"ann",  "ws-1",      "rename", "generic name", "13",
                            "_2.1", "Étoposide", "=1+2",   "@SUM(A1) ™ 💊"};
    const QStringList d = {"bob", "ws-2",     "add", "classification", "8",
                           "_2",  "Vitamins", "",    "Vitamins"};
    const std::vector<std::pair<QDateTime, QStringList>> lines = {
        {at("2024-03-09T23:59:59.999"), a},
        {at("2024-03-10T00:00:00.000"), b},
        {at("2024-03-10T23:59:59.999"), c2},
        {at("2024-03-11T00:00:00.000"), d},
    };
    for (const auto& [when, values] : lines)
        addAuditLine(*c, when, values);

    // The CSV has the time to the second, with its offset, and the rest as stored.
    const std::vector<QStringList> all = audit({QStringLiteral("--until"), "2024-03-11"});
    ASSERT_EQ(all.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(all[i].mid(1), lines[i].second);
        const QDateTime when = QDateTime::fromString(all[i].at(0), Qt::ISODate);
        EXPECT_EQ(when.toMSecsSinceEpoch(), lines[i].first.toMSecsSinceEpoch() / 1000 * 1000)
            << all[i].at(0).toStdString();
    }

    struct Filter {
        QStringList options;
        std::vector<QStringList> expected;
    };
    const std::vector<Filter> filters = {
        {{"--until", "2024-03-09"}, {a}},
        {{"--since", "2024-03-10", "--until", "2024-03-10"}, {b, c2}},
        {{"--since", "2024-03-11", "--until", "2024-03-11"}, {d}},
        {{"--since", "2024-03-10", "--until", "2024-03-11", "--user", " Ann "}, {c2}},
        {{"--since", "2024-03-10T00:00:00", "--until", "2024-03-10T23:59:59"}, {b}},
        {{"--since", "2024-03-09T23:59:59", "--until", "2024-03-10T00:00"}, {a}},
        {{"--until", "2024-03-11", "--user", "nobody"}, {}},
    };
    for (const Filter& f : filters) {
        SCOPED_TRACE(f.options.join(QLatin1Char(' ')).toStdString());
        std::vector<QStringList> shown;
        for (const QStringList& record : audit(f.options))
            shown.push_back(record.mid(1));
        EXPECT_EQ(shown, f.expected);
    }

    // A file gets the same text after a byte-order mark.
    const QString file = s.path(QStringLiteral("audit.csv"));
    EXPECT_EQ(ok(onDatabase({"audit", "--until", "2024-03-11", "--csv", file})).out,
              QStringLiteral("Wrote 4 audit lines to %1.\n").arg(file));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(auditRecords(bytes), all);
    fails(onDatabase({"audit", "--csv", s.path(QStringLiteral("missing/audit.csv"))}),
          QStringLiteral("Cannot write"));
}

// The table keeps each value in its column: line breaks as " · ", long
// values wrapped within the column.
TEST_P(AdminTool, AuditTableKeepsItsColumns) {
    init();
    EXPECT_EQ(ok(onDatabase({"audit", "--until", "2024-01-01"})).out,
              QStringLiteral("No changes recorded.\n"));
    auto c = empty->connect();
    const QString longName = QStringLiteral("Amoxicillin and clavulanic acid 875 mg/125 mg "
                                            "film-coated tablets for adults");
    addAuditLine(*c, at("2024-03-10T08:30:05"),
                 {"ann", "ws-1", "rename", "generic name", "13", "_2.1", "Amoxicillin",
                  "Amoxicillin", longName});
    addAuditLine(
        *c, at("2024-03-10T08:31:00"),
        {"bob", "ws-2", "details saved", "other details", "12", "", "Zinc", "first\nsecond", "x"});
    const QStringList out = ok(onDatabase({"audit", "--until", "2024-03-10"}))
                                .out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(out.size(), 3);
    EXPECT_EQ(out.at(0).simplified(),
              QStringLiteral("WHEN WHO WORKSTATION WHAT KIND ENTRY BEFORE AFTER"));
    EXPECT_TRUE(out.at(1).startsWith(QStringLiteral("2024-03-10 08:30:05 ann")));
    EXPECT_TRUE(out.last().contains(QStringLiteral("12 Zinc")));
    EXPECT_TRUE(out.last().contains(QStringLiteral("first \u00b7 second")));
    // Every line keeps the columns before AFTER within their width, and the
    // AFTER column holds the long value whole, wrapped.
    const qsizetype after = out.at(0).indexOf(QStringLiteral("AFTER"));
    QStringList pieces;
    for (const QString& line : out.mid(1)) {
        EXPECT_EQ(line.at(after - 1), QLatin1Char(' ')) << line.toStdString();
        EXPECT_LE(line.size() - after, 30) << line.toStdString();
        pieces << line.mid(after);
    }
    pieces.removeLast(); // bob's "x"
    EXPECT_EQ(pieces.join(QLatin1Char(' ')), longName);
}

// On a server the server decides what a user reads: a user who is no
// administrator sees their own user lines, not another user's.
TEST_P(AdminTool, AuditReadsWhatTheServerLetsTheUserRead) {
    if (GetParam() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "row-level rules exist only on a server";
    init();
    for (const char* name : {"ann", "carl"})
        ok(onDatabase({"user", "add", name, "--first-name", name, "--last-name", "Lee",
                       "--employee-code", QStringLiteral("E-%1").arg(QLatin1String(name)),
                       "--password-file", password}));
    const auto names = [](const std::vector<QStringList>& records) {
        QStringList shown;
        for (const QStringList& record : records)
            shown << record.at(7);
        return shown;
    };
    EXPECT_TRUE(names(audit()).contains(QStringLiteral("carl")));
    const Outcome asAnn = ok({"audit", "--csv", "-", "--database", asUser(QStringLiteral("ann"))});
    EXPECT_EQ(names(auditRecords(asAnn.out.toUtf8())), QStringList{QStringLiteral("ann")});
}

TEST_P(AdminTool, RestrictionCategoriesAreKeptAndOneInUseStays) {
    init();
    EXPECT_TRUE(ok(onDatabase({"restriction", "list"}))
                    .out.startsWith("No restriction categories are kept"));
    EXPECT_EQ(ok(onDatabase({"restriction", "add", " Specialist "})).out,
              QStringLiteral("Added the restriction category \"Specialist\".\n"));
    ok(onDatabase({"restriction", "add", "Outpatient only"}));
    fails(onDatabase({"restriction", "add", "SPECIALIST"}),
          QStringLiteral("A restriction category \"SPECIALIST\" exists already."));
    ok(onDatabase({"restriction", "rename", "specialist", "Specialist only"}));
    fails(onDatabase({"restriction", "rename", "Named patient", "X"}),
          QStringLiteral("There is no restriction category \"Named patient\"."));
    EXPECT_EQ(ok(onDatabase({"restriction", "list"})).out,
              QStringLiteral("Outpatient only\nSpecialist only\n"));

    auto c = empty->connect();
    const QVariant generic = c->query(QStringLiteral("INSERT INTO inventory.tbforgeneric"
                                                     " (genericname, name_folded) VALUES"
                                                     " ('Vancomycin', 'vancomycin')"
                                                     " RETURNING GenericID"))
                                 .field(0);
    c->execute(QStringLiteral("INSERT INTO inventory.tbFormularyStatus (GenericID, status,"
                              " RestrictionID, decided_on) SELECT ?, 'Restricted', RestrictionID,"
                              " '2026-11-04' FROM inventory.tbRestriction"
                              " WHERE RestrictionName = 'Specialist only'"),
               {generic});
    fails(onDatabase({"restriction", "remove", "Specialist only"}),
          QStringLiteral("The restriction category \"Specialist only\" is in use"));
    ok(onDatabase({"restriction", "remove", "Outpatient only"}));
    EXPECT_EQ(ok(onDatabase({"restriction", "list"})).out, QStringLiteral("Specialist only\n"));
    const auto lines = audit();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const QStringList& l) {
                                return l.value(4) == QLatin1String("restriction category");
                            }),
              4);
}

TEST_P(AdminTool, HospitalShowAndSet) {
    init();
    EXPECT_TRUE(ok(onDatabase({"hospital", "show"})).out.startsWith("No hospital record is kept"));
    ok(onDatabase(
        {"hospital", "set", "--company", "St Luke's General", "--address", "12 Harbour"}));
    ok(onDatabase({"hospital", "set", "--name", " St Luke's "}));
    EXPECT_EQ(ok(onDatabase({"hospital", "show"})).out,
              QStringLiteral("Name:     St Luke's\nCompany:  St Luke's General\n"
                             "Address:  12 Harbour\n"));
}

namespace {

// Adds classifications, each with its node in one transaction, on a
// connection of its own, until told to stop: a backup taken meanwhile holds
// each one whole or not at all.
class Writer {
public:
    explicit Writer(const QString& target)
        : m_thread([this, target] {
              try {
                  db::Connection c(db::Target::parse(target));
                  c.open();
                  for (int i = 1; !m_stop; ++i) {
                      const QString name = QStringLiteral("Written %1").arg(i);
                      db::Transaction t(c);
                      const QVariant id =
                          c.query(QStringLiteral("INSERT INTO inventory.tbForClassification"
                                                 " (ClassificationName, name_folded) VALUES (?, ?)"
                                                 " RETURNING ClassificationID"),
                                  {name, name.toLower()})
                              .field(0);
                      c.execute(QStringLiteral("INSERT INTO inventory.tbFormularyNode (Node_Key,"
                                               " Node_Parent, Node_Level, node_type,"
                                               " ClassificationID, NodeName, name_folded)"
                                               " VALUES (?, '_0', 1, '1', ?, ?, ?)"),
                                {QStringLiteral("_%1").arg(i), id, name, name.toLower()});
                      t.commit();
                      ++m_written;
                  }
              } catch (const std::exception& e) {
                  m_error = e.what();
              }
          }) {}
    ~Writer() { stop(); }

    int written() const { return m_written; }
    // Stops and answers the error that ended the writing early, if any.
    std::string stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_error;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_written{0};
    std::string m_error;
    std::thread m_thread;
};

} // namespace

// A backup taken while another connection writes restores into a database
// that passes check, with its users, their passwords and the hospital record;
// a restore over a database needs --replace, and is audited.
TEST_P(AdminTool, BackupAndRestoreRoundTripWhileAnotherConnectionWrites) {
    const bool server = GetParam() == db::Engine::PostgreSQL;
    init();
    ok(onDatabase(
        {"hospital", "set", "--company", "St Luke's General", "--address", "12 Harbour"}));
    const QString file = s.path(QStringLiteral("formulary.tar"));
    int before = 0;
    {
        Writer writer(target);
        while (writer.written() < 5)
            QThread::msleep(5);
        before = writer.written();
        const Outcome made = ok({"backup", target, file});
        EXPECT_TRUE(made.out.contains(QStringLiteral("into ") + file)) << made.out.toStdString();
        EXPECT_EQ(made.out.contains(QStringLiteral("password verifiers came along")), server);
        while (writer.written() < before + 5)
            QThread::msleep(5);
        EXPECT_EQ(writer.stop(), std::string());
    }
    EXPECT_EQ(QFileInfo(file).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    QString restored = s.path(QStringLiteral("restored"));
    if (server) {
        fails({"restore", file, s.path(QStringLiteral("folder"))}, "backup of a database server");
        restored = target;
        auto c = empty->connect();
        database::dropFormulary(*c);
    } else {
        fails({"restore", file, "postgresql://localhost/x"}, "backup of an embedded database");
    }
    EXPECT_TRUE(ok({"restore", file, restored}).out.contains(QStringLiteral("passed every check")));
    fails({"restore", file, restored}, "restore with --replace to replace it");
    ok({"restore", file, restored, "--replace"});

    db::Connection c(db::Target::parse(restored));
    c.open();
    const int classifications =
        c.query(QStringLiteral("SELECT COUNT(*) FROM inventory.tbForClassification"))
            .field(0)
            .toInt();
    EXPECT_GE(classifications, before) << "changes that were only in the write-ahead log";
    EXPECT_TRUE(ok({"check", restored}).out.endsWith(QStringLiteral(" passed every check.\n")));
    EXPECT_TRUE(test_support::canLogIn(c, QStringLiteral("admin"), QStringLiteral("first-secret")));
    EXPECT_EQ(database::readHospital(c)->company, QStringLiteral("St Luke's General"));
    const std::vector<database::audit::Line> lines = database::audit::trail(c, {}, {});
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().action, QStringLiteral("database restored"));
    EXPECT_EQ(lines.back().kind, QStringLiteral("database"));
    EXPECT_TRUE(lines.back().after.startsWith(QStringLiteral("formulary.tar, a backup of ")));
}

// Check names each finding and fails on any.
TEST_P(AdminTool, CheckFindsOrphansDuplicatesAndMissingGrants) {
    init();
    EXPECT_TRUE(ok({"check", target}).out.endsWith(QStringLiteral(" passed every check.\n")));
    auto c = empty->connect();
    const QVariant lost =
        c->query(QStringLiteral("INSERT INTO inventory.tbForClassification (ClassificationName,"
                                " name_folded) VALUES ('Lost', 'lost') RETURNING ClassificationID"))
            .field(0);
    c->execute(QStringLiteral("INSERT INTO inventory.tbforgeneric (genericname, name_folded)"
                              " VALUES ('Zinc', 'zinc'), ('ZINC', 'zinc')"));
    QStringList expected = {
        QStringLiteral("orphan: classification %1 \"Lost\" has no place in the tree")
            .arg(lost.toString()),
        QStringLiteral("duplicate: 2 generic names are named \"ZINC\"")};
    if (GetParam() == db::Engine::PostgreSQL) {
        const QString users = database::server_roles::usersGroup(*c);
        c->execute(QStringLiteral("REVOKE SELECT ON inventory.tbforgeneric FROM %1").arg(users));
        expected << QStringLiteral("grant: %1 cannot read inventory.tbforgeneric").arg(users);
    }
    const Outcome run = runTool({"check", target});
    EXPECT_EQ(run.code, admin::Failed);
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), expected.size() + 1) << run.out.toStdString();
    EXPECT_EQ(lines.mid(0, expected.size()), expected);
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(": %1 findings.").arg(expected.size())));
}

// The item lists read a search table kept in step by triggers, whose own
// ids a VACUUM does not renumber: check finds a search table that holds
// other rows than the item master, and upgrade fills it anew.
TEST_P(AdminTool, CheckFindsASearchIndexOutOfStepAndUpgradeMendsIt) {
    init();
    auto c = empty->connect();
    for (const char* id : {"A1", "A2", "A3"})
        c->execute(QStringLiteral("INSERT INTO inventory.tbinvmaster (itemid, itemname,"
                                  " name_folded, description_folded)"
                                  " VALUES (?, 'Ambroxol', 'ambroxol', '')"),
                   {QLatin1String(id)});
    formulary_data::Formulary formulary;
    ASSERT_TRUE(formulary.Connect(target));
    if (GetParam() == db::Engine::SQLite) {
        // As a VACUUM that renumbers rows: no trigger watches the rowid.
        c->execute(QStringLiteral("UPDATE inventory.tbinvmaster SET rowid = rowid + 10"));
        EXPECT_EQ(formulary.Generics.OtherDrugs(0, 1, QStringLiteral("ambro"), 0).recordCount(), 3);
    }
    c->execute(QStringLiteral("DELETE FROM inventory.tbItemSearch WHERE itemid = 'A2'"));
    EXPECT_EQ(formulary.Generics.OtherDrugs(0, 1, QStringLiteral("ambro"), 0).recordCount(), 2);

    const Outcome run = runTool({"check", target});
    EXPECT_EQ(run.code, admin::Failed);
    EXPECT_TRUE(run.out.startsWith(QStringLiteral(
        "index: the search index of inventory.tbinvmaster names other rows than the table holds")))
        << run.out.toStdString();
    EXPECT_TRUE(
        ok({"upgrade", target})
            .out.contains(QStringLiteral("Filled the search index of inventory.tbinvmaster")));
    EXPECT_TRUE(ok({"check", target}).out.endsWith(QStringLiteral(" passed every check.\n")));
    EXPECT_EQ(formulary.Generics.OtherDrugs(0, 1, QStringLiteral("ambro"), 0).recordCount(), 3);
}

// What the one CSV writer writes, the reader reads back unchanged, whichever
// record comes first (the reader takes the separator from the first line).
TEST(FormularyCsv, WhatTheWriterWritesTheReaderReadsBack) {
    const std::vector<QStringList> records = {
        {"plain", "with, comma", "with; semicolon", "with\ttab", "say \"when\""},
        {"two\nlines", "\"quoted start", "", QStringLiteral("Ærzte café 日本 ✓"), "end;"},
        {"a,b;c", "'single'", " ", "=1+2", "x"},
    };
    for (std::size_t first = 0; first < records.size(); ++first) {
        QString text;
        for (std::size_t i = 0; i < records.size(); ++i)
            text += database::csvRecord(records[(first + i) % records.size()]);
        const std::vector<database::CsvRecord> read =
            database::parseCsv(text.toUtf8(), QStringLiteral("t.csv"));
        ASSERT_EQ(read.size(), records.size()) << text.toStdString();
        for (std::size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(read[i].fields, records[(first + i) % records.size()]);
    }
}

namespace {

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

int countOf(db::Connection& c, const char* table) {
    return c.query(QStringLiteral("SELECT COUNT(*) FROM inventory.%1").arg(QLatin1String(table)))
        .field(0)
        .toInt();
}

// How much of a formulary is stored, table by table.
QList<int> stored(db::Connection& c) {
    QList<int> counts;
    for (const char* table : {"tbForClassification", "tbforgeneric", "tbinvmaster",
                              "tbFormularyNode", "tbFormularyOtherDetails", "tbAudit"})
        counts << countOf(c, table);
    return counts;
}

const QByteArray kFormularyHeader = "class1,class2,genericname,itemid,name,description,"
                                    "indication,dosage,administration,preparation,otherdetails\n";

} // namespace

// Statuses of a generic name and of stock items, one of them restricted to
// a category, for a file to carry.
void decideSome(db::Connection& c) {
    using namespace database::formulary_status;
    // The demo keeps the category already.
    ASSERT_NE(addRestriction(c, QStringLiteral("Specialist only")), CategoryResult::Invalid);
    const QVariant generic =
        c.query(QStringLiteral("SELECT GenericID FROM inventory.tbFormularyNode"
                               " WHERE node_type = '2' ORDER BY Node_Key"))
            .field(0);
    const QStringList items = [&] {
        const db::Recordset rs =
            c.query(QStringLiteral("SELECT itemid FROM inventory.tbinvmaster ORDER BY itemid"));
        return QStringList{rs.value(0, 0).toString(), rs.value(rs.recordCount() - 1, 0).toString()};
    }();
    const QDate decided(2026, 11, 4);
    ASSERT_TRUE(store(c, database::Entry::GenericName, generic,
                      {Status::Restricted,
                       QStringLiteral("Specialist only"),
                       {},
                       decided,
                       QStringLiteral("Pain team, \"on call\""),
                       QStringLiteral("P&T 11/2026")}));
    ASSERT_TRUE(store(c, database::Entry::Drug, items[0],
                      {Status::UnderReview, {}, QDate(2027, 3, 1), decided, {}, {}}));
    ASSERT_TRUE(store(c, database::Entry::Drug, items[1],
                      {Status::Withdrawn, {}, {}, decided, QStringLiteral("Shortage"), {}}));
}

// Export, import into an empty database, export again: the same file, on the
// demo formulary and on a generated one of 10,000 nodes, with their ATC codes
// and a few statuses. (On a server the tests' databases are one, emptied for
// each.)
TEST_P(AdminTool, FormularyRoundTripsThroughAnEmptyDatabase) {
    const std::vector<QStringList> fills = {{QStringLiteral("demo")},
                                            {QStringLiteral("generate"), QStringLiteral("10000")}};
    for (const QStringList& fill : fills) {
        SCOPED_TRACE(fill.join(QLatin1Char(' ')).toStdString());
        const QString first = s.path(QStringLiteral("first.csv"));
        const QString second = s.path(QStringLiteral("second.csv"));
        QList<int> sourceCounts;
        {
            test_support::TestDatabase source(GetParam(), false);
            ok(QStringList(fill) << source.target());
            auto from = source.connect();
            decideSome(*from);
            ok({QStringLiteral("export-formulary"), source.target(), first});
            sourceCounts = stored(*from).mid(0, 5)
                           << countOf(*from, "tbGenericAtc") << countOf(*from, "tbFormularyStatus");
        }
        test_support::TestDatabase fresh(GetParam());
        ok({QStringLiteral("restriction"), QStringLiteral("add"), QStringLiteral("Specialist only"),
            QStringLiteral("--database"), fresh.target()});
        const Outcome imported = ok({QStringLiteral("import-formulary"), fresh.target(), first});
        EXPECT_TRUE(imported.err.isEmpty()) << imported.err.toStdString();
        ok({QStringLiteral("export-formulary"), fresh.target(), second});
        const QByteArray before = fileBytes(first);
        EXPECT_GT(before.count('\n'), 30);
        EXPECT_TRUE(before == fileBytes(second));
        EXPECT_TRUE(imported.out.contains(QStringLiteral("statuses: saved for 3 generic names"
                                                         " and stock items")))
            << imported.out.toStdString();
        auto to = fresh.connect();
        const QList<int> once = stored(*to);
        EXPECT_EQ(once.mid(0, 5) << countOf(*to, "tbGenericAtc")
                                 << countOf(*to, "tbFormularyStatus"),
                  sourceCounts);
        EXPECT_GT(sourceCounts[5], 0);
        // The same file again changes nothing.
        const Outcome again = ok({QStringLiteral("import-formulary"), fresh.target(), first});
        EXPECT_TRUE(again.out.contains(QStringLiteral("drugs: 0 added, 0 placed, 0 moved, 0 left")))
            << again.out.toStdString();
        EXPECT_TRUE(again.out.contains(QStringLiteral("ATC codes: saved for 0 generic names\n"
                                                      "  statuses: saved for 0")))
            << again.out.toStdString();
        EXPECT_EQ(stored(*to).mid(0, 5), once.mid(0, 5));
    }
}

// A bad row anywhere refuses the whole file, naming its line and why; a user's
// log-in on a server may not import.
TEST_P(AdminTool, FormularyImportRefusesABadFileWhole) {
    ok({QStringLiteral("demo"), target});
    const QByteArray good = "Cardio,Beta,NewGeneric,NEW1,New item,5 mg,,,,,\n";
    struct Case {
        QByteArray body;
        QString message;
    };
    const std::vector<Case> cases = {
        {good + "Cardio,Beta,Gen A,,,,,,,,\nRenal,,GEN A,,,,,,,,\n",
         "line 4: the generic name \"GEN A\" is placed under Renal here and under Cardio > Beta"
         " on line 3"},
        {good + ",Beta,Gen B,,,,,,,,\n", "line 3: class1 is empty while class2 holds \"Beta\""},
        {good + "Cardio,,Gen C,NOSUCH,,,,,,,\n",
         "line 3: the stock item NOSUCH is not stored and the row gives no name"},
        {good + "Cardio,,Gen D,NEW1,,,,,,,\n", "line 3: the itemid NEW1 is given twice (first on"
                                               " line 2)"},
        {good + "Cardio,,Gen E\n", "line 3: 3 fields where the header has 11"},
        {good + "Cardio,,,NEW2,Item,,,,,,\n", "line 3: the stock item NEW2 is placed under"
                                              " classifications but no generic name"},
        {good + ",,Gen F,NEW3,Item,,,,,,\n", "line 3: the stock item NEW3 is placed under the"
                                             " generic name \"Gen F\", which needs its"
                                             " classifications"},
        {good + "Cardio,,Gen G,,,,,,,,one\nCardio,,Gen G,,,,,,,,two\n",
         "line 4: the other details of the generic name \"Gen G\" differ from those on line 3"},
        {good + "Cardio,,Gen H,NEW4,,5 mg,,,,,\n", "line 3: the name of the stock item NEW4 is"
                                                   " empty"},
        {good + "Caf\xE9,,Gen I,,,,,,,,\n", "line 3: byte 4 of the line (0xE9) is not UTF-8"},
        {good + QByteArray(101, 'x') + ",,,,,,,,,,\n", "line 3: the class1 is longer than 100"},
    };
    auto c = empty->connect();
    const QList<int> before = stored(*c);
    for (const Case& k : cases) {
        const QString file = s.file(QStringLiteral("bad.csv"), kFormularyHeader + k.body);
        fails({QStringLiteral("import-formulary"), target, file}, k.message);
        EXPECT_EQ(stored(*c), before);
    }
    fails({QStringLiteral("import-formulary"), target,
           s.file(QStringLiteral("header.csv"), "class1,itemid,name\nA,B,C\n")},
          QStringLiteral("header.csv, line 1: the header lacks the column \"genericname\""));
    if (GetParam() == db::Engine::PostgreSQL) {
        db::Target admin = db::Target::parse(target);
        admin.user = QStringLiteral("admin");
        admin.password = QStringLiteral("admin-demo");
        fails({QStringLiteral("import-formulary"), admin.url(),
               s.file(QStringLiteral("good.csv"), kFormularyHeader + good)},
              QStringLiteral("with the log-in that owns the formulary database"));
    }
    EXPECT_EQ(stored(*c), before);
}

// ATC codes and statuses in a formulary file and an item file: stored and
// audited; a file that gives what is no code or no decision is refused whole.
TEST_P(AdminTool, FilesCarryAtcCodesAndStatusesAndBadOnesAreRefused) {
    init();
    ok(onDatabase({"restriction", "add", "Specialist only"}));
    const QByteArray header = "class1,genericname,itemid,name,atccodes,genericstatus,"
                              "genericrestriction,genericreviewby,genericdecidedon,"
                              "formularystatus,formularydecidedon,formularynote\n";
    const QByteArray good = "Analgesics,Paracetamol,P1,Paracetamol 500 mg,n02be01 N02BE51,"
                            "restricted,Specialist only,,2026-11-04,,,\n"
                            "Analgesics,Paracetamol,P2,Paracetamol 1 g,N02BE01 N02BE51,"
                            "restricted,Specialist only,,2026-11-04,Withdrawn,2026-12-01,"
                            "Shortage\n";
    struct Case {
        QByteArray body;
        const char* message;
    };
    const Case cases[] = {
        {"Analgesics,Ibuprofen,,,M01AE1,,,,,,,\n",
         "line 2: in atccodes, \"M01AE1\" is not an ATC code"},
        {"Analgesics,Ibuprofen,,,,Gone,,,2026-11-04,,,\n",
         "line 2: in genericstatus, the status \"Gone\" is none of Formulary, Restricted"},
        {"Analgesics,Ibuprofen,,,,Under review,,,2026-11-04,,,\n",
         "line 2: in genericstatus, the status is Under review: Please enter the date by which"},
        {"Analgesics,Ibuprofen,,,,Withdrawn,,,4/11/2026,,,\n",
         "line 2: in genericstatus, the date \"4/11/2026\" is not a day written yyyy-mm-dd"},
        {"Analgesics,Ibuprofen,,,,Restricted,Named patient,,2026-11-04,,,\n",
         "line 2: the restriction category \"Named patient\" is not kept"},
        {"Analgesics,,,,N02,,,,,,,\n", "line 2: the row gives ATC codes or a status for a"
                                       " generic name but no genericname"},
        {good + "Analgesics,Paracetamol,P3,Paracetamol 250 mg,N02BE01,,,,,,,\n",
         "line 4: the ATC codes or the status of the generic name \"Paracetamol\" differ from"
         " those on line 2"},
    };
    auto c = empty->connect();
    const QList<int> before = stored(*c);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        fails({QStringLiteral("import-formulary"), target,
               s.file(QStringLiteral("bad.csv"), header + k.body)},
              QLatin1String(k.message));
        EXPECT_EQ(stored(*c), before);
    }

    const Outcome imported = ok({QStringLiteral("import-formulary"), target,
                                 s.file(QStringLiteral("good.csv"), header + good)});
    EXPECT_TRUE(imported.out.contains(QStringLiteral("ATC codes: saved for 1 generic names")))
        << imported.out.toStdString();
    EXPECT_TRUE(imported.out.contains(QStringLiteral("statuses: saved for 2 generic names")));
    const db::Recordset generic = c->query(QStringLiteral(
        "SELECT GenericID FROM inventory.tbforgeneric WHERE genericname = 'Paracetamol'"));
    EXPECT_EQ(database::atc_codes::read(*c, generic.field(0).toLongLong()),
              (QStringList{QStringLiteral("N02BE01"), QStringLiteral("N02BE51")}));
    using database::formulary_status::Status;
    EXPECT_EQ(database::formulary_status::read(*c, database::Entry::GenericName, generic.field(0))
                  .restriction,
              QStringLiteral("Specialist only"));
    EXPECT_EQ(
        database::formulary_status::read(*c, database::Entry::Drug, QStringLiteral("P2")).note,
        QStringLiteral("Shortage"));

    // An item file gives the items' statuses; one the same as stored is no change.
    const Outcome items = ok(onDatabase(
        {"import-items",
         s.file("items.csv", "itemid,name,formularystatus,formularyreviewby,formularydecidedon,"
                             "formularynote,status\n"
                             "P1,Paracetamol 500 mg,Under review,2027-03-01,2026-11-04,,active\n"
                             "P2,Paracetamol 1 g,Withdrawn,,2026-12-01,Shortage,active\n")}));
    EXPECT_TRUE(items.out.contains(QStringLiteral("Formulary statuses saved for 1 stock items")))
        << items.out.toStdString();
    EXPECT_EQ(
        database::formulary_status::read(*c, database::Entry::Drug, QStringLiteral("P1")).reviewBy,
        QDate(2027, 3, 1));
    fails(
        onDatabase({"import-items", s.file("bad-items.csv", "itemid,name,formularystatus\n"
                                                            "P1,Paracetamol 500 mg,Withdrawn\n")}),
        QStringLiteral(
            "line 2: in formularystatus, the status is Withdrawn: Please enter the date of the"
            " committee's decision."));
    std::vector<QStringList> changes;
    for (const QStringList& line : audit())
        if (line.value(3) == QLatin1String("ATC codes changed") ||
            line.value(3) == QLatin1String("status changed"))
            changes.push_back({line.value(3), line.value(4)});
    EXPECT_EQ(changes.size(), 4u); // codes and status of the generic name, P2, then P1
}

// Stored entries are found by name as the program matches (letter case aside)
// and stay where they are unless --move; --dry-run changes nothing.
TEST_P(AdminTool, FormularyImportMatchesAndMovesOnlyWhenAsked) {
    init();
    ok({QStringLiteral("import-formulary"), target,
        s.file(QStringLiteral("start.csv"),
               kFormularyHeader + "Cardiology,Beta blockers,Atenolol,A1,Tenormin,50 mg,,,,,"
                                  "Check pulse\n"
                                  "Cardiology,Beta blockers,Atenolol,A2,Atenolol,25 mg,,,,,"
                                  "Check pulse\n")});
    const QString moved =
        s.file(QStringLiteral("moved.csv"), "Class1;CLASS2;GenericName;ItemID;Stock\n"
                                            "cardiology;Hypertension;ATENOLOL;A1;active\n"
                                            "Renal;;Furosemide;;active\n");
    auto c = empty->connect();
    const auto parentOf = [&](const char* where) {
        return c
            ->query(QStringLiteral("SELECT p.NodeName FROM inventory.tbFormularyNode n JOIN"
                                   " inventory.tbFormularyNode p ON p.Node_Key = n.Node_Parent"
                                   " WHERE %1")
                        .arg(QLatin1String(where)))
            .field(0)
            .toString();
    };
    const QList<int> before = stored(*c);
    const Outcome dry = ok({QStringLiteral("import-formulary"), target, moved,
                            QStringLiteral("--dry-run"), QStringLiteral("--move")});
    EXPECT_TRUE(dry.out.contains(QStringLiteral("nothing was changed"))) << dry.out.toStdString();
    EXPECT_TRUE(dry.out.contains(QStringLiteral("classifications: 2 added, 1 in place")));
    EXPECT_TRUE(dry.out.contains(QStringLiteral("generic names: 1 added, 0 placed, 1 moved")));
    EXPECT_TRUE(dry.err.contains(
        QStringLiteral(
            "formulary-admin: warning: %1, line 1: the column \"Stock\" is not a formulary column")
            .arg(moved)))
        << dry.err.toStdString();
    EXPECT_EQ(stored(*c), before);

    const Outcome left = ok({QStringLiteral("import-formulary"), target, moved});
    EXPECT_TRUE(left.out.contains(QStringLiteral(
        "line 2: the generic name \"Atenolol\" stays under Cardiology > Beta blockers; the file"
        " places it under Cardiology > Hypertension (--move moves it).")))
        << left.out.toStdString();
    EXPECT_EQ(parentOf("n.itemid = 'A1'"), QStringLiteral("Atenolol"));
    EXPECT_EQ(parentOf("n.node_type = '2' AND n.NodeName = 'Atenolol'"),
              QStringLiteral("Beta blockers"));

    const Outcome move =
        ok({QStringLiteral("import-formulary"), target, moved, QStringLiteral("--move")});
    EXPECT_TRUE(move.out.contains(QStringLiteral("generic names: 0 added, 0 placed, 1 moved")))
        << move.out.toStdString();
    // The generic name takes both its drugs along, the one the file left out too.
    EXPECT_EQ(parentOf("n.node_type = '2' AND n.NodeName = 'Atenolol'"),
              QStringLiteral("Hypertension"));
    EXPECT_EQ(parentOf("n.itemid = 'A1'"), QStringLiteral("Atenolol"));
    EXPECT_EQ(parentOf("n.itemid = 'A2'"), QStringLiteral("Atenolol"));
    EXPECT_EQ(countOf(*c, "tbForClassification"), 4);
    const std::vector<QStringList> lines = audit();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].mid(3, 2),
              (QStringList{QStringLiteral("move"), QStringLiteral("generic name")}));
    EXPECT_EQ(lines.back().mid(3, 2),
              (QStringList{QStringLiteral("formulary imported"), QStringLiteral("database")}));
    EXPECT_EQ(lines.back().at(7), moved);
    EXPECT_TRUE(lines.back().at(9).startsWith(
        QStringLiteral("classifications: 0 added, 3 in place; generic names: 0 added")))
        << lines.back().at(9).toStdString();
    ok({QStringLiteral("check"), target});
}

INSTANTIATE_TEST_SUITE_P(Engines, AdminTool, testing::ValuesIn(test_support::engines()),
                         test_support::engineName);
