/*
 * Binds edit, label, memo, check box, combo box, radio group, image and lookup controls to dataset
 * fields, and adds a navigator that drives a dataset with ten speed buttons. Each bound control
 * loads its field in the link's OnDataChange and OnActiveChange handlers. Before a key, click or
 * paste changes the value, it calls the link's Edit, then marks the link Modified, and writes the
 * value back in OnUpdateData. That write happens through UpdateRecord when the focus leaves, and
 * Esc calls TakeBack. TDBEdit checks typed numbers with NumberTextError before they reach the
 * field. Lookup controls take their rows from a second dataset through TListLink and cache them in
 * Rows() until that list changes; the combo shows them in a pop-up TPopupList and commits the
 * chosen key only on accept.
 */
#include "DBCtrls.h"

#include "Clipbrd.h"
#include "ComCtrls.h"
#include "Dates.h"
#include "Dialogs.h"
#include "ScopeGuard.h"
#include "Streams.h"
#include "SysUtils.h"
#include "UiInternal.h"

#include <QApplication>
#include <QFontMetrics>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

// Returns an empty string when the text is acceptable or is not checked at all: no field, a
// calculated field, a non-numeric type, blank text or a non-BCD decimal field. Otherwise it
// returns a message in Ukrainian that names the field.
QString NumberTextError(TField* F, const QString& Text, const QString& Caption) {
    if (!F || F->GetFieldKind() == fkCalculated) return QString();
    const TFieldType type = F->GetDataType();
    const bool whole = type == ftSmallint || type == ftInteger || type == ftWord ||
                       type == ftLargeint || type == ftAutoInc;
    const bool decimal = type == ftBCD || type == ftFloat || type == ftCurrency;
    if (!whole && !decimal) return QString();
    const QString t = Text.trimmed();
    if (t.isEmpty()) return QString();
    const QString quoted = QuotedInput(t);
    const QString of = FieldCaptionGenitive(Caption);
    // sign, whole part, separator, fraction: the comma and the point alike
    static const QRegularExpression number(QStringLiteral("^([+-]?)(\\d*)(?:[.,](\\d*))?$"));
    const QRegularExpressionMatch m = number.match(t);
    // A bare sign or a lone separator, such as "-" or ",", matches the pattern but has no digits
    // on either side, so it is not a number; "1," is one, with an empty fraction.
    const bool isNumber = m.hasMatch() && !(m.captured(2).isEmpty() && m.captured(3).isEmpty());
    if (!isNumber)
        return QStringLiteral("«%1» — не число. %2 приймає лише %3.")
            .arg(quoted, FieldCaptionNominative(Caption),
                 whole ? QStringLiteral("цілі числа") : QStringLiteral("числа, наприклад 1250,50"));
    const bool negative = m.captured(1) == QLatin1String("-");
    QString digits = m.captured(2);
    QString fraction = m.captured(3);
    // Trailing zeros do not count against the scale: "1,500" keeps fraction "5" and passes a
    // scale-2 field.
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    // Any separator is refused for a whole type, even in "5,0".
    if (whole && (t.contains(u',') || t.contains(u'.')))
        return QStringLiteral("%1 приймає лише цілі числа, а «%2» — дробове. Введіть ціле число.")
            .arg(FieldCaptionNominative(Caption), quoted);
    int scale = 0;
    long double lo = 0, hi = 0;
    // The default case covers ftInteger and ftAutoInc; ftWord keeps lo at 0.
    if (whole) {
        switch (type) {
        case ftSmallint:
            lo = -32768;
            hi = 32767;
            break;
        case ftWord:
            hi = 65535;
            break;
        case ftLargeint:
            lo = -9223372036854775807.0L;
            hi = 9223372036854775807.0L;
            break;
        default:
            lo = -2147483648.0L;
            hi = 2147483647.0L;
            break;
        }
        auto* i = static_cast<TIntegerField*>(F);
        // The field's own limits replace the type's range only when either limit is non-zero.
        if (i->GetMinValue() != 0 || i->GetMaxValue() != 0) {
            lo = i->GetMinValue();
            hi = i->GetMaxValue();
        }
    } else if (auto* b = dynamic_cast<TBCDField*>(F)) {
        scale = b->GetSize();
        // Example: precision 5, scale 2 gives wholeDigits 3 and hi 1000 - 0.01 = 999.99, with lo
        // -999.99. The field's own maximum can only narrow hi, while its own minimum replaces lo
        // outright.
        const int wholeDigits = std::max(b->GetPrecision(), scale) - scale;
        hi = std::pow(10.0L, wholeDigits) - std::pow(10.0L, -scale);
        lo = -hi;
        if (b->GetMinValue() != 0 || b->GetMaxValue() != 0) {
            lo = b->GetMinValue();
            hi = std::min(hi, static_cast<long double>(b->GetMaxValue()));
        }
        if (fraction.size() > scale)
            return QStringLiteral("У числі «%1» забагато знаків після коми: %2 приймає не більше "
                                  "%3.")
                .arg(quoted, Caption.isEmpty() ? QStringLiteral("поле")
                                               : QStringLiteral("поле «%1»").arg(Caption))
                .arg(scale);
    } else {
        return QString(); // a floating-point field takes what it can hold
    }
    // Leading zeros go, so the 19-digit check counts significant digits: "00012" becomes "12", and
    // "000" becomes "0".
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    // The whole part and the fraction are converted apart, so a comma and a point give the same
    // value.
    long double value = digits.isEmpty() ? 0 : digits.toDouble();
    if (!fraction.isEmpty()) value += (QStringLiteral("0.") + fraction).toDouble();
    if (negative) value = -value;
    // Shows a limit with the field's scale and the local separator; whole types use scale 0,
    // giving "32767".
    const auto shown = [scale](long double V) {
        QString s = QString::number(double(V), 'f', scale);
        return s.replace(u'.', FormatSettings.DecimalSeparator);
    };
    // More than 19 whole digits counts as too large, whatever the conversion to a floating value
    // gives.
    if (digits.size() > 19 || value > hi)
        return QStringLiteral("Число %1 завелике для %2: найбільше — %3.")
            .arg(quoted, of, shown(hi));
    if (value < lo) {
        // A zero lower limit (ftWord, or the field's own minimum of 0) gets the wording about
        // negative numbers; "-1" typed into an ftWord field takes this branch.
        if (lo == 0)
            return QStringLiteral("%1 не приймає від'ємних чисел, а введено %2.")
                .arg(FieldCaptionNominative(Caption), quoted);
        return QStringLiteral("Число %1 замале для %2: найменше — %3.").arg(quoted, of, shown(lo));
    }
    return QString();
}

// True only for a comma, point or the local decimal separator in a whole-number type.
// fieldKeyPress uses it to let such a key through, so NumberTextError can later explain the
// refusal instead of a bare beep.
bool IsNumberTextChar(TField* F, QChar C) {
    if (!F || !(C == u',' || C == u'.' || C == FormatSettings.DecimalSeparator)) return false;
    const TFieldType type = F->GetDataType();
    return type == ftSmallint || type == ftInteger || type == ftWord || type == ftLargeint;
}

namespace {
bool isTextKey(QChar Key) {
    // Printable characters and Backspace count as changes to the value; other control characters
    // do not.
    return Key.unicode() >= 32 || Key.unicode() == VK_BACK;
}

// A typed character for a field-bound text control: refuses (with a beep) one the field does
// not accept, and one that would change the value when the dataset cannot go into edit state;
// swallows Esc, which puts the field's value back in KeyDown.
void fieldKeyPress(TFieldDataLink* L, QChar& Key) {
    if (Key.isNull()) return;
    TField* f = L->GetField();
    // Only printable characters are checked against the field.
    if (Key.unicode() >= 32 && f && !f->IsValidChar(Key) && !IsNumberTextChar(f, Key)) {
        QApplication::beep();
        Key = QChar();
        return;
    }
    if (isTextKey(Key) && !L->Edit())
        Key = QChar();
    else if (Key.unicode() == VK_ESCAPE)
        Key = QChar();
}

// Writes the value back when the control loses the focus; on an error the focus stays.
void updateOnExit(TWinControl* C, TFieldDataLink* L) {
    try {
        L->UpdateRecord();
    } catch (...) {
        if (C->CanFocus()) C->SetFocus();
        // Rethrows so the caller still sees the error after the focus has been put back.
        throw;
    }
}
} // namespace

