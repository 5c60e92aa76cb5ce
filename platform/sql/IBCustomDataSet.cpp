// The SQL-server dataset: lazy fetching, editing through update statements, cached updates.
#include "IBCustomDataSet.h"

#include "CodePages.h"
#include "IBDatabase.h"
#include "ScopeGuard.h"
#include "Streams.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// Bytes a field's value takes in the record's data area, not counting the null flag that precedes
// it. Texts keep room for a terminator (VARCHAR(20) gives 21), wide texts two bytes per character
// plus a terminator, 16-bit slots hold smallints, words and booleans, and a blob slot holds a
// 4-byte handle into the blobs map. Every other type, such as int64, BCD, floats and dates stored
// as doubles, takes 8 bytes.
int slotFor(TFieldType Type, int Size) {
    switch (Type) {
    case ftString:
    case ftFixedChar:
    case ftGuid:
        return Size + 1;
    case ftWideString:
        return (Size + 1) * 2;
    case ftSmallint:
    case ftWord:
    case ftBoolean:
        return 2;
    case ftInteger:
    case ftAutoInc:
        return 4;
    case ftBytes:
        return Size;
    case ftVarBytes:
        return Size + 2;
    default:
        return IsBlobType(Type) ? 4 : 8;
    }
}

// Text of an integer that carries Scale implied decimals, for an exact decimal parameter. With v
// 12345 and scale 2 the digits "12345" become "123.45". With v -5 and scale 2, "5" is padded to
// "005", becomes "0.05" and then "-0.05". A scale of 0 or less gives the plain integer.
QString scaledText(int64_t v, int scale) {
    if (scale <= 0) return QString::number(qlonglong(v));
    bool neg = v < 0;
    // The magnitude is taken in unsigned arithmetic, so the smallest int64 is negated without
    // signed overflow.
    uint64_t a = neg ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    QString digits = QString::number(qulonglong(a));
    // Zeros are padded until there is at least one digit before the point: scale 3 and "7" give
    // "0007", then "0.007".
    while (digits.size() <= scale)
        digits.prepend(u'0');
    digits.insert(digits.size() - scale, u'.');
    if (neg) digits.prepend(u'-');
    return digits;
}

} // namespace

// ---- TIBDataSetUpdateObject -------------------------------------------------------------------

TIBDataSetUpdateObject::TIBDataSetUpdateObject(TComponent* AOwner)
    : TComponent(AOwner), refreshSQL(new TStringList) {}

// The dataset's back link is cleared only while it still names this object, so the dataset is left
// holding no pointer to a freed update object.
TIBDataSetUpdateObject::~TIBDataSetUpdateObject() {
    if (dataSet && dataSet->updateObject == this) dataSet->updateObject = nullptr;
}

// Keeps the two-way link between update object and dataset. The old dataset's field is cleared
// directly rather than through its setter, so the two setters do not call each other again.
void TIBDataSetUpdateObject::SetDataSet(TIBCustomDataSet* Value) {
    if (dataSet == Value) return;
    if (dataSet) {
        RemoveFreeNotification(dataSet);
        if (dataSet->updateObject == this) dataSet->updateObject = nullptr;
    }
    // This is assigned before calling the dataset's setter. That setter calls back only when
    // Value->dataSet != this, which now holds, so the back-and-forth stops after one round.
    dataSet = Value;
    if (dataSet) {
        FreeNotification(dataSet);
        if (dataSet->updateObject != this) dataSet->SetUpdateObject(this);
    }
}

// When the linked dataset is freed, the pointer is dropped so Apply does nothing afterwards.
void TIBDataSetUpdateObject::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == dataSet) dataSet = nullptr;
}

// Runs this object's statement for one change of the dataset's current apply areas. Without a
// dataset it does nothing. A blank statement for the kind raises SIBNoUpdateObject. Modify and
// delete must change a row, while insert need not.
void TIBDataSetUpdateObject::Apply(TUpdateKind UpdateKind) {
    if (!dataSet) return;
    QString sql = GetSQLText(UpdateKind);
    // (blank up to its first letter: no trimmed copy of a long statement for each record)
    if (std::all_of(sql.cbegin(), sql.cend(), [](QChar C) { return C.isSpace(); }))
        IBClientError(QString::fromUtf8(SIBNoUpdateObject));
    dataSet->ExecUpdateSQL(sql, UpdateKind != ukInsert);
}

// ---- blob stream ------------------------------------------------------------------------------

// A blob of the current record as a memory stream; a writing stream stores its bytes into the
// record buffer when it is deleted (an empty blob is stored as null).
// ---- TIBCustomDataSet -------------------------------------------------------------------------

TIBCustomDataSet::TIBCustomDataSet(TComponent* AOwner) : TRowDataSet(AOwner) {}

// Destroying() comes first so the close below knows the dataset is going away. Errors from Close
// are swallowed because a destructor must not throw. The links to the update object, database and
// transaction are undone afterwards, so none of them keeps this pointer.
TIBCustomDataSet::~TIBCustomDataSet() {
    Destroying();
    try {
        Close();
    } catch (...) {
    }
    freeStatements();
    if (updateObject && updateObject->dataSet == this) updateObject->dataSet = nullptr;
    if (database) database->removeDataSet(this);
    if (transaction) transaction->removeDataSet(this);
}

// Only allowed while closed. Statements prepared on the old database are dropped. A dataset that
// has no transaction yet takes the new database's default transaction.
void TIBCustomDataSet::SetDatabase(TIBDatabase* Value) {
    if (database == Value) return;
    CheckInactive();
    freeStatements();
    if (database) {
        database->removeDataSet(this);
        RemoveFreeNotification(database);
    }
    database = Value;
    if (database) {
        database->addDataSet(this);
        FreeNotification(database);
        if (!transaction && database->GetDefaultTransaction())
            SetTransaction(database->GetDefaultTransaction());
    }
}

void TIBCustomDataSet::SetTransaction(TIBTransaction* Value) {
    if (transaction == Value) return;
    CheckInactive();
    freeStatements();
    if (transaction) {
        transaction->removeDataSet(this);
        RemoveFreeNotification(transaction);
    }
    transaction = Value;
    if (transaction) {
        transaction->addDataSet(this);
        FreeNotification(transaction);
    }
}

// Turning cached updates off first leaves edit mode through CheckBrowseMode, then discards every
// waiting change through CancelUpdates; nothing is written to the server.
void TIBCustomDataSet::SetCachedUpdates(bool Value) {
    if (cachedUpdates == Value) return;
    if (!Value && GetActive()) CheckBrowseMode();
    if (!Value && UpdatesPending()) CancelUpdates();
    cachedUpdates = Value;
}

// The field is set before the old object is unlinked. Inside old->SetDataSet(nullptr), the check
// dataSet->updateObject == this then fails, so the new value is not wiped.
void TIBCustomDataSet::SetUpdateObject(TIBDataSetUpdateObject* Value) {
    if (updateObject == Value) return;
    TIBDataSetUpdateObject* old = updateObject;
    updateObject = Value;
    if (old && old->dataSet == this) old->SetDataSet(nullptr);
    if (old) RemoveFreeNotification(old);
    if (Value) {
        FreeNotification(Value);
        if (Value->dataSet != this) Value->SetDataSet(this);
    }
}

// A freed update object only loses its pointer. A freed database or transaction also drops the
// prepared statements that belong to it.
void TIBCustomDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    TDataSet::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == updateObject) updateObject = nullptr;
    if (AComponent == database) databaseFreed();
    if (AComponent == transaction) transactionFreed();
}

void TIBCustomDataSet::databaseFreed() {
    freeStatements();
    database = nullptr;
}

void TIBCustomDataSet::transactionFreed() {
    freeStatements();
    transaction = nullptr;
}

// Called before the database disconnects: the cursor closes and statements bound to the attachment
// are freed.
void TIBCustomDataSet::beforeDatabaseDisconnect() {
    Close();
    freeStatements();
}

// Called when the connection is gone. Closing the cursor may fail because the server is
// unreachable, so its error is ignored. Rows already fetched stay readable, and allFetched makes
// fetchOne stop without touching the freed statement.
void TIBCustomDataSet::connectionLost() {
    if (select) {
        try {
            select->Close();
        } catch (...) {
        }
    }
    freeStatements();
    allFetched = true;
}

void TIBCustomDataSet::beforeTransactionEnd() {
    Close();
}

