// Fields, the field list and field definitions.
#include "CodePages.h"
#include "DB.h"
#include "Dates.h"
#include "ScopeGuard.h"

#include <QVarLengthArray>
#include <QtGlobal>
#include <cmath>
#include <cstring>

// ---- type names ---------------------------------------------------------------------------------

QString FieldTypeName(TFieldType Type) {
    static const char* const names[] = {
        "Unknown",    "String",     "SmallInt", "Integer",     "Word",      "Boolean",
        "Float",      "Currency",   "BCD",      "Date",        "Time",      "DateTime",
        "Bytes",      "VarBytes",   "AutoInc",  "Blob",        "Memo",      "Graphic",
        "FmtMemo",    "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor",    "FixedChar",
        "WideString", "Largeint",   "ADT",      "Array",       "Reference", "DataSet",
        "OraBlob",    "OraClob",    "Variant",  "Interface",   "IDispatch", "Guid"};
    int i = int(Type);
    // A value outside 0..ftGuid, such as a cast from a larger number, gives "Unknown" instead of
    // reading past the table. Inside that range names[i] is taken by the type's numeric value, so
    // the table's entries must stay in TFieldType's order.
    if (i < 0 || i > int(ftGuid)) return QStringLiteral("Unknown");
    return QString::fromLatin1(names[i]);
}

bool IsBlobType(TFieldType Type) {
    // Blob kinds are one run of the enumeration, ftBlob up to ftTypedBinary, plus the two Ora
    // kinds that lie outside that run.
    return (Type >= ftBlob && Type <= ftTypedBinary) || Type == ftOraBlob || Type == ftOraClob;
}

// ---- TField -------------------------------------------------------------------------------------

TField::TField(TComponent* AOwner) : TComponent(AOwner) {
    // a field hears of its lookup dataset through FreeNotification, and of nothing else
    IgnoreSiblingNews();
}

// The steps run in order. The dataset is closed while the field still belongs to it. The field
// then leaves the field list, which also lowers requiredCount and drops its name entry. Finally
// the pointer is cleared, so nothing later in destruction reaches the dataset.
TField::~TField() {
    if (dataSet) {
        // A field leaving an open dataset (its owner going away first) closes the dataset so
        // that no buffer or link keeps using it.
        if (dataSet->GetActive()) dataSet->Close();
        dataSet->fields->Remove(this);
        dataSet = nullptr;
    }
    // Undoes the FreeNotification registration made in SetLookupDataSet, so the lookup dataset
    // never notifies a field that no longer exists.
    if (lookupDataSet) lookupDataSet->RemoveFreeNotification(this);
}

// The base class sees the notification first. Only the removal of the lookup dataset matters here.
// The pointer and the answers remembered for it (lookupSeen) are dropped, so lookupValue never
// consults a freed dataset.
void TField::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == lookupDataSet) {
        lookupDataSet = nullptr;
        lookupSeen.clear();
        lookupSeenIn = nullptr;
    }
}

// Both the old and the new dataset must be inactive, or CheckInactive raises. The duplicate-name
// check is skipped for lists being filled from field definitions. Since every check runs before
// the field moves, a failure leaves the field in its old list.
void TField::SetDataSet(TDataSet* ADataSet) {
    if (ADataSet == dataSet) return;
    if (dataSet) dataSet->CheckInactive();
    if (ADataSet) {
        ADataSet->CheckInactive();
        // fields made from the definitions into an empty list cannot take a name twice
        if (!ADataSet->fields->fromDefinitions && ADataSet->fields->FindField(fieldName))
            DatabaseErrorFmt(QString::fromUtf8(SDuplicateFieldName), {fieldName}, ADataSet);
    }
    // The old list drops the field before the pointer changes, and Add then appends it at the end
    // of the new list and counts it if it is required.
    if (dataSet) dataSet->fields->Remove(this);
    dataSet = ADataSet;
    if (dataSet) dataSet->fields->Add(this);
}

// The duplicate check skips this field itself. Renaming "id" to "ID" therefore finds the field
// itself, because FindField ignores case, and is allowed.
void TField::SetFieldName(const QString& Value) {
    if (dataSet) {
        dataSet->CheckInactive();
        TField* other = dataSet->fields->FindField(Value);
        if (other && other != this)
            DatabaseErrorFmt(QString::fromUtf8(SDuplicateFieldName), {Value}, dataSet);
    }
    // The old name is passed to Renamed so the list can take the old key out of its name index.
    QString old = fieldName;
    fieldName = Value;
    if (dataSet) dataSet->fields->Renamed(this, old);
}

int TField::GetIndex() const {
    // Linear search of the list; a field with no dataset reports -1.
    return dataSet ? dataSet->fields->IndexOf(const_cast<TField*>(this)) : -1;
}

void TField::SetIndex(int Value) {
    // Out-of-range positions are clamped by SetFieldIndex; a field with no dataset ignores the
    // call.
    if (dataSet) dataSet->fields->SetFieldIndex(this, Value);
}

void TField::SetFieldKind(TFieldKind Value) {
    if (fieldKind == Value) return;
    if (dataSet) dataSet->CheckInactive();
    fieldKind = Value;
}

void TField::SetSize(int Value) {
    // The value is stored as given; TBCDField clamps it before calling this.
    if (dataSet) dataSet->CheckInactive();
    size = Value;
}

// Only an active dataset is told. A layout change is sent for label, width, visibility and
// read-only, and a plain dataset change for alignment and formats.
void TField::PropertyChanged(bool LayoutAffected) {
    if (dataSet && dataSet->GetActive())
        dataSet->DataEvent(LayoutAffected ? deLayoutChange : deDataSetChange, 0);
}

void TField::SetDisplayLabel(const QString& Value) {
    if (displayLabel != Value) {
        // A label equal to the field name is stored as empty, so only a label that differs from
        // the name is kept.
        displayLabel = Value == fieldName ? QString() : Value;
        PropertyChanged(true);
    }
}

int TField::GetDisplayWidth() const {
    // A negative displayWidth means none was set, and the type's default width is used.
    return displayWidth >= 0 ? displayWidth : DefaultDisplayWidth();
}

void TField::SetDisplayWidth(int Value) {
    // The comparison uses the effective width. If none is set and the default is 10, setting 10
    // changes nothing, and displayWidth stays unset.
    if (GetDisplayWidth() != Value) {
        displayWidth = Value;
        PropertyChanged(true);
    }
}

void TField::SetAlignment(TAlignment Value) {
    if (alignment != Value) {
        alignment = Value;
        PropertyChanged(false);
    }
}

void TField::SetVisible(bool Value) {
    if (visible != Value) {
        visible = Value;
        PropertyChanged(true);
    }
}

void TField::SetReadOnly(bool Value) {
    if (readOnly != Value) {
        readOnly = Value;
        PropertyChanged(true);
    }
}

void TField::SetKeyFields(const QString& Value) {
    // Key field names can only change while the owning dataset is closed.
    if (dataSet) dataSet->CheckInactive();
    keyFields = Value;
}

void TField::SetLookupDataSet(TDataSet* Value) {
    // The inactive check comes before the same-value test, so even setting the current lookup
    // dataset raises on an open dataset.
    if (dataSet) dataSet->CheckInactive();
    if (Value == lookupDataSet) return;
    if (lookupDataSet) lookupDataSet->RemoveFreeNotification(this);
    // Remembered answers belong to the previous lookup dataset, so they are dropped whenever it
    // changes.
    lookupSeen.clear();
    lookupSeenIn = nullptr;
    lookupDataSet = Value;
    // Registers for the lookup dataset's removal notice, which Notification handles.
    if (lookupDataSet) lookupDataSet->FreeNotification(this);
}

void TField::SetLookupKeyFields(const QString& Value) {
    if (dataSet) dataSet->CheckInactive();
    lookupKeyFields = Value;
    // The remembered answers depend on the key field names, so they are dropped.
    lookupSeen.clear();
}

void TField::SetLookupResultField(const QString& Value) {
    if (dataSet) dataSet->CheckInactive();
    lookupResultField = Value;
    // The remembered answers hold values of the result field, so they are dropped.
    lookupSeen.clear();
}

// Turning the cache on for an open dataset fills lookupList at once. Turning it on for a closed
// one leaves the list empty until RefreshLookupList runs. Turning it off frees the list.
void TField::SetLookupCache(bool Value) {
    if (lookupCache == Value) return;
    lookupCache = Value;
    if (Value && dataSet && dataSet->GetActive()) RefreshLookupList();
    if (!Value) lookupList.clear();
}

// Builds the cache by walking the lookup dataset from first to last record, with controls
// disabled. Each entry pairs the key values with the result values. The scope guard re-enables
// controls even when the walk raises.
void TField::RefreshLookupList() {
    lookupList.clear();
    TDataSet* ld = lookupDataSet;
    // The list stays empty if the lookup dataset is missing or closed, or if either field-name
    // list is blank.
    if (!ld || !ld->GetActive() || lookupKeyFields.isEmpty() || lookupResultField.isEmpty()) return;
    ld->DisableControls();
    TBookmark saved = ld->GetBookmark();
    TScopeGuard enable([&] { ld->EnableControls(); });
    ld->First();
    while (!ld->Eof()) {
        lookupList.emplace_back(ld->GetFieldValues(lookupKeyFields),
                                ld->GetFieldValues(lookupResultField));
        ld->Next();
    }
    // If the saved record has gone, the bookmark is invalid and the cursor stays past the last
    // record.
    if (ld->BookmarkValid(saved)) ld->GotoBookmark(saved);
    enable.End();
}

// Arrays match element by element, counted from each one's own low bound, and must have equal
// counts. A clear element never matches, so a key [1, Null] does not even match another [1, Null].
static bool sameKey(const Variant& a, const Variant& b) {
    if (a.IsArray() != b.IsArray()) return false;
    if (!a.IsArray()) return !VarIsClear(a) && !VarIsClear(b) && VarCompareValue(a, b) == vrEqual;
    if (a.ElementCount() != b.ElementCount()) return false;
    for (int i = 0; i < a.ElementCount(); ++i)
        if (!sameKey(a[a.LowBound() + i], b[b.LowBound() + i])) return false;
    return true;
}

// Computes this lookup field's value from its dataset's key values. A database error while reading
// the key, or a clear key, leaves the field untouched. With the cache on, lookupList is searched
// linearly and the first matching pair wins. Otherwise the lookup dataset is asked through
// lookupValue, but only when it is open. The field is written only when the result is not clear.
void TField::CalcLookupValue() {
    Variant key;
    try {
        key = dataSet->GetFieldValues(keyFields);
    } catch (const EDatabaseError&) {
        return;
    }
    if (VarIsClear(key)) return;
    Variant result = Null();
    if (lookupCache) {
        for (const auto& [k, v] : lookupList)
            if (sameKey(k, key)) {
                result = v;
                break;
            }
    } else if (lookupDataSet && lookupDataSet->GetActive()) {
        result = lookupValue(key);
    }
    if (!VarIsClear(result)) SetAsVariant(result);
}

