// The application's own reports, measured in bench_report beside the staff list: the query
// builder's list as BuildSelReport lays it out, and the shipped templates whose rows stretch,
// read from the build's compiled templates, each over generated employees in in-memory datasets
// named and shaped as the application's (their columns typed as the database declares them):
//
// - BM_SelList/1000, BM_SelList/10000: the list of the query builder over that many rows, with
//   the columns of the staff list of BM_Prepare (the row's number, the personnel number, the
//   full name, the position, the subdivision, the hire date and the salary).
// - BM_Template/<name>: a list template over 2,000 rows of its Select: the month's leaves
//   (nad_otp), the leave schedules (graf, graf_pfg) and the sick-leave lists (health, travm,
//   vidhel).
// - BM_Card: the personal card (card), one card an employee, for 200 employees with their
//   appointments.
//
// Each build is timed against two baselines, right before it in the same iteration:
// - x_format: the formatting baseline of its own texts: the same rows walked and each text the
//   report prints made from the fields it reads, as a hand-written program would (the fields
//   found once, texts as the field keeps them, dates by FormatDateTime, amounts by
//   std::to_chars with the thousands grouped). The query builder's list is checked at the start
//   to print exactly those texts; for the templates the baseline makes the texts of their field
//   references (an expression's fields side by side where the template tests or transforms
//   them);
// - x_unstretched: the same report with every stretch bit of its bands and views cleared (its
//   rows then never grow), so that what a stretched band costs beyond a plain one shows alone.
//
// KADRION_BENCH_PAGES=dir keeps the prepared pages of every report here (and of the staff list)
// in dir, to compare builds byte for byte (bench/pages_before_after.sh).
#include "AppReports.h"

#include "EmployeeGen.h"
#include "FR_Class.h"
#include "FR_DBSet.h"
#include "Graphics.h"
#include "MemDS.h"
#include "ReportPages.h"
#include "ReportFunctions.h"
#include "Schema.h"
#include "SelReport.h"
#include "SelSql.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <benchmark/benchmark.h>
#include <charconv>
#include <chrono>
#include <map>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

