// The buttons: TButtonControl, TButton, TCustomCheckBox and TRadioButton.
#include "StdCtrls.h"

#include "ActnList.h"
#include "StdCtrlsInternal.h"

#include <algorithm>
#include <vector>

using namespace stdctrls;

// ---- TButtonControl ---------------------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* AOwner) : TCustomControl(AOwner) {
    // With the click and double-click styles removed, clicks reach this control through
    // ButtonClick, which MouseUp, KeyUp, BM_CLICK and accelerator characters call below.
    controlStyle.Exclude(csClickEvents);
    controlStyle.Exclude(csDoubleClicks);
    SetTabStop(true);
}

// The caption's hotkey character, lowered, so the accelerator compares without regard to case.
QChar TButtonControl::accelerator() {
    return GetHotkey(GetText()).toLower();
}

bool TButtonControl::takesInput() {
    // The control's own flag must be set, and once a native widget exists that widget must be
    // enabled too; before the handle exists only the flag counts.
    return enabled && (!HandleAllocated() || GetHandle()->isEnabled());
}

void TButtonControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Only a left press on a button that takes input takes the focus (if it can) and draws the
    // button down; the base handler still runs for every press.
    if (Button == mbLeft && takesInput()) {
        if (CanFocus() && !Focused()) SetFocus();
        pressed = true;
        Invalidate();
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TButtonControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // pressed is cleared and the button repainted before ButtonClick, so the handler runs with the
    // button drawn up. A release outside the client rectangle only cancels: a release at X = -5
    // repaints but does not click.
    bool was = pressed;
    pressed = false;
    if (was) Invalidate();
    if (Button == mbLeft && was && PtInRect(GetClientRect(), TPoint{X, Y})) ButtonClick();
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TButtonControl::KeyDown(WORD& Key, TShiftState Shift) {
    // The base handler runs first and takes Key by reference, so a handler that changes the key
    // (for example to 0) keeps space from pressing the button.
    TCustomControl::KeyDown(Key, Shift);
    if (Key == VK_SPACE) {
        spaceDown = true;
        pressed = true;
        Invalidate();
    }
}

void TButtonControl::KeyUp(WORD& Key, TShiftState Shift) {
    TCustomControl::KeyUp(Key, Shift);
    // spaceDown makes a space release click only after a space press on this control; a release
    // without that press does nothing.
    if (Key == VK_SPACE && spaceDown) {
        spaceDown = false;
        pressed = false;
        Invalidate();
        ButtonClick();
    }
}

void TButtonControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case BM_CLICK:
        ButtonClick();
        return;
    case CM_DIALOGCHAR:
        // WParam is the typed character; if it matches the caption's hotkey the button takes the
        // focus when it can and clicks, and Result 1 marks the character as used. Otherwise the
        // base handler gets it.
        if (enabled && IsShowing() && IsAccel(WORD(Message.WParam), GetText())) {
            if (CanFocus()) SetFocus();
            ButtonClick();
            Message.Result = 1;
            return;
        }
        TCustomControl::Dispatch(Message);
        return;
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:
    case CM_FOCUSCHANGED:
        // Caption, enabled state and focus each change how Paint draws, so any of them repaints.
        Invalidate();
        TCustomControl::Dispatch(Message);
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Losing the focus in the middle of a press drops both the press and a pending space, so
        // the button does not stay drawn down and a later space release does not click.
        if (Message.Msg == WM_KILLFOCUS && pressed) {
            pressed = false;
            spaceDown = false;
        }
        Invalidate();
        TCustomControl::Dispatch(Message);
        return;
    default:
        TCustomControl::Dispatch(Message);
    }
}

void TButtonControl::paintCaption(TCanvas* C, TRect R, unsigned Flags) {
    C->SetFont(font.get());
    C->GetBrush()->SetStyle(bsClear);
    // A disabled caption is drawn twice: first shifted by (1,1) in the highlight colour, then at R
    // in the shadow colour. An enabled caption is drawn once in the font's colour. The clear brush
    // leaves the background under the text unfilled and is set back to solid afterwards.
    if (!enabled) {
        TRect r1 = R;
        offsetRect(r1, 1, 1);
        C->GetFont()->SetColor(clBtnHighlight);
        C->DrawText(GetText(), r1, Flags);
        C->GetFont()->SetColor(clBtnShadow);
    }
    C->DrawText(GetText(), R, Flags);
    C->GetBrush()->SetStyle(bsSolid);
}

