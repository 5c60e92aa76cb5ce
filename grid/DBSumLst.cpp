// The sum list producer: totals kept in step with the dataset's events, and emulated record
// numbers.
#include "DBSumLst.h"

#include "Forms.h"
#include "ScopeGuard.h"

#include <cmath>
#include <utility>

namespace {

// Totals are fixed-point integers with four decimal places, so one unit of a value is held as
// Scale. For example 12.5 becomes 125000, and a counted record adds 10000.
constexpr TDBSumValue Scale = 10000;

// Computes an integer power of ten by repeated multiplication; any N at or below zero gives 1.
TDBSumValue pow10w(int N) {
    TDBSumValue v = 1;
    while (N-- > 0)
        v *= 10;
    return v;
}

// Whether the dataset's filter shows its current record (the one being posted): the dataset's
// own test, which it keeps for its descendants.
struct FilterProbe : TDataSet {
    // Pointers to members formed inside a class derived from TDataSet let the protected filter
    // test and active buffer be reached on any dataset D, which outside code could not call
    // directly.
    static bool ShowsCurrent(TDataSet* D) {
        return (D->*&FilterProbe::RecordFilterAccepts)((D->*&FilterProbe::ActiveBuffer)());
    }
};

} // namespace

// ---- exact totals -------------------------------------------------------------------------------

TDBSumValue DivRoundEven(TDBSumValue A, TDBSumValue B) {
    // Rounds the quotient half to even. The remainder check compares twice its size with B, so B
    // must be positive; here callers pass only a power of ten or a positive count. Example: 7/2
    // gives q=3 with twice=2 equal to B and q odd, so the result is 4; 5/2 stays 2; -7/2 gives -4.
    TDBSumValue q = A / B; // toward zero
    const TDBSumValue r = A % B;
    const TDBSumValue twice = (r < 0 ? -r : r) * 2;
    if (twice > B || (twice == B && q % 2 != 0)) q += A < 0 ? -1 : 1;
    return q;
}

// Turns a field's value into the fixed-point scale. A null field gives 0 and true. False comes
// only from a floating value that is not finite or too large, and Value is then 0.
bool ScaledFieldValue(TField* Field, TDBSumValue& Value) {
    Value = 0;
    if (Field->IsNull()) return true;
    // Integer fields are exact: the whole value times Scale.
    if (auto* i = dynamic_cast<TIntegerField*>(Field)) {
        Value = TDBSumValue(i->GetAsLargeInt()) * Scale;
        return true;
    }
    if (auto* b = dynamic_cast<TBCDField*>(Field)) {
        int64_t raw = 0;
        // A BCD value that cannot be read as scaled digits counts as 0 and is still reported as
        // taken.
        if (!b->GetScaled(raw)) return true;
        // raw holds the digits with GetSize() decimals. Fewer than four decimals are padded and
        // more are rounded half to even. Examples: 12345 with 2 decimals becomes 1234500; 1234565
        // with 6 decimals becomes DivRoundEven(1234565, 100) = 12346.
        const int decimals = b->GetSize();
        Value = decimals <= 4 ? TDBSumValue(raw) * pow10w(4 - decimals)
                              : DivRoundEven(raw, pow10w(decimals - 4));
        return true;
    }
    // Other numeric fields go through a double times SumScaleEh. nearbyint then rounds it in the
    // current floating-point rounding mode.
    const double x = Field->GetAsFloat() * SumScaleEh;
    // 2^100: room for more records than any dataset holds before the sum could pass 2^127
    if (!std::isfinite(x) || std::fabs(x) >= 0x1p100) return false;
    Value = TDBSumValue(std::nearbyint(x));
    return true;
}

void TDBSumTotal::Add(TDBSumValue V) {
    // The builtin stores the wrapped sum in Value even when it overflows, so Overflow is a sticky
    // flag and not a clamp.
    if (__builtin_add_overflow(Value, V, &Value)) Overflow = true;
}

void TDBSumTotal::AddField(TField* Field) {
    TDBSumValue v = 0;
    // A value that cannot be scaled marks the total as overflowed instead of adding 0.
    if (!ScaledFieldValue(Field, v))
        Overflow = true;
    else
        Add(v);
}

// ---- TDBSum -------------------------------------------------------------------------------------

TDBSum::TDBSum(TCollection* Collection) : TCollectionItem(Collection) {
    // A Null oldVariant makes the first post of a record not seen through afterEdit count as not
    // yet in an average.
    oldVariant = Null();
}

