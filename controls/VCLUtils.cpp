/*
 * Drawing and memory helpers built on TCanvas, TBitmap and QImage. Transparent bitmap drawing goes
 * through DrawTransparentStretched, which fills in default sizes and the key colour, then hands
 * the pixels to TransparentMaskBlt. There, matching pixels become fully transparent before the
 * picture is scaled and drawn. The disabled looks recolour a glyph's outline pixels, or an image's
 * opaque pixels, into a highlight copy shifted by one pixel with a gray copy on top.
 * PaintParentBackground reuses the painting of the parent and the lower siblings by shifting and
 * clipping the destination canvas between saved states, and the remaining routines are thin
 * wrappers over message, dialog and C memory calls.
 */
#include "VCLUtils.h"

#include "Dialogs.h"
#include "EventHook.h"
#include "Forms.h"
#include "RXConst.h"

#include <QApplication>
#include <QColor>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Dropping the alpha byte leaves a plain 0xRRGGBB, comparable with pixels masked the same way.
uint32_t rgbOf(TColor C) {
    return ColorToQColor(C).rgb() & 0xFFFFFFu;
}

} // namespace

// The source rectangle is read once and converted to ARGB32, so each scanline is an array of QRgb.
// Every pixel whose low 24 bits equal the mask becomes 0, which is fully transparent, and only
// then is the image scaled with nearest-pixel sampling, so keyed pixels are never blended into
// their neighbours. A null canvas or a size below 1 draws nothing.
void TransparentMaskBlt(TCanvas* Dst, int DstX, int DstY, int DstW, int DstH, TCanvas* Src,
                        int SrcX, int SrcY, int SrcW, int SrcH, uint32_t MaskColor,
                        const TPalette*) {
    if (!Dst || !Src || DstW <= 0 || DstH <= 0 || SrcW <= 0 || SrcH <= 0) return;
    QImage part = Src->ReadPixels(TRect{SrcX, SrcY, SrcX + SrcW, SrcY + SrcH});
    if (part.isNull()) return;
    // 0x00BBGGRR to Qt's 0xRRGGBB
    const uint32_t mask = (uint32_t(GetRValue(MaskColor)) << 16) |
                          (uint32_t(GetGValue(MaskColor)) << 8) | uint32_t(GetBValue(MaskColor));
    // With MaskColor 0x000000FF (red in 0x00BBGGRR), the mask becomes 0xFF0000, so only pure red
    // pixels are cleared.
    QImage img = part.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((row[x] & 0xFFFFFFu) == mask) row[x] = 0;
    }
    // Scaling runs only when the sizes differ: a 16x16 part drawn into 32x16 repeats each column
    // twice.
    if (img.width() != DstW || img.height() != DstH)
        img = img.scaled(DstW, DstH, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    Dst->DrawImage(DstX, DstY, img);
}

