/*
 * Checks the report template binary format from both sides. A report built in code is saved,
 * loaded and saved again, and the result must match byte for byte. Streams for older versions 21,
 * 23 and 24 are written by hand and read back, and damaged, cut, newer or unreadable input must be
 * refused with the expected message. The frame-width encoding, the object factory, property access
 * by name and the 65535-byte limit on texts are also covered. Each test gets a fresh report from
 * the fixture, and every ShowMessage call is recorded so its messages can be compared exactly.
 */
#include "ReportTestSupport.h"

#include "CodePages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Text in the template code page.
QByteArray cp(const char* s) {
    // Template text is held in code page 1251, so Cyrillic literals must be converted before going
    // into a hand-built stream. For example, cp("Звіт") in Version23ByHand loads back as the
    // QString "Звіт".
    return ToCodePage(QString::fromUtf8(s), 1251);
}

// Writes template bytes by hand, in the current and the old forms.
struct Bytes {
    // Holds the stream being built. Each writer returns *this so that fields can be chained in
    // file order.
    QByteArray b;
    Bytes& u8(int v) {
        b.append(char(v));
        return *this;
    }
    // Little-endian, low byte first: 0xFFFE is written as FE FF.
    Bytes& u16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    // Written as two 16-bit halves, low half first. The unsigned shift stops a negative value from
    // sign-extending, so -1 becomes FF FF FF FF.
    Bytes& i32(int v) { return u16(v & 0xFFFF).u16((unsigned(v) >> 16) & 0xFFFF); }
    Bytes& str(const QByteArray& s) {
        // The current string form is a 16-bit length, the bytes, then a zero byte that the length
        // does not count. For example, "Main" becomes 04 00 M a i n 00.
        u16(int(s.size()));
        b.append(s);
        return u8(0);
    }
    // The version 21 form has no length: the bytes are ended only by the zero byte.
    Bytes& strOld(const QByteArray& s) {
        b.append(s);
        return u8(0);
    }
    // The current memo form is a 16-bit line count, then each line with its own 16-bit length.
    // Lines are separated by 13 and the last is followed by 0. An empty list is the count 0 and a
    // single 0 byte. For example, {"a := 1"} gives 01 00 06 00, the six bytes, then 00.
    Bytes& memo(const QList<QByteArray>& lines) {
        u16(int(lines.size()));
        if (lines.isEmpty()) return u8(0);
        for (int i = 0; i < lines.size(); ++i) {
            u16(int(lines[i].size()));
            b.append(lines[i]);
            u8(i < lines.size() - 1 ? 13 : 0);
        }
        return *this;
    }
    // The old memo form puts 13 after every line and a 0 at the end. For {"рядок", ""} that is the
    // five bytes, 13, 13, 0, which loads back as two lines, the second empty.
    Bytes& memoOld(const QList<QByteArray>& lines) {
        for (const QByteArray& l : lines) {
            b.append(l);
            u8(13);
        }
        return u8(0);
    }
    // Geometry, flags, frame and fill of the common view body.
    Bytes& frame(int left, int top, int width, int height, int flags, int frameTyp) {
        // Geometry goes out as four i32 values, then flags and frame type as u16. The remaining
        // fields get the fixed values 1, 0, 0 and clNone, so hand-built views differ only in the
        // arguments.
        return i32(left)
            .i32(top)
            .i32(width)
            .i32(height)
            .u16(flags)
            .u16(frameTyp)
            .i32(1)
            .i32(0)
            .u16(0)
            .i32(clNone);
    }
};

class TemplateTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Messages are stored as caption, colon, text, so the expected strings below such as
        // "Помилка: Невірний FRF формат" compare against the whole thing.
        frGlobals().ShowMessage = [this](const QString& text, const QString& caption) {
            messages << caption + u": "_s + text;
        };
        report = std::make_unique<TfrReport>(nullptr);
    }
    void TearDown() override {
        // The report is released before the base fixture's teardown runs, so it never outlives the
        // state that EngineTest::SetUp prepared.
        report.reset();
        EngineTest::TearDown();
    }
    // Wraps the bytes in a memory stream and returns what LoadFromStream reports, so tests can
    // check both success and the report's state afterwards.
    bool load(const QByteArray& data) {
        TMemoryStream s;
        s.SetBytes(data);
        return report->LoadFromStream(&s);
    }
    QByteArray save() {
        TMemoryStream s;
        report->SaveToStream(&s);
        return s.GetBytes();
    }
    // One page with a view of every kind, a page script, dialog fields and a dictionary.
    void buildInCode() {
        // Makes this the current report before the factory below creates any views for it.
        report->MakeCurrent();
        report->Pages.Add();
        report->Pages.Add();
        TfrPage* p = report->Pages[0];
        p->Name = u"Page1"_s;
        p->pgMargins[0] = 30;
        p->Script.Add(u"x := 1"_s);
        TfrPage* d = report->Pages[1];
        d->Name = u"Dialog"_s;
        d->PageType = ptDialog;
        d->Caption = u"Параметри"_s;
        // Creates a view through the same factory the loader uses and attaches it in both
        // directions: ParentPage set and the view appended to the page's Objects.
        auto add = [&](int typ, int page) {
            TfrView* v = frCreateObject(uint8_t(typ), QString());
            v->ParentPage = report->Pages[page];
            report->Pages[page]->Objects.Add(v);
            return v;
        };
        auto* band = static_cast<TfrBandView*>(add(gtBand, 0));
        band->SetBandType(btMasterData);
        band->SetBounds(0, 100, 700, 20);
        band->SetDataSet(u"frDBDataSet1"_s);
        band->Master = u"Band9"_s;
        band->ChildBand = u"Child1"_s;
        auto* memo = static_cast<TfrMemoView*>(add(gtMemo, 0));
        memo->SetBounds(10, 100, 200, 18);
        memo->Memo.Add(u"[Summa #N10,2]"_s);
        memo->Memo.Add(u"Прізвище"_s);
        memo->Script.Add(u"if [Summa] > 0 then Memo2.Visible := True"_s);
        memo->Font.Name = u"Times New Roman"_s;
        memo->Font.Size = 12;
        memo->Font.Style = frfsBold | frfsItalic;
        memo->Alignment = frtaCenter | frtaMiddle;
        memo->FrameTyp = frftLeft | frftTop;
        memo->FrameWidth = 0.5f;
        memo->HighlightCondition = u"[Summa] < 0"_s;
        memo->Restrictions = 8;
        memo->Tag = u"[Boss]"_s;
        memo->GapX = 4;
        memo->BandAlign = baCenter;
        memo->LineSpacing = 5;
        memo->CharSpacing = 1;
        memo->Visible = false;
        auto* pic = static_cast<TfrPictureView*>(add(gtPicture, 0));
        pic->PictureKind = pkBitmap;
        pic->PictureData = QByteArray("BM\x10\0\0\0 fake bitmap", 18);
        pic->BlobType = 2;
        auto* line = add(gtLine, 0);
        line->SetBounds(0, 0, 1, 300);
        line->FrameWidth = 2.5f;
        auto* sub = static_cast<TfrSubReportView*>(add(gtSubReport, 0));
        sub->SubPage = 1;
        auto* emptyPic = add(gtPicture, 1);
        // A whole width above 10 is written unchanged and read back as thousandths, which the
        // first test checks as 0.012.
        emptyPic->FrameWidth = 12;
        TfrDataDictionary& dict = report->Dictionary;
        // A variable name with a leading space must survive the round trip unchanged, and it is
        // checked as the first name.
        dict.Variables.SetVariable(u" Загальні"_s, Variant(QString()));
        dict.Variables.SetVariable(u"Разом"_s, Variant(u"[Summa] * 2"_s));
        dict.FieldAliases.SetVariable(u"Kadr"_s, Variant(u"Кадри"_s));
        dict.BandDataSources.SetVariable(u"Band1"_s, Variant(u"frDBDataSet1"_s));
        report->PrinterName = frLoadStr(SVirtualPrinter);
        // The virtual printer name gets a special mark in the header, which the first test checks.
        report->TwoPass = 0xFFFF;
        report->UseDefaultPrinter = 0;
    }
    std::unique_ptr<TfrReport> report;
    QStringList messages;
};

} // namespace

