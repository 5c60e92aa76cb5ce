// Field values, their text in the Ukrainian settings, conversions and bad input.
#include "BlobChangeCheck.h"
#include "DataTestSupport.h"
#include "CodePages.h"
#include "Dates.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

// One record with a field of every common kind, in edit state.
struct AllTypes {
    // The dataset is held by value with a null owner, so it lives and dies with this struct and
    // each test gets a fresh one.
    TMemDataSet ds{nullptr};
    AllTypes() {
        // Definitions must all be added before Open, which makes the fields from them. The order
        // of the Add calls sets each field number, so S is 1 and G, the eighteenth, is 18.
        TFieldDefs* d = ds.GetFieldDefs();
        // The size of a string field counts characters: a nine-character text written to S reads
        // back as its first five.
        d->Add("S", ftString, 5);
        d->Add("FC", ftFixedChar, 4);
        d->Add("W", ftWideString, 3);
        d->Add("SI", ftSmallint);
        d->Add("I", ftInteger);
        d->Add("WD", ftWord);
        d->Add("L", ftLargeint);
        d->Add("B", ftBoolean);
        d->Add("F", ftFloat);
        d->Add("C", ftCurrency);
        // For BCD the size is the number of decimals and the precision the total digits. Here that
        // is 2 decimals out of 9 digits, leaving 7 whole digits, so "12,345" rounds to "12,35" and
        // the eight-digit "10000000" is refused.
        d->Add("BCD", ftBCD, 2)->SetPrecision(9);
        d->Add("D", ftDate);
        d->Add("T", ftTime);
        d->Add("DT", ftDateTime);
        // BY always holds 3 bytes, and shorter input is padded with zeros. VB holds at most 4
        // bytes, and longer input is cut.
        d->Add("BY", ftBytes, 3);
        d->Add("VB", ftVarBytes, 4);
        d->Add("M", ftMemo);
        d->Add("G", ftGraphic);
        // Open followed by Append leaves one new record in edit state, so tests can set values at
        // once without Edit. Values reach the store only when the record is posted.
        ds.Open();
        ds.Append();
    }
    // Lookup ignores case, including Cyrillic names.
    TField* f(const char* name) { return ds.FieldByName(name); }
};

} // namespace

// Pins the numeric values of several TFieldType members, so any reordering of that enum shows up
// here. Then it checks which field class each definition type produces.
TEST(Fields, TypeOrdinalsAndClasses) {
    EXPECT_EQ(int(ftString), 1);
    EXPECT_EQ(int(ftBCD), 8);
    EXPECT_EQ(int(ftAutoInc), 14);
    EXPECT_EQ(int(ftMemo), 16);
    EXPECT_EQ(int(ftFixedChar), 23);
    EXPECT_EQ(int(ftLargeint), 25);
    EXPECT_EQ(int(ftGuid), 35);
    AllTypes t;
    EXPECT_EQ(t.f("S")->ClassName(), "TStringField");
    // A fixed-char definition is served by the same TStringField class; only GetDataType tells it
    // apart from ftString.
    EXPECT_EQ(t.f("FC")->ClassName(), "TStringField");
    EXPECT_EQ(t.f("FC")->GetDataType(), ftFixedChar);
    EXPECT_EQ(t.f("BCD")->ClassName(), "TBCDField");
    EXPECT_EQ(t.f("C")->ClassName(), "TCurrencyField");
    EXPECT_EQ(t.f("M")->ClassName(), "TMemoField");
    EXPECT_EQ(t.f("G")->ClassName(), "TGraphicField");
    EXPECT_EQ(t.f("D")->ClassName(), "TDateField");
    // Numeric fields align right and string fields align left by default.
    EXPECT_EQ(t.f("I")->GetAlignment(), taRightJustify);
    EXPECT_EQ(t.f("S")->GetAlignment(), taLeftJustify);
    EXPECT_EQ(t.f("S")->GetFieldNo(), 1);
    EXPECT_EQ(t.f("G")->GetFieldNo(), 18);
}

