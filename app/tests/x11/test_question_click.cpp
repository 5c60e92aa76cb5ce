// Clicks on the list of a real X server while a card is being typed: a change is saved as the
// click leaves the card, nothing asked, and the click lands on the employee clicked; a new card
// without its number is refused in words in the middle of the click (its button's release goes to
// the box), the list stays on the new card, and once it is dropped the click lands on the
// employee clicked, found by the row's key, the list's footer counting the list as it is; after
// each, the next click anywhere is the officer's own (a tab's title turns the tab).
#include "AppTestSupport.h"
#include "CardUnit.h"
#include "DMUnit.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "Scenario.h"
#include "X11Check.h"
#include "X11Test.h"
#include "varer.h"

#include <QApplication>

namespace {

class QuestionClickX11 : public X11Test {};

void clickTab(int Index) {
    const TRect r = CardForm->PageControl1->TabRect(Index);
    X11ClickAt(CardForm->PageControl1, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

void clickRow(int Row) {
    const TRect r = CardForm->DBGridEh1->CellRect(1, Row);
    X11ClickAt(CardForm->DBGridEh1, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

int footerCount() {
    TDBGridEh* g = CardForm->DBGridEh1;
    return g->GetFooterValue(0, g->GetColumns()->GetItems(1)).toInt();
}

TEST_F(QuestionClickX11, AClickSavesOrIsRefusedAndTheNextClickIsTheOfficers) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    QString clicked, edited;
    int count = 0;
    const QString noNumber = QStringLiteral("Введіть табельний номер працівника");
    const auto storedPlace = [&edited] {
        return ReadElsewhere(
            FullNameSvr, QStringLiteral("select BPLACE from KADR where TAB = '%1'").arg(edited));
    };
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); }, MenuShown},
        {"return opens the cards", [] { MenuKeys("Return"); }, CardShown, true},
        // the birth place typed over, then a click on the fourth employee: saved, nothing asked
        {"a click into the birth place",
         [] { ClickMiddle(static_cast<TWinControl*>(CardForm->FieldControl("BPLACE"))); },
         [] { return static_cast<TWinControl*>(CardForm->FieldControl("BPLACE"))->Focused(); }},
        {"its text typed over",
         [&] {
             edited = FieldText(DM->IBQuery, "TAB");
             MenuKeys("End shift+Home");
             X11::Type(QStringLiteral("с. Ялинка"));
         },
         [] { return DM->IBQuery->GetState() == dsEdit; }},
        {"a click on the fourth employee: saved, nothing asked, the employee clicked current",
         [&] {
             clicked = ListNumberAtRow(4);
             clickRow(4);
         },
         [&] {
             return !QApplication::activeModalWidget() && clicked != edited &&
                    FieldText(DM->IBQuery, "TAB") == clicked &&
                    DM->IBQuery->GetState() == dsBrowse &&
                    storedPlace() == QStringLiteral("с. Ялинка");
         }},
        {"the next click, on «Родина», turns the tab", [] { clickTab(5); },
         [] { return CardForm->PageControl1->GetActivePageIndex() == 5; }},
        {"screenshot after the saved click", [] { Shot("question-click-after-save"); },
         [] { return true; }},
        // a new card begun without its number: the click on another employee is refused in
        // words, and after ✗ the click lands where it is made
        {"a click on «Основні дані»", [] { clickTab(0); },
         [] { return CardForm->PageControl1->GetActivePageIndex() == 0; }},
        {"a click into the list", [] { clickRow(1); },
         [&] {
             count = footerCount();
             return CardForm->DBGridEh1->Focused() && count > 0;
         }},
        {"+ begins an employee", [] { ClickToolButton(5); },
         [] { return DM->IBQuery->GetState() == dsInsert && CardForm->DBEdit1->Focused(); }},
        {"the surname typed", [] { X11::Type(QStringLiteral("Чернетка")); },
         [] { return CardForm->DBEdit1->GetText() == QStringLiteral("Чернетка"); }},
        {"a click on the sixth row is refused in words",
         [&] {
             clicked = ListNumberAtRow(6);
             clickRow(6);
         },
         [&] { return MessageBoxShown(noNumber); }},
        {"screenshot of the refusal", [] { Shot("question-click-refused"); }, [] { return true; }},
        {"«OK» clicked: the new card stays, still typed",
         [] { ClickMessageBoxButton(QStringLiteral("OK")); },
         [] {
             return !QApplication::activeModalWidget() && DM->IBQuery->GetState() == dsInsert &&
                    FieldText(DM->IBQuery, "FAMILY") == QStringLiteral("Чернетка");
         }},
        {"✗ drops it: the list and its count as before", [] { ClickToolButton(10); },
         [&] {
             Application->DoIdle();
             return !QApplication::activeModalWidget() && DM->IBQuery->GetState() == dsBrowse &&
                    footerCount() == count;
         }},
        {"a click on the sixth row: the employee clicked current",
         [&] {
             clicked = ListNumberAtRow(6);
             clickRow(6);
         },
         [&] {
             return !QApplication::activeModalWidget() && FieldText(DM->IBQuery, "TAB") == clicked;
         }},
        {"the next click, on «Призначення», turns the tab", [] { clickTab(6); },
         [] { return CardForm->PageControl1->GetActivePageIndex() == 6; }},
        {"screenshot after the refused click", [] { Shot("question-click-after-refusal"); },
         [] { return true; }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
}

} // namespace
