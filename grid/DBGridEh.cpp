// The grid object: construction and destruction, the layout lock, loading, notifications,
// the window and its messages, property setters, editing questions and the events.
#include "DBGridEh.h"

#include "Dates.h"
#include "Forms.h"
#include "DBCtrls.h"
#include "ScopeGuard.h"

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <utility>

// Binds a dataset, through a data link, to a collection of columns drawn on the base grid's cells,
// and keeps the two in step. Layout work is batched by two counters, the update lock and the
// layout lock; InternalLayout runs when the outermost EndLayout closes, and a posted
// deferred-layout message retries until neither lock is held. News from the dataset comes in
// through LinkActive, DataChanged, EditingChanged and RecordChanged. Cell text flows from the
// field into editText in GetEditText and back into the field in UpdateData. Removal notifications
// clear every reference that the columns, the sum list and the grid hold to a component that is
// going, and most property setters store their value and then call LayoutChanged.
void GridError(const QString& Message) {
    throw EInvalidGridOperation(Message);
}

namespace {

// Line breaks as the editor wants them: CR LF.
QString withCrLf(const QString& S) {
    QString t = S;
    // The order matters: CR LF pairs are turned into LF first, so a pair cannot become two breaks.
    // For example, "a\rb\nc\r\nd" becomes "a\r\nb\r\nc\r\nd".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return t;
}

// The line of a key list that equals Text exactly, -1 when none.
int exactLine(TStrings* List, const QString& Text) {
    // The comparison is exact and case-sensitive, and with duplicate lines the first one wins.
    for (int i = 0; i < List->Count(); ++i)
        if (List->Get(i) == Text) return i;
    return -1;
}

} // namespace

// ---- construction -------------------------------------------------------------------------------

TCustomDBGridEh::TCustomDBGridEh(TComponent* AOwner) : TCustomGrid(AOwner) {
    RegisterGridCursorsEh();
    defaultDrawing = false;
    loadImages();
    virtualView = true;
    scrollBars = ssHorizontal;
    options = TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine,
                           goColSizing,     goColMoving,     goEditing,  goTabs};
    // CreateColumns is the factory for the column collection, and the grid owns what it returns.
    columns.reset(CreateColumns());
    visibleColumns = std::make_unique<TColumnsEhList>();
    // A small grid of two rows and two columns stands until a dataset or loaded columns give the
    // real counts.
    SetRowCount(2);
    SetColCount(2);
    dataLink = std::make_unique<TGridDataLinkEh>(this);
    color = clWindow;
    parentColor = false;
    titleFont = std::make_unique<TFont>();
    // The title font starts as a copy of the grid font. Its OnChange is set after the Assign, so
    // this first copy does not clear parentFont in titleFontChanged.
    titleFont->Assign(GetFont());
    titleFont->OnChange = [this](TObject* Sender) { titleFontChanged(Sender); };
    saveCellExtents = false;
    bookmarks = std::make_unique<TBookmarkListEh>(this);
    titleTree = std::make_unique<THeadTreeNode>(QStringLiteral("Root"), 0, 10);
    horzScrollBar = std::make_unique<TDBGridEhScrollBar>(this, sbHorizontal);
    vertScrollBar = std::make_unique<TDBGridEhScrollBar>(this, sbVertical);
    sortMarkedColumns = std::make_unique<TColumnsEhList>();
    selection = std::make_unique<TDBGridEhSelection>(this);
    footerFont = std::make_unique<TFont>();
    footerFont->Assign(GetFont());
    footerFont->OnChange = [this](TObject* Sender) { footerFontChanged(Sender); };
    sumList = std::make_unique<TDBGridEhSumList>(this);
    // A change in a sum repaints only the footer, not the whole grid.
    sumList->SumListChanged = [this](TObject*) { InvalidateFooter(); };
    sumList->OnRecalcAll = [this](TObject*) {
        if (OnSumListRecalcAll) OnSumListRecalcAll(this);
    };
}

TCustomDBGridEh::~TCustomDBGridEh() {
    // Marks the grid as destroying, so Notification returns early from here on.
    Destroying();
    // Removes the idle handler, whose lambda captures this, before the grid goes.
    SetSortMarkingPending(false);
    if (selection) selection->Clear();
    // The link goes first: no news of the dataset reaches a grid being taken apart. The
    // footers leave their sum items to the sum list, which goes after them.
    dataLink.reset();
    columns.reset();
    sumList.reset();
    visibleColumns.reset();
    sortMarkedColumns.reset();
    horzScrollBar.reset();
    vertScrollBar.reset();
    bookmarks.reset();
    leafNodes.clear();
    titleTree.reset();
    selection.reset();
}

// The constructor calls this to make the column collection, and the returned object is owned by
// columns.
TDBGridColumnsEh* TCustomDBGridEh::CreateColumns() {
    return new TDBGridColumnsEh(this);
}

TFont* TCustomDBGridEh::SortIndexFont() {
    // One font is shared by every grid. It is made on the first call and lives until the program
    // ends.
    static std::unique_ptr<TFont> font;
    if (!font) {
        font = std::make_unique<TFont>();
        font->SetName(QStringLiteral("Arial"));
        // The height is the sort marker image height minus one, negated.
        font->SetHeight(-(SortMarkerImageHeightEh - 1));
    }
    return font.get();
}

// ---- the layout lock ----------------------------------------------------------------------------

void TCustomDBGridEh::BeginUpdate() {
    // The counter stops at 255, and EndUpdate never takes it below zero.
    if (updateLock < 255) ++updateLock;
}

void TCustomDBGridEh::EndUpdate() {
    if (updateLock > 0) --updateLock;
}

void TCustomDBGridEh::BeginLayout() {
    BeginUpdate();
    // Only the outermost BeginLayout puts the columns into update, and only the matching EndLayout
    // takes them out of it.
    if (layoutLock == 0) columns->BeginUpdate();
    ++layoutLock;
}