// Each row: a field, the text written, then AsString, display text and Value read back.
TEST(Fields, TextInAndOut) {
    AllTypes t;
    // The display format touches only GetDisplayText. In the Ukrainian settings it groups with a
    // space and uses a comma, so 1234,5 shows as "1 234,50" while AsString stays "1234,5".
    static_cast<TBCDField*>(t.f("BCD"))->SetDisplayFormat("#,##0.00");
    struct Case {
        const char* field;
        QString in;
        QString asString;
        QString display;
        Variant value;
    };
    // Rows for the same field run in turn, so each row also checks that the field's previous value
    // is fully replaced (BCD is written four times, F twice).
    const std::vector<Case> cases = {
        {"S", "Ґанок і ї", "Ґанок", "Ґанок", Variant("Ґанок")}, // cut to 5 characters
        {"FC", "ab", "ab", "ab", Variant("ab")},
        {"W", "Їжак", "Їжа", "Їжа", Variant("Їжа")},
        {"SI", " -12 ", "-12", "-12", Variant(-12)},
        {"I", "+2000000000", "2000000000", "2000000000", Variant(2000000000)},
        {"WD", "65535", "65535", "65535", Variant(65535)},
        {"L", "9000000000", "9000000000", "9000000000", Variant(9000000000LL)},
        {"B", "tr", "True", "True", Variant(true)},
        {"F", "1234,5", "1234,5", "1234,5", Variant(1234.5)},
        {"F", "0.25", "0,25", "0,25", Variant(0.25)},
        {"BCD", "1234,50", "1234,5", "1 234,50", Variant::FromCurrency(1234.5)},
        {"BCD", "-0,05", "-0,05", "-0,05", Variant::FromCurrency(-0.05)},
        {"BCD", "12,345", "12,35", "12,35", Variant::FromCurrency(12.35)}, // rounded half up
        {"BCD", "0.1", "0,1", "0,10", Variant::FromCurrency(0.1)},
        {"D", "05.03.2024", "05.03.2024", "05.03.2024", Variant::FromDate(EncodeDate(2024, 3, 5))},
        {"T", "7:05:09", "07:05:09", "07:05:09", Variant::FromDate(EncodeTime(7, 5, 9, 0))},
        {"DT", "29.02.2024 13:30", "29.02.2024 13:30:00", "29.02.2024 13:30:00",
         Variant::FromDate(EncodeDateTime(2024, 2, 29, 13, 30, 0, 0))},
        {"I", "", "", "", Null()},
        {"D", "  ", "", "", Null()},
    };
    for (const Case& c : cases) {
        // Labels any failure with its field and input, e.g. "BCD <- 12,345".
        SCOPED_TRACE(QString("%1 <- %2").arg(c.field, c.in).toStdString());
        TField* f = t.f(c.field);
        // Parsing goes by field kind. F and BCD take both '.' and ',' as the decimal separator
        // ("0.25" reads back as "0,25"). Integers accept blanks around the number and a leading
        // plus. Blank text sets the field to null.
        f->SetAsString(c.in);
        EXPECT_EQ(f->GetAsString(), c.asString);
        EXPECT_EQ(f->GetDisplayText(), c.display);
        Variant v = f->GetValue();
        // Comparing the variant types checks the kind too: a BCD field must give a currency
        // variant, not a double. A null expectation is checked with VarIsNull instead of
        // VarSameValue.
        EXPECT_EQ(VarType(v), VarType(c.value));
        EXPECT_TRUE(VarIsNull(c.value) ? VarIsNull(v) : VarSameValue(v, c.value));
    }
    // A posted record reads back the same from the store, also after a record of other
    // lengths and of missing values was posted next to it.
    t.f("S")->SetAsString("00001");
    t.f("FC")->SetAsString("");
    QStringList before;
    // Appending "|null" tells an empty text apart from a null in the snapshot.
    for (TField* f : t.ds.GetFields()->List())
        before << f->GetAsString() + (f->IsNull() ? "|null" : "");
    // After Post the values come from the store. BCD must still give "0,1", and DT must keep the
    // leap day.
    t.ds.Post();
    EXPECT_EQ(t.f("BCD")->GetAsString(), "0,1");
    EXPECT_EQ(t.f("DT")->GetAsDateTime(), EncodeDateTime(2024, 2, 29, 13, 30, 0, 0));
    t.ds.Append();
    t.f("S")->SetAsString("Ґанок");
    t.f("W")->SetAsString("Їж");
    static_cast<TBinaryField*>(t.f("BY"))->SetAsBytes(QByteArray("\0\1\2", 3));
    t.ds.Post();
    // The first record's texts must match the snapshot taken before it was posted, even with a
    // differently shaped record stored after it.
    t.ds.First();
    QStringList after;
    for (TField* f : t.ds.GetFields()->List())
        after << f->GetAsString() + (f->IsNull() ? "|null" : "");
    EXPECT_EQ(after, before);
    t.ds.Last();
    EXPECT_EQ(t.f("S")->GetAsString(), "Ґанок");
    EXPECT_EQ(t.f("W")->GetAsString(), "Їж");
    EXPECT_EQ(static_cast<TBinaryField*>(t.f("BY"))->GetAsBytes(), QByteArray("\0\1\2", 3));
    EXPECT_TRUE(t.f("I")->IsNull());
    EXPECT_TRUE(t.f("FC")->IsNull());
}

