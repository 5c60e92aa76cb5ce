// Connecting the data module's database with the settings' connection string, and what the
// user is told when the connection is lost.
#pragma once

#include <QString>
#include <functional>

class Exception;

// Told to show (true) and hide (false) the wait window around long work; a message to the user
// always comes after the window is hidden.
using TWaitHook = std::function<void(bool Show)>;

// How long connecting to a server may take before it gives up (seconds), and one call to the
// server before it is ended as a lost connection (milliseconds).
constexpr int ConnectTimeoutSeconds = 10;
constexpr int CallTimeoutMs = 60000;

// The text that tells the user of a failure: a lost connection gets a message of ours that
// says what happened and what to do, with the library's own text below it; any other error
// its explanation in Ukrainian over its own text (ExplainErrorMessage).
QString ErrorText(const Exception& E);
// The message of ours for a lost connection.
QString LostConnectionText();
// Whether a lost connection was told (ErrorText) since the database was last connected: the
// settings' OK then connects again keeping the windows and what was typed in them.
bool ConnectionWasLost();
// Drops every edit in progress of the data module's datasets (nothing is asked).
void DropEditsInProgress();
// Shows every error that reaches the application's handler with ErrorText.
void UseErrorTexts();
// True when nothing pending would be lost: no dataset holds changes a save could not write,
// or the user, asked, agreed to drop them (they are then dropped).
bool MayDropPendingChanges();

// The connection string from TypeSvr, NameSvr and PathFileSvr: the path itself for a local
// database, "server:path" for one on a server.
QString FormConnectionString();

// Disconnects, names the database FullNameSvr, sets the three connection lines and connects.
// A failure is reported ("Помилка підключення до бази ...", after Wait is told to hide) and
// leaves it disconnected.
// Changes that a save could not write (the connection was lost) are never dropped silently:
// connecting again to the same database keeps the datasets and applies the changes once
// connected; another database is connected only when the user agrees to drop them.
bool ConnectDatabase(const TWaitHook& Wait = {});
// Disconnects; errors are swallowed (closing always ends disconnected).
void DisconnectDatabase();
// The end of a run the system asked for (a logout or a shutdown): nothing is asked; an edit in
// progress and the changes not yet written are dropped, never written in part; the settings are
// written as at a normal exit (when they were read; a file that cannot be written is told on
// standard error) and the connection is closed, whatever failed before.
void EndWithoutAsking();
// At start: when no database is configured yet, AskSettings (the settings dialog) is shown;
// on its OK the connection string is formed. Then connects in any case.
bool ConnectAtStart(const std::function<bool()>& AskSettings);

// "Помилка підключення до бази <Name>. Перевірте настройки або створіть нову базу.": the
// message of a failure that a new database may answer.
QString ConnectErrorText(const QString& Name);

// The message of a failed connection: "Помилка підключення до бази <Name>." and then the cause
// (ConnectFault, worded by FaultText) with advice that fits it ("Перевірте настройки або
// створіть нову базу." only where a new database may be the answer), the engine's own text
// below when it says more.
QString ConnectFailureText(const QString& Name, const QString& EngineText = QString());

// The server Host refused the sign-in (a wrong password, an unknown user): "сервер не прийняв
// ім'я або пароль", the user tried (the site's own, or the default when the settings give none)
// and what to check where; never the password.
QString LoginRefusedText(const QString& Host);
// The user the program signs in with on the server Host lacks a right the work needs: backup
// and restore are the database owner's, and a restore or a new database also needs the right
// to create databases on the server.
QString SignInRightsText(const QString& Host);
