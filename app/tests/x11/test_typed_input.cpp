// What a user types and presses where the program once wanted clicks, on a real X server: dates
// typed into the dialogs of the reports and of the business trip (the value checked where it
// arrives: the report's variables, the trip's kept settings), the card's tabs turned by keys, a
// maximized module window restored, the settings' staff grid walked by Up and Down while a cell
// is edited, the trip's surname list chosen by the mouse.
#include "CalUnit.h"
#include "CardUnit.h"
#include "CmdrUnit.h"
#include "DMUnit.h"
#include "Dialogs.h"
#include "FR_Class.h"
#include "FR_Var.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "Grids.h"
#include "Opt2Unit.h"
#include "PreviewUnit.h"
#include "ReportDlgs.h"
#include "RxLookup.h"
#include "Scenario.h"
#include "X11Check.h"
#include "X11Test.h"
#include "varer.h"

#include <QFileInfo>
#include <QMdiSubWindow>

namespace {

// A click into a date edit, Home, and the digits typed: the mask puts the dots.
void typeDate(TCustomDateEdit* E, const char* Digits) {
    // No selection is made here: Home puts the caret at the first place, and the typed digits
    // overwrite the date shown.
    FocusByClick(E);
    X11::Key(QStringLiteral("Home"));
    // The digits are plain ASCII. The edit's mask supplies the dots, so "01122026" shows as
    // "01.12.2026".
    X11::Type(QString::fromLatin1(Digits));
}

class TypedInputX11 : public X11Test {};

TEST_F(TypedInputX11, DatesTypedIntoTheDialogsReachTheReportsAndTheTrip) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    std::vector<TX11Step> steps = {
        {"alt+З drops the reports", [] { MenuKeys("alt+Cyrillic_ze"); }, MenuShown},
        {"the ages and service report asks its date", [] { MenuKeys("Down Down Down Return"); },
         [] { return ModalShown(TimeForm); }},
        {"a date typed over today's", [] { typeDate(TimeForm->DateEdit1, "01122026"); },
         [] { return TimeForm->DateEdit1->GetText() == QStringLiteral("01.12.2026"); }},
        {"screenshot of the typed date", [] { Shot("typed-time"); }, [] { return true; }},
        {"return builds the report for it", [] { MenuKeys("Return"); },
         [] {
             return PreviewOf("staj.frf") &&
                    ReportVariable("NDate") == QStringLiteral("01.12.2026");
         }},
        ClosePreview(),
        {"alt+З drops the reports again", [] { MenuKeys("alt+Cyrillic_ze"); }, MenuShown},
        {"the staff movement asks its period",
         [] { MenuKeys("Down Down Down Down Down Down Down Down Return"); },
         [] { return ModalShown(PeriodForm); }},
        {"both ends typed",
         [] {
             // Both ends are typed in turn; each call clicks its own edit first.
             typeDate(PeriodForm->DateEdit1, "01012023");
             typeDate(PeriodForm->DateEdit2, "31122023");
         },
         [] {
             return PeriodForm->DateEdit1->GetText() == QStringLiteral("01.01.2023") &&
                    PeriodForm->DateEdit2->GetText() == QStringLiteral("31.12.2023");
         }},
        {"screenshot of the typed period", [] { Shot("typed-period"); }, [] { return true; }},
        {"return builds the movement of that year", [] { MenuKeys("Return"); },
         [] {
             return PreviewOf("ruh.frf") &&
                    ReportVariable("Times") == QStringLiteral("з 01.01.2023 до 31.12.2023");
         }},
        ClosePreview(),
        {"alt+С drops the service menu", [] { MenuKeys("alt+Cyrillic_es"); }, MenuShown},
        {"the trip dialog opens", [] { MenuKeys("Down Down Down Return"); },
         [] { return ModalShown(CmdrForm); }},
        {"the certificate's date and the trip's days typed",
         [] {
             typeDate(CmdrForm->DateEdit1, "11032024");
             typeDate(CmdrForm->DateEdit2, "18032024");
             typeDate(CmdrForm->DateEdit3, "20032024");
             // Tab moves the keyboard out of the last date edit before its text is checked and the
             // certificate printed.
             X11::Key(QStringLiteral("Tab"));
         },
         [] {
             return CmdrForm->DateEdit1->GetText() == QStringLiteral("11.03.2024") &&
                    CmdrForm->DateEdit2->GetText() == QStringLiteral("18.03.2024") &&
                    CmdrForm->DateEdit3->GetText() == QStringLiteral("20.03.2024");
         }},
        {"screenshot of the trip's dates", [] { Shot("typed-trip"); }, [] { return true; }},
        {"the certificate printed with them", [] { ClickMiddle(CmdrForm->BitBtn2); },
         [] {
             // The printed variables carry the trip's two days: DatZ from the second edit, DatPo
             // from the third. The certificate's date from the first edit is checked only after
             // the dialog closes.
             return PreviewOf("comand.frf") &&
                    frVariables().GetVariable(QStringLiteral("DatZ")).AsDate() ==
                        EncodeDate(2024, 3, 18) &&
                    frVariables().GetVariable(QStringLiteral("DatPo")).AsDate() ==
                        EncodeDate(2024, 3, 20);
         }},
        ClosePreview(),
        {"the close button keeps them", [] { ClickMiddle(CmdrForm->BitBtn1); },
         [] { return !CmdrForm->GetVisible(); }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    // After the close button, the kept settings hold all three dates as dotted text.
    EXPECT_EQ(ComndDatUd, QStringLiteral("11.03.2024"));
    EXPECT_EQ(ComndDatZ, QStringLiteral("18.03.2024"));
    EXPECT_EQ(ComndDatPo, QStringLiteral("20.03.2024"));
}

// The card window's frame inside the main window's area.
QWidget* cardFrame() {
    // null when there is no card form; otherwise the parent widget of the card's handle, which the
    // restore step treats as a QMdiSubWindow.
    return CardForm ? CardForm->GetHandle()->parentWidget() : nullptr;
}

TEST_F(TypedInputX11, TheCardsTabsTurnByKeysANewCardStartsInTheSurnameAndRestoreGivesAWindow) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); }, MenuShown},
        {"return opens the cards", [] { MenuKeys("Return"); }, CardShown, true},
        {"a click into the surname", [] { FocusByClick(CardForm->DBEdit1); },
         [] { return CardForm->DBEdit1->Focused(); }},
        {"ctrl+tab shows the second tab", [] { X11::Key(QStringLiteral("ctrl+Tab")); },
         [] { return CardForm->PageControl1->GetActivePageIndex() == 1; }},
        {"screenshot of the second tab", [] { Shot("keys-tab2"); }, [] { return true; }},
        {"ctrl+page down the third", [] { X11::Key(QStringLiteral("ctrl+Next")); },
         [] { return CardForm->PageControl1->GetActivePageIndex() == 2; }},
        {"ctrl+shift+tab back to the second", [] { X11::Key(QStringLiteral("ctrl+shift+Tab")); },
         [] { return CardForm->PageControl1->GetActivePageIndex() == 1; }},
        {"ctrl+page up back to the first", [] { X11::Key(QStringLiteral("ctrl+Prior")); },
         [] { return CardForm->PageControl1->GetActivePageIndex() == 0; }},
        {"the fourth tab by two ctrl+tabs and a ctrl+page down",
         [] { X11::Key(QStringLiteral("ctrl+Tab ctrl+Tab ctrl+Next")); },
         [] { return CardForm->PageControl1->GetActivePageIndex() == 3; }},
        {"a click into the list", [] { X11ClickAt(CardForm->DBGridEh1, 60, 40); },
         [] { return CardForm->DBGridEh1->Focused(); }},
        {"the tool bar's + begins a card on the first tab, the keyboard in the surname",
         [] { ClickToolButton(5); },
         [] {
             // The insert started from the fourth tab must come back to tab 0, with the keyboard
             // in the surname edit.
             return DM->IBQuery->GetState() == dsInsert &&
                    CardForm->PageControl1->GetActivePageIndex() == 0 &&
                    CardForm->DBEdit1->Focused();
         }},
        {"the surname typed", [] { X11::Type(QStringLiteral("Ґалаґан")); },
         [] { return CardForm->DBEdit1->GetText() == QStringLiteral("Ґалаґан"); }},
        {"screenshot of the new card", [] { Shot("keys-new-card"); }, [] { return true; }},
        {"the tool bar's ✗ takes it back", [] { ClickToolButton(10); },
         [] { return DM->IBQuery->GetState() == dsBrowse; }},
        {"a click on the photo, the pencil: ✓ and ✗ are on for the record",
         [] {
             // The click must give the photo the keyboard before the pencil is pressed; WaitFor
             // holds the step until then.
             X11ClickAt(CardForm->DBImage1, 20, 20);
             X11::WaitFor([] { return CardForm->DBImage1->Focused(); });
             // Tool button 7 is the pencil. The check expects dsEdit with both the post and cancel
             // actions enabled.
             ClickToolButton(7);
         },
         [] {
             return CardForm->DBImage1->Focused() && DM->IBQuery->GetState() == dsEdit &&
                    DM->APost->GetEnabled() && DM->ACancel->GetEnabled();
         }},
        {"screenshot of the photo in edit", [] { Shot("keys-photo-edit"); }, [] { return true; }},
        {"✗ ends the edit", [] { ClickToolButton(10); },
         [] { return DM->IBQuery->GetState() == dsBrowse; }},
        {"restore gives a window of its own inside the frame",
         [] { static_cast<QMdiSubWindow*>(cardFrame())->showNormal(); },
         [] {
             // A missing frame, or one still maximized, fails the check at once.
             QWidget* f = cardFrame();
             if (!f || f->isMaximized()) return false;
             // The frame must lie wholly inside its parent's rect and be at least 640×480.
             const QRect area = f->parentWidget()->rect();
             const QRect r = f->geometry();
             // The restored geometry and the area are printed for the run's log, whether the check
             // passes or not.
             std::printf("restored: %d,%d %dx%d in %dx%d\n", r.x(), r.y(), r.width(), r.height(),
                         area.width(), area.height());
             return area.contains(r) && r.width() >= 640 && r.height() >= 480;
         }},
        {"screenshot of the restored card", [] { Shot("keys-restored"); }, [] { return true; }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    if (CardForm) CardForm->Close();
}