void TCustomDBGridEh::EndLayout() {
    // An EndLayout without a matching BeginLayout does nothing.
    if (layoutLock == 0) return;
    // The guard unwinds both counters and the columns' update whether InternalLayout returns or
    // throws.
    TScopeGuard unlock([this] {
        if (layoutLock == 1) columns->EndUpdate();
        --layoutLock;
        EndUpdate();
    });
    // Only the outermost level lays out, so nested BeginLayout/EndLayout pairs cost one layout in
    // all.
    if (layoutLock == 1) InternalLayout();
    unlock.End();
}

// Releases one layout level as EndLayout does, but runs no InternalLayout.
void TCustomDBGridEh::CancelLayout() {
    if (layoutLock == 0) return;
    if (layoutLock == 1) columns->EndUpdate();
    --layoutLock;
    EndUpdate();
}

bool TCustomDBGridEh::AcquireLayoutLock() {
    // Returns false while any update or layout lock is held, so a change made inside a batch lays
    // nothing out here.
    if (updateLock != 0 || layoutLock != 0) return false;
    BeginLayout();
    return true;
}

void TCustomDBGridEh::LayoutChanged() {
    if (AcquireLayoutLock()) EndLayout();
}

// The caller may hold one layout level, and it is released here without a layout. The layout is
// instead posted as a message and run later from Dispatch.
void TCustomDBGridEh::DeferLayout() {
    if (HandleAllocated()) {
        TMsg queued;
        // The queue is peeked without removing anything, so at most one deferred-layout message
        // waits at a time.
        if (!PeekMessage(queued, handle, CM_DEFERLAYOUTEH, CM_DEFERLAYOUTEH, PM_NOREMOVE))
            PostMessage(handle, CM_DEFERLAYOUTEH, 0, 0);
    }
    CancelLayout();
}

// ---- loading and notifications ------------------------------------------------------------------

void TCustomDBGridEh::Loaded() {
    // The widths as loaded: the platform's part may already lay the grid out (its font).
    std::vector<int> loadedWidths;
    for (int i = 0; i < columns->Count(); ++i)
        loadedWidths.push_back(columns->GetItems(i)->GetWidth());
    TCustomGrid::Loaded();
    if (columns->Count() > 0) {
        // Sets one grid column per loaded column plus the indicator offset. For example, 5 columns
        // with an offset of 1 make 6 grid columns.
        SetColCount(columns->Count() + indicatorOffset);
        if (autoFitColWidths && !IsDesigning()) {
            columns->BeginUpdate();
            for (int i = 0; i < columns->Count() && i < int(loadedWidths.size()); ++i)
                columns->GetItems(i)->initWidth = loadedWidths[size_t(i)];
            columns->EndUpdate();
            SetScrollBars(ssNone);
        }
        rebuildSortMarkedColumns();
        // The sort-marking event fires only when some loaded column carries a marker.
        if (sortMarkedColumns->Count() > 0) SortMarkingChanged();
    }
    // The sum list hears about the end of loading only when a data source is set.
    if (GetDataSource()) sumList->AfterOwnerLoaded();
    LayoutChanged();
    DeferLayout();
}

// After loading: the sort-marked columns in the order of their indexes, renumbered from 1.
// A column loaded with a marker but no index joins at the end.
void TCustomDBGridEh::rebuildSortMarkedColumns() {
    std::vector<TColumnEh*> indexed, unindexed;
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* c = columns->GetItems(i);
        if (c->title->sortIndex > 0)
            indexed.push_back(c);
        else if (c->title->sortMarker != smNoneEh)
            unindexed.push_back(c);
    }
    // A stable sort keeps the column order among equal indexes. Example: A with index 3, B with a
    // marker but index 0, and C with index 1 give the order C, A, then B, numbered 1, 2, 3.
    std::stable_sort(indexed.begin(), indexed.end(), [](TColumnEh* a, TColumnEh* b) {
        return a->title->sortIndex < b->title->sortIndex;
    });
    indexed.insert(indexed.end(), unindexed.begin(), unindexed.end());
    sortMarkedColumns->Clear();
    for (size_t i = 0; i < indexed.size(); ++i) {
        indexed[i]->title->sortIndex = int(i) + 1;
        // A column that had an index but no marker is shown sorted down.
        if (indexed[i]->title->sortMarker == smNoneEh) indexed[i]->title->sortMarker = smDownEh;
        sortMarkedColumns->Add(indexed[i]);
    }
}

void TCustomDBGridEh::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomGrid::Notification(AComponent, Operation);
    // Only removals matter, and none is handled while the grid itself is being destroyed.
    if (Operation != opRemove || IsDestroying() || !columns) return;
    // The component may be half gone: only its address is compared.
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* c = columns->GetItems(i);
        if (static_cast<TComponent*>(c->popupMenu) == AComponent) c->popupMenu = nullptr;
        if (static_cast<TComponent*>(c->imageList) == AComponent) c->imageList = nullptr;
    }
    if (static_cast<TComponent*>(titleImages) == AComponent) titleImages = nullptr;
    // a dataset being freed has its events taken apart already: the sum list only forgets it
    if (sumList) {
        if (static_cast<TComponent*>(sumList->GetDataSet()) == AComponent)
            sumList->DataSetFreed(sumList->GetDataSet());
        else if (static_cast<TComponent*>(sumList->GetMasterDataSet()) == AComponent)
            sumList->DataSetFreed(sumList->GetMasterDataSet());
    }
    // Clearing the data source runs LinkActive, which lays the grid out for having no data.
    if (dataLink && static_cast<TComponent*>(dataLink->GetDataSource()) == AComponent)
        SetDataSource(nullptr);
    bool affected = false;
    for (int i = 0; i < columns->Count(); ++i)
        affected = affected || static_cast<TComponent*>(columns->GetItems(i)->field) == AComponent;
    if (!affected) return;
    // The lock makes all the field clears below cost one layout.
    BeginLayout();
    for (int i = 0; i < columns->Count(); ++i) {
        TColumnEh* c = columns->GetItems(i);
        if (static_cast<TComponent*>(c->field) == AComponent) c->SetField(nullptr);
    }
    TDataSet* ds = dataLink->GetDataSet();
    // With a live dataset the layout runs now. Otherwise it is posted for later and this level is
    // released.
    if (ds && ds->GetActive() && !ds->IsDestroying())
        EndLayout();
    else
        DeferLayout();
}

