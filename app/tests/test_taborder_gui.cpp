// Tab through every window of the program, as a user does with real key presses: each control
// that takes the keyboard is reached once, in the order the window shows them (row by row; the
// card and the query builder's extra data in their columns), and Tab always comes back to where
// it began: no control keeps it; Shift+Tab walks it backwards. The table of every window gives
// the presses each control takes to cross: one, but for a list whose cells are typed into, whose
// editable columns Tab walks before it goes on (a list only read, the card's employees, is one
// press: the arrows move within it).
#include "AppFormsFixture.h"
#include "CalUnit.h"
#include "CardUnit.h"
#include "CmdrUnit.h"
#include "DBCtrls.h"
#include "DMUnit.h"
#include "DepartUnit.h"
#include "Grids.h"
#include "HealthUnit.h"
#include "KeyboardFocus.h"
#include "MainUnit.h"
#include "Opt2Unit.h"
#include "OtpUnit.h"
#include "PodrUnit.h"
#include "ProfUnit.h"
#include "ReportDlgs.h"
#include "SelUnit.h"
#include "varer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <set>

namespace {

// A control by its name, else by its field, else by its text.
QString Describe(TWinControl* C) {
    if (!C) return QStringLiteral("<none>");
    if (!C->GetName().isEmpty()) return C->GetName();
    if (auto* l = reinterpret_cast<TDataLink*>(C->Perform(CM_GETDATALINK, 0, 0)))
        if (auto* f = dynamic_cast<TFieldDataLink*>(l)) return f->GetFieldName();
    return QStringLiteral("'") + C->GetText() + QStringLiteral("'");
}

void PressTab(bool Backward = false) {
    QWidget* w = GetFocus();
    const int key = Backward ? Qt::Key_Backtab : Qt::Key_Tab;
    const Qt::KeyboardModifiers mods = Backward ? Qt::ShiftModifier : Qt::NoModifier;
    QKeyEvent down(QEvent::KeyPress, key, mods, QStringLiteral("\t"));
    QCoreApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, QStringLiteral("\t"));
    if (GetFocus()) QCoreApplication::sendEvent(GetFocus(), &up);
    QApplication::processEvents();
}

struct TWalk {
    QStringList Stops;        // the controls reached, a grid once however many columns Tab walked
    std::vector<int> Presses; // the presses of Tab each stop took to cross
    bool Back = false;        // Tab came back to the first control
    QStringList Missed;       // controls that take the keyboard by Tab and were not reached
    // The stops with what each cost: "Name" for one press, "Name:N" for N.
    QStringList Costs() const {
        QStringList out;
        for (int i = 0; i < Stops.size(); ++i)
            out << (Presses[size_t(i)] == 1
                        ? Stops[i]
                        : Stops[i] + u':' + QString::number(Presses[size_t(i)]));
        return out;
    }
};

// Tab (Shift+Tab when Backward) from the window's first control until the keyboard is back
// there (at most 400 presses).
TWalk Walk(TCustomForm* F, bool Backward = false) {
    TWalk w;
    TWinControl* first = F->FindNextControl(nullptr, true, true, false);
    if (!first) return w;
    first->SetFocus();
    QApplication::processEvents();
    first = KeyboardIn();
    std::set<TWinControl*> reached;
    TWinControl* c = first;
    bool left = false;
    for (int i = 0; i < 400 && c; ++i) {
        reached.insert(c);
        if (w.Stops.isEmpty() || w.Stops.back() != Describe(c)) {
            w.Stops << Describe(c);
            w.Presses.push_back(0);
        }
        ++w.Presses.back();
        PressTab(Backward);
        TWinControl* next = KeyboardIn();
        // a window whose only stop is a list: Tab from its last column stays in it
        if (next == c && next == first && !left && w.Stops.size() == 1 &&
            F->FindNextControl(first, true, true, false) == first) {
            left = true;
        }
        left = left || next != first;
        c = next;
        if (c == first && left) {
            w.Back = true;
            break;
        }
    }
    std::vector<TWinControl*> all;
    F->GetTabOrderList(all);
    for (TWinControl* x : all)
        if (x->CanFocus() && x->GetTabStop() && !reached.count(x) &&
            !(x->GetParent() && dynamic_cast<TCustomRadioGroup*>(x->GetParent())))
            w.Missed << Describe(x);
    return w;
}

