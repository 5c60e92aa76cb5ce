/*
 * Keeps menus as a tree of TMenuItem under a root item that a TMenu owns. A change to any item
 * climbs to the root's menu through changed and MenuChanged. A TMainMenu rebuilds every live
 * QMenuBar it made from the tree on each change. A TPopupMenu builds a fresh QMenu on each Popup
 * unless a runner set by SetPopupRunner chooses the item instead. Shortcuts are turned to and from
 * text through one key-name table. A visible, enabled item with the pressed shortcut is clicked by
 * the form handler, which tries the main menu, then the pop-ups of the focused control and its
 * parents, then the form's pop-up, and last the form's action lists.
 */
#include "Menus.h"

#include "Forms.h"
#include "ImgList.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "UiInternal.h"

#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <algorithm>

// ---- shortcut text --------------------------------------------------------------------------

namespace {
struct KeyName {
    WORD Key;
    const char* Name;
};
// One table serves both directions: ShortCutToText looks names up here, and TextToShortCut finds
// keys by the same names.
const KeyName kKeyNames[] = {
    {VK_BACK, "BkSp"},      {VK_TAB, "Tab"},        {VK_ESCAPE, "Esc"},   {VK_RETURN, "Enter"},
    {VK_SPACE, "Space"},    {VK_PRIOR, "PgUp"},     {VK_NEXT, "PgDn"},    {VK_END, "End"},
    {VK_HOME, "Home"},      {VK_LEFT, "Left"},      {VK_UP, "Up"},        {VK_RIGHT, "Right"},
    {VK_DOWN, "Down"},      {VK_INSERT, "Ins"},     {VK_DELETE, "Del"},   {VK_ADD, "Num +"},
    {VK_SUBTRACT, "Num -"}, {VK_MULTIPLY, "Num *"}, {VK_DIVIDE, "Num /"},
};

// The table is checked first, then digits and letters name themselves, then F-keys and numpad
// digits get a number. For example, VK_F1 + 4 gives "F5". An empty result means the key has no
// name.
QString keyName(WORD Key) {
    for (const KeyName& k : kKeyNames)
        if (k.Key == Key) return QString::fromLatin1(k.Name);
    if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z')) return QString(QChar(Key));
    if (Key >= VK_F1 && Key <= VK_F12) return QStringLiteral("F%1").arg(Key - VK_F1 + 1);
    if (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD9)
        return QStringLiteral("Num %1").arg(Key - VK_NUMPAD0);
    return QString();
}

// the runner in use; empty means the Qt one
TPopupRunner& popupRunner() {
    // A function-local static exists from its first use, whatever order files are initialised in.
    static TPopupRunner r;
    return r;
}

bool formShortCut(TCustomForm* Form, TMessage& Msg);
} // namespace

// The low byte is the key and the modifiers are separate bits, written in the order Shift, Ctrl,
// Alt. For example, scCtrl | 'S' gives "Ctrl+S". A key with no name gives empty text even when
// modifiers are set.
QString ShortCutToText(TShortCut SC) {
    if (SC == scNone) return QString();
    QString name = keyName(WORD(SC & 0xFF));
    if (name.isEmpty()) return QString();
    QString r;
    if (SC & scShift) r += QStringLiteral("Shift+");
    if (SC & scCtrl) r += QStringLiteral("Ctrl+");
    if (SC & scAlt) r += QStringLiteral("Alt+");
    return r + name;
}

TShortCut TextToShortCut(const QString& Text) {
    QString t = Text.trimmed();
    TShortCut mods = 0;
    for (;;) {
        // A prefix is taken only when text remains after it. A bare "Shift+" is therefore left
        // whole and, matching no key name, gives scNone.
        auto takes = [&](const QString& p) {
            if (t.startsWith(p, Qt::CaseInsensitive) && t.size() > p.size()) {
                t = t.mid(p.size());
                return true;
            }
            return false;
        };
        // Prefixes are stripped in any order and case. For example, "ctrl+shift+f5" leaves "f5"
        // with Ctrl and Shift set.
        if (takes(QStringLiteral("Shift+")))
            mods |= scShift;
        else if (takes(QStringLiteral("Ctrl+")))
            mods |= scCtrl;
        else if (takes(QStringLiteral("Alt+")))
            mods |= scAlt;
        else
            break;
    }
    // Every key code from 1 to 255 is named and compared, and the first whose name matches wins.
    for (WORD k = 1; k < 256; ++k) {
        QString n = keyName(k);
        if (!n.isEmpty() && n.compare(t, Qt::CaseInsensitive) == 0) return TShortCut(k | mods);
    }
    return scNone;
}