// A field gives each text from a buffer it reuses once the caller lets go of the last one: a
// text kept by the caller never changes, whatever is read after it, and every text read is the
// record's own (same and other lengths, empty text, nulls).
TEST(Fields, TextsKeptByTheCallerStayAsReadWhileLaterOnesAreRead) {
    TMemDataSet ds(nullptr);
    TFieldDefs* d = ds.GetFieldDefs();
    d->Add("S", ftString, 8);
    d->Add("I", ftInteger);
    d->Add("BCD", ftBCD, 2)->SetPrecision(9);
    d->Add("D", ftDate);
    ds.Open();
    // the second row's texts are as long as the first's
    const std::vector<QStringList> rows = {
        {"Ґанок", "-7", "12,5", "05.03.2024"},      {"abcde", "40", "-0,5", "29.02.2000"},
        {"Їжак", "12", "-0,05", "01.01.0001"},      {"", "", "", ""},
        {"Єва", "2000000000", "0,1", "31.12.9999"}, {"Ґанок", "-7", "12,5", "05.03.2024"}};
    for (const QStringList& r : rows) {
        ds.Append();
        // An empty text in a row means the field is not set at all, so it stays null; the IsNull
        // check below relies on that.
        for (int i = 0; i < 4; ++i)
            if (!r[i].isEmpty()) ds.GetFields()->List()[size_t(i)]->SetAsString(r[i]);
        ds.Post();
    }
    // One field at a time, walking every row from the first.
    for (int i = 0; i < 4; ++i) {
        TField* f = ds.GetFields()->List()[size_t(i)];
        SCOPED_TRACE(f->GetFieldName().toStdString());
        ds.First();
        // These two texts are held across every later read of the field. If the field overwrote
        // the buffer it handed out, they would no longer match the first row.
        const QString kept = f->GetAsString();
        const QString keptDisplay = f->GetDisplayText();
        // Next runs in the loop increment together with row, so row always indexes the current
        // record.
        for (size_t row = 0; row < rows.size(); ++row, ds.Next()) {
            // read twice, each text let go at once, then once more as the display text
            EXPECT_EQ(f->GetAsString(), rows[row][i]) << "row " << row;
            EXPECT_EQ(f->GetAsString(), rows[row][i]) << "row " << row;
            // Display text equals AsString here because none of these fields has a display format.
            EXPECT_EQ(f->GetDisplayText(), rows[row][i]) << "row " << row;
            EXPECT_EQ(f->IsNull(), rows[row][i].isEmpty()) << "row " << row;
        }
        // The last row repeats the first, so the final reads produce the same text as the kept
        // ones while those are still held.
        EXPECT_EQ(kept, rows[0][i]);
        EXPECT_EQ(keptDisplay, rows[0][i]);
    }
}

// Names are found whatever their case (Cyrillic too), also after renames, moves and removals.
TEST(Fields, NamesAreFoundAfterRenamesMovesAndRemovals) {
    TMemDataSet ds(nullptr);
    TFieldDefs* d = ds.GetFieldDefs();
    // Forty definitions come first, so the Cyrillic name lands at index 40.
    for (int i = 0; i < 40; ++i)
        d->Add(QString("F%1").arg(i), ftInteger);
    d->Add("Прізвище", ftString, 20);
    EXPECT_EQ(d->IndexOf("прізвище"), 40);
    EXPECT_EQ(d->IndexOf("f7"), 7);
    // After the rename the old name no longer finds the definition, and the new one is found in
    // any case.
    d->GetItems(7)->SetName("Ім'я");
    EXPECT_EQ(d->IndexOf("F7"), -1);
    EXPECT_EQ(d->IndexOf("ІМ'Я"), 7);
    // SetIndex(0) moves the definition to the front and shifts the others down by one, so F0 goes
    // from 0 to 1.
    d->GetItems(40)->SetIndex(0);
    EXPECT_EQ(d->IndexOf("ПРІЗВИЩЕ"), 0);
    EXPECT_EQ(d->IndexOf("f0"), 1);
    // Deleting a definition object removes it from the collection; F1 moves from 2 to 1.
    delete d->GetItems(1);
    EXPECT_EQ(d->IndexOf("F0"), -1);
    EXPECT_EQ(d->IndexOf("F1"), 1);
    // The duplicate check ignores case, Cyrillic included.
    EXPECT_THROW(d->Add("прізвище", ftInteger), EDatabaseError);

    ds.Open();
    // Field numbers start at 1 and follow definition order, so the definition moved to the front
    // is field 1.
    EXPECT_EQ(ds.FieldByName("прізвище")->GetFieldNo(), 1);
    EXPECT_EQ(ds.FieldByName("ім'я")->GetDataType(), ftInteger);
    ds.Close();
    // persistent fields: renamed and removed while the dataset knows them
    auto* a = new TIntegerField(&ds);
    a->SetFieldName("F1");
    a->SetDataSet(&ds);
    auto* b = new TStringField(&ds);
    b->SetFieldName("Прізвище");
    b->SetSize(20);
    b->SetDataSet(&ds);
    EXPECT_EQ(ds.FindField("f1"), a);
    a->SetFieldName("F2");
    EXPECT_EQ(ds.FindField("F1"), nullptr);
    EXPECT_EQ(ds.FindField("f2"), a);
    // Renaming a field to a name another field already holds, in any case, raises.
    EXPECT_THROW(b->SetFieldName("f2"), EDatabaseError);
    // Deleting a persistent field removes it from the dataset's lookup.
    delete a;
    EXPECT_EQ(ds.FindField("F2"), nullptr);
    EXPECT_EQ(ds.FindField("ПРІЗВИЩЕ"), b);
    ds.Open();
    EXPECT_EQ(ds.FieldByName("прізвище")->GetFieldNo(), 1);
}

