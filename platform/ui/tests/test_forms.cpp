// Forms: modal loop, MDI frame and children, closing, exceptions from handlers, the
// application's idle work and timers, layout of aligned and anchored controls.
#include "StdCtrls.h"
#include "UiTestSupport.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace {

// A form whose click target is a probe; built in code.
class TClickForm : public TForm {
    KADRION_CLASS(TClickForm)
    explicit TClickForm(TComponent* AOwner) : TForm(AOwner) {
        BeginLoading();
        SetBounds(0, 0, 200, 100);
        Button = new TProbe(this);
        Button->SetBounds(10, 10, 80, 24);
        Button->SetParent(this);
        EndLoading();
    }
    TProbe* Button;
};

// Each case throws from the probe's OnClick on a shown form. The application turns the exception
// into one OK box with a stop icon and the program's caption, and adds a final period when the
// message lacks one. Abort produces no box at all, and after every case the mouse capture is
// released.
TEST(ExceptionsTest, AnExceptionFromAClickHandlerIsShownAndTheProgramGoesOn) {
    // Records message boxes instead of showing them. Script.Asked gets one entry per box, and
    // Last() returns the newest.
    ScriptedDialogs dialogs;
    auto* form = CreateNewForm<TClickForm>(nullptr);
    form->Show();
    struct Case {
        std::function<void()> Throw;
        int Shown;    // message boxes expected
        QString Text; // the text shown
    };
    // The first two cases pin the period rule: "Помилка збереження" gains a period, while "Такий
    // номер вже існує." already ends in one and stays as it is. The same rule applies to
    // EConvertError and std::runtime_error messages.
    const std::vector<Case> cases = {
        {[] { throw Exception(QStringLiteral("Помилка збереження")); }, 1,
         QStringLiteral("Помилка збереження.")},
        {[] { throw Exception(QStringLiteral("Такий номер вже існує.")); }, 1,
         QStringLiteral("Такий номер вже існує.")},
        {[] { throw EConvertError(QStringLiteral("'x' is not a valid integer value")); }, 1,
         QStringLiteral("'x' is not a valid integer value.")},
        {[] { throw std::runtime_error("disk full"); }, 1, QStringLiteral("disk full.")},
        {[] { Abort(); }, 0, QString()},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the size checked below counts only the boxes from this click.
        dialogs.Script.Asked.clear();
        // Captures c by reference; this holds because the assertions right after Click expect the
        // handler to have run already, inside that call.
        form->Button->OnClick = [&c](TObject*) { c.Throw(); };
        Click(form->Button, 5, 5);
        // ASSERT rather than EXPECT: with a wrong count the test stops before Last() is read from
        // a record list that may be empty.
        ASSERT_EQ(int(dialogs.Script.Asked.size()), c.Shown) << c.Text.toStdString();
        if (c.Shown) {
            const auto& asked = dialogs.Script.Last();
            EXPECT_EQ(asked.Text, c.Text);
            EXPECT_EQ(asked.Caption, QStringLiteral("Кадри"));
            // Only the icon bits of Flags are compared, so other bits in Flags do not affect the
            // check.
            EXPECT_EQ(asked.Flags & MB_ICONMASK, MB_ICONSTOP);
            EXPECT_EQ(asked.Buttons, (std::vector<TMsgDlgBtn>{mbOK}));
        }
        // the program goes on: the next click works and the capture was let go
        EXPECT_EQ(GetCapture(), nullptr);
    }
    // After all five cases the same form still dispatches a plain click exactly once. This shows
    // the thrown exceptions left nothing behind that blocks later input.
    int clicks = 0;
    form->Button->OnClick = [&](TObject*) { ++clicks; };
    Click(form->Button, 5, 5);
    EXPECT_EQ(clicks, 1);
    // The form was created with a null owner, so the test deletes it itself.
    delete form;
}

// With OnException set, the handler receives the exception and no box is recorded. The message
// arrives unchanged, without the period the default box would add.
TEST(ExceptionsTest, OnExceptionReplacesTheMessageBox) {
    ScriptedDialogs dialogs;
    QString seen;
    Application->OnException = [&](TObject*, const Exception& E) { seen = E.Message; };
    auto* form = CreateNewForm<TClickForm>(nullptr);
    form->Show();
    form->Button->OnClick = [](TObject*) { throw Exception(QStringLiteral("boom")); };
    Click(form->Button, 5, 5);
    // Reset right after the click, before any assertion, because the global handler captures this
    // test's local seen by reference.
    Application->OnException = nullptr;
    EXPECT_EQ(seen, QStringLiteral("boom"));
    EXPECT_TRUE(dialogs.Script.Asked.empty());
    delete form;
}

