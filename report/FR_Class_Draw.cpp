// Drawing of every view: placement by band alignment, the drawing rectangle, fill and frame,
// and printing into a prepared page.
#include "FR_Class.h"

#include "DB.h"
#include "FR_Utils.h"
#include "ScopeGuard.h"

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

// Positions and paints report views. Band-aligned views are placed against neighbours on the same
// row, ComputeDrawRect swaps in scaled geometry and a pixel rectangle, and the fill and the frame
// draw inside that rectangle. Drawing goes BeginDraw, ComputeDrawRect, painting, then
// RestoreGeometry, which puts back the saved unscaled values. During a build, Print copies the
// memo, binds a blob field, runs the script and writes the view to the prepared stream, restoring
// tag and alignment afterwards. Coordinates are rounded and clamped to frMaxCoord, with NaN
// becoming 0.
int frRoundCoord(double v) {
    if (std::isnan(v)) return 0;
    v = std::nearbyint(v);
    return int(std::clamp(v, double(-frMaxCoord), double(frMaxCoord)));
}

namespace {

// The scales and offsets a drawing uses: the view's during a build, 1 and 0 otherwise.
struct Scaling {
    double sx = 1, sy = 1;
    int ox = 0, oy = 0;
};

Scaling scalingOf(const TfrView* v) {
    Scaling s;
    if (frGlobals().ReportRunning) {
        // Non-finite scales fall back to 1, so a stored scale cannot yield NaN coordinates.
        s.sx = std::isfinite(v->ScaleX) ? v->ScaleX : 1;
        s.sy = std::isfinite(v->ScaleY) ? v->ScaleY : 1;
        s.ox = frClampCoord(v->OffsX);
        s.oy = frClampCoord(v->OffsY);
    }
    return s;
}

bool isCrossBand(int typ) {
    return typ >= btCrossHeader && typ <= btCrossFooter;
}

// Whether two views stand on one row for band alignment: the same top, or the same band.
bool sameRow(const TfrView* a, const TfrView* b) {
    return a->Top == b->Top || (a->Parent && a->Parent == b->Parent);
}

} // namespace

// ---- placement -------------------------------------------------------------------------

TfrPage* TfrView::alignPage() const {
    // While building, alignment uses the page being built rather than the design page.
    TfrGlobals& g = frGlobals();
    if (g.ReportRunning && g.ActivePage) return g.ActivePage;
    return ParentPage;
}

void TfrView::BeginDraw(TCanvas* ACanvas) {
    Canvas = ACanvas;
    // Top and bottom alignment is vertical and is applied by alignToActiveBand during printing.
    if (BandAlign == baNone || BandAlign == baBottom || BandAlign == baTop) return;
    // Views of a prepared page were placed when they printed.
    if (ParentPage && ParentPage->PreparedPage) return;
    TfrPage* page = alignPage();
    if (!page) return;
    const int L = page->LeftLimit();
    const int R = page->RightLimit();
    // The nearest view of an alignment on this row to the left (Left below ours) or right.
    auto nearest = [&](int align, bool toLeft) -> TfrView* {
        TfrView* found = nullptr;
        for (int i = 0; i < page->Objects.Count(); ++i) {
            TfrView* v = page->GetObject(i);
            if (v == this || v->BandAlign != align || !sameRow(this, v)) continue;
            if (toLeft ? v->Left >= Left : v->Left <= Left) continue;
            if (!found || (toLeft ? v->Left > found->Left : v->Left < found->Left)) found = v;
        }
        return found;
    };
    switch (BandAlign) {
    case baLeft:
    case baRest: {
        // baLeft starts at the right edge of the nearest left-aligned neighbour, or at L. baRest
        // also stretches to the nearest right-aligned neighbour, or to R: with a left neighbour at
        // 20 of width 100 and a right one at 400, it gets Left 120 and Width 280.
        TfrView* l = nearest(baLeft, true);
        Left = l ? frClampCoord(int64_t(l->Left) + l->Width) : L;
        if (BandAlign == baRest) {
            TfrView* r = nearest(baRight, false);
            Width = frClampCoord(int64_t(r ? r->Left : R) - Left);
        }
        break;
    }
    case baRight: {
        TfrView* r = nearest(baRight, false);
        // Ends one pixel before the nearest right-aligned neighbour, or at R: R=700 and Width 100
        // give Left 600.
        Left = frClampCoord(r ? int64_t(r->Left) - Width - 1 : int64_t(R) - Width);
        break;
    }
    case baCenter:
        // E.g. L=20, R=700, Width 100: Left = 20 + 580/2 = 310.
        Left = frClampCoord(L + (int64_t(R) - L - Width) / 2);
        break;
    case baWidth: {
        TfrGlobals& g = frGlobals();
        // In the designer the view spans L to R; in a build outside a band it is one pixel
        // narrower; inside a band it is left unchanged here.
        if (!g.ReportRunning) {
            Left = L;
            Width = R - L;
        } else if (!g.ActiveBand) {
            Left = L;
            Width = R - L - 1;
        }
        break;
    }
    default:
        break;
    }
}

