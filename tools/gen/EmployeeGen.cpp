#include "EmployeeGen.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

struct Surname {
    const char* Male;
    const char* Female;
};

// Surnames with both forms; the list starts the alphabet's awkward letters (Ґ, Є, І, Ї) and
// apostrophes early, so even a few generated people exercise sorting and quoting.
const Surname Surnames[] = {
    {"Іваненко", "Іваненко"},
    {"Ґалаґан", "Ґалаґан"},
    {"Д'яченко", "Д'яченко"},
    {"Єременко", "Єременко"},
    {"Їжакевич", "Їжакевич"},
    {"Ярош", "Ярош"},
    {"Шевченко", "Шевченко"},
    {"Коваленко", "Коваленко"},
    {"Бондаренко", "Бондаренко"},
    {"Ткаченко", "Ткаченко"},
    {"Кравченко", "Кравченко"},
    {"Олійник", "Олійник"},
    {"Шевчук", "Шевчук"},
    {"Поліщук", "Поліщук"},
    {"Бойко", "Бойко"},
    {"Ткачук", "Ткачук"},
    {"Мельник", "Мельник"},
    {"Лисенко", "Лисенко"},
    {"Мороз", "Мороз"},
    {"Гнатюк", "Гнатюк"},
    {"Савчук", "Савчук"},
    {"Руденко", "Руденко"},
    {"Марченко", "Марченко"},
    {"Павленко", "Павленко"},
    {"Юрченко", "Юрченко"},
    {"Демченко", "Демченко"},
    {"Гончаренко", "Гончаренко"},
    {"Захарченко", "Захарченко"},
    {"Литвиненко", "Литвиненко"},
    {"Костенко", "Костенко"},
    {"Романюк", "Романюк"},
    {"Дячук", "Дячук"},
    {"Петрук", "Петрук"},
    {"Зінченко", "Зінченко"},
    {"Кириленко", "Кириленко"},
    {"Остапчук", "Остапчук"},
    {"Сидоренко", "Сидоренко"},
    {"Федоренко", "Федоренко"},
    {"Харченко", "Харченко"},
    {"Цимбалюк", "Цимбалюк"},
    {"Якименко", "Якименко"},
    {"Щербак", "Щербак"},
    {"Власенко", "Власенко"},
    {"Вовк", "Вовк"},
    {"Гуменюк", "Гуменюк"},
    {"Данилюк", "Данилюк"},
    {"Нестеренко", "Нестеренко"},
    {"Білоус", "Білоус"},
    {"П'ятак", "П'ятак"},
    {"Сем'янович", "Сем'янович"},
    {"Осадчий", "Осадча"},
    {"Ковальський", "Ковальська"},
    {"Березовський", "Березовська"},
    {"Вишневський", "Вишневська"},
    {"Заріцький", "Заріцька"},
    {"Чорновол", "Чорновол"},
    {"Гребенюк", "Гребенюк"},
    {"Ємець", "Ємець"},
    {"Ігнатенко", "Ігнатенко"},
    {"Ґудзь", "Ґудзь"},
};

struct MaleName {
    const char* Name;
    const char* SonOf;      // patronymic of a son
    const char* DaughterOf; // patronymic of a daughter
};

const MaleName MaleNames[] = {
    {"Олександр", "Олександрович", "Олександрівна"},
    {"Андрій", "Андрійович", "Андріївна"},
    {"Богдан", "Богданович", "Богданівна"},
    {"Василь", "Васильович", "Василівна"},
    {"Віктор", "Вікторович", "Вікторівна"},
    {"Володимир", "Володимирович", "Володимирівна"},
    {"Дмитро", "Дмитрович", "Дмитрівна"},
    {"Євген", "Євгенович", "Євгенівна"},
    {"Іван", "Іванович", "Іванівна"},
    {"Ігор", "Ігорович", "Ігорівна"},
    {"Микола", "Миколайович", "Миколаївна"},
    {"Михайло", "Михайлович", "Михайлівна"},
    {"Олег", "Олегович", "Олегівна"},
    {"Петро", "Петрович", "Петрівна"},
    {"Сергій", "Сергійович", "Сергіївна"},
    {"Тарас", "Тарасович", "Тарасівна"},
    {"Юрій", "Юрійович", "Юріївна"},
    {"Ярослав", "Ярославович", "Ярославівна"},
    {"Григорій", "Григорович", "Григорівна"},
    {"В'ячеслав", "В'ячеславович", "В'ячеславівна"},
    {"Остап", "Остапович", "Остапівна"},
    {"Степан", "Степанович", "Степанівна"},
    {"Роман", "Романович", "Романівна"},
    {"Анатолій", "Анатолійович", "Анатоліївна"},
};

