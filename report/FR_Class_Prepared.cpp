// Prepared pages: the formed output pages as object streams, drawn, clicked, and kept in
// prepared-report files.
#include "FR_Class.h"
#include "CodePages.h"
#include "ScopeGuard.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The engine-wide reading state that reading a page stream borrows.
struct ReadingState {
    TfrGlobals& g;
    int version;
    bool pastEnd;
    bool errorFlag;
    QString errorStr;
    explicit ReadingState(TfrGlobals& G)
        : g(G), version(G.frVersion), pastEnd(G.ReadPastEnd), errorFlag(G.ErrorFlag),
          errorStr(G.ErrorStr) {}
    // Writes the saved values back on every way out of the scope, early returns and exceptions
    // included, so reading a page stream leaves the engine's version, past-end flag and error
    // state as they were before the read.
    ~ReadingState() {
        g.frVersion = version;
        g.ReadPastEnd = pastEnd;
        g.ErrorFlag = errorFlag;
        g.ErrorStr = errorStr;
    }
};

// Turns a build or print on for the length of a drawing, and puts the old state back.
struct RunningScope {
    bool previous;
    RunningScope() : previous(frGlobals().ReportRunning) { frGlobals().ReportRunning = true; }
    ~RunningScope() {
        // The previous flag is put back only while frEngineStarted() reports true; otherwise the
        // flag stays as this scope set it.
        if (frEngineStarted()) frGlobals().ReportRunning = previous;
    }
};

TPrinterOrientation orientationOf(int Or) {
    // Any nonzero value counts as landscape, so a stored 2 reads the same as 1.
    return Or != 0 ? poLandscape : poPortrait;
}

// Reads the objects of a page stream into a page; false when the stream is damaged (the
// objects read before the damage stay on the page).
bool readObjects(TStream* Stream, TfrPage* Page) {
    TfrGlobals& g = frGlobals();
    // Saved first, so the version set below and every reset of ReadPastEnd are undone when this
    // function returns by any path.
    ReadingState state(g);
    // The objects bring their names; none is made up against the template's views.
    struct NoReport {
        TfrGlobals& g;
        TfrReport* report;
        explicit NoReport(TfrGlobals& G) : g(G), report(G.ActiveReport) {
            // The active report is cleared for the length of the read and put back by the
            // destructor, even when a load throws.
            G.ActiveReport = nullptr;
        }
        ~NoReport() { g.ActiveReport = report; }
    } noReport(g);
    // Reading always starts at the first byte, wherever the caller left the position.
    Stream->SetPosition(0);
    const int64_t size = Stream->GetSize();
    // An empty stream is a page with no objects and counts as complete.
    if (size == 0) return true;
    g.ReadPastEnd = false;
    const int version = frReadByte(Stream);
    // The first byte is the stream's version; outside 21 to frCurrentVersion nothing is read and
    // the page stays empty.
    if (version < 21 || version > frCurrentVersion) return false;
    g.frVersion = version;
    // Each record is a type byte, a class name only for add-in objects, then whatever the object's
    // own LoadFromStream reads.
    while (Stream->GetPosition() < size) {
        g.ReadPastEnd = false;
        const uint8_t typ = frReadByte(Stream);
        const QString className = typ == gtAddIn ? frReadStr(Stream) : QString();
        // A header cut short by the end of the stream ends the read before any object is made for
        // it.
        if (g.ReadPastEnd) return false;
        std::unique_ptr<TfrView> view;
        try {
            view.reset(frCreateObject(typ, className));
        } catch (const EClassNotFound&) {
            return false; // an object of an unknown class cannot be skipped
        }
        if (!view) return false;
        view->StreamMode = 1;
        view->ParentPage = Page;
        // The page owns the object before it loads, so an object whose load throws or runs past
        // the end also stays on the page.
        TfrView* v = view.release();
        Page->Objects.Add(v);
        try {
            v->LoadFromStream(Stream);
        } catch (const std::exception&) {
            return false;
        }
        if (g.ReadPastEnd) return false;
    }
    return true;
}

