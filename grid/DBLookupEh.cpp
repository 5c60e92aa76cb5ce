// The edit-button painter, the option objects, the size grip, the lookup list box and its
// drop-down form.
#include "DBLookupEh.h"

#include "Controls.h"
#include "Forms.h"
#include "ScopeGuard.h"
#include "WinWidget.h"

#include <QPolygon>
#include <QRegion>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// The frame of a flat button part: the control's colour when inactive, sunken when pressed,
// raised otherwise.
void flatFrame(TCanvas* C, const TRect& R, TColor ParentColor, bool Pressed, bool Active) {
    // An inactive part gets a one-pixel frame in the parent's colour through FrameRect, which
    // draws with the brush set just before it; an active part gets a thin sunken edge while
    // pressed and a thin raised edge otherwise.
    TRect r = R;
    if (!Active) {
        C->GetBrush()->SetStyle(bsSolid);
        C->GetBrush()->SetColor(ParentColor);
        C->FrameRect(r);
    } else if (Pressed) {
        DrawEdge(C, r, BDR_SUNKENOUTER, BF_RECT);
    } else {
        DrawEdge(C, r, BDR_RAISEDINNER, BF_RECT);
    }
}

// One arrow part (drop-down, up or down) with the system's scroll glyph.
void arrowPart(TCanvas* C, const TRect& R, unsigned Kind, TColor ParentColor, bool Pressed,
               bool Flat, bool Active, bool Enabled) {
    // An empty rectangle draws nothing. For example, an up/down button one pixel high gives two
    // halves of height zero, so only the middle line is painted.
    if (R.Width() <= 0 || R.Height() <= 0) return;
    unsigned state = Kind;
    if (Pressed) state |= DFCS_PUSHED;
    if (Flat) state |= DFCS_FLAT;
    if (!Enabled) state |= DFCS_INACTIVE;
    if (!Flat) {
        DrawFrameControl(C, R, DFC_SCROLL, state);
        return;
    }
    // In flat mode the system glyph is drawn over the whole rectangle but clipped one pixel inside
    // it, which cuts off its own 3D border. RestoreDC then lifts the clip so that flatFrame can
    // draw the outer one-pixel ring.
    TRect inner{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
    C->SaveDC();
    C->IntersectClipRect(inner);
    DrawFrameControl(C, TRect{R.Left, R.Top, R.Right, R.Bottom}, DFC_SCROLL, state);
    C->RestoreDC();
    flatFrame(C, R, ParentColor, Pressed, Active);
}

// Draws three squares of Size pixels with Gap pixels between them, so the row is 3*Size+2*Gap
// wide.
void dots(TCanvas* C, int X, int Y, int Size, int Gap, TColor Color) {
    for (int i = 0; i < 3; ++i)
        C->FillSolid(TRect{X + i * (Size + Gap), Y, X + i * (Size + Gap) + Size, Y + Size}, Color);
}

void ellipsisButton(TCanvas* C, const TRect& R, TColor ParentColor, bool Pressed, bool Flat,
                    bool Active, bool Enabled) {
    C->FillSolid(R, clBtnFace);
    TRect edge = R;
    if (Flat)
        flatFrame(C, R, ParentColor, Pressed, Active);
    else
        DrawEdge(C, edge, Pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    // The dots are centred and shift one pixel right and down while pressed. For example, w=16 and
    // h=20 give size 2 and gap 2, a row 10 wide, x = Left+3 and y = Top+9.
    const int w = R.Width(), h = R.Height();
    const int size = w < 8 ? 1 : 2;
    const int gap = w < 12 ? 1 : 2;
    const int shift = Pressed ? 1 : 0;
    const int x = R.Left + (w - (3 * size + 2 * gap)) / 2 + shift;
    const int y = R.Top + (h - size) / 2 + shift;
    if (Enabled) {
        dots(C, x, y, size, gap, clBtnText);
    } else {
        // Disabled dots are drawn twice: a highlight copy one pixel down and right, then the
        // shadow copy on top, which gives an embossed look.
        dots(C, x + 1, y + 1, size, gap, clBtnHighlight);
        dots(C, x, y, size, gap, clBtnShadow);
    }
}

} // namespace

// DownButton 0 means nothing is pressed. For the drop-down and ellipsis styles any non-zero value
// presses the whole button. For up/down, 1 presses the upper half and 2 the lower half. A style
// not handled by the switch draws nothing.
void PaintButtonControlEh(TCanvas* Canvas, TRect ARect, TColor ParentColor,
                          TDrawButtonControlStyleEh Style, int DownButton, bool Flat, bool Active,
                          bool Enabled) {
    switch (Style) {
    case bcsDropDownEh:
        arrowPart(Canvas, ARect, DFCS_SCROLLCOMBOBOX, ParentColor, DownButton != 0, Flat, Active,
                  Enabled);
        break;
    case bcsEllipsisEh:
        ellipsisButton(Canvas, ARect, ParentColor, DownButton != 0, Flat, Active, Enabled);
        break;
    case bcsUpDownEh: {
        // For an odd height, such as 15, each half is 7 pixels and the one-pixel row between them
        // is filled with ParentColor.
        const int half = ARect.Height() / 2;
        TRect up{ARect.Left, ARect.Top, ARect.Right, ARect.Top + half};
        TRect down{ARect.Left, ARect.Bottom - half, ARect.Right, ARect.Bottom};
        // an odd height leaves a middle line between the halves
        if (up.Bottom < down.Top)
            Canvas->FillSolid(TRect{ARect.Left, up.Bottom, ARect.Right, down.Top}, ParentColor);
        arrowPart(Canvas, up, DFCS_SCROLLUP, ParentColor, DownButton == 1, Flat, Active, Enabled);
        arrowPart(Canvas, down, DFCS_SCROLLDOWN, ParentColor, DownButton == 2, Flat, Active,
                  Enabled);
        break;
    }
    }
}

// Position is a step of a five-step thumb with range 0..4, as set by updateScrollBar for
// unsequenced data sets. 0 and 4 jump to the ends, 1 and 3 move one Page back or forward, and 2,
// the middle, moves nothing.
void MoveToFiveStepThumbEh(TDataSet* DataSet, int Position, int Page) {
    switch (Position) {
    case 0:
        DataSet->First();
        break;
    case 1:
        DataSet->MoveBy(-Page);
        break;
    case 3:
        DataSet->MoveBy(Page);
        break;
    case 4:
        DataSet->Last();
        break;
    default:
        break;
    }
}

// Moves relative to the link's buffer window. With active record 3, SB_LINEUP moves by -4, which
// lands one record above the first buffered row. SB_LINEDOWN with 7 buffered records moves by 4,
// which lands one record past the last. Codes not handled here return false so that the caller can
// handle them.
bool MoveByScrollCodeEh(TDataLink* Link, int Code) {
    TDataSet* ds = Link->GetDataSet();
    switch (Code) {
    case SB_LINEUP:
        ds->MoveBy(-Link->GetActiveRecord() - 1);
        return true;
    case SB_LINEDOWN:
        ds->MoveBy(Link->GetRecordCount() - Link->GetActiveRecord());
        return true;
    case SB_TOP:
        ds->First();
        return true;
    case SB_BOTTOM:
        ds->Last();
        return true;
    default:
        return false;
    }
}

// Worked out on the first call and cached: two thirds of the default font's text height on a
// scratch bitmap, rounded, made even and capped at the vertical scroll bar width. For example, a
// height of 16 gives 10.67, then 11, then 12.
int FlatButtonWidthEh() {
    static const int width = [] {
        TBitmap b(1, 1);
        TTextMetric tm;
        b.GetCanvas()->GetTextMetrics(tm);
        int w = int(std::lround(tm.tmHeight * 2.0 / 3.0));
        if (w % 2 == 1) ++w;
        return std::min(w, GetSystemMetrics(SM_CXVSCROLL));
    }();
    return width;
}

// ---- option objects -----------------------------------------------------------------------------

TEditButtonEh::TEditButtonEh(TDBLookupComboboxEh* AOwner)
    : owner(AOwner), glyph(std::make_unique<TBitmap>()) {}

TEditButtonEh::~TEditButtonEh() = default;

// Only style, glyph and glyph count are taken from another button, and through the setters, so the
// owner's button control repaints. Any other source goes to the base Assign.
void TEditButtonEh::Assign(TPersistent* Source) {
    if (auto* s = dynamic_cast<TEditButtonEh*>(Source)) {
        SetStyle(s->style);
        SetGlyph(s->glyph.get());
        SetNumGlyphs(s->numGlyphs);
        return;
    }
    TPersistent::Assign(Source);
}

// An equal value returns early without a repaint. Either the owner or its button control may be
// absent, and then the value is only stored.
void TEditButtonEh::SetStyle(TEditButtonStyleEh Value) {
    if (style == Value) return;
    style = Value;
    if (owner && owner->GetButtonControl()) owner->GetButtonControl()->Invalidate();
}

// A width change relayouts the owner's button rather than just repainting it.
void TEditButtonEh::SetWidth(int Value) {
    if (width == Value) return;
    width = Value;
    if (owner) owner->updateButtonLayout();
}

// Unlike the other setters there is no equality check, so every call invalidates the button
// control when there is one.
void TEditButtonEh::SetGlyph(TBitmap* Value) {
    glyph->Assign(Value);
    if (owner && owner->GetButtonControl()) owner->GetButtonControl()->Invalidate();
}

// Values below 1, zero and negatives included, are stored as 1. No repaint follows.
void TEditButtonEh::SetNumGlyphs(int Value) {
    numGlyphs = std::max(1, Value);
}

// The five fields are copied directly, without setters, so no owner is notified.
void TDropDownBoxEh::Assign(TPersistent* Source) {
    if (auto* s = dynamic_cast<TDropDownBoxEh*>(Source)) {
        Align = s->Align;
        Rows = s->Rows;
        Width = s->Width;
        Sizable = s->Sizable;
        ShowTitles = s->ShowTitles;
        return;
    }
    TPersistent::Assign(Source);
}

// ---- TSizeGripEh --------------------------------------------------------------------------------

TSizeGripEh::TSizeGripEh(TComponent* AOwner) : TCustomControl(AOwner) {
    // The grip starts as one scroll-bar square in size.
    SetBounds(0, 0, GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL));
    color = clBtnFace;
    // csCaptureMouse keeps mouse events coming to the grip while a drag leaves its bounds.
    controlStyle.Include(csCaptureMouse);
    SetCursor(crSizeNWSE);
}

