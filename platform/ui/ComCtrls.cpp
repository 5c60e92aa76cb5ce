/*
 * Implements a set of common controls drawn on a canvas: tab sheets with their page control, a
 * status bar with a size grip, a progress bar, an up-down spinner, tool buttons with their tool
 * bar, and a date picker built on a QDateEdit. A page control keeps an ordered list of sheets;
 * sheets join and leave it only through insertPage and removePage, and only the active sheet is
 * visible. Switching pages can be refused by OnChanging or by a focused control that will not let
 * go of the keyboard, so callers compare activePage with the page they asked for before firing
 * OnChange. Tool buttons are sized and placed by their bar's ArrangeButtons, and the date picker
 * pushes its stored value into the widget only once the widget exists.
 */
#include "ComCtrls.h"
#include "Forms.h"

#include "Dates.h"
#include "ImgList.h"
#include "SysUtils.h"
#include "UiInternal.h"

#include <QDateEdit>
#include <QFontMetrics>
#include <algorithm>

// ---- TTabSheet --------------------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* AOwner) : TCustomControl(AOwner) {
    // Sheets hold child controls and fill the client area that the page control's AdjustClientRect
    // leaves below the tabs.
    controlStyle.Include(csAcceptsControls);
    align = alClient;
    // Starts hidden; insertPage shows it only when it becomes the page control's first active
    // page.
    visible = false;
    color = clBtnFace;
}

TTabSheet::~TTabSheet() {
    // Detaching lets the page control pick another active page and drop its pointer to this sheet.
    if (pageControl) pageControl->removePage(this);
}

void TTabSheet::SetPageControl(TPageControl* Value) {
    if (pageControl == Value) return;
    // Leaving the old control first lets removePage hand the active slot to a neighbour;
    // insertPage then appends this sheet at the end and sets pageControl.
    if (pageControl) pageControl->removePage(this);
    SetParent(Value);
    if (Value) Value->insertPage(this);
}

int TTabSheet::GetPageIndex() const {
    if (!pageControl) return -1;
    auto& p = pageControl->pages;
    // Position in the full list of pages, hidden tabs included.
    return int(std::find(p.begin(), p.end(), this) - p.begin());
}

void TTabSheet::SetPageIndex(int Value) {
    if (!pageControl) return;
    auto& p = pageControl->pages;
    // Removed first, so Value is clamped against the list without this sheet: with 3 pages, a
    // Value of 9 becomes 2, the last slot.
    p.erase(std::find(p.begin(), p.end(), this));
    Value = std::clamp(Value, 0, int(p.size()));
    p.insert(p.begin() + Value, this);
    pageControl->Invalidate();
}

void TTabSheet::SetTabVisible(bool Value) {
    tabVisible = Value;
    if (pageControl) {
        // A hidden tab cannot stay active; the next tab-visible page going forward, wrapping,
        // takes over, or no page if there is none, since this sheet no longer counts as
        // tab-visible.
        if (!Value && pageControl->GetActivePage() == this)
            pageControl->SetActivePage(pageControl->FindNextPage(this, true, true));
        pageControl->Invalidate();
    }
}

int TTabSheet::GetTabIndex() const {
    if (!pageControl || !tabVisible) return -1;
    // Only tab-visible pages before this one are counted: with A shown, B hidden and C shown, C
    // gets tab index 1.
    int n = 0;
    for (TTabSheet* p : pageControl->pages) {
        if (p == this) return n;
        n += p->tabVisible;
    }
    return -1;
}

void TTabSheet::Paint() {
    GetCanvas()->GetBrush()->SetColor(color);
    GetCanvas()->FillRect(GetClientRect());
}

void TTabSheet::Dispatch(TMessage& Message) {
    // Captions are drawn by the page control, so a caption change repaints it.
    if (Message.Msg == CM_TEXTCHANGED && pageControl) pageControl->Invalidate();
    if (Message.Msg == CM_SHOWINGCHANGED) {
        // Base handling comes first, so IsShowing already reports the new state; only the matching
        // event fires, and only when assigned.
        TCustomControl::Dispatch(Message);
        if (IsShowing() ? bool(OnShow) : bool(OnHide)) (IsShowing() ? OnShow : OnHide)(this);
        return;
    }
    TCustomControl::Dispatch(Message);
}

// ---- TPageControl -----------------------------------------------------------------------------

TPageControl::TPageControl(TComponent* AOwner) : TCustomControl(AOwner) {
    controlStyle.Include(csAcceptsControls);
    SetBounds(0, 0, 289, 193);
    SetTabStop(true);
    color = clBtnFace;
}

TPageControl::~TPageControl() {
    // Clearing each sheet's back pointer keeps sheets destroyed later from calling removePage on
    // this control.
    for (TTabSheet* p : pages)
        p->pageControl = nullptr;
}

int TPageControl::TabHeight() const {
    // The height is recomputed only when the font's change count differs from the cached one: line
    // height plus 8 pixels, so a 15 pixel line gives 23.
    if (tabs.HeightFontChanges != font->GetChanges()) {
        tabs.Height = QFontMetrics(font->ToQFont()).height() + 8;
        tabs.HeightFontChanges = font->GetChanges();
    }
    return tabs.Height;
}

void TPageControl::insertPage(TTabSheet* Page) {
    // New pages go to the end; the first page becomes active and later ones are hidden.
    pages.push_back(Page);
    Page->pageControl = this;
    if (!activePage)
        SetActivePage(Page);
    else
        Page->SetVisible(false);
    Invalidate();
}

