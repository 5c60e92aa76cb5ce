// Choices typed into every lookup of the program, as a user types them into the real windows:
// the first row of the list (in its own order) that begins with all the letters typed so far is
// chosen, whatever the case, with the Ukrainian letters and an apostrophe; letters after which
// no row begins so choose nothing, Tab and Return say so and keep the keyboard there. Each
// lookup is typed into with the keyboard brought there by a click, opened by a click on it, and
// reached by Shift+Tab from the control after it.
#include "AppFormsFixture.h"
#include "AppTestSupport.h"
#include "CardUnit.h"
#include "CmdrUnit.h"
#include "DBLookupEh.h"
#include "DMUnit.h"
#include "FillDb.h"
#include "GridInput.h"
#include "HealthUnit.h"
#include "KeyboardFocus.h"
#include "MainUnit.h"
#include "OtpUnit.h"
#include "PodrUnit.h"
#include "RXCtrls.h"
#include "RxLookup.h"
#include "SelUnit.h"
#include "varer.h"
#include "StdTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>

namespace {

// A key as the keyboard sends it: to the widget that has the focus.
void KeyToFocus(int QtKey, const QString& Text = QString(), Qt::KeyboardModifiers M = {}) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QKeyEvent down(QEvent::KeyPress, QtKey, M, Text);
    QCoreApplication::sendEvent(w, &down);
    if (QWidget* now = QApplication::focusWidget()) {
        QKeyEvent up(QEvent::KeyRelease, QtKey, M, Text);
        QCoreApplication::sendEvent(now, &up);
    }
    QApplication::processEvents();
}

QString FieldText(TDataSet* D, const char* Name) {
    return D->FieldByName(QString::fromLatin1(Name))->GetAsString();
}

void TypeToFocus(const QString& Text) {
    for (QChar c : Text)
        KeyToFocus(QtKeyOfChar(c), QString(c));
}

// The subdivisions, positions, groups and employees whose names begin with the letters that
// differ by a stroke (і ї, е є, г ґ), or hold an apostrophe early; the program's own
// directories around them.
class TypedChoicesTest : public AppFormsTest {
protected:
    void SetUp() override {
        AppFormsTest::SetUp();
        PrepareSettings();
        Start();
        FillDatabase(TEmployeeGenerator::Directories(), {});
        for (const char* s :
             {"insert into PODR (KODP, NAIPODR) values (91, 'Ґаражне господарство')",
              "insert into PODR (KODP, NAIPODR) values (92, 'Їдальня')",
              "insert into PODR (KODP, NAIPODR) values (93, 'Інструментальний цех')",
              "insert into PODR (KODP, NAIPODR) values (94, 'Єдиний розрахунковий центр')",
              "insert into PODR (KODP, NAIPODR) values (95, 'Об''єднаний склад')",
              "insert into PROF (CODPROF, NAMPROF) values ('9001', 'Ґрунтознавець')",
              "insert into PROF (CODPROF, NAMPROF) values ('9002', 'Єгер')",
              "insert into PROF (CODPROF, NAMPROF) values ('9003', 'Їздовий')",
              "insert into PROF (CODPROF, NAMPROF) values ('9004', 'Об''їждчик')",
              "insert into PGROUP (KODP_1, KODG, NAIGR) values (91, 911, 'Ґараж легкових машин')",
              "insert into PGROUP (KODP_1, KODG, NAIGR) values (91, 912, 'Їздова бригада')",
              "insert into PGROUP (KODP_1, KODG, NAIGR) values (91, 913, 'Об''їзна служба')"})
            Exec(QString::fromUtf8(s));
        const char* people[][4] = {
            {"00001", "Ґудзь", "Іван", "Ч"},      {"00002", "Єременко", "Олена", "Ж"},
            {"00003", "Іваненко", "Петро", "Ч"},  {"00004", "Їжакевич", "Ірина", "Ж"},
            {"00005", "Дем'яненко", "Ігор", "Ч"}, {"00006", "Павленко", "Оксана", "Ж"},
            {"00007", "Петрук", "Богдан", "Ч"},   {"00009", "Вовк", "Тарас", "Ч"},
            {"00014", "Гнатюк", "Зоряна", "Ж"},
        };
        for (const auto& p : people) {
            QString family = QString::fromUtf8(p[1]);
            family.replace(u'\'', QStringLiteral("''"));
            Exec(QStringLiteral("insert into KADR (TAB, FAMILY, NAME, PATR, SEX, BDATE, KODP_2, "
                                "KODG_2, CPROF, OKLAD) values ('%1', '%2', '%3', 'Петрович', "
                                "'%4', '1985-03-05', 91, 911, '9001', 9000)")
                     .arg(QString::fromUtf8(p[0]), family, QString::fromUtf8(p[2]),
                          QString::fromUtf8(p[3])));
            Exec(QStringLiteral("insert into NAZN (TAB2, NAZ_DATE, KODP_4, CPROF_3, OKLAD) "
                                "values ('%1', '2020-01-15', 91, '9001', 9000)")
                     .arg(QString::fromUtf8(p[0])));
            Exec(QStringLiteral("insert into KIDS (KID_TAB, KID_NAME, KID_DAT, KID_SEX) values "
                                "('%1', 'Марія', '2015-05-05', 'Ж')")
                     .arg(QString::fromUtf8(p[0])));
        }
        ui.Asked.clear();
        MainForm->Show();
    }
    void TearDown() override {
        for (TIBQuery* q : {DM->IBQuery, DM->IBnazn, DM->IBkids, DM->IBotp, DM->IBhel})
            if (q->GetActive() && q->GetState() != dsBrowse) q->Cancel();
        AppFormsTest::TearDown();
    }
    static void Open(TMenuItem* Item) {
        Item->Click();
        QApplication::processEvents();
        Application->DoIdle();
    }
};

