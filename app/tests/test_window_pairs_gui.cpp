// Module windows that share the data module's datasets, opened and closed in turn as a user
// goes from one to the other (by the close command, or by opening the other), in each order and
// twice, and then worked in: a record added by "+", saved by "✓", deleted by "−" and the list
// scrolled, with the footers following. Every dataset is left with exactly the handlers of what
// is alive: none of a window that has gone, none twice.
#include "AppFormsFixture.h"
#include "CalTable.h"
#include "CardUnit.h"
#include "DMUnit.h"
#include "DepartUnit.h"
#include "EventHook.h"
#include "FillDb.h"
#include "HealthUnit.h"
#include "IBQuery.h"
#include "MainUnit.h"
#include "OtpUnit.h"
#include "PodrUnit.h"
#include "ProfUnit.h"
#include "SelUnit.h"

#include <QApplication>
#include <functional>
#include <map>
#include <set>

namespace {

using THook = TEventHook<TDataSetNotifyEvent>;

// The dataset events a window's helpers may chain into.
constexpr TDataSetNotifyEvent TDataSet::*Events[] = {
    &TDataSet::BeforeOpen,   &TDataSet::AfterOpen,     &TDataSet::BeforeClose,
    &TDataSet::AfterClose,   &TDataSet::BeforeInsert,  &TDataSet::AfterInsert,
    &TDataSet::BeforeEdit,   &TDataSet::AfterEdit,     &TDataSet::BeforePost,
    &TDataSet::AfterPost,    &TDataSet::BeforeCancel,  &TDataSet::AfterCancel,
    &TDataSet::BeforeDelete, &TDataSet::AfterDelete,   &TDataSet::BeforeScroll,
    &TDataSet::AfterScroll,  &TDataSet::BeforeRefresh, &TDataSet::AfterRefresh,
    &TDataSet::OnNewRecord,  &TDataSet::OnCalcFields};

// A list of a window that records are added to and deleted from.
struct TList {
    const char* Name;
    std::function<TDBGridEh*()> Grid;
    TIBCustomDataSet* Data;
    // The new record's values (after the data module's own defaults).
    std::function<void(TDataSet*)> Fill;
    // Where the saved record is found: table and condition.
    const char* Table;
    const char* Where;
    // The control the keyboard goes to on "+" (null: not looked at).
    std::function<TWinControl*()> First;
};

struct TModule {
    const char* Name;
    TMenuItem* TMainForm::*Item;
    std::function<TForm*()> Form;
    std::vector<TList> Lists;
};

class WindowPairsTest : public AppFormsTest {
protected:
    void SetUp() override {
        AppFormsTest::SetUp();
        PrepareSettings();
        Start();
        people = TEmployeeGenerator(5, EncodeDate(2024, 3, 1)).Employees(12);
        FillDatabase(TEmployeeGenerator::Directories(), people);
        SaveCalendar(2024, MakeCalendarYear(2024));
        ui.Asked.clear();
        MainForm->Show();
    }
    void TearDown() override {
        for (TComponent* c : DM->ComponentList())
            if (auto* d = dynamic_cast<TDataSet*>(c);
                d && d->GetActive() && d->GetState() != dsBrowse)
                d->Cancel();
        AppFormsTest::TearDown();
    }

