// TDataSet: states, the record window, navigation, editing, events and searching.
#include "DB.h"
#include "ScopeGuard.h"

#include <algorithm>
#include <cstring>
#include <vector>

// ---- errors -----------------------------------------------------------------------------------

void DatabaseError(const QString& Message, TComponent* Component) {
    // When the component has a name, the message is prefixed with it and ": ", so a dataset named
    // Orders raising "Field not found" gives "Orders: Field not found". An unnamed or null
    // component gives the bare message. Both paths throw, so no caller ever continues past a call.
    if (Component && !Component->GetName().isEmpty())
        throw EDatabaseError(Component->GetName() + QStringLiteral(": ") + Message);
    throw EDatabaseError(Message);
}

// Substitutes Args into Message with Format and raises through DatabaseError, so the component's
// name is prefixed the same way.
void DatabaseErrorFmt(const QString& Message, std::initializer_list<TFormatArg> Args,
                      TComponent* Component) {
    DatabaseError(Format(Message, Args), Component);
}

// ---- construction -----------------------------------------------------------------------------

TDataSet::TDataSet(TComponent* AOwner)
    : TComponent(AOwner), fields(std::make_unique<TFields>(this)),
      fieldDefs(std::make_unique<TFieldDefs>(this)) {}

TDataSet::~TDataSet() {
    // A subclass closes in its destructor (or BeforeDestruction did); here only what needs
    // no virtuals is left to undo.
    Destroying();
    // The loop relies on SetDataSet(nullptr) taking the source out of dataSources. Each pass
    // detaches the current last source until none is left.
    while (!dataSources.empty())
        dataSources.back()->SetDataSet(nullptr);
    // Fields owned by this dataset are deleted by ~TComponent; detach the others.
    for (TField* f : fields->list)
        f->dataSet = nullptr;
    // The list is emptied after the detach loop. The name index is marked stale and the required
    // count zeroed with it, so nothing later counts or finds the detached fields.
    fields->list.clear();
    fields->requiredCount = 0;
    fields->byNameValid = false;
}

void TDataSet::BeforeDestruction() {
    // Destroying is marked before closing. SetActive then skips BeforeClose and AfterClose, and
    // SetBufferCount fetches nothing. The close runs here, while virtual calls still reach the
    // subclass.
    Destroying();
    SetActive(false);
    TComponent::BeforeDestruction();
}

void TDataSet::Loaded() {
    TComponent::Loaded();
    try {
        // streamedActive holds what SetActive was given while the component was read. The open is
        // put off until every property is loaded. At design time a failed open goes to
        // InternalHandleException instead of stopping the load; at run time it is raised again.
        if (streamedActive) SetActive(true);
    } catch (...) {
        if (IsDesigning())
            InternalHandleException();
        else
            throw;
    }
}

void TDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    // Adds nothing to the base class's handling.
    TComponent::Notification(AComponent, Operation);
}

void TDataSet::CheckActive() const {
    // The const_cast is there only because DatabaseError takes a non-const component; passing this
    // gives the message the dataset's name.
    if (!GetActive()) DatabaseError(QString::fromUtf8(SDataSetClosed), const_cast<TDataSet*>(this));
}

void TDataSet::CheckInactive() const {
    if (GetActive()) DatabaseError(QString::fromUtf8(SDataSetOpen), const_cast<TDataSet*>(this));
}

void TDataSet::cannotModify() const {
    DatabaseError(QString::fromUtf8(SDataSetReadOnly), const_cast<TDataSet*>(this));
}

void TDataSet::notEditing() const {
    DatabaseError(QString::fromUtf8(SNotEditing), const_cast<TDataSet*>(this));
}

// ---- open and close ---------------------------------------------------------------------------

void TDataSet::SetActive(bool Value) {
    // While properties are being read from a stream, the wanted value is only remembered; Loaded
    // applies it once reading is done.
    if (IsLoading() && GetComponentState().Contains(csReading)) {
        streamedActive = Value;
        return;
    }
    // Setting the current value again is a no-op and fires no events.
    if (GetActive() == Value) return;
    NoteShapeChange();
    if (Value) {
        fire(BeforeOpen);
        try {
            openCursor();
        } catch (...) {
            // Undo a half-done open: no cursor, no buffers, and no default fields left behind
            // (they would count as persistent fields at the next open).
            if (IsCursorOpen() || !buffers.empty()) closeCursor();
            // Assigned directly, because openCursor left it at dsOpening. Default fields are
            // unbound and destroyed, so the next open makes them again from the definitions.
            state = dsInactive;
            if (defaultFields) {
                BindFields(false);
                DestroyFields();
            }
            throw;
        }
        // AfterOpen fires once the state is browse. AfterScroll follows only when there is a
        // record to stand on.
        SetState(dsBrowse);
        fire(AfterOpen);
        if (!IsEmpty()) doAfterScroll();
    } else {
        // During destruction no close events fire, since handlers may touch objects already gone.
        bool events = !IsDestroying();
        if (events) fire(BeforeClose);
        try {
            SetState(dsInactive);
        } catch (...) {
            // A handler of the state change raised: the dataset is closed all the same.
            closeCursor();
            throw;
        }
        // This runs only when the state change did not raise; the catch above closes the cursor on
        // the failing path.
        closeCursor();
        if (events) fire(AfterClose);
    }
}

void TDataSet::openCursor() {
    // The dataset reports dsOpening while InternalOpen runs. defaultFields is true when there were
    // no fields before the open, so the fields InternalOpen makes are the ones a failed open
    // destroys.
    state = dsOpening;
    internalOpenComplete = false;
    defaultFields = fields->Count() == 0;
    InternalOpen();
    // Lets closeCursor call InternalClose even when IsCursorOpen already reports false.
    internalOpenComplete = true;
    refreshLookupLists();
    bof = true;
    eof = true;
    updateBufferCount();
    // A dataset with no links still gets a window of one record, which means two buffers counting
    // the spare.
    if (bufferCount == 0) SetBufferCount(1);
    // Set again after the window is filled, so the dataset opens at its start whatever the fetch
    // left in the flag.
    bof = true;
}

void TDataSet::closeCursor() {
    // Every record buffer goes back through FreeRecordBuffer before InternalClose. The counters
    // are reset so the window reads as empty.
    setBufListSize(0);
    bufferCount = 0;
    recordCount = 0;
    activeRecord = 0;
    currentRecord = -1;
    bof = true;
    eof = true;
    if (IsCursorOpen() || internalOpenComplete) InternalClose();
    internalOpenComplete = false;
    // Lookup lists are dropped at close; openCursor refreshes them at the next open.
    for (TField* f : fields->list)
        f->lookupList.clear();
}

// Each call must be paired with RestoreState. The callers here do this through a scope guard, so
// the pairing holds even when the work raises. While disableCount is above zero, dataEvent tells
// sources only of deUpdateRecord.
TDataSetState TDataSet::SetTempState(TDataSetState Value) {
    TDataSetState old = state;
    state = Value;
    ++disableCount;
    return old;
}

void TDataSet::RestoreState(TDataSetState Value) {
    state = Value;
    --disableCount;
}

void TDataSet::InitFieldDefs() {
    // The definitions are marked updated once the subclass has filled them. A dePropertyChange
    // event clears that mark again.
    InternalInitFieldDefs();
    fieldDefs->SetUpdated(true);
}

// ---- fields -----------------------------------------------------------------------------------

TField* TDataSet::FindField(const QString& FieldName) const {
    return fields->FindField(FieldName);
}

