// The layout rebuild (columns against fields, visible and frozen columns, row and title
// heights, automatic column widths, the multi-level title), column widths and scaling, the
// rows as a window onto the dataset, the vertical scroll bar and column moves.
#include "DBGridEh.h"
#include "DBLookupEh.h"
#include "ScopeGuard.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

const QString kMeasure = QStringLiteral("Wg");

// Puts a font on a canvas for the life of the object.
class TCanvasFontScope {
public:
    TCanvasFontScope(TCanvas* Canvas, TFont* Font) : canvas(Canvas) {
        saved.Assign(Canvas->GetFont());
        Canvas->GetFont()->Assign(Font);
    }
    ~TCanvasFontScope() { canvas->GetFont()->Assign(&saved); }
    TCanvasFontScope(const TCanvasFontScope&) = delete;
    TCanvasFontScope& operator=(const TCanvasFontScope&) = delete;

private:
    TCanvas* canvas;
    TFont saved;
};

} // namespace

// ---- InternalLayout -----------------------------------------------------------------------------

void TCustomDBGridEh::InternalLayout() {
    // Layout is skipped while the grid is loading or being destroyed.
    if (IsLoading() || IsDestroying()) return;
    // Deferred-layout requests still in the queue are taken out one by one (the loop body is
    // empty), since this run does the work they would ask for.
    if (HandleAllocated()) {
        TMsg queued;
        while (PeekMessage(queued, handle, CM_DEFERLAYOUTEH, CM_DEFERLAYOUTEH, PM_REMOVE)) {
        }
    }
    // layoutRunning is put back to its previous value, not to false, so a nested call leaves an
    // outer run still marked; the destructor also restores it when an exception leaves the method.
    struct Running {
        bool& flag;
        bool was;
        explicit Running(bool& f) : flag(f), was(f) { flag = true; }
        ~Running() { flag = was; }
    } running(layoutRunning);
    // Kept so the widths after the rebuild can be compared and ColWidthsChanged called only on a
    // real change.
    const std::vector<int> widthsBefore = colWidths;

    // Columns the grid made are dropped once the application's own columns follow them.
    bool madeSeen = false, mixed = false;
    // The set counts as mixed when a stored column follows a non-stored one. Example: [made, made,
    // stored] is mixed and both made columns are freed; [stored, made] is not. Freeing runs
    // backwards so removals do not shift the indexes still to visit.
    for (int i = 0; i < columns->Count() && !mixed; ++i) {
        if (!columns->GetItems(i)->stored)
            madeSeen = true;
        else if (madeSeen)
            mixed = true;
    }
    if (mixed)
        for (int i = columns->Count() - 1; i >= 0; --i)
            if (!columns->GetItems(i)->stored) FreeObject(columns->GetItems(i));

    // With the indicator shown it is raw grid column 0, so data column i is raw column i +
    // indicatorOffset throughout this file.
    indicatorOffset = dbOptions.Contains(dgIndicator) ? 1 : 0;
    // The field map is emptied first and rebuilt only for an active link, so an inactive link
    // leaves no stale mapping.
    dataLink->ClearMapping();
    if (dataLink->GetActive()) DefineFieldMap();
    // Default columns follow the mapped fields. Otherwise each column binds by name, but a lookup
    // is made only when the dataset is active or has no default fields; in every other case the
    // column is bound to null.
    if (columns->GetState() == csDefault) {
        reconcileColumns();
    } else {
        TDataSet* ds = dataLink->GetDataSet();
        for (int i = 0; i < columns->Count(); ++i) {
            TColumnEh* c = columns->GetItems(i);
            TField* f = nullptr;
            if (ds && !c->fieldName.isEmpty() && (ds->GetActive() || !ds->GetDefaultFields()))
                f = ds->FindField(c->fieldName);
            c->bindField(f);
        }
    }
    // The visible list and column count must exist before the heights and the per-column
    // attributes below are worked out.
    rebuildVisibleColumns();
    titleOffset = dbOptions.Contains(dgTitles) ? 1 : 0;
    measureRowHeight();
    if (titleOffset) measureTitleHeight();

    // At run time, fitting the columns to the width turns the horizontal bar off; at design time
    // it stays as configured.
    if (autoFitColWidths)
        SetScrollBars(IsDesigning() && horzScrollBar->GetVisible() ? ssHorizontal : ssNone);
    else
        SetScrollBars(horzScrollBar->GetVisible() ? ssHorizontal : ssNone);
    // Sizes colWidths and tabStops to the column count before autoFitColumns reads them; the call
    // at the end of this method applies the fitted widths.
    SetColumnAttributes();
    if (autoFitColWidths && !IsDesigning()) autoFitColumns();

    // Explicit title lines or height override the measured title row. The font used is the tallest
    // among the column titles, or the title font when there are no columns. Example: titleLines 2,
    // tmHeight 13, leading 0, titleHeight 0 gives 2 * 13 + 2 = 28, or 29 with row lines.
    if (titleOffset && (titleHeight != 0 || titleLines != 0)) {
        TFont* tallest = titleFont.get();
        int best = -1;
        for (int i = 0; i < columns->Count(); ++i) {
            TFont* f = columns->GetItems(i)->title->GetFont();
            // The scope puts the canvas font back at the end of each iteration, so each title is
            // measured from the grid's own canvas font.
            TCanvasFontScope scope(GetCanvas(), f);
            int h = GetCanvas()->TextHeight(kMeasure);
            if (h > best) {
                best = h;
                tallest = f;
            }
        }
        TCanvasFontScope scope(GetCanvas(), tallest);
        TTextMetric tm;
        GetCanvas()->GetTextMetrics(tm);
        int h = titleLines * (tm.tmHeight + tm.tmExternalLeading) + 2 + titleHeight;
        if (dbOptions.Contains(dgRowLines)) ++h;
        SetRowHeights(0, std::max(1, h));
    }
    // The multi-level title sets row 0 from its tree, 1 or 3 pixels less depending on dghFixed3D.
    // Without it the tree and leaf list are emptied, so GetColumnLeaf returns null.
    if (titleOffset && useMultiTitle) {
        buildTitleTree();
        int h = measureTitleNode(titleTree.get()) - (optionsEh.Contains(dghFixed3D) ? 1 : 3);
        SetRowHeights(0, std::max(1, h));
    } else {
        titleTree->FreeAllChild();
        leafNodes.clear();
    }

    SetColumnAttributes();
    // Told once when the widths changed (the lock is held: nothing is laid out again).
    if (colWidths != widthsBefore) ColWidthsChanged();
    // The left column is saved before the row count and bar updates can move it. In row-select
    // mode it is put back only when it is still a scrollable column.
    int leftCol = GetLeftCol();
    UpdateRowCount();
    UpdateScrollBar();
    if (dbOptions.Contains(dgRowSelect) && leftCol >= fixedCols && leftCol < colCount)
        SetLeftCol(leftCol);
    UpdateActive();
    Invalidate();
    if (selection->GetSelectionType() == gskColumns) selection->GetColumns()->Refresh();
}