void TDBSum::SetGroupOperation(TGroupOperation Value) {
    if (Value == groupOperation) return;
    groupOperation = Value;
    // Changed reaches TDBSumCollection::Update, which asks the producer for a recount.
    Changed(false);
}

void TDBSum::SetFieldName(const QString& Value) {
    if (Value == fieldName) return;
    fieldName = Value;
    Changed(false);
}

void TDBSum::Assign(TPersistent* Source) {
    if (auto* s = dynamic_cast<TDBSum*>(Source)) {
        // The settings go through the setters, so each change notifies. The running values are
        // then copied as they stand.
        SetGroupOperation(s->groupOperation);
        SetFieldName(s->fieldName);
        oldValue = s->oldValue;
        oldUnkept = s->oldUnkept;
        sumValue = s->sumValue;
        unkept = s->unkept;
        wraps = s->wraps;
        return;
    }
    TCollectionItem::Assign(Source);
}

// ---- TDBSumCollection ---------------------------------------------------------------------------

TDBSumCollection::TDBSumCollection(TDBSumListProducer* AProducer)
    : TCollection(CollectionItemClass<TDBSum>()), producer(AProducer) {}

TPersistent* TDBSumCollection::GetOwner() const {
    return producer;
}

// Any item change (operation or field name) leads to a full recount unless the owner is loading.
void TDBSumCollection::Update(TCollectionItem*) {
    producer->collectionChanged();
}

// A linear search: the first match wins among duplicates, and nullptr comes back when nothing
// matches.
TDBSum* TDBSumCollection::FindSum(TGroupOperation Operation, const QString& FieldName) const {
    for (int i = 0; i < Count(); ++i) {
        TDBSum* s = GetItems(i);
        if (s->GetGroupOperation() == Operation && s->GetFieldName() == FieldName) return s;
    }
    return nullptr;
}

// ---- TDBSumListProducer: life and settings ------------------------------------------------------

TDBSumListProducer::TDBSumListProducer(TComponent* AOwner) : owner(AOwner) {
    sumCollection = std::make_unique<TDBSumCollection>(this);
}

TDBSumListProducer::~TDBSumListProducer() {
    // The idle recount goes first, so it cannot run on a producer being destroyed.
    // Deactivate(false) unhooks without clearing, since clearing would fire SumListChanged.
    dropPendingRecalc();
    Deactivate(false);
    forgetBookmarks();
    // the items are going: no recalculation for them
    TDBSumCollection* items = sumCollection.release();
    // BeginUpdate holds back the collection's Update calls during its deletion, and those would
    // reach collectionChanged.
    items->BeginUpdate();
    delete items;
}

TPersistent* TDBSumListProducer::GetOwner() const {
    return owner;
}

void TDBSumListProducer::Assign(TPersistent* Source) {
    if (auto* s = dynamic_cast<TDBSumListProducer*>(Source)) {
        SetActive(s->active);
        SetExternalRecalc(s->externalRecalc);
        sumCollection->Assign(s->sumCollection.get());
        // The dataset is set last: with the producer already active and not idle, SetDataSet
        // unhooks the old dataset, then hooks the new one and recounts.
        SetDataSet(s->dataSet);
        SumListChanged = s->SumListChanged;
        OnRecalcAll = s->OnRecalcAll;
        return;
    }
    TPersistent::Assign(Source);
}

bool TDBSumListProducer::ownerLoading() const {
    return owner && owner->IsLoading();
}

bool TDBSumListProducer::ownerIdle() const {
    // While idle (loading, or at design time without designTimeWork), activation, hooking and
    // recounts only record the settings.
    return ownerLoading() || (!designTimeWork && owner && owner->IsDesigning());
}

void TDBSumListProducer::SetDataSet(TDataSet* Value) {
    if (Value == dataSet) return;
    if (ownerIdle()) {
        dataSet = Value;
        return;
    }
    // Read before Deactivate, because Deactivate clears active.
    const bool wasActive = active;
    Deactivate(true);
    dataSet = Value;
    if (wasActive) Activate(true);
}

