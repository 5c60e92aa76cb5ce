// Connection, seniority, backup, restore and new database against the embedded engine.
#include "AppTestSupport.h"

#include "Connection.h"
#include "DatabaseFaults.h"
#include "ErrorTexts.h"
#include "Dates.h"
#include "Dbf.h"
#include "Forms.h"
#include "IBSQL.h"
#include "Schema.h"
#include "Seniority.h"
#include "ServiceOps.h"
#include "SqlText.h"
#include "varer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QFile>
#include <functional>
#include <sys/stat.h>
#include <iostream>

namespace {

TDateTime D(int y, int m, int d) {
    return EncodeDate(y, m, d);
}

using ServiceTest = AppDbTest;

TEST_F(ServiceTest, ConnectingReportsAFailureAndKeepsExactlyThreeParameterLines) {
    FullNameSvr = dir.filePath("missing.fdb");
    EXPECT_FALSE(ConnectDatabase());
    ASSERT_EQ(ui.Asked.size(), 1u);
    EXPECT_EQ(ui.Last().Text, "Помилка підключення до бази " + FullNameSvr +
                                  ". Перевірте настройки або створіть нову базу.\n\nФайлу «" +
                                  FullNameSvr + "» немає.");
    EXPECT_EQ(ui.Last().Caption, QStringLiteral("Помилка"));
    EXPECT_FALSE(dm->Database->GetConnected());

    FullNameSvr = DbPath();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(ConnectDatabase());
    EXPECT_EQ(dm->Database->GetParams()->Count(), 3);
    EXPECT_EQ(dm->Database->GetParams()->GetStrings(2), QStringLiteral("lc_ctype=WIN1251"));
}

// Each reason a local database cannot be opened is named, with advice that fits it: a new
// database is offered only where there is no file.
TEST_F(ServiceTest, EachCauseOfAFailedConnectionIsNamedWithAdviceThatFits) {
    QFile text(dir.filePath("text.fdb"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(40000, 'a'));
    text.close();
    QFile tiny(dir.filePath("tiny.fdb"));
    ASSERT_TRUE(tiny.open(QIODevice::WriteOnly));
    tiny.write("не база");
    tiny.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.fdb"));
    // A whole database that nobody, not even the system's administrator, may change.
    const QString fixed = dir.filePath("fixed.fdb");
    {
        TIBDatabase db(nullptr);
        db.SetDatabaseName(fixed);
        db.GetParams()->AddStrings(CreateDatabaseLines());
        db.CreateDatabase();
        db.Close();
    }
    const bool immutable =
        QProcess::execute("chattr", {"+i", fixed}) == 0 && !QFileInfo(fixed).isWritable();
    struct Free {
        QString File;
        ~Free() { QProcess::execute("chattr", {"-i", File}); }
    } free{fixed};
    struct Case {
        const char* Name;
        QString File;
        TDatabaseFault Cause;
        const char* Says;
        bool NewDatabaseOffered;
    };
    std::vector<Case> cases = {
        {"no file", dir.filePath("none.fdb"), dfNoFile, "немає.", true},
        {"a text file", text.fileName(), dfNotDatabase, "не є базою даних", false},
        {"a file too short for a database", tiny.fileName(), dfNotDatabase, "не є базою даних",
         false},
        {"a folder", dir.filePath("folder.fdb"), dfFolder, "це папка, а не файл.", false},
    };
    if (immutable)
        cases.push_back(
            {"an immutable file", fixed, dfNoRights, "Немає права записувати у файл «", false});
    else
        std::cout << "chattr +i is not possible here: the immutable file is left out\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FullNameSvr = c.File;
        ui.Asked.clear();
        EXPECT_FALSE(ConnectDatabase());
        ASSERT_EQ(ui.Asked.size(), 1u);
        const QString said = ui.Last().Text;
        EXPECT_TRUE(said.startsWith("Помилка підключення до бази " + c.File + "."))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.Says))) << said.toStdString();
        EXPECT_EQ(said.contains("створіть нову базу"), c.NewDatabaseOffered) << said.toStdString();
        EXPECT_FALSE(dm->Database->GetConnected());
    }
    FullNameSvr = DbPath();
    EXPECT_TRUE(ConnectDatabase());
}