// A page object for a page record: its paper, margins and objects.
std::unique_ptr<TfrPage> pageOf(const TfrPageInfo& Info, bool& Complete) {
    auto page = std::make_unique<TfrPage>(Info.pgSize, Info.pgWidth, Info.pgHeight,
                                          orientationOf(Info.pgOr), Info.pgBin);
    for (int i = 0; i < 4; ++i)
        page->pgMargins[i] = Info.pgMargins[i];
    page->UseMargins = Info.UseMargins;
    // Marks the page as an output page rather than a template page.
    page->PreparedPage = true;
    page->PrintableArea = Info.PrnInfo;
    // Read from the page's bytes written out into a copy: the page itself stays small.
    TMemoryStream bytes;
    // Expanded() returns the stream's bytes plus any pending text records written out, without
    // writing them into the page's own stream.
    bytes.SetBytes(Info.Stream->Expanded());
    // The page is returned even when reading stopped early; only Complete tells the caller.
    Complete = readObjects(&bytes, page.get());
    return page;
}

// The current printer's paper, put back after a load.
struct PaperState {
    TfrPrinter* printer;
    int size, width, height, bin;
    TPrinterOrientation orientation;
    explicit PaperState(TfrPrinter* P)
        : printer(P), size(P->PaperSize), width(P->PaperWidth), height(P->PaperHeight), bin(P->Bin),
          orientation(P->Orientation) {}
    // Runs on every exit, including the exceptions thrown while loading, so a load never leaves
    // the printer on the last page's paper.
    ~PaperState() { printer->ChangeSettings(size, width, height, false, orientation, bin); }
};

} // namespace

// ---- the page stream ---------------------------------------------------------------------

namespace {

// A record's index word, its geometry and frame, and its text's length.
constexpr qsizetype RecordHead = 2 + 34 + 4;

uint64_t newEpoch() {
    static uint64_t last = 0;
    // Counts up from 1 and is shared by every page stream, so no stream gets epoch 0, which marks
    // a stream with no pending texts.
    return ++last;
}

} // namespace

int64_t TfrPageStream::Read(void* Buffer, int64_t Count) {
    flush();
    return TMemoryStream::Read(Buffer, Count);
}

int64_t TfrPageStream::Write(const void* Buffer, int64_t Count) {
    flush();
    return TMemoryStream::Write(Buffer, Count);
}

int64_t TfrPageStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    flush();
    return TMemoryStream::Seek(Offset, Origin);
}

int64_t TfrPageStream::GetSize() {
    flush();
    return TMemoryStream::GetSize();
}

void TfrPageStream::SetSize(int64_t NewSize) {
    flush();
    TMemoryStream::SetSize(NewSize);
}

void* TfrPageStream::GetMemory() {
    flush();
    return TMemoryStream::GetMemory();
}

QByteArray TfrPageStream::GetBytes() const {
    flush();
    return TMemoryStream::GetBytes();
}

void TfrPageStream::SetBytes(const QByteArray& Bytes) {
    // The content is replaced, so pending text records are dropped, not written out ahead of the
    // new bytes.
    dropTexts();
    TMemoryStream::SetBytes(Bytes);
}

void TfrPageStream::Clear() {
    dropTexts();
    TMemoryStream::Clear();
}

void TfrPageStream::LoadFromStream(TStream* Stream) {
    dropTexts();
    TMemoryStream::LoadFromStream(Stream);
}

void TfrPageStream::LoadFromFile(const QString& FileName) {
    dropTexts();
    TMemoryStream::LoadFromFile(FileName);
}

void TfrPageStream::SaveToStream(TStream* Stream) {
    flush();
    TMemoryStream::SaveToStream(Stream);
}

void TfrPageStream::SaveToFile(const QString& FileName) {
    flush();
    TMemoryStream::SaveToFile(FileName);
}