void TDBSumListProducer::DataSetFreed(TDataSet* DataSet) {
    if (!DataSet) return;
    // The hooks of a freed dataset are forgotten, not unhooked. Its bookmarks are dropped without
    // FreeBookmark, which would go through the dataset being freed.
    if (DataSet == master) {
        master = nullptr;
        hookMasterAfterScroll.Forget();
    }
    if (DataSet == dataSet) {
        // its events die with it; nothing to put back
        dataSet = nullptr;
        master = nullptr;
        hooked = false;
        for (TDataSetHook* h :
             {&hookAfterEdit, &hookAfterInsert, &hookAfterOpen, &hookAfterPost, &hookBeforePost,
              &hookAfterScroll, &hookBeforeDelete, &hookAfterClose, &hookAfterCancel,
              &hookAfterRefresh, &hookAfterCancelUpdates, &hookMasterAfterScroll})
            h->Forget();
        bookmarks.clear();
        cachedIndex = -1;
        ClearSumValues();
    }
}

void TDBSumListProducer::SetActive(bool Value) {
    if (Value == active) return;
    if (Value)
        Activate(true);
    else
        Deactivate(true);
}

void TDBSumListProducer::Activate(bool WithRecalc) {
    // active is set even while idle, so AfterOwnerLoaded can hook and recount later.
    active = true;
    if (ownerIdle()) return;
    HookDataSetEvents();
    if (WithRecalc) RecalcAll();
}

void TDBSumListProducer::Deactivate(bool WithClear) {
    active = false;
    // A waiting idle recount is dropped even while idle.
    dropPendingRecalc();
    if (ownerIdle()) return;
    RestoreDataSetEvents();
    if (WithClear) ClearSumValues();
}

void TDBSumListProducer::AfterOwnerLoaded() {
    // Does the hooking and recount that were skipped while loading.
    if (dataSet && active) Activate(true);
}

void TDBSumListProducer::SetExternalRecalc(bool Value) {
    if (Value == externalRecalc) return;
    externalRecalc = Value;
    // With external recalc on, the recount skips the scan and leaves the totals to OnRecalcAll.
    RecalcAll();
}

void TDBSumListProducer::SetDeferRecalc(bool Value) {
    if (Value == deferRecalc) return;
    deferRecalc = Value;
    // Turning deferral off runs at once any recount that was waiting for idle.
    if (!Value) RunPendingRecalc();
}

void TDBSumListProducer::dropPendingRecalc() {
    recalcPending = false;
    if (idleHandler) Application->RemoveIdleHandler(idleHandler);
    // 0 means no idle handler is registered.
    idleHandler = 0;
}

void TDBSumListProducer::RunPendingRecalc() {
    if (!recalcPending) return;
    dropPendingRecalc();
    // The state is checked again because the dataset or the producer may have changed since the
    // recount was scheduled.
    if (!active || !dataSet || !dataSet->GetActive() || !OnRecalcAll) return;
    // Through the guard, SumListChanged follows OnRecalcAll even when OnRecalcAll throws.
    TScopeGuard changed([this] { DoSumListChanged(); });
    OnRecalcAll(this);
    changed.End();
}

void TDBSumListProducer::SetVirtualRecords(bool Value) {
    if (Value == virtualRecords) return;
    virtualRecords = Value;
    // Turning virtual records on recounts to build the bookmark list. Turning them off stops
    // emulating() from using the list.
    if (Value) RecalcAll();
}

void TDBSumListProducer::collectionChanged() {
    if (!ownerLoading()) RecalcAll();
}

void TDBSumListProducer::ClearSumValues() {
    for (int i = 0; i < sumCollection->Count(); ++i) {
        TDBSum* s = sumCollection->GetItems(i);
        // Every item's running state goes back to zero, and listeners are told afterwards.
        s->sumValue = s->oldValue = s->avgSum = 0;
        s->avgCount = 0;
        s->unkept = s->wraps = 0;
        s->oldUnkept = false;
    }
    DoSumListChanged();
}

void TDBSumListProducer::DoSumListChanged() {
    if (SumListChanged) SumListChanged(this);
}

// ---- hooking ------------------------------------------------------------------------------------

void TDBSumListProducer::hook(TDataSetHook& Hook, TDataSetNotifyEvent& Event, THandler Handler) {
    // The hook hands each handler the event it displaced (Behind), so the handler can chain to it.
    Hook.Hook(Event, [this, Handler](const TDataSetNotifyEvent& Behind, TDataSet* D) {
        (this->*Handler)(Behind, D);
    });
}

