// Totals over the records of a dataset: sums, averages and record counts (TDBSum items of a
// TDBSumListProducer). The producer scans the dataset once (RecalcAll) and then follows the
// dataset's own events, chained in front of the handlers the application installed, so that
// inserts, edits, posts, cancels and deletes change the totals without a rescan. Its handlers
// come out of the events wherever they stand in the chain (see TEventHook): producers and other
// hooks of one dataset may go in any order, and none leaves a handler of an object that has
// gone. For a dataset
// without record numbers it can keep the bookmarks of all records in dataset order and answer
// record-number questions from them (the grid's vertical scroll bar asks).
//
// Totals are fixed point: the value times 10000, kept in 128 bits, so that the sums of 64-bit
// integers (BIGINT columns) stay exact far past 2^63. Integer and decimal fields go in exactly;
// a floating-point value goes in rounded to the nearest ten-thousandth, ties to even, so that
// adding and taking away the same values never drifts. A record count adds 10000 per record.
// A floating-point value too large for a total (or not a number) marks the total as overflowed,
// shown as such and never as a number, while such a value is in it; so does a total past the
// 128 bits. Both are counted as values come and go, so the mark goes with the last value that
// made it, the total then exact again.
#pragma once

#include "DB.h"
#include "EventHook.h"

#include <cstdint>
#include <functional>
#include <vector>

class TDBSumListProducer;

// The scale of a fixed-point total.
inline constexpr double SumScaleEh = 10000.0;

// A fixed-point total: the value times 10000.
using TDBSumValue = __int128;

// A running total that knows when it could not be kept.
struct TDBSumTotal {
    TDBSumValue Value = 0;
    bool Overflow = false;
    // Adds the field's value (nothing for a null).
    void AddField(TField* Field);
    void Add(TDBSumValue V);
};

// The field's value times 10000: exact for integer and decimal fields, rounded to the nearest
// (ties to even) for the others. False when it does not fit a total (a floating-point value past
// about 10^34, or not a number).
bool ScaledFieldValue(TField* Field, TDBSumValue& Value);
// A / B rounded to the nearest integer, ties to even (B > 0).
TDBSumValue DivRoundEven(TDBSumValue A, TDBSumValue B);

enum TGroupOperation { goSum, goAvg, goCount };

// One total of the producer: the sum or average of a field, or the record count.
class TDBSum : public TCollectionItem {
    KADRION_CLASS(TDBSum)
    explicit TDBSum(TCollection* Collection);
    void Assign(TPersistent* Source) override;

    TGroupOperation GetGroupOperation() const { return groupOperation; }
    void SetGroupOperation(TGroupOperation Value);
    // The field summed or averaged; a count ignores it.
    QString GetFieldName() const { return fieldName; }
    void SetFieldName(const QString& Value);
    // The total times 10000: the sum, the average, or the record count.
    TDBSumValue GetSumValue() const { return sumValue; }
    void SetSumValue(TDBSumValue Value) {
        sumValue = Value;
        unkept = wraps = 0;
    }
    // Near the total, for a reader that needs no more than a double's 15 digits.
    double AsDouble() const { return double(sumValue) / SumScaleEh; }
    // Whether a value could not be taken into the total, or the total passed the 128 bits (it
    // then means nothing).
    bool GetOverflow() const { return unkept != 0 || wraps != 0; }
    // What an average is made of: the sum of the non-null values and their number.
    TDBSumValue GetAvgSum() const { return avgSum; }
    int GetAvgCount() const { return avgCount; }

private:
    friend class TDBSumListProducer;
    TGroupOperation groupOperation = goSum;
    QString fieldName;
    // Sum and average: the field's value before the current edit (0 after an insert or for a
    // null). Count: the change the next post brings (10000 after an insert, 0 after an edit).
    TDBSumValue oldValue = 0;
    bool oldUnkept = false; // the value before the edit was one no total can hold
    Variant oldVariant;
    TDBSumValue avgSum = 0;
    int avgCount = 0;
    TDBSumValue sumValue = 0;
    // The values in the total that no total can hold (each counted as 0), and the net number of
    // times the total passed the 128 bits upwards (less those it passed downwards): the total is
    // exact while both are 0.
    int unkept = 0;
    int wraps = 0;
    // The value being posted (0 for a null), taken before the post while a filter may hide
    // the record after it.
    TDBSumValue newValue = 0;
    bool newNull = true;
    bool newUnkept = false;
};