const char* const FemaleNames[] = {
    "Олена",   "Оксана",   "Наталія",  "Тетяна", "Ірина",    "Світлана",  "Людмила", "Галина",
    "Марія",   "Ганна",    "Катерина", "Юлія",   "Вікторія", "Ольга",     "Надія",   "Любов",
    "Мар'яна", "Христина", "Софія",    "Зоряна", "Інна",     "Єлизавета", "Іванна",  "Лариса",
};

const char* const Places[] = {
    "м. Київ",
    "м. Львів",
    "м. Харків",
    "м. Одеса",
    "м. Дніпро",
    "м. Полтава",
    "м. Чернігів",
    "м. Житомир",
    "м. Вінниця",
    "м. Івано-Франківськ",
    "м. Тернопіль",
    "м. Суми",
    "м. Черкаси",
    "м. Рівне",
    "м. Луцьк",
    "м. Ужгород",
    "м. Хмельницький",
    "м. Біла Церква",
    "м. Кам'янець-Подільський",
    "с. Яблунів",
};

const char* const Streets[] = {
    "вул. Шевченка",     "вул. Івана Франка", "просп. Перемоги", "вул. Лесі Українки",
    "вул. Грушевського", "вул. Сагайдачного", "вул. Соборна",    "вул. Січових Стрільців",
    "вул. Садова",       "вул. Зелена",
};

// The lines of work as the card's list spells them ("Напрям").
const char* const Tech = "тех. експлуатація";
const char* const Market = "марк. та прод.послуг";
const char* const Build = "план. та будівництво";
const char* const Economy = "економіка";
const char* const Finance = "фінанси";
const char* const Transport = "транспортні питання";
const char* const Law = "правові питання";
const char* const Staff = "кадрові питання";
const char* const Other = "інші";

// Position code (the classifier of occupations), name, category, salary range, and the lines of
// work its holders take in turn (none: the line of the subdivision).
struct PositionInfo {
    const char* Code;
    const char* Name;
    const char* Category;
    int SalaryFrom;
    int SalaryTo;
    std::initializer_list<const char*> Lines;
};

// The lists too long for a row of the table.
const std::initializer_list<const char*> DeputyLines = {Tech, Market, Build, Economy, Staff, Law};
const std::initializer_list<const char*> EconomistLines = {Economy, Market, Economy,
                                                           Build,   Staff,  Finance};

// Employees draw their positions by index into this table and StaffOf: the order stays.
const PositionInfo Positions[] = {
    {"1210.1", "Директор", "Керівник", 32000, 40000, {Other}},
    {"1210.2", "Заступник директора", "Керівник", 26000, 32000, DeputyLines},
    {"1231", "Головний бухгалтер", "Керівник", 24000, 30000, {Finance}},
    {"1239", "Начальник відділу", "Керівник", 20000, 26000, {}},
    {"1222.2", "Начальник цеху", "Керівник", 21000, 27000, {Tech}},
    {"2441.2", "Економіст", "Професіонал", 14000, 19000, EconomistLines},
    {"2429", "Юрисконсульт", "Професіонал", 15000, 20000, {Law}},
    {"2149.2", "Інженер", "Професіонал", 14000, 20000, {Tech, Build, Tech, Other}},
    {"2145.2", "Інженер-технолог", "Професіонал", 15000, 21000, {Tech}},
    {"3433", "Бухгалтер", "Фахівець", 12000, 16000, {Finance, Finance, Market}},
    {"3423", "Інспектор з кадрів", "Фахівець", 11000, 15000, {Staff, Staff, Law}},
    {"3111", "Лаборант", "Фахівець", 9000, 12000, {Tech, Other}},
    {"3119", "Майстер", "Фахівець", 13000, 17000, {Tech, Build, Tech}},
    {"4115", "Секретар", "Тех.службовець", 8500, 11000, {Other, Staff, Law, Finance}},
    {"4131", "Комірник", "Тех.службовець", 8500, 10500, {Market, Tech, Build}},
    {"8211", "Токар", "Робітник", 11000, 16000, {Tech}},
    {"7233", "Слюсар-ремонтник", "Робітник", 10500, 15000, {Tech, Transport, Tech, Build}},
    {"7241", "Електромонтер", "Робітник", 11000, 15500, {Tech, Build}},
    {"8322", "Водій автотранспортних засобів", "Робітник", 10000, 14000, {Transport, Market}},
    {"9132", "Прибиральник службових приміщень", "Робітник", 8000, 9000, {Other, Build}},
};

