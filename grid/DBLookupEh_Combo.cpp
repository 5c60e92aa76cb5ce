// The lookup combo box: its two data links, the key and its text, searching while typing, the
// drop-down list and its placement, the edit button, keys and the mouse.
#include "Clipbrd.h"
#include "DBCtrls.h"
#include "DBLookupEh.h"
#include "Forms.h"
#include "ScopeGuard.h"
#include "ToolEdit.h"
#include "WinWidget.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <cmath>

// ---- the links ----------------------------------------------------------------------------------

// The link to the record whose field the combo box edits.
class TDBLookupComboboxEh::TDataSourceLinkEh : public TDataLink {
public:
    // The combo pointer is not owned: the link lives in the combo box's dataLink member, and the
    // combo box's destructor detaches it from its data source.
    explicit TDataSourceLinkEh(TDBLookupComboboxEh* C) : combo(C) { VisualControl = true; }
    // Raised by Change and by the typed search so that the next UpdateData writes the key;
    // RecordChanged clears it again.
    void Modified() { modified = true; }
    bool GetModified() const { return modified; }
    // The record's value comes back into the control; an edit that had nothing else ends.
    void Reset() {
        // An inactive link has no record to reload, so nothing is done and no edit is cancelled.
        if (!GetActive()) return;
        // Passing no field makes recordChanged reread the key from masterField and show its text,
        // and it clears the modified flag.
        RecordChanged(nullptr);
        if (TDataSet* ds = GetDataSet()) ds->CancelUnchangedEdit();
    }

protected:
    // a combo box being taken apart hears nothing more
    void ActiveChanged() override {
        // The destructor calls Destroying before it releases the links, so the callbacks made
        // while it runs are skipped here instead of rebinding fields of a half-destroyed control.
        if (!combo->IsDestroying()) combo->UpdateDataFields();
    }
    void LayoutChanged() override {
        if (!combo->IsDestroying()) combo->UpdateDataFields();
    }
    // recordChanged itself ignores changes to fields other than masterField; modified is cleared
    // in every case, so what the record now holds replaces an unwritten choice.
    void RecordChanged(TField* Field) override {
        if (!combo->IsDestroying()) combo->recordChanged(Field);
        modified = false;
    }
    void FocusControl(TField** Field) override {
        // Only a request to focus this combo box's own data field is taken; clearing *Field marks
        // it as handled once focusing succeeded.
        if (*Field && *Field == combo->dataField && FocusFieldControl(combo)) *Field = nullptr;
    }
    void UpdateData() override {
        // Only a flagged change reaches updateData, so a record posted without the box being
        // touched keeps its field untouched.
        if (modified) combo->updateData();
        modified = false;
    }

private:
    TDBLookupComboboxEh* combo;
    bool modified = false;
};

// The link to the list.
class TDBLookupComboboxEh::TListSourceLinkEh : public TDataLink {
public:
    explicit TListSourceLinkEh(TDBLookupComboboxEh* C) : combo(C) { VisualControl = true; }

protected:
    void ActiveChanged() override {
        if (!combo->IsDestroying()) combo->UpdateListFields();
    }
    void LayoutChanged() override {
        if (!combo->IsDestroying()) combo->UpdateListFields();
    }
    // Left empty: scrolling the list dataset, as LocateKey and the typed search do, must not
    // reread the key or the text, which the combo box sets itself.
    void DataSetChanged() override {}

private:
    TDBLookupComboboxEh* combo;
};

// ---- the button control -------------------------------------------------------------------------

TEditButtonControlEh::TEditButtonControlEh(TComponent* AOwner, TDBLookupComboboxEh* ACombo)
    : TCustomControl(AOwner), combo(ACombo) {
    // A first size only; updateButtonLayout gives the real bounds from the combo box's client
    // area.
    SetBounds(0, 0, 10, 17);
    color = clBtnFace;
    SetCursor(crArrow);
}

