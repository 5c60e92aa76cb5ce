// The standard controls' shared helpers (hot keys), TCustomGroupBox, TCustomLabel and TScrollBar;
// the edits, the combo box, the list box and the buttons have sources of their own.
#include "StdCtrls.h"

#include "StdCtrlsInternal.h"
#include "UiInternal.h"

#include <QFontMetrics>

using namespace stdctrls;

// ---- helpers ----------------------------------------------------------------------------------

QString StripHotkey(const QString& Text) {
    // "&&" yields one '&', "&x" yields "x", and a lone '&' at the end is dropped: "A&&B" gives
    // "A&B" and "&Open" gives "Open".
    QString r;
    for (int i = 0; i < Text.size(); ++i) {
        if (Text[i] == u'&' && i + 1 < Text.size()) {
            ++i;
            r += Text[i];
        } else if (Text[i] != u'&') {
            r += Text[i];
        }
    }
    return r;
}

QChar GetHotkey(const QString& Text) {
    // A "&&" pair is stepped over as a literal '&', so "A&&B" has no hotkey while "Save &as" gives
    // 'a'. A '&' at the very end marks nothing.
    for (int i = 0; i + 1 < Text.size(); ++i) {
        if (Text[i] == u'&') {
            if (Text[i + 1] != u'&') return Text[i + 1];
            ++i;
        }
    }
    return QChar();
}

bool IsAccel(WORD VK, const QString& Str) {
    QChar h = GetHotkey(Str);
    // Both sides are compared in upper case, so a lower-case accelerator in the caption matches
    // the key code.
    return !h.isNull() && h.toUpper() == QChar(VK).toUpper();
}

// ---- TCustomGroupBox --------------------------------------------------------------------------

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
    // Lets other controls be placed inside the box.
    controlStyle.Include(csAcceptsControls);
    SetBounds(0, 0, 185, 105);
    color = clBtnFace;
}

void TCustomGroupBox::AdjustClientRect(TRect& Rect) {
    TCustomControl::AdjustClientRect(Rect);
    QFontMetrics fm(font->ToQFont());
    // Children start below the caption's line of text and 2 pixels in from every edge.
    Rect.Top += fm.height();
    inflateRect(Rect, -2, -2);
}

void TCustomGroupBox::Paint() {
    TCanvas* c = GetCanvas();
    c->SetFont(font.get());
    TRect r = GetClientRect();
    c->GetBrush()->SetColor(color);
    c->FillRect(r);
    int h = c->TextHeight(QStringLiteral("0"));
    // The frame's top edge runs through the middle of the text height, so the caption sits on the
    // line.
    TRect frame{0, h / 2, r.Right, r.Bottom};
    DrawEdge(c, frame, EDGE_ETCHED, BF_RECT);
    QString t = GetText();
    if (!t.isEmpty()) {
        TRect tr{8, 0, 0, h};
        // DT_CALCRECT only measures, sizing tr to the caption from x 8. The rect is then widened
        // one pixel to the left and two to the right and filled with the box colour, which blanks
        // the frame behind the caption before the text is drawn over it with a clear brush.
        c->DrawText(t, tr, DT_CALCRECT | DT_SINGLELINE);
        tr.Right += 2;
        tr.Left -= 1;
        c->FillRect(tr);
        tr.Left += 1;
        if (!enabled) c->GetFont()->SetColor(clGrayText);
        c->GetBrush()->SetStyle(bsClear);
        c->DrawText(t, tr, DT_SINGLELINE);
        c->GetBrush()->SetStyle(bsSolid);
    }
}

void TCustomGroupBox::Dispatch(TMessage& Message) {
    // A key matching the caption's accelerator moves the focus to the box's first child. Result 1
    // marks the key as handled.
    if (Message.Msg == CM_DIALOGCHAR && enabled && IsShowing() &&
        IsAccel(WORD(Message.WParam), GetText())) {
        SelectFirst();
        Message.Result = 1;
        return;
    }
    // Paint draws the caption, so a new text or a new enabled state needs a repaint.
    if (Message.Msg == CM_TEXTCHANGED || Message.Msg == CM_ENABLEDCHANGED) Invalidate();
    TCustomControl::Dispatch(Message);
}

