// The seniority count as a user runs it on a real X server: the command chosen from the service
// menu by the keyboard, the date taken by a click on a day of the dialog's calendar (the dialog
// is modal and takes no typed date), the count started by the dialog's button and its end told;
// the table it writes holds each employee's months of service, as the cards do.
#include "DMUnit.h"
#include "Dates.h"
#include "Dbf.h"
#include "IBSQL.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "ReportDlgs.h"
#include "DeskUnit.h"
#include "Seniority.h"
#include "SysUtils.h"
#include "Scenario.h"
#include "X11Check.h"
#include "X11Test.h"

#include <QTemporaryDir>

namespace {

class SeniorityX11 : public X11Test {};

TEST_F(SeniorityX11, TheDateIsPickedInTheCalendarAndTheCountWritesTheTable) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    // the table is written to the dBase component's folder, here a temporary one
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MainForm->Staj_Tab->SetFilePath(dir.path());

    std::vector<TX11Step> steps = {
        {"alt+С drops the service menu", [] { MenuKeys("alt+Cyrillic_es"); },
         [] { return MenuWith(QStringLiteral("Підрахунок стажу (Вислуга)")); }},
        {"down four times and return ask for the date",
         [] { MenuKeys("Down Down Down Down Return"); },
         [] {
             return ModalShown(TimeForm) &&
                    TimeForm->DateEdit1->GetText() == QStringLiteral("14.03.2024");
         }},
        {"screenshot of the dialog", [] { Shot("seniority-date"); }, [] { return true; }},
        {"the calendar opened by its button",
         [] { X11ClickAt(TimeForm->DateEdit1->GetButtonContainer(), 6, 8); },
         [] { return CalendarShown(TimeForm->DateEdit1); }},
        {"screenshot of the calendar", [] { Shot("seniority-calendar"); }, [] { return true; }},
        {"a click on the 1st takes it", [] { ClickDay(TimeForm->DateEdit1, 1); },
         [] {
             return !CalendarShown(TimeForm->DateEdit1) &&
                    TimeForm->DateEdit1->GetText() == QStringLiteral("01.03.2024");
         }},
        {"Продовжити counts and tells the end", [] { ClickMiddle(TimeForm->BitBtn1); },
         [] { return MessageBoxShown(QStringLiteral("Підрахунок стажу закінчено")); }},
        {"screenshot of the message", [] { Shot("seniority-done"); }, [] { return true; }},
        {"return closes the message",
         [] {
             X11::KeyClosing(QStringLiteral("Return"),
                             [] { return !QApplication::activeModalWidget(); });
         },
         [] { return !QApplication::activeModalWidget() && !WaitWindowShown(); }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);

    // Each row of the table: the employee's months up to 02.03.2024, the day after the date
    // chosen, as the card now holds them.
    TDbfTable staj(nullptr);
    staj.SetFilePath(dir.path());
    staj.SetTableName(QStringLiteral("staj.dbf"));
    staj.Open();
    TIBSQL card(DM->Database, DM->IBTrans);
    DM->IBTrans->EnsureStarted();
    card.Prepare(QStringLiteral("select WOWORK1, WORK_MES from KADR where TAB = ?"));
    int rows = 0;
    for (staj.First(); !staj.GetEof(); staj.Next(), ++rows) {
        const QString tab = staj.FieldByName(QStringLiteral("TABNOM"))->GetAsString();
        card.BindParams({TIBParamValue{false, Variant(tab), false, {}}});
        card.ExecQuery();
        ASSERT_TRUE(card.Next()) << tab.toStdString();
        const int months = SeniorityMonths(EncodeDate(2024, 3, 2), StrToDate(card.AsString(0)));
        EXPECT_EQ(staj.FieldByName(QStringLiteral("STAJ"))->GetAsString(), QString::number(months))
            << tab.toStdString();
        EXPECT_EQ(card.AsString(1), QString::number(months)) << tab.toStdString();
        card.Close();
    }
    EXPECT_GT(rows, 10);
    staj.Close();
}

} // namespace
