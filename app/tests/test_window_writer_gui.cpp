// One writer per window: the window's unit is the only thing that writes the card's or the
// subdivisions' datasets. Each case is a sequence an officer went through on the real windows,
// grids attached, checked in the database afterwards: nothing is written before ✓ or "Так",
// nothing lands in another employee's or subdivision's rows, the rules (a new latest appointment
// onto the card) come with every save of the unit, and a click answered by a question acts on
// the row clicked.
#include "AppFormsFixture.h"
#include "AppTestSupport.h"
#include "CardUnit.h"
#include "DMUnit.h"
#include "FillDb.h"
#include "GridInput.h"
#include "MainUnit.h"
#include "PodrUnit.h"
#include "ProfUnit.h"
#include "SqlText.h"
#include "Startup.h"

#include <QApplication>

namespace {

const QString Question = QStringLiteral("В базах проводились зміни. Зберегти зміни?");
const QString Taken = QStringLiteral("Такий табельний номер вже існує.");
const QString Conflict =
    QStringLiteral("Запис змінив або видалив інший користувач. Оновіть дані і повторіть зміну.");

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

// A new card given another employee's number, its first appointment and child typed into their
// grids: nothing is written, the grids show only the new card's own rows, ✓ is refused for the
// number and writes none of it, a salary typed over the refused row stays the new card's, and ✗
// drops the card with its rows. The other employee's rows are as they were.
TEST_F(WriterTest, ANewCardRefusedForATakenNumberShowsAndWritesOnlyItsOwnRows) {
    const TGenEmployee& other = WithRows();
    const QString before = RowsOf(other.Tab);
    const QString count = Db(QStringLiteral("select count(*) from KADR"));
    TCardForm* f = OpenCard();
    const auto footer = [f] {
        Application->DoIdle();
        return f->DBGridEh1->GetFooterValue(0, f->DBGridEh1->GetColumns()->GetItems(1));
    };
    const QString listed = footer();
    f->DBGridEh1->SetFocus();
    Press(DM->AInsert);
    ASSERT_EQ(DM->IBQuery->GetState(), dsInsert);
    Type(f, "FAMILY", QStringLiteral("Дубль"));
    Type(f, "TAB", other.Tab);
    // ✓ at once: refused for the number; the card waits, and its grids show none of the rows
    // of the number typed
    f->DBEdit1->SetFocus();
    Press(DM->APost);
    EXPECT_EQ(Texts(), QStringList{Taken});
    ui.Asked.clear();
    f->PageControl1->SetActivePageIndex(6);
    EXPECT_TRUE(DM->IBnazn->IsEmpty()) << Rows(DM->IBnazn, {"NAZ_DATE"}).join(u' ').toStdString();
    f->PageControl1->SetActivePageIndex(5);
    EXPECT_TRUE(DM->IBkids->IsEmpty()) << Rows(DM->IBkids, {"KID_NAME"}).join(u' ').toStdString();
    TypeRow(f, 6, f->DBGridEh3, QStringLiteral("01.03.2024"));
    EXPECT_EQ(Rows(DM->IBnazn, {"NAZ_DATE"}), QStringList{QStringLiteral("01.03.2024")});
    TypeRow(f, 5, f->DBGridEh2, QStringLiteral("Устим"));
    EXPECT_EQ(Rows(DM->IBkids, {"KID_NAME"}), QStringList{QStringLiteral("Устим")});
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    EXPECT_EQ(Db(QStringLiteral("select count(*) from KADR")), count);

    // ✓ with the appointment's subdivision, position and salary filled: refused for the number
    f->PageControl1->SetActivePageIndex(6);
    f->DBGridEh3->SetFocus();
    DM->IBnazn->Edit();
    DM->IBnazn->FieldByName(QStringLiteral("KODP_4"))->SetAsInteger(other.Subdivision);
    DM->IBnazn->FieldByName(QStringLiteral("CPROF_3"))->SetAsString(other.Position);
    DM->IBnazn->FieldByName(QStringLiteral("OKLAD"))->SetAsString(QStringLiteral("7000"));
    Press(DM->APost);
    EXPECT_EQ(Texts(), QStringList{Taken});
    EXPECT_EQ(RowsOf(other.Tab), before);
    EXPECT_EQ(Db(QStringLiteral("select count(*) from KADR")), count);
    // still the new card's own rows alone, waiting, and ✓ ✗ lit
    EXPECT_EQ(Rows(DM->IBnazn, {"NAZ_DATE", "OKLAD"}),
              QStringList{QStringLiteral("01.03.2024/7000")});
    EXPECT_EQ(Rows(DM->IBkids, {"KID_NAME"}), QStringList{QStringLiteral("Устим")});
    Application->DoIdle();
    EXPECT_TRUE(DM->APost->GetEnabled());
    EXPECT_TRUE(DM->ACancel->GetEnabled());

    // "1" typed over the salary of the first row, ✓ again: refused again, nobody's row changed
    ui.Asked.clear();
    DM->IBnazn->First();
    DM->IBnazn->Edit();
    DM->IBnazn->FieldByName(QStringLiteral("OKLAD"))->SetAsString(QStringLiteral("1"));
    Press(DM->APost);
    EXPECT_EQ(Texts(), QStringList{Taken});
    EXPECT_EQ(RowsOf(other.Tab), before);

    // ✗ on the card drops it with its rows
    f->PageControl1->SetActivePageIndex(0);
    f->DBEdit1->SetFocus();
    Press(DM->ACancel);
    EXPECT_FALSE(DM->IBQuery->UpdatesPending());
    EXPECT_FALSE(DM->IBnazn->UpdatesPending());
    EXPECT_FALSE(DM->IBkids->UpdatesPending());
    EXPECT_NE(Str(DM->IBQuery, "FAMILY"), QStringLiteral("Дубль"));
    EXPECT_EQ(footer(), listed) << "the list's count with the card dropped";
    EXPECT_EQ(RowsOf(other.Tab), before);
    // the other employee's rows as the list shows them now
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), other.Tab, {}));
    EXPECT_EQ(DM->IBnazn->RecordCount(), int(other.Appointments.size()));
    EXPECT_EQ(Db(QStringLiteral("select count(*) from KADR")), count);
    ui.Asked.clear();
    f->Close();
    QApplication::processEvents();
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
}

