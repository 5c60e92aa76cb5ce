// The grid's exporters, importers and clipboard commands: the bytes each format writes, the
// cells each reader fills, damaged input refused whole, round trips through the clipboard, and
// the CSV and RTF output read back by independent readers.
#include "CardListGrid.h"
#include "Clipbrd.h"
#include "CodePages.h"
#include "DBGridEhImpExp.h"
#include "Dialogs.h"
#include "GridTestSupport.h"
#include "StdActns.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Runs one exporter over the grid into a memory stream and returns the raw bytes. The exporter is
// taken by rvalue so callers can pass a temporary. All goes straight to ExportGridToStream: the
// tests pass true for the whole grid and false for the current selection, which gives no bytes at
// all when nothing is selected.
QByteArray exported(TDBGridEhExport&& E, TCustomDBGridEh* Grid, bool All) {
    TMemoryStream ms;
    ExportGridToStream(E, Grid, &ms, All);
    return ms.GetBytes();
}

// The same bytes decoded by FromCodePage, the counterpart of the ToCodePage the tests use to build
// Cyrillic input, so expectations can be written as Unicode literals.
QString exportedText(TDBGridEhExport&& E, TCustomDBGridEh* Grid, bool All) {
    return FromCodePage(exported(std::move(E), Grid, All));
}

// Feeds Bytes through a memory stream to one importer, starting at the grid's current record and
// column. Every call here leaves All at false. Damaged input is expected to throw out of
// ImportGridFromStream before any field changes.
void importBytes(TDBGridEhImport&& I, TCustomDBGridEh* Grid, const QByteArray& Bytes,
                 bool All = false) {
    TMemoryStream ms;
    ms.SetBytes(Bytes);
    ImportGridFromStream(I, Grid, &ms, All);
}

// The fields of every record, "|"-joined, nulls as "<null>".
QStringList dump(TDataSet* ds) {
    // The walk starts with First and runs to Eof, so the data set is left at its end; callers that
    // go on importing or editing move it back (ds.First() in the loops) first. One string per
    // record lets a whole table be compared in a single EXPECT_EQ.
    QStringList r;
    ds->First();
    while (!ds->GetEof()) {
        QStringList cells;
        for (int i = 0; i < ds->GetFieldCount(); ++i) {
            TField* f = ds->GetFields()->GetField(i);
            cells << (f->IsNull() ? QStringLiteral("<null>") : f->GetAsString());
        }
        r << cells.join(u'|');
        ds->Next();
    }
    return r;
}

// The blanks inside the hex literals only group bytes for reading: QByteArray::fromHex skips
// characters that are not hex digits, so they never reach the result.
QByteArray hex(const char* Text) {
    return QByteArray::fromHex(Text);
}

// Two grids on one form: the source over a table of awkward cells, the target over an empty
// table of the same fields.
class ImpExpTest : public GridTest {
protected:
    // The three source records hold every awkward cell the round trips need: a name with doubled
    // quotes, an LF inside a cell, a tab, an empty string, nulls in N and D, an apostrophe beside
    // the separator ";", braces and a backslash. The target grid sits below the source on the same
    // form over copyTo, which define gives the same five fields, so dump(&copyTo) can be compared
    // with dump(&ds) directly.
    void SetUp() override {
        GridTest::SetUp();
        define(&ds);
        ds.AppendRecord({"Іваненко \"Малий\"", "рядок1\nрядок2", 10.0, 7, 45000.0});
        ds.AppendRecord({"Ґудзь\tЄва", "", 5.5, Null(), Null()});
        ds.AppendRecord({"O'Brien; Їжак", "кома, {дужки} \\", -1.25, 3, 45001.0});
        ds.First();
        AddColumns({"NAME", "NOTE", "SUM", "N", "D"});
        Show(&ds);
        target = new TDBGridEh(form);
        target->SetParent(form);
        target->SetBounds(0, 300, 600, 100);
        define(&copyTo);
        auto* src = new TDataSource(form);
        src->SetDataSet(&copyTo);
        for (const char* n : {"NAME", "NOTE", "SUM", "N", "D"})
            target->GetColumns()->Add()->SetFieldName(n);
        target->SetDataSource(src);
        QApplication::processEvents();
        // Each test works on a fresh TClipboard. SetClipboard hands back the one it replaces,
        // which TearDown puts back while deleting the test's own, so clipboard contents never
        // carry from one test into the next.
        previous = SetClipboard(new TClipboard);
    }
    void TearDown() override {
        delete SetClipboard(previous);
        GridTest::TearDown();
    }
    // Both ds and copyTo come out as open, empty tables with the field order NAME, NOTE, SUM, N,
    // D. Both grids' columns follow that order, which the frozen-column test relies on when it
    // reads copyTo's field by the column index.
    static void define(TMemDataSet* d) {
        TFieldDefs* f = d->GetFieldDefs();
        f->Add("NAME", ftString, 60);
        f->Add("NOTE", ftString, 60);
        f->Add("SUM", ftFloat);
        f->Add("N", ftInteger);
        f->Add("D", ftDate);
        d->Open();
    }
    // A rectangle of cells from (Col1, record N1) to (Col2, record N2).
    void Rect(int Col1, int N1, int Col2, int N2) {
        // SetRecNo moves before each GetBookmark, so the two Select calls get the bookmarks of
        // records N1 and N2 as opposite corners. Record numbers count from 1: Rect(0, 1, 1, 2)
        // covers NAME and NOTE of the first two records.
        ds.SetRecNo(N1);
        grid->GetSelection()->GetRect()->Select(Col1, ds.GetBookmark(), false);
        ds.SetRecNo(N2);
        grid->GetSelection()->GetRect()->Select(Col2, ds.GetBookmark(), true);
    }
    TMemDataSet ds{nullptr};
    TMemDataSet copyTo{nullptr};
    TDBGridEh* target = nullptr;
    TClipboard* previous = nullptr;
    // Every question the code under test would show goes to dialogs instead. swap is declared
    // after dialogs, so it is built from an existing dialogs and destroyed before it.
    TScriptedInteraction dialogs;
    TUserInteractionSwap swap{&dialogs};
};

// Two records (Іван, 10) and (Марія, 5.5) under the captions Name and Sum, with a sum footer.
class FooterExportTest : public GridTest {
protected:
    // The captions differ from the field names so the exports' title lines show captions. One
    // footer row with a sum on Sum leaves the NAME footer cell empty, which is why the footer
    // lines below begin with a bare tab or an empty "" cell.
    void SetUp() override {
        GridTest::SetUp();
        ds.GetFieldDefs()->Add("NAME", ftString, 20);
        ds.GetFieldDefs()->Add("SUM", ftFloat);
        ds.Open();
        ds.AppendRecord({"Іван", 10.0});
        ds.AppendRecord({"Марія", 5.5});
        ds.First();
        AddColumns({"NAME", "SUM"});
        Column(0)->GetTitle()->SetCaption("Name");
        Column(1)->GetTitle()->SetCaption("Sum");
        grid->SetFooterRowCount(1);
        Column(1)->GetFooter()->SetValueType(fvtSum);
        Show(&ds);
    }
    TMemDataSet ds{nullptr};
};

} // namespace

// ---- text and CSV -------------------------------------------------------------------------------

TEST_F(FooterExportTest, TextAndCsvGiveTitlesRecordsAndTheFooterTotal) {
    // The total is 10 + 5.5 = 15.5, written "15,5" with the same comma as the record's "5,5".
    // Lines are joined by CR LF with no break after the last one. The text form writes no quotes,
    // while CSV quotes every cell, the empty footer cell included.
    EXPECT_EQ(exportedText(TDBGridEhExportAsText(), grid, true),
              QStringLiteral("Name\tSum\r\nІван\t10\r\nМарія\t5,5\r\n\t15,5"));
    EXPECT_EQ(exportedText(TDBGridEhExportAsCSV(), grid, true),
              QStringLiteral("\"Name\";\"Sum\"\r\n\"Іван\";\"10\"\r\n\"Марія\";\"5,5\"\r\n\"\";"
                             "\"15,5\""));
    // nothing selected: nothing at all; no titles: no leading line break
    EXPECT_TRUE(exported(TDBGridEhExportAsText(), grid, false).isEmpty());
    // Without dgTitles the title line goes entirely, rather than leaving an empty first line.
    grid->SetOptions(grid->GetOptions() - TDBGridOptions{dgTitles});
    EXPECT_EQ(exportedText(TDBGridEhExportAsText(), grid, true),
              QStringLiteral("Іван\t10\r\nМарія\t5,5\r\n\t15,5"));
}