bool FocusFieldControl(TWinControl* Control) {
    // The control's pages are shown before CanFocus is asked.
    ShowPagesOf(Control);
    if (!Control->CanFocus()) return false;
    Control->SetFocus();
    return true;
}

// ---- TDBEdit --------------------------------------------------------------------------------

TDBEdit::TDBEdit(TComponent* AOwner) : TFieldDataLinkControl(AOwner) {
    // Both a data change and an active change reload the text through dataChange.
    dataLink->OnDataChange = [this](TObject* S) { dataChange(S); };
    dataLink->OnEditingChange = [this](TObject* S) { editingChange(S); };
    dataLink->OnUpdateData = [this](TObject* S) { updateData(S); };
    dataLink->OnActiveChange = [this](TObject* S) { dataChange(S); };
    // The edit starts read-only; editingChange lifts that only while the link reports editing.
    TCustomEdit::SetReadOnly(true);
}

void TDBEdit::dataChange(TObject*) {
    TField* f = dataLink->GetField();
    if (!f) {
        // With no field, the mask, text and modified flag are all reset.
        if (editMask != QString()) SetEditMask(QString());
        setWidgetText(QString());
        modified = false;
        return;
    }
    if (editMask != f->GetEditMask()) SetEditMask(f->GetEditMask());
    // A plain string field limits typing to its size; a masked edit leaves length to the mask.
    if (!IsMasked() && (f->GetDataType() == ftString || f->GetDataType() == ftWideString))
        SetMaxLength(f->GetSize());
    // While focused on a modifiable field, the edit form of the text (GetText) is shown; otherwise
    // the display form is shown.
    QString t = focused && dataLink->GetCanModify() ? f->GetText() : f->GetDisplayText();
    const QString shown = IsMasked() ? info.ApplyText(t) : t;
    // the same text is left alone: the first key typed over a selection puts the record into
    // edit, and setting the text anew would drop the selection the key is about to replace
    if (shown != GetTextBuf()) setWidgetText(shown);
    modified = false;
}

void TDBEdit::editingChange(TObject*) {
    TCustomEdit::SetReadOnly(!dataLink->GetEditing());
}

void TDBEdit::updateData(TObject*) {
    TField* f = dataLink->GetField();
    if (!f) return;
    // The mask is validated before the number check, and both run before the field is touched, so
    // a refusal leaves the field's value unchanged.
    ValidateEdit();
    // a number the field cannot take as typed is refused whole, in words naming the field
    if (const QString error = NumberTextError(f, GetText(), ControlCaption(this)); !error.isEmpty())
        throw EConvertError(error);
    // A masked edit with nothing typed writes an empty text rather than the mask's literals.
    if (IsMasked() && info.AllBlank(GetEditText()))
        f->SetText(QString());
    else
        f->SetText(GetText());
}

void TDBEdit::Change() {
    // settingText is set while the control loads the field, so loading does not mark the link
    // Modified.
    if (!settingText) {
        dataLink->Modified();
        // all that was done undone (Ctrl+Z after a paste): the field's own text again, and the
        // record without a change left to ask about, as after Esc
        TField* f = dataLink->GetField();
        // The conditions mean every change has been undone while the record is in edit.
        if (f && focused && !GetCanUndo() && dataLink->GetEditing()) {
            const QString t = f->GetText();
            if ((IsMasked() ? info.ApplyText(t) : t) == GetTextBuf()) dataLink->TakeBack();
        }
    }
    TCustomMaskEdit::Change();
}

void TDBEdit::KeyDown(WORD& Key, TShiftState Shift) {
    TCustomMaskEdit::KeyDown(Key, Shift);
    // (a paste begins the edit itself, once it is known to be taken)
    if (Key == VK_DELETE) {
        // Delete changes the text, so the dataset must go into edit first; if it cannot, the key
        // is dropped.
        if (!dataLink->Edit()) Key = 0;
    } else if (Key == VK_ESCAPE && (dataLink->IsModified() || modified)) {
        // Esc restores the field's value and selects it all, when either the link or the control
        // holds a change.
        dataLink->TakeBack();
        SelectAll();
        Key = 0;
    }
}

void TDBEdit::KeyPress(QChar& Key) {
    // The base class handles the key first; the field filter then sees what is left of it.
    TCustomMaskEdit::KeyPress(Key);
    fieldKeyPress(dataLink.get(), Key);
}

void TDBEdit::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_WANTSPECIALKEY:
        // Esc is claimed only while there is something to take back; otherwise it reaches the
        // form, for example a cancel button.
        if (WORD(Message.WParam) == VK_ESCAPE && (dataLink->IsModified() || modified)) {
            Message.Result = 1;
            return;
        }
        break;
    case CM_ENTER:
        focused = true;
        // the field's text for editing; one typed and refused when the edit was left stays
        if (dataLink->GetField() && dataLink->GetCanModify() && !dataLink->IsModified())
            dataChange(nullptr);
        break;
    case CM_EXIT:
        // If writing back throws, focused stays true and the rest is skipped, because the
        // exception leaves Dispatch here.
        updateOnExit(this, dataLink.get());
        focused = false;
        SetSelStart(0);
        // An unmodified record shows the display form of the text again once the edit has been
        // left.
        if (!dataLink->IsModified()) dataChange(nullptr);
        TCustomEdit::Dispatch(Message); // validated already
        return;
    default:
        break;
    }
    TFieldDataLinkControl::Dispatch(Message);
}

// ---- TDBText --------------------------------------------------------------------------------

TDBText::TDBText(TComponent* AOwner) : TFieldDataLinkControl(AOwner) {
    // A label shows the display text and never writes back, so it only needs the load handlers.
    autoSize = false;
    showAccelChar = false;
    auto refresh = [this](TObject*) {
        TField* f = dataLink->GetField();
        SetCaption(f ? f->GetDisplayText() : QString());
    };
    dataLink->OnDataChange = refresh;
    dataLink->OnActiveChange = refresh;
}

// ---- TDBMemo --------------------------------------------------------------------------------

TDBMemo::TDBMemo(TComponent* AOwner) : TFieldDataLinkControl(AOwner) {
    auto load = [this](TObject*) {
        TField* f = dataLink->GetField();
        // settingText is a counter, so a nested load cannot clear it early.
        ++settingText;
        // Blob fields are read whole with GetAsString; other fields are read with GetText.
        TCustomMemo::SetTextBuf(f ? (f->IsBlob() ? f->GetAsString() : f->GetText()) : QString());
        --settingText;
        modified = false;
    };
    dataLink->OnDataChange = load;
    dataLink->OnActiveChange = load;
    dataLink->OnEditingChange = [this](TObject*) {
        TCustomEdit::SetReadOnly(!dataLink->GetEditing());
    };
    dataLink->OnUpdateData = [this](TObject*) {
        // The whole memo text is written with SetAsString.
        if (TField* f = dataLink->GetField()) f->SetAsString(GetText());
    };
    TCustomEdit::SetReadOnly(true);
}

void TDBMemo::Change() {
    if (!settingText) dataLink->Modified();
    TCustomMemo::Change();
}

void TDBMemo::KeyDown(WORD& Key, TShiftState Shift) {
    TCustomMemo::KeyDown(Key, Shift);
    // Delete and Shift+Insert (paste) both change the text, so they need edit state.
    if (Key == VK_DELETE || (Key == VK_INSERT && Shift.Contains(ssShift))) {
        if (!dataLink->Edit()) Key = 0;
    } else if (Key == VK_ESCAPE && dataLink->IsModified()) {
        dataLink->TakeBack();
        Key = 0;
    }
}

void TDBMemo::KeyPress(QChar& Key) {
    TCustomMemo::KeyPress(Key);
    if (Key.isNull()) return;
    // In a memo Enter adds a line, so it counts as a change alongside printable keys.
    if ((isTextKey(Key) || Key.unicode() == VK_RETURN) && !dataLink->Edit())
        Key = QChar();
    else if (Key.unicode() == VK_ESCAPE)
        Key = QChar();
}

