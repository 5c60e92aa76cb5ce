// Texts compiled for a build and records written from the bytes their copies share: a report
// built so gives the prepared-report file byte for byte as the same report built with every
// text read as it is written and every record written field by field, whatever its texts,
// formats, scripts and handlers do; and the small records a page keeps read as the bytes.
#include "FR_DBSet.h"
#include "MemDS.h"
#include "ReportTestSupport.h"

#include <functional>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

class CompiledTextsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        frGlobals().ShowMessage = [this](const QString& Text, const QString& Caption) {
            messages << Caption + u": "_s + Text;
        };
        report = new TfrReport(&owner);
        report->SetName(u"Kadry"_s);
        report->Pages.Add();
        page = report->Pages[0];
        page->ChangePaper(DMPAPER_USER, 1000, 600, poPortrait, -1);
        table = new TMemDataSet(&owner);
        table->GetFieldDefs()->Add(u"DEPT"_s, ftString, 40);
        table->GetFieldDefs()->Add(u"FIO"_s, ftString, 60);
        table->GetFieldDefs()->Add(u"OKLAD"_s, ftFloat);
        table->GetFieldDefs()->Add(u"HIRED"_s, ftDate);
        table->GetFieldDefs()->Add(u"N"_s, ftInteger);
        table->GetFieldDefs()->Add(u"OK"_s, ftBoolean);
        table->GetFieldDefs()->Add(u"SUMA"_s, ftBCD, 2);
        table->GetFieldDefs()->Add(u"WHEN"_s, ftDateTime);
        table->GetFieldDefs()->Add(u"K"_s, ftSmallint);
        table->Open();
        const QString fio[] = {u"Коваль Ганна"_s, u"  "_s,          u"Шевченко Іван\r\nмолодший"_s,
                               u"Бондар Олег"_s,  u"Бондар Олег"_s, u"Ткаченко Юлія € — № ✓ 𝄞"_s,
                               QString()};
        for (int i = 0; i < 7; ++i) {
            table->Append();
            table->FieldByName(u"DEPT"_s)->SetAsString(i < 3 ? u"Бухгалтерія"_s : u"Цех № 1"_s);
            if (!fio[i].isNull()) table->FieldByName(u"FIO"_s)->SetAsString(fio[i]);
            if (i != 4) table->FieldByName(u"OKLAD"_s)->SetAsFloat(i == 3 ? 0 : 1000.5 * i);
            if (i != 2) table->FieldByName(u"HIRED"_s)->SetAsDateTime(45000 + 31 * i);
            table->FieldByName(u"N"_s)->SetAsInteger(i - 2);
            table->FieldByName(u"OK"_s)->SetAsBoolean(i % 2 == 1);
            if (i != 5) table->FieldByName(u"SUMA"_s)->SetAsFloat(i == 1 ? 0 : 12345.67 * (i - 3));
            if (i != 6)
                table->FieldByName(u"WHEN"_s)->SetAsDateTime(45000 + i + (i % 3) * 0.25 +
                                                             (i == 4 ? 1e-9 : 0));
            table->FieldByName(u"K"_s)->SetAsInteger(i * 7 - 21);
            table->Post();
        }
        staff = new TfrDBDataSet(&owner);
        staff->SetName(u"Staff"_s);
        staff->SetDataSet(table);
    }
    void TearDown() override {
        frVariables().Clear();
        EngineTest::TearDown();
    }

    TfrBandView* band(int Type, int Top, int Height, const QString& Source = QString()) {
        TfrBandView* b = addBand(page, Type, Top, 300, Height, Source);
        b->Name = u"Band%1"_s.arg(Top);
        return b;
    }
    TfrMemoView* memo(int Left, int Top, int Width, int Height, const QString& Text) {
        auto* m = static_cast<TfrMemoView*>(frCreateObject(gtMemo, QString()));
        m->ParentPage = page;
        page->Objects.Add(m);
        m->SetBounds(Left, Top, Width, Height);
        m->Memo.SetText(Text);
        m->Font.Name = u"Arial"_s;
        m->Font.Size = 8;
        m->Name = u"Memo%1"_s.arg(page->Objects.Count());
        return m;
    }

    // The report built with its texts compiled or read as written: its prepared-report file.
    QByteArray built(bool Compiled) {
        frGlobals().CompileTexts = Compiled;
        const bool ok = report->PrepareReport();
        frGlobals().CompileTexts = true;
        EXPECT_TRUE(ok) << messages.join(u'\n').toStdString();
        TMemoryStream out;
        report->EMFPages.SaveToStream(&out);
        return out.GetBytes();
    }
    // The texts of the built pages, in print order.
    QStringList texts() {
        QStringList r;
        for (int i = 0; i < report->EMFPages.Count(); ++i) {
            report->EMFPages.ObjectsToPage(i);
            TfrPage* p = report->EMFPages[i]->Page.get();
            for (int k = 0; k < p->Objects.Count(); ++k)
                r << p->GetObject(k)->Memo.GetText().remove(QChar(1)).trimmed();
        }
        return r;
    }
    // Builds the report both ways: the same file, and its texts.
    QStringList same() {
        const QByteArray compiled = built(true);
        const QStringList shown = texts();
        const QByteArray written = built(false);
        EXPECT_GT(report->EMFPages.Count(), 0);
        EXPECT_TRUE(compiled == written) << "compiled: " << shown.join(u'|').toStdString()
                                         << "\nwritten: " << texts().join(u'|').toStdString();
        return shown;
    }

    TComponent owner{nullptr};
    TfrReport* report = nullptr;
    TfrPage* page = nullptr;
    TMemDataSet* table = nullptr;
    TfrDBDataSet* staff = nullptr;
    QStringList messages;
};

