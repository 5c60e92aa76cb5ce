// Window functions: window procedures, showing, placing, invalidating and mapping windows,
// focus and capture, and the utility windows of AllocateHWnd.
#include "Controls.h"
#include "UiInternal.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>

namespace {
// The window that holds the focus as tracked here; it is believed only while focusGuard still
// points at a live widget, so a destroyed widget reads as no focus instead of a dangling pointer.
HWND focusWnd = nullptr;
// The capture window, trusted only while captureGuard (a QPointer, nulled when its widget is
// destroyed) is non-null.
HWND captureWnd = nullptr;
QPointer<QWidget> focusGuard;
QPointer<QWidget> captureGuard;
// A non-windowed control that holds the capture through its parent's window; GetCaptureControl
// hands it out only while that parent is still the capture window.
TControl* captureControl = nullptr;
} // namespace

// ---- window procedures ----------------------------------------------------------------------

TWndProc MakeWndProc(TWndProcFunc F) {
    // The procedure lives in a shared_ptr so SendMessage can hold its own reference while the
    // bridge's procedure is replaced during the call.
    return std::make_shared<TWndProcFunc>(std::move(F));
}

TWndProc GetWindowProc(HWND Wnd) {
    TWndBridge* b = BridgeOf(Wnd);
    return b ? b->proc : nullptr;
}

// Returns the previous procedure so a subclassing caller can chain to it through CallWindowProc;
// returns null and drops Proc when Wnd has no bridge.
TWndProc SetWindowProc(HWND Wnd, TWndProc Proc) {
    TWndBridge* b = BridgeOf(Wnd);
    if (!b) return nullptr;
    TWndProc old = b->proc;
    b->proc = std::move(Proc);
    return old;
}

LRESULT CallWindowProc(const TWndProc& Proc, HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    // An empty shared_ptr or an empty std::function both give 0 instead of a call on nothing.
    if (!Proc || !*Proc) return 0;
    return (*Proc)(Wnd, Msg, WParam, LParam);
}

// Synchronous: the message runs through the bridge's current procedure before this returns; a
// window without a bridge answers 0.
LRESULT SendMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    TWndBridge* b = BridgeOf(Wnd);
    if (!b) return 0;
    TWndProc p = b->proc; // keep it alive while it runs
    return CallWindowProc(p, Wnd, Msg, WParam, LParam);
}

// ---- window functions ------------------------------------------------------------------------

bool IsWindow(HWND Wnd) {
    return BridgeOf(Wnd) != nullptr;
}
bool IsWindowVisible(HWND Wnd) {
    return IsWindow(Wnd) && Wnd->isVisible();
}
bool IsWindowEnabled(HWND Wnd) {
    return IsWindow(Wnd) && Wnd->isEnabled();
}

bool EnableWindow(HWND Wnd, bool Enable) {
    if (!IsWindow(Wnd)) return false;
    // The result is whether the window was disabled before the call; enabling a disabled window
    // returns true. WM_ENABLE goes out after setEnabled, so its handler sees the new state.
    bool was = !Wnd->isEnabled();
    Wnd->setEnabled(Enable);
    SendMessage(Wnd, WM_ENABLE, Enable ? 1 : 0, 0);
    return was;
}

// Returns the visibility before the call; any command other than the five handled here shows the
// window in its current state.
bool ShowWindow(HWND Wnd, int CmdShow) {
    if (!IsWindow(Wnd)) return false;
    bool was = Wnd->isVisible();
    switch (CmdShow) {
    case SW_HIDE:
        Wnd->hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        Wnd->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        Wnd->showMaximized();
        break;
    case SW_RESTORE:
        Wnd->showNormal();
        break;
    default:
        Wnd->show();
        break;
    }
    return was;
}

