#include "platform/db/db_error.h"
#include "platform/db/pg_connection.h"
#include "platform/db/transaction.h"
#include "support/test_database.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <vector>

using test_support::EngineTest;

namespace {

class DataLayer : public EngineTest {};

const QStringList kHostileNames = {
    QStringLiteral("Children's Paracetamol"), QStringLiteral("O'Brien's \"test\"; DROP TABLE x;--"),
    QStringLiteral("Étoposide ÄÖÜ ß"),        QStringLiteral("100% _pure_ \\ back\\slash"),
    QStringLiteral("?, :name, $1"),
};

qint64 addGeneric(db::Connection& c, const QString& name) {
    return c
        .query(QStringLiteral("INSERT INTO inventory.tbforgeneric (genericname, name_folded)"
                              " VALUES (?, ?) RETURNING GenericID"),
               {name, name.toLower()})
        .field(0)
        .toLongLong();
}

} // namespace

TEST_P(DataLayer, BoundValuesRoundTripUnchanged) {
    for (const QString& name : kHostileNames) {
        const qint64 id = addGeneric(*conn, name);
        const db::Recordset rs = conn->query(
            QStringLiteral("SELECT genericname FROM inventory.tbforgeneric WHERE genericname = ?"),
            {name});
        ASSERT_EQ(rs.recordCount(), 1) << name.toStdString();
        EXPECT_EQ(rs.text(QStringLiteral("GENERICNAME")), name);
        EXPECT_GT(id, 0);
    }
    EXPECT_EQ(conn->query(QStringLiteral("SELECT * FROM inventory.tbforgeneric")).recordCount(),
              kHostileNames.size());
}

TEST_P(DataLayer, RecordsetMovesLikeACursor) {
    for (const char* name : {"A", "B", "C"})
        addGeneric(*conn, QLatin1String(name));
    db::Recordset rs =
        conn->query(QStringLiteral("SELECT GenericID, genericname, NULL AS missing FROM "
                                   "inventory.tbforgeneric ORDER BY genericname"));
    EXPECT_EQ(rs.recordCount(), 3);
    EXPECT_FALSE(rs.eof());
    EXPECT_EQ(rs.text(QStringLiteral("GenericName")), QStringLiteral("A"));
    EXPECT_TRUE(rs.isNull(QStringLiteral("missing")));
    rs.moveLast();
    EXPECT_EQ(rs.text(QStringLiteral("genericname")), QStringLiteral("C"));
    rs.movePrevious();
    EXPECT_EQ(rs.text(QStringLiteral("genericname")), QStringLiteral("B"));
    rs.moveNext();
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    EXPECT_THROW(rs.field(0), AppError);
    EXPECT_EQ(rs.fieldIndex(QStringLiteral("x")), -1);
    rs.moveFirst();
    EXPECT_THROW(rs.field(QStringLiteral("no_such_field")), AppError);

    const db::Recordset empty =
        conn->query(QStringLiteral("SELECT * FROM inventory.tbforgeneric WHERE genericname = ?"),
                    {QStringLiteral("Z")});
    EXPECT_TRUE(empty.eof());
    EXPECT_TRUE(empty.bof());
    EXPECT_EQ(empty.recordCount(), 0);
}

TEST_P(DataLayer, TransactionRollsBackUnlessCommitted) {
    try {
        db::Transaction t(*conn);
        addGeneric(*conn, QStringLiteral("Lost"));
        throw std::runtime_error("interrupted");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(conn->query(QStringLiteral("SELECT * FROM inventory.tbforgeneric")).recordCount(), 0);
    {
        db::Transaction t(*conn);
        addGeneric(*conn, QStringLiteral("Kept"));
        t.commit();
    }
    EXPECT_EQ(conn->query(QStringLiteral("SELECT * FROM inventory.tbforgeneric")).recordCount(), 1);
}

TEST_P(DataLayer, ConstraintViolationIsReportedAsSuch) {
    conn->execute(QStringLiteral("INSERT INTO inventory.tbforUserSettings (userid) VALUES (?)"),
                  {QStringLiteral("u")});
    try {
        conn->execute(QStringLiteral("INSERT INTO inventory.tbforUserSettings (userid) VALUES (?)"),
                      {QStringLiteral("u")});
        FAIL() << "duplicate key accepted";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.isConstraintViolation()) << e.description().toStdString();
    }
}

