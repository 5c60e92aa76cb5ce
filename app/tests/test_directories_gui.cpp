// The directory windows over the embedded database, opened from the main menu and the tool
// bar: subdivisions with their groups, positions and productions added, edited and deleted
// with the question (a row that cards, appointments or orders still name refused, with where),
// taken codes told, names with apostrophes stored and found, and the question on close.
#include "AppFormsFixture.h"
#include "DMUnit.h"
#include "DepartUnit.h"
#include "FillDb.h"
#include "IBDatabase.h"
#include "IBQuery.h"
#include "MainUnit.h"
#include "PodrUnit.h"
#include "ProfUnit.h"
#include "SqlText.h"
#include "StdTestSupport.h"

#include <QApplication>
#include <functional>

namespace {

class DirectoryTest : public AppFormsTest {
protected:
    void SetUp() override {
        AppFormsTest::SetUp();
        PrepareSettings();
        Start();
        FillDatabase(TEmployeeGenerator::Directories(),
                     TEmployeeGenerator(3, EncodeDate(2024, 3, 1)).Employees(10));
        ui.Asked.clear();
        MainForm->Show();
    }
    void TearDown() override {
        for (TIBCustomDataSet* d : {static_cast<TIBCustomDataSet*>(DM->IBpodr),
                                    static_cast<TIBCustomDataSet*>(DM->IBgroup),
                                    static_cast<TIBCustomDataSet*>(DM->IBprof),
                                    static_cast<TIBCustomDataSet*>(DM->IBdepart)})
            if (d->GetActive()) d->Cancel();
        AppFormsTest::TearDown();
    }
    void Click(TMenuItem* Item) {
        Item->Click();
        QApplication::processEvents();
    }
    void CloseChild(TForm* F, std::initializer_list<int> Answers = {}) {
        for (int a : Answers)
            ui.Answer(a);
        F->Close();
        QApplication::processEvents();
    }
    // What another user of the database sees: only what has been committed.
    int Seen(const QString& Table, const QString& Where) {
        TIBDatabase other(nullptr);
        TIBTransaction tr(nullptr);
        other.SetDatabaseName(DbPath());
        other.GetParams()->AddStrings(DM->Database->GetParams());
        other.SetLoginPrompt(false);
        other.SetDefaultTransaction(&tr);
        tr.SetDefaultDatabase(&other);
        other.Open();
        TIBQuery q(nullptr);
        q.SetDatabase(&other);
        q.GetSQL()->SetText(QStringLiteral("select count(*) from ") + Table +
                            QStringLiteral(" where ") + Where);
        q.Open();
        const int n = q.Fields(0)->GetAsInteger();
        q.Close();
        tr.Commit();
        other.Close();
        return n;
    }
    static TField* F(TDataSet* D, const char* Name) {
        return D->FieldByName(QString::fromLatin1(Name));
    }
};

TEST_F(DirectoryTest, TheMenuAndTheToolBarOpenEachDirectoryAloneOverItsData) {
    struct Case {
        TMenuItem* Item;
        const char* Caption;
        TIBCustomDataSet* Data;
        std::function<TForm*()> Form;
    };
    const Case cases[] = {
        {MainForm->N24, "Довідник підрозділів", DM->IBpodr, [] { return PodrForm; }},
        {MainForm->N25, "Довідник посад", DM->IBprof, [] { return ProfForm; }},
        {MainForm->N46, "Довідник виробництв", DM->IBdepart, [] { return DepartForm; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Caption);
        EXPECT_TRUE(c.Item->GetEnabled());
        Click(c.Item);
        ASSERT_NE(c.Form(), nullptr);
        // the window opened before was asked to close: one child at a time
        EXPECT_EQ(MainForm->GetMDIChildCount(), 1);
        EXPECT_EQ(c.Form()->GetCaption(), QString::fromUtf8(c.Caption));
        EXPECT_EQ(c.Form()->GetWindowState(), wsMaximized);
        EXPECT_TRUE(c.Data->GetActive());
        EXPECT_GT(c.Data->RecordCount(), 0);
    }
    CloseChild(DepartForm);
    EXPECT_EQ(DepartForm, nullptr);
    EXPECT_FALSE(DM->IBdepart->GetActive());
    // the tool bar's button opens the subdivisions
    ASSERT_TRUE(DM->AStartPodr->GetEnabled());
    DM->AStartPodr->Execute();
    QApplication::processEvents();
    ASSERT_NE(PodrForm, nullptr);
    EXPECT_TRUE(DM->IBgroup->GetActive());
    // the groups are those of the current subdivision, counted in the footers
    const int code = F(DM->IBpodr, "KODP")->GetAsInteger();
    DM->IBgroup->FetchAll();
    const TGenDirectories dirs = TEmployeeGenerator::Directories();
    EXPECT_EQ(DM->IBgroup->RecordCount(),
              int(std::count_if(dirs.Groups.begin(), dirs.Groups.end(),
                                [&](const TGenGroup& g) { return g.Subdivision == code; })));
    TColumnEh* count = PodrForm->DBGridEh1->GetColumns()->GetItems(1);
    EXPECT_EQ(PodrForm->DBGridEh1->GetFooterValue(0, count).toInt(), DM->IBpodr->RecordCount());
    count = PodrForm->DBGridEh2->GetColumns()->GetItems(1);
    EXPECT_EQ(PodrForm->DBGridEh2->GetFooterValue(0, count).toInt(), DM->IBgroup->RecordCount());
    CloseChild(PodrForm);
    EXPECT_EQ(PodrForm, nullptr);
    EXPECT_TRUE(ui.Asked.empty());
}

// A subdivision and its groups added, edited and deleted, each stored as it is posted; deleting
// the subdivision takes its groups, after a question that names them.
TEST_F(DirectoryTest, ASubdivisionAndItsGroupsAreAddedEditedAndDeletedWithTheQuestion) {
    Click(MainForm->N24);
    ASSERT_NE(PodrForm, nullptr);
    TIBQuery* podr = DM->IBpodr;
    TIBQuery* group = DM->IBgroup;
    const QString name = QStringLiteral("Відділ зв'язків з п'ятьма філіями");
    podr->Append();
    F(podr, "KODP")->SetAsInteger(77);
    F(podr, "NAIPODR")->SetAsString(name);
    // posted, it is stored at once: another officer sees it
    podr->Post();
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    EXPECT_EQ(Seen("PODR", "KODP = 77 and NAIPODR = " + SqlStr(name)), 1);

    // two groups under it, each stored as it is posted: codes from the subdivision's digits,
    // the second after the first
    for (const char* g : {"Група О'Нейла", "Друга група"}) {
        group->Append();
        F(group, "NAIGR")->SetAsString(QString::fromUtf8(g));
        group->Post();
    }
    EXPECT_EQ(Seen("PGROUP", "KODP_1 = 77 and KODG in (771, 772)"), 2);
    EXPECT_EQ(Seen("PGROUP", "KODG = 771 and NAIGR = " + SqlStr("Група О'Нейла")), 1);
    ASSERT_TRUE(group->Locate(QStringLiteral("NAIGR"), QStringLiteral("Група О'Нейла"), {}));
    TColumnEh* count = PodrForm->DBGridEh2->GetColumns()->GetItems(1);
    EXPECT_EQ(PodrForm->DBGridEh2->GetFooterValue(0, count).toInt(), 2);

    // a taken code is told and the new row waits for correction
    podr->Append();
    F(podr, "KODP")->SetAsInteger(77);
    F(podr, "NAIPODR")->SetAsString(QStringLiteral("Двійник"));
    EXPECT_FALSE(Tick(podr));
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Такий код підрозділу вже існує.")});
    EXPECT_TRUE(podr->UpdatesPending());
    podr->CancelUpdates();
    EXPECT_EQ(Seen("PODR", "KODP = 77"), 1);

    // edited and found again by its new name
    ASSERT_TRUE(podr->Locate(QStringLiteral("KODP"), 77, {}));
    podr->Edit();
    F(podr, "NAIPODR")->SetAsString(QStringLiteral("Цех О'Коннора"));
    EXPECT_TRUE(Tick(podr));
    EXPECT_EQ(Seen("PODR", "NAIPODR = " + SqlStr("Цех О'Коннора")), 1);

    // deleting: No keeps the group, Yes deletes it
    ui.Asked.clear();
    ASSERT_TRUE(group->Locate(QStringLiteral("KODG"), 772, {}));
    ui.Answer(IDNO);
    EXPECT_THROW(group->Delete(), EAbort);
    EXPECT_EQ(Seen("PGROUP", "KODG = 772"), 1);
    ui.Answer(IDYES);
    group->Delete();
    EXPECT_EQ(Texts(), QStringList(2, QStringLiteral("Ви дійсно бажаєте видалити запис?")));
    EXPECT_EQ(ui.Last().Caption, QStringLiteral("Видалити"));
    EXPECT_EQ(Seen("PGROUP", "KODG = 772"), 0);
    EXPECT_EQ(Seen("PGROUP", "KODG = 771"), 1);

    // the subdivision deleted: the question names its group, and "Так" takes both
    ui.Asked.clear();
    ASSERT_TRUE(podr->Locate(QStringLiteral("KODP"), 77, {}));
    ui.Answer(IDNO);
    EXPECT_THROW(podr->Delete(), EAbort);
    EXPECT_EQ(ui.Last().Text, QStringLiteral("Ви дійсно бажаєте видалити запис?\n\nРазом з "
                                             "підрозділом буде видалено: його група."));
    EXPECT_EQ(Seen("PGROUP", "KODG = 771"), 1);
    ui.Answer(IDYES);
    podr->Delete();
    EXPECT_EQ(Seen("PODR", "KODP = 77"), 0);
    EXPECT_EQ(Seen("PGROUP", "KODP_1 = 77"), 0);
}

// A subdivision's code typed into the list with a comma is refused, named by its column, the
// text kept as typed (it was stored as 135 for "13,5"); a negative one is refused so too as it
// is typed.
TEST_F(DirectoryTest, ACodeTypedWithACommaOrBelowNothingIsRefusedNotChanged) {
    Click(MainForm->N24);
    ASSERT_NE(PodrForm, nullptr);
    TIBQuery* podr = DM->IBpodr;
    TDBGridEh* g = PodrForm->DBGridEh1;
    g->SetFocus();
    podr->Append();
    g->SetSelectedIndex(0);
    QApplication::processEvents();
    // the first key opens the cell's editor, the rest go on there
    SendKey(g, Qt::Key_1, QStringLiteral("1"));
    TInplaceEdit* ed = g->GetInplaceEditor();
    ASSERT_TRUE(ed && ed->GetVisible());
    TypeText(ed, QStringLiteral("3,5"));
    EXPECT_EQ(ed->GetText(), QStringLiteral("13,5"));
    PressKey(ed, Qt::Key_Return);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Поле «Код» приймає лише цілі числа, а «13,5» — "
                                                  "дробове. Введіть ціле число.")});
    EXPECT_TRUE(ed->GetVisible());
    EXPECT_EQ(ed->GetText(), QStringLiteral("13,5"));
    EXPECT_TRUE(F(podr, "KODP")->IsNull());
    // a negative code too
    ui.Asked.clear();
    ed->SelectAll();
    TypeText(ed, QStringLiteral("-13"));
    PressKey(ed, Qt::Key_Return);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Поле «Код» не приймає від'ємних чисел, а "
                                                  "введено -13.")});
    EXPECT_EQ(ed->GetText(), QStringLiteral("-13"));
    EXPECT_TRUE(F(podr, "KODP")->IsNull());
    EXPECT_EQ(Seen("PODR", "KODP = -13 or KODP = 135"), 0);
    podr->Cancel();
}

