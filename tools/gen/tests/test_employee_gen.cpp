/*
 * Tests for TEmployeeGenerator covering four things: the same seed reproduces the same people, the
 * main stream still gives pinned values, generated values fit the database columns, and card facts
 * use the card's own list texts. Each test builds fresh generators, so no state is shared between
 * tests. Directories are taken from the static call, and every employee must refer to them. The
 * large runs use 2000 employees, so that rare cases such as dismissals, unknown birth dates and
 * children are sure to appear.
 */
#include "EmployeeGen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

// Column widths of the personnel database the generated values are written into.
struct Width {
    const char* Column;
    int Max;
};

// Reproducibility is checked on names, birth dates and appointment counts. Difference is checked
// on family plus name only, so a few chance coincidences of common names are tolerated.
TEST(EmployeeGenerator, TheSameSeedGivesTheSamePeopleAndAnotherSeedOthers) {
    // Two separate generators with one seed must start from the same state. Reusing one generator
    // would continue its stream instead.
    const auto a = TEmployeeGenerator(7).Employees(300);
    const auto b = TEmployeeGenerator(7).Employees(300);
    const auto c = TEmployeeGenerator(8).Employees(300);
    int differ = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].Family + a[i].Name + a[i].Patronymic,
                  b[i].Family + b[i].Name + b[i].Patronymic);
        EXPECT_EQ(a[i].BirthDate, b[i].BirthDate);
        EXPECT_EQ(a[i].Appointments.size(), b[i].Appointments.size());
        // The bool comparison adds 0 or 1 for each of the 300 people.
        differ += a[i].Family + a[i].Name != c[i].Family + c[i].Name;
    }
    // More than 200 of 300 must differ, which leaves room for repeated common names between seeds.
    EXPECT_GT(differ, 200);
}

// The values the generator has always drawn stay as they were for a seed: benchmarks and tests
// rely on the people they know. The facts added later come from a stream of their own.
TEST(EmployeeGenerator, TheMainStreamStillGivesTheSamePeople) {
    // Positions hold only the classifier code, so the static directories map it back to the
    // expected name.
    const TGenDirectories dirs = TEmployeeGenerator::Directories();
    // The pinned values hold for seed 7 and this today together, because today bounds the dates
    // drawn.
    TEmployeeGenerator gen(7, EncodeDate(2024, 3, 14));
    const std::vector<TGenEmployee> people = gen.Employees(500);
    // These are expected values for the first four employees. Dates are written dd.mm.yyyy so they
    // can be compared with DateToStr's text.
    const struct {
        int index;
        const char *family, *name, *patronymic, *born, *hired, *position;
        int subdivision, group;
        double salary;
    } known[] = {
        {0, "Мороз", "Дмитро", "Остапович", "27.06.1983", "24.03.2005", "Бухгалтер", 2, 0,
         13786.15},
        {1, "Остапчук", "Зоряна", "Степанівна", "03.10.1967", "06.11.1987", "Електромонтер", 8, 82,
         13220.64},
        {2, "Ковальський", "Андрій", "Григорович", "21.06.1971", "05.11.2005", "Секретар", 1, 0,
         10390.51},
        {3, "Шевченко", "Інна", "Іванівна", "14.05.1969", "30.01.2010", "Начальник цеху", 9, 92,
         25692.12},
    };
    for (const auto& k : known) {
        const TGenEmployee& e = people[size_t(k.index)];
        // Failures are tagged with the personnel number, for example 00001 for index 0.
        SCOPED_TRACE(e.Tab.toStdString());
        EXPECT_EQ(e.Family, QString::fromUtf8(k.family));
        EXPECT_EQ(e.Name, QString::fromUtf8(k.name));
        EXPECT_EQ(e.Patronymic, QString::fromUtf8(k.patronymic));
        EXPECT_EQ(DateToStr(e.BirthDate), QLatin1String(k.born));
        EXPECT_EQ(DateToStr(e.HireDate), QLatin1String(k.hired));
        // The lookup goes by code through the directory. ASSERT_NE ends the whole test before the
        // end iterator could be dereferenced.
        const auto p = std::find_if(dirs.Positions.begin(), dirs.Positions.end(),
                                    [&](const TGenPosition& p) { return p.Code == e.Position; });
        ASSERT_NE(p, dirs.Positions.end());
        EXPECT_EQ(p->Name, QString::fromUtf8(k.position));
        EXPECT_EQ(e.Subdivision, k.subdivision);
        EXPECT_EQ(e.Group, k.group);
        // Salaries have two decimals. EXPECT_DOUBLE_EQ allows a few units of rounding, not a cent.
        EXPECT_DOUBLE_EQ(e.Salary, k.salary);
    }
    // Every draw of 500 employees, counted: one more or one less moves the stream on or back.
    EXPECT_EQ(gen.NextRandom(), 12086259256634694828ull);
}

