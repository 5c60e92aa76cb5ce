// TCustomListBox: the self-drawn list box, its items, selection, scrolling and keyboard.
#include "StdCtrls.h"

#include "StdCtrlsInternal.h"
#include "UiInternal.h"

#include "Clock.h"

#include <QFontMetrics>
#include <algorithm>

using namespace stdctrls;

// ---- TCustomListBox ---------------------------------------------------------------------------

namespace {
// Items of a list box: the strings live in the box, so sorting, data and selection stay
// with their item.
class TListBoxStrings : public TStringList {
public:
    // The list keeps no changes of its own through these overrides: each one becomes a list box
    // message, and Dispatch changes the strings and the box's entries together, so an item's data,
    // height and selection move with its string.
    explicit TListBoxStrings(TCustomListBox* B) : box(B) {}
    // LB_ADDSTRING lets the box pick the place, which is sorted order when sorting is on, and the
    // box's answer is the index returned.
    int Add(const QString& S) override {
        return int(box->Perform(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&S)));
    }
    void Insert(int Index, const QString& S) override {
        // A negative answer (LB_ERR) means Index lay outside 0..Count; -1 is taken as the end.
        if (box->Perform(LB_INSERTSTRING, WPARAM(Index), reinterpret_cast<LPARAM>(&S)) < 0)
            Error(QStringLiteral("List index out of bounds (%d)"), Index);
    }
    void Delete(int Index) override {
        if (box->Perform(LB_DELETESTRING, WPARAM(Index), 0) < 0)
            Error(QStringLiteral("List index out of bounds (%d)"), Index);
    }
    // LB_RESETCONTENT also resets the current item, the anchor and the top row.
    void Clear() override { box->Perform(LB_RESETCONTENT, 0, 0); }
    // The object of an item is the Data of its entry in the box, not the string list's own object
    // slot.
    TObject* GetObject(int Index) const override {
        return reinterpret_cast<TObject*>(box->Perform(LB_GETITEMDATA, WPARAM(Index), 0));
    }
    void PutObject(int Index, TObject* O) override {
        box->Perform(LB_SETITEMDATA, WPARAM(Index), reinterpret_cast<LPARAM>(O));
    }
    // raw access for the box
    void rawInsert(int Index, const QString& S) { TStringList::InsertObject(Index, S, nullptr); }
    void rawDelete(int Index) { TStringList::Delete(Index); }
    void rawClear() { TStringList::Clear(); }
    TCustomListBox* box;
};
TListBoxStrings* boxStrings(TStringList* L) {
    // The cast holds because the constructor always creates items as a TListBoxStrings.
    return static_cast<TListBoxStrings*>(L);
}
} // namespace

TCustomListBox::TCustomListBox(TComponent* AOwner) : TCustomControl(AOwner) {
    items = std::make_unique<TListBoxStrings>(this);
    // Changes that do not pass through the messages, such as Put and Exchange, reach itemsChanged
    // through this hook.
    items->OnChange = [this](TObject* S) { itemsChanged(S); };
    controlStyle.Exclude(csClickEvents);
    controlStyle.Include(csDoubleClicks);
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    SetParentColor(false);
    color = clWindow;
}

TCustomListBox::~TCustomListBox() {
    // Unhooked first, so that a change reported while the items list is torn down, after this
    // body, cannot call back into a box already being destroyed.
    items->OnChange = nullptr;
}

void TCustomListBox::Invalidate() {
    // Before a handle exists, and in column mode, there is no vertical bar to set; settingBar
    // stops a nested Invalidate from setting the bar again while SetScrollInfo runs.
    if (HandleAllocated() && !settingBar && columns == 0) {
        settingBar = true;
        TScrollInfo si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = 0;
        // With 30 items and 10 rows wholly visible, the range is 0..29, the page is 10 and the
        // position is the top row.
        si.nMax = std::max(0, items->Count() - 1);
        si.nPage = UINT(visibleCount());
        si.nPos = topIndex;
        SetScrollInfo(GetHandle(), SB_VERT, si, true);
        settingBar = false;
    }
    TCustomControl::Invalidate();
}

void TCustomListBox::CreateWnd() {
    TCustomControl::CreateWnd();
    // The bar could not be set while there was no handle, so it is set once the window exists.
    Invalidate();
}

void TCustomListBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Owner-draw-variable rows have no common height, so they are not snapped, and neither are
    // bounds read during loading.
    if (integralHeight && style != lbOwnerDrawVariable && !IsLoading()) {
        const int frame = 4; // the sunken edge on both sides
        int ih = std::max(1, GetItemHeight());
        // Snaps to whole rows and keeps at least one; with items 16 px high, a height of 97
        // becomes 4 + 5*16 = 84, and a height of 10 becomes 20.
        AHeight = frame + std::max(1, (AHeight - frame) / ih) * ih;
    }
    TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TCustomListBox::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    // This sunken edge is the 4 px frame that SetBounds allows for.
    Params.ExStyle |= WS_EX_CLIENTEDGE;
}

// A control inside a disabled parent takes no input either.
bool TCustomListBox::takesInput() {
    // With no handle, only the control's own enabled flag counts.
    return enabled && (!HandleAllocated() || GetHandle()->isEnabled());
}

void TCustomListBox::itemsChanged(TObject*) {
    // syncing is raised while the box edits strings and entries together, so only changes made
    // from outside are handled here.
    if (syncing) return;
    // Put and Exchange go through the string list directly: keep the entries in step
    entries.resize(size_t(items->Count()));
    if (itemIndex >= items->Count()) itemIndex = -1;
    Invalidate();
}

int TCustomListBox::GetItemHeight() {
    // Without an explicit height, the height of a row is the line height of the control's font.
    if (itemHeight > 0) return itemHeight;
    QFontMetrics fm(font->ToQFont());
    return fm.height();
}

void TCustomListBox::SetItemHeight(int Value) {
    // Heights outside 1..255 are ignored, but the box repaints anyway.
    if (Value > 0 && Value <= 255) itemHeight = Value;
    Invalidate();
}

int TCustomListBox::itemHeightOf(int Index) {
    // A row has its own height only in variable owner-draw style, and only once it has been
    // measured as more than 0.
    if (style == lbOwnerDrawVariable && Index >= 0 && Index < int(entries.size()) &&
        entries[size_t(Index)].Height > 0)
        return entries[size_t(Index)].Height;
    return GetItemHeight();
}

int TCustomListBox::rowsPerColumn() {
    // Counts whole rows of the common height and gives at least 1; a client area 93 px high with
    // 16 px rows gives 5.
    return std::max(1, GetClientRect().Bottom / std::max(1, GetItemHeight()));
}

int TCustomListBox::visibleCount() {
    // In column mode every column counts: 5 rows in 3 columns gives 15.
    if (columns > 0) return rowsPerColumn() * std::max(1, columns);
    // The rows wholly visible: a row cut by the bottom edge does not count, so a row made
    // visible is seen whole.
    int h = GetClientRect().Bottom, n = 0;
    for (int i = topIndex; i < items->Count(); ++i, ++n) {
        h -= itemHeightOf(i);
        if (h < 0) break;
    }
    // With a client area 93 px high and 16 px rows, five rows leave 13 px and the sixth makes h
    // negative, so n is 5; a first row taller than the client area still counts as 1.
    return std::max(1, n);
}

TRect TCustomListBox::ItemRect(int Index) {
    TRect c = GetClientRect();
    if (columns > 0) {
        int rows = rowsPerColumn();
        int h = GetItemHeight();
        // Positions are counted from the top row, so rows above topIndex get negative
        // co-ordinates.
        int rel = Index - topIndex;
        // Rounds down for negative rel: with 5 rows, rel -1 gives column -1 and row 4, the last
        // row of the column just left of the view.
        int col = rel >= 0 ? rel / rows : -((-rel + rows - 1) / rows);
        int row = rel - col * rows;
        return TRect{col * columnWidth, row * h, (col + 1) * columnWidth, (row + 1) * h};
    }
    int y = 0;
    if (Index >= topIndex)
        for (int i = topIndex; i < Index; ++i)
            y += itemHeightOf(i);
    else
        for (int i = Index; i < topIndex; ++i)
            y -= itemHeightOf(i);
    // The rect is at least horizontalExtent wide, so long rows can reach past the client area.
    return TRect{0, y, std::max(c.Right, horizontalExtent), y + itemHeightOf(Index)};
}

