// A record saved as it is left, through one writer: each case is a sequence an officer went
// through on the real windows, grids attached, checked in the database afterwards. What is posted
// is stored at once (another officer sees it), no question comes between typed rows, nothing
// lands in another employee's or subdivision's rows, the rules (a new latest appointment onto the
// card) come with every save, a refusal keeps the record on the screen and stops the move, a
// deleted employee takes his rows with him, and no row is stored for an employee who is gone.
#include "AppFormsFixture.h"
#include "AppTestSupport.h"
#include "CardUnit.h"
#include "Connection.h"
#include "DMUnit.h"
#include "HealthUnit.h"
#include "FillDb.h"
#include "GridInput.h"
#include "MainUnit.h"
#include "OtpUnit.h"
#include "PodrUnit.h"
#include "ProfUnit.h"
#include "RxLookup.h"
#include "SqlText.h"
#include "Startup.h"
#include "StdTestSupport.h"

#include <QApplication>

namespace {

const QString Question = QStringLiteral("В базах проводились зміни. Зберегти зміни?");
const QString Taken = QStringLiteral("Такий табельний номер вже існує.");
const QString Conflict =
    QStringLiteral("Запис змінив або видалив інший користувач. Оновіть дані і повторіть зміну.");
const QString DropQuestion = QStringLiteral("Зміни не вдалося зберегти. Оновити дані без них?");

QString Str(TDataSet* D, const char* Field) {
    return D->FieldByName(QString::fromLatin1(Field))->GetAsString();
}

// The values of some fields over a dataset's rows, in its order (the current row kept). A row
// being typed is read where it stands: moving would post it.
QStringList Rows(TDataSet* D, std::initializer_list<const char*> Fields) {
    QStringList out;
    if (D->GetState() == dsEdit || D->GetState() == dsInsert) {
        QStringList row;
        for (const char* f : Fields)
            row << Str(D, f);
        out << row.join(u'/');
        if (D->RecordCount() > 1) out << QStringLiteral("(%1 rows)").arg(D->RecordCount());
        return out;
    }
    const TBookmark at = D->GetBookmark();
    D->DisableControls();
    for (D->First(); !D->GetEof(); D->Next()) {
        QStringList row;
        for (const char* f : Fields)
            row << Str(D, f);
        out << row.join(u'/');
    }
    if (!at.isEmpty() && D->BookmarkValid(at)) D->GotoBookmark(at);
    D->EnableControls();
    return out;
}

class WriterTest : public AppFormsTest {
protected:
    void SetUp() override {
        AppFormsTest::SetUp();
        PrepareSettings();
        Start();
        people = TEmployeeGenerator(5, EncodeDate(2024, 3, 1)).Employees(30);
        FillDatabase(TEmployeeGenerator::Directories(), people);
        ui.Asked.clear();
        MainForm->Show();
    }
    void TearDown() override {
        modal.Clear();
        for (TIBCustomDataSet* d :
             {DM->IBkids, DM->IBnazn, DM->IBQuery, DM->IBgroup, DM->IBpodr, DM->IBprof})
            if (d->GetActive()) DM->DiscardUnit({d});
        AppFormsTest::TearDown();
    }
    TCardForm* OpenCard() {
        MainForm->N2->Click();
        QApplication::processEvents();
        Application->DoIdle();
        CardForm->BuildAllTabs();
        CardForm->RadioButton3->SetChecked(true); // every employee
        return CardForm;
    }
    QString Db(const QString& Sql) { return ReadElsewhere(DbPath(), Sql); }
    // An employee with appointments and children, and what the database holds of them.
    const TGenEmployee& WithRows(int Skip = 0) {
        for (const TGenEmployee& e : people)
            if (e.Appointments.size() > 1 && !e.Children.empty() && Skip-- == 0) return e;
        ADD_FAILURE() << "no employee with appointments and children";
        return people.front();
    }
    QString RowsOf(const QString& Tab) {
        return Db(QStringLiteral("select list(NAZ_DATE || ' ' || coalesce(OKLAD, '') || ' ' || "
                                 "coalesce(KODP_4, ''), ';') from (select * from NAZN where "
                                 "TAB2 = %1 order by NAZ_DATE, OKLAD)")
                      .arg(SqlStr(Tab))) +
               u'|' +
               Db(QStringLiteral("select list(KID_NAME, ';') from (select * from KIDS where "
                                 "KID_TAB = %1 order by KID_NAME)")
                      .arg(SqlStr(Tab)));
    }
    // A field of the card typed: its control's text, the record in edit as typing puts it.
    static void Type(TCardForm* F, const char* Field, const QString& Value) {
        TControl* c = F->FieldControl(QString::fromLatin1(Field));
        ASSERT_NE(c, nullptr) << Field;
        if (DM->IBQuery->GetState() == dsBrowse) DM->IBQuery->Edit();
        if (auto* e = dynamic_cast<TCustomEdit*>(c))
            e->SetText(Value);
        else
            DM->IBQuery->FieldByName(QString::fromLatin1(Field))->SetAsString(Value);
    }
    // A new row of a detail grid begun as an officer begins it: a click into the grid, the
    // first column's text typed, Tab.
    static void TypeRow(TCardForm* F, int Page, TDBGridEh* Grid, const QString& First) {
        F->PageControl1->SetActivePageIndex(Page);
        QApplication::processEvents();
        ClickCell(Grid, 1, 1);
        Grid->SetSelectedIndex(0);
        TDataSet* d = Grid->GetDataSource()->GetDataSet();
        if (d->GetState() != dsInsert) d->Append();
        TypeKeys(Grid, First);
        PressInGrid(Grid, Qt::Key_Tab);
    }
    // A button of the tool bar pressed (a refusal that stops the command goes no further, as
    // the click's own event would take it).
    void Press(TCustomAction* Action) {
        Application->DoIdle();
        ASSERT_TRUE(Action->GetEnabled());
        try {
            Action->Execute();
        } catch (EAbort&) {
        }
        QApplication::processEvents();
    }
    int Questions() const {
        int n = 0;
        for (const auto& a : ui.Asked)
            if (a.Text.startsWith(Question)) ++n;
        return n;
    }
    std::vector<TGenEmployee> people;
};

// ---- the faults of a save held back until ✓
// ------------------------------------------------------

// Rows typed ahead into the subdivisions without a pause (code, Tab, name, Down, three times):
// each row is stored as Down leaves it, nothing is asked in between, and every row is there.
TEST_F(WriterTest, RowsTypedAheadIntoADirectoryAreEachStoredAsTheyAreLeft) {
    MainForm->N24->Click();
    QApplication::processEvents();
    ASSERT_NE(PodrForm, nullptr);
    TDBGridEh* g = PodrForm->DBGridEh1;
    g->SetFocus();
    DM->IBpodr->Last();
    g->SetSelectedIndex(0);
    QApplication::processEvents();
    PressInGrid(g, Qt::Key_Down);
    ASSERT_EQ(DM->IBpodr->GetState(), dsInsert);
    const char* rows[][2] = {{"21", "Гараж"}, {"22", "Котельня"}, {"23", "Склад"}};
    for (const auto& row : rows) {
        TypeKeys(g, QString::fromLatin1(row[0]));
        PressInGrid(g, Qt::Key_Tab);
        TypeKeys(g, QString::fromUtf8(row[1]));
        PressInGrid(g, Qt::Key_Down);
    }
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    EXPECT_EQ(Db(QStringLiteral("select list(KODP || ' ' || NAIPODR, ';') from (select * from "
                                "PODR where KODP in (21, 22, 23) order by KODP)")),
              QStringLiteral("21 Гараж;22 Котельня;23 Склад"));
    // and the subdivisions typed before stay as they were
    EXPECT_EQ(Db(QStringLiteral("select count(*) from PODR")).toInt(),
              int(TEmployeeGenerator::Directories().Subdivisions.size()) + 3);
}

// A place of birth changed, then a date typed into "Працюючі станом на" and Tab: the card is
// stored as the list is read again for the date, and nothing is asked.
TEST_F(WriterTest, ADateTypedIntoTheListsFilterStoresTheCardAndAsksNothing) {
    const TGenEmployee& who = WithRows();
    TCardForm* f = OpenCard();
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), who.Tab, {}));
    Type(f, "BPLACE", QStringLiteral("м. Лубни"));
    f->RadioButton4->SetChecked(true);
    f->DateEd->SetFocus();
    SendKey(f->DateEd, Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
    TypeText(f->DateEd, QStringLiteral("01.01.2024"));
    PressKey(f->DateEd, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    EXPECT_TRUE(DM->QueryLine(3).contains(QStringLiteral("01.01.2024")))
        << DM->QueryLine(3).toStdString();
    EXPECT_EQ(Db(QStringLiteral("select BPLACE from KADR where TAB = ") + SqlStr(who.Tab)),
              QStringLiteral("м. Лубни"));
    EXPECT_EQ(DM->IBQuery->GetState(), dsBrowse);
}

// What was posted before an end the system asks for (a logout, a shutdown) is stored: a new
// appointment left by Down and a field of the card; only what was still being typed goes.
TEST_F(WriterTest, WhatWasPostedIsStoredWhenTheSystemEndsTheProgram) {
    const TGenEmployee& who = WithRows();
    TCardForm* f = OpenCard();
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), who.Tab, {}));
    Type(f, "BPLACE", QStringLiteral("м. Глухів"));
    TypeRow(f, 6, f->DBGridEh3, QStringLiteral("01.12.2099"));
    DM->IBnazn->FieldByName(QStringLiteral("OKLAD"))->SetAsString(QStringLiteral("41000"));
    PressInGrid(f->DBGridEh3, Qt::Key_Up);    // the row left
    Type(f, "TEL", QStringLiteral("000-00")); // typed, not left
    const QString stored =
        Db(QStringLiteral("select BPLACE || ' ' || cast(OKLAD as varchar(20)) "
                          "|| ' ' || coalesce(TEL, '-') from KADR where TAB = ") +
           SqlStr(who.Tab));
    EndWithoutAsking();
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    EXPECT_EQ(Db(QStringLiteral("select BPLACE || ' ' || cast(OKLAD as varchar(20)) || ' ' || "
                                "coalesce(TEL, '-') from KADR where TAB = ") +
                 SqlStr(who.Tab)),
              stored);
    EXPECT_TRUE(stored.startsWith(QStringLiteral("м. Глухів 41000.00"))) << stored.toStdString();
    EXPECT_EQ(Db(QStringLiteral("select count(*) from NAZN where NAZ_DATE = '2099-12-01' and "
                                "TAB2 = ") +
                 SqlStr(who.Tab)),
              QStringLiteral("1"));
}