TEST_P(DataLayer, CommandTimeoutCancelsALongStatement) {
    conn->setCommandTimeout(1);
    QElapsedTimer timer;
    timer.start();
    try {
        conn->query(QStringLiteral("WITH RECURSIVE r (x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r"
                                   " WHERE x < 200000000) SELECT COUNT(*) FROM r"));
        FAIL() << "statement was not cancelled";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.kind(), db::DbError::Kind::Timeout);
        EXPECT_EQ(e.number(), AppError::CommandTimeout);
    }
    EXPECT_LT(timer.elapsed(), 20000);
    // The connection stays usable afterwards.
    EXPECT_EQ(conn->query(QStringLiteral("SELECT 1 AS one")).field(0).toInt(), 1);
}

TEST_P(DataLayer, NulInsideTextIsRefusedOnTheServerAndTheConnectionGoesOn) {
    const QString withNul = QStringLiteral("before") + QChar(0) + QStringLiteral("after");
    const QString select = QStringLiteral("SELECT ? AS v");
    if (GetParam() == db::Engine::PostgreSQL) {
        try {
            conn->query(select, {withNul});
            FAIL() << "a NUL reached a text value";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.kind(), db::DbError::Kind::Other);
            EXPECT_TRUE(e.description().contains(QStringLiteral("NUL")))
                << e.description().toStdString();
        }
    } else {
        EXPECT_EQ(conn->query(select, {withNul}).text(QStringLiteral("v")), withNul);
    }
    EXPECT_EQ(conn->query(select, {QStringLiteral("plain")}).text(QStringLiteral("v")),
              QStringLiteral("plain"));
}

TEST_P(DataLayer, ResultsComeTypedByColumn) {
    const bool server = GetParam() == db::Engine::PostgreSQL;
    struct Case {
        const char* sql;
        QVariant param;
        QVariant expected;
        QMetaType::Type serverType; // SQLite types by value, so only the server's is checked
    };
    const Case cases[] = {
        // Past 2^53: a trip through double would change it.
        {"SELECT CAST(? AS BIGINT) AS v", 9007199254740993LL, 9007199254740993LL,
         QMetaType::LongLong},
        {"SELECT CAST(? AS INTEGER) AS v", -42, -42, QMetaType::Int},
        {"SELECT CAST(? AS DOUBLE PRECISION) AS v", 0.1 + 0.2, 0.1 + 0.2, QMetaType::Double},
        {"SELECT CAST(? AS NUMERIC(10, 2)) AS v", 12.5, 12.5, QMetaType::Double},
        {"SELECT CAST(? AS VARCHAR(20)) AS v", QStringLiteral("Ünïcode ß"),
         QStringLiteral("Ünïcode ß"), QMetaType::QString},
        {"SELECT CASE WHEN ? THEN 'yes' ELSE 'no' END AS v", true, QStringLiteral("yes"),
         QMetaType::QString},
        {"SELECT CAST(? AS INTEGER) > 0 AS v", 5, true, QMetaType::Bool},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QVariant v = conn->query(QLatin1String(c.sql), {c.param}).field(0);
        if (server) {
            EXPECT_EQ(v.typeId(), int(c.serverType)) << v.typeName();
        }
        if (c.expected.typeId() == QMetaType::Bool) {
            EXPECT_EQ(v.toBool(), c.expected.toBool());
        } else {
            EXPECT_EQ(v, c.expected) << v.toString().toStdString();
        }
    }

    const db::Recordset nulls = conn->query(
        QStringLiteral("SELECT CAST(? AS INTEGER) AS n, CAST(NULL AS BIGINT) AS b"), {QVariant()});
    EXPECT_TRUE(nulls.isNull(QStringLiteral("n")));
    EXPECT_TRUE(nulls.isNull(QStringLiteral("b")));
    if (server) {
        EXPECT_EQ(nulls.field(QStringLiteral("b")).typeId(), int(QMetaType::LongLong));
    }
}

TEST_P(DataLayer, QuestionMarksInLiteralsAndCommentsAreNotParameters) {
    const db::Recordset rs =
        conn->query(QStringLiteral("SELECT 'it''s ?' AS lit, ? AS v /* ? */, \"col?\" FROM"
                                   " (SELECT 1 AS \"col?\") AS t -- ?\n WHERE 1 = ?"),
                    {QStringLiteral("value"), 1});
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.text(QStringLiteral("lit")), QStringLiteral("it's ?"));
    EXPECT_EQ(rs.text(QStringLiteral("v")), QStringLiteral("value"));
    EXPECT_EQ(rs.field(QStringLiteral("col?")).toInt(), 1);
}

