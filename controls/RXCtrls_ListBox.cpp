// The list boxes: the list-box window class (items, selection, scrolling, painting), the list
// box over it with its horizontal range and owner drawing, and the text list box.
#include "RXCtrls.h"

#include "Forms.h"
#include "ScopeGuard.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

namespace {

const char* const kIndexError = "List index out of bounds (%d)";

// Raises EStringListError naming the index. The string list, GetSelected and SetSelected call it
// when the window answers LB_ERR or a range check fails, so callers see an exception rather than a
// sentinel.
[[noreturn]] void indexError(int Index) {
    throw EStringListError(Format(QString::fromLatin1(kIndexError), {Index}));
}

// A half-open test: the left and top edges belong to the rectangle, the right and bottom edges do
// not. Two stacked item rectangles therefore never both hold a point. With R = {0,0,100,16}, the
// point (5,15) is inside and (5,16) falls to the next row.
bool inRect(const TRect& R, const TPoint& P) {
    return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

// Draws through the painter, origin and clip of a paint canvas.
void shareCanvas(TCanvas* Canvas, TCanvas* DC) {
    // The canvas borrows the other canvas's handle. drawItemMessage undoes this with
    // SetHandle(nullptr) once the item is drawn.
    Canvas->SetHandle(DC->GetHandle());
    QRegion rg;
    // The clip region is copied only when the paint canvas reports one, so an unclipped paint
    // leaves this canvas unclipped too.
    if (DC->GetClipRgn(rg)) Canvas->SelectClipRgn(&rg);
}

// The width of Text + "x" as an item of a list with TabWidth (in quarters of the width of
// "0") drawn in Font: what the horizontal range of the list boxes follows.
int measureItemText(TFont* Font, const QString& Text, int TabWidth) {
    // A 1x1 bitmap gives a canvas that can measure with the font without needing a window handle.
    TBitmap b;
    b.SetSize(1, 1);
    TCanvas* c = b.GetCanvas();
    c->SetFont(Font);
    // The extra "x" adds one character of slack, so the widest item is not cut off at the range's
    // right end.
    QString s = Text + u'x';
    if (TabWidth >= 1) {
        // Converts the tab stop to pixels: width of "0" times TabWidth quarters. With "0" 8 px
        // wide and TabWidth 8, the stop is lround(8*8*0.25) = 16 px.
        int stop = int(std::lround(c->TextWidth(QStringLiteral("0")) * TabWidth * 0.25));
        // Only the low 16 bits of the tabbed extent's width are kept as the result.
        return c->GetTabbedTextExtent(s, {stop}).cx & 0xFFFF;
    }
    return c->TextWidth(s);
}

// The text of an item as a list box shows it: 2 pixels in (from the right with right-to-left
// alignment), centred in the item's height, tabs at TabStops.
void drawItemText(TCanvas* C, const TRect& R, const QString& S, const std::vector<int>& TabStops,
                  bool RightToLeft) {
    // "Wy" measures a line that has both an ascender and a descender, so every item gets the same
    // text height.
    int th = C->TextHeight(QStringLiteral("Wy"));
    // Centres the text but never places it above the item. For R.Top 0, R.Bottom 16 and th 13, y =
    // (16-13)/2 = 1. When th is larger than the item, y stays at R.Top.
    int y = std::max(R.Top, (R.Top + R.Bottom - th) / 2);
    int x = R.Left + 2;
    if (RightToLeft) {
        int w = TabStops.empty() ? C->TextWidth(S) : C->GetTabbedTextExtent(S, TabStops).cx;
        // With right-to-left alignment, the text's right edge ends 2 px inside the item's right
        // edge. The width is measured with the same tab stops it will be drawn with.
        x = R.Right - 2 - w;
    }
    // The tab origin is x, so stops count from where the text starts rather than from the item's
    // left edge.
    if (!TabStops.empty())
        C->TabbedTextOut(x, y, S, TabStops, x);
    else
        C->TextOut(x, y, S);
}

} // namespace

// Decides whether a press starts an automatic drag before the list sees it. This happens only in
// multi-selection lists, when the press lands on an item that is already selected and is not a
// Shift range click. Dragging then keeps the whole selection instead of letting the press collapse
// it to one item.
bool DragAtOnce(TListBoxAccess* List, TShiftState Shift, const TPoint& Pos) {
    if (!List->GetListMultiSelect()) return false;
    // Plain means no Shift, or Ctrl held together with anything.
    bool plain = !Shift.Contains(ssShift) || Shift.Contains(ssCtrl);
    int i = List->ItemAtPos(Pos, true);
    return plain && i >= 0 && List->GetSelected(i);
}

// After the list has handled the press, a drag starts unless a multi-selection list got Shift or
// Ctrl, since those keys only edit the selection.
bool DragAfterPress(TListBoxAccess* List, TShiftState Shift) {
    return !(List->GetListMultiSelect() && (Shift.Contains(ssShift) || Shift.Contains(ssCtrl)));
}

// For an automatic-drag control that is not being designed and not already dragging, a left press
// or double press skips the normal WndProc path. The control is marked csLButtonDown and the
// message is dispatched directly. The true result tells the caller the message is consumed. Any
// other message is left untouched and returns false.
bool ListTakesPress(TControl* List, TMessage& Message) {
    bool press = Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK;
    if (!press || List->IsDesigning() || List->GetDragMode() != dmAutomatic || List->Dragging())
        return false;
    TControlState state = List->GetControlState();
    state.Include(csLButtonDown);
    List->SetControlState(state);
    List->Dispatch(Message);
    return true;
}

void PressWithAutoDrag(TListBoxAccess* List, TShiftState Shift, const TPoint& Pos, bool Cancelling,
                       const std::function<void()>& Press) {
    // Press handles the list's own selection. BeginDrag(false) is called either instead of Press,
    // when DragAtOnce holds, or after it, when DragAfterPress holds. It is never called both ways
    // for one press.
    TWinControl* c = List->GetListControl();
    // a double click is the list's own (its second press falls on the item the first one
    // selected): it starts no drag
    bool automatic = c->GetDragMode() == dmAutomatic && !Cancelling && !Shift.Contains(ssDouble);
    if (automatic && DragAtOnce(List, Shift, Pos)) {
        c->BeginDrag(false);
        return;
    }
    Press();
    if (automatic && DragAfterPress(List, Shift)) c->BeginDrag(false);
}

// Runs after a drag ended with no target. The list never received its release while the drag had
// the mouse, so a press and release are replayed at the cursor.
void EndListDrag(TListBoxAccess* List, bool& Cancelling) {
    TWinControl* c = List->GetListControl();
    if (!c->HandleAllocated() || Cancelling) return;
    // the list's own press and release at the cursor end its tracking (and a plain click on
    // a selected item of a multi-selection list selects only that item)
    TPoint p = c->ScreenToClient(Mouse->GetCursorPos());
    // While Cancelling is true, the replayed press goes through PressWithAutoDrag with automatic
    // false, so it cannot start a new drag. The guard clears the flag even if Perform throws.
    Cancelling = true;
    TScopeGuard reset([&] { Cancelling = false; });
    c->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(p));
    c->Perform(WM_LBUTTONUP, 0, PointToLParam(p));
    reset.End();
}

// Maps each ODS_ bit tested here to the owner-draw flag of the same meaning. Bits not tested here
// are dropped.
TOwnerDrawState OwnerDrawStateOf(UINT ItemState) {
    TOwnerDrawState s;
    if (ItemState & ODS_SELECTED) s.Include(odSelected);
    if (ItemState & ODS_GRAYED) s.Include(odGrayed);
    if (ItemState & ODS_DISABLED) s.Include(odDisabled);
    if (ItemState & ODS_CHECKED) s.Include(odChecked);
    if (ItemState & ODS_FOCUS) s.Include(odFocused);
    if (ItemState & ODS_DEFAULT) s.Include(odDefault);
    if (ItemState & ODS_COMBOBOXEDIT) s.Include(odComboBoxEdit);
    return s;
}

// Null for a control that is not a TListBoxAccess.
TListBoxAccess* ListBoxAccess(TControl* Control) {
    return dynamic_cast<TListBoxAccess*>(Control);
}

// ---- the list-box window class ----------------------------------------------------------------

