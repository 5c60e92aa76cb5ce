// A window's open changes as one unit, on the real windows with their grids and lists attached:
// whatever is open (the employee, a new latest appointment, a child, a row half typed, a row
// whose save another user's change refused), a command that moves away from it or reads it again
// saves all of it at once, asking nothing, and a refused save stops the command with all of it
// kept on the screen; a command that closes the window or reads the database as it is (a backup,
// the certificates) asks once: "Так" stores all of it, "Ні" drops all of it, "Скасувати" keeps
// all of it on the screen and stops the command. The record commands act on what the officer
// sees, and the refresh after a refused change stays on the same record.
#include "AppFormsFixture.h"
#include "AppTestSupport.h"
#include "CardUnit.h"
#include "Clipbrd.h"
#include "DMUnit.h"
#include "DepartUnit.h"
#include "FillDb.h"
#include "GridInput.h"
#include "MainUnit.h"
#include "PodrUnit.h"
#include "ReportDlgs.h"
#include "SqlText.h"
#include "Startup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QMouseEvent>

namespace {

const QString Question = QStringLiteral("В базах проводились зміни. Зберегти зміни?");
const QString Conflict =
    QStringLiteral("Запис змінив або видалив інший користувач. Оновіть дані і повторіть зміну.");

QString Str(TDataSet* D, const char* Field) {
    return D->FieldByName(QString::fromLatin1(Field))->GetAsString();
}

bool Editing(TDataSet* D) {
    return D->GetActive() && (D->GetState() == dsEdit || D->GetState() == dsInsert);
}

class UnitTest : public AppFormsTest {
protected:
    void SetUp() override {
        AppFormsTest::SetUp();
        PrepareSettings();
        Start();
        people = TEmployeeGenerator(3, EncodeDate(2024, 3, 1)).Employees(40);
        FillDatabase(TEmployeeGenerator::Directories(), people);
        ui.Asked.clear();
        MainForm->Show();
    }
    void TearDown() override {
        modal.Clear();
        DropAll();
        AppFormsTest::TearDown();
    }
    TCardForm* OpenCard() {
        MainForm->N2->Click();
        QApplication::processEvents();
        Application->DoIdle();
        return CardForm;
    }
    // Every window closed, whatever it holds dropped (nothing is asked).
    void CloseAll() {
        modal.Clear();
        DropAll();
        MainForm->CloseChildren();
        QApplication::processEvents();
        EXPECT_EQ(MainForm->GetMDIChildCount(), 0);
        EXPECT_EQ(ui.Pending(), 0) << "an answer no question took";
        while (ui.Pending() > 0)
            ui.MessageBox(QString(), QString(), MB_OK);
        ui.Asked.clear();
        // the list's order as the card opens it first
        DM->SetQueryLine(1, QStringLiteral("order by FAMILY"));
    }
    static void DropAll() {
        for (TDataSet* d :
             {static_cast<TDataSet*>(DM->IBkids), static_cast<TDataSet*>(DM->IBnazn),
              static_cast<TDataSet*>(DM->IBQuery), static_cast<TDataSet*>(DM->IBgroup),
              static_cast<TDataSet*>(DM->IBpodr)})
            if (Editing(d)) d->Cancel();
        for (TIBCustomDataSet* d : DM->PendingDataSets())
            d->CancelUpdates();
    }
    int Questions() const {
        int n = 0;
        for (const auto& a : ui.Asked)
            if (a.Text.startsWith(Question)) ++n;
        return n;
    }
    QString Db(const QString& Sql) { return ReadElsewhere(DbPath(), Sql); }
    std::vector<TGenEmployee> people;
};

// What is pending when the command comes.
enum TPending {
    pEmployee,
    pEmployeeAndLatestAppointment,
    pEmployeeAndChild,
    pChildOnly,
    pHalfTypedAppointment,
    pRefusedAppointment,
};

// ---- the card: every open set, every command, every answer ------------------------------------

TEST_F(UnitTest, TheCardSavesWhatIsOpenAsItIsLeftAndAsksOnceAsItClosesForEveryCommand) {
    struct TSet {
        TPending Pending;
        const char* Name;
    };
    const TSet sets[] = {
        {pEmployee, "the employee"},
        {pEmployeeAndLatestAppointment, "the employee and a new latest appointment"},
        {pEmployeeAndChild, "the employee and a child"},
        {pChildOnly, "a child row only"},
        {pHalfTypedAppointment, "a half-typed appointment row"},
        {pRefusedAppointment, "an appointment whose save was refused"},
    };
    // The employee: working today, with appointments, neither first nor last in the list.
    const auto who = std::find_if(people.begin() + 3, people.end(), [](const TGenEmployee& e) {
        return e.DismissalDate == 0 && e.HireDate <= EncodeDate(2024, 1, 1) &&
               !e.Appointments.empty();
    });
    ASSERT_NE(who, people.end());
    const QString tab = who->Tab;
    const QString where = QStringLiteral(" where TAB = ") + SqlStr(tab);
    const QString placeBefore = Db(QStringLiteral("select BPLACE from KADR") + where);
    // (the salary as the server writes it, a point before its kopecks)
    const QString salarySql = QStringLiteral("select cast(OKLAD as varchar(20)) from KADR") + where;
    const QString salaryBefore = Db(salarySql);
    const QString appointments =
        QStringLiteral("select count(*) from NAZN where TAB2 = ") + SqlStr(tab);
    const QString children =
        QStringLiteral("select count(*) from KIDS where KID_TAB = ") + SqlStr(tab);
    const QString appointmentsBefore = Db(appointments);
    const QString childrenBefore = Db(children);
    const QString place = QStringLiteral("с. Зелена Балка");

    // The commands, and what shows that each one went on.
    struct TCommand {
        const char* Name;
        std::function<void(TCardForm*)> Run;
        std::function<bool()> WentOn;
        bool ClosesTheCard;
        // the command leaves the record (it saves what is open, asking nothing), or else it asks
        bool Leaves;
    };
    bool refreshed = false; // the list read again by "Оновити"
    QString searched;       // the letters type-to-search finds another employee by
    QString shown;          // the modal window a command showed
    const QString backupQuestion = QStringLiteral("Ви дійсно бажаєте зробити резервування бази?");
    const auto asked = [this](const QString& Text) {
        for (const auto& a : ui.Asked)
            if (a.Text == Text) return true;
        return false;
    };
    const auto moved = [&tab] {
        return DM->IBQuery->GetActive() && Str(DM->IBQuery, "TAB") != tab;
    };
    const TCommand commands[] = {
        {"a click on another employee",
         [](TCardForm* f) {
             const int row = f->DBGridEh1->GetRow() == 1 ? 2 : 1;
             ClickCell(f->DBGridEh1, 1, row);
             QApplication::processEvents();
         },
         moved, false, true},
        {"type-to-search",
         [&searched](TCardForm* f) {
             f->DBGridEh1->SetFocus();
             f->DBGridEh1->SetSelectedIndex(0);
             TypeKeys(f->DBGridEh1, searched);
             QApplication::processEvents();
         },
         [&searched] { return Str(DM->IBQuery, "FAMILY").startsWith(searched); }, false, true},
        {"the filter", [](TCardForm* f) { f->RadioButton3->SetChecked(true); },
         [] { return DM->QueryLine(3).isEmpty(); }, false, true},
        {"a title click", [](TCardForm* f) { ClickCell(f->DBGridEh1, 4, 0); },
         [] { return DM->QueryLine(1).contains(QLatin1String("TAB")); }, false, true},
        {"Оновити",
         [&refreshed](TCardForm* f) {
             f->DBGridEh1->SetFocus();
             Application->DoIdle();
             const TDataSetNotifyEvent previous = DM->IBQuery->AfterRefresh;
             DM->IBQuery->AfterRefresh = [&refreshed](TDataSet*) { refreshed = true; };
             DM->ARefresh->Execute();
             DM->IBQuery->AfterRefresh = previous;
         },
         [&refreshed] { return refreshed; }, false, true},
        {"another module", [](TCardForm*) { MainForm->N24->Click(); },
         [] { return PodrForm != nullptr; }, true, false},
        {"a report",
         [&](TCardForm*) {
             modal.PushClosing(shown);
             MainForm->N36->Click();
         },
         [&shown] { return !shown.isEmpty(); }, true, false},
        {"the backup", [](TCardForm*) { MainForm->N44->Click(); },
         [&] { return asked(backupQuestion); }, false, false},
        {"Друк посвідчень",
         [&](TCardForm*) {
             modal.PushClosing(shown);
             MainForm->N40->Click();
         },
         [&shown] { return !shown.isEmpty(); }, false, false},
        {"closing", [](TCardForm* f) { f->Close(); }, [] { return CardForm == nullptr; }, true,
         false},
        {"Вихід → Закрити вікно", [](TCardForm*) { MainForm->N5->Click(); },
         [] { return CardForm == nullptr; }, true, false},
    };

    for (const TSet& set : sets) {
        for (const TCommand& command : commands) {
            // A command that leaves the record asks nothing, but "Оновити" over a change that
            // cannot be saved: whether to drop it ("Так") or keep it ("Ні").
            const bool refreshOverRefused =
                set.Pending == pRefusedAppointment && std::string(command.Name) == "Оновити";
            std::vector<int> answers = {IDYES, IDNO, IDCANCEL};
            if (command.Leaves) answers = {IDYES};
            if (refreshOverRefused) answers = {IDYES, IDNO};
            for (const int answer : answers) {
                SCOPED_TRACE(std::string(set.Name) + " / " + command.Name + " / " +
                             (command.Leaves && !refreshOverRefused ? "no question"
                              : answer == IDYES                     ? "Так"
                              : answer == IDNO                      ? "Ні"
                                                                    : "Скасувати"));
                TCardForm* f = OpenCard();
                ASSERT_NE(f, nullptr);
                ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), tab, {}));
                {
                    const QStringList names = [] {
                        QStringList out;
                        TDataSet* q = DM->IBQuery;
                        const TBookmark at = q->GetBookmark();
                        q->DisableControls();
                        for (q->First(); !q->GetEof(); q->Next())
                            out << Str(q, "FAMILY");
                        q->GotoBookmark(at);
                        q->EnableControls();
                        return out;
                    }();
                    // one letter: a keystroke is a command of its own
                    searched.clear();
                    for (const QString& n : names)
                        if (!n.startsWith(who->Family.left(1))) searched = n.left(1);
                }
                const bool employee = set.Pending == pEmployee ||
                                      set.Pending == pEmployeeAndLatestAppointment ||
                                      set.Pending == pEmployeeAndChild;
                const bool appointment = set.Pending == pEmployeeAndLatestAppointment ||
                                         set.Pending == pHalfTypedAppointment;
                const bool child = set.Pending == pEmployeeAndChild || set.Pending == pChildOnly;
                QString otherSalary;
                if (set.Pending == pRefusedAppointment) {
                    // the other officer changes the row first; this one's save is refused
                    f->PageControl1->SetActivePageIndex(6);
                    DM->IBnazn->First();
                    const QString date = FormatDateTime(
                        QStringLiteral("yyyy-mm-dd"),
                        DM->IBnazn->FieldByName(QStringLiteral("NAZ_DATE"))->GetAsDateTime());
                    ExecElsewhere(DbPath(), QStringLiteral("update NAZN set OKLAD = OKLAD + 1 "
                                                           "where TAB2 = %1 and NAZ_DATE = '%2'")
                                                .arg(SqlStr(tab), date));
                    otherSalary = Db(QStringLiteral("select list(OKLAD) from NAZN where TAB2 = ") +
                                     SqlStr(tab));
                    ui.Asked.clear();
                    DM->IBnazn->Edit();
                    DM->IBnazn->FieldByName(QStringLiteral("OKLAD"))->SetAsString("777");
                    EXPECT_FALSE(Tick(DM->IBnazn));
                    ASSERT_TRUE(DM->IBnazn->UpdatesPending());
                    ASSERT_EQ(ui.Last().Text, Conflict);
                }
                if (employee) {
                    f->PageControl1->SetActivePageIndex(0);
                    auto* edit =
                        static_cast<TCustomEdit*>(f->FieldControl(QStringLiteral("BPLACE")));
                    edit->SetFocus();
                    DM->IBQuery->Edit();
                    edit->SetText(place);
                }
                if (appointment) {
                    f->PageControl1->SetActivePageIndex(6);
                    DM->IBnazn->Append();
                    DM->IBnazn->FieldByName(QStringLiteral("NAZ_DATE"))
                        ->SetAsString(QStringLiteral("10.03.2024"));
                    if (set.Pending == pEmployeeAndLatestAppointment)
                        DM->IBnazn->FieldByName(QStringLiteral("OKLAD"))->SetAsString("12345");
                }
                if (child) {
                    f->PageControl1->SetActivePageIndex(5);
                    DM->IBkids->Append();
                    DM->IBkids->FieldByName(QStringLiteral("KID_NAME"))
                        ->SetAsString(QStringLiteral("Мар'яна"));
                }
                // "Оновити" drops a change another user's change refused when the officer says
                // so: that is what the refusal asked for
                const bool refreshDrops = refreshOverRefused && answer == IDYES;
                ui.Asked.clear();
                shown.clear();
                refreshed = false;
                // A refused row saved again is refused again: kept, and the command stops. A
                // row begun under the employee saved him as it began: he is stored whatever the
                // answer.
                const bool kept = !refreshDrops &&
                                  (answer == IDCANCEL || (set.Pending == pRefusedAppointment &&
                                                          (answer == IDYES || refreshOverRefused)));
                const bool asks = !command.Leaves;
                if (asks || refreshOverRefused) ui.Answer(answer);
                if (std::string(command.Name) == "the backup" && !kept)
                    ui.Answer(IDNO); // the backup's own question
                command.Run(f);
                QApplication::processEvents();
                const bool stored = (answer == IDYES || command.Leaves) && !kept && !refreshDrops;
                const bool employeeStored = employee && (stored || appointment || child);

                // one question as the window closes, naming what waits where more than one
                // thing does; none as it is left
                EXPECT_EQ(Questions(), asks ? 1 : 0) << Texts().join(u'|').toStdString();
                if (refreshOverRefused) {
                    EXPECT_TRUE(ui.Asked.back().Text.startsWith(
                        QStringLiteral("Зміни не вдалося зберегти. Оновити дані без них?")))
                        << Texts().join(u'|').toStdString();
                }
                if (asks && employee && !(appointment || child)) {
                    const QString text = ui.Asked.front().Text;
                    EXPECT_FALSE(text.contains(QStringLiteral("Не збережено")))
                        << text.toStdString();
                }
                if (asks && (appointment || child)) {
                    // the employee was saved as the row began: the row alone is open
                    const QString text = ui.Asked.front().Text;
                    EXPECT_FALSE(text.contains(QStringLiteral("картка працівника")))
                        << text.toStdString();
                }
                EXPECT_EQ(command.WentOn(), !kept);
                if (kept) {
                    // all of it still on the screen, on the same employee
                    ASSERT_NE(CardForm, nullptr);
                    EXPECT_EQ(Str(DM->IBQuery, "TAB"), tab);
                    if (employee) {
                        EXPECT_EQ(
                            static_cast<TCustomEdit*>(f->FieldControl(QStringLiteral("BPLACE")))
                                ->GetText(),
                            place);
                        if (!employeeStored) {
                            EXPECT_TRUE(Editing(DM->IBQuery) || DM->IBQuery->UpdatesPending());
                        }
                    }
                    if (appointment || set.Pending == pRefusedAppointment) {
                        EXPECT_TRUE(Editing(DM->IBnazn) || DM->IBnazn->UpdatesPending());
                    }
                    if (child) {
                        EXPECT_TRUE(Editing(DM->IBkids));
                        EXPECT_EQ(Str(DM->IBkids, "KID_NAME"), QStringLiteral("Мар'яна"));
                    }
                } else if (CardForm) {
                    for (TDataSet* d :
                         {static_cast<TDataSet*>(DM->IBQuery), static_cast<TDataSet*>(DM->IBnazn),
                          static_cast<TDataSet*>(DM->IBkids)})
                        EXPECT_FALSE(Editing(d)) << d->GetName().toStdString();
                    EXPECT_TRUE(DM->PendingDataSets().empty());
                }
                // the database: all of it or none of it
                EXPECT_EQ(Db(QStringLiteral("select BPLACE from KADR") + where),
                          employeeStored ? place : placeBefore)
                    << Texts().join(u'|').toStdString();
                EXPECT_EQ(Db(appointments).toInt(),
                          appointmentsBefore.toInt() + (stored && appointment ? 1 : 0));
                EXPECT_EQ(Db(children).toInt(), childrenBefore.toInt() + (stored && child ? 1 : 0));
                // the latest appointment's salary carried onto the employee only with "Так"
                EXPECT_EQ(Db(salarySql),
                          stored && set.Pending == pEmployeeAndLatestAppointment
                              ? QStringLiteral("12345.00")
                          : stored && set.Pending == pHalfTypedAppointment
                              ? Db(QStringLiteral("select first 1 cast(OKLAD as varchar(20)) from "
                                                  "NAZN where TAB2 = ") +
                                   SqlStr(tab) + QStringLiteral(" order by NAZ_DATE desc"))
                              : salaryBefore);
                if (set.Pending == pRefusedAppointment) {
                    EXPECT_EQ(Db(QStringLiteral("select list(OKLAD) from NAZN where TAB2 = ") +
                                 SqlStr(tab)),
                              otherSalary);
                }

                // put back for the next case
                CloseAll();
                Exec(QStringLiteral("update KADR set BPLACE = %1, OKLAD = %2")
                         .arg(placeBefore.isEmpty() ? QStringLiteral("null") : SqlStr(placeBefore),
                              salaryBefore.isEmpty() ? QStringLiteral("null") : salaryBefore) +
                     where);
                Exec(QStringLiteral("delete from NAZN where NAZ_DATE = '2024-03-10' and TAB2 = ") +
                     SqlStr(tab));
                Exec(QStringLiteral("delete from KIDS where KID_NAME = 'Мар''яна'"));
                if (set.Pending == pRefusedAppointment)
                    Exec(QStringLiteral("update NAZN set OKLAD = OKLAD - 1 where TAB2 = %1 and "
                                        "NAZ_DATE = (select min(NAZ_DATE) from NAZN where TAB2 = "
                                        "%1)")
                             .arg(SqlStr(tab)));
            }
        }
    }
}