void TCustomDBGridEh::columnRemoved(TColumnEh* Column) {
    // A null columns pointer means the grid's own destructor is under way, and nothing is kept up
    // to date.
    if (!columns) return; // the grid itself is going
    if (sortMarkedColumns) {
        int at = sortMarkedColumns->IndexOf(Column);
        if (at >= 0) {
            // as if it had been unmarked: the columns sorted after it move up
            int index = Column->title->sortIndex;
            // Example: with marks 1, 2 and 3, removing the column marked 2 turns the column marked
            // 3 into 2.
            for (int i = 0; i < columns->Count(); ++i) {
                TColumnTitleEh* t = columns->GetItems(i)->title.get();
                if (columns->GetItems(i) != Column && t->sortIndex > index) --t->sortIndex;
            }
            sortMarkedColumns->Delete(at);
        }
    }
    if (visibleColumns) visibleColumns->Remove(Column);
    if (selection) selection->GetColumns()->ColumnRemoved(Column);
    // Leaf nodes stay in the title tree; only their pointer to the removed column is cleared.
    for (THeadTreeNode*& leaf : leafNodes)
        if (leaf && leaf->Column == Column) leaf->Column = nullptr;
}

// ---- the window
// -----------------------------------------------------------------------------------

void TCustomDBGridEh::CreateWnd() {
    // The update lock is held while the base grid makes its window, so the WM_SIZE handling below
    // skips its layout work meanwhile.
    TUpdateBracket<TCustomDBGridEh> update(*this);
    TCustomGrid::CreateWnd();
    update.End();
    // The edit button is as wide as the system's vertical scroll bar.
    editButtonWidth = GetSystemMetrics(SM_CXVSCROLL);
    fitEditButtonHeight();
    // characters an input method commits open the editor as typed ones do
    handle->setAttribute(Qt::WA_InputMethodEnabled);
    UpdateRowCount();
    UpdateActive();
    UpdateScrollBar();
    savedHint = GetHint();
    savedShowHint = GetShowHint();
}

void TCustomDBGridEh::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_DEFERLAYOUTEH:
        // With no lock held, the deferred layout runs now, because BeginLayout/EndLayout at level
        // one calls InternalLayout. Otherwise the message is posted again so it is retried later.
        if (updateLock == 0 && layoutLock == 0) {
            BeginLayout();
            EndLayout();
        } else if (HandleAllocated()) {
            PostMessage(handle, CM_DEFERLAYOUTEH, 0, 0);
        }
        return;
    case CM_PAINTERROREH:
        if (paintError) {
            std::exception_ptr e = paintError;
            // paintError is cleared before the rethrow, so a second message of this kind finds
            // nothing. The exception goes to the application's handler and does not escape
            // Dispatch.
            paintError = nullptr;
            try {
                std::rethrow_exception(e);
            } catch (...) {
                Application->HandleException(this);
            }
        }
        return;
    case CM_NEWRECORDEH:
        // WParam carries the column that was current when EditingChanged posted the message.
        newRecordStarted(int(Message.WParam));
        return;
    case CM_GETDATALINK:
        // the dataset actions (insert, delete, post...) act on the focused grid's dataset
        Message.Result = reinterpret_cast<LRESULT>(static_cast<TDataLink*>(dataLink.get()));
        return;
    case WM_VSCROLL:
        vertScroll(Message);
        return;
    case WM_HSCROLL:
        if (horzScrollBar->GetTracking() && TWMScroll(Message).ScrollCode() == SB_THUMBTRACK)
            Message.WParam = MAKEWPARAM(SB_THUMBPOSITION, HIWORD(Message.WParam));
        TCustomGrid::Dispatch(Message);
        return;
    case WM_SIZE:
        TCustomGrid::Dispatch(Message);
        if (updateLock == 0) {
            // With auto-fit, a resize lays the columns out again. Otherwise only the row count and
            // the scroll bar follow the new size.
            if (autoFitColWidths && !IsDesigning()) {
                LayoutChanged();
                InvalidateEditor();
            } else {
                UpdateRowCount();
                UpdateScrollBar();
            }
        }
        return;
    case CM_EXIT:
        // leaving the grid: an untouched new record goes, unless the keyboard went on to a
        // field of the same record (the record begun in the list is filled in the window's
        // fields) or its dataset keeps it; an edited cell is written; a value the field
        // refuses keeps the focus here
        if (dataLink->GetActive()) {
            TDataSet* ds = dataLink->GetDataSet();
            try {
                if (dbOptions.Contains(dgCancelOnExit) && ds->GetState() == dsInsert &&
                    !ds->GetModified() && !dataLink->GetModified() && !focusOnSameData()) {
                    try {
                        ds->Cancel();
                    } catch (EAbort&) {
                        // the dataset keeps the new record (what belongs to it waits)
                    }
                } else {
                    dataLink->UpdateData();
                }
            } catch (...) {
                // The focus is pulled back to the grid and the error goes on to the caller.
                if (CanFocus()) SetFocus();
                throw;
            }
        }
        TCustomGrid::Dispatch(Message);
        return;
    case CM_HINTSHOWPAUSE:
        TCustomGrid::Dispatch(Message);
        hintShowPause(Message);
        return;
    case CM_HINTSHOW:
        TCustomGrid::Dispatch(Message);
        // hintShow runs only when the base handler left Result at zero.
        if (Message.Result == 0) hintShow(Message);
        return;
    case CM_PARENTFONTCHANGED:
        TCustomGrid::Dispatch(Message);
        if (parentFont) {
            // the grid's own copies: ParentFont stays
            copyingParentFont = true;
            TScopeGuard reset([this] { copyingParentFont = false; });
            titleFont->Assign(GetFont());
            footerFont->Assign(GetFont());
            reset.End();
            LayoutChanged();
        }
        return;
    case CM_PARENTCOLORCHANGED:
        TCustomGrid::Dispatch(Message);
        if (parentColor) {
            // With parentColor set, the footer follows the grid color.
            footerColor = color;
            Invalidate();
        }
        return;
    case CM_FONTCHANGED:
        TCustomGrid::Dispatch(Message);
        // Each column refreshes its default font in a single layout pass. Nothing is done while
        // another lock is held.
        if (AcquireLayoutLock()) {
            for (int i = 0; i < columns->Count(); ++i)
                columns->GetItems(i)->refreshDefaultFont();
            EndLayout();
        }
        return;
    case WM_RBUTTONUP:
        TCustomGrid::Dispatch(Message);
        rightButtonReleased(Message);
        return;
    case WM_ERASEBKGND:
        // all painting happens in the paint cycle
        Message.Result = 1;
        return;
    case WM_CANCELMODE:
    case CM_CANCELMODE:
        TCustomGrid::Dispatch(Message);
        cancelMode();
        return;
    case WM_TIMER:
        TCustomGrid::Dispatch(Message);
        // Timer 1 steps the auto-scroll while the grid is in a state other than normal. Timer 2
        // ends an incremental search.
        if (TWMTimer(Message).TimerID() == 1 && ehGridState != ehgsNormal) AutoScrollStep();
        if (TWMTimer(Message).TimerID() == 2 && incSearchActive) StopIncSearch();
        return;
    case WM_CHAR:
        // The character goes to charMessage alone; the base Dispatch is not called here.
        charMessage(Message);
        return;
    default:
        break;
    }
    TCustomGrid::Dispatch(Message);
}

