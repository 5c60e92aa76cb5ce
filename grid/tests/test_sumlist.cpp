// The sum list producer: totals that follow inserts, edits, deletes, filters and a master's
// scrolls without rescanning, fixed-point totals that never drift, the handlers it chains in
// front of, and record numbers emulated from bookmarks.
#include "DBSumLst.h"
#include "Forms.h"
#include "GridTestSupport.h"

namespace {

// The decimal text of a total, exact at any size.
std::string text(TDBSumValue V) {
    if (V == 0) return "0";
    const bool negative = V < 0;
    std::string s;
    for (; V != 0; V /= 10)
        s.insert(s.begin(), char('0' + int(negative ? -(V % 10) : V % 10)));
    return negative ? "-" + s : s;
}

// A producer over a small table of payments: NAME (string), PAY (currency), DAYS (integer).
class SumListTest : public ::testing::Test {
protected:
    void SetUp() override {
        TFieldDefs* d = ds.GetFieldDefs();
        d->Add("NAME", ftString, 20);
        d->Add("PAY", ftCurrency);
        d->Add("DAYS", ftInteger);
        ds.Open();
        ds.AppendRecord({"Іваненко", 1.25, 10});
        ds.AppendRecord({"Петренко", 2.5, Null()});
        ds.AppendRecord({"Коваль", Null(), 20});
        ds.First();
        sums.OnRecalcAll = [this](TObject*) { ++recalcs; };
        sums.SumListChanged = [this](TObject*) { ++changes; };
        sum = add(goSum, "PAY");
        avg = add(goAvg, "DAYS");
        count = add(goCount, "");
        sums.SetDataSet(&ds);
        recalcs = 0;
    }
    TDBSum* add(TGroupOperation Op, const QString& Field) {
        TDBSum* s = sums.GetSumCollection()->Add();
        s->SetGroupOperation(Op);
        s->SetFieldName(Field);
        return s;
    }
    // "sum avg(count) count", all as fixed-point values.
    std::string totals() {
        return text(sum->GetSumValue()) + " " + text(avg->GetSumValue()) + "(" +
               std::to_string(avg->GetAvgCount()) + ") " + text(count->GetSumValue());
    }
    void goTo(const QString& Name) { ASSERT_TRUE(ds.Locate("NAME", Name, {})); }

