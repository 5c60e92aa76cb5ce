// Cached updates and update statements: what stays pending, what reaches the server, and
// how errors come back.
#include "SqlTestSupport.h"

#include "BlobChangeCheck.h"
#include "IBUpdateSQL.h"

namespace {

class CachedTest : public SqlTest {
protected:
    void SetUp() override {
        SqlTest::SetUp();
        CreateAndConnect();
        Exec("CREATE TABLE PROF (CODPROF VARCHAR(10) NOT NULL primary key, "
             "NAMPROF VARCHAR(100) CHARACTER SET WIN1251 COLLATE PXW_CYRL)");
        Exec("insert into PROF values ('01', 'Інженер')");
        Exec("insert into PROF values ('02', 'Бухгалтер')");
        upd = new TIBUpdateSQL(owner.get());
        upd->GetModifySQL()->SetText("update PROF\nset\nCODPROF = :CODPROF,\nNAMPROF = :NAMPROF\n"
                                     "where\nCODPROF = :OLD_CODPROF");
        upd->GetInsertSQL()->SetText(
            "insert into PROF\n(CODPROF, NAMPROF)\nvalues\n(:CODPROF, :NAMPROF)");
        upd->GetDeleteSQL()->SetText("delete from PROF\nwhere\nCODPROF = :OLD_CODPROF");
        q = new TIBQuery(owner.get());
        q->SetDatabase(db);
        q->SetCachedUpdates(true);
        q->SetUpdateObject(upd);
        q->GetSQL()->SetText("select * from PROF\norder by CODPROF");
        // The application's save rule: apply through the database, errors swallowed.
        q->AfterPost = [this](TDataSet* ds) { save(ds); };
        q->AfterDelete = [this](TDataSet* ds) { save(ds); };
        q->OnUpdateError = [this](TDataSet*, EDatabaseError& E, TUpdateKind Kind,
                                  TUpdateAction& Action) {
            errors << E.Message;
            kinds.push_back(Kind);
            if (E.Message.left(9) == QLatin1String("violation")) Abort();
            Action = nextAction;
        };
        q->Open();
    }
    void save(TDataSet* ds) {
        try {
            db->ApplyUpdates({ds});
            tr->CommitRetaining();
        } catch (Exception&) {
        }
    }
    int count(const QString& Where) {
        return int(Scalar("select count(*) from PROF where " + Where).AsInteger());
    }
    TIBUpdateSQL* upd = nullptr;
    TIBQuery* q = nullptr;
    QStringList errors;
    std::vector<TUpdateKind> kinds;
    TUpdateAction nextAction = uaFail;
};

} // namespace

TEST_F(CachedTest, DuplicateKeyReachesUpdateErrorStaysPendingAndIsStoredOnceAfterTheFix) {
    q->Append();
    q->FieldByName("CODPROF")->SetAsString("01");
    q->FieldByName("NAMPROF")->SetAsString(QStringLiteral("Токар"));
    q->Post();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("violation")) << errors[0].toStdString();
    EXPECT_FALSE(errors[0].endsWith(u'.'));
    EXPECT_EQ(kinds[0], ukInsert);
    EXPECT_TRUE(q->UpdatesPending());
    EXPECT_EQ(q->FieldByName("NAMPROF")->GetAsString(), QStringLiteral("Токар"));
    EXPECT_EQ(q->CachedUpdateStatus(), cusInserted);
    EXPECT_EQ(count("NAMPROF = 'Токар'"), 0);
    // The user corrects the code and posts again: one row, stored once.
    q->Edit();
    q->FieldByName("CODPROF")->SetAsString("03");
    q->Post();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_FALSE(q->UpdatesPending());
    EXPECT_EQ(count("CODPROF = '03'"), 1);
    EXPECT_EQ(count("1 = 1"), 3);
    // A second save has nothing left to write.
    save(q);
    EXPECT_EQ(count("CODPROF = '03'"), 1);
}