// The engine's words for a failed restore tell the backup's fault (reading it) from the
// target's (writing the database) and the server's: only the first is the backup's.
TEST(DatabaseFaults, OnlyAFailureToReadTheBackupIsTheBackupsFault) {
    const QString gbk = QStringLiteral("/data/kadr.gbk");
    const struct {
        const char* Said;
        TDatabaseFault Fault;
    } cases[] = {
        {"I/O error during \"write\" operation for file \"/data/kadr.restoring.fdb\"\n"
         "-Error while trying to write to file\n-No space left on device",
         dfNoRoom},
        {"I/O error during \"write\" operation for file \"/data/kadr.restoring.fdb\"\n"
         "-Error while trying to write to file\n-File too large",
         dfNoRoom},
        {"I/O error during \"open O_CREAT\" operation for file \"/data/kadr.restoring.fdb\"\n"
         "-Error while trying to create file\n-Permission denied",
         dfNoRights},
        {"I/O error during \"open O_CREAT\" operation for file \"/ro/kadr.restoring.fdb\"\n"
         "-Error while trying to create file\n-Read-only file system",
         dfNoRights},
        {"I/O error during \"open O_CREAT\" operation for file \"/none/kadr.restoring.fdb\"\n"
         "-Error while trying to create file\n-No such file or directory",
         dfNoFolder},
        {"could not drop database /data/kadr.fdb (database might be in use)", dfInUse},
        {"I/O error during \"open\" operation for file \"/data/kadr.gbk\"\n"
         "-Error while trying to open file\n-No such file or directory",
         dfCopyMissing},
        {"I/O error during \"read\" operation for file \"/data/kadr.gbk\"\n"
         "-Error while trying to read from file\n-Input/output error",
         dfCopyDamaged},
        {"expected backup description record", dfCopyDamaged},
        {"Відновлення обірвалося, не дійшовши до кінця копії. Останній рядок: gbak:restoring data",
         dfCopyDamaged},
        {"I/O error during \"open\" operation for file \"/data/kadr.restoring.fdb\"\n"
         "-Error while trying to open file\n-Too many open files",
         dfUnknown},
        {"Unable to complete network request to host \"srv\".\n"
         "-Failed to establish a connection.",
         dfServerDown},
        {"Your user name and password are not defined. Ask your database administrator to set up "
         "a Firebird login.",
         dfLoginRefused},
        {"Failed to locate host machine.", dfNoHost},
        // the user the server let in may not do this (not the owner, no right to create)
        {"Cannot restore over current database, must be SYSDBA or owner of the existing database.",
         dfSignInRights},
        {"Unable to perform operation.  You must be either SYSDBA or owner of the database",
         dfSignInRights},
        {"no permission for CREATE access to DATABASE /data/kadr.restoring.fdb\n"
         "-failed to create database /data/kadr.restoring.fdb",
         dfSignInRights},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RestoreFault(QString::fromUtf8(c.Said), gbk), c.Fault) << c.Said;
}

// The same causes of a backup that failed, worded as a restore's and a connection's are; on this
// computer the copy's folder tells what the engine does not.
TEST(DatabaseFaults, ABackupFailureIsNamedByItsCause) {
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("kadr.partial.gbk"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("taken.gbk")));
    const QString cannot = QStringLiteral("cannot open backup file ");
    const struct {
        const char* Name;
        QString Said;
        QString Copy;
        bool Local;
        TDatabaseFault Fault;
    } cases[] = {
        {"no such folder here", cannot + dir.filePath("none/k.gbk"), dir.filePath("none/k.gbk"),
         true, dfNoFolder},
        {"a folder in the copy's place", cannot + dir.filePath("taken.gbk"),
         dir.filePath("taken.gbk"), true, dfFolder},
        {"a folder that cannot be written here", cannot + copy, copy, true, dfNoRights},
        {"on a server, no more told", cannot + "/srv/kadr.gbk", "/srv/kadr.gbk", false,
         dfCopyNotWritten},
        {"a full disk", "free disk space exhausted", copy, true, dfNoRoom},
        {"a full disk on a server",
         "I/O error during \"write\" operation for file \"/srv/kadr.gbk\"\n-No space left on "
         "device",
         "/srv/kadr.gbk", false, dfNoRoom},
        {"the server down",
         "Unable to complete network request to host \"srv\".\n-Failed to establish a "
         "connection.",
         "/srv/kadr.gbk", false, dfServerDown},
        {"refused to log in",
         "Your user name and password are not defined. Ask your database administrator to set "
         "up a Firebird login.",
         "/srv/kadr.gbk", false, dfLoginRefused},
        {"a rename refused", "Permission denied", copy, true, dfNoRights},
        {"something else", "internal gds software consistency check", copy, true, dfUnknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BackupFault(c.Said, c.Copy, c.Local), c.Fault) << c.Name;
}

// Each cause is worded once, whatever command met it: the same sentence for the server, the
// disk or the rights in a connection's, a backup's and a restore's message.
TEST(DatabaseFaults, EachCauseIsWordedOnceForEveryCommand) {
    const TFaultPlace here{QString(), QStringLiteral("/d/kadr.gbk")};
    const TFaultPlace there{QStringLiteral("srv"), QStringLiteral("/d/kadr.gbk")};
    EXPECT_EQ(FaultText(dfNoRoom, here), QStringLiteral("Не вистачило місця на диску у папці /d."));
    EXPECT_EQ(FaultText(dfNoRoom, there),
              QStringLiteral("Не вистачило місця на диску на сервері «srv» у папці /d."));
    EXPECT_EQ(FaultText(dfServerDown, there),
              QStringLiteral("Сервер бази даних «srv» не відповідає: чи він запущений?"));
    EXPECT_EQ(FaultText(dfNoFile, here), QStringLiteral("Файлу «/d/kadr.gbk» немає."));
    EXPECT_EQ(FaultText(dfNoFile, there),
              QStringLiteral("На сервері «srv» немає файлу «/d/kadr.gbk»."));
    EXPECT_EQ(FaultText(dfUnknown, there), QString());
    // every cause but the unknown one has its sentence, a whole one
    for (int f = dfNoPath; f <= dfCopyNotWritten; ++f) {
        const QString text = FaultText(TDatabaseFault(f), there);
        EXPECT_TRUE(text.endsWith(u'.') || text.endsWith(u'?')) << f << text.toStdString();
        EXPECT_TRUE(HasUkrainianText(text)) << f;
    }
}