void TPageControl::removePage(TTabSheet* Page) {
    // The successor is chosen before erasing, while the page still has its position; if the page
    // is the only tab-visible one, FindNextPage returns the page itself, which the check below
    // turns into no page.
    TTabSheet* next = activePage == Page ? FindNextPage(Page, true, true) : activePage;
    pages.erase(std::remove(pages.begin(), pages.end(), Page), pages.end());
    Page->pageControl = nullptr;
    if (activePage == Page) {
        // Clearing activePage first makes SetActivePage see no old page, so the removed sheet is
        // neither hidden again nor treated as holding the keyboard.
        activePage = nullptr;
        SetActivePage(next == Page ? nullptr : next);
    }
    Invalidate();
}

void TPageControl::showPage(TTabSheet* Page) {
    if (Page) {
        // Brought to front before showing, so it covers the old page until that one is hidden.
        Page->BringToFront();
        Page->SetVisible(true);
    }
}

void ShowPagesOf(TControl* Control) {
    // from the outermost page in: an inner page control shows once its own page does
    std::vector<TTabSheet*> sheets;
    // Collects every sheet in the parent chain, innermost first; the reverse walk activates them
    // outermost first. For a control on sheet S2 of a control that sits on sheet S1, S1 is
    // activated, then S2.
    for (TWinControl* p = Control ? Control->GetParent() : nullptr; p; p = p->GetParent())
        if (auto* sheet = dynamic_cast<TTabSheet*>(p)) sheets.push_back(sheet);
    for (auto s = sheets.rbegin(); s != sheets.rend(); ++s)
        if (TPageControl* pc = (*s)->GetPageControl(); pc && pc->GetActivePage() != *s)
            pc->SetActivePage(*s);
}

bool TPageControl::keyboardKeptOn(TTabSheet* Page) const {
    TCustomForm* form = Page ? GetParentForm(const_cast<TPageControl*>(this)) : nullptr;
    // True only when a form exists, has an active control, and that control lies inside Page; a
    // null Page gives false.
    return form && form->GetActiveControl() && Page->ContainsControl(form->GetActiveControl());
}

void TPageControl::SetActivePage(TTabSheet* Page) {
    // Pages of other controls are ignored; nullptr is accepted and clears the active page.
    if (Page && Page->pageControl != this) return;
    if (Page == activePage) return;
    TTabSheet* old = activePage;
    // Checked before switching, since only focus on the outgoing page matters; clearing the page
    // moves no focus.
    const bool keyboardOnOld = Page && keyboardKeptOn(old);
    activePage = Page;
    showPage(Page);
    // The keyboard was on the page going away: it moves to the first control of the new one
    // (else to whatever control follows, as the window system picks). A control that would not
    // be left (its value refused, and the officer told why) keeps the keyboard, and its page
    // stays in front: nothing is typed blind into a hidden page.
    bool kept = false;
    if (keyboardOnOld)
        if (TWinControl* first = Page->FindNextControl(nullptr, true, true, false);
            first && first->CanFocus()) {
            first->SetFocus();
            // After SetFocus, the old page still containing the active control means its control
            // refused to be left.
            kept = keyboardKeptOn(old);
        }
    if (kept) {
        // Rolls back: the old page is active and in front again, and the new one hidden; callers
        // detect this because activePage differs from the page they asked for.
        activePage = old;
        Page->SetVisible(false);
        showPage(old);
        Invalidate();
        return;
    }
    // The old page is hidden only after the new one is shown.
    if (old) old->SetVisible(false);
    Invalidate();
}

int TPageControl::GetActivePageIndex() const {
    return activePage ? activePage->GetPageIndex() : -1;
}

void TPageControl::SetActivePageIndex(int Value) {
    // Any out-of-range index, -1 included, clears the active page.
    SetActivePage(Value >= 0 && Value < GetPageCount() ? pages[size_t(Value)] : nullptr);
}

int TPageControl::GetTabIndex() const {
    return activePage ? activePage->GetTabIndex() : -1;
}

TTabSheet* TPageControl::PageOfTab(int TabIndex) const {
    // Counts tab-visible pages only; -1 or an index past the last visible tab gives nullptr.
    int n = 0;
    for (TTabSheet* p : pages)
        if (p->tabVisible) {
            if (n == TabIndex) return p;
            ++n;
        }
    return nullptr;
}

void TPageControl::SetTabIndex(int Value) {
    SetActivePage(PageOfTab(Value));
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* Current, bool GoForward, bool CheckTabVisible) {
    int n = GetPageCount();
    if (n == 0) return nullptr;
    auto it = std::find(pages.begin(), pages.end(), Current);
    // A Current not in the list starts the search so the first candidate is index 0 going forward
    // or the last page going back. Current itself can be returned when it is the only page that
    // qualifies.
    int start = it == pages.end() ? (GoForward ? n - 1 : 0) : int(it - pages.begin());
    int i = start;
    for (int k = 0; k < n; ++k) {
        // Adding n-1 steps back without a negative remainder: with n = 3, i = 0 goes to 2. From
        // index 2 going forward the candidates are 0, 1, then 2.
        i = (i + (GoForward ? 1 : n - 1)) % n;
        if (!CheckTabVisible || pages[size_t(i)]->tabVisible) return pages[size_t(i)];
    }
    return nullptr;
}