// Default columns: one non-stored column per mapped field, in field order.
void TCustomDBGridEh::reconcileColumns() {
    // An inactive link with default fields drops every column. Otherwise a column is freed unless
    // its field is one of the mapped fields; a column with no field is always freed, since the
    // inner loop does not run for it.
    if (!dataLink->GetActive() && dataLink->DefaultFields()) {
        columns->Clear();
    } else {
        for (int i = columns->Count() - 1; i >= 0; --i) {
            TColumnEh* c = columns->GetItems(i);
            TField* f = c->GetField();
            bool mapped = false;
            for (int k = 0; f && k < dataLink->GetFieldCount() && !mapped; ++k)
                mapped = dataLink->GetFields(k) == f;
            if (!mapped) FreeObject(c);
        }
    }
    int n = dataLink->GetFieldCount();
    // With no fields and no columns, one pass still runs so the grid keeps a single data column;
    // when the field it gets is null, a column with no field is added.
    if (n == 0 && columns->Count() == 0) n = 1;
    for (int i = 0; i < n; ++i) {
        TField* f = dataLink->GetFields(i);
        TColumnEh* taken = nullptr;
        if (f) {
            // The search starts at i because the columns before i are already placed. A field with
            // no column gets a new one, and its width is saved as initWidth, the share
            // autoFitColumns works from.
            for (int j = i; j < columns->Count() && !taken; ++j)
                if (columns->GetItems(j)->GetField() == f) taken = columns->GetItems(j);
            if (!taken) {
                taken = columns->AddNonStored();
                taken->SetField(f);
                taken->initWidth = taken->GetWidth();
            }
        } else {
            taken = columns->AddNonStored();
        }
        // Moves the found or added column to position i, so the columns end up in field order.
        if (i < columns->Count()) taken->SetIndex(i);
    }
}

void TCustomDBGridEh::rebuildVisibleColumns() {
    // visibleColumns holds only the shown columns in column order; raw grid columns still count
    // the hidden ones.
    visibleColumns->Clear();
    const int count = columns->Count();
    for (int i = 0; i < count; ++i)
        if (columns->GetItems(i)->visible) visibleColumns->Add(columns->GetItems(i));
    // Hidden columns inside (and right after) the frozen range widen it.
    int hidden = 0, i = 0;
    // Counts hidden columns so the frozen range covers frozenCols visible ones, then keeps
    // counting the hidden columns just after it. Example: frozenCols 2 and [V, H, V, H, V] give
    // hidden 2, and with an active link and the indicator the fixed count is 1 + 2 + 2 = 5.
    while (i < count && i < frozenCols + hidden) {
        if (!columns->GetItems(i)->visible) ++hidden;
        ++i;
    }
    while (i < count && !columns->GetItems(i)->visible) {
        ++hidden;
        ++i;
    }
    // With nothing visible, one fewer hidden column is counted, never below zero, so at least one
    // column can stay outside the fixed range.
    if (visibleColumns->Count() == 0) --hidden;
    hidden = std::max(0, hidden);
    // the base grid pushes the current cell off the fixed columns as the count changes
    const int wasCol = current.X;
    SetColCount(count + indicatorOffset);
    int fixed = indicatorOffset + hidden;
    // Frozen columns count only once the columns have real fields or are customized.
    if (dataLink->GetActive() || columns->GetState() == csCustomized) fixed += frozenCols;
    // a frozen range wider than the columns keeps the last column scrollable
    fixed = std::clamp(fixed, 0, GetColCount() - 1);
    // Row selection has no current column to keep, so only the fixed count changes.
    if (dbOptions.Contains(dgRowSelect)) {
        SetFixedCols(fixed);
        return;
    }
    if (fixed != fixedCols) {
        SetFixedCols(fixed);
        // Frozen columns are part of the record: the current cell starts on the first shown
        // column, where Home goes, so a paste lands in the columns it was copied from.
        if (fixedCols > indicatorOffset && visibleColumns->Count() > 0)
            current.X = visibleColumns->GetColumn(0)->GetIndex() + indicatorOffset;
    } else if (wasCol >= indicatorOffset && wasCol < fixedCols) {
        current.X = wasCol; // a frozen current column stays
    }
    // The selection anchor follows the current column so a later range starts where the cursor is.
    anchor.X = current.X;
}

