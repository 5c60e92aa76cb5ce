/*
 * Gives each database test a fresh settings folder, a new database made by CreateNewBase, a data
 * module over it that is also set as the global DM, and scripted interaction. The helpers run SQL
 * either through that module's transaction or over separate connections that act as another
 * client.
 */
#include "AppTestSupport.h"

#include "CalTable.h"
#include "Dates.h"
#include "LeaveDays.h"
#include "Schema.h"
#include "varer.h"

void AppDbTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    qputenv("KADRION_CONFIG_DIR", dir.path().toUtf8());
    ClearSettings();
    // Overrides run after the clear and before the paths are set and the base is made, so a
    // subclass can choose a server and user.
    SetUpSettings();
    PathFileSvr = DbPath();
    FullNameSvr = DbPath();
    swap = std::make_unique<TUserInteractionSwap>(&ui);
    dm = std::make_unique<TDM>(nullptr);
    DM = dm.get();
    dm->Database->SetDatabaseName(DbPath());
    CreateNewBase();
    ASSERT_TRUE(dm->Database->GetConnected());
}

void AppDbTest::TearDown() {
    // A failing close is ignored so the rest of the teardown still runs.
    try {
        dm->Database->Close();
    } catch (...) {
    }
    dm.reset();
    DM = nullptr;
    swap.reset();
    ClearSettings();
    qunsetenv("KADRION_CONFIG_DIR");
}

void AppDbTest::Exec(const QString& Sql) {
    TIBQuery q(nullptr);
    q.SetDatabase(dm->Database);
    q.GetSQL()->SetText(Sql);
    q.ExecSQL();
    dm->IBTrans->CommitRetaining();
}

Variant AppDbTest::Scalar(const QString& Sql) {
    TIBQuery q(nullptr);
    q.SetDatabase(dm->Database);
    q.GetSQL()->SetText(Sql);
    q.Open();
    // An empty result gives Null rather than reading a field of no row.
    Variant v = q.IsEmpty() ? Null() : q.Fields(0)->GetAsVariant();
    q.Close();
    return v;
}

int AppDbTest::Count(const QString& Table, const QString& Where) {
    // Count("KADR", "PENS = 1") builds "select count(*) from KADR where PENS = 1"; an empty Where
    // leaves the clause out.
    return Scalar(QStringLiteral("select count(*) from ") + Table +
                  (Where.isEmpty() ? QString() : QStringLiteral(" where ") + Where))
        .AsInt();
}

QStringList AppDbTest::AskedTexts() const {
    QStringList out;
    for (const auto& a : ui.Asked)
        out.append(a.Text);
    return out;
}

void AppDbTest::WriteCalendar(int Year, const QList<TDateTime>& Holidays) {
    TCalendarYear y = MakeCalendarYear(Year);
    for (TDateTime h : Holidays)
        y.Day(MonthOf(h), DayOf(h)).Mark = QStringLiteral("п");
    SaveCalendar(Year, y);
}

namespace {

// Runs Sql through a query of a client of its own to Database: Run gets the query.
template <class F> auto Elsewhere(const QString& Database, const QString& Sql, F Run) {
    // The database, transaction and query are locals, so Run must finish all its work with the
    // query before this function returns.
    TIBDatabase db(nullptr);
    TIBTransaction tr(nullptr);
    db.SetDatabaseName(Database);
    db.GetParams()->AddStrings(ConnectionLines());
    db.SetDefaultTransaction(&tr);
    tr.SetDefaultDatabase(&db);
    db.Open();
    TIBQuery q(nullptr);
    q.SetDatabase(&db);
    q.GetSQL()->SetText(Sql);
    return Run(q, tr);
}

} // namespace

QString ReadElsewhere(const QString& Database, const QString& Sql) {
    return Elsewhere(Database, Sql, [](TIBQuery& q, TIBTransaction&) {
        q.Open();
        return q.IsEmpty() ? QStringLiteral("<none>") : q.Fields(0)->GetAsString();
    });
}

void ExecElsewhere(const QString& Database, const QString& Sql) {
    Elsewhere(Database, Sql, [](TIBQuery& q, TIBTransaction& tr) {
        q.ExecSQL();
        // The commit is on the other client's own transaction, not the data module's.
        tr.Commit();
    });
}

std::unique_ptr<TDM> OtherUser(const QString& Database) {
    auto other = std::make_unique<TDM>(nullptr);
    other->Database->SetDatabaseName(Database);
    other->Database->GetParams()->AddStrings(ConnectionLines());
    other->Database->Open();
    return other;
}

void EndOtherUser(std::unique_ptr<TDM>& Other) {
    if (!Other) return;
    // A close that fails, for example on a connection already gone, is ignored so the module is
    // still freed.
    try {
        Other->Database->Close();
    } catch (...) {
    }
    Other.reset();
}