bool TPageControl::CanChange() {
    bool allow = true;
    // OnChanging vetoes by clearing allow.
    if (OnChanging) OnChanging(this, allow);
    return allow;
}

void TPageControl::Change() {
    if (OnChange) OnChange(this);
}

void TPageControl::SelectNextPage(bool GoForward) {
    TTabSheet* p = FindNextPage(activePage, GoForward, true);
    // Change fires only when the switch went through.
    if (p && p != activePage && CanChange()) {
        SetActivePage(p);
        if (activePage != p) return; // a control of the page would not be left
        Change();
    }
}

const std::vector<int>& TPageControl::tabWidths() {
    QStringList captions;
    for (TTabSheet* p : pages)
        if (p->tabVisible) captions << p->GetText();
    // Widths are rebuilt only when the font's change count or the list of visible captions
    // differs: each is the caption's advance without its hotkey marker plus 16. The returned
    // reference is to the cache that later calls may rebuild.
    if (tabs.FontChanges != font->GetChanges() || tabs.Captions != captions) {
        QFontMetrics fm(font->ToQFont());
        tabs.Widths.clear();
        for (const QString& c : captions)
            tabs.Widths.push_back(fm.horizontalAdvance(StripHotkey(c)) + 16);
        tabs.FontChanges = font->GetChanges();
        tabs.Captions = std::move(captions);
    }
    return tabs.Widths;
}

TRect TPageControl::TabRect(int TabIndex) {
    const std::vector<int>& widths = tabWidths();
    // Tabs run left to right from x = 2, top 2, bottom at the tab height: with widths 40 and 60,
    // tab 1 spans 42 to 102. An unknown index gives an empty rect.
    int x = 2;
    for (int n = 0; n < int(widths.size()); ++n) {
        const int w = widths[size_t(n)];
        if (n == TabIndex) return TRect{x, 2, x + w, TabHeight()};
        x += w;
    }
    return TRect{0, 0, 0, 0};
}

int TPageControl::IndexOfTabAt(int X, int Y) {
    // Hit-tests every visible tab; the first rect containing the point wins, else -1.
    int n = 0;
    for (TTabSheet* p : pages)
        n += p->tabVisible;
    for (int i = 0; i < n; ++i)
        if (PtInRect(TabRect(i), TPoint{X, Y})) return i;
    return -1;
}

void TPageControl::AdjustClientRect(TRect& Rect) {
    TCustomControl::AdjustClientRect(Rect);
    // The page body begins 2 pixels below the tab row and is inset 2 pixels for the frame, so
    // client-aligned sheets fill only the body.
    Rect.Top += TabHeight() + 2;
    Rect.Left += 2;
    Rect.Right -= 2;
    Rect.Bottom -= 2;
}

void TPageControl::Paint() {
    TCanvas* c = GetCanvas();
    TRect r = GetClientRect();
    c->GetBrush()->SetColor(color);
    c->FillRect(r);
    TRect body{0, TabHeight(), r.Right, r.Bottom};
    DrawEdge(c, body, EDGE_RAISED, BF_RECT);
    c->SetFont(font.get());
    int active = GetTabIndex();
    int n = 0;
    for (TTabSheet* p : pages) {
        if (!p->tabVisible) continue;
        TRect t = TabRect(n);
        if (n == active) {
            // The active tab grows 2 pixels up and 1 down, overlapping the body's top edge so it
            // reads as joined to its page.
            t.Top -= 2;
            t.Bottom += 1;
        }
        c->GetBrush()->SetColor(color);
        c->FillRect(t);
        TRect e = t;
        DrawEdge(c, e, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        // A clear brush keeps the text from erasing the tab's fill; solid is restored for the next
        // tab.
        c->GetBrush()->SetStyle(bsClear);
        TRect tt = t;
        c->DrawText(p->GetText(), tt, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        c->GetBrush()->SetStyle(bsSolid);
        // The focus rectangle marks the active tab only while the page control itself is focused.
        if (n == active && Focused()) {
            TRect f{t.Left + 3, t.Top + 3, t.Right - 3, t.Bottom - 3};
            c->DrawFocusRect(f);
        }
        ++n;
    }
}

void TPageControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    // The base handler runs for every button; only a left click on a tab switches pages.
    if (Button != mbLeft) return;
    int i = IndexOfTabAt(X, Y);
    if (i < 0) return;
    // Taking focus first: if a control of the current page refuses to let go, the click is
    // dropped.
    if (CanFocus() && !Focused()) {
        SetFocus();
        // a control of the page that would not be left keeps the keyboard and its page
        if (!Focused() && keyboardKeptOn(activePage)) return;
    }
    TTabSheet* p = PageOfTab(i);
    if (p && p != activePage && CanChange()) {
        SetActivePage(p);
        if (activePage == p) Change();
    }
}

void TPageControl::KeyDown(WORD& Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    // Left and Right step through tab-visible pages, wrapping; zeroing Key stops further handling.
    if (Key == VK_LEFT || Key == VK_RIGHT) {
        SelectNextPage(Key == VK_RIGHT);
        Key = 0;
    }
}

void TPageControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        // Asks the dialog manager to deliver arrow keys here instead of using them to move focus.
        Message.Result = DLGC_WANTARROWS;
        return;
    case CM_DIALOGKEY:
        // Ctrl+Tab and Ctrl+Shift+Tab, Ctrl+Page Down and Ctrl+Page Up turn the pages of a
        // focused page control or its children
        if ((GetKeyState(VK_CONTROL) & 0x8000) && GetKeyState(VK_MENU) >= 0) {
            // Control's high bit set means it is held; Alt's state being non-negative means Alt is
            // up.
            const WORD k = WORD(Message.WParam);
            const bool shift = GetKeyState(VK_SHIFT) & 0x8000;
            const bool tab = k == VK_TAB;
            // Ctrl+Shift+Page Up and Page Down are left alone.
            const bool pageKey = (k == VK_NEXT || k == VK_PRIOR) && !shift;
            TCustomForm* f = GetParentForm(this);
            TWinControl* a = f ? f->GetActiveControl() : nullptr;
            if ((tab || pageKey) && a && (a == this || ContainsControl(a))) {
                // Tab goes forward unless Shift is held, Page Down forward and Page Up back; a
                // Result of 1 consumes the key.
                SelectNextPage(tab ? !shift : k == VK_NEXT);
                Message.Result = 1;
                return;
            }
        }
        break;
    case CM_DIALOGCHAR: {
        int n = 0;
        for (TTabSheet* p : pages) {
            if (!p->tabVisible) continue;
            // The first tab-visible page whose caption has the typed accelerator takes it while
            // the control is showing; the character is consumed even when that page is already
            // active or the change is vetoed.
            if (IsAccel(WORD(Message.WParam), p->GetText()) && IsShowing()) {
                if (p != activePage && CanChange()) {
                    SetActivePage(p);
                    if (activePage == p) Change();
                }
                Message.Result = 1;
                return;
            }
            ++n;
        }
        break;
    }
    case CM_FONTCHANGED:
        // A font change alters the tab height, so the client rect and the sheets' bounds are
        // realigned.
        Realign();
        Invalidate();
        break;
    default:
        break;
    }
    TCustomControl::Dispatch(Message);
}

