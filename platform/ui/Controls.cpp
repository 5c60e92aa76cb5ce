// TControl, TWinControl, TGraphicControl, TCustomControl, TControlCanvas and the layout.
#include "Controls.h"
#include "Forms.h"
#include "ScopeGuard.h"
#include "UiInternal.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace {
// A function-local static, so the handler exists on first use whatever the order of static
// initialisation; it stays empty until SetPopupMenuHandler fills it, and WMContextMenu tests it
// before calling.
TPopupMenuHandler& popupHandler() {
    static TPopupMenuHandler h;
    return h;
}

// Set while a parent passes its font or colour down, so the child keeps ParentFont/Color.
bool fromParent = false;

// Shares the painter, origin and clip of a paint canvas with a control's own canvas.
void attachCanvas(TCanvas* Canvas, TCanvas* DC) {
    // The control's canvas draws with the paint canvas's own painter. A clip region is copied only
    // when the paint canvas reports one; otherwise none is selected on the control's canvas.
    QPainter* p = DC->GetHandle();
    Canvas->SetHandle(p);
    QRegion rg;
    if (DC->GetClipRgn(rg)) Canvas->SelectClipRgn(&rg);
}

void detachCanvas(TCanvas* Canvas, TCanvas* DC) {
    // Clearing the handle first leaves the control's canvas with no reference to a painter that
    // belongs to the paint canvas and goes on being used after Paint returns.
    Canvas->SetHandle(nullptr);
    DC->SetWindowOrg(DC->GetWindowOrg().X, DC->GetWindowOrg().Y); // puts its state back
}

} // namespace

// Installs the function WMContextMenu uses to show a control's popup menu at a screen point. It
// returns whether it showed the menu; while it is empty, context menus fall to the default
// handling.
void SetPopupMenuHandler(TPopupMenuHandler Handler) {
    popupHandler() = std::move(Handler);
}

// ---- TSizeConstraints ---------------------------------------------------------------------------

void TSizeConstraints::Assign(TPersistent* Source) {
    // Copies all four limits straight into the fields, bypassing the setters' cross-clamping, then
    // reports a single change. Any other source type goes to TPersistent::Assign.
    if (auto* s = dynamic_cast<TSizeConstraints*>(Source)) {
        minWidth = s->minWidth;
        minHeight = s->minHeight;
        maxWidth = s->maxWidth;
        maxHeight = s->maxHeight;
        changed();
        return;
    }
    TPersistent::Assign(Source);
}

// Raising the minimum above a set maximum drags the maximum up with it, while a maximum of 0 means
// no limit and is left alone. Example: max 100, SetMinWidth(150) gives min 150 and max 150.
void TSizeConstraints::SetMinWidth(int V) {
    if (V != minWidth) {
        minWidth = V;
        if (maxWidth > 0 && minWidth > maxWidth) maxWidth = minWidth;
        changed();
    }
}
void TSizeConstraints::SetMinHeight(int V) {
    if (V != minHeight) {
        minHeight = V;
        if (maxHeight > 0 && minHeight > maxHeight) maxHeight = minHeight;
        changed();
    }
}
// Lowering a positive maximum below the minimum pulls the minimum down to it. Setting 0 clears the
// limit and leaves the minimum untouched.
void TSizeConstraints::SetMaxWidth(int V) {
    if (V != maxWidth) {
        maxWidth = V;
        if (V > 0 && minWidth > V) minWidth = V;
        changed();
    }
}
void TSizeConstraints::SetMaxHeight(int V) {
    if (V != maxHeight) {
        maxHeight = V;
        if (V > 0 && minHeight > V) minHeight = V;
        changed();
    }
}

// After OnChange, re-applies the control's current bounds so that SetBounds runs them through
// CanResize and the new limits take effect at once. With no control attached, only the event
// fires.
void TSizeConstraints::changed() {
    if (OnChange) OnChange(this);
    if (control)
        control->SetBounds(control->GetLeft(), control->GetTop(), control->GetWidth(),
                           control->GetHeight());
}

// ---- TControl -----------------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner), constraints(std::make_unique<TSizeConstraints>(this)),
      font(std::make_unique<TFont>()) {
    // Perform sends every message through WindowProc, so replacing it intercepts them. The lambda
    // calls WndProc virtually, so overrides still run by default.
    WindowProc = [this](TMessage& m) { WndProc(m); };
    // Font edits come back through fontChanged, which turns ParentFont off unless the change is
    // being passed down from the parent.
    font->OnChange = [this](TObject* s) { fontChanged(s); };
    controlStyle = TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
}

TControl::~TControl() {
    // Clears the application's record of the mouse being over this control so that it is not left
    // pointing at a destroyed object. The parent removal repeats the step in BeforeDestruction for
    // a control that still has a parent at this point.
    ForgetControl(this);
    if (Application->GetMouseControl() == this) Application->DoMouseIdle(nullptr);
    if (parent) parent->RemoveControl(this);
}

void TControl::BeforeDestruction() {
    TComponent::BeforeDestruction();
    // Leave the parent while the whole object is alive (the parent may call virtuals).
    if (parent) parent->RemoveControl(this);
}

