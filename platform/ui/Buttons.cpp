/*
 * Draws and drives push buttons with pictures and toolbar-style speed buttons. DrawButtonFace lays
 * out a glyph and a caption inside a rectangle and picks one frame from a strip of pictures
 * according to the button state. TBitBtn::Paint and TSpeedButton::Paint each draw their frame
 * first and then call it. TBitBtn takes its caption, modal result, default and cancel flags and a
 * drawn 18 x 18 picture from its kind. TSpeedButton keeps a state that mouse events change, and
 * speed buttons under one parent that share a non-zero group index act as a group: putting one
 * down raises the others.
 */
#include "Buttons.h"

#include "ActnList.h"

#include <QFontMetrics>
#include <algorithm>

// The captions of the kinds, in the language of the user interface.
QString BitBtnKindCaption(TBitBtnKind Kind) {
    // Every kind except bkCustom has a caption, and the & marks its accelerator letter; bkCustom
    // falls through to the empty string.
    switch (Kind) {
    case bkOK:
        return QStringLiteral("OK");
    case bkCancel:
        return QStringLiteral("Скасувати");
    case bkHelp:
        return QStringLiteral("&Довідка");
    case bkYes:
        return QStringLiteral("&Так");
    case bkNo:
        return QStringLiteral("&Ні");
    case bkClose:
        return QStringLiteral("&Закрити");
    case bkAbort:
        return QStringLiteral("Перервати");
    case bkRetry:
        return QStringLiteral("&Повторити");
    case bkIgnore:
        return QStringLiteral("&Пропустити");
    case bkAll:
        return QStringLiteral("&Усі");
    case bkCustom:
        break;
    }
    return QString();
}

// bkHelp, bkClose and bkCustom have no matching result, so they set mrNone.
TModalResult BitBtnKindResult(TBitBtnKind Kind) {
    switch (Kind) {
    case bkOK:
        return mrOk;
    case bkCancel:
        return mrCancel;
    case bkYes:
        return mrYes;
    case bkNo:
        return mrNo;
    case bkAbort:
        return mrAbort;
    case bkRetry:
        return mrRetry;
    case bkIgnore:
        return mrIgnore;
    case bkAll:
        return mrAll;
    default:
        return mrNone;
    }
}

namespace {
// The kind's picture, 18 x 18, drawn with the canvas (clOlive stands for transparent).
void makeKindGlyph(TBitmap* B, TBitBtnKind Kind) {
    // The whole bitmap is filled with clOlive first, so every pixel the shapes below leave
    // untouched becomes transparent once the transparent color is set at the end.
    B->SetSize(18, 18);
    TCanvas* c = B->GetCanvas();
    c->GetBrush()->SetColor(clOlive);
    c->FillRect(TRect{0, 0, 18, 18});
    c->GetPen()->SetWidth(2);
    switch (Kind) {
    case bkOK:
    case bkYes:
    case bkAll:
        c->GetPen()->SetColor(clGreen);
        // A check mark: down from (3,9) to (7,13), then up to (15,4).
        c->Polyline({TPoint{3, 9}, TPoint{7, 13}, TPoint{15, 4}});
        break;
    case bkCancel:
    case bkNo:
    case bkAbort:
        c->GetPen()->SetColor(clRed);
        // The two diagonals of the square from 4 to 14 make a cross.
        c->MoveTo(4, 4);
        c->LineTo(14, 14);
        c->MoveTo(14, 4);
        c->LineTo(4, 14);
        break;
    case bkClose:
        c->GetPen()->SetColor(clNavy);
        // With a clear brush, Rectangle draws only an outline; the line that follows sticks out of
        // its right side at mid-height (y 9).
        c->GetBrush()->SetStyle(bsClear);
        c->Rectangle(3, 2, 12, 16);
        c->MoveTo(12, 9);
        c->LineTo(16, 9);
        break;
    case bkHelp:
        c->GetFont()->SetColor(clNavy);
        c->GetFont()->SetStyle(TFontStyles{fsBold});
        // A clear brush keeps the text's background from covering the olive fill.
        c->GetBrush()->SetStyle(bsClear);
        c->TextOut(5, 1, QStringLiteral("?"));
        break;
    case bkRetry:
    case bkIgnore:
        c->GetPen()->SetColor(clNavy);
        // An open arc inside the square from 3 to 15, running between its right middle (15,9) and
        // its top middle (9,3).
        c->Arc(3, 3, 15, 15, 15, 9, 9, 3);
        break;
    case bkCustom:
        break;
    }
    B->SetTransparent(true);
    B->SetTransparentColor(clOlive);
}

// Returns the picture to draw for State. It returns null when there is no picture and the whole
// bitmap when it holds one picture. Otherwise it returns the State-th of NumGlyphs equal-width
// frames laid side by side, copied into Part, which the caller owns and must keep alive while the
// result is used. Example: a 72 x 18 strip with NumGlyphs 4 gives w = 18, and a state whose value
// is 2 copies columns 36 to 54.
TBitmap* glyphPart(TBitmap* Glyph, int NumGlyphs, TButtonState State, TBitmap& Part) {
    if (!Glyph || Glyph->GetEmpty()) return nullptr;
    int n = std::max(1, NumGlyphs);
    if (n == 1) return Glyph;
    int w = Glyph->GetWidth() / n;
    // A state without a picture of its own shows the one of the button up.
    int idx = int(State) < n ? int(State) : 0;
    Part.SetSize(w, Glyph->GetHeight());
    Part.GetCanvas()->CopyRect(TRect{0, 0, w, Glyph->GetHeight()}, Glyph->GetCanvas(),
                               TRect{idx * w, 0, (idx + 1) * w, Glyph->GetHeight()});
    // The cut frame keeps the strip's transparency, so its transparent color still drops out.
    Part.SetTransparent(Glyph->GetTransparent());
    Part.SetTransparentColor(Glyph->GetTransparentColor());
    return &Part;
}
} // namespace

