// The database service commands: backup, restore and a new database. Each asks first, then
// works and reports; Wait (when given) is told to show (true) and hide (false) the wait window
// around the work.
//
// Nothing replaces the database until its replacement is known to be whole. The backup is
// written beside the last one and takes its name once the job has ended well, with its digest
// beside it (BackupDigestFileName), both for their owner's eyes only. A restore on this computer
// checks the copy against its digest before anything else is done: one that differs is refused,
// one with no digest (and any copy on a server, which the program cannot read) only after a
// question. The restore
// restores into a new database beside the old (on a server: a trial one, dropped again, also
// after a failure), checks that the job ended without an error and that the result holds a
// personnel database, and only then puts it in the old one's place; the old one is kept
// (PreviousDatabaseFileName) until the next restore. On a server it is refused up front while
// other users are connected. A failure names its cause (DatabaseFaults.h: the backup only when
// reading it failed) and says whether the database changed; the program stays connected as
// before. A failed backup says what became of the previous copy: on this computer it stays
// whole; on a server, where the job writes straight into it, it stays only when the job never
// came to the file. Neither the restore nor a new database touches a local file another program
// has open, and a new database is never made over an existing one: refused, the program stays
// with the database it had.
#pragma once

#include "Connection.h"

#include <QString>
#include <functional>

// The backup file of a database file: its directory, its name without the extension, ".gbk"
// (paths split on both '\' and '/').
QString BackupFileName(const QString& DatabaseFile);

// File with Suffix before its extension ("d/staff.fdb", ".x" gives "d/staff.x.fdb").
QString SiblingFileName(const QString& File, const QString& Suffix);
// Where a restore makes its trial database beside DatabaseFile, and where the database it
// replaced stays until the next restore (a local file; on a server, its backup file).
QString RestoreTrialFileName(const QString& DatabaseFile);
QString PreviousDatabaseFileName(const QString& DatabaseFile);
// The file beside a backup that holds its digest ("<backup>.sha256", one line as sha256sum
// writes it), written with every backup the program makes on this computer.
QString BackupDigestFileName(const QString& Backup);
// The refusal of a restore from a copy that does not match its digest.
QString DamagedCopyText(const QString& Backup);
// The question before a restore from a copy the program cannot check: one with no digest beside
// it (made by another program), or any copy on a server (which the server alone reads).
QString UncheckedCopyQuestion(const QString& Backup);
// The message for a database file another program has open.
QString HeldElsewhereText(const QString& DatabaseFile);
// The refusal of a restore while Others more attachments than the program's own are connected
// to the database on the server (nothing is done).
QString OthersConnectedText(int Others);

// The longest path of a database (in bytes) whose backup can be restored: a backup of a
// database with a longer path is refused.
inline constexpr int MaxBackupPathBytes = 255;

// Each returns true when the work was done and succeeded.
bool BackupDatabase(const TWaitHook& Wait = {});
// The restore finds out first what refuses it (no database named, no copy, the database held
// by another program, other users connected), and only then calls CloseWindows (when given),
// which closes what works on the database: false stops the restore there.
bool RestoreDatabase(const TWaitHook& Wait = {}, const std::function<bool()>& CloseWindows = {});
// A new database likewise finds out first what refuses it (a database or any file there, the
// database in use, a server that does not answer) and only then calls CloseWindows.
bool NewDatabase(const TWaitHook& Wait = {}, const std::function<bool()>& CloseWindows = {});