// How the keyboard comes to a lookup and how its choice is taken.
enum TWay { wTyped, wClicked, wShiftTab };
const char* WayName(TWay W) {
    return W == wTyped ? "typed" : W == wClicked ? "opened by a click" : "after Shift+Tab";
}

// One lookup of the program: how the keyboard is put into it (In), into the control after it
// (Next, for Shift+Tab), how its list is opened by a click, whether the keyboard is in it, and
// the name it holds.
struct TLookupDriver {
    const char* Name;
    std::function<void()> In;
    std::function<void()> Next;
    std::function<void()> ClickOpen;
    std::function<bool()> Holds;
    std::function<QString()> Chosen;
    // Tab takes the choice where Return would only end a cell's edit (a grid's cells)
    bool TabTakes = true;
};

// What a Backspace after the letters leaves when they begin no row and the one letter left
// begins none either: the letters are forgotten, the name held before them stays.
const char* const Held = "(held)";

// Prefixes typed and the name they choose (empty: no row begins so); Back: the name chosen
// when a Backspace follows them (nullptr: the same row stays, as it does after every letter
// that began one; Held: the name held before the typing).
struct TTyped {
    const char* Typed;
    const char* Chosen;
    const char* Back = nullptr;
};

// What follows the letters typed before Tab or Return takes the choice: nothing, a Backspace,
// or Esc (which forgets the letters).
enum TThen { tNothing, tBackspace, tEsc };
const char* ThenName(TThen T) {
    return T == tNothing ? "" : T == tBackspace ? ", then Backspace" : ", then Esc";
}

// Runs every prefix in every way on one lookup; Reset puts the window back between them. Typed
// into the box, each prefix is also followed by a Backspace (the row stays chosen) and by Esc
// (the name held before the typing comes back, and nothing is asked).
void RunTable(std::vector<TScriptedInteraction::TAsked>& Asked, const TLookupDriver& L,
              const std::vector<TTyped>& Cases, const std::function<void()>& Reset) {
    for (TWay way : {wTyped, wClicked, wShiftTab}) {
        for (const TTyped& c : Cases) {
            for (TThen then : {tNothing, tBackspace, tEsc}) {
                if (then != tNothing && way != wTyped) continue;
                SCOPED_TRACE(std::string(L.Name) + ", " + WayName(way) + ": «" + c.Typed + "»" +
                             ThenName(then));
                Reset();
                if (way == wShiftTab) {
                    L.Next();
                    KeyToFocus(Qt::Key_Backtab, QString(), Qt::ShiftModifier);
                } else {
                    L.In();
                }
                ASSERT_TRUE(L.Holds()) << "the keyboard is elsewhere";
                if (way == wClicked) L.ClickOpen();
                const QString held = L.Chosen();
                Asked.clear();
                QString typed = QString::fromUtf8(c.Typed);
                TypeToFocus(typed);
                QString chosen = QString::fromUtf8(c.Chosen);
                bool refused = chosen.isEmpty();
                if (then == tBackspace) {
                    KeyToFocus(Qt::Key_Backspace, QStringLiteral("\b"));
                    typed.chop(1);
                    if (c.Back == Held) {
                        chosen = held;
                        refused = false;
                    } else if (c.Back) {
                        chosen = QString::fromUtf8(c.Back);
                        refused = chosen.isEmpty();
                    }
                } else if (then == tEsc) {
                    KeyToFocus(Qt::Key_Escape, QStringLiteral("\x1b"));
                    chosen = held;
                    refused = false;
                }
                const bool byReturn = way == wClicked || !L.TabTakes;
                KeyToFocus(byReturn ? Qt::Key_Return : Qt::Key_Tab,
                           byReturn ? QStringLiteral("\r") : QString());
                if (!refused) {
                    EXPECT_EQ(L.Chosen(), chosen);
                    EXPECT_TRUE(Asked.empty()) << Asked.front().Text.toStdString();
                } else {
                    // nothing taken: the name held stays, the user is told, the keyboard stays
                    EXPECT_EQ(L.Chosen(), held);
                    ASSERT_EQ(Asked.size(), 1u);
                    EXPECT_TRUE(Asked[0].Text.contains(QStringLiteral("немає жодного рядка, що "
                                                                      "починається з «%1»")
                                                           .arg(typed),
                                                       Qt::CaseInsensitive))
                        << Asked[0].Text.toStdString();
                    EXPECT_TRUE(L.Holds()) << (KeyboardIn() ? KeyboardIn()->GetName().toStdString()
                                                            : std::string("nothing"));
                }
            }
        }
    }
}

// The main window active again and the keyboard in C: a list read anew shows its wait window,
// which leaves no window active on the offscreen platform.
void FocusIn(TWinControl* C) {
    if (!QApplication::activeWindow()) {
        MainForm->GetHandle()->activateWindow();
        QApplication::processEvents();
    }
    C->SetFocus();
    QApplication::processEvents();
}

// A click in the middle of the drop-down button at a control's right edge.
void ClickArrow(TWinControl* C) {
    Click(C, C->GetClientWidth() - 6, C->GetClientHeight() / 2);
}