// Saving twice around a load proves that reader and writer are symmetric. Any field read but not
// written, or written in a different form, would change the second image.
TEST_F(TemplateTest, BuiltInCodeRoundTripsByteForByte) {
    buildInCode();
    const QByteArray first = save();
    ASSERT_TRUE(load(first));
    // A sound template must load without showing any message.
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(save(), first);

    ASSERT_EQ(report->Pages.Count(), 2);
    TfrPage* p = report->Pages[0];
    // Five views on the first page: band, memo, picture, line and subreport. The empty picture is
    // on the dialog page.
    EXPECT_EQ(p->Objects.Count(), 5);
    EXPECT_EQ(p->pgMargins[0], 30);
    EXPECT_EQ(p->Script.ToStringList(), QStringList{u"x := 1"_s});
    EXPECT_EQ(report->Pages[1]->Caption, u"Параметри"_s);
    EXPECT_EQ(report->Pages[1]->PageType, ptDialog);
    EXPECT_EQ(report->PrinterName, frLoadStr(SVirtualPrinter));
    // Bytes 5 to 9 are the printer name's length 1, the single mark byte 1, its terminating zero,
    // then 0xFF opening the first page.
    EXPECT_EQ(first.mid(5, 5), QByteArray("\x01\0\x01\0\xFF", 5)); // the virtual printer's mark

    auto* band = dynamic_cast<TfrBandView*>(p->GetObject(0));
    ASSERT_TRUE(band);
    EXPECT_EQ(band->GetBandType(), btMasterData);
    EXPECT_EQ(band->Master, u"Band9"_s);
    // The current writer stamps bands with revision 2.1. Version24ByHand loads one of revision
    // 2.0.
    EXPECT_EQ(band->RevMajor * 10 + band->RevMinor, 21);
    auto* memo = dynamic_cast<TfrMemoView*>(p->GetObject(1));
    ASSERT_TRUE(memo);
    // The memo was never named in buildInCode, so this name was generated.
    EXPECT_EQ(memo->Name, u"Memo1"_s);
    EXPECT_EQ(memo->Memo.ToStringList(), (QStringList{u"[Summa #N10,2]"_s, u"Прізвище"_s}));
    EXPECT_EQ(memo->Font.Style, frfsBold | frfsItalic);
    EXPECT_FLOAT_EQ(memo->FrameWidth, 0.5f);
    EXPECT_FALSE(memo->Visible);
    EXPECT_EQ(memo->Tag, u"[Boss]"_s);
    EXPECT_EQ(memo->BandAlign, baCenter);
    EXPECT_EQ(memo->LineSpacing, 5);
    auto* pic = dynamic_cast<TfrPictureView*>(p->GetObject(2));
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->PictureData.size(), 18);
    EXPECT_EQ(pic->BlobType, 2);
    EXPECT_FLOAT_EQ(p->GetObject(3)->FrameWidth, 2.5f);
    EXPECT_EQ(dynamic_cast<TfrSubReportView*>(p->GetObject(4))->SubPage, 1);
    // A whole width of 12 is written as 12, which every reader takes for thousandths.
    EXPECT_FLOAT_EQ(report->Pages[1]->GetObject(0)->FrameWidth, 0.012f);
    EXPECT_TRUE(report->Dictionary.Variables.GetVariable(u"Разом"_s) == Variant(u"[Summa] * 2"_s));
    EXPECT_EQ(report->Dictionary.Variables.GetName(0), u" Загальні"_s);
    EXPECT_EQ(report->Dictionary.BandDataSources.Count(), 1);
}

// The rules these cases pin down are as follows. Fractions are stored as rounded thousandths, so
// 1.2345 becomes 1235, and whole values are stored as they are. Values too large for the type
// clamp to 2147483647. On reading, stored values up to 10 come back whole and larger ones as
// thousandths. So 12 reads as 0.012, and 0.005, stored as 5, reads as 5.
TEST_F(TemplateTest, FrameWidths) {
    struct Case {
        double width;
        int32_t stored;
        double back;
    } cases[] = {
        {0.5, 500, 0.5},
        {2, 2, 2},
        {12, 12, 0.012},
        {10, 10, 10},
        {0, 0, 0},
        {0.005, 5, 5},
        {0.011, 11, 0.011},
        {1.2345, 1235, 1.235},
        {-3, -3, -3},
        {10.5, 10500, 10.5},
        {1e12, 2147483647, 2147483.647},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frFrameWidthToStream(c.width), c.stored) << c.width;
        // Decodes the encoded value rather than c.stored, so the two functions are checked
        // together.
        EXPECT_NEAR(frFrameWidthFromStream(frFrameWidthToStream(c.width)), c.back, 1e-9) << c.width;
    }
}