// ---- TButton ----------------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
    // Default size 75 by 25 pixels.
    SetBounds(0, 0, 75, 25);
    color = clBtnFace;
}

void TButton::SetDefault(bool Value) {
    isDefault = Value;
    Invalidate();
}

void TButton::Click() {
    // The form's modal result is set before any click handling. When ExecuteControlAction reports
    // true, TButtonControl::Click is skipped.
    if (TCustomForm* f = GetParentForm(this))
        if (modalResult != mrNone) f->SetModalResult(modalResult);
    if (!ExecuteControlAction(this)) TButtonControl::Click();
}

// Active decides both the heavy frame in Paint and whether Enter clicks. A focused button is
// always active. A default button is active unless the form's active control is a TButton, so a
// focused ordinary button takes Enter instead; with no parent form a default button stays active.
bool TButton::Active() {
    if (Focused()) return true;
    if (!isDefault) return false;
    TCustomForm* f = GetParentForm(this);
    return !(f && dynamic_cast<TButton*>(f->GetActiveControl()));
}

void TButton::Paint() {
    TCanvas* c = GetCanvas();
    TRect r = GetClientRect();
    // An active button gets a one-pixel frame and its face is drawn one pixel inside it; a pressed
    // caption shifts by (1,1), and the focus rectangle sits a further 3 pixels in.
    if (Active()) {
        c->GetBrush()->SetColor(clWindowFrame);
        c->FrameRect(r);
        inflateRect(r, -1, -1);
    }
    DrawFrameControl(c, r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0u));
    TRect t = r;
    if (pressed) offsetRect(t, 1, 1);
    paintCaption(c, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (Focused()) {
        inflateRect(r, -3, -3);
        c->GetBrush()->SetColor(clBtnFace);
        c->DrawFocusRect(r);
    }
}

void TButton::Dispatch(TMessage& Message) {
    // Only an enabled, showing button reacts: Enter clicks the active button and Escape clicks a
    // cancel button, and Result 1 consumes the key. Other keys go on to the base handler.
    if (Message.Msg == CM_DIALOGKEY && enabled && IsShowing()) {
        WORD k = WORD(Message.WParam);
        if ((k == VK_RETURN && Active()) || (k == VK_ESCAPE && cancel)) {
            Click();
            Message.Result = 1;
            return;
        }
    }
    if (Message.Msg == WM_GETDLGCODE) {
        // Reports to the dialog code whether this is the default push button.
        Message.Result = isDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON;
        return;
    }
    TButtonControl::Dispatch(Message);
}

// ---- TCustomCheckBox and TRadioButton ---------------------------------------------------------

