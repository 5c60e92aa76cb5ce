#include "Dbf.h"
#include "Dbf_IdxCur.h"
#include "Dbf_Lang.h"
#include "Dbf_Parser.h"
#include "Dbf_Str.h"

#include "CodePages.h"
#include "ScopeGuard.h"

#include <QDir>
#include <algorithm>
#include <bit>
#include <cstring>
#include <emmintrin.h>

namespace {
// The flags of a text view by whether its bytes are plain ASCII (see keepFlags), when
// OnTranslate may change any text.
constexpr unsigned TranslatedFlags[2] = {TTextView::tvViewed | TTextView::tvWide,
                                         TTextView::tvViewed | TTextView::tvWide |
                                             TTextView::tvAscii};

} // namespace

// ---- master link ----------------------------------------------------------------------------

class TDbfMasterLink : public TDataLink {
    KADRION_CLASS(TDbfMasterLink)
    explicit TDbfMasterLink(TDbfTable* detail) : detail(detail) {}
    QString FieldNames;
    bool Valid = false;
    std::unique_ptr<TDbfParser> Parser;

protected:
    void ActiveChanged() override {
        if (GetActive())
            detail->masterChanged();
        else
            detail->masterDisabled();
    }
    void RecordChanged(TField* Field) override {
        if (!Field && GetActive()) detail->masterChanged();
    }
    void CheckBrowseMode() override {}

private:
    TDbfTable* detail;
};

// ---- blob stream ----------------------------------------------------------------------------

// The value of one memo, blob or OLE field, read at creation and written back on destruction
// when opened for writing.
// ---- TDbfTable ------------------------------------------------------------------------------

TDbfTable::TDbfTable(TComponent* AOwner)
    : TDataSet(AOwner), indexDefs(std::make_unique<TDbfIndexDefs>(this)),
      masterLink(std::make_unique<TDbfMasterLink>(this)) {
    DbfGlobals();
    SetFilePath(QString());
    TakesFieldText = true;
}

TDbfTable::~TDbfTable() {
    Destroying();
    try {
        Close();
    } catch (...) {
    }
    masterLink.reset();
}

QString TDbfTable::GetVersion() const {
    return Format("%d.%02d", {6, 14});
}

void TDbfTable::SetExclusive(bool v) {
    CheckInactive();
    exclusive = v;
}

void TDbfTable::SetReadOnly(bool v) {
    CheckInactive();
    readOnly = v;
}

void TDbfTable::SetFilePath(const QString& v) {
    CheckInactive();
    QString p = v;
    p.replace('\\', '/');
    if (!p.isEmpty() && !p.endsWith('/')) p += '/';
    filePath = p;
    bool absolute = p.startsWith('/') || (p.size() >= 2 && p[1] == ':');
    QString full = absolute ? p : ProgramDirectory() + p;
    absolutePath = QDir::cleanPath(full);
    if (!absolutePath.endsWith('/')) absolutePath += '/';
}

void TDbfTable::SetTableName(const QString& v) {
    QString name = v;
    name.replace('\\', '/');
    tableName = ExtractFileName(name);
    QString dir = ExtractFilePath(name);
    if (!dir.isEmpty()) SetFilePath(dir);
}

QString TDbfTable::fullTableName() const {
    return absolutePath + tableName;
}

void TDbfTable::SetShowDeleted(bool v) {
    if (v == showDeleted) return;
    showDeleted = v;
    if (GetActive()) {
        CheckBrowseMode();
        Resync({});
    }
}

QString TDbfTable::GetMasterFields() const {
    return masterLink->FieldNames;
}

void TDbfTable::SetMasterFields(const QString& v) {
    masterLink->FieldNames = v;
    if (masterLink->GetActive()) masterChanged();
}

TDataSource* TDbfTable::GetMasterSource() const {
    return masterLink->GetDataSource();
}

void TDbfTable::SetMasterSource(TDataSource* v) {
    if (v && IsLinkedTo(v)) DatabaseError("Circular datalinks are not allowed", this);
    masterLink->SetDataSource(v);
}

TPagedFileMode TDbfTable::openFileMode() const {
    if (readOnly) return pfReadOnly;
    return exclusive ? pfExclusiveOpen : pfReadWriteOpen;
}

void TDbfTable::CreateTable() {
    CreateTableEx(nullptr);
}

void TDbfTable::CreateTableEx(const TDbfFieldDefs* dbfFieldDefs) {
    CheckInactive();
    dbfFile.reset();
    TXBaseVersion level = tableLevel == 3 ? xBaseIII : tableLevel == 7 ? xBaseVII : xBaseIV;
    auto file = std::make_unique<TDbfFile>(fullTableName());
    file->SetMode(pfExclusiveCreate);
    file->SetDbfVersion(level);
    file->CopyDateTimeAsString = CopyDateTimeAsString && CreateDateTimeAsString;
    file->UseFloatFields = useFloatFields;
    file->DateTimeHandling = dateTimeHandling;
    file->Open();
    if (dbfFieldDefs) {
        file->FinishCreate(*dbfFieldDefs, ".dbt", 512);
    } else {
        TFieldDefs* defs = GetFieldDefs();
        if (defs->Count() == 0) {
            for (int i = 0; i < GetFieldCount(); ++i) {
                TField* f = Fields(i);
                if (f->GetFieldKind() == fkData)
                    defs->Add(f->GetFieldName(), f->GetDataType(), f->GetSize(), f->GetRequired());
            }
        }
        TDbfFieldDefs dbfDefs;
        dbfDefs.DbfVersion = level;
        dbfDefs.UseFloatFields = useFloatFields;
        for (int i = 0; i < defs->Count(); ++i) {
            TFieldDef* d = defs->GetItems(i);
            dbfDefs.Add()->AssignFrom(d->GetName(), d->GetDataType(),
                                      d->GetSize() >= 1 ? d->GetSize() : 0, d->GetPrecision(),
                                      d->GetRequired());
        }
        file->FinishCreate(dbfDefs, ".dbt", 512);
    }
    for (int i = 0; i < indexDefs->Count(); ++i) {
        TDbfIndexDef* d = indexDefs->GetItems(i);
        file->OpenIndex(d->GetIndexFile(), d->GetSortField(), d->GetOptions(), true);
    }
    file.reset();
}

