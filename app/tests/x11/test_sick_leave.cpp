// A sick-leave sheet as a user enters it on a real X server: the sheets window opened from the
// personnel menu by the keyboard, a new sheet begun by the tool bar's "+", the employee chosen in
// the number's drop-down list (dropped by a click), the sheet's number and the illness typed in
// Cyrillic, the first day typed, the last day picked in the date edit's calendar, the month taken
// from the calendar by the keyboard, the days and the sum typed, the sheet saved by the tool bar
// and the month's report printed to the preview.
#include "DMUnit.h"
#include "Dates.h"
#include "FR_View.h"
#include "HealthUnit.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "PickDate.h"
#include "PreviewUnit.h"
#include "ReportDlgs.h"
#include "X11Check.h"
#include "X11Test.h"
#include "varer.h"

#include <QFileInfo>
#include <QMenu>
#include <QWindow>
#include <cmath>

namespace {

bool menuShown() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu && menu->isVisible();
}

bool modalShown(TForm* F) {
    return F && F->GetFormState().Contains(fsModal) && F->GetHandle()->isVisible() &&
           F->GetHandle()->isActiveWindow();
}

TDBDateEdit* dateEdit(const char* Field) {
    return static_cast<TDBDateEdit*>(HealthForm->FieldControl(QString::fromLatin1(Field)));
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

TPoint dayCentre(TRxCalendar* Cal, int Day) {
    for (int r = 1; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            if (Cal->DayOfCell(c, r) == Day) {
                const TRect cr = Cal->CellRect(c, r);
                return TPoint{(cr.Left + cr.Right) / 2, (cr.Top + cr.Bottom) / 2};
            }
    return TPoint{0, 0};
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

// A click into a field's control, and the wait until it has the focus.
void focus(TWinControl* C) {
    X11ClickAt(C, 10, 10);
    X11::WaitFor([C] { return C->Focused(); });
}

void toolButton(int Index) {
    TToolButton* b = MainForm->ToolBar2->GetButtons(Index);
    X11ClickAt(MainForm->ToolBar2, b->GetLeft() + b->GetWidth() / 2,
               b->GetTop() + b->GetHeight() / 2);
}

void shot(const char* Name) {
    X11::Flush();
    X11::Screenshot(QString::fromLatin1(Name));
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
         [] { return menuShown(); }},
        {"down three times and return open the sheets", [] { MenuKeys("Down Down Down Return"); },
         [] {
             return HealthForm && HealthForm->GetHandle()->isVisible() && DM->IBhel->GetActive();
         }},
        {"the tool bar's + is on for the window's sheets", [] {},
         [] {
             TWinControl* focused = Screen->GetActiveControl();
             return focused && GetParentForm(focused) == HealthForm && DM->AInsert->GetEnabled();
         }},
        {"screenshot of the empty window", [] { shot("sick-window"); }, [] { return true; }},
        {"a click on + begins a new sheet", [] { toolButton(5); },
         [&] { return hel->GetState() == dsInsert; }},
        {"a click on the number drops its list",
         [] { X11ClickAt(HealthForm->RxDBLookupCombo1, 20, 10); },
         [] {
             return HealthForm->RxDBLookupCombo1->Focused() &&
                    listShown(HealthForm->RxDBLookupCombo1);
         }},
        {"screenshot of the list", [] { shot("sick-employee-list"); }, [] { return true; }},
        {"down and return take an employee: copied into the sheet", [] { MenuKeys("Down Return"); },
         [&] {
             if (HealthForm->RxDBLookupCombo1->GetListVisible()) return false;
             tab = field(hel, "HEL_TAB");
             family = field(DM->IBQuery, "FAMILY");
             return !tab.isEmpty() && field(DM->IBQuery, "TAB") == tab &&
                    field(hel, "HEL_F") == family && !field(hel, "HEL_N").isEmpty() &&
                    !field(hel, "HEL_SEX").isEmpty();
         }},
        {"the sheet's number typed in Cyrillic",
         [&] {
             focus(HealthForm->FieldControl(QStringLiteral("HEL_NUM")));
             X11::Type(number);
             X11::Key(QStringLiteral("Tab"));
         },
         [&] { return field(hel, "HEL_NUM") == number; }},
        {"the illness's list dropped by alt+down",
         [] {
             focus(HealthForm->DBComboBox1);
             MenuKeys("alt+Down");
         },
         [] { return HealthForm->DBComboBox1->GetDroppedDown(); }},
        {"screenshot of the illnesses", [] { shot("sick-illness-list"); }, [] { return true; }},
        {"escape folds the list, the illness typed in Cyrillic",
         [&] {
             X11::KeyClosing(QStringLiteral("Escape"),
                             [] { return !HealthForm->DBComboBox1->GetDroppedDown(); });
             X11::Type(illness);
             X11::Key(QStringLiteral("Tab"));
         },
         [&] { return field(hel, "HEL_VID") == illness; }},
        {"the first day typed",
         [] {
             focus(dateEdit("HEL_BEG"));
             X11::Key(QStringLiteral("Home"));
             X11::Type(QStringLiteral("04032024"));
             X11::Key(QStringLiteral("Tab"));
         },
         [&] { return field(hel, "HEL_BEG") == QStringLiteral("04.03.2024"); }},
        {"the last day's calendar opened by its button",
         [] { X11ClickAt(dateEdit("HEL_END")->GetButtonContainer(), 6, 8); },
         [] { return calendarShown(dateEdit("HEL_END")); }},
        {"screenshot of the calendar", [] { shot("sick-calendar"); }, [] { return true; }},
        {"8 March clicked",
         [] {
             TLocCalendar* cal =
                 static_cast<TPopupCalendar*>(dateEdit("HEL_END")->GetPopup())->GetCalendar();
             const TPoint p = dayCentre(cal, 8);
             X11ClickAt(cal, p.X, p.Y);
         },
         [&] { return field(hel, "HEL_END") == QStringLiteral("08.03.2024"); }},
        {"the days typed",
         [] {
             focus(HealthForm->FieldControl(QStringLiteral("HEL_DAYS")));
             X11::Type(QStringLiteral("5"));
             X11::Key(QStringLiteral("Tab"));
         },
         [&] { return field(hel, "HEL_DAYS") == QStringLiteral("5"); }},
        {"the sum typed",
         [] {
             focus(HealthForm->FieldControl(QStringLiteral("HEL_SUM")));
             X11::Type(QStringLiteral("1250,40"));
             X11::Key(QStringLiteral("Tab"));
         },
         [&] {
             return std::abs(hel->FieldByName(QStringLiteral("HEL_SUM"))->GetAsFloat() - 1250.40) <
                    0.001;
         }},
        {"the month's calendar by alt+down: it opens on today, return takes it",
         [] {
             focus(dateEdit("HEL_MES"));
             MenuKeys("alt+Down");
             X11::WaitFor([] { return calendarShown(dateEdit("HEL_MES")); });
             MenuKeys("Return");
         },
         [&] {
             return !calendarShown(dateEdit("HEL_MES")) &&
                    field(hel, "HEL_MES") == QStringLiteral("14.03.2024");
         }},
        {"screenshot of the sheet", [] { shot("sick-sheet"); }, [] { return true; }},
        // The footer counts the sheet and sums the payment in hryvnias and kopecks.
        {"the tool bar's save stores the sheet", [] { toolButton(9); },
         [&] {
             TDBGridEh* g = HealthForm->DBGridEh1;
             TDBGridColumnsEh* cols = g->GetColumns();
             return hel->GetState() == dsBrowse && !hel->UpdatesPending() &&
                    g->GetFooterValue(0, cols->GetItems(1)) == QStringLiteral("1") &&
                    g->GetFooterValue(0, cols->GetItems(5)) == QStringLiteral("1 250,40") &&
                    g->GetFooterValue(0, cols->GetItems(8)) == QStringLiteral("5");
         }},
        {"screenshot of the saved sheet", [] { shot("sick-saved"); }, [] { return true; }},
        {"the report button asks the period",
         [] {
             TBitBtn* b = HealthForm->BitBtn1;
             X11ClickAt(b, b->GetWidth() / 2, b->GetHeight() / 2);
         },
         [] { return modalShown(PeriodForm); }},
        {"screenshot of the period", [] { shot("sick-period"); }, [] { return true; }},
        {"return takes this month: the preview lists the sheet", [] { MenuKeys("Return"); },
         [&] {
             if (!modalShown(PreviewForm) || PreviewForm->frPreview1->AllPages() != 1 ||
                 QFileInfo(DM->frReport1->FileName).fileName() != QStringLiteral("health.frf"))
                 return false;
             const QString text = previewText();
             return text.contains(NameOrg) && text.contains(Boss) && text.contains(number) &&
                    text.contains(family) && text.contains(QStringLiteral("04.03.2024"));
         }},
        {"screenshot of the preview", [] { shot("sick-preview"); }, [] { return true; }},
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
    EXPECT_EQ(field(&q, "HEL_TAB"), tab);
    EXPECT_EQ(field(&q, "HEL_F"), family);
    EXPECT_EQ(field(&q, "HEL_NUM"), number);
    EXPECT_EQ(field(&q, "HEL_VID"), illness);
    EXPECT_EQ(field(&q, "HEL_BEG"), QStringLiteral("04.03.2024"));
    EXPECT_EQ(field(&q, "HEL_END"), QStringLiteral("08.03.2024"));
    EXPECT_EQ(field(&q, "HEL_MES"), QStringLiteral("14.03.2024"));
    EXPECT_EQ(field(&q, "HEL_DAYS"), QStringLiteral("5"));
    EXPECT_NEAR(q.FieldByName(QStringLiteral("HEL_SUM"))->GetAsFloat(), 1250.40, 0.001);
    q.Next();
    EXPECT_TRUE(q.GetEof());
    q.Close();
    if (HealthForm) HealthForm->Close();
}

} // namespace