// Exactly the same key: the same kind and value (a text with the same letters and case), so
// that a Lookup of either finds the same record.
static bool identicalKey(const Variant& a, const Variant& b) {
    // Only strings and integers can ever match. The string "1" and the integer 1 are different
    // entries. Strings are compared case-sensitively, so "abc" and "ABC" are remembered
    // separately.
    if (a.Type() != b.Type()) return false;
    if (a.Type() == varString) return a.AsString() == b.AsString();
    return a.Type() == varInteger && a.AsInteger() == b.AsInteger();
}

// Answers Lookup for one key, remembering answers in lookupSeen for repeated keys. That list is
// valid while it belongs to this lookup dataset, the dataset's RowChanges counter is unchanged
// since it was started, and the dataset browses. It holds at most 256 answers. Callers must pass a
// non-null lookup dataset; CalcLookupValue checks that it is open first.
Variant TField::lookupValue(const Variant& Key) {
    TDataSet* ld = lookupDataSet;
    // Only a plain text or integer key in a dataset that is browsed with no filter is kept:
    // a filter's handler may answer otherwise with nothing in the rows changed.
    const bool keep = (Key.Type() == varString || Key.Type() == varInteger) &&
                      ld->GetState() == dsBrowse && !ld->GetFiltered() && !ld->OnFilterRecord;
    // Any other key, or a dataset that is filtered or not browsing, goes straight to Lookup every
    // time.
    if (!keep) return ld->Lookup(lookupKeyFields, Key, lookupResultField);
    // what the dataset's own check before a Lookup does (a detail's edit posted) happens as
    // before; a change it makes is counted
    ld->CheckBrowseMode();
    // A different dataset, a moved RowChanges counter or a state other than browse starts an empty
    // list stamped with the current counter.
    if (lookupSeenIn != ld || lookupSeenAt != ld->RowChanges() || ld->GetState() != dsBrowse) {
        lookupSeen.clear();
        lookupSeenIn = ld;
        lookupSeenAt = ld->RowChanges();
    }
    // Linear search; 256 entries bound its cost.
    for (const auto& [k, v] : lookupSeen)
        if (identicalKey(k, Key)) return v;
    Variant result = ld->Lookup(lookupKeyFields, Key, lookupResultField);
    // (a Lookup that changed the rows, through the check above it makes again, keeps nothing)
    if (lookupSeenAt != ld->RowChanges()) {
        lookupSeen.clear();
        lookupSeenIn = nullptr;
        return result;
    }
    // The list is emptied rather than trimmed, so the 257th distinct key starts a list of one.
    if (lookupSeen.size() >= 256) lookupSeen.clear();
    lookupSeen.emplace_back(Key, result);
    return result;
}

// --- data access

bool TField::GetData(void* Buffer) const {
    if (!dataSet) DatabaseErrorFmt(QString::fromUtf8(SDataSetMissing), {GetDisplayName()});
    if (validating) {
        if (!validateBuffer) return false;
        if (Buffer) std::memcpy(Buffer, validateBuffer, size_t(GetDataSize()));
        return true;
    }
    return dataSet->GetFieldData(const_cast<TField*>(this), Buffer);
}

// Copies Length characters into the storage ReuseString gives for lastText. The returned reference
// is the field's own string, so its contents change with the next text this field keeps.
const QString& TField::keepText(const char16_t* Chars, qsizetype Length) const {
    if (char16_t* d = ReuseString(lastText, Length))
        std::memcpy(d, Chars, size_t(Length) * sizeof(char16_t));
    return lastText;
}

// Add and Remove count required fields, so a change made while the field is listed must adjust the
// count here to keep it exact.
void TField::SetRequired(bool Value) {
    if (Value == required) return;
    required = Value;
    // counted in the dataset's list while it is there
    if (dataSet) dataSet->fields->requiredCount += Value ? 1 : -1;
}

void TField::SetData(const void* Buffer) {
    WriteData(Buffer);
}

// Raises when there is no dataset or the state is not a write mode. A data field also raises while
// calculated fields are being computed. A read-only data field raises except in the SetKey and
// Filter states.
void TField::checkCanModify() const {
    if (!dataSet) DatabaseErrorFmt(QString::fromUtf8(SDataSetMissing), {GetDisplayName()});
    TDataSetState st = dataSet->GetState();
    if (!dsWriteModes.Contains(st)) DatabaseError(QString::fromUtf8(SNotEditing), dataSet);
    if (fieldKind == fkData && st == dsCalcFields)
        DatabaseError(QString::fromUtf8(SNotEditing), dataSet);
    if (fieldKind == fkData && readOnly && st != dsSetKey && st != dsFilter)
        DatabaseErrorFmt(QString::fromUtf8(SFieldReadOnly), {GetDisplayName()});
}

void TField::WriteData(const void* Buffer) {
    // The state is re-read here to decide whether validation runs: calculated-field and filter
    // writes skip OnValidate.
    CheckCanModify();
    TDataSetState st = dataSet->GetState();
    if (OnValidate && st != dsCalcFields && st != dsFilter) {
        // The flags make GetData answer from Buffer during the handler. The guard clears them even
        // if the handler raises. A raising handler stops the write, because SetFieldData is never
        // reached.
        validating = true;
        validateBuffer = Buffer;
        TScopeGuard restore([&] {
            validating = false;
            validateBuffer = nullptr;
        });
        OnValidate(this);
        restore.End();
    }
    dataSet->SetFieldData(this, Buffer);
}

bool TField::IsNull() const {
    // GetData with a null buffer only reports whether the field holds a value.
    return !GetData(nullptr);
}

void TField::Clear() {
    // A null buffer stores a null value, and it goes through OnValidate like any other write.
    WriteData(nullptr);
}

[[noreturn]] void TField::AccessError(const QString& TypeName) const {
    DatabaseErrorFmt(QString::fromUtf8(SFieldAccessError), {GetDisplayName(), TypeName});
}

// The base class has no typed storage, so every typed accessor here raises an access error naming
// the requested type; subclasses override the ones they support.
Variant TField::GetAsVariant() const {
    AccessError(QStringLiteral("Variant"));
}

void TField::SetAsVariant(const Variant& Value) {
    // A clear Variant nulls the field. Any other value is turned into text, so the subclass's
    // SetAsString does the parsing.
    if (VarIsClear(Value))
        Clear();
    else
        SetAsString(VarToStr(Value));
}

QString TField::GetAsString() const {
    AccessError(QStringLiteral("String"));
}

void TField::SetAsString(const QString&) {
    AccessError(QStringLiteral("String"));
}

int TField::GetAsInteger() const {
    AccessError(QStringLiteral("Integer"));
}

void TField::SetAsInteger(int) {
    AccessError(QStringLiteral("Integer"));
}

double TField::GetAsFloat() const {
    AccessError(QStringLiteral("Float"));
}

void TField::SetAsFloat(double) {
    AccessError(QStringLiteral("Float"));
}

bool TField::GetAsBoolean() const {
    AccessError(QStringLiteral("Boolean"));
}

void TField::SetAsBoolean(bool) {
    AccessError(QStringLiteral("Boolean"));
}

TDateTime TField::GetAsDateTime() const {
    AccessError(QStringLiteral("DateTime"));
}

void TField::SetAsDateTime(TDateTime) {
    AccessError(QStringLiteral("DateTime"));
}

// Null when there is no dataset; otherwise the dataset's value for this field in the old-value
// state.
Variant TField::GetOldValue() const {
    if (!dataSet) return Null();
    return dataSet->GetStateFieldValue(dsOldValue, const_cast<TField*>(this));
}

// Null when there is no dataset; otherwise the value in the new-value state.
Variant TField::GetNewValue() const {
    if (!dataSet) return Null();
    return dataSet->GetStateFieldValue(dsNewValue, const_cast<TField*>(this));
}

// Null when there is no dataset; otherwise the value in the current-value state.
Variant TField::GetCurValue() const {
    if (!dataSet) return Null();
    return dataSet->GetStateFieldValue(dsCurValue, const_cast<TField*>(this));
}

void TField::GetTextValue(QString& Text, bool) const {
    // The base text is the plain string value for both display and edit text.
    Text = GetAsString();
}

// OnGetText, when set, replaces GetTextValue entirely; false asks for the edit text.
QString TField::GetText() const {
    QString t;
    if (OnGetText)
        OnGetText(const_cast<TField*>(this), t, false);
    else
        GetTextValue(t, false);
    return t;
}

void TField::SetText(const QString& Value) {
    // OnSetText, when set, takes the text instead of SetTextValue.
    if (OnSetText)
        OnSetText(this, Value);
    else
        SetTextValue(Value);
}

// Same as GetText, with true asking for the display text.
QString TField::GetDisplayText() const {
    QString t;
    if (OnGetText)
        OnGetText(const_cast<TField*>(this), t, true);
    else
        GetTextValue(t, true);
    return t;
}

bool TField::IsValidChar(QChar) const {
    return true;
}

// The non-raising check. A read-only field, one without a dataset, a non-data field or a closed
// dataset gives false; otherwise the dataset decides.
bool TField::CanModify() const {
    if (readOnly || !dataSet) return false;
    if (fieldKind != fkData) return false;
    if (!dataSet->GetActive()) return false;
    return dataSet->CanModify();
}

void TField::FocusControl() {
    if (!dataSet || !dataSet->GetActive()) return;
    TField* f = this;
    // The event carries the address of a local pointer, valid only during the DataEvent call, so
    // receivers must not keep it.
    dataSet->DataEvent(deFocusControl, reinterpret_cast<intptr_t>(&f));
}

// A null source clears the field. A field source is copied through a Variant so types convert: a
// string field holding "42" assigned to an integer field reaches TIntegerField::SetAsString and
// stores 42. Other sources go to the component's Assign.
void TField::Assign(TPersistent* Source) {
    if (!Source) {
        Clear();
        return;
    }
    if (auto* f = dynamic_cast<TField*>(Source)) {
        SetAsVariant(f->GetAsVariant());
        return;
    }
    TComponent::Assign(Source);
}

// ---- TStringField -------------------------------------------------------------------------------

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
    dataType = ftString;
    // Default width of 20 characters, with code-page translation on.
    size = 20;
    transliterate = true;
}