struct SubdivisionInfo {
    const char* Name;
    const char* Line; // the line of work of its heads
};

const SubdivisionInfo Subdivisions[] = {
    {"Адміністрація", Other},
    {"Бухгалтерія", Finance},
    {"Відділ кадрів", Staff},
    {"Плановий відділ", Economy},
    {"Юридичний відділ", Law},
    {"Відділ постачання", Market},
    {"Цех № 1", Tech},
    {"Цех № 2", Tech},
    {"Ремонтно-механічний цех", Tech},
    {"Транспортна дільниця", Transport},
    {"Лабораторія", Tech},
    {"Господарський відділ", Build},
};

// Which positions each subdivision has (indexes into Positions).
const std::vector<std::vector<int>>& StaffOf() {
    static const std::vector<std::vector<int>> s = {
        {0, 1, 13},
        {2, 9, 9, 9},
        {3, 10, 10},
        {3, 5, 5},
        {3, 6},
        {3, 14, 5},
        {4, 8, 12, 15, 16},
        {4, 7, 12, 15, 16, 17},
        {4, 12, 16, 17, 15},
        {3, 18, 18, 16},
        {3, 7, 11, 11},
        {3, 19, 19, 14},
    };
    return s;
}

// the items of the card's education list
const char* const Educations[] = {"Повна вища",   "Повна вища", "Базова вища",
                                  "Неповна вища", "Проф. тех.", "Повна загальна"};

const char* const LeaveReasons[] = {"За власним бажанням", "За угодою сторін",
                                    "У зв'язку з виходом на пенсію", "Переведення"};

const char* const Productions[] = {"Основне", "Допоміжне", "Ремонтне", "Транспортне",
                                   "Адміністративне"};

QString Q(const char* s) {
    return QString::fromUtf8(s);
}

QString Digits(TGenRandom& r, int count) {
    QString out;
    for (int i = 0; i < count; ++i)
        out += QChar(u'0' + r.Uniform(0, 9));
    return out;
}

// Whole years from born to on.
int YearsOld(TDateTime born, TDateTime on) {
    int by = 0, bm = 0, bd = 0, y = 0, m = 0, d = 0;
    DecodeDate(born, by, bm, bd);
    DecodeDate(on, y, m, d);
    return y - by - (m * 100 + d < bm * 100 + bd ? 1 : 0);
}

// The article a dismissal was made under (the card's "Підстава звільнення") for its reason.
QString BasisOf(TGenRandom& r, const QString& Reason) {
    if (Reason == Q("За угодою сторін")) return Q("п. 1 ст.36 КЗпП України");
    if (Reason == Q("Переведення")) return Q("п. 5 ст.36 КЗпП України");
    if (Reason == Q("У зв'язку з виходом на пенсію"))
        return Q("ст. 38 в зв'язку з виходом на пенсію");
    static const char* const own[] = {
        "ст. 38 з поважних причин",
        "ст. 38 з поважних причин",
        "ст. 38 без поважних причин",
        "ст. 38 без поважних причин",
        "ст. 38 в зв'язку із зміною місця прож.",
        "ст. 38 в зв'язку з доглядом за хворим",
        "ст. 38 з наданням пільг по кол. договору",
    };
    return Q(r.Pick(own));
}

