// TWinControl: the window made on demand, children and layout, painting, focus and keys.
#include "Controls.h"
#include "Forms.h"
#include "UiInternal.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <algorithm>

// TWinControl is a control backed by a Qt widget that exists only once it is asked for:
// HandleNeeded and CreateHandle make the parents' windows first, then CreateWnd turns the
// TCreateParams from CreateParams into a widget with a TWndBridge. The bridge sends each message
// to MainWndProc, and from there through Perform into WndProc and Dispatch, which calls the
// handler for each message. Children live in controls (painting and hit-test order) and windowed
// children also live in tabList (tab order). AlignControls lays children out by their align value
// and then by their anchors. Keys pass first through the form's shortcuts, dialog keys and key
// preview, and only then reach the OnKey events.
bool DragMouseUp();
bool DragActive();
void DragMouseMove(const TPoint& Screen);
void FreeOutsideCanvases(HWND Wnd);

namespace {
// The width of the border drawn around a child window's client area: 2 pixels with a client edge,
// 1 with a plain border, otherwise 0. GetClientRect subtracts it on both sides before the window
// exists.
int ncOfParams(const TCreateParams& p) {
    if (!(p.Style & WS_CHILD)) return 0; // top-level frames are Qt's
    if (p.ExStyle & WS_EX_CLIENTEDGE) return 2;
    if (p.Style & WS_BORDER) return 1;
    return 0;
}
// The border kind handed to the bridge as ncStyle; it is chosen by the same three cases as the
// border width.
int ncStyleOfParams(const TCreateParams& p) {
    if (!(p.Style & WS_CHILD)) return 0;
    if (p.ExStyle & WS_EX_CLIENTEDGE) return 2;
    if (p.Style & WS_BORDER) return 1;
    return 0;
}
} // namespace

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    // Screen is told first, while the control is still whole.
    Screen->ControlDestroyed(this);
    // Children go first (the platform frees a window's child controls with it).
    while (!controls.empty()) {
        TControl* c = controls.back();
        // RemoveControl unlinks the child before it is deleted, which shortens the list so the
        // loop ends. The child's own parent pointer is then null, so its destructor does not
        // remove it a second time.
        RemoveControl(c);
        delete c;
    }
    // The window goes only after every child is gone, and the control leaves its parent last.
    DestroyHandle();
    if (parent) parent->RemoveControl(this);
}

void TWinControl::Notification(TComponent* AComponent, TOperation Operation) {
    TControl::Notification(AComponent, Operation);
}

// ---- the window ----

HWND TWinControl::GetHandle() {
    // The window is made here on first use, so any caller of GetHandle can make a whole chain of
    // parent windows.
    HandleNeeded();
    return handle;
}

void TWinControl::HandleNeeded() {
    if (!handle) {
        // The recursion runs up the parent chain first, so windows are created from the top down.
        if (parent) parent->HandleNeeded();
        CreateHandle();
    }
}

void TWinControl::CreateHandle() {
    if (handle) return;
    CreateWnd();
}

void TWinControl::CreateParams(TCreateParams& Params) {
    // Params are rebuilt from scratch on each call, which is why GetClientRect can call this at
    // any time for a fresh estimate.
    Params = TCreateParams();
    Params.Caption = text;
    Params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (tabStop) Params.Style |= WS_TABSTOP;
    if (!enabled) Params.Style |= WS_DISABLED;
    if (visible) Params.Style |= WS_VISIBLE;
    Params.X = left;
    Params.Y = top;
    Params.Width = width;
    Params.Height = height;
    // Asking the parent only through HandleAllocated means that building params never creates the
    // parent's window. CreateWnd makes sure it exists before it reads them.
    if (parent)
        Params.WndParent = parent->HandleAllocated() ? parent->handle : nullptr;
    else
        Params.WndParent = parentWindow;
    // A parentless control takes parentWindow as its parent; when that is null as well, a child
    // style makes CreateWnd throw.
    Params.WindowClassStyle = CS_VREDRAW | CS_HREDRAW;
    if (controlStyle.Contains(csDoubleClicks)) Params.WindowClassStyle |= CS_DBLCLKS;
    Params.WinClassName = ClassName();
}

QWidget* TWinControl::CreateWindowWidget(const TCreateParams& Params, QWidget* ParentWidget) {
    // A child style makes a TWinWidget inside ParentWidget. Any other style makes a parentless
    // widget: a tool-tip window for WS_POPUP, otherwise an ordinary top-level window.
    if (Params.Style & WS_CHILD) return new TWinWidget(ParentWidget);
    Qt::WindowFlags f = Qt::Window;
    if (Params.Style & WS_POPUP) f = Qt::ToolTip;
    return new TWinWidget(nullptr, f);
}

void TWinControl::CreateWnd() {
    // The parent's window must exist before the params are built, or WndParent would be null and
    // the check below would throw for a child that has a parent.
    if (parent) parent->HandleNeeded();
    TCreateParams p;
    CreateParams(p);
    // Only a child style with no parent window at all, meaning neither a parent control nor
    // parentWindow, is refused.
    if ((p.Style & WS_CHILD) && !p.WndParent)
        throw EInvalidOperation(Format("Control '%s' has no parent window", {GetName()}));
    QWidget* pw = nullptr;
    // Children go into the parent's client widget, which can differ from the parent's handle; a
    // control without a parent goes into the outside parentWindow.
    if (p.Style & WS_CHILD) pw = parent ? parent->GetClientWidget() : parentWindow;
    // csCreating stays set while the widget is built and its first state is applied.
    controlState.Include(csCreating);
    QWidget* w = CreateWindowWidget(p, pw);
    handle = w;
    handleGuard = w;
    createdParams = p;
    auto* b = new TWndBridge(w, this);
    // native marks a widget that CreateWindowWidget returned but that is not a TWinWidget, meaning
    // a stock Qt control; such a widget draws itself and takes its font and colours from
    // applyNativeLook.
    b->native = dynamic_cast<TWinWidget*>(w) == nullptr;
    ncBorder = ncOfParams(p);
    b->ncBorder = ncBorder;
    b->ncStyle = ncStyleOfParams(p);
    TWinControl* self = this;
    // The window procedure captures the control pointer and sends everything the bridge receives
    // to MainWndProc.
    defWndProc = MakeWndProc([self](HWND, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        return self->MainWndProc(m, wp, lp);
    });
    b->proc = defWndProc;
    // Own widgets declare that they paint every pixel themselves, which WMEraseBkgnd and
    // PaintWindow provide, so Qt does not erase their background first.
    if (!b->native) w->setAttribute(Qt::WA_OpaquePaintEvent);
    applyWidgetState();
    controlState.Exclude(csCreating);
    // Hidden windowed children get their windows when they are first shown (UpdateShowing) or
    // asked for (HandleNeeded): a hidden tab sheet's controls cost nothing until then.
    for (TControl* c : std::vector<TControl*>(controls))
        if (c->IsWindowed() && c->GetVisible()) static_cast<TWinControl*>(c)->CreateHandle();
    // Qt shows the children of a window with it unless they are hidden explicitly.
    if (pw) w->setVisible(visible);
    // WM_CREATE comes last, after the children's windows are made and the visibility is set.
    Perform(WM_CREATE, 0, 0);
}