TEST_F(CachedTest, ModifyOfARowDeletedMeanwhileRaisesInsteadOfSucceedingSilently) {
    q->AfterPost = nullptr;
    q->OnUpdateError = nullptr;
    q->First();
    q->Edit();
    q->FieldByName("NAMPROF")->SetAsString(QStringLiteral("Інженер-конструктор"));
    q->Post();
    Exec("delete from PROF where CODPROF = '01'");
    try {
        q->ApplyUpdates();
        FAIL() << "no error";
    } catch (EIBUpdateConflict& e) {
        EXPECT_EQ(e.Message, QString::fromUtf8(SIBUpdateFailed));
    }
    EXPECT_TRUE(q->UpdatesPending());
    EXPECT_EQ(count("1 = 1"), 1);
}

TEST_F(CachedTest, ARefreshDropsARowDeletedMeanwhileAndAWholeRefreshReadsEveryRowAgain) {
    upd->GetRefreshSQL()->SetText("select * from PROF where CODPROF = :CODPROF");
    q->FetchAll();
    q->First();
    Exec("delete from PROF where CODPROF = '01'");
    Exec("update PROF set NAMPROF = 'Головний бухгалтер' where CODPROF = '02'");
    Exec("insert into PROF values ('03', 'Юрист')");
    // The current row is read again: it is gone, and the list goes on at the next one, which
    // is shown as it was read.
    q->Refresh();
    EXPECT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldByName("CODPROF")->GetAsString(), QStringLiteral("02"));
    EXPECT_EQ(q->FieldByName("NAMPROF")->GetAsString(), QStringLiteral("Бухгалтер"));
    // A whole refresh runs the select again.
    q->SetRefreshWhole();
    q->Refresh();
    q->FetchAll();
    EXPECT_EQ(q->RecordCount(), 2);
    q->First();
    EXPECT_EQ(q->FieldByName("NAMPROF")->GetAsString(), QStringLiteral("Головний бухгалтер"));
    // The next refresh reads the current row only again.
    Exec("update PROF set NAMPROF = 'Юрист-консульт' where CODPROF = '03'");
    q->Refresh();
    q->Last();
    EXPECT_EQ(q->FieldByName("NAMPROF")->GetAsString(), QStringLiteral("Юрист"));
}

TEST_F(CachedTest, UpdateActionsDecideWhatLeavesTheCache) {
    q->AfterPost = nullptr;
    q->AfterDelete = nullptr;
    // Three pending changes: a bad insert between a good modify and a good delete.
    q->First(); // 01
    q->Edit();
    q->FieldByName("NAMPROF")->SetAsString("A");
    q->Post();
    q->Append();
    q->FieldByName("CODPROF")->SetAsString("01"); // duplicate of a row that stays
    q->Post();
    ASSERT_TRUE(q->Locate("CODPROF", "02", {}));
    q->Delete();
    struct Case {
        TUpdateAction action;
        int pendingAfter;
        bool raises;
    };
    for (Case c : {Case{uaSkip, 1, false}, Case{uaApplied, 0, false}}) {
        SCOPED_TRACE(int(c.action));
        nextAction = c.action;
        errors.clear();
        q->OnUpdateError = [this](TDataSet*, EDatabaseError& E, TUpdateKind,
                                  TUpdateAction& Action) {
            errors << E.Message;
            Action = nextAction;
        };
        q->ApplyUpdates();
        EXPECT_EQ(q->UpdatesPending(), c.pendingAfter > 0);
        tr->CommitRetaining();
    }
    // The modify and the delete reached the server once; the skipped insert was applied as
    // "applied" in the second round without reaching it.
    EXPECT_EQ(count("CODPROF = '01' and NAMPROF = 'A'"), 1);
    EXPECT_EQ(count("CODPROF = '02'"), 0);
}

