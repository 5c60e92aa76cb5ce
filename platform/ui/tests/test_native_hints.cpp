// A native Qt control as a window handle, mouse enter/leave, hints and the caret.
#include "Menus.h"
#include "UiTestSupport.h"

#include <QLineEdit>

namespace {

// An edit whose window is a QLineEdit, as the standard edits will be.
class TNativeEdit : public TWinControl {
    KADRION_CLASS(TNativeEdit)
    explicit TNativeEdit(TComponent* AOwner) : TWinControl(AOwner) { SetTabStop(true); }
    // The QLineEdit starts with the cached text field, which SetTextBuf keeps, so text given
    // before the window exists shows up when it is created.
    QWidget* CreateWindowWidget(const TCreateParams& Params, QWidget* ParentWidget) override {
        auto* e = new QLineEdit(ParentWidget);
        e->setText(text);
        return e;
    }
    // Once a handle exists, the live widget is the source of truth, so text typed into the
    // QLineEdit is read back from there; without a handle the cached copy answers.
    QString GetTextBuf() override {
        return HandleAllocated() ? static_cast<QLineEdit*>(GetHandle())->text() : text;
    }
    void SetTextBuf(const QString& Value) override {
        text = Value;
        if (HandleAllocated()) static_cast<QLineEdit*>(GetHandle())->setText(Value);
    }
    // Each message goes into Log before the inherited handling, so a test can count what reached
    // the control even when the framework then refuses it.
    void WndProc(TMessage& Message) override {
        Log.Add(Message);
        TWinControl::WndProc(Message);
    }
    MessageLog Log;
};

class TEditForm : public TForm {
    KADRION_CLASS(TEditForm)
    explicit TEditForm(TComponent* AOwner) : TForm(AOwner) {
        BeginLoading();
        SetBounds(0, 0, 300, 120);
        Edit = new TNativeEdit(this);
        Edit->SetBounds(10, 10, 150, 22);
        Edit->SetParent(this);
        Left = new TProbe(this);
        Left->SetBounds(10, 50, 50, 30);
        Left->SetParent(this);
        Right = new TGraphicProbe(this);
        Right->SetBounds(100, 50, 50, 30);
        Right->SetParent(this);
        EndLoading();
    }
    TNativeEdit* Edit;
    TProbe* Left;
    TGraphicProbe* Right;
};

// Each test gets a fresh, shown TEditForm with its edit focused, so SendKey goes to the edit;
// TearDown deletes the form and its children.
class NativeTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = CreateNewForm<TEditForm>(nullptr);
        form->Show();
        form->Edit->SetFocus();
    }
    void TearDown() override { delete form; }
    TEditForm* form = nullptr;
};

TEST_F(NativeTest, TheNativeControlTypesWhatTheMessagesLetThrough) {
    TNativeEdit* e = form->Edit;
    e->OnKeyPress = [](TObject*, QChar& Key) {
        if (Key == u'x')
            Key = QChar(0); // refused
        else
            Key = Key.toUpper();
    };
    // Trace: 'ф' is upper-cased to 'Ф', 'x' becomes QChar(0) and is dropped, and '1' passes,
    // giving "Ф1". All three WM_CHAR messages are still logged, because the refusal happens after
    // WndProc records them.
    SendKey(e, 0x0424, QStringLiteral("ф"));
    SendKey(e, Qt::Key_X, QStringLiteral("x"));
    SendKey(e, Qt::Key_1, QStringLiteral("1"));
    EXPECT_EQ(e->GetText(), QStringLiteral("Ф1"));
    EXPECT_EQ(e->Log.Count(WM_CHAR), 3);

    // a key handled by OnKeyDown never reaches the control
    e->OnKeyDown = [](TObject*, WORD& Key, TShiftState) {
        if (Key == VK_BACK) Key = 0;
    };
    // While OnKeyDown zeroes VK_BACK, Backspace leaves "Ф1". Once the handler is cleared, the same
    // key deletes the '1'.
    SendKey(e, Qt::Key_Backspace, QString(QChar(8)));
    EXPECT_EQ(e->GetText(), QStringLiteral("Ф1"));
    e->OnKeyDown = nullptr;
    SendKey(e, Qt::Key_Backspace, QString(QChar(8)));
    EXPECT_EQ(e->GetText(), QStringLiteral("Ф"));

    // the text survives a new window
    e->RecreateWnd();
    EXPECT_EQ(e->GetText(), QStringLiteral("Ф"));
}