void TCustomDBGridEh::measureRowHeight() {
    // Row height is measured in the grid font and the canvas font is put back afterwards.
    TCanvasFontScope scope(GetCanvas(), GetFont());
    const int h = std::max(1, GetCanvas()->TextHeight(kMeasure));
    TTextMetric tm;
    GetCanvas()->GetTextMetrics(tm);
    // Base padding: 1 pixel when flat, else 3, plus the grid line width when row lines are drawn.
    const int base = (flat ? 1 : 3) + (dbOptions.Contains(dgRowLines) ? gridLineWidth : 0);
    int rowH;
    // With neither rowHeight nor rowLines set, a row is one line of the measure string plus
    // padding. Otherwise it is rowLines font lines plus rowHeight.
    if (rowHeight < 1 && rowLines < 1)
        rowH = h + base;
    else
        rowH = (tm.tmHeight + tm.tmExternalLeading) * rowLines + rowHeight;
    // Rounds the text area to whole lines of h. Example: h 16, base 4, rowH 40: d 36 is 2 lines,
    // remainder 4 is not above 8, so rowH becomes 36. With rowH 45 the remainder is 9, so 3 lines
    // and rowH 52. rowLines and rowHeight are rewritten to match.
    if (optionsEh.Contains(dghFitRowHeightToText)) {
        int d = rowH - base;
        int lines = d / h;
        if (d % h > h / 2) ++lines;
        lines = std::max(1, lines);
        rowH = lines * h + base;
        rowLines = (rowH - base) / h;
        rowHeight = base;
    }
    rowH = std::max(1, rowH);
    SetDefaultRowHeight(rowH);
    // The button height depends on the default row height just set, so it must follow
    // SetDefaultRowHeight.
    fitEditButtonHeight();
    // Wrapping is allowed only when a full line, its leading and textAllowance fit strictly inside
    // a row.
    allowWordWrap =
        tm.tmHeight + tm.tmExternalLeading + tm.tmInternalLeading + textAllowance < rowH;
}

// A button is square unless the row is too low for that; a row measured before the window is
// made (the button width not yet known) is fitted again once it is.
void TCustomDBGridEh::fitEditButtonHeight() {
    const int rowH = GetDefaultRowHeight();
    // The threshold is one and a half button widths, rounded: above it the button is
    // editButtonWidth high, otherwise as high as the row.
    editButtonHeight = rowH > (3 * editButtonWidth + 1) / 2 ? editButtonWidth : rowH;
}

void TCustomDBGridEh::measureTitleHeight() {
    // The title row takes the tallest column title font; with no columns the grid title font is
    // used instead. textAllowance is added on top.
    int t = 0;
    for (int i = 0; i < columns->Count(); ++i) {
        TCanvasFontScope scope(GetCanvas(), columns->GetItems(i)->title->GetFont());
        t = std::max(t, GetCanvas()->TextHeight(kMeasure));
    }
    if (columns->Count() == 0) {
        TCanvasFontScope scope(GetCanvas(), titleFont.get());
        t = GetCanvas()->TextHeight(kMeasure);
    }
    SetRowHeights(0, t + textAllowance);
}

int TCustomDBGridEh::rawWidthOf(TColumnEh* Column) {
    // Hidden columns get -1 with column lines and 0 without; buildTitleTree gives leaves the same
    // widths.
    if (Column->visible) return Column->GetWidth();
    return dbOptions.Contains(dgColLines) ? -1 : 0;
}

void TCustomDBGridEh::SetColumnAttributes() {
    // New entries start at the default width and as tab stops, so both vectors always match
    // colCount.
    if (colWidths.size() != size_t(colCount)) colWidths.resize(size_t(colCount), defaultColWidth);
    if (tabStops.size() != size_t(colCount)) tabStops.resize(size_t(colCount), true);
    const std::vector<int> before = colWidths;
    // The indicator has a fixed width and is never a tab stop.
    if (indicatorOffset) {
        colWidths[0] = IndicatorWidthEh;
        tabStops[0] = false;
    }
    TDataSet* ds = dataLink->GetDataSet();
    for (int i = 0; i < columns->Count(); ++i) {
        int raw = i + indicatorOffset;
        if (raw >= colCount) break;
        TColumnEh* c = columns->GetItems(i);
        colWidths[size_t(raw)] = rawWidthOf(c);
        TField* f = c->GetField();
        // A missing field counts as read-only. For a lookup field, the key field in its own
        // dataset must also be found and writable.
        bool readOnlyField = !f || f->GetReadOnly();
        if (f && f->GetFieldKind() == fkLookup) {
            TDataSet* owner = f->GetDataSet();
            TField* key = owner ? owner->FindField(f->GetKeyFields()) : nullptr;
            readOnlyField = readOnlyField || !owner || !key || key->GetReadOnly();
        }
        // Tab reaches only editable cells: a visible, writable column on an active link with a
        // bound field that is not calculated.
        tabStops[size_t(raw)] = c->visible && !c->GetReadOnly() && dataLink->GetActive() && ds &&
                                f && f->GetFieldKind() != fkCalculated && !readOnlyField;
    }
    // Calls the base grid directly; this class's override would write the widths back into the
    // columns.
    if (colWidths != before) TCustomGrid::ColWidthsChanged();
}