// ---- TCustomLabel -----------------------------------------------------------------------------

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    controlStyle.Include(csOpaque);
    SetBounds(0, 0, 65, 17);
    autoSize = true;
}

unsigned TCustomLabel::TextFlags() const {
    unsigned f = DT_EXPANDTABS;
    if (wordWrap)
        f |= DT_WORDBREAK;
    else
        f |= DT_SINGLELINE;
    // DT_NOPREFIX makes '&' draw literally when accelerators are hidden. Left alignment needs no
    // flag.
    if (!showAccelChar) f |= DT_NOPREFIX;
    if (alignment == taCenter)
        f |= DT_CENTER;
    else if (alignment == taRightJustify)
        f |= DT_RIGHT;
    return f;
}

void TCustomLabel::AdjustBounds() {
    // Measures on the canvas of a throwaway 1×1 bitmap, using the label's font. Nothing happens
    // while the label is loading.
    if (!autoSize || IsLoading()) return;
    TBitmap b;
    b.SetSize(1, 1);
    TCanvas* c = b.GetCanvas();
    c->SetFont(font.get());
    // A width of 0 lets a single line take its natural width. With word wrap, the current width is
    // kept and only the height follows the text.
    TRect r{0, 0, wordWrap ? width : 0, 0};
    QString t = GetText();
    // An empty caption, or a lone '&' that draws nothing, is measured as a space, so the label
    // keeps the height of one line.
    if (t.isEmpty() || (t.startsWith(u'&') && t.size() == 1)) t = QStringLiteral(" ");
    c->DrawText(t, r, TextFlags() | DT_CALCRECT);
    int x = left;
    // Keeps the right edge, or the centre, where it was: left 10, width 100 and a right-justified
    // text 60 wide give x 50, so the label still ends at 110.
    if (alignment == taRightJustify)
        x = left + width - r.Right;
    else if (alignment == taCenter)
        x = left + (width - r.Right) / 2;
    SetBounds(x, top, r.Right, r.Bottom);
}

void TCustomLabel::SetAutoSize(bool Value) {
    TGraphicControl::SetAutoSize(Value);
    // The base class stores the flag, and the label is resized to its text straight away.
    AdjustBounds();
}

void TCustomLabel::SetAlignment(TAlignment Value) {
    alignment = Value;
    Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout Value) {
    layout = Value;
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool Value) {
    wordWrap = Value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetTransparent(bool Value) {
    transparent = Value;
    if (Value)
        controlStyle.Exclude(csOpaque);
    else
        controlStyle.Include(csOpaque);
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool Value) {
    showAccelChar = Value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* Value) {
    // The free notification lets Notification clear focusControl when that control is destroyed.
    // The old control's notification is removed, so it stops reporting to this label.
    if (focusControl) focusControl->RemoveFreeNotification(this);
    focusControl = Value;
    if (Value) Value->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == focusControl) focusControl = nullptr;
}

QString ControlCaption(TControl* Control) {
    if (!Control) return QString();
    // the label that names the field, on its parent or on the parent's parent (a frame)
    for (TWinControl* p = Control->GetParent(); p;
         p = p == Control->GetParent() ? p->GetParent() : nullptr) {
        for (int i = 0; i < p->ControlCount(); ++i) {
            auto* l = dynamic_cast<TCustomLabel*>(p->GetControls(i));
            if (!l || l->GetFocusControl() != Control) continue;
            const QString caption = l->GetCaption();
            QString text;
            for (qsizetype c = 0; c < caption.size(); ++c) {
                // "&&" stands for "&"; a single "&" marks the accelerator
                if (l->GetShowAccelChar() && caption[c] == u'&' && c + 1 < caption.size()) ++c;
                text += caption[c];
            }
            text = text.simplified();
            while (text.endsWith(u':'))
                text.chop(1);
            return text.trimmed();
        }
    }
    if (auto* e = dynamic_cast<TCustomEdit*>(Control)) return e->GetMessageCaption();
    return QString();
}