// Sum footers over a BIGINT column: exact at and past 2^53 and 2^63, on the screen and in the
// footer row of the text and CSV exports alike.
TEST_F(GridTest, BigIntegerSumFootersAreExactOnScreenAndInTextAndCsv) {
    // The cases push sums past the exact range of a double (2^53) and of int64 (2^63). Worked:
    // 2^53 is 9007199254740992, so 9007199254740992 + 1 = 9007199254740993, which no double holds;
    // max + max + 2 = 2·(2^63 − 1) + 2 = 2^64 = 18446744073709551616; min + min − 5 = −2^64 − 5 =
    // −18446744073709551621; 10^15 + 1 + 9007199254740993 = 10007199254740994. The second case
    // takes its expectation from FormatFloat so the group separator is not written into the test,
    // while the fourth expects the plain digits despite its "#,##0".
    const int64_t max = INT64_MAX, min = INT64_MIN;
    struct Case {
        const char* what;
        std::vector<int64_t> values;
        TFieldType type;
        const char* format;
        QString text;
    } cases[] = {
        {"five billion and seven", {5000000000, 7}, ftLargeint, "", "5000000007"},
        {"in its display format",
         {5000000000, 7},
         ftLargeint,
         "#,##0",
         FormatFloat("#,##0", 5000000007.0)},
        {"1e15, 1 and 2^53 + 1",
         {1000000000000000, 1, 9007199254740993},
         ftLargeint,
         "",
         "10007199254740994"},
        {"2^53 + 1 past a display format's digits",
         {9007199254740992, 1},
         ftLargeint,
         "#,##0",
         "9007199254740993"},
        {"2^64", {max, max, 2}, ftLargeint, "", "18446744073709551616"},
        {"-2^64 - 5", {min, min, -5}, ftLargeint, "", "-18446744073709551621"},
        {"a float sum past 10^15", {1000000000000000}, ftFloat, "", "1000000000000000,5"},
    };
    // Each case builds its own data set and rebuilds the columns, with their footers, from
    // scratch.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMemDataSet d{nullptr};
        d.GetFieldDefs()->Add("NAME", ftString, 10);
        d.GetFieldDefs()->Add("CODE", c.type);
        d.Open();
        for (int64_t v : c.values)
            d.AppendRecord({"x", Variant(v)});
        // Only the float case gets this extra record, making its total 10^15 + 0.5 =
        // 1000000000000000.5, which shows that the fraction survives at that size.
        if (c.type == ftFloat) d.AppendRecord({"x", 0.5});
        // The cast relies on CODE being a numeric field for both ftLargeint and ftFloat.
        static_cast<TNumericField*>(d.FieldByName("CODE"))->SetDisplayFormat(c.format);
        grid->GetColumns()->Clear();
        AddColumns({"NAME", "CODE"});
        grid->SetFooterRowCount(1);
        Column(0)->GetFooter()->SetValueType(fvtStaticText);
        Column(0)->GetFooter()->SetValue("Всього");
        Column(1)->GetFooter()->SetValueType(fvtSum);
        grid->GetSumList()->SetActive(true);
        Show(&d);
        // The same text is checked on the screen and in the last line of each export, which is the
        // footer line; splitting on CR LF and taking the last entry isolates it.
        EXPECT_EQ(grid->GetFooterValue(0, Column(1)), c.text);
        const QStringList text =
            exportedText(TDBGridEhExportAsText(), grid, true).split(QStringLiteral("\r\n"));
        EXPECT_EQ(text.last(), QStringLiteral("Всього\t") + c.text);
        const QStringList csv =
            exportedText(TDBGridEhExportAsCSV(), grid, true).split(QStringLiteral("\r\n"));
        EXPECT_EQ(csv.last(), QStringLiteral("\"Всього\";\"") + c.text + u'"');
        // d lives only for this pass of the loop, so the grid is detached before d is destroyed at
        // the end of the body.
        source->SetDataSet(nullptr);
    }
    // a float total no 128-bit total can hold shows as such on the screen and in the exports
    TMemDataSet d{nullptr};
    d.GetFieldDefs()->Add("CODE", ftFloat);
    d.Open();
    d.AppendRecord({1e300});
    grid->GetColumns()->Clear();
    AddColumns({"CODE"});
    Column(0)->GetFooter()->SetValueType(fvtSum);
    Show(&d);
    EXPECT_EQ(grid->GetFooterValue(0, Column(0)), QStringLiteral("переповнення"));
    EXPECT_TRUE(exportedText(TDBGridEhExportAsText(), grid, true).endsWith("\r\nпереповнення"));
    // and the mark goes with the value: changed to a number, the footer shows the sum
    d.AppendRecord({2.5});
    d.First();
    d.Edit();
    d.FieldByName("CODE")->SetAsFloat(1.25);
    d.Post();
    EXPECT_EQ(grid->GetFooterValue(0, Column(0)), QStringLiteral("3,75"));
    source->SetDataSet(nullptr);
}

// With dgMultiSelect the export with All false writes only the marked records, and no title line
// since dgTitles is off.
TEST_F(GridTest, CountFooterCountsTheExportedRecordsAverageTheWholeTable) {
    TMemDataSet d{nullptr};
    FillNumbers(&d, 10);
    AddColumns({"N", "V"});
    grid->SetOptions(grid->GetOptions() + TDBGridOptions{dgMultiSelect} - TDBGridOptions{dgTitles});
    grid->SetFooterRowCount(1);
    Column(0)->GetFooter()->SetValueType(fvtCount);
    Column(1)->GetFooter()->SetValueType(fvtAvg);
    grid->GetSumList()->SetActive(true);
    Show(&d);
    // Marks records 2, 5 and 9, so the count footer reads 3, the number of exported records, while
    // the average footer is taken over all ten records and comes out as 6 in the integer field's
    // display.
    for (int n : {2, 5, 9}) {
        d.SetRecNo(n);
        grid->GetSelectedRows()->SetCurrentRowSelected(true);
    }
    // The current record is moved to 7, away from every marked one, so the check after the export
    // shows that walking the marks restores it.
    d.SetRecNo(7);
    // the average of all ten (5.5) shown as the integer field shows it
    EXPECT_EQ(exportedText(TDBGridEhExportAsText(), grid, false),
              QStringLiteral("000002\t2\r\n000005\t5\r\n000009\t9\r\n3\t6"));
    EXPECT_EQ(d.GetRecNo(), 7) << "the current record comes back";
}

TEST_F(ImpExpTest, CsvQuotesEveryCellAndDoublesQuotes) {
    // NAME and NOTE of the first two records with titles: the inner quotes of the name are
    // doubled, the LF and the tab stay raw inside the quotes, and the empty NOTE of the second
    // record is written as "".
    Rect(0, 1, 1, 2);
    EXPECT_EQ(
        exportedText(TDBGridEhExportAsCSV(), grid, false),
        QStringLiteral("\"NAME\";\"NOTE\"\r\n\"Іваненко \"\"Малий\"\"\";\"рядок1\nрядок2\"\r\n"
                       "\"Ґудзь\tЄва\";\"\""));
}

// ---- the interchange format ---------------------------------------------------------------------

TEST_F(GridTest, InterchangeBytesOfEachKindOfCell) {
    TMemDataSet d{nullptr};
    d.GetFieldDefs()->Add("I", ftInteger);
    d.GetFieldDefs()->Add("S", ftString, 10);
    d.GetFieldDefs()->Add("D", ftDate);
    d.GetFieldDefs()->Add("M", ftMemo);
    d.Open();
    d.AppendRecord({7, "ab", Null(), ""});
    d.First();
    AddColumns({"I", "S"});
    Show(&d);
    EXPECT_EQ(exported(TDBGridEhExportAsVCLDBIF(), grid, true),
              hex("5643 4c44 4249 46 01 02000000 0100 0100 03 07000000 05 02000000 6162 00"));
    grid->GetColumns()->Clear();
    AddColumns({"D", "M"});
    // With M hidden, the second export holds D's column alone.
    Column(1)->SetVisible(false);
    EXPECT_EQ(exported(TDBGridEhExportAsVCLDBIF(), grid, true).mid(7),
              hex("01 01000000 0100 02 00"))
        << "a null date is the byte 02; hidden columns are not exported";
    // a memo's text in Windows-1251; one of no bytes is null here
    grid->GetColumns()->Clear();
    AddColumns({"M"});
    EXPECT_EQ(exported(TDBGridEhExportAsVCLDBIF(), grid, true).mid(12), hex("0100 02 00"));
    // Setting the memo to three Cyrillic letters turns it from the null case above into text, as
    // the existing comment describes.
    d.Edit();
    d.FieldByName("M")->SetAsString("абв");
    d.Post();
    EXPECT_EQ(exported(TDBGridEhExportAsVCLDBIF(), grid, true).mid(12),
              hex("0100 05 03000000 e0e1e2 00"));
}