void TCustomDBGridEh::autoFitColumns() {
    const int n = visibleColumns->Count();
    if (n == 0) return;
    // A column whose SetWidth did not keep the asked width is marked limited. From then on it
    // counts as fixed and the rest share what remains.
    std::vector<bool> limited(size_t(n), false);
    int avail = 0, given = 0;
    // Each pass that does not stop has limited at least one more column, so n passes are enough.
    for (int pass = 0; pass < n; ++pass) {
        // The vertical bar's visibility changes the client width, so the bar is updated before
        // each measurement.
        UpdateScrollBar();
        int fixedSum = 0, initSum = 0, freeCount = 0;
        for (int k = 0; k < n; ++k) {
            TColumnEh* c = visibleColumns->GetColumn(k);
            if (!c->autoFitColWidth || limited[size_t(k)]) {
                fixedSum += c->GetWidth();
            } else {
                initSum += c->initWidth;
                ++freeCount;
            }
        }
        // Example: client 500, fixed columns 100, indicator 12, 4 visible columns with column
        // lines: 500 - 100 - 12 - 4 - 1 = 383.
        avail = std::max(0, std::max(GetClientWidth(), minAutoFitWidth) - fixedSum);
        if (dbOptions.Contains(dgIndicator)) avail -= GetColWidths(0);
        if (dbOptions.Contains(dgColLines)) avail -= n;
        if (dbOptions.Contains(dgIndicator) && dbOptions.Contains(dgColLines)) avail -= 1;
        avail = std::max(0, avail);
        bool newlyLimited = false;
        given = 0;
        for (int k = 0; k < n; ++k) {
            TColumnEh* c = visibleColumns->GetColumn(k);
            if (!c->autoFitColWidth || limited[size_t(k)]) continue;
            // no initial widths to go by: equal shares
            int asked = initSum > 0 ? MulDiv(c->initWidth, avail, initSum) : avail / freeCount;
            c->SetWidth(asked);
            if (c->GetWidth() != asked) {
                limited[size_t(k)] = true;
                newlyLimited = true;
            }
            given += c->GetWidth();
        }
        if (!newlyLimited) break;
    }
    // Rounding or limits can leave the total off; the last free column takes the difference, never
    // below zero.
    if (given != avail)
        for (int k = n - 1; k >= 0; --k) {
            TColumnEh* c = visibleColumns->GetColumn(k);
            if (c->autoFitColWidth && !limited[size_t(k)]) {
                c->SetWidth(std::max(0, c->GetWidth() + avail - given));
                break;
            }
        }
}

// ---- the multi-level title ----------------------------------------------------------------------

void TCustomDBGridEh::buildTitleTree() {
    THeadTreeNode* root = titleTree.get();
    root->FreeAllChild();
    const int count = columns->Count();
    const int line = dbOptions.Contains(dgColLines) ? 1 : 0;
    // leafNodes has one entry per column, hidden ones included, so it is indexed by data column.
    leafNodes.assign(size_t(count), nullptr);
    const int rowH = GetRowHeights(0);
    for (int i = 0; i < count; ++i) {
        TColumnEh* c = columns->GetItems(i);
        int w = c->visible ? c->GetWidth() : (line ? -1 : 0);
        // Each leaf starts as a child of the root at the current title row height.
        THeadTreeNode* leaf = root->AddChild(root, c->title->GetCaption(), w, rowH);
        leaf->Column = c;
        // A sorted column's leaf is indented by SortMarkerIndentEh for the marker.
        leaf->WIndent = c->title->sortMarker != smNoneEh ? SortMarkerIndentEh : 0;
        leaf->VLineWidth = line;
        leafNodes[size_t(i)] = leaf;
    }
    const QString sep = QStringLiteral("|");
    // Adjacent captions with the same first part share an upper cell; a pass makes one such
    // cell, and passes repeat until nothing merges. A run stops where the leaves' upper
    // cells differ.
    for (bool merged = true; merged;) {
        merged = false;
        for (int i = 0; i < count && !merged; ++i) {
            THeadTreeNode* leaf = leafNodes[size_t(i)];
            // A caption with no second part (position 0) cannot merge.
            if (WordPositionEh(2, leaf->Text, sep) == 0) continue;
            const QString first = ExtractWordEh(1, leaf->Text, sep);
            int last = i;
            for (int j = i + 1; j < count; ++j) {
                THeadTreeNode* next = leafNodes[size_t(j)];
                // Example: "A|X|p" and "A|X|q" merge under "A" in one pass, leaving "X|p" and
                // "X|q" under the same new cell; the next pass merges "X". A leaf under a
                // different upper cell ends the run even when its first part matches.
                if (next->Host != leaf->Host || ExtractWordEh(1, next->Text, sep) != first) break;
                last = j;
            }
            for (int k = i; k <= last; ++k) {
                THeadTreeNode* l = leafNodes[size_t(k)];
                int rest = WordPositionEh(2, l->Text, sep);
                // Each leaf in the run keeps only the text from its second part on.
                l->Text = rest > 0 ? l->Text.mid(rest - 1) : QString();
            }
            root->Union(leaf, leafNodes[size_t(last)], 20, first);
            merged = true;
        }
    }
}

THeadTreeNode* TCustomDBGridEh::GetColumnLeaf(int DataCol) const {
    // Null for an index out of range, and for every column while no multi-level title is built.
    if (DataCol < 0 || DataCol >= int(leafNodes.size())) return nullptr;
    return leafNodes[size_t(DataCol)];
}