// Every kind of text a memo may hold, each in a report of its own over the same rows (texts
// of blanks, of line breaks, of characters the code page lacks, empty and null values, zeros):
// the same file both ways.
TEST_F(CompiledTextsTest, EveryKindOfTextPrintsAsWritten) {
    const struct {
        const char* name;
        std::function<void(TfrMemoView*)> setUp; // the row's memo, a text given
        const char16_t* text;
    } cases[] = {
        {"field", nullptr, u"[FIO]"},
        {"literals around fields", nullptr, u"№ [N]: [FIO] ([DEPT]), [OKLAD] грн."},
        {"several lines", nullptr, u"[FIO]\r\n\r\nвідділ [DEPT]\r\nоклад [OKLAD #N0,2]"},
        {"formats written", nullptr,
         u"[OKLAD #N0,2] [OKLAD #n#,##0.00] [OKLAD #9-1] [HIRED #Ddd.mm.yyyy] [HIRED #dmmmm] "
         u"[OK #BНі;Так] [N #N0]"},
        {"the view's format",
         [](TfrMemoView* m) { m->Format = (1 << 24) | (3 << 16) | (2 << 8) | ','; }, u"[OKLAD]"},
        {"a date format", [](TfrMemoView* m) { m->Format = (2 << 24) | (2 << 16); }, u"[HIRED]"},
        {"a boolean format", [](TfrMemoView* m) { m->Format = (4 << 24) | (1 << 16); }, u"[OK]"},
        {"zeros hidden", [](TfrMemoView* m) { m->Flags |= flHideZeros; }, u"[OKLAD] [N] [FIO]"},
        {"a number alone, zeros hidden", [](TfrMemoView* m) { m->Flags |= flHideZeros; },
         u"[OKLAD #N0,2]"},
        {"a number alone, formatted", nullptr, u"[OKLAD #N0,2]"},
        {"a date alone, formatted as written", nullptr, u"[HIRED #Ddd.mm.yyyy]"},
        {"repeats suppressed", [](TfrMemoView* m) { m->Flags |= flSuppressRepeated; }, u"[FIO]"},
        {"text only", [](TfrMemoView* m) { m->Flags |= flTextOnly; }, u"[FIO] as written"},
        {"build values", nullptr, u"[LINE#]/[LINETHROUGH#] [PAGE#] [DATE] [COLUMN#]"},
        {"a line number alone", nullptr, u"[LINE#]"},
        {"a page number alone", nullptr, u"[PAGE#]"},
        {"a date alone, formatted", nullptr, u"[DATE #Ddd.mm.yyyy]"},
        {"a measured width alone", nullptr, u"[CALCWIDTH]"},
        {"a variable naming a field alone", nullptr, u"[Сума]"},
        {"expressions", nullptr, u"[[N] * 2 + 1] [UPPERCASE([FIO])] [COPY([DEPT], 1, 3)]"},
        {"variables", nullptr, u"[Період] [Сума]"},
        {"an unclosed bracket", nullptr, u"[FIO] and [DEPT"},
        {"empty template lines", nullptr, u"\r\n[FIO]\r\n"},
        {"no expression", nullptr, u"Підпис"},
        {"a highlight", [](TfrMemoView* m) { m->HighlightCondition = u"[N] > 0"_s; }, u"[FIO]"},
        {"a bracketed tag", [](TfrMemoView* m) { m->Tag = u"[N]"_s; }, u"[FIO]"},
        {"stretched", [](TfrMemoView* m) { m->Flags |= flStretched | flWordWrap; },
         u"[FIO] [FIO] [FIO] [FIO] [FIO] [FIO] [FIO] [FIO]"},
        {"automatic width", [](TfrMemoView* m) { m->Flags |= flAutoSize; }, u"[FIO]"},
        {"band aligned", [](TfrMemoView* m) { m->BandAlign = baBottom; }, u"[FIO]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        report->Pages.Clear();
        report->Pages.Add();
        page = report->Pages[0];
        page->ChangePaper(DMPAPER_USER, 1000, 600, poPortrait, -1);
        frVariables().SetVariable(u"Період"_s, Variant(u"січень"_s));
        report->Dictionary.Variables.SetVariable(u"Сума"_s, Variant(u"Staff.\"OKLAD\""_s));
        band(btPageHeader, 0, 20);
        memo(0, 0, 300, 20, u"Сторінка [PAGE#]"_s);
        band(btGroupHeader, 30, 20, u"[DEPT]"_s);
        memo(0, 30, 300, 20, u"[DEPT]"_s);
        band(btMasterData, 60, 20, u"Staff"_s);
        TfrMemoView* m = memo(0, 60, 200, 20, QString::fromUtf16(c.text));
        if (c.setUp) c.setUp(m);
        memo(200, 60, 100, 20, u"[OKLAD #N0,2]"_s);
        band(btGroupFooter, 90, 20);
        memo(0, 90, 300, 20, u"Разом: [COUNT(Band60)], [SUM([OKLAD]) #N0,2]"_s);
        const QStringList shown = same();
        EXPECT_FALSE(shown.isEmpty());
    }
}

// A band that stretches measures its texts once a row, and a text of one line that fits its
// width (or is not wrapped) the short way, without wrapping it: the same file as the report
// built with every text read as written and measured in full, twice a row, whatever the texts
// hold (lines too wide, line breaks, blanks, paragraph marks, characters of other fonts, empty
// and null values, zeros hidden), however the memo is set, and on pages that break between a
// row's measure and its print (the page number printed in the row), with a child band
// measured with it.
TEST_F(CompiledTextsTest, AStretchedBandMeasuresAsWritten) {
    const QString more[] = {u"Іван"_s + QChar(1) + u"Петренко"_s, u"Ш"_s, u"   "_s,
                            u"Олександра-Мирослава Гнатишин-Коцюбинська"_s, u"W"_s};
    for (const QString& fio : more) {
        table->Append();
        table->FieldByName(u"DEPT"_s)->SetAsString(u"Цех № 2"_s);
        table->FieldByName(u"FIO"_s)->SetAsString(fio);
        table->FieldByName(u"N"_s)->SetAsInteger(int(fio.size()));
        table->Post();
    }
    const struct {
        const char* name;
        std::function<void(TfrMemoView*)> setUp; // the row's memo, its text given
        const char16_t* text;
        int width = 120;
    } cases[] = {
        {"a field", nullptr, u"[FIO]"},
        {"a field in a narrow memo", nullptr, u"[FIO]", 30},
        {"a field in a memo narrower than a letter", nullptr, u"[FIO]", 6},
        {"a field, not wrapped", [](TfrMemoView* m) { m->Flags &= ~flWordWrap; }, u"[FIO]", 30},
        {"a field, turned", [](TfrMemoView* m) { m->Alignment |= frtaVertical; }, u"[FIO]"},
        {"a field, its characters spaced", [](TfrMemoView* m) { m->CharSpacing = 4; }, u"[FIO]",
         80},
        {"a field, as text only", [](TfrMemoView* m) { m->Flags |= flTextOnly; }, u"[FIO]"},
        {"a number, formatted", nullptr, u"[OKLAD #N0,2]", 40},
        {"a fixed-point number in the view's format",
         [](TfrMemoView* m) { m->Format = (1 << 24) | (3 << 16) | (2 << 8) | ','; }, u"[SUMA]"},
        {"a fixed-point number, zeros hidden", [](TfrMemoView* m) { m->Flags |= flHideZeros; },
         u"[SUMA #N0,2]"},
        {"a fixed-point number as it reads", nullptr, u"[SUMA]"},
        {"a date", nullptr, u"[HIRED]"},
        {"a date, zeros hidden", [](TfrMemoView* m) { m->Flags |= flHideZeros; }, u"[HIRED]"},
        {"a date and its time", nullptr, u"[WHEN]", 60},
        {"a date in a date format", [](TfrMemoView* m) { m->Format = (2 << 24) | (1 << 16); },
         u"[WHEN]"},
        {"whole numbers", nullptr, u"[N]"},
        {"a small whole number, zeros hidden", [](TfrMemoView* m) { m->Flags |= flHideZeros; },
         u"[K]", 10},
        {"a line number", nullptr, u"[LINE#]", 8},
        {"the page number", nullptr, u"[PAGE#]"},
        {"several expressions", nullptr, u"[FIO] ([DEPT])"},
        {"two lines", nullptr, u"[FIO]\r\n[DEPT]"},
        {"an expression", nullptr, u"[UPPERCASE([FIO])]"},
        {"a script", [](TfrMemoView* m) { m->Script.SetText(u"Memo6.Font.Size := [N] + 6"_s); },
         u"[FIO]"},
        {"a highlight", [](TfrMemoView* m) { m->HighlightCondition = u"[N] > 0"_s; }, u"[FIO]"},
        {"repeats suppressed", [](TfrMemoView* m) { m->Flags |= flSuppressRepeated; }, u"[DEPT]"},
        {"band aligned", [](TfrMemoView* m) { m->BandAlign = baBottom; }, u"[FIO]"},
        {"not stretching", [](TfrMemoView* m) { m->Flags &= ~flStretched; }, u"[FIO]", 30},
    };
    for (const auto& c : cases)
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(keep ? "the child kept with the row" : "the child after the row");
            report->Pages.Clear();
            report->Pages.Add();
            page = report->Pages[0];
            page->ChangePaper(DMPAPER_USER, 1000, 600, poPortrait, -1);
            band(btPageHeader, 0, 20);
            memo(0, 0, 300, 20, u"Сторінка [PAGE#]"_s);
            TfrBandView* rows = band(btMasterData, 40, 90, u"Staff"_s);
            rows->Flags |= flStretched | (keep ? flBandKeepChild : 0);
            memo(0, 40, 40, 20, u"[N]"_s)->Flags |= flStretched | flWordWrap;
            memo(40, 40, 60, 20, u"[OKLAD #N0,2]"_s)->Flags |= flStretched | flWordWrap;
            TfrMemoView* m = memo(100, 60, c.width, 20, QString::fromUtf16(c.text));
            m->Flags |= flStretched | flWordWrap;
            if (c.setUp) c.setUp(m);
            TfrBandView* child = band(btChild, 140, 20);
            child->Flags |= flStretched;
            rows->ChildBand = child->Name;
            memo(0, 140, 60, 20, u"[DEPT]"_s)->Flags |= flStretched | flWordWrap;
            const QStringList shown = same();
            EXPECT_GT(report->EMFPages.Count(), 2) << "the rows go over several pages";
            EXPECT_FALSE(shown.isEmpty());
        }
}

