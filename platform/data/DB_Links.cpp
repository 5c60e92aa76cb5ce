// Data sources and data links.
#include "DB.h"
#include "ScopeGuard.h"

#include <algorithm>

// ---- TDataSource --------------------------------------------------------------------------------

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

// Destroying() comes first so SetState, reached through SetDataSet(nullptr), skips OnStateChange
// and OnDataChange. Each link is popped and has its dataSource cleared before updateState, so it
// turns inactive and its own destructor no longer calls removeLink on this source.
TDataSource::~TDataSource() {
    Destroying();
    // Links outlive their source in many owners' orders: detach them quietly.
    while (!dataLinks.empty()) {
        TDataLink* l = dataLinks.back();
        dataLinks.pop_back();
        l->dataSource = nullptr;
        l->updateState();
    }
    SetDataSet(nullptr);
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // Clearing the dataset when it is removed keeps the stored pointer from outliving it;
    // FreeNotification in SetDataSet is what makes this call arrive.
    if (Operation == opRemove && AComponent == dataSet) SetDataSet(nullptr);
}

// Walks upward from DataSet: the data source that dataset reports, then that source's dataset, and
// so on. It returns true if this source appears, because attaching would then close a loop. The
// guard stops after 1000 steps, so a loop that does not pass through this source cannot hang the
// walk.
bool TDataSource::IsLinkedTo(TDataSet* DataSet) const {
    int guard = 0;
    while (DataSet && guard++ < 1000) {
        TDataSource* s = DataSet->GetDataSource();
        if (!s) break;
        if (s == this) return true;
        DataSet = s->GetDataSet();
    }
    return false;
}

void TDataSource::SetDataSet(TDataSet* ADataSet) {
    if (ADataSet == dataSet) return;
    // The cycle check runs before anything is changed, so a raised error leaves the old dataset
    // attached.
    if (IsLinkedTo(ADataSet)) DatabaseError(QString::fromUtf8(SCircularDataLink), this);
    if (dataSet) {
        auto& v = dataSet->dataSources;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        dataSet->RemoveFreeNotification(this);
        TDataSet* old = dataSet;
        // dataSet is cleared before UpdateState, so the links drop to dsInactive with respect to
        // the old dataset.
        dataSet = nullptr;
        // The old dataset recounts its buffers without this source, unless it is itself being torn
        // down.
        if (!old->IsDestroying()) old->updateBufferCount();
        // the links let go of the old dataset before they meet the new one, also when both
        // are open
        UpdateState();
    }
    dataSet = ADataSet;
    if (dataSet) {
        // Registering in dataSources before updateBufferCount lets the recount include this
        // source's links.
        dataSet->dataSources.push_back(this);
        dataSet->FreeNotification(this);
        dataSet->updateBufferCount();
    }
    // Adopts the new dataset's state, or dsInactive when ADataSet is null.
    UpdateState();
}

// While disabled, UpdateState reports dsInactive even though a dataset is attached, so every link
// goes inactive.
void TDataSource::SetEnabled(bool Value) {
    if (enabled == Value) return;
    enabled = Value;
    UpdateState();
}

void TDataSource::Edit() {
    // Only starts editing from dsBrowse, and only when autoEdit is set; in any other state the
    // call does nothing.
    if (autoEdit && state == dsBrowse && dataSet) dataSet->Edit();
}

void TDataSource::UpdateState() {
    if (enabled && dataSet)
        SetState(dataSet->GetState());
    else
        SetState(dsInactive);
}

void TDataSource::SetState(TDataSetState Value) {
    if (state == Value) return;
    TDataSetState prior = state;
    state = Value;
    // Links learn the new state before the handlers run. OnDataChange fires with a null field only
    // on leaving dsInactive, so listeners load the first data once.
    NotifyDataLinks(deUpdateState, 0);
    if (!IsDestroying()) {
        if (OnStateChange) OnStateChange(this);
        if (prior == dsInactive && OnDataChange) OnDataChange(this, nullptr);
    }
}

void TDataSource::NotifyDataLinks(TDataEvent Event, intptr_t Info) {
    // A link may detach itself while told: walk a copy and skip links gone meanwhile.
    std::vector<TDataLink*> copy = dataLinks;
    // Links are told newest first. Each one is checked against the live list, so a link removed by
    // an earlier one's handler is not called.
    for (auto it = copy.rbegin(); it != copy.rend(); ++it)
        if (std::find(dataLinks.begin(), dataLinks.end(), *it) != dataLinks.end())
            (*it)->DataEvent(Event, Info);
}

