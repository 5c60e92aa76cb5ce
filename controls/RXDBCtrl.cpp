/*
 * Implements the date edit bound to a field through its data link. The link's data, editing and
 * update notifications run dataChange, editingChange and updateData. dataChange writes the field's
 * date into the edit with inReset set, so Change and SetDate treat it as display rather than user
 * input. Keys, paste, cut, the calendar and the date keys go through editRequest, which puts the
 * record into edit before the value changes. CM_EXIT then writes the value back with UpdateRecord,
 * and updateData keeps the field's time of day.
 */
#include "RXDBCtrl.h"

#include "Clipbrd.h"
#include "ScopeGuard.h"
#include "VCLUtils.h"

// ---- TDBDateEdit --------------------------------------------------------------------------

TDBDateEdit::TDBDateEdit(TComponent* AOwner) : TFieldDataLinkControl(AOwner) {
    ConnectFieldLink(dataLink.get(), this, &TDBDateEdit::dataChange, &TDBDateEdit::editingChange,
                     &TDBDateEdit::updateData);
    controlStyle.Include(csReplicatable);
    // Starts read-only; editingChange lifts this only while the data link is editing.
    TCustomComboEdit::SetReadOnly(true);
    alwaysEnableButton = true;
    // Routes the calendar's accept through acceptDate, which can veto the chosen date.
    OnAcceptDate = [this](TObject* S, TDateTime& D, bool& A) { acceptDate(S, D, A); };
    UpdateMask();
}

TDBDateEdit::~TDBDateEdit() {
    OnAcceptDate = nullptr;
}

TDateTime TDBDateEdit::fieldDate() const {
    TField* f = dataLink->GetField();
    // A missing field and a null field both read as NullDate, which editRequest and paintCopy
    // treat as empty.
    return !f || f->IsNull() ? NullDate : f->GetAsDateTime();
}

void TDBDateEdit::dataChange(TObject*) {
    TField* f = dataLink->GetField();
    // At design time without a field the mask is removed, so the control's name shows as plain
    // text and not in date shape.
    if (!f && IsDesigning()) {
        SetEditMask(QString());
        SetText(GetName());
        return;
    }
    const QString mask = DefDateMask(blanksChar, fourDigits());
    // The mask is set only when it differs, so a repeated data change does not reformat the text.
    if (GetEditMask() != mask) SetEditMask(mask);
    // showing the field changes nothing in it: the data link is not told of a modification
    inReset = true;
    // inReset is set only around the SetDate call, so Change does not mark the link modified and
    // SetDate skips its range check.
    TScopeGuard reset([this] { inReset = false; });
    const QString before = GetText();
    // Without a field, the edit shows today when defaultToday is set and the empty date otherwise.
    TCustomDateEdit::SetDate(f ? fieldDate() : (defaultToday ? ::Date() : NullDate));
    reset.End();
    SetModified(false);
    // another record's date (a record begun by "+" while the keyboard is here) is selected, so
    // that typing replaces it as it does after Tab
    if (Focused() && GetText() != before) SelectAll();
}

void TDBDateEdit::SetDefaultToday(bool Value) {
    if (Value == defaultToday) return;
    TCustomDateEdit::SetDefaultToday(Value);
    // Shows the field again so the new default takes effect at once on an empty field.
    dataChange(nullptr);
}

void TDBDateEdit::editingChange(TObject*) {
    TCustomComboEdit::SetReadOnly(!dataLink->GetEditing());
}

void TDBDateEdit::updateData(TObject*) {
    TField* f = dataLink->GetField();
    if (!f) return;
    ValidateEdit();
    const TDateTime d = GetDate();
    // An empty edit clears the field instead of storing NullDate.
    if (d == NullDate) {
        f->Clear();
        return;
    }
    const TDateTime old = fieldDate();
    // Only a change of day is written, and the field's time of day is kept: a field of 3 May 14:30
    // edited to 5 May gives 5 May 14:30. The same day leaves the field untouched.
    if (DateOf(old) != DateOf(d)) f->SetAsDateTime(ComposeDateTime(d, old));
}

bool TDBDateEdit::editRequest() {
    const bool ok = dataLink->Edit();
    if (ok && defaultToday)
        if (TField* f = dataLink->GetField(); f && fieldDate() == NullDate) f->SetAsDateTime(Now());
    return ok;
}

void TDBDateEdit::acceptDate(TObject*, TDateTime&, bool& Action) {
    TDataSource* src = GetDataSource();
    // The pick is kept only if it was not already refused and a modifiable dataset exists;
    // EditCanModify then begins the edit.
    Action = Action && src && src->GetDataSet() && src->GetDataSet()->GetCanModify();
    if (Action) Action = EditCanModify();
}

void TDBDateEdit::SetDate(TDateTime Value) {
    // The range check is skipped for values shown by dataChange, outside edit, for the empty date,
    // and with dateAutoBetween.
    if (!dateAutoBetween && !inReset && dataLink->GetEditing() && Value != NullDate) {
        QString error = DateRangeError(Value, minDate, maxDate, dateFormat);
        if (!error.isEmpty()) throw Exception(error);
    }
    TCustomDateEdit::SetDate(Value);
}

void TDBDateEdit::ApplyDate(TDateTime Value) {
    editRequest();
    TCustomDateEdit::ApplyDate(Value);
}

