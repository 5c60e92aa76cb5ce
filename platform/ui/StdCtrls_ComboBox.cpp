// TCustomComboBox over Qt's combo box, with the owner-drawn styles.
#include "StdCtrls.h"

#include "Clipbrd.h"

#include "StdCtrlsInternal.h"
#include "UiInternal.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <algorithm>

using namespace stdctrls;

// ---- TCustomComboBox --------------------------------------------------------------------------

namespace {
// Drops the list below the combo box with DropDownCount rows, as every style of ours does (some
// Qt styles show a non-editable combo's whole list as a menu over the combo instead).
class TComboStyle : public QProxyStyle {
public:
    int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                  QStyleHintReturn* Return) const override {
        if (Hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(Hint, Option, Widget, Return);
    }
    // One style object is shared by every combo box, parented to the application object; QPointer
    // becomes null if that object is ever destroyed, and the next call makes a new one.
    static TComboStyle* Instance() {
        static QPointer<TComboStyle> one;
        if (!one) {
            one = new TComboStyle;
            one->setParent(QCoreApplication::instance());
        }
        return one;
    }
};

class TComboWidget : public QComboBox {
public:
    TComboWidget(QWidget* parent, TCustomComboBox* c) : QComboBox(parent), combo(c) {
        // Every combo widget uses the shared style, so its list drops below the field.
        setStyle(TComboStyle::Instance());
    }
    // A drop-down list draws its field as an edit field: the chosen item in the control's
    // colours, and while the combo has the focus in the selection colours with a focus mark.
    void paintEvent(QPaintEvent* e) override {
        // Editable combos keep Qt's own painting; only the list-only styles are drawn here.
        if (isEditable()) {
            QComboBox::paintEvent(e);
            return;
        }
        QStylePainter p(this);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        // The stock text and icon are cleared so the frame and arrow are drawn without a label;
        // the field is then painted over them.
        opt.currentText.clear();
        opt.currentIcon = QIcon();
        p.drawComplexControl(QStyle::CC_ComboBox, opt);
        QRect field =
            style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        // While the list is open the field is drawn as not focused.
        const bool focused = hasFocus() && !(view() && view()->isVisible());
        const QPalette& pal = palette();
        const QPalette::ColorGroup g = isEnabled() ? QPalette::Active : QPalette::Disabled;
        p.fillRect(field, pal.color(g, focused ? QPalette::Highlight : QPalette::Base));
        const int index = currentIndex();
        // Owner drawing needs both an owner-draw style and an OnDrawItem handler. With no current
        // item (index -1) the else branch runs and draws the empty currentText.
        const bool ownerDraw =
            (combo->GetStyle() == csOwnerDrawFixed || combo->GetStyle() == csOwnerDrawVariable) &&
            combo->OnDrawItem;
        if (ownerDraw && index >= 0) {
            // The temporary canvas wraps the painter only for this call; SetDrawCanvas exposes it
            // to the handler and both links are cleared before the painter goes out of scope.
            TCanvas c;
            c.SetHandle(&p);
            TOwnerDrawState st{odComboBoxEdit};
            if (focused) st += TOwnerDrawState{odSelected, odFocused};
            combo->SetDrawCanvas(&c);
            guarded(combo, [&] {
                combo->OnDrawItem(
                    combo, index,
                    TRect{field.left(), field.top(), field.right() + 1, field.bottom() + 1}, st);
            });
            combo->SetDrawCanvas(nullptr);
            c.SetHandle(nullptr);
        } else {
            p.setPen(pal.color(g, focused ? QPalette::HighlightedText : QPalette::Text));
            p.drawText(field.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       currentText());
        }
        if (focused) {
            p.setPen(QPen(pal.color(g, QPalette::HighlightedText), 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(field.adjusted(0, 0, -1, -1));
        }
    }
    void showPopup() override {
        // CBN_DROPDOWN is sent before Qt opens the list.
        notify(combo, CBN_DROPDOWN);
        // The list takes the mouse: the button's release goes to it, so a capture that the press
        // on the combo box took would outlive the click and steal the next one.
        if (GetCaptureControl() == combo) SetCaptureControl(nullptr);
        QComboBox::showPopup();
    }
    void hidePopup() override {
        // Visibility is read before hiding, so CBN_CLOSEUP is sent only when a list really closed;
        // hiding an already closed list sends nothing.
        bool was = view() && view()->isVisible();
        QComboBox::hidePopup();
        if (was) notify(combo, CBN_CLOSEUP);
    }
    TCustomComboBox* combo;
};

// Paints the items of an owner-drawn combo box through OnDrawItem.
class TOwnerDrawDelegate : public QStyledItemDelegate {
public:
    TOwnerDrawDelegate(QObject* parent, TCustomComboBox* c)
        : QStyledItemDelegate(parent), combo(c) {}
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        // Without OnDrawItem items are painted by Qt even in an owner-draw style. Of the item's
        // states only selection is passed on.
        if (!combo->OnDrawItem) {
            QStyledItemDelegate::paint(p, o, i);
            return;
        }
        TCanvas c;
        c.SetHandle(p);
        TOwnerDrawState st;
        if (o.state & QStyle::State_Selected) st.Include(odSelected);
        QRect r = o.rect;
        combo->SetDrawCanvas(&c);
        guarded(combo, [&] {
            combo->OnDrawItem(combo, i.row(),
                              TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, st);
        });
        combo->SetDrawCanvas(nullptr);
        c.SetHandle(nullptr);
    }
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
        QSize s = QStyledItemDelegate::sizeHint(o, i);
        // The row height is ItemHeight, or for csOwnerDrawVariable whatever OnMeasureItem writes
        // into h for that row; the width stays Qt's.
        int h = combo->GetItemHeight();
        if (combo->GetStyle() == csOwnerDrawVariable && combo->OnMeasureItem)
            guarded(combo, [&] { combo->OnMeasureItem(combo, i.row(), h); });
        s.setHeight(h);
        return s;
    }
    TCustomComboBox* combo;
};
} // namespace