const std::vector<TTyped> SubdivisionCases = {
    {"ґ", "Ґаражне господарство"},
    {"ЇД", "Їдальня"},
    {"інс", "Інструментальний цех"},
    {"Єдин", "Єдиний розрахунковий центр"},
    {"об'є", "Об'єднаний склад"},
    {"Об’", "Об'єднаний склад"}, // the typographic apostrophe
    {"лаб", "Лабораторія"},
    {"тра", "Транспортна дільниця"},
    {"ц", "Цех № 1"},
    {"ла", "Лабораторія"},
    {"відділ п", "Відділ постачання"}, // Backspace keeps it, never "Відділ кадрів"
    {"Їх", "", "Їдальня"},
    {"ег", ""}, // е is not є
    {"ж", "", Held},
};
const std::vector<TTyped> PositionCases = {
    {"ґ", "Ґрунтознавець"},
    {"єГ", "Єгер"},
    {"їзд", "Їздовий"},
    {"інж", "Інженер"},
    {"Інсп", "Інспектор з кадрів"},
    {"об'ї", "Об'їждчик"},
    {"інженер-", "Інженер-технолог"}, // Backspace keeps it, never "Інженер"
    {"ег", "", "Економіст"},
    {"гр", "", "Головний бухгалтер"}, // г is not ґ
};

// The card's "Підрозділ", "Група" and "Посада" on "Дод.дані", and the list's "Підрозділ" filter.
TEST_F(TypedChoicesTest, TheCardsLookupsChooseWhatWasTyped) {
    Open(MainForm->N2);
    TCardForm* f = CardForm;
    ASSERT_NE(f, nullptr);
    f->PageControl1->SetActivePageIndex(1);
    Application->DoIdle();
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), QStringLiteral("00003"), {}));
    const auto reset = [] {
        if (DM->IBQuery->GetState() != dsBrowse) DM->IBQuery->Cancel();
    };
    const auto field = [f](const char* Name) {
        return static_cast<TWinControl*>(f->FieldControl(QString::fromLatin1(Name)));
    };
    TLookupDriver podr{"«Підрозділ»",
                       [=] { field("KODP_2")->SetFocus(); },
                       [=] { field("KODG_2")->SetFocus(); },
                       [=] { ClickArrow(f->DBLookupComboboxEh1); },
                       [=] { return f->DBLookupComboboxEh1->Focused(); },
                       [] { return FieldText(DM->IBQuery, "LOOK"); }};
    RunTable(ui.Asked, podr, SubdivisionCases, reset);
    TLookupDriver prof{"«Посада»",
                       [=] { field("CPROF")->SetFocus(); },
                       [=] { field("OKLAD")->SetFocus(); },
                       [=] { ClickArrow(f->ProfCombo); },
                       [=] { return f->ProfCombo->Focused(); },
                       [] { return FieldText(DM->IBQuery, "L_PROF"); }};
    RunTable(ui.Asked, prof, PositionCases, reset);
    TLookupDriver group{"«Група»",
                        [=] { field("KODG_2")->SetFocus(); },
                        [=] { field("CPROF")->SetFocus(); },
                        [=] { ClickArrow(f->GroupCombo); },
                        [=] { return f->GroupCombo->Focused(); },
                        [=] { return f->GroupCombo->GetText(); }};
    RunTable(ui.Asked, group,
             {{"ґа", "Ґараж легкових машин"},
              {"ЇЗ", "Їздова бригада"},
              {"об'", "Об'їзна служба"},
              {"Об'ї", "Об'їзна служба"},
              {"ґх", "", "Ґараж легкових машин"},
              {"га", ""}},
             reset);
    // the list's filter by subdivision
    f->RadioButton2->SetChecked(true);
    QApplication::processEvents();
    TLookupDriver filter{"the list's «Підрозділ»",
                         [=] { FocusIn(f->RxDBLookupCombo4); },
                         [=] { FocusIn(f->RadioButton4); },
                         [=] { ClickArrow(f->RxDBLookupCombo4); },
                         [=] { return f->RxDBLookupCombo4->Focused(); },
                         [=] { return f->RxDBLookupCombo4->GetText(); }};
    RunTable(ui.Asked, filter, SubdivisionCases, [] {});
}

// A click on the edit button a grid shows at the right of a cell.
void ClickCellButton(TDBGridEh* G, int Col) {
    const TRect r = G->CellRect(Col + 1, G->GetRow());
    Click(G, r.Right - 5, (r.Top + r.Bottom) / 2);
}

// The appointments' "Підрозділ" and "Посада" cells and the children's "Стать" (a list of keys).
TEST_F(TypedChoicesTest, TheGridsLookupCellsChooseWhatWasTyped) {
    Open(MainForm->N2);
    TCardForm* f = CardForm;
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), QStringLiteral("00003"), {}));
    const auto reset = [] {
        for (TIBQuery* q : {DM->IBnazn, DM->IBkids, DM->IBQuery})
            if (q->GetState() != dsBrowse) q->Cancel();
    };
    f->PageControl1->SetActivePageIndex(6);
    Application->DoIdle();
    TDBGridEh* nazn = f->DBGridEh3;
    ASSERT_NE(nazn, nullptr);
    const auto cell = [](TDBGridEh* G, int Col) {
        return [G, Col] {
            FocusIn(G);
            G->SetSelectedIndex(Col);
        };
    };
    const auto in = [](TDBGridEh* G, int Col) {
        return [G, Col] { return KeyboardIn() == G && G->GetSelectedIndex() == Col; };
    };
    TLookupDriver podr{"the appointment's «Підрозділ»",
                       cell(nazn, 1),
                       cell(nazn, 2),
                       [=] { ClickCellButton(nazn, 1); },
                       in(nazn, 1),
                       [] { return FieldText(DM->IBnazn, "L_KODP"); }};
    RunTable(ui.Asked, podr, SubdivisionCases, reset);
    TLookupDriver prof{"the appointment's «Посада»",
                       cell(nazn, 2),
                       cell(nazn, 3),
                       [=] { ClickCellButton(nazn, 2); },
                       in(nazn, 2),
                       [] { return FieldText(DM->IBnazn, "L_CPROF"); }};
    RunTable(ui.Asked, prof, PositionCases, reset);

    f->PageControl1->SetActivePageIndex(5);
    Application->DoIdle();
    TDBGridEh* kids = f->DBGridEh2;
    ASSERT_NE(kids, nullptr);
    TLookupDriver sex{"the child's «Стать»",
                      cell(kids, 2),
                      [=] { FocusIn(f->RadioButton1); },
                      [=] { ClickCellButton(kids, 2); },
                      in(kids, 2),
                      [] {
                          const QString key = FieldText(DM->IBkids, "KID_SEX");
                          return key == QStringLiteral("Ж")   ? QStringLiteral("Жіноча")
                                 : key == QStringLiteral("Ч") ? QStringLiteral("Чоловіча")
                                                              : key;
                      }};
    RunTable(ui.Asked, sex,
             {{"ч", "Чоловіча"}, {"Жін", "Жіноча"}, {"х", "", Held}, {"чж", "", "Чоловіча"}},
             reset);
}

