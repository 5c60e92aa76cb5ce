// The grid's keyboard: navigation, record and cell ranges, insert, append and delete, the
// clipboard keys, the character path that chooses between the editor, the incremental search and
// stepping a check box, and the incremental search itself.
#include "DBGridEh.h"
#include "DBGridEhInternal.h"

#include "Clipbrd.h"
#include "Dialogs.h"
#include "ScopeGuard.h"

namespace {

// Timer id on the grid's window handle, distinct from the auto-scroll timer (1).
constexpr uintptr_t kIncSearchTimerEh = 2;
// A search started by typing ends after this many milliseconds without a keystroke.
constexpr int TypedSearchTimeout = 1500;

bool isKind(TColumnEh* Column, TColumnKindEh A, TColumnKindEh B) {
    // A missing column is of neither kind.
    if (!Column) return false;
    TColumnKindEh k = Column->GetColumnType();
    return k == A || k == B;
}

} // namespace

// ---- helpers of KeyDown -------------------------------------------------------------------------

void TCustomDBGridEh::ClearSelection() {
    // Record bookmarks are dropped only with both multi-select and the clear-selection option.
    if (dbOptions.Contains(dgMultiSelect) && optionsEh.Contains(dghClearSelection))
        bookmarks->Clear();
    // The range under way ends in every case, so the next Shift move starts a new anchor.
    selecting = false;
    // Record-bookmark selections are left to the bookmark clearing above; this clears rectangle,
    // column and whole selections.
    if (optionsEh.Contains(dghClearSelection) && selection->GetSelectionType() != gskNone &&
        selection->GetSelectionType() != gskRecordBookmarks) {
        selection->Clear();
        Invalidate();
    }
}

void TCustomDBGridEh::MoveByWithSelection(bool Select, int Distance, bool RecordMode, bool ToEnd) {
    TDataSet* ds = dataLink->GetDataSet();
    if (!ds) return;
    auto move = [&] {
        // ToEnd ignores the size of Distance; its sign alone picks Last (1) or First (anything
        // else).
        if (ToEnd) {
            if (Distance == 1)
                ds->Last();
            else
                ds->First();
        } else {
            ds->MoveBy(Distance);
        }
    };
    // Cell mode: a Shift move stretches a rectangle from the current cell, and a plain move just
    // moves the record.
    if (!RecordMode && !dbOptions.Contains(dgRowSelect)) {
        if (Select) {
            TUpdateBracket<TCustomDBGridEh> update(*this);
            // With no rectangle yet, one is anchored at the cell the move starts from.
            if (selection->GetSelectionType() != gskRectangle) {
                selection->GetRect()->Clear();
                selection->GetRect()->Select(GetSelectedIndex(), ds->GetBookmark(), false);
            }
            move();
            selection->GetRect()->Select(GetSelectedIndex(), ds->GetBookmark(), true);
            update.End();
        } else {
            ds->MoveBy(Distance);
        }
        // A caller holding its own update lock does the repaint itself.
        if (updateLock == 0) Update();
        return;
    }
    TUpdateBracket<TCustomDBGridEh> update(*this);
    const int step = Distance > 0 ? 1 : -1;
    // Records are stepped one at a time so each record crossed is marked. With ToEnd, Distance is
    // never reduced, and only the break at the dataset's end stops the loop.
    while (Distance != 0) {
        bool extend = false;
        if (dbOptions.Contains(dgMultiSelect) && dataLink->GetActive()) {
            if (!Select) {
                ClearSelection();
            } else if (selecting) {
                // side is the sign of the current record against the anchor. For example, moving
                // down (step 1) while above the anchor gives -1, which means moving back toward
                // the anchor.
                const int side = ds->CompareBookmarks(ds->GetBookmark(), selectionAnchor);
                // moving back toward the anchor unselects what the range had taken
                if (side == -step)
                    bookmarks->SetCurrentRowSelected(toggleMode ? anchorWasSelected : false);
                else
                    extend = true;
            } else {
                // First step of a range: the anchor is kept with its old state. Toggle mode flips
                // that state, and otherwise the anchor is set selected.
                selectionAnchor = ds->GetBookmark();
                anchorWasSelected = bookmarks->GetCurrentRowSelected();
                bookmarks->SetCurrentRowSelected(toggleMode ? !anchorWasSelected : true);
                selecting = true;
                extend = true;
            }
        }
        // MoveBy returns 0 at either end, which ends the loop even with distance left.
        if (ds->MoveBy(step) == 0) break;
        // The record just reached joins the range with the same state given to the anchor.
        if (Select && extend && dbOptions.Contains(dgMultiSelect))
            bookmarks->SetCurrentRowSelected(toggleMode ? !anchorWasSelected : true);
        if (!ToEnd) Distance -= step;
    }
    update.End();
    if (updateLock == 0) Update();
}

