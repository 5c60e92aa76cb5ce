// Preparing a 10,000-row list report of generated employees (A4, six columns, a page header
// and footer, a heading and a total line per subdivision: about 250 pages) from an in-memory
// dataset, and printing it to PDF, each against a baseline measured in the same run:
//
// - BM_Prepare: the build of the prepared pages, against walking the same rows and formatting
//   the same texts (row numbers, dates, amounts, the subdivision totals) into strings, the
//   amounts by std::to_chars. x_format is our total time over the baseline's across the
//   iterations (target: 2 or less).
// - BM_PrepareAndPdf: the build plus the PDF output, against the same table laid out by
//   python3-reportlab's platypus into a PDF (bench/report_reportlab.py, timed inside the
//   script from reading the rows to the finished file, so the interpreter's start is not
//   counted). x_reportlab is our total time over reportlab's (target: below 1).
//
// - BM_PrintPeakMemory: the peak resident memory while printing the prepared pages to PDF,
//   against the peak while preparing them, both in a fresh process of their own (this program
//   started again with --peak-memory), so that no heap left by the other benchmarks hides
//   either peak; the peak is reset before each through /proc/self/clear_refs. x_prepare is
//   printing's peak over preparing's (target: 1.2 or less: printing adds at most 20 % to
//   preparing).
//
// The application's own reports (the query builder's list and the shipped templates) are
// measured beside these in bench/app_reports.cpp.
//
// Each iteration times the baseline right before our run, so both see the same machine load.
// Build with -DKADRION_BENCH=ON in a Release build directory, then run build-bench/bench/
// bench_report (python3-reportlab must be installed for the second pair).
#include "AppReports.h"
#include "EmployeeGen.h"
#include "FR_Class.h"
#include "FR_DBSet.h"
#include "MemDS.h"
#include "Printers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>
#include <charconv>
#include <chrono>
#include <cstring>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

// KADRION_BENCH_ROWS sets another number of rows.
int rowCount() {
    return qEnvironmentVariableIsSet("KADRION_BENCH_ROWS")
               ? std::max(1, qEnvironmentVariableIntValue("KADRION_BENCH_ROWS"))
               : 10000;
}
constexpr int RowHeight = 24;

struct TRow {
    QString Dept, Tab, Fio, Position;
    TDateTime Hired = 0;
    double Salary = 0;
};

struct TSetup {
    TComponent owner{nullptr};
    TMemDataSet* table = nullptr;
    TfrReport* report = nullptr;
    std::vector<TRow> rows;
    QTemporaryDir dir;
    QString rowsFile;
};

