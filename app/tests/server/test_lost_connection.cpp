// The data module on a server that dies or stops answering between an edit and its save: the
// user is told in words of ours, nothing pending is dropped, and connecting again applies it.
// A private server of the test's own (cmake/firebird.sh), which it kills and pauses.
#include "AppTestSupport.h"
#include "Connection.h"
#include "PrivateServer.h"
#include "Dates.h"
#include "Dbf.h"
#include "Schema.h"
#include "Seniority.h"
#include "SqlText.h"
#include "varer.h"

namespace {

class LostServerTest : public AppDbTest {
protected:
    void SetUp() override {
        if (!server.Start())
            GTEST_SKIP() << "no private Firebird server: " << server.Reason.toStdString();
        AppDbTest::SetUp();
        TypeSvr = 1;
        NameSvr = server.Name();
        PathFileSvr = server.Folder() + QStringLiteral("/kadr.fdb");
        ASSERT_EQ(FormConnectionString(), FullNameSvr);
        Exec("insert into KADR (TAB, FAMILY) values ('00001', 'Шевченко')");
        dm->IBQuery->Open();
    }
    void TearDown() override {
        server.Resume();
        if (dm) AppDbTest::TearDown();
    }
    QString DbPath() const override {
        return server.Name() + u':' + server.Folder() + QStringLiteral("/kadr.fdb");
    }
    // The employees as another client reads them from the server: "TAB=FAMILY" by number.
    QStringList stored() {
        TIBDatabase db(nullptr);
        TIBTransaction tr(nullptr);
        db.SetDatabaseName(DbPath());
        db.GetParams()->AddStrings(ConnectionLines());
        db.SetDefaultTransaction(&tr);
        tr.SetDefaultDatabase(&db);
        db.Open();
        TIBQuery q(nullptr);
        q.SetDatabase(&db);
        q.GetSQL()->SetText("select TAB, FAMILY from KADR order by TAB");
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << q.Fields(0)->GetAsString() + u'=' + q.Fields(1)->GetAsString();
        return out;
    }
    // An edited surname posted (and so saved) by the list; then a new employee begun, which
    // tries the waiting change again first and, refused again, begins nothing.
    void editAndInsert() {
        TIBQuery* list = dm->IBQuery;
        ASSERT_TRUE(list->Locate("TAB", Variant("00001"), {}));
        list->Edit();
        list->FieldByName("FAMILY")->SetAsString(QStringLiteral("Шевчук"));
        list->Post();
        EXPECT_THROW(list->Append(), EAbort);
        EXPECT_EQ(list->GetState(), dsBrowse);
    }
    // The new employee once the connection is back.
    void insert() {
        TIBQuery* list = dm->IBQuery;
        list->Append();
        list->FieldByName("TAB")->SetAsString(QStringLiteral("00002"));
        list->FieldByName("FAMILY")->SetAsString(QStringLiteral("Коваленко"));
        list->Post();
    }
    // Each save told the user of the lost connection in our words, the library's below.
    void expectToldOfALostConnection(size_t Times) {
        ASSERT_EQ(ui.Asked.size(), Times);
        for (const auto& a : ui.Asked) {
            EXPECT_EQ(a.Caption, QStringLiteral("Помилка"));
            EXPECT_TRUE(a.Text.startsWith(LostConnectionText() + QStringLiteral("\n\n")))
                << a.Text.toStdString();
            EXPECT_GT(a.Text.size(), LostConnectionText().size() + 2) << "the library's text";
        }
        EXPECT_TRUE(dm->IBQuery->UpdatesPending());
    }

    // The message of a server that does not answer, the engine's text left out.
    QString serverDownText() const {
        return QStringLiteral("Помилка підключення до бази ") + FullNameSvr +
               QStringLiteral(".\n\nСервер бази даних «") + server.Name() +
               QStringLiteral("» не відповідає: чи він запущений?");
    }