// Ranks of each corps as the card lists them, with the corps' share in percent of the liable
// who are not officers.
struct CorpsInfo {
    const char* Corps;
    bool Navy;
    int Share;
    std::initializer_list<const char*> Ranks;
};

const CorpsInfo Corps[] = {
    {"солдати", false, 40, {"рядовий", "рядовий", "ст. солдат", "єфрейтор"}},
    {"сержанти", false, 25, {"мол. сержант", "сержант", "ст. сержант"}},
    {"старшини", false, 5, {"старшина"}},
    {"прапорщики", false, 10, {"прапорщик", "ст. прапорщик"}},
    {"матроси", true, 12, {"матрос", "ст. матрос"}},
    {"мічмани", true, 8, {"мічман"}},
};

// Men are on the register until 60 (conscripts until they serve, from 18 to 26), a tenth of the
// women under 60 too (medical staff); of the liable, those with higher education are often
// reserve officers, and managers and professionals are most often reserved for the employer.
TGenMilitary MilitaryOf(TGenRandom& r, const TGenEmployee& e, TDateTime born, int age,
                        TDateTime today) {
    TGenMilitary m;
    const bool male = e.Sex == Q("Ч");
    const QString office = Q("РВК ") + e.Address.section(Q(", "), 0, 0);
    if (male && age > 60) {
        m.Registration = 1;
        return m;
    }
    if (male && age <= 26 && r.Chance(55)) {
        // a conscript is registered as one, not as liable for service
        m.Conscript = true;
        m.Office = office;
        return m;
    }
    const bool liable = male ? !r.Chance(6) : age <= 60 && r.Chance(10);
    if (!liable) {
        m.Registration = male ? 1 : 2; // a man unfit for service is struck off
        return m;
    }
    m.Registration = 0;
    const bool higher = e.Education == Q("Повна вища") || e.Education == Q("Базова вища");
    m.Officer = r.Chance(male ? (higher ? 35 : 4) : 30);
    if (m.Officer) {
        static const char* const corps[] = {"командний", "командний", "інженерно-технічний",
                                            "медичний"};
        m.Corps = male ? Q(r.Pick(corps)) : Q("медичний");
        static const char* const young[] = {"мол. лейтенант", "лейтенант", "ст. лейтенант"};
        static const char* const middle[] = {"ст. лейтенант", "капітан", "майор"};
        static const char* const senior[] = {"капітан", "майор", "підполковник", "полковник"};
        m.Rank = Q(age <= 30 ? r.Pick(young) : age <= 40 ? r.Pick(middle) : r.Pick(senior));
        static const char* const letters[] = {"А", "В", "Г", "Е", "К"};
        m.OfficerNo = Q(r.Pick(letters)) + u'-' + Digits(r, 6);
        m.Group = Q("РА");
    } else {
        const CorpsInfo* c = std::begin(Corps);
        if (male)
            for (int roll = r.Uniform(0, 99); roll >= c->Share; ++c)
                roll -= c->Share;
        else
            c += r.Uniform(0, 1); // women serve as soldiers and sergeants
        m.Corps = Q(c->Corps);
        m.Rank = Q(r.Pick(c->Ranks));
        m.Group = Q(c->Navy ? "ВМФ" : "РА");
    }
    m.Fitness = !m.Officer && r.Chance(15) ? Q("нестроєвої") : Q("строєвої");
    m.Specialty = Digits(r, 6);
    // service from 18 to 20 for one to two years, over by 22
    if (male && age >= 22 && r.Chance(m.Officer ? 40 : 70)) {
        m.ServedFrom = r.Date(IncYear(born, 18), IncYear(born, 20));
        m.ServedTo = IncMonth(m.ServedFrom, r.Uniform(12, 24));
    }
    m.Category = m.ServedFrom > 0 ? Q("1") : Q("2");
    static const char* const series[] = {"АА", "АБ", "АК", "НК", "ВС"};
    m.TicketNo = Q(r.Pick(series)) + u' ' + Digits(r, 6);
    m.Office = office;
    const int reserved = e.Category == Q("Керівник")                                     ? 60
                         : e.Category == Q("Професіонал") || e.Category == Q("Фахівець") ? 50
                         : e.Category == Q("Тех.службовець")                             ? 30
                                                                                         : 40;
    if (r.Chance(reserved)) {
        m.Reserved = male ? Q("заброньований") : Q("заброньована");
        m.ReservedNo = Digits(r, 6);
    } else if (r.Chance(40)) {
        m.MobOrder = Q("є");
        m.Team = QString::number(r.Uniform(100, 999));
    }
    // the ticket is checked on hiring, the register with the office once a year
    const TDateTime end = e.DismissalDate > 0 ? e.DismissalDate : today;
    m.TicketChecked = e.HireDate;
    m.OfficeChecked = r.Date(std::max(e.HireDate, end - 365), end);
    return m;
}

} // namespace