// A dialog closed from inside its own modal loop.
class TDialogForm : public TForm {
    KADRION_CLASS(TDialogForm)
    explicit TDialogForm(TComponent* AOwner) : TForm(AOwner) {
        SetBorderStyle(bsDialog);
        SetPosition(poScreenCenter);
        SetBounds(0, 0, 200, 100);
        // PostMessage queues the answer instead of delivering it at once, so it is handled only
        // when ShowModal's loop pumps messages. WParam carries the modal result to set.
        OnShow = [this](TObject*) { PostMessage(GetHandle(), WM_USER + 10, mrOk, 0); };
    }
    // Intercepts WM_USER + 10 before the base dispatch, counts it in Answers and sets the modal
    // result from WParam. Returning early keeps the base class from ever seeing this message; all
    // other messages fall through to TForm::Dispatch.
    void Dispatch(TMessage& Message) override {
        if (Message.Msg == WM_USER + 10) {
            ++Answers;
            SetModalResult(TModalResult(Message.WParam));
            return;
        }
        TForm::Dispatch(Message);
    }
    int Answers = 0;
};

// The posted mrOk ends ShowModal's loop. Afterwards the form is hidden, fsModal is cleared and
// OnClose has run once.
TEST(ModalTest, ShowModalReturnsTheModalResultSetInsideTheLoop) {
    auto* dlg = CreateNewForm<TDialogForm>(nullptr);
    int closes = 0;
    dlg->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
    EXPECT_EQ(dlg->ShowModal(), mrOk);
    EXPECT_FALSE(dlg->GetVisible());
    EXPECT_FALSE(dlg->GetFormState().Contains(fsModal));
    EXPECT_EQ(closes, 1);
    // centred on the screen when shown
    EXPECT_EQ(dlg->GetLeft(), (Screen->GetWidth() - 200) / 2);
    // a visible form cannot be made modal
    dlg->Show();
    // A form that is already visible cannot enter the modal loop; ShowModal throws
    // EInvalidOperation instead.
    EXPECT_THROW(dlg->ShowModal(), EInvalidOperation);
    delete dlg;
}

// The first answer, mrOk, is refused by OnCloseQuery, and the handler posts a second answer,
// mrRetry. The loop keeps running until the second query allows closing, so ShowModal returns the
// last result set.
TEST(ModalTest, CloseQueryRefusingKeepsTheModalLoopRunning) {
    auto* dlg = CreateNewForm<TDialogForm>(nullptr);
    int asked = 0;
    dlg->OnCloseQuery = [&](TObject*, bool& CanClose) {
        // ++asked > 1 is false on the first query (asked becomes 1) and true on the second (asked
        // becomes 2).
        CanClose = ++asked > 1;
        if (!CanClose) // the user answers again
            PostMessage(dlg->GetHandle(), WM_USER + 10, mrRetry, 0);
    };
    EXPECT_EQ(dlg->ShowModal(), mrRetry);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(dlg->Answers, 2);
    delete dlg;
}

// Time comes from the injected source and moves only through Advance calls. A 500 ms timer
// therefore ticks at 500, 1000 and 1500, and the third tick ends the modal loop with mrCancel.
TEST(ModalTest, ATimerOfTheInjectedSourceEndsTheLoop) {
    ManualTimers timers;
    auto* dlg = CreateNewForm<TForm>(nullptr);
    auto* t = new TTimer(dlg);
    t->SetInterval(500);
    int ticks = 0;
    t->SetOnTimer([&](TObject*) {
        if (++ticks == 3) dlg->SetModalResult(mrCancel);
    });
    // time moves on only when the loop runs (no real waiting)
    dlg->OnShow = [&](TObject*) {
        // Both advances are queued with a zero delay, so they run inside ShowModal's loop. The
        // first, 1499 ms, covers only the ticks at 500 and 1000; the second reaches 1500 for the
        // third tick.
        QTimer::singleShot(0, [&] { timers.Source.Advance(1499); });
        QTimer::singleShot(0, [&] { timers.Source.Advance(1); });
    };
    EXPECT_EQ(dlg->ShowModal(), mrCancel);
    EXPECT_EQ(ticks, 3);
    // Disabling the timer removes its entry from the injected source, which leaves ActiveCount at
    // zero.
    t->SetEnabled(false);
    EXPECT_EQ(timers.Source.ActiveCount(), 0);
    delete dlg;
}

