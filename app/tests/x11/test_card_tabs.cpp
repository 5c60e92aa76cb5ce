// The card's tabs past the first on a real X server, filled in by the keyboard as an officer
// fills them for one employee: a child added on «Родина» with its birth date typed with dots,
// the dates of the hiring and of the passport typed on their tabs, an appointment's date typed
// into its cell and left unconfirmed, a tab changed in the middle of each and come back to; the
// card saved with ✓ or by closing it and answering its question, and what the database keeps
// read back; a child's row half typed when "Усі працівники" is clicked is stored, nothing asked.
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

class CardTabsX11 : public X11Test {};

// What another client reads from the database.
QString Read(const QString& Sql) {
    // Goes through ReadElsewhere with FullNameSvr and not through the program's own datasets, so a
    // check sees what another client sees and not the card's unsaved edits. The result comes back
    // as text, which is why the checks compare counts with strings such as "1".
    return ReadElsewhere(FullNameSvr, Sql);
}

// The steps that close the card and answer its question "Так" by Return.
std::vector<TX11Step> CloseAnsweringYes() {
    // The close is posted with a zero-delay timer so the step's action returns at once, and the
    // step's check can then find the question while it is open and waiting.
    return {{"closing asks to save", [] { QTimer::singleShot(0, [] { CardForm->Close(); }); },
             [] { return MessageBoxShown(QStringLiteral("В базах проводились зміни")); }},
            {"return says yes: saved and closed",
             [] {
                 // KeyClosing sends Return and waits until no modal widget is left, so the next
                 // step never starts while the question is still going away. Return gives the
                 // box's default answer, "Так".
                 X11::KeyClosing(QStringLiteral("Return"),
                                 [] { return !QApplication::activeModalWidget(); });
             },
             [] { return !CardForm && !QApplication::activeModalWidget(); }}};
}

