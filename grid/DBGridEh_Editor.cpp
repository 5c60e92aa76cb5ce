// The grid's in-place editor: its edit button, the pick list, lookup list and calendar that drop
// down from it, the values they give, completion of typed text, and the keys it keeps or hands
// to the grid.
#include "DBGridEh.h"
#include "DBGridEhInternal.h"

#include "Clock.h"
#include "Dates.h"
#include "DBLookupEh.h"
#include "Forms.h"
#include "PickDate.h"
#include "ToolEdit.h"
#include "WinWidget.h"

#include <QLineEdit>
#include <algorithm>
#include <cmath>

namespace {

// An up-down half held steps again after this pause, then at the second interval.
constexpr int UpDownFirstRepeat = 500;
// Milliseconds, like UpDownFirstRepeat; the button's timer switches to this interval on its first
// tick and keeps it until the mouse is released or the mode is cancelled.
constexpr int UpDownNextRepeat = 100;

// A column counts as keyed only when it has a key list with at least one entry. With an empty key
// list, a pick list shows all its entries and its chosen value is the entry's own text.
bool keyed(TColumnEh* C) {
    return C->HasKeyList() && C->GetKeyList()->Count() > 0;
}

// Exact QString comparison, first match in list order, so with duplicate entries the earliest
// wins; -1 when the text is absent or the list is empty.
int indexOfText(TStrings* List, const QString& Text) {
    for (int i = 0; i < List->Count(); ++i)
        if (List->Get(i) == Text) return i;
    return -1;
}

// StartsWithTyped decides the match; the first entry in list order wins, and -1 means nothing
// begins with the prefix.
int indexOfPrefix(TStrings* List, const QString& Prefix) {
    for (int i = 0; i < List->Count(); ++i)
        if (StartsWithTyped(List->Get(i), Prefix)) return i;
    return -1;
}

} // namespace

// ---- the pick list ------------------------------------------------------------------------------

TPopupListbox::TPopupListbox(TComponent* AOwner) : TCustomListBox(AOwner) {
    // Hidden until DropDown shows it, and not a tab stop, so the grid's keyboard focus stays in
    // the editor.
    visible = false;
    tabStop = false;
    integralHeight = true;
    sizeGrip = new TSizeGripEh(this);
    sizeGrip->SetParent(this);
    // The flag records a resize by the grip; DropDown clears it on each opening, and CloseUp
    // stores the list's size in the column only when it is set.
    sizeGrip->OnParentResized = [this](TObject*) { resizedByUser = true; };
}

void TPopupListbox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // never narrower than a scroll bar nor lower than its arrow
    TCustomListBox::SetBounds(ALeft, ATop, std::max(AWidth, GetSystemMetrics(SM_CXVSCROLL)),
                              std::max(AHeight, GetSystemMetrics(SM_CYVSCROLL)));
}

// After the base handles WM_SIZE, the grip is moved so it follows the list's new edges; the null
// check covers messages that arrive before the grip exists.
void TPopupListbox::Dispatch(TMessage& Message) {
    TCustomListBox::Dispatch(Message);
    if (Message.Msg == WM_SIZE && sizeGrip) sizeGrip->UpdatePosition();
}

// A popup with no parent window, so the list is not clipped by the grid or the editor; the
// tool-window style keeps it off the taskbar, and CS_SAVEBITS lets the screen under it be restored
// when it hides.
void TPopupListbox::CreateParams(TCreateParams& Params) {
    TCustomListBox::CreateParams(Params);
    Params.Style = WS_POPUP | WS_CLIPCHILDREN | WS_VSCROLL;
    Params.ExStyle = WS_EX_TOOLWINDOW;
    Params.WindowClassStyle |= CS_SAVEBITS;
    Params.WndParent = nullptr;
}

// Both the params and the parent are ignored: the list always lives in a popup widget of its own.
QWidget* TPopupListbox::CreateWindowWidget(const TCreateParams&, QWidget*) {
    return CreatePopupWidget();
}

void TPopupListbox::Paint() {
    TCustomListBox::Paint();
    // a top-level window has no frame of ours: the list draws its own
    TCanvas* c = GetCanvas();
    c->GetBrush()->SetColor(clWindowFrame);
    // Drawn after the items so the frame lies over them.
    c->FrameRect(GetClientRect());
}

// While no mouse button is held, the row under the pointer becomes the selected one, so hovering
// previews the choice a click will make.
void TPopupListbox::MouseMove(TShiftState Shift, int X, int Y) {
    if (!Shift.Contains(ssLeft) && !Shift.Contains(ssRight) && !Shift.Contains(ssMiddle)) {
        const int i = ItemAtPos(TPoint{X, Y}, true);
        if (i >= 0 && i != GetItemIndex()) SetItemIndex(i);
    }
    TCustomListBox::MouseMove(Shift, X, Y);
}

void TPopupListbox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomListBox::MouseUp(Button, Shift, X, Y);
    // Only the left button reports; DropDown sets this handler to close the list, accepting only
    // when the release lies inside the client area.
    if (Button == mbLeft && OnListMouseUp) OnListMouseUp(X, Y);
}

// ---- the edit button ----------------------------------------------------------------------------