void TWinControl::applyWidgetState() {
    // Children follow the enabled flag; top-level windows show the text as their title, but an
    // empty text leaves the title unchanged.
    if (!handle) return;
    if (createdParams.Style & WS_CHILD)
        handle->setEnabled(enabled);
    else if (!text.isEmpty())
        handle->setWindowTitle(text);
    applyNativeLook();
    UpdateWidgetBounds();
}

void TWinControl::applyNativeLook() {
    // A native Qt control (edit, memo, combo box) shows the control's font, through the same
    // mapping as the canvas, and its colours, with the one selection colour of every control.
    TWndBridge* b = handle ? BridgeOf(handle) : nullptr;
    // Only native widgets get a font and palette; own widgets paint through the canvas.
    if (!b || !b->native) return;
    handle->setFont(GetFont()->ToQFont());
    QPalette p = handle->palette();
    const QColor back = ColorToQColor(color);
    const QColor fore = ColorToQColor(GetFont()->GetColor());
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Base, back);
        p.setColor(g, QPalette::Text, fore);
        p.setColor(g, QPalette::ButtonText, fore);
    }
    // Disabled native controls keep the control's background colour but keep the palette's own
    // disabled text colour.
    p.setColor(QPalette::Disabled, QPalette::Base, back);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Highlight, ColorToQColor(clHighlight));
        p.setColor(g, QPalette::HighlightedText, ColorToQColor(clHighlightText));
    }
    handle->setPalette(p);
}