// The popup menu and the action are each kept as two pointers: the typed one the control uses and
// the component registered with FreeNotification. Removing that component clears both pointers.
void TControl::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) {
        if (AComponent == popupMenuComponent) {
            popupMenu = nullptr;
            popupMenuComponent = nullptr;
        }
        if (AComponent == actionComponent) {
            action = nullptr;
            actionComponent = nullptr;
        }
    }
}

// When AsComponent is null, no free notification is registered, so nothing clears popupMenu
// automatically.
void TControl::setPopupMenu(TPopupMenu* Menu, TComponent* AsComponent) {
    popupMenu = Menu;
    popupMenuComponent = AsComponent;
    if (AsComponent) AsComponent->FreeNotification(this);
}

void TControl::setAction(TBasicAction* Act, TComponent* AsComponent) {
    action = Act;
    actionComponent = AsComponent;
    if (AsComponent) AsComponent->FreeNotification(this);
}

// Setting the same parent does nothing, and a control made its own parent throws. The parent field
// is not written here; the move is left to RemoveControl on the old parent, then InsertControl on
// the new one.
void TControl::SetParent(TWinControl* AParent) {
    if (parent == AParent) return;
    if (AParent == static_cast<TControl*>(this))
        throw EInvalidOperation(QStringLiteral("A control cannot have itself as its parent"));
    if (parent) parent->RemoveControl(this);
    if (AParent) AParent->InsertControl(this);
}

// Width and height go through CanResize first, which may veto the whole call, position included,
// or clamp the size. The no-change test compares the clamped size. Example: with maxWidth 200,
// SetBounds(0,0,300,50) stores width 200.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    int w = AWidth, h = AHeight;
    if (!CanResize(w, h)) return;
    if (ALeft == left && ATop == top && w == width && h == height) return;
    // The old area is invalidated before the fields change, so both the old and the new areas
    // repaint.
    InvalidateControl(visible, false);
    left = ALeft;
    top = ATop;
    width = w;
    height = h;
    // A move made during layout keeps the anchor baseline; any other move records a new one.
    if (!inLayout) UpdateAnchorRules();
    Invalidate();
    RequestAlign();
    if (!IsLoading()) Resize();
}

// Writes the fields directly, with no constraint check, invalidation, anchor update, realign or
// Resize.
void TControl::UpdateBoundsRect(const TRect& R) {
    left = R.Left;
    top = R.Top;
    width = R.Width();
    height = R.Height();
}

// OnCanResize may veto the change or alter the requested size. The limits are copied into locals
// that ConstrainedResize may adjust for this call only. Each positive limit clamps, and the
// minimum is applied after the maximum, so the minimum wins when they cross. Example: min 50, max
// 40, request 100 gives 40, then 50.
bool TControl::CanResize(int& NewWidth, int& NewHeight) {
    bool ok = true;
    if (OnCanResize) OnCanResize(this, NewWidth, NewHeight, ok);
    if (!ok) return false;
    int minW = constraints->GetMinWidth(), minH = constraints->GetMinHeight();
    int maxW = constraints->GetMaxWidth(), maxH = constraints->GetMaxHeight();
    ConstrainedResize(minW, minH, maxW, maxH);
    if (maxW > 0 && NewWidth > maxW) NewWidth = maxW;
    if (minW > 0 && NewWidth < minW) NewWidth = minW;
    if (maxH > 0 && NewHeight > maxH) NewHeight = maxH;
    if (minH > 0 && NewHeight < minH) NewHeight = minH;
    return true;
}

void TControl::ConstrainedResize(int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight) {
    if (OnConstrainedResize) OnConstrainedResize(this, MinWidth, MinHeight, MaxWidth, MaxHeight);
}

// The base client area is the whole control at (0,0), so the client width equals the width unless
// an override returns a smaller client rectangle.
TRect TControl::GetClientRect() {
    return TRect{0, 0, width, height};
}

// Keeps the non-client difference. Example: width 100 with client width 96, SetClientWidth(200)
// asks for width 204.
void TControl::SetClientWidth(int Value) {
    SetBounds(left, top, width - GetClientWidth() + Value, height);
}
void TControl::SetClientHeight(int Value) {
    SetBounds(left, top, width, height - GetClientHeight() + Value);
}
// Uses the client rectangle's Right and Bottom, so a client rectangle that does not start at 0 has
// its offset counted as non-client too. Example: width 100, client Right 96, W 50 gives width 54.
void TControl::SetClientSize(int W, int H) {
    TRect c = GetClientRect();
    SetBounds(left, top, width - c.Right + W, height - c.Bottom + H);
}

// Adds left and top to the parent's client origin, recursing upward. In this version, reaching a
// control without a parent throws.
TPoint TControl::GetClientOrigin() {
    if (!parent) throw EInvalidOperation(Format("Control '%s' has no parent window", {GetName()}));
    TPoint p = parent->GetClientOrigin();
    return TPoint{p.X + left, p.Y + top};
}

TPoint TControl::ClientToScreen(const TPoint& P) {
    TPoint o = GetClientOrigin();
    return TPoint{P.X + o.X, P.Y + o.Y};
}

TPoint TControl::ScreenToClient(const TPoint& P) {
    TPoint o = GetClientOrigin();
    return TPoint{P.X - o.X, P.Y - o.Y};
}