TEST_F(ServiceTest, AtStartTheSettingsAreAskedWhenNoDatabaseIsConfigured) {
    ClearSettings();
    int asked = 0;
    EXPECT_FALSE(ConnectAtStart([&] {
        ++asked;
        return false;
    }));
    EXPECT_EQ(asked, 1);
    // No name to cite ("бази ." would cite none): what the settings lack.
    EXPECT_EQ(ui.Last().Text,
              QStringLiteral("Помилка підключення до бази: шлях до бази не задано. Виберіть "
                             "«Сервіс» → «Настройки» і вкажіть файл бази."));

    EXPECT_TRUE(ConnectAtStart([&] {
        ++asked;
        PathFileSvr = DbPath();
        return true;
    }));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(FullNameSvr, DbPath());
    EXPECT_TRUE(dm->Database->GetConnected());
    // Configured: no dialog.
    EXPECT_TRUE(ConnectAtStart([&] { return ++asked, false; }));
    EXPECT_EQ(asked, 2);
}

TEST_F(ServiceTest, SeniorityFillsWorkMonthsAndStajDbf) {
    struct Emp {
        const char* Tab;
        const char* Family;
        const char* Hired;
        const char* Start;
        const char* Dismissed;
    };
    const Emp emps[] = {
        {"00001", "А", "01.03.2020", "15.03.2020", nullptr},      // 48 months
        {"00002", "Б", "01.03.2020", nullptr, nullptr},           // no start: WORK_MES kept
        {"00003", "В", "01.03.2020", "01.05.2024", nullptr},      // starts later: 0
        {"00004", "Г", "01.01.2024", "31.01.2024", nullptr},      // day 15 < 31: 1
        {"00005", "Ґ", "01.01.2020", "01.01.2020", "01.01.2024"}, // dismissed long ago
        {"00006", "Д", "01.01.2020", "01.03.2023", "01.03.2024"}, // two weeks ago: 12
        {"00007", "Е", "01.04.2024", "01.04.2024", nullptr},      // hired after R
        {"O'8", "Є", "01.01.2020", nullptr, nullptr},
    };
    auto date = [](const char* d) {
        return d ? SqlStr(QString::fromLatin1(d)) : QStringLiteral("NULL");
    };
    for (const Emp& e : emps)
        Exec(QStringLiteral(
                 "insert into KADR (TAB, FAMILY, WWORK, WOWORK1, ENDEND, WORK_MES) values "
                 "(%1, %2, %3, %4, %5, 7)")
                 .arg(SqlStr(e.Tab), SqlStr(QString::fromUtf8(e.Family)), date(e.Hired),
                      date(e.Start), date(e.Dismissed)));

    TDbfTable staj(nullptr);
    const QString file = dir.filePath("staj.dbf");
    for (int run = 0; run < 2; ++run) {
        ui.Asked.clear();
        ComputeSeniority(&staj, file, D(2024, 3, 14));
        ASSERT_EQ(ui.Asked.size(), 1u);
        EXPECT_EQ(ui.Last().Text,
                  "Підрахунок стажу закінчено\n\nТаблицю стажу записано у файл " + file + ".");
        EXPECT_EQ(ui.Last().Caption, QStringLiteral("Інформація"));
    }
    EXPECT_FALSE(dm->IBQuery->GetActive());

    TIBQuery q(nullptr);
    q.SetDatabase(dm->Database);
    q.GetSQL()->SetText("select TAB, WORK_MES from KADR order by TAB");
    q.Open();
    QStringList months;
    for (; !q.Eof(); q.Next())
        months << q.Fields(0)->GetAsString() + '=' + q.Fields(1)->GetAsString();
    q.Close();
    EXPECT_EQ(months, (QStringList{"00001=48", "00002=7", "00003=0", "00004=1", "00005=7",
                                   "00006=12", "00007=7", "O'8=7"}));

    // An independent reader sees the same rows, once each although the computation ran twice.
    const TProgramRun py =
        RunProgram("/usr/bin/python3",
                   {"-c",
                    "import sys, dbfread\n"
                    "t = dbfread.DBF(sys.argv[1], encoding='cp1251')\n"
                    "print(','.join(f.name + ':' + f.type + str(f.length) for f in t.fields))\n"
                    "for r in t: print(r['TABNOM'] + '|' + r['STAJ'])\n",
                    dir.filePath("staj.dbf")});
    ASSERT_TRUE(py.Finished);
    const QStringList lines = QString::fromUtf8(py.Out).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty()) << py.Err.toStdString();
    EXPECT_EQ(lines.front(), QStringLiteral("TABNOM:C5,STAJ:C3"));
    QStringList rows = lines.mid(1);
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"00001|48", "00002|", "00003|0", "00004|1", "00006|12", "O'8|"}));
}

