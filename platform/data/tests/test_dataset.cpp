// Navigation, editing with its event order, searching, calculated and lookup fields, filters
// and master-detail on the in-memory dataset.
#include "DataTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

// ---- navigation
// ----------------------------------------------------------------------------------

TEST(DataSetNavigation, BothEnds) {
    // The cases share one cursor over rows N = 01, 02, 03 and run in order, so each starts where
    // the previous one stopped; "Next at the last", for instance, starts on 03 with Eof already
    // set and must leave it set without moving.
    auto ds = MakeNumbers(3);
    struct Case {
        const char* what;
        std::function<void()> move;
        QString current;
        bool bof, eof;
    };
    // Bof is set only by First or by a Prior that cannot move, and Eof only by Last or by a Next
    // that cannot move; SetRecNo(1) reaches 01 yet clears Bof. MoveBy(5) from 02 can move one row
    // only, so it returns 1 and sets Eof.
    const std::vector<Case> cases = {
        {"First", [&] { ds->First(); }, "01", true, false},
        {"Prior at the first", [&] { ds->Prior(); }, "01", true, false},
        {"Next", [&] { ds->Next(); }, "02", false, false},
        {"Last", [&] { ds->Last(); }, "03", false, true},
        {"Next at the last", [&] { ds->Next(); }, "03", false, true},
        {"Prior", [&] { ds->Prior(); }, "02", false, false},
        {"MoveBy(5)", [&] { EXPECT_EQ(ds->MoveBy(5), 1); }, "03", false, true},
        {"RecNo := 1", [&] { ds->SetRecNo(1); }, "01", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.move();
        EXPECT_EQ(Cur(ds.get(), "N"), c.current);
        EXPECT_EQ(ds->Bof(), c.bof);
        EXPECT_EQ(ds->Eof(), c.eof);
    }
    // RecNo is 1-based: the last case left the cursor on the first row, so it reads 1, and no move
    // changed the count of 3.
    EXPECT_EQ(ds->RecordCount(), 3);
    EXPECT_EQ(ds->RecNo(), 1);
}

TEST(DataSetNavigation, EmptyDataSetIsAtBothEnds) {
    // A dataset with no rows is at Bof and Eof at once. Its fields read as null and as empty text,
    // moves leave it empty, RecNo gives -1 because there is no current record, and Delete raises
    // because there is nothing to remove.
    auto ds = MakeNumbers(0);
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_TRUE(ds->Bof() && ds->Eof());
    EXPECT_TRUE(ds->FieldByName("N")->IsNull());
    EXPECT_EQ(ds->FieldByName("N")->GetAsString(), "");
    ds->Next();
    ds->Last();
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_EQ(ds->RecNo(), -1);
    EXPECT_THROW(ds->Delete(), EDatabaseError);
}

TEST(DataSetNavigation, UnsequencedDataSetHasNoRecordNumbers) {
    // Once unsequenced, the dataset gives no record numbers: RecNo answers -1, and SetRecNo(4)
    // leaves the cursor on 02, where Next put it, while RecordCount still counts all four rows.
    auto ds = MakeNumbers(4);
    ds->SetSequenced(false);
    EXPECT_FALSE(ds->IsSequenced());
    ds->Next();
    EXPECT_EQ(ds->RecNo(), -1);
    ds->SetRecNo(4);
    EXPECT_EQ(Cur(ds.get(), "N"), "02");
    EXPECT_EQ(ds->RecordCount(), 4);
}

// ---- editing and its events
// -------------------------------------------------------------------------

// Each operation as a row: what runs, the events and link notifications in order, and the
// table afterwards.
TEST(DataSetEditing, EventOrder) {
    // The link holds a window of three, so its notifications appear in the log beside the
    // dataset's events. The cursor is put on 02 before the log is cleared so that the first case
    // edits a stored row in the middle.
    auto ds = MakeNumbers(3);
    TDataSource src(nullptr);
    src.SetDataSet(ds.get());
    TDataEventRecorder rec;
    TRecordingDataLink link(&rec, &src, 3);
    rec.Watch(ds.get());
    ds->First();
    ds->Next(); // on 02
    rec.Clear();

    struct Case {
        const char* what;
        std::function<void()> run;
        QStringList log;
        QStringList table;
    };
    // The cases run on one dataset in turn. The insert lands before 02, the current record after
    // the first post; Edit and Cancel then work on 1a, Delete removes 1a again, and the append is
    // dropped by Cancel. A post logs UpdateData and a second CheckBrowseMode before BeforePost. An
    // insert or an append scrolls, so BeforeScroll comes before the new record's notifications and
    // AfterScroll after AfterInsert. Cancelling the append scrolls back once more.
    const std::vector<Case> cases = {
        {"Edit, change, Post",
         [&] {
             ds->Edit();
             ds->FieldByName("V")->SetAsInteger(20);
             ds->Post();
         },
         {"link:CheckBrowseMode", "BeforeEdit", "link:EditingChanged(1)", "link:RecordChanged(nil)",
          "AfterEdit", "link:RecordChanged(V)", "link:UpdateData", "link:CheckBrowseMode",
          "BeforePost", "link:EditingChanged(0)", "link:DataSetChanged", "AfterPost"},
         {"01", "02", "03"}},
        {"Insert before the current, Post",
         [&] {
             ds->Insert();
             ds->FieldByName("N")->SetAsString("1a");
             ds->Post();
         },
         {"link:CheckBrowseMode", "BeforeInsert", "BeforeScroll", "link:EditingChanged(1)",
          "OnNewRecord", "link:DataSetChanged", "AfterInsert", "AfterScroll",
          "link:RecordChanged(N)", "link:UpdateData", "link:CheckBrowseMode", "BeforePost",
          "link:EditingChanged(0)", "link:DataSetChanged", "AfterPost"},
         {"01", "1a", "02", "03"}},
        {"Edit, Cancel",
         [&] {
             ds->Edit();
             ds->Cancel();
         },
         {"link:CheckBrowseMode", "BeforeEdit", "link:EditingChanged(1)", "link:RecordChanged(nil)",
          "AfterEdit", "link:CheckBrowseMode", "BeforeCancel", "link:EditingChanged(0)",
          "link:DataSetChanged", "AfterCancel"},
         {"01", "1a", "02", "03"}},
        {"Delete",
         [&] { ds->Delete(); },
         {"link:CheckBrowseMode", "BeforeDelete", "BeforeScroll", "link:DataSetChanged",
          "AfterDelete", "AfterScroll"},
         {"01", "02", "03"}},
        {"Append, Cancel",
         [&] {
             ds->Append();
             ds->FieldByName("N")->SetAsString("zz");
             ds->Cancel();
         },
         {"link:CheckBrowseMode", "BeforeInsert", "BeforeScroll", "link:EditingChanged(1)",
          "OnNewRecord", "link:DataSetChanged", "AfterInsert", "AfterScroll",
          "link:RecordChanged(N)", "link:CheckBrowseMode", "BeforeCancel", "BeforeScroll",
          "link:EditingChanged(0)", "link:DataSetChanged", "AfterCancel", "AfterScroll"},
         {"01", "02", "03"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec.Clear();
        c.run();
        EXPECT_EQ(rec.Take(), c.log);
        EXPECT_EQ(ds->GetState(), dsBrowse);
        // Column walks every row and so moves the cursor. The bookmark and GotoBookmark put the
        // cursor back so the next case starts on the same record, and the recorder is unwatched
        // meanwhile so the walk's scroll events stay out of the next case's log.
        TBookmark here = ds->GetBookmark();
        rec.Unwatch();
        EXPECT_EQ(Column(ds.get(), "N"), c.table);
        ds->GotoBookmark(here);
        rec.Watch(ds.get());
    }
    // Cancelling an append leaves the last record current.
    EXPECT_EQ(Cur(ds.get(), "N"), "03");
    // The V of 20 posted by the first case is still on 02 after the insert, the delete and the
    // dropped append around it.
    ASSERT_TRUE(ds->Locate("N", "02", {}));
    EXPECT_EQ(ds->FieldByName("V")->GetAsInteger(), 20);
}

TEST(DataSetEditing, AppendPutsTheRecordLastAndPostKeepsItCurrent) {
    // Append adds the record after the last row even though the cursor is on the first.
    // GetModified stays false until a field is written, and the posted record stays current, so
    // Eof is clear until one more Next.
    auto ds = MakeNumbers(2);
    ds->First();
    ds->Append();
    EXPECT_EQ(ds->GetState(), dsInsert);
    EXPECT_FALSE(ds->GetModified());
    ds->FieldByName("N")->SetAsString("03");
    EXPECT_TRUE(ds->GetModified());
    ds->Post();
    EXPECT_EQ(Cur(ds.get(), "N"), "03");
    EXPECT_TRUE(ds->Eof() == false);
    ds->Next();
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(Column(ds.get(), "N"), QStringList({"01", "02", "03"}));
}

// A master's post first asks its details to settle (a detail being edited is posted); a rule
// of the detail may post the master itself then (a new appointment writes into its employee's
// row and posts it). The master's own post then finds its record stored: it is stored once.
TEST(DataSetEditing, ARecordPostedWhileItsDetailsSettleIsStoredOnce) {
    // The link below attaches to the master's source, so the master's post first asks it to check
    // browse mode; that reaches the detail and posts its pending append. The detail's AfterPost
    // then edits and posts the master from inside the master's own post. The outer post must find
    // that record already stored and store nothing more, which masterPosts == 1 and the master's
    // column show.
    TComponent owner(nullptr);
    auto master = MakeNumbers(2);
    auto detail = MakeNumbers(1);
    // the link of a detail that posts its edit when the master checks its browse mode
    struct SettlingLink : TDataLink {
        TDataSet* Detail = nullptr;
        void CheckBrowseMode() override { Detail->CheckBrowseMode(); }
    } link;
    link.Detail = detail.get();
    TDataSource src(&owner);
    src.SetDataSet(master.get());
    link.SetDataSource(&src);
    int masterPosts = 0;
    master->AfterPost = [&](TDataSet*) { ++masterPosts; };
    detail->AfterPost = [&](TDataSet*) {
        master->Edit(); // already inserting: stays so
        master->FieldByName("V")->SetAsInteger(30);
        master->Post();
    };
    struct Case {
        const char* Name;
        std::function<void()> Start; // the master's edit begun
        QStringList Expected;        // the master's N afterwards
    };
    // The cases share the master. The first adds 03 by append, so the second edits 01 of a list
    // that already holds 01, 02, 03, and both expected columns have three rows, with no second 03.
    const Case cases[] = {
        {"a new record",
         [&] {
             master->Append();
             master->FieldByName("N")->SetAsString("03");
         },
         {"01", "02", "03"}},
        {"a stored record",
         [&] {
             master->First();
             master->Edit();
             master->FieldByName("N")->SetAsString("1a");
         },
         {"1a", "02", "03"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        masterPosts = 0;
        c.Start();
        // The detail is given a modified new record each time, so its CheckBrowseMode posts it
        // instead of cancelling it, and its AfterPost fires.
        detail->Append();
        detail->FieldByName("N")->SetAsString("d");
        master->Post();
        EXPECT_EQ(masterPosts, 1);
        EXPECT_EQ(master->GetState(), dsBrowse);
        EXPECT_EQ(detail->GetState(), dsBrowse);
        // The V of 30 was written by the detail's AfterPost while the master was still editing,
        // and the outer post keeps it.
        EXPECT_EQ(master->FieldByName("V")->GetAsInteger(), 30);
        EXPECT_EQ(Column(master.get(), "N"), c.Expected);
    }
}

// A navigation while editing posts a modified record and cancels an unmodified one.
TEST(DataSetEditing, CheckBrowseModePostsOrCancels) {
    auto ds = MakeNumbers(3);
    // The edit at 01 is modified, so the Next posts it before moving; the later First then shows
    // the stored 100.
    ds->Edit();
    ds->FieldByName("V")->SetAsInteger(100);
    ds->Next();
    ds->First();
    EXPECT_EQ(ds->FieldByName("V")->GetAsInteger(), 100);

    // An inserted record with no field written is unmodified, so the Next that leaves it cancels
    // it and the count stays at 3.
    ds->Insert();
    ds->Next(); // nothing typed: the new record is dropped
    EXPECT_EQ(ds->RecordCount(), 3);
}

TEST(DataSetEditing, OldAndNewValues) {
    auto ds = MakeNumbers(2);
    // During an edit OldValue gives the stored value (1 on the first row) and NewValue gives the
    // value written, which is also what the field reads. Cancel brings back the stored 1. A record
    // being inserted has no stored row, so its OldValue is null.
    ds->Edit();
    TField* v = ds->FieldByName("V");
    v->SetAsInteger(50);
    EXPECT_EQ(v->GetOldValue(), Variant(1));
    EXPECT_EQ(v->GetNewValue(), Variant(50));
    EXPECT_EQ(v->GetAsInteger(), 50);
    ds->Cancel();
    EXPECT_EQ(v->GetAsInteger(), 1);
    ds->Insert();
    EXPECT_TRUE(VarIsNull(v->GetOldValue()));
    ds->Cancel();
}

// A record is read from its row field by field as its fields are asked for: whatever order the
// fields are read in, after moves that pass rows by, every value and null is the row's own, and
// an edit of one field of a record read only in part posts the row's other values unchanged.
TEST(DataSetEditing, RecordsReadInPartShowAndKeepTheirRowsValues) {
    // row() reads all six fields as text joined by '|'. The first walk reads each row whole to
    // give the reference texts whole[0] to whole[4].
    auto ds = MakePeople();
    const QStringList names{"TAB", "FAMILY", "NAME", "AGE", "KODP", "SEX"};
    auto row = [&] {
        QStringList r;
        for (const QString& n : names)
            r << ds->FieldByName(n)->GetAsString();
        return r.join(u'|');
    };
    QStringList whole;
    for (ds->First(); !ds->Eof(); ds->Next())
        whole << row();
    ASSERT_EQ(whole.size(), 5);

    ds->First();
    // From the first row, MoveBy(4) lands on the fifth without reading the three rows it passes.
    // KODP must read null and AGE 19 from that row, and must not show values left over from a row
    // read earlier.
    ds->MoveBy(4); // passes three rows by unread
    EXPECT_TRUE(ds->FieldByName("KODP")->IsNull()) << "the fifth row has no subdivision";
    EXPECT_EQ(ds->FieldByName("AGE")->GetAsInteger(), 19);
    EXPECT_EQ(row(), whole[4]);
    ds->MoveBy(-4);
    // the last field first, then the first: the ones between are still the row's
    EXPECT_EQ(Cur(ds.get(), "SEX"), QString::fromUtf8("Ч"));
    // SEX, the sixth field, was read first, and row() then reads from the first field on; all six
    // must still match the first row's reference text.
    EXPECT_EQ(row(), whole[0]);

    // Located by the third field, edited in the fourth only, the others read after the post.
    ASSERT_TRUE(ds->Locate("NAME", QString::fromUtf8("Ганна"), {}));
    ds->Edit();
    ds->FieldByName("AGE")->SetAsInteger(29);
    ds->Post();
    // The located row is the second, whose reference text has AGE 28. Only NAME and AGE were read
    // before the post, yet afterwards its text must equal the reference with that AGE turned to 29
    // and every other value unchanged.
    QString expected = whole[1];
    expected.replace(QStringLiteral("|28|"), QStringLiteral("|29|"));
    // First and a Locate by TAB read the row again from the store, so the record just posted is
    // not what gets checked.
    ds->First();
    ds->Locate("TAB", "00002", {});
    EXPECT_EQ(row(), expected);
    // Moving off and back reads the record anew; OldValue then gives the stored FAMILY of that
    // row.
    ds->MoveBy(1);
    ds->MoveBy(-1);
    EXPECT_EQ(ds->FieldByName("FAMILY")->GetOldValue(), Variant(QString::fromUtf8("Петренко")));
    // The whole FAMILY column, in order, shows that the post neither moved the row nor touched
    // another one.
    EXPECT_EQ(Column(ds.get(), "FAMILY").join(u','),
              QString::fromUtf8("Іваненко,Петренко,іванів,Ґудзь,Єрмак"));
}

// A BeforePost that aborts leaves the record in edit state with nothing stored; the edit can
// be finished afterwards.
TEST(DataSetEditing, AbortInBeforePostKeepsTheEdit) {
    // BeforePost raises EAbort while refuse is true. The post must then leave the dataset in
    // dsEdit, with 77 still in the field and OldValue still the stored 1, so nothing reached the
    // store.
    auto ds = MakeNumbers(2);
    bool refuse = true;
    ds->BeforePost = [&](TDataSet*) {
        if (refuse) Abort();
    };
    ds->Edit();
    ds->FieldByName("V")->SetAsInteger(77);
    EXPECT_THROW(ds->Post(), EAbort);
    EXPECT_EQ(ds->GetState(), dsEdit);
    EXPECT_EQ(ds->FieldByName("V")->GetAsInteger(), 77);
    EXPECT_EQ(ds->FieldByName("V")->GetOldValue(), Variant(1));

    // Once the handler lets the post through, the same pending edit posts and the dataset returns
    // to browse.
    refuse = false;
    ds->Post();
    EXPECT_EQ(ds->GetState(), dsBrowse);
    EXPECT_EQ(ds->FieldByName("V")->GetAsInteger(), 77);
}

// A required field left empty fails the post with the field's name; OnPostError may turn
// the failure into a silent abort. Nothing is stored either way.
TEST(DataSetEditing, RequiredFieldMustHaveAValue) {
    auto ds = MakePeople();
    // The message names the field by its DisplayLabel, so the label is set before the post that
    // fails. The appended record gets FAMILY only, and TAB stays empty.
    ds->FieldByName("TAB")->SetDisplayLabel("Табельний номер");
    ds->Append();
    ds->FieldByName("FAMILY")->SetAsString("Новенко");
    try {
        ds->Post();
        FAIL() << "posted without TAB";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "Field 'Табельний номер' must have a value");
    }
    // The failed post leaves the record in dsInsert and the five stored rows unchanged, so the
    // same record can be completed and posted below.
    EXPECT_EQ(ds->GetState(), dsInsert);
    EXPECT_EQ(ds->StoredRecordCount(), 5);

    int errors = 0;
    // With OnPostError choosing daAbort, Post raises EAbort instead of the database error; the
    // handler runs once for the one failed post, and nothing is stored.
    ds->OnPostError = [&](TDataSet*, EDatabaseError&, TDataAction& action) {
        ++errors;
        action = daAbort;
    };
    EXPECT_THROW(ds->Post(), EAbort);
    EXPECT_EQ(errors, 1);
    // With TAB given, the same pending insert posts and the store grows from 5 to 6 rows.
    ds->FieldByName("TAB")->SetAsString("00006");
    ds->Post();
    EXPECT_EQ(ds->StoredRecordCount(), 6);
}

// Refresh re-reads the current record and its neighbours from the store.
TEST(DataSetEditing, RefreshRereadsTheWindow) {
    // Store counts the calls that reach InternalRefresh, so the test sees that Refresh goes to the
    // store exactly once.
    struct Store : TMemDataSet {
        using TMemDataSet::TMemDataSet;
        int refreshes = 0;
        void InternalRefresh() override { ++refreshes; }
    };
    Store ds(nullptr);
    ds.GetFieldDefs()->Add("N", ftInteger);
    ds.Open();
    for (int i = 1; i <= 3; ++i)
        ds.AppendRecord({i});
    ds.SetRecNo(2);
    TDataEventRecorder rec;
    rec.Watch(&ds);
    ds.Refresh();
    // Refresh logs only BeforeRefresh and AfterRefresh, with no scroll events, and the cursor
    // stays on the record with N = 2.
    EXPECT_EQ(rec.Take(), QStringList({"BeforeRefresh", "AfterRefresh"}));
    EXPECT_EQ(ds.refreshes, 1);
    EXPECT_EQ(ds.FieldByName("N")->GetAsInteger(), 2);
    ds.Edit();
    ds.FieldByName("N")->SetAsInteger(20);
    ds.Refresh(); // a pending edit is posted first
    // The pending edit is posted before the reread, so the value 20 survives and the state is
    // browse again.
    EXPECT_EQ(ds.GetState(), dsBrowse);
    EXPECT_EQ(ds.FieldByName("N")->GetAsInteger(), 20);
}

// A failing delete goes through OnDeleteError; daRetry runs the delete again.
TEST(DataSetEditing, DeleteErrorRetry) {
    struct Flaky : TMemDataSet {
        using TMemDataSet::TMemDataSet;
        int failures = 1;
        // failures-- > 0 tests the value before the decrement: with failures = 1 the first call
        // raises and leaves 0, and the next call goes on to the real delete.
        void InternalDelete() override {
            if (failures-- > 0) DatabaseError("Record locked.");
            TMemDataSet::InternalDelete();
        }
    };
    Flaky ds(nullptr);
    ds.GetFieldDefs()->Add("N", ftInteger);
    ds.Open();
    ds.AppendRecord({1});
    ds.AppendRecord({2});
    ds.First();
    // With no OnDeleteError handler the error leaves Delete, and both rows stay.
    EXPECT_THROW(ds.Delete(), EDatabaseError);
    EXPECT_EQ(ds.RecordCount(), 2);

    QStringList seen;
    ds.failures = 1;
    // With daRetry the handler sees the message once, and the second attempt deletes row 1; the
    // cursor then sits on the row with N = 2.
    ds.OnDeleteError = [&](TDataSet*, EDatabaseError& e, TDataAction& a) {
        seen << e.Message;
        a = daRetry;
    };
    ds.Delete();
    EXPECT_EQ(seen, QStringList({"Record locked."}));
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName("N")->GetAsInteger(), 2);
}

// ---- bad input ----------------------------------------------------------------------------------

TEST(DataSetErrors, BadInputRaisesAndChangesNothing) {
    auto ds = MakePeople();
    // The dataset's name prefixes the errors the dataset raises, as in "People: Field 'NOPE' not
    // found"; the conversion error raised by a field carries no prefix.
    ds->SetName("People");
    struct Case {
        const char* what;
        std::function<void()> run;
        QString message;
    };
    const std::vector<Case> cases = {
        {"unknown field", [&] { ds->FieldByName("NOPE"); }, "People: Field 'NOPE' not found"},
        {"text into an integer",
         [&] {
             ds->Edit();
             ds->FieldByName("AGE")->SetAsString("4x5");
         },
         "'4x5' is not a valid integer value for field 'AGE'"},
        {"edit without edit mode", [&] { ds->FieldByName("AGE")->SetAsInteger(3); },
         "People: Dataset not in edit or insert mode"},
        {"unknown key field in Locate", [&] { ds->Locate("NOPE", 1, {}); },
         "People: Field 'NOPE' not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.run();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, c.message);
        }
        // After each error, a dataset left in edit must be unmodified, which shows the failed
        // write changed nothing, and AGE on the first row must still read 45. The Cancel makes the
        // next case start in browse mode.
        if (ds->GetState() == dsEdit) {
            EXPECT_FALSE(ds->GetModified());
            ds->Cancel();
        }
        EXPECT_EQ(ds->FieldByName("AGE")->GetAsInteger(), 45);
    }
    // The integer error is a conversion error, as for dates below.
    ds->Edit();
    EXPECT_THROW(ds->FieldByName("AGE")->SetAsString("abc"), EConvertError);
    ds->Cancel();
}

TEST(DataSetErrors, ClosedDataSetRefusesNavigationAndEditing) {
    auto ds = MakeNumbers(2);
    ds->SetName("Numbers");
    ds->Close();
    // Every operation on the closed dataset raises the same error, named with the dataset, and
    // leaves it inactive.
    const std::vector<std::pair<const char*, std::function<void()>>> ops = {
        {"First", [&] { ds->First(); }},   {"Next", [&] { ds->Next(); }},
        {"Last", [&] { ds->Last(); }},     {"MoveBy", [&] { ds->MoveBy(2); }},
        {"Edit", [&] { ds->Edit(); }},     {"Append", [&] { ds->Append(); }},
        {"Delete", [&] { ds->Delete(); }}, {"Locate", [&] { ds->Locate("N", "01", {}); }},
    };
    for (const auto& [what, op] : ops) {
        SCOPED_TRACE(what);
        try {
            op();
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message, "Numbers: Cannot perform this operation on a closed dataset");
        }
        EXPECT_EQ(ds->GetState(), dsInactive);
    }
    ds->Open();
    // The rows appended before closing are all there again after Open.
    EXPECT_EQ(ds->RecordCount(), 2); // the rows stayed while closed
}

TEST(DataSetErrors, ReadOnlyDataSetAndField) {
    auto ds = MakeNumbers(1);
    // The dataset is unnamed here, so its read-only error has no name prefix.
    ds->SetReadOnly(true);
    EXPECT_FALSE(ds->CanModify());
    try {
        ds->Edit();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "Cannot modify a read-only dataset");
    }
    ds->SetReadOnly(false);
    // With the dataset writable again and only V read-only, Edit succeeds, but a write to V raises
    // and names the field.
    ds->FieldByName("V")->SetReadOnly(true);
    ds->Edit();
    EXPECT_FALSE(ds->FieldByName("V")->CanModify());
    try {
        ds->FieldByName("V")->SetAsInteger(3);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "Field 'V' cannot be modified");
    }
    ds->Cancel();
}

