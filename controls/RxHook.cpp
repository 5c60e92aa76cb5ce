// Window hooks: the shared control hooks and their process-wide list.
#include "RxHook.h"

#include "Forms.h"

#include <algorithm>

namespace {
// Created by the first HookListInstance call and left null again by FreeHookList; TControlHook's
// destructor checks it before taking itself off the list.
THookList* hookList = nullptr;
} // namespace

THookList* HookListInstance() {
    if (!hookList) hookList = new THookList();
    return hookList;
}

THookList* HookListIfAny() {
    return hookList;
}

// The global is cleared before the delete, so each control hook freed inside ~THookList finds no
// list and skips removing itself from the vector being emptied.
void FreeHookList() {
    THookList* l = hookList;
    hookList = nullptr;
    delete l;
}

// ---- TControlHook -----------------------------------------------------------------------------

TControlHook::TControlHook() {
    makeHookProc();
}

// Setting destroying first makes InstallWndProc and callHandlers do nothing while the listeners
// are detached; the last Detach restores the window procedure.
TControlHook::~TControlHook() {
    destroying = true;
    if (hookList && hookList->Contains(this)) hookList->Remove(this);
    while (!listeners.empty())
        Detach(listeners.back());
    control = nullptr;
    // The installed procedure keeps its own share of the passage, so one still sitting in another
    // window's chain outlives the hook and then calls the procedure saved in Behind.
    passage->Hook = nullptr;
}

// The passage is shared by the hook and the procedure: while Hook is set, messages go to
// hookWndProc; once it is cleared, they go straight to Behind.
void TControlHook::makeHookProc() {
    passage = std::make_shared<TPassage>(TPassage{this, nullptr});
    hookProc = MakeWndProc([p = passage](HWND W, UINT M, WPARAM WP, LPARAM LP) -> LRESULT {
        if (p->Hook) return p->Hook->hookWndProc(W, M, WP, LP);
        return CallWindowProc(p->Behind, W, M, WP, LP);
    });
}

// The old control is unhooked before the switch; the new one is hooked only when some listener
// wants it.
void TControlHook::SetControl(TWinControl* Value) {
    if (Value == control) return;
    RestoreWndProc();
    control = Value;
    if (!listeners.empty()) InstallWndProc();
}

// Forgets the control without touching its window: with prevProc null, a later RestoreWndProc does
// nothing.
void TControlHook::ControlGone() {
    control = nullptr;
    prevProc = nullptr;
}

// Attaching a listener that is already attached only installs the procedure again, for example
// after the window was recreated.
void TControlHook::Attach(TRxWindowHook* Hook) {
    if (std::find(listeners.begin(), listeners.end(), Hook) == listeners.end()) {
        listeners.push_back(Hook);
        Hook->controlHook = this;
        SetControl(Hook->winControl);
    }
    InstallWndProc();
}

// The listener's link is cleared even when it is not in the list.
void TControlHook::Detach(TRxWindowHook* Hook) {
    Hook->controlHook = nullptr;
    auto it = std::find(listeners.begin(), listeners.end(), Hook);
    if (it == listeners.end()) return;
    listeners.erase(it);
    if (listeners.empty()) RestoreWndProc();
}

void TControlHook::InstallWndProc() {
    if (!control || destroying) return;
    if (control->IsDesigning() || control->GetComponentState().Contains(csDestroying)) return;
    control->HandleNeeded();
    TWndProc current = GetWindowProc(control->GetHandle());
    // Installing twice would store hookProc as its own prevProc and loop forever.
    if (current == hookProc) return;
    // the procedure left as a passage in another window's chain stays there: a new one
    if (!passage->Hook) makeHookProc();
    prevProc = current;
    SetWindowProc(control->GetHandle(), hookProc);
}

