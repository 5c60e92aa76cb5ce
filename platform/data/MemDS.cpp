// The in-memory dataset.
#include "MemDS.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// Bytes of a stored value of the definition's type (blobs keep a 4-byte blob number).
int nativeSize(const TFieldDef* d) {
    // Example sizes: ftString 20 gives 21; ftWideString 20 gives 42; ftGuid with size 0 gives 39.
    // Types not listed take 4 bytes if they are blobs, otherwise 0.
    int size = d->GetSize();
    switch (d->GetDataType()) {
    case ftString:
    case ftFixedChar:
        return std::max(size, 0) + 1;
    case ftGuid:
        return (size > 0 ? size : 38) + 1;
    case ftWideString:
        return (std::max(size, 0) + 1) * 2;
    case ftSmallint:
    case ftWord:
    case ftBoolean:
        return 2;
    case ftInteger:
    case ftAutoInc:
        return 4;
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
        return 8;
    case ftBytes:
        return std::max(size, 0);
    case ftVarBytes:
        return std::max(size, 0) + 2;
    default:
        return IsBlobType(d->GetDataType()) ? 4 : 0;
    }
}

} // namespace

// A blob of the current record as a memory stream; a writing stream stores its bytes into the
// record buffer when it is deleted (an empty blob is stored as null).
TMemDataSet::TMemDataSet(TComponent* AOwner)
    : TRowDataSet(AOwner), masterLink(std::make_unique<TMasterDataLink>(this)) {
    // Both a master change and the master going away move the detail to its first row, so the
    // range is applied again.
    masterLink->OnMasterChange = [this](TObject*) { masterChanged(nullptr); };
    masterLink->OnMasterDisable = [this](TObject*) { masterDisabled(nullptr); };
}

TMemDataSet::~TMemDataSet() {
    // Destroying() first makes masterChanged and masterDisabled skip First() while closing.
    Destroying();
    // A handler that raises while the dataset closes must not end the program: it closes
    // anyway, as the other datasets do.
    try {
        Close();
    } catch (...) {
    }
    // The link is released after Close; its destructor unregisters it from the master's data
    // source.
    masterLink.reset();
}

void TMemDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    TDataSet::Notification(AComponent, Operation);
    // When the removed component is the master's data source, the link lets go of it.
    if (Operation == opRemove && masterLink && AComponent == masterLink->GetDataSource())
        masterLink->SetDataSource(nullptr);
}

// ---- layout -------------------------------------------------------------------------------------

QByteArray TMemDataSet::layoutSignature() const {
    QByteArray sig;
    TFieldDefs* defs = GetFieldDefs();
    for (int i = 0; i < defs->Count(); ++i) {
        TFieldDef* d = defs->GetItems(i);
        // One entry per definition, made of the uppercased name, type number and size. Renaming
        // only in case gives the same signature, while reordering the fields does not.
        sig += d->GetName().toUpper().toUtf8() + '/' + QByteArray::number(int(d->GetDataType())) +
               '/' + QByteArray::number(d->GetSize()) + ';';
    }
    return sig;
}

void TMemDataSet::InternalInitFieldDefs() {
    TFieldDefs* defs = GetFieldDefs();
    // Existing definitions win. Otherwise lookup and calculated fields are skipped, and only data
    // and internal-calc fields become columns.
    if (defs->Count() > 0) return;
    // A table made from persistent fields: one definition per data field.
    for (int i = 0; i < GetFieldCount(); ++i) {
        TField* f = Fields(i);
        if (f->GetFieldKind() != fkData && f->GetFieldKind() != fkInternalCalc) continue;
        TFieldDef* d =
            defs->Add(f->GetFieldName(), f->GetDataType(), f->GetSize(), f->GetRequired());
        if (auto* b = dynamic_cast<TBCDField*>(f)) d->SetPrecision(b->GetPrecision());
        d->InternalCalcField = f->GetFieldKind() == fkInternalCalc;
    }
}