TEST_F(TemplateTest, Version24ByHand) {
    Bytes t;
    // The version byte 24 comes first, then the printer word, a second word, and an empty
    // length-prefixed printer name.
    t.u8(24).u16(0xFFFF).u16(0).str("");
    t.u8(0xFF)
        .i32(-1)
        .i32(9)
        .i32(2100)
        .i32(2970)
        .i32(10)
        .i32(20)
        .i32(30)
        .i32(40)
        .u8(1)
        .i32(7)
        .u16(0)
        .u16(0xFFFF)
        .i32(2)
        .i32(15)
        .u8(0)
        .str("Main")
        .u8(1)
        .str("Form")
        .i32(clBtnFace)
        .i32(1)
        .i32(2)
        .i32(3)
        .i32(4)
        .u8(9)
        .memo({"a := 1"});
    // a band of revision 2.0: its Master is not in the stream
    const int bandStart = int(t.b.size());
    // The record opens with the type tag, the page index and a 4-byte offset of the next record.
    // The offset is written as 0 and patched once the record's size is known.
    t.u8(gtBand).u8(0).i32(0);
    t.str("Band1")
        .u8(2)
        .u8(0)
        .frame(0, 50, 600, 20, 48, btPageHeader)
        .i32(0)
        .str("")
        .memo({})
        .memo({})
        .u16(0xFFFF)
        .u16(0)
        .str("")
        .i32(2)
        .i32(1)
        .u8(0);
    t.str("").i32(1).i32(200).i32(20).i32(1);
    int next = int(t.b.size());
    // The offset is the absolute position just past this record. It is placed after the tag and
    // page bytes, hence +2, and memcpy writes it in host order.
    memcpy(t.b.data() + bandStart + 2, &next, 4);
    // 0xFE ends the pages. As Version23ByHand shows, the first i32 after 0xFFFE is the variable
    // count followed by name and value pairs. The other two counts are zero here.
    t.u8(0xFE).u16(0xFFFE).i32(0).i32(0).i32(0);

    ASSERT_TRUE(load(t.b));
    TfrPage* p = report->Pages[0];
    EXPECT_EQ(p->Name, u"Main"_s);
    EXPECT_EQ(p->BorderStyle, 2); // 1 is read as sizeable
    EXPECT_EQ(p->Position, 4);    // any non-zero position is screen centre
    EXPECT_EQ(p->pgMargins[3], 40);
    EXPECT_EQ(p->pgOr, poLandscape);
    EXPECT_EQ(p->ColCount, 2);
    EXPECT_FALSE(p->PrintToPrevPage);
    EXPECT_EQ(p->Script.ToStringList(), QStringList{u"a := 1"_s});
    auto* band = dynamic_cast<TfrBandView*>(p->GetObject(0));
    ASSERT_TRUE(band);
    EXPECT_EQ(band->Name, u"Band1"_s);
    EXPECT_EQ(band->GetBandType(), btPageHeader);
    // A revision 2.0 band carries no Master in the stream, so it is left empty.
    EXPECT_TRUE(band->Master.isEmpty());
}

TEST_F(TemplateTest, Version23ByHand) {
    Bytes t;
    // Version 23 uses the same header, here with the printer name "HP".
    t.u8(23).u16(0).u16(0).str("HP");
    t.u8(0xFF)
        .i32(-1)
        .i32(9)
        .i32(2100)
        .i32(2970)
        .i32(0)
        .i32(0)
        .i32(0)
        .i32(0)
        .u8(0)
        .u16(0)
        .u16(0xFFFF)
        .i32(0)
        .i32(0);
    // Version 23 views have no next-record offset, so the name follows the tag and page byte
    // directly.
    t.u8(gtMemo).u8(0);
    t.str("Title")
        .frame(10, 20, 300, 18, 3, 0)
        .i32(0)
        .str("")
        .memo({cp("Звіт")})
        .memo({"x := 2"})
        .u16(1);
    t.str("Arial")
        .i32(14)
        .u16(2)
        .i32(0)
        .i32(frtaCenter)
        .u16(204)
        .u16(2)
        .i32(0)
        .i32(0xFFFFFF)
        .str("");
    // The single variable's value is written in the template code page and is loaded back into the
    // dictionary.
    t.u8(0xFE).u16(0xFFFE).i32(1).str("Boss").str(cp("'Петренко'")).i32(0).i32(0);

    ASSERT_TRUE(load(t.b));
    EXPECT_EQ(report->PrinterName, u"HP"_s);
    TfrPage* p = report->Pages[0];
    EXPECT_EQ(p->Name, u"Page1"_s); // no dialog fields before version 24
    EXPECT_EQ(p->Caption, u"Form"_s);
    // The u16 value 0xFFFF written in the page header reads back as 65535.
    EXPECT_EQ(p->pgBin, 65535);
    auto* memo = dynamic_cast<TfrMemoView*>(p->GetObject(0));
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->Name, u"Title"_s);
    EXPECT_EQ(memo->Memo.ToStringList(), QStringList{u"Звіт"_s});
    EXPECT_EQ(memo->Script.ToStringList(), QStringList{u"x := 2"_s});
    EXPECT_EQ(memo->Font.Size, 14);
    EXPECT_EQ(memo->Font.Style, frfsBold);
    EXPECT_EQ(memo->Font.Charset, 204);
    // Views from version 23 carry no revision bytes, so the revision stays 0.
    EXPECT_EQ(memo->RevMajor, 0);
    EXPECT_EQ(memo->BandAlign, baNone);
    EXPECT_EQ(memo->GapX, 2);
    EXPECT_EQ(report->Dictionary.Variables.GetName(0), u" Boss"_s); // spaces toggled
}

