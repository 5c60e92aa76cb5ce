// Dates typed as a Ukrainian user types them, on a real X server with the Ukrainian layout: the
// dot is the key right of "ю" (the one "/" is on in the US layout), the comma the same key with
// Shift. A birth date typed with its dots into the card is saved and found in the database; a
// year typed short is refused at once with its message and the date in the database stays; the
// card's "станом на" takes a short form; the period of the staff movement and the date of a
// report are typed with dots and reach the report.
#include "AppTestSupport.h"
#include "CardUnit.h"
#include "DMUnit.h"
#include "Dates.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "PreviewUnit.h"
#include "RXDBCtrl.h"
#include "ReportDlgs.h"
#include "Scenario.h"
#include "SqlText.h"
#include "X11Check.h"
#include "X11Test.h"
#include "varer.h"

#include <QMessageBox>

namespace {

// Puts the keyboard into a date edit by a click and selects its text as a user does.
void selectDate(TWinControl* E) {
    // A click alone leaves the caret wherever it lands; Home then shift+End selects from the first
    // place of the mask to the last. The steps that follow check for a selection of 10, the whole
    // "dd.mm.yyyy", so the typing that comes next replaces all of it.
    FocusByClick(E);
    X11::Key(QStringLiteral("Home shift+End"));
}

class TypedDatesX11 : public X11Test {};

// The steps run in order and share the locals below by reference, so each step sees what earlier
// ones set. tab and born are filled only in the third step, and later checks dereference born.
TEST_F(TypedDatesX11, TheCardTakesABirthDateWithDotsAndKeepsItWhenAYearIsTypedShort) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    QString tab, naznDate;
    TDBDateEdit* born = nullptr;
    // The query is built at each call from the current tab. It is empty until the third step fills
    // it, and it is read once more after the run, once the card is closed.
    auto bornInDatabase = [&tab] {
        return ReadElsewhere(FullNameSvr,
                             QStringLiteral("select BDATE from KADR where TAB='%1'").arg(tab));
    };
    // Each step gives a name, an action and a check of what the action must have led to. The whole
    // vector is handed to RunX11Steps at the end.
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); }, MenuShown},
        {"return opens the cards", [] { MenuKeys("Return"); }, CardShown, true},
        {"the birth date selected",
         [&] {
             // The employee's TAB is read from the current record before anything is edited, so
             // every database read below concerns this same person.
             tab = FieldText(DM->IBQuery, "TAB");
             // dynamic_cast gives null if the BDATE control is not a TDBDateEdit; the action then
             // does nothing and the check fails on born.
             born = dynamic_cast<TDBDateEdit*>(CardForm->FieldControl(QStringLiteral("BDATE")));
             if (born) selectDate(born);
         },
         [&] { return born && born->Focused() && born->GetSelLength() == 10; }},
        {"05.03.1986 typed with the dot key",
         [] { X11::Key(DateKeys(QStringLiteral("05.03.1986"))); },
         [&] {
             // Typing alone must already put the card's query into dsEdit. The saved value is
             // checked only after ✓.
             return born->GetText() == QStringLiteral("05.03.1986") &&
                    DM->IBQuery->GetState() == dsEdit;
         }},
        {"screenshot of the typed birth date", [] { Shot("dates-card-typed"); },
         [] { return true; }},
        {"the tool bar's ✓ saves it", [] { ClickToolButton(9); },
         [&] {
             // After ✓ the query is back in dsBrowse, and the date read from the database shows
             // the typed dots, "05.03.1986".
             return DM->IBQuery->GetState() == dsBrowse &&
                    bornInDatabase() == QStringLiteral("05.03.1986");
         }},
        {"a year typed short over it",
         [&] {
             // The whole saved date is selected again, so the seven digits start from the first
             // place.
             selectDate(born);
             // "0503226" fills dd and mm, and the mask adds the dots; "226" fills three of the
             // year's four places, so the text is "05.03.226 " with one trailing blank.
             X11::Type(QStringLiteral("0503226"));
         },
         [&] { return born->GetText() == QStringLiteral("05.03.226 "); }},
        {"tab is refused at once, with the message", [] { MenuKeys("Tab"); },
         [] {
             // The message quotes the date trimmed, "05.03.226", without the mask's blank.
             return MessageBoxShown(QStringLiteral("Поле «Дата народж.»: «05.03.226» — не дата."));
         }},
        {"screenshot of the message", [] { Shot("dates-card-refused"); }, [] { return true; }},
        {"return closes the message: the keyboard stays in the birth date",
         [] {
             // Return is sent with a condition that holds once no modal widget is active, so the
             // step does not go on while the message is still up.
             X11::KeyClosing(QStringLiteral("Return"),
                             [] { return !QApplication::activeModalWidget(); });
         },
         [&] {
             // The refused text is left in the edit as typed, and the keyboard stays there.
             return !QApplication::activeModalWidget() && born->Focused() &&
                    born->GetText() == QStringLiteral("05.03.226 ");
         }},
        {"the database still holds the date saved", [] {},
         [&] { return bornInDatabase() == QStringLiteral("05.03.1986"); }},
        {"the tool bar's ✗ shows it again", [] { ClickToolButton(10); },
         [&] {
             // ✗ cancels the edit, and the edit shows the saved "05.03.1986" again.
             return DM->IBQuery->GetState() == dsBrowse &&
                    born->GetText() == QStringLiteral("05.03.1986");
         }},
        {"screenshot of the date kept", [] { Shot("dates-card-kept"); }, [] { return true; }},
        {"the appointments tab, a click into the date of the appointment shown",
         [&] {
             // Page 6 is the appointments tab. The grid on it is read and clicked below.
             CardForm->PageControl1->SetActivePageIndex(6);
             X11::Flush();
             // The appointment date shown before the edit is kept, so the step after ✗ can check
             // it comes back unchanged.
             naznDate = FieldText(DM->IBnazn, "NAZ_DATE");
             TDBGridEh* g = CardForm->DBGridEh3;
             // Column 1 of the current row is hit 10 px from its left edge and halfway down the
             // cell. The check then expects selected index 0, the first data column.
             const TRect r = g->CellRect(1, g->GetRow());
             X11ClickAt(g, r.Left + 10, (r.Top + r.Bottom) / 2);
         },
         [] {
             TDBGridEh* g = CardForm->DBGridEh3;
             return g->Focused() && g->GetSelectedIndex() == 0;
         }},
        {"the date typed without dots into the cell, then return",
         [] { X11::Key(QStringLiteral("0 5 0 3 2 0 2 0 Return")); },
         [] {
             return DM->IBnazn->GetState() == dsEdit &&
                    FieldText(DM->IBnazn, "NAZ_DATE") == QStringLiteral("05.03.2020");
         }},
        {"screenshot of the cell", [] { Shot("dates-grid-cell"); }, [] { return true; }},
        {"the tool bar's ✗ takes it back", [] { ClickToolButton(10); },
         [&] {
             // ✗ must restore the date read before the typing, whatever it was.
             return DM->IBnazn->GetState() == dsBrowse &&
                    FieldText(DM->IBnazn, "NAZ_DATE") == naznDate;
         }},
        {"\"станом на\" typed short with commas, then tab",
         [] {
             // Here the card's "станом на" date is selected as a user does it.
             selectDate(CardForm->DateEd);
             // "1,3,24": DateKeys sends the comma keys. The edit pads day and month to two digits
             // and widens 24 to 2024. Tab then leaves the edit.
             X11::Key(DateKeys(QStringLiteral("1,3,24")) + QStringLiteral(" Tab"));
         },
         [] {
             return CardForm->DateEd->GetText() == QStringLiteral("01.03.2024") &&
                    DM->QueryLine(3) ==
                        EmploymentFilterLine(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 1)) &&
                    CardShown();
         }},
        {"screenshot of the list on that date", [] { Shot("dates-card-on"); }, [] { return true; }},
    };
    // The run is expected to return 0.
    EXPECT_EQ(RunX11Steps(steps), 0);
    // The card is closed if it is still open, so the last check reads the database after the card
    // is gone.
    if (CardForm) CardForm->Close();
    // After everything, the database still holds the date saved by ✓; the refused short year and
    // the cancelled cell left it alone.
    EXPECT_EQ(bornInDatabase(), QStringLiteral("05.03.1986"));
}

