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
// How long a run ended by a signal may take to write its settings and disconnect, in seconds,
// before it is cut short.
inline constexpr unsigned EndingGrace = 4;
// The whole program: the forms, then the message loop until the main window closes or a
// SIGTERM, SIGINT or SIGHUP arrives (EndWithoutAsking then closes the run).
int RunKadrion();