void TDbfTable::InternalOpen() {
    dbfFile.reset();
    QString name = fullTableName();
    if (!FileExists(name) && (openMode == omAutoCreate || openMode == omTemporary)) CreateTable();
    auto file = std::make_unique<TDbfFile>(name);
    file->SetMode(openFileMode());
    file->UseFloatFields = useFloatFields;
    file->DateTimeHandling = dateTimeHandling;
    file->OnIndexMissing = [this](bool& deleteLink) {
        if (OnIndexMissing) OnIndexMissing(deleteLink);
    };
    file->OnLocaleError = [this](int& error, uint32_t& solution) {
        if (OnLocaleError) OnLocaleError(error, solution);
    };
    file->OnIndexDropped = [this](const QString& indexFile, const QString& reason) {
        if (OnIndexDropped) OnIndexDropped(this, indexFile, reason);
    };
    file->Open();
    if (file->NeedsCreation()) {
        file.reset();
        Abort();
    }
    switch (file->DbfVersion()) {
    case xBaseIII:
        tableLevel = 3;
        break;
    case xBaseIV:
        tableLevel = 4;
        break;
    case xBaseVII:
        tableLevel = 7;
        break;
    default:
        break;
    }
    dbfFile = std::move(file);
    try {
        InitFieldDefs();
        if (GetDefaultFields()) CreateFields();
        BindFields(true);
        CalcFieldsOffset = InfoSize + dbfFile->RecordSize();
        // where the text of each field sits in a record, for FieldTextView
        const TDbfFieldDefs* defs = dbfFile->FieldDefs();
        fieldSpans.assign(size_t(defs->Count()), TFieldSpan{});
        fieldSpanCount = unsigned(fieldSpans.size());
        for (int i = 0; i < defs->Count(); ++i) {
            const TDbfFieldDef* d = (*defs)[i];
            const char t = d->GetNativeFieldType();
            const bool binary = t == '+' || t == 'I' || t == '@' || t == 'O';
            const int size = binary ? -1 : d->GetSize();
            // a short text is read as one word (the record buffer holds 8 bytes past its end)
            const bool inWord = size >= 1 && size <= 8;
            fieldSpans[size_t(i)] = {d->Offset, size, inWord,
                                     !inWord     ? 0
                                     : size == 8 ? ~uint64_t(0)
                                                 : (uint64_t(1) << (8 * size)) - 1};
        }
        decideTranslation();
        for (int i = 0; i < indexDefs->Count(); ++i) {
            TDbfIndexDef* d = indexDefs->GetItems(i);
            dbfFile->OpenIndex(d->GetIndexFile(), d->GetSortField(), d->GetOptions(), false);
        }
        applyIndexName();
        InternalFirst();
    } catch (...) {
        cursor.reset();
        indexFile = nullptr;
        dbfFile.reset();
        throw;
    }
}

void TDbfTable::decideTranslation() {
    TDbfGlobals* g = DbfGlobals();
    int cp = dbfFile->GetCodePage();
    if (cp == 0) cp = g->OemCodePage;
    tableCodePage = cp;
    if (cp == g->AnsiCodePage)
        translationMode = tmNone;
    else if (cp == g->OemCodePage)
        translationMode = tmOem;
    else if (g->CodePageInstalled(cp))
        translationMode = tmCodePage;
    else {
        TDbfLanguageAction action = laReadOnly;
        if (OnLanguageWarning) OnLanguageWarning(this, action);
        translationMode = action == laForceOEM    ? tmOem
                          : action == laForceANSI ? tmNone
                                                  : tmReadOnly;
    }
    // single-byte pages translate byte by byte through two tables
    toTable.clear();
    fromTable.clear();
    int target = translationMode == tmOem ? g->OemCodePage : cp;
    if ((translationMode == tmOem || translationMode == tmCodePage) &&
        !IsDoubleByteCodePage(target) && !IsDoubleByteCodePage(g->AnsiCodePage)) {
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        QByteArray to = ConvertCodePage(all, g->AnsiCodePage, target);
        QByteArray from = ConvertCodePage(all, target, g->AnsiCodePage);
        if (to.size() == 256 && from.size() == 256) {
            toTable = to;
            fromTable = from;
        }
    }
    tablesKeepAscii = !toTable.isEmpty();
    for (int i = 0; i < 0x80 && tablesKeepAscii; ++i)
        tablesKeepAscii = toTable[i] == char(i) && fromTable[i] == char(i);
    keepsEveryText = translationMode == tmNone || translationMode == tmReadOnly;
    keepsAscii = keepsEveryText || tablesKeepAscii;
    // a text the tables keep as it is, or any text when nothing translates it
    constexpr unsigned Kept = TTextView::tvKept;
    keepFlags[0] = TranslatedFlags[0] | (keepsEveryText ? Kept : 0);
    keepFlags[1] = TranslatedFlags[1] | (keepsEveryText || tablesKeepAscii ? Kept : 0);
}

void TDbfTable::InternalClose() {
    BindFields(false);
    if (GetDefaultFields()) DestroyFields();
    if (editingRecNo >= 0 && dbfFile) dbfFile->UnlockRecord(editingRecNo);
    editingRecNo = -1;
    cursor.reset();
    indexFile = nullptr;
    if (dbfFile) {
        if (!readOnly) dbfFile->Flush();
        dbfFile->Close();
    }
    dbfFile.reset();
}

void TDbfTable::InternalInitFieldDefs() {
    std::unique_ptr<TDbfFile> temp;
    TDbfFile* file = dbfFile.get();
    if (!file) {
        temp = std::make_unique<TDbfFile>(fullTableName());
        temp->SetMode(pfReadOnly);
        temp->UseFloatFields = useFloatFields;
        temp->Open();
        file = temp.get();
    }
    TFieldDefs* defs = GetFieldDefs();
    defs->Clear();
    const TDbfFieldDefs* dbfDefs = file->FieldDefs();
    for (int i = 0; i < dbfDefs->Count(); ++i) {
        TDbfFieldDef* f = dbfDefs->GetItems(i);
        QString name = f->GetFieldName();
        for (int n = 2; defs->IndexOf(name) >= 0; ++n)
            name = f->GetFieldName() + QString::number(n);
        TFieldType type = f->GetFieldType();
        int size = type == ftString || type == ftBCD ? f->GetSize() : 0;
        TFieldDef* d = defs->Add(name, type, size, f->GetRequired());
        d->SetFieldNo(i + 1);
        if (type == ftBCD) d->SetPrecision(f->GetPrecision());
        TFieldAttributes attrs = d->GetAttributes();
        if (type == ftAutoInc) attrs.Include(faReadonly);
        if (f->IsLockField) attrs.Include(faHiddenCol);
        d->SetAttributes(attrs);
    }
    if (TIndexFile* mdx = file->MdxFile()) {
        for (int slot = 0; slot < mdx->TagCount(); ++slot) {
            const QString tag = mdx->TagName(slot);
            if (indexDefs->GetIndexByName(tag)) continue;
            TDbfIndexDef* d = indexDefs->Add();
            d->SetIndexFile(tag);
            d->SetSortField(mdx->TagExpression(slot));
            d->SetOptions(mdx->TagOptions(slot));
        }
    }
}

void TDbfTable::SetIndexName(const QString& v) {
    indexName = v;
    if (GetActive() || (dbfFile && cursor)) {
        CheckBrowseMode();
        applyIndexName();
        Resync({});
    }
}