// Heights of the levels below Node; returns the height of Node's subtree.
int TCustomDBGridEh::measureTitleNode(THeadTreeNode* Node) {
    // A node with no children adds no height below itself.
    if (!Node->Child) return 0;
    struct Measured {
        THeadTreeNode* node;
        int sub;
    };
    std::vector<Measured> kids;
    int most = 0;
    // Children form a ring: Next from the last child leads back to Child, which ends the loop.
    THeadTreeNode* c = Node->Child;
    do {
        int sub = c->Child ? measureTitleNode(c) : 0;
        TFont* f = c->Column ? c->Column->title->GetFont() : titleFont.get();
        TCanvasFontScope scope(GetCanvas(), f);
        // An empty caption is measured as a space so it still takes one line.
        QString text = c->Text.isEmpty() ? QStringLiteral(" ") : c->Text;
        // The text is wrapped to the cell width less 4 pixels and the sort indent, at least 1
        // pixel.
        int w = std::max(1, c->Width - 4 - c->WIndent);
        int own = 0;
        // A vertical caption is as tall as its text is wide plus 6 pixels, with no margin added.
        if (c->Column && c->Column->title->GetOrientation() == tohVertical) {
            if (c->Width >= 1) own = GetCanvas()->TextWidth(text) + 6;
        } else {
            // A hidden cell (width below 1) gets only the margin.
            if (c->Width >= 1) {
                TRect r{0, 0, w, 0};
                GetCanvas()->DrawText(text, r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
                own = r.Height();
            }
            own += vTitleMargin;
        }
        kids.push_back(Measured{c, sub});
        most = std::max(most, sub + own);
        c = c->Next;
    } while (c != Node->Child);
    for (const Measured& m : kids)
        m.node->Height = m.node->Child ? most - m.sub : most;
    return most;
}

// ---- column widths and scaling ------------------------------------------------------------------

void TCustomDBGridEh::RowHeightsChanged() {
    // Handles only a row sized by the mouse; std::exchange clears the flag in the same step. The
    // first data row that differs from the default becomes the new row height for every row.
    if (std::exchange(rowSizedByMouse, false)) {
        // the data rows: below the titles, up to the filler row (with footers) or the last row
        const int last = footerRowCount > 0 ? rowCount - footerRowCount - 2 : rowCount - 1;
        for (int r = titleOffset; r <= last; ++r) {
            const int h = GetRowHeights(r);
            if (h == GetDefaultRowHeight()) continue;
            rowLines = 0;
            rowHeight = h;
            LayoutChanged();
            UpdateScrollBar();
            break;
        }
    }
    TCustomGrid::RowHeightsChanged();
}

void TCustomDBGridEh::ColWidthsChanged() {
    // The column edits run under the layout lock; on an exception the layout is cancelled and the
    // exception passes on, otherwise EndLayout completes it.
    if ((dataLink->GetActive() || columns->GetState() == csCustomized) && AcquireLayoutLock()) {
        try {
            TCustomGrid::ColWidthsChanged();
            for (int i = 0; i < columns->Count(); ++i) {
                int raw = i + indicatorOffset;
                if (raw >= colCount || raw >= int(colWidths.size())) break;
                int w = colWidths[size_t(raw)];
                // Only positive widths are passed through AllowedWidth, so the -1 and 0 widths of
                // hidden columns stay as they are.
                if (w > 0) colWidths[size_t(raw)] = columns->GetItems(i)->AllowedWidth(w);
            }
            // Without fitting, each column simply takes its grid width.
            const bool fitting = autoFitColWidths && !IsDesigning();
            const int n = visibleColumns->Count();
            for (int k = 0; k < n; ++k) {
                TColumnEh* c = visibleColumns->GetColumn(k);
                int raw = c->GetIndex() + indicatorOffset;
                if (raw < 0 || raw >= colCount) continue;
                int w = GetColWidths(raw);
                if (!fitting) {
                    c->SetWidth(w);
                    continue;
                }
                int oldW = c->GetWidth();
                if (w == oldW) continue;
                // A fitted column keeps its width in initWidth, scaled by the resize. Example:
                // initWidth 100, old width 200, new 250 gives 125. The next column's initWidth
                // loses the 25 it gained, unless the whole right part is resized.
                if (!c->autoFitColWidth) {
                    c->SetWidth(w);
                } else if (oldW > 0) {
                    int oldInit = c->initWidth;
                    c->initWidth = MulDiv(c->initWidth, w, oldW);
                    if (!optionsEh.Contains(dghResizeWholeRightPart)) {
                        if (k + 1 < n) {
                            TColumnEh* next = visibleColumns->GetColumn(k + 1);
                            next->initWidth = std::max(0, next->initWidth + oldInit - c->initWidth);
                        }
                    }
                }
                // Example: the column grows by 30 and the fitted columns to its right total 300,
                // so an initWidth of 150 becomes MulDiv(270, 150, 300) = 135, never below 1.
                if (optionsEh.Contains(dghResizeWholeRightPart)) {
                    // the columns to the right give or take the difference in proportion
                    int d = w - oldW, s = 0;
                    for (int r = k + 1; r < n; ++r)
                        if (visibleColumns->GetColumn(r)->autoFitColWidth)
                            s += visibleColumns->GetColumn(r)->GetWidth();
                    if (s > 0)
                        for (int r = k + 1; r < n; ++r) {
                            TColumnEh* rc = visibleColumns->GetColumn(r);
                            if (rc->autoFitColWidth)
                                rc->initWidth = std::max(1, MulDiv(s - d, rc->initWidth, s));
                        }
                }
            }
        } catch (...) {
            CancelLayout();
            throw;
        }
        EndLayout();
    } else {
        // Without the lock or real columns, only the base grid updates and the handler is told.
        TCustomGrid::ColWidthsChanged();
        if (OnColWidthsChanged) OnColWidthsChanged(this);
    }
}

void TCustomDBGridEh::ChangeScale(int M, int D) {
    // Scaling by 1 or by a zero divisor changes nothing.
    if (M == D || D == 0) return;
    auto scale = [M, D](TFont* F) { F->SetSize(MulDiv(F->GetSize(), M, D)); };
    if (!parentFont) {
        // The title font takes the scaled size of the grid font, not its own. Only fonts marked as
        // assigned on a column, title or footer are scaled here.
        titleFont->SetSize(MulDiv(GetFont()->GetSize(), M, D));
        scale(footerFont.get());
    }
    TUpdateBracket<TDBGridColumnsEh> update(*columns);
    int sum = 0, scaledBefore = 0;
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* c = columns->GetItems(i);
        if (c->assignedValues.Contains(cvFont)) scale(c->font.get());
        if (c->assignedValues.Contains(cvTitleFont)) scale(c->title->font.get());
        if (c->footer->GetAssignedValues().Contains(cvFooterFont)) scale(c->footer->GetFont());
        for (int k = 0; k < c->footers->Count(); ++k)
            if (c->footers->GetItems(k)->GetAssignedValues().Contains(cvFooterFont))
                scale(c->footers->GetItems(k)->GetFont());
        // running sums: the scaled total has no rounding drift
        sum += c->GetWidth();
        // Example: widths 10, 10, 10 scaled by 4/3 give running totals 13, 27 and 40, so widths
        // 13, 14, 13 that sum to MulDiv(30, 4, 3); scaling each one alone would give 39.
        int scaled = MulDiv(sum, M, D);
        c->SetWidth(scaled - scaledBefore);
        scaledBefore = scaled;
    }
    update.End();
}