TCustomComboBox::TCustomComboBox(TComponent* AOwner) : TWinControl(AOwner) {
    items = std::make_unique<TStringList>();
    // Every change to items goes through itemsChanged, which mirrors the list into the widget.
    items->OnChange = [this](TObject* S) { itemsChanged(S); };
    SetBounds(0, 0, 145, 21);
    SetTabStop(true);
    SetParentColor(false);
    color = clWindow;
}

TCustomComboBox::~TCustomComboBox() {
    // The handler captures this; clearing it stops item changes after this point from reaching
    // itemsChanged.
    items->OnChange = nullptr;
}

QComboBox* TCustomComboBox::ComboBox() const {
    // Null while there is no handle, or when the handle is not a QComboBox.
    return handle ? qobject_cast<QComboBox*>(static_cast<QWidget*>(handle)) : nullptr;
}

QWidget* TCustomComboBox::CreateWindowWidget(const TCreateParams&, QWidget* ParentWidget) {
    return new TComboWidget(ParentWidget, this);
}

void TCustomComboBox::CreateWnd() {
    // syncing is a counter, not a flag, so nested syncItems calls keep it raised; while it is
    // above zero the signal lambdas below send no notifications for changes made in code.
    ++syncing;
    TWinControl::CreateWnd();
    QComboBox* cb = ComboBox();
    if (cb) {
        // Only csDropDown and csSimple get a text field; in the other styles the lineEdit-based
        // members return 0 or do nothing.
        bool editable = style == csDropDown || style == csSimple;
        cb->setEditable(editable);
        // NoInsert keeps typed text out of the list, so items stays the only source of entries.
        cb->setInsertPolicy(QComboBox::NoInsert);
        // At least one visible row, even for a count of 0 or less.
        cb->setMaxVisibleItems(std::max(1, dropDownCount));
        if (style == csOwnerDrawFixed || style == csOwnerDrawVariable)
            cb->setItemDelegate(new TOwnerDrawDelegate(cb, this));
        syncItems();
        // Restores the index that DestroyWnd saved when the window is recreated.
        cb->setCurrentIndex(itemIndex);
        if (editable) {
            cb->setEditText(text);
            if (maxLength > 0) cb->lineEdit()->setMaxLength(maxLength);
            // Each connection uses cb as its context, so it ends when that widget is destroyed.
            QObject::connect(cb, &QComboBox::editTextChanged, cb, [this](const QString&) {
                if (!syncing) notify(this, CBN_EDITCHANGE);
            });
            // a right click on the text field asks the combo box for its menu, as on an edit
            QLineEdit* field = cb->lineEdit();
            field->setContextMenuPolicy(Qt::CustomContextMenu);
            QObject::connect(
                field, &QWidget::customContextMenuRequested, cb, [this, field](const QPoint& At) {
                    const QPoint g = field->mapToGlobal(At);
                    // The point is converted to screen coordinates and packed as x in the low word
                    // and y in the high word, the form DefaultHandler passes on to the edit menu.
                    sendToWindow(this, WM_CONTEXTMENU, WPARAM(handle), MAKELONG(g.x(), g.y()));
                });
        }
        // activated is emitted only when the user chooses an item, not on setCurrentIndex.
        QObject::connect(cb, &QComboBox::activated, cb, [this](int) {
            if (!syncing) notify(this, CBN_SELCHANGE);
        });
    }
    --syncing;
}

