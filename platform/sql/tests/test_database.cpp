// Connection, creation, transactions and errors of the database component.
#include "IBServices.h"
#include "SqlTestSupport.h"

#include <QDir>
#include <QFile>
#include <clocale>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <string>

TEST_F(SqlTest, CreateDatabaseWithApplicationClausesAttachesAndHasPageSizeAndCharset) {
    db->GetParams()->AddStrings(CreateLines());
    db->CreateDatabase();
    EXPECT_TRUE(db->GetConnected());
    EXPECT_EQ(db->GetSQLDialect(), 3);
    EXPECT_EQ(db->GetDBSQLDialect(), 3);
    EXPECT_EQ(Scalar("select mon$page_size from mon$database").AsInteger(), 4096);
    EXPECT_EQ(Scalar("select trim(rdb$character_set_name) from rdb$database").AsString(),
              QStringLiteral("WIN1251"));
    db->Close();
    EXPECT_FALSE(db->GetConnected());
    EXPECT_TRUE(QFile::exists(DbPath()));
}

// A program takes its locale from the environment (the toolkit calls setlocale), and under
// LC_ALL=C that is plain ASCII. A database whose folder and name have Cyrillic letters is still
// created, attached again and backed up to a file of such a name. The test runs itself again
// under LC_ALL=C, in a process whose engine has not run yet, and there does the work.
TEST_F(SqlTest, ACyrillicDatabasePathWorksUnderTheCLocale) {
    if (qEnvironmentVariableIsSet("KADRION_C_LOCALE_RUN")) {
        ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("кадри")));
        const QString path = dir.filePath(QStringLiteral("кадри/база.fdb"));
        db->SetDatabaseName(path);
        CreateAndConnect();
        Exec("create table T (V varchar(20) character set WIN1251)");
        tr->CommitRetaining();
        Exec("insert into T values ('Олена')");
        tr->Commit();
        db->Close();
        db->Open();
        EXPECT_EQ(Scalar("select V from T").AsString(), QStringLiteral("Олена"));
        db->Close();

        const QString copy = dir.filePath(QStringLiteral("кадри/копія.fbk"));
        TIBBackupService backup(owner.get());
        backup.SetProtocol(Local);
        backup.GetParams()->Add("user_name=SYSDBA");
        backup.GetParams()->Add("password=quartzfen");
        backup.Attach();
        backup.SetDatabaseName(path);
        backup.GetBackupFile()->Add(copy);
        backup.ServiceStart();
        backup.WaitForEnd();
        backup.Detach();
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_GT(QFile(copy).size(), 0);
        return;
    }
    const QString name = QStringLiteral("%1.%2").arg(
        QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_suite()->name()),
        QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name()));
    const TProgramRun run = RunProgram(
        QStringLiteral("/usr/bin/env"),
        {QStringLiteral("-u"), QStringLiteral("GTEST_TOTAL_SHARDS"), QStringLiteral("-u"),
         QStringLiteral("GTEST_SHARD_INDEX"), QStringLiteral("-u"), QStringLiteral("GTEST_OUTPUT"),
         QStringLiteral("LC_ALL=C"), QStringLiteral("KADRION_C_LOCALE_RUN=1"),
         QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
         QStringLiteral("--gtest_filter=") + name});
    EXPECT_TRUE(run.Succeeded() && run.Out.contains("[  PASSED  ] 1 test."))
        << run.Out.toStdString() << run.Err.toStdString();
}

// Once a database is attached, a bare Unicode library name missing from the folder of the
// process's own Unicode library fails at once with the loader's message for that folder's
// path; the library itself, other libraries and other missing names go to the loader as
// before; and the engine's Unicode collations still work (it found its library).
TEST_F(SqlTest, EngineUnicodeLibrarySearchIsAnsweredFromTheLoadedLibrarysFolder) {
    CreateAndConnect();
    EXPECT_EQ(Scalar("select case when cast('ґалина' as varchar(10) character set utf8) "
                     "collate unicode_ci = 'ҐАЛИНА' then 1 else 0 end from rdb$database")
                  .AsInteger(),
              1);
    if (!EngineLoaderShortcut()) GTEST_SKIP() << "the sanitizer runtime owns the loader entry";
    std::string loaded;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const char* base = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
            if (!base || std::strncmp(base + 1, "libicuuc.so.", 12) != 0) return 0;
            *static_cast<std::string*>(data) = info->dlpi_name;
            return 1;
        },
        &loaded);
    if (loaded.empty()) GTEST_SKIP() << "no Unicode library in this process";
    const std::string folder = loaded.substr(0, loaded.rfind('/') + 1);
    const std::string bare = loaded.substr(folder.size());

    struct Case {
        std::string name;
        bool loads;
        bool answeredFromFolder;
    };
    const Case cases[] = {
        {"libicuuc.so.4", false, true},
        {"libicui18n.so.719", false, true},
        {bare, true, false},
        {"libm.so.6", true, false},
        {"libkadrion_absent.so.1", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlerror();
        void* h = dlopen(c.name.c_str(), RTLD_NOW);
        EXPECT_EQ(h != nullptr, c.loads);
        if (h) {
            dlclose(h);
            continue;
        }
        const char* message = dlerror();
        ASSERT_NE(message, nullptr);
        EXPECT_NE(std::string(message).find(c.name), std::string::npos) << message;
        EXPECT_EQ(std::string(message).rfind(folder + c.name, 0) == 0, c.answeredFromFolder)
            << message;
    }
}