TEST_F(TemplateTest, Version21ByHand) {
    Bytes t; // no version byte: the first byte is the low byte of the printer word
    // The printer word 1 reads back below as UseDefaultPrinter 1. All strings use the old
    // zero-terminated form.
    t.u16(1).u16(0).strOld("");
    t.u8(0xFF).i32(9).i32(2100).i32(2970).i32(0).i32(0).i32(0).i32(0).u8(0);
    for (int i = 0; i < 6; ++i)
        t.u8(0);
    t.u16(0).u16(0xFFFF).i32(0).i32(0);
    // The two memo records have neither a name nor an offset, so the loader must generate the
    // names.
    for (int n = 0; n < 2; ++n) {
        t.u8(gtMemo).u8(0);
        t.frame(10, 20 * n, 300, 18, 1, 0).i32(0).strOld("").memoOld({cp("рядок"), ""});
        t.strOld("Arial").i32(10).u16(1).i32(0).i32(0).u16(0).u16(2).i32(0).i32(0xFFFFFF).strOld(
            "");
    }

    ASSERT_TRUE(load(t.b));
    EXPECT_EQ(report->UseDefaultPrinter, 1);
    TfrPage* p = report->Pages[0];
    EXPECT_TRUE(p->Script.Count() == 0);
    ASSERT_EQ(p->Objects.Count(), 2);
    auto* m1 = dynamic_cast<TfrMemoView*>(p->GetObject(0));
    auto* m2 = dynamic_cast<TfrMemoView*>(p->GetObject(1));
    ASSERT_TRUE(m1 && m2);
    EXPECT_EQ(m1->Name, u"Memo1"_s); // generated names
    EXPECT_EQ(m2->Name, u"Memo2"_s);
    EXPECT_EQ(m1->Memo.ToStringList(), (QStringList{u"рядок"_s, u""_s}));
    EXPECT_TRUE(m1->Flags & flWordWrap); // version 21 wraps every memo
    EXPECT_EQ(m1->Font.Style, frfsItalic);
    // The second memo was written at top 20 * 1.
    EXPECT_EQ(m2->Top, 20);
}

TEST_F(TemplateTest, DamagedTemplatesResetTheReport) {
    buildInCode();
    const QByteArray good = save();
    const QString damaged = u"Помилка: Невірний FRF формат"_s;
    // After a failed load there must be exactly one message, and the report must be reset to one
    // empty page with an empty dictionary, whatever was there before.
    auto expectReset = [&](const QByteArray& data, const char* what) {
        messages.clear();
        report->Pages.Add(); // something to lose
        EXPECT_FALSE(load(data)) << what;
        EXPECT_EQ(messages, QStringList{damaged}) << what;
        ASSERT_EQ(report->Pages.Count(), 1) << what;
        EXPECT_EQ(report->Pages[0]->Objects.Count(), 0) << what;
        EXPECT_EQ(report->Dictionary.Variables.Count(), 0) << what;
    };
    // cut anywhere, record boundaries included
    for (int n = 1; n < good.size(); ++n)
        expectReset(good.left(n), "truncated");

    // a next-record offset that points backwards or past the end
    const int firstView = good.indexOf("Band1") - 8; // the band record: tag, page, offset, name
    ASSERT_GT(firstView, 0);
    QByteArray back = good;
    // Offset 3 points back into the file header, before the record itself.
    int32_t bad = 3;
    memcpy(back.data() + firstView + 2, &bad, 4);
    expectReset(back, "backward offset");
    QByteArray past = good;
    // 100 bytes beyond the end of the data.
    bad = int32_t(good.size() + 100);
    memcpy(past.data() + firstView + 2, &bad, 4);
    expectReset(past, "offset past the end");

    QByteArray badTag = good;
    // 0x33 is not a known view type tag.
    badTag[firstView] = char(0x33);
    expectReset(badTag, "bad tag");

    QByteArray badPage = good;
    // The saved report has only two pages, so page index 5 cannot be valid.
    badPage[firstView + 1] = char(5);
    expectReset(badPage, "page index beyond the page count");
}

