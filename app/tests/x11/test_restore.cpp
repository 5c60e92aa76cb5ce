// A backup and a restore as a user meets them on a real X server: the backup made from the
// service menu by the keyboard, its file then damaged (cut to half its size, as a full disk or
// a broken copy leaves it), and the restore from it refused, since the copy no longer matches
// the digest written with it, with a message that says the database was not changed; the employees
// are all still there, listed in the card window.
#include "DMUnit.h"
#include "DeskUnit.h"
#include "IBQuery.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "Scenario.h"
#include "ServiceOps.h"
#include "X11Check.h"
#include "X11Test.h"
#include "varer.h"

#include <QFile>

namespace {

class RestoreX11 : public X11Test {};

bool MessageGone() {
    return !QApplication::activeModalWidget() && !WaitWindowShown() &&
           MainForm->GetHandle()->isActiveWindow();
}

TEST_F(RestoreX11, ARestoreFromADamagedBackupIsRefusedAndTheEmployeesStay) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    const QString backup = BackupFileName(PathFileSvr);

    std::vector<TX11Step> steps = {
        {"alt+С drops the service menu", [] { MenuKeys("alt+Cyrillic_es"); },
         [] { return MenuWith(QStringLiteral("Резервування бази даних")); }},
        {"up to the backup from the end and return: the question",
         [] { MenuKeys("Up Up Up Return"); },
         [] { return MessageBoxShown(QStringLiteral("Ви дійсно бажаєте зробити резервування")); }},
        {"return says yes: the backup is made and told", [] { MenuKeys("Return"); },
         [] { return MessageBoxShown(QStringLiteral("Резервування бази закінчено")); }},
        {"return closes the message", [] { MenuKeys("Return"); }, MessageGone},
        {"the copy is cut to half its size",
         [&] {
             QFile f(backup);
             if (f.open(QIODevice::ReadWrite)) f.resize(f.size() / 2);
         },
         [&] { return QFile::exists(backup); }},
        {"alt+С drops the service menu again", [] { MenuKeys("alt+Cyrillic_es"); },
         [] { return MenuWith(QStringLiteral("Відновлення бази даних")); }},
        {"up to the restore and return: the question", [] { MenuKeys("Up Up Return"); },
         [] { return MessageBoxShown(QStringLiteral("Ви дійсно бажаєте відновити базу?")); }},
        {"return says yes: the damaged copy is refused by its digest", [] { MenuKeys("Return"); },
         [&] { return MessageBoxShown(DamagedCopyText(backup)); }},
        {"screenshot of the message", [] { Shot("restore-damaged"); }, [] { return true; }},
        {"return closes the message", [] { MenuKeys("Return"); }, MessageGone},
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); },
         [] { return MenuShown(); }},
        {"return opens the cards", [] { MenuKeys("Return"); }, [] { return CardShown(); }, true},
        {"screenshot of the cards", [] { Shot("restore-cards"); }, [] { return true; }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);

    ASSERT_TRUE(DM->Database->GetConnected());
    EXPECT_GT(DM->IBQuery->RecordCount(), 0);
    TIBQuery all(nullptr);
    all.SetDatabase(DM->Database);
    all.GetSQL()->SetText(QStringLiteral("select count(*) from KADR"));
    all.Open();
    EXPECT_EQ(all.Fields(0)->GetAsInteger(), 20);
    all.Close();
}

} // namespace