void TDbfTable::applyIndexName() {
    int recNo = cursor ? cursor->GetPhysicalRecNo() : 0;
    indexFile = nullptr;
    std::unique_ptr<TVirtualCursor> next;
    if (!indexName.isEmpty()) {
        QString name = indexName;
        if (!ExtractFileExt(name).isEmpty()) {
            if (!name.startsWith('/')) name = absolutePath + name;
        } else {
            name = name.left(10);
        }
        indexFile = dbfFile->GetIndexByName(name);
        if (indexFile) {
            if (ExtractFileExt(name).isEmpty()) indexFile->SelectIndex(name);
            next = std::make_unique<TIndexCursor>(indexFile, indexFile->CurrentTag());
        }
    }
    if (!next) next = std::make_unique<TDbfCursor>(dbfFile.get());
    cursor = std::move(next);
    if (recNo < 1) recNo = 1;
    if (recNo <= dbfFile->GetRecordCount())
        cursor->SetPhysicalRecNo(recNo);
    else
        cursor->First();
    if (masterLink->Valid) masterChanged();
}

TRecordBuffer TDbfTable::AllocRecordBuffer() {
    // 8 bytes more, zeros, for a short text to be read as one word (see FieldTextView)
    int size = InfoSize + (dbfFile ? dbfFile->RecordSize() : 0) + GetCalcFieldsSize() + 8;
    char* b = new char[size];
    memset(b, 0, size);
    return b;
}

void TDbfTable::FreeRecordBuffer(TRecordBuffer& Buffer) {
    delete[] Buffer;
    Buffer = nullptr;
}

int TDbfTable::GetRecordSize() const {
    return dbfFile ? dbfFile->RecordSize() : 0;
}

// GetRecord's step forwards in record order (no post to take the record from): the walk of
// every pass over a table, kept apart from the other cases.
[[gnu::noinline]] TGetResult TDbfTable::nextInOrder(TRecordBuffer Buffer, TDbfCursor* Cursor) {
    TDbfFile* const file = dbfFile.get();
    const int count = file->GetRecordCount();
    if (count < 1) return grEOF;
    char* const rec = Buffer + InfoSize;
    for (;;) {
        if (!Cursor->Next()) return grEOF;
        const int recNo = Cursor->NextRecNo();
        if (recNo < 1 || recNo > count) return grError;
        // the deletion mark read in the cache, where the copy comes from, waits on no store
        char mark;
        if (const char* cached = file->CachedRecord(recNo)) {
            file->CopyRecord(rec, cached);
            mark = cached[0];
        } else if (file->ReadRecord(recNo, rec) != file->RecordSize()) {
            return grError;
        } else {
            mark = rec[0];
        }
        if ((showDeleted || mark != '*') && (!GetFiltered() || RecordFilterAccepts(Buffer))) {
            const uint32_t n = uint32_t(recNo);
            memcpy(Buffer, &n, 4);
            Buffer[4] = char(bfCurrent);
            if (CalcFieldsWanted()) GetCalcFields(Buffer);
            return grOK;
        }
    }
}

TGetResult TDbfTable::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) {
    TVirtualCursor* const c = cursor.get();
    TDbfFile* const file = dbfFile.get();
    if (GetMode != gmNext || !c || !c->InRecordOrder() || resyncAfterPost || !file)
        return getRecord(Buffer, GetMode);
    auto* const inOrder = static_cast<TDbfCursor*>(c);
    // The usual step: the next record, in the read cache of an unshared file and not passed
    // by, with nothing to filter or calculate; it moves nothing until it is sure. Any other
    // takes nextInOrder's whole way.
    if (file->CountKept() && !GetFiltered() && !CalcFieldsWanted()) {
        const int recNo = inOrder->Following(file->GetRecordCount());
        const char* const cached = file->CachedRecord(recNo);
        if (cached && (showDeleted || cached[0] != '*')) {
            inOrder->SetPhysicalRecNo(recNo);
            file->CopyRecord(Buffer + InfoSize, cached);
            const uint32_t n = uint32_t(recNo);
            memcpy(Buffer, &n, 4);
            Buffer[4] = char(bfCurrent);
            return grOK;
        }
    }
    return nextInOrder(Buffer, inOrder);
}

// GetRecord in every other case.
[[gnu::noinline]] TGetResult TDbfTable::getRecord(TRecordBuffer Buffer, TGetMode GetMode) {
    TVirtualCursor* const c = cursor.get();
    if (!c || !dbfFile) return GetMode == gmPrior ? grBOF : grEOF;
    // Right after a post the active buffer holds what was just written to the record: it is
    // taken from there, without asking the file (a shared one) for its size or the record.
    TRecordBuffer posted = resyncAfterPost ? ActiveBuffer() : nullptr;
    resyncAfterPost = false;
    const bool fromPost = posted && posted != Buffer && GetMode == gmCurrent &&
                          recNoOf(posted) == uint32_t(cursor->GetPhysicalRecNo()) &&
                          recNoOf(posted) >= 1;
    // the record count of a shared file is taken once for the call
    const int count = fromPost ? 0 : dbfFile->GetRecordCount();
    if (!fromPost && count < 1) return GetMode == gmPrior ? grBOF : grEOF;
    for (bool first = true;; first = false) {
        switch (GetMode) {
        case gmNext:
            if (!c->Next()) return grEOF;
            break;
        case gmPrior:
            if (!c->Prev()) return grBOF;
            break;
        case gmCurrent:
            break;
        }
        const int recNo = c->GetPhysicalRecNo();
        if (fromPost && first)
            memcpy(Buffer + InfoSize, posted + InfoSize, dbfFile->RecordSize());
        else if (recNo < 1 || recNo > count)
            return grError;
        else if (dbfFile->ReadRecordCached(recNo, Buffer + InfoSize) != dbfFile->RecordSize())
            return grError;
        bool accepted = showDeleted || Buffer[InfoSize] != '*';
        if (accepted && GetFiltered()) accepted = RecordFilterAccepts(Buffer);
        if (accepted) {
            uint32_t n = uint32_t(recNo);
            memcpy(Buffer, &n, 4);
            Buffer[4] = char(bfCurrent);
            GetCalcFields(Buffer);
            return grOK;
        }
        if (GetMode == gmCurrent) return grError;
    }
}

void TDbfTable::GetBookmarkData(TRecordBuffer Buffer, TBookmark& Data) const {
    Data = QByteArray(Buffer, 4);
}

void TDbfTable::SetBookmarkData(TRecordBuffer Buffer, const TBookmark& Data) {
    if (Data.size() >= 4) memcpy(Buffer, Data.constData(), 4);
}

TBookmarkFlag TDbfTable::GetBookmarkFlag(TRecordBuffer Buffer) const {
    return TBookmarkFlag(uint8_t(Buffer[4]));
}

