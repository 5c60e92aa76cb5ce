// A database on a server, signed into with the site's own user as a user meets it on a real X
// server: in "Сервіс" → "Настройки" the server is chosen by a click, its name, the user name and
// the password (masked) typed by the keyboard in the English layout, Tab going from each to the
// next, the path on the server typed over the local one; OK with a slip in the password is
// refused and told, the password is typed again in the settings; OK connects, and the cards show
// the server's employees. A Firebird server of the test's own (cmake/firebird.sh) with its second
// user, OFFICER, who owns the database.
#include "CardUnit.h"
#include "DMUnit.h"
#include "IBDatabase.h"
#include "IBQuery.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "Opt2Unit.h"
#include "PrivateServer.h"
#include "Scenario.h"
#include "Schema.h"
#include "X11Check.h"
#include "X11Test.h"
#include "varer.h"

#include <QLineEdit>
#include <QMessageBox>

namespace {

class ServerSignInX11 : public X11Test {};

QString shownMessage() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() ? box->text() : QString();
}

// The database Name made by User on the server with the whole schema and two employees.
void makeDatabase(const QString& Name, const QString& User, const QString& Password) {
    TIBDatabase db(nullptr);
    TIBTransaction tr(nullptr);
    db.SetDatabaseName(Name);
    db.GetParams()->AddStrings(
        {QStringLiteral("USER '%1'").arg(User), QStringLiteral("PASSWORD '%1'").arg(Password),
         QStringLiteral("PAGE_SIZE 4096"), QStringLiteral("DEFAULT CHARACTER SET WIN1251")});
    db.CreateDatabase();
    db.SetDefaultTransaction(&tr);
    tr.SetDefaultDatabase(&db);
    const auto run = [&](const QString& Sql) {
        TIBQuery q(nullptr);
        q.SetDatabase(&db);
        q.SetTransaction(&tr);
        q.GetSQL()->SetText(Sql);
        q.ExecSQL();
    };
    for (const QStringList& statement : SchemaStatements())
        run(statement.join(u'\n'));
    tr.Commit();
    run(QStringLiteral("insert into KADR (TAB, FAMILY, NAME) values ('00001', 'Шевченко', "
                       "'Тарас')"));
    run(QStringLiteral("insert into KADR (TAB, FAMILY, NAME) values ('00002', 'Коваль', "
                       "'Олена')"));
    tr.Commit();
    db.Close();
}