// ---- MDI ----

class TFrame : public TForm {
    KADRION_CLASS(TFrame)
    explicit TFrame(TComponent* AOwner) : TForm(AOwner) {
        BeginLoading();
        // fsMDIForm makes this form an MDI frame. A TChild can only be created while such a frame
        // is the application's main form.
        SetFormStyle(fsMDIForm);
        SetBounds(0, 0, 640, 480);
        EndLoading();
    }
};

class TChild : public TForm {
    KADRION_CLASS(TChild)
    explicit TChild(TComponent* AOwner) : TForm(AOwner) {
        BeginLoading();
        // Setting fsMDIChild throws EInvalidOperation unless the main form is an MDI frame, as
        // AChildNeedsAnMdiMainForm checks.
        SetFormStyle(fsMDIChild);
        SetBounds(0, 0, 200, 150);
        Edit = new TProbe(this);
        Edit->SetBounds(5, 5, 50, 20);
        Edit->SetParent(this);
        EndLoading();
    }
    TProbe* Edit;
};

class MdiTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = CreateNewForm<TFrame>(nullptr);
        // The frame must be the main form before any TChild is constructed.
        Application->SetMainForm(frame);
        frame->Show();
    }
    void TearDown() override {
        Application->SetMainForm(nullptr);
        delete frame;
        // Runs queued work, such as a child released with caFree, before the next test starts.
        QApplication::processEvents();
    }
    TFrame* frame = nullptr;
};

// Children are listed with the most recently active first. b, created last, is index 0 until
// a->SetFocus moves a to the front. With two children, index 2 throws EListError.
TEST_F(MdiTest, TheFrameHoldsItsChildrenInActivationOrder) {
    auto* a = CreateNewForm<TChild>(frame);
    a->SetCaption(QStringLiteral("A"));
    auto* b = CreateNewForm<TChild>(frame);
    b->SetCaption(QStringLiteral("B"));
    ASSERT_NE(frame->GetMDIArea(), nullptr);
    EXPECT_EQ(frame->GetMDIArea()->subWindowList().size(), 2);
    EXPECT_EQ(frame->GetMDIChildCount(), 2);
    EXPECT_EQ(frame->GetMDIChildren(0), b); // the newest is active, so first
    EXPECT_EQ(frame->GetMDIChildren(1), a);
    EXPECT_EQ(frame->GetActiveMDIChild(), b);
    EXPECT_TRUE(a->GetVisible()); // MDI children show on creation
    EXPECT_THROW(frame->GetMDIChildren(2), EListError);

    a->SetFocus();
    EXPECT_EQ(frame->GetActiveMDIChild(), a);
    EXPECT_EQ(frame->GetMDIChildren(0), a);

    // Tile only has to give the two children different rectangles for this check to pass.
    frame->Tile();
    EXPECT_NE(a->GetBoundsRect(), b->GetBoundsRect());

    // a child's bounds are those of its frame window inside the MDI client
    a->SetBounds(7, 9, 200, 150);
    // The sub-window is found through the widget it wraps, because the child's handle is that
    // inner widget, not the sub-window.
    QMdiSubWindow* sa = nullptr;
    for (QMdiSubWindow* s : frame->GetMDIArea()->subWindowList())
        if (s->widget() == a->GetHandle()) sa = s;
    ASSERT_NE(sa, nullptr);
    EXPECT_EQ(sa->pos(), QPoint(7, 9));
    EXPECT_EQ(a->GetHandle()->size(), QSize(200, 150));
}

// A maximized child that starts with the keyboard in a control drawn here, placed after a
// native edit.
class TDrawnFirstChild : public TForm {
    KADRION_CLASS(TDrawnFirstChild)
    explicit TDrawnFirstChild(TComponent* AOwner) : TForm(AOwner) {
        BeginLoading();
        SetFormStyle(fsMDIChild);
        SetWindowState(wsMaximized);
        Edit = new TEdit(this);
        Edit->SetBounds(5, 5, 80, 21);
        Edit->SetParent(this);
        Drawn = new TProbe(this);
        Drawn->SetBounds(5, 40, 80, 21);
        Drawn->SetParent(this);
        // Chooses the drawn probe over the edit that was parented first. The test below can then
        // tell whether showing the maximized child kept this choice.
        SetActiveControl(Drawn);
        EndLoading();
    }
    TEdit* Edit;
    TProbe* Drawn;
};