// Every damaged case must throw; reaching ADD_FAILURE means it was parsed. Both expected messages
// share one template, and a case's message field only picks the header wording for "ReadPrefix"
// and the value wording otherwise.
TEST(InterchangeReader, DamagedDataIsRefusedWhole) {
    const QByteArray good = hex("5643 4c44 4249 46 01 02000000 0100 0100 03 07000000 05 02000000 "
                                "6162 00");
    // The good bytes parse to two cells, the base that most damaged cases are cut or extended
    // from.
    EXPECT_EQ(ParseVCLDBIF(good).Cells.size(), 2u);
    // The foreign-signature case swaps the first seven bytes for another seven-character text,
    // which marks them as the signature. The other cases shorten, lengthen or append to good, or
    // set a count or length past the data, so that each trips either the header reader or the cell
    // reader.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"foreign signature", QByteArray("VCLDBIX").append(good.mid(7)), "ReadPrefix"},
        {"header cut short", good.left(11), "ReadPrefix"},
        {"column count beyond the data", hex("5643 4c44 4249 46 01 ffffff7f 0100"), "ReadPrefix"},
        {"negative column count", hex("5643 4c44 4249 46 01 ffffffff 00"), "ReadPrefix"},
        {"column name without its end", hex("5643 4c44 4249 46 01 01000000 01 41"), "ReadPrefix"},
        {"unknown tag", hex("5643 4c44 4249 46 01 01000000 0100 07 00"), "ReadDataCell"},
        {"text longer than the data", hex("5643 4c44 4249 46 01 01000000 0100 05 ff000000 61 00"),
         "ReadDataCell"},
        {"negative text length", hex("5643 4c44 4249 46 01 01000000 0100 05 feffffff 00"),
         "ReadDataCell"},
        {"integer cut short", hex("5643 4c44 4249 46 01 01000000 0100 03 0700"), "ReadDataCell"},
        {"no end tag", good.left(good.size() - 1), "ReadDataCell"},
        {"bytes after the end", QByteArray(good).append('x'), "ReadDataCell"},
        {"half a record", hex("5643 4c44 4249 46 01 02000000 0100 0100 03 07000000 00"),
         "ReadDataCell"},
        {"cells without columns", hex("5643 4c44 4249 46 01 00000000 02 00"), "ReadDataCell"},
    };
    for (const auto& c : cases) {
        try {
            ParseVCLDBIF(c.bytes);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, QStringLiteral("Дані таблиці для вставлення пошкоджені: %1. "
                                                "Дані не змінено.")
                                     .arg(QLatin1String(c.message) == "ReadPrefix"
                                              ? QStringLiteral("неправильний заголовок")
                                              : QStringLiteral("неправильні значення")))
                << c.what;
        }
    }
}

// ---- import -------------------------------------------------------------------------------------

TEST_F(GridTest, TextReaderSplitsCellsAndLines) {
    // Each expected string is the first record, then ";", then the second, with cells joined by
    // "|". The records start as 1|1|1 and 2|2|2, so a cell still showing its digit was not
    // written. Worked: "a\t\tc" empties B, but "a\t\r\nb" leaves B at 1, because an empty cell
    // after a trailing tab writes nothing; "\r\nb\tq" skips record 1 and fills record 2; "x\ny\tz"
    // keeps the LF inside the first cell.
    const struct {
        const char* input;
        const char* expected; // the three columns of the first two records
    } cases[] = {
        {"a\t\tc\r\n", "a||c;2|2|2"},
        {"a\t\r\nb", "a|1|1;b|2|2"},
        {"\r\nb\tq", "1|1|1;b|q|2"},
        {"x\ny\tz", "x\ny|z|1;2|2|2"},
        // quoted cells keep their tabs, line breaks and doubled quotes
        {"\"a\tb\"\tc", "a\tb|c|1;2|2|2"},
        {"\"p\r\nq\"\r\nr", "p\r\nq|1|1;r|2|2"},
        {"\"a\rb\"\t\"\"\"\"", "a\rb|\"|1;2|2|2"},
        {"\"\"\t\"\t\"", "|\t|1;2|2|2"},
        // a quote that does not close the cell is text like any other
        {"\"x\"y\t\"z", "\"x\"y|\"z|1;2|2|2"},
        {"a\"b\"\t\"\r\n\"", "a\"b\"|\r\n|1;2|2|2"},
    };
    for (const auto& c : cases) {
        TMemDataSet d{nullptr};
        d.GetFieldDefs()->Add("A", ftString, 10);
        d.GetFieldDefs()->Add("B", ftString, 10);
        d.GetFieldDefs()->Add("C", ftString, 10);
        d.Open();
        d.AppendRecord({"1", "1", "1"});
        d.AppendRecord({"2", "2", "2"});
        d.First();
        grid->GetColumns()->Clear();
        AddColumns({"A", "B", "C"});
        // Appending is forbidden, so the reader can only overwrite the two existing records, and
        // lines beyond them are dropped.
        grid->SetAllowedOperations(AllDBGridEhOperations -
                                   TDBGridEhAllowedOperations{alopAppendEh});
        Show(&d);
        importBytes(TDBGridEhImportAsText(), grid, QByteArray(c.input));
        QStringList rows = dump(&d);
        EXPECT_EQ(rows.join(u';'), QString::fromUtf8(c.expected)) << c.input;
        // d is local to the pass, so the grid lets go of it before it is destroyed.
        source->SetDataSet(nullptr);
    }
}

// ParseCSV takes the separator as an argument. Worked: a final line break starts no extra record
// ("a";"b" then CR LF gives only a|b), an LF alone ends a record like CR LF, a blank line gives a
// record whose cells join to nothing (a//b), and unquoted cells keep their commas and dots as
// written.
TEST(CsvReader, SplitsQuotedAndPlainCellsIntoRecords) {
    const struct {
        const char* input;
        const char* expected; // records joined by "/", cells by "|"
    } cases[] = {
        {"\"a\";\"b\"\r\n\"c\";\"d\"", "a|b/c|d"},
        {"\"a\";\"b\"\r\n", "a|b"},
        {"\"x\"\"y\";\"1;2\";\"p\r\nq\"", "x\"y|1;2|p\r\nq"},
        {"a;b\nc;;\n", "a|b/c||"},
        {"\"\";\"\"", "|"},
        {"a\r\n\r\nb", "a//b"},
        {"O'Brien;-1,25;15.03.2023", "O'Brien|-1,25|15.03.2023"},
    };
    for (const auto& c : cases) {
        QStringList records;
        for (const QStringList& r : ParseCSV(QByteArray(c.input), u';'))
            records << r.join(u'|');
        EXPECT_EQ(records.join(u'/'), QString::fromLatin1(c.expected)) << c.input;
    }
}

// Damaged input of any reader is refused whole, with the reader's message, before a field
// changes: no cell of the good first record is written either.
TEST_F(ImpExpTest, DamagedInputIsRefusedBeforeAnythingChanges) {
    using TImport = std::function<void(const QByteArray&)>;
    // Each reader is wrapped to one signature so a single table can pair inputs with readers. The
    // expected messages are whole strings because the check compares the message exactly.
    const TImport text = [&](const QByteArray& B) {
        importBytes(TDBGridEhImportAsText(), grid, B);
    };
    const TImport csv = [&](const QByteArray& B) { importBytes(TDBGridEhImportAsCSV(), grid, B); };
    const TImport interchange = [&](const QByteArray& B) {
        importBytes(TDBGridEhImportAsVCLDBIF(), grid, B);
    };
    const char* textError =
        "Текст для вставлення має неправильний формат: символ CR без LF. Дані не змінено.";
    const char* csvError = "Дані CSV для вставлення мають неправильний формат: лапки не закриті "
                           "або після закривальних лапок стоїть текст. Дані не змінено.";
    const struct {
        const char* what;
        TImport import;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"text with a lone CR", text, QByteArray("X\tY\r\nZ\r"), textError},
        {"text with a CR inside", text, QByteArray("X\r\nY\rZ"), textError},
        {"text with a CR after a quoted cell", text, QByteArray("\"X\"\r\n\"Y\"\rZ"), textError},
        {"CSV with an open quote", csv, QByteArray("\"X\";\"Y\"\r\n\"Z;"), csvError},
        {"CSV with text after a quote", csv, QByteArray("\"X\"\r\n\"Y\"Z"), csvError},
        {"interchange cell beyond the data", interchange,
         hex("5643 4c44 4249 46 01 01000000 0100 05 01000000 58 05 09000000 41 00"),
         "Дані таблиці для вставлення пошкоджені: неправильні значення. Дані не змінено."},
        {"not interchange data at all", interchange, QByteArray("X\tY"),
         "Дані таблиці для вставлення пошкоджені: неправильний заголовок. Дані не змінено."},
    };
    // before is taken once; every case must leave the same dump and the data set in browse state,
    // so a refusal never leaves a record half-edited.
    const QStringList before = dump(&ds);
    for (const auto& c : cases) {
        // dump leaves ds at its end, so the current record goes back to the first one, the record
        // the good opening line of each input would overwrite.
        ds.First();
        try {
            c.import(c.bytes);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, QString::fromUtf8(c.message)) << c.what;
        }
        EXPECT_EQ(dump(&ds), before) << c.what;
        EXPECT_EQ(ds.GetState(), dsBrowse) << c.what;
    }
}

