// Form placement's size rules on the X server, where the window manager sizes windows: a form
// that keeps its size is not resized from outside and shows no maximize button; one with a
// greatest size is kept to it.
#include "Placemnt.h"
#include "StdTestSupport.h"
#include "X11Test.h"

namespace {

class PlacementOnX11 : public X11Test {
protected:
    // A shown and active form, its placement prepared inside the loading bracket.
    TTestForm* shownForm(const std::function<void(TFormPlacement*)>& Prepare) {
        auto* f = CreateNewForm<TTestForm>(nullptr);
        f->BeginLoading();
        f->SetCaption(QStringLiteral("Розмір картки"));
        f->SetBounds(60, 60, 400, 300);
        auto* p = new TFormPlacement(f);
        p->SetActive(false);
        Prepare(p);
        f->EndLoading();
        f->Show();
        EXPECT_TRUE(X11::WaitActive(f->GetHandle()));
        return f;
    }
    // Asks for another size from outside, as another program or the user's window manager
    // would, and waits until the window manager has dealt with it (and whatever became of the
    // size has reached the form, or nothing did, for a form that keeps its size).
    static void resizeFromOutside(TForm* F, int Width, int Height) {
        ASSERT_TRUE(
            X11::XDoTool({QStringLiteral("windowsize"), QString::number(F->GetHandle()->winId()),
                          QString::number(Width), QString::number(Height)}));
        ASSERT_TRUE(X11::SyncWindowManager());
    }
};

TEST_F(PlacementOnX11, AFormThatKeepsItsSizeStaysAsItIs) {
    TTestForm* f = shownForm([](TFormPlacement* p) { p->SetPreventResize(true); });
    X11::Flush();
    X11::Screenshot(QStringLiteral("placement-fixed"));
    // the window tells the window manager the one size it takes and offers no maximizing
    EXPECT_FALSE(f->GetHandle()->windowFlags() & Qt::WindowMaximizeButtonHint);
    resizeFromOutside(f, 700, 500);
    EXPECT_EQ(f->GetHandle()->size(), QSize(400, 300));
    EXPECT_EQ(f->GetWidth(), 400);
    delete f;
}

TEST_F(PlacementOnX11, AGreatestSizeHoldsAgainstAResizeFromOutside) {
    TTestForm* f = shownForm([](TFormPlacement* p) {
        p->GetMinMaxInfo()->SetMaxTrackWidth(500);
        p->GetMinMaxInfo()->SetMinTrackHeight(250);
    });
    resizeFromOutside(f, 800, 100);
    EXPECT_EQ(f->GetHandle()->size(), QSize(500, 250));
    X11::Flush();
    X11::Screenshot(QStringLiteral("placement-limited"));
    delete f;
}

} // namespace