// The exact value of a BCD field survives text both ways, also past double precision.
TEST(Fields, BcdTextRoundTripsExactly) {
    TMemDataSet ds(nullptr);
    // Four decimals within 18 digits give values such as 12345678901234,5678, more digits than a
    // double holds exactly. The text conversions must therefore keep the exact BCD value.
    ds.GetFieldDefs()->Add("V", ftBCD, 4)->SetPrecision(18);
    ds.Open();
    ds.Append();
    auto* f = static_cast<TBCDField*>(ds.FieldByName("V"));
    for (const char* text :
         {"12345678901234,5678", "-0,0001", "0", "99999999999999,9999", "3,1416", "100"}) {
        SCOPED_TRACE(text);
        f->SetAsString(text);
        EXPECT_EQ(f->GetAsString(), QString(text));
        // A second round trip checks that the field's own output is accepted and comes back
        // unchanged.
        QString again = f->GetAsString();
        f->SetAsString(again);
        EXPECT_EQ(f->GetAsString(), again);
    }
    // The double nearest 1.005 lies slightly below it, yet the text is "1,005": a float is rounded
    // to the field's four decimals when stored.
    f->SetAsFloat(1.005);
    EXPECT_EQ(f->GetAsString(), "1,005");
    f->SetAsCurrency(2.5);
    EXPECT_DOUBLE_EQ(f->GetAsFloat(), 2.5);
    f->SetValue(Variant::FromCurrency(7.1234));
    EXPECT_EQ(f->GetAsString(), "7,1234");
}

TEST(Fields, NumberAndDateFormats) {
    AllTypes t;
    auto* fl = static_cast<TFloatField*>(t.f("F"));
    fl->SetAsFloat(1234.5);
    // A '.' in the format stands for the decimal separator of the settings, which is a comma here.
    fl->SetDisplayFormat("0.00");
    EXPECT_EQ(fl->GetDisplayText(), "1234,50");
    // Without an EditFormat, GetText uses the display format.
    EXPECT_EQ(fl->GetText(), "1234,50");
    // Once set, EditFormat governs GetText only; the display text keeps "0.00".
    fl->SetEditFormat("0.0##");
    EXPECT_EQ(fl->GetText(), "1234,5");
    // The currency field shows two decimals without any format set: 12.5 gives "12,50".
    auto* cur = static_cast<TFloatField*>(t.f("C"));
    cur->SetAsFloat(12.5);
    EXPECT_EQ(cur->GetText(), "12,50");
    auto* d = static_cast<TDateTimeField*>(t.f("D"));
    d->SetAsDateTime(EncodeDate(2024, 1, 7) + 0.5); // the time part is dropped
    EXPECT_EQ(d->GetAsDateTime(), EncodeDate(2024, 1, 7));
    // In the format '/' stands for the date separator of the settings ('.'). GetText does not use
    // the display format for dates and gives the four-digit year.
    d->SetDisplayFormat("dd/mm/yy");
    EXPECT_EQ(d->GetDisplayText(), "07.01.24");
    EXPECT_EQ(d->GetText(), "07.01.2024");
    auto* b = static_cast<TBooleanField*>(t.f("B"));
    // The text before ';' means true and the text after it means false. SetAsString accepts a
    // case-insensitive prefix of either: "н" gives false and "ТАК" gives true.
    b->SetDisplayValues("Так;Ні");
    b->SetAsString("н");
    EXPECT_FALSE(b->GetAsBoolean());
    EXPECT_EQ(b->GetDisplayText(), "Ні");
    b->SetAsString("ТАК");
    EXPECT_TRUE(b->GetAsBoolean());
    auto* i = static_cast<TIntegerField*>(t.f("I"));
    i->SetAsFloat(2.5); // rounds half to even
    EXPECT_EQ(i->GetAsInteger(), 2);
    // The group separator of the settings is a space: 1234567 shows as "1 234 567".
    i->SetDisplayFormat("#,##0");
    i->SetAsInteger(1234567);
    EXPECT_EQ(i->GetDisplayText(), "1 234 567");
    EXPECT_EQ(i->GetText(), "1 234 567"); // without an EditFormat the display format serves
    i->SetEditFormat("0");
    EXPECT_EQ(i->GetText(), "1234567");
    EXPECT_EQ(i->GetAsString(), "1234567");
}