// A seniority run stopped on the way, by the table that cannot take a row or by the database
// that refuses an employee's months: the table and the database hold the same employees, and
// the message counts them.
TEST_F(ServiceTest, ASeniorityRunStoppedOnTheWayCountsWhatBothHold) {
    for (int i = 1; i <= 5; ++i)
        Exec(QStringLiteral("insert into KADR (TAB, FAMILY, WWORK, WOWORK1) values ('0000%1', "
                            "'Прізвище', '2020-03-01', '2020-03-15')")
                 .arg(i));
    Exec("create exception E_STOP 'Запис зупинено'");
    TDbfTable staj(nullptr);
    const QString file = dir.filePath("staj.dbf");
    int posts = 0;
    const struct {
        const char* Name;
        std::function<void()> Stop; // makes the third employee fail
    } cases[] = {
        {"the table",
         [&] {
             staj.BeforePost = [&](TDataSet*) {
                 if (++posts == 3) throw Exception(QStringLiteral("Диск заповнено"));
             };
         }},
        {"the database",
         [&] {
             staj.BeforePost = nullptr;
             Exec("create trigger T_STOP for KADR before update as begin if (new.TAB = '00003') "
                  "then exception E_STOP; end");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Exec("update KADR set WORK_MES = null");
        posts = 0;
        c.Stop();
        ui.Asked.clear();
        ComputeSeniority(&staj, file, D(2024, 3, 14));
        ASSERT_EQ(ui.Asked.size(), 1u);
        EXPECT_TRUE(ui.Last().Text.startsWith(
            QStringLiteral("Підрахунок стажу перервано. Стаж записано: 2 із 5; у таблиці ") + file))
            << ui.Last().Text.toStdString();
        EXPECT_EQ(Count("KADR", "WORK_MES = 48"), 2);
        EXPECT_EQ(Count("KADR", "WORK_MES is not null"), 2);
        // the rows another program reads from the table
        const TProgramRun py = RunProgram(
            "/usr/bin/python3", {"-c",
                                 "import sys, dbfread\n"
                                 "print(','.join(r['TABNOM'] for r in dbfread.DBF(sys.argv[1])))\n",
                                 file});
        ASSERT_TRUE(py.Finished);
        EXPECT_EQ(QString::fromUtf8(py.Out).trimmed(), QStringLiteral("00001,00002"))
            << py.Err.toStdString();
    }
}

TEST_F(ServiceTest, BackupThenRestoreGivesTheSameRowsAndAMissingBackupIsReported) {
    for (int i = 1; i <= 5; ++i)
        Exec(QStringLiteral("insert into PROF (CODPROF, NAMPROF) values ('%1', 'Посада %1')")
                 .arg(i));
    Exec("insert into KADR (TAB, FAMILY) values ('00001', 'Іваненко')");
    ASSERT_TRUE(BackupDatabase()) << ui.Last().Text.toStdString();
    EXPECT_EQ(AskedTexts(), (QStringList{"Ви дійсно бажаєте зробити резервування бази?",
                                         "Резервування бази закінчено"}));
    EXPECT_TRUE(QFile::exists(dir.filePath("kadr.gbk")));

    Exec("delete from PROF where CODPROF > '2'");
    Exec("insert into KIDS (KID_TAB) values ('00001')");
    ui.Asked.clear();
    std::vector<bool> waits;
    EXPECT_TRUE(RestoreDatabase([&](bool Show) { waits.push_back(Show); }));
    EXPECT_EQ(AskedTexts(),
              (QStringList{"Ви дійсно бажаєте відновити базу?", "Відновлення бази закінчено"}));
    EXPECT_EQ(waits, (std::vector<bool>{true, false}));
    ASSERT_TRUE(dm->Database->GetConnected());
    EXPECT_EQ(Count("PROF"), 5);
    EXPECT_EQ(Count("KADR"), 1);
    EXPECT_EQ(Count("KIDS"), 0);
    EXPECT_EQ(VarToStr(Scalar("select FAMILY from KADR")), "Іваненко");

    // No backup file: the service's error is shown, the database is as it was and connected.
    QFile::remove(dir.filePath("kadr.gbk"));
    ui.Asked.clear();
    EXPECT_FALSE(RestoreDatabase());
    ASSERT_EQ(ui.Asked.size(), 2u);
    EXPECT_EQ(ui.Last().Caption, QStringLiteral("Помилка"));
    EXPECT_TRUE(ui.Last().Text.contains("kadr.gbk")) << ui.Last().Text.toStdString();
    ASSERT_TRUE(dm->Database->GetConnected());
    EXPECT_EQ(Count("PROF"), 5);

    // Answered No: nothing happens.
    ui.Asked.clear();
    ui.Answer(IDNO);
    EXPECT_FALSE(BackupDatabase());
    EXPECT_EQ(ui.Asked.size(), 1u);
    EXPECT_FALSE(QFile::exists(dir.filePath("kadr.gbk")));
}

// A backup that cannot be written is named by its cause, and the last whole copy stays as it was
// whatever the cause: a folder that cannot be written (made immutable), a folder standing in
// the place of the file the copy is written to, no folder at all.
TEST_F(ServiceTest, ABackupThatCannotBeWrittenIsNamedByItsCauseAndTheLastCopyStays) {
    Exec("insert into KADR (TAB, FAMILY) values ('00001', 'Іваненко')");
    ASSERT_TRUE(BackupDatabase()) << ui.Last().Text.toStdString();
    const QString last = dir.filePath("kadr.gbk");
    QFile lastFile(last);
    ASSERT_TRUE(lastFile.open(QIODevice::ReadOnly));
    const QByteArray lastCopy = lastFile.readAll();
    lastFile.close();
    const QString head = QStringLiteral("Резервування бази ") + DbPath() +
                         QStringLiteral(" у файл ") + last + QStringLiteral(" не вдалося. ");
    const QString kept =
        QStringLiteral(" Попередня резервна копія, якщо вона була, залишилася без змін.\n\n");
    const QString partial = dir.filePath("kadr.partial.gbk");

    // a folder nobody may write into, not even the system's administrator
    struct Free {
        QString Path;
        ~Free() {
            if (!Path.isEmpty()) QProcess::execute("chattr", {"-i", Path});
        }
    } free;
    if (QProcess::execute("chattr", {"+i", dir.path()}) == 0) {
        free.Path = dir.path();
        ui.Asked.clear();
        EXPECT_FALSE(BackupDatabase());
        ASSERT_EQ(ui.Asked.size(), 2u);
        EXPECT_EQ(ui.Last().Caption, QStringLiteral("Помилка"));
        EXPECT_TRUE(ui.Last().Text.startsWith(
            head + QStringLiteral("Немає права записувати у файл «") + last +
            QStringLiteral("» або в його папку: до них немає доступу, їх захищено від змін або "
                           "диск лише для читання. Попросіть адміністратора дати доступ до папки "
                           "і повторіть.") +
            kept))
            << ui.Last().Text.toStdString();
        EXPECT_TRUE(ui.Last().Text.contains("cannot open backup file")) << "the engine's text";
        QProcess::execute("chattr", {"-i", dir.path()});
        free.Path.clear();
    } else {
        std::cout << "chattr +i is not possible here: the immutable folder is left out\n";
    }

    // a folder (with a file in it) where the copy is written
    ASSERT_TRUE(QDir().mkpath(partial + QStringLiteral("/x")));
    ui.Asked.clear();
    EXPECT_FALSE(BackupDatabase());
    ASSERT_EQ(ui.Asked.size(), 2u);
    EXPECT_TRUE(ui.Last().Text.startsWith(head + QStringLiteral("«") + partial +
                                          QStringLiteral("» — це папка, а не файл. Приберіть цю "
                                                         "папку або попросіть адміністратора і "
                                                         "повторіть.") +
                                          kept))
        << ui.Last().Text.toStdString();
    ASSERT_TRUE(QDir(partial).removeRecursively());

    ASSERT_TRUE(lastFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(lastFile.readAll(), lastCopy);
    lastFile.close();
    EXPECT_TRUE(dm->Database->GetConnected());

    // A database whose path is longer than the engine can write into a copy (a copy nothing
    // could be restored from): refused before anything is written.
    const QString inUse = PathFileSvr;
    const QString deep =
        dir.filePath(QStringLiteral("Відділ кадрів/") + QString(120, u'к') + "/kadr.fdb");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(deep).path()));
    ASSERT_TRUE(QFile::copy(inUse, deep));
    ASSERT_GT(QFile::encodeName(deep).size(), MaxBackupPathBytes);
    PathFileSvr = deep;
    ui.Asked.clear();
    EXPECT_FALSE(BackupDatabase());
    ASSERT_EQ(ui.Asked.size(), 2u);
    EXPECT_TRUE(ui.Last().Text.startsWith(QStringLiteral("Резервування бази ") + deep + " у файл " +
                                          BackupFileName(deep) +
                                          " не зроблено: шлях до бази задовгий"))
        << ui.Last().Text.toStdString();
    EXPECT_FALSE(QFile::exists(BackupFileName(deep)));
    PathFileSvr = inUse;
}

// A database with staff in it, for the restore.
class RestoreTest : public AppDbTest {
protected:
    // Employees employees with an appointment each, seven subdivisions and twenty positions,
    // made in one statement.
    void fillStaff(int Employees) {
        TIBSQL s(dm->Database, dm->IBTrans);
        s.Prepare(
            QStringLiteral(
                "execute block as declare i integer = 0; begin "
                "while (:i < %1) do begin "
                "insert into KADR (TAB, FAMILY, NAME, PATR) values (lpad(:i, 5, '0'), "
                "'Прізвище ' || :i, 'Ім''я ' || :i, 'По батькові ' || :i); "
                "insert into NAZN (TAB2, KODP_4, OKLAD) values (lpad(:i, 5, '0'), mod(:i, 7), "
                "5000 + :i); "
                "if (:i < 7) then insert into PODR (KODP, NAIPODR) values (:i, 'Підрозділ ' || "
                ":i); "
                "if (:i < 20) then insert into PROF (CODPROF, NAMPROF) values (:i, 'Посада ' || "
                ":i); "
                "i = :i + 1; end end")
                .arg(Employees));
        s.ExecQuery();
        dm->IBTrans->CommitRetaining();
    }
    // The rows of the tables a failed restore must not touch: employees, appointments,
    // subdivisions, positions.
    QString rowCounts() {
        return QStringLiteral("%1/%2/%3/%4")
            .arg(Count("KADR"))
            .arg(Count("NAZN"))
            .arg(Count("PODR"))
            .arg(Count("PROF"));
    }
};

QByteArray readFile(const QString& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& Path, const QByteArray& Bytes) {
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Bytes);
}

