// The combo edit, its button and the base of its drop-down windows.
#include "ToolEdit.h"

#include "RXConst.h"
#include "ScopeGuard.h"
#include "WinWidget.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>

namespace {

// Three dots for gkEllipsis: a monochrome strip of Width x 4 with 2 x 2 dots on rows 1 and 2.
std::unique_ptr<TBitmap> ellipsisGlyph(int Width) {
    auto b = std::make_unique<TBitmap>();
    const int w = std::max(1, Width);
    b->SetSize(w, 4);
    TCanvas* c = b->GetCanvas();
    c->FillSolid(TRect{0, 0, w, 4}, clWhite);
    // The spacing is worked from the width. For the 15 of a 21-pixel button: gap = clamp((15 - 6)
    // / 2, 1, 3) = 3 and left = (15 - 6 - 6) / 2 = 1. The dots then fill x 1..2, 6..7 and 11..12,
    // so the group of three sits centred.
    const int gap = std::clamp((w - 6) / 2, 1, 3);
    const int left = (w - 6 - 2 * gap) / 2;
    for (int x : {left, left + gap + 2, left + 2 * gap + 4})
        c->FillSolid(TRect{x, 1, x + 2, 3}, clBlack);
    // The strip goes to one bit per pixel only after drawing, so the white background and the
    // black dots are the only two colours it keeps.
    b->SetPixelFormat(pf1bit);
    return b;
}

// The arrow of a drop-down button: a black triangle on a background that stays transparent.
std::unique_ptr<TBitmap> comboArrowGlyph() {
    auto b = std::make_unique<TBitmap>();
    b->SetSize(9, 5);
    TCanvas* c = b->GetCanvas();
    c->FillSolid(TRect{0, 0, 9, 5}, clFuchsia);
    // Each row is two pixels narrower than the one above. Rows 0 to 3 run 7, 5, 3 and 1 pixels
    // wide, all centred on x 4, and row 4 keeps the fuchsia background.
    for (int i = 0; i < 4; ++i)
        c->FillSolid(TRect{1 + i, i, 8 - i, i + 1}, clBlack);
    return b;
}

// A drop-down shown while a modal dialog is up belongs to that dialog: Qt gives the mouse only
// to the modal window and the windows it owns, so a drop-down of no owner would show but take
// no click.
class TModalOwner : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        // Only a Show is acted on; every other event passes the filter untouched.
        if (Event->type() == QEvent::Show)
            if (QWindow* w = static_cast<QWidget*>(Watched)->windowHandle()) {
                QWindow* modal = QGuiApplication::modalWindow();
                // This is re-checked at every Show. With no modal window up, the transient parent
                // is cleared, so a drop-down opened earlier under a dialog does not stay tied to
                // it. A window that is itself the modal one never becomes its own parent.
                w->setTransientParent(modal != w ? modal : nullptr);
            }
        // False lets the Show go on to the widget as usual.
        return false;
    }
};

} // namespace

// ---- TPopupWindow -------------------------------------------------------------------------

TPopupWindow::TPopupWindow(TWinControl* AOwner) : TCustomControl(AOwner), editor(AOwner) {
    // The drop-down can hold child controls of its own, such as a calendar or a list.
    controlStyle += TControlStyle{csAcceptsControls, csNoDesignVisible, csReplicatable};
    ctl3D = false;
    parentCtl3D = false;
    visible = false;
    tabStop = false;
    // The edit becomes the parent control, yet CreateParams drops the window parent and
    // CreateWindowWidget builds a top-level widget. The window therefore floats above the form
    // while the control tree still runs through the edit.
    if (AOwner) SetParent(AOwner);
}

TPopupWindow::~TPopupWindow() = default;

void TPopupWindow::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    // A plain popup with a one-pixel border and no caption. WS_CLIPCHILDREN keeps the frame paint
    // off the children.
    Params.Style = WS_POPUP | WS_BORDER | WS_CLIPCHILDREN;
    Params.ExStyle = WS_EX_TOOLWINDOW;
    Params.WindowClassStyle |= CS_SAVEBITS;
    Params.WndParent = nullptr;
}

