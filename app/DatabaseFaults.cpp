/*
 * Sorts a database engine's error text, together with checks on the named file, into one
 * TDatabaseFault, and turns each fault into a Ukrainian message for the user. ConnectFault,
 * RestoreFault and BackupFault each run commonFault for causes shared by every command, then add
 * their own reading: local file checks, whether an I/O error names the backup copy, or the copy's
 * folder. FaultText then fills the message from the TFaultPlace's server and file. No state is
 * kept between calls, apart from the compiled I/O-error pattern.
 */
#include "DatabaseFaults.h"

#include "Connection.h"
#include "IBDatabase.h"
#include "varer.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Case-insensitive substring test against a Latin-1 phrase, so a phrase matches anywhere in a
// longer engine message.
bool says(const QString& Text, const char* Words) {
    return Text.contains(QLatin1String(Words), Qt::CaseInsensitive);
}

// The causes every command meets alike, from the engine's words alone: the server, another
// user, the disk, the rights, a folder or a file that is not a database where a file should be.
TDatabaseFault commonFault(const QString& Text) {
    // Checks run top to bottom and the first hit wins, so a message holding phrases from two
    // groups gets the earlier group's fault.
    if (says(Text, "Failed to locate host machine")) return dfNoHost;
    // (a server that hangs lets the connection's time run out: the client then says the
    // connection was rejected)
    if (says(Text, "Unable to complete network request") || says(Text, "Connection refused") ||
        says(Text, "timed out") || says(Text, "connection rejected") ||
        says(Text, "Error reading data from the connection"))
        return dfServerDown;
    if (says(Text, "user name and password are not defined")) return dfLoginRefused;
    if (says(Text, "must be SYSDBA or owner") || says(Text, "must be either SYSDBA or owner") ||
        says(Text, "no permission for CREATE access to DATABASE"))
        return dfSignInRights;
    if (says(Text, "might be in use") || says(Text, "lock time-out") || says(Text, "is in use") ||
        says(Text, "object in use"))
        return dfInUse;
    if (says(Text, "No space left on device") || says(Text, "File too large") ||
        says(Text, "Disk quota exceeded") || says(Text, "free disk space exhausted"))
        return dfNoRoom;
    if (says(Text, "Is a directory")) return dfFolder;
    if (says(Text, "not a valid database") || says(Text, "File size is less than expected"))
        return dfNotDatabase;
    // Comes after the sign-in rights group, so "no permission for CREATE access to DATABASE" stays
    // dfSignInRights and only the other "no permission for" texts land here.
    if (says(Text, "no permission for") || says(Text, "Permission denied") ||
        says(Text, "Operation not permitted") || says(Text, "Read-only file system"))
        return dfNoRights;
    return dfUnknown;
}

// The file an input or output error of the engine names, empty when it names none.
QString ioFile(const QString& Text) {
    // Compiled once and shared by all calls; only the first I/O error in the text is captured, and
    // the file name ends at the next double quote.
    static const QRegularExpression io(
        QStringLiteral(R"re(I/O error during "[^"]*" operation for file "([^"]*)")re"));
    const QRegularExpressionMatch m = io.match(Text);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool sameFile(const QString& A, const QString& B) {
    // Compares only the last path component, so "D:\copies\x.fbk" from the engine matches a Copy
    // of "/srv/x.fbk". An empty side is never the same file, so a text naming no file never counts
    // as the copy.
    return !A.isEmpty() && !B.isEmpty() && QFileInfo(A).fileName() == QFileInfo(B).fileName();
}

QString onServer(const TFaultPlace& Place) {
    // The leading space lets callers append the result straight after a name; it is empty when no
    // server is set.
    return Place.Server.isEmpty() ? QString()
                                  : QStringLiteral(" на сервері «%1»").arg(Place.Server);
}

} // namespace

QString FolderOf(const QString& File) {
    // Takes whichever separator comes later, so "C:\db/a.fdb" cuts at index 5 and gives "C:\db".
    // With no separator (-1) or one at index 0, the whole string comes back.
    const int slash = std::max(File.lastIndexOf(u'\\'), File.lastIndexOf(u'/'));
    return slash > 0 ? File.left(slash) : File;
}