void TDbfTable::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) {
    Buffer[4] = char(Value);
}

int TDbfTable::CompareBookmarks(const TBookmark& b1, const TBookmark& b2) const {
    bool has1 = b1.size() >= 4, has2 = b2.size() >= 4;
    if (!has1 && !has2) return 0;
    if (!has1) return 1;
    if (!has2) return -1;
    uint32_t n1, n2;
    memcpy(&n1, b1.constData(), 4);
    memcpy(&n2, b2.constData(), 4);
    return n1 < n2 ? -1 : n1 > n2 ? 1 : 0;
}

bool TDbfTable::BookmarkValid(const TBookmark& Bookmark) const {
    if (!dbfFile || Bookmark.size() < 4) return false;
    uint32_t n;
    memcpy(&n, Bookmark.constData(), 4);
    return n >= 1 && int(n) <= dbfFile->GetRecordCount();
}

void TDbfTable::InternalInitRecord(TRecordBuffer Buffer) {
    memset(Buffer, 0, InfoSize);
    dbfFile->InitRecord(Buffer + InfoSize);
}

// InitRecord with the given flag.
[[gnu::always_inline]] inline void TDbfTable::initRecord(TRecordBuffer Buffer, TBookmarkFlag Flag) {
    memset(Buffer, 0, InfoSize);
    Buffer[4] = char(Flag);
    dbfFile->InitRecord(Buffer + InfoSize);
    if (const int size = GetCalcFieldsSize(); size > 0)
        memset(Buffer + InfoSize + dbfFile->RecordSize(), 0, size);
}

// TDataSet's steps (InternalInitRecord, ClearCalcFields, the flag bfInserted) in one.
void TDbfTable::InitRecord(TRecordBuffer Buffer) {
    initRecord(Buffer, bfInserted);
}

void TDbfTable::ClearCalcFields(TRecordBuffer Buffer) {
    int size = GetCalcFieldsSize();
    if (dbfFile && size > 0) memset(Buffer + InfoSize + dbfFile->RecordSize(), 0, size);
}

void TDbfTable::InternalFirst() {
    cursor->First();
}

void TDbfTable::InternalLast() {
    cursor->Last();
}

void TDbfTable::InternalGotoBookmark(const TBookmark& Bookmark) {
    uint32_t n = 0;
    if (Bookmark.size() >= 4) memcpy(&n, Bookmark.constData(), 4);
    cursor->GotoBookmark(int(n));
}

void TDbfTable::InternalSetToRecord(TRecordBuffer Buffer) {
    if (GetBookmarkFlag(Buffer) == bfInserted) return;
    cursor->SetPhysicalRecNo(int(recNoOf(Buffer)));
}

int TDbfTable::GetRecNo() const {
    if (!cursor) return -1;
    TRecordBuffer b = const_cast<TDbfTable*>(this)->GetActiveRecBuf();
    if (!b || GetBookmarkFlag(b) == bfInserted) return -1;
    if (dynamic_cast<TDbfCursor*>(cursor.get())) return int(recNoOf(b));
    auto* self = const_cast<TDbfTable*>(this);
    self->UpdateCursorPos();
    return cursor->GetSequentialRecNo();
}

void TDbfTable::SetRecNo(int Value) {
    CheckBrowseMode();
    cursor->SetSequentialRecNo(Value);
    Resync({});
}

int TDbfTable::GetRecordCount() const {
    return cursor ? cursor->GetSequentialRecordCount() : 0;
}

bool TDbfTable::CanModify() const {
    return !readOnly && translationMode != tmReadOnly;
}

void TDbfTable::InternalEdit() {
    int recNo = cursor->GetPhysicalRecNo();
    TRecordBuffer b = ActiveBuffer();
    dbfFile->LockRecordForEdit(recNo, b + InfoSize);
    editingRecNo = recNo;
}

// TDataSet's Append, in one step when no handler or data source has a part in it and the
// window is of one record: the new record set up as the window alone, in the insert state.
void TDbfTable::Append() {
    // (CanModify's conditions)
    if (GetState() == dsBrowse && NoSourceHears() && GetBufferCount() == 1 && !readOnly &&
        translationMode != tmReadOnly && !BeforeNavigate && !BeforeInsert && !BeforeScroll &&
        !OnNewRecord && !AfterInsert && !AfterScroll) {
        ClearBuffers();
        initRecord(GetBuffer(0), bfEOF);
        AppendedWindow();
        SetState(dsInsert);
        return;
    }
    TDataSet::Append();
}

// TDataSet's Post, in one step for an append in record order onto the end of the file's write
// cache, in a window of its one record, that no handler, data source, filter or calculated
// field has a part in: the record stored and kept as the window, as Resync would keep it. The
// cursor is put on the new record by the append, so it is not moved to the end first.
[[gnu::flatten]] void TDbfTable::Post() {
    TRecordBuffer b;
    if (GetState() == dsInsert && NoSourceHears() && !BeforePost && !AfterPost && !OnPostError &&
        !DisableResyncOnPost && GetBufferCount() == 1 && !GetFiltered() && !CalcFieldsWanted() &&
        cursor && cursor->InRecordOrder() && (b = ActiveBuffer())) {
        CheckRequiredFields();
        if (const int n = dbfFile->AppendToCacheKeeping(b + InfoSize, ControlsDisabled())) {
            const uint32_t u = uint32_t(n);
            memcpy(b, &u, 4);
            static_cast<TDbfCursor*>(cursor.get())->SetPhysicalRecNo(n);
            SetState(dsBrowse);
            if (showDeleted || b[InfoSize] != '*') {
                b[4] = char(bfCurrent);
                ResyncToActiveBuffer();
            } else {
                justPosted = true;
                Resync({});
            }
            return;
        }
    }
    TDataSet::Post();
}

[[gnu::flatten]] void TDbfTable::InternalPost() {
    TRecordBuffer b = ActiveBuffer();
    // without a call: an append in record order onto the end of the file's write cache
    if (GetState() != dsEdit && cursor->InRecordOrder()) {
        if (const int n = dbfFile->AppendToCacheKeeping(b + InfoSize, ControlsDisabled())) {
            const uint32_t u = uint32_t(n);
            memcpy(b, &u, 4);
            static_cast<TDbfCursor*>(cursor.get())->SetPhysicalRecNo(n);
            justPosted = true;
            return;
        }
    }
    postSlowly(b);
}

