// Views of dialog pages: the wrapped control or non-visual component, the hidden form that
// holds them, and how a dialog page is shown before a build.
#include "FR_Class.h"
#include "FR_Progr.h"

#include "Forms.h"
#include "Graphics.h"
#include "ScopeGuard.h"

using namespace Qt::Literals::StringLiterals;

// Wraps a platform control or non-visual component as a report view, draws it in the designer, and
// shows it on a form when a dialog page runs. A single hidden form, made on first use and placed
// off-screen, parents wrapped controls that are not on a live dialog. Each view registers its
// pointer fields with its own watcher, so a component freed elsewhere leaves a null instead of a
// dangling pointer. frShowDialogPage collects a page's visual controls and moves them onto a new
// modal form. It runs the page script on first activation, and its scope guards return the
// controls to the hidden form and restore the progress window.
TForm* frDialogForm() {
    TfrGlobals& g = frGlobals();
    if (!g.DialogForm) {
        // The form is held by the globals and has no owner component; it is built only on the
        // first call.
        g.DialogForm.reset(new TForm(nullptr));
        g.DialogForm->SetName(u"DialogForm"_s);
        // Placed off-screen at 10x10, so controls parented here have a parent form while staying
        // out of view.
        g.DialogForm->SetBounds(-100, -100, 10, 10);
    }
    return g.DialogForm.get();
}

namespace {

// Clears the watched of the components it watches when they are freed by someone else.
class TComponentWatcher : public TComponent {
public:
    // Created without an owner; the TfrControl that holds it in a unique_ptr deletes it.
    TComponentWatcher() : TComponent(nullptr) {}
    // Records a component and the pointer field that refers to it; FreeNotification makes the
    // component call Notification here when it is destroyed. A null component is ignored, and
    // adding the same pair twice leaves two entries.
    void Add(TComponent* Component, TComponent** Slot) {
        if (!Component) return;
        Component->FreeNotification(this);
        watched.push_back({Component, Slot});
    }

protected:
    // On opRemove, each entry for the freed component nulls its slot only if the slot still points
    // at it, so a slot already reassigned to another component is left alone; entries are blanked
    // rather than erased.
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation != opRemove) return;
        for (auto& [c, slot] : watched)
            if (c == AComponent) {
                if (*slot == c) *slot = nullptr;
                c = nullptr;
            }
    }

private:
    std::vector<std::pair<TComponent*, TComponent**>> watched;
};

} // namespace

// ---- TfrControl -------------------------------------------------------------------------

TfrControl::TfrControl() : watcher(std::make_unique<TComponentWatcher>()) {
    // An add-in view painted over button-face colour with no frame sides set.
    Typ = gtAddIn;
    FillColor = clBtnFace;
    FrameTyp = 0;
}

TfrControl::~TfrControl() {
    // The watcher goes first so that freeing the control does not write into this view.
    TControl* c = FControl;
    FControl = nullptr;
    watcher.reset();
    delete c;
}

// The control is watched so an outside free clears FControl, deleted in the destructor, and
// parented to the hidden dialog form until a dialog page places it.
void TfrControl::SetControl(TControl* AControl) {
    FControl = AControl;
    if (!AControl) return;
    Watch(AControl, reinterpret_cast<TComponent**>(&FControl));
    if (auto* w = dynamic_cast<TWinControl*>(frDialogForm())) AControl->SetParent(w);
}

// Shared by subclasses to register any component field; the slot must stay valid as long as this
// view, since the watcher writes through it.
void TfrControl::Watch(TComponent* Component, TComponent** Slot) {
    static_cast<TComponentWatcher*>(watcher.get())->Add(Component, Slot);
}

// Exposes only name, geometry, visibility and restrictions; TfrView::DefineProperties is not
// called here.
void TfrControl::DefineProperties() {
    AddProperty(u"Name"_s, frdtOneObject | frdtString);
    AddProperty(u"Left"_s, frdtSize);
    AddProperty(u"Top"_s, frdtSize);
    AddProperty(u"Width"_s, frdtSize);
    AddProperty(u"Height"_s, frdtSize);
    AddProperty(u"Visible"_s, frdtBoolean);
    AddProperty(u"Restrictions"_s, frdtHasEditor);
}

