/*
 * Tests the date and time routines: serial numbers that count days from 30.12.1899, with the time
 * of day as the fraction, the checks on encode arguments, leap years, millisecond rounding,
 * negative serials, timestamps, month arithmetic, and formatting and parsing under the fixed
 * Ukrainian settings. Most tests run a table of rows in a loop and name the failing row in the
 * message. ClockFixture puts a fake clock in place, so any test that reads today's date, the
 * current year or "now" sees a fixed moment. TFormatSettingsSwap changes the global settings only
 * inside its block.
 */
#include "Clock.h"
#include "Dates.h"
#include "SysUtils.h"
#include "TestSupport.h"

#include <cmath>

namespace {

// 05.03.2024 14:07:09.045, a Tuesday.
TDateTime Sample() {
    // 45 is the millisecond argument, so the value ends in .045. It is serial 45356, as the
    // TimeStamps row 693594 + 45356 shows, and 50829045 ms after midnight (14·3600000 + 7·60000 +
    // 9·1000 + 45).
    return EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
}

// Fixes "now" at 09.12.2026 21:45:30 for the tests that read the clock.
class ClockFixture : public ::testing::Test {
protected:
    TFakeClock clock{EncodeDateTime(2026, 12, 9, 21, 45, 30, 0)};
    // Members are built in declaration order, so the clock exists before the swap takes its
    // address. They are destroyed in reverse order, so the swap goes first; keep this order if
    // fields are added.
    TClockSwap swap{&clock};
};

} // namespace

TEST(Dates, EncodeDateGivesDaysSince30Dec1899) {
    // Serial numbers and days of the week checked against an independent calendar.
    struct Row {
        int y, m, d;
        double serial;
        // Day of the week runs from 1 for Sunday to 7 for Saturday, as the rows 31.12.1899 (1) and
        // 30.12.1899 (7) fix it.
        int dow;
    };
    const Row rows[] = {
        {1899, 12, 30, 0, 7},    {1899, 12, 31, 1, 1},       {1899, 12, 29, -1, 6},
        {1, 1, 1, -693593, 2},   {1600, 2, 29, -109512, 3},  {1900, 1, 1, 2, 2},
        {1900, 3, 1, 61, 5},     {2000, 2, 29, 36585, 3},    {2024, 2, 29, 45351, 5},
        {2026, 12, 9, 46365, 4}, {9999, 12, 31, 2958465, 6},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(QStringLiteral("%1.%2.%3").arg(r.d).arg(r.m).arg(r.y).toStdString());
        EXPECT_EQ(EncodeDate(r.y, r.m, r.d), r.serial);
        EXPECT_EQ(DayOfWeek(r.serial), r.dow);
        int y, m, d;
        // DecodeDate must invert EncodeDate exactly for every row, including negative serials
        // before 1899.
        DecodeDate(r.serial, y, m, d);
        EXPECT_EQ(y, r.y);
        EXPECT_EQ(m, r.m);
        EXPECT_EQ(d, r.d);
    }
}

// Walks every serial from 1.1.0001 (-693593) to 31.12.9999 (2958465), about 3.65 million days. The
// "previous" date starts at 31.12.0000, so the first day passes through the year-change branch.
TEST(Dates, EveryDayFromYear1To9999DecodesToTheNextCalendarDay) {
    int py = 0, pm = 12, pd = 31;
    for (int t = -693593; t <= 2958465; ++t) {
        int y, m, d;
        DecodeDate(t, y, m, d);
        // There are three ways to be the next day: the same month and one day later, the 1st of
        // the next month after that month's last day, or 1 January after 31 December. DaysInAMonth
        // checks that the previous month really ended.
        const bool nextDay = (y == py && m == pm && d == pd + 1) ||
                             (y == py && m == pm + 1 && d == 1 && pd == DaysInAMonth(py, pm)) ||
                             (y == py + 1 && m == 1 && d == 1 && pm == 12 && pd == 31);
        // FAIL returns from the test at the first wrong day, so one broken range does not flood
        // the output with millions of failures.
        if (!nextDay || EncodeDate(y, m, d) != t)
            FAIL() << "day " << t << " decodes to " << d << "." << m << "." << y;
        py = y, pm = m, pd = d;
    }
    // The final year shows that the loop reached the end of the range and was not cut short.
    EXPECT_EQ(py, 9999);
}