namespace {
// True when the text has only bytes below 0x80.
bool isAscii(const char* text, int length) {
    // Any byte with the high bit set, read as unsigned, makes the text non-ASCII.
    for (int i = 0; i < length; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    return true;
}

// The characters of Windows-1251's bytes, as FromCodePage gives them.
struct TWin1251 {
    char16_t chars[256];
    // Filled once, on first use of each static below, by asking CharFromCodePage for all 256
    // bytes; indexed by the byte's unsigned value.
    TWin1251() {
        for (int b = 0; b < 256; ++b)
            chars[b] = CharFromCodePage(static_cast<unsigned char>(b), 1251).unicode();
    }
};
} // namespace

// Turns Length Windows-1251 bytes into lastText. A fixed-width field first drops trailing bytes up
// to 0x20, so "AB  " becomes "AB".
[[gnu::always_inline]] inline void TStringField::setText(const char* Text, int Length) const {
    // a fixed-width text loses its padding: the bytes up to a space are the characters up to
    // U+0020 in Windows-1251, so they are cut before the text is made
    if (dataType == ftFixedChar)
        while (Length > 0 && static_cast<unsigned char>(Text[Length - 1]) <= ' ')
            --Length;
    // as FromCodePageInto(lastText, Text, Length, 1251) writes it, byte by byte; the string
    // is written in place when nothing else shares it and it has the length already
    static const TWin1251 win1251;
    char16_t* d;
    // In-place writing needs a non-empty text of exactly lastText's length and storage owned by
    // lastText alone. Otherwise newText provides the storage, or null when it has already produced
    // the empty result.
    if (Length > 0 && lastText.size() == Length && lastText.isDetached())
        d = lastText.data_ptr().data();
    else if (!(d = newText(Text, Length)))
        return;
    // Each byte maps through the table built once from CharFromCodePage.
    for (int i = 0; i < Length; ++i)
        d[i] = win1251.chars[static_cast<unsigned char>(Text[i])];
}

namespace {
// The characters a string has room for from its first on, without growing.
qsizetype roomOf(const QString& Text) {
    // Used by setShortAscii to know whether all eight characters fit in the existing storage.
    return Text.size() + Text.data_ptr().freeSpaceAtEnd();
}
} // namespace

// setShortAscii's string when it cannot be written in place: Length characters in a buffer of
// its own with room for 8.
[[gnu::noinline]] char16_t* TStringField::wideText(int Length) const {
    // Shared storage, or storage with room for fewer than 8 characters, is replaced by a fresh
    // string reserving 8. After the resize the room stays at least 8, so setShortAscii can write
    // eight characters.
    if (!lastText.isDetached() || roomOf(lastText) < 8) {
        lastText = QString();
        lastText.reserve(8);
    }
    lastText.resize(Length);
    return lastText.data_ptr().data();
}

// setText of an ASCII text of 1 to 8 bytes with 8 bytes readable from Text on: the 8 bytes
// become 8 characters at once (Windows-1251 gives a byte below 0x80 as itself), and the text's
// ending zero then covers the first one past it. The string keeps room for 8 characters.
[[gnu::always_inline]] inline void TStringField::setShortAscii(const char* Text, int Length) const {
    // Writes in place only when the length already matches, eight characters fit and no other
    // string shares the storage.
    char16_t* d = lastText.size() == Length && roomOf(lastText) >= 8 && lastText.isDetached()
                      ? lastText.data_ptr().data()
                      : wideText(Length);
    unsigned char bytes[8];
    // Always 8 bytes, even for a shorter text; the caller guarantees 8 readable bytes.
    std::memcpy(bytes, Text, 8);
    char16_t chars[8];
    for (int i = 0; i < 8; ++i)
        chars[i] = bytes[i];
    std::memcpy(d, chars, sizeof chars);
    // Characters past Length hold whatever bytes followed the text. With Length 3, positions 3..7
    // carry those bytes until this zero ends the string at 3.
    d[Length] = 0;
}

// True when setShortAscii may make the field's text of the view: a text of 1 to 8 bytes of
// plain ASCII with 8 bytes readable, of a field that does not cut blanks.
[[gnu::always_inline]] inline bool TStringField::shortAsciiView(const TTextView& View) const {
    // Subtracting one in unsigned arithmetic accepts lengths 1 to 8 in one comparison. Length 0
    // wraps to a huge number, and length 9 gives 8; both fail.
    constexpr unsigned Short = TTextView::tvWide | TTextView::tvAscii;
    return (View.Flags & Short) == Short && unsigned(View.Length - 1) < 8 &&
           dataType != ftFixedChar;
}

// readText once the dataset has been asked for a view: a text without its bytes there, a null
// one, one to translate, and any other than setShortAscii's.
[[gnu::noinline]] bool TStringField::readViewedText(TTextView View) const {
    // A dataset that could not show its bytes falls back to copying them. A null view is a null
    // value.
    if (!View.Viewed()) return readCopiedText();
    if (!View.Data) return false;
    // what Translate would leave as it is: every text, or one of plain ASCII
    if (transliterate && !View.Kept() && !dataSetKeepsText() &&
        !(isAscii(View.Data, View.Length) && dataSetKeepsAscii()))
        return readTranslatedText(View.Data, View.Length, View.Length + 1);
    if (shortAsciiView(View))
        setShortAscii(View.Data, View.Length);
    else
        setText(View.Data, View.Length);
    return true;
}

// The bytes are read where the dataset keeps them when it can show them; a text that needs no
// translation becomes the field's string at once. Inline, the case of a short text of plain
// ASCII; readViewedText the others.
[[gnu::always_inline]] inline bool TStringField::readText() const {
    // During validation the value must come from the proposed buffer, which only GetData provides,
    // so the copied path is taken.
    if (!dataSet || validating) return readCopiedText();
    const TTextView view = dataSet->FieldTextView(const_cast<TStringField*>(this));
    // The fast path needs visible bytes, no translation (transliteration off or text flagged
    // kept), and a short ASCII view.
    if (view.Data && (view.Flags & TTextView::tvViewed) &&
        (!transliterate || (view.Flags & TTextView::tvKept)) && shortAsciiView(view)) {
        setShortAscii(view.Data, view.Length);
        return true;
    }
    return readViewedText(view);
}

// Compares the field's text with Text, whole or as a prefix, without building the field's string
// when the bytes can be read directly. Wide strings are excluded because their data are not single
// bytes.
bool TStringField::MatchesText(const QString& Text, bool Prefix) const {
    if (dataSet && !validating && dataType != ftWideString) {
        const TTextView view = dataSet->FieldTextView(const_cast<TStringField*>(this));
        // bytes that are the text without translation: compared character by character as
        // setText would make them
        if (view.Viewed() && (!transliterate || view.Kept() || dataSetKeepsText())) {
            // A null value matches nothing, not even an empty Text.
            if (!view.Data) return false;
            int length = view.Length;
            if (dataType == ftFixedChar)
                while (length > 0 && static_cast<unsigned char>(view.Data[length - 1]) <= ' ')
                    --length;
            const qsizetype k = Text.size();
            // For a prefix the value must be at least as long: bytes "ABC" match the prefix "AB",
            // but not the whole text "AB".
            if (Prefix ? length < k : length != k) return false;
            static const TWin1251 win1251;
            const char16_t* c = reinterpret_cast<const char16_t*>(Text.constData());
            for (qsizetype i = 0; i < k; ++i)
                if (win1251.chars[static_cast<unsigned char>(view.Data[i])] != c[i]) return false;
            return true;
        }
    }
    // The fallback builds the string; a null value never matches.
    if (IsNull()) return false;
    const QString value = GetAsString();
    return Prefix ? value.startsWith(Text) : value == Text;
}

bool TStringField::GetValue(QString& Value) const {
    // Value receives lastText; false leaves Value as it was.
    if (!readText()) return false;
    Value = lastText;
    return true;
}

const QString* TStringField::ValueText() const {
    // The pointer is to the field's own string, valid until this field next reads or formats text.
    return readText() ? &lastText : nullptr;
}

// setText's string when it cannot be written in place: null when FromCodePageInto has
// written it (an empty text).
[[gnu::noinline]] char16_t* TStringField::newText(const char* Text, int Length) const {
    // Empty and negative lengths are left to FromCodePageInto, and null tells setText there is
    // nothing to write.
    if (Length <= 0) {
        FromCodePageInto(lastText, Text, Length, 1251);
        return nullptr;
    }
    return ReuseString(lastText, Length);
}

// Reads the value through GetData into a buffer one byte larger than the data. That extra byte is
// zeroed, so strlen stops even when the data fill every byte.
bool TStringField::readCopiedText() const {
    // copied through a stack buffer for short fields; the text ends at its first zero
    QVarLengthArray<char, 256> buf;
    const int dataSize = GetDataSize();
    buf.resize(dataSize + 1);
    buf[dataSize] = '\0';
    if (!GetData(buf.data())) return false;
    const int length = int(std::strlen(buf.constData()));
    // Same translation rule as readViewedText, applied to the copied bytes.
    if (transliterate && dataSet && !dataSetKeepsText() &&
        !(dataSetKeepsAscii() && isAscii(buf.constData(), length)))
        return readTranslatedText(buf.constData(), length, int(buf.size()));
    setText(buf.constData(), length);
    return true;
}

// Translates Length bytes with direction false, as both read paths pass (writeBytes passes true).
// The result becomes lastText up to its first zero.
bool TStringField::readTranslatedText(const char* Text, int Length, int Room) const {
    // Translate reads up to a zero: the text is copied first
    QVarLengthArray<char, 256> buf(qsizetype(Length) + 1);
    std::memcpy(buf.data(), Text, size_t(Length));
    buf[Length] = '\0';
    // one byte more than the translation may fill (twice the room), so that the text always
    // ends
    QVarLengthArray<char, 512> out(qsizetype(Room) * 2 + 2);
    // Zero-filled so the output ends wherever Translate stops writing.
    std::memset(out.data(), 0, size_t(out.size()));
    dataSet->Translate(buf.constData(), out.data(), false);
    setText(out.constData(), int(std::strlen(out.constData())));
    return true;
}

Variant TStringField::GetAsVariant() const {
    // A null value gives a Null Variant rather than an empty string.
    if (!readText()) return Null();
    return Variant(lastText);
}

QString TStringField::GetAsString() const {
    // A null value reads as an empty string.
    return readText() ? lastText : QString();
}

void TStringField::SetAsString(const QString& Value) {
    // Plain ASCII text, stored as it is: the dataset may take its characters straight into the
    // record (SetFieldText), checking them as it copies them, without the zero-ended copy and
    // the length taken again from it.
    if (dataSetTakesText() && !OnValidate) {
        const int count = int(std::min<qsizetype>(Value.size(), std::max(size, 0)));
        const char16_t* chars = reinterpret_cast<const char16_t*>(Value.constData());
        if (dataSet->SetFieldText(this, chars, count)) return;
    }
    writeBytes(Value);
}

// Builds the field's stored bytes from Value and writes them through WriteData, translating them
// when transliteration is on.
void TStringField::writeBytes(const QString& Value) {
    // Each character becomes one byte, so the first `size` characters give the stored bytes;
    // when those are plain ASCII they are their own Windows-1251 bytes. Short fields go
    // through stack buffers.
    const qsizetype limit = std::max(size, 0);
    const qsizetype count = std::min(Value.size(), limit);
    const char16_t* chars = reinterpret_cast<const char16_t*>(Value.constData());
    const qsizetype dataSize = GetDataSize() + 1;
    // Large enough both for the copied characters plus a zero and for the whole data size, which
    // the zero fill below reaches.
    QVarLengthArray<char, 256> bytes(std::max(count + 1, dataSize));
    qsizetype length = 0;
    qsizetype firstZero = -1;
    {
        // through a local pointer: the byte stores cannot then alias the array's own members
        char* out = bytes.data();
        while (length < count) {
            const char16_t c = chars[length];
            // The first character at or above 0x80 stops the copy, and the whole value is then
            // encoded instead.
            if (c >= 0x80) break;
            if (c == 0 && firstZero < 0) firstZero = length;
            out[length] = char(c);
            ++length;
        }
    }
    const bool ascii = length == count;
    if (!ascii) {
        // The whole value is encoded to Windows-1251 and clipped to the field size, replacing
        // whatever ASCII prefix was copied.
        const QByteArray encoded = ToCodePage(Value, 1251);
        length = std::min(encoded.size(), limit);
        if (length + 1 > bytes.size()) bytes.resize(length + 1);
        std::memcpy(bytes.data(), encoded.constData(), size_t(length));
    }
    // the value ends with zeros up to the field's data size
    std::memset(bytes.data() + length, 0, size_t(bytes.size() - length));
    // Without translation the bytes are stored as built, embedded zeros included.
    if (!transliterate || !dataSet) {
        WriteData(bytes.constData());
        return;
    }
    if (ascii && dataSetKeepsAscii()) {
        // what the copy would give: the text up to its first zero
        if (firstZero >= 0) {
            // For example "AB\0CD" is stored as "AB" followed by zeros.
            length = firstZero;
            std::memset(bytes.data() + length, 0, size_t(bytes.size() - length));
        }
        WriteData(bytes.constData());
        return;
    }
    // one byte more than the translation may fill, so that the text always ends
    QVarLengthArray<char, 256> out(std::max<qsizetype>(length * 2 + 1, dataSize) + 1);
    std::memset(out.data(), 0, size_t(out.size()));
    dataSet->Translate(bytes.constData(), out.data(), true);
    // The translated text is clipped to the field size and zero-filled up to the data size.
    length = std::min<qsizetype>(qsizetype(std::strlen(out.constData())), limit);
    std::memset(out.data() + length, 0, size_t(dataSize - length));
    WriteData(out.constData());
}

int TStringField::GetAsInteger() const {
    // The text is parsed by StrToInt, which decides what happens to non-numeric text.
    return StrToInt(GetAsString());
}

void TStringField::SetAsInteger(int Value) {
    SetAsString(IntToStr(Value));
}

double TStringField::GetAsFloat() const {
    return StrToFloat(GetAsString());
}

void TStringField::SetAsFloat(double Value) {
    SetAsString(FloatToStr(Value));
}

bool TStringField::GetAsBoolean() const {
    QString s = GetAsString();
    // True only when the first character is T, t, Y or y: "yes" gives true, while "1" and an empty
    // value give false.
    return !s.isEmpty() && QStringLiteral("TtYy").contains(s[0]);
}

void TStringField::SetAsBoolean(bool Value) {
    // Stored as "T" or "F", which GetAsBoolean reads back.
    SetAsString(Value ? QStringLiteral("T") : QStringLiteral("F"));
}

TDateTime TStringField::GetAsDateTime() const {
    return StrToDateTime(GetAsString());
}

void TStringField::SetAsDateTime(TDateTime Value) {
    SetAsString(DateTimeToStr(Value));
}

// ---- TWideStringField ---------------------------------------------------------------------------

TWideStringField::TWideStringField(TComponent* AOwner) : TStringField(AOwner) {
    // Wide strings hold UTF-16, so code-page translation is off.
    dataType = ftWideString;
    transliterate = false;
}

Variant TWideStringField::GetAsVariant() const {
    if (IsNull()) return Null();
    return Variant(GetAsString());
}

QString TWideStringField::GetAsString() const {
    // size + 1 UTF-16 units, the last forced to zero, so fromUtf16 always finds an end.
    std::vector<char16_t> buf(size_t(size + 1), 0);
    if (!GetData(buf.data())) return QString();
    buf.back() = 0;
    return QString::fromUtf16(buf.data());
}

void TWideStringField::SetAsString(const QString& Value) {
    std::vector<char16_t> buf(size_t(size + 1), 0);
    // Only the first size characters are kept, and the rest of the buffer stays zero.
    QString v = Value.left(size);
    std::memcpy(buf.data(), v.utf16(), size_t(v.size()) * 2);
    WriteData(buf.data());
}

TGuidField::TGuidField(TComponent* AOwner) : TStringField(AOwner) {
    dataType = ftGuid;
    size = 38;
}

// ---- numbers ------------------------------------------------------------------------------------

TNumericField::TNumericField(TComponent* AOwner) : TField(AOwner) {
    // Numbers are right-justified by default.
    alignment = taRightJustify;
}

void TNumericField::SetDisplayFormat(const QString& Value) {
    if (displayFormat != Value) {
        displayFormat = Value;
        PropertyChanged(false);
    }
}

void TNumericField::SetEditFormat(const QString& Value) {
    if (editFormat != Value) {
        editFormat = Value;
        PropertyChanged(false);
    }
}

// Digits and signs are accepted for every numeric type. Separators are accepted for float,
// currency and BCD. The exponent letter is accepted for float and currency only.
bool TNumericField::IsValidChar(QChar C) const {
    if (C.isDigit() || C == u'+' || C == u'-') return true;
    if (dataType == ftFloat || dataType == ftCurrency || dataType == ftBCD) {
        if (C == FormatSettings.DecimalSeparator || C == u'.') return true;
        if (dataType != ftBCD && (C == u'E' || C == u'e')) return true;
    }
    return false;
}

// Whole numbers with an optional sign and blanks around; false on anything else.
static bool parseInt64(const QString& Text, int64_t& Value) {
    QString t = Text.trimmed();
    if (t.startsWith(u'+')) t = t.mid(1);
    if (t.isEmpty()) return false;
    for (int i = 0; i < t.size(); ++i)
        if (!(t[i].isDigit() || (i == 0 && t[i] == u'-'))) return false;
    bool ok = false;
    qlonglong v = t.toLongLong(&ok);
    if (!ok) return false;
    Value = v;
    return true;
}

TIntegerField::TIntegerField(TComponent* AOwner) : TNumericField(AOwner) {
    dataType = ftInteger;
}

// Reads up to 8 bytes into a zeroed buffer and widens them by type. Smallint is sign-extended and
// Word zero-extended, so two bytes FF FF read as -1 and 65535 respectively. Integer and AutoInc
// take the default 4-byte case.
bool TIntegerField::GetValue(int64_t& Value) const {
    char buf[8] = {};
    if (!GetData(buf)) return false;
    switch (dataType) {
    case ftSmallint: {
        int16_t v;
        std::memcpy(&v, buf, 2);
        Value = v;
        break;
    }
    case ftWord: {
        uint16_t v;
        std::memcpy(&v, buf, 2);
        Value = v;
        break;
    }
    case ftLargeint: {
        int64_t v;
        std::memcpy(&v, buf, 8);
        Value = v;
        break;
    }
    default: {
        int32_t v;
        std::memcpy(&v, buf, 4);
        Value = v;
        break;
    }
    }
    return true;
}

// A field range replaces the type's range only when minValue or maxValue is non-zero; both zero
// means the type's own limits.
void TIntegerField::CheckRange(int64_t Value) const {
    int64_t lo = RangeMin(), hi = RangeMax();
    if (minValue != 0 || maxValue != 0) {
        lo = minValue;
        hi = maxValue;
    }
    if (Value < lo || Value > hi)
        DatabaseErrorFmt(QString::fromUtf8(SFieldRangeError),
                         {IntToStr(Value), GetDisplayName(), IntToStr(lo), IntToStr(hi)});
}

void TIntegerField::StoreInteger(int64_t Value) {
    // The range is checked before the narrowing casts below.
    CheckRange(Value);
    char buf[8] = {};
    switch (dataType) {
    case ftSmallint: {
        int16_t v = int16_t(Value);
        std::memcpy(buf, &v, 2);
        break;
    }
    case ftWord: {
        uint16_t v = uint16_t(Value);
        std::memcpy(buf, &v, 2);
        break;
    }
    case ftLargeint:
        std::memcpy(buf, &Value, 8);
        break;
    default: {
        int32_t v = int32_t(Value);
        std::memcpy(buf, &v, 4);
        break;
    }
    }
    WriteData(buf);
}

Variant TIntegerField::GetAsVariant() const {
    int64_t v;
    if (!GetValue(v)) return Null();
    return Variant(static_cast<long long>(v));
}

void TIntegerField::SetAsVariant(const Variant& Value) {
    // A string Variant is parsed; any other kind goes through AsInteger to SetAsLargeInt.
    if (VarIsClear(Value))
        Clear();
    else if (VarIsStr(Value))
        SetAsString(Value.AsString());
    else
        SetAsLargeInt(Value.AsInteger());
}

QString TIntegerField::GetAsString() const {
    int64_t v;
    if (!GetValue(v)) return QString();
    // the digits backwards, then the sign, as IntToStr writes them
    char16_t buf[24];
    char16_t* p = buf + 24;
    // The magnitude is taken in unsigned arithmetic, so the lowest 64-bit value is handled.
    // Example: -205 gives 205 and is written '5', '0', '2', '-', reading "-205". Twenty digits and
    // a sign fit in 24.
    uint64_t mag = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    do {
        *--p = char16_t(u'0' + mag % 10);
        mag /= 10;
    } while (mag != 0);
    if (v < 0) *--p = u'-';
    return keepText(p, buf + 24 - p);
}

void TIntegerField::SetAsString(const QString& Value) {
    // Blank text nulls the field; malformed text raises EConvertError.
    if (Value.trimmed().isEmpty()) {
        Clear();
        return;
    }
    int64_t v;
    if (!parseInt64(Value, v))
        throw EConvertError(
            Format(QString::fromUtf8(SInvalidIntegerValue), {Value, GetDisplayName()}));
    StoreInteger(v);
}

int TIntegerField::GetAsInteger() const {
    int64_t v;
    // A null value reads as 0; a 64-bit value is cut to int.
    return GetValue(v) ? int(v) : 0;
}

void TIntegerField::SetAsInteger(int Value) {
    StoreInteger(Value);
}

int64_t TIntegerField::GetAsLargeInt() const {
    int64_t v;
    return GetValue(v) ? v : 0;
}

void TIntegerField::SetAsLargeInt(int64_t Value) {
    StoreInteger(Value);
}

double TIntegerField::GetAsFloat() const {
    int64_t v;
    return GetValue(v) ? double(v) : 0.0;
}

void TIntegerField::SetAsFloat(double Value) {
    // Rounds in the current rounding mode, which by default sends halves to even, so 2.5 gives 2.
    // The ±9.2e18 bound keeps the cast defined, and NaN fails both comparisons and raises.
    double r = std::nearbyint(Value);
    if (!(r >= -9.2e18 && r <= 9.2e18))
        DatabaseErrorFmt(
            QString::fromUtf8(SFieldRangeError),
            {FloatToStr(Value), GetDisplayName(), IntToStr(RangeMin()), IntToStr(RangeMax())});
    StoreInteger(int64_t(r));
}

bool TIntegerField::GetAsBoolean() const {
    return GetAsLargeInt() != 0;
}

void TIntegerField::GetTextValue(QString& Text, bool DisplayText) const {
    int64_t v;
    if (!GetValue(v)) {
        Text.clear();
        return;
    }
    // Display text, or edit text with no edit format, uses displayFormat. With no format at all
    // the number is written with IntToStr.
    QString fmt = (DisplayText || editFormat.isEmpty()) ? displayFormat : editFormat;
    Text = fmt.isEmpty() ? IntToStr(v) : FormatFloat(fmt, double(v));
}

TSmallintField::TSmallintField(TComponent* AOwner) : TIntegerField(AOwner) {
    dataType = ftSmallint;
}

TWordField::TWordField(TComponent* AOwner) : TIntegerField(AOwner) {
    dataType = ftWord;
}

TAutoIncField::TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner) {
    dataType = ftAutoInc;
}