TEST_F(NativeTest, MouseEnterAndLeaveFollowTheControlUnderTheMouse) {
    std::vector<QString> trail;
    form->Left->OnMouseEnter = [&](TObject*) { trail.push_back(QStringLiteral("enter left")); };
    form->Left->OnMouseLeave = [&](TObject*) { trail.push_back(QStringLiteral("leave left")); };
    form->Right->OnMouseEnter = [&](TObject*) { trail.push_back(QStringLiteral("enter right")); };
    form->Right->OnMouseLeave = [&](TObject*) { trail.push_back(QStringLiteral("leave right")); };
    // Two moves inside Left give a single enter. (110,60) from the form lies inside Right's bounds
    // (100..150, 50..80), a windowless control the form must track itself. (250,100) is over
    // neither probe, so Right gets its leave.
    SendMouse(form->Left, QEvent::MouseMove, 5, 5);
    SendMouse(form->Left, QEvent::MouseMove, 6, 5);
    SendMouse(form, QEvent::MouseMove, 110, 60);  // over the windowless control
    SendMouse(form, QEvent::MouseMove, 250, 100); // the form itself
    EXPECT_EQ(trail,
              (std::vector<QString>{QStringLiteral("enter left"), QStringLiteral("leave left"),
                                    QStringLiteral("enter right"), QStringLiteral("leave right")}));
    // Right logs exactly one CM_MOUSEENTER, so the second move inside Left did not resend an enter
    // to Right.
    EXPECT_EQ(form->Right->Log.Count(CM_MOUSEENTER), 1);
}

TEST_F(NativeTest, AHintShowsItsShortPartAfterTheHintPause) {
    ManualTimers timers;
    // The hint splits at '|'. The part before it becomes the hint window caption; the part after
    // it is what Application->GetHint returns in OnHint.
    form->Left->SetHint(QStringLiteral("Прізвище|Прізвище працівника"));
    form->Left->SetShowHint(true);
    QString longHint;
    Application->OnHint = [&](TObject*) { longHint = Application->GetHint(); };
    SendMouse(form->Left, QEvent::MouseMove, 5, 5);
    EXPECT_EQ(longHint, QStringLiteral("Прізвище працівника"));
    Application->OnHint = nullptr;
    auto showing = [] {
        THintWindow* h = Application->GetHintWindow();
        return h && h->HandleAllocated() && h->GetHandle()->isVisible();
    };
    EXPECT_FALSE(showing());
    // ManualTimers lets the test step time by hand: one tick short of GetHintPause, nothing shows;
    // the final tick shows the hint.
    timers.Source.Advance(Application->GetHintPause() - 1);
    EXPECT_FALSE(showing());
    timers.Source.Advance(1); // the pause has passed
    THintWindow* w = Application->GetHintWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetCaption(), QStringLiteral("Прізвище"));
    EXPECT_TRUE(showing());
    EXPECT_GT(w->GetWidth(), 6);
    // a pop-up menu takes the hint away (it would be drawn over the menu)
    TPopupMenu menu(nullptr);
    menu.GetItems()->Add(new TMenuItem(&menu));
    bool hintUnderMenu = true;
    // The runner replaces the popup loop. It records whether the hint is still visible at the
    // moment the menu would open, and returns nullptr, so no item is chosen. The previous runner
    // is put back straight after.
    TPopupRunner previous = SetPopupRunner([&](TPopupMenu*, TPoint) {
        hintUnderMenu = showing();
        return nullptr;
    });
    menu.Popup(20, 20);
    SetPopupRunner(previous);
    EXPECT_FALSE(hintUnderMenu);
    EXPECT_FALSE(showing());
}

TEST_F(NativeTest, TheCaretIsDrawnInvertedOverThePainting) {
    HWND h = form->Left->GetHandle();
    // A 2×10 caret at (4,3) covers x 4..5 and y 3..12. Pixel (5,5) falls inside it and must be the
    // inverse of the red painting, each channel 255 minus red's. Pixel (8,5) falls outside and
    // stays red.
    ASSERT_TRUE(CreateCaret(h, 2, 10));
    SetCaretPos(4, 3);
    // A new caret stays hidden until ShowCaret, and HideCaret restores the painting underneath.
    EXPECT_FALSE(CaretVisible());
    ShowCaret(h);
    EXPECT_TRUE(CaretVisible());
    QImage img = h->grab().toImage();
    QColor red = ColorToQColor(clRed);
    QColor inverted(255 - red.red(), 255 - red.green(), 255 - red.blue());
    EXPECT_EQ(QColor(img.pixel(5, 5)), inverted);
    EXPECT_EQ(QColor(img.pixel(8, 5)), red);
    HideCaret(h);
    img = h->grab().toImage();
    EXPECT_EQ(QColor(img.pixel(5, 5)), red);
    DestroyCaret();
}

} // namespace
