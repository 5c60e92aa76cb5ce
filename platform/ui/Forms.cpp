// TCustomForm: showing, activation and focus bookkeeping, closing, modal loop and MDI.
#include "Forms.h"
#include "Dialogs.h"
#include "Menus.h"
#include "ScopeGuard.h"
#include "UiInternal.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace {
// A function-local static holds the process-wide shortcut hook, so it is constructed on first use
// whatever the initialization order of other files; SetFormShortCutHandler replaces it and
// IsShortCut calls it after the form's own OnShortCut.
std::function<bool(TCustomForm*, TMessage&)>& shortCutHandler() {
    static std::function<bool(TCustomForm*, TMessage&)> h;
    return h;
}
// The top-level form that is active (the platform's active window).
TCustomForm* activeTopForm = nullptr;

// Sends a window-system message to a form: exceptions go to HandleException.
void sendGuarded(TCustomForm* F, UINT Msg, WPARAM W, LPARAM L) {
    // Nothing is sent to a form without a handle or to one whose handle has no bridge; the
    // bridge's send is the path that reaches Dispatch.
    if (!F || !F->HandleAllocated()) return;
    if (TWndBridge* b = BridgeOf(F->GetHandle())) b->send(Msg, W, L);
}

// An MDI area that puts the frame's free client area under the MDI children.
class TMdiClient : public QMdiArea {
public:
    // Activation-history order makes Qt's own idea of the previous and next window follow recent
    // use, as mdiOrder does; a frame overrides this background with its own colour right after
    // creating the client.
    explicit TMdiClient(QWidget* parent) : QMdiArea(parent) {
        setBackground(ColorToQColor(clAppWorkSpace));
        setActivationOrder(QMdiArea::ActivationHistoryOrder);
    }
    // Qt's MDI area takes Ctrl+Tab, Ctrl+Shift+Tab and Ctrl+Esc from every widget inside it to
    // switch its windows; here they are the program's keys (Ctrl+Tab turns a page control's
    // pages), and a frame shows one module window at a time anyway.
    bool eventFilter(QObject* Object, QEvent* Event) override {
        // Both a key pressed with Ctrl held and the Ctrl key itself are diverted, on press and on
        // release.
        if (Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease) {
            auto* k = static_cast<QKeyEvent*>(Event);
            if ((k->modifiers() & Qt::ControlModifier) || k->key() == Qt::Key_Control)
                return QAbstractScrollArea::eventFilter(Object, Event);
        }
        // Every other event, including keys without Ctrl, gets QMdiArea's normal handling.
        return QMdiArea::eventFilter(Object, Event);
    }
};
} // namespace

// The old handler is moved out before the new one is stored, so a caller can chain to it or put it
// back later; passing an empty function turns the hook off, since IsShortCut tests it before
// calling.
std::function<bool(TCustomForm* Form, TMessage& Msg)>
SetFormShortCutHandler(std::function<bool(TCustomForm* Form, TMessage& Msg)> Handler) {
    auto previous = std::move(shortCutHandler());
    shortCutHandler() = std::move(Handler);
    return previous;
}

// A new form starts hidden at 0,0 and 320x240, with a canvas bound to itself, and joins Screen's
// form list at once, before any handle exists.
TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
    visible = false;
    color = clBtnFace;
    parentColor = false;
    parentFont = false;
    controlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption,
                                 csDoubleClicks};
    left = 0;
    top = 0;
    width = 320;
    height = 240;
    canvas = std::make_unique<TControlCanvas>();
    canvas->SetControl(this);
    Screen->AddForm(this);
}

