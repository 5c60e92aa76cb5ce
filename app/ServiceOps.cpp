#include "ServiceOps.h"

#include "Connection.h"
#include "DMUnit.h"
#include "Dialogs.h"
#include "IBServices.h"
#include "Schema.h"
#include "ScopeGuard.h"
#include "varer.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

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

// Protocol and server of a service: TCP to NameSvr in server mode, else the local engine.
void setUp(TIBCustomService& S, const QString& User) {
    if (TypeSvr == 1) {
        S.SetProtocol(TCP);
        S.SetServerName(NameSvr);
    } else {
        S.SetProtocol(Local);
        S.SetServerName(QString());
    }
    S.SetLoginPrompt(false);
    S.GetParams()->Clear();
    S.GetParams()->Add(QStringLiteral("user_name=") + User);
    S.GetParams()->Add(QStringLiteral("password=quartzfen"));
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

// Runs a backup of Database into File through the service manager and waits for its end.
void runBackup(const QString& Database, const QString& File) {
    TIBBackupService backup(nullptr);
    setUp(backup, QStringLiteral("SYSDBA"));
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
    setUp(restore, QStringLiteral("sysdba"));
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
    return TypeSvr == 1 ? NameSvr + u':' + File : File;
}

// Whether the database restored at File holds the tables of a personnel database; with Drop
// it is dropped afterwards (a trial on a server).
bool isPersonnelDatabase(const QString& File, bool Drop) {
    TIBDatabase db(nullptr);
    TIBTransaction tr(nullptr);
    db.SetDatabaseName(connectionOf(File));
    db.GetParams()->AddStrings(ConnectionLines());
    db.SetLoginPrompt(false);
    db.SetDefaultTransaction(&tr);
    tr.SetDefaultDatabase(&db);
    db.Open();
    QStringList names;
    for (const TSchemaTable& t : SchemaTables())
        names << QStringLiteral("'%1'").arg(QString::fromLatin1(t.Name));
    TIBQuery q(nullptr);
    q.SetDatabase(&db);
    q.SetTransaction(&tr);
    q.GetSQL()->SetText(
        QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME in (%1)")
            .arg(names.join(u',')));
    q.Open();
    const bool whole = q.Fields(0)->GetAsInteger() == int(SchemaTables().size());
    q.Close();
    if (tr.InTransaction()) tr.Commit();
    if (Drop)
        db.DropDatabase();
    else
        db.Close();
    return whole;
}

// Removes a file of ours left by an earlier, interrupted restore.
void removeLeftover(const QString& File) {
    if (TypeSvr != 1 && QFileInfo::exists(File)) QFile::remove(File);
}

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Restores Backup into Trial and checks it: empty when it holds a whole personnel database,
// else the message for the user. With Drop the trial database is dropped again.
QString trialRestore(const QString& Backup, const QString& Trial, TRestoreOptions Options,
                     bool Drop) {
    try {
        runRestore(Backup, Trial, Options);
    } catch (Exception& E) {
        return jobFailure(QStringLiteral("Резервна копія ") + Backup +
                              QStringLiteral(" пошкоджена або неповна: відновити з неї базу "
                                             "неможливо. ") +
                              SUnchanged,
                          E.Message);
    }
    try {
        if (!isPersonnelDatabase(Trial, Drop))
            return QStringLiteral("Файл ") + Backup +
                   QStringLiteral(" не є резервною копією бази кадрів. ") + SUnchanged;
    } catch (Exception& E) {
        return jobFailure(QStringLiteral("Базу, відновлену з копії ") + Backup +
                              QStringLiteral(", не вдалося відкрити. ") + SUnchanged,
                          E.Message);
    }
    return QString();
}

// The outcome of a restore: empty when it succeeded, else the message for the user.
QString restoreLocal(const QString& Target, const QString& Backup) {
    const QString trial = RestoreTrialFileName(Target);
    const QString previous = PreviousDatabaseFileName(Target);
    removeLeftover(trial);
    TScopeGuard dropTrial([&] { QFile::remove(trial); });
    const QString failure = trialRestore(Backup, trial, {CreateNewDB, UseAllSpace}, false);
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
    return QString();
}

QString restoreOnServer(const QString& Target, const QString& Backup, const TWaitHook& Wait) {
    // A trial restore beside the database, checked and dropped; only then the real one.
    const QString trial = RestoreTrialFileName(Target);
    const QString failure = trialRestore(Backup, trial, {Replace, UseAllSpace}, true);
    if (!failure.isEmpty()) return failure;
    // The database as it is now, kept as a backup of its own until the next restore.
    const QString previous = BackupFileName(PreviousDatabaseFileName(Target));
    DisconnectDatabase();
    try {
        runBackup(Target, previous);
    } catch (Exception& E) {
        if (Wait) Wait(false);
        const bool anyway =
            GetUserInteraction()->MessageBox(
                jobFailure(QStringLiteral("Не вдалося зберегти копію поточної бази ") + Target +
                               QStringLiteral(" у файл ") + previous +
                               QStringLiteral(". Відновити базу без копії поточної?"),
                           E.Message),
                QStringLiteral("Відновлення бази"), MB_YESNO | MB_ICONWARNING) == IDYES;
        if (!anyway) return QStringLiteral("Відновлення скасовано. ") + SUnchanged;
        if (Wait) Wait(true);
    }
    try {
        runRestore(Backup, Target, {Replace, UseAllSpace});
    } catch (Exception& E) {
        // Whatever the job left is replaced by the copy made a moment ago.
        QString back;
        try {
            runRestore(previous, Target, {Replace, UseAllSpace});
            back = QStringLiteral("Базу повернуто до стану перед відновленням.");
        } catch (Exception&) {
            back = QStringLiteral("Копія бази перед відновленням збережена у файлі ") + previous +
                   u'.';
        }
        return jobFailure(QStringLiteral("Відновлення бази ") + Target +
                              QStringLiteral(" не вдалося. ") + back,
                          E.Message);
    }
    return QString();
}

} // namespace

