// Appending and reading back 1,000,000 seniority records (TABNOM C5, STAJ C3), each reported
// as a ratio against a baseline measured in the same run:
//   - exclusive appends and the read-back against writing (or reading) the same bytes with
//     plain buffered file I/O (x_plain; targets: appends within 2x, the read-back within 2x);
//   - shared-mode appends against the same plain buffered write (x_plain), record by record
//     and as a run (the controls disabled, as the seniority table is written: the header's
//     lock kept and records reserved by ranges), and the system calls a shared append makes,
//     counted with strace (target: at most 5 a record, the price of its locks).
//
// Each iteration times the baseline right before the engine's run, so both see the same
// machine load; x_plain is the engine's total time over the baseline's total across the
// iterations (x_plain_cpu the same from the thread's processor time, which a busy machine
// disturbs less).
#include "BenchClock.h"
#include "Dbf.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>

namespace {

constexpr int Records = 1000000;

QTemporaryDir& workDir() {
    static QTemporaryDir dir;
    return dir;
}

// Record i's 9 bytes (the deletion mark, TABNOM and STAJ) into buf, by one formatting call.
void formatRecord(int i, char (&buf)[16]) {
    snprintf(buf, sizeof buf, " %05d%03d", i % 100000, i % 1000);
}

QByteArray recordBytes(int i) {
    char buf[16];
    formatRecord(i, buf);
    return QByteArray(buf, 9);
}

// Wall-clock and thread processor seconds of one run.
struct Seconds {
    double wall = 0;
    double cpu = 0;
};

template <class Body> Seconds timed(Body&& body) {
    auto start = std::chrono::steady_clock::now();
    double cpu = threadCpu();
    body();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            threadCpu() - cpu};
}

// Plain buffered writes of the same 97 header bytes, records and end marker, each record
// formatted on the stack as a plain writer would. The last run's file is removed before the
// clock starts, as the engine's table is made before its own: the clock sees no old file's
// pages freed.
Seconds plainWrite() {
    QString name = workDir().filePath("plain.bin");
    QFile::remove(name);
    QByteArray path = name.toLocal8Bit();
    return timed([&] {
        FILE* f = fopen(path.constData(), "wb");
        char header[97] = {0};
        fwrite(header, 1, sizeof header, f);
        char r[16];
        for (int i = 0; i < Records; ++i) {
            formatRecord(i, r);
            fwrite(r, 1, 9, f);
        }
        fputc(0x1A, f);
        fclose(f);
    });
}

Seconds plainRead() {
    QByteArray path = workDir().filePath("plain.bin").toLocal8Bit();
    return timed([&] {
        FILE* f = fopen(path.constData(), "rb");
        char header[97];
        size_t got = fread(header, 1, sizeof header, f);
        char rec[9];
        long sum = 0;
        for (int i = 0; i < Records; ++i) {
            got += fread(rec, 1, 9, f);
            sum += rec[1];
        }
        fclose(f);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(got);
    });
}

// The texts the dataset path assigns, made by one formatting call as the plain write makes its
// record, so that each side prepares its input alike.
void fieldTexts(int i, char* tab, char* staj) {
    char buf[16];
    const int n = snprintf(buf, sizeof buf, "%d %d", i % 100000, i % 1000);
    const char* space = static_cast<const char*>(memchr(buf, ' ', size_t(n)));
    const size_t t = size_t(space - buf);
    memcpy(tab, buf, t);
    tab[t] = '\0';
    memcpy(staj, space + 1, size_t(n) - t); // with the ending zero
}

// Running totals of one benchmark: the engine's seconds and the baseline's.
struct Totals {
    Seconds engine;
    Seconds base;
    void addBase(Seconds s) {
        base.wall += s.wall;
        base.cpu += s.cpu;
    }
};

void report(benchmark::State& state, Totals& totals, Seconds s, const char* ratio) {
    state.SetIterationTime(s.wall);
    totals.engine.wall += s.wall;
    totals.engine.cpu += s.cpu;
    state.counters[ratio] = totals.engine.wall / totals.base.wall;
    state.counters[std::string(ratio) + "_cpu"] = totals.engine.cpu / totals.base.cpu;
    state.counters["records"] = Records;
}

