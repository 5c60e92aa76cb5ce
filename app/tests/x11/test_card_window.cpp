// The employee card window on a real X server over generated employees: opened from the main
// menu by the keyboard, the list counted in its footer once shown, a Cyrillic surname typed into
// the card, the tabs shown one by one, the window closed with the save question answered, the card
// opened again with the new name, and the list selected whole and copied by its keys.
#include "CardUnit.h"
#include "Clipbrd.h"
#include "Clock.h"
#include "DMUnit.h"
#include "Dates.h"
#include "Dialogs.h"
#include "IBQuery.h"
#include "FillDb.h"
#include "FirstRun.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "Scenario.h"
#include "Startup.h"
#include "X11Check.h"
#include "X11Test.h"
#include "varer.h"

#include <QTemporaryDir>
#include <QTimer>

namespace {

class CardWindowX11 : public X11Test {};

TEST_F(CardWindowX11, ACyrillicSurnameTypedIntoTheCardIsSavedOnCloseAndSeenOnReopening) {
    TProgramOnX11 program(60);
    ASSERT_TRUE(program.Started());

    QString tab;
    const QString typed = QStringLiteral("Мар'яненко");
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); },
         [] { return MenuShown(); }},
        {"return opens the cards", [] { MenuKeys("Return"); }, [] { return CardShown(); }, true},
        {"the footer counts the list once it is on the screen", [] {},
         [] {
             TDBGridEh* g = CardForm->DBGridEh1;
             return !g->GetSumList()->GetRecalcPending() &&
                    g->GetFooterValue(0, g->GetColumns()->GetItems(1)) ==
                        QString::number(DM->CountQueryRows());
         }},
        {"screenshot of the list", [] { Shot("card-list"); }, [] { return true; }},
        {"the surname typed over the first employee's",
         [&] {
             tab = DM->IBQuery->FieldByName(QStringLiteral("TAB"))->GetAsString();
             CardForm->DBEdit1->SetFocus();
             // the keys go where the X server has the focus: wait until it is the edit's window
             X11::WaitFor([] {
                 return CardForm->DBEdit1->Focused() && MainForm->GetHandle()->isActiveWindow();
             });
             X11::Key(QStringLiteral("Home shift+End"));
             X11::Type(typed);
         },
         [&] {
             return CardForm->DBEdit1->GetText() == typed && DM->IBQuery->GetState() == dsEdit;
         }},
        {"screenshot of the edit", [] { Shot("card-edit"); }, [] { return true; }},
        {"every tab in turn",
         [] {
             for (int i = 1; i < CardForm->PageControl1->GetPageCount(); ++i) {
                 CardForm->PageControl1->SetActivePageIndex(i);
                 X11::Flush();
                 X11::Screenshot(QStringLiteral("card-tab%1").arg(i + 1));
             }
             CardForm->PageControl1->SetActivePageIndex(0);
         },
         [] { return CardForm->PageControl1->GetActivePageIndex() == 0; }},
        {"closing asks to save", [] { QTimer::singleShot(0, [] { CardForm->Close(); }); },
         [] { return MessageBoxShown(QStringLiteral("В базах проводились зміни")); }},
        {"screenshot of the question", [] { X11::Screenshot(QStringLiteral("card-question")); },
         [] { return true; }},
        {"return says yes: saved and closed",
         [] {
             X11::KeyClosing(QStringLiteral("Return"),
                             [] { return !QApplication::activeModalWidget(); });
         },
         [] { return !CardForm && !QApplication::activeModalWidget(); }},
        {"alt+О drops the menu again", [] { MenuKeys("alt+Cyrillic_o"); },
         [] { return MenuShown(); }},
        {"return opens the cards again", [] { MenuKeys("Return"); }, [] { return CardShown(); },
         true},
        {"the employee has the typed surname",
         [&] { DM->IBQuery->Locate(QStringLiteral("TAB"), tab, {}); },
         [&] { return CardForm->DBText1->GetCaption() == typed; }},
        {"screenshot of the reopened card", [] { Shot("card-reopened"); }, [] { return true; }},
        {"ctrl+a in the list selects every employee",
         [] {
             CardForm->DBGridEh1->SetFocus();
             X11::WaitFor([] {
                 return CardForm->DBGridEh1->Focused() && MainForm->GetHandle()->isActiveWindow();
             });
             // the Cyrillic typed before left the keyboard's map on its letters: back to Latin
             X11::SetLayout(QStringLiteral("us"));
             X11::Key(QStringLiteral("ctrl+a"));
         },
         [] { return CardForm->DBGridEh1->GetSelection()->GetSelectionType() == gskAll; }},
        {"ctrl+c copies them, the typed surname with them",
         [] {
             Clipboard()->Clear();
             X11::Key(QStringLiteral("ctrl+c"));
         },
         [&] { return Clipboard()->GetAsText().contains(typed); }},
        {"screenshot of the selected list", [] { Shot("card-selectall"); }, [] { return true; }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    if (CardForm) CardForm->Close();
}