void TEditButtonControlEh::CreateWnd() {
    TCustomControl::CreateWnd();
    // the combo box takes the mouse over its button
    GetHandle()->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TEditButtonControlEh::Paint() {
    TCanvas* c = GetCanvas();
    const TRect r = GetClientRect();
    TEditButtonEh* b = combo->GetEditButton();
    // The same condition as buttonEnabled: without an active list or an OnButtonClick handler the
    // button is drawn inactive.
    const bool enabled = combo->GetEnabled() && (combo->GetListActive() || combo->OnButtonClick);
    // A glyph button with an empty glyph falls through to the painter below and is drawn as a
    // drop-down button.
    if (b->GetStyle() == ebsGlyphEh && !b->GetGlyph()->GetEmpty()) {
        c->FillSolid(r, clBtnFace);
        TRect edge = r;
        DrawEdge(c, edge, Down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        TBitmap* g = b->GetGlyph();
        // The bitmap holds NumGlyphs frames side by side and only the first is drawn; max guards
        // against zero. Example: 48 pixels wide and 3 glyphs give gw 16 and a source rectangle
        // 0..16.
        const int gw = g->GetWidth() / std::max(1, b->GetNumGlyphs());
        // The frame is centred and shifted one pixel right and down while Down, so the glyph looks
        // pressed in.
        c->CopyRect(TRect{(r.Width() - gw) / 2 + (Down ? 1 : 0),
                          (r.Height() - g->GetHeight()) / 2 + (Down ? 1 : 0),
                          (r.Width() - gw) / 2 + gw + (Down ? 1 : 0),
                          (r.Height() - g->GetHeight()) / 2 + g->GetHeight() + (Down ? 1 : 0)},
                    g->GetCanvas(), TRect{0, 0, gw, g->GetHeight()});
        return;
    }
    // Down maps to DownButton 1, the whole button; only the drop-down and ellipsis looks reach
    // here.
    PaintButtonControlEh(c, r, combo->GetColor(),
                         b->GetStyle() == ebsEllipsisEh ? bcsEllipsisEh : bcsDropDownEh,
                         Down ? 1 : 0, combo->GetFlat(), Active, enabled);
}

// ---- construction -------------------------------------------------------------------------------

TDBLookupComboboxEh::TDBLookupComboboxEh(TComponent* AOwner)
    : TCustomMaskEdit(AOwner), dataLink(std::make_unique<TDataSourceLinkEh>(this)),
      listLink(std::make_unique<TListSourceLinkEh>(this)),
      lookupSource(std::make_unique<TDataSource>(nullptr)),
      // while the list is open a press elsewhere, or the form going, closes it without a change
      watch(std::make_unique<TPopupWatch>(
          this, [this]() -> TWinControl* { return dataList.get(); },
          [this] {
              if (listVisible) CloseUp(false);
          })),
      editButton(std::make_unique<TEditButtonEh>(this)),
      dropDownBox(std::make_unique<TDropDownBoxEh>()) {
    // Null, not Empty, is the "no key" value that SetKeyValue, recordChanged and sameKey compare
    // with.
    keyValue = Null();
    // Keeps the 21-pixel height given below instead of one taken from the font.
    autoSize = false;
    // The button is a child owned by the combo box; Notification clears buttonControl when it
    // goes, which is why every use tests it.
    buttonControl = new TEditButtonControlEh(this, this);
    buttonControl->SetParent(this);
    SetBounds(left, top, 145, 21);
    // With no properties set, updateState finds the box unbound and leaves its text typeable like
    // a plain edit.
    updateState();
}

TDBLookupComboboxEh::~TDBLookupComboboxEh() {
    // letting go of the links below tells nothing to the application any more
    Destroying();
    // The watch's callback and the drop-down list both reach back into this object, so they are
    // stopped and destroyed before the links are released.
    watch->Stop();
    dataList.reset();
    dataLink->SetDataSource(nullptr);
    listLink->SetDataSource(nullptr);
}

void TDBLookupComboboxEh::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomMaskEdit::Notification(AComponent, Operation);
    // Only removals matter: the combo box drops its pointers to a data source, list source or
    // button being destroyed.
    if (Operation != opRemove) return;
    if (dataLink && AComponent == dataLink->GetDataSource()) SetDataSource(nullptr);
    if (AComponent == listSource) SetListSource(nullptr);
    if (AComponent == buttonControl) buttonControl = nullptr;
}

// ---- properties ---------------------------------------------------------------------------------

TDataSource* TDBLookupComboboxEh::GetDataSource() const {
    return dataLink->GetDataSource();
}

void TDBLookupComboboxEh::SetDataSource(TDataSource* Value) {
    // DatabaseError raises, so a fixed data source is never replaced.
    if (dataLink->GetDataSourceFixed())
        DatabaseError(QStringLiteral("Operation not allowed in a DBCtrlGrid"), this);
    // The free notification moves from the old source to the new one, so Notification can clear
    // whichever source is current.
    if (TDataSource* old = dataLink->GetDataSource()) old->RemoveFreeNotification(this);
    dataLink->SetDataSource(Value);
    if (Value) Value->FreeNotification(this);
    UpdateDataFields();
}

void TDBLookupComboboxEh::SetDataField(const QString& Value) {
    if (dataFieldName == Value) return;
    dataFieldName = Value;
    UpdateDataFields();
}

TDataSource* TDBLookupComboboxEh::GetListSource() const {
    // In lookup mode the list link follows the internal lookupSource taken from the lookup field;
    // listSource is kept but reported as none.
    return lookupMode ? nullptr : listSource;
}

void TDBLookupComboboxEh::checkNotLookup() {
    // In lookup mode the key field and list dataset come from the lookup field, so setting them
    // directly is refused.
    if (lookupMode) DatabaseError(QStringLiteral("Property already defined by lookup field"), this);
    if (dataLink->GetDataSourceFixed())
        DatabaseError(QStringLiteral("Operation not allowed in a DBCtrlGrid"), this);
}

void TDBLookupComboboxEh::SetListSource(TDataSource* Value) {
    // Only a non-null source is checked, so clearing is always allowed; Notification depends on
    // that.
    if (Value) checkNotLookup();
    if (listSource) listSource->RemoveFreeNotification(this);
    listSource = Value;
    if (Value) Value->FreeNotification(this);
    // Outside lookup mode the link follows the new source at once; UpdateDataFields moves the link
    // back to listSource when lookup mode ends.
    if (!lookupMode) listLink->SetDataSource(Value);
    UpdateListFields();
}

void TDBLookupComboboxEh::SetKeyField(const QString& Value) {
    if (keyFieldName == Value) return;
    // In lookup mode UpdateDataFields overwrites keyFieldName with the lookup field's key fields.
    checkNotLookup();
    keyFieldName = Value;
    UpdateListFields();
}

void TDBLookupComboboxEh::SetListField(const QString& Value) {
    if (listFieldNames == Value) return;
    listFieldNames = Value;
    UpdateListFields();
}

void TDBLookupComboboxEh::SetListFieldIndex(int Value) {
    if (listFieldIndex == Value) return;
    // Negative indices become 0; an index beyond the list fields is taken as the first field in
    // UpdateListFields.
    listFieldIndex = std::max(0, Value);
    UpdateListFields();
}

bool TDBLookupComboboxEh::GetReadOnly() const {
    return dataLink->GetReadOnly();
}

void TDBLookupComboboxEh::SetReadOnly(bool Value) {
    dataLink->SetReadOnly(Value);
    // Read-only changes whether the text may be typed, so updateState recomputes the edit's own
    // read-only state.
    updateState();
}

void TDBLookupComboboxEh::SetStyle(TDBLookupComboboxEhStyle Value) {
    if (style == Value) return;
    style = Value;
    // The style decides whether the text is typed or searched, which updateState applies to the
    // edit.
    updateState();
}

void TDBLookupComboboxEh::SetFlat(bool Value) {
    if (flat == Value) return;
    flat = Value;
    // Flat changes the automatic button width and its one-pixel offset, so the button is laid out
    // again.
    updateButtonLayout();
    Invalidate();
}

// ---- binding ------------------------------------------------------------------------------------

void TDBLookupComboboxEh::checkNotCircular() {
    TDataSource* own = dataLink->GetDataSource();
    TDataSet* list = listLink->GetDataSet();
    if (!own || !list) return;
    // the list may not hang on the record this combo box edits
    for (TDataSet* ds = list; ds;) {
        TDataSource* master = ds->GetDataSource();
        if (master == own)
            DatabaseError(QStringLiteral("Circular datalinks are not allowed"), this);
        ds = master ? master->GetDataSet() : nullptr;
        if (ds == list) break;
    }
}

void TDBLookupComboboxEh::UpdateDataFields() {
    dataField = nullptr;
    masterField = nullptr;
    // Fields are resolved only while the link is active; FieldByName raises for an unknown name.
    TDataSet* ds = dataLink->GetActive() ? dataLink->GetDataSet() : nullptr;
    if (ds && !dataFieldName.isEmpty()) {
        checkNotCircular();
        dataField = ds->FieldByName(dataFieldName);
        // For a lookup field the edited value is its key field in the same dataset; for any other
        // field it is the field itself.
        masterField = dataField->GetFieldKind() == fkLookup
                          ? ds->FieldByName(dataField->GetKeyFields())
                          : dataField;
    }
    const bool lookup = dataField && dataField->GetFieldKind() == fkLookup;
    // Runs again in lookup mode even with no change of mode, since the lookup field may now name
    // another dataset or key.
    if (lookup != lookupMode || lookup) {
        lookupMode = lookup;
        if (lookup) {
            lookupSource->SetDataSet(dataField->GetLookupDataSet());
            keyFieldName = dataField->GetLookupKeyFields();
            listLink->SetDataSource(lookupSource.get());
        } else {
            listLink->SetDataSource(listSource);
            lookupSource->SetDataSet(nullptr);
        }
        UpdateListFields();
    }
    // updateState first, so unbound is current; a bound box then rereads its key from masterField,
    // Null when there is none.
    updateState();
    if (!unbound) recordChanged(nullptr);
}

void TDBLookupComboboxEh::UpdateListFields() {
    listActive = false;
    keyField = nullptr;
    listField = nullptr;
    listFields.clear();
    TDataSet* ds = listLink->GetActive() ? listLink->GetDataSet() : nullptr;
    // The list is active only with an active link and a key field name; FieldByName raises when
    // the key field is missing.
    if (ds && !keyFieldName.isEmpty()) {
        checkNotCircular();
        keyField = ds->FieldByName(keyFieldName);
        // Names are split at ';', empty ones skipped and each trimmed, so "Code; Name;" gives Code
        // and Name.
        for (const QString& n : listFieldNames.split(u';', Qt::SkipEmptyParts)) {
            TField* f = ds->FindField(n.trimmed());
            // the message names the field that is missing
            if (!f) DatabaseError(QStringLiteral("Field '%1' not found").arg(n.trimmed()), this);
            listFields.push_back(f);
        }
        if (lookupMode) {
            // The lookup result field is always the text field and is put first when not named.
            // Example: ListField "Code;Name" with result Title gives Title, Code, Name; with
            // result Name it stays Code, Name and listField is Name.
            TField* result = ds->FieldByName(dataField->GetLookupResultField());
            if (std::find(listFields.begin(), listFields.end(), result) == listFields.end())
                listFields.insert(listFields.begin(), result);
            listField = result;
        } else {
            // Without list field names the key field itself is shown; an index past the end, such
            // as 5 with two fields, takes the first field.
            if (listFields.empty()) listFields.push_back(keyField);
            listField = listFieldIndex >= 0 && listFieldIndex < int(listFields.size())
                            ? listFields[size_t(listFieldIndex)]
                            : listFields.front();
        }
        listActive = true;
    }
    updateState();
    // A bound box without an active list shows no text (its name while designing); an active list
    // shows the text for the current key.
    if (!unbound && !listActive)
        setTextQuiet(IsDesigning() ? GetName() : QString());
    else if (listActive)
        KeyValueChanged();
}

void TDBLookupComboboxEh::updateState() {
    // Unbound only when all five binding properties are empty; any one of them makes the box a
    // lookup control.
    unbound = !dataLink->GetDataSource() && dataFieldName.isEmpty() && !listSource &&
              listFieldNames.isEmpty() && keyFieldName.isEmpty();
    // the text is typed only in a drop-down combo box (or a plain edit); else it is searched
    const bool typed = unbound || (style == csDropDownEh && CanModify(false));
    // The base class's SetReadOnly is called, not this class's, which would set the data link. A
    // csDropDownListEh box is always read-only as an edit, so its text changes only through the
    // search and the list.
    TCustomEdit::SetReadOnly(!typed);
    if (buttonControl) buttonControl->Invalidate();
}

void TDBLookupComboboxEh::recordChanged(TField* Field) {
    // Changes of other fields in the record leave the key alone.
    if (Field && Field != masterField) return;
    keyValue = masterField ? masterField->GetValue() : Null();
    // An empty field value is taken as Null, so SetKeyValue and sameKey treat both as no key.
    if (keyValue.IsEmpty()) keyValue = Null();
    KeyValueChanged();
}

void TDBLookupComboboxEh::updateData() {
    // With an OnNotInList handler, a typed text found in no row, compared without regard to case,
    // is offered to the handler; when it asks for a recheck and the row now exists, that row's key
    // is taken.
    if (listActive && OnNotInList && listField) {
        TDataSet* ds = listLink->GetDataSet();
        const QString typed = GetText();
        if (!ds->Locate(listField->GetFieldName(), typed, TLocateOptions{loCaseInsensitive})) {
            bool recheck = false;
            OnNotInList(this, typed, recheck);
            if (recheck &&
                ds->Locate(listField->GetFieldName(), typed, TLocateOptions{loCaseInsensitive}))
                keyValue = listKey();
        }
    }
    // Only a key other than the field's begins an edit: a box left as it was found changes no
    // record (Tab through a card would otherwise leave it in edit, and moving on would ask).
    if (!masterField) return;
    const Variant held = masterField->GetValue();
    // A key of the same type and value as the field's writes nothing; Null against Null counts as
    // the same.
    if (held.Type() == keyValue.Type() && VarSameValue(held, keyValue)) return;
    // CanModify(true) puts the dataset into edit; when that fails nothing is written.
    if (CanModify(true)) masterField->SetValue(keyValue);
}

// ---- the key and its text -----------------------------------------------------------------------

Variant TDBLookupComboboxEh::listKey() const {
    return keyField ? keyField->GetValue() : Null();
}

QString TDBLookupComboboxEh::listText() const {
    return listField ? listField->GetDisplayText() : QString();
}

void TDBLookupComboboxEh::setTextQuiet(const QString& Text) {
    // settingText stays raised for the length of the SetText call, counting nested calls, so code
    // that reads it can tell the box's own text changes from the user's.
    ++settingText;
    TScopeGuard uncount([this] { --settingText; });
    SetText(Text);
    uncount.End();
}

bool TDBLookupComboboxEh::CanModify(bool Edit) {
    // The box must be unbound or have an active list, not be read-only, and, with a data source,
    // have a master field that can be modified; a data source without a data field gives false.
    bool result = (unbound || listActive) && !GetReadOnly() &&
                  (!dataLink->GetDataSource() || (masterField && masterField->CanModify()));
    // With Edit the dataset is also put into edit, and the result is whether that succeeded.
    if (result && Edit && masterField) result = dataLink->Edit();
    return result;
}

int TDBLookupComboboxEh::GetTextHeight() {
    // A one-pixel bitmap gives a canvas on which the font's metrics can be read without the
    // control's own handle.
    TBitmap b(1, 1);
    b.GetCanvas()->GetFont()->Assign(font.get());
    TTextMetric tm;
    b.GetCanvas()->GetTextMetrics(tm);
    return tm.tmHeight;
}

int TDBLookupComboboxEh::GetListWidth() {
    return ListFieldsWidthEh(font.get(), listFields);
}

int ListFieldsWidthEh(TFont* Font, const std::vector<TField*>& Fields) {
    TBitmap b(1, 1);
    b.GetCanvas()->GetFont()->Assign(Font);
    TTextMetric tm;
    b.GetCanvas()->GetTextMetrics(tm);
    const int w0 = b.GetCanvas()->TextWidth(QStringLiteral("0"));
    int w = 0;
    for (TField* f : Fields)
        w += f->GetDisplayWidth() * (w0 - tm.tmOverhang) + tm.tmOverhang + 4;
    return w;
}

TDropDownPlaceEh PlaceDropDownEh(const TRect& Owner, int X, int Width, int Height,
                                 int DefaultGripSide) {
    const TRect work = Screen->GetWorkAreaRect();
    TDropDownPlaceEh r;
    const int below = work.Bottom - Owner.Bottom, above = Owner.Top - work.Top;
    // Example: work area 0..768, owner 679..700, Height 200: below is 68 and above 679, so the
    // list opens above at y 479. Height 800 fits neither side; below is smaller than above, so it
    // still opens above, cut to 679 at y 0.
    r.Below = Height <= below || (Height > above && below >= above);
    const int h = std::min(Height, r.Below ? below : above);
    const int y = r.Below ? Owner.Bottom : Owner.Top - h;
    // The width never exceeds the work area, so at most one of the two shifts below can apply.
    const int w = std::min(Width, work.Width());
    int x = X;
    if (x + w > work.Right) {
        // Example: work area right edge 1024, x 900, w 300: x becomes 724 and the grip goes to the
        // left corners.
        x = work.Right - w;
        r.GripSide = 0;
    } else if (x < work.Left) {
        x = work.Left;
        r.GripSide = 1;
    } else {
        r.GripSide = DefaultGripSide;
    }
    r.Bounds = TRect{x, y, x + w, y + h};
    return r;
}

void TDBLookupComboboxEh::SetKeyValue(const Variant& Value) {
    // Empty becomes Null; an unchanged key returns early, so KeyValueChanged and its event run
    // only on a real change.
    const Variant v = Value.IsEmpty() ? Null() : Value;
    if (VarSameValue(v, keyValue) && v.IsNull() == keyValue.IsNull()) return;
    keyValue = v;
    KeyValueChanged();
}

bool TDBLookupComboboxEh::LocateKey() {
    TDataSet* ds = listActive ? listLink->GetDataSet() : nullptr;
    // Without an active list or with no key nothing is located; a successful Locate leaves the
    // list dataset on the key's record, where listText reads.
    if (!ds || keyValue.IsNull() || keyValue.IsEmpty()) return false;
    return ds->Locate(keyFieldName, keyValue, TLocateOptions{});
}

void TDBLookupComboboxEh::KeyValueChanged() {
    // A plain edit keeps whatever was typed.
    if (unbound) return;
    // a key set from outside the typed search ends it
    if (!searching) endTyping();
    if (!listActive) {
        if (IsDesigning()) setTextQuiet(GetName());
    } else if (LocateKey()) {
        setTextQuiet(listText());
    } else {
        setTextQuiet(IsDesigning() ? GetName() : QString());
    }
    // An open drop-down list follows the key so its marked row matches.
    if (listVisible && dataList) dataList->SetKeyValue(keyValue);
    // Skipped during the search, whose own selection of the completed tail must stay.
    if (style == csDropDownListEh && HandleAllocated() && Focused() && !searching) SelectAll();
    if (OnKeyValueChanged) OnKeyValueChanged(this);
}

void TDBLookupComboboxEh::endTyping() {
    // Both the search state and the mark of an unmatched text go together.
    typedSearch.End();
    SetTextMarked(false);
}

void TDBLookupComboboxEh::forgetTyped() {
    // With an unmatched text the earlier key comes back and its text is shown; the search ends
    // before Reset, whose reload would otherwise see it still running. A matched search just ends,
    // keeping the row it chose.
    if (typedSearch.Unmatched()) {
        keyBeforeTyping();
        KeyValueChanged();
        endTyping();
        // letters that chose nothing leave the record as it was, its edit too
        dataLink->Reset();
    }
    endTyping();
}

namespace {
// Two keys alike, an empty value taken for none.
bool sameKey(const Variant& A, const Variant& B) {
    // Null and Empty both count as no key: two such values are equal, one against a real key
    // differs, and two real keys are compared by value.
    const bool noneA = A.IsNull() || A.IsEmpty(), noneB = B.IsNull() || B.IsEmpty();
    return noneA == noneB && (noneA || VarSameValue(A, B));
}
} // namespace

void TDBLookupComboboxEh::keyBeforeTyping() {
    // The counter keeps any KeyValueChanged reached while this runs from ending the typed search.
    ++searching;
    TScopeGuard done([this] { --searching; });
    const bool same = sameKey(keyValue, typedFrom);
    // The key and the list position are restored; the text is not, which callers do with
    // KeyValueChanged or setTextQuiet.
    keyValue = typedFrom;
    LocateKey();
    if (listVisible && dataList) dataList->SetKeyValue(keyValue);
    // Flagged so that the next UpdateRecord writes the restored key.
    dataLink->Modified();
    // the window hears of the key given back as of one chosen (it may write it itself); one it
    // wrote into the record as the typing chose goes back in any case
    if (!same && OnKeyValueChanged) OnKeyValueChanged(this);
    // The field is written back only when the typing had written another key into it; a field
    // already holding the earlier key is left as it is.
    if (masterField && !sameKey(masterField->GetValue(), typedFrom) && CanModify(true))
        masterField->SetValue(typedFrom);
    done.End();
}

bool TDBLookupComboboxEh::refusedTyped() {
    // Callers take true as the key having been consumed: Return is swallowed and Tab keeps the
    // focus.
    if (!typedSearch.Unmatched()) return false;
    const QString typed = typedSearch.Text();
    // The list closes without taking its row, and the earlier key's text is shown before the
    // message appears.
    if (listVisible) CloseUp(false);
    endTyping();
    KeyValueChanged();
    // letters that chose nothing leave the record as it was, its edit too
    dataLink->Reset();
    SelectAll();
    Application->ShowException(TypedChoiceRefusedText(this, typed));
    return true;
}

void TDBLookupComboboxEh::LocateStr(const QString& S, bool PartialKey) {
    // Nothing is searched unless the record can be edited; CanModify(true) also puts it into edit.
    if (!listActive || !listField || !CanModify(true)) return;
    if (PartialKey) {
        QString typed = S;
        // A prefix that begins no row clears the key only in csDropDownEh, whose text stays as
        // typed; a list-style box keeps its key.
        if (!chooseTyped(typed) && style == csDropDownEh) keyValue = Null();
        return;
    }
    TDataSet* ds = listLink->GetDataSet();
    QString typed = S;
    // The full search needs an exact match without regard to case.
    if (ds->Locate(listField->GetFieldName(), S, TLocateOptions{loCaseInsensitive}))
        takeListRow(typed);
    else if (style == csDropDownEh)
        keyValue = Null();
}

bool TDBLookupComboboxEh::chooseTyped(QString& Text) {
    // LocateTyped moves to the first list row whose text begins with Text; on false nothing has
    // changed.
    if (!listLink->GetDataSet()->LocateTyped(listField->GetFieldName(), Text)) return false;
    takeListRow(Text);
    return true;
}

void TDBLookupComboboxEh::takeListRow(QString& Text) {
    // Raised so that OnKeyValueChanged and any KeyValueChanged it leads to leave the search
    // running.
    ++searching;
    TScopeGuard done([this] { --searching; });
    SetTextMarked(false);
    keyValue = listKey();
    // written into the record when it is written, as a choice from the list is
    dataLink->Modified();
    if (listVisible && dataList) dataList->SetKeyValue(keyValue);
    if (OnKeyValueChanged) OnKeyValueChanged(this);
    setTextQuiet(listText());
    // the caret after what was typed, the rest of the found text selected
    const int n = int(std::min(Text.size(), GetText().size()));
    Text = GetText().left(n);
    SetSelStart(n);
    SetSelLength(int(GetText().size()) - n);
    done.End();
}

void TDBLookupComboboxEh::ProcessSearchKey(QChar Key) {
    if (!listField || !CanModify(true)) return;
    const TFieldType t = listField->GetDataType();
    // Only string list fields of stored or internal-calc kind are searched; other keys are
    // ignored.
    if (t != ftString && t != ftWideString && t != ftFixedChar) return;
    if (listField->GetFieldKind() != fkData && listField->GetFieldKind() != fkInternalCalc) return;
    if (!listActive) return;
    // The key held at the first letter is what an unmatched or emptied search gives back.
    if (!typedSearch.Typing()) typedFrom = keyValue;
    const TTypedSearch::TStep step =
        typedSearch.Key(Key, [this](QString& Text) { return chooseTyped(Text); });
    const QString typed = typedSearch.Text();
    switch (step) {
    case TTypedSearch::tsWidened:
        // the row stays: the selected tail is one letter longer (all of it with nothing typed)
        if (typed.isEmpty()) {
            SelectAll();
        } else {
            SetSelStart(int(typed.size()));
            SetSelLength(int(GetText().size() - typed.size()));
        }
        break;
    case TTypedSearch::tsUnmatched: {
        // no row begins with it: it stays as typed, marked, and nothing typed is chosen
        ++searching;
        TScopeGuard done([this] { --searching; });
        // A row an earlier letter chose is undone first; the letters then show as typed with the
        // caret at their end and the mark set.
        keyBeforeTyping();
        setTextQuiet(typed);
        SetSelStart(int(typed.size()));
        SetTextMarked(true);
        done.End();
        break;
    }
    case TTypedSearch::tsGivenBack:
        // nothing typed: the key held before the typing, its text all selected
        keyBeforeTyping();
        KeyValueChanged();
        SelectAll();
        break;
    default:
        break;
    }
}

void TDBLookupComboboxEh::SelectKeyValue(const Variant& Value) {
    // Without a master field the key is set directly; with one, only the field is written, and
    // only when Edit succeeds.
    if (!masterField) {
        SetKeyValue(Value);
    } else if (dataLink->Edit()) {
        masterField->SetValue(Value);
    }
    // A key found in no row of an active list leaves the text empty.
    if (listActive && !LocateKey()) setTextQuiet(QString());
    Click();
}

void TDBLookupComboboxEh::locateTyped(bool Completion) {
    if (!listActive || !listField) return;
    TDataSet* ds = listLink->GetDataSet();
    const QString typed = GetText();
    // Completion searches by prefix through LocateStr; otherwise the exact text is located.
    if (Completion) {
        LocateStr(typed, true);
        return;
    }
    const int start = GetSelStart();
    if (ds->Locate(listField->GetFieldName(), typed, TLocateOptions{loCaseInsensitive})) {
        keyValue = listKey();
        // The selection runs from the old caret to the end of the typed text, which the found row
        // matched in full.
        SetSelStart(start);
        SetSelLength(int(typed.size()) - start);
    } else {
        keyValue = Null();
    }
}

void TDBLookupComboboxEh::Change() {
    // Any change of the edit text flags the link, so the next UpdateRecord writes the key.
    dataLink->Modified();
    TCustomMaskEdit::Change();
}

// ---- the drop-down list -------------------------------------------------------------------------

void TDBLookupComboboxEh::DropDown() {
    // Does nothing when already open or without an active list; OnDropDown runs before the list is
    // set up, so its handler may still change properties.
    if (listVisible || !listActive) return;
    if (OnDropDown) OnDropDown(this);
    if (!dataList) {
        // a window of its own (placed in screen co-ordinates) under the combo box's control
        dataList = std::make_unique<TPopupDataListEh>(nullptr);
        dataList->SetParent(this);
        dataList->OnListMouseUp = [this](int X, int Y) {
            CloseUp(PtInRect(dataList->GetClientRect(), TPoint{X, Y}));
        };
    }
    dataList->SetColor(color);
    dataList->GetFont()->Assign(font.get());
    dataList->SetShowTitles(dropDownBox->ShowTitles);
    int w = dropDownBox->Width;
    // -1 takes the list fields' widths plus 2; 0 or another value below 1 takes the combo box's
    // width, and the list is never narrower. Example: fields 248 wide and a box 145 wide give 250.
    if (w == -1)
        w = GetListWidth() + 2;
    else if (w < 1)
        w = width;
    w = std::max(w, width);
    // The list takes no changes from the user when the box cannot modify its key.
    dataList->SetReadOnly(!CanModify(false));
    TDataSet* ds = listLink->GetDataSet();
    int rows = dropDownBox->Rows;
    // Fewer rows only for a dataset with record numbers: Rows 7 and 3 records give 3 rows.
    if (ds->IsSequenced() && ds->RecordCount() >= 1 && ds->RecordCount() < dropDownBox->Rows)
        rows = ds->RecordCount();
    QString names;
    for (TField* f : listFields)
        names += f->GetFieldName() + QStringLiteral(";");
    dataList->SetListSource(listLink->GetDataSource());
    dataList->SetKeyField(keyFieldName);
    // Each name is followed by ';'; the popup's index marks the same column as listField, 0 when
    // it is missing.
    dataList->SetListField(names);
    auto at = std::find(listFields.begin(), listFields.end(), listField);
    dataList->SetListFieldIndex(at == listFields.end() ? 0 : int(at - listFields.begin()));
    dataList->SetRowCount(rows);
    // Set after the bindings, so the popup can locate the key in its own list.
    dataList->SetKeyValue(keyValue);

    const TPoint origin = ClientToScreen(TPoint{0, 0});
    // Half of the outer minus the client height is taken as the frame on each side, to get the
    // box's outer rectangle on the screen.
    const int outer = (height - GetClientHeight()) / 2;
    const int leftEdge = origin.X - outer;
    TDropDownAlign align = dropDownBox->Align;
    int x = leftEdge;
    // Example: a box 145 wide and a list 250 wide: daRight starts 105 pixels left of the box so
    // the right edges line up; daCenter starts 52 pixels left.
    if (align == daRight)
        x = leftEdge + width - w;
    else if (align == daCenter)
        x = leftEdge + (width - w) / 2;
    const TDropDownPlaceEh place = PlaceDropDownEh(
        TRect{leftEdge, origin.Y - outer, leftEdge + width, origin.Y - outer + height}, x, w,
        dataList->GetHeight(), align == daRight ? 0 : 1);
    const bool down = place.Below;
    const int gripSide = place.GripSide;
    dataList->SetBounds(place.Bounds.Left, place.Bounds.Top, place.Bounds.Width(),
                        place.Bounds.Height());
    TSizeGripEh* grip = dataList->GetSizeGrip();
    // Per ChangePosition: below puts the grip in a bottom corner, above in a top one; gripSide
    // then picks left (0) or right (1).
    grip->ChangePosition(down ? 3 : 2);
    grip->ChangePosition(gripSide);
    grip->SetVisible(dropDownBox->Sizable);
    // The window exists before it is shown and raised; the grip is placed after, once the list has
    // its final size.
    dataList->HandleNeeded();
    dataList->SetVisible(true);
    if (dataList->HandleAllocated()) RaiseWindow(dataList->GetHandle());
    grip->UpdatePosition();
    listVisible = true;
    // Cleared so CloseUp keeps only a size the user gave during this opening.
    dataList->SetResizedByUser(false);
    watch->Start();
    Invalidate();
}

void TDBLookupComboboxEh::CloseUp(bool Accept) {
    // The key is read before the list is hidden and unbound from its source.
    if (!listVisible) return;
    watch->Stop();
    if (GetCapture()) ReleaseCapture();
    const Variant chosen = dataList->GetKeyValue();
    dataList->SetVisible(false);
    listVisible = false;
    if (dataList->GetResizedByUser()) {
        // A resized list's size is kept: Width is then at least 1 and taken as it stands by the
        // next DropDown.
        dropDownBox->Rows = dataList->GetRowCount();
        dropDownBox->Width = dataList->GetWidth();
    }
    // Detached so the hidden list no longer follows the list dataset.
    dataList->SetListSource(nullptr);
    Invalidate();
    // what the list held is taken or not: the typed search that led there ends
    forgetTyped();
    if (Accept && CanModify(true)) SetKeyValue(chosen);
    if (style == csDropDownEh) SelectAll();
    // OnCloseUp hears Accept even when the box could not take the row.
    if (OnCloseUp) OnCloseUp(this, Accept);
}

// ---- layout -------------------------------------------------------------------------------------

int TDBLookupComboboxEh::GetButtonWidth() const {
    // An explicit width of 1 or more wins; otherwise the flat width or a vertical scroll bar's
    // width.
    if (editButton->GetWidth() >= 1) return editButton->GetWidth();
    return flat ? FlatButtonWidthEh() : GetSystemMetrics(SM_CXVSCROLL);
}

TRect TDBLookupComboboxEh::ButtonRect() {
    const int cw = GetClientWidth(), ch = GetClientHeight();
    return TRect{cw - GetButtonWidth(), 0, cw, ch};
}

void TDBLookupComboboxEh::updateButtonLayout() {
    if (!buttonControl) return;
    const TRect r = ButtonRect();
    const int bw = r.Width();
    int h = r.Height();
    // A tall box gets a square button: with bw 17 and a client height of 30, more than 26, the
    // height becomes 17.
    if (h > int(std::lround(1.5 * bw))) h = bw;
    // inside the edit's frame at its right edge
    const int frame = borderStyle == bsNone ? 0 : (ctl3D ? 2 : 1);
    buttonControl->SetBounds(width - frame - bw + (flat ? 1 : 0), frame, bw,
                             std::min(h, std::max(0, height - 2 * frame)));
    if (HandleAllocated())
        if (QLineEdit* e = LineEdit()) e->setTextMargins(0, 0, bw, 0);
}

void TDBLookupComboboxEh::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TCustomMaskEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
    updateButtonLayout();
}

