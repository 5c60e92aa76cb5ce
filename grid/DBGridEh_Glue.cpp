// What the grid's main parts lean on: the standard edit actions and their permissions, the
// position kept around bulk work, auto-scrolling while the mouse drags beyond the data cells,
// the sort-marking notification held until Ctrl comes up, and the titles repainted as the
// leftmost column changes.
#include "Clipbrd.h"
#include "DBGridEhImpExp.h"
#include "DBGridEhInternal.h"
#include "StdActns.h"

#include <algorithm>

namespace {

// Timer id on the grid's window handle, kept apart from the incremental search timer (2) so that
// starting or killing one never touches the other.
constexpr uintptr_t kScrollTimerEh = 1;

// Rows an auto-scroll step moves for a distance beyond the data cells: one per 6 pixels, 8 at
// the most from 54 pixels on.
int rowsFor(int Distance) {
    // Below 6 pixels this gives 0 rows, so the timer keeps running but no record moves. For
    // example, 20 px gives 3 rows, and from 48 px on it already gives 8.
    const int n = Distance / 6;
    return n >= 9 ? 8 : n;
}

} // namespace

// ---- edit actions -------------------------------------------------------------------------------

bool TCustomDBGridEh::CanCopy() {
    // The current cell alone is not something to copy; a selection of some kind must exist.
    return dataLink->GetActive() && selection->GetSelectionType() != gskNone;
}

bool TCustomDBGridEh::CanPaste() {
    if (!dataLink->GetActive() || readOnly) return false;
    TDataSet* ds = dataLink->GetDataSet();
    if (!ds->CanModify()) return false;
    if (!Clipboard()->HasFormat(CF_VCLDBIF()) && !Clipboard()->HasFormat(CF_TEXT)) return false;
    // A record being inserted takes a paste even without the update permission; otherwise updating
    // must be allowed.
    return ds->GetState() == dsInsert || allowedOperations.Contains(alopUpdateEh);
}

bool TCustomDBGridEh::CanCut() {
    // Cut removes what it copies, so the delete rules for the current selection kind decide it as
    // well.
    return CanCopy() && CanDelete();
}

bool TCustomDBGridEh::CanSelectAll() {
    return dataLink->GetActive() && !dataLink->GetDataSet()->IsEmpty();
}

bool TCustomDBGridEh::CanDelete() {
    if (!dataLink->GetActive() || readOnly) return false;
    TDataSet* ds = dataLink->GetDataSet();
    if (ds->IsEmpty() || !ds->CanModify()) return false;
    // Whole-record selections need the delete permission. Rectangle and column selections change
    // values in kept records, so they need the update permission instead.
    switch (selection->GetSelectionType()) {
    case gskRecordBookmarks:
    case gskAll:
        return allowedOperations.Contains(alopDeleteEh);
    case gskRectangle:
    case gskColumns:
        return allowedOperations.Contains(alopUpdateEh);
    case gskNone:
        break;
    }
    return false;
}

// The standard edit actions: each one the grid's EditActions allow, while the grid has the focus.
namespace {

// One row of the edit-action table: the action-class test, the member of the allowed set, the
// permission test, and the work itself.
struct TGridEditAction {
    bool (*Matches)(TBasicAction*);
    TDBGridEhEditAction Member;
    bool (TCustomDBGridEh::*Test)();
    void (*Perform)(TCustomDBGridEh*);
};

template <class A> bool isAction(TBasicAction* Action) {
    return dynamic_cast<A*>(Action) != nullptr;
}

const TGridEditAction kEditActions[] = {
    {isAction<TEditCopy>, geaCopyEh, &TCustomDBGridEh::CanCopy,
     [](TCustomDBGridEh* G) { GridCopyToClipboard(G, false); }},
    {isAction<TEditPaste>, geaPasteEh, &TCustomDBGridEh::CanPaste,
     [](TCustomDBGridEh* G) { GridPasteFromClipboard(G, false); }},
    {isAction<TEditCut>, geaCutEh, &TCustomDBGridEh::CanCut,
     [](TCustomDBGridEh* G) { GridCutToClipboard(G, false); }},
    {isAction<TEditSelectAll>, geaSelectAllEh, &TCustomDBGridEh::CanSelectAll,
     [](TCustomDBGridEh* G) { G->GetSelection()->SelectAll(); }},
    {isAction<TEditDelete>, geaDeleteEh, &TCustomDBGridEh::CanDelete,
     [](TCustomDBGridEh* G) { GridDeleteSelection(G, false); }},
};

const TGridEditAction* editActionFor(TBasicAction* Action, TDBGridEhEditActions Allowed) {
    // The first entry whose class matches decides. If its member is not allowed, the result is
    // null at once and later entries are not tried.
    for (const TGridEditAction& a : kEditActions)
        if (a.Matches(Action)) return Allowed.Contains(a.Member) ? &a : nullptr;
    return nullptr;
}

} // namespace

