// What every text field shares: the keys of the clipboard and of undo become the messages of
// those commands, and a right click shows the usual menu of a text field, whose entries send the
// same messages. A data-aware field starts its edit on them as it does on typing.
#include "Clipbrd.h"
#include "Menus.h"
#include "StdCtrlsInternal.h"

#include <QLineEdit>

namespace stdctrls {

UINT EditCommandOfKey(WORD Key, TShiftState Shift) {
    // Any Alt combination maps to nothing, and so does Ctrl+Shift.
    const bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
    if (Shift.Contains(ssAlt)) return 0;
    if (ctrl && !shift) {
        switch (Key) {
        case 'Z':
            return WM_UNDO;
        case 'X':
            return WM_CUT;
        case 'C':
        // Ctrl+Insert copies, as Ctrl+C does.
        case VK_INSERT:
            return WM_COPY;
        case 'V':
            return WM_PASTE;
        case 'A':
            // Select-all is sent as EM_SETSEL, and PerformEditCommand supplies the whole range.
            return EM_SETSEL;
        default:
            return 0;
        }
    }
    if (shift && !ctrl) {
        // Shift+Delete cuts and Shift+Insert pastes.
        if (Key == VK_DELETE) return WM_CUT;
        if (Key == VK_INSERT) return WM_PASTE;
    }
    return 0;
}

void PerformEditCommand(TWinControl* Control, UINT Command) {
    if (Command == EM_SETSEL)
        Control->Perform(EM_SETSEL, 0, -1);
    else
        Control->Perform(Command, 0, 0);
}

TEditMenuState EditMenuState(TWinControl* Control, bool CanModify, bool Secret) {
    TEditMenuState s;
    // The selection comes back packed, with the start in the low word and the end in the high
    // word.
    const LRESULT sel = Control->Perform(EM_GETSEL, 0, 0);
    const int start = LOWORD(sel), end = HIWORD(sel);
    const int length = int(Control->GetTextBuf().size());
    s.CanModify = CanModify;
    s.CanUndo = CanModify && Control->Perform(EM_CANUNDO, 0, 0) != 0;
    s.HasSelection = end > start;
    s.CanCopy = s.HasSelection && !Secret;
    // Select-all stays off for empty text or when everything is already selected. For example,
    // length 5 with a selection of 0 to 5 gives false.
    s.CanSelectAll = length > 0 && !(start == 0 && end >= length);
    return s;
}

QString SingleLine(const QString& Text) {
    QString t = Text;
    // Trailing breaks are dropped first. CRLF is replaced before lone CR and LF, so each break
    // becomes one space: "a\r\nb\n" gives "a b".
    while (t.endsWith(u'\n') || t.endsWith(u'\r'))
        t.chop(1);
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    t.replace(u'\n', u' ');
    t.replace(u'\r', u' ');
    return t;
}

void PopupEditMenu(TWinControl* Control, LPARAM Where, const TEditMenuState& State) {
    TPoint at = SmallPointToPoint(Where);
    // (-1, -1) means the menu was opened from the keyboard.
    if (at.X == -1 && at.Y == -1) {
        // from the keyboard: under the field's left end
        at = Control->ClientToScreen(TPoint{0, Control->GetHeight()});
    }
    // Paste is offered only when the field can change and the clipboard holds some text.
    const bool canPaste = State.CanModify && !Clipboard()->GetAsText().isEmpty();
    TPopupMenu menu(nullptr);
    struct TEntry {
        const char* Name;
        const char* Caption;
        TShortCut Keys;
        bool Enabled;
        UINT Command;
    };
    // Entries with no Name become separator lines.
    const TEntry entries[] = {
        {"EditUndo", "Скасувати", ShortCut('Z', TShiftState{ssCtrl}), State.CanUndo, WM_UNDO},
        {nullptr, nullptr, scNone, false, 0},
        {"EditCut", "Вирізати", ShortCut('X', TShiftState{ssCtrl}),
         State.CanModify && State.CanCopy, WM_CUT},
        {"EditCopy", "Копіювати", ShortCut('C', TShiftState{ssCtrl}), State.CanCopy, WM_COPY},
        {"EditPaste", "Вставити", ShortCut('V', TShiftState{ssCtrl}), canPaste, WM_PASTE},
        {"EditDelete", "Видалити", ShortCut(VK_DELETE, TShiftState{}),
         State.CanModify && State.HasSelection, WM_CLEAR},
        {nullptr, nullptr, scNone, false, 0},
        {"EditSelectAll", "Виділити все", ShortCut('A', TShiftState{ssCtrl}), State.CanSelectAll,
         EM_SETSEL},
    };
    // Lets a menu item skip its command if the widget is destroyed before the item runs.
    QPointer<QObject> alive(Control->GetHandle());
    for (const TEntry& e : entries) {
        if (!e.Name) {
            menu.GetItems()->Add(NewLine(&menu));
            continue;
        }
        TMenuItem* item = NewItem(
            &menu, QString::fromUtf8(e.Caption), e.Keys,
            [Control, alive, command = e.Command](TObject*) {
                if (alive) PerformEditCommand(Control, command);
            },
            e.Enabled);
        item->SetName(QString::fromLatin1(e.Name));
        menu.GetItems()->Add(item);
    }
    menu.SetPopupComponent(Control);
    menu.Popup(at.X, at.Y);
}

} // namespace stdctrls