// Existing true gives -1 for a point on no item; Existing false falls back to the top row or the
// last item, which is -1 for an empty list.
int TCustomListBox::ItemAtPos(const TPoint& Pos, bool Existing) {
    int n = items->Count();
    if (columns > 0) {
        int rows = rowsPerColumn();
        int h = GetItemHeight();
        if (Pos.X < 0 || Pos.Y < 0 || columnWidth <= 0)
            return Existing ? -1 : std::min(topIndex, n - 1);
        // With topIndex 10, 5 rows, columns 60 px wide and rows 16 px high, the point (130, 40)
        // gives 10 + 2*5 + 2 = 22; a Y below the last row is held to that row.
        int i = topIndex + (Pos.X / columnWidth) * rows + std::min(rows - 1, Pos.Y / h);
        if (i < n) return i;
        return Existing ? -1 : n - 1;
    }
    int y = 0;
    for (int i = topIndex; i < n; ++i) {
        int h = itemHeightOf(i);
        if (Pos.Y >= y && Pos.Y < y + h) return i;
        y += h;
    }
    return Existing ? -1 : n - 1;
}

int TCustomListBox::addString(const QString& S, bool Insert, int At) {
    int n = items->Count();
    int i = At;
    if (!Insert) {
        i = n;
        if (sorted) {
            // In a sorted Add, the new string goes after every item that compares equal or lower,
            // so equal strings keep the order in which they were added; an insert ignores sorting.
            i = 0;
            while (i < n && AnsiCompareText(items->Get(i), S) <= 0)
                ++i;
        }
    } else if (i == -1) {
        i = n;
    }
    // This is the LB_ERR that TListBoxStrings::Insert turns into a list error.
    if (i < 0 || i > n) return int(LB_ERR);
    ++syncing;
    entries.insert(entries.begin() + i, Entry{});
    boxStrings(items.get())->rawInsert(i, S);
    --syncing;
    // The current item keeps its string: when it is at 3 and a string is inserted at 3, it becomes
    // 4.
    if (itemIndex >= i) ++itemIndex;
    if (style == lbOwnerDrawVariable) {
        int h = GetItemHeight();
        // MeasureItem starts from the common height, and OnMeasureItem may change it.
        MeasureItem(i, h);
        entries[size_t(i)].Height = h;
    }
    Invalidate();
    return i;
}

void TCustomListBox::Clear() {
    items->Clear();
}

int TCustomListBox::GetItemIndex() {
    return itemIndex;
}

void TCustomListBox::SetItemIndex(int Value) {
    // An index outside -1..Count-1 is ignored without any error.
    if (Value < -1 || Value >= items->Count()) return;
    if (!multiSelect) {
        // In single selection, LB_SETCURSEL also moves the anchor and scrolls the item into view;
        // no selection change is announced here.
        Perform(LB_SETCURSEL, WPARAM(Value), 0);
        return;
    }
    itemIndex = Value;
    if (Value >= 0) {
        // In multiple selection the item is added to the selection, and other selected items stay
        // selected.
        entries[size_t(Value)].Selected = true;
        makeVisible(Value);
    }
    Invalidate();
}

bool TCustomListBox::GetSelected(int Index) {
    LRESULT r = Perform(LB_GETSEL, WPARAM(Index), 0);
    // LB_GETSEL answers LB_ERR for an index outside the list.
    if (r < 0) throw EListError(Format("List index out of bounds (%d)", {Index}));
    return r > 0;
}

void TCustomListBox::SetSelected(int Index, bool Value) {
    if (multiSelect) {
        // LB_SETSEL takes the index in LParam and the new state in WParam.
        if (Perform(LB_SETSEL, Value ? 1 : 0, Index) < 0)
            throw EListError(Format("List index out of bounds (%d)", {Index}));
    } else if (Value) {
        SetItemIndex(Index);
    } else if (itemIndex == Index) {
        SetItemIndex(-1);
    }
}

int TCustomListBox::GetSelCount() {
    // In single selection, LB_GETSELCOUNT answers LB_ERR.
    return int(Perform(LB_GETSELCOUNT, 0, 0));
}