// The state and behaviour of one list-box window; it tells its control about selection
// changes (CN_COMMAND with LBN_*) and asks it to draw and measure owner-drawn items
// (CN_DRAWITEM, CN_MEASUREITEM).
struct TRxCustomListBox::Window {
    // Selected is read only by multi-selection lists; a single-selection list keeps its choice in
    // cursel. Height is used only by variable owner-draw lists, where 0 means not yet measured.
    struct Item {
        QString Text;
        LPARAM Data = 0;
        bool Selected = false;
        int Height = 0;
    };
    // style is the window style CreateWnd took from CreateParams, and it stays fixed for the
    // window's life. Properties that change it recreate the window.
    explicit Window(TRxCustomListBox* B, DWORD S) : box(B), style(S) {}
    TRxCustomListBox* box;
    DWORD style;
    std::vector<Item> items;
    int cursel = -1; // the selected item of a single-selection list
    int caret = -1;  // the item with the focus rectangle
    int anchor = -1; // where a range selection starts
    // Index of the first item shown. In column lists setTop keeps it a multiple of rows(), so it
    // always starts a column.
    int top = 0;
    // Height of owner-drawn items. CreateWnd seeds it from itemHeight, and LB_SETITEMHEIGHT
    // replaces it.
    int fixedHeight = 16;
    int extent = 0; // horizontal range in pixels
    // Horizontal scroll offset in pixels, kept within 0 .. extent minus client width.
    int hpos = 0;
    int columnWidth = 0;
    // Tab stops in pixels, built by LB_SETTABSTOPS and used only with LBS_USETABSTOPS.
    std::vector<int> tabStops;
    // Cleared by WM_SETREDRAW 0. While false, invalidate, updateBars and PaintWindow do nothing.
    bool redraw = true;
    // True while press holds mouse capture; drag follows the mouse only while it is set.
    bool tracking = false;
    // Keeps updateBars from re-entering itself while SetScrollInfo is running.
    bool settingBars = false;

    int count() const { return int(items.size()); }
    bool valid(int I) const { return I >= 0 && I < count(); }
    bool multi() const { return style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
    bool extended() const { return style & LBS_EXTENDEDSEL; }
    bool ownerDraw() const { return style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE); }
    bool variable() const { return style & LBS_OWNERDRAWVARIABLE; }
    bool columns() const { return style & LBS_MULTICOLUMN; }
    bool selected(int I) const { return multi() ? items[size_t(I)].Selected : I == cursel; }

    int standardHeight() const { return QFontMetrics(box->font->ToQFont()).height(); }
    // A measured variable height wins. Otherwise owner-drawn lists use fixedHeight and standard
    // lists use the font's line height.
    int heightOf(int I) const {
        if (variable() && valid(I) && items[size_t(I)].Height > 0) return items[size_t(I)].Height;
        return ownerDraw() ? fixedHeight : standardHeight();
    }
    TRect client() const { return box->GetClientRect(); }
    // Rows per column: client height divided by item 0's height, at least 1. A 100 px client with
    // 16 px items gives 6.
    int rows() const { return std::max(1, client().Bottom / std::max(1, heightOf(0))); }
    int colWidth() const { return std::max(1, columnWidth > 0 ? columnWidth : client().Right); }

    TRect rect(int I) const {
        if (columns()) {
            int rel = I - top, r = rows();
            // Floor division, so items before top land in columns to the left. With rel = -1 and r
            // = 6: col = -((5+1)/6) = -1 and row = -1+6 = 5, the last row of the column to the
            // left.
            int col = rel >= 0 ? rel / r : -((r - 1 - rel) / r);
            int row = rel - col * r;
            int w = colWidth(), h = heightOf(0);
            return TRect{col * w, row * h, (col + 1) * w, (row + 1) * h};
        }
        // Vertical layout sums the heights from top down to I. Items above top get negative y, so
        // their rectangles lie above the client.
        int y = 0;
        if (I >= top)
            for (int i = top; i < I; ++i)
                y += heightOf(i);
        else
            for (int i = I; i < top; ++i)
                y -= heightOf(i);
        // Items are as wide as the larger of the client width and the horizontal range, shifted
        // left by hpos.
        int w = std::max(client().Right, extent);
        return TRect{-hpos, y, w - hpos, y + heightOf(I)};
    }
    // Items wholly shown from First on (at least 1).
    int pageFrom(int First) const {
        // For column lists: rows times the number of whole columns that fit.
        if (columns()) return rows() * std::max(1, client().Right / colWidth());
        int h = client().Bottom, n = 0;
        for (int i = First; i < count(); ++i) {
            // Counts only items that fit completely. With a 100 px client and 16 px items, 6 fit
            // (96 px) and the 7th would overflow. The result is at least 1 even when a single item
            // is taller than the window.
            h -= heightOf(i);
            if (h < 0) break;
            ++n;
        }
        return std::max(1, n);
    }
    // The greatest top index that still fills the window.
    int maxTop() const {
        if (columns()) {
            // Column lists round the last full-page start up to a column start. With 20 items, 6
            // rows and 2 columns per page: perPage is 12 and last is 8, so the result is (8+5)/6*6
            // = 12.
            int r = rows();
            int perPage = pageFrom(0);
            int last = std::max(0, count() - perPage);
            return (last + r - 1) / r * r;
        }
        int h = client().Bottom, i = count();
        // Walks back from the end while items still fit. With 10 items of 16 px in 100 px, 6 fit,
        // so i stops at 4, the highest top.
        while (i > 0 && h - heightOf(i - 1) >= 0) {
            h -= heightOf(i - 1);
            --i;
        }
        // An empty list gives 0.
        return std::min(std::max(0, count() - 1), i);
    }
    int itemAt(const TPoint& P) const {
        // Vertical lists scan from top because earlier items lie above the client. Column lists
        // scan from 0 because earlier items lie in columns to the left. The scan is linear in the
        // item count.
        for (int i = columns() ? 0 : top; i < count(); ++i)
            if (inRect(rect(i), P)) return i;
        return -1;
    }

    void invalidate() {
        // Invalidates the whole client and erases it; nothing is invalidated while redraw is off
        // or before the window exists.
        if (redraw && box->HandleAllocated()) InvalidateRect(box->GetHandle(), nullptr, true);
    }
    void notify(WORD Code) {
        // The code goes in the high word of CN_COMMAND. Dispatch turns LBN_SELCHANGE into Change
        // and Click, and LBN_DBLCLK into DblClick. CreateParams here always sets LBS_NOTIFY.
        if (style & LBS_NOTIFY) box->Perform(CN_COMMAND, MAKEWPARAM(0, Code), 0);
    }
    void updateBars() {
        if (!redraw || settingBars || !box->HandleAllocated()) return;
        settingBars = true;
        HWND h = box->GetHandle();
        TScrollInfo v, hz;
        v.fMask = hz.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        // Column lists scroll by whole columns on the horizontal bar, with the position as top's
        // column.
        if (columns()) {
            int r = rows();
            int cols = (count() + r - 1) / r;
            hz.nMax = std::max(0, cols - 1);
            hz.nPage = UINT(std::max(1, client().Right / colWidth()));
            hz.nPos = top / r;
        } else {
            // Vertical range is in items, with the page being those that fit from top. The
            // horizontal range is in pixels: extent 300 and client 120 give nMax 299, page 120,
            // and position hpos.
            v.nMax = std::max(0, count() - 1);
            v.nPage = UINT(pageFrom(top));
            v.nPos = top;
            hz.nMax = std::max(0, extent - 1);
            hz.nPage = UINT(std::max(1, client().Right));
            hz.nPos = hpos;
        }
        SetScrollInfo(h, SB_VERT, v, true);
        SetScrollInfo(h, SB_HORZ, hz, true);
        settingBars = false;
    }
    void changed() {
        updateBars();
        invalidate();
    }
    void setTop(int Value) {
        // Clamps to 0..maxTop, then snaps column lists to a column start. With 6 rows, 8 becomes
        // 6. An unchanged value skips the repaint.
        Value = std::clamp(Value, 0, maxTop());
        if (columns()) Value -= Value % rows();
        if (Value == top) return;
        top = Value;
        changed();
    }
    void setHPos(int Value) {
        // With extent 300 and client width 120, hpos can go from 0 to 180.
        Value = std::clamp(Value, 0, std::max(0, extent - client().Right));
        if (Value == hpos) return;
        hpos = Value;
        changed();
    }
    void ensureVisible(int I) {
        if (!valid(I)) return;
        // An item above the view becomes the new top (in column lists, its column's first item).
        if (I < top) {
            setTop(columns() ? I - I % rows() : I);
            return;
        }
        if (columns()) {
            int perPage = pageFrom(top);
            // Scrolls so I's column becomes the last one on the page. With 6 rows, perPage 12, top
            // 0 and I = 14: setTop(14-12+6 = 8) snaps to 6, showing items 6..17.
            if (I >= top + perPage) setTop(I - perPage + rows());
            return;
        }
        while (I >= top + pageFrom(top) && top < I) {
            int was = top;
            setTop(top + 1);
            if (top == was) break;
        }
    }

