// The lookup control's key, links and search, and the lookup list.
#include "RxLookup.h"

#include "Clock.h"
#include "DBCtrls.h"
#include "Forms.h"
#include "IcoList.h"
#include "VCLUtils.h"

#include <QFontMetrics>
#include <algorithm>

namespace {
// Timer id for the auto-scroll that runs while a mouse drag is held outside the list; SetTimer and
// KillTimer use it, and Dispatch matches it on WM_TIMER so timers with other ids reach the base
// class.
constexpr int AutoScrollTimer = 1;
} // namespace

// ---- the links --------------------------------------------------------------------------------

void TDataSourceLink::ActiveChanged() {
    // Each link only forwards to its control, and does nothing once the control's destructor has
    // cleared the pointer.
    if (control) control->dataLinkActiveChanged();
}

// Acts only when the requested field is the one this control edits. Clearing *Field on success
// tells the caller that focus was taken.
void TDataSourceLink::FocusControl(TField** Field) {
    if (!control || !*Field || *Field != control->dataField) return;
    if (FocusFieldControl(control)) *Field = nullptr;
}

void TDataSourceLink::LayoutChanged() {
    if (control) control->dataLinkLayoutChanged();
}

void TDataSourceLink::RecordChanged(TField* Field) {
    if (control) control->recordChanged(Field);
}

// An active change and a layout change both rebuild the key, display and list fields from scratch.
void TLookupSourceLink::ActiveChanged() {
    if (control) control->LookupActiveChanged();
}

void TLookupSourceLink::LayoutChanged() {
    if (control) control->LookupActiveChanged();
}

// A change in the lookup data set's records makes the control re-read what it shows, with no field
// lookup.
void TLookupSourceLink::DataSetChanged() {
    if (control) control->LookupDataChanged();
}

// ---- TRxLookupControl -------------------------------------------------------------------------

TRxLookupControl::TRxLookupControl(TComponent* AOwner)
    : TCustomControl(AOwner), lookupModeSource(std::make_unique<TDataSource>(nullptr)),
      dataLink(std::make_unique<TDataSourceLink>(this)),
      lookupLink(std::make_unique<TLookupSourceLink>(this)), locate(CreateLocate(nullptr)) {
    controlStyle.Include(csOpaque);
    // Click means a choice here (it fires the combo's OnChange): a press alone is none
    controlStyle.Exclude(csClickEvents);
    parentColor = false;
    tabStop = true;
    // The control starts holding the empty value, so it shows its empty text until a record
    // supplies a key.
    value = emptyValue;
}

TRxLookupControl::~TRxLookupControl() {
    // The back pointers are cleared before the data sources are detached. Any notification that
    // detaching raises then stops in the link and never reaches the control being destroyed.
    dataLink->control = nullptr;
    lookupLink->control = nullptr;
    dataLink->SetDataSource(nullptr);
    lookupLink->SetDataSource(nullptr);
}

// Raises a database error when the edited side and the lookup side share a data source or a data
// set. The check runs only while the data link is active.
void TRxLookupControl::checkCircular() {
    if (!dataLink->GetActive()) return;
    if ((GetDataSource() && GetDataSource() == lookupLink->GetDataSource()) ||
        (dataLink->GetDataSet() && dataLink->GetDataSet() == lookupLink->GetDataSet()))
        DatabaseError(QString::fromLatin1(SCircularDataLink));
}

void TRxLookupControl::checkNotFixed() {
    // A lookup field defines its own lookup source and key, so setting them by hand is refused in
    // lookup mode, as it is when the data source is fixed.
    if (lookupMode) DatabaseError(QString::fromLatin1(SPropDefByLookup));
    if (dataLink->GetDataSourceFixed()) DatabaseError(QString::fromLatin1(SDataSourceFixed));
}

// With no data source the key lives only in the control, so only an active list and not being
// read-only matter. Otherwise the master field must exist and allow edits.
bool TRxLookupControl::canModify() {
    if (!listActive || GetReadOnly()) return false;
    if (!GetDataSource()) return true;
    return masterField && masterField->CanModify();
}

// Both fields are reset first, so an error from FieldByName or checkCircular leaves the control
// with no field rather than a stale one.
void TRxLookupControl::dataLinkActiveChanged() {
    dataField = nullptr;
    masterField = nullptr;
    if (dataLink->GetActive() && !dataFieldName.isEmpty()) {
        checkCircular();
        dataField = dataLink->GetDataSet()->FieldByName(dataFieldName);
        masterField = dataField;
    }
    const bool mode = dataField && dataField->GetFieldKind() == fkLookup;
    // For a lookup field the stored key is the data set's key field(s). The list comes from the
    // field's own lookup data set, reached through the control's own lookupModeSource. Leaving
    // lookup mode undoes each of these steps.
    if (mode) {
        lookupMode = true;
        masterField = dataLink->GetDataSet()->FieldByName(dataField->GetKeyFields());
        lookupModeSource->SetDataSet(dataField->GetLookupDataSet());
        keyFieldName = dataField->GetLookupKeyFields();
        lookupLink->SetDataSource(lookupModeSource.get());
    } else if (lookupMode) {
        lookupMode = false;
        lookupLink->SetDataSource(nullptr);
        keyFieldName.clear();
        lookupModeSource->SetDataSet(nullptr);
        masterField = dataField;
    }
    // Passing nullptr makes recordChanged reload the key whatever changed.
    recordChanged(nullptr);
}