    TMemDataSet ds{nullptr};
    TDBSumListProducer sums{nullptr};
    TDBSum* sum = nullptr;
    TDBSum* avg = nullptr;
    TDBSum* count = nullptr;
    int recalcs = 0, changes = 0;
};

TEST_F(SumListTest, TotalsFollowEveryChangeWithoutARescan) {
    EXPECT_EQ(totals(), "37500 150000(2) 30000");
    struct Step {
        const char* what;
        std::function<void()> act;
        std::string totals;
    };
    const std::vector<Step> steps = {
        {"an edit to null",
         [&] {
             goTo("Петренко");
             ds.Edit();
             ds.FieldByName("PAY")->Clear();
             ds.Post();
         },
         "12500 150000(2) 30000"},
        {"a null edited to a value",
         [&] {
             ds.Edit();
             ds.FieldByName("DAYS")->SetAsInteger(30);
             ds.Post();
         },
         "12500 200000(3) 30000"},
        {"an insert",
         [&] {
             ds.InsertRecord({"Ґудзь", 0.75, Null()});
         },
         "20000 200000(3) 40000"},
        {"an insert cancelled",
         [&] {
             ds.Insert();
             ds.FieldByName("PAY")->SetAsFloat(100);
             ds.Cancel();
         },
         "20000 200000(3) 40000"},
        {"an edit cancelled",
         [&] {
             goTo("Іваненко");
             ds.Edit();
             ds.FieldByName("PAY")->SetAsFloat(100);
             ds.Cancel();
         },
         "20000 200000(3) 40000"},
        {"a delete",
         [&] {
             goTo("Іваненко");
             ds.Delete();
         },
         "7500 250000(2) 30000"},
        {"scrolling", [&] { ds.Last(), ds.First(), ds.MoveBy(2); }, "7500 250000(2) 30000"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(totals(), s.totals);
    }
    EXPECT_EQ(recalcs, 0);
    // deleting the last values of an average leaves a count of 0 and a value of 0
    for (const char* n : {"Петренко", "Коваль"}) {
        goTo(n);
        ds.Delete();
    }
    EXPECT_EQ(totals(), "7500 0(0) 10000");
    // a fresh scan agrees with what the events made
    sums.RecalcAll();
    EXPECT_EQ(totals(), "7500 0(0) 10000");
}

TEST_F(SumListTest, FixedPointTotalsNeverDrift) {
    // tenths do not add up exactly in binary floating point; in fixed point they do
    for (int i = 0; i < 1000; ++i)
        ds.AppendRecord({"x", 0.1, 1});
    EXPECT_EQ(sum->GetSumValue(), 37500 + 1000 * 1000);
    for (int i = 0; i < 1000; ++i) {
        goTo("x");
        ds.Delete();
    }
    EXPECT_EQ(sum->GetSumValue(), 37500);
    // an average of 10, 20 and 20 is 16.6666...: rounded to the nearest unit
    ds.AppendRecord({"c", Null(), 20});
    EXPECT_EQ(avg->GetSumValue(), 166667);
    // halves round to even: the averages of 1 and 4 units (2.5) and of 1 and 2 units (1.5)
    // are both 2
    ds.EmptyTable();
    ds.Close();
    ds.Open();
    TDBSum* avgPay = add(goAvg, "PAY");
    ds.AppendRecord({"1", 0.0001, Null()});
    ds.AppendRecord({"4", 0.0004, Null()});
    EXPECT_EQ(avgPay->GetSumValue(), 2);
    goTo("4");
    ds.Delete();
    ds.AppendRecord({"2", 0.0002, Null()});
    EXPECT_EQ(avgPay->GetSumValue(), 2);
}

// A sum and an average of Field, in that order.
std::pair<TDBSum*, TDBSum*> sumAndAverage(TDBSumListProducer& Sums, const char* Field) {
    TDBSum* sum = Sums.GetSumCollection()->Add();
    sum->SetFieldName(QString::fromLatin1(Field));
    TDBSum* avg = Sums.GetSumCollection()->Add();
    avg->SetGroupOperation(goAvg);
    avg->SetFieldName(QString::fromLatin1(Field));
    return {sum, avg};
}

// Sums of 64-bit integers (BIGINT columns) stay exact at and past 2^53, where a double's integers
// end, and past 2^63, where a 64-bit total would wrap: after the scan and after every change.
TEST(BigSums, IntegerTotalsStayExactThroughEveryChange) {
    TMemDataSet ds{nullptr};
    ds.GetFieldDefs()->Add("V", ftLargeint);
    ds.Open();
    const int64_t max = INT64_MAX, min = INT64_MIN;
    for (int64_t v : {int64_t(1000000000000000), int64_t(1), int64_t(9007199254740993)})
        ds.AppendRecord({Variant(v)});
    TDBSumListProducer sums{nullptr};
    const std::pair<TDBSum*, TDBSum*> items = sumAndAverage(sums, "V");
    TDBSum* sum = items.first;
    TDBSum* avg = items.second;
    sums.SetDataSet(&ds);
    auto value = [&](int64_t V) { return ds.Locate("V", Variant(V), {}); };
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* sum; // fixed point, value x 10000
        const char* avg;
    };
    const std::vector<Step> steps = {
        {"1e15, 1 and 2^53 + 1 scanned", [] {}, "100071992547409940000", "33357330849136646667"},
        {"1 edited to 2^63 - 1",
         [&] {
             ASSERT_TRUE(value(1));
             ds.Edit();
             ds.FieldByName("V")->SetAsLargeInt(max);
             ds.Post();
         },
         "92333792361095168000000", "30777930787031722666667"},
        {"another 2^63 - 1: the sum passes 2^64", [&] { ds.AppendRecord({Variant(max)}); },
         "184567512729642926070000", "46141878182410731517500"},
        {"1e15 deleted",
         [&] {
             ASSERT_TRUE(value(1000000000000000));
             ds.Delete();
         },
         "184557512729642926070000", "61519170909880975356667"},
        {"two of -2^63 appended",
         [&] { ds.AppendRecord({Variant(min)}), ds.AppendRecord({Variant(min)}); },
         "90071992547409910000", "18014398509481982000"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(text(sum->GetSumValue()), step.sum);
        EXPECT_EQ(text(avg->GetSumValue()), step.avg);
        EXPECT_FALSE(sum->GetOverflow());
        sums.RecalcAll();
        EXPECT_EQ(text(sum->GetSumValue()), step.sum) << "a fresh scan agrees";
        EXPECT_EQ(text(avg->GetSumValue()), step.avg) << "a fresh scan agrees";
    }
    // the average of 2^63 - 1 and 2^63 - 2 is exactly half way: ties go to even
    ds.EmptyTable();
    ds.Close();
    ds.Open();
    ds.AppendRecord({Variant(max)});
    ds.AppendRecord({Variant(max - 1)});
    EXPECT_EQ(text(avg->GetSumValue()), "92233720368547758065000");
}

// A floating-point value no total can hold marks the total instead of wrapping it, while it is
// there: the mark goes with the last such value, deleted or changed, and the total is exact
// again without a full count.
TEST(BigSums, AValueNoTotalCanHoldMarksItWhileItIsThere) {
    TMemDataSet floats{nullptr};
    floats.GetFieldDefs()->Add("V", ftFloat);
    floats.Open();
    floats.AppendRecord({1.5});
    TDBSumListProducer sums{nullptr};
    const std::pair<TDBSum*, TDBSum*> items = sumAndAverage(sums, "V");
    TDBSum* sum = items.first;
    TDBSum* avg = items.second;
    sums.SetDataSet(&floats);
    EXPECT_EQ(text(sum->GetSumValue()), "15000");
    const auto edit = [&](double From, double To) {
        ASSERT_TRUE(floats.Locate("V", From, {}));
        floats.Edit();
        floats.FieldByName("V")->SetAsFloat(To);
        floats.Post();
    };
    const struct {
        const char* what;
        std::function<void()> act;
        bool overflow;
        const char* sum; // when not overflowed
        const char* avg;
    } steps[] = {
        {"1e300 appended", [&] { floats.AppendRecord({1e300}); }, true, "", ""},
        {"another, as not a number", [&] { floats.AppendRecord({std::nan("")}); }, true, "", ""},
        {"the first deleted: one is left",
         [&] {
             ASSERT_TRUE(floats.Locate("V", 1e300, {}));
             floats.Delete();
         },
         true, "", ""},
        {"the other changed to 2.5",
         [&] {
             floats.Last();
             floats.Edit();
             floats.FieldByName("V")->SetAsFloat(2.5);
             floats.Post();
         },
         false, "40000", "20000"},
        {"1.5 changed to 1e300", [&] { edit(1.5, 1e300); }, true, "", ""},
        {"and back to 1.5", [&] { edit(1e300, 1.5); }, false, "40000", "20000"},
        {"1e300 deleted after an edit of it was cancelled",
         [&] {
             floats.AppendRecord({1e300});
             floats.Edit();
             floats.FieldByName("V")->SetAsFloat(3);
             floats.Cancel();
             floats.Delete();
         },
         false, "40000", "20000"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(sum->GetOverflow(), step.overflow);
        EXPECT_EQ(avg->GetOverflow(), step.overflow);
        if (!step.overflow) {
            EXPECT_EQ(text(sum->GetSumValue()), step.sum);
            EXPECT_EQ(text(avg->GetSumValue()), step.avg);
        }
        // a fresh count agrees
        sums.RecalcAll();
        EXPECT_EQ(sum->GetOverflow(), step.overflow);
        if (!step.overflow) {
            EXPECT_EQ(text(sum->GetSumValue()), step.sum);
        }
    }
    sums.SetDataSet(nullptr);
}

TEST_F(SumListTest, ItemsThatNameNoNumberAreSkipped) {
    TDBSum* none = add(goSum, "");
    TDBSum* unknown = add(goAvg, "NO_SUCH_FIELD");
    TDBSum* text = add(goSum, "NAME");
    ds.InsertRecord({"Ґудзь", 1.0, 5});
    goTo("Коваль");
    ds.Delete();
    EXPECT_EQ(none->GetSumValue(), 0);
    EXPECT_EQ(unknown->GetSumValue(), 0);
    EXPECT_EQ(text->GetSumValue(), 0);
    EXPECT_EQ(totals(), "47500 75000(2) 30000");
    // a count over an empty dataset is 0; one record inserted and posted counts 1
    ds.Close();
    EXPECT_EQ(count->GetSumValue(), 0);
    TMemDataSet empty(nullptr);
    empty.GetFieldDefs()->Add("PAY", ftCurrency);
    empty.Open();
    sums.SetDataSet(&empty);
    EXPECT_EQ(count->GetSumValue(), 0);
    empty.Append();
    empty.Post();
    EXPECT_EQ(count->GetSumValue(), 10000);
    sums.SetDataSet(nullptr); // the dataset goes before the producer
}

TEST_F(SumListTest, TheChainedHandlersRunInTheirPlaceEvenWhenTheTotalsFail) {
    std::vector<std::string> order;
    sums.SetDataSet(nullptr);
    ds.AfterEdit = [&](TDataSet*) { order.push_back("edit:" + text(sum->GetSumValue())); };
    ds.AfterPost = [&](TDataSet*) { order.push_back("post:" + text(sum->GetSumValue())); };
    sums.SetDataSet(&ds);
    goTo("Іваненко");
    ds.Edit();
    ds.FieldByName("PAY")->SetAsFloat(2.25);
    ds.Post();
    // the application's after-edit runs before the producer's work, its after-post after it
    EXPECT_EQ(order, (std::vector<std::string>{"edit:37500", "post:47500"}));

    // the producer's own work fails (here its change notification): the application's
    // after-post, its save, still runs
    sums.SumListChanged = [](TObject*) { throw Exception("збій"); };
    order.clear();
    ds.Edit();
    ds.FieldByName("PAY")->SetAsFloat(3);
    EXPECT_THROW(ds.Post(), Exception);
    sums.SumListChanged = nullptr;
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[1].substr(0, 5), "post:");
    // both fail: the producer's failure goes on, the application's below it, neither lost
    sums.SetActive(false);
    ds.AfterPost = [&](TDataSet*) { throw Exception("запис не збережено"); };
    sums.SetActive(true);
    sums.SumListChanged = [](TObject*) { throw Exception("підсумки не оновлено"); };
    ds.Edit();
    ds.FieldByName("PAY")->SetAsFloat(4);
    try {
        ds.Post();
        ADD_FAILURE() << "the post did not fail";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "підсумки не оновлено\nзапис не збережено");
    }
    // the application's silent cancel adds nothing to the producer's failure
    sums.SumListChanged = nullptr;
    sums.SetActive(false);
    ds.AfterPost = [](TDataSet*) { Abort(); };
    sums.SetActive(true);
    sums.SumListChanged = [](TObject*) { throw Exception("підсумки не оновлено"); };
    ds.Edit();
    try {
        ds.Post();
        ADD_FAILURE() << "the post did not fail";
    } catch (const EAbort&) {
        ADD_FAILURE() << "the producer's failure was lost";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "підсумки не оновлено");
    }
    sums.SumListChanged = nullptr;
    sums.SetActive(false);
    ds.AfterPost = [&](TDataSet*) { order.push_back("post:" + text(sum->GetSumValue())); };
    sums.SetActive(true);

