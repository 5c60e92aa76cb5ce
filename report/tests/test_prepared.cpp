// Prepared pages: printed views kept as streams, drawn, clicked, saved and loaded.
#include "ViewFixture.h"

#include "CodePages.h"
#include "FR_Progr.h"
#include "PdfTools.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// A compressor that really changes the bytes: each one inverted.
class InvertingCompressor : public TfrCompressor {
public:
    // Enabled is set here, so a report that uses this compressor writes compressed pages;
    // CompressedPagesWithACompressorThatDecompresses then expects the compression byte of the file
    // to be 1.
    InvertingCompressor() { Enabled = true; }
    // Both directions read the whole input and write it with every byte inverted. Inverting twice
    // gives back the original bytes, so DeCompress exactly undoes Compress.
    void Compress(TStream* In, TStream* Out) override { Out->WriteBytes(invert(In->ReadAll())); }
    void DeCompress(TStream* In, TStream* Out) override { Out->WriteBytes(invert(In->ReadAll())); }
    static QByteArray invert(QByteArray b) {
        for (char& c : b)
            c = char(~c);
        return b;
    }
};

class PreparedTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        // The virtual printer's name is what FileLayout and DamagedFilesAreRefusedAndChangeNothing
        // expect to find, in code page 1251, at the start of a saved file.
        frGlobalPrinter()->SelectPrinter(frGlobalPrinter()->VirtualIndex);
        page->ChangePaper(DMPAPER_A4, 0, 0, poPortrait, -1);
    }

    // Two prepared pages: an A4 page with text, a picture and a line, and an A5 landscape page
    // that fills the sheet, with margins and a framed, filled text.
    void prepare() {
        report->Pages.Add();
        TfrPage* second = report->Pages[1];
        // The second template page is A5 landscape and draws on the whole sheet. Its margins
        // become 10, 11, 12 and 13, so each side has a value the loaded page can be checked
        // against.
        second->ChangePaper(DMPAPER_A5, 0, 0, poLandscape, -1);
        second->UseMargins = false;
        for (int i = 0; i < 4; ++i)
            second->pgMargins[i] = 10 + i;

        newPreparedPage();
        TfrMemoView* title = memo(40, 40, 300, 40, {u"Відділ кадрів"_s, u"Наказ № 12"_s});
        title->Font.Size = 14;
        title->Font.Style = frfsBold;
        title->Alignment = frtaCenter;
        title->Print(pageStream(0));
        auto* pic = add<TfrPictureView>(gtPicture, 40, 100, 80, 40);
        // A 4 by 2 navy bitmap, saved to a stream, supplies real bitmap bytes for the picture. The
        // first test checks that the picture keeps pkBitmap.
        TBitmap b(4, 2);
        b.GetCanvas()->FillSolid(TRect{0, 0, 4, 2}, clNavy);
        TMemoryStream bmp;
        b.SaveToStream(&bmp);
        pic->SetPicture(pkBitmap, bmp.GetBytes());
        pic->Print(pageStream(0));
        auto* line = add<TfrLineView>(gtLine, 40, 160, 300, 1);
        line->Print(pageStream(0));

        // Adding the A5 template starts the second prepared page. Everything printed into
        // pageStream(1) lands on that page.
        report->EMFPages.Add(second);
        TfrMemoView* cell = memo(20, 20, 0, 60, {u"Коваль Ганна Іванівна"_s});
        // The width fits exactly "Коваль Ганна" plus the gap on each side, so the full name wraps
        // after "Ганна" into two lines. ARecordingKeepsTheTextsAndDrawsLikeTheScreen and the
        // export test both depend on that wrap.
        cell->Width = printedWidth(cell, u"Коваль Ганна"_s) + 2 * cell->GapX;
        cell->FrameTyp = 15;
        cell->FillColor = clAqua;
        cell->Print(pageStream(1));
    }

    QByteArray saved() {
        TMemoryStream s;
        // Returns the file exactly as EMFPages writes it, with its header, page records and page
        // streams.
        report->EMFPages.SaveToStream(&s);
        return s.GetBytes();
    }
    // Loads into the report's pages; the error text, empty when it loaded.
    QString load(const QByteArray& Data) {
        TMemoryStream s;
        s.SetBytes(Data);
        try {
            // Only EfrPreparedError becomes a message here. Any other exception still fails the
            // test.
            report->EMFPages.LoadFromStream(&s);
        } catch (const EfrPreparedError& e) {
            return e.Message;
        }
        return QString();
    }

    // Page Index drawn at its size in page units on a white bitmap.
    QImage drawn(TfrEMFPages& Pages, int Index) {
        TfrPageInfo* p = Pages[Index];
        auto b = canvasBitmap(p->PrnInfo.PageWidth, p->PrnInfo.PageHeight);
        // Visible is set first, so Draw builds and paints the page's objects. An invisible page
        // instead drops them, as APageOutOfViewLetsItsObjectsGo shows.
        p->Visible = true;
        Pages.Draw(Index, b->GetCanvas(), TRect{0, 0, b->GetWidth(), b->GetHeight()});
        return b->GetImage();
    }
};