// A record posted in a window is seen by another officer at once: a card left for another row,
// a child left by Up, a subdivision's name left by Down.
TEST_F(WriterTest, AnotherOfficerSeesAPostedRecordAtOnce) {
    const TGenEmployee& who = WithRows();
    TCardForm* f = OpenCard();
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), who.Tab, {}));
    Type(f, "BPLACE", QStringLiteral("м. Кременець"));
    ClickCell(f->DBGridEh1, 1, f->DBGridEh1->GetRow() == 1 ? 2 : 1);
    QApplication::processEvents();
    EXPECT_EQ(Db(QStringLiteral("select BPLACE from KADR where TAB = ") + SqlStr(who.Tab)),
              QStringLiteral("м. Кременець"));
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), who.Tab, {}));
    TypeRow(f, 5, f->DBGridEh2, QStringLiteral("Орест"));
    PressInGrid(f->DBGridEh2, Qt::Key_Up);
    EXPECT_EQ(Db(QStringLiteral("select count(*) from KIDS where KID_NAME = 'Орест' and KID_TAB "
                                "= ") +
                 SqlStr(who.Tab)),
              QStringLiteral("1"));
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    EXPECT_TRUE(DM->PendingDataSets().empty());
}

// "−" on an employee with appointments and children: the question names what goes with him,
// "Так" deletes all of it. A new card then given his number shows none of his rows, and its
// latest appointment is its own.
TEST_F(WriterTest, ADeletedEmployeeTakesHisRowsAndANewCardWithHisNumberShowsNone) {
    const TGenEmployee& who = WithRows();
    const QString tab = SqlStr(who.Tab);
    Exec(QStringLiteral("insert into HEALTH (HEL_TAB, HEL_NUM, HEL_F) values (%1, 'Л-77', %2)")
             .arg(tab, SqlStr(who.Family)));
    TCardForm* f = OpenCard();
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), who.Tab, {}));
    f->DBGridEh1->SetFocus();
    ui.Answer(IDYES);
    Press(DM->ADelete);
    ASSERT_EQ(ui.Asked.size(), 1u);
    EXPECT_EQ(ui.Last().Text,
              QStringLiteral("Ви дійсно бажаєте видалити запис?\n\nРазом з карткою працівника "
                             "буде видалено: призначення — %1, %2лікарняний лист.")
                  .arg(who.Appointments.size())
                  .arg(who.Children.size() == 1
                           ? QStringLiteral("дані дитини, ")
                           : QStringLiteral("діти — %1, ").arg(who.Children.size())));
    EXPECT_EQ(Db(QStringLiteral("select (select count(*) from KADR where TAB = %1) + (select "
                                "count(*) from NAZN where TAB2 = %1) + (select count(*) from KIDS "
                                "where KID_TAB = %1) + (select count(*) from HEALTH where HEL_TAB "
                                "= %1) from RDB$DATABASE")
                     .arg(tab)),
              QStringLiteral("0"));
    // a new card given his number
    ui.Asked.clear();
    f->DBGridEh1->SetFocus();
    Press(DM->AInsert);
    Type(f, "TAB", who.Tab);
    Type(f, "FAMILY", QStringLiteral("Наступник"));
    f->DBEdit1->SetFocus();
    Press(DM->APost);
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    EXPECT_EQ(Str(DM->IBQuery, "TAB"), who.Tab);
    f->PageControl1->SetActivePageIndex(6);
    EXPECT_TRUE(DM->IBnazn->IsEmpty());
    f->PageControl1->SetActivePageIndex(5);
    EXPECT_TRUE(DM->IBkids->IsEmpty());
    // its first appointment carries nothing of his, and reaches its card
    TypeRow(f, 6, f->DBGridEh3, QStringLiteral("02.02.2024"));
    EXPECT_EQ(Str(DM->IBnazn, "KODP_4"), QString());
    DM->IBnazn->FieldByName(QStringLiteral("KODP_4"))->SetAsInteger(people[0].Subdivision);
    DM->IBnazn->FieldByName(QStringLiteral("CPROF_3"))->SetAsString(people[0].Position);
    DM->IBnazn->FieldByName(QStringLiteral("OKLAD"))->SetAsString(QStringLiteral("9999"));
    PressInGrid(f->DBGridEh3, Qt::Key_Up);
    EXPECT_EQ(Db(QStringLiteral("select cast(OKLAD as varchar(20)) || ' ' || KODP_2 || ' ' || "
                                "CPROF from KADR where TAB = ") +
                 tab),
              QStringLiteral("9999.00 %1 %2").arg(people[0].Subdivision).arg(people[0].Position));
}