QWidget* CreatePopupWidget() {
    // a window of its own above the form that never takes the activation (nor the keyboard)
    auto* w = new TWinWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    // The filter is made a child of the widget, so it lives exactly as long as the widget does.
    w->installEventFilter(new TModalOwner(w));
    return w;
}

QWidget* TPopupWindow::CreateWindowWidget(const TCreateParams&, QWidget*) {
    return CreatePopupWidget();
}

// The window draws its border itself (a top-level window has no frame of ours): the children
// stay inside it.
void TPopupWindow::AdjustClientRect(TRect& Rect) {
    TCustomControl::AdjustClientRect(Rect);
    // Each side gives up one pixel to the frame drawn in PaintWindow. A 200 x 150 client area thus
    // lays its children out in 1..199 x 1..149.
    Rect = TRect{Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1};
}

void TPopupWindow::PaintWindow(TCanvas* DC) {
    TCustomControl::PaintWindow(DC);
    DC->GetBrush()->SetColor(clWindowFrame);
    // The frame is drawn after the base paint, so nothing painted by the base covers it.
    DC->FrameRect(GetClientRect());
}

void TPopupWindow::CloseUp(bool Accept) {
    if (OnCloseUp) OnCloseUp(this, Accept);
}

void TPopupWindow::Show(TPoint Origin) {
    // Bounds are set before the handle exists, so the window is created already in place with the
    // size it had.
    SetBounds(Origin.X, Origin.Y, width, height);
    HandleNeeded();
    SetVisible(true);
    // After a show the window may still lie under another top-level window; raising it keeps it on
    // top.
    if (HandleAllocated()) RaiseWindow(GetHandle());
}

void TPopupWindow::Hide() {
    SetVisible(false);
}

void TPopupWindow::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseUp(Button, Shift, X, Y);
    // A left release inside the window accepts; one outside it, with the mouse still captured,
    // closes without accepting.
    if (Button == mbLeft) CloseUp(PtInRect(GetClientRect(), TPoint{X, Y}));
}

void TPopupWindow::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_MOUSEACTIVATE) {
        // The window never becomes active. Focus and keys stay with the edit, which forwards what
        // the drop-down needs.
        Message.Result = MA_NOACTIVATE;
        return;
    }
    TCustomControl::Dispatch(Message);
}

// ---- TEditButton --------------------------------------------------------------------------

TEditButton::TEditButton(TComponent* AOwner, TCustomComboEdit* AEdit)
    : TRxSpeedButton(AOwner), Edit(AEdit) {
    controlStyle.Include(csReplicatable);
    parentShowHint = true;
}

void TEditButton::Paint() {
    TRxSpeedButton::Paint();
    // The pressed look is left as the base draws it.
    if (state == rbsDown) return;
    TCanvas* c = GetCanvas();
    // When up, a face-coloured column at x 0 and a highlight column at x 1 are drawn over the left
    // edge. They part the button from the text.
    c->FillSolid(TRect{0, 0, 1, height}, clBtnFace);
    c->FillSolid(TRect{1, 1, 2, height - 1}, clBtnHighlight);
}

void TEditButton::Click() {
    // MouseDown sets the flag when the press closed the drop-down. The one click that follows is
    // dropped and the flag cleared, so the closing press does not reopen it.
    if (noAction) {
        noAction = false;
        return;
    }
    TRxSpeedButton::Click();
}

void TEditButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft && Edit) {
        // This is read before PopupCloseUp runs, since the close clears the visible state.
        noAction = Edit->GetPopupVisible();
        if (Edit->GetPopupVisible())
            Edit->PopupCloseUp(Edit->popup, accept);
        else if (Edit->GetTabStop() && Edit->CanFocus() && !Edit->Focused())
            Edit->SetFocus();
    }
    // The base still gets the press, so the button shows as pressed either way.
    TRxSpeedButton::MouseDown(Button, Shift, X, Y);
}