void TCustomDBGridEh::NextRow(bool Select) {
    TDataSet* ds = dataLink->GetDataSet();
    if (!ds) return;
    // An inserted record nobody has typed into is dropped rather than left behind. At Eof, Down
    // keeps the blank appended row and does nothing.
    if (ds->GetState() == dsInsert && !ds->GetModified() && !dataLink->GetModified()) {
        if (ds->Eof()) return;
        ds->Cancel();
    } else {
        // keyShiftHeld is set only during KeyDown. Without Shift the move is a plain record move
        // and no selection is taken.
        if (keyShiftHeld)
            MoveByWithSelection(Select, 1, false, false);
        else
            MoveByWithSelection(false, 1, true, false);
    }
    // Moving down past the last record appends a new one, but only where editing and appending are
    // both allowed.
    if (ds->Eof() && ds->CanModify() && !readOnly && dbOptions.Contains(dgEditing) &&
        allowedOperations.Contains(alopAppendEh))
        ds->Append();
}

void TCustomDBGridEh::PriorRow(bool Select) {
    TDataSet* ds = dataLink->GetDataSet();
    if (!ds) return;
    // Up from an untouched appended row only cancels it; the cancel itself brings back the prior
    // record.
    if (ds->GetState() == dsInsert && !ds->GetModified() && !dataLink->GetModified() && ds->Eof()) {
        ds->Cancel();
        return;
    }
    if (keyShiftHeld)
        MoveByWithSelection(Select, -1, false, false);
    else
        MoveByWithSelection(false, -1, true, false);
}

void TCustomDBGridEh::TabToColumn(bool Forward) {
    const int c0 = GetCol();
    int c = c0;
    TUpdateBracket<TCustomDBGridEh> update(*this);
    // The guard allows colCount+1 steps, so a grid with no tab stop at all still ends the loop.
    for (int guard = 0; guard <= colCount; ++guard) {
        c += Forward ? 1 : -1;
        // Tabbing past the last column wraps to the first data column of the next row, and past
        // the first goes to the last column of the prior row.
        if (c >= colCount) {
            NextRow(false);
            c = indicatorOffset;
        } else if (c < indicatorOffset) {
            PriorRow(false);
            c = colCount - 1;
        }
        // Coming back round to the starting column means no other column takes a tab stop.
        if (c == c0) break;
        if (GetTabStops(c) && GetColWidths(c) >= 0) {
            SelectColumnByIndex(c, 0, false);
            break;
        }
    }
    update.End();
}

bool TCustomDBGridEh::lastTabStop(bool Forward) {
    const int step = Forward ? 1 : -1;
    // The search looks only at columns further in the direction within this row; no wrap is
    // considered.
    for (int c = GetCol() + step; c >= indicatorOffset && c < colCount; c += step)
        if (GetTabStops(c) && GetColWidths(c) >= 0) return false;
    return true;
}

bool TCustomDBGridEh::cellsTyped() {
    // Typing into cells needs an active, writable link and editing, and row-select mode excludes
    // it.
    return !readOnly && dataLink->GetActive() && !dataLink->GetReadOnly() &&
           dbOptions.Contains(dgEditing) && !dbOptions.Contains(dgRowSelect);
}

