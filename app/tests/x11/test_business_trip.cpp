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
#include "FR_View.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "PickDate.h"
#include "PreviewUnit.h"
#include "X11Check.h"
#include "X11Test.h"
#include "varer.h"

#include <QFileInfo>
#include <QMenu>
#include <QWindow>

namespace {

bool menuShown() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu && menu->isVisible();
}

bool modalShown(TForm* F) {
    return F && F->GetFormState().Contains(fsModal) && F->GetHandle()->isVisible() &&
           F->GetHandle()->isActiveWindow();
}

// A lookup's drop-down list shown and exposed on the screen, its rows painted.
bool listShown(TRxDBLookupCombo* C) {
    if (!C->GetListVisible()) return false;
    QWidget* list = C->GetDataList()->GetHandle();
    return list->isVisible() && list->windowHandle() && list->windowHandle()->isExposed();
}

bool calendarShown(TCustomDateEdit* E) {
    return E->GetPopupVisible() && E->GetPopup()->GetHandle()->isVisible();
}

// A click in the middle of a day of the month a date edit's calendar shows.
void clickDay(TCustomDateEdit* E, int Day) {
    TLocCalendar* cal = static_cast<TPopupCalendar*>(E->GetPopup())->GetCalendar();
    for (int r = 1; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            if (cal->DayOfCell(c, r) == Day) {
                const TRect cr = cal->CellRect(c, r);
                X11ClickAt(cal, (cr.Left + cr.Right) / 2, (cr.Top + cr.Bottom) / 2);
                return;
            }
}

// The texts of the pages the preview shows (it has taken them over from the report).
QString previewText() {
    QStringList out;
    TfrEMFPages* pages = PreviewForm->frPreview1->Window()->Pages.get();
    for (int i = 0; i < pages->Count(); ++i) {
        pages->ObjectsToPage(i);
        TfrPage* p = (*pages)[i]->Page.get();
        for (int k = 0; k < p->Objects.Count(); ++k)
            out << p->GetObject(k)->Memo.GetText().remove(QChar(1)).trimmed();
    }
    return out.join(u'\n');
}

QString field(TDataSet* D, const char* Name) {
    return D->FieldByName(QString::fromLatin1(Name))->GetAsString();
}

// A click into a control, and the wait until it has the focus.
void focus(TWinControl* C) {
    X11ClickAt(C, 10, 10);
    X11::WaitFor([C] { return C->Focused(); });
}

// Text typed into an empty edit, and the edit left.
void typeInto(TWinControl* C, const QString& Text) {
    focus(C);
    X11::Type(Text);
    X11::Key(QStringLiteral("Tab"));
}

void press(TBitBtn* B) {
    X11ClickAt(B, B->GetWidth() / 2, B->GetHeight() / 2);
}

void shot(const char* Name) {
    X11::Flush();
    X11::Screenshot(QString::fromLatin1(Name));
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
         [] { return menuShown(); }},
        {"down three times and return open the trip dialog",
         [] { MenuKeys("Down Down Down Return"); },
         [&] {
             if (!modalShown(CmdrForm) || !CmdrForm->Edit2->Focused() || !DM->IBQuery->GetActive())
                 return false;
             first = CmdrForm->RxDBLookupCombo1->GetValue();
             return !first.isEmpty();
         }},
        {"screenshot of the dialog", [] { shot("trip-dialog"); }, [] { return true; }},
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
             X11::WaitFor([] { return calendarShown(CmdrForm->DateEdit1); });
             MenuKeys("Left Left Return Tab");
         },
         [] {
             return !calendarShown(CmdrForm->DateEdit1) &&
                    CmdrForm->DateEdit1->GetDate() == EncodeDate(2024, 3, 12) &&
                    CmdrForm->RxDBLookupCombo1->Focused();
         }},
        {"the surname's list dropped by alt+down", [] { MenuKeys("alt+Down"); },
         [] { return listShown(CmdrForm->RxDBLookupCombo1); }},
        {"screenshot of the list", [] { shot("trip-employee-list"); }, [] { return true; }},
        {"down and return take the next employee: the name follows",
         [] { MenuKeys("Down Return"); },
         [&] {
             if (CmdrForm->RxDBLookupCombo1->GetListVisible()) return false;
             tab = CmdrForm->RxDBLookupCombo1->GetValue();
             family = field(DM->IBQuery, "FAMILY");
             return !tab.isEmpty() && tab != first && field(DM->IBQuery, "TAB") == tab &&
                    CmdrForm->DBEdit1->GetText() == field(DM->IBQuery, "NAME") &&
                    CmdrForm->DBEdit2->GetText() == field(DM->IBQuery, "PATR");
         }},
        {"the employee put on the order's list", [] { press(CmdrForm->BitBtn4); },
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
         [] { return calendarShown(CmdrForm->DateEdit2); }},
        {"screenshot of the calendar", [] { shot("trip-calendar"); }, [] { return true; }},
        // the dialog is modal: its drop-downs take the mouse all the same
        {"a click on 18 March takes it", [] { clickDay(CmdrForm->DateEdit2, 18); },
         [] {
             return !calendarShown(CmdrForm->DateEdit2) &&
                    CmdrForm->DateEdit2->GetDate() == EncodeDate(2024, 3, 18);
         }},
        {"the last day's calendar by alt+down: a week on, a day back and return",
         [] {
             focus(CmdrForm->DateEdit3);
             MenuKeys("alt+Down");
             X11::WaitFor([] { return calendarShown(CmdrForm->DateEdit3); });
             MenuKeys("Down Left Return");
         },
         [] {
             return !calendarShown(CmdrForm->DateEdit3) &&
                    CmdrForm->DateEdit3->GetDate() == EncodeDate(2024, 3, 20);
         }},
        {"where from typed", [] { typeInto(CmdrForm->Edit6, QStringLiteral("м. Київ")); },
         [] { return CmdrForm->Edit6->GetText() == QStringLiteral("м. Київ"); }},
        {"screenshot of the filled dialog", [] { shot("trip-filled"); }, [] { return true; }},
        {"the certificate's button shows it in the preview", [] { press(CmdrForm->BitBtn2); },
         [&] {
             if (!modalShown(PreviewForm) || PreviewForm->frPreview1->AllPages() < 1 ||
                 QFileInfo(DM->frReport1->FileName).fileName() != QStringLiteral("comand.frf"))
                 return false;
             const QString text = previewText();
             return text.contains(FullNameOrg) && text.contains(Boss) && text.contains(family) &&
                    text.contains(destination) && text.contains(purpose) && text.contains(order) &&
                    text.contains(QStringLiteral("12.03.2024")) &&
                    text.contains(QStringLiteral("18.03.2024")) &&
                    text.contains(QStringLiteral("20.03.2024"));
         }},
        {"screenshot of the certificate", [] { shot("trip-certificate"); }, [] { return true; }},
        {"escape closes the preview: back in the dialog",
         [] { X11::KeyClosing(QStringLiteral("Escape"), [] { return !PreviewForm; }); },
         [] { return !PreviewForm && modalShown(CmdrForm); }},
        {"the close button closes the dialog", [] { press(CmdrForm->BitBtn1); },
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