// ---- the drop-down watch ------------------------------------------------------------------

TPopupWatch::TPopupWatch(TWinControl* AOwner, std::function<TWinControl*()> APopup,
                         std::function<void()> ACloseUp)
    : owner(AOwner), popup(std::move(APopup)), closeUp(std::move(ACloseUp)) {}

TPopupWatch::~TPopupWatch() {
    Stop();
}

void TPopupWatch::Start() {
    // Start and Stop are idempotent: the flag keeps the application-wide filter from being
    // installed twice or removed when absent.
    if (on) return;
    qApp->installEventFilter(this);
    on = true;
}

void TPopupWatch::Stop() {
    if (!on) return;
    qApp->removeEventFilter(this);
    on = false;
}

bool TPopupWatch::eventFilter(QObject* O, QEvent* E) {
    switch (E->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* w = qobject_cast<QWidget*>(O);
        // Presses on objects that are not widgets are ignored, and so are presses on the edit,
        // anything inside it, or the drop-down.
        if (!w || owned(w)) return false;
        close();
        // The press is never eaten. The click that closes the drop-down still reaches the control
        // it lands on.
        return false;
    }
    case QEvent::Hide:
        // Hiding the edit's own widget, for instance with its form, closes the drop-down too, so
        // it never floats on alone.
        if (owner->HandleAllocated() && O == owner->GetHandle()) close();
        return false;
    default:
        return false;
    }
}

bool TPopupWatch::owned(QWidget* W) {
    // A control with no handle yet gives null, which no widget in the walk can match.
    QWidget* own = owner->HandleAllocated() ? owner->GetHandle() : nullptr;
    TWinControl* p = popup();
    QWidget* pop = p && p->HandleAllocated() ? p->GetHandle() : nullptr;
    // Each call walks up the parent chain. The drop-down is top-level, so its children's chains
    // end at it. The popup getter is asked each time, so a changed popup is seen.
    for (QWidget* x = W; x; x = x->parentWidget())
        if (x == own || x == pop) return true;
    return false;
}

void TPopupWatch::close() {
    // The call runs on a local copy, so the callable stays alive even if running it destroys this
    // watch.
    std::function<void()> c = closeUp;
    GuardedCall([c] { c(); }, owner);
}

// ---- TCustomComboEdit ---------------------------------------------------------------------

TCustomComboEdit::TCustomComboEdit(TComponent* AOwner)
    : TCustomMaskEdit(AOwner), watch(std::make_unique<TPopupWatch>(
                                   this, [this]() -> TWinControl* { return popup; },
                                   [this] {
                                       // The watch closes without accepting, and only while a
                                       // drop-down is really open.
                                       if (GetPopupVisible()) PopupCloseUp(popup, false);
                                   })) {
    RegisterRxCursors();
    controlStyle.Include(csCaptureMouse);
    autoSize = false;
    // While csCreating is set, SetButtonWidth takes its short path and SetBounds does not enforce
    // the minimum height.
    controlState.Include(csCreating);
    buttonContainer = new TWinControl(this);
    buttonContainer->SetBounds(0, 0, 21, 17);
    buttonContainer->SetControlStyle(buttonContainer->GetControlStyle() +
                                     TControlStyle{csReplicatable});
    buttonContainer->SetColor(clBtnFace);
    buttonContainer->SetCursor(crArrow);
    buttonContainer->SetParent(this);
    button = new TEditButton(this, this);
    button->SetBounds(0, 0, 21, 17);
    button->SetParent(buttonContainer);
    button->OnClick = [this](TObject*) { editButtonClick(); };
    controlState.Exclude(csCreating);
    // With csCreating cleared, this first SetBounds applies minHeight. Because buttonContainer now
    // exists, it also places the button.
    SetBounds(left, top, width, 21);
}

