// Why the database, its server or its backup copy could not be reached, read or written: one
// classification of the engine's words (and, for a local file, of the file itself) for the
// connection, the backup and the restore alike, and the one sentence that names each cause.
// Each command adds to that sentence what it means for its own work and what to do.
#pragma once

#include <QString>

enum TDatabaseFault {
    dfUnknown,        // nothing said tells more
    dfNoPath,         // the settings name no database
    dfNoFile,         // no such database file (here or on the server)
    dfNoFolder,       // the folder a file is to be written into is not there
    dfFolder,         // the name is a folder, not a file
    dfNotDatabase,    // the file is not a database, or is damaged past opening
    dfNoRights,       // a file or its folder cannot be written: rights, immutable, read-only disk
    dfNoRoom,         // the disk is full
    dfInUse,          // another program or user holds the database
    dfServerDown,     // the server does not answer
    dfNoHost,         // no computer of that name
    dfLoginRefused,   // the server refused the user and password the program signs in with
    dfSignInRights,   // that user may not do the work (not the owner, may not create databases)
    dfCopyMissing,    // the backup copy to be read is not there
    dfCopyDamaged,    // the backup copy is damaged or cut short
    dfCopyNotWritten, // the backup copy on a server could not be opened for writing (no more told)
};

// Where a fault is: the server (empty for this computer) and the file it concerns.
struct TFaultPlace {
    QString Server;
    QString File;
};

// The sentence that names a fault at Place, ending with a full stop; empty for dfUnknown.
QString FaultText(TDatabaseFault Fault, const TFaultPlace& Place);

// Connecting to the database Name ("server:path" when TypeSvr says a server) failed with
// EngineText: a local file tells more of itself than the engine's words.
TDatabaseFault ConnectFault(const QString& Name, const QString& EngineText);
// A restore job reading the copy Copy failed with EngineText: only a failure to read the copy
// is the copy's fault; the rest is the server's or the database's being written.
TDatabaseFault RestoreFault(const QString& EngineText, const QString& Copy);
// A backup job writing the copy Copy failed with EngineText. On this computer (Local) the copy's
// folder tells what the engine does not: whether it is there, and whether a folder stands in
// the copy's place.
TDatabaseFault BackupFault(const QString& EngineText, const QString& Copy, bool Local);

// The folder of a file (paths split on both '\' and '/').
QString FolderOf(const QString& File);