void TDBSumListProducer::HookDataSetEvents() {
    if (!dataSet || hooked) return;
    TDataSource* ms = dataSet->GetDataSource();
    // master is the dataset behind the data set's DataSource. Its scrolls change which records the
    // data set shows, so they trigger a recount. AfterCancelUpdates shares the refresh handler.
    master = ms ? ms->GetDataSet() : nullptr;
    hook(hookAfterEdit, dataSet->AfterEdit, &TDBSumListProducer::afterEdit);
    hook(hookAfterInsert, dataSet->AfterInsert, &TDBSumListProducer::afterInsert);
    hook(hookAfterOpen, dataSet->AfterOpen, &TDBSumListProducer::afterOpen);
    hook(hookAfterPost, dataSet->AfterPost, &TDBSumListProducer::afterPost);
    hook(hookBeforePost, dataSet->BeforePost, &TDBSumListProducer::beforePost);
    hook(hookAfterScroll, dataSet->AfterScroll, &TDBSumListProducer::afterScroll);
    hook(hookBeforeDelete, dataSet->BeforeDelete, &TDBSumListProducer::beforeDelete);
    hook(hookAfterClose, dataSet->AfterClose, &TDBSumListProducer::afterClose);
    hook(hookAfterCancel, dataSet->AfterCancel, &TDBSumListProducer::afterCancel);
    hook(hookAfterRefresh, dataSet->AfterRefresh, &TDBSumListProducer::afterRefresh);
    hook(hookAfterCancelUpdates, dataSet->AfterCancelUpdates, &TDBSumListProducer::afterRefresh);
    if (master)
        hook(hookMasterAfterScroll, master->AfterScroll, &TDBSumListProducer::masterAfterScroll);
    hooked = true;
}

// Each handler comes out of its event wherever it stands in the chain, so the handlers chained
// in after the producer's (or before it) stay, whichever of their owners goes first.
void TDBSumListProducer::RestoreDataSetEvents() {
    if (!dataSet || !hooked) return;
    for (TDataSetHook* h :
         {&hookAfterEdit, &hookAfterInsert, &hookAfterOpen, &hookAfterPost, &hookBeforePost,
          &hookAfterScroll, &hookBeforeDelete, &hookAfterClose, &hookAfterCancel, &hookAfterRefresh,
          &hookAfterCancelUpdates, &hookMasterAfterScroll})
        h->Unhook();
    // The bookmarks belong to the dataset being left, so they are freed with the unhooking.
    master = nullptr;
    hooked = false;
    forgetBookmarks();
}

void TDBSumListProducer::forgetBookmarks() {
    for (TBookmark& b : bookmarks)
        if (dataSet) dataSet->FreeBookmark(b);
    bookmarks.clear();
    cachedIndex = -1;
}

// ---- the handlers -------------------------------------------------------------------------------

void TDBSumListProducer::chained(const TDataSetNotifyEvent& Saved, TDataSet* DataSet,
                                 bool SavedFirst, const std::function<void()>& Own) {
    // The handler chained behind may be the application's save: it runs whatever happens here.
    const TDataSetNotifyEvent saved = Saved;
    // The local copy keeps the handler as it was on entry, whatever happens to the referenced slot
    // while Own runs. With SavedFirst, the application's handler runs first, and if it throws, Own
    // is skipped.
    if (SavedFirst && saved) saved(DataSet);
    if (SavedFirst || !saved) {
        Own();
        return;
    }
    try {
        Own();
    } catch (Exception& first) {
        // Both fail: the first goes on, telling the second too (a silent cancel adds nothing).
        try {
            saved(DataSet);
        } catch (EAbort&) {
        } catch (Exception& second) {
            // A bare throw inside this catch rethrows the second exception, so an aborted first
            // one gives way to the real error from the application's handler.
            if (dynamic_cast<EAbort*>(&first)) throw;
            first.Message += QStringLiteral("\n") + second.Message;
        }
        throw;
    } catch (...) {
        // A failure that is not an Exception still lets the handler behind run before it passes
        // on.
        saved(DataSet);
        throw;
    }
    saved(DataSet);
}

TField* TDBSumListProducer::fieldOf(TDBSum* Sum) const {
    // Returns null for counts, an empty name, a missing field or a non-numeric field.
    if (!dataSet || Sum->groupOperation == goCount || Sum->fieldName.isEmpty()) return nullptr;
    // only numbers add up: a text or date field has no total
    return dynamic_cast<TNumericField*>(dataSet->FindField(Sum->fieldName));
}