TCustomComboEdit::~TCustomComboEdit() {
    watch->Stop();
    if (button) {
        // The button can outlive the edit. Cutting both links keeps a later click from reaching a
        // destroyed edit.
        button->OnClick = nullptr;
        button->Edit = nullptr;
    }
}

void TCustomComboEdit::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomMaskEdit::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // When the drop-down goes first, the watch stops and the visible flag is cleared, so no later
    // close touches the freed window.
    if (AComponent == popup) {
        watch->Stop();
        popup = nullptr;
        popupVisible = false;
    } else if (AComponent == button) {
        button = nullptr;
    } else if (AComponent == buttonContainer) {
        buttonContainer = nullptr;
    }
}

int TCustomComboEdit::GetButtonWidth() const {
    return button ? button->GetWidth() : 0;
}

void TCustomComboEdit::SetButtonWidth(int Value) {
    if (Value == GetButtonWidth()) return;
    // Widths 0 and 1 hide the container; 2 and above show it.
    buttonContainer->SetVisible(Value > 1);
    // During construction the width is taken as given, with no limit check and no layout.
    if (controlState.Contains(csCreating)) {
        buttonContainer->SetWidth(Value);
        button->SetWidth(Value);
        button->SetControlStyle(button->GetControlStyle() - TControlStyle{csFixedWidth});
        recreateGlyph();
        return;
    }
    // The button must be narrower than the client width, or the full width with no parent. A
    // 100-pixel-wide edit refuses 100 and takes 99.
    const int limit = parent ? GetClientWidth() : width;
    if (Value >= limit) return;
    button->SetWidth(Value);
    button->SetControlStyle(button->GetControlStyle() - TControlStyle{csFixedWidth});
    updateControlsLayout();
    recreateGlyph();
}

QString TCustomComboEdit::GetButtonHint() const {
    return button->GetHint();
}

void TCustomComboEdit::SetButtonHint(const QString& Value) {
    button->SetHint(Value);
}

TBitmap* TCustomComboEdit::GetGlyph() const {
    return button->GetGlyph();
}

void TCustomComboEdit::SetGlyph(TBitmap* Value) {
    button->SetGlyph(Value);
    glyphKind = gkCustom;
}

TRxNumGlyphs TCustomComboEdit::GetNumGlyphs() const {
    return button->GetNumGlyphs();
}

void TCustomComboEdit::SetNumGlyphs(TRxNumGlyphs Value) {
    // Drop-down and ellipsis glyphs hold one image, and gkDefault uses defNumGlyphs. Only gkCustom
    // takes Value.
    if (glyphKind == gkDropDown || glyphKind == gkEllipsis)
        button->SetNumGlyphs(1);
    else if (glyphKind == gkDefault)
        button->SetNumGlyphs(defNumGlyphs);
    else
        button->SetNumGlyphs(Value);
}

void TCustomComboEdit::SetGlyphKind(TGlyphKind Value) {
    if (glyphKind == Value) return;
    glyphKind = Value;
    // While loading, a switch to gkCustom clears the glyph so the stored one can be read in.
    if (Value == gkCustom && IsLoading()) button->SetGlyph(nullptr);
    recreateGlyph();
    if (Value == gkDefault && !GetGlyph()->GetEmpty()) {
        // The button grows to fit one glyph plus 6 pixels. A 32-wide bitmap of 2 glyphs gives 16 +
        // 6 = 22, and a wider button is kept.
        SetButtonWidth(std::max(GetGlyph()->GetWidth() / GetNumGlyphs() + 6, GetButtonWidth()));
    } else if (Value == gkDropDown) {
        SetButtonWidth(GetSystemMetrics(SM_CXVSCROLL));
        // SetButtonWidth removes csFixedWidth, so for the drop-down arrow it is added back after
        // the width is set.
        button->SetControlStyle(button->GetControlStyle() + TControlStyle{csFixedWidth});
    }
}

