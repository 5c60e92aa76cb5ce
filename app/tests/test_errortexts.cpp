// Every library text a user can meet reaches the screen with a Ukrainian explanation above it
// and the library's own words kept below: the server's, the data layer's, the dBase engine's,
// the streams' and the print layer's.
#include "Connection.h"
#include "ErrorTexts.h"
#include "IB.h"
#include "PdfFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Sentences of a text: split after a full stop, a question or an exclamation mark.
QStringList sentences(const QString& Text) {
    static const QRegularExpression end(QStringLiteral(R"((?<=[.!?])\s+)"));
    QStringList out;
    for (const QString& line : Text.split(u'\n', Qt::SkipEmptyParts))
        for (const QString& s : line.split(end, Qt::SkipEmptyParts))
            out << s;
    return out;
}

// The explanation is every sentence above the library's text, each one Ukrainian.
void expectUkrainianAbove(const QString& Shown, const QString& Detail) {
    const qsizetype cut = Shown.indexOf(QStringLiteral("\n\n"));
    ASSERT_GT(cut, 0) << Shown.toStdString();
    EXPECT_EQ(Shown.mid(cut + 2), Detail);
    for (const QString& s : sentences(Shown.left(cut)))
        EXPECT_TRUE(HasUkrainianText(s)) << "a Latin-only sentence: " << s.toStdString();
}

struct TCase {
    const char* Library;
    QString Message;
    QString Says; // a part of the explanation that tells this failure from the others
};