// The subdivision and its group are one change of the window: one question for both, naming
// them, and one answer for both.
TEST_F(DirectoryTest, ClosingTheSubdivisionsAsksOnceForTheSubdivisionAndTheGroup) {
    struct Case {
        const char* Name;
        std::vector<int> Answers;
        int Questions;
        bool Closed;
        int Stored; // 0 none, 1 the subdivision's name, 2 both names
        bool Clash; // the subdivision given another's code
    };
    const Case cases[] = {
        {"yes to both", {mrYes}, 1, true, 2, false},
        {"no to both", {mrNo}, 1, true, 0, false},
        {"yes to a taken code keeps the window and the edit", {mrYes}, 2, false, 0, true},
        {"Скасувати keeps the window and both edits", {mrCancel}, 1, false, 0, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // names of this case alone
        const QString newPodr = QStringLiteral("Прес-служба п'ятого цеху %1").arg(++n);
        const QString newGroup = QStringLiteral("Зміна Д'Арка %1").arg(n);
        ui.Asked.clear();
        Click(MainForm->N24);
        ASSERT_NE(PodrForm, nullptr);
        TIBQuery* podr = DM->IBpodr;
        TIBQuery* group = DM->IBgroup;
        // a subdivision with groups: one of them edited (a group begun would save the
        // subdivision first)
        podr->First();
        while (!podr->GetEof() && group->IsEmpty())
            podr->Next();
        ASSERT_FALSE(group->IsEmpty());
        const int code = F(podr, "KODP")->GetAsInteger();
        podr->Edit();
        F(podr, "NAIPODR")->SetAsString(newPodr);
        const bool clash = c.Clash;
        if (clash) {
            // another subdivision's code
            const TGenDirectories dirs = TEmployeeGenerator::Directories();
            for (const TGenSubdivision& s : dirs.Subdivisions)
                if (s.Code != code) {
                    F(podr, "KODP")->SetAsInteger(s.Code);
                    break;
                }
        } else {
            group->First();
            group->Edit();
            F(group, "NAIGR")->SetAsString(newGroup);
        }
        TForm* f = PodrForm;
        for (int a : c.Answers)
            ui.Answer(a);
        f->Close();
        QApplication::processEvents();
        ASSERT_EQ(int(ui.Asked.size()), c.Questions);
        const QString text = ui.Asked[0].Text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("В базах проводились зміни. Зберегти зміни?")))
            << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("Не збережено: підрозділ;")), !clash)
            << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("група.")), !clash);
        EXPECT_EQ(ui.Asked[0].Kind, TScriptedInteraction::kMessageDlg);
        EXPECT_EQ(ui.Asked[0].Type, mtConfirmation);
        if (!c.Closed) {
            if (clash) {
                EXPECT_EQ(ui.Asked[1].Text, QStringLiteral("Такий код підрозділу вже існує."));
            } else {
                EXPECT_EQ(int(ui.Asked.size()), 1);
            }
            ASSERT_NE(PodrForm, nullptr);
            // nothing typed is lost; No then lets the window go and keeps the old row
            EXPECT_EQ(F(podr, "NAIPODR")->GetAsString(), newPodr);
            if (!clash) {
                EXPECT_EQ(F(group, "NAIGR")->GetAsString(), newGroup);
            }
            ui.Answer(mrNo);
            PodrForm->Close();
            QApplication::processEvents();
        }
        EXPECT_EQ(PodrForm, nullptr);
        EXPECT_FALSE(podr->GetActive());
        EXPECT_FALSE(group->GetActive());
        EXPECT_EQ(Seen("PODR", "NAIPODR = " + SqlStr(newPodr)), c.Stored > 0 ? 1 : 0);
        EXPECT_EQ(Seen("PGROUP", "NAIGR = " + SqlStr(newGroup)), c.Stored > 1 ? 1 : 0);
        EXPECT_EQ(Seen("PODR", QStringLiteral("KODP = %1").arg(code)), 1);
    }
}