// A column of an employee as the database keeps it.
QString Stored(const char* Column, const QString& Tab) {
    TIBQuery q(nullptr);
    q.SetDatabase(DM->Database);
    q.SetTransaction(DM->IBTrans);
    q.GetSQL()->SetText(QStringLiteral("select %1 from KADR where TAB = '%2'")
                            .arg(QString::fromLatin1(Column), Tab));
    q.Open();
    return q.Fields(0)->GetAsString();
}

// The first employee's typed surname, and what the database keeps of it, as the steps see them.
struct TTypedSurname {
    QString Tab;
    QString Typed;
    QString Stored() const { return ::Stored("FAMILY", Tab); }
};

// The step that clicks into the surname and types over it.
TX11Step TypeSurname(TTypedSurname& S) {
    return {"a click into the surname, and a new one typed over it",
            [&S] {
                S.Tab = DM->IBQuery->FieldByName(QStringLiteral("TAB"))->GetAsString();
                FocusByClick(CardForm->DBEdit1);
                X11::Key(QStringLiteral("Home shift+End"));
                X11::Type(S.Typed);
            },
            [&S] {
                return CardForm->DBEdit1->GetText() == S.Typed && DM->IBQuery->GetState() == dsEdit;
            }};
}

// "Особові картки" chosen again from the menu, and then from the tool bar with the window
// minimized: the same window stays, comes back, and keeps the surname being typed; nothing is
// asked and nothing fails. Closed with "Ні", the surname is not stored.
TEST_F(CardWindowX11, TheCardsChosenAgainKeepTheirWindowAndTheSurnameBeingTyped) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    TTypedSurname surname{QString(), QStringLiteral("Ярема-Ґудзь")};
    QString stored;
    TCardForm* first = nullptr;
    const auto sameWindowWithTheEdit = [&] {
        return CardForm == first && !MenuShown() && !QApplication::activeModalWidget() &&
               CardForm->GetWindowState() == wsMaximized &&
               MainForm->GetActiveMDIChild() == CardForm &&
               CardForm->DBEdit1->GetText() == surname.Typed && DM->IBQuery->GetState() == dsEdit;
    };
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); },
         [] { return MenuShown(); }},
        {"return opens the cards", [] { MenuKeys("Return"); }, [] { return CardShown(); }, true},
        TypeSurname(surname),
        {"the stored surname read",
         [&] {
             first = CardForm;
             stored = surname.Stored();
         },
         [&] { return !stored.isEmpty() && stored != surname.Typed; }},
        {"alt+О drops the menu again", [] { MenuKeys("alt+Cyrillic_o"); },
         [] { return MenuShown(); }},
        {"screenshot of the menu over the edit", [] { Shot("card-again-menu"); },
         [] { return true; }},
        {"return chooses the cards again: the window stays with the edit",
         [] { MenuKeys("Return"); }, sameWindowWithTheEdit},
        {"screenshot of the window chosen again", [] { Shot("card-again"); }, [] { return true; }},
        {"the window minimized", [] { CardForm->SetWindowState(wsMinimized); },
         [] { return CardForm->GetWindowState() == wsMinimized; }},
        {"screenshot of the minimized window", [] { Shot("card-again-minimized"); },
         [] { return true; }},
        {"the tool bar's button brings it back with the edit",
         [] { ClickButtonOn(MainForm->ToolBar1, MainForm->ToolBar1->GetButtons(1)); },
         sameWindowWithTheEdit},
        {"screenshot of the window back", [] { Shot("card-again-restored"); }, [] { return true; }},
        {"closing asks to save", [] { QTimer::singleShot(0, [] { CardForm->Close(); }); },
         [] { return MessageBoxShown(QStringLiteral("В базах проводились зміни")); }},
        {"Ні: closed, nothing stored", [] { ClickMessageBoxButton(QStringLiteral("Ні")); },
         [&] {
             return !CardForm && !QApplication::activeModalWidget() && surname.Stored() == stored;
         }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    if (CardForm) CardForm->Close();
}

