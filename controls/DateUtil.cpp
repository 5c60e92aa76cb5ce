/*
 * Date helpers for the date edits: calendar checks, two ways of parsing a typed date, and the edit
 * format and mask that match the short date format. Scanning works on 1-based positions.
 * scanSpaces, scanNumber and scanChar each move a shared Pos past what they consumed, and
 * ScanDateText chains them. ScanDateByMask first cuts the fields out of their fixed positions with
 * ExtractMaskField, and falls back to ScanDateText from position 1 when those fields make no valid
 * date. TryTextToDate wraps both and encodes the result; StrToDateFmt and StrToDateFmtDef turn its
 * failure into an exception or a default.
 */
#include "DateUtil.h"

#include "SysUtils.h"

namespace {

// Pos is 1-based, so S[Pos - 1] is the character at Pos. Returns true when a character remains
// after the blanks: '  5' read from 1 stops at 3 and returns true.
bool scanSpaces(const QString& S, int& Pos) {
    while (Pos <= S.size() && S[Pos - 1] == u' ')
        ++Pos;
    return Pos <= S.size();
}

// Blanks, then decimal digits; a value never grows past four digits (leading zeros do not
// count), so a fifth digit is left over.
bool scanNumber(const QString& S, int& Pos, int& Number) {
    scanSpaces(S, Pos);
    int value = 0;
    bool any = false;
    // The value < 1000 test stops before a fifth significant digit: '20245' reads 2024 and leaves
    // Pos on the '5'.
    while (Pos <= S.size() && S[Pos - 1] >= u'0' && S[Pos - 1] <= u'9' && value < 1000) {
        value = value * 10 + (S[Pos - 1].unicode() - '0');
        any = true;
        ++Pos;
    }
    // Number is left as it was when no digit is found.
    if (any) Number = value;
    return any;
}

bool scanChar(const QString& S, int& Pos, QChar Ch) {
    scanSpaces(S, Pos);
    if (Pos > S.size() || S[Pos - 1] != Ch) return false;
    ++Pos;
    return true;
}

} // namespace

bool FourDigitYear() {
    static const bool four =
        FormatSettings.ShortDateFormat.toUpper().contains(QStringLiteral("YYYY"));
    return four;
}

int DaysPerMonth(int AYear, int AMonth) {
    if (AMonth < 1 || AMonth > 12) return 0;
    return MonthDays[IsLeapYear(AYear) ? 1 : 0][AMonth];
}

bool IsValidDate(int Y, int M, int D) {
    return Y >= 1 && Y <= 9999 && M >= 1 && M <= 12 && D >= 1 && D <= DaysPerMonth(Y, M);
}

bool IsValidDateValue(TDateTime Value) {
    try {
        int y = 0, m = 0, d = 0;
        DecodeDate(Value, y, m, d);
        return IsValidDate(y, m, d);
    } catch (const Exception&) {
        return false;
    }
}

TDateOrder GetDateOrder(const QString& DateFormat) {
    // The first field letter decides the order: 'yyyy-mm-dd' gives YMD and 'dd.MM' gives DMY.
    // Other characters, such as the era letter 'g', are passed over.
    for (QChar c : DateFormat) {
        switch (c.toUpper().unicode()) {
        case 'D':
            return DMY;
        case 'M':
            return MDY;
        case 'Y':
        case 'E':
            return YMD;
        default:
            break;
        }
    }
    return DMY;
}

int ExpandYear(int Year) {
    return ExpandTwoDigitYear(Year, CenturyWindow);
}

bool ScanDateText(const QString& S, const QString& EditFormat, int& Pos, int& Day, int& Month,
                  int& Year) {
    // All three are zeroed first, so an early false return leaves them at 0.
    Day = Month = Year = 0;
    const TDateOrder order = GetDateOrder(EditFormat);
    const QChar sep = FormatSettings.DateSeparator;
    // For formats that begin with an era, the era text before the first digit is skipped.
    if (FormatSettings.ShortDateFormat.startsWith(u'g', Qt::CaseInsensitive))
        while (Pos <= S.size() && !(S[Pos - 1] >= u'0' && S[Pos - 1] <= u'9'))
            ++Pos;
    int n1 = 0, n2 = 0, n3 = 0;
    // At least two numbers with a separator between them are needed.
    if (!scanNumber(S, Pos, n1) || !scanChar(S, Pos, sep) || !scanNumber(S, Pos, n2)) return false;
    bool three = false;
    // scanChar skips blanks only before the separator, so in '12.05. ' Pos still points at a blank
    // after it. The year is then required, and reading it fails.
    if (scanChar(S, Pos, sep) && Pos <= S.size()) {
        // something follows the second separator: it must be the year ("12.05." has none)
        if (!scanNumber(S, Pos, n3)) return false;
        three = true;
    }
    if (three) {
        switch (order) {
        case MDY:
            Month = n1, Day = n2, Year = n3;
            break;
        case DMY:
            Day = n1, Month = n2, Year = n3;
            break;
        case YMD:
            Year = n1, Month = n2, Day = n3;
            break;
        }
        // Only a typed year is expanded; the two-number form takes the current year as it is.
        Year = ExpandYear(Year);
        // One separator after the year is allowed: '12.05.2024.' reads like '12.05.2024'.
        scanChar(S, Pos, sep);
    } else {
        Year = CurrentYear();
        // With two numbers, YMD reads like MDY, month first: '05/12' is day 12 of month 5.
        if (order == DMY)
            Day = n1, Month = n2;
        else
            Month = n1, Day = n2;
    }
    scanSpaces(S, Pos);
    // The whole text must be consumed, so trailing characters other than blanks make the scan
    // fail.
    return IsValidDate(Year, Month, Day) && Pos > S.size();
}

