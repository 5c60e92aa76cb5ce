// A save's cost against the rows the list holds: one change saved through the query dataset
// with cached updates and an update object (as the data module saves every post and delete), in
// lists of 1,000, 10,000 and 100,000 rows read whole, against the same statement run straight
// through the client library in the same run (embedded engine, WIN1251).
//
// The table: a key, a name and a number; the list: "select * from SAVES where K < :N order by
// K", every row fetched (as after going to its end). The update statements are the data
// module's: the row found by its key and every column as read.
//
//   Save/0  modify: a row in the middle of the list edited, posted and applied
//   Save/1  insert and delete: a row inserted in the middle and applied, then deleted and
//           applied (two saves)
//
// Each iteration runs the raw statement first, then ours, each on a row of its own spread over
// the list (a new one each time, so neither side meets the versions it left); the commit that
// follows every save is the same for both and is left out of the times. us_save is ours per
// save, x_raw ours over the raw statement's time, us_commit the commit after a change (for
// scale: what a save costs whole is the change and its commit). At the end, for each kind, the cost
// at 100,000 rows over the cost at 1,000 and x_raw at both (target: the same cost, a save
// independent of the rows held).
//
//   Refresh/100000  a whole refresh standing on the last row against opening the list and
//                   going to its last row: x_open (target: about 1, the list's own speed)
#include "BenchClock.h"
#include "BenchDatabase.h"
#include "IBDatabase.h"
#include "IBQuery.h"
#include "IBSQL.h"
#include "IBUpdateSQL.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Largest = 100000;
constexpr int Step = 10; // keys K = 10, 20, ...: room for a row inserted between two

struct Env {
    QTemporaryDir dir;
    TComponent owner{nullptr};
    TIBDatabase* db = nullptr;
    TIBTransaction* tr = nullptr;
};
Env* env = nullptr;

// the cost per save, by kind and list size, for the summary
std::map<int, std::map<int, std::pair<double, double>>> costs; // us per save, x_raw
// V of the rows the raw side has changed, as it has set them (the lists share the rows)
std::map<int, int> rawValues;

TIBParamValue value(const Variant& V) {
    TIBParamValue p;
    p.IsNull = false;
    p.Value = V;
    return p;
}

void run(const char* Sql) {
    TIBSQL s(env->db, env->tr);
    s.Prepare(QString::fromLatin1(Sql));
    s.ExecQuery();
}

void setUp() {
    env = new Env;
    env->db = new TIBDatabase(&env->owner);
    env->tr = new TIBTransaction(&env->owner);
    env->db->SetDefaultTransaction(env->tr);
    env->tr->GetParams()->AddStrings({QStringLiteral("read_committed"),
                                      QStringLiteral("rec_version"), QStringLiteral("nowait")});
    env->db->SetDatabaseName(env->dir.filePath(QStringLiteral("save.fdb")));
    CreateBenchDatabase(env->db);
    run("CREATE TABLE SAVES (K INTEGER NOT NULL PRIMARY KEY, "
        "NAME VARCHAR(40) CHARACTER SET WIN1251 COLLATE PXW_CYRL, V INTEGER)");
    env->tr->Commit();
    TIBSQL ins(env->db, env->tr);
    ins.Prepare(QStringLiteral("insert into SAVES values (?, ?, ?)"));
    for (int i = 1; i <= Largest; ++i) {
        ins.BindParams({value(i * Step), value(QStringLiteral("Працівник %1").arg(i)), value(i)});
        ins.ExecQuery();
    }
    env->tr->Commit();
}

void tearDown() {
    env->db->Close();
    delete env;
    env = nullptr;
}

// The list of the first Rows rows, read whole, with the data module's way of saving.
struct List {
    explicit List(int Rows) {
        upd = new TIBUpdateSQL(&owner);
        upd->GetModifySQL()->SetText(
            QStringLiteral("update SAVES set K = :K, NAME = :NAME, V = :V where K = :OLD_K and "
                           "(NAME IS NOT DISTINCT FROM :OLD_NAME) and "
                           "(V IS NOT DISTINCT FROM :OLD_V)"));
        upd->GetInsertSQL()->SetText(
            QStringLiteral("insert into SAVES (K, NAME, V) values (:K, :NAME, :V)"));
        upd->GetDeleteSQL()->SetText(QStringLiteral(
            "delete from SAVES where K = :OLD_K and (NAME IS NOT DISTINCT FROM :OLD_NAME) and "
            "(V IS NOT DISTINCT FROM :OLD_V)"));
        upd->GetRefreshSQL()->SetText(QStringLiteral("select * from SAVES where K = :K"));
        q = new TIBQuery(&owner);
        q->SetDatabase(env->db);
        q->SetCachedUpdates(true);
        q->SetUpdateObject(upd);
        q->GetSQL()->SetText(QStringLiteral("select * from SAVES where K <= :N order by K"));
        q->ParamByName(QStringLiteral("N"))->SetAsInteger(Rows * Step);
        q->Open();
        q->FetchAll();
    }
    TComponent owner{nullptr};
    TIBUpdateSQL* upd;
    TIBQuery* q;
};

// The raw side: the same statements, prepared once.
struct Raw {
    Raw() : modify(env->db, env->tr), insert(env->db, env->tr), remove(env->db, env->tr) {
        modify.Prepare(
            QStringLiteral("update SAVES set K = ?, NAME = ?, V = ? where K = ? and "
                           "(NAME IS NOT DISTINCT FROM ?) and (V IS NOT DISTINCT FROM ?)"));
        insert.Prepare(QStringLiteral("insert into SAVES (K, NAME, V) values (?, ?, ?)"));
        remove.Prepare(
            QStringLiteral("delete from SAVES where K = ? and "
                           "(NAME IS NOT DISTINCT FROM ?) and (V IS NOT DISTINCT FROM ?)"));
    }
    TIBSQL modify, insert, remove;
};