TCustomForm::~TCustomForm() {
    // OnDestroy runs exactly once whether the form is freed directly or BeforeDestruction already
    // ran.
    if (!destroyCalled) BeforeDestruction();
    // The form's own components and children go while the form is still whole.
    DestroyComponents();
    // Children are taken off the list before each is deleted, from the back, so the list never
    // holds a freed control while the loop runs.
    while (!controls.empty()) {
        TControl* c = controls.back();
        RemoveControl(c);
        delete c;
    }
    // The file-wide active-form pointer must not outlive the form it names.
    if (activeTopForm == this) activeTopForm = nullptr;
    // Erasing a pointer that BeforeDestruction already removed leaves the frame's list unchanged.
    if (TCustomForm* frame = MDIParentForm()) {
        auto& v = frame->mdiOrder;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    Screen->RemoveForm(this);
    // The application drops its main-form pointer, so it never names a freed form.
    if (Application->GetMainForm() == this) Application->SetMainForm(nullptr);
    canvas->SetControl(nullptr);
    // The sub-window is taken before DestroyHandle and deleted through the event loop by
    // deleteLater rather than at once.
    QWidget* sub = mdiSubWindow;
    DestroyHandle();
    if (sub) {
        sub->hide();
        sub->deleteLater();
    }
    mdiSubWindow = nullptr;
}

void TCustomForm::AfterConstruction() {
    // Repeated calls do nothing; SetVisible and ShowModal call this so OnCreate fires before the
    // first show. For an MDI child, Show here calls SetVisible, whose own call returns at once
    // because created is already set.
    if (created) return;
    created = true;
    DoCreate();
    if (formStyle == fsMDIChild) Show();
}

void TCustomForm::BeforeDestruction() {
    if (destroyCalled) return;
    // The flag makes the whole sequence run once, whether reached from the destructor or called
    // directly.
    destroyCalled = true;
    // OnDestroy still sees every component of the form.
    DoDestroy();
    // Destroying runs only after OnDestroy has seen the full form.
    Destroying();
    Screen->RemoveForm(this);
    if (activeTopForm == this) activeTopForm = nullptr;
    // MDI children outlive the frame's bookkeeping from here on.
    for (TCustomForm* c : mdiOrder)
        c->mdiFrame = nullptr;
    mdiOrder.clear();
    // A dying child takes itself out of its frame's activation order.
    if (mdiFrame) {
        auto& v = mdiFrame->mdiOrder;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    TWinControl::BeforeDestruction();
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    // Pointers to a component being freed are cleared; losing the menu removes the menu bar
    // because updateMenuBar then finds it unwanted.
    if (Operation == opRemove) {
        if (AComponent == activeControl) activeControl = nullptr;
        if (AComponent == focusedControl) focusedControl = nullptr;
        if (AComponent == menu) {
            menu = nullptr;
            updateMenuBar();
        }
    }
}

void TCustomForm::SetMenu(TMainMenu* Value) {
    if (menu == Value) return;
    // Free notification moves to the new menu, so Notification learns when the current menu is
    // freed.
    if (menu) menu->RemoveFreeNotification(this);
    menu = Value;
    if (Value) Value->FreeNotification(this);
    updateMenuBar();
}

// The menu bar sits in a strip above the client area; the client area and the windows in it
// move down by its height.
void TCustomForm::updateMenuBar() {
    // Without a handle nothing is built; CreateWnd calls this again once the window exists.
    if (!handle) return;
    TWndBridge* b = BridgeOf(handle);
    // An MDI child never gets a bar of its own.
    bool wanted = menu && formStyle != fsMDIChild;
    if (menuBar && !wanted) {
        delete menuBar;
        menuBar = nullptr;
    } else if (!menuBar && wanted) {
        menuBar = menu->CreateMenuBar(handle);
        menuBar->show();
    }
    // With no bar the strip height is 0, which moves the client area back to the top.
    int h = menuBar ? menuBar->sizeHint().height() : 0;
    if (menuBar) menuBar->setGeometry(0, 0, handle->width(), h);
    // Layout is redone only when the strip height changes: the bridge's ncTop moves the client
    // origin, so scroll bars, windowed children's widget bounds and alignment all follow.
    if (b && b->ncTop != h) {
        b->ncTop = h;
        b->layoutScrollBars();
        // A copy of the list is walked, so the loop is unaffected if the list changes during the
        // updates.
        for (TControl* c : std::vector<TControl*>(controls))
            if (c->IsWindowed()) static_cast<TWinControl*>(c)->UpdateWidgetBounds();
        Realign();
        handle->update();
    }
}

// ---- events ----

void TCustomForm::DoCreate() {
    if (OnCreate) OnCreate(this);
}

void TCustomForm::DoDestroy() {
    if (OnDestroy) {
        // An exception from OnDestroy is reported and not rethrown, so destruction goes on; the
        // other event wrappers here let exceptions reach their caller.
        try {
            OnDestroy(this);
        } catch (...) {
            HandleCurrentException(this);
        }
    }
}

void TCustomForm::DoShow() {
    if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
    if (OnHide) OnHide(this);
}

void TCustomForm::Activate() {
    if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
    if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::DoClose(TCloseAction& Action) {
    if (OnClose) OnClose(this, Action);
}

void TCustomForm::Paint() {
    if (OnPaint) OnPaint(this);
}

void TCustomForm::PaintWindow(TCanvas* DC) {
    // The form's canvas is bound to the given painter only while Paint runs and is released
    // afterwards, so it never keeps the painter past this call; the DC's clip region is copied
    // across first.
    canvas->FreeHandle();
    QPainter* p = DC->GetHandle();
    canvas->SetHandle(p);
    QRegion rg;
    if (DC->GetClipRgn(rg)) canvas->SelectClipRgn(&rg);
    Paint();
    canvas->SetHandle(nullptr);
    DC->SetWindowOrg(DC->GetWindowOrg().X, DC->GetWindowOrg().Y);
}

// ---- appearance ----

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
    // Border style and border icons take effect only when the window is recreated, because
    // CreateWindowWidget fixes the window flags then.
    if (borderStyle == Value) return;
    borderStyle = Value;
    RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
    if (borderIcons == Value) return;
    borderIcons = Value;
    RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle Value) {
    if (formStyle == Value) return;
    // Becoming an MDI child outside loading requires the main form to be an MDI frame; during
    // loading the check waits for CreateWindowWidget, which makes the same test.
    if (Value == fsMDIChild && !IsLoading()) {
        TCustomForm* main = Application->GetMainForm();
        if (!main || main->formStyle != fsMDIForm)
            throw EInvalidOperation(
                QStringLiteral("Cannot create form. No MDI forms are currently active"));
    }
    formStyle = Value;
    // MDI children are always marked visible, so creating one shows it.
    if (Value == fsMDIChild) visible = true;
    RecreateWnd();
}

TWindowState TCustomForm::GetWindowState() const {
    // A visible window reports its live state, from the sub-window for an MDI child; a hidden one
    // reports the stored value, which SetVisible applies at the next show.
    QWidget* w = mdiSubWindow ? mdiSubWindow : handle;
    if (w && w->isVisible()) {
        if (w->isMinimized()) return wsMinimized;
        if (w->isMaximized()) return wsMaximized;
        return wsNormal;
    }
    return windowState;
}

void TCustomForm::SetWindowState(TWindowState Value) {
    // The value is stored first, so a hidden form takes this state when it is next shown.
    windowState = Value;
    QWidget* w = mdiSubWindow ? mdiSubWindow : handle;
    if (!w || !w->isVisible()) return;
    switch (Value) {
    case wsMinimized:
        w->showMinimized();
        break;
    case wsMaximized:
        // The restore size is settled before maximizing, so a later restore does not shrink the
        // child to a bare title bar.
        placeMdiRestore();
        w->showMaximized();
        break;
    default:
        w->showNormal();
        break;
    }
}

// ---- the window ----

void TCustomForm::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    // A form is always a top-level window, whatever the base class set for child controls.
    Params.Style &= ~WS_CHILD;
    Params.WndParent = nullptr;
    switch (borderStyle) {
    case bsNone:
        Params.Style |= WS_POPUP;
        break;
    case bsSingle:
    case bsToolWindow:
        Params.Style |= WS_CAPTION | WS_BORDER;
        break;
    case bsSizeable:
    case bsSizeToolWin:
        Params.Style |= WS_CAPTION | WS_THICKFRAME;
        break;
    case bsDialog:
        Params.Style |= WS_POPUP | WS_CAPTION;
        Params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
        break;
    }
    if (borderStyle == bsToolWindow || borderStyle == bsSizeToolWin)
        Params.ExStyle |= WS_EX_TOOLWINDOW;
    if (borderIcons.Contains(biSystemMenu)) Params.Style |= WS_SYSMENU;
    if (borderIcons.Contains(biMinimize)) Params.Style |= WS_MINIMIZEBOX;
    if (borderIcons.Contains(biMaximize)) Params.Style |= WS_MAXIMIZEBOX;
    if (formStyle == fsStayOnTop) Params.ExStyle |= WS_EX_TOPMOST;
}

QWidget* TCustomForm::CreateWindowWidget(const TCreateParams& Params, QWidget* ParentWidget) {
    // Border style selects the window type; unless the form is borderless, Customize limits the
    // title bar to the hints added below. Example: bsDialog with system menu and minimize icons
    // gives Dialog, Customize, Title, SystemMenu and Close, and no minimize button.
    Qt::WindowFlags f = Qt::Window;
    switch (borderStyle) {
    case bsDialog:
        f = Qt::Dialog;
        break;
    case bsToolWindow:
    case bsSizeToolWin:
        f = Qt::Tool;
        break;
    case bsNone:
        f = Qt::Window | Qt::FramelessWindowHint;
        break;
    default:
        break;
    }
    if (borderStyle != bsNone) {
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (borderIcons.Contains(biSystemMenu)) {
            f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (borderIcons.Contains(biMinimize) && borderStyle != bsDialog)
                f |= Qt::WindowMinimizeButtonHint;
            if (borderIcons.Contains(biMaximize) && borderStyle != bsDialog)
                f |= Qt::WindowMaximizeButtonHint;
        }
    }
    if (formStyle == fsStayOnTop) f |= Qt::WindowStaysOnTopHint;
    // The widget is created without a parent; an MDI child's is moved into a sub-window further
    // down.
    auto* w = new TWinWidget(nullptr, f);
    if (formStyle == fsMDIForm) {
        // A frame's client area is a TMdiClient owned by the frame's widget.
        mdiArea = new TMdiClient(w);
        // the frame's colour is the colour of its client area
        mdiArea->setBackground(ColorToQColor(color));
        TCustomForm* self = this;
        // The lambda keeps the frame's raw pointer; a null sub-window (no window active) is
        // ignored, and a child already first in mdiOrder is skipped, which stops the call from
        // mdiChildActivated back into this signal from looping.
        QObject::connect(mdiArea, &QMdiArea::subWindowActivated, [self](QMdiSubWindow* s) {
            if (!s) return;
            for (TCustomForm* c : self->mdiOrder)
                if (c->mdiSubWindow == s && (self->mdiOrder.empty() || self->mdiOrder.front() != c))
                    self->mdiChildActivated(c);
        });
    }
    if (formStyle == fsMDIChild) {
        TCustomForm* main = Application->GetMainForm();
        if (!main || main->formStyle != fsMDIForm)
            throw EInvalidOperation(
                QStringLiteral("Cannot create form. No MDI forms are currently active"));
        // The frame's handle is forced so that its MDI area exists before the child is added.
        main->HandleNeeded();
        auto* area = main->mdiArea;
        // The form's widget becomes a plain widget inside the sub-window, which carries the title
        // bar and buttons instead.
        w->setWindowFlags(Qt::Widget);
        QMdiSubWindow* sub = area->addSubWindow(w, f & ~Qt::Window);
        // Closing the sub-window through Qt must not delete it; the form's life runs through Close
        // and Release.
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        mdiSubWindow = sub;
        // A child has no MDI area of its own.
        mdiArea = nullptr;
        TCustomForm* self = this;
        // On recreation the child is already listed; the check avoids a duplicate entry in
        // mdiOrder.
        if (std::find(main->mdiOrder.begin(), main->mdiOrder.end(), self) == main->mdiOrder.end())
            main->mdiOrder.push_back(self);
        mdiFrame = main;
    }
    return w;
}

void TCustomForm::CreateWnd() {
    TWinControl::CreateWnd();
    // The caption goes to the sub-window too, since its title bar is the one shown.
    if (!text.isEmpty()) {
        handle->setWindowTitle(text);
        if (mdiSubWindow) mdiSubWindow->setWindowTitle(text);
    }
    // Once wrapped in a sub-window, the child's bounds are recomputed from its new widget.
    if (mdiSubWindow) UpdateWidgetBounds();
    updateMenuBar();
    Realign();
}

void TCustomForm::DestroyWnd() {
    QWidget* sub = mdiSubWindow;
    // The sub-window leaves the MDI area before the base class destroys the form's widget inside
    // it.
    if (sub && handle) {
        if (auto* area = static_cast<QMdiSubWindow*>(sub)->mdiArea()) area->removeSubWindow(sub);
    }
    // The frame's MDI area and the menu bar are children of the handle and are deleted before it.
    delete mdiArea;
    mdiArea = nullptr;
    delete menuBar;
    menuBar = nullptr;
    TWinControl::DestroyWnd();
    // deleteLater removes the sub-window through the event loop; the pointer is cleared at once.
    if (sub) {
        sub->hide();
        sub->deleteLater();
        mdiSubWindow = nullptr;
    }
}

QWidget* TCustomForm::GetClientWidget() {
    return GetHandle();
}

void TCustomForm::AlignControls(TControl* AControl, TRect& Rect) {
    TWinControl::AlignControls(AControl, Rect);
    // The offset is the bridge's client offset, whose y is the menu strip height; without a handle
    // or bridge it is 0,0.
    QPoint off = handle && BridgeOf(handle) ? BridgeOf(handle)->clientOffset() : QPoint();
    // The bar spans the width of the window and the height of the strip.
    if (menuBar) menuBar->setGeometry(0, 0, handle->width(), off.y());
    // The MDI client takes what the aligned controls leave.
    if (mdiArea)
        mdiArea->setGeometry(Rect.Left + off.x(), Rect.Top + off.y(), std::max(0, Rect.Width()),
                             std::max(0, Rect.Height()));
}

TPoint TCustomForm::GetClientOrigin() {
    // The client origin in screen coordinates lies below the menu strip; without a handle, left
    // and top are returned.
    if (handle) {
        TWndBridge* b = BridgeOf(handle);
        QPoint g = handle->mapToGlobal(b ? b->clientOffset() : QPoint(0, 0));
        return TPoint{g.x(), g.y()};
    }
    return TPoint{left, top};
}

void TCustomForm::SetParent(TWinControl* AParent) {
    TWinControl::SetParent(AParent);
}

bool TCustomForm::IsShowing() {
    // Both the flag and the live widget must be visible; for an MDI child the inner widget stops
    // counting as visible when its sub-window is hidden.
    return visible && handle && handle->isVisible();
}

TCustomForm* TCustomForm::MDIParentForm() const {
    // Only an MDI child has a frame; a stale mdiFrame on another style is ignored.
    return formStyle == fsMDIChild ? mdiFrame : nullptr;
}

// ---- showing ----

void TCustomForm::placeOnFirstShow() {
    // Placement happens once per form, on its first show. Example: a 320x240 form centred on a
    // 1920x1080 screen gets left 800 and top 420.
    if (placed) return;
    placed = true;
    auto centreOn = [this](const TRect& r) {
        SetBounds(r.Left + (r.Width() - width) / 2, r.Top + (r.Height() - height) / 2, width,
                  height);
    };
    TRect screenRect{0, 0, Screen->GetWidth(), Screen->GetHeight()};
    switch (position) {
    case poScreenCenter:
    case poDesktopCenter:
        centreOn(screenRect);
        break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
        // Centring on the main form or owner falls back to the screen when that form is missing,
        // is not a form, or is this form; other positions keep the current bounds.
        TCustomForm* f = position == poMainFormCenter ? Application->GetMainForm()
                                                      : dynamic_cast<TCustomForm*>(GetOwner());
        if (f && f != this)
            centreOn(f->GetBoundsRect());
        else
            centreOn(screenRect);
        break;
    }
    default:
        break;
    }
}

