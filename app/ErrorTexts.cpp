/*
 * Turns an error message from the database server, the dBase engine, file streams, settings or the
 * data layer into a Ukrainian explanation for the user. ExplainErrorMessage returns a message that
 * HasUkrainianText already finds Ukrainian as it is. Otherwise it tries the rules of rules() in
 * their order, and the first pattern found anywhere in the message builds the explanation from its
 * captures, with the message itself kept below. Rules that name a column show its screen caption,
 * which ColumnCaption finds in the columnNames table. A message that no rule knows gets a general
 * text.
 */
#include "ErrorTexts.h"

#include "Dates.h"

#include <QRegularExpression>
#include <functional>
#include <vector>

namespace {

// The screen names of the columns a failure may name: the keys and the texts a user types.
struct TColumnName {
    // Table and Column are compared with the engine's names without regard to case, and Caption is
    // UTF-8 text shown as it stands.
    const char* Table;
    const char* Column;
    const char* Caption;
};
// ColumnCaption searches this table from the top, so when no table is given the first row with the
// column wins: OKLAD alone gives the KADR row. Several columns of different tables share one
// caption, such as the employee number under TAB, TAB1, TAB2, HEL_TAB and KID_TAB.
const TColumnName columnNames[] = {
    {"KADR", "TAB", "Табельний номер"},
    {"KADR", "FAMILY", "Прізвище"},
    {"KADR", "NAME", "Ім'я"},
    {"KADR", "PATR", "По батькові"},
    {"PROF", "CODPROF", "Код посади"},
    {"PROF", "NAMPROF", "Назва посади"},
    {"PODR", "KODP", "Код підрозділу"},
    {"PODR", "NAIPODR", "Назва підрозділу"},
    {"PGROUP", "KODP_1", "Код підрозділу групи"},
    {"PGROUP", "KODG", "Код групи"},
    {"PGROUP", "NAIGR", "Назва групи"},
    {"ORDERP", "TAB1", "Табельний номер"},
    {"NAZN", "TAB2", "Табельний номер"},
    {"HEALTH", "HEL_TAB", "Табельний номер"},
    {"HEALTH", "HEL_NUM", "Номер листка"},
    {"DEPART", "NAMEDEP", "Найменування виробництва"},
    {"KIDS", "KID_TAB", "Табельний номер"},
    {"KIDS", "KID_NAME", "Ім'я дитини"},
    // the other fields of the card, as captioned on its tabs
    {"KADR", "ID", "Ідент.код"},
    {"KADR", "SEX", "Стать"},
    {"KADR", "BPLACE", "Місце народження"},
    {"KADR", "WORK_MES", "Вислуга (міс.)"},
    {"KADR", "LPWORK", "Останнє місце роботи"},
    {"KADR", "WHYLEAVE", "Причина звільнення з останнього місця роботи"},
    {"KADR", "FOTO", "Фото"},
    {"KADR", "CPROF", "Посада"},
    {"KADR", "NKAT", "Категорія"},
    {"KADR", "ROZRAD", "Розряд"},
    {"KADR", "KLAS", "Клас"},
    {"KADR", "HDEP", "Виробництво"},
    {"KADR", "KAT", "Кваліфікація"},
    {"KADR", "SHTAT", "Штат"},
    {"KADR", "NAPR", "Напрям"},
    {"KADR", "PENS", "Пенсіонер"},
    {"KADR", "PENSP", "Пенсія"},
    {"KADR", "UDOST", "№ посвідчення"},
    {"KADR", "SOCSTRAH", "№ свід. соц. страх."},
    {"KADR", "POLEADD", "Примітки"},
    {"KADR", "PRJ_NOM", "№ наказу про прийом"},
    {"KADR", "PRJ_SROK", "Строк трудового договору"},
    {"KADR", "PRJ_RAB", "Робота"},
    {"KADR", "PRJ_UMOV", "Умови праці"},
    {"KADR", "PRJ_PRIM", "Примітки до прийому"},
    {"KADR", "NOVO", "Прийнятий(а) на новостворене робоче місце"},
    {"KADR", "UVL_NOM", "№ наказу про звільнення"},
    {"KADR", "WHYWHY", "Підстава звільнення"},
    {"KADR", "UVL_WHY", "Причина звільнення"},
    {"KADR", "PASP", "Серія та номер паспорту"},
    {"KADR", "WHOOUT", "Ким виданий паспорт"},
    {"KADR", "ADRHOME", "Домашня адреса"},
    {"KADR", "TEL", "Телефон"},
    {"KADR", "EDUC", "Освіта"},
    {"KADR", "GALUZ", "Галузева/негалузева"},
    {"KADR", "NAMEHSHC", "Назва закін. вищ. закл."},
    {"KADR", "NAMETEX", "Назва закін. сер-спец. закл."},
    {"KADR", "NAMEPTU", "Назва закін. ПТУ"},
    {"KADR", "TEDUC", "Вид навчання"},
    {"KADR", "DIPPROF", "Спеціальність за дипломом"},
    {"KADR", "DIPQUAL", "Кваліфікація за дипломом"},
    {"KADR", "NUMDIP", "Номер диплома (свідоцтва)"},
    {"KADR", "STATFAM", "Родинний стан"},
    {"KADR", "MEMBFAM", "Члени сім'ї"},
    {"KADR", "V_GROUP", "Група обліку"},
    {"KADR", "V_KAT", "Категорія обліку"},
    {"KADR", "V_ZVAN", "Військове звання"},
    {"KADR", "V_SOSTAV", "Склад"},
    {"KADR", "V_SPEZ", "Військово-облікова спец."},
    {"KADR", "V_PRIG", "Придатність до військ. сл."},
    {"KADR", "V_OFF", "Офіцер"},
    {"KADR", "V_VKOM", "Особ. № офіцера"},
    {"KADR", "V_ADR", "Назва райвійськкомату за місцем прож."},
    {"KADR", "V_NOMVB", "№ військ. квитка"},
    {"KADR", "V_SPO", "Перебув. на спецобл."},
    {"KADR", "V_NBLN", "№ бл спецобл."},
    {"KADR", "V_MOB", "Наявність моб. приписання"},
    {"KADR", "V_NZSU", "Номер команди (ЗСУ)"},
    {"KADR", "V_PRIZ", "Призовник"},
    {"KADR", "GRINV", "Група інв."},
    {"KADR", "TERMINV", "Строк інв."},
    {"KADR", "WHYINV", "Причина інв."},
    {"KADR", "NUMSER", "№ інв. посвідчення"},
    {"KADR", "WHOSER", "Хто видав інв. посвід."},
    {"KADR", "CH_KAT", "Категорія чорнобильця"},
    {"KADR", "CH_NOM", "Серія та № посвід."},
    {"KADR", "CH_WHO", "Хто видав посвід."},
    {"KADR", "WIN", "Нагорода"},
    {"KADR", "OTPSTR", "Примітка до відпустки 1"},
    {"KADR", "OTPSTR1", "Примітка до відпустки 2"},
    // the dates, as their fields are captioned on the screen
    {"KADR", "BDATE", "Дата народження"},
    {"KADR", "WOWORK", "Безперервний стаж з"},
    {"KADR", "WOWORK1", "Вислуга з"},
    {"KADR", "ENDDATE", "Дата звільнення з останнього місця роботи"},
    {"KADR", "WWORK", "Дата прийому"},
    {"KADR", "PRJ_DNAK", "Дата наказу про прийом"},
    {"KADR", "ENDEND", "Дата звільнення"},
    {"KADR", "UVL_DNAK", "Дата наказу про звільнення"},
    {"KADR", "OUTDATE", "Дата видачі паспорта"},
    {"KADR", "ENDHDATE", "Дата закінчення вищого закладу"},
    {"KADR", "ENDTDATE", "Дата закінчення середнього спеціального закладу"},
    {"KADR", "ENDPDATE", "Дата закінчення ПТУ"},
    {"KADR", "V_SLZ", "Служба в армії з"},
    {"KADR", "V_SLPO", "Служба в армії по"},
    {"KADR", "V_DATVB", "Дата звірки з в/квит."},
    {"KADR", "V_DATRVK", "Дата звірки з РВК"},
    {"KADR", "CH_DATE", "Дата видачі посвідчення чорнобильця"},
    {"KADR", "DATEWIN", "Дата нагородження"},
    {"KADR", "OTPDATE", "Початок відпустки 1"},
    {"KADR", "OTPDATE1", "Початок відпустки 2"},
    {"KADR", "DATCHILD", "Дата народження дитини"},
    {"ORDERP", "DATAORD", "Дата наказу"},
    {"ORDERP", "PERIODB", "Надається щорічна відпустка з"},
    {"ORDERP", "PERIODE", "Щорічна відпустка по"},
    {"ORDERP", "OTP_B", "Відпустка з"},
    {"ORDERP", "OTP_E", "Відпустка по"},
    {"ORDERP", "M_DOD", "Додаткова відпустка з"},
    {"ORDERP", "M_SKID", "Відпустка за шкідливі умови з"},
    {"ORDERP", "M_SMEN", "Відпустка за багатозмінний режим з"},
    {"ORDERP", "M_STAJ", "Відпустка за безперервний стаж з"},
    {"ORDERP", "M_CHILD", "Відпустка на дітей до 15 років з"},
    {"ORDERP", "M_NORM", "Відпустка за ненормований робочий день з"},
    {"ORDERP", "M_INVD", "Інша додаткова відпустка з"},
    {"ORDERP", "M_INVV", "Інша відпустка з"},
    {"NAZN", "NAZ_DATE", "Дата призначення"},
    {"NAZN", "NAK_D", "Дата наказу про призначення"},
    {"HEALTH", "HEL_BDATE", "Дата народження"},
    {"HEALTH", "HEL_BEG", "Дата початку захворювання"},
    {"HEALTH", "HEL_END", "Дата закінчення захворювання"},
    {"HEALTH", "HEL_MES", "Місяць"},
    {"KIDS", "KID_DAT", "Дата народження дитини"},
    // the numbers, as their fields are captioned on the screen
    {"KADR", "OKLAD", "Оклад"},
    {"KADR", "PRJ_ISP", "Строк випробування"},
    {"KADR", "UVL_NOTW", "Не відпрацьовано"},
    {"KADR", "UVL_KOMP", "Компенсація за"},
    {"KADR", "OTPCNT", "Кількість днів відпустки 1"},
    {"KADR", "OTPCNT1", "Кількість днів відпустки 2"},
    {"KADR", "KODP_2", "Підрозділ"},
    {"KADR", "KODG_2", "Група"},
    {"KADR", "V_UCHET", "Військовий облік"},
    {"ORDERP", "OKLAD", "Оклад"},
    {"ORDERP", "KODP_3", "Відділ"},
    {"ORDERP", "PERIODD", "Календарних днів щорічної відпустки"},
    {"ORDERP", "DOD_D", "Днів додаткової відпустки"},
    {"ORDERP", "SKID_D", "Днів відпустки за шкідливі умови"},
    {"ORDERP", "SMEN_D", "Днів відпустки за багатозмінний режим"},
    {"ORDERP", "STAJ_D", "Днів відпустки за безперервний стаж"},
    {"ORDERP", "CHILD_D", "Днів відпустки на дітей до 15 років"},
    {"ORDERP", "NORM_D", "Днів відпустки за ненормований робочий день"},
    {"ORDERP", "INVD", "Днів іншої додаткової відпустки"},
    {"ORDERP", "INVV", "Днів іншої відпустки"},
    {"ORDERP", "VS_KAL", "Всього календарних днів"},
    {"ORDERP", "VS_RAB", "Робочих днів"},
    {"NAZN", "OKLAD", "Оклад"},
    {"NAZN", "KODP_4", "Підрозділ"},
    {"HEALTH", "HEL_DAYS", "Кількість днів"},
    {"HEALTH", "HEL_SUM", "Сума виплати"},
};

// Drops every double quote wherever it stands and trims the ends, so "PODR"."KODP" becomes
// PODR.KODP; the name is taken by value because it is changed.
QString unquoted(QString Name) {
    Name.remove(u'"');
    return Name.trimmed();
}

// "PODR"."KODP" or PODR.KODP: the column's screen name with the table's column in brackets.
QString columnOf(const QString& Qualified) {
    const QString plain = unquoted(Qualified);
    // The last dot splits the table from the column; with no dot the table stays empty, and
    // ColumnCaption then takes the first row of any table with that column.
    const qsizetype dot = plain.lastIndexOf(u'.');
    const QString table = dot < 0 ? QString() : plain.left(dot);
    const QString column = dot < 0 ? plain : plain.mid(dot + 1);
    const QString caption = ColumnCaption(table, column);
    // A column with no caption comes back as its bare name, and its table is dropped; with a
    // caption, "PODR"."KODP" gives "Код підрозділу (PODR.KODP)".
    return caption == column ? column : caption + QStringLiteral(" (") + plain + u')';
}

// One rule: a pattern of the library's text and the Ukrainian text made from its captures.
struct TRule {
    // The pattern is searched for anywhere in the message, not only at its start, and the first
    // rule whose pattern is found decides the text.
    QRegularExpression Pattern;
    // Builds only the explanation from the match; ExplainErrorMessage adds the original message
    // after it.
    std::function<QString(const QRegularExpressionMatch&)> Text;
};

// DotMatchesEverythingOption lets . cross line breaks, so a pattern such as the truncation one
// still matches when the engine puts the expected length on a later line of the message.
QRegularExpression re(const char* Pattern) {
    return QRegularExpression(QString::fromUtf8(Pattern),
                              QRegularExpression::DotMatchesEverythingOption);
}

// The list is built once, on the first call, and kept for the program's life. Its order matters
// because the first match wins: each narrower pattern stands before a broader one that would also
// match its text.
const std::vector<TRule>& rules() {
    using M = QRegularExpressionMatch;
    static const std::vector<TRule> list = {
        // ---- the database server
        {re(R"re(validation error for column (\S+), value "\*\*\* null \*\*\*")re"),
         [](const M& m) {
             return QStringLiteral("Поле «%1» не заповнено, а база не приймає запис без нього. "
                                   "Заповніть поле і збережіть запис ще раз.")
                 .arg(columnOf(m.captured(1)));
         }},
        {re(R"re(validation error for column (\S+), value "(.*)")re"),
         [](const M& m) {
             return QStringLiteral("База не приймає значення «%1» у полі «%2». Виправте його і "
                                   "збережіть запис ще раз.")
                 .arg(m.captured(2), columnOf(m.captured(1)));
         }},
        {re(R"re(string right truncation.*expected length (\d+))re"),
         [](const M& m) {
             // the server's "actual" length counts what it cut at, not what was typed
             return QStringLiteral("Текст задовгий: поле бази вміщує не більше %1 символів. "
                                   "Скоротіть його і збережіть запис ще раз.")
                 .arg(m.captured(1));
         }},
        {re(R"re(string right truncation)re"),
         [](const M&) {
             return QStringLiteral("Текст задовгий для поля бази. Скоротіть його і збережіть "
                                   "запис ще раз.");
         }},
        {re(R"re(numeric (value is out of range|overflow))re"),
         [](const M&) {
             return QStringLiteral("Число завелике для поля бази. Виправте його і збережіть "
                                   "запис ще раз.");
         }},
        {re(R"re(Operation violates CHECK constraint (\S+) on view or table (\S+))re"),
         [](const M& m) {
             return QStringLiteral("Запис не відповідає правилу %1 таблиці %2, тому база його не "
                                   "прийняла. Виправте значення і збережіть запис ще раз.")
                 .arg(unquoted(m.captured(1)), unquoted(m.captured(2)));
         }},
        {re(R"re(violation of (PRIMARY or UNIQUE KEY|FOREIGN KEY) constraint (\S+) on table (\S+))re"),
         [](const M& m) {
             return QStringLiteral("Такий запис уже є в таблиці %1 (правило %2), тому база не "
                                   "прийняла ще один. Змініть код і збережіть запис ще раз.")
                 .arg(unquoted(m.captured(3)), unquoted(m.captured(2)));
         }},
        {re(R"re(lock conflict|update conflicts with concurrent update|deadlock)re"),
         [](const M&) {
             return QStringLiteral("Цей запис саме змінює інший користувач. Зачекайте трохи, "
                                   "оновіть дані і спробуйте ще раз.");
         }},
        {re(R"re(conversion error from string "(.*?)")re"),
         [](const M& m) {
             return QStringLiteral("Значення «%1» не підходить для поля бази (наприклад, текст "
                                   "замість числа чи дати). Виправте його.")
                 .arg(m.captured(1));
         }},
        {re(R"re(I/O error during "\w+" operation for file "(.*?)")re"),
         [](const M& m) {
             return QStringLiteral("Не вдалося відкрити файл бази «%1»: його немає, до нього "
                                   "немає доступу або його відкрила інша програма.")
                 .arg(m.captured(1));
         }},
        {re(R"re(Unable to complete network request to host "(.*?)")re"),
         [](const M& m) {
             return QStringLiteral("Сервер бази «%1» не відповідає: перевірте його назву, чи "
                                   "він працює і чи є мережа.")
                 .arg(m.captured(1));
         }},
        {re(R"re(Your user name and password are not defined)re"),
         [](const M&) {
             return QStringLiteral("Підключитися до сервера бази не вдалося: сервер не прийняв "
                                   "ім'я або пароль. Перевірте ім'я користувача і пароль у "
                                   "«Сервіс» → «Настройки».");
         }},
        {re(R"re(no permission for CREATE access to DATABASE)re"),
         [](const M&) {
             return QStringLiteral("Користувач, з яким програма входить на сервер бази, не має "
                                   "права створювати бази даних. Попросіть адміністратора "
                                   "сервера дати йому це право.");
         }},
        {re(R"re(no permission for \w+ access to (TABLE|VIEW) (\S+))re"),
         [](const M& m) {
             return QStringLiteral("Користувач, з яким програма входить на сервер бази, не має "
                                   "права на таблицю %1: база належить іншому користувачеві. "
                                   "Попросіть адміністратора сервера зробити базу власністю "
                                   "користувача програми або вкажіть у «Сервіс» → «Настройки» "
                                   "ім'я і пароль власника бази.")
                 .arg(unquoted(m.captured(2)));
         }},
        {re(R"re(Table unknown\s+(\S+))re"),
         [](const M& m) {
             return QStringLiteral("У базі немає таблиці %1. Можливо, база створена іншою "
                                   "версією програми.")
                 .arg(m.captured(1));
         }},
        {re(R"re(Column unknown\s+(\S+))re"),
         [](const M& m) {
             return QStringLiteral("У базі немає стовпця %1. Можливо, база створена іншою "
                                   "версією програми.")
                 .arg(m.captured(1));
         }},
        {re(R"re(Database not connected|Database not assigned)re"),
         [](const M&) {
             return QStringLiteral("Програма не підключена до бази. Виберіть «Сервіс» → "
                                   "«Настройки» і підключіться.");
         }},
        {re(R"re(Database name is empty)re"),
         [](const M&) {
             return QStringLiteral("Шлях до бази не задано. Вкажіть його в «Сервіс» → "
                                   "«Настройки».");
         }},

        // ---- the dBase engine
        {re(R"re(Cannot open file "(.*?)"\. The file is in use by another process)re"),
         [](const M& m) {
             return QStringLiteral("Файл «%1» відкрила інша програма, тому працювати з ним "
                                   "зараз не можна. Закрийте ту програму і спробуйте ще раз.")
                 .arg(m.captured(1));
         }},
        {re(R"re(Open: file not found: "(.*?)")re"),
         [](const M& m) { return QStringLiteral("Файл «%1» не знайдено.").arg(m.captured(1)); }},
        {re(R"re(Invalid DBF file)re"),
         [](const M&) { return QStringLiteral("Файл не є таблицею dBase або пошкоджений."); }},
        {re(R"re(Invalid (index|memo) file: "(.*?)")re"),
         [](const M& m) {
             return QStringLiteral("Файл %1 «%2» пошкоджено.")
                 .arg(m.captured(1) == u"index" ? QStringLiteral("індексу")
                                                : QStringLiteral("приміток"),
                      m.captured(2));
         }},
        {re(R"re(Record locked)re"),
         [](const M&) {
             return QStringLiteral("Цей запис таблиці саме змінює інша програма. Спробуйте "
                                   "пізніше.");
         }},
        {re(R"re(Exclusive access is required)re"),
         [](const M&) {
             return QStringLiteral("Для цієї дії таблицею не повинна користуватися жодна інша "
                                   "програма. Закрийте їх і спробуйте ще раз.");
         }},
        {re(R"re(Value of field '(.*?)' does not fit into (\d+) characters)re"),
         [](const M& m) {
             return QStringLiteral("Значення поля %1 не вміщується у %2 символів.")
                 .arg(m.captured(1), m.captured(2));
         }},
        {re(R"re(Value of field '(.*?)' is out of range)re"),
         [](const M& m) {
             return QStringLiteral("Значення поля %1 виходить за допустимі межі.")
                 .arg(m.captured(1));
         }},
        {re(R"re(Key violation)re"),
         [](const M&) { return QStringLiteral("Запис із таким ключем у таблиці вже є."); }},

        // ---- files and streams
        {re(R"re(Cannot open file "(.*?)"\.)re"),
         [](const M& m) {
             return QStringLiteral("Не вдалося відкрити файл «%1»: його немає або до нього "
                                   "немає доступу.")
                 .arg(m.captured(1));
         }},
        {re(R"re(Cannot create file "(.*?)"\.)re"),
         [](const M& m) {
             return QStringLiteral("Не вдалося створити файл «%1». Перевірте, чи є така папка "
                                   "і чи можна в неї записувати.")
                 .arg(m.captured(1));
         }},
        {re(R"re(Stream read error)re"),
         [](const M&) {
             return QStringLiteral("Не вдалося прочитати дані з файлу: він закінчився раніше, "
                                   "ніж мав би, або пошкоджений.");
         }},
        {re(R"re(Stream write error|Stream size error)re"),
         [](const M&) {
             return QStringLiteral("Не вдалося записати дані у файл: можливо, диск заповнено.");
         }},

        // ---- settings, the registry store and pictures
        {re(R"re(Unable to write to (.+))re"),
         [](const M& m) {
             return QStringLiteral("Не вдалося записати файл настройок «%1»: перевірте, чи є "
                                   "місце на диску і чи можна записувати в його папку.")
                 .arg(m.captured(1).trimmed());
         }},
        {re(R"re(Failed to (create key|set data for) (.+))re"),
         [](const M& m) {
             return QStringLiteral("Не вдалося зберегти настройки програми (%1): файл настройок "
                                   "користувача недоступний для запису.")
                 .arg(m.captured(2).trimmed());
         }},
        {re(R"re(Bitmap image is not valid|Icon image is not valid|Unsupported clipboard format)re"),
         [](const M&) {
             return QStringLiteral("Зображення не вдалося прочитати: файл пошкоджено або він має "
                                   "формат, якого програма не знає.");
         }},
        {re(R"re(Out of system resources)re"),
         [](const M&) { return QStringLiteral("Не вистачило пам'яті, щоб показати зображення."); }},

        // ---- the data layer and the conversions
        {re(R"re(Field '(.*?)' must have a value)re"),
         [](const M& m) {
             return QStringLiteral("Заповніть поле «%1»: без нього запис не можна зберегти.")
                 .arg(m.captured(1));
         }},
        {re(R"re('(.*?)' is not a valid (integer|floating point|BCD) value for field '(.*?)')re"),
         [](const M& m) {
             // a number of more digits than the field holds is a number all the same
             static const QRegularExpression number(
                 QStringLiteral("^\\s*[+-]?\\d+([.,]\\d*)?\\s*$"));
             // Looked up with no table, so the caption comes from the first row of columnNames
             // with this column name.
             const QString field = ColumnCaption(QString(), m.captured(3));
             // A text that is a number, such as " 12345678901 " for an integer field, is reported
             // as too large, while one like "12a" is reported as not a number.
             if (number.match(m.captured(1)).hasMatch())
                 return QStringLiteral("Число %1 завелике для поля «%2».")
                     .arg(m.captured(1).trimmed(), field);
             return QStringLiteral("«%1» — не число, а поле «%2» приймає лише числа.")
                 .arg(m.captured(1), field);
         }},
        {re(R"re((.*?) is not a valid value for field '(.*?)'\. The allowed range is (.*?) to (\S+))re"),
         [](const M& m) {
             // The value is the last space-separated word of the first capture, so any text before
             // the number is dropped: "Value -5" gives -5.
             const QString value = m.captured(1).section(u' ', -1);
             const QString field = ColumnCaption(QString(), m.captured(2));
             // A value below the least allowed one is too small, and anything else is too large.
             // Against a range of 0 to 99, -5 gives too small with 0 as the least, and 150 gives
             // too large with 99 as the most. A value that is not a number reads as 0.
             if (value.toDouble() < m.captured(3).toDouble())
                 return QStringLiteral("Число %1 замале для поля «%2»: найменше — %3.")
                     .arg(value, field, m.captured(3));
             return QStringLiteral("Число %1 завелике для поля «%2»: найбільше — %3.")
                 .arg(value, field, m.captured(4));
         }},
        {re(R"re('(.*?)' is not a valid (integer|floating point) value)re"),
         [](const M& m) { return QStringLiteral("«%1» — не число.").arg(m.captured(1)); }},
        {re(R"re('(.*?)' is not a valid (date and time|date|time|timestamp))re"),
         [](const M& m) { return TypedDateError(m.captured(1)); }},
        {re(R"re(Cannot perform this operation on a closed dataset)re"),
         [](const M&) {
             return QStringLiteral("Дані закрито, тому цю дію зараз виконати не можна. Відкрийте "
                                   "вікно знову.");
         }},
        {re(R"re(Cannot perform this operation on an empty dataset)re"),
         [](const M&) {
             return QStringLiteral("Немає жодного запису, тому цю дію виконати не можна.");
         }},
        {re(R"re(Cannot modify a read-only dataset|Field '(.*?)' cannot be modified)re"),
         [](const M&) { return QStringLiteral("Ці дані можна лише переглядати."); }},
        {re(R"re(Dataset not in edit or insert mode)re"),
         [](const M&) {
             return QStringLiteral("Запис зараз не редагується: спершу почніть редагування.");
         }},
        {re(R"re(Record not found|Bookmark not found)re"),
         [](const M&) {
             return QStringLiteral("Запису не знайдено: можливо, його вже видалено. Оновіть "
                                   "дані.");
         }},
    };
    return list;
}

} // namespace