// InternalPost in every other case.
[[gnu::noinline]] void TDbfTable::postSlowly(TRecordBuffer b) {
    if (GetState() == dsEdit) {
        QByteArray before(dbfFile->PrevBuffer(), dbfFile->RecordSize());
        dbfFile->PostRecord(editingRecNo, b + InfoSize);
        cursor->Update(editingRecNo, before.constData(), b + InfoSize);
        editingRecNo = -1;
    } else {
        // appends with the controls disabled are a run: a shared file keeps its header's
        // lock from one to the next until the controls are enabled again
        dbfFile->SetKeepAppendLocks(ControlsDisabled());
        int n = dbfFile->InsertRecord(b + InfoSize);
        uint32_t u = uint32_t(n);
        memcpy(b, &u, 4);
        if (cursor->InRecordOrder()) {
            // the record order's Insert and SetPhysicalRecNo, called directly
            static_cast<TDbfCursor*>(cursor.get())->SetPhysicalRecNo(n);
        } else {
            cursor->Insert(n, b + InfoSize);
            cursor->SetPhysicalRecNo(n);
        }
    }
    justPosted = true;
}

void TDbfTable::ControlsEnabled() {
    if (dbfFile) dbfFile->SetKeepAppendLocks(false);
}

void TDbfTable::InternalCancel() {
    if (editingRecNo >= 0) dbfFile->UnlockRecord(editingRecNo);
    editingRecNo = -1;
}

void TDbfTable::InternalDelete() {
    int recNo = cursor->GetPhysicalRecNo();
    QByteArray rec(dbfFile->RecordSize(), ' ');
    dbfFile->LockRecordForEdit(recNo, rec.data());
    try {
        rec[0] = '*';
        dbfFile->RecordDeleted(recNo, rec.constData());
        dbfFile->PostRecord(recNo, rec.data());
    } catch (...) {
        dbfFile->UnlockRecord(recNo);
        throw;
    }
}

void TDbfTable::Resync(TResyncMode Mode) {
    const bool posted = justPosted;
    if (DisableResyncOnPost && justPosted) {
        justPosted = false;
        return;
    }
    justPosted = false;
    // Right after a post the active buffer holds what was just written to the record. With a
    // window of that buffer alone it stays the window, as Resync would read it again (for a
    // record that shows: no filter to ask, not deleted); else GetRecord copies it from there
    // instead of reading the file again. Without a call: in record order, nothing to calculate.
    if (posted && Mode.Empty() && GetBufferCount() == 1 && !GetFiltered() && cursor &&
        cursor->InRecordOrder() && !CalcFieldsWanted()) {
        TRecordBuffer b = ActiveBuffer();
        if (postedWindowKept(b, static_cast<TDbfCursor*>(cursor.get())->GetPhysicalRecNo())) {
            b[4] = char(bfCurrent);
            ResyncToActiveBuffer();
            return;
        }
    }
    resyncSlowly(Mode, posted);
}

// Whether the active buffer b holds the record just posted, the cursor's record (At), one
// that shows: a window of it alone then stays the window (see Resync).
inline bool TDbfTable::postedWindowKept(TRecordBuffer b, int At) const {
    const uint32_t recNo = b ? recNoOf(b) : 0;
    return recNo >= 1 && recNo == uint32_t(At) && (showDeleted || b[InfoSize] != '*');
}

// Resync in every other case.
[[gnu::noinline]] void TDbfTable::resyncSlowly(TResyncMode Mode, bool posted) {
    if (posted && Mode.Empty() && GetBufferCount() == 1 && !GetFiltered() && cursor) {
        TRecordBuffer b = ActiveBuffer();
        if (postedWindowKept(b, cursor->GetPhysicalRecNo())) {
            b[4] = char(bfCurrent);
            if (CalcFieldsWanted()) GetCalcFields(b);
            ResyncToActiveBuffer();
            return;
        }
    }
    resyncAfterPost = posted;
    TScopeGuard reset([this] { resyncAfterPost = false; });
    TDataSet::Resync(Mode);
    reset.End();
}

namespace {
// The text of paddedText longer than 16 bytes (Limit: its bytes up to the field's size).
[[gnu::noinline]] TTextView longPaddedText(const char* p, int Limit, const unsigned* Flags) {
    const int n = int(strnlen(p, size_t(Limit)));
    unsigned high = 0;
    for (int i = 0; i < n; ++i)
        high |= static_cast<unsigned char>(p[i]);
    return {p, n, Flags[high < 0x80]};
}

// A field's text as GetFieldData gives it: its Size bytes without trailing blanks and zeros
// (none: null), cut at FieldSize and at a zero. Flags: the view's flags by whether the text is
// plain ASCII (see keepFlags).
inline TTextView paddedText(const char* p, int Size, int FieldSize, const unsigned* Flags) {
    int end = Size;
    while (end > 0 && (p[end - 1] == ' ' || p[end - 1] == '\0'))
        --end;
    if (end == 0) return {nullptr, 0, TTextView::tvViewed};
    const int limit = std::min(end, FieldSize);
    if (limit > 16) return longPaddedText(p, limit, Flags);
    // the bytes' high bits on the way (none set: plain ASCII)
    int n = 0;
    unsigned high = 0;
    while (n < limit && p[n] != '\0')
        high |= static_cast<unsigned char>(p[n++]);
    return {p, n, Flags[high < 0x80]};
}
// paddedText of a field of 8 bytes at most read as the word of the 8 bytes that begin with it
// (little-endian: the field's byte j at bits 8j, zeros above it once the bytes past the field
// are masked off). The text is taken for plain ASCII when the whole field is.
inline TTextView paddedWord(const char* p, int Size, int FieldSize, const unsigned* Flags) {
    static_assert(std::endian::native == std::endian::little);
    constexpr uint64_t Low7 = 0x7F7F7F7F7F7F7F7FULL, High = 0x8080808080808080ULL;
    uint64_t w;
    memcpy(&w, p, 8);
    const uint64_t v = Size >= 8 ? w : w & ((uint64_t(1) << (8 * Size)) - 1);
    // the top bit of each byte that is neither a blank nor a zero, and of each zero byte
    const uint64_t t = v & 0xDFDFDFDFDFDFDFDFULL;
    const uint64_t inked = (((t & Low7) + Low7) | t) & High;
    if (!inked) return {nullptr, 0, TTextView::tvViewed};
    const int end = std::bit_width(inked) / 8;
    const uint64_t zeros = ~(((v & Low7) + Low7) | v) & High;
    const int n = std::min({std::countr_zero(zeros) / 8, end, FieldSize});
    return {p, std::max(n, 0), Flags[(v & High) == 0]};
}

// The bytes of Count characters (Lanes to 2 * Lanes, Lanes the 16-bit lanes of a Word) in a
// word (byte j at bits 8j) when each is plain ASCII and not a zero (false otherwise): read as
// two words, the second ending with the last character (overlapping the first when there are
// fewer than 2 * Lanes).
template <class Word> bool asciiLanes(const char16_t* Chars, int Count, uint64_t& Bytes) {
    static_assert(std::endian::native == std::endian::little);
    constexpr int Lanes = int(sizeof(Word)) / 2;
    // a lane of 0 borrows from the lanes above: it and they are then not taken
    constexpr Word Ones = Word(0x0001000100010001ULL), Outside = Word(0xFF80FF80FF80FF80ULL);
    Word a, b;
    memcpy(&a, Chars, sizeof a);
    memcpy(&b, Chars + Count - Lanes, sizeof b);
    if ((((a - Ones) | a) | ((b - Ones) | b)) & Outside) return false;
    // lanes below 0x80 to bytes: [c0 0 c1 0 c2 0 c3 0] to [c0 c1 c2 c3]
    const auto bytes = [](Word w) {
        const uint64_t x = w | (w >> 8);
        return (x & 0xFFFF) | ((x >> 16) & 0xFFFF0000);
    };
    Bytes = bytes(a) | (bytes(b) << (8 * (Count - Lanes)));
    return true;
}

// asciiLanes of 4 to 8 characters in the vector registers: the two halves side by side, their
// lanes checked at once and narrowed to bytes by one pack.
inline bool asciiQuads(const char16_t* Chars, int Count, uint64_t& Bytes) {
    static_assert(std::endian::native == std::endian::little);
    const __m128i v =
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Chars)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Chars + Count - 4)));
    // c - 1 below 0x7F, compared as signed numbers once their top bits are flipped
    const __m128i t =
        _mm_xor_si128(_mm_sub_epi16(v, _mm_set1_epi16(1)), _mm_set1_epi16(int16_t(0x8000)));
    if (_mm_movemask_epi8(_mm_cmplt_epi16(t, _mm_set1_epi16(int16_t(0x807F)))) != 0xFFFF)
        return false;
    const uint64_t packed = uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(v, v)));
    Bytes = (packed & 0xFFFFFFFF) | ((packed >> 32) << (8 * (Count - 4)));
    return true;
}