void TCustomForm::placeMdiRestore() {
    QWidget* sub = mdiSubWindow;
    // Nothing is done for a form that is not an MDI child, one already maximized, or one whose
    // sub-window has no parent.
    if (!sub || sub->isMaximized() || !sub->parentWidget()) return;
    // Qt restores a child to the frame it had when maximized; one maximized before it was ever
    // shown would shrink to a bare title bar.
    const QSize area = sub->parentWidget()->size();
    QStyle* st = sub->style();
    const int frame = st->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
    const int title = st->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
    // Example: a 320x240 form with a 4-pixel frame and 22-pixel title needs 328x266; in a 900x600
    // area two thirds is 600x400, which is larger, so the restore size becomes 600x400.
    const QSize own(width + 2 * frame, height + title + frame);
    const QSize size = own.expandedTo(area * 2 / 3).boundedTo(area);
    // A visible sub-window that is already at least that large keeps its geometry.
    if (sub->isVisible() && sub->width() >= size.width() && sub->height() >= size.height()) return;
    sub->setGeometry(QRect(QPoint(0, 0), size));
}

void TCustomForm::Show() {
    // Showing also raises the form, so Show brings an already visible form to the front.
    SetVisible(true);
    BringToFront();
}

void TCustomForm::Hide() {
    SetVisible(false);
}

