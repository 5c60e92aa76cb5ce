// Backup and restore through the service manager of the embedded engine.
#include "SqlTestSupport.h"

#include "CodePages.h"
#include "IBServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

int isqlCount(const QString& Out) {
    QRegularExpressionMatch m = QRegularExpression("COUNT\\s+(\\d+)").match(Out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

class ServicesTest : public SqlTest {
protected:
    // A database with table N of Rows rows (K, V), committed.
    void makeRows(int Rows, const QString& Text) {
        CreateAndConnect();
        Exec("create table N (K integer, V varchar(40) character set WIN1251)");
        TIBQuery ins(nullptr);
        ins.SetDatabase(db);
        ins.GetSQL()->SetText("insert into N values (:K, :V)");
        for (int k = 1; k <= Rows; ++k) {
            ins.ParamByName("K")->SetAsInteger(k);
            ins.ParamByName("V")->SetAsString(Text);
            ins.ExecSQL();
        }
        tr->CommitRetaining();
    }
    // A service of the embedded engine, signed in as the application signs in.
    static void signIn(TIBCustomService& S) {
        S.SetProtocol(Local);
        S.GetParams()->Add("user_name=SYSDBA");
        S.GetParams()->Add("password=quartzfen");
        S.Attach();
    }
};

} // namespace

TEST_F(ServicesTest, BackupThenRestoreWithReplaceKeepsTheRowsAndAMissingBackupFailsClearly) {
    makeRows(25, QStringLiteral("Рядок"));
    const QString gbk = dir.filePath("test.gbk");
    // Backup while the application stays connected.
    TIBBackupService backup(owner.get());
    backup.SetProtocol(Local);
    backup.GetParams()->Add("user_name=SYSDBA");
    backup.GetParams()->Add("password=quartzfen");
    backup.Attach();
    backup.SetVerbose(true);
    backup.SetDatabaseName(DbPath());
    backup.GetBackupFile()->Add(gbk);
    backup.ServiceStart();
    QStringList lines = backup.WaitForEnd();
    backup.Detach();
    EXPECT_FALSE(lines.isEmpty());
    ASSERT_TRUE(QFile::exists(gbk));
    // Without verbose output the wait still ends when the job does.
    const QString quiet = dir.filePath("quiet.gbk");
    backup.Attach();
    backup.SetVerbose(false);
    backup.GetBackupFile()->Clear();
    backup.GetBackupFile()->Add(quiet);
    backup.ServiceStart();
    backup.WaitForEnd();
    EXPECT_FALSE(backup.IsServiceRunning());
    backup.Detach();
    EXPECT_GT(QFile(quiet).size(), 0);
    // Rows added after the backup vanish with the restore.
    Exec("delete from N where K > 20");
    db->Close();
    ASSERT_EQ(isqlCount(RunIsql(DbPath(), "set list on; select count(*) from N;\n")), 20);

    TIBRestoreService restore(owner.get());
    restore.SetProtocol(Local);
    restore.GetParams()->Add("user_name=sysdba");
    restore.GetParams()->Add("password=quartzfen");
    restore.Attach();
    restore.SetVerbose(true);
    restore.SetOptions({Replace, UseAllSpace});
    restore.SetPageBuffers(3000);
    restore.SetPageSize(4096);
    restore.GetDatabaseName()->Add(DbPath());
    restore.GetBackupFile()->Add(gbk);
    restore.ServiceStart();
    restore.WaitForEnd();
    restore.Detach();
    QString out =
        RunIsql(DbPath(), "set list on; select count(*) from N; select V from N where K = 25;\n");
    EXPECT_EQ(isqlCount(out), 25) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Рядок"))) << out.toStdString();

    // A backup file that is not there: the job fails, the error names the file, and the
    // database is as it was.
    restore.Attach();
    restore.SetOptions({Replace, UseAllSpace});
    restore.GetBackupFile()->Clear();
    restore.GetBackupFile()->Add(dir.filePath("missing.gbk"));
    try {
        restore.ServiceStart();
        restore.WaitForEnd();
        FAIL() << "no error";
    } catch (EIBError& e) {
        EXPECT_TRUE(e.Message.contains("missing.gbk")) << e.Message.toStdString();
    }
    restore.Detach();
    EXPECT_EQ(isqlCount(RunIsql(DbPath(), "set list on; select count(*) from N;\n")), 25);
    db->Open();
    EXPECT_EQ(Scalar("select count(*) from N").AsInteger(), 25);
}

// A damaged backup fails the restore job where the engine can see the damage: cut short (the
// engine then asks for the next volume, which nothing answers), random bytes, or bytes changed
// in its description of the tables, which lies before the first row (found by the row's text:
// the database's path near the beginning moves everything after it). The engine takes bytes
// changed among the rows for data (the application's digest of its copies sees those). So it
// does whatever the length of the database's path.
TEST_F(ServicesTest, ARestoreFromADamagedBackupFailsInsteadOfReportingSuccess) {
    const QString text = QStringLiteral("Рядок з достатньо довгим текстом");
    makeRows(3000, text);
    db->Close();
    // the same database at a second, longer path
    const QString longer = dir.filePath(QStringLiteral("Резервні копії відділу кадрів/") +
                                        QString(40, u'к') + QStringLiteral(".fdb"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(longer).path()));
    ASSERT_TRUE(QFile::copy(DbPath(), longer));
    for (const QString& database : {DbPath(), longer}) {
        SCOPED_TRACE(database.toStdString());
        const QString gbk = database + QStringLiteral(".gbk");
        TIBBackupService backup(owner.get());
        signIn(backup);
        backup.SetDatabaseName(database);
        backup.GetBackupFile()->Add(gbk);
        backup.ServiceStart();
        backup.WaitForEnd();
        backup.Detach();
        QFile f(gbk);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray whole = f.readAll();
        ASSERT_GT(whole.size(), 4000);
        const qsizetype firstRow = whole.indexOf(ToCodePage(text));
        ASSERT_GT(firstRow, 260);

        QByteArray altered = whole;
        for (qsizetype i = firstRow - 220; i < firstRow - 20; ++i)
            altered[i] = char(0x30);
        QByteArray random(whole.size(), '\0');
        for (int i = 0; i < random.size(); ++i)
            random[i] = char((i * 7919 + 13) ^ (i >> 3));
        const struct {
            const char* Name;
            QByteArray Bytes;
        } damaged[] = {
            {"cut", whole.left(whole.size() / 2)}, {"random", random}, {"altered", altered}};
        for (const auto& d : damaged) {
            SCOPED_TRACE(d.Name);
            const QString file = database + u'.' + QString::fromLatin1(d.Name) + ".gbk";
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(d.Bytes);
            out.close();
            TIBRestoreService restore(owner.get());
            signIn(restore);
            restore.SetVerbose(true);
            restore.GetDatabaseName()->Add(file + ".fdb");
            restore.GetBackupFile()->Add(file);
            bool failed = false;
            try {
                restore.ServiceStart();
                restore.WaitForEnd();
            } catch (EIBError& e) {
                failed = true;
                EXPECT_FALSE(e.Message.isEmpty());
            }
            restore.Detach();
            EXPECT_TRUE(failed);
        }
    }
}
