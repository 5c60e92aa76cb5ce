// TApplication and the process-wide objects; TScreen, TMouse, TDataModule, TTimer and THintWindow
// have sources of their own.
#include "Dialogs.h"
#include "Forms.h"
#include "ToolkitDialogs.h"
#include "UiInternal.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QTranslator>
#include <algorithm>

// ---- process-wide objects
// ------------------------------------------------------------------------

TApplication* MakeApplication() {
    return new TApplication(nullptr);
}
TScreen* MakeScreen() {
    return new TScreen(nullptr);
}
TMouse* MakeMouse() {
    return new TMouse();
}

QString CurrentExceptionMessage() {
    std::exception_ptr ep = std::current_exception();
    if (!ep) return QString();
    try {
        std::rethrow_exception(ep);
    } catch (const Exception& e) {
        return e.Message;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

bool GuardedCall(const std::function<void()>& F, TObject* Sender) {
    try {
        F();
        return true;
    } catch (...) {
        HandleCurrentException(Sender);
        return false;
    }
}

// ---- TApplication -------------------------------------------------------------------------------

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() = default;

void TApplication::Initialize() {
    if (!QCoreApplication::instance())
        throw EInvalidOperation(QStringLiteral("The Qt application object is missing"));
    // Qt's own pop-ups and lists select in the colour every control of ours selects in.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Only the Active and Inactive groups change; the Disabled group keeps Qt's own colours.
        QPalette p = QApplication::palette();
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(g, QPalette::Highlight, ColorToQColor(clHighlight));
            p.setColor(g, QPalette::HighlightedText, ColorToQColor(clHighlightText));
        }
        QApplication::setPalette(p);
    }
    LoadToolkitTranslations();
    installIdleHook();
}

// Loads the toolkit catalogue at most once per process. The static pointer remembers a translator
// that loaded, so later calls return true at once. A failed load frees its translator and leaves
// the next call free to try again. With no Qt application object it returns false, because the
// translator is parented to that object.
bool LoadToolkitTranslations() {
    static QTranslator* loaded = nullptr;
    if (loaded) return true;
    if (!QCoreApplication::instance()) return false;
    // The toolkit's own words (the file dialog's "Look in", "File name", its buttons, the
    // context menus of text boxes) come from its Ukrainian catalogue.
    auto* t = new QTranslator(QCoreApplication::instance());
    // The catalogue is looked up as "qtbase", then "_", then the locale's name, in Qt's
    // translations directory.
    if (!t->load(QLocale(QLocale::Ukrainian), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    loaded = t;
    return true;
}

// Connects DoIdle once; Run, ProcessMessages and HandleMessage all call this, and the flag keeps
// them from adding a second connection. With no application object, or no dispatcher for its
// thread, nothing is connected and the flag stays clear, so a later call tries again.
void TApplication::installIdleHook() {
    if (idleHookInstalled || !QCoreApplication::instance()) return;
    auto* d = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
    if (!d) return;
    idleHookInstalled = true;
    // The loop is about to wait: the application is idle.
    QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, [this]() { DoIdle(); });
}

// Only the first TForm created through this overload becomes the main form, and its window is made
// at once. Other TCustomForm kinds and later forms only get AfterConstruction.
void TApplication::created(TComponent* Obj, TCustomForm* Form) {
    Form->AfterConstruction();
    if (!mainForm && dynamic_cast<TForm*>(Form)) {
        Form->HandleNeeded();
        mainForm = Form;
    }
}

// The overload for components that are not forms: only a TDataModule gets AfterConstruction here.
void TApplication::created(TComponent* Obj, TComponent*) {
    if (auto* dm = dynamic_cast<TDataModule*>(Obj)) dm->AfterConstruction();
}

// Clears the cached main form and hint window when those components go away, so Run, Minimize and
// the hint code do not use a removed object.
void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove) {
        if (AComponent == mainForm) mainForm = nullptr;
        if (AComponent == hintWindow) hintWindow = nullptr;
    }
}