// The value is clamped to 0..3. The corners are, as UpdatePosition places them, 0 top-left, 1
// top-right, 2 bottom-right and 3 bottom-left. Corners 0 and 2 lie on the NW-SE diagonal and so
// take that cursor. The shape, the place and the painting all follow the new corner.
void TSizeGripEh::SetPosition(int Value) {
    Value = std::clamp(Value, 0, 3);
    if (position == Value) return;
    position = Value;
    SetCursor(position == 0 || position == 2 ? crSizeNWSE : crSizeNESW);
    applyShape();
    UpdatePosition();
    Invalidate();
}

// Only the window mask depends on this flag, and applyShape does nothing before a handle exists.
void TSizeGripEh::SetTriangleWindow(bool Value) {
    if (triangleWindow == Value) return;
    triangleWindow = Value;
    applyShape();
}

// Each message mirrors the corner across one axis; for example, code 0 turns corner 1 into 0 and
// corner 2 into 3. The second test in each case never matches the result of the first, so at most
// one move happens.
void TSizeGripEh::ChangePosition(int Message) {
    switch (Message) {
    case 0: // right to left
        if (position == 1) SetPosition(0);
        if (position == 2) SetPosition(3);
        break;
    case 1: // left to right
        if (position == 0) SetPosition(1);
        if (position == 3) SetPosition(2);
        break;
    case 2: // bottom to top
        if (position == 2) SetPosition(1);
        if (position == 3) SetPosition(0);
        break;
    case 3: // top to bottom
        if (position == 1) SetPosition(2);
        if (position == 0) SetPosition(3);
        break;
    default:
        break;
    }
}

