// A sick-leave sheet as a user enters it on a real X server: the sheets window opened from the
// personnel menu by the keyboard, a new sheet begun by the tool bar's "+", the employee chosen in
// the number's drop-down list (dropped by a click), the sheet's number and the illness typed in
// Cyrillic, the first day typed, the last day picked in the date edit's calendar, the month taken
// from the calendar by the keyboard, the days and the sum typed, the sheet saved by the tool bar
// and the month's report printed to the preview.
#include "DMUnit.h"
#include "Dates.h"
#include "HealthUnit.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "PreviewUnit.h"
#include "ReportDlgs.h"
#include "Scenario.h"
#include "X11Check.h"
#include "X11Test.h"
#include "varer.h"

#include <QFileInfo>
#include <cmath>

namespace {

TDBDateEdit* dateEdit(const char* Field) {
    return static_cast<TDBDateEdit*>(HealthForm->FieldControl(QString::fromLatin1(Field)));
}

class SickLeaveX11 : public X11Test {};

TEST_F(SickLeaveX11, ASheetIsEnteredByTheKeyboardAndTheCalendarsSavedAndReported) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    NameOrg = QStringLiteral("ТОВ «Зоря-Агро»");
    Boss = QStringLiteral("Петренко О. І.");

    const QString number = QStringLiteral("АБ-204517");
    const QString illness = QStringLiteral("шлункове");
    TIBQuery* hel = DM->IBhel;
    QString tab, family;
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); },
         [] { return MenuShown(); }},
        {"down three times and return open the sheets", [] { MenuKeys("Down Down Down Return"); },
         [] {
             return HealthForm && HealthForm->GetHandle()->isVisible() && DM->IBhel->GetActive();
         }},
        {"the tool bar's + is on for the window's sheets", [] {},
         [] { return InsertReadyIn(HealthForm); }},
        // the window chose the number's combo, drawn by the program, ahead of the edits Qt
        // would pick itself
        {"the keyboard starts in the number's combo", [] {},
         [] {
             return HealthForm->RxDBLookupCombo1->Focused() &&
                    HealthForm->RxDBLookupCombo1->GetHandle()->hasFocus();
         }},
        {"screenshot of the empty window", [] { Shot("sick-window"); }, [] { return true; }},
        {"a click on + begins a new sheet", [] { ClickToolButton(5); },
         [&] { return hel->GetState() == dsInsert; }},
        {"a click on the number drops its list",
         [] { X11ClickAt(HealthForm->RxDBLookupCombo1, 20, 10); },
         [] {
             return HealthForm->RxDBLookupCombo1->Focused() &&
                    ListShown(HealthForm->RxDBLookupCombo1);
         }},
        {"screenshot of the list", [] { Shot("sick-employee-list"); }, [] { return true; }},
        {"down and return take an employee: copied into the sheet", [] { MenuKeys("Down Return"); },
         [&] {
             if (HealthForm->RxDBLookupCombo1->GetListVisible()) return false;
             tab = FieldText(hel, "HEL_TAB");
             family = FieldText(DM->IBQuery, "FAMILY");
             return !tab.isEmpty() && FieldText(DM->IBQuery, "TAB") == tab &&
                    FieldText(hel, "HEL_F") == family && !FieldText(hel, "HEL_N").isEmpty() &&
                    !FieldText(hel, "HEL_SEX").isEmpty();
         }},
        {"the sheet's number typed in Cyrillic",
         [&] {
             FocusByClick(HealthForm->FieldControl(QStringLiteral("HEL_NUM")));
             X11::Type(number);
             X11::Key(QStringLiteral("Tab"));
         },
         [&] { return FieldText(hel, "HEL_NUM") == number; }},
        {"the illness's list dropped by alt+down",
         [] {
             FocusByClick(HealthForm->DBComboBox1);
             MenuKeys("alt+Down");
         },
         [] { return HealthForm->DBComboBox1->GetDroppedDown(); }},
        {"screenshot of the illnesses", [] { Shot("sick-illness-list"); }, [] { return true; }},
        {"escape folds the list, the illness typed in Cyrillic",
         [&] {
             X11::KeyClosing(QStringLiteral("Escape"),
                             [] { return !HealthForm->DBComboBox1->GetDroppedDown(); });
             X11::Type(illness);
             X11::Key(QStringLiteral("Tab"));
         },
         [&] { return FieldText(hel, "HEL_VID") == illness; }},
        {"the first day typed",
         [] {
             FocusByClick(dateEdit("HEL_BEG"));
             X11::Key(QStringLiteral("Home"));
             X11::Type(QStringLiteral("04032024"));
             X11::Key(QStringLiteral("Tab"));
         },
         [&] { return FieldText(hel, "HEL_BEG") == QStringLiteral("04.03.2024"); }},
        {"the last day's calendar opened by its button",
         [] { X11ClickAt(dateEdit("HEL_END")->GetButtonContainer(), 6, 8); },
         [] { return CalendarShown(dateEdit("HEL_END")); }},
        {"screenshot of the calendar", [] { Shot("sick-calendar"); }, [] { return true; }},
        {"8 March clicked", [] { ClickDay(dateEdit("HEL_END"), 8); },
         [&] { return FieldText(hel, "HEL_END") == QStringLiteral("08.03.2024"); }},
        {"the days typed",
         [] {
             FocusByClick(HealthForm->FieldControl(QStringLiteral("HEL_DAYS")));
             X11::Type(QStringLiteral("5"));
             X11::Key(QStringLiteral("Tab"));
         },
         [&] { return FieldText(hel, "HEL_DAYS") == QStringLiteral("5"); }},
        {"the sum typed",
         [] {
             FocusByClick(HealthForm->FieldControl(QStringLiteral("HEL_SUM")));
             X11::Type(QStringLiteral("1250,40"));
             X11::Key(QStringLiteral("Tab"));
         },
         [&] {
             return std::abs(hel->FieldByName(QStringLiteral("HEL_SUM"))->GetAsFloat() - 1250.40) <
                    0.001;
         }},
        {"the month's calendar by alt+down: it opens on today, return takes it",
         [] {
             FocusByClick(dateEdit("HEL_MES"));
             MenuKeys("alt+Down");
             X11::WaitFor([] { return CalendarShown(dateEdit("HEL_MES")); });
             MenuKeys("Return");
         },
         [&] {
             return !CalendarShown(dateEdit("HEL_MES")) &&
                    FieldText(hel, "HEL_MES") == QStringLiteral("14.03.2024");
         }},
        {"screenshot of the sheet", [] { Shot("sick-sheet"); }, [] { return true; }},
        // The footer counts the sheet and sums the payment in hryvnias and kopecks.
        {"the tool bar's save stores the sheet", [] { ClickToolButton(9); },
         [&] {
             TDBGridEh* g = HealthForm->DBGridEh1;
             TDBGridColumnsEh* cols = g->GetColumns();
             return hel->GetState() == dsBrowse && !hel->UpdatesPending() &&
                    g->GetFooterValue(0, cols->GetItems(1)) == QStringLiteral("1") &&
                    g->GetFooterValue(0, cols->GetItems(5)) == QStringLiteral("1 250,40") &&
                    g->GetFooterValue(0, cols->GetItems(8)) == QStringLiteral("5");
         }},
        {"screenshot of the saved sheet", [] { Shot("sick-saved"); }, [] { return true; }},
        {"the report button asks the period", [] { ClickMiddle(HealthForm->BitBtn1); },
         [] { return ModalShown(PeriodForm); }},
        {"screenshot of the period", [] { Shot("sick-period"); }, [] { return true; }},
        {"return takes this month: the preview lists the sheet", [] { MenuKeys("Return"); },
         [&] {
             if (!ModalShown(PreviewForm) || PreviewForm->frPreview1->AllPages() != 1 ||
                 QFileInfo(DM->frReport1->FileName).fileName() != QStringLiteral("health.frf"))
                 return false;
             const QString text = PreviewText();
             return text.contains(NameOrg) && text.contains(Boss) && text.contains(number) &&
                    text.contains(family) && text.contains(QStringLiteral("04.03.2024"));
         }},
        {"screenshot of the preview", [] { Shot("sick-preview"); }, [] { return true; }},
        {"escape closes the preview",
         [] { X11::KeyClosing(QStringLiteral("Escape"), [] { return !PreviewForm; }); },
         [] { return !PreviewForm && !DM->Select->GetActive(); }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);

    // What the database holds.
    TIBQuery q(nullptr);
    q.SetDatabase(DM->Database);
    q.GetSQL()->SetText(QStringLiteral("select * from HEALTH"));
    q.Open();
    ASSERT_FALSE(q.IsEmpty());
    EXPECT_EQ(FieldText(&q, "HEL_TAB"), tab);
    EXPECT_EQ(FieldText(&q, "HEL_F"), family);
    EXPECT_EQ(FieldText(&q, "HEL_NUM"), number);
    EXPECT_EQ(FieldText(&q, "HEL_VID"), illness);
    EXPECT_EQ(FieldText(&q, "HEL_BEG"), QStringLiteral("04.03.2024"));
    EXPECT_EQ(FieldText(&q, "HEL_END"), QStringLiteral("08.03.2024"));
    EXPECT_EQ(FieldText(&q, "HEL_MES"), QStringLiteral("14.03.2024"));
    EXPECT_EQ(FieldText(&q, "HEL_DAYS"), QStringLiteral("5"));
    EXPECT_NEAR(q.FieldByName(QStringLiteral("HEL_SUM"))->GetAsFloat(), 1250.40, 0.001);
    q.Next();
    EXPECT_TRUE(q.GetEof());
    q.Close();
    if (HealthForm) HealthForm->Close();
}

} // namespace