// An inner transaction that fails undoes only its own work; the outer one
// goes on and commits the rest, on the server too, where a failed
// statement would otherwise spoil the whole transaction.
TEST_P(DataLayer, AnInnerTransactionRollsBackAlone) {
    const qint64 id = addGeneric(*conn, QStringLiteral("Before"));
    {
        db::Transaction outer(*conn);
        addGeneric(*conn, QStringLiteral("Outer"));
        try {
            db::Transaction inner(*conn);
            addGeneric(*conn, QStringLiteral("Inner"));
            conn->execute(
                QStringLiteral("INSERT INTO inventory.tbforgeneric"
                               " (GenericID, genericname, name_folded) VALUES (?, 'x', 'x')"),
                {id});
            inner.commit();
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.kind(), db::DbError::Kind::UniqueViolation);
        }
        {
            db::Transaction kept(*conn);
            addGeneric(*conn, QStringLiteral("Kept"));
            kept.commit();
        }
        outer.commit();
    }
    const db::Recordset rs = conn->query(
        QStringLiteral("SELECT genericname FROM inventory.tbforgeneric ORDER BY GenericID"));
    QStringList names;
    for (int row = 0; row < rs.recordCount(); ++row)
        names << rs.value(row, 0).toString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Before"), QStringLiteral("Outer"),
                                  QStringLiteral("Kept")}));
}