// The bytes of Count characters (1 to 8) in a word (byte j at bits 8j) when each is plain
// ASCII and not a zero (false otherwise).
inline bool asciiWord(const char16_t* Chars, int Count, uint64_t& Bytes) {
    if (Count >= 4) return asciiQuads(Chars, Count, Bytes);
    if (Count >= 2) return asciiLanes<uint32_t>(Chars, Count, Bytes);
    const uint64_t c = Chars[0];
    Bytes = c;
    return c - 1 < 0x7F;
}
} // namespace

// FieldTextView of the record in Buffer (one of AllocRecordBuffer's: every buffer the dataset
// reads its fields in).
[[gnu::always_inline]] inline TTextView TDbfTable::textViewIn(TRecordBuffer Buffer,
                                                              TField* Field) const {
    // a binary field (or one the file does not have): GetFieldData decodes it
    const unsigned index = unsigned(Field->GetFieldNo() - 1);
    if (index >= fieldSpanCount) return {};
    const TFieldSpan& span = fieldSpans[index];
    const TFieldType type = Field->GetDataType();
    if (span.Size < 0 || (type != ftString && type != ftFixedChar && type != ftGuid) ||
        Field->IsBlob())
        return {};
    if (!Buffer) return {nullptr, 0, TTextView::tvViewed};
    // what TranslateKeepsText and TranslateKeepsAscii say
    const unsigned* flags = OnTranslate ? TranslatedFlags : keepFlags;
    const char* p = Buffer + InfoSize + span.Offset;
    if (span.InWord) return paddedWord(p, span.Size, Field->GetSize(), flags);
    return paddedText(p, span.Size, Field->GetSize(), flags);
}

TTextView TDbfTable::FieldTextView(TField* Field) {
    return textViewIn(GetActiveRecBuf(), Field);
}

bool TDbfTable::GetFieldData(TField* Field, void* Buffer) {
    TRecordBuffer b = GetActiveRecBuf();
    if (!b) return false;
    if (Field->GetFieldNo() < 1) return GetCalcFieldData(Field, Buffer);
    int index = Field->GetFieldNo() - 1;
    const char* rec = b + InfoSize;
    TFieldType type = Field->GetDataType();
    if (!Buffer || Field->IsBlob())
        return dbfFile->GetFieldData(index, IsBlobType(type) ? ftString : type, nullptr, rec) &&
               (!Field->IsBlob() || [&] {
                   int32_t block = 0;
                   return dbfFile->GetFieldData(index, ftInteger, &block, rec) && block > 0;
               }());
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftGuid: {
        int length = 0;
        const char* text = dbfFile->FieldText(index, rec, length);
        QByteArray copy;
        if (!text) {
            if (!dbfFile->GetFieldData(index, ftString, &copy, rec)) return false;
            text = copy.constData();
            length = int(copy.size());
        }
        if (length == 0) return false;
        int n = std::min(length, Field->GetSize());
        memcpy(Buffer, text, n);
        static_cast<char*>(Buffer)[n] = 0;
        return true;
    }
    case ftWideString: {
        QByteArray text;
        if (!dbfFile->GetFieldData(index, ftString, &text, rec)) return false;
        QString s = FromCodePage(TranslateBytes(text, false), 1251).left(Field->GetSize());
        memcpy(Buffer, s.utf16(), (s.size() + 1) * 2);
        return true;
    }
    case ftBoolean: {
        bool v = false;
        if (!dbfFile->GetFieldData(index, ftBoolean, &v, rec)) return false;
        int16_t w = v ? 1 : 0;
        memcpy(Buffer, &w, 2);
        return true;
    }
    case ftWord: {
        int32_t v = 0;
        if (!dbfFile->GetFieldData(index, ftInteger, &v, rec)) return false;
        uint16_t w = uint16_t(v);
        memcpy(Buffer, &w, 2);
        return true;
    }
    case ftSmallint: {
        int16_t v = 0;
        if (!dbfFile->GetFieldData(index, ftSmallint, &v, rec)) return false;
        memcpy(Buffer, &v, 2);
        return true;
    }
    case ftInteger:
    case ftAutoInc: {
        int32_t v = 0;
        if (!dbfFile->GetFieldData(index, type, &v, rec)) return false;
        memcpy(Buffer, &v, 4);
        return true;
    }
    case ftLargeint: {
        int64_t v = 0;
        if (!dbfFile->GetFieldData(index, ftLargeint, &v, rec)) return false;
        memcpy(Buffer, &v, 8);
        return true;
    }
    case ftFloat:
    case ftCurrency:
    case ftDate:
    case ftTime:
    case ftDateTime: {
        double v = 0;
        if (!dbfFile->GetFieldData(index, type, &v, rec)) return false;
        memcpy(Buffer, &v, 8);
        return true;
    }
    default:
        return false;
    }
}