// A child typed into "Родина": the name, Tab, the birth date with dots; a click on "Освіта" and
// back in the middle of the row; ✓; the card closed and opened again.
TEST_F(CardTabsX11, AChildTypedWithDotsSurvivesATabChangeAndIsStored) {
    TProgramOnX11 program(20);
    // A program that did not start ends the test here, before any step touches CardForm.
    ASSERT_TRUE(program.Started());
    // The employee's TAB is kept from before the tab change, so the SQL checks and the Locate
    // after reopening find the same employee the list stood on.
    QString tab;
    // The step lists are given to Join in the order they run: OpenCards, this test's steps, then
    // OpenCards again for the reopened card.
    std::vector<TX11Step> steps = Join(
        {OpenCards(),
         {
             {"a click on «Родина»",
              [&] {
                  // Read while the list still stands on the employee the card opened on.
                  tab = FieldText(DM->IBQuery, "TAB");
                  // Index 5 is «Родина». The check also wants DBGridEh2 to be non-null, because
                  // the next steps click and test it.
                  ClickCardTab(5);
              },
              [] {
                  return CardForm->PageControl1->GetActivePageIndex() == 5 && CardForm->DBGridEh2;
              }},
             {"a click into the children's grid", [] { ClickMiddle(CardForm->DBGridEh2); },
              [] { return CardForm->DBGridEh2->Focused(); }},
             {"+ begins a child", [] { ClickToolButton(5); },
              [] { return DM->IBkids->GetState() == dsInsert; }},
             {"the name typed, tab, the date with dots",
              [] {
                  // The name goes in as typed keys, then Tab moves to the date column. The result
                  // of DateKeys is passed to Key as key names, so the dots arrive as keystrokes
                  // too.
                  X11::Type(QStringLiteral("Соломія"));
                  X11::Key(QStringLiteral("Tab"));
                  X11::Key(DateKeys(QStringLiteral("05.03.2015")));
              },
              [] {
                  // The name is already in the field, but the editor is still open, so the date is
                  // still in the cell and not confirmed. This is the half-typed state that the tab
                  // change must keep.
                  return FieldText(DM->IBkids, "KID_NAME") == QStringLiteral("Соломія") &&
                         CardForm->DBGridEh2->GetEditorMode();
              }},
             {"screenshot of the row typed", [] { Shot("tabs-kid-typed"); }, [] { return true; }},
             {"a click on «Освіта»", [] { ClickCardTab(4); },
              [] { return CardForm->PageControl1->GetActivePageIndex() == 4; }},
             {"screenshot of the other tab", [] { Shot("tabs-kid-away"); }, [] { return true; }},
             {"a click back on «Родина»: the row as typed", [] { ClickCardTab(5); },
              [] {
                  // After «Освіта» and back, both fields must read exactly as typed: leaving the
                  // page neither dropped nor reformatted the unconfirmed date.
                  return CardForm->PageControl1->GetActivePageIndex() == 5 &&
                         FieldText(DM->IBkids, "KID_NAME") == QStringLiteral("Соломія") &&
                         FieldText(DM->IBkids, "KID_DAT") == QStringLiteral("05.03.2015");
              }},
             {"screenshot back", [] { Shot("tabs-kid-back"); }, [] { return true; }},
             {"✓ saves the child", [] { ClickToolButton(9); },
              [&] {
                  // Button 9 is ✓. The children must be back in dsBrowse, and another client must
                  // read the date for this TAB and name, so a save the other client cannot see
                  // fails here.
                  return DM->IBkids->GetState() == dsBrowse &&
                         Read(QStringLiteral("select KID_DAT from KIDS where KID_TAB='%1' and "
                                             "KID_NAME='Соломія'")
                                  .arg(tab)) == QStringLiteral("05.03.2015");
              }},
             {"closed: nothing left to save, nothing asked",
              [] { QTimer::singleShot(0, [] { CardForm->Close(); }); },
              [] { return !CardForm && !QApplication::activeModalWidget(); }},
         },
         OpenCards(),
         {
             {"the employee's children show her",
              [&] {
                  // OpenCards shows the list again, so it is moved back to the kept TAB before
                  // «Родина» is opened. Empty options ask for a plain exact match.
                  DM->IBQuery->Locate(QStringLiteral("TAB"), tab, {});
                  ClickCardTab(5);
              },
              [] {
                  // Locate is the check itself: it is false when no child of that name exists.
                  // When it finds one, that row becomes current, so the date compared is hers.
                  return DM->IBkids->Locate(QStringLiteral("KID_NAME"), QStringLiteral("Соломія"),
                                            {}) &&
                         FieldText(DM->IBkids, "KID_DAT") == QStringLiteral("05.03.2015");
              }},
             {"screenshot reopened", [] { Shot("tabs-kid-reopened"); }, [] { return true; }},
         }});
    // The expected result of RunX11Steps is 0. The lambda takes the screenshot "tabs-failure" when
    // a step fails.
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("tabs-failure"); }), 0);
    // A card left open by a failed step is closed, so it does not outlive the test.
    if (CardForm) CardForm->Close();
}