void TCustomForm::BringToFront() {
    // An MDI child is raised inside its frame's area, any other form at the window-system level.
    if (mdiSubWindow)
        mdiSubWindow->raise();
    else if (handle)
        RaiseWindow(handle);
}

void TCustomForm::SetVisible(bool Value) {
    // OnCreate has run before any show or hide.
    AfterConstruction();
    bool shown = handle && (mdiSubWindow ? mdiSubWindow->isVisible() : handle->isVisible());
    // The call returns only when the flag and the live widget both already agree with Value, so a
    // form whose widget was hidden behind its back is shown again.
    if (visible == Value && shown == Value) return;
    // While loading, only the flag is recorded, and no handle or event is touched.
    if (IsLoading()) {
        visible = Value;
        return;
    }
    if (Value) {
        visible = true;
        formState.Include(fsVisible);
        HandleNeeded();
        placeOnFirstShow();
        formState.Include(fsShowing);
        // fsShowing is cleared even if OnShow throws, and the exception then leaves SetVisible
        // before the widget is shown.
        TScopeGuard showing([this] { formState.Exclude(fsShowing); });
        DoShow();
        showing.End();
        UpdateSizeLimits(); // a limit may hold only while the form shows
        // Showing an MDI child, Qt hands the focus to the first of the child's native widgets
        // that take it (an edit), passing by the controls drawn here: the control the form chose
        // is given the focus back once the child shows.
        TWinControl* chosen = formStyle == fsMDIChild ? activeControl : nullptr;
        QWidget* w = mdiSubWindow ? mdiSubWindow : handle;
        // An MDI child's inner widget must be shown before its sub-window, or the sub-window shows
        // empty.
        if (mdiSubWindow) handle->show();
        switch (windowState) {
        case wsMinimized:
            w->showMinimized();
            break;
        case wsMaximized:
            placeMdiRestore();
            w->showMaximized();
            break;
        default:
            w->show();
            break;
        }
        // The form's bounds are read back once the window system has placed the widget.
        UpdateBounds();
        Perform(CM_VISIBLECHANGED, 1, 0);
        if (formStyle == fsMDIChild) {
            if (TCustomForm* frame = MDIParentForm()) frame->mdiChildActivated(this);
            // (only while the form still owns it: a handler run by the showing may have freed it)
            bool owned = false;
            // The loop checks that the chosen control is still one of the form's components before
            // it is used.
            for (int i = 0; chosen && !owned && i < GetComponentCount(); ++i)
                owned = GetComponents(i) == chosen;
            if (owned && activeControl != chosen && GetParentForm(chosen) == this &&
                chosen->CanFocus())
                SetActiveControl(chosen);
        } else if (!w->testAttribute(Qt::WA_ShowWithoutActivating)) {
            sendGuarded(this, WM_ACTIVATE, WA_ACTIVE, 0);
        }
    } else {
        visible = false;
        formState.Exclude(fsVisible);
        // As with OnDestroy, an exception from OnHide is reported so the form still hides.
        try {
            DoHide();
        } catch (...) {
            HandleCurrentException(this);
        }
        QWidget* w = mdiSubWindow ? mdiSubWindow : handle;
        if (w) w->hide();
        Perform(CM_VISIBLECHANGED, 0, 0);
        // Hiding the active form deactivates it and hands activation to the first other visible,
        // showing, top-level form in Screen's list.
        if (activeTopForm == this) {
            sendGuarded(this, WM_ACTIVATE, WA_INACTIVE, 0);
            activeTopForm = nullptr;
            // the most recent other visible form takes over
            for (int i = 0; i < Screen->GetFormCount(); ++i) {
                TCustomForm* f = Screen->GetForms(i);
                if (f != this && f->visible && f->formStyle != fsMDIChild && f->IsShowing()) {
                    sendGuarded(f, WM_ACTIVATE, WA_ACTIVE, 0);
                    break;
                }
            }
        }
        // A hidden MDI child that was first in its frame's order passes activation to the next
        // visible child in that order.
        if (TCustomForm* frame = MDIParentForm()) {
            if (!frame->mdiOrder.empty() && frame->mdiOrder.front() == this)
                for (TCustomForm* c : frame->mdiOrder)
                    if (c != this && c->visible) {
                        frame->mdiChildActivated(c);
                        break;
                    }
        }
    }
}

