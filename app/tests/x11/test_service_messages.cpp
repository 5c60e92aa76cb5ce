// The service commands' messages as a user meets them on a real X server, driven by the
// keyboard: a restore refused (no copy yet) with the cards window still open behind it; a backup
// into a folder nobody may write, named by its cause; a settings file that cannot be written,
// told when "OK" is pressed; a database another program holds, and no database named at all,
// each told with one piece of advice.
#include "CardUnit.h"
#include "DMUnit.h"
#include "DeskUnit.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "Opt2Unit.h"
#include "Scenario.h"
#include "ServiceOps.h"
#include "IniFiles.h"
#include "X11Check.h"
#include "X11Test.h"
#include "varer.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>

namespace {

class ServiceMessagesX11 : public X11Test {};

QString shownMessage() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() ? box->text() : QString();
}

// No message, dialog or wait window up, the main window active again.
bool messageGone() {
    return !QApplication::activeModalWidget() && !WaitWindowShown() &&
           MainForm->GetHandle()->isActiveWindow();
}

// The immutable flag on a file or folder while the test runs.
class TImmutable {
public:
    // Any earlier path is released first, so only one path is flagged at a time; the path is kept
    // only when chattr exits with 0, which means Clear never runs chattr on a path whose flag was
    // never set.
    bool Set(const QString& Path) {
        Clear();
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), Path}) != 0)
            return false;
        path = Path;
        return true;
    }
    // Does nothing when no path is held, so calling it twice, or once more from the destructor
    // after an explicit Clear, is harmless.
    void Clear() {
        if (!path.isEmpty())
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
        path.clear();
    }
    ~TImmutable() { Clear(); }

private:
    QString path;
};

TEST_F(ServiceMessagesX11, ARestoreRefusedLeavesTheCardsOpenAndABackupFailureIsNamed) {
    TProgramOnX11 program(12);
    ASSERT_TRUE(program.Started());
    // The name the backup would be written under, checked twice: the restore's refusal must begin
    // with it, and after the run no file of that name may exist.
    const QString backup = BackupFileName(PathFileSvr);
    const QString folder = QFileInfo(PathFileSvr).absolutePath();
    TImmutable fixed;
    QString said;
    // One sequence covers both messages: the restore is refused while the cards are open, then the
    // database's folder is made immutable so the backup that follows cannot write its file.
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); },
         [] { return MenuShown(); }},
        {"return opens the cards", [] { MenuKeys("Return"); }, [] { return CardShown(); }, true},
        {"alt+С drops the service menu", [] { MenuKeys("alt+Cyrillic_es"); },
         [] { return MenuWith(QStringLiteral("Відновлення бази даних")); }},
        {"up to the restore and return: the question", [] { MenuKeys("Up Up Return"); },
         [] { return MessageBoxShown(QStringLiteral("Ви дійсно бажаєте відновити базу?")); }},
        {"return says yes: no copy yet, refused before the cards are touched",
         [] { MenuKeys("Return"); },
         [&] {
             // Kept outside the step so the assertions after the run can read the full message
             // text; the backup's step overwrites it, so the checks at the end concern the backup
             // message.
             said = shownMessage();
             return said.startsWith(QStringLiteral("Резервну копію бази ") + backup);
         }},
        {"screenshot of the refusal over the cards", [] { Shot("restore-refused-cards-open"); },
         [] { return true; }},
        {"return closes the message: the cards are still there", [] { MenuKeys("Return"); },
         [] { return !QApplication::activeModalWidget() && CardShown(); }},
        {"the database's folder made immutable", [&] { fixed.Set(folder); }, [] { return true; }},
        {"alt+С drops the service menu again", [] { MenuKeys("alt+Cyrillic_es"); },
         [] { return MenuWith(QStringLiteral("Резервування бази даних")); }},
        {"up to the backup and return: the question", [] { MenuKeys("Up Up Up Return"); },
         [] { return MessageBoxShown(QStringLiteral("Ви дійсно бажаєте зробити резервування")); }},
        {"return says yes: the backup fails and says why", [] { MenuKeys("Return"); },
         [&] {
             // From here on said holds the backup's failure, which must begin with the database's
             // own path.
             said = shownMessage();
             return said.startsWith(QStringLiteral("Резервування бази ") + PathFileSvr);
         }},
        {"screenshot of the backup's failure", [] { Shot("backup-no-rights"); },
         [] { return true; }},
        {"return closes the message", [] { MenuKeys("Return"); },
         [] { return !QApplication::activeModalWidget(); }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    // The folder is made writable again as soon as the steps end, before the assertions.
    fixed.Clear();
    EXPECT_TRUE(CardShown());
    EXPECT_TRUE(said.contains(QStringLiteral("Немає права записувати у файл «") + backup))
        << said.toStdString();
    EXPECT_TRUE(said.contains(
        QStringLiteral("Попередня резервна копія, якщо вона була, залишилася без змін.")));
    EXPECT_TRUE(DM->Database->GetConnected());
    // Neither the refused restore nor the failed backup may leave a backup file behind.
    EXPECT_FALSE(QFileInfo::exists(backup));
}

