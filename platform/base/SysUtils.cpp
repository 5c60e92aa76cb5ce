// Exceptions, Format, number and text conversions, comparisons and file-name helpers.
#include "SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

void Abort() {
    throw EAbort(QStringLiteral("Operation aborted"));
}

// ---- decimal digits of a double ---------------------------------------------------------

namespace {

// A number as significant decimal digits: value = 0.Digits * 10^Exponent (so Exponent is the
// count of digits before the decimal point). Zero has no digits.
struct TDecimal {
    char Digits[20] = {}; // Count digits, '0' to '9'
    int Count = 0;
    int Exponent = 0;
    bool Negative = false;
    const char* Special = nullptr; // infinity or not-a-number: its text
    // The digit at i, '0' past the ends.
    char At(int i) const { return i >= 0 && i < Count ? Digits[i] : '0'; }
};

// No rounding to decimals after the point.
constexpr int NoDecimals = 9999;

using TWide = unsigned __int128;

// 5^0 to 5^32: 5^32 is below 2^75, so a 53-bit mantissa times any of them fits in 128 bits.
constexpr auto Pow5 = [] {
    std::array<TWide, 33> p{};
    p[0] = 1;
    for (size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 5;
    return p;
}();
constexpr uint64_t Ten16 = 10000000000000000ULL;
constexpr uint64_t Ten17 = 10 * Ten16;

// The 17 significant digits of a positive finite double as C's "%.16e" gives them (its exact
// binary value rounded to nearest, ties to even), written to Out; returns the decimal exponent
// of the first digit. From about 1e-16 to 1e17 the digits are worked out exactly in 128-bit
// integers; other values go through the standard library's conversion, which rounds alike.
int Digits17(double a, char* Out) {
    uint64_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    const int biased = int(bits >> 52 & 0x7FF);
    if (biased != 0) {
        const uint64_t m = (bits & ((uint64_t(1) << 52) - 1)) | uint64_t(1) << 52;
        const int e = biased - 1075; // a = m * 2^e
        // floor(log10(2^(e+52))), a guess one off at most, set right below
        int k = ((e + 52) * 78913) >> 18;
        while (k >= -16 && k <= 16) {
            const int s = 16 - k;
            const TWide p = TWide(m) * Pow5[size_t(s)]; // a * 10^s = p * 2^(e+s)
            const int shift = e + s;
            TWide q = p, rest = 0, half = 0;
            if (shift >= 0) {
                q = p << shift;
            } else if (shift > -127) {
                q = p >> -shift;
                rest = p - (q << -shift);
                half = TWide(1) << (-shift - 1);
            } else {
                break;
            }
            if (q >= Ten17) {
                ++k;
                continue;
            }
            if (q < Ten16) {
                --k;
                continue;
            }
            uint64_t digits = uint64_t(q);
            if (rest > half || (half != 0 && rest == half && (digits & 1))) ++digits;
            if (digits == Ten17) {
                digits = Ten16;
                ++k;
            }
            // two digits at a time, from the last: the 17 digits as 8 pairs after the first
            static constexpr char Pairs[] = "00010203040506070809101112131415161718192021222324"
                                            "25262728293031323334353637383940414243444546474849"
                                            "50515253545556575859606162636465666768697071727374"
                                            "75767778798081828384858687888990919293949596979899";
            for (int i = 15; i >= 1; i -= 2) {
                const unsigned pair = unsigned(digits % 100);
                digits /= 100;
                Out[i] = Pairs[2 * pair];
                Out[i + 1] = Pairs[2 * pair + 1];
            }
            Out[0] = char('0' + digits);
            return k;
        }
    }
    char buf[48];
    char* const end =
        std::to_chars(buf, buf + sizeof buf - 1, a, std::chars_format::scientific, 16).ptr;
    // buf: d.dddddddddddddddde[+-]xx
    const char* p = buf;
    int n = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') Out[n++] = *p;
    *end = '\0';
    return std::atoi(p + 1);
}

// Keeps the first `keep` digits, rounding half away from zero on the digit that follows.
void RoundDigits(TDecimal& d, int keep) {
    if (keep < 0) {
        d.Count = 0;
        return;
    }
    if (keep >= d.Count) return;
    const bool up = d.Digits[keep] >= '5';
    d.Count = keep;
    if (!up) return;
    int i = keep - 1;
    while (i >= 0 && d.Digits[i] == '9') {
        d.Digits[i] = '0';
        --i;
    }
    if (i >= 0) {
        ++d.Digits[i];
    } else {
        std::memmove(d.Digits + 1, d.Digits, size_t(d.Count));
        d.Digits[0] = '1';
        ++d.Count;
        ++d.Exponent;
    }
}

// Drops trailing zeros; a number left without digits is zero.
void DropTrailingZeros(TDecimal& d) {
    while (d.Count > 0 && d.Digits[d.Count - 1] == '0')
        --d.Count;
    if (d.Count == 0) {
        d.Exponent = 0;
        d.Negative = false;
    }
}

// Rounds to `precision` significant digits and then to `decimals` digits after the point,
// halves away from zero, and drops trailing zeros. The exact 17-digit text of the double is
// rounded in decimal, so 1.005 at two decimals gives 1.01 as a user expects.
TDecimal ToDecimal(double v, int precision, int decimals = NoDecimals) {
    TDecimal d;
    if (std::isnan(v)) {
        d.Special = "NAN";
        return d;
    }
    if (std::isinf(v)) {
        d.Negative = v < 0;
        d.Special = v < 0 ? "-INF" : "INF";
        return d;
    }
    precision = std::clamp(precision, 1, 17);
    if (v == 0) return d;
    d.Negative = v < 0;
    d.Exponent = Digits17(std::fabs(v), d.Digits) + 1;
    d.Count = 17;
    RoundDigits(d, precision);
    if (decimals < NoDecimals) RoundDigits(d, d.Exponent + decimals);
    DropTrailingZeros(d);
    return d;
}

// Rounds a decimal already at its precision to `decimals` digits after the point, as
// ToDecimal(v, precision, decimals) would.
void RoundDecimals(TDecimal& d, int decimals) {
    if (d.Special) return;
    RoundDigits(d, d.Exponent + decimals);
    DropTrailingZeros(d);
}

// A number's text, built in place and made a string once.
class TNumberText {
public:
    void Add(char16_t c) { text.append(c); }
    void Add(QChar c) { text.append(c.unicode()); }
    void AddDigit(char c) { text.append(char16_t(c)); }
    void Add(const TNumberText& t) { text.append(t.text.data(), t.text.size()); }
    // The exponent's digits, at least minDigits of them, after its sign ('+' when forcePlus).
    void AddExponent(int exponent, int minDigits, bool forcePlus) {
        if (exponent < 0)
            Add(u'-');
        else if (forcePlus)
            Add(u'+');
        char digits[12];
        int n = 0;
        unsigned a = unsigned(std::abs(exponent));
        do {
            digits[n++] = char('0' + a % 10);
            a /= 10;
        } while (a);
        for (int i = n; i < minDigits; ++i)
            Add(u'0');
        while (n > 0)
            AddDigit(digits[--n]);
    }
    // The integer digits (thousands grouped when asked) and `decimals` digits after the point.
    void AddFixed(const TDecimal& d, int decimals, bool thousands) {
        if (d.Exponent <= 0) {
            Add(u'0');
        } else {
            for (int i = 0; i < d.Exponent; ++i) {
                AddDigit(d.At(i));
                const int left = d.Exponent - 1 - i;
                if (thousands && left > 0 && left % 3 == 0) Add(DefaultThousandSeparator);
            }
        }
        if (decimals > 0) {
            Add(DefaultDecimalSeparator);
            for (int i = 0; i < decimals; ++i)
                AddDigit(d.At(d.Exponent + i));
        }
    }
    QString Text() const {
        return QString(reinterpret_cast<const QChar*>(text.data()), text.size());
    }
    // The text written into Out, in Out's own memory when it has that (see ReuseString).
    void TextInto(QString& Out) const {
        if (char16_t* d = ReuseString(Out, text.size()))
            std::memcpy(d, text.data(), size_t(text.size()) * sizeof(char16_t));
    }

private:
    QVarLengthArray<char16_t, 64> text;
};

QString SpecialText(const TDecimal& d) {
    return QString::fromLatin1(d.Special);
}

// "d,ddddE+xxx": `precision` digits in all, at least `expDigits` digits of exponent.
QString ExponentText(double v, int precision, int expDigits) {
    const TDecimal d = ToDecimal(v, precision);
    if (d.Special) return SpecialText(d);
    TNumberText t;
    if (d.Negative) t.Add(u'-');
    precision = std::clamp(precision, 1, 17);
    t.AddDigit(d.At(0));
    if (precision > 1) {
        t.Add(DefaultDecimalSeparator);
        for (int i = 1; i < precision; ++i)
            t.AddDigit(d.At(i));
    }
    t.Add(u'E');
    t.AddExponent(d.Count > 0 ? d.Exponent - 1 : 0, expDigits, true);
    return t.Text();
}

// The shortest text: fixed when the integer digits fit the precision and the value is not
// below 0.00001, scientific otherwise.
QString GeneralTextOf(const TDecimal& d, int precision, int expDigits) {
    if (d.Special) return SpecialText(d);
    if (d.Count == 0) return QStringLiteral("0");
    TNumberText t;
    if (d.Negative) t.Add(u'-');
    if (d.Exponent <= std::clamp(precision, 1, 17) && d.Exponent >= -4) {
        t.AddFixed(d, std::max(0, d.Count - d.Exponent), false);
        return t.Text();
    }
    t.AddDigit(d.Digits[0]);
    if (d.Count > 1) {
        t.Add(DefaultDecimalSeparator);
        for (int i = 1; i < d.Count; ++i)
            t.AddDigit(d.Digits[i]);
    }
    t.Add(u'E');
    t.AddExponent(d.Exponent - 1, expDigits, false);
    return t.Text();
}

QString GeneralText(double v, int precision, int expDigits) {
    return GeneralTextOf(ToDecimal(v, precision), precision, expDigits);
}

QString CurrencyText(double v, int decimals) {
    const TDecimal d = ToDecimal(v, 15, decimals);
    if (d.Special) return SpecialText(d);
    // Positive: "1 грн."; negative: "-1 грн." (the Ukrainian currency formats 3 and 8).
    TNumberText t;
    if (d.Negative) t.Add(u'-');
    t.AddFixed(d, decimals, true);
    static const QString currency = QString::fromUtf8(DefaultCurrencyString);
    t.Add(u' ');
    for (QChar c : currency)
        t.Add(c);
    return t.Text();
}

// The fixed or number text of a decimal in t; false, with nothing written, for one that is
// shown otherwise (special values, and exponents past 18).
bool FixedOrNumberText(TNumberText& t, const TDecimal& d, int decimals, bool thousands) {
    if (d.Special || d.Exponent > 18) return false;
    if (d.Negative) t.Add(u'-');
    t.AddFixed(d, decimals, thousands);
    return true;
}

QString FixedOrNumberOf(const TDecimal& d, double v, int precision, int decimals, bool thousands) {
    if (d.Special) return SpecialText(d);
    if (d.Exponent > 18) return GeneralText(v, precision, 0);
    TNumberText t;
    FixedOrNumberText(t, d, decimals, thousands);
    return t.Text();
}

QString FixedOrNumber(double v, int precision, int decimals, bool thousands) {
    return FixedOrNumberOf(ToDecimal(v, precision, decimals), v, precision, decimals, thousands);
}

} // namespace

// ---- Format -----------------------------------------------------------------------------

namespace {

[[noreturn]] void FormatError(const QString& fmt) {
    throw EConvertError(
        QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
}

// Integers shown unsigned: a negative value in the 32-bit range is shown as its 32-bit pattern,
// any other negative value as its 64-bit pattern.
uint64_t UnsignedPattern(int64_t v) {
    if (v < 0 && v >= std::numeric_limits<int32_t>::min()) return uint64_t(uint32_t(int32_t(v)));
    return uint64_t(v);
}

} // namespace

QString Format(const QString& fmt, std::initializer_list<TFormatArg> args) {
    const TFormatArg* argv = args.begin();
    const int argc = int(args.size());
    int argIndex = 0;
    QString out;
    const int n = int(fmt.size());
    int i = 0;

    auto takeArg = [&]() -> const TFormatArg& {
        if (argIndex >= argc)
            throw EConvertError(QStringLiteral("No argument for format '%1'").arg(fmt));
        return argv[argIndex++];
    };
    auto takeInt = [&]() -> int {
        const TFormatArg& a = takeArg();
        if (!std::holds_alternative<int64_t>(a.value)) FormatError(fmt);
        return int(std::get<int64_t>(a.value));
    };
    auto readNumber = [&](int& value) -> bool {
        if (i < n && fmt[i] == u'*') {
            ++i;
            value = takeInt();
            return true;
        }
        if (i >= n || !fmt[i].isDigit()) return false;
        value = 0;
        while (i < n && fmt[i] >= u'0' && fmt[i] <= u'9') {
            value = value * 10 + (fmt[i].unicode() - '0');
            if (value > 100000) FormatError(fmt);
            ++i;
        }
        return true;
    };

    while (i < n) {
        const QChar c = fmt[i];
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i >= n) FormatError(fmt);
        if (fmt[i] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        // [index:] [-] [width] [.prec] type
        bool left = false;
        int width = -1;
        int prec = -1;
        int num = 0;
        const int start = i;
        if (readNumber(num)) {
            if (i < n && fmt[i] == u':') {
                ++i;
                if (num < 0) FormatError(fmt);
                argIndex = num;
            } else {
                // It was the width; re-read below only when no index was given.
                i = start;
                if (fmt[i] == u'*')
                    --argIndex; // give the taken argument back; the width reads it again
            }
        }
        if (i < n && fmt[i] == u'-') {
            left = true;
            ++i;
        }
        if (readNumber(num)) {
            width = num;
            if (width < 0) {
                left = true;
                width = -width;
            }
        }
        if (i < n && fmt[i] == u'.') {
            ++i;
            if (!readNumber(num)) num = 0;
            prec = num;
        }
        if (i >= n) FormatError(fmt);
        const QChar type = fmt[i].toLower();
        ++i;

        QString text;
        switch (type.unicode()) {
        case 'd': {
            const TFormatArg& a = takeArg();
            if (!std::holds_alternative<int64_t>(a.value)) FormatError(fmt);
            const int64_t v = std::get<int64_t>(a.value);
            QString digits = QString::number(v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v));
            while (prec > digits.size())
                digits.prepend(u'0');
            text = v < 0 ? u'-' + digits : digits;
            break;
        }
        case 'u':
        case 'x':
        case 'p': {
            const TFormatArg& a = takeArg();
            if (!std::holds_alternative<int64_t>(a.value)) FormatError(fmt);
            const uint64_t v = UnsignedPattern(std::get<int64_t>(a.value));
            if (type == u'u') {
                text = QString::number(v);
            } else {
                text = QString::number(v, 16).toUpper();
                if (type == u'p') prec = 16;
            }
            while (prec > text.size())
                text.prepend(u'0');
            break;
        }
        case 'c': {
            // One character: from a text (its first character) or a character code.
            const TFormatArg& a = takeArg();
            if (std::holds_alternative<QString>(a.value)) {
                text = std::get<QString>(a.value).left(1);
            } else if (std::holds_alternative<int64_t>(a.value)) {
                text = QString(QChar(char16_t(std::get<int64_t>(a.value))));
            } else {
                FormatError(fmt);
            }
            break;
        }
        case 's': {
            const TFormatArg& a = takeArg();
            if (!std::holds_alternative<QString>(a.value)) FormatError(fmt);
            text = std::get<QString>(a.value);
            if (prec >= 0 && prec < text.size()) text.truncate(prec);
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
            const TFormatArg& a = takeArg();
            if (!std::holds_alternative<double>(a.value)) FormatError(fmt);
            const double v = std::get<double>(a.value);
            switch (type.unicode()) {
            case 'e':
                text = ExponentText(v, prec < 0 ? 15 : std::min(prec, 17), 3);
                break;
            case 'g':
                text = GeneralText(v, prec < 0 ? 15 : std::min(prec, 17), 3);
                break;
            case 'f':
                text = FixedOrNumber(v, 15, prec < 0 ? 2 : std::min(prec, 18), false);
                break;
            case 'n':
                text = FixedOrNumber(v, 15, prec < 0 ? 2 : std::min(prec, 18), true);
                break;
            default:
                text = CurrencyText(v, prec < 0 ? DefaultCurrencyDecimals : std::min(prec, 18));
                break;
            }
            break;
        }
        default:
            FormatError(fmt);
        }
        if (width > text.size()) {
            const QString pad(width - text.size(), u' ');
            text = left ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}

// ---- numbers and text -------------------------------------------------------------------

char16_t* IntToDigits(int64_t v, char16_t* End) {
    // The digits written from the end of a buffer (what QString::number gives, without its
    // general conversion).
    char16_t* p = End;
    uint64_t a = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
    do {
        *--p = char16_t(u'0' + a % 10);
        a /= 10;
    } while (a);
    if (v < 0) *--p = u'-';
    return p;
}

QString IntToStr(int64_t v) {
    char16_t buf[24];
    const char16_t* p = IntToDigits(v, buf + 24);
    return QString(reinterpret_cast<const QChar*>(p), buf + 24 - p);
}

QString IntToHex(int64_t v, int digits) {
    QString s = QString::number(UnsignedPattern(v), 16).toUpper();
    while (s.size() < digits)
        s.prepend(u'0');
    return s;
}

namespace {

bool ParseInt64(const QString& s, int64_t lo, int64_t hi, int64_t& out) {
    int i = 0;
    int n = int(s.size());
    while (i < n && s[i] <= u' ')
        ++i;
    while (n > i && s[n - 1] <= u' ')
        --n;
    bool neg = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        neg = s[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && s[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= n) return false;
    // Accumulate the magnitude; the limit is |lo| for negatives, hi otherwise (hexadecimal
    // may also give the full unsigned pattern of the type, as the platform allows).
    const uint64_t limit = base == 16 ? (hi == std::numeric_limits<int32_t>::max()
                                             ? uint64_t(std::numeric_limits<uint32_t>::max())
                                             : std::numeric_limits<uint64_t>::max())
                           : neg      ? uint64_t(0) - uint64_t(lo)
                                      : uint64_t(hi);
    uint64_t mag = 0;
    for (; i < n; ++i) {
        const char16_t ch = s[i].unicode();
        int digit;
        if (ch >= '0' && ch <= '9')
            digit = ch - '0';
        else if (base == 16 && ch >= 'a' && ch <= 'f')
            digit = ch - 'a' + 10;
        else if (base == 16 && ch >= 'A' && ch <= 'F')
            digit = ch - 'A' + 10;
        else
            return false;
        if (mag > (limit - uint64_t(digit)) / uint64_t(base)) return false;
        mag = mag * uint64_t(base) + uint64_t(digit);
    }
    if (base == 16 && !neg) {
        // A hexadecimal pattern above the signed range wraps to the negative value.
        if (hi == std::numeric_limits<int32_t>::max()) {
            out = int64_t(int32_t(uint32_t(mag)));
        } else {
            out = int64_t(mag);
        }
        return true;
    }
    if (base == 16 && neg) {
        if (mag > uint64_t(0) - uint64_t(lo)) return false;
    }
    out = neg ? int64_t(uint64_t(0) - mag) : int64_t(mag);
    return out >= lo && out <= hi;
}

} // namespace

int StrToInt(const QString& s) {
    int out = 0;
    if (!TryStrToInt(s, out))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return out;
}

int64_t StrToInt64(const QString& s) {
    int64_t v = 0;
    if (!ParseInt64(s, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}

int StrToIntDef(const QString& s, int def) {
    int out = 0;
    return TryStrToInt(s, out) ? out : def;
}

bool TryStrToInt(const QString& s, int& out) {
    int64_t v = 0;
    if (!ParseInt64(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), v))
        return false;
    out = int(v);
    return true;
}

QString FloatToStr(double v) {
    return GeneralText(v, 15, 0);
}

bool TryStrToFloat(const QString& s, double& out) {
    int i = 0;
    int n = int(s.size());
    while (i < n && s[i] <= u' ')
        ++i;
    while (n > i && s[n - 1] <= u' ')
        --n;
    std::string text;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) text += char(s[i++].unicode());
    int mantissaDigits = 0;
    while (i < n && s[i] >= u'0' && s[i] <= u'9') {
        text += char(s[i++].unicode());
        ++mantissaDigits;
    }
    if (i < n && (s[i] == DefaultDecimalSeparator || s[i] == u'.')) {
        text += '.';
        ++i;
        while (i < n && s[i] >= u'0' && s[i] <= u'9') {
            text += char(s[i++].unicode());
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) return false;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        text += 'e';
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-')) text += char(s[i++].unicode());
        int expDigits = 0;
        while (i < n && s[i] >= u'0' && s[i] <= u'9') {
            text += char(s[i++].unicode());
            ++expDigits;
        }
        if (expDigits == 0) return false;
    }
    if (i != n) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || std::isinf(v) || std::isnan(v)) return false;
    out = v;
    return true;
}

double StrToFloat(const QString& s) {
    double v = 0;
    if (!TryStrToFloat(s, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return v;
}

double StrToFloatDef(const QString& s, double def) {
    double v = 0;
    return TryStrToFloat(s, v) ? v : def;
}

QString FloatToStrF(double v, TFloatFormat format, int precision, int digits) {
    precision = std::clamp(precision, 1, 17);
    switch (format) {
    case ffGeneral:
        return GeneralText(v, precision, std::clamp(digits, 0, 4));
    case ffExponent:
        return ExponentText(v, precision, std::clamp(digits, 0, 4));
    case ffFixed:
    case ffNumber: {
        TDecimal d = ToDecimal(v, precision);
        if (!d.Special && d.Exponent > precision) return GeneralTextOf(d, precision, 0);
        const int decimals = std::clamp(digits, 0, 18);
        RoundDecimals(d, decimals);
        return FixedOrNumberOf(d, v, precision, decimals, format == ffNumber);
    }
    case ffCurrency:
        return CurrencyText(v, std::clamp(digits, 0, 18));
    }
    return QString();
}

void FloatToStrFTo(QString& Out, double v, TFloatFormat format, int precision, int digits) {
    if (format == ffFixed || format == ffNumber) {
        precision = std::clamp(precision, 1, 17);
        TDecimal d = ToDecimal(v, precision);
        if (!d.Special && d.Exponent <= precision) {
            const int decimals = std::clamp(digits, 0, 18);
            RoundDecimals(d, decimals);
            TNumberText t;
            if (FixedOrNumberText(t, d, decimals, format == ffNumber)) {
                t.TextInto(Out);
                return;
            }
        }
    }
    Out = FloatToStrF(v, format, precision, digits);
}

// ---- FormatFloat ------------------------------------------------------------------------

namespace {

// One section of a FormatFloat picture, split into its parts.
struct TPicture {
    QString Text;       // the section, quotes kept
    int IntPlaces = 0;  // digit placeholders before the point
    int MinInt = 0;     // of them, those from the first '0' on
    int FracPlaces = 0; // digit placeholders after the point
    int MinFrac = 0;    // up to the last '0' after the point
    bool Thousands = false;
    bool Scientific = false;
    bool ExpPlus = false; // 'E+' shows the sign always, 'E-' only when negative
    int ExpDigits = 0;
};

QStringList SplitSections(const QString& format) {
    QStringList sections;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            cur += c;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            cur += c;
        } else if (c == u';') {
            sections << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    sections << cur;
    return sections;
}

TPicture AnalysePicture(const QString& text) {
    TPicture p;
    p.Text = text;
    bool afterPoint = false;
    bool seenZero = false;
    QChar quote;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            if (afterPoint) {
                ++p.FracPlaces;
                if (c == u'0') p.MinFrac = p.FracPlaces;
            } else {
                ++p.IntPlaces;
                if (c == u'0') seenZero = true;
                if (seenZero) ++p.MinInt;
            }
        } else if (c == u'.') {
            afterPoint = true;
        } else if (c == u',') {
            if (!afterPoint) p.Thousands = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < n &&
                   (text[i + 1] == u'+' || text[i + 1] == u'-')) {
            p.Scientific = true;
            p.ExpPlus = text[i + 1] == u'+';
            int k = i + 2;
            while (k < n && text[k] == u'0') {
                ++p.ExpDigits;
                ++k;
            }
            break;
        }
    }
    return p;
}

// The digits a picture places, before or after its point.
using TPictureDigits = QVarLengthArray<char16_t, 32>;

bool AllZeros(const TPictureDigits& Digits) {
    return std::all_of(Digits.begin(), Digits.end(), [](char16_t c) { return c == u'0'; });
}

QString ApplyPicture(const TPicture& p, double absValue, bool minus) {
    // The digits to place: integer digits (right-aligned over the integer placeholders, extra
    // ones before the first) and fraction digits (left-aligned).
    TPictureDigits intDigits, fracDigits;
    TNumberText expText;
    if (p.Scientific) {
        const int intPlaces = std::max(1, p.IntPlaces);
        const int total = std::max(1, intPlaces + p.FracPlaces);
        const TDecimal d = ToDecimal(absValue, std::min(total, 17));
        const int exponent = d.Count > 0 ? d.Exponent - intPlaces : 0;
        for (int i = 0; i < total; ++i)
            (i < intPlaces ? intDigits : fracDigits).append(char16_t(d.At(i)));
        while (fracDigits.size() > p.MinFrac && fracDigits.back() == u'0')
            fracDigits.removeLast();
        // Leading zeros of the integer digits beyond the '0' placeholders are dropped.
        if (d.Count == 0) {
            const int keep = std::max(p.MinInt, 1);
            while (intDigits.size() > keep && intDigits.front() == u'0')
                intDigits.remove(0);
        }
        expText.AddExponent(exponent, std::max(1, p.ExpDigits), p.ExpPlus);
    } else {
        const TDecimal d = ToDecimal(absValue, 15, p.FracPlaces);
        const int own = std::max(0, d.Exponent); // a value below one shows no integer digit
        for (int i = own; i < p.MinInt; ++i)
            intDigits.append(u'0');
        for (int i = 0; i < own; ++i)
            intDigits.append(char16_t(d.At(i)));
        for (int i = 0; i < p.FracPlaces; ++i)
            fracDigits.append(char16_t(d.At(d.Exponent + i)));
        while (fracDigits.size() > p.MinFrac && fracDigits.back() == u'0')
            fracDigits.removeLast();
    }
    const bool zeroDigits = AllZeros(intDigits) && AllZeros(fracDigits);

    TNumberText out;
    if (minus && !zeroDigits) out.Add(u'-');
    const QString& text = p.Text;
    const int n = int(text.size());
    int intSeen = 0;
    int fracSeen = 0;
    bool afterPoint = false;
    const int intLen = int(intDigits.size());
    auto emitIntDigit = [&](int pos) {
        out.Add(intDigits[pos]);
        const int left = intLen - 1 - pos;
        if (p.Thousands && left > 0 && left % 3 == 0) out.Add(DefaultThousandSeparator);
    };
    QChar quote;
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out.Add(c);
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            if (afterPoint) {
                if (fracSeen < fracDigits.size()) out.Add(fracDigits[fracSeen]);
                ++fracSeen;
            } else {
                const int pos = intLen - p.IntPlaces + intSeen;
                if (intSeen == 0)
                    for (int k = 0; k < pos; ++k)
                        emitIntDigit(k);
                // placeholders past the counted ones (after an exponent) have no digit left
                if (pos >= 0 && pos < intLen) emitIntDigit(pos);
                ++intSeen;
            }
        } else if (c == u'.') {
            if (!afterPoint) {
                if (p.IntPlaces == 0)
                    for (int k = 0; k < intLen; ++k)
                        emitIntDigit(k);
                afterPoint = true;
                if (!fracDigits.isEmpty()) out.Add(DefaultDecimalSeparator);
            }
        } else if (c == u',') {
            // thousands marker, not shown
        } else if ((c == u'E' || c == u'e') && p.Scientific && i + 1 < n &&
                   (text[i + 1] == u'+' || text[i + 1] == u'-')) {
            out.Add(c);
            out.Add(expText);
            i += 2;
            while (i < n && text[i] == u'0')
                ++i;
            --i;
        } else {
            out.Add(c);
        }
    }
    return out.Text();
}

// The sections of the last format given, analysed, kept for the next call with the same
// format (a column or a report formats many values alike).
struct TFormatPictures {
    QString Format;
    int Sections = 0;
    TPicture Pictures[3];
    // Whether section i is there and not empty.
    bool Has(int i) const { return i < Sections && !Pictures[i].Text.isEmpty(); }
};

const TFormatPictures& PicturesOf(const QString& format) {
    thread_local TFormatPictures kept;
    if (kept.Sections == 0 || kept.Format != format) {
        const QStringList sections = SplitSections(format);
        kept.Format = format;
        kept.Sections = int(sections.size());
        for (int i = 0; i < 3; ++i)
            kept.Pictures[i] = AnalysePicture(sections.value(i));
    }
    return kept;
}

} // namespace

QString FormatFloat(const QString& format, double v) {
    if (format.isEmpty() || std::isnan(v) || std::isinf(v) || std::fabs(v) >= 1e18)
        return FloatToStr(v);
    const TFormatPictures& f = PicturesOf(format);
    int index = 0;
    bool minus = false;
    if (v < 0) {
        if (f.Has(1))
            index = 1;
        else
            minus = true;
    } else if (v == 0) {
        if (f.Has(2)) index = 2;
    }
    const TPicture& p = f.Pictures[index];
    // A value that rounds to zero in its own section takes the zero section when there is one.
    if (index != 2 && f.Has(2) && !p.Scientific) {
        const TDecimal d = ToDecimal(std::fabs(v), 15, p.FracPlaces);
        if (d.Count == 0) return ApplyPicture(f.Pictures[2], 0, false);
    }
    return ApplyPicture(p, std::fabs(v), minus);
}

// ---- trimming and case ------------------------------------------------------------------

QString Trim(const QString& s) {
    int a = 0;
    int b = int(s.size());
    while (a < b && s[a] <= u' ')
        ++a;
    while (b > a && s[b - 1] <= u' ')
        --b;
    return s.mid(a, b - a);
}

QString TrimLeft(const QString& s) {
    int a = 0;
    while (a < s.size() && s[a] <= u' ')
        ++a;
    return s.mid(a);
}

QString TrimRight(const QString& s) {
    int b = int(s.size());
    while (b > 0 && s[b - 1] <= u' ')
        --b;
    return s.left(b);
}

QString UpperCase(const QString& s) {
    QString r = s;
    for (QChar& c : r)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
    return r;
}

QString LowerCase(const QString& s) {
    QString r = s;
    for (QChar& c : r)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return r;
}

// Character by character, so the length never changes (ß stays ß).
QString AnsiUpperCase(const QString& s) {
    // plain ASCII (the usual field and column names) is upper-cased here: a text without a
    // small letter is given back as it is, sharing its characters
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    const qsizetype n = s.size();
    qsizetype firstSmall = -1;
    bool ascii = true;
    for (qsizetype i = 0; i < n && ascii; ++i) {
        ascii = p[i] < 0x80;
        if (firstSmall < 0 && p[i] >= u'a' && p[i] <= u'z') firstSmall = i;
    }
    if (ascii) {
        if (firstSmall < 0) return s;
        QString r(n, Qt::Uninitialized);
        char16_t* d = reinterpret_cast<char16_t*>(r.data());
        for (qsizetype i = 0; i < n; ++i)
            d[i] = p[i] >= u'a' && p[i] <= u'z' ? char16_t(p[i] - 32) : p[i];
        return r;
    }
    QString r = s;
    for (QChar& c : r)
        c = c.toUpper();
    return r;
}

QString AnsiLowerCase(const QString& s) {
    QString r = s;
    for (QChar& c : r)
        c = c.toLower();
    return r;
}

// ---- comparison -------------------------------------------------------------------------

namespace {

int Sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// The Cyrillic alphabet in collation order (Ukrainian letters in their places, the other
// Cyrillic letters of Windows-1251 where the platform collation puts them).
const char16_t CyrillicOrder[] = u"АБВГҐДЂЃЕЁЄЖЗЅИІЇЙЈКЛЉМНЊОПРСТЋЌУЎФХЦЧЏШЩЪЫЬЭЮЯ";

// Weight of a character at the first level: punctuation and symbols, then digits, then Latin
// letters (accents ignored), then Greek, then Cyrillic, then the rest.
uint32_t PrimaryWeight(QChar c) {
    const QChar u = c.toUpper();
    const char16_t code = u.unicode();
    if (u.isDigit()) return (1u << 20) | uint32_t(u.digitValue());
    if (code >= 0x0400 && code <= 0x04FF) {
        for (int i = 0; CyrillicOrder[i]; ++i)
            if (CyrillicOrder[i] == code) return (4u << 20) | uint32_t(i);
        return (4u << 20) | 0x1000u | code;
    }
    if (code >= 0x0370 && code <= 0x03FF) return (3u << 20) | code;
    if (u.isLetter()) {
        QChar base = u;
        while (base.decompositionTag() == QChar::Canonical)
            base = base.decomposition().at(0);
        if (base >= u'A' && base <= u'Z') return (2u << 20) | uint32_t(base.unicode() - 'A');
        if (code < 0x0250) return (2u << 20) | 0x100u | code;
        return (5u << 20) | code;
    }
    if (code < 0x0250 || c.isPunct() || c.isSymbol() || c.isSpace()) return code;
    return (5u << 20) | code;
}

bool IgnoredInWords(QChar c) {
    return c == u'-' || c == u'\'' || c == QChar(0x2019) || c == QChar(0x02BC);
}

// Compares as the users' locale orders words: letters first (hyphens and apostrophes ignored),
// then accents, then (when case matters) lower case before upper case, then the ignored marks.
int CollateCompare(const QString& a, const QString& b, bool caseSensitive) {
    if (a == b) return 0; // the same text is equal at every level
    QString fa, fb;
    for (QChar c : a)
        if (!IgnoredInWords(c)) fa += c;
    for (QChar c : b)
        if (!IgnoredInWords(c)) fb += c;
    const int n = int(std::min(fa.size(), fb.size()));
    for (int i = 0; i < n; ++i) {
        const uint32_t wa = PrimaryWeight(fa[i]);
        const uint32_t wb = PrimaryWeight(fb[i]);
        if (wa != wb) return wa < wb ? -1 : 1;
    }
    if (fa.size() != fb.size()) return fa.size() < fb.size() ? -1 : 1;
    for (int i = 0; i < n; ++i) {
        const char16_t ua = fa[i].toUpper().unicode();
        const char16_t ub = fb[i].toUpper().unicode();
        if (ua != ub) return ua < ub ? -1 : 1;
    }
    if (caseSensitive) {
        for (int i = 0; i < n; ++i) {
            const bool la = fa[i].isLower();
            const bool lb = fb[i].isLower();
            if (la != lb) return la ? -1 : 1;
        }
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (int i = 0; i < a.size(); ++i) {
        const QChar ca = caseSensitive ? a[i] : a[i].toUpper();
        const QChar cb = caseSensitive ? b[i] : b[i].toUpper();
        if (ca != cb) return ca.unicode() < cb.unicode() ? -1 : 1;
    }
    return 0;
}

} // namespace

int CompareStr(const QString& a, const QString& b) {
    return Sign(QString::compare(a, b, Qt::CaseSensitive));
}

int CompareText(const QString& a, const QString& b) {
    return Sign(QString::compare(UpperCase(a), UpperCase(b), Qt::CaseSensitive));
}

int AnsiCompareStr(const QString& a, const QString& b) {
    return CollateCompare(a, b, true);
}

int AnsiCompareText(const QString& a, const QString& b) {
    return CollateCompare(a, b, false);
}

bool SameText(const QString& a, const QString& b) {
    // CompareText(a, b) == 0 without the two upper-cased copies (component and field names are
    // compared with it often)
    if (a.size() != b.size()) return false;
    const char16_t* p = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* q = reinterpret_cast<const char16_t*>(b.constData());
    auto up = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (p[i] != q[i] && up(p[i]) != up(q[i])) return false;
    return true;
}

bool AnsiSameText(const QString& a, const QString& b) {
    // what comparing AnsiUpperCase of both gives, character by character
    if (a.size() != b.size()) return false;
    const QChar* p = a.constData();
    const QChar* q = b.constData();
    for (qsizetype i = 0; i < a.size(); ++i)
        if (p[i] != q[i] && p[i].toUpper() != q[i].toUpper()) return false;
    return true;
}

bool StartsWithTyped(const QString& Text, const QString& Typed) {
    if (Typed.size() > Text.size()) return false;
    const auto apostrophe = [](QChar c) {
        return c == u'\'' || c == QChar(0x2019) || c == QChar(0x02BC);
    };
    for (qsizetype i = 0; i < Typed.size(); ++i) {
        const QChar t = Typed[i], c = Text[i];
        if (t == c || t.toUpper() == c.toUpper() || (apostrophe(t) && apostrophe(c))) continue;
        return false;
    }
    return true;
}

// ---- positions and pieces ---------------------------------------------------------------

int Pos(const QString& sub, const QString& s) {
    if (sub.isEmpty()) return 0;
    return int(s.indexOf(sub, 0, Qt::CaseSensitive)) + 1;
}

QString Copy(const QString& s, int index, int count) {
    if (index < 1) index = 1;
    if (count <= 0 || index > s.size()) return QString();
    return s.mid(index - 1, std::min<qsizetype>(count, s.size() - (index - 1)));
}

void Delete(QString& s, int index, int count) {
    if (index < 1 || index > s.size() || count <= 0) return;
    s.remove(index - 1, std::min<qsizetype>(count, s.size() - (index - 1)));
}

void Insert(const QString& sub, QString& s, int index) {
    if (index < 1) index = 1;
    if (index > s.size() + 1) index = int(s.size()) + 1;
    s.insert(index - 1, sub);
}

QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern,
                      TReplaceFlags flags) {
    if (oldPattern.isEmpty()) return s;
    const bool ignoreCase = flags.Contains(rfIgnoreCase);
    // Character-wise upper casing keeps positions aligned with the original text.
    const QString hay = ignoreCase ? AnsiUpperCase(s) : s;
    const QString needle = ignoreCase ? AnsiUpperCase(oldPattern) : oldPattern;
    QString out;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = hay.indexOf(needle, from, Qt::CaseSensitive);
        if (at < 0) break;
        out += QStringView(s).mid(from, at - from);
        out += newPattern;
        from = at + needle.size();
        if (!flags.Contains(rfReplaceAll)) break;
    }
    out += QStringView(s).mid(from);
    return out;
}

