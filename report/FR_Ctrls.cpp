/*
 * Implements the engine's own controls, a few dialog-building helpers, and the saving and
 * restoring of form positions in the registry. TfrComboEdit puts a TfrSpeedButton inside a
 * borderless panel at the combo's right end, and moves the panel again on every SetBounds.
 * TfrSpeedButton follows mouse enter and leave in Dispatch, which sets the mouseOver flag that
 * ShowsGrayed reads. While the grey look applies, Paint draws the face normally, locates the glyph
 * with GlyphRect and paints that area over in grey. Tool-bar buttons and separators take their
 * alignment from the parent they are given. frSaveFormPosition and frRestoreFormPosition share one
 * section per form class under frRegRootKey.
 */
#include "FR_Ctrls.h"

#include "ExtCtrls.h"
#include "Registry.h"

#include <QImage>
#include <algorithm>

// The button fills the panel. Its click is forwarded with the combo, not the button, as sender,
// and without an OnButtonClick handler the click does nothing. The initial 121x21 bounds are
// followed by placeButton so the panel starts in place.
TfrComboEdit::TfrComboEdit(TComponent* AOwner) : TComboBox(AOwner) {
    Panel = new TPanel(this);
    Panel->SetParent(this);
    Panel->SetBevelOuter(bvNone);
    Panel->SetCaption(QString());
    Button = new TfrSpeedButton(this);
    Button->SetParent(Panel);
    Button->SetAlign(alClient);
    Button->SetGrayedInactive(false);
    Button->SetShowHint(true);
    Button->OnClick = [this](TObject*) {
        if (OnButtonClick) OnButtonClick(this);
    };
    TComboBox::SetBounds(0, 0, 121, 21);
    placeButton();
}

// Every move or resize places the panel again, so the button stays at the right end at the new
// height.
void TfrComboEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TComboBox::SetBounds(ALeft, ATop, AWidth, AHeight);
    placeButton();
}

// The panel is a square of side Height - 4, at least 1, placed 2 pixels from the top and ending 2
// pixels before the right edge. For example, at 121x21 the side is 17 and the left is 121 - 21 + 2
// = 102, so the panel spans 102 to 119.
void TfrComboEdit::placeButton() {
    const int h = GetHeight();
    const int side = std::max(h - 4, 1);
    Panel->SetBounds(GetWidth() - h + 2, 2, side, side);
}

// The glyph, hint and enabled accessors all forward to the inner button.
TBitmap* TfrComboEdit::GetGlyph() const {
    return Button->GetGlyph();
}

void TfrComboEdit::SetGlyph(TBitmap* Value) {
    Button->SetGlyph(Value);
}

QString TfrComboEdit::GetButtonHint() const {
    return Button->GetHint();
}

void TfrComboEdit::SetButtonHint(const QString& Value) {
    Button->SetHint(Value);
}

bool TfrComboEdit::GetButtonEnabled() const {
    return Button->GetEnabled();
}

void TfrComboEdit::SetButtonEnabled(bool Value) {
    Button->SetEnabled(Value);
}

// The default size is 22x22, and the parent's font is used.
TfrSpeedButton::TfrSpeedButton(TComponent* AOwner) : TSpeedButton(AOwner) {
    SetBounds(0, 0, 22, 22);
    SetParentFont(true);
}

// The button repaints only when the value actually changes.
void TfrSpeedButton::SetGrayedInactive(bool Value) {
    if (grayedInactive == Value) return;
    grayedInactive = Value;
    Invalidate();
}

// The grey look never appears at design time (csDesigning), on a disabled button, on a non-flat
// button, or while the mouse is over the button.
bool TfrSpeedButton::ShowsGrayed() const {
    return grayedInactive && GetEnabled() && GetFlat() && !mouseOver &&
           !GetComponentState().Contains(csDesigning);
}