// ---- rows ---------------------------------------------------------------------------------------

int TCustomDBGridEh::VisibleDataRowCount() {
    // Footers and the filler row above them are not data rows. At least one row is reported.
    int n =
        footerRowCount > 0 ? rowCount - footerRowCount - 1 - titleOffset : rowCount - titleOffset;
    return std::max(1, n);
}

void TCustomDBGridEh::UpdateRowCount() {
    const int oldRows = rowCount;
    const int wasCol = current.X;
    // Guarantees at least one row below the titles.
    if (rowCount <= titleOffset) SetRowCount(titleOffset + 1);
    SetFixedRows(titleOffset);
    // the rows never scroll: the dataset moves under them
    if (topLeft.Y != fixedRows) SetTopRow(fixedRows);
    const int line = dbOptions.Contains(dgRowLines) ? gridLineWidth : 0;
    // The height of one data row including its grid line.
    const int step = defaultRowHeight + line;
    const int titleH = titleOffset ? GetRowHeights(0) : 0;
    const int titleBottom = titleOffset ? titleH + line : 0;
    const int client = GetClientHeight();
    const int footerH = step * footerRowCount;
    // Applies the default height again and puts the measured title height back on row 0.
    auto resetHeights = [&] {
        SetDefaultRowHeight(defaultRowHeight);
        if (titleOffset) SetRowHeights(0, titleH);
    };
    // The filler row takes what is left between the data rows and the footers.
    auto placeFooters = [&](int DataRows) {
        SetRowCount(titleOffset + DataRows + 1 + footerRowCount);
        int filler = client - titleBottom - DataRows * step - line - footerH;
        SetRowHeights(titleOffset + DataRows, std::max(0, filler));
    };
    // No records: the cursor first moves to the single row left, then the rows shrink to one.
    if (!dataLink->GetActive() || dataLink->GetRecordCount() == 0) {
        if (current.Y != titleOffset && titleOffset < rowCount)
            MoveColRow(current.X, titleOffset, true, false);
        SetRowCount(titleOffset + 1);
        if (HandleAllocated()) {
            resetHeights();
            if (footerRowCount > 0) placeFooters(1);
        }
    } else {
        resetHeights();
        if (footerRowCount == 0) {
            // as many records as there are fully shown rows (a row's last line may be cut)
            dataLink->SetBufferCount(std::max(1, (client + line - titleBottom) / step));
            SetRowCount(dataLink->GetRecordCount() + titleOffset);
        } else {
            // The same example with 2 footers: (300 - 21 - 1 - 38) / 19 = 12 records.
            int fit = step > 0 ? (client - titleBottom - line - footerH) / step : 1;
            dataLink->SetBufferCount(std::max(1, fit));
            placeFooters(dataLink->GetRecordCount());
        }
        // In row-select mode the top row is reset again after the row count changes.
        if (dbOptions.Contains(dgRowSelect) && topLeft.Y != fixedRows) SetTopRow(fixedRows);
        UpdateActive();
    }
    // the base grid pushes the current cell off the fixed columns as the rows change; a frozen
    // current column stays
    if (wasCol >= indicatorOffset && wasCol < fixedCols && current.X != wasCol &&
        !dbOptions.Contains(dgRowSelect)) {
        current.X = wasCol;
        anchor.X = wasCol;
    }
    if (rowCount != oldRows) Invalidate();
}