// Treats glyph and caption as one block laid along the layout's axis and centres that block across
// the axis. The axis is horizontal for blGlyphLeft and blGlyphRight and vertical otherwise. A
// negative Margin centres the block along the axis; any other Margin puts it that many pixels from
// the left or top. Example: client width 75, glyph 18, caption 30, Spacing 4, blGlyphLeft, Margin
// -1. Then total = 52, start = (75 - 52) / 2 = 11, the glyph goes at x 11 and the caption at 11 +
// 18 + 4 = 33.
void DrawButtonFace(TCanvas* C, const TRect& Client, TBitmap* Glyph, int NumGlyphs,
                    TButtonState State, const QString& Caption, TFont* Font, TButtonLayout Layout,
                    int Margin, int Spacing) {
    TBitmap part;
    TBitmap* g = glyphPart(Glyph, NumGlyphs, State, part);
    C->SetFont(Font);
    TRect tr{0, 0, Client.Width(), 0};
    // DT_CALCRECT only measures the text into tr; an empty caption is not measured and counts as 0
    // by 0.
    if (!Caption.isEmpty()) C->DrawText(Caption, tr, DT_CALCRECT | DT_SINGLELINE);
    int tw = Caption.isEmpty() ? 0 : tr.Width(), th = Caption.isEmpty() ? 0 : tr.Height();
    int gw = g ? g->GetWidth() : 0, gh = g ? g->GetHeight() : 0;
    // Spacing separates two items, so it is dropped when either the glyph or the caption is
    // missing.
    int sp = (g && tw > 0) ? Spacing : 0;
    bool horz = Layout == blGlyphLeft || Layout == blGlyphRight;
    int total = horz ? gw + sp + tw : gh + sp + th;
    int avail = horz ? Client.Width() : Client.Height();
    int start = Margin < 0 ? (avail - total) / 2 : Margin;
    // Pressed states shift both glyph and caption one pixel right and down.
    int off = State == bsDown || State == bsExclusive ? 1 : 0;
    TPoint gp, tp;
    if (horz) {
        // With the glyph on the right, the caption comes first, then the spacing, then the glyph.
        int gx = Layout == blGlyphLeft ? start : start + tw + sp;
        int tx = Layout == blGlyphLeft ? start + gw + sp : start;
        gp = TPoint{Client.Left + gx, Client.Top + (Client.Height() - gh) / 2};
        tp = TPoint{Client.Left + tx, Client.Top + (Client.Height() - th) / 2};
    } else {
        int gy = Layout == blGlyphTop ? start : start + th + sp;
        int ty = Layout == blGlyphTop ? start + gh + sp : start;
        gp = TPoint{Client.Left + (Client.Width() - gw) / 2, Client.Top + gy};
        tp = TPoint{Client.Left + (Client.Width() - tw) / 2, Client.Top + ty};
    }
    if (g) C->Draw(gp.X + off, gp.Y + off, g);
    if (tw > 0) {
        TRect r{tp.X + off, tp.Y + off, tp.X + off + tw, tp.Y + off + th};
        C->GetBrush()->SetStyle(bsClear);
        // A disabled caption is drawn twice: first in the highlight color one pixel down and
        // right, then in the shadow color at its own place on top.
        if (State == bsDisabled) {
            TRect r1{r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1};
            C->GetFont()->SetColor(clBtnHighlight);
            C->DrawText(Caption, r1, DT_SINGLELINE);
            C->GetFont()->SetColor(clBtnShadow);
        }
        C->DrawText(Caption, r, DT_SINGLELINE);
        // Restores the solid brush so later fills on this canvas are not left clear.
        C->GetBrush()->SetStyle(bsSolid);
    }
}

