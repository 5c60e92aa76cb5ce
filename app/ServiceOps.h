// The database service commands: backup, restore and a new database. Each asks first, then
// works and reports; Wait (when given) is told to show (true) and hide (false) the wait window
// around the work.
//
// Nothing replaces the database until its replacement is known to be whole. The backup is
// written beside the last one and takes its name once the job has ended well. The restore
// restores into a new database beside the old (on a server: a trial one, dropped again), checks
// that the job ended without an error and that the result holds a personnel database, and only
// then puts it in the old one's place; the old one is kept (PreviousDatabaseFileName) until the
// next restore. A failure leaves the database as it was, connected as before, and says so.
// Neither the restore nor a new database touches a local file another program has open.
#pragma once

#include "Connection.h"

#include <QString>

// The backup file of a database file: its directory, its name without the extension, ".gbk"
// (paths split on both '\' and '/').
QString BackupFileName(const QString& DatabaseFile);

// File with Suffix before its extension ("d/staff.fdb", ".x" gives "d/staff.x.fdb").
QString SiblingFileName(const QString& File, const QString& Suffix);
// Where a restore makes its trial database beside DatabaseFile, and where the database it
// replaced stays until the next restore (a local file; on a server, its backup file).
QString RestoreTrialFileName(const QString& DatabaseFile);
QString PreviousDatabaseFileName(const QString& DatabaseFile);
// The message for a database file another program has open.
QString HeldElsewhereText(const QString& DatabaseFile);

// Each returns true when the work was done and succeeded.
bool BackupDatabase(const TWaitHook& Wait = {});
bool RestoreDatabase(const TWaitHook& Wait = {});
bool NewDatabase(const TWaitHook& Wait = {});