// Rows a deleted employee left under his number (older databases hold such rows) are never taken
// by a new card: the officer is told; "Ні" stores nothing, for another number; "Так" removes
// them and stores the card, which shows none of them.
TEST_F(WriterTest, RowsLeftUnderANumberByAnEmployeeDeletedEarlierAreNotTakenOver) {
    const QString tab = QStringLiteral("77013");
    Exec(QStringLiteral("insert into NAZN (TAB2, NAZ_DATE, KODP_4, CPROF_3, OKLAD) values "
                        "('77013', '2001-01-01', %1, %2, 500)")
             .arg(people[0].Subdivision)
             .arg(SqlStr(people[0].Position)));
    Exec(QStringLiteral("insert into KIDS (KID_TAB, KID_NAME) values ('77013', 'Чужа')"));
    TCardForm* f = OpenCard();
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Так" : "Ні");
        f->DBGridEh1->SetFocus();
        if (DM->IBQuery->GetState() != dsInsert && !DM->IBQuery->UpdatesPending())
            Press(DM->AInsert);
        Type(f, "TAB", tab);
        Type(f, "FAMILY", QStringLiteral("Новак"));
        ui.Asked.clear();
        ui.Answer(answer);
        f->DBEdit1->SetFocus();
        Press(DM->APost);
        ASSERT_EQ(ui.Asked.size(), 1u);
        EXPECT_TRUE(ui.Last().Text.startsWith(
            QStringLiteral("Під табельним номером 77013 у базі лишилися записи працівника, картку "
                           "якого видалено раніше: призначення — 1, діти — 1.")))
            << ui.Last().Text.toStdString();
        const QString left = Db(QStringLiteral("select (select count(*) from NAZN where TAB2 = "
                                               "'77013') + (select count(*) from KIDS where "
                                               "KID_TAB = '77013') from RDB$DATABASE"));
        const QString card = Db(QStringLiteral("select count(*) from KADR where TAB = '77013'"));
        if (answer == IDNO) {
            EXPECT_EQ(left, QStringLiteral("2"));
            EXPECT_EQ(card, QStringLiteral("0"));
            EXPECT_TRUE(DM->IBQuery->UpdatesPending());
        } else {
            EXPECT_EQ(left, QStringLiteral("0"));
            EXPECT_EQ(card, QStringLiteral("1"));
            f->PageControl1->SetActivePageIndex(6);
            EXPECT_TRUE(DM->IBnazn->IsEmpty());
            f->PageControl1->SetActivePageIndex(5);
            EXPECT_TRUE(DM->IBkids->IsEmpty());
        }
    }
}

// A sick-leave sheet and a leave order typed for an employee another officer deletes meanwhile:
// their save is refused in words, nothing is stored for nobody, and the record stays on the
// screen.
TEST_F(WriterTest, ASheetAndAnOrderForAnEmployeeDeletedMeanwhileAreRefused) {
    struct TWindow {
        const char* Name;
        TMenuItem* Menu;
        TIBQuery* Data;
        const char* Table;
        const char* Key;
        const char* Kind;
    };
    const TWindow windows[] = {
        {"sick leave", MainForm->N42, DM->IBhel, "HEALTH", "HEL_TAB", "Лікарняний лист"},
        {"leave order", MainForm->N32, DM->IBotp, "ORDERP", "TAB1", "Наказ про відпустку"},
    };
    int n = 0;
    for (const TWindow& w : windows) {
        SCOPED_TRACE(w.Name);
        const TGenEmployee& who = people.at(size_t(10 + n++));
        w.Menu->Click();
        QApplication::processEvents();
        TIBQuery* d = w.Data;
        ASSERT_TRUE(d->GetActive());
        const QString count =
            QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(w.Table));
        const QString before = Db(count);
        Application->DoIdle();
        Press(DM->AInsert);
        ASSERT_EQ(d->GetState(), dsInsert);
        d->FieldByName(QString::fromLatin1(w.Key))->SetAsString(who.Tab);
        if (d == DM->IBhel) d->FieldByName(QStringLiteral("HEL_NUM"))->SetAsString("Л-900");
        // (an order without its start counts no days over the calendar)
        if (d == DM->IBotp) d->FieldByName(QStringLiteral("OTP_B"))->Clear();
        ExecElsewhere(DbPath(), QStringLiteral("delete from KADR where TAB = ") + SqlStr(who.Tab));
        ui.Asked.clear();
        Press(DM->APost);
        ASSERT_FALSE(ui.Asked.empty());
        EXPECT_TRUE(ui.Last().Text.contains(
            QStringLiteral("Працівника з табельним номером %1 у базі вже немає: його картку "
                           "видалив інший користувач. %2 не збережено")
                .arg(who.Tab, QString::fromUtf8(w.Kind))))
            << ui.Last().Text.toStdString();
        EXPECT_EQ(Db(count), before);
        EXPECT_TRUE(d->UpdatesPending() || d->GetState() == dsInsert);
        DM->DiscardUnit({d});
        MainForm->GetMDIChildren(0)->Close();
        QApplication::processEvents();
    }
}

