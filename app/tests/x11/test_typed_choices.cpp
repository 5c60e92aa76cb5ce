// Choices typed on the Ukrainian layout on a real X server, as a new user types them, with the
// database read back afterwards: the card's subdivision found by its first letters (Backspace
// keeping it), reached by Shift+Tab and opened by a click on its arrow; letters that begin no
// row refused.
#include "AppTestSupport.h"
#include "CardUnit.h"
#include "DBGridEh.h"
#include "DBLookupEh.h"
#include "DMUnit.h"
#include "EmployeeGen.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "OtpUnit.h"
#include "RxLookup.h"
#include "Scenario.h"
#include "X11Check.h"
#include "X11Test.h"
#include "varer.h"

#include <QDate>
#include <QTimer>

namespace {

class TypedChoicesX11 : public X11Test {};

QString Read(const QString& Sql) {
    return ReadElsewhere(FullNameSvr, Sql);
}

// This returns the code of the generated subdivision with exactly this name, compared after UTF-8
// decoding, or -1 when no generated subdivision has the name.
int CodeOf(const char* Subdivision) {
    for (const TGenSubdivision& s : TEmployeeGenerator::Directories().Subdivisions)
        if (s.Name == QString::fromUtf8(Subdivision)) return s.Code;
    return -1;
}

// This returns the card's control bound to the named field, cast to TWinControl so that the tests
// can focus it and read its text.
TWinControl* control(const char* Field) {
    return static_cast<TWinControl*>(CardForm->FieldControl(QString::fromLatin1(Field)));
}

// Return only opens the cards while the menu is shown, so the menu check comes first.
std::vector<TX11Step> OpenCards() {
    return {{"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); }, MenuShown},
            {"return opens the cards", [] { MenuKeys("Return"); }, CardShown, true}};
}

// The step lists are appended in the order given, so the combined scenario runs them one after
// another.
std::vector<TX11Step> Join(std::initializer_list<std::vector<TX11Step>> Parts) {
    std::vector<TX11Step> out;
    for (const std::vector<TX11Step>& p : Parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(TypedChoicesX11, TheCardsSubdivisionIsTheOneWhoseNameBeginsAsTyped) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    QString tab;
    TDBLookupComboboxEh* podr = nullptr;
    std::vector<TX11Step> steps = Join(
        {OpenCards(),
         {
             {"a click on «Дод.дані»",
              [&] {
                  // The employee's number is read before the tab is clicked, so that the later SQL
                  // reads look at the row of the employee whose card is being changed.
                  tab = FieldText(DM->IBQuery, "TAB");
                  // The click lands at the centre of the tab's rectangle in the page control's
                  // coordinates; for example, a rectangle from (10,0) to (90,20) gives a click at
                  // (50,10).
                  const TRect r = CardForm->PageControl1->TabRect(1);
                  X11ClickAt(CardForm->PageControl1, (r.Left + r.Right) / 2,
                             (r.Top + r.Bottom) / 2);
              },
              [&] {
                  // podr is filled inside the check, once the page is shown, and later steps use
                  // it through their by-reference captures.
                  podr = CardForm->DBLookupComboboxEh1;
                  return CardForm->PageControl1->GetActivePageIndex() == 1 && podr;
              }},
             {"a click into «Оклад», back by Shift+Tab to «Підрозділ»",
              [] {
                  FocusByClick(control("OKLAD"));
                  // From «Оклад», three Shift+Tab presses must land on the subdivision box; the
                  // check fails if the tab order changes.
                  X11::Key(QStringLiteral("shift+Tab shift+Tab shift+Tab"));
              },
              [&] { return podr->Focused(); }},
             {"«Відділ п» typed", [] { X11::Type(QStringLiteral("Відділ п")); },
              [&] { return podr->GetText() == QStringLiteral("Відділ постачання"); }},
             {"screenshot typed", [] { Shot("choice-podr-typed"); }, [] { return true; }},
             // never "Відділ кадрів", the first "Відділ "
             {"backspace takes the letter back and keeps the subdivision",
              [] { X11::Key(QStringLiteral("BackSpace")); },
              [&] {
                  // After Backspace the typed text is "Відділ " again, yet the choice already made
                  // stays in place.
                  return podr->GetTypedText() == QStringLiteral("Відділ ") &&
                         podr->GetText() == QStringLiteral("Відділ постачання");
              }},
             {"screenshot after backspace", [] { Shot("choice-podr-backspace"); },
              [] { return true; }},
             {"tab takes it", [] { X11::Key(QStringLiteral("Tab")); },
              [&] {
                  // Tab must take the code into the record's KODP_2 and move the focus to
                  // GroupCombo; nothing is stored until ✓ is pressed.
                  return CardForm->GroupCombo->Focused() &&
                         FieldText(DM->IBQuery, "KODP_2").toInt() == CodeOf("Відділ постачання");
              }},
             {"✓ stores it", [] { ClickToolButton(9); },
              [&] {
                  // The stored row is read back through Read with the number kept at the start, so
                  // the check is on what ✓ wrote and not on the form's field.
                  return DM->IBQuery->GetState() == dsBrowse &&
                         Read(QStringLiteral("select KODP_2 from KADR where TAB='%1'").arg(tab))
                                 .toInt() == CodeOf("Відділ постачання");
              }},
             {"back by Shift+Tab, a click on the arrow opens the list",
              [&] {
                  // From GroupCombo, Shift+Tab brings the focus back to the subdivision box, and
                  // then its drop button is clicked at its centre.
                  X11::Key(QStringLiteral("shift+Tab"));
                  const TRect b = podr->ButtonRect();
                  X11ClickAt(podr, (b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2);
              },
              [&] { return podr->Focused() && podr->GetListVisible(); }},
             {"«Бух» typed into the open list", [] { X11::Type(QStringLiteral("Бух")); },
              [&] { return podr->GetText() == QStringLiteral("Бухгалтерія"); }},
             {"screenshot of the list", [] { Shot("choice-podr-list"); }, [] { return true; }},
             {"return takes it", [] { X11::Key(QStringLiteral("Return")); },
              [&] {
                  // Return must close the list and put the code of Бухгалтерія into the record.
                  return !podr->GetListVisible() &&
                         FieldText(DM->IBQuery, "KODP_2").toInt() == CodeOf("Бухгалтерія");
              }},
             {"«Лах» begins no subdivision: shown as typed",
              [] { X11::Type(QStringLiteral("Лах")); },
              [&] {
                  // No name begins with "Лах", so the box shows the letters as typed and marks
                  // them as unmatched.
                  return podr->GetText() == QStringLiteral("Лах") && podr->GetTypedUnmatched();
              }},
             {"screenshot marked", [] { Shot("choice-podr-unmatched"); }, [] { return true; }},
             {"tab takes nothing and says so", [] { MenuKeys("Tab"); },
              [] { return MessageBoxShown(QStringLiteral("У списку поля «Підрозділ»")); }},
             {"screenshot told", [] { Shot("choice-podr-told"); }, [] { return true; }},
             {"return closes the message: the field as it was",
              [] {
                  // KeyClosing sends Return and waits for the modal box to go away; the field must
                  // then be back on Бухгалтерія, with the focus still in it.
                  X11::KeyClosing(QStringLiteral("Return"),
                                  [] { return !QApplication::activeModalWidget(); });
              },
              [&] {
                  return !QApplication::activeModalWidget() && podr->Focused() &&
                         podr->GetText() == QStringLiteral("Бухгалтерія");
              }},
             {"✓ saves the card", [] { ClickToolButton(9); },
              [&] {
                  // ✓ must store Бухгалтерія, the last choice that was taken, and not the refused
                  // letters.
                  return DM->IBQuery->GetState() == dsBrowse &&
                         Read(QStringLiteral("select KODP_2 from KADR where TAB='%1'").arg(tab))
                                 .toInt() == CodeOf("Бухгалтерія");
              }},
         }});
    // A failing step makes the second argument save a screenshot under "choice-failure".
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("choice-failure"); }), 0);
    // A record left in edit by a failed step is cancelled before the card is closed.
    if (CardForm) {
        if (DM->IBQuery->GetState() != dsBrowse) DM->IBQuery->Cancel();
        CardForm->Close();
    }
}

// Ctrl+A in the appointments' "Оклад" cell, then a salary typed with a comma: the cell's text
// is replaced, and the appointment is stored with the salary typed.
TEST_F(TypedChoicesX11, CtrlAInASalaryCellSelectsItsTextAndTheSalaryTypedIsStored) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    QString tab, date;
    TDBGridEh* grid = nullptr;
    std::vector<TX11Step> steps = Join(
        {OpenCards(),
         {
             {"a click on «Призначення»",
              [&] {
                  tab = FieldText(DM->IBQuery, "TAB");
                  // The click lands at the centre of the tab with index 6, and the check expects
                  // that page to be the active one.
                  const TRect r = CardForm->PageControl1->TabRect(6);
                  X11ClickAt(CardForm->PageControl1, (r.Left + r.Right) / 2,
                             (r.Top + r.Bottom) / 2);
              },
              [&] {
                  grid = CardForm->DBGridEh3;
                  // The employee must already have an appointment, or there would be no salary
                  // cell to click into.
                  return CardForm->PageControl1->GetActivePageIndex() == 6 && grid &&
                         !DM->IBnazn->IsEmpty();
              }},
             {"a click into the salary of the appointment shown",
              [&] {
                  // The date is kept as the grid shows it (dd.MM.yyyy) so the stored row can be
                  // found later.
                  date = FieldText(DM->IBnazn, "NAZ_DATE");
                  // The click goes to cell column 7 of the current row, and the check expects
                  // selected index 6.
                  const TRect r = grid->CellRect(7, grid->GetRow());
                  X11ClickAt(grid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
              },
              [&] { return grid->Focused() && grid->GetSelectedIndex() == 6; }},
             {"ctrl+A", [] { X11::Key(QStringLiteral("ctrl+Cyrillic_ef")); }, [] { return true; }},
             {"screenshot after ctrl+A", [] { Shot("choice-salary-ctrl-a"); }, [] { return true; }},
             {"the salary typed with a comma",
              [] { X11::Key(DateKeys(QStringLiteral("14000,55"))); },
              [&] {
                  // The editor must hold exactly "14000,55", which shows that Ctrl+A replaced the
                  // old salary instead of adding to it.
                  return grid->GetEditorMode() &&
                         grid->GetInplaceEditor()->GetText() == QStringLiteral("14000,55");
              }},
             {"screenshot typed", [] { Shot("choice-salary-typed"); }, [] { return true; }},
             {"return ends the cell's edit, ✓ saves",
              [] {
                  // Return ends the cell's edit before ✓ posts the record.
                  X11::Key(QStringLiteral("Return"));
                  ClickToolButton(9);
              },
              [&] {
                  // Firebird's list() joins the rows with commas, and the salary is stored with a
                  // point, so splitting on ',' gives whole entries; for example, "01.03.2024"
                  // becomes "2024-03-01", and the test looks for the entry "2024-03-01 14000.55".
                  const QString iso =
                      QDate::fromString(date, QStringLiteral("dd.MM.yyyy")).toString(Qt::ISODate);
                  return DM->IBnazn->GetState() == dsBrowse &&
                         Read(QStringLiteral("select list(NAZ_DATE || ' ' || OKLAD) from NAZN "
                                             "where TAB2='%1'")
                                  .arg(tab))
                             .split(u',')
                             .contains(iso + QStringLiteral(" 14000.55"));
              }},
         }});
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("choice-failure"); }), 0);
    if (CardForm) {
        if (DM->IBnazn->GetState() != dsBrowse) DM->IBnazn->Cancel();
        CardForm->Close();
    }
}