QString StringOfChar(QChar c, int count) {
    return count > 0 ? QString(count, c) : QString();
}

QString QuotedStr(const QString& s, QChar quote) {
    QString r = s;
    r.replace(quote, QString(2, quote));
    return quote + r + quote;
}

QString AnsiQuotedStr(const QString& s, QChar quote) {
    return QuotedStr(s, quote);
}

QString AnsiDequotedStr(const QString& s, QChar quote) {
    if (s.isEmpty() || s[0] != quote) return s;
    QString r;
    int i = 1;
    const int n = int(s.size());
    bool closed = false;
    while (i < n) {
        if (s[i] == quote) {
            if (i + 1 < n && s[i + 1] == quote) {
                r += quote;
                i += 2;
                continue;
            }
            closed = true;
            ++i;
            break;
        }
        r += s[i++];
    }
    // Unclosed quotes, or text after the closing quote, leave the text as it was.
    if (!closed || i != n) return s;
    return r;
}

// ---- file names -------------------------------------------------------------------------

namespace {

bool IsPathDelimiter(QChar c) {
    return c == u'/' || c == u'\\';
}

// Index of the last folder separator, or of the colon of a leading drive ("C:"); -1 if none.
int LastPathDelimiter(const QString& f) {
    for (int i = int(f.size()) - 1; i >= 0; --i) {
        if (IsPathDelimiter(f[i])) return i;
        if (f[i] == u':' && i == 1 && f[0].isLetter()) return i;
    }
    return -1;
}

// Index of the dot that starts the extension of the last name part, or -1.
int ExtensionDot(const QString& f) {
    const int from = LastPathDelimiter(f) + 1;
    for (int i = int(f.size()) - 1; i >= from; --i)
        if (f[i] == u'.') return i;
    return -1;
}

} // namespace