TEST_F(PreparedTest, PagesKeepTheirPaperAndObjects) {
    prepare();
    ASSERT_EQ(report->EMFPages.Count(), 2);
    TfrPageInfo* a4 = report->EMFPages[0];
    EXPECT_EQ(a4->pgSize, DMPAPER_A4);
    // A4 is kept in tenths of a millimetre, 210 × 297 mm giving 2100 × 2970.
    EXPECT_EQ(std::pair(a4->pgWidth, a4->pgHeight), std::pair(2100, 2970));
    EXPECT_EQ(a4->PrnInfo.PageWidth, 758);
    TfrPageInfo* a5 = report->EMFPages[1];
    // Landscape is stored as orientation 1, and the A5 size is stored as the wide sheet, 2100 ×
    // 1480.
    EXPECT_EQ(a5->pgOr, 1);
    EXPECT_EQ(std::pair(a5->pgWidth, a5->pgHeight), std::pair(2100, 1480));
    EXPECT_FALSE(a5->UseMargins);
    EXPECT_EQ(a5->pgMargins[3], 13);

    // printed reads the views back from the page stream, in the order they were printed.
    const auto views = printed(0);
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[0]->Typ, gtMemo);
    EXPECT_EQ(views[1]->Typ, gtPicture);
    EXPECT_EQ(views[2]->Typ, gtLine);
    EXPECT_EQ(static_cast<TfrMemoView*>(views[0])->Font.Size, 14);
    EXPECT_EQ(static_cast<TfrPictureView*>(views[1])->PictureKind, pkBitmap);
}

TEST_F(PreparedTest, SavedAndLoadedPagesAreTheSameAndDrawTheSame) {
    prepare();
    const QImage before0 = drawn(report->EMFPages, 0), before1 = drawn(report->EMFPages, 1);
    // Compares against a blank bitmap of the A4 page's size, so a page that draws nothing would
    // make the later image comparisons meaningless.
    ASSERT_NE(before0, canvasBitmap(758, 1071)->GetImage()) << "the page shows something";
    const QByteArray file = saved();

    TfrReport other(nullptr);
    TMemoryStream s;
    s.SetBytes(file);
    other.EMFPages.LoadFromStream(&s);
    ASSERT_EQ(other.EMFPages.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        TfrPageInfo* a = report->EMFPages[i];
        TfrPageInfo* b = other.EMFPages[i];
        EXPECT_EQ(b->pgSize, a->pgSize);
        EXPECT_EQ(std::tuple(b->pgWidth, b->pgHeight, b->pgOr, b->pgBin),
                  std::tuple(a->pgWidth, a->pgHeight, a->pgOr, a->pgBin));
        EXPECT_EQ(b->UseMargins, a->UseMargins);
        EXPECT_TRUE(std::equal(a->pgMargins, a->pgMargins + 4, b->pgMargins));
        EXPECT_EQ(b->PrnInfo, a->PrnInfo);
        // The page streams must match byte for byte, not just draw alike.
        EXPECT_EQ(b->Stream->GetBytes(), a->Stream->GetBytes());
    }
    EXPECT_EQ(drawn(other.EMFPages, 0), before0);
    EXPECT_EQ(drawn(other.EMFPages, 1), before1);

    TMemoryStream again;
    other.EMFPages.SaveToStream(&again);
    // Saving the loaded pages again must give the identical file, so nothing is lost or added on
    // the way through a load.
    EXPECT_EQ(again.GetBytes(), file);
}