TEST(ErrorTexts, EveryLibraryTextIsExplainedInUkrainianWithItsOwnTextBelow) {
    const QString crlf = QStringLiteral("\r\n");
    const std::vector<TCase> cases = {
        // the database server, as the client library joins its lines
        {"server", R"(validation error for column "PODR"."KODP", value "*** null ***")",
         "Поле «Код підрозділу (PODR.KODP)» не заповнено"},
        {"server", R"(validation error for column "DEPART"."NAMEDEP", value "*** null ***")",
         "Поле «Найменування виробництва (DEPART.NAMEDEP)» не заповнено"},
        {"server", R"(validation error for column "KADR"."SEX", value "Q")",
         "База не приймає значення «Q» у полі «Стать (KADR.SEX)»"},
        {"server",
         "arithmetic exception, numeric overflow, or string truncation" + crlf +
             "string right truncation" + crlf + "expected length 60, actual 75",
         "поле бази вміщує не більше 60 символів"},
        {"server",
         "arithmetic exception, numeric overflow, or string truncation" + crlf +
             "numeric value is out of range",
         "Число завелике"},
        {"server",
         "Operation violates CHECK constraint INTEG_12 on view or table KADR" + crlf +
             "At trigger 'CHECK_1'",
         "правилу INTEG_12 таблиці KADR"},
        {"server",
         "lock conflict on no wait transaction" + crlf + "deadlock" + crlf +
             "update conflicts with concurrent update" + crlf +
             "concurrent transaction number is 117",
         "змінює інший користувач"},
        {"server", R"(conversion error from string "12a")", "Значення «12a» не підходить"},
        {"server",
         R"(I/O error during "open" operation for file "/data/kadr.fdb")" + crlf +
             "Error while trying to open file" + crlf + "No such file or directory",
         "Не вдалося відкрити файл бази «/data/kadr.fdb»"},
        {"server",
         R"(Unable to complete network request to host "srv".)" + crlf +
             "Failed to establish a connection.",
         "Сервер бази «srv» не відповідає"},
        {"server",
         "Your user name and password are not defined. Ask your database administrator to set "
         "up a Firebird login.",
         "сервер не прийняв ім'я або пароль. Перевірте ім'я користувача і пароль у «Сервіс» → "
         "«Настройки»"},
        {"server",
         "no permission for CREATE access to DATABASE /srv/kadr.fdb" + crlf +
             "failed to create database /srv/kadr.fdb",
         "не має права створювати бази даних"},
        {"server", "no permission for SELECT access to TABLE KADR",
         "не має права на таблицю KADR: база належить іншому користувачеві"},
        {"server",
         "Dynamic SQL Error" + crlf + "SQL error code = -204" + crlf + "Table unknown" + crlf +
             "CAL2031" + crlf + "At line 1, column 15",
         "немає таблиці CAL2031"},
        {"sql", QString::fromUtf8(SIBDatabaseClosed), "не підключена до бази"},
        {"sql", QString::fromUtf8(SIBNoDatabaseName), "Шлях до бази не задано"},
        // the dBase engine, as the seniority count and the grid's export meet it
        {"dbf",
         R"(Cannot open file "/home/k/run/staj.dbf". The file is in use by another process.)",
         "Файл «/home/k/run/staj.dbf» відкрила інша програма"},
        {"dbf", R"(Open: file not found: "staj.dbf".)", "Файл «staj.dbf» не знайдено"},
        {"dbf", "Invalid DBF file.", "не є таблицею dBase"},
        {"dbf", R"(Invalid index file: "staj.mdx".)", "Файл індексу «staj.mdx» пошкоджено"},
        {"dbf", R"(Invalid memo file: "staj.dbt".)", "Файл приміток «staj.dbt» пошкоджено"},
        {"dbf", "Record locked.", "саме змінює інша програма"},
        {"dbf", "Exclusive access is required for this operation.", "жодна інша програма"},
        {"dbf", "Value of field 'TABNOM' does not fit into 5 characters.",
         "не вміщується у 5 символів"},
        {"dbf", "Value of field 'STAJ' is out of range.", "поля STAJ виходить за допустимі межі"},
        {"dbf", "Key violation. (Key already present in file).\r\nIndex: TAB\r\nRecord=3 Key='1'.",
         "із таким ключем у таблиці вже є"},
        // files and streams
        {"streams", R"(Cannot open file "/tmp/x.frp". No such file or directory)",
         "Не вдалося відкрити файл «/tmp/x.frp»"},
        {"streams", R"(Cannot create file "/nowhere/staj.dbf". No such file or directory)",
         "Не вдалося створити файл «/nowhere/staj.dbf»"},
        {"streams", "Stream read error", "Не вдалося прочитати дані"},
        {"streams", "Stream write error", "можливо, диск заповнено"},
        // settings, the registry store and pictures
        {"settings", "Unable to write to /home/k/.config/kadrion/kadrion.ini",
         "Не вдалося записати файл настройок «/home/k/.config/kadrion/kadrion.ini»"},
        {"registry", R"(Failed to create key Software\Rapportel\Кадріон)",
         "Не вдалося зберегти настройки програми"},
        {"pictures", "Bitmap image is not valid", "Зображення не вдалося прочитати"},
        {"pictures", "Out of system resources", "Не вистачило пам'яті"},
        // the data layer and the conversions
        {"data", "IBprof: Field 'CODPROF' must have a value", "Заповніть поле «CODPROF»"},
        // a field named by its caption on the screen; a number too large is no "not a number"
        {"data", "'12,5x' is not a valid floating point value for field 'OKLAD'",
         "«12,5x» — не число, а поле «Оклад» приймає лише числа"},
        {"data", "'123456789' is not a valid BCD value for field 'OKLAD'",
         "Число 123456789 завелике для поля «Оклад»"},
        {"data", "'abc' is not a valid integer value for field 'KODP'", "«abc» — не число"},
        {"data",
         "70000 is not a valid value for field 'OTPCNT'. The allowed range is -32768 to 32767",
         "Число 70000 завелике для поля «Кількість днів відпустки 1»: найбільше — 32767"},
        {"data", "-1 is not a valid value for field 'HEL_DAYS'. The allowed range is 0 to 365",
         "Число -1 замале для поля «Кількість днів»: найменше — 0"},
        {"data", "'31.02.2024' is not a valid date", "«31.02.2024» — не дата"},
        {"data", "'7x' is not a valid integer value", "«7x» — не число"},
        {"data", "IBQuery: Cannot perform this operation on a closed dataset", "Дані закрито"},
        {"data", "Cannot perform this operation on an empty dataset", "Немає жодного запису"},
        {"data", "Cannot modify a read-only dataset", "лише переглядати"},
        {"data", "Dataset not in edit or insert mode", "не редагується"},
        {"data", "Record not found", "Запису не знайдено"},
        // what no rule knows still gets a Ukrainian word above it
        {"any", "Something unforeseen happened", "Не вдалося виконати дію"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Library) + ": " + c.Message.toStdString());
        const QString shown = ExplainErrorMessage(c.Message);
        expectUkrainianAbove(shown, c.Message);
        EXPECT_TRUE(shown.left(shown.indexOf(QStringLiteral("\n\n"))).contains(c.Says))
            << shown.toStdString();
    }
}