// Adds the offsets of this control and of each ancestor below AParent, which defaults to the
// direct parent. Example: with the direct parent, (5,5) on a control at (10,20) gives (15,25).
// Reaching a control with no parent before AParent throws, so a parentless control always throws
// here.
TPoint TControl::ClientToParent(const TPoint& P, TWinControl* AParent) {
    if (!AParent) AParent = parent;
    TPoint r = P;
    for (TControl* c = this; c && c != AParent; c = c->parent) {
        r.X += c->left;
        r.Y += c->top;
        if (!c->parent)
            throw EInvalidOperation(QStringLiteral("Control is not a child of the given parent"));
    }
    return r;
}

// Inverts ClientToParent by subtracting where this control's (0,0) lies in AParent's coordinates.
TPoint TControl::ParentToClient(const TPoint& P, TWinControl* AParent) {
    TPoint o = ClientToParent(TPoint{0, 0}, AParent);
    return TPoint{P.X - o.X, P.Y - o.Y};
}

// Any change of alignment resets the anchors to left and top, so that old anchors do not act
// against the alignment.
void TControl::SetAlign(TAlign Value) {
    if (align == Value) return;
    align = Value;
    anchors = TAnchors{akLeft, akTop};
    RequestAlign();
}

// Records the current bounds and the parent's client size as the new anchor baseline, even when
// the value has not changed.
void TControl::SetAnchors(TAnchors Value) {
    anchors = Value;
    UpdateAnchorRules();
}

// An anchorParentSize of (-1,-1) marks that there was no parent. Otherwise it holds the Right and
// Bottom of the parent's client area.
void TControl::UpdateAnchorRules() {
    anchorBounds = GetBoundsRect();
    if (parent) {
        TRect c = parent->GetClientRect();
        anchorParentSize = TPoint{c.Right, c.Bottom};
    } else {
        anchorParentSize = TPoint{-1, -1};
    }
}

// Only turning AutoSize on asks for a realign. Turning it off keeps the current size.
void TControl::SetAutoSize(bool Value) {
    if (autoSize != Value) {
        autoSize = Value;
        if (Value) RequestAlign();
    }
}

// VisibleChanging runs before the flag flips, and CM_VISIBLECHANGED carries the new value in
// WParam. RequestAlign lets the parent lay out its children again.
void TControl::SetVisible(bool Value) {
    if (visible == Value) return;
    VisibleChanging();
    visible = Value;
    Perform(CM_VISIBLECHANGED, Value ? 1 : 0, 0);
    RequestAlign();
}

// Lets the parent act on the control first, then sets Visible. Hide only clears Visible.
void TControl::Show() {
    if (parent) parent->ShowControl(this);
    SetVisible(true);
}

void TControl::Hide() {
    SetVisible(false);
}

void TControl::SetEnabled(bool Value) {
    if (enabled == Value) return;
    enabled = Value;
    Perform(CM_ENABLEDCHANGED, 0, 0);
}

// In this version, a control without a parent never counts as showing.
bool TControl::IsShowing() {
    return visible && parent && parent->IsShowing();
}

// A colour set directly turns ParentColor off. One passed down by CMParentColorChanged runs with
// fromParent set, so ParentColor stays on.
void TControl::SetColor(TColor Value) {
    if (color == Value) return;
    color = Value;
    if (!fromParent) parentColor = false;
    Perform(CM_COLORCHANGED, 0, 0);
}