void TControlHook::RestoreWndProc() {
    if (control && prevProc && control->HandleAllocated()) {
        if (GetWindowProc(control->GetHandle()) == hookProc) {
            SetWindowProc(control->GetHandle(), prevProc);
        } else {
            // a window subclassed again after this hook keeps the hook's procedure in its
            // chain: it passes on to what was there before, whatever becomes of the hook
            passage->Behind = prevProc;
            passage->Hook = nullptr;
        }
    }
    prevProc = nullptr;
}

// Listeners are asked newest first; the before pass stops at the first that sets Handled.
void TControlHook::callHandlers(bool After, TMessage& Msg, bool& Handled) {
    if (listeners.empty() || !control || destroying ||
        control->GetComponentState().Contains(csDestroying))
        return;
    // every listener hears of the window's end, whatever the others did with it
    const bool all = After && Msg.Msg == WM_DESTROY;
    // A copy, because a handler may attach or detach listeners while the walk is going on.
    const std::vector<TRxWindowHook*> walk(listeners);
    for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
        if (After)
            (*it)->DoAfterMessage(Msg, Handled);
        else
            (*it)->DoBeforeMessage(Msg, Handled);
        if (Handled && !all) break;
    }
}

LRESULT TControlHook::hookWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (!control) return 0;
    TMessage m{Msg, WParam, LParam, 0};
    bool handled = false;
    // WM_QUIT gets only the after pass.
    if (Msg != WM_QUIT) callHandlers(false, m, handled);
    // WM_DESTROY always reaches the window's own procedure, even when a listener handled it.
    if (!handled || Msg == WM_DESTROY) {
        // The destructor runs the after pass once the window procedure has returned or thrown;
        // when it threw, errors from the after handlers are swallowed.
        struct After {
            TControlHook* Self;
            TMessage& M;
            bool& Handled;
            ~After() noexcept(false) {
                if (std::uncaught_exceptions() == 0)
                    Self->callHandlers(true, M, Handled);
                else
                    try {
                        Self->callHandlers(true, M, Handled);
                    } catch (...) {
                        // the window's own error is the one that goes on
                    }
            }
        } after{this, m, handled};
        // Without a saved procedure, for example after ControlGone, the control's default
        // procedure answers.
        const TWndProc& proc = prevProc ? prevProc : control->GetDefWndProc();
        m.Result = CallWindowProc(proc, Wnd, Msg, WParam, LParam);
    }
    // A destroyed window takes the hook with it; a control that lives on may create a new window,
    // so a posted message hooks it again later.
    if (Msg == WM_DESTROY) {
        RestoreWndProc();
        if (hookList && !destroying && !control->GetComponentState().Contains(csDestroying))
            PostMessage(hookList->GetHandle(), CM_REHOOKWINDOW, 0,
                        LPARAM(reinterpret_cast<intptr_t>(this)));
    }
    return m.Result;
}

// ---- THookList --------------------------------------------------------------------------------

THookList::THookList() {
    // A hidden window that receives the messages posted by hooks and listeners.
    handle = AllocateHWnd([this](TMessage& M) { wndProc(M); });
}

// Each hook leaves the vector before it is deleted, so the list never holds a freed pointer.
THookList::~THookList() {
    while (!hooks.empty()) {
        TControlHook* h = hooks.back();
        hooks.pop_back();
        delete h;
    }
    DeallocateHWnd(handle);
}

TControlHook* THookList::FindHook(TWinControl* Control) const {
    if (!Control) return nullptr;
    for (TControlHook* h : hooks)
        if (h->GetControl() == Control) return h;
    return nullptr;
}

// One hook per control: a control that already has one gets it back.
TControlHook* THookList::HookFor(TWinControl* Control) {
    if (TControlHook* h = FindHook(Control)) return h;
    auto* h = new TControlHook();
    try {
        hooks.push_back(h);
        h->SetControl(Control);
    } catch (...) {
        delete h;
        throw;
    }
    return h;
}

bool THookList::Contains(TControlHook* Hook) const {
    return std::find(hooks.begin(), hooks.end(), Hook) != hooks.end();
}

void THookList::Remove(TControlHook* Hook) {
    hooks.erase(std::remove(hooks.begin(), hooks.end(), Hook), hooks.end());
}