// Parameter-to-field mappings of the kept update statements are recomputed at their next run,
// since field definitions may differ after a reopen.
void TIBCustomDataSet::forgetParamSources() {
    for (TUpdateStatement& u : updateStatements)
        u.Resolved = false;
}

void TIBCustomDataSet::freeStatements() {
    select.reset();
    updateStatements.clear();
}

// Database is checked before transaction, and both before the connection, so the error names the
// first thing missing.
void TIBCustomDataSet::CheckDatabase() const {
    if (!database) IBClientError(QString::fromUtf8(SIBDatabaseNotAssigned));
    if (!transaction) IBClientError(QString::fromUtf8(SIBTransactionNotAssigned));
    database->CheckActive();
}

void TIBCustomDataSet::EnsureTransaction() {
    CheckDatabase();
    transaction->EnsureStarted();
}

// The dataset is editable only with an update object or in cached-updates mode.
bool TIBCustomDataSet::CanModify() const {
    return updateObject != nullptr || cachedUpdates;
}

// ---- opening ----------------------------------------------------------------------------------

void TIBCustomDataSet::PrepareSelect() {
    // The transaction is started before any prepare, because the statement is prepared within it.
    EnsureTransaction();
    QString text = SelectSQL();
    // The statement prepared for the same text stays: a detail opens again at every step of
    // its master, and preparing would cost more than running it.
    if (select && select->Prepared() && select->GetTransaction() == transaction &&
        text == selectText)
        return;
    // A statement bound to another transaction is replaced; one on the same transaction is
    // prepared again in place.
    if (!select || select->GetTransaction() != transaction)
        select = std::make_unique<TIBSQL>(database, transaction);
    // The remembered text is cleared before preparing. If Prepare throws, a later call then cannot
    // take the early return above for a statement that was never prepared with this text.
    selectText.clear();
    select->Prepare(text);
    selectText = std::move(text);
}

// Builds one field definition for each supported output column of the select and records, in
// columnOf, the column index of each field. Unsupported columns get no field, so after one is
// skipped the field and column numbers differ: columns A, ARR, B give fields A and B with columnOf
// {0, 2}.
void TIBCustomDataSet::InternalInitFieldDefs() {
    if (!select || !select->Prepared()) PrepareSelect();
    TFieldDefs* defs = GetFieldDefs();
    defs->BeginUpdate();
    defs->Clear();
    defs->Reserve(select->ColumnCount());
    columnOf.clear();
    for (int i = 0; i < select->ColumnCount(); ++i) {
        const TIBColumn& c = select->Column(i);
        TFieldType type = ftUnknown;
        int size = 0;
        int precision = 0;
        switch (c.SqlType) {
        case SQL_VARYING:
            type = ftString;
            size = c.Length;
            break;
        case SQL_TEXT:
            type = ftFixedChar;
            size = c.Length;
            break;
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            // A negative scale makes a BCD field whose size is the number of decimals and whose
            // precision comes from the storage width. NUMERIC(15,2), stored as INT64 with scale
            // -2, gives size 2 and precision 18. A SQL_SHORT with scale -1 gives precision 4.
            if (c.Scale < 0) {
                type = ftBCD;
                size = -c.Scale;
                precision = c.SqlType == SQL_SHORT ? 4 : c.SqlType == SQL_LONG ? 9 : 18;
            } else {
                type = c.SqlType == SQL_SHORT  ? ftSmallint
                       : c.SqlType == SQL_LONG ? ftInteger
                                               : ftLargeint;
            }
            break;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            type = ftFloat;
            break;
        case SQL_TYPE_DATE:
            type = ftDate;
            break;
        case SQL_TYPE_TIME:
            type = ftTime;
            break;
        case SQL_TIMESTAMP:
            type = ftDateTime;
            break;
        case SQL_BLOB:
            // Blob subtype 1 is text and becomes a memo; every other subtype is binary.
            type = c.SubType == 1 ? ftMemo : ftBlob;
            break;
        case SQL_BOOLEAN:
            type = ftBoolean;
            break;
        default:
            continue; // arrays and the like have no field
        }
        // a name taken by an earlier column gets a number
        TFieldDef* d = defs->TryAdd(c.Name, type, size, false);
        // TryAdd returns null when the name is taken. A second ID column becomes ID_1 and a third
        // ID_2.
        for (int k = 1; !d; ++k)
            d = defs->TryAdd(c.Name + u'_' + QString::number(k), type, size, false);
        if (precision) d->SetPrecision(precision);
        // Field numbers are 1-based: the count just after adding equals this definition's position
        // plus one.
        d->SetFieldNo(defs->Count());
        columnOf.push_back(i);
    }
    defs->EndUpdate();
}

// Slot sizes come from the definitions. fieldTypes caches each definition's type for the fetch
// loop, and planFetch needs both that cache and the prepared select, so it comes last.
void TIBCustomDataSet::layoutRows() {
    layoutSlots([](const TFieldDef* d) { return slotFor(d->GetDataType(), d->GetSize()); });
    TFieldDefs* defs = GetFieldDefs();
    fieldTypes.resize(size_t(defs->Count()));
    for (int i = 0; i < defs->Count(); ++i)
        fieldTypes[size_t(i)] = defs->GetItems(i)->GetDataType();
    planFetch();
}

// Order matters. The statement is prepared and checked first. Field definitions and fields are
// made from its columns, and old parameter mappings are forgotten because definitions may have
// changed. Row layout and the fetch plan follow, then earlier rows are dropped, and only then are
// parameters bound and the cursor opened.
void TIBCustomDataSet::InternalOpen() {
    PrepareSelect();
    // Opening runs the statement: one that returns no rows must not run here.
    if (!select->IsSelect() && select->ColumnCount() == 0)
        IBClientError(QString::fromUtf8(SIBNotASelect));
    InitFieldDefs();
    forgetParamSources();
    if (GetDefaultFields()) CreateFields();
    BindFields(true);
    layoutRows();
    dropRows();
    select->BindParams(SelectParams());
    select->ExecQuery();
    cursorOpen = true;
}

// Parameter sources are forgotten here too, so a reopen with other field definitions maps the
// update statements' parameters afresh.
void TIBCustomDataSet::InternalClose() {
    forgetParamSources();
    BindFields(false);
    if (GetDefaultFields()) DestroyFields();
    if (select) select->Close();
    dropRows();
    cursorOpen = false;
}

// ---- fetching ---------------------------------------------------------------------------------

void TIBCustomDataSet::dropRows() {
    // Rows, cache bookkeeping and blob handles go together, since handles refer to rows' slots.
    // nextBlob keeps counting, so a new handle never repeats one already handed out.
    clearRows();
    deletedRows = 0;
    pending.clear();
    blobs.clear();
    allFetched = false;
}

// Removes the first occurrence of Id only; an id not waiting is ignored.
void TIBCustomDataSet::removePending(uint32_t Id) {
    auto it = std::find(pending.begin(), pending.end(), Id);
    if (it != pending.end()) pending.erase(it);
}

// Reads one row from the cursor into a new list row. It returns false, and marks every row
// fetched, when the cursor is exhausted, closed or gone.
bool TIBCustomDataSet::fetchOne() {
    if (allFetched || !select || !select->CursorOpen()) {
        allFetched = true;
        return false;
    }
    if (!select->Next()) {
        allFetched = true;
        return false;
    }
    // The row's values are written through the packer, which produces the stored (packed) form of
    // the data area.
    Packer w(*this, true);
    packFetched(w);
    QByteArray data = w.Finish(); // before the row takes room in the blocks after it
    RowPtr r = newRowInBlock();
    r->data = std::move(data);
    appendRow(std::move(r), bufferChunks);
    return true;
}

// Reads the rest of the cursor; on a large result this costs a round trip per row.
void TIBCustomDataSet::FetchAll() {
    CheckActive();
    while (fetchOne()) {
    }
}

// Writes every field that has a column into W. ColumnOf maps a field to a column of Q, and a
// negative entry leaves that field's slot as W already held it. Only fields present in both
// fieldTypes and ColumnOf are written.
template <class Writer>
void TIBCustomDataSet::storeColumns(Writer& W, TIBSQL& Q, const std::vector<int>& ColumnOf) {
    const int count = std::min(int(fieldTypes.size()), int(ColumnOf.size()));
    for (int i = 0; i < count; ++i) {
        int col = ColumnOf[size_t(i)];
        if (col >= 0) storeColumn(W, Q, i, col);
    }
}