class TabOrderTest : public AppFormsTest {
protected:
    void SetUp() override {
        AppFormsTest::SetUp();
        PrepareSettings();
        Start();
        MainForm->Show();
        QApplication::processEvents();
    }
    // Walks a window and checks the stops against the order expected.
    // Walks a window with Tab and with Shift+Tab: the stops in their order, each with the
    // presses it takes to cross ("Name:N" where a list takes N, one press otherwise), the same
    // backwards.
    static void Check(TCustomForm* F, const QStringList& Expected) {
        ASSERT_NE(F, nullptr);
        const TWalk w = Walk(F);
        EXPECT_TRUE(w.Back) << "Tab did not come back: " << w.Stops.join(u' ').toStdString();
        EXPECT_EQ(w.Costs().join(u' ').toStdString(), Expected.join(u' ').toStdString());
        EXPECT_TRUE(w.Missed.isEmpty()) << "never reached: " << w.Missed.join(u' ').toStdString();
        if (Expected.size() < 2) return;
        // (the first stop, where the walk begins, counts only the presses that leave it)
        const TWalk back = Walk(F, true);
        QStringList reversed{Expected.front().section(u':', 0, 0)};
        for (int i = int(Expected.size()) - 1; i > 0; --i)
            reversed << Expected[i];
        QStringList backCosts = back.Costs();
        if (!backCosts.isEmpty()) backCosts.front() = backCosts.front().section(u':', 0, 0);
        EXPECT_EQ(backCosts.join(u' ').toStdString(), reversed.join(u' ').toStdString())
            << "with Shift+Tab";
    }
    static void OpenModule(TMenuItem* Item) {
        Item->Click();
        QApplication::processEvents();
    }
    static void CloseModule(TCustomForm* F) {
        if (!F) return;
        F->Close();
        QApplication::processEvents();
    }
};

QStringList Words(const char* Text) {
    return QString::fromLatin1(Text).split(u' ', Qt::SkipEmptyParts);
}

// The card: the documents button, the tabs, the page's fields column by column, the list's
// filters and the list, for each of the twelve pages.
TEST_F(TabOrderTest, TheCardsPagesAndItsList) {
    const char* const pages[12] = {
        "DBEdit1 NAME PATR TAB ID SEX BDATE BPLACE WOWORK WOWORK1 WORK_MES LPWORK WHYLEAVE "
        "ENDDATE DBImage1",
        "DBLookupComboboxEh1 GroupCombo ProfCombo OKLAD NKAT ROZRAD KLAS HdepCombo KAT SHTAT "
        "NAPR PENS PENSP UDOST SOCSTRAH POLEADD",
        "WWORK PRJ_NOM PRJ_DNAK PRJ_ISP PRJ_SROK PRJ_RAB PRJ_UMOV PRJ_PRIM NOVO ENDEND UVL_NOM "
        "UVL_DNAK UVL_NOTW UVL_KOMP WHYWHY UVL_WHY",
        "PASP WHOOUT OUTDATE ADRHOME TEL",
        "EDUC GALUZ NAMEHSHC ENDHDATE NAMETEX ENDTDATE NAMEPTU ENDPDATE TEDUC DIPPROF DIPQUAL "
        "NUMDIP",
        "STATFAM MEMBFAM DBGridEh2:3",
        "DBGridEh3:9",
        "V_GROUP V_KAT V_ZVAN V_SOSTAV V_SPEZ V_PRIG V_OFF V_VKOM V_ADR V_NOMVB V_SPO V_NBLN "
        "V_SLZ V_SLPO V_MOB V_NZSU V_DATVB V_DATRVK V_PRIZ DBRadioGroup1",
        "GRINV TERMINV WHYINV NUMSER WHOSER",
        "CH_KAT CH_NOM CH_DATE CH_WHO",
        "WIN DATEWIN",
        "OTPDATE OTPSTR OTPCNT OTPDATE1 OTPSTR1 OTPCNT1",
    };
    OpenModule(MainForm->N2);
    for (int p = 0; p < 12; ++p) {
        SCOPED_TRACE(p);
        CardForm->PageControl1->SetActivePageIndex(p);
        // the filters: the chosen of each pair of radio buttons, then the date (the subdivision
        // chooser is off while "Усі підрозділи" is chosen)
        Check(CardForm, Words("BitBtn3 PageControl1") + Words(pages[p]) +
                            Words("RadioButton1 RadioButton4 DateEd DBGridEh1"));
    }
    CloseModule(CardForm);
}