void BM_Save(benchmark::State& State) {
    const int kind = int(State.range(0));
    const int rows = int(State.range(1));
    List list(rows);
    Raw raw;
    TIBQuery* q = list.q;
    TField* k = q->FieldByName(QStringLiteral("K"));
    TField* name = q->FieldByName(QStringLiteral("NAME"));
    TField* v = q->FieldByName(QStringLiteral("V"));
    double ours = 0, theirs = 0, commits = 0;
    int saves = 0;
    int turn = 0;
    for (auto _ : State) {
        // rows spread over the list, a new one each time: ours the odd ones, the raw side the
        // even ones after them
        const int mine = 2 * int((int64_t(turn) * 7919) % (rows / 2)) + 1; // its number
        const int other = mine + 1;
        const int otherKey = other * Step;
        ++turn;
        if (kind == 0) {
            const QString otherName = QStringLiteral("Працівник %1").arg(other);
            const int was = rawValues.count(other) ? rawValues[other] : other;
            auto t = Clock::now();
            raw.modify.BindParams({value(otherKey), value(otherName), value(was + 1),
                                   value(otherKey), value(otherName), value(was)});
            raw.modify.ExecQuery();
            theirs += secondsSince(t);
            if (raw.modify.RowsAffected() != 1) State.SkipWithError("the raw change found no row");
            rawValues[other] = was + 1;
            env->tr->CommitRetaining();
            q->SetRecNo(mine);
            t = Clock::now();
            q->Edit();
            v->SetAsInteger(v->GetAsInteger() + 1);
            q->Post();
            q->ApplyUpdates();
            ours += secondsSince(t);
            t = Clock::now();
            env->tr->CommitRetaining();
            commits += secondsSince(t);
            ++saves;
        } else {
            // a row before each side's row, and gone again
            const int newKey = otherKey - 5;
            auto t = Clock::now();
            raw.insert.BindParams({value(newKey), value(QStringLiteral("Новий")), value(0)});
            raw.insert.ExecQuery();
            theirs += secondsSince(t);
            env->tr->CommitRetaining();
            t = Clock::now();
            raw.remove.BindParams({value(newKey), value(QStringLiteral("Новий")), value(0)});
            raw.remove.ExecQuery();
            theirs += secondsSince(t);
            env->tr->CommitRetaining();
            q->SetRecNo(mine);
            const int myKey = k->GetAsInteger() - 5;
            t = Clock::now();
            q->Insert();
            k->SetAsInteger(myKey);
            name->SetAsString(QStringLiteral("Новий"));
            v->SetAsInteger(0);
            q->Post();
            q->ApplyUpdates();
            ours += secondsSince(t);
            env->tr->CommitRetaining();
            t = Clock::now();
            q->Delete();
            q->ApplyUpdates();
            ours += secondsSince(t);
            env->tr->CommitRetaining();
            saves += 2;
        }
        State.SetIterationTime(ours + theirs);
    }
    if (q->RecordCount() != rows) State.SkipWithError("the list lost or gained rows");
    const double perSave = ours / saves * 1e6;
    State.counters["us_save"] = perSave;
    State.counters["us_raw"] = theirs / saves * 1e6;
    State.counters["x_raw"] = theirs > 0 ? ours / theirs : 0;
    if (kind == 0) State.counters["us_commit"] = commits / saves * 1e6;
    costs[kind][rows] = {perSave, theirs > 0 ? ours / theirs : 0};
}

// A whole refresh of the list standing on its last row (every row read again, the current
// one found by its key) against opening the list and going to its last row.
void BM_Refresh(benchmark::State& State) {
    const int rows = int(State.range(0));
    List list(rows);
    TIBQuery* q = list.q;
    q->SetRefreshAlwaysWhole(true);
    double ours = 0, theirs = 0;
    for (auto _ : State) {
        auto t = Clock::now();
        q->Close();
        q->Open();
        q->Last();
        theirs += secondsSince(t);
        t = Clock::now();
        q->Refresh();
        ours += secondsSince(t);
        if (q->GetRecNo() != rows) State.SkipWithError("the refresh left the last row");
        State.SetIterationTime(ours + theirs);
    }
    State.counters["ms_refresh"] = ours / double(State.iterations()) * 1e3;
    State.counters["ms_open_last"] = theirs / double(State.iterations()) * 1e3;
    State.counters["x_open"] = theirs > 0 ? ours / theirs : 0;
}

} // namespace

BENCHMARK(BM_Refresh)->Arg(Largest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Save)
    ->ArgsProduct({{0, 1}, {1000, 10000, Largest}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2000);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QCoreApplication app(argc, argv); // the benchmark's own arguments taken out first
    setUp();
    benchmark::RunSpecifiedBenchmarks();
    // the cost against the rows held, by kind of change
    for (const auto& [kind, bySize] : costs) {
        const auto small = bySize.find(1000), large = bySize.find(Largest);
        if (small == bySize.end() || large == bySize.end() || small->second.first <= 0) continue;
        std::printf("%s: at %d rows a save costs %.2f times one at 1000 (%.1f us / %.1f us); "
                    "x_raw %.2f at %d, %.2f at 1000\n",
                    kind == 0 ? "modify" : "insert+delete", Largest,
                    large->second.first / small->second.first, large->second.first,
                    small->second.first, large->second.second, Largest, small->second.second);
    }
    tearDown();
    benchmark::Shutdown();
    return 0;
}