void TDBDateEdit::AcceptValue(const Variant& Value) {
    TField* f = dataLink->GetField();
    if (!f) {
        TCustomDateEdit::AcceptValue(Value);
        return;
    }
    // A null or empty value clears the field; otherwise only the chosen day replaces the field's
    // day.
    if (VarIsNull(Value) || VarIsEmpty(Value))
        f->Clear();
    else
        f->SetAsDateTime(ComposeDateTime(DateOf(Value.AsDate()), fieldDate()));
    popupVisible = popup && popup->GetVisible();
    DoChange();
}

void TDBDateEdit::UpdateMask() {
    dateFormat = DefDateFormat(fourDigits());
    UpdatePopup();
    dataChange(nullptr);
}

bool TDBDateEdit::EditCanModify() {
    return editRequest();
}

void TDBDateEdit::Change() {
    // Text changes made while formatting or while showing the field do not mark the link modified.
    if (!formatting && !inReset) dataLink->Modified();
    TCustomDateEdit::Change();
}

void TDBDateEdit::KeyDown(WORD& Key, TShiftState Shift) {
    TCustomDateEdit::KeyDown(Key, Shift);
    // (a paste begins the edit itself, once it is known to be taken)
    if (!GetReadOnly() && Key == VK_DELETE) editRequest();
}

void TDBDateEdit::KeyPress(QChar& Key) {
    // a digit puts the record into edit first: what it replaces may then be blanked
    if (Key >= u'0' && Key <= u'9' && dataLink->GetField() && !GetReadOnly()) editRequest();
    TCustomDateEdit::KeyPress(Key);
    if (Key.isNull()) return;
    const char16_t k = Key.unicode();
    const bool digit = k >= u'0' && k <= u'9';
    // With a field, a printable character that is neither a digit nor the date separator is
    // refused with a beep; control characters pass.
    if (dataLink->GetField() && k >= 32 && !digit && Key != FormatSettings.DateSeparator) {
        ErrorBeep();
        Key = QChar();
        return;
    }
    if (digit || k == VK_BACK) {
        editRequest();
    } else if (k == VK_ESCAPE) {
        // Escape restores the record's values. inReset stops the refreshed text from marking the
        // link modified again, and the cleared Key goes no further.
        inReset = true;
        dataLink->TakeBack();
        inReset = false;
        SelectAll();
        Key = QChar();
    }
}

void TDBDateEdit::paintCopy(TCanvas* Canvas) {
    QString text;
    if (TField* f = dataLink->GetField(); f && f->IsNull()) {
        // A null field paints the format as blanks: separators become the locale's separator and
        // the Y, M and D letters become spaces.
        text = dateFormat;
        text.replace(u'/', FormatSettings.DateSeparator);
        for (QChar c : {u'Y', u'M', u'D'})
            text.replace(c, u' ');
    } else {
        text = FormatDateTime(dateFormat, fieldDate());
    }
    const TRect r = GetClientRect();
    Canvas->SetFont(font.get());
    if (!enabled && ColorToRGB(color) != ColorToRGB(clGrayText))
        Canvas->GetFont()->SetColor(clGrayText);
    Canvas->GetBrush()->SetColor(color);
    Canvas->FillRect(r);
    const bool single = borderStyle == bsSingle;
    if (single && !ctl3D) {
        Canvas->GetBrush()->SetColor(clWindowFrame);
        Canvas->FrameRect(r);
    }
    const int margin = single ? (ctl3D ? 1 : 2) : 0;
    const int bw = buttonContainer->GetVisible() ? GetButtonWidth() : 0;
    const int tw = Canvas->TextWidth(text) + (bw > 0 ? 1 : 0);
    int x = margin;
    // Example with a 100-wide client, a 20-wide button, tw 40 and margin 2: right-justified gives
    // x = 38, centered gives x = 20. While the calendar is open the text stays at the margin.
    if (!GetPopupVisible()) {
        if (alignment == taRightJustify)
            x = r.Width() - bw - tw - margin;
        else if (alignment == taCenter)
            x = (r.Width() - bw - tw) / 2;
    }
    Canvas->GetBrush()->SetStyle(bsClear);
    Canvas->TextRect(TRect{r.Left, r.Top, r.Right - bw, r.Bottom}, x, margin, text);
}

void TDBDateEdit::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_WANTSPECIALKEY:
        // The control claims Escape only while there is something to take back.
        if (WORD(Message.WParam) == VK_ESCAPE && (dataLink->IsModified() || modified)) {
            Message.Result = 1;
            return;
        }
        break;
    case WM_PASTE:
        // a paste the date refuses begins no edit
        if (directInput && !GetReadOnly()) CheckPaste(Clipboard()->GetAsText());
        editRequest();
        break;
    case WM_CUT:
        editRequest();
        break;
    case CM_EXIT:
        // the value goes into the record; on an error the focus stays here, text selected
        try {
            // checkOnExit validates the typed date before UpdateRecord writes it through
            // updateData.
            if (checkOnExit && !IsDesigning()) checkValidDate();
            dataLink->UpdateRecord();
        } catch (...) {
            // Selects the text and returns focus before rethrowing, so the user can correct the
            // value.
            exitRefused = true;
            SelectAll();
            if (CanFocus()) SetFocus();
            throw;
        }
        // DoExit runs only after a successful update, and CM_EXIT does not reach the base
        // Dispatch.
        DoExit();
        return;
    case WM_PAINT:
        // Draws here only for a copy paint with a canvas in WParam and a bound field; all other
        // paints go to the base.
        if (controlState.Contains(csPaintCopy) && Message.WParam && dataLink->GetField()) {
            paintCopy(reinterpret_cast<TCanvas*>(Message.WParam));
            return;
        }
        break;
    default:
        break;
    }
    TFieldDataLinkControl::Dispatch(Message);
}
