// A click answered by the save question on a real X server: the question comes up in the middle
// of the click (its button's release goes to the box), is answered by a click on "Ні" or "Так",
// and the click acts on the employee clicked, found by the row's key, never on the one that came
// into its place; the next click anywhere is the officer's own (a tab's title turns the tab), and
// the list's footer counts the list as it is.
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

// The number of the employee a row of the list shows, read where the list paints it.
QString numberAtRow(int Row) {
    TGridDataLinkEh* link = CardForm->DBGridEh1->GetDataLink();
    const int was = link->GetActiveRecord();
    link->SetActiveRecord(Row - 1);
    const QString tab = FieldText(DM->IBQuery, "TAB");
    link->SetActiveRecord(was);
    return tab;
}

int footerCount() {
    TDBGridEh* g = CardForm->DBGridEh1;
    return g->GetFooterValue(0, g->GetColumns()->GetItems(1)).toInt();
}

TEST_F(QuestionClickX11, TheClickAnsweredActsOnTheRowClickedAndTheNextClickIsTheOfficers) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    QString clicked, edited;
    int count = 0;
    const auto question = [] {
        return MessageBoxShown(QStringLiteral("В базах проводились зміни. Зберегти зміни?"));
    };
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); }, MenuShown},
        {"return opens the cards", [] { MenuKeys("Return"); }, CardShown, true},
        // an edit of the surname, then a click on the fourth employee: "Ні" by a click
        {"a click into the surname", [] { ClickMiddle(CardForm->DBEdit1); },
         [] { return CardForm->DBEdit1->Focused(); }},
        {"a letter typed", [] { X11::Type(QStringLiteral("ї")); },
         [] { return DM->IBQuery->GetState() == dsEdit; }},
        {"a click on the fourth employee asks",
         [&] {
             clicked = numberAtRow(4);
             clickRow(4);
         },
         question},
        {"«Ні» clicked", [] { ClickMessageBoxButton(QStringLiteral("Ні")); },
         [&] {
             return !QApplication::activeModalWidget() && FieldText(DM->IBQuery, "TAB") == clicked;
         }},
        {"the next click, on «Родина», turns the tab", [] { clickTab(5); },
         [] { return CardForm->PageControl1->GetActivePageIndex() == 5; }},
        {"screenshot after the answer", [] { Shot("question-click-after-no"); },
         [] { return true; }},
        // a new card begun and dropped by "Ні" as another employee is clicked: that employee,
        // the list and its count as they were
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
        {"a click on the sixth row asks",
         [&] {
             clicked = numberAtRow(6);
             clickRow(6);
         },
         question},
        {"«Ні» clicked: the employee clicked is current, the count as before",
         [] { ClickMessageBoxButton(QStringLiteral("Ні")); },
         [&] {
             Application->DoIdle();
             return !QApplication::activeModalWidget() && DM->IBQuery->GetState() == dsBrowse &&
                    FieldText(DM->IBQuery, "TAB") == clicked && footerCount() == count;
         }},
        {"the next click, on «Призначення», turns the tab", [] { clickTab(6); },
         [] { return CardForm->PageControl1->GetActivePageIndex() == 6; }},
        // "Так" by a click: saved, and the click goes where it was made
        {"a click on «Основні дані» again", [] { clickTab(0); },
         [] { return CardForm->PageControl1->GetActivePageIndex() == 0; }},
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
        {"a click on the second row asks",
         [&] {
             count = footerCount();
             clicked = numberAtRow(2);
             clickRow(2);
         },
         question},
        {"«Так» clicked: saved, the employee clicked current",
         [] { ClickMessageBoxButton(QStringLiteral("Так")); },
         [&] {
             return !QApplication::activeModalWidget() &&
                    FieldText(DM->IBQuery, "TAB") == clicked &&
                    ReadElsewhere(
                        FullNameSvr,
                        QStringLiteral("select BPLACE from KADR where TAB = '%1'").arg(edited)) ==
                        QStringLiteral("с. Ялинка");
         }},
        {"the next click, on «Освіта», turns the tab", [] { clickTab(4); },
         [] { return CardForm->PageControl1->GetActivePageIndex() == 4; }},
        {"screenshot after the saved click", [] { Shot("question-click-after-yes"); },
         [] { return true; }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
}

} // namespace