// Refetches only when the field name now resolves to a different field object. The lookup-mode
// setup is left as it is.
void TRxLookupControl::dataLinkLayoutChanged() {
    if (!dataLink->GetActive() || dataFieldName.isEmpty()) return;
    TField* f = dataLink->GetDataSet()->FieldByName(dataFieldName);
    if (f == dataField) return;
    dataField = nullptr;
    masterField = nullptr;
    checkCircular();
    dataField = f;
    masterField = f;
    recordChanged(nullptr);
}

void TRxLookupControl::recordChanged(TField* Field) {
    // A change to any field other than the master field is ignored. With no master field the key
    // falls back to the empty value.
    if (Field && Field != masterField) return;
    storeKey(masterField ? masterField->GetAsString() : emptyValue);
}

// Everything is rebuilt from nothing. An inactive link or an empty key name leaves listActive
// false with no fields, but locate still gets the link's current data set.
void TRxLookupControl::LookupActiveChanged() {
    listActive = false;
    keyField = nullptr;
    displayField = nullptr;
    listFields.clear();
    if (lookupLink->GetActive() && !keyFieldName.isEmpty()) {
        checkCircular();
        TDataSet* ds = lookupLink->GetDataSet();
        keyField = ds->FieldByName(keyFieldName);
        ds->GetFieldList(listFields, lookupDisplay);
        // In lookup mode the field's result field is what the list shows, and it is put first when
        // lookupDisplay did not name it.
        if (lookupMode) {
            displayField = ds->FieldByName(dataField->GetLookupResultField());
            if (!listFields.contains(displayField)) listFields.insert(0, displayField);
        } else {
            // With no display list the key field is shown. An out-of-range displayIndex falls back
            // to the first field: for example, index 3 with two list fields picks listFields[0].
            if (listFields.isEmpty()) listFields.append(keyField);
            displayField = displayIndex >= 0 && displayIndex < listFields.size()
                               ? listFields[displayIndex]
                               : listFields[0];
        }
        listActive = true;
    }
    locate->SetDataSet(lookupLink->GetDataSet());
}

void TRxLookupControl::storeKey(const QString& S) {
    // KeyChanged fires only on a real change, so storing the same key twice does not re-position
    // the list.
    if (S == value) return;
    value = S;
    KeyChanged();
}

void TRxLookupControl::writeField(TField* Field, const QString& S) {
    // A text equal to emptyValue becomes a null field only when emptyValue is itself empty and
    // emptyStrIsNull is set. With emptyValue "0", for example, the text "0" is written as is.
    if (S != emptyValue || !(emptyValue.isEmpty() && emptyStrIsNull))
        Field->SetAsString(S);
    else
        Field->Clear();
}

void TRxLookupControl::SetValue(const QString& S) {
    if (S == value) return;
    // When the control cannot write to a record, the key is only kept locally. Otherwise it goes
    // into the field, and the field's change comes back through RecordChanged and storeKey. Change
    // fires in both cases.
    if (!canModify() || !GetDataSource() || !dataLink->Edit())
        storeKey(S);
    else
        writeField(masterField ? masterField : dataField, S);
    Change();
}

// Used for the user's choices. It writes through an edit of the master field, or keeps the key
// locally when there is no master field, then refreshes the text and fires Click.
void TRxLookupControl::chooseKey(const QString& S) {
    if (masterField) {
        // only another key begins an edit: the box's own key chosen again (Up on the first
        // row) changes no record, as a box left as it was found
        if (S == value) return;
        if (!canModify() || !dataLink->Edit()) return;
        // When the edited field is also the master field, its own data set is put into edit as
        // well before the write.
        if (dataField == masterField) dataField->GetDataSet()->Edit();
        writeField(masterField, S);
    } else {
        storeKey(S);
    }
    refreshShownText();
    Repaint();
    Click();
}

void TRxLookupControl::refreshShownText() {
    // The display field is read at the data set's current record, so callers position the data set
    // first. An empty key or a missing display field gives no text.
    shownText = valueIsEmpty(value) || !displayField ? QString() : displayField->GetAsString();
}

bool TRxLookupControl::FindRecord(TField* Field, const QString& Text, bool Exact) {
    // The index-switch setting is copied on each call, so a change to it is picked up by the next
    // search.
    locate->IndexSwitch = indexSwitch;
    if (valueIsEmpty(Text) || !Field) return false;
    // a failed match answers false; any other error is the caller's
    const bool found = locate->Locate(Field->GetFieldName(), Text, Exact, !ignoreCase);
    if (found) {
        // A match on the display field moves the key along with it: the found record's key becomes
        // the value, without going through storeKey.
        if (Field == displayField) value = keyField->GetAsString();
        refreshShownText();
    }
    return found;
}

bool TRxLookupControl::findKeyRecord() {
    // An empty key is never searched for, so it never moves the list.
    return !valueIsEmpty(value) && FindRecord(keyField, value, true);
}

bool TRxLookupControl::findDisplayRecord() {
    return FindRecord(displayField, shownText, true);
}

bool TRxLookupControl::typeAheadKey(QChar Key) {
    // Tab ends the current typing and is left to the caller. Esc is still handled when the control
    // cannot be modified, so typing can be given back.
    if (!displayField) return false;
    const char16_t k = Key.unicode();
    if (k == 9) {
        clearTyped();
        return false;
    }
    if (k != 27 && !canModify()) return false;
    // a drop-down list keeps its letters until it closes; a list on the window, 2 s apart
    typedSearch.SetPause(popup ? 0 : 2000);
    // The key held before the first letter is remembered, so an unmatched or given-back run can
    // return to it.
    if (!typedSearch.Typing()) typedFrom = value;
    const TTypedSearch::TStep step =
        typedSearch.Key(Key, [this](QString& Text) { return typeAheadFind(Text); });
    // tsNone means the key was not part of typing, and false lets the caller handle it.
    if (step == TTypedSearch::tsNone) return false;
    if ((step == TTypedSearch::tsUnmatched || step == TTypedSearch::tsGivenBack) &&
        value != typedFrom) {
        // what the typing had chosen goes back to the key held before it began
        if (valueIsEmpty(typedFrom))
            ClearValue();
        else
            chooseKey(typedFrom);
    }
    Invalidate();
    return true;
}