// With the frame active, showing the maximized child must leave the keyboard on Drawn. The form,
// the screen and the control itself must all agree on this, rather than Qt moving focus to the
// native edit.
TEST_F(MdiTest, AChildShownMaximizedKeepsTheControlItChoseFocused) {
    // the frame active, as on a desktop: Qt then gives the showing child's widgets the focus
    QApplication::setActiveWindow(frame->GetHandle());
    ASSERT_TRUE(frame->GetHandle()->isActiveWindow());
    auto* c = CreateNewForm<TDrawnFirstChild>(frame);
    // Lets the show and activation events be delivered before the checks run.
    QApplication::processEvents();
    EXPECT_EQ(c->GetActiveControl(), c->Drawn);
    EXPECT_EQ(Screen->GetActiveControl(), c->Drawn);
    EXPECT_TRUE(c->Drawn->Focused());
}

// A refusing OnCloseQuery stops Close before OnClose runs. Once closing is allowed, OnClose sees
// the MDI default caMinimize and changes it to caFree. The child leaves the frame only after
// queued messages are processed.
TEST_F(MdiTest, ClosingAChildWhoseCloseQueryRefusesKeepsItOpen) {
    auto* a = CreateNewForm<TChild>(frame);
    auto* b = CreateNewForm<TChild>(frame);
    bool allow = false;
    int closeEvents = 0;
    b->OnCloseQuery = [&](TObject*, bool& CanClose) { CanClose = allow; };
    b->OnClose = [&](TObject*, TCloseAction& Action) {
        ++closeEvents;
        EXPECT_EQ(Action, caMinimize); // an MDI child minimises by default
        Action = caFree;
    };
    b->Close();
    EXPECT_EQ(closeEvents, 0);
    EXPECT_EQ(frame->GetMDIChildCount(), 2);
    EXPECT_TRUE(b->GetVisible());

    // the frame's own close asks its children first
    EXPECT_FALSE(frame->CloseQuery());

    allow = true;
    b->Close();
    EXPECT_EQ(closeEvents, 1);
    Application->ProcessMessages(); // the release happens from the queue
    EXPECT_EQ(frame->GetMDIChildCount(), 1);
    EXPECT_EQ(frame->GetMDIChildren(0), a);
    EXPECT_EQ(frame->GetMDIArea()->subWindowList().size(), 1);
}

// Without an MDI main form, making a form an MDI child throws.
TEST(MdiErrorsTest, AChildNeedsAnMdiMainForm) {
    TCustomForm* saved = Application->GetMainForm();
    Application->SetMainForm(nullptr);
    auto* f = CreateNewForm<TForm>(nullptr);
    EXPECT_THROW(f->SetFormStyle(fsMDIChild), EInvalidOperation);
    delete f;
    // Restores the main form that was in place before this test.
    Application->SetMainForm(saved);
}

// ---- the application ----

TEST(ApplicationTest, CreateFormMakesTheFirstFormTheMainFormAndRunsOnCreate) {
    // Records the main form seen during construction. The expected nullptr shows that CreateForm
    // assigns the main form only after the constructor returns.
    struct TMain : public TForm {
        explicit TMain(TComponent* O) : TForm(O) {
            SelfSeen = Application->GetMainForm();
            OnCreate = [this](TObject*) { ++Created; };
        }
        TCustomForm* SelfSeen = nullptr;
        int Created = 0;
    };
    TCustomForm* saved = Application->GetMainForm();
    Application->SetMainForm(nullptr);
    TMain* main = nullptr;
    // CreateForm takes the pointer by reference, fills it with the new form and runs OnCreate.
    // Because no main form is set, the new form becomes the main form.
    Application->CreateForm(main);
    EXPECT_EQ(Application->GetMainForm(), main);
    EXPECT_EQ(main->Created, 1);
    EXPECT_EQ(main->SelfSeen, nullptr); // it becomes the main form after its creation
    TMain* second = nullptr;
    // A second CreateForm leaves the main form unchanged and gives the new form Application as its
    // owner.
    Application->CreateForm(second);
    EXPECT_EQ(Application->GetMainForm(), main);
    EXPECT_EQ(second->GetOwner(), static_cast<TComponent*>(Application));
    delete second;
    delete main;
    // Deleting the main form resets Application's main form to null.
    EXPECT_EQ(Application->GetMainForm(), nullptr);
    Application->SetMainForm(saved);
}

