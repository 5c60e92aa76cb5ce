// The employee list's statement: filter settings against the SQL text and against the rows a
// small database returns; hostile and Cyrillic texts; the shared age rule in C++ and in SQL.
#include "AppTestSupport.h"

#include "Age.h"
#include "Dates.h"
#include "SelSql.h"
#include "SqlText.h"

#include <set>

namespace {

// The calculation date: it is the date in the working-at-date condition, and the age and child-age
// filters count ages on it.
const QString On = QStringLiteral("14.03.2024");
// The organisation name; one column caption ("Дата прийому у " + Org) is built from it, so the
// captions depend on it.
const QString Org = QStringLiteral("ТОВ «Зоря»");

// Each test starts with the same four employees in one subdivision, so the expected tab lists
// below can be traced by hand.
class SelSqlTest : public AppDbTest {
protected:
    void SetUp() override {
        AppDbTest::SetUp();
        // 00001 turns 55 on the calculation date; 00002 turns 60 the day after; 00003 left in
        // 2020; 00004 is young and was hired on 01.02.2024.
        Exec("insert into PODR (KODP, NAIPODR) values (1, 'Цех №1')");
        // Group 11 is named 'Змінний персонал', the exact text the shift-staff filter compares
        // with D.NAIGR; only 00002 and 00004 are given KODG_2 = 11.
        Exec("insert into PGROUP (KODP_1, KODG, NAIGR) values (1, 11, 'Змінний персонал')");
        // Every employee gets CPROF '01', so a position prefix of this name matches every working
        // employee.
        Exec("insert into PROF (CODPROF, NAMPROF) values ('01', 'Інженер з охорони праці')");
        // Born 14.03.1969, so exactly 55 on On. 00002, born 15.03.1964, is still 59 on On and
        // turns 60 the next day; these two sit on the age bounds.
        Employee("00001", "Коваль", "Мар'яна", "Ж", "14.03.1969", "01.01.2010", "", 0);
        Employee("00002", "Д'яченко", "Петро", "Ч", "15.03.1964", "01.01.2001", "", 11);
        Employee("00003", "Шевченко", "Олег", "Ч", "01.01.1990", "01.01.2015", "05.05.2020", 0);
        Employee("00004", "Бондар", "Ірина", "Ж", "20.07.2000", "01.02.2024", "", 11);
        // 00001 has two children. One of them is 19 on On, so filters by child age keep 00001 only
        // through the other child.
        Exec("insert into KIDS (KID_TAB, KID_NAME, KID_SEX, KID_DAT) values "
             "('00001', 'Оксана', 'Ж', '01.06.2015')");
        Exec("insert into KIDS (KID_TAB, KID_NAME, KID_SEX, KID_DAT) values "
             "('00001', 'Андрій', 'Ч', '14.03.2005')");
        // Born 15.03.2014, this child is still 9 on On. A bound of 9 or of 10 keeps 00004.
        Exec("insert into KIDS (KID_TAB, KID_NAME, KID_SEX, KID_DAT) values "
             "('00004', 'Софія', 'Ж', '15.03.2014')");
    }
    // Texts pass through SqlStr, while the dates are put between quotes as they are. An empty Left
    // gives NULL, which means still working. Group 0 gives a NULL KODG_2, which the group join
    // cannot match.
    void Employee(const char* Tab, const char* Family, const char* Name, const char* Sex,
                  const char* Born, const char* Hired, const char* Left, int Group) {
        Exec(QStringLiteral("insert into KADR (TAB, FAMILY, NAME, SEX, BDATE, WWORK, ENDEND, "
                            "KODP_2, KODG_2, CPROF) values (%1, %2, %3, %4, '%5', '%6', %7, 1, "
                            "%8, '01')")
                 .arg(SqlStr(QString::fromUtf8(Tab)), SqlStr(QString::fromUtf8(Family)),
                      SqlStr(QString::fromUtf8(Name)), SqlStr(QString::fromUtf8(Sex)),
                      QString::fromUtf8(Born), QString::fromUtf8(Hired),
                      *Left ? SqlStr(QString::fromUtf8(Left)) : QStringLiteral("NULL"),
                      Group ? QString::number(Group) : QStringLiteral("NULL")));
    }
    // The first column of every row of the statement, in order.
    QStringList Run(const TSelStatement& St) {
        // The shared dm->Select query is closed before its SQL is replaced and closed again at the
        // end, so the next Run or test finds it idle.
        TIBQuery* q = dm->Select;
        q->Close();
        q->GetSQL()->Clear();
        for (const QString& l : St.Lines)
            q->GetSQL()->Add(l);
        q->Open();
        QStringList out;
        for (q->First(); !q->GetEof(); q->Next())
            out.append(q->Fields(0)->GetAsString());
        q->Close();
        return out;
    }
    // With the default single tab-number caption, Run returns tab numbers, which the cases
    // compare.
    TSelStatement Build(const TSelFilters& F, const QStringList& Captions = {"Таб. номер"}) {
        return BuildSelStatement(Captions, F, On, Org);
    }
};

// With no filter, only the working-at-date condition remains. 00003 left on 05.05.2020, before On,
// so it drops out; 00004 was hired on 01.02.2024, not after On, so it stays.
TEST_F(SelSqlTest, NoFilterGivesTheWorkingAtDateStatement) {
    const TSelStatement st = Build({}, {"Таб. номер", "Прізвище"});
    const QStringList expected = {
        "SELECT",
        "A.TAB,",
        "A.FAMILY",
        "FROM KADR A LEFT JOIN  Prof C ON A.CPROF=C.CODPROF LEFT JOIN  Pgroup D ON "
        "A.KODG_2=D.KODG ",
        "LEFT JOIN Podr B ON A.KODP_2=B.KODP ",
        "WHERE",
        "(ENDEND IS NULL OR (ENDEND IS NOT NULL AND ENDEND>='14.03.2024')) AND (WWORK IS NULL OR "
        "WWORK<='14.03.2024')",
        "ORDER BY",
        "A.TAB,",
        "A.FAMILY"};
    EXPECT_EQ(st.Lines, expected);
    // Neither flag is set with these captions: no child column and no range filter was asked for.
    EXPECT_FALSE(st.Children);
    EXPECT_FALSE(st.Range);
    EXPECT_EQ(Run(st), QStringList({"00001", "00002", "00004"}));
}

TEST_F(SelSqlTest, EachFilterAddsItsLineAndSelectsItsRows) {
    struct Case {
        const char* What;
        std::function<void(TSelFilters&)> Set;
        const char* Line; // a line the statement must hold ("" none to check)
        QStringList Tabs;
    };
    // Traced examples: "Жінка" and "ЗВ - загальновиробничий" are cut to their codes 'Ж' and 'ЗВ';
    // Military 2 is written as V_UCHET=1 without quotes. Age from 55 keeps 00001 on its birthday
    // and 00002 at 59; age to 58 drops 00002. "1 .2 .24" and "01022024" both become 01.02.2024. A
    // reversed range or an empty mask adds no condition.
    const Case cases[] = {
        {"name with an apostrophe",
         [](TSelFilters& f) { f.Name = "Мар'яна"; },
         "A.NAME LIKE 'Мар''яна%' AND",
         {"00001"}},
        {"surname prefix with an apostrophe",
         [](TSelFilters& f) { f.Family = "Д'я"; },
         "A.FAMILY LIKE 'Д''я%' AND",
         {"00002"}},
        {"Cyrillic prefix",
         [](TSelFilters& f) { f.Family = "Бон"; },
         "A.FAMILY LIKE 'Бон%' AND",
         {"00004"}},
        {"statement break in a text",
         [](TSelFilters& f) { f.Family = "x'; DELETE FROM KADR; --"; },
         "A.FAMILY LIKE 'x''; DELETE FROM KADR; --%' AND",
         {}},
        {"double quote in a text",
         [](TSelFilters& f) { f.Patr = "\"Ко\""; },
         "A.PATR LIKE '\"Ко\"%' AND",
         {}},
        {"comment in the number",
         [](TSelFilters& f) { f.Tab = "00001' --"; },
         "A.TAB='00001'' --' AND",
         {}},
        {"number", [](TSelFilters& f) { f.Tab = "00002"; }, "A.TAB='00002' AND", {"00002"}},
        {"sex by its first letter",
         [](TSelFilters& f) { f.Sex = "Жінка"; },
         "A.SEX='Ж' AND",
         {"00001", "00004"}},
        {"position by its name",
         [](TSelFilters& f) { f.PositionText = "Інженер з"; },
         "C.NAMPROF LIKE 'Інженер з%' AND",
         {"00001", "00002", "00004"}},
        {"staff by two letters",
         [](TSelFilters& f) { f.Staff = "ЗВ - загальновиробничий"; },
         "A.SHTAT='ЗВ' AND",
         {}},
        {"military state unquoted", [](TSelFilters& f) { f.Military = 2; }, "A.V_UCHET=1 AND", {}},
        {"shift staff group",
         [](TSelFilters& f) { f.ShiftStaff = true; },
         "D.NAIGR='Змінний персонал' AND",
         {"00002", "00004"}},
        {"birth month",
         [](TSelFilters& f) { f.BirthMonth = 3; },
         "EXTRACT(MONTH FROM A.BDATE)=3 AND",
         {"00001", "00002"}},
        {"lower age bound keeps the birthday itself",
         [](TSelFilters& f) { f.AgeFrom = "55"; },
         "",
         {"00001", "00002"}},
        {"upper age bound keeps the whole last year",
         [](TSelFilters& f) { f.AgeTo = "59"; },
         "",
         {"00001", "00002", "00004"}},
        {"upper age bound below a birthday tomorrow",
         [](TSelFilters& f) { f.AgeTo = "58"; },
         "",
         {"00001", "00004"}},
        {"pensioners by age on the date",
         [](TSelFilters& f) { f.Pensioners = true; },
         "",
         {"00001"}},
        {"hire range of one day",
         [](TSelFilters& f) { f.HiredFrom = f.HiredTo = "01.02.2024"; },
         "(A.WWORK>='01.02.2024' AND A.WWORK<='01.02.2024') AND",
         {"00004"}},
        {"hire range typed short and without dots",
         [](TSelFilters& f) { f.HiredFrom = "1 .2 .24  ", f.HiredTo = "01022024"; },
         "(A.WWORK>='01.02.2024' AND A.WWORK<='01.02.2024') AND",
         {"00004"}},
        {"dismissal range of one day",
         [](TSelFilters& f) { f.LeftFrom = f.LeftTo = "05.05.2020"; },
         "(A.ENDEND>='05.05.2020' AND A.ENDEND<='05.05.2020') AND",
         {"00003"}},
        {"reversed range is ignored",
         [](TSelFilters& f) { f.LeftFrom = "06.05.2020", f.LeftTo = "05.05.2020"; },
         "",
         {"00001", "00002", "00004"}},
        {"empty date mask is no filter",
         [](TSelFilters& f) { f.HiredFrom = "  .  .    "; },
         "",
         {"00001", "00002", "00004"}},
        {"children up to ten years, once per child",
         [](TSelFilters& f) { f.KidsAge = "10"; },
         "A.TAB=E.KID_TAB AND",
         {"00001", "00004"}},
        {"children up to nine: a tenth birthday tomorrow",
         [](TSelFilters& f) { f.KidsAge = "9"; },
         "",
         {"00001", "00004"}},
        {"girls",
         [](TSelFilters& f) { f.KidSex = "Жіноча"; },
         "E.KID_SEX='Ж' AND",
         {"00001", "00004"}},
    };
    // SCOPED_TRACE names the case in any failure, and a fresh TSelFilters keeps one case's
    // settings out of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TSelFilters f;
        c.Set(f);
        const TSelStatement st = Build(f);
        // An empty Line checks only the rows, for filters whose SQL text the case does not pin
        // down.
        if (*c.Line) {
            EXPECT_TRUE(st.Lines.contains(QString::fromUtf8(c.Line)))
                << st.Lines.join('\n').toStdString();
        }
        EXPECT_EQ(Run(st), c.Tabs) << st.Lines.join('\n').toStdString();
    }
    // The hostile texts were only ever compared with as quoted data: all four rows are still in
    // KADR.
    EXPECT_EQ(Count("KADR"), 4);
}