// Searches the display field first, then each extra search field once, in order. The first field
// whose LocateTyped succeeds wins, and its record's key is chosen.
bool TRxLookupControl::typeAheadFind(QString& Candidate) {
    TDataSet* ds = lookupLink->GetDataSet();
    if (!ds || !keyField) return false;
    QList<TField*> fields{displayField};
    QList<TField*> more;
    if (!searchFields.isEmpty()) ds->GetFieldList(more, searchFields);
    for (TField* f : more)
        if (!fields.contains(f)) fields.append(f);
    for (TField* f : fields) {
        if (!ds->LocateTyped(f->GetFieldName(), Candidate)) continue;
        // the typed text takes the letters as the record writes them
        Candidate = f->GetAsString().left(Candidate.size());
        chooseKey(keyField->GetAsString());
        return true;
    }
    return false;
}

void TRxLookupControl::ClearValue() {
    // With a bound master field, a refused Edit leaves the value untouched. The field is cleared
    // only when an edit is actually in progress.
    if (GetDataSource() && masterField && !dataLink->Edit()) return;
    if (masterField && dataLink->GetEditing()) writeField(masterField, emptyValue);
    value = emptyValue;
    shownText.clear();
    // The empty text is what the control shows for an empty key.
    text = displayEmpty;
    Repaint();
    Click();
}

void TRxLookupControl::Change() {
    if (OnChange) OnChange(this);
}

TGraphic* TRxLookupControl::GetImage(bool Current, bool Empty, int& TextMargin) {
    // The margin is zeroed first, so with no handler there is neither a picture nor a picture
    // column. The handler is told whether the row is the empty one.
    TextMargin = 0;
    if (!OnGetImage) return nullptr;
    TGraphic* g = nullptr;
    OnGetImage(this, Empty, g, TextMargin);
    return g;
}

// Centres the graphic in R, for example x = (0 + 20 - 16) / 2 = 2 for a 16 px image in a 20 px
// column. Icons are measured with IconExtent and drawn from a screen-sized copy; bitmaps are drawn
// with their transparent colour.
void TRxLookupControl::drawPicture(TCanvas* Canvas, const TRect& R, TGraphic* Image) {
    if (!Image) return;
    int w = Image->GetWidth(), h = Image->GetHeight();
    std::unique_ptr<TIcon> screenIcon;
    auto* icon = dynamic_cast<TIcon*>(Image);
    if (icon) {
        screenIcon = CreateScreenIcon(icon);
        TSize e = IconExtent(icon);
        w = e.cx;
        h = e.cy;
    }
    const int x = (R.Left + R.Right - w) / 2, y = (R.Top + R.Bottom - h) / 2;
    // Clipping to R, saved and restored around the drawing, keeps a large image out of the text
    // column beside it.
    const int saved = Canvas->SaveDC();
    Canvas->IntersectClipRect(R);
    if (auto* bmp = dynamic_cast<TBitmap*>(Image))
        DrawTransparent(Canvas, x, y, bmp, bmp->GetTransparentColor());
    else if (screenIcon)
        Canvas->Draw(x, y, screenIcon.get());
    else
        Canvas->Draw(x, y, Image);
    Canvas->RestoreDC(saved);
}

int TRxLookupControl::GetItemHeight() {
    const int fontHeight = QFontMetrics(font->ToQFont()).height();
    // The stored height is a minimum, so a row never gets shorter than the font's line.
    return std::max(itemHeight, fontHeight);
}

void TRxLookupControl::SetItemHeight(int Value) {
    const int fontHeight = QFontMetrics(font->ToQFont()).height();
    // While loading, the raw value is kept because the font may not be final yet. CM_FONTCHANGED
    // then makes the list re-snap its height to whole rows.
    itemHeight = IsLoading() ? Value : std::max(Value, fontHeight);
    Perform(CM_FONTCHANGED, 0, 0);
}

// Each field takes its display width in "M" widths plus 4 px, as the columns in DrawRowText do.
// The scroll-bar width is added and the total is capped at the screen width: fields of 10 and 5
// with M = 8 give 84 + 44 = 128 plus the bar.
int TRxLookupControl::LookupListWidth() {
    QFontMetrics fm(font->ToQFont());
    const int m = fm.horizontalAdvance(QStringLiteral("M"));
    int w = 0;
    for (TField* f : listFields)
        w += f->GetDisplayWidth() * m + 4;
    w += GetSystemMetrics(SM_CXVSCROLL);
    return std::min(w, GetSystemMetrics(SM_CXSCREEN));
}

void TRxLookupControl::SetDataSource(TDataSource* Value) {
    dataLink->SetDataSource(Value);
    // Registering for free notification lets Notification drop the source when it is destroyed.
    if (Value) Value->FreeNotification(this);
}

void TRxLookupControl::SetDataField(const QString& Value) {
    if (Value == dataFieldName) return;
    dataFieldName = Value;
    dataLinkActiveChanged();
}

