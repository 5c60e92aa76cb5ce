// Backup and restore through the service manager of the embedded engine.
#include "SqlTestSupport.h"

#include "IBServices.h"

#include <QFile>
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

// A damaged backup fails the restore job, whatever the damage: cut short (the engine then asks
// for the next volume, which nothing answers), random bytes, or bytes changed in the middle.
TEST_F(ServicesTest, ARestoreFromADamagedBackupFailsInsteadOfReportingSuccess) {
    makeRows(3000, QStringLiteral("Рядок з достатньо довгим текстом"));
    const QString gbk = dir.filePath("whole.gbk");
    TIBBackupService backup(owner.get());
    backup.SetProtocol(Local);
    backup.GetParams()->Add("user_name=SYSDBA");
    backup.GetParams()->Add("password=quartzfen");
    backup.Attach();
    backup.SetDatabaseName(DbPath());
    backup.GetBackupFile()->Add(gbk);
    backup.ServiceStart();
    backup.WaitForEnd();
    backup.Detach();
    QFile f(gbk);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    ASSERT_GT(whole.size(), 4000);

    QByteArray altered = whole;
    for (int i = 0; i < 200; ++i)
        altered[whole.size() / 2 + i] = char(0x30);
    QByteArray random(whole.size(), '\0');
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) ^ (i >> 3));
    const struct {
        const char* Name;
        QByteArray Bytes;
    } damaged[] = {{"cut", whole.left(whole.size() / 2)}, {"random", random}, {"altered", altered}};
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.Name);
        const QString file = dir.filePath(QString::fromLatin1(d.Name) + ".gbk");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(d.Bytes);
        out.close();
        TIBRestoreService restore(owner.get());
        restore.SetProtocol(Local);
        restore.GetParams()->Add("user_name=sysdba");
        restore.GetParams()->Add("password=quartzfen");
        restore.Attach();
        restore.SetVerbose(true);
        restore.GetDatabaseName()->Add(dir.filePath(QString::fromLatin1(d.Name) + ".fdb"));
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