// The hiring's date and its order's date typed on «Прийом\Звільнення», the passport's date on
// «Пасп.дані», the card closed with its question answered "Так".
TEST_F(CardTabsX11, DatesTypedOnTwoTabsAreStoredWhenTheCardIsClosed) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    QString tab;
    // Each date field is clicked, its whole text is selected with Home and shift+End, and the date
    // is typed over it. Without the selection, the new digits would be added to the old date.
    auto typeDate = [](const char* Field, const char* Date) {
        FocusByClick(CardControl(Field));
        X11::Key(QStringLiteral("Home shift+End"));
        X11::Key(DateKeys(QString::fromLatin1(Date)));
    };
    std::vector<TX11Step> steps = Join(
        {OpenCards(),
         {
             {"a click on «Прийом\\Звільнення»",
              [&] {
                  tab = FieldText(DM->IBQuery, "TAB");
                  // Index 2 is «Прийом\Звільнення», and index 3, used below, is «Пасп.дані».
                  ClickCardTab(2);
              },
              [] { return CardForm->PageControl1->GetActivePageIndex() == 2; }},
             {"the hiring's date", [&] { typeDate("WWORK", "05.03.1986"); },
              [] { return CardControl("WWORK")->GetText() == QStringLiteral("05.03.1986"); }},
             {"the order's date", [&] { typeDate("PRJ_DNAK", "04.03.1986"); },
              [] { return CardControl("PRJ_DNAK")->GetText() == QStringLiteral("04.03.1986"); }},
             {"the order's number",
              [&] {
                  // The order's number is plain text, so it is typed with Type and not DateKeys.
                  // It still replaces the whole old value through the same selection.
                  FocusByClick(CardControl("PRJ_NOM"));
                  X11::Key(QStringLiteral("Home shift+End"));
                  X11::Type(QStringLiteral("17-к"));
              },
              [] { return CardControl("PRJ_NOM")->GetText() == QStringLiteral("17-к"); }},
             {"screenshot of the hiring", [] { Shot("tabs-hire-typed"); }, [] { return true; }},
             {"a click on «Пасп.дані»", [] { ClickCardTab(3); },
              [] { return CardForm->PageControl1->GetActivePageIndex() == 3; }},
             {"the passport's date", [&] { typeDate("OUTDATE", "12.06.2002"); },
              [] { return CardControl("OUTDATE")->GetText() == QStringLiteral("12.06.2002"); }},
             {"back on «Прийом\\Звільнення»: the dates as typed", [] { ClickCardTab(2); },
              [] {
                  // Back on the first tab, both dates must still show as typed after the
                  // passport's tab was visited and edited.
                  return CardForm->PageControl1->GetActivePageIndex() == 2 &&
                         CardControl("WWORK")->GetText() == QStringLiteral("05.03.1986") &&
                         CardControl("PRJ_DNAK")->GetText() == QStringLiteral("04.03.1986");
              }},
         },
         CloseAnsweringYes(),
         {
             {"stored as typed", [] {},
              [&] {
                  // These reads run only after CloseAnsweringYes, so the four values can be there
                  // only if answering "Так" stored them. All four come from the KADR row of the
                  // kept TAB.
                  return Read(QStringLiteral("select WWORK from KADR where TAB='%1'").arg(tab)) ==
                             QStringLiteral("05.03.1986") &&
                         Read(
                             QStringLiteral("select PRJ_DNAK from KADR where TAB='%1'").arg(tab)) ==
                             QStringLiteral("04.03.1986") &&
                         Read(QStringLiteral("select PRJ_NOM from KADR where TAB='%1'").arg(tab)) ==
                             QStringLiteral("17-к") &&
                         Read(QStringLiteral("select OUTDATE from KADR where TAB='%1'").arg(tab)) ==
                             QStringLiteral("12.06.2002");
              }},
         },
         OpenCards(),
         {
             {"the reopened card shows them",
              [&] {
                  // As in the first test, the reopened list is moved back to the kept TAB before
                  // the tab is clicked.
                  DM->IBQuery->Locate(QStringLiteral("TAB"), tab, {});
                  ClickCardTab(2);
              },
              [] { return CardControl("WWORK")->GetText() == QStringLiteral("05.03.1986"); }},
             {"screenshot reopened", [] { Shot("tabs-hire-reopened"); }, [] { return true; }},
         }});
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("tabs-failure"); }), 0);
    if (CardForm) CardForm->Close();
}