uint64_t TGenRandom::Mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t TGenRandom::Next() {
    return Mix(State += 0x9E3779B97F4A7C15ull);
}

int TGenRandom::Uniform(int lo, int hi) {
    if (hi <= lo) return lo;
    return lo + int(Next() % uint64_t(hi - lo + 1));
}

bool TGenRandom::Chance(int percent) {
    return Uniform(0, 99) < percent;
}

TDateTime TGenRandom::Date(TDateTime from, TDateTime to) {
    return std::floor(from) + Uniform(0, std::max(0, int(std::floor(to) - std::floor(from))));
}

TEmployeeGenerator::TEmployeeGenerator(uint64_t seed, TDateTime today)
    : Random(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull), Seed(seed),
      Today(std::floor(today)), Turns(std::size(Positions), 0) {}

uint64_t TEmployeeGenerator::NextRandom() {
    return Random.Next();
}

int TEmployeeGenerator::Uniform(int lo, int hi) {
    return Random.Uniform(lo, hi);
}

TDateTime TEmployeeGenerator::RandomDate(TDateTime from, TDateTime to) {
    return Random.Date(from, to);
}

QString TEmployeeGenerator::Pick(const QStringList& list) {
    return list[Uniform(0, int(list.size()) - 1)];
}

TGenDirectories TEmployeeGenerator::Directories() {
    TGenDirectories d;
    int code = 1;
    for (const SubdivisionInfo& s : Subdivisions)
        d.Subdivisions.push_back({code++, Q(s.Name)});
    // Groups in the workshops: the subdivision's digits followed by the group's number.
    for (const TGenSubdivision& s : d.Subdivisions) {
        if (!s.Name.startsWith(Q("Цех")) && !s.Name.contains(Q("цех"))) continue;
        for (int g = 1; g <= 3; ++g)
            d.Groups.push_back({s.Code, (QString::number(s.Code) + QString::number(g)).toInt(),
                                Q("Бригада № ") + QString::number(g)});
    }
    for (const PositionInfo& p : Positions)
        d.Positions.push_back({Q(p.Code), Q(p.Name)});
    for (const char* p : Productions)
        d.Productions << Q(p);
    return d;
}

std::vector<TGenEmployee> TEmployeeGenerator::Employees(int count) {
    std::vector<TGenEmployee> out;
    out.reserve(size_t(std::max(0, count)));
    for (int i = 1; i <= count; ++i)
        out.push_back(Next(i));
    return out;
}