// A message of ours: Cyrillic words, the database said to be unchanged.
void expectToldUnchanged(const TScriptedInteraction& Ui) {
    ASSERT_FALSE(Ui.Asked.empty());
    EXPECT_EQ(Ui.Last().Caption, QStringLiteral("Помилка"));
    EXPECT_TRUE(Ui.Last().Text.contains(QStringLiteral("Базу даних не змінено.")))
        << Ui.Last().Text.toStdString();
}

// The permission bits of a file (-1 when it is not there).
int modeOf(const QString& File) {
    struct stat st {};
    return ::stat(QFile::encodeName(File).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The restore under two lengths of the database's path (the copy holds the path, which moves
// everything after it).
class RestoreCopyTest : public RestoreTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUpSettings() override { ASSERT_TRUE(QDir().mkpath(folder())); }
    QString folder() const {
        return GetParam() == 0
                   ? dir.path()
                   : dir.filePath(QStringLiteral("Відділ кадрів/") + QString(GetParam(), u'к'));
    }
    QString DbPath() const override { return folder() + QStringLiteral("/kadr.fdb"); }
    QString beside(const char* Name) const { return folder() + u'/' + QString::fromLatin1(Name); }
};

// A copy is restored only when it is the one that was written: its digest is written with it
// (both readable by their owner alone, as is the database a restore replaces), and a copy that
// differs from it in one bit anywhere is refused with the cause, before anything is closed
// or changed. A copy with no digest beside it is restored only when the user, asked, agrees;
// the engine then still refuses what it sees to be damaged.
TEST_P(RestoreCopyTest, OnlyTheCopyThatWasWrittenIsRestoredWithoutAQuestion) {
    fillStaff(60);
    ASSERT_TRUE(BackupDatabase()) << ui.Last().Text.toStdString();
    const QString gbk = beside("kadr.gbk");
    const QString digest = beside("kadr.gbk.sha256");
    const QByteArray whole = readFile(gbk);
    const QByteArray sum = readFile(digest);
    ASSERT_GT(whole.size(), 40000);
    EXPECT_EQ(sum,
              QCryptographicHash::hash(whole, QCryptographicHash::Sha256).toHex() + "  kadr.gbk\n");
    EXPECT_EQ(modeOf(gbk), 0600);
    EXPECT_EQ(modeOf(digest), 0600);
    // Work done since the backup, which a refused restore must not lose.
    Exec("delete from NAZN where TAB2 > '00050'");
    Exec("insert into PODR (KODP, NAIPODR) values (100, 'Новий підрозділ')");
    const QString before = rowCounts();
    ASSERT_EQ(before, QStringLiteral("60/51/8/20"));
    const QString question = QStringLiteral("Ви дійсно бажаєте відновити базу?");
    const auto unchanged = [&] {
        ASSERT_TRUE(dm->Database->GetConnected());
        EXPECT_EQ(rowCounts(), before);
        EXPECT_FALSE(QFile::exists(beside("kadr.restoring.fdb")));
        EXPECT_FALSE(QFile::exists(beside("kadr.before-restore.fdb")));
    };

    // One bit flipped at every 4 KiB, in the rows and in what describes them alike.
    int refused = 0;
    for (qsizetype at = 0; at < whole.size(); at += 4096) {
        SCOPED_TRACE(at);
        QByteArray flipped = whole;
        flipped[at] = char(flipped[at] ^ 1);
        writeFile(gbk, flipped);
        ui.Asked.clear();
        EXPECT_FALSE(RestoreDatabase());
        EXPECT_EQ(AskedTexts(), (QStringList{question, DamagedCopyText(gbk)}));
        refused += AskedTexts().value(1) == DamagedCopyText(gbk);
        unchanged();
    }
    EXPECT_EQ(refused, (whole.size() + 4095) / 4096);
    // Cut to half: refused by its digest too.
    writeFile(gbk, whole.left(whole.size() / 2));
    ui.Asked.clear();
    EXPECT_FALSE(RestoreDatabase());
    EXPECT_EQ(AskedTexts(), (QStringList{question, DamagedCopyText(gbk)}));
    unchanged();

    // With no digest beside it the copy cannot be checked: asked; "Ні" does nothing, "Так" goes
    // to the engine, which finds the cut copy damaged.
    ASSERT_TRUE(QFile::remove(digest));
    ui.Asked.clear();
    ui.Answer(IDYES);
    ui.Answer(IDNO);
    EXPECT_FALSE(RestoreDatabase());
    EXPECT_EQ(AskedTexts(), (QStringList{question, UncheckedCopyQuestion(gbk)}));
    EXPECT_TRUE(ui.Last().Flags & MB_DEFBUTTON2) << "«Ні» is the default";
    unchanged();
    ui.Asked.clear();
    EXPECT_FALSE(RestoreDatabase());
    ASSERT_EQ(ui.Asked.size(), 3u);
    EXPECT_EQ(ui.Asked[1].Text, UncheckedCopyQuestion(gbk));
    EXPECT_TRUE(ui.Last().Text.startsWith(QStringLiteral("Резервна копія ") + gbk +
                                          QStringLiteral(" пошкоджена або неповна.")))
        << ui.Last().Text.toStdString();
    expectToldUnchanged(ui);
    unchanged();
    // No copy at all.
    ASSERT_TRUE(QFile::remove(gbk));
    ui.Asked.clear();
    EXPECT_FALSE(RestoreDatabase());
    expectToldUnchanged(ui);
    unchanged();

    // The whole copy with no digest: asked, and restored.
    writeFile(gbk, whole);
    ui.Asked.clear();
    EXPECT_TRUE(RestoreDatabase());
    EXPECT_EQ(AskedTexts(), (QStringList{question, UncheckedCopyQuestion(gbk),
                                         QStringLiteral("Відновлення бази закінчено")}));
    EXPECT_EQ(rowCounts(), QStringLiteral("60/60/7/20"));
    // With its digest: restored without a question, the database it replaced kept beside it
    // for its owner alone.
    writeFile(digest, sum);
    Exec("delete from NAZN where TAB2 > '00050'");
    ui.Asked.clear();
    EXPECT_TRUE(RestoreDatabase());
    EXPECT_EQ(AskedTexts(), (QStringList{question, QStringLiteral("Відновлення бази закінчено")}));
    ASSERT_TRUE(dm->Database->GetConnected());
    EXPECT_EQ(rowCounts(), QStringLiteral("60/60/7/20"));
    const QString previous = beside("kadr.before-restore.fdb");
    ASSERT_TRUE(QFile::exists(previous));
    EXPECT_EQ(modeOf(previous), 0600);
    EXPECT_FALSE(QFile::exists(beside("kadr.restoring.fdb")));
    EXPECT_EQ(ReadElsewhere(previous, "select count(*) from NAZN"), QStringLiteral("51"));
}

INSTANTIATE_TEST_SUITE_P(PathLengths, RestoreCopyTest, ::testing::Values(0, 61),
                         [](const ::testing::TestParamInfo<int>& P) {
                             return P.param == 0 ? std::string("ShortPath")
                                                 : std::string("LongPath");
                         });

TEST_F(RestoreTest, RestoreAndNewDatabaseLeaveAFileAnotherProgramHasOpenAlone) {
    fillStaff(5);
    ASSERT_TRUE(BackupDatabase()) << ui.Last().Text.toStdString();
    Exec("delete from KADR where TAB > '00002'");
    // This program cannot connect; another one works on the database.
    dm->Database->Close();
    QProcess other;
    other.start(QStringLiteral("isql-fb"),
                {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                 QStringLiteral("-password"), QStringLiteral("quartzfen"), DbPath()});
    ASSERT_TRUE(other.waitForStarted(30000));
    other.write("set list on; select 'ATTACHED' as S from rdb$database;\n");
    QByteArray said;
    while (!said.contains("ATTACHED") && other.waitForReadyRead(30000))
        said += other.readAllStandardOutput();
    ASSERT_TRUE(said.contains("ATTACHED")) << said.toStdString();
    const qint64 size = QFileInfo(DbPath()).size();

    // Connecting says why it cannot, and steers away from the restore.
    EXPECT_FALSE(ConnectDatabase());
    // the advice is one: not a new database, whose data are whole
    EXPECT_TRUE(ui.Last().Text.startsWith(QStringLiteral("Помилка підключення до бази ") +
                                          DbPath() + QStringLiteral(".\n\nБазу даних ") + DbPath() +
                                          QStringLiteral(" відкрила інша програма")))
        << ui.Last().Text.toStdString();
    EXPECT_FALSE(ui.Last().Text.contains(QStringLiteral("створіть нову базу")))
        << ui.Last().Text.toStdString();
    EXPECT_TRUE(ui.Last().Text.contains(QStringLiteral("не створюйте базу заново")));
    ui.Asked.clear();
    EXPECT_FALSE(RestoreDatabase());
    expectToldUnchanged(ui);
    EXPECT_TRUE(ui.Last().Text.contains(QStringLiteral("відкрила інша програма")))
        << ui.Last().Text.toStdString();
    ui.Asked.clear();
    FullNameSvr = DbPath();
    EXPECT_FALSE(NewDatabase());
    EXPECT_TRUE(ui.Last().Text.contains(QStringLiteral("відкрила інша програма")))
        << ui.Last().Text.toStdString();
    EXPECT_EQ(QFileInfo(DbPath()).size(), size);
    // The other program goes on working on its rows.
    other.write("select count(*) as N from KADR;\n");
    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(30000));
    const QString rest = QString::fromLatin1(other.readAllStandardOutput());
    EXPECT_TRUE(rest.contains(QRegularExpression("N\\s+3\\b"))) << rest.toStdString();
    // Once it has gone, the restore is made.
    ui.Asked.clear();
    EXPECT_TRUE(RestoreDatabase());
    ASSERT_TRUE(dm->Database->GetConnected());
    EXPECT_EQ(Count("KADR"), 5);
}

