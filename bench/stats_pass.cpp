// The staff statistics' pass ("Таблиця 1": 400 count cells over the staff working on a date)
// over 99,999 generated employees (KADRION_BENCH_ROWS overrides the count), in the embedded
// database, against two baselines in the same process and the same run, through the client
// library's C API on an attachment of their own:
//
//   raw_fetch   the pass's own statement executed and every row fetched, nothing more (the
//               least any program reading those rows must wait for). Target: x_raw_fetch at
//               most 1.2 (x_raw_fetch_median: the middle of the iterations' ratios).
//   group_by    one GROUP BY computing the same counts (line of work, category, sex, education
//               and age band of every employee working on the date), every group fetched.
//
// Each iteration times the three one after the other, taking turns at going first, so they
// see the same machine load; x_*_cpu compare the calling thread's processor time (the embedded
// engine works in the thread that calls it).
#include "Age.h"
#include "BenchClock.h"
#include "Age.h"
#include "DMUnit.h"
#include "Dialogs.h"
#include "EmployeeGen.h"
#include "RawFetch.h"
#include "Schema.h"
#include "StaffStats.h"
#include "varer.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ibase.h>
#include <vector>

namespace {

const QString Day = QStringLiteral("01.12.2026");

struct Env {
    QTemporaryDir dir;
    QTemporaryDir lockDir{QDir::tempPath() + QStringLiteral("/kadrion-fblock-XXXXXX")};
    QString path;
    std::unique_ptr<TDM> dm;
    TRawConnection raw;
};
Env* env = nullptr;

// Facts the generator does not give (line of work, military registration, pensions) are drawn
// with its own random numbers, so the same run gives the same data.
void fill(int Rows) {
    TEmployeeGenerator gen(7);
    const char* naprs[] = {
        "тех. експлуатація",    "фінанси",         "економіка",       "марк. та прод.послуг",
        "план. та будівництво", "кадрові питання", "правові питання", ""};
    const char* sostavs[] = {"", "офіцери", "солдати", "сержанти", "прапорщики"};
    TIBQuery q(nullptr);
    q.SetDatabase(DM->Database);
    q.GetSQL()->SetText(QStringLiteral(
        "insert into KADR (TAB, FAMILY, NAME, PATR, SEX, BDATE, KAT, EDUC, NAPR, CPROF, ROZRAD, "
        "WWORK, ENDEND, WHYWHY, PENS, PENSP, V_UCHET, V_OFF, V_SOSTAV, V_SPO, V_PRIZ) values "
        "(:TAB, :FAMILY, :NAME, :PATR, :SEX, :BDATE, :KAT, :EDUC, :NAPR, :CPROF, :ROZRAD, "
        ":WWORK, :ENDEND, :WHYWHY, :PENS, :PENSP, :V_UCHET, :V_OFF, :V_SOSTAV, :V_SPO, :V_PRIZ)"));
    q.Prepare();
    auto text = [&](const char* Name, const QString& V) {
        if (V.isEmpty())
            q.ParamByName(QLatin1String(Name))->Clear();
        else
            q.ParamByName(QLatin1String(Name))->SetAsString(V);
    };
    auto date = [&](const char* Name, TDateTime V) {
        if (V == 0)
            q.ParamByName(QLatin1String(Name))->Clear();
        else
            q.ParamByName(QLatin1String(Name))->SetValue(Variant::FromDate(V));
    };
    for (int i = 1; i <= Rows; ++i) {
        const TGenEmployee e = gen.Next(i);
        text("TAB", e.Tab);
        text("FAMILY", e.Family);
        text("NAME", e.Name);
        text("PATR", e.Patronymic);
        text("SEX", e.Sex);
        date("BDATE", e.BirthDate);
        text("KAT", e.Category);
        text("EDUC", e.Education);
        text("NAPR", QString::fromUtf8(naprs[gen.Uniform(0, 7)]));
        text("CPROF", e.Position);
        text("ROZRAD", QString::number(gen.Uniform(0, 7)));
        date("WWORK", e.HireDate);
        date("ENDEND", e.DismissalDate);
        text("WHYWHY", e.DismissalReason);
        q.ParamByName(QStringLiteral("PENS"))->SetAsInteger(gen.Uniform(0, 9) == 0);
        text("PENSP", gen.Uniform(0, 9) == 0 ? QStringLiteral("За віком") : QString());
        q.ParamByName(QStringLiteral("V_UCHET"))->SetAsInteger(gen.Uniform(0, 2));
        q.ParamByName(QStringLiteral("V_OFF"))->SetAsInteger(gen.Uniform(0, 5) == 0);
        text("V_SOSTAV", QString::fromUtf8(sostavs[gen.Uniform(0, 4)]));
        text("V_SPO", gen.Uniform(0, 3) == 0 ? QStringLiteral("спецоблік") : QString());
        q.ParamByName(QStringLiteral("V_PRIZ"))->SetAsInteger(gen.Uniform(0, 20) == 0);
        q.ExecSQL();
    }
    DM->IBTrans->Commit();
}

// The same counts in one GROUP BY: every cell of the table is a sum over these groups.
QString groupBy() {
    const QString d = QStringLiteral("DATE '2026-12-01'");
    const QString age = QStringLiteral("(2026 - EXTRACT(YEAR FROM BDATE) - IIF(EXTRACT(MONTH FROM "
                                       "BDATE) * 100 + EXTRACT(DAY FROM BDATE) > 1201, 1, 0))");
    return QStringLiteral(
               "SELECT LINE, KAT, SEX, ED, BAND, COUNT(*) FROM (SELECT "
               "CASE WHEN NAPR IN ('фінанси', 'економіка') THEN 1 WHEN NAPR IN ("
               "'тех. експлуатація', 'марк. та прод.послуг', 'план. та будівництво', "
               "'кадрові питання', 'правові питання') THEN NAPR ELSE 0 END AS LINE, "
               "KAT, SEX, CASE WHEN EDUC = 'Повна вища' THEN 1 WHEN EDUC IN ('Неповна вища', "
               "'Базова вища') THEN 2 ELSE 0 END AS ED, "
               "CASE WHEN %1 IS NULL THEN 0 WHEN %1 <= 30 THEN 1 WHEN %1 <= 40 THEN 2 "
               "WHEN %1 <= 50 THEN 3 WHEN %1 <= 55 THEN 4 WHEN %1 <= 60 THEN 5 ELSE 6 END AS "
               "BAND FROM KADR WHERE (ENDEND IS NULL OR ENDEND >= %2) AND "
               "(WWORK IS NULL OR WWORK <= %2)) GROUP BY 1, 2, 3, 4, 5")
        .arg(age, d);
}

// Executes Sql and fetches every row; the number of rows.
[[gnu::noinline]] int rawFetchAll(const QByteArray& Sql) {
    RawStatement st(env->raw, Sql.constData());
    st.execute();
    int rows = 0;
    while (st.fetch())
        ++rows;
    st.close();
    return rows;
}

// The middle of a list of ratios.
double median(std::vector<double> V) {
    std::sort(V.begin(), V.end());
    const size_t m = V.size() / 2;
    return V.size() % 2 ? V[m] : (V[m - 1] + V[m]) / 2;
}

void BM_StaffTablePass(benchmark::State& State) {
    // the three sides: the pass, the raw fetch of its statement, the GROUP BY
    double wall[3] = {}, cpu[3] = {};
    std::vector<double> ratios;
    TCountMatrix m;
    const TDateTime day = StrToDate(Day);
    const QByteArray passSql = StaffPassStatement(WorkingAtFilter(day)).join(u'\n').toUtf8();
    const QByteArray groupSql = groupBy().toUtf8();
    int fetched = 0, groups = 0;
    int first = 0;
    for (auto _ : State) {
        double w[3] = {};
        auto timed = [&](int Side) {
            const auto start = std::chrono::steady_clock::now();
            const double c = threadCpu();
            switch (Side) {
            case 0:
                m.Clear(400);
                StaffPass(WorkingAtFilter(day), day,
                          [&m](const TStaffFacts& F, int Age) { TallyTable1(m, F, Age); });
                break;
            case 1:
                fetched = rawFetchAll(passSql);
                break;
            default:
                groups = rawFetchAll(groupSql);
                break;
            }
            w[Side] = secondsSince(start);
            wall[Side] += w[Side];
            cpu[Side] += threadCpu() - c;
        };
        for (int i = 0; i < 3; ++i)
            timed((first + i) % 3);
        first = (first + 1) % 3;
        State.SetIterationTime(w[0]);
        ratios.push_back(w[0] / w[1]);
    }
    if (fetched != m[1]) {
        std::fprintf(stderr, "the raw fetch read %d rows where the pass counted %d\n", fetched,
                     m[1]);
        std::exit(1);
    }
    const double n = double(State.iterations());
    State.counters["staff_on_date"] = m[1];
    State.counters["groups"] = groups;
    State.counters["pass_ms"] = 1000 * wall[0] / n;
    State.counters["raw_fetch_ms"] = 1000 * wall[1] / n;
    State.counters["group_by_ms"] = 1000 * wall[2] / n;
    State.counters["x_raw_fetch"] = wall[0] / wall[1];
    State.counters["x_raw_fetch_median"] = median(ratios);
    State.counters["x_raw_fetch_cpu"] = cpu[0] / cpu[1];
    State.counters["x_group_by"] = wall[0] / wall[2];
    State.counters["x_group_by_cpu"] = cpu[0] / cpu[2];
}
BENCHMARK(BM_StaffTablePass)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Application->Initialize();
    Env e;
    env = &e;
    qputenv("FIREBIRD_LOCK", QFile::encodeName(e.lockDir.path()));
    qputenv("KADRION_CONFIG_DIR", e.dir.path().toUtf8());
    e.path = e.dir.filePath(QStringLiteral("stats.fdb"));
    TScriptedInteraction quiet;
    TUserInteractionSwap swap(&quiet);
    e.dm = std::make_unique<TDM>(nullptr);
    DM = e.dm.get();
    DM->Database->SetDatabaseName(e.path);
    CreateNewBase();
    int rows = 99999;
    if (const int r = qEnvironmentVariableIntValue("KADRION_BENCH_ROWS"); r > 0)
        rows = std::min(r, 99999);
    std::fprintf(stderr, "filling %d employees...\n", rows);
    fill(rows);
    // the application's kind of transaction, read-write
    e.raw.attach(e.path, "SYSDBA", "quartzfen", false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    e.raw.detach();
    e.dm.reset();
    DM = nullptr;
    fb_shutdown(0, fb_shutrsn_app_stopped);
    return 0;
}