void TCustomDBGridEh::UpdateActive() {
    if (!dataLink->GetActive()) return;
    // a record change the search did not make ends it
    if (incSearchActive && !incSearchMoving) StopIncSearch();
    // The grid row is the title offset plus the active record's place in the link's buffer. selRow
    // is updated even when the row does not move.
    int row = titleOffset + dataLink->GetActiveRecord();
    if (row < rowCount && row != current.Y) {
        if (!dbOptions.Contains(dgAlwaysShowEditor)) HideEditor();
        MoveColRow(current.X, row, true, false);
    }
    selRow = row;
    InvalidateEditor();
}

void TCustomDBGridEh::InvalidateFooter() {
    if (!HandleAllocated()) return;
    // The footers are the last footerRowCount rows.
    for (int i = rowCount - 1; i >= rowCount - footerRowCount && i >= 0; --i)
        InvalidateRow(i);
}

void TCustomDBGridEh::Scroll(int Distance) {
    if (!HandleAllocated()) return;
    // The old current row's box is taken before anything moves so that it can be repainted
    // afterwards.
    TRect oldRow = BoxRect(0, current.Y, colCount - 1, current.Y);
    int dataRows =
        footerRowCount > 0 ? rowCount - footerRowCount - 1 - titleOffset : rowCount - titleOffset;
    // The row count is worked out again when the active record falls outside the rows or the
    // record count differs from them.
    if (dataLink->GetActiveRecord() >= dataRows || dataLink->GetRecordCount() != dataRows)
        UpdateRowCount();
    bool barShown = ScrollBarVisible(handle, SB_VERT);
    UpdateScrollBar();
    // A bar that appears or disappears changes the client width, so fitted columns need a new
    // layout.
    if (barShown != ScrollBarVisible(handle, SB_VERT) && autoFitColWidths && !IsDesigning())
        DeferLayout();
    UpdateActive();
    ::InvalidateRect(handle, &oldRow, false);
    InvalidateRow(current.Y);
    // A jump larger than the visible rows repaints everything. A smaller one shifts the data rows
    // by Distance row steps, so a positive Distance moves the content up.
    if (Distance != 0) {
        HideEditor();
        if (std::abs(Distance) > VisibleDataRowCount()) {
            Invalidate();
        } else {
            const int line = dbOptions.Contains(dgRowLines) ? gridLineWidth : 0;
            int lastData = footerRowCount > 0 ? rowCount - footerRowCount - 2 : rowCount - 1;
            TRect area = BoxRect(0, titleOffset, colCount - 1, lastData);
            // The box grows to take in the grid lines on its right and bottom edges.
            area.Right += gridLineWidth;
            area.Bottom += line;
            if (area.Width() > 0 && area.Height() > 0)
                ScrollWindow(handle, 0, -Distance * (defaultRowHeight + line), &area, &area);
            if (dbOptions.Contains(dgIndicator)) InvalidateRow(current.Y);
        }
        if (dbOptions.Contains(dgAlwaysShowEditor)) ShowEditor();
    }
    InvalidateFooter();
    // Paints right away only when updates are not locked.
    if (updateLock == 0) Update();
}

void TCustomDBGridEh::TimedScroll(TGridScrollDirection Direction) {
    if (!dataLink->GetActive()) return;
    TDataSet* ds = dataLink->GetDataSet();
    // Example: active record 3 of 10 shown: up moves by -4, one record above the top row; down
    // moves by 7, one past the bottom row.
    if (Direction.Contains(sdUp)) ds->MoveBy(-dataLink->GetActiveRecord() - 1);
    if (Direction.Contains(sdDown))
        ds->MoveBy(dataLink->GetRecordCount() - dataLink->GetActiveRecord());
    TGridScrollDirection sideways;
    if (Direction.Contains(sdLeft)) sideways.Include(sdLeft);
    if (Direction.Contains(sdRight)) sideways.Include(sdRight);
    // Vertical moves go through the dataset; only left and right reach the base grid.
    if (!sideways.Empty()) TCustomGrid::TimedScroll(sideways);
}

bool TCustomDBGridEh::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
    // When the base handler does not take the wheel it moves one record. Either way the wheel is
    // reported as handled.
    if (TControl::DoMouseWheelDown(Shift, MousePos)) return true;
    if (dataLink->GetActive()) dataLink->GetDataSet()->MoveBy(1);
    return true;
}

bool TCustomDBGridEh::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
    if (TControl::DoMouseWheelUp(Shift, MousePos)) return true;
    if (dataLink->GetActive()) dataLink->GetDataSet()->MoveBy(-1);
    return true;
}

// ---- the vertical scroll bar --------------------------------------------------------------------

bool TCustomDBGridEh::recordsNumbered() const {
    return sumList->IsSequenced();
}

void TCustomDBGridEh::UpdateScrollBar() {
    if (!dataLink->GetActive() || !HandleAllocated()) return;
    TDataSet* ds = dataLink->GetDataSet();
    TScrollInfo now;
    now.fMask = SIF_ALL;
    GetScrollInfo(handle, SB_VERT, now);
    TScrollInfo want;
    want.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // Numbered records give a real bar. Example: 100 records and 10 rows: range 1 to 109, page 10,
    // position the record number, which stays unchanged while inserting.
    if (recordsNumbered()) {
        want.nMin = 1;
        want.nPage = UINT(VisibleDataRowCount());
        want.nMax = sumList->GetRecordCount() + int(want.nPage) - 1;
        want.nPos = ds->GetState() == dsInsert ? now.nPos : sumList->GetRecNo();
    } else {
        // top, middle or bottom only
        want.nMin = 0;
        want.nMax = 4;
        want.nPage = 0;
        // Without numbering, the bar has five positions: 0 at the start, 4 at the end, 2 anywhere
        // else.
        want.nPos = ds->Bof() ? 0 : ds->Eof() ? 4 : 2;
    }
    // A hidden bar gets an empty range.
    if (!vertScrollBar->GetVisible()) want.nMax = want.nMin;
    // written again also when something else hid it (the base grid's own bar settings)
    const int range = want.nMax - want.nMin + 1;
    // The bar shows when its range is larger than one page. The visibility is compared as well, so
    // a bar hidden elsewhere is written again.
    const bool shows = want.nMax > want.nMin && (want.nPage == 0 || int(want.nPage) < range);
    if (want.nMin != now.nMin || want.nMax != now.nMax || want.nPage != now.nPage ||
        want.nPos != now.nPos || shows != ScrollBarVisible(handle, SB_VERT))
        SetScrollInfo(handle, SB_VERT, want, true);
}

