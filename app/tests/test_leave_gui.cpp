// The working calendar, leave-order and sick-leave windows and the business-trip dialog, as a
// user works them from the main menu over the embedded database: a calendar made, marked,
// saved and opened again; a leave order counted over the holidays into a year without a
// calendar; sick-leave sheets with their footers and the reports' periods across New Year; the
// business-trip fields kept in the settings.
#include "AppFormsFixture.h"
#include "CalTable.h"
#include "CalUnit.h"
#include "CmdrUnit.h"
#include "DMUnit.h"
#include "HealthUnit.h"
#include "IBSQL.h"
#include "KeyboardFocus.h"
#include "MainUnit.h"
#include "OtpUnit.h"
#include "PdfTools.h"
#include "PodrUnit.h"
#include "PreviewUnit.h"
#include "ReportPages.h"
#include "ReportDlgs.h"
#include "ProfUnit.h"
#include "RxLookup.h"
#include "StdTestSupport.h"
#include "UiTestSupport.h"
#include "varer.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QWidget>
#include <functional>

namespace {

TDateTime D(int Y, int M, int Dd) {
    return EncodeDate(Y, M, Dd);
}

class LeaveWindowsTest : public AppFormsTest {
protected:
    void SetUp() override {
        AppFormsTest::SetUp();
        clock.SetNow(D(2024, 12, 20) + 0.4);
        PrepareSettings();
        Start();
        Sql("insert into PODR (KODP, NAIPODR) values (7, 'Відділ охорони праці')");
        Sql("insert into PROF (CODPROF, NAMPROF) values ('IOP', 'інженер з охорони праці')");
        Sql("insert into PROF (CODPROF, NAMPROF) values ('BUH', 'Бухгалтер')");
        Sql("insert into KADR (TAB, FAMILY, NAME, PATR, KAT, CPROF, OKLAD, KODP_2, SEX, BDATE, "
            "NKAT) values ('00007', 'Шевченко', 'Тарас', 'Григорович', 'Фахівець', 'IOP', 9100, "
            "7, 'Ч', '09.03.1984', 'ПРОВ')");
        Sql("insert into KADR (TAB, FAMILY, NAME, PATR, KAT, CPROF, OKLAD, KODP_2, SEX, BDATE, "
            "NKAT) values ('00012', 'Коваль', 'Олена', 'Ігорівна', 'Робітник', 'BUH', 7300, 7, "
            "'Ж', '21.11.1990', '1 КАТ')");
        ui.Asked.clear();
        MainForm->Show();
    }
    void TearDown() override {
        for (TIBQuery* q : {DM->IBotp, DM->IBhel})
            if (q->GetActive() && q->GetState() != dsBrowse) q->Cancel();
        AppFormsTest::TearDown();
    }
    void Sql(const char* Text) {
        DM->IBTrans->EnsureStarted();
        TIBSQL s(DM->Database, DM->IBTrans);
        s.Prepare(QString::fromUtf8(Text));
        s.ExecQuery();
        DM->IBTrans->CommitRetaining();
    }
    int Count(const QString& Sql) { return Text(Sql).toInt(); }
    // The first column of the first row.
    QString Text(const QString& Sql) {
        TIBQuery q(nullptr);
        q.SetDatabase(DM->Database);
        q.SetTransaction(DM->IBTrans);
        q.GetSQL()->SetText(Sql);
        q.Open();
        return q.Fields(0)->GetAsString();
    }
    // A year chosen in the month-and-year dialog, whose month is off for this use.
    void AnswerYear(int Year) {
        modal.Push([Year](TCustomForm* F) {
            auto* q = static_cast<TQuetForm*>(F);
            EXPECT_FALSE(q->ComboBox1->GetEnabled());
            q->SpinEdit1->SetValue(Year);
            q->BitBtn1->Click();
        });
    }
    // Leaves a control as the user does by going on to the next.
    static void Leave(TWinControl* C) {
        if (C->OnExit) C->OnExit(C);
    }
    static void Type(TWinControl* C, const QString& Text) {
        C->SetText(Text);
        Leave(C);
    }
    static QString Field(TDataSet* D, const char* Name) {
        return D->FieldByName(QString::fromLatin1(Name))->GetAsString();
    }
};

// The tool bar's record commands follow the dataset of the active leave-order or sick-leave
// window ("+" starts a record, "Скасувати" drops it); Insert in the leave orders' list, which
// is not edited in place, starts an order with the keyboard on its date.
TEST_F(LeaveWindowsTest, TheToolBarsRecordCommandsFollowTheActiveWindow) {
    struct Case {
        const char* Name;
        TMenuItem* Item;
        TIBQuery* Data;
        std::function<TForm*()> Form;
    };
    const Case cases[] = {
        {"leave orders", MainForm->N32, DM->IBotp, [] { return OtpForm; }},
        {"sick-leave sheets", MainForm->N42, DM->IBhel, [] { return HealthForm; }},
    };
    TToolButton* plus = MainForm->ToolBar2->GetButtons(5);
    ASSERT_EQ(plus->GetAction(), DM->AInsert);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Item->Click();
        QApplication::processEvents();
        ASSERT_NE(c.Form(), nullptr);
        ASSERT_NE(Screen->GetActiveControl(), nullptr);
        EXPECT_EQ(GetParentForm(Screen->GetActiveControl()), c.Form());
        Application->DoIdle();
        EXPECT_TRUE(plus->GetEnabled());
        EXPECT_FALSE(DM->ACancel->GetEnabled());
        DM->AInsert->Execute();
        EXPECT_EQ(c.Data->GetState(), dsInsert);
        Application->DoIdle();
        EXPECT_TRUE(DM->ACancel->GetEnabled());
        DM->ACancel->Execute();
        EXPECT_EQ(c.Data->GetState(), dsBrowse);
    }
    HealthForm->Close();
    QApplication::processEvents();

    MainForm->N32->Click();
    QApplication::processEvents();
    ASSERT_NE(OtpForm, nullptr);
    OtpForm->PageControl1->SetActivePage(OtpForm->TabSheet2);
    WORD key = VK_INSERT;
    OtpForm->DBGridEh1->KeyDown(key, {});
    EXPECT_EQ(DM->IBotp->GetState(), dsInsert);
    EXPECT_EQ(OtpForm->PageControl1->GetActivePage(), OtpForm->TabSheet1);
    EXPECT_EQ(OtpForm->GetActiveControl(), OtpForm->FieldControl(QStringLiteral("DATAORD")));
    DM->IBotp->Cancel();
    OtpForm->Close();
    QApplication::processEvents();
}

// The button a message box's answer stands for, for the test's trace.
std::string AnswerName(int Answer) {
    return Answer == IDCANCEL ? "Скасувати" : Answer == IDNO ? "Ні" : "Так";
}

// Is the text of the cell drawn in red (Blue false) or fuchsia (Blue true)?
bool CellIn(TStringGrid* G, int Col, int Row, bool Blue) {
    const QImage img = G->GetHandle()->grab().toImage();
    const TRect r = G->CellRect(Col, Row);
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() > 160 && c.green() < 110 && (Blue ? c.blue() > 160 : c.blue() < 110))
                return true;
        }
    return false;
}