// ---- the drawing rectangle -------------------------------------------------------------

void TfrView::ComputeDrawRect() {
    // Must be paired with RestoreGeometry, which puts these unscaled values back.
    saved = {Left, Top, Width, Height, GapX, GapY, FrameWidth};
    geometrySaved = true;
    const Scaling s = scalingOf(this);
    const double w = std::isfinite(saved.FrameWidth) ? saved.FrameWidth : 0;
    Left = frRoundCoord(std::nearbyint(saved.Left * s.sx) + s.ox);
    Top = frRoundCoord(std::nearbyint(saved.Top * s.sy) + s.oy);
    Width = frRoundCoord(saved.Width * s.sx);
    Height = frRoundCoord(saved.Height * s.sy);
    // a and b split the frame width around the edge line: width 3 at scale 1 gives ax=1 and bx=2,
    // since nearbyint rounds 1.5 to even.
    const int ax = frRoundCoord((w * s.sx - 1) / 2), bx = frRoundCoord(w * s.sx / 2);
    const int ay = frRoundCoord((w * s.sy - 1) / 2), by = frRoundCoord(w * s.sy / 2);
    FrameWidth = float(w * s.sx);
    GapX = frClampCoord(int64_t(frRoundCoord(saved.GapX * s.sx)) + bx);
    GapY = frClampCoord(int64_t(frRoundCoord(saved.GapY * s.sy)) + by / 2);
    // Taken from the scaled far edge, not Left plus Width: Left 10 and Width 15 at scale 1.5 give
    // right 38, while 15 plus 22 would give 37.
    int right = frRoundCoord((double(saved.Left) + saved.Width) * s.sx + s.ox);
    int bottom = frRoundCoord((double(saved.Top) + saved.Height) * s.sy + s.oy);
    // Frame sides pull the rectangle inward by part of the width.
    if (FrameTyp & frftRight) right -= bx;
    if (FrameTyp & frftBottom) bottom -= by;
    // Right and bottom are exclusive, hence the +1.
    DrawRect = TRect{Left + ((FrameTyp & frftLeft) ? ax : 0), Top + ((FrameTyp & frftTop) ? ay : 0),
                     right + 1, bottom + 1};
}

void TfrView::RestoreGeometry() {
    // A second call without ComputeDrawRect does nothing.
    if (!geometrySaved) return;
    Left = saved.Left;
    Top = saved.Top;
    Width = saved.Width;
    Height = saved.Height;
    GapX = saved.GapX;
    GapY = saved.GapY;
    FrameWidth = saved.FrameWidth;
    geometrySaved = false;
}

// ---- fill and frame --------------------------------------------------------------------

void TfrView::DrawFill() {
    TfrGlobals& g = frGlobals();
    // Nothing is painted during the first pass.
    if (!Canvas || g.FirstPassRunning) return;
    TColor color = FillColor;
    // A view without fill shows white in the designer but stays transparent in a build.
    if (color == clNone) {
        if (g.ReportRunning) return;
        color = clWhite;
    }
    Canvas->FillSolid(DrawRect, color);
}

