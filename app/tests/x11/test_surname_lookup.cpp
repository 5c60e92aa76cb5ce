// The employee of a leave order found on a real X server by typing the beginning of a surname
// on the Ukrainian layout into the number's dropped list: the list's row follows the letters,
// and Return takes the employee into the order.
#include "DMUnit.h"
#include "Dates.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "OtpUnit.h"
#include "RxLookup.h"
#include "Scenario.h"
#include "X11Check.h"
#include "X11Test.h"

namespace {

class SurnameLookupX11 : public X11Test {};

TEST_F(SurnameLookupX11, TheEmployeeOfALeaveOrderIsFoundByTheBeginningOfTheSurname) {
    TProgramOnX11 program(20, EncodeDate(2024, 3, 1) + 0.5);
    ASSERT_TRUE(program.Started());
    TIBQuery* otp = DM->IBotp;
    // the employee expected: the first in the list's order whose surname begins as typed
    QString prefix, tab, family;
    const auto expect = [&] {
        TIBQuery* who = DM->IBQuery;
        who->Last();
        prefix = FieldText(who, "FAMILY").left(4).toLower();
        for (who->First(); !who->GetEof(); who->Next())
            if (FieldText(who, "FAMILY").toLower().startsWith(prefix)) {
                tab = FieldText(who, "TAB");
                family = FieldText(who, "FAMILY");
                return;
            }
    };
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); },
         [] { return MenuShown(); }},
        {"down twice and return open the leave orders", [] { MenuKeys("Down Down Return"); },
         [] { return OtpForm && OtpForm->GetHandle()->isVisible() && DM->IBotp->GetActive(); }},
        {"a click on + begins a new order",
         [&] {
             expect();
             ClickToolButton(5);
         },
         [&] { return otp->GetState() == dsInsert && !prefix.isEmpty(); }},
        {"the number's list dropped by a click",
         [&] { X11ClickAt(OtpForm->RxDBLookupCombo1, 20, 10); },
         [] {
             return OtpForm->RxDBLookupCombo1->Focused() && ListShown(OtpForm->RxDBLookupCombo1);
         }},
        {"the beginning of the surname typed in Cyrillic", [&] { X11::Type(prefix); },
         [&] { return OtpForm->RxDBLookupCombo1->GetDataList()->GetValue() == tab; }},
        {"screenshot of the list on the surname", [] { Shot("surname-list"); },
         [] { return true; }},
        {"return takes the employee into the order", [] { MenuKeys("Return"); },
         [&] {
             return !OtpForm->RxDBLookupCombo1->GetListVisible() && FieldText(otp, "TAB1") == tab &&
                    FieldText(otp, "F") == family;
         }},
        {"screenshot of the order", [] { Shot("surname-order"); }, [] { return true; }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    if (otp->GetState() != dsBrowse) otp->Cancel();
    if (OtpForm) OtpForm->Close();
}

} // namespace