TEST_F(LeaveWindowsTest, ACalendarIsMadeMarkedSavedAndOpenedAgain) {
    TCalForm* c = CalForm;
    // Shown (as from the menu, but not modally here): empty.
    c->Show();
    QApplication::processEvents();
    EXPECT_EQ(c->Label13->GetCaption(), QStringLiteral("Календар"));
    EXPECT_FALSE(c->ToolButton4->GetEnabled());

    AnswerYear(2025);
    c->ToolButton1->Click();
    EXPECT_EQ(modal.Pending(), 0);
    EXPECT_EQ(c->Label13->GetCaption(), QStringLiteral("Календар на 2025 рік"));
    EXPECT_TRUE(c->ToolButton4->GetEnabled());
    // 1 January 2025 is a Wednesday: week column 1, row 2; the cells before it are empty.
    TStringGrid* jan = c->Grids[0];
    EXPECT_EQ(jan->GetCells(1, 2), QStringLiteral("1"));
    EXPECT_TRUE(jan->GetCells(1, 0).isEmpty());
    EXPECT_EQ(jan->GetCells(0, 0), QStringLiteral("Пн"));
    EXPECT_EQ(c->Grids[1]->GetCells(5, 4), QStringLiteral("28")); // 28 February, a Friday
    EXPECT_EQ(c->Mark(1, 4), QStringLiteral("Сб"));

    // The menu comes on a day only; it marks the day double-clicked.
    std::vector<TMenuItem*> choices{c->N3, c->N1};
    int popups = 0;
    TPopupRunner before = SetPopupRunner([&](TPopupMenu* M, TPoint) -> TMenuItem* {
        EXPECT_EQ(M, c->PopupMenu1);
        return choices[popups++];
    });
    auto doubleClick = [&](int Col, int Row) {
        jan->SetCol(Col);
        jan->SetRow(Row);
        c->Grid1DblClick(jan);
    };
    doubleClick(1, 0); // before the 1st: no day, no menu
    EXPECT_EQ(popups, 0);
    c->ToolButton4->SetEnabled(false);
    doubleClick(1, 2); // 1 January a holiday
    EXPECT_TRUE(c->ToolButton4->GetEnabled());
    doubleClick(1, 5); // Saturday 4 January worked
    EXPECT_EQ(popups, 2);
    // by the keyboard: the arrows from 1 January to Tuesday 7 January, Return, and the day off
    // chosen; the menu key gives the same menu
    choices.push_back(c->N2);
    choices.push_back(c->N3);
    jan->SetFocus();
    jan->FocusCell(1, 2, true);
    SendKey(jan, Qt::Key_Right, QString());
    SendKey(jan, Qt::Key_Up, QString());
    SendKey(jan, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(popups, 3);
    EXPECT_EQ(c->Mark(1, 7), QStringLiteral("в"));
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(2, 2),
                              jan->GetHandle()->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(jan->GetHandle(), &menuKey);
    EXPECT_EQ(popups, 4);
    EXPECT_EQ(c->Mark(1, 7), QStringLiteral("п"));
    c->N1->Click(); // a working day again
    SetPopupRunner(before);
    EXPECT_EQ(c->Mark(1, 1), QStringLiteral("п"));
    EXPECT_EQ(c->Mark(1, 4), QStringLiteral("р"));
    // Holidays fuchsia, days off red, a worked Saturday black.
    EXPECT_TRUE(CellIn(jan, 1, 2, true));
    EXPECT_FALSE(CellIn(jan, 1, 5, false));
    EXPECT_TRUE(CellIn(jan, 1, 6, false)); // Sunday 5 January
    EXPECT_TRUE(CellIn(jan, 0, 6, false)); // the "Вс" of the weekday column

    c->ToolButton4->Click();
    ASSERT_EQ(ui.Asked.size(), 1u) << Texts().join(u'|').toStdString();
    EXPECT_EQ(ui.Last().Text, QStringLiteral("Календар збережено."));
    EXPECT_EQ(ui.Last().Caption, QStringLiteral("Інформація"));
    EXPECT_FALSE(c->ToolButton4->GetEnabled());
    EXPECT_EQ(Count(QStringLiteral("select count(*) from CAL2025")), 12);

    // Shown again: empty; opened: the marks are back, and the leave count sees the holiday.
    c->FormActivate(c);
    EXPECT_TRUE(jan->GetCells(1, 2).isEmpty());
    AnswerYear(2025);
    c->ToolButton2->Click();
    EXPECT_EQ(c->Label13->GetCaption(), QStringLiteral("Календар на 2025 рік"));
    EXPECT_EQ(jan->GetCells(1, 2), QStringLiteral("1"));
    EXPECT_EQ(c->Mark(1, 1), QStringLiteral("п"));
    EXPECT_EQ(c->Mark(1, 4), QStringLiteral("р"));
    EXPECT_EQ(c->Mark(1, 5), QStringLiteral("Вс"));
    EXPECT_EQ(DM->CountDays(D(2025, 1, 1), 2, 0), D(2025, 1, 3));

    // A year without a calendar: the message, and the grids stay as they were.
    AnswerYear(2031);
    c->ToolButton2->Click();
    EXPECT_EQ(ui.Last().Text,
              QStringLiteral("Календар на 2031 рік Відсутній. Необхідно його створити."));
    EXPECT_EQ(ui.Last().Caption, QStringLiteral("Помилка"));
    EXPECT_EQ(c->Label13->GetCaption(), QStringLiteral("Календар на 2025 рік"));
    EXPECT_EQ(c->Mark(1, 1), QStringLiteral("п"));

    // 2023 began on a Sunday: the last row of the first column.
    AnswerYear(2023);
    c->ToolButton1->Click();
    EXPECT_EQ(jan->GetCells(1, 6), QStringLiteral("1"));
    EXPECT_EQ(c->Mark(1, 1), QStringLiteral("Вс"));
    c->Hide();
}

// Marks not saved yet are asked for before they go: "Відкрити" and "Створити" (once the year is
// chosen), "Закрити" and the window's own close. "Скасувати" keeps them on the screen, "Ні"
// drops them, "Так" saves them as CAL<year>. "Зберегти" is on exactly while there is something
// to save: marks, or a calendar made and not saved yet.
TEST_F(LeaveWindowsTest, TheCalendarAsksBeforeUnsavedMarksGo) {
    SaveCalendar(2024, MakeCalendarYear(2024));
    TCalForm* c = CalForm;
    TStringGrid* jan = c->Grids[0];
    TPopupRunner before = SetPopupRunner([c](TPopupMenu*, TPoint) -> TMenuItem* { return c->N3; });
    // 2 January 2025, a Thursday, marked a holiday
    const auto markHoliday = [&] {
        jan->SetCol(1);
        jan->SetRow(3);
        c->Grid1DblClick(jan);
    };
    const auto holidays = [this] {
        return Count(QStringLiteral("select count(*) from CAL2025 where INF = 1 and D2WEEK = 'п'"));
    };
    struct Command {
        const char* Name;
        std::function<void()> Run;
        const char* Title; // afterwards, when it went on; nullptr: the window closed
        bool SaveOn;       // "Зберегти" afterwards, when it went on
    };
    const Command commands[] = {
        {"Відкрити",
         [&] {
             AnswerYear(2024);
             c->ToolButton2->Click();
         },
         "Календар на 2024 рік", false},
        {"Створити",
         [&] {
             AnswerYear(2026);
             c->ToolButton1->Click();
         },
         "Календар на 2026 рік", true},
        {"Закрити", [&] { c->ToolButton5->Click(); }, nullptr, false},
        {"the window's close", [&] { c->Close(); }, nullptr, false},
    };
    const QString question = QStringLiteral("В базах проводились зміни. Зберегти зміни?");
    for (const Command& cmd : commands) {
        for (int answer : {IDCANCEL, IDNO, IDYES}) {
            SCOPED_TRACE(std::string(cmd.Name) + ", " + AnswerName(answer));
            SaveCalendar(2025, MakeCalendarYear(2025));
            c->Show();
            QApplication::processEvents();
            AnswerYear(2025);
            c->ToolButton2->Click();
            ASSERT_EQ(c->Label13->GetCaption(), QStringLiteral("Календар на 2025 рік"));
            EXPECT_FALSE(c->ToolButton4->GetEnabled());
            markHoliday();
            EXPECT_TRUE(c->ToolButton4->GetEnabled());
            ui.Asked.clear();
            ui.Answer(answer);
            cmd.Run();
            EXPECT_EQ(modal.Pending(), 0);
            QStringList texts{question};
            if (answer == IDYES) texts << QStringLiteral("Календар збережено.");
            EXPECT_EQ(Texts(), texts);
            EXPECT_EQ(holidays(), answer == IDYES ? 1 : 0);
            if (answer == IDCANCEL) {
                EXPECT_TRUE(c->GetVisible());
                EXPECT_EQ(c->Label13->GetCaption(), QStringLiteral("Календар на 2025 рік"));
                EXPECT_EQ(c->Mark(1, 2), QStringLiteral("п"));
                EXPECT_TRUE(c->ToolButton4->GetEnabled());
            } else if (cmd.Title) {
                EXPECT_EQ(c->Label13->GetCaption(), QString::fromUtf8(cmd.Title));
                EXPECT_EQ(c->ToolButton4->GetEnabled(), cmd.SaveOn);
            } else {
                EXPECT_FALSE(c->GetVisible());
            }
            // nothing unsaved is left to ask for
            ui.Asked.clear();
            if (c->Unsaved()) {
                ui.Answer(IDNO);
            }
            c->Close();
            EXPECT_FALSE(c->GetVisible());
        }
    }
    SetPopupRunner(before);
}

TEST_F(LeaveWindowsTest, ALeaveOrderIsCountedOverTheHolidaysAndRefusedIntoAYearWithoutCalendar) {
    TCalendarYear y2024 = MakeCalendarYear(2024);
    y2024.Day(12, 25).Mark = QStringLiteral("п");
    SaveCalendar(2024, y2024);

    MainForm->N32->Click();
    QApplication::processEvents();
    TOtpForm* f = OtpForm;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetCaption(), QStringLiteral("Надання відпустки"));
    TIBQuery* otp = DM->IBotp;
    ASSERT_TRUE(otp->GetActive());
    otp->Append();
    EXPECT_EQ(Field(otp, "PERIODB"), QStringLiteral("01.01.2023"));
    EXPECT_EQ(Field(otp, "OTP_B"), QStringLiteral("20.12.2024"));

    // The employee chosen by number is copied in.
    f->RxDBLookupCombo1->SetValue(QStringLiteral("00007"));
    EXPECT_EQ(Field(otp, "F"), QStringLiteral("Шевченко"));
    EXPECT_EQ(Field(otp, "P"), QStringLiteral("Григорович"));
    EXPECT_EQ(Field(otp, "KAT_2"), QStringLiteral("Фахівець"));
    EXPECT_EQ(Field(otp, "CPROF_2"), QStringLiteral("IOP"));
    EXPECT_EQ(Field(otp, "KODP_3"), QStringLiteral("7"));
    EXPECT_EQ(f->DBText1->GetCaption(), QStringLiteral("Шевченко"));

    // A work year from 29 February ends on 28 February.
    Type(f->FieldControl(QStringLiteral("PERIODB")), QStringLiteral("29.02.2024"));
    EXPECT_EQ(Field(otp, "PERIODE"), QStringLiteral("28.02.2025"));

    // 4 days from Friday 20 December end on the 23rd; 3 days for children more skip the
    // holiday of the 25th.
    Type(f->FieldControl(QStringLiteral("PERIODD")), QStringLiteral("4"));
    EXPECT_EQ(Field(otp, "OTP_E"), QStringLiteral("23.12.2024"));
    EXPECT_EQ(Field(otp, "VS_KAL"), QStringLiteral("4"));
    Type(f->FieldControl(QStringLiteral("CHILD_D")), QStringLiteral("3"));
    EXPECT_EQ(Field(otp, "OTP_E"), QStringLiteral("27.12.2024"));
    EXPECT_EQ(Field(otp, "VS_KAL"), QStringLiteral("7"));
    EXPECT_EQ(Field(otp, "VS_RAB"), QStringLiteral("0"));
    EXPECT_TRUE(ui.Asked.empty());

    // 24 main days run into 2025, which has no calendar: nothing is said while the order is
    // typed, its end left empty as unknown; saving it tells, once, and the order is not posted.
    Type(f->FieldControl(QStringLiteral("PERIODD")), QStringLiteral("24"));
    Type(f->FieldControl(QStringLiteral("NOTES")), QStringLiteral("за графіком"));
    EXPECT_TRUE(ui.Asked.empty());
    EXPECT_EQ(Field(otp, "OTP_E"), QString());
    EXPECT_EQ(Field(otp, "VS_KAL"), QStringLiteral("27"));
    EXPECT_THROW(otp->Post(), EAbort);
    ASSERT_EQ(ui.Asked.size(), 1u);
    EXPECT_EQ(ui.Last().Text, QStringLiteral("Не могу найти календарь за 2025 год."));
    EXPECT_EQ(otp->GetState(), dsInsert);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from ORDERP")), 0);

    // Printing saves it first: refused so, it prints nothing and keeps the edit.
    ui.Asked.clear();
    f->BitBtn1->Click();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Не могу найти календарь за 2025 год.")});
    EXPECT_EQ(otp->GetState(), dsInsert);

    // Mended, it posts and stays counted.
    Type(f->FieldControl(QStringLiteral("PERIODD")), QStringLiteral("4"));
    otp->Post();
    EXPECT_EQ(otp->GetState(), dsBrowse);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from ORDERP where TAB1 = '00007' and OTP_E = "
                                   "'27.12.2024' and VS_KAL = 7 and PERIODE = '28.02.2025'")),
              1);
    // Leaving a day field with nothing changed changes nothing.
    const QStringList asked = Texts();
    Leave(f->FieldControl(QStringLiteral("PERIODD")));
    EXPECT_EQ(otp->GetState(), dsBrowse);
    EXPECT_EQ(Texts(), asked);
    f->Close();
    QApplication::processEvents();
    EXPECT_EQ(OtpForm, nullptr);
}