void TDataSource::DataEvent(TDataEvent Event, intptr_t Info) {
    if (Event == deUpdateState) {
        // deUpdateState re-reads the dataset's state rather than being forwarded; links hear of it
        // only through SetState, and only when the state really changed.
        UpdateState();
        return;
    }
    // An inactive source, whether disabled or without a dataset, swallows every other event. When
    // active, its links are told before its own handlers.
    if (state == dsInactive) return;
    NotifyDataLinks(Event, Info);
    switch (Event) {
    case deFieldChange:
        // For deFieldChange, Info carries the TField pointer of the changed field.
        if (OnDataChange) OnDataChange(this, reinterpret_cast<TField*>(Info));
        break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
        if (OnDataChange) OnDataChange(this, nullptr);
        break;
    case deUpdateRecord:
        if (OnUpdateData) OnUpdateData(this);
        break;
    default:
        break;
    }
}

void TDataSource::addLink(TDataLink* Link) {
    // The dataset recounts its buffers because the set of links sharing it has changed.
    dataLinks.push_back(Link);
    if (dataSet) dataSet->updateBufferCount();
}

void TDataSource::removeLink(TDataLink* Link) {
    // Erases every occurrence of Link; the recount is skipped while the dataset is being
    // destroyed.
    dataLinks.erase(std::remove(dataLinks.begin(), dataLinks.end(), Link), dataLinks.end());
    if (dataSet && !dataSet->IsDestroying()) dataSet->updateBufferCount();
}

// ---- TDataLink ----------------------------------------------------------------------------------

TDataLink::TDataLink() = default;

TDataLink::~TDataLink() {
    // Unregistering here keeps the source from notifying a freed link.
    if (dataSource) {
        dataSource->removeLink(this);
        dataSource = nullptr;
    }
}

TDataSet* TDataLink::GetDataSet() const {
    return dataSource ? dataSource->GetDataSet() : nullptr;
}

void TDataLink::SetDataSource(TDataSource* ADataSource) {
    if (dataSource == ADataSource) return;
    // Once dataSourceFixed is set, any real change raises; assigning the same source was already
    // accepted above.
    if (dataSourceFixed) DatabaseError(QStringLiteral("DataSource cannot be changed"));
    if (dataSource) {
        TDataSource* old = dataSource;
        // dataSource is cleared before removeLink, so the link already reports no source while the
        // old dataset recounts its buffers.
        dataSource = nullptr;
        old->removeLink(this);
    }
    dataSource = ADataSource;
    if (dataSource) dataSource->addLink(this);
    updateState();
}

void TDataLink::SetReadOnly(bool Value) {
    if (readOnly == Value) return;
    readOnly = Value;
    updateState();
}

void TDataLink::updateState() {
    // Active whenever the source's state is anything but dsInactive. Editing also needs an
    // edit-mode state and readOnly false.
    setActive(dataSource && dataSource->GetState() != dsInactive);
    setEditing(dataSource && dsEditModes.Contains(dataSource->GetState()) && !readOnly);
}

void TDataLink::setActive(bool Value) {
    if (active == Value) return;
    active = Value;
    // Activation clamps the window around the active record; deactivation resets it to the start.
    // ActiveChanged runs only after that.
    if (Value)
        updateRange();
    else
        firstRecord = 0;
    ActiveChanged();
}

void TDataLink::setEditing(bool Value) {
    if (editing == Value) return;
    editing = Value;
    EditingChanged();
}

void TDataLink::updateRange() {
    TDataSet* ds = GetDataSet();
    if (!ds) return;
    // The window of bufferCount rows must hold the dataset's active record and must not start past
    // the dataset's buffers. Example: link bufferCount 3, activeRecord 5, dataset bufferCount 10:
    // lo=3, hi=min(7,5)=5, so firstRecord 0 becomes 3. If lo exceeds hi, hi wins because it is
    // applied last.
    int lo = std::max(0, ds->activeRecord - bufferCount + 1);
    int hi = std::max(0, ds->bufferCount - bufferCount);
    hi = std::min(hi, ds->activeRecord);
    if (firstRecord < lo) firstRecord = lo;
    if (firstRecord > hi) firstRecord = hi;
}

int TDataLink::GetActiveRecord() const {
    TDataSet* ds = GetDataSet();
    if (!active || !ds) return 0;
    if (dataSource->GetState() == dsSetKey) return 0;
    // Returns a window-relative index; it is 0 when inactive or in dsSetKey.
    return ds->activeRecord - firstRecord;
}