// Turning ParentColor on fetches the parent's colour at once through CM_PARENTCOLORCHANGED.
// Turning it off keeps the current colour.
void TControl::SetParentColor(bool Value) {
    if (parentColor == Value) return;
    parentColor = Value;
    if (parent && Value) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::fontChanged(TObject*) {
    if (!fromParent) parentFont = false;
    Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetParentFont(bool Value) {
    if (parentFont == Value) return;
    parentFont = Value;
    if (parent && Value) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::SetCtl3D(bool Value) {
    if (ctl3D == Value) return;
    ctl3D = Value;
    if (!fromParent) parentCtl3D = false;
    Perform(CM_CTL3DCHANGED, 0, 0);
}

void TControl::SetParentCtl3D(bool Value) {
    if (parentCtl3D == Value) return;
    parentCtl3D = Value;
    if (parent && Value) Perform(CM_PARENTCTL3DCHANGED, 0, 0);
}

void TControl::SetBiDiMode(TBiDiMode Value) {
    if (bidiMode == Value) return;
    bidiMode = Value;
    Perform(CM_BIDIMODECHANGED, 0, 0);
}

QString TControl::GetText() {
    return GetTextBuf();
}

void TControl::SetText(const QString& Value) {
    if (GetTextBuf() == Value) return;
    SetTextBuf(Value);
    Perform(CM_TEXTCHANGED, 0, 0);
}

QString TControl::GetTextBuf() {
    return text;
}
void TControl::SetTextBuf(const QString& Value) {
    text = Value;
}

// Unlike colour, font and Ctl3D, this always clears ParentShowHint. CMParentShowHintChanged
// therefore writes showHint directly rather than calling this setter.
void TControl::SetShowHint(bool Value) {
    if (showHint == Value) return;
    showHint = Value;
    parentShowHint = false;
    Perform(CM_SHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool Value) {
    if (parentShowHint == Value) return;
    parentShowHint = Value;
    if (parent && Value) Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}

void TControl::SetCursor(TCursor Value) {
    if (cursor == Value) return;
    cursor = Value;
    Perform(CM_CURSORCHANGED, 0, 0);
}

// ---- painting of a windowless control ----

void TControl::InvalidateControl(bool IsVisible, bool IsOpaque) {
    // A windowless control draws on its parent's window, so its bounds are invalidated there, with
    // the background erased when the control is not opaque. Nothing happens when it is hidden, has
    // no parent, or the parent has no window yet.
    if (!IsVisible || !parent || !parent->HandleAllocated()) return;
    TRect r = GetBoundsRect();
    InvalidateRect(parent->GetHandle(), &r, !IsOpaque);
}

void TControl::Invalidate() {
    InvalidateControl(visible, GetOpaque());
}

// Flushes pending paints of the parent's window, where this control is drawn.
void TControl::Update() {
    if (parent) parent->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

// Moves the control to the end of its parent's list of controls and, when it is windowed with a
// window, raises that window too. SendToBack mirrors this at the front of the list.
void TControl::BringToFront() {
    if (!parent) return;
    auto& v = parent->controls;
    auto it = std::find(v.begin(), v.end(), this);
    if (it != v.end()) {
        v.erase(it);
        v.push_back(this);
    }
    if (IsWindowed()) {
        auto* w = static_cast<TWinControl*>(this);
        if (w->HandleAllocated()) RaiseWindow(w->GetHandle());
    }
    Invalidate();
}

void TControl::SendToBack() {
    if (!parent) return;
    auto& v = parent->controls;
    auto it = std::find(v.begin(), v.end(), this);
    if (it != v.end()) {
        v.erase(it);
        v.insert(v.begin(), this);
    }
    if (IsWindowed()) {
        auto* w = static_cast<TWinControl*>(this);
        if (w->HandleAllocated()) w->GetHandle()->lower();
    }
    Invalidate();
}

// ---- messages ----

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
    // The message starts with Result 0, and whatever the handlers store there is returned.
    TMessage m{Msg, WParam, LParam, 0};
    if (WindowProc)
        WindowProc(m);
    else
        WndProc(m);
    return m.Result;
}

void TControl::WndProc(TMessage& Message) {
    UINT msg = Message.Msg;
    // Without csDoubleClicks, a double-click is renamed to its button's press by subtracting the
    // fixed gap between the two codes, e.g. WM_RBUTTONDBLCLK becomes WM_RBUTTONDOWN. This relies
    // on each button's double-click code lying the same distance from its press code.
    if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
        if (!controlStyle.Contains(csDoubleClicks) &&
            (msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK))
            Message.Msg = msg = msg - (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN);
        switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // With automatic dragging, a left press starts a drag instead and is not dispatched,
            // so no click, capture or MouseDown follows.
            if (dragMode == dmAutomatic && !IsDesigning()) {
                BeginDrag(false);
                return;
            }
            controlState.Include(csLButtonDown);
            break;
        case WM_LBUTTONUP:
            controlState.Exclude(csLButtonDown);
            break;
        default:
            break;
        }
    }
    Dispatch(Message);
}

// Routes mouse, cancel-mode and CM_ notifications to their handlers; everything else reaches
// DefaultHandler.
void TControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
        WMMouse(Message, mbLeft, true, false);
        return;
    case WM_LBUTTONDBLCLK:
        WMMouse(Message, mbLeft, true, true);
        return;
    case WM_LBUTTONUP:
        WMMouse(Message, mbLeft, false, false);
        return;
    case WM_RBUTTONDOWN:
        WMMouse(Message, mbRight, true, false);
        return;
    case WM_RBUTTONDBLCLK:
        WMMouse(Message, mbRight, true, true);
        return;
    case WM_RBUTTONUP:
        WMMouse(Message, mbRight, false, false);
        return;
    case WM_MBUTTONDOWN:
        WMMouse(Message, mbMiddle, true, false);
        return;
    case WM_MBUTTONDBLCLK:
        WMMouse(Message, mbMiddle, true, true);
        return;
    case WM_MBUTTONUP:
        WMMouse(Message, mbMiddle, false, false);
        return;
    case WM_MOUSEMOVE:
        WMMouseMove(Message);
        return;
    case WM_MOUSEWHEEL:
        WMMouseWheel(Message);
        return;
    case WM_CONTEXTMENU:
        WMContextMenu(Message);
        return;
    case WM_CANCELMODE:
    case CM_CANCELMODE:
        WMCancelMode(Message);
        return;
    case CM_PARENTFONTCHANGED:
        CMParentFontChanged(Message);
        return;
    case CM_PARENTCOLORCHANGED:
        CMParentColorChanged(Message);
        return;
    case CM_PARENTSHOWHINTCHANGED:
        CMParentShowHintChanged(Message);
        return;
    case CM_PARENTCTL3DCHANGED:
        // fromParent keeps SetCtl3D from turning ParentCtl3D off for a value inherited from the
        // parent.
        if (parentCtl3D && parent) {
            fromParent = true;
            SetCtl3D(parent->GetCtl3D());
            fromParent = false;
        }
        return;
    case CM_MOUSEENTER:
        CMMouseEnter(Message);
        return;
    case CM_MOUSELEAVE:
        CMMouseLeave(Message);
        return;
    case CM_HITTEST:
        CMHitTest(Message);
        return;
    case CM_VISIBLECHANGED:
        // IsVisible is passed as true because visible may already be false. On hiding, opaque is
        // false, so the area beneath is erased.
        InvalidateControl(true, visible && GetOpaque());
        return;
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
        // The four change messages repaint the control, then still reach DefaultHandler.
        Invalidate();
        DefaultHandler(Message);
        return;
    default:
        DefaultHandler(Message);
        return;
    }
}