// A field's text with a line break at any place (each place of a run of eight characters, of
// four, and past the last whole run, a CR or an LF) prints as several lines, as written; the texts
// around it, without one, as one line each.
TEST_F(CompiledTextsTest, ALineBreakAnywhereInAFieldsTextIsSeen) {
    QStringList values;
    for (int length = 1; length <= 15; ++length)
        for (int at = 0; at < length; ++at) {
            QString s(length, u'я');
            s[at] = at % 2 ? u'\r' : u'\n';
            values << s << QString(length, u'ж');
        }
    table->EmptyTable();
    for (const QString& v : values) {
        table->Append();
        table->FieldByName(u"FIO"_s)->SetAsString(v);
        table->Post();
    }
    band(btMasterData, 0, 20, u"Staff"_s);
    memo(0, 0, 300, 20, u"[FIO]"_s);
    const QStringList shown = same();
    for (int length = 1; length <= 15; ++length)
        EXPECT_EQ(shown.count(QString(length, u'ж')), length) << length;
}

// Scripts and handlers that change a memo's text, format and font during a build, back and
// forth, its own and another's, and an expression that changes the text being expanded:
// every copy prints what the memo holds when it prints, compiled as written.
TEST_F(CompiledTextsTest, TextsChangedDuringABuildPrintAsChanged) {
    band(btMasterData, 0, 20, u"Staff"_s);
    memo(0, 0, 100, 20, u"[FIO]"_s)
        ->Script.SetText(u"if [N] > 1 then Memo3.Memo := 'великий [N]' "
                         u"else Memo3.Memo := '[N] [DEPT]'"_s);
    memo(100, 0, 100, 20, u"[N]"_s);
    memo(200, 0, 100, 20, u"[OKLAD]"_s);
    report->OnBeforePrint = [&](TStrings* Lines, TfrView* v) {
        const int n = table->FieldByName(u"N"_s)->GetAsInteger();
        if (v->Name == u"Memo2"_s && n == 0) Lines->SetText(u"нуль"_s);
        if (v->Name.compare(u"Memo4"_s, Qt::CaseInsensitive) == 0) {
            auto* m = static_cast<TfrMemoView*>(v);
            m->Font.Size = n > 0 ? 12 : 8;
            m->Format = n > 2 ? (1 << 24) | (1 << 16) | (1 << 8) | '.' : 0;
            m->Name = n > 3 ? u"Memo4"_s : u"Memo4"_s.toLower().toUpper();
        }
    };
    const QStringList shown = same();
    EXPECT_EQ(shown.mid(0, 3), (QStringList{u"Коваль Ганна"_s, u"-2 Бухгалтерія"_s, u"0"_s}));
    EXPECT_EQ(shown.mid(6, 3), (QStringList{u"нуль"_s, u"0 Бухгалтерія"_s, u"2001"_s}));
    // (the characters 1251 lacks printed as their substitutes)
    EXPECT_EQ(shown.mid(15, 3),
              (QStringList{u"Ткаченко Юлія € — № ? ?"_s, u"великий 3"_s, u"5002.5"_s}));

    // The memo's own expression adds a line to its text while it is expanded (and comes to
    // nothing itself): the lines after it are read as they are then.
    report->OnBeforePrint = nullptr;
    page = report->Pages[0]; // the build reloaded the report's pages
    page->Clear();
    band(btMasterData, 0, 40, u"Staff"_s);
    memo(0, 0, 300, 40, u"[FIO]\r\n[Memo2.Memo.Add('[N]')]\r\nкінець"_s);
    const QStringList grown = same();
    EXPECT_EQ(grown[0], u"Коваль Ганна\r\nкінець\r\n-2"_s);
}