class TDBGridInplaceEditButton : public TCustomControl {
    // The button sits at the editor's right edge. A press either steps the cell's value (up-down
    // style) or runs the editor's ButtonClick, and a held up-down half repeats through a timer.
    KADRION_CLASS(TDBGridInplaceEditButton)
    explicit TDBGridInplaceEditButton(TDBGridInplaceEdit* AEditor)
        : TCustomControl(AEditor), editor(AEditor) {
        color = clBtnFace;
        tabStop = false;
        SetCursor(crArrow);
    }
    void Paint() override {
        // Every style other than ellipsis and up-down draws the drop-down arrow.
        TDrawButtonControlStyleEh style = bcsDropDownEh;
        if (editor->GetEditStyle() == esEllipsisEh) style = bcsEllipsisEh;
        if (editor->GetEditStyle() == esUpDownEh) style = bcsUpDownEh;
        auto* g = dynamic_cast<TCustomDBGridEh*>(editor->GetGrid());
        // The pressed part is passed only while the mouse is over the held button, so just that
        // half looks pressed; the flat look follows the grid's own flat setting.
        PaintButtonControlEh(GetCanvas(), GetClientRect(), editor->GetColor(), style,
                             pressed ? part : 0, g && g->GetFlat(), true, true);
    }
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
        if (Button == mbLeft) {
            tracking = true;
            pressed = true;
            if (editor->GetEditStyle() == esUpDownEh) {
                // Upper half steps up, lower half steps down. With a height of 20, Y = 9 gives
                // part 1 and Y = 10 gives part 2.
                part = Y < height / 2 ? 1 : 2;
                Invalidate();
                editor->StepValue(part == 1);
                // held, the half steps again: after a pause, then quicker
                startRepeat(UpDownFirstRepeat);
            } else {
                part = 1;
                Invalidate();
                // Other styles act once per press; no repeat timer is started.
                editor->ButtonClick();
            }
        }
        TCustomControl::MouseDown(Button, Shift, X, Y);
    }
    void MouseMove(TShiftState Shift, int X, int Y) override {
        if (tracking) {
            // the pressed look (and the repeat) follows the mouse over the held button
            const bool over = PtInRect(GetClientRect(), TPoint{X, Y});
            // Repaints only when the pointer crosses the button's edge, not on every move.
            if (over != pressed) {
                pressed = over;
                Invalidate();
            }
        }
        TCustomControl::MouseMove(Shift, X, Y);
    }
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override {
        // Any button's release ends tracking and the repeat, not just the left one.
        stopRepeat();
        tracking = pressed = false;
        part = 0;
        Invalidate();
        TCustomControl::MouseUp(Button, Shift, X, Y);
    }
    void Dispatch(TMessage& Message) override {
        // The repeat timer is handled here and not passed on. Ticks keep coming while the pointer
        // is off the button, but they step only while it is back over the held half.
        if (Message.Msg == WM_TIMER && TWMTimer(Message).TimerID() == RepeatTimerId) {
            // The first tick moves the timer to the faster interval, so a held half steps at 500
            // ms and then every 100 ms.
            if (repeatInterval == UpDownFirstRepeat) startRepeat(UpDownNextRepeat);
            if (tracking && pressed && part != 0 && editor->GetEditStyle() == esUpDownEh)
                editor->StepValue(part == 1);
            return;
        }
        // A cancelled mode, such as lost capture, resets the button just as a release does; the
        // message still goes on to the base.
        if (Message.Msg == WM_CANCELMODE) {
            stopRepeat();
            tracking = pressed = false;
            part = 0;
            Invalidate();
        }
        TCustomControl::Dispatch(Message);
    }

private:
    static constexpr uintptr_t RepeatTimerId = 1;
    void startRepeat(int Interval) {
        // Without a window handle no timer starts, and repeatInterval keeps its value, so
        // stopRepeat has nothing to kill.
        if (!HandleAllocated()) return;
        SetTimer(handle, RepeatTimerId, UINT(Interval));
        repeatInterval = Interval;
    }
    void stopRepeat() {
        // A negative repeatInterval means no timer was started, so KillTimer runs only for a timer
        // that exists.
        if (repeatInterval >= 0 && HandleAllocated()) KillTimer(handle, RepeatTimerId);
        repeatInterval = -1;
    }
    TDBGridInplaceEdit* editor;
    bool tracking = false;
    bool pressed = false;
    // 0 none, 1 the whole button or the upper half, 2 the lower half
    int part = 0;
    // -1 when no timer runs, otherwise the current interval; Dispatch compares it with
    // UpDownFirstRepeat to recognise the first tick.
    int repeatInterval = -1;
};

// ---- the editor ---------------------------------------------------------------------------------

TDBGridInplaceEdit::TDBGridInplaceEdit(TComponent* AOwner)
    : TInplaceEdit(AOwner), lookupSource(std::make_unique<TDataSource>(nullptr)),
      // while a list is open a press elsewhere, or the form going, closes it without a change
      watch(std::make_unique<TPopupWatch>(
          this, [this] { return GetActiveList(); },
          [this] {
              // Closing without accepting puts the field's own text back in the editor.
              if (listVisible) CloseUp(false);
          })) {
    // A child of the editor, hidden until BoundsChanged shows it for a style that has a button.
    button = new TDBGridInplaceEditButton(this);
    button->SetVisible(false);
    button->SetParent(this);
}