// "Таб. №" of the leave and sick-leave windows, by number and by surname, in a new record: "0"
// chooses the first employee in the list's order, "09" nobody (an order was begun for Вовк).
TEST_F(TypedChoicesTest, TheEmployeesNumberChoosesByNumberAndSurname) {
    const std::vector<TTyped> cases = {
        {"0", "00009 Вовк"},           {"00005", "00005 Дем'яненко"},
        {"0001", "00014 Гнатюк"}, // Backspace keeps him, never "00009 Вовк" of "000"
        {"09", "", "00009 Вовк"},      {"ґу", "00001 Ґудзь"},
        {"є", "00002 Єременко"},       {"І", "00003 Іваненко"},
        {"ї", "00004 Їжакевич"},       {"дем'", "00005 Дем'яненко"},
        {"дем’я", "00005 Дем'яненко"}, {"п", "00006 Павленко"},
        {"Пе", "00007 Петрук"}, // Backspace keeps him, never Павленко of "П"
        {"їх", "", "00004 Їжакевич"},  {"ег", ""},
    };
    struct Window {
        const char* Name;
        TMenuItem* Item;
        std::function<TRecordForm*()> Form;
        std::function<TRxDBLookupCombo*()> Number;
        const char *Next, *Key, *Family;
        TIBQuery* Records;
    };
    const Window windows[] = {
        {"leave order's «Таб. №»", MainForm->N32, [] { return static_cast<TRecordForm*>(OtpForm); },
         [] { return OtpForm->RxDBLookupCombo1; }, "OKLAD", "TAB1", "F", DM->IBotp},
        {"sick-leave sheet's «Таб. №»", MainForm->N42,
         [] { return static_cast<TRecordForm*>(HealthForm); },
         [] { return HealthForm->RxDBLookupCombo1; }, "HEL_NUM", "HEL_TAB", "HEL_F", DM->IBhel},
    };
    for (const Window& w : windows) {
        Open(w.Item);
        TRecordForm* f = w.Form();
        ASSERT_NE(f, nullptr);
        TRxDBLookupCombo* number = w.Number();
        const auto reset = [&] {
            if (w.Records->GetState() != dsBrowse) w.Records->Cancel();
            FocusIn(number);
            DM->AInsert->Execute();
            QApplication::processEvents();
        };
        TLookupDriver d{
            w.Name,
            [&] { FocusIn(number); },
            [&] { FocusIn(f->FieldControl(QString::fromLatin1(w.Next))); },
            [&] { ClickArrow(number); },
            [&] { return number->Focused(); },
            [&] { return FieldText(w.Records, w.Key) + u' ' + FieldText(w.Records, w.Family); }};
        RunTable(ui.Asked, d, cases, reset);
        w.Records->Cancel();
        f->Close();
        QApplication::processEvents();
    }
}

// The business-trip dialog's employee, chosen by surname.
TEST_F(TypedChoicesTest, TheTripsEmployeeIsChosenBySurname) {
    bool ran = false;
    modal.Push([&](TCustomForm* F) {
        auto* c = static_cast<TCmdrForm*>(F);
        TRxDBLookupCombo* who = c->RxDBLookupCombo1;
        TLookupDriver d{"the trip's «Прізвище»",        [=] { FocusIn(who); },
                        [=] { FocusIn(c->BitBtn4); },   [=] { ClickArrow(who); },
                        [=] { return who->Focused(); }, [=] { return who->GetText(); }};
        RunTable(ui.Asked, d,
                 {{"ґ", "Ґудзь"},
                  {"ЄР", "Єременко"},
                  {"Ї", "Їжакевич"},
                  {"Д'", "", "Дем'яненко"},
                  {"дем'я", "Дем'яненко"},
                  {"пет", "Петрук"},
                  {"0", "", Held}},
                 [] {});
        ran = true;
        c->BitBtn1->Click();
    });
    MainForm->N55->Click();
    EXPECT_TRUE(ran);
}