    TPrivateServer server;
};

} // namespace

TEST_F(LostServerTest, AServerKilledBeforeTheSaveLosesNothingAndConnectingAgainAppliesIt) {
    server.Kill();
    editAndInsert();
    expectToldOfALostConnection(2);
    EXPECT_EQ(dm->IBQuery->RecordCount(), 1);

    // Connecting while the server is still away: the server named as not answering, everything
    // kept.
    ui.Asked.clear();
    EXPECT_FALSE(ConnectDatabase());
    ASSERT_EQ(ui.Asked.size(), 1u);
    EXPECT_TRUE(ui.Last().Text.startsWith(serverDownText())) << ui.Last().Text.toStdString();
    EXPECT_TRUE(dm->IBQuery->UpdatesPending());

    ASSERT_TRUE(server.Start()) << server.Reason.toStdString();
    ui.Asked.clear();
    EXPECT_TRUE(ConnectDatabase());
    EXPECT_EQ(ui.Asked.size(), 0u) << ui.Last().Text.toStdString();
    EXPECT_FALSE(dm->IBQuery->UpdatesPending());
    EXPECT_EQ(stored(), QStringList{"00001=Шевчук"});
    insert();
    EXPECT_EQ(stored(), (QStringList{"00001=Шевчук", "00002=Коваленко"}));
    // the list reads its rows again and goes on working
    ASSERT_TRUE(dm->IBQuery->GetActive());
    dm->IBQuery->FetchAll();
    EXPECT_EQ(dm->IBQuery->RecordCount(), 2);
    dm->IBQuery->Edit();
    dm->IBQuery->FieldByName("PATR")->SetAsString(QStringLiteral("Тарасович"));
    dm->IBQuery->Post();
    EXPECT_FALSE(dm->IBQuery->UpdatesPending());
}

TEST_F(LostServerTest, AServerThatStopsAnsweringEndsTheSaveAndTheConnectInTime) {
    // Limits a test can wait for (the program's own are 10 s and 60 s).
    dm->Database->SetConnectTimeout(2);
    dm->Database->SetCallTimeout(1500);
    server.Pause();
    editAndInsert(); // each save ends within the call limit instead of waiting for good
    expectToldOfALostConnection(2);
    ui.Asked.clear();
    EXPECT_FALSE(ConnectDatabase()); // gives up within the connect limit
    EXPECT_TRUE(ui.Last().Text.startsWith(serverDownText())) << ui.Last().Text.toStdString();
    EXPECT_TRUE(dm->IBQuery->UpdatesPending());
    // The server back (started afresh: one left paused in a login may refuse the next ones).
    server.Resume();
    server.Stop();
    ASSERT_TRUE(server.Start()) << server.Reason.toStdString();
    // the program's own limits again: a busy machine may take longer than the test's
    dm->Database->SetConnectTimeout(ConnectTimeoutSeconds);
    dm->Database->SetCallTimeout(CallTimeoutMs);
    ui.Asked.clear();
    EXPECT_TRUE(ConnectDatabase());
    EXPECT_EQ(ui.Asked.size(), 0u) << ui.Last().Text.toStdString();
    EXPECT_EQ(stored(), QStringList{"00001=Шевчук"});
}