TDBGridInplaceEdit::~TDBGridInplaceEdit() {
    // The watch is stopped before the lists it looks at through GetActiveList are released.
    watch->Stop();
    dataList.reset();
    pickList.reset();
}

TWinControl* TDBGridInplaceEdit::GetButtonControl() const {
    return button;
}

TCustomDBGridEh* TDBGridInplaceEdit::dbGrid() const {
    // Null when the editor's grid is not a TCustomDBGridEh; callers check for this before using
    // it.
    return dynamic_cast<TCustomDBGridEh*>(grid);
}

TColumnEh* TDBGridInplaceEdit::column() const {
    TCustomDBGridEh* g = dbGrid();
    // The column under the grid's selected index, or null when there is no such grid.
    return g ? g->ColumnAt(g->GetSelectedIndex()) : nullptr;
}

bool TDBGridInplaceEdit::dropsDown() const {
    // These three styles open a popup of the editor's own. Ellipsis and drop-down clicks go to the
    // grid instead (see ButtonClick).
    return editStyle == esPickListEh || editStyle == esDataListEh || editStyle == esDateCalendarEh;
}

int TDBGridInplaceEdit::GetButtonWidth() const {
    TCustomDBGridEh* g = dbGrid();
    // A flat grid uses the flat button width; otherwise the width of a system scroll bar.
    return g && g->GetFlat() ? FlatButtonWidthEh() : GetSystemMetrics(SM_CXVSCROLL);
}

// The popup that belongs to the current style. It may still be null, because each list is created
// on its first DropDown.
TWinControl* TDBGridInplaceEdit::GetActiveList() const {
    switch (editStyle) {
    case esPickListEh:
        return pickList.get();
    case esDataListEh:
        return dataList.get();
    case esDateCalendarEh:
        return calendar;
    default:
        return nullptr;
    }
}

void TDBGridInplaceEdit::SetEditStyle(TEditStyleEh Value) {
    if (Value != editStyle) {
        // An open list belongs to the old style, so it is closed without a change before the style
        // switches; BoundsChanged then resizes the button and the text margin.
        if (listVisible) CloseUp(false);
        editStyle = Value;
        BoundsChanged();
    }
    // This and the repaint run even when the style is unchanged, so each UpdateContents refreshes
    // the read-only state from the column.
    if (TColumnEh* c = column()) SetReadOnly(c->GetReadOnly());
    Invalidate();
}

void TDBGridInplaceEdit::UpdateContents() {
    // Ends any typed search before the editor takes another cell's contents, so no search state
    // carries over.
    endTyping();
    TCustomDBGridEh* g = dbGrid();
    TColumnEh* c = column();
    if (g && c) {
        SetEditStyle(g->ColumnEditStyle(c, false));
        GetFont()->Assign(c->GetFont());
        TColor background = c->GetColor();
        // Cell params for a selected, focused cell may change the font and the background (passed
        // by reference), so the editor looks like the cell it covers.
        g->GetCellParams(c, GetFont(), background, TGridDrawState{gdSelected, gdFocused});
        SetColor(background);
        // a paste the cell refuses names the column
        SetMessageCaption(TCustomDBGridEh::ColumnCaption(c));
    } else {
        SetEditStyle(esSimpleEh);
    }
    // The base runs last, once style, font and colour are set.
    TInplaceEdit::UpdateContents();
}

void TDBGridInplaceEdit::BoundsChanged() {
    const bool hasButton = editStyle != esSimpleEh;
    const int bw = hasButton ? GetButtonWidth() : 0;
    if (HandleAllocated())
        if (QLineEdit* e = LineEdit()) e->setTextMargins(0, 0, bw, 0);
    if (!button) return;
    // The button is hidden when the editor is not wider than it.
    button->SetVisible(hasButton && width > bw);
    if (hasButton) {
        // as tall as the editor, or square at its top when the editor is much taller
        const int h = height <= int(std::lround(1.5 * bw)) ? height : bw;
        button->SetBounds(width - bw, 0, bw, h);
        button->Invalidate();
    }
}

void TDBGridInplaceEdit::ButtonClick() {
    // A second click on the button closes an open list without accepting it.
    if (listVisible) {
        CloseUp(false);
    } else if (dropsDown()) {
        DropDown();
    } else if (editStyle == esEllipsisEh || editStyle == esDropDownEh) {
        // Ellipsis and drop-down styles hand the click to the grid, which decides what opens.
        if (TCustomDBGridEh* g = dbGrid()) g->EditButtonClick();
    }
}

void TDBGridInplaceEdit::StepValue(bool Up) {
    TCustomDBGridEh* g = dbGrid();
    TColumnEh* c = column();
    // A read-only column or field ignores steps entirely.
    if (!g || !c || !c->CanModify(true)) return;
    // Pending text goes to the grid and then, through UpdateData, to the field, so the step starts
    // from what is shown and not from the stored value.
    if (GetText() != g->GetEditText()) g->SetEditText(g->GetCol(), g->GetRow(), GetText());
    g->UpdateData();
    double step = Up ? c->GetIncrement() : -c->GetIncrement();
    // For every column type but ctkCommon the direction is inverted: Up with increment 1 gives a
    // step of -1.
    if (c->GetColumnType() != ctkCommon) step = -step;
    c->StepFieldValue(step);
}

