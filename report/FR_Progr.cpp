/*
 * Runs report work inside a modal progress window. Show posts frStartWorkMessage before entering
 * the modal loop, so Dispatch starts OnWork once the loop runs. frRunWithProgress sets OnWork to
 * call Work with a counter callback that updates the second line and processes messages. Cancel
 * and the close button set the report's Terminated flag and the cancel result. Exceptions from the
 * work are held and rethrown only after the window is destroyed.
 */
#include "FR_Progr.h"

#include "FR_Class.h"
#include "ScopeGuard.h"

#include <QApplication>
#include <QFontMetrics>
#include <algorithm>
#include <exception>

TfrProgressForm::TfrProgressForm(TComponent* AOwner) : TForm(AOwner) {
    BeginLoading();
    SetName(QStringLiteral("frProgressForm"));
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientSize(300, 78);
    // Both labels share one place; ShowLine keeps exactly one of them visible.
    Label1 = new TLabel(this);
    Label1->SetParent(this);
    Label1->SetBounds(12, 12, 276, 17);
    Label2 = new TLabel(this);
    Label2->SetParent(this);
    Label2->SetBounds(12, 12, 276, 17);
    Label2->SetVisible(false);
    Button1 = new TButton(this);
    Button1->SetParent(this);
    Button1->SetBounds(112, 42, 76, 25);
    Button1->SetCancel(true);
    Button1->OnClick = [this](TObject* S) { Button1Click(S); };
    EndLoading();
}

TModalResult TfrProgressForm::Show(TfrReport* Report) {
    Button1->SetCaption(frLoadStr(55001));
    FReport = Report;
    ShowLine(QString());
    // Posted rather than called, so the work starts from inside ShowModal's loop, after the window
    // is up.
    PostMessage(GetHandle(), frStartWorkMessage, 0, 0);
    return ShowModal();
}

void TfrProgressForm::Button1Click(TObject*) {
    if (FReport) FReport->Terminated = true;
    SetModalResult(mrCancel);
}

void TfrProgressForm::SetProgressCaption(const QString& Caption) {
    if (Caption == GetCaption()) return;
    SetCaption(Caption);
    // The title bar's font is the window manager's, bold and often larger than the window's
    // own; its icon and buttons take about 140 pixels more.
    QFont font = GetFont()->ToQFont();
    font.setBold(true);
    const int text = QFontMetrics(font).horizontalAdvance(Caption);
    // The window never shrinks. A 200-pixel caption wants 200*13/10+140 = 400, so a 300-wide
    // client grows by 100.
    const int wanted = std::max(300, text * 13 / 10 + 140);
    const int grown = wanted - GetClientWidth();
    if (grown <= 0) return;
    // A visible window moves left by half its growth, 50 in that example, so it stays centred.
    if (GetVisible()) SetLeft(GetLeft() - grown / 2);
    SetClientWidth(wanted);
    Label1->SetWidth(wanted - 24);
    Label2->SetWidth(wanted - 24);
    Button1->SetLeft((wanted - Button1->GetWidth()) / 2);
}

void TfrProgressForm::ShowProgress(const QString& Caption, const QString& First,
                                   const QString& Second) {
    SetProgressCaption(Caption);
    Label1->SetCaption(First);
    ShowLine(Second);
    Application->ProcessMessages();
}

void TfrProgressForm::ShowLine(const QString& Second) {
    Label2->SetCaption(Second);
    // A non-empty second line, such as a page count, replaces the first line; an empty one shows
    // the first line again.
    const bool counted = !Second.isEmpty();
    Label2->SetVisible(counted);
    Label1->SetVisible(!counted);
}

void TfrProgressForm::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case frStartWorkMessage:
        if (OnWork) OnWork(this);
        return;
    case WM_CLOSE:
        // the title bar's close button, or the window manager's key: the work stops as at
        // Cancel
        Button1Click(this);
        return;
    default:
        TForm::Dispatch(Message);
    }
}

bool frProgressWindowsShown() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

bool frRunWithProgress(TfrReport* Report, const QString& Caption, const QString& Line,
                       const std::function<void(const std::function<void(int)>& Progress)>& Work) {
    // OnWork fires once the window is shown, so its own code reads 'failure' and the captured work
    // safely while the window lives.
    std::unique_ptr<TfrProgressForm> form(new TfrProgressForm(nullptr));
    form->SetProgressCaption(Caption);
    form->Label1->SetCaption(Line);
    Report->Terminated = false;
    TfrProgressForm* f = form.get();
    // A failure (or a cancel deep inside the work) closes the window first and reaches the
    // caller afterwards: the window never stays up over a work that has ended.
    std::exception_ptr failure;
    f->OnWork = [f, Report, Line, Work, &failure](TObject*) {
        TfrGlobals& g = frGlobals();
        // The current progress window is saved and restored by the guard, even on a throw, so a
        // nested run gives the outer window back.
        TfrProgressForm* const outer = g.ProgressForm;
        g.ProgressForm = f;
        TScopeGuard shown([&g, outer] { g.ProgressForm = outer; });
        try {
            Work([f, Line](int N) {
                f->ShowLine(Line + QStringLiteral("  ") + QString::number(N));
                Application->ProcessMessages();
            });
        } catch (...) {
            failure = std::current_exception();
            f->SetModalResult(mrCancel);
            return;
        }
        // A result already set by a cancel is kept. Otherwise it follows Terminated, which the
        // work may have set itself.
        if (f->GetModalResult() == mrNone) f->SetModalResult(Report->Terminated ? mrCancel : mrOk);
    };
    const TModalResult r = f->Show(Report);
    form.reset();
    if (failure) std::rethrow_exception(failure);
    // True only when the work ran to its end, neither cancelled from the window nor terminated.
    return r != mrCancel && !Report->Terminated;
}