void TDBMemo::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_WANTSPECIALKEY:
        if (WORD(Message.WParam) == VK_ESCAPE && dataLink->IsModified()) {
            Message.Result = 1;
            return;
        }
        break;
    case CM_EXIT:
        updateOnExit(this, dataLink.get());
        break;
    default:
        break;
    }
    TFieldDataLinkControl::Dispatch(Message);
}

// ---- TDBCheckBox ----------------------------------------------------------------------------

TDBCheckBox::TDBCheckBox(TComponent* AOwner) : TFieldDataLinkControl(AOwner) {
    auto load = [this](TObject*) {
        // Clicks are disabled around SetState, so loading the field does not count as a user
        // click.
        ClicksDisabled = true;
        SetState(fieldState());
        ClicksDisabled = false;
    };
    dataLink->OnDataChange = load;
    dataLink->OnActiveChange = load;
    dataLink->OnUpdateData = [this](TObject*) {
        TField* f = dataLink->GetField();
        if (!f) return;
        // A grey state clears the field, a boolean field gets true or false, and any other type
        // gets the first entry of the value list; with valueChecked "Y;Yes" the box writes "Y".
        if (state == cbGrayed) {
            f->Clear();
        } else if (f->GetDataType() == ftBoolean) {
            f->SetAsBoolean(state == cbChecked);
        } else {
            QString v = state == cbChecked ? valueChecked : valueUnchecked;
            f->SetText(v.section(u';', 0, 0));
        }
    };
    // The box starts grey, as fieldState reports when there is no field.
    state = cbGrayed;
}

void TDBCheckBox::SetValueChecked(const QString& Value) {
    valueChecked = Value;
    // Reset reloads the state, so the new value list applies to the current record at once.
    if (dataLink->GetField()) dataLink->Reset();
}

void TDBCheckBox::SetValueUnchecked(const QString& Value) {
    valueUnchecked = Value;
    if (dataLink->GetField()) dataLink->Reset();
}

TCheckBoxState TDBCheckBox::fieldState() {
    TField* f = dataLink->GetField();
    if (!f) return cbGrayed;
    // an empty field is "not known" only to a box that has that third state; to any other it
    // is simply not checked (a grey tick would read as checked)
    if (f->IsNull()) return allowGrayed ? cbGrayed : cbUnchecked;
    if (f->GetDataType() == ftBoolean) return f->GetAsBoolean() ? cbChecked : cbUnchecked;
    QString t = f->GetText();
    // Matching is case-insensitive against every entry of the ';' list. Text that matches neither
    // list reads grey, even when allowGrayed is false.
    auto matches = [&t](const QString& List) {
        for (const QString& v : List.split(u';'))
            if (AnsiSameText(v, t)) return true;
        return false;
    };
    if (matches(valueChecked)) return cbChecked;
    if (matches(valueUnchecked)) return cbUnchecked;
    return cbGrayed;
}

void TDBCheckBox::Toggle() {
    // A click on a box whose dataset cannot enter edit state leaves the box as it was.
    if (!dataLink->Edit()) return;
    TCustomCheckBox::Toggle();
    dataLink->Modified();
}

void TDBCheckBox::KeyDown(WORD& Key, TShiftState Shift) {
    TCustomCheckBox::KeyDown(Key, Shift);
    if (Key == VK_ESCAPE && dataLink->IsModified()) {
        dataLink->TakeBack();
        Key = 0;
    }
}

void TDBCheckBox::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_EXIT:
        updateOnExit(this, dataLink.get());
        break;
    default:
        break;
    }
    TFieldDataLinkControl::Dispatch(Message);
}

// ---- TDBComboBox ----------------------------------------------------------------------------

TDBComboBox::TDBComboBox(TComponent* AOwner) : TFieldDataLinkControl(AOwner) {
    dataLink->OnDataChange = [this](TObject* S) { dataChange(S); };
    dataLink->OnActiveChange = [this](TObject* S) { dataChange(S); };
    dataLink->OnUpdateData = [this](TObject*) {
        if (TField* f = dataLink->GetField()) f->SetText(GetText());
    };
}

void TDBComboBox::dataChange(TObject*) {
    TField* f = dataLink->GetField();
    ++loading;
    QString t = f ? f->GetText() : QString();
    // List styles select the item whose text equals the field's text; the editable styles show the
    // text itself.
    if (style == csDropDownList || style == csOwnerDrawFixed || style == csOwnerDrawVariable)
        SetItemIndex(items->IndexOf(t));
    else if (t != GetTextBuf())
        // the same text is left alone: the first key typed over a selection puts the record
        // into edit, and setting the text anew would drop the selection the key replaces
        SetTextBuf(t);
    --loading;
}

void TDBComboBox::Change() {
    if (!loading) dataLink->Modified();
    TCustomComboBox::Change();
}

void TDBComboBox::Select() {
    if (!dataLink->Edit()) {
        // The list shows the field's value again, so the choice does not stick.
        dataChange(nullptr); // not editable: the choice does not stay
        return;
    }
    dataLink->Modified();
    TCustomComboBox::Select();
}

void TDBComboBox::KeyDown(WORD& Key, TShiftState Shift) {
    TCustomComboBox::KeyDown(Key, Shift);
    bool listStyle =
        style == csDropDownList || style == csOwnerDrawFixed || style == csOwnerDrawVariable;
    if (Key == VK_ESCAPE && dataLink->IsModified()) {
        dataLink->TakeBack();
        Key = 0;
    } else if ((Key == VK_DELETE || Key == VK_BACK ||
                (listStyle && (Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR ||
                               Key == VK_NEXT || Key == VK_HOME || Key == VK_END))) &&
               !dataLink->Edit()) {
        Key = 0;
    }
}

void TDBComboBox::KeyPress(QChar& Key) {
    TCustomComboBox::KeyPress(Key);
    // The base class handles the key first, then the shared field filter for text controls runs.
    fieldKeyPress(dataLink.get(), Key);
}

void TDBComboBox::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_WANTSPECIALKEY:
        // Esc is claimed only while the link holds a change to take back.
        if (WORD(Message.WParam) == VK_ESCAPE && dataLink->IsModified()) {
            Message.Result = 1;
            return;
        }
        break;
    case CM_EXIT:
        updateOnExit(this, dataLink.get());
        break;
    default:
        break;
    }
    TFieldDataLinkControl::Dispatch(Message);
}

// ---- TDBRadioGroup --------------------------------------------------------------------------

TDBRadioGroup::TDBRadioGroup(TComponent* AOwner) : TFieldDataLinkControl(AOwner) {
    values = std::make_unique<TStringList>();
    auto load = [this](TObject*) {
        TField* f = dataLink->GetField();
        SetValue(f ? f->GetText() : QString());
    };
    dataLink->OnDataChange = load;
    dataLink->OnActiveChange = load;
    dataLink->OnUpdateData = [this](TObject*) {
        if (TField* f = dataLink->GetField()) f->SetText(value);
    };
}

QString TDBRadioGroup::valueOf(int Index) const {
    if (Index < 0) return QString();
    // An entry of values is used when there is one at that index; otherwise the item caption
    // without its hotkey marker is used. With two values and three items, item 2 matches on its
    // caption.
    return Index < values->Count() ? values->Get(Index) : StripHotkey(items->Get(Index));
}

// Matching is case-insensitive, and no match leaves no item chosen (index -1). inSet keeps the
// resulting Click from marking the link Modified.
void TDBRadioGroup::SetValue(const QString& Value) {
    value = Value;
    int found = -1;
    for (int i = 0; i < items->Count(); ++i)
        if (AnsiSameText(valueOf(i), Value)) {
            found = i;
            break;
        }
    inSet = true;
    SetItemIndex(found);
    inSet = false;
}

bool TDBRadioGroup::CanModify() {
    // Answers with the result of dataLink->Edit, so asking puts the dataset into edit state.
    return dataLink->Edit();
}

void TDBRadioGroup::Click() {
    if (!inSet) {
        value = valueOf(itemIndex);
        dataLink->Modified();
    }
    TCustomRadioGroup::Click();
}

void TDBRadioGroup::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_EXIT:
        // Calls UpdateRecord directly: unlike the other controls, a failed write does not bring
        // the focus back.
        dataLink->UpdateRecord();
        break;
    default:
        break;
    }
    TFieldDataLinkControl::Dispatch(Message);
}