// First the directory limits are checked, then 2000 people against the column widths and against
// each other's dates.
TEST(EmployeeGenerator, EveryValueFitsItsColumnAndTheFactsHangTogether) {
    const TDateTime today = EncodeDate(2026, 12, 1);
    const TGenDirectories dirs = TEmployeeGenerator::Directories();
    std::set<int> subdivisions;
    std::set<QString> positions;
    for (const auto& s : dirs.Subdivisions) {
        EXPECT_LE(s.Name.size(), 60);
        subdivisions.insert(s.Code);
    }
    for (const auto& p : dirs.Positions) {
        EXPECT_LE(p.Code.size(), 10);
        EXPECT_LE(p.Name.size(), 100);
        positions.insert(p.Code);
    }
    for (const auto& g : dirs.Groups) {
        // A group code must begin with its subdivision's digits, as group 82 does in subdivision
        // 8.
        EXPECT_TRUE(QString::number(g.Code).startsWith(QString::number(g.Subdivision)));
        EXPECT_LE(g.Name.size(), 80);
    }
    for (const auto& d : dirs.Productions)
        EXPECT_LE(d.size(), 15);

    std::set<QString> tabs;
    int dismissed = 0, noBirthDate = 0, apostrophes = 0, withChildren = 0;
    // This uses the constructor's default today, passed explicitly so the bounds below use the
    // same date.
    for (const TGenEmployee& e : TEmployeeGenerator(1, today).Employees(2000)) {
        SCOPED_TRACE(e.Tab.toStdString());
        EXPECT_EQ(e.Tab.size(), 5);
        // insert's second is false on a repeated personnel number.
        EXPECT_TRUE(tabs.insert(e.Tab).second);
        // QString::size counts UTF-16 units, and each Cyrillic letter is one unit.
        for (auto [text, max] : {std::pair{e.Family, 20},
                                 {e.Name, 20},
                                 {e.Patronymic, 20},
                                 {e.BirthPlace, 70},
                                 {e.Phone, 10},
                                 {e.Address, 100},
                                 {e.Passport, 15},
                                 {e.Category, 15},
                                 {e.Education, 15},
                                 {e.FamilyStatus, 11},
                                 {e.DismissalReason, 50}})
            EXPECT_LE(text.size(), max) << text.toStdString();
        EXPECT_TRUE(e.Sex == QStringLiteral("Ч") || e.Sex == QStringLiteral("Ж"));
        EXPECT_TRUE(subdivisions.count(e.Subdivision));
        EXPECT_TRUE(positions.count(e.Position));
        if (e.Group) {
            EXPECT_TRUE(QString::number(e.Group).startsWith(QString::number(e.Subdivision)));
        }
        // A birth date of 0 means unknown. The age rule is skipped for it, but the case is
        // counted.
        if (e.BirthDate > 0) {
            // The hire must fall on or after the eighteenth birthday.
            EXPECT_LE(IncYear(e.BirthDate, 18), e.HireDate);
        } else {
            ++noBirthDate;
        }
        EXPECT_LE(e.HireDate, today);
        // A DismissalDate of 0 means still employed, so only dismissed people need a date after
        // hiring and a reason.
        if (e.DismissalDate > 0) {
            ++dismissed;
            EXPECT_GE(e.DismissalDate, e.HireDate);
            EXPECT_LE(e.DismissalDate, today);
            EXPECT_FALSE(e.DismissalReason.isEmpty());
        }
        ASSERT_FALSE(e.Appointments.empty());
        // The first appointment is the hire itself. Later ones strictly follow it, and the last
        // must match the employee's current subdivision and position.
        EXPECT_EQ(e.Appointments.front().Date, e.HireDate);
        for (size_t i = 1; i < e.Appointments.size(); ++i)
            EXPECT_LT(e.Appointments[i - 1].Date, e.Appointments[i].Date);
        EXPECT_EQ(e.Appointments.back().Subdivision, e.Subdivision);
        EXPECT_EQ(e.Appointments.back().Position, e.Position);
        for (const TGenAppointment& a : e.Appointments) {
            EXPECT_LE(a.Rank.size(), 5);
            EXPECT_LE(a.Category.size(), 5);
            EXPECT_LE(a.OrderNo.size(), 10);
            // NUMERIC(7,2) holds at most 99999.99.
            EXPECT_LT(a.Salary, 100000.0); // NUMERIC(7,2)
        }
        for (const TGenChild& k : e.Children) {
            EXPECT_LE(k.Name.size(), 50);
            EXPECT_LE(k.BirthDate, today);
        }
        withChildren += !e.Children.empty();
        // Apostrophes are counted in any part of the full name.
        apostrophes += (e.Family + e.Name + e.Patronymic).contains(QLatin1Char('\''));
    }
    // The awkward cases are all present in a list of this size.
    EXPECT_GT(dismissed, 0);
    EXPECT_GT(noBirthDate, 0);
    EXPECT_GT(apostrophes, 0);
    EXPECT_GT(withChildren, 0);
}