// "Вийти з програми" with a child open (the employee, changed before, was saved as the child's row
// began): one question; "Так" stores the child and ends the program, "Ні" drops it and ends it at
// once, "Скасувати" keeps it and the program.
TEST_F(UnitTest, LeavingTheProgramAsksOnceAndEndsAtOnceUnlessKept) {
    const TGenEmployee& who = people.at(5);
    const QString where = QStringLiteral(" where TAB = ") + SqlStr(who.Tab);
    const QString placeBefore = Db(QStringLiteral("select BPLACE from KADR") + where);
    const QString children =
        QStringLiteral("select count(*) from KIDS where KID_NAME = 'Устина' and KID_TAB = ") +
        SqlStr(who.Tab);
    for (const int answer : {IDCANCEL, IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        TCardForm* f = OpenCard();
        ASSERT_NE(f, nullptr);
        f->RadioButton3->SetChecked(true);
        ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), who.Tab, {}));
        auto* edit = static_cast<TCustomEdit*>(f->FieldControl(QStringLiteral("BPLACE")));
        edit->SetFocus();
        DM->IBQuery->Edit();
        edit->SetText(QStringLiteral("Ужгород"));
        f->PageControl1->SetActivePageIndex(5);
        f->DBGridEh2->SetFocus();
        DM->IBkids->Append();
        DM->IBkids->FieldByName(QStringLiteral("KID_NAME"))->SetAsString(QStringLiteral("Устина"));
        ui.Asked.clear();
        ui.Answer(answer);
        DM->ACloseProg->Execute();
        EXPECT_EQ(Questions(), 1) << Texts().join(u'|').toStdString();
        EXPECT_EQ(int(ui.Asked.size()), 1) << Texts().join(u'|').toStdString();
        EXPECT_EQ(Application->GetTerminated(), answer != IDCANCEL);
        EXPECT_EQ(Db(QStringLiteral("select BPLACE from KADR") + where), QStringLiteral("Ужгород"));
        EXPECT_EQ(Db(children), answer == IDYES ? QStringLiteral("1") : QStringLiteral("0"));
        if (answer == IDCANCEL) {
            EXPECT_EQ(Str(DM->IBkids, "KID_NAME"), QStringLiteral("Устина"));
            EXPECT_EQ(edit->GetText(), QStringLiteral("Ужгород"));
            CloseAll();
        } else {
            ExecElsewhere(DbPath(), QStringLiteral("update KADR set BPLACE = %1")
                                            .arg(placeBefore.isEmpty() ? QStringLiteral("null")
                                                                       : SqlStr(placeBefore)) +
                                        where);
            // the program made again, as it starts the next time
            FreeApplicationForms();
            Start();
            MainForm->Show();
            ASSERT_FALSE(Application->GetTerminated());
        }
    }
}

