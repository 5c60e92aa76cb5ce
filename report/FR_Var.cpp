/*
 * Keeps named values in a vector of entries, each holding its value through a unique_ptr, and
 * matches names without regard to letter case: a sorted list uses binary search, an unsorted one a
 * linear scan. IndexOf remembers each answer, absent names included, in the mutable `found` hash,
 * keyed by the name exactly as asked. Any change to the names or their order goes through
 * namesChanged, which empties that hash and takes a fresh number from one counter shared by every
 * list.
 */
#include "FR_Var.h"

#include "SysUtils.h"

#include <algorithm>

// The counter starts at 0 and each call returns the next number, so the first version ever handed
// out is 1 and no two versions are equal.
uint64_t TfrVariables::newVersion() {
    static uint64_t last = 0;
    return ++last;
}

void TfrVariables::namesChanged() {
    found.clear();
    namesVersion = newVersion();
}

// On a miss, index is left at lo, the position that keeps the order. For example, searching "B" in
// {"A","C"}: mid 0 gives "A" < "B", so lo becomes 1; mid 1 gives "C" > "B", so hi becomes 0; the
// loop ends and index is 1.
bool TfrVariables::find(const QString& name, int& index) const {
    int lo = 0, hi = int(items.size()) - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = AnsiCompareText(items[mid].name, name);
        if (c == 0) {
            index = mid;
            return true;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    index = lo;
    return false;
}

int TfrVariables::IndexOf(const QString& name) const {
    // The cached answer may be -1, so an absent name is not searched for again until the names
    // change. "Total" and "TOTAL" are cached as two separate keys.
    if (auto it = found.constFind(name); it != found.cend()) return *it;
    int index = -1;
    if (sorted) {
        if (!find(name, index)) index = -1;
    } else {
        for (size_t i = 0; i < items.size() && index < 0; ++i)
            if (AnsiSameText(items[i].name, name)) index = int(i);
    }
    // Bounded, for names made from changing data.
    if (found.size() >= 4096) found.clear();
    found.insert(name, index);
    return index;
}

void TfrVariables::SetVariable(const QString& name, const Variant& value) {
    int index = IndexOf(name);
    // Only the value changes here, so namesChanged is not called and the cached indexes stay
    // valid.
    if (index >= 0) {
        *items[index].value = value;
        return;
    }
    Entry e{name, std::make_unique<Variant>(value)};
    // The cache must be cleared before inserting: it holds -1 for this name and, in a sorted list,
    // indexes that shift once the new entry goes in.
    namesChanged();
    if (sorted) {
        // IndexOf returned -1, so find is called again to get the insertion point.
        find(name, index);
        items.insert(items.begin() + index, std::move(e));
    } else {
        items.push_back(std::move(e));
    }
}

Variant TfrVariables::GetVariable(const QString& name) const {
    int index = IndexOf(name);
    return index >= 0 ? *items[index].value : Null();
}

QString TfrVariables::GetName(int index) const {
    return index >= 0 && index < Count() ? items[index].name : QString();
}

void TfrVariables::SetName(int index, const QString& name) {
    if (index < 0 || index >= Count()) return;
    items[index].name = name;
    namesChanged();
    // Renaming can break the order, so a sorted list is sorted again; SetSorted clears the cache a
    // second time.
    if (sorted) SetSorted(true);
}

Variant TfrVariables::GetValue(int index) const {
    // Unlike GetVariable, which gives Null for a missing name, an index out of range gives 0.
    return index >= 0 && index < Count() ? *items[index].value : Variant(0);
}

void TfrVariables::SetValue(int index, const Variant& value) {
    if (index >= 0 && index < Count()) *items[index].value = value;
}

void TfrVariables::Delete(int index) {
    // namesChanged runs even when the index is out of range, so the version changes all the same.
    if (index >= 0 && index < Count()) items.erase(items.begin() + index);
    namesChanged();
}

void TfrVariables::Clear() {
    items.clear();
    namesChanged();
}

void TfrVariables::Assign(const TfrVariables& source) {
    // Without this guard, Clear would empty the source before it is copied.
    if (&source == this) return;
    Clear();
    // Entries are added through SetVariable, so the order follows this list's own sorted flag.
    // Source names that differ only in case merge into one entry: it keeps the first spelling and
    // the last value.
    for (const Entry& e : source.items)
        SetVariable(e.name, *e.value);
}

void TfrVariables::SetSorted(bool value) {
    sorted = value;
    namesChanged();
    if (sorted)
        std::stable_sort(items.begin(), items.end(), [](const Entry& a, const Entry& b) {
            return AnsiCompareText(a.name, b.name) < 0;
        });
}
