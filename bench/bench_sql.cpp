// Reading a Firebird table through the query dataset, against the client library's own C API
// and against Qt's QIBASE driver, all in one run on one database (embedded engine, WIN1251).
//
// The table has the employee table's shape: 32 columns (text, integers, dates, a NUMERIC
// salary), 100,000 generated employees (KADRION_BENCH_ROWS overrides the count).
//
// The full fetches run each side in a fresh process of its own (this program started again
// with --fetch), the raw C API and the contender taking turns at going first: a fetch in a
// process that fetched before finds the heap and the engine's memory as the other side left
// them, which slowed whichever side went second. Every other timed iteration runs the raw C API
// first and then the contender in this process, so both see the same machine load. x_raw is
// the contender's total time over the raw API's total over the iterations (x_raw_cpu the same
// from the processor time; for the full fetches x_raw_min, x_raw_median and x_raw_max give the
// iterations' own ratios). Memory is what the rows add to the process's resident set
// (/proc/self/statm, read after the allocator has given back the memory it holds free): from
// before the query opens to after its last row is read (for the full fetches, less what the
// raw API's process added: the engine's page cache, which fills alike on both sides).
//
//   FullFetch/ours       TIBQuery: Open, every field of every row read with AsString (target 1.3)
//   FullFetch/qt_fwd     QSqlQuery forward-only, every value toString()
//   FullFetch/qt_scroll  QSqlQuery scrollable (the rows it caches), every value toString()
//   First30/...          opening the query and reading only its first 30 rows, in this process
//   RowCalls             RecordCount and RecNo at 1,000 and at all rows (x_small: no growth)
//   FieldSetup           opening a select of N columns, per column, against the raw prepare;
//                        fields_us_column: an in-memory dataset of N fields opened, per column
//   Moves/0              MoveBy(+30) and MoveBy(-30) in turn in the middle of all the rows
//                        fetched, the dataset's own window of one record: us_move (target: as
//                        fast as before rows were packed, 2.0-2.1 us on a quiet machine)
//   Moves/1              Locate of the last row's number over all the rows fetched: ms_locate
//                        (target 10 ms); x_qt against Qt's scrollable QSqlQuery holding the
//                        same rows, walked from its first for the same number (ms_qt)
#include "BenchClock.h"
#include "BenchDatabase.h"
#include "CodePages.h"
#include "EmployeeGen.h"
#include "IBDatabase.h"
#include "IBQuery.h"
#include "IBSQL.h"
#include "MemDS.h"
#include "ParamValues.h"
#include "RawFetch.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <malloc.h>
#include <unistd.h>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

