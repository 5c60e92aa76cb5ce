#include "Connection.h"

#include "DMUnit.h"
#include "Dialogs.h"
#include "ErrorTexts.h"
#include "Forms.h"
#include "IBDatabase.h"
#include "Schema.h"
#include "varer.h"

#include <QFileInfo>

QString FormConnectionString() {
    return TypeSvr == 0 ? PathFileSvr : NameSvr + u':' + PathFileSvr;
}

QString ConnectErrorText(const QString& Name) {
    return QStringLiteral("Помилка підключення до бази ") + Name +
           QStringLiteral(". Перевірте настройки або створіть нову базу.");
}

namespace {

// The server and the path on it of a connection string in server mode ("host:path",
// "host/port:path"); no server for a local file.
void splitName(const QString& Name, QString& Host, QString& Path) {
    const qsizetype colon = Name.indexOf(u':');
    // a drive letter ("C:\...") is no server
    if (TypeSvr != 0 && colon > 1) {
        Host = Name.left(colon);
        Path = Name.mid(colon + 1);
    } else {
        Host.clear();
        Path = Name;
    }
}

bool says(const QString& Text, const char* Words) {
    return Text.contains(QLatin1String(Words), Qt::CaseInsensitive);
}

} // namespace

TConnectCause ConnectCause(const QString& Name, const QString& EngineText) {
    if (Name.trimmed().isEmpty()) return ccNoPath;
    QString host, path;
    splitName(Name, host, path);
    if (!host.isEmpty()) {
        if (says(EngineText, "Failed to locate host machine")) return ccNoHost;
        // (a server that hangs lets the connection's time run out: the client then says the
        // connection was rejected)
        if (says(EngineText, "Unable to complete network request") ||
            says(EngineText, "Connection refused") || says(EngineText, "timed out") ||
            says(EngineText, "connection rejected by remote interface"))
            return ccServerDown;
        if (says(EngineText, "user name and password are not defined")) return ccLoginRefused;
    } else {
        // the file itself says more than the engine's words
        const QFileInfo file(path);
        if (!file.exists()) return ccNoFile;
        if (file.isDir()) return ccFolder;
        if (DatabaseFileInUse(path)) return ccInUse;
    }
    if (says(EngineText, "Is a directory")) return ccFolder;
    if (says(EngineText, "not a valid database") ||
        says(EngineText, "File size is less than expected"))
        return ccNotDatabase;
    if (says(EngineText, "no permission for read-write access") ||
        says(EngineText, "Permission denied") || says(EngineText, "Operation not permitted") ||
        says(EngineText, "Read-only file system"))
        return ccNoRights;
    if (says(EngineText, "No such file or directory")) return ccNoFile;
    return ccUnknown;
}