TEST_P(DataLayer, StatementsStayUsableAfterAFailedTransaction) {
    const QString insert =
        QStringLiteral("INSERT INTO inventory.tbforUserSettings (userid) VALUES (?)");
    const QString count =
        QStringLiteral("SELECT COUNT(*) FROM inventory.tbforUserSettings WHERE userid <> ?");
    const QString none = QStringLiteral("none");
    conn->execute(insert, {QStringLiteral("kept")});
    try {
        db::Transaction t(*conn);
        conn->execute(insert, {QStringLiteral("lost")});
        EXPECT_EQ(conn->query(count, {none}).field(0).toInt(), 2);
        EXPECT_THROW(conn->execute(insert, {QStringLiteral("kept")}), db::DbError);
        // The server refuses everything else until the rollback, even a new statement.
        try {
            conn->query(QStringLiteral("SELECT ? AS v"), {1});
        } catch (const db::DbError&) {
        }
        throw std::runtime_error("give up");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(conn->query(count, {none}).field(0).toInt(), 1);
    EXPECT_EQ(conn->query(QStringLiteral("SELECT ? AS v"), {7}).field(0).toInt(), 7);
}

TEST_P(DataLayer, AStatementFollowsItsTableWhenTheColumnsChange) {
    const QString select = QStringLiteral("SELECT * FROM inventory.shape_probe WHERE id = ?");
    conn->execute(QStringLiteral("CREATE TABLE inventory.shape_probe (id INTEGER, a TEXT)"));
    conn->execute(QStringLiteral("INSERT INTO inventory.shape_probe VALUES (1, 'x')"));
    EXPECT_EQ(conn->query(select, {1}).fieldCount(), 2);
    conn->execute(QStringLiteral("DROP TABLE inventory.shape_probe"));
    conn->execute(
        QStringLiteral("CREATE TABLE inventory.shape_probe (id INTEGER, a TEXT, b INTEGER)"));
    conn->execute(QStringLiteral("INSERT INTO inventory.shape_probe VALUES (1, 'y', 2)"));
    const db::Recordset rs = conn->query(select, {1});
    EXPECT_EQ(rs.fieldCount(), 3);
    EXPECT_EQ(rs.field(QStringLiteral("b")).toInt(), 2);
}

// Each text is prepared once on the server, with numbered parameters in
// place of the values; a server that logs every statement logs no value.
TEST_P(DataLayer, ValuesTravelApartFromTheStatementText) {
    if (GetParam() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite binds in the process";
    const QString value = QStringLiteral("distinctive-7731'--");
    const QString select =
        QStringLiteral("SELECT genericname FROM inventory.tbforgeneric WHERE genericname = ?");
    conn->execute(QStringLiteral("SET log_statement = 'all'"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(conn->query(select, {value}).recordCount(), 0);
    const db::Recordset rs = conn->query(QStringLiteral(
        "SELECT statement FROM pg_prepared_statements WHERE statement LIKE '%tbforgeneric%'"));
    ASSERT_EQ(rs.recordCount(), 1);
    const QString numbered =
        QStringLiteral("SELECT genericname FROM inventory.tbforgeneric WHERE genericname = $1");
    EXPECT_EQ(rs.text(QStringLiteral("statement")), numbered);

    const QString log = qEnvironmentVariable("FORMULARY_TEST_PG_LOG");
    if (log.isEmpty())
        return;
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << log.toStdString();
    const QByteArray logged = file.readAll();
    EXPECT_GE(logged.count(numbered.toUtf8()), 3);
    EXPECT_FALSE(logged.contains("distinctive-7731"));
}

// A server compiles none of the program's statements: each would take
// longer to compile than to run.
TEST_P(DataLayer, TheServerCompilesNoStatement) {
    if (GetParam() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "the embedded engine compiles none";
    EXPECT_EQ(conn->query(QStringLiteral("SHOW jit")).field(0).toString(), QStringLiteral("off"));
}

// Rows loaded in one stream arrive as they were, nulls and separators
// included, and a value the database cannot hold spoils nothing.
TEST_P(DataLayer, CopiedRowsArriveUnchanged) {
    std::vector<QVariantList> rows;
    QStringList names = kHostileNames;
    names << QStringLiteral("tab\there") << QStringLiteral("line\nbreak\r\nend")
          << QStringLiteral("\\N") << QStringLiteral("\\.") << QString(3000, u'x');
    for (int i = 0; i < names.size(); ++i)
        rows.push_back({QStringLiteral("I%1").arg(i, 3, 10, QLatin1Char('0')), names[i],
                        i == 0 ? QVariant() : QVariant(names[i]), QStringLiteral("f"),
                        QStringLiteral("f")});
    // A table of the test's own: the item master would refuse texts over its limits.
    const QString table = QStringLiteral("inventory.copy_probe");
    conn->execute(QStringLiteral("CREATE TABLE inventory.copy_probe (itemid TEXT PRIMARY KEY,"
                                 " itemname TEXT, description TEXT, name_folded TEXT,"
                                 " description_folded TEXT)"));
    const QStringList columns = {QStringLiteral("itemid"), QStringLiteral("itemname"),
                                 QStringLiteral("description"), QStringLiteral("name_folded"),
                                 QStringLiteral("description_folded")};
    {
        db::Transaction t(*conn);
        conn->copyRows(table, columns, rows);
        t.commit();
    }
    const db::Recordset rs = conn->query(
        QStringLiteral("SELECT itemname, description FROM inventory.copy_probe ORDER BY itemid"));
    ASSERT_EQ(rs.recordCount(), names.size());
    for (int row = 0; row < rs.recordCount(); ++row) {
        EXPECT_EQ(rs.value(row, 0).toString(), names[row]);
        EXPECT_EQ(rs.value(row, 1).isNull(), row == 0);
    }

    const QString nul = QStringLiteral("nul") + QChar(u'\0') + QStringLiteral("inside");
    const std::vector<QVariantList> spoilt = {
        {QStringLiteral("J1"),
         QStringLiteral("fine"),
         {},
         QStringLiteral("f"),
         QStringLiteral("f")},
        {QStringLiteral("J2"), nul, {}, QStringLiteral("f"), QStringLiteral("f")}};
    try {
        db::Transaction t(*conn);
        conn->copyRows(table, columns, spoilt);
        t.commit();
        if (GetParam() == db::Engine::PostgreSQL)
            ADD_FAILURE() << "the server took a NUL character";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("NUL"))) << e.what();
    }
    EXPECT_EQ(conn->query(QStringLiteral("SELECT 1")).recordCount(), 1);
}

FORMULARY_ENGINE_TESTS(DataLayer);

TEST(DataLayerOpen, MissingEmbeddedDatabaseIsNotCreated) {
    QTemporaryDir dir;
    db::Connection c(db::Target::parse(dir.path() + QStringLiteral("/none")));
    try {
        c.open();
        FAIL() << "opened a database that does not exist";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.kind(), db::DbError::Kind::Connection);
    }
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/none/inventory.db")));
}

TEST(DataLayerOpen, UnreachableServerFailsWithoutHanging) {
    QElapsedTimer timer;
    timer.start();
    // Port 1 on loopback: nothing listens there.
    db::Connection c(
        db::Target::parse(QStringLiteral("postgresql://nobody:secret@127.0.0.1:1/formulary")));
    try {
        c.open();
        FAIL() << "connected to nothing";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.kind(), db::DbError::Kind::Connection);
        EXPECT_FALSE(e.description().contains(QStringLiteral("secret")));
    }
    EXPECT_LT(timer.elapsed(), 15000);
}

TEST(DataLayerOpen, TargetsParse) {
    const db::Target server = db::Target::parse(
        QStringLiteral("postgresql://app:p%40ss@db.example:6543/formulary?sslmode=require"));
    EXPECT_EQ(server.engine, db::Engine::PostgreSQL);
    EXPECT_EQ(server.host, QStringLiteral("db.example"));
    EXPECT_EQ(server.port, 6543);
    EXPECT_EQ(server.password, QStringLiteral("p@ss"));
    EXPECT_EQ(server.database, QStringLiteral("formulary"));
    EXPECT_EQ(server.options, QStringLiteral("sslmode=require"));
    EXPECT_FALSE(server.display().contains(QStringLiteral("p@ss")));
    EXPECT_EQ(db::Target::parse(QStringLiteral("/tmp/x/../y")).folder, QStringLiteral("/tmp/y"));
    // Handed on in memory, a log-on comes back whole, odd characters included.
    db::Target logOn = server;
    logOn.password = QStringLiteral("p@ss w:rd/?#%");
    const db::Target back = db::Target::parse(logOn.url());
    EXPECT_EQ(back.password, logOn.password);
    EXPECT_EQ(back.user, logOn.user);
    EXPECT_EQ(back.host, logOn.host);
    EXPECT_EQ(back.port, logOn.port);
    EXPECT_EQ(back.database, logOn.database);
    EXPECT_EQ(back.options, logOn.options);
    EXPECT_THROW(db::Target::parse(QStringLiteral("postgresql://host/")), AppError);
    EXPECT_THROW(db::Target::parse(QStringLiteral("  ")), AppError);
}

TEST(DataLayerOpen, NoMessageShowsAPassword) {
    struct Case {
        QString typed;
        QString shown;
    };
    const std::vector<Case> cases = {
        {"postgresql://app:Sec ret@host/db", "postgresql://app:***@host/db"},
        {"postgres://app:p@ss/w:rd@host:5433/db", "postgres://app:***@host:5433/db"},
        {"postgresql://host/db?user=app&password=x1&sslmode=require",
         "postgresql://host/db?user=app&password=***&sslmode=require"},
        {"could not reach postgresql://app:pw@host/db: timeout",
         "could not reach postgresql://app:***@host/db: timeout"},
        {"source was \"postgresql://app:pw@h/db\"", "source was \"postgresql://app:***@h/db\""},
        {"host=h user=app password=pw dbname=db", "host=h user=app password=*** dbname=db"},
        {"not \"postgresql://app:Sec ret@host/db\".", "not \"postgresql://app:***@host/db\"."},
        {"postgresql://app@host:5432/db", "postgresql://app@host:5432/db"},
        {"/var/lib/formulary", "/var/lib/formulary"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db::Target::masked(c.typed), c.shown) << c.typed.toStdString();
    // Qt quotes a malformed address whole in its reason.
    for (const QString& typed : {QStringLiteral("postgresql://app:Sec ret@host:99999/db"),
                                 QStringLiteral("mysql://app:Sec ret@host/db")}) {
        try {
            db::Target::parse(typed);
            ADD_FAILURE() << "parsed " << typed.toStdString();
        } catch (const AppError& e) {
            EXPECT_FALSE(e.description().contains(QStringLiteral("Sec ret"))) << e.what();
            EXPECT_TRUE(e.description().contains(QStringLiteral("***"))) << e.what();
        }
    }
}

TEST(DataLayerOpen, OnlyFoldersAndPostgresqlUrlsAreTargets) {
    for (const char* other : {"mysql://x", "http://host/db", "sqlite:///tmp/db"}) {
        try {
            db::Target::parse(QLatin1String(other));
            ADD_FAILURE() << other << " was taken as a target";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.description().contains(
                QStringLiteral("neither a folder nor a postgresql:// URL")))
                << e.what();
        }
    }
    EXPECT_EQ(db::Target::parse(QStringLiteral("postgres://h/db")).engine, db::Engine::PostgreSQL);
}

TEST(DataLayerOpen, ANewEmbeddedDatabaseIsItsOwnersAlone) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("new/formulary"));
    const mode_t previous = umask(022);
    {
        db::Connection c(db::Target::parse(folder));
        c.open(true);
        c.execute(QStringLiteral("CREATE TABLE inventory.t (x INTEGER)"));
        c.execute(QStringLiteral("CREATE TABLE patient_data.t (x INTEGER)"));
        const auto modeOf = [](const QString& path) {
            struct stat info {};
            EXPECT_EQ(stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
            return info.st_mode & 0777;
        };
        EXPECT_EQ(modeOf(folder), 0700u);
        for (const char* name : {"inventory.db", "inventory.db-wal", "inventory.db-shm",
                                 "patient_data.db", "patient_data.db-wal"})
            EXPECT_EQ(modeOf(folder + QLatin1Char('/') + QLatin1String(name)), 0600u) << name;
    }
    umask(previous);
}