// ---- TStatusBar -------------------------------------------------------------------------------

TStatusBar::TStatusBar(TComponent* AOwner) : TCustomControl(AOwner) {
    align = alBottom;
    SetBounds(0, 0, 200, 19);
    color = clBtnFace;
}

TStatusPanel* TStatusBar::AddPanel() {
    // The new panel keeps its default fields and the bar repaints to include it.
    panels.emplace_back();
    Invalidate();
    return &panels.back();
}

void TStatusBar::ClearPanels() {
    panels.clear();
    Invalidate();
}

void TStatusBar::SetSimplePanel(bool Value) {
    simplePanel = Value;
    Invalidate();
}

void TStatusBar::SetSimpleText(const QString& Value) {
    simpleText = Value;
    Invalidate();
}

void TStatusBar::SetSizeGrip(bool Value) {
    sizeGrip = Value;
    Invalidate();
}

TRect TStatusBar::GripRect() {
    auto* form = dynamic_cast<TCustomForm*>(GetParent());
    // A grip appears only when the direct parent is a resizable, non-maximized form; otherwise the
    // empty rect costs the panels and painting nothing.
    if (!sizeGrip || !form || form->GetWindowState() == wsMaximized ||
        (form->GetBorderStyle() != bsSizeable && form->GetBorderStyle() != bsSizeToolWin))
        return TRect{0, 0, 0, 0};
    TRect r = GetClientRect();
    // The side is the smaller of the bar's height and a scrollbar's width: a 19 pixel bar with 17
    // pixel scrollbars gets a 17 pixel square.
    const int side = std::min(r.Height(), GetSystemMetrics(SM_CXVSCROLL));
    return TRect{r.Right - side, r.Bottom - side, r.Right, r.Bottom};
}

void TStatusBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TRect g = GripRect();
    if (Button == mbLeft && PtInRect(g, TPoint{X, Y})) {
        // A non-empty grip implies the parent is a form, so the cast matches. The drag start is
        // kept as a screen point and the form's size.
        TCustomForm* form = static_cast<TCustomForm*>(GetParent());
        sizing = true;
        sizingFrom = ClientToScreen(TPoint{X, Y});
        sizingStart = TSize{form->GetWidth(), form->GetHeight()};
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TStatusBar::MouseMove(TShiftState Shift, int X, int Y) {
    TRect g = GripRect();
    SetCursor(sizing || (PtInRect(g, TPoint{X, Y})) ? crSizeNWSE : crDefault);
    if (sizing) {
        TCustomForm* form = static_cast<TCustomForm*>(GetParent());
        TPoint p = ClientToScreen(TPoint{X, Y});
        // New size is the starting size plus the cursor's screen movement, at least 100 by 50: a
        // 400 wide form dragged 30 pixels right becomes 430.
        form->SetBounds(form->GetLeft(), form->GetTop(),
                        std::max(100, sizingStart.cx + p.X - sizingFrom.X),
                        std::max(50, sizingStart.cy + p.Y - sizingFrom.Y));
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

void TStatusBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Any button release ends sizing.
    sizing = false;
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

TRect TStatusBar::PanelRect(int Index) {
    TRect r = GetClientRect();
    // the grip's corner is no panel's
    r.Right -= GripRect().Width();
    int x = 0;
    for (int i = 0; i < PanelCount(); ++i) {
        bool last = i == PanelCount() - 1;
        // Panels take their own Width with 2 pixel gaps; the last takes what remains, never
        // negative. In 300 pixels with no grip and panels of 100 and 100, the third spans 204 to
        // 300.
        int w = last ? std::max(0, r.Right - x) : panels[size_t(i)].Width;
        if (i == Index) return TRect{x, 2, x + w, r.Bottom};
        x += w + 2;
    }
    return TRect{0, 0, 0, 0};
}

void TStatusBar::Paint() {
    TCanvas* c = GetCanvas();
    TRect r = GetClientRect();
    c->GetBrush()->SetColor(color);
    c->FillRect(r);
    c->SetFont(font.get());
    c->GetBrush()->SetStyle(bsClear);
    // Simple mode draws simpleText; with no panels the bar's own caption is drawn instead.
    if (simplePanel || panels.empty()) {
        TRect t{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom};
        c->DrawText(simplePanel ? simpleText : GetText(), t, DT_SINGLELINE | DT_VCENTER);
    } else {
        for (int i = 0; i < PanelCount(); ++i) {
            const TStatusPanel& p = panels[size_t(i)];
            TRect pr = PanelRect(i);
            if (p.Bevel != bvNone) {
                TRect e = pr;
                DrawEdge(c, e, p.Bevel == bvLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
            }
            TRect t{pr.Left + 3, pr.Top, pr.Right - 3, pr.Bottom};
            // DT_NOPREFIX prints an ampersand in panel text as itself.
            unsigned f = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
            f |= p.Alignment == taCenter         ? DT_CENTER
                 : p.Alignment == taRightJustify ? DT_RIGHT
                                                 : 0u;
            c->DrawText(p.Text, t, f);
        }
    }
    c->GetBrush()->SetStyle(bsSolid);
    TRect grip = GripRect();
    // The grip is drawn last, over anything painted in its corner.
    if (grip.Width() > 0) DrawFrameControl(c, grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
}

// ---- TProgressBar -----------------------------------------------------------------------------

TProgressBar::TProgressBar(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 150, 16);
}

void TProgressBar::SetMin(int Value) {
    // Re-clamps the position into the new range.
    min = Value;
    SetPosition(position);
}

void TProgressBar::SetMax(int Value) {
    max = Value;
    SetPosition(position);
}

void TProgressBar::SetPosition(int Value) {
    // The upper bound is max(min, max), so an inverted range pins the position to min.
    position = std::clamp(Value, min, std::max(min, max));
    Invalidate();
}

void TProgressBar::Paint() {
    TCanvas* c = GetCanvas();
    TRect r = GetClientRect();
    TRect e = r;
    DrawEdge(c, e, BDR_SUNKENOUTER, BF_RECT | BF_MIDDLE);
    // A span of at least 1 avoids dividing by zero when min equals max. A 150 pixel bar from 0 to
    // 100 at 50 fills 148 * 50 / 100 = 74 pixels, starting inside the edge at x = 1.
    int span = std::max(1, max - min);
    int w = (r.Width() - 2) * (position - min) / span;
    c->GetBrush()->SetColor(clHighlight);
    c->FillRect(TRect{1, 1, 1 + w, r.Bottom - 1});
}

// ---- TUpDown ----------------------------------------------------------------------------------

TUpDown::TUpDown(TComponent* AOwner) : TCustomControl(AOwner) {
    SetBounds(0, 0, 17, 21);
    color = clBtnFace;
}

void TUpDown::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    // Drops the pointer when the associate is destroyed.
    if (Operation == opRemove && AComponent == associate) associate = nullptr;
}

void TUpDown::SetAssociate(TWinControl* Value) {
    // Free notification moves from the old associate to the new one.
    if (associate) associate->RemoveFreeNotification(this);
    associate = Value;
    if (Value) {
        Value->FreeNotification(this);
        // sits at the right edge of the associate
        if (Value->GetParent() == parent)
            SetBounds(Value->GetLeft() + Value->GetWidth(), Value->GetTop(), width,
                      Value->GetHeight());
        updateAssociate();
    }
}

void TUpDown::updateAssociate() {
    if (!associate) return;
    QString t = QString::number(position);
    if (thousands && std::abs(position) >= 1000) {
        // thousands separated by a space (the Ukrainian grouping)
        QString digits = QString::number(std::abs(position));
        QString g;
        for (int i = 0; i < digits.size(); ++i) {
            if (i > 0 && (digits.size() - i) % 3 == 0) g += u' ';
            g += digits[i];
        }
        t = (position < 0 ? QStringLiteral("-") : QString()) + g;
    }
    associate->SetText(t);
}

void TUpDown::SetPosition(int Value) {
    // Clamping accepts min and max in either order.
    position = std::clamp(Value, std::min(min, max), std::max(min, max));
    updateAssociate();
    Invalidate();
}

void TUpDown::ClickButton(TUDBtnType Button) {
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    if (!allow) return;
    // OnChanging can veto before anything changes. An out-of-range step wraps to the other end or
    // stops at the limit: from 9 with increment 3 in 0 to 10, 12 gives 0 with wrap, else 10.
    int p = position + (Button == btNext ? increment : -increment);
    if (p > max)
        p = wrap ? min : max;
    else if (p < min)
        p = wrap ? max : min;
    SetPosition(p);
    if (OnClick) OnClick(this, Button);
}

void TUpDown::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !enabled) return;
    // Vertical: the upper half is next; horizontal: the right half is next.
    bool next = orientation == udVertical ? Y < height / 2 : X >= width / 2;
    ClickButton(next ? btNext : btPrev);
}

void TUpDown::Paint() {
    TCanvas* c = GetCanvas();
    TRect r = GetClientRect();
    if (orientation == udVertical) {
        DrawFrameControl(c, TRect{0, 0, r.Right, r.Bottom / 2}, DFC_SCROLL, DFCS_SCROLLUP);
        DrawFrameControl(c, TRect{0, r.Bottom / 2, r.Right, r.Bottom}, DFC_SCROLL, DFCS_SCROLLDOWN);
    } else {
        DrawFrameControl(c, TRect{0, 0, r.Right / 2, r.Bottom}, DFC_SCROLL, DFCS_SCROLLLEFT);
        DrawFrameControl(c, TRect{r.Right / 2, 0, r.Right, r.Bottom}, DFC_SCROLL, DFCS_SCROLLRIGHT);
    }
}

// ---- TToolButton ------------------------------------------------------------------------------

TToolButton::TToolButton(TComponent* AOwner) : TGraphicControl(AOwner) {
    // Clicks come only from MouseUp calling Click, not from the base class's click handling.
    controlStyle.Exclude(csClickEvents);
    controlStyle.Exclude(csDoubleClicks);
    SetBounds(0, 0, 23, 22);
}

TToolBar* TToolButton::GetToolBar() const {
    return dynamic_cast<TToolBar*>(parent);
}

void TToolButton::SetStyle(TToolButtonStyle Value) {
    style = Value;
    // Separators and dividers are narrowed to at most 8 pixels, and the bar re-arranges.
    if ((Value == tbsSeparator || Value == tbsDivider) && width > 8) SetWidth(8);
    if (TToolBar* b = GetToolBar()) b->ArrangeButtons();
    Invalidate();
}

void TToolButton::SetImageIndex(int Value) {
    imageIndex = Value;
    Invalidate();
}

void TToolButton::SetMenuItem(TMenuItem* Value) {
    menuItem = Value;
    // The caption is copied once from the item.
    if (Value) SetCaption(Value->GetCaption());
}

void TToolButton::SetDown(bool Value) {
    if (down == Value) return;
    // A grouped button without allowAllUp cannot be raised directly; only pressing another of its
    // group raises it.
    if (!Value && grouped && !allowAllUp) return;
    down = Value;
    // Pressing raises every other down, grouped button among this button's siblings.
    if (Value && grouped && parent)
        for (int i = 0; i < parent->ControlCount(); ++i)
            if (auto* b = dynamic_cast<TToolButton*>(parent->GetControls(i)))
                if (b != this && b->grouped && b->down) {
                    b->down = false;
                    b->Invalidate();
                }
    Invalidate();
}

void TToolButton::Click() {
    // Check buttons toggle; in a group without allowAllUp the argument stays true, so clicking a
    // down button keeps it down.
    if (style == tbsCheck) SetDown(!down || (grouped && !allowAllUp));
    if (menuItem && menuItem->GetCount() > 0) {
        // a menu-strip button drops its item's sub-menu
        TPopupMenu tmp(nullptr);
        TMenuItem* items = tmp.GetItems();
        std::vector<TMenuItem*> moved;
        // Items are taken from the front and appended, so the popup shows them in order; the same
        // order returns them to the item afterwards, whether Popup returns or throws.
        while (menuItem->GetCount() > 0) {
            TMenuItem* it = menuItem->GetItems(0);
            menuItem->Remove(it);
            items->Add(it);
            moved.push_back(it);
        }
        TPoint p = ClientToScreen(TPoint{0, height});
        try {
            tmp.Popup(p.X, p.Y);
        } catch (...) {
            for (TMenuItem* it : moved) {
                items->Remove(it);
                menuItem->Add(it);
            }
            throw;
        }
        for (TMenuItem* it : moved) {
            items->Remove(it);
            menuItem->Add(it);
        }
        return;
    }
    if (menuItem) {
        menuItem->Click();
        return;
    }
    // The linked action gets the first chance; the base Click runs only when it does not handle
    // the click.
    if (!ExecuteControlAction(this)) TGraphicControl::Click();
}

void TToolButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || !enabled || style == tbsSeparator || style == tbsDivider) return;
    // The right 12 pixels of a drop-down button open its menu below the button instead of pressing
    // it.
    if (style == tbsDropDown && dropdownMenu && X >= width - 12) {
        TPoint p = ClientToScreen(TPoint{0, height});
        dropdownMenu->SetPopupComponent(this);
        dropdownMenu->Popup(p.X, p.Y);
        return;
    }
    // Pressed only draws sunken; Click fires on release, and only if the cursor is still inside.
    pressed = true;
    Invalidate();
}

void TToolButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (!pressed || Button != mbLeft) return;
    pressed = false;
    Invalidate();
    if (PtInRect(GetClientRect(), TPoint{X, Y})) Click();
}

void TToolButton::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_MOUSEENTER:
        // Hot state lets flat bars raise a button under the mouse.
        hot = true;
        Invalidate();
        break;
    case CM_MOUSELEAVE:
        hot = false;
        Invalidate();
        break;
    case CM_TEXTCHANGED:
        // A caption change can alter the button's width, so the bar re-arranges.
        if (TToolBar* b = GetToolBar()) b->ArrangeButtons();
        Invalidate();
        break;
    default:
        break;
    }
    TGraphicControl::Dispatch(Message);
}

void TToolButton::Paint() {
    TCanvas* c = GetCanvas();
    TRect r = GetClientRect();
    TToolBar* bar = GetToolBar();
    c->GetBrush()->SetColor(bar ? bar->GetColor() : clBtnFace);
    c->FillRect(r);
    if (style == tbsSeparator) return;
    if (style == tbsDivider) {
        TRect d{r.Width() / 2 - 1, r.Top, r.Width() / 2 + 1, r.Bottom};
        DrawEdge(c, d, EDGE_ETCHED, BF_LEFT);
        return;
    }
    // Sunken while held or latched down; flat bars draw an edge only when hot or down.
    bool isDown = pressed || down;
    bool flat = bar && bar->GetFlat();
    if (!flat || hot || isDown) {
        TRect e = r;
        if (flat)
            DrawEdge(c, e, isDown ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        else
            DrawFrameControl(c, r, DFC_BUTTON, DFCS_BUTTONPUSH | (isDown ? DFCS_PUSHED : 0u));
    }
    int off = isDown ? 1 : 0;
    TCustomImageList* il =
        bar ? (!enabled && bar->GetDisabledImages() ? bar->GetDisabledImages() : bar->GetImages())
            : nullptr;
    bool captions = bar && bar->GetShowCaptions();
    int ih = il ? il->GetHeight() : 0;
    int th = captions ? QFontMetrics(font->ToQFont()).height() : 0;
    // Image and caption are centred vertically as one block, shifted 1 pixel down and right while
    // down.
    int y = (r.Height() - ih - th) / 2;
    if (il && imageIndex >= 0 && imageIndex < il->GetCount())
        il->Draw(c, (r.Width() - il->GetWidth()) / 2 + off, y + off, imageIndex, enabled);
    if (captions) {
        TRect t{0, y + ih + off, r.Right, y + ih + th + off};
        c->SetFont(font.get());
        if (!enabled) c->GetFont()->SetColor(clGrayText);
        c->GetBrush()->SetStyle(bsClear);
        c->DrawText(GetText(), t, DT_CENTER | DT_SINGLELINE);
        c->GetBrush()->SetStyle(bsSolid);
    }
    // The arrow fills the same right 12 pixels that MouseDown treats as the drop-down area.
    if (style == tbsDropDown)
        DrawFrameControl(c, TRect{r.Right - 12, r.Top + 2, r.Right - 2, r.Bottom - 2}, DFC_SCROLL,
                         DFCS_SCROLLCOMBOBOX | DFCS_FLAT);
}

// ---- TToolBar ---------------------------------------------------------------------------------

TToolBar::TToolBar(TComponent* AOwner) : TCustomControl(AOwner) {
    controlStyle.Include(csAcceptsControls);
    align = alTop;
    SetBounds(0, 0, 150, 29);
    color = clBtnFace;
}

int TToolBar::ButtonCount() const {
    int n = 0;
    // Only tool buttons count; GetButtons indexes them in the same order.
    for (TControl* c : controls)
        n += dynamic_cast<TToolButton*>(c) != nullptr;
    return n;
}

TToolButton* TToolBar::GetButtons(int Index) const {
    int n = 0;
    for (TControl* c : controls)
        if (auto* b = dynamic_cast<TToolButton*>(c))
            if (n++ == Index) return b;
    return nullptr;
}

void TToolBar::SetFlat(bool Value) {
    flat = Value;
    Invalidate();
}

void TToolBar::SetShowCaptions(bool Value) {
    showCaptions = Value;
    // With captions shown, the button height grows to fit image, text and 8 pixels; it never
    // shrinks here.
    if (Value && images)
        buttonHeight = std::max(buttonHeight,
                                images->GetHeight() + QFontMetrics(font->ToQFont()).height() + 8);
    ArrangeButtons();
}

void TToolBar::SetButtonWidth(int Value) {
    buttonWidth = Value;
    ArrangeButtons();
}

void TToolBar::SetButtonHeight(int Value) {
    buttonHeight = Value;
    ArrangeButtons();
}

void TToolBar::SetImages(TCustomImageList* Value) {
    if (images) images->RemoveFreeNotification(this);
    images = Value;
    if (Value) Value->FreeNotification(this);
    Invalidate();
}

void TToolBar::SetWrapable(bool Value) {
    wrapable = Value;
    ArrangeButtons();
}

void TToolBar::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove) {
        if (AComponent == images) images = nullptr;
        if (AComponent == disabledImages) disabledImages = nullptr;
        if (AComponent == menu) menu = nullptr;
    }
}

