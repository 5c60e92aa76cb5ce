// How the documents write counts and sums: the Ukrainian forms of a counted noun and money
// with two decimals and the thousands parted, both directly and as report functions of a
// built text.
#include "FR_Class.h"
#include "ReportFunctions.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportFunctions, CountedNounsAgreeWithTheirNumber) {
    const QString days = QStringLiteral("день,дні,днів");
    const struct {
        long long n;
        const char* text;
    } cases[] = {{0, "0 днів"},       {1, "1 день"},     {2, "2 дні"},      {3, "3 дні"},
                 {4, "4 дні"},        {5, "5 днів"},     {10, "10 днів"},   {11, "11 днів"},
                 {12, "12 днів"},     {14, "14 днів"},   {15, "15 днів"},   {20, "20 днів"},
                 {21, "21 день"},     {22, "22 дні"},    {24, "24 дні"},    {25, "25 днів"},
                 {101, "101 день"},   {111, "111 днів"}, {112, "112 днів"}, {121, "121 день"},
                 {1000, "1000 днів"}, {-1, "-1 день"},   {-22, "-22 дні"}};
    for (const auto& c : cases)
        EXPECT_EQ(CountedText(c.n, days), QString::fromUtf8(c.text)) << c.n;
    // the other nouns the documents count
    EXPECT_EQ(CountedText(3, QStringLiteral("місяць,місяці,місяців")), QStringLiteral("3 місяці"));
    EXPECT_EQ(CountedText(11, QStringLiteral("рік,роки,років")), QStringLiteral("11 років"));
    EXPECT_EQ(CountedText(31, QStringLiteral("працівник,працівники,працівників")),
              QStringLiteral("31 працівник"));
    EXPECT_EQ(CountedText(24, QStringLiteral("календарний день,календарні дні,календарних днів")),
              QStringLiteral("24 календарні дні"));
}

TEST(ReportFunctions, MoneyHasTwoDecimalsAndItsThousandsParted) {
    const struct {
        double sum;
        const char* text;
    } cases[] = {{0, "0,00"},
                 {0.5, "0,50"},
                 {2500, "2 500,00"},
                 {1234.5, "1 234,50"},
                 {14047.9, "14 047,90"},
                 {99999.99, "99 999,99"},
                 {999.995, "1 000,00"},
                 {1234567.891, "1 234 567,89"},
                 {-12, "-12,00"},
                 {-1234.5, "-1 234,50"}};
    for (const auto& c : cases)
        EXPECT_EQ(MoneyText(c.sum), QString::fromUtf8(c.text)) << c.sum;
}

// Values as a report holds them: numbers, texts of numbers, empty values and other texts.
TEST(ReportFunctions, ReportValuesAreCountedAndWrittenAsMoney) {
    const QString days = QStringLiteral("день,дні,днів");
    EXPECT_EQ(CountedValue(Variant(21), days), QStringLiteral("21 день"));
    EXPECT_EQ(CountedValue(Variant(QStringLiteral(" 3 ")), days), QStringLiteral("3 дні"));
    EXPECT_EQ(CountedValue(Variant(), days), QString());
    EXPECT_EQ(CountedValue(Variant(QString()), days), QString());
    EXPECT_EQ(CountedValue(Variant(QStringLiteral("п'ять")), days), QStringLiteral("п'ять днів"));
    EXPECT_EQ(MoneyValue(Variant(14047.9)), QStringLiteral("14 047,90"));
    EXPECT_EQ(MoneyValue(Variant(QStringLiteral("1234,5"))), QStringLiteral("1 234,50"));
    EXPECT_EQ(MoneyValue(Variant()), QString());
    EXPECT_EQ(MoneyValue(Variant(QStringLiteral("немає"))), QStringLiteral("немає"));
}

// The functions in a report's texts, evaluated as a built memo evaluates them.
TEST(ReportFunctions, TemplatesCallThemByName) {
    RegisterReportFunctions();
    TfrReport r(nullptr);
    frVariables().SetVariable(QStringLiteral("Term"), Variant(QStringLiteral("22")));
    frVariables().SetVariable(QStringLiteral("Sum"), Variant(2500));
    QString s = QStringLiteral("на [COUNTED(Term, 'день,дні,днів')], [MONEY(Sum)] грн");
    r.ExpandTag(s);
    EXPECT_EQ(s, QStringLiteral("на 22 дні, 2 500,00 грн"));
}

} // namespace
