// The fill program's work: generated employees go into a database through the data module,
// whose rules carry each one's latest appointment into the card.
#include "AppTestSupport.h"

#include "Dates.h"
#include "FillDb.h"
#include "StaffStats.h"

namespace {

using FillTest = AppDbTest;

TEST_F(FillTest, GeneratedEmployeesGoInWithTheirDirectoriesAppointmentsAndChildrenOnce) {
    const TGenDirectories dirs = TEmployeeGenerator::Directories();
    TEmployeeGenerator gen(7, EncodeDate(2024, 3, 14));
    const std::vector<TGenEmployee> people = gen.Employees(25);
    int appointments = 0, children = 0;
    for (const TGenEmployee& e : people) {
        appointments += int(e.Appointments.size());
        children += int(e.Children.size());
    }
    int progress = 0;
    const TFillCounts n = FillDatabase(dirs, people, [&](int Done) { progress = Done; });
    EXPECT_EQ(progress, 25);
    EXPECT_EQ(n.Employees, 25);
    EXPECT_EQ(n.Appointments, appointments);
    EXPECT_EQ(n.Children, children);
    EXPECT_EQ(n.Subdivisions, int(dirs.Subdivisions.size()));
    EXPECT_EQ(n.Groups, int(dirs.Groups.size()));
    EXPECT_EQ(Count(QStringLiteral("KADR")), 25);
    EXPECT_EQ(Count(QStringLiteral("NAZN")), appointments);
    EXPECT_EQ(Count(QStringLiteral("KIDS")), children);
    EXPECT_EQ(Count(QStringLiteral("PGROUP")), int(dirs.Groups.size()));
    EXPECT_EQ(Count(QStringLiteral("DEPART")), int(dirs.Productions.size()));
    EXPECT_TRUE(ui.Asked.empty()) << AskedTexts().join(u'\n').toStdString();

    // Every card as generated, its post the latest appointment's (the rule carried it).
    for (const TGenEmployee& e : people) {
        const QString where = QStringLiteral("TAB = '%1'").arg(e.Tab);
        EXPECT_EQ(Scalar("select FAMILY from KADR where " + where).AsString(), e.Family) << e.Tab;
        EXPECT_EQ(Scalar("select CPROF from KADR where " + where).AsString(),
                  e.Appointments.back().Position)
            << e.Tab;
        EXPECT_EQ(Scalar("select KODP_2 from KADR where " + where).AsInt(),
                  e.Appointments.back().Subdivision)
            << e.Tab;
        EXPECT_EQ(Count(QStringLiteral("KIDS"), QStringLiteral("KID_TAB = '%1'").arg(e.Tab)),
                  int(e.Children.size()))
            << e.Tab;
    }

    // The card's other facts as generated, none cut by its column (dates as the card shows
    // them, flags as numbers, empty for NULL).
    auto day = [](TDateTime D) { return D > 0 ? DateToStr(D) : QString(); };
    for (const TGenEmployee& e : people) {
        const TGenMilitary& m = e.Military;
        TIBQuery q(nullptr);
        q.SetDatabase(dm->Database);
        q.GetSQL()->SetText(QStringLiteral("select * from KADR where TAB = :TAB"));
        q.ParamByName(QStringLiteral("TAB"))->SetAsString(e.Tab);
        q.Open();
        for (auto [column, value] : {std::pair{"NAPR", e.Line},
                                     {"PENS", e.Pensioner ? QStringLiteral("1") : QString()},
                                     {"PENSP", e.PensionKind},
                                     {"GRINV", e.DisabilityGroup},
                                     {"TERMINV", e.DisabilityTerm},
                                     {"WHYINV", e.DisabilityReason},
                                     {"WHYWHY", e.DismissalBasis},
                                     {"V_UCHET", QString::number(m.Registration)},
                                     {"V_PRIZ", m.Conscript ? QStringLiteral("1") : QString()},
                                     {"V_OFF", m.Officer ? QStringLiteral("1") : QString()},
                                     {"V_GROUP", m.Group},
                                     {"V_KAT", m.Category},
                                     {"V_ZVAN", m.Rank},
                                     {"V_SOSTAV", m.Corps},
                                     {"V_SPEZ", m.Specialty},
                                     {"V_PRIG", m.Fitness},
                                     {"V_VKOM", m.OfficerNo},
                                     {"V_ADR", m.Office},
                                     {"V_NOMVB", m.TicketNo},
                                     {"V_SPO", m.Reserved},
                                     {"V_NBLN", m.ReservedNo},
                                     {"V_SLZ", day(m.ServedFrom)},
                                     {"V_SLPO", day(m.ServedTo)},
                                     {"V_MOB", m.MobOrder},
                                     {"V_NZSU", m.Team},
                                     {"V_DATVB", day(m.TicketChecked)},
                                     {"V_DATRVK", day(m.OfficeChecked)}})
            EXPECT_EQ(q.FieldByName(QLatin1String(column))->GetAsString(), value)
                << e.Tab.toStdString() << ' ' << column;
    }

    // A second fill with the same people adds nothing.
    const TFillCounts again = FillDatabase(dirs, people);
    EXPECT_EQ(again.Employees + again.Appointments + again.Children + again.Subdivisions +
                  again.Groups + again.Positions + again.Productions,
              0);
    EXPECT_EQ(Count(QStringLiteral("NAZN")), appointments);
}

// The numbers under which a deleted employee's rows were left are read once before the fill;
// a card under such a number still asks, as the card window does (here "Так": the rows go), and
// no card under another number asks or takes rows that are not its own.
TEST_F(FillTest, ACardUnderANumberWithRowsLeftStillAsksAndOnlyThen) {
    TEmployeeGenerator gen(11, EncodeDate(2024, 3, 14));
    const std::vector<TGenEmployee> people = gen.Employees(12);
    const QString left = people[4].Tab, elsewhere = QStringLiteral("99990");
    FillDatabase(TEmployeeGenerator::Directories(), {});
    for (const QString& tab : {left, elsewhere})
        Exec(QStringLiteral("insert into KIDS (KID_TAB, KID_NAME) values ('%1', 'Залишений')")
                 .arg(tab));
    dm->IBTrans->CommitRetaining();
    EXPECT_EQ(dm->NumbersWithRowsLeft(), (QSet<QString>{left, elsewhere}));
    ui.Answer(IDYES);
    const TFillCounts n = FillDatabase(TEmployeeGenerator::Directories(), people);
    EXPECT_EQ(n.Employees, 12);
    ASSERT_EQ(ui.Asked.size(), 1u) << AskedTexts().join(u'\n').toStdString();
    EXPECT_TRUE(ui.Asked[0].Text.contains(left)) << ui.Asked[0].Text.toStdString();
    EXPECT_EQ(Count(QStringLiteral("KIDS"), QStringLiteral("KID_TAB = '%1'").arg(left)),
              int(people[4].Children.size()));
    EXPECT_EQ(Count(QStringLiteral("KIDS"), QStringLiteral("KID_TAB = '%1'").arg(elsewhere)), 1);
    EXPECT_EQ(dm->NumbersWithRowsLeft(), QSet<QString>{elsewhere});
    EXPECT_EQ(dm->KnownRowsLeft, nullptr);
}

// The statistics over a demo staff (the fill program's count and seed: 200 employees of seed 1):
// the rows of lines of work, position codes, pensions, disability, military registration and
// dismissal articles count someone (each row's first cell; of the military table, the liable
// of every row and each column of the total). Rows no demo reaches: the managers' codes 1229.x
// but .14 and .71, code 8331.1, workers without a grade (every appointment has one), and the
// articles the generator's reasons of leaving do not lead to; of the ст. 38 kinds, the few who
// left since 1990 reach some only.
TEST_F(FillTest, ADemoStaffFillsTheStatisticsRowsOfItsFacts) {
    const TDateTime today = EncodeDate(2024, 3, 14);
    FillDatabase(TEmployeeGenerator::Directories(), TEmployeeGenerator(1, today).Employees(200));
    auto run = [](int From, int Count) {
        std::vector<int> r;
        for (int c = From; c < From + Count; ++c)
            r.push_back(c);
        return r;
    };
    using TTally = std::function<void(TCountMatrix&, const TStaffFacts&, int)>;
    const TDateTime on = today;
    const struct {
        const char* table;
        TTally tally;
        QString filter;
        std::vector<int> rows; // cells that must not be 0
    } cases[] = {
        {"Таблиця 1", TallyTable1, WorkingAtFilter(on), {1,   61,  71,  81,  11,  21,  91,  101,
                                                         111, 121, 31,  41,  341, 351, 361, 371,
                                                         381, 391, 131, 141, 151, 51,  271, 161,
                                                         171, 181, 191, 281, 291, 201, 211, 221,
                                                         301, 311, 231, 241, 251, 321, 331, 261}},
        {"Таблиця 2 (пенсіонери за віком)", TallyTable2, WorkingAtFilter(on), run(81, 6)},
        {"Таблиця 3", TallyTable3, WorkingAtFilter(on), {1,   11,  21,  31,  41,  51,  61,
                                                         71,  81,  91,  101, 111, 121, 131,
                                                         141, 151, 161, 171, 181, 191, 201,
                                                         211, 221, 231, 241, 251, 261}},
        {"Аналіз керівного складу", TallyKeriv, WorkingAtFilter(on), {1, 11, 21, 81}},
        // the liable of each row, and every column of the total
        {"Чисельність військовозобов'язаних", TallyWar, WorkingAtFilter(on),
         [&] {
             std::vector<int> r = run(161, 16);
             for (int s : {1, 17, 33, 49, 65, 81, 97, 129})
                 r.push_back(s + 1);
             return r;
         }()},
        {"Рух кадрів (облікова чисельність)",
         [](TCountMatrix& M, const TStaffFacts& F, int) { TallyMoveStaff(M, F); },
         WorkingAtFilter(on),
         {121, 171}},
        {"Рух кадрів (вибулі з 1990 року)",
         [](TCountMatrix& M, const TStaffFacts& F, int) { TallyMoveLeft(M, F); },
         LeftFilter(EncodeDate(1990, 1, 1), on),
         {11, 21, 31, 51, 131}},
    };
    for (const auto& c : cases) {
        TCountMatrix m;
        m.Clear(TCountMatrix::Size);
        StaffPass(c.filter, today, [&](const TStaffFacts& F, int Age) { c.tally(m, F, Age); });
        for (int row : c.rows)
            EXPECT_GT(m[row], 0) << c.table << ", cell " << row;
    }
}

} // namespace