TEST_F(LeaveWindowsTest, TheMonthsListTakesOrdersWhoseMainOrAnyExtraLeaveStartsInTheMonth) {
    Sql("insert into ORDERP (TAB1, F, OTP_B) values ('00007', 'Шевченко', '03.07.2024')");
    Sql("insert into ORDERP (TAB1, F, OTP_B, M_SKID) values ('00012', 'Коваль', '10.06.2024', "
        "'15.07.2024')");
    Sql("insert into ORDERP (TAB1, F, OTP_B, M_INVV) values ('00013', 'Бойко', '01.07.2023', "
        "'01.08.2024')");
    TIBQuery* q = DM->Select;
    struct Case {
        int Month, Year;
        QStringList Names;
    };
    for (const Case& c : {Case{7, 2024, {"Коваль", "Шевченко"}}, Case{8, 2024, {"Бойко"}},
                          Case{7, 2023, {"Бойко"}}, Case{6, 2024, {"Коваль"}}, Case{9, 2024, {}}}) {
        q->Close();
        q->GetSQL()->SetText(TOtpForm::MonthListSql(c.Month, c.Year).join(u'\n'));
        q->Open();
        QStringList names;
        for (q->First(); !q->GetEof(); q->Next())
            names << Field(q, "F");
        names.sort();
        EXPECT_EQ(names, c.Names) << c.Month << "." << c.Year;
    }
    q->Close();
}

TEST_F(LeaveWindowsTest, SickLeaveSheetsAreCountedAndSummedAndReportedAcrossNewYear) {
    MainForm->N42->Click();
    QApplication::processEvents();
    THealthForm* f = HealthForm;
    ASSERT_NE(f, nullptr);
    TIBQuery* hel = DM->IBhel;
    struct Sheet {
        const char *Tab, *Num, *Kind, *Month, *Days, *Sum;
    };
    const Sheet sheets[] = {
        {"00007", "Л-101", "шлункове", "15.10.2024", "3", "1500,50"},
        {"00007", "Л-102", "невиробничий травматизм", "01.11.2024", "10", "5000"},
        {"00012", "Л-103", "ОРЗ, ОРВІ, простудне", "31.12.2024", "5", "2400,25"},
        {"00012", "Л-104", "невиробничий травматизм", "20.01.2025", "7", "3100"},
        {"00007", "Л-105", "інше", "28.02.2025", "2", "800"},
        {"00012", "Л-106", "шлункове", "03.03.2025", "4", "1000"},
    };
    for (const Sheet& s : sheets) {
        hel->Append();
        f->RxDBLookupCombo1->SetValue(QString::fromLatin1(s.Tab));
        for (auto [field, value] : {std::pair{"HEL_NUM", s.Num},
                                    {"HEL_MES", s.Month},
                                    {"HEL_DAYS", s.Days},
                                    {"HEL_SUM", s.Sum}})
            Type(f->FieldControl(QString::fromLatin1(field)), QString::fromUtf8(value));
        // the kind chosen from the combo's list
        EXPECT_GE(f->DBComboBox1->GetItems()->IndexOf(QString::fromUtf8(s.Kind)), 0);
        hel->FieldByName(QStringLiteral("HEL_VID"))->SetAsString(QString::fromUtf8(s.Kind));
        hel->Post();
    }
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from HEALTH where HEL_F = 'Коваль' and "
                                   "HEL_SEX = 'Ж' and HEL_BDATE = '21.11.1990'")),
              3);
    // The footers: "Всього", the number of sheets, the sums of the payments and the days.
    TDBGridColumnsEh* cols = f->DBGridEh1->GetColumns();
    auto footer = [&](int Col) { return f->DBGridEh1->GetFooterValue(0, cols->GetItems(Col)); };
    EXPECT_EQ(footer(0), QStringLiteral("Всього"));
    EXPECT_EQ(footer(1), QStringLiteral("6"));
    EXPECT_EQ(footer(5).remove(u' '), QStringLiteral("13800,75"));
    EXPECT_EQ(footer(8), QStringLiteral("31"));

    // November 2024 to February 2025, both months whole.
    TIBQuery* q = DM->Select;
    struct Case {
        THealthReport Report;
        QStringList Numbers;
    };
    const Case cases[] = {
        {hrAll, {"Л-102", "Л-103", "Л-104", "Л-105"}},
        {hrInjuries, {"Л-102", "Л-104"}},
        {hrByKind, {"Л-102", "Л-103", "Л-104", "Л-105"}},
    };
    for (const Case& c : cases) {
        q->Close();
        q->GetSQL()->SetText(
            THealthForm::ReportSql(c.Report, D(2024, 11, 30), D(2025, 2, 1)).join(u'\n'));
        q->Open();
        QStringList numbers, kinds;
        for (q->First(); !q->GetEof(); q->Next()) {
            numbers << Field(q, "HEL_NUM");
            kinds << Field(q, "HEL_VID");
        }
        numbers.sort();
        EXPECT_EQ(numbers.join(u' ').toStdString(), c.Numbers.join(u' ').toStdString()) << c.Report;
        if (c.Report != hrByKind) continue;
        // grouped by kind: a kind, once left, does not come again
        for (int i = 1; i < kinds.size(); ++i) {
            if (kinds[i] != kinds[i - 1]) {
                EXPECT_FALSE(kinds.mid(i).contains(kinds[i - 1])) << kinds[i - 1].toStdString();
            }
        }
    }
    q->Close();

    // A dialog cancelled builds nothing.
    modal.Push([](TCustomForm* F) { static_cast<TPeriodForm*>(F)->BitBtn2->Click(); });
    q->GetSQL()->SetText(QStringLiteral("select 1 from RDB$DATABASE"));
    f->BitBtn1->Click();
    EXPECT_EQ(q->GetSQL()->GetText().trimmed(), QStringLiteral("select 1 from RDB$DATABASE"));
    f->Close();
    QApplication::processEvents();
    EXPECT_EQ(HealthForm, nullptr);
}