void TCustomForm::WMActivate(TMessage& Message) {
    bool on = Message.WParam != WA_INACTIVE;
    if (on) {
        TCustomForm* old = activeTopForm;
        // activeTopForm is set before the old form is told it is inactive, so the old form's
        // WMActivate does not clear the new value.
        activeTopForm = this;
        if (old && old != this) sendGuarded(old, WM_ACTIVATE, WA_INACTIVE, 0);
        // A deactivation handler on the old form may activate a third form; then this form stops
        // here and does not mark itself active.
        if (activeTopForm != this) return;
        // a window that a modal one blocks is not asked to the front: Qt would give the
        // activation back to the modal window, which gives it back here, and so on
        QWidget* modal = QApplication::activeModalWidget();
        // only a window that is not active yet is asked to the front: asking again the one
        // Qt has just activated queues one more activation behind another window's, and
        // two windows shown at once (the wait window over a new one) would take turns forever
        if (handle && handle->isWindow() && !handle->isActiveWindow() &&
            (!modal || modal == handle->window()))
            handle->activateWindow();
    } else if (activeTopForm == this) {
        // Only the active form's own deactivation clears the pointer; a stale message to another
        // form leaves it alone.
        activeTopForm = nullptr;
    }
    SetActive(on);
}

void TCustomForm::SetActive(bool Value) {
    active = Value;
    if (!Value) return;
    // On first activation the form picks a control to focus when none was chosen; in design mode
    // none is picked.
    if (!activeControl && !IsDesigning())
        activeControl = FindNextControl(nullptr, true, true, false);
    SetWindowFocus();
}