TEST_F(DirectoryTest, PositionsAreEditedInThePanelAndTheCloseQuestionSavesOrDiscards) {
    Click(MainForm->N25);
    ASSERT_NE(ProfForm, nullptr);
    EXPECT_TRUE(ProfForm->DBGridEh1->GetOptions().Contains(dgRowSelect));
    EXPECT_FALSE(ProfForm->DBGridEh1->GetOptions().Contains(dgEditing));
    TIBQuery* prof = DM->IBprof;
    const QString name = QStringLiteral("Прес-секретар зі зв'язків");
    // Insert in the list starts a position and gives the keyboard to its code
    WORD key = VK_INSERT;
    ProfForm->DBGridEh1->KeyDown(key, {});
    EXPECT_EQ(key, 0);
    ASSERT_EQ(prof->GetState(), dsInsert);
    EXPECT_EQ(ProfForm->GetActiveControl(), ProfForm->DBEdit1);
    ProfForm->DBEdit1->SetText(QStringLiteral("0999"));
    ProfForm->DBEdit2->SetText(name);
    EXPECT_TRUE(Tick(prof));
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    EXPECT_EQ(Seen("PROF", "CODPROF = '0999' and NAMPROF = " + SqlStr(name)), 1);
    ASSERT_TRUE(prof->Locate(QStringLiteral("NAMPROF"), name, {}));
    EXPECT_EQ(ProfForm->DBEdit1->GetText(), QStringLiteral("0999"));

    // a code taken already; the position begun by the tool bar's "+" over the list
    ProfForm->DBGridEh1->SetFocus();
    ASSERT_EQ(Screen->GetActiveControl(), ProfForm->DBGridEh1);
    Application->DoIdle();
    ASSERT_TRUE(DM->AInsert->GetEnabled());
    DM->AInsert->Execute();
    ASSERT_EQ(prof->GetState(), dsInsert);
    ProfForm->DBEdit1->SetText(QStringLiteral("0999"));
    ProfForm->DBEdit2->SetText(QStringLiteral("Двійник"));
    EXPECT_FALSE(Tick(prof));
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Такий код посади вже існує.")});
    // Escape in the list takes the refused position back: the list's Insert key has not taken
    // the list's other keys over
    ASSERT_TRUE(prof->UpdatesPending());
    ProfForm->DBGridEh1->SetFocus();
    // (the refusal put the keyboard into the code's cell: Escape closes it first)
    if (ProfForm->DBGridEh1->GetEditorMode()) {
        key = VK_ESCAPE;
        ProfForm->DBGridEh1->KeyDown(key, {});
    }
    key = VK_ESCAPE;
    ProfForm->DBGridEh1->KeyDown(key, {});
    EXPECT_EQ(key, 0);
    EXPECT_FALSE(prof->UpdatesPending());
    EXPECT_FALSE(prof->Locate(QStringLiteral("NAMPROF"), QStringLiteral("Двійник"), {}));

    struct Case {
        const char* Name;
        int Answer;
        const char* Stored;
    };
    for (const Case& c : {Case{"no discards", IDNO, "Прес-секретар зі зв'язків"},
                          Case{"yes saves", IDYES, "Речник О'Браєна"}}) {
        SCOPED_TRACE(c.Name);
        if (!ProfForm) Click(MainForm->N25);
        ASSERT_TRUE(prof->Locate(QStringLiteral("CODPROF"), QStringLiteral("0999"), {}));
        prof->Edit();
        ProfForm->DBEdit2->SetText(QStringLiteral("Речник О'Браєна"));
        ui.Asked.clear();
        CloseChild(ProfForm, {c.Answer});
        ASSERT_EQ(ui.Asked.size(), 1u);
        EXPECT_EQ(ui.Last().Text, QStringLiteral("В базах проводились зміни. Зберегти зміни?"));
        EXPECT_EQ(ui.Last().Caption, QStringLiteral("Повідомлення"));
        EXPECT_EQ(ProfForm, nullptr);
        EXPECT_EQ(Seen("PROF", "CODPROF = '0999' and NAMPROF = " + SqlStr(c.Stored)), 1);
    }

    // deleting asks; Yes deletes
    Click(MainForm->N25);
    ASSERT_TRUE(prof->Locate(QStringLiteral("CODPROF"), QStringLiteral("0999"), {}));
    ui.Asked.clear();
    ui.Answer(IDYES);
    prof->Delete();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Ви дійсно бажаєте видалити запис?")});
    EXPECT_EQ(Seen("PROF", "CODPROF = '0999'"), 0);
}

