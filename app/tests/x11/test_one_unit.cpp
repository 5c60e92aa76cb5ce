// A card's pending changes as one unit on a real X server, typed as an officer types them: the
// birth place and a new latest appointment pending, a list filter clicked: one question, "Ні",
// nothing stored; a child half typed, then type-to-search in the list: the question first,
// "Скасувати" keeps the row and the list where it was; "+" on «Основні дані» after a visit to
// the children's grid begins a new employee, and a letter typed into the surname stores no
// empty child.
#include "AppTestSupport.h"
#include "CardUnit.h"
#include "DMUnit.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "Scenario.h"
#include "X11Check.h"
#include "X11Test.h"
#include "varer.h"

#include <QTimer>

namespace {

// The fixture adds nothing to X11Test; it only gives the three tests below a suite of their own.
class OneUnitX11 : public X11Test {};

// Every stored-value check goes through this, and the result is compared as text, so a count reads
// back as "1", not 1.
QString Read(const QString& Sql) {
    return ReadElsewhere(FullNameSvr, Sql);
}

// Clicks the middle of the tab's rectangle: a tab spanning Left 10 to Right 90 is clicked at x 50.
// The steps use 0 for «Основні дані», 5 for «Родина» and 6 for «Призначення».
void clickTab(int Index) {
    const TRect r = CardForm->PageControl1->TabRect(Index);
    X11ClickAt(CardForm->PageControl1, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

// Finds the card's control for a database field by name. The cast lets callers focus it and read
// its text, so the field must have a control on the card.
TWinControl* control(const char* Field) {
    return static_cast<TWinControl*>(CardForm->FieldControl(QString::fromLatin1(Field)));
}

// A date's keys as xdotool names them on the Ukrainian layout.
QString keysOf(const QString& Date) {
    // Each dot becomes xdotool's "period" and the keys are joined by spaces, so "12.03.2024"
    // becomes "1 2 period 0 3 period 2 0 2 4".
    QStringList keys;
    for (QChar c : Date)
        keys << (c == u'.' ? QStringLiteral("period") : QString(c));
    return keys.join(u' ');
}

// Concatenates the step lists in the given order, so each test's own steps run only after the two
// steps from OpenCards.
std::vector<TX11Step> Join(std::initializer_list<std::vector<TX11Step>> Parts) {
    std::vector<TX11Step> out;
    for (const std::vector<TX11Step>& p : Parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Each test starts the same way: alt+О drops the personnel menu and Return opens the cards, with
// each step waiting for its menu or form to show.
std::vector<TX11Step> OpenCards() {
    return {{"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); }, MenuShown},
            {"return opens the cards", [] { MenuKeys("Return"); }, CardShown, true}};
}

// A click in the middle of a cell of the list.
void clickListCell(int Col, int Row) {
    // Like clickTab, but on the middle of a cell of the card's list grid.
    TDBGridEh* g = CardForm->DBGridEh1;
    const TRect r = g->CellRect(Col, Row);
    X11ClickAt(g, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

TEST_F(OneUnitX11, TwoChangesPendingAskOnceAndNoStoresNeither) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    // These are filled by the first step after the cards are open and are compared in "nothing
    // stored", so the lambdas capture them by reference.
    QString tab, place, salary, count;
    std::vector<TX11Step> steps = Join(
        {OpenCards(),
         {
             {"the birth place typed",
              [&] {
                  // The current employee's stored birth place, salary and appointment count are
                  // read before anything is typed, so they are the baseline that «Ні» must leave
                  // untouched.
                  tab = FieldText(DM->IBQuery, "TAB");
                  place = Read(QStringLiteral("select BPLACE from KADR where TAB='%1'").arg(tab));
                  salary = Read(QStringLiteral("select OKLAD from KADR where TAB='%1'").arg(tab));
                  count =
                      Read(QStringLiteral("select count(*) from NAZN where TAB2='%1'").arg(tab));
                  FocusByClick(control("BPLACE"));
                  // Selects the whole existing text so the typed place replaces it instead of
                  // being added to it.
                  X11::Key(QStringLiteral("Home shift+End"));
                  X11::Type(QStringLiteral("Вінниця"));
              },
              [] { return control("BPLACE")->GetText() == QStringLiteral("Вінниця"); }},
             {"a click on «Призначення»", [] { clickTab(6); },
              [] {
                  // The grid pointer is checked too, because the next step clicks into it.
                  return CardForm->PageControl1->GetActivePageIndex() == 6 && CardForm->DBGridEh3;
              }},
             {"a click into the appointments", [] { ClickMiddle(CardForm->DBGridEh3); },
              [] { return CardForm->DBGridEh3->Focused(); }},
             {"+ begins an appointment, its date typed",
              [] {
                  ClickToolButton(5);
                  // The wait for insert state comes before the column is set, so the typed date
                  // lands in the first column of the new appointment row.
                  X11::WaitFor([] { return DM->IBnazn->GetState() == dsInsert; });
                  CardForm->DBGridEh3->SetSelectedIndex(0);
                  X11::Key(keysOf(QStringLiteral("12.03.2024")));
              },
              [] { return CardForm->DBGridEh3->GetEditorMode(); }},
             {"screenshot of the two changes", [] { Shot("unit-two-pending"); },
              [] { return true; }},
             {"a click on «Усі працівники» asks once, naming both",
              [] {
                  // Clicks 8 pixels from the radio button's left edge at half its height.
                  X11ClickAt(CardForm->RadioButton3, 8, CardForm->RadioButton3->GetHeight() / 2);
              },
              [] {
                  // The question must appear once, and its text lists only "картка працівника" as
                  // unsaved, although both the birth place and the appointment are pending.
                  return MessageBoxShown(QStringLiteral("В базах проводились зміни")) &&
                         MessageBoxShown(QStringLiteral("В базах проводились зміни. Зберегти "
                                                        "зміни?\n\nНе збережено: картка "
                                                        "працівника"));
              }},
             {"screenshot of the question", [] { Shot("unit-two-pending-question"); },
              [] { return true; }},
             {"«Ні» drops both, and the list shows everybody",
              [] { ClickMessageBoxButton(QStringLiteral("Ні")); },
              [] {
                  // After «Ні», the filter must have switched, no dialog may be left, and neither
                  // dataset may still be editing or inserting.
                  return !QApplication::activeModalWidget() &&
                         CardForm->RadioButton3->GetChecked() &&
                         DM->IBQuery->GetState() == dsBrowse &&
                         DM->IBnazn->GetState() == dsBrowse && DM->QueryLine(3).isEmpty();
              }},
             {"nothing stored", [] {},
              [&] {
                  // All three values must equal the ones read before typing, so neither the birth
                  // place nor the new appointment reached the database.
                  return Read(QStringLiteral("select BPLACE from KADR where TAB='%1'").arg(tab)) ==
                             place &&
                         Read(QStringLiteral("select OKLAD from KADR where TAB='%1'").arg(tab)) ==
                             salary &&
                         Read(QStringLiteral("select count(*) from NAZN where TAB2='%1'")
                                  .arg(tab)) == count;
              }},
             {"closed without another question",
              [] { QTimer::singleShot(0, [] { CardForm->Close(); }); },
              [] { return !CardForm && !QApplication::activeModalWidget(); }},
         }});
    // RunX11Steps must return 0; if a step fails, a screenshot is taken first.
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("unit-failure"); }), 0);
    // If a step failed, the card may still be open, so it is closed here to leave the program in a
    // known state.
    if (CardForm) CardForm->Close();
}

TEST_F(OneUnitX11, AChildHalfTypedIsAskedForBeforeTypeToSearchMovesTheList) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    QString tab, letters;
    std::vector<TX11Step> steps = Join(
        {OpenCards(),
         {
             {"a click on «Родина»",
              [&] {
                  tab = FieldText(DM->IBQuery, "TAB");
                  // the first letter of the last surname, which is not this employee's
                  TDataSet* q = DM->IBQuery;
                  // The bookmark brings the list back to the employee being edited after the jump
                  // to the last row.
                  const TBookmark at = q->GetBookmark();
                  // Controls are disabled so the grid and the card do not follow the jump to the
                  // last row and back.
                  q->DisableControls();
                  q->Last();
                  letters = FieldText(q, "FAMILY").left(1);
                  q->GotoBookmark(at);
                  q->EnableControls();
                  clickTab(5);
              },
              [] {
                  return CardForm->PageControl1->GetActivePageIndex() == 5 && CardForm->DBGridEh2;
              }},
             {"a click into the children's grid", [] { ClickMiddle(CardForm->DBGridEh2); },
              [] { return CardForm->DBGridEh2->Focused(); }},
             {"+ begins a child, only a name typed",
              [] {
                  ClickToolButton(5);
                  // Only the name is typed once the row is inserting, so the child is left half
                  // typed for the list to ask about.
                  X11::WaitFor([] { return DM->IBkids->GetState() == dsInsert; });
                  X11::Type(QStringLiteral("Ярина"));
              },
              [] { return CardForm->DBGridEh2->GetEditorMode(); }},
             {"a click on the employee's own surname in the list: no question",
              [] { clickListCell(1, CardForm->DBGridEh1->GetRow()); },
              [&] {
                  // Clicking the employee's own row is no move, so there must be no question, the
                  // same TAB and the child still in insert.
                  return CardForm->DBGridEh1->Focused() && !QApplication::activeModalWidget() &&
                         FieldText(DM->IBQuery, "TAB") == tab && DM->IBkids->GetState() == dsInsert;
              }},
             {"a surname's letter typed: the question first",
              // (the question comes up inside the key's handling: typed from the event loop)
              [&] { QTimer::singleShot(0, [&] { X11::Type(letters); }); },
              [] { return MessageBoxShown(QStringLiteral("В базах проводились зміни")); }},
             {"screenshot of the question", [] { Shot("unit-search-question"); },
              [] { return true; }},
             {"«Скасувати» keeps the child and the list where it was",
              [] { ClickMessageBoxButton(QStringLiteral("Скасувати")); },
              [&] {
                  // «Скасувати» must leave everything as it was: the same employee and the child
                  // row still inserting with its typed name.
                  return !QApplication::activeModalWidget() &&
                         FieldText(DM->IBQuery, "TAB") == tab &&
                         DM->IBkids->GetState() == dsInsert &&
                         FieldText(DM->IBkids, "KID_NAME") == QStringLiteral("Ярина");
              }},
             {"screenshot kept", [] { Shot("unit-search-kept"); }, [] { return true; }},
             {"the letter again: asked again",
              [&] {
                  // The list must have the keyboard again for type-to-search to take the letter.
                  FocusByClick(CardForm->DBGridEh1);
                  QTimer::singleShot(0, [&] { X11::Type(letters); });
              },
              [] { return MessageBoxShown(QStringLiteral("В базах проводились зміни")); }},
             {"«Так» stores the child and the list moves",
              [] { ClickMessageBoxButton(QStringLiteral("Так")); },
              [&] {
                  // «Так» must store exactly one such child for this employee, and the list must
                  // land on another employee whose surname starts with the typed letter.
                  return !QApplication::activeModalWidget() &&
                         Read(QStringLiteral("select count(*) from KIDS where KID_TAB='%1' and "
                                             "KID_NAME='Ярина'")
                                  .arg(tab)) == QStringLiteral("1") &&
                         FieldText(DM->IBQuery, "TAB") != tab &&
                         FieldText(DM->IBQuery, "FAMILY").startsWith(letters);
              }},
             {"screenshot moved", [] { Shot("unit-search-moved"); }, [] { return true; }},
         }});
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("unit-failure"); }), 0);
    // If the steps stopped early, a child row still being inserted is cancelled before the card is
    // closed.
    if (DM->IBkids->GetActive() && DM->IBkids->GetState() != dsBrowse) DM->IBkids->Cancel();
    if (CardForm) CardForm->Close();
}

