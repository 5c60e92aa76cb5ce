/*
 * Binds a report dataset to a database dataset, given either directly or through a data source.
 * Setting one of the two clears the other, and free notifications clear either pointer when its
 * object is destroyed. Init opens the dataset and, when the range begins or ends at the current
 * record, saves a bookmark there. First and Next then bound the walk with that bookmark, and Exit
 * returns to it and frees it, so Init must precede the walk and Exit follow it. Free helpers test
 * and copy blobs, list field names, wrap bookmarks, resolve "dataset.field" names and read field
 * values with empty defaults for nulls.
 */
#include "FR_DBSet.h"

#include "FR_Class.h"
#include "Forms.h"

using namespace Qt::Literals::StringLiterals;

TfrDBDataSet::~TfrDBDataSet() {
    // Clearing the dataset also removes the free notifications held on the dataset and the data
    // source.
    SetDataSet(nullptr);
}

void TfrDBDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove) {
        // The pointers are cleared when their objects go away, so later calls never reach
        // destroyed datasets.
        if (AComponent == FDataSet) FDataSet = nullptr;
        if (AComponent == FDataSource) FDataSource = nullptr;
    }
    TfrDataset::Notification(AComponent, Operation);
}

// Setting a dataset, even nullptr, always drops the data source. Re-setting the same dataset keeps
// its notification.
void TfrDBDataSet::SetDataSet(TDataSet* Value) {
    if (FDataSet && FDataSet != Value) RemoveFreeNotification(FDataSet);
    FDataSet = Value;
    if (FDataSet) FreeNotification(FDataSet);
    if (FDataSource) {
        RemoveFreeNotification(FDataSource);
        FDataSource = nullptr;
    }
}

// Only a non-null data source clears the dataset; setting nullptr leaves the dataset in place.
void TfrDBDataSet::SetDataSource(TDataSource* Value) {
    if (FDataSource && FDataSource != Value) RemoveFreeNotification(FDataSource);
    FDataSource = Value;
    if (FDataSource) {
        FreeNotification(FDataSource);
        if (FDataSet) {
            RemoveFreeNotification(FDataSet);
            FDataSet = nullptr;
        }
    }
}

TDataSet* TfrDBDataSet::GetDataSet() {
    // If neither a dataset nor a data source's dataset is available, an EDSError naming this
    // component is thrown.
    if (TDataSet* ds = FieldsDataSet()) return ds;
    throw EDSError(u"Unable to open dataset "_s + GetName());
}

TDataSet* TfrDBDataSet::FieldsDataSet() {
    // A data source without a dataset falls back to FDataSet.
    if (FDataSource && FDataSource->GetDataSet()) return FDataSource->GetDataSet();
    return FDataSet;
}

void TfrDBDataSet::Init() {
    TDataSet* ds = GetDataSet();
    // OnOpen runs after opening, and the bookmark is taken after OnOpen, so a handler that moves
    // the cursor decides the current record.
    if (OpenDataSource) ds->Open();
    if (OnOpen) OnOpen(this);
    if (RangeBegin == rbCurrent || RangeEnd == reCurrent) {
        FBookmark = ds->GetBookmark();
        FBookmarkSaved = true;
    }
    FEof = false;
}

void TfrDBDataSet::Exit() {
    TDataSet* ds = GetDataSet();
    if (FBookmarkSaved) {
        // The dataset returns to the saved record only if the bookmark is non-empty and still
        // valid. The bookmark is freed either way.
        if (!FBookmark.isEmpty() && ds->BookmarkValid(FBookmark)) ds->GotoBookmark(FBookmark);
        ds->FreeBookmark(FBookmark);
        FBookmarkSaved = false;
    }
    // OnClose runs before the dataset is closed, while its data is still reachable.
    if (OnClose) OnClose(this);
    if (CloseDataSource) ds->Close();
}

void TfrDBDataSet::First() {
    TDataSet* ds = GetDataSet();
    // With rbCurrent the walk starts at the record saved in Init; without a saved bookmark the
    // cursor stays where it is.
    if (RangeBegin == rbFirst)
        ds->First();
    else if (FBookmarkSaved && !FBookmark.isEmpty())
        ds->GotoBookmark(FBookmark);
    FEof = false;
    TfrDataset::First();
}

void TfrDBDataSet::Next() {
    TDataSet* ds = GetDataSet();
    FEof = false;
    // With reCurrent, reaching the saved record ends the walk without moving, and FEof makes Eof
    // report it. For example, with rbFirst, a record saved at 5 yields records 1 to 5.
    if (RangeEnd == reCurrent && FBookmarkSaved &&
        frIsBookmarksEqual(ds, ds->GetBookmark(), FBookmark)) {
        FEof = true;
        return;
    }
    ds->Next();
    TfrDataset::Next();
}

void TfrDBDataSet::Prior() {
    GetDataSet()->Prior();
    TfrDataset::Prior();
}

bool TfrDBDataSet::Eof() {
    TDataSet* ds = GetDataSet();
    // The walk ends on the base's Eof, the dataset's own Eof, or the stop at the current record.
    return TfrDataset::Eof() || ds->Eof() || FEof;
}

bool frIsBlob(TField* Field) {
    // Returns false for a null field and for any type not listed here.
    if (!Field) return false;
    switch (Field->GetDataType()) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
        return true;
    default:
        return false;
    }
}

