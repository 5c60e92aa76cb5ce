#include "varer.h"

#include "Classes.h"
#include "Connection.h"
#include "IniFiles.h"
#include "Schema.h"
#include "ToolkitDialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Points the system directory at a fresh folder for the length of a test.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        qputenv("KADRION_CONFIG_DIR", dir.path().toUtf8());
        ClearSettings();
    }
    void TearDown() override {
        qunsetenv("KADRION_CONFIG_DIR");
        ClearSettings();
    }
    QString IniPath() const { return dir.filePath("kadrion.ini"); }
    QTemporaryDir dir;
};

TEST_F(SettingsTest, FirstRunWithoutFileGivesDefaultsAndSaveWritesEveryKey) {
    LoadSettings();
    EXPECT_EQ(TypeSvr, 0);
    EXPECT_TRUE(PathFileSvr.isEmpty());
    EXPECT_TRUE(FullNameSvr.isEmpty());

    SaveSettings();
    ASSERT_TRUE(QFile::exists(IniPath()));
    TMemIniFile ini(IniPath());
    TStringList data, comnd;
    ini.ReadSection("Data", &data);
    ini.ReadSection("Comnd", &comnd);
    EXPECT_EQ(data.GetCount(), 18);
    EXPECT_EQ(comnd.GetCount(), 13);
    EXPECT_EQ(ini.ReadString("Data", "TypeSvr", "x"), "0");
    EXPECT_EQ(ini.ReadString("Data", "FullNameSvr", "x"), "");
}

TEST_F(SettingsTest, EveryValueRoundTrips) {
    FullNameOrg = "Товариство \"Ґудзик\"";
    NameOrg = "ТОВ Ґудзик";
    Boss = "Іваненко Ї.Є.";
    BossPos = "Директор";
    TypeSvr = 1;
    NameSvr = "192.168.0.5";
    PathFileSvr = "/srv/kadr/kadr.fdb";
    FullNameSvr = "192.168.0.5:/srv/kadr/kadr.fdb";
    for (int i = 1; i <= 5; ++i) {
        *OkPos(i) = QString("Посада %1").arg(i);
        *OkPib(i) = QString("О'Коннор %1").arg(i);
    }
    ComndNomUd = "12";
    ComndCity = "Київ";
    ComndDozv = "так";
    const QString folder = dir.filePath("Документи О'Коннора");
    ASSERT_TRUE(QDir().mkpath(folder));
    SetFileDialogLastDir(folder);
    SaveSettings();

    ClearSettings();
    EXPECT_NE(FileDialogStartDir(), folder);
    LoadSettings();
    // the next run's file dialogs start where the last file was chosen
    EXPECT_EQ(FileDialogStartDir(), folder);
    EXPECT_EQ(FullNameOrg, "Товариство \"Ґудзик\"");
    EXPECT_EQ(NameOrg, "ТОВ Ґудзик");
    EXPECT_EQ(Boss, "Іваненко Ї.Є.");
    EXPECT_EQ(BossPos, "Директор");
    EXPECT_EQ(TypeSvr, 1);
    EXPECT_EQ(NameSvr, "192.168.0.5");
    EXPECT_EQ(PathFileSvr, "/srv/kadr/kadr.fdb");
    EXPECT_EQ(FullNameSvr, "192.168.0.5:/srv/kadr/kadr.fdb");
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(*OkPos(i), QString("Посада %1").arg(i));
        EXPECT_EQ(*OkPib(i), QString("О'Коннор %1").arg(i));
    }
    EXPECT_EQ(ComndNomUd, "12");
    EXPECT_EQ(ComndCity, "Київ");
    EXPECT_EQ(ComndDozv, "так");
}

// A hand-edited server type has one reading for the connection, the settings dialog, the backup
// and the restore: 0 (or no number at all) is a local file, any other number a server; it is
// written back as "0" or "1", and the rest of the keys load in any case.
TEST_F(SettingsTest, EveryServerTypeTextHasOneReading) {
    const struct {
        const char* Text; // nullptr: no key
        bool Server;
    } cases[] = {{nullptr, false}, {"0", false}, {"1", true},   {"2", true},   {"-1", true},
                 {"abc", false},   {"", false},  {"007", true}, {"1.5", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text ? c.Text : "(none)");
        QFile f(IniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("[Data]\n") +
                (c.Text ? QByteArray("TypeSvr=") + c.Text + "\n" : QByteArray()) +
                "NameOrg=Org\nNameSvr=srv\nPathFileSvr=/d/kadr.fdb\n[Comnd]\nComndCity=Lviv\n");
        f.close();
        TypeSvr = 7;
        LoadSettings();
        EXPECT_EQ(ServerMode(), c.Server);
        EXPECT_EQ(TypeSvr, c.Server ? 1 : 0);
        EXPECT_EQ(FormConnectionString(),
                  c.Server ? QStringLiteral("srv:/d/kadr.fdb") : QStringLiteral("/d/kadr.fdb"));
        EXPECT_EQ(NameOrg, "Org");
        EXPECT_EQ(ComndCity, "Lviv");
        SaveSettings();
        TMemIniFile ini(IniPath());
        EXPECT_EQ(ini.ReadString("Data", "TypeSvr", "x"), c.Server ? "1" : "0");
    }
}