// Two officers on one card: the other's change first, this one's save refused; then "Ольга-Марія"
// typed into the name: "Оновити" asks before it drops, naming both changes; "Ні" keeps both on
// the screen, "Так" drops both and shows the card as the other left it.
TEST_F(WriterTest, TheRefreshAfterARefusalAsksBeforeItDropsWhatWasTypedSince) {
    const TGenEmployee& who = WithRows();
    TCardForm* f = OpenCard();
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), who.Tab, {}));
    ExecElsewhere(DbPath(),
                  QStringLiteral("update KADR set TEL = '555-02' where TAB = ") + SqlStr(who.Tab));
    Type(f, "BPLACE", QStringLiteral("м. Ніжин"));
    f->DBEdit1->SetFocus();
    Press(DM->APost);
    ASSERT_EQ(Texts(), QStringList{Conflict});
    Type(f, "NAME", QStringLiteral("Ольга-Марія"));
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Так" : "Ні");
        ui.Asked.clear();
        ui.Answer(answer);
        Press(DM->ARefresh);
        ASSERT_EQ(ui.Asked.size(), 1u);
        EXPECT_TRUE(ui.Last().Text.startsWith(DropQuestion));
        EXPECT_TRUE(ui.Last().Text.contains(QStringLiteral("Місце народження")))
            << ui.Last().Text.toStdString();
        EXPECT_TRUE(ui.Last().Text.contains(QStringLiteral("Ім'я")))
            << ui.Last().Text.toStdString();
        if (answer == IDNO) {
            EXPECT_EQ(static_cast<TCustomEdit*>(f->FieldControl(QStringLiteral("NAME")))->GetText(),
                      QStringLiteral("Ольга-Марія"));
            EXPECT_EQ(
                static_cast<TCustomEdit*>(f->FieldControl(QStringLiteral("BPLACE")))->GetText(),
                QStringLiteral("м. Ніжин"));
        } else {
            EXPECT_EQ(Str(DM->IBQuery, "TAB"), who.Tab);
            EXPECT_EQ(Str(DM->IBQuery, "TEL"), QStringLiteral("555-02"));
            EXPECT_NE(Str(DM->IBQuery, "NAME"), QStringLiteral("Ольга-Марія"));
            EXPECT_TRUE(DM->PendingDataSets().empty());
        }
    }
}

// ---- what one writer keeps ----------------------------------------------------------------------

// A new card given another employee's number: ✓ is refused; a row of its appointments is not
// begun under it (the refusal is told again) and the other employee's rows are never shown or
// touched. With its own number typed the card is stored as its row begins, and ✗ on the row
// drops the row alone.
TEST_F(WriterTest, ANewCardRefusedForATakenNumberBeginsNoRowAndTouchesNoOthers) {
    const TGenEmployee& other = WithRows();
    const QString before = RowsOf(other.Tab);
    const QString count = Db(QStringLiteral("select count(*) from KADR"));
    TCardForm* f = OpenCard();
    f->DBGridEh1->SetFocus();
    Press(DM->AInsert);
    ASSERT_EQ(DM->IBQuery->GetState(), dsInsert);
    Type(f, "FAMILY", QStringLiteral("Дубль"));
    Type(f, "TAB", other.Tab);
    f->DBEdit1->SetFocus();
    Press(DM->APost);
    EXPECT_EQ(Texts(), QStringList{Taken});
    ui.Asked.clear();
    f->PageControl1->SetActivePageIndex(6);
    EXPECT_TRUE(DM->IBnazn->IsEmpty()) << Rows(DM->IBnazn, {"NAZ_DATE"}).join(u' ').toStdString();
    f->PageControl1->SetActivePageIndex(5);
    EXPECT_TRUE(DM->IBkids->IsEmpty()) << Rows(DM->IBkids, {"KID_NAME"}).join(u' ').toStdString();
    // a row begun: the card is saved first, refused again, and no row begins
    f->PageControl1->SetActivePageIndex(6);
    f->DBGridEh3->SetFocus();
    Press(DM->AInsert);
    EXPECT_EQ(Texts(), QStringList{Taken});
    EXPECT_EQ(DM->IBnazn->GetState(), dsBrowse);
    EXPECT_TRUE(DM->IBnazn->IsEmpty());
    EXPECT_EQ(RowsOf(other.Tab), before);
    EXPECT_EQ(Db(QStringLiteral("select count(*) from KADR")), count);
    // its own number: stored as the row begins, the row under it
    f->PageControl1->SetActivePageIndex(0);
    DM->IBQuery->Edit();
    Type(f, "TAB", QStringLiteral("77123"));
    ui.Asked.clear();
    TypeRow(f, 6, f->DBGridEh3, QStringLiteral("01.03.2024"));
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    EXPECT_EQ(Db(QStringLiteral("select FAMILY from KADR where TAB = '77123'")),
              QStringLiteral("Дубль"));
    EXPECT_EQ(Str(DM->IBnazn, "TAB2"), QStringLiteral("77123"));
    f->DBGridEh3->SetFocus();
    Press(DM->ACancel);
    EXPECT_TRUE(DM->IBnazn->IsEmpty());
    EXPECT_EQ(Str(DM->IBQuery, "TAB"), QStringLiteral("77123"));
    EXPECT_EQ(RowsOf(other.Tab), before);
}

// "+" on the card and then a row of its appointments with nothing typed into the card: the row
// is not begun (there is nothing to store it under), the officer is told, and the new card stays
// to be filled in; no row is begun under the employee the list stood on either.
TEST_F(WriterTest, ARowIsNotBegunUnderANewCardNothingWasTypedInto) {
    TCardForm* f = OpenCard();
    const QString stood = Str(DM->IBQuery, "TAB");
    const QString rows = Db(QStringLiteral("select count(*) from NAZN"));
    f->DBGridEh1->SetFocus();
    Press(DM->AInsert);
    ASSERT_EQ(DM->IBQuery->GetState(), dsInsert);
    f->PageControl1->SetActivePageIndex(6);
    f->DBGridEh3->SetFocus();
    ui.Asked.clear();
    Press(DM->AInsert);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Спершу введіть табельний номер і прізвище "
                                                  "нового працівника: призначення і діти "
                                                  "належать його картці.")});
    EXPECT_EQ(DM->IBnazn->GetState(), dsBrowse);
    EXPECT_EQ(DM->IBQuery->GetState(), dsInsert);
    EXPECT_EQ(Db(QStringLiteral("select count(*) from NAZN")), rows);
    (void)stood;
}

