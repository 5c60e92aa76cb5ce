// The program on a Firebird server of the test's own (cmake/firebird.sh) signed in with the
// site's own user, not SYSDBA: the officer's user makes the database, works in it, backs it up
// and restores it as its owner; a wrong password or an unknown user is refused with a text that
// says what to check, and nothing changes; settings without a user sign in with the defaults,
// as before. Whatever is said, the password never is.
#include "AppTestSupport.h"
#include "Connection.h"
#include "ErrorTexts.h"
#include "IniFiles.h"
#include "PrivateServer.h"
#include "Schema.h"
#include "ServiceOps.h"
#include "varer.h"

#include <QFile>
#include <QProcess>

namespace {

class SignInTest : public AppDbTest {
protected:
    static void SetUpTestSuite() {
        shared = new TPrivateServer;
        if (!shared->Start()) reason = shared->Reason;
    }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }
    // The officer of the server's second user signs in: the database is made by that user.
    void SetUpSettings() override {
        TypeSvr = 1;
        NameSvr = shared->Name();
        UserNameSvr = TPrivateServer::Officer();
        PasswordSvr = password;
    }
    void SetUp() override {
        if (!reason.isEmpty())
            GTEST_SKIP() << "no private Firebird server: " << reason.toStdString();
        ++round;
        password = shared->OfficerPassword();
        ASSERT_GE(password.size(), 8);
        AppDbTest::SetUp();
        PathFileSvr = path();
        ASSERT_EQ(FormConnectionString(), FullNameSvr);
    }
    void TearDown() override {
        // the password is in no message (the text itself is not printed: it might hold it)
        for (const QString& p : secrets)
            for (size_t i = 0; i < ui.Asked.size(); ++i)
                EXPECT_FALSE(ui.Asked[i].Text.contains(p) || ui.Asked[i].Caption.contains(p))
                    << "message " << i << " holds a password";
        if (dm) AppDbTest::TearDown();
    }
    QString path(const char* Name = "kadr") const {
        return shared->Folder() + QStringLiteral("/%1%2.fdb").arg(QLatin1String(Name)).arg(round);
    }
    QString DbPath() const override { return shared->Name() + u':' + path(); }
    // Text for the test's output, any password in it hidden.
    std::string shown(QString Text) const {
        for (const QString& p : secrets)
            Text.replace(p, QStringLiteral("<password>"));
        return Text.toStdString();
    }
    QString texts() const { return AskedTexts().join(QStringLiteral("\n---\n")); }
    // Who the data module's connection is, and whose database it is.
    QString user() { return Scalar("select trim(CURRENT_USER) from RDB$DATABASE").AsString(); }
    QString owner() { return Scalar("select trim(MON$OWNER) from MON$DATABASE").AsString(); }
    // The moment the database was made: a restore makes it anew.
    QString made() {
        return Scalar("select cast(MON$CREATION_DATE as varchar(60)) from MON$DATABASE").AsString();
    }
    // SQL run by the server's administrator with isql-fb, as the README's server steps do.
    static bool asAdministrator(const QString& Server, const QString& Sql) {
        QProcess isql;
        isql.start(QStringLiteral("isql-fb"),
                   {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                    QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-password"),
                    QStringLiteral("quartzfen"), Server + QStringLiteral(":security.db")});
        isql.write(Sql.toUtf8());
        isql.closeWriteChannel();
        return isql.waitForFinished(30000) && isql.exitCode() == 0 &&
               isql.readAllStandardError().isEmpty();
    }

    static inline TPrivateServer* shared = nullptr;
    static inline QString reason;
    static inline int round = 0;
    QString password;
    QStringList secrets{QStringLiteral("quartzfen")};
};