// Лікарняні листи: a row of the list clicked, "+", the new sheet filled in the window's fields
// and saved: the database holds both sheets, the first one as it was. The new row stays while
// the keyboard goes from the list to the sheet's fields (the same record); it goes when the
// keyboard goes to a control of no record (a report button) before anything was typed.
TEST_F(LeaveWindowsTest, ANewSickLeaveSheetBegunInTheListIsSavedBesideTheCurrentOne) {
    Sql("insert into HEALTH (HEL_TAB, HEL_NUM, HEL_F, HEL_VID, HEL_DAYS) values ('00007', "
        "'А-1', 'Шевченко', 'шлункове', 3)");
    MainForm->N42->Click();
    QApplication::processEvents();
    THealthForm* f = HealthForm;
    ASSERT_NE(f, nullptr);
    TIBQuery* hel = DM->IBhel;
    ASSERT_EQ(Field(hel, "HEL_NUM"), QStringLiteral("А-1"));

    // the list has the keyboard, "+" begins a sheet there: the keyboard goes to its number
    f->DBGridEh1->SetFocus();
    ASSERT_TRUE(f->DBGridEh1->Focused());
    Application->DoIdle();
    DM->AInsert->Execute();
    EXPECT_EQ(hel->GetState(), dsInsert);
    EXPECT_TRUE(f->RxDBLookupCombo1->Focused());
    // back to the list and on to a field by a click: still the new sheet
    f->DBGridEh1->SetFocus();
    f->FieldControl(QStringLiteral("HEL_NUM"))->SetFocus();
    ASSERT_EQ(hel->GetState(), dsInsert);
    f->RxDBLookupCombo1->SetValue(QStringLiteral("00012"));
    Type(f->FieldControl(QStringLiteral("HEL_NUM")), QStringLiteral("Б-2"));
    Type(f->FieldControl(QStringLiteral("HEL_DAYS")), QStringLiteral("6"));
    EXPECT_EQ(hel->GetState(), dsInsert);
    DM->APost->Execute();
    EXPECT_EQ(hel->GetState(), dsBrowse);
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from HEALTH")), 2);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from HEALTH where HEL_NUM = 'А-1' and "
                                   "HEL_TAB = '00007' and HEL_DAYS = 3")),
              1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from HEALTH where HEL_NUM = 'Б-2' and "
                                   "HEL_TAB = '00012' and HEL_F = 'Коваль' and HEL_DAYS = 6")),
              1);

    // an untouched new row goes when the keyboard leaves the list for a report button
    hel->Insert();
    f->DBGridEh1->SetFocus();
    ASSERT_EQ(hel->GetState(), dsInsert);
    f->BitBtn1->SetFocus();
    EXPECT_EQ(hel->GetState(), dsBrowse);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from HEALTH")), 2);
    f->Close();
    QApplication::processEvents();
}

// A sheet typed with its end before its beginning is refused with both dates named, and stays
// on the screen as typed; with the end mended it is saved.
TEST_F(LeaveWindowsTest, ASheetThatEndsBeforeItBeginsIsRefusedAndKeptAsTyped) {
    MainForm->N42->Click();
    QApplication::processEvents();
    THealthForm* f = HealthForm;
    ASSERT_NE(f, nullptr);
    TIBQuery* hel = DM->IBhel;
    DM->AInsert->Execute();
    f->RxDBLookupCombo1->SetValue(QStringLiteral("00012"));
    Type(f->FieldControl(QStringLiteral("HEL_NUM")), QStringLiteral("В-3"));
    const auto typeDate = [&](const char* Name, const char* Keys) {
        TWinControl* c = f->FieldControl(QString::fromLatin1(Name));
        c->SetFocus();
        SendKey(c, Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
        TypeText(c, QString::fromLatin1(Keys));
        PressKey(c, Qt::Key_Tab);
    };
    typeDate("HEL_BEG", "15.10.2024");
    typeDate("HEL_END", "10.10.2024");
    ui.Asked.clear();
    EXPECT_THROW(DM->APost->Execute(), EAbort);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral(
                           "Дата закінчення захворювання (10.10.2024) раніше за дату його "
                           "початку (15.10.2024). Виправте одну з них.")});
    EXPECT_EQ(hel->GetState(), dsInsert);
    EXPECT_EQ(Field(hel, "HEL_NUM"), QStringLiteral("В-3"));
    EXPECT_EQ(Field(hel, "HEL_BEG"), QStringLiteral("15.10.2024"));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from HEALTH")), 0);

    ui.Asked.clear();
    typeDate("HEL_END", "20.10.2024");
    DM->APost->Execute();
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    EXPECT_EQ(hel->GetState(), dsBrowse);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from HEALTH where HEL_NUM = 'В-3' and "
                                   "HEL_BEG = '15.10.2024' and HEL_END = '20.10.2024'")),
              1);
    f->Close();
    QApplication::processEvents();
}

// The numbers of a sheet as typed, in its fields and in its list alike: a negative number of
// days or sum, a comma in the days and a number too large are refused as the field is left,
// named by its field; a negative sum come otherwise is refused when the sheet is saved, and the
// sheet stays.
TEST_F(LeaveWindowsTest, ASheetsNumbersAreRefusedWhenNegativeFractionalOrTooLarge) {
    MainForm->N42->Click();
    QApplication::processEvents();
    THealthForm* f = HealthForm;
    TIBQuery* hel = DM->IBhel;
    DM->AInsert->Execute();
    f->RxDBLookupCombo1->SetValue(QStringLiteral("00012"));
    Type(f->FieldControl(QStringLiteral("HEL_NUM")), QStringLiteral("В-4"));
    const auto type = [&](const char* Name, const char* Keys) {
        auto* c = static_cast<TCustomEdit*>(f->FieldControl(QString::fromLatin1(Name)));
        c->SetFocus();
        c->SelectAll();
        TypeText(c, QString::fromUtf8(Keys));
        PressKey(c, Qt::Key_Tab);
        return c;
    };
    struct {
        const char* Field;
        const char* Typed;
        const char* Message;
    } refusedOnExit[] = {
        {"HEL_DAYS", "1,5",
         "Поле «Кількість днів» приймає лише цілі числа, а «1,5» — дробове. Введіть ціле "
         "число."},
        {"HEL_SUM", "123456789",
         "Число 123456789 завелике для поля «Сума виплати»: найбільше — 9999999,99."},
        // a count or a sum below nothing, as soon as it is typed
        {"HEL_DAYS", "-1", "Поле «Кількість днів» не приймає від'ємних чисел, а введено -1."},
        {"HEL_SUM", "-250,5", "Поле «Сума виплати» не приймає від'ємних чисел, а введено -250,5."},
    };
    for (const auto& r : refusedOnExit) {
        SCOPED_TRACE(r.Typed);
        ui.Asked.clear();
        TCustomEdit* c = type(r.Field, r.Typed);
        EXPECT_EQ(Texts(), QStringList{QString::fromUtf8(r.Message)});
        EXPECT_TRUE(c->Focused());
        EXPECT_EQ(c->GetText(), QString::fromUtf8(r.Typed));
        PressKey(c, Qt::Key_Escape);
    }
    // a negative sum that came otherwise than typed is refused when the sheet is saved
    type("HEL_DAYS", "5");
    hel->FieldByName(QStringLiteral("HEL_SUM"))->SetAsFloat(-250.5);
    ui.Asked.clear();
    EXPECT_THROW(DM->APost->Execute(), EAbort);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Поле «Сума виплати» не приймає від'ємних "
                                                  "чисел, а в ньому -250,50. Виправте число.")});
    EXPECT_EQ(hel->GetState(), dsInsert);
    EXPECT_EQ(Field(hel, "HEL_NUM"), QStringLiteral("В-4"));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from HEALTH")), 0);
    type("HEL_SUM", "5");
    ui.Asked.clear();
    DM->APost->Execute();
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from HEALTH where HEL_NUM = 'В-4' and "
                                   "HEL_DAYS = 5 and HEL_SUM = 5")),
              1);
    // in the list, too: refused as the cell is left, named by its column
    f->DBGridEh1->SetFocus();
    f->DBGridEh1->SetSelectedIndex(8); // "Кільк.днів"
    QApplication::processEvents();
    SendKey(f->DBGridEh1, Qt::Key_Minus, QStringLiteral("-"));
    TypeText(f->DBGridEh1->GetInplaceEditor(), QStringLiteral("3"));
    ui.Asked.clear();
    PressKey(f->DBGridEh1->GetInplaceEditor(), Qt::Key_Return);
    ASSERT_EQ(Texts().size(), 1);
    EXPECT_TRUE(Texts()[0].contains(QStringLiteral("не приймає від'ємних чисел, а введено -3")))
        << Texts()[0].toStdString();
    EXPECT_EQ(Count(QStringLiteral("select HEL_DAYS from HEALTH")), 5);
    hel->Cancel();
    f->Close();
    QApplication::processEvents();
}

// A trip that ends before it begins prints nothing: told, with both dates, the keyboard in its
// end date.
TEST_F(LeaveWindowsTest, ATripThatEndsBeforeItBeginsIsToldAndNotPrinted) {
    bool endFocused = false;
    modal.Push([&endFocused](TCustomForm* F) {
        auto* c = static_cast<TCmdrForm*>(F);
        for (auto [edit, keys] :
             {std::pair{c->DateEdit2, "15012025"}, {c->DateEdit3, "10012025"}}) {
            edit->SetFocus();
            edit->SelectAll();
            TypeText(edit, QString::fromLatin1(keys));
        }
        c->BitBtn2->Click();
        c->BitBtn3->Click();
        endFocused = c->DateEdit3->Focused();
        c->BitBtn1->Click();
    });
    MainForm->N55->Click();
    EXPECT_EQ(modal.Pending(), 0);
    const QString told = QStringLiteral("Відрядження не може закінчитися раніше, ніж почалося: "
                                        "дата «по» (10.01.2025) раніше за дату «з» (15.01.2025). "
                                        "Виправте дати.");
    EXPECT_EQ(Texts(), (QStringList{told, told}));
    EXPECT_TRUE(endFocused);
    EXPECT_EQ(PreviewForm, nullptr);
}