bool TDBSumListProducer::takesPart(TDBSum* Sum) const {
    // So in forEachItem, f is null only for counts.
    return Sum->groupOperation == goCount || fieldOf(Sum) != nullptr;
}

void TDBSumListProducer::forEachItem(const std::function<void(TDBSum*, TField*)>& Do) {
    for (int i = 0; i < sumCollection->Count(); ++i) {
        TDBSum* s = sumCollection->GetItems(i);
        if (takesPart(s)) Do(s, fieldOf(s));
    }
}

TDBSumValue TDBSumListProducer::take(TField* F, bool& Unkept) {
    TDBSumValue v = 0;
    // Unkept is true only when a field exists and its value cannot be scaled; the value is then 0.
    Unkept = F && !ScaledFieldValue(F, v);
    return v;
}

void TDBSumListProducer::addTo(TDBSum* S, TDBSumValue& To, TDBSumValue V) {
    // (the total wraps around: taking the same value out again wraps it back)
    if (__builtin_add_overflow(To, V, &To)) S->wraps += V > 0 ? 1 : -1;
}

TDBSumValue TDBSumListProducer::average(TDBSum* S) {
    // Example: avgSum 50000 over avgCount 4 gives 12500, an average of 1.25. With no counted
    // values the average is 0.
    return S->avgCount > 0 ? DivRoundEven(S->avgSum, S->avgCount) : 0;
}

bool TDBSumListProducer::emulating() const {
    // Record numbers come from the producer's own bookmark list only when the dataset cannot
    // number its records and emulation is on and active.
    return dataSet && !dataSet->IsSequenced() && virtualRecords && active;
}

void TDBSumListProducer::afterOpen(const TDataSetNotifyEvent& Behind, TDataSet* D) {
    chained(Behind, D, false, [this] {
        if (active) RecalcAll();
    });
}

void TDBSumListProducer::afterClose(const TDataSetNotifyEvent& Behind, TDataSet* D) {
    chained(Behind, D, false, [this] {
        if (!active) return;
        dropPendingRecalc();
        ClearSumValues();
        DoSumListChanged();
        recalculating = false;
    });
}

void TDBSumListProducer::afterInsert(const TDataSetNotifyEvent& Behind, TDataSet* D) {
    chained(Behind, D, false, [this] {
        if (!active) return;
        RunPendingRecalc();
        forEachItem([](TDBSum* s, TField*) {
            if (s->groupOperation == goCount) {
                // Count items: Scale as the old value makes the coming post add one record. Other
                // items have nothing to take out, and a Null oldVariant leaves the record out of
                // the average count so far.
                s->oldValue = Scale;
            } else {
                s->oldValue = 0;
                s->oldUnkept = false;
                s->oldVariant = Null();
            }
        });
        if (emulating()) {
            TBookmark b = dataSet->GetBookmark();
            // A new record may have no bookmark before it is posted; it is then placed after the
            // post.
            if (!b.isEmpty())
                bookmarks.push_back(b);
            else
                pendingInsert = true;
        }
    });
}

void TDBSumListProducer::afterEdit(const TDataSetNotifyEvent& Behind, TDataSet* D) {
    // The application's AfterEdit runs first. Then each value before the change is taken, so the
    // post can take it out of the totals; an edited record adds 0 to a count.
    chained(Behind, D, true, [this] {
        if (!active) return;
        RunPendingRecalc();
        forEachItem([](TDBSum* s, TField* f) {
            if (s->groupOperation == goCount) {
                s->oldValue = 0;
                return;
            }
            s->oldValue = take(f, s->oldUnkept);
            s->oldVariant = f->GetValue();
        });
    });
}

// Under a filter the dataset moves off a posted record the filter hides, so after the post the
// fields read another record: the values and the filter's verdict are taken before it.
void TDBSumListProducer::beforePost(const TDataSetNotifyEvent& Behind, TDataSet* D) {
    // The application's BeforePost runs first and can stop the post before anything is captured.
    // Without a filter nothing is captured, and afterPost reads the fields.
    chained(Behind, D, true, [this] {
        posted = false;
        if (!active || !dataSet->GetFiltered()) return;
        postShown = FilterProbe::ShowsCurrent(dataSet);
        postInsert = dataSet->GetState() == dsInsert;
        // An edited record's bookmark is kept so it can be removed from the list if the filter now
        // hides it.
        postBookmark = emulating() && !postInsert ? dataSet->GetBookmark() : TBookmark();
        forEachItem([](TDBSum* s, TField* f) {
            s->newNull = !f || f->IsNull();
            s->newValue = take(f, s->newUnkept);
        });
        posted = true;
    });
}