TBitmap* TCustomComboEdit::GetDefaultBitmap(bool& DestroyNeeded) {
    DestroyNeeded = false;
    return nullptr;
}

void TCustomComboEdit::recreateGlyph() {
    switch (glyphKind) {
    case gkDefault: {
        bool destroy = false;
        TBitmap* b = GetDefaultBitmap(destroy);
        // With no default bitmap, the button keeps whatever glyph it has.
        if (!b) break;
        button->SetGlyph(b);
        button->SetNumGlyphs(defNumGlyphs);
        if (destroy) delete b;
        break;
    }
    case gkDropDown:
        button->SetGlyph(comboArrowGlyph().get());
        button->SetNumGlyphs(1);
        break;
    case gkEllipsis:
        // The dots get the button width less 6 pixels of margin: 15 for a 21-pixel button.
        button->SetGlyph(ellipsisGlyph(GetButtonWidth() - 6).get());
        button->SetNumGlyphs(1);
        break;
    case gkCustom:
        break;
    }
}

void TCustomComboEdit::applyDirectInput() {
    // Typing is allowed only with DirectInput on and ReadOnly off. PopupCloseUp calls this again
    // to undo the read-only state that PopupDropDown's DisableEdit set directly.
    TCustomEdit::SetReadOnly(!directInput || comboReadOnly);
}

void TCustomComboEdit::SetReadOnly(bool Value) {
    if (comboReadOnly == Value) return;
    comboReadOnly = Value;
    applyDirectInput();
}

void TCustomComboEdit::SetDirectInput(bool Value) {
    directInput = Value;
    applyDirectInput();
}

void TCustomComboEdit::SetAlignment(TAlignment Value) {
    if (alignment == Value) return;
    alignment = Value;
    if (QLineEdit* e = LineEdit())
        e->setAlignment((Value == taRightJustify ? Qt::AlignRight
                         : Value == taCenter     ? Qt::AlignHCenter
                                                 : Qt::AlignLeft) |
                        Qt::AlignVCenter);
}

void TCustomComboEdit::SelectAll() {
    if (directInput) TCustomEdit::SelectAll();
}

int TCustomComboEdit::minHeight() {
    TFont system;
    const int sysH = QFontMetrics(system.ToQFont()).height();
    const int ownH = QFontMetrics(font->ToQFont()).height();
    // The smaller of the system-font and own-font heights, plus four borders and one pixel.
    // Heights 16 and 13 with SM_CYBORDER 1 give 13 + 4 + 1 = 18.
    return std::min(sysH, ownH) + 4 * GetSystemMetrics(SM_CYBORDER) + 1;
}

void TCustomComboEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // During loading or construction, the stored or starting height is kept as it is.
    if (!IsLoading() && !controlState.Contains(csCreating))
        AHeight = std::max(AHeight, minHeight());
    TCustomMaskEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (buttonContainer) updateControlsLayout();
}

void TCustomComboEdit::updateControlsLayout() {
    if (!buttonContainer || !button) return;
    // The button sits inside the edit's frame at its right edge: the native edit draws a
    // two-pixel sunken frame (one pixel flat), none without a border.
    const int frame = borderStyle == bsNone ? 0 : (ctl3D ? 2 : 1);
    const int bw = GetButtonWidth();
    const int h = std::max(0, height - 2 * frame);
    // For a 121 x 21 edit with a 3D border (frame 2) and a 21-pixel button, the container lands at
    // x 98, y 2, sized 21 x 17.
    buttonContainer->SetBounds(width - frame - bw, frame, bw, h);
    button->SetBounds(0, 0, bw, h);
    setEditRect();
}

void TCustomComboEdit::setEditRect() {
    if (!buttonContainer) return;
    // The right text margin equals the container width while it shows, so text never runs under
    // the button.
    if (QLineEdit* e = LineEdit())
        e->setTextMargins(0, 0, buttonContainer->GetVisible() ? buttonContainer->GetWidth() : 0, 0);
}