TDataSource* TRxLookupControl::GetLookupSource() const {
    // In lookup mode the source and key field belong to the lookup field, so the getters report
    // none.
    return lookupMode ? nullptr : lookupLink->GetDataSource();
}

void TRxLookupControl::SetLookupSource(TDataSource* Value) {
    checkNotFixed();
    lookupLink->SetDataSource(Value);
    if (Value) Value->FreeNotification(this);
    // Locate is pointed at the new data set here as well. Once the list is active, the key is
    // reloaded from the record.
    locate->SetDataSet(Value ? Value->GetDataSet() : nullptr);
    if (listActive) recordChanged(nullptr);
}

QString TRxLookupControl::GetLookupField() const {
    return lookupMode ? QString() : keyFieldName;
}

void TRxLookupControl::SetLookupField(const QString& Value) {
    checkNotFixed();
    if (Value == keyFieldName) return;
    keyFieldName = Value;
    // Each change to the list definition rebuilds the fields and then reloads the key, so the list
    // re-positions on it.
    LookupActiveChanged();
    if (listActive) recordChanged(nullptr);
}

void TRxLookupControl::SetLookupDisplay(const QString& Value) {
    if (Value == lookupDisplay) return;
    lookupDisplay = Value;
    LookupActiveChanged();
    if (listActive) recordChanged(nullptr);
}

void TRxLookupControl::SetLookupDisplayIndex(int Value) {
    if (Value == displayIndex) return;
    displayIndex = Value;
    LookupActiveChanged();
    if (listActive) recordChanged(nullptr);
}

void TRxLookupControl::SetDisplayEmpty(const QString& Value) {
    if (Value == displayEmpty) return;
    // Called while displayEmpty still holds the old text, so an override must use NewText.
    DisplayEmptyChanged(Value);
    displayEmpty = Value;
    if (!IsLoading()) Invalidate();
}

void TRxLookupControl::SetEmptyValue(const QString& Value) {
    if (Value == emptyValue) return;
    // A value that counted as empty under the old setting is moved to the new empty value, so it
    // still counts as empty.
    if (valueIsEmpty(value)) value = Value;
    emptyValue = Value;
}

void TRxLookupControl::SetEmptyStrIsNull(bool Value) {
    if (Value == emptyStrIsNull) return;
    emptyStrIsNull = Value;
    // The current key is written again, so the field follows the new null rule at once.
    if (canModify() && GetDataSource() && dataLink->Edit())
        writeField(masterField ? masterField : dataField, value);
}

void TRxLookupControl::SetEmptyItemColor(TColor Value) {
    if (Value == emptyItemColor) return;
    emptyItemColor = Value;
    // The colour shows only on the empty row, so a repaint is needed only when that row is
    // visible.
    if (!IsLoading() && emptyRowVisible()) Invalidate();
}

void TRxLookupControl::SetFieldsDelimiter(QChar Value) {
    if (Value == fieldsDelimiter) return;
    fieldsDelimiter = Value;
    // The delimiter is drawn only in the delimited style.
    if (listStyle == lsDelimited) Invalidate();
}

void TRxLookupControl::SetListStyle(TLookupListStyle Value) {
    if (Value == listStyle) return;
    listStyle = Value;
    Invalidate();
}

void TRxLookupControl::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // The links are checked for null because notifications can arrive while the control is being
    // built or torn down. The internal lookupModeSource is never dropped here, since the control
    // owns it.
    if (dataLink && AComponent == GetDataSource()) SetDataSource(nullptr);
    if (lookupLink && AComponent == lookupLink->GetDataSource() &&
        AComponent != lookupModeSource.get())
        SetLookupSource(nullptr);
}

void TRxLookupControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        // Asking for arrows and characters keeps dialog navigation from taking them, so the list
        // and type-ahead receive them.
        Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The flag is set before the base handling, and the repaint then draws or removes the
        // focus rectangle.
        focusedFlag = Message.Msg == WM_SETFOCUS;
        TCustomControl::Dispatch(Message);
        Invalidate();
        return;
    default:
        break;
    }
    TCustomControl::Dispatch(Message);
}

// ---- TRxDBLookupList --------------------------------------------------------------------------

TRxDBLookupList::TRxDBLookupList(TComponent* AOwner) : TRxLookupControl(AOwner) {
    width = 121;
    ctl3D = true;
    controlStyle += TControlStyle{csOpaque, csDoubleClicks};
    // Sets the height for seven rows plus the border; SetBounds derives rowCount from it.
    SetRowCount(7);
}

TRxDBLookupList::~TRxDBLookupList() = default;