TEST_F(GridTest, PasteWithoutSelectionOverwritesDownwardsThenAppends) {
    // Record 3 and column V are current, and six lines come in: 30, 40 and 50 replace V of records
    // 3 to 5, records 1 and 2 stay. With alopAppendEh the remaining 60, 70 and 80 become new
    // records with only V set and N null; without it they are dropped.
    for (bool append : {true, false}) {
        TMemDataSet d{nullptr};
        FillNumbers(&d, 5);
        grid->GetColumns()->Clear();
        AddColumns({"N", "V"});
        grid->SetAllowedOperations(append ? AllDBGridEhOperations
                                          : AllDBGridEhOperations -
                                                TDBGridEhAllowedOperations{alopAppendEh});
        Show(&d);
        d.SetRecNo(3);
        // Index 1 is column V, so the single-cell lines land there rather than in N.
        grid->SetSelectedIndex(1);
        importBytes(TDBGridEhImportAsText(), grid, QByteArray("30\r\n40\r\n50\r\n60\r\n70\r\n80"));
        QStringList expected{"000001|1", "000002|2", "000003|30", "000004|40", "000005|50"};
        if (append)
            expected << "<null>|60"
                     << "<null>|70"
                     << "<null>|80";
        EXPECT_EQ(dump(&d), expected) << (append ? "appending" : "no appending");
        source->SetDataSet(nullptr);
    }
}

// K holds a key whose pick list shows a word. Worked: "жіноча" matches "Жіноча" despite its case
// and stores Ж; "інша" matches nothing and leaves K null; "Чоловіча" stores Ч. V's "abc" and "def"
// fail conversion, so V keeps 0 and 1, and the last line sets 5.
TEST_F(GridTest, KeyPickListAndConversionErrors) {
    TMemDataSet d{nullptr};
    d.GetFieldDefs()->Add("K", ftString, 2);
    d.GetFieldDefs()->Add("V", ftInteger);
    d.Open();
    for (int i = 0; i < 3; ++i)
        d.AppendRecord({"x", i});
    d.First();
    AddColumns({"K", "V"});
    Column(0)->GetPickList()->SetText("Чоловіча\nЖіноча");
    Column(0)->GetKeyList()->SetText("Ч\nЖ");
    grid->SetAllowedOperations(AllDBGridEhOperations - TDBGridEhAllowedOperations{alopAppendEh});
    Show(&d);
    TScriptedInteraction dialogs;
    TUserInteractionSwap swap(&dialogs);
    // mrAll answers the first conversion question, for "abc"; the check below shows that "def"
    // raises no second one.
    dialogs.Answer(mrAll);
    importBytes(TDBGridEhImportAsText(), grid,
                QByteArray(ToCodePage("жіноча\tabc\r\nінша\tdef\r\nЧоловіча\t5")));
    EXPECT_EQ(dump(&d), (QStringList{"Ж|0", "<null>|1", "Ч|5"}));
    ASSERT_EQ(dialogs.Asked.size(), 1u) << "All answers every later question";
    EXPECT_TRUE(dialogs.Last().Text.startsWith(QString::fromUtf8(SImportValueError)));
    EXPECT_TRUE(dialogs.Last().Text.contains("abc"));
    EXPECT_TRUE(dialogs.Last().Text.endsWith(QString::fromUtf8(SImportIgnoreQuestion)));
    EXPECT_EQ(dialogs.Last().Type, mtError);
    EXPECT_EQ(dialogs.Last().Buttons, (std::vector<TMsgDlgBtn>{mbYes, mbNo, mbAll}));
}

// The first line overwrites the existing record with b|2. The second appends a record, and its
// "zz" fails conversion; No aborts with EAbort, the appended record is cancelled and the third
// line is never written.
TEST_F(GridTest, NoInTheErrorQuestionCancelsTheHalfWrittenRecord) {
    TMemDataSet d{nullptr};
    d.GetFieldDefs()->Add("S", ftString, 5);
    d.GetFieldDefs()->Add("V", ftInteger);
    d.Open();
    d.AppendRecord({"a", 1});
    d.First();
    AddColumns({"S", "V"});
    Show(&d);
    TScriptedInteraction dialogs;
    TUserInteractionSwap swap(&dialogs);
    dialogs.Answer(mrNo);
    EXPECT_THROW(importBytes(TDBGridEhImportAsText(), grid, QByteArray("b\t2\r\nc\tzz\r\nd\t4")),
                 EAbort);
    EXPECT_EQ(dump(&d), QStringList{"b|2"}) << "the first line overwrote, the appended record went";
    EXPECT_EQ(d.GetState(), dsBrowse);
}

TEST_F(GridTest, LookupColumnTakesTheExactNameBeforeAPrefix) {
    TMemDataSet list{nullptr};
    list.GetFieldDefs()->Add("ID", ftInteger);
    list.GetFieldDefs()->Add("NAME", ftString, 20);
    list.Open();
    list.AppendRecord({1, "Ковальчук"});
    list.AppendRecord({2, "Коваль"});
    list.AppendRecord({3, "Петренко"});
    TMemDataSet d{nullptr};
    // The fields are created before Open, so the data set has exactly these two, REF holding data
    // and REFNAME looked up through it; all three records start at REF 3.
    auto* ref = new TIntegerField(&d);
    ref->SetFieldName("REF");
    ref->SetDataSet(&d);
    auto* look = new TStringField(&d);
    look->SetFieldName("REFNAME");
    look->SetSize(20);
    look->SetFieldKind(fkLookup);
    look->SetKeyFields("REF");
    look->SetLookupDataSet(&list);
    look->SetLookupKeyFields("ID");
    look->SetLookupResultField("NAME");
    look->SetDataSet(&d);
    d.Open();
    for (int i = 0; i < 3; ++i)
        d.AppendRecord({3});
    d.First();
    AddColumns({"REFNAME"});
    grid->SetAllowedOperations(AllDBGridEhOperations - TDBGridEhAllowedOperations{alopAppendEh});
    Show(&d);
    // Worked against the list: "коваль" equals Коваль apart from case and gives 2, although it is
    // also a prefix of Ковальчук; "Ковальч" is only a prefix of Ковальчук and gives 1; "немає"
    // matches nothing and REF keeps 3.
    importBytes(TDBGridEhImportAsText(), grid, ToCodePage("коваль\r\nКовальч\r\nнемає"));
    QStringList refs;
    for (d.First(); !d.GetEof(); d.Next())
        refs << d.FieldByName("REF")->GetAsString();
    EXPECT_EQ(refs, (QStringList{"2", "1", "3"}));
}

namespace {

// The cells of the tables in unrtf's HTML, row by row: tags dropped, entities decoded, runs of
// white space (a tab comes out as blanks and a line break) as one blank.
QList<QStringList> htmlTableCells(const QString& Html) {
    // Strips one cell's HTML down to the text it shows, for comparison with the grid's simplified
    // display texts.
    auto plain = [](QString S) {
        S.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        QRegularExpression entity(QStringLiteral("&#(\\d+);"));
        // The entity is matched again from the start after every replacement, because each
        // replacement shortens the string and moves later positions.
        for (auto m = entity.match(S); m.hasMatch(); m = entity.match(S))
            S.replace(m.capturedStart(), m.capturedLength(), QChar(m.captured(1).toInt()));
        // &amp; is decoded last, so an escaped "&amp;quot;" ends as the text "&quot;" and not as a
        // quote.
        S.replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&nbsp;"), QStringLiteral(" "))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        return S.simplified();
    };
    QList<QStringList> rows;
    // Element 0 of each split is the text before the first row or cell, so both loops start at 1.
    const QStringList trs = Html.split(QStringLiteral("<tr>"));
    for (qsizetype r = 1; r < trs.size(); ++r) {
        QStringList cells;
        const QStringList tds = trs[r].split(QStringLiteral("<td>"));
        for (qsizetype c = 1; c < tds.size(); ++c)
            cells << plain(tds[c]);
        rows << cells;
    }
    return rows;
}

} // namespace