TEST_F(LostServerTest, AnInsertOverALostConnectionIsToldInOurWordsAndStaysToBeSaved) {
    struct Case {
        const char* Name;
        TIBQuery* TDM::*DataSet;
        std::vector<std::pair<const char*, QString>> Values;
    };
    const std::vector<Case> cases = {
        {"sick-leave sheet", &TDM::IBhel, {{"HEL_TAB", "00001"}, {"HEL_NUM", "АБ-17"}}},
        {"position", &TDM::IBprof, {{"CODPROF", "901"}, {"NAMPROF", "Токар"}}},
        {"child", &TDM::IBkids, {{"KID_TAB", "00001"}, {"KID_NAME", "Мар'яна"}}},
        // last: its details cannot be read for the new row, and stay closed meanwhile
        {"employee", &TDM::IBQuery, {{"TAB", "00002"}, {"FAMILY", "Коваленко"}}},
    };
    for (const Case& c : cases)
        (dm.get()->*c.DataSet)->Open();
    server.Kill();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ui.Asked.clear();
        TIBQuery* q = dm.get()->*c.DataSet;
        try {
            q->Append();
            for (const auto& [field, value] : c.Values)
                q->FieldByName(QString::fromLatin1(field))->SetAsString(value);
            q->Post();
        } catch (EAbort&) {
            // refused by a rule that could not ask the server; the rule said why
        } catch (Exception& E) {
            ADD_FAILURE() << "raw: " << E.Message.toStdString();
        }
        ASSERT_EQ(ui.Asked.size(), 1u);
        EXPECT_TRUE(ui.Last().Text.startsWith(LostConnectionText()))
            << ui.Last().Text.toStdString();
        // nothing typed is lost: the row waits in the cache, or is still being inserted
        EXPECT_TRUE(q->UpdatesPending() || q->GetState() == dsInsert);
        if (q->GetState() == dsInsert) q->Cancel();
        q->CancelUpdates();
    }
}

TEST_F(LostServerTest, TheSeniorityCountOverALostConnectionStopsWithOneMessageSayingHowFarItGot) {
    for (const char* tab : {"00002", "00003", "00004"})
        Exec(QStringLiteral("insert into KADR (TAB, FAMILY, WWORK, WOWORK1) values (%1, "
                            "'Коваленко', '2020-03-01', '2020-03-15')")
                 .arg(SqlStr(QString::fromLatin1(tab))));
    Exec("update KADR set WWORK = '2020-03-01', WOWORK1 = '2020-03-15' where TAB = '00001'");
    dm->IBQuery->Close();
    TDbfTable staj(nullptr);
    const QString file = dir.filePath(QStringLiteral("staj.dbf"));
    // The server goes away once the first employee is written: as the second one's row is in
    // the table, which then takes it back.
    int posts = 0;
    staj.AfterPost = [this, &posts](TDataSet*) {
        if (++posts == 2) server.Kill();
    };
    ui.Asked.clear();
    ComputeSeniority(&staj, file, EncodeDate(2024, 3, 14));
    ASSERT_EQ(ui.Asked.size(), 1u);
    EXPECT_TRUE(ui.Last().Text.startsWith(
        QStringLiteral("Підрахунок стажу перервано. Стаж записано: 1 із 4; у таблиці ") + file))
        << ui.Last().Text.toStdString();
    EXPECT_TRUE(ui.Last().Text.contains(LostConnectionText()));
    EXPECT_FALSE(dm->IBQuery->GetActive());

    staj.AfterPost = nullptr;
    staj.Open();
    QStringList rows;
    for (staj.First(); !staj.Eof(); staj.Next())
        rows << staj.FieldByName(QStringLiteral("TABNOM"))->GetAsString();
    staj.Close();
    ASSERT_EQ(rows.size(), 1);
    // the same employee in the database
    ASSERT_TRUE(server.Start()) << server.Reason.toStdString();
    EXPECT_EQ(ReadElsewhere(DbPath(), QStringLiteral("select count(*) from KADR where WORK_MES "
                                                     "is not null")),
              QStringLiteral("1"));
    EXPECT_EQ(ReadElsewhere(DbPath(), QStringLiteral("select TAB from KADR where WORK_MES is not "
                                                     "null")),
              rows[0]);
}