// A new appointment saved with a child, nothing of the card typed: the card takes the
// appointment's subdivision, position and salary in the same save, whichever command saves it;
// nothing waits afterwards and the window closes without a second question.
TEST_F(WriterTest, ANewLatestAppointmentSavedWithAChildReachesTheCard) {
    struct TCommand {
        const char* Name;
        std::function<void(TCardForm*)> Run;
    };
    const TCommand commands[] = {
        {"the close question",
         [this](TCardForm* f) {
             ui.Answer(IDYES);
             f->Close();
         }},
        {"✓ on the children's grid",
         [](TCardForm* f) {
             f->PageControl1->SetActivePageIndex(5);
             f->DBGridEh2->SetFocus();
             Application->DoIdle();
             DM->APost->Execute();
         }},
        {"a click on another employee",
         [](TCardForm* f) { ClickCell(f->DBGridEh1, 1, f->DBGridEh1->GetRow() == 1 ? 2 : 1); }},
    };
    int n = 0;
    for (const TCommand& c : commands) {
        SCOPED_TRACE(c.Name);
        const TGenEmployee& who = WithRows(n++);
        TCardForm* f = OpenCard();
        ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), who.Tab, {}));
        DM->IBpodr->Last();
        const int subdivision = DM->IBpodr->FieldByName(QStringLiteral("KODP"))->GetAsInteger();
        TypeRow(f, 6, f->DBGridEh3, QStringLiteral("01.12.2099"));
        DM->IBnazn->FieldByName(QStringLiteral("KODP_4"))->SetAsInteger(subdivision);
        DM->IBnazn->FieldByName(QStringLiteral("OKLAD"))->SetAsString(QStringLiteral("31000"));
        TypeRow(f, 5, f->DBGridEh2, QStringLiteral("Ярина"));
        ui.Asked.clear();
        c.Run(f);
        QApplication::processEvents();
        EXPECT_LE(Questions(), 1);
        EXPECT_EQ(Db(QStringLiteral("select cast(OKLAD as varchar(20)) || ' ' || KODP_2 from "
                                    "KADR where TAB = ") +
                     SqlStr(who.Tab)),
                  QStringLiteral("31000.00 %1").arg(subdivision));
        EXPECT_EQ(Db(QStringLiteral("select count(*) from KIDS where KID_NAME = 'Ярина' and "
                                    "KID_TAB = ") +
                     SqlStr(who.Tab)),
                  QStringLiteral("1"));
        EXPECT_TRUE(DM->PendingDataSets().empty());
        if (CardForm) {
            ui.Asked.clear();
            CardForm->Close();
            QApplication::processEvents();
            EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
        }
        EXPECT_EQ(CardForm, nullptr);
    }
}

// A new latest appointment with a number another employee has: ✓ is refused, and what it
// carried onto the card goes with the refusal. The appointment dropped by ✗ in its grid and the
// number typed back, ✓ writes the card as it was, not the values of the dropped appointment.
TEST_F(WriterTest, ARefusedSaveTakesTheCarriedAppointmentOffTheCard) {
    const TGenEmployee& who = WithRows();
    const TGenEmployee& other = WithRows(1);
    const QString card = QStringLiteral("select cast(OKLAD as varchar(20)) || ' ' || KODP_2 || "
                                        "' ' || coalesce(TEL, '') from KADR where TAB = ") +
                         SqlStr(who.Tab);
    const QString before = Db(card);
    TCardForm* f = OpenCard();
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), who.Tab, {}));
    for (bool ownChange : {false, true}) {
        SCOPED_TRACE(ownChange ? "with a change of the card's own" : "the number alone");
        const QString oklad = Str(DM->IBQuery, "OKLAD");
        TypeRow(f, 6, f->DBGridEh3, QStringLiteral("01.12.2099"));
        DM->IBnazn->FieldByName(QStringLiteral("OKLAD"))->SetAsString(QStringLiteral("32000"));
        f->PageControl1->SetActivePageIndex(0);
        if (ownChange) Type(f, "TEL", QStringLiteral("555-77"));
        Type(f, "TAB", other.Tab);
        ui.Asked.clear();
        f->DBEdit1->SetFocus();
        Press(DM->APost);
        EXPECT_EQ(Texts(), QStringList{Taken});
        EXPECT_EQ(Str(DM->IBQuery, "OKLAD"), oklad);
        // the appointment given up in its grid, the number typed back
        f->PageControl1->SetActivePageIndex(6);
        f->DBGridEh3->SetFocus();
        Press(DM->ACancel);
        EXPECT_FALSE(DM->IBnazn->UpdatesPending());
        f->PageControl1->SetActivePageIndex(0);
        Type(f, "TAB", who.Tab);
        ui.Asked.clear();
        f->DBEdit1->SetFocus();
        Press(DM->APost);
        EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
        EXPECT_EQ(Db(card),
                  ownChange ? before.section(u' ', 0, 1) + QStringLiteral(" 555-77") : before);
        EXPECT_TRUE(DM->PendingDataSets().empty());
    }
}

