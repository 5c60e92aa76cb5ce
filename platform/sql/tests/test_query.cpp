// Queries: every column type both ways, parameters, lazy fetching, cursors across commit
// retaining, DDL in the middle of a transaction, and errors.
#include "SqlTestSupport.h"

#include "Dates.h"
#include "IBSQL.h"
#include "IBUpdateSQL.h"

#include <QRegularExpression>

namespace {

// Fifteen columns spanning every integer width, scaled numerics, both float kinds, the three date
// and time kinds and both blob subtypes. The two round-trip tests below create it, and the first
// one reads every column after ID back. NAME carries a Cyrillic character set and collation, so
// non-Latin text has to pass through the connection's conversion.
const char* AllTypesTable = "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, "
                            "NAME VARCHAR(20) CHARACTER SET WIN1251 COLLATE PXW_CYRL, "
                            "CODE CHAR(5), S SMALLINT, I INTEGER, B BIGINT, "
                            "OKLAD NUMERIC(7,2), DEC3 DECIMAL(15,3), DBL DOUBLE PRECISION, "
                            "FLT FLOAT, D DATE, TM TIME, TS TIMESTAMP, BIN BLOB SUB_TYPE 0, "
                            "MEMO BLOB SUB_TYPE 1)";

// Returns n bytes that depend only on n, so the blob read back can be compared byte for byte with
// the one written.
QByteArray pattern(int n) {
    QByteArray b(n, 0);
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 7 + i / 251) & 0xFF);
    return b;
}

} // namespace

