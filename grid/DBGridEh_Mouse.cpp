// The grid's mouse: choosing records and columns, selecting rows, cells and columns, title
// buttons that toggle the sort markers, the editor shown by a click on the current cell, and the
// tool tips of cut texts and title hints.
#include "DBGridEh.h"
#include "DBGridEhInternal.h"

#include "Forms.h"
#include "ScopeGuard.h"

#include <QWidget>

namespace {

// Pixels a held title must move sideways before it turns into a column move.
constexpr int TitleDragThreshold = 3;

} // namespace

bool TCustomDBGridEh::CheckTitleButton(int ACol) {
    TColumnEh* c = ColumnAt(ACol - indicatorOffset);
    bool enabled = c && c->GetTitle()->GetTitleButton();
    if (c && OnCheckButton) OnCheckButton(this, ACol - indicatorOffset, c, enabled);
    return enabled;
}

void TCustomDBGridEh::TitleBtnClick(int ACol, TColumnEh* Column) {
    if (OnTitleBtnClick) OnTitleBtnClick(this, ACol, Column);
}

void TCustomDBGridEh::TitleClick(TColumnEh* Column) {
    if (OnTitleClick) OnTitleClick(Column);
}

// Whether a point lies on the title of raw column ACol (its leaf part with multi-level titles).
bool TCustomDBGridEh::titleHit(int X, int Y, int ACol) {
    // Points outside the client area never count, so a press released after leaving the grid is
    // not a title click.
    const TRect client = GetClientRect();
    if (X < client.Left || X >= client.Right || Y < client.Top || Y >= client.Bottom) return false;
    const TGridCoord cell = MouseCoord(X, Y);
    // The cell must be the asked column and lie in one of the title rows, which are rows 0 up to
    // but not including titleOffset.
    if (cell.X != ACol || cell.Y < 0 || cell.Y >= titleOffset) return false;
    // With multi-level titles only the lowest leaf->Height pixels of the title belong to this
    // column. For example, with a cell bottom of 40 and a leaf height of 18, any Y below 22 is
    // refused.
    if (useMultiTitle) {
        THeadTreeNode* leaf = GetColumnLeaf(ACol - indicatorOffset);
        const TRect r = CellRect(ACol, 0);
        if (leaf && Y < r.Bottom - leaf->Height) return false;
    }
    return true;
}

void TCustomDBGridEh::updatePressedTitle(int X, int Y) {
    // The title shows as down only while a title is held and the pointer is still over it. Row 0
    // is repainted only when that state really changes.
    const bool down = pressedTitleCol >= 0 && titleHit(X, Y, pressedTitleCol);
    if (down == titleButtonDown) return;
    titleButtonDown = down;
    // Moving off the title leaves titlePressed set, so coming back presses it again. Only
    // releaseTitle clears it.
    titlePressed = down || titlePressed;
    InvalidateRow(0);
}

void TCustomDBGridEh::releaseTitle() {
    // Nothing is done when no title is held. Otherwise it also ends row and cell tracking, mouse
    // capture and the extended state, so one call leaves the grid idle.
    if (!titlePressed && pressedTitleCol < 0) return;
    StopScrollTimer();
    trackingRows = false;
    titleButtonDown = false;
    titlePressed = false;
    InvalidateRow(0);
    SetMouseCapture(false);
    pressedTitleCol = -1;
    trackingCells = false;
    ehGridState = ehgsNormal;
}

void TCustomDBGridEh::CalcSizingState(int X, int Y, TGridState& State, int& Index, int& SizingPos,
                                      int& SizingOfs, TGridDrawInfo& FixedInfo) {
    // The base grid decides first. A row sizing is then kept only when an indicator exists and X
    // lies inside column 0. For example, with an indicator 12 pixels wide, X = 20 falls back to
    // gsNormal with Index -1.
    TCustomGrid::CalcSizingState(X, Y, State, Index, SizingPos, SizingOfs, FixedInfo);
    // rows are sized from the indicator column only
    if (State == gsRowSizing && (indicatorOffset == 0 || X >= GetColWidths(0))) {
        State = gsNormal;
        Index = -1;
    }
}