bool TCustomDBGridEh::cellTakesTyping() {
    // A running search takes every keystroke, and the current column must accept edits.
    return cellsTyped() && !incSearchActive && ColumnEditable(GetSelectedIndex());
}

bool TCustomDBGridEh::pastesIntoCell() {
    // Pasting goes into the cell only when the grid's own paste action is off and nothing is
    // selected.
    return !editActions.Contains(geaPasteEh) && selection->GetSelectionType() == gskNone &&
           cellTakesTyping();
}

void TCustomDBGridEh::editCell(UINT Command) {
    ClearSelection();
    // If the editor does not open (for a column kind it is never shown on), the command is
    // dropped.
    SetEditorMode(true);
    if (!inplaceEdit || !inplaceEdit->GetVisible()) return;
    // EM_SETSEL selects the editor's whole text directly; other commands are sent to the editor as
    // messages.
    if (Command == EM_SETSEL)
        inplaceEdit->SelectAll();
    else
        inplaceEdit->Perform(Command, 0, 0);
}

bool TCustomDBGridEh::ConfirmDelete() {
    const QString question = bookmarks->Count() < 2
                                 ? QStringLiteral("Delete record?")
                                 : QStringLiteral("Delete all selected records?");
    // Without the confirm option the delete goes ahead unasked. With it, any answer but Cancel
    // counts as yes.
    if (!dbOptions.Contains(dgConfirmDelete)) return true;
    return MessageDlg(question, mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}, 0) != mrCancel;
}

// ---- KeyDown ------------------------------------------------------------------------------------