void TWinControl::UpdateSizeLimits() {
    // Only windows of their own, or MDI children held in a Qt frame, have size limits; for child
    // controls nothing happens.
    if (!handle || (createdParams.Style & WS_CHILD)) return;
    // a window of its own, or the frame of an MDI child
    QWidget* window =
        handle->isWindow() ? handle : qobject_cast<QMdiSubWindow*>(handle->parentWidget());
    if (!window) return;
    // The default limits are filled in and copied, and then a WM_GETMINMAXINFO handler may change
    // them.
    TMinMaxInfo info{};
    info.ptMaxSize = TPoint{Screen->GetWidth(), Screen->GetHeight()};
    info.ptMinTrackSize = TPoint{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = TPoint{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    const TMinMaxInfo system = info;
    SendMessage(handle, WM_GETMINMAXINFO, 0, LPARAM(&info));
    // a window inside a frame of its own (an MDI child): the frame takes the limits, its
    // border added
    const QSize border = window == handle ? QSize(0, 0) : window->size() - handle->size();
    // Only values a handler changed become Qt limits; an unchanged value means no limit (0 or
    // QWIDGETSIZE_MAX). For example, a handler that sets the minimum width to 300 on an MDI child
    // whose frame is 8 pixels wider than its widget gives the frame a minimum width of 308.
    const int minW = info.ptMinTrackSize.X != system.ptMinTrackSize.X
                         ? std::max(0, info.ptMinTrackSize.X + border.width())
                         : 0;
    const int minH = info.ptMinTrackSize.Y != system.ptMinTrackSize.Y
                         ? std::max(0, info.ptMinTrackSize.Y + border.height())
                         : 0;
    // A changed maximum is never allowed below the minimum worked out just above.
    const int maxW = info.ptMaxTrackSize.X != system.ptMaxTrackSize.X
                         ? std::max(minW, info.ptMaxTrackSize.X + border.width())
                         : QWIDGETSIZE_MAX;
    const int maxH = info.ptMaxTrackSize.Y != system.ptMaxTrackSize.Y
                         ? std::max(minH, info.ptMaxTrackSize.Y + border.height())
                         : QWIDGETSIZE_MAX;
    // Setters are called only on a real change, so unchanged limits make no Qt call.
    if (window->minimumSize() != QSize(minW, minH)) window->setMinimumSize(minW, minH);
    if (window->maximumSize() != QSize(maxW, maxH)) window->setMaximumSize(maxW, maxH);
}

void TWinControl::UpdateWidgetBounds() {
    if (!handle) return;
    if (!(createdParams.Style & WS_CHILD)) {
        UpdateSizeLimits();
        // a shown window reports the move at once, with its old size, which comes back into
        // width and height: the new size is taken first
        const QSize size(std::max(0, width), std::max(0, height));
        // A window of its own moves and resizes directly.
        if (handle->isWindow()) {
            handle->move(left, top);
            handle->resize(size);
        } else if (QWidget* frame = handle->parentWidget()) {
            // a window inside a frame of its own (an MDI child): the frame moves
            const QSize frameSize = frame->size() - handle->size() + size;
            frame->move(left, top);
            frame->resize(frameSize);
        }
        return;
    }
    QPoint off(0, 0);
    // A child sits inside the border of a parent whose client widget is its handle, so it is
    // shifted by the bridge's clientOffset. With an offset of (2,2), a child at left 10 lands at
    // widget x 12.
    if (parent && parent->handle)
        if (TWndBridge* pb = BridgeOf(parent->handle))
            if (parent->GetClientWidget() == parent->handle) off = pb->clientOffset();
    // Negative sizes are clamped to 0 before they reach Qt.
    handle->setGeometry(left + off.x(), top + off.y(), std::max(0, width), std::max(0, height));
}

QWidget* TWinControl::GetClientWidget() {
    // By default the client widget is the handle itself, so asking for it creates the window.
    return GetHandle();
}

LRESULT TWinControl::MainWndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
    // The bridge's entry point: each message it receives goes through Perform.
    return Perform(Msg, WParam, LParam);
}

void TWinControl::DestroyHandle() {
    if (!handle) return;
    // csDestroyingHandle covers the whole teardown. Windowed children go first, from a copy of the
    // list in case it changes while they are destroyed.
    controlState.Include(csDestroyingHandle);
    for (TControl* c : std::vector<TControl*>(controls))
        if (c->IsWindowed()) static_cast<TWinControl*>(c)->DestroyHandle();
    DestroyWnd();
    controlState.Exclude(csDestroyingHandle);
}

void TWinControl::DestroyWnd() {
    if (!handle) return;
    // Keep the text of native controls before their widget goes.
    text = GetTextBuf();
    // Canvases drawing on this window from outside are freed before the widget they point at is
    // destroyed.
    FreeOutsideCanvases(handle);
    HWND h = handle;
    DestroyWindowNow(h);
    // With handle null, HandleAllocated reports false and the next GetHandle builds a new window
    // from fresh params.
    handle = nullptr;
    handleGuard = nullptr;
    defWndProc = nullptr;
}

void TWinControl::RecreateWnd() {
    if (!handle) return;
    // Focus is read before the window goes, because Focused compares against the handle.
    bool wasFocused = Focused();
    DestroyHandle();
    // Only controls with a parent, and forms, get a new window right away through UpdateShowing;
    // other parentless controls stay without one until HandleNeeded. Focus comes back only if it
    // was there and the control can still take it.
    if (parent || dynamic_cast<TCustomForm*>(this)) {
        UpdateShowing();
        if (wasFocused && CanFocus()) SetFocus();
    }
}

void TWinControl::SetBorderWidth(int Value) {
    // The border width shrinks the client rect in AdjustClientRect, so the children are aligned
    // again and the control is repainted.
    if (borderWidth != Value) {
        borderWidth = Value;
        Realign();
        Invalidate();
    }
}

void TWinControl::SetParentWindow(HWND Value) {
    // Only parentless controls use parentWindow. The current window is destroyed so that the next
    // one is made inside the new parent window.
    if (parent || parentWindow == Value) return;
    DestroyHandle();
    parentWindow = Value;
}

// ---- children ----

void TWinControl::InsertControl(TControl* AControl) {
    // The child is appended to the end of controls, which puts it on top for hit tests and paints
    // it last; a windowed child is also appended to the end of tabList.
    AControl->parent = this;
    controls.push_back(AControl);
    if (AControl->IsWindowed()) tabList.push_back(static_cast<TWinControl*>(AControl));
    Perform(CM_CONTROLLISTCHANGE, WPARAM(AControl), 1);
    // Taking on the parent's colour, font, hint and bidi settings is skipped while the child is
    // being read.
    if (!AControl->GetComponentState().Contains(csReading)) {
        AControl->Perform(CM_PARENTCOLORCHANGED, 0, 0);
        AControl->Perform(CM_PARENTFONTCHANGED, 0, 0);
        AControl->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
        AControl->Perform(CM_PARENTBIDIMODECHANGED, 0, 0);
        if (AControl->IsWindowed()) AControl->Perform(CM_PARENTCTL3DCHANGED, 0, 0);
    }
    if (AControl->IsWindowed()) {
        auto* w = static_cast<TWinControl*>(AControl);
        // A child without a window gets one only when this control has a window and the child is
        // visible; a hidden child waits for UpdateShowing or HandleNeeded.
        if (handle && !w->handle) {
            if (w->visible) w->CreateHandle();
        } else if (handle && w->handle)
            w->GetHandle()->setParent(GetClientWidget()), w->UpdateWidgetBounds(),
                w->GetHandle()->setVisible(w->visible);
    } else {
        AControl->Invalidate();
    }
    AControl->UpdateAnchorRules();
    // Layout runs only when the new child is aligned or has non-default anchors.
    if (AControl->align != alNone || AControl->anchors != AnchorsDefault()) Realign();
    Perform(CM_CONTROLCHANGE, WPARAM(AControl), 1);
}

void TWinControl::RemoveControl(TControl* AControl) {
    auto it = std::find(controls.begin(), controls.end(), AControl);
    // A control that is not a child is ignored.
    if (it == controls.end()) return;
    Perform(CM_CONTROLCHANGE, WPARAM(AControl), 0);
    // Focus moves off a leaving windowed child unless the form itself is being destroyed.
    if (TCustomForm* f = GetParentForm(this))
        if (AControl->IsWindowed() && !f->IsDestroying())
            f->DefocusControl(static_cast<TWinControl*>(AControl), true);
    if (AControl->IsWindowed()) {
        auto* w = static_cast<TWinControl*>(AControl);
        // The child's window is destroyed only when neither this control nor the child is being
        // destroyed.
        if (w->handle && !IsDestroying() && !w->IsDestroying()) w->DestroyHandle();
        tabList.erase(std::remove(tabList.begin(), tabList.end(), w), tabList.end());
    } else {
        AControl->InvalidateControl(AControl->visible, false);
    }
    // The child is looked up again instead of reusing the first iterator, because the calls above
    // may have changed the list.
    controls.erase(std::find(controls.begin(), controls.end(), AControl));
    AControl->parent = nullptr;
    Perform(CM_CONTROLLISTCHANGE, WPARAM(AControl), 0);
    if (AControl->align != alNone) Realign();
}

bool TWinControl::ContainsControl(TControl* Control) {
    // The walk goes up from Control, so the method is true for this control itself and for any
    // descendant.
    for (TControl* c = Control; c; c = c->parent)
        if (c == this) return true;
    return false;
}

TControl* TWinControl::ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls) {
    // Children are searched from last to first, so the topmost control at Pos wins; Pos is in this
    // control's client coordinates.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        TControl* c = *it;
        if (!AllowWinControls && c->IsWindowed()) continue;
        if (!c->visible || (!c->enabled && !AllowDisabled)) continue;
        TRect r = c->GetBoundsRect();
        if (!PtInRect(r, Pos)) continue;
        // The child gets CM_HITTEST with the point relative to itself and is taken only if it
        // answers non-zero, which lets a control refuse clicks on parts of its rectangle.
        if (c->Perform(CM_HITTEST, 0, MAKELONG(Pos.X - c->left, Pos.Y - c->top)) != 0) return c;
    }
    return nullptr;
}

TWinControl* TWinControl::FindChildControl(const QString& ControlName) {
    // Only direct windowed children are searched, and names are compared without regard to case.
    for (TControl* c : controls)
        if (c->IsWindowed() && c->GetName().compare(ControlName, Qt::CaseInsensitive) == 0)
            return static_cast<TWinControl*>(c);
    return nullptr;
}

void TWinControl::Broadcast(TMessage& Message) {
    // A copy of the list is walked. Delivery stops at the first child that sets a non-zero Result,
    // so the first child to take a dialog key or character ends the broadcast.
    for (TControl* c : std::vector<TControl*>(controls)) {
        if (c->WindowProc)
            c->WindowProc(Message);
        else
            c->WndProc(Message);
        if (Message.Result != 0) return;
    }
}

void TWinControl::NotifyControls(UINT Msg) {
    TMessage m{Msg, 0, 0, 0};
    Broadcast(m);
}