// ---- the record commands: what the officer is in, or what the window shows ----------------------

// "+" from each kind of focus on each tab of the card, after a visit to the children's grid:
// from a data control on its own records; from the tab's title, the documents button or the
// photo on the visible tab's records (the children's only while their grid shows); from the
// list on the employees. Never a hidden tab's row.
TEST_F(UnitTest, TheRecordCommandsActOnWhatTheOfficerIsInOrSeesNeverOnAHiddenTab) {
    TCardForm* f = OpenCard();
    f->BuildAllTabs();
    f->RadioButton3->SetChecked(true);
    DM->IBQuery->First();
    enum TFocus { fData, fTitle, fButton, fList, fPhoto };
    const std::pair<TFocus, const char*> focuses[] = {{fData, "a data control of the tab"},
                                                      {fTitle, "the tab's title"},
                                                      {fButton, "the documents button"},
                                                      {fList, "the list"},
                                                      {fPhoto, "the photo"}};
    for (int page = 0; page < f->PageControl1->GetPageCount(); ++page) {
        for (const auto& [focus, name] : focuses) {
            if (focus == fPhoto && page != 0) continue;
            SCOPED_TRACE(
                QStringLiteral("tab %1, %2").arg(page).arg(QString::fromUtf8(name)).toStdString());
            // a visit to the children's grid first
            f->PageControl1->SetActivePageIndex(5);
            f->DBGridEh2->SetFocus();
            ASSERT_TRUE(f->DBGridEh2->Focused());
            f->PageControl1->SetActivePageIndex(page);
            TWinControl* first = nullptr;
            std::vector<TWinControl*> order;
            f->PageControl1->GetPages(page)->GetTabOrderList(order);
            for (TWinControl* c : order)
                if (c->Perform(CM_GETDATALINK, 0, 0) && c->CanFocus()) {
                    first = c;
                    break;
                }
            ASSERT_NE(first, nullptr);
            TWinControl* target = focus == fData     ? first
                                  : focus == fTitle  ? static_cast<TWinControl*>(f->PageControl1)
                                  : focus == fButton ? static_cast<TWinControl*>(f->BitBtn3)
                                  : focus == fList   ? static_cast<TWinControl*>(f->DBGridEh1)
                                                     : static_cast<TWinControl*>(f->DBImage1);
            target->SetFocus();
            Application->DoIdle();
            ASSERT_TRUE(DM->AInsert->GetEnabled());
            DM->AInsert->Execute();
            TDataSet* expected = DM->IBQuery;
            if (focus == fData)
                expected = reinterpret_cast<TDataLink*>(first->Perform(CM_GETDATALINK, 0, 0))
                               ->GetDataSet();
            else if ((focus == fTitle || focus == fButton) && page == 6)
                expected = DM->IBnazn;
            else if ((focus == fTitle || focus == fButton) && page == 5)
                expected = DM->IBkids; // its grid was the last data control, and it shows
            for (TDataSet* d :
                 {static_cast<TDataSet*>(DM->IBQuery), static_cast<TDataSet*>(DM->IBnazn),
                  static_cast<TDataSet*>(DM->IBkids)})
                EXPECT_EQ(d->GetState() == dsInsert, d == expected) << d->GetName().toStdString();
            // a letter into the surname stores no empty row anywhere
            const QString kids = Db(QStringLiteral("select count(*) from KIDS"));
            if (expected == DM->IBQuery) {
                f->PageControl1->SetActivePageIndex(0);
                f->DBEdit1->SetText(QStringLiteral("Я"));
                DM->IBQuery->UpdateRecord();
            }
            EXPECT_EQ(Db(QStringLiteral("select count(*) from KIDS")), kids);
            expected->Cancel();
        }
    }
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
}