// The text messages carry QString pointers in LParam. WM_SETTEXT stores the text without
// CM_TEXTCHANGED or a repaint, and a null LParam leaves the text unchanged. Lengths are counted in
// QString units.
void TControl::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
    case WM_SETTEXT:
        if (Message.LParam) text = *reinterpret_cast<const QString*>(Message.LParam);
        Message.Result = 1;
        break;
    case WM_GETTEXT:
        if (Message.LParam) *reinterpret_cast<QString*>(Message.LParam) = text;
        Message.Result = text.size();
        break;
    case WM_GETTEXTLENGTH:
        Message.Result = text.size();
        break;
    default:
        break;
    }
}

namespace {
// Walks from the control to the top. Each active form on the way with an active control sends that
// control CM_CANCELMODE, with the pressed control in LParam. An MDI parent form also tells the
// active control of its active child. The press takes the capture only after this, so the cancel
// does not undo it.
void sendCancelMode(TControl* Self) {
    for (TControl* c = Self; c; c = c->GetParent())
        if (auto* f = dynamic_cast<TCustomForm*>(c)) {
            if (f->GetActive() && f->GetActiveControl())
                f->GetActiveControl()->Perform(CM_CANCELMODE, 0, LPARAM(Self));
            if (f->GetFormStyle() == fsMDIForm && f->GetActiveMDIChild() &&
                f->GetActiveMDIChild()->GetActiveControl())
                f->GetActiveMDIChild()->GetActiveControl()->Perform(CM_CANCELMODE, 0, LPARAM(Self));
        }
}
} // namespace

// On a left press, mode is cancelled elsewhere, the mouse is captured, and a double press fires
// DblClick while a single one marks csClicked. MouseDown then gets the shift state, with ssDouble
// added for a double press.
void TControl::WMMouse(TMessage& Message, TMouseButton Button, bool Down, bool Double) {
    TWMMouse m(Message);
    if (Down) {
        if (Button == mbLeft) sendCancelMode(this);
        DefaultHandler(Message);
        if (Button == mbLeft) {
            if (controlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
            if (Double) {
                if (controlStyle.Contains(csClickEvents)) DblClick();
            } else if (controlStyle.Contains(csClickEvents)) {
                controlState.Include(csClicked);
            }
        }
        if (!controlStyle.Contains(csNoStdEvents)) {
            TShiftState s = KeysToShiftState(m.Keys());
            if (Double) s.Include(ssDouble);
            MouseDown(Button, s, m.XPos(), m.YPos());
        }
    } else {
        DefaultHandler(Message);
        // On a left release, the capture is released, and Click fires only for a marked press
        // released inside the client area. Example: press at (5,5), release at (-3,5) gives no
        // click. MouseUp comes after Click.
        if (Button == mbLeft) {
            if (controlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
            if (controlState.Contains(csClicked)) {
                controlState.Exclude(csClicked);
                if (PtInRect(GetClientRect(), m.Pos())) Click();
            }
        }
        if (!controlStyle.Contains(csNoStdEvents))
            MouseUp(Button, KeysToShiftState(m.Keys()), m.XPos(), m.YPos());
    }
}

void TControl::WMMouseMove(TMessage& Message) {
    TWMMouse m(Message);
    DefaultHandler(Message);
    if (!controlStyle.Contains(csNoStdEvents))
        MouseMove(KeysToShiftState(m.Keys()), m.XPos(), m.YPos());
}

void TControl::WMMouseWheel(TMessage& Message) {
    TWMMouseWheel m(Message);
    TShiftState s = KeysToShiftState(m.Keys());
    // A handled wheel sets Result to 1 and goes no further.
    if (DoMouseWheel(s, m.WheelDelta(), TPoint{m.XPos(), m.YPos()})) {
        Message.Result = 1;
        return;
    }
    // Not handled: a native control scrolls itself (its window hands on what it cannot use),
    // any other passes it to its parent.
    if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated()) {
        TWndBridge* b = BridgeOf(w->GetHandle());
        if (b && b->native) {
            DefaultHandler(Message);
            return;
        }
    }
    if (parent)
        Message.Result = parent->Perform(WM_MOUSEWHEEL, Message.WParam, Message.LParam);
    else
        DefaultHandler(Message);
}

// OnMouseWheel gets the first chance. If it does not handle the wheel, the sign of the delta
// chooses the down handler (negative) or the up handler (positive). A zero delta stays unhandled.
bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
    if (!handled) {
        if (WheelDelta < 0)
            handled = DoMouseWheelDown(Shift, MousePos);
        else if (WheelDelta > 0)
            handled = DoMouseWheelUp(Shift, MousePos);
    }
    return handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
    bool h = false;
    if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, h);
    return h;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
    bool h = false;
    if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, h);
    return h;
}