// Writes one column's value into field Def through the writer's Null, Value and Text calls,
// converting from the server's form. Value marks the field not null and returns where its bytes
// go, so the value must be written right after.
template <class Writer> void TIBCustomDataSet::storeColumn(Writer& W, TIBSQL& Q, int Def, int Col) {
    TIBSQL* select = &Q;
    const int i = Def, col = Col;
    if (select->IsNull(col)) {
        W.Null(i);
        return;
    }
    const char* src = select->Data(col);
    auto put = [&](const auto& x) { std::memcpy(W.Value(i), &x, sizeof x); };
    switch (fieldTypes[size_t(i)]) {
    case ftString:
    case ftFixedChar: {
        int length = 0;
        const char* text = select->Text(col, length);
        W.Text(i, text, length);
        break;
    }
    case ftSmallint:
        // AsScaledInt gives the column as an integer, and the result is cut to the slot width of
        // the field type.
        put(int16_t(select->AsScaledInt(col)));
        break;
    case ftInteger:
        put(int32_t(select->AsScaledInt(col)));
        break;
    case ftLargeint:
    case ftBCD:
        put(int64_t(select->AsScaledInt(col)));
        break;
    case ftFloat: {
        double x;
        // A 4-byte float column is widened to double; other float columns are copied as 8 bytes.
        if (select->Column(col).SqlType == SQL_FLOAT) {
            float f;
            std::memcpy(&f, src, 4);
            x = f;
        } else {
            std::memcpy(&x, src, 8);
        }
        put(x);
        break;
    }
    case ftDate: {
        ISC_DATE dd;
        std::memcpy(&dd, src, sizeof dd);
        // Dates and times are stored in the slot as the double of a TDateTime.
        put(double(IBDateToDateTime(dd)));
        break;
    }
    case ftTime: {
        ISC_TIME t;
        std::memcpy(&t, src, sizeof t);
        put(double(IBTimeToDateTime(t)));
        break;
    }
    case ftDateTime: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, src, sizeof ts);
        put(double(IBTimeStampToDateTime(ts)));
        break;
    }
    case ftBoolean:
        // Any nonzero byte from the server becomes 1 in the 16-bit slot.
        put(int16_t(*src ? 1 : 0));
        break;
    case ftBlob:
    case ftMemo: {
        BlobEntry e;
        e.id = select->BlobId(col);
        // The slot holds only a handle into blobs. The bytes are read from the server when first
        // needed (blobBytes), so fetching a row never loads its blobs.
        int32_t h = nextBlob++;
        blobs[h] = e;
        put(h);
        break;
    }
    default:
        W.Null(i);
        break;
    }
}

// Plans the fetch of each field once per open, so packFetched can copy common types straight from
// the output buffers without a type switch per value. Varying and fixed texts, integers into
// integer or BCD fields, and dates get direct steps; every other pair uses storeColumn.
void TIBCustomDataSet::planFetch() {
    fetchSteps.clear();
    const int count = std::min(int(fieldTypes.size()), int(columnOf.size()));
    for (int i = 0; i < count; ++i) {
        const int col = columnOf[size_t(i)];
        if (col < 0) continue;
        const TIBColumn& c = select->Column(col);
        const TFieldType type = fieldTypes[size_t(i)];
        TFetchStep s{i, col, TFetchKind::Other, 0, 0};
        const bool integer =
            c.SqlType == SQL_SHORT || c.SqlType == SQL_LONG || c.SqlType == SQL_INT64;
        // Only a VARCHAR column that feeds a string field takes the Varying step; other string
        // sources fall back to storeColumn.
        if (type == ftString && c.SqlType == SQL_VARYING) {
            s.kind = TFetchKind::Varying;
            s.length = c.Length;
        } else if ((type == ftString || type == ftFixedChar) && c.SqlType == SQL_TEXT) {
            s.kind = TFetchKind::FixedText;
            s.length = c.Length;
        } else if (integer && (type == ftSmallint || type == ftInteger || type == ftLargeint ||
                               type == ftBCD)) {
            s.kind = c.SqlType == SQL_SHORT  ? TFetchKind::Int16
                     : c.SqlType == SQL_LONG ? TFetchKind::Int32
                                             : TFetchKind::Int64;
            // The width follows the field, not the column. A SQL_SHORT NUMERIC(4,1) column is an
            // ftBCD field, so it reads 2 bytes and writes 8.
            s.width = type == ftSmallint ? 2 : type == ftInteger ? 4 : 8;
        } else if (type == ftDate && c.SqlType == SQL_TYPE_DATE) {
            s.kind = TFetchKind::Date;
        }
        fetchSteps.push_back(s);
    }
}

// Copies the current row of the select into the packer following fetchSteps.
void TIBCustomDataSet::packFetched(Packer& W) {
    const XSQLVAR* vars = select->OutputVars();
    for (const TFetchStep& s : fetchSteps) {
        const XSQLVAR& v = vars[s.column];
        // A negative indicator means null, and nothing is written for the field.
        if (*v.sqlind < 0) continue;
        const char* src = v.sqldata;
        int64_t n;
        switch (s.kind) {
        case TFetchKind::Varying: {
            uint16_t length;
            std::memcpy(&length, src, 2);
            // A VARCHAR carries a 2-byte length before its bytes. The length is limited to the
            // declared size, so a bad prefix cannot read past the column's buffer.
            W.Text(s.def, src + 2, std::min<int>(length, s.length));
            continue;
        }
        case TFetchKind::FixedText:
            // A CHAR column is copied at its whole declared length, trailing padding included.
            W.Text(s.def, src, s.length);
            continue;
        case TFetchKind::Date: {
            ISC_DATE d;
            std::memcpy(&d, src, sizeof d);
            const double x = IBDateToDateTime(d);
            std::memcpy(W.Value(s.def), &x, sizeof x);
            continue;
        }
        case TFetchKind::Int16: {
            int16_t x;
            std::memcpy(&x, src, 2);
            n = x;
            break;
        }
        case TFetchKind::Int32: {
            int32_t x;
            std::memcpy(&x, src, 4);
            n = x;
            break;
        }
        case TFetchKind::Int64:
            std::memcpy(&n, src, 8);
            break;
        default:
            storeColumn(W, *select, s.def, s.column);
            continue;
        }
        // an integer into a slot of its field's width
        char* slot = W.Value(s.def);
        // The integer read at the column's width is written at the field's width. An INT16 value
        // of -3 going into an 8-byte BCD slot is sign-extended to int64 first.
        if (s.width == 2) {
            const auto x = int16_t(n);
            std::memcpy(slot, &x, 2);
        } else if (s.width == 4) {
            const auto x = int32_t(n);
            std::memcpy(slot, &x, 4);
        } else {
            std::memcpy(slot, &n, 8);
        }
    }
}

// Fills an already unpacked data area straight from a statement's current row, for example the
// refresh statement's single row. Fields whose ColumnOf entry is negative keep the area's existing
// value.
void TIBCustomDataSet::storeRow(char* Area, TIBSQL& Q, const std::vector<int>& ColumnOf) {
    // into the data area: a flag and the value, a text with its terminator and no more
    struct AreaWriter {
        char* area;
        const std::vector<int>& offsets;
        const std::vector<int>& sizes;
        void Null(int i) { area[offsets[size_t(i)]] = 0; }
        char* Value(int i) {
            char* p = area + offsets[size_t(i)];
            p[0] = 1;
            return p + 1;
        }
        void Text(int i, const char* Bytes, int Length) {
            char* v = Value(i);
            // Text is cut to one byte less than the slot, leaving room for the terminator: a
            // 21-byte slot takes at most 20 bytes.
            const int n = std::clamp(Length, 0, sizes[size_t(i)] - 1);
            std::memcpy(v, Bytes, size_t(n));
            v[n] = 0;
        }
    } w{Area, fieldOffsets, slotSizes};
    storeColumns(w, Q, ColumnOf);
}

// Blob bytes are read through the select statement the first time a handle's bytes are asked for,
// and kept in the entry for later calls.
QByteArray& TIBCustomDataSet::blobBytes(int32_t Handle) {
    BlobEntry& e = blobs[Handle];
    if (!e.loaded) {
        // Blob reads use the select's attachment, so a dataset whose statements were freed, for
        // example after a lost connection, reports the database as closed.
        if (!select) IBClientError(QString::fromUtf8(SIBDatabaseClosed));
        e.bytes = select->ReadBlob(e.id);
        e.loaded = true;
    }
    return e.bytes;
}