TEST_F(ServerSignInX11, TheSettingsGiveTheServerItsUserAndPasswordAndConnect) {
    TPrivateServer server;
    if (!server.Start())
        GTEST_SKIP() << "no private Firebird server: " << server.Reason.toStdString();
    const QString password = server.OfficerPassword();
    ASSERT_GE(password.size(), 8);
    const QString path = server.Folder() + QStringLiteral("/kadry.fdb");
    makeDatabase(server.Name() + u':' + path, TPrivateServer::Officer(), password);

    TProgramOnX11 program(0);
    ASSERT_TRUE(program.Started());
    const QString local = PathFileSvr;
    TOpt2Form* o = Opt2Form;
    QString said;

    std::vector<TX11Step> steps = {
        {"alt+С drops the service menu", [] { MenuKeys("alt+Cyrillic_es"); },
         [] { return MenuWith(QStringLiteral("Настройки")); }},
        {"up and return open the settings", [] { MenuKeys("Up Return"); },
         [o] { return ModalShown(o) && !o->Edit7->GetEnabled(); }},
        {"a click on «Віддалений (на сервері)»",
         [o] {
             TWinControl* b = o->Radio2->GetButtons(1);
             X11ClickAt(b, 8, b->GetHeight() / 2);
         },
         [o] { return o->Radio2->GetItemIndex() == 1 && o->Edit7->GetEnabled(); }},
        {"a click into the server's name", [o] { FocusByClick(o->Edit2); },
         [o] { return o->Edit2->Focused(); }},
        // the names are Latin: the user switches to the English layout to type them
        {"the English layout", [] { X11::SetLayout(QStringLiteral("us")); }, [] { return true; }},
        {"the server's name typed", [&] { X11::Type(server.Name()); },
         [&] { return o->Edit2->GetText() == server.Name(); }},
        {"tab goes to the user's name", [] { X11::Key(QStringLiteral("Tab")); },
         [o] { return o->Edit7->Focused(); }},
        {"the user's name typed", [] { X11::Type(QStringLiteral("officer")); },
         [o] { return o->Edit7->GetText() == QStringLiteral("officer"); }},
        {"tab goes to the password", [] { X11::Key(QStringLiteral("Tab")); },
         [o] { return o->Edit8->Focused(); }},
        {"the password typed with a slip, masked", [&] { X11::Type(password + u'x'); },
         [&] {
             return o->Edit8->GetText() == password + u'x' &&
                    o->Edit8->LineEdit()->echoMode() == QLineEdit::Password;
         }},
        {"tab goes to the database's file, its text selected",
         [] { X11::Key(QStringLiteral("Tab")); },
         [o, local] { return o->Edit6->Focused() && o->Edit6->GetSelText() == local; }},
        {"the path on the server typed over it", [&] { X11::Type(path); },
         [&] { return o->Edit6->GetText() == path; }},
        {"screenshot of the settings", [] { Shot("server-sign-in-settings"); },
         [] { return true; }},
        {"the Ukrainian layout again", [] { X11::SetLayout(QStringLiteral("ua")); },
         [] { return true; }},
        {"return presses OK: the server refuses, and says what to check",
         [] { MenuKeys("Return"); },
         [&] {
             said = shownMessage();
             return said.contains(QStringLiteral("сервер не прийняв ім'я або пароль"));
         }},
        {"screenshot of the message", [] { Shot("server-sign-in-refused"); }, [] { return true; }},
        {"return closes the message", [] { MenuKeys("Return"); },
         [] {
             return !QApplication::activeModalWidget() && MainForm->GetHandle()->isActiveWindow();
         }},
        {"alt+С drops the service menu again", [] { MenuKeys("alt+Cyrillic_es"); },
         [] { return MenuWith(QStringLiteral("Настройки")); }},
        {"up and return open the settings again, as they were", [] { MenuKeys("Up Return"); },
         [&] {
             return ModalShown(o) && o->Edit7->GetText() == QStringLiteral("officer") &&
                    o->Edit6->GetText() == path;
         }},
        {"a click into the password", [o] { FocusByClick(o->Edit8); },
         [o] { return o->Edit8->Focused(); }},
        {"the English layout again", [] { X11::SetLayout(QStringLiteral("us")); },
         [] { return true; }},
        {"the password typed over, right this time",
         [&] {
             X11::Key(QStringLiteral("ctrl+a"));
             X11::Type(password);
         },
         [&] { return o->Edit8->GetText() == password; }},
        {"and the Ukrainian layout", [] { X11::SetLayout(QStringLiteral("ua")); },
         [] { return true; }},
        {"return presses OK: connected to the server", [] { MenuKeys("Return"); },
         [&] {
             return !QApplication::activeModalWidget() && DM->Database->GetConnected() &&
                    DM->Database->GetDatabaseName() == server.Name() + u':' + path &&
                    MainForm->GetHandle()->isActiveWindow();
         }},
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); },
         [] { return MenuShown(); }},
        {"return opens the cards", [] { MenuKeys("Return"); }, [] { return CardShown(); }, true},
        {"screenshot of the cards", [] { Shot("server-sign-in-cards"); }, [] { return true; }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    // the refusal named the user and where to look, and not the password
    EXPECT_TRUE(said.contains(QStringLiteral("користувача «officer»")));
    EXPECT_TRUE(said.contains(QStringLiteral("«Сервіс» → «Настройки»")));
    EXPECT_FALSE(said.contains(password)) << "the message holds the password";

    // signed in as the site's user, the settings holding what was typed
    EXPECT_EQ(TypeSvr, 1);
    EXPECT_EQ(UserNameSvr, QStringLiteral("officer"));
    EXPECT_TRUE(PasswordSvr == password);
    ASSERT_TRUE(DM->Database->GetConnected());
    TIBQuery who(nullptr);
    who.SetDatabase(DM->Database);
    who.GetSQL()->SetText(QStringLiteral("select trim(CURRENT_USER), (select count(*) from KADR) "
                                         "from RDB$DATABASE"));
    who.Open();
    EXPECT_EQ(who.Fields(0)->GetAsString(), TPrivateServer::Officer());
    EXPECT_EQ(who.Fields(1)->GetAsInteger(), 2);
    who.Close();
    EXPECT_EQ(DM->IBQuery->RecordCount(), 2);
}

} // namespace