void TCustomComboBox::DestroyWnd() {
    // The widget's index is saved before the widget goes, so a recreated window starts from it.
    if (QComboBox* cb = ComboBox()) itemIndex = cb->currentIndex();
    TWinControl::DestroyWnd();
}

void TCustomComboBox::syncItems() {
    // Rebuilds the widget's list from items, keeping the current index while it is still in range
    // and, for editable styles, the typed text: index 4 with three items left becomes -1.
    QComboBox* cb = ComboBox();
    if (!cb) return;
    ++syncing;
    QString t = cb->isEditable() ? cb->currentText() : QString();
    int idx = cb->currentIndex();
    cb->clear();
    cb->addItems(items->ToStringList());
    cb->setCurrentIndex(idx < cb->count() ? idx : -1);
    if (cb->isEditable()) cb->setEditText(t);
    --syncing;
}

void TCustomComboBox::itemsChanged(TObject*) {
    // The stored index is dropped once the list shrinks below it.
    if (itemIndex >= items->Count()) itemIndex = -1;
    syncItems();
}

int TCustomComboBox::GetItemIndex() {
    // While the widget exists its index wins over the stored one.
    if (QComboBox* cb = ComboBox()) return cb->currentIndex();
    return itemIndex;
}

void TCustomComboBox::SetItemIndex(int Value) {
    // Any value outside -1..Count-1 becomes -1: 7 with five items gives -1. Without a handle the
    // stored text follows the chosen item.
    if (Value < -1 || Value >= items->Count()) Value = -1;
    itemIndex = Value;
    if (QComboBox* cb = ComboBox()) {
        ++syncing;
        cb->setCurrentIndex(Value);
        // An editable field is cleared explicitly when no item is chosen.
        if (Value < 0 && cb->isEditable()) cb->setEditText(QString());
        --syncing;
    } else {
        text = Value >= 0 ? items->Get(Value) : QString();
    }
}

QString TCustomComboBox::GetTextBuf() {
    // Without a widget, list-only styles give the chosen item's text and editable styles the
    // stored text.
    if (QComboBox* cb = ComboBox()) return cb->currentText();
    if (style == csDropDownList || style == csOwnerDrawFixed || style == csOwnerDrawVariable)
        return itemIndex >= 0 ? items->Get(itemIndex) : QString();
    return text;
}

void TCustomComboBox::SetTextBuf(const QString& Value) {
    bool editable = style == csDropDown || style == csSimple;
    // In list-only styles a text can only choose the item it names, or none when IndexOf finds
    // nothing.
    if (!editable) {
        SetItemIndex(items->IndexOf(Value));
        return;
    }
    text = Value;
    int i = items->IndexOf(Value);
    if (QComboBox* cb = ComboBox()) {
        ++syncing;
        // a text that is no item leaves no item current: the list would open on the last one
        cb->setCurrentIndex(i >= 0 && items->Get(i) == Value ? i : -1);
        cb->setEditText(Value);
        --syncing;
    } else {
        itemIndex = (i >= 0 && items->Get(i) == Value) ? i : -1;
    }
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
    if (style == Value) return;
    // Index and text are read from the widget before RecreateWnd destroys it, because the new
    // widget is built from these fields.
    itemIndex = GetItemIndex();
    text = GetTextBuf();
    style = Value;
    RecreateWnd();
}