// A blob written by the user gets a new handle with its bytes already loaded; it has no server
// blob id.
int32_t TIBCustomDataSet::newBlob(const QByteArray& Bytes) {
    BlobEntry e;
    e.loaded = true;
    e.bytes = Bytes;
    int32_t h = nextBlob++;
    blobs[h] = e;
    return h;
}

// ---- buffers ----------------------------------------------------------------------------------

bool TIBCustomDataSet::visible(int Position) const {
    return Position >= 0 && Position < int(rows.size()) &&
           rows[size_t(Position)]->status != cusDeleted;
}

// Moves from cursor and fills Buffer with the row found. Next skips rows deleted in the cache,
// fetching from the server whenever it runs past the rows already read. With rows 0..4, row 2
// deleted and cursor at 1, Next lands on 3. A row the filter rejects makes Next and Prior step on
// from it, while Current fails.
TGetResult TIBCustomDataSet::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) {
    for (;;) {
        int pos = cursor;
        if (GetMode == gmNext) {
            pos = cursor + 1;
            for (;;) {
                if (pos >= int(rows.size()) && !fetchOne()) break;
                if (visible(pos)) break;
                ++pos;
            }
            if (pos >= int(rows.size())) {
                cursor = int(rows.size());
                return grEOF;
            }
        } else if (GetMode == gmPrior) {
            // The cursor may stand after the last row (rows.size()) or beyond it, so Prior starts
            // from the last real row.
            pos = std::min(cursor, int(rows.size())) - 1;
            while (pos >= 0 && !visible(pos))
                --pos;
            if (pos < 0) {
                cursor = -1;
                return grBOF;
            }
        } else if (!visible(pos)) {
            return grError;
        }
        cursor = pos;
        if (GetMode == gmNext) prefetchAhead(pos);
        fillBuffer(Buffer, pos);
        header(Buffer)->status = rows[size_t(pos)]->status;
        if (GetFiltered() && !RecordFilterAccepts(Buffer)) {
            if (GetMode == gmCurrent) return grError;
            continue;
        }
        GetCalcFields(Buffer);
        return grOK;
    }
}

// -1 stands before the first row, so the following Next reads row 0.
void TIBCustomDataSet::InternalFirst() {
    cursor = -1;
}

// Last needs every row read; the cursor then stands just after the last one so Prior finds it.
void TIBCustomDataSet::InternalLast() {
    while (fetchOne()) {
    }
    cursor = int(rows.size());
}

// A zeroed data area has every null flag at 0, so a new record starts with all fields null.
void TIBCustomDataSet::InternalInitRecord(TRecordBuffer Buffer) {
    std::memset(Buffer + HeaderSize, 0, size_t(dataSize));
    markWhole(Buffer);
    header(Buffer)->status = cusInserted;
}

// Only rows fetched so far are counted, minus those deleted in the cache; the server's total is
// not asked for.
int TIBCustomDataSet::GetRecordCount() const {
    if (!GetActive()) return 0;
    return int(rows.size()) - deletedRows;
}

// The record number is 1-based among visible rows. With rows 0..3, row 1 deleted in the cache and
// the record at position 3, rows 0, 2 and 3 count, giving 3.
int TIBCustomDataSet::GetRecNo() const {
    if (!GetActive() || IsEmpty()) return -1;
    TRecordBuffer b = GetActiveRecBuf();
    if (!b || GetBookmarkFlag(b) != bfCurrent) return -1;
    int pos = positionOf(header(b)->id);
    if (deletedRows == 0) return pos + 1;
    // deletions waiting in the cache: the rows before this one are counted
    int n = 0;
    for (int i = 0; i <= pos; ++i)
        if (visible(i)) ++n;
    return n;
}

// Without cache deletions, position Value-1 is the record, after fetching as many rows as needed.
// A number beyond all rows, or below 1 in that case, leaves the position unchanged.
void TIBCustomDataSet::SetRecNo(int Value) {
    CheckBrowseMode();
    if (deletedRows == 0) {
        if (Value < 1) return;
        while (int(rows.size()) < Value && fetchOne()) {
        }
        if (Value <= int(rows.size())) GotoBookmark(bookmarkOf(*rows[size_t(Value - 1)]));
        return;
    }
    // With cache deletions, visible rows are counted one by one. A number no row reaches ends
    // after every row has been read, without moving.
    int seen = 0;
    for (int i = 0;; ++i) {
        if (i >= int(rows.size()) && !fetchOne()) return;
        if (!visible(i)) continue;
        if (++seen == Value) {
            GotoBookmark(bookmarkOf(*rows[size_t(i)]));
            return;
        }
    }
}

// Record numbers map straight to positions only when every row is read and no filter hides rows.
bool TIBCustomDataSet::IsSequenced() const {
    return allFetched && !GetFiltered();
}

bool TIBCustomDataSet::BookmarkValid(const TBookmark& Bookmark) const {
    return GetActive() && visible(positionOf(bookmarkId(Bookmark)));
}

// ---- field data -------------------------------------------------------------------------------

QByteArray TIBCustomDataSet::blobValue(int32_t Id) {
    return blobBytes(Id);
}

int32_t TIBCustomDataSet::storeBlob(const QByteArray& Bytes) {
    return newBlob(Bytes);
}

// The old value of a data field is the row as the server holds it. That is the kept copy for a row
// changed or deleted in the cache, the current data for an unchanged row, and null for a row
// inserted in the cache or a record being inserted.
Variant TIBCustomDataSet::GetStateFieldValue(TDataSetState State, TField* Field) {
    if (State != dsOldValue || Field->GetFieldKind() != fkData || !GetActive())
        return TDataSet::GetStateFieldValue(State, Field);
    TRecordBuffer b = ActiveBuffer();
    if (!b || IsEmpty() || GetState() == dsInsert) return Null();
    int pos = positionOf(header(b)->id);
    if (pos < 0) return Null();
    const TIBRow& r = *rows[size_t(pos)];
    if (r.status == cusInserted) return Null();
    const QByteArray& data = (r.status == cusModified || r.status == cusDeleted) ? r.old : r.data;
    TRecordBuffer tmp = TempBuffer();
    if (!tmp) return Null();
    // The server copy is unpacked into a scratch record buffer so the ordinary field reading can
    // serve it.
    fillArea(tmp, data);
    return OldFieldValue(tmp, Field);
}

// ---- writing ----------------------------------------------------------------------------------

TIBParamValue TIBCustomDataSet::paramFromData(const QByteArray& Data, int FieldNo) {
    TIBParamValue pv;
    const char* p = Data.constData() + fieldOffsets[size_t(FieldNo - 1)];
    if (p[0] == 0) return pv;
    const char* v = p + 1;
    TFieldDef* d = GetFieldDefs()->GetItems(FieldNo - 1);
    pv.IsNull = false;
    switch (d->GetDataType()) {
    case ftString:
    case ftFixedChar:
        // Text slots hold Windows-1251 bytes up to their terminator and become a string.
        pv.Value = Variant(FromCodePage(v, qsizetype(std::strlen(v)), 1251));
        break;
    case ftSmallint: {
        int16_t x;
        std::memcpy(&x, v, 2);
        pv.Value = Variant(int(x));
        break;
    }
    case ftInteger: {
        int32_t x;
        std::memcpy(&x, v, 4);
        pv.Value = Variant(int(x));
        break;
    }
    case ftLargeint: {
        int64_t x;
        std::memcpy(&x, v, 8);
        pv.Value = Variant(static_cast<long long>(x));
        break;
    }
    case ftBCD: {
        int64_t x;
        std::memcpy(&x, v, 8);
        // Exact decimal text: the server converts it to the column's scale.
        pv.Value = Variant(scaledText(x, d->GetSize()));
        break;
    }
    case ftFloat:
    case ftCurrency: {
        double x;
        std::memcpy(&x, v, 8);
        pv.Value = Variant(x);
        break;
    }
    case ftDate:
    case ftTime:
    case ftDateTime: {
        double x;
        std::memcpy(&x, v, 8);
        pv.Value = Variant::FromDate(x);
        break;
    }
    case ftBoolean: {
        int16_t x;
        std::memcpy(&x, v, 2);
        pv.Value = Variant(x != 0);
        break;
    }
    default:
        if (IsBlobType(d->GetDataType())) {
            int32_t h;
            std::memcpy(&h, v, 4);
            pv.IsBlob = true;
            // Handle 0 is an empty blob; any other handle's bytes are loaded if needed.
            pv.BlobBytes = h ? blobBytes(h) : QByteArray();
        } else {
            pv.IsNull = true;
        }
        break;
    }
    return pv;
}