    // unhooked, the dataset has its own handlers back
    sums.SetActive(false);
    order.clear();
    ds.Edit();
    ds.Post();
    EXPECT_EQ(order, (std::vector<std::string>{"edit:0", "post:0"}));
}

// Producers of two grids over one dataset and a handler another component chained into its
// AfterInsert go in any order: the dataset keeps the handlers of those still there, each
// once, and at last its own alone. (Putting back what each had found when it came left the
// handler of one that had gone, and the next insert called into freed memory.)
TEST_F(SumListTest, ProducersAndOtherHooksOfOneDatasetGoInAnyOrder) {
    using THook = TEventHook<TDataSetNotifyEvent>;
    struct Case {
        const char* Name;
        std::vector<int> Order; // 0, 2: producers; 1: the other hook
    };
    const Case cases[] = {{"as they came", {0, 1, 2}},     {"the last first", {2, 1, 0}},
                          {"the hook first", {1, 0, 2}},   {"the hook last", {0, 2, 1}},
                          {"the hook between", {2, 0, 1}}, {"the first between", {1, 2, 0}}};
    sums.SetDataSet(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        int own = 0, hooked = 0;
        ds.AfterInsert = [&own](TDataSet*) { ++own; };
        auto producer = [this] {
            auto p = std::make_unique<TDBSumListProducer>(nullptr);
            TDBSum* n = p->GetSumCollection()->Add();
            n->SetGroupOperation(goCount);
            p->SetDataSet(&ds);
            return p;
        };
        std::unique_ptr<TDBSumListProducer> producers[3];
        std::unique_ptr<THook> hook;
        producers[0] = producer();
        hook = std::make_unique<THook>();
        hook->Hook(ds.AfterInsert, [&hooked](const TDataSetNotifyEvent& Behind, TDataSet* D) {
            ++hooked;
            if (Behind) Behind(D);
        });
        producers[2] = producer();
        EXPECT_EQ(THook::Hooks(ds.AfterInsert), 3);
        int records = ds.RecordCount();
        int alive = 3;
        for (int gone : c.Order) {
            if (gone == 1)
                hook.reset();
            else
                producers[gone].reset();
            --alive;
            EXPECT_EQ(THook::Hooks(ds.AfterInsert), alive);
            const int ownBefore = own, hookedBefore = hooked;
            ds.InsertRecord({"Новенький", 1, 1});
            ++records;
            EXPECT_EQ(own, ownBefore + 1);
            EXPECT_EQ(hooked, hookedBefore + (hook ? 1 : 0));
            for (auto& p : producers) {
                if (p) {
                    EXPECT_EQ(p->GetSumCollection()->GetItems(0)->GetSumValue(),
                              TDBSumValue(records) * 10000);
                }
            }
        }
        for (TDataSetNotifyEvent* e : {&ds.AfterInsert, &ds.AfterPost, &ds.AfterScroll})
            EXPECT_EQ(THook::Hooks(*e), 0);
    }
}