// A mask needs a window, so a shape set before creation is applied here once the handle exists.
void TSizeGripEh::CreateWnd() {
    TCustomControl::CreateWnd();
    applyShape();
}

// With triangleWindow on, the window is cut to the half-square triangle that touches its corner.
// For corner 2, the points (0,h), (w,h) and (w,0) keep the lower-right half. Turning the flag off
// clears the mask.
void TSizeGripEh::applyShape() {
    if (!HandleAllocated()) return;
    if (!triangleWindow) {
        GetHandle()->clearMask();
        return;
    }
    const int w = width, h = height;
    QPolygon tri;
    switch (position) {
    case 0:
        tri << QPoint(w - 1, 0) << QPoint(0, 0) << QPoint(0, h - 1);
        break;
    case 1:
        tri << QPoint(w, h - 1) << QPoint(w, 0) << QPoint(1, 0);
        break;
    case 3:
        tri << QPoint(w, h) << QPoint(0, h) << QPoint(0, 0);
        break;
    default:
        tri << QPoint(0, h) << QPoint(w, h) << QPoint(w, 0);
        break;
    }
    GetHandle()->setMask(QRegion(tri));
}

// inPositionUpdate guards against re-entry, because SetBounds moves the grip and Dispatch reacts
// to WM_MOVE by calling back here. For example, with a 200x150 client and a 17x17 grip, corner 2
// puts the grip at (183,133).
void TSizeGripEh::UpdatePosition() {
    TWinControl* p = GetParent();
    if (!p || inPositionUpdate) return;
    inPositionUpdate = true;
    const TRect c = p->GetClientRect();
    const int x = position == 1 || position == 2 ? c.Right - width : c.Left;
    const int y = position == 2 || position == 3 ? c.Bottom - height : c.Top;
    SetBounds(x, y, width, height);
    inPositionUpdate = false;
}

// Diagonal lines are drawn for d from 0 to the larger side minus one, and the colour pattern
// repeats every four lines. For corner 0, each line runs from (0,h-1-d) to (w-1-d,0), so the lines
// move toward the top-left corner as d grows.
void TSizeGripEh::Paint() {
    TCanvas* c = GetCanvas();
    const int w = width, h = height;
    c->FillSolid(TRect{0, 0, w, h}, clBtnFace);
    // diagonal lines every 4 pixels: one light, two shadow, one face
    const TColor pattern[4] = {clBtnHighlight, clBtnShadow, clBtnShadow, clBtnFace};
    for (int d = 0; d < std::max(w, h); ++d) {
        const TColor col = pattern[d % 4];
        c->GetPen()->SetColor(col);
        switch (position) {
        case 0: // the corner at the top left
            c->MoveTo(0, h - 1 - d);
            c->LineTo(w - 1 - d, 0);
            break;
        case 1:
            c->MoveTo(d, 0);
            c->LineTo(w, h - d);
            break;
        case 3:
            c->MoveTo(0, d);
            c->LineTo(w - d, h);
            break;
        default:
            c->MoveTo(d, h);
            c->LineTo(w, d);
            break;
        }
    }
}

// The screen point and the parent's outer rectangle are stored at the press. MouseMove works each
// new rectangle out from these, not from the previous move, so small steps do not build up errors.
void TSizeGripEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !GetParent()) return;
    dragging = true;
    downPoint = ClientToScreen(TPoint{X, Y});
    TWinControl* p = GetParent();
    parentAtDown = TRect{p->GetLeft(), p->GetTop(), p->GetLeft() + p->GetWidth(),
                         p->GetTop() + p->GetHeight()};
}

void TSizeGripEh::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    if (!dragging || !GetParent()) return;
    TWinControl* p = GetParent();
    const TPoint now = ClientToScreen(TPoint{X, Y});
    const int dx = now.X - downPoint.X, dy = now.Y - downPoint.Y;
    // For example, with corner 2 a drag by dx=30 and dy=-10 widens the parent by 30 and shortens
    // it by 10. The min and max calls keep at least one pixel of width and height.
    TRect r = parentAtDown;
    // the edges at the grip move, the opposite ones stay
    if (position == 0 || position == 3)
        r.Left = std::min(r.Right - 1, r.Left + dx);
    else
        r.Right = std::max(r.Left + 1, r.Right + dx);
    if (position == 0 || position == 1)
        r.Top = std::min(r.Bottom - 1, r.Top + dy);
    else
        r.Bottom = std::max(r.Top + 1, r.Bottom + dy);
    // OnParentResized fires only when the client size really changed, so a parent that refuses the
    // new size does not count as resized by the user.
    const int oldW = p->GetClientWidth(), oldH = p->GetClientHeight();
    p->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    if ((p->GetClientWidth() != oldW || p->GetClientHeight() != oldH) && OnParentResized)
        OnParentResized(this);
    // The grip moves to the parent's new corner.
    UpdatePosition();
}

void TSizeGripEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The flag is cleared before the base handler so that no later MouseMove resizes the parent.
    dragging = false;
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

// If the grip itself is moved by anything other than UpdatePosition, it snaps back to its corner
// of the parent.
void TSizeGripEh::Dispatch(TMessage& Message) {
    TCustomControl::Dispatch(Message);
    if (Message.Msg == WM_MOVE && !inPositionUpdate) UpdatePosition();
}

// ---- TDBLookupListBoxEh -------------------------------------------------------------------------

namespace {

// The identifier of the auto-scroll timer, which Dispatch checks on WM_TIMER.
constexpr uintptr_t kListTimer = 2;
// The upper limit for rowCount in SetRowCount and SetBounds.
constexpr int kMaxRows = 100;
constexpr TColor kTitleLine = 0x00808080;

} // namespace

TDBLookupListBoxEh::TDBLookupListBoxEh(TComponent* AOwner) : TDBLookupControl(AOwner) {
    controlStyle.Include(csDoubleClicks);
    color = clWindow;
    SetTabStop(true);
    width = 121;
    // Sets the height from the font and seven rows, and sizes the link's buffer to match.
    SetRowCount(7);
}

// Kills a running auto-scroll timer while the handle still exists.
TDBLookupListBoxEh::~TDBLookupListBoxEh() {
    stopTimer();
}

// Returns null whenever the list link is inactive, and every caller checks for null.
TDataSet* TDBLookupListBoxEh::listDataSet() const {
    return GetListLink()->GetActive() ? GetListLink()->GetDataSet() : nullptr;
}

// A lookup data field supplies its own key fields; otherwise keyFieldName is used.
QString TDBLookupListBoxEh::keyName() const {
    TField* f = dataLink->GetField();
    if (f && f->GetFieldKind() == fkLookup) return f->GetLookupKeyFields();
    return keyFieldName;
}

// The height of "0" in the control's font, measured on a scratch bitmap. It is at least 1, so the
// divisions by row height in SetBounds, selectItemAt and MouseDown never divide by zero.
int TDBLookupListBoxEh::RowHeight() {
    TBitmap b(1, 1);
    b.GetCanvas()->GetFont()->Assign(font.get());
    return std::max(1, b.GetCanvas()->TextHeight(QStringLiteral("0")));
}

// A popup reserves 2 pixels for the one-pixel frame it paints on each side. A single border
// reserves 4 pixels for the client edge set in CreateParams.
int TDBLookupListBoxEh::borderSize() {
    if (popup) return 2;
    return borderStyle == bsSingle ? 4 : 0;
}

void TDBLookupListBoxEh::SetRowCount(int Value) {
    rowCount = std::clamp(Value, 1, kMaxRows);
    updateHeight();
}

// For example, rows 16 high, 7 rows, titles on (16+1) and a single border give 16*7+4+17 = 133.
// The link then buffers exactly one record per visible row.
void TDBLookupListBoxEh::updateHeight() {
    titleHeight = showTitles ? RowHeight() + 1 : 0;
    TDBLookupControl::SetBounds(left, top, width,
                                RowHeight() * rowCount + borderSize() + titleHeight);
    GetListLink()->SetBufferCount(rowCount);
}

// RecreateWnd applies the changed client edge, and SetRowCount then resizes for the new border
// allowance.
void TDBLookupListBoxEh::SetBorderStyle(TBorderStyle Value) {
    if (borderStyle == Value) return;
    borderStyle = Value;
    if (HandleAllocated()) RecreateWnd();
    SetRowCount(rowCount);
}

void TDBLookupListBoxEh::SetShowTitles(bool Value) {
    if (showTitles == Value) return;
    showTitles = Value;
    updateHeight();
    Invalidate();
}

// The requested height is cut down to whole rows. For example, AHeight 140 with border 4, no
// titles and rows 16 high gives 8 rows and a height of 132. A tiny height still gives one row. A
// changed buffer count refreshes the cached row data.
void TDBLookupListBoxEh::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    titleHeight = showTitles ? RowHeight() + 1 : 0;
    const int rowH = RowHeight();
    const int rows = std::clamp((AHeight - borderSize() - titleHeight) / rowH, 1, kMaxRows);
    rowCount = rows;
    TDBLookupControl::SetBounds(ALeft, ATop, AWidth, rows * rowH + borderSize() + titleHeight);
    if (GetListLink()->GetBufferCount() != rows) {
        GetListLink()->SetBufferCount(rows);
        ListLinkDataChanged();
    }
}