bool TCustomDBGridEh::PerformEditAction(TDBGridEhEditAction Action) {
    // The action must be in the grid's allowed set before its permission test runs. The result is
    // true only when the action was actually performed.
    if (!editActions.Contains(Action)) return false;
    for (const TGridEditAction& a : kEditActions)
        if (a.Member == Action) {
            if (!(this->*a.Test)()) return false;
            a.Perform(this);
            return true;
        }
    return false;
}

bool TCustomDBGridEh::ExecuteAction(TBasicAction* Action) {
    // An unfocused grid leaves every action to the inherited handling.
    if (Focused())
        if (const TGridEditAction* a = editActionFor(Action, editActions)) {
            // A matched action whose test fails is reported as not done; it does not fall through
            // to the inherited handler.
            if (!(this->*a->Test)()) return false;
            a->Perform(this);
            return true;
        }
    return TCustomGrid::ExecuteAction(Action);
}

bool TCustomDBGridEh::UpdateAction(TBasicAction* Action) {
    if (Focused())
        if (const TGridEditAction* a = editActionFor(Action, editActions)) {
            // The action is enabled exactly when its test passes. Returning true keeps the
            // inherited update from overriding that.
            static_cast<TCustomAction*>(Action)->SetEnabled((this->*a->Test)());
            return true;
        }
    return TCustomGrid::UpdateAction(Action);
}

// ---- the kept position --------------------------------------------------------------------------

void TCustomDBGridEh::SavePosition() {
    if (!dataLink->GetActive()) return;
    TDataSet* ds = dataLink->GetDataSet();
    const int count = dataLink->GetRecordCount();
    // This is the distance from the active record to the middle of the visible records. For
    // example, 10 visible with active 7 gives 7-5+1=3, and 9 visible with active 4 gives 0. The
    // middle record is bookmarked, so RestorePosition can go back to it and step the same offset.
    const int offset = dataLink->GetActiveRecord() - count / 2 + (count + 1) % 2;
    ds->MoveBy(-offset);
    savedBookmark = ds->GetBookmark();
    ds->MoveBy(offset);
    savedOffset = offset;
}

void TCustomDBGridEh::RestorePosition() {
    // Nothing was saved, or the link is closed: the position is left as it is.
    if (!dataLink->GetActive() || savedBookmark.isEmpty()) return;
    TDataSet* ds = dataLink->GetDataSet();
    // A bookmark whose record no longer exists leaves the current record where it is.
    if (!ds->BookmarkValid(savedBookmark)) return;
    ds->GotoBookmark(savedBookmark);
    ds->MoveBy(savedOffset);
}

// ---- auto-scrolling -----------------------------------------------------------------------------

TRect TCustomDBGridEh::DataRect() {
    // With footers, the footer rows and one more row above them are left out. The max with
    // titleOffset keeps the rectangle at least one row tall when there are no data rows.
    const int lastRow = footerRowCount > 0 ? rowCount - footerRowCount - 2 : rowCount - 1;
    return BoxRect(indicatorOffset, titleOffset, colCount - 1, std::max<int>(titleOffset, lastRow));
}

void TCustomDBGridEh::startScrollTimer(int Interval) {
    // Formulas like 200-15*d go negative for large distances; they are clamped to 0 so the timer
    // fires as fast as it can.
    Interval = std::max(0, Interval);
    if (!HandleAllocated()) return;
    // SetTimer is called again only when the interval changes. The value -1 stands for a stopped
    // timer.
    if (scrollTimerInterval != Interval) SetTimer(handle, kScrollTimerEh, UINT(Interval));
    scrollTimerInterval = Interval;
}

void TCustomDBGridEh::StopScrollTimer() {
    // KillTimer runs only for a timer that was started; afterwards -1 marks it stopped.
    if (scrollTimerInterval >= 0 && HandleAllocated()) KillTimer(handle, kScrollTimerEh);
    scrollTimerInterval = -1;
}

