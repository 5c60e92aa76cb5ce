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
#include <csignal>
#include <fcntl.h>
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
// exit command does, without asking. The handler only writes a byte into a pipe; the message
// loop reads it and stops every loop, the dialogs' own too.
int signalPipe[2] = {-1, -1};
volatile sig_atomic_t endingSignal = 0;
constexpr int EndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void onEndingSignal(int Signal) {
    endingSignal = Signal;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

void watchEndingSignals() {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        char byte;
        while (::read(signalPipe[0], &byte, 1) > 0) {
        }
        notifier->setEnabled(false);
        // A second signal ends the program at once, and so does an end that hangs (a server
        // that no longer answers the disconnect).
        for (int s : EndingSignals)
            std::signal(s, SIG_DFL);
        ::alarm(EndingGrace);
        Application->Terminate();
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : EndingSignals)
        sigaction(s, &action, nullptr);
}

} // namespace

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

int RunKadrion() {
    watchEndingSignals();
    CreateApplicationForms();
    // An error no window handled: a lost connection is told in our words.
    UseErrorTexts();
    if (!endingSignal) Application->Run();
    if (endingSignal) EndWithoutAsking();
    // The engine's threads end before the process tears its libraries down.
    if (DM) DisconnectDatabase();
    ShutdownEngine();
    return 0;
}