void TDBLookupListBoxEh::CreateParams(TCreateParams& Params) {
    TDBLookupControl::CreateParams(Params);
    // A popup never gets the client edge because it paints its own frame.
    if (borderStyle == bsSingle && !popup) Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TDBLookupListBoxEh::CreateWnd() {
    TDBLookupControl::CreateWnd();
    // The scroll bar can only be set once a window exists.
    updateScrollBar();
}

bool TDBLookupListBoxEh::locateKey() {
    TDataSet* ds = listDataSet();
    // Returns false without a data set or with an empty or null key; otherwise it locates with
    // default options.
    if (!ds || keyValue.IsEmpty() || keyValue.IsNull()) return false;
    return ds->Locate(keyName(), keyValue, TLocateOptions{});
}

void TDBLookupListBoxEh::updateText() {
    KeyValueChanged();
}

// The list's cursor moves to the key's record, or to the first record when the key is not found.
// It stays put while lockPosition is set by selectCurrent, because the list is already on the
// chosen record. The text comes from the list field of the current record.
void TDBLookupListBoxEh::KeyValueChanged() {
    TDataSet* ds = listDataSet();
    if (ds && listActive && !lockPosition && !locateKey()) ds->First();
    TField* f = GetListFieldObject();
    selectedText = f && ds ? f->GetDisplayText() : QString();
    text = selectedText;
    Invalidate();
}

void TDBLookupListBoxEh::UpdateListFields() {
    TDBLookupControl::UpdateListFields();
    TDataSet* ds = listDataSet();
    if (ds) {
        // a lookup data field shows its lookup result first
        TField* f = dataLink->GetField();
        // The key field is looked up again, because the base call may have rebuilt the field set.
        keyField = ds->FindField(keyName());
        if (f && f->GetFieldKind() == fkLookup) {
            if (TField* result = ds->FindField(f->GetLookupResultField())) {
                // The lookup result field is removed before being inserted first, so it never
                // appears twice, and listFieldIndex points at it.
                listFields.erase(std::remove(listFields.begin(), listFields.end(), result),
                                 listFields.end());
                listFields.insert(listFields.begin(), result);
                listFieldIndex = 0;
            }
        }
    }
    if (listActive)
        KeyValueChanged();
    else
        ListLinkDataChanged();
}

// Caches the active buffer index and the number of filled rows for painting and hit tests.
// keySelected holds when a key is set or the data set is past its start, which tells Paint where
// to put the focus rectangle.
void TDBLookupListBoxEh::ListLinkDataChanged() {
    TDBLookupControl::ListLinkDataChanged();
    TDataLink* link = GetListLink();
    TDataSet* ds = listDataSet();
    activeRecordIndex = ds && listActive ? link->GetActiveRecord() : 0;
    filledRows = ds && listActive ? link->GetRecordCount() : 0;
    keySelected = !(keyValue.IsEmpty() || keyValue.IsNull()) || (ds && !ds->Bof());
    updateScrollBar();
    Invalidate();
}

void TDBLookupListBoxEh::selectCurrent() {
    TDataSet* ds = listDataSet();
    if (!ds || !keyField) return;
    // lockPosition keeps KeyValueChanged from relocating while SelectKeyValue runs. An equal key
    // skips SelectKeyValue altogether.
    lockPosition = true;
    TScopeGuard reset([this] { lockPosition = false; });
    const Variant key = keyField->GetValue();
    if (!VarSameValue(key, keyValue)) SelectKeyValue(key);
    reset.End();
}

void TDBLookupListBoxEh::selectItemAt(int X, int Y) {
    TDataSet* ds = listDataSet();
    if (!ds) return;
    // Y is clamped into the row area. For example, with titleHeight 17, rows 16 high, Y=60 and
    // active row 1, the row is (60-17)/16 = 2, so the data set moves by 1.
    Y = std::clamp(Y, titleHeight, std::max(titleHeight, GetClientHeight() - 1));
    const int delta = (Y - titleHeight) / RowHeight() - activeRecordIndex;
    if (delta != 0) ds->MoveBy(delta);
    selectCurrent();
    (void)X;
}

// Each column gets its display width times the width of "0", plus 4 pixels, and the last column
// takes the rest. A one-pixel separator follows each column. For example, client 200, unit 7 and a
// first width of 10 give 74 and then 125. The loop stops once the client is used up, so there can
// be fewer widths than fields.
std::vector<int> TDBLookupListBoxEh::ColumnWidths() {
    std::vector<int> w;
    const int client = GetClientWidth();
    TBitmap b(1, 1);
    b.GetCanvas()->GetFont()->Assign(font.get());
    const int unit = b.GetCanvas()->TextWidth(QStringLiteral("0"));
    int used = 0;
    for (size_t i = 0; i < listFields.size() && used < client; ++i) {
        int cw = i + 1 == listFields.size() ? client - used
                                            : listFields[i]->GetDisplayWidth() * unit + 4;
        cw = std::min(cw, client - used);
        w.push_back(cw);
        used += cw + 1;
    }
    return w;
}

void TDBLookupListBoxEh::Paint() {
    TCanvas* c = GetCanvas();
    c->GetFont()->Assign(font.get());
    const TRect client = GetClientRect();
    const int rowH = RowHeight();
    const std::vector<int> widths = ColumnWidths();
    // The grid lines are drawn in button-face colour, or in shadow colour when the background is
    // already button face, so that they stay visible.
    const TColor lineColor = ColorToRGB(color) == ColorToRGB(clBtnFace) ? clBtnShadow : clBtnFace;
    int top = 0;
    if (showTitles) {
        c->FillSolid(TRect{0, 0, client.Right, titleHeight}, clBtnFace);
        int x = 0;
        // Titles are centred labels with a separator after each column but the last and a line
        // along the bottom pixel row of the title.
        for (size_t i = 0; i < widths.size(); ++i) {
            TRect cell{x, 0, x + widths[i], titleHeight - 1};
            c->GetBrush()->SetStyle(bsClear);
            TRect t = cell;
            c->DrawText(listFields[i]->GetDisplayLabel(), t,
                        DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            c->GetBrush()->SetStyle(bsSolid);
            x += widths[i];
            if (i + 1 < widths.size()) c->FillSolid(TRect{x, 0, x + 1, titleHeight}, kTitleLine);
            ++x;
        }
        c->FillSolid(TRect{0, titleHeight - 1, client.Right, titleHeight}, kTitleLine);
        top = titleHeight;
    }
    TDataLink* link = GetListLink();
    TDataSet* ds = listDataSet();
    // Rows are read by moving the link's active record, so the original index is saved and set
    // back after the loop.
    const int saved = ds ? link->GetActiveRecord() : 0;
    int marked = -1;
    const TColor text = enabled ? font->GetColor() : clGrayText;
    TScopeGuard restore([&] {
        if (ds) link->SetActiveRecord(saved);
    });
    for (int r = 0; r < rowCount; ++r) {
        const TRect row{0, top + r * rowH, client.Right, top + (r + 1) * rowH};
        TColor fore = text, back = color;
        // Rows beyond the filled records only get the background.
        const bool filled = ds && listActive && r < link->GetRecordCount();
        if (filled) {
            link->SetActiveRecord(r);
            // The row whose key equals keyValue is highlighted, and marked remembers it for the
            // focus rectangle.
            if (keyField && !(keyValue.IsEmpty() || keyValue.IsNull()) &&
                VarSameValue(keyField->GetValue(), keyValue)) {
                fore = clHighlightText;
                back = clHighlight;
                marked = r;
            }
        }
        c->GetBrush()->SetColor(back);
        c->GetFont()->SetColor(fore);
        c->FillRect(row);
        if (!filled) continue;
        int x = 0;
        for (size_t i = 0; i < widths.size(); ++i) {
            TField* f = listFields[i];
            const QString s = f->GetDisplayText();
            const int tw = c->TextWidth(s);
            // Left-aligned text gets 2 pixels of padding, right-aligned text ends 3 pixels before
            // the column edge, and centred text is centred in the column. TextRect clips each text
            // to its cell.
            int tx = x + 2;
            if (f->GetAlignment() == taRightJustify)
                tx = x + widths[i] - tw - 3;
            else if (f->GetAlignment() == taCenter)
                tx = x + (widths[i] - tw) / 2;
            TRect cell{x, row.Top, x + widths[i], row.Bottom};
            c->TextRect(cell, tx, row.Top, s);
            x += widths[i];
            if (i + 1 < widths.size())
                c->FillSolid(TRect{x, row.Top, x + 1, row.Bottom}, lineColor);
            ++x;
        }
    }
    restore.End();
    if (hasFocus || popup) {
        // The focus rectangle goes on the marked row. When nothing is selected it goes on row 0.
        // When the key is set but not shown there is none.
        const int r = marked >= 0 ? marked : (keySelected ? -1 : 0);
        if (r >= 0) {
            c->GetFont()->SetColor(clWindowText);
            c->GetBrush()->SetColor(clWindow);
            c->DrawFocusRect(TRect{0, top + r * rowH, client.Right, top + (r + 1) * rowH});
        }
    }
}

// Page keys move one row less than a page, so one row stays in view. Keys not listed return with
// Key unchanged so that others can handle them. A read-only data link blocks all movement.
void TDBLookupListBoxEh::KeyDown(WORD& Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    TDataSet* ds = listDataSet();
    if (!ds || !listActive || dataLink->GetReadOnly()) return;
    int delta = 0;
    bool absolute = false;
    switch (Key) {
    case VK_PRIOR:
        delta = 1 - rowCount;
        break;
    case VK_NEXT:
        delta = rowCount - 1;
        break;
    case VK_UP:
    case VK_LEFT:
        delta = -1;
        break;
    case VK_DOWN:
    case VK_RIGHT:
        delta = 1;
        break;
    case VK_HOME:
        ds->First();
        absolute = true;
        break;
    case VK_END:
        ds->Last();
        absolute = true;
        break;
    default:
        return;
    }
    typedSearch.End();
    if (!absolute) {
        // from the chosen row when it is shown, else from the key found again
        TField* kf = keyField;
        bool shown = false;
        // Looks for the buffered row that shows the current key and moves the data set onto it
        // before the step. For example, key at row 4 with active row 1 moves by 3. The active
        // record is set back after each test.
        for (int r = 0; kf && r < GetListLink()->GetRecordCount() && !shown; ++r) {
            const int saved = GetListLink()->GetActiveRecord();
            GetListLink()->SetActiveRecord(r);
            shown = VarSameValue(kf->GetValue(), keyValue);
            GetListLink()->SetActiveRecord(saved);
            if (shown) ds->MoveBy(r - activeRecordIndex);
        }
        // a chosen record out of the rows shown is found again; the move is dropped
        if (!shown && !(keyValue.IsEmpty() || keyValue.IsNull())) {
            locateKey();
            delta = 0;
        }
        if (delta != 0) ds->MoveBy(delta);
    }
    selectCurrent();
    // A cleared Key marks the key as handled.
    Key = 0;
}

void TDBLookupListBoxEh::KeyPress(QChar& Key) {
    TCustomControl::KeyPress(Key);
    if (Key.isNull()) return;
    TDataSet* ds = listDataSet();
    TField* lf = GetListFieldObject();
    if (!ds || !lf || dataLink->GetReadOnly()) return;
    // On a match, Typed is replaced by the same-length prefix of the found value, for example "ab"
    // becomes "Ab" for "Abbey". The record is then selected and the key is consumed.
    if (typedKey(Key, [this, ds, lf](QString& Typed) {
            if (!ds->LocateTyped(lf->GetFieldName(), Typed)) return false;
            Typed = lf->GetAsString().left(Typed.size());
            selectCurrent();
            return true;
        }))
        Key = QChar();
}

void TDBLookupListBoxEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) {
        typedSearch.End();
        // A popup does not take focus on a click, so its owner keeps the focus.
        if (!popup && CanFocus()) SetFocus();
        if (!dataLink->GetReadOnly()) {
            if (Shift.Contains(ssDouble)) {
                // A double click counts only on the row that is already active. A single click
                // starts tracking and selects the row under the mouse.
                if (Y >= titleHeight && (Y - titleHeight) / RowHeight() == activeRecordIndex)
                    DblClick();
            } else {
                tracking = true;
                selectItemAt(X, Y);
            }
        }
    }
    TDBLookupControl::MouseDown(Button, Shift, X, Y);
}

