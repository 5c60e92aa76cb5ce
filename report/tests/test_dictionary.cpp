/*
 * Tests the report's data dictionary: loading it from byte streams in the header-word and the
 * older layouts, resolving dataset fields and variables, scripts that assign variables and object
 * properties, and looking up objects and pages by name. Two helpers frame the stream data: strings
 * in code page 1251 and raw 32-bit integers. The fixture makes a fresh report, makes it current,
 * and loads each stream into that report's one Dictionary, so a later load replaces an earlier
 * one. Datasets created with new belong to the fixture's owner, so the dictionary finds them by
 * name and they are freed with it.
 */
#include "ReportTestSupport.h"

#include "CodePages.h"
#include "FR_DBSet.h"
#include "MemDS.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Frames a string as the new layout reads it: a 16-bit little-endian byte count, the 1251 bytes,
// then a zero. For "Kadr" that is 04 00, the four letters, then 00; "" gives 00 00 00.
QByteArray str(const char* s) {
    QByteArray t = ToCodePage(QString::fromUtf8(s), 1251);
    QByteArray r;
    r.append(char(t.size() & 0xFF)).append(char(t.size() >> 8)).append(t).append('\0');
    return r;
}

// Copies the int's four bytes in host byte order, which is the stream's little-endian order on a
// little-endian host.
QByteArray i32(int v) {
    QByteArray r(4, '\0');
    memcpy(r.data(), &v, 4);
    return r;
}

class DictionaryTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // owner is passed as the report's owner; being declared before report, owner is destroyed
        // after it.
        report = std::make_unique<TfrReport>(&owner);
        report->MakeCurrent();
    }
    // Every call loads into the same report->Dictionary. The ReadPastEnd check catches a stream
    // whose framing made the loader read beyond its last byte.
    void load(const QByteArray& b) {
        TMemoryStream s;
        s.SetBytes(b);
        report->Dictionary.LoadFromStream(&s);
        EXPECT_FALSE(frGlobals().ReadPastEnd);
    }
    TComponent owner{nullptr};
    std::unique_ptr<TfrReport> report;
};

} // namespace

// After the 0xFFFF word and a zero count come two name/value pairs of field aliases, then two of
// band data sources. Empty values go unless the name resolves: Kadr.FIO names a real field of
// dataset Kadr, Gone.X names nothing, Band1 is dropped and Band2 keeps its value Kadr.
TEST_F(DictionaryTest, WordFFFFDropsEmptyEntries) {
    auto* ds = new TMemDataSet(&owner);
    ds->SetName(u"Kadr"_s);
    ds->GetFieldDefs()->Add(u"FIO"_s, ftString, 10);
    QByteArray b("\xFF\xFF", 2);
    b += i32(0);
    b += i32(2) + str("Kadr.FIO") + str("") + str("Gone.X") + str("");
    b += i32(2) + str("Band1") + str("") + str("Band2") + str("Kadr");
    load(b);
    TfrDataDictionary& d = report->Dictionary;
    ASSERT_EQ(d.FieldAliases.Count(), 1); // an empty alias stays only when its name resolves
    EXPECT_EQ(d.FieldAliases.GetName(0), u"Kadr.FIO"_s);
    ASSERT_EQ(d.BandDataSources.Count(), 1);
    EXPECT_EQ(d.BandDataSources.GetName(0), u"Band2"_s);

    // the word 0xFFFE keeps them
    QByteArray e("\xFE\xFF", 2);
    // After 0xFFFE come three counts, the first two zero; the one band entry, Band1 with an empty
    // value, survives the load.
    e += i32(0) + i32(0) + i32(1) + str("Band1") + str("");
    load(e);
    EXPECT_EQ(d.BandDataSources.Count(), 1);
}