void TMemDataSet::InternalOpen() {
    InitFieldDefs();
    if (GetDefaultFields()) CreateFields();
    BindFields(true);
    // Slots are laid out from nativeSize before the signature is compared.
    layoutSlots(nativeSize);
    QByteArray sig = layoutSignature();
    // Rows and blobs survive close and reopen only when the layout signature is unchanged; a
    // different layout discards them.
    if (sig != storedLayout) {
        clearRows();
        blobs.clear();
        storedLayout = sig;
    }
    // -1 places the cursor before the first row. scratch is the buffer used by the row-counting
    // scans.
    cursor = -1;
    cursorOpen = true;
    scratch = AllocRecordBuffer();
}

void TMemDataSet::InternalClose() {
    if (scratch) FreeRecordBuffer(scratch);
    BindFields(false);
    if (GetDefaultFields()) DestroyFields();
    // Rows and blobs stay in memory when closing, so reopening with the same layout shows them
    // again.
    cursorOpen = false;
    cursor = -1;
}

// ---- bookmarks ----------------------------------------------------------------------------------

bool TMemDataSet::BookmarkValid(const TBookmark& Bookmark) const {
    // A bookmark is valid only while open and while its row id still exists.
    return GetActive() && positionOf(bookmarkId(Bookmark)) >= 0;
}

// ---- reading ------------------------------------------------------------------------------------

bool TMemDataSet::hasRange() const {
    // A master range applies only when the master link is active and resolved at least one field.
    return masterLink->GetActive() && !masterLink->GetFields().isEmpty();
}

bool TMemDataSet::inMasterRange(TRecordBuffer Buffer) {
    if (!hasRange()) return true;
    QList<TField*> detail;
    // Detail fields default to the master field names. A count mismatch lets no row pass.
    GetFieldList(detail, detailFields.isEmpty() ? masterLink->GetFieldNames() : detailFields);
    const QList<TField*>& master = masterLink->GetFields();
    if (detail.size() != master.size()) return false;
    return TestBuffer(Buffer, [&] {
        for (int i = 0; i < detail.size(); ++i) {
            Variant m = master[i]->GetAsVariant();
            Variant d = detail[i]->GetAsVariant();
            // A null on either side never matches, so rows with empty keys are outside every
            // range.
            if (VarIsClear(m) || VarIsClear(d) || VarCompareValue(d, m) != vrEqual) return false;
        }
        return true;
    });
}

bool TMemDataSet::accepts(int Position, TRecordBuffer Buffer) {
    // Buffer is overwritten with the row even when the row is rejected.
    fillBuffer(Buffer, Position);
    GetCalcFields(Buffer);
    return inMasterRange(Buffer) && RecordFilterAccepts(Buffer);
}

TGetResult TMemDataSet::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) {
    const int n = int(rows.size());
    switch (GetMode) {
    case gmCurrent:
        // gmCurrent fails when the cursor is off the rows or the row at it is filtered out.
        if (cursor < 0 || cursor >= n || !accepts(cursor, Buffer)) return grError;
        return grOK;
    case gmNext: {
        // The cursor runs from -1 (before the first row) to n (after the last). When a scan runs
        // out, it parks at n or -1.
        int p = cursor < 0 ? 0 : cursor + 1;
        for (; p < n; ++p)
            if (accepts(p, Buffer)) {
                cursor = p;
                return grOK;
            }
        cursor = n;
        return grEOF;
    }
    case gmPrior: {
        // Example: n=5, cursor 5 gives p=4; a cursor beyond n is also brought back to n-1.
        int p = cursor > n ? n - 1 : cursor - 1;
        for (; p >= 0; --p)
            if (accepts(p, Buffer)) {
                cursor = p;
                return grOK;
            }
        cursor = -1;
        return grBOF;
    }
    }
    return grError;
}

void TMemDataSet::InternalFirst() {
    cursor = -1;
}

void TMemDataSet::InternalLast() {
    cursor = int(rows.size());
}

