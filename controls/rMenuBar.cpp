// The tool-bar menu bar.
#include "rMenuBar.h"

#include "Forms.h"

namespace {

// A depth-first search over Parent's controls in index order. Each menu bar that has a menu is
// offered the key as CM_DIALOGKEY, and the first nonzero result ends the search. Other windowed
// controls are searched recursively, but a menu bar's own children are not.
bool offerToBars(TWinControl* Parent, TMessage& Msg) {
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        TControl* c = Parent->GetControls(i);
        if (auto* bar = dynamic_cast<TrMenuBar*>(c)) {
            if (bar->GetMenu() && bar->Perform(CM_DIALOGKEY, Msg.WParam, Msg.LParam) != 0)
                return true;
        } else if (auto* w = dynamic_cast<TWinControl*>(c)) {
            if (offerToBars(w, Msg)) return true;
        }
    }
    return false;
}

// The form's shortcut keys go first where they went before (its own menu, pop-up menus and
// action lists), then to the menu bars on the form and on its MDI frame.
void installShortCuts() {
    // The static flag chains the handler in once per process, whichever bar is constructed first.
    static bool done = false;
    if (done) return;
    done = true;
    InstallMenuHandlers();
    // The previous handler lives in a shared cell that the new handler captures, because it is
    // known only after SetFormShortCutHandler returns, which is after the lambda is built.
    auto previous = std::make_shared<std::function<bool(TCustomForm*, TMessage&)>>();
    *previous = SetFormShortCutHandler([previous](TCustomForm* Form, TMessage& Msg) {
        if (*previous && (*previous)(Form, Msg)) return true;
        // The walk goes from the form up its MDIParentForm chain.
        for (TCustomForm* f = Form; f; f = f->MDIParentForm())
            if (offerToBars(f, Msg)) return true;
        return false;
    });
}

} // namespace

TrMenuBar::TrMenuBar(TComponent* AOwner) : TToolBar(AOwner) {
    installShortCuts();
    SetFlat(true);
    SetShowCaptions(true);
    // This assignment replaces the inherited control style with exactly these flags.
    controlStyle =
        TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csMenuEvents};
}

TrMenuBar::~TrMenuBar() {
    // Stops the menu from notifying a bar that no longer exists.
    if (menu) menu->RemoveFreeNotification(this);
}

void TrMenuBar::destroyButtons() {
    // Buttons are deleted from the last index down, so the indices still to be visited stay valid
    // if each deletion removes a button from the bar.
    for (int i = ButtonCount() - 1; i >= 0; --i)
        delete GetButtons(i);
}

void TrMenuBar::SetMenu(TMainMenu* Value) {
    if (menu == Value) return;
    if (menu) {
        destroyButtons();
        menu->RemoveFreeNotification(this);
    }
    menu = Value;
    if (!Value) return;
    Value->FreeNotification(this);
    TMenuItem* top = Value->GetItems();
    std::vector<TToolButton*> buttons;
    // One button is made per top-level item. A button whose setup throws is deleted before the
    // exception passes on, while buttons built earlier stay on the bar.
    for (int i = 0; i < top->GetCount(); ++i) {
        auto* b = new TToolButton(this);
        try {
            b->SetAutoSize(true);
            b->SetGrouped(true);
            b->SetParent(this);
        } catch (...) {
            delete b;
            throw;
        }
        buttons.push_back(b);
    }
    // Items are assigned in a second pass by the same index, so button i shows top-level item i.
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->SetMenuItem(top->GetItems(int(i)));
    ArrangeButtons();
}

void TrMenuBar::Notification(TComponent* AComponent, TOperation Operation) {
    TToolBar::Notification(AComponent, Operation);
    // When the menu is freed, its buttons go and the pointer is cleared, so no later call uses a
    // freed menu.
    if (Operation == opRemove && AComponent == menu) {
        destroyButtons();
        menu = nullptr;
    }
}

void TrMenuBar::SetEdgeBorders(TEdgeBorders Value) {
    // The bar is repainted only on a real change.
    if (edgeBorders == Value) return;
    edgeBorders = Value;
    Invalidate();
}

void TrMenuBar::SetTransparent(bool Value) {
    if (transparent == Value) return;
    transparent = Value;
    Invalidate();
}

TToolButton* TrMenuBar::FindAccelButton(QChar Key) const {
    // Both sides are upper-cased, so Alt+f finds a caption with &F. The first visible, enabled
    // button wins, and a caption without a hotkey gives a null QChar, which never matches.
    QChar k = Key.toUpper();
    for (int i = 0; i < ButtonCount(); ++i) {
        TToolButton* b = GetButtons(i);
        if (!b->GetVisible() || !b->GetEnabled()) continue;
        QChar a = GetHotkey(b->GetCaption()).toUpper();
        if (!a.isNull() && a == k) return b;
    }
    return nullptr;
}

void TrMenuBar::Paint() {
    TCanvas* c = GetCanvas();
    // A transparent bar fills with its parent's colour, falling back to its own colour when it has
    // no parent.
    TColor back = transparent && parent ? parent->GetColor() : color;
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(back);
    TRect r = GetClientRect();
    c->FillRect(r);
    unsigned edges = 0;
    if (edgeBorders.Contains(ebLeft)) edges |= BF_LEFT;
    if (edgeBorders.Contains(ebTop)) edges |= BF_TOP;
    if (edgeBorders.Contains(ebRight)) edges |= BF_RIGHT;
    if (edgeBorders.Contains(ebBottom)) edges |= BF_BOTTOM;
    // The etched edge is drawn only when at least one border is chosen.
    if (edges) DrawEdge(c, r, EDGE_ETCHED, edges);
}

void TrMenuBar::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_DIALOGKEY: {
        // The menu's own shortcuts come first; a Result of 1 reports the key as handled.
        if (menu && menu->IsShortCut(Message)) {
            Message.Result = 1;
            return;
        }
        // Alt with a caption's accelerator drops that menu; F10 alone, the first
        WORD key = WORD(Message.WParam);
        bool alt = KeyDataToShiftState(Message.LParam).Contains(ssAlt);
        // F10 counts only with no modifier at all, and only when the first button can be clicked.
        if (key == VK_F10 && KeyDataToShiftState(Message.LParam).Empty() && ButtonCount() > 0 &&
            GetButtons(0)->GetVisible() && GetButtons(0)->GetEnabled()) {
            Message.Result = 1;
            GetButtons(0)->Click();
            return;
        }
        // Virtual-key codes of letters are the uppercase ASCII codes, so these two ranges cover
        // the letter and digit keys.
        bool letter = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
        if (alt && letter)
            if (TToolButton* b = FindAccelButton(QChar(key))) {
                Message.Result = 1;
                b->Click();
                return;
            }
        break;
    }
    case CM_DIALOGCHAR:
        // a menu opens by Alt with its letter: a bare letter typed where no control takes it
        // (a window's background) is no command
        if (!KeyDataToShiftState(Message.LParam).Contains(ssAlt)) break;
        // Here WParam carries the typed character itself.
        if (TToolButton* b = FindAccelButton(QChar(char16_t(Message.WParam)))) {
            Message.Result = 1;
            b->Click();
            return;
        }
        break;
    default:
        break;
    }
    // Everything not handled above reaches the tool bar's own dispatch.
    TToolBar::Dispatch(Message);
}