void TfrPageStream::dropTexts() {
    // The records buffer keeps its allocated size; only the count of used bytes goes back to zero.
    // A zero epoch makes every hint given out earlier fail to match, so the next AddText takes a
    // fresh epoch.
    used = 0;
    expandedSize = 0;
    images.clear();
    epoch = 0;
}

void TfrPageStream::Recycle() {
    dropTexts();
    // Goes to the base SetSize, which bypasses this class's override, and the pending records are
    // dropped by dropTexts just before.
    TMemoryStream::SetSize(0);
}

void TfrPageStream::ReserveLike(const TfrPageStream& Other) {
    auto& other = const_cast<TfrPageStream&>(Other);
    // The base GetSize is called so the other stream is measured without flushing its pending
    // records.
    const int64_t bytes = other.TMemoryStream::GetSize();
    // One eighth more than the other page: 8000 bytes there reserves 9000 here.
    Reserve(bytes + bytes / 8);
    const qsizetype want = other.used + other.used / 8;
    // The records buffer only grows here; one already larger is left as it is.
    if (records.size() < want) records.resize(want);
}

bool TfrPageStream::AddText(const std::shared_ptr<const TfrTextImage>& Image, ImageHint& Hint,
                            const char* Fields, bool HasLine, QStringView Line) {
    // Records are written out after the stream's bytes, so a text can only be added while the
    // position is at the end.
    if (Position() != TMemoryStream::GetSize()) return false;
    if (epoch == 0) epoch = newEpoch();
    int index = Hint.Index;
    // (the hint's index is one of this stream's images while its epoch is the stream's)
    if (Hint.Epoch != epoch || images[size_t(index)].get() != Image.get()) {
        index = 0;
        while (size_t(index) < images.size() && images[size_t(index)].get() != Image.get())
            ++index;
        if (size_t(index) == images.size()) {
            // The index is stored in 16 bits: 65535 is the last index accepted, and a 65536th
            // distinct image is refused.
            if (index > 0xFFFF) return false;
            images.push_back(Image);
        }
        Hint.Epoch = epoch;
        Hint.Index = index;
    }
    const qsizetype length = HasLine ? Line.size() : 0;
    const qsizetype need = RecordHead + length * qsizetype(sizeof(QChar));
    if (used + need > records.size())
        records.resize(std::max(used + need, 2 * records.size() + 4096));
    char* d = records.data() + used;
    // A record is a 2-byte image index, the 34 field bytes, a 4-byte line length that is -1 when
    // there is no line, then the line as UTF-16 characters.
    qToLittleEndian<uint16_t>(uint16_t(index), d);
    std::memcpy(d + 2, Fields, 34);
    qToLittleEndian<int32_t>(HasLine ? int32_t(length) : -1, d + 36);
    if (length > 0) std::memcpy(d + RecordHead, Line.data(), size_t(length) * sizeof(QChar));
    used += need;
    // The written-out form takes Fixed bytes plus, for a line, a 2-byte length and one byte per
    // character: a 10-character line adds Fixed + 12.
    expandedSize += Image->Fixed + (HasLine ? 2 + length : 0);
    return true;
}