// The old layout has no header word: a count of 3, then per entry a kind byte, an int and three
// strings each prefixed by one length byte (dataset, field, variable). The test expects kind 1
// with Kadr and FIO to give Kadr."FIO", kind 2 with 2 to give DATE, and kind 0 an empty value.
TEST_F(DictionaryTest, OldLayout) {
    auto shortStr = [](const char* s) {
        QByteArray t = ToCodePage(QString::fromUtf8(s), 1251);
        return QByteArray(1, char(t.size())) + t;
    };
    QByteArray b;
    b += i32(3);
    b += QByteArray(1, 1) + i32(0) + shortStr("Kadr") + shortStr("FIO") + shortStr("Worker");
    b += QByteArray(1, 2) + i32(2) + shortStr("") + shortStr("") + shortStr("Today");
    b += QByteArray(1, 0) + i32(0) + shortStr("") + shortStr("") + shortStr("Nothing");
    // the list: categories without a blank, variables with one
    frGlobals().frVersion = 23;
    QByteArray list;
    QList<QByteArray> lines = {"Main", " Worker", " Today", " Nothing"};
    // The list is a count byte and a zero, then per line a length byte, a zero and the text; lines
    // are separated by CR and the last ends in a zero. frVersion is set to 23 just above before
    // the load.
    list.append(char(lines.size())).append('\0');
    for (int i = 0; i < lines.size(); ++i) {
        list.append(char(lines[i].size())).append('\0').append(lines[i]);
        list.append(i < lines.size() - 1 ? '\r' : '\0');
    }
    load(b + list);
    TfrVariables& v = report->Dictionary.Variables;
    ASSERT_EQ(v.Count(), 4);
    EXPECT_EQ(v.GetName(0), u" Main"_s); // the blanks are turned round
    EXPECT_EQ(v.GetName(1), u"Worker"_s);
    EXPECT_TRUE(v.GetValue(1) == Variant(u"Kadr.\"FIO\""_s));
    EXPECT_TRUE(v.GetValue(2) == Variant(u"DATE"_s));
    EXPECT_TRUE(v.GetValue(3) == Variant(QString()));
}

// One empty record is appended and posted, so every field is null. The test expects null strings
// to read as an empty string still typed varString, null booleans as false and null integers as 0,
// and the closed dataset to end up open.
TEST_F(DictionaryTest, NullFieldValues) {
    auto* ds = new TMemDataSet(&owner);
    ds->SetName(u"T"_s);
    ds->GetFieldDefs()->Add(u"S"_s, ftString, 10);
    ds->GetFieldDefs()->Add(u"B"_s, ftBoolean);
    ds->GetFieldDefs()->Add(u"N"_s, ftInteger);
    ds->Open();
    ds->Append();
    ds->Post();
    ds->Close(); // a closed dataset is opened for the value
    Variant v;
    report->GetVariableValue(u"T.S"_s, v);
    EXPECT_TRUE(v == Variant(QString()));
    EXPECT_EQ(VarType(v), varString);
    report->GetVariableValue(u"T.B"_s, v);
    EXPECT_TRUE(v == Variant(false));
    report->GetVariableValue(u"T.N"_s, v);
    EXPECT_TRUE(v == Variant(0));
    EXPECT_TRUE(ds->GetActive());
}

// Resolved names are kept between lookups; loading a dictionary forgets them, and a name
// that was not a variable is one as soon as it is defined.
TEST_F(DictionaryTest, LookupsFollowTheDictionary) {
    auto* ds = new TMemDataSet(&owner);
    ds->SetName(u"T"_s);
    ds->GetFieldDefs()->Add(u"S"_s, ftString, 10);
    ds->GetFieldDefs()->Add(u"N"_s, ftInteger);
    ds->Open();
    ds->AppendRecord({Variant(u"Коваль"_s), Variant(7)});
    TfrDataDictionary& d = report->Dictionary;
    d.Variables.SetVariable(u"Worker"_s, Variant(u"T.\"S\""_s));
    EXPECT_TRUE(d.IsVariable(u"Worker"_s));
    EXPECT_TRUE(d.GetValue(u"worker"_s) == Variant(u"Коваль"_s));
    EXPECT_FALSE(d.IsVariable(u"Number"_s));

    const QByteArray empty = QByteArray("\xFE\xFF", 2) + i32(0) + i32(0) + i32(0);
    load(empty);
    EXPECT_FALSE(d.IsVariable(u"Worker"_s));
    EXPECT_TRUE(d.GetValue(u"worker"_s).IsNull());
    d.Variables.SetVariable(u"Number"_s, Variant(u"T.\"N\""_s));
    EXPECT_TRUE(d.IsVariable(u"Number"_s));
    EXPECT_TRUE(d.GetValue(u"Number"_s) == Variant(7));
}

