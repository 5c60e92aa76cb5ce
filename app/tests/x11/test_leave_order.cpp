// A leave order as a user enters it on a real X server: the leave window opened from the
// personnel menu by the keyboard, a new order begun by the tool bar's "+", the employee chosen
// in the number's drop-down list dropped by a click, the days typed, the first day picked in the
// date edit's calendar, the end date counted over the holiday, and the order saved and printed to
// the preview.
#include "CalTable.h"
#include "DMUnit.h"
#include "Dates.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "OtpUnit.h"
#include "PreviewUnit.h"
#include "Scenario.h"
#include "X11Check.h"
#include "X11Test.h"

namespace {

void click(TWinControl* C, int X, int Y) {
    X11ClickAt(C, X, Y);
}

class LeaveOrderX11 : public X11Test {};

TEST_F(LeaveOrderX11, AnOrderIsEnteredWithTheCalendarsCountedOverTheHolidayAndPrinted) {
    TProgramOnX11 program(20, EncodeDate(2024, 3, 1) + 0.5);
    ASSERT_TRUE(program.Started());
    // 8 March a holiday.
    TCalendarYear year = MakeCalendarYear(2024);
    year.Day(3, 8).Mark = QStringLiteral("п");
    SaveCalendar(2024, year);

    TIBQuery* otp = DM->IBotp;
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); },
         [] { return MenuShown(); }},
        // No entry is highlighted when the menu drops: the first Down goes to the first.
        {"down twice and return open the leave orders", [] { MenuKeys("Down Down Return"); },
         [] { return OtpForm && OtpForm->GetHandle()->isVisible() && DM->IBotp->GetActive(); }},
        {"the tool bar's + is on for the window's orders", [] {},
         [] { return InsertReadyIn(OtpForm); }},
        {"screenshot of the empty window", [] { Shot("leave-window"); }, [] { return true; }},
        {"a click on + begins a new order", [] { ClickToolButton(5); },
         [&] { return otp->GetState() == dsInsert; }},
        // a click on the combo drops its list (alt+down would close it again)
        {"the number's list dropped by a click", [&] { click(OtpForm->RxDBLookupCombo1, 20, 10); },
         [] {
             return OtpForm->RxDBLookupCombo1->Focused() && ListShown(OtpForm->RxDBLookupCombo1);
         }},
        {"screenshot of the list", [] { Shot("leave-employee-list"); }, [] { return true; }},
        {"return takes the employee: copied into the order", [] { MenuKeys("Down Return"); },
         [&] { return !FieldText(otp, "F").isEmpty() && !FieldText(otp, "TAB1").isEmpty(); }},
        {"14 days typed and left",
         [&] {
             auto* days = OtpForm->FieldControl(QStringLiteral("PERIODD"));
             FocusByClick(days);
             MenuKeys("1 4 Tab");
         },
         [&] { return FieldText(otp, "VS_KAL") == QStringLiteral("14"); }},
        {"the first day's calendar opened by its button",
         [&] {
             auto* start =
                 static_cast<TDBDateEdit*>(OtpForm->FieldControl(QStringLiteral("OTP_B")));
             TWinControl* button = start->GetButtonContainer();
             click(button, 6, 8);
         },
         [&] {
             return CalendarShown(
                 static_cast<TDBDateEdit*>(OtpForm->FieldControl(QStringLiteral("OTP_B"))));
         }},
        {"screenshot of the calendar", [] { Shot("leave-calendar"); }, [] { return true; }},
        {"4 March clicked",
         [&] {
             ClickDay(static_cast<TDBDateEdit*>(OtpForm->FieldControl(QStringLiteral("OTP_B"))), 4);
         },
         [&] { return FieldText(otp, "OTP_B") == QStringLiteral("04.03.2024"); }},
        {"leaving the first day counts the end over 8 March", [] { MenuKeys("Tab"); },
         [&] { return FieldText(otp, "OTP_E") == QStringLiteral("18.03.2024"); }},
        {"screenshot of the order", [] { Shot("leave-order"); }, [] { return true; }},
        {"printing saves the order first, nothing asked, and shows it in the preview",
         [] { click(OtpForm->BitBtn1, 20, 10); },
         [&] {
             return !MessageBoxShown(QStringLiteral("В базах проводились зміни")) &&
                    otp->GetState() == dsBrowse && !otp->UpdatesPending() && PreviewForm &&
                    PreviewForm->GetHandle()->isVisible() &&
                    PreviewForm->frPreview1->AllPages() == 1;
         }},
        {"screenshot of the preview", [] { Shot("leave-preview"); }, [] { return true; }},
        {"escape closes the preview", [] { MenuKeys("Escape"); }, [] { return !PreviewForm; }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    EXPECT_EQ(FieldText(otp, "OTP_E"), QStringLiteral("18.03.2024"));
    if (OtpForm) OtpForm->Close();
}

} // namespace