// DoIdle calls OnIdle with Done already true. The exception from the second call is shown like one
// from a click handler: one box whose text gains a period.
TEST(ApplicationTest, OnIdleRunsWhenAskedAndItsExceptionsAreHandled) {
    ScriptedDialogs dialogs;
    int idles = 0;
    Application->OnIdle = [&](TObject*, bool& Done) {
        ++idles;
        EXPECT_TRUE(Done);
        if (idles == 2) throw Exception(QStringLiteral("idle failed"));
    };
    Application->DoIdle();
    Application->DoIdle();
    // Cleared before the assertions, because the handler captures this test's local idles by
    // reference.
    Application->OnIdle = nullptr;
    EXPECT_EQ(idles, 2);
    ASSERT_EQ(dialogs.Script.Asked.size(), 1u);
    EXPECT_EQ(dialogs.Script.Last().Text, QStringLiteral("idle failed."));
}

// Release defers destruction: OnDestroy does not run during the call, only during the next
// ProcessMessages.
TEST(ApplicationTest, ReleasedFormIsDeletedFromTheQueue) {
    auto* f = CreateNewForm<TForm>(nullptr);
    bool destroyed = false;
    f->OnDestroy = [&](TObject*) { destroyed = true; };
    f->Show();
    f->Release();
    EXPECT_FALSE(destroyed);
    Application->ProcessMessages();
    EXPECT_TRUE(destroyed);
}

// The crHourGlass slot maps to Qt's wait cursor, and slot 1 can be replaced. A non-default screen
// cursor installs an application override cursor; crDefault removes it.
TEST(ScreenTest, CursorsAndFormsList) {
    EXPECT_EQ(Screen->GetCursors(crHourGlass).shape(), Qt::WaitCursor);
    Screen->SetCursors(1, QCursor(Qt::SplitHCursor));
    EXPECT_EQ(Screen->GetCursors(1).shape(), Qt::SplitHCursor);
    Screen->SetCursor(crHourGlass);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen->SetCursor(crDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_GT(Screen->GetWidth(), 0);
    EXPECT_GT(Screen->GetPixelsPerInch(), 0);

    // Screen counts every form from its creation to its deletion, even one that is unowned and
    // never shown.
    int before = Screen->GetFormCount();
    auto* f = CreateNewForm<TForm>(nullptr);
    EXPECT_EQ(Screen->GetFormCount(), before + 1);
    delete f;
    EXPECT_EQ(Screen->GetFormCount(), before);
}

// ---- layout ----

TEST(LayoutTest, AlignedAnchoredAndConstrainedChildren) {
    auto* f = CreateNewForm<TForm>(nullptr);
    f->SetBounds(0, 0, 300, 200);
    // Bounds are set before Align and parenting. For top and bottom probes the alignment keeps
    // only the height, and for left probes only the width.
    auto make = [f](TAlign A, int W, int H) {
        auto* c = new TProbe(f);
        c->SetBounds(0, 0, W, H);
        c->SetAlign(A);
        c->SetParent(f);
        return c;
    };
    TProbe* top = make(alTop, 10, 30);
    TProbe* bottom = make(alBottom, 10, 20);
    TProbe* left = make(alLeft, 50, 10);
    TProbe* client = make(alClient, 10, 10);
    // On the 300×200 form, top takes rows 0..30 and bottom takes 180..200. Left takes a 50-pixel
    // strip between them, and client fills the rest: 50..300 by 30..180.
    EXPECT_EQ(top->GetBoundsRect(), (TRect{0, 0, 300, 30}));
    EXPECT_EQ(bottom->GetBoundsRect(), (TRect{0, 180, 300, 200}));
    EXPECT_EQ(left->GetBoundsRect(), (TRect{0, 30, 50, 180}));
    EXPECT_EQ(client->GetBoundsRect(), (TRect{50, 30, 300, 180}));

    auto* anchored = new TProbe(f);
    anchored->SetParent(f);
    anchored->SetBounds(250, 100, 40, 20);
    // Anchored right and bottom, the probe keeps its gaps to those edges: 300−290 = 10 on the
    // right and 200−120 = 80 at the bottom. At 400×260 that gives a right of 390 and a bottom of
    // 180.
    anchored->SetAnchors(TAnchors{akRight, akBottom});
    auto* stretched = new TProbe(f);
    stretched->SetParent(f);
    stretched->SetBounds(10, 100, 100, 20);
    // Anchored left and right, the probe keeps both side gaps, so its width grows with the form:
    // 10..110 becomes 10..210.
    stretched->SetAnchors(TAnchors{akLeft, akTop, akRight});

    f->SetBounds(0, 0, 400, 260); // 100 wider, 60 higher
    // The bottom strip moves to 240..260, so the client area now ends at x 400 and y 240.
    EXPECT_EQ(client->GetBoundsRect(), (TRect{50, 30, 400, 240}));
    EXPECT_EQ(anchored->GetBoundsRect(), (TRect{350, 160, 390, 180}));
    EXPECT_EQ(stretched->GetBoundsRect(), (TRect{10, 100, 210, 120}));

    // A maximum width of 30 shrinks the left probe, and the client area then starts at 30. Hiding
    // the probe gives its strip back, so the client area starts at 0.
    left->GetConstraints()->SetMaxWidth(30);
    EXPECT_EQ(left->GetWidth(), 30);
    EXPECT_EQ(client->GetLeft(), 30);
    left->SetVisible(false);
    EXPECT_EQ(client->GetLeft(), 0);
    delete f;
}

} // namespace