char* TfrPageStream::WriteText(char* Out, const TfrTextImage& Image, const char* Fields,
                               const QString* Line) {
    // The written form is Head, the 34 field bytes, a 2-byte line flag, then, when there is a
    // line, a 2-byte byte count and the encoded bytes, then a zero byte, then Tail; Out must have
    // room for all of it.
    std::memcpy(Out, Image.Head.constData(), size_t(Image.Head.size()));
    Out += Image.Head.size();
    std::memcpy(Out, Fields, 34);
    Out += 34;
    qToLittleEndian<uint16_t>(Line ? 1 : 0, Out);
    Out += 2;
    if (Line) {
        const int codePage = DefaultCodePage();
        qsizetype bytes = Line->size();
        // On success the line is taken to have used one byte per character, which is the count
        // written at Out.
        if (!EncodeEachCharacter(*Line, Out + 2, codePage)) {
            // Characters the code page lacks are written as their substitutes, one byte at
            // most each.
            const QByteArray b = ToCodePage(*Line, codePage);
            bytes = b.size();
            std::memcpy(Out + 2, b.constData(), size_t(bytes));
        }
        // The count is written after the bytes, so it can hold the fallback's size when the
        // fallback ran.
        qToLittleEndian<uint16_t>(uint16_t(bytes), Out);
        Out += 2 + bytes;
    }
    *Out++ = 0;
    std::memcpy(Out, Image.Tail.constData(), size_t(Image.Tail.size()));
    return Out + Image.Tail.size();
}

qsizetype TfrPageStream::expandInto(char* Out) const {
    char* const start = Out;
    const char* r = records.constData();
    const char* end = r + used;
    while (r < end) {
        // Records are decoded in the order they were added, each through the image its index
        // names.
        const TfrTextImage& i = *images[qFromLittleEndian<uint16_t>(r)];
        const qsizetype length = qFromLittleEndian<int32_t>(r + 36);
        if (length >= 0) {
            const QString line =
                QString::fromRawData(reinterpret_cast<const QChar*>(r + RecordHead), length);
            Out = WriteText(Out, i, r + 2, &line);
        } else {
            Out = WriteText(Out, i, r + 2, nullptr);
        }
        // A record with no line has length -1 and advances only RecordHead (40 bytes).
        r += RecordHead + std::max<qsizetype>(length, 0) * qsizetype(sizeof(QChar));
    }
    return Out - start;
}

void TfrPageStream::writeTexts() {
    QByteArray out(expandedSize, Qt::Uninitialized);
    // The records are written out before dropTexts runs, because dropTexts clears the image table
    // they refer to.
    const qsizetype size = expandInto(out.data());
    dropTexts();
    TMemoryStream::Seek(0, soEnd);
    // The written-out texts go after the existing bytes, at the end where AddText required them to
    // be.
    TMemoryStream::Write(out.constData(), size);
}

QByteArray TfrPageStream::Expanded() const {
    auto& self = const_cast<TfrPageStream&>(*this);
    // The base-class calls read the raw bytes without a flush, so the stream keeps its records and
    // this copy does not change the stream.
    const qsizetype bytes = qsizetype(self.TMemoryStream::GetSize());
    QByteArray out(bytes + expandedSize, Qt::Uninitialized);
    if (bytes > 0) std::memcpy(out.data(), self.TMemoryStream::GetMemory(), size_t(bytes));
    // The buffer is cut to what was written, which is shorter than expandedSize when substitute
    // encoding took fewer bytes.
    out.truncate(bytes + expandInto(out.data() + bytes));
    return out;
}

std::unique_ptr<TfrPageInfo> TfrEMFPages::newPage(TfrPage* APage) {
    auto p = std::make_unique<TfrPageInfo>();
    p->pgSize = APage->pgSize;
    p->pgWidth = APage->pgWidth;
    p->pgHeight = APage->pgHeight;
    // Any nonzero orientation is stored as 1.
    p->pgOr = uint8_t(APage->pgOr != 0 ? 1 : 0);
    p->pgBin = APage->pgBin;
    p->UseMargins = APage->UseMargins;
    for (int i = 0; i < 4; ++i)
        p->pgMargins[i] = APage->pgMargins[i];
    p->PrnInfo = APage->PrintableArea;
    if (!spare.empty()) {
        // A stream left by Clear() is reused before a new one is made.
        p->Stream = std::move(spare.back());
        spare.pop_back();
    } else {
        p->Stream = std::make_unique<TfrPageStream>();
    }
    // The pages of a report are mostly alike: room for what the last one took and a little
    // more spares the new one growing step by step.
    if (!pages.empty() && pages.back()->Stream) p->Stream->ReserveLike(*pages.back()->Stream);
    // Each page stream begins with the version byte that readObjects checks.
    frWriteByte(p->Stream.get(), frCurrentVersion);
    return p;
}