TLargeintField::TLargeintField(TComponent* AOwner) : TIntegerField(AOwner) {
    dataType = ftLargeint;
}

int TLargeintField::GetAsInteger() const {
    int64_t v = GetAsLargeInt();
    // A 64-bit value outside the int range raises instead of being cut.
    if (v < INT32_MIN || v > INT32_MAX)
        DatabaseErrorFmt(QString::fromUtf8(SFieldRangeError),
                         {IntToStr(v), GetDisplayName(), IntToStr(INT32_MIN), IntToStr(INT32_MAX)});
    return int(v);
}

// ---- TFloatField --------------------------------------------------------------------------------

TFloatField::TFloatField(TComponent* AOwner) : TNumericField(AOwner) {
    dataType = ftFloat;
}

void TFloatField::SetCurrency(bool Value) {
    if (currency != Value) {
        currency = Value;
        PropertyChanged(false);
    }
}

void TFloatField::SetPrecision(int Value) {
    // Clamped before comparing, so 20 stores 15 and 1 stores 2.
    Value = std::clamp(Value, 2, 15);
    if (precision != Value) {
        precision = Value;
        PropertyChanged(false);
    }
}

bool TFloatField::GetValue(double& Value) const {
    // The field data are read straight into a double.
    return GetData(&Value);
}