// A grid over a dataset that goes first lets go of the dataset's events without touching them;
// one that goes first takes its handlers out.
TEST(SumListLife, AGridAndItsDatasetGoInEitherOrder) {
    for (bool dataFirst : {true, false}) {
        SCOPED_TRACE(dataFirst ? "the dataset first" : "the grid first");
        auto data = std::make_unique<TMemDataSet>(nullptr);
        FillStaff(data.get());
        int own = 0;
        data->AfterPost = [&own](TDataSet*) { ++own; };
        TForm* form = CreateNewForm<TForm>(nullptr);
        auto* grid = new TDBGridEh(form);
        grid->SetParent(form);
        auto* source = new TDataSource(form);
        source->SetDataSet(data.get());
        grid->SetDataSource(source);
        grid->GetColumns()->Add()->SetFieldName("AGE");
        grid->GetColumns()->GetItems(0)->GetFooter()->SetValueType(fvtSum);
        grid->SetFooterRowCount(1);
        grid->GetSumList()->SetActive(true);
        EXPECT_EQ(TEventHook<TDataSetNotifyEvent>::Hooks(data->AfterPost), 1);
        data->Edit();
        data->FieldByName("AGE")->SetAsInteger(46);
        data->Post();
        EXPECT_EQ(own, 1);
        EXPECT_EQ(grid->GetFooterValue(0, grid->GetColumns()->GetItems(0)), "177");
        if (dataFirst) {
            data.reset();
            delete form;
        } else {
            delete form;
            EXPECT_EQ(TEventHook<TDataSetNotifyEvent>::Hooks(data->AfterPost), 0);
            data->Edit();
            data->Post();
            EXPECT_EQ(own, 2);
        }
    }
}