void DrawTransparentStretched(TCanvas* Dest, TBitmap* Bitmap, TColor TransparentColor, int DstX,
                              int DstY, int DstW, int DstH, int SrcX, int SrcY, int SrcW,
                              int SrcH) {
    if (!Dest || !Bitmap || Bitmap->GetEmpty()) return;
    if (DstW < 1) DstW = Bitmap->GetWidth();
    if (DstH < 1) DstH = Bitmap->GetHeight();
    // Either source size below 1 also resets the origin, so the whole bitmap is used even when
    // SrcX or SrcY were given.
    if (SrcW < 1 || SrcH < 1) {
        SrcX = SrcY = 0;
        SrcW = Bitmap->GetWidth();
        SrcH = Bitmap->GetHeight();
    }
    // COLORONCOLOR is set only for colour bitmaps; a monochrome one leaves the canvas's current
    // mode.
    if (!Bitmap->GetMonochrome()) Dest->SetStretchBltMode(COLORONCOLOR);
    TCanvas* src = Bitmap->GetCanvas();
    // Lock is paired with Unlock in Restore's destructor, so the canvas is unlocked on every way
    // out, including the clNone return and exceptions.
    src->Lock();
    // the bitmap's own OnChanging is held back while it is read (by a handler that calls none
    // of those behind it), and comes back whatever else chained in meanwhile
    struct Restore {
        explicit Restore(TCanvas* Canvas) : C(Canvas) {
            Held.Hook(C->OnChanging, [](const TNotifyEvent&, TObject*) {});
        }
        ~Restore() {
            Held.Unhook();
            C->Unlock();
        }
        TCanvas* C;
        TEventHook<TNotifyEvent> Held;
    } restore(src);
    // clNone skips the mask entirely and copies with the destination's CopyMode.
    if (TransparentColor == clNone) {
        Dest->StretchBlt(TRect{DstX, DstY, DstX + DstW, DstY + DstH}, src,
                         TRect{SrcX, SrcY, SrcX + SrcW, SrcY + SrcH}, Dest->GetCopyMode());
        return;
    }
    if (TransparentColor == clDefault)
        TransparentColor = src->GetPixels(0, Bitmap->GetHeight() - 1);
    // ColorToRGB gives the 0x00BBGGRR form that TransparentMaskBlt compares against; a monochrome
    // bitmap keys out white whatever TransparentColor is.
    uint32_t mask = Bitmap->GetMonochrome() ? 0xFFFFFFu : uint32_t(ColorToRGB(TransparentColor));
    TPalette palette = Bitmap->GetPalette();
    TransparentMaskBlt(Dest, DstX, DstY, DstW, DstH, src, SrcX, SrcY, SrcW, SrcH, mask, &palette);
}

void DrawTransparentPart(TCanvas* Dest, int DstX, int DstY, int DstW, int DstH,
                         const TRect& SrcRect, TBitmap* Bitmap, TColor TransparentColor) {
    // Converts the rectangle to an origin plus a size; a SrcRect of zero width or height makes the
    // callee use the whole bitmap.
    DrawTransparentStretched(Dest, Bitmap, TransparentColor, DstX, DstY, DstW, DstH, SrcRect.Left,
                             SrcRect.Top, SrcRect.Width(), SrcRect.Height());
}

void DrawTransparent(TCanvas* Dest, int DstX, int DstY, TBitmap* Bitmap, TColor TransparentColor) {
    if (!Bitmap) return;
    // The null check is needed here because the bitmap's size is read before the callee's own
    // check runs.
    DrawTransparentStretched(Dest, Bitmap, TransparentColor, DstX, DstY, Bitmap->GetWidth(),
                             Bitmap->GetHeight(), 0, 0, Bitmap->GetWidth(), Bitmap->GetHeight());
}

std::unique_ptr<TBitmap> BuildDisabledGlyphEx(TBitmap* Source, TColor OutlineColor,
                                              TColor BackColor, TColor HighlightColor,
                                              TColor ShadowColor, bool DrawHighlight) {
    // The caller always gets a new bitmap it owns; for a null source that bitmap has no size set.
    auto result = std::make_unique<TBitmap>();
    if (!Source) return result;
    const int w = Source->GetWidth(), h = Source->GetHeight();
    result->SetSize(w, h);
    // A zero-sized source gets a sized but unpainted bitmap.
    if (w <= 0 || h <= 0) return result;
    const QImage& src = Source->GetImage();
    // the pixels of the outline colour (for a monochrome source: its nearer of black and white)
    uint32_t outline = rgbOf(OutlineColor);
    if (Source->GetMonochrome()) {
        QColor c = QColor::fromRgb(outline);
        // A channel sum of at least 384 picks white, so mid gray (128, 128, 128) sums to exactly
        // 384 and becomes white, while black stays 0.
        outline = (c.red() + c.green() + c.blue()) >= 3 * 128 ? 0xFFFFFFu : 0u;
    }
    QImage out(w, h, QImage::Format_RGB32);
    out.fill(QColor::fromRgb(rgbOf(BackColor)));
    // Each source pixel equal to outline is written opaque at (x + dx, y + dy); pixels shifted
    // past the right or bottom edge are dropped.
    auto paint = [&](int dx, int dy, uint32_t rgb) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((src.pixel(x, y) & 0xFFFFFFu) == outline && x + dx < w && y + dy < h)
                    out.setPixel(x + dx, y + dy, 0xFF000000u | rgb);
    };
    // The highlight is painted first and the shadow second, so where both land the shadow wins,
    // and the highlight shows only along the shape's right and lower edges.
    if (DrawHighlight) paint(1, 1, rgbOf(HighlightColor));
    paint(0, 0, rgbOf(ShadowColor));
    result->SetImage(out);
    return result;
}