// Sizing borders of the frozen columns, from indicatorOffset up to fixedCols - 1, are tested in
// the title rows only. A hit fills Index, SizingPos (the border) and SizingOfs (from mouse to
// border), so later moves keep the grab point.
bool TCustomDBGridEh::FrozenSizingHit(int X, int Y, int& Index, int& SizingPos, int& SizingOfs) {
    Index = -1;
    const bool sizable =
        dbOptions.Contains(dgColumnResize) || (IsDesigning() && options.Contains(goColSizing));
    // It needs column resizing, or design time with goColSizing, and at least one frozen column
    // besides the indicator.
    if (!sizable || fixedCols <= indicatorOffset) return false;
    TGridDrawInfo di;
    CalcDrawInfo(di);
    if (Y >= di.Vert.FixedBoundary) return false; // the titles only
    const int line = di.Horz.EffectiveLineWidth;
    // a 7-pixel grab zone even over a thin line
    const int back = line < 7 ? (7 - line) / 2 : 0;
    const int zone = line < 7 ? 7 : line;
    // x starts right after the indicator column and its line.
    int x = indicatorOffset ? GetColWidths(0) + line : 0;
    for (int c = indicatorOffset; c < fixedCols; ++c) {
        x += std::max(0, GetColWidths(c));
        // Once a column's right edge passes the grid boundary, the loop stops and Index keeps that
        // cut-off column.
        if (x > di.Horz.GridBoundary) {
            Index = c;
            break;
        }
        if (X >= x - back && X <= x - back + zone) {
            Index = c;
            SizingPos = x;
            SizingOfs = x - X;
            return true;
        }
        x += line;
    }
    // frozen columns wider than the grid: their last border is the client's right edge
    const int w = GetClientWidth();
    // This test is reached only for a cut-off column, when the grid fills the client width. The
    // grab zone then lies only left of the edge, from w - back to w.
    if (Index >= 0 && di.Horz.GridBoundary == w && X >= w - back && X <= w) {
        SizingPos = w;
        SizingOfs = w - X;
        return true;
    }
    return false;
}

// The left pixel of a raw column is found by summing widths plus lines. Negative widths count as
// zero. Scrolled columns are counted from LeftCol after the fixed boundary, so a column left of
// LeftCol gets FixedBoundary.
int TCustomDBGridEh::columnLeft(int ACol) {
    TGridDrawInfo di;
    CalcDrawInfo(di);
    int x = 0;
    if (ACol >= fixedCols) {
        x = di.Horz.FixedBoundary;
        for (int c = GetLeftCol(); c < ACol; ++c)
            x += std::max(0, GetColWidths(c)) + di.Horz.EffectiveLineWidth;
    } else {
        for (int c = 0; c < ACol; ++c)
            x += std::max(0, GetColWidths(c)) + di.Horz.EffectiveLineWidth;
    }
    return x;
}

void TCustomDBGridEh::traceSizing(int Index, int Pos) {
    if (Index < 0 || Index >= colCount) return;
    // The new width is Pos minus the column's left, and at least 1. For example, Pos 150 with the
    // left at 100 gives 50.
    const int w = std::max(1, Pos - columnLeft(Index));
    if (autoFitColWidths && !IsDesigning()) {
        // the columns right of the sized one keep a pixel and a line each
        TGridDrawInfo di;
        CalcDrawInfo(di);
        const int n = colCount - Index;
        // Each column from Index to the last must keep one pixel and one line. For example, with 3
        // such columns, a 1-pixel line and a boundary of 500, Pos must stay below 494, or the
        // width is left unchanged.
        if (Pos >= di.Horz.GridBoundary - n - n * di.Horz.EffectiveLineWidth) return;
    }
    SetColWidths(Index, w);
}

