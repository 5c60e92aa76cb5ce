// Panels, images, radio groups, bit and speed buttons, splitter, scroll box, and the common
// controls: page control, status bar, up-down and tool bar.
#include "Buttons.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Grids.h"
#include "StdTestSupport.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <memory>

namespace {

using ExtCtrlsTest = FormTest;

// The radio group makes one button per item of its list, and this test follows ItemIndex and the
// checked buttons as the user and the code change the choice, while the counter shows when OnClick
// fires.
TEST_F(ExtCtrlsTest, RadioGroupItemsColumnsAndClicks) {
    auto* rg = form->Add<TRadioGroup>(10, 10, 200, 100);
    rg->SetCaption(QStringLiteral("Стать"));
    int clicks = 0;
    rg->OnClick = [&](TObject*) { ++clicks; };
    rg->GetItems()->Add(QStringLiteral("чоловіча"));
    rg->GetItems()->Add(QStringLiteral("жіноча"));
    rg->GetItems()->Add(QStringLiteral("не вказано"));
    ASSERT_EQ(rg->ButtonCount(), 3);
    // A newly filled group has nothing checked, so ItemIndex is -1 even though three buttons
    // exist.
    EXPECT_EQ(rg->GetItemIndex(), -1);
    EXPECT_EQ(rg->GetButtons(1)->GetCaption(), QStringLiteral("жіноча"));

    // the user checks a button: ItemIndex follows and OnClick fires once
    Click(rg->GetButtons(1), 3, 3);
    EXPECT_EQ(rg->GetItemIndex(), 1);
    EXPECT_EQ(clicks, 1);
    // The second click lands on the button that is already checked, so the choice does not change
    // and OnClick stays at one.
    Click(rg->GetButtons(1), 3, 3); // already checked
    EXPECT_EQ(clicks, 1);
    // from code: the buttons follow, and it clicks as the platform's does
    rg->SetItemIndex(2);
    EXPECT_TRUE(rg->GetButtons(2)->GetChecked());
    EXPECT_FALSE(rg->GetButtons(1)->GetChecked());
    EXPECT_EQ(clicks, 2);

    // two columns: the third button starts the second column
    rg->SetColumns(2);
    EXPECT_EQ(rg->GetButtons(2)->GetLeft(),
              rg->GetButtons(0)->GetLeft() +
                  (rg->GetButtons(2)->GetLeft() - rg->GetButtons(0)->GetLeft()));
    // With three items in two columns, buttons 0 and 1 stack in the first column (same left,
    // growing top) and button 2 moves right to begin the second.
    EXPECT_GT(rg->GetButtons(2)->GetLeft(), rg->GetButtons(0)->GetLeft());
    EXPECT_EQ(rg->GetButtons(1)->GetLeft(), rg->GetButtons(0)->GetLeft());
    EXPECT_GT(rg->GetButtons(1)->GetTop(), rg->GetButtons(0)->GetTop());

    // fewer items: fewer buttons, an index past the end is dropped
    rg->GetItems()->Delete(2);
    // Item 2 was the checked one; deleting it removes its button and resets ItemIndex to -1, so no
    // index of 2 is left pointing past a list of two.
    EXPECT_EQ(rg->ButtonCount(), 2);
    EXPECT_EQ(rg->GetItemIndex(), -1);
}

// OnChanging runs while the old page is still active and may refuse; OnChange runs after the
// switch; a change made from code raises neither event.
TEST_F(ExtCtrlsTest, PageControlAsksBeforeChangingAndTellsAfter) {
    auto* pc = form->Add<TPageControl>(10, 10, 300, 200);
    TTabSheet* sheets[3];
    // The ampersand in the first title marks its letter as the tab's accelerator, which the
    // CM_DIALOGCHAR step further down uses.
    const char* titles[] = {"&Загальні", "Адреса", "Освіта"};
    for (int i = 0; i < 3; ++i) {
        sheets[i] = new TTabSheet(form);
        sheets[i]->SetCaption(QString::fromUtf8(titles[i]));
        // Each sheet is owned by the form and joins pc in turn, so sheet i gets tab i and the
        // first sheet joined becomes the active page.
        sheets[i]->SetPageControl(pc);
    }
    auto* e = form->Add<TEdit>(5, 5, 100, 22, sheets[1]);
    EXPECT_EQ(pc->GetPageCount(), 3);
    EXPECT_EQ(pc->GetActivePage(), sheets[0]);
    // Only the active page is visible; the other sheets stay hidden until chosen.
    EXPECT_TRUE(sheets[0]->GetVisible());
    EXPECT_FALSE(sheets[1]->GetVisible());

    std::vector<QString> trail;
    bool allow = true;
    // The handler records the caption of the page that is still active, which shows that it runs
    // before the switch; it hands back the local flag so the test can refuse.
    pc->OnChanging = [&](TObject*, bool& Allow) {
        trail.push_back(QStringLiteral("changing from ") + pc->GetActivePage()->GetCaption());
        Allow = allow;
    };
    pc->OnChange = [&](TObject*) {
        trail.push_back(QStringLiteral("change to ") + pc->GetActivePage()->GetCaption());
    };
    // a click on the second tab
    TRect t = pc->TabRect(1);
    // TabRect gives the tab's rectangle in pc's own coordinates, so a click 3 pixels inside its
    // corner lands on the second tab.
    Click(pc, t.Left + 3, t.Top + 3);
    EXPECT_EQ(pc->GetActivePage(), sheets[1]);
    EXPECT_EQ(trail, (std::vector<QString>{QStringLiteral("changing from &Загальні"),
                                           QStringLiteral("change to Адреса")}));
    // The edit lives on the second sheet and shows only once that sheet is active.
    EXPECT_TRUE(e->IsShowing());
    // refused
    trail.clear();
    allow = false;
    t = pc->TabRect(2);
    Click(pc, t.Left + 3, t.Top + 3);
    EXPECT_EQ(pc->GetActivePage(), sheets[1]);
    // A refused change still calls OnChanging once, but never OnChange, and the active page stays
    // on sheet 1.
    EXPECT_EQ(trail.size(), 1u);
    allow = true;
    // from code: no events
    trail.clear();
    // Changing the page from code hides sheet 1's edit and records nothing in the trail.
    pc->SetActivePageIndex(2);
    EXPECT_EQ(pc->GetActivePage(), sheets[2]);
    EXPECT_FALSE(e->IsShowing());
    EXPECT_TRUE(trail.empty());
    // Ctrl+Tab from a control on a page, and the accelerator of a tab
    pc->SetActivePage(sheets[1]);
    e->SetFocus();
    // Ctrl+Tab sent to the edit on sheet 1, with character 9 as its text, moves to the next page,
    // sheet 2.
    SendKey(e, Qt::Key_Tab, QString(QChar(9)), Qt::ControlModifier);
    EXPECT_EQ(pc->GetActivePage(), sheets[2]);
    // The letter comes as a dialog character; it matches the accelerator of the first tab's
    // caption, so sheet 0 becomes active.
    form->Perform(CM_DIALOGCHAR, 0x0417 /* З */, 0);
    EXPECT_EQ(pc->GetActivePage(), sheets[0]);
    // a hidden tab is skipped; a page that goes away hands over
    sheets[1]->SetTabVisible(false);
    // With sheet 1's tab hidden, the next page after sheet 0 is sheet 2, and its tab index drops
    // to 1 because the hidden tab is not counted.
    EXPECT_EQ(pc->FindNextPage(sheets[0], true, true), sheets[2]);
    EXPECT_EQ(sheets[2]->GetTabIndex(), 1);
    // Deleting the active sheet takes it out of pc; the active page passes to sheet 2, the sheet
    // whose tab is still visible, not to hidden sheet 1.
    delete sheets[0];
    EXPECT_EQ(pc->GetPageCount(), 2);
    EXPECT_EQ(pc->GetActivePage(), sheets[2]);
}

TEST_F(ExtCtrlsTest, AHiddenPagesControlsGetWindowsWhenShownAndTheKeyboardFollowsThePage) {
    // built before the form is shown, as a window built in code is
    std::unique_ptr<TTestForm> f(CreateNewForm<TTestForm>(nullptr));
    auto* pc = f->Add<TPageControl>(10, 10, 300, 200);
    TTabSheet* sheets[2];
    for (TTabSheet*& s : sheets) {
        s = new TTabSheet(f.get());
        s->SetPageControl(pc);
    }
    auto* a = f->Add<TEdit>(5, 5, 100, 22, sheets[0]);
    auto* b = f->Add<TEdit>(5, 5, 100, 22, sheets[1]);
    auto* c = f->Add<TComboBox>(5, 35, 100, 22, sheets[1]);
    c->GetItems()->Add(QStringLiteral("Чоловік"));
    c->GetItems()->Add(QStringLiteral("Жінка"));
    auto* outside = f->Add<TEdit>(10, 220, 100, 22);
    f->Show();
    QApplication::processEvents();
    // After the form is shown, only the controls on the active page have windows; those on sheet 1
    // have none yet.
    EXPECT_TRUE(a->HandleAllocated());
    EXPECT_FALSE(b->HandleAllocated());
    EXPECT_FALSE(c->HandleAllocated());

    // what is set while a control has no window shows when the page does
    b->SetText(QStringLiteral("Мар'яна"));
    // The text and the item index are set while b and c have no windows, so each control must keep
    // them and apply them when its window is made.
    c->SetItemIndex(1);
    a->SetFocus();
    pc->SetActivePage(sheets[1]);
    ASSERT_TRUE(b->HandleAllocated());
    ASSERT_TRUE(c->HandleAllocated());
    // GetHandle gives the Qt widget behind the control, which shows that the values set earlier
    // reached the new windows.
    EXPECT_EQ(static_cast<QLineEdit*>(b->GetHandle())->text(), QStringLiteral("Мар'яна"));
    EXPECT_EQ(static_cast<QComboBox*>(c->GetHandle())->currentText(), QStringLiteral("Жінка"));
    // the keyboard was on the page that went: it goes to the new page's first control
    EXPECT_TRUE(b->Focused());
    pc->SetActivePage(sheets[0]);
    EXPECT_TRUE(a->Focused());
    // elsewhere, it stays
    outside->SetFocus();
    pc->SetActivePage(sheets[1]);
    // The keyboard was outside the page control, so switching pages leaves it where it was.
    EXPECT_TRUE(outside->Focused());
}

TEST_F(ExtCtrlsTest, PanelBevelsAndAlignedChildren) {
    auto* p = form->Add<TPanel>(10, 10, 200, 100);
    p->SetBevelInner(bvLowered);
    p->SetBevelWidth(2);
    p->SetBorderWidth(1);
    auto* inner = new TPanel(form);
    inner->SetParent(p);
    inner->SetAlign(alClient);
    // outer 2 + border 1 + inner 2
    EXPECT_EQ(inner->GetBoundsRect(), (TRect{5, 5, 195, 95}));
    p->SetCaption(QStringLiteral("Підсумок"));
    p->SetAlignment(taLeftJustify);
    // A left-justified caption starts at 7, two pixels inside the 5-pixel frame.
    EXPECT_EQ(p->CaptionRect().Left, 7);
    // the caption is painted in the font colour
    p->GetFont()->SetColor(clBlack);
    // The child is hidden so that it no longer covers the caption; after the repaint, the grab
    // shows the panel's own painting.
    inner->SetVisible(false);
    p->Repaint();
    QImage img = p->GetHandle()->grab().toImage();
    bool dark = false;
    // The band searched, x 7..79 and y 30..69, lies around the panel's vertical middle; any pixel
    // with a gray level below 60 counts as caption ink.
    for (int x = 7; x < 80 && !dark; ++x)
        for (int y = 30; y < 70 && !dark; ++y)
            dark = qGray(img.pixel(x, y)) < 60;
    EXPECT_TRUE(dark);
}

TEST_F(ExtCtrlsTest, ImagePlacementTable) {
    auto* im = new TImage(form);
    im->SetParent(form);
    im->SetBounds(0, 0, 100, 50);
    TBitmap b;
    b.SetSize(40, 40);
    im->GetPicture()->SetGraphic(&b);
    struct Case {
        bool Stretch, Center, Proportional;
        TRect Dest;
    };
    // The 40 by 40 picture is placed in the 100 by 50 control: centred gives (100-40)/2=30 and
    // (50-40)/2=5; proportional stretch scales by the smaller of 100/40 and 50/40, 1.25, to 50 by
    // 50, which centring offsets by (100-50)/2=25.
    const Case cases[] = {
        {false, false, false, {0, 0, 40, 40}}, {false, true, false, {30, 5, 70, 45}},
        {true, false, false, {0, 0, 100, 50}}, {true, false, true, {0, 0, 50, 50}},
        {true, true, true, {25, 0, 75, 50}},   {false, false, true, {0, 0, 40, 40}},
    };
    for (const Case& c : cases) {
        im->SetStretch(c.Stretch);
        im->SetCenter(c.Center);
        im->SetProportional(c.Proportional);
        EXPECT_EQ(im->DestRect(), c.Dest) << c.Stretch << c.Center << c.Proportional;
    }
    // Proportional is still on from the last case, so 200 by 50 shrinks by 100/200=0.5 to 100 by
    // 25 at the top left, even without Stretch.
    b.SetSize(200, 50); // larger than the control: proportional shrinks it
    im->GetPicture()->SetGraphic(&b);
    im->SetStretch(false);
    im->SetCenter(false);
    EXPECT_EQ(im->DestRect(), (TRect{0, 0, 100, 25}));
}

TEST_F(ExtCtrlsTest, BitBtnKindsAndSpeedButtonGroups) {
    struct Case {
        TBitBtnKind Kind;
        const char* Caption;
        TModalResult Result;
        bool Default, Cancel;
    };
    const Case cases[] = {
        {bkOK, "OK", mrOk, true, false},
        {bkCancel, "Скасувати", mrCancel, false, true},
        {bkYes, "&Так", mrYes, true, false},
        {bkNo, "&Ні", mrNo, false, true},
        {bkAbort, "Перервати", mrAbort, false, false},
        {bkRetry, "&Повторити", mrRetry, false, false},
        {bkIgnore, "&Пропустити", mrIgnore, false, false},
        {bkAll, "&Усі", mrAll, false, false},
        {bkHelp, "&Довідка", mrNone, false, false},
        {bkClose, "&Закрити", mrNone, false, false},
    };
    auto* bb = form->Add<TBitBtn>(10, 10, 90, 25);
    // Setting the kind alone gives the caption, the modal result, the Default and Cancel flags and
    // a non-empty glyph, and each row is checked after the previous kind.
    for (const Case& c : cases) {
        bb->SetKind(c.Kind);
        EXPECT_EQ(bb->GetCaption(), QString::fromUtf8(c.Caption));
        EXPECT_EQ(bb->GetModalResult(), c.Result);
        EXPECT_EQ(bb->GetDefault(), c.Default);
        EXPECT_EQ(bb->GetCancel(), c.Cancel);
        EXPECT_FALSE(bb->GetGlyph()->GetEmpty());
    }
    bb->SetKind(bkOK);
    Click(bb, 5, 5);
    // Clicking the OK kind passes its result, mrOk, to the form.
    EXPECT_EQ(form->GetModalResult(), mrOk);
    bb->SetKind(bkClose);
    Click(bb, 5, 5);
    // The Close kind has mrNone, yet its click hides the form; the form is shown again for the
    // steps that follow.
    EXPECT_FALSE(form->GetVisible()); // closed its form
    form->Show();

    TSpeedButton* sb[3];
    int clicks = 0;
    for (int i = 0; i < 3; ++i) {
        sb[i] = new TSpeedButton(form);
        sb[i]->SetParent(form);
        // The buttons sit at x 10, 35 and 60 and are 23 wide, so a click at x 15 hits sb[0] and
        // one at x 40 hits sb[1].
        sb[i]->SetBounds(10 + i * 25, 50, 23, 22);
        sb[i]->SetGroupIndex(1);
        sb[i]->OnClick = [&](TObject*) { ++clicks; };
    }
    Click(form, 15, 55);
    EXPECT_TRUE(sb[0]->GetDown());
    Click(form, 40, 55);
    EXPECT_TRUE(sb[1]->GetDown());
    EXPECT_FALSE(sb[0]->GetDown());
    // Without AllowAllUp, clicking the down button leaves it down, but OnClick still fires, making
    // the third click.
    Click(form, 40, 55); // the last one down stays down
    EXPECT_TRUE(sb[1]->GetDown());
    EXPECT_EQ(clicks, 3);
    // AllowAllUp is set on sb[0], yet the next click releases sb[1], so the setting holds for the
    // whole group.
    sb[0]->SetAllowAllUp(true);
    Click(form, 40, 55);
    EXPECT_FALSE(sb[1]->GetDown());
}

TEST_F(ExtCtrlsTest, SplitterScrollBoxUpDownStatusBar) {
    auto* left = form->Add<TPanel>(0, 0, 100, 100);
    left->SetAlign(alLeft);
    auto* split = new TSplitter(form);
    split->SetParent(form);
    split->SetLeft(100);
    // The splitter at x 100 finds the left-aligned panel, whose right edge it touches.
    EXPECT_EQ(split->FindControl(), left);
    int moved = 0;
    split->OnMoved = [&](TObject*) { ++moved; };
    // The press is one pixel inside the splitter; dragging 40 pixels to the right makes the panel
    // 100+40=140 wide, and OnMoved fires once.
    int sx = split->GetLeft() + 1;
    SendMouse(form, QEvent::MouseButtonPress, sx, 50);
    SendMouse(form, QEvent::MouseMove, sx + 40, 50, Qt::LeftButton);
    SendMouse(form, QEvent::MouseButtonRelease, sx + 40, 50);
    EXPECT_EQ(left->GetWidth(), 140);
    EXPECT_EQ(moved, 1);

    // a control bar puts its children behind grab handles, in rows
    auto* cbar = form->Add<TControlBar>(200, 200, 200, 60);
    auto* band1 = form->Add<TPanel>(0, 0, 80, 20, cbar);
    auto* band2 = form->Add<TPanel>(50, 30, 80, 20, cbar);
    // The first band starts right after its grab handle, GrabWidth past two pixels before the
    // caption rectangle's left.
    EXPECT_EQ(band1->GetLeft(), cbar->CaptionRect().Left - 2 + TControlBar::GrabWidth);
    EXPECT_GT(band2->GetTop(), band1->GetTop()); // a row of its own
    band2->SetTop(0);
    cbar->Realign();
    // Once band2 is moved to top 0 and the bar realigned, it joins band1's row, placed to the
    // right of it.
    EXPECT_EQ(band2->GetTop(), band1->GetTop());
    EXPECT_GT(band2->GetLeft(), band1->GetLeft() + band1->GetWidth());

    auto* box = form->Add<TScrollBox>(200, 10, 100, 80);
    auto* far = form->Add<TPanel>(10, 200, 50, 30, box);
    // The content height is the far panel's top plus its height: 200+30=230.
    EXPECT_EQ(box->ContentSize().cy, 230);
    box->ScrollInView(far);
    // ScrollInView scrolls only far enough to bring the panel's bottom edge to the client's
    // bottom; ScrollTo(0,0) then puts it back at 200.
    EXPECT_EQ(far->GetTop() + far->GetHeight(), box->GetClientHeight());
    box->ScrollTo(0, 0);
    EXPECT_EQ(far->GetTop(), 200);

    auto* e = form->Add<TEdit>(200, 120, 60, 22);
    auto* ud = form->Add<TUpDown>(0, 0, 17, 22);
    ud->SetMin(1);
    ud->SetMax(3);
    ud->SetAssociate(e);
    // The associated edit spans 200..260, so the up-down moves to x 260, against its right edge.
    EXPECT_EQ(ud->GetLeft(), 260);
    ud->SetPosition(2);
    EXPECT_EQ(e->GetText(), QStringLiteral("2"));
    // y 3 lies in the top half of the 22-pixel control, the upper arrow; from 2, two clicks stop
    // at the maximum 3 while wrapping is off.
    Click(ud, 5, 3); // upper arrow
    Click(ud, 5, 3);
    EXPECT_EQ(ud->GetPosition(), 3);
    ud->SetWrap(true);
    // With wrapping on, btNext from the maximum 3 goes round to the minimum 1.
    ud->ClickButton(btNext);
    EXPECT_EQ(e->GetText(), QStringLiteral("1"));
    ud->SetMax(20000);
    ud->SetPosition(12345);
    // The edit shows the position in groups of three digits with a space, 12345 as "12 345".
    EXPECT_EQ(e->GetText(), QStringLiteral("12 345"));

    auto* sbar = new TStatusBar(form);
    sbar->SetParent(form);
    sbar->AddPanel()->Width = 80;
    sbar->AddPanel()->Text = QStringLiteral("Записів: 5");
    // The status bar sits on the bottom edge of the form's client area.
    EXPECT_EQ(sbar->GetTop() + sbar->GetHeight(), form->GetClientHeight());
    // The second panel starts at 82, two pixels past the 80-pixel width of the first.
    EXPECT_EQ(sbar->PanelRect(1).Left, 82);
    // the last panel takes the rest, up to the size grip
    EXPECT_EQ(sbar->PanelRect(1).Right, sbar->GetClientWidth() - sbar->GripRect().Width());
}

TEST_F(ExtCtrlsTest, StatusBarDrawsItsSizeGripAndDraggingItSizesTheForm) {
    auto* sbar = new TStatusBar(form);
    sbar->SetParent(form);
    sbar->AddPanel()->Text = QStringLiteral("Готово");
    QApplication::processEvents();
    // the grip's ridges: light and dark diagonal lines in the bottom-right corner
    auto ridges = [sbar] {
        sbar->Repaint();
        QImage img = sbar->GetHandle()->grab().toImage();
        int light = 0, dark = 0;
        const TRect c = sbar->GetClientRect();
        for (int d = 1; d < 12; ++d) {
            QPoint p = WidgetPoint(sbar, c.Right - 1 - d / 2, c.Bottom - 1 - (d - d / 2));
            light += img.pixelColor(p) == ColorToQColor(clBtnHighlight);
            dark += img.pixelColor(p) == ColorToQColor(clBtnShadow);
        }
        return std::pair{light, dark};
    };
    struct Row {
        const char* What;
        TFormBorderStyle Border;
        bool Grip;
        bool Shown;
    } rows[] = {
        {"a sizeable form", bsSizeable, true, true},
        {"SizeGrip off", bsSizeable, false, false},
        {"a dialog cannot be sized", bsDialog, true, false},
    };
    // The grip shows only on a sizeable form with SizeGrip on; a dialog gets a zero-width GripRect
    // and no ridges, even with SizeGrip on.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.What);
        form->SetBorderStyle(r.Border);
        sbar->SetSizeGrip(r.Grip);
        QApplication::processEvents();
        EXPECT_EQ(sbar->GripRect().Width() > 0, r.Shown);
        auto [light, dark] = ridges();
        EXPECT_EQ(light > 0 && dark > light, r.Shown);
    }
    form->SetBorderStyle(bsSizeable);
    sbar->SetSizeGrip(true);
    QApplication::processEvents();
    const TRect g = sbar->GripRect();
    const int w = form->GetWidth(), h = form->GetHeight();
    // The press is 8 pixels inside the grip; dragging by 30 and 20 grows the form by exactly that
    // much.
    SendMouse(sbar, QEvent::MouseButtonPress, g.Left + 8, g.Top + 8);
    SendMouse(sbar, QEvent::MouseMove, g.Left + 38, g.Top + 28, Qt::NoButton);
    SendMouse(sbar, QEvent::MouseButtonRelease, g.Left + 38, g.Top + 28);
    EXPECT_EQ(form->GetWidth(), w + 30);
    EXPECT_EQ(form->GetHeight(), h + 20);
}

