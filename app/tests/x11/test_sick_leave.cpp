// A sick-leave sheet as a user enters it on a real X server: the sheets window opened from the
// personnel menu by the keyboard, a new sheet begun by the tool bar's "+", the employee chosen in
// the number's drop-down list (dropped by a click), the sheet's number and the illness typed in
// Cyrillic, the first day typed, the last day picked in the date edit's calendar, the month taken
// from the calendar by the keyboard, the days and the sum typed, the sheet saved by the tool bar
// and the month's report printed to the preview. The window closed by the exit menu and opened
// again, and again after the cards, then a sheet begun, saved, scrolled and deleted in it.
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

// Fetches the control bound to the named field and casts it to a date edit; callers pass only the
// date fields HEL_BEG, HEL_END and HEL_MES.
TDBDateEdit* dateEdit(const char* Field) {
    return static_cast<TDBDateEdit*>(HealthForm->FieldControl(QString::fromLatin1(Field)));
}

class SickLeaveX11 : public X11Test {};

TEST_F(SickLeaveX11, ASheetIsEnteredByTheKeyboardAndTheCalendarsSavedAndReported) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    // The organisation and the boss are set here so the preview's text can be checked for both.
    NameOrg = QStringLiteral("ТОВ «Зоря-Агро»");
    Boss = QStringLiteral("Петренко О. І.");

    const QString number = QStringLiteral("АБ-204517");
    const QString illness = QStringLiteral("шлункове");
    TIBQuery* hel = DM->IBhel;
    // Filled in by the employee step's check and compared again against the preview and the stored
    // row.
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
             // Both the program's own focus flag and Qt's focus on the combo's widget must agree.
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
             // The list must have folded first; the chosen employee's number is then in the sheet
             // and must match the employee query's current TAB, with family, name and sex copied
             // too.
             if (HealthForm->RxDBLookupCombo1->GetListVisible()) return false;
             tab = FieldText(hel, "HEL_TAB");
             family = FieldText(DM->IBQuery, "FAMILY");
             return !tab.isEmpty() && FieldText(DM->IBQuery, "TAB") == tab &&
                    FieldText(hel, "HEL_F") == family && !FieldText(hel, "HEL_N").isEmpty() &&
                    !FieldText(hel, "HEL_SEX").isEmpty();
         }},
        {"the sheet's number typed in Cyrillic",
         [&] {
             // Tab leaves the edit before the check reads the field.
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
             // Escape is sent until the list has folded, so the typed illness goes to the combo's
             // edit and not to the list.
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
             // Home puts the cursor at the start, and the eight digits fill day, month and year in
             // turn: 04, 03, 2024 read back as 04.03.2024.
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
             // The comma is typed as the decimal separator; the check compares the float within
             // 0.001 instead of for exact equality.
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
             // Return is sent only after the calendar has appeared, so it is taken by the
             // calendar; the check expects 14.03.2024, the day the calendar opens on in this run.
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
             // After saving, the footers give the count of sheets in column 1, the sum in column 5
             // written with a space between thousands, "1 250,40", and the days in column 8.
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
             // The preview must hold exactly one page made from health.frf before its text is
             // searched.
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
    // Moving past the first row must reach the end, so exactly one sheet was stored.
    q.Next();
    EXPECT_TRUE(q.GetEof());
    q.Close();
    // Closed only if the pointer is still set.
    if (HealthForm) HealthForm->Close();
}

// The way the program used to die: the sheets closed ("Вихід" → "Закрити вікно") and opened
// again, then "+"; and again after the cards had taken the window's place. Each time the new
// sheet starts in its first field, the footer counts what is saved and deleted.
TEST_F(SickLeaveX11, TheWindowOpenedAgainTakesNewSheetsAfterItsCloseAndAfterTheCards) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    TIBQuery* hel = DM->IBhel;
    const QString number = QStringLiteral("ВЛ-0417");
    // alt+О, down three times and return: the sheets, with + on for them
    const TX11Step personnel{"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); },
                             [] { return MenuShown(); }};
    const TX11Step sheets{"down three times and return open the sheets",
                          [] { MenuKeys("Down Down Down Return"); },
                          [] {
                              return HealthForm && HealthForm->GetHandle()->isVisible() &&
                                     DM->IBhel->GetActive() && InsertReadyIn(HealthForm);
                          }};
    // Reads the footer of column 1, the count of saved sheets.
    auto footer = [] {
        TDBGridEh* g = HealthForm->DBGridEh1;
        return g->GetFooterValue(0, g->GetColumns()->GetItems(1));
    };
    // A new step each call; its check also requires the number's combo to hold the keyboard, both
    // by the program's flag and by Qt's focus, in the window opened again.
    auto plus = [hel] {
        return TX11Step{"a click on + begins a sheet, the keyboard in its number's combo",
                        [] { ClickToolButton(5); },
                        [hel] {
                            return hel->GetState() == dsInsert &&
                                   HealthForm->RxDBLookupCombo1->Focused() &&
                                   HealthForm->RxDBLookupCombo1->GetHandle()->hasFocus();
                        }};
    };
    std::vector<TX11Step> steps = {
        personnel,
        sheets,
        {"alt+В drops the exit menu", [] { MenuKeys("alt+Cyrillic_ve"); },
         [] { return MenuWith(QStringLiteral("Закрити вікно")); }},
        {"its first item closes the sheets", [] { MenuKeys("Down Return"); },
         [] { return !HealthForm && !DM->IBhel->GetActive(); }},
        personnel,
        sheets,
        plus(),
        {"down and return in the number take an employee",
         [] {
             // The list is dropped by alt+Down and awaited before Down and Return, so those keys
             // act on the list.
             MenuKeys("alt+Down");
             X11::WaitFor([] { return ListShown(HealthForm->RxDBLookupCombo1); });
             MenuKeys("Down Return");
         },
         [hel] {
             return !HealthForm->RxDBLookupCombo1->GetListVisible() &&
                    !FieldText(hel, "HEL_TAB").isEmpty() && !FieldText(hel, "HEL_F").isEmpty();
         }},
        {"the sheet's number typed in Cyrillic",
         [&] {
             FocusByClick(HealthForm->FieldControl(QStringLiteral("HEL_NUM")));
             X11::Type(number);
             X11::Key(QStringLiteral("Tab"));
         },
         [&] { return FieldText(hel, "HEL_NUM") == number; }},
        {"the tool bar's save stores it, the footer counts it", [] { ClickToolButton(9); },
         [hel, footer] {
             return hel->GetState() == dsBrowse && !hel->UpdatesPending() &&
                    footer() == QStringLiteral("1");
         }},
        {"screenshot of the sheet saved in the window opened again",
         [] { Shot("sick-again-saved"); }, [] { return true; }},
        personnel,
        {"down and return open the cards in the sheets' place", [] { MenuKeys("Down Return"); },
         [] { return CardShown() && !HealthForm && !DM->IBhel->GetActive(); }},
        personnel,
        sheets,
        plus(),
        {"the tool bar's ✗ drops the new sheet", [] { ClickToolButton(10); },
         [hel, footer] { return hel->GetState() == dsBrowse && footer() == QStringLiteral("1"); }},
        {"the wheel over the list scrolls it",
         [] {
             // Two notches down then two up over the grid's middle, 40 pixels below its top; the
             // check wants the dataset still browsing on a record with a number.
             TDBGridEh* g = HealthForm->DBGridEh1;
             X11::Wheel(g->GetHandle(), QPoint(g->GetWidth() / 2, 40), 2);
             X11::Wheel(g->GetHandle(), QPoint(g->GetWidth() / 2, 40), -2);
         },
         [hel] { return hel->GetState() == dsBrowse && FieldText(hel, "HEL_NUM").size() > 0; }},
        {"the tool bar's − asks before deleting", [] { ClickToolButton(6); },
         [] { return MessageBoxShown(QStringLiteral("Ви дійсно бажаєте видалити запис?")); }},
        {"screenshot of the question", [] { Shot("sick-again-delete"); }, [] { return true; }},
        {"Так deletes it, the footer counts none",
         [] { ClickMessageBoxButton(QStringLiteral("Так")); },
         [hel, footer] { return hel->IsEmpty() && footer() == QStringLiteral("0"); }},
        {"alt+В drops the exit menu again", [] { MenuKeys("alt+Cyrillic_ve"); },
         [] { return MenuWith(QStringLiteral("Закрити вікно")); }},
        {"its first item closes the sheets again", [] { MenuKeys("Down Return"); },
         [] { return !HealthForm && !DM->IBhel->GetActive(); }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);

    TIBQuery q(nullptr);
    q.SetDatabase(DM->Database);
    q.GetSQL()->SetText(QStringLiteral("select count(*) from HEALTH"));
    q.Open();
    // After the single sheet was deleted, the table must be empty.
    EXPECT_EQ(q.Fields(0)->GetAsInteger(), 0);
    q.Close();
    if (HealthForm) HealthForm->Close();
}

} // namespace