void TDBLookupComboboxEh::CreateWnd() {
    TCustomMaskEdit::CreateWnd();
    updateButtonLayout();
    updateState();
}

// ---- keys ---------------------------------------------------------------------------------------

void TDBLookupComboboxEh::KeyDown(WORD& Key, TShiftState Shift) {
    const bool alt = Shift.Contains(ssAlt);
    // Alt+Up or Alt+Down opens the list, or closes it taking its row.
    if ((Key == VK_UP || Key == VK_DOWN) && alt && listActive) {
        if (listVisible)
            CloseUp(true);
        else
            DropDown();
        Key = 0;
        return;
    }
    if (listVisible) {
        const bool ctrl = Shift.Contains(ssCtrl);
        // While open, paging, arrows and Ctrl+Home or Ctrl+End go to the list; Ctrl is dropped so
        // the list sees plain Home and End.
        if (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN ||
            (ctrl && (Key == VK_HOME || Key == VK_END))) {
            endTyping(); // a row moved to is a choice of its own, whatever was typed before
            WORD k = Key;
            dataList->KeyDown(k, ctrl ? TShiftState{} : Shift);
            Key = 0;
            return;
        }
    }
    // Arrows on a closed list step from the key's record. Example: the key on the third row and
    // Down give the fourth row's key; a key found nowhere gives the first record.
    if ((Key == VK_UP || Key == VK_DOWN) && !alt && listActive && !listVisible && CanModify(true)) {
        TDataSet* ds = listLink->GetDataSet();
        if (LocateKey())
            ds->MoveBy(Key == VK_UP ? -1 : 1);
        else
            ds->First();
        SetKeyValue(listKey());
        Key = 0;
        return;
    }
    if (!unbound && style == csDropDownListEh) {
        if (Key == VK_DELETE) {
            // Delete clears the key only with the whole text selected and a field that is not
            // required; otherwise it is swallowed.
            if (GetSelLength() == int(GetText().size()) &&
                !(masterField && masterField->GetRequired()))
                SelectKeyValue(Null());
            Key = 0;
            return;
        }
        // paste searches; cut does nothing
        if ((Shift.Contains(ssCtrl) && Key == 'V') ||
            (Shift.Contains(ssShift) && Key == VK_INSERT)) {
            // Each pasted character goes through the search as if typed.
            for (QChar ch : Clipboard()->GetAsText())
                ProcessSearchKey(ch);
            Key = 0;
            return;
        }
        if ((Shift.Contains(ssCtrl) && Key == 'X') ||
            (Shift.Contains(ssShift) && Key == VK_DELETE)) {
            Key = 0;
            return;
        }
    }
    TCustomMaskEdit::KeyDown(Key, Shift);
}