// ✓ and ✗ where the change waits on what the window shows: a child half typed while the focus
// is in the list; an appointment row left while a child is saved; a photo pasted after a visit
// to the children's grid. And off for a change on a hidden tab.
TEST_F(UnitTest, SaveAndTakeBackFollowTheChangeOnTheScreen) {
    TCardForm* f = OpenCard();
    f->BuildAllTabs();
    f->RadioButton3->SetChecked(true);
    const auto parent = std::find_if(people.begin(), people.end(),
                                     [](const TGenEmployee& e) { return !e.Appointments.empty(); });
    ASSERT_NE(parent, people.end());
    ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), parent->Tab, {}));
    const QString kidsOf =
        QStringLiteral("select count(*) from KIDS where KID_TAB = ") + SqlStr(parent->Tab);
    const QString naznOf =
        QStringLiteral("select count(*) from NAZN where TAB2 = ") + SqlStr(parent->Tab);
    const int kids = Db(kidsOf).toInt();
    const int nazn = Db(naznOf).toInt();

    // a child half typed, the focus in the list: ✓ saves the child
    f->PageControl1->SetActivePageIndex(5);
    f->DBGridEh2->SetFocus();
    DM->IBkids->Append();
    DM->IBkids->FieldByName(QStringLiteral("KID_NAME"))->SetAsString(QStringLiteral("Орест"));
    f->DBGridEh1->SetFocus();
    Application->DoIdle();
    EXPECT_TRUE(DM->APost->GetEnabled());
    EXPECT_TRUE(DM->ACancel->GetEnabled());
    DM->APost->Execute();
    EXPECT_EQ(DM->IBkids->GetState(), dsBrowse);
    EXPECT_EQ(Db(kidsOf).toInt(), kids + 1);

    // the same on another tab: the row is hidden, and ✓ and ✗ stay on for it: what waits in
    // the window is saved or dropped from anywhere in it
    DM->IBkids->Append();
    DM->IBkids->FieldByName(QStringLiteral("KID_NAME"))->SetAsString(QStringLiteral("Ганна"));
    f->PageControl1->SetActivePageIndex(3);
    f->DBGridEh1->SetFocus();
    Application->DoIdle();
    EXPECT_TRUE(DM->APost->GetEnabled());
    EXPECT_TRUE(DM->ACancel->GetEnabled());

    // an appointment row begun as well: ✓ on the children's own tab stores both, in one save,
    // the appointment's carried values onto the card with them
    f->PageControl1->SetActivePageIndex(6);
    f->DBGridEh3->SetFocus();
    DM->IBnazn->Append();
    DM->IBnazn->FieldByName(QStringLiteral("NAZ_DATE"))->SetAsString(QStringLiteral("11.03.2099"));
    DM->IBnazn->FieldByName(QStringLiteral("OKLAD"))->SetAsString(QStringLiteral("23456"));
    f->PageControl1->SetActivePageIndex(5);
    f->DBGridEh2->SetFocus();
    Application->DoIdle();
    DM->APost->Execute();
    EXPECT_EQ(DM->IBkids->GetState(), dsBrowse);
    EXPECT_EQ(DM->IBnazn->GetState(), dsBrowse);
    EXPECT_EQ(Db(kidsOf).toInt(), kids + 2);
    EXPECT_EQ(Db(naznOf).toInt(), nazn + 1);
    EXPECT_EQ(Db(QStringLiteral("select cast(OKLAD as varchar(20)) from KADR where TAB = ") +
                 SqlStr(parent->Tab)),
              QStringLiteral("23456.00"));
    f->PageControl1->SetActivePageIndex(6);
    f->PageControl1->SetFocus();
    Application->DoIdle();
    EXPECT_FALSE(DM->APost->GetEnabled());
    EXPECT_FALSE(DM->ACancel->GetEnabled());

    // a photo pasted after a visit to the children's grid: ✓ saves the card
    f->PageControl1->SetActivePageIndex(5);
    f->DBGridEh2->SetFocus();
    f->PageControl1->SetActivePageIndex(0);
    f->PageControl1->SetFocus();
    TBitmap small;
    small.SetWidth(16);
    small.SetHeight(16);
    Clipboard()->Assign(&small);
    DM->IBQuery->Edit();
    f->N1Click(f->N1);
    Application->DoIdle();
    EXPECT_TRUE(DM->APost->GetEnabled());
    DM->APost->Execute();
    EXPECT_EQ(DM->IBQuery->GetState(), dsBrowse);
    EXPECT_NE(Db(QStringLiteral("select octet_length(FOTO) from KADR where TAB = ") +
                 SqlStr(parent->Tab)),
              QString());
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
}

// ---- the refresh after a refused change, the grids attached -----------------------------------

// Two officers on one database (the embedded engine attaches twice): the other changes the row
// first, this officer's change of it is refused, and "Оновити", asked to drop it, stays on that
// row, by its key, wherever in the list it stood: in the card's list and in the subdivisions.
TEST_F(UnitTest, TheRefreshAfterARefusedChangeStaysOnTheSameRecordWithTheGridsAttached) {
    TCardForm* f = OpenCard();
    f->RadioButton3->SetChecked(true);
    QStringList tabs;
    for (DM->IBQuery->First(); !DM->IBQuery->GetEof(); DM->IBQuery->Next())
        tabs << Str(DM->IBQuery, "TAB");
    ASSERT_GT(tabs.size(), 20);
    int n = 0;
    for (const int at : {0, 1, 12, int(tabs.size()) / 2, int(tabs.size()) - 1}) {
        SCOPED_TRACE(at);
        const QString tab = tabs.at(at);
        ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), tab, {}));
        ExecElsewhere(
            DbPath(),
            QStringLiteral("update KADR set TEL = '%1' where TAB = %2").arg(++n).arg(SqlStr(tab)));
        ui.Asked.clear();
        DM->IBQuery->Edit();
        static_cast<TCustomEdit*>(f->FieldControl(QStringLiteral("BPLACE")))
            ->SetText(QStringLiteral("Ірпінь"));
        f->DBGridEh1->SetFocus(); // the edit left
        Application->DoIdle();
        DM->APost->Execute();
        ASSERT_EQ(Texts(), QStringList{Conflict});
        EXPECT_EQ(Str(DM->IBQuery, "TAB"), tab);
        ui.Answer(IDYES);
        DM->ARefresh->Execute();
        EXPECT_EQ(Str(DM->IBQuery, "TAB"), tab);
        EXPECT_EQ(Str(DM->IBQuery, "TEL"), QString::number(n));
        EXPECT_FALSE(DM->IBQuery->UpdatesPending());
        ASSERT_EQ(ui.Asked.size(), 2u);
        EXPECT_TRUE(ui.Last().Text.contains(QStringLiteral("Місце народження")))
            << ui.Last().Text.toStdString();
        // the grid shows the same row as current
        EXPECT_EQ(f->DBGridEh1->GetDataSource()->GetDataSet(), DM->IBQuery);
    }
    CloseAll();

    MainForm->N24->Click();
    QApplication::processEvents();
    ASSERT_NE(PodrForm, nullptr);
    TIBQuery* podr = DM->IBpodr;
    QList<int> codes;
    for (podr->First(); !podr->GetEof(); podr->Next())
        codes << podr->FieldByName(QStringLiteral("KODP"))->GetAsInteger();
    for (const int at : {0, int(codes.size()) / 2, int(codes.size()) - 1}) {
        SCOPED_TRACE(at);
        const int code = codes.at(at);
        ASSERT_TRUE(podr->Locate(QStringLiteral("KODP"), code, {}));
        ExecElsewhere(DbPath(), QStringLiteral("update PODR set NAIPODR = NAIPODR || '+' where "
                                               "KODP = %1")
                                    .arg(code));
        ui.Asked.clear();
        podr->Edit();
        podr->FieldByName(QStringLiteral("NAIPODR"))->SetAsString(QStringLiteral("Склад №2"));
        EXPECT_FALSE(Tick(podr));
        ASSERT_EQ(Texts(), QStringList{Conflict});
        PodrForm->DBGridEh1->SetFocus();
        Application->DoIdle();
        ui.Answer(IDYES);
        DM->ARefresh->Execute();
        EXPECT_EQ(podr->FieldByName(QStringLiteral("KODP"))->GetAsInteger(), code);
        EXPECT_TRUE(Str(podr, "NAIPODR").endsWith(u'+'));
        EXPECT_FALSE(podr->UpdatesPending());
    }
}

// ---- the subdivisions: a subdivision and its group, or a group whose save was refused --------