TEST_F(TemplateTest, UnknownAddInClass) {
    // format 24: the unknown view is skipped by its offset, the others load, the names are listed
    Bytes t;
    t.u8(24).u16(0xFFFF).u16(0).str("");
    t.u8(0xFF)
        .i32(-1)
        .i32(9)
        .i32(2100)
        .i32(2970)
        .i32(0)
        .i32(0)
        .i32(0)
        .i32(0)
        .u8(0)
        .i32(-1)
        .u16(0)
        .u16(0xFFFF)
        .i32(0)
        .i32(0)
        .u8(0)
        .str("P")
        .u8(0)
        .str("Form")
        .i32(0)
        .i32(0)
        .i32(0)
        .i32(0)
        .i32(0)
        .u8(0)
        .memo({});
    const int start = int(t.b.size());
    // An add-in record puts its class name as a string between the tag and the page byte. The body
    // text stands for contents the loader cannot read and must skip.
    t.u8(gtAddIn).str("TfrMissingView").u8(0).i32(0).b.append("whatever the body is");
    int next = int(t.b.size());
    // The offset lies past the tag (1), the name length (2), "TfrMissingView" (14), its zero (1)
    // and the page byte (1), which is 19 bytes from the start.
    memcpy(t.b.data() + start + 1 + 2 + 14 + 1 + 1, &next, 4);
    t.u8(gtLine).u8(0).i32(0);
    // The position of the line's offset field, just written as 0.
    const int lineOffset = int(t.b.size()) - 4;
    t.str("Line1")
        .u8(2)
        .u8(0)
        .frame(0, 0, 1, 100, 1, 4)
        .i32(0)
        .str("")
        .memo({})
        .memo({})
        .u16(0xFFFF)
        .u16(0)
        .str("")
        .i32(2)
        .i32(1)
        .u8(0);
    next = int(t.b.size());
    memcpy(t.b.data() + lineOffset, &next, 4);
    t.u8(0xFE).u16(0xFFFE).i32(0).i32(0).i32(0);

    // The load reports failure, yet the line after the skipped record still loads. The single
    // message lists the missing class names, each followed by \r.
    EXPECT_FALSE(load(t.b));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(u"TfrMissingView\r"_s)) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].startsWith(u"Помилка: Report contains the following non-plugged"_s));
    ASSERT_EQ(report->Pages[0]->Objects.Count(), 1);
    EXPECT_EQ(report->Pages[0]->GetObject(0)->Name, u"Line1"_s);

    // a registered add-in class loads
    messages.clear();
    frRegisterObject(u"TfrMissingView"_s, [] { return static_cast<TfrView*>(new TfrView()); });
    // Registering the same name a second time does not add a second entry.
    frRegisterObject(u"TfrMissingView"_s, [] { return static_cast<TfrView*>(new TfrView()); });
    EXPECT_EQ(frGlobals().frAddIns.size(), 1u);
    frGlobals().ErrorStr.clear();

    // format 23 has no record offsets: an unknown class cannot be skipped
    Bytes o;
    o.u8(23).u16(0xFFFF).u16(0).str("");
    // The version 23 page header has no -1 field and no dialog fields.
    o.u8(0xFF)
        .i32(9)
        .i32(2100)
        .i32(2970)
        .i32(0)
        .i32(0)
        .i32(0)
        .i32(0)
        .u8(0)
        .u16(0)
        .u16(0xFFFF)
        .i32(0)
        .i32(0);
    // Without an offset the body cannot be stepped over, so this counts as a damaged file and the
    // report is reset.
    o.u8(gtAddIn).str("TfrOther").u8(0).b.append("body");
    EXPECT_FALSE(load(o.b));
    EXPECT_EQ(messages, QStringList{u"Помилка: Невірний FRF формат"_s});
    EXPECT_EQ(report->Pages.Count(), 1);
}

TEST_F(TemplateTest, VersionAndEmptyStreams) {
    report->Pages.Add();
    report->Pages.Add();
    // An empty stream counts as success and leaves the report as it was.
    EXPECT_TRUE(load(QByteArray()));
    EXPECT_EQ(report->Pages.Count(), 2); // an empty stream changes nothing
    // Version 25 is refused with the damaged-file message. Unlike damage, though, it leaves the
    // pages as they were.
    EXPECT_FALSE(load(Bytes().u8(25).u16(0).u16(0).str("").b));
    EXPECT_EQ(messages, QStringList{u"Помилка: Невірний FRF формат"_s});
    EXPECT_EQ(report->Pages.Count(), 2); // a newer version is refused, pages stay

    // A missing file returns false and changes nothing.
    EXPECT_FALSE(report->LoadFromFile(u"/nonexistent/none.frf"_s));
    EXPECT_EQ(report->Pages.Count(), 2);
}

