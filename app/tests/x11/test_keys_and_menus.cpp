// Where typing lands, on a real X server: Tab in an employee's drop-down list takes the
// highlighted employee and the next value typed goes into the next field; the usual menu of a
// text field pastes a surname that is then saved; a new sick-leave sheet begun beside an existing
// one is saved as a second sheet; Tab walks the whole settings dialog, its staff grid included,
// to "OK" and "Скасувати".
#include "CardUnit.h"
#include "Clipbrd.h"
#include "DMUnit.h"
#include "Grids.h"
#include "HealthUnit.h"
#include "IBQuery.h"
#include "IBSQL.h"
#include "../KeyboardFocus.h"
#include "MainUnit.h"
#include "MenuKeys.h"
#include "Opt2Unit.h"
#include "OtpUnit.h"
#include "RxLookup.h"
#include "Scenario.h"
#include "X11Check.h"
#include "X11Test.h"

#include <QAction>
#include <QMenu>

namespace {

// Runs a statement on the program's database and commits.
void Sql(const QString& Text) {
    DM->IBTrans->EnsureStarted();
    TIBSQL s(DM->Database, DM->IBTrans);
    s.Prepare(Text);
    s.ExecQuery();
    DM->IBTrans->CommitRetaining();
}

// The first column of the first row of a query on the program's database.
QString Scalar(const QString& Text) {
    TIBQuery q(nullptr);
    q.SetDatabase(DM->Database);
    q.SetTransaction(DM->IBTrans);
    q.GetSQL()->SetText(Text);
    q.Open();
    return q.IsEmpty() ? QStringLiteral("<none>") : q.Fields(0)->GetAsString();
}

// A click on the entry of the shown pop-up menu whose text begins with Text.
void ClickMenuEntry(const QString& Text) {
    QMenu* menu = ShownMenu();
    if (!menu) return;
    for (QAction* a : menu->actions())
        if (a->text().remove(u'&').startsWith(Text)) {
            X11::Click(menu, menu->actionGeometry(a).center());
            return;
        }
}

class KeysAndMenusX11 : public X11Test {};

// A new leave order: "+" puts the keyboard in its first field; the number of an employee typed
// into "Таб. №" drops the list on him and Tab takes him; the salary typed next lands in
// "Оклад", replacing the one copied from the employee.
TEST_F(KeysAndMenusX11, TabInTheEmployeesListTakesHimAndTheNextValueGoesToTheNextField) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    TIBQuery* otp = DM->IBotp;
    QString tab, family;
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); }, MenuShown},
        {"down twice and return open the leave orders", [] { MenuKeys("Down Down Return"); },
         [] { return OtpForm && OtpForm->GetHandle()->isVisible() && DM->IBotp->GetActive(); }},
        {"the tool bar's + is on for the orders", [] {}, [] { return InsertReadyIn(OtpForm); }},
        {"a click on + begins an order in its first field", [] { ClickToolButton(5); },
         [&] {
             return otp->GetState() == dsInsert &&
                    OtpForm->FieldControl(QStringLiteral("DATAORD"))->Focused();
         }},
        {"the order's date and number typed, Tab after each",
         [] {
             X11::Type(QStringLiteral("16032024"));
             X11::Key(QStringLiteral("Tab"));
             X11::Type(QStringLiteral("12-в"));
             X11::Key(QStringLiteral("Tab"));
         },
         [&] {
             return FieldText(otp, "NORDER") == QStringLiteral("12-в") &&
                    OtpForm->RxDBLookupCombo1->Focused();
         }},
        {"a number typed drops the list on its employee",
         [&] {
             DM->IBQuery->Last();
             tab = FieldText(DM->IBQuery, "TAB");
             family = FieldText(DM->IBQuery, "FAMILY");
             X11::Type(tab);
         },
         [&] {
             return ListShown(OtpForm->RxDBLookupCombo1) &&
                    OtpForm->RxDBLookupCombo1->GetDataList()->GetValue() == tab;
         }},
        {"screenshot of the list", [] { Shot("keys-tab-list"); }, [] { return true; }},
        {"Tab takes him: copied into the order, the keyboard in the salary",
         [] { X11::Key(QStringLiteral("Tab")); },
         [&] {
             return !OtpForm->RxDBLookupCombo1->GetListVisible() && FieldText(otp, "TAB1") == tab &&
                    FieldText(otp, "F") == family &&
                    OtpForm->FieldControl(QStringLiteral("OKLAD"))->Focused();
         }},
        {"the salary typed replaces the copied one", [] { X11::Type(QStringLiteral("12500")); },
         [] {
             return OtpForm->FieldControl(QStringLiteral("OKLAD"))->GetText() ==
                    QStringLiteral("12500");
         }},
        {"screenshot of the order", [] { Shot("keys-tab-next-field"); }, [] { return true; }},
        {"the tool bar's cancel drops it", [] { ClickToolButton(10); },
         [&] { return otp->GetState() == dsBrowse; }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    if (OtpForm) OtpForm->Close();
}