size_t residentBytes() {
    // what the allocators hold free goes back first
    malloc_trim(0);
    TIBCustomDataSet::ReleaseKeptBlocks();
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? size_t(fields[1].toULongLong()) * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

const char User[] = "SYSDBA";
const char Password[] = "quartzfen";

struct Env {
    QString path;
    int rows = 100000;
    TComponent owner{nullptr};
    TIBDatabase* db = nullptr;
    TIBTransaction* tr = nullptr;
    // The raw API's own attachment and transaction.
    TRawConnection raw;
};

Env* env = nullptr;

// Every side's attachment in this process, made and dropped (see the end of the file).
void attachAll();
void detachAll();

// ---- the table ------------------------------------------------------------------------------

const char CreateTable[] = "CREATE TABLE EMP ("
                           "TAB VARCHAR(6) NOT NULL, FAMILY VARCHAR(20), NAME VARCHAR(20), "
                           "PATR VARCHAR(20), SEX VARCHAR(1), BDATE DATE, BPLACE VARCHAR(70), "
                           "TEL VARCHAR(10), ADRHOME VARCHAR(100), PASP VARCHAR(15), "
                           "KODP_2 INTEGER, KODG_2 INTEGER, CPROF VARCHAR(10), KAT VARCHAR(15), "
                           "EDUC VARCHAR(15), STATFAM VARCHAR(11), WWORK DATE, ENDDATE DATE, "
                           "WHYLEAVE VARCHAR(50), OKLAD NUMERIC(15,2), WORK_MES INTEGER, "
                           "V_UCHET SMALLINT, DATCHILD DATE, MEMBFAM VARCHAR(100), "
                           "NAZ_DATE DATE, ROZ VARCHAR(10), NAK_N VARCHAR(10), NAK_DATE DATE, "
                           "LPWORK VARCHAR(50), NAMEHSHC VARCHAR(70), ID VARCHAR(10), "
                           "POLEADD VARCHAR(100))";
constexpr int Columns = 32;

std::vector<TIBParamValue> rowValues(const TGenEmployee& e, TDateTime today) {
    std::vector<TIBParamValue> v;
    QString kids;
    for (const TGenChild& c : e.Children)
        kids += (kids.isEmpty() ? QString() : QStringLiteral(", ")) + c.Name;
    const TGenAppointment* last = e.Appointments.empty() ? nullptr : &e.Appointments.back();
    TDateTime end = e.DismissalDate != 0 ? e.DismissalDate : today;
    int months = int((end - e.HireDate) / 30.4);
    bool higher = e.Education.contains(QStringLiteral("вища"));
    v = personParams(e);
    appendPostParams(v, e);
    v.insert(v.end(),
             {number(months), number(int(e.Children.size())),
              date(e.Children.empty() ? 0 : e.Children.front().BirthDate), text(kids.left(100)),
              date(last ? last->Date : 0), text(last ? last->Rank : QString()),
              text(last ? last->OrderNo : QString()), date(last ? last->OrderDate : 0),
              text(e.Tab.endsWith(u'7') ? QStringLiteral("ТОВ «Будівельник»") : QString()),
              text(higher ? QStringLiteral("Київський національний університет") : QString()),
              text(e.Passport.right(6) + e.Tab.right(4)), TIBParamValue()});
    return v;
}

void createDatabase() {
    CreateBenchDatabase(env->db);
    {
        TIBSQL ddl(env->db, env->tr);
        ddl.Prepare(QString::fromLatin1(CreateTable));
        ddl.ExecQuery();
    }
    env->tr->Commit();
    TIBSQL ins(env->db, env->tr);
    QString marks = QStringLiteral("?");
    for (int i = 1; i < Columns; ++i)
        marks += QStringLiteral(",?");
    ins.Prepare(QStringLiteral("INSERT INTO EMP VALUES (") + marks + u')');
    const TDateTime today = EncodeDate(2026, 12, 1);
    TEmployeeGenerator gen(17, today);
    for (int i = 1; i <= env->rows; ++i) {
        ins.BindParams(rowValues(gen.Next(i), today));
        ins.ExecQuery();
    }
    env->tr->Commit();
}

// A checksum of the texts read, so every contender does the same work and a wrong reader
// shows up as a different sum.
struct Sum {
    uint64_t chars = 0;
    uint64_t first = 0;
    void add(const QString& s) {
        chars += uint64_t(s.size());
        if (!s.isEmpty()) first += s.at(s.size() - 1).unicode();
    }
};

[[gnu::noinline]] Sum rawRead(const char* sql, int limit) {
    Sum sum;
    RawStatement s(env->raw, sql);
    s.execute();
    for (int r = 0; r < limit && s.fetch(); ++r)
        for (int i = 0; i < s.out->sqld; ++i)
            sum.add(s.text(i));
    s.close();
    return sum;
}

// ---- the query dataset ----------------------------------------------------------------------

// Held, when given, receives what the rows added to the resident set (an untimed run: the
// allocator's trim and the read of the counters take time of their own).
[[gnu::noinline]] Sum oursRead(const QString& sql, int limit, size_t* Held = nullptr) {
    Sum sum;
    TIBQuery q(nullptr);
    q.SetDatabase(env->db);
    q.GetSQL()->SetText(sql);
    size_t before = Held ? residentBytes() : 0;
    q.Open();
    std::vector<TField*> fields;
    for (int i = 0; i < q.GetFieldCount(); ++i)
        fields.push_back(q.Fields(i));
    // the first row comes with Open; no row past the last one asked for is fetched
    for (int n = 0; n < limit && !q.Eof(); ++n) {
        if (n > 0) {
            q.Next();
            if (q.Eof()) break;
        }
        for (TField* f : fields)
            sum.add(f->GetAsString());
    }
    if (Held) {
        size_t after = residentBytes();
        *Held = after > before ? after - before : 0;
    }
    q.Close();
    return sum;
}

// The first value where the dataset and the raw API disagree, for the error message.
std::string firstDifference() {
    RawStatement s(env->raw, "SELECT * FROM EMP");
    s.execute();
    TIBQuery q(nullptr);
    q.SetDatabase(env->db);
    q.GetSQL()->SetText(QStringLiteral("SELECT * FROM EMP"));
    q.Open();
    std::string out;
    for (int row = 1; out.empty() && !q.Eof() && s.fetch(); ++row, q.Next())
        for (int i = 0; i < s.out->sqld && out.empty(); ++i)
            if (s.text(i) != q.Fields(i)->GetAsString())
                out = QStringLiteral("row %1, %2: raw '%3', ours '%4'")
                          .arg(row)
                          .arg(q.Fields(i)->GetFieldName(), s.text(i), q.Fields(i)->GetAsString())
                          .toStdString();
    s.close();
    return out;
}

// ---- Qt's QIBASE driver ---------------------------------------------------------------------

QSqlDatabase qtDb() {
    return QSqlDatabase::database(QStringLiteral("bench"));
}

Sum qtRead(const QString& sql, int limit, bool forwardOnly, size_t* Held = nullptr) {
    Sum sum;
    size_t before = Held ? residentBytes() : 0;
    {
        QSqlQuery q(qtDb());
        q.setForwardOnly(forwardOnly);
        if (!q.exec(sql)) {
            std::fprintf(stderr, "QIBASE: %s\n", qPrintable(q.lastError().text()));
            std::abort();
        }
        int columns = q.record().count();
        for (int n = 0; n < limit && q.next(); ++n)
            for (int i = 0; i < columns; ++i)
                sum.add(q.value(i).toString());
        if (Held) {
            size_t after = residentBytes();
            *Held = after > before ? after - before : 0;
        }
    }
    qtDb().commit();
    return sum;
}

// ---- benchmarks -----------------------------------------------------------------------------

enum Contender { Ours, QtForward, QtScroll };
const char* const ContenderNames[] = {"ours (TIBQuery)", "QSqlQuery QIBASE forward-only",
                                      "QSqlQuery QIBASE scrollable"};

void BM_First30(benchmark::State& state) {
    auto who = Contender(state.range(0));
    state.SetLabel(ContenderNames[who]);
    const QString sql = QStringLiteral("SELECT * FROM EMP");
    double raw = 0, mine = 0, rawCpu = 0, mineCpu = 0;
    Sum rawSum, mineSum;
    for (auto _ : state) {
        auto start = Clock::now();
        double cpu = threadCpu();
        rawSum = rawRead("SELECT * FROM EMP", 30);
        raw += secondsSince(start);
        rawCpu += threadCpu() - cpu;
        start = Clock::now();
        cpu = threadCpu();
        mineSum = who == Ours ? oursRead(sql, 30) : qtRead(sql, 30, who == QtForward);
        double t = secondsSince(start);
        mineCpu += threadCpu() - cpu;
        mine += t;
        state.SetIterationTime(t);
    }
    state.counters["x_raw"] = mine / raw;
    state.counters["x_raw_cpu"] = mineCpu / rawCpu;
    state.counters["raw_ms"] = raw * 1000 / double(state.iterations());
    if (who == Ours && (rawSum.chars != mineSum.chars || rawSum.first != mineSum.first))
        state.SkipWithError(
            ("the dataset read other texts than the raw API: " + firstDifference()).c_str());
}

// ---- full fetches, each in a fresh process ----------------------------------------------------

// What one fetch in a fresh process measured: wall and processor seconds, the checksum of its
// texts and what the rows added to the resident set.
struct FetchRun {
    double wall = 0, cpu = 0;
    Sum sum;
    size_t held = 0;
};

const char* const FetchNames[] = {"ours", "qt_fwd", "qt_scroll", "raw"};
constexpr int Raw = 3;

// The child's side: one full fetch of Who, timed from before the query opens to after its last
// row is read (the resident set is read outside that time).
FetchRun fetchHere(int Who) {
    FetchRun run;
    const char sql[] = "SELECT * FROM EMP";
    const size_t before = residentBytes();
    const auto start = Clock::now();
    const double cpu = threadCpu();
    if (Who == Raw) {
        run.sum = rawRead(sql, INT32_MAX);
    } else if (Who == Ours) {
        TIBQuery q(nullptr);
        q.SetDatabase(env->db);
        q.GetSQL()->SetText(QString::fromLatin1(sql));
        q.Open();
        std::vector<TField*> fields;
        for (int i = 0; i < q.GetFieldCount(); ++i)
            fields.push_back(q.Fields(i));
        for (; !q.Eof(); q.Next())
            for (TField* f : fields)
                run.sum.add(f->GetAsString());
        run.wall = secondsSince(start);
        run.cpu = threadCpu() - cpu;
        const size_t after = residentBytes();
        run.held = after > before ? after - before : 0;
        q.Close();
        return run;
    } else {
        QSqlQuery q(qtDb());
        q.setForwardOnly(Who == QtForward);
        if (!q.exec(QString::fromLatin1(sql))) {
            std::fprintf(stderr, "QIBASE: %s\n", qPrintable(q.lastError().text()));
            std::abort();
        }
        const int columns = q.record().count();
        while (q.next())
            for (int i = 0; i < columns; ++i)
                run.sum.add(q.value(i).toString());
        run.wall = secondsSince(start);
        run.cpu = threadCpu() - cpu;
        const size_t after = residentBytes();
        run.held = after > before ? after - before : 0;
        return run;
    }
    run.wall = secondsSince(start);
    run.cpu = threadCpu() - cpu;
    const size_t after = residentBytes();
    run.held = after > before ? after - before : 0;
    return run;
}

// The parent's side: this program started again to fetch as Who, its figures read back.
FetchRun fetchInFreshProcess(int Who) {
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--fetch"), QString::fromLatin1(FetchNames[Who]), env->path});
    FetchRun run;
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "bench_sql --fetch %s failed: %s\n", FetchNames[Who],
                     p.readAllStandardError().constData());
        std::abort();
    }
    const QList<QByteArray> out = p.readAllStandardOutput().trimmed().split(' ');
    if (out.size() != 5) std::abort();
    run.wall = out[0].toDouble();
    run.cpu = out[1].toDouble();
    run.sum.chars = out[2].toULongLong();
    run.sum.first = out[3].toULongLong();
    run.held = size_t(out[4].toULongLong());
    return run;
}