bool TCustomComboEdit::EditCanModify() {
    return !GetReadOnly();
}

void TCustomComboEdit::DoChange() {
    TCustomMaskEdit::Change();
}

void TCustomComboEdit::Change() {
    if (popupVisible)
        PopupChange();
    else
        DoChange();
}

void TCustomComboEdit::AcceptValue(const Variant& Value) {
    const QString text = VarToStr(Value);
    // An unchanged text fires no change event and leaves Modified alone.
    if (text == GetText()) return;
    SetText(text);
    SetModified(true);
    // This is recomputed before DoChange, so OnChange sees whether the window still shows. After
    // PopupCloseUp's HidePopup it reads false.
    popupVisible = popup && popup->GetVisible();
    DoChange();
}

void TCustomComboEdit::SetPopupValue(const Variant& Value) {
    if (popup) popup->SetValue(Value);
}

Variant TCustomComboEdit::GetPopupValue() {
    // With no drop-down, the value is an empty string.
    return popup ? popup->GetValue() : Variant(QString());
}

void TCustomComboEdit::ShowPopup(TPoint Origin) {
    popup->Show(Origin);
}

void TCustomComboEdit::HidePopup() {
    popup->Hide();
}

void TCustomComboEdit::PopupDropDown(bool DisableEdit) {
    if (!popup || GetReadOnly() || GetPopupVisible()) return;
    enteredByClick = false;
    // The edit's top-left corner in screen co-ordinates, taken from its parent when it has one.
    TPoint p = parent ? parent->ClientToScreen(TPoint{left, top}) : ClientToScreen(TPoint{0, 0});
    const int pw = popup->GetWidth(), ph = popup->GetHeight();
    const int sw = Screen->GetWidth(), sh = Screen->GetHeight();
    int y = p.Y + height;
    // The drop-down opens below the edit, or above it when it would pass the screen's bottom.
    if (y + ph > sh) y = p.Y - ph;
    if (popupAlign == epaRight) {
        // epaRight lines up the right edges. For an edit at x 500, 120 wide, and a 200-wide popup,
        // x becomes 420, so both end at 620. It goes back to left-aligned if that passes the
        // screen's left edge.
        p.X -= pw - width;
        if (p.X < 0) p.X += pw - width;
    } else if (p.X + pw > sw) {
        p.X -= pw - width;
    }
    // After alignment, the window is still clamped to the screen horizontally.
    if (p.X < 0)
        p.X = 0;
    else if (p.X + pw > sw)
        p.X = sw - pw;
    const QString text = GetText();
    // An empty text hands Null to the drop-down rather than an empty string.
    SetPopupValue(text.isEmpty() ? Null() : Variant(text));
    // Focus moves to the edit before the window shows, so the focus events do not close the new
    // drop-down.
    if (CanFocus()) SetFocus();
    ShowPopup(TPoint{p.X, y});
    popupVisible = true;
    watch->Start();
    // DisableEdit sets the inner edit read-only directly; the combo's own ReadOnly flag is left as
    // it was.
    if (DisableEdit) TCustomEdit::SetReadOnly(true);
}

void TCustomComboEdit::PopupCloseUp(TObject*, bool Accept) {
    // Either flag counts, so a window shown while the flag is already clear still gets closed.
    if (!popup || !(popupVisible || popup->GetVisible())) return;
    watch->Stop();
    // popupVisible is cleared on every way out of this method, an exception from AcceptValue
    // included.
    struct ClearFlag {
        bool& Flag;
        ~ClearFlag() { Flag = false; }
    } clear{popupVisible};
    // Cancel-mode goes to the capture holder, so a drag or press under way inside the drop-down
    // lets go of the mouse.
    if (HWND cap = GetCapture()) SendMessage(cap, WM_CANCELMODE, 0, 0);
    // The value is read while the window still shows, before it is hidden.
    Variant value = GetPopupValue();
    HidePopup();
    // the focus comes back to the edit, unless it is leaving for another control
    if (focusedFlag && CanFocus()) SetFocus();
    applyDirectInput();
    Invalidate();
    // AcceptPopup may change or refuse the value. A read-only edit never takes it.
    if (Accept && AcceptPopup(value) && EditCanModify()) {
        AcceptValue(value);
        if (focusedFlag) SelectAll();
    }
}