// Scans columnNames from the top and returns the first caption whose column matches, and whose
// table matches too when one is given, without regard to case. With no match it returns Column
// unchanged, and columnOf uses that to tell that there is no caption.
QString ColumnCaption(const QString& Table, const QString& Column) {
    for (const TColumnName& c : columnNames)
        if ((Table.isEmpty() || Table.compare(QLatin1String(c.Table), Qt::CaseInsensitive) == 0) &&
            Column.compare(QLatin1String(c.Column), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(c.Caption);
    return Column;
}

bool HasUkrainianText(const QString& Text) {
    // The names a message cites (quoted, or paths and keys with their separators) say nothing
    // of its language; of the words left, the Ukrainian ones must be at least as many.
    static const QRegularExpression quoted(QStringLiteral(R"re("[^"]*"|'[^']*'|«[^»]*»)re"));
    QString bare = Text;
    // Quoted names become blanks rather than vanishing, so the words on either side stay apart.
    bare.replace(quoted, QStringLiteral(" "));
    // Each word counts once, by the script of its first letter: "error:" counts as Latin, "Поле"
    // as Cyrillic, and "42" or "—" as neither.
    int cyrillic = 0, latin = 0;
    for (const QString& token :
         bare.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (token.contains(u'/') || token.contains(u'\\')) continue;
        for (QChar c : token)
            if (c.isLetter()) {
                (c.script() == QChar::Script_Cyrillic ? cyrillic : latin) += 1;
                break;
            }
    }
    // Needs at least one Cyrillic word, so empty text or text made only of names is not Ukrainian,
    // and a tie counts as Ukrainian. For example, "Поле «X» не заповнено" leaves three Cyrillic
    // words and no Latin ones, so it passes.
    return cyrillic > 0 && cyrillic >= latin;
}

QString ExplainErrorMessage(const QString& Message) {
    // A message already in Ukrainian is returned unchanged, and no rule is tried.
    if (HasUkrainianText(Message)) return Message;
    for (const TRule& r : rules()) {
        const QRegularExpressionMatch m = r.Pattern.match(Message);
        // The explanation comes first, then a blank line, then the original message for whoever
        // has to look further.
        if (m.hasMatch()) return r.Text(m) + QStringLiteral("\n\n") + Message;
    }
    // Reached only when no rule matched; a blank message gets its own text, since there is nothing
    // to show below it.
    if (Message.trimmed().isEmpty())
        return QStringLiteral("Не вдалося виконати дію, а система не сказала чому. Якщо помилка "
                              "повториться, повідомте адміністратора.");
    // Any other message keeps its original text below the general one.
    return QStringLiteral("Не вдалося виконати дію. Нижче — що повідомила система; якщо "
                          "помилка повториться, покажіть це повідомлення адміністраторові.") +
           QStringLiteral("\n\n") + Message;
}
