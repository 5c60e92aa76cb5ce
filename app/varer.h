// The process-wide settings values of the personnel application and their settings file.
#pragma once

#include <QString>

extern QString FullNameOrg;
extern QString NameOrg;
extern QString Boss;
extern QString BossPos;
extern int TypeSvr; // 0 local database file, 1 database on a server
extern QString NameSvr;
extern QString PathFileSvr;
extern QString FullNameSvr;
// The site's own user name and password on the database server (section Server of the settings
// file, written only when given, and the file then readable by its owner alone); empty means
// the program's default sign-in (SignInUser, SignInPassword). A local database ignores them.
extern QString UserNameSvr;
extern QString PasswordSvr;
extern QString OK_Pos1, OK_Pos2, OK_Pos3, OK_Pos4, OK_Pos5;
extern QString OK_Pib1, OK_Pib2, OK_Pib3, OK_Pib4, OK_Pib5;
extern QString ComndNomUd, ComndNomRoz, ComndDatUd, ComndDatZ, ComndDatPo, ComndPunkt, ComndMeta,
    ComndTerm, ComndVib, ComndCntry, ComndCity, ComndEnt, ComndDozv;

// The longest texts the settings dialog takes for the values the documents print (the
// organisation's names, the head's name and position): every document holds them whole,
// wrapping them onto as many lines as they take. The head's name is three names of the
// employees' longest (20 characters each), the position a position's name (100). A longer
// value already in the settings file is kept as it is.
inline constexpr int FullNameOrgMaxLength = 250, NameOrgMaxLength = 150, BossMaxLength = 62,
                     BossPosMaxLength = 100;

// The longest user name a Firebird server knows.
inline constexpr int UserNameMaxLength = 31;

// The settings file, opened by bare name in the system directory.
inline const char* const SettingsFileName = "kadrion.ini";

// Whether the settings name a database on a server: the one reading of TypeSvr, for the
// connection, the settings dialog, the backup and the restore alike (0 is a local file, any
// other value a server).
inline bool ServerMode() {
    return TypeSvr != 0;
}

// OK_Pos1..5 and OK_Pib1..5 by index 1..5 (nullptr outside that range).
QString* OkPos(int i);
QString* OkPib(int i);

// Reads every key of sections Data and Comnd in order; missing keys give empty text and
// TypeSvr 0 (also when its text is not a whole number; any other whole number than 0 reads as
// 1, a server, and is written back so). Section Files keeps the folder where
// the file dialogs start (the one last chosen).
void LoadSettings();
// Writes every key of both sections in order, changed or not, the file dialogs' folder once a
// file has been chosen, and the user name and password on the server when given. The file is
// written for its owner alone (mode 0600): it may hold the password.
void SaveSettings();
// SaveSettings without raising: false when the file cannot be written, with Failure saying so in
// the user's words ("Не вдалося записати файл настройок «…»: " and why).
bool TrySaveSettings(QString& Failure);
// After the settings dialog's OK (the connection string formed): the settings are written at
// once, so that a file that cannot be written is told by the same command, not only when the
// program ends. The new values hold for this run in any case. Gives the message to tell
// (TellSettingsNotKept) when the file could not be written, else nothing.
QString KeepChangedSettings();
// Shows that message, when there is one; the command tells it once its own work is done and
// its window is gone, so that the message has the keyboard.
void TellSettingsNotKept(const QString& Text);
// True once LoadSettings has run (a run ended before that has nothing of its own to write).
bool SettingsLoaded();
// Empties every value (TypeSvr 0) and forgets the file dialogs' folder; for tests and a fresh
// start.
void ClearSettings();