// ---- bookmarks ----------------------------------------------------------------------------------

TEST(DataSetBookmarks, CompareInRecordOrderAndSurviveDeletesElsewhere) {
    auto ds = MakeNumbers(10);
    // bookmarkOf moves the cursor to the given record number and returns its bookmark.
    // CompareBookmarks is negative when the first bookmark's row comes earlier.
    auto bookmarkOf = [&](int recNo) {
        ds->SetRecNo(recNo);
        return ds->GetBookmark();
    };
    TBookmark b3 = bookmarkOf(3), b5 = bookmarkOf(5), b7 = bookmarkOf(7), b10 = bookmarkOf(10);
    EXPECT_LT(ds->CompareBookmarks(b3, b7), 0);
    EXPECT_GT(ds->CompareBookmarks(b10, b7), 0);
    EXPECT_EQ(ds->CompareBookmarks(b7, bookmarkOf(7)), 0);
    EXPECT_LT(ds->CompareBookmarks(b10, TBookmark()), 0); // no bookmark sorts last

    // Deleting 05 makes its bookmark invalid, while 07's still finds its row. That row is now
    // number 6, since one row before it is gone, and still sorts after 03.
    ds->GotoBookmark(b5);
    ds->Delete();
    EXPECT_FALSE(ds->BookmarkValid(b5));
    EXPECT_TRUE(ds->BookmarkValid(b7));
    ds->GotoBookmark(b7);
    EXPECT_EQ(Cur(ds.get(), "N"), "07");
    EXPECT_EQ(ds->RecNo(), 6);
    EXPECT_LT(ds->CompareBookmarks(b3, b7), 0);

    // A record inserted before 07 sorts between 03 and 07.
    ds->Insert();
    // The record is inserted before 07, the current record, so its bookmark must sort between
    // those of 03 and 07.
    ds->FieldByName("N")->SetAsString("6a");
    ds->Post();
    TBookmark b6a = ds->GetBookmark();
    EXPECT_LT(ds->CompareBookmarks(b3, b6a), 0);
    EXPECT_LT(ds->CompareBookmarks(b6a, b7), 0);
    ds->GotoBookmark(b10);
    EXPECT_EQ(Cur(ds.get(), "N"), "10");

    // Going to the deleted 05 raises "Bookmark not found" and leaves the cursor on 10, where the
    // previous GotoBookmark put it.
    try {
        ds->GotoBookmark(b5);
        FAIL() << "went to a deleted record";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "Bookmark not found");
    }
    EXPECT_EQ(Cur(ds.get(), "N"), "10");
    EXPECT_TRUE(ds->GetBookmark().size() > 0);
    ds->Insert();
    EXPECT_TRUE(ds->GetBookmark().isEmpty()); // a record being inserted has none yet
    ds->Cancel();
}