// A right click on the card's surname shows the usual menu in Ukrainian; its "Вставити" puts the
// copied surname there, and ✓ saves it.
TEST_F(KeysAndMenusX11, TheSurnamesMenuPastesASurnameThatIsSaved) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    const QString pasted = QStringLiteral("Ткаченко-Мар'янчук");
    QString tab;
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); }, MenuShown},
        {"return opens the cards", [] { MenuKeys("Return"); }, [] { return CardShown(); }, true},
        {"a right click on the surname shows the menu of a text field",
         [&] {
             tab = FieldText(DM->IBQuery, "TAB");
             Clipboard()->SetAsText(pasted);
             TDBEdit* e = CardForm->DBEdit1;
             QStringList a = X11MoveTo(e, 20, e->GetHeight() / 2);
             a << QStringLiteral("click") << QStringLiteral("3");
             X11Tool(a);
         },
         [] {
             return MenuWith(QStringLiteral("Скасувати")) && MenuWith(QStringLiteral("Вирізати")) &&
                    MenuWith(QStringLiteral("Копіювати")) && MenuWith(QStringLiteral("Вставити")) &&
                    MenuWith(QStringLiteral("Видалити")) &&
                    MenuWith(QStringLiteral("Виділити все"));
         }},
        {"screenshot of the menu", [] { Shot("keys-edit-menu"); }, [] { return true; }},
        {"its paste puts the surname in and begins the edit",
         [] { ClickMenuEntry(QStringLiteral("Вставити")); },
         [&] {
             return !MenuShown() && CardForm->DBEdit1->GetText() == pasted &&
                    DM->IBQuery->GetState() == dsEdit;
         }},
        {"screenshot of the pasted surname", [] { Shot("keys-edit-pasted"); }, [] { return true; }},
        {"✓ saves it", [] { ClickToolButton(9); },
         [&] {
             return DM->IBQuery->GetState() == dsBrowse &&
                    Scalar(QStringLiteral("select FAMILY from KADR where TAB = '%1'").arg(tab)) ==
                        pasted;
         }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    if (CardForm) CardForm->Close();
}

// Beside a stored sheet, "+" and the new sheet's fields filled by clicks and typing: saved as a
// second sheet, the first one left as it was.
TEST_F(KeysAndMenusX11, ANewSickLeaveSheetIsSavedBesideTheCurrentOne) {
    TProgramOnX11 program(20);
    ASSERT_TRUE(program.Started());
    DM->SetQueryLine(3, QString());
    DM->IBQuery->Open();
    DM->IBQuery->Last();
    const QString firstTab = FieldText(DM->IBQuery, "TAB");
    DM->IBQuery->Close();
    Sql(QStringLiteral("insert into HEALTH (HEL_TAB, HEL_NUM, HEL_F, HEL_VID, HEL_DAYS) values "
                       "('%1', 'А-1', 'Перший', 'шлункове', 3)")
            .arg(firstTab));
    TIBQuery* hel = DM->IBhel;
    QString secondTab;
    std::vector<TX11Step> steps = {
        {"alt+О drops the personnel menu", [] { MenuKeys("alt+Cyrillic_o"); }, MenuShown},
        {"down three times and return open the sheets", [] { MenuKeys("Down Down Down Return"); },
         [] {
             return HealthForm && HealthForm->GetHandle()->isVisible() && DM->IBhel->GetActive();
         }},
        {"a click on the stored sheet's row", [] { X11ClickAt(HealthForm->DBGridEh1, 60, 30); },
         [] {
             return HealthForm->DBGridEh1->Focused() &&
                    FieldText(DM->IBhel, "HEL_NUM") == QStringLiteral("А-1");
         }},
        {"a click on + begins a sheet in the number's combo", [] { ClickToolButton(5); },
         [&] { return hel->GetState() == dsInsert && HealthForm->RxDBLookupCombo1->Focused(); }},
        {"a click on the number drops its list, down and return take an employee",
         [] {
             X11ClickAt(HealthForm->RxDBLookupCombo1, 20, 10);
             X11::WaitFor([] { return ListShown(HealthForm->RxDBLookupCombo1); });
             MenuKeys("Down Return");
         },
         [&] {
             secondTab = FieldText(hel, "HEL_TAB");
             return hel->GetState() == dsInsert && !secondTab.isEmpty() &&
                    !FieldText(hel, "HEL_F").isEmpty();
         }},
        {"the sheet's number typed after a click",
         [] {
             FocusByClick(HealthForm->FieldControl(QStringLiteral("HEL_NUM")));
             X11::Type(QStringLiteral("Б-2"));
             X11::Key(QStringLiteral("Tab"));
         },
         [&] { return hel->GetState() == dsInsert && FieldText(hel, "HEL_NUM") == "Б-2"; }},
        {"the days typed after a click",
         [] {
             FocusByClick(HealthForm->FieldControl(QStringLiteral("HEL_DAYS")));
             X11::Type(QStringLiteral("6"));
             X11::Key(QStringLiteral("Tab"));
         },
         [&] { return hel->GetState() == dsInsert && FieldText(hel, "HEL_DAYS") == "6"; }},
        {"screenshot of the new sheet", [] { Shot("keys-second-sheet"); }, [] { return true; }},
        {"✓ saves it: two sheets, the first as it was", [] { ClickToolButton(9); },
         [&] {
             return hel->GetState() == dsBrowse && !hel->UpdatesPending() &&
                    Scalar(QStringLiteral("select count(*) from HEALTH")) == "2" &&
                    Scalar(QStringLiteral("select HEL_TAB || '/' || HEL_DAYS from HEALTH "
                                          "where HEL_NUM = 'А-1'")) == firstTab + "/3" &&
                    Scalar(QStringLiteral("select HEL_TAB || '/' || HEL_DAYS from HEALTH "
                                          "where HEL_NUM = 'Б-2'")) == secondTab + "/6";
         }},
        {"screenshot of the two sheets", [] { Shot("keys-two-sheets"); }, [] { return true; }},
    };
    EXPECT_EQ(RunX11Steps(steps), 0);
    if (HealthForm) HealthForm->Close();
}