TGenEmployee TEmployeeGenerator::Next(int number) {
    static const TGenDirectories dirs = Directories();
    TGenEmployee e;
    e.Tab = QString::number(number).rightJustified(5, QLatin1Char('0'));
    const bool male = Uniform(0, 99) < 52;
    e.Sex = male ? Q("Ч") : Q("Ж");
    const Surname& sn = Surnames[Uniform(0, int(std::size(Surnames)) - 1)];
    e.Family = Q(male ? sn.Male : sn.Female);
    e.Name = male ? Q(MaleNames[Uniform(0, int(std::size(MaleNames)) - 1)].Name)
                  : Q(FemaleNames[Uniform(0, int(std::size(FemaleNames)) - 1)]);
    const MaleName& father = MaleNames[Uniform(0, int(std::size(MaleNames)) - 1)];
    e.Patronymic = Q(male ? father.SonOf : father.DaughterOf);

    const int todayYear = YearOf(Today);
    // Ages 18 to 68; one in fifty has no birth date on record.
    const TDateTime born = RandomDate(IncYear(Today, -68), IncYear(Today, -18));
    e.BirthDate = Uniform(0, 49) == 0 ? 0 : born;
    e.BirthPlace = Q(Places[Uniform(0, int(std::size(Places)) - 1)]);
    // Each draw in a statement of its own, in a fixed order: the order in which the operands
    // of one expression are evaluated is the compiler's choice, and the same seed must give
    // the same people whatever the compiler. (The order is the one the people were first
    // made with.)
    const int phoneTail = Uniform(1000, 9999);
    const int phoneHead = Uniform(200, 799);
    e.Phone = QString::number(phoneHead) + QString::number(phoneTail);
    const bool flat = Uniform(0, 2) != 0;
    const QString flatNo = flat ? Q(", кв. ") + QString::number(Uniform(1, 200)) : QString();
    const int house = Uniform(1, 120);
    const char* const street = Streets[Uniform(0, int(std::size(Streets)) - 1)];
    const char* const place = Places[Uniform(0, int(std::size(Places)) - 1)];
    e.Address = Q(place) + Q(", ") + Q(street) + Q(", ") + QString::number(house) + flatNo;
    static const QStringList series = {Q("КА"), Q("МЕ"), Q("ВС"), Q("ТТ"), Q("НК")};
    const int passportNo = Uniform(100000, 999999);
    e.Passport = Pick(series) + QString::number(passportNo);

    const int sub = Uniform(0, int(dirs.Subdivisions.size()) - 1);
    e.Subdivision = dirs.Subdivisions[size_t(sub)].Code;
    std::vector<int> groups;
    for (const TGenGroup& g : dirs.Groups)
        if (g.Subdivision == e.Subdivision) groups.push_back(g.Code);
    e.Group = groups.empty() ? 0 : groups[size_t(Uniform(0, int(groups.size()) - 1))];
    const std::vector<int>& staff = StaffOf()[size_t(sub)];
    const int position = staff[size_t(Uniform(0, int(staff.size()) - 1))];
    const PositionInfo& pos = Positions[position];
    e.Position = Q(pos.Code);
    e.Category = Q(pos.Category);
    e.Education = Q(Educations[Uniform(0, int(std::size(Educations)) - 1)]);
    if (e.Category == Q("Керівник") || e.Category == Q("Професіонал"))
        e.Education = Q("Повна вища");
    const int whole = Uniform(pos.SalaryFrom, pos.SalaryTo);
    e.Salary = whole + Uniform(0, 99) / 100.0;

    // Hired at 18 or later, up to today.
    const TDateTime adult = IncYear(born, 18);
    e.HireDate = RandomDate(std::max(adult, IncYear(Today, -40)), Today);
    if (Uniform(0, 99) < 8) {
        e.DismissalDate = RandomDate(e.HireDate, Today);
        e.DismissalReason = Q(LeaveReasons[Uniform(0, int(std::size(LeaveReasons)) - 1)]);
    }
    const int age = todayYear - YearOf(born);
    const bool married = age > 22 && Uniform(0, 99) < 65;
    e.FamilyStatus = married ? (male ? Q("Одружений") : Q("Одружена"))
                             : (male ? Q("Неодружений") : Q("Неодружена"));

    // Children born when the parent was 20 to 40.
    int kids = married ? Uniform(0, 3) : (Uniform(0, 9) == 0 ? 1 : 0);
    if (IncYear(born, 20) > Today) kids = 0;
    for (int k = 0; k < kids; ++k) {
        TGenChild c;
        const bool son = Uniform(0, 1) == 0;
        c.Sex = son ? Q("Ч") : Q("Ж");
        const QString first = son ? Q(MaleNames[Uniform(0, int(std::size(MaleNames)) - 1)].Name)
                                  : Q(FemaleNames[Uniform(0, int(std::size(FemaleNames)) - 1)]);
        // The child's patronymic comes from the father: the employee when male.
        const MaleName& dad =
            male ? *std::find_if(std::begin(MaleNames), std::end(MaleNames),
                                 [&](const MaleName& m) { return Q(m.Name) == e.Name; })
                 : MaleNames[Uniform(0, int(std::size(MaleNames)) - 1)];
        c.Name = first + QLatin1Char(' ') + Q(son ? dad.SonOf : dad.DaughterOf);
        c.BirthDate = RandomDate(IncYear(born, 20), std::min(Today, IncYear(born, 40)));
        e.Children.push_back(c);
    }
    std::sort(e.Children.begin(), e.Children.end(),
              [](const TGenChild& a, const TGenChild& b) { return a.BirthDate < b.BirthDate; });

    // One to four appointments from the hiring date on, in date order; the last is the current
    // subdivision and position.
    const TDateTime end = e.DismissalDate > 0 ? e.DismissalDate : Today;
    std::vector<TDateTime> dates{e.HireDate};
    for (int a = Uniform(1, 4); a > 1 && dates.back() < end; --a)
        dates.push_back(RandomDate(dates.back() + 1, end));
    for (size_t a = 0; a < dates.size(); ++a) {
        TGenAppointment ap;
        ap.Date = dates[a];
        const bool last = a + 1 == dates.size();
        ap.Subdivision =
            last ? e.Subdivision
                 : dirs.Subdivisions[size_t(Uniform(0, int(dirs.Subdivisions.size()) - 1))].Code;
        ap.Position =
            last ? e.Position : Q(Positions[Uniform(0, int(std::size(Positions)) - 1)].Code);
        // a grade of the card's list, 1 to 7 (one draw, as ever, so the stream stays)
        ap.Rank = QString::number((Uniform(1, 18) - 1) % 7 + 1);
        static const QStringList kats = {Q("І"), Q("ІІ"), Q("ІІІ"), QString()};
        ap.Category = Pick(kats);
        ap.Salary = last ? e.Salary : std::floor(e.Salary * (0.6 + 0.1 * double(a)));
        ap.OrderNo = QString::number(Uniform(1, 350)) + Q("-к");
        ap.OrderDate = ap.Date;
        e.Appointments.push_back(ap);
    }
    AddCardFacts(e, number, size_t(position), size_t(sub), born);
    return e;
}

