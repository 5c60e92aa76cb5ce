/*
 * Implements data-aware combo boxes bound to a field through its data link. The link's
 * notifications call dataChange, which shows the field's text through SetComboText with the
 * showing counter raised, and updateData, which writes GetComboText back. While showing is
 * nonzero, Change and Click neither begin an edit nor mark the link modified. A user change goes
 * through beginChange, which enters edit and restores the user's choice if entering edit
 * redisplayed the field. TRxDBComboBox adds a values list parallel to items: with enableValues the
 * field stores values[i] while the list shows items[i].
 */
#include "RxDBComb.h"

#include "DBUtils.h"
#include "RXDBCtrl.h"
#include "RXConst.h"
#include "VCLUtils.h"

#include <QComboBox>
#include <QLineEdit>

// ---- TCustomDBComboBox --------------------------------------------------------------------

TCustomDBComboBox::TCustomDBComboBox(TComponent* AOwner) : TFieldDataLinkControl(AOwner) {
    ConnectFieldLink(dataLink.get(), this, &TCustomDBComboBox::dataChange,
                     &TCustomDBComboBox::editingChange, &TCustomDBComboBox::updateData);
    controlStyle.Include(csReplicatable);
}

TCustomDBComboBox::~TCustomDBComboBox() = default;

bool TCustomDBComboBox::listStyle() const {
    // In these styles there is no editable text: the text is only the selected item.
    return style == csDropDownList || style == csOwnerDrawFixed || style == csOwnerDrawVariable;
}

void TCustomDBComboBox::SetStyle(TComboBoxStyle Value) {
    // csSimple is refused through DBError when the data source is fixed, before the style changes.
    if (Value == csSimple && dataLink->GetDataSourceFixed()) DBError(RxLoadStr(SNotInDBCtrlGrid));
    TCustomComboBox::SetStyle(Value);
    // Shows the field again in the new style.
    dataChange(nullptr);
}

QString TCustomDBComboBox::GetComboText() {
    if (!listStyle()) return GetText();
    const int i = GetItemIndex();
    // In list styles the text comes from the selected item, and is empty when nothing is selected.
    return i >= 0 ? items->Get(i) : QString();
}

void TCustomDBComboBox::SetComboText(const QString& Value) {
    // Equal text returns early, so redisplaying the same value causes no Change.
    if (Value == GetComboText()) return;
    ++showing;
    if (style != csDropDown) {
        // Outside csDropDown the value is first looked up in items, and an empty value selects
        // nothing. For example, "B" in items A, B, C selects index 1 and returns.
        int i = Value.isEmpty() ? -1 : items->IndexOf(Value);
        SetItemIndex(i < items->Count() ? i : -1);
        if (i >= 0) {
            --showing;
            return;
        }
    }
    // If there is no match, editable styles take the value as text and list styles are left with
    // no selection.
    if (!listStyle()) SetTextBuf(Value);
    --showing;
}

QString TCustomDBComboBox::GetPaintText() {
    TField* f = dataLink->GetField();
    return f ? f->GetText() : QString();
}

void TCustomDBComboBox::dataChange(TObject*) {
    // While the list is dropped down the field is not shown, so the list the user is browsing is
    // not overwritten.
    if (GetDroppedDown()) return;
    TField* f = dataLink->GetField();
    SetComboText(f ? f->GetText() : (IsDesigning() ? GetName() : QString()));
}

void TCustomDBComboBox::updateData(TObject*) {
    // The field converts the text itself through SetText.
    if (TField* f = dataLink->GetField()) f->SetText(GetComboText());
}

void TCustomDBComboBox::editingChange(TObject*) {
    // Only styles with an edit line are toggled read-only.
    if (style != csDropDown && style != csSimple) return;
    if (QComboBox* cb = ComboBox())
        if (QLineEdit* e = cb->lineEdit()) e->setReadOnly(!dataLink->GetEditing());
}

void TCustomDBComboBox::CreateWnd() {
    TFieldDataLinkControl::CreateWnd();
    // The native control is recreated here, so its line edit takes the current editing state
    // again.
    editingChange(nullptr);
}

void TCustomDBComboBox::Loaded() {
    TFieldDataLinkControl::Loaded();
    // At design time, after loading, shows the field or the control's name.
    if (IsDesigning()) dataChange(nullptr);
}