    // ---- contents ----
    int insert(const QString& S, int At, bool Add) {
        int n = count();
        int i = At;
        if (Add) {
            i = n;
            if (style & LBS_SORT) {
                i = 0;
                // A sorted add goes after every item comparing less than or equal to S, so equal
                // texts keep the order they were added in.
                while (i < n && AnsiCompareText(items[size_t(i)].Text, S) <= 0)
                    ++i;
            }
        } else if (i == -1) {
            i = n;
        }
        if (i < 0 || i > n) return int(LB_ERR);
        items.insert(items.begin() + i, Item{S});
        // Selection indexes at or after i shift by one so they keep naming the same items.
        for (int* p : {&cursel, &caret, &anchor})
            if (*p >= i) ++*p;
        // Variable lists ask the control for the new item's height through CN_MEASUREITEM,
        // starting from fixedHeight. A zero answer becomes 1.
        if (variable()) {
            TMeasureItemStruct ms;
            ms.itemID = i;
            ms.itemHeight = UINT(fixedHeight);
            box->Perform(CN_MEASUREITEM, 0, LPARAM(&ms));
            items[size_t(i)].Height = std::max(1, int(ms.itemHeight));
        }
        changed();
        return i;
    }
    int remove(int I) {
        if (!valid(I)) return int(LB_ERR);
        items.erase(items.begin() + I);
        // An index that named the removed item becomes -1; later indexes move down one.
        for (int* p : {&cursel, &caret, &anchor}) {
            if (*p == I)
                *p = -1;
            else if (*p > I)
                --*p;
        }
        // Re-clamps top so removing items near the end does not leave blank space below the last
        // item.
        top = std::min(top, maxTop());
        changed();
        return count();
    }
    void reset() {
        items.clear();
        cursel = caret = anchor = -1;
        top = 0;
        changed();
    }
    // A case-insensitive prefix search that starts after Start, wraps around, and tests each item
    // once. A Start outside -1..n-1 behaves as -1 and begins at 0. With n = 5 and Start = 3, it
    // checks 4, 0, 1, 2, 3.
    int find(const QString& S, int Start) const {
        int n = count();
        if (n == 0) return int(LB_ERR);
        if (Start < -1 || Start >= n) Start = -1;
        QString k = AnsiUpperCase(S);
        for (int step = 1; step <= n; ++step) {
            int i = (Start + step) % n;
            if (AnsiUpperCase(items[size_t(i)].Text).startsWith(k)) return i;
        }
        return int(LB_ERR);
    }

    // ---- selection ----
    void selectOnly(int I) {
        // selectOnly(-1) clears every item.
        for (Item& it : items)
            it.Selected = false;
        if (valid(I)) items[size_t(I)].Selected = true;
    }
    void selectRange(int From, int To, bool Keep) {
        if (!Keep) selectOnly(-1);
        // Inclusive at both ends in either order. Keep adds the range to the existing selection
        // instead of replacing it.
        for (int i = std::min(From, To); i <= std::max(From, To); ++i)
            if (valid(i)) items[size_t(i)].Selected = true;
    }
    // Moves to I as a key or the mouse does, with the Shift and Ctrl state.
    void moveTo(int I, bool Shift, bool Ctrl) {
        if (!valid(I)) return;
        // Single selection: caret, anchor and cursel all follow I, and LBN_SELCHANGE goes out only
        // when cursel actually changes.
        if (!multi()) {
            caret = anchor = I;
            ensureVisible(I);
            if (cursel != I) {
                cursel = I;
                invalidate();
                notify(LBN_SELCHANGE);
            }
            return;
        }
        caret = I;
        if (extended()) {
            if (Shift && anchor >= 0)
                selectRange(anchor, I, Ctrl);
            else if (!Ctrl) {
                selectOnly(I);
                anchor = I;
            }
        }
        ensureVisible(I);
        invalidate();
        notify(LBN_SELCHANGE);
    }
    void toggle(int I) {
        if (!valid(I)) return;
        // Flips one item and moves caret and anchor onto it, so a later Shift range starts there.
        items[size_t(I)].Selected = !items[size_t(I)].Selected;
        caret = anchor = I;
        invalidate();
        notify(LBN_SELCHANGE);
    }

    // ---- input ----
    void keyDown(WORD Key) {
        int n = count();
        if (n == 0) return;
        // A negative GetKeyState means the key is down.
        bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
        // The current item is the caret, or else cursel, or -1 when neither is set.
        int cur = caret >= 0 ? caret : (cursel >= 0 ? cursel : -1);
        // Vertical lists page by one item fewer than fits, so the edge item stays in view; column
        // lists page by a full page.
        int page = std::max(1, pageFrom(top) - (columns() ? 0 : 1));
        // In column lists Left and Right move by one column, that is, rows() items.
        int step = columns() ? rows() : 1;
        int to;
        switch (Key) {
        case VK_UP:
            to = cur - 1;
            break;
        case VK_DOWN:
            to = cur + 1;
            break;
        case VK_LEFT:
            to = cur - step;
            break;
        case VK_RIGHT:
            to = cur + step;
            break;
        case VK_HOME:
            to = 0;
            break;
        case VK_END:
            to = n - 1;
            break;
        case VK_PRIOR:
            to = cur - page;
            break;
        case VK_NEXT:
            to = cur + page;
            break;
        case VK_SPACE:
            // Space toggles the current item in simple multi-selection lists, or in extended lists
            // when Ctrl is held.
            if (multi() && (!extended() || ctrl) && cur >= 0) toggle(cur);
            return;
        default:
            return;
        }
        // With no current item, any movement key lands on 0. Otherwise the target is clamped: cur
        // 3, PageDown with page 5 and n = 6 gives 8, clamped to 5.
        to = std::clamp(cur < 0 ? 0 : to, 0, n - 1);
        // In simple multi-selection lists the keys move only the focus rectangle; Space does the
        // selecting.
        if (multi() && !extended()) {
            caret = to;
            ensureVisible(to);
            invalidate();
            return;
        }
        moveTo(to, shift, ctrl);
    }
    void charTyped(QChar Ch) {
        // Control characters are ignored.
        if (Ch.unicode() < 32) return;
        // Jumps to the next item whose text starts with the typed character, searching after the
        // current item and wrapping. With "Apple", "Avocado", "Banana" and caret 0, typing 'a'
        // selects item 1.
        int i = find(QString(Ch), caret >= 0 ? caret : cursel);
        if (i >= 0) moveTo(i, false, false);
    }
    void press(const TPoint& P, WPARAM Keys, bool Double) {
        // Focus is taken before hit testing, so a click on empty space still focuses the list.
        if (box->CanFocus() && !box->Focused()) box->SetFocus();
        int i = itemAt(P);
        if (i < 0) return;
        ::SetCapture(box->GetHandle());
        tracking = true;
        bool shift = Keys & MK_SHIFT, ctrl = Keys & MK_CONTROL;
        // Simple multi-selection lists toggle on each click, extended lists toggle on a Ctrl-only
        // click, and everything else moves with the Shift and Ctrl state.
        if (multi() && !extended())
            toggle(i);
        else if (extended() && ctrl && !shift)
            toggle(i);
        else
            moveTo(i, shift, ctrl);
        // The double-click notice follows the selection change made by the same press.
        if (Double) notify(LBN_DBLCLK);
    }
    void drag(const TPoint& P) {
        // Simple multi-selection lists do not follow the mouse.
        if (!tracking || (multi() && !extended())) return;
        // The point is clamped into the client, so a mouse outside the window hits an edge item.
        int i = itemAt(TPoint{std::clamp(P.X, 0, std::max(0, client().Right - 1)),
                              std::clamp(P.Y, 0, std::max(0, client().Bottom - 1))});
        // When nothing is hit below the window, the item just past the page is chosen; above, the
        // item before top is chosen. moveTo's ensureVisible then scrolls the list while the mouse
        // stays outside.
        if (i < 0 && P.Y >= client().Bottom) i = std::min(count() - 1, top + pageFrom(top));
        if (i < 0 && P.Y < 0) i = std::max(0, top - 1);
        // Extended lists pass Shift so the range runs from the anchor to the mouse.
        if (i >= 0 && i != caret) moveTo(i, extended(), false);
    }
    void release() {
        if (!tracking) return;
        tracking = false;
        // Capture is released only when this window still holds it.
        if (::GetCapture() == box->GetHandle()) ::ReleaseCapture();
    }
    void scroll(int Bar, int Code, int Pos) {
        // Column lists scroll by columns whatever bar sends the message. A thumb position is a
        // column number, times rows() to get an item index.
        if (Bar == SB_VERT || columns()) {
            int unit = columns() ? rows() : 1;
            int page = columns() ? pageFrom(top) : std::max(1, pageFrom(top) - 1);
            int base = columns() ? 0 : 0;
            switch (Code) {
            case SB_LINEUP:
                setTop(top - unit);
                break;
            case SB_LINEDOWN:
                setTop(top + unit);
                break;
            case SB_PAGEUP:
                setTop(top - page);
                break;
            case SB_PAGEDOWN:
                setTop(top + page);
                break;
            case SB_THUMBPOSITION:
            case SB_THUMBTRACK:
                setTop(base + Pos * unit);
                break;
            case SB_TOP:
                setTop(0);
                break;
            case SB_BOTTOM:
                // count() is past the end; setTop clamps it to maxTop.
                setTop(count());
                break;
            default:
                break;
            }
            return;
        }
        // One horizontal line is the font's average character width; a page is the client width.
        int line = std::max(1, QFontMetrics(box->font->ToQFont()).averageCharWidth());
        switch (Code) {
        case SB_LINELEFT:
            setHPos(hpos - line);
            break;
        case SB_LINERIGHT:
            setHPos(hpos + line);
            break;
        case SB_PAGELEFT:
            setHPos(hpos - client().Right);
            break;
        case SB_PAGERIGHT:
            setHPos(hpos + client().Right);
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            setHPos(Pos);
            break;
        case SB_LEFT:
            setHPos(0);
            break;
        case SB_RIGHT:
            // setHPos clamps extent to the furthest position.
            setHPos(extent);
            break;
        default:
            break;
        }
    }

