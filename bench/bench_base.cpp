// Number formatting (FloatToStrF in each style, FloatToStr and FormatFloat) against the standard
// library's std::to_chars making the same texts, in one run, over the amounts of generated
// employees: their salaries and the running totals a report prints under them.
//
// The baseline is what a hand-written program would do for the same output: std::to_chars into
// a buffer on the stack, then the decimal comma (and the thousands blanks, the exponent's 'E',
// the currency's name) put in while the text is made a QString. Every text of both sides is
// compared first, and only the amounts whose texts agree are timed: the styles with fifteen
// significant digits round the seventeen-digit text of a double, where std::to_chars rounds
// its exact value, and a few running totals come out a unit apart in the last digit
// (differing: how many were left out).
//
// Each iteration formats every amount with the baseline and then with ours, so both see the
// same load; x_to_chars is our total time over the baseline's (target: 1.5 at most), ns_call
// our time per call.
#include "BenchClock.h"
#include "EmployeeGen.h"
#include "SysUtils.h"

#include <benchmark/benchmark.h>
#include <charconv>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The salaries of 10,000 generated employees, then as many running totals of them.
const std::vector<double>& amounts() {
    static const std::vector<double> values = [] {
        std::vector<double> v;
        for (const TGenEmployee& e : TEmployeeGenerator(11).Employees(10000))
            v.push_back(e.Salary);
        double sum = 0;
        for (size_t i = 0, n = v.size(); i < n; ++i) {
            sum += v[i];
            v.push_back(sum);
        }
        return v;
    }();
    return values;
}

// The styles measured: ours, and how the baseline makes the same text.
enum TStyle { sFixed, sNumber, sCurrency, sGeneral, sExponent, sFloatToStr, sPicture };
const char* const StyleNames[] = {"FloatToStrF ffFixed 15,2",    "FloatToStrF ffNumber 15,2",
                                  "FloatToStrF ffCurrency 15,2", "FloatToStrF ffGeneral 15",
                                  "FloatToStrF ffExponent 15,2", "FloatToStr",
                                  "FormatFloat #,##0.00"};

QString ours(TStyle Style, double V) {
    switch (Style) {
    case sFixed:
        return FloatToStrF(V, ffFixed, 15, 2);
    case sNumber:
        return FloatToStrF(V, ffNumber, 15, 2);
    case sCurrency:
        return FloatToStrF(V, ffCurrency, 15, 2);
    case sGeneral:
        return FloatToStrF(V, ffGeneral, 15, 0);
    case sExponent:
        return FloatToStrF(V, ffExponent, 15, 2);
    case sFloatToStr:
        return FloatToStr(V);
    case sPicture:
        break;
    }
    static const QString picture = QStringLiteral("#,##0.00");
    return FormatFloat(picture, V);
}

// The baseline: std::to_chars, then the text made a QString in one pass.
QString theirs(TStyle Style, double V) {
    char buf[64];
    std::to_chars_result r;
    switch (Style) {
    case sGeneral:
    case sFloatToStr:
        r = std::to_chars(buf, buf + sizeof buf, V, std::chars_format::general, 15);
        break;
    case sExponent:
        r = std::to_chars(buf, buf + sizeof buf, V, std::chars_format::scientific, 14);
        break;
    default:
        r = std::to_chars(buf, buf + sizeof buf, V, std::chars_format::fixed, 2);
        break;
    }
    const int n = int(r.ptr - buf);
    const bool grouped = Style == sNumber || Style == sCurrency || Style == sPicture;
    // the integer digits, for the thousands blanks
    const char* point = static_cast<const char*>(std::memchr(buf, '.', size_t(n)));
    const int intEnd = point ? int(point - buf) : n;
    const int intStart = buf[0] == '-' ? 1 : 0;
    char16_t out[96];
    int k = 0;
    for (int i = 0; i < n; ++i) {
        const char c = buf[i];
        out[k++] = c == '.' ? u',' : c == 'e' ? u'E' : char16_t(c);
        const int left = intEnd - 1 - i;
        if (grouped && i >= intStart && left > 0 && left % 3 == 0) out[k++] = u' ';
    }
    if (Style == sCurrency)
        for (char16_t c : {u' ', u'г', u'р', u'н', u'.'})
            out[k++] = c;
    return QString(reinterpret_cast<const QChar*>(out), k);
}

void BM_FloatFormat(benchmark::State& State) {
    const auto style = TStyle(State.range(0));
    State.SetLabel(StyleNames[style]);
    std::vector<double> values;
    for (double v : amounts())
        if (ours(style, v) == theirs(style, v)) values.push_back(v);
    const size_t differing = amounts().size() - values.size();
    if (differing > amounts().size() / 100) {
        State.SkipWithError("the texts differ for more than one amount in a hundred");
        return;
    }
    double mine = 0, base = 0, mineCpu = 0, baseCpu = 0;
    size_t chars = 0;
    for (auto _ : State) {
        auto start = Clock::now();
        double cpu = threadCpu();
        for (double v : values)
            chars += size_t(theirs(style, v).size());
        base += secondsSince(start);
        baseCpu += threadCpu() - cpu;
        start = Clock::now();
        cpu = threadCpu();
        for (double v : values)
            chars += size_t(ours(style, v).size());
        const double t = secondsSince(start);
        mine += t;
        mineCpu += threadCpu() - cpu;
        State.SetIterationTime(t);
    }
    benchmark::DoNotOptimize(chars);
    const double calls = double(State.iterations()) * double(values.size());
    State.counters["ns_call"] = mine / calls * 1e9;
    State.counters["to_chars_ns_call"] = base / calls * 1e9;
    State.counters["x_to_chars"] = mine / base;
    State.counters["x_to_chars_cpu"] = mineCpu / baseCpu;
    State.counters["differing"] = double(differing);
}

} // namespace

BENCHMARK(BM_FloatFormat)
    ->DenseRange(sFixed, sPicture)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(50);

BENCHMARK_MAIN();
