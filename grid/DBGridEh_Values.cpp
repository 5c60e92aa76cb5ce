// What a column's cells hold: the column kind, the text a cell shows, whether it may change,
// check-box states and stepping a value to the next or previous one.
#include "DBGridEh.h"

namespace {

// The match is case-sensitive and returns the first index. A null list or no match gives -1.
int exactIndex(TStrings* List, const QString& Text) {
    for (int i = 0; List && i < List->Count(); ++i)
        if (List->Get(i) == Text) return i;
    return -1;
}

// The ';'-separated entries of one line of a list (none when the line does not exist).
QStringList entriesOf(TStrings* List, int Line) {
    // QString::split keeps empty parts, so an existing empty line yields one empty entry.
    if (!List || Line >= List->Count()) return {};
    return List->Get(Line).split(u';');
}

} // namespace

TColumnKindEh TColumnEh::GetColumnType() {
    // Check boxes win over everything, then lookup fields. A pick list counts only without keys,
    // and keys with an image list come before keys with a pick list. Keys alone give ctkCommon.
    if (GetCheckboxes()) return ctkCheckboxes;
    TField* f = GetField();
    if (f && f->GetFieldKind() == fkLookup) return ctkLookupField;
    const bool keys = keyList && keyList->Count() > 0;
    if (pickList && pickList->Count() > 0 && !keys) return ctkPickList;
    if (keys && imageList) return ctkKeyImageList;
    if (keys && pickList) return ctkKeyPickList;
    return ctkCommon;
}

QString TColumnEh::GetDisplayText() {
    TField* f = GetField();
    if (!f || GetColumnType() == ctkKeyImageList) return QString();
    // The field text is looked up in the keys, and the pick at the same index is shown. For
    // example, keys A and B with picks Yes and No show No for B. An unmatched text shows the pick
    // at notInKeyListIndex, if that exists.
    if (keyList && keyList->Count() > 0) {
        int i = exactIndex(keyList.get(), f->GetText());
        const int picks = pickList ? pickList->Count() : 0;
        if (i >= 0 && i < picks) return pickList->Get(i);
        if (notInKeyListIndex >= 0 && notInKeyListIndex < picks)
            return pickList->Get(notInKeyListIndex);
        return QString();
    }
    TCustomDBGridEh* g = GetGrid();
    if (g && g->GetDrawMemoText() && f->GetDataType() == ftMemo) return f->GetAsString();
    return f->GetDisplayText();
}

bool TColumnEh::CanModify(bool TryEdit) {
    return canModify(TryEdit, false);
}

bool TColumnEh::CanTakeValue() {
    return canModify(false, true);
}

// The grid's read-only states and the column's own flag decide first. A missing value field always
// refuses. TryEdit then puts the data set into edit and marks it modified.
bool TColumnEh::canModify(bool TryEdit, bool WholeMemo) {
    TCustomDBGridEh* g = GetGrid();
    bool result = true;
    if (g)
        result =
            !g->GetReadOnly() && g->GetDataLink()->GetActive() && !g->GetDataLink()->GetReadOnly();
    if (GetReadOnly()) result = false;
    TField* f = valueField();
    if (!f) return false;
    if (result) {
        result = f->CanModify();
        // a blob is edited as text only when something turns text into its value
        if (result && f->IsBlob() && !f->OnSetText &&
            !(f->GetDataType() == ftMemo && g && g->GetDrawMemoText()) &&
            !(WholeMemo && f->GetDataType() == ftMemo))
            result = false;
        if (result && g) result = g->CanEditByAllowedOperations();
    }
    if (result && TryEdit && g) {
        result = g->GetDataLink()->Edit();
        if (result) g->GetDataLink()->Modified();
    }
    return result;
}

TCheckBoxState TColumnEh::GetCheckboxState() {
    TField* f = GetField();
    if (!f || f->IsNull()) return cbGrayed;
    if (f->GetDataType() == ftBoolean) return f->GetAsBoolean() ? cbChecked : cbUnchecked;
    if (!keyList || keyList->Count() < 2) return cbGrayed;
    const QString text = f->GetText();
    for (const QString& s : entriesOf(keyList.get(), 0))
        if (AnsiSameText(s, text)) return cbChecked;
    for (const QString& s : entriesOf(keyList.get(), 1))
        if (AnsiSameText(s, text)) return cbUnchecked;
    return cbGrayed;
}

void TColumnEh::SetCheckboxState(TCheckBoxState Value) {
    TField* f = GetField();
    if (!f) return;
    if (Value == cbGrayed) {
        f->Clear();
    } else if (f->GetDataType() == ftBoolean) {
        f->SetAsBoolean(Value == cbChecked);
    } else {
        QStringList e = entriesOf(keyList.get(), Value == cbChecked ? 0 : 1);
        // The first entry of the chosen key line is written.
        f->SetText(e.isEmpty() ? QString() : e.first());
    }
}

void TColumnEh::StepFieldValue(double Step) {
    if (!CanModify(true)) return;
    TField* f = GetField();
    const bool forward = Step >= 0;
    // Stepping wraps at both ends. For example, with 3 entries, forward from index 2 goes to 0,
    // and an unknown text goes to 0 forward or to 2 backward.
    auto stepList = [&](TStrings* List) {
        const int n = List ? List->Count() : 0;
        if (n == 0) return;
        int i = exactIndex(List, f->GetText());
        int next;
        if (forward)
            next = (i == -1 || i == n - 1) ? 0 : i + 1;
        else
            next = (i == -1 || i == 0) ? n - 1 : i - 1;
        f->SetText(List->Get(next));
    };
    switch (GetColumnType()) {
    case ctkCheckboxes:
        // A grayed box becomes checked.
        SetCheckboxState(GetCheckboxState() == cbChecked ? cbUnchecked : cbChecked);
        break;
    case ctkKeyPickList:
    case ctkKeyImageList:
        stepList(keyList.get());
        break;
    case ctkPickList:
        stepList(pickList.get());
        break;
    case ctkLookupField: {
        TDataSet* lookup = f->GetLookupDataSet();
        TField* key = valueField();
        if (!lookup || !key || !lookup->GetActive()) break;
        // The current key is located and moved one record, wrapping at either end. A null or
        // unknown key starts at the first record. The key field then takes the new record's key
        // text.
        if (!key->IsNull() &&
            lookup->Locate(f->GetLookupKeyFields(), key->GetValue(), TLocateOptions{})) {
            if (forward) {
                lookup->Next();
                if (lookup->Eof()) lookup->First();
            } else {
                lookup->Prior();
                if (lookup->Bof()) lookup->Last();
            }
        } else {
            lookup->First();
        }
        // the lookup text follows from the key
        key->SetText(lookup->FieldByName(f->GetLookupKeyFields())->GetText());
        break;
    }
    case ctkCommon: {
        switch (f->GetDataType()) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftFloat:
        case ftCurrency:
        case ftBCD:
            // A null number counts as 0, so a forward step on null gives 1. Non-numeric common
            // fields stay unchanged.
            f->SetAsFloat((f->IsNull() ? 0.0 : f->GetAsFloat()) + Step);
            break;
        default:
            break;
        }
        break;
    }
    }
}