    // ---- painting ----
    void drawItem(TCanvas* DC, int I, const TRect& R) {
        bool focused = box->Focused() && I == caret;
        // Owner-drawn items, and the slot of an empty list (I = -1), go to the control through
        // CN_DRAWITEM. The empty slot gets ODS_FOCUS when the box has focus, so a focus rectangle
        // shows.
        if (ownerDraw() || !valid(I)) {
            TDrawItemStruct ds;
            ds.itemID = I;
            ds.itemAction = ODA_DRAWENTIRE;
            if (valid(I) && selected(I)) ds.itemState |= ODS_SELECTED;
            if (focused || (!valid(I) && box->Focused())) ds.itemState |= ODS_FOCUS;
            if (!box->GetEnabled()) ds.itemState |= ODS_DISABLED;
            ds.hwndItem = box->GetHandle();
            ds.hDC = DC;
            ds.rcItem = R;
            ds.itemData = valid(I) ? items[size_t(I)].Data : 0;
            box->Perform(CN_DRAWITEM, 0, LPARAM(&ds));
            return;
        }
        bool sel = selected(I);
        DC->GetBrush()->SetStyle(bsSolid);
        // Standard items fill with the highlight or window colour. A disabled list greys the text,
        // overriding the highlight text colour.
        DC->GetBrush()->SetColor(sel ? clHighlight : box->GetColor());
        DC->SetFont(box->font.get());
        if (sel) DC->GetFont()->SetColor(clHighlightText);
        if (!box->GetEnabled()) DC->GetFont()->SetColor(clGrayText);
        DC->FillRect(R);
        drawItemText(DC, R, items[size_t(I)].Text,
                     (style & LBS_USETABSTOPS) ? tabStops : std::vector<int>{},
                     box->UseRightToLeftAlignment());
        // The focus rectangle goes on the caret item only while the box has focus.
        if (focused) DC->DrawFocusRect(R);
    }
    void paint(TCanvas* DC) {
        TRect c = client();
        DC->GetBrush()->SetStyle(bsSolid);
        DC->GetBrush()->SetColor(box->GetColor());
        // The background is filled first so space below the last item is cleared.
        DC->FillRect(c);
        if (count() == 0) {
            // an empty list shows where the focus is
            if (box->Focused()) drawItem(DC, -1, rect(0));
            return;
        }
        for (int i = columns() ? top : top; i < count(); ++i) {
            TRect r = rect(i);
            // Items starting past the bottom end the loop in vertical lists. Column lists skip
            // them and stop only at the first item past the right edge.
            if (r.Top >= c.Bottom || r.Left >= c.Right) {
                if (!columns() || r.Left >= c.Right) break;
                continue;
            }
            // Skips items wholly above or to the left of the client, such as those before top when
            // scrolled.
            if (r.Bottom <= 0 || r.Right <= 0) continue;
            drawItem(DC, i, r);
        }
    }