// ---- TBitBtn ----------------------------------------------------------------------------------

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner) {
    // Any change to the owned glyph repaints the button.
    glyph = std::make_unique<TBitmap>();
    glyph->OnChange = [this](TObject*) { Invalidate(); };
}

TBitBtn::~TBitBtn() {
    // The glyph member outlives this body, so its handler is cleared here and cannot call
    // Invalidate on a button being torn down.
    glyph->OnChange = nullptr;
}

// bkCustom only records the kind and leaves caption, result, flags and picture as they were. Any
// other kind overwrites all of them, and its drawn picture replaces an earlier glyph as a single
// frame.
void TBitBtn::SetKind(TBitBtnKind Value) {
    kind = Value;
    if (Value == bkCustom) return;
    SetCaption(BitBtnKindCaption(Value));
    SetModalResult(BitBtnKindResult(Value));
    // OK and Yes make the default button and Cancel and No the cancel button; every other kind
    // clears both flags.
    SetDefault(Value == bkOK || Value == bkYes);
    SetCancel(Value == bkCancel || Value == bkNo);
    makeKindGlyph(glyph.get(), Value);
    numGlyphs = 1;
    Invalidate();
}

// Counts the frames in a strip of square pictures whose width is 1 to 4 times its height. Example:
// 54 x 18 gives 3, while 40 x 18 (not a multiple) or 90 x 18 (5 frames) gives 1. A null or
// zero-height bitmap leaves numGlyphs unchanged.
void TBitBtn::SetGlyph(TBitmap* Value) {
    glyph->Assign(Value);
    if (Value && Value->GetHeight() > 0) {
        int n = Value->GetWidth() / Value->GetHeight();
        numGlyphs = (Value->GetWidth() % Value->GetHeight() == 0 && n >= 1 && n <= 4) ? n : 1;
    }
    Invalidate();
}

void TBitBtn::SetNumGlyphs(int Value) {
    numGlyphs = std::clamp(Value, 1, 4);
    Invalidate();
}

void TBitBtn::SetLayout(TButtonLayout Value) {
    layout = Value;
    Invalidate();
}

void TBitBtn::SetMargin(int Value) {
    margin = Value;
    Invalidate();
}

void TBitBtn::SetSpacing(int Value) {
    spacing = Value;
    Invalidate();
}

// A Close button with no OnClick handler closes its parent form instead of clicking. With a
// handler, or with no parent form, it clicks as usual.
void TBitBtn::Click() {
    if (kind == bkClose && !OnClick) {
        if (TCustomForm* f = GetParentForm(this)) {
            f->Close();
            return;
        }
    }
    TButton::Click();
}

void TBitBtn::Paint() {
    TCanvas* c = GetCanvas();
    TRect r = GetClientRect();
    // The active button gets a 1-pixel window frame, and the rest is drawn inside it.
    if (Active()) {
        c->GetBrush()->SetColor(clWindowFrame);
        c->FrameRect(r);
        r.Left += 1;
        r.Top += 1;
        r.Right -= 1;
        r.Bottom -= 1;
    }
    DrawFrameControl(c, r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0u));
    // Disabled takes precedence over pressed; this button never passes bsExclusive.
    TButtonState st = !enabled ? bsDisabled : pressed ? bsDown : bsUp;
    DrawButtonFace(c, r, glyph.get(), numGlyphs, st, GetText(), font.get(), layout, margin,
                   spacing);
    if (Focused()) {
        TRect f{r.Left + 3, r.Top + 3, r.Right - 3, r.Bottom - 3};
        c->GetBrush()->SetColor(clBtnFace);
        c->DrawFocusRect(f);
    }
}

// ---- TSpeedButton -----------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) {
    // The click is raised by MouseUp below, and only when the button is released inside.
    controlStyle.Exclude(csClickEvents);
    controlStyle.Exclude(csDoubleClicks);
    SetBounds(0, 0, 23, 22);
    glyph = std::make_unique<TBitmap>();
    glyph->OnChange = [this](TObject*) { Invalidate(); };
    color = clBtnFace;
}

TSpeedButton::~TSpeedButton() {
    glyph->OnChange = nullptr;
}

// When this button is down in a non-zero group, raises every other down button of that group among
// the same parent's controls. It does nothing for group 0, without a parent, or while this button
// is up.
void TSpeedButton::updateExclusive() {
    if (groupIndex == 0 || !parent || !down) return;
    for (int i = 0; i < parent->ControlCount(); ++i)
        if (auto* b = dynamic_cast<TSpeedButton*>(parent->GetControls(i)))
            if (b != this && b->groupIndex == groupIndex && b->down) {
                b->down = false;
                b->state = bsUp;
                b->Invalidate();
            }
}