void TCustomDBGridEh::KeyDown(WORD& Key, TShiftState Shift) {
    // Ctrl, or the clear-selection option being off, makes range moves flip record states rather
    // than set them.
    toggleMode = Shift.Contains(ssCtrl) || !optionsEh.Contains(dghClearSelection);
    // The user handler runs first; setting Key to 0 stops all further handling here.
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
    // a grid with nothing to show is no trap for Tab either
    if (Key == VK_TAB && !dataLink->GetActive() && !Shift.Contains(ssAlt)) {
        tabOut(!Shift.Contains(ssShift), Shift.Contains(ssCtrl));
        Key = 0;
        return;
    }
    if (Key == 0 || !dataLink->GetActive() || !CanGridAcceptKey(Key, Shift)) return;
    TDataSet* ds = dataLink->GetDataSet();
    const bool ctrl = Shift.Contains(ssCtrl);
    const bool shift = Shift.Contains(ssShift);
    const bool alt = Shift.Contains(ssAlt);
    const bool plain = !ctrl && !shift && !alt;
    const WORD key = Key;
    // The flag holds for this call only; the destructor clears it on every exit, exceptions
    // included.
    keyShiftHeld = shift;
    struct TShiftReset {
        bool& Held;
        ~TShiftReset() { Held = false; }
    } shiftReset{keyShiftHeld};

    // the search keys
    if (ctrl && !shift && key == 'F' && optionsEh.Contains(dghIncSearch)) {
        // Ctrl+F opens an empty search with timeout -1, which starts no timer, so it stays open
        // until ended.
        DoIncSearch(QString(), -1, 0);
    } else if (incSearchActive) {
        // These search keys do not return. Enter, Escape and F2 also get their normal handling
        // below once the search is stopped.
        if (plain && (key == VK_RETURN || key == VK_ESCAPE || key == VK_F2)) {
            StopIncSearch();
        } else if (plain && key == VK_BACK) {
            // Backspace drops the last searched character and restarts the timeout.
            incSearchText.chop(1);
            InvalidateRow(GetRow());
            startIncSearchTimer();
        } else if (ctrl && key == VK_RETURN) {
            // Ctrl+Enter finds the next match, and Ctrl+Shift+Enter the previous one.
            DoIncSearch(QString(), incSearchTimeout, shift ? 2 : 1);
        }
    }

    const bool multiShift = shift && dbOptions.Contains(dgMultiSelect);
    const int pageRows = VisibleDataRowCount();
    // With one data column or whole-row selection, Home and End go to the first and last records
    // instead of columns.
    const bool oneColumn = colCount - indicatorOffset <= 1 || dbOptions.Contains(dgRowSelect);
    bool plainDelete = false;
    if (!ctrl) {
        switch (key) {
        case VK_LEFT:
        case VK_RIGHT: {
            const int dir = key == VK_LEFT ? -1 : 1;
            // In row-select mode Left and Right only scroll the view a column, clamped at both
            // ends.
            if (dbOptions.Contains(dgRowSelect)) {
                TGridDrawInfo di;
                CalcDrawInfo(di);
                if (dir < 0 && GetLeftCol() > fixedCols)
                    SetLeftCol(GetLeftCol() - 1);
                else if (dir > 0 && di.Horz.LastFullVisibleCell < colCount - 1)
                    SetLeftCol(GetLeftCol() + 1);
            } else if (multiShift) {
                SelectColumnByIndex(GetCol() + dir, dir, true);
            } else {
                ClearSelection();
                SelectColumnByIndex(GetCol() + dir, dir, false);
            }
            break;
        }
        case VK_UP:
            PriorRow(true);
            break;
        case VK_DOWN:
            NextRow(true);
            break;
        case VK_PRIOR:
        case VK_NEXT: {
            // A page is the number of data rows visible now.
            const int d = key == VK_PRIOR ? -pageRows : pageRows;
            if (multiShift) {
                MoveByWithSelection(true, d, false, false);
            } else {
                ClearSelection();
                ds->MoveBy(d);
            }
            break;
        }
        case VK_HOME:
        case VK_END: {
            const bool home = key == VK_HOME;
            if (oneColumn) {
                if (multiShift) {
                    MoveByWithSelection(true, home ? -1 : 1, false, true);
                } else {
                    ClearSelection();
                    if (home)
                        ds->First();
                    else
                        ds->Last();
                }
            } else {
                SelectColumnByIndex(home ? indicatorOffset : colCount - 1, home ? 1 : -1,
                                    multiShift);
            }
            break;
        }
        case VK_TAB:
            // from the last column (the first, going back) the keyboard goes on to the next
            // control of the window; a list whose cells are never typed into is one stop, the
            // arrows moving within it
            if (!alt) {
                // Tab leaves the grid from the last tab stop, or at once when cells are never
                // typed into.
                if (lastTabStop(!shift) || !cellsTyped())
                    tabOut(!shift, false);
                else
                    TabToColumn(!shift);
            }
            break;
        case VK_RETURN:
            if (optionsEh.Contains(dghEnterAsTab)) TabToColumn(!shift);
            break;
        case VK_ESCAPE:
            // Reset on the link comes before the selection is dropped and the editor hidden.
            dataLink->Reset();
            ClearSelection();
            if (!dbOptions.Contains(dgAlwaysShowEditor)) HideEditor();
            break;
        case VK_INSERT:
            if (!shift) {
                // Insert prefers inserting at the current record and falls back to appending when
                // only that is allowed.
                if (ds->CanModify() && !readOnly && dbOptions.Contains(dgEditing)) {
                    ClearSelection();
                    if (allowedOperations.Contains(alopInsertEh))
                        ds->Insert();
                    else if (allowedOperations.Contains(alopAppendEh))
                        ds->Append();
                }
            } else if (incSearchActive) {
                // Shift+Insert during a search adds the clipboard text to the search instead of
                // pasting it.
                DoIncSearch(Clipboard()->GetAsText(), incSearchTimeout, 0);
            } else if (pastesIntoCell()) {
                editCell(WM_PASTE);
            } else {
                PerformEditAction(geaPasteEh);
            }
            break;
        case VK_DELETE:
            if (shift)
                PerformEditAction(geaCutEh);
            else
                plainDelete = !alt;
            break;
        case VK_F2:
            SetEditorMode(true);
            break;
        default:
            break;
        }
    } else {
        // Ctrl moves without Shift give up the selection before moving.
        if (!shift && (key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT ||
                       key == VK_HOME || key == VK_END))
            ClearSelection();
        const bool multi = shift && dbOptions.Contains(dgMultiSelect);
        switch (key) {
        case VK_UP:
        case VK_PRIOR:
        case VK_DOWN:
        case VK_NEXT: {
            const bool up = key == VK_UP || key == VK_PRIOR;
            // These reach the first or last visible record. For example, with 20 visible and
            // active 5, Up gives -5 and Down gives +14.
            const int d = up ? -dataLink->GetActiveRecord()
                             : dataLink->GetRecordCount() - dataLink->GetActiveRecord() - 1;
            if (multi)
                MoveByWithSelection(true, d, false, false);
            else
                ds->MoveBy(d);
            break;
        }
        case VK_HOME:
        case VK_END:
            if (multi) {
                MoveByWithSelection(true, key == VK_HOME ? -1 : 1, false, true);
            } else if (key == VK_HOME) {
                ds->First();
            } else {
                ds->Last();
            }
            break;
        case VK_LEFT:
            SelectColumnByIndex(indicatorOffset, 1, false);
            break;
        case VK_RIGHT:
            SelectColumnByIndex(colCount - 1, -1, false);
            break;
        case VK_INSERT:
        case 'C':
            PerformEditAction(geaCopyEh);
            break;
        case 'V':
            if (incSearchActive)
                DoIncSearch(Clipboard()->GetAsText(), incSearchTimeout, 0);
            else if (pastesIntoCell())
                editCell(WM_PASTE);
            else
                PerformEditAction(geaPasteEh);
            break;
        case 'X':
            PerformEditAction(geaCutEh);
            break;
        case 'A':
            // in a cell that takes typing its text is what is selected first (Ctrl+A again, the
            // text selected whole, selects the rows); elsewhere the rows
            if (cellTakesTyping() && !(GetEditorMode() && inplaceEdit && inplaceEdit->GetVisible()))
                editCell(EM_SETSEL);
            else if (PerformEditAction(geaSelectAllEh) && GetEditorMode())
                HideEditor();
            break;
        case VK_TAB:
            // Ctrl+Tab leaves the grid wherever it stands
            if (!alt) tabOut(!shift, true);
            break;
        case VK_DELETE:
            // Cell and column selections go through the delete action. Otherwise the current
            // record, or every bookmarked record, is deleted after confirmation.
            if (editActions.Contains(geaDeleteEh) && selection->GetSelectionType() != gskNone &&
                selection->GetSelectionType() != gskRecordBookmarks) {
                PerformEditAction(geaDeleteEh);
            } else if (!readOnly && !ds->IsEmpty() && ds->CanModify() &&
                       allowedOperations.Contains(alopDeleteEh) && ConfirmDelete()) {
                if (bookmarks->Count() == 0)
                    ds->Delete();
                else
                    bookmarks->Delete();
            }
            break;
        default:
            break;
        }
    }

    // a plain Delete clears a check box or an image value of the current record only
    if (plainDelete && !dbOptions.Contains(dgRowSelect)) {
        TColumnEh* c = ColumnAt(GetSelectedIndex());
        if (isKind(c, ctkKeyImageList, ctkCheckboxes) && c->GetField() &&
            !c->GetField()->GetRequired() && c->CanModify(true))
            c->GetField()->Clear();
    }
    // Every key that reaches this point is consumed, and the inherited KeyDown is never called.
    Key = 0;
}