TEST_F(DirectoryTest, ProductionsAreCommittedAtOnceAndAskBeforeDeletingOrDiscarding) {
    Click(MainForm->N46);
    ASSERT_NE(DepartForm, nullptr);
    TIBTable* dep = DM->IBdepart;
    const QString name = QStringLiteral("Цех О'Брайна");
    dep->Append();
    F(dep, "NAMEDEP")->SetAsString(name);
    dep->Post();
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    // another user sees it at once
    EXPECT_EQ(Seen("DEPART", "NAMEDEP = " + SqlStr(name)), 1);
    ASSERT_TRUE(dep->Locate(QStringLiteral("NAMEDEP"), name, {}));

    // a name taken already is told, and the row stays in edit for correction
    dep->Append();
    F(dep, "NAMEDEP")->SetAsString(name);
    EXPECT_THROW(dep->Post(), EAbort);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Таке найменування виробництва вже існує.")});
    EXPECT_EQ(dep->GetState(), dsInsert);
    F(dep, "NAMEDEP")->SetAsString(QStringLiteral("Дільниця №2"));
    dep->Post();
    EXPECT_EQ(Seen("DEPART", "NAMEDEP = " + SqlStr("Дільниця №2")), 1);

    // an unsaved edit is asked about on close: No discards it
    ASSERT_TRUE(dep->Locate(QStringLiteral("NAMEDEP"), name, {}));
    dep->Edit();
    F(dep, "NAMEDEP")->SetAsString(QStringLiteral("Забуте"));
    ui.Asked.clear();
    CloseChild(DepartForm, {IDNO});
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("В базах проводились зміни. Зберегти зміни?")});
    EXPECT_EQ(DepartForm, nullptr);
    EXPECT_EQ(Seen("DEPART", "NAMEDEP = " + SqlStr("Забуте")), 0);
    EXPECT_EQ(Seen("DEPART", "NAMEDEP = " + SqlStr(name)), 1);

    // deleting asks: No keeps, Yes deletes
    Click(MainForm->N46);
    ASSERT_TRUE(dep->Locate(QStringLiteral("NAMEDEP"), name, {}));
    ui.Asked.clear();
    ui.Answer(IDNO);
    EXPECT_THROW(dep->Delete(), EAbort);
    EXPECT_EQ(Seen("DEPART", "NAMEDEP = " + SqlStr(name)), 1);
    ui.Answer(IDYES);
    dep->Delete();
    EXPECT_EQ(Texts(), QStringList(2, QStringLiteral("Ви дійсно бажаєте видалити запис?")));
    EXPECT_EQ(Seen("DEPART", "NAMEDEP = " + SqlStr(name)), 0);
}