class TDBSumCollection : public TCollection {
    KADRION_CLASS(TDBSumCollection)
    explicit TDBSumCollection(TDBSumListProducer* AProducer);
    TDBSum* GetItems(int Index) const { return Item<TDBSum>(Index); }
    TDBSum* Add() { return static_cast<TDBSum*>(TCollection::Add()); }
    TPersistent* GetOwner() const override;
    // Any change of the items recalculates the totals.
    void Update(TCollectionItem* Item) override;
    // The first item of that operation and field name (case-sensitive), or null.
    TDBSum* FindSum(TGroupOperation Operation, const QString& FieldName) const;
    TDBSumListProducer* GetProducer() const { return producer; }

private:
    TDBSumListProducer* producer;
};

class TDBSumListProducer : public TPersistent {
    KADRION_CLASS(TDBSumListProducer)
    explicit TDBSumListProducer(TComponent* AOwner);
    ~TDBSumListProducer() override;
    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() const override;

    TDataSet* GetDataSet() const { return dataSet; }
    void SetDataSet(TDataSet* Value);
    bool GetActive() const { return active; }
    void SetActive(bool Value);
    bool GetExternalRecalc() const { return externalRecalc; }
    void SetExternalRecalc(bool Value);
    // With ExternalRecalc: OnRecalcAll runs when the application is next idle rather than at
    // once, so that a list opened over a slow count shows its first screen first. Until then
    // the totals are pending (footers show them empty); a change to the dataset, or
    // RunPendingRecalc, runs it before anything else.
    bool GetDeferRecalc() const { return deferRecalc; }
    void SetDeferRecalc(bool Value);
    bool GetRecalcPending() const { return recalcPending; }
    void RunPendingRecalc();
    bool GetVirtualRecords() const { return virtualRecords; }
    void SetVirtualRecords(bool Value);
    TDBSumCollection* GetSumCollection() const { return sumCollection.get(); }
    void SetSumCollection(TDBSumCollection* Value) { sumCollection->Assign(Value); }
    bool GetHooked() const { return hooked; }
    TDataSet* GetMasterDataSet() const { return master; }

    void Activate(bool WithRecalc);
    void Deactivate(bool WithClear);
    // Called by the owner at the end of its loading.
    void AfterOwnerLoaded();
    // Scans the dataset (or, with ExternalRecalc, lets OnRecalcAll compute) and comes back to
    // the record the user was on.
    virtual void RecalcAll();
    virtual void ClearSumValues();
    // Where the bookmark is in the list of all records, -1 when not there.
    virtual int FindBookmarkIndex(const TBookmark& Bookmark);
    // The dataset (or the master) is being freed: forget it without touching its events.
    void DataSetFreed(TDataSet* DataSet);

    // Record numbers: the dataset's own, or, for a dataset without them and with
    // VirtualRecords, positions in the list of all records.
    int GetRecNo();
    void SetRecNo(int Value);
    int GetRecordCount() const;
    bool IsSequenced() const;
    // The bookmarks of all records while the numbers are emulated (for tests).
    int VirtualRecordCount() const { return int(bookmarks.size()); }

    TNotifyEvent OnRecalcAll;
    TNotifyEvent SumListChanged;

protected:
    virtual void HookDataSetEvents();
    virtual void RestoreDataSetEvents();
    void DoSumListChanged();
    // Whether the owner's state keeps the producer idle (loading, or designing without
    // DesignTimeWork).
    bool ownerIdle() const;
    bool ownerLoading() const;
    bool emulating() const;
    // The field an item totals; null for a count, for an empty name, a name the dataset does
    // not have, or a field that is not a number (such items are skipped).
    TField* fieldOf(TDBSum* Sum) const;
    bool takesPart(TDBSum* Sum) const;
    // Runs Do for every item that takes part, with its field (null for a count).
    void forEachItem(const std::function<void(TDBSum*, TField*)>& Do);
    void forgetBookmarks();