void BM_FullFetch(benchmark::State& state) {
    auto who = Contender(state.range(0));
    state.SetLabel(ContenderNames[who]);
    // the embedded engine opens a database for one process at a time
    detachAll();
    double raw = 0, mine = 0, rawCpu = 0, mineCpu = 0;
    size_t held = 0;
    std::vector<double> ratios;
    bool same = true;
    int turn = 0;
    for (auto _ : state) {
        FetchRun r, m;
        if (turn++ % 2 == 0) {
            r = fetchInFreshProcess(Raw);
            m = fetchInFreshProcess(who);
        } else {
            m = fetchInFreshProcess(who);
            r = fetchInFreshProcess(Raw);
        }
        raw += r.wall;
        rawCpu += r.cpu;
        mine += m.wall;
        mineCpu += m.cpu;
        // what the rows add: the engine's own cache fills alike on both sides
        held = std::max(held, m.held > r.held ? m.held - r.held : 0);
        ratios.push_back(m.wall / r.wall);
        same = same && r.sum.chars == m.sum.chars && r.sum.first == m.sum.first;
        state.SetIterationTime(m.wall);
    }
    attachAll();
    std::sort(ratios.begin(), ratios.end());
    state.counters["x_raw"] = mine / raw;
    state.counters["x_raw_cpu"] = mineCpu / rawCpu;
    state.counters["x_raw_min"] = ratios.front();
    state.counters["x_raw_median"] = ratios[ratios.size() / 2];
    state.counters["x_raw_max"] = ratios.back();
    state.counters["raw_ms"] = raw * 1000 / double(state.iterations());
    state.counters["held_MiB"] = double(held) / (1024.0 * 1024.0);
    state.counters["bytes_row"] = double(held) / env->rows;
    // Our texts must be the raw API's texts (Qt writes dates its own way: not compared).
    if (who == Ours && !same)
        state.SkipWithError(
            ("the dataset read other texts than the raw API: " + firstDifference()).c_str());
}