TEST(Dates, InvalidDatesAndTimesAreRejected) {
    // Feb 29 in 1900 and 2100 covers the century rule. Years 0 and 10000 lie outside the 1..9999
    // range.
    const int bad[][3] = {{2023, 2, 29}, {1900, 2, 29}, {2100, 2, 29}, {2024, 4, 31},
                          {2024, 13, 1}, {2024, 0, 1},  {2024, 1, 0},  {0, 1, 1},
                          {10000, 1, 1}, {2024, 1, 32}};
    for (const auto& b : bad) {
        // The output starts at 123, so the next check proves that a failed TryEncodeDate leaves it
        // untouched.
        TDateTime d = 123;
        EXPECT_FALSE(TryEncodeDate(b[0], b[1], b[2], d)) << b[0] << "-" << b[1] << "-" << b[2];
        EXPECT_EQ(d, 123);
        EXPECT_EQ(MessageOf<EConvertError>([&] { EncodeDate(b[0], b[1], b[2]); }),
                  "Invalid argument to date encode");
    }
    const int badTimes[][4] = {
        {24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
    for (const auto& b : badTimes)
        EXPECT_EQ(MessageOf<EConvertError>([&] { EncodeTime(b[0], b[1], b[2], b[3]); }),
                  "Invalid argument to time encode");
}

TEST(Dates, LeapYearsAndMonthLengths) {
    struct Row {
        int year;
        bool leap;
    };
    // The rows cover each branch of the leap rule: divisible by 4 (2024, 4), but not by 100 (1900,
    // 2100), unless also by 400 (2000, 1600). Year 1 is a common year.
    for (Row r : {Row{2024, true}, Row{2023, false}, Row{2000, true}, Row{1900, false},
                  Row{2100, false}, Row{1600, true}, Row{4, true}, Row{1, false}}) {
        EXPECT_EQ(IsLeapYear(r.year), r.leap) << r.year;
        EXPECT_EQ(DaysInAMonth(r.year, 2), r.leap ? 29 : 28) << r.year;
        EXPECT_EQ(DaysInAYear(r.year), r.leap ? 366 : 365) << r.year;
    }
    const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(DaysInAMonth(2023, m), days[m - 1]);
        // MonthDays is indexed [leap][month] with months from 1; row 0 is the common year and row
        // 1 the leap year.
        EXPECT_EQ(MonthDays[0][m], days[m - 1]);
    }
    EXPECT_EQ(MonthDays[1][2], 29);
    // An out-of-range month gives 0 here rather than raising.
    EXPECT_EQ(DaysInAMonth(2023, 13), 0);
}

TEST(Dates, TimeEncodingAndRoundingToTheMillisecond) {
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    int h, n, s, z;
    DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, z);
    EXPECT_EQ((std::vector<int>{h, n, s, z}), (std::vector<int>{23, 59, 59, 999}));
    // A value a hair below midnight rounds to the next day, date and time together.
    const TDateTime almost = EncodeDate(2024, 2, 28) + 1 - 1e-10;
    int y, m, d;
    DecodeDateTime(almost, y, m, d, h, n, s, z);
    EXPECT_EQ((std::vector<int>{y, m, d, h, n, s, z}), (std::vector<int>{2024, 2, 29, 0, 0, 0, 0}));
    // The carry also shows in the timestamp: its Time is 0, not 86400000.
    EXPECT_EQ(DateTimeToTimeStamp(almost).Time, 0);
}

TEST(Dates, NegativeValuesKeepTheTimeOfDayAsAbsoluteFraction) {
    // 29.12.1899 06:00 is -1.25: day -1, a quarter of a day.
    const TDateTime v = EncodeDateTime(1899, 12, 29, 6, 0, 0, 0);
    EXPECT_EQ(v, -1.25);
    int y, m, d, h, n, s, z;
    DecodeDateTime(v, y, m, d, h, n, s, z);
    EXPECT_EQ((std::vector<int>{y, m, d, h, n}), (std::vector<int>{1899, 12, 29, 6, 0}));
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn", v), "29.12.1899 06:00");
    // 28.12.1899 is -2 and 18:00 is 0.75, so the value is -2 - 0.75. TimeOf gives back the
    // positive fraction, and DateOf cuts toward zero, giving -2, not -3.
    EXPECT_EQ(ComposeDateTime(EncodeDate(1899, 12, 28), EncodeTime(18, 0, 0, 0)), -2.75);
    EXPECT_EQ(TimeOf(-2.75), 0.75);
    EXPECT_EQ(DateOf(-2.75), -2);
    EXPECT_EQ(StrToDateTime("29.12.1899 06:00"), -1.25);
}