    std::vector<TModule> Modules() {
        const QString tab = people[0].Tab;
        auto set = [](TDataSet* D, const char* Field, const QString& Value) {
            D->FieldByName(QString::fromLatin1(Field))->SetAsString(Value);
        };
        return {
            {"Особові картки",
             &TMainForm::N2,
             [] { return static_cast<TForm*>(CardForm); },
             {{"the employees", [] { return CardForm->DBGridEh1; }, DM->IBQuery,
               [set](TDataSet* D) {
                   set(D, "TAB", QStringLiteral("90001"));
                   set(D, "FAMILY", QStringLiteral("Перевірочний"));
                   set(D, "NAME", QStringLiteral("Пробний"));
               },
               "KADR", "TAB = '90001'",
               [] { return static_cast<TWinControl*>(CardForm->DBEdit1); }}}},
            {"Довідник підрозділів",
             &TMainForm::N24,
             [] { return static_cast<TForm*>(PodrForm); },
             {{"the subdivisions", [] { return PodrForm->DBGridEh1; }, DM->IBpodr,
               [set](TDataSet* D) {
                   set(D, "KODP", QStringLiteral("901"));
                   set(D, "NAIPODR", QStringLiteral("Перевірочний відділ"));
               },
               "PODR", "KODP = 901", nullptr},
              {"the groups", [] { return PodrForm->DBGridEh2; }, DM->IBgroup,
               [set](TDataSet* D) { set(D, "NAIGR", QStringLiteral("Перевірочна група")); },
               "PGROUP", "NAIGR = 'Перевірочна група'", nullptr}}},
            {"Довідник посад",
             &TMainForm::N25,
             [] { return static_cast<TForm*>(ProfForm); },
             {{"the positions", [] { return ProfForm->DBGridEh1; }, DM->IBprof,
               [set](TDataSet* D) {
                   set(D, "CODPROF", QStringLiteral("T901"));
                   set(D, "NAMPROF", QStringLiteral("Перевірочна посада"));
               },
               "PROF", "CODPROF = 'T901'",
               [] { return static_cast<TWinControl*>(ProfForm->DBEdit1); }}}},
            {"Довідник виробництв",
             &TMainForm::N46,
             [] { return static_cast<TForm*>(DepartForm); },
             {{"the productions", [] { return DepartForm->DBGridEh1; }, DM->IBdepart,
               [set](TDataSet* D) { set(D, "NAMEDEP", QStringLiteral("Перевірочне виробництво")); },
               "DEPART", "NAMEDEP = 'Перевірочне виробництво'", nullptr}}},
            {"Надання відпустки",
             &TMainForm::N32,
             [] { return static_cast<TForm*>(OtpForm); },
             {{"the leave orders", [] { return OtpForm->DBGridEh1; }, DM->IBotp,
               [set, tab](TDataSet* D) {
                   set(D, "TAB1", tab);
                   set(D, "NORDER", QStringLiteral("П-1"));
               },
               "ORDERP", "NORDER = 'П-1'",
               [] { return OtpForm->FieldControl(QStringLiteral("DATAORD")); }}}},
            {"Лікарняні листи",
             &TMainForm::N42,
             [] { return static_cast<TForm*>(HealthForm); },
             {{"the sick-leave sheets", [] { return HealthForm->DBGridEh1; }, DM->IBhel,
               [set, tab](TDataSet* D) {
                   set(D, "HEL_TAB", tab);
                   set(D, "HEL_NUM", QStringLiteral("П-1"));
                   set(D, "HEL_DAYS", QStringLiteral("3"));
               },
               "HEALTH", "HEL_NUM = 'П-1'",
               [] { return static_cast<TWinControl*>(HealthForm->RxDBLookupCombo1); }}}},
            {"Формування простих звітів",
             &TMainForm::N34,
             [] { return static_cast<TForm*>(SelForm); },
             {}},
        };
    }

    TForm* Open(const TModule& M) {
        (MainForm->*M.Item)->Click();
        QApplication::processEvents();
        TForm* f = M.Form();
        EXPECT_NE(f, nullptr) << M.Name;
        return f;
    }
    // "Вихід" → "Закрити вікно".
    void CloseActive(const TModule& M) {
        Application->DoIdle();
        ASSERT_TRUE(DM->ACloseWin->GetEnabled());
        DM->ACloseWin->Execute();
        QApplication::processEvents();
        EXPECT_EQ(M.Form(), nullptr) << M.Name;
    }
    std::vector<TDataSet*> Datasets() const {
        std::vector<TDataSet*> out;
        for (TComponent* c : DM->ComponentList())
            if (auto* d = dynamic_cast<TDataSet*>(c)) out.push_back(d);
        return out;
    }
    // How many hooks are chained into each event of each dataset of the data module.
    std::map<std::pair<TDataSet*, int>, int> Hooks() const {
        std::map<std::pair<TDataSet*, int>, int> out;
        for (TDataSet* d : Datasets())
            for (int e = 0; e < int(std::size(Events)); ++e)
                if (const int n = THook::Hooks(d->*Events[e])) out[{d, e}] = n;
        return out;
    }
    // The count under "Всього" in the grid's footer; -1 when the grid has none.
    static int FooterCount(TDBGridEh* G) {
        Application->DoIdle();
        for (int i = 0; i < G->GetColumns()->Count(); ++i) {
            TColumnEh* c = G->GetColumns()->GetItems(i);
            if (c->GetFooter()->GetValueType() == fvtCount) return G->GetFooterValue(0, c).toInt();
        }
        return -1;
    }
    int Stored(const TList& L) {
        return Scalar(QStringLiteral("select count(*) from %1 where %2")
                          .arg(QString::fromLatin1(L.Table), QString::fromUtf8(L.Where)));
    }
    void Press(TDBGridEh* G, WORD Key, TShiftState Shift = {}) {
        G->KeyDown(Key, Shift);
        QApplication::processEvents();
    }
    // A record added by "+", saved by "✓", the list scrolled to either end and back, and the
    // record deleted by "−" with the question answered "Так": the footer follows each step.
    void Work(const TList& L) {
        SCOPED_TRACE(L.Name);
        TDBGridEh* g = L.Grid();
        TDataSet* d = L.Data;
        ASSERT_TRUE(d->GetActive());
        g->SetFocus();
        const int before = FooterCount(g);
        ASSERT_TRUE(DM->AInsert->GetEnabled());
        DM->AInsert->Execute();
        ASSERT_EQ(d->GetState(), dsInsert);
        if (L.First) {
            EXPECT_EQ(Screen->GetActiveControl(), L.First());
        }
        L.Fill(d);
        Application->DoIdle();
        ASSERT_TRUE(DM->APost->GetEnabled());
        DM->APost->Execute();
        ASSERT_EQ(d->GetState(), dsBrowse) << Texts().join(u'|').toStdString();
        EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
        EXPECT_EQ(Stored(L), 1);
        EXPECT_EQ(FooterCount(g), before < 0 ? before : before + 1);
        const TBookmark added = d->GetBookmark();

        g->SetFocus();
        Press(g, VK_NEXT);
        Press(g, VK_END, {ssCtrl});
        Press(g, VK_PRIOR);
        Press(g, VK_HOME, {ssCtrl});
        d->Last();
        d->First();
        d->MoveBy(2);
        d->GotoBookmark(added);
        EXPECT_EQ(FooterCount(g), before < 0 ? before : before + 1);

        g->SetFocus();
        ui.Answer(IDYES);
        Application->DoIdle();
        ASSERT_TRUE(DM->ADelete->GetEnabled());
        DM->ADelete->Execute();
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("Ви дійсно бажаєте видалити запис?")});
        ui.Asked.clear();
        EXPECT_EQ(Stored(L), 0);
        EXPECT_EQ(FooterCount(g), before);
    }

    std::vector<TGenEmployee> people;
};