// ---- TMenuItem ------------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
    // The action is let go first so its listener no longer calls back into this item.
    SetAction(nullptr);
    for (TMenuItem* i : std::vector<TMenuItem*>(items)) {
        // Each child's parentItem is cleared before it might be deleted, so its own destructor
        // does not try to remove it from this item while it is being destroyed. Owned children are
        // left for their owner to free. The loop runs over a copy, so freeing a child does not
        // disturb it.
        i->parentItem = nullptr;
        if (!i->GetOwner()) delete i;
    }
    items.clear();
    if (parentItem) parentItem->Remove(this);
}

TMenu* TMenuItem::GetMenu() const {
    const TMenuItem* i = this;
    // Only the root item has menu set. An item not yet attached to a menu gives null here, and
    // changed then does nothing.
    while (i->parentItem)
        i = i->parentItem;
    return i->menu;
}

void TMenuItem::changed() {
    if (TMenu* m = GetMenu()) m->MenuChanged(this);
}

void TMenuItem::SetCaption(const QString& Value) {
    caption = Value;
    changed();
}

void TMenuItem::SetShortCut(TShortCut Value) {
    shortCut = Value;
    changed();
}

void TMenuItem::SetEnabled(bool Value) {
    enabled = Value;
    changed();
}

void TMenuItem::SetVisible(bool Value) {
    visible = Value;
    changed();
}

void TMenuItem::SetChecked(bool Value) {
    // Only checking a radio item unchecks the other radio siblings with the same groupIndex. Their
    // fields are set directly, so the whole change raises a single changed.
    if (checked == Value) return;
    checked = Value;
    if (Value && radioItem && parentItem)
        for (TMenuItem* s : parentItem->items)
            if (s != this && s->radioItem && s->groupIndex == groupIndex) s->checked = false;
    changed();
}

void TMenuItem::syncFromAction() {
    if (!action) return;
    // The fields are assigned directly and SetChecked handles the radio group. Both are reported
    // by one changed at the end.
    caption = action->GetCaption();
    hint = action->GetHint();
    imageIndex = action->GetImageIndex();
    shortCut = action->GetShortCut();
    enabled = action->GetEnabled();
    visible = action->GetVisible();
    SetChecked(action->GetChecked());
    changed();
}

void TMenuItem::SetAction(TCustomAction* Value) {
    if (action == Value) return;
    if (action) {
        // The old action's listener and free notification are dropped before the pointer is
        // replaced. The new action is followed and read at once.
        action->RemoveChangeListener(actionListener);
        action->RemoveFreeNotification(this);
    }
    action = Value;
    if (Value) {
        Value->FreeNotification(this);
        actionListener = Value->AddChangeListener([this] { syncFromAction(); });
        syncFromAction();
    }
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // A freed action is forgotten here, so later calls such as the destructor's SetAction(nullptr)
    // do not touch it.
    if (Operation == opRemove && AComponent == action) action = nullptr;
}

int TMenuItem::GetMenuIndex() const {
    return parentItem ? parentItem->IndexOf(const_cast<TMenuItem*>(this)) : -1;
}

void TMenuItem::SetMenuIndex(int Value) {
    if (!parentItem) return;
    TMenuItem* p = parentItem;
    // The item is removed first, so Value is clamped to the count without it. For example, with 3
    // items, moving one to 10 makes it the last item, at index 2.
    p->Remove(this);
    p->Insert(std::clamp(Value, 0, p->GetCount()), this);
}

void TMenuItem::Add(TMenuItem* Item) {
    Insert(GetCount(), Item);
}

void TMenuItem::Insert(int Index, TMenuItem* Item) {
    // An item may hang under only one parent, and Index may equal the count to append.
    if (Item->parentItem) throw EMenuError(QStringLiteral("Menu inserted twice"));
    if (Index < 0 || Index > GetCount())
        throw EMenuError(QStringLiteral("Menu index out of range"));
    items.insert(items.begin() + Index, Item);
    Item->parentItem = this;
    changed();
}

