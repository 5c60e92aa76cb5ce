/*
 * Gives tests readable printing of Qt strings, a googletest global environment that makes and owns
 * the Qt application object, and helpers that run outside programs through QProcess.
 * AddQtApplication registers a QtAppEnvironment. Its SetUp points the XDG folders at a temporary
 * place, then calls the factory on the chosen platform. Its TearDown deletes the application or
 * leaves it to the process's end. RunProgram collects the exit state and both outputs; the script
 * and isql runners build on it.
 */
#include "TestSupport.h"

#include "CodePages.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}

void PrintTo(const QStringList& L, std::ostream* Os) {
    *Os << "{" << L.join(QStringLiteral(", ")).toStdString() << "}";
}

// ---- the Qt application ---------------------------------------------------------------------

namespace {

class QtAppEnvironment : public ::testing::Environment {
public:
    QtAppEnvironment(const char* Name, TQtAppFactory Make, TQtAppOptions Options)
        : name(Name), make(std::move(Make)), options(std::move(Options)) {}

    // UsePrivateHome runs even when an application exists already. Before and the platform choice
    // run only when this environment makes the application; After runs in both cases.
    void SetUp() override {
        UsePrivateHome();
        if (!QCoreApplication::instance()) {
            if (options.Before) options.Before();
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            // argv[0] points into name, which lives as long as the environment, as Qt's kept
            // references need. argv[1] stays null as the terminator.
            argv[0] = name.data();
            app.reset(make(argc, argv));
        }
        if (options.After) options.After();
    }
    void TearDown() override {
        // release gives up ownership without deleting, so the application is never destroyed here.
        if (options.KeepToTheEnd)
            app.release(); // ends with the process
        else
            app.reset();
    }

private:
    QByteArray name;
    TQtAppFactory make;
    TQtAppOptions options;
    // Qt keeps references to these for the application's life.
    int argc = 1;
    char* argv[2] = {nullptr, nullptr};
    std::unique_ptr<QCoreApplication> app;
};

} // namespace

void UsePrivateHome() {
    // Static, so one folder serves the whole run, every call reuses it, and it is removed at
    // process exit.
    static QTemporaryDir home;
    // When no temporary folder could be made, both variables are left as they were.
    if (!home.isValid()) return;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
}

::testing::Environment* AddQtApplication(const char* Name, TQtAppFactory Make,
                                         TQtAppOptions Options) {
    return ::testing::AddGlobalTestEnvironment(
        new QtAppEnvironment(Name, std::move(Make), std::move(Options)));
}

// ---- outside programs -----------------------------------------------------------------------

TProgramRun RunProgram(const QString& Program, const QStringList& Args, const QByteArray& Input,
                       int TimeoutMs) {
    TProgramRun run;
    QProcess p;
    p.start(Program, Args);
    // A program that never starts yields Finished false, ExitCode -1 and empty output.
    if (!p.waitForStarted(TimeoutMs)) return run;
    if (!Input.isEmpty()) p.write(Input);
    // Closing standard input lets a program that reads to the end of its input finish.
    p.closeWriteChannel();
    // A crash or timeout counts as unfinished, so ExitCode becomes -1 and Succeeded() is false;
    // whatever output arrived is still read.
    run.Finished = p.waitForFinished(TimeoutMs) && p.exitStatus() == QProcess::NormalExit;
    run.ExitCode = run.Finished ? p.exitCode() : -1;
    run.Out = p.readAllStandardOutput();
    run.Err = p.readAllStandardError();
    return run;
}

namespace {

QString runScript(const QString& Interpreter, const QString& Option, const QString& Script,
                  const QStringList& Args) {
    // The option comes before the script text, then Args: python3 -c <script> a b.
    TProgramRun run = RunProgram(Interpreter, QStringList{Option, Script} + Args);
    EXPECT_TRUE(run.Succeeded()) << Interpreter.toStdString() << ": " << run.Err.toStdString();
    return QString::fromUtf8(run.Out);
}

} // namespace

QString RunPython(const QString& Script, const QStringList& Args) {
    return runScript(QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"), Script, Args);
}

QString RunPerl(const QString& Script, const QStringList& Args) {
    return runScript(QStringLiteral("/usr/bin/perl"), QStringLiteral("-e"), Script, Args);
}

QString RunIsql(const QString& Path, const QString& Script, int* ExitCode) {
    TProgramRun run =
        RunProgram(QStringLiteral("isql-fb"),
                   {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                    QStringLiteral("-password"), QStringLiteral("quartzfen"), QStringLiteral("-ch"),
                    QStringLiteral("WIN1251"), Path},
                   ToCodePage(Script, 1251));
    if (ExitCode) *ExitCode = run.ExitCode;
    // Errors follow the output, and both are decoded together from code page 1251.
    return FromCodePage(run.Out + run.Err, 1251);
}
