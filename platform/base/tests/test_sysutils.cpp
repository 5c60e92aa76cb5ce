// Format, number conversions, text helpers, comparisons and file names.
#include "SysUtils.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <tuple>
#include <vector>

namespace {

// Used to build expected texts such as the grouped 1 234 567,89.
const QString Sep = " "; // the thousands separator

// Builds a QString from UTF-8 source literals that hold Cyrillic text.
QString N(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Sets an environment variable for the length of a test, then puts the old value back.
class EnvGuard {
public:
    // Records whether the variable existed as well as its value, so a variable that was unset is
    // unset again rather than left set to an empty value.
    explicit EnvGuard(const char* name) : name(name), had(qEnvironmentVariableIsSet(name)) {
        old = qgetenv(name);
    }
    ~EnvGuard() {
        if (had)
            qputenv(name, old);
        else
            qunsetenv(name);
    }

private:
    // Kept as a pointer, so the name must outlive the guard; every use passes a string literal.
    const char* name;
    bool had;
    QByteArray old;
};

} // namespace

TEST(SysUtils, AbortRaisesTheSilentCancel) {
    try {
        // Abort must throw rather than return. The catch takes the base Exception and checks that
        // the dynamic type is EAbort.
        Abort();
        FAIL() << "Abort returned";
    } catch (const Exception& e) {
        EXPECT_NE(dynamic_cast<const EAbort*>(&e), nullptr);
        EXPECT_EQ(e.Message, u"Operation aborted");
    }
}

TEST(SysUtils, FormatCases) {
    struct Case {
        QString fmt;
        std::vector<TFormatArg> args;
        QString expected;
    };
    // Format takes a braced list, so the vector is unpacked by its size. More than four arguments
    // would be cut to four, and no case here has more.
    auto fmt = [](const QString& f, const std::vector<TFormatArg>& a) {
        switch (a.size()) {
        case 0:
            return Format(f, {});
        case 1:
            return Format(f, {a[0]});
        case 2:
            return Format(f, {a[0], a[1]});
        case 3:
            return Format(f, {a[0], a[1], a[2]});
        default:
            return Format(f, {a[0], a[1], a[2], a[3]});
        }
    };
    // %*d takes the width from the list: 4 pads 7 to "   7", then -* with 3 left-aligns 8 as "8
    // ". %x and %u show -1 as its 32-bit unsigned form. %f defaults to two decimals, and -0.005
    // rounds away from zero to -0,01. An index such as %0: also sets the next argument, so the
    // bare %s after %0:s takes argument 1. %c takes the first character of a string, or the
    // character whose code is given.
    const std::vector<Case> cases = {
        {"%d", {42}, "42"},
        {"%5d|%-5d|", {42, 42}, "   42|42   |"},
        {"%.3d", {-7}, "-007"},
        {"%3d%3d%3d", {255, 0, 12}, "255  0 12"},
        {"%x %X %.4x", {255, 255, 255}, "FF FF 00FF"},
        {"%.2x", {10}, "0A"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%u", {-1}, "4294967295"},
        {"%d", {int64_t(-9000000000LL)}, "-9000000000"},
        {"%p", {255}, "00000000000000FF"},
        {"%s-%s", {"a", "b"}, "a-b"},
        {"%.2s|%4s|%-4s|", {"abcdef", "ab", "ab"}, "ab|  ab|ab  |"},
        {"%s.%s", {N("TКарта"), "Edit1"}, N("TКарта.Edit1")},
        {"%1:s %0:s %s", {"a", "b"}, "b a b"},
        {"%*d|%-*d|", {4, 7, 3, 8}, "   7|8  |"},
        {"%.*f", {1, 2.25}, "2,3"},
        {"%f", {3.14159}, "3,14"},
        {"%.2f", {1.005}, "1,01"},
        {"%.2f", {-0.005}, "-0,01"},
        {"%.0f", {2.5}, "3"},
        {"%n", {1234567.891}, "1" + Sep + "234" + Sep + "567,89"},
        {"%m", {1234.5}, "1" + Sep + N("234,50 грн.")},
        {"%m", {-3.0}, N("-3,00 грн.")},
        {"%e", {1234.5}, "1,23450000000000E+003"},
        {"%.3e", {-0.000123}, "-1,23E-004"},
        {"%g", {0.5}, "0,5"},
        {"%%%d%%", {5}, "%5%"},
        {"%c%c", {"xyz", 65}, "xA"},
        {N("Запис %d з %d"), {3, 10}, N("Запис 3 з 10")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fmt(c.fmt, c.args), c.expected) << c.fmt.toStdString();
}

// A conversion whose argument has the wrong type, an unknown letter or a trailing lone % all raise
// one message naming the whole format. Running out of arguments, including an index past the end
// as in %2: with two arguments, raises a different one.
TEST(SysUtils, FormatRejectsBadFormatsAndArguments) {
    struct Case {
        QString fmt;
        std::function<QString()> call;
        QString message;
    };
    const QString bad = "Format '%1' invalid or incompatible with argument";
    const std::vector<Case> cases = {
        {"%d", [] { return Format("%d", {"x"}); }, bad.arg("%d")},
        {"%d", [] { return Format("%d", {1.5}); }, bad.arg("%d")},
        {"%s", [] { return Format("%s", {1}); }, bad.arg("%s")},
        {"%f", [] { return Format("%f", {1}); }, bad.arg("%f")},
        {"%k", [] { return Format("%k", {1}); }, bad.arg("%k")},
        {"a%", [] { return Format("a%", {1}); }, bad.arg("a%")},
        {"%*d",
         [] {
             return Format("%*d", {"w", 1});
         },
         bad.arg("%*d")},
        {"%d %d", [] { return Format("%d %d", {1}); }, "No argument for format '%d %d'"},
        {"%2:d",
         [] {
             return Format("%2:d", {1, 2});
         },
         "No argument for format '%2:d'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageOf<EConvertError>([&] { c.call(); }), c.message) << c.fmt.toStdString();
}

TEST(SysUtils, FloatToStrUsesFifteenDigitsAndComma) {
    // 0.1 + 0.2 is not exactly 0.3 in binary, yet it prints 0,3 because only fifteen significant
    // digits are kept. 123456789012345 has fifteen digits and stays fixed, while 1e15 needs
    // sixteen and switches to exponent form. 0.00001 stays fixed but 0.000001 becomes 1E-6.
    // Negative zero prints without a sign.
    const std::vector<std::pair<double, QString>> cases = {
        {0.0, "0"},
        {-0.0, "0"},
        {12.0, "12"},
        {1.5, "1,5"},
        {-2.25, "-2,25"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {2.0 / 3, "0,666666666666667"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {-1.5e20, "-1,5E20"},
        {0.00001, "0,00001"},
        {0.000001, "1E-6"},
        {1e-300, "1E-300"},
        {120000.0 / 10000, "12"},
    };
    for (const auto& [v, expected] : cases)
        EXPECT_EQ(FloatToStr(v), expected) << v;
}

TEST(SysUtils, FloatToStrFStyles) {
    EXPECT_EQ(FloatToStrF(1234.5678, ffFixed, 15, 2), "1234,57");
    EXPECT_EQ(FloatToStrF(-1234.5678, ffFixed, 15, 0), "-1235");
    EXPECT_EQ(FloatToStrF(1234.5678, ffNumber, 15, 2), "1" + Sep + "234,57");
    // Precision 4 gives four significant digits, and digits 2 is the minimum exponent width, so
    // 1234.5 becomes 1,235E+03.
    EXPECT_EQ(FloatToStrF(1234.5, ffExponent, 4, 2), "1,235E+03");
    EXPECT_EQ(FloatToStrF(1234.5, ffCurrency, 15, 2), "1" + Sep + N("234,50 грн."));
    EXPECT_EQ(FloatToStrF(-5, ffCurrency, 15, 0), N("-5 грн."));
    EXPECT_EQ(FloatToStrF(0.5, ffGeneral, 15, 0), "0,5");
    // 123456 has more integer digits than the precision of 4, so ffGeneral falls back to exponent
    // form with no sign or padding on the exponent.
    EXPECT_EQ(FloatToStrF(123456.0, ffGeneral, 4, 0), "1,235E5");
}

// Every number style over values that round half up, carry into a new digit, tie, pass from
// fixed to scientific, underflow and overflow: the texts these styles have always given.
TEST(SysUtils, NumberStylesKeepTheirTexts) {
    // Each row below lists one expected text per style, in this order. The size ASSERT keeps rows
    // and styles aligned.
    const std::vector<std::pair<const char*, std::function<QString(double)>>> styles = {
        {"ffFixed 15,2", [](double v) { return FloatToStrF(v, ffFixed, 15, 2); }},
        {"ffFixed 4,0", [](double v) { return FloatToStrF(v, ffFixed, 4, 0); }},
        {"ffNumber 15,2", [](double v) { return FloatToStrF(v, ffNumber, 15, 2); }},
        {"ffCurrency 15,2", [](double v) { return FloatToStrF(v, ffCurrency, 15, 2); }},
        {"ffGeneral 15", [](double v) { return FloatToStrF(v, ffGeneral, 15, 0); }},
        {"ffGeneral 4,2", [](double v) { return FloatToStrF(v, ffGeneral, 4, 2); }},
        {"ffExponent 17,2", [](double v) { return FloatToStrF(v, ffExponent, 17, 2); }},
        {"ffExponent 3,0", [](double v) { return FloatToStrF(v, ffExponent, 3, 0); }},
        {"#,##0.00;(#,##0.00);'нуль'",
         [](double v) { return FormatFloat(N("#,##0.00;(#,##0.00);'нуль'"), v); }},
        {"0.0##E+00", [](double v) { return FormatFloat("0.0##E+00", v); }},
        {"%.3f %n %m %e %g",
         [](double v) {
             return Format("%.3f %n %m %e %g", {v, v, v, v, v});
         }},
    };
    // 2.675 is stored just below itself, as the seventeen-digit text 2,6749999999999998 shows.
    // ffFixed still gives 2,68 because it first rounds to fifteen digits, where the value reads
    // 2,675. ffExponent 3,0 rounds the seventeen digits instead and gives 2,67. ffFixed 15,2 turns
    // to exponent form once there are more than fifteen integer digits, as with
    // 2251799813685247.75. ffCurrency still writes every digit, with zeros past the fifteenth. The
    // picture's third section appears for values that round to zero at two decimals, such as
    // 1e-16.
    const std::vector<std::pair<double, std::vector<const char*>>> rows = {
        {0.0,
         {"0,00", "0", "0,00", "0,00 грн.", "0", "0", "0,0000000000000000E+00", "0,00E+0", "нуль",
          "0,0E+00", "0,000 0,00 0,00 грн. 0,00000000000000E+000 0"}},
        {-0.0,
         {"0,00", "0", "0,00", "0,00 грн.", "0", "0", "0,0000000000000000E+00", "0,00E+0", "нуль",
          "0,0E+00", "0,000 0,00 0,00 грн. 0,00000000000000E+000 0"}},
        {1234.5678,
         {"1234,57", "1235", "1 234,57", "1 234,57 грн.", "1234,5678", "1235",
          "1,2345678000000000E+03", "1,23E+3", "1 234,57", "1,235E+03",
          "1234,568 1 234,57 1 234,57 грн. 1,23456780000000E+003 1234,5678"}},
        {-1234.5678,
         {"-1234,57", "-1235", "-1 234,57", "-1 234,57 грн.", "-1234,5678", "-1235",
          "-1,2345678000000000E+03", "-1,23E+3", "(1 234,57)", "-1,235E+03",
          "-1234,568 -1 234,57 -1 234,57 грн. -1,23456780000000E+003 -1234,5678"}},
        {1.005,
         {"1,01", "1", "1,01", "1,01 грн.", "1,005", "1,005", "1,0049999999999999E+00", "1,00E+0",
          "1,01", "1,005E+00", "1,005 1,01 1,01 грн. 1,00500000000000E+000 1,005"}},
        {2.675,
         {"2,68", "3", "2,68", "2,68 грн.", "2,675", "2,675", "2,6749999999999998E+00", "2,67E+0",
          "2,68", "2,675E+00", "2,675 2,68 2,68 грн. 2,67500000000000E+000 2,675"}},
        {0.125,
         {"0,13", "0", "0,13", "0,13 грн.", "0,125", "0,125", "1,2500000000000000E-01", "1,25E-1",
          "0,13", "1,25E-01", "0,125 0,13 0,13 грн. 1,25000000000000E-001 0,125"}},
        {-0.045,
         {"-0,05", "0", "-0,05", "-0,05 грн.", "-0,045", "-0,045", "-4,4999999999999998E-02",
          "-4,50E-2", "(0,05)", "-4,5E-02",
          "-0,045 -0,05 -0,05 грн. -4,50000000000000E-002 -0,045"}},
        {99.995,
         {"100,00", "100", "100,00", "100,00 грн.", "99,995", "100", "9,9995000000000005E+01",
          "1,00E+2", "100,00", "1,0E+02",
          "99,995 100,00 100,00 грн. 9,99950000000000E+001 99,995"}},
        {999999.995,
         {"1000000,00", "1E6", "1 000 000,00", "1 000 000,00 грн.", "999999,995", "1E06",
          "9,9999999500000000E+05", "1,00E+6", "1 000 000,00", "1,0E+06",
          "999999,995 1 000 000,00 1 000 000,00 грн. 9,99999995000000E+005 999999,995"}},
        {0.9999999999999999,
         {"1,00", "1", "1,00", "1,00 грн.", "1", "1", "9,9999999999999989E-01", "1,00E+0", "1,00",
          "1,0E+00", "1,000 1,00 1,00 грн. 1,00000000000000E+000 1"}},
        {12345.675,
         {"12345,68", "1,235E4", "12 345,68", "12 345,68 грн.", "12345,675", "1,235E04",
          "1,2345674999999999E+04", "1,23E+4", "12 345,68", "1,235E+04",
          "12345,675 12 345,68 12 345,68 грн. 1,23456750000000E+004 12345,675"}},
        {1.0 / 3,
         {"0,33", "0", "0,33", "0,33 грн.", "0,333333333333333", "0,3333", "3,3333333333333331E-01",
          "3,33E-1", "0,33", "3,333E-01",
          "0,333 0,33 0,33 грн. 3,33333333333333E-001 0,333333333333333"}},
        {2251799813685247.75,
         {"2,25179981368525E15", "2,252E15", "2,25179981368525E15", "2 251 799 813 685 250,00 грн.",
          "2,25179981368525E15", "2,252E15", "2,2517998136852478E+15", "2,25E+15",
          "2 251 799 813 685 250,00", "2,252E+15",
          "2251799813685250,000 2 251 799 813 685 250,00 2 251 799 813 685 250,00 грн. "
          "2,25179981368525E+015 2,25179981368525E015"}},
        {123456789012345.0,
         {"123456789012345,00", "1,235E14", "123 456 789 012 345,00", "123 456 789 012 345,00 грн.",
          "123456789012345", "1,235E14", "1,2345678901234500E+14", "1,23E+14",
          "123 456 789 012 345,00", "1,235E+14",
          "123456789012345,000 123 456 789 012 345,00 123 456 789 012 345,00 грн. "
          "1,23456789012345E+014 123456789012345"}},
        {9.9999999999999998e16,
         {"1E17", "1E17", "1E17", "100 000 000 000 000 000,00 грн.", "1E17", "1E17",
          "1,0000000000000000E+17", "1,00E+17", "100 000 000 000 000 000,00", "1,0E+17",
          "100000000000000000,000 100 000 000 000 000 000,00 100 000 000 000 000 000,00 грн. "
          "1,00000000000000E+017 1E017"}},
        {1e17,
         {"1E17", "1E17", "1E17", "100 000 000 000 000 000,00 грн.", "1E17", "1E17",
          "1,0000000000000000E+17", "1,00E+17", "100 000 000 000 000 000,00", "1,0E+17",
          "100000000000000000,000 100 000 000 000 000 000,00 100 000 000 000 000 000,00 грн. "
          "1,00000000000000E+017 1E017"}},
        {1.5e20,
         {"1,5E20", "1,5E20", "1,5E20", "150 000 000 000 000 000 000,00 грн.", "1,5E20", "1,5E20",
          "1,5000000000000000E+20", "1,50E+20", "1,5E20", "1,5E20",
          "1,5E20 1,5E20 150 000 000 000 000 000 000,00 грн. 1,50000000000000E+020 1,5E020"}},
        {1e-16,
         {"0,00", "0", "0,00", "0,00 грн.", "1E-16", "1E-16", "9,9999999999999998E-17", "1,00E-16",
          "нуль", "1,0E-16", "0,000 0,00 0,00 грн. 1,00000000000000E-016 1E-016"}},
        {0.00001,
         {"0,00", "0", "0,00", "0,00 грн.", "0,00001", "0,00001", "1,0000000000000001E-05",
          "1,00E-5", "нуль", "1,0E-05", "0,000 0,00 0,00 грн. 1,00000000000000E-005 0,00001"}},
        {1.2e-7,
         {"0,00", "0", "0,00", "0,00 грн.", "1,2E-7", "1,2E-07", "1,1999999999999999E-07",
          "1,20E-7", "нуль", "1,2E-07", "0,000 0,00 0,00 грн. 1,20000000000000E-007 1,2E-007"}},
        {1e-300,
         {"0,00", "0", "0,00", "0,00 грн.", "1E-300", "1E-300", "1,0000000000000000E-300",
          "1,00E-300", "нуль", "1,0E-300", "0,000 0,00 0,00 грн. 1,00000000000000E-300 1E-300"}},
        {5e-324,
         {"0,00", "0", "0,00", "0,00 грн.", "4,94065645841247E-324", "4,941E-324",
          "4,9406564584124654E-324", "4,94E-324", "нуль", "4,941E-324",
          "0,000 0,00 0,00 грн. 4,94065645841247E-324 4,94065645841247E-324"}},
        {1.7976931348623157e308,
         {"1,79769313486232E308", "1,798E308", "1,79769313486232E308",
          "179 769 313 486 232 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 "
          "000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 "
          "000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 "
          "000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 "
          "000 000 000 000 000 000 000 000 000 000 000 000 000 000 000,00 грн.",
          "1,79769313486232E308", "1,798E308", "1,7976931348623157E+308", "1,80E+308",
          "1,79769313486232E308", "1,79769313486232E308",
          "1,79769313486232E308 1,79769313486232E308 179 769 313 486 232 000 000 000 000 000 000 "
          "000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 "
          "000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 "
          "000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 "
          "000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 000 "
          "000 000 000 000,00 грн. 1,79769313486232E+308 1,79769313486232E308"}},
        {NAN,
         {"NAN", "NAN", "NAN", "NAN", "NAN", "NAN", "NAN", "NAN", "NAN", "NAN",
          "NAN NAN NAN NAN NAN"}},
        {-INFINITY,
         {"-INF", "-INF", "-INF", "-INF", "-INF", "-INF", "-INF", "-INF", "-INF", "-INF",
          "-INF -INF -INF -INF -INF"}},
    };
    for (const auto& [v, texts] : rows) {
        ASSERT_EQ(texts.size(), styles.size());
        for (size_t i = 0; i < styles.size(); ++i)
            EXPECT_EQ(styles[i].second(v), N(texts[i])) << styles[i].first << " of " << v;
    }
    // The same texts written into a string: one that keeps its memory from text to text, and
    // one another string shares (which keeps its own text).
    QString kept = QStringLiteral("довший за будь-яке число текст");
    for (const auto& [v, texts] : rows)
        for (const auto& [format, precision, digits] :
             {std::tuple{ffFixed, 15, 2}, std::tuple{ffFixed, 4, 0}, std::tuple{ffNumber, 15, 2},
              std::tuple{ffGeneral, 15, 0}}) {
            const QString expected = FloatToStrF(v, format, precision, digits);
            // kept starts longer than any result, so each call must also shorten it to exactly the
            // new text.
            FloatToStrFTo(kept, v, format, precision, digits);
            EXPECT_EQ(kept, expected) << int(format) << " of " << v;
            QString shared = kept;
            const QString other = shared;
            // After the two copies, shared, other and kept hold the same data. Writing into shared
            // must detach it, so other still equals kept.
            FloatToStrFTo(shared, -v, format, precision, digits);
            EXPECT_EQ(shared, FloatToStrF(-v, format, precision, digits));
            EXPECT_EQ(other, kept);
        }
}

// The seventeen significant digits every style rounds from are C's "%.16e" digits (the exact
// binary value rounded to nearest, ties to even): random doubles of every magnitude, amounts
// in cents, and values whose eighteenth digit is a final 5 (n + k/2^j, a tie at the
// seventeenth).
TEST(SysUtils, SeventeenDigitsAsPrintfGivesThem) {
    // A fixed seed makes the 300000 cases the same on every run.
    std::mt19937_64 random(64);
    auto printfText = [](double v) {
        char buf[48];
        // The printf text is turned into this library's form by swapping the point for a comma and
        // e for E. The exponent keeps printf's sign and at least two digits, which matches
        // ffExponent with digits 2.
        std::snprintf(buf, sizeof buf, "%.16e", v);
        QString s = QString::fromLatin1(buf);
        s.replace(u'.', u',');
        s.replace(u'e', u'E');
        return s;
    };
    int compared = 0;
    for (int i = 0; i < 300000; ++i) {
        const uint64_t bits = random();
        double v = 0;
        switch (i % 3) {
        case 0:
            // A random bit pattern covers every exponent, subnormals included. Infinities and NaNs
            // are skipped below.
            std::memcpy(&v, &bits, sizeof v);
            break;
        case 1:
            // A whole number of cents, below 10^8 units.
            v = double(int64_t(bits % 10000000000)) / 100;
            break;
        default: {
            // With j from 2 to 5, n lies between 10^(17-j) and 2^(53-j), so it has 18-j integer
            // digits. Adding k/2^j with k odd needs exactly j decimal digits ending in 5. Take j =
            // 2: sixteen integer digits plus .25 or .75 make eighteen digits with a final 5, a tie
            // at the seventeenth. Keeping n below 2^(53-j) makes the sum exact in a double.
            const int j = 2 + int(bits % 4);
            const double low = std::pow(10.0, 17 - j), high = std::ldexp(1.0, 53 - j);
            const double n =
                std::floor(low + double(bits >> 11) / 9007199254740992.0 * (high - low));
            v = n + double((bits >> 3 & ((1u << j) - 1)) | 1) / double(1 << j);
            break;
        }
        }
        if (!std::isfinite(v) || v == 0) continue;
        // Bit 2 chooses the sign. The fraction mask starts at bit 3, so the sign does not bias it.
        if (bits & 4) v = -v;
        ASSERT_EQ(FloatToStrF(v, ffExponent, 17, 2), printfText(v)) << i;
        ++compared;
    }
    // Skips come only from non-finite values or zero, which are rare, so nearly all 300000 cases
    // must be compared.
    EXPECT_GT(compared, 290000);
}

TEST(SysUtils, FormatFloatPictures) {
    // '#' shows nothing for a zero digit, so "#.##" on 0.5 gives ",5" and "#" on 0 gives empty
    // text. With ';', the second section is for negatives, written without a sign, and the third
    // is for values that round to zero. "E-" writes a sign only for negative exponents. Other
    // characters among the digits, as in 000-000, are copied as they are.
    const std::vector<std::tuple<QString, double, QString>> cases = {
        {"0.00", 3.14159, "3,14"},
        {"#,##0.00", 1234567.891, "1" + Sep + "234" + Sep + "567,89"},
        {"#,##0", -1234, "-1" + Sep + "234"},
        {"#.##", 0.5, ",5"},
        {"0.##", 2.5, "2,5"},
        {"0.##", 2, "2"},
        {"000", 7, "007"},
        {"0", 2.5, "3"},
        {"0", 1234567, "1234567"},
        {"#", 0, ""},
        {"000-000", 123456, "123-456"},
        {N("0 'шт.'"), 5, N("5 шт.")},
        {"0.00;(0.00)", -1.5, "(1,50)"},
        {"0.00;;zero", 0, "zero"},
        {N("0.0;-0.0;'нуль'"), 0.01, N("нуль")},
        {"0.00", -0.001, "0,00"},
        {"0.00E+00", 1234.5, "1,23E+03"},
        {"0.00E-00", 1234.5, "1,23E03"},
        {"0.00E+00", 0.000123, "1,23E-04"},
        // placeholders after the exponent have no digits left to show
        {"#E+00#", 5, "5E+00"},
        {"E+0##", 5, "E+05"},
        {"", 1.5, "1,5"},
    };
    for (const auto& [picture, v, expected] : cases)
        EXPECT_EQ(FormatFloat(picture, v), expected) << picture.toStdString() << " " << v;
}

TEST(SysUtils, IntegerConversions) {
    // Blanks around the number are allowed and $ or 0x marks hex. $FFFFFFFF wraps to -1 as a
    // 32-bit pattern, while decimal 2147483648 is out of range.
    const std::vector<std::pair<QString, int>> good = {
        {"12", 12},        {" 12 ", 12},
        {"-5", -5},        {"+7", 7},
        {"$FF", 255},      {"0x1f", 31},
        {"-$10", -16},     {"2147483647", 2147483647},
        {"$FFFFFFFF", -1}, {"-2147483648", int(-2147483647 - 1)},
    };
    for (const auto& [text, v] : good)
        EXPECT_EQ(StrToInt(text), v) << text.toStdString();

    for (const QString& text : {QString(), QString("12a"), QString("2147483648"), QString("1 2"),
                                QString("-"), QString("$"), QString("1.0")}) {
        // Every bad text raises the message with the text quoted, StrToIntDef returns the default,
        // and TryStrToInt returns false.
        EXPECT_EQ(MessageOf<EConvertError>([&] { StrToInt(text); }),
                  QString("'%1' is not a valid integer value").arg(text));
        EXPECT_EQ(StrToIntDef(text, -99), -99);
        int out = 5;
        EXPECT_FALSE(TryStrToInt(text, out));
    }

    EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(MessageOf<EConvertError>([] { StrToInt64("9223372036854775808"); }),
              "'9223372036854775808' is not a valid integer value");

    EXPECT_EQ(IntToStr(-42), "-42");
    for (int64_t v : {int64_t(0), int64_t(7), int64_t(-1), int64_t(1000000), INT64_MAX, INT64_MIN})
        EXPECT_EQ(IntToStr(v), QString::number(v));
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    // -1 shows all eight digits of its 32-bit form, even though only 2 were asked for.
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
}

TEST(SysUtils, FloatConversions) {
    // Comma and point are both accepted as the decimal mark, and a leading or trailing mark is
    // allowed. Grouped digits, inf, nan and overflowing exponents are refused.
    const std::vector<std::pair<QString, double>> good = {
        {"1,5", 1.5}, {"1.5", 1.5}, {" -2,5e3 ", -2500}, {",5", 0.5}, {"1,", 1}, {"+3E-2", 0.03},
    };
    for (const auto& [text, v] : good)
        EXPECT_DOUBLE_EQ(StrToFloat(text), v) << text.toStdString();

    for (const QString& text :
         {QString(), QString("1,5,3"), QString("abc"), QString("1e"), QString("inf"),
          QString("nan"), QString("1e999"), QString(","), QString("1 000")}) {
        EXPECT_EQ(MessageOf<EConvertError>([&] { StrToFloat(text); }),
                  QString("'%1' is not a valid floating point value").arg(text));
        EXPECT_EQ(StrToFloatDef(text, -1.0), -1.0);
    }
}

TEST(SysUtils, TrimRemovesControlCharactersAndBlanks) {
    // A tab at the start and CR, LF and a NUL character at the end are all below the blank, so
    // they go with the spaces. The inner space stays.
    const QString s = QString("\t a b \r\n") + QChar(0);
    EXPECT_EQ(Trim(s), "a b");
    EXPECT_EQ(TrimLeft(s), QString("a b \r\n") + QChar(0));
    EXPECT_EQ(TrimRight(s), "\t a b");
    EXPECT_EQ(Trim(N("\u00A0x")), N("\u00A0x")); // only characters up to the blank
}

TEST(SysUtils, CyrillicCaseFolding) {
    EXPECT_EQ(AnsiUpperCase(N("ґ і ї є абв abc ß")), N("Ґ І Ї Є АБВ ABC ß"));
    // plain ASCII: letters only, the neighbours of a-z and A-Z kept; a Cyrillic letter late
    for (const auto& [in, out] :
         std::vector<std::pair<QString, QString>>{{"", ""},
                                                  {"TAB_1", "TAB_1"},
                                                  {"kodp_2 `az{@AZ[", "KODP_2 `AZ{@AZ["},
                                                  {N("name ї"), N("NAME Ї")},
                                                  {N("NAME ї"), N("NAME Ї")}})
        EXPECT_EQ(AnsiUpperCase(in), out) << in.toStdString();
    // A null input stays null, not merely empty.
    EXPECT_TRUE(AnsiUpperCase(QString()).isNull());
    EXPECT_EQ(AnsiLowerCase(N("Ґ І Ї Є АБВ ABC")), N("ґ і ї є абв abc"));
    // UpperCase and LowerCase change only ASCII letters, so Cyrillic passes through unchanged.
    EXPECT_EQ(UpperCase(N("abc ґі")), N("ABC ґі"));
    EXPECT_EQ(LowerCase(N("ABC ҐІ")), N("abc ҐІ"));

    EXPECT_EQ(CompareText("abc", "ABC"), 0);
    // CompareText folds only ASCII, so Cyrillic case differences still count, unlike with
    // AnsiSameText below.
    EXPECT_NE(CompareText(N("ї"), N("Ї")), 0);
    EXPECT_TRUE(SameText("Edit1", "EDIT1"));
    EXPECT_FALSE(SameText(N("Ґанок"), N("ґанок")));
    // only a to z fold: the signs next to them stay themselves, and lengths must agree
    EXPECT_FALSE(SameText("`{", "@["));
    EXPECT_FALSE(SameText("Edit", "Edit1"));
    EXPECT_TRUE(SameText(QString(), ""));
    EXPECT_TRUE(AnsiSameText(N("Ґанок Їжак Єва Іван"), N("ґАНОК їЖАК єВА іВАН")));
    // CompareStr keeps case and puts 'A' before 'a'.
    EXPECT_LT(CompareStr("A", "a"), 0);
    EXPECT_EQ(CompareStr("a", "a"), 0);
}

// What a user types to choose a text: its letters in either case, an apostrophe in any form;
// nothing else is passed over (a hyphen, a space, a letter that only looks alike).
TEST(SysUtils, StartsWithTypedFoldsCaseAndTheApostropheOnly) {
    struct Case {
        const char* Text;
        const char* Typed;
        bool Starts;
    };
    // All three apostrophe forms match each other, but leaving the apostrophe out does not match.
    // Spaces and hyphens must be typed exactly. An empty typed text matches any text, while a
    // typed text longer than the text never matches.
    const Case cases[] = {
        {"Лабораторія", "лаб", true},
        {"Лабораторія", "ЛАБОРАТОРІЯ", true},
        {"Лабораторія", "Лабораторія ", false},
        {"Бухгалтерія", "Лаб", false},
        {"Інструментальний цех", "інс", true},
        {"Їдальня", "їд", true},
        {"Їдальня", "ід", false}, // і is not ї
        {"Євтушенко", "єв", true},
        {"Євтушенко", "ев", false}, // nor е є
        {"Ґудзь", "ґу", true},
        {"Ґудзь", "гу", false}, // nor г ґ
        {"Дем'яненко", "дем'я", true},
        {"Дем’яненко", "Дем'", true},  // a typographic apostrophe in the list
        {"Дем'яненко", "Демʼя", true}, // the letter apostrophe typed
        {"Дем'яненко", "Демя", false},
        {"Ремонтно-механічний цех", "ремонтно-", true},
        {"Ремонтно-механічний цех", "ремонтном", false},
        {"Цех № 2", "цех № 2", true},
        {"Цех № 2", "цех №2", false},
        {"Abc", "", true},
        {"", "а", false},
        {"Ab", "abc", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartsWithTyped(N(c.Text), N(c.Typed)), c.Starts) << c.Text << " / " << c.Typed;
}

TEST(SysUtils, AnsiCompareTextFollowsTheUkrainianAlphabet) {
    // Each word sorts before the next one.
    const QStringList ordered = {
        "1",        "9",        "apple",   "Banana",   N("école"), "fa",      "Zebra",
        N("Абрам"), N("гук"),   N("Ґава"), N("Дуб"),   N("Едем"),  N("Єва"),  N("Жук"),
        N("иван"),  N("Ірина"), N("Їжак"), N("Йосип"), N("Юрій"),  N("Яків"),
    };
    for (int i = 0; i + 1 < ordered.size(); ++i) {
        EXPECT_LT(AnsiCompareText(ordered[i], ordered[i + 1]), 0)
            << ordered[i].toStdString() << " < " << ordered[i + 1].toStdString();
        // Checked both ways, so the order is antisymmetric.
        EXPECT_GT(AnsiCompareText(ordered[i + 1], ordered[i]), 0);
    }
    EXPECT_EQ(AnsiCompareText(N("ЇЖАК"), N("їжак")), 0);
    // Case decides only between otherwise equal words, lower case first.
    EXPECT_LT(AnsiCompareStr(N("ї"), N("Ї")), 0);
    // Here the letters differ in length, so the shorter prefix comes first even though its capital
    // alone would sort after.
    EXPECT_LT(AnsiCompareStr(N("Їжак"), N("їжака")), 0);
    // Hyphens and apostrophes do not take part in the letter order.
    EXPECT_GT(AnsiCompareText(N("Петренко-Іваненко"), N("Петренков")), 0);
    // Without the apostrophe, я is compared with т, and я is later.
    EXPECT_GT(AnsiCompareText(N("Мар'яна"), N("Марта")), 0);
    // Leaving the marks out of the letter order does not make the two words equal.
    EXPECT_NE(AnsiCompareText("co-op", "coop"), 0);
}

TEST(SysUtils, PosCopyDeleteInsert) {
    // Positions count from 1, and 0 means not found; an empty pattern is never found.
    EXPECT_EQ(Pos("", "abc"), 0);
    EXPECT_EQ(Pos("c", "abc"), 3);
    EXPECT_EQ(Pos("bc", "abcbc"), 2);
    EXPECT_EQ(Pos("x", "abc"), 0);

    // An index below 1 is taken as 1 and the count is cut at the end. An index past the end, or a
    // count of zero or less, gives empty text.
    const std::vector<std::tuple<int, int, QString>> copies = {
        {2, 3, "bcd"}, {0, 2, "ab"}, {-5, 2, "ab"}, {5, 100, "ef"},
        {6, 1, "f"},   {7, 1, ""},   {3, 0, ""},    {3, -1, ""},
    };
    for (const auto& [index, count, expected] : copies)
        EXPECT_EQ(Copy("abcdef", index, count), expected) << index << "," << count;

    // Unlike Copy, an index below 1 deletes nothing, and so does an index past the end.
    const std::vector<std::tuple<int, int, QString>> deletes = {
        {2, 3, "aef"},    {0, 2, "abcdef"}, {7, 1, "abcdef"},
        {5, 100, "abcd"}, {6, 1, "abcde"},  {1, 0, "abcdef"},
    };
    for (const auto& [index, count, expected] : deletes) {
        QString s = "abcdef";
        Delete(s, index, count);
        EXPECT_EQ(s, expected) << index << "," << count;
    }

    // An index of 1 or less inserts at the start; one past the length or more appends.
    const std::vector<std::pair<int, QString>> inserts = {
        {1, "XYabc"}, {2, "aXYbc"}, {4, "abcXY"}, {99, "abcXY"}, {0, "XYabc"},
    };
    for (const auto& [index, expected] : inserts) {
        QString s = "abc";
        Insert("XY", s, index);
        EXPECT_EQ(s, expected) << index;
    }
}

TEST(SysUtils, StringReplaceAndQuotes) {
    // Without rfReplaceAll only the first match goes, and without rfIgnoreCase 'A' does not match
    // 'a'.
    EXPECT_EQ(StringReplace("aAbA", "a", "x", {}), "xAbA");
    EXPECT_EQ(StringReplace("aAbA", "a", "x", {rfReplaceAll}), "xAbA");
    EXPECT_EQ(StringReplace("aAba", "a", "x", {rfReplaceAll}), "xAbx");
    EXPECT_EQ(StringReplace("aAbA", "a", "x", {rfReplaceAll, rfIgnoreCase}), "xxbx");
    // Ignoring case covers Cyrillic letters as well.
    EXPECT_EQ(StringReplace(N("Їжак і їжак"), N("їжак"), N("кіт"), {rfReplaceAll, rfIgnoreCase}),
              N("кіт і кіт"));
    // An empty pattern changes nothing.
    EXPECT_EQ(StringReplace("abc", "", "x", {rfReplaceAll}), "abc");
    EXPECT_EQ(StringOfChar(u'-', 3), "---");
    // A negative count gives empty text.
    EXPECT_EQ(StringOfChar(u'-', -1), "");

    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
    EXPECT_EQ(AnsiQuotedStr("a\"b", u'"'), "\"a\"\"b\"");
    EXPECT_EQ(AnsiQuotedStr("", u'"'), "\"\"");
    // The text is dequoted only if it starts with the quote and the matching close ends it: "'abc"
    // has no close, and "'a'b" has text after it. A doubled quote inside becomes a single one.
    const std::vector<std::tuple<QString, QChar, QString>> dequote = {
        {"'it''s'", u'\'', "it's"},
        {"abc", u'\'', "abc"},
        {"'abc", u'\'', "'abc"},
        {"''", u'\'', ""},
        {"'a'b", u'\'', "'a'b"},
        {"\"x\"", u'"', "x"},
        {"", u'"', ""},
    };
    for (const auto& [text, quote, expected] : dequote)
        EXPECT_EQ(AnsiDequotedStr(text, quote), expected) << text.toStdString();
}

TEST(SysUtils, FileNameHelpersAcceptBothSeparators) {
    struct Case {
        QString name, path, dir, file, ext;
    };
    const std::vector<Case> cases = {
        {"C:\\Data\\kadr.gdb", "C:\\Data\\", "C:\\Data", "kadr.gdb", ".gdb"},
        {"/home/u/report.frf", "/home/u/", "/home/u", "report.frf", ".frf"},
        {"dir\\sub/file.tar.gz", "dir\\sub/", "dir\\sub", "file.tar.gz", ".gz"},
        {"noext", "", "", "noext", ""},
        {"/x.d/file", "/x.d/", "/x.d", "file", ""},
        {"/file.txt", "/", "/", "file.txt", ".txt"},
        {"C:\\file.txt", "C:\\", "C:\\", "file.txt", ".txt"},
        {"C:file.txt", "C:", "C:", "file.txt", ".txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name.toStdString();
        EXPECT_EQ(ExtractFileDir(c.name), c.dir) << c.name.toStdString();
        EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name.toStdString();
        EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name.toStdString();
    }
    // Only the last name is searched for a dot, so a dotted directory gets no change there and a
    // name without a dot gains the extension.
    EXPECT_EQ(ChangeFileExt("a/b.c/d.txt", ".gbk"), "a/b.c/d.gbk");
    EXPECT_EQ(ChangeFileExt("C:\\db.x\\kadr", ".gbk"), "C:\\db.x\\kadr.gbk");
    // An empty extension removes the old one.
    EXPECT_EQ(ChangeFileExt("x.dbf", ""), "x");

    EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp"), "/tmp/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp/"), "/tmp/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\tmp"), "C:\\tmp\\");
    EXPECT_EQ(IncludeTrailingPathDelimiter(""), ""); // a relative name stays relative
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp/"), "/tmp");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("C:\\x\\"), "C:\\x");
    // A bare root keeps its delimiter.
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
}

TEST(SysUtils, FileOperations) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString dir = tmp.path();
    const QString winDir = QString(dir).replace(u'/', u'\\');
    {
        QFile f(dir + "/a.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    EXPECT_TRUE(FileExists(dir + "/a.txt"));
    // Names written with backslashes are found too.
    EXPECT_TRUE(FileExists(winDir + "\\a.txt"));
    // A directory is not a file for FileExists, nor is a file a directory for DirectoryExists.
    EXPECT_FALSE(FileExists(dir));
    EXPECT_FALSE(FileExists(""));
    EXPECT_TRUE(DirectoryExists(winDir));
    EXPECT_FALSE(DirectoryExists(dir + "/a.txt"));

    EXPECT_TRUE(RenameFile(winDir + "\\a.txt", dir + "/b.txt"));
    EXPECT_FALSE(FileExists(dir + "/a.txt"));
    {
        QFile f(dir + "/c.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(RenameFile(dir + "/b.txt", dir + "/c.txt")); // never overwrites
    // The refused rename leaves the source in place.
    EXPECT_TRUE(FileExists(dir + "/b.txt"));
    EXPECT_TRUE(DeleteFile(dir + "/b.txt"));
    // Deleting a file that is already gone returns false.
    EXPECT_FALSE(DeleteFile(dir + "/b.txt"));
    EXPECT_FALSE(DeleteFile(dir)); // not a file

    // The trailing '/' lets file names be appended directly.
    EXPECT_TRUE(ProgramDirectory().endsWith(u'/'));
    EXPECT_TRUE(DirectoryExists(ProgramDirectory()));
}

TEST(SysUtils, SystemDirectoryFollowsTheEnvironment) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    EnvGuard g1("KADRION_CONFIG_DIR");
    EnvGuard g2("XDG_CONFIG_HOME");
    EnvGuard g3("HOME");
    // HOME points into the temporary folder, so the last fallback never touches the real home.
    qputenv("HOME", (tmp.path() + "/home").toUtf8());

    qputenv("KADRION_CONFIG_DIR", (tmp.path() + "/own/").toUtf8());
    // KADRION_CONFIG_DIR is used as given, minus its trailing slash, and the folder is created.
    EXPECT_EQ(SystemDirectory(), tmp.path() + "/own");
    EXPECT_TRUE(QDir(tmp.path() + "/own").exists());

    qunsetenv("KADRION_CONFIG_DIR");
    qputenv("XDG_CONFIG_HOME", tmp.path().toUtf8());
    // With KADRION_CONFIG_DIR unset, XDG_CONFIG_HOME gets /kadrion appended.
    EXPECT_EQ(SystemDirectory(), tmp.path() + "/kadrion");
    EXPECT_TRUE(QDir(tmp.path() + "/kadrion").exists());

    qputenv("XDG_CONFIG_HOME", "relative/path"); // not absolute: ignored
    // A relative XDG_CONFIG_HOME gives way to HOME plus /.config/kadrion.
    EXPECT_EQ(SystemDirectory(), tmp.path() + "/home/.config/kadrion");
}