void TCustomDBGridEh::AutoScrollStep() {
    const TRect b = DataRect();
    const TPoint p = lastMouse;
    if (ehGridState == ehgsColSelecting) {
        // beyond the left or right edge: one column further and shift-select it
        if (p.X >= b.Left && p.X < b.Right) return;
        const bool left = p.X < b.Left;
        if (left) {
            if (GetLeftCol() > fixedCols) SetLeftCol(GetLeftCol() - 1);
            if (TColumnEh* c = ColumnAt(GetLeftCol() - indicatorOffset))
                selection->GetColumns()->SelectShift(c);
            // The interval shortens with distance: 5 px beyond the edge gives 150 ms, and 20 px or
            // more gives 0.
            startScrollTimer(200 - 10 * (b.Left - p.X));
        } else {
            TGridDrawInfo di;
            CalcDrawInfo(di);
            if (di.Horz.LastFullVisibleCell < colCount - 1) SetLeftCol(GetLeftCol() + 1);
            // Draw info is computed again after the scroll, so the shift-selected column is the
            // one just past the new last fully visible column.
            CalcDrawInfo(di);
            const int edge = std::min(colCount - 1, di.Horz.LastFullVisibleCell + 1);
            if (TColumnEh* c = ColumnAt(edge - indicatorOffset))
                selection->GetColumns()->SelectShift(c);
            startScrollTimer(200 - 10 * (p.X - b.Right));
        }
        return;
    }
    int vDir = 0, hDir = 0, vDist = 0, hDist = 0;
    if (p.Y < b.Top) {
        vDir = -1;
        vDist = b.Top - p.Y;
    } else if (p.Y >= b.Bottom) {
        vDir = 1;
        // The +1 makes a point on the bottom edge itself count as one pixel beyond it.
        vDist = p.Y - b.Bottom + 1;
    }
    if (p.X < b.Left) {
        hDir = -1;
        hDist = b.Left - p.X;
    } else if (p.X >= b.Right) {
        hDir = 1;
        hDist = p.X - b.Right;
    }
    // Back inside the data cells the timer stops, which ends auto-scrolling.
    if (vDir == 0 && hDir == 0) {
        StopScrollTimer();
        return;
    }
    // The larger of the two distances drives both the row count and the timer. For example, 30 px
    // below and 10 px left gives d=30, 5 rows, and interval 0.
    const int d = std::max(vDist, hDist);
    const int rows = rowsFor(d);
    TDataSet* ds = dataLink->GetActive() ? dataLink->GetDataSet() : nullptr;
    // Rectangle selection moves its records in its own block below, after the column scroll, so
    // the rectangle's corner follows the new record.
    if (ds && vDir != 0 && ehGridState != ehgsRectSelecting && rows != 0) ds->MoveBy(rows * vDir);
    // A row selection scrolls no columns.
    if (hDir != 0 && ehGridState != ehgsRowSelecting) {
        if (hDir < 0 && GetLeftCol() > fixedCols)
            SetLeftCol(GetLeftCol() - 1);
        else if (hDir > 0) {
            TGridDrawInfo di;
            CalcDrawInfo(di);
            if (di.Horz.LastFullVisibleCell < colCount - 1) SetLeftCol(GetLeftCol() + 1);
        }
        SelectColumnByIndex(GetCol() + hDir, hDir, false);
    }
    if (ds && ehGridState == ehgsRectSelecting) {
        if (vDir != 0 && rows != 0) ds->MoveBy(rows * vDir);
        int col = GetSelectedIndex();
        // Pushing past the left edge when no more columns can scroll sets the rectangle's corner
        // column to 0.
        if (hDir < 0 && GetLeftCol() == fixedCols) col = 0;
        selection->GetRect()->Select(col, ds->GetBookmark(), true);
    }
    Update();
    // Update repaints the moved rows before the timer is armed again.
    startScrollTimer(200 - 15 * d);
}

void TCustomDBGridEh::cancelMode() {
    if (titlePressed) {
        titlePressed = false;
        // Only the pressed title cell is repainted, to clear its pressed look.
        if (pressedTitleCol >= 0) InvalidateCell(pressedTitleCol, 0);
    }
    pressedTitleCol = -1;
    StopScrollTimer();
    ehGridState = ehgsNormal;
}

// ---- keys and the leftmost column ---------------------------------------------------------------

void TCustomDBGridEh::KeyUp(WORD& Key, TShiftState Shift) {
    // The sort-marking notification held back while Ctrl was down goes out on Ctrl's release,
    // before the inherited handling.
    if (sortMarkingPending && Key == VK_CONTROL) sortMarkingCtrlReleased();
    TCustomGrid::KeyUp(Key, Shift);
}

void TCustomDBGridEh::TopLeftChanged() {
    const bool atFirst = GetLeftCol() == fixedCols;
    // The title rows are repainted only when the leftmost column moves onto or off the first
    // scrollable column, not on every scroll.
    if (atFirst != leftColAtFirst) {
        leftColAtFirst = atFirst;
        for (int r = 0; r < titleOffset; ++r)
            InvalidateRow(r);
    }
    TCustomGrid::TopLeftChanged();
}
