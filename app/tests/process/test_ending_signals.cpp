// The program ended by the signals a logout, a shutdown or Ctrl+C in a terminal sends: it
// ends soon, as its exit command does, with its settings written and its database let go.
#include "FreshHome.h"
#include "IBDatabase.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

namespace {

class EndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignal, EndsTheProgramWithItsSettingsWrittenAndItsDatabaseClosed) {
    QTemporaryDir home;
    const QString database = PrepareFreshHome(home);
    ASSERT_FALSE(database.isEmpty());
    // Settings written long ago: a write at the end shows as a newer time.
    const QString ini = home.filePath(QStringLiteral(".config/kadrion/kadrion.ini"));
    const QDateTime past(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(past, QFileDevice::FileModificationTime));
    }

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(KADRION_RUN_DIR "/kadrion"), {});
    ASSERT_TRUE(program.waitForStarted(30000));
    // The program has read its settings once it holds its database.
    for (int i = 0; i < 1200 && !DatabaseFileInUse(database); ++i)
        ASSERT_FALSE(program.waitForFinished(50)) << "the program ended by itself";
    ASSERT_TRUE(DatabaseFileInUse(database));

    ::kill(pid_t(program.processId()), GetParam());
    ASSERT_TRUE(program.waitForFinished(5000)) << "still running 5 s after the signal";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_GT(QFileInfo(ini).lastModified(), past);
    EXPECT_FALSE(DatabaseFileInUse(database));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT));

} // namespace