TEST_F(TypedInputX11, UpAndDownWalkTheSettingsStaffWhileACellIsEdited) {
    TProgramOnX11 program(0);
    ASSERT_TRUE(program.Started());
    // The grid pointer is taken once and captured by value by every step.
    TStringGrid* g = Opt2Form->SGrid;
    std::vector<TX11Step> steps = {
        {"alt+С drops the service menu", [] { MenuKeys("alt+Cyrillic_es"); }, MenuShown},
        {"the settings open", [] { MenuKeys("Down Down Down Down Down Down Down Down Return"); },
         [] { return ModalShown(Opt2Form); }},
        {"a click on the first staff member's position",
         [g] {
             // Cell (1,1) is hit 20 px in and 8 px down from its top-left corner.
             const TRect r = g->CellRect(1, 1);
             X11ClickAt(g, r.Left + 20, r.Top + 8);
         },
         [g] {
             // The active control may be the grid itself or an editor whose parent is the grid, so
             // either one passes.
             TWinControl* at = Screen->GetActiveControl();
             return at && (at == g || at->GetParent() == g) && g->GetRow() == 1 && g->GetCol() == 1;
         }},
        {"the position typed", [] { X11::Type(QStringLiteral("Інспектор")); },
         [g] { return g->GetEditorMode() && g->GetCells(1, 1) == QStringLiteral("Інспектор"); }},
        {"down goes to the second", [] { X11::Key(QStringLiteral("Down")); },
         [g] { return g->GetRow() == 2 && Opt2Form->GetVisible(); }},
        {"its position typed", [] { X11::Type(QStringLiteral("Кадровик")); },
         [g] { return g->GetCells(1, 2) == QStringLiteral("Кадровик"); }},
        {"screenshot of the grid", [] { Shot("keys-settings"); }, [] { return true; }},
        {"up goes back to the first", [] { X11::Key(QStringLiteral("Up")); },
         [g] { return g->GetRow() == 1; }},
        {"escape leaves the dialog",
         [] {
             // Two Escapes are sent, with the dialog hidden as the condition to wait for.
             X11::KeyClosing(QStringLiteral("Escape Escape"),
                             [] { return !Opt2Form->GetVisible(); });
         },
         [] { return !Opt2Form->GetVisible(); }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
}

TEST_F(TypedInputX11, TheTripsSurnameListTakesAClickedEmployee) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    TRxDBLookupCombo* c = nullptr;
    QString first;
    std::vector<TX11Step> steps = {
        {"alt+С drops the service menu", [] { MenuKeys("alt+Cyrillic_es"); }, MenuShown},
        {"the trip dialog opens", [] { MenuKeys("Down Down Down Return"); },
         [&] {
             // The dialog must be shown before its combo is read.
             if (!ModalShown(CmdrForm)) return false;
             c = CmdrForm->RxDBLookupCombo1;
             // The value shown at the start must not be empty, so a changed value can prove that
             // the click chose someone else.
             first = c->GetValue();
             return !first.isEmpty();
         }},
        {"a click on the surname drops its list",
         [&] { X11ClickAt(c, c->GetWidth() - 8, c->GetHeight() / 2); },
         [&] { return ListShown(c); }},
        {"screenshot of the dropped list", [] { Shot("mouse-trip-list"); }, [] { return true; }},
        {"a click on the third row takes that employee",
         [&] {
             TRxPopupDataList* list = c->GetDataList();
             // Rows count from 0, so the third row starts at two item heights. With an item height
             // of 18, y = 36 + 9 + 1 = 46, inside that row.
             X11ClickAt(list, 30, c->GetItemHeight() * 2 + c->GetItemHeight() / 2 + 1);
         },
         [&] {
             // The list must be closed, the value changed, and DM->IBQuery's TAB must follow the
             // chosen value.
             return !c->GetListVisible() && !c->GetValue().isEmpty() && c->GetValue() != first &&
                    FieldText(DM->IBQuery, "TAB") == c->GetValue();
         }},
        {"screenshot of the chosen employee", [] { Shot("mouse-trip-chosen"); },
         [] { return true; }},
        {"the close button closes the dialog", [] { ClickMiddle(CmdrForm->BitBtn1); },
         [] { return !CmdrForm->GetVisible(); }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
}

TEST_F(TypedInputX11, AltAndALetterThenReturnRunsTheMenusFirstCommand) {
    TProgramOnX11 program(0);
    ASSERT_TRUE(program.Started());
    std::vector<TX11Step> steps = {
        {"alt+С drops the service menu", [] { MenuKeys("alt+Cyrillic_es"); }, MenuShown},
        {"return opens the calendar", [] { MenuKeys("Return"); },
         [] { return !MenuShown() && ModalShown(CalForm); }},
        {"screenshot of the calendar", [] { Shot("menu-return-calendar"); }, [] { return true; }},
        {"the calendar closed", [] { CalForm->SetModalResult(mrCancel); },
         [] { return !CalForm->GetVisible(); }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
}

TEST_F(TypedInputX11, APrintThatFailsOrIsCancelledGoesBackToThePreviewAsItWas) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    // ui is declared before uiSwap, so it is destroyed after it and outlives the swap for the
    // whole test.
    TScriptedInteraction ui;
    TUserInteractionSwap uiSwap(&ui);
    int pages = 0;
    // back in the preview as it was, nothing of the print left on the screen
    auto previewAsItWas = [&] {
        // The preview counts as it was when no print dialog or progress is shown, the preview is
        // modal again, and the page count matches the one recorded when the report was built.
        return !PrintDialog() && !ShownProgress() && ModalShown(PreviewForm) &&
               PreviewForm->frPreview1->AllPages() == pages;
    };
    std::vector<TX11Step> steps = {
        {"alt+З drops the reports", [] { MenuKeys("alt+Cyrillic_ze"); }, MenuShown},
        {"the ages and service report asks its date", [] { MenuKeys("Down Down Down Return"); },
         [] { return ModalShown(TimeForm); }},
        {"return shows the report", [] { MenuKeys("Return"); },
         [&] {
             if (!PreviewOf("staj.frf")) return false;
             // The page count at first showing is recorded for previewAsItWas.
             pages = PreviewForm->frPreview1->AllPages();
             return true;
         }},
        {"the print button opens the print dialog",
         [] { ClickPreviewButton(PreviewForm->frSpeedButton10); },
         [] { return PrintDialog() != nullptr; }},
        {"return prints to a file that cannot be written: told, then the preview",
         [&] {
             // The scripted answer is a file path under /proc. The check expects the failure
             // message to name that path.
             ui.AnswerFile(QStringLiteral("/proc/звіт.pdf"));
             MenuKeys("Return");
         },
         [&] {
             // Asked records every question put; two by now, the last one the failure text.
             return previewAsItWas() && ui.Asked.size() == 2 &&
                    ui.Asked.back().Text.startsWith(QStringLiteral("Не вдалося почати друк")) &&
                    ui.Asked.back().Text.contains(QStringLiteral("/proc/звіт.pdf"));
         }},
        {"screenshot after the failed print", [] { Shot("print-failed"); }, [] { return true; }},
        {"the print dialog again", [] { ClickPreviewButton(PreviewForm->frSpeedButton10); },
         [] { return PrintDialog() != nullptr; }},
        {"the file's name not given: back in the preview without a word",
         [&] {
             // Cancelling the file name adds one more question, up to three, and no message
             // follows it.
             ui.AnswerCancel();
             MenuKeys("Return");
         },
         [&] { return previewAsItWas() && ui.Asked.size() == 3; }},
        {"screenshot after the cancelled print", [] { Shot("print-cancelled"); },
         [] { return true; }},
        ClosePreview(),
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
}

} // namespace