// A new employee is not written when the officer goes to its appointments and children; "Ні"
// to the one question that follows drops the employee with them, "Так" writes all of it.
TEST_F(WriterTest, ANewEmployeeIsWrittenOnlyByTheAnswerWithItsRows) {
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Так" : "Ні");
        const QString tab = QStringLiteral("7770%1").arg(answer);
        TCardForm* f = OpenCard();
        const QString stood = Str(DM->IBQuery, "TAB");
        f->DBGridEh1->SetFocus();
        Press(DM->AInsert);
        Type(f, "FAMILY", QStringLiteral("Новенька"));
        Type(f, "TAB", tab);
        TypeRow(f, 6, f->DBGridEh3, QStringLiteral("01.03.2024"));
        DM->IBnazn->FieldByName(QStringLiteral("KODP_4"))->SetAsInteger(people[0].Subdivision);
        DM->IBnazn->FieldByName(QStringLiteral("CPROF_3"))->SetAsString(people[0].Position);
        DM->IBnazn->FieldByName(QStringLiteral("OKLAD"))->SetAsString(QStringLiteral("12500"));
        TypeRow(f, 5, f->DBGridEh2, QStringLiteral("Злата"));
        EXPECT_EQ(Db(QStringLiteral("select count(*) from KADR where TAB = ") + SqlStr(tab)),
                  QStringLiteral("0"));
        // a click on the employee the list stood on: one question for all of it
        ui.Answer(answer);
        ASSERT_TRUE(DM->IBQuery->GetActive());
        ClickCell(f->DBGridEh1, 1, f->DBGridEh1->GetRow() == 1 ? 2 : 1);
        QApplication::processEvents();
        EXPECT_EQ(Questions(), 1) << Texts().join(u'|').toStdString();
        const QString written = answer == IDYES ? QStringLiteral("1") : QStringLiteral("0");
        EXPECT_EQ(Db(QStringLiteral("select count(*) from KADR where TAB = ") + SqlStr(tab)),
                  written);
        EXPECT_EQ(Db(QStringLiteral("select count(*) from NAZN where TAB2 = ") + SqlStr(tab)),
                  written);
        EXPECT_EQ(Db(QStringLiteral("select count(*) from KIDS where KID_TAB = ") + SqlStr(tab)),
                  written);
        if (answer == IDYES) {
            // the card carries its new appointment
            EXPECT_EQ(Db(QStringLiteral("select cast(OKLAD as varchar(20)) || ' ' || KODP_2 "
                                        "from KADR where TAB = ") +
                         SqlStr(tab)),
                      QStringLiteral("12500.00 %1").arg(people[0].Subdivision));
        } else {
            EXPECT_NE(Str(DM->IBQuery, "TAB"), tab);
            (void)stood;
        }
        ui.Asked.clear();
        f->Close();
        QApplication::processEvents();
        EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    }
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
         [this](TCardForm* f) {
             ui.Answer(IDYES);
             ClickCell(f->DBGridEh1, 1, f->DBGridEh1->GetRow() == 1 ? 2 : 1);
         }},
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
// the refused unit and reads the card as it is now; the appointment typed again is written
// once, and the card carries it.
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
    // "Оновити": the refused save dropped whole, the card read again, nothing asked
    ui.Asked.clear();
    Press(DM->ARefresh);
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    EXPECT_EQ(Str(DM->IBQuery, "TAB"), who.Tab);
    EXPECT_EQ(Str(DM->IBQuery, "TEL"), QStringLiteral("555-01"));
    EXPECT_TRUE(DM->PendingDataSets().empty());
    // made again: written once, with the card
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