// Another officer changes the card while this one adds an appointment: ✓ is refused for the
// card and writes nothing (not the appointment either); "Оновити", as the message asks, drops
// the refused change once the officer says so and reads the card as it is now; the appointment
// typed again is written once, and the card carries it.
TEST_F(WriterTest, AnAppointmentRefusedWithItsCardIsWrittenOnceWhenMadeAgain) {
    const TGenEmployee& who = WithRows();
    const QString appointments =
        QStringLiteral("select count(*) from NAZN where TAB2 = ") + SqlStr(who.Tab);
    const QString before = Db(appointments);
    TCardForm* f = OpenCard();
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), who.Tab, {}));
    const auto typeAppointment = [&] {
        TypeRow(f, 6, f->DBGridEh3, QStringLiteral("01.12.2099"));
        DM->IBnazn->FieldByName(QStringLiteral("OKLAD"))->SetAsString(QStringLiteral("30000"));
    };
    typeAppointment();
    // the other officer saves a change of the same card
    ExecElsewhere(DbPath(),
                  QStringLiteral("update KADR set TEL = '555-01' where TAB = ") + SqlStr(who.Tab));
    f->DBGridEh3->SetFocus();
    Press(DM->APost);
    EXPECT_EQ(Texts(), QStringList{Conflict});
    EXPECT_EQ(Db(appointments), before);
    EXPECT_NE(Db(QStringLiteral("select cast(OKLAD as varchar(20)) from KADR where TAB = ") +
                 SqlStr(who.Tab)),
              QStringLiteral("30000.00"));
    // "Оновити": asked, the refused save dropped whole, the card read again
    ui.Asked.clear();
    ui.Answer(IDYES);
    Press(DM->ARefresh);
    ASSERT_EQ(ui.Asked.size(), 1u);
    EXPECT_TRUE(ui.Last().Text.contains(QStringLiteral("нове призначення")))
        << ui.Last().Text.toStdString();
    EXPECT_EQ(Str(DM->IBQuery, "TAB"), who.Tab);
    EXPECT_EQ(Str(DM->IBQuery, "TEL"), QStringLiteral("555-01"));
    EXPECT_TRUE(DM->PendingDataSets().empty());
    // made again: written once, with the card
    ui.Asked.clear();
    typeAppointment();
    f->DBGridEh3->SetFocus();
    Press(DM->APost);
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    EXPECT_EQ(Db(appointments).toInt(), before.toInt() + 1);
    EXPECT_EQ(Db(QStringLiteral("select cast(OKLAD as varchar(20)) || ' ' || TEL from KADR where "
                                "TAB = ") +
                 SqlStr(who.Tab)),
              QStringLiteral("30000.00 555-01"));
    Application->DoIdle();
    EXPECT_FALSE(DM->APost->GetEnabled());
}

// A child begun while a change of the card is open stores the card first: the card is never
// left behind its rows.
TEST_F(WriterTest, AChildBegunStoresTheCardThatIsOpen) {
    const TGenEmployee& who = WithRows();
    TCardForm* f = OpenCard();
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), who.Tab, {}));
    Type(f, "BPLACE", QStringLiteral("м. Ізюм"));
    TypeRow(f, 5, f->DBGridEh2, QStringLiteral("Єва"));
    EXPECT_EQ(Db(QStringLiteral("select BPLACE from KADR where TAB = ") + SqlStr(who.Tab)),
              QStringLiteral("м. Ізюм"));
    f->DBGridEh2->SetFocus();
    Press(DM->APost);
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    EXPECT_EQ(Db(QStringLiteral("select count(*) from KIDS where KID_NAME = 'Єва' and KID_TAB "
                                "= ") +
                 SqlStr(who.Tab)),
              QStringLiteral("1"));
    EXPECT_EQ(DM->IBQuery->GetState(), dsBrowse);
    EXPECT_TRUE(DM->PendingDataSets().empty());
}

// A row is never begun under a master whose save was refused: a new subdivision with a taken
// code, a card with a taken number. Trying to begin one tells the refusal again and begins
// nothing; "Оновити" asks before it drops the refused master, and "Так" drops it.
TEST_F(WriterTest, NoRowIsBegunUnderARefusedMasterAndTheRefreshAsksBeforeDroppingIt) {
    MainForm->N24->Click();
    QApplication::processEvents();
    ASSERT_NE(PodrForm, nullptr);
    TIBQuery* podr = DM->IBpodr;
    TIBQuery* group = DM->IBgroup;
    podr->First();
    const int taken = podr->FieldByName(QStringLiteral("KODP"))->GetAsInteger();
    const QString groupsOfTaken =
        QStringLiteral("select list(NAIGR) from PGROUP where KODP_1 = %1").arg(taken);
    const QString groupsBefore = Db(groupsOfTaken);
    PodrForm->DBGridEh1->SetFocus();
    Press(DM->AInsert);
    podr->FieldByName(QStringLiteral("KODP"))->SetAsInteger(taken);
    podr->FieldByName(QStringLiteral("NAIPODR"))->SetAsString(QStringLiteral("Двійник"));
    Press(DM->APost);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Такий код підрозділу вже існує.")});
    // its groups are its own: none of the other subdivision's, and none begins
    EXPECT_TRUE(group->IsEmpty());
    PodrForm->DBGridEh2->SetFocus();
    ui.Asked.clear();
    Press(DM->AInsert);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Такий код підрозділу вже існує.")});
    EXPECT_EQ(group->GetState(), dsBrowse);
    EXPECT_EQ(Db(groupsOfTaken), groupsBefore);
    ui.Asked.clear();
    ui.Answer(IDOK); // the refusal told again as the refresh tries it
    ui.Answer(IDYES);
    Press(DM->ARefresh);
    ASSERT_EQ(ui.Asked.size(), 2u) << Texts().join(u'|').toStdString();
    EXPECT_TRUE(ui.Last().Text.startsWith(DropQuestion));
    EXPECT_TRUE(ui.Last().Text.contains(QStringLiteral("новий підрозділ")));
    EXPECT_FALSE(podr->UpdatesPending());
    ui.Asked.clear();
    PodrForm->Close();
    QApplication::processEvents();
    ASSERT_EQ(PodrForm, nullptr);
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();

    // the card: a number taken, refused; a child begun: refused again, none begins
    const TGenEmployee& who = WithRows();
    const TGenEmployee& other = WithRows(1);
    TCardForm* f = OpenCard();
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), who.Tab, {}));
    ui.Asked.clear();
    Type(f, "TAB", other.Tab);
    f->DBEdit1->SetFocus();
    Press(DM->APost);
    EXPECT_EQ(Texts(), QStringList{Taken});
    ui.Asked.clear();
    f->PageControl1->SetActivePageIndex(5);
    f->DBGridEh2->SetFocus();
    Press(DM->AInsert);
    EXPECT_EQ(Texts(), QStringList{Taken});
    EXPECT_EQ(DM->IBkids->GetState(), dsBrowse);
    EXPECT_TRUE(DM->IBQuery->UpdatesPending());
}