TEST_F(CachedTest, FailWithoutHandlerRaisesAndCancelUpdatesRestoresTheRows) {
    q->AfterPost = nullptr;
    q->AfterDelete = nullptr;
    q->OnUpdateError = nullptr;
    q->First();
    q->Edit();
    q->FieldByName("NAMPROF")->SetAsString("X");
    q->Post();
    q->Append();
    q->FieldByName("CODPROF")->SetAsString("01");
    q->Post();
    q->Last();
    EXPECT_EQ(q->CachedUpdateStatus(), cusInserted);
    q->Prior();
    EXPECT_EQ(q->FieldByName("CODPROF")->GetAsString(), "02");
    q->Delete();
    EXPECT_EQ(q->RecordCount(), 2);
    EXPECT_THROW(q->ApplyUpdates(), EIBError);
    // Rows are applied in their order: the modify and the delete before the failing insert
    // reached the server and left the cache; the insert stays pending.
    EXPECT_EQ(count("NAMPROF = 'X'"), 1);
    EXPECT_EQ(count("CODPROF = '02'"), 0);
    EXPECT_TRUE(q->UpdatesPending());
    q->CancelUpdates();
    EXPECT_FALSE(q->UpdatesPending());
    EXPECT_EQ(q->RecordCount(), 1);
    q->First();
    EXPECT_EQ(q->FieldByName("NAMPROF")->GetAsString(), "X");
    // Cancelling gives a modified and a deleted record back their stored values.
    q->Edit();
    q->FieldByName("NAMPROF")->SetAsString("Y");
    q->Post();
    q->Delete();
    EXPECT_EQ(q->RecordCount(), 0);
    q->CancelUpdates();
    ASSERT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldByName("NAMPROF")->GetAsString(), "X");
}

TEST_F(SqlTest, WithoutCachingEachPostAndDeleteRunsAtOnceAndWholeRowDeleteMatchesNulls) {
    CreateAndConnect();
    Exec("CREATE TABLE KIDS (KID_TAB VARCHAR(5) NOT NULL, KID_DAT DATE, "
         "KID_SEX VARCHAR(1) CHARACTER SET WIN1251 COLLATE PXW_CYRL, "
         "KID_NAME VARCHAR(50) CHARACTER SET WIN1251 COLLATE PXW_CYRL)");
    Exec("insert into KIDS values ('00001', NULL, 'Ж', 'Оля')");
    Exec("insert into KIDS values ('00001', '2010-05-06', 'Ч', 'Петро')");
    auto* upd = new TIBUpdateSQL(owner.get());
    upd->GetInsertSQL()->SetText("insert into KIDS (KID_TAB, KID_DAT, KID_SEX, KID_NAME) "
                                 "values (:KID_TAB, :KID_DAT, :KID_SEX, :KID_NAME)");
    upd->GetDeleteSQL()->SetText(
        "delete from KIDS\nwhere\n(KID_TAB = :OLD_KID_TAB or KID_TAB IS NULL) and\n"
        "(KID_DAT = :OLD_KID_DAT or KID_DAT IS NULL) and\n"
        "(KID_NAME = :OLD_KID_NAME or KID_NAME IS NULL) and\n"
        "(KID_SEX = :OLD_KID_SEX or KID_SEX IS NULL)");
    TIBQuery q(nullptr);
    q.SetDatabase(db);
    q.SetUpdateObject(upd);
    q.GetSQL()->SetText("select * from KIDS where KID_TAB=:TAB order by KID_NAME");
    q.ParamByName("TAB")->SetAsString("00001");
    q.Open();
    ASSERT_EQ(q.FieldByName("KID_NAME")->GetAsString(), QStringLiteral("Оля"));
    q.Delete();
    EXPECT_EQ(Scalar("select count(*) from KIDS").AsInteger(), 1);
    EXPECT_EQ(q.FieldByName("KID_NAME")->GetAsString(), QStringLiteral("Петро"));
    q.Append();
    q.FieldByName("KID_TAB")->SetAsString("00001");
    q.FieldByName("KID_NAME")->SetAsString(QStringLiteral("Ярина"));
    q.Post();
    EXPECT_EQ(Scalar("select count(*) from KIDS").AsInteger(), 2);
    // No modify statement: an edit cannot be posted, and the row stays as it was.
    q.Edit();
    q.FieldByName("KID_NAME")->SetAsString("Z");
    EXPECT_THROW(q.Post(), EIBError);
    q.Cancel();
    EXPECT_EQ(Scalar("select count(*) from KIDS where KID_NAME = 'Z'").AsInteger(), 0);
    // A query without update object is read-only.
    TIBQuery ro(nullptr);
    ro.SetDatabase(db);
    ro.GetSQL()->SetText("select * from KIDS");
    ro.Open();
    EXPECT_THROW(ro.Edit(), EDatabaseError);
}