// Text that is no value of the field's kind raises with the text in the message and leaves
// the field as it was.
TEST(Fields, BadTextIsRefused) {
    // Each field gets a known value first, so every refused input can be checked to leave that
    // value in place.
    AllTypes t;
    t.f("I")->SetAsInteger(5);
    t.f("F")->SetAsFloat(1.5);
    t.f("D")->SetAsDateTime(EncodeDate(2020, 1, 1));
    t.f("B")->SetAsBoolean(true);
    t.f("BCD")->SetAsString("1");
    struct Case {
        const char* field;
        QString in;
        QString message;
    };
    const std::vector<Case> cases = {
        {"I", "12a", "'12a' is not a valid integer value for field 'I'"},
        {"I", "1,5", "'1,5' is not a valid integer value for field 'I'"},
        {"SI", "99999", ""}, // range error below
        {"F", "1,2,3", "'1,2,3' is not a valid floating point value for field 'F'"},
        {"D", "31.02.2024", "'31.02.2024' is not a valid date"},
        {"D", "вчора", "'вчора' is not a valid date"},
        {"DT", "1.1.2024 25:00", "'1.1.2024 25:00' is not a valid date and time"},
        {"B", "може", "'може' is not a valid boolean value for field 'B'"},
        {"BCD", "12x", "'12x' is not a valid BCD value for field 'BCD'"},
        {"BCD", "10000000", "'10000000' is not a valid BCD value for field 'BCD'"},
    };
    // SI is set before the loop so its range case has a former value to keep.
    t.f("SI")->SetAsInteger(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 <- %2").arg(c.field, c.in).toStdString());
        TField* f = t.f(c.field);
        QString before = f->GetAsString();
        if (c.message.isEmpty()) {
            // An empty message marks a range failure, which is raised as EDatabaseError rather
            // than the EConvertError of bad text.
            EXPECT_THROW(f->SetAsString(c.in), EDatabaseError);
        } else {
            // Only EConvertError is caught here; any other exception escapes and fails the test.
            try {
                f->SetAsString(c.in);
                ADD_FAILURE() << "accepted";
            } catch (const EConvertError& e) {
                EXPECT_EQ(e.Message, c.message);
            }
        }
        EXPECT_EQ(f->GetAsString(), before);
    }
    try {
        // SetAsInteger skips text parsing but is still held to the Smallint range, and the message
        // names the bounds.
        t.f("SI")->SetAsInteger(40000);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "40000 is not a valid value for field 'SI'. The allowed range is "
                             "-32768 to 32767");
    }
    auto* i = static_cast<TIntegerField*>(t.f("I"));
    // MinValue and MaxValue narrow the range: 11 exceeds the maximum of 10, so it raises and the
    // field keeps 5.
    i->SetMinValue(1);
    i->SetMaxValue(10);
    EXPECT_THROW(i->SetAsInteger(11), EDatabaseError);
    EXPECT_EQ(i->GetAsInteger(), 5);
}

TEST(Fields, BytesAndBlobs) {
    AllTypes t;
    auto* by = static_cast<TBinaryField*>(t.f("BY"));
    by->SetAsBytes(QByteArray("\x01\x02", 2));
    // Fixed-size bytes are padded with zeros up to the field size of 3.
    EXPECT_EQ(by->GetAsBytes(), QByteArray("\x01\x02\x00", 3));
    auto* vb = static_cast<TBinaryField*>(t.f("VB"));
    vb->SetAsBytes(QByteArray("abcdef"));
    // Var-bytes input longer than the field size of 4 is cut to 4.
    EXPECT_EQ(vb->GetAsBytes(), QByteArray("abcd"));

    auto* memo = static_cast<TBlobField*>(t.f("M"));
    EXPECT_TRUE(memo->IsNull());
    // A blob field shows its kind as display text: "(Memo)" while it is null and "(MEMO)" once it
    // holds data.
    EXPECT_EQ(memo->GetDisplayText(), "(Memo)");
    memo->SetAsString("Рядок перший\r\nі другий");
    EXPECT_EQ(memo->GetDisplayText(), "(MEMO)");
    auto* pic = static_cast<TBlobField*>(t.f("G"));
    TMemoryStream bytes;
    bytes.WriteBytes(QByteArray("BM\x00\xff", 4));
    // The graphic field stores the bytes as given: four go in, GetBlobSize reports 4, and
    // SaveToStream gives the same four back.
    pic->LoadFromStream(&bytes);
    t.f("S")->SetAsString("1");
    t.ds.Post();
    EXPECT_EQ(memo->GetAsString(), "Рядок перший\r\nі другий");
    EXPECT_EQ(pic->GetBlobSize(), 4);
    TMemoryStream out;
    pic->SaveToStream(&out);
    EXPECT_EQ(out.GetBytes(), QByteArray("BM\x00\xff", 4));

    // An edit of a blob that is cancelled leaves the stored one; a posted one replaces it.
    t.ds.Edit();
    memo->SetAsString("інше");
    EXPECT_EQ(memo->GetAsString(), "інше");
    // During the edit, GetOldValue gives the value still in the store, not the edited one.
    EXPECT_EQ(memo->GetOldValue(), Variant("Рядок перший\r\nі другий"));
    t.ds.Cancel();
    EXPECT_EQ(memo->GetAsString(), "Рядок перший\r\nі другий");
    t.ds.Edit();
    // Clearing a blob and then posting leaves the field null.
    memo->Clear();
    t.ds.Post();
    EXPECT_TRUE(memo->IsNull());
    // A blob stream can be made only for a blob field; a string field raises.
    EXPECT_THROW(t.ds.CreateBlobStream(t.f("S"), bmRead), EDatabaseError);
}