// A place of birth typed, then "Усі працівники" clicked: the question comes; "Скасувати" keeps the
// list as it was ("Працюючі станом на" checked again) and the typed place in its field; clicked
// again and answered "Так", the place is stored and the list shows everybody.
TEST_F(CardWindowX11, AChangeTypedThenAllEmployeesAsksAndCancelKeepsItOnTheScreen) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    const QString typed = QStringLiteral("с. Вишневе, Київщина");
    QString tab, line;
    TDBEdit* place = nullptr;
    const auto storedPlace = [&tab] { return Stored("BPLACE", tab); };
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); },
         [] { return MenuShown(); }},
        {"return opens the cards", [] { MenuKeys("Return"); }, [] { return CardShown(); }, true},
        {"a click into the place of birth, and a place typed",
         [&] {
             tab = DM->IBQuery->FieldByName(QStringLiteral("TAB"))->GetAsString();
             line = DM->QueryLine(3);
             place = static_cast<TDBEdit*>(CardForm->FieldControl(QStringLiteral("BPLACE")));
             FocusByClick(place);
             X11::Key(QStringLiteral("Home shift+End"));
             X11::Type(typed);
         },
         [&] { return place->GetText() == typed && DM->IBQuery->GetState() == dsEdit; }},
        {"a click on Усі працівники asks to save",
         [] { X11ClickAt(CardForm->RadioButton3, 8, CardForm->RadioButton3->GetHeight() / 2); },
         [] { return MessageBoxShown(QStringLiteral("В базах проводились зміни")); }},
        {"screenshot of the question", [] { Shot("card-reload-question"); }, [] { return true; }},
        {"Скасувати: the list and the edit stay",
         [] { ClickMessageBoxButton(QStringLiteral("Скасувати")); },
         [&] {
             return !QApplication::activeModalWidget() && CardForm->RadioButton4->GetChecked() &&
                    !CardForm->RadioButton3->GetChecked() && CardForm->DateEd->GetEnabled() &&
                    DM->QueryLine(3) == line && place->GetText() == typed &&
                    DM->IBQuery->GetState() == dsEdit && FieldText(DM->IBQuery, "BPLACE") == typed;
         }},
        {"screenshot of the kept edit", [] { Shot("card-reload-kept"); }, [] { return true; }},
        {"Усі працівники clicked again asks again",
         [] { X11ClickAt(CardForm->RadioButton3, 8, CardForm->RadioButton3->GetHeight() / 2); },
         [] { return MessageBoxShown(QStringLiteral("В базах проводились зміни")); }},
        {"Так: stored, and everybody listed", [] { ClickMessageBoxButton(QStringLiteral("Так")); },
         [&] {
             return !QApplication::activeModalWidget() && CardForm->RadioButton3->GetChecked() &&
                    DM->QueryLine(3).isEmpty() && DM->IBQuery->GetState() == dsBrowse &&
                    storedPlace() == typed;
         }},
        {"screenshot of everybody listed", [] { Shot("card-reload-saved"); }, [] { return true; }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    if (CardForm) CardForm->Close();
}