TEST_F(SelSqlTest, BadNumbersAndDatesStopTheBuildWithAMessage) {
    struct Case {
        std::function<void(TSelFilters&)> Set;
        QStringList Captions;
        const char* Message;
    };
    const QStringList tab = {"Таб. номер"};
    // The first case has no captions at all and must be refused before any filter is looked at.
    const Case cases[] = {
        {[](TSelFilters&) {}, {}, "Не вибрано жодної колонки документу."},
        {[](TSelFilters& f) { f.AgeFrom = "5a"; }, tab,
         "\"5a\" (Вік від) не є цілим числом від 0 до 150."},
        {[](TSelFilters& f) { f.AgeTo = "-1"; }, tab,
         "\"-1\" (Вік до) не є цілим числом від 0 до 150."},
        {[](TSelFilters& f) { f.AgeFrom = "1 OR 1=1"; }, tab,
         "\"1 OR 1=1\" (Вік від) не є цілим числом від 0 до 150."},
        {[](TSelFilters& f) { f.AgeTo = "999"; }, tab,
         "\"999\" (Вік до) не є цілим числом від 0 до 150."},
        {[](TSelFilters& f) { f.KidsAge = "x"; }, tab,
         "\"x\" (Діти до) не є цілим числом від 0 до 150."},
        {[](TSelFilters& f) { f.HiredFrom = "31.02.2024"; }, tab,
         "\"31.02.2024\" (Прийняті з) не є правильною датою."},
        {[](TSelFilters& f) { f.HiredTo = "05.03.226 "; }, tab,
         "\"05.03.226\" (Прийняті до) не є правильною датою."},
        {[](TSelFilters& f) { f.LeftFrom = "05.03.0226"; }, tab,
         "\"05.03.0226\" (Звільнені з): рік має бути від 1900 до 2100."},
        {[](TSelFilters& f) { f.LeftTo = "01.01.2020' OR '1'='1"; }, tab,
         "\"01.01.2020' OR '1'='1\" (Звільнені до) не є правильною датою."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        TSelFilters f;
        c.Set(f);
        // A build that returns instead of throwing is itself a failure, since each case holds a
        // bad value.
        try {
            BuildSelStatement(c.Captions, f, On, Org);
            ADD_FAILURE() << "built";
        } catch (const ESelError& e) {
            EXPECT_EQ(e.Message, QString::fromUtf8(c.Message));
        }
    }
    // A calculation date left as the empty mask is refused too, unlike an empty filter date, which
    // is simply skipped.
    EXPECT_THROW(BuildSelStatement(tab, {}, "  .  .    ", Org), ESelError);
}

TEST_F(SelSqlTest, ColumnsBecomeSelectTextsAndOrderingInListOrder) {
    const QStringList captions = {"Прізвище, ім'я та по батькові (скорочене)",
                                  "День народження",
                                  "Посада (скорочена)",
                                  "Прізвище, ім'я та по батькові",
                                  "Дата прийому у " + Org,
                                  "Ім'я дитини"};
    // The "Ім'я дитини" caption is what sets Children and brings the KIDS join.
    const TSelStatement st = Build({}, captions);
    EXPECT_TRUE(st.Children);
    const int select = int(st.Lines.indexOf("SELECT"));
    EXPECT_EQ(
        st.Lines.mid(select + 1, 6),
        QStringList({"A.FAMILY, A.NAME, A.PATR,", "EXTRACT(DAY FROM A.BDATE) AS DDD,",
                     "C.NAMPROF AS PROFSHT,", "A.FAMILY || ' ' || A.NAME || ' ' || A.PATR AS FNP,",
                     "A.WWORK,", "E.KID_NAME"}));
    const int order = int(st.Lines.indexOf("ORDER BY"));
    // The day of birth is the fourth select column: the short full name stands for three.
    EXPECT_EQ(st.Lines.mid(order + 1),
              QStringList({"A.FAMILY, A.NAME, A.PATR,", "4,", "C.NAMPROF,",
                           "A.FAMILY, A.NAME, A.PATR,", "A.WWORK,", "E.KID_NAME"}));
    // The child column keeps one row per child. 00001 comes twice, once per child, 00002 with no
    // children is absent, and the rows are ordered by surname.
    EXPECT_EQ(Run(st), QStringList({"Бондар", "Коваль", "Коваль"}));
    // The day of birth, taken first, gives 14, 15 and 20 for the three working employees in
    // ascending order.
    EXPECT_EQ(Run(Build({}, {"День народження", "Прізвище"})), QStringList({"14", "15", "20"}));
    bool child = false;
    // Captions are looked up as given: an unknown one, or a known one in lower case, gives an
    // empty text and leaves child false.
    EXPECT_EQ(SelConvert("Невідома колонка", Org, child), QString());
    EXPECT_EQ(SelConvert("прізвище", Org, child), QString());
    EXPECT_FALSE(child);
    EXPECT_EQ(SelCaptions(Org).size(), 86);
}

// AgeOn, AgeSql and AgeSqlAt must agree on each birth date; the last takes the date as an SQL
// expression, not a TDateTime.
TEST_F(SelSqlTest, AgeIsTheSameInCodeAndOnTheServer) {
    const TDateTime on = EncodeDate(2024, 3, 14);
    struct Case {
        int Y, M, D;
        int Age;
    };
    // Traced: born 15.03.1969 is 54 on 14.03.2024, one day short of 55; born 29.02.2000 is 24;
    // born on the date itself is 0.
    const Case cases[] = {
        {1969, 3, 14, 55}, {1969, 3, 15, 54}, {1969, 3, 13, 55}, {1969, 4, 1, 54},
        {1969, 2, 28, 55}, {2000, 2, 29, 24}, {2024, 3, 14, 0},  {2023, 12, 31, 0},
    };
    for (const Case& c : cases) {
        const TDateTime born = EncodeDate(c.Y, c.M, c.D);
        SCOPED_TRACE(FormatDateTime("dd.mm.yyyy", born).toStdString());
        EXPECT_EQ(AgeOn(born, on), c.Age);
        // The birth date is cast as a literal, so the server computes the age with no table row
        // behind it.
        const QString column = QStringLiteral("CAST(%1 AS DATE)").arg(SqlDate(born));
        // RDB$DATABASE is used as a one-row table, so the select yields a single scalar.
        EXPECT_EQ(Scalar("select " + AgeSql(column, on) + " from RDB$DATABASE").AsInt(), c.Age);
        // the same with the date given by the statement, as the dated reports give it
        EXPECT_EQ(Scalar("select " + AgeSqlAt(column, "CAST('14.03.2024' AS DATE)") +
                         " from RDB$DATABASE")
                      .AsInt(),
                  c.Age);
    }
    // A leap-day birthday in a common year: the new age on the first of March.
    EXPECT_EQ(AgeOn(EncodeDate(2000, 2, 29), EncodeDate(2023, 2, 28)), 22);
    // In 2023 there is no 29 February, so the birthday counts on 1 March: 22 on 28.02.2023, 23 on
    // 01.03.2023.
    EXPECT_EQ(AgeOn(EncodeDate(2000, 2, 29), EncodeDate(2023, 3, 1)), 23);
    // A zero birth date gives -1.
    EXPECT_EQ(AgeOn(0, on), -1);
}

} // namespace