void TDBGridInplaceEdit::DropDown() {
    TCustomDBGridEh* g = dbGrid();
    TColumnEh* c = column();
    // Nothing happens when a list is already open or there is no grid or column. Each case below
    // sets the popup's width w and height h, and the shared code places it.
    if (listVisible || !g || !c) return;
    TField* f = c->GetField();
    int w = width, h = 0;
    TWinControl* list = nullptr;
    switch (editStyle) {
    case esPickListEh: {
        if (!pickList) {
            // Created once and reused for later openings and other columns.
            pickList = std::make_unique<TPopupListbox>(nullptr);
            pickList->SetParent(this);
            pickList->OnListMouseUp = [this](int X, int Y) {
                // A release inside the list accepts the row under it; a release outside, after
                // dragging out, closes without a change.
                CloseUp(PtInRect(pickList->GetClientRect(), TPoint{X, Y}));
            };
        }
        pickList->SetColor(color);
        pickList->GetFont()->Assign(GetFont());
        TStrings* picks = c->GetPickList();
        // With keys, only as many entries are listed as there are keys, so each shown row has a
        // key at the same index. Five picks and three keys give three rows.
        const int n =
            keyed(c) ? std::min(c->GetKeyList()->Count(), picks->Count()) : picks->Count();
        TStrings* items = pickList->GetItems();
        items->BeginUpdate();
        items->Clear();
        for (int i = 0; i < n; ++i)
            items->AddObject(picks->Get(i), picks->GetObject(i));
        items->EndUpdate();
        const int ih = pickList->GetItemHeight();
        const int rows = std::min(n, int(c->GetDropDownRows()));
        // At least one row even for an empty list, plus 4 for the frame. For example, 10 items, 7
        // drop-down rows and a 16-pixel item height give 7 * 16 + 4 = 116.
        h = std::max(1, rows) * ih + 4;
        // A null field opens with no row selected; otherwise the row whose text equals the
        // editor's text is selected, or none.
        pickList->SetItemIndex(!f || f->IsNull() ? -1 : indexOfText(items, GetText()));
        // A 1x1 bitmap supplies only a canvas carrying the editor's font, for measuring entries.
        TBitmap measure(1, 1);
        measure.GetCanvas()->GetFont()->Assign(GetFont());
        int widest = 0;
        for (int i = 0; i < n; ++i)
            widest = std::max(widest, measure.GetCanvas()->TextWidth(items->Get(i)));
        const int scroll = n > rows ? GetSystemMetrics(SM_CXVSCROLL) : 0;
        // Widest entry plus padding on both sides, plus a scroll bar when not every row fits, and
        // never narrower than the editor.
        w = std::max(w, widest + 4 + 4 + scroll);
        // a width the user gave with the grip is kept
        if (c->GetDropDownWidth() > 0) w = std::max(w, c->GetDropDownWidth());
        pickList->ResetSearch();
        list = pickList.get();
        break;
    }
    case esDataListEh: {
        // Only a lookup field with a lookup dataset drops a data list; otherwise nothing opens.
        if (!f || f->GetFieldKind() != fkLookup || !f->GetLookupDataSet()) return;
        if (!dataList) {
            dataList = std::make_unique<TPopupDataListEh>(nullptr);
            dataList->SetParent(this);
            dataList->OnListMouseUp = [this](int X, int Y) {
                CloseUp(PtInRect(dataList->GetClientRect(), TPoint{X, Y}));
            };
            // the editor shows what the user points at in the list
            dataList->OnUserKeyValueChange = [this](TObject*) {
                SetText(dataList->GetSelectedText());
            };
        }
        dataList->SetColor(color);
        dataList->GetFont()->Assign(GetFont());
        dataList->SetRowCount(int(c->GetDropDownRows()));
        dataList->SetShowTitles(c->GetDropDownShowTitles());
        // The lookup dataset is linked only while the list is open; CloseUp detaches it again.
        lookupSource->SetDataSet(f->GetLookupDataSet());
        dataList->SetListSource(lookupSource.get());
        dataList->SetKeyField(f->GetLookupKeyFields());
        const QString shown = c->GetLookupDisplayFields();
        dataList->SetListField(shown);
        // The position of the lookup result field among the display fields is passed as the list
        // field index. With "Name;Code" and result "Code" that is 1; when the field is absent,
        // indexOf gives -1 and 0 is used.
        const QStringList names = shown.split(u';', Qt::SkipEmptyParts);
        const int at = int(names.indexOf(f->GetLookupResultField()));
        dataList->SetListFieldIndex(std::max(0, at));
        // A drop-down width of -1 fits the list's fields but is never narrower than the editor, a
        // positive width is used as given, and 0 keeps the editor's width.
        if (c->GetDropDownWidth() == -1)
            w = std::max(width, ListFieldsWidthEh(GetFont(), dataList->GetListFields()) + 2);
        else if (c->GetDropDownWidth() > 0)
            w = c->GetDropDownWidth();
        // The cell's current key selects the matching row in the list.
        dataList->SetKeyValue(g->editKeyValue);
        h = dataList->GetHeight();
        list = dataList.get();
        break;
    }
    case esDateCalendarEh: {
        if (!calendar) {
            calendar = CreatePopupCalendar(this, GetBiDiMode(), 0, 0);
            // The calendar's own close, by click or key, goes through CloseUp like the lists do.
            calendar->OnCloseUp = [this](TObject*, bool Accept) { CloseUp(Accept); };
        }
        calendar->SetColor(color);
        TDateTime d = 0;
        // The calendar opens on the typed date only when the text reads as a date; otherwise it
        // opens with no value.
        calendar->SetValue(ReadTypedDate(GetText(), d) == tdDate ? Variant::FromDate(d) : Null());
        w = calendar->GetWidth();
        h = calendar->GetHeight();
        list = calendar;
        break;
    }
    default:
        return;
    }
    // The editor's rectangle in screen coordinates is what PlaceDropDownEh places the popup
    // against; it returns the bounds and the side used.
    const TPoint p = ClientToScreen(TPoint{0, 0});
    const TDropDownPlaceEh place =
        PlaceDropDownEh(TRect{p.X, p.Y, p.X + width, p.Y + height}, p.X, w, h, 1);
    const TRect& b = place.Bounds;
    // The calendar is shown through its own Show; a list is made visible and raised, because it is
    // a top-level window.
    if (list == calendar) {
        calendar->SetBounds(b.Left, b.Top, b.Width(), b.Height());
        calendar->Show(TPoint{b.Left, b.Top});
    } else {
        list->SetBounds(b.Left, b.Top, b.Width(), b.Height());
        list->HandleNeeded();
        list->SetVisible(true);
        if (list->HandleAllocated()) RaiseWindow(list->GetHandle());
    }
    TSizeGripEh* grip = list == dataList.get()   ? dataList->GetSizeGrip()
                        : list == pickList.get() ? pickList->GetSizeGrip()
                                                 : nullptr;
    // The grip, which only the two lists have, is placed from where the list went and is visible
    // only if the column allows drop-down sizing. The resized flag is cleared so that only a
    // resize during this opening is saved.
    if (grip) {
        grip->ChangePosition(place.Below ? 3 : 2);
        grip->ChangePosition(place.GripSide);
        grip->SetVisible(c->GetDropDownSizing());
        grip->UpdatePosition();
        if (list == dataList.get())
            dataList->SetResizedByUser(false);
        else
            pickList->SetResizedByUser(false);
    }
    // Marked open only once a popup is shown; the early returns above leave the editor closed.
    listVisible = true;
    watch->Start();
    Invalidate();
}

