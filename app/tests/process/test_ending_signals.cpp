// The program ended by the signals a logout, a shutdown or Ctrl+C in a terminal sends: it
// ends soon, as its exit command does, with its settings written and its database let go; and
// with a settings file it cannot write (made immutable, or its folder), it still ends with
// status 0, its database let go, telling on standard error what it could not write. So it
// does on a local database and on one of a Firebird server, idle, with the card window open,
// with a surname typed and not saved, with posts made on the card (stored as they were made;
// what was still being typed is not), and while a report is being built: the database client
// library's own handling of SIGTERM and SIGINT must not race the program's end.
#include "FreshHome.h"
#include "IBDatabase.h"
#include "IBSQL.h"
#include "IBServices.h"
#include "IniFiles.h"
#include "PrivateServer.h"
#include "ProgramAt.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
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

// ---- every ending signal in every state, on a local database and on a server -----------------

enum TWhere { wLocal, wServer };

// A home whose settings name a database with a few employees: a local file, or a database of
// a Firebird server of the suite's own (the local one moved there by a backup and a restore,
// owned by the server's second user, whom the settings sign in as).
struct TPlace {
    QTemporaryDir Home;
    QString Database; // the connection string
    QString Skip;     // why the place could not be made
};

const char* const SysdbaLines[] = {"user_name=SYSDBA", "password=quartzfen"};

void signInAsSysdba(TIBCustomService& S, const QString& Server) {
    S.SetProtocol(TCP);
    S.SetServerName(Server);
    for (const char* l : SysdbaLines)
        S.GetParams()->Add(QString::fromLatin1(l));
}

// The local database of Place's home moved onto Server as Path, owned by the server's second
// user; the settings then name it there.
QString moveOntoServer(TPlace& Place, TPrivateServer& Server, const QString& Path) {
    const QString copy = Server.Folder() + QStringLiteral("/moved.gbk");
    try {
        TIBBackupService backup(nullptr);
        signInAsSysdba(backup, Server.Name());
        backup.Attach();
        backup.SetVerbose(true);
        backup.SetDatabaseName(Place.Database);
        backup.GetBackupFile()->Add(copy);
        backup.ServiceStart();
        backup.WaitForEnd();
        backup.Detach();
        TIBRestoreService restore(nullptr);
        restore.SetProtocol(TCP);
        restore.SetServerName(Server.Name());
        restore.GetParams()->Add(QStringLiteral("user_name=") + TPrivateServer::Officer());
        restore.GetParams()->Add(QStringLiteral("password=") + Server.OfficerPassword());
        restore.Attach();
        restore.SetVerbose(true);
        restore.GetBackupFile()->Add(copy);
        restore.GetDatabaseName()->Add(Path);
        restore.ServiceStart();
        restore.WaitForEnd();
        restore.Detach();
    } catch (Exception& E) {
        return E.Message;
    }
    TIniFile ini(Place.Home.filePath(QStringLiteral(".config/kadrion/kadrion.ini")));
    ini.WriteString(QStringLiteral("Data"), QStringLiteral("TypeSvr"), QStringLiteral("1"));
    ini.WriteString(QStringLiteral("Data"), QStringLiteral("NameSvr"), Server.Name());
    ini.WriteString(QStringLiteral("Data"), QStringLiteral("PathFileSvr"), Path);
    Place.Database = Server.Name() + u':' + Path;
    ini.WriteString(QStringLiteral("Data"), QStringLiteral("FullNameSvr"), Place.Database);
    ini.WriteString(QStringLiteral("Server"), QStringLiteral("UserName"),
                    TPrivateServer::Officer());
    ini.WriteString(QStringLiteral("Server"), QStringLiteral("Password"),
                    u'"' + Server.OfficerPassword() + u'"');
    return QString();
}

// Runs a statement on the database as its own transaction: the first value a select gives, or
// "<none>".
QString runOn(const QString& Database, const QString& Sql) {
    TIBDatabase db(nullptr);
    TIBTransaction tr(nullptr);
    db.SetDatabaseName(Database);
    for (const char* l : SysdbaLines)
        db.GetParams()->Add(QString::fromLatin1(l));
    db.SetDefaultTransaction(&tr);
    tr.SetDefaultDatabase(&db);
    db.Open();
    TIBSQL q(&db, &tr);
    q.Prepare(Sql);
    q.ExecQuery();
    const QString v = q.IsSelect() && q.Next() ? q.AsString(0) : QStringLiteral("<none>");
    q.FreeHandle();
    tr.Commit();
    db.Close();
    return v;
}