void TfrEMFPages::Add(TfrPage* APage) {
    pages.push_back(newPage(APage));
    TfrGlobals& g = frGlobals();
    // End-of-page handlers receive PageNo, while begin-of-page handlers below receive the new
    // page's index.
    if (g.ActiveReport && g.ActiveReport->OnEndPage) g.ActiveReport->OnEndPage(g.PageNo);
    // The root report's handler runs only when it is a different report, so no handler is called
    // twice for one page.
    if (g.RootReport && g.RootReport != g.ActiveReport && g.RootReport->OnEndPage)
        g.RootReport->OnEndPage(g.PageNo);
    // The new page begins before anything prints on it.
    const int number = Count() - 1;
    if (g.ActiveReport && g.ActiveReport->OnBeginPage) g.ActiveReport->OnBeginPage(number);
    if (g.RootReport && g.RootReport != g.ActiveReport && g.RootReport->OnBeginPage)
        g.RootReport->OnBeginPage(number);
}

void TfrEMFPages::Insert(int Index, TfrPage* APage) {
    auto p = newPage(APage);
    // An index out of range appends, and no page events are fired.
    if (Index < 0 || Index >= Count())
        pages.push_back(std::move(p));
    else
        pages.insert(pages.begin() + Index, std::move(p));
}

void TfrEMFPages::Delete(int Index) {
    // An index out of range is ignored.
    if (Index >= 0 && Index < Count()) pages.erase(pages.begin() + Index);
}

void TfrEMFPages::Clear() {
    // The pages' memory serves the pages made next: a report built again writes into what its
    // last build took rather than into memory the system must hand it afresh.
    spare.clear();
    for (auto& p : pages)
        if (p && p->Stream) {
            p->Stream->Recycle();
            spare.push_back(std::move(p->Stream));
        }
    pages.clear();
}

void TfrEMFPages::ObjectsToPage(int Index) {
    TfrPageInfo* p = GetPage(Index);
    if (!p) return;
    // The old page is freed before its replacement is read.
    p->Page.reset();
    bool complete = false;
    // A damaged stream still gives the objects read before the damage; the completeness flag is
    // not used here.
    p->Page = pageOf(*p, complete);
    // A memo of automatic width computes its width before it is placed.
    RunningScope running;
    TfrPage* page = p->Page.get();
    for (int i = 0; i < page->Objects.Count(); ++i) {
        TfrView* v = page->GetObject(i);
        if (v->Typ == gtMemo && (v->Flags & flAutoSize)) v->Draw(frMeasureCanvas());
    }
}

void TfrEMFPages::PageToObjects(int Index) {
    TfrPageInfo* p = GetPage(Index);
    if (!p || !p->Page) return;
    // The page's objects are written back into a new stream that replaces the old one, while the
    // page itself stays loaded.
    auto stream = std::make_unique<TfrPageStream>();
    frWriteByte(stream.get(), frCurrentVersion);
    TfrPage* page = p->Page.get();
    for (int i = 0; i < page->Objects.Count(); ++i) {
        TfrView* v = page->GetObject(i);
        v->Memo1.Clear();
        // Memo1 is filled from Memo before WritePrepared.
        v->Memo1.AddStrings(&v->Memo);
        v->WritePrepared(stream.get());
    }
    p->Stream = std::move(stream);
}