// The query builder's "Підрозділ", "Група" and "Посада", and its list of columns, whose typed
// letters add up as well: "При" is never "Родинний стан", nor "Ок" "Категорія".
TEST_F(TypedChoicesTest, TheQueryBuildersLookupsAndColumnsChooseWhatWasTyped) {
    Open(MainForm->N34);
    TSelForm* f = SelForm;
    ASSERT_NE(f, nullptr);
    f->PageControl1->SetActivePageIndex(1);
    f->PageControl2->SetActivePageIndex(1);
    QApplication::processEvents();
    const auto rx = [](const char* Name, TRxDBLookupCombo* C, TWinControl* Next) {
        return TLookupDriver{Name,
                             [=] { FocusIn(C); },
                             [=] { FocusIn(Next); },
                             [=] { ClickArrow(C); },
                             [=] { return C->Focused(); },
                             [=] { return C->GetText(); }};
    };
    RunTable(ui.Asked, rx("the builder's «Підрозділ»", f->RxDBLookupCombo1, f->RxDBLookupCombo2),
             SubdivisionCases, [] {});
    RunTable(ui.Asked, rx("the builder's «Посада»", f->RxDBLookupCombo4, f->ComboBox11),
             PositionCases, [] {});
    // the groups of the subdivision chosen
    f->RxDBLookupCombo1->SetValue(QStringLiteral("91"));
    RunTable(ui.Asked, rx("the builder's «Група»", f->RxDBLookupCombo2, f->RBut1),
             {{"ґа", "Ґараж легкових машин"},
              {"ЇЗ", "Їздова бригада"},
              {"об'ї", "Об'їзна служба"},
              {"га", ""}},
             [] {});

    // the columns offered
    f->PageControl1->SetActivePageIndex(0);
    QApplication::processEvents();
    TTextListBox* list = f->SrcList;
    const auto chosen = [list] {
        const int i = list->GetItemIndex();
        return i < 0 ? QString() : list->GetItems()->Get(i);
    };
    struct Case {
        const char* Typed;
        const char* Chosen;
    };
    const Case cases[] = {{"при", "Придатність до військ. служби"},
                          {"Прич", "Причина звільнення"},
                          {"ок", "Оклад"},
                          {"Ід", "Ідент. код"},
                          {"чле", "Члени сім'ї"},
                          {"№", "№ свід. соц. страх."},
                          // what begins no column: the one chosen before the letters stays
                          {"Прх", nullptr}};
    for (TWay way : {wTyped, wClicked, wShiftTab}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("the columns, ") + WayName(way) + ": «" + c.Typed + "»");
            clock.Advance(3000); // a new search
            if (way == wShiftTab) {
                FocusIn(f->FindNextControl(list, true, true, false));
                KeyToFocus(Qt::Key_Backtab, QString(), Qt::ShiftModifier);
            } else {
                FocusIn(list);
            }
            ASSERT_TRUE(list->Focused());
            if (way == wClicked) Click(list, 10, 5);
            const QString held = chosen();
            TypeToFocus(QString::fromUtf8(c.Typed));
            EXPECT_EQ(chosen(), c.Chosen ? QString::fromUtf8(c.Chosen) : held);
        }
    }
}

// Answers questions as the script says, the keys of Meanwhile typed while each is up (into a
// modal window standing for the question, as the keyboard sends them there).
class TTypedWhileAsked : public TScriptedInteraction {
public:
    QString Meanwhile;
    int MessageBox(const QString& Text, const QString& Caption, int Flags) override {
        QDialog box(QApplication::activeWindow());
        box.setModal(true);
        box.show();
        QApplication::processEvents();
        for (QChar c : Meanwhile) {
            QKeyEvent down(QEvent::KeyPress, QtKeyOfChar(c), Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&box, &down);
            QKeyEvent up(QEvent::KeyRelease, QtKeyOfChar(c), Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&box, &up);
        }
        box.hide();
        return TScriptedInteraction::MessageBox(Text, Caption, Flags);
    }
};

// Type-to-search in the card's list with a change open: the first letter saves it, asking
// nothing, and the list goes on to the first surname beginning with all the letters ("Пет":
// Петрук, not Павленко of "П"). A save refused (a number another employee has) is told, the list
// stays on the record with the change, and the letters typed while the refusal is up go neither
// to its box nor to the list.
TEST_F(TypedChoicesTest, TypeToSearchSavesTheChangeFirstAndARefusalKeepsTheListWhereItWas) {
    struct Case {
        const char* What;
        bool Refused;
        const char* StandsOn; // the surname the list stands on afterwards
        const char* Stored;   // Іваненко's stored name afterwards
    };
    const Case cases[] = {
        {"saved", false, "Петрук", "Пилип"},
        {"refused", true, "Іваненко", "Петро"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Open(MainForm->N2);
        TCardForm* f = CardForm;
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), QStringLiteral("00003"), {}));
        DM->IBQuery->Edit();
        DM->IBQuery->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Пилип"));
        if (c.Refused)
            DM->IBQuery->FieldByName(QStringLiteral("TAB"))->SetAsString(QStringLiteral("00001"));
        TTypedWhileAsked asking;
        TUserInteractionSwap swapped(&asking);
        asking.Meanwhile = QStringLiteral("ет");
        FocusIn(f->DBGridEh1);
        TypeKeys(f->DBGridEh1, QStringLiteral("П"));
        if (c.Refused) {
            ASSERT_EQ(asking.Asked.size(), 1u);
            EXPECT_EQ(asking.Asked[0].Text, QStringLiteral("Такий табельний номер вже існує."));
        } else {
            EXPECT_TRUE(asking.Asked.empty()) << asking.Asked[0].Text.toStdString();
            TypeKeys(f->DBGridEh1, QStringLiteral("ет"));
        }
        EXPECT_EQ(FieldText(DM->IBQuery, "FAMILY"), QString::fromUtf8(c.StandsOn));
        if (c.Refused) {
            EXPECT_EQ(FieldText(DM->IBQuery, "NAME"), QStringLiteral("Пилип"));
            EXPECT_TRUE(DM->IBQuery->UpdatesPending());
            DM->DiscardUnit(DM->UnitOf(DM->IBQuery));
        } else {
            EXPECT_EQ(DM->IBQuery->GetState(), dsBrowse);
        }
        EXPECT_EQ(
            ReadElsewhere(DbPath(), QStringLiteral("select NAME from KADR where TAB='00003'")),
            QString::fromUtf8(c.Stored));
        f->Close();
        QApplication::processEvents();
        ExecElsewhere(DbPath(), QStringLiteral("update KADR set NAME = 'Петро' where TAB='00003'"));
    }
}