TEST_F(SqlTest, EveryTypeRoundTripsThroughParamsAndIsReadBackByDataSetAndIsql) {
    CreateAndConnect();
    Exec(AllTypesTable);
    const QString name = QStringLiteral("Ґалина Їжакевич");
    // This is 200*1024 = 204800 bytes, the octet_length isql is expected to print for BIN further
    // down.
    const QByteArray blob = pattern(200 * 1024);
    // A leap day, so the date encoding is checked on 29 February.
    const TDateTime d = EncodeDate(2024, 2, 29);
    const TDateTime tm = EncodeTime(13, 45, 30, 250);
    const TDateTime ts = EncodeDateTime(1999, 12, 31, 23, 59, 58, 0);
    {
        // There is no owner; the query lives only in this block.
        TIBQuery q(nullptr);
        q.SetDatabase(db);
        q.GetSQL()->Add(
            "insert into T (ID, NAME, CODE, S, I, B, OKLAD, DEC3, DBL, FLT, D, TM, TS, BIN, MEMO)");
        q.GetSQL()->Add("values (:ID, :NAME, :CODE, :S, :I, :B, :OKLAD, :DEC3, :DBL, :FLT, :D, "
                        ":TM, :TS, :BIN, :MEMO)");
        // Fifteen placeholders, each name used once, give fifteen parameters.
        ASSERT_EQ(q.GetParamCount(), 15);
        q.ParamByName("ID")->SetAsInteger(1);
        q.ParamByName("NAME")->SetAsString(name);
        q.ParamByName("CODE")->SetAsString("AB");
        // Range edges: the smallint minimum, then the integer maximum, then 2^53+1 for BIGINT,
        // which a double cannot hold exactly, so any pass through floating point would read back
        // off by one.
        q.ParamByName("S")->SetAsSmallInt(-32768);
        q.ParamByName("I")->SetAsInteger(2147483647);
        q.ParamByName("B")->SetAsLargeInt(9007199254740993LL);
        // 1500.00 at scale 2 is read back as the scaled integer 150000.
        q.ParamByName("OKLAD")->SetAsBCD(1500.00);
        // The text uses a comma as the decimal separator; at scale 3 it reads back as
        // 123456789012345.
        q.ParamByName("DEC3")->SetAsString("123456789012,345");
        q.ParamByName("DBL")->SetAsFloat(0.1);
        q.ParamByName("FLT")->SetAsFloat(2.5);
        q.ParamByName("D")->SetAsDate(d);
        q.ParamByName("TM")->SetAsTime(tm);
        q.ParamByName("TS")->SetAsDateTime(ts);
        q.ParamByName("BIN")->SetAsBlob(blob);
        q.ParamByName("MEMO")->SetAsMemo(QStringLiteral("Рядок один\r\nРядок два"));
        q.ExecSQL();
        EXPECT_EQ(q.RowsAffected(), 1);
        // A row of NULLs: parameters given Null, and parameters never given a value.
        q.ParamByName("ID")->SetAsInteger(2);
        // The loop starts at 1, so ID keeps 2; every other parameter is cleared, and the second
        // select expects each field after ID to be null.
        for (int i = 1; i < q.GetParamCount(); ++i)
            q.GetParams()->GetItems(i)->Clear();
        q.ExecSQL();
    }
    {
        TIBQuery q(nullptr);
        q.SetDatabase(db);
        q.GetSQL()->SetText("select * from T order by ID");
        q.Open();
        ASSERT_FALSE(q.Eof());
        EXPECT_EQ(q.FieldByName("NAME")->GetAsString(), name);
        EXPECT_EQ(q.FieldByName("NAME")->GetSize(), 20);
        // CODE is CHAR(5), yet it reads back as "AB", so the padding does not reach the string.
        EXPECT_EQ(q.FieldByName("CODE")->GetAsString(), QStringLiteral("AB"));
        EXPECT_EQ(q.FieldByName("S")->GetDataType(), ftSmallint);
        EXPECT_EQ(q.FieldByName("S")->GetAsInteger(), -32768);
        EXPECT_EQ(q.FieldByName("I")->GetDataType(), ftInteger);
        EXPECT_EQ(q.FieldByName("I")->GetAsInteger(), 2147483647);
        EXPECT_EQ(q.FieldByName("B")->GetDataType(), ftLargeint);
        EXPECT_EQ(q.FieldByName("B")->GetAsLargeInt(), 9007199254740993LL);
        auto* oklad = dynamic_cast<TBCDField*>(q.FieldByName("OKLAD"));
        ASSERT_NE(oklad, nullptr);
        // NUMERIC(7,2) comes back as a BCD field with precision 9 and size 2, the size being the
        // scale.
        EXPECT_EQ(oklad->GetPrecision(), 9);
        EXPECT_EQ(oklad->GetSize(), 2);
        int64_t scaled = 0;
        ASSERT_TRUE(oklad->GetScaled(scaled));
        // The scaled value is the value times 10^scale: 1500.00 * 100 = 150000.
        EXPECT_EQ(scaled, 150000);
        auto* dec3 = dynamic_cast<TBCDField*>(q.FieldByName("DEC3"));
        ASSERT_NE(dec3, nullptr);
        ASSERT_TRUE(dec3->GetScaled(scaled));
        // 123456789012.345 * 1000 = 123456789012345, well past what an int32 holds.
        EXPECT_EQ(scaled, 123456789012345LL);
        EXPECT_DOUBLE_EQ(q.FieldByName("DBL")->GetAsFloat(), 0.1);
        EXPECT_DOUBLE_EQ(q.FieldByName("FLT")->GetAsFloat(), 2.5);
        EXPECT_EQ(q.FieldByName("D")->GetDataType(), ftDate);
        EXPECT_DOUBLE_EQ(q.FieldByName("D")->GetAsDateTime(), d);
        EXPECT_EQ(q.FieldByName("TM")->GetDataType(), ftTime);
        // The tolerance of 1e-9 of a day is about 86 microseconds, so the 250 milliseconds are
        // really checked.
        EXPECT_NEAR(q.FieldByName("TM")->GetAsDateTime(), tm, 1e-9);
        EXPECT_EQ(q.FieldByName("TS")->GetDataType(), ftDateTime);
        EXPECT_NEAR(q.FieldByName("TS")->GetAsDateTime(), ts, 1e-9);
        auto* bin = dynamic_cast<TBlobField*>(q.FieldByName("BIN"));
        ASSERT_NE(bin, nullptr);
        EXPECT_EQ(bin->GetDataType(), ftBlob);
        EXPECT_EQ(bin->GetAsBytes(), blob);
        EXPECT_EQ(q.FieldByName("MEMO")->GetDataType(), ftMemo);
        EXPECT_EQ(q.FieldByName("MEMO")->GetAsString(), QStringLiteral("Рядок один\r\nРядок два"));
        q.Next();
        ASSERT_FALSE(q.Eof());
        // Starts at 1 to skip ID, which holds 2.
        for (int i = 1; i < q.GetFieldCount(); ++i)
            EXPECT_TRUE(q.Fields(i)->IsNull()) << q.Fields(i)->GetFieldName().toStdString();
    }
    // Closing the database commits, so isql, a separate reader, sees both rows.
    db->Close();
    // An independent reader sees the same row (text converted from WIN1251 by isql).
    QString out =
        RunIsql(DbPath(), "set list on;\nselect ID, NAME, OKLAD, D, octet_length(BIN) as BL, "
                          "S from T order by ID;\n");
    EXPECT_TRUE(out.contains(name)) << out.toStdString();
    // isql prints the numeric with a dot and two decimals, whatever the client's own format.
    EXPECT_TRUE(out.contains(QRegularExpression("OKLAD\\s+1500\\.00"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("D\\s+2024-02-29"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("BL\\s+204800"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression("ID\\s+2\\s+NAME\\s+<null>\\s+OKLAD\\s+<null>")))
        << out.toStdString();
}

TEST_F(SqlTest, DataSetEditsEveryTypeThroughUpdateStatementsAndNullsGoBothWays) {
    CreateAndConnect();
    Exec(AllTypesTable);
    Exec("insert into T (ID, NAME, OKLAD, D, MEMO) values (1, 'а', 10.5, '2020-01-02', 'м')");
    TIBQuery q(nullptr);
    q.SetDatabase(db);
    q.GetSQL()->SetText("select * from T");
    auto* upd = new TIBUpdateSQL(owner.get());
    // Only the listed columns are written; the rest of the row keeps what the insert gave it.
    upd->GetModifySQL()->SetText("update T set NAME = :NAME, OKLAD = :OKLAD, D = :D, MEMO = :MEMO, "
                                 "BIN = :BIN, S = :S where ID = :OLD_ID");
    q.SetUpdateObject(upd);
    q.Open();
    q.Edit();
    q.FieldByName("NAME")->SetAsString(QStringLiteral("Євген"));
    q.FieldByName("OKLAD")->SetAsString(QStringLiteral("1234,56"));
    // Cleared fields are sent as NULL, and VarIsClear confirms them below.
    q.FieldByName("D")->Clear();
    q.FieldByName("MEMO")->Clear();
    // The explicit length of 3 keeps the leading zero byte, which a C string would treat as its
    // end.
    dynamic_cast<TBlobField*>(q.FieldByName("BIN"))->SetAsBytes(QByteArray("\x00\x01\x02", 3));
    q.FieldByName("S")->SetAsInteger(7);
    q.Post();
    q.Close();
    EXPECT_EQ(Scalar("select NAME from T").AsString(), QStringLiteral("Євген"));
    // Scaling to an integer compares 1234.56 as 123456, without depending on how decimals are
    // formatted.
    EXPECT_EQ(Scalar("select cast(OKLAD * 100 as integer) from T").AsInteger(), 123456);
    EXPECT_TRUE(VarIsClear(Scalar("select D from T")));
    EXPECT_TRUE(VarIsClear(Scalar("select MEMO from T")));
    EXPECT_EQ(Scalar("select octet_length(BIN) from T").AsInteger(), 3);
    EXPECT_EQ(Scalar("select S from T").AsInteger(), 7);
}

TEST_F(SqlTest, CursorOpenedBeforeCommitRetainingKeepsFetchingAndBookmarksWorkOverFetchedRows) {
    CreateAndConnect();
    Exec("create table N (K integer not null primary key, V varchar(10))");
    {
        TIBQuery ins(nullptr);
        ins.SetDatabase(db);
        ins.GetSQL()->SetText("insert into N values (:K, 'v' || :K)");
        // One prepared insert runs 300 times, taking a new K each time.
        for (int k = 1; k <= 300; ++k) {
            ins.ParamByName("K")->SetAsInteger(k);
            ins.ExecSQL();
        }
    }
    TIBQuery q(nullptr);
    q.SetDatabase(db);
    q.GetSQL()->SetText("select * from N order by K");
    q.Open();
    // Rows come as the cursor needs them.
    EXPECT_LT(q.RecordCount(), 300);
    // From the first row, MoveBy(9) lands on the tenth, K=10.
    q.MoveBy(9);
    EXPECT_EQ(q.FieldByName("K")->GetAsInteger(), 10);
    TBookmark tenth = q.GetBookmark();
    // CommitRetaining keeps the transaction context, so the cursor that is still fetching stays
    // open.
    tr->CommitRetaining();
    EXPECT_TRUE(q.GetActive());
    // seen counts the ten rows up to the current one. A Next past the last row only sets Eof, so
    // the guard keeps that step from counting.
    int seen = 10;
    while (!q.Eof()) {
        q.Next();
        if (!q.Eof()) ++seen;
    }
    EXPECT_EQ(seen, 300);
    EXPECT_EQ(q.RecordCount(), 300);
    // At Eof the current row is still K=300, so Prior gives 299.
    q.Prior();
    EXPECT_EQ(q.FieldByName("K")->GetAsInteger(), 299);
    q.GotoBookmark(tenth);
    EXPECT_EQ(q.FieldByName("K")->GetAsInteger(), 10);
    EXPECT_EQ(q.RecNo(), 10);
    // Comparing a bookmark with itself gives 0, which is less than 1.
    EXPECT_LT(q.CompareBookmarks(tenth, q.GetBookmark()), 1);
    q.Last();
    EXPECT_GT(q.CompareBookmarks(q.GetBookmark(), tenth), 0);
    // Bookmarks that are not this dataset's (too short, or of no row) sort after every row.
    for (const TBookmark& foreign : {TBookmark("x"), TBookmark("\xff\xff\xff\x7f", 4)}) {
        // Foreign bookmarks sort after every row in both argument orders, so the comparison stays
        // consistent.
        EXPECT_GT(q.CompareBookmarks(foreign, tenth), 0);
        EXPECT_LT(q.CompareBookmarks(tenth, foreign), 0);
        EXPECT_FALSE(q.BookmarkValid(foreign));
    }
    // A hard commit ends the transaction's cursors: the dataset closes with it.
    tr->Commit();
    EXPECT_FALSE(q.GetActive());
}

TEST_F(SqlTest, ClosingTheDatabaseCommitsAndReconnectSeesTheRows) {
    CreateAndConnect();
    Exec("create table N (K integer)");
    Exec("insert into N values (1)");
    Exec("insert into N values (2)");
    // Exec runs in tr, which is still open and uncommitted here.
    EXPECT_TRUE(tr->InTransaction());
    db->Close();
    EXPECT_FALSE(tr->InTransaction());
    db->Open();
    // Both rows survive the close, which proves the close committed them.
    EXPECT_EQ(Scalar("select count(*) from N").AsInteger(), 2);
}

// A dataset runs its change statement again for each row: each run takes its own row's values,
// also after the select changed the order of its columns, and after the database was closed
// and opened again (the statement is prepared anew on the new attachment); lines changed, the
// new text runs.
TEST_F(SqlTest, AChangeStatementRunAgainTakesEachRowsValuesAcrossReopensAndAReconnect) {
    CreateAndConnect();
    Exec("create table N (K integer not null primary key, V varchar(10))");
    Exec("insert into N values (1, 'один')");
    Exec("insert into N values (2, 'два')");
    TIBQuery q(nullptr);
    q.SetDatabase(db);
    auto* upd = new TIBUpdateSQL(owner.get());
    upd->GetModifySQL()->SetText("update N set V = :V where K = :OLD_K");
    q.SetUpdateObject(upd);
    // Locate finds the row by key, and Post runs the modify statement with the new V and the row's
    // old K as :OLD_K.
    auto setV = [&](int K, const char* V) {
        ASSERT_TRUE(q.Locate("K", K, {}));
        q.Edit();
        q.FieldByName("V")->SetAsString(QString::fromUtf8(V));
        q.Post();
    };
    auto values = [&] {
        return VarToStr(Scalar("select list(V, ',') from (select V from N order by K)"));
    };
    q.GetSQL()->SetText("select K, V from N order by K");
    q.Open();
    setV(1, "а");
    setV(2, "б");
    EXPECT_EQ(values(), QStringLiteral("а,б"));
    q.Close();
    // The columns are now reversed. Parameters are bound by name, so :V and :OLD_K still take the
    // right columns.
    q.GetSQL()->SetText("select V, K from N order by K");
    q.Open();
    setV(2, "в");
    EXPECT_EQ(values(), QStringLiteral("а,в"));
    db->Close();
    db->Open();
    q.Open();
    setV(1, "г");
    EXPECT_EQ(values(), QStringLiteral("г,в"));
    // the statement's lines changed: the new text runs
    upd->GetModifySQL()->SetText("update N set V = :V || '!' where K = :OLD_K");
    setV(2, "д");
    EXPECT_EQ(values(), QStringLiteral("г,д!"));
}

// A kept statement is prepared once and runs again and again, savepoints too (each run sets,
// releases or rolls back to its savepoint anew); after the database was closed and opened
// again, or reconnected, it is prepared anew on the new attachment.
TEST_F(SqlTest, AKeptStatementRunsAgainAndIsPreparedAnewOnANewAttachment) {
    CreateAndConnect();
    Exec("create table N (K integer)");
    // Commits the CREATE before the kept insert is prepared against N.
    tr->CommitRetaining();
    const auto insert = [&](int K) {
        // KeptStatement hands back one statement per transaction and text, so a second call with
        // the same text gets the same object, as checked on the next line but one.
        const std::shared_ptr<TIBSQL> s =
            db->KeptStatement(tr, QStringLiteral("insert into N values (?)"));
        // Binds K to the single positional ? placeholder.
        s->BindParams({TIBParamValue{false, Variant(K), false, {}}});
        s->ExecQuery();
        return s.get();
    };
    const auto run = [&](const char* Sql) {
        db->KeptStatement(tr, QString::fromLatin1(Sql))->ExecQuery();
    };
    const auto keys = [&] {
        return VarToStr(Scalar("select list(K, ',') from (select K from N order by K)"));
    };
    TIBSQL* first = insert(1);
    EXPECT_EQ(insert(2), first);
    // Each round inserts 10+round and rolls it back, then inserts 20+round and keeps it; over two
    // rounds 10 and 11 vanish and 20 and 21 stay.
    for (int round = 0; round < 2; ++round) {
        run("SAVEPOINT S");
        insert(10 + round);
        run("ROLLBACK TO SAVEPOINT S");
        run("SAVEPOINT S");
        insert(20 + round);
        run("RELEASE SAVEPOINT S ONLY");
    }
    EXPECT_EQ(keys(), QStringLiteral("1,2,20,21"));
    db->Close();
    db->Open();
    // After Close and Open, the kept statement is prepared again on the new attachment before it
    // runs.
    insert(3);
    tr->CommitRetaining();
    db->Reconnect();
    run("SAVEPOINT S");
    insert(4);
    run("RELEASE SAVEPOINT S ONLY");
    tr->CommitRetaining();
    // Keys are listed in K order, so 3 and 4 come before 20 and 21.
    EXPECT_EQ(keys(), QStringLiteral("1,2,3,4,20,21"));
}

TEST_F(SqlTest, DdlThenInsertIntoTheNewTableInTheSameTransaction) {
    CreateAndConnect();
    // The application's schema statements: domains, then tables on them, no commit between.
    Exec("CREATE DOMAIN TABNUM AS VARCHAR(5);");
    // The table uses the domain created just before it in the same, uncommitted transaction.
    Exec("CREATE TABLE KIDS (\nKID_TAB TABNUM NOT NULL,\nKID_DAT DATE,\n"
         "KID_NAME VARCHAR(50) CHARACTER SET WIN1251 COLLATE PXW_CYRL);");
    Exec("insert into KIDS (KID_TAB, KID_NAME) values ('00001', 'Олеся')");
    EXPECT_EQ(Scalar("select KID_NAME from KIDS").AsString(), QStringLiteral("Олеся"));
    // The lookup ignores case: "kids" finds KIDS.
    EXPECT_TRUE(db->TableExists("kids"));
    EXPECT_FALSE(db->TableExists("CAL2002"));
    // Only the user table is listed; no system tables appear.
    EXPECT_EQ(db->GetTableNames(), QStringList{QStringLiteral("KIDS")});
}

TEST_F(SqlTest, ParametersAreNamedOutsideQuotesAndRepeatedNamesShareTheValue) {
    CreateAndConnect();
    Exec("create table P (A varchar(20), B varchar(20))");
    TIBQuery q(nullptr);
    q.SetDatabase(db);
    q.GetSQL()->SetText("insert into P (A, B) values (:X, ':NOT_A_PARAM' || :X)");
    // X occurs twice and counts as two parameters, while the quoted ':NOT_A_PARAM' counts as none.
    ASSERT_EQ(q.GetParamCount(), 2);
    EXPECT_EQ(q.GetParams()->GetItems(0)->GetName(), QStringLiteral("X"));
    // Setting X by name reaches both occurrences, as B's value shows.
    q.ParamByName("X")->SetAsString("v");
    q.ExecSQL();
    EXPECT_EQ(Scalar("select B from P").AsString(), QStringLiteral(":NOT_A_PARAMv"));
    // A date parameter given as text in the system's form.
    Exec("create table DT (D date)");
    TIBQuery d(nullptr);
    d.SetDatabase(db);
    d.GetSQL()->SetText("insert into DT values (:D)");
    // The text is read as day.month.year: 5 March 2021.
    d.ParamByName("D")->SetAsString("05.03.2021");
    d.ExecSQL();
    EXPECT_DOUBLE_EQ(Scalar("select D from DT").AsDate(), EncodeDate(2021, 3, 5));
}

TEST_F(SqlTest, ServerErrorsCarryTheServersTextAndLeaveTheComponentsUsable) {
    // A wrong path.
    db->SetDatabaseName(dir.filePath("missing/none.fdb"));
    db->GetParams()->AddStrings(ConnectLines());
    try {
        db->Open();
        FAIL() << "no error";
    } catch (EIBError& e) {
        EXPECT_NE(e.IBErrorCode, 0);
        EXPECT_TRUE(e.Message.contains("none.fdb")) << e.Message.toStdString();
        // The server's text comes through without a trailing period.
        EXPECT_FALSE(e.Message.endsWith(u'.'));
    }
    EXPECT_FALSE(db->GetConnected());
    // The same component connects once the path is right.
    db->SetDatabaseName(DbPath());
    // The same component that failed is reused unchanged apart from the path.
    CreateAndConnect();
    EXPECT_TRUE(db->GetConnected());
    // A syntax error.
    TIBQuery q(nullptr);
    q.SetDatabase(db);
    q.GetSQL()->SetText("selec * from rdb$database");
    try {
        q.Open();
        FAIL() << "no error";
    } catch (EIBError& e) {
        // The syntax error keeps the server's SQL code and its multi-line text, with lines joined
        // by CRLF.
        EXPECT_EQ(e.SQLCode, -104);
        EXPECT_TRUE(e.Message.contains("Token unknown")) << e.Message.toStdString();
        EXPECT_TRUE(e.Message.contains("\r\n"));
        EXPECT_FALSE(e.Message.endsWith(u'.'));
    }
    EXPECT_FALSE(q.GetActive());
    q.GetSQL()->SetText("select 1 from rdb$database");
    q.Open();
    EXPECT_EQ(q.Fields(0)->GetAsInteger(), 1);
    q.Close();
    // Opening a statement that returns no rows is refused without running it.
    Exec("create table Z (K integer)");
    q.GetSQL()->SetText("insert into Z values (1)");
    EXPECT_THROW(q.Open(), EIBError);
    // A count of 0 shows the insert never ran.
    EXPECT_EQ(Scalar("select count(*) from Z").AsInteger(), 0);
    // A parameter line the client does not know is refused before anything is sent.
    db->Close();
    // A parameter line the client does not recognise makes Open throw.
    db->GetParams()->Add("no_such_thing=1");
    EXPECT_THROW(db->Open(), EIBError);
    EXPECT_FALSE(db->GetConnected());
}

TEST_F(SqlTest, CreatingOverAnExistingFileFailsAndLeavesItAlone) {
    CreateAndConnect();
    Exec("create table N (K integer)");
    Exec("insert into N values (42)");
    db->Close();
    QFile f(DbPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Snapshot of the file's bytes while nothing holds it open.
    QByteArray before = f.readAll();
    f.close();
    db->GetParams()->Clear();
    // Create lines replace the connect lines, so CreateDatabase targets the existing path.
    db->GetParams()->AddStrings(CreateLines());
    EXPECT_THROW(db->CreateDatabase(), EIBError);
    EXPECT_FALSE(db->GetConnected());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Byte-for-byte equality shows the failed create did not touch the file.
    EXPECT_EQ(f.readAll(), before);
    f.close();
    db->GetParams()->Clear();
    // The connect lines are restored so Open attaches to the same file again.
    db->GetParams()->AddStrings(ConnectLines());
    db->Open();
    EXPECT_EQ(Scalar("select K from N").AsInteger(), 42);
}

TEST_F(SqlTest, RefreshReadsTheCurrentRowThroughRefreshSqlOrRunsTheSelectAgain) {
    CreateAndConnect();
    Exec("create table R (K integer not null primary key, V varchar(10))");
    Exec("insert into R values (1, 'a')");
    Exec("insert into R values (2, 'b')");
    TIBQuery q(nullptr);
    q.SetDatabase(db);
    q.GetSQL()->SetText("select * from R order by K");
    q.Open();
    // The cursor now sits on K=2.
    q.Next();
    Exec("update R set V = 'a2' where K = 1");
    Exec("update R set V = 'b2' where K = 2");
    Exec("insert into R values (3, 'c')");
    // Without a refresh statement the select runs again and the cursor keeps its place.
    q.Refresh();
    EXPECT_EQ(q.FieldByName("K")->GetAsInteger(), 2);
    EXPECT_EQ(q.FieldByName("V")->GetAsString(), "b2");
    q.Last();
    // Last fetches every row, so the count includes the row inserted after the open.
    EXPECT_EQ(q.RecordCount(), 3);
    // With one, only the current row is read again.
    auto* upd = new TIBUpdateSQL(owner.get());
    // :K is bound from the current row's K.
    upd->GetRefreshSQL()->SetText("select V from R where K = :K");
    q.SetUpdateObject(upd);
    q.First();
    Exec("update R set V = 'a3' where K = 1");
    Exec("update R set V = 'b3' where K = 2");
    // Only the current row is reread, so row 1 shows a3 while row 2 keeps b2 even though the
    // server now holds b3.
    q.Refresh();
    EXPECT_EQ(q.FieldByName("V")->GetAsString(), "a3");
    q.Next();
    EXPECT_EQ(q.FieldByName("V")->GetAsString(), "b2");
}

// Columns of one name (from two tables, or an alias repeating one) become fields numbered
// after the first, each found by its name in any case and reading its own column; a
// reopened query makes them again the same way.
TEST_F(SqlTest, ColumnsOfOneNameBecomeNumberedFields) {
    CreateAndConnect();
    Exec("CREATE TABLE A (TAB VARCHAR(5), NAME VARCHAR(10))");
    Exec("CREATE TABLE B (TAB VARCHAR(5), NAME VARCHAR(10))");
    Exec("INSERT INTO A VALUES ('1', 'Олена')");
    Exec("INSERT INTO B VALUES ('1', 'Ґава')");
    TIBQuery q(nullptr);
    q.SetDatabase(db);
    // Traced: a.TAB becomes TAB, a.NAME becomes NAME, b.NAME becomes NAME_1, and b.TAB becomes
    // TAB_1. The alias name_1 then clashes with the NAME_1 already made, so it becomes NAME_1_1.
    q.GetSQL()->SetText("select a.TAB, a.NAME, b.NAME, b.TAB, a.NAME as name_1 from A a "
                        "join B b on b.TAB = a.TAB");
    for (int round = 0; round < 2; ++round) {
        q.Open();
        QStringList names;
        for (int i = 0; i < q.GetFieldCount(); ++i)
            names << q.Fields(i)->GetFieldName();
        EXPECT_EQ(names, (QStringList{"TAB", "NAME", "NAME_1", "TAB_1", "NAME_1_1"})) << round;
        EXPECT_EQ(q.FieldByName("name")->GetAsString(), "Олена");
        EXPECT_EQ(q.FieldByName("Name_1")->GetAsString(), "Ґава");
        EXPECT_EQ(q.FieldByName("NAME_1_1")->GetAsString(), "Олена");
        EXPECT_EQ(q.FieldByName("tab_1")->GetAsString(), "1");
        // Field definitions are looked up without regard to case; NAME_1 sits at index 2.
        EXPECT_EQ(q.GetFieldDefs()->IndexOf("name_1"), 2);
        q.Close();
    }
}

// A statement run at once belongs to the transaction (a savepoint rolled back to undoes what
// came after it, a rollback the rest), takes Cyrillic text in the connection's character set,
// leaves a prepared statement of the same object as it was, and refuses what the server does.
TEST_F(SqlTest, AStatementRunAtOnceIsPartOfTheTransaction) {
    CreateAndConnect();
    Exec(QStringLiteral("create table T (ID integer, NAME varchar(20))"));
    // Commits the CREATE, so only the statements that follow are in the open transaction.
    tr->Commit();
    TIBSQL s(db, tr);
    s.Prepare(QStringLiteral("select count(*) from T"));
    s.ExecImmediate(QStringLiteral("insert into T values (1, 'Київ')"));
    s.ExecImmediate(QStringLiteral("SAVEPOINT S1"));
    s.ExecImmediate(QStringLiteral("insert into T values (2, 'Львів')"));
    s.ExecImmediate(QStringLiteral("ROLLBACK TO SAVEPOINT S1"));
    // The prepared count still runs and sees 1, because the second insert was undone by the
    // rollback to S1.
    s.ExecQuery();
    ASSERT_TRUE(s.Next());
    EXPECT_EQ(s.AsVariant(0).AsInteger(), 1);
    s.Close();
    EXPECT_EQ(Scalar("select NAME from T").AsString(), QStringLiteral("Київ"));
    EXPECT_THROW(s.ExecImmediate(QStringLiteral("insert into NO_SUCH values (1)")), EIBError);
    // Blank text is refused like any other statement the server rejects.
    EXPECT_THROW(s.ExecImmediate(QStringLiteral("  ")), EIBError);
    // The rollback also undoes the first insert, so the table ends empty.
    tr->Rollback();
    EXPECT_EQ(Scalar("select count(*) from T").AsInteger(), 0);
}