double seconds(std::chrono::steady_clock::time_point Start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

const QString Org = u"ПрАТ «Зоряна Гавань»"_s;

// ---- generated data --------------------------------------------------------------------

struct TPeople {
    std::vector<TGenEmployee> Employees;
    std::map<int, QString> Subdivisions, Groups;
    std::map<QString, QString> Positions;
};

const TPeople& people() {
    static const TPeople p = [] {
        TPeople p;
        const TGenDirectories dirs = TEmployeeGenerator::Directories();
        for (const TGenSubdivision& d : dirs.Subdivisions)
            p.Subdivisions[d.Code] = d.Name;
        for (const TGenGroup& g : dirs.Groups)
            p.Groups[g.Code] = g.Name;
        for (const TGenPosition& x : dirs.Positions)
            p.Positions[x.Code] = x.Name;
        p.Employees = TEmployeeGenerator(11).Employees(10000);
        return p;
    }();
    return p;
}

Variant date(TDateTime D) {
    return D == 0 ? Variant() : Variant::FromDate(D);
}

Variant text(const QString& S) {
    return S.isEmpty() ? Variant() : Variant(S);
}

// The value of a column of the employee tables for the Number-th employee (from 0): the
// employee's own facts, and for the leave orders and sick-leave sheets facts made up from the
// number (the same every run).
Variant columnValue(const QString& Column, int Number) {
    const TPeople& p = people();
    const TGenEmployee& e = p.Employees[size_t(Number) % p.Employees.size()];
    const TGenAppointment* now = e.Appointments.empty() ? nullptr : &e.Appointments.back();
    const int days = 24 + Number % 8;
    const TDateTime leave = EncodeDate(2024, 12, 1) + Number % 28;
    static const QString kinds[] = {u"ГРВІ"_s, u"невиробничий травматизм"_s,
                                    u"захворювання органів дихання"_s, QString()};
    const QString c = Column;
    if (c == u"FNP"_s) return e.Family + u' ' + e.Name + u' ' + e.Patronymic;
    if (c == u"TAB"_s || c == u"TAB1"_s || c == u"HEL_TAB"_s || c == u"UDOST"_s) return e.Tab;
    if (c == u"FAMILY"_s || c == u"F"_s || c == u"HEL_F"_s) return text(e.Family);
    if (c == u"NAME"_s || c == u"N"_s || c == u"HEL_N"_s) return text(e.Name);
    if (c == u"PATR"_s || c == u"P"_s || c == u"HEL_P"_s) return text(e.Patronymic);
    if (c == u"SEX"_s || c == u"HEL_SEX"_s) return text(e.Sex);
    if (c == u"BDATE"_s || c == u"HEL_BDATE"_s) return date(e.BirthDate);
    if (c == u"BPLACE"_s) return text(e.BirthPlace);
    if (c == u"TEL"_s) return text(e.Phone);
    if (c == u"ADRHOME"_s) return text(e.Address);
    if (c == u"PASP"_s) return text(e.Passport);
    if (c == u"KODP_2"_s) return e.Subdivision;
    if (c == u"NAIPODR"_s)
        return text(p.Subdivisions.count(e.Subdivision) ? p.Subdivisions.at(e.Subdivision)
                                                        : QString());
    if (c == u"NAIGR"_s) return text(p.Groups.count(e.Group) ? p.Groups.at(e.Group) : QString());
    if (c == u"NAMPROF"_s || c == u"PROFSHT"_s)
        return text(p.Positions.count(e.Position) ? p.Positions.at(e.Position) : e.Position);
    if (c == u"KAT"_s || c == u"KAT_2"_s || c == u"HEL_KAT"_s) return text(e.Category);
    if (c == u"EDUC"_s) return text(e.Education);
    if (c == u"STATFAM"_s) return text(e.FamilyStatus);
    if (c == u"WWORK"_s || c == u"WOWORK"_s || c == u"WOWORK1"_s) return date(e.HireDate);
    if (c == u"ENDEND"_s) return date(e.DismissalDate);
    if (c == u"WHYWHY"_s) return text(e.DismissalBasis);
    if (c == u"OKLAD"_s) return e.Salary;
    if (c == u"NAPR"_s) return text(e.Line);
    if (c == u"PENSP"_s) return text(e.PensionKind);
    if (c == u"GRINV"_s) return text(e.DisabilityGroup);
    if (c == u"V_GROUP"_s) return text(e.Military.Group);
    if (c == u"V_KAT"_s) return text(e.Military.Category);
    if (c == u"V_ZVAN"_s) return text(e.Military.Rank);
    if (c == u"V_SOSTAV"_s) return text(e.Military.Corps);
    if (c == u"V_SPEZ"_s) return text(e.Military.Specialty);
    if (c == u"V_PRIG"_s) return text(e.Military.Fitness);
    if (c == u"V_ADR"_s) return text(e.Military.Office);
    if (c == u"PRJ_NOM"_s) return now ? text(now->OrderNo) : Variant();
    if (c == u"PRJ_DNAK"_s) return now ? date(now->OrderDate) : Variant();
    // a month's leave
    if (c == u"NORDER"_s) return QString::number(1000 + Number);
    if (c == u"VS_KAL"_s || c == u"OTPCNT"_s) return days;
    if (c == u"OTP_B"_s || c == u"OTPDATE"_s) return date(leave);
    if (c == u"OTP_E"_s) return date(leave + days - 1);
    if (c == u"OTPSTR"_s) return Number % 3 == 0 ? Variant(u"частина перша"_s) : Variant();
    if (c == u"NOTES"_s) return Number % 5 == 0 ? Variant(u"за графіком відпусток"_s) : Variant();
    // a sick-leave sheet
    if (c == u"HEL_NUM"_s) return u"АБВ%1"_s.arg(100000 + Number);
    if (c == u"HEL_VID"_s) return text(kinds[Number % 4]);
    if (c == u"HEL_BEG"_s) return date(leave);
    if (c == u"HEL_END"_s) return date(leave + 3 + Number % 10);
    if (c == u"HEL_DAYS"_s) return 4 + Number % 10;
    if (c == u"HEL_SUM"_s) return 500 + (Number * 37 % 900000) / 100.0;
    if (c == u"HEL_MES"_s) return date(EncodeDate(2024, 12, 1));
    return Variant();
}

// A column of the database's tables by its name (the first table that has it), as a field of
// an in-memory dataset: the type the query would give it.
struct TColumn {
    QString Name;
    TFieldType Type = ftString;
    int Size = 0;
};

TColumn schemaColumn(const QString& Name, const QString& As = QString()) {
    for (const TSchemaTable& t : SchemaTables())
        for (const TSchemaColumn& c : t.Columns) {
            if (Name != QLatin1String(c.Name)) continue;
            const QString type = ResolvedColumnType(c);
            const QString name = As.isEmpty() ? Name : As;
            static const QRegularExpression sized(u"^(VARCHAR|NUMERIC)\\((\\d+)(,(\\d+))?\\)"_s);
            const QRegularExpressionMatch m = sized.match(type);
            if (m.hasMatch() && m.captured(1) == u"VARCHAR"_s)
                return {name, ftString, m.captured(2).toInt()};
            if (m.hasMatch()) return {name, ftBCD, m.captured(4).toInt()};
            if (type == u"DATE"_s) return {name, ftDate, 0};
            if (type == u"SMALLINT"_s) return {name, ftSmallint, 0};
            if (type == u"BLOB"_s) return {name, ftBlob, 0};
            return {name, ftInteger, 0};
        }
    return {Name, ftString, 100};
}

// An open in-memory dataset Name in Owner with the columns and Rows rows of columnValue,
// ordered by the column OrderBy when given (as a grouped list's statement orders it).
TMemDataSet* makeTable(TComponent* Owner, const QString& Name, const std::vector<TColumn>& Columns,
                       int Rows, const QString& OrderBy = QString()) {
    auto* t = new TMemDataSet(Owner);
    t->SetName(Name);
    for (const TColumn& c : Columns)
        t->GetFieldDefs()->Add(c.Name, c.Type, c.Size);
    t->Open();
    std::vector<int> order;
    for (int r = 0; r < Rows; ++r)
        order.push_back(r);
    if (!OrderBy.isEmpty())
        std::stable_sort(order.begin(), order.end(), [&OrderBy](int A, int B) {
            return VarToStr(columnValue(OrderBy, A)) < VarToStr(columnValue(OrderBy, B));
        });
    for (int r : order) {
        t->Append();
        for (size_t i = 0; i < Columns.size(); ++i) {
            const Variant v = columnValue(Columns[i].Name, r);
            if (!v.IsEmpty()) t->Fields(int(i))->SetValue(v);
        }
        t->Post();
    }
    t->First();
    return t;
}

// ---- the texts a report prints, and the baseline that makes them ------------------------

// An amount as the documents print it ("14 047,90": two decimals, the thousands parted by a
// blank), made by std::to_chars.
QString money(double V) {
    char buf[48];
    const int n =
        int(std::to_chars(buf, buf + sizeof buf, V, std::chars_format::fixed, 2).ptr - buf);
    char16_t out[64];
    int k = 0;
    const int sign = buf[0] == '-' ? 1 : 0;
    const int whole = n - 3 - sign;
    for (int i = 0; i < n; ++i) {
        if (i == 0 && sign) {
            out[k++] = u'-';
            continue;
        }
        const int digit = i - sign;
        if (digit > 0 && digit < whole && (whole - digit) % 3 == 0) out[k++] = u' ';
        out[k++] = buf[i] == '.' ? u',' : char16_t(buf[i]);
    }
    return QString(reinterpret_cast<const QChar*>(out), k);
}

// A field's value as a hand-written program prints it.
void appendValue(QString& To, TField* F) {
    if (F->IsNull()) return;
    switch (F->GetDataType()) {
    case ftDate:
    case ftDateTime:
        To += FormatDateTime(u"dd.mm.yyyy"_s, F->GetAsDateTime());
        break;
    case ftBCD:
    case ftFloat:
        To += money(F->GetAsFloat());
        break;
    default:
        To += F->GetAsString();
        break;
    }
}

// What a text view prints, as the baseline makes it: its literal parts, and in place of each
// bracketed expression the values of the fields it reads.
struct TTextParts {
    std::vector<QString> Literals;            // one more than Fields
    std::vector<std::vector<TField*>> Fields; // per expression, the fields it reads
};

// The memos of the band views of Types on a report's pages (their texts, the band's dataset
// fields found in Tables), in page order.
std::vector<TTextParts> textsOf(TfrReport* R, std::initializer_list<int> Types,
                                const std::map<QString, TDataSet*>& Tables) {
    static const QRegularExpression fieldRef(u"([A-Za-z_][A-Za-z0-9_]*)\\.\"([A-Z0-9_]+)\""_s);
    std::vector<TTextParts> out;
    for (int p = 0; p < R->Pages.Count(); ++p) {
        TfrPage* page = R->Pages[p];
        std::vector<TfrView*> bands;
        for (int i = 0; i < page->Objects.Count(); ++i)
            if (auto* b = dynamic_cast<TfrBandView*>(page->GetObject(i)))
                if (std::find(Types.begin(), Types.end(), b->GetBandType()) != Types.end())
                    bands.push_back(b);
        for (int i = 0; i < page->Objects.Count(); ++i) {
            auto* m = dynamic_cast<TfrMemoView*>(page->GetObject(i));
            if (!m) continue;
            const bool inside = std::any_of(bands.begin(), bands.end(), [m](TfrView* b) {
                return m->Top >= b->Top && m->Top < b->Top + b->Height;
            });
            if (!inside) continue;
            TTextParts t;
            const QString s = m->Memo.GetText();
            int at = 0;
            QString literal;
            while (at < s.size()) {
                const int open = int(s.indexOf(u'[', at));
                if (open < 0) break;
                // the bracket that closes it, brackets inside counted
                int depth = 0, close = -1;
                for (int k = open; k < s.size() && close < 0; ++k) {
                    if (s[k] == u'[') ++depth;
                    if (s[k] == u']' && --depth == 0) close = k;
                }
                if (close < 0) break;
                literal += s.mid(at, open - at);
                t.Literals.push_back(literal);
                literal.clear();
                std::vector<TField*> fields;
                for (const auto& ref : fieldRef.globalMatch(s.mid(open, close - open)))
                    if (auto it = Tables.find(ref.captured(1)); it != Tables.end())
                        if (TField* f = it->second->FindField(ref.captured(2))) fields.push_back(f);
                t.Fields.push_back(fields);
                at = close + 1;
            }
            literal += s.mid(at);
            t.Literals.push_back(literal.trimmed());
            out.push_back(std::move(t));
        }
    }
    return out;
}

void makeTexts(const std::vector<TTextParts>& Texts, std::vector<QString>& Out) {
    for (const TTextParts& t : Texts) {
        QString s = t.Literals[0];
        for (size_t e = 0; e < t.Fields.size(); ++e) {
            for (size_t k = 0; k < t.Fields[e].size(); ++k) {
                if (k > 0) s += u' ';
                appendValue(s, t.Fields[e][k]);
            }
            s += t.Literals[e + 1];
        }
        Out.push_back(std::move(s));
    }
}

// ---- stretch bits ----------------------------------------------------------------------

// Clears every stretch bit of a report's bands and views, or puts them back as they were. (A
// build gives the template back as new views: they are found by their place at each change.)
class TStretchBits {
public:
    explicit TStretchBits(TfrReport* R) : report(R) {
        for (int p = 0; p < R->Pages.Count(); ++p)
            for (int i = 0; i < R->Pages[p]->Objects.Count(); ++i)
                if (R->Pages[p]->GetObject(i)->Flags & flStretched) views.push_back({p, i});
    }
    void Set(bool On) {
        for (const auto& [p, i] : views) {
            TfrView* v = report->Pages[p]->GetObject(i);
            v->Flags = On ? v->Flags | flStretched : v->Flags & ~flStretched;
        }
    }

private:
    TfrReport* report;
    std::vector<std::pair<int, int>> views;
};

// ---- a report of the application and its baseline ---------------------------------------

struct TAppReport {
    TComponent Owner{nullptr};
    TfrReport* Report = nullptr;
    std::unique_ptr<TStretchBits> Stretch;
    // The texts the baseline makes for one build, into Texts (emptied first).
    std::function<void(std::vector<QString>& Texts)> Format;
    // Builds the report once (more than one build for the card), its time.
    std::function<double()> Build;
    double LayoutSeconds = 0;
};

double prepareOnce(TfrReport* R) {
    const auto start = std::chrono::steady_clock::now();
    if (!R->PrepareReport()) {
        fprintf(stderr, "the report %s did not build\n", qPrintable(R->GetName()));
        std::abort();
    }
    return seconds(start);
}

TfrReport* newReport(TComponent* Owner) {
    auto* r = new TfrReport(Owner);
    r->SetName(u"frReport1"_s);
    r->ShowProgress = false;
    return r;
}

void setVariables() {
    RegisterReportFunctions();
    TfrVariables& v = frVariables();
    const std::pair<const char16_t*, Variant> values[] = {
        {u"Org", Variant(Org)},
        {u"FullOrg", Variant(Org)},
        {u"Boss", Variant(u"Шевченко Олена Петрівна"_s)},
        {u"Pos", Variant(u"Генеральний директор"_s)},
        {u"NDate", Variant(QString())},
        {u"Times", Variant(QString())},
        {u"mon", Variant(12)},
        {u"yer", Variant(2024)},
        {u"var_m", Variant(u"грудень"_s)},
        {u"z", Variant(u"01.12.2024"_s)},
        {u"do", Variant(u"31.12.2024"_s)}};
    for (const auto& [name, value] : values)
        v.SetVariable(QString::fromUtf16(name), value);
}

// The query builder's list of Rows employees: its number, the personnel number, the full name,
// the position, the subdivision, the hire date and the salary.
std::unique_ptr<TAppReport> selList(int Rows) {
    auto a = std::make_unique<TAppReport>();
    std::vector<TColumn> columns{schemaColumn(u"TAB"_s), {u"FNP"_s, ftString, 62}};
    for (const char16_t* c : {u"NAMPROF", u"NAIPODR", u"WWORK", u"OKLAD"})
        columns.push_back(schemaColumn(QString::fromUtf16(c)));
    TMemDataSet* select = makeTable(&a->Owner, u"Select"_s, columns, Rows);
    auto* ds = new TfrDBDataSet(&a->Owner);
    ds->SetName(u"frDBDataSet1"_s);
    ds->SetDataSet(select);
    a->Report = newReport(&a->Owner);
    // the captions in the window's list, the hire date's with the organisation's name
    const QStringList all = SelCaptions(Org);
    QStringList captions;
    for (const char16_t* c : {u"Таб. номер", u"Прізвище, ім'я та по батькові", u"Посада",
                              u"Підрозділ", u"Дата прийому у ", u"Оклад"})
        for (const QString& s : all)
            if (s == QString::fromUtf16(c) || s == QString::fromUtf16(c) + Org) {
                captions << s;
                break;
            }
    TBitmap measure;
    const auto start = std::chrono::steady_clock::now();
    BuildSelReport(a->Report, select, captions, u"Список працівників"_s, false,
                   measure.GetCanvas());
    a->LayoutSeconds = seconds(start);
    a->Stretch = std::make_unique<TStretchBits>(a->Report);
    TfrReport* r = a->Report;
    a->Build = [r] { return prepareOnce(r); };
    // the texts of the list, exactly: the title and the mark, then per row its number and its
    // values
    a->Format = [select](std::vector<QString>& Texts) {
        Texts.clear();
        TField* tab = select->FieldByName(u"TAB"_s);
        TField* name = select->FieldByName(u"FNP"_s);
        TField* position = select->FieldByName(u"NAMPROF"_s);
        TField* subdivision = select->FieldByName(u"NAIPODR"_s);
        TField* hired = select->FieldByName(u"WWORK"_s);
        TField* salary = select->FieldByName(u"OKLAD"_s);
        Texts.push_back(u"Список працівників"_s);
        Texts.push_back(u"Created by Kadrion from Tarnwick"_s);
        int line = 0;
        for (select->First(); !select->GetEof(); select->Next()) {
            Texts.push_back(QString::number(++line));
            Texts.push_back(tab->GetAsString());
            Texts.push_back(name->GetAsString());
            Texts.push_back(position->GetAsString());
            Texts.push_back(subdivision->GetAsString());
            Texts.push_back(hired->IsNull()
                                ? QString()
                                : FormatDateTime(u"dd.mm.yyyy"_s, hired->GetAsDateTime()));
            Texts.push_back(salary->IsNull() ? QString() : money(salary->GetAsFloat()));
        }
    };
    // the list prints the baseline's texts (the title and the mark on its first page only)
    prepareOnce(r);
    std::vector<QString> texts;
    a->Format(texts);
    // (a number too wide for its column wraps: 10000 prints as two lines)
    QStringList printed = PreparedTexts(r).replaceInStrings(u"\r\n"_s, QString()), made;
    for (const QString& t : texts)
        made << t.trimmed();
    for (QStringList* l : {&printed, &made}) {
        l->removeAll(u"Список працівників"_s);
        l->removeAll(u"Created by Kadrion from Tarnwick"_s);
    }
    if (printed != made) {
        qsizetype i = 0;
        while (i < printed.size() && i < made.size() && printed[i] == made[i])
            ++i;
        fprintf(stderr,
                "the query builder's list prints other texts than its baseline: \"%s\" "
                "where the baseline makes \"%s\"\n",
                qPrintable(printed.value(i)), qPrintable(made.value(i)));
        std::abort();
    }
    // (the pages read back are freed by a build here, not by the first one timed)
    prepareOnce(r);
    return a;
}

QString templateFile(const QString& Name) {
    return QStringLiteral(KADRION_RUN_DIR "/") + Name + u".frf"_s;
}

void loadTemplate(TfrReport* R, const QString& Name) {
    if (!R->LoadFromFile(templateFile(Name))) {
        fprintf(stderr, "the template %s cannot be read (build the target templates)\n",
                qPrintable(templateFile(Name)));
        std::abort();
    }
}

// The columns of Table a report's texts and group conditions read, in the order first met,
// typed as the database declares them.
std::vector<TColumn> columnsRead(TfrReport* R, const QString& Table) {
    const QRegularExpression ref(QRegularExpression::escape(Table) + u"\\.\"([A-Z0-9_]+)\""_s);
    std::vector<TColumn> out;
    QStringList seen;
    for (int p = 0; p < R->Pages.Count(); ++p)
        for (int i = 0; i < R->Pages[p]->Objects.Count(); ++i) {
            TfrView* v = R->Pages[p]->GetObject(i);
            QString s = v->Memo.GetText() + v->Script.GetText();
            if (auto* b = dynamic_cast<TfrBandView*>(v)) s += b->GetDataSet();
            for (const auto& m : ref.globalMatch(s))
                if (!seen.contains(m.captured(1))) {
                    seen << m.captured(1);
                    out.push_back(schemaColumn(m.captured(1)));
                }
        }
    return out;
}

// A list template over Rows rows of its Select, sorted by Order (a grouped list's condition)
// when given.
std::unique_ptr<TAppReport> listTemplate(const QString& Name, int Rows) {
    auto a = std::make_unique<TAppReport>();
    a->Report = newReport(&a->Owner);
    loadTemplate(a->Report, Name);
    std::vector<TColumn> columns = columnsRead(a->Report, u"Select"_s);
    // a list grouped by a field comes sorted by it, as its statement sorts it
    QString order;
    for (const TColumn& c : columns)
        if (c.Name == u"KODP_2"_s || c.Name == u"HEL_VID"_s) order = c.Name;
    TMemDataSet* select = makeTable(&a->Owner, u"Select"_s, columns, Rows, order);
    auto* ds = new TfrDBDataSet(&a->Owner);
    ds->SetName(u"frDBDataSet1"_s);
    ds->SetDataSet(select);
    a->Stretch = std::make_unique<TStretchBits>(a->Report);
    TfrReport* r = a->Report;
    a->Build = [r] { return prepareOnce(r); };
    const std::map<QString, TDataSet*> tables{{u"Select"_s, select}};
    auto once = std::make_shared<std::vector<TTextParts>>(
        textsOf(r, {btReportTitle, btChild, btPageHeader, btMasterHeader, btReportSummary}, {}));
    auto rows = std::make_shared<std::vector<TTextParts>>(
        textsOf(r, {btMasterData, btGroupHeader}, tables));
    a->Format = [select, once, rows](std::vector<QString>& Texts) {
        Texts.clear();
        makeTexts(*once, Texts);
        for (select->First(); !select->GetEof(); select->Next())
            makeTexts(*rows, Texts);
    };
    return a;
}

// The personal card of Cards employees, each with the appointments of its employee.
std::unique_ptr<TAppReport> cards(int Cards) {
    auto a = std::make_unique<TAppReport>();
    a->Report = newReport(&a->Owner);
    loadTemplate(a->Report, u"card"_s);
    TMemDataSet* employees =
        makeTable(&a->Owner, u"IBQuery"_s, columnsRead(a->Report, u"IBQuery"_s), Cards);
    // the appointments: as the card's grid shows them, the subdivision and position by name
    std::vector<TColumn> columns;
    for (const TColumn& c : columnsRead(a->Report, u"IBnazn"_s))
        columns.push_back(c.Name == u"L_KODP"_s || c.Name == u"L_CPROF"_s
                              ? TColumn{c.Name, ftString, 100}
                              : schemaColumn(c.Name));
    columns.push_back(schemaColumn(u"TAB2"_s));
    auto* nazn = new TMemDataSet(&a->Owner);
    nazn->SetName(u"IBnazn"_s);
    for (const TColumn& c : columns)
        nazn->GetFieldDefs()->Add(c.Name, c.Type, c.Size);
    nazn->Open();
    const TPeople& p = people();
    for (int i = 0; i < Cards; ++i) {
        const TGenEmployee& e = p.Employees[size_t(i)];
        for (const TGenAppointment& x : e.Appointments) {
            nazn->Append();
            auto set = [nazn](const char* F, const Variant& V) {
                if (TField* f = nazn->FindField(QString::fromLatin1(F)); f && !V.IsEmpty())
                    f->SetValue(V);
            };
            set("TAB2", e.Tab);
            set("NAZ_DATE", date(x.Date));
            set("L_KODP",
                text(p.Subdivisions.count(x.Subdivision) ? p.Subdivisions.at(x.Subdivision)
                                                         : QString()));
            set("L_CPROF",
                text(p.Positions.count(x.Position) ? p.Positions.at(x.Position) : x.Position));
            set("KAT", text(x.Category));
            set("ROZ", text(x.Rank));
            set("OKLAD", x.Salary);
            set("NAK_N", text(x.OrderNo));
            set("NAK_D", date(x.OrderDate));
            nazn->Post();
        }
    }
    // the appointments of the employee the list stands on
    auto* source = new TDataSource(&a->Owner);
    source->SetDataSet(employees);
    nazn->SetDetailFields(u"TAB2"_s);
    nazn->SetMasterFields(u"TAB"_s);
    nazn->SetMasterSource(source);
    auto* ds = new TfrDBDataSet(&a->Owner);
    ds->SetName(u"frDBDataSet2"_s);
    ds->SetDataSet(nazn);
    a->Stretch = std::make_unique<TStretchBits>(a->Report);
    TfrReport* r = a->Report;
    a->Build = [r, employees] {
        double t = 0;
        for (employees->First(); !employees->GetEof(); employees->Next())
            t += prepareOnce(r);
        return t;
    };
    const std::map<QString, TDataSet*> tables{{u"IBQuery"_s, employees}, {u"IBnazn"_s, nazn}};
    auto card = std::make_shared<std::vector<TTextParts>>(
        textsOf(r, {btReportTitle, btChild, btMasterHeader, btReportSummary}, tables));
    auto rows = std::make_shared<std::vector<TTextParts>>(textsOf(r, {btMasterData}, tables));
    a->Format = [employees, nazn, card, rows](std::vector<QString>& Texts) {
        Texts.clear();
        for (employees->First(); !employees->GetEof(); employees->Next()) {
            makeTexts(*card, Texts);
            for (nazn->First(); !nazn->GetEof(); nazn->Next())
                makeTexts(*rows, Texts);
        }
    };
    return a;
}

// The reports, made on first use and kept.
TAppReport& appReport(const QString& Key) {
    static std::map<QString, std::unique_ptr<TAppReport>> made;
    auto& r = made[Key];
    if (!r) {
        setVariables();
        if (Key.startsWith(u"sel"_s))
            r = selList(Key.mid(3).toInt());
        else if (Key == u"card"_s)
            r = cards(200);
        else
            r = listTemplate(Key, 2000);
    }
    return *r;
}

// KADRION_BENCH_SIDE=stretched (or unstretched, or format) builds that side alone, to profile
// it (valgrind --tool=callgrind).
bool runs(const char* Side) {
    const QByteArray only = qgetenv("KADRION_BENCH_SIDE");
    return only.isEmpty() || only == Side;
}

void measure(benchmark::State& State, TAppReport& A) {
    std::vector<QString> texts;
    double ours = 0, base = 0, flat = 0;
    for (auto _ : State) {
        const auto start = std::chrono::steady_clock::now();
        if (runs("format")) A.Format(texts);
        base += seconds(start);
        A.Stretch->Set(true);
        const double t = runs("stretched") ? A.Build() : 0;
        ours += t;
        A.Stretch->Set(false);
        if (runs("unstretched")) flat += A.Build();
        A.Stretch->Set(true);
        State.SetIterationTime(t);
    }
    State.counters["pages"] = A.Report->EMFPages.Count();
    State.counters["texts"] = double(texts.size());
    State.counters["baseline_ms"] = 1000 * base / double(State.iterations());
    State.counters["unstretched_ms"] = 1000 * flat / double(State.iterations());
    State.counters["x_format"] = ours / base;
    State.counters["x_unstretched"] = ours / flat;
    State.counters["unstretched_x_format"] = flat / base;
}

void BM_SelList(benchmark::State& State) {
    State.SetLabel("the query builder's list (target: x_format <= 2)");
    TAppReport& a = appReport(u"sel%1"_s.arg(State.range(0)));
    measure(State, a);
    State.counters["layout_ms"] = 1000 * a.LayoutSeconds;
}

void BM_Template(benchmark::State& State, const char* Name) {
    State.SetLabel("2,000 rows (target: x_unstretched <= 1.5)");
    measure(State, appReport(QString::fromLatin1(Name)));
}

void BM_Card(benchmark::State& State) {
    State.SetLabel("200 cards (target: x_unstretched <= 1.5)");
    measure(State, appReport(u"card"_s));
}

// The list templates over Select that the benchmark builds.
const char* const ListTemplates[] = {"nad_otp", "graf", "graf_pfg", "health", "travm", "vidhel"};

// (in this order: the query builder's list, the list templates, the card)
const bool registered = [] {
    benchmark::RegisterBenchmark("BM_SelList", BM_SelList)
        ->Arg(1000)
        ->Arg(10000)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    for (const char* name : ListTemplates)
        benchmark::RegisterBenchmark(("BM_Template/" + std::string(name)).c_str(), BM_Template,
                                     name)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    benchmark::RegisterBenchmark("BM_Card", BM_Card)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    return true;
}();

} // namespace

void SaveAppReportPages(const QString& Dir) {
    QDir().mkpath(Dir);
    QStringList keys{u"sel1000"_s, u"sel10000"_s};
    for (const char* name : ListTemplates)
        keys << QString::fromLatin1(name);
    for (const QString& k : keys) {
        TAppReport& a = appReport(k);
        a.Build();
        TMemoryStream out;
        a.Report->EMFPages.SaveToStream(&out);
        out.SaveToFile(Dir + u'/' + k + u".frp"_s);
    }
    // every card on its own
    TAppReport& c = appReport(u"card"_s);
    auto* employees = static_cast<TDataSet*>(c.Owner.FindComponent(u"IBQuery"_s));
    int n = 0;
    for (employees->First(); !employees->GetEof(); employees->Next(), ++n) {
        prepareOnce(c.Report);
        TMemoryStream out;
        c.Report->EMFPages.SaveToStream(&out);
        out.SaveToFile(Dir + u"/card%1.frp"_s.arg(n, 3, 10, QChar(u'0')));
    }
}