// A user clicks into a date and types: entering by the click selects the date, so the typing
// replaces it (it landed where the click put the caret: "05.03.1986" over 02.08.1975 gave
// "02.08.0503"); a click into the date that has the keyboard, past the blanks of an empty one
// too, selects it as the first click does, and typing lands from its start.
TEST_F(TypedDatesX11, TypingAfterAClickIntoADateLandsAsItShows) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    TDBDateEdit* born = nullptr;
    TDBDateEdit* ended = nullptr;
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); }, MenuShown},
        {"return opens the cards", [] { MenuKeys("Return"); }, CardShown, true},
        {"a click into the middle of the birth date selects it",
         [&] {
             born = dynamic_cast<TDBDateEdit*>(CardForm->FieldControl(QStringLiteral("BDATE")));
             ended = dynamic_cast<TDBDateEdit*>(CardForm->FieldControl(QStringLiteral("ENDDATE")));
             // A third of the width is about the middle of the text. The check still wants all 10
             // places selected, not a caret at the click.
             if (born) X11ClickAt(born, born->GetWidth() / 3, born->GetHeight() / 2);
         },
         [&] { return born && ended && born->Focused() && born->GetSelLength() == 10; }},
        {"the date typed with its dots replaces it",
         [] { X11::Key(DateKeys(QStringLiteral("05.03.1986"))); },
         [&] { return born->GetText() == QStringLiteral("05.03.1986"); }},
        {"the tool bar's ✗ drops it", [] { ClickToolButton(10); },
         [] { return DM->IBQuery->GetState() == dsBrowse; }},
        {"an empty date entered by a click, then clicked again past its blanks",
         [&] {
             // The first click gives the empty end date the keyboard.
             FocusByClick(ended);
             // The second click lands 30 px from the right edge, past the blanks of the empty
             // mask, on a date that already has the keyboard.
             X11ClickAt(ended, ended->GetWidth() - 30, ended->GetHeight() / 2);
         },
         [&] {
             // An empty date shows its mask: two blanks, dot, two blanks, dot, four blanks, ten
             // places in all.
             return ended->Focused() && ended->GetSelLength() == 10 &&
                    ended->GetText() == QStringLiteral("  .  .    ");
         }},
        {"the digits typed land from its start", [] { X11::Type(QStringLiteral("0102")); },
         [&] { return ended->GetText() == QStringLiteral("01.02.    "); }},
        {"screenshot of the date begun", [] { Shot("dates-click-typed"); }, [] { return true; }},
        {"the tool bar's ✗ drops it", [] { ClickToolButton(10); },
         [] { return DM->IBQuery->GetState() == dsBrowse; }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    if (CardForm) CardForm->Close();
}