void TWinControl::ShowControl(TControl* AControl) {
    // This asks the parent chain to show this control; AControl itself is not used here.
    if (parent) parent->ShowControl(this);
}

// ---- layout ----

void TWinControl::AdjustClientRect(TRect& Rect) {
    Rect.Left += borderWidth;
    Rect.Top += borderWidth;
    Rect.Right -= borderWidth;
    Rect.Bottom -= borderWidth;
}

void TWinControl::DisableAlign() {
    ++alignLevel;
}

void TWinControl::EnableAlign() {
    // The pending realign runs only when the outermost DisableAlign is matched.
    if (--alignLevel == 0 && realignPending) Realign();
}

void TWinControl::Realign() {
    // While align is disabled, or while loading or destroying, the request is only remembered, and
    // EnableAlign or Loaded carries it out later.
    if (alignLevel > 0 || IsLoading() || IsDestroying()) {
        realignPending = true;
        return;
    }
    // Align is disabled during the layout, so SetBounds calls on children that ask to realign are
    // deferred rather than recursing.
    DisableAlign();
    TRect r = GetClientRect();
    AlignControls(nullptr, r);
    realignPending = false;
    EnableAlign();
}

void TWinControl::AlignControls(TControl* AControl, TRect& Rect) {
    AdjustClientRect(Rect);
    auto doAlign = [&](TAlign A) {
        std::vector<TControl*> list;
        for (TControl* c : controls)
            if (c->align == A && c->visible) list.push_back(c);
        // Controls are sorted so that the one nearest to its edge goes first. alBottom and alRight
        // use the negative far edge, so the lowest or rightmost control takes the outer strip. The
        // stable sort keeps list order for ties.
        auto key = [A](TControl* c) {
            switch (A) {
            case alTop:
                return c->top;
            case alBottom:
                return -(c->top + c->height);
            case alLeft:
                return c->left;
            case alRight:
                return -(c->left + c->width);
            default:
                return 0;
            }
        };
        std::stable_sort(list.begin(), list.end(),
                         [&](TControl* a, TControl* b) { return key(a) < key(b); });
        // Each control takes a strip off Rect by its actual size after SetBounds, which CanResize
        // may have changed. For example, alTop controls of heights 20 and 30 in a rect from 0 to
        // 100 land at 0 and 20, and alClient gets 50 to 100.
        for (TControl* c : list) {
            int l = c->left, t = c->top, w = c->width, h = c->height;
            switch (A) {
            case alTop:
                l = Rect.Left;
                t = Rect.Top;
                w = Rect.Width();
                break;
            case alBottom:
                l = Rect.Left;
                t = Rect.Bottom - h;
                w = Rect.Width();
                break;
            case alLeft:
                l = Rect.Left;
                t = Rect.Top;
                h = Rect.Height();
                break;
            case alRight:
                l = Rect.Right - w;
                t = Rect.Top;
                h = Rect.Height();
                break;
            case alClient:
                l = Rect.Left;
                t = Rect.Top;
                w = Rect.Width();
                h = Rect.Height();
                break;
            default:
                break;
            }
            // inLayout stops SetBounds from recording the position given by the layout as the
            // control's anchor rules.
            c->inLayout = true;
            c->SetBounds(l, t, std::max(0, w), std::max(0, h));
            c->inLayout = false;
            switch (A) {
            case alTop:
                Rect.Top += c->height;
                break;
            case alBottom:
                Rect.Bottom -= c->height;
                break;
            case alLeft:
                Rect.Left += c->width;
                break;
            case alRight:
                Rect.Right -= c->width;
                break;
            default:
                break;
            }
        }
    };
    // The fixed order is top, bottom, left, right, client. So top and bottom strips span the full
    // width, and alClient gets what remains.
    doAlign(alTop);
    doAlign(alBottom);
    doAlign(alLeft);
    doAlign(alRight);
    doAlign(alClient);
    // Unaligned controls follow their anchors.
    TRect client = GetClientRect();
    for (TControl* c : controls) {
        // Only unaligned controls with recorded anchor data (anchorParentSize.X not negative) and
        // non-default anchors are moved.
        if (c->align != alNone || c->anchorParentSize.X < 0) continue;
        if (c->anchors == AnchorsDefault()) continue;
        int dx = client.Right - c->anchorParentSize.X;
        int dy = client.Bottom - c->anchorParentSize.Y;
        TRect b = c->anchorBounds;
        int l = b.Left, t = b.Top, w = b.Width(), h = b.Height();
        bool al = c->anchors.Contains(akLeft), ar = c->anchors.Contains(akRight);
        bool at = c->anchors.Contains(akTop), ab = c->anchors.Contains(akBottom);
        // Each control's bounds are moved or stretched from its stored bounds by the client's
        // growth since they were stored. If the client grew by 40 in width: anchoring left and
        // right adds 40 to the width, right only adds 40 to left, and neither adds 20 to left.
        if (ar && al)
            w += dx;
        else if (ar)
            l += dx;
        else if (!al)
            l += dx / 2;
        if (ab && at)
            h += dy;
        else if (ab)
            t += dy;
        else if (!at)
            t += dy / 2;
        c->inLayout = true;
        c->SetBounds(l, t, std::max(0, w), std::max(0, h));
        c->inLayout = false;
    }
}

// ---- geometry ----

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    int w = AWidth, h = AHeight;
    // CanResize may change the requested size or refuse the whole call, and a call that changes
    // nothing returns early.
    if (!CanResize(w, h)) return;
    if (ALeft == left && ATop == top && w == width && h == height) return;
    bool sized = w != width || h != height;
    left = ALeft;
    top = ATop;
    width = w;
    height = h;
    // A move made from outside the layout stores new anchor data. Children are realigned and
    // OnResize fires only when the size changed, and the parent is asked to realign in every case.
    if (!inLayout) UpdateAnchorRules();
    if (handle) UpdateWidgetBounds();
    if (sized) {
        Realign();
        if (!IsLoading()) Resize();
    }
    RequestAlign();
}

void TWinControl::UpdateBounds() {
    // The opposite direction to SetBounds: after Qt has moved or resized the widget, its geometry
    // is read back into left, top, width and height.
    if (!handle) return;
    int l = left, t = top;
    // A window of its own reports its own position; an MDI child reports the position of its
    // frame. A child control keeps its stored position and reads only its size.
    if (handle->isWindow()) {
        l = handle->x();
        t = handle->y();
    } else if (!(createdParams.Style & WS_CHILD) && handle->parentWidget()) {
        l = handle->parentWidget()->x();
        t = handle->parentWidget()->y();
    }
    int w = handle->width(), h = handle->height();
    if (l == left && t == top && w == width && h == height) return;
    bool sized = w != width || h != height;
    left = l;
    top = t;
    width = w;
    height = h;
    // Anchor data is stored again here without checking inLayout, because the change came from the
    // window.
    UpdateAnchorRules();
    if (sized) {
        Realign();
        if (!IsLoading()) Resize();
    }
}