// ---- the clipboard ------------------------------------------------------------------------------

TEST_F(ImpExpTest, CopyLeavesFourFormatsAndPastePrefersTheInterchangeData) {
    // NAME and NOTE of all three records.
    Rect(0, 1, 1, 3);
    GridCopyToClipboard(grid, false);
    TClipboard* cb = Clipboard();
    for (uint16_t f : {uint16_t(CF_TEXT), CF_CSV(), CF_RICH_TEXT_FORMAT(), CF_VCLDBIF()})
        EXPECT_TRUE(cb->HasFormat(f)) << GetClipboardFormatName(f).toStdString();
    const QString text = cb->GetAsText();
    // The text format has no trailing line break and no zero character, while the CSV and RTF
    // handles below end with a zero byte.
    EXPECT_FALSE(text.endsWith("\r\n"));
    EXPECT_FALSE(text.contains(QChar(0)));
    EXPECT_TRUE(cb->GetAsHandle(CF_CSV()).endsWith('\0'));
    EXPECT_TRUE(cb->GetAsHandle(CF_RICH_TEXT_FORMAT()).endsWith(QByteArray("}\0", 2)));

    // the interchange data wins over the text beside it
    cb->Open();
    cb->SetAsHandle(CF_TEXT, ToCodePage("не те\tзовсім"));
    cb->SetAsHandle(CF_VCLDBIF(), hex("5643 4c44 4249 46 01 01000000 0100 05 03000000 e0e1e2 00"));
    cb->Close();
    GridPasteFromClipboard(target, false);
    EXPECT_EQ(dump(&copyTo), (QStringList{"абв|<null>|<null>|<null>|<null>"}));

    // text from elsewhere, ended by a zero byte with more behind it
    cb->Open();
    // The explicit length keeps exactly "x\ty"; the zero byte and "junk" follow. Only x and y
    // arrive, so reading stops at the zero byte.
    cb->SetAsHandle(CF_TEXT, QByteArray("x\ty", 3).append('\0').append("junk"));
    cb->Close();
    GridPasteFromClipboard(target, false);
    EXPECT_EQ(dump(&copyTo), (QStringList{"x|y|<null>|<null>|<null>"}));
}

// Copy everything, keep one format on the clipboard, paste into the empty grid: every cell comes
// back, Cyrillic, quotes, apostrophes, separators, tabs, line breaks, braces, nulls, numbers and
// dates included.
TEST_F(ImpExpTest, CopyAndPasteRoundTripsThroughEachFormat) {
    // Without titles the copied data holds records only, so no title line is pasted as a record.
    grid->SetOptions(grid->GetOptions() - TDBGridOptions{dgTitles});
    TClipboard* cb = Clipboard();
    for (uint16_t format : {CF_VCLDBIF(), CF_CSV(), uint16_t(CF_TEXT)}) {
        const std::string name = GetClipboardFormatName(format).toStdString();
        // copyTo is emptied before each format; Delete leaves the next record current, so deleting
        // until IsEmpty clears it.
        for (copyTo.First(); !copyTo.IsEmpty();)
            copyTo.Delete();
        grid->GetSelection()->SelectAll();
        GridCopyToClipboard(grid, false);
        const QByteArray bytes = cb->GetAsHandle(format);
        // Clearing and putting back the one chosen format keeps paste from falling back to the
        // interchange data; the assertion checks that this worked.
        cb->Clear();
        cb->SetAsHandle(format, bytes);
        ASSERT_EQ(cb->HasFormat(CF_VCLDBIF()), format == CF_VCLDBIF()) << name;
        GridPasteFromClipboard(target, false);
        EXPECT_EQ(dump(&copyTo), dump(&ds)) << name;
    }
}

// A memo field takes the pasted text whole in every clipboard format, although the cell editor
// does not edit it: line breaks (CR LF, LF alone), tabs and quotes included, each record in a
// record of its own with the number beside it in its own column. A cut moves it.
TEST_F(ImpExpTest, PasteAndCutCarryMemoText) {
    // NOTE is a memo between two integers, so a misplaced line break or tab in the pasted text
    // would show up as a wrong value in DAYS or an extra record.
    auto define = [](TMemDataSet* D) {
        D->GetFieldDefs()->Add("N", ftInteger);
        D->GetFieldDefs()->Add("NOTE", ftMemo);
        D->GetFieldDefs()->Add("DAYS", ftInteger);
        D->Open();
    };
    TMemDataSet from{nullptr}, to{nullptr};
    define(&from);
    define(&to);
    const char* notes[] = {
        "Переведена до відділу кадрів\nнаказ № 12",
        "перший\r\nдругий",
        "рядок\nще рядок\n",
        "колонка\tколонка",
        "\"Лапки\" на початку",
        "\"",
        "\r\n",
        "\t",
        "усе разом: \"а\"\tб\r\nв\nг\"",
        "Відпустка без збереження",
    };
    int n = 0;
    for (const char* note : notes)
        from.AppendRecord({++n, QString::fromUtf8(note), n * 10});
    // The last record has a null memo and a null DAYS, as the cleared expectation below repeats.
    from.AppendRecord({++n, Null(), Null()});
    for (TDBGridEh* g : {grid, target}) {
        g->GetColumns()->Clear();
        for (const char* f : {"N", "NOTE", "DAYS"})
            g->GetColumns()->Add()->SetFieldName(f);
    }
    grid->GetDataSource()->SetDataSet(&from);
    target->GetDataSource()->SetDataSet(&to);
    grid->SetOptions(grid->GetOptions() - TDBGridOptions{dgTitles});
    // Confirms NOTE cannot be edited in place, so the paste fills a field its column editor
    // cannot.
    ASSERT_FALSE(target->GetColumns()->GetItems(1)->CanModify(false)) << "no in-place editing";
    for (uint16_t format : {CF_VCLDBIF(), CF_CSV(), uint16_t(CF_TEXT)}) {
        SCOPED_TRACE(GetClipboardFormatName(format).toStdString());
        for (to.First(); !to.IsEmpty();)
            to.Delete();
        grid->GetSelection()->SelectAll();
        GridCopyToClipboard(grid, false);
        const QByteArray bytes = Clipboard()->GetAsHandle(format);
        Clipboard()->Clear();
        Clipboard()->SetAsHandle(format, bytes);
        GridPasteFromClipboard(target, false);
        // No question means no conversion error came from the memo text. The streamed message is
        // evaluated only when the check fails, so Last() is read only when something was asked.
        EXPECT_TRUE(dialogs.Asked.empty())
            << (dialogs.Asked.empty() ? std::string() : dialogs.Last().Text.toStdString());
        EXPECT_EQ(dump(&to), dump(&from));
    }
    // a cut of the memo column leaves it empty, its text on the clipboard
    grid->GetSelection()->GetColumns()->Select(grid->GetColumns()->GetItems(1), false);
    dialogs.Answer(mrOk);
    GridCutToClipboard(grid, false);
    EXPECT_TRUE(Clipboard()->GetAsText().contains(QStringLiteral("Відпустка")));
    // The cut can leave the last cleared record in edit state, so it is posted before the dump.
    if (from.GetState() == dsEdit) from.Post();
    QStringList cleared;
    // The expected table: every NOTE null, DAYS kept as i × 10 except the last record, whose DAYS
    // was null from the start.
    for (int i = 1; i <= n; ++i)
        cleared << QStringLiteral("%1|<null>|%2")
                       .arg(i)
                       .arg(i < n ? QString::number(i * 10) : "<null>");
    EXPECT_EQ(dump(&from), cleared);

    // a picture's cell goes out as its mark: text pasted over it leaves the picture's bytes alone
    TMemDataSet pictures{nullptr};
    pictures.GetFieldDefs()->Add("PIC", ftBlob);
    pictures.Open();
    pictures.Append();
    static_cast<TBlobField*>(pictures.FieldByName("PIC"))->SetAsBytes(QByteArray("\x89PNG", 4));
    pictures.Post();
    target->GetColumns()->Clear();
    target->GetColumns()->Add()->SetFieldName("PIC");
    target->GetDataSource()->SetDataSet(&pictures);
    target->SetAllowedOperations(AllDBGridEhOperations - TDBGridEhAllowedOperations{alopAppendEh});
    pictures.First();
    // "(BLOB)" is the text the picture cell goes out as; pasting it back must not replace the
    // stored bytes.
    importBytes(TDBGridEhImportAsText(), target, QByteArray("(BLOB)"));
    EXPECT_EQ(static_cast<TBlobField*>(pictures.FieldByName("PIC"))->GetAsBytes(),
              QByteArray("\x89PNG", 4));
    EXPECT_EQ(pictures.GetState(), dsBrowse);
    // from, to and pictures are destroyed when the test ends, so both grids go back to the
    // fixture's data sets first.
    target->GetDataSource()->SetDataSet(&copyTo);
    grid->GetDataSource()->SetDataSet(&ds);
}

