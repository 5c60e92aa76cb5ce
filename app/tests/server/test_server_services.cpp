// Restore, a new database and connecting, on a Firebird server of the test's own
// (cmake/firebird.sh) as a personnel department with several users meets them: a restore while
// another user is connected, from a damaged backup, onto a full disk; a new database where one
// is; a database that cannot be opened, for each reason the user can act on.
#include "AppTestSupport.h"
#include "Connection.h"
#include "DatabaseFaults.h"
#include "IBSQL.h"
#include "PrivateServer.h"
#include "Schema.h"
#include "ServiceOps.h"
#include "varer.h"

#include <QFile>
#include <QProcess>
#include <sys/statvfs.h>

namespace {

QByteArray readFile(const QString& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& Path, const QByteArray& Bytes) {
    QFile f(Path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(Bytes) == Bytes.size();
}

// The program's database on a server: the settings name the server and the path on it.
class ServerServicesTest : public AppDbTest {
protected:
    static void SetUpTestSuite() {
        shared = new TPrivateServer;
        if (!shared->Start()) reason = shared->Reason;
    }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }
    // The server this test works on.
    virtual TPrivateServer& server() const { return *shared; }
    virtual QString folder() const { return server().Folder(); }
    void SetUp() override {
        if (!reason.isEmpty())
            GTEST_SKIP() << "no private Firebird server: " << reason.toStdString();
        ++round;
        AppDbTest::SetUp();
        TypeSvr = 1;
        NameSvr = server().Name();
        PathFileSvr = path();
        ASSERT_EQ(FormConnectionString(), FullNameSvr);
    }
    // A database of its own for each test.
    QString path() const { return folder() + QStringLiteral("/kadr%1.fdb").arg(round); }
    QString DbPath() const override { return server().Name() + u':' + path(); }
    // A file beside the database, as this process reaches the server's folder.
    virtual QString here(const QString& Name) const { return folder() + u'/' + Name; }
    QString name(const char* Suffix) const {
        return QStringLiteral("kadr%1%2").arg(round).arg(QString::fromLatin1(Suffix));
    }

    // Employees with an appointment each and a few subdivisions.
    void fillStaff(int Employees) {
        for (int i = 0; i < Employees; ++i) {
            Exec(QStringLiteral("insert into KADR (TAB, FAMILY) values ('%1', 'Прізвище %2')")
                     .arg(i, 5, 10, QLatin1Char('0'))
                     .arg(i));
            Exec(QStringLiteral("insert into NAZN (TAB2, KODP_4, OKLAD) values ('%1', %2, 5000)")
                     .arg(i, 5, 10, QLatin1Char('0'))
                     .arg(i % 3));
        }
        for (int i = 0; i < 3; ++i)
            Exec(
                QStringLiteral("insert into PODR (KODP, NAIPODR) values (%1, 'Відділ %1')").arg(i));
    }
    QString rowCounts() {
        return QStringLiteral("%1/%2/%3").arg(Count("KADR")).arg(Count("NAZN")).arg(Count("PODR"));
    }
    // The moment the database on the server was made: a restore makes it anew.
    QString made() {
        return ReadElsewhere(
            DbPath(),
            QStringLiteral("select cast(MON$CREATION_DATE as varchar(60)) from MON$DATABASE"));
    }

    static inline TPrivateServer* shared = nullptr;
    static inline QString reason;
    static inline int round = 0;
};

TEST_F(ServerServicesTest, ARestoreWhileAnotherUserIsConnectedIsRefusedBeforeAnyWork) {
    fillStaff(12);
    ASSERT_TRUE(BackupDatabase()) << ui.Last().Text.toStdString();
    Exec("delete from NAZN where TAB2 > '00005'");
    Exec("delete from KADR where TAB > '00008'");
    const QString before = rowCounts();
    const QString stamp = made();

    // Another user of the database: a program of its own on the same server.
    TIBDatabase other(nullptr);
    TIBTransaction otherTr(nullptr);
    other.SetDatabaseName(DbPath());
    other.GetParams()->AddStrings(ConnectionLines());
    other.SetDefaultTransaction(&otherTr);
    otherTr.SetDefaultDatabase(&other);
    other.Open();

    ui.Asked.clear();
    std::vector<bool> waits;
    // the windows would be closed only for a restore that can be made
    int windowsClosed = 0;
    EXPECT_FALSE(RestoreDatabase([&](bool Show) { waits.push_back(Show); },
                                 [&] {
                                     ++windowsClosed;
                                     return true;
                                 }));
    EXPECT_EQ(windowsClosed, 0) << "the windows went before the refusal";
    EXPECT_EQ(
        AskedTexts(),
        (QStringList{QStringLiteral("Ви дійсно бажаєте відновити базу?"),
                     QStringLiteral("До бази підключені інші користувачі (1): попросіть їх "
                                    "вийти з програми і повторіть. Базу даних не змінено.")}));
    EXPECT_EQ(ui.Last().Caption, QStringLiteral("Помилка"));
    EXPECT_TRUE(waits.empty()) << "nothing was started";
    // Nothing done: the same database, its rows, no trial and no copy of it made.
    ASSERT_TRUE(dm->Database->GetConnected());
    EXPECT_EQ(rowCounts(), before);
    EXPECT_EQ(made(), stamp);
    EXPECT_FALSE(QFile::exists(here(name(".restoring.fdb"))));
    EXPECT_FALSE(QFile::exists(here(name(".before-restore.gbk"))));
    // the other user goes on working
    TIBQuery q(nullptr);
    q.SetDatabase(&other);
    q.GetSQL()->SetText(QStringLiteral("select count(*) from KADR"));
    q.Open();
    EXPECT_EQ(q.Fields(0)->GetAsInteger(), 9);
    q.Close();
    other.Close();

    // The copy on the server is written and read by the server alone: the program cannot check
    // it, and says so; "Ні" leaves everything as it was.
    const QString question = UncheckedCopyQuestion(BackupFileName(PathFileSvr));
    EXPECT_TRUE(question.contains(QStringLiteral("на сервері «") + NameSvr +
                                  QStringLiteral("» програма перевірити не може")))
        << question.toStdString();
    ui.Asked.clear();
    ui.Answer(IDYES);
    ui.Answer(IDNO);
    EXPECT_FALSE(RestoreDatabase({}, [&] {
        ++windowsClosed;
        return true;
    }));
    EXPECT_EQ(AskedTexts(),
              (QStringList{QStringLiteral("Ви дійсно бажаєте відновити базу?"), question}));
    EXPECT_EQ(windowsClosed, 0);
    EXPECT_EQ(made(), stamp);

    // Once alone, and "Так" to the copy that cannot be checked, the restore is made: the windows
    // closed first, then the rows of the backup, the database before it kept.
    ui.Asked.clear();
    EXPECT_TRUE(RestoreDatabase({}, [&] {
        ++windowsClosed;
        return true;
    })) << ui.Last().Text.toStdString();
    EXPECT_EQ(ui.Asked.size(), 3u);
    EXPECT_EQ(windowsClosed, 1);
    ASSERT_TRUE(dm->Database->GetConnected());
    EXPECT_EQ(rowCounts(), QStringLiteral("12/12/3"));
    EXPECT_NE(made(), stamp);
    EXPECT_FALSE(QFile::exists(here(name(".restoring.fdb"))));
    EXPECT_TRUE(QFile::exists(here(name(".before-restore.gbk"))));
}

// The settings as a hand-edited file may give them: "TypeSvr=2" is a server for the backup as for
// the connection. A backup that fails on the server is named by its cause; where the job never
// came to the copy, the previous copy is whole, as the message says.
TEST_F(ServerServicesTest, ABackupOnTheServerIsNamedByItsCauseAndTellsTheTruthOfThePreviousCopy) {
    {
        QFile ini(QDir(qEnvironmentVariable("KADRION_CONFIG_DIR")).filePath("kadrion.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[Data]\nTypeSvr=2\nNameSvr=" + NameSvr.toUtf8() + "\nPathFileSvr=" +
                  PathFileSvr.toUtf8() + "\nFullNameSvr=" + DbPath().toUtf8() + "\n");
    }
    ClearSettings();
    LoadSettings();
    ASSERT_TRUE(ServerMode());
    fillStaff(10);
    const QString gbk = here(name(".gbk"));
    ASSERT_FALSE(QFile::exists(gbk));
    ASSERT_TRUE(BackupDatabase()) << ui.Last().Text.toStdString();
    const QByteArray copy = readFile(gbk);
    ASSERT_GT(copy.size(), 1000) << "the copy is written on the server";

    const QString head = QStringLiteral("Резервування бази ") + path() +
                         QStringLiteral(" у файл ") + folder() + u'/' + name(".gbk") +
                         QStringLiteral(" не вдалося. ");
    const QString kept =
        QStringLiteral("Попередня резервна копія, якщо вона була, залишилася без змін.");
    // the copy made immutable: the server cannot open it for writing
    struct Free {
        QString Path;
        ~Free() {
            if (!Path.isEmpty()) QProcess::execute("chattr", {"-i", Path});
        }
    } free;
    if (QProcess::execute("chattr", {"+i", gbk}) == 0) {
        free.Path = gbk;
        ui.Asked.clear();
        EXPECT_FALSE(BackupDatabase());
        const QString said = ui.Last().Text;
        EXPECT_TRUE(said.startsWith(head + QStringLiteral("Файл резервної копії ") + folder() +
                                    u'/' + name(".gbk") + QStringLiteral(" на сервері «") +
                                    NameSvr + QStringLiteral("» не вдалося відкрити для запису")))
            << said.toStdString();
        EXPECT_TRUE(said.contains(kept)) << said.toStdString();
        EXPECT_EQ(readFile(gbk), copy);
        QProcess::execute("chattr", {"-i", gbk});
        free.Path.clear();
    }

    // the server stopped
    TPrivateServer stopped;
    ASSERT_TRUE(stopped.Start()) << stopped.Reason.toStdString();
    stopped.Stop();
    const QString running = NameSvr;
    NameSvr = stopped.Name();
    ui.Asked.clear();
    EXPECT_FALSE(BackupDatabase());
    const QString said = ui.Last().Text;
    EXPECT_TRUE(said.contains(QStringLiteral("не вдалося. Сервер бази даних «") + stopped.Name() +
                              QStringLiteral("» не відповідає: чи він запущений?")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(kept)) << said.toStdString();
    EXPECT_EQ(readFile(gbk), copy);
    NameSvr = running;
    EXPECT_TRUE(BackupDatabase()) << ui.Last().Text.toStdString();
}

TEST_F(ServerServicesTest, ADamagedBackupIsRefusedAndLeavesNoTrialOnTheServer) {
    fillStaff(40);
    ASSERT_TRUE(BackupDatabase()) << ui.Last().Text.toStdString();
    const QString gbk = here(name(".gbk"));
    const QByteArray whole = readFile(gbk);
    ASSERT_GT(whole.size(), 4000);
    Exec("delete from NAZN");
    const QString before = rowCounts();
    const QString stamp = made();
    QByteArray altered = whole;
    for (int i = 0; i < 200; ++i)
        altered[whole.size() / 2 + i] = char(i);
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {{"cut to half", whole.left(whole.size() / 2)},
                 {"200 bytes changed in the middle", altered}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(writeFile(gbk, c.Bytes));
        ui.Asked.clear();
        EXPECT_FALSE(RestoreDatabase());
        const QString said = ui.Last().Text;
        EXPECT_TRUE(said.contains(QStringLiteral(" пошкоджена або неповна"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("Базу даних не змінено."))) << said.toStdString();
        EXPECT_FALSE(QFile::exists(here(name(".restoring.fdb")))) << "the trial was left";
        EXPECT_FALSE(said.contains(QStringLiteral("лишився")));
        ASSERT_TRUE(dm->Database->GetConnected());
        EXPECT_EQ(rowCounts(), before);
        EXPECT_EQ(made(), stamp);
    }
}

// The server named in the settings does not answer (stopped): the restore says so, not that
// the backup is damaged, and claims no file left behind.
TEST_F(ServerServicesTest, ARestoreFromAServerThatDoesNotAnswerBlamesNotTheBackup) {
    TPrivateServer stopped;
    ASSERT_TRUE(stopped.Start()) << stopped.Reason.toStdString();
    stopped.Stop();
    NameSvr = stopped.Name();
    ui.Asked.clear();
    EXPECT_FALSE(RestoreDatabase());
    const QString said = ui.Last().Text;
    EXPECT_TRUE(said.startsWith(QStringLiteral("Сервер бази даних «") + stopped.Name() +
                                QStringLiteral("» не відповідає")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Базу даних не змінено."))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("пошкоджена"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("лишився"))) << said.toStdString();
    // still with the database it had
    EXPECT_TRUE(dm->Database->GetConnected());
    EXPECT_EQ(dm->Database->GetDatabaseName(), DbPath());
}

TEST_F(ServerServicesTest, ANewDatabaseWhereOneIsIsRefusedAndTheProgramStaysConnected) {
    Exec("insert into PODR (KODP, NAIPODR) values (1, 'Бухгалтерія')");
    // another database on the server, and a file that is none
    const QString second = folder() + QStringLiteral("/second%1.fdb").arg(round);
    {
        TIBDatabase db(nullptr);
        db.SetDatabaseName(server().Name() + u':' + second);
        db.GetParams()->AddStrings(CreateDatabaseLines());
        db.CreateDatabase();
        db.Close();
    }
    const QString text = folder() + QStringLiteral("/notes%1.fdb").arg(round);
    ASSERT_TRUE(writeFile(text, QByteArray(20000, 'x')));
    const struct {
        const char* Name;
        QString Target;
        const char* Says;
    } cases[] = {
        {"the database in use", DbPath(), "це база, з якою ви зараз працюєте"},
        {"another database", server().Name() + u':' + second,
         "на сервері за цією адресою вже є база даних, і програма не записує нову базу поверх "
         "неї: повторна спроба нічого не змінить"},
        {"a file that is no database", server().Name() + u':' + text,
         "на сервері за цією адресою вже є файл"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FullNameSvr = c.Target;
        ui.Asked.clear();
        std::vector<bool> waits;
        EXPECT_FALSE(NewDatabase([&](bool Show) { waits.push_back(Show); }));
        const QString said = ui.Last().Text;
        EXPECT_TRUE(said.startsWith(QStringLiteral("Помилка створення нової бази ") + c.Target +
                                    QStringLiteral(": ") + QString::fromUtf8(c.Says)))
            << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("спробуйте ще раз"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("Програма й далі працює з базою ") + DbPath()));
        EXPECT_TRUE(waits.empty());
        ASSERT_TRUE(dm->Database->GetConnected());
        EXPECT_EQ(dm->Database->GetDatabaseName(), DbPath());
        EXPECT_EQ(Count("PODR"), 1);
    }
    EXPECT_EQ(readFile(text), QByteArray(20000, 'x'));
    // Where nothing is, it is made and connected.
    FullNameSvr = server().Name() + u':' + folder() + QStringLiteral("/new%1.fdb").arg(round);
    ui.Asked.clear();
    EXPECT_TRUE(NewDatabase()) << ui.Last().Text.toStdString();
    EXPECT_EQ(dm->Database->GetDatabaseName(), FullNameSvr);
    EXPECT_EQ(Count("PODR"), 0);
}

// Each reason a database on a server cannot be opened is named, with advice that fits it: a new
// database is offered only where none is.
TEST_F(ServerServicesTest, EachCauseOfAFailedConnectionIsNamedWithAdviceThatFits) {
    TPrivateServer stopped;
    ASSERT_TRUE(stopped.Start()) << stopped.Reason.toStdString();
    const QString gone = stopped.Name();
    stopped.Stop();
    ASSERT_TRUE(
        writeFile(folder() + QStringLiteral("/text%1.fdb").arg(round), QByteArray(40000, 'a')));
    ASSERT_TRUE(QDir(folder()).mkpath(QStringLiteral("folder%1.fdb").arg(round)));
    const QString host = server().Name();
    const struct {
        const char* Name;
        QString Connection;
        TDatabaseFault Cause;
        const char* Says;
        bool NewDatabaseOffered;
    } cases[] = {
        {"the server stopped", gone + QStringLiteral(":") + path(), dfServerDown,
         "не відповідає: чи він запущений?", false},
        {"no such file", host + u':' + folder() + QStringLiteral("/none.fdb"), dfNoFile,
         "немає файлу", true},
        {"not a database", host + u':' + folder() + QStringLiteral("/text%1.fdb").arg(round),
         dfNotDatabase, "не є базою даних", false},
        {"a folder", host + u':' + folder() + QStringLiteral("/folder%1.fdb").arg(round), dfFolder,
         "це папка, а не файл", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FullNameSvr = c.Connection;
        ui.Asked.clear();
        EXPECT_FALSE(ConnectDatabase());
        ASSERT_EQ(ui.Asked.size(), 1u);
        const QString said = ui.Last().Text;
        EXPECT_TRUE(
            said.startsWith(QStringLiteral("Помилка підключення до бази ") + c.Connection + u'.'))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.Says))) << said.toStdString();
        EXPECT_EQ(said.contains(QStringLiteral("створіть нову базу")), c.NewDatabaseOffered)
            << said.toStdString();
        EXPECT_FALSE(dm->Database->GetConnected());
    }
    // The server's own database again.
    FullNameSvr = DbPath();
    EXPECT_TRUE(ConnectDatabase());
}

// The same server with a small disk of its own, nearly full.
class FullDiskTest : public ServerServicesTest {
protected:
    static void SetUpTestSuite() {
        small = new TPrivateServer(4096);
        if (!small->Start()) smallReason = small->Reason;
    }
    static void TearDownTestSuite() {
        delete small;
        small = nullptr;
    }
    void SetUp() override {
        if (!smallReason.isEmpty())
            GTEST_SKIP() << "no server with a disk of its own: " << smallReason.toStdString();
        ServerServicesTest::SetUp();
    }
    TPrivateServer& server() const override { return *small; }
    QString folder() const override { return small->DiskFolder(); }
    QString here(const QString& Name) const override { return small->DiskFromHere() + u'/' + Name; }
    static inline TPrivateServer* small = nullptr;
    static inline QString smallReason;
};

// On a server the copy is written straight into its file: a disk that fills up during the
// backup is named, and the message says that the previous copy is gone, as it is.
TEST_F(FullDiskTest, ABackupOntoAFullDiskNamesTheDiskAndSaysThePreviousCopyIsGone) {
    fillStaff(5);
    ASSERT_TRUE(BackupDatabase()) << ui.Last().Text.toStdString();
    const QString gbk = here(name(".gbk"));
    const QByteArray copy = readFile(gbk);
    ASSERT_GT(copy.size(), 1000);
    // Work since: the next copy is larger than the last one and the room left together.
    {
        TIBSQL s(dm->Database, dm->IBTrans);
        s.Prepare(QStringLiteral(
            "execute block as declare i integer = 0; begin while (i < 3000) do begin "
            "insert into NAZN (TAB2, KODP_4, OKLAD, NAK_N) values ('00001', 1, 5000, 'Н-' || :i); "
            "i = i + 1; end end"));
        s.ExecQuery();
        dm->IBTrans->CommitRetaining();
    }
    struct statvfs disk {};
    ASSERT_EQ(::statvfs(QFile::encodeName(small->DiskFromHere()).constData(), &disk), 0);
    const qint64 free = qint64(disk.f_bavail) * qint64(disk.f_frsize);
    const QString filler = here(QStringLiteral("filler"));
    ASSERT_TRUE(writeFile(filler, QByteArray(free - 8192, '\0')));

    ui.Asked.clear();
    EXPECT_FALSE(BackupDatabase());
    const QString said = ui.Last().Text;
    EXPECT_TRUE(
        said.contains(QStringLiteral("не вдалося. Не вистачило місця на диску на сервері «") +
                      small->Name() + QStringLiteral("» у папці ") + folder() +
                      QStringLiteral(". Звільніть місце і повторіть резервування.")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("тому попередньої копії в ньому вже немає")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("залишилася без змін"))) << said.toStdString();
    // as said: the previous copy is not there whole any more
    EXPECT_NE(readFile(gbk), copy);
    ASSERT_TRUE(dm->Database->GetConnected());

    ASSERT_TRUE(QFile::remove(filler));
    ui.Asked.clear();
    EXPECT_TRUE(BackupDatabase()) << ui.Last().Text.toStdString();
    EXPECT_GT(readFile(gbk).size(), copy.size());
}

TEST_F(FullDiskTest, ARestoreOntoAFullDiskNamesTheDiskNotTheBackup) {
    fillStaff(60);
    ASSERT_TRUE(BackupDatabase()) << ui.Last().Text.toStdString();
    Exec("delete from NAZN where TAB2 > '00029'");
    const QString before = rowCounts();
    const QString stamp = made();
    // The disk filled up to less room than a second database needs.
    const QString filler = here(QStringLiteral("filler"));
    const qint64 database = QFileInfo(here(name(".fdb"))).size();
    // (asked of the folder itself: the mount list of this process does not hold that disk)
    struct statvfs disk {};
    ASSERT_EQ(::statvfs(QFile::encodeName(small->DiskFromHere()).constData(), &disk), 0);
    const qint64 free = qint64(disk.f_bavail) * qint64(disk.f_frsize);
    ASSERT_LT(free, 4096 * 1024);
    ASSERT_GT(free, database / 2);
    ASSERT_TRUE(writeFile(filler, QByteArray(free - database / 2, '\0')));

    ui.Asked.clear();
    EXPECT_FALSE(RestoreDatabase());
    const QString said = ui.Last().Text;
    EXPECT_TRUE(said.startsWith(QStringLiteral("Не вистачило місця на диску на сервері «") +
                                small->Name() + QStringLiteral("» у папці ") + folder()))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Базу даних не змінено."))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("пошкоджена"))) << said.toStdString();
    // a trial the server could not drop is named for the user to remove
    if (QFile::exists(here(name(".restoring.fdb")))) {
        EXPECT_TRUE(said.contains(folder() + u'/' + name(".restoring.fdb"))) << said.toStdString();
    }
    ASSERT_TRUE(dm->Database->GetConnected());
    EXPECT_EQ(rowCounts(), before);
    EXPECT_EQ(made(), stamp);

    // Room made, the same backup restores, and no trial is left.
    ASSERT_TRUE(QFile::remove(filler));
    ui.Asked.clear();
    EXPECT_TRUE(RestoreDatabase()) << ui.Last().Text.toStdString();
    EXPECT_EQ(rowCounts(), QStringLiteral("60/60/3"));
    EXPECT_FALSE(QFile::exists(here(name(".restoring.fdb"))));
}

} // namespace