namespace {
// A query whose writes of blob values can be made to fail.
class TFailingBlobQuery : public TIBQuery {
public:
    using TIBQuery::TIBQuery;
    bool Fail = false;

protected:
    void WriteBlob(TField* Field, const QByteArray& Bytes) override {
        if (Fail) DatabaseError(QStringLiteral("Немає місця для примітки"));
        TIBQuery::WriteBlob(Field, Bytes);
    }
};
} // namespace

TEST_F(SqlTest, ARefusedBlobChangeReachesTheCallerAndKeepsTheFormerValue) {
    CreateAndConnect();
    Exec("CREATE TABLE NOTES (ID INTEGER NOT NULL PRIMARY KEY, "
         "NOTE BLOB SUB_TYPE 1 CHARACTER SET WIN1251)");
    Exec(QStringLiteral("insert into NOTES values (1, 'Стара нотатка')"));
    auto* upd = new TIBUpdateSQL(owner.get());
    upd->GetModifySQL()->SetText("update NOTES set NOTE = :NOTE where ID = :OLD_ID");
    auto* q = new TFailingBlobQuery(owner.get());
    q->SetDatabase(db);
    q->SetCachedUpdates(true);
    q->SetUpdateObject(upd);
    q->GetSQL()->SetText("select * from NOTES");
    q->AfterPost = [this](TDataSet* ds) {
        db->ApplyUpdates({ds});
        tr->CommitRetaining();
    };
    q->Open();
    TBlobChangeFixture f{
        q, q->FieldByName("NOTE"), QStringLiteral("Стара нотатка"),
        [q](bool Fail) { q->Fail = Fail; },
        [this] { return Scalar("select NOTE from NOTES where ID = 1").AsString(); }};
    CheckRefusedBlobChanges(f);
}

// RecordCount and RecNo count the rows the user sees: an insert in the middle moves the rows
// after it, a deletion waiting in the cache takes its row out, cancelling brings it back.
TEST_F(CachedTest, RecordNumbersFollowInsertsAndDeletionsWaitingInTheCache) {
    q->AfterPost = nullptr;
    q->AfterDelete = nullptr;
    for (const char* code : {"03", "04", "05"}) {
        q->Append();
        q->FieldByName("CODPROF")->SetAsString(code);
        q->Post();
    }
    auto codeAt = [&](int recNo) {
        q->SetRecNo(recNo);
        EXPECT_EQ(q->GetRecNo(), recNo);
        return q->FieldByName("CODPROF")->GetAsString();
    };
    EXPECT_EQ(q->RecordCount(), 5);
    EXPECT_EQ(codeAt(4), "04");
    q->Insert(); // before "04"
    q->FieldByName("CODPROF")->SetAsString("035");
    q->Post();
    EXPECT_EQ(q->GetRecNo(), 4);
    EXPECT_EQ(q->RecordCount(), 6);
    EXPECT_EQ(codeAt(5), "04");
    EXPECT_EQ(codeAt(2), "02");
    q->Delete();
    EXPECT_EQ(q->RecordCount(), 5);
    EXPECT_EQ(q->FieldByName("CODPROF")->GetAsString(), "03");
    EXPECT_EQ(q->GetRecNo(), 2);
    EXPECT_EQ(codeAt(5), "05");
    q->Last();
    EXPECT_EQ(q->GetRecNo(), 5);
    q->CancelUpdates();
    EXPECT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(codeAt(2), "02");
}