QString FieldCaptionNominative(const QString& Caption) {
    return Caption.isEmpty() ? QStringLiteral("Поле") : QStringLiteral("Поле «%1»").arg(Caption);
}

QString FieldCaptionGenitive(const QString& Caption) {
    return Caption.isEmpty() ? QStringLiteral("цього поля")
                             : QStringLiteral("поля «%1»").arg(Caption);
}

QString QuotedInput(const QString& Text) {
    constexpr int most = 40;
    const QString t = Text.simplified();
    // A text over 40 characters keeps 39 of them plus the ellipsis, 40 in all. simplified first
    // turns line breaks into single spaces.
    return t.size() <= most ? t : t.left(most - 1) + QStringLiteral("…");
}

QString PasteRefusedText(TControl* Field, const QString& Text, const QString& Why) {
    const QString caption = ControlCaption(Field);
    // The phrase naming the field is left out when ControlCaption finds no name.
    return QStringLiteral("Текст «%1» не вставлено%2: %3")
        .arg(QuotedInput(Text),
             caption.isEmpty() ? QString() : QStringLiteral(" у поле «%1»").arg(caption), Why);
}

QString TypedChoiceRefusedText(TControl* Field, const QString& Typed) {
    return QStringLiteral("У списку %1 немає жодного рядка, що починається з «%2». Нічого не "
                          "вибрано: у полі лишилося те, що було.")
        .arg(FieldCaptionGenitive(ControlCaption(Field)), QuotedInput(Typed));
}

void TCustomLabel::Paint() {
    TCanvas* c = GetCanvas();
    TRect r = GetClientRect();
    if (!transparent) {
        c->GetBrush()->SetColor(color);
        c->FillRect(r);
    }
    c->GetBrush()->SetStyle(bsClear);
    c->SetFont(font.get());
    unsigned f = TextFlags();
    // For tlCenter or tlBottom, the text's height is measured and the top moved down: a client 30
    // high and a text 18 high give 6 when centred and 12 at the bottom.
    if (layout != tlTop) {
        TRect calc = r;
        c->DrawText(GetText(), calc, f | DT_CALCRECT);
        int dy = r.Height() - calc.Height();
        r.Top += layout == tlCenter ? dy / 2 : dy;
    }
    // A disabled label is drawn twice: a highlight copy one pixel down and right, then the text
    // itself in the shadow colour.
    if (!enabled) {
        TRect r1 = r;
        offsetRect(r1, 1, 1);
        c->GetFont()->SetColor(clBtnHighlight);
        c->DrawText(GetText(), r1, f);
        c->GetFont()->SetColor(clBtnShadow);
    }
    c->DrawText(GetText(), r, f);
    c->GetBrush()->SetStyle(bsSolid);
}

void TCustomLabel::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        // With AutoSize the label follows every change of its text or font.
        AdjustBounds();
        Invalidate();
        break;
    case CM_DIALOGCHAR:
        // Acts only when the control can take the focus. Result 1 and the early return keep the
        // key from going any further.
        if (focusControl && enabled && showAccelChar && IsAccel(WORD(Message.WParam), GetText()) &&
            focusControl->CanFocus()) {
            focusControl->SetFocus();
            Message.Result = 1;
            return;
        }
        break;
    default:
        break;
    }
    TGraphicControl::Dispatch(Message);
}

// ---- TScrollBar -------------------------------------------------------------------------------

TScrollBar::TScrollBar(TComponent* AOwner) : TCustomControl(AOwner) {
    SetBounds(0, 0, 121, 16);
    SetTabStop(true);
    color = clBtnFace;
}