Variant TFloatField::GetAsVariant() const {
    double v;
    if (!GetValue(v)) return Null();
    return Variant(v);
}

void TFloatField::SetAsVariant(const Variant& Value) {
    if (VarIsClear(Value))
        Clear();
    else if (VarIsStr(Value))
        SetAsString(Value.AsString());
    else
        SetAsFloat(Value.AsDouble());
}

QString TFloatField::GetAsString() const {
    double v;
    return GetValue(v) ? FloatToStr(v) : QString();
}

void TFloatField::SetAsString(const QString& Value) {
    if (Value.trimmed().isEmpty()) {
        Clear();
        return;
    }
    double v;
    // Trimmed text is parsed; bad text raises EConvertError, and the result goes through
    // SetAsFloat's range check.
    if (!TryStrToFloat(Value.trimmed(), v))
        throw EConvertError(
            Format(QString::fromUtf8(SInvalidFloatValue), {Value, GetDisplayName()}));
    SetAsFloat(v);
}

int TFloatField::GetAsInteger() const {
    double v;
    // Rounded in the current rounding mode; a null value gives 0.
    return GetValue(v) ? int(std::nearbyint(v)) : 0;
}

double TFloatField::GetAsFloat() const {
    double v;
    return GetValue(v) ? v : 0.0;
}

void TFloatField::SetAsFloat(double Value) {
    // As for integers, a range is in force only when minValue or maxValue is non-zero.
    if ((minValue != 0 || maxValue != 0) && (Value < minValue || Value > maxValue))
        DatabaseErrorFmt(
            QString::fromUtf8(SFieldRangeError),
            {FloatToStr(Value), GetDisplayName(), FloatToStr(minValue), FloatToStr(maxValue)});
    WriteData(&Value);
}

void TFloatField::GetTextValue(QString& Text, bool DisplayText) const {
    double v;
    if (!GetValue(v)) {
        Text.clear();
        return;
    }
    // Same format choice as integers. Without a format, currency fields use CurrencyDecimals, with
    // currency form for display and fixed form for editing.
    QString fmt = (DisplayText || editFormat.isEmpty()) ? displayFormat : editFormat;
    if (!fmt.isEmpty()) {
        Text = FormatFloat(fmt, v);
        return;
    }
    if (currency)
        Text = FloatToStrF(v, DisplayText ? ffCurrency : ffFixed, precision,
                           FormatSettings.CurrencyDecimals);
    else
        Text = FloatToStrF(v, ffGeneral, precision, 0);
}

TCurrencyField::TCurrencyField(TComponent* AOwner) : TFloatField(AOwner) {
    dataType = ftCurrency;
    // A float field whose currency flag starts on.
    currency = true;
}

// ---- TBCDField ----------------------------------------------------------------------------------

static int64_t pow10i(int n) {
    // Callers use exponents up to 18, whose power fits in 64 bits.
    int64_t r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

// The value is held as a 64-bit integer times 10^size, so with size 2 the number 12.34 is stored
// as 1234. Here size counts decimals (4 by default) and precision counts digits (18).
TBCDField::TBCDField(TComponent* AOwner) : TNumericField(AOwner) {
    dataType = ftBCD;
    size = 4;
    precision = 18;
}

void TBCDField::SetSize(int Value) {
    // Decimals are kept between 0 and 18.
    TField::SetSize(std::clamp(Value, 0, 18));
}

void TBCDField::SetPrecision(int Value) {
    if (dataSet) dataSet->CheckInactive();
    // Zero or a negative value means 18 digits.
    precision = Value <= 0 ? 18 : std::clamp(Value, 1, 18);
}

void TBCDField::SetCurrency(bool Value) {
    if (currency != Value) {
        currency = Value;
        PropertyChanged(false);
    }
}

bool TBCDField::GetScaled(int64_t& Value) const {
    // The field data are the scaled integer itself.
    return GetData(&Value);
}

void TBCDField::StoreScaled(int64_t Value, const QString& Source) {
    // Below 18 digits the scaled magnitude must stay under 10^p. With precision 5 and size 2,
    // 99999 (999.99) is stored and 100000 raises. Source only fills the error message.
    int p = std::max(precision, size);
    if (p < 18) {
        int64_t limit = pow10i(p);
        if (Value >= limit || Value <= -limit)
            throw EConvertError(
                Format(QString::fromUtf8(SInvalidBcdValue), {Source, GetDisplayName()}));
    }
    WriteData(&Value);
}

void TBCDField::SetScaled(int64_t Value) {
    // The message text is rebuilt from the scaled value.
    StoreScaled(Value, ScaledToText(Value, size, FormatSettings.DecimalSeparator));
}

QString TBCDField::ScaledToText(int64_t Value, int Scale, QChar Separator) {
    // Room for Scale fraction digits plus up to 20 whole digits, a separator and a sign;
    // scaledChars writes back from the buffer's end.
    QVarLengthArray<char16_t, 64> buf(std::max(Scale, 0) + 24);
    const int n = scaledChars(Value, Scale, Separator, buf.data() + buf.size());
    return QString(reinterpret_cast<const QChar*>(buf.constData() + buf.size() - n), n);
}

// Writes the text of Value / 10^Scale backwards, ending just before End, and returns the character
// count. Example: -1230 with Scale 3 skips the trailing 0, writes "23", the separator, "1" and the
// sign, giving "-1.23". A value of 500 with Scale 2 gives "5".
int TBCDField::scaledChars(int64_t Value, int Scale, QChar Separator, char16_t* End) {
    // written backwards: the fraction without its trailing zeros, the point when a fraction is
    // left, the whole part (at least "0"), the sign
    char16_t* buf = End;
    int n = 0;
    uint64_t mag = Value < 0 ? uint64_t(0) - uint64_t(Value) : uint64_t(Value);
    bool fraction = false;
    for (int i = 0; i < Scale; ++i, mag /= 10) {
        const int digit = int(mag % 10);
        if (fraction || digit != 0) {
            buf[--n] = char16_t(u'0' + digit);
            fraction = true;
        }
    }
    if (fraction) buf[--n] = Separator.unicode();
    do {
        buf[--n] = char16_t(u'0' + mag % 10);
        mag /= 10;
    } while (mag != 0);
    if (Value < 0) buf[--n] = u'-';
    return -n;
}

// Exact decimal text to a value times 10^Scale, rounding extra decimals half away from zero.
static bool parseDecimal(const QString& Text, int Scale, int64_t& Out) {
    QString t = Text.trimmed();
    bool neg = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        neg = t[0] == u'-';
        t = t.mid(1);
    }
    if (t.isEmpty()) return false;
    QString intPart, fracPart;
    bool seenSep = false;
    for (QChar c : t) {
        if (c.isDigit()) {
            (seenSep ? fracPart : intPart) += c;
        } else if ((c == u',' || c == u'.' || c == FormatSettings.DecimalSeparator) && !seenSep) {
            seenSep = true;
        } else {
            return false;
        }
    }
    if (intPart.isEmpty() && fracPart.isEmpty()) return false;
    while (intPart.size() > 1 && intPart.startsWith(u'0'))
        intPart = intPart.mid(1);
    if (intPart.size() > 18) return false;
    bool roundUp = fracPart.size() > Scale && fracPart[Scale] >= u'5';
    fracPart = fracPart.left(Scale);
    fracPart += QString(Scale - fracPart.size(), u'0');
    QString all = (intPart.isEmpty() ? QStringLiteral("0") : intPart) + fracPart;
    // Nineteen digits at most, and a magnitude below INT64_MAX so the round-up cannot overflow.
    if (all.size() > 19) return false;
    bool ok = false;
    qulonglong mag = all.toULongLong(&ok);
    if (!ok || mag > qulonglong(INT64_MAX) - 1) return false;
    if (roundUp) ++mag;
    Out = neg ? -int64_t(mag) : int64_t(mag);
    return true;
}

Variant TBCDField::GetAsVariant() const {
    int64_t v;
    if (!GetScaled(v)) return Null();
    // Up to four decimals become a currency Variant, whose raw value has four decimals. With size
    // 2, 1234 becomes 123400, that is 12.3400. More decimals give a double.
    if (size <= 4) return Variant::FromCurrencyRaw(v * pow10i(4 - size));
    return Variant(double(v) / double(pow10i(size)));
}

void TBCDField::SetAsVariant(const Variant& Value) {
    if (VarIsClear(Value)) {
        Clear();
    } else if (VarIsStr(Value)) {
        SetAsString(Value.AsString());
    } else if (VarType(Value) == varCurrency) {
        int64_t raw = Value.AsCurrencyRaw();
        if (size >= 4) {
            // Currency has four decimals, so more decimals only multiply.
            SetScaled(raw * pow10i(size - 4));
        } else {
            // Fewer decimals divide and round half away from zero. With size 2, 123456 (12.3456)
            // gives q 1234 and r 56. Since 112 is at least 100, the result is 1235, and -123456
            // likewise gives -1235.
            int64_t d = pow10i(4 - size);
            int64_t q = raw / d, r = raw % d;
            if (2 * std::llabs(r) >= d) q += raw < 0 ? -1 : 1;
            SetScaled(q);
        }
    } else if (VarType(Value) == varInteger) {
        // Integers go through text so that no floating-point step is involved.
        SetAsString(QString::number(static_cast<long long>(Value.AsInteger())));
    } else {
        SetAsFloat(Value.AsDouble());
    }
}