void TMenuItem::Delete(int Index) {
    if (Index < 0 || Index >= GetCount())
        throw EMenuError(QStringLiteral("Menu index out of range"));
    // Delete only detaches the item and never frees it. Clear is the call that deletes.
    items[size_t(Index)]->parentItem = nullptr;
    items.erase(items.begin() + Index);
    changed();
}

void TMenuItem::Remove(TMenuItem* Item) {
    int i = IndexOf(Item);
    if (i < 0) throw EMenuError(QStringLiteral("Sub-menu is not in menu"));
    Delete(i);
}

void TMenuItem::Clear() {
    // Every child is deleted, owned or not, and the loop runs over a copy because Remove shrinks
    // items.
    for (TMenuItem* i : std::vector<TMenuItem*>(items)) {
        Remove(i);
        delete i;
    }
}

int TMenuItem::IndexOf(TMenuItem* Item) const {
    auto it = std::find(items.begin(), items.end(), Item);
    return it == items.end() ? -1 : int(it - items.begin());
}

TMenuItem* TMenuItem::Find(const QString& ACaption) const {
    for (TMenuItem* i : items)
        if (AnsiSameText(StripHotkey(i->caption), StripHotkey(ACaption))) return i;
    return nullptr;
}

void TMenuItem::Click() {
    if (!enabled) return;
    // autoCheck toggles the item only when its action does not check itself.
    if (autoCheck && !(action && action->GetAutoCheck())) SetChecked(!checked);
    // OnClick takes precedence over the action. The action is told which component ran it before
    // Execute.
    if (OnClick) {
        OnClick(this);
    } else if (action) {
        action->ActionComponent = this;
        action->Execute();
    }
}

// ---- TMenu ----------------------------------------------------------------------------------

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner) {
    // The root item is owned by the menu and is the only item whose menu pointer is set.
    items = new TMenuItem(this);
    items->menu = this;
    InstallMenuHandlers();
}

TMenu::~TMenu() {
    // a plain delete frees the owned root item after this body; FreeObject frees it before
    // (and Notification forgets it then)
    if (items) items->menu = nullptr;
}

void TMenu::SetImages(TCustomImageList* Value) {
    if (images) images->RemoveFreeNotification(this);
    images = Value;
    if (Value) Value->FreeNotification(this);
}

void TMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // A freed image list or root item is forgotten. The root also loses its back pointer, so
    // changed stops reaching this menu.
    if (Operation == opRemove && AComponent == images) images = nullptr;
    if (Operation == opRemove && AComponent == items) {
        items->menu = nullptr;
        items = nullptr;
    }
}

namespace {
TMenuItem* findShortCut(TMenuItem* Item, TShortCut SC) {
    // The search is depth-first in menu order. Invisible items are skipped along with everything
    // under them, and a line never matches.
    for (int i = 0; i < Item->GetCount(); ++i) {
        TMenuItem* c = Item->GetItems(i);
        if (!c->GetVisible()) continue;
        if (c->GetShortCut() == SC && !c->IsLine()) return c;
        if (TMenuItem* d = findShortCut(c, SC)) return d;
    }
    return nullptr;
}
} // namespace

TMenuItem* TMenu::FindItemByShortCut(TShortCut SC) const {
    // scNone never matches any item.
    return SC == scNone ? nullptr : findShortCut(items, SC);
}

bool TMenu::IsShortCut(TMessage& Message) {
    // The shortcut combines the key code with the shift state taken from the key data.
    TShortCut sc = ShortCut(WORD(Message.WParam), KeyDataToShiftState(Message.LParam));
    TMenuItem* item = FindItemByShortCut(sc);
    if (!item) return false;
    // an item takes its action's state first
    if (TCustomAction* a = item->GetAction()) a->Update();
    // The item counts only when it and every parent up to the root are enabled. Otherwise the key
    // is left for others.
    for (TMenuItem* p = item; p; p = p->GetParent())
        if (!p->GetEnabled()) return false;
    item->Click();
    return true;
}