std::unique_ptr<TBitmap> BuildDisabledGlyph(TBitmap* Source, TColor OutlineColor) {
    return BuildDisabledGlyphEx(Source, OutlineColor, clBtnFace, clBtnHighlight, clBtnShadow, true);
}

void DrawImageDisabled(TCustomImageList* Images, TCanvas* Canvas, int X, int Y, int Index,
                       TColor HighlightColor, TColor GrayColor, bool DrawHighlight) {
    // A null list or canvas, or an index outside 0..Count-1, draws nothing.
    if (!Images || !Canvas || Index < 0 || Index >= Images->Count()) return;
    QImage shape = Images->GetImage(Index).convertToFormat(QImage::Format_ARGB32);
    auto tinted = [&shape](TColor C) {
        QImage t = shape;
        const uint32_t rgb = rgbOf(C);
        for (int y = 0; y < t.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(t.scanLine(y));
            for (int x = 0; x < t.width(); ++x)
                row[x] = qAlpha(row[x]) != 0 ? (0xFF000000u | rgb) : 0u;
        }
        return t;
    };
    // The same order as the glyph: the gray copy is drawn over the highlight.
    if (DrawHighlight) Canvas->DrawImage(X + 1, Y + 1, tinted(HighlightColor));
    Canvas->DrawImage(X, Y, tinted(GrayColor));
}

void CopyImageCell(TGraphic* Source, TBitmap* Dest, int Cols, int Rows, int Index) {
    if (!Source || !Dest) return;
    Cols = std::max(Cols, 1);
    Rows = std::max(Rows, 1);
    Index = std::max(Index, 0);
    // Integer division drops the remainder: a 65-pixel-wide strip in 4 columns gives 16-pixel
    // cells, and the last pixel column is never used.
    const int cw = Source->GetWidth() / Cols, ch = Source->GetHeight() / Rows;
    // For a 64x32 source with Cols 4, Rows 2 and Index 5, the cells are 16x16 and cx = 16, cy =
    // 16, which is the second cell of the second row.
    const int cx = (Index % Cols) * cw, cy = (Index / Cols) * ch;
    Dest->SetSize(cw, ch);
    if (auto* bmp = dynamic_cast<TBitmap*>(Source)) {
        Dest->GetCanvas()->CopyRect(TRect{0, 0, cw, ch}, bmp->GetCanvas(),
                                    TRect{cx, cy, cx + cw, cy + ch});
        Dest->SetTransparentColor(bmp->GetTransparentColor());
        TPixelFormat f = bmp->GetPixelFormat();
        // Only the indexed formats pass their format and palette on to Dest.
        if (f == pf1bit || f == pf4bit || f == pf8bit) {
            Dest->SetPixelFormat(f);
            Dest->SetPalette(bmp->GetPalette());
        }
        return;
    }
    TCanvas* c = Dest->GetCanvas();
    c->GetBrush()->SetColor(clSilver);
    c->FillRect(TRect{0, 0, cw, ch});
    // Drawing the whole graphic at (-cx, -cy) puts the wanted cell at Dest's origin; silver shows
    // wherever the graphic leaves pixels uncovered.
    c->Draw(-cx, -cy, Source);
}