bool SetWindowPos(HWND Wnd, HWND InsertAfter, int X, int Y, int CX, int CY, UINT Flags) {
    if (!IsWindow(Wnd)) return false;
    TWinControl* c = FindControl(Wnd);
    // A window that belongs to a control is moved through SetBounds so the control's own bounds
    // stay in step. The dimension named by SWP_NOMOVE or SWP_NOSIZE is taken from the control; for
    // example, SWP_NOMOVE with CX 200 and CY 50 keeps left and top and sets the size to 200 x 50.
    // With both flags set, nothing is moved.
    if (c && !(Flags & SWP_NOMOVE && Flags & SWP_NOSIZE)) {
        int l = (Flags & SWP_NOMOVE) ? c->GetLeft() : X;
        int t = (Flags & SWP_NOMOVE) ? c->GetTop() : Y;
        int w = (Flags & SWP_NOSIZE) ? c->GetWidth() : CX;
        int h = (Flags & SWP_NOSIZE) ? c->GetHeight() : CY;
        c->SetBounds(l, t, w, h);
    } else if (!c) {
        if (!(Flags & SWP_NOMOVE)) Wnd->move(X, Y);
        if (!(Flags & SWP_NOSIZE)) Wnd->resize(CX, CY);
    }
    // Only a null InsertAfter changes the stacking, by raising the window; any other value leaves
    // the order as it is.
    if (!(Flags & SWP_NOZORDER) && InsertAfter == nullptr) RaiseWindow(Wnd);
    if (Flags & SWP_SHOWWINDOW) Wnd->show();
    if (Flags & SWP_HIDEWINDOW) Wnd->hide();
    return true;
}