// A surname typed, then a click on a tab's title: the keyboard leaves the field, and the tool
// bar's ✓ stays on for the card and saves the surname.
TEST_F(CardWindowX11, AfterAClickOnATabTitleTheToolBarsPostSavesTheSurnameTyped) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    TTypedSurname surname{QString(), QStringLiteral("Ярема-Ґудзь")};
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); },
         [] { return MenuShown(); }},
        {"return opens the cards", [] { MenuKeys("Return"); }, [] { return CardShown(); }, true},
        TypeSurname(surname),
        {"a click on the title of Дод.дані",
         [] {
             const TRect r = CardForm->PageControl1->TabRect(1);
             X11ClickAt(CardForm->PageControl1, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
         },
         [] {
             return CardForm->PageControl1->GetActivePageIndex() == 1 &&
                    !CardForm->DBEdit1->Focused() && DM->IBQuery->GetState() == dsEdit;
         }},
        {"the tool bar's ✓ is on", [] {},
         [] { return MainForm->ToolBar2->GetButtons(9)->GetEnabled(); }},
        {"screenshot of the tab with ✓ on", [] { Shot("card-tab-title-post"); },
         [] { return true; }},
        {"✓ saves the surname",
         [] { ClickButtonOn(MainForm->ToolBar2, MainForm->ToolBar2->GetButtons(9)); },
         [&] {
             return DM->IBQuery->GetState() == dsBrowse && surname.Stored() == surname.Typed &&
                    !MainForm->ToolBar2->GetButtons(9)->GetEnabled();
         }},
        {"screenshot after ✓", [] { Shot("card-tab-title-saved"); }, [] { return true; }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    if (CardForm) CardForm->Close();
}

// A place of birth typed, then a whole date typed into "станом на": the question comes with the
// last digit; "Скасувати" puts the list's date back and keeps the place typed.
TEST_F(CardWindowX11, AChangeTypedThenAWholeDateTypedAsksAndCancelPutsTheDateBack) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    const QString typed = QStringLiteral("с. Яблунівка");
    QString line, date;
    TDBEdit* place = nullptr;
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); },
         [] { return MenuShown(); }},
        {"return opens the cards", [] { MenuKeys("Return"); }, [] { return CardShown(); }, true},
        {"a click into the place of birth, and a place typed",
         [&] {
             line = DM->QueryLine(3);
             date = CardForm->DateEd->GetText();
             place = static_cast<TDBEdit*>(CardForm->FieldControl(QStringLiteral("BPLACE")));
             FocusByClick(place);
             X11::Key(QStringLiteral("Home shift+End"));
             X11::Type(typed);
         },
         [&] { return place->GetText() == typed && DM->IBQuery->GetState() == dsEdit; }},
        {"a click into the date, and another whole date typed over it",
         [] {
             FocusByClick(CardForm->DateEd);
             X11::Key(QStringLiteral("Home shift+End"));
             // the last digit brings the question: not waited for
             MenuKeys("0 1 0 1 2 0 1 0");
         },
         [] { return MessageBoxShown(QStringLiteral("В базах проводились зміни")); }},
        {"screenshot of the question over the date", [] { Shot("card-date-question"); },
         [] { return true; }},
        {"Скасувати: the date back, the place kept",
         [] { ClickMessageBoxButton(QStringLiteral("Скасувати")); },
         [&] {
             return !QApplication::activeModalWidget() && CardForm->DateEd->GetText() == date &&
                    DM->QueryLine(3) == line && place->GetText() == typed &&
                    DM->IBQuery->GetState() == dsEdit;
         }},
        {"screenshot of the date put back", [] { Shot("card-date-kept"); }, [] { return true; }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    DM->IBQuery->Cancel();
    if (CardForm) CardForm->Close();
}

} // namespace