// A child's ✓ while a change of the card waits writes both: the card is not left behind.
TEST_F(WriterTest, AChildsSaveWritesTheCardThatWaitsWithIt) {
    const TGenEmployee& who = WithRows();
    TCardForm* f = OpenCard();
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), who.Tab, {}));
    Type(f, "BPLACE", QStringLiteral("м. Ізюм"));
    TypeRow(f, 5, f->DBGridEh2, QStringLiteral("Єва"));
    f->DBGridEh2->SetFocus();
    Press(DM->APost);
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    EXPECT_EQ(Db(QStringLiteral("select BPLACE from KADR where TAB = ") + SqlStr(who.Tab)),
              QStringLiteral("м. Ізюм"));
    EXPECT_EQ(Db(QStringLiteral("select count(*) from KIDS where KID_NAME = 'Єва' and KID_TAB "
                                "= ") +
                 SqlStr(who.Tab)),
              QStringLiteral("1"));
    EXPECT_EQ(DM->IBQuery->GetState(), dsBrowse);
    EXPECT_TRUE(DM->PendingDataSets().empty());
}

// "Оновити" with a refused row waiting and another row typed after it: one question naming
// both; "Так" tries both and, refused again, writes neither (a group never lands under the
// subdivision whose code was taken, a child never stands alone under a card still refused).
TEST_F(WriterTest, TheRefreshAsksForTheRefusedRowWithTheRestAndWritesAllOrNone) {
    // the subdivisions: a new one with a taken code, then a group in its grid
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
    // its groups are its own: none of the other subdivision's
    EXPECT_TRUE(group->IsEmpty());
    PodrForm->DBGridEh2->SetFocus();
    group->Append();
    group->FieldByName(QStringLiteral("NAIGR"))->SetAsString(QStringLiteral("НоваГрупа"));
    ui.Asked.clear();
    ui.Answer(mrYes);
    Press(DM->ARefresh);
    ASSERT_GE(ui.Asked.size(), 1u);
    EXPECT_TRUE(ui.Asked.front().Text.contains(QStringLiteral("новий підрозділ")));
    EXPECT_TRUE(ui.Asked.front().Text.contains(QStringLiteral("нова група")));
    EXPECT_EQ(Questions(), 1);
    EXPECT_EQ(ui.Last().Text, QStringLiteral("Такий код підрозділу вже існує."));
    EXPECT_EQ(Db(groupsOfTaken), groupsBefore);
    EXPECT_EQ(Db(QStringLiteral("select count(*) from PGROUP where NAIGR = 'НоваГрупа'")),
              QStringLiteral("0"));
    EXPECT_TRUE(podr->UpdatesPending());
    EXPECT_TRUE(group->UpdatesPending());
    ui.Answer(mrNo);
    PodrForm->Close();
    QApplication::processEvents();
    ASSERT_EQ(PodrForm, nullptr);

    // the card: a number taken, refused; a child added; "Оновити", "Так"
    const TGenEmployee& who = WithRows();
    const TGenEmployee& other = WithRows(1);
    TCardForm* f = OpenCard();
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), who.Tab, {}));
    ui.Asked.clear();
    Type(f, "TAB", other.Tab);
    f->DBEdit1->SetFocus();
    Press(DM->APost);
    EXPECT_EQ(Texts(), QStringList{Taken});
    TypeRow(f, 5, f->DBGridEh2, QStringLiteral("Зорян"));
    ui.Asked.clear();
    ui.Answer(IDYES);
    Press(DM->ARefresh);
    EXPECT_EQ(Questions(), 1);
    EXPECT_EQ(ui.Last().Text, Taken);
    EXPECT_EQ(Db(QStringLiteral("select count(*) from KIDS where KID_NAME = 'Зорян'")),
              QStringLiteral("0"));
    EXPECT_TRUE(DM->IBQuery->UpdatesPending());
    EXPECT_TRUE(DM->IBkids->UpdatesPending());
}