QString TBCDField::GetAsString() const {
    int64_t v;
    if (!GetScaled(v)) return QString();
    // Beyond 40 decimals the 64-character stack buffer may be too small, so the heap-backed
    // ScaledToText is used.
    if (size > 40) return ScaledToText(v, size, FormatSettings.DecimalSeparator);
    char16_t buf[64];
    const int n = scaledChars(v, size, FormatSettings.DecimalSeparator, buf + 64);
    return keepText(buf + 64 - n, n);
}

void TBCDField::SetAsString(const QString& Value) {
    if (Value.trimmed().isEmpty()) {
        Clear();
        return;
    }
    int64_t v;
    if (!parseDecimal(Value, size, v))
        throw EConvertError(Format(QString::fromUtf8(SInvalidBcdValue), {Value, GetDisplayName()}));
    StoreScaled(v, Value);
}

int TBCDField::GetAsInteger() const {
    return int(std::nearbyint(GetAsFloat()));
}

void TBCDField::SetAsInteger(int Value) {
    SetAsString(QString::number(Value));
}

double TBCDField::GetAsFloat() const {
    int64_t v;
    if (!GetScaled(v)) return 0.0;
    return double(v) / double(pow10i(size));
}

void TBCDField::SetAsFloat(double Value) {
    if (!std::isfinite(Value))
        throw EConvertError(
            Format(QString::fromUtf8(SInvalidBcdValue), {FloatToStr(Value), GetDisplayName()}));
    // 15 significant digits first, so 1.005 is taken as written rather than as its binary
    // neighbour 1.00499999...
    QString text = QString::number(Value, 'g', 15);
    // parseDecimal accepts no exponent, so an exponent form such as "1e-05" is rewritten in fixed
    // notation. The one extra decimal decides the rounding.
    if (text.contains(u'e')) {
        text = QString::number(Value, 'f', size + 1);
    }
    int64_t v;
    if (!parseDecimal(text, size, v))
        throw EConvertError(Format(QString::fromUtf8(SInvalidBcdValue), {text, GetDisplayName()}));
    StoreScaled(v, text);
}

void TBCDField::GetTextValue(QString& Text, bool DisplayText) const {
    int64_t v;
    if (!GetScaled(v)) {
        Text.clear();
        return;
    }
    // The format choice matches the other numeric fields. Currency uses 18 digits; otherwise the
    // exact scaled text is shown.
    QString fmt = (DisplayText || editFormat.isEmpty()) ? displayFormat : editFormat;
    double d = double(v) / double(pow10i(size));
    if (!fmt.isEmpty())
        Text = FormatFloat(fmt, d);
    else if (currency)
        Text =
            FloatToStrF(d, DisplayText ? ffCurrency : ffFixed, 18, FormatSettings.CurrencyDecimals);
    else
        Text = ScaledToText(v, size, FormatSettings.DecimalSeparator);
}

// ---- TBooleanField ------------------------------------------------------------------------------

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner) {
    dataType = ftBoolean;
}

void TBooleanField::SetDisplayValues(const QString& Value) {
    displayValues = Value;
    // "Yes;No" gives true text "Yes" and false text "No". Without a semicolon the whole value is
    // the true text and the false text is empty.
    int p = Value.indexOf(u';');
    if (p < 0) {
        trueText = Value;
        falseText.clear();
    } else {
        trueText = Value.left(p);
        falseText = Value.mid(p + 1);
    }
    PropertyChanged(false);
}

Variant TBooleanField::GetAsVariant() const {
    int16_t v;
    // Stored as 16 bits; any non-zero value is true.
    if (!GetData(&v)) return Null();
    return Variant(v != 0);
}

void TBooleanField::SetAsVariant(const Variant& Value) {
    if (VarIsClear(Value))
        Clear();
    else if (VarIsStr(Value))
        SetAsString(Value.AsString());
    else
        SetAsBoolean(Value.AsBoolean());
}

bool TBooleanField::GetAsBoolean() const {
    int16_t v;
    return GetData(&v) && v != 0;
}

void TBooleanField::SetAsBoolean(bool Value) {
    int16_t v = Value ? 1 : 0;
    WriteData(&v);
}

QString TBooleanField::GetAsString() const {
    int16_t v;
    if (!GetData(&v)) return QString();
    return v ? trueText : falseText;
}

void TBooleanField::SetAsString(const QString& Value) {
    QString t = Value.trimmed();
    if (t.isEmpty()) {
        Clear();
        return;
    }
    // Case-insensitive prefix match against the start of each text of the same length. With
    // "True;False", "f" gives false and "TR" gives true, but "Truest" and "Yes" raise. The false
    // text is tried first, so it wins when both start alike.
    auto matches = [&](const QString& text) {
        return !text.isEmpty() && AnsiCompareText(t, text.left(t.size())) == 0;
    };
    if (matches(falseText))
        SetAsBoolean(false);
    else if (matches(trueText))
        SetAsBoolean(true);
    else
        throw EConvertError(
            Format(QString::fromUtf8(SInvalidBoolValue), {Value, GetDisplayName()}));
}

void TBooleanField::GetTextValue(QString& Text, bool) const {
    // Display and edit text are the same string.
    Text = GetAsString();
}

// ---- dates --------------------------------------------------------------------------------------

TDateTimeField::TDateTimeField(TComponent* AOwner) : TField(AOwner) {
    dataType = ftDateTime;
}

TDateField::TDateField(TComponent* AOwner) : TDateTimeField(AOwner) {
    dataType = ftDate;
}

TTimeField::TTimeField(TComponent* AOwner) : TDateTimeField(AOwner) {
    dataType = ftTime;
}

void TDateTimeField::SetDisplayFormat(const QString& Value) {
    if (displayFormat != Value) {
        displayFormat = Value;
        PropertyChanged(false);
    }
}

bool TDateTimeField::GetValue(TDateTime& Value) const {
    // The field data are read straight into a TDateTime.
    return GetData(&Value);
}

Variant TDateTimeField::GetAsVariant() const {
    TDateTime v;
    if (!GetValue(v)) return Null();
    return Variant::FromDate(v);
}

void TDateTimeField::SetAsVariant(const Variant& Value) {
    if (VarIsClear(Value))
        Clear();
    else if (VarIsStr(Value))
        SetAsString(Value.AsString());
    else
        SetAsDateTime(Value.AsDate());
}

TDateTime TDateTimeField::GetAsDateTime() const {
    TDateTime v;
    // A null value reads as 0.0.
    return GetValue(v) ? v : 0.0;
}

void TDateTimeField::SetAsDateTime(TDateTime Value) {
    TDateTime v = Value;
    // Date fields keep only the date part and time fields only the time part before storing.
    if (dataType == ftDate)
        v = DateOf(Value);
    else if (dataType == ftTime)
        v = TimeOf(Value);
    WriteData(&v);
}

QString TDateTimeField::GetAsString() const {
    // GetTextValue's edit text, written into the field's own string and handed out
    TDateTime v;
    if (!GetValue(v)) return QString();
    // The same edit format GetTextValue uses.
    FormatDateTimeTo(lastText, textFormat(false), v);
    return lastText;
}

// Blank text nulls the field. Otherwise the parser follows the field's kind: date, time, or both.
void TDateTimeField::SetAsString(const QString& Value) {
    QString t = Value.trimmed();
    if (t.isEmpty()) {
        Clear();
        return;
    }
    switch (dataType) {
    case ftDate:
        SetAsDateTime(StrToDate(t));
        break;
    case ftTime:
        SetAsDateTime(StrToTime(t));
        break;
    default:
        SetAsDateTime(StrToDateTime(t));
        break;
    }
}

void TDateTimeField::GetTextValue(QString& Text, bool DisplayText) const {
    TDateTime v;
    if (!GetValue(v)) {
        Text.clear();
        return;
    }
    // the text goes through the field's own string (see lastText); a caller's string that still
    // shares it lets go first
    Text = QString();
    FormatDateTimeTo(lastText, textFormat(DisplayText), v);
    Text = lastText;
}

// Returns a reference to a string that lives on: the field's display format, a global format
// setting, or a static empty string. A date-time field without a display format passes that empty
// format to FormatDateTimeTo.
const QString& TDateTimeField::textFormat(bool DisplayText) const {
    // the format is read where it is kept: no copy of it for every value
    static const QString None;
    if (DisplayText && !displayFormat.isEmpty()) return displayFormat;
    if (dataType == ftDate) return FormatSettings.ShortDateFormat;
    if (dataType == ftTime) return FormatSettings.LongTimeFormat;
    return None;
}

// ---- bytes --------------------------------------------------------------------------------------

TBinaryField::TBinaryField(TComponent* AOwner) : TField(AOwner) {}

QByteArray TBinaryField::GetAsBytes() const {
    // Buffer of the full data size; a null value gives an empty array.
    QByteArray b(GetDataSize(), '\0');
    if (!GetData(b.data())) return QByteArray();
    return b;
}

void TBinaryField::SetAsBytes(const QByteArray& Value) {
    QByteArray b(GetDataSize(), '\0');
    // Shorter input is padded with zeros and longer input is cut to the data size.
    std::memcpy(b.data(), Value.constData(), size_t(std::min(Value.size(), b.size())));
    WriteData(b.constData());
}

Variant TBinaryField::GetAsVariant() const {
    if (IsNull()) return Null();
    // Latin-1 maps each byte to one character, so the bytes survive the trip through text.
    return Variant(QString::fromLatin1(GetAsBytes()));
}

void TBinaryField::SetAsVariant(const Variant& Value) {
    if (VarIsClear(Value))
        Clear();
    else
        SetAsString(Value.AsString());
}

QString TBinaryField::GetAsString() const {
    return QString::fromLatin1(GetAsBytes());
}

void TBinaryField::SetAsString(const QString& Value) {
    // Converted back to bytes with toLatin1, one byte per character.
    SetAsBytes(Value.toLatin1());
}

TBytesField::TBytesField(TComponent* AOwner) : TBinaryField(AOwner) {
    dataType = ftBytes;
    // Fixed bytes, 16 by default.
    size = 16;
}

TVarBytesField::TVarBytesField(TComponent* AOwner) : TBinaryField(AOwner) {
    dataType = ftVarBytes;
    size = 16;
}

// The data start with a 16-bit length followed by the bytes. A stored length of 5 gives the 5
// bytes from offset 2, and a length beyond size is cut to size.
QByteArray TVarBytesField::GetAsBytes() const {
    QByteArray b(GetDataSize(), '\0');
    if (!GetData(b.data())) return QByteArray();
    uint16_t n;
    std::memcpy(&n, b.constData(), 2);
    return b.mid(2, std::min<int>(n, size));
}