void TDBLookupComboboxEh::KeyPress(QChar& Key) {
    const char16_t k = Key.unicode();
    // Return takes nothing while what was typed begins no row: the held key is shown again
    if (k == VK_RETURN && refusedTyped()) {
        Key = QChar();
        return;
    }
    // While open, Return takes the list's row and Escape closes it without a change.
    if (listVisible && (k == VK_RETURN || k == VK_ESCAPE)) {
        CloseUp(k == VK_RETURN);
        Key = QChar();
        return;
    }
    if (unbound) {
        TCustomMaskEdit::KeyPress(Key);
        return;
    }
    // In a list-style box Backspace shortens the search instead of editing the text.
    if (k == VK_BACK && style == csDropDownListEh) {
        ProcessSearchKey(Key);
        Key = QChar();
        return;
    }
    if (k == VK_RETURN) {
        endTyping();
        // Return writes the key into the record through the link; the whole text is then selected.
        dataLink->UpdateRecord();
        SelectAll();
        Key = QChar();
        return;
    }
    if (k == VK_ESCAPE) {
        // the key held before the typing comes back, then the record's own
        if (typedSearch.Typing()) keyBeforeTyping();
        endTyping();
        dataLink->Reset();
        SelectAll();
        Key = QChar();
        return;
    }
    if (k >= 32) {
        // A printable key that cannot enter an edit is dropped; AutoDrop opens the list at the
        // first letter.
        if (!CanModify(true)) {
            Key = QChar();
            return;
        }
        if (dropDownBox->AutoDrop && !listVisible) DropDown();
        if (style == csDropDownListEh) {
            ProcessSearchKey(Key);
            Key = QChar();
            return;
        }
    }
    TCustomMaskEdit::KeyPress(Key);
    // a drop-down combo completes what was typed from the list
    if (style == csDropDownEh && !Key.isNull() && k != VK_BACK) {
        // Completion runs only with the caret at the end and no selection. Example: "Sm" typed at
        // the end shows "Smith" with "ith" selected; the check on Key skips a character the edit
        // refused.
        const bool atEnd = GetSelStart() == int(GetText().size()) && GetSelLength() == 0;
        if (atEnd) locateTyped(true);
    }
}