// A subdivision changed and a group begun under it (which saved the subdivision as it began), or
// a group whose save was refused: moving away saves the group (a refused one is refused again
// and keeps the window where it is; "Оновити" asks whether to drop it); closing asks once.
TEST_F(UnitTest, TheSubdivisionsSaveAGroupAsItIsLeftAsksAsTheyCloseAndKeepARefusedGroup) {
    enum TSet { sBoth, sRefusedGroup };
    struct TCommand {
        const char* Name;
        std::function<void()> Run;
        std::function<bool()> WentOn;
        bool Leaves; // saves what is open, asking nothing
    };
    int current = 0;        // the subdivision the window stood on
    bool refreshed = false; // the subdivisions read again by "Оновити"
    const TCommand commands[] = {
        {"a click on another subdivision",
         [] {
             TDBGridEh* g = PodrForm->DBGridEh1;
             ClickCell(g, 1, g->GetRow() == 1 ? 2 : 1);
         },
         [&current] {
             return DM->IBpodr->FieldByName(QStringLiteral("KODP"))->GetAsInteger() != current;
         },
         true},
        {"a key in the list",
         [] {
             TDBGridEh* g = PodrForm->DBGridEh1;
             g->SetFocus();
             QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
             QCoreApplication::sendEvent(g->GetHandle(), &down);
             QApplication::processEvents();
         },
         [&current] {
             return DM->IBpodr->FieldByName(QStringLiteral("KODP"))->GetAsInteger() != current;
         },
         true},
        {"Оновити",
         [&refreshed] {
             PodrForm->DBGridEh2->SetFocus();
             Application->DoIdle();
             const TDataSetNotifyEvent previous = DM->IBpodr->AfterRefresh;
             DM->IBpodr->AfterRefresh = [&refreshed](TDataSet*) { refreshed = true; };
             DM->ARefresh->Execute();
             DM->IBpodr->AfterRefresh = previous;
         },
         [&refreshed] { return refreshed; }, true},
        {"closing", [] { PodrForm->Close(); }, [] { return PodrForm == nullptr; }, false},
        {"another module", [] { MainForm->N2->Click(); }, [] { return CardForm != nullptr; },
         false},
    };
    const QString groups = QStringLiteral("select count(*) from PGROUP");
    const QString names = QStringLiteral("select list(NAIPODR) from PODR");
    const QString groupsBefore = Db(groups);
    const QString namesBefore = Db(names);
    for (const TSet set : {sBoth, sRefusedGroup}) {
        for (const TCommand& command : commands) {
            const bool refreshOverRefused =
                set == sRefusedGroup && std::string(command.Name) == "Оновити";
            std::vector<int> answers = {mrYes, mrNo, mrCancel};
            if (command.Leaves) answers = {mrYes};
            if (refreshOverRefused) answers = {mrYes, mrNo};
            for (const int answer : answers) {
                SCOPED_TRACE(std::string(set == sBoth ? "both" : "refused group") + " / " +
                             command.Name + " / " +
                             (command.Leaves && !refreshOverRefused ? "no question"
                              : answer == mrYes                     ? "Так"
                              : answer == mrNo                      ? "Ні"
                                                                    : "Скасувати"));
                MainForm->N24->Click();
                QApplication::processEvents();
                ASSERT_NE(PodrForm, nullptr);
                TIBQuery* podr = DM->IBpodr;
                TIBQuery* group = DM->IBgroup;
                // a subdivision with a group, below the first row
                podr->First();
                podr->Next();
                while (!podr->GetEof() && group->IsEmpty())
                    podr->Next();
                ASSERT_FALSE(group->IsEmpty());
                current = podr->FieldByName(QStringLiteral("KODP"))->GetAsInteger();
                const QString original = Str(podr, "NAIPODR");
                if (set == sBoth) {
                    podr->Edit();
                    podr->FieldByName(QStringLiteral("NAIPODR"))
                        ->SetAsString(QStringLiteral("Прес-служба"));
                }
                // a new group: with a code taken by another group its save is refused
                const int taken = group->FieldByName(QStringLiteral("KODG"))->GetAsInteger();
                PodrForm->DBGridEh2->SetFocus();
                group->Append();
                group->FieldByName(QStringLiteral("NAIGR"))->SetAsString(QStringLiteral("Зміна Д"));
                if (set == sRefusedGroup) {
                    group->FieldByName(QStringLiteral("KODG"))->SetAsInteger(taken);
                    ui.Asked.clear();
                    EXPECT_FALSE(Tick(group));
                    ASSERT_EQ(ui.Last().Text, QStringLiteral("Такий код групи вже існує."));
                    ASSERT_TRUE(group->UpdatesPending());
                }
                // the subdivision was saved as its group began
                if (set == sBoth) {
                    EXPECT_TRUE(Db(names).contains(QStringLiteral("Прес-служба")));
                }
                ui.Asked.clear();
                refreshed = false;
                const bool refreshDrops = refreshOverRefused && answer == mrYes;
                // (the refresh tries the refused group again: its refusal is told first)
                if (refreshOverRefused) ui.Answer(IDOK);
                if (!command.Leaves || refreshOverRefused)
                    ui.Answer(answer == mrYes ? IDYES : answer == mrNo ? IDNO : IDCANCEL);
                ASSERT_TRUE(Editing(group) || group->UpdatesPending());
                command.Run();
                QApplication::processEvents();
                const bool kept = !refreshDrops &&
                                  (answer == mrCancel || (set == sRefusedGroup &&
                                                          (answer == mrYes || refreshOverRefused)));
                const bool stored = (answer == mrYes || command.Leaves) && !kept && !refreshDrops;
                EXPECT_EQ(Questions(), command.Leaves ? 0 : 1) << Texts().join(u'|').toStdString();
                if (!command.Leaves && set == sBoth) {
                    EXPECT_FALSE(ui.Asked.front().Text.contains(QStringLiteral("Не збережено")));
                }
                EXPECT_EQ(command.WentOn(), !kept) << Texts().join(u'|').toStdString();
                if (kept) {
                    ASSERT_NE(PodrForm, nullptr);
                    EXPECT_EQ(podr->FieldByName(QStringLiteral("KODP"))->GetAsInteger(), current);
                    EXPECT_TRUE(Editing(group) || group->UpdatesPending());
                    EXPECT_EQ(Str(group, "NAIGR"), QStringLiteral("Зміна Д"));
                    if (set == sBoth) {
                        EXPECT_EQ(Str(podr, "NAIPODR"), QStringLiteral("Прес-служба"));
                    }
                }
                EXPECT_EQ(Db(groups).toInt(), groupsBefore.toInt() + (stored ? 1 : 0));
                EXPECT_EQ(Db(names).contains(QStringLiteral("Прес-служба")), set == sBoth);
                CloseAll();
                Exec(QStringLiteral("delete from PGROUP where NAIGR = 'Зміна Д'"));
                Exec(QStringLiteral("update PODR set NAIPODR = %1 where KODP = %2")
                         .arg(SqlStr(original))
                         .arg(current));
                EXPECT_EQ(Db(names), namesBefore);
            }
        }
    }
}

// ---- a new number with rows of the details pending -------------------------------------------