    // ---- the messages of the class ----
    bool handle(TMessage& M) {
        // WParam is read as a signed int so an index of -1 arrives as -1.
        int I = int(intptr_t(M.WParam));
        switch (M.Msg) {
        case LB_ADDSTRING:
        case LB_INSERTSTRING:
            // Strings travel as pointers to QString in LParam, not as character buffers.
            M.Result =
                insert(*reinterpret_cast<const QString*>(M.LParam), I, M.Msg == LB_ADDSTRING);
            return true;
        case LB_DELETESTRING:
            M.Result = remove(I);
            return true;
        case LB_RESETCONTENT:
            reset();
            M.Result = 0;
            return true;
        case LB_GETCOUNT:
            M.Result = count();
            return true;
        case LB_GETTEXT:
            if (!valid(I)) {
                M.Result = LB_ERR;
                return true;
            }
            *reinterpret_cast<QString*>(M.LParam) = items[size_t(I)].Text;
            M.Result = items[size_t(I)].Text.size();
            return true;
        case LB_GETTEXTLEN:
            M.Result = valid(I) ? items[size_t(I)].Text.size() : LB_ERR;
            return true;
        case LB_GETITEMDATA:
            M.Result = valid(I) ? items[size_t(I)].Data : LB_ERR;
            return true;
        case LB_SETITEMDATA:
            if (!valid(I)) {
                M.Result = LB_ERR;
                return true;
            }
            items[size_t(I)].Data = M.LParam;
            M.Result = 0;
            return true;
        case LB_GETCURSEL:
            // A multi-selection list reports its caret as the current item.
            M.Result = multi() ? caret : cursel;
            return true;
        case LB_SETCURSEL:
            if (multi()) {
                M.Result = LB_ERR;
                return true;
            }
            // An out-of-range index clears the selection and returns LB_ERR. No LBN_SELCHANGE is
            // sent, so Change and Click do not fire for programmatic selection.
            cursel = valid(I) ? I : -1;
            caret = anchor = cursel;
            ensureVisible(cursel);
            invalidate();
            M.Result = cursel < 0 ? LB_ERR : cursel;
            return true;
        case LB_GETCARETINDEX:
            M.Result = caret;
            return true;
        case LB_SETCARETINDEX:
            // -1 is accepted here and clears the caret.
            if (!valid(I) && I != -1) {
                M.Result = LB_ERR;
                return true;
            }
            caret = anchor = I;
            ensureVisible(I);
            invalidate();
            M.Result = 0;
            return true;
        case LB_GETSEL:
            M.Result = valid(I) ? LRESULT(selected(I)) : LB_ERR;
            return true;
        case LB_SETSEL: {
            // LParam is the item and WParam selects (non-zero) or deselects. Index -1 applies to
            // every item. Only multi-selection lists accept it, and no notice is sent.
            int i = int(M.LParam);
            if (!multi() || (i != -1 && !valid(i))) {
                M.Result = LB_ERR;
                return true;
            }
            if (i == -1)
                for (Item& it : items)
                    it.Selected = M.WParam != 0;
            else {
                items[size_t(i)].Selected = M.WParam != 0;
                ensureVisible(i);
            }
            invalidate();
            M.Result = 0;
            return true;
        }
        case LB_GETSELCOUNT:
            M.Result = multi() ? std::count_if(items.begin(), items.end(),
                                               [](const Item& it) { return it.Selected; })
                               : LB_ERR;
            return true;
        case LB_GETTOPINDEX:
            M.Result = top;
            return true;
        case LB_SETTOPINDEX:
            // 0 is accepted on an empty list.
            if (!valid(I) && !(I == 0 && count() == 0)) {
                M.Result = LB_ERR;
                return true;
            }
            setTop(I);
            M.Result = 0;
            return true;
        case LB_GETITEMRECT:
            // item 0 answers for an empty list too: the first slot
            if (!valid(I) && I != 0) {
                M.Result = LB_ERR;
                return true;
            }
            *reinterpret_cast<TRect*>(M.LParam) = rect(I);
            M.Result = 1;
            return true;
        case LB_ITEMFROMPOINT: {
            int i = itemAt(SmallPointToPoint(M.LParam));
            // Low word is the item. High word 1 marks a point on no item, with the last item (or
            // 0) in the low word.
            M.Result = i >= 0 ? MAKELONG(i, 0) : MAKELONG(std::max(0, count() - 1), 1);
            return true;
        }
        case LB_SETCOLUMNWIDTH:
            columnWidth = std::max(1, I);
            changed();
            return true;
        case LB_SETTABSTOPS: {
            tabStops.clear();
            // Stops arrive in quarters of the average character width. With a 7 px average, a stop
            // of 32 becomes 56 px. With no stops given, one default stop of 32 quarters is used.
            int avg = std::max(1, QFontMetrics(box->font->ToQFont()).averageCharWidth());
            const int* stops = reinterpret_cast<const int*>(M.LParam);
            if (M.WParam == 0) tabStops.push_back(32 * avg / 4);
            for (WPARAM i = 0; stops && i < M.WParam; ++i)
                tabStops.push_back(std::max(1, stops[i] * avg / 4));
            invalidate();
            M.Result = 1;
            return true;
        }
        case LB_SETHORIZONTALEXTENT:
            extent = std::max(0, I);
            hpos = std::clamp(hpos, 0, std::max(0, extent - client().Right));
            changed();
            return true;
        case LB_GETHORIZONTALEXTENT:
            M.Result = extent;
            return true;
        case LB_SETITEMHEIGHT: {
            // Only the low word carries the height, which must be 1..255. Variable lists set that
            // one item's height; otherwise the fixed height changes.
            int h = int(M.LParam & 0xFFFF);
            if (h < 1 || h > 255) {
                M.Result = LB_ERR;
                return true;
            }
            if (variable() && valid(I))
                items[size_t(I)].Height = h;
            else
                fixedHeight = h;
            changed();
            M.Result = 0;
            return true;
        }
        case LB_GETITEMHEIGHT:
            M.Result = heightOf(I);
            return true;
        case LB_FINDSTRING:
        case LB_SELECTSTRING: {
            int i = find(*reinterpret_cast<const QString*>(M.LParam), I);
            if (i >= 0 && M.Msg == LB_SELECTSTRING) {
                // LB_SELECTSTRING adds to a multi-selection without clearing the rest, but
                // replaces a single selection. No LBN_SELCHANGE is sent in either case.
                if (multi()) {
                    items[size_t(i)].Selected = true;
                    caret = i;
                    ensureVisible(i);
                    invalidate();
                } else {
                    cursel = caret = anchor = i;
                    ensureVisible(i);
                    invalidate();
                }
            }
            M.Result = i;
            return true;
        }
        case WM_SETREDRAW:
            redraw = M.WParam != 0;
            // Turning drawing back on brings the bars up to date and repaints.
            if (redraw) changed();
            return true;
        case WM_SIZE:
            // A resize can change how many items fit, so top and hpos are clamped again.
            top = std::min(top, maxTop());
            hpos = std::clamp(hpos, 0, std::max(0, extent - client().Right));
            changed();
            return true;
        case WM_VSCROLL:
        case WM_HSCROLL: {
            TWMScroll s(M);
            scroll(M.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ, s.ScrollCode(), s.Pos());
            return true;
        }
        case WM_MOUSEWHEEL: {
            TWMMouseWheel w(M);
            // Integer division drops partial notches. Three lines per notch, positive deltas
            // scroll up: a delta of 240 moves top up 6 items, or 6 columns' worth in column lists.
            int lines = w.WheelDelta() / WHEEL_DELTA * 3;
            setTop(top - lines * (columns() ? rows() : 1));
            M.Result = 1;
            return true;
        }
        case WM_KEYDOWN:
            keyDown(WORD(M.WParam));
            return true;
        case WM_CHAR:
            charTyped(QChar(char16_t(M.WParam)));
            return true;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            TWMMouse m(M);
            press(m.Pos(), m.Keys(), M.Msg == WM_LBUTTONDBLCLK);
            return true;
        }
        case WM_MOUSEMOVE: {
            TWMMouse m(M);
            if (m.Keys() & MK_LBUTTON)
                drag(m.Pos());
            else
                release();
            return true;
        }
        case WM_LBUTTONUP:
        case WM_CANCELMODE:
        case WM_CAPTURECHANGED:
            // Returns false so the base handler also sees the release and capture changes.
            release();
            return false;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            invalidate();
            return false;
        case WM_GETDLGCODE:
            // Asks the dialog to pass arrows and characters through to the list.
            M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
            return true;
        default:
            return false;
        }
    }
};

// ---- TRxListBoxStrings ------------------------------------------------------------------------

int TRxListBoxStrings::GetCount() const {
    // Items live only in the window, so every access creates it first.
    listBox->windowNeeded();
    return int(listBox->Perform(LB_GETCOUNT, 0, 0));
}

QString TRxListBoxStrings::Get(int Index) const {
    listBox->windowNeeded();
    QString s;
    // An index outside the list makes LB_GETTEXT answer LB_ERR, which becomes an exception.
    if (listBox->Perform(LB_GETTEXT, WPARAM(Index), LPARAM(&s)) < 0) indexError(Index);
    return s;
}

TObject* TRxListBoxStrings::GetObject(int Index) const {
    listBox->windowNeeded();
    LPARAM data = listBox->GetItemData(Index);
    if (data == LB_ERR) indexError(Index);
    return reinterpret_cast<TObject*>(data);
}

void TRxListBoxStrings::PutObject(int Index, TObject* AObject) {
    listBox->windowNeeded();
    listBox->SetItemData(Index, LPARAM(AObject));
}

int TRxListBoxStrings::Add(const QString& S) {
    listBox->windowNeeded();
    int i = int(listBox->Perform(LB_ADDSTRING, 0, LPARAM(&S)));
    // LB_ERR from the window (an index out of range for Insert) is raised as EOutOfResources.
    if (i < 0) throw EOutOfResources(QStringLiteral("Unable to insert a line"));
    return i;
}

void TRxListBoxStrings::Insert(int Index, const QString& S) {
    listBox->windowNeeded();
    if (listBox->Perform(LB_INSERTSTRING, WPARAM(Index), LPARAM(&S)) < 0)
        throw EOutOfResources(QStringLiteral("Unable to insert a line"));
}

void TRxListBoxStrings::Delete(int Index) {
    listBox->windowNeeded();
    listBox->DeleteString(Index);
}

void TRxListBoxStrings::Clear() {
    listBox->windowNeeded();
    listBox->ResetContent();
}

// Suspends painting while a batch of updates runs, then repaints once with Refresh. Without a
// window there is nothing to suspend.
void TRxListBoxStrings::SetUpdateState(bool Updating) {
    if (!listBox->HandleAllocated()) return;
    listBox->Perform(WM_SETREDRAW, Updating ? 0 : 1, 0);
    if (!Updating) listBox->Refresh();
}

// ---- TRxCustomListBox -------------------------------------------------------------------------

TRxCustomListBox::TRxCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner), canvas(std::make_unique<TControlCanvas>()) {
    // csDoubleClicks lets double clicks arrive as WM_LBUTTONDBLCLK, which press turns into
    // LBN_DBLCLK.
    controlStyle = TControlStyle{csSetCaption, csDoubleClicks};
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    SetParentColor(false);
    color = clWindow;
    // The string list forwards each operation to the window as LB_ messages.
    items.reset(CreateItemList());
    canvas->SetControl(this);
}

TRxCustomListBox::~TRxCustomListBox() {
    // The handle goes before the canvas is detached. A destroying control does not save its items
    // in DestroyWnd.
    DestroyHandle();
    canvas->SetControl(nullptr);
}

TStrings* TRxCustomListBox::CreateItemList() {
    return new TRxListBoxStrings(this);
}