// ---- characters ---------------------------------------------------------------------------------

void TCustomDBGridEh::KeyPress(QChar& Key) {
    // With Enter acting as Tab, the Enter character becomes a Tab character before anything else
    // sees it.
    if (optionsEh.Contains(dghEnterAsTab) && Key == QChar(13)) Key = QChar(9);
    if (Key == QChar(13) && !dbOptions.Contains(dgAlwaysShowEditor)) {
        // an edit that cannot be written back keeps the editor open with its text
        if (GetEditorMode()) UpdateText();
        // Enter posts the record's pending changes through the link.
        dataLink->UpdateData();
    } else if (Key.unicode() >= 32) {
        const bool editorShown = inplaceEdit && inplaceEdit->GetVisible();
        // A running search takes every printable character, which never reaches the editor.
        if (incSearchActive) {
            typedSearch(Key, incSearchTimeout);
            Key = QChar();
        } else if ((optionsEh.Contains(dghIncSearch) && !ColumnEditable(GetSelectedIndex())) ||
                   (optionsEh.Contains(dghPreferIncSearch) &&
                    !dbOptions.Contains(dgAlwaysShowEditor) && !editorShown)) {
            // A search started by typing gets the fixed timeout, not the stored one.
            typedSearch(Key, TypedSearchTimeout);
            Key = QChar();
        }
    }
    // A character taken by the search is not passed on.
    if (!Key.isNull()) TCustomGrid::KeyPress(Key);
}

