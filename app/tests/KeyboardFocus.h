// Where the keyboard is, as a user sees it: in a grid while its cell editor has the focus, in a
// radio group while one of its buttons has it.
#pragma once

#include "ExtCtrls.h"
#include "Grids.h"

inline TWinControl* KeyboardIn() {
    TWinControl* c = FindControl(GetFocus());
    if (c && c->GetParent() &&
        (dynamic_cast<TInplaceEdit*>(c) || dynamic_cast<TCustomRadioGroup*>(c->GetParent())))
        c = c->GetParent();
    return c;
}