void TSpeedButton::SetGroupIndex(int Value) {
    groupIndex = Value;
    updateExclusive();
}

void TSpeedButton::SetDown(bool Value) {
    // A button outside any group can never stay down.
    if (groupIndex == 0) Value = false;
    if (Value == down) return;
    // the last button of a group stays down unless AllowAllUp
    if (!Value && !allowAllUp) return;
    down = Value;
    state = Value ? bsExclusive : bsUp;
    Invalidate();
    updateExclusive();
}

// Copies the flag to every button of the same group under this parent, this one included.
void TSpeedButton::SetAllowAllUp(bool Value) {
    allowAllUp = Value;
    if (parent && groupIndex != 0)
        for (int i = 0; i < parent->ControlCount(); ++i)
            if (auto* b = dynamic_cast<TSpeedButton*>(parent->GetControls(i)))
                if (b->groupIndex == groupIndex) b->allowAllUp = Value;
}

void TSpeedButton::SetFlat(bool Value) {
    flat = Value;
    Invalidate();
}

// Counts frames the same way as TBitBtn::SetGlyph.
void TSpeedButton::SetGlyph(TBitmap* Value) {
    glyph->Assign(Value);
    if (Value && Value->GetHeight() > 0) {
        int n = Value->GetWidth() / Value->GetHeight();
        numGlyphs = (Value->GetWidth() % Value->GetHeight() == 0 && n >= 1 && n <= 4) ? n : 1;
    }
}

void TSpeedButton::SetNumGlyphs(int Value) {
    numGlyphs = std::clamp(Value, 1, 4);
    Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout Value) {
    layout = Value;
    Invalidate();
}

void TSpeedButton::Click() {
    // When ExecuteControlAction returns true, the base click is skipped.
    if (!ExecuteControlAction(this)) TGraphicControl::Click();
}

// A left press on an enabled button shows it pressed, unless it is already down. The press is then
// tracked for MouseMove and MouseUp.
void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !enabled) return;
    if (!down) {
        state = bsDown;
        Invalidate();
    }
    dragging = true;
}

void TSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    if (!dragging) return;
    // While the button is held, the pointer inside shows bsDown; outside, the button shows
    // bsExclusive if it is down and bsUp otherwise.
    TButtonState ns = down ? bsExclusive : bsUp;
    if (PtInRect(GetClientRect(), TPoint{X, Y}) && !down) ns = bsDown;
    if (ns != state) {
        state = ns;
        Invalidate();
    }
}

// Only a tracked left release acts. A button with no group always returns to up. A group button
// toggles only when released inside; outside it keeps the state MouseMove left. Example: a group
// button that is down, with allowAllUp false, is released inside: SetDown(false) refuses, the
// state stays bsExclusive, and Click still fires.
void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (!dragging || Button != mbLeft) return;
    dragging = false;
    bool inside = PtInRect(GetClientRect(), TPoint{X, Y});
    if (groupIndex == 0) {
        state = bsUp;
        Invalidate();
    } else if (inside) {
        SetDown(!down);
        // The state is rebuilt from down because SetDown may have refused the change.
        state = down ? bsExclusive : bsUp;
        Invalidate();
    }
    if (inside) Click();
}

// Enabled and text changes repaint. Entering and leaving are tracked because a flat button shows
// its edge only under the pointer. Every message still reaches the base class.
void TSpeedButton::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
        Invalidate();
        break;
    case CM_MOUSEENTER:
        mouseIn = true;
        if (flat) Invalidate();
        break;
    case CM_MOUSELEAVE:
        mouseIn = false;
        if (flat) Invalidate();
        break;
    default:
        break;
    }
    TGraphicControl::Dispatch(Message);
}

void TSpeedButton::Paint() {
    TCanvas* c = GetCanvas();
    TRect r = GetClientRect();
    c->GetBrush()->SetColor(color);
    c->FillRect(r);
    bool isDown = state == bsDown || state == bsExclusive;
    // A flat button draws no edge while it is up and the pointer is elsewhere.
    if (!flat || mouseIn || isDown) {
        if (flat) {
            TRect e = r;
            DrawEdge(c, e, isDown ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        } else {
            DrawFrameControl(c, r, DFC_BUTTON, DFCS_BUTTONPUSH | (isDown ? DFCS_PUSHED : 0u));
        }
    }
    TButtonState st = !enabled ? bsDisabled : state;
    // The face is drawn one pixel inside the frame on every side.
    DrawButtonFace(c, TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, glyph.get(),
                   numGlyphs, st, GetText(), font.get(), layout, margin, spacing);
}
