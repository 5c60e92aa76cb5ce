// A connection that fails as a user meets it on a real X server: in "Сервіс" → "Настройки" the
// database's file name is changed by the keyboard (Cyrillic typed on the Ukrainian layout) to
// a file that is no database; OK tries it, and the message says what the file is and what to
// do, without sending the user to make a new database over it.
#include "DMUnit.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "Opt2Unit.h"
#include "Scenario.h"
#include "X11Check.h"
#include "X11Test.h"
#include "varer.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

namespace {

class ConnectionX11 : public X11Test {};

QString shownMessage() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() ? box->text() : QString();
}

TEST_F(ConnectionX11, AFileThatIsNoDatabaseIsNamedAsSuchWithAdviceThatFits) {
    TProgramOnX11 program(0);
    ASSERT_TRUE(program.Started());
    const QString database = PathFileSvr;
    const QString folder = QFileInfo(database).absolutePath();
    const QString wrong = folder + QStringLiteral("/стара");
    {
        QFile f(wrong);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("Протокол наради відділу кадрів\n").repeated(800).toUtf8());
    }
    const int nameLength = int(QFileInfo(database).fileName().size());

    QString said;
    std::vector<TX11Step> steps = {
        {"alt+С drops the service menu", [] { MenuKeys("alt+Cyrillic_es"); },
         [] { return MenuWith(QStringLiteral("Настройки")); }},
        {"up and return open the settings", [] { MenuKeys("Up Return"); },
         [] { return ModalShown(Opt2Form); }},
        {"a click into the database's file", [] { FocusByClick(Opt2Form->Edit6); },
         [] { return Opt2Form->Edit6->Focused(); }},
        {"end and backspaces take the file's name away",
         [&] {
             X11::Key(QStringLiteral("End"));
             X11::Key(QStringLiteral("BackSpace ").repeated(nameLength).trimmed());
         },
         [&] { return Opt2Form->Edit6->GetText() == folder + u'/'; }},
        {"another name typed in Cyrillic", [] { X11::Type(QStringLiteral("стара")); },
         [&] { return Opt2Form->Edit6->GetText() == wrong; }},
        {"screenshot of the settings", [] { Shot("connection-settings"); }, [] { return true; }},
        {"return presses OK: the connection fails and says why", [] { MenuKeys("Return"); },
         [&] {
             said = shownMessage();
             return said.startsWith(QStringLiteral("Помилка підключення до бази ") + wrong + u'.');
         }},
        {"screenshot of the message", [] { Shot("connection-not-a-database"); },
         [] { return true; }},
        {"return closes the message", [] { MenuKeys("Return"); },
         [] {
             return !QApplication::activeModalWidget() && MainForm->GetHandle()->isActiveWindow();
         }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    EXPECT_TRUE(said.contains(QStringLiteral("Файл «") + wrong +
                              QStringLiteral("» не є базою даних програми")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("створіть нову базу"))) << said.toStdString();
    // not connected, so the commands that need a database are off; the file is as it was
    EXPECT_FALSE(DM->Database->GetConnected());
    EXPECT_FALSE(MainForm->N2->GetEnabled());
    EXPECT_EQ(QFileInfo(wrong).size(),
              QStringLiteral("Протокол наради відділу кадрів\n").repeated(800).toUtf8().size());
}

} // namespace