TEST(Dates, TimeStamps) {
    struct Row {
        TDateTime value;
        int date, time;
    };
    // Date counts days with 1.1.0001 as day 1, so serial 0 is 693594. Time is milliseconds after
    // midnight; -1.25 gives 693593 and 6 h = 21600000.
    const Row rows[] = {
        {0.0, 693594, 0},
        {0.5, 693594, 43200000},
        {-1.25, 693593, 21600000},
        {EncodeDate(1, 1, 1), 1, 0},
        {EncodeDateTime(2024, 3, 5, 14, 7, 9, 45), 693594 + 45356, 50829045},
    };
    for (const Row& r : rows) {
        const TTimeStamp ts = DateTimeToTimeStamp(r.value);
        EXPECT_EQ(ts.Date, r.date) << r.value;
        EXPECT_EQ(ts.Time, r.time) << r.value;
        EXPECT_DOUBLE_EQ(TimeStampToDateTime(ts), r.value);
    }
    // In braces the first value is Time and the second Date: 2 days · 86400000 + 1000 ms =
    // 172801000.
    EXPECT_EQ(TimeStampToMSecs({1000, 2}), 172801000.0);
    EXPECT_EQ(MSecsToTimeStamp(172801000.0), (TTimeStamp{1000, 2}));
    // no day number fits these: the empty stamp, which the conversions refuse
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300})
        EXPECT_EQ(MSecsToTimeStamp(bad), (TTimeStamp{0, 0})) << bad;
    EXPECT_EQ(MessageOf<EConvertError>([] {
                  TimeStampToDateTime({0, 0});
              }),
              "'0.0' is not a valid timestamp");
    // A negative Time is refused too. The message shows Date before Time, so {-1, 5} appears as
    // 5.-1.
    EXPECT_EQ(MessageOf<EConvertError>([] {
                  TimeStampToDateTime({-1, 5});
              }),
              "'5.-1' is not a valid timestamp");
}

TEST(Dates, IncMonthClampsToTheMonthEnd) {
    struct Row {
        int y, m, d, months, ey, em, ed;
    };
    // 31.01 + 1 month clamps to 29.02 in 2024 and 28.02 in 2023. -13 months from 15.01.2024
    // crosses two year boundaries to 15.12.2022, and 0 months returns the date unchanged.
    const Row rows[] = {
        {2024, 2, 29, 12, 2025, 2, 28},  {2024, 1, 31, 1, 2024, 2, 29},
        {2023, 1, 31, 1, 2023, 2, 28},   {2024, 3, 31, -1, 2024, 2, 29},
        {2024, 3, 31, 1, 2024, 4, 30},   {2024, 1, 15, -13, 2022, 12, 15},
        {2024, 12, 31, 2, 2025, 2, 28},  {2024, 11, 30, 0, 2024, 11, 30},
        {2024, 2, 29, -48, 2020, 2, 29}, {1899, 12, 30, 1, 1900, 1, 30},
        {1, 1, 31, 1, 1, 2, 28},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(IncMonth(EncodeDate(r.y, r.m, r.d), r.months), EncodeDate(r.ey, r.em, r.ed))
            << r.d << "." << r.m << "." << r.y << " + " << r.months;
    }
    // The time of day rides along, also before 1899.
    EXPECT_DOUBLE_EQ(IncMonth(EncodeDateTime(2024, 1, 31, 18, 30, 0, 0), 1),
                     EncodeDateTime(2024, 2, 29, 18, 30, 0, 0));
    // 29.11.1899 06:00 plus one month is 29.12.1899 06:00, which is -1.25; the quarter day
    // survives the negative serial.
    EXPECT_DOUBLE_EQ(IncMonth(EncodeDateTime(1899, 11, 29, 6, 0, 0, 0), 1), -1.25);
    EXPECT_EQ(IncYear(EncodeDate(2024, 2, 29), 1), EncodeDate(2025, 2, 28));
    EXPECT_EQ(IncDay(EncodeDate(2024, 2, 28), 2), EncodeDate(2024, 3, 1));
    // Stepping past 31.12.9999 or before 1.1.0001 fails inside the date encoding and raises its
    // error.
    EXPECT_EQ(MessageOf<EConvertError>([] { IncMonth(EncodeDate(9999, 12, 1), 1); }),
              "Invalid argument to date encode");
    EXPECT_EQ(MessageOf<EConvertError>([] { IncMonth(EncodeDate(1, 1, 1), -1); }),
              "Invalid argument to date encode");
}