// An in-memory dataset whose writes of blob values can be made to fail.
class TFailingMemDataSet : public TMemDataSet {
public:
    using TMemDataSet::TMemDataSet;
    // WriteBlob checks this on each call, so the check routine can switch failures on and off
    // between edits.
    bool Fail = false;

protected:
    void WriteBlob(TField* Field, const QByteArray& Bytes) override {
        // DatabaseError raises, so the base write is skipped and the store keeps the former blob.
        if (Fail) DatabaseError(QStringLiteral("Немає місця для примітки"));
        TMemDataSet::WriteBlob(Field, Bytes);
    }
};

TEST(Fields, ARefusedBlobChangeReachesTheCallerAndKeepsTheFormerValue) {
    TFailingMemDataSet ds(nullptr);
    ds.GetFieldDefs()->Add("TAB", ftString, 5);
    ds.GetFieldDefs()->Add("NOTE", ftMemo);
    ds.Open();
    // AppendRecord posts one record with the values in field order.
    ds.AppendRecord({"00001", "Стара нотатка"});
    TBlobChangeFixture f{&ds, ds.FieldByName("NOTE"), QStringLiteral("Стара нотатка"),
                         [&ds](bool Fail) { ds.Fail = Fail; },
                         [&ds] {
                             // The dataset is refreshed before the note is read, so the text
                             // returned is the one the dataset holds after the change.
                             ds.Refresh();
                             return ds.FieldByName("NOTE")->GetAsString();
                         }};
    CheckRefusedBlobChanges(f);
}

TEST(Fields, ValidateSeesTheNewValueAndCanRefuse) {
    auto ds = MakeNumbers(1);
    TField* v = ds->FieldByName("V");
    QStringList seen;
    // OnValidate sees the new value through the field before it is kept. Throwing rejects the
    // value, so 9 stays after -1 is refused.
    v->OnValidate = [&](TField* f) {
        seen << f->GetAsString();
        if (f->GetAsInteger() < 0) throw EDatabaseError("negative");
    };
    int changes = 0;
    // Only the accepted change counts; the refused -1 fires no OnChange.
    v->OnChange = [&](TField*) { ++changes; };
    ds->Edit();
    v->SetAsInteger(9);
    EXPECT_THROW(v->SetAsInteger(-1), EDatabaseError);
    EXPECT_EQ(v->GetAsInteger(), 9);
    EXPECT_EQ(seen, QStringList({"9", "-1"}));
    EXPECT_EQ(changes, 1);
    ds->Cancel();
}

TEST(Fields, GetTextAndSetTextHandlers) {
    auto ds = MakeNumbers(1);
    TField* v = ds->FieldByName("V");
    // The flag tells GetDisplayText (true) from GetText (false), so the same handler gives "№1"
    // and "1".
    v->OnGetText = [](TField* f, QString& text, bool display) {
        text = display ? QString("№%1").arg(f->GetAsInteger()) : f->GetAsString();
    };
    // OnSetText replaces the normal parsing: SetText("4") stores 40.
    v->OnSetText = [](TField* f, const QString& text) { f->SetAsInteger(text.toInt() * 10); };
    EXPECT_EQ(v->GetDisplayText(), "№1");
    EXPECT_EQ(v->GetText(), "1");
    ds->Edit();
    v->SetText("4");
    EXPECT_EQ(v->GetAsInteger(), 40);
    ds->Post();
}