int MonthFromName(const QString& S, int MaxLen) {
    if (S.isEmpty()) return 0;
    for (int m = 1; m <= 12; ++m) {
        // Months are tried in order and the first match wins: with English names, 'Ju' and MaxLen
        // 2 give June, never July.
        const QString& name = FormatSettings.LongMonthNames[m - 1];
        if (name.isEmpty()) continue;
        if (AnsiCompareText(S.left(MaxLen), name.left(MaxLen)) == 0) return m;
    }
    return 0;
}

int ExtractMaskField(const QString& EditFormat, const QString& S, QChar Ch, int Default, int Blank,
                     int Count) {
    const QChar letter = Ch.toUpper();
    const QString format = EditFormat.toUpper();
    qsizetype len = format.size();
    // A text longer than the format cannot be laid over it, so every field gets its default.
    if (S.size() > len) return Default;
    if (S.size() < len) len = S.size();
    // Finds the first run of Count letters, with Count below 1 counted as 1: 'Y' in 'DD/MM/YYYY'
    // is found at 6 (0-based).
    qsizetype at = format.indexOf(QString(Count < 1 ? 1 : Count, letter));
    // a field wholly past the end of a shorter text ("05.03" read by "DD/MM/YYYY") was not
    // typed at all: it keeps the default, as when the format has none
    if (at < 0 || at >= len) return Default;
    QString field;
    // Walks the run only within the text, dropping blanks and stopping at 20 characters: '20 4' at
    // the year's positions becomes '204'.
    for (qsizetype i = at; i < len && format[i] == letter && field.size() < 20; ++i)
        if (S[i] != u' ') field += S[i];
    if (field.isEmpty()) return Blank;
    if (Count < 2) {
        bool ok = false;
        int v = field.toInt(&ok);
        return ok ? v : -1;
    }
    // The name is compared over its own length, so an abbreviation matches the month whose name it
    // begins.
    int m = MonthFromName(field, int(field.size()));
    return m == 0 ? -1 : m;
}

bool ScanDateByMask(const QString& EditFormat, const QString& S, int& Day, int& Month, int& Year) {
    // A month-name run ('MMM') is tried first. A result of 0 means the format has no such run or
    // the text ends before it, and the numeric month is read instead.
    Month = ExtractMaskField(EditFormat, S, u'm', 0, -1, 3);
    if (Month == 0) Month = ExtractMaskField(EditFormat, S, u'm', 0, -1, 1);
    // Day defaults to 1, so a format without D, such as 'MM/YYYY', still gives a valid date.
    Day = ExtractMaskField(EditFormat, S, u'd', 1, -1, 1);
    // a blank year (-1) is expanded like any short one
    Year = ExpandYear(ExtractMaskField(EditFormat, S, u'y', CurrentYear(), -1, 1));
    // Otherwise ScanDateText overwrites all three outputs with its own reading.
    if (IsValidDate(Year, Month, Day)) return true;
    int pos = 1;
    return ScanDateText(S, EditFormat, pos, Day, Month, Year);
}

bool TryTextToDate(const QString& EditFormat, const QString& S, TDateTime& Value) {
    if (S.isEmpty()) {
        Value = NullDate;
        return true;
    }
    int d = 0, m = 0, y = 0;
    if (!ScanDateByMask(EditFormat, S, d, m, y)) return false;
    // TryEncodeDate makes the final check and fills Value.
    return TryEncodeDate(y, m, d, Value);
}

TDateTime StrToDateFmt(const QString& EditFormat, const QString& S) {
    TDateTime v = NullDate;
    if (!TryTextToDate(EditFormat, S, v))
        throw EConvertError(Format(QString::fromUtf8(SInvalidDateText), {S}));
    return v;
}

TDateTime StrToDateFmtDef(const QString& EditFormat, const QString& S, TDateTime Default) {
    TDateTime v = NullDate;
    // DateOf drops the default's time of day.
    if (!TryTextToDate(EditFormat, S, v)) return DateOf(Default);
    return v;
}

QString DefDateFormat(bool FourDigits) {
    switch (GetDateOrder(FormatSettings.ShortDateFormat)) {
    case MDY:
        return FourDigits ? QStringLiteral("MM/DD/YYYY") : QStringLiteral("MM/DD/YY");
    case YMD:
        return FourDigits ? QStringLiteral("YYYY/MM/DD") : QStringLiteral("YY/MM/DD");
    case DMY:
        break;
    }
    return FourDigits ? QStringLiteral("DD/MM/YYYY") : QStringLiteral("DD/MM/YY");
}

QString DefDateMask(QChar BlanksChar, bool FourDigits) {
    QString mask;
    // With two-digit years every field has two digits, so one mask serves every field order.
    if (!FourDigits)
        mask = QStringLiteral("!99/99/99;1;");
    else if (GetDateOrder(FormatSettings.ShortDateFormat) == YMD)
        mask = QStringLiteral("!9999/99/99;1;");
    else
        mask = QStringLiteral("!99/99/9999;1;");
    return mask + BlanksChar;
}