// Esc that takes back all that was typed leaves the record as it was: no edit left over, and
// moving on asks nothing. A change written before (the surname, left by Tab) stays, in edit.
TEST_F(TypedChoicesTest, EscThatTakesBackAllThatWasTypedLeavesTheRecordAsItWas) {
    Open(MainForm->N2);
    TCardForm* f = CardForm;
    ASSERT_NE(f, nullptr);
    const auto field = [f](const char* Name) {
        return static_cast<TWinControl*>(f->FieldControl(QString::fromLatin1(Name)));
    };
    struct Case {
        const char* What;
        int Page;
        std::function<void()> In;
        const char* Typed;
        TIBQuery* Records;
    };
    const Case cases[] = {
        {"the surname", 0, [&] { FocusIn(field("FAMILY")); }, "х", DM->IBQuery},
        {"the birth date", 0, [&] { FocusIn(field("BDATE")); }, "1", DM->IBQuery},
        {"the subdivision", 1, [&] { FocusIn(field("KODP_2")); }, "Лаб", DM->IBQuery},
        {"the appointment's salary", 6,
         [&] {
             FocusIn(f->DBGridEh3);
             f->DBGridEh3->SetSelectedIndex(6);
         },
         "5", DM->IBnazn},
        {"the child's name", 5,
         [&] {
             FocusIn(f->DBGridEh2);
             f->DBGridEh2->SetSelectedIndex(0);
         },
         "а", DM->IBkids},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), QStringLiteral("00003"), {}));
        f->PageControl1->SetActivePageIndex(c.Page);
        Application->DoIdle();
        c.In();
        TypeToFocus(QString::fromUtf8(c.Typed));
        ASSERT_NE(c.Records->GetState(), dsBrowse);
        KeyToFocus(Qt::Key_Escape, QStringLiteral("\x1b"));
        EXPECT_EQ(c.Records->GetState(), dsBrowse);
        ui.Asked.clear();
        DM->IBQuery->Next();
        EXPECT_TRUE(ui.Asked.empty()) << ui.Asked.front().Text.toStdString();
    }
    // the surname changed and left: Esc in the name takes back the name only
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), QStringLiteral("00003"), {}));
    f->PageControl1->SetActivePageIndex(0);
    FocusIn(field("FAMILY"));
    KeyToFocus(Qt::Key_End);
    TypeToFocus(QStringLiteral("ук"));
    KeyToFocus(Qt::Key_Tab);
    TypeToFocus(QStringLiteral("х"));
    KeyToFocus(Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_EQ(DM->IBQuery->GetState(), dsEdit);
    EXPECT_EQ(FieldText(DM->IBQuery, "FAMILY"), QStringLiteral("Іваненкоук"));
    DM->IBQuery->Cancel();
}

// A count or a sum typed below nothing is refused as the field is left, named by its caption,
// and the keyboard stays; the record keeps its value: the card's "Кількість" днів of leave, an
// appointment's salary in its cell, a leave order's days.
TEST_F(TypedChoicesTest, ACountOrASumBelowNothingIsRefusedAsItIsTyped) {
    Open(MainForm->N2);
    TCardForm* f = CardForm;
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), QStringLiteral("00003"), {}));
    struct Case {
        const char* What;
        int Page;
        std::function<void()> In;
        TDataSet* Records;
        const char* Field;
        const char* Message;
    };
    const auto field = [f](const char* Name) {
        return static_cast<TWinControl*>(f->FieldControl(QString::fromLatin1(Name)));
    };
    const Case cases[] = {
        {"the days of leave", 11, [&] { FocusIn(field("OTPCNT")); }, DM->IBQuery, "OTPCNT",
         "Поле «Кількість» не приймає від'ємних чисел, а введено -1."},
        {"the appointment's salary", 6,
         [&] {
             FocusIn(f->DBGridEh3);
             f->DBGridEh3->SetSelectedIndex(6);
         },
         DM->IBnazn, "OKLAD", "Поле «Оклад» не приймає від'ємних чисел, а введено -1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        f->PageControl1->SetActivePageIndex(c.Page);
        Application->DoIdle();
        c.In();
        const QString held = FieldText(c.Records, c.Field);
        ui.Asked.clear();
        TypeToFocus(QStringLiteral("-1"));
        KeyToFocus(Qt::Key_Tab);
        ASSERT_EQ(ui.Asked.size(), 1u);
        EXPECT_EQ(ui.Asked[0].Text.toStdString(), c.Message);
        EXPECT_EQ(FieldText(c.Records, c.Field), held);
        KeyToFocus(Qt::Key_Escape, QStringLiteral("\x1b"));
        for (TIBQuery* q : {DM->IBQuery, DM->IBnazn})
            if (q->GetState() != dsBrowse) q->Cancel();
    }
    f->Close();
    QApplication::processEvents();
    // a leave order's days, in a new order
    Open(MainForm->N32);
    ASSERT_NE(OtpForm, nullptr);
    FocusIn(OtpForm->RxDBLookupCombo1);
    DM->AInsert->Execute();
    OtpForm->PageControl1->SetActivePageIndex(1);
    QApplication::processEvents();
    FocusIn(OtpForm->FieldControl(QStringLiteral("DOD_D")));
    ui.Asked.clear();
    TypeToFocus(QStringLiteral("-2"));
    KeyToFocus(Qt::Key_Tab);
    ASSERT_EQ(ui.Asked.size(), 1u);
    EXPECT_TRUE(ui.Asked[0].Text.contains(QStringLiteral("не приймає від'ємних чисел, а введено "
                                                         "-2")))
        << ui.Asked[0].Text.toStdString();
    EXPECT_TRUE(OtpForm->FieldControl(QStringLiteral("DOD_D"))->Focused());
    DM->IBotp->Cancel();
    OtpForm->Close();
    QApplication::processEvents();
}