TEST_F(TemplateTest, FactoryAndIds) {
    const int before = frGlobals().ObjectCounter;
    // An unknown numeric type gives nullptr without using up an ID.
    EXPECT_EQ(frCreateObject(7, QString()), nullptr);
    EXPECT_EQ(frGlobals().ObjectCounter, before);
    std::unique_ptr<TfrView> a(frCreateObject(gtMemo, QString()));
    std::unique_ptr<TfrView> b(frCreateObject(gtBand, QString()));
    // IDs come from one counter, so consecutive creations differ by 1.
    EXPECT_EQ(b->ID, a->ID + 1);
    EXPECT_EQ(b->Flags, 48);
    auto* band = static_cast<TfrBandView*>(b.get());
    band->SetBandType(133);
    EXPECT_EQ(band->GetBandType(), 5);
    EXPECT_EQ(band->Columns, 1);
    EXPECT_EQ(band->ColumnWidth, 200);
    EXPECT_EQ(band->ColumnGap, 20);
    EXPECT_EQ(band->NewColumnAfter, 1);
    // Asking for an add-in by a class name the factory cannot find throws, unlike type 7, which
    // returned null.
    EXPECT_THROW(frCreateObject(gtAddIn, u"tfrmemoview"_s), EClassNotFound);
    // property access by name
    EXPECT_TRUE(a->GetPropValue(u"DataField"_s) == Variant(QString()));
    EXPECT_TRUE(a->GetPropValue(u"NoSuchThing"_s).IsNull());
    // Property names match without regard to case. Memo text with CRLF is split into lines, so
    // "MEMO.COUNT" is 2.
    a->SetPropValue(u"Memo"_s, Variant(u"one\r\ntwo"_s));
    EXPECT_TRUE(a->GetPropValue(u"MEMO.COUNT"_s) == Variant(2));
    // Style 3 stands for bold plus italic in both directions.
    a->SetPropValue(u"font.style"_s, Variant(3));
    EXPECT_EQ(static_cast<TfrMemoView*>(a.get())->Font.Style, frfsBold | frfsItalic);
    EXPECT_TRUE(a->GetPropValue(u"Font.Style"_s) == Variant(3));
}

TEST_F(TemplateTest, PagePropertiesByName) {
    report->Pages.Add();
    TfrPage* p = report->Pages[0];
    // Page Width and Height are in millimetres, while pgHeight is in tenths: 148.5 becomes 1485.
    EXPECT_TRUE(p->GetPropValue(u"Width"_s) == Variant(210)); // millimetres of a report page
    p->SetPropValue(u"HEIGHT"_s, Variant(148.5));
    EXPECT_EQ(p->pgHeight, 1485);
    p->SetPropValue(u"StretchToPrintable"_s, Variant(true));
    EXPECT_FALSE(p->UseMargins);
    p->SetPropValue(u"LeftMargin"_s, Variant(12));
    EXPECT_EQ(p->pgMargins[0], 12);
    p->SetPropValue(u"Type"_s, Variant(int(ptDialog)));
    // Once the page is a dialog, Width sets the form's own size.
    p->SetPropValue(u"Width"_s, Variant(500)); // a dialog page's form size
    EXPECT_EQ(p->Width, 500);
    EXPECT_TRUE(p->GetPropValue(u"Nonsense"_s).IsNull());
    EXPECT_TRUE(p->PropRec(u"Orientation"_s) != nullptr);
}

// A view whose body never reads: the file holding it is damaged.
class TfrUnreadableView : public TfrView {
    KADRION_CLASS(TfrUnreadableView)
    void LoadFromStream(TStream*) override { throw Exception(u"unreadable"_s); }
};