TEST_F(TypedDatesX11, APeriodAndADateTypedWithDotsReachTheReports) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    std::vector<TX11Step> steps = {
        {"alt+З drops the reports", [] { MenuKeys("alt+Cyrillic_ze"); }, MenuShown},
        {"the staff movement asks its period",
         [] { MenuKeys("Down Down Down Down Down Down Down Down Return"); },
         [] { return ModalShown(PeriodForm); }},
        {"both ends typed with the dot key",
         [] {
             // Each end is selected before typing, so the new date replaces the shown one.
             selectDate(PeriodForm->DateEdit1);
             X11::Key(DateKeys(QStringLiteral("01.12.2025")));
             selectDate(PeriodForm->DateEdit2);
             X11::Key(DateKeys(QStringLiteral("01.12.2026")));
         },
         [] {
             return PeriodForm->DateEdit1->GetText() == QStringLiteral("01.12.2025") &&
                    PeriodForm->DateEdit2->GetText() == QStringLiteral("01.12.2026");
         }},
        {"screenshot of the period", [] { Shot("dates-period"); }, [] { return true; }},
        {"return builds the movement of that period", [] { MenuKeys("Return"); },
         [] {
             // The report's "Times" variable joins both ends as "з … до …", which shows they
             // arrived unchanged.
             return PreviewOf("ruh.frf") &&
                    ReportVariable("Times") == QStringLiteral("з 01.12.2025 до 01.12.2026");
         }},
        {"screenshot of the report's period", [] { Shot("dates-period-report"); },
         [] { return true; }},
        ClosePreview(),
        {"alt+З drops the reports again", [] { MenuKeys("alt+Cyrillic_ze"); }, MenuShown},
        {"the ages and service report asks its date", [] { MenuKeys("Down Down Down Return"); },
         [] { return ModalShown(TimeForm); }},
        {"a short date typed with the keypad's separator",
         [] {
             selectDate(TimeForm->DateEdit1);
             // KP_Decimal is the keypad's separator. "26" fills only two of the year's places,
             // leaving "01.12.26" and two blanks.
             X11::Key(QStringLiteral("0 1 KP_Decimal 1 2 KP_Decimal 2 6"));
         },
         [] { return TimeForm->DateEdit1->GetText() == QStringLiteral("01.12.26  "); }},
        {"screenshot of the short date", [] { Shot("dates-short"); }, [] { return true; }},
        {"return builds the report for it, the date in full", [] { MenuKeys("Return"); },
         [] {
             // The report receives the short year widened to 2026.
             return PreviewOf("staj.frf") &&
                    ReportVariable("NDate") == QStringLiteral("01.12.2026");
         }},
        ClosePreview(),
    };
    // The run is expected to return 0.
    EXPECT_EQ(RunX11Steps(steps), 0);
}

} // namespace