double seconds(std::chrono::steady_clock::time_point Start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

void addBand(TfrPage* Page, int Type, int Top, int Height, const QString& Source = QString(),
             int Flags = 0) {
    auto* b = static_cast<TfrBandView*>(frCreateObject(gtBand, QString()));
    b->ParentPage = Page;
    Page->Objects.Add(b);
    b->SetBounds(0, Top, 700, Height);
    b->SetBandType(Type);
    b->SetDataSet(Source);
    b->Flags = Flags;
    b->Name = u"Band%1"_s.arg(Top);
}

void addMemo(TfrPage* Page, int Left, int Top, int Width, int Height, const QString& Text,
             int Style = 0) {
    auto* m = static_cast<TfrMemoView*>(frCreateObject(gtMemo, QString()));
    m->ParentPage = Page;
    Page->Objects.Add(m);
    m->SetBounds(Left, Top, Width, Height);
    m->Memo.SetText(Text);
    m->Font.Name = u"Arial"_s;
    m->Font.Size = 8;
    m->Font.Style = Style;
    m->Name = u"Memo%1"_s.arg(Page->Objects.Count());
}

TSetup& setup() {
    static TSetup* s = [] {
        auto* s = new TSetup;
        const TGenDirectories dirs = TEmployeeGenerator::Directories();
        std::map<int, QString> subdivisions;
        for (const TGenSubdivision& d : dirs.Subdivisions)
            subdivisions[d.Code] = d.Name;
        std::map<QString, QString> positions;
        for (const TGenPosition& p : dirs.Positions)
            positions[p.Code] = p.Name;
        for (const TGenEmployee& e : TEmployeeGenerator(11).Employees(rowCount()))
            s->rows.push_back({subdivisions[e.Subdivision], e.Tab,
                               e.Family + u' ' + e.Name + u' ' + e.Patronymic,
                               positions.count(e.Position) ? positions[e.Position] : e.Position,
                               e.HireDate, e.Salary});
        std::stable_sort(s->rows.begin(), s->rows.end(),
                         [](const TRow& a, const TRow& b) { return a.Dept < b.Dept; });

        s->table = new TMemDataSet(&s->owner);
        s->table->GetFieldDefs()->Add(u"DEPT"_s, ftString, 60);
        s->table->GetFieldDefs()->Add(u"TAB"_s, ftString, 5);
        s->table->GetFieldDefs()->Add(u"FIO"_s, ftString, 80);
        s->table->GetFieldDefs()->Add(u"POSADA"_s, ftString, 80);
        s->table->GetFieldDefs()->Add(u"HIRED"_s, ftDate);
        s->table->GetFieldDefs()->Add(u"OKLAD"_s, ftFloat);
        s->table->Open();
        QFile f(s->dir.filePath(u"rows.tsv"_s));
        f.open(QIODevice::WriteOnly);
        QTextStream out(&f);
        for (const TRow& r : s->rows) {
            s->table->AppendRecord({Variant(r.Dept), Variant(r.Tab), Variant(r.Fio),
                                    Variant(r.Position), Variant(r.Hired), Variant(r.Salary)});
            out << r.Dept << '\t' << r.Tab << '\t' << r.Fio << '\t' << r.Position << '\t'
                << FormatDateTime(u"dd.mm.yyyy"_s, r.Hired) << '\t'
                << QString::number(r.Salary, 'f', 2) << '\n';
        }
        out.flush();
        s->rowsFile = f.fileName();
        auto* ds = new TfrDBDataSet(&s->owner);
        ds->SetName(u"Staff"_s);
        ds->SetDataSet(s->table);

        s->report = new TfrReport(&s->owner);
        s->report->SetName(u"StaffList"_s);
        s->report->ShowProgress = false;
        s->report->Pages.Add();
        TfrPage* p = s->report->Pages[0];
        p->ChangePaper(DMPAPER_A4, 0, 0, poPortrait, -1);
        const int x[6] = {0, 43, 101, 325, 498, 577};
        const int w[6] = {43, 58, 224, 173, 79, 79};
        const QString captions[6] = {u"№"_s,      u"Таб. №"_s,    u"Прізвище, ім'я, по батькові"_s,
                                     u"Посада"_s, u"Прийнятий"_s, u"Оклад"_s};
        const QString cells[6] = {
            u"[LINE#]"_s,      u"[TAB]"_s, u"[FIO]"_s, u"[POSADA]"_s, u"[HIRED #Ddd.mm.yyyy]"_s,
            u"[OKLAD #N0,2]"_s};
        addBand(p, btPageHeader, 0, 24, {}, flBandOnFirstPage);
        for (int i = 0; i < 6; ++i)
            addMemo(p, x[i], 0, w[i], 24, captions[i], frfsBold);
        addBand(p, btGroupHeader, 40, 24, u"[DEPT]"_s);
        addMemo(p, 0, 40, 656, 24, u"[DEPT]"_s, frfsBold);
        addBand(p, btMasterData, 80, RowHeight, u"Staff"_s);
        for (int i = 0; i < 6; ++i)
            addMemo(p, x[i], 80, w[i], RowHeight, cells[i]);
        addBand(p, btGroupFooter, 120, 24);
        addMemo(p, 0, 120, 656, 24,
                u"Разом по підрозділу: [COUNT(Band80)] працівників, [SUM([OKLAD]) #N0,2]"_s);
        addBand(p, btPageFooter, 160, 24, {}, flBandOnFirstPage | flBandOnLastPage);
        addMemo(p, 0, 160, 300, 24, u"Сторінка [PAGE#]"_s);
        return s;
    }();
    return *s;
}

// An amount as the template shows it ("#N0,2": fixed, two decimals, the decimal comma) made by
// std::to_chars, as a hand-written program would make it.
QString amountText(double V) {
    char buf[48];
    const int n =
        int(std::to_chars(buf, buf + sizeof buf, V, std::chars_format::fixed, 2).ptr - buf);
    char16_t out[48];
    for (int i = 0; i < n; ++i)
        out[i] = buf[i] == '.' ? u',' : char16_t(buf[i]);
    return QString(reinterpret_cast<const QChar*>(out), n);
}

// The baseline: the same rows walked and the same texts formatted, totals per subdivision. It
// does what a hand-written program must to get those texts: the fields are found once, and
// each cell's value is formatted as the template shows it (the amounts by amountText).
double formatRows(std::vector<QString>& Texts) {
    TMemDataSet* t = setup().table;
    Texts.clear();
    const auto start = std::chrono::steady_clock::now();
    TField* deptField = t->FieldByName(u"DEPT"_s);
    TField* tabField = t->FieldByName(u"TAB"_s);
    TField* fioField = t->FieldByName(u"FIO"_s);
    TField* positionField = t->FieldByName(u"POSADA"_s);
    TField* hiredField = t->FieldByName(u"HIRED"_s);
    TField* salaryField = t->FieldByName(u"OKLAD"_s);
    const auto amount = amountText;
    QString dept;
    int line = 0;
    double sum = 0;
    for (t->First(); !t->Eof(); t->Next()) {
        const QString d = deptField->GetAsString();
        if (d != dept) {
            if (!dept.isEmpty())
                Texts.push_back(
                    u"Разом по підрозділу: %1 працівників, %2"_s.arg(line).arg(amount(sum)));
            Texts.push_back(d);
            dept = d;
            line = 0;
            sum = 0;
        }
        const double salary = salaryField->GetAsFloat();
        sum += salary;
        Texts.push_back(QString::number(++line));
        Texts.push_back(tabField->GetAsString());
        Texts.push_back(fioField->GetAsString());
        Texts.push_back(positionField->GetAsString());
        Texts.push_back(FormatDateTime(u"dd.mm.yyyy"_s, hiredField->GetAsDateTime()));
        Texts.push_back(amount(salary));
    }
    Texts.push_back(u"Разом по підрозділу: %1 працівників, %2"_s.arg(line).arg(amount(sum)));
    return seconds(start);
}

// Whether the baseline's amounts are the texts the report prints: every salary and every
// subdivision's total.
bool amountsAgree() {
    QString dept;
    double sum = 0;
    for (const TRow& r : setup().rows) {
        if (r.Dept != dept) {
            if (amountText(sum) != FloatToStrF(sum, ffFixed, 15, 2)) return false;
            dept = r.Dept;
            sum = 0;
        }
        sum += r.Salary;
        if (amountText(r.Salary) != FloatToStrF(r.Salary, ffFixed, 15, 2)) return false;
    }
    return amountText(sum) == FloatToStrF(sum, ffFixed, 15, 2);
}

double prepare() {
    const auto start = std::chrono::steady_clock::now();
    if (!setup().report->PrepareReport()) std::abort();
    return seconds(start);
}

double prepareAndPdf(const QString& File) {
    const auto start = std::chrono::steady_clock::now();
    TfrReport* r = setup().report;
    if (!r->PrepareReport()) std::abort();
    Printer()->SetFileName(File);
    r->PrintPreparedReport(QString(), 1, 0, true);
    Printer()->SetFileName(QString());
    return seconds(start);
}

// reportlab's own time (from reading the rows to the finished PDF) and its page count.
std::pair<double, int> reportlab(const QString& File) {
    QProcess p;
    p.start(u"/usr/bin/python3"_s, {QStringLiteral(KADRION_SOURCE_DIR "/bench/report_reportlab.py"),
                                    setup().rowsFile, File});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        fprintf(stderr, "reportlab failed: %s\n", p.readAllStandardError().constData());
        std::abort();
    }
    const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(u' ');
    return {out.value(0).toDouble(), out.value(1).toInt()};
}