void TControl::WMContextMenu(TMessage& Message) {
    // A Result already set by an earlier handler ends handling here.
    if (Message.Result != 0) return;
    TPoint pt = SmallPointToPoint(Message.LParam);
    // The point (-1,-1) carries no position: it is kept as is in client coordinates, and the menu
    // opens at the control's client origin.
    TPoint client = (pt.X == -1 && pt.Y == -1) ? TPoint{-1, -1} : ScreenToClient(pt);
    bool handled = false;
    // OnContextPopup may handle the request. Otherwise the installed handler shows the popup menu,
    // and when it declines, the message falls to DefaultHandler.
    DoContextPopup(client, handled);
    Message.Result = handled ? 1 : 0;
    if (handled) return;
    if (popupMenu && popupHandler()) {
        TPoint screen = pt;
        if (pt.X == -1 && pt.Y == -1) screen = ClientToScreen(TPoint{0, 0});
        if (popupHandler()(this, popupMenu, screen)) {
            Message.Result = 1;
            return;
        }
    }
    DefaultHandler(Message);
}

void TControl::DoContextPopup(TPoint MousePos, bool& Handled) {
    if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
}

void TControl::WMCancelMode(TMessage& Message) {
    // Losing the mode releases this control's mouse capture.
    if (GetMouseCapture()) SetMouseCapture(false);
    DefaultHandler(Message);
}

// Assign fires the font's OnChange, which calls fontChanged. There, fromParent keeps ParentFont
// on, and CM_FONTCHANGED is still sent.
void TControl::CMParentFontChanged(TMessage& Message) {
    if (parentFont && parent) {
        fromParent = true;
        font->Assign(parent->GetFont());
        fromParent = false;
    }
}

void TControl::CMParentColorChanged(TMessage& Message) {
    if (parentColor && parent) {
        fromParent = true;
        SetColor(parent->GetColor());
        fromParent = false;
    }
}

// Writes the field directly because SetShowHint would turn ParentShowHint off.
void TControl::CMParentShowHintChanged(TMessage& Message) {
    if (parentShowHint && parent) {
        showHint = parent->GetShowHint();
        Perform(CM_SHOWHINTCHANGED, 0, 0);
    }
}

// Forwards the notification to the parent, which receives this control in LParam and forwards it
// in turn. OnMouseEnter fires only for the original message (LParam 0), not for those forwarded
// from children. CMMouseLeave works the same way.
void TControl::CMMouseEnter(TMessage& Message) {
    if (parent) parent->Perform(CM_MOUSEENTER, 0, LPARAM(this));
    if (Message.LParam == 0 && OnMouseEnter) OnMouseEnter(this);
}

void TControl::CMMouseLeave(TMessage& Message) {
    if (parent) parent->Perform(CM_MOUSELEAVE, 0, LPARAM(this));
    if (Message.LParam == 0 && OnMouseLeave) OnMouseLeave(this);
}

