/*
 * Holds the settings as process-wide globals and moves them between memory and the settings file
 * in one fixed order. Two tables of section, key and global pointer drive LoadSettings,
 * SaveSettings and ClearSettings alike, with TypeSvr handled between the two tables and section
 * Server handled apart. SaveSettings may throw an ini-file exception. TrySaveSettings turns that
 * into a message in the user's words, KeepChangedSettings adds what the failure means for this
 * run, and TellSettingsNotKept shows the result. LoadSettings also sets the flag that
 * SettingsLoaded reports.
 */
#include "varer.h"

#include "Dialogs.h"
#include "IniFiles.h"
#include "SysUtils.h"
#include "ToolkitDialogs.h"

#include <QFileInfo>
#include <utility>
#include <vector>

QString FullNameOrg;
QString NameOrg;
QString Boss;
QString BossPos;
int TypeSvr = 0;
QString NameSvr;
QString PathFileSvr;
QString FullNameSvr;
QString UserNameSvr;
QString PasswordSvr;
QString OK_Pos1, OK_Pos2, OK_Pos3, OK_Pos4, OK_Pos5;
QString OK_Pib1, OK_Pib2, OK_Pib3, OK_Pib4, OK_Pib5;
QString ComndNomUd, ComndNomRoz, ComndDatUd, ComndDatZ, ComndDatPo, ComndPunkt, ComndMeta,
    ComndTerm, ComndVib, ComndCntry, ComndCity, ComndEnt, ComndDozv;

namespace {

const char* const FilesSection = "Files";
const char* const LastFolderKey = "LastFolder";
const char* const ServerSection = "Server";
const char* const UserNameKey = "UserName";
const char* const PasswordKey = "Password";

// One key of the file, bound to the global it is read into and written from; the tables point only
// at globals of static storage, so each pointer stays valid for the whole run.
struct TextKey {
    const char* section;
    const char* key;
    QString* value;
};

// Every text key in file order; TypeSvr sits between BossPos and NameSvr.
const std::vector<TextKey>& DataKeysBeforeType() {
    // A function-local static, built on the first call and shared after it; its order is the order
    // in which the keys are read and written.
    static const std::vector<TextKey> keys = {{"Data", "FullNameOrg", &FullNameOrg},
                                              {"Data", "NameOrg", &NameOrg},
                                              {"Data", "Boss", &Boss},
                                              {"Data", "BossPos", &BossPos}};
    return keys;
}

const std::vector<TextKey>& KeysAfterType() {
    static const std::vector<TextKey> keys = {
        {"Data", "NameSvr", &NameSvr},          {"Data", "PathFileSvr", &PathFileSvr},
        {"Data", "FullNameSvr", &FullNameSvr},  {"Data", "OK_Pos1", &OK_Pos1},
        {"Data", "OK_Pos2", &OK_Pos2},          {"Data", "OK_Pos3", &OK_Pos3},
        {"Data", "OK_Pos4", &OK_Pos4},          {"Data", "OK_Pos5", &OK_Pos5},
        {"Data", "OK_Pib1", &OK_Pib1},          {"Data", "OK_Pib2", &OK_Pib2},
        {"Data", "OK_Pib3", &OK_Pib3},          {"Data", "OK_Pib4", &OK_Pib4},
        {"Data", "OK_Pib5", &OK_Pib5},          {"Comnd", "ComndNomUd", &ComndNomUd},
        {"Comnd", "ComndNomRoz", &ComndNomRoz}, {"Comnd", "ComndDatUd", &ComndDatUd},
        {"Comnd", "ComndDatZ", &ComndDatZ},     {"Comnd", "ComndDatPo", &ComndDatPo},
        {"Comnd", "ComndPunkt", &ComndPunkt},   {"Comnd", "ComndMeta", &ComndMeta},
        {"Comnd", "ComndTerm", &ComndTerm},     {"Comnd", "ComndVib", &ComndVib},
        {"Comnd", "ComndCntry", &ComndCntry},   {"Comnd", "ComndCity", &ComndCity},
        {"Comnd", "ComndEnt", &ComndEnt},       {"Comnd", "ComndDozv", &ComndDozv}};
    return keys;
}

} // namespace

// Maps 1..5 onto the five globals: OkPos(3) gives &OK_Pos3, while OkPos(0) or OkPos(6) gives
// nullptr, so callers must check the result before using it.
QString* OkPos(int i) {
    static QString* const v[] = {&OK_Pos1, &OK_Pos2, &OK_Pos3, &OK_Pos4, &OK_Pos5};
    return i >= 1 && i <= 5 ? v[i - 1] : nullptr;
}

QString* OkPib(int i) {
    static QString* const v[] = {&OK_Pib1, &OK_Pib2, &OK_Pib3, &OK_Pib4, &OK_Pib5};
    return i >= 1 && i <= 5 ? v[i - 1] : nullptr;
}