void TDataLink::SetActiveRecord(int Value) {
    TDataSet* ds = GetDataSet();
    if (!active || !ds || dataSource->GetState() == dsSetKey) return;
    int target = Value + firstRecord;
    // Converts the value to a dataset buffer index. Targets outside [0, max(recordCount,1)) are
    // ignored, so 0 is still accepted when the dataset has no records.
    if (target >= 0 && target < std::max(ds->recordCount, 1)) ds->activeRecord = target;
}

void TDataLink::SetBufferCount(int Value) {
    // Values below 1 are raised to 1.
    if (Value < 1) Value = 1;
    if (bufferCount == Value) return;
    bufferCount = Value;
    if (active) {
        TDataSet* ds = GetDataSet();
        // The dataset recounts before updateRange, because the range reads the dataset's new
        // bufferCount.
        ds->updateBufferCount();
        updateRange();
    }
}

int TDataLink::GetRecordCount() const {
    TDataSet* ds = GetDataSet();
    if (!active || !ds) return 0;
    if (dataSource->GetState() == dsSetKey) return 1;
    int r = ds->recordCount - firstRecord;
    // Rows of the dataset that fall inside the window. Example: recordCount 10, firstRecord 8,
    // bufferCount 5 gives 2. In dsSetKey it is always 1.
    return std::clamp(r, 0, bufferCount);
}

bool TDataLink::GetBOF() const {
    TDataSet* ds = GetDataSet();
    // With no dataset, the link counts as being both at the beginning and at the end.
    return ds ? ds->Bof() : true;
}

bool TDataLink::GetEOF() const {
    TDataSet* ds = GetDataSet();
    return ds ? ds->Eof() : true;
}

bool TDataLink::Edit() {
    if (!readOnly && dataSource) dataSource->Edit();
    // Returns editing, which becomes true only if the source's state change reached this link
    // through deUpdateState.
    return editing;
}

void TDataLink::UpdateRecord() {
    // While updating is true, deFieldChange and deRecordChange raised by UpdateData's own writes
    // do not reach RecordChanged.
    updating = true;
    TScopeGuard restore([&] { updating = false; });
    UpdateData();
    restore.End();
}

void TDataLink::DataSetChanged() {
    // By default scroll and layout changes fall back to this, and this reloads the whole record
    // through RecordChanged(nullptr).
    RecordChanged(nullptr);
}

void TDataLink::DataSetScrolled(int) {
    DataSetChanged();
}

void TDataLink::LayoutChanged() {
    DataSetChanged();
}

void TDataLink::DataEvent(TDataEvent Event, intptr_t Info) {
    if (Event == deUpdateState) {
        updateState();
        return;
    }
    // Only deUpdateState is handled while inactive, since it is what can activate the link.
    if (!active) return;
    switch (Event) {
    case deFieldChange:
    case deRecordChange:
        if (!updating) RecordChanged(reinterpret_cast<TField*>(Info));
        break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
        int count = 0;
        if (dataSource->GetState() != dsSetKey) {
            TDataSet* ds = GetDataSet();
            int act = ds->activeRecord;
            // Info is how many rows the dataset's buffers shifted; the window first moves by that
            // much.
            int first = firstRecord + int(Info);
            int last = first + bufferCount - 1;
            // count is the extra move needed to bring the active record back into the window.
            // Example: first 0, bufferCount 3, act 4 gives last 2, count 2, firstRecord 2.
            if (act > last)
                count = act - last;
            else if (act < first)
                count = act - first;
            firstRecord = first + count;
            // Keep the window on filled buffers where it can be.
            if (firstRecord > 0 && firstRecord + bufferCount > ds->recordCount) {
                // Example: recordCount 4, bufferCount 3, first 3, act 3: the window overruns, so
                // lo=1, firstRecord becomes 1, and a scroll's count drops by 2 to -2.
                int lo = std::max(0, std::min(act, ds->recordCount - bufferCount));
                if (lo < firstRecord) {
                    if (Event == deDataSetScroll) count -= firstRecord - lo;
                    firstRecord = lo;
                }
            }
            if (firstRecord < 0) firstRecord = 0;
        }
        if (Event == deDataSetChange)
            DataSetChanged();
        else if (Event == deDataSetScroll)
            DataSetScrolled(count);
        else
            LayoutChanged();
        break;
    }
    case deUpdateRecord:
        UpdateRecord();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case deFocusControl:
        // Info points at a TField*. Clearing it marks the request as taken, so later links see
        // null.
        FocusControl(reinterpret_cast<TField**>(Info));
        break;
    default:
        break;
    }
}