TEST(Dates, PartsAndDistances) {
    const TDateTime v = Sample();
    EXPECT_EQ(YearOf(v), 2024);
    EXPECT_EQ(MonthOf(v), 3);
    EXPECT_EQ(DayOf(v), 5);
    EXPECT_EQ(DateOf(v), EncodeDate(2024, 3, 5));
    // The result counts whole days and does not depend on argument order. From 12:00 to the next
    // midnight is half a day, which gives 0, so it truncates rather than rounds. From -1 to 1 it
    // gives 2 across serial zero.
    EXPECT_EQ(DaysBetween(EncodeDate(2024, 3, 1), EncodeDate(2024, 2, 1)), 29);
    EXPECT_EQ(DaysBetween(EncodeDateTime(2024, 3, 1, 12, 0, 0, 0), EncodeDate(2024, 3, 2)), 0);
    EXPECT_EQ(DaysBetween(EncodeDate(1899, 12, 29), EncodeDate(1899, 12, 31)), 2);
}

TEST_F(ClockFixture, TodayAndNowComeFromTheClock) {
    EXPECT_EQ(Date(), EncodeDate(2026, 12, 9));
    EXPECT_DOUBLE_EQ(Time(), EncodeTime(21, 45, 30, 0));
    EXPECT_DOUBLE_EQ(Now(), EncodeDateTime(2026, 12, 9, 21, 45, 30, 0));
    EXPECT_EQ(CurrentYear(), 2026);
    // 3 h is 10800000 ms, which moves 21:45:30 past midnight to 00:45:30 on 10.12; Date() follows
    // the clock.
    clock.Advance(3 * 3600 * 1000); // past midnight
    EXPECT_EQ(Date(), EncodeDate(2026, 12, 10));
    EXPECT_EQ(FormatDateTime("hh:nn:ss", Time()), "00:45:30");
}

TEST(Dates, UkrainianSettingsAreFixed) {
    // The values every date text of the program depends on (never taken from the locale).
    const TFormatSettings fs = TFormatSettings::Ukrainian();
    EXPECT_EQ(fs.ShortDateFormat, "dd.mm.yyyy");
    EXPECT_EQ(fs.DateSeparator, u'.');
    EXPECT_EQ(fs.DecimalSeparator, u',');
    EXPECT_EQ(fs.ThousandSeparator, u' ');
    EXPECT_EQ(fs.TimeSeparator, u':');
    EXPECT_EQ(fs.LongTimeFormat, "hh:nn:ss");
    EXPECT_EQ(fs.LongMonthNames[0], "Січень");
    EXPECT_EQ(fs.LongMonthNames[11], "Грудень");
    EXPECT_EQ(fs.ShortMonthNames[4], "Тра");
    // Day names start from Sunday at index 0 and end with Saturday at 6, unlike DayOfWeek, which
    // starts at 1.
    EXPECT_EQ(fs.LongDayNames[0], "неділя");
    EXPECT_EQ(fs.LongDayNames[6], "субота");
    // With no swap in effect, the global settings equal the Ukrainian ones.
    EXPECT_EQ(FormatSettings.ShortDateFormat, fs.ShortDateFormat);
    EXPECT_EQ(DateToStr(EncodeDate(2024, 3, 5)), "05.03.2024");
}