// RecordCount and RecNo on a dataset holding all rows, against the same calls on one holding
// the first 1,000: x_small stays near 1 when neither walks the rows.
void BM_RowCalls(benchmark::State& state) {
    bool recNo = state.range(0) != 0;
    state.SetLabel(recNo ? "RecNo on the last row" : "RecordCount");
    TIBQuery small(nullptr), all(nullptr);
    small.SetDatabase(env->db);
    all.SetDatabase(env->db);
    small.GetSQL()->SetText(QStringLiteral("SELECT FIRST 1000 * FROM EMP"));
    all.GetSQL()->SetText(QStringLiteral("SELECT * FROM EMP"));
    small.Open();
    all.Open();
    small.Last();
    all.Last();
    constexpr int Calls = 1000;
    double tSmall = 0, tAll = 0;
    long sum = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int i = 0; i < Calls; ++i)
            sum += recNo ? small.GetRecNo() : small.GetRecordCount();
        tSmall += secondsSince(start);
        start = Clock::now();
        for (int i = 0; i < Calls; ++i)
            sum += recNo ? all.GetRecNo() : all.GetRecordCount();
        double t = secondsSince(start);
        tAll += t;
        state.SetIterationTime(t / Calls);
    }
    benchmark::DoNotOptimize(sum);
    double n = double(state.iterations()) * Calls;
    state.counters["ns_1000_rows"] = tSmall / n * 1e9;
    state.counters["ns_all_rows"] = tAll / n * 1e9;
    state.counters["x_small"] = tAll / tSmall;
}

