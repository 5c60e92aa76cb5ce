#include "Connection.h"

#include "DMUnit.h"
#include "DatabaseFaults.h"
#include "Dialogs.h"
#include "ErrorTexts.h"
#include "Forms.h"
#include "IBDatabase.h"
#include "Schema.h"
#include "varer.h"

#include <cstdio>

QString FormConnectionString() {
    return ServerMode() ? NameSvr + u':' + PathFileSvr : PathFileSvr;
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
    if (ServerMode() && colon > 1) {
        Host = Name.left(colon);
        Path = Name.mid(colon + 1);
    } else {
        Host.clear();
        Path = Name;
    }
}

} // namespace

QString ConnectFailureText(const QString& Name, const QString& EngineText) {
    QString host, path;
    splitName(Name, host, path);
    const QString settings = QStringLiteral("«Сервіс» → «Настройки»");
    const TDatabaseFault fault = ConnectFault(Name, EngineText);
    // The cause under the head, and what to do about it; a new database is offered only where
    // there is none.
    QString head = QStringLiteral("Помилка підключення до бази ") + Name + u'.';
    QString advice;
    bool engine = true; // the engine's text goes below
    switch (fault) {
    case dfNoPath:
        // Nothing was tried: no name to cite, only what the settings lack.
        return PathFileSvr.trimmed().isEmpty()
                   ? QStringLiteral("Помилка підключення до бази: шлях до бази не задано. "
                                    "Виберіть %1 і вкажіть файл бази.")
                         .arg(settings)
                   : QStringLiteral("Помилка підключення до бази «%1»: рядок підключення до неї не "
                                    "складено. Виберіть %2 і натисніть OK.")
                         .arg(PathFileSvr, settings);
    case dfNoFile:
        engine = !host.isEmpty();
        head = ConnectErrorText(Name);
        break;
    case dfFolder:
        advice = QStringLiteral("Виберіть %1 і вкажіть шлях до самого файлу бази.").arg(settings);
        break;
    case dfNotDatabase:
        advice = QStringLiteral("Перевірте в %1, чи вказано саме файл бази. Не створюйте нову базу "
                                "на його місці, поки не з'ясуєте, що це за файл.")
                     .arg(settings);
        break;
    case dfNoRights:
        advice = QStringLiteral("Програма працює з базою тільки із записом: попросіть "
                                "адміністратора дати доступ, потім виберіть %1 і натисніть OK. "
                                "Дані у файлі цілі: не відновлюйте і не створюйте базу заново.")
                     .arg(settings);
        break;
    case dfInUse:
        engine = !host.isEmpty();
        advice = QStringLiteral("Поки вона працює з базою, підключитися до неї не можна. Закрийте "
                                "ту програму і виберіть %1 → OK. Не відновлюйте і не створюйте "
                                "базу заново: її дані цілі.")
                     .arg(settings);
        break;
    case dfNoRoom:
        advice = QStringLiteral("Звільніть місце, потім виберіть %1 і натисніть OK.").arg(settings);
        break;
    case dfServerDown:
        advice = QStringLiteral("Переконайтеся, що сервер працює і мережа до нього є, потім "
                                "виберіть %1 і натисніть OK. Не створюйте нову базу: дані на "
                                "сервері цілі.")
                     .arg(settings);
        break;
    case dfNoHost:
        advice = QStringLiteral("Перевірте назву або IP-адресу сервера в %1.").arg(settings);
        break;
    case dfLoginRefused:
    case dfSignInRights:
        // the sentence of the cause says what to check
        break;
    default:
        head = ConnectErrorText(Name);
        break;
    }
    QString text = head;
    if (const QString cause = FaultText(fault, {host, path}); !cause.isEmpty())
        text += QStringLiteral("\n\n") + cause;
    if (!advice.isEmpty()) text += u' ' + advice;
    if (engine && !EngineText.trimmed().isEmpty()) text += QStringLiteral("\n\n") + EngineText;
    return text;
}

QString LoginRefusedText(const QString& Host) {
    const QString settings = QStringLiteral("«Сервіс» → «Настройки»");
    if (UserNameSvr.trimmed().isEmpty())
        return QStringLiteral("Зв'язок із сервером «%1» є, але сервер не прийняв ім'я або "
                              "пароль, з якими програма входить, коли в настройках їх не "
                              "вказано (користувач «%2»). Впишіть у %3 ім'я користувача і "
                              "пароль для програми, які дає адміністратор сервера.")
            .arg(Host, SignInUser(), settings);
    return QStringLiteral("Зв'язок із сервером «%1» є, але сервер не прийняв ім'я або пароль: "
                          "користувача «%2» з таким паролем на ньому немає. Перевірте ім'я "
                          "користувача і пароль у %3: у паролі великі й малі літери різні, і "
                          "набирати його треба на тій самій розкладці клавіатури, що й тоді, "
                          "коли його задавали. Ім'я і пароль для програми дає адміністратор "
                          "сервера.")
        .arg(Host, SignInUser(), settings);
}

QString SignInRightsText(const QString& Host) {
    return QStringLiteral("Користувач «%1», з яким програма входить на сервер «%2», не має на "
                          "це права: резервувати й відновлювати базу може лише її власник, а "
                          "відновлення і нова база потребують ще й права створювати бази на "
                          "сервері. Попросіть адміністратора сервера перевірити, що база "
                          "належить цьому користувачеві і що він має право створювати бази, або "
                          "вкажіть у «Сервіс» → «Настройки» ім'я і пароль власника бази.")
        .arg(SignInUser(), Host);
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
    // (taken back as the data module takes changes back: nothing saved on the way)
    DM->DiscardUnit(pending);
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
        // (taken back as the data module takes changes back: nothing saved on the way)
        DM->DiscardUnit(DM->PendingDataSets());
    }
    // A file that cannot be written is told where a program ended so is heard of: the
    // database is let go all the same.
    QString failure;
    if (SettingsLoaded() && !TrySaveSettings(failure))
        std::fprintf(stderr, "%s\n",
                     (failure + QStringLiteral(" Настройки цього сеансу не збережено."))
                         .toUtf8()
                         .constData());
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
    QString notKept;
    if (PathFileSvr.isEmpty() || FullNameSvr.isEmpty()) {
        if (AskSettings && AskSettings()) {
            FullNameSvr = FormConnectionString();
            notKept = KeepChangedSettings();
            DisconnectDatabase();
            DM->Database->GetParams()->Clear();
            DM->Database->GetParams()->AddStrings(ConnectionLines());
        }
    }
    const bool connected = ConnectDatabase();
    TellSettingsNotKept(notKept);
    return connected;
}