TEST(Fields, FieldDefsAndDefaultFields) {
    TMemDataSet ds(nullptr);
    TFieldDefs* d = ds.GetFieldDefs();
    // The fourth argument makes the field required.
    d->Add("TAB", ftString, 5, true);
    try {
        d->Add("tab", ftInteger);
        FAIL();
    } catch (const EDatabaseError& e) {
        // The message keeps the spelling given to the failing Add, not the stored one.
        EXPECT_EQ(e.Message, "Duplicate field name 'tab'");
    }
    // faReadonly makes the field read-only, and faHiddenCol makes it invisible.
    d->Add("ID", ftAutoInc)->SetAttributes({faReadonly});
    d->Add("HIDDEN", ftInteger)->SetAttributes({faHiddenCol});
    ds.Open();
    EXPECT_TRUE(ds.GetDefaultFields());
    EXPECT_EQ(ds.GetFieldCount(), 3);
    EXPECT_TRUE(ds.FieldByName("TAB")->GetRequired());
    EXPECT_EQ(ds.FieldByName("TAB")->GetSize(), 5);
    EXPECT_TRUE(ds.FieldByName("ID")->GetReadOnly());
    EXPECT_FALSE(ds.FieldByName("HIDDEN")->GetVisible());
    EXPECT_EQ(ds.FindField("nope"), nullptr);
    QList<TField*> list;
    // Names are separated by ';', blanks around them are ignored, and fields come back in the
    // listed order.
    ds.GetFieldList(list, "HIDDEN; TAB");
    EXPECT_EQ(list, QList<TField*>({ds.FieldByName("HIDDEN"), ds.FieldByName("TAB")}));
    ds.Close();
    EXPECT_EQ(ds.GetFieldCount(), 0); // default fields go with the close
    // Definitions outlive Close. Find ignores case and raises for an unknown name.
    EXPECT_EQ(d->Find("tab")->GetDataType(), ftString);
    EXPECT_THROW(d->Find("x"), EDatabaseError);

    // A persistent field whose type does not match its definition stops the open.
    auto* wrong = new TIntegerField(&ds);
    wrong->SetFieldName("TAB");
    wrong->SetDataSet(&ds);
    try {
        ds.Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "Type mismatch for field 'TAB', expecting: Integer actual: String");
    }
    EXPECT_FALSE(ds.GetActive());
    delete wrong;

    // A failed open of default fields leaves none behind: the next open makes them again.
    struct Failing : TMemDataSet {
        using TMemDataSet::TMemDataSet;
        bool fail = true;
        // This override makes the default fields and then raises inside InternalOpen. Open must
        // remove those fields again, or the retry would find fields left over from the failed
        // open.
        void InternalOpen() override {
            if (fail) {
                InitFieldDefs();
                CreateFields();
                DatabaseError("cannot open");
            }
            TMemDataSet::InternalOpen();
        }
    };
    Failing g(nullptr);
    g.GetFieldDefs()->Add("A", ftInteger);
    EXPECT_THROW(g.Open(), EDatabaseError);
    EXPECT_EQ(g.GetFieldCount(), 0);
    g.fail = false;
    g.Open();
    EXPECT_TRUE(g.GetDefaultFields());
    EXPECT_EQ(g.GetFieldCount(), 1);
}

// ---- parameters ---------------------------------------------------------------------------------

TEST(Params, ParseSqlAndValues) {
    TParams params;
    // With true, ParseSQL replaces each parameter with '?' and adds one parameter per occurrence,
    // so TAB appears twice. A quoted name may hold any characters. Colons inside string literals
    // and after "--" stay as they are. The "::" outside the literal becomes a single ':'.
    QString sql =
        params.ParseSQL("select * from NAZN where TAB2=:TAB and NOTE <> ':NOT' -- :COMMENT\n"
                        "and D > :\"Дата\" and X = :TAB and T = '12::00'::time",
                        true);
    EXPECT_EQ(sql, "select * from NAZN where TAB2=? and NOTE <> ':NOT' -- :COMMENT\n"
                   "and D > ? and X = ? and T = '12::00':time");
    ASSERT_EQ(params.Count(), 3);
    EXPECT_EQ(params[0]->GetName(), "TAB");
    EXPECT_EQ(params[1]->GetName(), "Дата");
    EXPECT_EQ(params[2]->GetName(), "TAB");

    // The lookup ignores case and finds the first parameter of that name.
    TParam* p = params.ParamByName("tab");
    EXPECT_TRUE(p->IsNull());
    // Setting a value on a parameter of unknown type gives it the type of the value and marks it
    // bound.
    p->SetAsString("00001");
    EXPECT_EQ(p->GetDataType(), ftString);
    EXPECT_TRUE(p->Bound);
    params[1]->SetAsDate(EncodeDate(2024, 5, 1));
    EXPECT_EQ(params[1]->GetDataType(), ftDate);
    EXPECT_EQ(params[1]->GetAsDateTime(), EncodeDate(2024, 5, 1));
    p->Clear();
    EXPECT_TRUE(p->IsNull());
    try {
        params.ParamByName("KODP");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "Parameter 'KODP' not found");
    }

    auto ds = MakePeople();
    TParams copy;
    TParam* q = copy.CreateParam(ftUnknown, "KODP", ptInput);
    // AssignField takes the field's type and the value of the current record, here ftInteger and
    // 10.
    q->AssignField(ds->FieldByName("KODP"));
    EXPECT_EQ(q->GetDataType(), ftInteger);
    EXPECT_EQ(q->GetAsInteger(), 10);
    EXPECT_EQ(q->GetName(), "KODP");
}