// Moving through a query whose rows are all fetched (see the head of the file).
void BM_Moves(benchmark::State& state) {
    const bool locate = state.range(0) != 0;
    state.SetLabel(locate ? "Locate of the last number" : "MoveBy(+30), MoveBy(-30)");
    TIBQuery q(nullptr);
    q.SetDatabase(env->db);
    q.GetSQL()->SetText(QStringLiteral("SELECT * FROM EMP"));
    q.Open();
    q.Last();
    const Variant last(q.FieldByName(QStringLiteral("TAB"))->GetAsString());
    q.First();
    q.MoveBy(env->rows / 2);
    // the peer: Qt's scrollable query over the same rows, every row fetched and held
    QSqlQuery qt(qtDb());
    if (locate) {
        qt.setForwardOnly(false);
        if (!qt.exec(QStringLiteral("SELECT * FROM EMP")) || !qt.last()) {
            std::fprintf(stderr, "QIBASE: %s\n", qPrintable(qt.lastError().text()));
            std::abort();
        }
    }
    const QString key = last.AsString();
    constexpr int Moves = 10000;
    double total = 0, totalQt = 0;
    long done = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (locate) {
            done += q.Locate(QStringLiteral("TAB"), last, {}) ? 1 : 0;
        } else {
            for (int i = 0; i < Moves; ++i)
                done += q.MoveBy(i % 2 ? -30 : 30);
        }
        const double t = secondsSince(start);
        total += t;
        state.SetIterationTime(locate ? t : t / Moves);
        if (!locate) continue;
        q.First();
        start = Clock::now();
        for (bool on = qt.first(); on; on = qt.next())
            if (qt.value(0).toString() == key) {
                ++done;
                break;
            }
        totalQt += secondsSince(start);
    }
    benchmark::DoNotOptimize(done);
    const double n = double(state.iterations());
    if (locate) {
        state.counters["ms_locate"] = total / n * 1e3;
        state.counters["ms_qt"] = totalQt / n * 1e3;
        state.counters["x_qt"] = total / totalQt;
    } else {
        state.counters["us_move"] = total / n / Moves * 1e6;
    }
    if (locate) {
        qt.finish();
        qtDb().commit();
    }
}