TCursor TCustomDBGridEh::CursorAt(int X, int Y) {
    TDataSet* ds = dataLink->GetDataSet();
    // An arrow is shown when there is no source at design time, or when default columns have no
    // active data set.
    if ((IsDesigning() && !dataLink->GetDataSource()) ||
        (columns->GetState() == csDefault && (!ds || !ds->GetActive())))
        return crArrow;
    int index = -1, pos = 0, ofs = 0;
    const TRect client = GetClientRect();
    // Frozen sizing is tested first, and the split cursor stays for as long as a frozen sizing
    // runs.
    if (PointInGridRect(X, Y, client) &&
        (ehGridState == ehgsFrozenColSizing || FrozenSizingHit(X, Y, index, pos, ofs)))
        return crHSplit;
    TGridDrawInfo di;
    CalcDrawInfo(di);
    TGridState state = GetGridState();
    // A sizing already under way keeps its state. Otherwise the state the pointer would start is
    // computed.
    if (state != gsColSizing && state != gsRowSizing)
        CalcSizingState(X, Y, state, index, pos, ofs, di);
    if (state == gsColSizing) return crHSplit;
    if (state == gsRowSizing) return crVSplit;
    if (!IsDesigning() && dataLink->GetActive() && dbOptions.Contains(dgMultiSelect)) {
        const TGridCoord cell = MouseCoord(X, Y);
        // With footers, the footer rows and one more row follow the data. For example, rowCount 20
        // with 2 footers makes row 17 the last data row.
        const int lastDataRow = footerRowCount > 0 ? rowCount - footerRowCount - 2 : rowCount - 1;
        // The indicator cell of a data row shows the row-selection arrow, unless the data set is
        // empty (Bof and Eof at once).
        if (indicatorOffset && cell.X == 0 && cell.Y >= titleOffset && cell.Y <= lastDataRow &&
            !(ds->GetBof() && ds->GetEof()))
            return crRightCurEh;
        if (cell.X >= indicatorOffset && cell.Y >= 0 && cell.Y < titleOffset &&
            !dbOptions.Contains(dgRowSelect) && ColumnAt(cell.X - indicatorOffset)) {
            const TRect r = CellRect(cell.X, cell.Y);
            // The lowest TitleSelectZoneEh pixels of a title offer column selection, and only
            // without dgRowSelect.
            if (Y >= r.Bottom - TitleSelectZoneEh) return crDownCurEh;
        }
    }
    return cursor;
}

void TCustomDBGridEh::applyCursor(int X, int Y) {
    // crDefault unsets the widget's cursor rather than setting one.
    if (!HandleAllocated()) return;
    const TCursor c = CursorAt(X, Y);
    if (c == crDefault)
        handle->unsetCursor();
    else
        handle->setCursor(Screen->GetCursors(c));
}

void TCustomDBGridEh::WndProc(TMessage& Message) {
    // with multi-select an automatic drag waits for a move from inside the selection: the press
    // first selects
    if ((Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) &&
        dbOptions.Contains(dgMultiSelect) && GetDragMode() == dmAutomatic && !IsDesigning()) {
        SetDragMode(dmManual);
        autoDragMouseDown = true;
        TScopeGuard restore([this] {
            autoDragMouseDown = false;
            SetDragMode(dmAutomatic);
        });
        TCustomGrid::WndProc(Message);
        restore.End();
        return;
    }
    TCustomGrid::WndProc(Message);
}