QString RestoreTrialFileName(const QString& DatabaseFile) {
    return SiblingFileName(DatabaseFile, QStringLiteral(".restoring"));
}

QString PreviousDatabaseFileName(const QString& DatabaseFile) {
    return SiblingFileName(DatabaseFile, QStringLiteral(".before-restore"));
}

QString HeldElsewhereText(const QString& DatabaseFile) {
    return QStringLiteral("Базу даних ") + DatabaseFile +
           QStringLiteral(" відкрила інша програма (можливо, ще одна копія цієї програми). "
                          "Закрийте її і повторіть.");
}

bool BackupDatabase(const TWaitHook& Wait) {
    if (!ask(QStringLiteral("Ви дійсно бажаєте зробити резервування бази?"),
             QStringLiteral("Резервування бази")))
        return false;
    wait(Wait, true);
    const QString file = BackupFileName(PathFileSvr);
    QString failure;
    try {
        if (TypeSvr == 1) {
            runBackup(PathFileSvr, file);
        } else {
            // The new copy replaces the last one only once it is whole.
            const QString partial = SiblingFileName(file, QStringLiteral(".partial"));
            removeLeftover(partial);
            TScopeGuard dropPartial([&] { QFile::remove(partial); });
            runBackup(PathFileSvr, partial);
            if (::rename(QFile::encodeName(partial).constData(),
                         QFile::encodeName(file).constData()) != 0)
                throw EIBError(systemError());
            dropPartial.End();
        }
    } catch (Exception& E) {
        failure = jobFailure(QStringLiteral("Резервування бази ") + PathFileSvr +
                                 QStringLiteral(" у файл ") + file +
                                 QStringLiteral(" не вдалося. Попередня резервна копія, якщо "
                                                "вона була, залишилася без змін."),
                             E.Message);
    }
    wait(Wait, false);
    if (!failure.isEmpty()) {
        error(failure);
        return false;
    }
    info(QStringLiteral("Резервування бази закінчено"));
    return true;
}

bool RestoreDatabase(const TWaitHook& Wait) {
    if (!ask(QStringLiteral("Ви дійсно бажаєте відновити базу?"),
             QStringLiteral("Відновлення бази")))
        return false;
    if (!MayDropPendingChanges()) return false;
    const QString target = PathFileSvr;
    const QString backup = BackupFileName(target);
    const bool wasConnected = DM->Database->GetConnected();
    QString failure;
    if (target.isEmpty()) {
        failure = QStringLiteral("У настройках не вказано файл бази даних.");
    } else if (TypeSvr != 1 && !QFileInfo::exists(backup)) {
        failure = QStringLiteral("Резервну копію бази ") + backup +
                  QStringLiteral(" не знайдено. ") + SUnchanged;
    } else if (TypeSvr != 1 && !wasConnected && DatabaseFileInUse(target)) {
        failure = HeldElsewhereText(target) + u' ' + SUnchanged;
    } else {
        wait(Wait, true);
        try {
            failure =
                TypeSvr == 1 ? restoreOnServer(target, backup, Wait) : restoreLocal(target, backup);
        } catch (Exception& E) {
            failure =
                jobFailure(QStringLiteral("Відновлення бази не вдалося. ") + SUnchanged, E.Message);
        }
        // Connected as before a failure, and to the restored database after a success; a
        // failure to connect says so itself.
        if (failure.isEmpty() || wasConnected) ConnectDatabase(Wait);
        wait(Wait, false);
    }
    if (!failure.isEmpty()) {
        error(failure);
        return false;
    }
    info(QStringLiteral("Відновлення бази закінчено"));
    return true;
}

bool NewDatabase(const TWaitHook& Wait) {
    if (!ask(QStringLiteral("Ви дійсно бажаєте створити нову базу ") + FullNameSvr + u'?',
             QStringLiteral("Увага")))
        return false;
    if (!MayDropPendingChanges()) return false;
    // A file another program has open is left alone.
    // A file another program has open is left alone (while it is our own database, no other
    // program can have it).
    const bool ours =
        DM->Database->GetConnected() && DM->Database->GetDatabaseName() == FullNameSvr;
    if (TypeSvr != 1 && !ours && DatabaseFileInUse(FullNameSvr)) {
        error(HeldElsewhereText(FullNameSvr));
        return false;
    }
    wait(Wait, true);
    try {
        DM->Database->SetConnected(false);
        DM->Database->SetDatabaseName(FullNameSvr);
        CreateNewBase();
    } catch (Exception&) {
        wait(Wait, false);
        error(QStringLiteral("Помилка створення нової бази ") + FullNameSvr +
              QStringLiteral(". Перевірте настройки та спробуйте ще раз."));
        return false;
    }
    wait(Wait, false);
    info(QStringLiteral("Створено нову базу ") + FullNameSvr + u'.');
    return true;
}