namespace {
// Shared painter for check boxes and radio buttons: it fills the background, draws a 13-pixel box
// centred vertically and the caption beside it, and around the measured caption a focus rectangle.
// taRightJustify puts the box at the left with the text to its right; any other alignment puts the
// box at the right edge. With a height of 17 the box spans y = 2 to 15, and the text starts at x =
// 17 when the box is at the left.
void paintCheckLike(TButtonControl* B, TCanvas* C, unsigned Kind, bool Checked, bool Grayed,
                    TAlignment Alignment, const QString& Text, bool Focused) {
    TRect r = B->GetClientRect();
    C->GetBrush()->SetColor(B->GetColor());
    C->FillRect(r);
    const int box = 13;
    int y = (r.Height() - box) / 2;
    bool left = Alignment == taRightJustify;
    TRect br = left ? TRect{0, y, box, y + box} : TRect{r.Right - box, y, r.Right, y + box};
    unsigned st =
        Kind | (Checked ? DFCS_CHECKED : 0u) | (!B->GetEnabled() || Grayed ? DFCS_INACTIVE : 0u);
    if (Grayed) st |= DFCS_CHECKED;
    DrawFrameControl(C, br, DFC_BUTTON, st);
    TRect tr =
        left ? TRect{box + 4, 0, r.Right, r.Bottom} : TRect{0, 0, r.Right - box - 4, r.Bottom};
    C->SetFont(B->GetFont());
    C->GetBrush()->SetStyle(bsClear);
    if (!B->GetEnabled()) C->GetFont()->SetColor(clGrayText);
    TRect calc = tr;
    // The DT_CALCRECT pass draws nothing; it only measures the text into calc for the focus
    // rectangle.
    C->DrawText(Text, calc, DT_CALCRECT | DT_SINGLELINE);
    C->DrawText(Text, tr, DT_SINGLELINE | DT_VCENTER | (left ? DT_LEFT : DT_RIGHT));
    C->GetBrush()->SetStyle(bsSolid);
    if (Focused) {
        // The focus rectangle is one pixel wider than the measured text on each side and centred
        // vertically like the text. It starts at the text's left edge when the box is at the left,
        // and otherwise ends at the text rectangle's right edge, where the right-aligned text
        // ends.
        int w = calc.Width();
        TRect fr = left ? TRect{tr.Left - 1, (r.Height() - calc.Height()) / 2 - 1, tr.Left + w + 1,
                                (r.Height() + calc.Height()) / 2 + 1}
                        : TRect{tr.Right - w - 1, (r.Height() - calc.Height()) / 2 - 1,
                                tr.Right + 1, (r.Height() + calc.Height()) / 2 + 1};
        C->GetBrush()->SetColor(B->GetColor());
        C->DrawFocusRect(fr);
    }
}
} // namespace

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
    // Default size 97 by 17 pixels.
    SetBounds(0, 0, 97, 17);
}

void TCustomCheckBox::SetState(TCheckBoxState Value) {
    // Setting the current state again does nothing: no repaint and no Click. Any real change,
    // whether set in code or by the user, calls Click unless ClicksDisabled is set.
    if (state == Value) return;
    state = Value;
    Invalidate();
    if (!ClicksDisabled) Click();
}

void TCustomCheckBox::SetAlignment(TAlignment Value) {
    alignment = Value;
    Invalidate();
}

void TCustomCheckBox::Toggle() {
    // Cycle: unchecked to checked, checked to grayed when allowGrayed is set (else to unchecked),
    // grayed to unchecked.
    switch (state) {
    case cbUnchecked:
        SetState(cbChecked);
        break;
    case cbChecked:
        SetState(allowGrayed ? cbGrayed : cbUnchecked);
        break;
    case cbGrayed:
        SetState(cbUnchecked);
        break;
    }
}

void TCustomCheckBox::Paint() {
    paintCheckLike(this, GetCanvas(), DFCS_BUTTONCHECK, state == cbChecked, state == cbGrayed,
                   alignment, GetText(), Focused());
}

void TCustomCheckBox::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case BM_GETCHECK:
        Message.Result = state;
        return;
    case BM_SETCHECK:
        // WParam is clamped to 0..2 before the conversion, so 5 becomes 2 and -1 becomes 0.
        SetState(TCheckBoxState(std::clamp(int(Message.WParam), 0, 2)));
        return;
    default:
        TButtonControl::Dispatch(Message);
    }
}

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
    // Default size 113 by 17 pixels.
    SetBounds(0, 0, 113, 17);
}

// Gives exactly the checked radio buttons among Parent's direct children a tab stop, or, when none
// is checked, only the first in tab order. Radio buttons in nested containers are not counted; a
// null parent or no radio buttons changes nothing.
void UpdateRadioTabStops(TWinControl* Parent) {
    if (!Parent) return;
    std::vector<TWinControl*> order;
    Parent->GetTabOrderList(order);
    std::vector<TRadioButton*> radios;
    bool anyChecked = false;
    for (TWinControl* w : order)
        if (auto* r = dynamic_cast<TRadioButton*>(w); r && r->GetParent() == Parent) {
            radios.push_back(r);
            anyChecked = anyChecked || r->GetChecked();
        }
    for (TRadioButton* r : radios)
        r->SetTabStop(anyChecked ? r->GetChecked() : r == radios.front());
}