// The business-trip dialog opens at its first field on the list's first employee, wherever it
// was left and whoever was chosen the time before; the query builder opens in its columns, not
// in the date at its bottom.
TEST_F(TypedChoicesTest, TheTripDialogAndTheQueryBuilderOpenAtTheirFirstField) {
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        QString startedIn, startedOn;
        modal.Push([&](TCustomForm* F) {
            auto* c = static_cast<TCmdrForm*>(F);
            TWinControl* k = KeyboardIn();
            startedIn = k ? k->GetName() : QString();
            startedOn = c->RxDBLookupCombo1->GetText();
            // another employee chosen, the keyboard left in the destination
            FocusIn(c->RxDBLookupCombo1);
            TypeToFocus(QStringLiteral("пет"));
            KeyToFocus(Qt::Key_Return, QStringLiteral("\r"));
            FocusIn(c->Edit1);
            c->BitBtn1->Click();
        });
        MainForm->N55->Click();
        EXPECT_EQ(startedIn, QStringLiteral("Edit2"));
        EXPECT_EQ(startedOn, QStringLiteral("Вовк"));
    }
    Open(MainForm->N34);
    ASSERT_NE(SelForm, nullptr);
    EXPECT_EQ(KeyboardIn(), SelForm->SrcList);
}

// A key as the keyboard sends it: to the widget that has the focus, else to the active window.
void KeyToKeyboard(int QtKey, const QString& Text = QString()) {
    QWidget* w = QApplication::focusWidget();
    if (!w) w = QApplication::activeWindow();
    ASSERT_NE(w, nullptr);
    QKeyEvent down(QEvent::KeyPress, QtKey, Qt::NoModifier, Text);
    QCoreApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, QtKey, Qt::NoModifier, Text);
    QCoreApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : w, &up);
    QApplication::processEvents();
}

