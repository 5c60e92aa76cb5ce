// The employee card window on a real X server over generated employees: opened from the main
// menu by the keyboard, the list counted in its footer once shown, a Cyrillic surname typed into
// the card, the tabs shown one by one, the window closed with the save question answered, the card
// opened again with the new name, and the list selected whole and copied by its keys.
#include "AppTestSupport.h"
#include "CardUnit.h"
#include "Clipbrd.h"
#include "Clock.h"
#include "DMUnit.h"
#include "Dates.h"
#include "Dialogs.h"
#include "FillDb.h"
#include "FirstRun.h"
#include "IBQuery.h"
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

// A place of birth typed, then "Усі працівники" clicked: nothing asked, the place is stored as
// the list is built again, and the list shows everybody.
TEST_F(CardWindowX11, AChangeTypedThenAllEmployeesStoresItAndShowsEverybody) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    const QString typed = QStringLiteral("с. Вишневе, Київщина");
    QString tab;
    TDBEdit* place = nullptr;
    const auto storedPlace = [&tab] { return Stored("BPLACE", tab); };
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); },
         [] { return MenuShown(); }},
        {"return opens the cards", [] { MenuKeys("Return"); }, [] { return CardShown(); }, true},
        {"a click into the place of birth, and a place typed",
         [&] {
             tab = DM->IBQuery->FieldByName(QStringLiteral("TAB"))->GetAsString();
             place = static_cast<TDBEdit*>(CardForm->FieldControl(QStringLiteral("BPLACE")));
             FocusByClick(place);
             X11::Key(QStringLiteral("Home shift+End"));
             X11::Type(typed);
         },
         [&] {
             return place->GetText() == typed && DM->IBQuery->GetState() == dsEdit &&
                    storedPlace() != typed;
         }},
        {"a click on Усі працівники: stored, nothing asked, everybody listed",
         [] { X11ClickAt(CardForm->RadioButton3, 8, CardForm->RadioButton3->GetHeight() / 2); },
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

// A place of birth typed, then a whole date typed into "станом на" with dots and Tab, at a
// typist's pace: nothing asked, the place is stored as the list is built for the date, the
// list's date is the one typed and the Tab went on from the date as typed.
TEST_F(CardWindowX11, AChangeTypedThenAWholeDateTypedStoresItAndTheListShowsThatDate) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    const QString typed = QStringLiteral("с. Яблунівка");
    QString line, tab;
    TDBEdit* place = nullptr;
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); },
         [] { return MenuShown(); }},
        {"return opens the cards", [] { MenuKeys("Return"); }, [] { return CardShown(); }, true},
        {"a click into the place of birth, and a place typed",
         [&] {
             line = DM->QueryLine(3);
             tab = DM->IBQuery->FieldByName(QStringLiteral("TAB"))->GetAsString();
             place = static_cast<TDBEdit*>(CardForm->FieldControl(QStringLiteral("BPLACE")));
             FocusByClick(place);
             X11::Key(QStringLiteral("Home shift+End"));
             X11::Type(typed);
         },
         [&] { return place->GetText() == typed && DM->IBQuery->GetState() == dsEdit; }},
        {"a click into the date, another whole date typed over it and Tab, without a pause",
         [] {
             FocusByClick(CardForm->DateEd);
             X11::Key(QStringLiteral("Home shift+End"));
             X11::Key(DateKeys(QStringLiteral("01.01.2010")) + QStringLiteral(" Tab"));
         },
         [&] {
             return !QApplication::activeModalWidget() &&
                    CardForm->DateEd->GetText().contains(QStringLiteral("01.01.2010")) &&
                    DM->QueryLine(3) != line && !CardForm->DateEd->Focused() &&
                    DM->IBQuery->GetState() == dsBrowse && Stored("BPLACE", tab) == typed;
         }},
        {"screenshot of the list as of the date", [] { Shot("card-date-stored"); },
         [] { return true; }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    if (CardForm) CardForm->Close();
}