// Every bookmark finds its row and every row its number, whatever the inserts and deletes
// made anywhere in the list: many at one place, spread over the list (more than the position
// bookkeeping follows one by one), and undone again.
TEST(DataSetBookmarks, FindTheirRowsAfterInsertsAndDeletesAnywhere) {
    auto ds = MakeNumbers(0);
    // There are 3000 rows with V = 0, 10, ..., 29990 and a null N; model holds the V of each row
    // in the order the dataset should show them.
    for (int i = 0; i < 3000; ++i)
        ds->AppendRecord({QString(), i * 10});
    std::vector<int> model; // the V of each row in order
    for (int i = 0; i < 3000; ++i)
        model.push_back(i * 10);
    uint32_t seed = 12345;
    // next is a linear congruential generator with a fixed seed, so every run draws the same
    // numbers. It drops the low eight bits and reduces the rest below Below, which must be
    // positive; model is never emptied here, so it always is.
    auto next = [&](int Below) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % uint32_t(Below));
    };
    auto check = [&](const char* Stage) {
        SCOPED_TRACE(Stage);
        // Each check samples 40 row numbers, reads them by SetRecNo, takes their bookmarks, goes
        // back to each by bookmark, and compares neighbouring bookmarks. Two samples of the same
        // row must compare as 0.
        ASSERT_EQ(ds->RecordCount(), int(model.size()));
        // a sample of rows by number, their bookmarks, and back by bookmark
        std::vector<std::pair<TBookmark, int>> marks;
        for (int k = 0; k < 40; ++k) {
            const int at = next(int(model.size()));
            // SetRecNo and GetRecNo are 1-based while model is indexed from 0, hence at + 1.
            ds->SetRecNo(at + 1);
            ASSERT_EQ(ds->FieldByName("V")->GetAsInteger(), model[size_t(at)]);
            ASSERT_EQ(ds->GetRecNo(), at + 1);
            marks.emplace_back(ds->GetBookmark(), at);
        }
        for (const auto& [mark, at] : marks) {
            ds->GotoBookmark(mark);
            ASSERT_EQ(ds->FieldByName("V")->GetAsInteger(), model[size_t(at)]);
            ASSERT_EQ(ds->GetRecNo(), at + 1);
        }
        for (size_t k = 1; k < marks.size(); ++k) {
            const int order = ds->CompareBookmarks(marks[k - 1].first, marks[k].first);
            // expected is the sign of the position difference, -1, 1 or 0, so CompareBookmarks
            // must return exactly these values.
            const int expected = marks[k - 1].second < marks[k].second   ? -1
                                 : marks[k - 1].second > marks[k].second ? 1
                                                                         : 0;
            ASSERT_EQ(order, expected);
        }
    };
    // insertAt puts the new row before the row at index At, as Insert does before the current
    // record, and model.insert mirrors it.
    auto insertAt = [&](int At, int V) {
        ds->SetRecNo(At + 1);
        ds->Insert();
        ds->FieldByName("V")->SetAsInteger(V);
        ds->Post();
        model.insert(model.begin() + At, V);
    };
    auto deleteAt = [&](int At) {
        ds->SetRecNo(At + 1);
        ds->Delete();
        model.erase(model.begin() + At);
    };
    // at one place, one before the other
    for (int i = 0; i < 50; ++i)
        insertAt(1500, 100000 + i);
    // Each of the 50 inserts at index 1500 goes before the previous one, so the new rows sit in
    // reverse: V 100049 at 1500 down to 100000 at 1549.
    check("inserts at one place");
    // Each delete shifts the later rows down by one, so the indices 1490, 1491, ... remove every
    // second row from 1490 on: five original rows and fifteen new ones, leaving 3030.
    for (int i = 0; i < 20; ++i)
        deleteAt(1490 + i);
    check("deletes around them");
    // spread: more splits than the bookkeeping keeps apart
    for (int i = 0; i < 2500; ++i)
        insertAt(next(int(model.size())), 200000 + i);
    // The 2500 inserts at random places make 5530 rows, and the 1000 random deletes next leave
    // 4530. next(size) stays below size, so no random insert lands after the last row.
    check("inserts spread over the list");
    for (int i = 0; i < 1000; ++i)
        deleteAt(next(int(model.size())));
    check("deletes spread over the list");
    // the inserted rows taken out again: the rows left are in turn once more
    for (int at = int(model.size()) - 1; at >= 0; --at)
        if (model[size_t(at)] >= 100000) deleteAt(at);
    check("the inserted rows gone");
    // The append puts V = -1 after the last row, the one place the random inserts never reach.
    ds->Append();
    ds->FieldByName("V")->SetAsInteger(-1);
    ds->Post();
    model.push_back(-1);
    check("an append at the end");
}