TEST_F(ServiceTest, NewDatabaseIsCreatedConnectedAndNeverOverAnExistingFile) {
    FullNameSvr = dir.filePath("new.fdb");
    EXPECT_TRUE(NewDatabase());
    EXPECT_EQ(AskedTexts(),
              (QStringList{"Ви дійсно бажаєте створити нову базу " + FullNameSvr + "?",
                           "Створено нову базу " + FullNameSvr + "."}));
    EXPECT_EQ(ui.Asked.front().Caption, QStringLiteral("Увага"));
    ASSERT_TRUE(dm->Database->GetConnected());
    EXPECT_EQ(dm->Database->GetDatabaseName(), FullNameSvr);
    EXPECT_EQ(Count("KADR"), 0);
    Exec("insert into PODR (KODP) values (1)");

    // Over the database in use, or over any file there: refused before anything is touched,
    // saying why (trying again cannot help), and the program stays with its database.
    const QString made = FullNameSvr;
    const QString other = dir.filePath("notes.txt");
    writeFile(other, "не база");
    const struct {
        QString Name;
        QString Says;
    } cases[] = {{made, "це база, з якою ви зараз працюєте"},
                 {other, "за цим шляхом уже є файл, і програма не записує нову базу поверх "
                         "нього: повторна спроба нічого не змінить."},
                 {dir.path(), "за цим шляхом уже є папка"},
                 {dir.filePath("no-such-folder/new.fdb"),
                  "папки «" + dir.filePath("no-such-folder") +
                      "» немає. Створіть її або вкажіть у «Сервіс» → «Настройки» файл в іншій "
                      "папці."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        FullNameSvr = c.Name;
        ui.Asked.clear();
        EXPECT_FALSE(NewDatabase());
        EXPECT_TRUE(
            ui.Last().Text.startsWith("Помилка створення нової бази " + c.Name + ": " + c.Says))
            << ui.Last().Text.toStdString();
        EXPECT_TRUE(ui.Last().Text.endsWith("\n\nПрограма й далі працює з базою " + made + "."))
            << ui.Last().Text.toStdString();
        EXPECT_EQ(ui.Last().Caption, QStringLiteral("Помилка"));
        ASSERT_TRUE(dm->Database->GetConnected());
        EXPECT_EQ(dm->Database->GetDatabaseName(), made);
        EXPECT_EQ(Count("PODR"), 1);
    }
    EXPECT_EQ(readFile(other), QByteArray("не база"));

    // A creation that fails on its way (a file name longer than the system takes): the general
    // text with the cause, and back to the database in use.
    FullNameSvr = dir.filePath(QString(300, u'б') + ".fdb");
    ui.Asked.clear();
    EXPECT_FALSE(NewDatabase());
    EXPECT_TRUE(ui.Last().Text.startsWith("Помилка створення нової бази " + FullNameSvr +
                                          ". Перевірте настройки та спробуйте ще раз.\n\n"))
        << ui.Last().Text.toStdString();
    EXPECT_TRUE(ui.Last().Text.endsWith("Програма й далі працює з базою " + made + "."));
    ASSERT_TRUE(dm->Database->GetConnected());
    EXPECT_EQ(dm->Database->GetDatabaseName(), made);
}

TEST_F(ServiceTest, ADatabaseInAFolderWithAnApostropheIsCreatedBackedUpAndRestored) {
    QDir(dir.path()).mkdir(QStringLiteral("o'neil"));
    PathFileSvr = dir.filePath(QStringLiteral("o'neil/kadry.fdb"));
    FullNameSvr = PathFileSvr;
    ASSERT_TRUE(NewDatabase()) << ui.Last().Text.toStdString();
    ASSERT_TRUE(QFile::exists(PathFileSvr));
    EXPECT_EQ(dm->Database->GetDatabaseName(), PathFileSvr);
    Exec(QStringLiteral("insert into KADR (TAB, FAMILY) values ('00001', 'О''Ніл')"));
    ASSERT_TRUE(BackupDatabase()) << ui.Last().Text.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("o'neil/kadry.gbk"))));
    Exec(QStringLiteral("delete from KADR"));
    ASSERT_TRUE(RestoreDatabase()) << ui.Last().Text.toStdString();
    ASSERT_TRUE(dm->Database->GetConnected());
    EXPECT_EQ(VarToStr(Scalar("select FAMILY from KADR")), QStringLiteral("О'Ніл"));
}