// An appointment's date typed into its cell and not yet confirmed, then a click on another tab
// and back: the typed date is kept.
TEST_F(CardTabsX11, AnAppointmentsDateHalfTypedSurvivesATabChange) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    QString tab, before;
    std::vector<TX11Step> steps = Join(
        {OpenCards(),
         {
             {"a click on «Призначення»",
              [&] {
                  tab = FieldText(DM->IBQuery, "TAB");
                  // Index 6 is «Призначення». DBGridEh3 is its grid, and the check waits for it to
                  // be non-null.
                  ClickCardTab(6);
              },
              [] {
                  return CardForm->PageControl1->GetActivePageIndex() == 6 && CardForm->DBGridEh3;
              }},
             {"a click into the date of the appointment shown",
              [&] {
                  before = FieldText(DM->IBnazn, "NAZ_DATE");
                  TDBGridEh* g = CardForm->DBGridEh3;
                  // Column 1 of the current row is the date, because column 0 is taken by the
                  // grid's indicator. The click lands 10 pixels in from the cell's left edge,
                  // halfway down.
                  const TRect r = g->CellRect(1, g->GetRow());
                  X11ClickAt(g, r.Left + 10, (r.Top + r.Bottom) / 2);
              },
              [] {
                  TDBGridEh* g = CardForm->DBGridEh3;
                  // Either focus or an open editor is accepted, since the click may open the
                  // editor at once. Selected index 0 confirms that the date column took the click.
                  return (g->Focused() || g->GetEditorMode()) && g->GetSelectedIndex() == 0;
              }},
             {"a date typed with dots, not confirmed",
              [] { X11::Key(DateKeys(QStringLiteral("05.03.2020"))); },
              [] { return CardForm->DBGridEh3->GetEditorMode(); }},
             {"screenshot of the typed cell", [] { Shot("tabs-nazn-typed"); }, [] { return true; }},
             {"a click on «Освіта»", [] { ClickCardTab(4); },
              [] { return CardForm->PageControl1->GetActivePageIndex() == 4; }},
             {"a click back on «Призначення»: the date as typed", [] { ClickCardTab(6); },
              [] {
                  // The date field reads 05.03.2020 only if the typed text reached the dataset,
                  // even though Return was never pressed in the cell.
                  return CardForm->PageControl1->GetActivePageIndex() == 6 &&
                         FieldText(DM->IBnazn, "NAZ_DATE") == QStringLiteral("05.03.2020");
              }},
             {"screenshot back", [] { Shot("tabs-nazn-back"); }, [] { return true; }},
         },
         CloseAnsweringYes(),
         {
             {"stored as typed", [] {},
              [&] {
                  // The database is asked for the date in the form '2020-03-05', while the screen
                  // checks use dots. A count of exactly 1 is required for this TAB2.
                  return Read(QStringLiteral("select count(*) from NAZN where TAB2='%1' and "
                                             "NAZ_DATE='2020-03-05'")
                                  .arg(tab)) == QStringLiteral("1");
              }},
         }});
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("tabs-failure"); }), 0);
    if (CardForm) CardForm->Close();
}

// A child's row half typed, then "Усі працівники": the question comes; "Скасувати" keeps the row.
TEST_F(CardTabsX11, AChildHalfTypedIsStoredWhenAllEmployeesIsClicked) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    // kids is this employee's child count before the test. It is kept as text and compared as a
    // number once the row is stored.
    QString tab, kids;
    std::vector<TX11Step> steps = Join(
        {OpenCards(),
         {
             {"a click on «Родина»",
              [&] {
                  tab = FieldText(DM->IBQuery, "TAB");
                  kids =
                      Read(QStringLiteral("select count(*) from KIDS where KID_TAB='%1'").arg(tab));
                  ClickCardTab(5);
              },
              [] {
                  return CardForm->PageControl1->GetActivePageIndex() == 5 && CardForm->DBGridEh2;
              }},
             {"a click into the children's grid", [] { ClickMiddle(CardForm->DBGridEh2); },
              [] { return CardForm->DBGridEh2->Focused(); }},
             {"+ begins a child, a name typed",
              [] {
                  // + begins the row. WaitFor holds the typing until the insert has begun, so the
                  // name lands in the new row and not in the child shown before.
                  ClickToolButton(5);
                  X11::WaitFor([] { return DM->IBkids->GetState() == dsInsert; });
                  X11::Type(QStringLiteral("Ярина"));
              },
              [] { return CardForm->DBGridEh2->GetEditorMode(); }},
             {"a click on Усі працівники: no question, the child stored, everybody listed",
              [] {
                  // The click lands 8 pixels from the left edge of RadioButton3, halfway down its
                  // height.
                  X11ClickAt(CardForm->RadioButton3, 8, CardForm->RadioButton3->GetHeight() / 2);
              },
              [&] {
                  // Every condition must hold at once: no question, the radio checked,
                  // QueryLine(3) empty, the children in dsBrowse, one child more than before, and
                  // exactly one Ярина. Together they show the half-typed row was stored as the
                  // list was rebuilt.
                  return !QApplication::activeModalWidget() &&
                         CardForm->RadioButton3->GetChecked() && DM->QueryLine(3).isEmpty() &&
                         DM->IBkids->GetState() == dsBrowse &&
                         Read(QStringLiteral("select count(*) from KIDS where KID_TAB='%1'")
                                  .arg(tab))
                                 .toInt() == kids.toInt() + 1 &&
                         Read(QStringLiteral("select count(*) from KIDS where KID_TAB='%1' and "
                                             "KID_NAME='Ярина'")
                                  .arg(tab)) == QStringLiteral("1");
              }},
             {"screenshot stored", [] { Shot("tabs-kid-filter-stored"); }, [] { return true; }},
             {"closed without a question", [] { QTimer::singleShot(0, [] { CardForm->Close(); }); },
              [] { return !CardForm && !QApplication::activeModalWidget(); }},
         }});
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("tabs-failure"); }), 0);
    if (CardForm) CardForm->Close();
}

