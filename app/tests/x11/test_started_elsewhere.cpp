// The program started from a folder of the user's, not its own (a desktop's launcher, a terminal
// in the home folder): the reports find their templates beside the program, so a report chosen
// from the menu by the keyboard reaches its preview; nothing is written into that folder.
// The program runs as a process of its own on the X server, in a fresh home.
#include "FreshHome.h"
#include "MenuKeys.h"
#include "X11Test.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>

namespace {

class StartedElsewhereX11 : public X11Test {};

// Whether a window whose whole title is Title is shown.
bool windowShown(const QString& Title) {
    QProcess p;
    p.start(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             u'^' + QRegularExpression::escape(Title) + u'$'});
    return p.waitForFinished(10000) && p.exitCode() == 0 &&
           !p.readAllStandardOutput().trimmed().isEmpty();
}

// Handles events until Done holds, looking again every tenth of a second (the program watched
// is another process: nothing of it arrives here as an event).
bool waitFor(const std::function<bool()>& Done, int TimeoutMs) {
    QTimer tick;
    tick.start(100);
    return X11::WaitFor(Done, TimeoutMs);
}

TEST_F(StartedElsewhereX11, AReportPrintsWhateverFolderTheProgramWasStartedIn) {
    // The environment PrepareFreshHome makes is the program's, not this process's.
    struct TKept {
        const char* Name;
        bool Set;
        QByteArray Value;
    };
    std::vector<TKept> kept;
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "KADRION_CONFIG_DIR"})
        kept.push_back({v, qEnvironmentVariableIsSet(v), qgetenv(v)});
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const bool prepared = !PrepareFreshHome(home).isEmpty();
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const TKept& k : kept) {
        if (k.Set)
            qputenv(k.Name, k.Value);
        else
            qunsetenv(k.Name);
    }
    ASSERT_TRUE(prepared);
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());

    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(elsewhere.path());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(KADRION_RUN_DIR "/kadrion"), {});
    ASSERT_TRUE(program.waitForStarted(30000));
    const QString main = QStringLiteral("Автоматизована система \"Кадріон\"");
    EXPECT_TRUE(waitFor([&] { return windowShown(main); }, 60000)) << "no main window";
    X11::SetLayout(QStringLiteral("ua"));
    // "Звіти" → "Графік відпусток": a report without a dialog of its own.
    MenuKeys("alt+Cyrillic_ze");
    MenuKeys("Down Down Down Down Down Return");
    const bool preview =
        waitFor([] { return windowShown(QStringLiteral("Попередній перегляд")); }, 30000);
    EXPECT_TRUE(preview) << "the report did not reach its preview";
    X11::Screenshot(QStringLiteral("started-elsewhere-preview"));
    if (preview) {
        MenuKeys("Escape");
        EXPECT_TRUE(
            waitFor([] { return !windowShown(QStringLiteral("Попередній перегляд")); }, 10000));
    }
    X11::SetLayout(QStringLiteral("us"));
    ::kill(pid_t(program.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(30000));
    // nothing was written where the program was started
    EXPECT_TRUE(QDir(elsewhere.path())
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());
}

} // namespace