// A click on a window's background, then "в" (the letter of "Вихід") and Return (which would
// run "Закрити вікно"): no menu drops, the window stays with what it holds, and the keyboard is
// in one of its controls.
TEST_F(TypedChoicesTest, ABareLetterOnAWindowsBackgroundRunsNoMenu) {
    // the main window's menus dropped (a menu of the window's own, its default button's on
    // Return, is no stray key)
    int dropped = 0;
    TPopupRunner before = SetPopupRunner([&](TPopupMenu* M, TPoint) -> TMenuItem* {
        TMenuItem* items = M->GetItems();
        if (items->GetCount() > 0 && items->GetItems(0)->GetOwner() == MainForm) ++dropped;
        return nullptr;
    });
    struct Case {
        const char* What;
        TMenuItem* Item;
        std::function<TCustomForm*()> Form;
        std::function<TWinControl*()> Background;
    };
    const Case cases[] = {
        {"the query builder's panel", MainForm->N34,
         [] { return static_cast<TCustomForm*>(SelForm); },
         [] {
             return static_cast<TWinControl*>(SelForm->FindComponent(QStringLiteral("Panel1")));
         }},
        {"the card's page", MainForm->N2, [] { return static_cast<TCustomForm*>(CardForm); },
         [] { return static_cast<TWinControl*>(CardForm->PageControl1->GetActivePage()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Open(c.Item);
        TCustomForm* f = c.Form();
        ASSERT_NE(f, nullptr);
        TWinControl* back = c.Background();
        ASSERT_NE(back, nullptr);
        const int x = back->GetClientWidth() - 3, y = back->GetClientHeight() - 3;
        ASSERT_EQ(back->ControlAtPos(TPoint{x, y}, true, true), nullptr) << "not the background";
        Click(back, x, y);
        QApplication::processEvents();
        KeyToKeyboard(QtKeyOfChar(u'в'), QStringLiteral("в"));
        KeyToKeyboard(Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_EQ(dropped, 0);
        ASSERT_EQ(c.Form(), f) << "the window was closed";
        TWinControl* k = KeyboardIn();
        ASSERT_NE(k, nullptr);
        EXPECT_NE(k, static_cast<TWinControl*>(f));
        EXPECT_EQ(GetParentForm(k), f) << k->GetName().toStdString();
        f->Close();
        QApplication::processEvents();
    }
    SetPopupRunner(before);
}

// Letters that begin no subdivision, then Tab: refused, and the card is as it was: not in edit,
// its subdivision and group the same, and moving on asks nothing.
TEST_F(TypedChoicesTest, LettersThatBeginNoRowLeaveTheCardAsItWas) {
    Open(MainForm->N2);
    TCardForm* f = CardForm;
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), QStringLiteral("00003"), {}));
    f->PageControl1->SetActivePageIndex(1);
    Application->DoIdle();
    const QString podr = FieldText(DM->IBQuery, "KODP_2"), group = FieldText(DM->IBQuery, "KODG_2"),
                  shown = FieldText(DM->IBQuery, "LOOK");
    FocusIn(f->DBLookupComboboxEh1);
    ui.Asked.clear();
    TypeToFocus(QStringLiteral("Вщ"));
    KeyToFocus(Qt::Key_Tab);
    ASSERT_EQ(ui.Asked.size(), 1u);
    EXPECT_TRUE(f->DBLookupComboboxEh1->Focused());
    EXPECT_EQ(DM->IBQuery->GetState(), dsBrowse);
    EXPECT_EQ(FieldText(DM->IBQuery, "KODP_2"), podr);
    EXPECT_EQ(FieldText(DM->IBQuery, "KODG_2"), group);
    EXPECT_EQ(FieldText(DM->IBQuery, "LOOK"), shown);
    ui.Asked.clear();
    DM->IBQuery->Next();
    EXPECT_TRUE(ui.Asked.empty()) << ui.Asked.front().Text.toStdString();
}

// Esc in the trip dialog over a date half typed: what the settings kept stays, and the next
// showing opens with it, asking nothing.
TEST_F(TypedChoicesTest, EscOverAHalfTypedTripDateKeepsTheDateKept) {
    ComndDatZ = QStringLiteral("13.01.2025");
    modal.Push([](TCustomForm* F) {
        auto* c = static_cast<TCmdrForm*>(F);
        FocusIn(c->DateEdit2);
        KeyToFocus(Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
        TypeToFocus(QStringLiteral("31.02.2025"));
        for (int i = 0; i < 2 && F->GetVisible(); ++i)
            KeyToFocus(Qt::Key_Escape, QStringLiteral("\x1b"));
        if (F->GetVisible()) F->Close();
    });
    MainForm->N55->Click();
    EXPECT_EQ(modal.Pending(), 0);
    EXPECT_EQ(ComndDatZ, QStringLiteral("13.01.2025"));
    ui.Asked.clear();
    QString shown;
    modal.Push([&](TCustomForm* F) {
        shown = static_cast<TCmdrForm*>(F)->DateEdit2->GetText();
        static_cast<TCmdrForm*>(F)->BitBtn1->Click();
    });
    MainForm->N55->Click();
    EXPECT_EQ(shown, QStringLiteral("13.01.2025"));
    EXPECT_TRUE(ui.Asked.empty()) << ui.Asked.front().Text.toStdString();
}

// Esc in the leave order's "Таб. №" after an employee was chosen and Tab went on and came back
// keeps the employee and all that was copied from the card.
TEST_F(TypedChoicesTest, EscInTheLeaveOrdersNumberKeepsTheEmployeeChosen) {
    Open(MainForm->N32);
    ASSERT_NE(OtpForm, nullptr);
    TRxDBLookupCombo* number = OtpForm->RxDBLookupCombo1;
    FocusIn(number);
    DM->AInsert->Execute();
    QApplication::processEvents();
    FocusIn(number);
    TypeToFocus(QStringLiteral("пет"));
    KeyToFocus(Qt::Key_Tab);
    KeyToFocus(Qt::Key_Backtab, QString(), Qt::ShiftModifier);
    ASSERT_TRUE(number->Focused());
    KeyToFocus(Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_EQ(FieldText(DM->IBotp, "TAB1"), QStringLiteral("00007"));
    EXPECT_EQ(FieldText(DM->IBotp, "F"), QStringLiteral("Петрук"));
    EXPECT_FALSE(FieldText(DM->IBotp, "OKLAD").isEmpty());
    DM->IBotp->Cancel();
    OtpForm->Close();
    QApplication::processEvents();
}

// Down past a subdivision's last group begins a new group in "Назва групи" (its code is given),
// so a name typed at once goes there.
TEST_F(TypedChoicesTest, ANewGroupBeginsInItsNameAndANameTypedAtOnceGoesThere) {
    Open(MainForm->N24);
    ASSERT_NE(PodrForm, nullptr);
    ASSERT_TRUE(DM->IBpodr->Locate(QStringLiteral("KODP"), Variant(91), {}));
    TDBGridEh* groups = PodrForm->DBGridEh2;
    FocusIn(groups);
    DM->IBgroup->Last();
    KeyToFocus(Qt::Key_Down);
    QApplication::processEvents();
    ASSERT_EQ(DM->IBgroup->GetState(), dsInsert);
    EXPECT_EQ(groups->GetSelectedIndex(), 1);
    TypeToFocus(QStringLiteral("Нова"));
    KeyToFocus(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(FieldText(DM->IBgroup, "NAIGR"), QStringLiteral("Нова"));
    if (DM->IBgroup->GetState() != dsBrowse) DM->IBgroup->Cancel();
}

// Ctrl+V over the surname, then Ctrl+Z back to the stored surname: no change is left, and
// moving on asks nothing.
TEST_F(TypedChoicesTest, APasteUndoneLeavesNoChange) {
    Open(MainForm->N2);
    TCardForm* f = CardForm;
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), QStringLiteral("00003"), {}));
    f->PageControl1->SetActivePageIndex(0);
    Application->DoIdle();
    FocusIn(static_cast<TWinControl*>(f->FieldControl(QStringLiteral("FAMILY"))));
    QApplication::clipboard()->setText(QStringLiteral("Петренко"));
    KeyToFocus(Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
    KeyToFocus(Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
    ASSERT_EQ(DM->IBQuery->GetState(), dsEdit);
    KeyToFocus(Qt::Key_Z, QString(QChar(26)), Qt::ControlModifier);
    EXPECT_EQ(f->FieldControl(QStringLiteral("FAMILY"))->GetText(), QStringLiteral("Іваненко"));
    EXPECT_EQ(DM->IBQuery->GetState(), dsBrowse);
    ui.Asked.clear();
    DM->IBQuery->Next();
    EXPECT_TRUE(ui.Asked.empty()) << ui.Asked.front().Text.toStdString();
}

} // namespace
