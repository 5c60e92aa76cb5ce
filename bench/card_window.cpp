// The employee card window over 99,999 generated employees, as many as five-digit personnel
// numbers allow (KADRION_BENCH_ROWS overrides the count), in the embedded database, against the
// client library's C API executing the same statement and against Qt's QTableView over a
// QSqlQueryModel (the QIBASE driver), in one run, on the same database and the same query.
//
//   OpenToFirstScreen   ours: the card window opened from the menu (its datasets, today's
//                       list sorted by surname) until the list's first screen is painted
//                       (once: the events of the open handled, and the list painted then only
//                       if they did not paint it; Qt's view alike);
//                       Qt: a plain Qt window made and shown, its table view over a model of
//                       the card's query, until the view's first screen is painted. Target at
//                       1,000 and 10,000 employees: x_qt at most 1 (as fast as the plain Qt
//                       window; x_qt_median: the middle of the iterations' ratios);
//                       raw: the list's statement prepared, executed and as many rows fetched
//                       as the window read for its screen, on an attachment of its own; target
//                       at 99,999 employees, where the statement's sort is most of it: x_raw at
//                       most 1.1;
//                       qt_raw: the same plain Qt window, its table view over a model that runs
//                       the statement through the C API and fetches only the first screen of
//                       rows (the rows the window read), more when the view asks: the stronger
//                       anchor, as Qt's model above fetches many screens at its open. Target at
//                       1,000 employees: x_qt_raw at most 1.2. Each opens while the others'
//                       lists are closed, the four taking turns at going first. The footer's
//                       count of the list follows once the program is idle: count_ms, not part
//                       of the ratios.
//   ScrollToLast        with the list open, going to the last employee and painting the
//                       screen that shows it; Qt: fetching until the model has every row,
//                       then scrolling to the bottom and painting. Target: x_qt at most 0.6.
//
// Offscreen unless QT_QPA_PLATFORM or DISPLAY says otherwise.
#include "BenchClock.h"
#include "CardUnit.h"
#include "Clock.h"
#include "DMUnit.h"
#include "Dialogs.h"
#include "EmployeeGen.h"
#include "FillDb.h"
#include "FirstRun.h"
#include "IBSQL.h"
#include "MainUnit.h"
#include "ParamValues.h"
#include "RawFetch.h"
#include "Startup.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Wall and processor seconds of each side, summed over the iterations, and the ratio of each
// iteration's pair (ours over theirs); Name is theirs in the counters.
struct Totals {
    double ours = 0, theirs = 0, oursCpu = 0, theirsCpu = 0;
    std::vector<double> ratios;
    void add(double Ours, double Theirs) {
        ours += Ours;
        theirs += Theirs;
        ratios.push_back(Ours / Theirs);
    }
    void report(benchmark::State& State, const std::string& Name) {
        const double n = double(State.iterations());
        State.counters["ours_ms"] = 1000 * ours / n;
        State.counters[Name + "_ms"] = 1000 * theirs / n;
        State.counters["x_" + Name] = ours / theirs;
        State.counters["x_" + Name + "_cpu"] = oursCpu / theirsCpu;
        // the middle pair's ratio: one call of the engine that a busy moment slowed by half
        // moves the mean of a few pairs but not this
        std::sort(ratios.begin(), ratios.end());
        const size_t m = ratios.size() / 2;
        State.counters["x_" + Name + "_median"] =
            ratios.size() % 2 ? ratios[m] : (ratios[m - 1] + ratios[m]) / 2;
    }
};

const TDateTime Today = EncodeDate(2026, 12, 1);
QString cardSql;    // the card list's query as it opens today
int screenRows = 0; // the rows the window fetched for its first screen
TRawConnection raw; // the C API's own attachment

// The baseline: the card list's statement executed and its first screen of rows fetched.
[[gnu::noinline]] void rawFirstScreen() {
    const QByteArray sql = ToCodePage(cardSql, 1251);
    RawStatement st(raw, sql.constData());
    st.execute();
    for (int i = 0; i < screenRows && st.fetch(); ++i) {
    }
    st.close();
}