TEST_F(WindowPairsTest, WindowsSharingADatasetOpenAndCloseInAnyOrderAndWorkAfter) {
    const std::vector<TModule> modules = Modules();
    const auto alone = Hooks();
    EXPECT_TRUE(alone.empty());
    // Which of the data module's datasets each window works on: those open while it is.
    std::vector<std::set<TDataSet*>> uses;
    std::vector<std::map<std::pair<TDataSet*, int>, int>> hooked;
    for (const TModule& m : modules) {
        SCOPED_TRACE(m.Name);
        Open(m);
        std::set<TDataSet*> open;
        for (TDataSet* d : Datasets())
            if (d->GetActive()) open.insert(d);
        uses.push_back(open);
        hooked.push_back(Hooks());
        CloseActive(m);
        EXPECT_EQ(Hooks(), alone);
    }
    std::set<std::pair<std::string, std::string>> pairs;
    for (size_t a = 0; a < modules.size(); ++a)
        for (size_t b = a + 1; b < modules.size(); ++b) {
            std::vector<TDataSet*> shared;
            std::set_intersection(uses[a].begin(), uses[a].end(), uses[b].begin(), uses[b].end(),
                                  std::back_inserter(shared));
            if (shared.empty()) continue;
            pairs.insert({modules[a].Name, modules[b].Name});
            for (auto [first, second] : {std::pair{a, b}, std::pair{b, a}}) {
                const TModule& one = modules[first];
                const TModule& other = modules[second];
                SCOPED_TRACE(std::string(one.Name) + " → " + other.Name);
                // by the close command
                Open(one);
                CloseActive(one);
                Open(other);
                CloseActive(other);
                // by opening the other: each window closes the one before it
                Open(one);
                Open(other);
                EXPECT_EQ(one.Form(), nullptr);
                EXPECT_EQ(Hooks(), hooked[second]);
                Open(one);
                EXPECT_EQ(Hooks(), hooked[first]);
                for (const TList& l : one.Lists)
                    Work(l);
                Open(other);
                EXPECT_EQ(Hooks(), hooked[second]);
                for (const TList& l : other.Lists)
                    Work(l);
                CloseActive(other);
                EXPECT_EQ(Hooks(), alone);
            }
        }
    // the sick-leave sheets share the employees with the cards (the way the program died),
    // the subdivisions their list with the leave orders
    EXPECT_TRUE(pairs.count({"Особові картки", "Лікарняні листи"}));
    EXPECT_TRUE(pairs.count({"Довідник підрозділів", "Надання відпустки"}));
}

} // namespace