// The record windows, the directories and the query builder's pages.
TEST_F(TabOrderTest, TheModuleWindows) {
    struct Case {
        const char* What;
        TMenuItem* Item;
        std::function<TCustomForm*()> Form;
        std::function<void()> Prepare;
        const char* Expected;
    };
    const Case cases[] = {
        {"leave orders", MainForm->N32, [] { return OtpForm; }, [] {},
         "BitBtn1 BitBtn2 PageControl1 DBDateEdit1 DBEdit1 RxDBLookupCombo1 DBEdit6 DBComboBox1 "
         "DBDateEdit2 DBDateEdit3 DBEdit7 DBDateEdit4 DBDateEdit5 DBEdit10 DBGridEh1"},
        {"leave orders' extra leaves", MainForm->N32, [] { return OtpForm; },
         [] { OtpForm->PageControl1->SetActivePageIndex(1); },
         "BitBtn1 BitBtn2 PageControl1 NDOD_D DOD_D M_DOD SKID_D M_SKID SMEN_D M_SMEN STAJ_D "
         "M_STAJ CHILD_D M_CHILD NORM_D M_NORM NINVD INVD M_INVD NINVV INVV M_INVV DBGridEh1"},
        {"sick-leave sheets", MainForm->N42, [] { return HealthForm; }, [] {},
         "BitBtn1 BitBtn2 BitBtn3 RxDBLookupCombo1 DBEdit1 DBComboBox1 DBDateEdit1 DBDateEdit2 "
         "DBEdit8 DBEdit9 DBDateEdit3 DBGridEh1:10"},
        {"subdivisions and their groups", MainForm->N24, [] { return PodrForm; }, [] {},
         "DBGridEh1:2 DBGridEh2:2"},
        {"positions", MainForm->N25, [] { return ProfForm; }, [] {}, "DBEdit1 DBEdit2 DBGridEh1"},
        {"productions", MainForm->N46, [] { return DepartForm; }, [] {}, "DBGridEh1"},
        {"query builder: columns", MainForm->N34, [] { return SelForm; }, [] {},
         "PageControl1 SrcList IncAllBtn DstList DateEdit1 BitBtn1"},
        {"query builder: main filters", MainForm->N34, [] { return SelForm; },
         [] { SelForm->PageControl1->SetActivePageIndex(1); },
         "PageControl1 PageControl2 Edit2 Edit3 Edit4 Edit5 Edit6 ComboBox7 Edit7 Edit8 "
         "ComboBox17 DateEdit2 DateEdit3 DateEdit4 DateEdit5 DateEdit1 BitBtn1"},
        {"query builder: extra filters", MainForm->N34, [] { return SelForm; },
         [] {
             SelForm->PageControl1->SetActivePageIndex(1);
             SelForm->PageControl2->SetActivePageIndex(1);
         },
         "PageControl1 PageControl2 RxDBLookupCombo1 RxDBLookupCombo2 RBut1 RxDBLookupCombo4 "
         "ComboBox11 ComboBox12 ComboBox13 ComboBox1 ComboBox4 ComboBox10 ComboBox2 CheckBox1 "
         "ComboBox18 CheckBox3 CheckBox7 CheckBox8 DateEdit1 BitBtn1"},
        {"query builder: document", MainForm->N34, [] { return SelForm; },
         [] { SelForm->PageControl1->SetActivePageIndex(2); },
         "PageControl1 Edit1 Radio1 DateEdit1 BitBtn1"},
        {"query builder: result", MainForm->N34, [] { return SelForm; },
         [] { SelForm->PageControl1->SetActivePageIndex(3); },
         "PageControl1 ResultGrid DateEdit1 BitBtn1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        OpenModule(c.Item);
        c.Prepare();
        Check(c.Form(), Words(c.Expected));
        CloseModule(c.Form());
    }
}

// The dialogs, the calendar's month grids and the settings' staff grid among them.
TEST_F(TabOrderTest, TheDialogs) {
    struct Case {
        TForm* Form;
        const char* Expected;
    };
    const Case cases[] = {
        {Opt2Form, "Edit3 Edit4 Edit1 Edit5 SGrid:10 Radio2 Edit6 BitBtn1 BitBtn2"},
        {CmdrForm, "Edit2 Edit5 DateEdit1 RxDBLookupCombo1 BitBtn4 Edit1 Edit7 Edit8 Edit9 Edit3 "
                   "Edit4 DateEdit2 DateEdit3 Edit6 Edit10 SpMem BitBtn5 BitBtn3 BitBtn2 BitBtn1"},
        {CalForm, "Grid1 Grid2 Grid3 Grid4 Grid5 Grid6 Grid7 Grid8 Grid9 Grid10 Grid11 Grid12"},
        {TimeForm, "DateEdit1 BitBtn1 BitBtn2"},
        {PeriodForm, "DateEdit1 DateEdit2 BitBtn1 BitBtn2"},
        {QuetForm, "ComboBox1 SpinEdit1 BitBtn1"},
        {UdostForm, "Edit1 Edit2 Edit3 Edit4 BitBtn1 BitBtn2"},
        {WrkForm, "CmbBox BitBtn1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Form->GetName().toStdString());
        c.Form->Show();
        QApplication::processEvents();
        Check(c.Form, Words(c.Expected));
        c.Form->Hide();
        QApplication::processEvents();
    }
    // With a server chosen, its name and the sign-in come between the choice and the file.
    TypeSvr = 1;
    Opt2Form->Show();
    QApplication::processEvents();
    Check(Opt2Form, Words("Edit3 Edit4 Edit1 Edit5 SGrid:10 Radio2 Edit2 Edit7 Edit8 Edit6 "
                          "BitBtn1 BitBtn2"));
    Opt2Form->Hide();
    QApplication::processEvents();
}

void PressKeyIn(int Key, Qt::KeyboardModifiers Mods, const QString& Text) {
    QWidget* w = GetFocus();
    QKeyEvent down(QEvent::KeyPress, Key, Mods, Text);
    QCoreApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, Key, Mods, Text);
    if (GetFocus()) QCoreApplication::sendEvent(GetFocus(), &up);
    QApplication::processEvents();
}

// A list entered by Tab a second time (or on a later showing) starts on its first editable
// column of the current row again, wherever Tab left it the time before; Shift+Tab enters it
// on its last. The settings' staff table, walked row by row, starts on its first row.
TEST_F(TabOrderTest, AListEnteredByTabAgainStartsOnItsFirstEditableColumn) {
    Exec(QStringLiteral("insert into KADR (TAB, FAMILY, NAME) values ('00031', 'Гнатюк', "
                        "'Ірина')"));
    Exec(QStringLiteral("insert into KIDS (KID_TAB, KID_NAME, KID_SEX) values ('00031', "
                        "'Марта', 'Ж')"));
    Exec(QStringLiteral("insert into HEALTH (HEL_TAB, HEL_F, HEL_NUM, HEL_DAYS, HEL_MES) values "
                        "('00031', 'Гнатюк', 'АБ-17', 5, '01.03.2024')"));
    struct Case {
        const char* What;
        std::function<TCustomForm*()> Open;
        std::function<TCustomGrid*()> Grid;
        std::function<TWinControl*()> Before; // the control Tab comes from
        std::function<TWinControl*()> After;  // the control Shift+Tab comes from
        int FirstCol, FirstRow;               // where Tab enters (row -1: the current row)
        int LastCol, LastRow;                 // where Shift+Tab enters
    };
    const Case cases[] = {
        {"the settings' staff table",
         [] {
             Opt2Form->Show();
             return static_cast<TCustomForm*>(Opt2Form);
         },
         [] { return static_cast<TCustomGrid*>(Opt2Form->SGrid); }, [] { return Opt2Form->Edit5; },
         [] { return static_cast<TWinControl*>(Opt2Form->Radio2->GetControls(0)); }, 1, 1, 2, 5},
        {"the sick-leave sheets",
         [] {
             MainForm->N42->Click();
             return static_cast<TCustomForm*>(HealthForm);
         },
         [] { return static_cast<TCustomGrid*>(HealthForm->DBGridEh1); },
         [] { return HealthForm->FieldControl(QStringLiteral("HEL_MES")); }, nullptr, 1, -1, 0, 0},
        {"the card's children",
         [] {
             MainForm->N2->Click();
             CardForm->PageControl1->SetActivePageIndex(5);
             return static_cast<TCustomForm*>(CardForm);
         },
         [] { return static_cast<TCustomGrid*>(CardForm->DBGridEh2); },
         [] {
             return static_cast<TWinControl*>(CardForm->FieldControl(QStringLiteral("MEMBFAM")));
         },
         nullptr, 1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TCustomForm* form = c.Open();
        QApplication::processEvents();
        TCustomGrid* grid = c.Grid();
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            c.Before()->SetFocus();
            PressTab();
            ASSERT_EQ(KeyboardIn(), grid);
            EXPECT_EQ(grid->GetCol(), c.FirstCol);
            if (c.FirstRow > 0) {
                EXPECT_EQ(grid->GetRow(), c.FirstRow);
            }
            // Tab on along the row; the keyboard then goes back to the control before the list
            PressTab();
            EXPECT_NE(grid->GetCol(), c.FirstCol);
        }
        if (c.After) {
            c.After()->SetFocus();
            PressKeyIn(Qt::Key_Backtab, Qt::ShiftModifier, QStringLiteral("\t"));
            ASSERT_EQ(KeyboardIn(), grid);
            EXPECT_EQ(grid->GetCol(), c.LastCol);
            EXPECT_EQ(grid->GetRow(), c.LastRow);
        }
        if (form == Opt2Form) {
            Opt2Form->Hide();
        } else {
            form->Close();
        }
        QApplication::processEvents();
    }
}

} // namespace
