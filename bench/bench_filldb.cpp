// Filling a database for trying (kadrion_fill's work): generated employees written through the
// data module's datasets and rules, in the embedded database, against the same rows inserted
// straight through prepared statements in one transaction, in the same run.
//
//   FillEmployees   ours: FillDatabase of KADRION_BENCH_ROWS employees (1,000 by default) into
//                   a database that has the directories and no employees; raw: the same cards
//                   (with their latest appointment's post), appointments and children inserted
//                   by three prepared statements and committed once. Each iteration empties the
//                   three tables first (not timed). Target: employees_per_s at least 1,000;
//                   x_raw tells the price of the rules over the plain inserts;
//                   employees_per_cpu_s and x_raw_cpu the same from the thread's processor time.
//
// Offscreen unless QT_QPA_PLATFORM says otherwise.
#include "BenchClock.h"
#include "Connection.h"
#include "DMUnit.h"
#include "Dates.h"
#include "Dialogs.h"
#include "EmployeeGen.h"
#include "FillDb.h"
#include "FirstRun.h"
#include "IBSQL.h"
#include "ParamValues.h"
#include "varer.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;

const TDateTime Today = EncodeDate(2026, 12, 1);

int rowsWanted() {
    return qEnvironmentVariableIsSet("KADRION_BENCH_ROWS")
               ? qEnvironmentVariableIntValue("KADRION_BENCH_ROWS")
               : 1000;
}

void exec(const char* Sql) {
    TIBSQL s(DM->Database, DM->IBTrans);
    DM->IBTrans->EnsureStarted();
    s.Prepare(QString::fromLatin1(Sql));
    s.ExecQuery();
}

void emptyEmployees() {
    for (TDataSet* d : std::initializer_list<TDataSet*>{DM->IBkids, DM->IBnazn, DM->IBQuery})
        d->Close();
    exec("delete from KIDS");
    exec("delete from NAZN");
    exec("delete from KADR");
    DM->IBTrans->Commit();
}

// The same rows by plain inserts: the card as the rules leave it (its post the latest
// appointment's), then its appointments and children.
void insertRaw(const std::vector<TGenEmployee>& People) {
    DM->IBTrans->EnsureStarted();
    TIBSQL kadr(DM->Database, DM->IBTrans), nazn(DM->Database, DM->IBTrans),
        kids(DM->Database, DM->IBTrans);
    kadr.Prepare(QStringLiteral(
        "insert into KADR (TAB, FAMILY, NAME, PATR, SEX, BDATE, BPLACE, TEL, ADRHOME, PASP, "
        "KODP_2, KODG_2, CPROF, KAT, EDUC, STATFAM, WWORK, ENDEND, WHYLEAVE, OKLAD, NAPR, "
        "V_UCHET) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    nazn.Prepare(QStringLiteral("insert into NAZN (TAB2, NAZ_DATE, KODP_4, CPROF_3, ROZ, KAT, "
                                "OKLAD, NAK_N, NAK_D) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    kids.Prepare(QStringLiteral(
        "insert into KIDS (KID_TAB, KID_NAME, KID_SEX, KID_DAT) values (?, ?, ?, ?)"));
    for (const TGenEmployee& e : People) {
        const TGenAppointment& last = e.Appointments.back();
        std::vector<TIBParamValue> p = personParams(e);
        p.insert(p.end(),
                 {number(last.Subdivision), number(e.Group, true), text(last.Position),
                  text(last.Category), text(e.Education), text(e.FamilyStatus), date(e.HireDate),
                  date(e.DismissalDate), text(e.DismissalReason), val(Variant(last.Salary)),
                  text(e.Line), number(e.Military.Registration)});
        kadr.BindParams(p);
        kadr.ExecQuery();
        for (const TGenAppointment& a : e.Appointments) {
            nazn.BindParams({text(e.Tab), date(a.Date), number(a.Subdivision), text(a.Position),
                             text(a.Rank), text(a.Category), val(Variant(a.Salary)),
                             text(a.OrderNo), date(a.OrderDate)});
            nazn.ExecQuery();
        }
        for (const TGenChild& c : e.Children) {
            kids.BindParams({text(e.Tab), text(c.Name), text(c.Sex), date(c.BirthDate)});
            kids.ExecQuery();
        }
    }
    DM->IBTrans->CommitRetaining();
}

void BM_FillEmployees(benchmark::State& State) {
    const int rows = rowsWanted();
    TEmployeeGenerator gen(1, Today);
    const std::vector<TGenEmployee> people = gen.Employees(rows);
    const TGenDirectories dirs = TEmployeeGenerator::Directories();
    double ours = 0, raw = 0, oursCpu = 0, rawCpu = 0;
    for (auto _ : State) {
        State.PauseTiming();
        emptyEmployees();
        State.ResumeTiming();
        auto start = Clock::now();
        double cpu = threadCpu();
        const TFillCounts n = FillDatabase(dirs, people);
        ours += secondsSince(start);
        oursCpu += threadCpu() - cpu;
        if (n.Employees != rows) {
            State.SkipWithError("not every employee went in");
            return;
        }
        State.PauseTiming();
        emptyEmployees();
        start = Clock::now();
        cpu = threadCpu();
        insertRaw(people);
        raw += secondsSince(start);
        rawCpu += threadCpu() - cpu;
        State.ResumeTiming();
    }
    const double n = double(State.iterations());
    State.counters["employees"] = rows;
    State.counters["ours_s"] = ours / n;
    State.counters["raw_s"] = raw / n;
    State.counters["employees_per_s"] = rows * n / ours;
    State.counters["x_raw"] = ours / raw;
    State.counters["employees_per_cpu_s"] = rows * n / oursCpu;
    State.counters["x_raw_cpu"] = oursCpu / rawCpu;
}
BENCHMARK(BM_FillEmployees)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("KADRION_CONFIG_DIR", dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    TScriptedInteraction quiet;
    TUserInteractionSwap swap(&quiet);
    if (PrepareFirstRun() != frDatabaseMade) return 1;
    LoadSettings();
    TDM dm(nullptr);
    if (!ConnectDatabase()) return 1;
    // the directories once, as the first fill writes them
    FillDatabase(TEmployeeGenerator::Directories(), {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& a : quiet.Asked)
        std::fprintf(stderr, "bench_filldb: asked: %s\n", qPrintable(a.Text));
    DisconnectDatabase();
    return 0;
}