void frAssignBlobTo(TField* Blob, TStream* Stream) {
    // A field that is not a TBlobField leaves the stream untouched.
    if (auto* b = dynamic_cast<TBlobField*>(Blob)) {
        b->SaveToStream(Stream);
        Stream->SetPosition(0);
    }
}

void frGetFieldNames(TDataSet* DataSet, TStrings* List) {
    try {
        // The names are collected in a local list first, so an exception leaves List exactly as it
        // was.
        TStringList names;
        DataSet->GetFieldNames(&names);
        List->Assign(&names);
    } catch (const Exception&) {
        // the list stays as it was
    }
}

TBookmark frGetBookmark(TDataSet* DataSet) {
    return DataSet->GetBookmark();
}
void frGotoBookmark(TDataSet* DataSet, const TBookmark& BM) {
    DataSet->GotoBookmark(BM);
}
void frFreeBookmark(TDataSet* DataSet, TBookmark& BM) {
    DataSet->FreeBookmark(BM);
}
bool frIsBookmarksEqual(TDataSet* DataSet, const TBookmark& b1, const TBookmark& b2) {
    // Two bookmarks are equal when the dataset's CompareBookmarks returns 0.
    return DataSet->CompareBookmarks(b1, b2) == 0;
}

// ---- field references (declared with the stream primitives) ----------------------------

namespace {

// A report dataset is accepted as well as a database dataset. A report dataset with no database
// dataset behind it yields nullptr instead of an exception.
TDataSet* asDataSet(TComponent* c) {
    if (auto* ds = dynamic_cast<TDataSet*>(c)) return ds;
    if (auto* r = dynamic_cast<TfrDBDataSet*>(c)) {
        try {
            return r->GetDataSet();
        } catch (const EDSError&) {
            return nullptr;
        }
    }
    return nullptr;
}

} // namespace

// Only the part before the first double quote is split on dots, so dots inside a quoted field name
// survive. For example, Customers."Last.name" splits into Customers and "Last.name". With one part
// the incoming DataSet is used. With two parts the dataset is looked up on the active report's
// owner, then on the dialog form. With three or four parts, all but the last are joined back with
// dots into one component name. DataSet is always overwritten, with nullptr when nothing is found.
void frGetDataSetAndField(const QString& ComplexName, TDataSet*& DataSet, QString& Field) {
    // Field stays empty unless the dataset is found and has the field.
    Field.clear();
    QStringList parts;
    const int quote = ComplexName.indexOf(u'"');
    QString head = quote < 0 ? ComplexName : ComplexName.left(quote);
    const QString tail = quote < 0 ? QString() : ComplexName.mid(quote);
    parts = head.split(u'.');
    if (!tail.isEmpty()) {
        // If the quote follows a dot, the empty last part becomes the quoted text. If it follows
        // other characters, as in abc"x", the quoted text is appended to them.
        if (parts.last().isEmpty())
            parts.last() = tail;
        else
            parts.last() += tail;
    }
    QString field = frRemoveQuotes(parts.last());
    TDataSet* ds = nullptr;
    TfrGlobals& g = frGlobals();
    TComponent* owner = g.ActiveReport ? g.ActiveReport->GetOwner() : nullptr;
    switch (parts.size()) {
    case 1:
        ds = DataSet;
        break;
    case 2:
        ds = asDataSet(frFindComponent(owner, parts[0]));
        // The datasets of the template's own tables and queries live on the dialog form.
        if (!ds && g.DialogForm) ds = asDataSet(frFindComponent(g.DialogForm.get(), parts[0]));
        break;
    case 3:
    case 4:
        ds = asDataSet(
            frFindComponent(owner, QStringList(parts.mid(0, parts.size() - 1)).join(u'.')));
        break;
    default:
        break;
    }
    DataSet = ds;
    // A closed dataset without persistent fields still knows its field definitions.
    if (ds && (ds->FindField(field) || ds->GetFieldDefs()->IndexOf(field) >= 0)) Field = field;
}

// A closed dataset is opened before reading. Fields with an OnGetText handler, and large integers,
// are returned as text.
void frGetFieldValue(TField* F, Variant& v) {
    TDataSet* ds = F->GetDataSet();
    // (a handler run here, of the dataset opened or of the field's text, is code of others
    // that may change any view: the views' checks are made again)
    if (F->OnGetText || (ds && !ds->GetActive() && ds->RunsHandlersWhenMoved()))
        ++frGlobals().Changes;
    if (ds && !ds->GetActive()) ds->Open();
    if (F->OnGetText || F->GetDataType() == ftLargeint) {
        v = Variant(F->GetText());
        return;
    }
    v = F->GetValue();
    // Nulls become a typed empty value: an empty string for text, memo and date types, false for
    // booleans, and 0 otherwise.
    if (v.IsNull()) {
        switch (F->GetDataType()) {
        case ftString:
        case ftWideString:
        case ftFixedChar:
        case ftMemo:
        // an empty date prints empty, never as the number 0 or the day the dates count from
        case ftDate:
        case ftTime:
        case ftDateTime:
            v = Variant(QString());
            break;
        case ftBoolean:
            v = Variant(false);
            break;
        default:
            v = Variant(0);
            break;
        }
    }
}