// How many connect to the server's Database, besides the one asking.
int othersConnected(const QString& Database) {
    return runOn(Database,
                 QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> "
                                "CURRENT_CONNECTION and MON$SYSTEM_FLAG = 0"))
        .toInt();
}

using TEndingCase = std::tuple<int, TWhere, TProgramState>;

class EndingSignalAt : public ::testing::TestWithParam<TEndingCase> {
protected:
    static void SetUpTestSuite() {
        for (TWhere w : {wLocal, wServer}) {
            places[w] = new TPlace;
            places[w]->Database = PrepareFreshHome(places[w]->Home, 12);
            if (places[w]->Database.isEmpty()) places[w]->Skip = QStringLiteral("no fresh home");
        }
        server = new TPrivateServer;
        if (!server->Start())
            places[wServer]->Skip = QStringLiteral("no private Firebird server: ") + server->Reason;
        else if (places[wServer]->Skip.isEmpty())
            places[wServer]->Skip = moveOntoServer(*places[wServer], *server,
                                                   server->Folder() + QStringLiteral("/kadr.fdb"));
    }
    static void TearDownTestSuite() {
        for (TPlace*& p : places) {
            delete p;
            p = nullptr;
        }
        delete server;
        server = nullptr;
    }
    static inline TPlace* places[2] = {};
    static inline TPrivateServer* server = nullptr;
};

TEST_P(EndingSignalAt, EndsWithStatusZeroAndItsDatabaseLetGo) {
    const auto [sig, where, state] = GetParam();
    const TPlace& place = *places[where];
    if (!place.Skip.isEmpty()) GTEST_SKIP() << place.Skip.toStdString();

    // The program in that home, started from its folder (the report templates are there).
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), place.Home.path());
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(QStringLiteral(KADRION_RUN_DIR));
    program.start(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                  {QStringLiteral("--at"), QString::fromLatin1(ProgramStateName(state))});
    ASSERT_TRUE(program.waitForStarted(30000));
    QByteArray said;
    while (!said.contains("ready\n")) {
        ASSERT_TRUE(program.waitForReadyRead(60000))
            << "not ready: " << program.readAllStandardError().toStdString();
        said += program.readAllStandardOutput();
    }
    if (where == wLocal) {
        ASSERT_TRUE(DatabaseFileInUse(place.Database));
    }

    ::kill(pid_t(program.processId()), sig);
    // (a report's build goes on once the signal is there)
    program.write("go\n");
    ASSERT_TRUE(program.waitForFinished(5000)) << "still running 5 s after the signal";
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(err.contains(QLatin1String("Sanitizer")) ||
                 err.contains(QLatin1String("runtime error")))
        << err.toStdString();
    if (where == wLocal)
        EXPECT_FALSE(DatabaseFileInUse(place.Database));
    else
        EXPECT_EQ(othersConnected(place.Database), 0);
    if (state == psPosted) {
        // what was posted is stored; what was still being typed is not
        const QString posted =
            QStringLiteral("select (select count(*) from KADR where BPLACE = '%1') || '/' || "
                           "(select count(*) from NAZN where NAZ_DATE = '%2') || '/' || (select "
                           "count(*) from KADR where FAMILY = '%3') from RDB$DATABASE")
                .arg(QString::fromLatin1(PostedPlace), QString::fromLatin1(PostedDate),
                     QString::fromLatin1(TypedFamily));
        EXPECT_EQ(runOn(place.Database, posted), QStringLiteral("1/1/0"));
        // (put back for the next signal)
        runOn(place.Database, QStringLiteral("update KADR set BPLACE = null where BPLACE = '%1'")
                                  .arg(QString::fromLatin1(PostedPlace)));
        runOn(place.Database, QStringLiteral("delete from NAZN where NAZ_DATE = '%1'")
                                  .arg(QString::fromLatin1(PostedDate)));
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalAt,
                         ::testing::Combine(::testing::Values(SIGTERM, SIGINT, SIGHUP),
                                            ::testing::Values(wLocal, wServer),
                                            ::testing::Values(psIdle, psCard, psEdit, psReport,
                                                              psPosted)),
                         [](const ::testing::TestParamInfo<TEndingCase>& P) {
                             const int s = std::get<0>(P.param);
                             return std::string(s == SIGTERM  ? "SIGTERM"
                                                : s == SIGHUP ? "SIGHUP"
                                                              : "SIGINT") +
                                    (std::get<1>(P.param) == wLocal ? "Local" : "Server") +
                                    ProgramStateName(std::get<2>(P.param));
                         });

} // namespace