namespace {

// One frame side: a line of width w through coordinate c (x for a vertical side, y for a
// horizontal one) from `from` to `to`, both ends included.
void solidLine(TCanvas* c, bool vertical, int at, int from, int to, int w, TColor color) {
    // h centres the width on the coordinate: w=3 at 10 covers 9 to 11, and w=2 covers 9 to 10.
    const int h = w / 2;
    if (vertical)
        c->FillSolid(TRect{at - h, from - h, at - h + w, to - h + w}, color);
    else
        c->FillSolid(TRect{from - h, at - h, to - h + w, at - h + w}, color);
}

void styledLine(TCanvas* c, bool vertical, int at, int from, int to, int w, TColor color,
                TPenStyle style) {
    TPen* pen = c->GetPen();
    pen->SetColor(color);
    pen->SetWidth(1);
    pen->SetStyle(style);
    pen->SetMode(pmCopy);
    // A wide dashed line is w thin ones side by side.
    for (int k = 0; k < w; ++k) {
        const int p = at - w / 2 + k;
        if (vertical) {
            c->MoveTo(p, from);
            // LineTo leaves out its end point, so to+1 makes the end inclusive.
            c->LineTo(p, to + 1);
        } else {
            c->MoveTo(from, p);
            c->LineTo(to + 1, p);
        }
    }
    pen->SetStyle(psSolid);
}

} // namespace

void TfrView::DrawFrame() {
    TfrGlobals& g = frGlobals();
    if (!Canvas || g.FirstPassRunning || (FrameTyp & 0xF) == 0 || FrameColor == clNone) return;
    // At least 1 pixel, so a zero width still draws a hairline, and at most 1000.
    const int w = std::clamp(frRoundCoord(FrameWidth), 1, 1000);
    const int x0 = DrawRect.Left, y0 = DrawRect.Top;
    // The lines run on the last pixels inside DrawRect.
    const int x1 = DrawRect.Right - 1, y1 = DrawRect.Bottom - 1;
    struct Line {
        int bit;
        bool vertical;
        int at, from, to;
    };
    // Drawn right, bottom, left, top, so top and left are painted last over the shared corners.
    const Line lines[] = {{frftRight, true, x1, y0, y1},
                          {frftBottom, false, y1, x0, x1},
                          {frftLeft, true, x0, y0, y1},
                          {frftTop, false, y0, x0, x1}};
    for (const Line& l : lines) {
        if (!(FrameTyp & l.bit)) continue;
        switch (FrameStyle) {
        case psDash:
        case psDot:
        case psDashDot:
        case psDashDotDot:
            styledLine(Canvas, l.vertical, l.at, l.from, l.to, w, FrameColor,
                       TPenStyle(FrameStyle));
            break;
        case 5: // double: frame colour on both sides of a line of the fill colour
            // The outer lines are shifted by w and extended by w at both ends, so the corners of
            // the double frame meet.
            solidLine(Canvas, l.vertical, l.at - w, l.from - w, l.to + w, w, FrameColor);
            if (FillColor != clNone)
                solidLine(Canvas, l.vertical, l.at, l.from, l.to, w, FillColor);
            solidLine(Canvas, l.vertical, l.at + w, l.from - w, l.to + w, w, FrameColor);
            break;
        default:
            solidLine(Canvas, l.vertical, l.at, l.from, l.to, w, FrameColor);
            break;
        }
    }
}

TRect TfrView::ClipRegion(bool Extended) const {
    const double w = std::isfinite(FrameWidth) ? FrameWidth : 0;
    const bool dbl = FrameStyle == 5;
    const int outer = frRoundCoord(dbl ? 1.5 * w : w / 2);
    const int inner = frRoundCoord(dbl ? (w - 1) / 2 + w : (w - 1) / 2);
    TRect r{frClampCoord(int64_t(Left) - outer), frClampCoord(int64_t(Top) - outer),
            frClampCoord(int64_t(Left) + Width + inner + 1),
            frClampCoord(int64_t(Top) + Height + inner + 1)};
    if (Extended) r = TRect{r.Left - 10, r.Top - 10, r.Right + 10, r.Bottom + 10};
    return r;
}

// ---- scripts and printing --------------------------------------------------------------

TfrActiveViewScope::TfrActiveViewScope(TfrView* View) : previous(frGlobals().ActiveView) {
    frGlobals().ActiveView = View;
}

TfrActiveViewScope::~TfrActiveViewScope() {
    if (frEngineStarted()) frGlobals().ActiveView = previous;
}

void TfrView::RunScript() {
    if (Script.Count() == 0) return;
    TfrActiveViewScope scope(this);
    compiledScript.Run(&Script);
}