void TfrEMFPages::Draw(int Index, TCanvas* Canvas, const TRect& DrawRect) {
    TfrPageInfo* p = GetPage(Index);
    if (!p || !Canvas) return;
    if (!p->Visible) {
        // Drawing an invisible page frees its objects and draws nothing.
        p->Page.reset();
        return;
    }
    if (!p->Page) ObjectsToPage(Index);
    // A page with no size is not drawn, since the scale would divide by zero.
    if (p->PrnInfo.PageWidth <= 0 || p->PrnInfo.PageHeight <= 0) return;
    // Objects are placed in page units; a 500-pixel-wide rectangle for a page 1000 units wide
    // gives kx 0.5.
    const double kx = double(DrawRect.Width()) / p->PrnInfo.PageWidth;
    const double ky = double(DrawRect.Height()) / p->PrnInfo.PageHeight;
    const bool printer = dynamic_cast<TPrinterCanvas*>(Canvas) != nullptr;
    const bool recording = dynamic_cast<TRecordingCanvas*>(Canvas) != nullptr;
    RunningScope running;
    TfrPage* page = p->Page.get();
    for (int i = 0; i < page->Objects.Count(); ++i) {
        TfrView* v = page->GetObject(i);
        // On screen, objects whose rectangle, grown by 10 pixels on each side, is outside the
        // canvas's visible area are skipped; printer and recording canvases draw every object.
        if (!printer && !recording) {
            const TRect r{frRoundCoord(v->Left * kx) + DrawRect.Left - 10,
                          frRoundCoord(v->Top * ky) + DrawRect.Top - 10,
                          frRoundCoord((double(v->Left) + v->Width) * kx) + DrawRect.Left + 10,
                          frRoundCoord((double(v->Top) + v->Height) * ky) + DrawRect.Top + 10};
            if (!Canvas->RectVisible(r)) continue;
        }
        v->ScaleX = kx;
        v->ScaleY = ky;
        v->OffsX = DrawRect.Left;
        v->OffsY = DrawRect.Top;
        v->IsPrinting = printer;
        v->Draw(Canvas);
    }
}

void TfrEMFPages::DrawOnce(int Index, TCanvas* Canvas, const TRect& DrawRect) {
    TfrPageInfo* p = GetPage(Index);
    if (!p) return;
    const bool inView = p->Visible;
    p->Visible = true;
    // The page is shown for this one drawing; if it was not visible, the loaded objects are freed
    // again afterwards, as Draw would do for an invisible page.
    TScopeGuard restore([&] {
        p->Visible = inView;
        if (!inView) p->Page.reset();
    });
    Draw(Index, Canvas, DrawRect);
}

void TfrEMFPages::ExportPage(int Index) {
    TfrPageInfo* p = GetPage(Index);
    if (!p) return;
    const bool loaded = p->Page != nullptr;
    if (!loaded) ObjectsToPage(Index);
    TScopeGuard release([&] {
        // A page this call loaded is freed afterwards unless the page is visible.
        if (!loaded && !p->Visible) p->Page.reset();
    });
    RunningScope running;
    TfrPage* page = p->Page.get();
    for (int i = 0; i < page->Objects.Count(); ++i)
        page->GetObject(i)->ExportData();
}

bool TfrEMFPages::DoClick(int Index, const TPoint& Point, bool Click, TCursor& Cursor) {
    TfrPageInfo* p = GetPage(Index);
    if (!p) return false;
    if (!p->Page) ObjectsToPage(Index);
    double kx = 1, ky = 1;
    int ox = 0, oy = 0;
    const TfrPageMetrics& m = p->PrnInfo;
    // With margins off, page units map onto the printable area less the margins: printable width
    // 4000, margins 100 and 100, page width 4000 give kx 0.95, and ox is the printable area's
    // offset plus the left margin.
    if (!p->UseMargins && m.PageWidth > 0 && m.PageHeight > 0) {
        kx = (double(m.PrintableWidth) - p->pgMargins[0] - p->pgMargins[2]) / m.PageWidth;
        ky = (double(m.PrintableHeight) - p->pgMargins[1] - p->pgMargins[3]) / m.PageHeight;
        ox = frClampCoord(int64_t(m.OffsetX) + p->pgMargins[0]);
        oy = frClampCoord(int64_t(m.OffsetY) + p->pgMargins[1]);
    }
    TfrPage* page = p->Page.get();
    // Objects are tested from the last to the first, so the one drawn on top wins.
    for (int i = page->Objects.Count() - 1; i >= 0; --i) {
        TfrView* v = page->GetObject(i);
        const TRect r{frRoundCoord(v->Left * kx) + ox, frRoundCoord(v->Top * ky) + oy,
                      frRoundCoord((double(v->Left) + v->Width) * kx) + ox,
                      frRoundCoord((double(v->Top) + v->Height) * ky) + oy};
        if (!PtInRect(r, Point)) continue;
        if (Click) {
            // A hit with no handler reports false, the same as a miss.
            if (!Parent->OnObjectClick) return false;
            Parent->OnObjectClick(v);
        } else {
            if (!Parent->OnMouseOverObject) return false;
            Parent->OnMouseOverObject(v, Cursor);
        }
        return true;
    }
    return false;
}

