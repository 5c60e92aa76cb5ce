// The start of the program: the splash window, its pause, the data module, the main window
// (which reads the settings and connects) and the dialogs that live for the whole run.
#pragma once

#include <functional>

class TComponent;

// How long the splash window stays before anything else is made, in milliseconds.
inline constexpr unsigned SplashPause = 3000;

// Shows the splash window, pauses through the clock (painting, taking no input), then makes
// DM, MainForm, AboutBox, QuetForm, Opt2Form, UdostForm, TimeForm, PeriodForm and WrkForm in
// this order, each owned by the application, and frees the splash window. Created, when given,
// is told of each right after it is made (the splash window too).
void CreateApplicationForms(const std::function<void(TComponent*)>& Created = {});
// Frees what CreateApplicationForms made, last first, and ends the run, so that the forms can be
// made and run again in the same process (for tests and measurements).
void FreeApplicationForms();
// Takes SIGTERM, SIGINT and SIGHUP for the program alone: blocked in this thread and in every
// thread made after it (a library's handler never sees them), they are read by RunKadrion's
// message loop. Called first in main, before the application object makes its threads;
// RunKadrion calls it too when main did not.
void TakeEndingSignals();
// How long a run ended by a signal may take to write its settings and disconnect, in seconds,
// before it is cut short.
inline constexpr unsigned EndingGrace = 4;
// The whole program: the forms, then the message loop until the main window closes or a
// SIGTERM, SIGINT or SIGHUP arrives (EndWithoutAsking then closes the run). Running, when given,
// runs once the message loop has begun (a test puts the program into the state it needs there).
int RunKadrion(const std::function<void()>& Running = {});
