// The program ended by the signals a logout, a shutdown or Ctrl+C in a terminal sends: it
// ends soon, as its exit command does, with its settings written and its database let go; and
// with a settings file it cannot write (made immutable, or its folder), it still ends with
// status 0, its database let go, telling on standard error what it could not write.
#include "FreshHome.h"
#include "IBDatabase.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <tuple>

namespace {

// How the settings file stands when the signal comes.
enum TSettingsFile { sfWritable, sfImmutable, sfImmutableFolder };

const char* settingsName(TSettingsFile S) {
    switch (S) {
    case sfWritable:
        return "Writable";
    case sfImmutable:
        return "ImmutableFile";
    case sfImmutableFolder:
        return "ImmutableFolder";
    }
    return "";
}

// The immutable flag set on a file or folder for the length of a test (the temporary home
// could not be removed with it).
class TImmutable {
public:
    bool Set(const QString& Path) {
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), Path}) != 0)
            return false;
        path = Path;
        return true;
    }
    ~TImmutable() {
        if (!path.isEmpty())
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
    }

private:
    QString path;
};

class EndingSignal : public ::testing::TestWithParam<std::tuple<int, TSettingsFile>> {};

TEST_P(EndingSignal, EndsTheProgramWithStatusZeroAndItsDatabaseClosed) {
    const auto [sig, settings] = GetParam();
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
    QByteArray before;
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        before = f.readAll();
    }
    TImmutable fixed;
    if (settings == sfImmutable && !fixed.Set(ini))
        GTEST_SKIP() << "chattr +i is not possible here";
    if (settings == sfImmutableFolder && !fixed.Set(QFileInfo(ini).absolutePath()))
        GTEST_SKIP() << "chattr +i is not possible here";

    QProcess program;
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(QStringLiteral(KADRION_RUN_DIR "/kadrion"), {});
    ASSERT_TRUE(program.waitForStarted(30000));
    // The program has read its settings once it holds its database.
    for (int i = 0; i < 1200 && !DatabaseFileInUse(database); ++i)
        ASSERT_FALSE(program.waitForFinished(50)) << "the program ended by itself";
    ASSERT_TRUE(DatabaseFileInUse(database));

    ::kill(pid_t(program.processId()), sig);
    ASSERT_TRUE(program.waitForFinished(5000)) << "still running 5 s after the signal";
    const QString said = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << said.toStdString();
    EXPECT_FALSE(DatabaseFileInUse(database));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    if (settings == sfWritable) {
        EXPECT_GT(QFileInfo(ini).lastModified(), past);
        EXPECT_FALSE(said.contains(QStringLiteral("настройок"))) << said.toStdString();
    } else {
        EXPECT_EQ(f.readAll(), before);
        EXPECT_TRUE(said.contains(QStringLiteral("Не вдалося записати файл настройок «") + ini +
                                  QStringLiteral("»")))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("Настройки цього сеансу не збережено.")))
            << said.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         ::testing::Combine(::testing::Values(SIGTERM, SIGHUP, SIGINT),
                                            ::testing::Values(sfWritable, sfImmutable,
                                                              sfImmutableFolder)),
                         [](const ::testing::TestParamInfo<std::tuple<int, TSettingsFile>>& P) {
                             const int s = std::get<0>(P.param);
                             return std::string(s == SIGTERM  ? "SIGTERM"
                                                : s == SIGHUP ? "SIGHUP"
                                                              : "SIGINT") +
                                    settingsName(std::get<1>(P.param));
                         });

} // namespace