// The first hire typed as an officer types it: + on the tool bar, the main data typed into the
// card, a click on "Призначення", an appointment row begun in the grid and given up with Esc,
// the row typed again with its salary, a click back on "Основні дані", ✓, the card closed with
// its question answered "Так": the employee is stored once with the one appointment, and the
// reopened list shows him once.
TEST_F(CardWindowX11, TheFirstHireWithAnAppointmentRowGivenUpAndTypedAgainIsStoredOnce) {
    TProgramOnX11 program(30);
    ASSERT_TRUE(program.Started());
    const QString tab = QStringLiteral("88888");
    auto control = [](const char* Field) {
        return static_cast<TWinControl*>(CardForm->FieldControl(QString::fromLatin1(Field)));
    };
    // a click into the field, Home, and the text typed
    auto typeInto = [&](const char* Field, const QString& Text) {
        FocusByClick(control(Field));
        X11::Key(QStringLiteral("Home"));
        X11::Type(Text);
    };
    auto shows = [&](const char* Field, const QString& Text) {
        return control(Field)->GetText() == Text;
    };
    auto clickTab = [](int Index) {
        const TRect r = CardForm->PageControl1->TabRect(Index);
        X11ClickAt(CardForm->PageControl1, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    };
    auto clickCell = [](int Column) {
        TDBGridEh* g = CardForm->DBGridEh3;
        const TRect r = g->CellRect(Column, 1); // the first row, the indicator before column 1
        X11ClickAt(g, r.Left + 6, (r.Top + r.Bottom) / 2);
    };
    auto nazn = [](const char* Field) { return FieldText(DM->IBnazn, Field); };
    // a lookup cell: the start of its list's first name typed, Return takes the match
    auto pickFirst = [](TDataSet* List, const char* Name) {
        List->First();
        X11::Type(FieldText(List, Name).left(4));
        X11::Key(QStringLiteral("Return"));
    };
    auto stored = [&tab](const char* Sql) {
        TIBQuery q(nullptr);
        q.SetDatabase(DM->Database);
        q.GetSQL()->SetText(QString::fromUtf8(Sql).arg(tab));
        q.Open();
        return q.Fields(0)->GetAsString();
    };
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); }, MenuShown},
        {"return opens the cards", [] { MenuKeys("Return"); }, CardShown, true},
        {"a click into the list", [] { X11ClickAt(CardForm->DBGridEh1, 60, 40); },
         [] { return CardForm->DBGridEh1->Focused(); }},
        {"+ begins a card", [] { ClickToolButton(5); },
         [] { return DM->IBQuery->GetState() == dsInsert && CardForm->DBEdit1->Focused(); }},
        {"the surname", [&] { typeInto("FAMILY", QStringLiteral("Дорошенко")); },
         [] { return CardForm->DBEdit1->GetText() == QStringLiteral("Дорошенко"); }},
        {"the name", [&] { typeInto("NAME", QStringLiteral("Яків")); },
         [&] { return shows("NAME", QStringLiteral("Яків")); }},
        {"the patronymic", [&] { typeInto("PATR", QStringLiteral("Ілліч")); },
         [&] { return shows("PATR", QStringLiteral("Ілліч")); }},
        {"a new number", [&] { typeInto("TAB", tab); }, [&] { return shows("TAB", tab); }},
        {"the sex", [&] { typeInto("SEX", QStringLiteral("Ч")); },
         [&] { return control("SEX")->GetText().startsWith(u'Ч'); }},
        {"the birth date, its digits", [&] { typeInto("BDATE", QStringLiteral("14021995")); },
         [&] { return shows("BDATE", QStringLiteral("14.02.1995")); }},
        {"screenshot of the new card", [] { Shot("hire-card"); }, [] { return true; }},
        {"a click on «Призначення»", [&] { clickTab(6); },
         [] { return CardForm->PageControl1->GetActivePageIndex() == 6; }},
    };
    // an appointment row as typed: a click on its first cell and the date, then by Tab the
    // subdivision and the position, each the first of its lookup's list
    auto typeRow = [&](const QString& Date) {
        return std::vector<TX11Step>{
            {"the first cell clicked and the date typed: a row is begun",
             [&, Date] {
                 clickCell(1);
                 X11::WaitFor([] { return CardForm->DBGridEh3->Focused(); });
                 X11::Type(Date);
             },
             [] { return DM->IBnazn->GetState() == dsInsert; }},
            {"tab, the subdivision chosen",
             [&] {
                 X11::Key(QStringLiteral("Tab"));
                 pickFirst(DM->IBpodr, "NAIPODR");
             },
             [&] { return !nazn("KODP_4").isEmpty(); }},
            {"tab, the position chosen",
             [&] {
                 X11::Key(QStringLiteral("Tab"));
                 pickFirst(DM->IBprof, "NAMPROF");
             },
             [&] { return !nazn("CPROF_3").isEmpty(); }},
        };
    };
    for (const TX11Step& s : typeRow(QStringLiteral("01.03.2024")))
        steps.push_back(s);
    steps.push_back(
        {"screenshot of the row begun", [] { Shot("hire-row-begun"); }, [] { return true; }});
    steps.push_back({"esc gives the row up",
                     [] {
                         for (int i = 0; i < 3 && DM->IBnazn->GetState() == dsInsert; ++i)
                             X11::Key(QStringLiteral("Escape"));
                     },
                     [] { return DM->IBnazn->GetState() == dsBrowse && DM->IBnazn->IsEmpty(); }});
    for (const TX11Step& s : typeRow(QStringLiteral("04.03.2024")))
        steps.push_back(s);
    const std::vector<TX11Step> rest = {
        {"the salary cell clicked and the salary typed",
         [&] {
             clickCell(7);
             X11::Type(QStringLiteral("15000"));
         },
         [] { return CardForm->DBGridEh3->GetEditorMode(); }},
        {"screenshot of the row typed again", [] { Shot("hire-row-again"); }, [] { return true; }},
        {"a click on «Основні дані»", [&] { clickTab(0); },
         [] { return CardForm->PageControl1->GetActivePageIndex() == 0; }},
        {"✓ where it is on",
         [] {
             Application->DoIdle();
             if (DM->APost->GetEnabled()) ClickToolButton(9);
         },
         [] { return DM->IBQuery->GetState() == dsBrowse; }},
        {"screenshot after ✓", [] { Shot("hire-saved"); }, [] { return true; }},
        {"nothing refused so far", [] {}, [] { return !MessageBoxShown(QString()); }},
        {"closing asks to save what is still typed, or closes",
         [] { QTimer::singleShot(0, [] { CardForm->Close(); }); },
         [] { return !CardForm || MessageBoxShown(QStringLiteral("В базах проводились зміни")); }},
        {"return says yes where asked",
         [] {
             if (CardForm)
                 X11::KeyClosing(QStringLiteral("Return"),
                                 [] { return !QApplication::activeModalWidget(); });
         },
         [] { return !CardForm && !QApplication::activeModalWidget(); }},
        {"stored once, with the appointment", [] {},
         [&] {
             return stored("select count(*) from KADR where TAB = '%1'") == QStringLiteral("1") &&
                    stored("select list(OKLAD) from NAZN where TAB2 = '%1'") ==
                        QStringLiteral("15000.00");
         }},
        {"alt+О drops the personnel menu again", [] { MenuKeys("alt+Cyrillic_o"); }, MenuShown},
        {"return opens the cards again", [] { MenuKeys("Return"); }, CardShown, true},
        {"every employee listed: the new one once", [] { ClickMiddle(CardForm->RadioButton3); },
         [&] {
             if (!CardForm->RadioButton3->GetChecked()) return false;
             int n = 0;
             TDataSet* q = DM->IBQuery;
             q->DisableControls();
             for (q->First(); !q->Eof(); q->Next())
                 n += FieldText(q, "TAB") == tab;
             q->First();
             q->EnableControls();
             return n == 1;
         }},
        {"screenshot of the list", [] { Shot("hire-list"); }, [] { return true; }},
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    EXPECT_EQ(RunX11Steps(steps), 0);
    if (CardForm) CardForm->Close();
}