void TDBLookupListBoxEh::MouseMove(TShiftState Shift, int X, int Y) {
    // mouseY is kept for the timer. Outside the row area auto-scroll starts, and back inside it
    // the timer stops.
    if (tracking) {
        mouseY = Y;
        selectItemAt(X, Y);
        if (Y < titleHeight || Y >= GetClientHeight())
            AutoScrollStep(Y);
        else
            stopTimer();
    }
    TDBLookupControl::MouseMove(Shift, X, Y);
}

void TDBLookupListBoxEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (tracking) {
        stopTimer();
        tracking = false;
        // The final row is chosen from the release point.
        selectItemAt(X, Y);
    }
    TDBLookupControl::MouseUp(Button, Shift, X, Y);
}

// d counts whole rows above the title, or pixels below the client. The next step comes after
// 200-15*d ms: d=1 gives 185, d=10 gives 50, and d of 14 or more gives 0. A step that leaves the
// record unchanged at either end selects nothing.
void TDBLookupListBoxEh::AutoScrollStep(int Y) {
    TDataSet* ds = listDataSet();
    int d = 0, dir = 0;
    if (Y < titleHeight) {
        d = (titleHeight - Y) / RowHeight() + 1;
        dir = -1;
    } else if (Y >= GetClientHeight()) {
        d = Y - GetClientHeight() + 1;
        dir = 1;
    }
    if (dir == 0 || !ds) {
        stopTimer();
        return;
    }
    const int before = ds->RecNo();
    const TBookmark was = ds->GetBookmark();
    ds->MoveBy(dir);
    if (ds->RecNo() != before || ds->GetBookmark() != was) selectCurrent();
    startTimer(std::max(200 - 15 * d, 0));
}

