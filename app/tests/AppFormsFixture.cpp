/*
 * Runs the whole program's forms inside a test and answers its modal windows as a user would.
 * TModalAnswers keeps a queue of actions and a zero-interval timer; on each turn it finds a
 * visible modal form, gives it the next action, and watches that window for its Hide event before
 * the next action may go. TWaitAwareInteraction notes, for each question, whether the wait window
 * was showing. AppFormsTest makes one first-run database per suite, copies it into each test's own
 * folder, and swaps in the scripted interaction and the fake clock. It frees the forms again in
 * TearDown.
 */
#include "AppFormsFixture.h"

#include "DMUnit.h"
#include "DeskUnit.h"
#include "FR_Progr.h"
#include "FirstRun.h"
#include "Startup.h"
#include "varer.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QWidget>
#include <ibase.h>

QTemporaryDir* AppFormsTest::prepared = nullptr;

TModalAnswers::TModalAnswers() {
    // An interval of 0 runs turn whenever the event loop is idle, including inside a modal form's
    // own loop, so a form shown modally still gets its answer.
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [this] { turn(); });
}

void TModalAnswers::Push(std::function<void(TCustomForm*)> Act) {
    acts.push_back(std::move(Act));
    timer.start();
}

// Returning false lets the Hide reach the window as usual; clearing answered is what lets turn
// take the next modal form.
bool TModalAnswers::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == answered && Event->type() == QEvent::Hide) {
        answered->removeEventFilter(this);
        answered = nullptr;
    }
    return false;
}

void TModalAnswers::turn() {
    // Only one answered window at a time: while it is still shown, the queued actions wait.
    if (answered) return;
    if (acts.empty()) {
        timer.stop();
        return;
    }
    for (int i = 0; i < Screen->GetFormCount(); ++i) {
        TCustomForm* f = Screen->GetForms(i);
        // A report's progress window goes by itself; nobody answers it.
        if (dynamic_cast<TfrProgressForm*>(f)) continue;
        if (f->GetFormState().Contains(fsModal) && f->GetHandle()->isVisible()) {
            // A user acts on a window the window system has made active (its activation
            // handler has run); a platform that never activates it gets it after a while.
            if (!f->GetHandle()->isActiveWindow() && ++activationWaits < 200) return;
            activationWaits = 0;
            answered = f->GetHandle();
            // The filter goes on before the action runs, so a window the action closes at once
            // still has its Hide seen.
            answered->installEventFilter(this);
            auto act = std::move(acts.front());
            acts.pop_front();
            act(f);
            return;
        }
    }
}

int TWaitAwareInteraction::MessageBox(const QString& Text, const QString& Caption, int Flags) {
    WaitShownAtQuestion.push_back(WaitWindowShown());
    return TScriptedInteraction::MessageBox(Text, Caption, Flags);
}

void AppFormsTest::SetUpTestSuite() {
    // One database made by the first-run set-up, copied for every test.
    prepared = new QTemporaryDir;
    // Both variables point at the suite's folder, so the first-run database lands under it as
    // kadrion/kadrion.fdb, where PrepareSettings copies it from.
    qputenv("KADRION_CONFIG_DIR", prepared->path().toUtf8());
    qputenv("XDG_DATA_HOME", prepared->path().toUtf8());
    TScriptedInteraction quiet;
    TUserInteractionSwap swap(&quiet);
    ASSERT_EQ(PrepareFirstRun(), frDatabaseMade);
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("KADRION_CONFIG_DIR");
    // The settings the first run left in memory would otherwise carry over into the first test.
    ClearSettings();
}

void AppFormsTest::TearDownTestSuite() {
    delete prepared;
    prepared = nullptr;
}

void AppFormsTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    qputenv("KADRION_CONFIG_DIR", dir.path().toUtf8());
    ClearSettings();
    swap = std::make_unique<TUserInteractionSwap>(&ui);
    clockSwap = std::make_unique<TClockSwap>(&clock);
}

void AppFormsTest::TearDown() {
    if (DM) DM->Database->SetConnected(false);
    FreeApplicationForms();
    clockSwap.reset();
    swap.reset();
    ClearSettings();
    qunsetenv("KADRION_CONFIG_DIR");
}

void AppFormsTest::PrepareSettings() {
    ASSERT_TRUE(QFile::copy(prepared->filePath(QStringLiteral("kadrion/kadrion.fdb")), DbPath()));
    QFile::setPermissions(DbPath(), QFile::ReadOwner | QFile::WriteOwner);
    // Clear, set the paths, save, clear again: the settings file in the test's folder names the
    // copy, and nothing stays in memory, so the program reads it as a fresh start does.
    ClearSettings();
    PathFileSvr = DbPath();
    FullNameSvr = DbPath();
    SaveSettings();
    ClearSettings();
}

void AppFormsTest::Start() {
    CreateApplicationForms([this](TComponent* C) {
        created.append(C->GetName());
        sleptAtCreation.push_back(clock.Slept);
    });
    // The wait window is shown and hidden once before the handler is attached, so this warm-up
    // showing is not counted in waitShowings.
    ShowWaitWindow();
    HideWaitWindow();
    DeskForm->OnShow = [this](TObject*) { ++waitShowings; };
}

QStringList AppFormsTest::Texts() const {
    QStringList out;
    for (const auto& a : ui.Asked)
        out.append(a.Text);
    return out;
}

void AppFormsTest::Exec(const QString& Sql) {
    TIBQuery q(nullptr);
    q.SetDatabase(DM->Database);
    q.GetSQL()->SetText(Sql);
    q.ExecSQL();
    DM->IBTrans->CommitRetaining();
}

int AppFormsTest::Scalar(const QString& Sql) {
    TIBQuery q(nullptr);
    q.SetDatabase(DM->Database);
    q.GetSQL()->SetText(Sql);
    q.Open();
    // A NULL value reads as 0.
    return q.Fields(0)->IsNull() ? 0 : q.Fields(0)->GetAsInteger();
}

bool AppFormsTest::Tick(TDataSet* D) {
    return DM->SaveUnit(DM->UnitOf(DM->MasterOf(D)));
}