void BM_Prepare(benchmark::State& state) {
    state.SetLabel("prepared pages (target: x_format <= 2)");
    std::vector<QString> texts;
    double ours = 0, base = 0;
    for (auto _ : state) {
        base += formatRows(texts);
        const double t = prepare();
        ours += t;
        state.SetIterationTime(t);
    }
    state.counters["pages"] = setup().report->EMFPages.Count();
    state.counters["baseline_s"] = base / double(state.iterations());
    state.counters["x_format"] = ours / base;
}

void BM_PrepareAndPdf(benchmark::State& state) {
    state.SetLabel("prepared pages and PDF (target: x_reportlab < 1)");
    const QString ourFile = setup().dir.filePath(u"ours.pdf"_s);
    const QString theirFile = setup().dir.filePath(u"reportlab.pdf"_s);
    double ours = 0, base = 0;
    int theirPages = 0;
    for (auto _ : state) {
        const auto [t, n] = reportlab(theirFile);
        base += t;
        theirPages = n;
        const double o = prepareAndPdf(ourFile);
        ours += o;
        state.SetIterationTime(o);
    }
    state.counters["pages"] = setup().report->EMFPages.Count();
    state.counters["reportlab_pages"] = theirPages;
    state.counters["reportlab_s"] = base / double(state.iterations());
    state.counters["x_reportlab"] = ours / base;
}