// The way back the lost connection's message gives, with the card's records as a window holds
// them: an employee's change whose save the lost connection refused. An appointment row begun and
// another employee clicked each try it again first, are refused again and change nothing: it
// stays. The settings' OK for the same database ("Настройки" → OK) attaches again under the open
// lists and writes the refused change; an appointment typed then is stored under the card;
// nothing on the way is told in another language. "Ні" over a dead connection drops what waits
// without a failure of its own.
TEST_F(LostServerTest, TheWayBackKeepsWhatWasTypedAndWritesItOnReconnecting) {
    Exec("insert into KADR (TAB, FAMILY) values ('00002', 'Коваленко')");
    Exec("insert into NAZN (TAB2, NAZ_DATE, KODP_4, CPROF_3, OKLAD) values "
         "('00001', '2020-01-10', 1, '1', 5000)");
    for (TIBQuery* q : {dm->IBQuery, dm->IBnazn, dm->IBkids})
        q->Close();
    dm->IBQuery->Open();
    dm->IBnazn->Open();
    dm->IBkids->Open();
    ASSERT_TRUE(dm->IBQuery->Locate("TAB", Variant("00001"), {}));
    server.Kill();
    // the card's change, refused by the lost connection
    dm->IBQuery->Edit();
    dm->IBQuery->FieldByName("FAMILY")->SetAsString(QStringLiteral("Шевчук"));
    dm->IBQuery->Post();
    expectToldOfALostConnection(1);
    EXPECT_TRUE(ConnectionWasLost());
    // an appointment row begun: the card's change is tried first, refused again, no row
    ui.Asked.clear();
    EXPECT_THROW(dm->IBnazn->Append(), EAbort);
    EXPECT_EQ(dm->IBnazn->GetState(), dsBrowse);
    // another employee clicked: the change tried again, refused again, the list stays
    EXPECT_THROW(dm->IBQuery->Next(), EAbort);
    ASSERT_EQ(ui.Asked.size(), 2u);
    for (const auto& a : ui.Asked)
        EXPECT_TRUE(a.Text.startsWith(LostConnectionText())) << a.Text.toStdString();
    EXPECT_EQ(dm->IBQuery->FieldByName("TAB")->GetAsString(), QStringLiteral("00001"));
    EXPECT_TRUE(dm->IBQuery->UpdatesPending());

    // "Настройки" → OK, the server back
    ASSERT_TRUE(server.Start()) << server.Reason.toStdString();
    ui.Asked.clear();
    EXPECT_TRUE(ConnectDatabase());
    EXPECT_TRUE(ui.Asked.empty()) << ui.Last().Text.toStdString();
    EXPECT_FALSE(ConnectionWasLost());
    EXPECT_EQ(stored(), (QStringList{"00001=Шевчук", "00002=Коваленко"}));
    ASSERT_TRUE(dm->IBnazn->GetActive());
    // the appointment typed now is stored under the card
    dm->IBnazn->Append();
    dm->IBnazn->FieldByName("NAZ_DATE")->SetAsString(QStringLiteral("01.03.2024"));
    dm->IBnazn->FieldByName("OKLAD")->SetAsString(QStringLiteral("6100"));
    dm->IBnazn->Post();
    EXPECT_TRUE(ui.Asked.empty()) << ui.Last().Text.toStdString();
    EXPECT_EQ(
        ReadElsewhere(DbPath(), QStringLiteral("select count(*) from NAZN where OKLAD = 6100")),
        QStringLiteral("1"));

    // "Ні" over a dead connection: dropped, without a failure of its own
    dm->IBQuery->Edit();
    dm->IBQuery->FieldByName("FAMILY")->SetAsString(QStringLiteral("Шевченко-2"));
    server.Kill();
    ui.Asked.clear();
    ui.Answer(IDNO);
    bool dropped = false;
    EXPECT_NO_THROW(dropped = dm->SaveOnClose(dm->UnitOf(dm->IBQuery)));
    EXPECT_TRUE(dropped);
    EXPECT_EQ(ui.Asked.size(), 1u) << ui.Last().Text.toStdString();
    EXPECT_EQ(dm->IBQuery->GetState(), dsBrowse);
}