void TCustomComboEdit::ButtonClick() {
    // OnButtonClick fires even without a drop-down. The button then does only what the handler
    // does.
    if (OnButtonClick) OnButtonClick(this);
    if (!popup) return;
    if (GetPopupVisible())
        PopupCloseUp(popup, true);
    else
        PopupDropDown(true);
}

void TCustomComboEdit::editButtonClick() {
    // A read-only edit ignores its button unless alwaysEnableButton is set.
    if (!GetReadOnly() || alwaysEnableButton) ButtonClick();
}

bool TCustomComboEdit::ownsControl(TControl* Control) {
    if (!Control) return false;
    if (Control == this || Control == button || Control == buttonContainer) return true;
    // Any control nested inside the drop-down counts as part of the edit.
    return popup && (Control == popup || popup->ContainsControl(Control));
}

void TCustomComboEdit::KeyDown(WORD& Key, TShiftState Shift) {
    if (Shift.Contains(ssCtrl) && (Key == VK_TAB || Key == VK_RETURN)) {
        // Ctrl+Tab and Ctrl+Enter go to the form's key handling and are consumed here.
        if (TCustomForm* f = GetParentForm(this)) f->KeyDown(Key, Shift);
        Key = 0;
    }
    // Esc closes an open drop-down (in KeyPress) and must not undo the text on its way there
    if (Key == VK_ESCAPE && GetPopupVisible()) {
        Key = 0;
        return;
    }
    TCustomMaskEdit::KeyDown(Key, Shift);
    // The click key is checked only after the base has had the key and left it. It is also skipped
    // while the button is hidden (width 0 or 1).
    if (Key != 0 && button && ShortCut(Key, Shift) == clickKey && GetButtonWidth() > 1) {
        button->Click();
        Key = 0;
    }
}

void TCustomComboEdit::KeyPress(QChar& Key) {
    const char16_t k = Key.unicode();
    // Code 10 is a line feed. It is handled here only while the drop-down shows, where it accepts
    // just as Enter does.
    if (k == VK_RETURN || k == VK_ESCAPE || (k == 10 && GetPopupVisible())) {
        if (GetPopupVisible()) {
            PopupCloseUp(popup, k != VK_ESCAPE);
            Key = QChar();
            return;
        }
        // the form has had the key as a dialog key before it came here as a character
        if (k == VK_RETURN) {
            // With no drop-down, Enter goes to the base and is then cleared, so it never reaches
            // the text.
            TCustomMaskEdit::KeyPress(Key);
            Key = QChar();
            return;
        }
    }
    // Tab and line feed never enter the text.
    if (k == VK_TAB || k == 10) Key = QChar();
    TCustomMaskEdit::KeyPress(Key);
}

void TCustomComboEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft && popup) {
        if (CanFocus()) SetFocus();
        // If the focus did not arrive, for instance because another control kept it, the press is
        // dropped.
        if (!focusedFlag) return;
        if (GetPopupVisible()) PopupCloseUp(popup, false);
    }
    TCustomMaskEdit::MouseDown(Button, Shift, X, Y);
}

void TCustomComboEdit::CreateWnd() {
    TCustomMaskEdit::CreateWnd();
    applyDirectInput();
    TAlignment a = alignment;
    // The stored alignment is reset first, so SetAlignment does not return early and the new line
    // edit receives it.
    alignment = taLeftJustify;
    SetAlignment(a);
    setEditRect();
}