namespace {

// CSV as Python's csv module reads it (the separator ";", Windows-1251), row by row; Rewritten
// gets the rows after the first written back by that module with its own quoting (only where
// needed) and LF line ends.
QList<QStringList> pythonCsvRows(const QByteArray& Csv, QByteArray* Rewritten = nullptr) {
    // The script gets the two paths as argv[1] and argv[2] and prints every row as JSON, which is
    // parsed back here. newline='' keeps line breaks inside quoted cells as they are. rows[1:]
    // writes back everything after the title row.
    QTemporaryDir dir;
    const QString in = dir.filePath("grid.csv"), out = dir.filePath("again.csv");
    QFile f(in);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Csv);
    f.close();
    const TProgramRun py =
        RunProgram("/usr/bin/python3",
                   {"-c",
                    "import csv,json,sys\n"
                    "rows = list(csv.reader(open(sys.argv[1], encoding='cp1251', newline=''), "
                    "delimiter=';'))\n"
                    "print(json.dumps(rows))\n"
                    "with open(sys.argv[2], 'w', encoding='cp1251', newline='') as f:\n"
                    "    csv.writer(f, delimiter=';', lineterminator='\\n').writerows(rows[1:])\n",
                    in, out});
    // EXPECT rather than ASSERT, since the function returns a value; a failed run gives an empty
    // list, which then fails the caller's comparison.
    EXPECT_TRUE(py.Finished);
    EXPECT_EQ(py.ExitCode, 0) << py.Err.toStdString();
    QList<QStringList> rows;
    for (const auto& row : QJsonDocument::fromJson(py.Out).array()) {
        QStringList cells;
        for (const auto& cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    if (Rewritten) {
        QFile again(out);
        EXPECT_TRUE(again.open(QIODevice::ReadOnly));
        *Rewritten = again.readAll();
    }
    return rows;
}

// The display texts of a grid's visible columns over every record, the captions first.
QList<QStringList> shownCells(TCustomDBGridEh* Grid, TDataSet* Ds) {
    QList<QStringList> rows;
    QStringList titles;
    TColumnsEhList* cols = Grid->GetVisibleColumns();
    for (int c = 0; c < cols->Count(); ++c)
        titles << cols->GetColumn(c)->GetTitle()->GetCaption();
    rows << titles;
    for (Ds->First(); !Ds->GetEof(); Ds->Next()) {
        QStringList cells;
        for (int c = 0; c < cols->Count(); ++c)
            cells << cols->GetColumn(c)->GetDisplayText();
        rows << cells;
    }
    return rows;
}

} // namespace

// Python reads the CSV copy cell for cell; what Python writes (quoting only where it must) is
// read back by the CSV import into the same values.
TEST_F(ImpExpTest, CsvReadAndWrittenByPythonGivesTheSameCells) {
    // The CSV handle ends with a zero byte, which is chopped before Python reads the file.
    grid->GetSelection()->SelectAll();
    GridCopyToClipboard(grid, false);
    QByteArray csv = Clipboard()->GetAsHandle(CF_CSV());
    ASSERT_TRUE(csv.endsWith('\0'));
    csv.chop(1);
    QByteArray again;
    EXPECT_EQ(pythonCsvRows(csv, &again), shownCells(grid, &ds));
    // The third record's NAME contains the separator, so Python's own writer must quote it.
    EXPECT_TRUE(again.contains("\"O'Brien; \xaf\xe6\xe0\xea\""))
        << "a cell with the separator is quoted";
    // Python's rewrite has no title row and ends lines with LF alone, and the CSV import still
    // fills copyTo with the source's values.
    importBytes(TDBGridEhImportAsCSV(), target, again);
    EXPECT_EQ(dump(&copyTo), dump(&ds));
}

// The card list's grid over generated employees (Cyrillic names with apostrophes, dates, empty
// dismissal dates, the "Всього" footer with the record count) exported whole: the CSV read by
// Python and the RTF read by unrtf give the cells the grid shows; copied and pasted into an
// empty card list it gives the same employees.
TEST(GeneratedEmployees, ExportAsAUserWouldReadItAndPasteIntoAnotherList) {
    // A list of 150 generated employees.
    std::unique_ptr<TCardListForm> list(MakeCardList(150));
    TDBGridEh* grid = list->Grid;
    list->Show();
    QList<QStringList> expected = shownCells(grid, list->Employees);
    // The footer row has one cell per column, empty except the static caption and the record
    // count.
    QStringList footer(expected[0].size(), QString());
    footer[0] = QStringLiteral("Всього");
    footer[1] = QStringLiteral("150");
    expected << footer;

    TMemoryStream csv;
    ExportGridToStream<TDBGridEhExportAsCSV>(grid, &csv, true);
    // The CSV export holds the title row, every record and the footer row.
    EXPECT_EQ(pythonCsvRows(csv.GetBytes()), expected);

    const QString unrtf = QStandardPaths::findExecutable("unrtf");
    // The RTF check runs only when unrtf is found.
    if (!unrtf.isEmpty()) {
        TMemoryStream rtf;
        ExportGridToStream<TDBGridEhExportAsRTF>(grid, &rtf, true);
        QTemporaryDir dir;
        QFile f(dir.filePath("list.rtf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(rtf.GetBytes());
        f.close();
        const TProgramRun p = RunProgram(unrtf, {"--html", f.fileName()});
        ASSERT_TRUE(p.Finished);
        // The expected cells are simplified because htmlTableCells collapses white space the same
        // way.
        QList<QStringList> simplified;
        for (const QStringList& row : std::as_const(expected)) {
            QStringList cells;
            for (const QString& c : row)
                cells << c.simplified();
            simplified << cells;
        }
        EXPECT_EQ(htmlTableCells(QString::fromUtf8(p.Out)), simplified);
    }

    TScriptedInteraction dialogs;
    TUserInteractionSwap swap(&dialogs);
    // A fresh clipboard is swapped in and the previous one is restored right after the paste.
    TClipboard* previous = SetClipboard(new TClipboard);
    std::unique_ptr<TCardListForm> empty(MakeCardList(0));
    empty->Show();
    grid->GetSelection()->SelectAll();
    GridCopyToClipboard(grid, false);
    GridPasteFromClipboard(empty->Grid, true); // from the first column, whatever is frozen
    delete SetClipboard(previous);
    // The streamed message is evaluated only on failure, so Last() is read only when a question
    // was actually asked.
    EXPECT_TRUE(dialogs.Asked.empty()) << dialogs.Last().Text.toStdString();
    QList<QStringList> pasted = shownCells(empty->Grid, empty->Employees);
    // shownCells gives captions and records only, so the expectation drops its footer row.
    EXPECT_EQ(pasted, expected.mid(0, expected.size() - 1));
}

// ---- deleting -----------------------------------------------------------------------------------

TEST_F(SelectionFixture, DeleteAsksByTheKindOfSelectionAndCancelChangesNothing) {
    // Each case clears the selection, makes one kind of selection and answers Cancel; the
    // question's text follows the kind (one marked record, several, a rectangle of cells, a
    // column, everything), and nothing may change.
    TScriptedInteraction dialogs;
    TUserInteractionSwap swap(&dialogs);
    const struct {
        std::function<void()> select;
        const char* question;
    } cases[] = {
        {[&] { Mark(4); }, "Delete record?"},
        {[&] {
             Mark(4);
             Mark(5);
             Mark(9);
         },
         "Delete all selected records?"},
        {[&] { Rect(0, 2, 1, 3); }, "Clear selected cells?"},
        {[&] { Sel()->GetColumns()->Select(Column(1), false); }, "Clear selected cells?"},
        {[&] { Sel()->SelectAll(); }, "Delete all records?"},
    };
    const QStringList before = dump(&ds);
    for (const auto& c : cases) {
        Sel()->Clear();
        c.select();
        dialogs.Answer(mrCancel);
        GridDeleteSelection(grid, false);
        EXPECT_EQ(dialogs.Last().Text, QString::fromLatin1(c.question));
        EXPECT_EQ(dialogs.Last().Type, mtConfirmation);
        EXPECT_EQ(dump(&ds), before) << c.question;
    }
}

TEST_F(SelectionFixture, DeleteRemovesMarkedRecordsOrClearsSelectedCells) {
    // Without dgConfirmDelete no question is asked, so no answer is scripted.
    grid->SetOptions(grid->GetOptions() - TDBGridOptions{dgConfirmDelete});
    Mark(4);
    Mark(5);
    Mark(9);
    GridDeleteSelection(grid, false);
    // Three marked records are deleted and 27 remain; the marks go with them.
    EXPECT_EQ(ds.GetRecordCount(), 27);
    EXPECT_EQ(Rows()->Count(), 0);
    for (ds.First(); !ds.GetEof(); ds.Next())
        EXPECT_FALSE(QList<int>({4, 5, 9}).contains(ds.FieldByName("V")->GetAsInteger()));

    // columns: every record's selected cells go null, a read-only column stays
    Column(1)->SetReadOnly(true);
    // Both columns are selected, but Column(1) is read-only, so N empties in every record and V
    // keeps its values.
    Sel()->GetColumns()->Select(Column(0), false);
    Sel()->GetColumns()->Select(Column(1), true);
    GridDeleteSelection(grid, false);
    // Clearing cells can leave the last record in edit state, so it is posted before reading.
    if (ds.GetState() == dsEdit) ds.Post();
    for (ds.First(); !ds.GetEof(); ds.Next()) {
        EXPECT_TRUE(ds.FieldByName("N")->IsNull());
        EXPECT_FALSE(ds.FieldByName("V")->IsNull());
    }

    // everything
    GridDeleteSelection(grid, true);
    EXPECT_TRUE(ds.IsEmpty());
}

TEST_F(ImpExpTest, CutOfARectangleCopiesThenClearsAfterTheQuestion) {
    // Selects NAME and NOTE of the first two records; OK answers the clear question.
    Rect(0, 1, 1, 2);
    dialogs.Answer(mrOk);
    GridCutToClipboard(grid, false);
    EXPECT_EQ(dialogs.Last().Text, QStringLiteral("Clear selected cells?"));
    EXPECT_TRUE(Clipboard()->GetAsText().contains(QStringLiteral("Іваненко")));
    if (ds.GetState() == dsEdit) ds.Post();
    const QStringList rows = dump(&ds);
    // The selected cells go null, SUM and the other fields keep their values, and the third record
    // is untouched.
    EXPECT_TRUE(rows[0].startsWith("<null>|<null>|10|7|")) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].startsWith("<null>|<null>|5")) << rows[1].toStdString();
    EXPECT_TRUE(rows[2].startsWith("O'Brien")) << rows[2].toStdString();
}

TEST_F(ImpExpTest, EditActionsGoThroughTheClipboardCommands) {
    // Copy and paste only: cut is not in the set.
    grid->SetEditActions(TDBGridEhEditActions{geaCopyEh, geaPasteEh});
    grid->SetFocus();
    QApplication::processEvents();
    ASSERT_TRUE(grid->Focused());
    TEditCopy copy(nullptr);
    TEditCut cut(nullptr);
    // ExecuteAction gives false when there is nothing to copy, and UpdateAction gives false for
    // cut because geaCutEh is missing.
    EXPECT_FALSE(grid->ExecuteAction(&copy)) << "nothing selected";
    EXPECT_FALSE(grid->UpdateAction(&cut)) << "cutting is not among the grid's edit actions";
    // Selecting NAME in the first two records makes copy possible and enabled.
    Rect(0, 1, 0, 2);
    EXPECT_TRUE(grid->UpdateAction(&copy));
    EXPECT_TRUE(copy.GetEnabled());
    EXPECT_TRUE(grid->ExecuteAction(&copy));
    EXPECT_TRUE(Clipboard()->HasFormat(CF_VCLDBIF()));
}

// The grid's own clipboard keys: each runs its action only when EditActions hold it and the
// action is possible now (a selection to copy, a grid that may change).
TEST_F(ImpExpTest, ClipboardKeysRunTheActionsTheGridAllows) {
    using A = TDBGridEhEditActions;
    // name is written back into the first record before every case, and pasted is what the paste
    // keys should leave there.
    const QString name = QStringLiteral("Іваненко \"Малий\"");
    const QString pasted = QStringLiteral("Вставлено");
    struct Case {
        const char* what;
        WORD key;
        TShiftState shift;
        A actions;
        bool cell;     // the first record's NAME and NOTE cells selected first
        bool readOnly; // the grid read-only
        bool asks;     // a question comes (answered OK)
        bool copied;   // the interchange copy on the clipboard afterwards
        QString first; // the first record's NAME afterwards
        TGridSelectionKindEh selection;
    };
    const Case cases[] = {
        {"Ctrl+C copies",
         'C',
         {ssCtrl},
         A{geaCopyEh},
         true,
         false,
         false,
         true,
         name,
         gskRectangle},
        {"Ctrl+Insert copies",
         VK_INSERT,
         {ssCtrl},
         A{geaCopyEh},
         true,
         false,
         false,
         true,
         name,
         gskRectangle},
        {"Ctrl+C not allowed",
         'C',
         {ssCtrl},
         A{geaPasteEh},
         true,
         false,
         false,
         false,
         name,
         gskRectangle},
        {"Ctrl+C with nothing selected",
         'C',
         {ssCtrl},
         A{geaCopyEh},
         false,
         false,
         false,
         false,
         name,
         gskNone},
        // (a grid whose cells are typed into selects the current cell's text instead)
        {"Ctrl+A in a read-only grid selects all",
         'A',
         {ssCtrl},
         A{geaSelectAllEh},
         false,
         true,
         false,
         false,
         name,
         gskAll},
        {"Ctrl+A not allowed",
         'A',
         {ssCtrl},
         A{geaCopyEh},
         false,
         false,
         false,
         false,
         name,
         gskNone},
        {"Ctrl+V pastes",
         'V',
         {ssCtrl},
         A{geaPasteEh},
         false,
         false,
         false,
         false,
         pasted,
         gskNone},
        {"Shift+Insert pastes",
         VK_INSERT,
         {ssShift},
         A{geaPasteEh},
         false,
         false,
         false,
         false,
         pasted,
         gskNone},
        {"Ctrl+V where the grid takes no paste goes into the cell as typing",
         'V',
         {ssCtrl},
         A{geaCopyEh},
         false,
         false,
         false,
         false,
         pasted,
         gskNone},
        {"Ctrl+V into a read-only grid",
         'V',
         {ssCtrl},
         A{geaPasteEh},
         false,
         true,
         false,
         false,
         name,
         gskNone},
        {"Ctrl+X cuts",
         'X',
         {ssCtrl},
         A{geaCutEh},
         true,
         false,
         true,
         true,
         QString(),
         gskRectangle},
        {"Shift+Delete cuts",
         VK_DELETE,
         {ssShift},
         A{geaCutEh},
         true,
         false,
         true,
         true,
         QString(),
         gskRectangle},
        {"Ctrl+X not allowed",
         'X',
         {ssCtrl},
         A{geaCopyEh},
         true,
         false,
         false,
         false,
         name,
         gskRectangle},
        {"Shift+Delete in a read-only grid",
         VK_DELETE,
         {ssShift},
         A{geaCutEh},
         true,
         true,
         false,
         false,
         name,
         gskRectangle},
        {"Ctrl+Delete clears the selected cell",
         VK_DELETE,
         {ssCtrl},
         A{geaDeleteEh},
         true,
         false,
         true,
         false,
         QString(),
         gskRectangle},
    };
    // Each case restores the first NAME, clears the selection, makes column 0 current and sets the
    // case's actions and read-only state before its key.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ds.First();
        ds.Edit();
        ds.FieldByName("NAME")->SetAsString(name);
        ds.Post();
        // The grid is made writable first, then set to the case's state after the selection and
        // actions are reset.
        grid->SetReadOnly(false);
        grid->GetSelection()->Clear();
        grid->SetSelectedIndex(0);
        grid->SetEditActions(c.actions);
        grid->SetReadOnly(c.readOnly);
        // The text put here is what the paste keys write into the first NAME cell, giving pasted
        // as their expected value.
        Clipboard()->SetAsText(pasted);
        if (c.cell) Rect(0, 1, 1, 1);
        if (c.asks) dialogs.Answer(mrOk);
        const size_t asked = dialogs.Asked.size();
        // The key goes to KeyDown through a mutable copy, so the const case table is left alone.
        WORD key = c.key;
        grid->KeyDown(key, c.shift);
        // A paste, cut or clear can leave the record in edit state, so it is posted before the
        // checks.
        if (ds.GetState() != dsBrowse) ds.Post();
        EXPECT_EQ(dialogs.Asked.size() - asked, c.asks ? 1u : 0u);
        EXPECT_EQ(Clipboard()->HasFormat(CF_VCLDBIF()), c.copied);
        ds.First();
        EXPECT_EQ(ds.FieldByName("NAME")->GetAsString(), c.first);
        EXPECT_EQ(grid->GetSelection()->GetSelectionType(), c.selection);
        // No key may append: the table keeps its three records in every case.
        EXPECT_EQ(ds.RecordCount(), 3);
    }
}