void TToolBar::SetMenu(TMainMenu* Value) {
    // Earlier menu buttons are deleted from the last down, as deleting shifts the indices of later
    // buttons.
    for (int i = ButtonCount() - 1; i >= 0; --i)
        if (GetButtons(i)->GetMenuItem()) delete GetButtons(i);
    menu = Value;
    if (!Value) return;
    Value->FreeNotification(this);
    showCaptions = true;
    // One auto-sized button per top-level item of the menu.
    for (int i = 0; i < Value->GetItems()->GetCount(); ++i) {
        auto* b = new TToolButton(nullptr);
        b->SetParent(this);
        b->SetMenuItem(Value->GetItems()->GetItems(i));
        b->SetAutoSize(true);
    }
    ArrangeButtons();
}

void TToolBar::ArrangeButtons() {
    // The flag stops re-entry, since child SetBounds calls can trigger alignment that calls back
    // here; the loop walks a copy of controls so changes during SetBounds do not disturb it.
    if (arranging) return;
    arranging = true;
    int x = 0, y = 0, rowH = buttonHeight;
    int w = std::max(1, GetClientWidth());
    QFontMetrics fm(font->ToQFont());
    for (TControl* c : std::vector<TControl*>(controls)) {
        if (!c->GetVisible()) continue;
        auto* b = dynamic_cast<TToolButton*>(c);
        // Separators keep their width, menu buttons fit text plus 14, captioned buttons fit text
        // plus 10 but no less than buttonWidth, drop-downs add 12 for the arrow, and other
        // controls keep their width.
        int bw = buttonWidth;
        if (b && (b->GetStyle() == tbsSeparator || b->GetStyle() == tbsDivider))
            bw = b->GetWidth();
        else if (b && b->GetMenuItem())
            bw = fm.horizontalAdvance(StripHotkey(b->GetText())) + 14;
        else if (b && showCaptions)
            bw = std::max(buttonWidth, fm.horizontalAdvance(StripHotkey(b->GetText())) + 10);
        else if (b && b->GetStyle() == tbsDropDown)
            bw = buttonWidth + 12;
        else if (!b)
            bw = c->GetWidth();
        // A control that would overflow starts a new row of buttonHeight, except the first of a
        // row; non-button controls keep their own height.
        if (wrapable && x > 0 && x + bw > w) {
            x = 0;
            y += rowH;
        }
        c->SetBounds(x, y, bw, b ? buttonHeight : c->GetHeight());
        x += bw;
    }
    arranging = false;
    Invalidate();
}