void TRxCustomListBox::windowNeeded() const {
    const_cast<TRxCustomListBox*>(this)->HandleNeeded();
}

void TRxCustomListBox::SetItems(TStrings* Value) {
    items->Assign(Value);
}

LPARAM TRxCustomListBox::GetItemData(int Index) {
    return Perform(LB_GETITEMDATA, WPARAM(Index), 0);
}

void TRxCustomListBox::SetItemData(int Index, LPARAM AData) {
    Perform(LB_SETITEMDATA, WPARAM(Index), AData);
}

void TRxCustomListBox::ResetContent() {
    Perform(LB_RESETCONTENT, 0, 0);
}

void TRxCustomListBox::DeleteString(int Index) {
    Perform(LB_DELETESTRING, WPARAM(Index), 0);
}

void TRxCustomListBox::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    // Each setter below recreates the window because Window reads its style only once, at
    // creation.
    Params.Style |= WS_HSCROLL | WS_VSCROLL | LBS_HASSTRINGS | LBS_NOTIFY;
    if (style == lbOwnerDrawFixed) Params.Style |= LBS_OWNERDRAWFIXED;
    if (style == lbOwnerDrawVariable) Params.Style |= LBS_OWNERDRAWVARIABLE;
    if (sorted) Params.Style |= LBS_SORT;
    if (multiSelect) Params.Style |= extendedSelect ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
    if (!integralHeight) Params.Style |= LBS_NOINTEGRALHEIGHT;
    if (columns > 0) Params.Style |= LBS_MULTICOLUMN;
    if (tabWidth != 0) Params.Style |= LBS_USETABSTOPS;
    if (borderStyle == bsSingle) {
        if (ctl3D)
            Params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            Params.Style |= WS_BORDER;
    }
    // Class redraw on resize is removed; WM_SIZE in Window invalidates on its own.
    Params.WindowClassStyle &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TRxCustomListBox::CreateWnd() {
    TCreateParams p;
    CreateParams(p);
    // The Window exists before the base creates the handle, so messages sent during creation find
    // it. On failure it is discarded and the exception passes on.
    wnd = std::make_unique<Window>(this, p.Style);
    wnd->fixedHeight = itemHeight;
    try {
        TWinControl::CreateWnd();
    } catch (...) {
        wnd.reset();
        throw;
    }
    // Fixed owner-drawn lists measure once, here, through CN_MEASUREITEM.
    if (style == lbOwnerDrawFixed) {
        TMeasureItemStruct ms;
        ms.itemHeight = UINT(itemHeight);
        Perform(CN_MEASUREITEM, 0, LPARAM(&ms));
        wnd->fixedHeight = std::max(1, int(ms.itemHeight));
    }
    if (tabWidth != 0) Perform(LB_SETTABSTOPS, 1, LPARAM(&tabWidth));
    updateColumnWidth();
    // Items saved by DestroyWnd are put back, then the scroll position and selection. saveItems is
    // emptied by the move, so the restore happens only once.
    if (saveItems) {
        std::unique_ptr<TStringList> saved = std::move(saveItems);
        items->Assign(saved.get());
        SetTopIndex(saveTopIndex);
        SetItemIndex(saveItemIndex);
    }
    // The horizontal range is measured again for the restored contents.
    if (GetAutoScroll()) resetHorizontalExtent();
    wnd->changed();
}

void TRxCustomListBox::DestroyWnd() {
    // Saves the contents when the window goes away but the control stays, as in recreate. An empty
    // list, or one being destroyed, saves nothing.
    if (wnd && !IsDestroying() && !wnd->items.empty()) {
        saveItems = std::make_unique<TStringList>();
        saveItems->Assign(items.get());
        saveTopIndex = GetTopIndex();
        saveItemIndex = GetItemIndex();
    }
    TWinControl::DestroyWnd();
    wnd.reset();
}

void TRxCustomListBox::recreate() {
    if (HandleAllocated()) RecreateWnd();
}

void TRxCustomListBox::updateColumnWidth() {
    // Splits the control width among the columns, less a small margin. With width 121 and 2
    // columns: (121+2-3)/2 = 60 px.
    if (columns > 0 && HandleAllocated())
        Perform(LB_SETCOLUMNWIDTH, WPARAM((width + columns - 3) / columns), 0);
}

int TRxCustomListBox::GetItemWidth(int Index) {
    // An owner-drawn style with both events set asks onGetItemWidth, starting from 0. Otherwise
    // the text is measured.
    if (style != lbStandard && onGetItemWidth && onDrawItem) {
        int w = 0;
        onGetItemWidth(this, Index, w);
        return w;
    }
    return measureItemText(font.get(), items->Get(Index), tabWidth);
}

void TRxCustomListBox::resetHorizontalExtent() {
    // A full rescan, measuring every item once.
    maxItemWidth = 0;
    for (int i = 0; i < items->Count(); ++i)
        maxItemWidth = std::max(maxItemWidth, GetItemWidth(i));
    setHorizontalExtent();
}

void TRxCustomListBox::setHorizontalExtent() {
    Perform(LB_SETHORIZONTALEXTENT, WPARAM(maxItemWidth), 0);
}

void TRxCustomListBox::SetBorderStyle(TBorderStyle Value) {
    if (borderStyle == Value) return;
    borderStyle = Value;
    recreate();
}

void TRxCustomListBox::SetColumns(int Value) {
    if (columns == Value) return;
    // Moving between two positive counts only changes the column width. Turning columns on or off
    // changes LBS_MULTICOLUMN, so the window is recreated.
    bool both = columns > 0 && Value > 0;
    columns = Value;
    if (both)
        updateColumnWidth();
    else
        recreate();
}

int TRxCustomListBox::GetItemHeight() {
    // Standard lists report the real height of item 0's slot, which follows the font.
    if (HandleAllocated() && style == lbStandard) {
        TRect r;
        Perform(LB_GETITEMRECT, 0, LPARAM(&r));
        return r.Height();
    }
    return itemHeight;
}

void TRxCustomListBox::SetItemHeight(int Value) {
    if (Value < 1 || itemHeight == Value) return;
    itemHeight = Value;
    recreate();
}

void TRxCustomListBox::SetStyle(TListBoxStyle Value) {
    if (style == Value) return;
    style = Value;
    recreate();
}

void TRxCustomListBox::SetIntegralHeight(bool Value) {
    if (integralHeight == Value) return;
    integralHeight = Value;
    recreate();
}

void TRxCustomListBox::SetMultiSelect(bool Value) {
    if (multiSelect == Value) return;
    multiSelect = Value;
    recreate();
}

void TRxCustomListBox::SetSorted(bool Value) {
    if (sorted == Value) return;
    sorted = Value;
    recreate();
}

void TRxCustomListBox::SetExtendedSelect(bool Value) {
    if (extendedSelect == Value) return;
    extendedSelect = Value;
    recreate();
}

void TRxCustomListBox::SetTabWidth(int Value) {
    Value = std::max(0, Value);
    if (tabWidth == Value) return;
    tabWidth = Value;
    recreate();
}

void TRxCustomListBox::SetGraySelection(bool Value) {
    if (graySelection == Value) return;
    graySelection = Value;
    // Gray selection shows only while unfocused, so a focused list needs no repaint.
    if (!Focused()) Invalidate();
}

namespace {
// After the drawing or width event changed between set and unset: back to the left edge,
// and the range measured again (or none).
void widthSourceChanged(TRxCustomListBox* B) {
    if (!B->HandleAllocated()) return;
    // SB_TOP has the same value as SB_LEFT, so a plain list scrolls back to hpos 0; a column list
    // goes back to its first column.
    B->Perform(WM_HSCROLL, SB_TOP, 0);
}
} // namespace

void TRxCustomListBox::SetAutoScroll(bool Value) {
    if (autoScroll == Value) return;
    autoScroll = Value;
    widthSourceChanged(this);
    if (!HandleAllocated()) return;
    if (GetAutoScroll()) {
        resetHorizontalExtent();
    } else {
        // With autoscroll off, the range is 0, which hides the horizontal bar's range.
        maxItemWidth = 0;
        setHorizontalExtent();
    }
}

void TRxCustomListBox::SetOnDrawItem(TDrawItemEvent Value) {
    // Only a change between set and unset matters, because GetItemWidth uses the width event only
    // while a drawing event is set.
    bool changed = bool(onDrawItem) != bool(Value);
    onDrawItem = std::move(Value);
    if (!changed) return;
    widthSourceChanged(this);
    if (!HandleAllocated()) return;
    if (GetAutoScroll())
        resetHorizontalExtent();
    else
        Perform(LB_SETHORIZONTALEXTENT, 0, 0);
}