TRect TWinControl::GetClientRect() {
    if (handle)
        if (TWndBridge* b = BridgeOf(handle)) {
            QRect c = b->clientArea();
            return TRect{0, 0, c.width(), c.height()};
        }
    // Without a window, the size is estimated from the border the params would give. For example,
    // a parented control 100 wide with a client edge gets a client width of 96; parentless
    // controls are not reduced.
    int nc = 0;
    if (parent) {
        TCreateParams full;
        CreateParams(full);
        nc = ncOfParams(full);
    }
    return TRect{0, 0, std::max(0, width - 2 * nc), std::max(0, height - 2 * nc)};
}

TPoint TWinControl::GetClientOrigin() {
    if (handle)
        if (TWndBridge* b = BridgeOf(handle)) {
            // The result is in screen coordinates: the client offset is mapped to global
            // coordinates.
            QPoint g = handle->mapToGlobal(b->clientOffset());
            return TPoint{g.x(), g.y()};
        }
    // Without a window, left and top are added up along the parent chain, with no borders counted.
    if (parent) {
        TPoint p = parent->GetClientOrigin();
        return TPoint{p.X + left, p.Y + top};
    }
    return TPoint{left, top};
}

void TWinControl::SetVisible(bool Value) {
    if (visible == Value) return;
    TControl::SetVisible(Value);
    UpdateShowing();
}

void TWinControl::UpdateShowing() {
    if (!parent) return;
    // A visible control gets its window the first time it is shown, but only once its parent has a
    // window.
    if (visible && !handle && parent->handle) CreateHandle();
    if (handle) handle->setVisible(visible);
    // When the control is hidden, focus moves off it if the form's active control is this control
    // or lies inside it.
    if (!visible)
        if (TCustomForm* f = GetParentForm(this))
            if (f->GetActiveControl() && ContainsControl(f->GetActiveControl()))
                f->DefocusControl(this, false);
}

bool TWinControl::IsShowing() {
    // A control with a parent shows only if it and every ancestor are visible; a root control
    // shows only if its widget really is visible.
    if (!visible) return false;
    if (!parent) return handle && handle->isVisible();
    return parent->IsShowing();
}

void TWinControl::SetEnabled(bool Value) {
    if (enabled == Value) return;
    TControl::SetEnabled(Value);
}

void TWinControl::Invalidate() {
    if (handle) InvalidateRect(handle, nullptr, true);
}

void TWinControl::Update() {
    if (handle) UpdateWindow(handle);
}

void TWinControl::Repaint() {
    Invalidate();
    Update();
}

QString TWinControl::GetTextBuf() {
    return text;
}

void TWinControl::SetTextBuf(const QString& Value) {
    text = Value;
    // Only a window of its own shows the text, as its title.
    if (handle && handle->isWindow()) handle->setWindowTitle(Value);
}

// ---- painting ----

void TWinControl::PaintWindow(TCanvas* DC) {}

void TWinControl::PaintControls(TCanvas* DC, TControl* First) {
    // Painting starts at First; if First is not a child, every child is painted.
    auto it = controls.begin();
    if (First) {
        it = std::find(controls.begin(), controls.end(), First);
        if (it == controls.end()) it = controls.begin();
    }
    for (; it != controls.end(); ++it) {
        TControl* c = *it;
        // Windowed children paint themselves, so only visible graphic children whose rect meets
        // the clip region are painted here.
        if (c->IsWindowed() || !c->visible) continue;
        TRect r = c->GetBoundsRect();
        if (!DC->RectVisible(r)) continue;
        int saved = DC->SaveDC();
        // The origin is moved to the child's corner and clipping is limited to the child's size,
        // so the child paints at 0,0, and RestoreDC undoes both.
        DC->MoveWindowOrg(-c->left, -c->top);
        DC->IntersectClipRect(TRect{0, 0, c->width, c->height});
        c->Perform(WM_PAINT, WPARAM(DC), 0);
        DC->RestoreDC(saved);
    }
}

void TWinControl::PaintHandler(TMessage& Message) {
    // The canvas comes from WParam when a caller supplies one, as PaintTo does; otherwise it is
    // the bridge's canvas for the paint in progress. Without either, nothing is painted.
    TCanvas* dc = reinterpret_cast<TCanvas*>(Message.WParam);
    if (!dc)
        if (TWndBridge* b = BridgeOf(handle)) dc = b->paintCanvas;
    if (!dc) return;
    bool anyOpaque = false;
    for (TControl* c : controls)
        if (!c->IsWindowed() && c->visible && c->GetOpaque()) anyOpaque = true;
    // The rects of opaque graphic children are cut out of the clip region, so the window's own
    // painting does not draw where those children will cover it.
    if (anyOpaque) {
        int s = dc->SaveDC();
        for (TControl* c : controls)
            if (!c->IsWindowed() && c->visible && c->GetOpaque())
                dc->ExcludeClipRect(c->GetBoundsRect());
        PaintWindow(dc);
        dc->RestoreDC(s);
    } else {
        PaintWindow(dc);
    }
    // Graphic children are painted after the window itself and on top of it.
    PaintControls(dc, nullptr);
}

void TWinControl::WMPaint(TMessage& Message) {
    PaintHandler(Message);
}

void TWinControl::WMEraseBkgnd(TMessage& Message) {
    auto* dc = reinterpret_cast<TCanvas*>(Message.WParam);
    // The client rect is filled with the control's colour, and Result 1 reports the background as
    // erased even when there was no canvas.
    if (dc) {
        int s = dc->SaveDC();
        dc->GetBrush()->SetStyle(bsSolid);
        dc->GetBrush()->SetColor(color);
        dc->FillRect(GetClientRect());
        dc->RestoreDC(s);
    }
    Message.Result = 1;
}

void TWinControl::PaintTo(TCanvas* Canvas, int X, int Y) {
    // csPaintCopy is set while the control paints itself into a foreign canvas, and the erase and
    // paint messages reach it through WindowProc with that canvas.
    controlState.Include(csPaintCopy);
    int s = Canvas->SaveDC();
    Canvas->MoveWindowOrg(-X, -Y);
    Canvas->IntersectClipRect(TRect{0, 0, width, height});
    TMessage e{WM_ERASEBKGND, WPARAM(Canvas), 0, 0};
    WindowProc(e);
    TMessage p{WM_PAINT, WPARAM(Canvas), 0, 0};
    WindowProc(p);
    // Graphic children are painted by the WM_PAINT above; windowed children are painted here
    // recursively at their own positions.
    for (TControl* c : controls)
        if (c->IsWindowed() && c->visible)
            static_cast<TWinControl*>(c)->PaintTo(Canvas, c->left, c->top);
    Canvas->RestoreDC(s);
    controlState.Exclude(csPaintCopy);
}