// ---- TFieldDataLink -----------------------------------------------------------------------------

void TFieldDataLink::SetFieldName(const QString& Value) {
    if (fieldName == Value) return;
    fieldName = Value;
    updateField();
}

void TFieldDataLink::setField(TField* Value) {
    if (field == Value) return;
    // The editing state depends on the field through GetCanModify, so it is re-evaluated, and the
    // control reloads its value.
    field = Value;
    EditingChanged();
    RecordChanged(nullptr);
}

void TFieldDataLink::updateField() {
    TField* f = nullptr;
    // The field is looked up only while the link is active with a non-empty name; otherwise it
    // becomes null.
    if (GetActive() && !fieldName.isEmpty()) f = GetDataSet()->FieldByName(fieldName);
    setField(f);
}

bool TFieldDataLink::GetCanModify() const {
    return !GetReadOnly() && field && field->CanModify();
}

bool TFieldDataLink::Edit() {
    // The source is asked to edit only when the field can be modified. editingState is returned
    // rather than the base editing flag.
    if (GetCanModify()) TDataLink::Edit();
    return editingState;
}

void TFieldDataLink::Reset() {
    RecordChanged(nullptr);
}

void TFieldDataLink::TakeBack() {
    Reset();
    // what the control held was all the edit had: the record goes back to how it was
    if (TDataSet* ds = GetDataSet()) ds->CancelUnchangedEdit();
}

void TFieldDataLink::ActiveChanged() {
    updateField();
    if (OnActiveChange) OnActiveChange(this);
}

void TFieldDataLink::EditingChanged() {
    // editingState combines base editing with GetCanModify. Any change of it discards pending
    // control changes by clearing modified.
    bool v = TDataLink::GetEditing() && GetCanModify();
    if (editingState != v) {
        editingState = v;
        modified = false;
        if (OnEditingChange) OnEditingChange(this);
    }
}

void TFieldDataLink::FocusControl(TField** Field) {
    if (*Field && *Field == field && OnFocusRequest && OnFocusRequest()) *Field = nullptr;
}

void TFieldDataLink::LayoutChanged() {
    updateField();
}

void TFieldDataLink::RecordChanged(TField* Field) {
    // Reacts to a whole-record change (null) or to a change of its own field: the control reloads
    // and its pending changes are dropped.
    if (!Field || Field == field) {
        if (OnDataChange) OnDataChange(this);
        modified = false;
    }
}

void TFieldDataLink::UpdateData() {
    if (modified) {
        // modified is cleared even when there is no field or no handler, so the pending value is
        // dropped.
        if (field && OnUpdateData) OnUpdateData(this);
        modified = false;
    }
}

// ---- TMasterDataLink ----------------------------------------------------------------------------

void TMasterDataLink::SetFieldNames(const QString& Value) {
    if (fieldNames == Value) return;
    fieldNames = Value;
    // Rebuilds the master field list from the new names.
    ActiveChanged();
}

void TMasterDataLink::ActiveChanged() {
    fields.clear();
    if (GetActive()) {
        // On a lookup error the list is left empty and the error propagates, so neither handler
        // runs.
        try {
            GetDataSet()->GetFieldList(fields, fieldNames);
        } catch (const EDatabaseError&) {
            fields.clear();
            throw;
        }
    }
    // A detail being torn down gets no callbacks.
    if (detail->IsDestroying()) return;
    if (GetActive()) {
        if (OnMasterChange) OnMasterChange(this);
    } else if (OnMasterDisable) {
        OnMasterDisable(this);
    }
}

void TMasterDataLink::CheckBrowseMode() {
    // Forwarded only to an active detail, and only when its KeepsEditFromMaster is not set.
    if (detail->GetActive() && !detail->KeepsEditFromMaster) detail->CheckBrowseMode();
}

void TMasterDataLink::LayoutChanged() {
    ActiveChanged();
}

void TMasterDataLink::RecordChanged(TField* Field) {
    if (detail->IsDestroying()) return;
    // The detail is told only of whole-record changes or changes to one of the linked master
    // fields.
    if ((!Field || fields.contains(Field)) && OnMasterChange) OnMasterChange(this);
}