// ---- the mouse ----------------------------------------------------------------------------------

bool TDBLookupComboboxEh::buttonEnabled() {
    // The same condition the button is painted enabled with.
    return GetEnabled() && (listActive || OnButtonClick);
}

void TDBLookupComboboxEh::stopTracking() {
    if (!tracking) return;
    tracking = false;
    pressed = false;
    if (buttonControl) {
        buttonControl->Down = false;
        buttonControl->Invalidate();
    }
}

void TDBLookupComboboxEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // a click ends the typed search: the next letter begins a new one
    if (Button == mbLeft && !unbound) forgetTyped();
    if (Button == mbLeft && !unbound) {
        if (CanFocus() && !Focused()) SetFocus();
        const bool onButton = PtInRect(ButtonRect(), TPoint{X, Y});
        if (buttonEnabled()) {
            tracking = true;
            // pressed and Down are set only for a press on the button; tracking starts for a press
            // anywhere while the button is enabled.
            pressed = onButton;
            if (buttonControl && onButton) {
                buttonControl->Down = true;
                buttonControl->Invalidate();
            }
            bool handled = false;
            // A handler setting Handled keeps the list from opening or closing.
            if (onButton && OnButtonClick) OnButtonClick(this, handled);
            if (!handled) {
                if (listVisible) {
                    CloseUp(false);
                } else if (!(style == csDropDownEh && !onButton) && listActive) {
                    DropDown();
                    SelectAll();
                }
            }
        }
    }
    TCustomMaskEdit::MouseDown(Button, Shift, X, Y);
}