// A leave order begun, "09" typed into "Таб. №" (no such number): the "9" is no longer dropped
// to let Tab take the employee of the "0"; Tab takes nobody and says so, and no order is
// stored for anyone.
TEST_F(TypedChoicesX11, ANumberNobodyHasChoosesNobody) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    TIBQuery* otp = DM->IBotp;
    // The count of orders is kept as text from before the test, and the final step must read the
    // same text again.
    const QString orders = Read(QStringLiteral("select count(*) from ORDERP"));
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); },
         [] { return MenuShown(); }},
        {"down twice and return open the leave orders", [] { MenuKeys("Down Down Return"); },
         [] { return OtpForm && OtpForm->GetHandle()->isVisible() && DM->IBotp->GetActive(); }},
        {"a click on + begins a new order", [] { ClickToolButton(5); },
         [&] { return otp->GetState() == dsInsert; }},
        {"the number's list dropped by a click",
         [] { X11ClickAt(OtpForm->RxDBLookupCombo1, 20, 10); },
         [] {
             return OtpForm->RxDBLookupCombo1->Focused() && ListShown(OtpForm->RxDBLookupCombo1);
         }},
        {"«09» typed: shown as typed, nobody highlighted", [] { X11::Type(QStringLiteral("09")); },
         [] {
             TRxPopupDataList* l = OtpForm->RxDBLookupCombo1->GetDataList();
             // All three must hold: the typed text is "09" in full, it is marked as unmatched, and
             // no value is chosen.
             return l->GetTypedText() == QStringLiteral("09") && l->GetTypedUnmatched() &&
                    l->GetValue().isEmpty();
         }},
        {"screenshot of the number typed", [] { Shot("choice-number-typed"); },
         [] { return true; }},
        {"tab takes nobody and says so", [] { MenuKeys("Tab"); },
         [] { return MessageBoxShown(QStringLiteral("У списку поля «Таб. №»")); }},
        {"screenshot told", [] { Shot("choice-number-told"); }, [] { return true; }},
        {"return closes the message: nobody in the order, the keyboard in the number",
         [] {
             X11::KeyClosing(QStringLiteral("Return"),
                             [] { return !QApplication::activeModalWidget(); });
         },
         [&] {
             // After the message the order's number and name must both be empty, and the focus
             // must be back in the number box.
             return !QApplication::activeModalWidget() && OtpForm->RxDBLookupCombo1->Focused() &&
                    FieldText(otp, "TAB1").isEmpty() && FieldText(otp, "F").isEmpty();
         }},
        {"✗ drops the order begun: none stored", [] { ClickToolButton(10); },
         [&] {
             // ✗ must return the dataset to browsing without posting, so the count of orders is
             // unchanged.
             return otp->GetState() == dsBrowse &&
                    Read(QStringLiteral("select count(*) from ORDERP")) == orders;
         }},
    };
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("choice-failure"); }), 0);
    // A failed step may leave the order in insert, so it is cancelled before the form is closed.
    if (otp->GetState() != dsBrowse) otp->Cancel();
    if (OtpForm) OtpForm->Close();
}