// ---- searching ----------------------------------------------------------------------------------

TEST(DataSetLocate, Keys) {
    auto ds = MakePeople();
    struct Case {
        const char* fields;
        Variant keys;
        TLocateOptions options;
        QString found; // "" = not found
    };
    // Matching is case-sensitive unless asked otherwise. loPartialKey matches a prefix, so an
    // empty partial key matches the first row. The text 51 is converted to match the integer AGE,
    // and a null key finds the row whose KODP is null. Several fields take an array of keys, and
    // an array shorter than the list of fields finds nothing.
    const std::vector<Case> cases = {
        {"FAMILY", "Петренко", {}, "00002"},
        {"FAMILY", "петренко", {}, ""},
        {"FAMILY", "петренко", {loCaseInsensitive}, "00002"},
        {"FAMILY", "Іван", {loPartialKey}, "00001"},
        {"FAMILY", "іван", {loPartialKey}, "00003"},
        {"FAMILY", "ІВАНІ", {loPartialKey, loCaseInsensitive}, "00003"},
        {"FAMILY", "ґудзь", {loCaseInsensitive}, "00004"},
        {"FAMILY", "єрмак", {loCaseInsensitive}, "00005"},
        {"FAMILY", "Петр", {}, ""},
        {"FAMILY", "", {loPartialKey}, "00001"},
        {"AGE", 33, {}, "00003"},
        {"AGE", "51", {}, "00004"},
        {"KODP", Null(), {}, "00005"},
        {"FAMILY;NAME", VarArrayOf({"іванів", "Петро"}), {}, "00003"},
        {"FAMILY;NAME", VarArrayOf({"Іваненко", "Пет"}), {loPartialKey}, ""},
        {"KODP;NAME", VarArrayOf({10, "пе"}), {loPartialKey, loCaseInsensitive}, "00003"},
        {"KODP;SEX", VarArrayOf({10}), {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 = %2")
                         .arg(c.fields, VarToStr(c.keys.IsArray() ? c.keys[0] : c.keys))
                         .toStdString());
        // Each case starts from record 2, 00002, and a miss must leave the cursor there, so the
        // result of Locate tells a miss from a match on 00002 itself.
        ds->SetRecNo(2);
        bool ok = ds->Locate(c.fields, c.keys, c.options);
        EXPECT_EQ(ok, !c.found.isEmpty());
        EXPECT_EQ(Cur(ds.get()), c.found.isEmpty() ? QString("00002") : c.found);
    }
}

// Text keys are matched against the texts as the fields read them: a fixed-width text
// without its padding, Windows-1251 letters beyond ASCII, a null apart from any text, a key
// with a character no stored text can hold.
TEST(DataSetLocate, TextKeysMatchTheTextsAsTheFieldsReadThem) {
    TMemDataSet ds(nullptr);
    // CODE is six wide and fixed, so a code is stored padded; the key AB still matches it exactly,
    // while a key with padding of its own matches nothing. The second NOTE is null, so only a null
    // key finds it.
    ds.GetFieldDefs()->Add("CODE", ftFixedChar, 6);
    ds.GetFieldDefs()->Add("NOTE", ftString, 20);
    ds.Open();
    ds.AppendRecord({"AB    ", "Злива"});
    ds.AppendRecord({"ABC", Null()});
    ds.AppendRecord({"A", "злива"});
    ds.AppendRecord({"€5", "Злива ранку"});
    struct Case {
        const char* Fields;
        Variant Keys;
        TLocateOptions Options;
        int Found; // record number, 0: none
    };
    // A partial key matches a prefix only, so a key longer than the stored text misses, and so
    // does a key with a character the stored texts cannot hold. With several fields every field
    // must match, so AB with the third row's lower-case note finds nothing.
    const Case cases[] = {
        {"CODE", "AB", {}, 1},
        {"CODE", "AB  ", {}, 0},
        {"CODE", "AB", {loPartialKey}, 1},
        {"CODE", "ABC", {}, 2},
        {"CODE", "€5", {}, 4},
        {"CODE", "€", {loPartialKey}, 4},
        {"NOTE", "Злива", {}, 1},
        {"NOTE", "злива", {}, 3},
        {"NOTE", "Злива ранку", {}, 4},
        {"NOTE", "Злива ранку!", {loPartialKey}, 0},
        {"NOTE", "Злива р", {loPartialKey}, 4},
        {"NOTE", QStringLiteral("Злива\u4E2D"), {}, 0},
        {"NOTE", Null(), {}, 2},
        {"NOTE", "ЗЛИВА Р", {loCaseInsensitive, loPartialKey}, 4},
        {"CODE;NOTE", VarArrayOf({"A", "злива"}), {}, 3},
        {"CODE;NOTE", VarArrayOf({"AB", "злива"}), {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 = %2")
                         .arg(c.Fields, VarToStr(c.Keys.IsArray() ? c.Keys[0] : c.Keys))
                         .toStdString());
        // Each case starts on the last record, 4, where a miss must leave the cursor.
        ds.Last();
        EXPECT_EQ(ds.Locate(c.Fields, c.Keys, c.Options), c.Found != 0);
        EXPECT_EQ(ds.RecNo(), c.Found ? c.Found : 4);
    }
}

TEST(DataSetLocate, FiresScrollEventsOnlyWhenFound) {
    auto ds = MakePeople();
    TDataEventRecorder rec;
    rec.Watch(ds.get());
    // A failed Locate fires no event at all; a successful one fires exactly BeforeScroll and
    // AfterScroll.
    EXPECT_FALSE(ds->Locate("FAMILY", "Нема", {}));
    EXPECT_TRUE(rec.Log().isEmpty());
    EXPECT_TRUE(ds->Locate("FAMILY", "Єрмак", {}));
    EXPECT_EQ(rec.Take(), QStringList({"BeforeScroll", "AfterScroll"}));
}

TEST(DataSetLocate, LookupReadsWithoutMoving) {
    auto ds = MakePeople();
    ds->SetRecNo(4);
    // Lookup returns the result fields of the matching row without moving the cursor. With two
    // result fields it returns an array in their order, and with no match it returns null.
    EXPECT_EQ(ds->Lookup("TAB", "00002", "FAMILY"), Variant("Петренко"));
    Variant both = ds->Lookup("FAMILY;NAME", VarArrayOf({"іванів", "Петро"}), "TAB;AGE");
    ASSERT_TRUE(both.IsArray());
    EXPECT_EQ(both[0], Variant("00003"));
    EXPECT_EQ(both[1], Variant(33));
    EXPECT_TRUE(VarIsNull(ds->Lookup("TAB", "99999", "FAMILY")));
    EXPECT_EQ(Cur(ds.get()), "00004");
    // Next from 00004 reaching 00005 shows that the lookups left the cursor's state intact.
    ds->Next();
    EXPECT_EQ(Cur(ds.get()), "00005");
}

// The fields a post requires follow Required as it changes while the dataset is open, and
// required fields as they leave and join the dataset: one made required before it joined, one
// set twice, one taken out and put back, one moved to another dataset.
TEST(DataSetEditing, RequiredFieldsFollowTheirFieldsAndTheDataSet) {
    TComponent owner(nullptr);
    TMemDataSet ds(&owner), other(&owner);
    // tab and fam are owned by owner and joined to ds before it opens, so they are its persistent
    // fields. TAB is made required while it has no dataset yet.
    auto* tab = new TStringField(&owner);
    tab->SetFieldName("TAB");
    tab->SetSize(5);
    tab->SetRequired(true); // before it joins
    tab->SetDataSet(&ds);
    auto* fam = new TStringField(&owner);
    fam->SetFieldName("FAMILY");
    fam->SetSize(30);
    fam->SetDataSet(&ds);
    // a record with the family name alone: whether the post is refused
    auto refused = [&] {
        // refused appends a record with FAMILY alone and posts it. A refused post is cancelled so
        // that the next step starts in browse mode, while an accepted one stays stored.
        ds.Append();
        fam->SetAsString("Новенко");
        try {
            ds.Post();
            return false;
        } catch (const EDatabaseError&) {
            ds.Cancel();
            return true;
        }
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        bool refused;
    };
    // The steps run in order on the same fields. Required acts as a flag: set twice and cleared
    // once, it ends up clear. FAMILY being required refuses nothing, because the record gives it a
    // value. TAB taken out and put back, or moved through another dataset where it is toggled,
    // stays required in ds.
    const std::vector<Step> steps = {
        {"required before it joined", [] {}, true},
        {"no longer required", [&] { tab->SetRequired(false); }, false},
        {"required twice, then once not",
         [&] {
             tab->SetRequired(true);
             tab->SetRequired(true);
             tab->SetRequired(false);
         },
         false},
        {"the other field required", [&] { fam->SetRequired(true); }, false}, // it has a value
        {"both required", [&] { tab->SetRequired(true); }, true},
        {"taken out and put back",
         [&] {
             ds.Close();
             tab->SetDataSet(nullptr);
             tab->SetDataSet(&ds);
             ds.Open();
         },
         true},
        {"moved to another dataset and back",
         [&] {
             ds.Close();
             tab->SetDataSet(&other);
             tab->SetRequired(false);
             tab->SetRequired(true);
             tab->SetDataSet(&ds);
             ds.Open();
         },
         true},
    };
    ds.Open();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        EXPECT_EQ(refused(), s.refused);
    }
    // a required field leaving: the post no longer asks for it
    ds.Close();
    // TAB now belongs to the other dataset and FAMILY is no longer required, so ds asks for
    // nothing and the post goes through.
    tab->SetDataSet(&other);
    fam->SetRequired(false);
    ds.Open();
    EXPECT_FALSE(refused());
}

// ---- calculated and lookup fields
// ----------------------------------------------------------------

TEST(DataSetFields, CalculatedFieldFollowsItsSources) {
    TComponent owner(nullptr);
    TMemDataSet ds(&owner);
    // ds has no field defs, so Open builds the table from these three persistent fields. FULL is
    // calculated, so AppendRecord's values go to FAMILY and NAME in order.
    auto* fam = new TStringField(&owner);
    fam->SetFieldName("FAMILY");
    fam->SetSize(30);
    fam->SetDataSet(&ds);
    auto* name = new TStringField(&owner);
    name->SetFieldName("NAME");
    name->SetDataSet(&ds);
    auto* full = new TStringField(&owner);
    full->SetFieldName("FULL");
    full->SetSize(60);
    full->SetFieldKind(fkCalculated);
    full->SetDataSet(&ds);
    int calcs = 0;
    // OnCalcFields builds FULL from FAMILY and NAME; calcs counts the calls.
    ds.OnCalcFields = [&](TDataSet* d) {
        ++calcs;
        d->FieldByName("FULL")->SetAsString(d->FieldByName("FAMILY")->GetAsString() + " " +
                                            d->FieldByName("NAME")->GetAsString());
    };
    ds.Open(); // persistent fields give the table's layout
    EXPECT_FALSE(ds.GetDefaultFields());
    ds.AppendRecord({"Іваненко", "Іван"});
    ds.AppendRecord({"Ґудзь", "Євгенія"});
    EXPECT_EQ(Column(&ds, "FULL"), QStringList({"Іваненко Іван", "Ґудзь Євгенія"}));
    EXPECT_FALSE(full->CanModify());

    // Writing NAME during the edit recomputes FULL before any post. Cancel computes it again from
    // the stored values.
    ds.First();
    ds.Edit();
    name->SetAsString("Петро");
    EXPECT_EQ(full->GetAsString(), "Іваненко Петро"); // recomputed while editing
    ds.Cancel();
    EXPECT_EQ(full->GetAsString(), "Іваненко Іван");
    EXPECT_GT(calcs, 0);
}

namespace {

// A lookup field LOOK of the closed people Kadr (their default fields made persistent, so that
// it can join them) showing the name of their subdivision from Podr, not yet in Kadr.
TStringField* SubdivisionLookup(TComponent* Owner, TDataSet* Kadr, TDataSet* Podr) {
    // Kadr is closed so that fields can join it. Creating a field from every def makes its default
    // fields persistent, owned by Owner. LOOK matches Kadr's KODP against Podr's KODP and shows
    // Podr's NAIPODR. It is returned unattached, so the caller can choose caching before attaching
    // it.
    Kadr->Close();
    for (int i = 0; i < Kadr->GetFieldDefs()->Count(); ++i)
        Kadr->GetFieldDefs()->GetItems(i)->CreateField(Owner);
    auto* look = new TStringField(Owner);
    look->SetFieldName("LOOK");
    look->SetSize(60);
    look->SetFieldKind(fkLookup);
    look->SetKeyFields("KODP");
    look->SetLookupDataSet(Podr);
    look->SetLookupKeyFields("KODP");
    look->SetLookupResultField("NAIPODR");
    return look;
}

} // namespace

TEST(DataSetFields, LookupFieldResolvesThroughAnotherDataSet) {
    TComponent owner(nullptr);
    TMemDataSet podr(&owner);
    podr.GetFieldDefs()->Add("KODP", ftInteger);
    podr.GetFieldDefs()->Add("NAIPODR", ftString, 60);
    podr.Open();
    podr.AppendRecord({10, "Бухгалтерія"});
    podr.AppendRecord({20, "Відділ кадрів"});
    podr.First();

    // Both lookup modes must give the same column: rows with KODP 10, 20 and 10 get names, while a
    // KODP with no row in podr and a null KODP read as empty. Each round builds a fresh kadr and
    // deletes its LOOK afterwards.
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "not cached");
        auto kadr = MakePeople(&owner);
        TStringField* look = SubdivisionLookup(&owner, kadr.get(), &podr);
        look->SetLookupCache(cached);
        look->SetDataSet(kadr.get());
        kadr->Open();
        EXPECT_EQ(Column(kadr.get(), "LOOK"),
                  QStringList({"Бухгалтерія", "Відділ кадрів", "Бухгалтерія", "", ""}));
        kadr->First();
        kadr->Edit();
        // Changing KODP during the edit shows the new name at once, before the post.
        kadr->FieldByName("KODP")->SetAsInteger(20);
        EXPECT_EQ(look->GetAsString(), "Відділ кадрів");
        kadr->Post();
        EXPECT_EQ(look->GetAsString(), "Відділ кадрів");
        EXPECT_EQ(podr.RecNo(), 1); // the lookup dataset did not move for an uncached lookup
        kadr->Close();
        delete look;
    }
}