void TEmployeeGenerator::AddCardFacts(TGenEmployee& e, int number, size_t position,
                                      size_t subdivision, TDateTime born) {
    TGenRandom r(TGenRandom::Mix(Seed * 0xD1B54A32D192ED03ull ^
                                 TGenRandom::Mix(uint64_t(number) + 0x632BE59BD9B4E019ull)));
    const PositionInfo& pos = Positions[position];
    const bool male = e.Sex == Q("Ч");
    // The real age, also of those whose birth date the card lacks.
    const int age = YearsOld(born, Today);

    // The employed holders of a position take its lines of work in turn, so that even a small
    // staff has every line of every position; one who has left repeats the next one's line.
    if (pos.Lines.size() == 0) {
        e.Line = Q(Subdivisions[subdivision].Line);
    } else {
        int& turn = Turns[position];
        e.Line = Q(pos.Lines.begin()[size_t(turn) % pos.Lines.size()]);
        if (e.DismissalDate == 0) ++turn;
    }

    if (r.Chance(4)) {
        static const char* const groups[] = {"3", "3", "3", "2", "2", "1"};
        static const char* const causes[] = {"загальне захворювання", "трудове каліцтво",
                                             "інвалідність з дитинства"};
        e.DisabilityGroup = Q(r.Pick(groups));
        // "." is no date separator of the format: dd.mm.yyyy whatever the settings
        e.DisabilityTerm = FormatDateTime(QStringLiteral("dd.mm.yyyy"),
                                          r.Date(IncYear(Today, 1), IncYear(Today, 2)));
        e.DisabilityReason = Q(r.Pick(causes));
    }
    if (age >= (male ? 60 : 55) && r.Chance(80))
        e.PensionKind = Q("За віком");
    else if (!e.DisabilityGroup.isEmpty() && r.Chance(50))
        e.PensionKind = Q("По інвалідності");
    else if (e.Category == Q("Робітник") && age >= (male ? 50 : 45) && r.Chance(15))
        e.PensionKind = Q("На пільгових умовах");
    e.Pensioner = !e.PensionKind.isEmpty();

    if (e.DismissalDate > 0) e.DismissalBasis = BasisOf(r, e.DismissalReason);
    e.Military = MilitaryOf(r, e, born, age, Today);
}