// Records saved as they are left, typed as an officer types them: the birth place typed, then an
// appointment begun stores the card first; the appointment's date typed, a list filter clicked
// stores it, nothing asked; a child half typed, then type-to-search in the list stores the child
// before the list moves, nothing asked; "+" on «Основні дані» after a visit to the children's
// grid begins a new employee, and a letter typed into the surname stores no empty child.
// A click in the middle of a cell of the list.
void clickListCell(int Col, int Row) {
    // Clicks the centre of a cell of DBGridEh1. Col and Row go straight to CellRect, so the
    // callers pass grid rows, not record numbers.
    TDBGridEh* g = CardForm->DBGridEh1;
    const TRect r = g->CellRect(Col, Row);
    X11ClickAt(g, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
}

// The first case described above clickListCell: the birth place is stored when an appointment
// begins, and the appointment is stored when the list filter is clicked.
TEST_F(CardTabsX11, TwoChangesTypedAreStoredAsTheyAreLeftAndNothingIsAsked) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    QString tab, count;
    // Both helpers ask another client each time they are called, so each check sees the database
    // as it is at that moment, not as it was when captured.
    const auto place = [&] {
        return Read(QStringLiteral("select BPLACE from KADR where TAB='%1'").arg(tab));
    };
    const auto appointments = [&] {
        return Read(QStringLiteral("select count(*) from NAZN where TAB2='%1'").arg(tab));
    };
    std::vector<TX11Step> steps = Join(
        {OpenCards(),
         {
             {"the birth place typed",
              [&] {
                  tab = FieldText(DM->IBQuery, "TAB");
                  count = appointments();
                  FocusByClick(CardControl("BPLACE"));
                  X11::Key(QStringLiteral("Home shift+End"));
                  X11::Type(QStringLiteral("Вінниця"));
              },
              [&] {
                  // place() must still differ from Вінниця here, so the edit is only in the card;
                  // a later match proves that a later step stored it.
                  return CardControl("BPLACE")->GetText() == QStringLiteral("Вінниця") &&
                         place() != QStringLiteral("Вінниця");
              }},
             {"a click on «Призначення»", [] { ClickCardTab(6); },
              [] {
                  return CardForm->PageControl1->GetActivePageIndex() == 6 && CardForm->DBGridEh3;
              }},
             {"a click into the appointments", [] { ClickMiddle(CardForm->DBGridEh3); },
              [] { return CardForm->DBGridEh3->Focused(); }},
             {"+ begins an appointment and stores the card first, nothing asked",
              [] { ClickToolButton(5); },
              [&] {
                  // + on the appointments must store the card's birth place first, with no
                  // question, while no appointment has been added yet.
                  return DM->IBnazn->GetState() == dsInsert && !QApplication::activeModalWidget() &&
                         place() == QStringLiteral("Вінниця") && appointments() == count;
              }},
             {"its date typed",
              [] {
                  // Selected index 0 puts the keys into the date column of the new row.
                  CardForm->DBGridEh3->SetSelectedIndex(0);
                  X11::Key(DateKeys(QStringLiteral("12.03.2024")));
              },
              [] { return CardForm->DBGridEh3->GetEditorMode(); }},
             {"screenshot of the appointment typed", [] { Shot("unit-two-pending"); },
              [] { return true; }},
             {"a click on «Усі працівники» stores it, nothing asked, everybody listed",
              [] {
                  X11ClickAt(CardForm->RadioButton3, 8, CardForm->RadioButton3->GetHeight() / 2);
              },
              [&] {
                  // After the filter, both datasets are in dsBrowse, there is exactly one
                  // appointment more than count, and one of them is dated 2024-03-12, so the
                  // pending row was stored on the way.
                  return !QApplication::activeModalWidget() &&
                         CardForm->RadioButton3->GetChecked() &&
                         DM->IBQuery->GetState() == dsBrowse &&
                         DM->IBnazn->GetState() == dsBrowse && DM->QueryLine(3).isEmpty() &&
                         appointments().toInt() == count.toInt() + 1 &&
                         Read(QStringLiteral("select count(*) from NAZN where TAB2='%1' and "
                                             "NAZ_DATE='2024-03-12'")
                                  .arg(tab)) != QStringLiteral("0");
              }},
             {"screenshot after the filter", [] { Shot("unit-two-stored"); }, [] { return true; }},
             {"closed without a question", [] { QTimer::singleShot(0, [] { CardForm->Close(); }); },
              [] { return !CardForm && !QApplication::activeModalWidget(); }},
         }});
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("unit-failure"); }), 0);
    if (CardForm) CardForm->Close();
}