// The base hit test treats the whole control as client area.
void TControl::CMHitTest(TMessage& Message) {
    Message.Result = HTCLIENT;
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::Resize() {
    if (OnResize) OnResize(this);
}

void TControl::Changed() {
    Perform(CM_CHANGED, 0, LPARAM(this));
}

// A control with no parent asks for no layout.
void TControl::RequestAlign() {
    if (parent) parent->Realign();
}

// After streaming, properties that follow the parent take its values now, and the anchor baseline
// is recorded from the loaded bounds. Resize was held back during loading by SetBounds.
void TControl::Loaded() {
    TComponent::Loaded();
    if (parent) {
        if (parentColor) Perform(CM_PARENTCOLORCHANGED, 0, 0);
        if (parentFont) Perform(CM_PARENTFONTCHANGED, 0, 0);
        if (parentShowHint) Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
        UpdateAnchorRules();
    }
    RequestAlign();
}

bool TControl::GetMouseCapture() {
    return GetCaptureControl() == this;
}

// Returns early when unchanged. Because of that, releasing happens only when this control holds
// the capture, and it never takes the capture away from another control.
void TControl::SetMouseCapture(bool Value) {
    if (GetMouseCapture() == Value) return;
    if (Value)
        SetCaptureControl(this);
    else
        SetCaptureControl(nullptr);
}

TCustomForm* TControl::GetParentFormOf() {
    return GetParentForm(this);
}

// ---- drag and drop inside the application ----

namespace {
// One shared drag state for the whole application, so only one drag runs at a time. A non-null
// Source means a drag is pending or running. Active stays false until the cursor moves Threshold
// from Start, unless the drag was immediate. Target is the control last sent dsDragEnter.
struct DragState {
    TControl* Source = nullptr;
    TObject* DragObject = nullptr;
    TControl* Target = nullptr;
    bool Active = false;
    TPoint Start;
    int Threshold = 5;
};
DragState drag;
} // namespace

void TControl::BeginDrag(bool Immediate, int Threshold) {
    // Ignored while any drag is running. A negative threshold takes the Mouse setting, OnStartDrag
    // may supply a drag object, and the capture sends moves and the release to this control.
    if (drag.Source) return;
    drag = DragState();
    drag.Source = this;
    drag.Threshold = Threshold < 0 ? Mouse->GetDragThreshold() : Threshold;
    drag.Start = TrackedCursorPos();
    drag.Active = Immediate;
    TObject* obj = nullptr;
    DoStartDrag(obj);
    drag.DragObject = obj;
    SetCaptureControl(this);
}

void TControl::EndDrag(bool Drop) {
    // Only the source ends its drag. The state is copied and cleared before any handler runs, so a
    // handler that starts a new drag sees fresh state.
    if (drag.Source != this) return;
    DragState d = drag;
    drag = DragState();
    SetCaptureControl(nullptr);
    TObject* target = nullptr;
    TPoint p = TrackedCursorPos();
    int x = 0, y = 0;
    // A drop happens only for an active drag over a target. The target is asked once more with
    // dsDragMove at the release point and gets DragDrop only if it accepts. DoEndDrag always runs,
    // with a null target and (0,0) when nothing was dropped.
    if (Drop && d.Active && d.Target) {
        bool accept = false;
        TPoint c = d.Target->ScreenToClient(p);
        d.Target->DragOver(d.DragObject ? d.DragObject : this, c.X, c.Y, dsDragMove, accept);
        if (accept) {
            d.Target->DragDrop(d.DragObject ? d.DragObject : this, c.X, c.Y);
            target = d.Target;
            x = c.X;
            y = c.Y;
        }
    }
    DoEndDrag(target, x, y);
}

bool TControl::Dragging() const {
    return drag.Source == this;
}

void TControl::DragDrop(TObject* Source, int X, int Y) {
    if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
    // By default, the drop is accepted only when OnDragOver is assigned, so a control without one
    // refuses.
    Accept = bool(OnDragOver);
    if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DoStartDrag(TObject*& DragObject) {
    if (OnStartDrag) OnStartDrag(this, DragObject);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y) {
    if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

// Moves of a drag in progress (called by the window of the source with the capture).
void DragMouseMove(const TPoint& Screen) {
    if (!drag.Source) return;
    // A pending drag activates once it moves Threshold or more on either axis. Example: threshold
    // 5, start (100,100): (103,104) stays pending, and (105,100) activates.
    if (!drag.Active) {
        if (std::abs(Screen.X - drag.Start.X) < drag.Threshold &&
            std::abs(Screen.Y - drag.Start.Y) < drag.Threshold)
            return;
        drag.Active = true;
    }
    TControl* t = FindDragTarget(Screen, false);
    TObject* src = drag.DragObject ? drag.DragObject : drag.Source;
    // A change of target tells the old one dsDragLeave and the new one dsDragEnter. The same
    // target gets dsDragMove. Acceptance is not kept during moves.
    if (t != drag.Target) {
        if (drag.Target) {
            bool a = false;
            TPoint c = drag.Target->ScreenToClient(Screen);
            drag.Target->DragOver(src, c.X, c.Y, dsDragLeave, a);
        }
        drag.Target = t;
        if (t) {
            bool a = false;
            TPoint c = t->ScreenToClient(Screen);
            t->DragOver(src, c.X, c.Y, dsDragEnter, a);
        }
    } else if (t) {
        bool a = false;
        TPoint c = t->ScreenToClient(Screen);
        t->DragOver(src, c.X, c.Y, dsDragMove, a);
    }
}

bool DragActive() {
    return drag.Source != nullptr;
}

TControl* DragTargetNow() {
    return drag.Source && drag.Active ? drag.Target : nullptr;
}

// Ends the drag with a drop and reports whether there was one, so the caller knows the release was
// consumed.
bool DragMouseUp() {
    if (!drag.Source) return false;
    drag.Source->EndDrag(true);
    return true;
}

// ---- TControlCanvas ---------------------------------------------------------------------------

TControlCanvas::~TControlCanvas() {
    FreeHandle();
}

void TControlCanvas::SetControl(TControl* AControl) {
    // Changing the control frees the handle, so no painter stays tied to the old control's window.
    if (control == AControl) return;
    FreeHandle();
    control = AControl;
}

namespace {
// Canvases whose painter CreateHandle opened outside paint messages. The map owns each painter,
// and the list lets FreeOutsideCanvases reach them.
std::vector<TControlCanvas*>& outsideCanvases() {
    static std::vector<TControlCanvas*> v;
    return v;
}
std::map<TControlCanvas*, QPainter*>& outsidePainters() {
    static std::map<TControlCanvas*, QPainter*> m;
    return m;
}
} // namespace

void FreeOutsideCanvases(HWND Wnd) {
    // Iterates a copy because FreeHandle erases from the list. A null Wnd frees every canvas;
    // otherwise only those drawing onto that window: a windowed control's own, or a windowless
    // control's parent's.
    auto list = outsideCanvases();
    for (TControlCanvas* c : list) {
        TControl* ctl = c->GetControl();
        TWinControl* w =
            ctl ? (ctl->IsWindowed() ? static_cast<TWinControl*>(ctl) : ctl->GetParent()) : nullptr;
        if (!Wnd || (w && w->HandleAllocated() && w->GetHandle() == Wnd)) c->FreeHandle();
    }
}

void TControlCanvas::FreeHandle() {
    // For an outside painter, the canvas lets go of it before the painter is ended and deleted, so
    // the canvas never holds a deleted painter. Other handles go to TCanvas::FreeHandle.
    auto it = outsidePainters().find(this);
    if (it != outsidePainters().end()) {
        QPainter* p = it->second;
        outsidePainters().erase(it);
        auto& v = outsideCanvases();
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        SetHandle(nullptr);
        p->end();
        delete p;
        return;
    }
    TCanvas::FreeHandle();
}

void TControlCanvas::UpdateTextFlags() {}

void TControlCanvas::CreateHandle() {
    // Outside painting: draw straight into the window's image.
    if (!control) return;
    // A windowless control draws into its parent's window at its own offset, clipped to the
    // parent's client area. No handle is made without a window, without a bridge, or for a native
    // window.
    TWinControl* w =
        control->IsWindowed() ? static_cast<TWinControl*>(control) : control->GetParent();
    if (!w) return;
    HWND h = w->GetHandle();
    TWndBridge* b = BridgeOf(h);
    if (!b || b->native) return;
    b->ensureBacking();
    QRect client = b->clientArea();
    QPoint origin = client.topLeft();
    QRect area = client;
    if (!control->IsWindowed()) {
        origin += QPoint(control->GetLeft(), control->GetTop());
        area = QRect(origin, QSize(control->GetWidth(), control->GetHeight())).intersected(client);
    }
    // The painter on the backing image is translated so that (0,0) is the control's top-left
    // corner, and the clip is expressed in those coordinates. The area is added to the flush
    // region and an update is scheduled, so the drawing appears.
    auto* p = new QPainter(&b->backing);
    p->translate(origin);
    outsidePainters()[this] = p;
    outsideCanvases().push_back(this);
    SetHandle(p);
    QRegion rg(area.translated(-origin));
    SelectClipRgn(&rg);
    b->flush += area;
    h->update(area);
}

// ---- TGraphicControl and TCustomControl
// -------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), canvas(std::make_unique<TControlCanvas>()) {
    canvas->SetControl(this);
}

TGraphicControl::~TGraphicControl() {
    canvas->SetControl(nullptr);
}

void TGraphicControl::Dispatch(TMessage& Message) {
    // WM_PAINT carries the parent's paint canvas in WParam, and a null canvas means nothing is
    // painted. An outside painter is freed first so that drawing goes through the paint canvas.
    // The guard holds the detach and unlock steps so that they are not skipped if Paint throws.
    if (Message.Msg == WM_PAINT) {
        auto* dc = reinterpret_cast<TCanvas*>(Message.WParam);
        if (dc) {
            canvas->FreeHandle();
            canvas->Lock();
            attachCanvas(canvas.get(), dc);
            TScopeGuard detach([&] {
                detachCanvas(canvas.get(), dc);
                canvas->Unlock();
            });
            Paint();
            detach.End();
        }
        return;
    }
    TControl::Dispatch(Message);
}

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), canvas(std::make_unique<TControlCanvas>()) {
    canvas->SetControl(this);
}

TCustomControl::~TCustomControl() {
    canvas->SetControl(nullptr);
}

void TCustomControl::Paint() {}

// Same sequence as TGraphicControl's WM_PAINT, for a windowed control painting on its own window.
void TCustomControl::PaintWindow(TCanvas* DC) {
    canvas->FreeHandle();
    canvas->Lock();
    attachCanvas(canvas.get(), DC);
    TScopeGuard detach([&] {
        detachCanvas(canvas.get(), DC);
        canvas->Unlock();
    });
    Paint();
    detach.End();
}

// ---- helpers
// ------------------------------------------------------------------------------------------

TCustomForm* GetParentForm(TControl* Control) {
    // Returns the topmost ancestor only when it is a form, so a form nested inside a non-form
    // control yields null.
    if (!Control) return nullptr;
    TControl* c = Control;
    while (c->GetParent())
        c = c->GetParent();
    return dynamic_cast<TCustomForm*>(c);
}

// Throws when there is no parent form, naming the control, or an empty name for a null control.
TCustomForm* ValidParentForm(TControl* Control) {
    TCustomForm* f = GetParentForm(Control);
    if (!f)
        throw EInvalidOperation(Format("Control '%s' has no parent window",
                                       {Control ? Control->GetName() : QString()}));
    return f;
}

// Climbs from the native window under the point to the first one that has a control.
TWinControl* FindVCLWindow(const TPoint& Pos) {
    HWND h = WindowFromPoint(Pos);
    while (h) {
        if (TWinControl* c = FindControl(h)) return c;
        h = GetParent(h);
    }
    return nullptr;
}

// Returns the child that ControlAtPos finds under the point in the innermost windowed control, or
// that windowed control itself when there is no such child.
TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled) {
    TWinControl* w = FindVCLWindow(Pos);
    if (!w) return nullptr;
    TControl* c = w->ControlAtPos(w->ScreenToClient(Pos), AllowDisabled);
    return c ? c : w;
}

// Several cursors share a shape, and any cursor not listed gets the arrow.
Qt::CursorShape CursorShapeOf(TCursor Cursor) {
    switch (Cursor) {
    case crNone:
        return Qt::BlankCursor;
    case crCross:
        return Qt::CrossCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crSizeNESW:
        return Qt::SizeBDiagCursor;
    case crSizeNS:
        return Qt::SizeVerCursor;
    case crSizeNWSE:
        return Qt::SizeFDiagCursor;
    case crSizeWE:
        return Qt::SizeHorCursor;
    case crUpArrow:
        return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait:
        return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag:
        return Qt::DragCopyCursor;
    case crNoDrop:
    case crNo:
        return Qt::ForbiddenCursor;
    case crHSplit:
        return Qt::SplitHCursor;
    case crVSplit:
        return Qt::SplitVCursor;
    case crAppStart:
        return Qt::BusyCursor;
    case crHelp:
        return Qt::WhatsThisCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crSizeAll:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}