// Tab from the first field of the settings reaches every control once, the staff grid's cells
// row by row included, then "OK" and "Скасувати", and comes back to the first field.
TEST_F(KeysAndMenusX11, TabWalksTheWholeSettingsDialog) {
    TProgramOnX11 program(0);
    ASSERT_TRUE(program.Started());
    TOpt2Form* f = Opt2Form;
    TStringGrid* g = f->SGrid;
    struct TStop {
        TWinControl* Control;
        int Col, Row; // the grid's cell, 0 elsewhere
        const char* Shot;
    };
    std::vector<TStop> stops = {
        {f->Edit4, 0, 0, nullptr}, {f->Edit1, 0, 0, nullptr}, {f->Edit5, 0, 0, nullptr}};
    for (int row = 1; row <= 5; ++row)
        for (int col = 1; col <= 2; ++col)
            stops.push_back({g, col, row, row == 1 && col == 2 ? "keys-settings-grid" : nullptr});
    for (const TStop& s : std::initializer_list<TStop>{{f->Radio2, 0, 0, nullptr},
                                                       {f->Edit6, 0, 0, nullptr},
                                                       {f->BitBtn1, 0, 0, "keys-settings-ok"},
                                                       {f->BitBtn2, 0, 0, "keys-settings-cancel"},
                                                       {f->Edit3, 0, 0, nullptr}})
        stops.push_back(s);
    std::vector<TX11Step> steps = {
        {"alt+С drops the service menu", [] { MenuKeys("alt+Cyrillic_es"); }, MenuShown},
        {"the settings open in their first field",
         [] { MenuKeys("Down Down Down Down Down Down Down Down Return"); },
         [f] { return ModalShown(f) && f->Edit3->Focused(); }},
        {"screenshot of the first field", [] { Shot("keys-settings-first"); }, [] { return true; }},
    };
    for (const TStop& s : stops) {
        steps.push_back({"Tab", [] { X11::Key(QStringLiteral("Tab")); },
                         [s, g] {
                             return KeyboardIn() == s.Control &&
                                    (s.Control != g ||
                                     (g->GetCol() == s.Col && g->GetRow() == s.Row));
                         }});
        if (s.Shot) steps.push_back({s.Shot, [s] { Shot(s.Shot); }, [] { return true; }});
    }
    steps.push_back(
        {"escape leaves the dialog",
         [f] { X11::KeyClosing(QStringLiteral("Escape"), [f] { return !f->GetVisible(); }); },
         [f] { return !f->GetVisible(); }});
    EXPECT_EQ(RunX11Steps(steps), 0);
}

} // namespace