// ---- TDBImage -------------------------------------------------------------------------------

TDBImage::TDBImage(TComponent* AOwner) : TFieldDataLinkControl(AOwner) {
    picture = std::make_unique<TPicture>();
    // Every change of the picture marks the link Modified, except while LoadPicture is filling it.
    picture->OnChange = [this](TObject* S) { pictureChanged(S); };
    dataLink->OnDataChange = [this](TObject*) { LoadPicture(); };
    dataLink->OnActiveChange = [this](TObject*) { LoadPicture(); };
    dataLink->OnUpdateData = [this](TObject*) {
        TField* f = dataLink->GetField();
        auto* bf = dynamic_cast<TBlobField*>(f);
        // Only blob fields are written; an empty picture clears the field, and any other picture
        // is stored in the format its own SaveToStream writes.
        if (!bf) return;
        TGraphic* g = picture->GetGraphic();
        if (!g || g->GetEmpty()) {
            bf->Clear();
            return;
        }
        TMemoryStream ms;
        g->SaveToStream(&ms);
        bf->SetAsBytes(ms.GetBytes());
    };
    SetBounds(0, 0, 105, 105);
    SetTabStop(true);
    SetParentColor(false);
    color = clWindow;
}

TDBImage::~TDBImage() {
    // Detaches the handler, so no change event reaches this object while its members are being
    // torn down.
    picture->OnChange = nullptr;
}

void TDBImage::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TDBImage::SetStretch(bool Value) {
    stretch = Value;
    Invalidate();
}

void TDBImage::SetCenter(bool Value) {
    center = Value;
    Invalidate();
}

void TDBImage::LoadPicture() {
    // loading keeps the SetGraphic calls below from marking the record modified.
    loading = true;
    auto* bf = dynamic_cast<TBlobField*>(dataLink->GetField());
    QByteArray bytes = bf ? bf->GetAsBytes() : QByteArray();
    if (bytes.isEmpty()) {
        picture->SetGraphic(nullptr);
    } else {
        // The bytes are always read as a bitmap; anything that fails to load shows an empty
        // picture.
        TBitmap b;
        TMemoryStream ms;
        ms.SetBytes(bytes);
        ms.Seek(0, soBeginning);
        try {
            b.LoadFromStream(&ms);
            picture->SetGraphic(&b);
        } catch (const Exception&) {
            picture->SetGraphic(nullptr); // not a picture: show nothing
        }
    }
    loading = false;
    Invalidate();
}

void TDBImage::pictureChanged(TObject*) {
    if (!loading) {
        dataLink->Modified();
    }
    Invalidate();
}

void TDBImage::CopyToClipboard() {
    if (TGraphic* g = picture->GetGraphic())
        if (!g->GetEmpty()) Clipboard()->Assign(g);
}

void TDBImage::CutToClipboard() {
    if (!picture->GetGraphic()) return;
    // Nothing is cut unless the dataset goes into edit state; the copy happens before the picture
    // is cleared.
    if (!dataLink->Edit()) return;
    CopyToClipboard();
    picture->SetGraphic(nullptr);
}

void TDBImage::PasteFromClipboard() {
    // Edit state is entered only after a bitmap format is known to be on the clipboard.
    if (!Clipboard()->HasFormat(CF_BITMAP) && !Clipboard()->HasFormat(CF_DIB)) return;
    if (!dataLink->Edit()) return;
    TBitmap b;
    Clipboard()->AssignTo(&b);
    picture->SetGraphic(&b);
}

void TDBImage::KeyDown(WORD& Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
    switch (Key) {
    case VK_INSERT:
        // Shift+Insert pastes, Ctrl+Insert copies, Shift+Delete cuts, and a plain Delete clears
        // the picture when edit state is allowed.
        if (shift)
            PasteFromClipboard();
        else if (ctrl)
            CopyToClipboard();
        break;
    case VK_DELETE:
        if (shift)
            CutToClipboard();
        else if (dataLink->Edit())
            picture->SetGraphic(nullptr);
        break;
    case 'C':
        if (ctrl) CopyToClipboard();
        break;
    case 'X':
        if (ctrl) CutToClipboard();
        break;
    case 'V':
        if (ctrl) PasteFromClipboard();
        break;
    case VK_ESCAPE:
        // Esc is consumed only when there is a change to take back.
        if (dataLink->IsModified()) {
            dataLink->TakeBack();
            Key = 0;
        }
        break;
    default:
        break;
    }
}

void TDBImage::KeyPress(QChar& Key) {
    TCustomControl::KeyPress(Key);
}

void TDBImage::Paint() {
    TCanvas* c = GetCanvas();
    TRect r = GetClientRect();
    c->GetBrush()->SetColor(color);
    c->FillRect(r);
    TGraphic* g = picture->GetGraphic();
    if (!g || g->GetEmpty()) return;
    int w = g->GetWidth(), h = g->GetHeight();
    if (stretch) {
        // Stretch fills the whole client rect; its early return means the focus rectangle is drawn
        // only in the unstretched case.
        c->StretchDraw(r, g);
        return;
    }
    // Centering can give a negative offset: an image 140 wide in a 100-wide rect is drawn at x =
    // -20, showing its middle.
    int x = center ? (r.Width() - w) / 2 : 0, y = center ? (r.Height() - h) / 2 : 0;
    c->Draw(x, y, g);
    if (Focused()) {
        c->DrawFocusRect(r);
    }
}

void TDBImage::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        // Answers without the base class, so arrows and characters reach KeyDown and KeyPress.
        Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    case WM_CUT:
        CutToClipboard();
        return;
    case WM_COPY:
        CopyToClipboard();
        return;
    case WM_PASTE:
        PasteFromClipboard();
        return;
    case WM_LBUTTONDOWN:
        // A click gives the image the focus, so its keyboard and clipboard commands apply.
        if (CanFocus()) SetFocus();
        break;
    case CM_EXIT:
        updateOnExit(this, dataLink.get());
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Invalidate();
        break;
    default:
        break;
    }
    TFieldDataLinkControl::Dispatch(Message);
}

// ---- TDBNavigator ---------------------------------------------------------------------------

class TDBNavigator::TNavDataLink : public TDataLink {
public:
    explicit TNavDataLink(TDBNavigator* N) : nav(N) {}

protected:
    // Any change to the dataset's activity, data or editing state re-enables the buttons to match.
    void ActiveChanged() override { nav->UpdateButtons(); }
    void DataSetChanged() override { nav->UpdateButtons(); }
    void EditingChanged() override { nav->UpdateButtons(); }

private:
    TDBNavigator* nav;
};