// Whether the control the keyboard is going to shows the grid's dataset.
bool TCustomDBGridEh::focusOnSameData() {
    TCustomForm* form = GetParentForm(this);
    TWinControl* to = form ? form->GetActiveControl() : nullptr;
    if (!to || to == this) return false;
    // Asks the control the keyboard is going to for its data link. A null answer counts as other
    // data.
    auto* link = reinterpret_cast<TDataLink*>(to->Perform(CM_GETDATALINK, 0, 0));
    return link && link->GetDataSet() == dataLink->GetDataSet();
}

// A column with a pop-up menu of its own shows it over its cells and its title.
void TCustomDBGridEh::rightButtonReleased(TMessage& Message) {
    TWMMouse m(Message);
    TGridCoord cell = MouseCoord(m.XPos(), m.YPos());
    // Clicks on the indicator column, or above the first row, open no column menu.
    if (cell.X < indicatorOffset || cell.Y < 0) return;
    TColumnEh* c = ColumnAt(cell.X - indicatorOffset);
    if (!c || !c->popupMenu || !c->popupMenu->GetAutoPopup()) return;
    // The grid's cancel-mode handling runs before the menu opens.
    Perform(WM_CANCELMODE);
    c->popupMenu->SetPopupComponent(this);
    TPoint p = ClientToScreen(TPoint{m.XPos(), m.YPos()});
    c->popupMenu->Popup(p.X, p.Y);
    // A result of 1 marks the message as handled.
    Message.Result = 1;
}

bool TCustomDBGridEh::AcquireFocus() {
    // Returns true without moving the focus when focusing is switched off, impossible, or in the
    // designer.
    if (!acquireFocus || !CanFocus() || IsDesigning()) return true;
    SetFocus();
    auto holds = [this] {
        HWND f = ::GetFocus();
        // The grid holds the focus when the window system's focus is on its own window or on its
        // in-place editor.
        return HandleAllocated() &&
               (f == handle ||
                (inplaceEdit && inplaceEdit->HandleAllocated() && f == inplaceEdit->GetHandle()));
    };
    bool result = holds();
    if (!result) {
        TCustomForm* active = Screen->GetActiveForm();
        // Under an MDI main form, the window handle is focused directly and the test is made once
        // more.
        if (active && active->GetFormStyle() == fsMDIForm) {
            ::SetFocus(GetHandle());
            result = holds();
        }
    }
    return result;
}

bool TCustomDBGridEh::PointInGridRect(int X, int Y, const TRect& Rect) {
    // All four edges count as inside: X equal to Rect.Right is in the rectangle.
    return X >= Rect.Left && X <= Rect.Right && Y >= Rect.Top && Y <= Rect.Bottom;
}

// ---- data ---------------------------------------------------------------------------------------

void TCustomDBGridEh::SetDataSource(TDataSource* Value) {
    if (Value == dataLink->GetDataSource()) return;
    // The selection is cleared before the link moves to the new source.
    selection->Clear();
    dataLink->SetDataSource(Value);
    // Asks to be told when the source is freed, so that Notification can drop it.
    if (Value) Value->FreeNotification(this);
    LinkActive(dataLink->GetActive());
}

TColumnEh* TCustomDBGridEh::ColumnAt(int DataCol) const {
    // Returns null for any index outside 0 to Count-1, including negative ones.
    if (DataCol < 0 || DataCol >= columns->Count()) return nullptr;
    return columns->GetItems(DataCol);
}

void TCustomDBGridEh::SetSelectedIndex(int Value) {
    // Value is a data column index. For example, 0 with an indicator moves to grid column 1.
    MoveCol(Value + indicatorOffset);
}

TField* TCustomDBGridEh::GetSelectedField() {
    TColumnEh* c = ColumnAt(GetSelectedIndex());
    return c ? c->GetField() : nullptr;
}

void TCustomDBGridEh::SetSelectedField(TField* Value) {
    if (!Value) return;
    // Selects the first column that shows the field. A null field, or one no column shows, leaves
    // the selection as it is.
    for (int i = 0; i < columns->Count(); ++i)
        if (columns->GetItems(i)->GetField() == Value) {
            SelectColumnByIndex(i + indicatorOffset, 0, false);
            return;
        }
}

void TCustomDBGridEh::DefineFieldMap() {
    TDataSet* ds = dataLink->GetDataSet();
    // With default columns, every visible field of the dataset is mapped in order. With custom
    // columns, the map is sparse and follows the column names.
    if (columns->GetState() == csDefault) {
        dataLink->SetSparseMap(false);
        if (!ds) return;
        for (TField* f : ds->GetFields()->List())
            if (f->GetVisible()) dataLink->AddMapping(f->GetFieldName());
    } else {
        dataLink->SetSparseMap(true);
        for (int i = 0; i < columns->Count(); ++i)
            dataLink->AddMapping(columns->GetItems(i)->GetFieldName());
    }
}