// A lookup field keeps what it found while its lookup dataset is as it was: every change
// there (an edit, a delete, a new row, a filter, the rows read anew) shows in the records read
// after it, and a change the lookup itself makes (the lookup dataset's edit posted) too.
TEST(DataSetFields, LookupFieldFollowsEveryChangeOfItsLookupDataSet) {
    struct TCase {
        const char* Name;
        std::function<void(TMemDataSet&)> Change;
        QStringList Shown;
    };
    // Example for "a key changed": the last podr row goes from 20 to 30, so the second person,
    // with KODP 20, shows empty and the fourth, with KODP 30, gets that row's name. The filter
    // hides the row for 10, so everyone with 10 shows empty.
    const std::vector<TCase> cases = {
        {"a name edited",
         [](TMemDataSet& P) {
             P.First();
             P.Edit();
             P.FieldByName("NAIPODR")->SetAsString("Фінвідділ");
             P.Post();
         },
         {"Фінвідділ", "Відділ кадрів", "Фінвідділ", "", ""}},
        {"a row deleted",
         [](TMemDataSet& P) {
             P.First();
             P.Delete();
         },
         {"", "Відділ кадрів", "", "", ""}},
        {"a row added for a code nobody had",
         [](TMemDataSet& P) {
             P.AppendRecord({30, "Склад"});
         },
         {"Бухгалтерія", "Відділ кадрів", "Бухгалтерія", "Склад", ""}},
        {"a key changed",
         [](TMemDataSet& P) {
             P.Last();
             P.Edit();
             P.FieldByName("KODP")->SetAsInteger(30);
             P.Post();
         },
         {"Бухгалтерія", "", "Бухгалтерія", "Відділ кадрів", ""}},
        {"filtered",
         [](TMemDataSet& P) {
             P.OnFilterRecord = [](TDataSet* D, bool& Accept) {
                 Accept = D->FieldByName("KODP")->GetAsInteger() != 10;
             };
             P.SetFiltered(true);
         },
         {"", "Відділ кадрів", "", "", ""}},
        {"emptied", [](TMemDataSet& P) { P.EmptyTable(); }, {"", "", "", "", ""}},
        {"an edit left open, posted by the lookup",
         [](TMemDataSet& P) {
             P.Last();
             P.Edit();
             P.FieldByName("NAIPODR")->SetAsString("Кадри");
         },
         {"Бухгалтерія", "Кадри", "Бухгалтерія", "", ""}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case builds fresh datasets, so no change carries over. The column is read once
        // before the change, so LOOK has values found, and again after it; every row read after
        // the change must show podr as changed. podr must end in browse mode, even in the case
        // that leaves an edit open.
        TComponent owner(nullptr);
        TMemDataSet podr(&owner);
        podr.GetFieldDefs()->Add("KODP", ftInteger);
        podr.GetFieldDefs()->Add("NAIPODR", ftString, 60);
        podr.Open();
        podr.AppendRecord({10, "Бухгалтерія"});
        podr.AppendRecord({20, "Відділ кадрів"});
        auto kadr = MakePeople(&owner);
        TStringField* look = SubdivisionLookup(&owner, kadr.get(), &podr);
        look->SetDataSet(kadr.get());
        kadr->Open();
        ASSERT_EQ(Column(kadr.get(), "LOOK"),
                  QStringList({"Бухгалтерія", "Відділ кадрів", "Бухгалтерія", "", ""}));
        c.Change(podr);
        EXPECT_EQ(Column(kadr.get(), "LOOK"), c.Shown);
        EXPECT_EQ(podr.GetState(), dsBrowse);
        kadr->Close();
        delete look;
    }
}

// A text key is looked up as typed: a key that differs only in case finds its own row.
TEST(DataSetFields, LookupFieldTellsTextKeysApartByCase) {
    TComponent owner(nullptr);
    TMemDataSet prof(&owner);
    prof.GetFieldDefs()->Add("CODPROF", ftString, 10);
    prof.GetFieldDefs()->Add("NAMPROF", ftString, 60);
    prof.Open();
    // The codes ab and AB are different rows. The keys AB and ab each find their own row, and Ab,
    // which matches neither as typed, shows empty.
    prof.AppendRecord({"ab", "малими"});
    prof.AppendRecord({"AB", "великими"});
    TMemDataSet kadr(&owner);
    kadr.GetFieldDefs()->Add("CPROF", ftString, 10);
    // CPROF is made a persistent field so that L_PROF can join kadr; AppendRecord then fills CPROF
    // alone.
    kadr.GetFieldDefs()->GetItems(0)->CreateField(&owner);
    auto* look = new TStringField(&owner);
    look->SetFieldName("L_PROF");
    look->SetSize(60);
    look->SetFieldKind(fkLookup);
    look->SetKeyFields("CPROF");
    look->SetLookupDataSet(&prof);
    look->SetLookupKeyFields("CODPROF");
    look->SetLookupResultField("NAMPROF");
    look->SetDataSet(&kadr);
    kadr.Open();
    for (const char* key : {"AB", "ab", "AB", "Ab"})
        kadr.AppendRecord({key});
    EXPECT_EQ(Column(&kadr, "L_PROF"), QStringList({"великими", "малими", "великими", ""}));
}

TEST(DataSetFields, IncompleteLookupDefinitionFailsTheOpen) {
    // LOOK is a lookup with no key fields, lookup dataset or result field, so Open raises and
    // names it, and the dataset stays closed.
    TMemDataSet ds(nullptr);
    ds.GetFieldDefs()->Add("KODP", ftInteger);
    ds.GetFieldDefs()->GetItems(0)->CreateField(&ds);
    auto* look = new TStringField(&ds);
    look->SetFieldName("LOOK");
    look->SetFieldKind(fkLookup);
    look->SetDataSet(&ds);
    try {
        ds.Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "Lookup information for field 'LOOK' is incomplete");
    }
    EXPECT_FALSE(ds.GetActive());
}