// A settings file that cannot be written is told, not raised, with why in the user's words.
TEST_F(SettingsTest, ASettingsFileThatCannotBeWrittenIsToldWithWhy) {
    QString failure;
    ASSERT_TRUE(TrySaveSettings(failure));
    ASSERT_TRUE(QFile::remove(IniPath()));
    ASSERT_TRUE(QDir(dir.path()).mkpath("kadrion.ini/x"));
    EXPECT_FALSE(TrySaveSettings(failure));
    EXPECT_EQ(failure, QStringLiteral("Не вдалося записати файл настройок «%1»: на його місці "
                                      "стоїть папка.")
                           .arg(IniPath()));
    // a folder that cannot be made: a plain file stands where it would go
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    qputenv("KADRION_CONFIG_DIR", dir.filePath("plain/kadrion").toUtf8());
    EXPECT_FALSE(TrySaveSettings(failure));
    EXPECT_EQ(failure,
              QStringLiteral("Не вдалося записати файл настройок «%1»: папки «%2» немає.")
                  .arg(dir.filePath("plain/kadrion/kadrion.ini"), dir.filePath("plain/kadrion")));
}

TEST_F(SettingsTest, WindowsCodePageFileIsRead) {
    // A settings file left in the old 8-bit code page: "Київ" in Windows-1251.
    QFile f(IniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Comnd]\nComndCity=\xCA\xE8\xBF\xE2\n");
    f.close();
    LoadSettings();
    EXPECT_EQ(ComndCity, "Київ");
}

// The user and password on the server are kept only when given, quoted so that blanks at the
// ends and quotes stay the password's, in a file its owner alone may read, whatever mode the
// file had; taken away, nothing of them stays in the file.
TEST_F(SettingsTest, TheSignInOnTheServerIsKeptForTheOwnerAlone) {
    const auto mode = [&] {
        return QFile::permissions(IniPath()) &
               (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                QFile::ExeOther);
    };
    const QFileDevice::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    // a file of an older version: readable by all, no user, no password
    {
        QFile f(IniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Data]\nTypeSvr=1\nNameSvr=srv\n");
    }
    ASSERT_TRUE(QFile::setPermissions(IniPath(), ownerOnly | QFile::ReadGroup | QFile::ReadOther));
    LoadSettings();
    EXPECT_TRUE(UserNameSvr.isEmpty());
    EXPECT_TRUE(PasswordSvr.isEmpty());
    SaveSettings();
    EXPECT_EQ(mode(), ownerOnly);
    EXPECT_FALSE(TMemIniFile(IniPath()).SectionExists("Server"));

    const QString typed = QStringLiteral(" О'Ніл \"Кадри\" = 2024; ");
    UserNameSvr = QStringLiteral("officer");
    PasswordSvr = typed;
    SaveSettings();
    EXPECT_EQ(mode(), ownerOnly);
    ClearSettings();
    LoadSettings();
    EXPECT_EQ(UserNameSvr, QStringLiteral("officer"));
    EXPECT_TRUE(PasswordSvr == typed) << "the password read back differs";
    EXPECT_EQ(NameSvr, QStringLiteral("srv"));

    UserNameSvr.clear();
    PasswordSvr.clear();
    SaveSettings();
    QFile f(IniPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_FALSE(bytes.contains("officer"));
    EXPECT_FALSE(bytes.contains(QStringLiteral("Кадри").toUtf8()));
    EXPECT_FALSE(bytes.contains("[Server]"));
}

// Who the program signs in as: a local database always with the defaults (the engine inside
// the program checks no password); a server with the site's user and password, each one not
// given taking its default. The statement that makes a database quotes both.
TEST_F(SettingsTest, TheSignInIsTheSitesOnAServerAndTheDefaultElsewhere) {
    const struct {
        const char* Name;
        int Type;
        const char* User;
        const char* Password;
        const char* SignsInAs;
        bool DefaultPassword;
    } cases[] = {
        {"local, nothing given", 0, "", "", "SYSDBA", true},
        {"local, a user given", 0, "officer", "s3cret", "SYSDBA", true},
        {"server, nothing given", 1, "", "", "SYSDBA", true},
        {"server, both given", 1, " officer ", "s3cret", "officer", false},
        {"server, only the user", 1, "officer", "", "officer", true},
        {"server, only the password", 1, "", "s3cret", "SYSDBA", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TypeSvr = c.Type;
        UserNameSvr = QString::fromUtf8(c.User);
        PasswordSvr = QString::fromUtf8(c.Password);
        EXPECT_EQ(SignInUser(), QString::fromUtf8(c.SignsInAs));
        EXPECT_EQ(SignInPassword() == QStringLiteral("s3cret"), !c.DefaultPassword);
        EXPECT_EQ(ConnectionLines(), (QStringList{QStringLiteral("user_name=") + SignInUser(),
                                                  QStringLiteral("password=") + SignInPassword(),
                                                  QStringLiteral("lc_ctype=WIN1251")}));
    }
    TypeSvr = 1;
    UserNameSvr = QStringLiteral("officer");
    PasswordSvr = QStringLiteral("it's");
    EXPECT_EQ(CreateDatabaseLines().mid(0, 2),
              (QStringList{QStringLiteral("USER 'officer'"), QStringLiteral("PASSWORD 'it''s'")}));
}

} // namespace