void TCustomDBGridEh::LinkActive(bool Value) {
    // The editor is hidden when the link goes inactive.
    if (!Value) HideEditor();
    selection->LinkActive(Value);
    TDataSet* ds = GetDataSource() ? GetDataSource()->GetDataSet() : nullptr;
    // The sum list follows the current dataset, which may be null, and the free notification lets
    // Notification release it.
    sumList->SetDataSet(ds);
    if (ds) ds->FreeNotification(this);
    if (TDataSet* master = sumList->GetMasterDataSet()) master->FreeNotification(this);
    LayoutChanged();
    if (Value && dbOptions.Contains(dgAlwaysShowEditor)) ShowEditor();
    UpdateScrollBar();
}

void TCustomDBGridEh::DataChanged() {
    // The guard stops this method from running again while RecalcAll's notifications come back.
    if (!HandleAllocated() || sumListGuard) return;
    if (IsDesigning() && sumList->GetActive()) {
        sumListGuard = true;
        TScopeGuard reset([this] { sumListGuard = false; });
        sumList->RecalcAll();
        reset.End();
    }
    // If refreshing shows or hides the vertical bar, the client width changes, so auto-fit columns
    // are laid out again later.
    bool barShown = ScrollBarVisible(handle, SB_VERT);
    UpdateRowCount();
    UpdateScrollBar();
    if (barShown != ScrollBarVisible(handle, SB_VERT) && autoFitColWidths && !IsDesigning())
        DeferLayout();
    UpdateActive();
    InvalidateEditor();
    ValidateRect(handle, nullptr);
    Invalidate();
}

void TCustomDBGridEh::EditingChanged() {
    // Column 0 is the indicator, and its cell in the current row shows the edit state.
    if (dbOptions.Contains(dgIndicator)) InvalidateCell(0, selRow);
    TDataSet* ds = dataLink->GetDataSet();
    // Only an insert started while the grid has the keyboard, and not in row-select mode, posts
    // the message. It carries the current column, so newRecordStarted can tell whether the user
    // moved on.
    if (ds && ds->GetState() == dsInsert && HandleAllocated() && !dbOptions.Contains(dgRowSelect) &&
        IsActiveControl())
        PostMessage(handle, CM_NEWRECORDEH, WPARAM(GetCol()), 0);
}

// A record begun here (Insert, Down past the last record, the tool bar's "+") starts in its
// first column to fill, as a new record starts in its first field elsewhere: the first column
// the dataset left empty (a code it gave the new record is passed over), else the first.
// A column the user chose before the grid came to it (Down and Tab pressed at once, read after
// the record was begun) is kept: the keyboard stays where the user sent it.
void TCustomDBGridEh::newRecordStarted(int ColAtStart) {
    TDataSet* ds = dataLink->GetActive() ? dataLink->GetDataSet() : nullptr;
    // (the values the dataset gives a new record, an appointment's carried over, do not count)
    if (!ds || ds->GetState() != dsInsert || dataLink->GetModified()) return;
    // If the column changed after the message was posted, the user's choice stands.
    if (GetCol() != ColAtStart) return;
    int first = -1;
    // Example: with offset 1, column 1 holds an ID the dataset filled and column 2 has an empty
    // Name, so the record starts in column 2. Columns of width 0 or less, and columns that are no
    // tab stops, are passed over.
    for (int c = indicatorOffset; c < colCount; ++c) {
        if (!GetTabStops(c) || GetColWidths(c) <= 0) continue;
        if (first < 0) first = c;
        TColumnEh* column = ColumnAt(c - indicatorOffset);
        TField* f = column ? column->GetField() : nullptr;
        // A column without a field counts as empty.
        if (!f || f->IsNull()) {
            first = c;
            break;
        }
    }
    if (first >= 0 && first != GetCol()) SelectColumnByIndex(first, 0, false);
}

void TCustomDBGridEh::RecordChanged(TField* Field) {
    if (!HandleAllocated()) return;
    if (Field) {
        // Only the cells of that field in the current row are repainted; a null field repaints the
        // whole grid.
        for (int i = 0; i < columns->Count(); ++i)
            if (columns->GetItems(i)->field == Field) InvalidateCell(i + indicatorOffset, GetRow());
    } else {
        Invalidate();
    }
    TField* selected = GetSelectedField();
    // When the field's current text differs from what the editor holds, the editor is refreshed
    // and its selection dropped.
    if ((!Field || Field == selected) && selected) {
        QString now = drawMemoText && selected->GetDataType() == ftMemo
                          ? withCrLf(selected->GetAsString())
                          : selected->GetText();
        if (now != editText) {
            InvalidateEditor();
            if (inplaceEdit) inplaceEdit->Deselect();
        }
    }
}

// Writes the edit text into the selected field, through the key list when the column has one.
void TCustomDBGridEh::UpdateData() {
    TField* f = GetSelectedField();
    if (!f) return;
    TColumnEh* c = ColumnAt(GetSelectedIndex());
    // The typed text is looked up in the pick list and the key at the same line is written. With
    // pick list "Yes", "No" and key list "1", "0", "No" writes "1". Empty text that is not in the
    // list clears the field, and other unmatched text leaves it unchanged.
    if (c->HasKeyList() && c->GetKeyList()->Count() > 0) {
        int i = exactLine(c->GetPickList(), editText);
        if (i > -1 && c->GetKeyList()->Count() > i)
            f->SetText(c->GetKeyList()->Get(i));
        else if (i == -1 && editText.isEmpty())
            f->Clear();
        return;
    }
    if (f->GetFieldKind() == fkLookup && !f->GetKeyFields().isEmpty()) {
        TDataSet* ds = f->GetDataSet();
        // The key value chosen in the editor goes into the key field, with the dataset put in edit
        // first. When the key field cannot be modified, nothing is written.
        TField* key = ds->FieldByName(f->GetKeyFields());
        if (key->CanModify()) {
            ds->Edit();
            key->SetValue(editKeyValue);
        }
        // the key chosen decides the text: one typed that begins no row is never the field's
        return;
    }
    if (drawMemoText && f->GetDataType() == ftMemo) {
        f->SetAsString(editText);
    } else if (f->GetFieldKind() == fkData &&
               (f->GetDataType() == ftDate || f->GetDataType() == ftDateTime)) {
        setTypedDate(f);
    } else {
        // a number the field cannot take as typed is refused whole, naming the column
        if (const QString error = NumberTextError(f, editText, ColumnCaption(c)); !error.isEmpty())
            throw EConvertError(error);
        f->SetText(editText);
    }
}

