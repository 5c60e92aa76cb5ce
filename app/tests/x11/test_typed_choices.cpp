// Choices typed on the Ukrainian layout on a real X server, as a new user types them, with the
// database read back afterwards: the card's subdivision found by its first letters, reached by
// Shift+Tab and opened by a click on its arrow; letters that begin no row refused.
#include "AppTestSupport.h"
#include "CardUnit.h"
#include "DBGridEh.h"
#include "DBLookupEh.h"
#include "DMUnit.h"
#include "EmployeeGen.h"
#include "MainUnit.h"
#include "MenuKeys.h"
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

int CodeOf(const char* Subdivision) {
    for (const TGenSubdivision& s : TEmployeeGenerator::Directories().Subdivisions)
        if (s.Name == QString::fromUtf8(Subdivision)) return s.Code;
    return -1;
}

TWinControl* control(const char* Field) {
    return static_cast<TWinControl*>(CardForm->FieldControl(QString::fromLatin1(Field)));
}

std::vector<TX11Step> OpenCards() {
    return {{"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); }, MenuShown},
            {"return opens the cards", [] { MenuKeys("Return"); }, CardShown, true}};
}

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
                  tab = FieldText(DM->IBQuery, "TAB");
                  const TRect r = CardForm->PageControl1->TabRect(1);
                  X11ClickAt(CardForm->PageControl1, (r.Left + r.Right) / 2,
                             (r.Top + r.Bottom) / 2);
              },
              [&] {
                  podr = CardForm->DBLookupComboboxEh1;
                  return CardForm->PageControl1->GetActivePageIndex() == 1 && podr;
              }},
             {"a click into «Оклад», back by Shift+Tab to «Підрозділ»",
              [] {
                  FocusByClick(control("OKLAD"));
                  X11::Key(QStringLiteral("shift+Tab shift+Tab shift+Tab"));
              },
              [&] { return podr->Focused(); }},
             {"«Лаб» typed", [] { X11::Type(QStringLiteral("Лаб")); },
              [&] { return podr->GetText() == QStringLiteral("Лабораторія"); }},
             {"screenshot typed", [] { Shot("choice-podr-typed"); }, [] { return true; }},
             {"tab takes it", [] { X11::Key(QStringLiteral("Tab")); },
              [&] {
                  return CardForm->GroupCombo->Focused() &&
                         FieldText(DM->IBQuery, "KODP_2").toInt() == CodeOf("Лабораторія");
              }},
             {"back by Shift+Tab, a click on the arrow opens the list",
              [&] {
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
                  return !podr->GetListVisible() &&
                         FieldText(DM->IBQuery, "KODP_2").toInt() == CodeOf("Бухгалтерія");
              }},
             {"«Лах» begins no subdivision: shown as typed",
              [] { X11::Type(QStringLiteral("Лах")); },
              [&] {
                  return podr->GetText() == QStringLiteral("Лах") && podr->GetTypedUnmatched();
              }},
             {"screenshot marked", [] { Shot("choice-podr-unmatched"); }, [] { return true; }},
             {"tab takes nothing and says so", [] { MenuKeys("Tab"); },
              [] { return MessageBoxShown(QStringLiteral("У списку поля «Підрозділ»")); }},
             {"screenshot told", [] { Shot("choice-podr-told"); }, [] { return true; }},
             {"return closes the message: the field as it was",
              [] {
                  X11::KeyClosing(QStringLiteral("Return"),
                                  [] { return !QApplication::activeModalWidget(); });
              },
              [&] {
                  return !QApplication::activeModalWidget() && podr->Focused() &&
                         podr->GetText() == QStringLiteral("Бухгалтерія");
              }},
             {"✓ saves the card", [] { ClickToolButton(9); },
              [&] {
                  return DM->IBQuery->GetState() == dsBrowse &&
                         Read(QStringLiteral("select KODP_2 from KADR where TAB='%1'").arg(tab))
                                 .toInt() == CodeOf("Бухгалтерія");
              }},
         }});
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("choice-failure"); }), 0);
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
                  const TRect r = CardForm->PageControl1->TabRect(6);
                  X11ClickAt(CardForm->PageControl1, (r.Left + r.Right) / 2,
                             (r.Top + r.Bottom) / 2);
              },
              [&] {
                  grid = CardForm->DBGridEh3;
                  return CardForm->PageControl1->GetActivePageIndex() == 6 && grid &&
                         !DM->IBnazn->IsEmpty();
              }},
             {"a click into the salary of the appointment shown",
              [&] {
                  date = FieldText(DM->IBnazn, "NAZ_DATE");
                  const TRect r = grid->CellRect(7, grid->GetRow());
                  X11ClickAt(grid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
              },
              [&] { return grid->Focused() && grid->GetSelectedIndex() == 6; }},
             {"ctrl+A", [] { X11::Key(QStringLiteral("ctrl+Cyrillic_ef")); }, [] { return true; }},
             {"screenshot after ctrl+A", [] { Shot("choice-salary-ctrl-a"); }, [] { return true; }},
             {"the salary typed with a comma",
              [] { X11::Key(DateKeys(QStringLiteral("14000,55"))); },
              [&] {
                  return grid->GetEditorMode() &&
                         grid->GetInplaceEditor()->GetText() == QStringLiteral("14000,55");
              }},
             {"screenshot typed", [] { Shot("choice-salary-typed"); }, [] { return true; }},
             {"return ends the cell's edit, ✓ saves",
              [] {
                  X11::Key(QStringLiteral("Return"));
                  ClickToolButton(9);
              },
              [&] {
                  return DM->IBnazn->GetState() == dsBrowse &&
                         Read(QStringLiteral("select OKLAD from NAZN where TAB2='%1' and "
                                             "NAZ_DATE='%2'")
                                  .arg(tab, QDate::fromString(date, QStringLiteral("dd.MM.yyyy"))
                                                .toString(Qt::ISODate))) ==
                             QStringLiteral("14000.55");
              }},
         }});
    EXPECT_EQ(RunX11Steps(steps, [] { Shot("choice-failure"); }), 0);
    if (CardForm) {
        if (DM->IBnazn->GetState() != dsBrowse) DM->IBnazn->Cancel();
        CardForm->Close();
    }
}

} // namespace