void TfrView::WritePrepared(TStream* Stream) {
    const uint8_t mode = StreamMode;
    // Mode 1 selects the prepared-page form of the view's stream and is restored after the write.
    StreamMode = 1;
    TScopeGuard restore([this, mode] { StreamMode = mode; });
    // The type, the class name of an add-in and the view's stream, in one write when the view
    // writes its stream as one record.
    TfrRecordWriter w(Stream);
    w.Byte(Typ);
    if (Typ == gtAddIn) w.String(ClassName());
    // False when the view did not write its stream into the record; then only the header is
    // flushed, and SaveToStream follows it.
    const bool whole = writeRecord(w);
    w.Flush();
    if (!whole) SaveToStream(Stream);
    restore.End();
}

// baBottom puts the bottom edge on the band's bottom, e.g. band y 200, dy 50 and Height 20 give
// Top 230; baTop takes the band's top. In a cross band a width-aligned view takes the band width
// and becomes unaligned until Print restores it.
void TfrView::alignToActiveBand() {
    TfrBand* b = frGlobals().ActiveBand;
    if (!b) return;
    switch (BandAlign) {
    case baBottom:
        Top = frClampCoord(int64_t(b->y) + b->dy - Height);
        break;
    case baTop:
        Top = b->y;
        break;
    case baWidth:
        if (isCrossBand(b->Typ)) {
            Width = b->dx;
            BandAlign = baNone;
        }
        break;
    default:
        break;
    }
}

// Non-null only for a blob field found by name in the bound dataset.
TField* TfrView::boundBlobField() const {
    if (!DataSet || DataField.isEmpty()) return nullptr;
    TField* f = DataSet->FindField(DataField);
    return f && f->IsBlob() ? f : nullptr;
}

namespace {

// A view whose text is one field reference ([Data."FIELD"], or [FIELD] of the band's dataset)
// takes its content from that field when the field is a blob (a photo in a picture view).
void bindBlobField(TfrView* View) {
    // Redone on every print, so a previous binding does not linger.
    View->DataSet = nullptr;
    View->DataField.clear();
    if (View->Memo.Count() != 1) return;
    const QString s = View->Memo.Get(0).trimmed();
    // Needs at least one character between the brackets.
    if (s.size() < 3 || !s.startsWith(u'[') || !s.endsWith(u']')) return;
    TDataSet* ds = frCurrentBandDataSet();
    QString field;
    // ds enters as the band's dataset, which is used when the reference has no dataset part.
    frGetDataSetAndField(s.mid(1, s.size() - 2), ds, field);
    TField* f = ds && !field.isEmpty() ? ds->FindField(field) : nullptr;
    if (!f || !f->IsBlob()) return;
    View->DataSet = ds;
    View->DataField = field;
}

} // namespace

void TfrView::ExportData() {
    // Passes the view and its position to the export filter in use, if any.
    if (TfrExportFilter* f = frGlobals().CurrentFilter) f->OnData(Left, Top, this);
}

void TfrView::Print(TStream* Stream) {
    TfrGlobals& g = frGlobals();
    TfrActiveViewScope scope(this);
    // Band alignment is applied before the handler and script see the view; Memo1 is the copy they
    // may change, while Memo keeps the design text.
    BeginDraw(frMeasureCanvas());
    Memo1.Clear();
    Memo1.AddStrings(&Memo);
    bindBlobField(this);
    if (TField* f = boundBlobField()) GetBlob(f);
    if (TfrReport* r = g.ActiveReport; r && r->OnBeforePrint) r->OnBeforePrint(&Memo1, this);
    RunScript();
    // A handler or script can hide the view, and a hidden view writes nothing.
    if (!Visible) return;
    // Tag and alignment are saved before ExpandTag and alignToActiveBand change them, so the next
    // print starts from the design values.
    const QString tag = Tag;
    const int align = BandAlign;
    if (Tag.contains(u'[')) {
        if (TfrReport* r = g.ActiveReport) r->ExpandTag(Tag);
    }
    alignToActiveBand();
    TScopeGuard restore([this, &tag, align] {
        Tag = tag;
        BandAlign = align;
    });
    WritePrepared(Stream);
    restore.End();
}