// LoadFromFile tells whether the file exists. What is wrong with an existing file is said
// through the message hook: a damaged file (a cut one, one with a view that does not read, one
// that cannot be opened) is told, a sound one is not; a missing one changes nothing.
TEST_F(TemplateTest, Files) {
    buildInCode();
    QTemporaryDir dir;
    const QString name = dir.filePath(u"card.frf"_s);
    report->SaveToFile(name);
    const QByteArray good = save();
    frRegisterObject(u"TfrUnreadableView"_s, [] { return new TfrUnreadableView; });
    // The odd view is added after card.frf was written and good was saved, so only odd.frf
    // contains it.
    TfrUnreadableView* odd = new TfrUnreadableView;
    report->Pages[0]->Objects.Add(odd);
    odd->ParentPage = report->Pages[0];
    odd->Name = u"Odd"_s;
    // The odd view is saved as an add-in, under the class name registered above.
    odd->Typ = gtAddIn;
    odd->SetBounds(0, 0, 10, 10);
    report->SaveToFile(dir.filePath(u"odd.frf"_s));
    QFile cut(dir.filePath(u"cut.frf"_s));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // Half the bytes of a sound image, so the file is cut partway through.
    cut.write(good.left(good.size() / 2));
    cut.close();
    const QString damaged = u"Помилка: Невірний FRF формат"_s;
    const struct {
        QString file;
        bool exists;
        QStringList said;
        // Expected results in order: the sound file keeps its two pages, and the odd view still
        // leaves two. The cut file is reset to one page, and the missing file leaves all three.
        int pages; // after loading into a report of 3 pages
    } cases[] = {
        {name, true, {}, 2},
        {dir.filePath(u"odd.frf"_s), true, {damaged}, 2},
        {cut.fileName(), true, {damaged}, 1},
        {dir.filePath(u"none.frf"_s), false, {}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // A fresh three-page report per case makes any change, or lack of one, visible.
        TfrReport other(nullptr);
        for (int i = 0; i < 3; ++i)
            other.Pages.Add();
        messages.clear();
        EXPECT_EQ(other.LoadFromFile(c.file), c.exists);
        EXPECT_EQ(messages, c.said);
        EXPECT_EQ(other.Pages.Count(), c.pages);
        if (c.exists) {
            EXPECT_EQ(other.FileName, c.file);
        }
    }
    // With the class gone, later tests see no such add-in.
    frUnRegisterObject(u"TfrUnreadableView"_s);
    // Removes every permission, so opening the existing file should fail.
    QFile::setPermissions(name, QFileDevice::Permissions());
    if (!QFile(name).open(QIODevice::ReadOnly)) { // root may read it anyway
        TfrReport other(nullptr);
        messages.clear();
        // The file exists, so the result is true even though it cannot be read. The failure is
        // reported only through the message.
        EXPECT_TRUE(other.LoadFromFile(name));
        EXPECT_EQ(messages,
                  QStringList{u"Помилка: Файл \"%1\" не вдалося відкрити для читання"_s.arg(name)});
    }
}

TEST_F(TemplateTest, ATextTooLongForTheTemplateIsRefusedNamingItsObjectAndTheFileStays) {
    buildInCode();
    QTemporaryDir dir;
    const QString name = dir.filePath(u"card.frf"_s);
    report->SaveToFile(name);
    // The file's bytes before any failed save, used to show that a refused save leaves it
    // untouched.
    const QByteArray before = [&] {
        QFile f(name);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    TfrView* memo = report->FindObject(u"Memo1"_s);
    ASSERT_NE(memo, nullptr);
    struct Row {
        const char* What;
        std::function<void()> Grow, Undo;
        QString Object;
    } rows[] = {
        {"a memo line", [&] { memo->Memo.Add(QString(70000, u'ж')); },
         [&] { memo->Memo.Delete(memo->Memo.Count() - 1); }, u"Memo1"_s},
        {"a view's format", [&] { memo->FormatStr = QString(65536, u'0'); },
         [&] { memo->FormatStr.clear(); }, u"Memo1"_s},
        {"a page script", [&] { report->Pages[0]->Script.Add(QString(65536, u'x')); },
         [&] { report->Pages[0]->Script.Delete(report->Pages[0]->Script.Count() - 1); },
         u"Page1"_s},
        {"a variable",
         [&] {
             // An overlong variable value. The error must name the variable, since it belongs to
             // no view.
             report->Dictionary.Variables.SetVariable(u"Довгий"_s, Variant(QString(70000, u'1')));
         },
         [&] {
             // Undo returns the report to its saved state so that each row is tested alone.
             report->Dictionary.Variables.Delete(report->Dictionary.Variables.IndexOf(u"Довгий"_s));
         },
         u"Довгий"_s},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.What);
        r.Grow();
        // The save must throw before writing anything, since the file is compared below with its
        // earlier bytes.
        try {
            report->SaveToFile(name);
            ADD_FAILURE() << "saved, cut";
        } catch (const EfrTextTooLong& e) {
            EXPECT_TRUE(e.Message.contains(u"«"_s + r.Object + u"»"_s)) << e.Message.toStdString();
            EXPECT_TRUE(e.Message.contains(u"65535"_s)) << e.Message.toStdString();
        }
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before) << "the file as it was";
        r.Undo();
    }
    // 65535 bytes exactly is what the format holds
    memo->Memo.Add(QString(65535, u'ж'));
    report->SaveToFile(name);
    TfrReport other(nullptr);
    ASSERT_TRUE(other.LoadFromFile(name));
    EXPECT_EQ(static_cast<TfrMemoView*>(other.FindObject(u"Memo1"_s))
                  ->Memo.Get(memo->Memo.Count() - 1)
                  .size(),
              65535);
}
