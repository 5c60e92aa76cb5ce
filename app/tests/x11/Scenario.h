// What the program's scenarios on the X server look for and do over and over: the menu, message
// or dialog that is up, a lookup's list or a date edit's calendar dropped, the preview's text, a
// field's value, clicks into controls and buttons, screenshots.
#pragma once

#include "X11Check.h"

#include <QString>
#include <initializer_list>
#include <vector>

class QMenu;
class TControl;
class TCustomDateEdit;
class TCustomForm;
class TDataSet;
class TDBGridEh;
class TPrivateServer;
class TfrPrintForm;
class TfrProgressForm;
class TfrSpeedButton;
class TRxDBLookupCombo;
class TWinControl;

// The pop-up menu shown (keys go to it from now on), nullptr when none is.
QMenu* ShownMenu();
// Whether a pop-up menu is shown.
bool MenuShown();
// Whether a pop-up menu is shown with an entry of this text (its '&' and its keys left out).
bool MenuWith(const QString& Text);

// Whether a message box is shown whose text begins with Start.
bool MessageBoxShown(const QString& Start);
// A click on the button of the message box shown whose text ('&' left out) is Text.
void ClickMessageBoxButton(const QString& Text);
// Whether the form is there, shown modally and active.
bool ModalShown(TCustomForm* F);
// The print dialog when it is up, else nullptr.
TfrPrintForm* PrintDialog();
// The progress window of a report's build or print when one is on the screen, else nullptr.
TfrProgressForm* ShownProgress();

// Whether the card window is shown over its open list of employees.
bool CardShown();
// The steps that open the cards from the main menu by the keyboard.
std::vector<TX11Step> OpenCards();
// A click on the title of a tab of the card.
void ClickCardTab(int Index);
// The number of the employee a row of the card's list (1 the first shown) shows.
QString ListNumberAtRow(int Row);
// The control of the card bound to a field.
TWinControl* CardControl(const char* Field);
// A click in the middle of a cell of a grid (column 0 is the indicator, row 0 the titles).
void ClickCell(TDBGridEh* G, int Col, int Row);
// The steps of the parts one after another.
std::vector<TX11Step> Join(std::initializer_list<std::vector<TX11Step>> Parts);
// The program, started as for a first run, working on a new database on the private server
// instead, owned by its second user and filled with generated employees.
bool ProgramOnServer(TPrivateServer& Server, int Employees);
// Whether the keyboard is in one of the form's controls and the main tool bar's + is on for it.
bool InsertReadyIn(TCustomForm* F);
// A click on a button of the main window's tool bar, the one the open window's records go by.
void ClickToolButton(int Index);
// A field's value as a string.
QString FieldText(TDataSet* D, const char* Name);

// Whether a lookup's drop-down list is shown and exposed on the screen, its rows painted.
bool ListShown(TRxDBLookupCombo* C);
// Whether a date edit's calendar is dropped and shown.
bool CalendarShown(TCustomDateEdit* E);
// A click in the middle of a day of the month a date edit's dropped calendar shows.
void ClickDay(TCustomDateEdit* E, int Day);

// The texts of the pages the preview shows, one line an object (the preview took them over from
// the report).
QString PreviewText();
// A click on a button of the preview's tool bar.
void ClickPreviewButton(TfrSpeedButton* B);

// A click in the middle of a control.
void ClickMiddle(TWinControl* C);
// A click in the middle of a button drawn on a bar (the button has no window of its own).
void ClickButtonOn(TWinControl* Bar, TControl* Button);
// A click into a control, and the wait until it has the focus.
void FocusByClick(TWinControl* C);
// A screenshot of the X screen once it shows all that was asked of it.
void Shot(const char* Name);
// A date's keys as xdotool names them on the Ukrainian layout: "01.12.2026" becomes
// "0 1 period 1 2 period 2 0 2 6" ("." is the key right of "ю" there), "," "comma".
QString DateKeys(const QString& Date);

// A report variable's value as text.
QString ReportVariable(const char* Name);
// Whether the preview is shown modally with the pages of the report of this template file.
bool PreviewOf(const char* Template);
// The step that closes the preview with Escape.
TX11Step ClosePreview();