TEST(DataLayerOpen, LogOnRebuildsTheTarget) {
    const db::Target server = db::Target::parse(
        QStringLiteral("postgresql://app:pw@127.0.0.1:5433/formulary?sslmode=disable"));
    const db::Target again =
        db::Target::fromLogOn(server.serverName(), server.user, server.password);
    EXPECT_EQ(again.host, server.host);
    EXPECT_EQ(again.port, server.port);
    EXPECT_EQ(again.database, server.database);
    EXPECT_EQ(again.options, server.options);
    EXPECT_EQ(again.user, QStringLiteral("app"));
    EXPECT_EQ(again.password, QStringLiteral("pw"));
    EXPECT_FALSE(server.serverName().contains(QStringLiteral("pw")));
    EXPECT_EQ(db::Target::fromLogOn(QStringLiteral("/data/f"), {}, {}).folder,
              QStringLiteral("/data/f"));
}

TEST(DataLayerServer, PlaceholdersAreNumberedOutsideLiteralsNamesAndComments) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"SELECT ?, ?", "SELECT $1, $2"},
        {"SELECT '?', 'it''s ?', ?", "SELECT '?', 'it''s ?', $1"},
        {"SELECT \"a?\" FROM t WHERE x = ?", "SELECT \"a?\" FROM t WHERE x = $1"},
        {"SELECT E'\\'?', ?", "SELECT E'\\'?', $1"},
        {"SELECT ? -- ?\n, ?", "SELECT $1 -- ?\n, $2"},
        {"SELECT /* ? /* ? */ ? */ ?", "SELECT /* ? /* ? */ ? */ $1"},
        {"SELECT $$ ? $$, $f$ '? $f$, ?", "SELECT $$ ? $$, $f$ '? $f$, $1"},
        {"SELECT 'unclosed ?", "SELECT 'unclosed ?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::detail::numberPlaceholders(QString::fromUtf8(c.in)), QByteArray(c.out))
            << c.in;
}