// Child widgets are always raised; only top-level windows on the offscreen platform are skipped.
void RaiseWindow(QWidget* W) {
    if (!W) return;
    // the offscreen platform has no stacking (and says so on every call)
    if (W->isWindow() && QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    W->raise();
}

HWND GetParent(HWND Wnd) {
    if (!IsWindow(Wnd)) return nullptr;
    // Qt widgets without a bridge in between are passed over, so the result is the nearest
    // ancestor that is a window in this API's sense.
    for (QWidget* p = Wnd->parentWidget(); p; p = p->parentWidget())
        if (BridgeOf(p)) return p;
    return nullptr;
}

bool InvalidateRect(HWND Wnd, const TRect* Rect, bool Erase) {
    TWndBridge* b = BridgeOf(Wnd);
    if (!b) return false;
    // Rect is in client coordinates: it is shifted by clientOffset into widget coordinates and
    // clipped to the client area. A null Rect then takes the whole widget rect, not just the
    // client area. The region builds up in b->invalid until UpdateWindow or a paint takes it.
    QRect r = b->clientArea();
    if (Rect)
        r = QRect(Rect->Left, Rect->Top, Rect->Width(), Rect->Height())
                .translated(b->clientOffset())
                .intersected(b->clientArea());
    if (!Rect) r = Wnd->rect();
    b->invalid += r;
    Wnd->update(r);
    return true;
}

bool ValidateRect(HWND Wnd, const TRect* Rect) {
    TWndBridge* b = BridgeOf(Wnd);
    if (!b) return false;
    QRect r = Rect ? QRect(Rect->Left, Rect->Top, Rect->Width(), Rect->Height())
                         .translated(b->clientOffset())
                   : Wnd->rect();
    // The validated part of the pending region moves into b->flush before it is taken out of
    // invalid, so it is not lost from flush.
    b->flush += b->invalid.intersected(r);
    b->invalid -= r;
    return true;
}

bool UpdateWindow(HWND Wnd) {
    TWndBridge* b = BridgeOf(Wnd);
    if (!b) return false;
    // Paints the pending region at once; a hidden window keeps its region for later.
    if (!b->invalid.isEmpty() && Wnd->isVisible()) Wnd->repaint(b->invalid);
    return true;
}

bool ScrollWindow(HWND Wnd, int DX, int DY, const TRect* Rect, const TRect* ClipRect) {
    TWndBridge* b = BridgeOf(Wnd);
    if (!b) return false;
    FreeOutsideCanvases(Wnd);
    b->ensureBacking();
    QRect area = b->clientArea();
    QRect r = Rect ? QRect(Rect->Left, Rect->Top, Rect->Width(), Rect->Height())
                         .translated(b->clientOffset())
                   : area;
    if (ClipRect)
        r = r.intersected(
            QRect(ClipRect->Left, ClipRect->Top, ClipRect->Width(), ClipRect->Height())
                .translated(b->clientOffset()));
    r = r.intersected(area);
    // Move the pixels that stay visible; what is uncovered is painted again.
    QRect src = r.translated(-DX, -DY).intersected(r);
    b->fillBacking(src);
    QImage part = b->backing.copy(src);
    {
        QPainter p(&b->backing);
        p.drawImage(src.topLeft() + QPoint(DX, DY), part);
    }
    QRegion uncovered = QRegion(r) - QRegion(src.translated(DX, DY));
    // parts waiting to be painted move with the contents
    QRegion oldInvalid = b->invalid;
    // Pending parts inside r move with the pixels and are clipped back to r; pending parts outside
    // r stay where they were.
    QRegion moved = (oldInvalid & r).translated(DX, DY) & r;
    b->invalid = (oldInvalid - r) + moved + uncovered;
    // The whole scrolled rectangle is flushed and updated, not only the uncovered strip.
    b->flush += r;
    Wnd->update(r);
    return true;
}

bool GetClientRect(HWND Wnd, TRect& Rect) {
    TWndBridge* b = BridgeOf(Wnd);
    if (!b) return false;
    QRect c = b->clientArea();
    // Always origin-based: only the client area's size is kept.
    Rect = TRect{0, 0, c.width(), c.height()};
    return true;
}

bool GetWindowRect(HWND Wnd, TRect& Rect) {
    if (!IsWindow(Wnd)) return false;
    QPoint p = Wnd->mapToGlobal(QPoint(0, 0));
    // Screen coordinates of the whole widget, non-client part included.
    Rect = TRect{p.x(), p.y(), p.x() + Wnd->width(), p.y() + Wnd->height()};
    return true;
}

bool ClientToScreen(HWND Wnd, TPoint& Point) {
    TWndBridge* b = BridgeOf(Wnd);
    if (!b) return false;
    // Client coordinates are offset by clientOffset before mapping; with offset (2,2), client
    // point (0,0) is widget point (2,2).
    QPoint p = Wnd->mapToGlobal(QPoint(Point.X, Point.Y) + b->clientOffset());
    Point = TPoint{p.x(), p.y()};
    return true;
}

bool ScreenToClient(HWND Wnd, TPoint& Point) {
    TWndBridge* b = BridgeOf(Wnd);
    if (!b) return false;
    // The inverse of ClientToScreen: the widget point is reduced by clientOffset.
    QPoint p = Wnd->mapFromGlobal(QPoint(Point.X, Point.Y)) - b->clientOffset();
    Point = TPoint{p.x(), p.y()};
    return true;
}

HWND WindowFromPoint(const TPoint& ScreenPoint) {
    QWidget* w = QApplication::widgetAt(QPoint(ScreenPoint.X, ScreenPoint.Y));
    // Climbs from the widget under the point to the first ancestor with a bridge; null when none
    // has one.
    for (; w; w = w->parentWidget())
        if (BridgeOf(w)) return w;
    return nullptr;
}

// ---- focus and capture -------------------------------------------------------------------------

HWND GetFocus() {
    // Null once the focused widget has been destroyed, even though focusWnd still holds the old
    // pointer.
    return focusGuard ? focusWnd : nullptr;
}

HWND SetFocus(HWND Wnd) {
    HWND old = GetFocus();
    // A non-null Wnd that is not a window changes nothing; a null Wnd clears the focus.
    if (Wnd && !IsWindow(Wnd)) return old;
    if (old == Wnd) return old;
    focusWnd = Wnd;
    focusGuard = Wnd;
    if (old)
        if (TWndBridge* b = BridgeOf(old)) b->send(WM_KILLFOCUS, WPARAM(Wnd), 0);
    // The WM_KILLFOCUS handler may have moved the focus again through SetFocus; in that case Wnd
    // gets neither Qt focus nor WM_SETFOCUS.
    if (Wnd && focusWnd == Wnd) {
        // Qt focus is only asked for a visible widget that lacks it, so the message pair stays
        // independent of Qt's own focus state.
        if (Wnd->window() && Wnd->isVisible() && !Wnd->hasFocus())
            Wnd->setFocus(Qt::OtherFocusReason);
        if (TWndBridge* b = BridgeOf(Wnd)) b->send(WM_SETFOCUS, WPARAM(old), 0);
    }
    return old;
}

HWND GetActiveWindow() {
    HWND f = GetFocus();
    if (!f) return nullptr;
    QWidget* w = f->window();
    // The top-level window of the focused one, and only if that top level has a bridge.
    return IsWindow(w) ? w : nullptr;
}

HWND GetCapture() {
    return captureGuard ? captureWnd : nullptr;
}

HWND SetCapture(HWND Wnd) {
    HWND old = GetCapture();
    if (old == Wnd) return old;
    captureWnd = Wnd;
    captureGuard = Wnd;
    // The window losing the capture is told after the new one is recorded, with the new window in
    // lParam.
    if (old) SendMessage(old, WM_CAPTURECHANGED, 0, LPARAM(Wnd));
    return old;
}

bool ReleaseCapture() {
    HWND old = GetCapture();
    captureWnd = nullptr;
    captureGuard = nullptr;
    // Unlike SetCapture, the former capture window gets 0 in lParam. Always returns true, even
    // when nothing held the capture.
    if (old) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return true;
}

void CancelCapture() {
    if (HWND cap = GetCapture()) {
        // WM_CANCELMODE reaches the capture window while it still holds the capture; release
        // follows.
        SendMessage(cap, WM_CANCELMODE, 0, 0);
        ReleaseCapture();
    }
}

TControl* GetCaptureControl() {
    TWinControl* w = FindControl(GetCapture());
    // The stored non-windowed control wins only while its parent is the capture window; otherwise
    // the windowed control is returned, which is null when there is no capture.
    if (w && captureControl && captureControl->GetParent() == w) return captureControl;
    if (!w) captureControl = nullptr;
    return w;
}

void SetCaptureControl(TControl* Control) {
    ReleaseCapture();
    captureControl = nullptr;
    if (!Control) return;
    // A non-windowed control captures through its parent's handle and is remembered; one without a
    // parent ends with no capture at all.
    if (!Control->IsWindowed()) {
        if (!Control->GetParent()) return;
        captureControl = Control;
        Control = Control->GetParent();
    }
    SetCapture(static_cast<TWinControl*>(Control)->GetHandle());
}

void ForgetControl(TControl* Control) {
    // Drops the stored non-windowed capture control when it is this one, so GetCaptureControl
    // cannot return it afterwards.
    if (captureControl == Control) captureControl = nullptr;
}

// ---- utility windows
// -------------------------------------------------------------------------------

HWND AllocateHWnd(TWndMethod Method) {
    // A hidden tool widget that is never shown on screen; its bridge has no control, and every
    // message becomes a TMessage for Method, whose Result is SendMessage's return value.
    auto* w = new QWidget(nullptr, Qt::Tool);
    w->setAttribute(Qt::WA_DontShowOnScreen);
    auto* b = new TWndBridge(w, nullptr);
    b->method = std::move(Method);
    TWndBridge* raw = b;
    // The lambda keeps the raw bridge pointer, which stays valid until DestroyWindowNow deletes
    // the bridge.
    b->proc = MakeWndProc([raw](HWND, UINT Msg, WPARAM WParam, LPARAM LParam) -> LRESULT {
        TMessage m{Msg, WParam, LParam, 0};
        if (raw->method) raw->method(m);
        return m.Result;
    });
    return w;
}

void DeallocateHWnd(HWND Wnd) {
    TWndBridge* b = BridgeOf(Wnd);
    // Windows that belong to a control are left to it; only AllocateHWnd-style windows are
    // destroyed here.
    if (!b || b->control) return;
    DestroyWindowNow(Wnd);
}

void DestroyWindowNow(HWND Wnd) {
    TWndBridge* b = BridgeOf(Wnd);
    if (!b) return;
    // Capture, focus and caret are cleared first, so no global state points at the window once it
    // is gone.
    if (GetCapture() == Wnd) ReleaseCapture();
    if (focusWnd == Wnd) {
        focusWnd = nullptr;
        focusGuard = nullptr;
    }
    if (Caret().Wnd == Wnd) Caret() = TCaretState();
    b->killTimers();
    b->send(WM_DESTROY, 0, 0);
    b->killTimers(); // a WM_DESTROY handler may have started one
    // Queued messages are purged before the bridge is deleted. The widget itself is only hidden,
    // unparented and deleted later by the event loop.
    PurgeQueuedMessages(Wnd);
    delete b;
    Wnd->hide();
    Wnd->setParent(nullptr);
    Wnd->deleteLater();
}