TEST_F(ServiceTest, AnErrorOfALostConnectionIsToldInOurWordsWithTheLibrarysTextBelow) {
    UseErrorTexts();
    for (bool lost : {true, false}) {
        SCOPED_TRACE(lost);
        try {
            EIBInterBaseError e(-902, isc_net_read_err,
                                QStringLiteral("Error reading data from the connection"));
            e.ConnectionLost = lost;
            throw e;
        } catch (...) {
            Application->HandleException(nullptr);
        }
        // any other error of the library gets a Ukrainian sentence above its own text
        EXPECT_EQ(
            ui.Last().Text,
            (lost
                 ? LostConnectionText()
                 : ExplainErrorMessage(QStringLiteral("Error reading data")).section(u'\n', 0, 0)) +
                QStringLiteral("\n\nError reading data from the connection."));
    }
    Application->OnException = nullptr;
}

TEST_F(ServiceTest, ChangesThatCouldNotBeSavedAreDroppedOnlyWhenTheUserAgrees) {
    ASSERT_TRUE(BackupDatabase())
        << ui.Last().Text.toStdString(); // a copy to restore from: nothing else refuses the restore
    // A change the save could not write: a position whose code is taken stays pending.
    Exec("insert into PROF (CODPROF, NAMPROF) values ('01', 'Токар')");
    dm->IBprof->Open();
    dm->IBprof->Append();
    dm->IBprof->FieldByName("CODPROF")->SetAsString("01");
    dm->IBprof->FieldByName("NAMPROF")->SetAsString(QStringLiteral("Слюсар"));
    dm->IBprof->Post();
    ASSERT_TRUE(dm->IBprof->UpdatesPending());
    const QString question = "Є зміни, які не вдалося записати до бази " + DbPath() +
                             ". Якщо продовжити, їх буде втрачено. Продовжити?";
    // Another database, a restore, a new database: each asks first; No changes nothing.
    FullNameSvr = dir.filePath("other.fdb");
    struct Row {
        const char* What;
        std::function<bool()> Act;
        QStringList Asked;
    } rows[] = {
        {"connecting to another database", [] { return ConnectDatabase(); }, {question}},
        {"a restore",
         [] { return RestoreDatabase(); },
         {QStringLiteral("Ви дійсно бажаєте відновити базу?"), question}},
        {"a new database",
         [] { return NewDatabase(); },
         {"Ви дійсно бажаєте створити нову базу " + FullNameSvr + "?", question}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.What);
        ui.Asked.clear();
        for (int i = 1; i < r.Asked.size(); ++i)
            ui.Answer(IDYES);
        ui.Answer(IDNO); // to the question about the changes, the last one
        EXPECT_FALSE(r.Act());
        EXPECT_EQ(AskedTexts(), r.Asked);
        EXPECT_TRUE(dm->IBprof->UpdatesPending());
        EXPECT_TRUE(dm->Database->GetConnected());
        EXPECT_EQ(dm->Database->GetDatabaseName(), DbPath());
    }
    // Yes: dropped, and the other database is created and connected.
    ui.Asked.clear();
    ui.Answer(IDYES);
    ui.Answer(IDYES);
    EXPECT_TRUE(NewDatabase());
    EXPECT_FALSE(dm->IBprof->UpdatesPending());
    EXPECT_EQ(dm->Database->GetDatabaseName(), FullNameSvr);
}

} // namespace