void TDBGridInplaceEdit::CloseUp(bool Accept) {
    // A closed editor ignores the call, so repeated closes (focus loss, Esc, the watch) are
    // harmless.
    if (!listVisible) return;
    watch->Stop();
    if (GetCapture()) ReleaseCapture();
    TCustomDBGridEh* g = dbGrid();
    TColumnEh* c = column();
    TField* f = c ? c->GetField() : nullptr;
    Variant chosen = Null();
    QString chosenText;
    if (editStyle == esDataListEh && dataList) {
        // The key is read before the list source is detached below.
        chosen = dataList->GetKeyValue();
        if (dataList->GetResizedByUser() && c) {
            // A size the user gave with the grip becomes the column's row count and width for
            // later openings.
            c->SetDropDownRows(unsigned(dataList->GetRowCount()));
            c->SetDropDownWidth(dataList->GetWidth());
        }
        dataList->SetVisible(false);
        dataList->SetListSource(nullptr);
        lookupSource->SetDataSet(nullptr);
    } else if (editStyle == esPickListEh && pickList) {
        const int i = pickList->GetItemIndex();
        if (i >= 0 && c) {
            chosenText = pickList->GetItems()->Get(i);
            // The value is the key at the same index when keyed, otherwise the entry's text; with
            // no row selected it stays null.
            chosen = keyed(c) ? Variant(c->GetKeyList()->Get(i)) : Variant(chosenText);
        }
        if (pickList->GetResizedByUser() && c) {
            // the size the user gave is the column's from now on
            const int ih = std::max(1, pickList->GetItemHeight());
            // Rows come from the client height: 120 / 16 gives 7. The guards keep both the divisor
            // and the row count at least 1.
            c->SetDropDownRows(unsigned(std::max(1, pickList->GetClientHeight() / ih)));
            c->SetDropDownWidth(pickList->GetWidth());
        }
        pickList->SetVisible(false);
    } else if (calendar) {
        calendar->Hide();
    }
    // The open state and any typed search end before anything is written, even when there is no
    // grid, column or field to write to.
    listVisible = false;
    endTyping();
    Invalidate();
    if (!g || !c || !f) return;
    if (!Accept) {
        // Not accepted: the editor shows the field again. A key pick list shows the pick entry at
        // the key's index, or nothing when the key is not listed or has no pick entry.
        if (editStyle == esDataListEh) {
            SetText(f->GetText());
        } else if (editStyle == esPickListEh) {
            if (c->GetColumnType() == ctkKeyPickList) {
                const int i = indexOfText(c->GetKeyList(), f->GetText());
                SetText(i >= 0 && i < c->GetPickList()->Count() ? c->GetPickList()->Get(i)
                                                                : QString());
            } else {
                SetText(f->GetText());
            }
        }
        return;
    }
    switch (editStyle) {
    case esDataListEh: {
        TDataSet* ds = f->GetDataSet();
        // The lookup writes its key field in the field's own dataset; both that field and the
        // column must be modifiable, or nothing changes.
        TField* key = ds->FindField(f->GetKeyFields());
        if (key && key->CanModify() && c->CanModify(true)) {
            ds->Edit();
            key->SetValue(chosen);
            // editKeyValue follows the new key, so a later typed search starts from it.
            g->editKeyValue = chosen;
            SetText(f->GetDisplayText());
        }
        break;
    }
    case esDateCalendarEh: {
        if (c->CanModify(true)) {
            f->GetDataSet()->Edit();
            // the editor's text first: whatever writes the pending text later writes this date
            const TDateTime chosenDate = calendar->GetValue().AsDate();
            SetText(DateToStr(chosenDate));
            f->SetAsDateTime(chosenDate);
            // After the write, the editor rereads the field so it shows the field's own formatting
            // of the date.
            SetText(f->GetText());
        }
        break;
    }
    case esPickListEh:
        // No row chosen (chosen null) leaves the field untouched.
        if (!chosen.IsNull() && g->CanEditModifyField()) {
            if (c->GetColumnType() == ctkKeyPickList) {
                SetText(chosenText);
                // A key pick list shows the entry's text while the field receives the key.
                f->SetText(chosen.AsString());
            } else {
                f->SetText(chosenText);
                SetText(chosenText);
            }
        }
        break;
    default:
        break;
    }
    // The whole text is selected, so the next key typed replaces it.
    SelectAll();
}