// ---- filters ------------------------------------------------------------------------------------

TEST(DataSetFilter, TextAndEvent) {
    auto ds = MakePeople();
    struct Case {
        QString filter;
        TFilterOptions options;
        QStringList tabs;
    };
    // The people have AGE 45, 28, 33, 51, 19 and KODP 10, 20, 10, 30, null, so AGE < 20 OR KODP =
    // 30 passes 00004 and 00005. A field name may stand in brackets. A '*' at the end makes a
    // prefix match unless foNoPartialCompare makes it literal, and an empty filter passes every
    // row.
    const std::vector<Case> cases = {
        {"SEX = 'Ж'", {}, {"00002", "00004"}},
        {"AGE >= 30 AND SEX = 'Ч'", {}, {"00001", "00003"}},
        {"AGE < 20 OR KODP = 30", {}, {"00004", "00005"}},
        {"NOT (KODP = 10)", {}, {"00002", "00004", "00005"}}, // a null compares false
        {"KODP = NULL", {}, {"00005"}},
        {"KODP IS NOT NULL AND [FAMILY] <> 'Ґудзь'", {}, {"00001", "00002", "00003"}},
        {"FAMILY = 'Іван*'", {}, {"00001"}},
        {"FAMILY = 'іван*'", {foCaseInsensitive}, {"00001", "00003"}},
        {"FAMILY = 'Іван*'", {foNoPartialCompare}, {}},
        {"", {}, {"00001", "00002", "00003", "00004", "00005"}},
    };
    // The cases share the dataset with Filtered on; after each one both the column and RecordCount
    // must show just the rows that pass.
    ds->SetFiltered(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        ds->SetFilterOptions(c.options);
        ds->SetFilter(c.filter);
        EXPECT_EQ(Column(ds.get(), "TAB"), c.tabs);
        EXPECT_EQ(ds->RecordCount(), c.tabs.size());
    }

    ds->SetFilter("SEX = 'Ч'");
    // The filter text and OnFilterRecord both apply: SEX = 'Ч' passes 00001, 00003 and 00005, and
    // AGE > 20 drops 00005, which has AGE 19. RecNo counts rows in the filtered view, so Last
    // gives 2.
    ds->OnFilterRecord = [](TDataSet* d, bool& accept) {
        accept = d->FieldByName("AGE")->GetAsInteger() > 20;
    };
    EXPECT_EQ(Column(ds.get(), "TAB"), QStringList({"00001", "00003"}));
    ds->Last();
    EXPECT_EQ(ds->RecNo(), 2);
    ds->SetFiltered(false);
    EXPECT_EQ(ds->RecordCount(), 5);
}