// "Оновити" on the tool bar while another officer works on the same database: the list shows
// the other's new, renamed and deleted employees and stays on the employee it stood on; when the
// other deletes that one, the next refresh says so in a box and stands on the one after it.
TEST_F(CardWindowX11, TheRefreshButtonShowsAnotherOfficersChangesAndKeepsTheEmployee) {
    TProgramOnX11 program(30);
    ASSERT_TRUE(program.Started());
    // the other officer: a connection of its own, each change committed
    auto elsewhere = [](const QString& Sql) {
        ExecElsewhere(DM->Database->GetDatabaseName(), Sql);
    };
    TDataSet* list = DM->IBQuery;
    auto tabs = [list] {
        QStringList out;
        const TBookmark here = list->GetBookmark();
        list->DisableControls();
        for (list->First(); !list->Eof(); list->Next())
            out << FieldText(list, "TAB");
        list->GotoBookmark(here);
        list->EnableControls();
        return out;
    };
    QString standing, before, after;
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); }, MenuShown},
        {"return opens the cards", [] { MenuKeys("Return"); }, CardShown, true},
        {"every employee listed", [] { ClickMiddle(CardForm->RadioButton3); },
         [] { return CardForm->RadioButton3->GetChecked(); }},
        {"a click on the sixth employee of the list",
         [] {
             TDBGridEh* g = CardForm->DBGridEh1;
             const TRect r = g->CellRect(1, 6);
             X11ClickAt(g, r.Left + 10, (r.Top + r.Bottom) / 2);
         },
         [&] {
             if (!CardForm->DBGridEh1->Focused() || list->GetRecNo() != 6) return false;
             const QStringList all = tabs();
             standing = FieldText(list, "TAB");
             before = all.at(all.indexOf(standing) - 2);
             after = all.at(all.indexOf(standing) + 1);
             return true;
         }},
        {"the other officer renames him, deletes one before him, hires one",
         [&] {
             elsewhere(QStringLiteral("update KADR set NAME = 'Оновлений' where TAB = '%1'")
                           .arg(standing));
             elsewhere(QStringLiteral("delete from KADR where TAB = '%1'").arg(before));
             elsewhere(QStringLiteral("insert into KADR (TAB, FAMILY, NAME) values ('77777', "
                                      "'Абрамович', 'Яна')"));
         },
         [] { return true; }},
        {"⟳ reads the list again, on the same employee", [] { ClickToolButton(12); },
         [&] {
             const QStringList all = tabs();
             return FieldText(list, "TAB") == standing &&
                    FieldText(list, "NAME") == QStringLiteral("Оновлений") &&
                    all.contains(QStringLiteral("77777")) && !all.contains(before) &&
                    !QApplication::activeModalWidget();
         }},
        {"screenshot of the list read again", [] { Shot("refresh-list"); }, [] { return true; }},
        {"the other officer deletes him; ⟳ says so",
         [&] {
             elsewhere(QStringLiteral("delete from KADR where TAB = '%1'").arg(standing));
             QTimer::singleShot(0, [] { ClickToolButton(12); });
         },
         [] { return MessageBoxShown(QStringLiteral("Запису, на якому ви стояли, вже немає")); }},
        {"screenshot of the message", [] { Shot("refresh-gone"); }, [] { return true; }},
        {"return closes it: the list stands on the one after him",
         [] {
             X11::KeyClosing(QStringLiteral("Return"),
                             [] { return !QApplication::activeModalWidget(); });
         },
         [&] { return !QApplication::activeModalWidget() && FieldText(list, "TAB") == after; }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    if (CardForm) CardForm->Close();
}

} // namespace