// Typed text completed from the pick list or, in a lookup column, from the lookup dataset: the
// first row, in the list's order, that begins with all that is typed. A lookup cell and a key
// pick list hold only the list's choices: they go through the typed search (the letters before
// the caret are what is typed, wherever a click put it), Backspace keeping the row chosen.
bool TDBGridInplaceEdit::complete(QChar Key) {
    TCustomDBGridEh* g = dbGrid();
    TColumnEh* c = column();
    TField* f = c ? c->GetField() : nullptr;
    // Without a field, completion declines, and KeyPress hands the key to the base editor.
    if (!g || !f) return false;
    // the letters before the caret are the search's, wherever a click or a key put it (read
    // before the record goes into edit, which shows the cell's text anew)
    const QString before = GetText().left(GetSelStart());
    if (editStyle == esDataListEh || c->GetColumnType() == ctkKeyPickList) {
        if (editStyle == esDataListEh) {
            // A lookup needs the grid to allow editing and an active lookup dataset; a key pick
            // list needs a modifiable field.
            if (!g->CanEditByAllowedOperations()) return false;
            TDataSet* lookup = f->GetLookupDataSet();
            if (!lookup || !lookup->GetActive()) return false;
        } else if (!g->CanEditModifyField()) {
            return false;
        }
        const TTypedSearch::TChoose choose = [this](QString& Typed) { return chooseTyped(Typed); };
        // typedFrom keeps the key the cell had before the search began; typedMatchesNothing and
        // refusedTyped restore it.
        if (!typedSearch.Typing()) typedFrom = g->editKeyValue;
        // When the letters before the caret differ from the search's own (a click moved the
        // caret), the search restarts from those letters, keeping typedFrom. Backspace is excluded
        // because it acts on the search's own text.
        if (Key.unicode() != VK_BACK && before != typedSearch.Text()) {
            const Variant held = typedFrom;
            typedSearch.End();
            typedFrom = held;
            typedSearch.Paste(before, choose);
        }
        switch (typedSearch.Key(Key, choose)) {
        case TTypedSearch::tsNone:
            // The search did not take the key, so it goes on to the base editor.
            return false;
        case TTypedSearch::tsWidened:
            // the row stays: the selected tail is one letter longer
            SetSel(int(typedSearch.Text().size()),
                   int(GetText().size() - typedSearch.Text().size()));
            break;
        case TTypedSearch::tsUnmatched:
            typedMatchesNothing(typedSearch.Text());
            break;
        case TTypedSearch::tsGivenBack:
            // The search gave the key back: the cell shows its value again, without a message.
            refusedTyped(false);
            break;
        default:
            break;
        }
        return true;
    }
    if (editStyle != esPickListEh) return false;
    // a plain pick list only offers, and the text is typed as it is
    const QString typed = before + Key;
    // Before "Ap" and key 'p' find "Apple": the text becomes "Apple" with its last 2 letters
    // selected after the first 3.
    const int i = indexOfPrefix(c->GetPickList(), typed);
    // Without a match, or when the field can't be modified, the letter is inserted as typed by the
    // base KeyPress.
    if (!g->CanEditModifyField() || i < 0) return false;
    const QString item = c->GetPickList()->Get(i);
    SetText(item);
    SetSel(int(typed.size()), int(item.size() - typed.size()));
    // The bounds check covers a list built for another column, which may hold fewer rows.
    if (pickList && i < pickList->GetItems()->Count()) pickList->SetItemIndex(i);
    return true;
}