void TCustomDBGridEh::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The check-box press is cleared first, so a release toggles only a box pressed during this
    // same press. If focus cannot be taken, not even OnMouseDown runs.
    checkBoxDownCol = checkBoxDownRow = -1;
    mouseDownPos = TPoint{X, Y};
    if (!AcquireFocus()) return;
    auto fire = [&] {
        if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
    };
    const TGridCoord cell = MouseCoord(X, Y);
    const int dataFirstRow = titleOffset;
    const int lastDataRow = footerRowCount > 0 ? rowCount - footerRowCount - 2 : rowCount - 1;
    TColumnEh* column = cell.X >= indicatorOffset ? ColumnAt(cell.X - indicatorOffset) : nullptr;

    // A double click on a check-box column with DblClickNextVal steps the value on the press
    // itself, backward with Shift, and skips all other handling.
    if (Button == mbLeft && Shift.Contains(ssDouble)) {
        if (column && cell.Y >= dataFirstRow && cell.Y <= lastDataRow &&
            column->GetColumnType() == ctkCheckboxes && column->GetDblClickNextVal() &&
            dataLink->GetActive())
            column->StepFieldValue(Shift.Contains(ssShift) ? -1.0 : 1.0);
        fire();
        return;
    }
    if (Button == mbLeft) {
        int index = -1, pos = 0, ofs = 0;
        // The pending edit is posted before widths change. Without tracing, the first sizing line
        // is drawn here, and MouseMove then draws it again to erase it and redraws it.
        if (FrozenSizingHit(X, Y, index, pos, ofs)) {
            dataLink->UpdateRecord();
            ehGridState = ehgsFrozenColSizing;
            SetSizing(index, pos, ofs);
            SetMouseCapture(true);
            if (!optionsEh.Contains(dghTraceColSizing)) {
                TGridDrawInfo di;
                CalcDrawInfo(di);
                DrawSizingLine(di);
            }
            fire();
            return;
        }
    }
    if (Sizing(X, Y)) {
        dataLink->UpdateRecord();
        // With tracing, the base state is set directly and the base MouseDown is skipped, so no
        // line is drawn and MouseMove resizes the column live.
        if (optionsEh.Contains(dghTraceColSizing) && Button == mbLeft) {
            TGridDrawInfo di;
            CalcDrawInfo(di);
            TGridState state = gsNormal;
            int index = -1, pos = 0, ofs = 0;
            CalcSizingState(X, Y, state, index, pos, ofs, di);
            if (state == gsColSizing) {
                // the column follows the mouse: no line, no base grid
                SetGridState(state);
                SetSizing(index, pos, ofs);
                SetMouseCapture(true);
                fire();
                return;
            }
        }
        TCustomGrid::MouseDown(Button, Shift, X, Y);
        return;
    }
    // the down arrow over the lower edge of a title: a press selects the column
    if (column && Button == mbLeft && CursorAt(X, Y) == crDownCurEh) {
        InvalidateCol(cell.X);
        ehGridState = ehgsColSelecting;
        SetMouseCapture(true);
        startScrollTimer(60);
        TDBGridEhSelectionCols* cols = selection->GetColumns();
        if (Shift.Contains(ssShift)) {
            cols->SelectShift(column);
        } else if (Shift.Contains(ssCtrl)) {
            cols->InvertSelect(column);
        } else {
            Invalidate();
            cols->Select(column, false);
        }
        fire();
        return;
    }
    // a title button
    if (column && cell.Y >= 0 && cell.Y < titleOffset && !IsDesigning() && titleHit(X, Y, cell.X)) {
        // rightButtonAsLeft lets MouseUp treat the right-button release as the matching left
        // release.
        if (dbOptions.Contains(dgColumnResize) && Button == mbRight) {
            Button = mbLeft;
            rightButtonAsLeft = true;
        }
        // Only a column whose button CheckTitleButton allows is held. The click itself waits for
        // MouseUp.
        if (Button == mbLeft && CheckTitleButton(cell.X)) {
            SetMouseCapture(true);
            titlePressed = true;
            pressedTitleCol = cell.X;
            updatePressedTitle(X, Y);
            fire();
            return;
        }
    }
    if (cell.Y >= 0 && cell.Y < titleOffset &&
        (IsDesigning() || dbOptions.Contains(dgColumnResize))) {
        // The indicator title toggles between clearing the selection and selecting all. The base
        // grid then handles column moving and sizing in the titles.
        if (cell.X == 0 && dbOptions.Contains(dgIndicator) && dbOptions.Contains(dgMultiSelect) &&
            dataLink->GetActive()) {
            if (selection->GetSelectionType() != gskNone)
                selection->Clear();
            else
                selection->SelectAll();
            InvalidateEditor();
        }
        dataLink->UpdateRecord();
        TCustomGrid::MouseDown(Button, Shift, X, Y);
        return;
    }
    // Footers, rows past the data and an inactive link get only the event.
    if (cell.Y > lastDataRow || cell.Y < 0 || !dataLink->GetActive()) {
        fire();
        return;
    }
    BeginUpdate();
    // the update ends before OnMouseDown runs, and once only, also when the handler fails
    TScopeGuard endUpdate([this] { EndUpdate(); });
    dataLink->UpdateRecord();
    HideEditor();
    const int oldCol = GetCol(), oldRow = GetRow();
    TDataSet* ds = dataLink->GetDataSet();
    const bool multi = dbOptions.Contains(dgMultiSelect);
    const bool rowArea = dbOptions.Contains(dgRowSelect) || cell.X < indicatorOffset;
    const bool shiftRange = Shift.Contains(ssShift) && multi && rowArea;
    // The cursor moves by the row difference, so a current row of 5 and a click on row 8 give
    // MoveBy(3). A Shift row range moves later through MoveByWithSelection.
    if (cell.Y >= dataFirstRow && cell.Y != oldRow && !shiftRange) ds->MoveBy(cell.Y - oldRow);
    if (column) SelectColumnByIndex(cell.X, 0, false);
    const bool inData = column && cell.Y >= dataFirstRow;
    // a press inside the selection of an automatic-drag grid starts dragging it on the move
    if (autoDragMouseDown && Button == mbLeft && !Shift.Contains(ssShift) && inData &&
        !ds->IsEmpty() &&
        selection->DataCellSelected(cell.X - indicatorOffset, ds->GetBookmark())) {
        dragPending = true;
        // The update must end before the handler runs, and End makes sure the guard does not end
        // it a second time.
        endUpdate.End();
        fire();
        return;
    }
    // Cell-rectangle selection applies unless whole rows are multi-selected. With Shift, the
    // rectangle extends from the current cell.
    if (inData && !(dbOptions.Contains(dgRowSelect) && multi)) {
        if (!Shift.Contains(ssCtrl) && !Shift.Contains(ssShift) &&
            optionsEh.Contains(dghClearSelection) && Button == mbLeft)
            ClearSelection();
        if (multi && Button == mbLeft && !ds->IsEmpty()) {
            if (Shift.Contains(ssShift))
                selection->GetRect()->Select(GetSelectedIndex(), ds->GetBookmark(), true);
            trackingCells = true;
            ehGridState = ehgsRectSelecting;
        }
    }
    if (multi && rowArea && cell.Y >= dataFirstRow) {
        if (shiftRange && cell.Y != oldRow) {
            MoveByWithSelection(true, cell.Y - oldRow, true, false);
        } else if (Button == mbLeft) {
            if (Shift.Contains(ssCtrl) || !optionsEh.Contains(dghClearSelection)) {
                // Ctrl, or a grid without dghClearSelection, toggles the row. Otherwise only this
                // row stays selected.
                bookmarks->SetCurrentRowSelected(!bookmarks->GetCurrentRowSelected());
            } else {
                ClearSelection();
                bookmarks->SetCurrentRowSelected(true);
            }
        }
        trackingRows = true;
        selectionAnchor = ds->GetBookmark();
        // After the press, anchorWasSelected holds the opposite of the anchor row's state.
        anchorWasSelected = !bookmarks->GetCurrentRowSelected();
        ehGridState = ehgsRowSelecting;
    }
    if (Button == mbLeft && column) {
        // The editor opens on a second click on the current cell, with dgAlwaysShowEditor, or on
        // the edit button, which is the rightmost editButtonWidth pixels.
        const bool again = cell.X == oldCol && cell.Y == oldRow;
        const TRect r = CellRect(cell.X, cell.Y);
        const bool onButton = X >= r.Right - editButtonWidth && column->GetAlwaysShowEditButton() &&
                              GetColumnEditStyle(column) != esSimpleEh;
        if (again || dbOptions.Contains(dgAlwaysShowEditor) || onButton) ShowEditor();
        // The press cell of a check-box column is remembered so MouseUp toggles the box only when
        // the release lands on the same cell.
        if (column->GetColumnType() == ctkCheckboxes) {
            checkBoxDownCol = cell.X;
            checkBoxDownRow = cell.Y;
        }
    } else if (Button == mbRight) {
        InvalidateEditor();
    }
    endUpdate.End();
    fire();
}