// Opening a select of N integer columns (no rows to speak of): our open against the raw
// prepare and describe of the same statement; per-column times that stay flat as N grows
// show the set-up is linear.
void BM_FieldSetup(benchmark::State& state) {
    int n = int(state.range(0));
    QString sql = QStringLiteral("SELECT ");
    for (int i = 1; i <= n; ++i)
        sql += QStringLiteral("%1 AS C%2%3").arg(i).arg(i).arg(i < n ? QStringLiteral(", ") : "");
    sql += QStringLiteral(" FROM RDB$DATABASE");
    QByteArray raw = sql.toLatin1();
    double tRaw = 0, tOurs = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            RawStatement s(env->raw, raw.constData());
            s.execute();
            s.fetch();
            s.close();
        }
        tRaw += secondsSince(start);
        start = Clock::now();
        {
            TIBQuery q(nullptr);
            q.SetDatabase(env->db);
            q.GetSQL()->SetText(sql);
            q.Open();
            benchmark::DoNotOptimize(q.Fields(n - 1)->GetAsString());
            q.Close();
        }
        double t = secondsSince(start);
        tOurs += t;
        state.SetIterationTime(t);
    }
    // The fields alone, without the server: an in-memory dataset of n definitions opened and
    // closed (definitions, fields, binding, buffers), per column.
    auto start = Clock::now();
    constexpr int Rounds = 20;
    for (int round = 0; round < Rounds; ++round) {
        TMemDataSet m(nullptr);
        for (int i = 1; i <= n; ++i)
            m.GetFieldDefs()->Add(QStringLiteral("C%1").arg(i), ftInteger);
        m.Open();
        m.Close();
    }
    double it = double(state.iterations());
    state.counters["us_column"] = tOurs / it / n * 1e6;
    state.counters["raw_us_column"] = tRaw / it / n * 1e6;
    state.counters["x_raw"] = tOurs / tRaw;
    state.counters["fields_us_column"] = secondsSince(start) / Rounds / n * 1e6;
}

// The environment over the database at Path: the dataset's database and transaction, not yet
// attached.
void makeEnv(const QString& Path) {
    env = new Env;
    if (qEnvironmentVariableIsSet("KADRION_BENCH_ROWS"))
        env->rows = qEnvironmentVariableIntValue("KADRION_BENCH_ROWS");
    env->path = Path;
    env->db = new TIBDatabase(&env->owner);
    env->tr = new TIBTransaction(&env->owner);
    env->db->SetDefaultTransaction(env->tr);
    env->tr->GetParams()->AddStrings({QStringLiteral("read_committed"),
                                      QStringLiteral("rec_version"), QStringLiteral("nowait")});
    env->db->SetDatabaseName(env->path);
}

void openOurs() {
    env->db->GetParams()->Clear();
    env->db->GetParams()->AddStrings({QStringLiteral("user_name=SYSDBA"),
                                      QStringLiteral("password=quartzfen"),
                                      QStringLiteral("lc_ctype=WIN1251")});
    env->db->Open();
}

void openQt() {
    QSqlDatabase q = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("bench"));
    q.setDatabaseName(env->path);
    q.setUserName(QString::fromLatin1(User));
    q.setPassword(QString::fromLatin1(Password));
    // Qt decodes UTF-8 text itself: the server translates WIN1251 for it.
    q.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!q.open()) {
        std::fprintf(stderr, "QIBASE: %s\n", qPrintable(q.lastError().text()));
        std::abort();
    }
}