bool TCustomDBComboBox::beginChange() {
    // The native list or edit has changed already; the record going into edit state shows the
    // field again, which must not undo what the user chose or typed.
    const int chosen = GetItemIndex();
    const QString text = GetText();
    // the value the field holds chosen again changes nothing: no edit begins for it
    if (!dataLink->GetEditing())
        if (TField* f = dataLink->GetField(); f && GetComboText() == f->GetText()) return true;
    // Returns false when the record cannot enter edit; the CN_COMMAND handler then reverts the
    // choice.
    if (!dataLink->Edit()) return false;
    ++showing;
    // Restores the user's index and, in editable styles, the typed text; the raised showing
    // counter keeps this restore from starting another edit.
    if (GetItemIndex() != chosen) SetItemIndex(chosen);
    if (!listStyle() && GetText() != text) SetTextBuf(text);
    --showing;
    return true;
}

void TCustomDBComboBox::Change() {
    // The edit begins before the base Change notifies, and Modified follows it; neither happens
    // while the field is being shown.
    if (!showing) beginChange();
    TCustomComboBox::Change();
    if (!showing) dataLink->Modified();
}

void TCustomDBComboBox::Click() {
    if (!showing) beginChange();
    TCustomComboBox::Click();
    if (!showing) dataLink->Modified();
}

void TCustomDBComboBox::DropDown() {
    // Opening the list changes nothing: the record's edit begins with a choice made in it
    // (an abandoned one leaves the record as it was, not in edit).
    TCustomComboBox::DropDown();
}

void TCustomDBComboBox::CloseUp() {
    TCustomComboBox::CloseUp();
    // an abandoned choice on a record that is not being edited is undone
    if (!dataLink->GetEditing()) dataChange(nullptr);
}

void TCustomDBComboBox::KeyDown(WORD& Key, TShiftState Shift) {
    TCustomComboBox::KeyDown(Key, Shift);
    // only the keys that change the value begin the record's edit: the caret keys, F4 and
    // Alt+Down (which open the list) leave the record as it is
    const bool arrow = (Key == VK_UP || Key == VK_DOWN) && !Shift.Contains(ssAlt);
    if (arrow || Key == VK_BACK || Key == VK_DELETE)
        if (!dataLink->Edit() && arrow) Key = 0;
}

void TCustomDBComboBox::KeyPress(QChar& Key) {
    TCustomComboBox::KeyPress(Key);
    if (Key.isNull()) return;
    const char16_t k = Key.unicode();
    TField* f = dataLink->GetField();
    // A printable character the field does not accept is dropped with a beep.
    if (k >= 32 && f && !f->IsValidChar(Key)) {
        ErrorBeep();
        Key = QChar();
        return;
    }
    // Backspace, codes 22 and 24, and any printable character begin the edit.
    if (k == VK_BACK || k == 22 || k == 24 || k >= 32) {
        dataLink->Edit();
    } else if (k == VK_ESCAPE) {
        // Escape takes back the record's changes and selects the text.
        dataLink->TakeBack();
        SelectAll();
    }
}