TEST_F(PreparedTest, FileLayout) {
    prepare();
    const QByteArray f = saved();
    const QByteArray name = ToCodePage(u"Віртуальний принтер"_s, 1251);
    QByteArray head;
    // The header holds the version byte 24 and the compression byte 0. Then come a length byte and
    // a zero byte, the printer name in code page 1251 and a closing zero. The page count 2 follows
    // as four little-endian bytes.
    head.append(char(24)).append(char(0)).append(char(name.size())).append(char(0));
    head.append(name).append(char(0));
    head.append(QByteArray("\x02\x00\x00\x00", 4));
    ASSERT_TRUE(f.startsWith(head));
    TMemoryStream s;
    s.SetBytes(f);
    s.SetPosition(head.size());
    // Each page record starts with the offset of the next record. Then come the paper word, width,
    // height, orientation byte, bin, margins flag and the four margins.
    const int next = frReadInteger(&s);
    EXPECT_EQ(frReadWord(&s), DMPAPER_A4);
    EXPECT_EQ(frReadInteger(&s), 2100);
    EXPECT_EQ(frReadInteger(&s), 2970);
    EXPECT_EQ(frReadByte(&s), 0);
    EXPECT_EQ(frReadInteger(&s), frDefaultBin);
    EXPECT_EQ(frReadByte(&s), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(frReadInteger(&s), 0);
    EXPECT_EQ(frReadByte(&s), 24) << "the page stream starts with its version";
    EXPECT_EQ(frReadByte(&s), gtMemo);
    // The record is 4 + 2 + 4 + 4 + 1 + 4 + 1 + 16 = 36 bytes, and the page stream follows it
    // directly. So the next offset is the header size, plus 36, plus the stream size.
    EXPECT_EQ(next, head.size() + 36 + int(report->EMFPages[0]->Stream->GetSize()));
    s.SetPosition(next);
    EXPECT_EQ(frReadInteger(&s), f.size()) << "the last page's offset is the end of the file";
}

TEST_F(PreparedTest, DamagedFilesAreRefusedAndChangeNothing) {
    prepare();
    const QByteArray good = saved();
    // Version byte, compression byte, the length byte with its zero, the name and its closing zero
    // give the header size, up to the page count.
    const int header = 4 + int(ToCodePage(u"Віртуальний принтер"_s, 1251).size()) + 1;
    const int firstRecord = header + 4; // after the page count
    const int firstStream = firstRecord + 36;
    // Copies the good file and overwrites bytes starting at the given position, keeping the length
    // the same.
    auto patched = [&](int at, QByteArray bytes) {
        QByteArray b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    // Encodes a 32-bit integer as four little-endian bytes, the order frReadInteger reads. For
    // example, 1000 becomes E8 03 00 00.
    auto i32 = [](int v) {
        QByteArray b;
        for (int i = 0; i < 4; ++i)
            b.append(char((unsigned(v) >> (8 * i)) & 0xFF));
        return b;
    };
    const QString damaged = frLoadStr(SPreparedDamaged);
    const struct {
        const char* name;
        QByteArray data;
        QString message;
    } cases[] = {
        {"empty", QByteArray(), damaged},
        {"cut in the header", good.left(header - 2), damaged},
        {"cut after the page count", good.left(firstRecord), damaged},
        {"cut in a page record", good.left(firstRecord + 20), damaged},
        {"cut in a page's objects", good.left(firstStream + 30), damaged},
        {"cut in the last page", good.left(good.size() - 3), damaged},
        {"compressed, with nothing to decompress", patched(1, "\x01"),
         frLoadStr(SPreparedCompressed)},
        {"an early layout", patched(1, "\x07"), frLoadStr(SPreparedEarly)},
        {"more pages than the file holds", patched(header, i32(1000)), damaged},
        {"a negative page count", patched(header, i32(-1)), damaged},
        {"a page offset beyond the end", patched(firstRecord, i32(good.size() + 1)), damaged},
        {"a page offset before its data", patched(firstRecord, i32(firstRecord + 8)), damaged},
        {"an object type that does not exist", patched(firstStream + 1, "\x07"), damaged},
        {"a page stream of an unknown version", patched(firstStream, "\x63"), damaged},
        {"an object of an unknown class", patched(firstStream + 1, "\x0A"), damaged},
    };
    // The printer is switched to Letter before the loads. Each failed load must then leave the
    // pages, their streams and the printer's paper as they were. A load must therefore check
    // everything before it replaces pages or touches the printer.
    const QByteArray before = report->EMFPages[0]->Stream->GetBytes();
    TfrPrinter* printer = frGlobalPrinter();
    printer->ChangeSettings(DMPAPER_LETTER, 0, 0, true, poPortrait, -1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(c.data), c.message);
        // ASSERT rather than EXPECT, because the next line indexes page 0.
        ASSERT_EQ(report->EMFPages.Count(), 2) << "the pages stay";
        EXPECT_EQ(report->EMFPages[0]->Stream->GetBytes(), before);
        EXPECT_TRUE(printer->IsVirtual());
        EXPECT_EQ(printer->PaperSize, DMPAPER_LETTER) << "the printer's paper stays";
    }
}

TEST_F(PreparedTest, TheReportSaysWhyAFileCannotBeOpened) {
    prepare();
    QTemporaryDir dir;
    const QString good = dir.filePath(u"good.frp"_s);
    // The good file is written through the report's own save, the same path LoadPreparedReport
    // reads back.
    report->SavePreparedReport(good);
    QFile bad(dir.filePath(u"bad.frp"_s));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The first two bytes match a real header, version 24 and no compression. The failure
    // therefore comes from the damaged rest, and the expected message is SPreparedDamaged.
    bad.write("\x18\x00garbage");
    bad.close();

    TfrReport other(nullptr);
    // CanRebuild is set to see what each load does to it. The failed load keeps it, and the
    // successful one clears it.
    other.CanRebuild = true;
    EXPECT_FALSE(other.LoadPreparedReport(bad.fileName()));
    // The fixture's messages list collects what the report shows. The damaged file yields one
    // message, prefixed with "Помилка: ".
    EXPECT_EQ(messages, QStringList{u"Помилка: "_s + frLoadStr(SPreparedDamaged)});
    EXPECT_TRUE(other.CanRebuild);
    EXPECT_FALSE(other.LoadPreparedReport(dir.filePath(u"missing.frp"_s)));
    // A file that does not exist also fails and also shows exactly one message, raising the count
    // to two.
    EXPECT_EQ(messages.size(), 2);
    EXPECT_TRUE(other.LoadPreparedReport(good));
    EXPECT_EQ(other.EMFPages.Count(), 2);
    EXPECT_FALSE(other.CanRebuild) << "prepared pages from a file cannot be built again";
}

TEST_F(PreparedTest, CompressedPagesWithACompressorThatDecompresses) {
    // The compressor is installed before prepare, so the pages are built and saved with it in
    // place.
    frGlobals().frCompressor = std::make_unique<InvertingCompressor>();
    prepare();
    const QByteArray file = saved();
    // Byte 1 of the file is the compression flag, 1 once a compressor is enabled.
    EXPECT_EQ(file[1], 1);
    const QByteArray plain = report->EMFPages[0]->Stream->GetBytes();
    EXPECT_FALSE(file.contains(plain)) << "the pages went through the compressor";
    EXPECT_EQ(load(file), QString());
    // After loading, the stream is back to its uncompressed bytes, so the loader ran DeCompress on
    // each page.
    EXPECT_EQ(report->EMFPages[0]->Stream->GetBytes(), plain);
}

TEST_F(PreparedTest, AFileOfTheLayoutBeforeBinsAndMargins) {
    // No version byte: the compression byte first, no bin and no margins per page.
    TMemoryStream page;
    // The page stream itself still starts with its version byte 24, followed by the memo's
    // prepared record.
    frWriteByte(&page, 24);
    TfrMemoView* m = memo(10, 10, 100, 20, {u"Старий файл"_s});
    // The memo's lines are copied into Memo1 before WritePrepared writes the record.
    m->Memo1.AddStrings(&m->Memo);
    m->WritePrepared(&page);
    TMemoryStream f;
    // In this layout the file starts with the compression byte 0, with no version byte before it.
    frWriteByte(&f, 0);
    frWriteString(&f, u"Epson"_s);
    frWriteInteger(&f, 1);
    // The position of the next-page offset is kept, so it can be filled in once the page's end is
    // known.
    const int64_t at = f.GetPosition();
    frWriteInteger(&f, 0);
    frWriteWord(&f, DMPAPER_A5);
    // Width 1480 and height 2100: A5 portrait in tenths of a millimetre.
    frWriteInteger(&f, 1480);
    frWriteInteger(&f, 2100);
    frWriteByte(&f, 0);
    frWriteByte(&f, 1);
    f.WriteBytes(page.GetBytes());
    const int64_t end = f.GetPosition();
    f.SetPosition(at);
    // Points the only record's next offset at the end of the file, as the current layout does for
    // its last page.
    frWriteInteger(&f, int32_t(end));
    ASSERT_EQ(load(f.GetBytes()), QString());
    ASSERT_EQ(report->EMFPages.Count(), 1);
    TfrPageInfo* p = report->EMFPages[0];
    EXPECT_EQ(p->pgSize, DMPAPER_A5);
    // With no bin and no margins in the file, the page gets bin -1 and keeps using margins.
    EXPECT_EQ(p->pgBin, -1);
    EXPECT_TRUE(p->UseMargins);
    EXPECT_EQ(p->PrnInfo.PageWidth, 534);
    const auto views = printed(0);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(text(views[0]), u"Старий файл\r\n"_s);
}

TEST_F(PreparedTest, AddingInsertingAndDeletingPages) {
    QList<int> ended;
    report->OnEndPage = [&](int n) { ended << n; };
    TfrReport root(nullptr);
    QList<int> rootEnded;
    root.OnEndPage = [&](int n) { rootEnded << n; };
    // With RootReport set, ending a page is reported to that outer report as well, using the page
    // number in PageNo.
    frGlobals().RootReport = &root;
    frGlobals().PageNo = 4;
    report->EMFPages.Add(page);
    EXPECT_EQ(ended, QList<int>{4});
    EXPECT_EQ(rootEnded, QList<int>{4}) << "the outer report of a composite hears it too";
    // Reset so the root report, which lives on this test's stack, is not left reachable from the
    // globals.
    frGlobals().RootReport = nullptr;

    // Marking the first page with pgSize 1 makes it traceable through the inserts and the delete
    // that follow.
    report->EMFPages[0]->pgSize = 1;
    // Index 7 is past the single page, so the new page is appended and the marked page stays
    // first.
    report->EMFPages.Insert(7, page);
    EXPECT_EQ(report->EMFPages.Count(), 2) << "beyond the end: appended";
    EXPECT_EQ(report->EMFPages[0]->pgSize, 1);
    report->EMFPages.Insert(0, page);
    EXPECT_EQ(report->EMFPages[1]->pgSize, 1);
    EXPECT_EQ(ended.size(), 1) << "inserting tells nobody";
    // Deleting index 1 removes the marked page. The remaining first page is a fresh A4 page.
    report->EMFPages.Delete(1);
    EXPECT_EQ(report->EMFPages.Count(), 2);
    EXPECT_EQ(report->EMFPages[0]->pgSize, DMPAPER_A4);
    report->EMFPages.Clear();
    EXPECT_EQ(report->EMFPages.Count(), 0);
}

TEST_F(PreparedTest, APageOutOfViewLetsItsObjectsGo) {
    prepare();
    drawn(report->EMFPages, 0);
    TfrPageInfo* p = report->EMFPages[0];
    // Drawing has built the page's objects.
    EXPECT_NE(p->Page, nullptr);
    p->Visible = false;
    auto b = canvasBitmap(10, 10);
    // Drawing an invisible page, even into an empty rectangle, releases its objects.
    report->EMFPages.Draw(0, b->GetCanvas(), TRect{});
    EXPECT_EQ(p->Page, nullptr);
}

TEST_F(PreparedTest, ARecordingKeepsTheTextsAndDrawsLikeTheScreen) {
    prepare();
    const QImage direct = drawn(report->EMFPages, 1);
    TfrPageInfo* p = report->EMFPages[1];
    // The recording canvas has the page's size in page units, and it is drawn at that same size.
    TRecordingCanvas rec(p->PrnInfo.PageWidth, p->PrnInfo.PageHeight);
    report->EMFPages.Draw(1, &rec, TRect{0, 0, p->PrnInfo.PageWidth, p->PrnInfo.PageHeight});
    const auto& texts = rec.Texts().Items;
    ASSERT_EQ(texts.size(), 2u) << "the name wraps into two lines";
    EXPECT_EQ(texts[0].Text + u" "_s + texts[1].Text, u"Коваль Ганна Іванівна"_s);
    EXPECT_EQ(texts[0].Origin.Y, 21);
    EXPECT_EQ(texts[1].Origin.Y, 36);
    // Find matches regardless of case and returns the indices of the recorded texts that contain
    // the word. Here it is the second line only.
    EXPECT_EQ(rec.Texts().Find(u"ІВАНІВНА"_s), std::vector<int>{1});

    auto replay = canvasBitmap(direct.width(), direct.height());
    replay->GetCanvas()->FreeHandle();
    QImage img = replay->GetImage();
    {
        QPainter painter(&img);
        painter.drawPicture(0, 0, rec.GetPicture());
    }
    // Replaying the recording onto a blank bitmap must give the same pixels as drawing the page
    // directly.
    EXPECT_EQ(img, direct);
}

TEST_F(PreparedTest, ClicksFindTheTopObjectUnderThePoint) {
    newPreparedPage();
    memo(10, 10, 100, 50, {u"нижній"_s})->Print(pageStream());
    memo(50, 30, 100, 50, {u"верхній"_s})->Print(pageStream());
    TfrView* clicked = nullptr;
    TCursor cursor = crDefault;
    // With no click or mouse-over handler set, DoClick reports that nothing handled the point.
    EXPECT_FALSE(report->EMFPages.DoClick(0, TPoint{60, 40}, true, cursor)) << "nobody listens";
    report->OnObjectClick = [&](TfrView* v) { clicked = v; };
    report->OnMouseOverObject = [&](TfrView* v, TCursor& c) {
        clicked = v;
        c = crIBeam;
    };
    // The point 60,40 lies inside both memos: 10..110 × 10..60 and 50..150 × 30..80. The one
    // printed later is on top and wins.
    ASSERT_TRUE(report->EMFPages.DoClick(0, TPoint{60, 40}, true, cursor));
    EXPECT_EQ(text(clicked), u"верхній\r\n"_s);
    // The point 20,20 lies only inside the first memo.
    ASSERT_TRUE(report->EMFPages.DoClick(0, TPoint{20, 20}, false, cursor));
    EXPECT_EQ(text(clicked), u"нижній\r\n"_s);
    EXPECT_EQ(cursor, crIBeam);
    // A point outside every object returns false.
    EXPECT_FALSE(report->EMFPages.DoClick(0, TPoint{300, 300}, true, cursor));

    // A page stretched into the printable area: its points are scaled into it.
    TfrPageInfo* p = report->EMFPages[0];
    // Turning margins off and dropping the built objects makes DoClick lay the page out again,
    // stretched into the printable area.
    p->UseMargins = false;
    p->Page.reset();
    clicked = nullptr;
    // Horizontal page offsets are scaled by PrintableWidth / PageWidth. Vertical ones are scaled
    // by PrintableHeight / 1071, the page height used in this test. The chosen point lands inside
    // only the lower memo once scaled.
    const double k = double(p->PrnInfo.PrintableWidth) / p->PrnInfo.PageWidth;
    ASSERT_TRUE(report->EMFPages.DoClick(
        0, TPoint{18 + int(12 * k), 18 + int(12 * p->PrnInfo.PrintableHeight / 1071.0)}, true,
        cursor));
    EXPECT_EQ(text(clicked), u"нижній\r\n"_s);
}

TEST_F(PreparedTest, AnEditedPageIsWrittenBack) {
    prepare();
    // ObjectsToPage builds the page's objects from its stream, so they can be edited in place.
    report->EMFPages.ObjectsToPage(1);
    TfrView* v = report->EMFPages[1]->Page->GetObject(0);
    v->Memo.SetText(u"Виправлено"_s);
    v->Left = 33;
    // PageToObjects writes the edited objects back into the stream, which printed then reads.
    report->EMFPages.PageToObjects(1);
    const auto views = printed(1);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(text(views[0]), u"Виправлено\r\n"_s);
    EXPECT_EQ(views[0]->Left, 33);
}

// An export filter that writes down what it is handed.
class RecordingFilter : public TfrExportFilter {
public:
    // The dialog's result comes from answer, so a test decides whether the export goes ahead.
    TModalResult ShowModal() override { return answer; }
    void OnBeginDoc() override { log << u"документ"_s; }
    void OnEndDoc() override { log << u"кінець документа"_s; }
    void OnBeginPage() override { log << u"сторінка"_s; }
    void OnEndPage() override {
        log << u"кінець сторінки"_s;
        // Each finished page adds one line to the output file. Two pages give "page\npage\n".
        Stream->Write("page\n", 5);
    }
    void OnData(int x, int y, TfrView* View) override {
        log << u"об'єкт %1 %2,%3"_s.arg(View->Typ).arg(x).arg(y);
    }
    void OnText(const TRect&, int, const QString& Text, int FrameTyp, TfrView*) override {
        log << u"рядок %1 %2"_s.arg(Text).arg(FrameTyp);
    }
    TModalResult answer = mrOk;
    QStringList log;
};

// Exporting hands the filter the document, each page and each view (a text view line by line,
// with the frame sides each line keeps), into a new file; the setup event and dialog may stop it
// first. The pages' objects do not stay behind.
TEST_F(PreparedTest, ExportHandsEveryPageAndViewToTheFilter) {
    prepare();
    QTemporaryDir dir;
    const struct {
        const char* name;
        bool cancelInSetup;
        TModalResult dialog;
        QStringList log;
    } cases[] = {
        {"the setup event cancels", true, mrOk, {}},
        {"the setup dialog is cancelled", false, mrCancel, {}},
        {"exported",
         false,
         mrOk,
         {u"документ"_s, u"сторінка"_s, u"об'єкт 0 40,40"_s, u"рядок Відділ кадрів 0"_s,
          u"рядок Наказ № 12 0"_s, u"об'єкт 1 40,100"_s, u"об'єкт 4 40,160"_s, u"кінець сторінки"_s,
          u"сторінка"_s, u"об'єкт 0 20,20"_s, u"рядок Коваль Ганна 13"_s, u"рядок Іванівна 7"_s,
          u"кінець сторінки"_s, u"кінець документа"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingFilter filter;
        filter.answer = c.dialog;
        // The setup event runs with Cancel set by the case. When it is true, nothing is written
        // and no file appears.
        filter.OnSetup = [&](TfrExportFilter*, bool& Cancel) { Cancel = c.cancelInSetup; };
        QStringList after;
        filter.OnAfterExport = [&](const QString& Name) { after << Name; };
        const QString file = dir.filePath(QString::fromUtf8(c.name) + u".txt"_s);
        // ExportTo returns true only in the case that reaches the filter.
        EXPECT_EQ(report->ExportTo(&filter, file), !c.log.isEmpty());
        EXPECT_EQ(filter.log, c.log);
        EXPECT_EQ(QFile::exists(file), !c.log.isEmpty());
        // The cancelled cases produce no file, and have no OnAfterExport name or contents to
        // check.
        if (c.log.isEmpty()) continue;
        EXPECT_EQ(after, QStringList{file});
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("page\npage\n"));
        // After the export, every page's built objects have been released again.
        for (int i = 0; i < report->EMFPages.Count(); ++i)
            EXPECT_EQ(report->EMFPages[i]->Page, nullptr) << i;
    }
}

// An export runs in its progress window, which counts the pages of the whole document; its
// Cancel stops the export after the page it is on and leaves no half-written file.
TEST_F(PreparedTest, AnExportCancelledInItsProgressWindowLeavesNoFile) {
    prepare();
    QTemporaryDir dir;
    RecordingFilter filter;
    QStringList after;
    filter.OnAfterExport = [&](const QString& Name) { after << Name; };
    const QString file = dir.filePath(u"звіт.txt"_s);
    QString line;
    // The action fires once the progress window's Label2 has a caption. It records that caption
    // and clicks Button1, which cancels the export.
    TWhenShown<TfrProgressForm> cancel(
        [&](TfrProgressForm* f) {
            line = f->Label2->GetCaption();
            f->Button1->Click();
        },
        [](TfrProgressForm* f) { return !f->Label2->GetCaption().isEmpty(); });
    EXPECT_FALSE(report->ExportTo(&filter, file));
    EXPECT_TRUE(cancel.Done());
    // The caption counts the document's pages, showing page 1 of 2.
    EXPECT_EQ(line, u"Формується сторінка:  1 з 2"_s);
    // Only one page began, so the cancel stopped the export before the second page.
    EXPECT_EQ(filter.log.count(u"сторінка"_s), 1) << filter.log.join(u", ").toStdString();
    EXPECT_FALSE(filter.log.contains(u"кінець документа"_s));
    EXPECT_TRUE(after.isEmpty());
    // The partly written file is removed, and OnAfterExport never ran.
    EXPECT_FALSE(QFile::exists(file));
}

// Without a designer, designing a report only makes sure it has a page and is cancelled.
TEST_F(PreparedTest, DesigningWithoutADesignerKeepsOnePage) {
    TfrReport empty(nullptr);
    // A report with no pages gets one before designing is cancelled.
    EXPECT_EQ(empty.DesignReport(), mrCancel);
    EXPECT_EQ(empty.Pages.Count(), 1);
    const int objects = page->Objects.Count();
    memo(0, 0, 100, 20, {u"Текст"_s});
    EXPECT_EQ(report->DesignReport(), mrCancel);
    EXPECT_EQ(report->Pages.Count(), 1);
    // Designing leaves the template's objects untouched, including the memo added just before.
    EXPECT_EQ(page->Objects.Count(), objects + 1) << "the template is left as it was";
}

TEST_F(PreparedTest, PagesPrintOnThePdfPrinterEachOnItsPaper) {
    prepare();
    QTemporaryDir dir;
    const QString file = dir.filePath(u"order.pdf"_s);
    TfrPrinter* printer = frGlobalPrinter();
    // Printer index 0 is the PDF printer, checked on the next line before anything is printed.
    printer->SelectPrinter(0);
    ASSERT_EQ(printer->Printers[0], u"PDF"_s);
    TPrinter* platform = Printer();
    platform->SetFileName(file);
    // As printing does it: each page on its paper, drawn on the whole sheet, or stretched into
    // the printable area inside its margins.
    for (int i = 0; i < report->EMFPages.Count(); ++i) {
        TfrPageInfo* p = report->EMFPages[i];
        // Each page sets its own paper, size, orientation and bin before it is started.
        printer->ChangeSettings(p->pgSize, p->pgWidth, p->pgHeight, false,
                                p->pgOr ? poLandscape : poPortrait, p->pgBin);
        // The first page starts the document, and every later page starts a new sheet.
        if (i == 0)
            platform->BeginDoc();
        else
            platform->NewPage();
        TfrPageMetrics m;
        printer->GetPageMetrics(m);
        // kx and ky convert page units into device units for this paper.
        const double kx = double(m.DevPageWidth) / m.PageWidth;
        const double ky = double(m.DevPageHeight) / m.PageHeight;
        // Shifting by the device offsets lays the drawing over the whole sheet, not just the
        // printable area.
        TRect r{-m.DevOffsetX, -m.DevOffsetY, m.DevPageWidth - m.DevOffsetX,
                m.DevPageHeight - m.DevOffsetY};
        // A page without margins is stretched into the printable area, shrunk by its own margins.
        // For the A5 page, Left becomes round((OffsetX + 10) · kx) − DevOffsetX, and the width is
        // PrintableWidth − 10 − 12 scaled by kx.
        if (!p->UseMargins) {
            r.Left = qRound((m.OffsetX + p->pgMargins[0]) * kx) - m.DevOffsetX;
            r.Top = qRound((m.OffsetY + p->pgMargins[1]) * ky) - m.DevOffsetY;
            r.Right = r.Left + qRound((m.PrintableWidth - p->pgMargins[0] - p->pgMargins[2]) * kx);
            r.Bottom = r.Top + qRound((m.PrintableHeight - p->pgMargins[1] - p->pgMargins[3]) * ky);
        }
        p->Visible = true;
        report->EMFPages.Draw(i, platform->GetCanvas(), r);
    }
    platform->EndDoc();
    // Clearing the file name stops later printing from writing into this file.
    platform->SetFileName(QString());

    const auto sizes = pdftools::pageSizes(file, 2);
    ASSERT_EQ(sizes.size(), 2u);
    // PDF sizes are in points: A4 is 595.3 × 841.9, and landscape A5 is 595.3 × 419.5.
    EXPECT_NEAR(sizes[0].width(), 595.3, 0.5);
    EXPECT_NEAR(sizes[0].height(), 841.9, 0.5);
    EXPECT_NEAR(sizes[1].width(), 595.3, 0.5);
    EXPECT_NEAR(sizes[1].height(), 419.5, 0.5);
    const QString text = pdftools::text(file).simplified();
    EXPECT_TRUE(text.contains(u"Відділ кадрів Наказ № 12"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Коваль Ганна Іванівна"_s)) << text.toStdString();
    // The line from 40 to 340 page units, 160 down: 11.1 to 94.2 mm, 44.4 mm down.
    const QRect line = pdftools::darkBox(file, 1, 80, 420, 900, 50, dir.filePath(u"line"_s));
    // The dark box of the line is checked in tenths of a millimetre, within two units either way.
    EXPECT_NEAR(line.left(), 111, 2);
    EXPECT_NEAR(line.right(), 942, 2);
    EXPECT_NEAR(line.top(), 444, 2);
}

} // namespace