namespace {
bool loaded = false;
} // namespace

bool SettingsLoaded() {
    return loaded;
}

void LoadSettings() {
    // Set before the file is opened, so the flag tells that loading began, not that every key was
    // read.
    loaded = true;
    TMemIniFile ini(SettingsFileName);
    for (const auto& k : DataKeysBeforeType())
        *k.value = ini.ReadString(k.section, k.key, QString());
    // Only "0" and "1" are ever written. A hand-edited number other than 0 names a server, as
    // the connection string takes it; a text that is no number, a local database.
    TypeSvr = StrToIntDef(ini.ReadString("Data", "TypeSvr", "0"), 0) != 0 ? 1 : 0;
    for (const auto& k : KeysAfterType())
        *k.value = ini.ReadString(k.section, k.key, QString());
    // the folder of the file last chosen in a file dialog, where the next run's dialogs start
    SetFileDialogLastDir(ini.ReadString(FilesSection, LastFolderKey, QString()));
    UserNameSvr = ini.ReadString(ServerSection, UserNameKey, QString());
    PasswordSvr = ini.ReadString(ServerSection, PasswordKey, QString());
}

void SaveSettings() {
    TMemIniFile ini(SettingsFileName);
    ini.SetOwnerOnly(true);
    for (const auto& k : DataKeysBeforeType())
        ini.WriteString(k.section, k.key, *k.value);
    // Written through ServerMode, so any value other than 0 that is held in memory goes to the
    // file as "1".
    ini.WriteString("Data", "TypeSvr", ServerMode() ? QStringLiteral("1") : QStringLiteral("0"));
    for (const auto& k : KeysAfterType())
        ini.WriteString(k.section, k.key, *k.value);
    // While no file has been chosen, no folder key is written at all.
    if (const QString folder = FileDialogLastDir(); !folder.isEmpty())
        ini.WriteString(FilesSection, LastFolderKey, folder);
    // Given, they are kept as typed (quoted: blanks at the ends and quotes are the password's);
    // taken away, nothing of them stays in the file.
    ini.EraseSection(ServerSection);
    if (!UserNameSvr.isEmpty()) ini.WriteString(ServerSection, UserNameKey, UserNameSvr);
    if (!PasswordSvr.isEmpty())
        ini.WriteString(ServerSection, PasswordKey, u'"' + PasswordSvr + u'"');
    // The file is written here; TrySaveSettings catches an EIniFileException raised by any of
    // these calls.
    ini.UpdateFile();
}

bool TrySaveSettings(QString& Failure) {
    try {
        SaveSettings();
        return true;
    } catch (EIniFileException&) {
        // Finds the cause from the full path the bare name resolves to: first a folder standing in
        // the file's place, then a missing parent folder, and otherwise rights or a full disk,
        // which it cannot tell apart. For example, /x/kadrion.ini with no /x gives "папки «/x»
        // немає".
        const QString file = ResolveIniFileName(QString::fromLatin1(SettingsFileName));
        const QFileInfo info(file);
        QString why;
        if (info.isDir())
            why = QStringLiteral("на його місці стоїть папка");
        else if (!QFileInfo(info.absolutePath()).isDir())
            why = QStringLiteral("папки «%1» немає").arg(info.absolutePath());
        else
            why = QStringLiteral("немає права записувати у файл або в його папку (їх могли "
                                 "захистити від змін), або диск заповнено");
        Failure = QStringLiteral("Не вдалося записати файл настройок «%1»: %2.").arg(file, why);
        return false;
    }
}

// Returns empty text when the file was written; TellSettingsNotKept shows nothing for empty text,
// so callers can pass the result on unchecked.
QString KeepChangedSettings() {
    QString failure;
    if (TrySaveSettings(failure)) return QString();
    return failure + QStringLiteral(" Нові настройки діють, доки програма працює, але після виходу "
                                    "з неї їх буде втрачено. Звільніть місце на диску або "
                                    "попросіть адміністратора дати доступ до файлу, потім знову "
                                    "відкрийте «Настройки» і натисніть OK.");
}

void TellSettingsNotKept(const QString& Text) {
    if (!Text.isEmpty())
        GetUserInteraction()->MessageBox(Text, QStringLiteral("Помилка"), MB_OK | MB_ICONERROR);
}

// Empties the values in place and leaves the loaded flag as it is, so SettingsLoaded keeps its
// answer.
void ClearSettings() {
    for (const auto& k : DataKeysBeforeType())
        k.value->clear();
    for (const auto& k : KeysAfterType())
        k.value->clear();
    TypeSvr = 0;
    UserNameSvr.clear();
    PasswordSvr.clear();
    SetFileDialogLastDir(QString());
}