void TDbfTable::SetFieldData(TField* Field, const void* Buffer) {
    if (Field->GetFieldNo() < 1) {
        SetCalcFieldData(Field, Buffer);
        return;
    }
    TRecordBuffer b = GetActiveRecBuf();
    if (!b) return;
    int index = Field->GetFieldNo() - 1;
    char* rec = b + InfoSize;
    TFieldType type = Field->GetDataType();
    if (!Buffer) {
        dbfFile->SetFieldData(index, type, nullptr, rec);
    } else {
        switch (type) {
        case ftString:
        case ftFixedChar:
        case ftGuid: {
            const char* p = static_cast<const char*>(Buffer);
            dbfFile->SetFieldText(index, p,
                                  int(strnlen(p, size_t(std::max(Field->GetSize(), 0)) + 1)), rec);
            break;
        }
        case ftWideString: {
            QString s = QString::fromUtf16(static_cast<const char16_t*>(Buffer));
            QByteArray text = TranslateBytes(ToCodePage(s, 1251), true);
            dbfFile->SetFieldData(index, ftString, &text, rec);
            break;
        }
        case ftBoolean: {
            int16_t w;
            memcpy(&w, Buffer, 2);
            bool v = w != 0;
            dbfFile->SetFieldData(index, ftBoolean, &v, rec);
            break;
        }
        case ftWord: {
            uint16_t w;
            memcpy(&w, Buffer, 2);
            int32_t v = w;
            dbfFile->SetFieldData(index, ftInteger, &v, rec);
            break;
        }
        case ftSmallint: {
            int16_t v;
            memcpy(&v, Buffer, 2);
            dbfFile->SetFieldData(index, ftSmallint, &v, rec);
            break;
        }
        case ftInteger:
        case ftAutoInc: {
            int32_t v;
            memcpy(&v, Buffer, 4);
            dbfFile->SetFieldData(index, type, &v, rec);
            break;
        }
        case ftLargeint: {
            int64_t v;
            memcpy(&v, Buffer, 8);
            dbfFile->SetFieldData(index, ftLargeint, &v, rec);
            break;
        }
        case ftFloat:
        case ftCurrency:
        case ftDate:
        case ftTime:
        case ftDateTime: {
            double v;
            memcpy(&v, Buffer, 8);
            dbfFile->SetFieldData(index, type, &v, rec);
            break;
        }
        default:
            return;
        }
    }
    NotifyFieldChange(Field);
}

// The buffer SetFieldText writes Field's text in, once the field is checked for writing: as
// CheckCanModify and GetActiveRecBuf find them, the active buffer at once for a writable data
// field of this dataset while inserting or editing.
inline TRecordBuffer TDbfTable::writableBuffer(TField* Field) {
    const TDataSetState st = GetState();
    if ((st == dsInsert || st == dsEdit) && Field->GetFieldKind() == fkData &&
        !Field->GetReadOnly() && Field->GetDataSet() == this)
        return ActiveBuffer();
    Field->CheckCanModify();
    return GetActiveRecBuf();
}

namespace {
// The length of the text of Count characters, which ends at the first zero, when every
// character before that is plain ASCII; -1 when one is not.
[[gnu::noinline]] int asciiTextLength(const char16_t* Chars, int Count) {
    for (int n = 0; n < Count; ++n) {
        const char16_t c = Chars[n];
        if (char16_t(c - 1) >= 0x7F) return c == 0 ? n : -1;
    }
    return Count;
}
} // namespace

namespace {
// Writes a field of 8 bytes at most: the text's bytes in a word (byte j at bits 8j), blanks
// after them, over the field's own bytes (Mask) of the 8 that begin at p (the record buffer
// holds 8 bytes past its end).
inline void writeWordText(char* p, uint64_t Text, uint64_t Mask) {
    // a blank for each zero byte past the text: the top bit of each zero byte, shifted down to
    // 0x20
    constexpr uint64_t Low7 = 0x7F7F7F7F7F7F7F7FULL, High = 0x8080808080808080ULL;
    const uint64_t zeros = ~(((Text & Low7) + Low7) | Text) & High;
    uint64_t w;
    memcpy(&w, p, 8);
    w = (w & ~Mask) | ((Text | (zeros >> 2)) & Mask);
    memcpy(p, &w, 8);
}
} // namespace

bool TDbfTable::SetFieldText(TField* Field, const char16_t* Chars, int Length) {
    // the text fields SetFieldData writes with SetFieldText of the file: their bytes and
    // blanks after them
    const unsigned index = unsigned(Field->GetFieldNo() - 1);
    if (index >= fieldSpanCount) return false;
    const TFieldSpan& span = fieldSpans[index];
    const TFieldType type = Field->GetDataType();
    if (span.Size < 0 || (type != ftString && type != ftFixedChar && type != ftGuid) ||
        Field->IsBlob() || (Field->GetTransliterate() && (OnTranslate || !keepsAscii)))
        return false;
    const int count = std::min(Length, span.Size);
    // without a call: a short text of plain ASCII, no zero in it, into a writable data field of
    // this dataset's record being inserted or edited (what CheckCanModify passes at once)
    const TDataSetState st = GetState();
    uint64_t text;
    TRecordBuffer b;
    if (span.InWord && count > 0 && (st == dsInsert || st == dsEdit) &&
        Field->GetFieldKind() == fkData && !Field->GetReadOnly() && Field->GetDataSet() == this &&
        (b = ActiveBuffer()) && asciiWord(Chars, count, text)) {
        // a change that only marks the record is marked first: the store into the record
        // would otherwise have every condition read again after it
        if (FieldChangeOnlyMarks(Field)) {
            SetModified(true);
            writeWordText(b + InfoSize + span.Offset, text, span.Mask);
        } else {
            writeWordText(b + InfoSize + span.Offset, text, span.Mask);
            NotifyFieldChange(Field);
        }
        return true;
    }
    return setTextSlowly(Field, span, Chars, count);
}

// SetFieldText of any text once the field is known to take it.
[[gnu::noinline]] bool TDbfTable::setTextSlowly(TField* Field, const TFieldSpan& Span,
                                                const char16_t* Chars, int Count) {
    if (!Span.InWord) return setLongText(Field, Span, Chars, Count);
    uint64_t text = 0;
    if (Count > 0 && !asciiWord(Chars, Count, text)) {
        // a zero ends the text; any other character is not plain ASCII
        const int n = asciiTextLength(Chars, Count);
        if (n < 0) return false;
        text = 0;
        if (n > 0 && !asciiWord(Chars, n, text)) return false;
    }
    TRecordBuffer b = writableBuffer(Field);
    if (!b) return true;
    writeWordText(b + InfoSize + Span.Offset, text, Span.Mask);
    NotifyFieldChange(Field);
    return true;
}