// Parameter names follow update-SQL conventions: OLD_X takes field X from the old area, while any
// other name takes the field of that name from the new area. An OLD_ name matching no field is
// looked up whole, so a field really named OLD_X still binds. Without the needed area the
// parameter is empty.
TIBParamValue TIBCustomDataSet::paramByName(const QString& Name) {
    TFieldDefs* defs = GetFieldDefs();
    if (Name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) {
        int i = defs->IndexOf(Name.mid(4));
        if (i >= 0) return applyOld ? paramFromData(*applyOld, i + 1) : TIBParamValue();
    }
    int i = defs->IndexOf(Name);
    if (i >= 0 && applyNew) return paramFromData(*applyNew, i + 1);
    return TIBParamValue();
}

// Tells an update handler whether a field differs between the old and new areas of the change
// being applied. Without both areas, or for an unknown field, it answers true.
bool TIBCustomDataSet::ApplyingChanged(const QString& FieldName) const {
    if (!applyOld || !applyNew) return true;
    const int i = GetFieldDefs()->IndexOf(FieldName);
    if (i < 0) return true;
    const int at = fieldOffsets[size_t(i)];
    const char* o = applyOld->constData() + at;
    const char* n = applyNew->constData() + at;
    // Differing null flags mean a change, and two nulls mean none.
    if (o[0] != n[0]) return true;
    if (o[0] == 0) return false;
    const auto slot = size_t(slotSizes[size_t(i)]);
    // a text is read up to its terminator
    return textSlots[size_t(i)] ? strncmp(o + 1, n + 1, slot) != 0
                                : std::memcmp(o + 1, n + 1, slot) != 0;
}

Variant TIBCustomDataSet::ApplyingValue(const QString& FieldName, bool Old) {
    const QByteArray* area = Old ? applyOld : applyNew;
    const int i = GetFieldDefs()->IndexOf(FieldName);
    if (!area || i < 0) return Null();
    const TIBParamValue v = paramFromData(*area, i + 1);
    return v.IsNull ? Null() : v.Value;
}

// For an insert there is no old area, and every old value counts as null.
bool TIBCustomDataSet::ApplyingOldIsNull(int FieldNo) const {
    return !applyOld || applyOld->at(fieldOffsets[size_t(FieldNo - 1)]) == 0;
}

// Runs one change statement with parameters taken from the apply areas. The prepared statement and
// its parameter names are kept per SQL text. MustChangeRow makes zero affected rows an update
// conflict, meaning the row was changed or deleted since it was read.
void TIBCustomDataSet::ExecUpdateSQL(const QString& SQL, bool MustChangeRow) {
    EnsureTransaction();
    // A statement is prepared the first time its text runs and kept: a dataset's changes run the
    // same few statements over and over.
    TUpdateStatement& u = updateStatements[SQL];
    if (!u.Sql || !u.Sql->Prepared() || u.Sql->GetTransaction() != transaction) {
        TParams params;
        // ParseSQL collects the :NAME parameters and returns the text the server is given.
        const QString text = params.ParseSQL(SQL, true);
        auto sql = std::make_shared<TIBSQL>(database, transaction);
        try {
            sql->Prepare(text);
        } catch (...) {
            // operator[] already added an entry for this text, and it is removed again, so a
            // statement that failed to prepare leaves nothing behind.
            updateStatements.remove(SQL);
            throw;
        }
        u.Params.clear();
        for (int i = 0; i < params.Count(); ++i)
            u.Params.push_back(params[i]->GetName());
        u.Sql = std::move(sql);
    }
    // held here too: a lost connection frees the kept statements while this one runs
    const std::shared_ptr<TIBSQL> held = u.Sql;
    TIBSQL& stmt = *held;
    // Each parameter name is resolved once to a field index and an old/new flag, following
    // paramByName's rules. A name matching no field resolves to -1 and binds as empty.
    if (!u.Resolved) {
        // as paramByName finds them
        TFieldDefs* defs = GetFieldDefs();
        u.Sources.clear();
        for (const QString& name : u.Params) {
            if (name.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) {
                const int i = defs->IndexOf(name.mid(4));
                if (i >= 0) {
                    u.Sources.emplace_back(i, true);
                    continue;
                }
            }
            u.Sources.emplace_back(defs->IndexOf(name), false);
        }
        u.Resolved = true;
    }
    std::vector<TIBParamValue> values;
    values.reserve(u.Sources.size());
    for (const auto& [def, old] : u.Sources) {
        const QByteArray* area = old ? applyOld : applyNew;
        values.push_back(def >= 0 && area ? paramFromData(*area, def + 1) : TIBParamValue());
    }
    stmt.BindParams(values);
    try {
        stmt.ExecQuery();
    } catch (EIBError& E) {
        // Another transaction holds the row in a change of its own.
        if (E.IBErrorCode == isc_lock_conflict || E.IBErrorCode == isc_update_conflict ||
            E.IBErrorCode == isc_deadlock) {
            EIBUpdateConflict conflict(E.SQLCode, E.IBErrorCode,
                                       QString::fromUtf8(SIBUpdateLocked) + QStringLiteral("\n\n") +
                                           E.Message);
            throw conflict;
        }
        throw;
    }
    if (MustChangeRow && stmt.RowsAffected() == 0)
        throw EIBUpdateConflict(QString::fromUtf8(SIBUpdateFailed));
}

// Applies one change of the current apply areas. An OnUpdateRecord handler may do it itself
// (uaApplied), skip it (uaSkip) or abort. Leaving uaFail, or any other action, goes on to the
// update object, then to the dataset's own update SQL for the kind.
void TIBCustomDataSet::runUpdate(TUpdateKind Kind) {
    if (OnUpdateRecord) {
        TUpdateAction action = uaFail;
        OnUpdateRecord(this, Kind, action);
        if (action == uaApplied || action == uaSkip) return;
        if (action == uaAbort) Abort();
    }
    if (updateObject) {
        updateObject->Apply(Kind);
        return;
    }
    QString sql = InternalUpdateSQL(Kind);
    if (sql.trimmed().isEmpty()) IBClientError(QString::fromUtf8(SIBNoUpdateObject));
    ExecUpdateSQL(sql, Kind != ukInsert);
}

void TIBCustomDataSet::InternalEdit() {}

void TIBCustomDataSet::InternalCancel() {}

// Stores the record being edited or inserted. The buffer is unpacked to the whole data area and
// copied as the new values. Without cached updates the statement runs first, and the row keeps its
// former data if it throws.
void TIBCustomDataSet::InternalPost() {
    TRecordBuffer b = ActiveBuffer();
    unpackWhole(b);
    QByteArray newData(b + HeaderSize, dataSize);
    // Clears the apply pointers on every exit, thrown errors included, since they point at locals
    // of this call.
    struct Reset {
        TIBCustomDataSet* ds;
        ~Reset() {
            ds->applyNew = nullptr;
            ds->applyOld = nullptr;
        }
    } reset{this};
    if (GetState() == dsEdit) {
        int pos = positionOf(header(b)->id);
        if (pos < 0) DatabaseError(QString::fromUtf8(SRecordNotFound), this);
        TIBRow& r = *rows[size_t(pos)];
        if (cachedUpdates) {
            // Only the first change of a row keeps the server's copy in old and enters it in the
            // waiting list. Later edits keep that first copy, so OLD_ parameters still match the
            // server.
            if (r.status == cusUnmodified) {
                r.old = r.data;
                r.status = cusModified;
                addPending(r.id);
            }
        } else {
            QByteArray oldData = areaOf(r.data);
            applyNew = &newData;
            applyOld = &oldData;
            runUpdate(ukModify);
        }
        r.data = packArea(newData.constData());
        cursor = pos;
        return;
    }
    auto row = std::make_unique<TIBRow>();
    row->data = packArea(newData.constData());
    if (cachedUpdates) {
        row->status = cusInserted;
    } else {
        applyNew = &newData;
        applyOld = nullptr;
        runUpdate(ukInsert);
    }
    int pos;
    // The new row's place. At EOF it goes after every row, which must all be read first. At BOF it
    // goes to the front. Otherwise it takes the current row's position, pushing that row down, or
    // goes to the end when that row is not found.
    switch (GetBookmarkFlag(b)) {
    case bfEOF:
        while (fetchOne()) {
        }
        pos = int(rows.size());
        break;
    case bfBOF:
        pos = 0;
        break;
    default: {
        pos = positionOf(header(b)->id);
        if (pos < 0) pos = int(rows.size());
        break;
    }
    }
    // The status is read before the row is moved into the list. The id is then read back from its
    // place there.
    const bool cached = row->status == cusInserted;
    insertRow(pos, std::move(row));
    if (cached) addPending(rows[size_t(pos)]->id);
    cursor = pos;
}