void TRxDBLookupList::CreateParams(TCreateParams& Params) {
    TRxLookupControl::CreateParams(Params);
    // The vertical bar is always part of the style. The border depends on borderStyle, and with
    // bsSingle ctl3D chooses a client edge over a plain border.
    Params.Style |= WS_VSCROLL;
    if (borderStyle == bsSingle) {
        if (ctl3D)
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
}

void TRxDBLookupList::CreateWnd() {
    TRxLookupControl::CreateWnd();
    // the bar is there from the start, so the rows never change their width
    TScrollInfo si;
    // SIF_DISABLENOSCROLL keeps a bar with nothing to scroll visible but disabled.
    si.fMask = SIF_RANGE | SIF_POS | SIF_DISABLENOSCROLL;
    SetScrollInfo(handle, SB_VERT, si, false);
    updateScrollBar();
}

// Reads the border from what CreateParams would produce, so a subclass that overrides the style is
// measured correctly. A client edge adds 4 px and a plain border 2 px, since each takes both top
// and bottom.
int TRxDBLookupList::borderHeight() {
    TCreateParams p;
    CreateParams(p);
    if (p.ExStyle & WS_EX_CLIENTEDGE) return 4;
    if (p.Style & WS_BORDER) return 2;
    return 0;
}

void TRxDBLookupList::SetRowCount(int Value) {
    // For example, 7 rows of 16 px with a client edge give 7 * 16 + 4 = 116 px.
    Value = std::clamp(Value, 1, 50);
    SetHeight(Value * GetItemHeight() + borderHeight());
}

void TRxDBLookupList::SetBorderStyle(TBorderStyle Value) {
    if (Value == borderStyle) return;
    borderStyle = Value;
    // The border is a window style, so the window is rebuilt and the height re-snapped for the
    // same number of rows.
    RecreateWnd();
    SetRowCount(rowCount);
}

void TRxDBLookupList::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    const int bh = borderHeight(), ih = GetItemHeight();
    // The row count comes from the height. For example, 120 px with a 4 px border and 16 px rows
    // gives 116 / 16 = 7 rows, and the height is snapped to 116. It is not snapped while loading,
    // when the font may still change.
    const int rows = std::max(1, (AHeight - bh) / ih);
    rowCount = rows;
    updateBufferCount(rows);
    if (!IsLoading()) AHeight = rows * ih + bh;
    TRxLookupControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TRxDBLookupList::updateBufferCount(int Rows) {
    // A visible empty row takes one screen row, so the data set buffers one record fewer, but at
    // least one.
    const int n = std::max(1, emptyRowVisible() ? Rows - 1 : Rows);
    if (lookupLink->GetBufferCount() != n) lookupLink->SetBufferCount(n);
}

void TRxDBLookupList::Loaded() {
    TRxLookupControl::Loaded();
    // Now that loading is done, the height is snapped to whole rows.
    SetRowCount(rowCount);
}

void TRxDBLookupList::DisplayEmptyChanged(const QString& NewText) {
    // Decides on NewText, since displayEmpty has not been updated yet.
    const int n = std::max(1, !NewText.isEmpty() ? rowCount - 1 : rowCount);
    if (lookupLink->GetBufferCount() != n) lookupLink->SetBufferCount(n);
}

void TRxDBLookupList::KeyChanged() {
    // lockPosition is set while a row is being chosen; the data set is already on that row, so
    // searching again is skipped. A key that is not found shows the list from its first record.
    if (!listActive || lockPosition) return;
    if (!findKeyRecord()) lookupLink->GetDataSet()->First();
}

void TRxDBLookupList::ShownTextChanged() {
    if (!listActive || lockPosition) return;
    if (!findDisplayRecord()) lookupLink->GetDataSet()->First();
}

void TRxDBLookupList::LookupActiveChanged() {
    TRxLookupControl::LookupActiveChanged();
    if (listActive && !lockPosition) {
        // The key is read straight from the master field, with null counting as empty, and then
        // the list is positioned on it.
        if (masterField) value = masterField->IsNull() ? emptyValue : masterField->GetAsString();
        KeyChanged();
    }
    listDataChanged();
}

void TRxDBLookupList::LookupDataChanged() {
    listDataChanged();
}

void TRxDBLookupList::listDataChanged() {
    if (listActive) {
        // The active buffer row and the number of buffered rows are cached for painting, scrolling
        // and keys.
        recordIndex = lookupLink->GetActiveRecord();
        recordCount = lookupLink->GetRecordCount();
        // keySelected is false only when there is no key and the data set is at its start; Paint
        // then highlights the first row.
        keySelected = !valueIsEmpty(value) || !lookupLink->GetDataSet()->GetBof();
    } else {
        recordIndex = 0;
        recordCount = 0;
        keySelected = false;
    }
    if (HandleAllocated()) {
        updateScrollBar();
        Invalidate();
    }
}

// The bar shows position only coarsely, on a 0..4 range: 0 at the start, 4 at the end, 2 in
// between.
void TRxDBLookupList::updateScrollBar() {
    if (!HandleAllocated()) return;
    int pos = 0, max = 0;
    if (lookupLink->GetActive()) {
        const int rows = rowCount - (emptyRowVisible() ? 1 : 0);
        // A buffer with fewer records than screen rows holds the whole data set, so the range
        // stays 0 and there is nothing to scroll.
        if (rows == recordCount) {
            max = 4;
            TDataSet* ds = lookupLink->GetDataSet();
            pos = ds->GetBof() ? 0 : ds->GetEof() ? 4 : 2;
        }
    }
    TScrollInfo cur;
    cur.fMask = SIF_RANGE | SIF_POS;
    GetScrollInfo(handle, SB_VERT, cur);
    // The bar is written only when its range or position differs from the current one.
    if (cur.nMax != max || cur.nPos != pos) {
        TScrollInfo si;
        si.fMask = SIF_RANGE | SIF_POS | SIF_DISABLENOSCROLL;
        si.nMin = 0;
        si.nMax = max;
        si.nPos = pos;
        SetScrollInfo(handle, SB_VERT, si, true);
    }
}

// Scans the buffered rows for the key and restores the active record after each probe. It gives -1
// for an empty key, no key field, or a key not among the visible rows.
int TRxDBLookupList::KeyRowIndex() {
    if (valueIsEmpty(value) || !keyField) return -1;
    const int saved = lookupLink->GetActiveRecord();
    int found = -1;
    for (int i = 0; i < recordCount && found < 0; ++i) {
        lookupLink->SetActiveRecord(i);
        if (keyField->GetAsString() == value) found = i;
        lookupLink->SetActiveRecord(saved);
    }
    return found;
}

void TRxDBLookupList::chooseCurrentRow() {
    // The guard resets the flags even when the choice throws, so a failed write does not leave the
    // list locked or the empty row selected.
    struct Unlock {
        TRxDBLookupList* L;
        ~Unlock() {
            L->selectEmpty = false;
            L->lockPosition = false;
        }
    } unlock{this};
    // Locks the position while the choice is written back, so KeyChanged does not re-locate the
    // data set away from the row just chosen.
    lockPosition = true;
    if (selectEmpty)
        ClearValue();
    else
        chooseKey(keyField->GetAsString());
}

void TRxDBLookupList::KeyDown(WORD& Key, TShiftState Shift) {
    TRxLookupControl::KeyDown(Key, Shift);
    selectEmpty = false;
    if (!canModify()) return;
    const int e = emptyRowVisible() ? 1 : 0;
    int delta = 0;
    switch (Key) {
    case VK_PRIOR:
        // With 7 rows and no empty row, Page Up moves by 0 - 7 + 1 = -6; an empty row makes it -5.
        // Home and End use INT_MIN and INT_MAX as markers for First and Last.
        delta = e - rowCount + 1;
        break;
    case VK_NEXT:
        delta = rowCount - e - 1;
        break;
    case VK_END:
        delta = INT_MAX;
        break;
    case VK_HOME:
        delta = INT_MIN;
        break;
    case VK_LEFT:
    case VK_UP:
        delta = -1;
        break;
    case VK_RIGHT:
    case VK_DOWN:
        delta = 1;
        break;
    default:
        return;
    }
    // A single-row list without an empty row gets delta 0 from Page Up or Page Down, so nothing
    // happens.
    if (delta == 0) return;
    if (valueIsEmpty(value) && e > 0 && delta < 0) selectEmpty = true;
    clearTyped();
    TDataSet* ds = lookupLink->GetDataSet();
    if (delta == INT_MIN) {
        ds->First();
    } else if (delta == INT_MAX) {
        ds->Last();
    } else {
        // Moving starts from the key's row when it is visible. Otherwise the list is first
        // re-positioned on the key, or on the first record, and that row is selected without a
        // further move.
        const int key = KeyRowIndex();
        if (key >= 0)
            ds->MoveBy(key - recordIndex);
        else {
            KeyChanged();
            delta = 0;
        }
        ds->MoveBy(delta);
    }
    // Moving up past the first record lands on the empty row when one is shown.
    if (ds->GetBof() && delta < 0 && e > 0) selectEmpty = true;
    chooseCurrentRow();
    Key = 0;
}

void TRxDBLookupList::KeyPress(QChar& Key) {
    TRxLookupControl::KeyPress(Key);
    // The base handler can consume a key by nulling it, and only keys left over go to type-ahead.
    if (!Key.isNull()) typeAheadKey(Key);
}

void TRxDBLookupList::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) {
        clearTyped();
        if (!popup) {
            // A list on a window takes focus first and ignores the press if focus did not arrive.
            if (CanFocus()) SetFocus();
            if (!focusedFlag) return;
        }
        if (canModify()) {
            if (Shift.Contains(ssDouble)) {
                // A double click counts only on the row of the active record.
                if (Y / GetItemHeight() == recordIndex) DblClick();
            } else {
                // Capture keeps mouse moves coming while the drag leaves the window, which the
                // auto-scroll needs.
                SetMouseCapture(true);
                tracking = true;
                selectItemAt(Y);
            }
        }
    }
    TRxLookupControl::MouseDown(Button, Shift, X, Y);
}

