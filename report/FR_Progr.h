// The progress window: shown while a report is built or printed, it runs the caller's work
// inside its modal loop and lets the user cancel it.
#pragma once

#include "Forms.h"
#include "StdCtrls.h"

class TfrReport;

// The message the window posts to itself to start the work.
constexpr UINT frStartWorkMessage = WM_USER + 1;

class TfrProgressForm : public TForm {
    KADRION_CLASS(TfrProgressForm)
    explicit TfrProgressForm(TComponent* AOwner);
    // Remembers the report, clears the second line, posts the start message and shows the
    // window modally; the result is the window's modal result.
    TModalResult Show(TfrReport* Report);
    // Cancel: the report's build or print stops at its next check; the window closes. Closing
    // the window any other way (its title bar, the window manager's keys) does the same.
    void Button1Click(TObject* Sender);
    // The caption, the first line and the second one (the page count), shown at once, and the
    // window's events let through (Cancel among them).
    void ShowProgress(const QString& Caption, const QString& First, const QString& Second);
    // The second line alone: what is being done and the number it has reached.
    void ShowLine(const QString& Second);
    void Dispatch(TMessage& Message) override;
    // Sets the caption and widens the window so that the title bar shows all of it (the
    // report's title follows the words of the caption); the lines and the button follow.
    void SetProgressCaption(const QString& Caption);

    // The first line names the work ("Формується сторінка:"); the second repeats it with the
    // number reached. The window shows one line: the first until a number arrives, then the
    // second in its place, so that the work is never named twice, once without its number.
    TLabel* Label1;
    TLabel* Label2;
    TButton* Button1;
    TfrReport* FReport = nullptr;
    // The caller's work; it updates the labels and closes the window when done.
    TNotifyEvent OnWork;
};

// Whether progress windows can be shown: a windowed application runs.
bool frProgressWindowsShown();

// Runs Work in a progress window captioned Caption with Line as the first line. Work gets a
// function that shows a number on the second line and lets the window's events through; it
// should stop when the report is terminated. While Work runs the window is the engine's progress
// window (TfrGlobals::ProgressForm), which the report's own progress updates. Returns false when
// the user cancelled. An exception of Work closes the window and is raised again once it is gone.
bool frRunWithProgress(TfrReport* Report, const QString& Caption, const QString& Line,
                       const std::function<void(const std::function<void(int)>& Progress)>& Work);