TEST_F(SumListTest, ADeferredOutsideCountIsTakenWhenIdleOrBeforeAChange) {
    // an outside count (say, the server's), taken once the program is idle
    int counted = 0;
    sums.OnRecalcAll = [&](TObject*) {
        ++counted;
        count->SetSumValue(int64_t(40 * SumScaleEh));
    };
    sums.SetDeferRecalc(true);
    sums.SetExternalRecalc(true);
    EXPECT_TRUE(sums.GetRecalcPending());
    EXPECT_EQ(counted, 0);
    EXPECT_EQ(count->GetSumValue(), 0);
    Application->DoIdle();
    EXPECT_FALSE(sums.GetRecalcPending());
    EXPECT_EQ(count->GetSumValue(), 400000);
    Application->DoIdle();
    EXPECT_EQ(counted, 1);

    // a change before the program was idle has the count taken first, and adds to it
    const struct {
        const char* what;
        std::function<void()> change;
        int64_t count;
    } changes[] = {
        {"an insert",
         [&] {
             ds.InsertRecord({"Ґудзь", 1, 1});
         },
         410000},
        {"a delete", [&] { ds.Delete(); }, 390000},
        {"an edit", [&] { ds.Edit(); }, 400000},
    };
    for (const auto& c : changes) {
        sums.RecalcAll();
        ASSERT_TRUE(sums.GetRecalcPending()) << c.what;
        const int before = counted;
        c.change();
        if (ds.GetState() != dsBrowse) ds.Cancel();
        EXPECT_EQ(counted, before + 1) << c.what;
        EXPECT_EQ(count->GetSumValue(), c.count) << c.what;
        Application->DoIdle();
        EXPECT_EQ(counted, before + 1) << c.what;
    }

    // closed before the program was idle: nothing to count
    sums.RecalcAll();
    ds.Close();
    EXPECT_FALSE(sums.GetRecalcPending());
    Application->DoIdle();
    EXPECT_EQ(counted, 4);
    ds.Open(); // waiting to count again

    // a producer freed while its count waits, even by the count run before it in the same
    // idle pass, leaves nothing behind to run
    auto* other = new TDBSumListProducer(nullptr);
    other->GetSumCollection()->Add()->SetGroupOperation(goCount);
    other->SetDataSet(&ds);
    other->OnRecalcAll = [&](TObject*) { ADD_FAILURE() << "a freed producer counted"; };
    other->SetDeferRecalc(true);
    other->SetExternalRecalc(true);
    ASSERT_TRUE(other->GetRecalcPending());
    sums.OnRecalcAll = [&](TObject*) {
        ++counted;
        delete std::exchange(other, nullptr);
    };
    Application->DoIdle();
    EXPECT_EQ(other, nullptr);
    delete other;
}