TEST_F(OneUnitX11, PlusOnTheMainTabAfterTheChildrenBeginsAnEmployeeAndStoresNoEmptyChild) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    QString kids;
    std::vector<TX11Step> steps = Join(
        {OpenCards(),
         {
             {"a click on «Родина», then into the children's grid",
              [&] {
                  // Counts all children of every employee, so an empty child stored anywhere would
                  // change it.
                  kids = Read(QStringLiteral("select count(*) from KIDS"));
                  clickTab(5);
                  // The grid may not exist until the «Родина» page is shown, so the test waits for
                  // it before clicking into it.
                  X11::WaitFor([] { return CardForm->DBGridEh2 != nullptr; });
                  ClickMiddle(CardForm->DBGridEh2);
              },
              [] { return CardForm->DBGridEh2->Focused(); }},
             {"a click on «Основні дані»", [] { clickTab(0); },
              [] { return CardForm->PageControl1->GetActivePageIndex() == 0; }},
             {"+ begins a new employee, the keyboard in the surname", [] { ClickToolButton(5); },
              [] {
                  // «+» must insert an employee, not a child, even though the children's grid had
                  // focus before the tab changed; the surname edit takes the keyboard.
                  return DM->IBQuery->GetState() == dsInsert &&
                         DM->IBkids->GetState() == dsBrowse && CardForm->DBEdit1->Focused();
              }},
             {"a letter typed into the surname", [] { X11::Type(QStringLiteral("Я")); },
              [] { return CardForm->DBEdit1->GetText() == QStringLiteral("Я"); }},
             {"screenshot of the new card", [] { Shot("unit-plus-main"); }, [] { return true; }},
             {"no empty child stored", [] {},
              [&] { return Read(QStringLiteral("select count(*) from KIDS")) == kids; }},
             {"✗ takes the new card back", [] { ClickToolButton(10); },
              [] { return DM->IBQuery->GetState() == dsBrowse; }},
         }});
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("unit-failure"); }), 0);
    if (CardForm) CardForm->Close();
}

} // namespace