// Every record begun in a window starts in its first field (its first column in a list edited
// in place), whichever field the keyboard was in and whichever tab was in front.
TEST_F(LeaveWindowsTest, EveryNewRecordStartsInItsFirstField) {
    struct Case {
        const char* What;
        TMenuItem* Item;
        std::function<TForm*()> Form;
        std::function<TWinControl*()> From;
        std::function<bool()> InFirstField;
    };
    const Case cases[] = {
        {"a leave order, from the second tab", MainForm->N32, [] { return OtpForm; },
         [] {
             OtpForm->PageControl1->SetActivePageIndex(1);
             return OtpForm->FieldControl(QStringLiteral("DOD_D"));
         },
         [] {
             return OtpForm->FieldControl(QStringLiteral("DATAORD"))->Focused() &&
                    OtpForm->PageControl1->GetActivePageIndex() == 0;
         }},
        {"a second leave order, from its notes", MainForm->N32, [] { return OtpForm; },
         [] { return OtpForm->FieldControl(QStringLiteral("NOTES")); },
         [] { return OtpForm->FieldControl(QStringLiteral("DATAORD"))->Focused(); }},
        {"a sick-leave sheet, from its sum", MainForm->N42, [] { return HealthForm; },
         [] { return HealthForm->FieldControl(QStringLiteral("HEL_SUM")); },
         [] { return HealthForm->RxDBLookupCombo1->Focused(); }},
        {"a position, from the list", MainForm->N25, [] { return ProfForm; },
         [] { return ProfForm->DBGridEh1; }, [] { return ProfForm->DBEdit1->Focused(); }},
        {"a subdivision, from the name's column", MainForm->N24, [] { return PodrForm; },
         [] {
             PodrForm->DBGridEh1->SetSelectedIndex(1);
             return PodrForm->DBGridEh1;
         },
         [] {
             return PodrForm->DBGridEh1->Focused() && PodrForm->DBGridEh1->GetSelectedIndex() == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        c.Item->Click();
        QApplication::processEvents();
        ASSERT_NE(c.Form(), nullptr);
        TWinControl* from = c.From();
        from->SetFocus();
        Application->DoIdle();
        DM->AInsert->Execute();
        QApplication::processEvents();
        EXPECT_TRUE(c.InFirstField());
        TDataSet* d = Screen->GetActiveControl()
                          ? reinterpret_cast<TDataLink*>(
                                Screen->GetActiveControl()->Perform(CM_GETDATALINK, 0, 0))
                                ->GetDataSet()
                          : nullptr;
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetState(), dsInsert);
        d->Cancel();
        c.Form()->Close();
        QApplication::processEvents();
    }
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
}

// Keys typed into the employee's number of an empty list of orders begin no order (nor throw
// the keyboard elsewhere): they are refused with a message saying how an order is begun. An
// order begun with "+" takes what is typed into its first field, wherever the keyboard was.
TEST_F(LeaveWindowsTest, TheNumberOfAnEmptyListBeginsNoOrderAndPlusTakesTheTypedDate) {
    MainForm->N32->Click();
    QApplication::processEvents();
    TOtpForm* f = OtpForm;
    TIBQuery* otp = DM->IBotp;
    ASSERT_TRUE(otp->IsEmpty());
    TWinControl* date = f->FieldControl(QStringLiteral("DATAORD"));
    TRxDBLookupCombo* number = f->RxDBLookupCombo1;
    ASSERT_TRUE(date->Focused());
    auto keyboard = [] { return static_cast<TWinControl*>(FindControl(GetFocus())); };
    // Tab, Tab: the number
    PressKey(keyboard(), Qt::Key_Tab);
    PressKey(keyboard(), Qt::Key_Tab);
    ASSERT_TRUE(number->Focused());
    const QString told = QStringLiteral(
        "У списку ще немає жодного запису. Щоб почати новий, натисніть «+» на панелі "
        "інструментів (або Insert у списку), а тоді виберіть працівника.");
    for (const QString& keys : {QStringLiteral("Дя"), QStringLiteral("00")}) {
        SCOPED_TRACE(keys.toStdString());
        ui.Asked.clear();
        for (QChar ch : keys)
            SendKey(number, ch.unicode(), QString(ch));
        EXPECT_EQ(Texts(), QStringList(keys.size(), told));
        EXPECT_EQ(otp->GetState(), dsBrowse);
        EXPECT_TRUE(otp->IsEmpty());
        EXPECT_TRUE(number->Focused());
        EXPECT_FALSE(number->GetListVisible());
    }
    // nor does the list or an arrow choose one
    ui.Asked.clear();
    SendKey(number, Qt::Key_Down, QString(), Qt::AltModifier);
    SendKey(number, Qt::Key_Down, QString());
    EXPECT_EQ(Texts(), QStringList(2, told));
    EXPECT_FALSE(number->GetListVisible());
    EXPECT_EQ(otp->GetState(), dsBrowse);

    // "+" with the keyboard in the number: the order starts in its date, and the date typed
    // there is the order's
    ui.Asked.clear();
    for (TWinControl* from : {static_cast<TWinControl*>(number), date}) {
        SCOPED_TRACE(from == date ? "from the date" : "from the number");
        from->SetFocus();
        // (the caret where the menu's or the tool bar's "+" may leave it: after the blanks)
        if (from == date) static_cast<TCustomEdit*>(date)->SetSelStart(10);
        Application->DoIdle();
        DM->AInsert->Execute();
        QApplication::processEvents();
        ASSERT_TRUE(date->Focused());
        TypeText(keyboard(), QStringLiteral("09.03.26"));
        PressKey(keyboard(), Qt::Key_Tab);
        EXPECT_EQ(Field(otp, "DATAORD"), QStringLiteral("09.03.2026"));
        // and the surname typed into the number chooses the employee
        number->SetFocus();
        for (QChar ch : QStringLiteral("Ше"))
            SendKey(number, ch.unicode(), QString(ch));
        PressKey(number, Qt::Key_Return);
        EXPECT_EQ(Field(otp, "TAB1"), QStringLiteral("00007"));
        EXPECT_EQ(otp->GetState(), dsInsert);
        otp->Cancel();
    }
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    f->Close();
    QApplication::processEvents();
}

// Tab in the number's list of a leave order takes the highlighted employee, as Return does, and
// the next value typed goes into the next field.
TEST_F(LeaveWindowsTest, TabInTheEmployeesNumberTakesTheHighlightedOne) {
    MainForm->N32->Click();
    QApplication::processEvents();
    TOtpForm* f = OtpForm;
    TIBQuery* otp = DM->IBotp;
    DM->AInsert->Execute();
    TRxDBLookupCombo* number = f->RxDBLookupCombo1;
    number->SetFocus();
    for (QChar ch : QStringLiteral("0001"))
        SendKey(number, ch.unicode(), QString(ch));
    ASSERT_TRUE(number->GetListVisible());
    SendKey(number, Qt::Key_Tab, QString());
    EXPECT_FALSE(number->GetListVisible());
    EXPECT_EQ(Field(otp, "TAB1"), QStringLiteral("00012"));
    EXPECT_EQ(Field(otp, "F"), QStringLiteral("Коваль"));
    TWinControl* salary = f->FieldControl(QStringLiteral("OKLAD"));
    ASSERT_TRUE(salary->Focused());
    // entered by Tab, the copied salary is selected: typing replaces it
    for (QChar ch : QStringLiteral("8000"))
        SendKey(salary, ch.unicode(), QString(ch));
    EXPECT_EQ(salary->GetText(), QStringLiteral("8000"));
    otp->Cancel();
    f->Close();
    QApplication::processEvents();
}

// The employee found by typing the beginning of a surname into the number, in the leave and
// sick-leave windows alike, as digits find a number: the list drops at the first letter, each
// letter narrows the choice, Backspace widens it, and Return or Tab takes it. Letters or digits
// after which nobody's surname or number begins so ("09": no such number) choose nobody: the
// list goes back to the employee held, the text stays as typed, and Tab and Return take nothing
// and say so. An order was begun for the employee of the "0" the officer had typed.
TEST_F(LeaveWindowsTest, TheEmployeeIsFoundByTypingTheBeginningOfTheSurname) {
    Sql("insert into KADR (TAB, FAMILY, NAME, PATR, KAT, CPROF, OKLAD, KODP_2, SEX, BDATE) values "
        "('00015', 'Ковальчук', 'Ганна', 'Петрівна', 'Фахівець', 'BUH', 8100, 7, 'Ж', "
        "'02.02.1992')");
    struct Case {
        const char* Window;
        TMenuItem* Item;
        std::function<TRecordForm*()> Form;
        std::function<TRxDBLookupCombo*()> Number;
        TIBQuery* Records;
        const char *Key, *Family;
    };
    const Case cases[] = {
        {"leave order", MainForm->N32, [] { return static_cast<TRecordForm*>(OtpForm); },
         [] { return OtpForm->RxDBLookupCombo1; }, DM->IBotp, "TAB1", "F"},
        {"sick-leave sheet", MainForm->N42, [] { return static_cast<TRecordForm*>(HealthForm); },
         [] { return HealthForm->RxDBLookupCombo1; }, DM->IBhel, "HEL_TAB", "HEL_F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Window);
        c.Item->Click();
        QApplication::processEvents();
        ASSERT_NE(c.Form(), nullptr);
        DM->AInsert->Execute();
        TRxDBLookupCombo* number = c.Number();
        number->SetFocus();
        QApplication::processEvents();
        auto type = [&](const QString& Text) {
            for (QChar ch : Text)
                SendKey(number, ch.unicode(), QString(ch));
        };
        auto chosen = [&] { return Field(c.Records, c.Key) + u' ' + Field(c.Records, c.Family); };
        auto highlighted = [&] { return number->GetDataList()->GetValue(); };
        type(QStringLiteral("ков"));
        ASSERT_TRUE(number->GetListVisible());
        EXPECT_EQ(highlighted(), QStringLiteral("00012"));
        type(QStringLiteral("альч"));
        EXPECT_EQ(highlighted(), QStringLiteral("00015"));
        type(QStringLiteral("я")); // nobody: typed as it is, and the list back on nobody
        EXPECT_EQ(number->GetDataList()->GetTypedText(), QStringLiteral("Ковальчя"));
        EXPECT_TRUE(number->GetDataList()->GetTypedUnmatched());
        EXPECT_EQ(highlighted(), QString());
        PressKey(number, Qt::Key_Backspace); // back to "ковальч"
        EXPECT_EQ(highlighted(), QStringLiteral("00015"));
        PressKey(number, Qt::Key_Backspace); // "коваль": the employee stays
        EXPECT_EQ(highlighted(), QStringLiteral("00015"));
        PressKey(number, Qt::Key_Escape); // nothing taken; typed anew
        EXPECT_FALSE(number->GetListVisible());
        type(QStringLiteral("коваль"));
        EXPECT_EQ(highlighted(), QStringLiteral("00012"));
        PressKey(number, Qt::Key_Return);
        EXPECT_FALSE(number->GetListVisible());
        EXPECT_EQ(chosen(), QStringLiteral("00012 Коваль"));
        // a number nobody has: Tab and Return choose nobody, say so, and the keyboard stays
        for (int key : {Qt::Key_Tab, Qt::Key_Return}) {
            ui.Asked.clear();
            type(QStringLiteral("09"));
            ASSERT_TRUE(number->GetListVisible());
            EXPECT_EQ(highlighted(), QStringLiteral("00012"));
            PressKey(number, key);
            EXPECT_FALSE(number->GetListVisible());
            EXPECT_TRUE(number->Focused());
            EXPECT_EQ(chosen(), QStringLiteral("00012 Коваль"));
            ASSERT_EQ(Texts().size(), 1);
            EXPECT_TRUE(Texts()[0].startsWith(QStringLiteral(
                "У списку поля «Таб. №» немає жодного рядка, що починається з «09»")))
                << Texts()[0].toStdString();
        }
        // in a new record holding nobody yet, the employee of the "0" goes with the "9"
        c.Records->Cancel();
        DM->AInsert->Execute();
        number->SetFocus();
        ui.Asked.clear();
        type(QStringLiteral("0"));
        EXPECT_FALSE(highlighted().isEmpty());
        type(QStringLiteral("9"));
        EXPECT_EQ(highlighted(), QString());
        PressKey(number, Qt::Key_Tab);
        EXPECT_EQ(chosen(), QStringLiteral(" "));
        EXPECT_EQ(Texts().size(), 1);
        c.Records->Cancel();
        c.Form()->Close();
        QApplication::processEvents();
    }
}

// Esc closes the business-trip dialog as "Закрити" does, from a field and from the employee's
// name alike, keeping what was typed.
TEST_F(LeaveWindowsTest, EscapeClosesTheTripDialogKeepingWhatWasTyped) {
    for (bool fromName : {false, true}) {
        SCOPED_TRACE(fromName ? "from the name" : "from a field");
        modal.Push([fromName](TCustomForm* F) {
            auto* c = static_cast<TCmdrForm*>(F);
            c->Edit1->SetFocus();
            c->Edit1->SetText(QStringLiteral("м. Суми"));
            TWinControl* at = c->Edit1;
            if (fromName) {
                at = c->RxDBLookupCombo1;
                at->SetFocus();
            }
            SendKey(at, Qt::Key_Escape, QStringLiteral("\x1b"));
        });
        MainForm->N55->Click();
        EXPECT_EQ(modal.Pending(), 0);
        EXPECT_FALSE(CmdrForm->GetVisible());
        EXPECT_EQ(ComndPunkt, QStringLiteral("м. Суми"));
        EXPECT_FALSE(CmdrForm->RxDBLookupCombo1->GetValue().isEmpty());
    }
}

TEST_F(LeaveWindowsTest, TheTripListNamesEachEmployeeWithTheFirstWordOfThePosition) {
    struct Case {
        const char *Family, *Name, *Patr, *Position, *Category, *Line;
    };
    const Case cases[] = {
        {"Шевченко", "Тарас", "Григорович", "інженер з охорони праці", "ПРОВ",
         "Шевченко Т.Г. - пров. інженер"},
        {"Коваль", "Олена", "Ігорівна", "Бухгалтер", "1 КАТ", "Коваль О.І. - бухгалтер"},
        {"Ґудзь", "Євген", "", "Водій", "", "Ґудзь Є.. - водій"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TCmdrForm::ListLine(QString::fromUtf8(c.Family), QString::fromUtf8(c.Name),
                                      QString::fromUtf8(c.Patr), QString::fromUtf8(c.Position),
                                      QString::fromUtf8(c.Category)),
                  QString::fromUtf8(c.Line));
}

TEST_F(LeaveWindowsTest, TheTripDialogKeepsItsFieldsInTheSettingsAndListsTheChosenEmployees) {
    modal.Push([](TCustomForm* F) {
        auto* c = static_cast<TCmdrForm*>(F);
        c->RxDBLookupCombo1->SetValue(QStringLiteral("00007"));
        EXPECT_EQ(c->DBEdit1->GetText(), QStringLiteral("Тарас"));
        EXPECT_EQ(c->DBEdit2->GetText(), QStringLiteral("Григорович"));
        c->BitBtn4->Click();
        c->RxDBLookupCombo1->SetValue(QStringLiteral("00012"));
        c->BitBtn4->Click();
        c->Edit1->SetText(QStringLiteral("м. Львів"));
        c->Edit3->SetText(QStringLiteral("перевірка об'єктів"));
        c->Edit4->SetText(QStringLiteral("5"));
        c->DateEdit2->SetText(QStringLiteral("13.01.2025"));
        c->DateEdit3->SetText(QStringLiteral("17.01.2025"));
        c->BitBtn1->Click();
    });
    MainForm->N55->Click();
    EXPECT_EQ(modal.Pending(), 0);
    TCmdrForm* c = CmdrForm;
    EXPECT_EQ(c->SpMem->GetLines()->GetText().trimmed(),
              QStringLiteral("Шевченко Т.Г. - пров. інженер\nКоваль О.І. - бухгалтер"));
    EXPECT_EQ(c->Stroka(),
              QStringLiteral("Шевченко Т.Г. - пров. інженер, Коваль О.І. - бухгалтер"));
    EXPECT_EQ(ComndPunkt, QStringLiteral("м. Львів"));
    EXPECT_EQ(ComndDatZ, QStringLiteral("13.01.2025"));
    EXPECT_FALSE(DM->IBQuery->GetActive());

    // Shown again: the fields and the list are there.
    modal.Push([](TCustomForm* F) {
        auto* c = static_cast<TCmdrForm*>(F);
        EXPECT_EQ(c->Edit1->GetText(), QStringLiteral("м. Львів"));
        EXPECT_EQ(c->SpMem->GetLines()->Count(), 2);
        c->BitBtn5->Click();
        c->BitBtn1->Click();
    });
    MainForm->N55->Click();
    EXPECT_TRUE(c->Stroka().isEmpty());

    // Through the settings file into the next run.
    SaveSettings();
    ClearSettings();
    LoadSettings();
    EXPECT_EQ(ComndMeta, QStringLiteral("перевірка об'єктів"));
    std::unique_ptr<TCmdrForm> next(CreateNewForm<TCmdrForm>(nullptr));
    if (CmdrForm == next.get()) CmdrForm = c;
    EXPECT_EQ(next->Edit1->GetText(), QStringLiteral("м. Львів"));
    EXPECT_EQ(next->Edit4->GetText(), QStringLiteral("5"));
    EXPECT_EQ(next->DateEdit3->GetText(), QStringLiteral("17.01.2025"));
}

// Dates typed into the leave order, the sick-leave sheet and the trip as people type them
// (Ctrl+A over the date, short forms, the digits alone); a half-typed one is refused as the
// field is left, the record keeping its date, and the trip never keeps it in place of the date
// it kept before.
TEST_F(LeaveWindowsTest, DatesAreTypedIntoTheLeaveSickLeaveAndTripWindowsAsPeopleTypeThem) {
    auto typeOver = [](TWinControl* C, const char* Keys) {
        C->SetFocus();
        SendKey(C, Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
        TypeText(C, QString::fromLatin1(Keys));
        PressKey(C, Qt::Key_Tab);
    };
    MainForm->N32->Click();
    QApplication::processEvents();
    TIBQuery* otp = DM->IBotp;
    otp->Append();
    OtpForm->RxDBLookupCombo1->SetValue(QStringLiteral("00007"));
    TWinControl* periodB = OtpForm->FieldControl(QStringLiteral("PERIODB"));
    typeOver(periodB, "1.3.24");
    EXPECT_EQ(Field(otp, "PERIODB"), QStringLiteral("01.03.2024"));
    EXPECT_EQ(Field(otp, "PERIODE"), QStringLiteral("28.02.2025"));
    typeOver(periodB, "0103224");
    EXPECT_EQ(Texts(), QStringList{TypedDateError(QStringLiteral("01.03.224"),
                                                  QStringLiteral("Надається щоріч. відп. з"))});
    EXPECT_EQ(OtpForm->GetActiveControl(), periodB);
    EXPECT_EQ(Field(otp, "PERIODB"), QStringLiteral("01.03.2024"));
    otp->Cancel();
    OtpForm->Close();
    QApplication::processEvents();

    ui.Asked.clear();
    MainForm->N42->Click();
    QApplication::processEvents();
    TIBQuery* hel = DM->IBhel;
    hel->Append();
    typeOver(HealthForm->FieldControl(QStringLiteral("HEL_BEG")), "15102024");
    EXPECT_EQ(Field(hel, "HEL_BEG"), QStringLiteral("15.10.2024"));
    EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
    hel->Cancel();
    HealthForm->Close();
    QApplication::processEvents();

    ComndDatZ = QStringLiteral("13.01.2025");
    ComndDatPo = QStringLiteral("17.01.2025");
    modal.Push([](TCustomForm* F) {
        auto* c = static_cast<TCmdrForm*>(F);
        c->DateEdit2->SetFocus();
        SendKey(c->DateEdit2, Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
        TypeText(c->DateEdit2, QStringLiteral("14,1,25"));
        c->DateEdit3->SetFocus();
        SendKey(c->DateEdit3, Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
        TypeText(c->DateEdit3, QStringLiteral("1801225"));
        c->BitBtn1->Click();
    });
    MainForm->N55->Click();
    EXPECT_EQ(modal.Pending(), 0);
    EXPECT_EQ(ComndDatZ, QStringLiteral("14.01.2025"));
    EXPECT_EQ(ComndDatPo, QStringLiteral("17.01.2025"));
}

} // namespace

namespace {

// Every document of these windows built from its template, shown in the preview and printed
// to PDF, whose text names the employee and the dates.
class LeaveDocumentsTest : public LeaveWindowsTest {
protected:
    void SetUp() override {
        LeaveWindowsTest::SetUp();
        NameOrg = QStringLiteral("ТОВ «Зоря-Агро»");
        FullNameOrg = QStringLiteral("Товариство з обмеженою відповідальністю «Зоря-Агро»");
        Boss = QStringLiteral("Петренко О. І.");
        BossPos = QStringLiteral("Директор");
        previous = QDir::currentPath();
        QDir::setCurrent(QStringLiteral(KADRION_RUN_DIR));
    }
    void TearDown() override {
        QDir::setCurrent(previous);
        LeaveWindowsTest::TearDown();
    }
    // Press shows the preview (its dialogs answered before); the built pages go to PDF.
    QString Print(const QString& Name, const std::function<void()>& Press) {
        bool shown = false;
        modal.Push([&shown](TCustomForm* F) {
            auto* p = dynamic_cast<TPreviewForm*>(F);
            ASSERT_NE(p, nullptr);
            shown = p->frPreview1->AllPages() >= 1;
            p->frSpeedButton11->Click();
        });
        Press();
        EXPECT_EQ(modal.Pending(), 0) << Name.toStdString();
        EXPECT_TRUE(shown) << Name.toStdString();
        EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
        const QString pdf = dir.filePath(Name + QStringLiteral(".pdf"));
        PrintToPdf(DM->frReport1, pdf);
        if (const QByteArray keep = qgetenv("KADRION_KEEP_PDF"); !keep.isEmpty())
            QFile::copy(pdf, QString::fromLocal8Bit(keep) + u'/' + Name + QStringLiteral(".pdf"));
        return pdftools::text(pdf).simplified();
    }
    void Expect(const QString& Name, const QString& Text, const QStringList& Known,
                const QStringList& Absent = {}) {
        for (const QString& k : Known)
            EXPECT_TRUE(Text.contains(k))
                << Name.toStdString() << ": " << k.toStdString() << " in " << Text.toStdString();
        for (const QString& a : Absent)
            EXPECT_FALSE(Text.contains(a)) << Name.toStdString() << ": " << a.toStdString();
    }
    QString previous;
};

TEST_F(LeaveDocumentsTest, TheLeaveOrderAndTheMonthsListPrint) {
    Sql("insert into ORDERP (TAB1, NORDER, DATAORD, F, N, P, KAT_2, UMOV, PERIODB, PERIODE, "
        "PERIODD, VS_KAL, VS_RAB, OTP_B, OTP_E) values ('00007', '112-в', '16.12.2024', "
        "'Шевченко', 'Тарас', 'Григорович', 'Фахівець', 'нормальні', '01.01.2023', "
        "'31.12.2023', 24, 24, 0, '20.12.2024', '14.01.2025')");
    Sql("insert into ORDERP (TAB1, F, N, P, VS_KAL, OTP_B, OTP_E, M_SKID) values ('00012', "
        "'Коваль', 'Олена', 'Ігорівна', 7, '03.02.2025', '09.02.2025', '23.12.2024')");
    MainForm->N32->Click();
    QApplication::processEvents();
    ASSERT_NE(OtpForm, nullptr);
    ASSERT_TRUE(DM->IBotp->Locate(QStringLiteral("TAB1"), QStringLiteral("00007"), {}));
    const QString order = Print(QStringLiteral("order_otp"), [] { OtpForm->BitBtn1->Click(); });
    Expect(QStringLiteral("order_otp"), order,
           {NameOrg, Boss, BossPos, QStringLiteral("112-в"), QStringLiteral("Шевченко Тарас"),
            QStringLiteral("20.12.2024"), QStringLiteral("14.01.2025"),
            QStringLiteral("01.01.2023")});
    EXPECT_FALSE(DM->Select->GetActive());
    // an order without its date and working period prints those empty
    ASSERT_TRUE(DM->IBotp->Locate(QStringLiteral("TAB1"), QStringLiteral("00012"), {}));
    const QString undated =
        Print(QStringLiteral("order_otp_undated"), [] { OtpForm->BitBtn1->Click(); });
    Expect(QStringLiteral("order_otp_undated"), undated,
           {QStringLiteral("Коваль Олена"), QStringLiteral("03.02.2025")},
           {QStringLiteral("від 0"), QStringLiteral("з 0 по"), QStringLiteral("1899")});

    modal.Push([](TCustomForm* F) {
        auto* q = static_cast<TQuetForm*>(F);
        q->ComboBox1->SetItemIndex(11);
        q->SpinEdit1->SetValue(2024);
        q->BitBtn1->Click();
    });
    const QString list = Print(QStringLiteral("nad_otp"), [] { OtpForm->BitBtn2->Click(); });
    Expect(QStringLiteral("nad_otp"), list,
           {NameOrg, Boss, QStringLiteral("грудень 2024"), QStringLiteral("Шевченко Тарас"),
            QStringLiteral("Коваль Олена"), QStringLiteral("20.12.2024")});
    OtpForm->Close();
    QApplication::processEvents();
}

// The print buttons of the leave-order and sick-leave windows print what is stored: a change on
// the screen is saved first, asking nothing, and the printing goes on (its dialog or its preview
// comes); a change refused (the employee taken out) prints nothing and stays on the screen.
TEST_F(LeaveDocumentsTest, ThePrintButtonsInTheWindowsSaveAnEditFirst) {
    // an order is counted over the calendar as it is saved
    SaveCalendar(2024, MakeCalendarYear(2024));
    SaveCalendar(2025, MakeCalendarYear(2025));
    Sql("insert into ORDERP (TAB1, NORDER, F, N, P, VS_KAL, OTP_B, OTP_E) values ('00007', "
        "'112-в', 'Шевченко', 'Тарас', 'Григорович', 24, '20.12.2024', '14.01.2025')");
    Sql("insert into HEALTH (HEL_TAB, HEL_F, HEL_N, HEL_P, HEL_NUM, HEL_VID, HEL_DAYS, HEL_SUM, "
        "HEL_MES) values ('00007', 'Шевченко', 'Тарас', 'Григорович', 'Л-201', 'шлункове', 5, "
        "2400.50, '01.12.2024')");
    struct Button {
        const char* Name;
        TMenuItem* Window;
        TIBQuery* Data;
        const char *Field, *Stored, *Typed, *Sql;
        std::function<TBitBtn*()> Button;
    };
    const Button buttons[] = {
        {"Друк наказу", MainForm->N32, DM->IBotp, "NORDER", "112-в", "113-в",
         "select NORDER from ORDERP where TAB1 = '00007'", [] { return OtpForm->BitBtn1; }},
        {"Надання відпустки", MainForm->N32, DM->IBotp, "NORDER", "112-в", "113-в",
         "select NORDER from ORDERP where TAB1 = '00007'", [] { return OtpForm->BitBtn2; }},
        {"Звіт", MainForm->N42, DM->IBhel, "HEL_DAYS", "5", "6",
         "select HEL_DAYS from HEALTH where HEL_NUM = 'Л-201'", [] { return HealthForm->BitBtn1; }},
        {"Травматизм", MainForm->N42, DM->IBhel, "HEL_DAYS", "5", "6",
         "select HEL_DAYS from HEALTH where HEL_NUM = 'Л-201'", [] { return HealthForm->BitBtn2; }},
        {"Види захв.", MainForm->N42, DM->IBhel, "HEL_DAYS", "5", "6",
         "select HEL_DAYS from HEALTH where HEL_NUM = 'Л-201'", [] { return HealthForm->BitBtn3; }},
    };
    for (const Button& b : buttons) {
        for (const bool refused : {true, false}) {
            SCOPED_TRACE(std::string(b.Name) + (refused ? ", refused" : ", saved"));
            b.Window->Click();
            QApplication::processEvents();
            TIBQuery* d = b.Data;
            ASSERT_TRUE(d->GetActive());
            d->First();
            d->Edit();
            d->FieldByName(QString::fromLatin1(b.Field))->SetAsString(QString::fromUtf8(b.Typed));
            // a record without its employee is refused as it is saved
            if (refused)
                d->FieldByName(d == DM->IBotp ? QStringLiteral("TAB1") : QStringLiteral("HEL_TAB"))
                    ->Clear();
            // the dialog or the preview that comes, closed at once
            QString shown;
            modal.PushClosing(shown);
            ui.Asked.clear();
            b.Button()->Click();
            QApplication::processEvents();
            const char* inBase = refused ? b.Stored : b.Typed;
            EXPECT_EQ(Text(QString::fromUtf8(b.Sql)), QString::fromUtf8(inBase));
            if (refused) {
                ASSERT_EQ(ui.Asked.size(), 1u);
                EXPECT_EQ(ui.Last().Text, QStringLiteral("Виберіть працівника: без табельного "
                                                         "номера запис не можна зберегти."));
                EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
                modal.Clear();
                EXPECT_EQ(d->GetState(), dsEdit);
                EXPECT_EQ(Field(d, b.Field), QString::fromUtf8(b.Typed));
            } else {
                EXPECT_TRUE(ui.Asked.empty()) << Texts().join(u'|').toStdString();
                EXPECT_FALSE(shown.isEmpty());
                EXPECT_EQ(d->GetState(), dsBrowse);
                EXPECT_EQ(Field(d, b.Field), QString::fromUtf8(inBase));
            }
            if (!refused) {
                Sql("update ORDERP set NORDER = '112-в'");
                Sql("update HEALTH set HEL_DAYS = 5");
            }
            EXPECT_EQ(ui.Pending(), 0);
            ui.Asked.clear();
            if (DM->HasUnsavedChange(d)) ui.Answer(IDNO);
            MainForm->GetMDIChildren(0)->Close();
            QApplication::processEvents();
            EXPECT_EQ(MainForm->GetMDIChildCount(), 0);
        }
    }
}

TEST_F(LeaveDocumentsTest, TheThreeSickLeaveReportsPrintAPeriodAcrossNewYear) {
    Sql("insert into HEALTH (HEL_TAB, HEL_F, HEL_N, HEL_P, HEL_NUM, HEL_VID, HEL_BEG, HEL_END, "
        "HEL_DAYS, HEL_SUM, HEL_MES) values ('00007', 'Шевченко', 'Тарас', 'Григорович', "
        "'Л-201', 'шлункове', '09.12.2024', '13.12.2024', 5, 2400.50, '01.12.2024')");
    Sql("insert into HEALTH (HEL_TAB, HEL_F, HEL_N, HEL_P, HEL_NUM, HEL_VID, HEL_BEG, HEL_END, "
        "HEL_DAYS, HEL_SUM, HEL_MES) values ('00012', 'Коваль', 'Олена', 'Ігорівна', 'Л-202', "
        "'невиробничий травматизм', '27.12.2024', '10.01.2025', 15, 6100, '31.01.2025')");
    Sql("insert into HEALTH (HEL_TAB, HEL_F, HEL_N, HEL_P, HEL_NUM, HEL_VID, HEL_BEG, HEL_END, "
        "HEL_DAYS, HEL_SUM, HEL_MES) values ('00012', 'Коваль', 'Олена', 'Ігорівна', 'Л-203', "
        "'інше', '01.10.2024', '03.10.2024', 3, 900, '15.10.2024')");
    MainForm->N42->Click();
    QApplication::processEvents();
    ASSERT_NE(HealthForm, nullptr);
    struct Case {
        const char* Name;
        TBitBtn* Button;
        QStringList Known, Absent;
    };
    const Case cases[] = {
        {"health",
         HealthForm->BitBtn1,
         {"Л-201", "Л-202", "Шевченко Тарас", "09.12.2024"},
         {"Л-203"}},
        {"travm",
         HealthForm->BitBtn2,
         {"Л-202", "Коваль Олена", "27.12.2024", "10.01.2025"},
         {"Л-201", "Л-203"}},
        {"vidhel", HealthForm->BitBtn3, {"Л-201", "Л-202", "шлункове"}, {"Л-203"}},
    };
    for (const Case& c : cases) {
        modal.Push([](TCustomForm* F) {
            auto* p = static_cast<TPeriodForm*>(F);
            p->DateEdit1->SetText(QStringLiteral("01.11.2024"));
            p->DateEdit2->SetText(QStringLiteral("28.02.2025"));
            p->BitBtn1->Click();
        });
        TBitBtn* b = c.Button;
        const QString text = Print(QString::fromLatin1(c.Name), [b] { b->Click(); });
        Expect(
            QString::fromLatin1(c.Name), text,
            QStringList{NameOrg, Boss, QStringLiteral("01.11.2024"), QStringLiteral("28.02.2025")} +
                c.Known,
            c.Absent);
    }
    HealthForm->Close();
    QApplication::processEvents();
}

TEST_F(LeaveDocumentsTest, TheTravelCertificateAndTheTripOrderPrint) {
    TCmdrForm* c = CmdrForm;
    c->FormActivate(c);
    c->RxDBLookupCombo1->SetValue(QStringLiteral("00007"));
    c->BitBtn4->Click();
    c->RxDBLookupCombo1->SetValue(QStringLiteral("00012"));
    c->BitBtn4->Click();
    c->RxDBLookupCombo1->SetValue(QStringLiteral("00007"));
    c->Edit2->SetText(QStringLiteral("45"));
    c->Edit5->SetText(QStringLiteral("17-р"));
    c->DateEdit1->SetText(QStringLiteral("10.01.2025"));
    c->Edit1->SetText(QStringLiteral("м. Львів, ПрАТ «Львівсталь»"));
    c->Edit3->SetText(QStringLiteral("перевірка охорони праці"));
    c->Edit4->SetText(QStringLiteral("5"));
    c->DateEdit2->SetText(QStringLiteral("13.01.2025"));
    c->DateEdit3->SetText(QStringLiteral("17.01.2025"));
    c->Edit6->SetText(QStringLiteral("м. Київ"));
    c->Edit7->SetText(QStringLiteral("Україна"));
    c->Edit8->SetText(QStringLiteral("Львів"));
    c->Edit9->SetText(QStringLiteral("ПрАТ «Львівсталь»"));
    c->Edit10->SetText(QStringLiteral("залізничним транспортом"));
    const QString certificate = Print(QStringLiteral("comand"), [c] { c->BitBtn2->Click(); });
    Expect(QStringLiteral("comand"), certificate,
           {FullNameOrg, Boss, QStringLiteral("45"), QStringLiteral("Шевченко Тарас Григорович"),
            QStringLiteral("13.01.2025"), QStringLiteral("17.01.2025"),
            QStringLiteral("10.01.2025"), QStringLiteral("перевірка охорони праці")});
    const QString order = Print(QStringLiteral("rozp"), [c] { c->BitBtn3->Click(); });
    Expect(QStringLiteral("rozp"), order,
           {FullNameOrg, Boss, QStringLiteral("17-р"),
            QStringLiteral("Шевченко Т.Г. - пров. інженер, Коваль О.І. - бухгалтер"),
            QStringLiteral("13.01.2025"), QStringLiteral("залізничним транспортом")});
    // a date left empty prints empty, not the day dates count from
    c->DateEdit1->SetText(QString());
    const QString undated = Print(QStringLiteral("rozp_undated"), [c] { c->BitBtn3->Click(); });
    Expect(QStringLiteral("rozp_undated"), undated, {QStringLiteral("17-р")},
           {QStringLiteral("1899")});
    TCloseAction a = caHide;
    c->FormClose(c, a);
}

} // namespace