// A dataset that keeps its text in the OEM code page converts in Translate; string fields
// with Transliterate on go through it both ways, others take the bytes as they are.
TEST(Fields, TransliterateThroughTheDataSet) {
    struct OemTable : TMemDataSet {
        using TMemDataSet::TMemDataSet;
        // Translate converts between the ANSI and OEM code pages in either direction and returns
        // the length of the converted text.
        int Translate(const char* Src, char* Dest, bool ToOem) override {
            QByteArray in(Src);
            QByteArray out = ToOem ? AnsiToOem(in) : OemToAnsi(in);
            // Copying size + 1 bytes includes the terminating zero, so Dest must have room for it.
            std::memcpy(Dest, out.constData(), size_t(out.size()) + 1);
            return int(out.size());
        }
        QByteArray Raw(TField* f) {
            // Raw reads the stored bytes through GetFieldData into a buffer of the field's data
            // size, then cuts them at the first zero.
            QByteArray b(f->GetDataSize(), '\0');
            GetFieldData(f, b.data());
            return QByteArray(b.constData());
        }
    };
    OemTable ds(nullptr);
    ds.GetFieldDefs()->Add("A", ftString, 10);
    ds.GetFieldDefs()->Add("B", ftString, 10);
    ds.Open();
    // With Transliterate off, B skips Translate and its bytes stay in code page 1251.
    ds.FieldByName("B")->SetTransliterate(false);
    ds.Append();
    ds.FieldByName("A")->SetAsString("Привет");
    ds.FieldByName("B")->SetAsString("Привет");
    ds.Post();
    // A reads back as written because Translate also runs when the field is read.
    EXPECT_EQ(ds.FieldByName("A")->GetAsString(), "Привет");
    EXPECT_EQ(ds.Raw(ds.FieldByName("A")), ToCodePage("Привет", 866));
    EXPECT_EQ(ds.Raw(ds.FieldByName("B")), ToCodePage("Привет", 1251));
}

TEST(Fields, ValidCharacters) {
    AllTypes t;
    struct Case {
        const char* field;
        QString accepted, refused;
    };
    // Each row lists the characters a field accepts and refuses. Integers refuse separators and
    // exponents, floats accept both, BCD accepts separators but no exponent, and strings refuse
    // none of these.
    for (const Case& c : std::vector<Case>{{"I", "0189+-", ",.eEa "},
                                           {"F", "09+-,.eE", "a x"},
                                           {"BCD", "09+-,.", "eEa"},
                                           {"S", "aЯ1 ,", ""}}) {
        SCOPED_TRACE(c.field);
        for (QChar ch : c.accepted)
            EXPECT_TRUE(t.f(c.field)->IsValidChar(ch)) << QString(ch).toStdString();
        for (QChar ch : c.refused)
            EXPECT_FALSE(t.f(c.field)->IsValidChar(ch)) << QString(ch).toStdString();
    }
}

// A definition's name is taken in any case, also after definitions before it were removed
// or renamed (their positions moved): TryAdd gives nothing, Add raises.
TEST(Fields, DefinitionNamesStayTakenAsDefinitionsMove) {
    TMemDataSet ds(nullptr);
    TFieldDefs* d = ds.GetFieldDefs();
    for (const char* name : {"A", "B", "C"})
        ASSERT_NE(d->TryAdd(name, ftInteger), nullptr);
    EXPECT_EQ(d->TryAdd("b", ftString, 5), nullptr);
    // Deleting the first definition moves B to index 0 and C to index 1.
    delete d->GetItems(0); // B and C move up
    // C stays taken, in any case, at its new index.
    EXPECT_EQ(d->TryAdd("c", ftInteger), nullptr);
    EXPECT_EQ(d->IndexOf("C"), 1);
    // Renaming B to E frees "b", so TryAdd succeeds and appends the new B at index 2.
    d->GetItems(0)->SetName("E");
    TFieldDef* b = d->TryAdd("b", ftInteger);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(d->IndexOf("B"), 2);
    EXPECT_THROW(d->Add("e", ftInteger), EDatabaseError);
    // A was deleted, so its name is free again; the definitions are now E, C, B and A.
    EXPECT_NE(d->TryAdd("A", ftInteger), nullptr);
    EXPECT_EQ(d->Count(), 4);
}
