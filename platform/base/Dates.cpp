/*
 * Keeps dates as a TDateTime, a day count whose fraction is the time of day, and moves between
 * that and calendar parts through TTimeStamp, a day number with 1.1.0001 as day 1 plus the
 * milliseconds into that day. The decoders all go through DateTimeToTimeStamp, so date and time
 * parts agree on rounding. Output runs a format string through TDateFormatter; CompiledFormat
 * records each format's steps once per thread, and FormatDateTimeTo then writes by a fixed
 * character layout, by the recorded steps, or by the full formatter, in that order of preference.
 * Input goes through TScanner for the StrTo functions and through ReadTypedDate for dates typed by
 * a user. The global FormatSettings starts as the Ukrainian settings, and TFormatSettingsSwap
 * replaces it for a scope and puts it back.
 */
#include "Dates.h"

#include "Clock.h"
#include "SysUtils.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// ---- format settings --------------------------------------------------------------------

TFormatSettings TFormatSettings::Ukrainian() {
    // Day before month with dots, 24-hour times with colons, a space between thousands and a comma
    // before decimals.
    TFormatSettings s;
    s.CurrencyString = QStringLiteral("грн.");
    s.CurrencyFormat = 3; // "1 грн."
    s.NegCurrFormat = 8;  // "-1 грн."
    s.ThousandSeparator = u' ';
    s.DecimalSeparator = u',';
    s.CurrencyDecimals = 2;
    s.DateSeparator = u'.';
    s.TimeSeparator = u':';
    s.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    s.LongDateFormat = QStringLiteral("d mmmm yyyy' р.'");
    s.TimeAMString = QStringLiteral("дп");
    s.TimePMString = QStringLiteral("пп");
    s.ShortTimeFormat = QStringLiteral("hh:nn");
    s.LongTimeFormat = QStringLiteral("hh:nn:ss");
    // The day-name lists start with Sunday's names: DecodeDateFully gives dow 1 to day numbers
    // that are multiples of 7, and the formatter reads index dow − 1; months are read at month −
    // 1.
    static const char* const longMonths[12] = {"Січень",   "Лютий",   "Березень", "Квітень",
                                               "Травень",  "Червень", "Липень",   "Серпень",
                                               "Вересень", "Жовтень", "Листопад", "Грудень"};
    static const char* const shortMonths[12] = {"Січ", "Лют", "Бер", "Кві", "Тра", "Чер",
                                                "Лип", "Сер", "Вер", "Жов", "Лис", "Гру"};
    static const char* const longDays[7] = {"неділя", "понеділок", "вівторок", "середа",
                                            "четвер", "п'ятниця",  "субота"};
    static const char* const shortDays[7] = {"Нд", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
    for (int i = 0; i < 12; ++i) {
        s.LongMonthNames[i] = QString::fromUtf8(longMonths[i]);
        s.ShortMonthNames[i] = QString::fromUtf8(shortMonths[i]);
    }
    for (int i = 0; i < 7; ++i) {
        s.LongDayNames[i] = QString::fromUtf8(longDays[i]);
        s.ShortDayNames[i] = QString::fromUtf8(shortDays[i]);
    }
    // Two-digit years read by TScanner::Date land in the hundred years starting 50 years before
    // the current one.
    s.TwoDigitYearCenturyWindow = 50;
    return s;
}

// The shared settings the rest of the program reads; starts as the Ukrainian ones.
TFormatSettings FormatSettings = TFormatSettings::Ukrainian();

// Only saves the current settings, so whatever the scope changes in FormatSettings is undone when
// the guard is destroyed.
TFormatSettingsSwap::TFormatSettingsSwap() : saved(FormatSettings) {}

// Saves first, then installs the replacement; each guard restores its own saved copy, so nested
// guards unwind back to the outermost state.
TFormatSettingsSwap::TFormatSettingsSwap(const TFormatSettings& replacement)
    : saved(FormatSettings) {
    FormatSettings = replacement;
}

TFormatSettingsSwap::~TFormatSettingsSwap() {
    FormatSettings = saved;
}

// ---- time stamps ------------------------------------------------------------------------

const uint16_t MonthDays[2][13] = {{0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

namespace {

// 31.12.9999 as a time-stamp day.
constexpr int MaxDateDay = 3652059;

// Each throwing function in this file raises its error through here, as an EConvertError with the
// message.
[[noreturn]] void ConvertError(const QString& message) {
    throw EConvertError(message);
}

QString InvalidTimeStamp(const TTimeStamp& ts) {
    return QStringLiteral("'%1.%2' is not a valid timestamp").arg(ts.Date).arg(ts.Time);
}

// Counts so that 1.1.0001 is day 1: the lengths of the year's earlier months are added to the day,
// then 365 per earlier year plus the leap days among them. For 2.3.2000 the months give 2 + 31 +
// 29 = 62 and the years 1999 × 365 + 499 − 19 + 4 = 730119, so 730181. It checks no range;
// TryEncodeDate validates before calling.
int DaysSince0001(int year, int month, int day) {
    const uint16_t* table = MonthDays[IsLeapYear(year) ? 1 : 0];
    for (int m = 1; m < month; ++m)
        day += table[m];
    const int y = year - 1;
    return y * 365 + y / 4 - y / 100 + y / 400 + day;
}

// The time of day of a value as a positive fraction.
double TimeFraction(TDateTime v) {
    double ip;
    // modf keeps the sign of v, so −1.25 gives −0.25, and fabs turns it into 0.25: for a negative
    // value the fraction's size is the time.
    return std::fabs(std::modf(v, &ip));
}

} // namespace

// Splits a value into a day number (its whole days plus DateDelta) and milliseconds into that day.
// The fraction's size is the time even for negative values: −1.25 gives Date DateDelta − 1 and a
// quarter of MSecsPerDay as Time.
TTimeStamp DateTimeToTimeStamp(TDateTime dateTime) {
    TTimeStamp ts;
    // Far beyond 31.12.9999 (or not a number at all): nothing sensible to decode.
    if (!std::isfinite(dateTime) || std::fabs(dateTime) > 4.0e6) return ts;
    // a whole day (a date without a time) is its day number, as the rounding below gives it
    const auto whole = int32_t(dateTime);
    // A value with no fraction is taken as it stands, without the multiplication and its rounding.
    if (double(whole) == dateTime) {
        ts.Time = 0;
        ts.Date = DateDelta + whole;
        return ts;
    }
    // Rounding to the millisecond can carry into the next day: a value a fraction of a millisecond
    // before midnight becomes the next day at Time 0, so the date and time read from it still
    // agree.
    const int64_t ms = std::llround(std::fabs(dateTime) * MSecsPerDay);
    const int64_t days = ms / MSecsPerDay;
    ts.Time = int(ms % MSecsPerDay);
    ts.Date = int(DateDelta + (dateTime < 0 ? -days : days));
    return ts;
}

// Inverse of DateTimeToTimeStamp: a Date below 1 or a Time outside one day throws. Days before
// DateDelta give a negative value from which the time is subtracted, so the fraction's size is the
// time again.
TDateTime TimeStampToDateTime(const TTimeStamp& timeStamp) {
    if (timeStamp.Date < 1 || timeStamp.Time < 0 || timeStamp.Time >= MSecsPerDay)
        ConvertError(InvalidTimeStamp(timeStamp));
    const double days = double(timeStamp.Date) - DateDelta;
    const double time = double(timeStamp.Time) / MSecsPerDay;
    return days < 0 ? days - time : days + time;
}

// Counts milliseconds from day 0, not from DateDelta: Date × MSecsPerDay + Time, which
// MSecsToTimeStamp undoes.
double TimeStampToMSecs(const TTimeStamp& timeStamp) {
    if (timeStamp.Date < 1 || timeStamp.Time < 0 || timeStamp.Time >= MSecsPerDay)
        ConvertError(InvalidTimeStamp(timeStamp));
    return double(timeStamp.Date) * MSecsPerDay + timeStamp.Time;
}

// Inverse of TimeStampToMSecs: floor keeps the remainder non-negative, and a remainder that rounds
// up to a whole day is carried into the date, so 5 × MSecsPerDay − 0.4 gives Date 5 and Time 0.
TTimeStamp MSecsToTimeStamp(double msecs) {
    TTimeStamp ts;
    // Not a number, or beyond any day number: the empty stamp, which no conversion accepts.
    if (!std::isfinite(msecs) || std::fabs(msecs) > double(MaxDateDay + 1) * MSecsPerDay) return ts;
    const double days = std::floor(msecs / MSecsPerDay);
    ts.Date = int(days);
    ts.Time = int(std::llround(msecs - days * MSecsPerDay));
    if (ts.Time >= MSecsPerDay) {
        ts.Time -= MSecsPerDay;
        ++ts.Date;
    }
    return ts;
}

// ---- calendar ---------------------------------------------------------------------------

bool IsLeapYear(int year) {
    // 1900 is not a leap year, 2000 is, 2024 is.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// 0 for a month outside 1 to 12 instead of reading beyond the table.
int DaysInAMonth(int year, int month) {
    if (month < 1 || month > 12) return 0;
    return MonthDays[IsLeapYear(year) ? 1 : 0][month];
}

int DaysInAYear(int year) {
    return IsLeapYear(year) ? 366 : 365;
}

// Accepts years 1 to 9999 and only days that exist in that month, so 29.2.2023 fails; the result
// is the day number less DateDelta, a whole number.
bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInAMonth(year, month))
        return false;
    date = double(DaysSince0001(year, month, day) - DateDelta);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime d;
    if (!TryEncodeDate(year, month, day, d))
        ConvertError(QStringLiteral("Invalid argument to date encode"));
    return d;
}

namespace {

// Turns a day number (1 = 1.1.0001) back into year, month and day by splitting the 0-based count
// into 400-year, 100-year, 4-year and one-year spans. Numbers outside 1 to MaxDateDay give all
// zeros, which MonthName treats as no name.
void DecodeDay(int t, int& year, int& month, int& day) {
    if (t <= 0 || t > MaxDateDay) {
        year = month = day = 0;
        return;
    }
    // Span lengths in days: a year, four years with one leap day, a century whose last four-year
    // span lacks its leap day, and 400 years that get it back.
    constexpr int D1 = 365;
    constexpr int D4 = D1 * 4 + 1;
    constexpr int D100 = D4 * 25 - 1;
    constexpr int D400 = D100 * 4 + 1;
    --t;
    int y = 1;
    y += (t / D400) * 400;
    t %= D400;
    int i = t / D100;
    int d = t % D100;
    // Only the last day of a 400-year span, 31 December of a year divisible by 400, gives i == 4;
    // it belongs to the fourth century as its extra day, not to a fifth.
    if (i == 4) {
        --i;
        d += D100;
    }
    y += i * 100;
    y += (d / D4) * 4;
    d %= D4;
    i = d / D1;
    d %= D1;
    // Likewise the last day of a four-year span, 31 December of its leap year, is day 365 of the
    // fourth year.
    if (i == 4) {
        --i;
        d += D1;
    }
    y += i;
    // days before each month (and 365 or 366 after the last); no month is longer than 31
    // days, so d / 32 + 1 is the month or the one before it
    static constexpr uint16_t Before[2][14] = {
        {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
        {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};
    const uint16_t* before = Before[IsLeapYear(y) ? 1 : 0];
    // For day 730181: t = 730180 leaves y = 2000 and d = 61 after the spans; m starts at 61 / 32 +
    // 1 = 2, 61 ≥ before[3] = 60 moves it to 3, and the day is 61 − 60 + 1 = 2, giving 2.3.2000.
    int m = d / 32 + 1;
    while (d >= before[m + 1])
        ++m;
    year = y;
    month = m;
    day = d - before[m] + 1;
}

} // namespace

void DecodeDate(TDateTime date, int& year, int& month, int& day) {
    // Rounds as DateTimeToTimeStamp does, so a value just before midnight decodes to the next day,
    // matching DecodeTime's 0:00.
    DecodeDay(DateTimeToTimeStamp(date).Date, year, month, day);
}

bool DecodeDateFully(TDateTime date, int& year, int& month, int& day, int& dow) {
    const TTimeStamp ts = DateTimeToTimeStamp(date);
    DecodeDay(ts.Date, year, month, day);
    // 1 to 7, with 1 on day numbers that are multiples of 7, and 0 when the day number is not
    // positive; the result tells whether the year is a leap year.
    dow = ts.Date > 0 ? ts.Date % 7 + 1 : 0;
    return year > 0 && IsLeapYear(year);
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time) {
    // Every part must be in range, so 24:00 and 60 seconds are not times.
    if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0 ||
        msec >= 1000)
        return false;
    // Milliseconds since midnight over MSecsPerDay: 13:05:30.250 counts (13 × 60 + 5) × 60 + 30 =
    // 47130 seconds, so 47130250 ms.
    time = double(((hour * 60 + min) * 60 + sec) * 1000 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    TDateTime t;
    if (!TryEncodeTime(hour, min, sec, msec, t))
        ConvertError(QStringLiteral("Invalid argument to time encode"));
    return t;
}

void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec) {
    // Reads the rounded milliseconds, so a value 0.4 ms before midnight reads as 0:00:00.000 while
    // DecodeDate moves on to the next day.
    int ms = DateTimeToTimeStamp(time).Time;
    msec = ms % 1000;
    ms /= 1000;
    sec = ms % 60;
    ms /= 60;
    min = ms % 60;
    hour = ms / 60;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec,
                       TDateTime& value) {
    TDateTime d, t;
    // Both parts are checked before value is touched.
    if (!TryEncodeDate(year, month, day, d) || !TryEncodeTime(hour, min, sec, msec, t))
        return false;
    // On a negative date the time is subtracted, as TimeStampToDateTime does, so the fraction's
    // size stays the time.
    value = d < 0 ? d - t : d + t;
    return true;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
    // Throws on the first invalid part, the date's before the time's.
    const TDateTime d = EncodeDate(year, month, day);
    const TDateTime t = EncodeTime(hour, min, sec, msec);
    return d < 0 ? d - t : d + t;
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec) {
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, min, sec, msec);
}

// Whole days of date and the positive time of day of time, joined by the sign rule: date 3.9 and
// time −1.25 give 3.25.
TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
    const double d = std::trunc(date);
    const double t = TimeFraction(time);
    return d < 0 ? d - t : d + t;
}

int DayOfWeek(TDateTime date) {
    const int t = DateTimeToTimeStamp(date).Date;
    // Same numbering as DecodeDateFully's dow.
    return t > 0 ? t % 7 + 1 : 0;
}

TDateTime IncMonth(TDateTime date, int numberOfMonths) {
    int y, m, d;
    DecodeDate(date, y, m, d);
    // Counts months from year 0 so that adding crosses year ends; the day is then cut to the
    // target month's length and the time of day kept. 31.1.2021 plus one month: total 2021 × 12 +
    // 0 + 1 = 24253, ny 2021, nm 2, day cut to 28.
    int64_t total = int64_t(y) * 12 + (m - 1) + numberOfMonths;
    // Floor division for negative totals: −1 gives ny −(12 / 12) = −1 and nm 12, which the year
    // check then rejects.
    int64_t ny = total >= 0 ? total / 12 : -((-total + 11) / 12);
    const int nm = int(total - ny * 12) + 1;
    if (ny < 1 || ny > 9999) ConvertError(QStringLiteral("Invalid argument to date encode"));
    const int last = DaysInAMonth(int(ny), nm);
    if (d > last) d = last;
    return ComposeDateTime(EncodeDate(int(ny), nm, d), date);
}

TDateTime IncYear(TDateTime date, int numberOfYears) {
    // Through IncMonth, so 29.2.2024 plus one year is 28.2.2025.
    return IncMonth(date, numberOfYears * 12);
}

TDateTime IncDay(TDateTime date, int numberOfDays) {
    return date + numberOfDays;
}

TDateTime DateOf(TDateTime value) {
    // Cuts toward zero, which by the sign rule leaves the whole days of a negative value too.
    return std::trunc(value);
}

TDateTime TimeOf(TDateTime value) {
    return TimeFraction(value);
}

int YearOf(TDateTime value) {
    int y, m, d;
    DecodeDate(value, y, m, d);
    return y;
}

int MonthOf(TDateTime value) {
    int y, m, d;
    DecodeDate(value, y, m, d);
    return m;
}

int DayOf(TDateTime value) {
    int y, m, d;
    DecodeDate(value, y, m, d);
    return d;
}

// Whole days between the two moments, the millisecond distance cut down: 23:00 one day and 1:00
// the next are two hours apart, so 0.
int DaysBetween(TDateTime a, TDateTime b) {
    const TTimeStamp ta = DateTimeToTimeStamp(a);
    const TTimeStamp tb = DateTimeToTimeStamp(b);
    const int64_t ma = int64_t(ta.Date) * MSecsPerDay + ta.Time;
    const int64_t mb = int64_t(tb.Date) * MSecsPerDay + tb.Time;
    return int((ma > mb ? ma - mb : mb - ma) / MSecsPerDay);
}

TDateTime Now() {
    // Date, Time and CurrentYear all read the time through here.
    return GetClock()->Now();
}

// Both from the same reading rounded to the millisecond, so that Date() + Time() is Now().
TDateTime Date() {
    const TTimeStamp ts = DateTimeToTimeStamp(Now());
    return TimeStampToDateTime({0, ts.Date});
}

TDateTime Time() {
    return double(DateTimeToTimeStamp(Now()).Time) / MSecsPerDay;
}

int CurrentYear() {
    // The year for two-digit year windows and for dates typed without a year.
    return YearOf(Now());
}

// ---- text out ---------------------------------------------------------------------------

namespace {

// The parts of a date a format step writes.
enum TDatePart : uint8_t {
    // dpText carries literal text, dpYear2 to dpMSec are numbers from the decoded parts, and the
    // two separators stand for the settings' characters, read only when writing.
    dpText,
    dpYear2,
    dpYear4,
    dpMonth,
    dpDay,
    dpHour,
    dpMin,
    dpSec,
    dpMSec,
    dpDateSep,
    dpTimeSep
};

// One step of a format made only of numbers, separators and literal text.
struct TFormatStep {
    TDatePart part;
    // Least number of digits for a number step, with zeros in front; 0 for text and separators.
    uint8_t digits;
    // Used by dpText steps only; neighbouring literal pieces are joined into one.
    QString text;
};

// Appends n with at least `digits` digits (zeros in front), as
// QString::number(n).rightJustified(digits, '0') does.
void AppendNumber(QString& out, int n, int digits) {
    // Negative numbers take Qt's path; otherwise digits fill buf from its end, so 7 with two
    // digits puts '0' at buf[14] and '7' at buf[15].
    if (n < 0) {
        out += QString::number(n).rightJustified(digits, u'0');
        return;
    }
    char16_t buf[16];
    int len = 0;
    do {
        buf[15 - len++] = char16_t(u'0' + n % 10);
        n /= 10;
    } while (n > 0);
    // Padding stops at the buffer's 16 characters, whatever digits asks for.
    while (len < digits && len < 16)
        buf[15 - len++] = u'0';
    out.append(reinterpret_cast<const QChar*>(buf + 16 - len), len);
}

// Writes a date by a format. With `steps` set it writes nothing and records instead the steps
// the format takes, as long as the format stays simple (numbers, separators and literal text:
// nothing that depends on the settings' names and nested formats or on the value itself).
struct TDateFormatter {
    const TFormatSettings& fs;
    TDateTime value;
    QString out;
    // Nesting depth of Append: formats reached through ddddd, dddddd, t, tt or c are followed one
    // level deep only, so a settings format that names itself cannot recurse without end.
    int level = 0;
    // Decoded parts; they stay zero in a recording formatter, which never reads them.
    int year = 0, month = 0, day = 0, dow = 0;
    int hour = 0, min = 0, sec = 0, msec = 0;
    // Non-null while recording: steps go there and nothing is written to out.
    std::vector<TFormatStep>* steps = nullptr;
    // Cleared when the format needs something a step cannot hold (names, nested formats, AM/PM
    // markers, c); its steps are then not replayed.
    bool simple = true;

    // Decodes every part up front, as the format may use any of them.
    TDateFormatter(const TFormatSettings& settings, TDateTime v) : fs(settings), value(v) {
        DecodeDateFully(v, year, month, day, dow);
        DecodeTime(v, hour, min, sec, msec);
    }
    // A formatter that records steps (Record set) or runs them (Record null: the caller
    // decodes the parts the steps use).
    TDateFormatter(const TFormatSettings& settings, std::vector<TFormatStep>* Record)
        : fs(settings), value(0), steps(Record) {}

    // h is passed in so a 12-hour reading can replace hour; any part not listed, text and
    // separators included, reads as msec, so only number parts belong here.
    int ValueOf(TDatePart part, int h) const {
        switch (part) {
        case dpYear2:
            return year % 100;
        case dpYear4:
            return year;
        case dpMonth:
            return month;
        case dpDay:
            return day;
        case dpHour:
            return h;
        case dpMin:
            return min;
        case dpSec:
            return sec;
        default:
            return msec;
        }
    }
    void Number(TDatePart part, int digits, int h = 0) {
        if (steps)
            steps->push_back({part, uint8_t(digits), QString()});
        else
            AppendNumber(out, ValueOf(part, h), digits);
    }
    // Text of the format itself.
    void Literal(const QString& text) {
        if (!steps) {
            out += text;
        } else if (!steps->empty() && steps->back().part == dpText) {
            steps->back().text += text;
        } else {
            steps->push_back({dpText, 0, text});
        }
    }
    // Text that depends on the value or on the settings' names.
    void Named(const QString& text) {
        // Text that depends on the value or on settings' names cannot be replayed, so recording
        // marks the format as not simple; steps recorded after that are never used, since every
        // fast path first requires simple.
        if (steps)
            simple = false;
        else
            out += text;
    }
    void Separator(TDatePart part) {
        QChar c = part == dpDateSep ? fs.DateSeparator : fs.TimeSeparator;
        // Recorded as a separator step so the settings' character is read when writing; a null
        // separator writes nothing here, as in FormatDateTimeTo's step path.
        if (steps)
            steps->push_back({part, 0, QString()});
        else if (!c.isNull())
            out += c;
    }
    void Nested(const QString& format) {
        if (steps)
            simple = false;
        else
            Append(format);
    }

    // ASCII-only upper case, so no letter outside a to z is ever taken for a token.
    static QChar Upper(QChar c) { return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c; }

    // Whether f starts at p with what, case ignored; what must be upper case, since only f's
    // characters are raised.
    static bool StartsNoCase(const QString& f, int p, const char* what) {
        const int n = int(strlen(what));
        if (p + n > f.size()) return false;
        for (int i = 0; i < n; ++i)
            if (Upper(f[p + i]) != QChar(what[i])) return false;
        return true;
    }

    QString DayName(bool longName) const {
        // Empty when no day of the week was decoded (dow 0).
        if (dow < 1) return QString();
        return longName ? fs.LongDayNames[dow - 1] : fs.ShortDayNames[dow - 1];
    }

    QString MonthName(bool longName) const {
        if (month < 1) return QString();
        return longName ? fs.LongMonthNames[month - 1] : fs.ShortMonthNames[month - 1];
    }

    void Append(const QString& f) {
        // Walks the format once: each letter, case ignored, with its run of repeats is one token,
        // quoted text is copied as written, '/' and ':' stand for the settings' separators and
        // anything else is copied. An empty format, or one nested too deep, writes nothing.
        if (f.isEmpty() || level >= 2) return;
        ++level;
        // Last letter seen, so an m right after an h, with only non-letters between as in hh:mm,
        // is read as minutes (N) rather than month.
        QChar lastToken = u' ';
        bool use12Hour = false;
        int p = 0;
        const int n = int(f.size());
        while (p < n) {
            const QChar starter = f[p++];
            QChar token = Upper(starter);
            if (token >= u'A' && token <= u'Z') {
                if (token == u'M' && lastToken == u'H') token = u'N';
                lastToken = token;
            }
            // The run of the same character starting at `starter`.
            auto count = [&]() {
                // Counts the run by the character as written, so "Mm" is two runs of one m, not
                // one run of two.
                int c = 1;
                while (p < n && f[p] == starter) {
                    ++p;
                    ++c;
                }
                return c;
            };
            switch (token.unicode()) {
            case u'Y': {
                const int c = count();
                // y and yy give the last two digits of the year, three or more y all four.
                if (c <= 2)
                    Number(dpYear2, 2);
                else
                    Number(dpYear4, 4);
                break;
            }
            case u'M': {
                const int c = count();
                // m and mm give the month number, mmm the short name, four or more the long name.
                if (c <= 2)
                    Number(dpMonth, c);
                else
                    Named(MonthName(c > 3));
                break;
            }
            case u'D': {
                const int c = count();
                // d and dd give the day number, ddd and dddd the day names, ddddd the short date
                // format and six or more the long one, nested.
                if (c <= 2)
                    Number(dpDay, c);
                else if (c == 3)
                    Named(DayName(false));
                else if (c == 4)
                    Named(DayName(true));
                else if (c == 5)
                    Nested(fs.ShortDateFormat);
                else
                    Nested(fs.LongDateFormat);
                break;
            }
            case u'H': {
                int c = count();
                // A 12-hour marker later in the format (before the next hour) switches the clock.
                bool quoted = false;
                for (int q = p; q < n; ++q) {
                    const QChar ch = f[q];
                    if (ch == u'\'' || ch == u'"') {
                        quoted = !quoted;
                    } else if (!quoted && (ch == u'a' || ch == u'A')) {
                        if (StartsNoCase(f, q, "AM/PM") || StartsNoCase(f, q, "A/P") ||
                            StartsNoCase(f, q, "AMPM"))
                            use12Hour = true;
                        break;
                    } else if (ch == u'h' || ch == u'H') {
                        break;
                    }
                }
                int h = hour;
                // 0 becomes 12 and 13 to 23 drop by 12, so 15:00 reads 3 and midnight 12.
                if (use12Hour) {
                    if (h == 0)
                        h = 12;
                    else if (h > 12)
                        h -= 12;
                }
                // hh or longer gives two digits at most.
                Number(dpHour, c > 2 ? 2 : c, h);
                break;
            }
            case u'N': {
                const int c = count();
                Number(dpMin, c > 2 ? 2 : c);
                break;
            }
            case u'S': {
                const int c = count();
                Number(dpSec, c > 2 ? 2 : c);
                break;
            }
            case u'Z': {
                const int c = count();
                // z to zzz give at least that many digits of the milliseconds; longer runs still
                // give three.
                Number(dpMSec, c > 3 ? 3 : c);
                break;
            }
            case u'T': {
                const int c = count();
                // t is the short time format, tt or longer the long one.
                Nested(c == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat);
                break;
            }
            case u'A': {
                // This case measures its own length instead of a run: "am/pm" copies the format's
                // own "am" or "pm" as written, at 15:00 "pm"; "a/p" copies one letter; "ampm" uses
                // the settings' strings; "aaaa" and "aaa" are day names; a lone a is text.
                const int at = p - 1;
                if (StartsNoCase(f, at, "AM/PM")) {
                    Named(f.mid(hour >= 12 ? at + 3 : at, 2));
                    p = at + 5;
                    use12Hour = true;
                } else if (StartsNoCase(f, at, "A/P")) {
                    Named(f.mid(hour >= 12 ? at + 2 : at, 1));
                    p = at + 3;
                    use12Hour = true;
                } else if (StartsNoCase(f, at, "AMPM")) {
                    Named(hour < 12 ? fs.TimeAMString : fs.TimePMString);
                    p = at + 4;
                    use12Hour = true;
                } else if (StartsNoCase(f, at, "AAAA")) {
                    Named(DayName(true));
                    p = at + 4;
                } else if (StartsNoCase(f, at, "AAA")) {
                    Named(DayName(false));
                    p = at + 3;
                } else {
                    Literal(starter);
                }
                break;
            }
            case u'C': {
                // Consumes the whole run of c, then writes the short date, and the long time only
                // when the time is not exactly midnight to the second.
                count();
                if (steps) {
                    simple = false;
                    break;
                }
                Append(fs.ShortDateFormat);
                if (hour != 0 || min != 0 || sec != 0) {
                    out += u' ';
                    Append(fs.LongTimeFormat);
                }
                break;
            }
            case u'/':
                Separator(dpDateSep);
                break;
            case u':':
                Separator(dpTimeSep);
                break;
            case u'\'':
            case u'"': {
                // Text up to the next quote of the same kind, which is dropped; an unclosed quote
                // runs to the end of the format.
                const int start = p;
                while (p < n && f[p] != starter)
                    ++p;
                Literal(f.mid(start, p - start));
                if (p < n) ++p;
                break;
            }
            default:
                // Anything else, such as '.', a space, a digit or a letter with no meaning, is
                // copied as written.
                Literal(starter);
                break;
            }
        }
        --level;
    }
};

// A format's steps, worked out once: dates in a column all go through the same format.
struct TCompiledFormat {
    // The cache key: the format text as given.
    QString format;
    bool simple = false;
    bool usesTime = false;
    std::vector<TFormatStep> steps;
    // A date of a two-digit day and month and a four-digit year among single characters and
    // date separators ("dd.mm.yyyy"): its characters laid out once, where the digits and the
    // separators go (layoutLength 0: not such a format).
    int layoutLength = 0;
    char16_t layout[16] = {};
    int dayAt = -1, monthAt = -1, yearAt = -1;
    bool separated = false; // date separators among them

    // Sets up a layout only for simple, date-only formats using dd, mm and yyyy once each, with
    // separators and single literal characters between, within 16 characters; anything else leaves
    // layoutLength 0. "dd.mm.yyyy" lays the day at 0, '.' at 2, the month at 3, '.' at 5 and the
    // year at 6, length 10.
    void lay() {
        layoutLength = 0;
        std::fill(std::begin(layout), std::end(layout), u'\0');
        dayAt = monthAt = yearAt = -1;
        separated = false;
        if (!simple || usesTime) return;
        int n = 0;
        for (const TFormatStep& s : steps) {
            // yy records dpYear2, which gets no place below, so formats with two-digit years are
            // never laid.
            const int width = s.part == dpYear4     ? 4
                              : s.part == dpText    ? int(s.text.size())
                              : s.part == dpDateSep ? 1
                                                    : 2;
            if (n + width > int(std::size(layout))) return;
            int* at = s.part == dpDay     ? &dayAt
                      : s.part == dpMonth ? &monthAt
                      : s.part == dpYear4 ? &yearAt
                                          : nullptr;
            if (at) {
                // A part met twice, or written with a digit count other than its width (d or m
                // alone), rules the layout out.
                if (*at >= 0 || s.digits != width) return;
                *at = n;
            } else if (s.part == dpDateSep) {
                separated = true;
            } else if (s.part == dpText && width == 1 && s.text.front().unicode() != 0) {
                layout[n] = s.text.front().unicode();
            } else {
                return;
            }
            n += width;
        }
        if (dayAt >= 0 && monthAt >= 0 && yearAt >= 0) layoutLength = n;
    }
    // Writes the date by the layout; false when it cannot be written so.
    bool writeLaid(QString& Result, TDateTime dateTime, const TFormatSettings& settings) const {
        // A layout with separators is not used when the separator is null: the step path would
        // leave it out, giving a shorter text.
        if (layoutLength == 0 || (separated && settings.DateSeparator.isNull())) return false;
        int year, month, day;
        DecodeDate(dateTime, year, month, day);
        // Day and month always fit two digits; the year must fit four.
        if (year < 0 || year > 9999) return false;
        // character by character: the laid characters, the separator where none is laid (the
        // digits' places too, written over below); a short copy by memcpy costs more here
        char16_t* d = ReuseString(Result, layoutLength);
        const char16_t separator = settings.DateSeparator.unicode();
        for (int i = 0; i < layoutLength; ++i)
            d[i] = layout[i] ? layout[i] : separator;
        d[dayAt] = char16_t(u'0' + day / 10);
        d[dayAt + 1] = char16_t(u'0' + day % 10);
        d[monthAt] = char16_t(u'0' + month / 10);
        d[monthAt + 1] = char16_t(u'0' + month % 10);
        d[yearAt] = char16_t(u'0' + year / 1000);
        d[yearAt + 1] = char16_t(u'0' + year / 100 % 10);
        d[yearAt + 2] = char16_t(u'0' + year / 10 % 10);
        d[yearAt + 3] = char16_t(u'0' + year % 10);
        return true;
    }
};

// Gives the recorded steps of format from a per-thread ring of four, overwriting the slot compiled
// longest ago when a new format comes. Nothing recording produces comes from the settings, so the
// text alone is the key. The reference stays valid only until a later compilation on the same
// thread reuses its slot.
const TCompiledFormat& CompiledFormat(const QString& format, const TFormatSettings& settings) {
    // a few formats in turn (a date column, a time column, a display format)
    struct Cache {
        TCompiledFormat formats[4];
        int next = 0;
    };
    thread_local Cache cache;
    for (const TCompiledFormat& c : cache.formats)
        if (!c.format.isNull() && c.format == format) return c;
    TCompiledFormat& c = cache.formats[cache.next];
    cache.next = (cache.next + 1) % 4;
    c.format = format;
    c.steps.clear();
    TDateFormatter recorder(settings, &c.steps);
    recorder.Append(format);
    c.simple = recorder.simple;
    c.usesTime = false;
    // Any time part means DecodeTime is needed and rules out the date-only layout.
    for (const TFormatStep& s : c.steps)
        c.usesTime = c.usesTime || s.part == dpHour || s.part == dpMin || s.part == dpSec ||
                     s.part == dpMSec;
    c.lay();
    return c;
}

} // namespace

QString FormatDateTime(const QString& format, TDateTime dateTime, const TFormatSettings& settings) {
    QString result;
    FormatDateTimeTo(result, format, dateTime, settings);
    return result;
}

void FormatDateTimeTo(QString& Result, const QString& format, TDateTime dateTime,
                      const TFormatSettings& settings) {
    // Tries three ways in turn: the laid-out date, the recorded steps into a stack buffer, and the
    // full formatter, which also reads an empty format as "c".
    if (!format.isEmpty()) {
        const TCompiledFormat& c = CompiledFormat(format, settings);
        if (c.writeLaid(Result, dateTime, settings)) return;
        if (c.simple) {
            TDateFormatter f(settings, nullptr);
            // Only the parts the steps use are decoded; hour is passed raw below, as a format with
            // an AM/PM marker is never simple.
            DecodeDate(dateTime, f.year, f.month, f.day);
            if (c.usesTime) DecodeTime(dateTime, f.hour, f.min, f.sec, f.msec);
            // into a buffer on the stack, then one string
            char16_t buf[128];
            int n = 0;
            for (const TFormatStep& s : c.steps) {
                // Stops with 16 places left, more than any one number step writes, so number steps
                // need no check of their own.
                if (n > int(std::size(buf)) - 16) {
                    n = -1;
                    break;
                }
                if (s.part == dpText && s.text.size() == 1) {
                    buf[n++] = s.text.front().unicode();
                } else if (s.part == dpText) {
                    if (n + s.text.size() > int(std::size(buf))) {
                        n = -1;
                        break;
                    }
                    std::memcpy(buf + n, s.text.utf16(), size_t(s.text.size()) * 2);
                    n += int(s.text.size());
                } else if (s.part == dpDateSep || s.part == dpTimeSep) {
                    const QChar sep =
                        s.part == dpDateSep ? settings.DateSeparator : settings.TimeSeparator;
                    if (!sep.isNull()) buf[n++] = sep.unicode();
                } else {
                    int v = f.ValueOf(s.part, f.hour);
                    // Negative numbers go to the full formatter, which writes them through Qt.
                    if (v < 0) {
                        n = -1;
                        break;
                    }
                    if (s.digits == 2 && v < 100) { // days, months, hours and the like
                        buf[n++] = char16_t(u'0' + v / 10);
                        buf[n++] = char16_t(u'0' + v % 10);
                        continue;
                    }
                    if (s.digits == 4 && v < 10000) { // years
                        buf[n++] = char16_t(u'0' + v / 1000);
                        buf[n++] = char16_t(u'0' + v / 100 % 10);
                        buf[n++] = char16_t(u'0' + v / 10 % 10);
                        buf[n++] = char16_t(u'0' + v % 10);
                        continue;
                    }
                    // the digits from the last, zeros in front up to the step's width
                    int len = 1;
                    for (int rest = v / 10; rest > 0; rest /= 10)
                        ++len;
                    const int width = std::max(len, int(s.digits));
                    for (int k = width - 1; k >= 0; --k, v /= 10)
                        buf[n + k] = char16_t(u'0' + v % 10);
                    n += width;
                }
            }
            // n is −1 when a step did not fit or a value was negative; the full formatter below
            // then writes the result instead.
            if (n >= 0) {
                // into the result's own buffer when nothing else shares it
                if (char16_t* d = ReuseString(Result, n))
                    std::memcpy(d, buf, size_t(n) * sizeof(char16_t));
                return;
            }
        }
    }
    // The full formatter, for formats that are not simple or whose steps did not fit.
    TDateFormatter f(settings, dateTime);
    f.Append(format.isEmpty() ? QStringLiteral("c") : format);
    Result = f.out;
}

QString DateToStr(TDateTime date, const TFormatSettings& settings) {
    return FormatDateTime(settings.ShortDateFormat, date, settings);
}

QString TimeToStr(TDateTime time, const TFormatSettings& settings) {
    return FormatDateTime(settings.LongTimeFormat, time, settings);
}

QString DateTimeToStr(TDateTime dateTime, const TFormatSettings& settings) {
    // The c format: the short date, then the long time unless the value is at midnight.
    return FormatDateTime(QStringLiteral("c"), dateTime, settings);
}

// ---- text in ----------------------------------------------------------------------------

namespace {

enum TDateOrder { doMDY, doDMY, doYMD };

// The first Y, M or D in the format, case ignored, decides the order: "dd.mm.yyyy" gives doDMY,
// and a format with none of them doMDY.
TDateOrder GetDateOrder(const QString& format) {
    for (QChar c : format) {
        switch (c.toUpper().unicode()) {
        case u'Y':
            return doYMD;
        case u'M':
            return doMDY;
        case u'D':
            return doDMY;
        default:
            break;
        }
    }
    return doMDY;
}

// Reads a date or time from s left to right, keeping its place in pos so a time can follow a date;
// each reader skips spaces (only ' ') before its part.
struct TScanner {
    const QString& s;
    const TFormatSettings& fs;
    int pos = 0;

    bool AtEnd() const { return pos >= s.size(); }

    void Blanks() {
        while (pos < s.size() && s[pos] == u' ')
            ++pos;
    }

    // Up to four digits (the reading stops once the number reaches 1000).
    bool Number(int& number, int& digits) {
        Blanks();
        int i = pos;
        int n = 0;
        // "12345" reads 1234, as n reaches 1000 after four digits, and leaves the 5, which then
        // fails the caller's end check.
        while (i < s.size() && s[i] >= u'0' && s[i] <= u'9' && n < 1000) {
            n = n * 10 + (s[i].unicode() - u'0');
            ++i;
        }
        if (i == pos) return false;
        digits = i - pos;
        pos = i;
        number = n;
        return true;
    }

    bool Char(QChar c) {
        Blanks();
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }

    bool String(const QString& symbol) {
        // Matches ignoring case; an empty symbol never matches, so an empty AM or PM setting does
        // not match every input.
        if (symbol.isEmpty()) return false;
        Blanks();
        if (s.mid(pos, symbol.size()).compare(symbol, Qt::CaseInsensitive) == 0) {
            pos += int(symbol.size());
            return true;
        }
        return false;
    }

    // Reads two or three numbers joined by the date separator and places them by the order of
    // ShortDateFormat; one trailing separator and the spaces after it are allowed.
    bool Date(TDateTime& date) {
        const TDateOrder order = GetDateOrder(fs.ShortDateFormat);
        int n1, n2, n3, l1, l2, l3;
        if (!(Number(n1, l1) && Char(fs.DateSeparator) && Number(n2, l2))) return false;
        int y, m, d;
        if (Char(fs.DateSeparator)) {
            if (!Number(n3, l3)) return false;
            int yearLen;
            switch (order) {
            case doMDY:
                y = n3, yearLen = l3, m = n1, d = n2;
                break;
            case doDMY:
                y = n3, yearLen = l3, m = n2, d = n1;
                break;
            default:
                y = n1, yearLen = l1, m = n2, d = n3;
                break;
            }
            // A year written with one or two digits goes into the hundred years from CurrentYear()
            // − window: with 2030 and window 50, 75 becomes 2075 and 85 becomes 1985; window 0
            // keeps the current century.
            if (yearLen <= 2) {
                const int window = fs.TwoDigitYearCenturyWindow;
                const int base = CurrentYear() - window;
                y += base / 100 * 100;
                if (window > 0 && y < base) y += 100;
            }
        } else {
            // Without a year, the current one; doYMD then reads day before month as doDMY does.
            y = CurrentYear();
            if (order == doMDY)
                d = n2, m = n1;
            else
                d = n1, m = n2;
        }
        Char(fs.DateSeparator);
        Blanks();
        return TryEncodeDate(y, m, d, date);
    }

    // Accepts an AM/PM marker before or after the numbers, either the settings' string or plain
    // AM/PM in any case; minutes, seconds and milliseconds are optional in that order, each after
    // its separator.
    bool Time(TDateTime& time) {
        int baseHour = -1;
        if (String(fs.TimeAMString) || String(QStringLiteral("AM")))
            baseHour = 0;
        else if (String(fs.TimePMString) || String(QStringLiteral("PM")))
            baseHour = 12;
        if (baseHour >= 0) Blanks();
        int hour, min = 0, sec = 0, msec = 0, junk;
        if (!Number(hour, junk)) return false;
        if (Char(fs.TimeSeparator)) {
            if (!Number(min, junk)) return false;
            if (Char(fs.TimeSeparator)) {
                if (!Number(sec, junk)) return false;
                if (Char(fs.DecimalSeparator) && !Number(msec, junk)) return false;
            }
        }
        if (baseHour < 0) {
            if (String(fs.TimeAMString) || String(QStringLiteral("AM")))
                baseHour = 0;
            else if (String(fs.TimePMString) || String(QStringLiteral("PM")))
                baseHour = 12;
        }
        // With a marker the hour must be 1 to 12: 12 AM is 0, 12 PM is 12 and 3 PM is 15.
        if (baseHour >= 0) {
            if (hour == 0 || hour > 12) return false;
            if (hour == 12) hour = 0;
            hour += baseHour;
        }
        Blanks();
        return TryEncodeTime(hour, min, sec, msec, time);
    }
};

} // namespace

bool TryStrToDate(const QString& s, TDateTime& value, const TFormatSettings& settings) {
    TScanner sc{s, settings};
    TDateTime d;
    // The whole text must be the date, apart from spaces the scanner skips.
    if (!sc.Date(d) || !sc.AtEnd()) return false;
    value = d;
    return true;
}

TDateTime StrToDate(const QString& s, const TFormatSettings& settings) {
    TDateTime d;
    if (!TryStrToDate(s, d, settings))
        ConvertError(QStringLiteral("'%1' is not a valid date").arg(s));
    return d;
}

TDateTime StrToDateDef(const QString& s, TDateTime def, const TFormatSettings& settings) {
    TDateTime d;
    return TryStrToDate(s, d, settings) ? d : def;
}

int ExpandTwoDigitYear(int year, int window) {
    // Same window as TScanner::Date but judged by value: any year below 100 is expanded, so 5 and
    // 05 both are.
    if (year >= 100) return year;
    const int n = CurrentYear() - window;
    year += n / 100 * 100;
    if (window > 0 && year < n) year += 100;
    return year;
}

// Reads a date as a user types it: three runs of digits parted by one separator or by blanks, or
// six or eight digits alone, placed by the order of ShortDateFormat. Text without digits gives
// tdEmpty with value 0, unreadable text tdNotDate, otherwise tdDate.
TTypedDate ReadTypedDate(const QString& text, TDateTime& value, const TFormatSettings& settings) {
    // The runs of digits, and what stands between them: at most one separator, with or
    // without blanks, or blanks alone.
    QStringList parts;
    int separators = 0;
    bool blank = false;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            // A digit continues the current run only when nothing stood between; after a separator
            // or a blank it starts a new one.
            if (!parts.isEmpty() && separators == 0 && !blank) {
                parts.last() += c;
            } else {
                // Two separators in a row, or one before the first digit, make the text no date;
                // so does any character other than digits, separators and blanks.
                if (separators > 1 || (parts.isEmpty() && separators > 0)) return tdNotDate;
                parts << QString(c);
            }
            separators = 0;
            blank = false;
        } else if (c == settings.DateSeparator || c == u'.' || c == u',' || c == u'/' ||
                   c == u'-') {
            ++separators;
        } else if (c.isSpace()) {
            blank = true;
        } else {
            return tdNotDate;
        }
    }
    // Only blanks or separators: taken as empty, not as an error.
    if (parts.isEmpty()) {
        value = 0.0;
        return tdEmpty;
    }
    // One trailing separator is allowed, as in "05.03.1986.", two are not.
    if (separators > 1) return tdNotDate;
    const TDateOrder order = GetDateOrder(settings.ShortDateFormat);
    // the digits alone: split into the three parts by the order
    if (parts.size() == 1) {
        const QString digits = parts[0];
        // Eight digits carry a four-digit year, six a two-digit one: in doDMY "05031986" splits
        // into 05, 03, 1986 and "050386" into 05, 03, 86.
        if (digits.size() != 8 && digits.size() != 6) return tdNotDate;
        const int y = digits.size() - 4;
        if (order == doYMD)
            parts = {digits.left(y), digits.mid(y, 2), digits.right(2)};
        else
            parts = {digits.left(2), digits.mid(2, 2), digits.right(y)};
    }
    if (parts.size() != 3) return tdNotDate;
    const int yearAt = order == doYMD ? 0 : 2;
    for (int i = 0; i < 3; ++i) {
        const qsizetype n = parts[i].size();
        // The year must have two or four digits and the others at most two, so "5.3.986" is no
        // date.
        if (i == yearAt ? n != 2 && n != 4 : n > 2) return tdNotDate;
    }
    // The century of a two-digit year comes from TypedDateCenturyWindow here, not from the
    // settings' window.
    const int year = ExpandTwoDigitYear(parts[yearAt].toInt(), TypedDateCenturyWindow);
    int month, day;
    switch (order) {
    case doMDY:
        month = parts[0].toInt(), day = parts[1].toInt();
        break;
    case doDMY:
        day = parts[0].toInt(), month = parts[1].toInt();
        break;
    default:
        month = parts[1].toInt(), day = parts[2].toInt();
        break;
    }
    TDateTime d;
    if (!TryEncodeDate(year, month, day, d)) return tdNotDate;
    value = d;
    return tdDate;
}