TEST_F(SumListTest, AFilterChangeIsNoticedAtTheNextScroll) {
    ds.MoveBy(1);
    EXPECT_EQ(recalcs, 0);
    ds.SetFilter("DAYS > 15");
    ds.SetFiltered(true);
    ds.First();
    EXPECT_GE(recalcs, 1);
    EXPECT_EQ(totals(), "0 200000(1) 10000");
    recalcs = 0;
    ds.Last();
    EXPECT_EQ(recalcs, 0);
    ds.SetFilter("DAYS < 15");
    ds.First();
    EXPECT_EQ(totals(), "12500 100000(1) 10000");
    ds.SetFiltered(false);
    ds.First();
    EXPECT_EQ(totals(), "37500 150000(2) 30000");
}

// A filter in code (OnFilterRecord) whose condition changes shows other records after a refresh:
// the totals follow them.
TEST_F(SumListTest, ACodeFilterWhoseConditionChangesIsFollowedAfterARefresh) {
    int least = 0;
    ds.OnFilterRecord = [&](TDataSet* D, bool& Accept) {
        Accept = D->FieldByName("DAYS")->GetAsInteger() >= least;
    };
    ds.SetFiltered(true);
    ds.First();
    EXPECT_EQ(totals(), "37500 150000(2) 30000");
    for (const auto& [limit, expected] :
         {std::pair{15, "0 200000(1) 10000"}, std::pair{5, "12500 150000(2) 20000"},
          std::pair{100, "0 0(0) 0"}}) {
        least = limit;
        ds.Refresh();
        EXPECT_EQ(totals(), expected) << "days from " << limit;
    }
    ds.OnFilterRecord = nullptr;
    ds.SetFiltered(false);
}