// Deletes the current record. In the cache, a row inserted there just leaves the list and the
// waiting list, since the server never had it. Other rows are marked deleted and stay hidden until
// the change is applied. Without the cache, the delete statement runs first, with the row as both
// old and new values, and the row leaves the list only if it succeeds.
void TIBCustomDataSet::InternalDelete() {
    TRecordBuffer b = ActiveBuffer();
    int pos = positionOf(header(b)->id);
    if (pos < 0) DatabaseError(QString::fromUtf8(SRecordNotFound), this);
    TIBRow& r = *rows[size_t(pos)];
    bool erase = false;
    if (cachedUpdates) {
        if (r.status == cusInserted) {
            removePending(r.id);
            erase = true;
        } else {
            // A row already modified in the cache keeps its first old copy, so the later delete
            // statement finds the row as the server holds it.
            if (r.status == cusUnmodified) {
                r.old = r.data;
                addPending(r.id);
            }
            r.status = cusDeleted;
            ++deletedRows;
        }
    } else {
        const QByteArray data = areaOf(r.data);
        applyNew = &data;
        applyOld = &data;
        try {
            runUpdate(ukDelete);
        } catch (...) {
            applyNew = applyOld = nullptr;
            throw;
        }
        applyNew = applyOld = nullptr;
        erase = true;
    }
    int next = pos;
    if (erase) {
        eraseRow(pos);
    } else {
        // A row kept as deleted stays at pos, and the search starts after it.
        ++next;
    }
    // Stand on the record after the deleted one, or the one before it at the end.
    while (next < int(rows.size()) || fetchOne()) {
        if (next < int(rows.size()) && visible(next)) {
            cursor = next;
            return;
        }
        ++next;
    }
    // With the delete at the end (rows 0..3, row 3 deleted), no later row is visible, so the
    // cursor goes to row 2, or -1 when none remains.
    int prev = pos - 1;
    while (prev >= 0 && !visible(prev))
        --prev;
    cursor = prev;
}

// ---- cached updates ---------------------------------------------------------------------------

bool TIBCustomDataSet::UpdatesPending() const {
    return !pending.empty();
}

// The status comes from the header of the active buffer, which GetRecord and InternalInitRecord
// set.
TCachedUpdateStatus TIBCustomDataSet::CachedUpdateStatus() const {
    if (!GetActive() || IsEmpty()) return cusUnmodified;
    TRecordBuffer b = ActiveBuffer();
    return b ? TCachedUpdateStatus(header(b)->status) : cusUnmodified;
}

TUpdateStatus TIBCustomDataSet::UpdateStatus() const {
    switch (CachedUpdateStatus()) {
    case cusModified:
        return usModified;
    case cusInserted:
        return usInserted;
    case cusDeleted:
        return usDeleted;
    default:
        return usUnmodified;
    }
}

// For one field, lists each row waiting in the cache and the current row, in row order, with its
// status, current value and server value. A modified row's server value comes from its old copy. A
// deleted row shows null now and its old value as the server value. An inserted row has no server
// value.
std::vector<TIBCustomDataSet::TPendingValue>
TIBCustomDataSet::PendingValues(const QString& FieldName) {
    std::vector<TPendingValue> out;
    const int def = GetActive() ? GetFieldDefs()->IndexOf(FieldName) : -1;
    if (def < 0) return out;
    // While inserting, the active buffer is not a list row, so no current row is added.
    TRecordBuffer b = GetState() == dsInsert ? nullptr : ActiveBuffer();
    const uint32_t current = b && !IsEmpty() ? header(b)->id : 0;
    const auto value = [&](const QByteArray& Packed) {
        const TIBParamValue v = paramFromData(areaOf(Packed), def + 1);
        return v.IsNull ? Null() : v.Value;
    };
    // the rows that wait, in row order, and the current one
    std::vector<int> at;
    for (uint32_t id : pending)
        at.push_back(positionOf(id));
    const int here = current ? positionOf(current) : -1;
    // The current row is added only when it is not already waiting, so no row appears twice.
    if (here >= 0 && std::find(at.begin(), at.end(), here) == at.end()) at.push_back(here);
    std::sort(at.begin(), at.end());
    for (int pos : at) {
        if (pos < 0) continue;
        const TIBRow& r = *rows[size_t(pos)];
        TPendingValue v;
        v.Status = TCachedUpdateStatus(r.status);
        v.Current = r.id == current;
        v.Value = v.Status == cusDeleted ? Null() : value(r.data);
        if (v.Status == cusUnmodified)
            v.ServerValue = v.Value;
        else if (v.Status != cusInserted)
            v.ServerValue = value(r.old);
        out.push_back(std::move(v));
    }
    return out;
}

// Runs the statement of one row waiting in the cache and reports whether it counts as written. On
// an error, OnUpdateError may retry (the loop runs it again), skip (false), take it as applied
// (true) or abort; with no handler, or uaFail, the error is rethrown. The apply pointers stay on
// this call's locals, and the callers clear them.
bool TIBCustomDataSet::applyOneCached(int Position) {
    TIBRow& r = *rows[size_t(Position)];
    TUpdateKind kind = r.status == cusModified   ? ukModify
                       : r.status == cusInserted ? ukInsert
                                                 : ukDelete;
    const QByteArray newData = areaOf(r.data);
    const QByteArray oldData = r.status == cusInserted ? QByteArray() : areaOf(r.old);
    applyNew = &newData;
    applyOld = r.status == cusInserted ? nullptr : &oldData;
    for (;;) {
        try {
            runUpdate(kind);
            return true;
        } catch (EDatabaseError& e) {
            TUpdateAction action = uaFail;
            if (OnUpdateError) OnUpdateError(this, e, kind, action);
            switch (action) {
            case uaFail:
                throw;
            case uaAbort:
                Abort();
            case uaSkip:
                return false;
            case uaApplied:
                return true;
            case uaRetry:
                break;
            }
        }
    }
}

// Writes every waiting change and marks the written rows as applied. finishApplied is tied to the
// guard so that rows written before a failure are also marked and not sent twice.
void TIBCustomDataSet::ApplyUpdates() {
    std::vector<uint32_t> applied;
    TScopeGuard done([&] { finishApplied(applied); });
    runPending(applied);
    done.End();
}

// Writes every waiting change but keeps the rows waiting until ReleaseHeldUpdates, so the caller
// decides after its commit or rollback. A second call before release is an error. The guard clears
// the apply pointers and the held list if writing fails.
void TIBCustomDataSet::ApplyUpdatesHeld() {
    if (!held.empty()) DatabaseError(QStringLiteral("Held updates not released"), this);
    std::vector<uint32_t> applied;
    TScopeGuard done([this] {
        applyNew = applyOld = nullptr;
        held.clear();
    });
    runPending(applied);
    // a row skipped by its error handler was not written: the unit is not all written
    if (applied.size() != pending.size()) Abort();
    done.Dismiss();
    applyNew = applyOld = nullptr;
    held = std::move(applied);
}

// After a commit, Written marks the held rows as applied. After a rollback they stay waiting with
// their old copies, so they can be sent again.
void TIBCustomDataSet::ReleaseHeldUpdates(bool Written) {
    std::vector<uint32_t> applied = std::move(held);
    // The moved-from vector is cleared so held is certainly empty for the next ApplyUpdatesHeld.
    held.clear();
    if (Written && GetActive()) finishApplied(applied);
}

// Sends the waiting rows' statements in row order and collects the ids of rows that count as
// written.
void TIBCustomDataSet::runPending(std::vector<uint32_t>& Applied) {
    if (!GetActive() || !cachedUpdates) return;
    CheckBrowseMode();
    EnsureTransaction();
    if (pending.empty()) return;
    // The rows that wait, in row order: the order the statements run in.
    std::vector<std::pair<int, uint32_t>> order;
    order.reserve(pending.size());
    for (uint32_t id : pending)
        order.emplace_back(positionOf(id), id);
    // Sorting by position gives the order: ids 7 at position 4 and 3 at position 1 run as 3 then
    // 7.
    std::sort(order.begin(), order.end());
    for (const auto& [at, id] : order) {
        // A handler may have changed the list since the positions were taken, so a position whose
        // row no longer has the id is looked up again.
        const int pos =
            at >= 0 && at < int(rows.size()) && rows[size_t(at)]->id == id ? at : positionOf(id);
        if (pos >= 0 && applyOneCached(pos)) Applied.push_back(id);
    }
}