// The type-to-search case from the description above clickListCell.
TEST_F(CardTabsX11, AChildHalfTypedIsStoredBeforeTypeToSearchMovesTheList) {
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
                  // The bookmark brings the list back to this employee after Last. DisableControls
                  // keeps the grids from following the move until EnableControls, which comes
                  // after GotoBookmark.
                  const TBookmark at = q->GetBookmark();
                  q->DisableControls();
                  q->Last();
                  // Only the first letter is kept, to be typed later into the list as its search.
                  letters = FieldText(q, "FAMILY").left(1);
                  q->GotoBookmark(at);
                  q->EnableControls();
                  ClickCardTab(5);
              },
              [] {
                  return CardForm->PageControl1->GetActivePageIndex() == 5 && CardForm->DBGridEh2;
              }},
             {"a click into the children's grid", [] { ClickMiddle(CardForm->DBGridEh2); },
              [] { return CardForm->DBGridEh2->Focused(); }},
             {"+ begins a child, only a name typed",
              [] {
                  ClickToolButton(5);
                  X11::WaitFor([] { return DM->IBkids->GetState() == dsInsert; });
                  X11::Type(QStringLiteral("Ярина"));
              },
              [] { return CardForm->DBGridEh2->GetEditorMode(); }},
             {"a click on the employee's own surname in the list: the child still typed",
              [] { clickListCell(1, CardForm->DBGridEh1->GetRow()); },
              [&] {
                  // The click on column 1 of the current row keeps the list on the same TAB. The
                  // child is still in dsInsert, so moving the focus to the list alone does not
                  // store it.
                  return CardForm->DBGridEh1->Focused() && !QApplication::activeModalWidget() &&
                         FieldText(DM->IBQuery, "TAB") == tab && DM->IBkids->GetState() == dsInsert;
              }},
             {"a surname's letter typed: the child stored, the list moves, nothing asked",
              [&] { X11::Type(letters); },
              [&] {
                  // The letter must store Ярина under the TAB captured before the move, and also
                  // move the list to a surname starting with that letter.
                  return !QApplication::activeModalWidget() &&
                         Read(QStringLiteral("select count(*) from KIDS where KID_TAB='%1' and "
                                             "KID_NAME='Ярина'")
                                  .arg(tab)) == QStringLiteral("1") &&
                         FieldText(DM->IBQuery, "TAB") != tab &&
                         FieldText(DM->IBQuery, "FAMILY").startsWith(letters);
              }},
             {"screenshot moved", [] { Shot("unit-search-moved"); }, [] { return true; }},
             {"closed without a question", [] { QTimer::singleShot(0, [] { CardForm->Close(); }); },
              [] { return !CardForm && !QApplication::activeModalWidget(); }},
         }});
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("unit-failure"); }), 0);
    if (CardForm) CardForm->Close();
}