// Before the handle exists only the interval is stored. A timer is started only when the interval
// differs from the stored one. timerInterval -1 means stopped.
void TDBLookupListBoxEh::startTimer(int Interval) {
    if (!HandleAllocated()) {
        timerInterval = Interval;
        return;
    }
    if (timerInterval != Interval) SetTimer(GetHandle(), kListTimer, UINT(Interval));
    timerInterval = Interval;
}

void TDBLookupListBoxEh::stopTimer() {
    if (timerInterval >= 0 && HandleAllocated()) KillTimer(GetHandle(), kListTimer);
    timerInterval = -1;
}

// A sequenced data set gets a true range from 0 to RecordCount-1 with a page of rowCount, and
// position RecNo-1, or 0 while inserting. A full unsequenced list gets the five-step range 0..4,
// read back by MoveToFiveStepThumbEh: 0 at the start, 4 at the end, 2 otherwise. SetScrollInfo
// runs only when a value differs.
void TDBLookupListBoxEh::updateScrollBar() {
    if (!HandleAllocated()) return;
    TDataSet* ds = listDataSet();
    TScrollInfo want;
    want.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    if (ds && listActive && ds->IsSequenced()) {
        want.nMin = 0;
        want.nMax = std::max(0, ds->RecordCount() - 1);
        want.nPage = UINT(rowCount);
        want.nPos = ds->GetState() == dsInsert ? 0 : std::max(0, ds->RecNo() - 1);
    } else if (ds && listActive && GetListLink()->GetRecordCount() >= rowCount) {
        want.nMin = 0;
        want.nMax = 4;
        want.nPage = 0;
        want.nPos = ds->Bof() ? 0 : ds->Eof() ? 4 : 2;
    }
    TScrollInfo now;
    now.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    GetScrollInfo(GetHandle(), SB_VERT, now);
    if (now.nMin != want.nMin || now.nMax != want.nMax || now.nPage != want.nPage ||
        now.nPos != want.nPos)
        SetScrollInfo(GetHandle(), SB_VERT, want, true);
}

// Line, top and bottom codes are handled by MoveByScrollCodeEh. For example, with active record 3,
// 7 rows and 7 buffered, page up moves by -9 and page down by 9.
void TDBLookupListBoxEh::vertScroll(TMessage& Message) {
    TDataSet* ds = listDataSet();
    if (!ds) return;
    typedSearch.End();
    TWMScroll m(Message);
    TDataLink* link = GetListLink();
    if (MoveByScrollCodeEh(link, m.ScrollCode())) return;
    switch (m.ScrollCode()) {
    case SB_PAGEUP:
        ds->MoveBy(-link->GetActiveRecord() - rowCount + 1);
        break;
    case SB_PAGEDOWN:
        ds->MoveBy(link->GetRecordCount() - link->GetActiveRecord() + rowCount - 2);
        break;
    case SB_THUMBPOSITION:
        if (ds->IsSequenced()) {
            ds->SetRecNo(int(HIWORD(Message.WParam)) + 1);
        } else {
            MoveToFiveStepThumbEh(ds, int(HIWORD(Message.WParam)), rowCount);
        }
        break;
    // While dragging, only a sequenced data set follows the thumb, with the position read from the
    // scroll info's track position.
    case SB_THUMBTRACK:
        if (ds->IsSequenced()) {
            TScrollInfo si;
            si.fMask = SIF_TRACKPOS;
            GetScrollInfo(GetHandle(), SB_VERT, si);
            ds->SetRecNo(si.nTrackPos + 1);
        }
        break;
    default:
        break;
    }
}