void TRxDBLookupList::MouseMove(TShiftState Shift, int X, int Y) {
    if (tracking) {
        selectItemAt(Y);
        // The last Y is kept for the timer, which repeats the scroll while the mouse stays still.
        mousePos = Y;
        trackScroll(Y);
    }
    TRxLookupControl::MouseMove(Shift, X, Y);
}

void TRxDBLookupList::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (tracking) {
        // Tracking stops before the final selection, which releases the timer and the capture.
        stopTracking();
        selectItemAt(Y);
    }
    TRxLookupControl::MouseUp(Button, Shift, X, Y);
}

void TRxDBLookupList::stopTracking() {
    if (!tracking) return;
    if (timerActive && HandleAllocated()) KillTimer(handle, AutoScrollTimer);
    timerActive = false;
    tracking = false;
    SetMouseCapture(false);
}

void TRxDBLookupList::selectItemAt(int Y) {
    // Y is clamped into the client area, so a release above or below the list picks the first or
    // last row.
    Y = std::clamp(Y, 0, std::max(0, GetClientHeight() - 1));
    const int row = Y / GetItemHeight();
    const int e = emptyRowVisible() ? 1 : 0;
    if (row == 0 && e > 0) {
        selectEmpty = true;
    } else {
        // Row 0 is the empty row when it is shown, so rows below it are offset by one. For
        // example, with 16 px rows Y = 40 is row 2, and with an empty row and recordIndex 0 this
        // moves by 1.
        const int delta = row - recordIndex - e;
        if (delta != 0) lookupLink->GetDataSet()->MoveBy(delta);
    }
    chooseCurrentRow();
}