void TCustomForm::SetWindowFocus() {
    if (!handle) return;
    // A frame with no focused control of its own passes the focus to its active MDI child.
    if (!activeControl && formStyle == fsMDIForm)
        if (TCustomForm* child = GetActiveMDIChild()) {
            child->SetWindowFocus();
            return;
        }
    // A focusable active control gets the window-system focus, otherwise the form's own window.
    HWND h = activeControl && activeControl->CanFocus() ? activeControl->GetHandle() : handle;
    ::SetFocus(h);
}

void TCustomForm::SetFocus() {
    // A form that is not active is activated through its frame (MDI child) or a WM_ACTIVATE
    // message, which ends in SetActive and SetWindowFocus; an active one only moves its focus.
    if (!active || activeTopForm != this) {
        if (!(visible && enabled))
            throw EInvalidOperation(QStringLiteral("Cannot focus a disabled or invisible window"));
        if (formStyle == fsMDIChild) {
            if (TCustomForm* frame = MDIParentForm()) frame->mdiChildActivated(this);
            return;
        }
        sendGuarded(this, WM_ACTIVATE, WA_ACTIVE, 0);
        return;
    }
    SetWindowFocus();
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
    if (activeControl == Control) return;
    // A control may be chosen only if it is not the form itself, its parent form is this form, and
    // it can take focus, though while loading it need not be focusable yet; null is always
    // accepted.
    if (Control && !(Control != static_cast<TControl*>(this) && GetParentForm(Control) == this &&
                     (IsLoading() || Control->CanFocus())))
        throw EInvalidOperation(QStringLiteral("Cannot focus a disabled or invisible window"));
    activeControl = Control;
    // The focus moves only in an active form outside loading; otherwise the choice waits for the
    // next activation.
    if (!IsLoading() && active) SetWindowFocus();
}

void TCustomForm::FocusControl(TWinControl* Control) {
    // Whether the form was active is read before the control changes; an MDI child counts as
    // active whenever its flag is set.
    bool wasActive = active && (activeTopForm == this || formStyle == fsMDIChild);
    SetActiveControl(Control);
    if (!wasActive) SetFocus();
}

bool TCustomForm::SetFocusedControl(TWinControl* Control) {
    // This routine moves focus between forms and controls; it returns false only while the form is
    // being destroyed.
    if (IsDestroying()) return false;
    activeControl = Control != static_cast<TControl*>(this) ? Control : nullptr;
    Screen->SetActive(this, Control);
    Screen->MoveFormToFront(this);
    // A nested call for a control that is already being focused returns at once; the flag is
    // cleared when this call ends, on any exit.
    if (Control->GetControlState().Contains(csFocusing)) return true;
    Control->SetControlState(Control->GetControlState() + TControlState{csFocusing});
    struct Unmark {
        TWinControl* c;
        ~Unmark() { c->SetControlState(c->GetControlState() - TControlState{csFocusing}); }
    } unmark{Control};
    QPointer<QWidget> keep(handle);
    TCustomForm* oldForm = Screen->focusedForm;
    if (oldForm != this) {
        TCustomForm* frame = MDIParentForm();
        // related is true when focus moves between this MDI child and its frame, in either
        // direction.
        bool related = oldForm && (oldForm == frame || oldForm->MDIParentForm() == this);
        // focusedForm is null while the old form handles CM_DEACTIVATE, then names this form.
        Screen->focusedForm = nullptr;
        // Between an MDI frame and its child the frame stays active.
        if (oldForm && !related) oldForm->Perform(CM_DEACTIVATE, 0, 0);
        Screen->focusedForm = this;
        if (frame) frame->mdiChildActivated(this);
        // Moving from a child to its frame sends no activation event to either; moving from the
        // frame to a child activates only the child.
        if (!related || formStyle == fsMDIChild) Perform(CM_ACTIVATE, 0, 0);
    }
    if (!focusedControl) focusedControl = this;
    if (focusedControl != Control) {
        // Exit messages climb from the old control up to the first ancestor containing the new
        // one; focusedControl moves to the parent before each exit, so handlers see the updated
        // chain.
        while (focusedControl && !focusedControl->ContainsControl(Control)) {
            TWinControl* leaving = focusedControl;
            focusedControl = focusedControl->GetParent();
            leaving->Perform(CM_EXIT, 0, 0);
        }
        // Enter messages go down from that ancestor to the new control. Example: from Edit1 on
        // Panel1 to Edit2 on Panel2, Edit1 and then Panel1 get CM_EXIT, then Panel2 and then Edit2
        // get CM_ENTER.
        while (focusedControl != Control) {
            TWinControl* temp = Control;
            while (temp->GetParent() != focusedControl)
                temp = temp->GetParent();
            focusedControl = temp;
            temp->Perform(CM_ENTER, 0, 0);
        }
        Perform(CM_FOCUSCHANGED, 0, LPARAM(Control));
    }
    return true;
}

void TCustomForm::DefocusControl(TWinControl* Control, bool Removing) {
    // When a control is removed and holds the focused control, the focus record moves to its
    // parent.
    if (Removing && focusedControl && Control->ContainsControl(focusedControl))
        focusedControl = Control->GetParent();
    if (activeControl && Control->ContainsControl(activeControl)) {
        activeControl = nullptr;
        // A form that is not being destroyed, is active and still has its window takes the focus
        // back from a control that is only losing it; on removal it takes it back only if the
        // window-system focus is inside that control.
        if (!IsDestroying() && active && handle && !Removing)
            ::SetFocus(handle);
        else if (Removing && handle && ::GetFocus() && Control->HandleAllocated() &&
                 Control->ContainsControl(FindControl(::GetFocus())))
            ::SetFocus(handle);
    }
}