TEST(Dates, FormatDateTimeTable) {
    struct Row {
        const char* format;
        const char* expected;
    };
    const Row rows[] = {
        {"dd.mm.yyyy", "05.03.2024"},
        {"d.m.yy", "5.3.24"},
        {"DD.MM.YYYY", "05.03.2024"},
        {"yyy", "2024"},
        {"ddd, dddd", "Вт, вівторок"},
        {"mmm mmmm", "Бер Березень"},
        {"hh:nn:ss", "14:07:09"},
        {"h:n:s", "14:7:9"},
        {"hh:mm", "14:07"},       // m right after h is the minute
        {"hh' h 'mm", "14 h 07"}, // still minutes: literals are not letters
        {"mm:ss", "03:09"},       // without h it is the month
        {"z zz zzz", "45 45 045"},
        {"hh:nn am/pm", "02:07 pm"},
        {"h AM/PM", "2 PM"},
        {"h a/p", "2 p"},
        {"hh ampm", "02 пп"},
        {"c", "05.03.2024 14:07:09"},
        {"", "05.03.2024 14:07:09"},
        {"ddddd", "05.03.2024"},
        {"dddddd", "5 Березень 2024 р."},
        {"t|tt", "14:07|14:07:09"},
        {"yyyy/mm/dd", "2024.03.05"},
        {"yyyy-mm-dd", "2024-03-05"},
        {"\"mm\" mm", "mm 03"},
        {"'dd.mm' dd", "dd.mm 05"},
        {"'unclosed", "unclosed"},
        {"[dd]", "[05]"},
        {"aaa aaaa", "Вт вівторок"},
    };
    // The table shows that letters are case-insensitive and that "yyy" prints four digits. "/"
    // becomes the date separator, as "yyyy/mm/dd" shows, and an empty format acts like "c". A
    // quote left unclosed still drops its mark, and brackets pass through as literals.
    for (const Row& r : rows)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(r.format), Sample()),
                  QString::fromUtf8(r.expected))
            << r.format;

    const TDateTime midnight = EncodeDateTime(2024, 3, 5, 0, 30, 0, 0);
    // On a 12-hour clock 00:30 is 12:30 am. "c" on a value with no time part prints the date only,
    // and so does DateTimeToStr(0).
    EXPECT_EQ(FormatDateTime("h:nn am/pm", midnight), "12:30 am");
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 3, 5)), "05.03.2024");
    EXPECT_EQ(DateToStr(Sample()), "05.03.2024");
    EXPECT_EQ(TimeToStr(Sample()), "14:07:09");
    EXPECT_EQ(DateTimeToStr(Sample()), "05.03.2024 14:07:09");
    EXPECT_EQ(DateTimeToStr(0.0), "30.12.1899");

    // The ends of the date range keep their digits.
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy", EncodeDate(1, 1, 1)), "01.01.0001");
    EXPECT_EQ(
        FormatDateTime("dd.mm.yyyy hh:nn:ss.zzz", EncodeDateTime(9999, 12, 31, 23, 59, 59, 999)),
        "31.12.9999 23:59:59.999");
    // "yy" on year 5 keeps a leading zero: 05.
    EXPECT_EQ(FormatDateTime("d.m.yy", EncodeDate(5, 6, 7)), "7.6.05");

    // A format is worked out once, but its separators come from the settings of each call.
    TFormatSettings us = TFormatSettings::Ukrainian();
    us.DateSeparator = u'/';
    us.TimeSeparator = u'-';
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", Sample()), "05.03.2024 14:07");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", Sample(), us), "05/03/2024 14-07");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", Sample(), us), "05/03/2024");
    EXPECT_EQ(FormatDateTime("yyyy/mm/dd", EncodeDate(9999, 12, 31), us), "9999/12/31");
    // A null date separator removes the separator entirely rather than printing a character.
    us.DateSeparator = QChar();
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", Sample(), us), "05032024 14-07");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", Sample(), us), "05032024");
    // The modified copy does not touch the global settings, which still give dots.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", Sample()), "05.03.2024");
}