// Outside the client area, each call moves one record. The delay drops by 15 ms per pixel from 200
// ms, so 10 px out repeats every 50 ms and about 14 px out repeats as fast as the timer can.
void TRxDBLookupList::trackScroll(int Y) {
    int direction = 0, distance = 0;
    if (Y < 0) {
        direction = -1;
        distance = -Y;
    } else if (Y >= GetClientHeight()) {
        direction = 1;
        distance = Y - GetClientHeight() + 1;
    }
    if (direction != 0) {
        lookupLink->GetDataSet()->MoveBy(direction);
        chooseCurrentRow();
        if (HandleAllocated()) {
            SetTimer(handle, AutoScrollTimer, UINT(std::max(0, 200 - 15 * distance)));
            timerActive = true;
        }
    } else if (timerActive) {
        if (HandleAllocated()) KillTimer(handle, AutoScrollTimer);
        timerActive = false;
    }
}

bool TRxDBLookupList::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
    if (TRxLookupControl::DoMouseWheelDown(Shift, MousePos)) return true;
    if (!listActive) return false;
    clearTyped();
    // Moving to one record past the last buffered row scrolls the buffer by a single record. The
    // handler reports handled only when the data set actually moved.
    return lookupLink->GetDataSet()->MoveBy(recordCount - recordIndex) != 0;
}

bool TRxDBLookupList::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
    if (TRxLookupControl::DoMouseWheelUp(Shift, MousePos)) return true;
    if (!listActive) return false;
    clearTyped();
    // Moving one record above the first buffered row scrolls up by one.
    return lookupLink->GetDataSet()->MoveBy(-recordIndex - 1) != 0;
}

void TRxDBLookupList::scroll(int Code, int Pos) {
    clearTyped();
    if (!listActive) return;
    TDataSet* ds = lookupLink->GetDataSet();
    // Moves are measured from the active row i to just outside the buffer of c rows. Line steps
    // land one row beyond an edge, page steps c - 1 rows beyond it: with c = 7 and i = 2, Page
    // Down moves by 10, six rows past the last buffered one.
    const int i = recordIndex, c = recordCount;
    switch (Code) {
    case SB_LINEUP:
        ds->MoveBy(-i - 1);
        break;
    case SB_LINEDOWN:
        ds->MoveBy(c - i);
        break;
    case SB_PAGEUP:
        ds->MoveBy(-i - c + 1);
        break;
    case SB_PAGEDOWN:
        ds->MoveBy(c - i + c - 2);
        break;
    case SB_THUMBPOSITION:
        // Thumb positions follow the coarse 0..4 bar: 0 for first, 1 and 3 for a page, 4 for last.
        // The middle position does nothing.
        switch (Pos) {
        case 0:
            ds->First();
            break;
        case 1:
            ds->MoveBy(-i - c + 1);
            break;
        case 3:
            ds->MoveBy(c - i + c - 2);
            break;
        case 4:
            ds->Last();
            break;
        default:
            break;
        }
        break;
    case SB_TOP:
        ds->First();
        break;
    case SB_BOTTOM:
        ds->Last();
        break;
    default:
        break;
    }
}

void TRxDBLookupList::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_VSCROLL: {
        TWMScroll s(Message);
        scroll(s.ScrollCode(), s.Pos());
        return;
    }
    case WM_TIMER:
        // Only the auto-scroll timer is handled here; other timers reach the base class.
        if (Message.WParam == AutoScrollTimer) {
            trackScroll(mousePos);
            return;
        }
        break;
    case WM_CANCELMODE:
        // Losing capture or mode stops a drag in progress, and the message still goes on to the
        // base class.
        stopTracking();
        break;
    case CM_FONTCHANGED:
        TRxLookupControl::Dispatch(Message);
        // A new font changes the row height, so the list is re-sized for the same number of rows.
        SetRowCount(rowCount);
        return;
    case CM_CTL3DCHANGED:
        TRxLookupControl::Dispatch(Message);
        // Ctl3D only matters with a single border, where it switches between a client edge and a
        // plain border.
        if (borderStyle == bsSingle) {
            RecreateWnd();
            SetRowCount(rowCount);
        }
        return;
    default:
        break;
    }
    TRxLookupControl::Dispatch(Message);
}

// Screen row i shows buffered record i - e, where e is 1 when the empty row is visible. Rows past
// the records are filled with the background only.
void TRxDBLookupList::Paint() {
    TCanvas* c = GetCanvas();
    c->SetFont(font.get());
    const int ih = GetItemHeight();
    const int w = GetClientWidth();
    const int e = emptyRowVisible() ? 1 : 0;
    // This pen draws the column separators, using the shadow colour on a button-face background.
    c->GetPen()->SetColor(color == clBtnFace ? clBtnShadow : clBtnFace);
    for (int i = 0; i < rowCount; ++i) {
        const int j = i - e;
        c->GetFont()->SetColor(font->GetColor());
        c->GetBrush()->SetColor(color);
        // With no key and the data set at its start, the first row is highlighted when there is no
        // empty row.
        bool selected = !keySelected && i == 0 && e == 0;
        const TRect r{0, i * ih, w, (i + 1) * ih};
        if (i < recordCount + e) {
            const bool isEmpty = i == 0 && e == 1;
            if (!isEmpty) {
                lookupLink->SetActiveRecord(j);
                if (!valueIsEmpty(value) && keyField->GetAsString() == value) selected = true;
            } else if (valueIsEmpty(value)) {
                selected = true;
            } else {
                // An empty row that is not selected gets its own colour.
                c->GetBrush()->SetColor(emptyItemColor);
            }
            if (selected) {
                c->GetFont()->SetColor(clHighlightText);
                c->GetBrush()->SetColor(clHighlight);
            }
            int margin = 0;
            TGraphic* image = GetImage(false, isEmpty, margin);
            // With a picture margin, the row is drawn into a bitmap, picture column first and then
            // the text, and copied onto the canvas in one piece.
            if (margin > 0) {
                TBitmap bmp;
                bmp.SetSize(r.Width(), r.Height());
                TCanvas* bc = bmp.GetCanvas();
                bc->SetFont(c->GetFont());
                bc->GetBrush()->SetColor(c->GetBrush()->GetColor());
                bc->GetPen()->SetColor(c->GetPen()->GetColor());
                const TRect pr{0, 0, margin, r.Height()};
                bc->FillRect(pr);
                drawPicture(bc, pr, image);
                DrawRowText(bc, TRect{margin, 0, r.Width(), r.Height()}, selected, isEmpty);
                c->Draw(r.Left, r.Top, &bmp);
            } else {
                DrawRowText(c, r, selected, isEmpty);
            }
        } else {
            c->FillRect(r);
        }
        // The focus rectangle is drawn only when the list is focused or is a drop-down.
        if (selected && (focusedFlag || popup)) c->DrawFocusRect(r);
    }
    // Painting moved the buffer's active record, so it is put back.
    if (recordCount != 0) lookupLink->SetActiveRecord(recordIndex);
}