void TRadioButton::SetChecked(bool Value) {
    if (checked == Value) return;
    checked = Value;
    Invalidate();
    // Checking unchecks every other radio button among the parent's controls; each already
    // unchecked one returns at once. Unchecking clears no other button and does not call Click.
    if (Value && parent)
        for (int i = 0; i < parent->ControlCount(); ++i)
            if (auto* r = dynamic_cast<TRadioButton*>(parent->GetControls(i)))
                if (r != this) r->SetChecked(false);
    UpdateRadioTabStops(parent);
    if (Value && !ClicksDisabled) Click();
}

void TRadioButton::KeyDown(WORD& Key, TShiftState Shift) {
    TButtonControl::KeyDown(Key, Shift);
    // Up, Down, Left and Right without Ctrl or Alt move to the next or previous focusable radio
    // button in tab order, wrapping at both ends, and check it. With three buttons and this one at
    // index 0, Up gives (0 - 1 + 3) % 3 = 2. With fewer than two, or this one not focusable,
    // nothing happens.
    if (!parent || Shift.Contains(ssCtrl) || Shift.Contains(ssAlt)) return;
    if (Key != VK_UP && Key != VK_DOWN && Key != VK_LEFT && Key != VK_RIGHT) return;
    std::vector<TWinControl*> order;
    parent->GetTabOrderList(order);
    std::vector<TRadioButton*> radios;
    for (TWinControl* w : order)
        if (auto* r = dynamic_cast<TRadioButton*>(w);
            r && r->GetParent() == parent && r->CanFocus())
            radios.push_back(r);
    auto at = std::find(radios.begin(), radios.end(), this);
    if (at == radios.end() || radios.size() < 2) return;
    const int n = int(radios.size());
    const int step = Key == VK_DOWN || Key == VK_RIGHT ? 1 : -1;
    TRadioButton* next = radios[size_t((int(at - radios.begin()) + step + n) % n)];
    // Setting Key to 0 consumes the arrow.
    Key = 0;
    next->SetFocus();
    next->SetChecked(true);
}

void TRadioButton::SetParent(TWinControl* AParent) {
    // The old parent is kept so that both groups are recounted after the move: the one this button
    // left and the one it joined.
    TWinControl* old = parent;
    TButtonControl::SetParent(AParent);
    UpdateRadioTabStops(old);
    UpdateRadioTabStops(parent);
}

void TRadioButton::SetAlignment(TAlignment Value) {
    alignment = Value;
    Invalidate();
}

void TRadioButton::ButtonClick() {
    // A click can only check; clicking a checked radio button returns early in SetChecked and
    // calls no Click.
    SetChecked(true);
}

void TRadioButton::Paint() {
    paintCheckLike(this, GetCanvas(), DFCS_BUTTONRADIO, checked, false, alignment, GetText(),
                   Focused());
}

void TRadioButton::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        // DLGC_WANTARROWS lets the arrows reach KeyDown above instead of moving the dialog focus.
        Message.Result = DLGC_WANTARROWS | DLGC_RADIOBUTTON;
        return;
    case BM_GETCHECK:
        Message.Result = checked ? 1 : 0;
        return;
    case BM_SETCHECK:
        SetChecked(Message.WParam != 0);
        return;
    case WM_SETFOCUS:
        // The base handling runs first. A negative GetKeyState means the key is down, so focus
        // brought by a mouse press, or by Tab, leaves the check alone.
        TButtonControl::Dispatch(Message);
        // arrows between radio buttons check the one that gets the focus
        if (GetKeyState(VK_LBUTTON) >= 0 && !checked &&
            (GetKeyState(VK_UP) < 0 || GetKeyState(VK_DOWN) < 0))
            SetChecked(true);
        return;
    default:
        TButtonControl::Dispatch(Message);
    }
}