// Shows the main form, minimizing first when its state asks for it so that OnMinimize runs. It
// then pumps events, blocking between them, until Terminate sets the flag.
void TApplication::Run() {
    installIdleHook();
    if (mainForm) {
        if (mainForm->GetWindowState() == wsMinimized) Minimize();
        mainForm->SetVisible(true);
    }
    while (!terminated)
        HandleMessage();
}

// Setting the flag alone would leave Run blocked inside WaitForMoreEvents; waking the dispatcher
// lets HandleMessage return so that the loop sees the flag.
void TApplication::Terminate() {
    terminated = true;
    if (auto* d = QAbstractEventDispatcher::instance()) d->wakeUp();
}

// Handles only what is already queued and returns without waiting.
void TApplication::ProcessMessages() {
    installIdleHook();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::HandleMessage() {
    installIdleHook();
    // Waits for at least one event when none is queued; the idle hook fires just before that wait.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Runs from the dispatcher's aboutToBlock signal. The inIdle flag stops a handler that pumps
// events itself from entering DoIdle again. OnIdle starts with done true and may set it to false
// to ask for more idle time; the dispatcher is then woken, so the loop goes round and DoIdle runs
// again.
void TApplication::DoIdle() {
    if (inIdle) return;
    inIdle = true;
    bool done = true;
    try {
        if (OnIdle) OnIdle(this, done);
    } catch (...) {
        HandleCurrentException(this);
    }
    // A handler may remove others (say, by closing a window): those removed are not run.
    auto handlers = idleHandlers;
    for (auto& [id, h] : handlers) {
        const int Id = id;
        if (std::none_of(idleHandlers.begin(), idleHandlers.end(),
                         [Id](const auto& p) { return p.first == Id; }))
            continue;
        // An exception from one handler is reported and the remaining handlers still run.
        try {
            h();
        } catch (...) {
            HandleCurrentException(this);
        }
    }
    inIdle = false;
    if (!done)
        if (auto* d = QAbstractEventDispatcher::instance()) d->wakeUp();
}

// Ids come from a rising counter, so each call gets an id not handed out before; handlers run in
// the order they were added.
int TApplication::AddIdleHandler(std::function<void()> Handler) {
    int id = nextIdleId++;
    idleHandlers.emplace_back(id, std::move(Handler));
    return id;
}

// Removing an unknown id, or one already removed, does nothing.
void TApplication::RemoveIdleHandler(int Id) {
    idleHandlers.erase(std::remove_if(idleHandlers.begin(), idleHandlers.end(),
                                      [Id](const auto& p) { return p.first == Id; }),
                       idleHandlers.end());
}

// Drops input that is waiting: first the toolkit's queued input, then posted key and mouse-button
// events for every receiver. Clicks and keystrokes made during a long operation therefore do not
// act afterwards.
void TApplication::CancelPendingInput() {
    DiscardQueuedInput();
    QCoreApplication::removePostedEvents(nullptr, QEvent::KeyPress);
    QCoreApplication::removePostedEvents(nullptr, QEvent::KeyRelease);
    QCoreApplication::removePostedEvents(nullptr, QEvent::MouseButtonPress);
    QCoreApplication::removePostedEvents(nullptr, QEvent::MouseButtonRelease);
    QCoreApplication::removePostedEvents(nullptr, QEvent::MouseButtonDblClick);
}

// Does nothing when no exception is being handled, and EAbort is silent. Any mouse capture is
// cancelled first with WM_CANCELMODE, so a control in the middle of a drag ends it before a
// message box appears. OnException, when set, replaces the default box. A std::exception or an
// unknown exception is wrapped into an Exception before it is reported.
void TApplication::HandleException(TObject* Sender) {
    std::exception_ptr ep = std::current_exception();
    if (!ep) return;
    if (HWND cap = GetCapture()) SendMessage(cap, WM_CANCELMODE, 0, 0);
    auto report = [&](const Exception& E) {
        if (OnException)
            OnException(Sender, E);
        else
            ShowException(E);
    };
    try {
        std::rethrow_exception(ep);
    } catch (const EAbort&) {
        return;
    } catch (const Exception& e) {
        report(e);
    } catch (const std::exception& e) {
        report(Exception(QString::fromUtf8(e.what())));
    } catch (...) {
        report(Exception(QStringLiteral("Unknown exception")));
    }
}

void TApplication::ShowException(const Exception& E) {
    ShowException(E.Message);
}

// Trailing white space is trimmed and a full stop is added unless the text already ends in one:
// "Disk full " becomes "Disk full.". An empty message stays empty.
void TApplication::ShowException(const QString& Message) {
    QString msg = Message;
    while (!msg.isEmpty() && msg.back().isSpace())
        msg.chop(1);
    if (!msg.isEmpty() && !msg.endsWith(u'.')) msg += u'.';
    GetUserInteraction()->MessageBox(msg, GetTitle(), MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const QString& Text, const QString& Caption, int Flags) {
    return GetUserInteraction()->MessageBox(Text, Caption, Flags);
}

void TApplication::SetTitle(const QString& Value) {
    title = Value;
}

QString TApplication::GetExeName() const {
    return QCoreApplication::applicationFilePath();
}

// A hint timer already running is not stopped here, but ActivateHint checks showHint and shows
// nothing.
void TApplication::SetShowHint(bool Value) {
    showHint = Value;
    if (!Value) HideHint();
}

// OnHint fires only on a real change, so moving between controls with the same long hint does not
// repeat it.
void TApplication::SetHint(const QString& Value) {
    if (hint == Value) return;
    hint = Value;
    if (OnHint) OnHint(this);
}

// The application counts as active when Qt reports it active or when GetActiveWindow returns a
// window.
bool TApplication::GetActive() const {
    return QGuiApplication::applicationState() == Qt::ApplicationActive ||
           GetActiveWindow() != nullptr;
}

namespace {
// A control takes part in hints only when its ShowHint is on and it has hint text or HasOwnHints.
bool controlShowsHint(TControl* C) {
    return C && C->GetShowHint() && (!C->GetHint().isEmpty() || C->HasOwnHints());
}
// The short part of a hint "short|long".
QString shortHint(const QString& H) {
    // For "Save|Save the file" this gives "Save"; a hint with no bar serves as both its own short
    // and long part.
    int i = H.indexOf(u'|');
    return i < 0 ? H : H.left(i);
}
// Gives the text after the first bar: "Save|Save the file" gives "Save the file", and "a|b|c"
// gives "b|c".
QString longHint(const QString& H) {
    int i = H.indexOf(u'|');
    return i < 0 ? H : H.mid(i + 1);
}
} // namespace

// Called when the mouse moves onto a new control, or off all of them with null. The old control
// gets its leave message before the new one gets enter. The application hint becomes the long
// part, a hint window shown for another control is hidden, and the delay restarts for the new
// target.
void TApplication::DoMouseIdle(TControl* Target) {
    if (Target == mouseControl) return;
    TControl* old = mouseControl;
    mouseControl = Target;
    if (old) old->Perform(CM_MOUSELEAVE, 0, 0);
    if (Target) Target->Perform(CM_MOUSEENTER, 0, 0);
    SetHint(Target ? longHint(Target->GetHint()) : QString());
    if (hintWindow && hintWindow->HandleAllocated() && hintControl != Target) HideHint();
    armHint(Target);
}

// Restarts the hint delay only for the control the mouse is over; a call for any other control is
// ignored.
void TApplication::RestartHint(TControl* Target) {
    if (Target != mouseControl) return;
    if (hintWindow && hintWindow->HandleAllocated()) HideHint();
    armHint(Target);
}

// Any pending timer is stopped first, so at most one hint delay runs. The target may change the
// delay through CM_HINTSHOWPAUSE, which receives a pointer to the pause, and a result below 1 ms
// is raised to 1. The callback stops its own timer before showing the hint, so it fires once.
// GuardedCall reports anything ActivateHint throws instead of letting it reach the timer source.
void TApplication::armHint(TControl* Target) {
    if (hintTimer) {
        GetTimerSource()->StopTimer(hintTimer);
        hintTimer = 0;
    }
    if (showHint && controlShowsHint(Target)) {
        int pause = hintPause;
        TMessage m{CM_HINTSHOWPAUSE, 1, LPARAM(&pause), 0};
        Target->WindowProc(m);
        TTimerSource* src = GetTimerSource();
        hintTimer = src->StartTimer(std::max(1, pause), [this, src]() {
            src->StopTimer(hintTimer);
            hintTimer = 0;
            GuardedCall([this]() { ActivateHint(TrackedCursorPos()); }, this);
        });
    }
}

// A free-standing entry for mouse tracking; it needs the global Application to exist.
void TrackMouseControl(TControl* Control) {
    Application->DoMouseIdle(Control);
}

// Takes the control under the cursor, or else the one the mouse last entered, then walks up its
// parents to the first one with a hint. The control can veto or edit the hint through CM_HINTSHOW,
// where a nonzero result vetoes. OnShowHint can change the text, position or window class through
// info. The hint window is freed and built again for each showing, because the class may differ
// each time.
void TApplication::ActivateHint(const TPoint& CursorPos) {
    TControl* c = FindDragTarget(CursorPos, false);
    if (!c) c = mouseControl;
    if (!c || !showHint) return;
    // the nearest control (itself or a parent) that has a hint
    TControl* h = c;
    while (h && h->GetHint().isEmpty() && !h->HasOwnHints())
        h = h->GetParent();
    if (!h || !h->GetShowHint()) return;
    THintInfo info;
    info.HintControl = h;
    // The hint appears 20 pixels below the cursor unless a handler moves it.
    info.HintPos = TPoint{CursorPos.X, CursorPos.Y + 20};
    info.HintMaxWidth = Screen->GetWidth();
    info.HintColor = hintColor;
    info.CursorRect = h->GetClientRect();
    info.CursorPos = h->ScreenToClient(CursorPos);
    info.HintStr = shortHint(h->GetHint());
    info.HideTimeout = hintHidePause;
    bool canShow = h->Perform(CM_HINTSHOW, 0, LPARAM(&info)) == 0;
    if (canShow && OnShowHint) OnShowHint(info.HintStr, canShow, info);
    if (!canShow || info.HintStr.isEmpty()) {
        HideHint();
        return;
    }
    if (hintWindow) {
        FreeObject(hintWindow);
        hintWindow = nullptr;
    }
    hintWindow = info.HintWindowClass ? info.HintWindowClass(this) : new THintWindow(this);
    hintWindow->SetColor(info.HintColor);
    // CalcHintRect gives the size at the origin, and adding HintPos places it: the rect
    // (0,0,120,18) with HintPos (300,420) becomes (300,420,420,438).
    TRect r = hintWindow->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
    r = TRect{r.Left + info.HintPos.X, r.Top + info.HintPos.Y, r.Right + info.HintPos.X,
              r.Bottom + info.HintPos.Y};
    hintWindow->ActivateHintData(r, info.HintStr, info.HintData);
    hintControl = h;
}

// Unlike HideHint, this also stops a hint that is still waiting for its delay.
void TApplication::CancelHint() {
    if (hintTimer) {
        GetTimerSource()->StopTimer(hintTimer);
        hintTimer = 0;
    }
    HideHint();
}

// Only the window's handle is released. The object stays until ActivateHint replaces it or a
// removal notification clears the pointer.
void TApplication::HideHint() {
    if (hintWindow) hintWindow->ReleaseHandle();
    hintControl = nullptr;
}

// OnMinimize runs even when there is no main form.
void TApplication::Minimize() {
    if (mainForm) mainForm->SetWindowState(wsMinimized);
    if (OnMinimize) OnMinimize(this);
}

void TApplication::Restore() {
    if (mainForm) mainForm->SetWindowState(wsNormal);
    if (OnRestore) OnRestore(this);
}

void TApplication::BringToFront() {
    if (mainForm) mainForm->BringToFront();
}

// Without OnHelp nothing is called and the result is false; with it, the handler's result is
// returned as is.
bool TApplication::HelpContext(intptr_t Context) {
    bool callHelp = true;
    if (OnHelp) return OnHelp(0, Context, callHelp);
    return false;
}