TEST_F(ServiceMessagesX11, SettingsAndConnectionMessagesSayOneThingEach) {
    TProgramOnX11 program(0);
    ASSERT_TRUE(program.Started());
    const QString database = PathFileSvr;
    // The settings file the program writes on OK; making it immutable is what makes OK fail to
    // save.
    const QString ini = ResolveIniFileName(QString::fromLatin1(SettingsFileName));
    // Another program will hold a database of its own in the same folder. (It is started once
    // the settings' part is done: the program's engine cannot open even its own database again
    // while another process's engine has a database open.)
    const QString held = QFileInfo(database).absolutePath() + QStringLiteral("/зайнята");
    {
        // The held database is made by a separate isql-fb run as SYSDBA, fed its script on
        // standard input; closing the write channel ends the input so the process can finish, and
        // its stderr is printed if the file never appears.
        QProcess make;
        make.start(QStringLiteral("isql-fb"),
                   {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA")});
        ASSERT_TRUE(make.waitForStarted(30000));
        make.write(QStringLiteral("create database '%1'; commit; quit;\n").arg(held).toUtf8());
        make.closeWriteChannel();
        ASSERT_TRUE(make.waitForFinished(30000));
        ASSERT_TRUE(QFileInfo::exists(held)) << make.readAllStandardError().toStdString();
    }
    QProcess other;
    // Counts the characters of the database's file name, which is how many BackSpaces remove it: a
    // name of 9 characters gives "BackSpace " nine times, trimmed of its last space.
    const int nameLength = int(QFileInfo(database).fileName().size());

    // (started once the settings' part is done)
    const auto holdIt = [&] {
        other.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"),
                                                QStringLiteral("SYSDBA"), held});
        other.waitForStarted(30000);
        other.write("set list on; select 'ATTACHED' as S from rdb$database;\n");
        QByteArray attached;
        while (!attached.contains("ATTACHED") && other.waitForReadyRead(30000))
            attached += other.readAllStandardOutput();
        return attached.contains("ATTACHED");
    };
    TImmutable fixed;
    QString atOk, inUse, noPath;
    // Returns a fresh three-step sequence each time; it is appended three times, and each copy
    // ends with the keyboard in the database file's edit.
    const auto openSettings = [] {
        return std::vector<TX11Step>{
            {"alt+С drops the service menu", [] { MenuKeys("alt+Cyrillic_es"); },
             [] { return MenuWith(QStringLiteral("Настройки")); }},
            {"up and return open the settings", [] { MenuKeys("Up Return"); },
             [] { return ModalShown(Opt2Form); }},
            {"a click into the database's file", [] { FocusByClick(Opt2Form->Edit6); },
             [] { return Opt2Form->Edit6->Focused(); }},
        };
    };
    std::vector<TX11Step> steps = {
        {"the settings file made immutable", [&] { fixed.Set(ini); }, [] { return true; }}};
    for (const TX11Step& s : openSettings())
        steps.push_back(s);
    // After the refused save the flag is lifted before the other process attaches, keeping the
    // settings' part apart from the held database, as the comment above requires.
    const std::vector<TX11Step> rest = {
        {"return presses OK: the file that cannot be written is told now",
         [] { MenuKeys("Return"); },
         [&] {
             atOk = shownMessage();
             return atOk.startsWith(QStringLiteral("Не вдалося записати файл настройок"));
         }},
        {"screenshot of the settings not written", [] { Shot("settings-not-written"); },
         [] { return true; }},
        {"return closes it", [] { MenuKeys("Return"); },
         [] { return !QApplication::activeModalWidget(); }},
        {"the program connects again, its window active", [] {}, messageGone},
        {"the flag taken off", [&] { fixed.Clear(); }, [] { return true; }},
        {"another program opens the other database", [] {}, holdIt},
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    for (const TX11Step& s : openSettings())
        steps.push_back(s);
    // End then one BackSpace per character of the old name leaves the folder and its slash, so
    // typing зайнята yields exactly the held path.
    const std::vector<TX11Step> held1 = {
        {"end and backspaces take the file's name away",
         [&] {
             X11::Key(QStringLiteral("End"));
             X11::Key(QStringLiteral("BackSpace ").repeated(nameLength).trimmed());
         },
         [&] { return Opt2Form->Edit6->GetText() == QFileInfo(database).absolutePath() + u'/'; }},
        {"the held database's name typed in Cyrillic", [] { X11::Type(QStringLiteral("зайнята")); },
         [&] { return Opt2Form->Edit6->GetText() == held; }},
        {"return presses OK: the database is held elsewhere", [] { MenuKeys("Return"); },
         [&] {
             inUse = shownMessage();
             return inUse.startsWith(QStringLiteral("Помилка підключення до бази ") + held);
         }},
        {"screenshot of the held database", [] { Shot("connection-held-elsewhere"); },
         [] { return true; }},
        {"return closes the message", [] { MenuKeys("Return"); },
         [] { return !QApplication::activeModalWidget(); }},
        {"the main window active again", [] {}, messageGone},
    };
    steps.insert(steps.end(), held1.begin(), held1.end());
    for (const TX11Step& s : openSettings())
        steps.push_back(s);
    // shift+Home from the end selects the whole path, so Delete leaves the edit empty whatever it
    // held.
    const std::vector<TX11Step> empty = {
        {"end, shift+home and delete empty it",
         [] {
             X11::Key(QStringLiteral("End"));
             X11::Key(QStringLiteral("shift+Home"));
             X11::Key(QStringLiteral("Delete"));
         },
         [] { return Opt2Form->Edit6->GetText().isEmpty(); }},
        {"return presses OK: no database named", [] { MenuKeys("Return"); },
         [&] {
             noPath = shownMessage();
             return noPath.startsWith(QStringLiteral("Помилка підключення до бази"));
         }},
        {"screenshot of no database named", [] { Shot("connection-no-path"); },
         [] { return true; }},
        {"return closes the message", [] { MenuKeys("Return"); },
         [] { return !QApplication::activeModalWidget(); }},
        {"the main window active again", [] {}, messageGone},
    };
    steps.insert(steps.end(), empty.begin(), empty.end());
    EXPECT_EQ(RunX11Steps(steps), 0);
    // Tells the attached isql-fb to quit and waits for it, releasing the held database.
    other.write("quit;\n");
    other.closeWriteChannel();
    other.waitForFinished(30000);

    EXPECT_TRUE(atOk.contains(QStringLiteral("Нові настройки діють, доки програма працює")))
        << atOk.toStdString();
    EXPECT_TRUE(inUse.contains(QStringLiteral("відкрила інша програма"))) << inUse.toStdString();
    // The held-database message must give only its own advice, not the one about creating a new
    // database.
    EXPECT_FALSE(inUse.contains(QStringLiteral("створіть нову базу"))) << inUse.toStdString();
    EXPECT_TRUE(noPath.startsWith(QStringLiteral("Помилка підключення до бази: шлях до бази не "
                                                 "задано.")))
        << noPath.toStdString();
    // "бази ." would mean the empty path was printed between "бази" and the period.
    EXPECT_FALSE(noPath.contains(QStringLiteral("бази .")));
}

} // namespace