int TMemDataSet::visibleBefore(int Position) const {
    // accepts writes into scratch and computes calc fields, hence the const_cast. Each call
    // rescans rows from the start.
    auto* self = const_cast<TMemDataSet*>(this);
    int count = 0;
    for (int i = 0; i < Position && i < int(rows.size()); ++i)
        if (self->accepts(i, scratch)) ++count;
    return count;
}

int TMemDataSet::GetRecordCount() const {
    if (!cursorOpen) return 0;
    if (!hasRange() && !GetFiltered()) return int(rows.size());
    // The count is a full scan when a range or filter is in effect, and the row count otherwise.
    return visibleBefore(int(rows.size()));
}

int TMemDataSet::GetRecNo() const {
    // Record numbers start at 1. They are -1 when not sequenced, inactive, empty, or when the
    // active buffer is not a stored row.
    if (!sequenced || !GetActive() || IsEmpty()) return -1;
    TRecordBuffer b = ActiveBuffer();
    if (GetBookmarkFlag(b) != bfCurrent) return -1;
    int p = positionOf(header(b)->id);
    if (p < 0) return -1;
    if (!hasRange() && !GetFiltered()) return p + 1;
    // Example: rows 0 to 4 with row 1 filtered out and the active row at position 3 give
    // visibleBefore(3)=2, so RecNo 3.
    return visibleBefore(p) + 1;
}

void TMemDataSet::SetRecNo(int Value) {
    if (!sequenced) return;
    CheckBrowseMode();
    int seen = 0;
    for (int i = 0; i < int(rows.size()); ++i) {
        if (!accepts(i, scratch)) continue;
        // Counts only visible rows. A Value outside 1 to the visible count leaves the position
        // unchanged.
        if (++seen == Value) {
            GotoBookmark(bookmarkOf(*rows[size_t(i)]));
            return;
        }
    }
}

// ---- field data ---------------------------------------------------------------------------------

QByteArray TMemDataSet::blobValue(int32_t Id) {
    auto it = blobs.find(Id);
    // An unknown id yields an empty array.
    return it != blobs.end() ? it->second : QByteArray();
}

int32_t TMemDataSet::storeBlob(const QByteArray& Bytes) {
    // Ids keep growing from nextBlob. Each one is listed in editBlobs, so post or cancel can
    // release blobs that end up unreferenced.
    int32_t id = nextBlob++;
    blobs[id] = Bytes;
    editBlobs.push_back(id);
    return id;
}

// ---- writing ------------------------------------------------------------------------------------

std::vector<int32_t> TMemDataSet::blobIds(const QByteArray& Data) const {
    std::vector<int32_t> ids;
    TFieldDefs* defs = GetFieldDefs();
    for (int i = 0; i < defs->Count() && i < int(fieldOffsets.size()); ++i) {
        if (!IsBlobType(defs->GetItems(i)->GetDataType())) continue;
        const char* p = Data.constData() + fieldOffsets[size_t(i)];
        // A zero first byte at the field's offset means no value. Otherwise the next four bytes
        // hold the blob number, and 0 means none.
        if (p[0] == 0) continue;
        int32_t id;
        std::memcpy(&id, p + 1, 4);
        if (id != 0) ids.push_back(id);
    }
    return ids;
}

void TMemDataSet::releaseBlobs(const std::vector<int32_t>& Ids, const QByteArray* Keep) {
    std::vector<int32_t> keep;
    if (Keep) keep = blobIds(*Keep);
    for (int32_t id : Ids)
        if (std::find(keep.begin(), keep.end(), id) == keep.end()) blobs.erase(id);
}

void TMemDataSet::InternalInitRecord(TRecordBuffer Buffer) {
    markWhole(Buffer);
    TRowHeader* h = header(Buffer);
    h->id = 0;
    h->flag = 0;
    h->status = 0;
    // Zeroed data leaves every field, blobs included, without a value.
    std::memset(Buffer + HeaderSize, 0, size_t(bufferSize - HeaderSize));
}