void TCustomDBGridEh::vertScroll(TMessage& Message) {
    TWMScroll m(Message);
    const int code = m.ScrollCode();
    if (code == SB_ENDSCROLL) return;
    if (!AcquireFocus() || !dataLink->GetActive()) return;
    TDataSet* ds = dataLink->GetDataSet();
    // Codes that MoveByScrollCodeEh reports as handled go no further.
    if (MoveByScrollCodeEh(dataLink.get(), code)) return;
    switch (code) {
    case SB_PAGEUP:
        ds->MoveBy(-VisibleDataRowCount());
        break;
    case SB_PAGEDOWN:
        ds->MoveBy(VisibleDataRowCount());
        break;
    case SB_THUMBTRACK: {
        TScrollInfo si;
        si.fMask = SIF_TRACKPOS;
        GetScrollInfo(handle, SB_VERT, si);
        lastTrackPos = si.nTrackPos;
        // The dataset follows the thumb only when tracking is on and records are numbered.
        // thumbTracked stops the closing position message from moving it again.
        if (vertScrollBar->GetTracking() && recordsNumbered()) {
            ds->MoveBy(si.nTrackPos - sumList->GetRecNo());
            thumbTracked = true;
        }
        break;
    }
    case SB_THUMBPOSITION: {
        if (thumbTracked) {
            thumbTracked = false;
            break;
        }
        // the message carries 16 bits only: the track position read while dragging is whole
        int pos = lastTrackPos >= 0 ? lastTrackPos : int(HIWORD(Message.WParam));
        lastTrackPos = -1;
        if (recordsNumbered()) {
            // Positions at either end move to the first or last record; positions in between go to
            // that record number.
            if (pos <= 1)
                ds->First();
            else if (pos < sumList->GetRecordCount())
                sumList->SetRecNo(pos);
            else
                ds->Last();
        } else {
            MoveToFiveStepThumbEh(ds, pos, VisibleDataRowCount());
        }
        break;
    }
    default:
        break;
    }
}

// ---- column moves -------------------------------------------------------------------------------

void TCustomDBGridEh::SelectColumnByIndex(int ACol, int Direction, bool ExtendRectangle) {
    const bool rowSelect = dbOptions.Contains(dgRowSelect);
    TDataSet* ds = dataLink->GetActive() ? dataLink->GetDataSet() : nullptr;
    // Before a column move, a rectangle selection is started at the current cell unless a column
    // or rectangle selection exists; it is extended after the move.
    if (ExtendRectangle && !rowSelect && ds) {
        TGridSelectionKindEh kind = selection->GetSelectionType();
        if (kind != gskColumns && kind != gskRectangle)
            selection->GetRect()->Select(GetSelectedIndex(), ds->GetBookmark(), false);
    }
    // Pending edits are posted to the record before the column changes.
    dataLink->UpdateRecord();
    // The target is kept inside the data columns.
    ACol = std::max<int>(indicatorOffset, std::min(ACol, colCount - 1));
    if (Direction != 0) {
        // Columns of zero or negative width (hidden) are skipped in Direction. Running off either
        // end leaves the column unchanged and returns before the selection is extended.
        while (ACol >= indicatorOffset && ACol < colCount && GetColWidths(ACol) <= 0)
            ACol += Direction;
        if (ACol < indicatorOffset || ACol >= colCount) return;
    }
    if (ACol != current.X) {
        // colExitRunning is set while ColExit runs, so a column move made from inside ColExit
        // skips this step. When ColExit moves the cursor itself, that move stands.
        if (!colExitRunning) {
            int was = current.X;
            colExitRunning = true;
            TScopeGuard reset([this] { colExitRunning = false; });
            ColExit();
            reset.End();
            if (current.X != was) return;
        }
        if (incSearchActive) StopIncSearch();
        if (!dbOptions.Contains(dgAlwaysShowEditor)) HideEditor();
        if (!rowSelect) MoveCol(ACol);
        TColumnEh* c = ColumnAt(ACol - indicatorOffset);
        // Checkbox columns do not open the editor even when it is always shown.
        if (dbOptions.Contains(dgAlwaysShowEditor) && !(c && c->GetColumnType() == ctkCheckboxes))
            ShowEditor();
        ColEnter();
    }
    if (ExtendRectangle && !rowSelect && ds)
        selection->GetRect()->Select(GetSelectedIndex(), ds->GetBookmark(), true);
}

void TCustomDBGridEh::MoveCol(int ACol) {
    if (ACol < 0 || ACol >= colCount) return;
    // Frozen data columns are fixed columns in the base grid, so they are reached with MoveColRow
    // on the current row; other columns use SetCol.
    if (ACol >= indicatorOffset && ACol < fixedCols)
        MoveColRow(ACol, current.Y, true, false);
    else
        SetCol(ACol);
}