QString FaultText(TDatabaseFault Fault, const TFaultPlace& Place) {
    const QString& file = Place.File;
    const QString on = onServer(Place);
    switch (Fault) {
    case dfUnknown:
        return QString();
    case dfNoPath:
        return QStringLiteral("Шлях до бази не задано.");
    case dfNoFile:
        return Place.Server.isEmpty()
                   ? QStringLiteral("Файлу «%1» немає.").arg(file)
                   : QStringLiteral("На сервері «%1» немає файлу «%2».").arg(Place.Server, file);
    case dfNoFolder:
        return QStringLiteral("Папки «%1»%2 немає.").arg(FolderOf(file), on);
    case dfFolder:
        return QStringLiteral("«%1»%2 — це папка, а не файл.").arg(file, on);
    case dfNotDatabase:
        return QStringLiteral("Файл «%1»%2 не є базою даних програми (або пошкоджений так, що його "
                              "не відкрити).")
            .arg(file, on);
    case dfNoRights:
        return QStringLiteral("Немає права записувати у файл «%1»%2 або в його папку: до них "
                              "немає доступу, їх захищено від змін або диск лише для читання.")
            .arg(file, on);
    case dfNoRoom:
        // Here the server part fills %1 and the folder fills %2, the reverse of the other cases.
        return QStringLiteral("Не вистачило місця на диску%1 у папці %2.").arg(on, FolderOf(file));
    case dfInUse:
        return QStringLiteral("Базу даних %1%2 відкрила інша програма або інший користувач "
                              "(можливо, ще одна копія цієї програми).")
            .arg(file, on);
    case dfServerDown:
        return QStringLiteral("Сервер бази даних «%1» не відповідає: чи він запущений?")
            .arg(Place.Server);
    case dfNoHost:
        return QStringLiteral("Комп'ютера «%1» у мережі не знайдено.").arg(Place.Server);
    case dfLoginRefused:
        return LoginRefusedText(Place.Server);
    case dfSignInRights:
        return SignInRightsText(Place.Server);
    case dfCopyMissing:
        return QStringLiteral("Резервну копію бази %1%2 не знайдено.").arg(file, on);
    case dfCopyDamaged:
        return QStringLiteral("Резервна копія %1 пошкоджена або неповна.").arg(file);
    case dfCopyNotWritten:
        return QStringLiteral("Файл резервної копії %1%2 не вдалося відкрити для запису: його "
                              "папки немає, у неї не можна записувати або на місці файлу стоїть "
                              "папка.")
            .arg(file, on);
    }
    // Reached only for a value outside the listed enumerators, since every case returns.
    return QString();
}

TDatabaseFault ConnectFault(const QString& Name, const QString& EngineText) {
    // A name of only spaces counts as no path at all.
    if (Name.trimmed().isEmpty()) return dfNoPath;
    const qsizetype colon = Name.indexOf(u':');
    // a drive letter ("C:\...") is no server
    if (!ServerMode() || colon <= 1) {
        // the file itself says more than the engine's words
        const QFileInfo file(Name);
        if (!file.exists()) return dfNoFile;
        if (file.isDir()) return dfFolder;
        if (DatabaseFileInUse(Name)) return dfInUse;
    }
    const TDatabaseFault common = commonFault(EngineText);
    if (common != dfUnknown) return common;
    // A missing file is read from the engine only after the shared causes, so a refused connection
    // is not reported as a missing file.
    if (says(EngineText, "No such file or directory")) return dfNoFile;
    return dfUnknown;
}

TDatabaseFault RestoreFault(const QString& EngineText, const QString& Copy) {
    const QString io = ioFile(EngineText);
    // Reading the copy failed: it is not there, or not whole. A server that did not answer
    // never came to it.
    if (sameFile(io, Copy)) {
        // Only faults about reaching or signing in to the server outrank the copy; others such as
        // dfNoRights still give dfCopyMissing or dfCopyDamaged.
        const TDatabaseFault common = commonFault(EngineText);
        if (common == dfServerDown || common == dfNoHost || common == dfLoginRefused ||
            common == dfSignInRights)
            return common;
        return says(EngineText, "No such file") ? dfCopyMissing : dfCopyDamaged;
    }
    const TDatabaseFault common = commonFault(EngineText);
    // dfNotDatabase is not passed on here: with no file named, it falls through to dfCopyDamaged.
    if (common != dfUnknown && common != dfNotDatabase) return common;
    // An I/O error on a file other than the copy: a missing file is read as a missing target
    // folder, and anything else stays unknown.
    if (!io.isEmpty()) return says(EngineText, "No such file") ? dfNoFolder : dfUnknown;
    // the engine's own complaints about what it reads, naming no file
    return dfCopyDamaged;
}

TDatabaseFault BackupFault(const QString& EngineText, const QString& Copy, bool Local) {
    const TDatabaseFault common = commonFault(EngineText);
    const bool onCopy =
        says(EngineText, "cannot open backup file") || sameFile(ioFile(EngineText), Copy);
    // Faults that are not about the copy, or that outrank it, come back as they are, which can be
    // dfUnknown.
    if (!onCopy || common == dfNoRoom || common == dfServerDown || common == dfNoHost ||
        common == dfLoginRefused || common == dfSignInRights)
        return common;
    // When Local is false the copy's path cannot be inspected here, so only a rights fault is told
    // apart from a general failure to write.
    if (!Local) return common == dfNoRights ? dfNoRights : dfCopyNotWritten;
    // The engine does not say why it could not open the copy; the folder does.
    if (!QFileInfo(FolderOf(Copy)).isDir()) return dfNoFolder;
    if (QFileInfo(Copy).isDir()) return dfFolder;
    // The folder exists and the copy is not a folder, so lack of rights is the remaining cause.
    return dfNoRights;
}