// LParam carries a hook pointer posted earlier; Contains confirms it is still listed before it is
// used.
void THookList::wndProc(TMessage& Msg) {
    try {
        auto* h = reinterpret_cast<TControlHook*>(Msg.LParam);
        switch (Msg.Msg) {
        case CM_REHOOKWINDOW:
            // a hook left without listeners meanwhile waits to be freed: its control may be
            // gone already, and it has nothing to install
            if (h && Contains(h) && !h->GetListeners().empty()) h->InstallWndProc();
            break;
        case CM_FREECONTROLHOOK:
            // A hook that got a listener again after the post is kept.
            if (h && Contains(h) && h->GetListeners().empty()) delete h;
            break;
        default:
            Msg.Result = 0;
            break;
        }
    } catch (...) {
        // An error is reported rather than being let out of the window procedure.
        Application->HandleException(nullptr);
    }
}

// ---- TRxWindowHook ----------------------------------------------------------------------------

TRxWindowHook::TRxWindowHook(TComponent* AOwner) : TComponent(AOwner) {
    // Active without a control: the hook is installed as soon as SetWinControl gives it one.
    active = true;
}

TRxWindowHook::~TRxWindowHook() {
    SetActive(false);
    SetWinControl(nullptr);
}

// Once attached, the control hook's control counts, which ControlGone may already have cleared.
TWinControl* TRxWindowHook::GetWinControl() const {
    return controlHook ? controlHook->GetControl() : winControl;
}

bool TRxWindowHook::GetIsForm() const {
    return GetWinControl() && GetWinControl() == GetOwner() &&
           dynamic_cast<TCustomForm*>(GetOwner());
}

// Only true acts, choosing the owning form.
void TRxWindowHook::SetIsForm(bool Value) {
    if (!Value) return;
    if (auto* f = dynamic_cast<TCustomForm*>(GetOwner())) SetWinControl(f);
}

void TRxWindowHook::SetActive(bool Value) {
    if (Value == active) return;
    if (Value)
        attachToControl();
    else
        detachFromControl();
}

// Active is set even without a control, so a control given later is hooked.
void TRxWindowHook::attachToControl() {
    if (winControl && !GetComponentState().Contains(csDestroying))
        HookListInstance()->HookFor(winControl)->Attach(this);
    active = true;
}

// Returns the hook it left so the caller can decide whether to free it.
TControlHook* TRxWindowHook::detachFromControl() {
    TControlHook* h = controlHook;
    if (h) h->Detach(this);
    active = false;
    return h;
}

void TRxWindowHook::SetWinControl(TWinControl* Value) {
    if (Value == GetWinControl()) return;
    const bool wasActive = active;
    TControlHook* old = detachFromControl();
    winControl = Value;
    // Registers for the control's removal, which Notification answers.
    if (Value) Value->FreeNotification(this);
    // the old control hook is freed later, never here
    if (old && old->GetListeners().empty() && hookList)
        PostMessage(hookList->GetHandle(), CM_FREECONTROLHOOK, 0,
                    LPARAM(reinterpret_cast<intptr_t>(old)));
    // The listener comes back on the new control only if it was active before.
    if (wasActive) attachToControl();
}

void TRxWindowHook::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // a control being freed is never touched again, nor hooked anew by a posted message
    if (controlHook && AComponent == controlHook->GetControl()) controlHook->ControlGone();
    // Freeing the owner, or having none, also drops the control.
    if (AComponent == GetWinControl() || AComponent == winControl || AComponent == GetOwner() ||
        !GetOwner())
        SetWinControl(nullptr);
}

void TRxWindowHook::DoAfterMessage(TMessage& Msg, bool& Handled) {
    if (AfterMessage) AfterMessage(this, Msg, Handled);
}

void TRxWindowHook::DoBeforeMessage(TMessage& Msg, bool& Handled) {
    if (BeforeMessage) BeforeMessage(this, Msg, Handled);
}