// A memo printed the short way is checked once for its band while nothing has happened since
// it last passed its checks that could change it, or what its field is. Each such change
// between two of its copies, made where no handler of the report sees it (a script, or code of
// others run by a dataset as it moves or by a field as it is read), has it checked again: were
// it missed, the copies after it would print the memo as it was, or the field it read.
TEST_F(CompiledTextsTest, AChangeBetweenTwoCopiesIsSeen) {
    // Two more tables of two text columns, P and Q, one with its fields made at each open,
    // the other with fields of its own that swap names between rows.
    std::map<QString, TfrDBDataSet*> sets;
    auto table2 = [&](const QString& Name, bool OwnFields) {
        auto* t = new TMemDataSet(&owner);
        t->GetFieldDefs()->Add(u"P"_s, ftString, 20);
        t->GetFieldDefs()->Add(u"Q"_s, ftString, 20);
        for (const QString& n : {u"P"_s, u"Q"_s}) {
            if (!OwnFields) break;
            auto* f = new TStringField(&owner);
            f->SetFieldName(n);
            f->SetSize(20);
            f->SetDataSet(t);
        }
        t->Open();
        for (int i = 0; i < 7; ++i)
            t->AppendRecord({u"п%1"_s.arg(i), u"q%1"_s.arg(i)});
        auto* ds = new TfrDBDataSet(&owner);
        ds->SetName(Name);
        ds->SetDataSet(t);
        sets[Name] = ds;
        return t;
    };
    TMemDataSet* reopened = table2(u"Extra"_s, false);
    TMemDataSet* swapped = table2(u"Swapped"_s, true);
    // (each follows the staff's row)
    auto follow = [&](TMemDataSet* t) {
        t->First();
        t->MoveBy(table->GetRecNo() - 1);
    };
    auto sizes = [&] {
        QList<int> r;
        for (int i = 0; i < report->EMFPages.Count(); ++i) {
            report->EMFPages.ObjectsToPage(i);
            TfrPage* p = report->EMFPages[i]->Page.get();
            for (int k = 0; k < p->Objects.Count(); ++k)
                if (p->GetObject(k)->Name == u"Memo3"_s)
                    r << static_cast<TfrMemoView*>(p->GetObject(k))->Font.Size;
        }
        return r;
    };
    // The watched memo as it is now (a build works on a copy of the template), made larger,
    // red and suppressing repeated texts: what a handler holding it may do while the rows go
    // by.
    auto changeWatched = [&] {
        auto* m = static_cast<TfrMemoView*>(report->FindObject(u"Memo3"_s));
        m->Font.Size = 14;
        m->Font.Color = 255;
        m->Flags |= flSuppressRepeated;
    };
    // (the rows before the fifth as the template has them, the fifth as changed)
    const QList<int> fromTheFifth{8, 8, 8, 8, 14};
    std::unique_ptr<TDataSource> watcher;
    const struct {
        const char* name;
        const char16_t* text; // the watched memo's, between "[N]" and "[OKLAD #N0,2]"
        std::function<void(TfrMemoView* Before, TfrMemoView* After)> setUp;
        std::function<void(const QStringList& Shown)> check; // three texts a row
    } cases[] = {
        {"a script before it changes its text", u"[FIO]",
         [](TfrMemoView* Before, TfrMemoView*) {
             Before->Script.SetText(
                 u"if [N] > 0 then Memo3.Memo := '[DEPT]' else Memo3.Memo := '[FIO]'"_s);
         },
         [](const QStringList& Shown) {
             EXPECT_EQ(Shown[7], u"Шевченко Іван\r\nмолодший"_s);
             EXPECT_EQ(Shown[10], u"Цех № 1"_s);
         }},
        {"a script after it changes its font", u"[FIO]",
         [](TfrMemoView*, TfrMemoView* After) {
             After->Script.SetText(
                 u"if [N] = 4 then Memo3.Font.Size := 8 else Memo3.Font.Size := [N] + 11"_s);
         },
         [&](const QStringList&) {
             // the first copy as the template has it, each after it as the row before set it
             EXPECT_EQ(sizes(), (QList<int>{8, 9, 10, 11, 12, 13, 14}));
         }},
        {"a script after it hides it", u"[FIO]",
         [](TfrMemoView*, TfrMemoView* After) {
             After->Script.SetText(u"Memo3.Visible := [N] <> 0"_s);
         },
         [&](const QStringList& Shown) { EXPECT_EQ(Shown.size(), 3 * 7 - 1); }},
        {"another table reopened, its fields made anew", u"[Extra.\"P\"]",
         [&](TfrMemoView*, TfrMemoView*) {
             table->AfterScroll = [&](TDataSet*) {
                 if (table->GetRecNo() == 4) {
                     reopened->Close();
                     reopened->Open();
                 }
                 follow(reopened);
             };
         },
         [](const QStringList& Shown) {
             for (int i = 0; i < 7; ++i)
                 EXPECT_EQ(Shown[3 * i + 1], u"п%1"_s.arg(i));
         }},
        {"another table's fields renamed between two rows", u"[Swapped.\"P\"]",
         [&](TfrMemoView*, TfrMemoView*) {
             table->AfterScroll = [&](TDataSet*) {
                 // (from the fourth row the field that was P named Q, and the other P)
                 TField* a = swapped->Fields(0);
                 TField* b = swapped->Fields(1);
                 if ((a->GetFieldName() == u"Q"_s) != (table->GetRecNo() >= 4)) {
                     swapped->Close();
                     const QString an = a->GetFieldName(), bn = b->GetFieldName();
                     a->SetFieldName(u"X"_s);
                     b->SetFieldName(an);
                     a->SetFieldName(bn);
                     swapped->Open();
                 }
                 follow(swapped);
             };
         },
         [](const QStringList& Shown) {
             // the name reads its column whichever field has it
             for (int i = 0; i < 7; ++i)
                 EXPECT_EQ(Shown[3 * i + 1], u"п%1"_s.arg(i));
         }},
        // Code of others run as the rows go by changes the memo, through a pointer to it and
        // nothing the report sees: the band's dataset's own events, the report dataset's, a
        // field's text handler, a data source's, and those of a dataset under another band. (From
        // the change on, the memo suppresses its subdivision where it repeats: the sixth and
        // seventh rows.)
        {"the table's AfterScroll changes it at the fifth row", u"[DEPT]",
         [&](TfrMemoView*, TfrMemoView*) {
             table->AfterScroll = [&](TDataSet*) {
                 if (table->GetRecNo() == 5) changeWatched();
             };
         },
         [&](const QStringList& Shown) {
             EXPECT_EQ(sizes(), fromTheFifth);
             EXPECT_EQ(Shown.size(), 3 * 7 - 2);
         }},
        {"the table's OnCalcFields changes it for the fifth row", u"[DEPT]",
         [&](TfrMemoView*, TfrMemoView*) {
             table->OnCalcFields = [&](TDataSet* D) {
                 if (D->FieldByName(u"N"_s)->GetAsInteger() == 2) changeWatched();
             };
         },
         [&](const QStringList&) { EXPECT_EQ(sizes(), fromTheFifth); }},
        {"the report dataset's OnNext changes it at the fifth row", u"[DEPT]",
         [&](TfrMemoView*, TfrMemoView*) {
             staff->OnNext = [&](TObject*) {
                 if (table->GetRecNo() == 5) changeWatched();
             };
         },
         [&](const QStringList&) { EXPECT_EQ(sizes(), fromTheFifth); }},
        {"the report dataset's OnCheckEOF changes it at the fifth row", u"[DEPT]",
         [&](TfrMemoView*, TfrMemoView*) {
             staff->OnCheckEOF = [&](TObject*, bool&) {
                 if (table->GetRecNo() == 5) changeWatched();
             };
         },
         [&](const QStringList&) { EXPECT_EQ(sizes(), fromTheFifth); }},
        {"a field's text handler, as another memo reads it, changes it at the fifth row", u"[DEPT]",
         [&](TfrMemoView*, TfrMemoView*) {
             table->FieldByName(u"N"_s)->OnGetText = [&](TField* F, QString& Text, bool) {
                 Text = F->GetAsString();
                 if (F->GetAsInteger() == 2) changeWatched();
             };
         },
         [&](const QStringList&) { EXPECT_EQ(sizes(), fromTheFifth); }},
        {"a data source over the table changes it at the fifth row", u"[DEPT]",
         [&](TfrMemoView*, TfrMemoView*) {
             watcher = std::make_unique<TDataSource>(nullptr);
             watcher->SetDataSet(table);
             watcher->OnDataChange = [&](TObject*, TField*) {
                 if (table->GetRecNo() == 5) changeWatched();
             };
         },
         [&](const QStringList&) { EXPECT_EQ(sizes(), fromTheFifth); }},
        {"a detail band's dataset's OnFirst changes it under the fourth row", u"[DEPT]",
         [&](TfrMemoView*, TfrMemoView*) {
             band(btDetailData, 20, 20, u"Extra"_s);
             memo(0, 20, 100, 20, u"[Extra.\"Q\"]"_s);
             sets[u"Extra"_s]->OnFirst = [&](TObject*) {
                 if (table->GetRecNo() == 4) changeWatched();
             };
         },
         // (the detail's first row is looked for before the fourth row prints)
         [&](const QStringList&) {
             EXPECT_EQ(sizes(), (QList<int>{8, 8, 8, 14}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table->AfterScroll = nullptr;
        table->OnCalcFields = nullptr;
        table->FieldByName(u"N"_s)->OnGetText = nullptr;
        watcher.reset();
        staff->OnNext = nullptr;
        staff->OnCheckEOF = nullptr;
        for (auto& [name, set] : sets)
            set->OnFirst = nullptr;
        report->Pages.Clear();
        report->Pages.Add();
        page = report->Pages[0];
        page->ChangePaper(DMPAPER_USER, 1000, 600, poPortrait, -1);
        band(btMasterData, 0, 20, u"Staff"_s);
        TfrMemoView* before = memo(0, 0, 50, 20, u"[N]"_s);
        memo(50, 0, 150, 20, QString::fromUtf16(c.text));
        TfrMemoView* after = memo(200, 0, 100, 20, u"[OKLAD #N0,2]"_s);
        c.setUp(before, after);
        const QStringList shown = same();
        c.check(shown);
    }
    table->AfterScroll = nullptr;
    table->OnCalcFields = nullptr;
    table->FieldByName(u"N"_s)->OnGetText = nullptr;
    watcher.reset();
}

// The records a page keeps small read as the bytes its views would have written: asked for in
// any way, and with a view that writes its own record after them.
TEST_F(CompiledTextsTest, APagesRecordsReadAsItsBytes) {
    band(btMasterData, 0, 20, u"Staff"_s);
    memo(0, 0, 150, 20, u"[FIO]"_s);
    memo(150, 0, 150, 20, u"[OKLAD #N0,2]"_s);
    same();
    ASSERT_TRUE(report->PrepareReport());
    TfrPageStream* s = report->EMFPages[0]->Stream.get();
    const QByteArray expanded = s->Expanded();
    EXPECT_EQ(s->Expanded(), expanded) << "reading the records out keeps them";
    // a picture printed after them writes behind them
    auto* picture = static_cast<TfrView*>(frCreateObject(gtPicture, QString()));
    std::unique_ptr<TfrView> owned(picture);
    picture->WritePrepared(s);
    const QByteArray bytes = s->GetBytes();
    EXPECT_TRUE(bytes.startsWith(expanded));
    EXPECT_GT(bytes.size(), expanded.size());
    // read again as a page, the views are all there in their order
    report->EMFPages.ObjectsToPage(0);
    TfrPage* p = report->EMFPages[0]->Page.get();
    ASSERT_EQ(p->Objects.Count(), 15);
    EXPECT_EQ(p->GetObject(0)->Memo.GetText().remove(QChar(1)).trimmed(), u"Коваль Ганна"_s);
    EXPECT_EQ(p->GetObject(14)->Typ, gtPicture);
}

} // namespace