TEST_F(SignInTest, TheOwnerSignsInEditsBacksUpAndRestoresWithoutTheAdministrator) {
    secrets << password;
    // made by the officer's user: the database is that user's, and so is the connection
    EXPECT_EQ(user(), TPrivateServer::Officer());
    EXPECT_EQ(owner(), TPrivateServer::Officer());

    // an edit through the data module, saved as the program saves it
    TIBQuery* podr = dm->IBpodr;
    podr->Open();
    podr->Append();
    podr->FieldByName("KODP")->SetAsInteger(1);
    podr->FieldByName("NAIPODR")->SetAsString(QStringLiteral("Бухгалтерія"));
    podr->Post();
    podr->Edit();
    podr->FieldByName("NAIPODR")->SetAsString(QStringLiteral("Бухгалтерія і каса"));
    podr->Post();
    EXPECT_TRUE(ui.Asked.empty()) << shown(texts());
    EXPECT_EQ(ReadElsewhere(DbPath(), "select NAIPODR from PODR where KODP = 1"),
              QStringLiteral("Бухгалтерія і каса"));

    ASSERT_TRUE(BackupDatabase()) << shown(texts());
    Exec("delete from PODR");
    const QString stamp = made();

    // The owner sees the administrator's attachment too: the restore waits for it to go.
    TIBDatabase admin(nullptr);
    admin.SetDatabaseName(DbPath());
    admin.GetParams()->AddStrings(
        {"user_name=SYSDBA", "password=quartzfen", QStringLiteral("lc_ctype=WIN1251")});
    admin.Open();
    ui.Asked.clear();
    EXPECT_FALSE(RestoreDatabase());
    EXPECT_EQ(ui.Last().Text, OthersConnectedText(1)) << shown(texts());
    admin.Close();

    ui.Asked.clear();
    ASSERT_TRUE(RestoreDatabase()) << shown(texts());
    EXPECT_EQ(ui.Last().Text, QStringLiteral("Відновлення бази закінчено"));
    ASSERT_TRUE(dm->Database->GetConnected());
    EXPECT_NE(made(), stamp);
    EXPECT_EQ(Count("PODR"), 1);
    EXPECT_EQ(ReadElsewhere(DbPath(), "select NAIPODR from PODR where KODP = 1"),
              QStringLiteral("Бухгалтерія і каса"));
    // restored by its owner, it stays the owner's
    EXPECT_EQ(user(), TPrivateServer::Officer());
    EXPECT_EQ(owner(), TPrivateServer::Officer());
    EXPECT_TRUE(QFile::exists(shared->Folder() + QStringLiteral("/kadr%1.gbk").arg(round)));
}

// A wrong password and an unknown user: each connection, restore and new database is refused
// with what to check, and nothing else changes: the settings stay as typed, the database as it
// was, no new file is made; with the right ones it connects again.
TEST_F(SignInTest, AWrongPasswordOrAnUnknownUserIsRefusedWithWhatToCheck) {
    Exec("insert into PODR (KODP, NAIPODR) values (1, 'Бухгалтерія')");
    const QString stamp = made();
    const QString wrong = password + QStringLiteral("x");
    secrets << password << wrong;
    const struct {
        const char* Name;
        QString User;
        QString Password;
    } cases[] = {
        {"a wrong password", TPrivateServer::Officer(), wrong},
        {"an unknown user", QStringLiteral("KADROVYK"), password},
    };
    const QString other = shared->Name() + u':' + path("new");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        UserNameSvr = c.User;
        PasswordSvr = c.Password;
        FullNameSvr = DbPath();
        ui.Asked.clear();
        EXPECT_FALSE(ConnectDatabase());
        ASSERT_EQ(ui.Asked.size(), 1u);
        QString said = ui.Last().Text;
        EXPECT_TRUE(said.startsWith(QStringLiteral("Помилка підключення до бази ") + DbPath() +
                                    QStringLiteral(".\n\nЗв'язок із сервером «") + shared->Name() +
                                    QStringLiteral("» є, але сервер не прийняв ім'я або пароль: "
                                                   "користувача «") +
                                    c.User + u'»'))
            << shown(said);
        EXPECT_TRUE(said.contains(QStringLiteral("Перевірте ім'я користувача і пароль у «Сервіс» "
                                                 "→ «Настройки»")))
            << shown(said);
        EXPECT_FALSE(said.contains(QStringLiteral("створіть нову базу"))) << shown(said);
        EXPECT_EQ(ui.Last().Caption, QStringLiteral("Помилка"));
        EXPECT_FALSE(dm->Database->GetConnected());

        ui.Asked.clear();
        std::vector<bool> waits;
        EXPECT_FALSE(RestoreDatabase([&](bool Show) { waits.push_back(Show); }));
        said = ui.Last().Text;
        EXPECT_TRUE(said.contains(QStringLiteral("сервер не прийняв ім'я або пароль: користувача "
                                                 "«") +
                                  c.User + u'»'))
            << shown(said);
        EXPECT_TRUE(said.endsWith(QStringLiteral(" Базу даних не змінено."))) << shown(said);
        EXPECT_TRUE(waits.empty()) << "the restore was begun";

        FullNameSvr = other;
        ui.Asked.clear();
        EXPECT_FALSE(NewDatabase());
        said = ui.Last().Text;
        EXPECT_TRUE(said.startsWith(QStringLiteral("Помилка створення нової бази ") + other +
                                    QStringLiteral(": зв'язок із сервером «") + shared->Name() +
                                    QStringLiteral("» є, але сервер не прийняв ім'я або пароль")))
            << shown(said);
        EXPECT_FALSE(QFile::exists(path("new")));

        // the settings as typed, for the user to put right
        EXPECT_EQ(UserNameSvr, c.User);
        EXPECT_TRUE(PasswordSvr == c.Password);
    }
    UserNameSvr = TPrivateServer::Officer();
    PasswordSvr = password;
    FullNameSvr = DbPath();
    ui.Asked.clear();
    ASSERT_TRUE(ConnectDatabase()) << shown(texts());
    EXPECT_EQ(made(), stamp);
    EXPECT_EQ(Count("PODR"), 1);
    EXPECT_FALSE(
        QFile::exists(shared->Folder() + QStringLiteral("/kadr%1.restoring.fdb").arg(round)));
}