QString ConnectFailureText(const QString& Name, const QString& EngineText) {
    QString host, path;
    splitName(Name, host, path);
    const QString head = QStringLiteral("Помилка підключення до бази ") + Name + u'.';
    const QString settings = QStringLiteral("«Сервіс» → «Настройки»");
    QString text;
    bool engine = true; // the engine's text goes below
    switch (ConnectCause(Name, EngineText)) {
    case ccNoPath:
        // Nothing was tried: say what the settings lack instead of naming no database.
        engine = false;
        text = ConnectErrorText(Name) +
               (PathFileSvr.trimmed().isEmpty()
                    ? QStringLiteral("\n\nШлях до бази не задано: виберіть %1 і вкажіть файл бази.")
                          .arg(settings)
                    : QStringLiteral("\n\nУ настройках вказано файл бази «%1», але рядок "
                                     "підключення до нього не складено: виберіть %2 і натисніть "
                                     "OK.")
                          .arg(PathFileSvr, settings));
        break;
    case ccNoFile:
        if (host.isEmpty()) {
            engine = false;
            text = ConnectErrorText(Name) + QStringLiteral("\n\nФайлу «%1» немає.").arg(path);
        } else {
            text = ConnectErrorText(Name) +
                   QStringLiteral("\n\nНа сервері «%1» немає файлу «%2».").arg(host, path);
        }
        break;
    case ccFolder:
        text = head + QStringLiteral("\n\n«%1» — це папка, а не файл бази. Виберіть %2 і вкажіть "
                                     "шлях до самого файлу бази.")
                          .arg(path, settings);
        break;
    case ccNotDatabase:
        text = head +
               QStringLiteral("\n\nФайл «%1» не є базою даних програми (або пошкоджений так, що "
                              "його не відкрити). Перевірте в %2, чи вказано саме файл бази. Не "
                              "створюйте нову базу на його місці, поки не з'ясуєте, що це за "
                              "файл.")
                   .arg(path, settings);
        break;
    case ccNoRights:
        text = head + QStringLiteral("\n\nНемає права записувати у файл бази «%1»: до нього немає "
                                     "доступу, його захищено від змін або диск лише для "
                                     "читання, а програма працює з базою тільки із записом. "
                                     "Попросіть адміністратора дати доступ, потім виберіть %2 і "
                                     "натисніть OK. Дані у файлі цілі: не відновлюйте і не "
                                     "створюйте базу заново.")
                          .arg(path, settings);
        break;
    case ccInUse:
        engine = false;
        text = ConnectErrorText(Name) +
               QStringLiteral("\n\nБазу відкрила інша програма (можливо, ще одна копія цієї "
                              "програми): поки вона працює з базою, підключитися до неї не можна. "
                              "Закрийте ту програму і виберіть «Настройки» → OK. Не відновлюйте і "
                              "не створюйте базу заново: її дані цілі.");
        break;
    case ccServerDown:
        text = head + QStringLiteral("\n\nСервер бази даних «%1» не відповідає: чи він "
                                     "запущений? Переконайтеся, що сервер працює і мережа до "
                                     "нього є, потім виберіть %2 і натисніть OK. Не створюйте "
                                     "нову базу: дані на сервері цілі.")
                          .arg(host, settings);
        break;
    case ccNoHost:
        text = head + QStringLiteral("\n\nКомп'ютера «%1» у мережі не знайдено. Перевірте назву "
                                     "або IP-адресу сервера в %2.")
                          .arg(host, settings);
        break;
    case ccLoginRefused:
        text = head + QStringLiteral("\n\nСервер «%1» не прийняв ім'я користувача і пароль "
                                     "програми. Попросіть адміністратора сервера перевірити "
                                     "користувача SYSDBA.")
                          .arg(host);
        break;
    case ccUnknown:
        text = ConnectErrorText(Name);
        break;
    }
    if (engine && !EngineText.trimmed().isEmpty()) text += QStringLiteral("\n\n") + EngineText;
    return text;
}

QString LostConnectionText() {
    return QStringLiteral(
        "Зв'язок із сервером бази даних втрачено: сервер не відповідає або недоступна мережа.\n"
        "Те, що не вдалося записати до бази, програма зберігає і запише, щойно ви підключитеся "
        "знову. Перевірте, чи працює сервер і мережа, потім виберіть «Настройки» і натисніть "
        "OK.");
}

namespace {
bool connectionLost = false;
} // namespace

bool ConnectionWasLost() {
    return connectionLost;
}

QString ErrorText(const Exception& E) {
    const auto* ib = dynamic_cast<const EIBError*>(&E);
    if (ib && ib->ConnectionLost) {
        connectionLost = true;
        return LostConnectionText() + QStringLiteral("\n\n") + E.Message;
    }
    return ExplainErrorMessage(E.Message);
}

void UseErrorTexts() {
    Application->OnException = [](TObject*, const Exception& E) {
        Application->ShowException(ErrorText(E));
    };
}