void PaintParentBackground(TControl* Control, TCanvas* Dest) {
    if (!Control || !Dest) return;
    TWinControl* parent = Control->GetParent();
    if (!parent) return;
    const TControlState parentState = parent->GetControlState();
    // csPaintCopy is set on the parent only while it paints into Dest; the state saved beforehand
    // is restored afterwards.
    parent->SetControlState(TControlState(parentState).Include(csPaintCopy));
    int saved = Dest->SaveDC();
    // Moving the origin maps the parent's client coordinates onto the control's: for a control at
    // (10, 20), the parent's point (10, 20) lands at (0, 0) in Dest.
    Dest->MoveViewportOrg(-Control->GetLeft(), -Control->GetTop());
    Dest->IntersectClipRect(parent->GetClientRect());
    parent->Perform(WM_ERASEBKGND, WPARAM(Dest), 0);
    parent->PaintWindow(Dest);
    Dest->RestoreDC(saved);
    parent->SetControlState(parentState);
    const TRect bounds = Control->GetBoundsRect();
    // Siblings are walked in index order and the walk stops at Control itself, so only those
    // before it are painted; windowed siblings are skipped.
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->GetControls(i);
        if (c == Control) break;
        if (!dynamic_cast<TGraphicControl*>(c) || !c->GetVisible()) continue;
        const TRect r = c->GetBoundsRect();
        // Rectangles that merely touch at an edge count as not overlapping.
        if (r.Left >= bounds.Right || r.Right <= bounds.Left || r.Top >= bounds.Bottom ||
            r.Bottom <= bounds.Top)
            continue;
        const TControlState state = c->GetControlState();
        c->SetControlState(TControlState(state).Include(csPaintCopy));
        int s = Dest->SaveDC();
        // For a control at (10, 20) and a sibling at (15, 25, 45, 35), the origin moves by (5, 5)
        // and the clip is 30x10.
        Dest->MoveViewportOrg(r.Left - bounds.Left, r.Top - bounds.Top);
        Dest->IntersectClipRect(TRect{0, 0, r.Width(), r.Height()});
        c->Perform(WM_PAINT, WPARAM(Dest), 0);
        Dest->RestoreDC(s);
        c->SetControlState(state);
    }
}

QString FitTextWithEllipsis(const QString& Text, TCanvas* Canvas, int MaxWidth) {
    QString result = Text;
    int counter = 1;
    // The cut starts at two characters and grows by one each time. "Hello" tries "Hel...",
    // "He...", "H...", then "..."; the loop ends once counter passes the text length, keeping
    // "..." even if it is still too wide.
    while (counter <= Text.size() && Canvas->TextWidth(result) > MaxWidth) {
        ++counter;
        result = Text.left(std::max<qsizetype>(0, Text.size() - counter)) + QStringLiteral("...");
    }
    return result;
}

uint32_t PaletteRelativeColor(TColor Color) {
    return uint32_t(ColorToRGB(Color)) | 0x02000000u;
}

void DiscardMessage(HWND Wnd, UINT Msg) {
    TMsg m;
    // The range Msg..Msg removes at most one message; a removed WM_QUIT is posted again with its
    // exit code.
    if (PeekMessage(m, Wnd, Msg, Msg, PM_REMOVE) && m.message == WM_QUIT)
        PostQuitMessage(int(m.wParam));
}

bool AppIsForeground() {
    HWND w = GetActiveWindow();
    // The result is true only when this is called on the thread that owns the active window.
    return w && w->thread() == QThread::currentThread();
}

void StopNotImplemented() {
    Screen->SetCursor(crDefault);
    MessageDlg(RxLoadStr(SNotImplemented), mtInformation, TMsgDlgButtons{mbOK}, 0);
    // Abort follows the dialog, so code after a call to this never runs.
    Abort();
}

void ErrorBeep() {
    QApplication::beep();
}

void* AllocZeroedBlock(std::ptrdiff_t Size) {
    // calloc zero-fills the block, and the cast to size_t happens only after Size is known to be
    // positive.
    return Size < 1 ? nullptr : std::calloc(size_t(Size), 1);
}

void FreeBlock(void*& P) {
    std::free(P);
    // free on null does nothing, so a second call on the same variable is harmless.
    P = nullptr;
}

bool BlocksEqual(const void* P1, const void* P2, std::ptrdiff_t Size) {
    // A Size of 0 or less returns true without reading either pointer.
    return Size <= 0 || std::memcmp(P1, P2, size_t(Size)) == 0;
}

void* AdvancePointer(void* P, std::ptrdiff_t Offset) {
    // The offset is in bytes and may be negative.
    return static_cast<char*>(P) + Offset;
}

void CopyBlock(void* Dest, const void* Source, std::ptrdiff_t Count) {
    // memmove allows the ranges to overlap; a count of 0 or less copies nothing.
    if (Count > 0) std::memmove(Dest, Source, size_t(Count));
}