void TCustomComboBox::SetDropDownCount(int Value) {
    dropDownCount = Value;
    // At least one visible row, as in CreateWnd.
    if (QComboBox* cb = ComboBox()) cb->setMaxVisibleItems(std::max(1, Value));
}

void TCustomComboBox::SetSorted(bool Value) {
    sorted = Value;
    items->SetSorted(Value);
}

void TCustomComboBox::SetMaxLength(int Value) {
    maxLength = Value;
    if (QComboBox* cb = ComboBox())
        if (cb->lineEdit()) cb->lineEdit()->setMaxLength(Value > 0 ? Value : 32767);
}

bool TCustomComboBox::GetDroppedDown() {
    QComboBox* cb = ComboBox();
    return cb && cb->view() && cb->view()->isVisible();
}

void TCustomComboBox::SetDroppedDown(bool Value) {
    // HandleNeeded lets the list be opened before the window exists; the popup is shown or hidden
    // only when its state differs from Value.
    HandleNeeded();
    if (QComboBox* cb = ComboBox()) {
        if (Value && !GetDroppedDown())
            cb->showPopup();
        else if (!Value && GetDroppedDown())
            cb->hidePopup();
    }
}

int TCustomComboBox::GetSelStart() {
    QComboBox* cb = ComboBox();
    return cb && cb->lineEdit() ? cb->lineEdit()->cursorPosition() : 0;
}

void TCustomComboBox::SetSelStart(int Value) {
    if (QComboBox* cb = ComboBox())
        if (cb->lineEdit()) cb->lineEdit()->setCursorPosition(Value);
}

int TCustomComboBox::GetSelLength() {
    QComboBox* cb = ComboBox();
    // The length is the size of the selected text, 0 when there is no field.
    return cb && cb->lineEdit() ? int(cb->lineEdit()->selectedText().size()) : 0;
}

void TCustomComboBox::SetSelLength(int Value) {
    // The selection starts at the current cursor position, as GetSelStart reports it.
    if (QComboBox* cb = ComboBox())
        if (cb->lineEdit()) cb->lineEdit()->setSelection(GetSelStart(), Value);
}

void TCustomComboBox::SelectAll() {
    if (QComboBox* cb = ComboBox())
        if (cb->lineEdit()) cb->lineEdit()->selectAll();
}

void TCustomComboBox::Clear() {
    // The list is emptied first; SetTextBuf then clears the text, and in list-only styles sets the
    // index to -1.
    items->Clear();
    SetTextBuf(QString());
}

void TCustomComboBox::Change() {
    // Suppressed while the component is loading.
    if (!IsLoading() && OnChange) OnChange(this);
}

void TCustomComboBox::Select() {
    // OnSelect replaces OnChange for choices from the list; with no OnSelect a choice fires
    // OnChange.
    if (OnSelect)
        OnSelect(this);
    else
        Change();
}

void TCustomComboBox::DropDown() {
    if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
    if (OnCloseUp) OnCloseUp(this);
}

void TCustomComboBox::CNCommand(TMessage& Message) {
    // The notification code is in the high word of WParam. dropped is true between CBN_DROPDOWN
    // and CBN_CLOSEUP; a choice runs Click before Select.
    switch (Message.WParamHi()) {
    case CBN_DBLCLK:
        DblClick();
        break;
    case CBN_EDITCHANGE:
        Change();
        break;
    case CBN_DROPDOWN:
        dropped = true;
        DropDown();
        break;
    case CBN_SELCHANGE:
        Click();
        Select();
        break;
    case CBN_CLOSEUP:
        dropped = false;
        CloseUp();
        break;
    default:
        break;
    }
}