void TDBLookupListBoxEh::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_VSCROLL:
        vertScroll(Message);
        return;
    case WM_TIMER:
        if (TWMTimer(Message).TimerID() == kListTimer) {
            AutoScrollStep(mouseY);
            return;
        }
        break;
    // The base handler runs first so that the new font is in place before the row height and
    // height are recomputed.
    case CM_FONTCHANGED:
        TDBLookupControl::Dispatch(Message);
        SetRowCount(rowCount);
        return;
    default:
        break;
    }
    TDBLookupControl::Dispatch(Message);
}

// ---- TPopupDataListEh ---------------------------------------------------------------------------

TPopupDataListEh::TPopupDataListEh(TComponent* AOwner) : TDBLookupListBoxEh(AOwner) {
    // popup changes the border allowance, the border style and the focus drawing. The grip only
    // marks that the user resized the list.
    popup = true;
    visible = false;
    SetTabStop(false);
    sizeGrip = new TSizeGripEh(this);
    sizeGrip->SetParent(this);
    sizeGrip->OnParentResized = [this](TObject*) { resizedByUser = true; };
}

TPopupDataListEh::~TPopupDataListEh() = default;

// The minimum size keeps room for the grip, which is one scroll-bar square.
void TPopupDataListEh::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // never smaller than its grip
    TDBLookupListBoxEh::SetBounds(ALeft, ATop, std::max(AWidth, GetSystemMetrics(SM_CXVSCROLL) + 2),
                                  std::max(AHeight, GetSystemMetrics(SM_CYHSCROLL)));
}

void TPopupDataListEh::CreateParams(TCreateParams& Params) {
    TDBLookupListBoxEh::CreateParams(Params);
    // The styles are replaced, not added to: a borderless popup without a parent window that clips
    // its child grip.
    Params.Style = WS_POPUP | WS_CLIPCHILDREN;
    Params.ExStyle = WS_EX_TOOLWINDOW;
    Params.WndParent = nullptr;
}

QWidget* TPopupDataListEh::CreateWindowWidget(const TCreateParams&, QWidget*) {
    // a window of its own above the form that a click never activates
    auto* w = new TWinWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    return w;
}

void TPopupDataListEh::Paint() {
    // The frame covers the one-pixel border on each side that borderSize reserves for a popup.
    TDBLookupListBoxEh::Paint();
    // a top-level window has no frame of ours: the list draws its own
    TCanvas* c = GetCanvas();
    c->GetBrush()->SetColor(clWindowFrame);
    c->FrameRect(GetClientRect());
}

void TPopupDataListEh::KeyValueChanged() {
    TDBLookupListBoxEh::KeyValueChanged();
    // The event fires only while KeyDown, MouseDown or MouseMove has set userKeyChange around its
    // base call.
    if (userKeyChange && OnUserKeyValueChange) OnUserKeyValueChange(this);
}

void TPopupDataListEh::KeyDown(WORD& Key, TShiftState Shift) {
    userKeyChange = true;
    TScopeGuard reset([this] { userKeyChange = false; });
    TDBLookupListBoxEh::KeyDown(Key, Shift);
    reset.End();
}

void TPopupDataListEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    userKeyChange = true;
    TScopeGuard reset([this] { userKeyChange = false; });
    TDBLookupListBoxEh::MouseDown(Button, Shift, X, Y);
    reset.End();
}

void TPopupDataListEh::MouseMove(TShiftState Shift, int X, int Y) {
    userKeyChange = true;
    TScopeGuard reset([this] { userKeyChange = false; });
    // the row under a mouse moving without a button follows it
    const bool button =
        Shift.Contains(ssLeft) || Shift.Contains(ssRight) || Shift.Contains(ssMiddle);
    // Hovering without a button selects the row under the mouse, but only inside the row area.
    if (!button && !tracking && !dataLink->GetReadOnly() && Y >= titleHeight &&
        Y < GetClientHeight())
        selectItemAt(X, Y);
    TDBLookupListBoxEh::MouseMove(Shift, X, Y);
    reset.End();
}

void TPopupDataListEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TDBLookupListBoxEh::MouseUp(Button, Shift, X, Y);
    // OnListMouseUp runs after the base handler, so tracking has ended and the final row is
    // selected.
    if (Button == mbLeft && OnListMouseUp) OnListMouseUp(X, Y);
}

void TPopupDataListEh::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_MOUSEACTIVATE:
        // MA_NOACTIVATE keeps a click from activating the popup. A non-zero erase result skips the
        // background erase, since Paint fills every row. A size change moves the grip to the new
        // corner.
        Message.Result = MA_NOACTIVATE;
        return;
    case WM_ERASEBKGND:
        Message.Result = 1;
        return;
    case WM_SIZE:
        TDBLookupListBoxEh::Dispatch(Message);
        if (sizeGrip) sizeGrip->UpdatePosition();
        return;
    default:
        break;
    }
    TDBLookupListBoxEh::Dispatch(Message);
}