void createTable(const QString& name) {
    TDbfTable t(nullptr);
    t.SetFilePath(workDir().path());
    t.SetTableName(name);
    t.GetFieldDefs()->Add("TABNOM", ftString, 5);
    t.GetFieldDefs()->Add("STAJ", ftString, 3);
    t.CreateTable();
}

// The dataset path the application takes: Append, two AsString assignments, Post; in a run,
// with the controls disabled.
void tableAppend(const QString& dir, const QString& name, bool exclusive, bool run, int count) {
    TDbfTable t(nullptr);
    t.SetFilePath(dir);
    t.SetTableName(name);
    t.SetExclusive(exclusive);
    t.Open();
    if (run) t.DisableControls();
    TField* tab = t.FieldByName("TABNOM");
    TField* staj = t.FieldByName("STAJ");
    char tabText[8], stajText[8];
    for (int i = 0; i < count; ++i) {
        fieldTexts(i, tabText, stajText);
        t.Append();
        tab->SetAsString(QString::fromLatin1(tabText));
        staj->SetAsString(QString::fromLatin1(stajText));
        t.Post();
    }
    if (run) t.EnableControls();
    t.Close();
}

// The table file alone: encode the two fields and append the record.
void fileAppend(const QString& dir, const QString& name, bool exclusive, bool run, int count) {
    TDbfFile f(dir + u'/' + name);
    f.SetMode(exclusive ? pfExclusiveOpen : pfReadWriteOpen);
    f.Open();
    f.SetKeepAppendLocks(run);
    QByteArray rec(f.RecordSize(), ' ');
    for (int i = 0; i < count; ++i) {
        QByteArray r = recordBytes(i);
        QByteArray tab = r.mid(1, 5), staj = r.mid(6, 3);
        f.InitRecord(rec.data());
        f.SetFieldData(0, ftString, &tab, rec.data());
        f.SetFieldData(1, ftString, &staj, rec.data());
        f.InsertRecord(rec.data());
    }
    f.Close();
}

void append(bool dataset, const QString& name, bool exclusive, bool run, int count) {
    if (dataset)
        tableAppend(workDir().path(), name, exclusive, run, count);
    else
        fileAppend(workDir().path(), name, exclusive, run, count);
}

void BM_PlainBufferedWrite(benchmark::State& state) {
    Totals totals;
    for (auto _ : state) {
        totals.addBase(plainWrite());
        report(state, totals, plainWrite(), "x_plain");
    }
}

// Exclusive appends against the plain write; x_plain of the dataset path is the target.
void BM_ExclusiveAppend(benchmark::State& state) {
    bool dataset = state.range(0) != 0;
    state.SetLabel(dataset ? "dataset path (target: x_plain <= 2)" : "file path");
    Totals totals;
    for (auto _ : state) {
        createTable("excl.dbf");
        totals.addBase(plainWrite());
        report(state, totals, timed([&] { append(dataset, "excl.dbf", true, false, Records); }),
               "x_plain");
    }
}

// Shared-mode appends against the plain buffered write; record by record, or as a run.
void BM_SharedAppend(benchmark::State& state) {
    bool dataset = state.range(0) != 0;
    bool run = state.range(1) != 0;
    std::string label = std::string(dataset ? "dataset path" : "file path") +
                        (run ? ", a run" : ", record by record");
    state.SetLabel(label);
    Totals totals;
    for (auto _ : state) {
        createTable("shared.dbf");
        totals.addBase(plainWrite());
        report(state, totals, timed([&] { append(dataset, "shared.dbf", false, run, Records); }),
               "x_plain");
    }
}

void fillTable(const QString& name) {
    createTable(name);
    TDbfFile f(workDir().filePath(name));
    f.SetMode(pfExclusiveOpen);
    f.Open();
    QByteArray rec(f.RecordSize(), ' ');
    for (int i = 0; i < Records; ++i) {
        rec = recordBytes(i);
        f.InsertRecord(rec.data());
    }
}