void TDBSumListProducer::afterPost(const TDataSetNotifyEvent& Behind, TDataSet* D) {
    chained(Behind, D, false, [this] {
        // posted is reset even when inactive, so a capture never carries over to a later post.
        const bool taken = std::exchange(posted, false);
        if (!active) return;
        RunPendingRecalc();
        // a record the filter hides leaves the totals: an edited one is taken out, a new one
        // never goes in
        const bool shown = !taken || postShown;
        // A hidden record counts as null in every item, so its old value leaves and nothing
        // enters.
        forEachItem([&](TDBSum* s, TField* f) {
            const bool isNull = !shown || (taken ? s->newNull : !f || f->IsNull());
            bool unkept = false;
            TDBSumValue value = 0;
            if (!isNull && taken) {
                value = s->newValue;
                unkept = s->newUnkept;
            } else if (!isNull) {
                value = take(f, unkept);
            }
            // Tells whether the record's previous value was among the averaged ones. It is set
            // from the field by afterEdit and is Null after an insert.
            const bool wasCounted = !s->oldVariant.IsNull() && !s->oldVariant.IsEmpty();
            // the value the record had goes out of the total, the one it has comes in
            if (s->groupOperation != goCount) s->unkept += int(unkept) - int(s->oldUnkept);
            switch (s->groupOperation) {
            case goSum:
                addTo(s, s->sumValue, -s->oldValue);
                addTo(s, s->sumValue, value);
                break;
            case goAvg:
                // Example: an edit from 2 to 5 has wasCounted true, so avgCount stays and avgSum
                // moves by -20000 then +50000. An edit to null drops the record from the count.
                if (!isNull) {
                    if (!wasCounted) ++s->avgCount;
                    addTo(s, s->avgSum, -s->oldValue);
                    addTo(s, s->avgSum, value);
                } else {
                    if (wasCounted) --s->avgCount;
                    addTo(s, s->avgSum, -s->oldValue);
                }
                s->sumValue = average(s);
                break;
            // Shown: adds the old value, Scale for an insert and 0 for an edit. Hidden: an edited
            // record leaves the count; a hidden new one was never in it.
            case goCount:
                if (shown)
                    s->sumValue += s->oldValue;
                else if (!postInsert)
                    s->sumValue -= Scale;
                break;
            }
            // the next post of this record is an edit unless an insert or edit says otherwise
            s->oldValue = 0;
            s->oldUnkept = false;
            s->oldVariant = Null();
        });
        // A record the filter now hides drops out of the numbering.
        if (!shown && emulating()) {
            if (postInsert) {
                pendingInsert = false;
            } else if (const int i = FindBookmarkIndex(postBookmark); i >= 0) {
                dataSet->FreeBookmark(bookmarks[size_t(i)]);
                bookmarks.erase(bookmarks.begin() + i);
            }
        }
        // After the post the new record has a bookmark, so it can take its place in the list.
        if (emulating() && pendingInsert) placePendingInsert();
        DoSumListChanged();
    });
}

void TDBSumListProducer::placePendingInsert() {
    TBookmark current = dataSet->GetBookmark();
    const int n = int(bookmarks.size());
    int start = cachedIndex >= 0 && cachedIndex < n ? cachedIndex : 0;
    // The current bookmark goes in while the list keeps the CompareBookmarks order, walking from
    // the cached index. Example: [b1,b3,b5] with the cache on b3 and current b4: cmp<0 gives at=2,
    // b5 compares greater, and the list becomes [b1,b3,b4,b5]. An empty list or an equal bookmark
    // takes start.
    int cmp = n == 0 ? 0 : dataSet->CompareBookmarks(bookmarks[size_t(start)], current);
    int at = start;
    if (cmp > 0) {
        at = start;
        while (at > 0 && dataSet->CompareBookmarks(bookmarks[size_t(at - 1)], current) > 0)
            --at;
    } else if (cmp < 0) {
        at = start + 1;
        while (at < n && dataSet->CompareBookmarks(bookmarks[size_t(at)], current) < 0)
            ++at;
    }
    bookmarks.insert(bookmarks.begin() + at, current);
    pendingInsert = false;
}