// The result must match where TSpeedButton::Paint drew the glyph, because Paint reads those pixels
// back. For example, a 22x22 button with a 32x16 bitmap of 2 glyphs, no caption, glyph left and
// margin -1 gives gw = 16 and start = (20 - 16) / 2 = 2. That yields x = y = 3 and the rect
// (3,3,19,19), or (4,4,20,20) while the button is down.
TRect TfrSpeedButton::GlyphRect() {
    TBitmap* g = GetGlyph();
    if (!g || g->GetEmpty()) return TRect{};
    // Where the button face puts its glyph: inside a 1-pixel border, beside or above the
    // caption by the layout, margin and spacing, one pixel further when the button is down.
    const TRect client{1, 1, GetWidth() - 1, GetHeight() - 1};
    // gw is the width of one glyph, because the bitmap holds GetNumGlyphs images side by side. The
    // max(1, ...) guard keeps a zero count from dividing by zero.
    const int gw = g->GetWidth() / std::max(1, GetNumGlyphs()), gh = g->GetHeight();
    TCanvas* c = GetCanvas();
    // The button's font is set before measuring, so the caption size matches what the face draws.
    c->SetFont(GetFont());
    TRect tr{0, 0, client.Width(), 0};
    const QString caption = GetText();
    // DT_CALCRECT only measures the single-line caption into tr; it draws nothing.
    if (!caption.isEmpty()) c->DrawText(caption, tr, DT_CALCRECT | DT_SINGLELINE);
    const int tw = caption.isEmpty() ? 0 : tr.Width(), th = caption.isEmpty() ? 0 : tr.Height();
    // Spacing counts only when there is a caption to separate from the glyph.
    const int sp = tw > 0 ? GetSpacing() : 0;
    const TButtonLayout layout = GetLayout();
    const bool horz = layout == blGlyphLeft || layout == blGlyphRight;
    const int total = horz ? gw + sp + tw : gh + sp + th;
    const int avail = horz ? client.Width() : client.Height();
    // A negative margin centres the glyph and caption together in the available length. Otherwise
    // the margin is the offset from the client edge.
    const int start = GetMargin() < 0 ? (avail - total) / 2 : GetMargin();
    const int off = GetDown() ? 1 : 0;
    int x, y;
    if (horz) {
        // With the glyph on the right, it comes after the caption and the spacing.
        x = client.Left + (layout == blGlyphLeft ? start : start + tw + sp);
        y = client.Top + (client.Height() - gh) / 2;
    } else {
        x = client.Left + (client.Width() - gw) / 2;
        y = client.Top + (layout == blGlyphTop ? start : start + th + sp);
    }
    return TRect{x + off, y + off, x + off + gw, y + off + gh};
}

void TfrSpeedButton::Paint() {
    // The base paint runs first, so the grey pass only recolours what was already drawn.
    TSpeedButton::Paint();
    if (!ShowsGrayed()) return;
    // The glyph's pixels but the button face turn to their grey; the caption and the frame
    // keep their colours.
    const TRect r = GlyphRect();
    if (r.Width() <= 0 || r.Height() <= 0) return;
    TCanvas* c = GetCanvas();
    // The glyph area is read back from the canvas and is not taken from the bitmap, so the pixel
    // under each glyph position is exactly what was drawn.
    QImage img = c->ReadPixels(r);
    if (img.isNull()) return;
    const QRgb face = QRgb(ColorToRGB(clBtnFace));
    // The red and blue of ColorToRGB's value are swapped here to compare it in QRgb order. The
    // code treats red as the low byte of ColorToRGB's value.
    const QRgb faceRgb = qRgb(qBlue(face), qGreen(face), qRed(face));
    // RGB32 makes every scanline an array of 32-bit QRgb values, so the cast below reads whole
    // pixels.
    img = img.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // The alpha byte is masked off, so the comparison with the face colour looks only at
            // red, green and blue.
            const QRgb p = line[x] & 0xFFFFFF;
            if (p == (faceRgb & 0xFFFFFF)) continue;
            // frGrayLevel weights 77, 150 and 29 sum to 256, so >> 8 gives a weighted average.
            // Pure red (255,0,0) becomes 76, and white stays 255.
            const int g = frGrayLevel(qRed(p), qGreen(p), qBlue(p));
            line[x] = qRgb(g, g, g);
        }
    }
    TBitmap b;
    b.SetImage(img);
    c->Draw(r.Left, r.Top, &b);
}

void TfrSpeedButton::Dispatch(TMessage& Message) {
    // The base handles the message first; mouse enter and leave are then tracked on top of it.
    TSpeedButton::Dispatch(Message);
    if (Message.Msg == CM_MOUSEENTER || Message.Msg == CM_MOUSELEAVE) {
        const bool over = Message.Msg == CM_MOUSEENTER;
        // A repeated enter or leave changes nothing and fires no event.
        if (over == mouseOver) return;
        mouseOver = over;
        // A non-flat button records mouseOver but fires no events and does not repaint.
        if (!GetFlat()) return;
        if (over && OnMouseEnter) OnMouseEnter(this);
        if (!over && OnMouseLeave) OnMouseLeave(this);
        Invalidate();
    }
}

namespace {

// Tool-bar items stack from the top on a panel aligned left or right, else from the left.
TAlign toolBarAlign(TWinControl* Parent) {
    // The dynamic_cast restricts the vertical layout to panels; any other parent, or a panel
    // aligned otherwise, gets alLeft.
    if (dynamic_cast<TCustomPanel*>(Parent) &&
        (Parent->GetAlign() == alLeft || Parent->GetAlign() == alRight))
        return alTop;
    return alLeft;
}

} // namespace