void TDBLookupComboboxEh::MouseMove(TShiftState Shift, int X, int Y) {
    // the arrow over the button, and over the whole control when its text is not typed
    if (!unbound)
        SetCursor(style == csDropDownListEh || PtInRect(ButtonRect(), TPoint{X, Y}) ? crArrow
                                                                                    : crIBeam);
    if (tracking && listVisible && dataList) {
        // a drag into the open list hands it the press
        const TPoint p = dataList->ScreenToClient(ClientToScreen(TPoint{X, Y}));
        // Once a tracked press enters the open list, tracking stops and the list gets a press at
        // that point; later moves follow it there.
        if (PtInRect(dataList->GetClientRect(), p)) {
            stopTracking();
            dataList->MouseDown(mbLeft, TShiftState{ssLeft}, p.X, p.Y);
            forwardToList = true;
        }
    } else if (forwardToList && dataList) {
        const TPoint p = dataList->ScreenToClient(ClientToScreen(TPoint{X, Y}));
        dataList->MouseMove(Shift, p.X, p.Y);
    }
    TCustomMaskEdit::MouseMove(Shift, X, Y);
}

void TDBLookupComboboxEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    stopTracking();
    // The release goes to the list too, whose OnListMouseUp closes it accepting when the point is
    // inside.
    if (forwardToList && dataList) {
        forwardToList = false;
        const TPoint p = dataList->ScreenToClient(ClientToScreen(TPoint{X, Y}));
        dataList->MouseUp(Button, Shift, p.X, p.Y);
    }
    TCustomMaskEdit::MouseUp(Button, Shift, X, Y);
}