TEST(ErrorTexts, AUkrainianMessageIsShownAsItIsAndALostConnectionKeepsItsOwnText) {
    const QString ours = QStringLiteral("Такий код підрозділу вже існує.");
    EXPECT_EQ(ExplainErrorMessage(ours), ours);
    // an error without words still gets some
    EXPECT_TRUE(HasUkrainianText(ExplainErrorMessage(QString())));
    EXPECT_EQ(ErrorText(Exception(ours)), ours);
    // a Ukrainian name inside an English sentence does not make it Ukrainian
    EXPECT_FALSE(HasUkrainianText(QStringLiteral("Field 'Код' must have a value")));
    EXPECT_TRUE(HasUkrainianText(QStringLiteral("Поле 'Code' порожнє")));
    // nor does a Ukrainian name in a path or a key
    EXPECT_FALSE(HasUkrainianText(QStringLiteral(R"(Failed to set data for Software\Кадріон)")));
    EXPECT_TRUE(HasUkrainianText(
        QStringLiteral("Помилка підключення до бази /home/k/kadrion.fdb. Перевірте настройки.")));

    EIBError lost(-902, 335544726, QStringLiteral("Error reading data from the connection."));
    lost.ConnectionLost = true;
    EXPECT_EQ(ErrorText(lost),
              LostConnectionText() + QStringLiteral("\n\nError reading data from the connection."));
    const EIBError server(-625, 335544347,
                          QStringLiteral(R"(validation error for column "PROF"."CODPROF", value )"
                                         R"("*** null ***")"));
    expectUkrainianAbove(ErrorText(server), server.Message);
}

// The PDF printer's failure names the file and the reason, with the system's own word below.
TEST(ErrorTexts, APdfFileThatCannotBeWrittenIsToldWithItsFileAndReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missingFolder = dir.filePath(QStringLiteral("немає/звіт.pdf"));
    QString m = PdfStartFailureMessage(missingFolder);
    EXPECT_TRUE(m.startsWith(QStringLiteral("Не вдалося почати друк у файл PDF «") +
                             QDir::toNativeSeparators(missingFolder) +
                             QStringLiteral("»: папки «")))
        << m.toStdString();
    expectUkrainianAbove(m, m.mid(m.indexOf(QStringLiteral("\n\n")) + 2));
    EXPECT_FALSE(QFile::exists(missingFolder));

    // a folder in the way of the file
    const QString folder = dir.filePath(QStringLiteral("Рух кадрів.pdf"));
    ASSERT_TRUE(QDir().mkpath(folder));
    m = PdfStartFailureMessage(folder);
    EXPECT_TRUE(m.contains(QStringLiteral("під цією назвою вже є папка"))) << m.toStdString();

    // a file in place of the folder
    QFile plain(dir.filePath(QStringLiteral("файл")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    m = PdfStartFailureMessage(dir.filePath(QStringLiteral("файл/звіт.pdf")));
    EXPECT_TRUE(m.contains(QStringLiteral("— не папка"))) << m.toStdString();

    // a writable place has nothing against it, and the probe leaves no file behind
    const QString fine = dir.filePath(QStringLiteral("звіт.pdf"));
    EXPECT_EQ(PdfFileProblem(fine), QString());
    EXPECT_FALSE(QFile::exists(fine));
}

} // namespace