namespace {
// The picture of a navigator button, 11 x 11, in the given colour on clOlive (transparent).
void drawNavPicture(TCanvas* C, int X, TNavigateBtn Kind, TColor Color) {
    // X offsets every shape, so the same picture can be drawn into either half of the glyph.
    C->GetPen()->SetColor(Color);
    C->GetPen()->SetWidth(1);
    C->GetBrush()->SetColor(Color);
    auto bar = [&](int L, int T, int R, int B) { C->FillRect(TRect{X + L, T, X + R, B}); };
    auto triangle = [&](std::vector<TPoint> P) {
        for (TPoint& p : P)
            p.X += X;
        C->Polygon(P);
    };
    switch (Kind) {
    case nbFirst:
        bar(1, 1, 3, 10);
        triangle({{8, 1}, {8, 9}, {4, 5}});
        break;
    case nbPrior:
        triangle({{7, 1}, {7, 9}, {3, 5}});
        break;
    case nbNext:
        triangle({{3, 1}, {3, 9}, {7, 5}});
        break;
    case nbLast:
        triangle({{2, 1}, {2, 9}, {6, 5}});
        bar(8, 1, 10, 10);
        break;
    case nbInsert:
        bar(4, 1, 7, 10);
        bar(1, 4, 10, 7);
        break;
    case nbDelete:
        bar(1, 4, 10, 7);
        break;
    case nbEdit:
        triangle({{1, 7}, {9, 7}, {5, 3}});
        break;
    case nbPost:
        for (int d = 0; d < 2; ++d) {
            C->MoveTo(X + 1, 5 + d);
            C->LineTo(X + 4, 8 + d);
            C->LineTo(X + 10, 2 + d);
        }
        break;
    case nbCancel:
        for (int d = 0; d < 2; ++d) {
            C->MoveTo(X + 1 + d, 1);
            C->LineTo(X + 10 + d, 10);
            C->MoveTo(X + 9 + d, 1);
            C->LineTo(X + d, 10);
        }
        break;
    case nbRefresh:
        C->GetBrush()->SetStyle(bsClear);
        C->GetPen()->SetWidth(2);
        C->Arc(X + 1, 2, X + 10, 11, X + 5, 2, X + 10, 5);
        C->GetBrush()->SetStyle(bsSolid);
        triangle({{7, 0}, {10, 3}, {7, 5}});
        break;
    }
}

// Two pictures side by side: enabled, and disabled (embossed, as the platform greys them).
void makeNavGlyph(TBitmap* B, TNavigateBtn Kind) {
    constexpr int side = 11;
    B->SetSize(2 * side, side);
    TCanvas* c = B->GetCanvas();
    c->GetBrush()->SetColor(clOlive);
    c->FillRect(TRect{0, 0, 2 * side, side});
    drawNavPicture(c, 0, Kind, clBlack);
    // The disabled one from the enabled one: a light copy one pixel down-right, the shadow over.
    auto drawn = [c](int x, int y) { return c->GetPixels(x, y) == clBlack; };
    // The shifted light copy goes first and the shadow second, so the shadow wins where they
    // overlap. Loops stop one short so x + 1 and y + 1 stay inside the 11 px half; pixels are only
    // read from the left half, which these loops never write.
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x)
            if (drawn(x, y)) c->SetPixels(side + x + 1, y + 1, clBtnHighlight);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (drawn(x, y)) c->SetPixels(side + x, y, clBtnShadow);
    B->SetTransparent(true);
    B->SetTransparentColor(clOlive);
}

// Indexed by the button value in the constructor's loop from nbFirst to nbRefresh, so the order of
// these hints follows that of the buttons.
const char* const kNavHints[] = {"First record",  "Prior record",  "Next record", "Last record",
                                 "Insert record", "Delete record", "Edit record", "Post edit",
                                 "Cancel edit",   "Refresh data"};
} // namespace

TDBNavigator::TDBNavigator(TComponent* AOwner) : TCustomPanel(AOwner) {
    dataLink = std::make_unique<TNavDataLink>(this);
    bevelOuter = bvNone;
    SetBounds(0, 0, 240, 25);
    for (int i = nbFirst; i <= nbRefresh; ++i) {
        auto* b = new TSpeedButton(nullptr);
        b->SetParent(this);
        TBitmap picture;
        makeNavGlyph(&picture, TNavigateBtn(i));
        b->SetGlyph(&picture);
        b->SetNumGlyphs(2);
        b->SetHint(QString::fromLatin1(kNavHints[i]));
        TNavigateBtn which = TNavigateBtn(i);
        // which is captured by value, so each button reports its own kind.
        b->OnClick = [this, which](TObject*) { BtnClick(which); };
        buttons[i] = b;
        // Every button starts visible; SetVisibleButtons changes that later.
        visibleButtons.Include(which);
    }
    arrange();
    UpdateButtons();
}

TDBNavigator::~TDBNavigator() = default;

TDataSource* TDBNavigator::GetDataSource() const {
    return dataLink->GetDataSource();
}

void TDBNavigator::SetDataSource(TDataSource* Value) {
    // The free notification moves from the old source to the new one, so Notification can drop a
    // source that is destroyed.
    if (TDataSource* old = dataLink->GetDataSource()) old->RemoveFreeNotification(this);
    dataLink->SetDataSource(Value);
    if (Value) Value->FreeNotification(this);
    UpdateButtons();
}

void TDBNavigator::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomPanel::Notification(AComponent, Operation);
    if (Operation == opRemove && dataLink && dataLink->GetDataSource() == AComponent)
        dataLink->SetDataSource(nullptr);
}

void TDBNavigator::SetVisibleButtons(TButtonSet Value) {
    visibleButtons = Value;
    for (int i = nbFirst; i <= nbRefresh; ++i)
        buttons[i]->SetVisible(Value.Contains(TNavigateBtn(i)));
    arrange();
}

void TDBNavigator::arrange() {
    // Visible buttons share the width equally, and the remainder of the division stays empty at
    // the right: 240 px for 7 buttons gives 34 each and 2 px left over.
    int n = 0;
    for (int i = nbFirst; i <= nbRefresh; ++i)
        n += visibleButtons.Contains(TNavigateBtn(i));
    // With no visible buttons nothing is placed, which also avoids a division by zero.
    if (n == 0) return;
    int w = std::max(1, GetClientWidth() / n), x = 0;
    for (int i = nbFirst; i <= nbRefresh; ++i) {
        if (!visibleButtons.Contains(TNavigateBtn(i))) continue;
        buttons[i]->SetBounds(x, 0, w, GetClientHeight());
        x += w;
    }
}

void TDBNavigator::UpdateButtons() {
    // An inactive link counts as no dataset, which disables every button.
    TDataSet* ds = dataLink->GetActive() ? dataLink->GetDataSet() : nullptr;
    bool browse = ds && ds->GetState() == dsBrowse;
    bool editing = ds && (ds->GetState() == dsEdit || ds->GetState() == dsInsert);
    bool canModify = ds && ds->CanModify();
    bool bof = !ds || ds->GetBof(), eof = !ds || ds->GetEof();
    bool empty = !ds || ds->IsEmpty();
    buttons[nbFirst]->SetEnabled(ds && !bof);
    buttons[nbPrior]->SetEnabled(ds && !bof);
    buttons[nbNext]->SetEnabled(ds && !eof);
    buttons[nbLast]->SetEnabled(ds && !eof);
    buttons[nbInsert]->SetEnabled(ds && canModify);
    // Delete and Edit need a browsed, modifiable and non-empty dataset; in an empty one that can
    // be modified only Insert and Refresh among the action buttons stay enabled.
    buttons[nbDelete]->SetEnabled(browse && canModify && !empty);
    buttons[nbEdit]->SetEnabled(browse && canModify && !empty);
    buttons[nbPost]->SetEnabled(editing);
    buttons[nbCancel]->SetEnabled(editing);
    buttons[nbRefresh]->SetEnabled(ds != nullptr);
}

void TDBNavigator::BtnClick(TNavigateBtn Index) {
    TDataSet* ds = dataLink->GetActive() ? dataLink->GetDataSet() : nullptr;
    if (!ds) return;
    // BeforeAction runs before any dataset call and OnClick after it; an exception from the
    // dataset skips OnClick.
    if (BeforeAction) BeforeAction(this, Index);
    switch (Index) {
    case nbFirst:
        ds->First();
        break;
    case nbPrior:
        ds->Prior();
        break;
    case nbNext:
        ds->Next();
        break;
    case nbLast:
        ds->Last();
        break;
    case nbInsert:
        ds->Insert();
        break;
    case nbDelete:
        // Without confirmation the record is deleted at once; with it, only Cancel keeps the
        // record.
        if (!confirmDelete || MessageDlg(QString::fromLatin1(SDeleteRecordQuestion), mtConfirmation,
                                         mbOKCancel(), 0) != mrCancel)
            ds->Delete();
        break;
    case nbEdit:
        ds->Edit();
        break;
    case nbPost:
        ds->Post();
        break;
    case nbCancel:
        ds->Cancel();
        break;
    case nbRefresh:
        ds->Refresh();
        break;
    }
    if (OnClick) OnClick(this, Index);
}

void TDBNavigator::Dispatch(TMessage& Message) {
    TCustomPanel::Dispatch(Message);
    // The base class handles the resize first, so arrange sees the new client size.
    if (Message.Msg == WM_SIZE) arrange();
}

// ---- TDBLookupControl -----------------------------------------------------------------------

// The link of a lookup control to its list dataset.
class TDBLookupControl::TListLink : public TDataLink {
public:
    explicit TListLink(TDBLookupControl* C) : control(C) {}

protected:
    // An activity or layout change resolves the fields anew; a data change only refreshes what
    // depends on the rows.
    void ActiveChanged() override { control->UpdateListFields(); }
    void DataSetChanged() override { control->ListLinkDataChanged(); }
    void LayoutChanged() override { control->UpdateListFields(); }

private:
    TDBLookupControl* control;
};