// Frozen columns take part in a paste without a selection: the cells start at the current
// column, the first one of a freshly shown grid, not at the first scrolling column.
TEST_F(ImpExpTest, PasteWithoutSelectionStartsAtTheCurrentColumnOfFrozenColumns) {
    // The target gets two frozen columns and the paste action.
    target->SetFrozenCols(2);
    target->SetEditActions(TDBGridEhEditActions{geaPasteEh});
    QApplication::processEvents();
    ds.SetRecNo(3);
    // The whole third record, columns 0 to 4, is selected and copied.
    grid->GetSelection()->GetRect()->Select(0, ds.GetBookmark(), false);
    grid->GetSelection()->GetRect()->Select(4, ds.GetBookmark(), true);
    GridCopyToClipboard(grid, false);
    // Only the third record's row is expected in copyTo.
    const QStringList whole = dump(&ds).mid(2, 1);
    EXPECT_EQ(target->GetSelectedIndex(), 0) << "a fresh grid's current cell is its first column";
    GridPasteFromClipboard(target, false);
    if (copyTo.GetState() != dsBrowse) copyTo.Post();
    EXPECT_EQ(dump(&copyTo), whole);
    // from a frozen column chosen by the user, and from a scrolling one
    const struct {
        int col;
        const char* text;
    } cells[] = {{1, "x"}, {3, "7"}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.col);
        copyTo.First();
        target->SetSelectedIndex(c.col);
        EXPECT_EQ(target->GetSelectedIndex(), c.col);
        Clipboard()->SetAsText(QString::fromLatin1(c.text));
        GridPasteFromClipboard(target, false);
        if (copyTo.GetState() != dsBrowse) copyTo.Post();
        copyTo.First();
        EXPECT_EQ(copyTo.GetFields()->GetField(c.col)->GetAsString(), c.text);
    }
    // The pastes overwrote the single pasted record and added none.
    EXPECT_EQ(copyTo.RecordCount(), 1);
}