void TToolBar::AlignControls(TControl* AControl, TRect& Rect) {
    TCustomControl::AlignControls(AControl, Rect);
    ArrangeButtons();
}

void TToolBar::Paint() {
    TCanvas* c = GetCanvas();
    c->GetBrush()->SetColor(color);
    c->FillRect(GetClientRect());
}

void TToolBar::Dispatch(TMessage& Message) {
    // Accelerators are answered only when captions are shown and the bar is showing.
    if (Message.Msg == CM_DIALOGCHAR && showCaptions && IsShowing()) {
        for (int i = 0; i < ButtonCount(); ++i) {
            TToolButton* b = GetButtons(i);
            // a menu strip's buttons are the menu's, which answers its letters itself
            if (!b->GetMenuItem() && b->GetVisible() && b->GetEnabled() &&
                IsAccel(WORD(Message.WParam), b->GetCaption())) {
                b->Click();
                Message.Result = 1;
                return;
            }
        }
    }
    TCustomControl::Dispatch(Message);
}

// ---- TDateTimePicker ------------------------------------------------------------------------

TDateTimePicker::TDateTimePicker(TComponent* AOwner) : TWinControl(AOwner) {
    width = 186;
    height = 21;
    SetTabStop(true);
    color = clWindow;
    // Now() carries a time of day, which later date edits keep.
    date = Now();
}

TDateTimePicker::~TDateTimePicker() = default;

QDateEdit* TDateTimePicker::DateEdit() const {
    // Before the window exists there is no editor; setters then only store their value.
    return handle ? qobject_cast<QDateEdit*>(static_cast<QWidget*>(handle)) : nullptr;
}

QWidget* TDateTimePicker::CreateWindowWidget(const TCreateParams&, QWidget* ParentWidget) {
    auto* e = new QDateEdit(ParentWidget);
    e->setCalendarPopup(true);
    e->setMinimumDate(QDate(1, 1, 1));
    return e;
}

void TDateTimePicker::CreateWnd() {
    TWinControl::CreateWnd();
    // Format and date are set before connecting, so the initial setDate fires no OnChange.
    if (QDateEdit* e = DateEdit()) {
        applyFormat();
        showDate();
        QObject::connect(e, &QDateEdit::dateChanged, e, [this](const QDate& d) {
            if (settingDate || !d.isValid()) return;
            TDateTime t;
            if (!TryEncodeDate(d.year(), d.month(), d.day(), t)) return;
            // The time-of-day fraction of the old value is kept: new date plus (old value minus
            // its date part).
            date = t + (date - DateOf(date));
            try {
                // Exceptions from OnChange are handled here rather than escaping through the
                // signal handler.
                if (OnChange) OnChange(this);
            } catch (...) {
                HandleCurrentException(this);
            }
        });
    }
}

void TDateTimePicker::applyFormat() {
    if (QDateEdit* e = DateEdit())
        e->setDisplayFormat(dateFormat == dfLong ? QStringLiteral("d MMMM yyyy")
                                                 : QStringLiteral("dd.MM.yyyy"));
}

void TDateTimePicker::showDate() {
    QDateEdit* e = DateEdit();
    if (!e) return;
    int y = 0, m = 0, d = 0;
    DecodeDate(date, y, m, d);
    // A counter, so nested updates stay guarded; while it is non-zero the dateChanged handler
    // ignores the widget's echo and fires no OnChange.
    ++settingDate;
    e->setDate(QDate(y, m, d));
    --settingDate;
}

void TDateTimePicker::SetDate(TDateTime Value) {
    date = Value;
    showDate();
}

void TDateTimePicker::SetDateFormat(TDTDateFormat Value) {
    dateFormat = Value;
    applyFormat();
}