void TVarBytesField::SetAsBytes(const QByteArray& Value) {
    QByteArray b(GetDataSize(), '\0');
    // The length prefix never exceeds size, and the bytes after the copied ones stay zero.
    uint16_t n = uint16_t(std::min<qsizetype>(Value.size(), size));
    std::memcpy(b.data(), &n, 2);
    std::memcpy(b.data() + 2, Value.constData(), n);
    WriteData(b.constData());
}

// ---- blobs --------------------------------------------------------------------------------------

TBlobField::TBlobField(TComponent* AOwner) : TField(AOwner) {
    dataType = ftBlob;
    blob = true;
}

TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner) {
    dataType = ftMemo;
    transliterate = true;
}

TGraphicField::TGraphicField(TComponent* AOwner) : TBlobField(AOwner) {
    dataType = ftGraphic;
}

// Reads the whole content through a blob stream. Without a dataset it raises. A null value, or a
// dataset that gives no stream, reads as empty.
QByteArray TBlobField::GetAsBytes() const {
    if (!dataSet) DatabaseErrorFmt(QString::fromUtf8(SDataSetMissing), {GetDisplayName()});
    if (IsNull()) return QByteArray();
    std::unique_ptr<TBlobStream> s =
        dataSet->CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
    if (!s) return QByteArray();
    return s->GetBytes();
}

void TBlobField::SetAsBytes(const QByteArray& Value) {
    // Checked first, so a blob is written only in an editing state, like any other field.
    CheckCanModify();
    std::unique_ptr<TBlobStream> s = dataSet->CreateBlobStream(this, bmWrite);
    if (!s) return;
    s->SetBytes(Value);
    s->Commit();
    // Marked modified only after the stream has committed; without a stream nothing is written or
    // marked.
    modified = true;
}

int TBlobField::GetBlobSize() const {
    // The whole content is read just to measure it.
    return int(GetAsBytes().size());
}

Variant TBlobField::GetAsVariant() const {
    if (IsNull()) return Null();
    return Variant(GetAsString());
}

void TBlobField::SetAsVariant(const Variant& Value) {
    if (VarIsClear(Value))
        Clear();
    else
        SetAsString(Value.AsString());
}

QString TBlobField::GetAsString() const {
    QByteArray b = GetAsBytes();
    // Memo kinds decode Windows-1251; other blobs map byte for byte through Latin-1.
    if (dataType == ftMemo || dataType == ftFmtMemo || dataType == ftOraClob)
        return FromCodePage(b, 1251);
    return QString::fromLatin1(b);
}

void TBlobField::SetAsString(const QString& Value) {
    if (dataType == ftMemo || dataType == ftFmtMemo || dataType == ftOraClob)
        SetAsBytes(ToCodePage(Value, 1251));
    else
        SetAsBytes(Value.toLatin1());
}

void TBlobField::Clear() {
    // TBlobField's Clear empties the content through the blob stream rather than writing a null
    // buffer through WriteData.
    SetAsBytes(QByteArray());
}

void TBlobField::LoadFromStream(TStream* Stream) {
    // The stream is read from its start, whatever its position.
    Stream->Seek(0, soBeginning);
    SetAsBytes(Stream->ReadAll());
}

void TBlobField::SaveToStream(TStream* Stream) const {
    QByteArray b = GetAsBytes();
    // Empty content writes nothing to the stream.
    if (!b.isEmpty()) Stream->WriteBuffer(b.constData(), b.size());
}

void TBlobField::LoadFromFile(const QString& FileName) {
    // The file is opened for reading while others are denied writing.
    TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&f);
}

void TBlobField::SaveToFile(const QString& FileName) const {
    TFileStream f(FileName, fmCreate);
    SaveToStream(&f);
}

// Another blob copies its bytes, and a string list gives its text. Any other source goes to
// TField::Assign.
void TBlobField::Assign(TPersistent* Source) {
    if (auto* b = dynamic_cast<TBlobField*>(Source)) {
        SetAsBytes(b->GetAsBytes());
        return;
    }
    if (auto* s = dynamic_cast<TStrings*>(Source)) {
        SetAsString(s->GetText());
        return;
    }
    TField::Assign(Source);
}

void TBlobField::AssignTo(TPersistent* Dest) {
    // A string list receives the text; other targets go to TField::AssignTo.
    if (auto* s = dynamic_cast<TStrings*>(Dest)) {
        s->SetText(GetAsString());
        return;
    }
    TField::AssignTo(Dest);
}

void TBlobField::GetTextValue(QString& Text, bool) const {
    QString name;
    switch (dataType) {
    case ftMemo:
        name = QStringLiteral("Memo");
        break;
    case ftFmtMemo:
        name = QStringLiteral("FmtMemo");
        break;
    case ftGraphic:
        name = QStringLiteral("Graphic");
        break;
    case ftParadoxOle:
    case ftDBaseOle:
        name = QStringLiteral("Ole");
        break;
    default:
        name = QStringLiteral("Blob");
        break;
    }
    // The kind is shown in capitals when a value is present, so a null memo shows "(Memo)" and a
    // filled one "(MEMO)".
    if (!IsNull()) name = name.toUpper();
    Text = QStringLiteral("(") + name + QStringLiteral(")");
}

// ---- field classes ------------------------------------------------------------------------------

TFieldFactory FieldClassFor(TFieldType Type) {
    // Each factory creates the field class for a data type. Fixed-width text is a string field
    // with SetFixedChar. Memo and other blob kinds record their exact type through SetBlobType.
    // Types without a class get an empty factory.
    switch (Type) {
    case ftString:
        return [](TComponent* o) -> TField* { return new TStringField(o); };
    case ftFixedChar:
        return [](TComponent* o) -> TField* {
            auto* f = new TStringField(o);
            f->SetFixedChar(true);
            return f;
        };
    case ftWideString:
        return [](TComponent* o) -> TField* { return new TWideStringField(o); };
    case ftGuid:
        return [](TComponent* o) -> TField* { return new TGuidField(o); };
    case ftSmallint:
        return [](TComponent* o) -> TField* { return new TSmallintField(o); };
    case ftInteger:
        return [](TComponent* o) -> TField* { return new TIntegerField(o); };
    case ftWord:
        return [](TComponent* o) -> TField* { return new TWordField(o); };
    case ftAutoInc:
        return [](TComponent* o) -> TField* { return new TAutoIncField(o); };
    case ftLargeint:
        return [](TComponent* o) -> TField* { return new TLargeintField(o); };
    case ftBoolean:
        return [](TComponent* o) -> TField* { return new TBooleanField(o); };
    case ftFloat:
        return [](TComponent* o) -> TField* { return new TFloatField(o); };
    case ftCurrency:
        return [](TComponent* o) -> TField* { return new TCurrencyField(o); };
    case ftBCD:
        return [](TComponent* o) -> TField* { return new TBCDField(o); };
    case ftDate:
        return [](TComponent* o) -> TField* { return new TDateField(o); };
    case ftTime:
        return [](TComponent* o) -> TField* { return new TTimeField(o); };
    case ftDateTime:
        return [](TComponent* o) -> TField* { return new TDateTimeField(o); };
    case ftBytes:
        return [](TComponent* o) -> TField* { return new TBytesField(o); };
    case ftVarBytes:
        return [](TComponent* o) -> TField* { return new TVarBytesField(o); };
    case ftMemo:
    case ftFmtMemo:
    case ftOraClob:
        return [Type](TComponent* o) -> TField* {
            auto* f = new TMemoField(o);
            f->SetBlobType(Type);
            return f;
        };
    case ftGraphic:
        return [](TComponent* o) -> TField* { return new TGraphicField(o); };
    case ftBlob:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
        return [Type](TComponent* o) -> TField* {
            auto* f = new TBlobField(o);
            f->SetBlobType(Type);
            return f;
        };
    default:
        return {};
    }
}

TField* CreateFieldOfType(TFieldType Type, TComponent* AOwner, const QString& Name, int Size) {
    TFieldFactory make = FieldClassFor(Type);
    // An empty factory means the type has no field class.
    if (!make) DatabaseErrorFmt(QStringLiteral("Field '%s' is of an unknown type"), {Name});
    TField* f = make(AOwner);
    f->SetFieldName(Name);
    // The size is set only when it is positive, except for BCD. A BCD size of 0 therefore means no
    // decimals instead of the default 4.
    if (Size > 0 || Type == ftBCD) f->SetSize(Size);
    return f;
}

// ---- TFields ------------------------------------------------------------------------------------

TField* TFields::GetField(int Index) const {
    // An index outside 0..Count()-1 raises before the list is touched.
    if (Index < 0 || Index >= Count()) DatabaseError(QString::fromUtf8(SFieldIndexError), dataSet);
    return list[size_t(Index)];
}

int TFields::IndexOf(TField* Field) const {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == Field) return int(i);
    return -1;
}

// The uppercase name index is rebuilt only when it has been marked stale. Before it, recent is
// checked: 32 slots, each remembering one exact spelling. The slot comes from the name's length
// and its first and last characters. "ID" gives (14 + 73*3 + 68) & 31 = 13, and an empty name uses
// slot 0.
TField* TFields::FindField(const QString& FieldName) const {
    if (!byNameValid) {
        byName.clear();
        byName.reserve(qsizetype(list.size()));
        for (TField* f : list)
            byName.insert(AnsiUpperCase(f->fieldName), f);
        byNameValid = true;
        // A rebuilt index may have changed which field a name means, so the remembered spellings
        // are dropped.
        recent.fill({});
    }
    const qsizetype n = FieldName.size();
    const QChar* c = FieldName.constData();
    TRecentName& r =
        recent[size_t(n > 0 ? (n * 7 + c[0].unicode() * 3 + c[n - 1].unicode()) & 31 : 0)];
    // A slot hit needs the exact spelling, so "id" and "ID" are remembered separately even though
    // both name one field.
    if (r.Field && r.Name == FieldName) return r.Field;
    TField* f = byName.value(AnsiUpperCase(FieldName), nullptr);
    // Only found names are remembered, so a missing name is looked up in the index each time.
    if (f) r = {FieldName, f};
    return f;
}

// The old key is removed only when it still points to this field, since another field may own it.
// The new key is added only if the index is built.
void TFields::Renamed(TField* Field, const QString& OldName) {
    TDataSet::NoteShapeChange();
    recent.fill({});
    if (!byNameValid) return;
    auto it = byName.find(AnsiUpperCase(OldName));
    if (it != byName.end() && it.value() == Field) byName.erase(it);
    byName.insert(AnsiUpperCase(Field->fieldName), Field);
}

TField* TFields::FieldByName(const QString& FieldName) const {
    // Same search as FindField, but raising when nothing is found.
    TField* f = FindField(FieldName);
    if (!f) DatabaseErrorFmt(QString::fromUtf8(SFieldNotFound), {FieldName}, dataSet);
    return f;
}