void TDBSumListProducer::beforeDelete(const TDataSetNotifyEvent& Behind, TDataSet* D) {
    // The totals change before the delete, while the fields still read the record that goes. The
    // application's BeforeDelete runs first and can stop it.
    chained(Behind, D, true, [this] {
        if (!active) return;
        RunPendingRecalc();
        forEachItem([](TDBSum* s, TField* f) {
            bool unkept = false;
            switch (s->groupOperation) {
            case goSum:
                addTo(s, s->sumValue, -take(f, unkept));
                break;
            case goCount:
                s->sumValue -= Scale;
                break;
            case goAvg:
                addTo(s, s->avgSum, -take(f, unkept));
                // Null values were never in avgCount; f is not null here because the item takes
                // part.
                if (!f->IsNull()) --s->avgCount;
                s->sumValue = average(s);
                break;
            }
            // An unscalable value that leaves also leaves the unkept tally.
            s->unkept -= int(unkept);
        });
        if (emulating()) {
            int i = FindBookmarkIndex(dataSet->GetBookmark());
            if (i >= 0) {
                dataSet->FreeBookmark(bookmarks[size_t(i)]);
                bookmarks.erase(bookmarks.begin() + i);
            }
        }
        DoSumListChanged();
    });
}

void TDBSumListProducer::afterCancel(const TDataSetNotifyEvent& Behind, TDataSet* D) {
    // An insert given up leaves no record to place.
    chained(Behind, D, true, [this] { pendingInsert = false; });
}

void TDBSumListProducer::afterScroll(const TDataSetNotifyEvent& Behind, TDataSet* D) {
    chained(Behind, D, true, [this] {
        // The scan's own First and Next fire scrolls; recalculating makes this handler ignore
        // them.
        if (!active || recalculating) return;
        const bool filtered = dataSet->GetFiltered();
        // Recounts when filtering was switched on or off, or its text changed, since the last
        // recount.
        if ((filtered && dataSet->GetFilter() != filterSaved) || filtered != filteredSaved)
            RecalcAll();
    });
}

// A refresh reads the records again, and a filter in code (OnFilterRecord) may now pass other
// ones; changes that waited were taken back (a row added, or one changed, given up): the totals
// are counted anew.
void TDBSumListProducer::afterRefresh(const TDataSetNotifyEvent& Behind, TDataSet* D) {
    chained(Behind, D, false, [this] {
        // Recalculating is checked because a refresh during a scan must not start a second scan.
        if (active && !recalculating) RecalcAll();
    });
}

void TDBSumListProducer::masterAfterScroll(const TDataSetNotifyEvent& Behind, TDataSet* D) {
    chained(Behind, D, true, [this] {
        // A master move changes the detail records, so the totals are counted anew.
        if (active && !recalculating) RecalcAll();
    });
}

// ---- recalculation ------------------------------------------------------------------------------