TField* TDataSet::FieldByName(const QString& FieldName) const {
    // Raises SFieldNotFound instead of returning null, so callers can use the result without
    // checking it.
    TField* f = fields->FindField(FieldName);
    if (!f)
        DatabaseErrorFmt(QString::fromUtf8(SFieldNotFound), {FieldName},
                         const_cast<TDataSet*>(this));
    return f;
}

// Names are split at ';', trimmed, and empty pieces dropped: "A; ;B " gives A and B.
static QStringList splitFieldNames(const QString& Names) {
    QStringList out;
    for (const QString& part : Names.split(u';')) {
        QString t = part.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

void TDataSet::GetFieldList(QList<TField*>& List, const QString& FieldNames) const {
    // one name (a lookup's key, the usual Locate): no list of names made for it
    if (!FieldNames.contains(u';')) {
        const QString name = FieldNames.trimmed();
        if (!name.isEmpty()) List.append(FieldByName(name));
        return;
    }
    for (const QString& n : splitFieldNames(FieldNames))
        List.append(FieldByName(n));
}

void TDataSet::GetFieldList(TList* List, const QString& FieldNames) const {
    // This overload always splits, and adds the same fields in the same order as the one above.
    for (const QString& n : splitFieldNames(FieldNames))
        List->Add(FieldByName(n));
}

Variant TDataSet::GetFieldValues(const QString& FieldNames) const {
    QList<TField*> list;
    GetFieldList(list, FieldNames);
    // One field gives its plain value. Several fields give an array indexed from 0 in the order of
    // the names.
    if (list.size() == 1) return list[0]->GetAsVariant();
    Variant r = VarArrayCreate(0, int(list.size()) - 1);
    for (int i = 0; i < list.size(); ++i)
        r[i] = list[i]->GetAsVariant();
    return r;
}

void TDataSet::SetFieldValues(const QString& FieldNames, const Variant& Value) {
    QList<TField*> list;
    GetFieldList(list, FieldNames);
    // A scalar for one field is set directly. With an array, field i takes element LowBound()+i. A
    // scalar with several fields sets the same value into each, so "A;B" with 5 sets both fields
    // to 5.
    if (list.size() == 1 && !Value.IsArray()) {
        list[0]->SetAsVariant(Value);
        return;
    }
    for (int i = 0; i < list.size(); ++i)
        list[i]->SetAsVariant(Value.IsArray() ? Value[Value.LowBound() + i] : Value);
}

void TDataSet::CreateFields() {
    fields->list.reserve(fields->list.size() + size_t(fieldDefs->Count()));
    // A list that is empty before this call is filled only from the definitions. fromDefinitions
    // stays true for the whole loop, and the guard below clears it even when CreateField raises.
    if (fields->list.empty()) {
        // the definitions' names are unique: so are the fields made from them, and their
        // index by name is made when a name is first looked for
        fields->byName.clear();
        fields->byNameValid = false;
        fields->fromDefinitions = true;
    }
    TScopeGuard done([this] { fields->fromDefinitions = false; });
    for (int i = 0; i < fieldDefs->Count(); ++i) {
        TFieldDef* def = fieldDefs->GetItems(i);
        // Definitions of unknown type, or with no field class for their type, make no field.
        if (def->GetDataType() != ftUnknown && FieldClassFor(def->GetDataType()))
            def->CreateField(this);
    }
}

void TDataSet::DestroyFields() {
    // the names' index goes at once rather than name by name as each field leaves
    fields->byName.clear();
    fields->byNameValid = false;
    // The loop runs over a copy, backwards, because deleting or removing a field changes
    // fields->list. Fields owned by another component are only taken out, not deleted.
    std::vector<TField*> copy = fields->list;
    for (auto it = copy.rbegin(); it != copy.rend(); ++it) {
        TField* f = *it;
        if (f->GetOwner() == this)
            delete f; // removes itself from the list
        else
            fields->Remove(f);
    }
}

void TDataSet::BindFields(bool Binding) {
    // The calculated area is laid out again on each bind. Each calculated or lookup field gets
    // GetDataSize()+1 bytes at Offset; the extra leading byte says whether a value is set. Two
    // such fields of sizes 4 and 8 get offsets 0 and 5, and calcFieldsSize becomes 14.
    calcFieldsSize = 0;
    hasCalcFields = false;
    const int defCount = fieldDefs->Count();
    int position = -1;
    for (TField* f : fields->list) {
        ++position;
        if (!Binding) {
            f->Bind(false);
            // Unbinding leaves every field with fieldNo 0, so it points at no definition.
            f->fieldNo = 0;
            continue;
        }
        if (f->fieldKind == fkCalculated || f->fieldKind == fkLookup) {
            f->fieldNo = -1;
            f->Offset = calcFieldsSize;
            calcFieldsSize += f->GetDataSize() + 1;
            hasCalcFields = true;
            // A lookup field needs its dataset, its key fields, its lookup keys and its result
            // field. A field missing any of them raises SLookupInfoError when it is bound.
            if (f->fieldKind == fkLookup &&
                (f->lookupDataSet == nullptr || f->keyFields.isEmpty() ||
                 f->lookupKeyFields.isEmpty() || f->lookupResultField.isEmpty()))
                DatabaseErrorFmt(QString::fromUtf8(SLookupInfoError), {f->GetDisplayName()}, this);
        } else {
            // fields made from the definitions stand in their order: the name is compared
            // there before it is looked up
            TFieldDef* def = position < defCount ? fieldDefs->GetItems(position) : nullptr;
            // Only when the field at the same position has another name is the definition looked
            // up by name. A field with no definition raises SFieldNotFound.
            if (!def || def->GetName() != f->fieldName) def = fieldDefs->FindDef(f->fieldName);
            if (!def)
                DatabaseErrorFmt(QString::fromUtf8(SFieldNotFound), {f->GetDisplayName()}, this);
            TFieldType want = f->dataType, have = def->GetDataType();
            // The types match when they are equal, when one is ftString and the other ftFixedChar,
            // or when a blob field meets any blob type. Anything else raises SFieldTypeMismatch,
            // naming both types.
            bool compatible = want == have || (want == ftString && have == ftFixedChar) ||
                              (want == ftFixedChar && have == ftString) ||
                              (f->IsBlob() && IsBlobType(have));
            if (!compatible)
                DatabaseErrorFmt(QString::fromUtf8(SFieldTypeMismatch),
                                 {f->GetDisplayName(), FieldTypeName(want), FieldTypeName(have)},
                                 this);
            f->fieldNo = def->GetFieldNo();
            if (def->InternalCalcField) hasCalcFields = true;
        }
        f->Bind(true);
    }
    // Internal calculated fields set the flag only when nothing above did. GetCalcFields and
    // dataEvent test this flag before calculating.
    if (!hasCalcFields)
        for (TField* f : fields->list)
            if (f->fieldKind == fkInternalCalc) hasCalcFields = true;
}

void TDataSet::refreshLookupLists() {
    // Only lookup fields that cache their lists are refreshed.
    for (TField* f : fields->list)
        if (f->fieldKind == fkLookup && f->lookupCache) f->RefreshLookupList();
}

// ---- buffers ----------------------------------------------------------------------------------

void TDataSet::setBufListSize(int Value) {
    // Growing allocates a buffer for each new slot. Shrinking frees from the end, so
    // setBufListSize(0) frees every buffer.
    int have = int(buffers.size());
    if (Value > have) {
        for (int i = have; i < Value; ++i)
            buffers.push_back(AllocRecordBuffer());
    } else {
        for (int i = have - 1; i >= Value; --i) {
            FreeRecordBuffer(buffers[i]);
            buffers.pop_back();
        }
    }
}

void TDataSet::adjustFirstRecord(int Delta) {
    // Each active link keeps its own firstRecord. When rows shift inside the window, the shift is
    // added so each link keeps pointing at the same records.
    if (Delta == 0) return;
    for (TDataSource* s : dataSources)
        for (TDataLink* l : s->dataLinks)
            if (l->active) l->firstRecord += Delta;
}

void TDataSet::SetBufferCount(int Value) {
    if (bufferCount == Value) return;
    // Shrinking keeps the active record inside the new window by rotating rows off the front. With
    // bufferCount 10, activeRecord 7 and Value 5, delta is 3. Three rotations move buffer 0 to the
    // end, activeRecord becomes 4, recordCount becomes min(7, 5) = 5, and every link's firstRecord
    // drops by 3.
    if (bufferCount > Value && recordCount > 0) {
        // Keep the active record inside the smaller window: drop records above it first.
        int delta = std::max(0, activeRecord - (Value - 1));
        for (int i = 0; i < delta; ++i)
            moveBuffer(0, int(buffers.size()) - 1);
        activeRecord -= delta;
        if (currentRecord >= 0) {
            currentRecord -= delta;
            if (currentRecord < 0 || currentRecord >= Value) currentRecord = -1;
        }
        recordCount = std::min(recordCount - delta, Value);
        adjustFirstRecord(-delta);
    }
    // One buffer more than the window. The extra slot at buffers[recordCount] is where each fetch
    // lands before it joins the window.
    setBufListSize(Value + 1);
    bufferCount = Value;
    if (!IsDestroying() && IsCursorOpen()) {
        getNextRecords();
        // Records fetched before the first row push the existing rows down, so their count is
        // added to each link's firstRecord.
        adjustFirstRecord(getPriorRecords());
    }
    // Links are told after every change of size, even when no records were fetched.
    for (TDataSource* s : dataSources)
        for (TDataLink* l : s->dataLinks)
            if (l->active) l->updateRange();
}

void TDataSet::updateBufferCount() {
    if (!IsCursorOpen()) return;
    // The window is as tall as the tallest link asks for, and never less than one record.
    int maxCount = 1;
    for (TDataSource* s : dataSources)
        for (TDataLink* l : s->dataLinks)
            maxCount = std::max(maxCount, l->bufferCount);
    SetBufferCount(maxCount);
}

void TDataSet::moveBuffer(int CurIndex, int NewIndex) {
    // Moves one buffer pointer to NewIndex and shifts the ones between by one place, a rotation.
    // Moving 0 to 3 makes the old 1, 2 and 3 into 0, 1 and 2, and the old 0 lands at 3. Neighbours
    // are simply swapped.
    if (CurIndex == NewIndex) return;
    if (CurIndex - NewIndex == 1 || NewIndex - CurIndex == 1) {
        std::swap(buffers[CurIndex], buffers[NewIndex]);
        return;
    }
    TRecordBuffer b = buffers[CurIndex];
    if (CurIndex < NewIndex)
        std::move(buffers.begin() + CurIndex + 1, buffers.begin() + NewIndex + 1,
                  buffers.begin() + CurIndex);
    else
        std::move_backward(buffers.begin() + NewIndex, buffers.begin() + CurIndex,
                           buffers.begin() + CurIndex + 1);
    buffers[NewIndex] = b;
}

void TDataSet::moveCursorTo(int Index) {
    // Puts the underlying cursor at the record this buffer holds. Stored and inserted records go
    // by their bookmark; the BOF and EOF markers go to the first and the last record.
    TRecordBuffer b = buffers[Index];
    switch (GetBookmarkFlag(b)) {
    case bfCurrent:
    case bfInserted:
        InternalSetToRecord(b);
        break;
    case bfBOF:
        InternalFirst();
        break;
    case bfEOF:
        InternalLast();
        break;
    }
    // Remembers which buffer the cursor sits at, so SetCurrentRecord can skip a move to the same
    // place.
    currentRecord = Index;
}

// Inline: the step of every walk forwards.
[[gnu::always_inline]] inline bool TDataSet::getNextRecord() {
    // The fetch lands in buffers[recordCount], the spare slot. When the window is empty,
    // activateBuffers takes it. When there is room, the window grows by one. When the window is
    // full, the oldest row turns into the spare: with bufferCount 3, moveBuffer(0, 3) makes the
    // new record row 2.
    TGetMode mode = gmNext;
    if (recordCount > 0) {
        // The cursor must sit at the window's last row before the next record is read. Inserting
        // on a record that is already stored reads that record again with gmCurrent instead.
        SetCurrentRecord(recordCount - 1);
        if (state == dsInsert && currentRecord == activeRecord &&
            GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
            mode = gmCurrent;
    }
    bool ok = GetRecord(buffers[recordCount], mode, true) == grOK;
    if (ok) {
        if (recordCount == 0)
            activateBuffers();
        else if (recordCount < bufferCount)
            ++recordCount;
        else if (recordCount == 1)
            std::swap(buffers[0], buffers[1]); // a window of one record, the usual batch walk
        else
            moveBuffer(0, recordCount);
        currentRecord = recordCount - 1;
    } else {
        // After a failed read the cursor's place is unknown. Marking it makes the next
        // UpdateCursorPos put it back.
        CursorPosChanged();
    }
    return ok;
}

bool TDataSet::getPriorRecord() {
    // The prior record is fetched into the spare slot and rotated to the front. When the window is
    // full, its last row becomes the new spare and activeRecord keeps its index. When there is
    // room, the window grows and activeRecord moves down with its record.
    checkBiDirectional();
    if (recordCount > 0) SetCurrentRecord(0);
    bool ok = GetRecord(buffers[recordCount], gmPrior, true) == grOK;
    if (ok) {
        if (recordCount == 0) {
            activateBuffers();
        } else {
            moveBuffer(recordCount, 0);
            if (recordCount < bufferCount) {
                ++recordCount;
                ++activeRecord;
            }
        }
        currentRecord = 0;
    } else {
        CursorPosChanged();
    }
    return ok;
}

int TDataSet::getNextRecords() {
    int n = 0;
    // Fills the window forwards until it is full or the records run out, and returns how many were
    // added.
    while (recordCount < bufferCount && getNextRecord())
        ++n;
    return n;
}

int TDataSet::getPriorRecords() {
    int n = 0;
    // The same backwards. The returned count is how far the existing rows moved down.
    while (recordCount < bufferCount && getPriorRecord())
        ++n;
    return n;
}

TRecordBuffer TDataSet::stateRecBuf() const {
    // Chooses the buffer that field reads go to in each state. Browsing an empty dataset, and
    // every state not listed, gives null.
    switch (state) {
    case dsBrowse:
        return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert:
    case dsNewValue:
    case dsCurValue:
        return ActiveBuffer();
    case dsCalcFields:
    case dsInternalCalc:
        return CalcBuffer;
    case dsFilter:
        return FilterBuffer;
    case dsOldValue:
        return OldValueBuffer;
    default:
        return nullptr;
    }
}

bool TDataSet::GetCalcFieldData(TField* Field, void* Buffer) {
    TRecordBuffer rec = GetActiveRecBuf();
    // A null buffer, or a flag byte of 0, reads as null. With Buffer null the call only tests
    // whether a value is set.
    if (!rec) return false;
    const char* p = rec + CalcFieldsOffset + Field->Offset;
    if (p[0] == 0) return false;
    if (Buffer) std::memcpy(Buffer, p + 1, size_t(Field->GetDataSize()));
    return true;
}

void TDataSet::SetCalcFieldData(TField* Field, const void* Buffer) {
    TRecordBuffer rec = GetActiveRecBuf();
    if (!rec) return;
    char* p = rec + CalcFieldsOffset + Field->Offset;
    // Writing sets the flag byte to 1 and copies the data after it. A null Buffer zeroes the flag
    // and the data together.
    if (Buffer) {
        p[0] = 1;
        std::memcpy(p + 1, Buffer, size_t(Field->GetDataSize()));
    } else {
        std::memset(p, 0, size_t(Field->GetDataSize()) + 1);
    }
}

void TDataSet::ClearCalcFields(TRecordBuffer Buffer) {
    // Zeroing the whole calculated area leaves every calculated and lookup field reading as null.
    if (calcFieldsSize > 0 && Buffer)
        std::memset(Buffer + CalcFieldsOffset, 0, size_t(calcFieldsSize));
}

void TDataSet::InitRecord(TRecordBuffer Buffer) {
    // A new record starts with its calculated area cleared and is flagged as inserted. Insert and
    // Append then change the flag.
    InternalInitRecord(Buffer);
    ClearCalcFields(Buffer);
    SetBookmarkFlag(Buffer, bfInserted);
}

void TDataSet::GetCalcFields(TRecordBuffer Buffer) {
    // Datasets with no calculated fields and no OnCalcFields handler pay only for this test.
    if (hasCalcFields || OnCalcFields) calcFieldsInState(Buffer);
}

[[gnu::noinline]] void TDataSet::calcFieldsInState(TRecordBuffer Buffer) {
    // In dsCalcFields the field reads and writes go to CalcBuffer. The guard restores the previous
    // buffer and state even when a handler raises, and End runs it at once on success.
    TDataSetState saved = SetTempState(dsCalcFields);
    TRecordBuffer savedCalc = CalcBuffer;
    TScopeGuard restore([&] {
        CalcBuffer = savedCalc;
        RestoreState(saved);
    });
    CalculateFields(Buffer);
    restore.End();
}

void TDataSet::CalculateFields(TRecordBuffer Buffer) {
    // Clears first, so fields the handler does not set read as null. Lookup values are filled
    // before OnCalcFields runs, so the handler can use them.
    CalcBuffer = Buffer;
    ClearCalcFields(Buffer);
    for (TField* f : fields->list)
        if (f->fieldKind == fkLookup) f->CalcLookupValue();
    if (OnCalcFields) OnCalcFields(this);
}

void TDataSet::DoOnNewRecord() {
    fire(OnNewRecord);
}

// ---- notifications ----------------------------------------------------------------------------

void TDataSet::dataEvent(TDataEvent Event, intptr_t Info) {
    switch (Event) {
    case deFieldChange: {
        TField* f = reinterpret_cast<TField*>(Info);
        // Only data and internal calculated fields mark the record as modified. Calculated and
        // lookup fields never do, so recalculating them does not count as an edit.
        if (f->fieldKind == fkData || f->fieldKind == fkInternalCalc) modified = true;
        if (state != dsSetKey && autoCalcFields && (hasCalcFields || OnCalcFields) &&
            (f->fieldKind == fkData || f->fieldKind == fkInternalCalc))
            GetCalcFields(ActiveBuffer());
        if (f->OnChange) f->OnChange(f);
        break;
    }
    case dePropertyChange:
        // The field definitions are marked as no longer current.
        fieldDefs->SetUpdated(false);
        break;
    default:
        break;
    }
    // (what the controls hold is taken into the record also while they are not shown anew)
    if (disableCount == 0 || Event == deUpdateRecord) {
        if (!dataSources.empty()) notifySources(Event, Info);
    } else if ((Event == deUpdateState && state == dsInactive) || Event == deLayoutChange) {
        enableEvent = deLayoutChange;
    }
}

// Kept out of line: most datasets in a batch job have no sources, and the check above is all
// they pay for.
[[gnu::noinline]] void TDataSet::notifySources(TDataEvent Event, intptr_t Info) {
    // A handler may detach a source meanwhile: tell only those still attached.
    std::vector<TDataSource*> copy = dataSources;
    // Each source in the copy is checked against the live list before it is called.
    for (TDataSource* s : copy)
        if (std::find(dataSources.begin(), dataSources.end(), s) != dataSources.end())
            s->DataEvent(Event, Info);
}

void TDataSet::DisableControls() {
    // Calls nest. Only the outermost one records the state and resets the event that is sent on
    // enabling.
    if (disableCount == 0) {
        disableState = state;
        enableEvent = deDataSetChange;
    }
    ++disableCount;
}

void TDataSet::EnableControls() {
    // Extra calls do nothing. The last call sends a state change when the state differs from the
    // one at disabling, then the remembered event unless the dataset was closed at either end.
    if (disableCount == 0) return;
    if (--disableCount == 0) {
        ControlsEnabled();
        if (disableState != state) DataEvent(deUpdateState, 0);
        if (disableState != dsInactive && state != dsInactive) DataEvent(enableEvent, 0);
    }
}

bool TDataSet::IsLinkedTo(TDataSource* DataSource) const {
    int guard = 0;
    // Walks the chain of master datasets through their sources. The counter stops the walk after
    // 1000 steps on a chain that loops without reaching this dataset.
    while (DataSource && guard++ < 1000) {
        TDataSet* ds = DataSource->GetDataSet();
        if (!ds) break;
        if (ds == this) return true;
        DataSource = ds->GetDataSource();
    }
    return false;
}

bool TDataSet::RunsHandlersWhenMoved() const {
    // True when any dataset event handler is set, or when any attached source has a data, state or
    // update handler.
    if (BeforeOpen || AfterOpen || BeforeClose || AfterClose || BeforeScroll || AfterScroll ||
        BeforeNavigate || BeforeRefresh || AfterRefresh || OnCalcFields || OnFilterRecord)
        return true;
    return std::any_of(dataSources.begin(), dataSources.end(), [](const TDataSource* S) {
        return S->OnDataChange || S->OnStateChange || S->OnUpdateData;
    });
}

// ---- navigation -------------------------------------------------------------------------------

void TDataSet::First() {
    // The order is BeforeNavigate, then the browse check, which posts or cancels an edit, then
    // BeforeScroll, then the refetch. The guard sets bof and sends deDataSetChange whether or not
    // the fetch raises; AfterScroll runs only on success.
    fire(BeforeNavigate);
    CheckBrowseMode();
    doBeforeScroll();
    ClearBuffers();
    TScopeGuard changed([&] {
        bof = true;
        DataEvent(deDataSetChange, 0);
    });
    InternalFirst();
    getNextRecords();
    changed.End();
    doAfterScroll();
}

void TDataSet::Last() {
    // Needs a cursor that can go back. The window is filled backwards from the end and the active
    // row is its last.
    checkBiDirectional();
    fire(BeforeNavigate);
    CheckBrowseMode();
    doBeforeScroll();
    ClearBuffers();
    TScopeGuard changed([&] {
        eof = true;
        DataEvent(deDataSetChange, 0);
    });
    InternalLast();
    getPriorRecords();
    if (recordCount > 0) activeRecord = recordCount - 1;
    changed.End();
    doAfterScroll();
}

int TDataSet::MoveBy(int Distance) {
    // The target is empty when the row Distance away is outside the window or is not a stored
    // record. Then no redirect happens, and the move goes by distance as usual.
    if (BeforeNavigate) {
        // The record Distance away, by its bookmark, while the buffers show it: what the event
        // does (a question answered, a new record dropped or stored) may change the rows, and
        // the move then goes to that record, not to whatever is Distance away afterwards; to
        // none when it is gone.
        const TBookmark target = BufferBookmark(activeRecord + Distance);
        fire(BeforeNavigate);
        if (!target.isEmpty() && BufferBookmark(activeRecord + Distance) != target) {
            // When the target is no longer valid, the method returns 0 without moving and fires no
            // scroll events.
            if (!BookmarkValid(target)) return 0;
            GotoBookmark(target);
            return Distance;
        }
    }
    CheckBrowseMode();
    doBeforeScroll();
    // One step forwards in a window of one record (no link shows more): the walk of a batch
    // job, moveBy's loop unrolled for it.
    if (Distance == 1 && !eof && bufferCount == 1 && recordCount == 1 && activeRecord == 0 &&
        state != dsInsert) {
        bof = false;
        int scrollCount = 0;
        TScopeGuard finished([&] { DataEvent(deDataSetScroll, scrollCount); });
        SetCurrentRecord(0);
        const bool moved = GetRecord(buffers[1], gmNext, true) == grOK;
        if (moved) {
            // The fetched record becomes row 0, and the old row becomes the spare. scrollCount -1
            // tells links the window moved on by one.
            std::swap(buffers[0], buffers[1]);
            currentRecord = 0;
            scrollCount = -1;
        } else {
            CursorPosChanged();
            // When no record follows, eof is set, the cursor is marked unknown, and 0 is returned.
            // The scroll event and AfterScroll still fire.
            eof = true;
        }
        finished.End();
        doAfterScroll();
        return moved ? 1 : 0;
    }
    return moveBy(Distance);
}

// MoveBy once BeforeScroll has run.
[[gnu::noinline]] int TDataSet::moveBy(int Distance) {
    int result = 0;
    // Nothing moves, and no scroll events fire, when going forwards at eof or backwards at bof.
    // Otherwise both flags are cleared and set again only where the walk stops.
    if ((Distance > 0 && !eof) || (Distance < 0 && !bof)) {
        bof = false;
        eof = false;
        int scrollCount = 0;
        auto finish = [&] {
            // Each link works out its own distance from the shift of the window.
            DataEvent(deDataSetScroll, scrollCount);
        };
        TScopeGuard finished([&] { finish(); });
        while (Distance > 0) {
            // Moves inside the window cost no fetch. A fetch past the last row scrolls the window
            // by one only when the window was full. With bufferCount 3 full, activeRecord 2 and
            // Distance 2, each step scrolls, scrollCount ends at -2 and the result is 2.
            if (activeRecord < recordCount - 1) {
                ++activeRecord;
            } else {
                int shift = recordCount < bufferCount ? 0 : 1;
                if (getNextRecord()) {
                    scrollCount -= shift;
                    // When the window was not full, the fetch added a row after the active one, so
                    // the step moves onto it. When it was full, the new record rotated into the
                    // row the active one already holds.
                    if (activeRecord < recordCount - 1) ++activeRecord;
                } else {
                    eof = true;
                    break;
                }
            }
            --Distance;
            ++result;
        }
        while (Distance < 0) {
            if (activeRecord > 0) {
                --activeRecord;
            } else {
                int shift = recordCount < bufferCount ? 0 : 1;
                if (getPriorRecord()) {
                    scrollCount += shift;
                    // A window that grew moved activeRecord down with its record, so this step
                    // goes back onto the new first row. A full window leaves activeRecord at 0, on
                    // the new record.
                    if (activeRecord > 0) --activeRecord;
                } else {
                    bof = true;
                    break;
                }
            }
            ++Distance;
            --result;
        }
        finished.End();
        doAfterScroll();
    }
    return result;
}

void TDataSet::Resync(TResyncMode Mode) {
    // rmExact raises when the current record cannot be read again. Otherwise the current record is
    // tried, then the next, then the prior. If none can be read, the window is cleared and shown
    // empty.
    if (Mode.Contains(rmExact)) {
        CursorPosChanged();
        if (GetRecord(buffers[recordCount], gmCurrent, true) != grOK)
            DatabaseError(QString::fromUtf8(SRecordNotFound), this);
    } else if (GetRecord(buffers[recordCount], gmCurrent, false) != grOK &&
               GetRecord(buffers[recordCount], gmNext, false) != grOK &&
               GetRecord(buffers[recordCount], gmPrior, false) != grOK) {
        ClearBuffers();
        DataEvent(deDataSetChange, 0);
        return;
    }
    // rmCenter puts (bufferCount-1)/2 rows above the record, 3 for a window of 7. Otherwise the
    // record keeps its row, with activeRecord rows above it.
    int count = Mode.Contains(rmCenter) ? (bufferCount - 1) / 2 : activeRecord;
    moveBuffer(recordCount, 0);
    activateBuffers();
    TScopeGuard changed([&] { DataEvent(deDataSetChange, 0); });
    while (count > 0 && getPriorRecord())
        --count;
    // Filled forwards first, then backwards. Near the end of the data the window is still filled
    // from above.
    getNextRecords();
    getPriorRecords();
    changed.End();
}

void TDataSet::Refresh() {
    // BeforeRefresh fires after pending edits are posted or cancelled. The cursor is put back
    // before InternalRefresh, and the window is rebuilt around the same record.
    fire(BeforeNavigate);
    CheckBrowseMode();
    fire(BeforeRefresh);
    UpdateCursorPos();
    InternalRefresh();
    refreshLookupLists();
    Resync({});
    fire(AfterRefresh);
}

void TDataSet::checkBrowseMode() {
    CheckActive();
    // deCheckBrowseMode lets controls write what they hold into the record. An edit or insert is
    // then posted when modified and cancelled when not; dsSetKey is always posted.
    DataEvent(deCheckBrowseMode, 0);
    switch (state) {
    case dsEdit:
    case dsInsert:
        UpdateRecord();
        if (modified)
            Post();
        else
            Cancel();
        break;
    case dsSetKey:
        Post();
        break;
    default:
        break;
    }
}

// ---- bookmarks --------------------------------------------------------------------------------

TBookmark TDataSet::BufferBookmark(int Index) const {
    TBookmark r;
    // Empty for any index outside the filled window, and for rows that are not stored records,
    // such as an insert or the BOF and EOF markers.
    if (!GetActive() || Index < 0 || Index >= recordCount || size_t(Index) >= buffers.size())
        return r;
    TRecordBuffer b = buffers[size_t(Index)];
    if (GetBookmarkFlag(b) == bfCurrent) GetBookmarkData(b, r);
    return r;
}

TBookmark TDataSet::GetBookmark() const {
    TBookmark r;
    // Empty when closed or empty, and while the active row is a new record.
    if (!GetActive() || IsEmpty() || buffers.empty()) return r;
    TRecordBuffer b = ActiveBuffer();
    if (GetBookmarkFlag(b) == bfCurrent) GetBookmarkData(b, r);
    return r;
}

void TDataSet::GotoBookmark(const TBookmark& Bookmark) {
    // An empty bookmark changes nothing and fires no events. Otherwise the window is rebuilt
    // centred on the record, and a record that cannot be read raises SRecordNotFound.
    if (Bookmark.isEmpty()) return;
    fire(BeforeNavigate);
    CheckBrowseMode();
    doBeforeScroll();
    InternalGotoBookmark(Bookmark);
    Resync({rmExact, rmCenter});
    doAfterScroll();
}

int TDataSet::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) const {
    // An empty bookmark sorts after any other. Otherwise bytes are compared, and a shorter prefix
    // comes first: "AB" against "ABC" gives -1.
    if (Bookmark1.isEmpty() && Bookmark2.isEmpty()) return 0;
    if (Bookmark1.isEmpty()) return 1;
    if (Bookmark2.isEmpty()) return -1;
    int c = std::memcmp(Bookmark1.constData(), Bookmark2.constData(),
                        size_t(std::min(Bookmark1.size(), Bookmark2.size())));
    if (c != 0) return c < 0 ? -1 : 1;
    return Bookmark1.size() == Bookmark2.size() ? 0
                                                : (Bookmark1.size() < Bookmark2.size() ? -1 : 1);
}

bool TDataSet::BookmarkValid(const TBookmark& Bookmark) const {
    // Decided from the dataset's state and the bookmark alone, without reading any record.
    return GetActive() && !Bookmark.isEmpty();
}

// ---- editing ----------------------------------------------------------------------------------

void TDataSet::CheckOperation(const std::function<void()>& Operation,
                              const TDataSetErrorEvent& ErrorEvent) {
    // Only EDatabaseError is handed to the error event. daFail raises it again and daAbort calls
    // Abort. Any other action puts the cursor back and runs Operation again, as often as the
    // handler asks.
    for (;;) {
        try {
            UpdateCursorPos();
            Operation();
            return;
        } catch (EDatabaseError& e) {
            TDataAction action = daFail;
            if (ErrorEvent) ErrorEvent(this, e, action);
            if (action == daFail) throw;
            if (action == daAbort) Abort();
        }
    }
}

// Inline: the steps around every insert and append.
[[gnu::always_inline]] inline void TDataSet::beginInsertAppend() {
    // Pending edits are settled before the modify check. BeforeInsert can still stop the insert
    // before BeforeScroll fires.
    fire(BeforeNavigate);
    CheckBrowseMode();
    CheckCanModify();
    fire(BeforeInsert);
    doBeforeScroll();
}

[[gnu::always_inline]] inline void TDataSet::endInsertAppend() {
    // If OnNewRecord raises, the dataset goes back to browse and the window is rebuilt before the
    // error goes on.
    SetState(dsInsert);
    try {
        DoOnNewRecord();
    } catch (...) {
        UpdateCursorPos();
        SetState(dsBrowse);
        Resync({});
        throw;
    }
    // Cleared after OnNewRecord, so its defaults do not count as changes. A record left as
    // OnNewRecord filled it is cancelled, not posted, by a browse check.
    modified = false;
    DataEvent(deDataSetChange, 0);
    fire(AfterInsert);
    doAfterScroll();
}

void TDataSet::Insert() {
    beginInsertAppend();
    // Taken before the buffers move. The new record carries the bookmark of the one it was
    // inserted before.
    TBookmark oldCurrent = GetBookmark();
    // The spare buffer becomes the active row and the rows below move down. In a full window the
    // last row falls into the spare slot, so recordCount stays as it was.
    moveBuffer(recordCount, activeRecord);
    CursorPosChanged();
    TRecordBuffer b = ActiveBuffer();
    InitRecord(b);
    if (recordCount == 0)
        SetBookmarkFlag(b, bfBOF);
    else
        SetBookmarkData(b, oldCurrent);
    if (recordCount < bufferCount) ++recordCount;
    InternalInsert();
    endInsertAppend();
}

void TDataSet::Append() {
    beginInsertAppend();
    ClearBuffers();
    // The new record stands alone in row 0, flagged EOF so a read of its position goes to the last
    // record. The records before it are then fetched, so it shows at the end.
    TRecordBuffer b = buffers[0];
    InitRecord(b);
    SetBookmarkFlag(b, bfEOF);
    recordCount = 1;
    bof = false;
    if (recordCount < bufferCount) getPriorRecords();
    InternalInsert();
    endInsertAppend();
}

void TDataSet::Edit() {
    if (state == dsEdit || state == dsInsert) return;
    // Editing an empty dataset starts an insert. insertBegunByEdit is true only while that Insert
    // runs.
    if (recordCount == 0) {
        insertBegunByEdit = true;
        TScopeGuard done([this] { insertBegunByEdit = false; });
        Insert();
        return;
    }
    CheckBrowseMode();
    CheckCanModify();
    fire(BeforeEdit);
    // The calculated fields are worked out before the state becomes dsEdit, so controls see the
    // whole record when deRecordChange arrives.
    CheckOperation([this] { InternalEdit(); }, OnEditError);
    GetCalcFields(ActiveBuffer());
    SetState(dsEdit);
    DataEvent(deRecordChange, 0);
    fire(AfterEdit);
}

void TDataSet::CancelUnchangedEdit() {
    if (state != dsEdit) return;
    // a field written and written back (a choice typed and taken back) changed nothing either
    if (modified) {
        for (TField* f : fields->list) {
            if (f->fieldKind != fkData) continue;
            // (the record as it was when the edit began, not as the server last sent it)
            const Variant was = TDataSet::GetStateFieldValue(dsOldValue, f);
            const Variant is = f->GetAsVariant();
            // Any difference keeps the edit: one side clear and not the other, unequal values, or
            // a comparison that raised. The qualified call runs this class's GetStateFieldValue
            // even where a subclass overrides it.
            if (VarIsClear(was) != VarIsClear(is)) return;
            try {
                if (!VarIsClear(is) && !VarSameValue(was, is)) return;
            } catch (const Exception&) {
                return;
            }
        }
    }
    Cancel();
}

// CheckRequiredFields once some field is required.
void TDataSet::checkRequiredFields() {
    // Checks fields in list order. The first required, writable data field that is null gets
    // focus, and its name is in the error.
    for (TField* f : fields->list) {
        if (f->required && !f->readOnly && f->fieldKind == fkData && f->IsNull()) {
            f->FocusControl();
            DatabaseErrorFmt(QString::fromUtf8(SFieldRequired), {f->GetDisplayName()}, this);
        }
    }
}

void TDataSet::Post() {
    // UpdateRecord runs before the state test, so controls write what they hold even when nothing
    // is being edited.
    UpdateRecord();
    if (state != dsEdit && state != dsInsert) return;
    DataEvent(deCheckBrowseMode, 0);
    // A detail posted on that step may have posted this record through a rule of its own (an
    // appointment's post writes into the employee's row and posts it): the record is stored,
    // and posting it again would store it twice.
    if (state != dsEdit && state != dsInsert) return;
    fire(BeforePost);
    // With a handler, the required check and InternalPost run again on each retry the handler asks
    // for.
    if (OnPostError) {
        CheckOperation(
            [this] {
                CheckRequiredFields();
                InternalPost();
            },
            OnPostError);
    } else {
        // with no handler to ask, a failure goes straight to the caller
        UpdateCursorPos();
        CheckRequiredFields();
        InternalPost();
    }
    // Browse state comes before Resync, so the window is rebuilt around the stored record.
    // AfterPost fires last.
    SetState(dsBrowse);
    Resync({});
    fire(AfterPost);
}

void TDataSet::Cancel() {
    if (state != dsEdit && state != dsInsert) return;
    DataEvent(deCheckBrowseMode, 0);
    fire(BeforeCancel);
    // Only a cancelled insert fires scroll events, since its row leaves the window and the active
    // record changes.
    bool scrollEvents = state == dsInsert;
    if (scrollEvents) doBeforeScroll();
    UpdateCursorPos();
    InternalCancel();
    SetState(dsBrowse);
    Resync({});
    fire(AfterCancel);
    if (scrollEvents) doAfterScroll();
}

void TDataSet::Delete() {
    CheckActive();
    // Deleting a record that is being inserted, or a search key, only cancels it. An empty dataset
    // raises SDataSetEmpty.
    if (state == dsInsert || state == dsSetKey) {
        Cancel();
        return;
    }
    if (recordCount == 0) DatabaseError(QString::fromUtf8(SDataSetEmpty), this);
    DataEvent(deCheckBrowseMode, 0);
    fire(BeforeDelete);
    doBeforeScroll();
    CheckOperation([this] { InternalDelete(); }, OnDeleteError);
    SetState(dsBrowse);
    Resync({});
    fire(AfterDelete);
    doAfterScroll();
}

void TDataSet::ClearFields() {
    // Allowed only while editing, inserting or setting a key. Read-only fields and calculated
    // fields keep their values.
    if (state != dsEdit && state != dsInsert && state != dsSetKey)
        DatabaseError(QString::fromUtf8(SNotEditing), this);
    for (TField* f : fields->list)
        if (f->fieldKind == fkData && !f->readOnly) f->Clear();
}

void TDataSet::SetFields(std::initializer_list<Variant> Values) {
    // Values go to the fields by position. An empty Variant leaves that field as it is, and extra
    // values are ignored: {1, Empty, "x"} sets fields 0 and 2.
    int i = 0;
    for (const Variant& v : Values) {
        if (i >= fields->Count()) break;
        if (!v.IsEmpty()) fields->list[size_t(i)]->SetAsVariant(v);
        ++i;
    }
}

void TDataSet::AppendRecord(std::initializer_list<Variant> Values) {
    // If setting or posting raises while the record is still being inserted, it is cancelled
    // before the error goes on.
    Append();
    try {
        SetFields(Values);
        Post();
    } catch (...) {
        if (state == dsInsert) Cancel();
        throw;
    }
}

void TDataSet::InsertRecord(std::initializer_list<Variant> Values) {
    // The same as AppendRecord, with the new record placed before the current one.
    Insert();
    try {
        SetFields(Values);
        Post();
    } catch (...) {
        if (state == dsInsert) Cancel();
        throw;
    }
}

// ---- old and new values -----------------------------------------------------------------------

Variant TDataSet::GetStateFieldValue(TDataSetState State, TField* Field) {
    // A record being inserted has no old value, so it reads as null. Outside an edit the old value
    // is the current one. While editing, the stored record is read again into the spare buffer,
    // and a read that fails gives null.
    if (State == dsOldValue) {
        if (state == dsInsert) return Null();
        if (state != dsEdit) return Field->GetAsVariant();
        // The record as stored: read it again into the spare buffer.
        UpdateCursorPos();
        TRecordBuffer tmp = TempBuffer();
        if (!tmp || GetRecord(tmp, gmCurrent, false) != grOK) return Null();
        return OldFieldValue(tmp, Field);
    }
    return Field->GetAsVariant();
}

Variant TDataSet::OldFieldValue(TRecordBuffer Buffer, TField* Field) {
    // Field reads go to Buffer while in dsOldValue. The guard restores the previous buffer and
    // state even if the read raises.
    TDataSetState saved = SetTempState(dsOldValue);
    TRecordBuffer savedOld = OldValueBuffer;
    OldValueBuffer = Buffer;
    Variant v;
    TScopeGuard restore([&] {
        OldValueBuffer = savedOld;
        RestoreState(saved);
    });
    v = Field->GetAsVariant();
    restore.End();
    return v;
}

// ---- blobs and text ---------------------------------------------------------------------------

std::unique_ptr<TBlobStream> TDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
    // Raises for a field that is not a blob. Any mode but bmRead first checks that the field may
    // be modified.
    if (!Field->IsBlob())
        DatabaseErrorFmt(QString::fromUtf8(SNotABlobField), {Field->GetDisplayName()}, this);
    if (Mode != bmRead) Field->CheckCanModify();
    return std::make_unique<TBlobStream>(this, Field, Mode);
}

QByteArray TDataSet::ReadBlob(TField* Field) {
    // At this level every field raises SNotABlobField.
    DatabaseErrorFmt(QString::fromUtf8(SNotABlobField), {Field->GetDisplayName()}, this);
}

void TDataSet::WriteBlob(TField* Field, const QByteArray&) {
    DatabaseErrorFmt(QString::fromUtf8(SNotABlobField), {Field->GetDisplayName()}, this);
}

TBlobStream::TBlobStream(TDataSet* ADataSet, TField* AField, TBlobStreamMode AMode)
    : dataSet(ADataSet), field(AField), mode(AMode) {
    // A stream opened for writing starts empty; the other modes start with the field's current
    // bytes.
    if (mode != bmWrite) SetBytes(dataSet->ReadBlob(field));
}

void TBlobStream::Commit() {
    if (mode == bmRead) return;
    // The former value is read first, so a refused change can be put back. An error from putting
    // it back is swallowed, and the refusal reaches the caller.
    const QByteArray former = dataSet->ReadBlob(field);
    const QByteArray bytes = GetBytes();
    dataSet->WriteBlob(field, bytes); // raises with the record as it was
    try {
        dataSet->NotifyFieldChange(field);
    } catch (...) {
        // The change was refused: the former value goes back, and the refusal to the caller.
        try {
            dataSet->WriteBlob(field, former);
        } catch (...) {
        }
        throw;
    }
}

int TDataSet::Translate(const char* Src, char* Dest, bool ToOem) {
    // Copies Src and its terminator to Dest, which may overlap or be Src itself, and returns the
    // length without the terminator.
    size_t n = std::strlen(Src);
    if (Src != Dest) std::memmove(Dest, Src, n + 1);
    return int(n);
}

// ---- filter hook ------------------------------------------------------------------------------

bool TDataSet::TestBuffer(TRecordBuffer Buffer, const std::function<bool()>& Test) {
    // Field reads inside Test go to Buffer in dsFilter. The guard restores the previous filter
    // buffer and state even when Test raises.
    TDataSetState saved = SetTempState(dsFilter);
    TRecordBuffer savedFilter = FilterBuffer;
    FilterBuffer = Buffer;
    bool result;
    TScopeGuard restore([&] {
        FilterBuffer = savedFilter;
        RestoreState(saved);
    });
    result = Test();
    restore.End();
    return result;
}

bool TDataSet::RecordFilterAccepts(TRecordBuffer Buffer) {
    // Accepts every record when not filtered or when there is neither filter text nor handler. The
    // filter text decides first, and OnFilterRecord sees that result and may change it.
    if (!filtered || (!filterProgram && !OnFilterRecord)) return true;
    return TestBuffer(Buffer, [this] {
        bool accept = !filterProgram || filterTextAccepts();
        if (accept && OnFilterRecord) OnFilterRecord(this, accept);
        return accept;
    });
}

void TDataSet::SetFiltered(bool Value) {
    // On an active dataset, a pending edit is settled before the flag changes. First then
    // refetches from the start under the new filter.
    if (filtered == Value) return;
    if (GetActive()) {
        CheckBrowseMode();
        filtered = Value;
        First();
    } else {
        filtered = Value;
    }
}

void TDataSet::SetFilterOptions(TFilterOptions Value) {
    // Refetches only when a filter is in effect; otherwise the options are stored for later.
    if (filterOptions == Value) return;
    filterOptions = Value;
    if (GetActive() && filtered) {
        CheckBrowseMode();
        First();
    }
}

// ---- searching --------------------------------------------------------------------------------

static bool isTextType(TFieldType t) {
    // The types whose keys Locate compares as text.
    return t == ftString || t == ftFixedChar || t == ftWideString || t == ftMemo ||
           t == ftFmtMemo || t == ftGuid;
}

namespace {

// One key field of a search and the value it is to have, worked out once for the whole scan:
// a text key is made text once, and a text field is compared where its bytes are.
struct TKeyMatch {
    TField* Field;
    Variant Key;
    QString Text;
    // the field when it is a text compared as it is (case-sensitive)
    TStringField* Exact = nullptr;
    bool Clear;
    bool IsText;
    bool Partial;
    bool CaseInsensitive;

    // Only the last key may match a prefix. A case-sensitive text key on a TStringField is
    // compared by that field's MatchesText. A clear key or a non-text field makes no text.
    TKeyMatch(TField* F, const Variant& K, bool Last, TLocateOptions Options)
        : Field(F), Key(K), Clear(VarIsClear(K)), IsText(isTextType(F->GetDataType())),
          Partial(Last && Options.Contains(loPartialKey)),
          CaseInsensitive(Options.Contains(loCaseInsensitive)) {
        if (Clear || !IsText) return;
        Text = VarToStr(K);
        if (!CaseInsensitive) Exact = dynamic_cast<TStringField*>(F);
    }
    // Texts as texts (case and prefix by the options), other values by the Variant comparison;
    // a clear key matches a null field.
    bool Matches() const {
        // The field's own compare comes first. Otherwise a clear key matches only null, and a null
        // field matches no other key. A partial key compares the value's first characters: key
        // "Sm" matches "Smith".
        if (Exact) return Exact->MatchesText(Text, Partial);
        if (Clear) return Field->IsNull();
        if (Field->IsNull()) return false;
        if (IsText) {
            QString value = Field->GetAsString();
            if (Partial) value = value.left(Text.size());
            return CaseInsensitive ? AnsiCompareText(value, Text) == 0 : value == Text;
        }
        // Values the Variant comparison cannot compare count as no match.
        try {
            return VarCompareValue(Field->GetAsVariant(), Key) == vrEqual;
        } catch (const Exception&) {
            return false;
        }
    }
};

// The keys of a search, as RecordMatches pairs the fields with the values; false when the
// values cannot match any record (a count of values other than the fields').
bool keyMatches(const QList<TField*>& KeyFields, const Variant& KeyValues, TLocateOptions Options,
                std::vector<TKeyMatch>& Keys) {
    // One field takes a scalar, or an array of exactly one element. Several fields need an array
    // of as many elements: "A;B" with [1, 2] pairs A with 1 and B with 2.
    const int n = int(KeyFields.size());
    if (n == 1) {
        Variant key = KeyValues;
        if (KeyValues.IsArray()) {
            if (KeyValues.ElementCount() != 1) return false;
            key = KeyValues[KeyValues.LowBound()];
        }
        Keys.emplace_back(KeyFields[0], key, true, Options);
        return true;
    }
    if (!KeyValues.IsArray() || KeyValues.ElementCount() != n) return false;
    for (int i = 0; i < n; ++i)
        Keys.emplace_back(KeyFields[i], KeyValues[KeyValues.LowBound() + i], i == n - 1, Options);
    return true;
}

bool allMatch(const std::vector<TKeyMatch>& Keys) {
    // Stops at the first key that does not match.
    for (const TKeyMatch& k : Keys)
        if (!k.Matches()) return false;
    return true;
}

} // namespace

bool TDataSet::RecordMatches(const QList<TField*>& KeyFields, const Variant& KeyValues,
                             TLocateOptions Options) const {
    // The same test the scan uses, made for the record the fields read now.
    std::vector<TKeyMatch> keys;
    return keyMatches(KeyFields, KeyValues, Options, keys) && allMatch(keys);
}

// Scans the records through the cursor (no events, no window change) for the first one
// Matches accepts; on success Found is its bookmark and the spare buffer holds the record. The
// cursor is left elsewhere: callers put it back with UpdateCursorPos or move it. Each record is
// read in the filter state (as TestBuffer reads it) without a call through a function object.
template <class TMatch> bool TDataSet::findRecordWhere(const TMatch& Matches, TBookmark& Found) {
    TRecordBuffer tmp = TempBuffer();
    if (!tmp) return false;
    // Marked unknown before the scan moves the cursor. The guard marks it again on leaving, even
    // when a read or Matches raises.
    CursorPosChanged();
    InternalFirst();
    bool found = false;
    TScopeGuard moved([this] { CursorPosChanged(); });
    while (GetRecord(tmp, gmNext, true) == grOK) {
        // Each record is tested in dsFilter against the spare buffer. The guard restores the state
        // even when Matches raises.
        const TDataSetState saved = SetTempState(dsFilter);
        TRecordBuffer savedFilter = FilterBuffer;
        FilterBuffer = tmp;
        TScopeGuard restore([&] {
            FilterBuffer = savedFilter;
            RestoreState(saved);
        });
        const bool match = Matches();
        restore.End();
        if (match) {
            GetBookmarkData(tmp, Found);
            found = true;
            break;
        }
    }
    moved.End();
    return found;
}

// The first record whose keys match; the keys are worked out once for the whole scan.
bool TDataSet::findRecord(const QList<TField*>& KeyFields, const Variant& KeyValues,
                          TLocateOptions Options, TBookmark& Found) {
    std::vector<TKeyMatch> keys;
    keys.reserve(size_t(KeyFields.size()));
    // When the values cannot match, no record is read, but the cursor is still marked as unknown.
    if (!keyMatches(KeyFields, KeyValues, Options, keys)) {
        CursorPosChanged();
        return false;
    }
    return findRecordWhere([&keys] { return allMatch(keys); }, Found);
}

void TDataSet::gotoFound(const TBookmark& Found) {
    // Fires BeforeScroll and AfterScroll around the jump, and centres the window on the found
    // record.
    doBeforeScroll();
    InternalGotoBookmark(Found);
    Resync({rmExact, rmCenter});
    doAfterScroll();
}

bool TDataSet::Locate(const QString& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
    fire(BeforeNavigate);
    CheckBrowseMode();
    QList<TField*> keys;
    // The names are resolved before the empty check, so a bad name raises even on an empty
    // dataset. Without a match the cursor is put back and nothing scrolls.
    GetFieldList(keys, KeyFields);
    if (IsEmpty()) return false;
    TBookmark found;
    bool ok = findRecord(keys, KeyValues, Options, found);
    if (!ok) {
        UpdateCursorPos();
        return false;
    }
    gotoFound(found);
    return true;
}

bool TDataSet::LocateTyped(const QString& Field, const QString& Typed) {
    fire(BeforeNavigate);
    CheckBrowseMode();
    TField* f = FieldByName(Field);
    // An empty typed text finds nothing. Each record's text is tested with StartsWithTyped.
    if (IsEmpty() || Typed.isEmpty()) return false;
    TBookmark found;
    if (!findRecordWhere([f, &Typed] { return StartsWithTyped(f->GetAsString(), Typed); }, found)) {
        UpdateCursorPos();
        return false;
    }
    gotoFound(found);
    return true;
}

Variant TDataSet::Lookup(const QString& KeyFields, const Variant& KeyValues,
                         const QString& ResultFields) {
    // Fires no BeforeNavigate and no scroll events, and the window does not move. Options are
    // empty, so keys match whole and case-sensitive.
    CheckBrowseMode();
    QList<TField*> keys;
    GetFieldList(keys, KeyFields);
    QList<TField*> results;
    GetFieldList(results, ResultFields);
    if (IsEmpty()) return Null();
    TBookmark found;
    Variant result = Null();
    // The guard puts the cursor back on the active record whether or not a record was found, and
    // also when the search raises.
    TScopeGuard back([this] { UpdateCursorPos(); });
    if (findRecord(keys, KeyValues, {}, found)) {
        // The result fields are read from the spare buffer, which still holds the found record.
        // One field gives a plain value, several give an array from 0.
        TestBuffer(TempBuffer(), [&] {
            if (results.size() == 1) {
                result = results[0]->GetAsVariant();
            } else {
                result = VarArrayCreate(0, int(results.size()) - 1);
                for (int i = 0; i < results.size(); ++i)
                    result[i] = results[i]->GetAsVariant();
            }
            return true;
        });
    }
    back.End();
    return result;
}