// Marks written rows as unchanged and drops their old copies, and erases rows whose delete was
// written. The cursor is then put back on the same record or kept in range, and the buffers are
// reread.
void TIBCustomDataSet::finishApplied(const std::vector<uint32_t>& Applied) {
    applyNew = applyOld = nullptr;
    if (!GetActive()) return;
    // The current record is remembered by bookmark, because erasing rows shifts positions.
    const TBookmark current = GetBookmark();
    // Deleted rows whose statement ran leave the list at the end, the last first, so that the
    // positions of the others stay as found until then.
    std::vector<int> gone;
    for (uint32_t id : Applied) {
        const int pos = positionOf(id);
        removePending(id);
        if (pos < 0) continue;
        TIBRow& r = *rows[size_t(pos)];
        if (r.status == cusDeleted) {
            gone.push_back(pos);
            continue;
        }
        r.status = cusUnmodified;
        r.old.clear();
    }
    // Highest positions are erased first. For deleted rows at 2 and 5 with the cursor at 6,
    // erasing 5 moves the cursor to 5, and erasing 2 moves it to 4.
    std::sort(gone.begin(), gone.end(), std::greater<>());
    for (int pos : gone) {
        eraseRow(pos);
        --deletedRows;
        if (cursor > pos) --cursor;
    }
    const int pos = positionOf(bookmarkId(current));
    if (pos >= 0 && visible(pos)) {
        cursor = pos;
    } else {
        cursor = std::min(cursor, int(rows.size()));
    }
    CursorPosChanged();
    Resync({});
}

// Only leaves edit mode; written changes are marked as applied by ApplyUpdates.
void TIBCustomDataSet::CommitUpdates() {
    if (GetActive()) CheckBrowseMode();
}

// Undoes every change waiting in the cache. Changed and deleted rows get back their server copies,
// inserted rows leave the list, and the cursor is kept on the same record where it can be.
void TIBCustomDataSet::CancelUpdates() {
    if (!GetActive()) return;
    if (GetState() == dsEdit || GetState() == dsInsert) Cancel();
    // The list stays on the record it shows as current (the cursor may stand wherever the
    // last row read for a grid's window left it).
    UpdateCursorPos();
    // Rows inserted in the cache leave the list, the last first; the others get back the
    // values they were read with.
    const bool taken = !pending.empty();
    std::vector<int> inserted;
    for (uint32_t id : pending) {
        const int pos = positionOf(id);
        if (pos < 0) continue;
        TIBRow& r = *rows[size_t(pos)];
        if (r.status == cusInserted) {
            inserted.push_back(pos);
            continue;
        }
        if (r.status == cusModified || r.status == cusDeleted) {
            r.data = r.old;
            r.old.clear();
            r.status = cusUnmodified;
        }
    }
    pending.clear();
    std::sort(inserted.begin(), inserted.end(), std::greater<>());
    for (int pos : inserted) {
        eraseRow(pos);
        if (cursor > pos) --cursor;
    }
    deletedRows = 0;
    // With every row gone the cursor becomes -1, before the first.
    cursor = std::min(cursor, int(rows.size()) - 1);
    CursorPosChanged();
    Resync({});
    // AfterCancelUpdates fires only when something was actually waiting.
    if (taken && AfterCancelUpdates) AfterCancelUpdates(this);
}

// Writes To into one field of every row, in both the current data and the old copy, wherever Takes
// accepts the row, whether the copy is the old one, and the field's present value. Only text and
// integer fields are allowed. The record being edited changes through EditTakes, keeping its
// modified flag.
void TIBCustomDataSet::rewriteField(
    const QString& FieldName, const Variant& To,
    const std::function<bool(const TIBRow& Row, bool Old, const TIBParamValue& Value)>& Takes,
    const std::function<bool(TField* Field)>& EditTakes) {
    if (!GetActive()) return;
    TField* field = FieldByName(FieldName);
    const int no = field->GetFieldNo();
    if (field->GetFieldKind() != fkData || no < 1 || no > int(fieldOffsets.size()))
        DatabaseError(QStringLiteral("Field '%1' holds no stored value").arg(FieldName), this);
    // To as the slot holds it
    const int slot = slotSizes[size_t(no - 1)];
    // The value is built once in slot form. The buffer is zero-filled, so a text shorter than the
    // slot ends with its terminator.
    QByteArray value(slot, 0);
    const auto put = [&](const auto& X) { std::memcpy(value.data(), &X, sizeof X); };
    switch (fieldTypes[size_t(no - 1)]) {
    case ftString:
    case ftFixedChar: {
        const QByteArray text = ToCodePage(VarToStr(To));
        // A text longer than the slot is cut to slot-1 bytes, keeping the last byte as its
        // terminator.
        std::memcpy(value.data(), text.constData(), size_t(std::min(int(text.size()), slot - 1)));
        break;
    }
    case ftSmallint:
        put(int16_t(To.AsInt()));
        break;
    case ftInteger:
        put(int32_t(To.AsInt()));
        break;
    case ftLargeint:
        put(int64_t(To.AsInteger()));
        break;
    default:
        DatabaseError(QStringLiteral("Field '%1' is neither text nor integer").arg(FieldName),
                      this);
    }
    const auto rewrite = [&](const TIBRow& Row, QByteArray& Packed, bool Old) {
        // An empty copy, the old copy of an unchanged row, is skipped.
        if (Packed.isEmpty()) return;
        QByteArray area = areaOf(Packed);
        if (!Takes(Row, Old, paramFromData(area, no))) return;
        char* p = area.data() + fieldOffsets[size_t(no - 1)];
        p[0] = 1;
        std::memcpy(p + 1, value.constData(), size_t(slot));
        Packed = packArea(area.constData());
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        rewrite(*rows[i], rows[i]->data, false);
        rewrite(*rows[i], rows[i]->old, true);
    }
    NoteRowChange();
    if (GetState() == dsEdit || GetState() == dsInsert) {
        // the record being edited takes it as the others do: no typing of the user's
        if (EditTakes(field)) {
            // Setting the field would mark the record as changed by the user, so the former
            // modified flag is restored.
            const bool modified = GetModified();
            field->SetAsVariant(To);
            SetModified(modified);
        }
        return; // the other buffers show the rows again with the next step
    }
    // (the rows shown again around the record the list shows as current)
    if (GetState() == dsBrowse && !IsEmpty()) {
        UpdateCursorPos();
        Resync({});
    }
}

// Replaces the value From with To in one field of every row and of the record being edited,
// comparing values as text. Old copies change too, so statements built from them later use the new
// value.
void TIBCustomDataSet::MoveFieldValue(const QString& FieldName, const Variant& From,
                                      const Variant& To) {
    // Rows not fetched yet would come as the cursor found them when it opened, before the move:
    // every row is read first, and moved with the rest.
    if (GetActive()) FetchAll();
    const QString from = VarToStr(From);
    rewriteField(
        FieldName, To,
        [&](const TIBRow&, bool, const TIBParamValue& V) {
            return !V.IsNull && VarToStr(V.Value) == from;
        },
        [&](TField* F) { return !F->IsNull() && F->GetAsString() == from; });
}

// Sets one field of the rows inserted in the cache, and of the record being edited when it is such
// a row or a new one, to To. Old copies are never touched.
void TIBCustomDataSet::SetInsertedFieldValue(const QString& FieldName, const Variant& To) {
    const bool insertedHere =
        GetState() == dsInsert || (GetState() == dsEdit && CachedUpdateStatus() == cusInserted);
    rewriteField(
        FieldName, To,
        [](const TIBRow& R, bool Old, const TIBParamValue&) {
            return !Old && R.status == cusInserted;
        },
        [insertedHere](TField*) { return insertedHere; });
}

// ---- refresh ----------------------------------------------------------------------------------