TDataLink* TDBLookupControl::GetListLink() const {
    return listLink.get();
}

TField* TDBLookupControl::GetListFieldObject() const {
    if (listFields.empty()) return nullptr;
    // The index is clamped into range: index 5 with two list fields picks the second.
    return listFields[size_t(std::clamp(listFieldIndex, 0, int(listFields.size()) - 1))];
}

void TDBLookupControl::SetListFieldIndex(int Value) {
    // Negative values become 0. A too large one is kept, and the row texts' value() lookup then
    // gives an empty text.
    listFieldIndex = std::max(0, Value);
    updateText();
}

void TDBLookupControl::UpdateListFields() {
    listFields.clear();
    keyField = nullptr;
    TDataSet* ds = listSource ? listSource->GetDataSet() : nullptr;
    listActive = ds && ds->GetActive();
    if (listActive) {
        keyField = ds->FindField(keyFieldName);
        // Names are ';'-separated and trimmed, and names the dataset lacks are skipped; with none
        // found, the key field is shown instead.
        for (const QString& n : listFieldNames.split(u';', Qt::SkipEmptyParts))
            if (TField* f = ds->FindField(n.trimmed())) listFields.push_back(f);
        if (listFields.empty() && keyField) listFields.push_back(keyField);
    }
    // The cached rows are dropped before they are used again by ListLinkDataChanged and
    // updateText.
    rowsValid = false;
    ListLinkDataChanged();
    updateText();
}

TDBLookupControl::TDBLookupControl(TComponent* AOwner) : TFieldDataLinkControl(AOwner) {
    listLink = std::make_unique<TListLink>(this);
    dataLink->OnDataChange = [this](TObject* S) { dataChange(S); };
    dataLink->OnActiveChange = [this](TObject* S) { dataChange(S); };
    dataLink->OnUpdateData = [this](TObject*) {
        if (TField* f = dataLink->GetField())
            f->SetValue(keyValue.IsEmpty() ? Variant::NullValue() : keyValue);
    };
    SetTabStop(true);
    SetParentColor(false);
    color = clWindow;
}

TDBLookupControl::~TDBLookupControl() {
    // Detaches the list link before the control's members go.
    listLink->SetDataSource(nullptr);
}

void TDBLookupControl::SetListSource(TDataSource* Value) {
    if (listSource) listSource->RemoveFreeNotification(this);
    listSource = Value;
    if (Value) Value->FreeNotification(this);
    listLink->SetDataSource(Value);
    UpdateListFields();
}

void TDBLookupControl::SetListField(const QString& Value) {
    listFieldNames = Value;
    UpdateListFields();
}

void TDBLookupControl::SetKeyField(const QString& Value) {
    keyFieldName = Value;
    UpdateListFields();
}

void TDBLookupControl::Notification(TComponent* AComponent, TOperation Operation) {
    TFieldDataLinkControl::Notification(AComponent, Operation);
    // A list source being destroyed leaves the control with no list, no fields and no rows.
    if (Operation == opRemove && AComponent == listSource) {
        listSource = nullptr;
        listLink->SetDataSource(nullptr);
        UpdateListFields();
        rowsValid = false;
    }
}

// Walks the whole list dataset once and caches key and display texts until rowsValid is cleared.
// Field names are resolved here independently of listFields; "Name; City" gives each row two
// texts.
const std::vector<TDBLookupControl::TRow>& TDBLookupControl::Rows() {
    if (rowsValid) return rows;
    rows.clear();
    TDataSet* ds = listSource ? listSource->GetDataSet() : nullptr;
    if (ds && ds->GetActive() && !keyFieldName.isEmpty()) {
        QStringList names = listFieldNames.split(u';', Qt::SkipEmptyParts);
        TField* key = ds->FindField(keyFieldName);
        std::vector<TField*> shown;
        for (const QString& n : names)
            if (TField* f = ds->FindField(n.trimmed())) shown.push_back(f);
        if (shown.empty() && key) shown.push_back(key);
        if (key) {
            // The dataset's current record is kept with a bookmark and restored after the walk,
            // and controls are disabled so bound controls do not follow every record during it.
            TBookmark bm = ds->GetBookmark();
            ds->DisableControls();
            TScopeGuard enable([ds] { ds->EnableControls(); });
            for (ds->First(); !ds->GetEof(); ds->Next()) {
                TRow r;
                r.Key = key->GetValue();
                for (TField* f : shown)
                    r.Texts << f->GetDisplayText();
                rows.push_back(r);
            }
            if (!bm.isEmpty()) ds->GotoBookmark(bm);
            enable.End();
        }
    }
    rowsValid = true;
    return rows;
}

void TDBLookupControl::updateText() {
    text.clear();
    // An empty or null key shows no text; a key not found among the rows shows no text either.
    // KeyValueChanged runs on every path.
    if (keyValue.IsEmpty() || keyValue.IsNull()) {
        KeyValueChanged();
        return;
    }
    for (const TRow& r : Rows())
        if (VarSameValue(r.Key, keyValue)) {
            text = r.Texts.value(listFieldIndex);
            break;
        }
    KeyValueChanged();
}

void TDBLookupControl::dataChange(TObject*) {
    TField* f = dataLink->GetField();
    keyValue = f && !f->IsNull() ? f->GetValue() : Variant();
    // A change coming from outside ends any typing search, but not the change this control makes
    // itself while selecting.
    if (!selecting) typedSearch.End();
    updateText();
}

void TDBLookupControl::SetKeyValue(const Variant& Value) {
    keyValue = Value;
    updateText();
}

void TDBLookupControl::SelectKeyValue(const Variant& Value) {
    // With a field, the key is written straight through to the record with Modified and
    // UpdateRecord. If Edit is refused, the old key stays and there is no Click; without a field
    // only the control's own key changes.
    if (dataLink->GetField()) {
        // the field's own change must not end the incremental search
        selecting = true;
        bool ok = false;
        TScopeGuard reset([this] { selecting = false; });
        ok = dataLink->Edit();
        if (ok) {
            keyValue = Value;
            dataLink->Modified();
            dataLink->UpdateRecord();
        }
        reset.End();
        if (!ok) return;
    } else {
        keyValue = Value;
    }
    updateText();
    Click();
}

void TDBLookupControl::KeyPress(QChar& Key) {
    TCustomControl::KeyPress(Key);
    if (Key.isNull()) return;
    // the first row whose text begins with all that was typed
    if (typedKey(Key, [this](QString& Typed) {
            for (const TRow& r : Rows())
                if (StartsWithTyped(r.Texts.value(0), Typed)) {
                    // Typed takes the row's own letters: typing "ab" that matches "Abc" leaves
                    // "Ab".
                    Typed = r.Texts.value(0).left(Typed.size());
                    SelectKeyValue(r.Key);
                    return true;
                }
            return false;
        }))
        Key = QChar();
}

bool TDBLookupControl::typedKey(QChar Key, const TTypedSearch::TChoose& Choose) {
    // The key at the start of a search is kept so an unmatched or given-back search can return to
    // it.
    if (!typedSearch.Typing()) typedFrom = keyValue;
    const TTypedSearch::TStep step = typedSearch.Key(Key, Choose);
    if (step == TTypedSearch::tsNone) return false;
    if (step == TTypedSearch::tsUnmatched || step == TTypedSearch::tsGivenBack) {
        const auto none = [](const Variant& V) { return V.IsEmpty() || V.IsNull(); };
        // Empty and null count as the same "no key", so returning from none to none selects
        // nothing.
        const bool same = none(keyValue) ? none(typedFrom)
                                         : !none(typedFrom) && VarSameValue(keyValue, typedFrom);
        if (!same) {
            selecting = true;
            TScopeGuard reset([this] { selecting = false; });
            SelectKeyValue(typedFrom);
        }
    }
    return true;
}

