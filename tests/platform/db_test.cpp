#include "platform/db/db_error.h"
#include "platform/db/transaction.h"
#include "support/test_database.h"

#include <QElapsedTimer>
#include <QFileInfo>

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
    EXPECT_THROW(db::Target::parse(QStringLiteral("postgresql://host/")), AppError);
    EXPECT_THROW(db::Target::parse(QStringLiteral("  ")), AppError);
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