QString LocalFileName(const QString& fileName) {
    QString r = fileName;
    r.replace(u'\\', u'/');
    return r;
}

QString ExtractFilePath(const QString& fileName) {
    return fileName.left(LastPathDelimiter(fileName) + 1);
}

QString ExtractFileDir(const QString& fileName) {
    int i = LastPathDelimiter(fileName);
    // Keep the separator of a root ("/", "C:\") and of a double separator at the start.
    if (i > 0 && IsPathDelimiter(fileName[i]) &&
        !(IsPathDelimiter(fileName[i - 1]) || fileName[i - 1] == u':'))
        --i;
    return fileName.left(i + 1);
}

QString ExtractFileName(const QString& fileName) {
    return fileName.mid(LastPathDelimiter(fileName) + 1);
}

QString ExtractFileExt(const QString& fileName) {
    const int dot = ExtensionDot(fileName);
    return dot < 0 ? QString() : fileName.mid(dot);
}

QString ChangeFileExt(const QString& fileName, const QString& ext) {
    const int dot = ExtensionDot(fileName);
    return (dot < 0 ? fileName : fileName.left(dot)) + ext;
}

QString IncludeTrailingPathDelimiter(const QString& path) {
    if (path.isEmpty() || IsPathDelimiter(path.back())) return path;
    // Keep to the separator the path already uses.
    const QChar sep = path.contains(u'\\') && !path.contains(u'/') ? u'\\' : u'/';
    return path + sep;
}

