// Helpers shared by the sources of the standard controls (not part of the interface).
#pragma once

#include "StdCtrls.h"
#include "UiInternal.h"

namespace stdctrls {

// Sends a notification through the control's window procedure (hooks see it).
inline void notify(TWinControl* C, WORD Code) {
    if (C->HandleAllocated())
        if (TWndBridge* b = BridgeOf(C->GetHandle())) {
            b->send(CN_COMMAND, MAKEWPARAM(0, Code), 0);
            return;
        }
    C->Perform(CN_COMMAND, MAKEWPARAM(0, Code), 0);
}

// Sends a message through the control's window procedure as input does (hooks see it).
inline void sendToWindow(TWinControl* C, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (C->HandleAllocated())
        if (TWndBridge* b = BridgeOf(C->GetHandle())) {
            b->send(Msg, WParam, LParam);
            return;
        }
    C->Perform(Msg, WParam, LParam);
}

// Runs code called from a Qt signal: exceptions go to the application.
template <typename F> inline void guarded(TObject* Sender, F&& f) {
    try {
        f();
    } catch (...) {
        HandleCurrentException(Sender);
    }
}

inline void inflateRect(TRect& R, int DX, int DY) {
    R.Left -= DX;
    R.Top -= DY;
    R.Right += DX;
    R.Bottom += DY;
}

inline void offsetRect(TRect& R, int DX, int DY) {
    R.Left += DX;
    R.Right += DX;
    R.Top += DY;
    R.Bottom += DY;
}

// The command a key gives a text field: WM_UNDO, WM_CUT, WM_COPY, WM_PASTE, or EM_SETSEL for
// selecting the whole text (Ctrl+A); 0 for other keys. Keys go by their place on the keyboard,
// so the Ukrainian layout gives the same commands.
UINT EditCommandOfKey(WORD Key, TShiftState Shift);
// Sends the command to the field (EM_SETSEL selects the whole text).
void PerformEditCommand(TWinControl* Control, UINT Command);

// What the menu of a text field offers.
struct TEditMenuState {
    bool CanModify = false;    // the text may be changed
    bool CanUndo = false;      // there is something to undo
    bool HasSelection = false; // some text is selected
    bool CanCopy = false;      // the selection may be copied (not in a password field)
    bool CanSelectAll = false; // there is text not selected
};
// The state of a field that answers EM_GETSEL and EM_CANUNDO.
TEditMenuState EditMenuState(TWinControl* Control, bool CanModify, bool Secret);
// Shows the usual menu of a text field at Where (screen co-ordinates of WM_CONTEXTMENU; -1, -1
// from the keyboard): Скасувати, Вирізати, Копіювати, Вставити, Видалити, Виділити все. The
// chosen entry sends its command to the field.
void PopupEditMenu(TWinControl* Control, LPARAM Where, const TEditMenuState& State);
// Text pasted into a one-line field: its line breaks become blanks, trailing ones go.
QString SingleLine(const QString& Text);

inline QChar applyCase(QChar C, TEditCharCase Case) {
    if (Case == ecUpperCase) return C.toUpper();
    if (Case == ecLowerCase) return C.toLower();
    return C;
}

} // namespace stdctrls