void TScrollBar::SetParams(int APosition, int AMin, int AMax) {
    // Throws before changing anything when the range is inverted. The position is clamped into the
    // new range, and OnChange fires only when the position moved: at 50 in 0..100, SetParams(50,
    // 0, 40) moves it to 40 and fires.
    if (AMax < AMin) throw EInvalidOperation(QStringLiteral("Scroll bar property out of range"));
    min = AMin;
    max = AMax;
    APosition = std::clamp(APosition, min, max);
    bool changed = APosition != position;
    position = APosition;
    // Repaints even when the position stays, because a new range moves the thumb.
    Invalidate();
    if (changed && OnChange) OnChange(this);
}

void TScrollBar::SetPosition(int Value) {
    // Keeps the current range.
    SetParams(Value, min, max);
}

void TScrollBar::Scroll(TScrollCode Code, int Pos) {
    int p = position;
    switch (Code) {
    case scLineUp:
        p -= SmallChange;
        break;
    case scLineDown:
        p += SmallChange;
        break;
    case scPageUp:
        p -= LargeChange;
        break;
    case scPageDown:
        p += LargeChange;
        break;
    case scPosition:
    case scTrack:
        p = Pos;
        break;
    case scTop:
        p = min;
        break;
    case scBottom:
        p = max;
        break;
    case scEndScroll:
        break;
    }
    p = std::clamp(p, min, max);
    // OnScroll gets the clamped target by reference and may change it. SetPosition clamps whatever
    // comes back and fires OnChange only if the position differs, so scEndScroll changes nothing.
    if (OnScroll) OnScroll(this, Code, p);
    SetPosition(p);
}

void TScrollBar::Paint() {
    TCanvas* c = GetCanvas();
    TRect r = GetClientRect();
    c->GetBrush()->SetColor(clScrollBar);
    c->FillRect(r);
    bool h = kind == sbHorizontal;
    int a = h ? r.Height() : r.Width();
    DrawFrameControl(c, h ? TRect{0, 0, a, a} : TRect{0, 0, a, a}, DFC_SCROLL,
                     h ? DFCS_SCROLLLEFT : DFCS_SCROLLUP);
    DrawFrameControl(c, h ? TRect{r.Right - a, 0, r.Right, a} : TRect{0, r.Bottom - a, a, r.Bottom},
                     DFC_SCROLL, h ? DFCS_SCROLLRIGHT : DFCS_SCROLLDOWN);
    // The thickness a is the size of both arrow squares and of the thumb, so the thumb travels the
    // length minus 3a. A 121×16 bar gives a track of 73, and position 50 in 0..100 puts the thumb
    // from 16 + 36 = 52 to 68. With an empty range the thumb stays at the start, which also avoids
    // dividing by zero.
    int track = (h ? r.Width() : r.Height()) - 3 * a;
    int off = max > min ? track * (position - min) / (max - min) : 0;
    TRect th = h ? TRect{a + off, 0, 2 * a + off, a} : TRect{0, a + off, a, 2 * a + off};
    DrawFrameControl(c, th, DFC_BUTTON, DFCS_BUTTONPUSH);
}

void TScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    TRect r = GetClientRect();
    bool h = kind == sbHorizontal;
    int a = h ? r.Height() : r.Width();
    // Uses the same geometry as Paint. The arrows at either end scroll a line, the track before or
    // after the thumb scrolls a page, and a press on the thumb itself does nothing.
    int v = h ? X : Y, len = h ? r.Width() : r.Height();
    if (v < a)
        Scroll(scLineUp);
    else if (v >= len - a)
        Scroll(scLineDown);
    else {
        int track = len - 3 * a;
        int off = max > min ? track * (position - min) / (max - min) : 0;
        if (v < a + off)
            Scroll(scPageUp);
        else if (v >= 2 * a + off)
            Scroll(scPageDown);
    }
}