bool TCustomDBGridEh::CanEditShow() {
    if (layoutLock > 0 || !TCustomGrid::CanEditShow()) return false;
    TColumnEh* c = ColumnAt(GetSelectedIndex());
    const TGridSelectionKindEh sel = selection->GetSelectionType();
    // Image and check-box columns, selections under the clear-selection option, and a running
    // search keep the editor closed. An editor already shown is hidden.
    if (isKind(c, ctkKeyImageList, ctkCheckboxes) ||
        (sel != gskNone && optionsEh.Contains(dghClearSelection)) || incSearchActive) {
        if (inplaceEdit && inplaceEdit->GetVisible()) inplaceEdit->Hide();
        return false;
    }
    return true;
}

// The character message: a space steps a check box, typing searches where the column is not
// edited, and otherwise the editor opens with the character (Cyrillic and input-method text
// alike).
void TCustomDBGridEh::charMessage(TMessage& Message) {
    QChar ch(char16_t(TWMKey(Message).CharCode()));
    TColumnEh* c = ColumnAt(GetSelectedIndex());
    const bool editorShown = inplaceEdit && inplaceEdit->GetVisible();
    // Space on a check-box or image column steps its value unless the handlers turn it into
    // something else; Shift steps backwards.
    if (isKind(c, ctkKeyImageList, ctkCheckboxes) && ch == QChar(' ') &&
        !dbOptions.Contains(dgRowSelect)) {
        if (OnKeyPress) OnKeyPress(this, ch);
        if (ch == QChar(' ')) KeyPress(ch);
        if (ch == QChar(' ') && dataLink->GetActive())
            c->StepFieldValue(GetKeyState(VK_SHIFT) < 0 ? -1.0 : 1.0);
        // Returning without dispatching keeps the editor from opening on the space.
        return;
    }
    // a character typed over rows or cells selected goes into the current cell, the selection
    // given up, as it would without it: no key typed is swallowed
    if (ch.unicode() >= 32 && selection->GetSelectionType() != gskNone &&
        optionsEh.Contains(dghClearSelection) && cellTakesTyping())
        ClearSelection();
    // The same test KeyPress makes, so a character routed here to the search is taken by it there.
    const bool search = incSearchActive ||
                        (optionsEh.Contains(dghIncSearch) && !ColumnEditable(GetSelectedIndex())) ||
                        (optionsEh.Contains(dghPreferIncSearch) &&
                         !dbOptions.Contains(dgAlwaysShowEditor) && !editorShown);
    if (search && ch.unicode() >= 32) {
        if (OnKeyPress) OnKeyPress(this, ch);
        if (!ch.isNull()) KeyPress(ch);
        return;
    }
    // Everything else gets the default handling, which opens the editor with the character.
    TCustomGrid::Dispatch(Message);
}

// ---- incremental search -------------------------------------------------------------------------