// Every side's attachment, for the benchmarks that run in this process.
void attachAll() {
    if (!env->db->GetConnected()) openOurs();
    env->raw.attach(env->path, User, Password);
    openQt();
}

void detachAll() {
    QSqlDatabase::database(QStringLiteral("bench")).close();
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    env->raw.detach();
    env->db->Close();
}

void setUp() {
    // the engine's lock files of this run, which the fetching processes share
    static QTemporaryDir lockDir(QDir::tempPath() + QStringLiteral("/kadrion-fblock-XXXXXX"));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lockDir.path()));
    // KADRION_BENCH_DB names a database kept for later runs (made when missing), for profiling
    // one side alone with --fetch
    static QTemporaryDir dir;
    const QString kept = qEnvironmentVariable("KADRION_BENCH_DB");
    makeEnv(kept.isEmpty() ? dir.filePath(QStringLiteral("bench.fdb")) : kept);
    if (kept.isEmpty() || !QFile::exists(kept)) {
        auto start = Clock::now();
        createDatabase();
        std::fprintf(stderr, "bench_sql: %d rows written in %.1f s\n", env->rows,
                     secondsSince(start));
    }
    attachAll();
    // The baseline must read the same Cyrillic text.
    QSqlQuery check(qtDb());
    check.exec(QStringLiteral("SELECT FAMILY FROM EMP WHERE TAB = '00001'"));
    check.next();
    RawStatement raw(env->raw, "SELECT FAMILY FROM EMP WHERE TAB = '00001'");
    raw.execute();
    raw.fetch();
    if (check.value(0).toString() != raw.text(0)) {
        std::fprintf(stderr, "QIBASE reads '%s' where the raw API reads '%s'\n",
                     qPrintable(check.value(0).toString()), qPrintable(raw.text(0)));
        std::abort();
    }
    raw.close();
}

void tearDown() {
    detachAll();
    delete env;
    fb_shutdown(0, fb_shutrsn_app_stopped);
}

// "--fetch WHO PATH": one full fetch of WHO (ours, qt_fwd, qt_scroll or raw) over the database
// at PATH, its figures written to the standard output: wall and processor seconds, the two
// checksums and the bytes the rows held.
int fetchChild(const char* Who, const char* Path) {
    int who = -1;
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(Who, FetchNames[i]) == 0) who = i;
    if (who < 0) return 2;
    makeEnv(QString::fromLocal8Bit(Path));
    if (who == Raw)
        env->raw.attach(env->path, User, Password);
    else if (who == Ours)
        openOurs();
    else
        openQt();
    const FetchRun run = fetchHere(who);
    std::printf("%.6f %.6f %llu %llu %zu\n", run.wall, run.cpu,
                static_cast<unsigned long long>(run.sum.chars),
                static_cast<unsigned long long>(run.sum.first), run.held);
    std::fflush(stdout);
    tearDown();
    return 0;
}

} // namespace

// Two thousand paired rounds of the first rows (a short open: enough of them that the machine's
// hiccups weigh little in the totals), every contender timed right after its raw-API round;
// nine pairs of fresh processes for the full fetches, taking turns at going first.
BENCHMARK(BM_First30)
    ->DenseRange(Ours, QtScroll)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);
BENCHMARK(BM_FullFetch)
    ->DenseRange(Ours, QtScroll)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);
BENCHMARK(BM_RowCalls)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kNanosecond)
    ->Iterations(50);
BENCHMARK(BM_Moves)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(30);
BENCHMARK(BM_FieldSetup)
    ->Arg(32)
    ->Arg(256)
    ->Arg(1024)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--fetch") == 0) return fetchChild(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    setUp();
    benchmark::RunSpecifiedBenchmarks();
    tearDown();
    benchmark::Shutdown();
    return 0;
}