TEST_F(ExtCtrlsTest, ToolBarLaysOutButtonsAndShowsAMenuStrip) {
    auto* bar = new TToolBar(form);
    bar->SetParent(form);
    bar->SetButtonWidth(30);
    TToolButton* b[4];
    for (int i = 0; i < 4; ++i) {
        b[i] = new TToolButton(form);
        b[i]->SetParent(bar);
    }
    b[1]->SetStyle(tbsSeparator);
    bar->ArrangeButtons();
    EXPECT_EQ(b[0]->GetLeft(), 0);
    EXPECT_EQ(b[1]->GetLeft(), 30);
    // The separator takes 8 pixels, from 30 to 38, so the third button starts at 38 and keeps the
    // button width of 30.
    EXPECT_EQ(b[2]->GetLeft(), 38);
    EXPECT_EQ(b[2]->GetWidth(), 30);
    EXPECT_EQ(bar->GetTop(), 0);
    // The tool bar sits at the top and spans the form's whole client width.
    EXPECT_EQ(bar->GetWidth(), form->GetClientWidth());
    // checkable grouped buttons
    b[2]->SetStyle(tbsCheck);
    b[3]->SetStyle(tbsCheck);
    b[2]->SetGrouped(true);
    b[3]->SetGrouped(true);
    Click(bar, b[2]->GetLeft() + 3, 3);
    // Grouped check buttons act as one choice: clicking b[3] releases b[2].
    Click(bar, b[3]->GetLeft() + 3, 3);
    EXPECT_FALSE(b[2]->GetDown());
    EXPECT_TRUE(b[3]->GetDown());

    // a menu strip: one button per top item; a click drops the item's sub-menu
    auto* menu = new TMainMenu(form);
    auto* file = NewItem(form, QStringLiteral("&Файл"), 0, nullptr);
    int opened = 0;
    file->Add(NewItem(form, QStringLiteral("&Відкрити"), 0, [&](TObject*) { ++opened; }));
    menu->GetItems()->Add(file);
    auto* strip = new TToolBar(form);
    strip->SetParent(form);
    strip->SetMenu(menu);
    ASSERT_EQ(strip->ButtonCount(), 1);
    EXPECT_EQ(strip->GetButtons(0)->GetCaption(), QStringLiteral("&Файл"));
    TPopupRunner prev =
        SetPopupRunner([](TPopupMenu* M, TPoint) { return M->GetItems()->GetItems(0); });
    Click(strip, 5, 5);
    SetPopupRunner(prev);
    EXPECT_EQ(opened, 1);
    // While the popup ran, the sub-menu's items were lent to it; afterwards they are back in their
    // own menu.
    EXPECT_EQ(file->GetCount(), 1); // the items went back to their menu
}