void TRxCustomListBox::SetOnGetItemWidth(TGetItemWidthEvent Value) {
    bool changed = bool(onGetItemWidth) != bool(Value);
    onGetItemWidth = std::move(Value);
    if (!changed) return;
    widthSourceChanged(this);
    if (!HandleAllocated()) return;
    if (GetAutoScroll())
        resetHorizontalExtent();
    else
        Perform(LB_SETHORIZONTALEXTENT, 0, 0);
}

int TRxCustomListBox::GetItemIndex() {
    windowNeeded();
    return int(Perform(LB_GETCURSEL, 0, 0));
}

void TRxCustomListBox::SetItemIndex(int Value) {
    if (GetItemIndex() == Value) return;
    // a multi-selection list has no single selected item: its current item is the caret
    Perform(multiSelect ? LB_SETCARETINDEX : LB_SETCURSEL, WPARAM(Value), 0);
}

int TRxCustomListBox::GetSelCount() {
    windowNeeded();
    return int(Perform(LB_GETSELCOUNT, 0, 0));
}

bool TRxCustomListBox::GetSelected(int Index) {
    windowNeeded();
    LRESULT r = Perform(LB_GETSEL, WPARAM(Index), 0);
    if (r == LB_ERR) indexError(Index);
    return r > 0;
}

void TRxCustomListBox::SetSelected(int Index, bool Value) {
    windowNeeded();
    // Multi-selection lists set the item's own flag; an invalid index raises.
    if (multiSelect) {
        if (Perform(LB_SETSEL, Value ? 1 : 0, Index) == LB_ERR) indexError(Index);
        return;
    }
    if (Index < 0 || Index >= items->Count()) indexError(Index);
    // A single-selection list selects by making the item current, and deselects only when the item
    // is the current one.
    if (Value)
        SetItemIndex(Index);
    else if (GetItemIndex() == Index)
        SetItemIndex(-1);
}

int TRxCustomListBox::ItemAtPos(const TPoint& Pos, bool Existing) {
    // With Existing false, a point inside the client but below the last item gives the count, the
    // index an appended item would take.
    if (!inRect(GetClientRect(), Pos)) return -1;
    int n = items->Count();
    for (int i = GetTopIndex(); i < n; ++i) {
        TRect r;
        Perform(LB_GETITEMRECT, WPARAM(i), LPARAM(&r));
        if (inRect(r, Pos)) return i;
    }
    return Existing ? -1 : n;
}

TRect TRxCustomListBox::ItemRect(int Index) {
    int n = items->Count();
    TRect r;
    // Index 0 is always asked, even on an empty list, where it answers the first slot. Other
    // indexes outside the list, except the count itself, leave r as constructed.
    if (Index == 0 || Index < n) {
        Perform(LB_GETITEMRECT, WPARAM(Index), LPARAM(&r));
    } else if (Index == n) {
        Perform(LB_GETITEMRECT, WPARAM(Index - 1), LPARAM(&r));
        int h = r.Height();
        r.Top += h;
        r.Bottom += h;
    }
    return r;
}

int TRxCustomListBox::GetTopIndex() {
    windowNeeded();
    return int(Perform(LB_GETTOPINDEX, 0, 0));
}

void TRxCustomListBox::SetTopIndex(int Value) {
    if (GetTopIndex() != Value) Perform(LB_SETTOPINDEX, WPARAM(Value), 0);
}

void TRxCustomListBox::MeasureItem(int Index, int& Height) {
    if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

void TRxCustomListBox::DrawItem(int Index, TRect Rect, TOwnerDrawState State) {
    if (onDrawItem) {
        onDrawItem(this, Index, Rect, State);
        return;
    }
    // The default drawing fills with the colours drawItemMessage chose, then draws the text with
    // the same tab stop measureItemText uses.
    canvas->FillRect(Rect);
    if (Index < 0 || Index >= items->Count()) return;
    std::vector<int> stops;
    if (tabWidth > 0)
        stops.push_back(int(std::lround(canvas->TextWidth(QStringLiteral("0")) * tabWidth * 0.25)));
    drawItemText(canvas.get(), Rect, items->Get(Index), stops, UseRightToLeftAlignment());
}

void TRxCustomListBox::drawItemMessage(TMessage& Message) {
    auto* ds = reinterpret_cast<TDrawItemStruct*>(Message.LParam);
    // The canvas takes over the paint canvas's handle and clip. Colours are set before DrawItem,
    // so drawing events start with them.
    TOwnerDrawState state = OwnerDrawStateOf(ds->itemState);
    shareCanvas(canvas.get(), ds->hDC);
    canvas->SetFont(font.get());
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->GetBrush()->SetColor(color);
    bool valid = ds->itemID >= 0 && ds->itemID < items->Count();
    if (valid && state.Contains(odSelected)) {
        // Gray selection applies only at run time when unfocused. The font colour changes only if
        // it would vanish against the button face.
        if (!IsDesigning() && graySelection && !Focused()) {
            canvas->GetBrush()->SetColor(clBtnFace);
            if (canvas->GetFont()->GetColor() == clBtnFace) canvas->GetFont()->SetColor(clBtnText);
        } else {
            canvas->GetBrush()->SetColor(clHighlight);
            canvas->GetFont()->SetColor(clHighlightText);
        }
    }
    TScopeGuard release([this] { canvas->SetHandle(nullptr); });
    if (valid)
        DrawItem(ds->itemID, ds->rcItem, state);
    else
        canvas->FillRect(ds->rcItem);
    // The focus rectangle is drawn after DrawItem, so drawing events need not draw it.
    if (state.Contains(odFocused)) canvas->DrawFocusRect(ds->rcItem);
    release.End();
    Message.Result = 1;
}

void TRxCustomListBox::measureItemMessage(TMessage& Message) {
    auto* ms = reinterpret_cast<TMeasureItemStruct*>(Message.LParam);
    // Starts from itemHeight; only variable lists ask the measuring event. The answer is at least
    // 1.
    int h = itemHeight;
    if (style == lbOwnerDrawVariable) MeasureItem(ms->itemID, h);
    ms->itemHeight = UINT(std::max(1, h));
    Message.Result = 1;
}

void TRxCustomListBox::PaintWindow(TCanvas* DC) {
    // Draws nothing while redraw is off.
    if (wnd && wnd->redraw) wnd->paint(DC);
}

// Draws into a given canvas for csPaintCopy painting. It walks down from top, measuring and
// drawing each item through the same CN_ messages, and stops at the client bottom. It uses neither
// Window's layout nor its horizontal offset.
void TRxCustomListBox::paintCopy(TCanvas* DC) {
    if (!wnd) return;
    TRect client = GetClientRect();
    DC->GetBrush()->SetColor(color);
    DC->FillRect(client);
    int y = 0;
    for (int i = GetTopIndex(); i < items->Count() && y < client.Bottom; ++i) {
        TMeasureItemStruct ms;
        ms.itemID = i;
        ms.itemHeight = UINT(wnd->heightOf(i));
        Perform(CN_MEASUREITEM, 0, LPARAM(&ms));
        int h = std::max(1, int(ms.itemHeight));
        TDrawItemStruct ds;
        ds.itemID = i;
        if (wnd->selected(i)) ds.itemState |= ODS_SELECTED;
        ds.hwndItem = GetHandle();
        ds.hDC = DC;
        ds.rcItem = TRect{0, y, client.Right, y + h};
        ds.itemData = wnd->items[size_t(i)].Data;
        Perform(CN_DRAWITEM, 0, LPARAM(&ds));
        y += h;
    }
}

void TRxCustomListBox::leftButtonDown(TMessage& Message) {
    TWMMouse m(Message);
    TShiftState shift = KeysToShiftState(m.Keys());
    // The base Dispatch inside the lambda reaches DefaultHandler and Window::press.
    PressWithAutoDrag(this, shift, m.Pos(), cancellingDrag,
                      [&] { TWinControl::Dispatch(Message); });
}

void TRxCustomListBox::DoEndDrag(TObject* Target, int X, int Y) {
    TWinControl::DoEndDrag(Target, X, Y);
    if (!Target) EndListDrag(this, cancellingDrag);
}

void TRxCustomListBox::WndProc(TMessage& Message) {
    const UINT msg = Message.Msg;
    if (ListTakesPress(this, Message)) return;
    // Without autoscroll, or before the window exists, the content messages need no width
    // bookkeeping.
    if (!wnd || !GetAutoScroll()) {
        TWinControl::WndProc(Message);
        if (msg == CM_FONTCHANGED) canvas->SetFont(font.get());
        return;
    }
    switch (msg) {
    case CM_FONTCHANGED:
        TWinControl::WndProc(Message);
        canvas->SetFont(font.get());
        resetHorizontalExtent();
        return;
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
        TWinControl::WndProc(Message);
        if (Message.Result >= 0) {
            // An added item can only widen the range, so only the new item is measured.
            maxItemWidth = std::max(maxItemWidth, GetItemWidth(int(Message.Result)));
            setHorizontalExtent();
        }
        return;
    case LB_DELETESTRING: {
        int i = int(intptr_t(Message.WParam));
        // Deleting an item narrower than the widest cannot shrink the range, so no rescan is done.
        if (i < 0 || i >= items->Count() || GetItemWidth(i) < maxItemWidth) {
            TWinControl::WndProc(Message);
            return;
        }
        // Scrolls to the left edge before the widest item goes, so hpos is not left past the
        // shrunken range.
        Perform(WM_HSCROLL, SB_TOP, 0);
        TWinControl::WndProc(Message);
        resetHorizontalExtent();
        return;
    }
    case LB_RESETCONTENT:
        maxItemWidth = 0;
        setHorizontalExtent();
        Perform(WM_HSCROLL, SB_TOP, 0);
        TWinControl::WndProc(Message);
        return;
    default:
        TWinControl::WndProc(Message);
        return;
    }
}

void TRxCustomListBox::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CN_COMMAND:
        // A selection change fires Change before Click.
        if (Message.WParamHi() == LBN_SELCHANGE) {
            Change();
            Click();
        } else if (Message.WParamHi() == LBN_DBLCLK) {
            DblClick();
        }
        return;
    case CN_DRAWITEM:
        drawItemMessage(Message);
        return;
    case CN_MEASUREITEM:
        measureItemMessage(Message);
        return;
    case WM_LBUTTONDOWN:
        if (!IsDesigning()) {
            leftButtonDown(Message);
            return;
        }
        break;
    case WM_PAINT:
        // A WM_PAINT that carries a canvas during csPaintCopy is painted by paintCopy instead of
        // the window.
        if (Message.WParam != 0 && controlState.Contains(csPaintCopy)) {
            paintCopy(reinterpret_cast<TCanvas*>(Message.WParam));
            return;
        }
        break;
    case WM_SIZE:
        TWinControl::Dispatch(Message);
        // The new width is split among the columns again after the base handles the size.
        updateColumnWidth();
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        TWinControl::Dispatch(Message);
        // Gray selection on a focus change repaints only when more than one item is selected.
        if (graySelection && multiSelect && HandleAllocated() && GetSelCount() > 1) Invalidate();
        return;
    case WM_MOUSEWHEEL: {
        // the wheel events first, then the list scrolls
        TWMMouseWheel m(Message);
        // Wheel events get the first chance. If none handles the wheel, DefaultHandler passes it
        // to Window to scroll.
        if (DoMouseWheel(KeysToShiftState(m.Keys()), m.WheelDelta(), TPoint{m.XPos(), m.YPos()}))
            Message.Result = 1;
        else
            DefaultHandler(Message);
        return;
    }
    case CM_CTL3DCHANGED:
        if (borderStyle == bsSingle) recreate();
        TWinControl::Dispatch(Message);
        return;
    case CM_DRAG:
        TWinControl::Dispatch(Message);
        return;
    default:
        break;
    }
    TWinControl::Dispatch(Message);
}