// ---- focus ----

bool TWinControl::CanFocus() {
    // Every control from this one up to the form, but not the form itself, must be visible and
    // enabled; a control without a parent form cannot take focus.
    TCustomForm* form = GetParentForm(this);
    if (!form) return false;
    for (TControl* c = this; c && c != form; c = c->parent)
        if (!(c->visible && c->enabled)) return false;
    return true;
}

void TWinControl::SetFocus() {
    // Inside a form, focus goes through the form. A control embedded in an outside window takes
    // native focus. Any other case is left to ValidParentForm.
    if (TCustomForm* f = GetParentForm(this))
        f->FocusControl(this);
    else if (parentWindow)
        ::SetFocus(GetHandle());
    else
        ValidParentForm(this);
}

bool TWinControl::Focused() {
    // This is false when there is no window, so reading it never creates one.
    return handle && ::GetFocus() == handle;
}

void TWinControl::SetTabStop(bool Value) {
    if (tabStop == Value) return;
    tabStop = Value;
    Perform(CM_TABSTOPCHANGED, 0, 0);
}

int TWinControl::GetTabOrder() {
    // The result is the position in the parent's tabList, or -1 when there is no parent or the
    // control is not windowed.
    if (!parent) return -1;
    auto& v = parent->tabList;
    auto it = std::find(v.begin(), v.end(), this);
    return it == v.end() ? -1 : int(it - v.begin());
}

void TWinControl::SetTabOrder(int Value) {
    if (!parent) return;
    auto& v = parent->tabList;
    auto it = std::find(v.begin(), v.end(), this);
    // A value out of range puts the control last: with three siblings and Value 10, the list has 2
    // entries after the erase, so the control is inserted at index 2.
    if (it == v.end()) return;
    v.erase(it);
    if (Value < 0 || Value > int(v.size())) Value = int(v.size());
    v.insert(v.begin() + Value, this);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
    // The order is depth first, each control before its own children, and the list is appended to
    // without being cleared.
    for (TWinControl* c : tabList) {
        List.push_back(c);
        c->GetTabOrderList(List);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward,
                                          bool CheckTabStop, bool CheckParent) {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty()) return nullptr;
    int n = int(list.size());
    auto found = std::find(list.begin(), list.end(), CurControl);
    // The search runs in a circle from CurControl. An unknown CurControl starts at the end going
    // forward or at 0 going back, so the first step reaches the first or the last control. The
    // start itself is checked last, so CurControl comes back when nothing else qualifies.
    int start = found == list.end() ? (GoForward ? n - 1 : 0) : int(found - list.begin());
    int i = start;
    do {
        if (GoForward) {
            if (++i == n) i = 0;
        } else {
            if (i == 0) i = n;
            --i;
        }
        TWinControl* c = list[size_t(i)];
        // CheckParent limits the result to direct children of this control.
        if (c->CanFocus() && (!CheckTabStop || c->tabStop) && (!CheckParent || c->parent == this))
            return c;
    } while (i != start);
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
    // Tab moves check tab stops across the whole tree; other moves ignore tab stops but stay among
    // direct children.
    TWinControl* c = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop);
    if (!c) return;
    // the control learns it is entered by Tab, and from which side
    if (CheckTabStop && c != CurControl) c->Perform(CM_TABENTER, GoForward ? 1 : 0, 0);
    c->SetFocus();
}

void TabOutOf(TWinControl* Control, bool GoForward, bool CtrlHeld) {
    TCustomForm* form = GetParentForm(Control);
    if (!form) return;
    // Ctrl+Tab is first offered to the form's controls as a dialog key; if one takes it, focus
    // does not move.
    if (CtrlHeld) {
        TMessage m{CM_DIALOGKEY, VK_TAB, 0, 0};
        form->Broadcast(m);
        if (m.Result != 0) return;
    }
    // from the control itself, not from a part of it that has the focus (a grid's editor)
    form->SelectNext(Control, GoForward, true);
}

void TWinControl::SelectFirst() {
    TCustomForm* form = GetParentForm(this);
    if (!form) return;
    // The first focusable tab stop is chosen, and when there is none, the first focusable control.
    TWinControl* c = FindNextControl(nullptr, true, true, false);
    if (!c) c = FindNextControl(nullptr, true, false, false);
    if (c) c->SetFocus();
}

// ---- messages ----

void TWinControl::WndProc(TMessage& Message) {
    UINT msg = Message.Msg;
    // Only mouse button and move messages are checked here; the wheel and later messages fall
    // through.
    if (msg >= WM_MOUSEFIRST && msg < WM_MOUSEWHEEL) {
        // While a drag runs, moves update the drag and a left button release ends it without
        // reaching the control.
        if (DragActive()) {
            if (msg == WM_MOUSEMOVE)
                DragMouseMove(TrackedCursorPos());
            else if (msg == WM_LBUTTONUP) {
                DragMouseUp();
                return;
            }
        }
        // A message taken by a graphic child ends here; when the child left Result at 0, the
        // bridge is told that default handling was reached.
        if (IsControlMouseMsg(Message)) {
            if (Message.Result == 0 && handle) MarkDefaultReached(handle, Message);
            return;
        }
    }
    TControl::WndProc(Message);
}

bool TWinControl::IsControlMouseMsg(TMessage& Message) {
    TControl* control = nullptr;
    // While this window has the capture, the capture control gets the message only when it is a
    // direct child of this control other than itself; otherwise the child under the pointer gets
    // it.
    if (handle && ::GetCapture() == handle) {
        TControl* cc = GetCaptureControl();
        if (cc && cc != this && cc->parent == this) control = cc;
    } else {
        control = ControlAtPos(SmallPointToPoint(Message.LParam), false);
    }
    if (!control) return false;
    // The point is made relative to the child: a point at (50,30) over a child at (40,20) arrives
    // as (10,10).
    TPoint p = SmallPointToPoint(Message.LParam);
    p.X -= control->left;
    p.Y -= control->top;
    Message.Result = control->Perform(Message.Msg, Message.WParam, PointToLParam(p));
    return true;
}

void TWinControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_PAINT:
        WMPaint(Message);
        return;
    case WM_ERASEBKGND:
        WMEraseBkgnd(Message);
        return;
    case WM_SIZE:
        WMSize(Message);
        return;
    case WM_MOVE:
        WMMove(Message);
        return;
    case WM_SETFOCUS:
        WMSetFocus(Message);
        return;
    case WM_KILLFOCUS:
        WMKillFocus(Message);
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
        WMKey(Message);
        return;
    case WM_CHAR:
        WMChar(Message);
        return;
    case WM_SYSCOMMAND:
        WMSysCommand(Message);
        return;
    case WM_SETCURSOR:
        WMSetCursor(Message);
        return;
    case WM_NCHITTEST:
        WMNCHitTest(Message);
        return;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN:
        CNKeyDown(Message);
        return;
    case CN_CHAR:
        CNChar(Message);
        return;
    case CN_KEYUP:
    case CN_BASE + WM_SYSKEYUP:
    case CN_SYSCHAR:
        // These notifications are reported as not handled (Result 0).
        Message.Result = 0;
        return;
    case CM_DIALOGKEY:
        CMDialogKey(Message);
        return;
    case CM_DIALOGCHAR:
        CMDialogChar(Message);
        return;
    case CM_ENTER:
        DoEnter();
        return;
    case CM_EXIT:
        DoExit();
        return;
    case CM_ENABLEDCHANGED:
        CMEnabledChanged(Message);
        return;
    case CM_VISIBLECHANGED:
        CMVisibleChanged(Message);
        return;
    case CM_FONTCHANGED:
        CMFontChanged(Message);
        return;
    case CM_COLORCHANGED:
        CMColorChanged(Message);
        return;
    case CM_SHOWHINTCHANGED:
        NotifyControls(CM_PARENTSHOWHINTCHANGED);
        return;
    case CM_CTL3DCHANGED:
        NotifyControls(CM_PARENTCTL3DCHANGED);
        return;
    case CM_RECREATEWND:
        CMRecreateWnd(Message);
        return;
    case CM_SHOWINGCHANGED:
        CMShowingChanged(Message);
        return;
    case CM_TEXTCHANGED:
        Invalidate();
        // A text change repaints the control and then goes to the default handling.
        DefaultHandler(Message);
        return;
    case CM_FOCUSCHANGED:
        // every control of the form hears which control got the focus
        Broadcast(Message);
        return;
    default:
        TControl::Dispatch(Message);
        return;
    }
}

void TWinControl::DefaultHandler(TMessage& Message) {
    // The bridge is told that default handling was reached before any case runs.
    if (handle) MarkDefaultReached(handle, Message);
    switch (Message.Msg) {
    case WM_CONTEXTMENU:
        // A context-menu request goes up to the parent's window, and its answer is returned.
        if (parent && parent->handle)
            Message.Result =
                SendMessage(parent->handle, WM_CONTEXTMENU, Message.WParam, Message.LParam);
        return;
    case WM_MOUSEACTIVATE:
        Message.Result = MA_ACTIVATE;
        return;
    case WM_NCHITTEST:
        Message.Result = HTCLIENT;
        return;
    case WM_GETDLGCODE:
        Message.Result = 0;
        return;
    case WM_SYSCHAR:
        // A character typed with Alt is no text: it asks for the accelerator of that letter.
        Message.Result = Perform(WM_SYSCOMMAND, SC_KEYMENU, LPARAM(WORD(Message.WParam)));
        return;
    case WM_SETTEXT:
        TControl::DefaultHandler(Message);
        if (handle && handle->isWindow()) handle->setWindowTitle(text);
        return;
    case WM_SETCURSOR:
        // Own widgets drop their Qt cursor, so the cursor of the parent or the default shows;
        // native widgets keep their own.
        if (handle && BridgeOf(handle) && !BridgeOf(handle)->native) handle->unsetCursor();
        return;
    default:
        TControl::DefaultHandler(Message);
        return;
    }
}

void TWinControl::WMSize(TMessage& Message) {
    // The widget has already changed size, so the new geometry is read back, and the children are
    // aligned again even when the outer size stayed the same.
    UpdateBounds();
    // a scroll bar coming or going changes the client area only
    Realign();
    DefaultHandler(Message);
}

void TWinControl::WMMove(TMessage& Message) {
    UpdateBounds();
    DefaultHandler(Message);
}

void TWinControl::WMSetFocus(TMessage& Message) {
    // The form can refuse the focus change; then the default handling is skipped.
    if (TCustomForm* f = GetParentForm(this))
        if (!f->SetFocusedControl(this)) return;
    DefaultHandler(Message);
}

void TWinControl::WMKillFocus(TMessage& Message) {
    DefaultHandler(Message);
}

void TWinControl::WMKey(TMessage& Message) {
    bool down = Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN;
    // Down messages go through DoKeyDown and up messages through DoKeyUp. A key they report as
    // taken goes no further.
    if (down ? DoKeyDown(Message) : DoKeyUp(Message)) return;
    DefaultHandler(Message);
}

void TWinControl::WMChar(TMessage& Message) {
    if (DoKeyPress(Message)) return;
    DefaultHandler(Message);
}

void TWinControl::WMSysCommand(TMessage& Message) {
    // The low four bits of the command are masked off before the comparison.
    if ((Message.WParam & 0xFFF0) == SC_KEYMENU) {
        const QChar key(char16_t(WORD(Message.LParam)));
        TCustomForm* form = GetParentForm(this);
        // Space and '-', and any key pressed while a mouse capture is held, go straight to the
        // default handling.
        if (form && key != u' ' && key != u'-' && !GetCapture()) {
            // The letter as typed, then the letter of the same key in the other layout, so
            // "&Зберегти" answers Alt+P under the US layout too; what an MDI child does not
            // answer goes to its frame, whose menu bar holds the menus.
            Message.Result = 1;
            const QChar other = OtherLayoutChar(key);
            // (sent as typed with Alt: a menu bar answers its letters only so)
            for (TCustomForm* f = form; f; f = f->MDIParentForm()) {
                if (f->Perform(CM_DIALOGCHAR, key.unicode(), KF_ALTDOWN_BIT) != 0) return;
                if (!other.isNull() &&
                    f->Perform(CM_DIALOGCHAR, other.unicode(), KF_ALTDOWN_BIT) != 0)
                    return;
            }
            Message.Result = 0;
        }
    }
    DefaultHandler(Message);
}