// The callback the typed search uses to find and show the first row beginning with Typed. It
// returns false when none does, and otherwise rewrites Typed to the found row's own letters.
bool TDBGridInplaceEdit::chooseTyped(QString& Typed) {
    TCustomDBGridEh* g = dbGrid();
    TColumnEh* c = column();
    // The column is not checked here; it is reached only through complete, after the field was
    // found.
    TField* f = c->GetField();
    SetTextMarked(false);
    if (editStyle == esDataListEh) {
        TDataSet* lookup = f->GetLookupDataSet();
        // LocateTyped moves the lookup dataset to the row; the record then goes into edit and is
        // marked modified, and the cell's key is taken from that row.
        if (!lookup->LocateTyped(f->GetLookupResultField(), Typed)) return false;
        g->dataLink->Edit();
        g->dataLink->Modified();
        g->editKeyValue = lookup->GetFieldValues(f->GetLookupKeyFields());
        SetText(lookup->FieldByName(f->GetLookupResultField())->GetText());
        if (listVisible && dataList) dataList->SetKeyValue(g->editKeyValue);
    } else {
        const int i = indexOfPrefix(c->GetPickList(), Typed);
        if (i < 0) return false;
        SetText(c->GetPickList()->Get(i));
        if (pickList && i < pickList->GetItems()->Count()) pickList->SetItemIndex(i);
    }
    // Typed takes the found text's own letters: "ber" finding "Berlin" becomes "Ber", with "lin"
    // selected.
    Typed = GetText().left(Typed.size());
    SetSel(int(Typed.size()), int(GetText().size() - Typed.size()));
    return true;
}

void TDBGridInplaceEdit::typedMatchesNothing(const QString& Typed) {
    TCustomDBGridEh* g = dbGrid();
    if (editStyle == esDataListEh && g) {
        // The key goes back to what it was before the search, and an open list follows it.
        g->editKeyValue = typedFrom;
        if (listVisible && dataList) dataList->SetKeyValue(typedFrom);
    }
    SetText(Typed);
    SetSel(int(Typed.size()), 0);
    // The text shows only the typed letters, caret at the end, marked as matching no row.
    SetTextMarked(true);
}

void TDBGridInplaceEdit::endTyping() {
    typedSearch.End();
    SetTextMarked(false);
}

bool TDBGridInplaceEdit::refusedTyped(bool Tell) {
    // When told to, it acts only if the search found nothing; it returns true when it put the
    // cell's value back.
    if (Tell && !typedSearch.Unmatched()) return false;
    // Captured before the restore, so the message can quote what was typed.
    const QString typed = GetText();
    if (listVisible) CloseUp(false);
    TCustomDBGridEh* g = dbGrid();
    TColumnEh* c = column();
    TField* f = c ? c->GetField() : nullptr;
    if (g) g->editKeyValue = typedFrom;
    endTyping();
    // the cell shows its value again
    if (f && c->GetColumnType() == ctkKeyPickList) {
        const int i = indexOfText(c->GetKeyList(), f->GetText());
        SetText(i >= 0 && i < c->GetPickList()->Count() ? c->GetPickList()->Get(i) : QString());
    } else if (f) {
        SetText(f->GetText());
    }
    SelectAll();
    // The refusal text is shown through the application's exception display.
    if (Tell) Application->ShowException(TypedChoiceRefusedText(this, typed));
    return true;
}

// A navigation key of an open list goes to the list; the editor's text follows its choice.
void TDBGridInplaceEdit::listKey(WORD Key, TShiftState Shift) {
    endTyping(); // a row moved to is a choice of its own, whatever was typed before
    WORD k = Key;
    // The list receives a copy, so whatever its KeyDown does to the key leaves the caller's Key as
    // it was.
    if (TWinControl* list = GetActiveList()) list->KeyDown(k, Shift);
    if (editStyle == esDataListEh && dataList) {
        SetText(dataList->GetSelectedText());
    } else if (editStyle == esPickListEh && pickList) {
        const int i = pickList->GetItemIndex();
        // The text is set only when the highlighted row differs from it.
        if (i >= 0 && pickList->GetItems()->Get(i) != GetText())
            SetText(pickList->GetItems()->Get(i));
    }
}