// Changes kept in the cache are applied in the order of their rows, whatever order they were
// made in; an applied deletion leaves the list, and every bookmark taken before the save still
// finds its row, the current record staying current.
TEST_F(CachedTest, ASaveAppliesTheWaitingChangesInRowOrderAndKeepsEveryRowsPlace) {
    q->AfterPost = nullptr;
    q->AfterDelete = nullptr;
    for (const char* code : {"03", "04", "05", "06"}) {
        q->Append();
        q->FieldByName("CODPROF")->SetAsString(code);
        q->Post();
    }
    save(q);
    ASSERT_FALSE(q->UpdatesPending());
    // each statement run is written down, in turn, with the code of the row it is for
    Exec("CREATE TABLE APPLIED (N INTEGER GENERATED BY DEFAULT AS IDENTITY, TXT VARCHAR(20))");
    q->OnUpdateRecord = [&](TDataSet*, TUpdateKind Kind, TUpdateAction&) {
        const char* kinds[] = {"modify", "insert", "delete"};
        q->ExecUpdateSQL(QStringLiteral("insert into APPLIED (TXT) values ('%1 ' || :CODPROF)")
                             .arg(QString::fromLatin1(kinds[Kind])),
                         false);
    };
    auto applied = [&] {
        return Scalar("select list(TXT, ',') from (select TXT from APPLIED order by N)").AsString();
    };
    // made from the end backwards: the last row deleted, one changed, one inserted before 03
    ASSERT_TRUE(q->Locate("CODPROF", "06", {}));
    q->Delete();
    ASSERT_TRUE(q->Locate("CODPROF", "04", {}));
    q->Edit();
    q->FieldByName("NAMPROF")->SetAsString(QStringLiteral("Токар"));
    q->Post();
    ASSERT_TRUE(q->Locate("CODPROF", "03", {}));
    q->Insert();
    q->FieldByName("CODPROF")->SetAsString("025");
    q->Post();
    ASSERT_TRUE(q->Locate("CODPROF", "02", {}));
    q->Delete();
    std::vector<std::pair<QString, TBookmark>> marks;
    for (const char* code : {"01", "025", "03", "04", "05"}) {
        ASSERT_TRUE(q->Locate("CODPROF", code, {}));
        marks.emplace_back(QString::fromLatin1(code), q->GetBookmark());
    }
    ASSERT_TRUE(q->Locate("CODPROF", "04", {}));
    q->ApplyUpdates();
    tr->CommitRetaining();
    EXPECT_EQ(applied(), "delete 02,insert 025,modify 04,delete 06");
    EXPECT_FALSE(q->UpdatesPending());
    // the current record stays; the deleted rows are gone from the list and the server
    EXPECT_EQ(q->FieldByName("CODPROF")->GetAsString(), "04");
    EXPECT_EQ(q->GetRecNo(), 4);
    EXPECT_EQ(q->RecordCount(), 5);
    EXPECT_EQ(count("CODPROF in ('02', '06')"), 0);
    EXPECT_EQ(count("CODPROF = '04' and NAMPROF = 'Токар'"), 1);
    for (size_t i = 0; i < marks.size(); ++i) {
        SCOPED_TRACE(marks[i].first.toStdString());
        ASSERT_TRUE(q->BookmarkValid(marks[i].second));
        q->GotoBookmark(marks[i].second);
        EXPECT_EQ(q->FieldByName("CODPROF")->GetAsString(), marks[i].first);
        EXPECT_EQ(q->GetRecNo(), int(i) + 1);
    }
    // nothing waits: a second save runs nothing
    q->ApplyUpdates();
    EXPECT_EQ(applied(), "delete 02,insert 025,modify 04,delete 06");
}