// ---- the prepared-report file ----------------------------------------------------------

void TfrEMFPages::SaveToStream(TStream* Stream) {
    TfrGlobals& g = frGlobals();
    // Compression needs a compressor that is enabled; the choice is written as a flag byte for the
    // loader.
    const bool compress = g.frCompressor && g.frCompressor->Enabled;
    TfrPrinter* printer = frGlobalPrinter();
    frWriteByte(Stream, frCurrentVersion);
    frWriteByte(Stream, compress ? 1 : 0);
    frWriteString(Stream, printer->Printers[printer->PrinterIndex]);
    frWriteInteger(Stream, Count());
    for (const auto& p : pages) {
        const int64_t start = Stream->GetPosition();
        // A placeholder for the absolute position where this page's record ends, filled in after
        // its data is written.
        frWriteInteger(Stream, 0);
        frWriteWord(Stream, uint16_t(p->pgSize));
        frWriteInteger(Stream, p->pgWidth);
        frWriteInteger(Stream, p->pgHeight);
        frWriteByte(Stream, p->pgOr);
        frWriteInteger(Stream, p->pgBin);
        frWriteByte(Stream, p->UseMargins ? 1 : 0);
        // With the margins, the head of a record is 4 + 2 + 4 + 4 + 1 + 4 + 1 + 16 = 36 bytes, the
        // size the loader checks against.
        for (int m : p->pgMargins)
            frWriteInteger(Stream, m);
        // (the page's small records written out into a copy: the page stays small)
        if (compress) {
            TMemoryStream bytes;
            bytes.SetBytes(p->Stream->Expanded());
            g.frCompressor->Compress(&bytes, Stream);
        } else {
            Stream->WriteBytes(p->Stream->Expanded());
        }
        const int64_t end = Stream->GetPosition();
        Stream->SetPosition(start);
        // The loader reads this position as the start of the next page's record.
        frWriteInteger(Stream, int32_t(end));
        Stream->SetPosition(end);
    }
}