// ---- RTF ----------------------------------------------------------------------------------------

TEST_F(FooterExportTest, RtfTableHasItsHeaderCellsAndEscapes) {
    // 96 pixels at 96 pixels per inch is one inch, 1440 twips. \cellx gives each cell's right edge
    // from the row's start, so the second is 1440 + 1440 = 2880.
    grid->GetFont()->SetPixelsPerInch(96);
    Column(0)->SetWidth(96);
    Column(1)->SetWidth(96);
    ds.First();
    ds.Edit();
    // Braces and a backslash, which RTF must escape, giving " a\{b\}\\c".
    ds.FieldByName("NAME")->SetAsString("a{b}\\c");
    ds.Post();
    QByteArray rtf = exported(TDBGridEhExportAsRTF(), grid, true);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251"));
    EXPECT_TRUE(rtf.endsWith("}"));
    const QList<QByteArray> lines = rtf.split('\n');
    EXPECT_TRUE(
        lines[1].startsWith("{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;"));
    EXPECT_TRUE(lines[2].contains("\\fcharset204"));
    EXPECT_TRUE(rtf.contains("\\cellx1440\r\n")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\cellx2880\r\n"));
    EXPECT_TRUE(rtf.contains(" a\\{b\\}\\\\c\\cell}"));
    // Марія in Windows-1251
    EXPECT_TRUE(rtf.contains("\\'cc\\'e0\\'f0\\'b3\\'ff\\cell}"));
    // Escaped backslashes are removed before escaped braces: in "\\\\{" the brace is real, and
    // removing "\\{" first would wrongly take it away.
    int open = 0;
    for (char ch : rtf.replace("\\\\", "").replace("\\{", "").replace("\\}", ""))
        open += ch == '{' ? 1 : ch == '}' ? -1 : 0;
    EXPECT_EQ(open, 0) << "braces balance";
}

// With multi-title on, the caption parts before "|" are the upper title row and after it the
// lower, so "Підстава" sits over both columns.
TEST_F(GridTest, RtfMultiTitleSharesTheUpperCellWithoutABorderBetween) {
    TMemDataSet d{nullptr};
    d.GetFieldDefs()->Add("R", ftString, 10);
    d.GetFieldDefs()->Add("T", ftDate);
    d.Open();
    d.AppendRecord({"1", 45000.0});
    d.First();
    AddColumns({"R", "T"});
    Column(0)->GetTitle()->SetCaption("Підстава|№");
    Column(1)->GetTitle()->SetCaption("Підстава|Дата");
    grid->SetUseMultiTitle(true);
    Show(&d);
    const QString rtf = exportedText(TDBGridEhExportAsRTF(), grid, true);
    // The text before the first \trowd is the document's header, so four parts are the two title
    // rows and the one record.
    const QStringList rows = rtf.split("\\trowd");
    ASSERT_EQ(rows.size(), 4) << "two title rows and the record";
    // the upper row: the first cell has no right border, the second no left one
    const QString upper = rows[1];
    // cells[0] runs up to the first \cellx and carries the first cell's borders; cells[1] carries
    // the second's.
    const QStringList cells = upper.split("\\cellx");
    EXPECT_FALSE(cells[0].contains("\\clbrdrr"));
    EXPECT_FALSE(cells[1].contains("\\clbrdrl"));
    EXPECT_TRUE(upper.contains(QStringLiteral(" \\'cf\\'b3\\'e4\\'f1\\'f2\\'e0\\'e2\\'e0\\cell}")));
    EXPECT_TRUE(upper.contains(QStringLiteral("\\pard\\intbl{\\qc\\fs")));
    // The lower title row holds the first column's own caption part.
    EXPECT_TRUE(rows[2].contains(QStringLiteral(" \\'b9\\cell}")));
}

TEST_F(ImpExpTest, RtfReadByAnIndependentReader) {
    const QString unrtf = QStandardPaths::findExecutable("unrtf");
    if (unrtf.isEmpty()) GTEST_SKIP() << "unrtf is not installed (./test.sh installs it)";
    grid->GetSelection()->SelectAll();
    GridCopyToClipboard(grid, false);
    QByteArray rtf = Clipboard()->GetAsHandle(CF_RICH_TEXT_FORMAT());
    // The clipboard's zero byte is chopped so unrtf reads plain RTF.
    ASSERT_TRUE(rtf.endsWith('\0'));
    rtf.chop(1);
    QTemporaryDir dir;
    const QString path = dir.filePath("grid.rtf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(rtf);
    f.close();
    auto run = [&](const char* Mode) {
        const TProgramRun p = RunProgram(unrtf, {QString::fromLatin1(Mode), path}, {}, 30000);
        EXPECT_TRUE(p.Finished);
        EXPECT_EQ(p.ExitCode, 0) << p.Err.toStdString();
        return QString::fromUtf8(p.Out);
    };
    // every cell of the table as the grid shows it, the title row first
    QList<QStringList> expected{{"NAME", "NOTE", "SUM", "N", "D"}};
    for (ds.First(); !ds.GetEof(); ds.Next()) {
        QStringList cells;
        for (int c = 0; c < 5; ++c)
            cells << Column(c)->GetDisplayText().simplified();
        expected << cells;
    }
    const QString html = run("--html");
    EXPECT_EQ(htmlTableCells(html), expected) << html.toStdString();
    // All rows, titles included, are in a single table.
    EXPECT_EQ(html.count(QStringLiteral("<table")), 1);

    // The text rendering writes only the low byte of characters beyond Latin-1, so only the
    // Latin cells are read there: one line per row, a tab before each cell.
    const QStringList lines = run("--text").split(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("\tNAME\tNOTE\tSUM\tN\tD")));
    // The line holding the third record's NAME.
    const QString last = lines.filter(QStringLiteral("O'Brien; ")).value(0);
    EXPECT_TRUE(last.endsWith(QStringLiteral("} \\\t-1,25\t3\t16.03.2023"))) << last.toStdString();
}