namespace {
// Runs an item from a Qt entry; no exception crosses Qt's event loop.
void connectClick(QAction* A, TMenuItem* Item) {
    // The lambda holds the raw item pointer, so the entries must go before their items. The menu
    // bar destructor and FillMenuBar see to that.
    QObject::connect(A, &QAction::triggered, A, [Item]() {
        try {
            Item->Click();
        } catch (...) {
            HandleCurrentException(Item);
        }
    });
}
} // namespace

// Invisible items are skipped and lines become separators. Items with children become submenus
// that carry only their enabled state. Leaves become actions wired to Click. An action is
// checkable when the item is checked, radio or auto-check. The shortcut is shown after a tab only
// as text, and the key itself is handled by IsShortCut.
void TMenu::FillQMenu(QMenu* Menu, TMenuItem* From) const {
    if (!From) From = items;
    for (int i = 0; i < From->GetCount(); ++i) {
        TMenuItem* it = From->GetItems(i);
        if (!it->GetVisible()) continue;
        if (it->IsLine()) {
            Menu->addSeparator();
            continue;
        }
        QString text = it->GetCaption();
        if (it->GetCount() > 0) {
            QMenu* sub = Menu->addMenu(text);
            sub->menuAction()->setObjectName(it->GetName());
            sub->setEnabled(it->GetEnabled());
            FillQMenu(sub, it);
            continue;
        }
        QAction* a = Menu->addAction(text);
        a->setEnabled(it->GetEnabled());
        a->setCheckable(it->GetChecked() || it->GetRadioItem() || it->GetAutoCheck());
        a->setChecked(it->GetChecked());
        if (it->GetShortCut() != scNone)
            a->setText(text + QStringLiteral("\t") + ShortCutToText(it->GetShortCut()));
        a->setObjectName(it->GetName());
        connectClick(a, it);
    }
}