void TCustomDBComboBox::paintCopy(TCanvas* Canvas) {
    QString text = GetPaintText();
    // Outside csDropDown, field text that is not among the items paints blank.
    if (style != csDropDown && items->IndexOf(text) < 0) text.clear();
    TRect r = GetClientRect();
    Canvas->GetBrush()->SetColor(color);
    Canvas->FillRect(r);
    TRect edge = r;
    DrawEdge(Canvas, edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    // Leaves room for the drop button at the system scroll bar width, except in csSimple.
    const int bw = style == csSimple ? 0 : GetSystemMetrics(SM_CXVSCROLL);
    if (bw > 0)
        DrawFrameControl(Canvas, TRect{edge.Right - bw, edge.Top, edge.Right, edge.Bottom},
                         DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (enabled ? 0u : DFCS_INACTIVE));
    Canvas->SetFont(font.get());
    if (!enabled) Canvas->GetFont()->SetColor(clGrayText);
    Canvas->GetBrush()->SetStyle(bsClear);
    TRect tr{edge.Left + 2, edge.Top, edge.Right - bw, edge.Bottom};
    Canvas->DrawText(text, tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void TCustomDBComboBox::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CN_COMMAND:
        // a choice on a record that cannot be edited does not stay
        if (Message.WParamHi() == CBN_SELCHANGE && !showing && !beginChange()) {
            if (style != csSimple && HandleAllocated())
                PostMessage(GetHandle(), CB_SHOWDROPDOWN, 0, 0);
            dataChange(nullptr);
            return;
        }
        break;
    case CM_WANTSPECIALKEY:
        if (WORD(Message.WParam) == VK_ESCAPE && dataLink->IsModified()) {
            Message.Result = 1;
            return;
        }
        break;
    case CM_EXIT:
        try {
            // On leaving, the value is written. On failure the text is selected, focus is returned
            // and the error is rethrown; on success the message continues to the base.
            dataLink->UpdateRecord();
        } catch (...) {
            SelectAll();
            if (CanFocus()) SetFocus();
            throw;
        }
        break;
    case WM_PAINT:
        if (controlState.Contains(csPaintCopy) && Message.WParam) {
            paintCopy(reinterpret_cast<TCanvas*>(Message.WParam));
            return;
        }
        break;
    default:
        break;
    }
    TFieldDataLinkControl::Dispatch(Message);
}

// ---- TRxDBComboBox ------------------------------------------------------------------------

TRxDBComboBox::TRxDBComboBox(TComponent* AOwner)
    : TCustomDBComboBox(AOwner), values(std::make_unique<TStringList>()) {
    // A change to values redisplays the field only while values are in use.
    values->OnChange = [this](TObject*) {
        if (enableValues) dataChange(nullptr);
    };
    // Starts as a drop-down list, the style that values need.
    TCustomDBComboBox::SetStyle(csDropDownList);
}

TRxDBComboBox::~TRxDBComboBox() {
    values->OnChange = nullptr;
}

void TRxDBComboBox::SetItems(TStrings* Value) {
    items->Assign(Value);
    dataChange(nullptr);
}

void TRxDBComboBox::SetEnableValues(bool Value) {
    if (enableValues == Value) return;
    // Enabling values moves an editable style to csDropDownList.
    if (Value && (style == csDropDown || style == csSimple))
        TCustomDBComboBox::SetStyle(csDropDownList);
    enableValues = Value;
    dataChange(nullptr);
}

void TRxDBComboBox::SetStyle(TComboBoxStyle Value) {
    // An editable style turns values off before the style changes.
    if (Value == csDropDown || Value == csSimple) enableValues = false;
    TCustomDBComboBox::SetStyle(Value);
}

QString TRxDBComboBox::GetComboText() {
    if ((style == csDropDown || style == csSimple) && !enableValues) return GetText();
    const int i = GetItemIndex();
    if (i < 0) return QString();
    // With items Red, Green and values R, G, selecting Green gives "G". An index beyond values
    // gives empty text.
    if (enableValues) return i < values->Count() ? values->Get(i) : QString();
    return items->Get(i);
}

void TRxDBComboBox::SetComboText(const QString& Value) {
    if (Value == GetComboText()) return;
    ++showing;
    if (style != csDropDown) {
        // With values, "G" is found at index 1 in values and selects Green. An index beyond the
        // items selects nothing.
        int i =
            Value.isEmpty() ? -1 : (enableValues ? values->IndexOf(Value) : items->IndexOf(Value));
        if (i >= items->Count()) i = -1;
        SetItemIndex(i);
        if (i >= 0) {
            --showing;
            return;
        }
    }
    // Editable styles fall back to showing the value as text.
    if (style == csDropDown || style == csSimple) SetTextBuf(Value);
    --showing;
}

QString TRxDBComboBox::GetPaintText() {
    TField* f = dataLink->GetField();
    if (!f) return QString();
    if (!enableValues) return f->GetText();
    const int i = values->IndexOf(f->GetText());
    // Maps the field's stored value back to its item for painting, for example "G" to Green.
    return i >= 0 && i < items->Count() ? items->Get(i) : QString();
}

void TRxDBComboBox::checkChoice() {
    if (!enableValues || showing) return;
    const int i = GetItemIndex();
    // Only a selection with no counterpart in values is refused, such as a third item when values
    // has two entries.
    if (i < 0 || i < values->Count()) return;
    const QString item = items->Get(i);
    // the field's value stays, and shows again
    ++showing;
    // The selection is cleared and the field shown again with showing raised, so no edit begins;
    // the error then names the item.
    SetItemIndex(-1);
    dataChange(nullptr);
    --showing;
    throw Exception(Format(QString::fromUtf8(SNoValueForItem), {item}));
}

void TRxDBComboBox::Change() {
    // Runs before the base Change, so a refused item begins no edit.
    checkChoice();
    TCustomDBComboBox::Change();
}

void TRxDBComboBox::Click() {
    checkChoice();
    TCustomDBComboBox::Click();
}

void TRxDBComboBox::updateData(TObject* Sender) {
    // Also checked when the record is updated, so an item without a value is not written to the
    // field.
    checkChoice();
    TCustomDBComboBox::updateData(Sender);
}