// The base stores the value first, so Visible already holds the new value; only visibility is
// pushed to the live control, while geometry reaches it when it is placed or drawn.
void TfrControl::SetPropValue(const QString& Index, const Variant& Value) {
    TfrView::SetPropValue(Index, Value);
    const QString n = AnsiUpperCase(Index);
    if (n == "VISIBLE"_L1 && FControl) FControl->SetVisible(Visible);
}

Variant TfrControl::GetPropValue(const QString& Index) {
    return TfrView::GetPropValue(Index);
}

// With a form, moves the control onto it at the view's design position and visibility; with null,
// sends it back to the hidden form and leaves its bounds and visibility as they were on the
// dialog.
void TfrControl::PlaceControl(TWinControl* Form) {
    if (!FControl) return;
    if (Form) {
        FControl->SetParent(Form);
        FControl->SetBounds(Left, Top, Width, Height);
        FControl->SetVisible(Visible);
    } else {
        FControl->SetParent(frDialogForm());
    }
}

// Keeps the control's own position and syncs only its size to the view, then paints inside the
// scaled rectangle.
void TfrControl::Draw(TCanvas* ACanvas) {
    BeginDraw(ACanvas);
    // A control whose parent was cleared is reattached to the hidden form so it can paint.
    if (FControl && !FControl->GetParent()) FControl->SetParent(frDialogForm());
    if (FControl) FControl->SetBounds(FControl->GetLeft(), FControl->GetTop(), Width, Height);
    ComputeDrawRect();
    PaintControl();
    // Must follow ComputeDrawRect, which overwrote Left, Top, Width and Height with scaled values.
    RestoreGeometry();
}

// Renders the control into an off-screen bitmap one pixel larger than the view, e.g. 101x21 for a
// 100x20 view, and copies it to the top-left of DrawRect.
void TfrControl::PaintControl() {
    if (!FControl || !Canvas) return;
    TBitmap bmp(Width + 1, Height + 1);
    TCanvas* c = bmp.GetCanvas();
    c->GetBrush()->SetColor(clBtnFace);
    c->FillRect(TRect{0, 0, Width + 1, Height + 1});
    // The control is moved to 0,0 so it draws at the bitmap's origin, and it is moved back
    // afterwards.
    const int oldLeft = FControl->GetLeft(), oldTop = FControl->GetTop();
    FControl->SetBounds(0, 0, Width, Height);
    if (auto* w = dynamic_cast<TWinControl*>(FControl)) {
        w->PaintTo(c, 0, 0);
    } else {
        // A control without PaintTo gets a paint message that carries the bitmap canvas in wParam.
        TMessage paint{WM_PAINT, WPARAM(c), 0, 0};
        FControl->WindowProc(paint);
    }
    FControl->SetBounds(oldLeft, oldTop, Width, Height);
    Canvas->Draw(DrawRect.Left, DrawRect.Top, &bmp);
}

// ---- TfrNonVisualControl ----------------------------------------------------------------

TfrNonVisualControl::TfrNonVisualControl() {
    // Non-visual components are shown as a 28x28 icon.
    Width = Height = 28;
}

TfrNonVisualControl::~TfrNonVisualControl() = default;

// Unlike SetControl, the component is neither reparented nor deleted by this view; it is only
// watched, so FComponent becomes null if the component is freed elsewhere.
void TfrNonVisualControl::SetComponent(TComponent* AComponent) {
    FComponent = AComponent;
    Watch(AComponent, &FComponent);
}

void TfrNonVisualControl::DefineProperties() {
    AddProperty(u"Name"_s, frdtOneObject | frdtString);
    AddProperty(u"Restrictions"_s, frdtHasEditor);
}

void TfrNonVisualControl::SetPropValue(const QString& Index, const Variant& Value) {
    if (AnsiUpperCase(Index) == "NAME"_L1 && FComponent) {
        // Other objects find the component by the view's name: a name the platform refuses
        // (not a name of Latin letters, digits and "_", or another object's) is told, and the
        // view keeps the name it had.
        const QString name = VarToStr(Value);
        try {
            FComponent->SetName(name);
        } catch (const EComponentError&) {
            // A clash is told apart by looking the name up among the owner's components; finding
            // the component itself means its form was refused, not that the name was taken.
            TComponent* owner = FComponent->GetOwner();
            TComponent* other = owner ? owner->FindComponent(name) : nullptr;
            throw EfrBuildError(
                other && other != FComponent
                    ? u"Об'єкт діалогу не можна назвати \"%1\": це ім'я вже має інший об'єкт."_s
                          .arg(name)
                    : u"Об'єкт діалогу не можна назвати \"%1\": ім'я має починатися з латинської "
                      u"літери або \"_\" і складатися з латинських літер, цифр і \"_\"."_s.arg(
                          name));
        }
    }
    // Reached only when the component accepted the name or there is no component, so the names of
    // the view and the component stay in step.
    TfrView::SetPropValue(Index, Value);
}

