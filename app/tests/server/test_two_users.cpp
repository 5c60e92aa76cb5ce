// Two users of one database on a server, each with the program's own data module: a change or
// delete of a row the other changed or deleted since it was read is refused and told, nothing
// the first one wrote is overwritten, and a refresh lets the second redo the change; changes of
// different rows never conflict. A private server of the test's own (cmake/firebird.sh).
#include "AppTestSupport.h"
#include "Connection.h"
#include "DBGridEh.h"
#include "PrivateServer.h"
#include "Schema.h"
#include "varer.h"

#include <QApplication>
#include <functional>

namespace {

class TwoUsersTest : public AppDbTest {
protected:
    static void SetUpTestSuite() {
        server = new TPrivateServer;
        if (!server->Start()) reason = server->Reason;
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (!reason.isEmpty())
            GTEST_SKIP() << "no private Firebird server: " << reason.toStdString();
        ++round;
        AppDbTest::SetUp();
        TypeSvr = 1;
        NameSvr = server->Name();
        PathFileSvr = path();
        Exec("insert into KADR (TAB, FAMILY, NAME) values ('00001', 'Шевченко', 'Тарас')");
        Exec("insert into KADR (TAB, FAMILY, NAME) values ('00002', 'Коваль', 'Олена')");
        Exec("insert into PODR (KODP, NAIPODR) values (1, 'Бухгалтерія')");
        Exec("insert into NAZN (TAB2, KODP_4, OKLAD) values ('00001', 1, 5000)");
        // The second user: a data module of its own over its own connection.
        other = OtherUser(DbPath());
        for (TDM* d : {dm.get(), other.get()}) {
            d->IBQuery->Open();
            d->IBpodr->Open();
            d->IBnazn->Open();
        }
    }
    void TearDown() override {
        EndOtherUser(other);
        DM = dm.get();
        if (dm) AppDbTest::TearDown();
    }
    QString path() const { return server->Folder() + QStringLiteral("/two%1.fdb").arg(round); }
    QString DbPath() const override { return server->Name() + u':' + path(); }

    // The value of a column as the server holds it now.
    QString stored(const char* Sql) { return ReadElsewhere(DbPath(), QString::fromUtf8(Sql)); }

    // A grid of 600 by 200 in a window, Top pixels down.
    static TDBGridEh* placeGrid(TForm* Window, int Top) {
        auto* g = new TDBGridEh(Window);
        g->SetParent(Window);
        g->SetBounds(0, Top, 600, 200);
        return g;
    }
    static void edit(TIBQuery* Q, const char* Field, const QString& Value) {
        Q->Edit();
        Q->FieldByName(QString::fromLatin1(Field))->SetAsString(Value);
        Q->Post();
    }