// An employee's number ("Таб. №") changed in the same open change as an appointment or a child
// added or edited, in either order: whichever way it is saved (the close question, a click on
// another employee, ✓ on the card or on the row, a row begun), every row ends under the number
// the employee has in the database, in one transaction. A number taken by another employee is
// refused: nothing is stored, all of it stays on the screen, and the corrected number stores all.
TEST_F(UnitTest, ANewNumberTakesEveryPendingRowOfTheDetailsAlong) {
    const auto who = std::find_if(people.begin() + 3, people.end(), [](const TGenEmployee& e) {
        return e.Appointments.size() > 1 && !e.Children.empty();
    });
    ASSERT_NE(who, people.end());
    const QString own = who->Tab;
    const QString fresh = QStringLiteral("88888");
    const QString taken = people.front().Tab;
    const int appointments = int(who->Appointments.size());
    const int children = int(who->Children.size());
    const int takenAppointments = int(people.front().Appointments.size());
    TCardForm* f = nullptr;
    QString salaryBefore, nameBefore; // of the appointment and the child edited

    // The officer's steps.
    const auto number = [&](const QString& To) {
        f->PageControl1->SetActivePageIndex(0);
        auto* edit = static_cast<TCustomEdit*>(f->FieldControl(QStringLiteral("TAB")));
        edit->SetFocus();
        if (DM->IBQuery->GetState() == dsBrowse) DM->IBQuery->Edit();
        edit->SetText(To);
        f->DBGridEh1->SetFocus(); // the edit left
    };
    const auto appointment = [&] {
        f->PageControl1->SetActivePageIndex(6);
        f->DBGridEh3->SetFocus();
        DM->IBnazn->Append();
        DM->IBnazn->FieldByName(QStringLiteral("NAZ_DATE"))
            ->SetAsString(QStringLiteral("10.03.2024"));
    };
    const auto editAppointment = [&] {
        f->PageControl1->SetActivePageIndex(6);
        f->DBGridEh3->SetFocus();
        DM->IBnazn->First();
        salaryBefore =
            QString::number(DM->IBnazn->FieldByName(QStringLiteral("OKLAD"))->GetAsFloat(), 'f', 2);
        DM->IBnazn->Edit();
        DM->IBnazn->FieldByName(QStringLiteral("OKLAD"))->SetAsString(QStringLiteral("4321"));
    };
    const auto child = [&] {
        f->PageControl1->SetActivePageIndex(5);
        f->DBGridEh2->SetFocus();
        DM->IBkids->Append();
        DM->IBkids->FieldByName(QStringLiteral("KID_NAME"))->SetAsString(QStringLiteral("Мар'яна"));
    };
    const auto editChild = [&] {
        f->PageControl1->SetActivePageIndex(5);
        f->DBGridEh2->SetFocus();
        DM->IBkids->First();
        nameBefore = Str(DM->IBkids, "KID_NAME");
        DM->IBkids->Edit();
        DM->IBkids->FieldByName(QStringLiteral("KID_NAME"))->SetAsString(QStringLiteral("Мар'яна"));
    };
    // ✓ from the tab's own data control
    const auto save = [&](TWinControl* In) {
        In->SetFocus();
        Application->DoIdle();
        ASSERT_TRUE(DM->APost->GetEnabled());
        DM->APost->Execute();
    };
    const auto saveCard = [&] {
        f->PageControl1->SetActivePageIndex(0);
        save(static_cast<TWinControl*>(f->FieldControl(QStringLiteral("FAMILY"))));
    };
    const auto close = [&](int Answer) {
        ui.Answer(Answer);
        f->Close();
        QApplication::processEvents();
    };
    // (leaving the employee saves him: nothing is asked)
    const auto clickOther = [&] {
        ClickCell(f->DBGridEh1, 1, f->DBGridEh1->GetRow() == 1 ? 2 : 1);
        QApplication::processEvents();
    };

    struct TCase {
        const char* Name;
        std::function<void()> Steps;
        QString Number;       // the employee's number in the database afterwards
        int Appointments = 0; // rows added under it
        int Children = 0;
        bool AppointmentEdited = false; // an appointment's salary 4321
        bool ChildEdited = false;       // a child's name Мар'яна
    };
    const TCase cases[] = {
        {"a new appointment, then the number; the close question",
         [&] {
             appointment();
             number(fresh);
             close(IDYES);
         },
         fresh, 1},
        {"the number, then a new appointment; a click on another employee",
         [&] {
             number(fresh);
             appointment();
             clickOther();
         },
         fresh, 1},
        {"a new child, then the number; the close question",
         [&] {
             child();
             number(fresh);
             close(IDYES);
         },
         fresh, 0, 1},
        {"the number and an edited appointment; the close question",
         [&] {
             number(fresh);
             editAppointment();
             close(IDYES);
         },
         fresh, 0, 0, true},
        {"an edited child, then the number; the close question",
         [&] {
             editChild();
             number(fresh);
             close(IDYES);
         },
         fresh, 0, 0, false, true},
        {"the number, an appointment and a child typed, ✓ on the card: all of it in one save",
         [&] {
             appointment();
             child();
             number(fresh);
             saveCard();
             EXPECT_EQ(Db(QStringLiteral("select count(*) from KADR where TAB = ") + SqlStr(fresh)),
                       QStringLiteral("1"));
             EXPECT_EQ(DM->IBnazn->GetState(), dsBrowse);
             EXPECT_EQ(DM->IBkids->GetState(), dsBrowse);
             f->Close(); // nothing waits: nothing is asked
             QApplication::processEvents();
         },
         fresh, 1, 1},
        {"the number, then an appointment: ✓ on its row stores the number with it",
         [&] {
             number(fresh);
             appointment();
             save(f->DBGridEh3);
             EXPECT_FALSE(DM->IBQuery->UpdatesPending());
             f->Close();
             QApplication::processEvents();
         },
         fresh, 1},
        {"the number, then a child: ✓ on its row stores the number with it",
         [&] {
             number(fresh);
             child();
             save(f->DBGridEh2);
             f->Close();
             QApplication::processEvents();
         },
         fresh, 0, 1},
        {"a taken number with an appointment and a child: refused and kept; corrected, stored",
         [&] {
             appointment();
             child();
             number(taken);
             close(IDYES);
             EXPECT_TRUE(Texts().contains(QStringLiteral("Такий табельний номер вже існує.")))
                 << Texts().join(u'|').toStdString();
             ASSERT_NE(CardForm, nullptr);
             // all of it on the screen, the employee's own rows beside it
             EXPECT_EQ(Str(DM->IBQuery, "TAB"), taken);
             EXPECT_TRUE(DM->IBQuery->UpdatesPending() || Editing(DM->IBQuery));
             EXPECT_TRUE(DM->IBnazn->UpdatesPending() || Editing(DM->IBnazn));
             DM->IBnazn->FetchAll();
             EXPECT_EQ(DM->IBnazn->RecordCount(), appointments + 1);
             EXPECT_EQ(Str(DM->IBkids, "KID_NAME"), QStringLiteral("Мар'яна"));
             EXPECT_TRUE(DM->IBkids->UpdatesPending() || Editing(DM->IBkids));
             EXPECT_EQ(
                 Db(QStringLiteral("select count(*) from NAZN where TAB2 = ") + SqlStr(taken)),
                 QString::number(takenAppointments));
             ui.Asked.clear();
             number(fresh);
             close(IDYES);
         },
         fresh, 1, 1},
    };
    const QString appointmentsOf = QStringLiteral("select count(*) from NAZN where TAB2 = ");
    const QString childrenOf = QStringLiteral("select count(*) from KIDS where KID_TAB = ");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        f = OpenCard();
        ASSERT_NE(f, nullptr);
        f->BuildAllTabs();
        f->RadioButton3->SetChecked(true);
        ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), own, {}));
        ui.Asked.clear();
        c.Steps();
        EXPECT_EQ(Texts().count(QStringLiteral("Такий табельний номер вже існує.")), 0)
            << Texts().join(u'|').toStdString();
        const QString other = c.Number == own ? fresh : own;
        EXPECT_EQ(Db(QStringLiteral("select count(*) from KADR where TAB = ") + SqlStr(c.Number)),
                  QStringLiteral("1"));
        EXPECT_EQ(Db(QStringLiteral("select count(*) from KADR where TAB = ") + SqlStr(other)),
                  QStringLiteral("0"));
        // every row under the employee's number, none cut off under the other one
        EXPECT_EQ(Db(appointmentsOf + SqlStr(c.Number)).toInt(), appointments + c.Appointments);
        EXPECT_EQ(Db(childrenOf + SqlStr(c.Number)).toInt(), children + c.Children);
        EXPECT_EQ(Db(appointmentsOf + SqlStr(other)), QStringLiteral("0"));
        EXPECT_EQ(Db(childrenOf + SqlStr(other)), QStringLiteral("0"));
        EXPECT_EQ(Db(QStringLiteral("select count(*) from NAZN where NAZ_DATE = '2024-03-10'")),
                  QString::number(c.Appointments));
        EXPECT_EQ(Db(QStringLiteral("select count(*) from NAZN where OKLAD = 4321")),
                  c.AppointmentEdited ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(Db(QStringLiteral("select count(*) from KIDS where KID_NAME = 'Мар''яна'")),
                  QString::number(c.Children + (c.ChildEdited ? 1 : 0)));
        // nobody else's rows touched
        EXPECT_EQ(Db(appointmentsOf + SqlStr(taken)).toInt(), takenAppointments);

        // put back for the next case
        if (CardForm) CloseAll();
        const QString back = QStringLiteral("update %1 set %2 = %3 where %2 = %4");
        Exec(back.arg(QStringLiteral("KADR"), QStringLiteral("TAB"), SqlStr(own), SqlStr(fresh)));
        Exec(back.arg(QStringLiteral("NAZN"), QStringLiteral("TAB2"), SqlStr(own), SqlStr(fresh)));
        Exec(back.arg(QStringLiteral("KIDS"), QStringLiteral("KID_TAB"), SqlStr(own),
                      SqlStr(fresh)));
        Exec(QStringLiteral("delete from NAZN where NAZ_DATE = '2024-03-10'"));
        if (c.AppointmentEdited)
            Exec(QStringLiteral("update NAZN set OKLAD = %1 where OKLAD = 4321").arg(salaryBefore));
        Exec(c.ChildEdited ? QStringLiteral("update KIDS set KID_NAME = %1 where KID_NAME = "
                                            "'Мар''яна'")
                                 .arg(SqlStr(nameBefore))
                           : QStringLiteral("delete from KIDS where KID_NAME = 'Мар''яна'"));
    }
}