// A tool bar with captions answers their underlined letters, with Alt or where the control that
// has the keyboard takes no letters; a disabled button does not, and a menu strip's buttons
// are left to their menu.
TEST_F(ExtCtrlsTest, ToolBarButtonsAnswerTheirUnderlinedLetters) {
    auto* bar = new TToolBar(form);
    bar->SetParent(form);
    bar->SetShowCaptions(true);
    bar->SetButtonWidth(80);
    int made = 0, saved = 0;
    auto* make = new TToolButton(form);
    make->SetParent(bar);
    make->SetCaption(QStringLiteral("&Створити"));
    make->OnClick = [&](TObject*) { ++made; };
    auto* save = new TToolButton(form);
    save->SetParent(bar);
    save->SetCaption(QStringLiteral("З&берегти"));
    save->OnClick = [&](TObject*) { ++saved; };
    auto* grid = new TStringGrid(form);
    grid->SetParent(form);
    grid->SetBounds(10, 40, 200, 100);
    grid->SetFocus();
    // The grid has the keyboard and the key's text is the plain letter, with no Alt, yet the
    // button whose caption underlines С still fires.
    SendKey(grid, 0x421 /* С */, QStringLiteral("с"));
    EXPECT_EQ(made, 1);
    // Alt and the letter come to the form as the letter of a dialog
    form->Perform(CM_DIALOGCHAR, 0x0431 /* б */, 0);
    EXPECT_EQ(saved, 1);
    save->SetEnabled(false);
    // The disabled button ignores its letter, so the count stays at one.
    form->Perform(CM_DIALOGCHAR, 0x0431, 0);
    EXPECT_EQ(saved, 1);
}

} // namespace
