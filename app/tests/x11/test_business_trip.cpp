// A business trip as a user fills it in on a real X server: the trip dialog opened modally from
// the service menu by the keyboard, the certificate's and the order's numbers typed (the order's
// in Cyrillic) from where the dialog starts, the dialog's dates (which take no typing) picked in
// their calendars by the keys and by a click on a day (the dialog is modal), the employee chosen in
// the surname's drop-down list and put on the list of the order, the destination and the purpose
// typed in Cyrillic, the travel certificate printed to the preview and closed by Escape, and the
// dialog closed by its button, which keeps what was typed in the settings.
#include "CmdrUnit.h"
#include "DMUnit.h"
#include "Dates.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "PreviewUnit.h"
#include "Scenario.h"
#include "X11Check.h"
#include "X11Test.h"
#include "varer.h"

#include <QFileInfo>

namespace {

// Text typed into an empty edit, and the edit left.
void typeInto(TWinControl* C, const QString& Text) {
    FocusByClick(C);
    X11::Type(Text);
    X11::Key(QStringLiteral("Tab"));
}

class BusinessTripX11 : public X11Test {};

TEST_F(BusinessTripX11, ATripIsFilledInByTheKeyboardAndTheCalendarAndItsCertificatePrinted) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    FullNameOrg = QStringLiteral("Товариство з обмеженою відповідальністю «Зоря-Агро»");
    Boss = QStringLiteral("Петренко О. І.");