// A settings file as the program wrote it before (no user, no password) signs in as SYSDBA with
// the program's default password, and is written back without them, for its owner alone. On a
// server whose SYSDBA has a password of its own, the defaults are refused with the text that
// asks for the site's user.
TEST_F(SignInTest, SettingsWithoutAUserSignInWithTheDefaultsAsBefore) {
    secrets << password;
    const QString ini = ResolveIniFileName(QString::fromLatin1(SettingsFileName));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Data]\nNameOrg=ТОВ Ґудзик\nTypeSvr=1\nNameSvr=%1\nPathFileSvr=%2\n"
                               "FullNameSvr=%3\n")
                    .arg(shared->Name(), path(), DbPath())
                    .toUtf8());
    }
    ASSERT_TRUE(QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                               QFile::ReadOther));
    LoadSettings();
    EXPECT_TRUE(UserNameSvr.isEmpty());
    EXPECT_TRUE(PasswordSvr.isEmpty());
    ASSERT_TRUE(ConnectDatabase()) << shown(texts());
    EXPECT_EQ(user(), QStringLiteral("SYSDBA"));
    EXPECT_EQ(Count("PODR"), 0);

    SaveSettings();
    EXPECT_EQ(QFile::permissions(ini) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner);
    TMemIniFile written(ini);
    EXPECT_FALSE(written.SectionExists("Server"));
    EXPECT_EQ(written.ReadString("Data", "NameOrg", ""), QStringLiteral("ТОВ Ґудзик"));

    // A server whose SYSDBA has the site's password: the defaults do not get in.
    TPrivateServer guarded;
    ASSERT_TRUE(guarded.Start()) << guarded.Reason.toStdString();
    const QString own = guarded.OfficerPassword() + QStringLiteral("-sysdba");
    secrets << own;
    ASSERT_TRUE(asAdministrator(
        guarded.Name(), QStringLiteral("alter user SYSDBA password '%1'; commit;").arg(own)));
    NameSvr = guarded.Name();
    PathFileSvr = guarded.Folder() + QStringLiteral("/kadr.fdb");
    FullNameSvr = FormConnectionString();
    ui.Asked.clear();
    EXPECT_FALSE(ConnectDatabase());
    const QString said = ui.Last().Text;
    EXPECT_TRUE(said.startsWith(QStringLiteral("Помилка підключення до бази ") + FullNameSvr +
                                QStringLiteral(".\n\nЗв'язок із сервером «") + guarded.Name() +
                                QStringLiteral("» є, але сервер не прийняв ім'я або пароль, з "
                                               "якими програма входить, коли в настройках їх не "
                                               "вказано (користувач «SYSDBA»). Впишіть у "
                                               "«Сервіс» → «Настройки» ім'я користувача і пароль")))
        << shown(said);
}