void TCustomDBGridEh::MouseMove(TShiftState Shift, int X, int Y) {
    lastMouse = TPoint{X, Y};
    // The first move after a deferred press starts the drag with the mouse's own immediate and
    // threshold settings.
    if (dragPending) {
        dragPending = false;
        BeginDrag(Mouse->GetDragImmediate(), Mouse->GetDragThreshold());
        return;
    }
    if (titlePressed && pressedTitleCol >= 0) {
        updatePressedTitle(X, Y);
        // Moving more than TitleDragThreshold pixels sideways releases the title. A synthetic
        // press at the original point, then this move, goes to the base grid, so the column move
        // starts where the title was pressed.
        if (std::abs(X - mouseDownPos.X) > TitleDragThreshold &&
            dbOptions.Contains(dgColumnResize)) {
            releaseTitle();
            // the held title turns into a column move
            TCustomGrid::MouseDown(mbLeft, TShiftState{ssLeft}, mouseDownPos.X, mouseDownPos.Y);
            TCustomGrid::MouseMove(Shift, X, Y);
        }
        return;
    }
    if ((trackingRows || trackingCells) && Shift.Contains(ssLeft) && dataLink->GetActive()) {
        const TRect b = DataRect();
        // The point is clamped into the grid, so dragging outside still selects up to the edge
        // cell. Only a point outside the data rectangle scrolls.
        const int x = std::clamp(X, 0, std::max(0, GetGridWidth() - 1));
        const int y = std::clamp(Y, 0, std::max(0, GetGridHeight() - 1));
        const TGridCoord cell = MouseCoord(x, y);
        if (y >= b.Top && y < b.Bottom && cell.Y >= titleOffset && cell.Y != GetRow())
            MoveByWithSelection(true, cell.Y - GetRow(), ehGridState != ehgsRectSelecting, false);
        if (trackingCells && x >= b.Left && x < b.Right && cell.X >= indicatorOffset &&
            cell.X != GetCol()) {
            SelectColumnByIndex(cell.X, cell.X > GetCol() ? 1 : -1,
                                ehGridState == ehgsRectSelecting);
        }
        if (!PointInGridRect(X, Y, b)) AutoScrollStep();
        return;
    }
    if (ehGridState == ehgsColSelecting) {
        const TRect b = DataRect();
        if (X >= b.Left && X < b.Right) {
            // The selection extends to the column under X, taken at the top data row. Leaving the
            // data area sideways scrolls instead.
            const TGridCoord cell = MouseCoord(X, std::max(0, b.Top));
            if (TColumnEh* c = ColumnAt(cell.X - indicatorOffset))
                selection->GetColumns()->SelectShift(c);
        } else {
            AutoScrollStep();
        }
        return;
    }
    if (ehGridState == ehgsFrozenColSizing) {
        // With tracing the width follows the mouse. Without it, the old line is drawn again to
        // erase it, moved, then drawn anew.
        if (optionsEh.Contains(dghTraceColSizing)) {
            SetSizingPos(X + GetSizingOfs());
            traceSizing(GetSizingIndex(), GetSizingPos());
        } else {
            TGridDrawInfo di;
            CalcDrawInfo(di);
            DrawSizingLine(di);
            SetSizingPos(X + GetSizingOfs());
            DrawSizingLine(di);
        }
        return;
    }
    // A base column sizing with tracing is handled here instead of by the base grid.
    if (optionsEh.Contains(dghTraceColSizing) && GetGridState() == gsColSizing) {
        SetSizingPos(X + GetSizingOfs());
        traceSizing(GetSizingIndex(), GetSizingPos());
        return;
    }
    TCustomGrid::MouseMove(Shift, X, Y);
    applyCursor(X, Y);
    // each cell has its own tool tip: another cell hides the one shown and waits again
    const TGridCoord cell = MouseCoord(X, Y);
    // RestartHint is asked only when the pointer enters another cell, not on every move inside
    // one.
    if (!(cell == hintCell)) {
        hintCell = cell;
        if (Application && HasOwnHints()) Application->RestartHint(this);
    }
}