void TCustomComboEdit::DestroyWnd() {
    // The drop-down is closed before the handle goes. Hiding the edit's window would otherwise
    // leave it unowned and shown.
    if (popupVisible && popup) {
        watch->Stop();
        popup->Hide();
        popupVisible = false;
    }
    TCustomMaskEdit::DestroyWnd();
}

void TCustomComboEdit::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_SETFOCUS:
        // The flag is set only after the base has handled the focus.
        TCustomMaskEdit::Dispatch(Message);
        focusedFlag = true;
        return;
    case WM_LBUTTONUP:
        TCustomMaskEdit::Dispatch(Message);
        // After a click entry the whole text is selected on release, unless the user dragged a
        // selection.
        if (enteredByClick && Focused() && GetSelLength() == 0) SelectAll();
        enteredByClick = false;
        return;
    case WM_KILLFOCUS:
        TCustomMaskEdit::Dispatch(Message);
        focusedFlag = false;
        enteredByClick = false;
        // Losing the focus closes without accepting; PopupCloseUp itself returns when nothing is
        // open.
        PopupCloseUp(popup, false);
        return;
    case CM_CANCELMODE:
        // Cancel-mode from one of the edit's own controls or the drop-down's leaves the drop-down
        // open.
        if (!ownsControl(TCMCancelMode(Message).Control())) PopupCloseUp(popup, false);
        TCustomMaskEdit::Dispatch(Message);
        return;
    case WM_PASTE:
    case WM_CUT:
        // Paste and cut are dropped unless typing is allowed.
        if (directInput && !GetReadOnly()) TCustomMaskEdit::Dispatch(Message);
        return;
    case CM_ENTER: {
        // (the window system's own state too: it gives the focus before the press reaches us)
        const bool byClick = (GetKeyState(VK_LBUTTON) & 0x8000) ||
                             (QGuiApplication::mouseButtons() & Qt::LeftButton);
        // Bit 0x8000 of GetKeyState means the key is down. Tab entry selects at once, while click
        // entry waits for WM_LBUTTONUP.
        if (autoSelect && !byClick) SelectAll();
        // entered by a click: the whole text is selected once the button comes up, so that
        // typing replaces it as after Tab (a click into the focused edit places the caret)
        enteredByClick = autoSelect && byClick;
        // the platform edit would select again, whatever DirectInput says
        bool keep = autoSelect;
        // autoSelect is cleared while the base handles the enter, so the base does not select
        // again. The guard puts it back if the base dispatch throws.
        autoSelect = false;
        TScopeGuard restore([&] { autoSelect = keep; });
        TCustomMaskEdit::Dispatch(Message);
        restore.End();
        return;
    }
    case CM_ENABLEDCHANGED:
        TCustomMaskEdit::Dispatch(Message);
        // The button is enabled and disabled along with the edit.
        if (button) button->SetEnabled(enabled);
        return;
    case CM_FONTCHANGED:
    case CM_CTL3DCHANGED:
        TCustomMaskEdit::Dispatch(Message);
        // Font and 3D changes alter the frame or the height, so the button is placed again.
        updateControlsLayout();
        return;
    case CM_BIDIMODECHANGED:
        TCustomMaskEdit::Dispatch(Message);
        if (popup) popup->SetBiDiMode(bidiMode);
        return;
    case CM_WANTSPECIALKEY:
        if (GetPopupVisible() && (Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE)) {
            // While the drop-down is open, the edit claims Enter and Esc. The form's default and
            // cancel buttons then never see them, and they reach KeyPress.
            Message.Result = 1;
            return;
        }
        break;
    case WM_GETDLGCODE:
        TCustomMaskEdit::Dispatch(Message);
        // While open, the edit asks for every key, arrows and Tab included, so it can pass them on
        // to the drop-down.
        if (GetPopupVisible()) Message.Result |= DLGC_WANTALLKEYS;
        return;
    default:
        break;
    }
    TCustomMaskEdit::Dispatch(Message);
}