// A whole refresh reads the list as the server has it now, another connection's new, changed
// and deleted rows included, and stays on the current record found again by its key; when
// that is gone it stands on its neighbour and says so. Changes waiting in the cache keep the
// list as it is.
TEST_F(CachedTest, AWholeRefreshShowsAnotherConnectionsRowsAndKeepsTheRecordByItsKey) {
    upd->GetRefreshSQL()->SetText("select * from PROF where CODPROF = :CODPROF");
    q->SetRefreshAlwaysWhole(true);
    for (const char* code : {"03", "04", "05", "06"}) {
        q->Append();
        q->FieldByName("CODPROF")->SetAsString(code);
        q->FieldByName("NAMPROF")->SetAsString(QStringLiteral("Посада ") + code);
        q->Post();
    }
    // another user, on a connection of its own, committing each change
    TComponent otherOwner(nullptr);
    auto* other = new TIBDatabase(&otherOwner);
    auto* otherTr = new TIBTransaction(&otherOwner);
    other->SetDefaultTransaction(otherTr);
    otherTr->GetParams()->AddStrings({"read_committed", "rec_version", "nowait"});
    other->SetDatabaseName(DbPath());
    other->GetParams()->AddStrings(ConnectLines());
    other->Open();
    auto elsewhere = [&](const char* Sql) {
        TIBQuery s(nullptr);
        s.SetDatabase(other);
        s.GetSQL()->SetText(QString::fromUtf8(Sql));
        s.ExecSQL();
        otherTr->Commit();
    };
    struct Case {
        const char* Name;
        const char* Standing; // the current record before
        std::vector<const char*> Changes;
        const char* Current; // after the refresh
        QString Name4;       // NAMPROF of the current record after
        TIBCustomDataSet::TRefreshOutcome Outcome;
        int Rows;
    };
    const Case cases[] = {
        {"rows before it inserted and deleted, it renamed",
         "04",
         {"insert into PROF values ('001', 'Юрист')", "insert into PROF values ('035', 'Кухар')",
          "delete from PROF where CODPROF = '02'",
          "update PROF set NAMPROF = 'Головний технолог' where CODPROF = '04'"},
         "04",
         QStringLiteral("Головний технолог"),
         TIBCustomDataSet::roSameRecord,
         7},
        {"it deleted: the row that followed it",
         "035",
         {"delete from PROF where CODPROF = '035'"},
         "04",
         QStringLiteral("Головний технолог"),
         TIBCustomDataSet::roNeighbour,
         6},
        {"it and the one after deleted: the row before it",
         "06",
         {"delete from PROF where CODPROF = '06'"},
         "05",
         QStringLiteral("Посада 05"),
         TIBCustomDataSet::roNeighbour,
         5},
        {"its key changed: the row that followed it",
         "03",
         {"update PROF set CODPROF = '09' where CODPROF = '03'"},
         "04",
         QStringLiteral("Головний технолог"),
         TIBCustomDataSet::roNeighbour,
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(q->Locate("CODPROF", QString::fromLatin1(c.Standing), {}));
        for (const char* sql : c.Changes)
            elsewhere(sql);
        q->Refresh();
        EXPECT_EQ(q->RefreshOutcome(), c.Outcome);
        EXPECT_EQ(q->FieldByName("CODPROF")->GetAsString(), QString::fromLatin1(c.Current));
        EXPECT_EQ(q->FieldByName("NAMPROF")->GetAsString(), c.Name4);
        const TBookmark here = q->GetBookmark();
        q->FetchAll();
        EXPECT_EQ(q->RecordCount(), c.Rows);
        q->GotoBookmark(here);
    }
    // a change the server refused waits: the list is not read, the change stays
    q->AfterPost = nullptr;
    q->Edit();
    q->FieldByName("NAMPROF")->SetAsString(QStringLiteral("Змінено"));
    q->Post();
    elsewhere("insert into PROF values ('10', 'Охоронець')");
    q->Refresh();
    EXPECT_EQ(q->RefreshOutcome(), TIBCustomDataSet::roChangesKept);
    EXPECT_TRUE(q->UpdatesPending());
    EXPECT_EQ(q->FieldByName("NAMPROF")->GetAsString(), QStringLiteral("Змінено"));
    EXPECT_EQ(q->RecordCount(), 5);
    other->Close();
}

// An edit that changed nothing is taken back by CancelUnchangedEdit; "nothing" is measured
// against the record as the edit began, which for a row waiting in the cache is its waiting
// value, not the one the server sent: a value typed back to the server's is a change then.
TEST_F(CachedTest, AnEditIsUnchangedAgainstTheWaitingRowNotTheServersOne) {
    q->AfterPost = nullptr;
    q->First();
    q->Edit();
    q->FieldByName("NAMPROF")->SetAsString("Технолог");
    q->Post(); // waits in the cache
    struct Case {
        const char* Typed;
        bool Kept;
    };
    for (const Case& c : {Case{"Технолог", false}, Case{"Бухгалтер", true},
                          Case{"Бухгалтер", false}, Case{"Інженер", true}}) {
        SCOPED_TRACE(c.Typed);
        q->Edit();
        q->FieldByName("NAMPROF")->SetAsString(QString::fromUtf8(c.Typed));
        q->CancelUnchangedEdit();
        EXPECT_EQ(q->GetState(), c.Kept ? dsEdit : dsBrowse);
        if (c.Kept) q->Post();
        EXPECT_EQ(q->FieldByName("NAMPROF")->GetAsString(), QString::fromUtf8(c.Typed));
    }
    EXPECT_TRUE(q->UpdatesPending());
}