// The employees' cards written straight into KADR (the directories through the data module).
void fillEmployees(int Rows) {
    FillDatabase(TEmployeeGenerator::Directories(), {});
    TIBSQL ins(DM->Database, DM->IBTrans);
    DM->IBTrans->EnsureStarted();
    ins.Prepare(QStringLiteral(
        "insert into KADR (TAB, FAMILY, NAME, PATR, SEX, BDATE, BPLACE, TEL, ADRHOME, PASP, "
        "KODP_2, KODG_2, CPROF, KAT, EDUC, STATFAM, WWORK, ENDEND, WHYLEAVE, OKLAD) values "
        "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    TEmployeeGenerator gen(17, Today);
    for (int i = 1; i <= Rows; ++i) {
        const TGenEmployee e = gen.Next(i);
        std::vector<TIBParamValue> p = personParams(e);
        appendPostParams(p, e);
        ins.BindParams(p);
        ins.ExecQuery();
    }
    DM->IBTrans->CommitRetaining();
}

// Counts the paint events a widget receives (installed last, it hears them first).
class TPaintCount : public QObject {
public:
    explicit TPaintCount(QWidget* W) : widget(W) { W->installEventFilter(this); }
    ~TPaintCount() override {
        if (widget) widget->removeEventFilter(this);
    }
    // The events handled so far, then the widget painted at once if it has not been yet: the
    // first screen painted once, whether the events painted it or not (a window shown on a
    // real X server may wait for its exposure).
    void PaintedOnce() {
        QApplication::processEvents();
        if (painted == 0 && widget) widget->repaint();
    }
    bool eventFilter(QObject*, QEvent* E) override {
        if (E->type() == QEvent::Paint) ++painted;
        return false;
    }

private:
    QPointer<QWidget> widget;
    int painted = 0;
};

// Not inlined, so that a profiler can collect this call alone (callgrind --toggle-collect).
[[gnu::noinline]] void openCard() {
    MainForm->N2Click(MainForm->N2);
    TPaintCount(CardForm->DBGridEh1->GetHandle()).PaintedOnce();
}

void closeCard() {
    CardForm->Close();
    QApplication::processEvents();
}

// The baseline: a plain Qt window of the main window's size, made and shown at each open, its
// table view over a fresh model of the same query: what a program written with Qt alone opens
// for the same list, as the card window is made and shown at each open.
struct QtList {
    std::unique_ptr<QWidget> window;
    QTableView* view = nullptr;
    std::unique_ptr<QSqlQueryModel> model;
    [[gnu::noinline]] void open() {
        window = std::make_unique<QWidget>();
        window->resize(MainForm->GetHandle()->size());
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new QTableView(window.get());
        layout->addWidget(view);
        model = std::make_unique<QSqlQueryModel>();
        model->setQuery(QSqlQuery(cardSql, QSqlDatabase::database(QStringLiteral("bench"))));
        if (model->lastError().isValid()) {
            std::fprintf(stderr, "QIBASE: %s\n", qPrintable(model->lastError().text()));
            std::exit(1);
        }
        view->setModel(model.get());
        window->show();
        TPaintCount(view->viewport()).PaintedOnce();
    }
    void close() {
        window.reset();
        view = nullptr;
        model.reset();
    }
};

// The card's query through the C API as a model: the statement executed as the model is made
// and the first screen of rows fetched, each value made text; more rows, a screen at a time,
// when the view asks for them.
class TRawModel : public QAbstractTableModel {
public:
    TRawModel() : statement(raw, ToCodePage(cardSql, 1251).constData()) {
        statement.execute();
        columns = statement.out->sqld;
        fetchMore(QModelIndex());
    }
    ~TRawModel() override { statement.close(); }
    int rowCount(const QModelIndex& Parent) const override {
        return Parent.isValid() ? 0 : int(rows.size());
    }
    int columnCount(const QModelIndex& Parent) const override {
        return Parent.isValid() ? 0 : columns;
    }
    QVariant data(const QModelIndex& Index, int Role) const override {
        if (Role != Qt::DisplayRole || !Index.isValid()) return QVariant();
        return rows[size_t(Index.row())][Index.column()];
    }
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
        if (Role != Qt::DisplayRole || Orientation != Qt::Horizontal || Section >= columns)
            return QAbstractTableModel::headerData(Section, Orientation, Role);
        const XSQLVAR& v = statement.out->sqlvar[Section];
        return FromCodePage(v.aliasname, v.aliasname_length, 1251);
    }
    bool canFetchMore(const QModelIndex& Parent) const override {
        return !Parent.isValid() && !done;
    }
    void fetchMore(const QModelIndex& Parent) override {
        if (Parent.isValid() || done) return;
        std::vector<QStringList> more;
        while (int(more.size()) < std::max(screenRows, 1)) {
            if (!statement.fetch()) {
                done = true;
                break;
            }
            QStringList row;
            for (int c = 0; c < columns; ++c)
                row << statement.text(c);
            more.push_back(std::move(row));
        }
        if (more.empty()) return;
        beginInsertRows(QModelIndex(), int(rows.size()), int(rows.size() + more.size()) - 1);
        for (QStringList& r : more)
            rows.push_back(std::move(r));
        endInsertRows();
    }

private:
    RawStatement statement;
    int columns = 0;
    bool done = false;
    std::vector<QStringList> rows;
};

// The stronger baseline: the same plain Qt window over the C API's model of the query, which
// fetches the first screen only.
struct QtRawList {
    std::unique_ptr<QWidget> window;
    std::unique_ptr<TRawModel> model;
    int fetched = 0; // the rows the model held when the screen was painted
    [[gnu::noinline]] void open() {
        window = std::make_unique<QWidget>();
        window->resize(MainForm->GetHandle()->size());
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* view = new QTableView(window.get());
        layout->addWidget(view);
        model = std::make_unique<TRawModel>();
        view->setModel(model.get());
        window->show();
        TPaintCount(view->viewport()).PaintedOnce();
        fetched = model->rowCount(QModelIndex());
    }
    void close() {
        window.reset();
        model.reset();
    }
};

void BM_OpenToFirstScreen(benchmark::State& State) {
    QtList qt;
    QtRawList qtRaw;
    Totals vsRaw, vsQt, vsQtRaw;
    double countSeconds = 0;
    // Each side opens its list while the others' are closed: an open list keeps its sort, and
    // the engine's memory for sorts is shared, so an open while another list is open spills
    // more to disk. The three take turns at going first.
    int first = 0;
    for (auto _ : State) {
        double o = 0, r = 0, t = 0, q = 0, oCpu = 0, rCpu = 0, tCpu = 0, qCpu = 0;
        auto timeOurs = [&] {
            const auto start = Clock::now();
            const double cpu = threadCpu();
            openCard();
            o = secondsSince(start);
            oCpu = threadCpu() - cpu;
            // the footer's count, taken once the program is idle after the first screen
            const auto idle = Clock::now();
            Application->DoIdle();
            countSeconds += secondsSince(idle);
            closeCard();
        };
        auto timeRaw = [&] {
            const auto start = Clock::now();
            const double cpu = threadCpu();
            rawFirstScreen();
            r = secondsSince(start);
            rCpu = threadCpu() - cpu;
        };
        auto timeQt = [&] {
            const auto start = Clock::now();
            const double cpu = threadCpu();
            qt.open();
            t = secondsSince(start);
            tCpu = threadCpu() - cpu;
            qt.close();
        };
        auto timeQtRaw = [&] {
            const auto start = Clock::now();
            const double cpu = threadCpu();
            qtRaw.open();
            q = secondsSince(start);
            qCpu = threadCpu() - cpu;
            qtRaw.close();
        };
        for (int i = 0; i < 4; ++i)
            switch ((first + i) % 4) {
            case 0:
                timeOurs();
                break;
            case 1:
                timeRaw();
                break;
            case 2:
                timeQt();
                break;
            default:
                timeQtRaw();
                break;
            }
        first = (first + 1) % 4;
        State.SetIterationTime(o);
        vsRaw.add(o, r);
        vsRaw.oursCpu += oCpu;
        vsRaw.theirsCpu += rCpu;
        vsQt.add(o, t);
        vsQt.oursCpu += oCpu;
        vsQt.theirsCpu += tCpu;
        vsQtRaw.add(o, q);
        vsQtRaw.oursCpu += oCpu;
        vsQtRaw.theirsCpu += qCpu;
    }
    vsRaw.report(State, "raw");
    vsQt.report(State, "qt");
    vsQtRaw.report(State, "qt_raw");
    State.counters["screen_rows"] = screenRows;
    State.counters["qt_raw_rows"] = qtRaw.fetched;
    State.counters["count_ms"] = 1000 * countSeconds / double(State.iterations());
}
BENCHMARK(BM_OpenToFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(24);

void BM_ScrollToLast(benchmark::State& State) {
    QtList qt;
    Totals sum;
    for (auto _ : State) {
        openCard();
        qt.open();
        auto start = Clock::now();
        double cpu = threadCpu();
        DM->IBQuery->Last();
        CardForm->DBGridEh1->GetHandle()->repaint();
        const double o = secondsSince(start);
        sum.oursCpu += threadCpu() - cpu;
        start = Clock::now();
        cpu = threadCpu();
        while (qt.model->canFetchMore())
            qt.model->fetchMore();
        qt.view->scrollToBottom();
        qt.view->setCurrentIndex(qt.model->index(qt.model->rowCount() - 1, 0));
        qt.view->viewport()->repaint();
        const double t = secondsSince(start);
        sum.theirsCpu += threadCpu() - cpu;
        if (!DM->IBQuery->GetEof() || DM->IBQuery->RecNo() != qt.model->rowCount()) {
            std::fprintf(stderr, "the lists differ: %d rows, %d in Qt's\n", DM->IBQuery->RecNo(),
                         qt.model->rowCount());
            std::exit(1);
        }
        State.SetIterationTime(o);
        sum.add(o, t);
        closeCard();
        qt.close();
    }
    sum.report(State, "qt");
}
BENCHMARK(BM_ScrollToLast)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("KADRION_CONFIG_DIR", dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    TScriptedInteraction quiet;
    TUserInteractionSwap swap(&quiet);
    if (PrepareFirstRun() != frDatabaseMade) return 1;
    TFakeClock clock(Today + 0.5);
    TClockSwap clockSwap(&clock);
    CreateApplicationForms();
    if (!DM->Database->GetConnected()) return 1;
    MainForm->Show();
    const int rows = qEnvironmentVariableIsSet("KADRION_BENCH_ROWS")
                         ? qEnvironmentVariableIntValue("KADRION_BENCH_ROWS")
                         : 99999;
    const auto start = Clock::now();
    fillEmployees(rows);
    std::fprintf(stderr, "bench_card: %d employees written in %.1f s\n", rows, secondsSince(start));
    // the card's own query as it opens, for the baseline
    openCard();
    cardSql = DM->IBQuery->GetSQL()->GetText();
    screenRows = DM->IBQuery->GetRecordCount();
    std::fprintf(stderr, "bench_card: the list has %d employees today\n", DM->CountQueryRows());
    closeCard();

    raw.attach(DM->Database->GetDatabaseName(), "SYSDBA", "quartzfen");
    QSqlDatabase q = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("bench"));
    q.setDatabaseName(DM->Database->GetDatabaseName());
    q.setUserName(QStringLiteral("SYSDBA"));
    q.setPassword(QStringLiteral("quartzfen"));
    // Qt decodes UTF-8 text itself: the server translates WIN1251 for it.
    q.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!q.open()) {
        std::fprintf(stderr, "QIBASE: %s\n", qPrintable(q.lastError().text()));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    q.close();
    q = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    raw.detach();
    FreeApplicationForms();
    return 0;
}
