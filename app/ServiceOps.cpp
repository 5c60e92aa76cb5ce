#include "ServiceOps.h"

#include "Connection.h"
#include "DMUnit.h"
#include "DatabaseFaults.h"
#include "Dialogs.h"
#include "ErrorTexts.h"
#include "IBServices.h"
#include "Schema.h"
#include "ScopeGuard.h"
#include "varer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void info(const QString& Text) {
    GetUserInteraction()->MessageBox(Text, QStringLiteral("Інформація"),
                                     MB_OK | MB_ICONINFORMATION);
}

void error(const QString& Text) {
    GetUserInteraction()->MessageBox(Text, QString::fromUtf16(SErrorCaption), MB_OK | MB_ICONERROR);
}

bool ask(const QString& Text, const QString& Caption) {
    return GetUserInteraction()->MessageBox(Text, Caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void wait(const TWaitHook& Wait, bool Show) {
    if (Wait) Wait(Show);
}

// Protocol and server of a service: TCP to NameSvr in server mode, else the local engine; the
// same sign-in as the database's.
void setUp(TIBCustomService& S) {
    if (ServerMode()) {
        S.SetProtocol(TCP);
        S.SetServerName(NameSvr);
    } else {
        S.SetProtocol(Local);
        S.SetServerName(QString());
    }
    S.SetLoginPrompt(false);
    S.GetParams()->Clear();
    S.GetParams()->Add(QStringLiteral("user_name=") + SignInUser());
    S.GetParams()->Add(QStringLiteral("password=") + SignInPassword());
}

} // namespace

QString BackupFileName(const QString& DatabaseFile) {
    const int slash = std::max(DatabaseFile.lastIndexOf(u'\\'), DatabaseFile.lastIndexOf(u'/'));
    const QString dir = DatabaseFile.left(slash + 1);
    QString name = DatabaseFile.mid(slash + 1);
    const int dot = name.lastIndexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    return dir + name + QStringLiteral(".gbk");
}

QString SiblingFileName(const QString& File, const QString& Suffix) {
    const int slash = std::max(File.lastIndexOf(u'\\'), File.lastIndexOf(u'/'));
    const int dot = File.lastIndexOf(u'.');
    if (dot <= slash + 1) return File + Suffix;
    return File.left(dot) + Suffix + File.mid(dot);
}

namespace {

const QString SUnchanged = QStringLiteral("Базу даних не змінено.");

// The failure of a service job: what failed in our words, then the engine's own lines.
QString jobFailure(const QString& What, const QString& EngineText) {
    QString text = What;
    if (!EngineText.isEmpty()) text += QStringLiteral("\n\n") + EngineText;
    return text;
}

// The server a service's files are on, in the settings' server mode; none for this computer.
QString serverName() {
    return ServerMode() ? NameSvr : QString();
}

// What the backup and the restore add to a fault of the server: what to do about it.
QString serverAdvice(TDatabaseFault Fault) {
    switch (Fault) {
    case dfServerDown:
        return QStringLiteral(" Переконайтеся, що сервер працює і мережа до нього є, і повторіть.");
    case dfNoHost:
        return QStringLiteral(" Перевірте назву або IP-адресу сервера в «Сервіс» → «Настройки».");
    default:
        // the sentences of a refused sign-in say themselves what to check
        return QString();
    }
}

// The server did not answer or did not let the program in (or not for this work): the job never
// came to a file.
bool isServerFault(TDatabaseFault Fault) {
    return Fault == dfServerDown || Fault == dfNoHost || Fault == dfLoginRefused ||
           Fault == dfSignInRights;
}

// What a restore of Backup into Database (the database Target, or its trial) ran into, in our
// words, without saying whether the database changed: the caller adds that. On a server the
// folder is the server's.
QString restoreFaultText(TDatabaseFault Fault, const QString& Backup, const QString& Target,
                         const QString& Database) {
    const QString innocent = QStringLiteral(" Резервна копія %1 тут ні до чого.").arg(Backup);
    switch (Fault) {
    case dfCopyMissing:
        return FaultText(Fault, {serverName(), Backup});
    case dfCopyDamaged:
        return FaultText(Fault, {serverName(), Backup}) +
               QStringLiteral(" Відновити з неї базу неможливо.");
    case dfNoRoom:
        return FaultText(Fault, {serverName(), Target}) +
               QStringLiteral(" На час відновлення поруч із базою потрібне місце ще на одну її "
                              "копію: звільніть місце і повторіть. Резервна копія %1 тут ні до "
                              "чого: не викидайте її.")
                   .arg(Backup);
    case dfNoRights:
        return FaultText(Fault, {serverName(), Database}) +
               QStringLiteral(" Тому базу не відновлено: попросіть адміністратора дати доступ і "
                              "повторіть.") +
               innocent;
    case dfNoFolder:
    case dfFolder:
        return FaultText(Fault, {serverName(), Database}) +
               QStringLiteral(" Тому базу не відновлено: перевірте шлях до бази в «Сервіс» → "
                              "«Настройки».") +
               innocent;
    case dfInUse:
        return FaultText(Fault, {serverName(), Target}) +
               QStringLiteral(" Замінити її зараз не можна: попросіть усіх вийти з програми і "
                              "повторіть.");
    case dfServerDown:
    case dfNoHost:
    case dfLoginRefused:
    case dfSignInRights:
        return FaultText(Fault, {NameSvr, QString()}) + serverAdvice(Fault) + innocent;
    default:
        break;
    }
    return QStringLiteral("Не вдалося записати відновлену базу у файл %1%2.")
        .arg(Database, ServerMode() ? QStringLiteral(" на сервері «%1»").arg(NameSvr) : QString());
}

// The message of a backup of the settings' database into Copy that failed with EngineText
// while the job wrote Written (on this computer a file beside the copy, which takes the copy's
// name once whole; on a server the copy itself): what failed, why, and what became of the
// previous copy.
QString backupFailureText(const QString& EngineText, const QString& Copy, const QString& Written) {
    const bool server = ServerMode();
    const TDatabaseFault fault = BackupFault(EngineText, Written, !server);
    QString why;
    switch (fault) {
    case dfServerDown:
    case dfNoHost:
    case dfLoginRefused:
    case dfSignInRights:
        why = FaultText(fault, {NameSvr, QString()}) + serverAdvice(fault);
        break;
    case dfNoRoom:
        why = FaultText(fault, {serverName(), Copy}) +
              QStringLiteral(" Звільніть місце і повторіть резервування.");
        break;
    case dfFolder:
        why = FaultText(fault, {serverName(), Written}) +
              QStringLiteral(" Приберіть цю папку або попросіть адміністратора і повторіть.");
        break;
    case dfNoRights:
    case dfNoFolder:
    case dfCopyNotWritten:
        why = FaultText(fault, {serverName(), Copy}) +
              QStringLiteral(" Попросіть адміністратора дати доступ до папки і повторіть.");
        break;
    case dfNotDatabase:
    case dfInUse:
        why = FaultText(fault, {serverName(), PathFileSvr});
        break;
    default:
        break;
    }
    // On this computer the copy is written beside the last one; on a server straight into it,
    // which a job that never came to the file leaves as it was.
    const bool untouched = !server || isServerFault(fault) || fault == dfCopyNotWritten ||
                           fault == dfNoRights || fault == dfNoFolder || fault == dfFolder;
    QString previous;
    if (untouched)
        previous = QStringLiteral("Попередня резервна копія, якщо вона була, залишилася без змін.");
    else if (fault == dfNoRoom)
        previous = QStringLiteral("На сервері копія пишеться просто у файл %1, тому попередньої "
                                  "копії в ньому вже немає: файл неповний або його немає зовсім. "
                                  "Не відновлюйте з нього базу, поки резервування не вдасться.")
                       .arg(Copy);
    else
        previous = QStringLiteral("На сервері копія пишеться просто у файл %1, тому попередню "
                                  "копію в ньому могло бути вже замінено неповною. Не відновлюйте "
                                  "з нього базу, поки резервування не вдасться.")
                       .arg(Copy);
    QString text =
        QStringLiteral("Резервування бази %1 у файл %2 не вдалося.").arg(PathFileSvr, Copy);
    if (!why.isEmpty()) text += u' ' + why;
    return jobFailure(text + u' ' + previous, EngineText);
}

// Runs a backup of Database into File through the service manager and waits for its end.
void runBackup(const QString& Database, const QString& File) {
    TIBBackupService backup(nullptr);
    setUp(backup);
    backup.Attach();
    TScopeGuard detach([&] { backup.Detach(); });
    backup.SetVerbose(true);
    backup.SetDatabaseName(Database);
    backup.GetBackupFile()->Clear();
    backup.GetBackupFile()->Add(File);
    backup.ServiceStart();
    backup.WaitForEnd();
    detach.End();
    backup.Detach();
}

// Runs a restore of Backup into Database and waits for its end; raises when the job failed
// (the service says so, also of a backup cut short).
void runRestore(const QString& Backup, const QString& Database, TRestoreOptions Options) {
    TIBRestoreService restore(nullptr);
    setUp(restore);
    restore.Attach();
    TScopeGuard detach([&] { restore.Detach(); });
    restore.SetVerbose(true);
    restore.SetOptions(Options);
    restore.SetPageBuffers(3000);
    restore.SetPageSize(4096);
    restore.GetDatabaseName()->Clear();
    restore.GetDatabaseName()->Add(Database);
    restore.GetBackupFile()->Clear();
    restore.GetBackupFile()->Add(Backup);
    restore.ServiceStart();
    restore.WaitForEnd();
    detach.End();
    restore.Detach();
}

// The connection string of a database file as the settings reach it (a path on the server in
// server mode).
QString connectionOf(const QString& File) {
    return ServerMode() ? NameSvr + u':' + File : File;
}

// A connection of its own to the database File, apart from the data module's.
struct TOwnConnection {
    TIBDatabase Db{nullptr};
    TIBTransaction Tr{nullptr};
    explicit TOwnConnection(const QString& Connection) {
        Db.SetDatabaseName(Connection);
        Db.GetParams()->AddStrings(ConnectionLines());
        Db.SetLoginPrompt(false);
        Db.SetDefaultTransaction(&Tr);
        Tr.SetDefaultDatabase(&Db);
    }
    // The first row of Sql, each column as text.
    QStringList Row(const QString& Sql) {
        TIBQuery q(nullptr);
        q.SetDatabase(&Db);
        q.SetTransaction(&Tr);
        q.GetSQL()->SetText(Sql);
        q.Open();
        QStringList row;
        for (int i = 0; !q.IsEmpty() && i < q.GetFieldCount(); ++i)
            row << q.Fields(i)->GetAsString();
        q.Close();
        if (Tr.InTransaction()) Tr.Commit();
        return row;
    }
};

// Whether the database restored at File holds the tables of a personnel database; with Drop
// it is dropped afterwards (a trial on a server).
bool isPersonnelDatabase(const QString& File, bool Drop) {
    TOwnConnection c(connectionOf(File));
    c.Db.Open();
    QStringList names;
    for (const TSchemaTable& t : SchemaTables())
        names << QStringLiteral("'%1'").arg(QString::fromLatin1(t.Name));
    const QStringList row =
        c.Row(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME in (%1)")
                  .arg(names.join(u',')));
    const bool whole = !row.isEmpty() && row[0].toInt() == int(SchemaTables().size());
    if (Drop)
        c.Db.DropDatabase();
    else
        c.Db.Close();
    return whole;
}

// The database Target on the server as it is before a restore: how many others are connected
// to it, and the moment it was made (which a restore changes), read to the engine's fraction of a
// second, since a restore can come within the second the database was made; Stamp stays empty
// when it cannot be opened (then nobody can be connected either).
struct TServerLook {
    int Others = 0;
    QString Stamp;
    bool LoginRefused = false; // the server did not let the program's user in
};

const QString SLookSql = QStringLiteral(
    "select (select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
    "and MON$SYSTEM_FLAG = 0), cast(MON$CREATION_DATE as varchar(60)) from MON$DATABASE");

TServerLook lookAt(const QString& Target) {
    TServerLook look;
    try {
        QStringList row;
        TIBDatabase* db = DM->Database;
        if (db->GetConnected() && db->GetDatabaseName() == connectionOf(Target)) {
            // through the program's own attachment, which is not counted
            TIBTransaction tr(nullptr);
            tr.SetDefaultDatabase(db);
            TIBQuery q(nullptr);
            q.SetDatabase(db);
            q.SetTransaction(&tr);
            q.GetSQL()->SetText(SLookSql);
            q.Open();
            row << q.Fields(0)->GetAsString() << q.Fields(1)->GetAsString();
            q.Close();
            if (tr.InTransaction()) tr.Commit();
        } else {
            TOwnConnection c(connectionOf(Target));
            c.Db.Open();
            row = c.Row(SLookSql);
            c.Db.Close();
        }
        if (row.size() == 2) {
            look.Others = row[0].toInt();
            look.Stamp = row[1];
        }
    } catch (Exception& E) {
        look.LoginRefused = RestoreFault(E.Message, QString()) == dfLoginRefused;
    }
    return look;
}

// The moment the database Target on the server was made; empty when it cannot be opened.
QString stampOf(const QString& Target) {
    try {
        TOwnConnection c(connectionOf(Target));
        c.Db.Open();
        const QStringList row = c.Row(SLookSql);
        c.Db.Close();
        return row.size() == 2 ? row[1] : QString();
    } catch (Exception&) {
        return QString();
    }
}

// Drops what a failed restore left at File on the server; false when a file is known to stay
// there (the server cannot open it to drop it: a database cut short by a full disk, say). A
// server that cannot be reached, or does not let the program in, tells nothing of it.
bool dropOnServer(const QString& File) {
    try {
        TOwnConnection c(connectionOf(File));
        c.Db.Open();
        c.Db.DropDatabase();
        return true;
    } catch (Exception& E) {
        return E.Message.contains(QLatin1String("No such file or directory")) ||
               isServerFault(RestoreFault(E.Message, QString()));
    }
}

// Removes a file of ours left by an earlier, interrupted restore.
void removeLeftover(const QString& File) {
    if (!ServerMode() && QFileInfo::exists(File)) QFile::remove(File);
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A file of ours for the copy to be written into, readable by its owner alone from the start
// (the engine writes into the file that is there). Nothing is made where something is in the
// way: the engine then fails on it and the failure names the cause.
void makeOwnerOnly(const QString& File) {
    const int fd =
        ::open(QFile::encodeName(File).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

bool setOwnerOnly(const QString& File) {
    return ::chmod(QFile::encodeName(File).constData(), 0600) == 0;
}

// The SHA-256 digest of a file in hexadecimal; empty when it cannot be read whole.
QByteArray digestOf(const QString& File) {
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) return QByteArray();
    return hash.result().toHex();
}

// Writes the digest line of Copy, which is to be named Name ("<digest>  <name>", as sha256sum
// writes and checks it), into File, readable by its owner alone; false (errno set) when it
// could not be written whole.
bool writeDigest(const QString& File, const QString& Copy, const QString& Name) {
    const QByteArray digest = digestOf(Copy);
    if (digest.isEmpty()) return false;
    const QByteArray line = digest + "  " + QFile::encodeName(QFileInfo(Name).fileName()) + '\n';
    const int fd =
        ::open(QFile::encodeName(File).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool whole =
        ::write(fd, line.constData(), size_t(line.size())) == line.size() && ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return whole && setOwnerOnly(File);
}

enum TCopyCheck { ccMatches, ccDiffers, ccNoDigest };

// Whether the copy is the one its digest was written for. A digest file that holds no digest
// (altered) is no match either. A copy that cannot be read is left to the restore, which names
// the cause.
TCopyCheck checkCopy(const QString& Copy) {
    QFile f(BackupDigestFileName(Copy));
    if (!f.exists()) return ccNoDigest;
    if (!f.open(QIODevice::ReadOnly)) return ccDiffers;
    const QByteArray written = f.read(64).toLower();
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    if (!hex.match(QString::fromLatin1(written)).hasMatch()) return ccDiffers;
    const QByteArray now = digestOf(Copy);
    return now.isEmpty() || now == written ? ccMatches : ccDiffers;
}

// Restores Backup into Trial (beside Target) and checks it: empty when it holds a whole
// personnel database, else the message for the user. On a server the trial is dropped again,
// also after a failure.
QString trialRestore(const QString& Backup, const QString& Trial, const QString& Target) {
    const bool server = ServerMode();
    QString failure;
    try {
        runRestore(Backup, Trial,
                   server ? TRestoreOptions{Replace, UseAllSpace}
                          : TRestoreOptions{CreateNewDB, UseAllSpace});
        try {
            if (!isPersonnelDatabase(Trial, server))
                failure = QStringLiteral("Файл ") + Backup +
                          QStringLiteral(" не є резервною копією бази кадрів. ") + SUnchanged;
        } catch (Exception& E) {
            failure = jobFailure(QStringLiteral("Базу, відновлену з копії ") + Backup +
                                     QStringLiteral(", не вдалося відкрити. ") + SUnchanged,
                                 E.Message);
        }
    } catch (Exception& E) {
        failure =
            jobFailure(restoreFaultText(RestoreFault(E.Message, Backup), Backup, Target, Trial) +
                           u' ' + SUnchanged,
                       E.Message);
    }
    if (!failure.isEmpty() && server && !dropOnServer(Trial))
        failure += QStringLiteral("\n\nНа сервері лишився неповний файл %1: його можна видалити.")
                       .arg(Trial);
    return failure;
}

// The outcome of a restore: empty when it succeeded, else the message for the user.
QString restoreLocal(const QString& Target, const QString& Backup) {
    const QString trial = RestoreTrialFileName(Target);
    const QString previous = PreviousDatabaseFileName(Target);
    removeLeftover(trial);
    TScopeGuard dropTrial([&] { QFile::remove(trial); });
    const QString failure = trialRestore(Backup, trial, Target);
    if (!failure.isEmpty()) return failure;
    // The restored copy is whole: it takes the database's place, the old file stays beside it
    // as the previous database. Nobody may have the file open meanwhile.
    DisconnectDatabase();
    TDatabaseFileHold hold(Target);
    if (hold.InUseElsewhere()) return HeldElsewhereText(Target) + u' ' + SUnchanged;
    const QByteArray target = QFile::encodeName(Target);
    const QByteArray prev = QFile::encodeName(previous);
    const bool hadTarget = QFileInfo::exists(Target);
    if (hadTarget && ::rename(target.constData(), prev.constData()) != 0)
        return QStringLiteral("Не вдалося перейменувати файл бази ") + Target +
               QStringLiteral(": ") + systemError() + QStringLiteral(". ") + SUnchanged;
    if (::rename(QFile::encodeName(trial).constData(), target.constData()) != 0) {
        const QString reason = systemError();
        if (hadTarget) ::rename(prev.constData(), target.constData());
        return QStringLiteral("Не вдалося записати відновлену базу у файл ") + Target +
               QStringLiteral(": ") + reason + QStringLiteral(". ") + SUnchanged;
    }
    dropTrial.End();
    // the database it replaced, every employee's data in it, for its owner's eyes only
    if (hadTarget) setOwnerOnly(previous);
    return QString();
}

QString restoreOnServer(const QString& Target, const QString& Backup, const QString& Stamp,
                        const TWaitHook& Wait) {
    // A trial restore beside the database, checked and dropped; only then the real one.
    const QString failure = trialRestore(Backup, RestoreTrialFileName(Target), Target);
    if (!failure.isEmpty()) return failure;
    // The database as it is now, kept as a backup of its own until the next restore.
    const QString previous = BackupFileName(PreviousDatabaseFileName(Target));
    DisconnectDatabase();
    bool havePrevious = true;
    try {
        runBackup(Target, previous);
    } catch (Exception& E) {
        // a user the server does not let do it could not restore over the database either
        const TDatabaseFault fault = RestoreFault(E.Message, Backup);
        if (fault == dfLoginRefused || fault == dfSignInRights)
            return jobFailure(restoreFaultText(fault, Backup, Target, Target) + u' ' + SUnchanged,
                              E.Message);
        if (Wait) Wait(false);
        QString why = FaultText(BackupFault(E.Message, previous, false), {NameSvr, previous});
        if (!why.isEmpty()) why.prepend(u' ');
        const bool anyway =
            GetUserInteraction()->MessageBox(
                jobFailure(QStringLiteral("Не вдалося зберегти копію поточної бази ") + Target +
                               QStringLiteral(" у файл ") + previous + u'.' + why +
                               QStringLiteral(" Відновити базу без копії поточної?"),
                           E.Message),
                QStringLiteral("Відновлення бази"), MB_YESNO | MB_ICONWARNING) == IDYES;
        if (!anyway) return QStringLiteral("Відновлення скасовано. ") + SUnchanged;
        if (Wait) Wait(true);
        havePrevious = false;
    }
    try {
        runRestore(Backup, Target, {Replace, UseAllSpace});
    } catch (Exception& E) {
        const QString what =
            restoreFaultText(RestoreFault(E.Message, Backup), Backup, Target, Target);
        // A job refused before it began (another user came in meanwhile, say) left the
        // database as it was: the same database is there, made at the same moment.
        if (!Stamp.isEmpty() && stampOf(Target) == Stamp)
            return jobFailure(what + u' ' + SUnchanged, E.Message);
        // Whatever the job left is replaced by the copy made a moment ago.
        QString back;
        try {
            if (!havePrevious) throw EIBError(QString());
            runRestore(previous, Target, {Replace, UseAllSpace});
            back = QStringLiteral("Базу повернуто до стану перед відновленням: дані в ній ті "
                                  "самі, що були.");
        } catch (Exception&) {
            back = QStringLiteral("Базу даних змінено: відновлення обірвалося, і база може бути "
                                  "неповною. ") +
                   (havePrevious ? QStringLiteral("Копія бази перед відновленням збережена на "
                                                  "сервері у файлі ") +
                                       previous +
                                       QStringLiteral(": попросіть адміністратора відновити "
                                                      "базу з неї.")
                                 : QStringLiteral("Копії бази перед відновленням немає."));
        }
        return jobFailure(what + u' ' + back, E.Message);
    }
    return QString();
}

} // namespace

QString BackupDigestFileName(const QString& Backup) {
    return Backup + QStringLiteral(".sha256");
}

QString DamagedCopyText(const QString& Backup) {
    // (a copy put there by hand differs too: the officer is told how to go on with it)
    return QStringLiteral("Відновити базу з резервної копії %1 неможливо, бо копію пошкоджено: "
                          "вона не збігається з тією, що була записана. ")
               .arg(Backup) +
           SUnchanged +
           QStringLiteral(" Якщо цю копію покладено сюди іншою програмою чи вручну, видаліть "
                          "файл %1: тоді програма спитає, чи відновлювати з копії без перевірки.")
               .arg(BackupDigestFileName(Backup));
}

QString UncheckedCopyQuestion(const QString& Backup) {
    const QString why =
        ServerMode()
            ? QStringLiteral("Резервну копію %1 на сервері «%2» програма перевірити не може: "
                             "копію пише й читає сам сервер.")
                  .arg(Backup, NameSvr)
            : QStringLiteral("Резервну копію %1 неможливо перевірити: поруч із нею немає файлу "
                             "%2 з її контрольною сумою (копію зробила не ця програма або її "
                             "попередня версія).")
                  .arg(Backup, BackupDigestFileName(Backup));
    return why + QStringLiteral(" Якщо копію пошкоджено, відновлена база може бути неповною або "
                                "з іншими даними, ніж були. Відновити базу з цієї копії?");
}

QString RestoreTrialFileName(const QString& DatabaseFile) {
    return SiblingFileName(DatabaseFile, QStringLiteral(".restoring"));
}

QString PreviousDatabaseFileName(const QString& DatabaseFile) {
    return SiblingFileName(DatabaseFile, QStringLiteral(".before-restore"));
}

QString HeldElsewhereText(const QString& DatabaseFile) {
    return FaultText(dfInUse, {QString(), DatabaseFile}) +
           QStringLiteral(" Закрийте її і повторіть.");
}

bool BackupDatabase(const TWaitHook& Wait) {
    if (!ask(QStringLiteral("Ви дійсно бажаєте зробити резервування бази?"),
             QStringLiteral("Резервування бази")))
        return false;
    const QString file = BackupFileName(PathFileSvr);
    // The engine writes the database's path into the copy with a length of one byte: from a
    // copy of a database whose path is longer, nothing can be restored. None is made, and the
    // last copy stays.
    qsizetype pathBytes = QFile::encodeName(PathFileSvr).size();
    if (!ServerMode())
        pathBytes = std::max(pathBytes,
                             QFile::encodeName(QFileInfo(PathFileSvr).absoluteFilePath()).size());
    if (pathBytes > MaxBackupPathBytes) {
        error(QStringLiteral("Резервування бази %1 у файл %2 не зроблено: шлях до бази задовгий "
                             "(%3 байтів, а найбільше %4), і з копії такої бази її неможливо було "
                             "б відновити. Перенесіть базу в папку з коротшим шляхом і вкажіть "
                             "його в «Сервіс» → «Настройки». Попередня резервна копія, якщо вона "
                             "була, залишилася без змін.")
                  .arg(PathFileSvr, file)
                  .arg(pathBytes)
                  .arg(MaxBackupPathBytes));
        return false;
    }
    wait(Wait, true);
    QString failure;
    if (ServerMode()) {
        try {
            runBackup(PathFileSvr, file);
        } catch (Exception& E) {
            failure = backupFailureText(E.Message, file, file);
        }
    } else {
        // The new copy replaces the last one only once it is whole, with its digest beside it;
        // both are readable by their owner alone (the copy holds every employee's data).
        const QString partial = SiblingFileName(file, QStringLiteral(".partial"));
        const QString digest = BackupDigestFileName(file);
        const QString digestPartial = BackupDigestFileName(partial);
        removeLeftover(partial);
        removeLeftover(digestPartial);
        TScopeGuard dropPartial([&] {
            QFile::remove(partial);
            QFile::remove(digestPartial);
        });
        try {
            makeOwnerOnly(partial);
            runBackup(PathFileSvr, partial);
            const QByteArray copy = QFile::encodeName(file);
            const QByteArray sum = QFile::encodeName(digest);
            // (the last copy's digest goes first: a copy never stands beside another's digest)
            if (!setOwnerOnly(partial) || !writeDigest(digestPartial, partial, file))
                failure = backupFailureText(systemError(), file, digest);
            else if ((::unlink(sum.constData()) != 0 && errno != ENOENT) ||
                     ::rename(QFile::encodeName(partial).constData(), copy.constData()) != 0 ||
                     ::rename(QFile::encodeName(digestPartial).constData(), sum.constData()) != 0)
                failure = backupFailureText(systemError(), file, file);
            else
                dropPartial.End();
        } catch (Exception& E) {
            failure = backupFailureText(E.Message, file, partial);
        }
    }
    wait(Wait, false);
    if (!failure.isEmpty()) {
        error(failure);
        return false;
    }
    info(QStringLiteral("Резервування бази закінчено"));
    return true;
}

QString OthersConnectedText(int Others) {
    return QStringLiteral("До бази підключені інші користувачі (%1): попросіть їх вийти з "
                          "програми і повторіть. Базу даних не змінено.")
        .arg(Others);
}

bool RestoreDatabase(const TWaitHook& Wait, const std::function<bool()>& CloseWindows) {
    if (!ask(QStringLiteral("Ви дійсно бажаєте відновити базу?"),
             QStringLiteral("Відновлення бази")))
        return false;
    const QString target = PathFileSvr;
    const QString backup = BackupFileName(target);
    const bool wasConnected = DM->Database->GetConnected();
    // What refuses the restore is found out first, while the windows are still as they were:
    // a refusal leaves the officer's work on the screen.
    QString failure;
    TServerLook look;
    if (!target.isEmpty() && ServerMode()) look = lookAt(target);
    if (target.isEmpty()) {
        failure = QStringLiteral("У настройках не вказано файл бази даних.");
    } else if (!ServerMode() && !QFileInfo::exists(backup)) {
        failure = FaultText(dfCopyMissing, {QString(), backup}) + u' ' + SUnchanged;
    } else if (!ServerMode() && !wasConnected && DatabaseFileInUse(target)) {
        failure = HeldElsewhereText(target) + u' ' + SUnchanged;
    } else if (look.LoginRefused) {
        // nothing more is tried with a sign-in the server refused
        failure = FaultText(dfLoginRefused, {NameSvr, QString()}) + u' ' + SUnchanged;
    } else if (look.Others > 0) {
        // Nobody may lose the database under them: the others go first, nothing is done.
        failure = OthersConnectedText(look.Others);
    }
    // The copy is the one that was written, or the user agrees to a copy that cannot be checked.
    TCopyCheck copy = ccNoDigest;
    if (failure.isEmpty() && !ServerMode()) {
        copy = checkCopy(backup);
        if (copy == ccDiffers) failure = DamagedCopyText(backup);
    }
    if (!failure.isEmpty()) {
        error(failure);
        return false;
    }
    if (copy == ccNoDigest && GetUserInteraction()->MessageBox(
                                  UncheckedCopyQuestion(backup), QStringLiteral("Відновлення бази"),
                                  MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return false;
    if (CloseWindows && !CloseWindows()) return false;
    if (!MayDropPendingChanges()) return false;
    wait(Wait, true);
    try {
        failure = ServerMode() ? restoreOnServer(target, backup, look.Stamp, Wait)
                               : restoreLocal(target, backup);
    } catch (Exception& E) {
        failure =
            jobFailure(QStringLiteral("Відновлення бази не вдалося. ") + SUnchanged, E.Message);
    }
    // Connected as before a failure, and to the restored database after a success; a failure
    // to connect says so itself.
    if (failure.isEmpty() || wasConnected) ConnectDatabase(Wait);
    wait(Wait, false);
    if (!failure.isEmpty()) {
        error(failure);
        return false;
    }
    info(QStringLiteral("Відновлення бази закінчено"));
    return true;
}

namespace {

// A sentence to follow a colon.
QString lowerFirst(QString Text) {
    if (!Text.isEmpty()) Text[0] = Text[0].toLower();
    return Text;
}

// Why a new database cannot be made as Name, told before anything is touched: a database (or
// any file) there already, the database in use, a server that does not answer. Empty when the
// way is free.
QString newDatabaseRefusal(const QString& Name, bool Ours) {
    const QString settings = QStringLiteral("«Сервіс» → «Настройки»");
    // Something is there already: a new database is not written over it, whatever it is.
    const auto taken = [&settings](const QString& What, const char* OverIt) {
        return What + QStringLiteral(", і програма не записує нову базу поверх %1: повторна "
                                     "спроба нічого не змінить. Щоб створити нову базу, вкажіть "
                                     "у %2 інший файл.")
                          .arg(QString::fromUtf8(OverIt), settings);
    };
    if (Ours)
        return QStringLiteral("це база, з якою ви зараз працюєте, і програма не записує нову "
                              "базу поверх неї. Щоб створити нову, вкажіть у %1 інший файл.")
            .arg(settings);
    if (!ServerMode()) {
        if (DatabaseFileInUse(Name)) return lowerFirst(HeldElsewhereText(Name));
        if (QFileInfo(Name).isDir())
            return taken(QStringLiteral("за цим шляхом уже є папка"), "неї");
        if (QFileInfo::exists(Name))
            return taken(QStringLiteral("за цим шляхом уже є файл"), "нього");
        // The folder the new file would go into must be there (a mistyped path).
        const QString folder = QFileInfo(Name).absolutePath();
        if (!QFileInfo(folder).isDir())
            return QStringLiteral("папки «%1» немає. Створіть її або вкажіть у %2 файл в іншій "
                                  "папці.")
                .arg(QDir::toNativeSeparators(folder), settings);
        return QString();
    }
    // On a server: whatever opens, or fails for another reason than a missing file, is there.
    QString said;
    try {
        TOwnConnection c(Name);
        c.Db.Open();
        c.Db.Close();
        return taken(QStringLiteral("на сервері за цією адресою вже є база даних"), "неї") +
               QStringLiteral(" Щоб працювати з нею, виберіть там OK, нічого не змінюючи.");
    } catch (Exception& E) {
        said = E.Message;
    }
    const QString host = Name.left(Name.indexOf(u':'));
    switch (const TDatabaseFault fault = ConnectFault(Name, said)) {
    case dfNoFile:
        return QString();
    case dfServerDown:
    case dfNoHost:
    case dfLoginRefused:
        return lowerFirst(FaultText(fault, {host, QString()}) + serverAdvice(fault));
    case dfFolder:
        return taken(QStringLiteral("на сервері за цією адресою вже є папка"), "неї");
    default:
        return taken(QStringLiteral("на сервері за цією адресою вже є файл"), "нього") +
               QStringLiteral("\n\n") + said;
    }
}

// The line that ends a refused or failed new database: the database the program stays with.
QString stayingWith(const QString& Current) {
    return Current.isEmpty()
               ? QString()
               : QStringLiteral("\n\nПрограма й далі працює з базою %1.").arg(Current);
}

} // namespace

bool NewDatabase(const TWaitHook& Wait, const std::function<bool()>& CloseWindows) {
    if (!ask(QStringLiteral("Ви дійсно бажаєте створити нову базу ") + FullNameSvr + u'?',
             QStringLiteral("Увага")))
        return false;
    const QString head = QStringLiteral("Помилка створення нової бази ") + FullNameSvr;
    const QString current =
        DM->Database->GetConnected() ? DM->Database->GetDatabaseName() : QString();
    // Nothing is touched until the way is known to be free: refused, the program stays with
    // the database it has.
    const QString refused = newDatabaseRefusal(FullNameSvr, current == FullNameSvr);
    if (!refused.isEmpty()) {
        error(head + QStringLiteral(": ") + refused + stayingWith(current));
        return false;
    }
    // Only now do the windows close, and what is pending in them goes.
    if (CloseWindows && !CloseWindows()) return false;
    if (!MayDropPendingChanges()) return false;
    wait(Wait, true);
    try {
        DM->Database->SetConnected(false);
        DM->Database->SetDatabaseName(FullNameSvr);
        CreateNewBase();
    } catch (Exception& E) {
        // back to the database the program had
        QString staying;
        if (!current.isEmpty()) {
            try {
                DM->Database->SetDatabaseName(current);
                DM->Database->GetParams()->Clear();
                DM->Database->GetParams()->AddStrings(ConnectionLines());
                DM->Database->SetConnected(true);
                staying = stayingWith(current);
            } catch (Exception&) {
                DisconnectDatabase();
            }
        }
        wait(Wait, false);
        error(head + QStringLiteral(". Перевірте настройки та спробуйте ще раз.\n\n") +
              ExplainErrorMessage(E.Message) + staying);
        return false;
    }
    wait(Wait, false);
    info(QStringLiteral("Створено нову базу ") + FullNameSvr + u'.');
    return true;
}