void TCustomDBGridEh::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (ehGridState == ehgsFrozenColSizing) {
        ehGridState = ehgsNormal;
        SetMouseCapture(false);
        if (!optionsEh.Contains(dghTraceColSizing)) {
            TGridDrawInfo di;
            CalcDrawInfo(di);
            // The width is applied only above one pixel. For example, a border at 130 with the
            // column's left at 100 gives 30.
            DrawSizingLine(di); // erases it
            const int w = GetSizingPos() - columnLeft(GetSizingIndex());
            if (w > 1) SetColWidths(GetSizingIndex(), w);
        }
        if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
        return;
    }
    // The deferred press ends without a drag: Ctrl with row selection toggles the row, otherwise
    // dghClearSelection clears.
    if (dragPending) {
        // no drag came: the press acts as a click on the selection
        dragPending = false;
        if (Shift.Contains(ssCtrl) && dbOptions.Contains(dgRowSelect))
            bookmarks->SetCurrentRowSelected(!bookmarks->GetCurrentRowSelected());
        else if (optionsEh.Contains(dghClearSelection))
            ClearSelection();
    } else if (optionsEh.Contains(dghTraceColSizing) && GetGridState() == gsColSizing) {
        SetGridState(gsNormal);
        SetMouseCapture(false);
        if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
        return;
    }
    // Both states are saved before resetting, because the click decisions below depend on what the
    // press began.
    const TEhGridState was = ehGridState;
    ehGridState = ehgsNormal;
    const TGridState baseWas = GetGridState();
    selecting = false;
    if (titlePressed && pressedTitleCol >= 0) {
        const int col = pressedTitleCol;
        // The click counts only if the release lands on the same title. releaseTitle runs first,
        // so the title is drawn released before any handler.
        const bool counts = titleHit(X, Y, col);
        releaseTitle();
        if (counts) {
            TColumnEh* c = ColumnAt(col - indicatorOffset);
            if (c) {
                TitleBtnClick(col - indicatorOffset, c);
                const bool ctrl = Shift.Contains(ssCtrl);
                if (optionsEh.Contains(dghAutoSortMarking)) {
                    c->GetTitle()->ToggleSortMarker(ctrl);
                    // with Ctrl told when Ctrl comes up; a plain click tells at once, for
                    // any marker a Ctrl click changed before it too
                    SetSortMarkingPending(ctrl);
                    if (!ctrl) SortMarkingChanged();
                }
            }
        }
        rightButtonAsLeft = false;
        if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
        return;
    }
    if (rightButtonAsLeft) {
        rightButtonAsLeft = false;
        SetMouseCapture(false);
        Button = mbLeft;
    }
    if (trackingRows || trackingCells) {
        trackingRows = trackingCells = false;
        StopScrollTimer();
    } else if (was != ehgsNormal) {
        StopScrollTimer();
        if (was == ehgsColSelecting) SetMouseCapture(false);
    }
    // rowSizedByMouse is true only while the base MouseUp runs, and the guard clears it even if
    // that call throws.
    rowSizedByMouse = baseWas == gsRowSizing;
    TScopeGuard sized([this] { rowSizedByMouse = false; });
    TCustomGrid::MouseUp(Button, Shift, X, Y);
    sized.End();
    // A release that ends a sizing is not a click, and neither is a release over the visible
    // in-place editor.
    if (baseWas == gsColSizing || baseWas == gsRowSizing) return;
    if (inplaceEdit && inplaceEdit->GetVisible() &&
        PointInGridRect(X, Y, inplaceEdit->GetBoundsRect()))
        return;
    const TGridCoord cell = MouseCoord(X, Y);
    TColumnEh* c = cell.X >= indicatorOffset ? ColumnAt(cell.X - indicatorOffset) : nullptr;
    if (Button == mbLeft && c) {
        if (cell.Y >= titleOffset)
            CellClick(c);
        else if (cell.Y >= 0)
            TitleClick(c);
    }
    // A single-click toggle needs the press and release on the same check-box cell, no
    // DblClickNextVal, no double click, and CanModify(true), which also puts the data set into
    // edit.
    if (Button == mbLeft && c && cell.X == checkBoxDownCol && cell.Y == checkBoxDownRow &&
        c->GetColumnType() == ctkCheckboxes && !c->GetDblClickNextVal() &&
        !Shift.Contains(ssDouble) && c->CanModify(true))
        c->StepFieldValue(Shift.Contains(ssShift) ? -1.0 : 1.0);
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