void TMemDataSet::DoOnNewRecord() {
    // A new detail record takes the master's key values.
    if (hasRange()) {
        QList<TField*> detail;
        GetFieldList(detail, detailFields.isEmpty() ? masterLink->GetFieldNames() : detailFields);
        const QList<TField*>& master = masterLink->GetFields();
        // Key values are copied before the inherited DoOnNewRecord runs.
        for (int i = 0; i < detail.size() && i < master.size(); ++i)
            detail[i]->SetAsVariant(master[i]->GetAsVariant());
    }
    TDataSet::DoOnNewRecord();
}

void TMemDataSet::InternalEdit() {
    // Starts tracking only the blobs stored during this edit.
    editBlobs.clear();
}

void TMemDataSet::InternalPost() {
    TRecordBuffer buf = ActiveBuffer();
    unpackWhole(buf);
    QByteArray data(buf + HeaderSize, dataSize);
    if (GetState() == dsEdit) {
        int p = positionOf(header(buf)->id);
        if (p < 0) DatabaseError(QString::fromUtf8(SRecordNotFound), this);
        TMemRow& r = *rows[size_t(p)];
        std::vector<int32_t> old = blobIds(areaOf(r.data));
        old.insert(old.end(), editBlobs.begin(), editBlobs.end());
        // Example: the row held blob 7, the edit stored 9 and 10, and the new data refers to 10,
        // so 7 and 9 are erased.
        releaseBlobs(old, &data);
        r.data = packArea(data.constData());
        cursor = p;
    } else {
        auto row = std::make_unique<TMemRow>();
        row->data = packArea(data.constData());
        int p = int(rows.size());
        // An inserted record goes at the position of the row its id names; otherwise, or if that
        // id is gone, it is appended.
        if (GetBookmarkFlag(buf) == bfInserted) {
            int at = positionOf(header(buf)->id);
            if (at >= 0) p = at;
        }
        releaseBlobs(editBlobs, &data);
        insertRow(p, std::move(row));
        cursor = p;
    }
    editBlobs.clear();
}

void TMemDataSet::InternalCancel() {
    // Every blob stored during the edit is dropped; the row itself was never changed.
    releaseBlobs(editBlobs, nullptr);
    editBlobs.clear();
}

void TMemDataSet::InternalDelete() {
    TRecordBuffer buf = ActiveBuffer();
    int p = positionOf(header(buf)->id);
    if (p < 0) DatabaseError(QString::fromUtf8(SRecordNotFound), this);
    releaseBlobs(blobIds(areaOf(rows[size_t(p)]->data)), nullptr);
    eraseRow(p);
    // The cursor stays at p, which now holds the row that followed.
    cursor = p;
}

void TMemDataSet::EmptyTable() {
    // Pending edits are resolved before the rows go away, and First() then refreshes the buffers.
    if (GetActive()) CheckBrowseMode();
    clearRows();
    blobs.clear();
    if (GetActive()) First();
}

void TMemDataSet::SetReadOnly(bool Value) {
    // Only stores the flag.
    readOnly = Value;
}

// ---- master-detail ------------------------------------------------------------------------------

void TMemDataSet::SetMasterSource(TDataSource* Value) {
    // Raises before attaching when IsLinkedTo reports Value as already linked to this dataset.
    if (Value && IsLinkedTo(Value)) DatabaseError(QString::fromUtf8(SCircularDataLink), this);
    masterLink->SetDataSource(Value);
}

void TMemDataSet::SetMasterFields(const QString& Value) {
    masterLink->SetFieldNames(Value);
}

void TMemDataSet::SetDetailFields(const QString& Value) {
    detailFields = Value;
    // Repositioning re-reads the rows under the new detail key fields.
    if (GetActive()) First();
}

void TMemDataSet::masterChanged(TObject*) {
    // Skipped while inactive or being destroyed.
    if (GetActive() && !IsDestroying()) First();
}

void TMemDataSet::masterDisabled(TObject*) {
    if (GetActive() && !IsDestroying()) First();
}