// A database the administrator made (owned by SYSDBA) lets the program's user in, but not at
// its tables, its backup or its restore: each is told with the right that is missing, and the
// database stays as it was.
TEST_F(SignInTest, AUserThatDoesNotOwnTheDatabaseIsToldWhichRightItLacks) {
    secrets << password;
    UserNameSvr.clear();
    PasswordSvr.clear();
    FullNameSvr = shared->Name() + u':' + path("admin");
    ASSERT_TRUE(NewDatabase()) << shown(texts());
    ASSERT_EQ(owner(), QStringLiteral("SYSDBA"));
    Exec("insert into PODR (KODP, NAIPODR) values (1, 'Бухгалтерія')");
    PathFileSvr = path("admin");
    ASSERT_TRUE(BackupDatabase()) << shown(texts());
    const QString stamp = made();

    UserNameSvr = TPrivateServer::Officer();
    PasswordSvr = password;
    FullNameSvr = FormConnectionString();
    ASSERT_TRUE(ConnectDatabase()) << shown(texts());
    EXPECT_EQ(user(), TPrivateServer::Officer());
    QString refused;
    try {
        Count("PODR");
    } catch (Exception& E) {
        refused = ExplainErrorMessage(E.Message);
    }
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Користувач, з яким програма входить на сервер "
                                                  "бази, не має права на таблицю PODR")))
        << shown(refused);

    ui.Asked.clear();
    EXPECT_FALSE(BackupDatabase());
    EXPECT_TRUE(ui.Last().Text.contains(SignInRightsText(shared->Name()))) << shown(texts());
    ui.Asked.clear();
    EXPECT_FALSE(RestoreDatabase());
    // asked, warned that the copy on the server cannot be checked, told once: no question about
    // going on without a copy of the database as it is
    ASSERT_EQ(ui.Asked.size(), 3u) << shown(texts());
    EXPECT_EQ(ui.Asked[1].Text, UncheckedCopyQuestion(BackupFileName(PathFileSvr)));
    EXPECT_TRUE(ui.Last().Text.startsWith(SignInRightsText(shared->Name())))
        << shown(ui.Last().Text);
    EXPECT_TRUE(ui.Last().Text.contains(QStringLiteral(" Базу даних не змінено.")))
        << shown(ui.Last().Text);
    ASSERT_TRUE(dm->Database->GetConnected());
    EXPECT_EQ(ReadElsewhere(DbPath().replace(path(), path("admin")),
                            "select cast(MON$CREATION_DATE as varchar(60)) from MON$DATABASE"),
              stamp);
    EXPECT_FALSE(QFile::exists(
        path("admin").replace(QStringLiteral(".fdb"), QStringLiteral(".restoring.fdb"))));
}

// A password of any characters (an apostrophe, Cyrillic letters, blanks, quotes) for a user made
// as the README says: the database is made by that user and opened again, and the settings keep
// the password as typed.
TEST_F(SignInTest, APasswordOfAnyCharactersMakesTheDatabaseAndSignsIn) {
    const QString typed = QStringLiteral(" О'Ніл \"Кадри\" 2024 ");
    secrets << password << typed;
    QString sql = typed;
    sql.replace(u'\'', QStringLiteral("''"));
    ASSERT_TRUE(asAdministrator(shared->Name(),
                                QStringLiteral("create user TYPIST%1 password '%2';\n"
                                               "grant create database to user TYPIST%1;\ncommit;\n")
                                    .arg(round)
                                    .arg(sql)));
    UserNameSvr = QStringLiteral("typist%1").arg(round);
    PasswordSvr = typed;
    SaveSettings();
    ClearSettings();
    LoadSettings();
    ASSERT_TRUE(PasswordSvr == typed);
    FullNameSvr = shared->Name() + u':' + path("typist");
    ui.Asked.clear();
    ASSERT_TRUE(NewDatabase()) << shown(texts());
    EXPECT_EQ(user(), QStringLiteral("TYPIST%1").arg(round));
    EXPECT_EQ(owner(), QStringLiteral("TYPIST%1").arg(round));
    EXPECT_EQ(Count("KADR"), 0);
    ASSERT_TRUE(ConnectDatabase()) << shown(texts());
    EXPECT_TRUE(dm->Database->GetConnected());
}

} // namespace