// Positions edited in the panel above their list: a click on another row stores the edit and goes
// to the row clicked, asking nothing; a code another position has is refused and the list stays
// on the edited position.
TEST_F(WriterTest, APositionTypedInThePanelIsStoredWhenAnotherRowIsClicked) {
    MainForm->N25->Click();
    QApplication::processEvents();
    ASSERT_NE(ProfForm, nullptr);
    TIBQuery* prof = DM->IBprof;
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "a code taken" : "a name typed");
        prof->First();
        QApplication::processEvents();
        const QString code = Str(prof, "CODPROF");
        const QString name = Str(prof, "NAMPROF");
        prof->Next();
        const QString takenCode = Str(prof, "CODPROF");
        prof->First();
        ProfForm->DBEdit2->SetFocus();
        prof->Edit();
        ProfForm->DBEdit2->SetText(QStringLiteral("Інженер з охорони праці"));
        if (refused) prof->FieldByName(QStringLiteral("CODPROF"))->SetAsString(takenCode);
        ui.Asked.clear();
        ClickCell(ProfForm->DBGridEh1, 1, 3);
        QApplication::processEvents();
        EXPECT_EQ(Questions(), 0) << Texts().join(u'|').toStdString();
        const QString stored =
            Db(QStringLiteral("select NAMPROF from PROF where CODPROF = ") + SqlStr(code));
        EXPECT_EQ(stored, refused ? name : QStringLiteral("Інженер з охорони праці"));
        if (refused) {
            EXPECT_EQ(Texts(), QStringList{QStringLiteral("Такий код посади вже існує.")});
            EXPECT_EQ(Str(prof, "NAMPROF"), QStringLiteral("Інженер з охорони праці"));
            DM->DiscardUnit({prof});
        } else {
            EXPECT_NE(Str(prof, "CODPROF"), code);
            Exec(QStringLiteral("update PROF set NAMPROF = %1 where CODPROF = %2")
                     .arg(SqlStr(name), SqlStr(code)));
        }
        prof->Close();
        prof->Open();
    }
}

// A click that stores a new card acts on the row clicked: the card's row takes its place in the
// list, and the employee clicked (not the one now in that place) is current, the footer counting
// the list as it is; a filter change keeps the employee edited current.
TEST_F(WriterTest, AClickThatStoresTheRecordActsOnTheRowClicked) {
    TCardForm* f = OpenCard();
    TDBGridEh* list = f->DBGridEh1;
    Application->DoIdle();
    const int count = list->GetFooterValue(0, list->GetColumns()->GetItems(1)).toInt();
    DM->IBQuery->First();
    QApplication::processEvents();
    list->SetFocus();
    Press(DM->AInsert);
    Type(f, "TAB", QStringLiteral("88001"));
    Type(f, "FAMILY", QStringLiteral("Яблонська"));
    QApplication::processEvents();
    // the row three below the new one, as the grid shows it
    ASSERT_GE(list->VisibleDataRowCount(), list->GetRow() + 3) << list->GetRow();
    const int row = list->GetRow() + 3;
    const TBookmark at = DM->IBQuery->BufferBookmark(list->GetRow() - 1 + 3);
    ASSERT_FALSE(at.isEmpty());
    ui.Asked.clear();
    ClickCell(list, 1, row);
    QApplication::processEvents();
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    EXPECT_EQ(Db(QStringLiteral("select FAMILY from KADR where TAB = '88001'")),
              QStringLiteral("Яблонська"));
    EXPECT_EQ(DM->IBQuery->GetState(), dsBrowse);
    EXPECT_EQ(DM->IBQuery->GetBookmark(), at) << Str(DM->IBQuery, "FAMILY").toStdString();
    Application->DoIdle();
    EXPECT_EQ(list->GetFooterValue(0, list->GetColumns()->GetItems(1)).toInt(), count + 1);

    // the filter changed while a card edit is open: stored, and the employee edited stays
    const QString edited = Str(DM->IBQuery, "TAB");
    Type(f, "BPLACE", QStringLiteral("с. Вишневе"));
    ui.Asked.clear();
    f->RadioButton4->SetChecked(true); // those working on a date: the edited one among them
    QApplication::processEvents();
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    EXPECT_EQ(Db(QStringLiteral("select BPLACE from KADR where TAB = ") + SqlStr(edited)),
              QStringLiteral("с. Вишневе"));
    if (DM->IBQuery->Locate(QStringLiteral("TAB"), edited, {})) {
        f->RadioButton3->SetChecked(true);
        Type(f, "BPLACE", QStringLiteral("с. Черешневе"));
        f->RadioButton4->SetChecked(true);
        QApplication::processEvents();
        EXPECT_EQ(Str(DM->IBQuery, "TAB"), edited);
    }
}

// After a save refused because another officer changed the code of the employee's
// subdivision, "Оновити" (the refused change dropped as the officer says) reads it all again on
// the same employee and says nothing is gone: a list the card only looks names up in is not where
// the officer stands.
TEST_F(WriterTest, TheRefreshTellsOfNoRecordGoneInAListTheCardOnlyLooksIn) {
    const TGenEmployee& who = WithRows();
    TCardForm* f = OpenCard();
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), who.Tab, {}));
    ASSERT_TRUE(DM->IBpodr->Locate(QStringLiteral("KODP"), who.Subdivision, {}));
    const QString code = QString::number(who.Subdivision);
    const QString moved = QStringLiteral("9") + code;
    for (const QString& sql : {QStringLiteral("update PODR set KODP = %2 where KODP = %1"),
                               QStringLiteral("update KADR set KODP_2 = %2 where KODP_2 = %1"),
                               QStringLiteral("update NAZN set KODP_4 = %2 where KODP_4 = %1"),
                               QStringLiteral("update PGROUP set KODP_1 = %2 where KODP_1 = %1")})
        ExecElsewhere(DbPath(), sql.arg(code, moved));
    Type(f, "BPLACE", QStringLiteral("м. Ромни"));
    f->DBEdit1->SetFocus();
    Press(DM->APost);
    EXPECT_EQ(Texts(), QStringList{Conflict});
    ui.Asked.clear();
    ui.Answer(IDYES);
    Press(DM->ARefresh);
    ASSERT_EQ(ui.Asked.size(), 1u) << Texts().join(u'|').toStdString();
    EXPECT_TRUE(ui.Last().Text.startsWith(DropQuestion));
    EXPECT_EQ(Str(DM->IBQuery, "TAB"), who.Tab);
    EXPECT_EQ(Str(DM->IBQuery, "KODP_2"), moved);
}