// ---- messages -----------------------------------------------------------------------------------

void TDBLookupComboboxEh::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_GETDATALINK:
        // Gives the record link to whoever asks for this control's data link.
        Message.Result = reinterpret_cast<LRESULT>(static_cast<TDataLink*>(dataLink.get()));
        return;
    case WM_GETDLGCODE:
        TCustomMaskEdit::Dispatch(Message);
        // Arrows and characters are wanted so dialog navigation does not take them.
        Message.Result |= DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    case CM_WANTSPECIALKEY:
        // Return and Escape are claimed only while the list is open, so the form's default and
        // cancel buttons do not act on them.
        if (listVisible && (Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE)) {
            Message.Result = 1;
            return;
        }
        break;
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
        // the edit menu on a list whose text is not typed: a paste searches as typing does,
        // Delete of the whole text empties the value, the rest changes nothing
        if (!unbound && style == csDropDownListEh) {
            if (Message.Msg == WM_PASTE) {
                for (QChar ch : Clipboard()->GetAsText())
                    ProcessSearchKey(ch);
            } else if (Message.Msg == WM_CLEAR && GetSelLength() == int(GetText().size()) &&
                       !(masterField && masterField->GetRequired())) {
                SelectKeyValue(Null());
            }
            return;
        }
        break;
    case CN_KEYDOWN:
        // Tab without Alt; GetKeyState is negative while Alt is held.
        if (WORD(Message.WParam) == VK_TAB && GetKeyState(VK_MENU) >= 0) {
            // a typed text that begins no row is refused, and the keyboard stays
            if (refusedTyped()) {
                // Result 1 keeps the Tab from moving the focus.
                Message.Result = 1;
                return;
            }
            // Tab takes the highlighted entry, as Return does, then goes on to the next control
            if (listVisible) CloseUp(true);
        }
        break;
    case WM_KILLFOCUS:
        // Losing the focus always closes the list without taking its row.
        CloseUp(false);
        hasFocus = false;
        break;
    case WM_SETFOCUS:
        hasFocus = true;
        break;
    case CM_ENTER:
        forgetTyped();
        TCustomMaskEdit::Dispatch(Message);
        // Entering csDropDownEh with the left button held leaves the click to place the caret;
        // otherwise the whole text is selected.
        if (!(style == csDropDownEh && (QApplication::mouseButtons() & Qt::LeftButton)))
            SelectAll();
        return;
    case CM_EXIT:
        // left by a click while what was typed begins no row: the held key stays
        forgetTyped();
        try {
            // A failed write keeps the focus here with the text selected and passes the error on.
            dataLink->UpdateRecord();
        } catch (...) {
            SelectAll();
            SetFocus();
            throw;
        }
        break;
    case CM_CANCELMODE: {
        // a press on another control closes the list; one on the list or its grip does not
        TControl* from = TCMControl(Message).Control();
        // A press on the box itself, the list or its grip keeps the list open; any other press
        // closes it without a change.
        const bool own = from == this ||
                         (dataList && (from == dataList.get() || from == dataList->GetSizeGrip()));
        if (!own) CloseUp(false);
        break;
    }
    default:
        break;
    }
    TCustomMaskEdit::Dispatch(Message);
}