void TDBLookupControl::KeyDown(WORD& Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    const auto& rs = Rows();
    if (rs.empty() || (Key != VK_UP && Key != VK_DOWN)) return;
    int cur = -1;
    for (size_t i = 0; i < rs.size(); ++i)
        if (VarSameValue(rs[i].Key, keyValue)) cur = int(i);
    // With no current row (cur -1), both Down and Up go to row 0; Up on row 0 leaves it unchanged.
    // The key is consumed in each case.
    int to = Key == VK_DOWN ? std::min(int(rs.size()) - 1, cur + 1) : std::max(0, cur - 1);
    typedSearch.End();
    if (to != cur) SelectKeyValue(rs[size_t(to)].Key);
    Key = 0;
}

void TDBLookupControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        // Answers without the base class, so arrows and characters reach this control's handlers.
        Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    case CM_EXIT:
        typedSearch.End();
        // The search ends before the write, so an error that keeps the focus starts a fresh
        // search.
        updateOnExit(this, dataLink.get());
        break;
    case WM_SETFOCUS:
        hasFocus = true;
        Invalidate();
        break;
    case WM_KILLFOCUS:
        hasFocus = false;
        Invalidate();
        break;
    default:
        break;
    }
    TFieldDataLinkControl::Dispatch(Message);
}

// The drop-down list of a lookup combo: a borderless pop-up window showing the list rows; its
// key value is the row chosen in the list, which becomes the combo's on accept. It never takes
// the focus: the combo keeps the keyboard and moves the list's row.
class TDBLookupComboBox::TPopupList : public TDBLookupListBox {
public:
    // Has no owner and no tab stop, and starts hidden; the combo creates it on the first DropDown.
    explicit TPopupList(TDBLookupComboBox* C) : TDBLookupListBox(nullptr), combo(C) {
        SetTabStop(false);
        visible = false;
    }
    void CreateParams(TCreateParams& Params) override {
        TDBLookupListBox::CreateParams(Params);
        // A popup style without a parent window, so the list can extend outside the form.
        Params.Style = WS_POPUP;
        Params.ExStyle &= ~WS_EX_CLIENTEDGE;
        Params.WndParent = nullptr;
    }
    // A top-level window has no frame of ours: the list draws its 1 px frame itself, over
    // the rows' padding.
    void Paint() override {
        TDBLookupListBox::Paint();
        TCanvas* c = GetCanvas();
        c->GetBrush()->SetColor(clWindowFrame);
        c->FrameRect(GetClientRect());
    }
    QWidget* CreateWindowWidget(const TCreateParams&, QWidget*) override {
        auto* w = new TWinWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
        // Shown without activation, so the combo keeps the focus and the keyboard.
        w->setAttribute(Qt::WA_ShowWithoutActivating);
        return w;
    }
    void ShowAt(const TRect& R) {
        // R is in screen coordinates, because the list is a top-level window.
        SetBounds(R.Left, R.Top, R.Width(), R.Height());
        HandleNeeded();
        visible = true;
        GetHandle()->show();
    }
    void HideList() {
        visible = false;
        if (HandleAllocated()) GetHandle()->hide();
    }
    // Moves the chosen row by Delta rows (clamped), or to the first/last row.
    void MoveBy(int Delta) {
        const auto& rs = Rows();
        if (rs.empty()) return;
        int cur = -1;
        for (size_t i = 0; i < rs.size(); ++i)
            if (VarSameValue(rs[i].Key, keyValue)) cur = int(i);
        // With no current row, a positive Delta starts from row Delta - 1, so MoveBy(1) picks row
        // 0. Home and End pass the row count, which clamps to the first or last row.
        int to = std::clamp(cur < 0 && Delta > 0 ? Delta - 1 : cur + Delta, 0, int(rs.size()) - 1);
        SetKeyValue(rs[size_t(to)].Key);
    }
    // the row under the mouse follows it
    void MouseMove(TShiftState Shift, int X, int Y) override {
        TDBLookupListBox::MouseMove(Shift, X, Y);
        int r = RowAt(Y);
        // Only the list's own key follows the mouse; the combo's key changes on accept.
        if (r >= 0) SetKeyValue(Rows()[size_t(r)].Key);
    }
    void MouseDown(TMouseButton Button, TShiftState, int, int Y) override {
        if (Button != mbLeft) return;
        int r = RowAt(Y);
        if (r < 0) return;
        SetKeyValue(Rows()[size_t(r)].Key);
        // A left press on a row chooses it and closes the list with accept.
        combo->CloseUp(true);
    }

private:
    TDBLookupComboBox* combo;
};

// While the list is open: a mouse press anywhere but on the list or on the combo closes it
// without a change.
class TDBLookupComboBox::TClickWatch : public QObject {
public:
    explicit TClickWatch(TDBLookupComboBox* C) : combo(C) {}
    bool eventFilter(QObject* O, QEvent* E) override {
        // Installed application-wide only while the list is open. Presses within the list or the
        // combo, or any of their child widgets, pass by; every filter result is false, so the
        // press still reaches its target.
        if (E->type() != QEvent::MouseButtonPress && E->type() != QEvent::MouseButtonDblClick)
            return false;
        auto* w = qobject_cast<QWidget*>(O);
        if (!w || !combo->listVisible) return false;
        QWidget* list = combo->dataList->HandleAllocated() ? combo->dataList->GetHandle() : nullptr;
        QWidget* own = combo->HandleAllocated() ? combo->GetHandle() : nullptr;
        for (QWidget* p = w; p; p = p->parentWidget())
            if (p == list || p == own) return false;
        combo->CloseUp(false);
        return false;
    }

private:
    TDBLookupComboBox* combo;
};

TDBLookupComboBox::TDBLookupComboBox(TComponent* AOwner) : TDBLookupControl(AOwner) {
    SetBounds(0, 0, 145, 21);
}

TDBLookupComboBox::~TDBLookupComboBox() {
    // The filter is removed before the watch object it points to is destroyed.
    if (clickWatch) qApp->removeEventFilter(clickWatch.get());
    dataList.reset();
}

TDBLookupListBox* TDBLookupComboBox::GetDropDownList() const {
    return dataList.get();
}

Variant TDBLookupComboBox::GetListValue() const {
    // While a list exists this is its row, which can differ from the combo's key until the list is
    // accepted.
    return dataList ? dataList->GetKeyValue() : keyValue;
}