void TRxDBLookupList::DrawRowText(TCanvas* Canvas, const TRect& Rect, bool Selected, bool IsEmpty) {
    const int th = textHeight(Canvas);
    const int y = (Rect.Top + Rect.Bottom - th) / 2;
    const int m = Canvas->TextWidth(QStringLiteral("M"));
    // The delimited style joins each field's text with the delimiter and a space on one line. The
    // empty row shows the empty text instead.
    if (listStyle == lsDelimited) {
        QString s;
        if (IsEmpty) {
            s = displayEmpty;
        } else {
            for (int i = 0; i < listFields.size(); ++i) {
                if (i > 0) s += fieldsDelimiter + QStringLiteral(" ");
                s += listFields[i]->GetDisplayText();
            }
        }
        Canvas->TextRect(Rect, Rect.Left + 2, y, s);
        return;
    }
    const int right = Rect.Right;
    int x = Rect.Left;
    for (int i = 0; i < listFields.size(); ++i) {
        TField* f = listFields[i];
        const bool last = i == listFields.size() - 1;
        // Columns are sized as in LookupListWidth, and the last one takes whatever width remains.
        const int cw = last ? right - x : std::min(f->GetDisplayWidth() * m + 4, right - x);
        const QString s = IsEmpty ? (i == 0 ? displayEmpty : QString()) : f->GetDisplayText();
        const int tw = Canvas->TextWidth(s);
        int tx = 2;
        switch (f->GetAlignment()) {
        case taRightJustify:
            // Right-aligned text keeps 3 px from the column edge: a 44 px column with 20 px text
            // starts at 21.
            tx = cw - tw - 3;
            break;
        case taCenter:
            tx = (cw - tw) / 2;
            break;
        default:
            break;
        }
        const TRect cr{x, Rect.Top, x + cw, Rect.Bottom};
        Canvas->TextRect(cr, x + tx, y, s);
        if (last) break;
        Canvas->MoveTo(cr.Right, Rect.Top);
        Canvas->LineTo(cr.Right, Rect.Bottom);
        // The next column starts one pixel after the separator line, and drawing stops once no
        // width is left.
        x = cr.Right + 1;
        if (x >= right) break;
    }
}

// ---- TRxPopupDataList -------------------------------------------------------------------------

TRxPopupDataList::TRxPopupDataList(TComponent* AOwner) : TRxDBLookupList(AOwner) {
    controlStyle += TControlStyle{csNoDesignVisible, csReplicatable};
    // The popup flag changes how this list handles type-ahead pauses, focus and painting. The list
    // gets no tab stop and a flat border.
    popup = true;
    tabStop = false;
    parentCtl3D = false;
    ctl3D = false;
    // The combo is null unless the owner is a lookup combo.
    combo = dynamic_cast<TRxDBLookupCombo*>(AOwner);
    // The height is re-snapped because the popup's own border, from its CreateParams, now sets
    // borderHeight.
    SetRowCount(rowCount);
}

void TRxPopupDataList::CreateParams(TCreateParams& Params) {
    TRxDBLookupList::CreateParams(Params);
    // The style is replaced outright: a top-level popup window with a thin border and no parent.
    // WS_EX_TOOLWINDOW keeps it off the taskbar, and CS_SAVEBITS saves the screen under it.
    Params.Style = WS_POPUP | WS_BORDER | WS_VSCROLL;
    Params.ExStyle = WS_EX_TOOLWINDOW;
    Params.WindowClassStyle |= CS_SAVEBITS;
    Params.WndParent = nullptr;
}

QWidget* TRxPopupDataList::CreateWindowWidget(const TCreateParams& Params, QWidget*) {
    return CreatePopupWidget();
}

void TRxPopupDataList::Click() {
    TRxDBLookupList::Click();
    // A choice made in the open list makes the combo repaint its text to match.
    if (combo && combo->GetListVisible()) combo->invalidateText();
}

void TRxPopupDataList::KeyPress(QChar& Key) {
    TRxDBLookupList::KeyPress(Key);
    if (combo && combo->GetListVisible()) combo->invalidateText();
}

void TRxPopupDataList::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_MOUSEACTIVATE) {
        // Clicking the list does not activate it, so focus stays with the combo.
        Message.Result = MA_NOACTIVATE;
        return;
    }
    TRxDBLookupList::Dispatch(Message);
}