void TfrNonVisualControl::Draw(TCanvas* ACanvas) {
    // Reset on every draw, so a size set through properties cannot stretch the icon.
    Width = Height = 28;
    BeginDraw(ACanvas);
    ComputeDrawRect();
    Canvas->GetBrush()->SetStyle(bsSolid);
    Canvas->GetBrush()->SetColor(clBtnFace);
    Canvas->FillRect(DrawRect);
    PaintControl();
    RestoreGeometry();
}

void TfrNonVisualControl::PaintControl() {
    if (!Canvas) return;
    TRect r = DrawRect;
    DrawEdge(Canvas, r, EDGE_RAISED, BF_RECT);
    // The icon: a small cylinder, the mark of a data component.
    const int x = DrawRect.Left + 2 + 4, y = DrawRect.Top + 2 + 3;
    Canvas->GetPen()->SetColor(clBlack);
    Canvas->GetBrush()->SetColor(clSilver);
    // A body between a top and a bottom ellipse, each 14 wide; from the offset of 5, its 20-pixel
    // height ends at 25, inside the 28-pixel square.
    Canvas->Rectangle(x, y + 3, x + 14, y + 17);
    Canvas->Ellipse(x, y, x + 14, y + 6);
    Canvas->Ellipse(x, y + 14, x + 14, y + 20);
}

// ---- a dialog page shown before a build ---------------------------------------------------

// Shows the page's controls on a form of their own, modally; true when the user cancelled.
bool frShowDialogPage(TfrPage* Page) {
    std::vector<TfrControl*> controls;
    for (int i = 0; i < Page->Objects.Count(); ++i) {
        TfrView* v = Page->GetObject(i);
        // Every object on the page gets ParentPage set, not only the controls.
        v->ParentPage = Page;
        auto* c = dynamic_cast<TfrControl*>(v);
        // Non-visual views and views whose control has been freed are left out.
        if (c && !dynamic_cast<TfrNonVisualControl*>(c) && c->GetControl()) controls.push_back(c);
    }
    // With nothing to show, or on a hidden page, the page script still runs, and false means not
    // cancelled.
    if (controls.empty() || !Page->Visible) {
        frRunScriptText(&Page->Script);
        return false;
    }
    std::unique_ptr<TForm> form(CreateNewForm<TForm>(nullptr));
    form->SetBorderStyle(TFormBorderStyle(Page->BorderStyle));
    form->SetCaption(Page->Caption);
    form->SetColor(TColor(Page->Color));
    form->SetBounds(Page->Left, Page->Top, Page->Width, Page->Height);
    form->SetPosition(TPosition(Page->Position));
    bool activated = false;
    // OnActivate can fire again when the modal form regains focus; the flag runs the script only
    // once, after the controls are placed.
    form->OnActivate = [&](TObject*) {
        if (activated) return;
        activated = true;
        frRunScriptText(&Page->Script);
    };
    TfrReport* report = frGlobals().ActiveReport;
    for (TfrControl* c : controls) {
        // The report's handler sees each view and its control before placement.
        if (report && report->OnCustomizeObject) report->OnCustomizeObject(c, c->GetControl());
        c->PlaceControl(form.get());
    }
    // Sends the controls back to the hidden form when the dialog ends.
    TScopeGuard unplace([&controls] {
        for (TfrControl* c : controls)
            c->PlaceControl(nullptr);
    });
    // The progress window of the build makes way for the dialog and comes back after it.
    TfrProgressForm* progress = frGlobals().ProgressForm;
    const bool hidden = progress && progress->GetVisible();
    if (hidden) progress->SetVisible(false);
    TScopeGuard back([progress, hidden] {
        if (hidden) progress->SetVisible(true);
    });
    const TModalResult result = form->ShowModal();
    back.End();
    unplace.End();
    // Any other modal result counts as not cancelled.
    return result == mrCancel;
}