    const QString destination = QStringLiteral("м. Харків, завод Турбоатом");
    const QString purpose = QStringLiteral("налагодження обладнання");
    const QString order = QStringLiteral("27-в");
    QString first, tab, family;
    std::vector<TX11Step> steps = {
        {"alt+С drops the service menu", [] { MenuKeys("alt+Cyrillic_es"); },
         [] { return MenuShown(); }},
        {"down three times and return open the trip dialog",
         [] { MenuKeys("Down Down Down Return"); },
         [&] {
             if (!ModalShown(CmdrForm) || !CmdrForm->Edit2->Focused() || !DM->IBQuery->GetActive())
                 return false;
             first = CmdrForm->RxDBLookupCombo1->GetValue();
             return !first.isEmpty();
         }},
        {"screenshot of the dialog", [] { Shot("trip-dialog"); }, [] { return true; }},
        {"the certificate's number typed where the dialog starts, tab to the order's",
         [] {
             X11::Type(QStringLiteral("15"));
             X11::Key(QStringLiteral("Tab"));
         },
         [] {
             return CmdrForm->Edit2->GetText() == QStringLiteral("15") &&
                    CmdrForm->Edit5->Focused();
         }},
        {"the order's number typed in Cyrillic, tab to the date",
         [&] {
             X11::Type(order);
             X11::Key(QStringLiteral("Tab"));
         },
         [&] { return CmdrForm->Edit5->GetText() == order && CmdrForm->DateEdit1->Focused(); }},
        {"the date's calendar by alt+down: two days back, return and tab to the surname",
         [] {
             MenuKeys("alt+Down");
             X11::WaitFor([] { return CalendarShown(CmdrForm->DateEdit1); });
             MenuKeys("Left Left Return Tab");
         },
         [] {
             return !CalendarShown(CmdrForm->DateEdit1) &&
                    CmdrForm->DateEdit1->GetDate() == EncodeDate(2024, 3, 12) &&
                    CmdrForm->RxDBLookupCombo1->Focused();
         }},
        {"the surname's list dropped by alt+down", [] { MenuKeys("alt+Down"); },
         [] { return ListShown(CmdrForm->RxDBLookupCombo1); }},
        {"screenshot of the list", [] { Shot("trip-employee-list"); }, [] { return true; }},
        {"down and return take the next employee: the name follows",
         [] { MenuKeys("Down Return"); },
         [&] {
             if (CmdrForm->RxDBLookupCombo1->GetListVisible()) return false;
             tab = CmdrForm->RxDBLookupCombo1->GetValue();
             family = FieldText(DM->IBQuery, "FAMILY");
             return !tab.isEmpty() && tab != first && FieldText(DM->IBQuery, "TAB") == tab &&
                    CmdrForm->DBEdit1->GetText() == FieldText(DM->IBQuery, "NAME") &&
                    CmdrForm->DBEdit2->GetText() == FieldText(DM->IBQuery, "PATR");
         }},
        {"the employee put on the order's list", [] { ClickMiddle(CmdrForm->BitBtn4); },
         [&] {
             TStrings* lines = CmdrForm->SpMem->GetLines();
             return lines->Count() == 1 && lines->GetStrings(0).startsWith(family + u' ');
         }},
        {"the destination and the purpose typed in Cyrillic",
         [&] {
             typeInto(CmdrForm->Edit1, destination);
             typeInto(CmdrForm->Edit3, purpose);
         },
         [&] {
             return CmdrForm->Edit1->GetText() == destination &&
                    CmdrForm->Edit3->GetText() == purpose;
         }},
        {"the term typed", [] { typeInto(CmdrForm->Edit4, QStringLiteral("3")); },
         [] { return CmdrForm->Edit4->GetText() == QStringLiteral("3"); }},
        {"the first day's calendar opened by its button",
         [] { X11ClickAt(CmdrForm->DateEdit2->GetButtonContainer(), 6, 8); },
         [] { return CalendarShown(CmdrForm->DateEdit2); }},
        {"screenshot of the calendar", [] { Shot("trip-calendar"); }, [] { return true; }},
        // the dialog is modal: its drop-downs take the mouse all the same
        {"a click on 18 March takes it", [] { ClickDay(CmdrForm->DateEdit2, 18); },
         [] {
             return !CalendarShown(CmdrForm->DateEdit2) &&
                    CmdrForm->DateEdit2->GetDate() == EncodeDate(2024, 3, 18);
         }},
        {"the last day's calendar by alt+down: a week on, a day back and return",
         [] {
             FocusByClick(CmdrForm->DateEdit3);
             MenuKeys("alt+Down");
             X11::WaitFor([] { return CalendarShown(CmdrForm->DateEdit3); });
             MenuKeys("Down Left Return");
         },
         [] {
             return !CalendarShown(CmdrForm->DateEdit3) &&
                    CmdrForm->DateEdit3->GetDate() == EncodeDate(2024, 3, 20);
         }},
        {"where from typed", [] { typeInto(CmdrForm->Edit6, QStringLiteral("м. Київ")); },
         [] { return CmdrForm->Edit6->GetText() == QStringLiteral("м. Київ"); }},
        {"screenshot of the filled dialog", [] { Shot("trip-filled"); }, [] { return true; }},
        {"the certificate's button shows it in the preview", [] { ClickMiddle(CmdrForm->BitBtn2); },
         [&] {
             if (!ModalShown(PreviewForm) || PreviewForm->frPreview1->AllPages() < 1 ||
                 QFileInfo(DM->frReport1->FileName).fileName() != QStringLiteral("comand.frf"))
                 return false;
             const QString text = PreviewText();
             return text.contains(FullNameOrg) && text.contains(Boss) && text.contains(family) &&
                    text.contains(destination) && text.contains(purpose) && text.contains(order) &&
                    text.contains(QStringLiteral("12.03.2024")) &&
                    text.contains(QStringLiteral("18.03.2024")) &&
                    text.contains(QStringLiteral("20.03.2024"));
         }},
        {"screenshot of the certificate", [] { Shot("trip-certificate"); }, [] { return true; }},
        {"escape closes the preview: back in the dialog",
         [] { X11::KeyClosing(QStringLiteral("Escape"), [] { return !PreviewForm; }); },
         [] { return !PreviewForm && ModalShown(CmdrForm); }},
        {"the close button closes the dialog", [] { ClickMiddle(CmdrForm->BitBtn1); },
         [] {
             return !CmdrForm->GetVisible() && !DM->IBQuery->GetActive() &&
                    MainForm->GetHandle()->isActiveWindow();
         }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    // The dialog kept what was typed for its next showing.
    EXPECT_EQ(ComndPunkt, destination);
    EXPECT_EQ(ComndMeta, purpose);
    EXPECT_EQ(ComndNomRoz, order);
    EXPECT_EQ(ComndNomUd, QStringLiteral("15"));
    EXPECT_EQ(ComndTerm, QStringLiteral("3"));
    EXPECT_EQ(ComndDatUd, QStringLiteral("12.03.2024"));
    EXPECT_EQ(ComndDatZ, QStringLiteral("18.03.2024"));
    EXPECT_EQ(ComndDatPo, QStringLiteral("20.03.2024"));
    EXPECT_EQ(ComndVib, QStringLiteral("м. Київ"));
}

} // namespace