TEST(DataSetFilter, MalformedTextIsRefusedWhenSet) {
    auto ds = MakePeople();
    ds->SetFilter("SEX = 'Ж'");
    // Each malformed text raises as soon as it is set, and the filter set before stays in place.
    for (const char* bad : {"SEX = ", "SEX 'Ж'", "(AGE > 1", "AGE > 1 )", "NAME = 'abc"}) {
        SCOPED_TRACE(bad);
        try {
            ds->SetFilter(bad);
            ADD_FAILURE() << "accepted";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message.startsWith("Filter expression incorrectly formatted: "))
                << e.Message.toStdString();
        }
    }
    EXPECT_EQ(ds->GetFilter(), "SEX = 'Ж'");
}

// A record edited so that it no longer passes the filter leaves the view on post.
TEST(DataSetFilter, PostedRecordOutsideTheFilterDisappears) {
    auto ds = MakePeople();
    // 00002 is the first row that passes SEX = 'Ж'. Changed to Ч, it fails the filter on post and
    // leaves the view, and the cursor goes to 00004, the one row left.
    ds->SetFilter("SEX = 'Ж'");
    ds->SetFiltered(true);
    ds->First();
    ds->Edit();
    ds->FieldByName("SEX")->SetAsString("Ч");
    ds->Post();
    EXPECT_EQ(Cur(ds.get()), "00004");
    EXPECT_EQ(ds->RecordCount(), 1);
}