// The facts the statistics count, in the words of the card's lists (and of the articles the
// tables compare), each within its column, and consistent with the rest of the employee.
TEST(EmployeeGenerator, TheCardFactsAreTheCardsOwnWordsAndFitTheirColumns) {
    const TDateTime today = EncodeDate(2026, 12, 1);
    // Each list splits on '|'. A leading '|' makes an empty first item, so "|1|2|3" gives "", "1",
    // "2", "3" and the empty value is allowed.
    auto items = [](const char* Text) { return QString::fromUtf8(Text).split(u'|'); };
    const QStringList lines = items("марк. та прод.послуг|тех. експлуатація|план. та будівництво|"
                                    "економіка|фінанси|транспортні питання|правові питання|"
                                    "кадрові питання|інші");
    const QStringList bases = items(
        "|п. 1 ст.36 КЗпП України|п. 2 ст.36 КЗпП України|п. 5 ст.36 КЗпП України|"
        "п. 6 ст.36 КЗпП України|ст. 38 з поважних причин|ст. 38 в зв'язку з виходом на пенсію|"
        "ст. 38 в зв'язку із зміною місця прож.|ст. 38 в зв'язку з доглядом за хворим|"
        "ст. 38 з наданням пільг по кол. договору|ст. 38 без поважних причин|"
        "п. 1 ст. 40 КЗпП України|п. 4 ст. 40 КЗпП України|п. 7 ст. 40 КЗпП України|інша");
    const QStringList ranks =
        items("|єфрейтор|капітан|лейтенант|майор|матрос|мічман|мол. лейтенант|мол. сержант|"
              "підполковник|полковник|прапорщик|рядовий|сержант|ст. лейтенант|ст. матрос|"
              "ст. прапорщик|ст. сержант|ст. солдат|старшина");
    const QStringList corps = items("|інженерно-технічний|командний|матроси|медичний|мічмани|"
                                    "прапорщики|сержанти|солдати|старшини");
    // This list has no empty item. Exactly these three corps mark an officer.
    const QStringList officerCorps = items("інженерно-технічний|командний|медичний");
    // Each column's value within its width and among the texts it may hold (none: any); the
    // texts seen, to show every one of them is given to someone.
    std::map<std::string, std::pair<QStringList, std::set<QString>>> seen;
    // With an empty Allowed, only the width is checked. Every call records the value, and allowed
    // is reset to the same list each time for that column.
    auto check = [&](const char* Name, int Width, const QString& Value,
                     const QStringList& Allowed = {}) {
        EXPECT_LE(Value.size(), Width) << Name << ": " << Value.toStdString();
        if (!Allowed.isEmpty()) {
            EXPECT_TRUE(Allowed.contains(Value)) << Name << ": " << Value.toStdString();
        }
        auto& [allowed, texts] = seen[Name];
        allowed = Allowed;
        texts.insert(Value);
    };
    for (const TGenEmployee& e : TEmployeeGenerator(1, today).Employees(2000)) {
        SCOPED_TRACE(e.Tab.toStdString());
        const TGenMilitary& m = e.Military;
        check("NAPR", 20, e.Line, lines);
        check("PENSP", 25, e.PensionKind, items("|За віком|По інвалідності|На пільгових умовах"));
        check("GRINV", 1, e.DisabilityGroup, items("|1|2|3"));
        check("TERMINV", 10, e.DisabilityTerm);
        check("WHYINV", 160, e.DisabilityReason);
        check("WHYWHY", 50, e.DismissalBasis, bases);
        // The integer registration is turned into text so the same check applies to it.
        check("V_UCHET", 1, QString::number(m.Registration), items("0|1|2"));
        check("V_GROUP", 15, m.Group, items("|РА|ВМФ"));
        check("V_KAT", 15, m.Category, items("|1|2"));
        check("V_ZVAN", 20, m.Rank, ranks);
        check("V_SOSTAV", 25, m.Corps, corps);
        check("V_PRIG", 15, m.Fitness, items("|нестроєвої|строєвої"));
        // Both the masculine and the feminine form are accepted.
        check("V_SPO", 25, m.Reserved, items("|заброньований|заброньована"));
        check("V_MOB", 15, m.MobOrder, items("|є"));
        // These are free texts, limited only by width.
        for (auto [name, width, text] : {std::tuple{"V_SPEZ", 20, m.Specialty},
                                         {"V_VKOM", 35, m.OfficerNo},
                                         {"V_ADR", 35, m.Office},
                                         {"V_NOMVB", 20, m.TicketNo},
                                         {"V_NBLN", 15, m.ReservedNo},
                                         {"V_NZSU", 15, m.Team}})
            check(name, width, text);

        // The pension flag and the kind go together, as do a dismissal basis and a nonzero
        // dismissal date.
        EXPECT_EQ(e.Pensioner, !e.PensionKind.isEmpty());
        EXPECT_EQ(e.DismissalBasis.isEmpty(), e.DismissalDate == 0);
        if (!e.DisabilityTerm.isEmpty()) {
            // The next examination is parsed from dd.mm.yyyy and must come after today.
            EXPECT_GT(StrToDate(e.DisabilityTerm), today) << e.DisabilityTerm.toStdString();
        }
        // the war table counts the liable (0), the officers and ranks among them only
        const bool liable = m.Registration == 0;
        // Corps and rank are filled exactly for registration 0, and a corps from officerCorps
        // exactly for officers.
        EXPECT_EQ(!m.Corps.isEmpty(), liable);
        EXPECT_EQ(!m.Rank.isEmpty(), liable);
        EXPECT_EQ(officerCorps.contains(m.Corps), m.Officer);
        if (m.Officer) {
            EXPECT_FALSE(m.OfficerNo.isEmpty());
        }
        // A conscript is always a man and never liable.
        if (m.Conscript) {
            EXPECT_EQ(e.Sex, QStringLiteral("Ч"));
            EXPECT_FALSE(liable);
        }
        // A mobilisation order is given only to liable people who are not reserved.
        if (!m.MobOrder.isEmpty()) {
            EXPECT_TRUE(liable && m.Reserved.isEmpty());
        }
        if (!m.Reserved.isEmpty()) {
            EXPECT_TRUE(liable);
        }
        // A nonzero ServedFrom means service was done. It needs category "1", an ordered period
        // ending by today, and a start at 18 or later when the birth date is known.
        if (m.ServedFrom > 0) {
            EXPECT_EQ(m.Category, QStringLiteral("1"));
            EXPECT_LT(m.ServedFrom, m.ServedTo);
            EXPECT_LE(m.ServedTo, today);
            if (e.BirthDate > 0) {
                EXPECT_GE(m.ServedFrom, IncYear(e.BirthDate, 18));
            }
        }
    }
    // Every text a list allows is given to someone, but the articles of dismissals that the
    // generator's reasons do not lead to (a contract's end, the employer's initiative, "інша").
    seen.erase("WHYWHY");
    // Columns checked without a list have an empty allowed list, so this loop only tests the
    // listed columns.
    for (const auto& [name, c] : seen)
        for (const QString& text : c.first)
            EXPECT_TRUE(c.second.count(text)) << name << ": " << text.toStdString();
}

} // namespace