QString TCustomDBGridEh::ColumnCaption(TColumnEh* Column) {
    if (!Column) return QString();
    // a title of several levels reads from the top: "Підстава|№" is "Підстава №"
    QString caption = Column->GetTitle()->GetCaption();
    // Level separators become spaces, and simplified collapses runs of spaces. For example,
    // "Sales|Total" gives "Sales Total" and "A| |B" gives "A B".
    caption.replace(u'|', u' ');
    return caption.simplified();
}

// A date cell takes a date as people type it ("05.03.1986", "05031986", "5.3.86"; a date-time
// field also its own text with the time, keeping the time of day otherwise); a text that is no
// date is refused with its message and the field keeps its value.
void TCustomDBGridEh::setTypedDate(TField* F) {
    TDateTime d = 0;
    switch (ReadTypedDate(editText, d)) {
    case tdEmpty:
        F->Clear();
        return;
    case tdDate:
        // A date typed into a date-time field that already has a value keeps that value's time of
        // day.
        if (F->GetDataType() == ftDateTime && !F->IsNull())
            d = ComposeDateTime(d, F->GetAsDateTime());
        F->SetAsDateTime(d);
        return;
    case tdNotDate:
        // Before refusing, a date-time field tries the text as a full date and time.
        if (F->GetDataType() == ftDateTime && TryStrToDateTime(editText, d)) {
            F->SetAsDateTime(d);
            return;
        }
        throw EConvertError(TypedDateError(editText, ColumnCaption(ColumnAt(GetSelectedIndex()))));
    }
}

// ---- editing questions --------------------------------------------------------------------------

QString TCustomDBGridEh::GetEditText(int ACol, int ARow) {
    QString result;
    // The lookup key is reset on every call, so an old key never reaches UpdateData.
    editKeyValue = Null();
    TColumnEh* c = ColumnAt(ACol - indicatorOffset);
    TField* f = dataLink->GetActive() && c ? c->GetField() : nullptr;
    if (f) {
        if (c->HasKeyList() && c->GetKeyList()->Count() > 0) {
            // This reverses the key-list mapping: the field's text is found in the key list and
            // the pick-list line at the same index is shown. A key that is not found shows as
            // empty.
            int i = exactLine(c->GetKeyList(), f->GetText());
            if (i >= 0 && c->GetPickList()->Count() > i) result = c->GetPickList()->Get(i);
        } else if (drawMemoText && f->GetDataType() == ftMemo) {
            result = withCrLf(f->GetAsString());
        } else {
            result = f->GetText();
        }
        if (f->GetFieldKind() == fkLookup && !f->GetKeyFields().isEmpty())
            editKeyValue = f->GetDataSet()->GetFieldValues(f->GetKeyFields());
    }
    editText = result;
    return result;
}

void TCustomDBGridEh::SetEditText(int, int, const QString& Value) {
    editText = Value;
}

QString TCustomDBGridEh::GetEditMask(int ACol, int) {
    TColumnEh* c = ColumnAt(ACol - indicatorOffset);
    // No mask applies when the link is inactive, when there is no column, or for key-list columns.
    if (!dataLink->GetActive() || !c || (c->HasKeyList() && c->GetKeyList()->Count() > 0))
        return QString();
    TField* f = c->GetField();
    return f ? f->GetEditMask() : QString();
}

int TCustomDBGridEh::GetEditLimit() {
    TColumnEh* c = ColumnAt(GetSelectedIndex());
    // The limit is 0 for key-list columns and for every type other than the three string types.
    // Those take their field size.
    if (c && c->HasKeyList() && c->GetKeyList()->Count() > 0) return 0;
    TField* f = GetSelectedField();
    if (f && (f->GetDataType() == ftString || f->GetDataType() == ftFixedChar ||
              f->GetDataType() == ftWideString))
        return f->GetSize();
    return 0;
}

bool TCustomDBGridEh::CanEditAcceptKey(QChar Key) {
    TColumnEh* c = ColumnAt(GetSelectedIndex());
    // Key-list columns accept any key.
    if (c && c->HasKeyList() && c->GetKeyList()->Count() > 0) return true;
    TField* f = dataLink->GetActive() && c ? c->GetField() : nullptr;
    // a comma in a whole number goes in, to be refused with its message, never dropped
    return f && (f->IsValidChar(Key) || IsNumberTextChar(f, Key));
}

bool TCustomDBGridEh::CanEditModify() {
    TColumnEh* c = ColumnAt(GetSelectedIndex());
    if (c) {
        TColumnKindEh kind = c->GetColumnType();
        // Key pick-list and checkbox columns are never edited as text, and nothing is edited
        // during an incremental search.
        if (kind == ctkKeyPickList || kind == ctkCheckboxes) return false;
    }
    if (incSearchActive) return false;
    return CanEditModifyField();
}

bool TCustomDBGridEh::CanEditModifyField() {
    if (readOnly || !dataLink->GetActive() || dataLink->GetReadOnly()) return false;
    TColumnEh* c = ColumnAt(GetSelectedIndex());
    return c && c->CanModify(true);
}

bool TCustomDBGridEh::ColumnEditable(int DataCol) {
    TColumnEh* c = ColumnAt(DataCol);
    return c && c->CanModify(false) && dbOptions.Contains(dgEditing);
}