// ---- master-detail ------------------------------------------------------------------------------

TEST(DataSetMasterDetail, DetailFollowsTheMaster) {
    TComponent owner(nullptr);
    auto kadr = MakePeople(&owner);
    TDataSource src(&owner);
    src.SetDataSet(kadr.get());
    TMemDataSet kids(&owner);
    // kids holds three rows, two for 00001 and one for 00003. Once the detail fields, master
    // source and master fields are set, kids shows only the rows whose KID_TAB equals the master's
    // current TAB, and each Locate on kadr selects them anew.
    kids.GetFieldDefs()->Add("KID_TAB", ftString, 5);
    kids.GetFieldDefs()->Add("KID_NAME", ftString, 20);
    kids.Open();
    for (auto [tab, name] : {std::pair{"00001", "Оля"}, {"00003", "Іра"}, {"00001", "Тарас"}})
        kids.AppendRecord({tab, name});
    kids.SetDetailFields("KID_TAB");
    kids.SetMasterSource(&src);
    kids.SetMasterFields("TAB");

    struct Case {
        QString master;
        QStringList kidNames;
    };
    for (const Case& c :
         std::vector<Case>{{"00001", {"Оля", "Тарас"}}, {"00002", {}}, {"00003", {"Іра"}}}) {
        SCOPED_TRACE(c.master.toStdString());
        ASSERT_TRUE(kadr->Locate("TAB", c.master, {}));
        EXPECT_EQ(Column(&kids, "KID_NAME"), c.kidNames);
        EXPECT_EQ(kids.RecordCount(), c.kidNames.size());
    }

    // The loop ended on 00003, so the append takes KID_TAB 00003 from the master.
    kids.Append(); // a new child belongs to the current employee
    EXPECT_EQ(kids.FieldByName("KID_TAB")->GetAsString(), "00003");
    kids.FieldByName("KID_NAME")->SetAsString("Марко");
    kids.Post();
    EXPECT_EQ(Column(&kids, "KID_NAME"), QStringList({"Іра", "Марко"}));

    // Renumbering the master moves it away from its children.
    kadr->Edit();
    // A changed TAB in the master empties the detail even before a post, and Cancel brings back
    // its two rows. StoredRecordCount counts all four stored rows whatever the master's current
    // TAB.
    kadr->FieldByName("TAB")->SetAsString("00009");
    EXPECT_TRUE(kids.IsEmpty());
    kadr->Cancel();
    EXPECT_EQ(kids.RecordCount(), 2);
    EXPECT_EQ(kids.StoredRecordCount(), 4);
}

TEST(DataSetMasterDetail, CircularLinksAreRefused) {
    TComponent owner(nullptr);
    TMemDataSet a(&owner), b(&owner);
    for (TMemDataSet* d : {&a, &b}) {
        d->GetFieldDefs()->Add("K", ftInteger);
        d->Open();
    }
    TDataSource srcA(&owner), srcB(&owner);
    srcA.SetDataSet(&a);
    srcB.SetDataSet(&b);
    // b is a detail of a through srcA. Making a a detail of srcB, which shows b, would close a
    // loop, so it raises and a keeps no master. Pointing srcA at b would make srcA feed its own
    // detail, so that raises too and srcA keeps a.
    b.SetMasterSource(&srcA);
    b.SetMasterFields("K");
    try {
        a.SetMasterSource(&srcB);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "Circular datalinks are not allowed");
    }
    EXPECT_EQ(a.GetMasterSource(), nullptr);
    try {
        srcA.SetDataSet(&b); // srcA would feed b, whose master is srcA
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "Circular datalinks are not allowed");
    }
    EXPECT_EQ(srcA.GetDataSet(), &a);
}

// ---- ownership ----------------------------------------------------------------------------------

// Components going away in any order leave no dangling references.
TEST(DataSetOwnership, OwnerDeletesDataSetFieldsSourcesAndLinks) {
    for (bool dataSetFirst : {true, false}) {
        auto owner = std::make_unique<TComponent>(nullptr);
        TMemDataSet* ds = nullptr;
        TStringField* f = nullptr;
        auto makeDs = [&] {
            ds = new TMemDataSet(owner.get());
            ds->GetFieldDefs()->Add("N", ftString, 5);
        };
        auto makeField = [&] {
            f = new TStringField(owner.get());
            f->SetFieldName("N");
            f->SetSize(5);
        };
        // The field is created before or after the dataset, so the owner holds the two in either
        // order.
        if (dataSetFirst) {
            makeDs();
            makeField();
        } else {
            makeField();
            makeDs();
        }
        f->SetDataSet(ds);
        auto* src = new TDataSource(owner.get());
        src->SetDataSet(ds);
        TDataEventRecorder rec;
        TRecordingDataLink link(&rec, src, 2);
        ds->Open();
        ds->AppendRecord({"a"});
        // The link is a local that outlives the owner: once the owner frees the source, the link
        // must have let go of it and be inactive, because the link is destroyed afterwards.
        owner.reset();
        EXPECT_EQ(link.GetDataSource(), nullptr);
        EXPECT_FALSE(link.GetActive());
    }
}

TEST(DataSetOwnership, FreeingAnOpenDataSetWhoseSourceRaisesOnClosingClosesIt) {
    // A data source's OnStateChange that raises when the dataset goes inactive: freeing the
    // open dataset neither ends the program nor leaves it open; a plain Close reports it.
    for (bool freeIt : {true, false}) {
        SCOPED_TRACE(freeIt ? "freed" : "closed");
        auto ds = MakeNumbers(3);
        TDataSource src(nullptr);
        src.SetDataSet(ds.get());
        TDataEventRecorder rec;
        TRecordingDataLink link(&rec, &src, 2);
        int raised = 0;
        // raw lets the handler read the state while the unique_ptr is being reset.
        TDataSet* raw = ds.get();
        src.OnStateChange = [&](TObject*) {
            if (raw->GetState() == dsInactive) {
                ++raised;
                throw EDatabaseError(QStringLiteral("Список не закрито"));
            }
        };
        if (freeIt) {
            // When the open dataset is freed, closing it makes the handler raise once, yet the
            // free completes: src loses its dataset, and the link, still on src, is inactive.
            ds.reset();
            EXPECT_EQ(link.GetDataSource(), &src);
            EXPECT_EQ(src.GetDataSet(), nullptr);
            EXPECT_FALSE(link.GetActive());
        } else {
            // A plain Close lets the error out, but the dataset is already inactive; with the
            // handler removed it opens again with its three rows.
            EXPECT_THROW(ds->Close(), EDatabaseError);
            EXPECT_FALSE(ds->GetActive());
            src.OnStateChange = nullptr;
            ds->Open(); // closed for good: it opens again
            EXPECT_EQ(ds->GetRecordCount(), 3);
        }
        EXPECT_EQ(raised, 1);
    }
}