// The totals follow the records the filter shows: a record posted out of its sight leaves them,
// one posted into it joins them, and a scan of the shown records agrees after each step.
TEST_F(SumListTest, UnderAFilterTheTotalsFollowTheShownRecords) {
    ds.SetFilter("DAYS >= 10");
    ds.SetFiltered(true);
    ds.First();
    ASSERT_EQ(totals(), "12500 150000(2) 20000");
    struct Step {
        const char* Name;
        std::function<void()> Do;
        const char* Totals;
    } steps[] = {
        {"an edit takes a shown record out of the filter",
         [&] {
             goTo("Іваненко");
             ds.Edit();
             ds.FieldByName("DAYS")->SetAsInteger(3);
             ds.Post();
         },
         "0 200000(1) 10000"},
        {"a record appended outside the filter",
         [&] {
             ds.AppendRecord({"Бондар", 4.0, 1});
         },
         "0 200000(1) 10000"},
        {"a record appended inside the filter",
         [&] {
             ds.AppendRecord({"Шевчук", 3.0, 30});
         },
         "30000 250000(2) 20000"},
        {"an edit of a shown record that stays shown",
         [&] {
             goTo("Коваль");
             ds.Edit();
             ds.FieldByName("PAY")->SetAsFloat(1.5);
             ds.Post();
         },
         "45000 250000(2) 20000"},
        {"scrolling changes nothing", [&] { ds.Last(); }, "45000 250000(2) 20000"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Name);
        step.Do();
        EXPECT_EQ(totals(), step.Totals);
        sums.RecalcAll();
        EXPECT_EQ(totals(), step.Totals) << "a scan of the shown records";
    }
    // off the filter every record counts again
    ds.SetFiltered(false);
    ds.First();
    EXPECT_EQ(totals(), "122500 135000(4) 50000");
}

TEST_F(SumListTest, ARecalculationComesBackToTheRecordTheUserWasOn) {
    goTo("Петренко");
    sums.RecalcAll();
    EXPECT_EQ(ds.FieldByName("NAME")->GetAsString(), "Петренко");
    // with ExternalRecalc nothing is scanned: the handler computes
    sums.OnRecalcAll = [this](TObject*) { count->SetSumValue(770000); };
    sums.SetExternalRecalc(true);
    EXPECT_EQ(totals(), "0 0(0) 770000");
}

TEST_F(SumListTest, AMasterScrollRecalculates) {
    TMemDataSet master(nullptr);
    master.GetFieldDefs()->Add("NAME", ftString, 20);
    master.Open();
    master.AppendRecord({"Іваненко"});
    master.AppendRecord({"Коваль"});
    master.First();
    TDataSource ms(nullptr);
    ms.SetDataSet(&master);
    sums.SetDataSet(nullptr);
    ds.SetMasterSource(&ms);
    ds.SetMasterFields("NAME");
    sums.SetDataSet(&ds);
    EXPECT_EQ(sums.GetMasterDataSet(), &master);
    EXPECT_EQ(totals(), "12500 100000(1) 10000");
    master.Next();
    EXPECT_EQ(totals(), "0 200000(1) 10000");
    sums.SetDataSet(nullptr);
    EXPECT_FALSE(bool(master.AfterScroll));
}

TEST_F(SumListTest, RecordNumbersAreEmulatedForADatasetWithoutThem) {
    ds.SetSequenced(false);
    EXPECT_FALSE(sums.IsSequenced());
    sums.SetVirtualRecords(true);
    EXPECT_TRUE(sums.IsSequenced());
    EXPECT_EQ(sums.GetRecordCount(), 3);
    goTo("Петренко");
    EXPECT_EQ(sums.GetRecNo(), 2);
    sums.SetRecNo(3);
    EXPECT_EQ(ds.FieldByName("NAME")->GetAsString(), "Коваль");
    EXPECT_THROW(sums.SetRecNo(4), EListError);
    // an inserted record takes its place in dataset order
    goTo("Петренко");
    ds.InsertRecord({"Ґудзь", 1.0, 1});
    EXPECT_EQ(sums.GetRecordCount(), 4);
    std::vector<int> numbers;
    for (ds.First(); !ds.Eof(); ds.Next())
        numbers.push_back(sums.GetRecNo());
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4}));
    goTo("Ґудзь");
    EXPECT_EQ(sums.GetRecNo(), 2);
    ds.Delete();
    EXPECT_EQ(sums.GetRecordCount(), 3);
    goTo("Коваль");
    EXPECT_EQ(sums.GetRecNo(), 3);
    // an empty dataset counts as numbered; the numbers go with VirtualRecords off
    sums.SetVirtualRecords(false);
    EXPECT_FALSE(sums.IsSequenced());
}

} // namespace