// "Пет" typed into the card's list at a typist's pace while the surname's change is pending:
// the change is stored as "П" moves the list, nothing asked, "ет" go on with the search and the
// list stands on Петрук, not on the first "П".
TEST_F(TypedChoicesX11, TheListsSearchStoresTheChangeAndGoesOnWithTheLettersTyped) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    QString tab, family;
    std::vector<TX11Step> steps = Join(
        {OpenCards(),
         {
             {"a letter added to the surname",
              [&] {
                  // The number and surname are read before the edit, so the stored surname can be
                  // checked against the old one with "о" added.
                  tab = FieldText(DM->IBQuery, "TAB");
                  family = FieldText(DM->IBQuery, "FAMILY");
                  FocusByClick(CardForm->DBEdit1);
                  // End moves the cursor past the last letter, so "о" is added to the surname and
                  // does not replace it.
                  X11::Key(QStringLiteral("End"));
                  X11::Type(QStringLiteral("о"));
              },
              [&] { return DM->IBQuery->GetState() == dsEdit; }},
             {"a click into the list's row shown",
              [] {
                  TDBGridEh* g = CardForm->DBGridEh1;
                  // The click goes to cell column 1 of the current row, and the check expects
                  // selected index 0.
                  const TRect r = g->CellRect(1, g->GetRow());
                  X11ClickAt(g, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
              },
              [] {
                  return CardForm->DBGridEh1->Focused() &&
                         CardForm->DBGridEh1->GetSelectedIndex() == 0;
              }},
             {"«Пет» typed: nothing asked, the list on Петрук",
              [] { X11::Type(QStringLiteral("Пет")); },
              [] {
                  // No modal box may appear, and the list must stand on Петрук, which shows that
                  // "ет" went on with the search after "П" stored the change.
                  return !QApplication::activeModalWidget() &&
                         FieldText(DM->IBQuery, "FAMILY") == QStringLiteral("Петрук");
              }},
             {"screenshot of the list", [] { Shot("choice-search-found"); }, [] { return true; }},
             {"the change was stored", [] {},
              [&] {
                  // The database must hold the old surname followed by "о", stored by the search
                  // without any question being asked.
                  return Read(QStringLiteral("select FAMILY from KADR where TAB='%1'").arg(tab)) ==
                         family + QStringLiteral("о");
              }},
         }});
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("choice-failure"); }), 0);
    // The card is closed only if it is still open.
    if (CardForm) CardForm->Close();
}

} // namespace