QString TypedDateError(const QString& text, const QString& caption) {
    // The message for an unreadable typed date, prefixed with the field's caption when there is
    // one.
    const QString sentence =
        QStringLiteral("«%1» — не дата. Введіть дату як день.місяць.рік, наприклад 05.03.1986.")
            .arg(text.trimmed());
    return caption.isEmpty() ? sentence : QStringLiteral("Поле «%1»: %2").arg(caption, sentence);
}

bool TryStrToTime(const QString& s, TDateTime& value, const TFormatSettings& settings) {
    TScanner sc{s, settings};
    TDateTime t;
    if (!sc.Time(t) || !sc.AtEnd()) return false;
    value = t;
    return true;
}

TDateTime StrToTime(const QString& s, const TFormatSettings& settings) {
    TDateTime t;
    if (!TryStrToTime(s, t, settings))
        ConvertError(QStringLiteral("'%1' is not a valid time").arg(s));
    return t;
}

TDateTime StrToTimeDef(const QString& s, TDateTime def, const TFormatSettings& settings) {
    TDateTime t;
    return TryStrToTime(s, t, settings) ? t : def;
}

// A date with an optional time after it, on one scanner; when that fails, the whole text is read
// again as a time alone, giving a value below one day.
bool TryStrToDateTime(const QString& s, TDateTime& value, const TFormatSettings& settings) {
    TScanner sc{s, settings};
    TDateTime d, t = 0;
    if (sc.Date(d) && (sc.AtEnd() || (sc.Time(t) && sc.AtEnd()))) {
        value = d < 0 ? d - t : d + t;
        return true;
    }
    return TryStrToTime(s, value, settings);
}

TDateTime StrToDateTime(const QString& s, const TFormatSettings& settings) {
    TDateTime v;
    if (!TryStrToDateTime(s, v, settings))
        ConvertError(QStringLiteral("'%1' is not a valid date and time").arg(s));
    return v;
}

TDateTime StrToDateTimeDef(const QString& s, TDateTime def, const TFormatSettings& settings) {
    TDateTime v;
    return TryStrToDateTime(s, v, settings) ? v : def;
}