TMainMenu::~TMainMenu() {
    // the entries call the items, which go with this menu
    for (const QPointer<QMenuBar>& b : bars)
        if (b) {
            // Clearing the actions and then deleting the submenus leaves no entry that could call
            // a freed item.
            b->clear();
            qDeleteAll(b->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
        }
}

QMenuBar* TMainMenu::CreateMenuBar(QWidget* Parent) {
    auto* bar = new QMenuBar(Parent);
    // A QPointer turns null once its bar is destroyed. Those entries are pruned before the new bar
    // is tracked.
    bars.erase(std::remove(bars.begin(), bars.end(), nullptr), bars.end());
    bars.emplace_back(bar);
    FillMenuBar(bar);
    return bar;
}

void TMainMenu::FillMenuBar(QMenuBar* Bar) const {
    // The old menus may be running the entry that caused this change: they go later.
    for (QMenu* m : Bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        m->deleteLater();
    // Only actions the bar itself owns are deleted, and those are deleted later. Submenu actions
    // go with their menus.
    for (QAction* a : Bar->actions()) {
        Bar->removeAction(a);
        if (a->parent() == Bar) {
            a->setParent(nullptr);
            a->deleteLater();
        }
    }
    if (!items) return; // the menu is being freed
    for (int i = 0; i < items->GetCount(); ++i) {
        TMenuItem* it = items->GetItems(i);
        // At the bar level, lines are skipped rather than shown as separators.
        if (!it->GetVisible() || it->IsLine()) continue;
        QAction* a;
        if (it->GetCount() > 0) {
            auto* m = new QMenu(it->GetCaption(), Bar);
            FillQMenu(m, it);
            a = Bar->addMenu(m);
        } else {
            a = Bar->addAction(it->GetCaption());
            connectClick(a, it);
        }
        a->setObjectName(it->GetName());
        a->setEnabled(it->GetEnabled());
    }
}

void TMainMenu::MenuChanged(TMenuItem* Item) {
    TMenu::MenuChanged(Item);
    // Every item change rebuilds every live bar. The loop runs over a copy so the list is not
    // walked while it is changed.
    bars.erase(std::remove(bars.begin(), bars.end(), nullptr), bars.end());
    for (const QPointer<QMenuBar>& b : std::vector<QPointer<QMenuBar>>(bars))
        if (b) FillMenuBar(b);
}

// ---- TPopupMenu -----------------------------------------------------------------------------

namespace {
// Return on a menu with no entry highlighted yet (one a key dropped from the menu bar) chooses
// its first entry, as a menu dropped by the keyboard stands on it, instead of only highlighting
// it and staying open.
class TReturnTakesFirst : public QObject {
public:
    bool eventFilter(QObject* Object, QEvent* Event) override {
        if (Event->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(Event);
        auto* m = qobject_cast<QMenu*>(Object);
        // Only Return or Enter on a menu with nothing highlighted is acted on.
        if (!m || m->activeAction() || (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter))
            return false;
        for (QAction* a : m->actions())
            if (!a->isSeparator() && a->isVisible() && a->isEnabled()) {
                m->setActiveAction(a);
                break;
            }
        // The filter only moves the highlight and always lets the event through.
        return false; // the menu goes on with Return on that entry
    }
};
} // namespace

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

void TPopupMenu::Popup(int X, int Y) {
    // The menu takes the mouse: a window that holds it (a grid whose double click opens this
    // menu before the button's release) lets it go, or the next click anywhere would still
    // reach that window.
    CancelCapture();
    // a hint shown for the control under the mouse would stay over the menu
    Application->CancelHint();
    // OnPopup runs before the menu is built, so changes it makes to the items show in this pop-up.
    if (OnPopup) OnPopup(this);
    TMenuItem* chosen = nullptr;
    if (popupRunner()) {
        // A runner returns the chosen item, or null when nothing was chosen, and that item is
        // clicked below.
        chosen = popupRunner()(this, TPoint{X, Y});
    } else {
        QMenu m;
        FillQMenu(&m, nullptr);
        // The filter lives on the stack, which is enough because exec blocks until the menu
        // closes.
        TReturnTakesFirst first;
        m.installEventFilter(&first);
        m.exec(QPoint(X, Y)); // the chosen entry clicks its item itself
        return;
    }
    if (chosen) chosen->Click();
}

TPopupRunner SetPopupRunner(TPopupRunner Runner) {
    TPopupRunner prev = popupRunner();
    // The previous runner is returned so the caller can put it back.
    popupRunner() = std::move(Runner);
    return prev;
}

TMenuItem* NewItem(TComponent* Owner, const QString& ACaption, TShortCut AShortCut,
                   TNotifyEvent AOnClick, bool AEnabled) {
    // The setters run before the item has a parent, so changed reaches no menu yet.
    auto* i = new TMenuItem(Owner);
    i->SetCaption(ACaption);
    i->SetShortCut(AShortCut);
    i->OnClick = std::move(AOnClick);
    i->SetEnabled(AEnabled);
    return i;
}

TMenuItem* NewLine(TComponent* Owner) {
    auto* i = new TMenuItem(Owner);
    i->SetCaption(QStringLiteral("-"));
    return i;
}

// ---- the form's shortcuts and control pop-ups -------------------------------------------------

namespace {
bool formShortCut(TCustomForm* Form, TMessage& Msg) {
    // The first source that takes the key stops the search.
    if (TMainMenu* m = Form->GetMenu())
        if (m->IsShortCut(Msg)) return true;
    // pop-up menus of the focused control and its parents
    for (TControl* c = Form->GetActiveControl(); c && c != Form; c = c->GetParent())
        if (TPopupMenu* p = c->GetPopupMenu())
            if (p->IsShortCut(Msg)) return true;
    if (TPopupMenu* p = Form->GetPopupMenu())
        if (p->IsShortCut(Msg)) return true;
    // the action lists the form owns
    for (TCustomActionList* l : std::vector<TCustomActionList*>(ActionLists()))
        if (l->GetOwner() == Form && l->IsShortCut(Msg)) return true;
    return false;
}

} // namespace

void InstallMenuHandlers() {
    // The static flag means the handlers are set once, though every TMenu constructor calls this.
    static bool done = false;
    if (done) return;
    done = true;
    SetFormShortCutHandler(formShortCut);
    SetPopupMenuHandler([](TControl* Control, TPopupMenu* Menu, TPoint Screen) {
        // Refusing when there is no menu or AutoPopup is off lets the caller go on without a
        // pop-up. The control is recorded before Popup, so OnPopup can see it.
        if (!Menu || !Menu->GetAutoPopup()) return false;
        Menu->SetPopupComponent(Control);
        Menu->Popup(Screen.X, Screen.Y);
        return true;
    });
}