bool TWinControl::DoKeyDown(TMessage& Message) {
    TCustomForm* form = GetParentForm(this);
    // A form with key preview sees the key before the control does, except when the control is the
    // form itself.
    if (form && form != static_cast<TControl*>(this) && form->GetKeyPreview() &&
        form->DoKeyDown(Message))
        return true;
    WORD key = WORD(Message.WParam);
    TShiftState shift = KeyDataToShiftState(Message.LParam);
    if (!controlStyle.Contains(csNoStdEvents)) {
        KeyDown(key, shift);
        // A KeyDown handler may change the key; the changed key is written back, and 0 means it
        // was consumed.
        Message.WParam = key;
        if (key == 0) return true;
    }
    return false;
}

bool TWinControl::DoKeyUp(TMessage& Message) {
    TCustomForm* form = GetParentForm(this);
    if (form && form != static_cast<TControl*>(this) && form->GetKeyPreview() &&
        form->DoKeyUp(Message))
        return true;
    WORD key = WORD(Message.WParam);
    TShiftState shift = KeyDataToShiftState(Message.LParam);
    if (!controlStyle.Contains(csNoStdEvents)) {
        KeyUp(key, shift);
        // As in DoKeyDown, a key changed by the handler is written back, and 0 stops it.
        Message.WParam = key;
        if (key == 0) return true;
    }
    return false;
}

bool TWinControl::DoKeyPress(TMessage& Message) {
    TCustomForm* form = GetParentForm(this);
    if (form && form != static_cast<TControl*>(this) && form->GetKeyPreview() &&
        form->DoKeyPress(Message))
        return true;
    if (!controlStyle.Contains(csNoStdEvents)) {
        QChar ch(char16_t(Message.WParam));
        KeyPress(ch);
        // A character set to 0 by KeyPress is consumed; any other change is passed on in WParam.
        Message.WParam = ch.unicode();
        if (ch.unicode() == 0) return true;
    }
    return false;
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(WORD& Key, TShiftState Shift) {
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(QChar& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}

void TWinControl::CNKeyDown(TMessage& Message) {
    // Result 1 means handled; the form's shortcuts get the key first.
    Message.Result = 1;
    // menus and shortcuts of the form
    if (TCustomForm* form = GetParentForm(this))
        if (form->IsShortCut(Message)) return;
    LRESULT mask = 0;
    switch (WORD(Message.WParam)) {
    case VK_TAB:
        mask = DLGC_WANTTAB;
        break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        mask = DLGC_WANTARROWS;
        break;
    case VK_RETURN:
    case VK_EXECUTE:
    case VK_ESCAPE:
    case VK_CANCEL:
        mask = DLGC_WANTALLKEYS;
        break;
    case VK_PRIOR:
    case VK_NEXT:
        // Ctrl+Page Up and Ctrl+Page Down turn the pages of the page control around
        if (GetKeyState(VK_CONTROL) < 0) mask = DLGC_WANTALLKEYS;
        break;
    default:
        break;
    }
    // A navigation key goes to the form as CM_DIALOGKEY only when the control wants it neither
    // through CM_WANTSPECIALKEY nor through the matching bit of its WM_GETDLGCODE answer.
    if (mask != 0 && Perform(CM_WANTSPECIALKEY, Message.WParam, Message.LParam) == 0 &&
        (Perform(WM_GETDLGCODE, 0, 0) & mask) == 0) {
        TCustomForm* form = GetParentForm(this);
        if (form && form->Perform(CM_DIALOGKEY, Message.WParam, Message.LParam) != 0) return;
    }
    // Result 0 reports the key as not taken here.
    Message.Result = 0;
}

void TWinControl::CNChar(TMessage& Message) {
    Message.Result = 1;
    // A control that does not ask for characters lets the form try them first as dialog
    // characters.
    if ((Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) == 0) {
        TCustomForm* form = GetParentForm(this);
        if (form && form->Perform(CM_DIALOGCHAR, Message.WParam, Message.LParam) != 0) return;
    }
    Message.Result = 0;
}

void TWinControl::CMDialogKey(TMessage& Message) {
    Broadcast(Message);
}
void TWinControl::CMDialogChar(TMessage& Message) {
    Broadcast(Message);
}

void TWinControl::CMEnabledChanged(TMessage& Message) {
    // When a control is disabled and holds the form's active control, focus is moved off it. A
    // child widget then follows the enabled flag.
    if (!enabled && parent)
        if (TCustomForm* f = GetParentForm(this))
            if (f->GetActiveControl() && ContainsControl(f->GetActiveControl()))
                f->DefocusControl(this, false);
    if (handle && (createdParams.Style & WS_CHILD)) handle->setEnabled(enabled);
    Invalidate();
}

void TWinControl::CMVisibleChanged(TMessage& Message) {}

void TWinControl::CMShowingChanged(TMessage& Message) {}

void TWinControl::CMFontChanged(TMessage& Message) {
    // The native font and palette are updated first, then the control is repainted and the
    // children are told that the parent's font changed.
    applyNativeLook();
    Invalidate();
    NotifyControls(CM_PARENTFONTCHANGED);
    DefaultHandler(Message);
}

void TWinControl::CMColorChanged(TMessage& Message) {
    // Same order as for a font change, for the colour.
    applyNativeLook();
    Invalidate();
    NotifyControls(CM_PARENTCOLORCHANGED);
    DefaultHandler(Message);
}

void TWinControl::CMRecreateWnd(TMessage& Message) {
    RecreateWnd();
}

void TWinControl::WMSetCursor(TMessage& Message) {
    TWMSetCursor m(Message);
    // Only the client area of this window is handled here; a non-default Screen cursor overrides
    // everything else.
    if (handle && m.CursorWnd() == handle && m.HitTest() == HTCLIENT) {
        TCursor cur = Screen->GetCursor();
        if (cur == crDefault) {
            TPoint p = ScreenToClient(Mouse->GetCursorPos());
            // Without a Screen cursor, the graphic child under the pointer chooses, then the
            // control's own cursor; crDefault falls through to DefaultHandler.
            if (TControl* c = ControlAtPos(p, false)) cur = c->GetCursor();
            if (cur == crDefault) cur = cursor;
        }
        if (cur != crDefault) {
            handle->setCursor(Screen->GetCursors(cur));
            Message.Result = 1;
            return;
        }
    }
    DefaultHandler(Message);
}

void TWinControl::WMNCHitTest(TMessage& Message) {
    DefaultHandler(Message);
}

void TWinControl::Loaded() {
    TControl::Loaded();
    // A realign held back during loading, or any children at all, make a layout pass once loading
    // is done.
    if (realignPending || !controls.empty()) Realign();
}

void TWinControl::SetParent(TWinControl* AParent) {
    if (parent == AParent) return;
    // Leaving the parent destroys the window; a new parent makes it again when it has one.
    TControl::SetParent(AParent);
}