namespace {

// The trail shows A activated on show, deactivated when B is shown, and activated again when its
// button is focused. Hiding B, which is then inactive, adds no entry.
TEST(ActivationTest, OnActivateAndOnDeactivateFollowEachActivation) {
    std::vector<QString> trail;
    auto make = [&](const QString& name) {
        auto* f = CreateNewForm<TClickForm>(nullptr);
        f->SetName(name);
        // name is captured by value because make's parameter ends when make returns. trail is
        // captured by reference; it outlives both forms, since they are deleted before the test
        // ends.
        f->OnActivate = [&trail, name](TObject*) { trail.push_back(QStringLiteral("+") + name); };
        f->OnDeactivate = [&trail, name](TObject*) { trail.push_back(QStringLiteral("-") + name); };
        return f;
    };
    TClickForm* a = make(QStringLiteral("A"));
    TClickForm* b = make(QStringLiteral("B"));
    a->Show();
    b->Show();
    EXPECT_EQ(Screen->GetActiveForm(), b);
    EXPECT_EQ(b->GetActiveControl(), b->Button); // the first tab stop takes the focus
    a->Button->SetFocus();                       // back to A
    EXPECT_EQ(Screen->GetActiveForm(), a);
    // Screen's form list puts the active form first.
    EXPECT_EQ(Screen->GetForms(0), a);
    b->Hide(); // hiding an inactive form changes nothing
    EXPECT_EQ(trail, (std::vector<QString>{QStringLiteral("+A"), QStringLiteral("-A"),
                                           QStringLiteral("+B"), QStringLiteral("-B"),
                                           QStringLiteral("+A")}));
    delete b;
    delete a;
}

} // namespace

namespace {

// CreateForm also builds data modules and runs their OnCreate, and Screen counts them. FreeObject
// fires OnDestroy while the owned Timer1 can still be found by name, then drops the module from
// the count.
TEST(DataModuleTest, CreatedThroughTheApplicationAndDestroyedWithItsComponentsLast) {
    struct TDM : public TDataModule {
        explicit TDM(TComponent* O) : TDataModule(O) {
            Timer = new TTimer(this);
            Timer->SetName(QStringLiteral("Timer1"));
            OnCreate = [this](TObject*) { ++Created; };
        }
        TTimer* Timer;
        int Created = 0;
    };
    int before = Screen->GetDataModuleCount();
    TDM* dm = nullptr;
    Application->CreateForm(dm);
    EXPECT_EQ(dm->Created, 1);
    EXPECT_EQ(Screen->GetDataModuleCount(), before + 1);
    QString seen;
    // S is the module itself, cast so FindComponent can be called on it. The handler records
    // whether the owned timer still exists when OnDestroy runs.
    dm->OnDestroy = [&](TObject* S) {
        seen = static_cast<TComponent*>(S)->FindComponent(QStringLiteral("Timer1"))
                   ? QStringLiteral("timer still there")
                   : QStringLiteral("timer gone");
    };
    FreeObject(dm);
    EXPECT_EQ(seen, QStringLiteral("timer still there"));
    EXPECT_EQ(Screen->GetDataModuleCount(), before);
}

} // namespace