// SetFieldText of a field longer than 8 bytes: the bytes, then blanks.
[[gnu::noinline]] bool TDbfTable::setLongText(TField* Field, const TFieldSpan& Span,
                                              const char16_t* Chars, int Count) {
    const int n = asciiTextLength(Chars, Count);
    if (n < 0) return false;
    TRecordBuffer b = writableBuffer(Field);
    if (!b) return true;
    char* p = b + InfoSize + Span.Offset;
    for (int i = 0; i < n; ++i)
        p[i] = char(Chars[i]);
    memset(p + n, ' ', size_t(Span.Size - n));
    NotifyFieldChange(Field);
    return true;
}

// The memo block a blob field of the active record starts at (0: none).
int TDbfTable::memoBlockOf(TField* Field) {
    TRecordBuffer rec = GetActiveRecBuf();
    int32_t block = 0;
    if (!rec || !dbfFile->GetFieldData(Field->GetFieldNo() - 1, ftInteger, &block, rec + InfoSize))
        block = 0;
    return block;
}

QByteArray TDbfTable::ReadBlob(TField* Field) {
    const int block = memoBlockOf(Field);
    if (block <= 0 || !dbfFile->MemoFile()) return QByteArray();
    QByteArray bytes = dbfFile->MemoFile()->ReadMemo(block);
    return Field->GetTransliterate() ? TranslateBytes(bytes, false) : bytes;
}

void TDbfTable::WriteBlob(TField* Field, const QByteArray& Bytes) {
    TRecordBuffer rec = GetActiveRecBuf();
    TDbtFile* memo = dbfFile->MemoFile();
    if (!rec || !memo) return;
    int block = memoBlockOf(Field);
    // the blocks of the value there now are reused when the new one fits in them
    const int previousLength = block > 0 ? int(memo->ReadMemo(block).size()) : 0;
    memo->WriteMemo(block, previousLength,
                    Field->GetTransliterate() ? TranslateBytes(Bytes, true) : Bytes);
    int32_t b = block;
    dbfFile->SetFieldData(Field->GetFieldNo() - 1, ftInteger, block ? &b : nullptr, rec + InfoSize);
    SetModified(true);
}

QByteArray TDbfTable::TranslateBytes(const QByteArray& bytes, bool ToOem) {
    if (OnTranslate) {
        QByteArray src = bytes;
        QByteArray dst(bytes.size() * 2 + 16, '\0');
        int n = OnTranslate(this, src.constData(), dst.data(), ToOem);
        return dst.left(std::max(0, n));
    }
    switch (translationMode) {
    case tmOem:
        return ToOem ? AnsiToOem(bytes) : OemToAnsi(bytes);
    case tmCodePage:
        return ToOem ? ConvertCodePage(bytes, DbfGlobals()->AnsiCodePage, tableCodePage)
                     : ConvertCodePage(bytes, tableCodePage, DbfGlobals()->AnsiCodePage);
    default:
        return bytes;
    }
}

bool TDbfTable::TranslateKeepsText() const {
    return !OnTranslate && keepsEveryText;
}

bool TDbfTable::TranslateKeepsAscii() const {
    return !OnTranslate && keepsAscii;
}

int TDbfTable::Translate(const char* Src, char* Dest, bool ToOem) {
    if (OnTranslate) return OnTranslate(this, Src, Dest, ToOem);
    int len = int(strlen(Src));
    if (translationMode == tmNone || translationMode == tmReadOnly) {
        if (Src != Dest) memmove(Dest, Src, len + 1);
        return len;
    }
    if (!toTable.isEmpty()) {
        const QByteArray& table = ToOem ? toTable : fromTable;
        for (int i = 0; i < len; ++i)
            Dest[i] = table[uint8_t(Src[i])];
        Dest[len] = 0;
        return len;
    }
    QByteArray out = TranslateBytes(QByteArray(Src, len), ToOem);
    // the destination holds as many bytes as the source: a longer result is cut there
    int n = std::min<int>(int(out.size()), len);
    memcpy(Dest, out.constData(), n);
    Dest[n] = 0;
    return n;
}

bool TDbfTable::Locate(const QString& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
    CheckBrowseMode();
    auto* idxCursor = dynamic_cast<TIndexCursor*>(cursor.get());
    if (idxCursor && indexFile &&
        indexFile->TagExpression(idxCursor->Tag()).compare(KeyFields, Qt::CaseInsensitive) == 0 &&
        !VarIsArray(KeyValues) && !Options.Contains(loCaseInsensitive)) {
        TBookmark saved = GetBookmark();
        DisableControls();
        TScopeGuard enable([this] { EnableControls(); });
        const bool found = idxCursor->SearchValue(KeyValues, Options);
        // the index gave a candidate; check it against the options
        if (found) Resync({rmExact, rmCenter});
        enable.End();
        if (!found && !saved.isEmpty()) GotoBookmark(saved);
        return found;
    }
    return TDataSet::Locate(KeyFields, KeyValues, Options);
}

void TDbfTable::SetRange(const Variant& LowValue, const Variant& HighValue) {
    auto* idxCursor = dynamic_cast<TIndexCursor*>(cursor.get());
    if (!idxCursor) return;
    CheckBrowseMode();
    idxCursor->SetRange(LowValue, HighValue);
    if (GetActive()) First();
}

void TDbfTable::CancelRange() {
    auto* idxCursor = dynamic_cast<TIndexCursor*>(cursor.get());
    if (!idxCursor) return;
    CheckBrowseMode();
    idxCursor->CancelRange();
    if (GetActive()) First();
}

void TDbfTable::masterChanged() {
    TDataSet* master = masterLink->GetDataSet();
    auto* masterTable = dynamic_cast<TDbfTable*>(master);
    // the link is valid only with a dBase table as master
    masterLink->Valid = masterTable && masterTable->dbfFile && !masterLink->FieldNames.isEmpty();
    if (!masterLink->Valid || !dbfFile || !cursor) return;
    auto* idxCursor = dynamic_cast<TIndexCursor*>(cursor.get());
    if (!idxCursor) return;
    if (!masterLink->Parser || masterLink->Parser->File() != masterTable->dbfFile.get()) {
        masterLink->Parser = std::make_unique<TDbfParser>(masterTable->dbfFile.get());
        masterLink->Parser->ParseExpression(masterLink->FieldNames);
    } else if (masterLink->Parser->Expression() != masterLink->FieldNames) {
        masterLink->Parser->ClearExpressions();
        masterLink->Parser->ParseExpression(masterLink->FieldNames);
    }
    TRecordBuffer mb = masterTable->GetActiveRecBuf();
    if (!mb) return;
    Variant key = masterLink->Parser->EvaluateVariant(mb + InfoSize);
    idxCursor->SetRange(key, key);
    if (GetActive()) {
        CheckBrowseMode();
        First();
    }
}

void TDbfTable::masterDisabled() {
    masterLink->Valid = false;
    if (auto* idxCursor = dynamic_cast<TIndexCursor*>(cursor.get())) {
        idxCursor->CancelRange();
        if (GetActive()) First();
    }
}