void TRxCustomListBox::DefaultHandler(TMessage& Message) {
    // The emulated window answers its messages first; unknown ones fall to the base.
    if (wnd && wnd->handle(Message)) return;
    TWinControl::DefaultHandler(Message);
}

// ---- TTextListBox -----------------------------------------------------------------------------

void TTextListBox::SetTabWidth(int Value) {
    tabWidth = std::max(0, Value);
    // Clamps to non-negative, passes the value on, then measures every item with the new tab
    // width.
    TCustomListBox::SetTabWidth(tabWidth);
    recomputeExtent();
}

int TTextListBox::itemWidth(int Index) {
    return measureItemText(font.get(), GetItems()->Get(Index), tabWidth);
}

void TTextListBox::recomputeExtent() {
    maxItemWidth = 0;
    for (int i = 0; i < GetItems()->Count(); ++i)
        maxItemWidth = std::max(maxItemWidth, itemWidth(i));
    Perform(LB_SETHORIZONTALEXTENT, WPARAM(maxItemWidth), 0);
}

void TTextListBox::SetItemIndex(int Value) {
    // Only a real change is passed on.
    if (GetItemIndex() != Value) TCustomListBox::SetItemIndex(Value);
}

bool TTextListBox::GetSelected(int Index) {
    // Range check first, so an out-of-range index raises here whatever the base does.
    if (Index < 0 || Index >= GetItems()->Count()) indexError(Index);
    return TCustomListBox::GetSelected(Index);
}

void TTextListBox::SetSelected(int Index, bool Value) {
    if (Index < 0 || Index >= GetItems()->Count()) indexError(Index);
    TCustomListBox::SetSelected(Index, Value);
}

int TTextListBox::ItemAtPos(const TPoint& Pos, bool Existing) {
    if (!inRect(GetClientRect(), Pos)) return -1;
    int n = GetItems()->Count();
    // Hit-tests through the base item rectangles, starting at the top index.
    for (int i = GetTopIndex(); i < n; ++i)
        if (inRect(TCustomListBox::ItemRect(i), Pos)) return i;
    return Existing ? -1 : n;
}

TRect TTextListBox::ItemRect(int Index) {
    int n = GetItems()->Count();
    // Index 0 always goes to the base, even on an empty list.
    if (Index == 0 || (Index >= 0 && Index < n)) return TCustomListBox::ItemRect(Index);
    // Any other index outside 0..count gives an empty rectangle.
    if (Index != n) return TRect{};
    TRect r = TCustomListBox::ItemRect(n - 1);
    int h = r.Height();
    r.Top += h;
    r.Bottom += h;
    return r;
}

void TTextListBox::SetTopIndex(int Value) {
    if (GetTopIndex() != Value) TCustomListBox::SetTopIndex(Value);
}

void TTextListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    auto press = [&] { TCustomListBox::MouseDown(Button, Shift, X, Y); };
    // Only left presses at run time go through the automatic-drag decisions.
    if (Button != mbLeft || IsDesigning())
        press();
    else
        PressWithAutoDrag(this, Shift, TPoint{X, Y}, cancellingDrag, press);
}

void TTextListBox::DoEndDrag(TObject* Target, int X, int Y) {
    TCustomListBox::DoEndDrag(Target, X, Y);
    if (!Target) EndListDrag(this, cancellingDrag);
}

void TTextListBox::WndProc(TMessage& Message) {
    const UINT msg = Message.Msg;
    if (ListTakesPress(this, Message)) return;
    // Unlike the base, these widths are tracked whatever the autoscroll setting.
    switch (msg) {
    case CM_FONTCHANGED:
        TCustomListBox::WndProc(Message);
        recomputeExtent();
        return;
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
        TCustomListBox::WndProc(Message);
        if (Message.Result >= 0) {
            maxItemWidth = std::max(maxItemWidth, itemWidth(int(Message.Result)));
            Perform(LB_SETHORIZONTALEXTENT, WPARAM(maxItemWidth), 0);
        }
        return;
    case LB_DELETESTRING: {
        int i = int(intptr_t(Message.WParam));
        // Whether the item is the widest must be decided before the delete, while the item still
        // exists. A width equal to the maximum counts, since another item may share it.
        bool widest = i >= 0 && i < GetItems()->Count() && itemWidth(i) >= maxItemWidth;
        TCustomListBox::WndProc(Message);
        if (widest) recomputeExtent();
        return;
    }
    case LB_RESETCONTENT:
        maxItemWidth = 0;
        // Clearing the list drops the range to 0 before the items go.
        Perform(LB_SETHORIZONTALEXTENT, 0, 0);
        TCustomListBox::WndProc(Message);
        return;
    default:
        TCustomListBox::WndProc(Message);
        return;
    }
}