TGridCoord TCustomDBGridEh::TabEntryCell(bool Forward) {
    const TGridCoord plain = TCustomGrid::TabEntryCell(Forward);
    if (readOnly || !dbOptions.Contains(dgEditing) || !dataLink->GetActive()) return plain;
    // Scans from the first data column forward, or from the last one backward. For example, with
    // offset 1 and colCount 5, going backward tries 4, 3, 2, 1. The row stays on current.Y.
    for (int n = 0; n < colCount - indicatorOffset; ++n) {
        const int col = Forward ? indicatorOffset + n : colCount - 1 - n;
        if (GetTabStops(col) && GetColWidths(col) >= 0 && ColumnEditable(col - indicatorOffset))
            return TGridCoord{col, current.Y};
    }
    return plain;
}

bool TCustomDBGridEh::CanEditByAllowedOperations() {
    if (!dataLink->GetActive()) return false;
    if (allowedOperations.Contains(alopUpdateEh)) return true;
    // Without update rights, only a record being inserted is editable.
    return dataLink->GetDataSet()->GetState() == dsInsert;
}

// ---- the events ---------------------------------------------------------------------------------

void TCustomDBGridEh::ColumnMoved(int FromIndex, int ToIndex) {
    int from = FromIndex - indicatorOffset, to = ToIndex - indicatorOffset;
    // Grid indexes become data indexes and are clamped to the collection. For example, offset 1,
    // ToIndex 9 and 5 columns give 8, clamped to 4. The event gets the values before clamping.
    if (TColumnEh* c = ColumnAt(from)) c->SetIndex(std::clamp(to, 0, columns->Count() - 1));
    if (OnColumnMoved) OnColumnMoved(this, from, to);
}

void TCustomDBGridEh::CellClick(TColumnEh* Column) {
    if (OnCellClick) OnCellClick(Column);
}

void TCustomDBGridEh::ColEnter() {
    if (OnColEnter) OnColEnter(this);
}

void TCustomDBGridEh::ColExit() {
    if (OnColExit) OnColExit(this);
}

void TCustomDBGridEh::EditButtonClick() {
    if (OnEditButtonClick) OnEditButtonClick(this);
}

void TCustomDBGridEh::DrawDataCell(const TRect& Rect, TField* Field, TGridDrawState State) {
    if (OnDrawDataCell) OnDrawDataCell(this, Rect, Field, State);
}

void TCustomDBGridEh::DrawColumnCell(const TRect& Rect, int DataCol, TColumnEh* Column,
                                     TGridDrawState State) {
    if (OnDrawColumnCell) OnDrawColumnCell(this, Rect, DataCol, Column, State);
}

void TCustomDBGridEh::SortMarkingChanged() {
    // The event fires only when automatic sort marking is on.
    if (optionsEh.Contains(dghAutoSortMarking) && OnSortMarkingChanged) OnSortMarkingChanged(this);
}

