#include "Startup.h"

#include "AboutUnit.h"
#include "AppImages.h"
#include "CalUnit.h"
#include "CmdrUnit.h"
#include "Clock.h"
#include "Connection.h"
#include "DMUnit.h"
#include "DeskUnit.h"
#include "Dialogs.h"
#include "ErrorTexts.h"
#include "FR_Class.h"
#include "IBDatabase.h"
#include "MainUnit.h"
#include "Opt2Unit.h"
#include "ReportDlgs.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// The splash window stays painted while the program waits: the pause goes in short steps
// that let the window system show it, but no input is taken.
void splashPause() {
    const uint64_t end = GetTickCount64() + SplashPause;
    for (uint64_t now = GetTickCount64(); now < end; now = GetTickCount64()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        Sleep(uint32_t(std::min<uint64_t>(end - now, 20)));
    }
}

template <class T> void make(T*& Reference, const std::function<void(TComponent*)>& Created) {
    Application->CreateForm(Reference);
    if (Created) Created(Reference);
}

template <class T> void free(T*& Reference) {
    delete Reference;
    Reference = nullptr;
}

// The program's emblem as the icon of every window: the title bars of the frame, of the module
// windows inside it and of the dialogs (the toolkit's own logo otherwise).
void setApplicationIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(ProductEmblem(size, Qt::transparent)));
    QApplication::setWindowIcon(icon);
}

// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C in a terminal) end the run as the
// exit command does, without asking, and the program alone decides how. The database client
// library puts handlers of its own on SIGTERM and SIGINT when it first connects, whose thread
// shuts the library down while the program is still closing its connection (and goes on doing
// so while the process ends): a crash. So the three signals are blocked in every thread, from
// before the first thread is made, and never reach a handler: the message loop reads them from
// a signal descriptor and stops every loop, the dialogs' own too. After the first, a second one
// ends the program at once, and so does an end that hangs (a server that no longer answers the
// disconnect).
int signalFd = -1;
int endingSignal = 0;
constexpr int EndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

sigset_t endingSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : EndingSignals)
        sigaddset(&set, s);
    return set;
}

// The signals back to their default action, taken in this thread: the next one ends the process.
void defaultEndingSignals() {
    for (int s : EndingSignals)
        std::signal(s, SIG_DFL);
    const sigset_t set = endingSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// The signals that came, read; true when there was one.
bool readEndingSignals() {
    bool any = false;
    signalfd_siginfo info{};
    while (::read(signalFd, &info, sizeof info) == ssize_t(sizeof info)) {
        endingSignal = int(info.ssi_signo);
        any = true;
    }
    return any;
}

// The end has begun: the next signal, or an end that hangs, ends the process at once.
void beginEnding() {
    defaultEndingSignals();
    ::alarm(EndingGrace);
}

void watchEndingSignals() {
    TakeEndingSignals();
    if (signalFd < 0) return;
    auto* notifier = new QSocketNotifier(signalFd, QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        if (!readEndingSignals()) return;
        notifier->setEnabled(false);
        beginEnding();
        Application->Terminate();
        QCoreApplication::exit(0);
    });
}

} // namespace

void TakeEndingSignals() {
    if (signalFd >= 0) return;
    const sigset_t set = endingSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    signalFd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    // with nothing to read them by, the signals end the program as they would by default
    if (signalFd < 0) pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void CreateApplicationForms(const std::function<void(TComponent*)>& Created) {
    setApplicationIcon();
    SplashForm = CreateNewForm<TSplashForm>(Application.get());
    if (Created) Created(SplashForm);
    SplashForm->Show();
    SplashForm->Update();
    splashPause();
    Application->Initialize();
    Application->SetTitle(QStringLiteral("Кадріон"));
    // A report that cannot be built says why in a message box, a library's text explained.
    frGlobals().ShowMessage = [](const QString& Text, const QString& Caption) {
        GetUserInteraction()->MessageBox(ExplainErrorMessage(Text), Caption, MB_OK | MB_ICONERROR);
    };
    make(DM, Created);
    make(MainForm, Created);
    make(AboutBox, Created);
    make(QuetForm, Created);
    make(Opt2Form, Created);
    make(CalForm, Created);
    make(UdostForm, Created);
    make(TimeForm, Created);
    make(PeriodForm, Created);
    make(WrkForm, Created);
    make(CmdrForm, Created);
    free(SplashForm);
}

void FreeApplicationForms() {
    free(CmdrForm);
    free(WrkForm);
    free(PeriodForm);
    free(TimeForm);
    free(UdostForm);
    free(CalForm);
    free(Opt2Form);
    free(QuetForm);
    free(AboutBox);
    FreeWaitWindow();
    // the module window left open goes before the frame that holds its widgets
    while (MainForm && MainForm->GetMDIChildCount() > 0)
        delete MainForm->GetMDIChildren(0);
    free(MainForm);
    free(DM);
    free(SplashForm);
    // A run ended by the program's exit leaves no stop for the next forms' loops.
    Application->EndRun();
}

int RunKadrion(const std::function<void()>& Running) {
    watchEndingSignals();
    CreateApplicationForms();
    // An error no window handled: a lost connection is told in our words.
    UseErrorTexts();
    if (Running) QTimer::singleShot(0, qApp, Running);
    // (a signal that came while the forms were made is read here)
    if (!endingSignal && readEndingSignals()) beginEnding();
    if (!endingSignal) Application->Run();
    if (endingSignal) EndWithoutAsking();
    // The engine's threads end before the process tears its libraries down.
    if (DM) DisconnectDatabase();
    ShutdownEngine();
    return 0;
}