// Positions edited in the panel above their list: a click on another row asks; "Ні" drops the
// edit and goes to the row clicked, "Скасувати" stays with the edit, "Так" writes it.
TEST_F(WriterTest, APositionTypedInThePanelIsAskedAboutWhenAnotherRowIsClicked) {
    MainForm->N25->Click();
    QApplication::processEvents();
    ASSERT_NE(ProfForm, nullptr);
    TIBQuery* prof = DM->IBprof;
    for (const int answer : {IDCANCEL, IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        prof->First();
        QApplication::processEvents();
        const QString code = Str(prof, "CODPROF");
        const QString name = Str(prof, "NAMPROF");
        ProfForm->DBEdit2->SetFocus();
        prof->Edit();
        ProfForm->DBEdit2->SetText(QStringLiteral("Інженер з охорони праці"));
        ProfForm->DBGridEh1->Perform(WM_KEYDOWN, 0, 0); // nothing: the panel keeps the focus
        ui.Asked.clear();
        ui.Answer(answer);
        ClickCell(ProfForm->DBGridEh1, 1, 3);
        QApplication::processEvents();
        EXPECT_EQ(Questions(), 1) << Texts().join(u'|').toStdString();
        const QString stored =
            Db(QStringLiteral("select NAMPROF from PROF where CODPROF = ") + SqlStr(code));
        EXPECT_EQ(stored, answer == IDYES ? QStringLiteral("Інженер з охорони праці") : name);
        if (answer == IDCANCEL) {
            EXPECT_EQ(Str(prof, "CODPROF"), code);
            EXPECT_EQ(prof->GetState(), dsEdit);
            prof->Cancel();
        } else {
            EXPECT_NE(Str(prof, "CODPROF"), code);
        }
        if (answer == IDYES)
            Exec(QStringLiteral("update PROF set NAMPROF = %1 where CODPROF = %2")
                     .arg(SqlStr(name), SqlStr(code)));
        prof->Close();
        prof->Open();
    }
}

// A click answered by a question acts on the row clicked: a new card dropped by "Ні" takes its
// row out of the list, and the employee clicked (not the one now in that place) is current, the
// footer counting the list as it is; a filter change answered "Так" keeps the employee edited.
TEST_F(WriterTest, AClickAnsweredByAQuestionActsOnTheRowClicked) {
    TCardForm* f = OpenCard();
    TDBGridEh* list = f->DBGridEh1;
    Application->DoIdle();
    const int count = list->GetFooterValue(0, list->GetColumns()->GetItems(1)).toInt();
    DM->IBQuery->First();
    QApplication::processEvents();
    list->SetFocus();
    Press(DM->AInsert);
    Type(f, "FAMILY", QStringLiteral("Чернетка"));
    QApplication::processEvents();
    // the row three below the new one, as the grid shows it
    ASSERT_GE(list->VisibleDataRowCount(), list->GetRow() + 3) << list->GetRow();
    const int row = list->GetRow() + 3;
    const TBookmark at = DM->IBQuery->BufferBookmark(list->GetRow() - 1 + 3);
    ASSERT_FALSE(at.isEmpty());
    ui.Asked.clear();
    ui.Answer(IDNO);
    ClickCell(list, 1, row);
    QApplication::processEvents();
    EXPECT_EQ(Questions(), 1);
    EXPECT_EQ(DM->IBQuery->GetState(), dsBrowse);
    EXPECT_EQ(DM->IBQuery->GetBookmark(), at) << Str(DM->IBQuery, "FAMILY").toStdString();
    Application->DoIdle();
    EXPECT_EQ(list->GetFooterValue(0, list->GetColumns()->GetItems(1)).toInt(), count);

    // the filter changed while a card edit waits, "Так": the employee edited stays current
    const QString edited = Str(DM->IBQuery, "TAB");
    Type(f, "BPLACE", QStringLiteral("с. Вишневе"));
    ui.Asked.clear();
    ui.Answer(IDYES);
    f->RadioButton4->SetChecked(true); // those working on a date: the edited one among them
    QApplication::processEvents();
    EXPECT_EQ(Questions(), 1) << Texts().join(u'|').toStdString();
    EXPECT_EQ(Db(QStringLiteral("select BPLACE from KADR where TAB = ") + SqlStr(edited)),
              QStringLiteral("с. Вишневе"));
    if (DM->IBQuery->Locate(QStringLiteral("TAB"), edited, {})) {
        f->RadioButton3->SetChecked(true);
        ui.Asked.clear();
        Type(f, "BPLACE", QStringLiteral("с. Черешневе"));
        ui.Answer(IDYES);
        f->RadioButton4->SetChecked(true);
        QApplication::processEvents();
        EXPECT_EQ(Str(DM->IBQuery, "TAB"), edited);
    }
}

// After a save refused because another officer changed the code of the employee's
// subdivision, "Оновити" reads it all again on the same employee and says nothing is gone: a
// list the card only looks names up in is not where the officer stands.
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
    Press(DM->ARefresh);
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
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
    Press(DM->ARefresh);
    EXPECT_TRUE(DM->PendingDataSets().empty());
    EXPECT_NE(Str(DM->IBQuery, "TAB"), who.Tab);
    EXPECT_EQ(Db(orphans), QStringLiteral("0"));
}