void TfrEMFPages::LoadFromStream(TStream* Stream) {
    TfrGlobals& g = frGlobals();
    ReadingState state(g);
    // Refusals throw, and the caller reports the message.
    auto refuse = [](int id) { throw EfrPreparedError(frLoadStr(id)); };
    const int64_t start = Stream->GetPosition();
    const int64_t size = Stream->GetSize();
    g.ReadPastEnd = false;
    int version = frReadByte(Stream);
    // A first byte outside 24 to 31 is taken as a file with no version byte: the position goes
    // back, so that byte is read as the compression flag.
    if (version < 24 || version >= 32) {
        // A file of the layout before bins and margins were kept.
        version = 0;
        Stream->SetPosition(start);
    }
    const int compressed = frReadByte(Stream);
    if (compressed != 0 && compressed != 1 && compressed != 255) refuse(SPreparedEarly);
    if (compressed == 1 && !(g.frCompressor && g.frCompressor->Enabled))
        refuse(SPreparedCompressed);
    // The printer the file was made on is read and dropped.
    frReadString(Stream); // the printer it was made on: the current printer stays
    const int32_t count = frReadInteger(Stream);
    if (g.ReadPastEnd || count < 0) refuse(SPreparedDamaged);
    // Old records lack the bin and margins: 4 + 2 + 4 + 4 + 1 + 1 = 16 bytes.
    const int64_t record = version > 23 ? 36 : 16;
    // A count the remaining bytes cannot hold is refused before any page is read: 360 bytes left
    // with 36-byte heads allows at most 10 pages.
    if (count > (size - Stream->GetPosition()) / record) refuse(SPreparedDamaged);

    TfrPrinter* printer = frGlobalPrinter();
    PaperState paper(printer);
    // Pages are gathered apart and replace the current ones only at the end, so a refused file
    // leaves the loaded pages as they were.
    std::vector<std::unique_ptr<TfrPageInfo>> list;
    for (int32_t i = 0; i < count; ++i) {
        const int64_t next = frReadInteger(Stream);
        auto p = std::make_unique<TfrPageInfo>();
        p->pgSize = frReadWord(Stream);
        p->pgWidth = frReadInteger(Stream);
        p->pgHeight = frReadInteger(Stream);
        p->pgOr = frReadByte(Stream) != 0 ? 1 : 0;
        p->pgBin = version > 23 ? frReadInteger(Stream) : -1;
        p->UseMargins = frReadByte(Stream) != 0;
        if (version > 23)
            for (int& m : p->pgMargins)
                m = frReadInteger(Stream);
        const int64_t data = Stream->GetPosition();
        // The stored end must lie between this page's data and the end of the file.
        if (g.ReadPastEnd || next < data || next > size) refuse(SPreparedDamaged);
        QByteArray bytes = Stream->ReadBytes(next - data);
        p->Stream = std::make_unique<TfrPageStream>();
        if (compressed == 1) {
            TMemoryStream in;
            in.SetBytes(bytes);
            g.frCompressor->DeCompress(&in, p->Stream.get());
        } else {
            p->Stream->SetBytes(bytes);
        }
        // The printer is switched to each page's paper to measure its printable area, which the
        // file does not keep; PaperState puts the paper back.
        printer->ChangeSettings(p->pgSize, p->pgWidth, p->pgHeight, false, orientationOf(p->pgOr),
                                p->pgBin);
        printer->GetPageMetrics(p->PrnInfo);
        // Every page must read whole now, rather than fail later in the preview.
        bool complete = false;
        // The page is built only to check it, then discarded.
        pageOf(*p, complete);
        if (!complete) refuse(SPreparedDamaged);
        // The next record starts at the stored end, whatever the page's data took.
        Stream->SetPosition(next);
        list.push_back(std::move(p));
    }
    pages = std::move(list);
}

// ---- the report's prepared-report commands ---------------------------------------------

bool TfrReport::LoadPreparedReport(const QString& AFileName) {
    TfrGlobals& g = frGlobals();
    try {
        TFileStream f(AFileName, fmOpenRead | fmShareDenyWrite);
        EMFPages.LoadFromStream(&f);
    } catch (const std::exception& e) {
        // Framework exceptions give their own message; any other failure is reported as a damaged
        // file.
        const Exception* ex = dynamic_cast<const Exception*>(&e);
        const QString text = ex ? ex->Message : frLoadStr(SPreparedDamaged);
        if (g.ShowMessage) g.ShowMessage(text, frLoadStr(SError));
        return false;
    }
    // Rebuilding is turned off only after a successful load.
    CanRebuild = false;
    return true;
}

void TfrReport::SavePreparedReport(const QString& AFileName) {
    // Unlike loading, failures to create or write the file are not caught here.
    TFileStream f(AFileName, fmCreate);
    EMFPages.SaveToStream(&f);
}