// SQLite's locks do not hold across machines: a folder on a network share is
// refused by its file system type.
TEST(DataLayerOpen, NetworkSharesAreToldApartFromLocalFileSystems) {
    const struct {
        unsigned long type;
        const char* name;
    } cases[] = {
        {0x6969, "NFS"},  {0xFF534D42, "CIFS"}, {0xFE534D42, "SMB2"},
        {0x517B, "SMB"},  {0x01021997, "9P"},   {0xEF53, ""}, // ext4
        {0x58465342, ""},                                     // xfs
        {0x01021994, ""},                                     // tmpfs
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::Connection::networkFileSystem(c.type), QLatin1String(c.name)) << c.type;
}

// A write that meets another connection's lock waits for it with the wait
// cursor, and goes on once the lock is free.
TEST(DataLayerOpen, AWaitForAnotherConnectionsLockIsTold) {
    test_support::TestDatabase database(db::Engine::SQLite);
    std::vector<bool> told;
    db::Connection::setWaitNotifier([&](bool waiting) { told.push_back(waiting); });
    std::promise<void> locked;
    std::thread holder([&] {
        auto c = database.connect();
        db::Transaction t(*c);
        c->execute(QStringLiteral("UPDATE inventory.tbSchemaVersion SET version = version"));
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        t.commit();
    });
    locked.get_future().wait();
    auto writer = database.connect();
    writer->execute(QStringLiteral("UPDATE inventory.tbSchemaVersion SET version = version"));
    holder.join();
    db::Connection::setWaitNotifier({});
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}