// Memo1 is the name the added memo gets. Boss exists in the engine-wide variables and Total in the
// report's dictionary: each keeps its own list. Total becomes the double 5.0. Fresh, defined
// nowhere, is created in the engine-wide list as the int 10. Memo1 is reached by name for
// properties, nested properties and the Memo.Add method.
TEST_F(DictionaryTest, ScriptsReachVariablesAndObjects) {
    report->Pages.Add();
    auto* memo = static_cast<TfrMemoView*>(frCreateObject(gtMemo, QString()));
    memo->ParentPage = report->Pages[0];
    report->Pages[0]->Objects.Add(memo);
    ASSERT_EQ(memo->Name, u"Memo1"_s);
    TfrGlobals& g = frGlobals();
    g.frVariables.SetVariable(u"Boss"_s, Variant(u"old"_s));
    report->Dictionary.Variables.SetVariable(u"Total"_s, Variant(u"0"_s));
    TStringList script;
    script.SetStringList({u"begin"_s, u"  Boss := 'new';"_s, u"  Total := 5;"_s,
                          u"  Memo1.Left := 7;"_s, u"  Memo1.Font.Size := 14;"_s,
                          u"  Fresh := Total * 2;"_s, u"  Memo1.Memo.Add('line')"_s, u"end"_s});
    frRunScriptText(&script);
    EXPECT_TRUE(g.frVariables.GetVariable(u"Boss"_s) == Variant(u"new"_s));
    EXPECT_TRUE(report->Dictionary.Variables.GetVariable(u"Total"_s) == Variant(5.0));
    EXPECT_EQ(memo->Left, 7);
    EXPECT_EQ(memo->Font.Size, 14);
    EXPECT_TRUE(g.frVariables.GetVariable(u"Fresh"_s) == Variant(10));
    EXPECT_EQ(memo->Memo.ToStringList(), QStringList{u"line"_s});

    TStringList bad;
    bad.Add(u"if x then"_s.append(u" y"_s)); // y is not an assignment
    // Parse errors come out of frRunScriptText as an EParserError exception.
    EXPECT_THROW(frRunScriptText(&bad), EParserError);
}

TEST_F(DictionaryTest, AScriptAssignmentToAPagePropertyReachesThePageAndNoVariable) {
    report->Pages.Add();
    TfrPage* page = report->Pages[0];
    ASSERT_EQ(page->pgOr, poPortrait);
    TStringList script;
    script.SetStringList({u"begin"_s, u"  Page1.Orientation := 1;"_s, u"  Page1.ColumnGap := 33;"_s,
                          u"  Gap := Page1.ColumnGap"_s, u"end"_s});
    frRunScriptText(&script);
    EXPECT_EQ(page->pgOr, poLandscape);
    EXPECT_EQ(page->ColGap, 33);
    EXPECT_TRUE(frVariables().GetVariable(u"Gap"_s) == Variant(33));
    // nothing in the engine-wide variables that would shadow the page in a later report
    EXPECT_EQ(frVariables().IndexOf(u"Page1.Orientation"_s), -1);
    EXPECT_EQ(frVariables().IndexOf(u"Page1.ColumnGap"_s), -1);
    TfrReport later(nullptr);
    later.Pages.Add();
    later.MakeCurrent();
    Variant v;
    later.GetVariableValue(u"Page1.ColumnGap"_s, v);
    EXPECT_TRUE(v == Variant(0)) << VarToStr(v).toStdString();
    // A page the report does not have stays a variable of that name.
    TStringList other;
    // The report has no Page9, so the assignment stores a variable literally named
    // Page9.Orientation.
    other.SetStringList({u"begin"_s, u"  Page9.Orientation := 1"_s, u"end"_s});
    frRunScriptText(&other);
    EXPECT_EQ(frVariables().IndexOf(u"Page9.Orientation"_s) >= 0, true);
    EXPECT_EQ(&frVariables(), &frGlobals().frVariables);
}

// Names match whole and ignoring case, Cyrillic included. Pages answer to "Page" plus their
// 1-based position, so page1 is Pages[0]. Prefixes, extra characters and a bare "Page" find
// nothing (nullptr).
TEST_F(DictionaryTest, ObjectsAndPagesAreFoundByNameInAnyCase) {
    report->Pages.Add();
    report->Pages.Add();
    auto* memo = static_cast<TfrMemoView*>(frCreateObject(gtMemo, QString()));
    memo->ParentPage = report->Pages[1];
    report->Pages[1]->Objects.Add(memo);
    memo->Name = u"Сума1"_s;
    const struct {
        QString name;
        TfrObject* found;
    } cases[] = {
        {u"Сума1"_s, memo},
        {u"СУМА1"_s, memo},
        {u"сума1"_s, memo},
        {u"Сума"_s, nullptr},
        {u"Сума11"_s, nullptr},
        {u"page1"_s, report->Pages[0]},
        {u"PAGE2"_s, report->Pages[1]},
        {u"Page"_s, nullptr},
        {u"Pagex"_s, nullptr},
        {u"Pages1"_s, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(report->FindObjectOrPage(c.name), c.found) << c.name.toStdString();
}