// A new card given nothing but an appointment is not given up by the list's own ways of dropping
// a row nothing was typed into (Down, Up, Esc, the list left): it stays with its row, which is
// never shown under another employee; ✗ drops the two together.
TEST_F(WriterTest, ANewCardWhoseAppointmentWaitsIsNotGivenUpByTheList) {
    struct TWay {
        const char* Name;
        std::function<void(TCardForm*)> Run;
    };
    const TWay ways[] = {
        {"Down", [](TCardForm* f) { PressInGrid(f->DBGridEh1, Qt::Key_Down); }},
        {"Up", [](TCardForm* f) { PressInGrid(f->DBGridEh1, Qt::Key_Up); }},
        {"Esc", [](TCardForm* f) { PressInGrid(f->DBGridEh1, Qt::Key_Escape); }},
        {"the list left", [](TCardForm* f) { f->RadioButton1->SetFocus(); }},
    };
    const QString rows = QStringLiteral("select count(*) from NAZN");
    const QString stored = Db(rows);
    TCardForm* f = OpenCard();
    for (const TWay& w : ways) {
        SCOPED_TRACE(w.Name);
        f->DBGridEh1->SetFocus();
        Press(DM->AInsert);
        ASSERT_EQ(DM->IBQuery->GetState(), dsInsert);
        TypeRow(f, 6, f->DBGridEh3, QStringLiteral("08.04.2021"));
        f->DBGridEh1->SetFocus();
        ui.Asked.clear();
        w.Run(f);
        QApplication::processEvents();
        EXPECT_EQ(DM->IBQuery->GetState(), dsInsert);
        EXPECT_TRUE(DM->HasUnsavedChange(DM->IBnazn));
        EXPECT_EQ(Str(DM->IBnazn, "NAZ_DATE"), QStringLiteral("08.04.2021"));
        // ✗ on the card drops it with its row; the employee under it shows their own
        f->DBGridEh1->SetFocus();
        Press(DM->ACancel);
        EXPECT_EQ(DM->IBQuery->GetState(), dsBrowse);
        EXPECT_FALSE(DM->IBnazn->UpdatesPending());
        EXPECT_EQ(QString::number(DM->IBnazn->RecordCount()),
                  Db(QStringLiteral("select count(*) from NAZN where TAB2 = ") +
                     SqlStr(Str(DM->IBQuery, "TAB"))));
        EXPECT_EQ(Db(rows), stored);
    }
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