// Another officer deletes the employee (with the rows) while this one adds an appointment and a
// child: ✓ is refused as for any change of another user, and no row is written for nobody (it
// would be the rows of whoever is given that number next).
TEST_F(WriterTest, RowsOfAnEmployeeDeletedMeanwhileAreRefusedNotWrittenForNobody) {
    const TGenEmployee& who = WithRows();
    const QString orphans = QStringLiteral("select (select count(*) from NAZN where TAB2 = %1) + "
                                           "(select count(*) from KIDS where KID_TAB = %1) from "
                                           "RDB$DATABASE")
                                .arg(SqlStr(who.Tab));
    TCardForm* f = OpenCard();
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), who.Tab, {}));
    TypeRow(f, 6, f->DBGridEh3, QStringLiteral("01.12.2099"));
    TypeRow(f, 5, f->DBGridEh2, QStringLiteral("Ярема"));
    for (const char* table : {"NAZN where TAB2", "KIDS where KID_TAB", "KADR where TAB"})
        ExecElsewhere(
            DbPath(),
            QStringLiteral("delete from %1 = %2").arg(QString::fromLatin1(table), SqlStr(who.Tab)));
    ui.Asked.clear();
    Press(DM->APost);
    EXPECT_EQ(Texts(), QStringList{Conflict});
    EXPECT_EQ(Db(orphans), QStringLiteral("0"));
    // "Оновити", as asked: the rows go with the employee, and nothing is written
    ui.Asked.clear();
    ui.Answer(IDYES);
    Press(DM->ARefresh);
    EXPECT_TRUE(DM->PendingDataSets().empty());
    EXPECT_NE(Str(DM->IBQuery, "TAB"), who.Tab);
    EXPECT_EQ(Db(orphans), QStringLiteral("0"));
}

// ---- keys after a refusal ----------------------------------------------------------------------

// A refused value, then a click on another tab of the card: the refusal is told, and the page
// of the refused value stays in front with the keyboard in it, so what is typed next shows
// where it goes; typed over, the value is taken and the next click turns the page. A value the
// save refuses from elsewhere brings its page forward with the keyboard in it.
TEST_F(WriterTest, AfterARefusalTheRefusedValuesPageStaysWithTheKeyboard) {
    const TGenEmployee& who = WithRows();
    TCardForm* f = OpenCard();
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), who.Tab, {}));
    f->PageControl1->SetActivePageIndex(0);
    TWinControl* date = static_cast<TWinControl*>(f->FieldControl(QStringLiteral("BDATE")));
    date->SetFocus();
    SendKey(date, Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
    TypeText(date, QStringLiteral("31.02.1968"));
    ui.Asked.clear();
    const TRect tab = f->PageControl1->TabRect(5); // «Родина»
    Click(f->PageControl1, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
    QApplication::processEvents();
    ASSERT_EQ(ui.Asked.size(), 1u) << Texts().join(u'|').toStdString();
    EXPECT_TRUE(ui.Last().Text.contains(QStringLiteral("«31.02.1968» — не дата")))
        << ui.Last().Text.toStdString();
    EXPECT_EQ(f->PageControl1->GetActivePageIndex(), 0);
    EXPECT_TRUE(date->Focused());
    // the next letter goes where it shows: into the date
    TypeText(date, QStringLiteral("5"));
    EXPECT_TRUE(static_cast<TCustomEdit*>(date)->GetText().contains(u'5'));
    SendKey(date, Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
    TypeText(date, QStringLiteral("28.02.1968"));
    ui.Asked.clear();
    Click(f->PageControl1, (tab.Left + tab.Right) / 2, (tab.Top + tab.Bottom) / 2);
    QApplication::processEvents();
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    EXPECT_EQ(f->PageControl1->GetActivePageIndex(), 5);

    // a new card without its number, ✓ from the children's grid on «Родина»: refused, and the
    // keyboard goes to the number where it shows (the list's column of numbers, or the field on
    // «Основні дані» brought forward)
    f->DBGridEh1->SetFocus();
    Press(DM->AInsert);
    Type(f, "FAMILY", QStringLiteral("Безномерна"));
    f->PageControl1->SetActivePageIndex(5);
    f->DBGridEh2->SetFocus();
    ui.Asked.clear();
    Press(DM->APost);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Введіть табельний номер працівника: без нього "
                                                  "картку не можна зберегти.")});
    const bool inList = f->DBGridEh1->Focused() &&
                        f->DBGridEh1->GetSelectedField() == DM->IBQuery->FieldByName("TAB");
    const bool inField =
        f->PageControl1->GetActivePageIndex() == 0 &&
        static_cast<TWinControl*>(f->FieldControl(QStringLiteral("TAB")))->Focused();
    EXPECT_TRUE(inList || inField);
    EXPECT_FALSE(f->DBGridEh2->Focused());
}

// With the list empty, a letter typed into a field of the card begins no employee (it would
// jump to the first tab and lose the letter): the officer is told to choose or add one first.
TEST_F(WriterTest, ALetterTypedIntoACardFieldOfAnEmptyListBeginsNoEmployee) {
    TCardForm* f = OpenCard();
    f->RadioButton4->SetChecked(true);
    f->DateEd->SetText(QStringLiteral("01.01.1901")); // nobody worked then
    QApplication::processEvents();
    ASSERT_TRUE(DM->IBQuery->IsEmpty());
    f->PageControl1->SetActivePageIndex(5);
    QApplication::processEvents();
    auto* members = static_cast<TCustomEdit*>(f->FieldControl(QStringLiteral("MEMBFAM")));
    members->SetFocus();
    ui.Asked.clear();
    TypeText(members, QStringLiteral("Х"));
    QApplication::processEvents();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral(
                           "Спершу виберіть або додайте працівника: у списку немає жодного. Щоб "
                           "почати нового, натисніть «+» на панелі інструментів (або Insert у "
                           "списку).")});
    EXPECT_EQ(DM->IBQuery->GetState(), dsBrowse);
    EXPECT_TRUE(DM->IBQuery->IsEmpty());
    EXPECT_EQ(f->PageControl1->GetActivePageIndex(), 5);
    EXPECT_EQ(members->GetText(), QString());
}

// With no employee in the list, a row of appointments or children has no card to belong to: it is
// not begun, and the officer is told how to go on.
TEST_F(WriterTest, ARowOfADetailIsNotBegunWithoutItsMasterRecord) {
    TCardForm* f = OpenCard();
    f->RadioButton4->SetChecked(true);
    f->DateEd->SetText(QStringLiteral("01.01.1901")); // nobody worked then
    QApplication::processEvents();
    ASSERT_TRUE(DM->IBQuery->IsEmpty());
    for (const auto& [page, grid] : {std::pair{6, f->DBGridEh3}, std::pair{5, f->DBGridEh2}}) {
        SCOPED_TRACE(page);
        ui.Asked.clear();
        f->PageControl1->SetActivePageIndex(page);
        grid->SetFocus();
        Press(DM->AInsert);
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("Спершу виберіть або додайте працівника: "
                                                      "призначення і діти належать його картці.")});
        EXPECT_EQ(grid->GetDataSource()->GetDataSet()->GetState(), dsBrowse);
    }
    Application->DoIdle();
    EXPECT_FALSE(DM->APost->GetEnabled());
}

} // namespace