// The button is flat and aligned left until SetParent chooses from the parent.
TfrTBButton::TfrTBButton(TComponent* AOwner) : TfrSpeedButton(AOwner) {
    SetFlat(true);
    SetAlign(alLeft);
}

void TfrTBButton::SetParent(TWinControl* AParent) {
    TfrSpeedButton::SetParent(AParent);
    // A null parent leaves the current alignment unchanged.
    if (AParent) SetAlign(toolBarAlign(AParent));
}

TfrTBSeparator::TfrTBSeparator(TComponent* AOwner) : TGraphicControl(AOwner) {
    // The separator is 8x8 and aligned left until a parent is set.
    SetBounds(0, 0, 8, 8);
    SetAlign(alLeft);
}

void TfrTBSeparator::SetParent(TWinControl* AParent) {
    TGraphicControl::SetParent(AParent);
    if (AParent) SetAlign(toolBarAlign(AParent));
}

// The whole area is filled with the face colour, then an optional etched line is drawn: a shadow
// line, and a highlight line one pixel further. The lines run 2 pixels in from each end. For
// example, an 8-pixel-wide separator aligned left gets vertical lines at x = 4 and x = 5.
void TfrTBSeparator::Paint() {
    TCanvas* c = GetCanvas();
    c->GetBrush()->SetColor(clBtnFace);
    c->FillRect(TRect{0, 0, GetWidth(), GetHeight()});
    if (!DrawBevel) return;
    // Aligned top or bottom, the separator sits between items stacked vertically, so the line runs
    // horizontally.
    const bool across = GetAlign() == alTop || GetAlign() == alBottom;
    for (int k = 0; k < 2; ++k) {
        c->GetPen()->SetColor(k == 0 ? clBtnShadow : clBtnHighlight);
        if (across) {
            const int y = GetHeight() / 2 + k;
            c->MoveTo(2, y);
            c->LineTo(GetWidth() - 2, y);
        } else {
            const int x = GetWidth() / 2 + k;
            c->MoveTo(x, 2);
            c->LineTo(x, GetHeight() - 2);
        }
    }
}

// Every saved form position lives under this key, and save and restore must agree on it.
QString frRegRootKey() {
    return QStringLiteral("Software\\Rapportel");
}

namespace {
QString formSection(TForm* Form) {
    // The section is named after the class, so all forms of one class share one saved position.
    return QStringLiteral("Form\\") + Form->ClassName();
}
} // namespace

void frSaveFormPosition(TForm* Form) {
    // A TRegIniFile opened at the root key; the five values go into the form's section.
    TRegIniFile ini(frRegRootKey());
    const QString s = formSection(Form);
    ini.WriteInteger(s, QStringLiteral("XPosition"), Form->GetLeft());
    ini.WriteInteger(s, QStringLiteral("YPosition"), Form->GetTop());
    ini.WriteInteger(s, QStringLiteral("Width"), Form->GetWidth());
    ini.WriteInteger(s, QStringLiteral("Height"), Form->GetHeight());
    ini.WriteBool(s, QStringLiteral("Maximized"), Form->GetWindowState() == wsMaximized);
}

void frRestoreFormPosition(TForm* Form) {
    TRegIniFile ini(frRegRootKey(), KEY_READ);
    const QString s = formSection(Form);
    // A missing Maximized entry reads as true, which leaves the state alone. Only a stored false
    // switches the form to wsNormal, and it does so before the bounds are applied.
    if (!ini.ReadBool(s, QStringLiteral("Maximized"), true)) Form->SetWindowState(wsNormal);
    // Each value defaults to the form's current one, so a missing entry keeps that coordinate.
    Form->SetBounds(ini.ReadInteger(s, QStringLiteral("XPosition"), Form->GetLeft()),
                    ini.ReadInteger(s, QStringLiteral("YPosition"), Form->GetTop()),
                    ini.ReadInteger(s, QStringLiteral("Width"), Form->GetWidth()),
                    ini.ReadInteger(s, QStringLiteral("Height"), Form->GetHeight()));
}

TLabel* frPlaceLabel(TComponent* Owner, TWinControl* Parent, int Left, int Top,
                     const QString& Caption) {
    // The 40x17 placement is only a starting size; AutoSize then fits the label to its caption.
    TLabel* l = frPlace<TLabel>(Owner, Parent, Left, Top, 40, 17);
    l->SetAutoSize(true);
    l->SetCaption(Caption);
    return l;
}

void frSetupDialog(TForm* Form, const QString& Name, const QString& Caption, int ClientWidth,
                   int ClientHeight) {
    // The name, dialog border, screen-centred position, caption and client size are applied to the
    // form in that order.
    Form->SetName(Name);
    Form->SetBorderStyle(bsDialog);
    Form->SetPosition(poScreenCenter);
    Form->SetCaption(Caption);
    Form->SetClientSize(ClientWidth, ClientHeight);
}