    static inline TPrivateServer* server = nullptr;
    static inline QString reason;
    std::unique_ptr<TDM> other;
    static inline int round = 0; // a database of its own for each test and round
};

const QString Conflict =
    QStringLiteral("Запис змінив або видалив інший користувач. Оновіть дані і повторіть зміну.");

TEST_F(TwoUsersTest, TheSecondWriterOfARowIsRefusedAndToldAndRedoesAfterARefresh) {
    ASSERT_TRUE(dm->IBQuery->Locate("TAB", Variant("00001"), {}));
    ASSERT_TRUE(other->IBQuery->Locate("TAB", Variant("00001"), {}));
    // A changes the first name and saves.
    edit(dm->IBQuery, "NAME", QStringLiteral("Тарас Г."));
    EXPECT_TRUE(ui.Asked.empty()) << ui.Last().Text.toStdString();
    // B, who read the row before, changes only the surname: refused, in our words.
    DM = other.get();
    edit(other->IBQuery, "FAMILY", QStringLiteral("Шевчук"));
    ASSERT_EQ(ui.Asked.size(), 1u);
    EXPECT_EQ(ui.Last().Text, Conflict);
    EXPECT_EQ(ui.Last().Caption, QStringLiteral("Помилка"));
    // Nothing of A's was overwritten; B's change is still there to be seen.
    EXPECT_EQ(stored("select NAME || '/' || FAMILY from KADR where TAB = '00001'"),
              QStringLiteral("Тарас Г./Шевченко"));
    EXPECT_TRUE(other->IBQuery->UpdatesPending());
    EXPECT_EQ(other->IBQuery->FieldByName("FAMILY")->GetAsString(), QStringLiteral("Шевчук"));
    // "Оновити" asks before it drops the refused change; "Так" shows A's, and the change made
    // again is saved.
    ui.Answer(IDYES);
    other->RefreshData();
    ASSERT_EQ(ui.Asked.size(), 2u);
    EXPECT_TRUE(ui.Last().Text.startsWith(QStringLiteral("Зміни не вдалося зберегти.")));
    ui.Asked.pop_back();
    EXPECT_FALSE(other->IBQuery->UpdatesPending());
    ASSERT_TRUE(other->IBQuery->Locate("TAB", Variant("00001"), {}));
    EXPECT_EQ(other->IBQuery->FieldByName("NAME")->GetAsString(), QStringLiteral("Тарас Г."));
    edit(other->IBQuery, "FAMILY", QStringLiteral("Шевчук"));
    EXPECT_EQ(ui.Asked.size(), 1u) << ui.Last().Text.toStdString();
    EXPECT_EQ(stored("select NAME || '/' || FAMILY from KADR where TAB = '00001'"),
              QStringLiteral("Тарас Г./Шевчук"));
}

TEST_F(TwoUsersTest, ChangesAndDeletesOfARowTheOtherChangedOrDeletedAreRefused) {
    struct Case {
        const char* Name;
        std::function<void(TDM*)> First;  // A's change, saved
        std::function<void(TDM*)> Second; // B's, over the row as B read it
        const char* Check;                // the row as the server must hold it after both
        const char* Expected;
    };
    const auto editKadr = [](const char* Field, const char* Value) {
        return [=](TDM* d) {
            ASSERT_TRUE(d->IBQuery->Locate("TAB", Variant("00002"), {}));
            edit(d->IBQuery, Field, QString::fromUtf8(Value));
        };
    };
    const auto deleteKadr = [](TDM* d) {
        ASSERT_TRUE(d->IBQuery->Locate("TAB", Variant("00002"), {}));
        d->IBQuery->Delete();
    };
    const Case cases[] = {
        {"a delete of an employee another user changed", editKadr("PATR", "Іванівна"), deleteKadr,
         "select PATR from KADR where TAB = '00002'", "Іванівна"},
        {"a change of an employee another user deleted", deleteKadr, editKadr("PATR", "Петрівна"),
         "select PATR from KADR where TAB = '00002'", "<none>"},
        {"a change of a subdivision another user changed",
         [](TDM* d) { edit(d->IBpodr, "NAIPODR", QStringLiteral("Бухгалтерія і фінанси")); },
         [](TDM* d) { edit(d->IBpodr, "NAIPODR", QStringLiteral("Фінансовий відділ")); },
         "select NAIPODR from PODR where KODP = 1", "Бухгалтерія і фінанси"},
        {"a change of an appointment another user changed",
         [](TDM* d) { edit(d->IBnazn, "OKLAD", QStringLiteral("6000")); },
         [](TDM* d) { edit(d->IBnazn, "ROZ", QStringLiteral("5")); },
         "select OKLAD || '/' || coalesce(ROZ, '-') from NAZN where TAB2 = '00001'", "6000.00/-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TearDown();
        ui.Asked.clear();
        SetUp();
        // Both stand on the employee whose appointments they read.
        for (TDM* d : {dm.get(), other.get()})
            ASSERT_TRUE(d->IBQuery->Locate("TAB", Variant("00001"), {}));
        DM = dm.get();
        c.First(dm.get());
        for (const auto& a : ui.Asked)
            ASSERT_NE(a.Caption, QStringLiteral("Помилка")) << a.Text.toStdString();
        DM = other.get(); // a delete's question is answered Yes
        c.Second(other.get());
        ASSERT_FALSE(ui.Asked.empty());
        EXPECT_EQ(ui.Last().Text, Conflict);
        EXPECT_EQ(stored(c.Check), QString::fromUtf8(c.Expected));
    }
}

TEST_F(TwoUsersTest, ChangesOfDifferentRowsNeverConflictNorDoOnesOwnSuccessiveChanges) {
    ASSERT_TRUE(dm->IBQuery->Locate("TAB", Variant("00001"), {}));
    ASSERT_TRUE(other->IBQuery->Locate("TAB", Variant("00002"), {}));
    for (const char* suffix : {"", "-2", "-3"}) {
        DM = dm.get();
        edit(dm->IBQuery, "FAMILY", QStringLiteral("Шевчук") + QString::fromLatin1(suffix));
        DM = other.get();
        edit(other->IBQuery, "NAME", QStringLiteral("Олена") + QString::fromLatin1(suffix));
    }
    EXPECT_TRUE(ui.Asked.empty()) << AskedTexts().join(" | ").toStdString();
    EXPECT_EQ(stored("select list(TAB || '=' || FAMILY || '/' || NAME, ',') from "
                     "(select * from KADR order by TAB)"),
              QStringLiteral("00001=Шевчук-3/Тарас,00002=Коваль/Олена-3"));
}

// B's change refused for A's, then "Оновити" (asked, "Так") with the lists shown in grids (a
// window of rows each, as the card's list and the subdivisions show them): B stays on the row it
// stood on, found by its key, at the top, in the middle or at the end of the list, and sees A's
// change.
TEST_F(TwoUsersTest, TheRefreshAfterARefusedChangeStaysOnTheSameRowWithTheGridsShowingThem) {
    for (int i = 3; i <= 16; ++i)
        Exec(QStringLiteral("insert into KADR (TAB, FAMILY, NAME) values ('%1', 'Прізвище%2', "
                            "'Ім''я')")
                 .arg(i, 5, 10, QChar(u'0'))
                 .arg(QChar(char16_t(u'А' + i))));
    for (int i = 2; i <= 14; ++i)
        Exec(QStringLiteral("insert into PODR (KODP, NAIPODR) values (%1, 'Відділ %1')").arg(i));
    TForm window(nullptr);
    window.SetBounds(0, 0, 600, 400);
    TDBGridEh* employees = placeGrid(&window, 0);
    TDBGridEh* subdivisions = placeGrid(&window, 200);
    DM = other.get();
    for (TIBQuery* q : {other->IBQuery, other->IBpodr})
        q->Close();
    other->SetQueryLine(1, QStringLiteral("order by TAB"));
    other->IBQuery->Open();
    other->IBpodr->Open();
    employees->SetDataSource(other->DataSource);
    subdivisions->SetDataSource(other->DSpodr);
    window.Show();
    QApplication::processEvents();
    struct Case {
        TIBQuery* Mine;
        TIBQuery* Theirs;
        const char* Key;
        QString At;
        const char* Field;
    };
    const Case cases[] = {
        {other->IBQuery, dm->IBQuery, "TAB", QStringLiteral("00001"), "PATR"},
        {other->IBQuery, dm->IBQuery, "TAB", QStringLiteral("00008"), "PATR"},
        {other->IBQuery, dm->IBQuery, "TAB", QStringLiteral("00013"), "PATR"},
        {other->IBQuery, dm->IBQuery, "TAB", QStringLiteral("00016"), "PATR"},
        {other->IBpodr, dm->IBpodr, "KODP", QStringLiteral("1"), "NAIPODR"},
        {other->IBpodr, dm->IBpodr, "KODP", QStringLiteral("12"), "NAIPODR"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.At.toStdString());
        const QString key = QString::fromLatin1(c.Key);
        DM = dm.get();
        c.Theirs->Refresh();
        ASSERT_TRUE(c.Theirs->Locate(key, Variant(c.At), {}));
        ASSERT_TRUE(c.Mine->Locate(key, Variant(c.At), {}));
        edit(c.Theirs, c.Field, QStringLiteral("від А %1").arg(++n));
        DM = other.get();
        ui.Asked.clear();
        edit(c.Mine, c.Field, QStringLiteral("від Б %1").arg(n));
        ASSERT_EQ(AskedTexts(), QStringList{Conflict});
        ui.Answer(IDYES);
        other->RefreshData();
        QApplication::processEvents();
        EXPECT_EQ(c.Mine->FieldByName(key)->GetAsString(), c.At);
        EXPECT_EQ(c.Mine->FieldByName(QString::fromLatin1(c.Field))->GetAsString(),
                  QStringLiteral("від А %1").arg(n));
        EXPECT_FALSE(c.Mine->UpdatesPending());
        ASSERT_EQ(ui.Asked.size(), 2u);
        EXPECT_TRUE(ui.Last().Text.startsWith(QStringLiteral("Зміни не вдалося зберегти.")));
    }
    employees->SetDataSource(nullptr);
    subdivisions->SetDataSource(nullptr);
    DM = dm.get();
}

// A new number typed on the card, then a new appointment begun: the card is stored under the
// number first. A number the other user has taken meanwhile is refused in words: nothing is
// stored, no row begins, the card stays on the screen; the number corrected, the card is stored
// under it with its rows, the appointment and a child after it, nothing left under the old one.
// The appointments' and children's grids are attached.
TEST_F(TwoUsersTest, ANewNumberIsStoredBeforeARowBeginsOrIsRefusedWithNoRowBegun) {
    Exec("insert into PROF (CODPROF, NAMPROF) values ('0001', 'Бухгалтер')");
    TForm window(nullptr);
    window.SetBounds(0, 0, 600, 400);
    TDBGridEh* appointmentsGrid = placeGrid(&window, 0);
    TDBGridEh* childrenGrid = placeGrid(&window, 200);
    DM = other.get();
    other->IBkids->Open();
    appointmentsGrid->SetDataSource(other->DSnazn);
    childrenGrid->SetDataSource(other->DSkids);
    window.Show();
    QApplication::processEvents();
    ASSERT_TRUE(
        other->IBQuery->Locate(QStringLiteral("TAB"), Variant(QStringLiteral("00001")), {}));
    const auto set = [](TDataSet* D, const char* Field, const QString& Value) {
        D->FieldByName(QString::fromLatin1(Field))->SetAsString(Value);
    };
    const auto rows = [this](const char* Table, const char* Column, const char* Tab) {
        return ReadElsewhere(DbPath(), QStringLiteral("select count(*) from %1 where %2 = '%3'")
                                           .arg(QLatin1String(Table), QLatin1String(Column),
                                                QLatin1String(Tab)))
            .toInt();
    };
    other->IBQuery->Edit();
    set(other->IBQuery, "TAB", QStringLiteral("00077"));
    // the other user takes the number first
    ExecElsewhere(DbPath(),
                  QStringLiteral("insert into KADR (TAB, FAMILY) values ('00077', 'Бондар')"));
    ui.Asked.clear();
    EXPECT_THROW(other->IBnazn->Append(), EAbort);
    EXPECT_EQ(AskedTexts(), QStringList{QStringLiteral("Такий табельний номер вже існує.")});
    EXPECT_EQ(other->IBnazn->GetState(), dsBrowse);
    EXPECT_EQ(rows("KADR", "TAB", "00001"), 1);
    EXPECT_EQ(rows("NAZN", "TAB2", "00001"), 1);
    EXPECT_EQ(rows("NAZN", "TAB2", "00077"), 0);
    EXPECT_EQ(other->IBQuery->FieldByName(QStringLiteral("TAB"))->GetAsString(),
              QStringLiteral("00077"));
    EXPECT_TRUE(other->IBQuery->UpdatesPending());
    // the number corrected: stored as the row begins, the rows under it
    other->IBQuery->Edit();
    set(other->IBQuery, "TAB", QStringLiteral("00078"));
    ui.Asked.clear();
    other->IBnazn->Append();
    EXPECT_EQ(rows("KADR", "TAB", "00078"), 1);
    set(other->IBnazn, "NAZ_DATE", QStringLiteral("10.03.2024"));
    set(other->IBnazn, "KODP_4", QStringLiteral("1"));
    set(other->IBnazn, "CPROF_3", QStringLiteral("0001"));
    set(other->IBnazn, "OKLAD", QStringLiteral("6000"));
    other->IBkids->Append();
    set(other->IBkids, "KID_NAME", QStringLiteral("Мар'яна"));
    EXPECT_TRUE(other->SaveUnit(other->UnitOf(other->IBQuery)))
        << AskedTexts().join(u'|').toStdString();
    EXPECT_TRUE(ui.Asked.empty()) << AskedTexts().join(u'|').toStdString();
    EXPECT_EQ(rows("KADR", "TAB", "00001"), 0);
    EXPECT_EQ(rows("NAZN", "TAB2", "00078"), 2);
    EXPECT_EQ(rows("KIDS", "KID_TAB", "00078"), 1);
    EXPECT_EQ(rows("NAZN", "TAB2", "00001") + rows("KIDS", "KID_TAB", "00001"), 0);
    EXPECT_EQ(rows("NAZN", "TAB2", "00077") + rows("KIDS", "KID_TAB", "00077"), 0);
    EXPECT_TRUE(other->PendingDataSets().empty());
    appointmentsGrid->SetDataSource(nullptr);
    childrenGrid->SetDataSource(nullptr);
    DM = dm.get();
}

} // namespace