void TCustomComboBox::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_PAINT:
        // the native widget paints itself (a paint into a given canvas goes the usual way)
        if (Message.WParam == 0) {
            DefaultHandler(Message);
            return;
        }
        TWinControl::Dispatch(Message);
        return;
    case CN_COMMAND:
        CNCommand(Message);
        return;
    case WM_CHAR:
        if (charCase != ecNormal && Message.WParam >= 32)
            Message.WParam = applyCase(QChar(char16_t(Message.WParam)), charCase).unicode();
        TWinControl::Dispatch(Message);
        return;
    case CB_GETCOUNT:
        Message.Result = items->Count();
        return;
    case CB_GETCURSEL:
        Message.Result = GetItemIndex();
        return;
    case CB_SETCURSEL:
        SetItemIndex(int(Message.WParam));
        // Result is the index actually set: -1 when the request was out of range.
        Message.Result = GetItemIndex();
        return;
    case CB_SHOWDROPDOWN:
        SetDroppedDown(Message.WParam != 0);
        Message.Result = 1;
        return;
    case CB_GETDROPPEDSTATE:
        Message.Result = GetDroppedDown() ? 1 : 0;
        return;
    case WM_GETDLGCODE:
        // Arrows and characters are always wanted; while the list is open all keys are, so Enter
        // and Escape reach the list rather than the dialog.
        Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        if (GetDroppedDown()) Message.Result |= DLGC_WANTALLKEYS;
        return;
    case CM_ENTER:
        // The base handling runs first; 0x8000 is the key-down bit, so entry by a mouse click
        // leaves the selection where the click put it.
        TWinControl::Dispatch(Message);
        // entered by the keyboard, the text field's text is selected: typing replaces it
        if (!(GetKeyState(VK_LBUTTON) & 0x8000)) SelectAll();
        return;
    case EM_GETSEL:
    case EM_SETSEL:
    case EM_CANUNDO:
    case WM_UNDO:
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
        editMessage(Message);
        return;
    default:
        TWinControl::Dispatch(Message);
    }
}

// The messages of a text field, on the combo box's field (none without one).
void TCustomComboBox::editMessage(TMessage& Message) {
    QComboBox* cb = ComboBox();
    QLineEdit* e = cb ? cb->lineEdit() : nullptr;
    // Result defaults to 0, which is also the whole answer when the style has no text field.
    Message.Result = 0;
    if (!e) return;
    // With no selection, start is the cursor and length 0. EM_GETSEL packs start in the low word
    // and end in the high word: three characters selected from 2 give low 2 and high 5.
    const int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    const int length = e->hasSelectedText() ? int(e->selectedText().size()) : 0;
    switch (Message.Msg) {
    case EM_GETSEL:
        Message.Result = MAKELONG(start, start + length);
        return;
    case EM_SETSEL: {
        const int from = int(Message.WParam);
        // A negative LParam means the end of the text, so (0, -1) selects all; a negative WParam
        // removes the selection.
        const int to = Message.LParam < 0 ? int(e->text().size()) : int(Message.LParam);
        if (from < 0) {
            e->deselect();
            return;
        }
        e->setSelection(from, to - from);
        return;
    }
    case EM_CANUNDO:
        Message.Result = e->isUndoAvailable() ? 1 : 0;
        return;
    case WM_UNDO:
        e->undo();
        return;
    case WM_COPY:
        if (length > 0) Clipboard()->SetAsText(e->selectedText());
        return;
    case WM_CUT:
        if (length > 0) {
            Clipboard()->SetAsText(e->selectedText());
            e->del();
        }
        return;
    case WM_CLEAR:
        if (length > 0) e->del();
        return;
    case WM_PASTE:
        // The pasted text goes through SingleLine, and QLineEdit::insert replaces any selection.
        e->insert(SingleLine(Clipboard()->GetAsText()));
        return;
    default:
        return;
    }
}

void TCustomComboBox::DefaultHandler(TMessage& Message) {
    QComboBox* cb = ComboBox();
    const bool field = cb && cb->lineEdit();
    // While the list is closed, a key with an edit command (per EditCommandOfKey) runs that
    // command instead of reaching the widget.
    if (field && Message.Msg == WM_KEYDOWN && !GetDroppedDown())
        if (const UINT command =
                EditCommandOfKey(WORD(Message.WParam), KeyDataToShiftState(Message.LParam))) {
            PerformEditCommand(this, command);
            return;
        }
    if (field && Message.Msg == WM_CONTEXTMENU) {
        // The combo box takes the focus before its edit menu opens, and Result 1 marks the menu
        // request as handled.
        if (!Focused() && CanFocus()) SetFocus();
        PopupEditMenu(this, Message.LParam, EditMenuState(this, TextModifiable(), false));
        Message.Result = 1;
        return;
    }
    TWinControl::DefaultHandler(Message);
}