// A key left empty is refused, in words, when the new row is left in its grid: the row stays
// in insert for the key to be typed, nothing reaches the server, and with the key typed the
// same row leaves and is saved.
TEST_F(DirectoryTest, ANewRowWithItsKeyLeftEmptyIsRefusedWhenLeftInEveryDirectory) {
    struct Case {
        TMenuItem* Menu;
        std::function<TDBGridEh*()> Grid;
        TDataSet* Data;
        const char* Key;
        std::function<void()> FillAllButTheKey;
        std::function<void()> FillTheKey;
        QString Refusal;
        const char* Table;
        const char* Saved;
    };
    auto* podr = DM->IBpodr;
    auto* group = DM->IBgroup;
    auto* prof = DM->IBprof;
    auto* dep = DM->IBdepart;
    const std::vector<Case> cases = {
        {MainForm->N24, [] { return PodrForm->DBGridEh1; }, podr, "KODP",
         [&] { F(podr, "NAIPODR")->SetAsString(QStringLiteral("Без коду")); },
         [&] { F(podr, "KODP")->SetAsInteger(88); },
         QStringLiteral("Введіть код підрозділу: без нього підрозділ не можна зберегти."), "PODR",
         "KODP = 88"},
        {nullptr, [] { return PodrForm->DBGridEh2; }, group, "KODG", // the same window
         [&] {
             F(group, "NAIGR")->SetAsString(QStringLiteral("Група без коду"));
             F(group, "KODG")->Clear(); // the code formed on insert, wiped
         },
         [&] { F(group, "KODG")->SetAsInteger(9901); },
         QStringLiteral("Введіть код групи: без нього групу не можна зберегти."), "PGROUP",
         "KODG = 9901"},
        {MainForm->N25, [] { return ProfForm->DBGridEh1; }, prof, "CODPROF",
         [&] { F(prof, "NAMPROF")->SetAsString(QStringLiteral("Посада без коду")); },
         [&] { F(prof, "CODPROF")->SetAsString(QStringLiteral("9999.9")); },
         QStringLiteral("Введіть код посади: без нього посаду не можна зберегти."), "PROF",
         "CODPROF = '9999.9'"},
        {MainForm->N46, [] { return DepartForm->DBGridEh1; }, dep, "NAMEDEP",
         [&] { F(dep, "NAMEDEP")->SetAsString(QStringLiteral("   ")); }, // only spaces
         [&] { F(dep, "NAMEDEP")->SetAsString(QStringLiteral("Цех №9")); },
         QStringLiteral("Введіть найменування виробництва: без нього запис не можна зберегти."),
         "DEPART", "NAMEDEP = 'Цех №9'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Table);
        if (c.Menu) Click(c.Menu);
        TDBGridEh* grid = c.Grid();
        c.Data->Append();
        c.FillAllButTheKey();
        ui.Asked.clear();
        auto leave = [&] {
            try {
                grid->Perform(WM_KEYDOWN, VK_UP, 0);
            } catch (const EAbort&) {
            }
            QApplication::processEvents();
        };
        // leaving the row saves it, asking nothing: refused without its key
        leave();
        EXPECT_EQ(Texts(), QStringList{c.Refusal});
        EXPECT_EQ(ui.Last().Caption, QStringLiteral("Помилка"));
        EXPECT_EQ(c.Data->GetState(), dsInsert);
        // the grid stands on the key's column for it to be typed
        EXPECT_EQ(grid->GetSelectedField(), F(c.Data, c.Key));
        EXPECT_EQ(Seen(QString::fromLatin1(c.Table), QString::fromUtf8(c.Saved)), 0);

        c.FillTheKey();
        ui.Asked.clear();
        leave();
        EXPECT_EQ(Texts(), QStringList{});
        EXPECT_EQ(c.Data->GetState(), dsBrowse);
        EXPECT_EQ(Seen(QString::fromLatin1(c.Table), QString::fromUtf8(c.Saved)), 1);
    }
}

TEST_F(DirectoryTest, ADirectoryRowStillInUseIsNotDeletedAndTheUserIsToldWhere) {
    // what the generated employees, their appointments and a leave order name
    const int usedPodr = Scalar(QStringLiteral("select first 1 KODP_2 from KADR "
                                               "where KODP_2 is not null order by TAB"));
    ASSERT_GT(usedPodr, 0);
    const int cards =
        Scalar(QStringLiteral("select count(*) from KADR where KODP_2 = %1").arg(usedPodr));
    ASSERT_GT(cards, 0);

    Click(MainForm->N24);
    ASSERT_NE(PodrForm, nullptr);
    TIBQuery* podr = DM->IBpodr;
    ASSERT_TRUE(podr->Locate(QStringLiteral("KODP"), usedPodr, {}));
    const QString name = F(podr, "NAIPODR")->GetAsString();
    EXPECT_THROW(podr->Delete(), EAbort);
    ASSERT_EQ(ui.Asked.size(), 1u);
    // refused before the question: the name and the cards that hold it told
    EXPECT_TRUE(ui.Last().Text.startsWith(QStringLiteral("Запис «%1» не видалено").arg(name)))
        << ui.Last().Text.toStdString();
    EXPECT_TRUE(ui.Last().Text.contains(QStringLiteral("картки працівників — %1").arg(cards)));
    EXPECT_EQ(ui.Last().Caption, QStringLiteral("Помилка"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from PODR where KODP = %1").arg(usedPodr)), 1);

    // a subdivision no one names still goes after the question
    podr->Append();
    F(podr, "KODP")->SetAsInteger(88);
    F(podr, "NAIPODR")->SetAsString(QStringLiteral("Прес-служба п'ятого цеху"));
    EXPECT_TRUE(Tick(podr));
    ui.Asked.clear();
    ui.Answer(IDYES);
    podr->Delete();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Ви дійсно бажаєте видалити запис?")});
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from PODR where KODP = 88")), 0);
    PodrForm->Close();
    QApplication::processEvents();

    // a position named by a card
    Click(MainForm->N25);
    ASSERT_NE(ProfForm, nullptr);
    TIBQuery* prof = DM->IBprof;
    bool found = false;
    for (prof->First(); !prof->GetEof() && !found;) {
        found = Scalar(QStringLiteral("select count(*) from KADR where CPROF = ") +
                       SqlStr(F(prof, "CODPROF")->GetAsString())) > 0;
        if (!found) prof->Next();
    }
    ASSERT_TRUE(found);
    const QString code = F(prof, "CODPROF")->GetAsString();
    ui.Asked.clear();
    EXPECT_THROW(prof->Delete(), EAbort);
    ASSERT_EQ(ui.Asked.size(), 1u);
    EXPECT_TRUE(ui.Last().Text.contains(QStringLiteral("картки працівників")));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from PROF where CODPROF = ") + SqlStr(code)),
              1);
    ProfForm->Close();
    QApplication::processEvents();
}

// A directory's key changed while cards, appointments, orders and groups name it: they all name
// the new key, committed with it; a record naming another key stays; the lists the window shows
// go on without a word. A key taken already is refused with the directory's message and
// nothing moves.
TEST_F(DirectoryTest, AChangedKeyIsCarriedToEveryRecordThatNamesIt) {
    // two of each directory, and an employee with an appointment and a leave order naming the
    // first ones; another employee names the second ones
    Exec("insert into PODR (KODP, NAIPODR) values (901, 'Цех дев''ятсот один')");
    Exec("insert into PODR (KODP, NAIPODR) values (902, 'Цех дев''ятсот два')");
    Exec("insert into PGROUP (KODP_1, KODG, NAIGR) values (901, 9011, 'Зміна А')");
    Exec("insert into PGROUP (KODP_1, KODG, NAIGR) values (902, 9021, 'Зміна Б')");
    Exec("insert into PROF (CODPROF, NAMPROF) values ('P901', 'Фрезерувальник')");
    Exec("insert into PROF (CODPROF, NAMPROF) values ('P902', 'Токар')");
    Exec("insert into DEPART (NAMEDEP) values ('Ливарне')");
    Exec("insert into DEPART (NAMEDEP) values ('Ковальське')");
    Exec("insert into KADR (TAB, FAMILY, KODP_2, KODG_2, CPROF, HDEP) values "
         "('K0001', 'Гончар', 901, 9011, 'P901', 'Ливарне')");
    Exec("insert into KADR (TAB, FAMILY, KODP_2, KODG_2, CPROF, HDEP) values "
         "('K0002', 'Бондар', 902, 9021, 'P902', 'Ковальське')");
    Exec("insert into NAZN (TAB2, KODP_4, CPROF_3, OKLAD) values ('K0001', 901, 'P901', 9000)");
    Exec("insert into NAZN (TAB2, KODP_4, CPROF_3, OKLAD) values ('K0002', 902, 'P902', 9000)");
    Exec("insert into ORDERP (TAB1, KODP_3, KODG_3, CPROF_2) values ('K0001', 901, 9011, 'P901')");
    Exec("insert into ORDERP (TAB1, KODP_3, KODG_3, CPROF_2) values ('K0002', 902, 9021, 'P902')");

    struct Use {
        const char* Table;
        const char* Column;
    };
    const struct Case {
        const char* Name;
        TMenuItem* Opens;
        std::function<TIBCustomDataSet*()> Row; // the window open, stands on the row
        const char* Key;
        QString From, To, Taken;
        std::vector<Use> Uses;
        const char* TakenText;
    } cases[] = {
        {"a subdivision's code",
         MainForm->N24,
         [] {
             DM->IBpodr->Locate(QStringLiteral("KODP"), 901, {});
             return DM->IBpodr;
         },
         "KODP",
         "901",
         "907",
         "902",
         {{"KADR", "KODP_2"}, {"NAZN", "KODP_4"}, {"ORDERP", "KODP_3"}, {"PGROUP", "KODP_1"}},
         "Такий код підрозділу вже існує."},
        {"a group's code",
         MainForm->N24,
         [] {
             DM->IBpodr->Locate(QStringLiteral("KODP"), 902, {});
             DM->IBgroup->Locate(QStringLiteral("KODG"), 9021, {});
             return DM->IBgroup;
         },
         "KODG",
         "9021",
         "9029",
         "9011",
         {{"KADR", "KODG_2"}, {"ORDERP", "KODG_3"}},
         "Такий код групи вже існує."},
        {"a position's code",
         MainForm->N25,
         [] {
             DM->IBprof->Locate(QStringLiteral("CODPROF"), QStringLiteral("P901"), {});
             return DM->IBprof;
         },
         "CODPROF",
         "P901",
         "P907",
         "P902",
         {{"KADR", "CPROF"}, {"NAZN", "CPROF_3"}, {"ORDERP", "CPROF_2"}},
         "Такий код посади вже існує."},
        {"a production's name, its key",
         MainForm->N46,
         [] {
             DM->IBdepart->Locate(QStringLiteral("NAMEDEP"), QStringLiteral("Ливарне"), {});
             return DM->IBdepart;
         },
         "NAMEDEP",
         "Ливарне",
         "Ливарне №1",
         "Ковальське",
         {{"KADR", "HDEP"}},
         "Таке найменування виробництва вже існує."},
    };
    const auto naming = [this](const Use& U, const QString& Key) {
        return Seen(QString::fromLatin1(U.Table),
                    QString::fromLatin1(U.Column) + QStringLiteral(" = ") + SqlStr(Key));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Click(c.Opens);
        TIBCustomDataSet* d = c.Row();
        ASSERT_EQ(F(d, c.Key)->GetAsString(), c.From);
        std::vector<int> others;
        for (const Use& u : c.Uses) {
            ASSERT_EQ(naming(u, c.From), 1) << u.Table;
            others.push_back(naming(u, c.Taken));
        }

        // to a key taken already: refused as a new row would be, and nothing moves
        ui.Asked.clear();
        d->Edit();
        F(d, c.Key)->SetAsString(c.Taken);
        Tick(d);
        EXPECT_EQ(Texts(), QStringList{QString::fromUtf8(c.TakenText)});
        for (size_t i = 0; i < c.Uses.size(); ++i) {
            EXPECT_EQ(naming(c.Uses[i], c.From), 1) << c.Uses[i].Table;
            EXPECT_EQ(naming(c.Uses[i], c.Taken), others[i]) << c.Uses[i].Table;
        }
        if (d->GetState() != dsBrowse) d->Cancel();
        d->CancelUpdates();
        c.Row();
        ASSERT_EQ(F(d, c.Key)->GetAsString(), c.From);

        // to a new key: every record that named the old one names the new one
        ui.Asked.clear();
        d->Edit();
        F(d, c.Key)->SetAsString(c.To);
        EXPECT_TRUE(Tick(d));
        EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
        EXPECT_FALSE(d->UpdatesPending());
        EXPECT_EQ(Seen(DM->TableName(d),
                       QString::fromLatin1(c.Key) + QStringLiteral(" = ") + SqlStr(c.To)),
                  1);
        for (size_t i = 0; i < c.Uses.size(); ++i) {
            EXPECT_EQ(naming(c.Uses[i], c.From), 0) << c.Uses[i].Table;
            EXPECT_EQ(naming(c.Uses[i], c.To), 1) << c.Uses[i].Table;
            EXPECT_EQ(naming(c.Uses[i], c.Taken), others[i]) << c.Uses[i].Table;
        }
        ASSERT_NE(MainForm->GetActiveMDIChild(), nullptr);
        CloseChild(static_cast<TForm*>(MainForm->GetActiveMDIChild()));
        EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    }

    // The subdivision's window, opened again, shows its group under the new code, and the group
    // edited there saves without a word.
    Click(MainForm->N24);
    ASSERT_TRUE(DM->IBpodr->Locate(QStringLiteral("KODP"), 907, {}));
    ASSERT_EQ(DM->IBgroup->RecordCount(), 1);
    EXPECT_EQ(F(DM->IBgroup, "KODG")->GetAsInteger(), 9011);
    ui.Asked.clear();
    DM->IBgroup->Edit();
    F(DM->IBgroup, "NAIGR")->SetAsString(QStringLiteral("Зміна А, нічна"));
    EXPECT_TRUE(Tick(DM->IBgroup));
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    EXPECT_EQ(Seen("PGROUP", "KODP_1 = 907 and NAIGR = " + SqlStr("Зміна А, нічна")), 1);
}

// The subdivisions' window open, its code changed, the groups below follow it at once.
TEST_F(DirectoryTest, TheGroupsShownFollowTheirSubdivisionsNewCode) {
    Exec("insert into PODR (KODP, NAIPODR) values (931, 'Склад')");
    Exec("insert into PGROUP (KODP_1, KODG, NAIGR) values (931, 9311, 'Приймання')");
    Exec("insert into PGROUP (KODP_1, KODG, NAIGR) values (931, 9312, 'Видача')");
    Click(MainForm->N24);
    TIBQuery* podr = DM->IBpodr;
    ASSERT_TRUE(podr->Locate(QStringLiteral("KODP"), 931, {}));
    ASSERT_EQ(DM->IBgroup->RecordCount(), 2);
    podr->Edit();
    F(podr, "KODP")->SetAsInteger(939);
    EXPECT_TRUE(Tick(podr));
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    EXPECT_EQ(F(podr, "KODP")->GetAsInteger(), 939);
    EXPECT_EQ(DM->IBgroup->RecordCount(), 2);
    EXPECT_EQ(F(DM->IBgroup, "KODP_1")->GetAsInteger(), 939);
    // and a group added there takes the new code's digits
    DM->IBgroup->Append();
    F(DM->IBgroup, "NAIGR")->SetAsString(QStringLiteral("Облік"));
    EXPECT_TRUE(Tick(DM->IBgroup));
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    EXPECT_EQ(Seen("PGROUP", "KODP_1 = 939"), 3);
    EXPECT_EQ(Seen("PGROUP", "KODG = 9393"), 1);
}

TEST_F(DirectoryTest, TheCloseQuestionOfTheSubdivisionsHasAUkrainianCaption) {
    Click(MainForm->N24);
    ASSERT_NE(PodrForm, nullptr);
    TIBQuery* podr = DM->IBpodr;
    podr->First();
    podr->Edit();
    F(podr, "NAIPODR")->SetAsString(QStringLiteral("Відділ зв'язків"));
    ui.Answer(mrNo);
    PodrForm->Close();
    QApplication::processEvents();
    ASSERT_EQ(ui.Asked.size(), 1u);
    EXPECT_EQ(ui.Last().Text, QStringLiteral("В базах проводились зміни. Зберегти зміни?"));
    EXPECT_EQ(ui.Last().Caption, QStringLiteral("Підтвердження"));
    EXPECT_EQ(PodrForm, nullptr);
}

} // namespace