QStringList TIBCustomDataSet::RefreshKeyFields() const {
    // Names of the fields that the update object's refresh statement uses as parameters, each once
    // and spelled as in the field definitions. They serve as the key by which a record is found
    // again.
    QStringList out;
    const QString refresh =
        updateObject ? updateObject->GetRefreshSQL()->GetText().trimmed() : QString();
    if (refresh.isEmpty()) return out;
    TFieldDefs* defs = GetFieldDefs();
    TParams params;
    params.ParseSQL(refresh, true);
    for (int i = 0; i < params.Count(); ++i) {
        const int def = defs->IndexOf(params[i]->GetName());
        if (def < 0) continue;
        const QString name = defs->GetItems(def)->GetName();
        if (!out.contains(name)) out << name;
    }
    return out;
}

// Blob fields are left out: their slots hold handles that differ on every fetch, so they can never
// agree.
std::vector<int> TIBCustomDataSet::refreshKeyDefs() const {
    std::vector<int> out;
    TFieldDefs* defs = GetFieldDefs();
    for (const QString& name : RefreshKeyFields()) {
        const int def = defs->IndexOf(name);
        if (def >= 0 && def < int(fieldOffsets.size()) &&
            !IsBlobType(defs->GetItems(def)->GetDataType()))
            out.push_back(def);
    }
    return out;
}

// Counts how many of the fields Defs are equal between a packed row and an unpacked area. With All
// set, counting stops at the first difference, so only a full match returns Defs.size().
int TIBCustomDataSet::agreeing(const QByteArray& Packed, const QByteArray& Area,
                               const std::vector<int>& Defs, bool All) const {
    // the row's fields up to the last one compared, into a scratch area
    thread_local QByteArray scratch;
    // The packed row begins with one bit per field, (n + 7) / 8 bytes, so 10 fields give 2 bytes.
    // Only fields up to the highest compared one are unpacked.
    if (scratch.size() < dataSize) scratch.resize(dataSize);
    int upto = 0;
    for (int d : Defs)
        upto = std::max(upto, d + 1);
    const int n = int(fieldOffsets.size());
    unpackRange(reinterpret_cast<const uint8_t*>(Packed.constData()),
                Packed.constData() + (n + 7) / 8, scratch.data(), 0, upto);
    int same = 0;
    for (int d : Defs) {
        const char* a = scratch.constData() + fieldOffsets[size_t(d)];
        const char* b = Area.constData() + fieldOffsets[size_t(d)];
        const auto slot = size_t(slotSizes[size_t(d)]);
        const bool equal =
            a[0] == b[0] &&
            (a[0] == 0 || (textSlots[size_t(d)] ? strncmp(a + 1, b + 1, slot) == 0
                                                : std::memcmp(a + 1, b + 1, slot) == 0));
        if (equal)
            ++same;
        else if (All)
            return same;
    }
    return same;
}

// Runs the select again and puts the cursor back on the same record. While changes wait in the
// cache, nothing is reread and the outcome says so. With key fields the record must match them
// all; without, every non-blob field is compared.
void TIBCustomDataSet::refreshAll() {
    if (UpdatesPending()) {
        refreshOutcome = roChangesKept;
        return;
    }
    const int keep = cursor;
    // The current record and, with a key, its neighbours, to be found again; without one, all
    // its values.
    std::vector<int> keys = refreshKeyDefs();
    const bool keyed = !keys.empty();
    if (!keyed)
        for (int i = 0; i < int(fieldTypes.size()); ++i)
            if (!IsBlobType(fieldTypes[size_t(i)])) keys.push_back(i);
    const int all = int(keys.size());
    QByteArray here, after, before;
    if (visible(keep) && all > 0) {
        here = areaOf(rows[size_t(keep)]->data);
        // Neighbours are kept only with a key; at the end this may read one more row from the old
        // cursor.
        for (int i = keep + 1; keyed && (i < int(rows.size()) || fetchOne()); ++i)
            if (visible(i)) {
                after = areaOf(rows[size_t(i)]->data);
                break;
            }
        for (int i = keep - 1; keyed && i >= 0; --i)
            if (visible(i)) {
                before = areaOf(rows[size_t(i)]->data);
                break;
            }
    }
    if (!select) PrepareSelect(); // its cursor went with a lost connection
    select->Close();
    dropRows();
    select->BindParams(SelectParams());
    select->ExecQuery();
    // Used when there is no record to look for, or nothing was found: the cursor stays at the same
    // position number, clamped to the rows that exist.
    const auto samePlace = [&] {
        while (int(rows.size()) <= keep && fetchOne()) {
        }
        cursor = std::min(keep, int(rows.size()) - 1);
    };
    if (here.isEmpty()) {
        samePlace();
        return;
    }
    // A record without a key that another user changed agrees with its former values in most
    // fields: the row that agrees in the most, more than half of them, nearest to its place.
    int best = -1;
    // Without a key, the best row must agree in more than half of the fields. With 8 fields, a row
    // agreeing in 5 beats the starting bar of 4. A tie goes to the row nearest the old position,
    // and bestSame only rises, so a row at exactly half never counts.
    int bestSame = all / 2;
    // The search goes on reading rows until a full match, and may read every row.
    for (int i = 0; i < int(rows.size()) || fetchOne(); ++i) {
        const int same = agreeing(rows[size_t(i)]->data, here, keys, keyed);
        if (same == all) {
            cursor = i;
            return;
        }
        if (!keyed && (same > bestSame || (same == bestSame && best >= 0 &&
                                           std::abs(i - keep) < std::abs(best - keep)))) {
            best = i;
            bestSame = same;
        }
    }
    if (best >= 0) {
        cursor = best;
        return;
    }
    // gone: every row is read now; its neighbour as it was, else the same place
    refreshOutcome = roNeighbour;
    // With a key and no match, the record was deleted: the row after it, then the row before it,
    // is looked for, and only full matches count.
    for (const QByteArray* near : {&after, &before}) {
        if (near->isEmpty()) continue;
        for (int i = 0; i < int(rows.size()); ++i)
            if (agreeing(rows[size_t(i)]->data, *near, keys, true) == all) {
                cursor = i;
                return;
            }
    }
    samePlace();
}

// refreshWhole asks for a whole refresh once and is reset here; refreshAlwaysWhole asks every
// time.
void TIBCustomDataSet::InternalRefresh() {
    // With a refresh statement, and no whole refresh asked for: the current row is read
    // again. Otherwise the whole select runs again (not while changes are pending), and the
    // cursor goes to the record found again.
    QString refresh = updateObject ? updateObject->GetRefreshSQL()->GetText().trimmed() : QString();
    const bool whole = refreshWhole || refreshAlwaysWhole;
    refreshWhole = false;
    refreshOutcome = roSameRecord;
    if (!whole && !refresh.isEmpty() && cursor >= 0 && cursor < int(rows.size()) &&
        rows[size_t(cursor)]->status != cusInserted) {
        TIBRow& r = *rows[size_t(cursor)];
        QByteArray area = areaOf(r.data);
        // An unchanged row uses its current data as both new and old values. A row changed in the
        // cache uses its old copy for OLD_ parameters, as the server holds the row.
        const QByteArray oldData = r.status == cusUnmodified ? QByteArray() : areaOf(r.old);
        applyNew = &area;
        applyOld = r.status == cusUnmodified ? &area : &oldData;
        TParams params;
        QString text = params.ParseSQL(refresh, true);
        TIBSQL q(database, transaction);
        q.Prepare(text);
        std::vector<TIBParamValue> values;
        for (int i = 0; i < params.Count(); ++i)
            values.push_back(paramByName(params[i]->GetName()));
        // Parameters are already taken, and the pointers are cleared before anything below can
        // throw.
        applyNew = applyOld = nullptr;
        q.BindParams(values);
        q.ExecQuery();
        if (q.Next()) {
            std::vector<int> colOf;
            TFieldDefs* defs = GetFieldDefs();
            // Result columns are matched to fields by name. Fields missing from the result keep
            // their current values.
            for (int i = 0; i < defs->Count(); ++i)
                colOf.push_back(q.ColumnIndex(defs->GetItems(i)->GetName()));
            storeRow(area.data(), q, colOf);
            r.data = packArea(area.constData());
            // A row changed in the cache keeps its old copy, so its waiting change still finds the
            // server row.
            if (r.status == cusUnmodified) r.old.clear();
        } else if (r.status == cusUnmodified) {
            // Another user deleted the row: it leaves the list too.
            refreshOutcome = roNeighbour;
            eraseRow(cursor);
            // The cursor goes to the row that took the deleted one's place, else back to the
            // nearest visible row before it.
            cursor = std::min(cursor, int(rows.size()) - 1);
            while (cursor >= 0 && !visible(cursor))
                --cursor;
        }
        return;
    }
    refreshAll();
}