bool MayDropPendingChanges() {
    const std::vector<TIBCustomDataSet*> pending = DM->PendingDataSets();
    if (pending.empty()) return true;
    if (GetUserInteraction()->MessageBox(
            QStringLiteral("Є зміни, які не вдалося записати до бази ") +
                DM->Database->GetDatabaseName() +
                QStringLiteral(". Якщо продовжити, їх буде втрачено. Продовжити?"),
            QStringLiteral("Увага"), MB_YESNO | MB_ICONWARNING) != IDYES)
        return false;
    for (TIBCustomDataSet* d : pending)
        d->CancelUpdates();
    return true;
}

namespace {

// The same database again, with changes a save could not write: the datasets stay as they
// are, the database attaches anew, and the changes are applied; a failure of either is shown
// and the changes still wait.
bool reconnectKeeping(const std::vector<TIBCustomDataSet*>& Pending, const TWaitHook& Wait) {
    try {
        DM->Database->GetParams()->Clear();
        DM->Database->GetParams()->AddStrings(ConnectionLines());
        DM->Database->Reconnect();
        connectionLost = false;
    } catch (Exception& E) {
        if (Wait) Wait(false);
        GetUserInteraction()->MessageBox(ConnectFailureText(FullNameSvr, E.Message),
                                         QString::fromUtf16(SErrorCaption), MB_OK | MB_ICONERROR);
        return false;
    }
    // A save that fails again says so itself, after the wait window.
    if (Wait) Wait(false);
    bool saved = true;
    for (TIBCustomDataSet* d : Pending)
        saved = DM->Save(d, false) && saved;
    // Their cursors went with the connection: every open dataset reads its rows again.
    if (saved) DM->RefreshOpenDataSets();
    return true;
}

} // namespace

void DisconnectDatabase() {
    try {
        DM->Database->SetConnected(false);
    } catch (Exception&) {
    }
}

void DropEditsInProgress() {
    for (int i = 0; i < DM->GetComponentCount(); ++i) {
        auto* d = dynamic_cast<TDataSet*>(DM->GetComponents(i));
        if (!d || !d->GetActive() || !dsEditModes.Contains(d->GetState())) continue;
        try {
            d->Cancel();
        } catch (Exception&) {
        }
    }
}

void EndWithoutAsking() {
    if (DM) {
        DropEditsInProgress();
        for (TIBCustomDataSet* d : DM->PendingDataSets()) {
            try {
                d->CancelUpdates();
            } catch (Exception&) {
            }
        }
    }
    if (SettingsLoaded()) SaveSettings();
    if (DM) DisconnectDatabase();
}

bool ConnectDatabase(const TWaitHook& Wait) {
    const std::vector<TIBCustomDataSet*> pending = DM->PendingDataSets();
    // (after a lost connection the windows stay open on their rows and edits: the same
    // database attaches again under them)
    if ((!pending.empty() || (connectionLost && DM->Database->GetConnected())) &&
        DM->Database->GetDatabaseName() == FullNameSvr)
        return reconnectKeeping(pending, Wait);
    if (!pending.empty()) {
        if (Wait) Wait(false);
        if (!MayDropPendingChanges()) return false;
    }
    DisconnectDatabase();
    try {
        DM->Database->SetDatabaseName(FullNameSvr);
        DM->Database->GetParams()->Clear();
        DM->Database->GetParams()->AddStrings(ConnectionLines());
        DM->Database->SetConnected(true);
        connectionLost = false;
        return true;
    } catch (Exception& E) {
        DisconnectDatabase();
        if (Wait) Wait(false);
        GetUserInteraction()->MessageBox(ConnectFailureText(FullNameSvr, E.Message),
                                         QString::fromUtf16(SErrorCaption), MB_OK | MB_ICONERROR);
        return false;
    }
}

bool ConnectAtStart(const std::function<bool()>& AskSettings) {
    if (PathFileSvr.isEmpty() || FullNameSvr.isEmpty()) {
        if (AskSettings && AskSettings()) {
            FullNameSvr = FormConnectionString();
            DisconnectDatabase();
            DM->Database->GetParams()->Clear();
            DM->Database->GetParams()->AddStrings(ConnectionLines());
        }
    }
    return ConnectDatabase();
}