void TDBGridInplaceEdit::KeyDown(WORD& Key, TShiftState Shift) {
    TCustomDBGridEh* g = dbGrid();
    TColumnEh* c = column();
    const bool alt = Shift.Contains(ssAlt), ctrl = Shift.Contains(ssCtrl);
    const bool dropStyle = dropsDown();
    // Tab and Return take nothing while what was typed begins no row: the keyboard stays
    if ((Key == VK_TAB || Key == VK_RETURN) && !alt && refusedTyped()) {
        eatChar = true;
        Key = 0;
        return;
    }
    if (dropStyle) {
        // Alt+Up or Alt+Down toggles the list; closing it this way accepts the highlighted row.
        if (alt && (Key == VK_UP || Key == VK_DOWN)) {
            if (listVisible)
                CloseUp(true);
            else
                DropDown();
            Key = 0;
            return;
        }
        if (listVisible && !alt && (Key == VK_RETURN || Key == VK_ESCAPE)) {
            CloseUp(Key == VK_RETURN);
            eatChar = true;
            Key = 0;
            return;
        }
        // Tab takes the highlighted entry, as Return does, and goes on as Tab does
        if (listVisible && !alt && Key == VK_TAB) CloseUp(true);
        // While open, paging, arrows and Ctrl+Home/End move in the popup; Left and Right do so
        // only for the calendar.
        if (listVisible &&
            (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN ||
             (ctrl && (Key == VK_HOME || Key == VK_END)) ||
             (editStyle == esDateCalendarEh && (Key == VK_LEFT || Key == VK_RIGHT)))) {
            listKey(Key, Shift);
            Key = 0;
            return;
        }
    }
    // Without a grid or column, only the list keys above apply.
    if (!g || !c) {
        TInplaceEdit::KeyDown(Key, Shift);
        return;
    }
    // Ctrl+Enter acts as a click on the ellipsis or drop-down button.
    if (ctrl && Key == VK_RETURN && (editStyle == esEllipsisEh || editStyle == esDropDownEh)) {
        eatChar = true;
        Key = 0;
        g->EditButtonClick();
        return;
    }
    // Delete with the whole text selected clears the cell. A lookup clears its key field and
    // itself; a key pick list only empties the text.
    if (Key == VK_DELETE && Shift.Empty() && GetSelLength() == int(GetText().size()) &&
        c->CanModify(true)) {
        TField* f = c->GetField();
        if (editStyle == esDataListEh && f) {
            TDataSet* ds = f->GetDataSet();
            TField* key = ds->FindField(f->GetKeyFields());
            // When the key field can't be changed, Delete does nothing at all.
            if (!key || !key->CanModify()) return;
            ds->Edit();
            key->Clear();
            g->editKeyValue = Null();
            SetText(QString());
            f->Clear();
        } else if (editStyle == esPickListEh && c->GetColumnType() == ctkKeyPickList) {
            SetText(QString());
        }
        // the selection goes, the grid's own Delete does not run
        TCustomMaskEdit::KeyDown(Key, Shift);
        return;
    }
    // Backspace in a lookup or key pick list cell first goes to the typed search; without one it
    // becomes Left, so the caret moves and no letter is deleted.
    if (Key == VK_BACK &&
        (c->GetColumnType() == ctkLookupField || c->GetColumnType() == ctkKeyPickList)) {
        // a letter typed taken back: the row stays; with nothing typed the caret steps left
        if (typedSearch.Typing() && complete(QChar(VK_BACK))) {
            eatChar = true;
            Key = 0;
            return;
        }
        Key = VK_LEFT;
    }
    // With Enter as Tab, the grid handles Return itself and moves on.
    if (Key == VK_RETURN && g->GetOptionsEh().Contains(dghEnterAsTab)) {
        g->KeyDown(Key, Shift);
        eatChar = true;
        Key = 0;
        return;
    }
    // Ctrl+A with the whole text selected already selects the grid's rows, as it does in the
    // grid itself (the first Ctrl+A in a cell selects its text)
    if (ctrl && !Shift.Contains(ssShift) && !alt && Key == 'A' &&
        GetSelLength() == int(GetText().size()) && g->GetEditActions().Contains(geaSelectAllEh)) {
        g->KeyDown(Key, Shift);
        Key = 0;
        return;
    }
    if (ctrl && Key == 'F' && g->GetOptionsEh().Contains(dghIncSearch)) {
        // Ctrl+F starts the grid's incremental search with empty text.
        g->DoIncSearch(QString(), -1, 0);
        Key = 0;
        return;
    }
    TInplaceEdit::KeyDown(Key, Shift);
}

void TDBGridInplaceEdit::KeyPress(QChar& Key) {
    // A key handled in KeyDown drops its following Return, Escape, line feed or Backspace
    // character. The flag is cleared by the very next KeyPress either way.
    if (eatChar &&
        (Key.unicode() == 13 || Key.unicode() == 27 || Key.unicode() == 10 || Key.unicode() == 8)) {
        eatChar = false;
        Key = QChar();
        return;
    }
    eatChar = false;
    TColumnEh* c = column();
    const bool dropStyle = dropsDown();
    // A printable character opens the list first when the column drops down automatically, so
    // completion can highlight rows in it.
    if (Key.unicode() >= 32 && dropStyle && !listVisible && c && c->GetAutoDropDown()) DropDown();
    // Completion may swallow the character; otherwise the base editor inserts it.
    if (Key.unicode() >= 32 && complete(Key)) {
        Key = QChar();
        return;
    }
    TInplaceEdit::KeyPress(Key);
}

void TDBGridInplaceEdit::Dispatch(TMessage& Message) {
    // Losing focus closes an open list without a change.
    if (Message.Msg == WM_KILLFOCUS && listVisible) CloseUp(false);
    // Esc closes an open list, also in a dialog, whose cancel button would take it
    if (Message.Msg == CM_WANTSPECIALKEY && listVisible && WORD(Message.WParam) == VK_ESCAPE) {
        // Result 1 claims Esc for the editor while a list is open.
        Message.Result = 1;
        return;
    }
    TInplaceEdit::Dispatch(Message);
}

// ---- the grid's side ----------------------------------------------------------------------------

TInplaceEdit* TCustomDBGridEh::CreateEditor() {
    // The grid's editor is always this class, owned by the grid.
    return new TDBGridInplaceEdit(this);
}