// The process's peak resident memory in megabytes since the last reset.
double peakMegabytes() {
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// Starts a new peak at the present resident size.
void resetPeak() {
    QFile f(u"/proc/self/clear_refs"_s);
    if (!f.open(QIODevice::WriteOnly) || f.write("5") != 1) {
        fprintf(stderr, "the peak memory cannot be reset\n");
        std::abort();
    }
}

// One build and one print of the report in this process (a fresh one, started by
// BM_PrintPeakMemory): the peak while preparing and the peak while printing, in megabytes.
struct TPeaks {
    double Prepared = 0, Printed = 0;
    int Pages = 0;
};

TPeaks peaksOfOneRun() {
    const QString file = setup().dir.filePath(u"memory.pdf"_s);
    TfrReport* r = setup().report;
    resetPeak();
    if (!r->PrepareReport()) std::abort();
    TPeaks peaks;
    peaks.Prepared = peakMegabytes();
    peaks.Pages = r->EMFPages.Count();
    resetPeak();
    Printer()->SetFileName(file);
    if (!r->PrintPreparedReport(QString(), 1, 0, true)) std::abort();
    Printer()->SetFileName(QString());
    peaks.Printed = peakMegabytes();
    return peaks;
}

// x_prepare is the largest ratio of the runs, x_prepare_min the smallest.
void BM_PrintPeakMemory(benchmark::State& state) {
    state.SetLabel("peak memory of printing over preparing, a fresh process (target: x_prepare "
                   "<= 1.2)");
    TPeaks most;
    double highest = 0, lowest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {u"--peak-memory"_s});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError(
                ("the measuring process failed: " + p.readAllStandardError().toStdString())
                    .c_str());
            return;
        }
        const QStringList out = QString::fromLatin1(p.readAllStandardOutput()).split(u' ');
        const TPeaks run{out.value(0).toDouble(), out.value(1).toDouble(), out.value(2).toInt()};
        const double ratio = run.Printed / run.Prepared;
        highest = std::max(highest, ratio);
        lowest = lowest == 0 ? ratio : std::min(lowest, ratio);
        most = {std::max(most.Prepared, run.Prepared), std::max(most.Printed, run.Printed),
                run.Pages};
        state.SetIterationTime(seconds(start));
    }
    state.counters["pages"] = most.Pages;
    state.counters["prepare_MB"] = most.Prepared;
    state.counters["print_MB"] = most.Printed;
    state.counters["x_prepare"] = highest;
    state.counters["x_prepare_min"] = lowest;
}

} // namespace

BENCHMARK(BM_Prepare)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrepareAndPdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PrintPeakMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Only the PDF printer: the machine's print queues play no part.
    SetPrintQueueSource([] { return std::vector<TPrintQueue>(); });
    QApplication app(argc, argv);
    // "--peak-memory": the two peaks of one build and print, for BM_PrintPeakMemory
    if (argc == 2 && std::strcmp(argv[1], "--peak-memory") == 0) {
        const TPeaks peaks = peaksOfOneRun();
        std::printf("%.3f %.3f %d\n", peaks.Prepared, peaks.Printed, peaks.Pages);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    setup();
    if (!amountsAgree()) {
        std::fprintf(stderr, "the baseline's amounts differ from the report's\n");
        return 1;
    }
    // KADRION_BENCH_SAVE=file keeps the prepared pages there, to compare builds byte for byte;
    // KADRION_BENCH_PAGES=dir keeps those of every report of this benchmark in dir.
    const QString pages = qEnvironmentVariable("KADRION_BENCH_PAGES");
    QString file = qEnvironmentVariable("KADRION_BENCH_SAVE");
    if (file.isEmpty() && !pages.isEmpty()) file = pages + u"/staff.frp"_s;
    if (!file.isEmpty()) {
        QDir().mkpath(QFileInfo(file).path());
        if (!setup().report->PrepareReport()) std::abort();
        TMemoryStream out;
        setup().report->EMFPages.SaveToStream(&out);
        out.SaveToFile(file);
    }
    if (!pages.isEmpty()) SaveAppReportPages(pages);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