    TComponent* owner;
    bool virtualRecords = false;
    bool externalRecalc = false;
    bool deferRecalc = false;
    bool recalcPending = false;
    int idleHandler = 0; // the application's idle handler that runs the pending recalc
    std::unique_ptr<TDBSumCollection> sumCollection;
    TDataSet* dataSet = nullptr;
    TDataSet* master = nullptr;
    bool filteredSaved = false;
    QString filterSaved;
    bool recalculating = false;
    bool active = true;
    bool hooked = false;
    bool designTimeWork = false;
    std::vector<TBookmark> bookmarks;
    int cachedIndex = -1;
    bool pendingInsert = false;

private:
    friend class TDBSumCollection;
    void collectionChanged();
    // Runs the producer's own work and the chained handler in the given order; the chained
    // handler runs even when the own work fails, and the failure then passes on, carrying the
    // chained handler's own failure in its message when that fails too.
    void chained(const TDataSetNotifyEvent& Saved, TDataSet* DataSet, bool SavedFirst,
                 const std::function<void()>& Own);
    // The handlers, each given the one chained behind it.
    using THandler = void (TDBSumListProducer::*)(const TDataSetNotifyEvent& Behind,
                                                  TDataSet* DataSet);
    void afterOpen(const TDataSetNotifyEvent& Behind, TDataSet* DataSet);
    void afterClose(const TDataSetNotifyEvent& Behind, TDataSet* DataSet);
    void afterInsert(const TDataSetNotifyEvent& Behind, TDataSet* DataSet);
    void afterEdit(const TDataSetNotifyEvent& Behind, TDataSet* DataSet);
    void beforePost(const TDataSetNotifyEvent& Behind, TDataSet* DataSet);
    void afterPost(const TDataSetNotifyEvent& Behind, TDataSet* DataSet);
    void beforeDelete(const TDataSetNotifyEvent& Behind, TDataSet* DataSet);
    void afterCancel(const TDataSetNotifyEvent& Behind, TDataSet* DataSet);
    void afterScroll(const TDataSetNotifyEvent& Behind, TDataSet* DataSet);
    void masterAfterScroll(const TDataSetNotifyEvent& Behind, TDataSet* DataSet);
    void afterRefresh(const TDataSetNotifyEvent& Behind, TDataSet* DataSet);
    void placePendingInsert();
    // The field's value for a total (0 for a null or no field); Unkept tells a value no total
    // can hold (taken as 0).
    static TDBSumValue take(TField* F, bool& Unkept);
    // Adds V to a total of the item, counting the times it passes the 128 bits either way.
    static void addTo(TDBSum* S, TDBSumValue& To, TDBSumValue V);
    static TDBSumValue average(TDBSum* S);
    void dropPendingRecalc();

    using TDataSetHook = TEventHook<TDataSetNotifyEvent>;
    void hook(TDataSetHook& Hook, TDataSetNotifyEvent& Event, THandler Handler);
    // The dataset's events the producer is chained into, and the master's AfterScroll.
    TDataSetHook hookAfterEdit, hookAfterInsert, hookAfterOpen, hookAfterPost, hookBeforePost,
        hookAfterScroll, hookBeforeDelete, hookAfterClose, hookAfterCancel, hookAfterRefresh,
        hookAfterCancelUpdates;
    TDataSetHook hookMasterAfterScroll;
    // A post under a filter: the values were taken before it (posted), whether the filter
    // shows the record (postShown), whether it is new, and an edited record's bookmark.
    bool posted = false;
    bool postShown = true;
    bool postInsert = false;
    TBookmark postBookmark;
};