void TCustomDBGridEh::startIncSearchTimer() {
    // Each keystroke restarts the countdown from the full timeout. A timeout of -1 leaves the
    // search without a timer.
    stopIncSearchTimer();
    if (incSearchTimeout > -1 && HandleAllocated()) {
        SetTimer(handle, kIncSearchTimerEh, UINT(incSearchTimeout));
        incSearchTimerOn = true;
    }
}

void TCustomDBGridEh::stopIncSearchTimer() {
    // KillTimer runs only for a started timer; the flag is cleared in every case.
    if (incSearchTimerOn && HandleAllocated()) KillTimer(handle, kIncSearchTimerEh);
    incSearchTimerOn = false;
}

void TCustomDBGridEh::DoIncSearch(const QString& Text, int Timeout, int Direction) {
    if (!dataLink->GetActive()) return;
    TDataSet* ds = dataLink->GetDataSet();
    // The new text is tried joined to what has already been found.
    QString candidate = incSearchText + Text;
    bool found = false;
    TColumnEh* c = ColumnAt(GetSelectedIndex());
    auto matches = [&] {
        const QString t = c->GetDisplayText();
        // as every typed search compares: either case, an apostrophe in any of its forms
        if (!StartsWithTyped(t, candidate)) return false;
        // On a match the candidate takes the cell's own characters, so the stored text follows the
        // data's spelling.
        candidate = t.left(candidate.size());
        return true;
    };
    // With nothing to look for, or no current column, the search still becomes active; this is how
    // Ctrl+F opens it.
    if (!candidate.isEmpty() && c) {
        // Direction 0 keeps the current record if it already matches. Otherwise it scans from the
        // first record, direction 1 scans forward from the next, and direction 2 scans backward
        // from the prior.
        if (Direction == 0 && matches()) {
            found = true;
        } else {
            ds->DisableControls();
            try {
                const TBookmark start = ds->GetBookmark();
                if (Direction == 0)
                    ds->First();
                else if (Direction == 1)
                    ds->Next();
                else
                    ds->Prior();
                while (Direction == 2 ? !ds->Bof() : !ds->Eof()) {
                    if (matches()) {
                        found = true;
                        break;
                    }
                    if (Direction == 2)
                        ds->Prior();
                    else
                        ds->Next();
                }
                // With no match the dataset goes back to where the search began.
                if (!found) ds->GotoBookmark(start);
            } catch (...) {
                // The flag is set only while controls are re-enabled, on both the normal and the
                // failing path.
                incSearchMoving = true;
                ds->EnableControls();
                incSearchMoving = false;
                throw;
            }
            incSearchMoving = true;
            TScopeGuard reset([this] { incSearchMoving = false; });
            ds->EnableControls();
            reset.End();
        }
    }
    HideEditor();
    incSearchActive = true;
    // An unmatched character is dropped. For example, with "ab" found and "x" typed and no "abx"
    // present, the text stays "ab".
    if (found) incSearchText = candidate;
    InvalidateRow(GetRow());
    // The timeout is stored before the timer starts, so the timer uses the new value.
    incSearchTimeout = Timeout;
    startIncSearchTimer();
}

void TCustomDBGridEh::typedSearch(QChar Key, int Timeout) {
    // A move of the list may ask about an edit pending first; the letters typed on while the
    // question is up are the search's, and go on once the answer lets the list move (Cancel
    // keeps the edit and drops them).
    TTypeAhead typedOn;
    DoIncSearch(QString(Key), Timeout, 0);
    // Once the search has ended, the remaining collected characters are ignored.
    for (QChar c : typedOn.Take())
        if (incSearchActive) DoIncSearch(QString(c), incSearchTimeout, 0);
}

void TCustomDBGridEh::StopIncSearch() {
    stopIncSearchTimer();
    const bool was = incSearchActive;
    incSearchActive = false;
    incSearchText.clear();
    // The row is repainted and the editor brought back only if a search was actually running.
    if (was) InvalidateRow(GetRow());
    if (was && dbOptions.Contains(dgAlwaysShowEditor)) ShowEditor();
}