void BM_TableReadBack(benchmark::State& state) {
    state.SetLabel("dataset path (target: x_plain <= 2)");
    if (!QFile::exists(workDir().filePath("read.dbf"))) fillTable("read.dbf");
    if (!QFile::exists(workDir().filePath("plain.bin"))) plainWrite();
    Totals totals;
    for (auto _ : state) {
        totals.addBase(plainRead());
        long sum = 0;
        Seconds s = timed([&] {
            TDbfTable t(nullptr);
            t.SetFilePath(workDir().path());
            t.SetTableName("read.dbf");
            t.SetExclusive(true);
            t.Open();
            TField* tab = t.FieldByName("TABNOM");
            t.First();
            while (!t.Eof()) {
                sum += tab->GetAsString().size();
                t.Next();
            }
            t.Close();
        });
        benchmark::DoNotOptimize(sum);
        report(state, totals, s, "x_plain");
    }
}

// The system calls of one shared append: this program run again under strace, appending
// Calls and then 2 x Calls records to a new table; the difference over Calls is what a record
// costs, without opening and closing. The counters are calls a record by kind.
std::map<QString, long> straceCounts(bool dataset, bool run, int count) {
    createTable("counted.dbf");
    QString out = workDir().filePath("strace.txt");
    QProcess p;
    p.start(QStringLiteral("strace"),
            {QStringLiteral("-f"), QStringLiteral("-c"), QStringLiteral("-o"), out,
             QCoreApplication::applicationFilePath(), QStringLiteral("--append-shared"),
             QStringLiteral("%1%2").arg(dataset ? "table" : "file", run ? "-run" : ""),
             QString::number(count), workDir().path()});
    std::map<QString, long> calls;
    if (!p.waitForFinished(600000) || p.exitCode() != 0) return calls;
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly)) return calls;
    for (const QByteArray& line : f.readAll().split('\n')) {
        QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 5 || parts[0].startsWith('%') || parts[0].startsWith('-')) continue;
        bool ok = false;
        long n = parts[3].toLong(&ok);
        if (ok && parts.last() != "total") calls[QString::fromLatin1(parts.last())] = n;
    }
    return calls;
}

void BM_SharedAppendSystemCalls(benchmark::State& state) {
    bool dataset = state.range(0) != 0;
    bool run = state.range(1) != 0;
    state.SetLabel(std::string(dataset ? "dataset path" : "file path") +
                   (run ? ", a run" : ", record by record") + ", calls a record (target: <= 5)");
    constexpr int Calls = 2000;
    std::map<QString, long> once, twice;
    for (auto _ : state) {
        once = straceCounts(dataset, run, Calls);
        twice = straceCounts(dataset, run, 2 * Calls);
        state.SetIterationTime(1);
    }
    if (twice.empty()) {
        state.SkipWithError("strace did not run (is it installed?)");
        return;
    }
    double total = 0;
    for (const auto& [name, n] : twice) {
        double perRecord = double(n - once[name]) / Calls;
        if (perRecord >= 0.01) state.counters[name.toStdString()] = perRecord;
        total += perRecord;
    }
    state.counters["calls_record"] = total;
}

} // namespace

BENCHMARK(BM_PlainBufferedWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExclusiveAppend)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_SharedAppend)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_SharedAppendSystemCalls)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(BM_TableReadBack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// "--append-shared table|file[-run] N DIR" appends N records to DIR/counted.dbf opened shared,
// as the benchmarks do (in a run with "-run"), and exits (the run strace watches);
// "--append-exclusive table|file N" makes a new table and appends N records to it opened
// exclusively, as BM_ExclusiveAppend does (a run small enough to profile); anything else runs
// the benchmarks.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "--append-shared") == 0) {
        const QByteArray way = argv[2];
        (way.startsWith("table") ? tableAppend : fileAppend)(
            QString::fromLocal8Bit(argv[4]), QStringLiteral("counted.dbf"), false,
            way.endsWith("-run"), std::atoi(argv[3]));
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--append-exclusive") == 0) {
        createTable("excl.dbf");
        append(std::strcmp(argv[2], "table") == 0, "excl.dbf", true, false, std::atoi(argv[3]));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