TEST_F(ClockFixture, StrToDateTable) {
    struct Row {
        const char* text;
        int y, m, d; // y == 0: invalid
    };
    // The clock's year is 2026, so two-digit years fall in 1976..2075: 76 gives 1976 and 75 gives
    // 2075. Blanks around parts and one trailing separator are allowed. Another separator, a time
    // after the date, or a sign is rejected.
    const Row rows[] = {
        {"05.03.2024", 2024, 3, 5},
        {"5.3.2024", 2024, 3, 5},
        {" 5 . 3 . 2024 ", 2024, 3, 5},
        {"05.03.2024.", 2024, 3, 5},
        {"29.02.2024", 2024, 2, 29},
        {"15.03", 2026, 3, 15},    // no year: the current one
        {"15.03.24", 2024, 3, 15}, // two digits: within 50 years before now, or after
        {"15.03.76", 1976, 3, 15},
        {"15.03.75", 2075, 3, 15},
        {"15.03.0024", 24, 3, 15}, // four digits are taken as written
        {"01.01.0001", 1, 1, 1},
        {"", 0, 0, 0},
        {"   ", 0, 0, 0},
        {"abc", 0, 0, 0},
        {"31.02.2024", 0, 0, 0},
        {"29.02.2023", 0, 0, 0},
        {"32.01.2024", 0, 0, 0},
        {"05.13.2024", 0, 0, 0},
        {"00.01.2024", 0, 0, 0},
        {"05/03/2024", 0, 0, 0},
        {"05.03.20245", 0, 0, 0},
        {"05.03.2024 12:00", 0, 0, 0},
        {"5.", 0, 0, 0},
        {"05..2024", 0, 0, 0},
        {"-5.3.2024", 0, 0, 0},
    };
    for (const Row& r : rows) {
        const QString text = QString::fromUtf8(r.text);
        // The output starts at -7, so the failure branch can prove it was left untouched.
        TDateTime v = -7;
        const bool ok = TryStrToDate(text, v);
        EXPECT_EQ(ok, r.y != 0) << r.text;
        if (r.y != 0) {
            EXPECT_EQ(v, EncodeDate(r.y, r.m, r.d)) << r.text;
            EXPECT_EQ(StrToDate(text), v);
        } else {
            EXPECT_EQ(v, -7) << r.text;
            // The error message quotes the text exactly as given.
            EXPECT_EQ(MessageOf<EConvertError>([&] { StrToDate(text); }),
                      QStringLiteral("'%1' is not a valid date").arg(text));
            EXPECT_EQ(StrToDateDef(text, 42), 42);
        }
    }
}

TEST(Dates, StrToDateFollowsTheShortDateFormatOrder) {
    TFormatSettings iso = TFormatSettings::Ukrainian();
    iso.ShortDateFormat = "yyyy-mm-dd";
    iso.DateSeparator = u'-';
    EXPECT_EQ(StrToDate("2024-03-05", iso), EncodeDate(2024, 3, 5));
    TFormatSettings us = TFormatSettings::Ukrainian();
    us.ShortDateFormat = "m/d/yyyy";
    us.DateSeparator = u'/';
    // The parts are read in the order of ShortDateFormat, and DateToStr uses the same format, so
    // "m/d/yyyy" prints 3/5/2024 without leading zeros.
    EXPECT_EQ(StrToDate("3/5/2024", us), EncodeDate(2024, 3, 5));
    EXPECT_EQ(DateToStr(EncodeDate(2024, 3, 5), us), "3/5/2024");

    // The global settings follow a swap and come back after it.
    {
        TFormatSettingsSwap swap(iso);
        EXPECT_EQ(DateToStr(EncodeDate(2024, 3, 5)), "2024-03-05");
        EXPECT_EQ(StrToDate("2024-03-05"), EncodeDate(2024, 3, 5));
    }
    // Once the block ends, the swap is gone and the Ukrainian format applies again.
    EXPECT_EQ(DateToStr(EncodeDate(2024, 3, 5)), "05.03.2024");

    // Text out and back in gives the same date across the whole range.
    for (TDateTime t = -693593; t <= 2958465; t += 997)
        ASSERT_EQ(StrToDate(DateToStr(t)), t) << DateToStr(t).toStdString();
}

