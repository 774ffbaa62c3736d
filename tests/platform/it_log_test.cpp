#include "platform/it_log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The log of a test goes to a state folder of its own.
class StateFolder {
public:
    StateFolder() : m_previous(qgetenv("XDG_STATE_HOME")) {
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_dir.path()));
    }
    ~StateFolder() { qputenv("XDG_STATE_HOME", m_previous); }
    StateFolder(const StateFolder&) = delete;
    StateFolder& operator=(const StateFolder&) = delete;

    QString file() const { return m_dir.filePath(QStringLiteral("formulary/formulary.log")); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ItLog, LinesGoToTheUsersStateFolderWithoutPasswords) {
    StateFolder state;
    const mode_t previous = umask(022);
    it_log::write(QStringLiteral("cannot reach postgresql://app:Secret1@db.example/f\nrefused"));
    it_log::report(QStringLiteral("the server refused the log-in of \"bob\""));
    umask(previous);
    ASSERT_EQ(it_log::path(), state.file());
    const QByteArray log = contentOf(state.file());
    const QList<QByteArray> lines = log.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << log.toStdString();
    EXPECT_TRUE(lines[0].contains("postgresql://app:***@db.example/f | refused"))
        << log.toStdString();
    EXPECT_FALSE(log.contains("Secret1"));
    EXPECT_TRUE(lines[1].contains("the server refused the log-in of \"bob\""));
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(state.file()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(ItLog, AFullLogMakesWayForANewOne) {
    StateFolder state;
    const QString line(100'000, QLatin1Char('x'));
    for (int i = 0; i < 11; ++i)
        it_log::write(line);
    it_log::write(QStringLiteral("the newest line"));
    const QByteArray current = contentOf(state.file());
    const QByteArray old = contentOf(state.file() + QStringLiteral(".1"));
    EXPECT_TRUE(current.contains("the newest line"));
    EXPECT_LT(current.size(), 1024 * 1024);
    EXPECT_GE(old.size(), 1024 * 1024);
    EXPECT_FALSE(QFile::exists(state.file() + QStringLiteral(".2")));
}