void TDBLookupComboBox::CreateParams(TCreateParams& Params) {
    TDBLookupControl::CreateParams(Params);
    Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TDBLookupComboBox::ListLinkDataChanged() {
    TDBLookupControl::ListLinkDataChanged();
    // An open list is repainted when the list data changes.
    if (listVisible && dataList) dataList->Invalidate();
}

void TDBLookupComboBox::DropDown() {
    if (listVisible) return;
    if (OnDropDown) OnDropDown(this);
    if (!dataList) {
        dataList = std::make_unique<TPopupList>(this);
        clickWatch = std::make_unique<TClickWatch>(this);
    }
    // Font, source and fields are copied on every drop-down, so changes made since the last one
    // apply.
    dataList->GetFont()->Assign(font.get());
    dataList->SetListSource(listSource);
    dataList->SetKeyField(keyFieldName);
    dataList->SetListField(listFieldNames);
    // At least one row and at most dropDownRows rows are shown.
    int n = std::clamp(int(Rows().size()), 1, dropDownRows);
    dataList->SetRowCount(n);
    // rows are set after the height, so the chosen one is scrolled into the shown rows
    dataList->SetKeyValue(keyValue);
    TPoint at = ClientToScreen(TPoint{0, 0});
    int outer = (GetHeight() - GetClientHeight()) / 2;
    at.X -= outer;
    at.Y += GetClientHeight() + outer;
    int h = n * dataList->RowHeight() + 2;
    // The list opens below the combo unless it would pass the screen's bottom and fits above.
    // Example with RowHeight 17 and 7 rows: h is 121; a combo at y 700, 21 high with a 2 px edge,
    // gives at.Y 721; 842 is past a 768 screen, so at.Y becomes 579 and the list ends at the
    // combo's top.
    if (at.Y + h > Screen->GetHeight() && at.Y - GetHeight() - h >= 0) at.Y -= GetHeight() + h;
    dataList->ShowAt(TRect{at.X, at.Y, at.X + GetWidth(), at.Y + h});
    listVisible = true;
    qApp->installEventFilter(clickWatch.get());
    Invalidate();
}

void TDBLookupComboBox::CloseUp(bool Accept) {
    if (!listVisible) return;
    qApp->removeEventFilter(clickWatch.get());
    dataList->HideList();
    // listVisible is cleared before SelectKeyValue, so the accepted key goes to the record instead
    // of back into the list.
    listVisible = false;
    Variant chosen = dataList->GetKeyValue();
    // Accept commits only a non-empty key that differs from the current one.
    if (Accept && !chosen.IsEmpty() && !VarSameValue(chosen, keyValue)) SelectKeyValue(chosen);
    Invalidate();
    if (OnCloseUp) OnCloseUp(this);
}

void TDBLookupComboBox::SelectKeyValue(const Variant& Value) {
    // while the list is open, typing and the arrows choose its row; the key follows on accept
    if (listVisible)
        dataList->SetKeyValue(Value);
    else
        TDBLookupControl::SelectKeyValue(Value);
}

void TDBLookupComboBox::KeyDown(WORD& Key, TShiftState Shift) {
    bool alt = Shift.Contains(ssAlt);
    // Alt+Up, Alt+Down and F4 without Alt open or close the list; closing this way accepts.
    if (((Key == VK_UP || Key == VK_DOWN) && alt) || (Key == VK_F4 && !alt)) {
        if (listVisible)
            CloseUp(true);
        else
            DropDown();
        Key = 0;
        return;
    }
    if (!listVisible) {
        TDBLookupControl::KeyDown(Key, Shift);
        return;
    }
    TCustomControl::KeyDown(Key, Shift);
    // A page moves one row less than the rows shown, and at least one.
    int page = std::max(1, dataList->GetRowCount() - 1);
    switch (Key) {
    case VK_RETURN:
        CloseUp(true);
        break;
    case VK_ESCAPE:
        CloseUp(false);
        break;
    case VK_UP:
        dataList->MoveBy(-1);
        break;
    case VK_DOWN:
        dataList->MoveBy(1);
        break;
    case VK_PRIOR:
        dataList->MoveBy(-page);
        break;
    case VK_NEXT:
        dataList->MoveBy(page);
        break;
    case VK_HOME:
        dataList->MoveBy(-int(Rows().size()));
        break;
    case VK_END:
        dataList->MoveBy(int(Rows().size()));
        break;
    default:
        // Other keys leave the typing search running, so typed characters go to KeyPress and,
        // through SelectKeyValue, move the open list's row.
        return;
    }
    typedSearch.End();
    Key = 0;
}

void TDBLookupComboBox::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_WANTSPECIALKEY:
        // Enter and Esc belong to the open list, not to the form's default buttons
        if (listVisible && (Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE)) {
            Message.Result = 1;
            return;
        }
        break;
    case WM_KILLFOCUS:
        // Losing the focus closes the list without accepting it.
        CloseUp(false);
        break;
    case WM_GETDLGCODE:
        TDBLookupControl::Dispatch(Message);
        // While the list is open the combo asks for every key, so Tab and the rest come here
        // first.
        if (listVisible) Message.Result |= DLGC_WANTALLKEYS;
        return;
    default:
        break;
    }
    TDBLookupControl::Dispatch(Message);
}

void TDBLookupComboBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) {
        if (CanFocus()) SetFocus();
        // A left press toggles the list after taking the focus.
        if (listVisible)
            CloseUp(false);
        else
            DropDown();
    }
    TDBLookupControl::MouseDown(Button, Shift, X, Y);
}

void TDBLookupComboBox::Paint() {
    TCanvas* c = GetCanvas();
    TRect r = GetClientRect();
    // The drop-down button is as wide as the system's vertical scroll bar; the text gets the rest.
    int bw = GetSystemMetrics(SM_CXVSCROLL);
    TRect textRect{r.Left, r.Top, r.Right - bw, r.Bottom};
    // The highlight shows only while the combo has the focus and the list is closed.
    bool sel = Focused() && !listVisible;
    c->GetBrush()->SetColor(sel ? clHighlight : color);
    c->FillRect(textRect);
    c->SetFont(font.get());
    c->GetFont()->SetColor(sel ? clHighlightText : font->GetColor());
    TRect tr = textRect;
    tr.Left += 2;
    c->DrawText(text, tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    DrawFrameControl(c, TRect{r.Right - bw, r.Top, r.Right, r.Bottom}, DFC_SCROLL,
                     DFCS_SCROLLCOMBOBOX | (enabled ? 0u : DFCS_INACTIVE));
}

// ---- TDBLookupListBox -----------------------------------------------------------------------

TDBLookupListBox::TDBLookupListBox(TComponent* AOwner) : TDBLookupControl(AOwner) {
    // The height of 0 is replaced at once by SetRowCount, which sets 7 rows.
    controlStyle.Include(csDoubleClicks);
    SetBounds(0, 0, 121, 0);
    SetRowCount(7);
}

void TDBLookupListBox::CreateParams(TCreateParams& Params) {
    TDBLookupControl::CreateParams(Params);
    Params.ExStyle |= WS_EX_CLIENTEDGE;
}

int TDBLookupListBox::RowHeight() const {
    // Two pixels more than the font's line height.
    return QFontMetrics(font->ToQFont()).height() + 2;
}

void TDBLookupListBox::SetRowCount(int Value) {
    // At least one row; the height follows the row count and the current font.
    rowCount = std::max(1, Value);
    SetHeight(rowCount * RowHeight() + 4);
}

int TDBLookupListBox::RowAt(int Y) {
    // A negative Y gives -1, as does a row past the last; a Y below the visible rows still maps to
    // a later row when one exists.
    int r = topRow + Y / std::max(1, RowHeight());
    return Y >= 0 && r < int(Rows().size()) ? r : -1;
}

void TDBLookupListBox::KeyValueChanged() {
    // keep the chosen row in view
    const auto& rs = Rows();
    for (size_t i = 0; i < rs.size(); ++i)
        if (VarSameValue(rs[i].Key, keyValue)) {
            int r = int(i);
            // Scrolls just enough to show the row: with topRow 0 and 7 rows shown, choosing row 9
            // sets topRow 3.
            if (r < topRow) topRow = r;
            if (r >= topRow + rowCount) topRow = r - rowCount + 1;
        }
    Invalidate();
}

void TDBLookupListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) {
        if (CanFocus()) SetFocus();
        int r = RowAt(Y);
        if (r >= 0) {
            // A click ends the typing search before choosing the row under it.
            typedSearch.End();
            SelectKeyValue(Rows()[size_t(r)].Key);
        }
    }
    TDBLookupControl::MouseDown(Button, Shift, X, Y);
}

void TDBLookupListBox::Paint() {
    TCanvas* c = GetCanvas();
    TRect r = GetClientRect();
    c->GetBrush()->SetColor(color);
    c->FillRect(r);
    c->SetFont(font.get());
    const auto& rs = Rows();
    int h = RowHeight();
    // Columns are equal in width, sized by the row with the most texts.
    int fields = 1;
    for (const TRow& row : rs)
        fields = std::max(fields, int(row.Texts.size()));
    int colW = std::max(1, r.Width() / fields);
    // Rows are drawn from topRow until one would start below the client area.
    for (int i = topRow; i < int(rs.size()) && (i - topRow) * h < r.Bottom; ++i) {
        TRect rr{0, (i - topRow) * h, r.Right, (i - topRow + 1) * h};
        bool sel = VarSameValue(rs[size_t(i)].Key, keyValue);
        c->GetBrush()->SetColor(sel ? clHighlight : color);
        c->FillRect(rr);
        c->GetFont()->SetColor(sel ? clHighlightText : font->GetColor());
        for (int f = 0; f < int(rs[size_t(i)].Texts.size()); ++f) {
            TRect t{f * colW + 2, rr.Top, (f + 1) * colW - 2, rr.Bottom};
            c->GetBrush()->SetStyle(bsClear);
            c->DrawText(rs[size_t(i)].Texts[f], t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            c->GetBrush()->SetStyle(bsSolid);
        }
        // The focus rectangle marks the chosen row only while the list itself has the focus, which
        // the pop-up list never takes.
        if (sel && hasFocus) c->DrawFocusRect(rr);
    }
}