// The same in the subdivisions: a new group begun while the subdivision's code is changed is
// stored under the new code with it; a code another subdivision has is refused, and both stay.
TEST_F(UnitTest, ANewSubdivisionCodeTakesItsPendingGroupAlong) {
    const QString group = QStringLiteral("select list(KODP_1) from PGROUP where NAIGR = 'Зміна Д'");
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "a code taken" : "a free code");
        MainForm->N24->Click();
        QApplication::processEvents();
        ASSERT_NE(PodrForm, nullptr);
        TIBQuery* podr = DM->IBpodr;
        podr->First();
        podr->Next();
        while (!podr->GetEof() && DM->IBgroup->IsEmpty())
            podr->Next();
        ASSERT_FALSE(podr->GetEof());
        const int code = podr->FieldByName(QStringLiteral("KODP"))->GetAsInteger();
        podr->First();
        const int other = podr->FieldByName(QStringLiteral("KODP"))->GetAsInteger();
        ASSERT_TRUE(podr->Locate(QStringLiteral("KODP"), code, {}));
        const QString groups =
            Db(QStringLiteral("select count(*) from PGROUP where KODP_1 = %1").arg(code));
        // the group first, then the code, in the grids
        PodrForm->DBGridEh2->SetFocus();
        DM->IBgroup->Append();
        DM->IBgroup->FieldByName(QStringLiteral("NAIGR"))->SetAsString(QStringLiteral("Зміна Д"));
        PodrForm->DBGridEh1->SetFocus();
        podr->Edit();
        podr->FieldByName(QStringLiteral("KODP"))->SetAsInteger(taken ? other : 977);
        ui.Asked.clear();
        ui.Answer(mrYes);
        PodrForm->Close();
        QApplication::processEvents();
        if (taken) {
            EXPECT_EQ(ui.Last().Text, QStringLiteral("Такий код підрозділу вже існує."));
            ASSERT_NE(PodrForm, nullptr);
            EXPECT_TRUE(podr->UpdatesPending());
            EXPECT_TRUE(DM->IBgroup->UpdatesPending());
            EXPECT_EQ(Str(DM->IBgroup, "NAIGR"), QStringLiteral("Зміна Д"));
            EXPECT_EQ(Db(group), QString());
            EXPECT_EQ(Db(QStringLiteral("select count(*) from PGROUP where KODP_1 = %1").arg(code)),
                      groups);
        } else {
            EXPECT_EQ(PodrForm, nullptr);
            EXPECT_EQ(Db(group), QStringLiteral("977"));
            EXPECT_EQ(Db(QStringLiteral("select count(*) from PGROUP where KODP_1 = 977")),
                      QString::number(groups.toInt() + 1));
        }
        CloseAll();
        Exec(QStringLiteral("delete from PGROUP where NAIGR = 'Зміна Д'"));
        for (const char* t : {"update PODR set KODP = %1 where KODP = 977",
                              "update PGROUP set KODP_1 = %1 where KODP_1 = 977",
                              "update KADR set KODP_2 = %1 where KODP_2 = 977",
                              "update NAZN set KODP_4 = %1 where KODP_4 = 977"})
            Exec(QString::fromLatin1(t).arg(code));
    }
}

// ---- a row appended by Down and left untouched ------------------------------------------------

// Down on the last row of a grid that is edited in place begins a new row; moving off it, a
// click elsewhere, closing the window or ✓, with nothing typed into it, gives it up without a word:
// what a rule fills into a new row (a group's code, what an appointment carries over, a child's
// employee) counts as no typing. A row typed into is kept.
TEST_F(UnitTest, ARowAppendedByDownAndLeftUntouchedIsDroppedSilently) {
    enum TWindow { wSubdivisions, wProductions, wCard };
    struct TGrid {
        const char* Name;
        TWindow Window;
        std::function<TDBGridEh*()> Grid;
        TDataSet* Data;
        const char* Table;
        std::function<TDBGridEh*()> Master; // a list whose other row a click moves to
    };
    const auto podr = [] { return PodrForm->DBGridEh1; };
    const auto card = [] { return CardForm->DBGridEh1; };
    const TGrid grids[] = {
        {"groups", wSubdivisions, [] { return PodrForm->DBGridEh2; }, DM->IBgroup, "PGROUP", podr},
        {"subdivisions", wSubdivisions, podr, DM->IBpodr, "PODR", podr},
        {"productions", wProductions, [] { return DepartForm->DBGridEh1; }, DM->IBdepart, "DEPART",
         [] { return DepartForm->DBGridEh1; }},
        {"appointments", wCard, [] { return CardForm->DBGridEh3; }, DM->IBnazn, "NAZN", card},
        {"children", wCard, [] { return CardForm->DBGridEh2; }, DM->IBkids, "KIDS", card},
    };
    enum TLeave { lUp, lClickMaster, lClose, lSave };
    const TLeave leaves[] = {lUp, lClickMaster, lClose, lSave};
    for (const TGrid& g : grids) {
        for (const TLeave leave : leaves) {
            SCOPED_TRACE(std::string(g.Name) + " / " +
                         (leave == lUp            ? "Up"
                          : leave == lClickMaster ? "a click on another master row"
                          : leave == lClose       ? "closing"
                                                  : "the save command"));
            const QString count = QStringLiteral("select count(*) from ") + g.Table;
            const QString before = Db(count);
            TForm* window = nullptr;
            if (g.Window == wSubdivisions) {
                MainForm->N24->Click();
                QApplication::processEvents();
                ASSERT_NE(PodrForm, nullptr);
                window = PodrForm;
                // a subdivision with groups, below the first row
                DM->IBpodr->First();
                DM->IBpodr->Next();
                while (!DM->IBpodr->GetEof() && DM->IBgroup->IsEmpty())
                    DM->IBpodr->Next();
                ASSERT_FALSE(DM->IBgroup->IsEmpty());
            } else if (g.Window == wProductions) {
                MainForm->N46->Click();
                QApplication::processEvents();
                ASSERT_NE(DepartForm, nullptr);
                window = DepartForm;
            } else {
                TCardForm* f = OpenCard();
                ASSERT_NE(f, nullptr);
                window = f;
                f->BuildAllTabs();
                f->RadioButton3->SetChecked(true);
                const auto who =
                    std::find_if(people.begin() + 3, people.end(), [](const TGenEmployee& e) {
                        return !e.Appointments.empty() && !e.Children.empty();
                    });
                ASSERT_NE(who, people.end());
                ASSERT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), who->Tab, {}));
                f->PageControl1->SetActivePageIndex(g.Data == DM->IBnazn ? 6 : 5);
            }
            QApplication::processEvents();
            TDBGridEh* grid = g.Grid();
            grid->SetFocus();
            g.Data->Last();
            QApplication::processEvents();
            ui.Asked.clear();
            PressInGrid(grid, Qt::Key_Down);
            ASSERT_EQ(g.Data->GetState(), dsInsert);
            if (g.Data == DM->IBgroup) {
                // the rule gave the new group its code
                EXPECT_FALSE(g.Data->FieldByName(QStringLiteral("KODG"))->IsNull());
            }
            switch (leave) {
            case lUp:
                PressInGrid(grid, Qt::Key_Up);
                break;
            case lClickMaster: {
                TDBGridEh* m = g.Master();
                ClickCell(m, 1, m->GetRow() == 1 ? 2 : 1);
                break;
            }
            case lClose:
                window->Close();
                break;
            case lSave:
                DM->APost->Execute();
                break;
            }
            QApplication::processEvents();
            EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
            if (leave == lClose) {
                EXPECT_EQ(g.Window == wSubdivisions  ? static_cast<TForm*>(PodrForm)
                          : g.Window == wProductions ? static_cast<TForm*>(DepartForm)
                                                     : static_cast<TForm*>(CardForm),
                          nullptr);
            } else {
                EXPECT_NE(g.Data->GetState(), dsInsert);
                EXPECT_FALSE(static_cast<TIBCustomDataSet*>(g.Data)->UpdatesPending());
            }
            EXPECT_EQ(Db(count), before);
            CloseAll();
        }
    }
    // a group typed into is kept: Up stores it as the row is left
    MainForm->N24->Click();
    QApplication::processEvents();
    ASSERT_NE(PodrForm, nullptr);
    TDBGridEh* grid = PodrForm->DBGridEh2;
    grid->SetFocus();
    DM->IBgroup->Last();
    PressInGrid(grid, Qt::Key_Down);
    ASSERT_EQ(DM->IBgroup->GetState(), dsInsert);
    // (the new group begins in its name: its code is given)
    TypeKeys(grid, QStringLiteral("Зміна Д"));
    PressInGrid(grid, Qt::Key_Up);
    const QString typed = QStringLiteral("select count(*) from PGROUP where NAIGR = 'Зміна Д'");
    EXPECT_EQ(Db(typed), QStringLiteral("1"));
    EXPECT_FALSE(DM->IBgroup->UpdatesPending());
    CloseAll();
    Exec(QStringLiteral("delete from PGROUP where NAIGR = 'Зміна Д'"));
}

// ---- each window opened, closed and opened again ----------------------------------------------