namespace {

// Whether Ctrl is down: as the controls last saw it and, on a real screen, as the window system
// says now (Ctrl let go over another program, or while another window had the keyboard, reaches
// no control of ours).
bool ctrlHeld() {
    // A negative key state means the key is down.
    if (GetKeyState(VK_CONTROL) >= 0) return false;
    // Off X11, the last key state seen is trusted as it is.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

} // namespace

void TCustomDBGridEh::SetSortMarkingPending(bool Value) {
    sortMarkingPending = Value;
    // The idle handler is added once while marking is pending, and it reports when Ctrl is let go.
    if (Value && !ctrlReleaseWatch)
        ctrlReleaseWatch = Application->AddIdleHandler([this] {
            if (sortMarkingPending && !ctrlHeld()) sortMarkingCtrlReleased();
        });
    if (!Value && ctrlReleaseWatch)
        Application->RemoveIdleHandler(std::exchange(ctrlReleaseWatch, 0));
}

void TCustomDBGridEh::sortMarkingCtrlReleased() {
    // The pending state and its idle handler go before the event runs.
    SetSortMarkingPending(false);
    SortMarkingChanged();
}

// ---- property setters ---------------------------------------------------------------------------

void TCustomDBGridEh::applyGridOptions() {
    // The base options are rebuilt from scratch each time. Column resizing brings column moving
    // with it, and row sizing comes from its own property.
    TGridOptions g;
    if (rowSizingAllowed) g.Include(goRowSizing);
    if (dbOptions.Contains(dgColLines)) g.Include(goFixedVertLine).Include(goVertLine);
    if (dbOptions.Contains(dgRowLines)) g.Include(goFixedHorzLine).Include(goHorzLine);
    if (dbOptions.Contains(dgColumnResize)) g.Include(goColSizing).Include(goColMoving);
    if (dbOptions.Contains(dgTabs)) g.Include(goTabs);
    if (dbOptions.Contains(dgRowSelect)) g.Include(goRowSelect);
    if (dbOptions.Contains(dgEditing)) g.Include(goEditing);
    if (dbOptions.Contains(dgAlwaysShowEditor)) g.Include(goAlwaysShowEditor);
    TCustomGrid::SetOptions(g);
}

void TCustomDBGridEh::SetOptions(TDBGridOptions Value) {
    if (Value == dbOptions) return;
    // Row select rules out editing and always-show-editor. The second check catches a value that
    // equals the current options once adjusted, such as adding dgEditing while dgRowSelect is on.
    if (Value.Contains(dgRowSelect)) Value.Exclude(dgEditing).Exclude(dgAlwaysShowEditor);
    if (Value == dbOptions) return;
    TDBGridOptions old = dbOptions;
    dbOptions = Value;
    applyGridOptions();
    // Leaving multi-select clears the selection.
    if (old.Contains(dgMultiSelect) && !Value.Contains(dgMultiSelect)) selection->Clear();
    const TDBGridOptions layoutOnes{dgEditing,   dgAlwaysShowEditor,   dgTitles,
                                    dgIndicator, dgColLines,           dgRowLines,
                                    dgRowSelect, dgAlwaysShowSelection};
    // Only flags from layoutOnes that changed, in either direction, cause a layout.
    if (!((old - Value) * layoutOnes).Empty() || !((Value - old) * layoutOnes).Empty())
        LayoutChanged();
}

void TCustomDBGridEh::SetOptionsEh(TDBGridEhOptions Value) {
    if (Value == optionsEh) return;
    if (optionsEh.Contains(dghMultiSortMarking) && !Value.Contains(dghMultiSortMarking)) {
        // Turning multi-sort off leaves the first marked column as the only one with a marker.
        for (int i = sortMarkedColumns->Count() - 1; i >= 1; --i)
            sortMarkedColumns->GetColumn(i)->GetTitle()->SetSortMarker(smNoneEh);
    }
    optionsEh = Value;
    LayoutChanged();
}

void TCustomDBGridEh::SetReadOnly(bool Value) {
    if (readOnly == Value) return;
    readOnly = Value;
    Invalidate();
}

void TCustomDBGridEh::SetFooterColor(TColor Value) {
    // Setting the footer color clears parentColor, except while loading. The grid repaints only
    // when footers exist.
    if (!IsLoading()) parentColor = false;
    footerColor = Value;
    if (footerRowCount > 0) Invalidate();
}

void TCustomDBGridEh::SetFooterRowCount(int Value) {
    // Negative counts and unchanged values are ignored.
    if (Value < 0 || Value == footerRowCount) return;
    footerRowCount = Value;
    LayoutChanged();
}

void TCustomDBGridEh::SetFrozenCols(int Value) {
    // Negative counts and unchanged values are ignored.
    if (Value < 0 || Value == frozenCols) return;
    frozenCols = Value;
    LayoutChanged();
}

void TCustomDBGridEh::SetTitleHeight(int Value) {
    titleHeight = Value;
    LayoutChanged();
}

void TCustomDBGridEh::SetTitleLines(int Value) {
    titleLines = Value;
    LayoutChanged();
}

void TCustomDBGridEh::SetVTitleMargin(int Value) {
    vTitleMargin = Value;
    LayoutChanged();
}

void TCustomDBGridEh::SetUseMultiTitle(bool Value) {
    useMultiTitle = Value;
    LayoutChanged();
}

void TCustomDBGridEh::SetAutoFitColWidths(bool Value) {
    if (Value == autoFitColWidths) return;
    autoFitColWidths = Value;
    // In the designer the flag is stored and nothing else changes.
    if (IsDesigning()) return;
    if (Value) {
        // The current widths become the ones to return to. During loading, Loaded sets them from
        // the widths as read.
        if (!IsLoading())
            for (int i = 0; i < columns->Count(); ++i)
                columns->GetItems(i)->initWidth = columns->GetItems(i)->GetWidth();
        SetScrollBars(ssNone);
    } else {
        columns->BeginUpdate();
        // Turning auto-fit off restores the remembered widths in one update, and the horizontal
        // bar returns.
        for (int i = 0; i < columns->Count(); ++i)
            columns->GetItems(i)->SetWidth(columns->GetItems(i)->initWidth);
        columns->EndUpdate();
        SetScrollBars(ssHorizontal);
    }
    LayoutChanged();
}

void TCustomDBGridEh::SetMinAutoFitWidth(int Value) {
    minAutoFitWidth = Value;
    LayoutChanged();
}

void TCustomDBGridEh::SetRowHeight(int Value) {
    // A negative height becomes 0.
    Value = std::max(0, Value);
    if (Value == rowHeight) return;
    rowHeight = Value;
    LayoutChanged();
}

void TCustomDBGridEh::SetRowLines(int Value) {
    // A negative count becomes 0.
    Value = std::max(0, Value);
    if (Value == rowLines) return;
    rowLines = Value;
    LayoutChanged();
}

void TCustomDBGridEh::SetRowSizingAllowed(bool Value) {
    if (Value == rowSizingAllowed) return;
    rowSizingAllowed = Value;
    applyGridOptions();
}

void TCustomDBGridEh::SetDrawMemoText(bool Value) {
    drawMemoText = Value;
    Invalidate();
}

void TCustomDBGridEh::SetFlat(bool Value) {
    if (Value == flat) return;
    flat = Value;
    // A flat grid leaves 2 for the text allowance instead of 4, and the window is recreated when
    // it exists.
    textAllowance = flat ? 2 : 4;
    if (HandleAllocated()) RecreateWnd();
    LayoutChanged();
}

void TCustomDBGridEh::SetTitleImages(TCustomImageList* Value) {
    titleImages = Value;
    // Asks to be told when the image list is freed, so that Notification can drop it.
    if (Value) Value->FreeNotification(this);
    LayoutChanged();
}

void TCustomDBGridEh::titleFontChanged(TObject*) {
    // A font change of its own clears parentFont, unless it happens while loading or while the
    // parent's font is being copied. The grid lays out only when titles are shown.
    if (!IsLoading() && !copyingParentFont) parentFont = false;
    if (dbOptions.Contains(dgTitles)) LayoutChanged();
}

void TCustomDBGridEh::footerFontChanged(TObject*) {
    // Same rule as the title font, laying out only when there are footer rows.
    if (!IsLoading() && !copyingParentFont) parentFont = false;
    if (footerRowCount > 0) LayoutChanged();
}

// ---- TDBGridEhScrollBar
// ---------------------------------------------------------------------------

TDBGridEhScrollBar::TDBGridEhScrollBar(TCustomDBGridEh* AGrid, TScrollBarKind AKind)
    : grid(AGrid), kind(AKind) {}

void TDBGridEhScrollBar::Assign(TPersistent* Source) {
    if (auto* s = dynamic_cast<TDBGridEhScrollBar*>(Source)) {
        // Visibility goes through SetVisible so the grid updates, and tracking is copied directly.
        // Any other source goes to the base Assign.
        SetVisible(s->visible);
        tracking = s->tracking;
        return;
    }
    TPersistent::Assign(Source);
}

void TDBGridEhScrollBar::SetVisible(bool Value) {
    if (visible == Value) return;
    visible = Value;
    // A vertical bar also refreshes the grid's scroll bar before the layout.
    if (kind == sbVertical) grid->UpdateScrollBar();
    grid->LayoutChanged();
}

bool TDBGridEhScrollBar::IsScrollBarShowing() const {
    // The bar shows only when it is wanted and the window system reports it as visible.
    if (!visible || !grid->HandleAllocated()) return false;
    return ScrollBarVisible(grid->GetHandle(), kind == sbHorizontal ? SB_HORZ : SB_VERT);
}