// A date as a person types it, in the clock's year 2026: with or without its dots, short forms,
// and what is not a whole date.
TEST_F(ClockFixture, ReadTypedDateTable) {
    struct Row {
        const char* text;
        TTypedDate kind;
        int y, m, d;
    };
    // With the clock at 2026 the two-digit window is 1966..2065. A year written with four digits
    // below 100 maps the same way (0026 gives 2026), but 0226 stays 226. Three-digit and one-digit
    // years count as not whole.
    const Row rows[] = {
        {"05.03.1986", tdDate, 1986, 3, 5},
        {"5.3.1986", tdDate, 1986, 3, 5},
        {"05031986", tdDate, 1986, 3, 5},
        {"050386", tdDate, 1986, 3, 5},
        {"05.03.86", tdDate, 1986, 3, 5},
        // other separators, blanks around and between the parts, one separator at the end
        {"5,3,1986", tdDate, 1986, 3, 5},
        {"5/3/86", tdDate, 1986, 3, 5},
        {"5-3-1986", tdDate, 1986, 3, 5},
        {"05 03 1986", tdDate, 1986, 3, 5},
        {" 5 .3 .1986 ", tdDate, 1986, 3, 5},
        {"05.03.1986.", tdDate, 1986, 3, 5},
        // two-digit years within 60 years before 2026 or 39 after; four digits below 100 alike
        {"01.01.66", tdDate, 1966, 1, 1},
        {"01.01.65", tdDate, 2065, 1, 1},
        {"01.01.00", tdDate, 2000, 1, 1},
        {"05.03.0026", tdDate, 2026, 3, 5},
        {"05.03.0226", tdDate, 226, 3, 5},
        {"29.02.2024", tdDate, 2024, 2, 29},
        // blanks and separators alone: cleared
        {"", tdEmpty, 0, 0, 0},
        {"  .  .    ", tdEmpty, 0, 0, 0},
        // not whole: a part missing or half typed, a blank inside a part, too many digits
        {"05.03", tdNotDate, 0, 0, 0},
        {"05.03.    ", tdNotDate, 0, 0, 0},
        {"05.  .1986", tdNotDate, 0, 0, 0},
        {"05.03.226", tdNotDate, 0, 0, 0},
        {"05.03.6", tdNotDate, 0, 0, 0},
        {"0503226", tdNotDate, 0, 0, 0},
        {"0503", tdNotDate, 0, 0, 0},
        {"05.03.19 6", tdNotDate, 0, 0, 0},
        {"005.03.1986", tdNotDate, 0, 0, 0},
        {"05.03.19860", tdNotDate, 0, 0, 0},
        {"05..03.1986", tdNotDate, 0, 0, 0},
        {".05.03.1986", tdNotDate, 0, 0, 0},
        // no such day, letters, a time after the date
        {"31.02.2024", tdNotDate, 0, 0, 0},
        {"00.03.1986", tdNotDate, 0, 0, 0},
        {"05.13.1986", tdNotDate, 0, 0, 0},
        {"05ю03ю1986", tdNotDate, 0, 0, 0},
        {"вчора", tdNotDate, 0, 0, 0},
        {"05.03.1986 10:00", tdNotDate, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        TDateTime v = -7;
        EXPECT_EQ(ReadTypedDate(QString::fromUtf8(r.text), v), r.kind);
        // The output is the date on tdDate and 0 on tdEmpty; on tdNotDate it keeps its -7.
        EXPECT_EQ(v, r.kind == tdDate ? EncodeDate(r.y, r.m, r.d) : r.kind == tdEmpty ? 0.0 : -7.0);
    }
    // The message trims the trailing blank of the input before quoting it.
    EXPECT_EQ(TypedDateError(QStringLiteral("05.03.226 ")),
              QStringLiteral("«05.03.226» — не дата. Введіть дату як день.місяць.рік, наприклад "
                             "05.03.1986."));

    // the parts go in the order of the short date format
    TFormatSettings us = TFormatSettings::Ukrainian();
    us.ShortDateFormat = "mm/dd/yyyy";
    us.DateSeparator = u'/';
    TFormatSettings iso = TFormatSettings::Ukrainian();
    iso.ShortDateFormat = "yyyy-mm-dd";
    iso.DateSeparator = u'-';
    struct Ordered {
        const TFormatSettings* settings;
        const char* text;
        int y, m, d;
    };
    for (const Ordered& o :
         {Ordered{&us, "03/05/1986", 1986, 3, 5}, Ordered{&us, "030586", 1986, 3, 5},
          Ordered{&iso, "1986-03-05", 1986, 3, 5}, Ordered{&iso, "19860305", 1986, 3, 5},
          Ordered{&iso, "860305", 1986, 3, 5}, Ordered{&iso, "86.3.5", 1986, 3, 5}}) {
        SCOPED_TRACE(o.text);
        TDateTime v = 0;
        EXPECT_EQ(ReadTypedDate(QString::fromUtf8(o.text), v, *o.settings), tdDate);
        EXPECT_EQ(v, EncodeDate(o.y, o.m, o.d));
    }
}

TEST(Dates, StrToTimeTable) {
    struct Row {
        const char* text;
        int h, n, s, z; // h < 0: invalid
    };
    // Milliseconds may follow the seconds after a comma, and AM/PM may stand before or after the
    // time. 12 AM is 0:00, but 13 PM and 0:10 AM are rejected, since 12-hour times run from 1 to
    // 12.
    const Row rows[] = {
        {"14:07:09", 14, 7, 9, 0},  {"14:07", 14, 7, 0, 0},         {"9", 9, 0, 0, 0},
        {" 14 : 07 ", 14, 7, 0, 0}, {"14:07:09,045", 14, 7, 9, 45}, {"2:07 PM", 14, 7, 0, 0},
        {"12:00 AM", 0, 0, 0, 0},   {"12:30 pm", 12, 30, 0, 0},     {"PM 2:07", 14, 7, 0, 0},
        {"2:07 пп", 14, 7, 0, 0},   {"23:59:59", 23, 59, 59, 0},    {"13:00 PM", -1, 0, 0, 0},
        {"0:10 AM", -1, 0, 0, 0},   {"24:00", -1, 0, 0, 0},         {"14:60", -1, 0, 0, 0},
        {"14:07:60", -1, 0, 0, 0},  {"abc", -1, 0, 0, 0},           {"", -1, 0, 0, 0},
        {"14:", -1, 0, 0, 0},       {"14:07 x", -1, 0, 0, 0},
    };
    for (const Row& r : rows) {
        const QString text = QString::fromUtf8(r.text);
        TDateTime v = -7;
        EXPECT_EQ(TryStrToTime(text, v), r.h >= 0) << r.text;
        if (r.h >= 0) {
            EXPECT_DOUBLE_EQ(v, EncodeTime(r.h, r.n, r.s, r.z)) << r.text;
        } else {
            EXPECT_EQ(MessageOf<EConvertError>([&] { StrToTime(text); }),
                      QStringLiteral("'%1' is not a valid time").arg(text));
            // On bad text, StrToTimeDef returns the given default instead of raising.
            EXPECT_EQ(StrToTimeDef(text, 0.25), 0.25);
        }
    }
}

TEST_F(ClockFixture, StrToDateTimeTable) {
    EXPECT_DOUBLE_EQ(StrToDateTime("05.03.2024 14:07:09"), EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    EXPECT_EQ(StrToDateTime("05.03.2024"), EncodeDate(2024, 3, 5));
    EXPECT_DOUBLE_EQ(StrToDateTime("14:07"), EncodeTime(14, 7, 0, 0));
    // With no year in the text, the year comes from the clock (2026), and the PM turns 2:07 into
    // 14:07.
    EXPECT_DOUBLE_EQ(StrToDateTime("5.3 2:07 PM"), EncodeDateTime(2026, 3, 5, 14, 7, 0, 0));
    // The round trip drops the 45 ms, because the long time format prints whole seconds only.
    EXPECT_DOUBLE_EQ(StrToDateTime(DateTimeToStr(Sample())),
                     EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    // A valid date with junk or an invalid date with a valid time fails as a whole, with the
    // date-and-time message.
    for (const char* bad : {"05.03.2024 xx", "05.03.2024 14:07 x", "31.02.2024 10:00", "x", ""}) {
        const QString text = QString::fromUtf8(bad);
        EXPECT_EQ(MessageOf<EConvertError>([&] { StrToDateTime(text); }),
                  QStringLiteral("'%1' is not a valid date and time").arg(text));
        EXPECT_EQ(StrToDateTimeDef(text, 3.5), 3.5);
    }
}