TField* TFields::FieldByNumber(int FieldNo) const {
    // Linear search; the first field with that number, or null.
    for (TField* f : list)
        if (f->fieldNo == FieldNo) return f;
    return nullptr;
}

void TFields::GetFieldNames(TStrings* List) const {
    List->BeginUpdate();
    List->Clear();
    for (TField* f : list)
        List->Add(f->fieldName);
    List->EndUpdate();
}

QStringList TFields::FieldNames() const {
    QStringList r;
    for (TField* f : list)
        r << f->fieldName;
    return r;
}

void TFields::Add(TField* Field) {
    // The list changes shape, and the name index and required count follow it. The dataset hears
    // of the change last.
    TDataSet::NoteShapeChange();
    list.push_back(Field);
    if (Field->required) ++requiredCount;
    if (byNameValid) byName.insert(AnsiUpperCase(Field->fieldName), Field);
    if (dataSet) dataSet->DataEvent(deFieldListChange, 0);
}

void TFields::Remove(TField* Field) {
    TDataSet::NoteShapeChange();
    // from the back: fields are destroyed last first
    auto it = std::find(list.rbegin(), list.rend(), Field);
    if (it == list.rend()) return;
    // std::next(it).base() is the forward iterator at the element the reverse iterator points to.
    list.erase(std::next(it).base());
    if (Field->required) --requiredCount;
    recent.fill({});
    if (byNameValid) {
        auto named = byName.find(AnsiUpperCase(Field->fieldName));
        // The name entry goes only if it belongs to this field.
        if (named != byName.end() && named.value() == Field) byName.erase(named);
    }
    // A dataset being destroyed is not sent the event.
    if (dataSet && !dataSet->IsDestroying()) dataSet->DataEvent(deFieldListChange, 0);
}

void TFields::SetFieldIndex(TField* Field, int Value) {
    int cur = IndexOf(Field);
    if (cur < 0) return;
    // Clamped into range, so with 5 fields a position of 9 becomes 4. Erasing and then inserting
    // at Value leaves the field exactly at Value.
    Value = std::clamp(Value, 0, Count() - 1);
    if (Value == cur) return;
    TDataSet::NoteShapeChange();
    list.erase(list.begin() + cur);
    list.insert(list.begin() + Value, Field);
    if (dataSet) {
        dataSet->DataEvent(deFieldListChange, 0);
        if (dataSet->GetActive()) dataSet->DataEvent(deLayoutChange, 0);
    }
}

// ---- TFieldDef / TFieldDefs ---------------------------------------------------------------------

TFieldDef::TFieldDef(TCollection* ACollection) : TCollectionItem(ACollection) {}

// Built without a collection and joined afterwards, so the name is already set when Notify files
// the new definition.
TFieldDef::TFieldDef(TFieldDefs* Owner, const QString& Name, TFieldType DataType, int Size,
                     bool Required, int FieldNo)
    : TCollectionItem(nullptr), name(Name), dataType(DataType), size(Size), fieldNo(FieldNo) {
    // The required flag is kept as the faRequired attribute.
    if (Required) attributes.Include(faRequired);
    SetCollection(Owner);
}

TFieldDefs* TFieldDef::GetFieldDefs() const {
    return static_cast<TFieldDefs*>(GetCollection());
}

void TFieldDef::SetName(const QString& Value) {
    name = Value;
    // The index is keyed by name, so renaming marks it stale for indexOfKey to rebuild.
    if (TFieldDefs* defs = GetFieldDefs()) defs->byNameValid = false;
    Changed(false);
}

void TFieldDef::SetDataType(TFieldType Value) {
    dataType = Value;
    Changed(false);
}

void TFieldDef::SetSize(int Value) {
    size = Value;
    Changed(false);
}

void TFieldDef::SetPrecision(int Value) {
    precision = Value;
    Changed(false);
}

void TFieldDef::SetRequired(bool Value) {
    if (Value)
        attributes.Include(faRequired);
    else
        attributes.Exclude(faRequired);
    Changed(false);
}

void TFieldDef::SetAttributes(TFieldAttributes Value) {
    attributes = Value;
    Changed(false);
}

// Creates the field and copies size (for sized kinds and BCD), precision, required, read-only and
// hidden from the definition. The field joins the definitions' dataset last, which may raise on a
// duplicate name or an open dataset. Any failure deletes the new field before the exception goes
// on.
TField* TFieldDef::CreateField(TComponent* Owner) {
    TField* f = CreateFieldOfType(dataType, Owner, name, 0);
    try {
        switch (dataType) {
        case ftString:
        case ftFixedChar:
        case ftWideString:
        case ftBytes:
        case ftVarBytes:
        case ftGuid:
            // Sized kinds keep their class default when the definition's size is not positive.
            if (size > 0) f->SetSize(size);
            break;
        case ftBCD:
            f->SetSize(size);
            static_cast<TBCDField*>(f)->SetPrecision(precision);
            break;
        default:
            break;
        }
        f->SetRequired(GetRequired());
        if (attributes.Contains(faReadonly)) f->SetReadOnly(true);
        if (attributes.Contains(faHiddenCol)) f->SetVisible(false);
        if (TFieldDefs* defs = GetFieldDefs()) f->SetDataSet(defs->GetDataSet());
    } catch (...) {
        delete f;
        throw;
    }
    return f;
}

void TFieldDef::Assign(TPersistent* Source) {
    if (auto* d = dynamic_cast<TFieldDef*>(Source)) {
        name = d->name;
        // The copied name may differ, so the index is marked stale.
        if (TFieldDefs* defs = GetFieldDefs()) defs->byNameValid = false;
        dataType = d->dataType;
        size = d->size;
        precision = d->precision;
        attributes = d->attributes;
        InternalCalcField = d->InternalCalcField;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(Source);
}

TFieldDefs::TFieldDefs(TDataSet* ADataSet)
    : TOwnedCollection(ADataSet, CollectionItemClass<TFieldDef>()), dataSet(ADataSet) {}

TFieldDef* TFieldDefs::AddFieldDef() {
    return static_cast<TFieldDef*>(TCollection::Add());
}

TFieldDef* TFieldDefs::Add(const QString& Name, TFieldType DataType, int Size, bool Required) {
    TFieldDef* d = TryAdd(Name, DataType, Size, Required);
    // The same as TryAdd, but raising on a duplicate name instead of returning null.
    if (!d) DatabaseErrorFmt(QString::fromUtf8(SDuplicateFieldName), {Name}, dataSet);
    return d;
}

// Adds a definition unless its name is already present, ignoring case; returns null on a
// duplicate. With a valid index a single lookup through operator[] both checks the name and files
// a new one. The unfile guard takes the key out again if constructing the definition raises, and
// keyFiled tells Notify the entry is already there.
TFieldDef* TFieldDefs::TryAdd(const QString& Name, TFieldType DataType, int Size, bool Required) {
    const QString key = AnsiUpperCase(Name);
    if (byNameValid) {
        // one look-up: the name's place among the positions, made for it when it is new
        const qsizetype had = byName.size();
        int& at = byName[key];
        if (byName.size() != had) {
            at = Count(); // where the new definition goes
            TScopeGuard unfile([&] { byName.remove(key); });
            addingKey = &key;
            keyFiled = true;
            TScopeGuard done([this] {
                addingKey = nullptr;
                keyFiled = false;
            });
            TFieldDef* d = new TFieldDef(this, Name, DataType, Size, Required, 0);
            unfile.Dismiss();
            return d;
        }
        // An existing entry counts only while its position still holds that name; otherwise the
        // index is stale and the slower path rebuilds it.
        if (at < Count() && AnsiSameText(GetItems(at)->GetName(), Name)) return nullptr;
        byNameValid = false; // the definitions moved since
    }
    if (indexOfKey(key, Name) >= 0) return nullptr;
    // Notify files the new definition under the key
    addingKey = &key;
    // Notify files the new position under the key already in uppercase, so it is not computed a
    // second time.
    TScopeGuard done([this] { addingKey = nullptr; });
    return new TFieldDef(this, Name, DataType, Size, Required, 0);
}

// A reservation on an empty collection starts a valid empty index, so later additions are filed
// one by one without a rebuild.
void TFieldDefs::Reserve(int Count) {
    if (Count <= this->Count()) return;
    if (this->Count() == 0) {
        byName.clear();
        byNameValid = true;
    }
    byName.reserve(Count);
}

int TFieldDefs::IndexOf(const QString& Name) const {
    return indexOfKey(AnsiUpperCase(Name), Name);
}

// Looks the name up in the uppercase index and confirms that the position still holds it. A stale
// entry marks the index for a rebuild and tries once more, so at most two rebuild-and-search
// rounds run. Names "A" and "a" both map to position 0.
int TFieldDefs::indexOfKey(const QString& key, const QString& Name) const {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!byNameValid) {
            byName.clear();
            byName.reserve(Count());
            // from the back, so that the first of equal names is the one kept
            for (int i = Count() - 1; i >= 0; --i)
                byName.insert(AnsiUpperCase(GetItems(i)->GetName()), i);
            byNameValid = true;
        }
        auto it = byName.constFind(key);
        if (it == byName.constEnd()) return -1;
        // definitions moved since: look again
        if (it.value() < Count() && AnsiSameText(GetItems(it.value())->GetName(), Name))
            return it.value();
        byNameValid = false;
    }
    return -1;
}

void TFieldDefs::Notify(TCollectionItem* Item, TCollectionNotification Action) {
    // A new definition is filed at the last position only while the index is valid. Any other
    // action may shift positions and marks the index stale.
    if (Action == cnAdded && byNameValid) {
        // a new definition goes last: a name already there keeps its first place
        if (keyFiled) {
            keyFiled = false; // TryAdd has filed it already
        } else if (addingKey) {
            byName.insert(*addingKey, Count() - 1);
        } else {
            const QString key = AnsiUpperCase(static_cast<TFieldDef*>(Item)->GetName());
            // A name already filed keeps its earlier position.
            if (!byName.contains(key)) byName.insert(key, Count() - 1);
        }
    } else if (Action != cnAdded) {
        byNameValid = false;
    }
    TOwnedCollection::Notify(Item, Action);
}

TFieldDef* TFieldDefs::FindDef(const QString& Name) const {
    int i = IndexOf(Name);
    return i < 0 ? nullptr : GetItems(i);
}

TFieldDef* TFieldDefs::Find(const QString& Name) const {
    TFieldDef* d = FindDef(Name);
    if (!d) DatabaseErrorFmt(QString::fromUtf8(SFieldNotFound), {Name}, dataSet);
    return d;
}

void TFieldDefs::Update() {
    // The dataset is asked to fill the definitions only while they are not marked updated.
    if (!updated && dataSet) dataSet->InitFieldDefs();
}

// Item-level updates are ignored.
void TFieldDefs::Update(TCollectionItem*) {}

void TFieldDefs::GetItemNames(TStrings* List) const {
    List->BeginUpdate();
    List->Clear();
    for (int i = 0; i < Count(); ++i)
        List->Add(GetItems(i)->GetName());
    List->EndUpdate();
}