void TCustomListBox::SetSorted(bool Value) {
    if (sorted == Value) return;
    sorted = Value;
    // Turning sorting off leaves the items in their present order.
    if (!sorted) return;
    // sort the items with their data
    std::vector<std::pair<QString, Entry>> all;
    for (int i = 0; i < items->Count(); ++i)
        all.emplace_back(items->Get(i), entries[size_t(i)]);
    // The stable sort keeps items with equal text in their previous order, and each entry travels
    // with its string.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
        return AnsiCompareText(a.first, b.first) < 0;
    });
    ++syncing;
    boxStrings(items.get())->rawClear();
    entries.clear();
    for (auto& [s, e] : all) {
        boxStrings(items.get())->rawInsert(items->Count(), s);
        entries.push_back(e);
    }
    --syncing;
    // Positions have changed, so the current item is dropped rather than left pointing at another
    // string.
    itemIndex = -1;
    Invalidate();
}

void TCustomListBox::SetStyle(TListBoxStyle Value) {
    style = Value;
    Invalidate();
}

void TCustomListBox::SetTopIndex(int Value) {
    int n = items->Count();
    Value = std::clamp(Value, 0, std::max(0, n - 1));
    // In column mode the top row is always the first row of a column: with 5 rows per column, 12
    // becomes 10.
    if (columns > 0) Value -= Value % rowsPerColumn();
    if (Value != topIndex) {
        topIndex = Value;
        Invalidate();
    }
}

void TCustomListBox::SetColumns(int Value) {
    columns = std::max(0, Value);
    // The columns share the client width evenly: 300 px in 3 columns makes each 100 px wide; 0
    // columns means a single column with the vertical scroll bar.
    if (columns > 0) columnWidth = std::max(1, GetClientRect().Right / columns);
    Invalidate();
}

void TCustomListBox::SetIntegralHeight(bool Value) {
    integralHeight = Value;
    // Setting the current bounds again lets SetBounds snap the height.
    SetBounds(left, top, width, height);
}

void TCustomListBox::SetTabWidth(int Value) {
    tabStops.clear();
    // Value is in dialog units of a quarter of the average character width: 32 with an average of
    // 7 px gives 56 px.
    if (Value > 0) tabStops.push_back(Value * QFontMetrics(font->ToQFont()).averageCharWidth() / 4);
    Invalidate();
}

void TCustomListBox::makeVisible(int Index) {
    if (Index < 0) return;
    // An item above the view becomes the top row.
    if (Index < topIndex) {
        SetTopIndex(Index);
        return;
    }
    // Scrolls down one row, or one column, at a time until the item is wholly visible; topIndex <
    // Index stops the loop when the item is at the top but taller than the view.
    while (Index >= topIndex + visibleCount() && topIndex < Index)
        SetTopIndex(topIndex + (columns > 0 ? rowsPerColumn() : 1));
}

void TCustomListBox::selChange() {
    // The notification comes back through Dispatch as CN_COMMAND and becomes Click.
    notify(this, LBN_SELCHANGE);
}

void TCustomListBox::select(int Index, TShiftState Shift) {
    if (Index < 0 || Index >= items->Count()) return;
    if (!multiSelect) {
        // In single selection nothing is announced unless the choice changes.
        if (Index != itemIndex) {
            Perform(LB_SETCURSEL, WPARAM(Index), 0);
            selChange();
        }
        return;
    }
    // Shift extends the selection from the anchor to Index, and Ctrl keeps what was selected
    // before; the anchor itself does not move.
    if (extendedSelect && Shift.Contains(ssShift) && anchor >= 0) {
        if (!Shift.Contains(ssCtrl))
            for (Entry& e : entries)
                e.Selected = false;
        for (int i = std::min(anchor, Index); i <= std::max(anchor, Index); ++i)
            entries[size_t(i)].Selected = true;
    } else if (!extendedSelect || Shift.Contains(ssCtrl)) {
        entries[size_t(Index)].Selected = !entries[size_t(Index)].Selected;
        anchor = Index;
    } else {
        for (Entry& e : entries)
            e.Selected = false;
        entries[size_t(Index)].Selected = true;
        anchor = Index;
    }
    itemIndex = Index;
    makeVisible(Index);
    Invalidate();
    selChange();
}

void TCustomListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // A click ends any typed search, so the next letter starts a new one.
    typedSearch.End();
    if (Button == mbLeft && takesInput()) {
        if (CanFocus() && !Focused()) SetFocus();
        // A click on empty space gives -1, which select ignores.
        int i = ItemAtPos(TPoint{X, Y}, true);
        if (Shift.Contains(ssDouble)) {
            // A double click announces LBN_DBLCLK without changing the selection; single clicks
            // reach Click only through LBN_SELCHANGE, because csClickEvents is excluded in the
            // constructor.
            if (i >= 0) notify(this, LBN_DBLCLK);
        } else {
            select(i, Shift);
        }
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomListBox::DblClick() {
    TCustomControl::DblClick();
}

void TCustomListBox::KeyDown(WORD& Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    // a move by the keys starts the next typed search afresh
    if (Key == VK_UP || Key == VK_DOWN || Key == VK_LEFT || Key == VK_RIGHT || Key == VK_HOME ||
        Key == VK_END || Key == VK_PRIOR || Key == VK_NEXT)
        typedSearch.End();
    int n = items->Count();
    // Key is 0 when the base handler, or an OnKeyDown handler, has consumed it.
    if (n == 0 || Key == 0) return;
    int cur = itemIndex < 0 ? 0 : itemIndex;
    // Paging moves by one row fewer than are visible, so a row stays in view: 5 visible rows make
    // a page of 4.
    int page = std::max(1, visibleCount() - 1);
    int to = -1;
    switch (Key) {
    case VK_UP:
        to = std::max(0, cur - 1);
        break;
    case VK_DOWN:
        // With nothing chosen, Down selects the first item rather than the second.
        to = itemIndex < 0 ? 0 : std::min(n - 1, cur + 1);
        break;
    case VK_LEFT:
        // In column mode, Left and Right move by a whole column of rows.
        to = columns > 0 ? std::max(0, cur - rowsPerColumn()) : std::max(0, cur - 1);
        break;
    case VK_RIGHT:
        to = columns > 0 ? std::min(n - 1, cur + rowsPerColumn()) : std::min(n - 1, cur + 1);
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = n - 1;
        break;
    case VK_PRIOR:
        to = std::max(0, cur - page);
        break;
    case VK_NEXT:
        to = std::min(n - 1, cur + page);
        break;
    case VK_SPACE:
        // Space toggles the current item in multiple selection, and does nothing in single
        // selection.
        if (multiSelect && itemIndex >= 0) {
            entries[size_t(itemIndex)].Selected = !entries[size_t(itemIndex)].Selected;
            Invalidate();
            selChange();
        }
        return;
    default:
        return;
    }
    if (multiSelect && extendedSelect && !Shift.Contains(ssShift))
        Shift.Include(ssDouble); // plain move in extended mode: select only the new item
    TShiftState s = Shift;
    s.Exclude(ssDouble);
    // select gets the keys without ssDouble: in extended mode a plain move selects only the new
    // item, Shift extends from the anchor, and Ctrl toggles.
    select(to, s);
}

void TCustomListBox::KeyPress(QChar& Key) {
    TCustomControl::KeyPress(Key);
    if (Key.isNull()) return;
    const char16_t k = Key.unicode();
    // Control characters are ignored, except backspace (8) and escape (27).
    if (k != 8 && k != 27 && k < 32) return;
    const int n = items->Count();
    // The typed search: the first item, in the list's order, that begins with all the letters
    // typed. The one letter typed again and again steps through the items that begin with it.
    if (!typedSearch.Typing()) typedFrom = itemIndex;
    const TTypedSearch::TStep step = typedSearch.Key(Key, [this, n](QString& Typed) {
        for (int i = 0; i < n; ++i)
            if (StartsWithTyped(items->Get(i), Typed)) {
                // The typed text takes the case of the matched item.
                Typed = items->Get(i).left(Typed.size());
                select(i, TShiftState());
                return true;
            }
        return false;
    });
    if (step != TTypedSearch::tsUnmatched && step != TTypedSearch::tsGivenBack) return;
    const QString typed = typedSearch.Text().toUpper();
    // An unmatched run of one letter, such as "aaa", steps to the next item beginning with that
    // letter, wrapping: with 4 items and item 2 current, it tries 3, 0, 1, 2.
    if (step == TTypedSearch::tsUnmatched && k != 8 && typed.count(typed[0]) == typed.size()) {
        const QString letter(typed[0]);
        for (int i = 1; i <= n; ++i) {
            const int at = ((itemIndex < 0 ? -1 : itemIndex) + i + n) % n;
            if (StartsWithTyped(items->Get(at), letter)) {
                select(at, TShiftState());
                return;
            }
        }
    }
    // letters that begin no item choose nothing: the item chosen before them comes back
    if (itemIndex != typedFrom) select(typedFrom, TShiftState());
}

void TCustomListBox::MeasureItem(int Index, int& Height) {
    // Height arrives holding the common height; the handler may change it.
    if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

void TCustomListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
    // The OnDrawItem handler is used only in an owner-draw style.
    if (OnDrawItem && style != lbStandard) {
        OnDrawItem(this, Index, Rect, State);
        return;
    }
    TCanvas* c = GetCanvas();
    // The brush and font colours Paint set for a selected or normal row fill the rect; the text
    // starts 2 px in from the left.
    c->FillRect(Rect);
    QString s = items->Get(Index);
    if (!tabStops.empty() || s.contains(u'\t'))
        c->TabbedTextOut(Rect.Left + 2, Rect.Top, s, tabStops, Rect.Left + 2);
    else
        c->TextOut(Rect.Left + 2, Rect.Top, s);
}

void TCustomListBox::Paint() {
    TCanvas* c = GetCanvas();
    c->SetFont(font.get());
    c->GetBrush()->SetColor(color);
    TRect client = GetClientRect();
    c->FillRect(client);
    int n = items->Count();
    for (int i = topIndex; i < n; ++i) {
        TRect r = ItemRect(i);
        // The loop stops at the first row below the client area, or, in column mode, at the first
        // row in a column past its right edge.
        if (r.Top >= client.Bottom || r.Left >= client.Right) break;
        TOwnerDrawState st;
        // In multiple selection each entry's flag decides; in single selection only the current
        // item counts as selected.
        bool sel = multiSelect ? entries[size_t(i)].Selected : i == itemIndex;
        if (sel) st.Include(odSelected);
        if (!enabled) st.Include(odDisabled);
        if (i == itemIndex && Focused()) st.Include(odFocused);
        c->GetBrush()->SetColor(sel ? clHighlight : color);
        c->GetFont()->SetColor(sel ? clHighlightText : font->GetColor());
        DrawItem(i, r, st);
        if (st.Contains(odFocused)) c->DrawFocusRect(r);
    }
    // Focused with nothing chosen: the focus mark stands on the first row (or where it would be).
    if (itemIndex < 0 && Focused() && topIndex == 0) {
        TRect r = n > 0 ? ItemRect(0) : TRect{0, 0, client.Right, GetItemHeight()};
        c->DrawFocusRect(r);
    }
}

void TCustomListBox::Dispatch(TMessage& Message) {
    int n = items->Count();
    // WParam is read as signed, so a -1 index is invalid rather than huge; n is counted before any
    // change the message makes.
    auto valid = [n](WPARAM i) { return intptr_t(i) >= 0 && intptr_t(i) < n; };
    switch (Message.Msg) {
    case CN_COMMAND:
        // These notifications come from notify, as sent by selChange and MouseDown.
        if (Message.WParamHi() == LBN_SELCHANGE)
            Click();
        else if (Message.WParamHi() == LBN_DBLCLK)
            DblClick();
        return;
    case WM_GETDLGCODE:
        // The box asks for the arrow keys and characters so that a dialog does not use them for
        // navigation.
        Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
        return;
    case WM_VSCROLL: {
        TWMScroll m(Message);
        // A page moves the same number of rows as paging with the keys.
        int page = std::max(1, visibleCount() - 1);
        switch (m.ScrollCode()) {
        case SB_LINEUP:
            SetTopIndex(topIndex - 1);
            break;
        case SB_LINEDOWN:
            SetTopIndex(topIndex + 1);
            break;
        case SB_PAGEUP:
            SetTopIndex(topIndex - page);
            break;
        case SB_PAGEDOWN:
            SetTopIndex(topIndex + page);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            SetTopIndex(m.Pos());
            break;
        case SB_TOP:
            SetTopIndex(0);
            break;
        case SB_BOTTOM:
            SetTopIndex(n - 1);
            break;
        default:
            break;
        }
        return;
    }
    case WM_MOUSEWHEEL: {
        TWMMouseWheel m(Message);
        // Each notch of WHEEL_DELTA scrolls 3 rows, and turning the wheel away from the user
        // scrolls up; a delta of 120 gives topIndex - 3, and a delta under one notch rounds to 0.
        SetTopIndex(topIndex - m.WheelDelta() / WHEEL_DELTA * 3);
        Message.Result = 1;
        return;
    }
    case WM_SIZE:
        TCustomControl::Dispatch(Message);
        // The column width follows the new client width.
        if (columns > 0) columnWidth = std::max(1, GetClientRect().Right / columns);
        return;
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
        // LParam points at the QString; for an insert, WParam is the index, where -1 means the
        // end, while an add ignores WParam.
        Message.Result = addString(*reinterpret_cast<const QString*>(Message.LParam),
                                   Message.Msg == LB_INSERTSTRING, int(intptr_t(Message.WParam)));
        return;
    case LB_DELETESTRING: {
        if (!valid(Message.WParam)) {
            Message.Result = LB_ERR;
            return;
        }
        int i = int(Message.WParam);
        ++syncing;
        entries.erase(entries.begin() + i);
        boxStrings(items.get())->rawDelete(i);
        --syncing;
        // The current item follows its string: when item 5 is current and item 2 is deleted, item
        // 4 becomes current; deleting the current item clears the choice.
        if (itemIndex == i)
            itemIndex = -1;
        else if (itemIndex > i)
            --itemIndex;
        if (topIndex >= items->Count()) topIndex = std::max(0, items->Count() - 1);
        Invalidate();
        // The answer is the count of items left.
        Message.Result = items->Count();
        return;
    }
    case LB_RESETCONTENT:
        ++syncing;
        boxStrings(items.get())->rawClear();
        entries.clear();
        --syncing;
        itemIndex = -1;
        anchor = -1;
        topIndex = 0;
        Invalidate();
        return;
    case LB_GETCOUNT:
        Message.Result = n;
        return;
    case LB_GETTEXT:
        if (!valid(Message.WParam)) {
            Message.Result = LB_ERR;
            return;
        }
        *reinterpret_cast<QString*>(Message.LParam) = items->Get(int(Message.WParam));
        Message.Result = items->Get(int(Message.WParam)).size();
        return;
    case LB_GETTEXTLEN:
        Message.Result = valid(Message.WParam) ? items->Get(int(Message.WParam)).size() : LB_ERR;
        return;
    case LB_GETITEMDATA:
        Message.Result = valid(Message.WParam) ? entries[Message.WParam].Data : LB_ERR;
        return;
    case LB_SETITEMDATA:
        if (!valid(Message.WParam)) {
            Message.Result = LB_ERR;
            return;
        }
        entries[Message.WParam].Data = Message.LParam;
        return;
    case LB_GETCURSEL:
        Message.Result = itemIndex;
        return;
    // LB_SETCURSEL is refused in multiple selection; an index outside the list, including -1,
    // clears the choice and answers LB_ERR.
    case LB_SETCURSEL: {
        if (multiSelect) {
            Message.Result = LB_ERR;
            return;
        }
        int i = int(intptr_t(Message.WParam));
        itemIndex = (i >= 0 && i < n) ? i : -1;
        anchor = itemIndex;
        makeVisible(itemIndex);
        Invalidate();
        Message.Result = itemIndex < 0 ? LB_ERR : itemIndex;
        return;
    }
    case LB_GETSEL:
        if (!valid(Message.WParam)) {
            Message.Result = LB_ERR;
            return;
        }
        Message.Result = multiSelect ? entries[Message.WParam].Selected
                                     : int(intptr_t(Message.WParam)) == itemIndex;
        return;
    case LB_SETSEL: {
        if (!multiSelect) {
            Message.Result = LB_ERR;
            return;
        }
        // For LB_SETSEL the index is in LParam and the state in WParam; index -1 applies to every
        // item.
        int i = int(Message.LParam);
        if (i == -1) {
            for (Entry& e : entries)
                e.Selected = Message.WParam != 0;
        } else if (i >= 0 && i < n) {
            entries[size_t(i)].Selected = Message.WParam != 0;
        } else {
            Message.Result = LB_ERR;
            return;
        }
        Invalidate();
        return;
    }
    case LB_GETSELCOUNT: {
        if (!multiSelect) {
            Message.Result = LB_ERR;
            return;
        }
        Message.Result = std::count_if(entries.begin(), entries.end(),
                                       [](const Entry& e) { return e.Selected; });
        return;
    }
    case LB_GETITEMRECT:
        if (!valid(Message.WParam)) {
            Message.Result = LB_ERR;
            return;
        }
        *reinterpret_cast<TRect*>(Message.LParam) = ItemRect(int(Message.WParam));
        Message.Result = 1;
        return;
    case LB_ITEMFROMPOINT: {
        TPoint p = SmallPointToPoint(Message.LParam);
        int i = ItemAtPos(p, true);
        // The low word holds the item; the high word is 1 when the point is on no item, and then
        // the low word holds the last item.
        Message.Result = i >= 0 ? MAKELONG(i, 0) : MAKELONG(std::max(0, n - 1), 1);
        return;
    }
    case LB_GETTOPINDEX:
        Message.Result = topIndex;
        return;
    case LB_SETTOPINDEX:
        // Top row 0 is accepted even on an empty list.
        if (!valid(Message.WParam) && !(n == 0 && Message.WParam == 0)) {
            Message.Result = LB_ERR;
            return;
        }
        SetTopIndex(int(Message.WParam));
        return;
    case LB_SELECTSTRING:
    case LB_FINDSTRING: {
        // the first item after WParam (-1: from the start) beginning with the text, wrapping;
        // case-insensitive, Cyrillic included
        QString k = AnsiUpperCase(*reinterpret_cast<const QString*>(Message.LParam));
        int start = int(intptr_t(Message.WParam));
        // A start outside -1..n-1 searches from the beginning; with 5 items and a start of 3, the
        // search tries 4, 0, 1, 2, 3, and an empty list runs no step.
        if (start < -1 || start >= n) start = -1;
        Message.Result = LB_ERR;
        for (int step = 1; step <= n; ++step) {
            int i = (start + step) % n;
            if (AnsiUpperCase(items->Get(i)).startsWith(k)) {
                Message.Result = i;
                if (Message.Msg == LB_SELECTSTRING) {
                    if (multiSelect) {
                        entries[size_t(i)].Selected = true;
                        itemIndex = i;
                        makeVisible(i);
                        Invalidate();
                    } else {
                        // In single selection the match is chosen through LB_SETCURSEL, which also
                        // moves the anchor and scrolls.
                        Perform(LB_SETCURSEL, WPARAM(i), 0);
                    }
                }
                break;
            }
        }
        return;
    }
    case LB_SETCOLUMNWIDTH:
        columnWidth = std::max(1, int(Message.WParam));
        Invalidate();
        return;
    case LB_SETTABSTOPS: {
        tabStops.clear();
        int avg = QFontMetrics(font->ToQFont()).averageCharWidth();
        const int* stops = reinterpret_cast<const int*>(Message.LParam);
        // With no stops given, one default stop is set; the expression works out to 4 times the
        // average width, so an average of 7 px gives 28 px.
        if (Message.WParam == 0) tabStops.push_back(2 * avg * 8 / 4 * 2 / 2);
        for (WPARAM i = 0; stops && i < Message.WParam; ++i)
            tabStops.push_back(stops[i] * avg / 4);
        Message.Result = 1;
        Invalidate();
        return;
    }
    case LB_SETHORIZONTALEXTENT:
        // This is the width ItemRect gives rows wider than the client area.
        horizontalExtent = int(Message.WParam);
        return;
    case LB_SETITEMHEIGHT: {
        // Only the low word of LParam holds the height, which must lie in 1..255.
        int h = int(Message.LParam & 0xFFFF);
        if (h <= 0 || h > 255) {
            Message.Result = LB_ERR;
            return;
        }
        // In variable style with a valid index only that item changes; otherwise the common height
        // does.
        if (style == lbOwnerDrawVariable && valid(Message.WParam))
            entries[Message.WParam].Height = h;
        else
            itemHeight = h;
        Invalidate();
        return;
    }
    case LB_GETITEMHEIGHT:
        // In variable style a valid index gives that item's height; anything else gives the common
        // height.
        Message.Result = style == lbOwnerDrawVariable && valid(Message.WParam)
                             ? itemHeightOf(int(Message.WParam))
                             : GetItemHeight();
        return;
    default:
        TCustomControl::Dispatch(Message);
    }
}