// ---- closing ----

void TCustomForm::SetModalResult(TModalResult Value) {
    modalResult = Value;
}

bool TCustomForm::CloseQuery() {
    // A frame can close only if every live MDI child agrees; the first refusal ends the query.
    if (formStyle == fsMDIForm)
        for (int i = 0; i < GetMDIChildCount(); ++i)
            if (!GetMDIChildren(i)->CloseQuery()) return false;
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::Close() {
    // A modal form only records mrCancel; the modal loop in ShowModal then runs CloseModal.
    if (formState.Contains(fsModal)) {
        modalResult = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    // The default action is hide; an MDI child is minimized if it has a minimize icon and
    // otherwise is not closed at all; OnClose may change either.
    if (formStyle == fsMDIChild) action = borderIcons.Contains(biMinimize) ? caMinimize : caNone;
    DoClose(action);
    if (action == caNone) return;
    // Closing the main form ends the application for any action other than caNone.
    if (Application->GetMainForm() == this)
        Application->Terminate();
    else if (action == caHide)
        Hide();
    else if (action == caMinimize)
        SetWindowState(wsMinimized);
    else
        Release();
}

void TCustomForm::CloseModal() {
    TCloseAction action = caNone;
    // A refused close query or an OnClose that sets caNone resets the result to mrNone, which
    // keeps ShowModal's loop running; caFree frees the form after the loop ends.
    if (CloseQuery()) {
        action = caHide;
        DoClose(action);
    }
    switch (action) {
    case caNone:
        modalResult = mrNone;
        break;
    case caFree:
        Release();
        break;
    default:
        break;
    }
}

void TCustomForm::Release() {
    // The form is freed by the posted CM_RELEASE once current message handling is done; the flag
    // keeps the message from being posted twice.
    if (released) return;
    released = true;
    PostMessage(GetHandle(), CM_RELEASE, 0, 0);
}

TModalResult TCustomForm::ShowModal() {
    AfterConstruction();
    // A form that is visible, disabled, already modal or an MDI child cannot be shown modally.
    if (visible || !enabled || formState.Contains(fsModal) || formStyle == fsMDIChild)
        throw EInvalidOperation(QStringLiteral("Cannot make a visible window modal"));
    CancelCapture();
    formState.Include(fsModal);
    ++Application->ModalLevel;
    TCustomForm* saveFocused = Screen->focusedForm;
    TCustomForm* saveActiveTop = activeTopForm;
    // A QPointer to the previous active form's widget tells finish whether that window still
    // exists.
    QPointer<QWidget> saveTopWidget(saveActiveTop ? saveActiveTop->handle : nullptr);
    TCursor saveCursor = Screen->GetCursor();
    Screen->SetCursor(crDefault);
    // The modal form counts as focused before its own focus events arrive.
    Screen->focusedForm = this;
    TModalResult result = mrNone;
    QPointer<QWidget> me;
    // finish runs through the scope guard, so modal state, cursor and the previous focus are
    // restored also when the loop throws.
    auto finish = [&]() {
        if (!IsDestroying()) Hide();
        // Qt forgets a modal window when it hides only while the window is still modal: made
        // non-modal first, it would stay registered and block every other window.
        if (me) me->setWindowModality(Qt::NonModal);
        formState.Exclude(fsModal);
        --Application->ModalLevel;
        Screen->SetCursor(saveCursor);
        // focus goes back to the form that had it
        bool stillThere = false;
        for (int i = 0; i < Screen->GetFormCount(); ++i)
            if (Screen->GetForms(i) == saveFocused) stillThere = true;
        // The focus goes back only if the saved form is still listed in Screen, is not this form,
        // is visible and its top window still exists; clearing focusedForm first makes the next
        // focus change treat it as newly focused.
        if (stillThere && saveFocused && saveFocused != this && saveFocused->visible &&
            saveTopWidget) {
            Screen->focusedForm = nullptr;
            if (saveActiveTop) sendGuarded(saveActiveTop, WM_ACTIVATE, WA_ACTIVE, 0);
            saveFocused->SetWindowFocus();
        }
    };
    TScopeGuard finished([&] { finish(); });
    HandleNeeded();
    handle->setWindowModality(Qt::ApplicationModal);
    Show();
    me = handle;
    Perform(CM_ACTIVATE, 0, 0);
    modalResult = mrNone;
    // Each pass handles one message; termination ends the loop with mrCancel without calling
    // CloseModal, and any other result set by a handler goes through CloseModal, which can reset
    // it to mrNone.
    do {
        Application->HandleMessage();
        if (Application->GetTerminated())
            modalResult = mrCancel;
        else if (modalResult != mrNone)
            CloseModal();
    } while (modalResult == mrNone);
    result = modalResult;
    Perform(CM_DEACTIVATE, 0, 0);
    finished.End();
    return result;
}

// ---- MDI ----

void TCustomForm::mdiChildActivated(TCustomForm* Child) {
    auto& v = mdiOrder;
    auto it = std::find(v.begin(), v.end(), Child);
    // A form not in this frame's list is ignored.
    if (it == v.end()) return;
    TCustomForm* old = v.empty() ? nullptr : v.front();
    // mdiOrder is kept most recent first, so index 0 is always the active child.
    if (it != v.begin()) {
        v.erase(it);
        v.insert(v.begin(), Child);
    }
    // Qt's active sub-window is brought in line; the signal this raises finds the child already
    // first and does nothing.
    if (Child->mdiSubWindow && mdiArea && mdiArea->activeSubWindow() != Child->mdiSubWindow)
        mdiArea->setActiveSubWindow(static_cast<QMdiSubWindow*>(Child->mdiSubWindow));
    // Activation state and focus change only when the front child changes or was not marked
    // active.
    if (old != Child || !Child->active) {
        if (old && old != Child) old->active = false;
        Child->active = true;
        if (!Child->activeControl)
            Child->activeControl = Child->FindNextControl(nullptr, true, true, false);
        // The focus is not moved when this call came from SetFocusedControl for this child, which
        // set focusedForm already.
        if (Screen->focusedForm != Child) Child->SetWindowFocus();
    }
}

int TCustomForm::GetMDIChildCount() {
    int n = 0;
    // Children being destroyed are skipped here and in GetMDIChildren, so indices match. Example:
    // with mdiOrder A, B being destroyed, C, the count is 2 and GetMDIChildren(1) is C.
    for (TCustomForm* c : mdiOrder)
        if (!c->IsDestroying()) ++n;
    return n;
}

TCustomForm* TCustomForm::GetMDIChildren(int I) {
    int n = 0;
    for (TCustomForm* c : mdiOrder)
        if (!c->IsDestroying() && n++ == I) return c;
    throw EListError(Format("List index out of bounds (%d)", {I}));
}

TCustomForm* TCustomForm::GetActiveMDIChild() {
    if (formStyle != fsMDIForm) return nullptr;
    // The active child is the first live, visible one in most-recent order.
    for (TCustomForm* c : mdiOrder)
        if (!c->IsDestroying() && c->visible) return c;
    return nullptr;
}

void TCustomForm::Cascade() {
    // Qt arranges the sub-windows, then each child reads its bounds back from its widget.
    if (mdiArea) mdiArea->cascadeSubWindows();
    for (TCustomForm* c : mdiOrder)
        c->UpdateBounds();
}

void TCustomForm::Tile() {
    if (mdiArea) mdiArea->tileSubWindows();
    for (TCustomForm* c : mdiOrder)
        c->UpdateBounds();
}

void TCustomForm::Next() {
    // Next brings the least recent child to the front; Previous the second most recent. Example:
    // A, B, C becomes C, A, B after Next and B, A, C after Previous.
    if (mdiOrder.size() > 1) mdiChildActivated(mdiOrder.back());
}

void TCustomForm::Previous() {
    if (mdiOrder.size() > 1) mdiChildActivated(mdiOrder[1]);
}

// ---- messages ----

bool TCustomForm::IsShortCut(TMessage& Message) {
    bool handled = false;
    // The form's own OnShortCut goes first; the global hook is asked only if that did not handle
    // the key.
    if (OnShortCut) OnShortCut(Message, handled);
    if (!handled && shortCutHandler()) handled = shortCutHandler()(this, Message);
    return handled;
}

void TCustomForm::CMDialogKeyForm(TMessage& Message) {
    // A negative key state means the key is down, so these keys get form handling only while Alt
    // is up.
    if (GetKeyState(VK_MENU) >= 0) {
        switch (WORD(Message.WParam)) {
        case VK_TAB:
            // Ctrl+Tab is offered to the normal dialog-key handling first; a nonzero result means
            // a control used it.
            if (GetKeyState(VK_CONTROL) < 0) {
                // a page control the focus is in turns its page; elsewhere Ctrl+Tab goes on as
                // Tab does
                CMDialogKey(Message);
                if (Message.Result != 0) return;
            }
            // Tab moves forward through the form's controls, Shift+Tab backward.
            SelectNext(activeControl, GetKeyState(VK_SHIFT) >= 0, true);
            Message.Result = 1;
            return;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            // Arrow keys move among the active control's siblings, right and down forward; with no
            // active control or parent the key is left unhandled and not passed on.
            if (activeControl && activeControl->GetParent()) {
                WORD k = WORD(Message.WParam);
                activeControl->GetParent()->SelectNext(activeControl, k == VK_RIGHT || k == VK_DOWN,
                                                       false);
                Message.Result = 1;
            }
            return;
        default:
            break;
        }
    }
    // Every other key, and any key with Alt down, goes to the normal dialog-key handling.
    CMDialogKey(Message);
}

void TCustomForm::WMClose(TMessage& Message) {
    // The window's close button goes through Close, so CloseQuery and OnClose apply.
    Close();
}

void TCustomForm::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_CLOSE:
        WMClose(Message);
        return;
    case WM_ACTIVATE:
        WMActivate(Message);
        return;
    case CM_ACTIVATE:
        // Activation events are not raised while the form is loading.
        if (!IsLoading()) Activate();
        return;
    case CM_DEACTIVATE:
        if (!IsLoading()) Deactivate();
        return;
    case CM_DIALOGKEY:
        CMDialogKeyForm(Message);
        return;
    case CM_RELEASE:
        // The form frees itself here, so nothing may use this object after this case.
        FreeObject(this);
        return;
    case CM_COLORCHANGED:
        // A frame's MDI area follows the form's colour before the base class handles the change.
        if (mdiArea) mdiArea->setBackground(ColorToQColor(color));
        TWinControl::Dispatch(Message);
        return;
    default:
        TWinControl::Dispatch(Message);
        return;
    }
}