void TDBSumListProducer::RecalcAll() {
    // Counts every total afresh: listeners run through OnRecalcAll, then comes a scan of all
    // records unless externalRecalc is on.
    if (ownerIdle()) return;
    if (!active || !dataSet || !dataSet->GetActive() || !hooked) return;
    // a record being edited or inserted is not left for a scan
    if (dataSet->GetState() != dsBrowse) return;
    TDataSet* ds = dataSet;
    // The filter state saved here is what afterScroll compares against.
    auto finish = [this, ds] {
        filteredSaved = ds->GetFiltered();
        filterSaved = ds->GetFilter();
        recalculating = false;
        DoSumListChanged();
    };
    // The guard makes finish run, and recalculating reset, even if the scan throws.
    TScopeGuard finished([&] { finish(); });
    ClearSumValues();
    cachedIndex = -1;
    // Deferred: the totals are cleared now and OnRecalcAll runs once when idle. A single idle
    // handler serves repeated requests.
    if (externalRecalc && deferRecalc && OnRecalcAll) {
        recalcPending = true;
        if (!idleHandler) idleHandler = Application->AddIdleHandler([this] { RunPendingRecalc(); });
        finished.End();
        return;
    }
    dropPendingRecalc();
    if (OnRecalcAll) OnRecalcAll(this);
    // A scan is needed to number records or for any item that takes part.
    bool scan = !ds->IsSequenced() && virtualRecords;
    for (int i = 0; i < sumCollection->Count() && !scan; ++i)
        scan = takesPart(sumCollection->GetItems(i));
    if (!externalRecalc && scan) {
        const bool numbering = !ds->IsSequenced() && virtualRecords;
        const TBookmark back = ds->GetBookmark();
        std::vector<std::pair<TDBSum*, TField*>> items;
        // Items are gathered once so fieldOf is not looked up for every record.
        forEachItem([&](TDBSum* s, TField* f) { items.push_back({s, f}); });
        // Disabled controls do not follow each Next; the guard turns them back on if the scan
        // throws.
        ds->DisableControls();
        TScopeGuard enable([ds] { ds->EnableControls(); });
        // The new list is built in dataset order, from First to Eof, which the ordered walks in
        // placePendingInsert and FindBookmarkIndex follow.
        forgetBookmarks();
        recalculating = true;
        for (ds->First(); !ds->GetEof(); ds->Next()) {
            for (auto& [s, f] : items) {
                bool unkept = false;
                switch (s->groupOperation) {
                case goSum:
                    if (!f->IsNull()) addTo(s, s->sumValue, take(f, unkept));
                    break;
                case goAvg:
                    if (!f->IsNull()) {
                        ++s->avgCount;
                        addTo(s, s->avgSum, take(f, unkept));
                    }
                    break;
                case goCount:
                    // Each record adds Scale, so three records give 30000.
                    s->sumValue += Scale;
                    break;
                }
                s->unkept += int(unkept);
            }
            if (numbering) bookmarks.push_back(ds->GetBookmark());
        }
        for (auto& [s, f] : items)
            if (s->groupOperation == goAvg) s->sumValue = average(s);
        // back to the record the user was on
        if (!back.isEmpty() && ds->BookmarkValid(back))
            ds->GotoBookmark(back);
        else
            ds->First();
        // Controls come back only after returning to the user's record, so they show it and not
        // the last record scanned.
        enable.End();
    }
    finished.End();
}

// ---- record numbers -----------------------------------------------------------------------------

int TDBSumListProducer::FindBookmarkIndex(const TBookmark& Bookmark) {
    // Walks from cachedIndex in the direction CompareBookmarks shows, so lookups near the last one
    // take few steps. Example: five bookmarks, cache 2 and a bookmark at index 4: two steps
    // forward, then 4 is returned. When nothing is found the cache ends at -1 or n and starts from
    // 0 on the next call.
    if (cachedIndex == -1) cachedIndex = 0;
    const int n = int(bookmarks.size());
    if (n == 0) return -1;
    if (cachedIndex >= n) cachedIndex = 0;
    int cmp = dataSet->CompareBookmarks(bookmarks[size_t(cachedIndex)], Bookmark);
    if (cmp == 0) return cachedIndex;
    const int step = cmp > 0 ? -1 : 1;
    for (;;) {
        cachedIndex += step;
        if (cachedIndex < 0) {
            cachedIndex = -1;
            return -1;
        }
        if (cachedIndex >= n) {
            cachedIndex = n;
            return -1;
        }
        if (dataSet->CompareBookmarks(bookmarks[size_t(cachedIndex)], Bookmark) == 0)
            return cachedIndex;
    }
}

int TDBSumListProducer::GetRecNo() {
    if (!dataSet) return 0;
    // The emulated number is the 1-based list index; a record missing from the list gives 0.
    if (emulating()) return FindBookmarkIndex(dataSet->GetBookmark()) + 1;
    return dataSet->RecNo();
}

void TDBSumListProducer::SetRecNo(int Value) {
    if (!dataSet) return;
    if (emulating()) {
        if (Value < 1 || Value > int(bookmarks.size()))
            throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Value - 1));
        dataSet->GotoBookmark(bookmarks[size_t(Value - 1)]);
        return;
    }
    dataSet->SetRecNo(Value);
}

int TDBSumListProducer::GetRecordCount() const {
    if (!dataSet) return 0;
    // Emulated, the count is the length of the bookmark list built by the scan.
    if (emulating()) return int(bookmarks.size());
    return dataSet->RecordCount();
}

bool TDBSumListProducer::IsSequenced() const {
    // Reports numbering when the dataset numbers its own records, or when emulation is on with a
    // list built or with an empty dataset (Bof and Eof).
    if (dataSet && dataSet->IsSequenced()) return true;
    if (!dataSet || !virtualRecords || !active) return false;
    if (!bookmarks.empty()) return true;
    return dataSet->Bof() && dataSet->Eof();
}