// The case of + on «Основні дані» after a visit to the children's grid.
TEST_F(CardTabsX11, PlusOnTheMainTabAfterTheChildrenBeginsAnEmployeeAndStoresNoEmptyChild) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    QString kids;
    std::vector<TX11Step> steps = Join(
        {OpenCards(),
         {
             {"a click on «Родина», then into the children's grid",
              [&] {
                  // Every child in KIDS is counted, not one employee's, so an empty child stored
                  // under any TAB would change the number.
                  kids = Read(QStringLiteral("select count(*) from KIDS"));
                  ClickCardTab(5);
                  // WaitFor holds the click inside the same action until DBGridEh2 exists.
                  X11::WaitFor([] { return CardForm->DBGridEh2 != nullptr; });
                  ClickMiddle(CardForm->DBGridEh2);
              },
              [] { return CardForm->DBGridEh2->Focused(); }},
             {"a click on «Основні дані»", [] { ClickCardTab(0); },
              [] { return CardForm->PageControl1->GetActivePageIndex() == 0; }},
             {"+ begins a new employee, the keyboard in the surname", [] { ClickToolButton(5); },
              [] {
                  // The new employee must begin with the children back in dsBrowse and the
                  // keyboard in DBEdit1, the surname field.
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

// On «Дод.дані» the group's box names the employee's group as clicks in the list move from one
// subdivision's employee to another's (the box showed the group's bare code before).
TEST_F(CardTabsX11, TheGroupBoxNamesTheGroupAsTheListMovesBetweenSubdivisions) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    // the list's rows of employees with a group, the subdivision changing from each to the next
    std::vector<int> rows;
    // pick walks the whole list from First and keeps up to three rows of employees with a KODG_2
    // whose KODP_2 differs from the last one kept. For example, subdivisions A, A, B, A on rows 1
    // to 4, all with groups, give rows 1, 3 and 4.
    const auto pick = [&] {
        rows.clear();
        TDataSet* q = DM->IBQuery;
        const TBookmark at = q->GetBookmark();
        q->DisableControls();
        QString last;
        // Counting starts at 1 so the kept numbers are grid rows, to be compared later with
        // DBGridEh1->GetRow().
        int row = 1;
        for (q->First(); !q->GetEof() && rows.size() < 3; q->Next(), ++row)
            if (!FieldText(q, "KODG_2").isEmpty() && FieldText(q, "KODP_2") != last) {
                rows.push_back(row);
                last = FieldText(q, "KODP_2");
            }
        q->GotoBookmark(at);
        q->EnableControls();
    };
    // Reads NAIGR for the current KODG_2, which is put into the SQL without quotes. An empty name
    // fails the check, so an empty box cannot pass by matching a missing group.
    const auto named = [] {
        const QString code = FieldText(DM->IBQuery, "KODG_2");
        const QString name =
            Read(QStringLiteral("select NAIGR from PGROUP where KODG = %1").arg(code));
        return CardForm->GroupCombo && !name.isEmpty() && CardForm->GroupCombo->GetText() == name;
    };
    std::vector<TX11Step> steps =
        Join({OpenCards(),
              {
                  {"a click on «Дод.дані»",
                   [&] {
                       pick();
                       ClickCardTab(1);
                   },
                   [&] {
                       // Requiring three rows makes the test fail on this step when the list lacks
                       // enough such employees.
                       return rows.size() == 3 &&
                              CardForm->PageControl1->GetActivePageIndex() == 1 &&
                              CardForm->GroupCombo;
                   }},
              }});
    // The three click steps are added after Join, one per picked row. rows is captured by
    // reference because pick fills it only when the first step runs.
    for (int k = 0; k < 3; ++k)
        steps.push_back({"a click on an employee of another subdivision: the group's name",
                         [&rows, k] {
                             // The size test keeps a short rows from being indexed past its end;
                             // the step's check then fails instead.
                             if (rows.size() > size_t(k)) clickListCell(1, rows[k]);
                         },
                         [&rows, k, named] {
                             return rows.size() > size_t(k) &&
                                    CardForm->DBGridEh1->GetRow() == rows[k] && named();
                         }});
    steps.push_back(
        {"screenshot of the group's name", [] { Shot("card-group-name"); }, [] { return true; }});
    // A failure here saves the screenshot "card-group-failure" instead of the file's usual
    // "tabs-failure".
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("card-group-failure"); }), 0);
    if (CardForm) CardForm->Close();
}

} // namespace