QString ExcludeTrailingPathDelimiter(const QString& path) {
    if (path.size() > 1 && IsPathDelimiter(path.back())) return path.left(path.size() - 1);
    return path;
}

bool FileExists(const QString& fileName) {
    if (fileName.isEmpty()) return false;
    const QFileInfo fi(LocalFileName(fileName));
    return fi.exists() && !fi.isDir();
}

bool DirectoryExists(const QString& dir) {
    if (dir.isEmpty()) return false;
    return QFileInfo(LocalFileName(dir)).isDir();
}

bool DeleteFile(const QString& fileName) {
    if (!FileExists(fileName)) return false;
    return QFile::remove(LocalFileName(fileName));
}

bool RenameFile(const QString& oldName, const QString& newName) {
    const QString from = LocalFileName(oldName);
    const QString to = LocalFileName(newName);
    if (!QFileInfo::exists(from) || QFileInfo::exists(to)) return false;
    return QDir().rename(from, to);
}

QString ProgramDirectory() {
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString target = self.canonicalFilePath();
    if (target.isEmpty()) return QDir::currentPath() + u'/';
    return IncludeTrailingPathDelimiter(QFileInfo(target).absolutePath());
}

QString SystemDirectory() {
    QString dir = qEnvironmentVariable("KADRION_CONFIG_DIR");
    if (dir.isEmpty()) {
        const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
        if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
            dir = xdg + QStringLiteral("/kadrion");
        else
            dir = QDir::homePath() + QStringLiteral("/.config/kadrion");
    }
    dir = ExcludeTrailingPathDelimiter(LocalFileName(dir));
    QDir().mkpath(dir);
    return dir;
}