// Both windows in turn, each with a master changed and a row begun under it (the employee and a
// new latest appointment; a subdivision and a new group), the master saved as the row began: the
// row kept by "Скасувати", dropped by "Ні" as the window closes, stored by "Так" as the other
// window is opened; each window opened again shows what the
// database holds, nothing pending, its grids on their rows, and asks nothing.
TEST_F(UnitTest, EachWindowOpenedClosedAndOpenedAgainShowsWhatTheAnswersLeft) {
    const auto who = std::find_if(people.begin() + 3, people.end(), [](const TGenEmployee& e) {
        return e.DismissalDate == 0 && e.HireDate <= EncodeDate(2024, 1, 1) &&
               !e.Appointments.empty() && e.Group != 0;
    });
    ASSERT_NE(who, people.end());
    const QString tab = who->Tab;
    const QString where = QStringLiteral(" where TAB = ") + SqlStr(tab);
    const QString place = QStringLiteral("с. Зелена Балка");
    const QString placeBefore = Db(QStringLiteral("select BPLACE from KADR") + where);
    const QString appointments =
        QStringLiteral("select count(*) from NAZN where TAB2 = ") + SqlStr(tab);
    const int appointmentsBefore = Db(appointments).toInt();
    const int subdivision = who->Subdivision;
    const QString podrWhere = QStringLiteral(" where KODP = %1").arg(subdivision);
    const QString nameBefore = Db(QStringLiteral("select NAIPODR from PODR") + podrWhere);
    const QString groups = QStringLiteral("select count(*) from PGROUP where KODP_1 = %1");
    const int groupsBefore = Db(groups.arg(subdivision)).toInt();
    QString groupName;
    for (const TGenGroup& g : TEmployeeGenerator::Directories().Groups)
        if (g.Code == who->Group) groupName = g.Name;
    ASSERT_FALSE(groupName.isEmpty());
    const auto nothingPending = [] {
        for (TDataSet* d : {static_cast<TDataSet*>(DM->IBQuery), static_cast<TDataSet*>(DM->IBnazn),
                            static_cast<TDataSet*>(DM->IBkids), static_cast<TDataSet*>(DM->IBpodr),
                            static_cast<TDataSet*>(DM->IBgroup)})
            EXPECT_FALSE(Editing(d)) << d->GetName().toStdString();
        EXPECT_TRUE(DM->PendingDataSets().empty());
    };

    // The officer's steps.
    const auto openCard = [&] {
        TCardForm* f = OpenCard();
        EXPECT_NE(f, nullptr);
        if (!f) return;
        f->BuildAllTabs();
        f->RadioButton3->SetChecked(true);
        EXPECT_TRUE(DM->IBQuery->Locate(QStringLiteral("TAB"), tab, {}));
        QApplication::processEvents();
    };
    const auto pendCard = [&] {
        TCardForm* f = CardForm;
        f->PageControl1->SetActivePageIndex(0);
        auto* edit = static_cast<TCustomEdit*>(f->FieldControl(QStringLiteral("BPLACE")));
        edit->SetFocus();
        DM->IBQuery->Edit();
        edit->SetText(place);
        f->PageControl1->SetActivePageIndex(6);
        f->DBGridEh3->SetFocus();
        DM->IBnazn->Append();
        DM->IBnazn->FieldByName(QStringLiteral("NAZ_DATE"))
            ->SetAsString(QStringLiteral("10.03.2024"));
        DM->IBnazn->FieldByName(QStringLiteral("OKLAD"))->SetAsString(QStringLiteral("12345"));
    };
    const auto openPodr = [&] {
        MainForm->N24->Click();
        QApplication::processEvents();
        EXPECT_NE(PodrForm, nullptr);
        if (!PodrForm) return;
        EXPECT_TRUE(DM->IBpodr->Locate(QStringLiteral("KODP"), subdivision, {}));
        QApplication::processEvents();
    };
    const auto pendPodr = [&] {
        PodrForm->DBGridEh1->SetFocus();
        DM->IBpodr->Edit();
        DM->IBpodr->FieldByName(QStringLiteral("NAIPODR"))
            ->SetAsString(QStringLiteral("Прес-служба"));
        PodrForm->DBGridEh2->SetFocus();
        DM->IBgroup->Append();
        DM->IBgroup->FieldByName(QStringLiteral("NAIGR"))->SetAsString(QStringLiteral("Зміна Д"));
    };
    const auto close = [&](TForm* F, int Answer) {
        ui.Asked.clear();
        ui.Answer(Answer);
        F->Close();
        QApplication::processEvents();
        EXPECT_EQ(Questions(), 1) << Texts().join(u'|').toStdString();
    };
    // What the card and the database show.
    // (the master and the row stored, or as they were)
    const auto cardShows = [&](bool Master, bool Row) {
        SCOPED_TRACE(std::string("the card: ") + (Master ? "stored" : "as it was") + ", the row " +
                     (Row ? "stored" : "not"));
        ASSERT_NE(CardForm, nullptr);
        EXPECT_EQ(Str(DM->IBQuery, "TAB"), tab);
        EXPECT_EQ(
            static_cast<TCustomEdit*>(CardForm->FieldControl(QStringLiteral("BPLACE")))->GetText(),
            Master ? place : placeBefore);
        DM->IBnazn->FetchAll();
        EXPECT_EQ(DM->IBnazn->RecordCount(), appointmentsBefore + (Row ? 1 : 0));
        EXPECT_EQ(CardForm->GroupCombo->GetText(), groupName);
        EXPECT_EQ(Db(QStringLiteral("select BPLACE from KADR") + where),
                  Master ? place : placeBefore);
        EXPECT_EQ(Db(appointments).toInt(), appointmentsBefore + (Row ? 1 : 0));
        nothingPending();
    };
    const auto podrShows = [&](bool Master, bool Row) {
        SCOPED_TRACE(std::string("the subdivisions: ") + (Master ? "stored" : "as they were") +
                     ", the row " + (Row ? "stored" : "not"));
        ASSERT_NE(PodrForm, nullptr);
        EXPECT_EQ(DM->IBpodr->FieldByName(QStringLiteral("KODP"))->GetAsInteger(), subdivision);
        EXPECT_EQ(Str(DM->IBpodr, "NAIPODR"), Master ? QStringLiteral("Прес-служба") : nameBefore);
        DM->IBgroup->FetchAll();
        EXPECT_EQ(DM->IBgroup->RecordCount(), groupsBefore + (Row ? 1 : 0));
        EXPECT_EQ(Str(DM->IBgroup, "KODP_1").toInt(), subdivision);
        EXPECT_EQ(Db(QStringLiteral("select NAIPODR from PODR") + podrWhere),
                  Master ? QStringLiteral("Прес-служба") : nameBefore);
        EXPECT_EQ(Db(groups.arg(subdivision)).toInt(), groupsBefore + (Row ? 1 : 0));
        nothingPending();
    };

    // Each window in turn: kept, dropped, opened again; then stored by opening the other one.
    struct TWindow {
        const char* Name;
        std::function<void()> Open, Pend;
        std::function<TForm*()> Form;
        std::function<bool()> RowOpen; // the master saved, its new row open
        std::function<void(bool, bool)> Shows;
    };
    const TWindow windows[] = {
        {"the card", openCard, pendCard, [] { return static_cast<TForm*>(CardForm); },
         [] { return !Editing(DM->IBQuery) && Editing(DM->IBnazn); }, cardShows},
        {"the subdivisions", openPodr, pendPodr, [] { return static_cast<TForm*>(PodrForm); },
         [] { return !Editing(DM->IBpodr) && Editing(DM->IBgroup); }, podrShows},
    };
    for (int k = 0; k < 2; ++k) {
        const TWindow& w = windows[k];
        const TWindow& other = windows[1 - k];
        SCOPED_TRACE(w.Name);
        w.Open();
        ASSERT_NE(w.Form(), nullptr);
        w.Pend();
        close(w.Form(), IDCANCEL);
        ASSERT_NE(w.Form(), nullptr);
        EXPECT_TRUE(w.RowOpen());
        close(w.Form(), IDNO);
        EXPECT_EQ(w.Form(), nullptr);
        ui.Asked.clear();
        w.Open();
        EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
        w.Shows(true, false);
        w.Pend();
        ui.Asked.clear();
        ui.Answer(IDYES);
        other.Open();
        EXPECT_EQ(Questions(), 1);
        EXPECT_EQ(w.Form(), nullptr);
        // the card was stored in the first round, the subdivisions not yet
        other.Shows(k == 1, k == 1);
    }

    // both opened again: what "Так" stored, nothing pending, nothing asked
    ui.Asked.clear();
    CardForm->Close();
    QApplication::processEvents();
    EXPECT_EQ(CardForm, nullptr);
    openPodr();
    podrShows(true, true);
    PodrForm->Close();
    QApplication::processEvents();
    openCard();
    cardShows(true, true);
    EXPECT_EQ(Questions(), 0) << Texts().join(u'|').toStdString();
    CloseAll();
}

} // namespace
