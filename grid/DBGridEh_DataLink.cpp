// The grid's data link: the field map and the dataset's news passed on to the grid.
#include "DBGridEh.h"

#include "ComCtrls.h"
#include "ScopeGuard.h"

#include <algorithm>

// Links a grid to its dataset. It keeps a map from grid column positions to dataset field indices
// and passes the dataset's notifications (activation, data, scrolling, layout, editing, record
// changes) on to the grid. Columns are added in order with AddMapping and read back by GetFields,
// which looks each stored index up in the current dataset. The modified flag is shared by these
// methods: RecordChanged, DataSetChanged and ActiveChanged clear it, and Reset and UpdateData read
// it to choose between cancelling the edit and writing it.
TGridDataLinkEh::TGridDataLinkEh(TCustomDBGridEh* AGrid) : grid(AGrid) {
    VisualControl = true;
}

TGridDataLinkEh::~TGridDataLinkEh() {
    ClearMapping();
}

// Capacity doubles from a start of 8. It is never below fieldCount + 1 and never above
// MaxMapSizeEh: with 8 fields in a map of 8, the new size is 16. The 64-bit arithmetic keeps the
// doubling from overflowing int before the cap is applied.
void TGridDataLinkEh::growMap() {
    int64_t size = mapSize == 0 ? 8 : int64_t(mapSize) * 2;
    if (size <= fieldCount) size = int64_t(fieldCount) + 1;
    size = std::min<int64_t>(size, MaxMapSizeEh);
    fieldMap.resize(size_t(size));
    mapSize = int(size);
}

bool TGridDataLinkEh::AddMapping(const QString& FieldName) {
    if (fieldCount >= MaxMapSizeEh)
        GridError(
            QStringLiteral("Grid requested to display more than %1 columns").arg(MaxMapSizeEh));
    TDataSet* ds = GetDataSet();
    TField* f = nullptr;
    // With sparseMap, FindField is used and a missing field is stored as -1; otherwise FieldByName
    // is used. Without a dataset the entry is always -1.
    if (ds) f = sparseMap ? ds->FindField(FieldName) : ds->FieldByName(FieldName);
    if (fieldCount == mapSize) growMap();
    fieldMap[size_t(fieldCount)] = f ? f->GetIndex() : -1;
    // Registers the grid for notification when this field is freed.
    if (f) f->FreeNotification(grid);
    ++fieldCount;
    return true;
}

void TGridDataLinkEh::ClearMapping() {
    fieldMap.clear();
    fieldMap.shrink_to_fit();
    fieldCount = 0;
    mapSize = 0;
}

// Returns nullptr for an index out of range, an unmapped entry (-1), no dataset, or a stored index
// past the dataset's current field count.
TField* TGridDataLinkEh::GetFields(int Index) const {
    if (Index < 0 || Index >= fieldCount) return nullptr;
    int at = fieldMap[size_t(Index)];
    TDataSet* ds = GetDataSet();
    if (at < 0 || !ds || at >= ds->GetFieldCount()) return nullptr;
    return ds->Fields(at);
}

bool TGridDataLinkEh::DefaultFields() const {
    TDataSet* ds = GetDataSet();
    bool result = !ds || ds->GetDefaultFields();
    // In a sparse map, any entry that found no field makes the result false, even when the dataset
    // reports default fields.
    if (result && sparseMap)
        for (int i = 0; i < fieldCount; ++i)
            if (fieldMap[size_t(i)] < 0) return false;
    return result;
}

void TGridDataLinkEh::Reset() {
    TDataSet* ds = GetDataSet();
    // With no pending cell edit, the dataset's edit is cancelled outright.
    if (!modified) {
        if (ds) ds->Cancel();
        return;
    }
    RecordChanged(nullptr);
    // the cell's text was all the edit had: the record goes back to how it was
    if (ds) ds->CancelUnchangedEdit();
}

void TGridDataLinkEh::ActiveChanged() {
    grid->LinkActive(GetActive());
    modified = false;
}

void TGridDataLinkEh::DataSetChanged() {
    grid->DataChanged();
    modified = false;
}

void TGridDataLinkEh::DataSetScrolled(int Distance) {
    grid->Scroll(Distance);
}

void TGridDataLinkEh::LayoutChanged() {
    bool was = grid->layoutFromDataSet;
    grid->layoutFromDataSet = true;
    // grid->LayoutChanged runs with layoutFromDataSet set. The guard puts back the earlier value
    // before the base class is told.
    TScopeGuard restore([&] { grid->layoutFromDataSet = was; });
    grid->LayoutChanged();
    restore.End();
    TDataLink::LayoutChanged();
}

void TGridDataLinkEh::FocusControl(TField** Field) {
    if (!*Field) return;
    ShowPagesOf(grid); // a refused value is shown where it was typed
    grid->SetSelectedField(*Field);
    // *Field is cleared only when the grid really selected that field and took focus, which marks
    // the request as taken; otherwise the field is left as it was.
    if (grid->GetSelectedField() == *Field && grid->AcquireFocus()) {
        *Field = nullptr;
        grid->ShowEditor();
    }
}

void TGridDataLinkEh::EditingChanged() {
    grid->EditingChanged();
}

void TGridDataLinkEh::RecordChanged(TField* Field) {
    grid->RecordChanged(Field);
    modified = false;
}

void TGridDataLinkEh::UpdateData() {
    inUpdateData = true;
    // inUpdateData stays true while grid->UpdateData runs, and the guard resets it.
    TScopeGuard reset([this] { inUpdateData = false; });
    if (modified) grid->UpdateData();
    modified = false;
    reset.End();
}
