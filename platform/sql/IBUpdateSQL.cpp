// Update statements of a dataset.
#include "IBUpdateSQL.h"

// Each list's change clears only its own cached text. The index is the kind's value, which matches
// the 0, 1, 2 of GetSQLText while modify, insert and delete are 0, 1 and 2.
TIBUpdateSQL::TIBUpdateSQL(TComponent* AOwner)
    : TIBDataSetUpdateObject(AOwner), modifySQL(new TStringList), insertSQL(new TStringList),
      deleteSQL(new TStringList) {
    for (TUpdateKind kind : {ukModify, ukInsert, ukDelete})
        static_cast<TStringList*>(GetSQL(kind))->OnChange = [this, kind](TObject*) {
            textsKnown[kind] = false;
            texts[kind].clear();
        };
}

TIBUpdateSQL::~TIBUpdateSQL() = default;

// A kind outside the three gets the modify list.
TStrings* TIBUpdateSQL::GetSQL(TUpdateKind UpdateKind) const {
    switch (UpdateKind) {
    case ukModify:
        return modifySQL.get();
    case ukInsert:
        return insertSQL.get();
    case ukDelete:
        return deleteSQL.get();
    }
    return modifySQL.get();
}

// The lines are joined on the first request and reused until the list's OnChange clears them.
QString TIBUpdateSQL::GetSQLText(TUpdateKind UpdateKind) const {
    const int kind = UpdateKind == ukInsert ? 1 : UpdateKind == ukDelete ? 2 : 0;
    if (!textsKnown[kind]) {
        texts[kind] = GetSQL(UpdateKind)->GetText();
        textsKnown[kind] = true;
    }
    return texts[kind];
}
