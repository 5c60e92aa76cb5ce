// "Таблиця 1": the staff by line of work and category, each row with its women, education and
// age bands.
#include "StatKit.h"

using namespace statkit;

// Builds Table 1 of the staff statistics. It starts with a bold row for the whole staff, then
// gives each line of work a bold row of its whole staff, followed by the rows that CategoryRows
// makes from its five category numbers. Each number in the line table starts a run of ten values,
// shown under the ten heads of TenHeads. The birth-date note and the signature go at offsets from
// the y where Table ends, so they move with the table's height.
KADRION_TEMPLATE(har_tab1) {
    static const struct {
        const char* Name;
        int Whole;
        int Categories[5];
    } lines[] = {{"Технічна експлуатація", 61, {71, 81, 11, 21, 91}},
                 {"Фінанси, економіка", 101, {111, 121, 31, 41, 0}},
                 {"Маркетинг та продаж послуг", 341, {351, 361, 371, 381, 391}},
                 {"Планування та будівництво", 131, {141, 151, 51, 271, 161}},
                 {"Кадрові питання", 171, {181, 191, 281, 291, 0}},
                 {"Правові питання", 201, {211, 221, 301, 311, 0}},
                 {"Інші напрями діяльності", 231, {241, 251, 321, 331, 261}}};
    // The first row's run starts at 1, before any line of work.
    std::vector<TRow> rows{{QStringLiteral("Усього працівників"), Run(1, 10), true}};
    for (const auto& l : lines) {
        rows.push_back({QString::fromUtf8(l.Name), Run(l.Whole, 10), true});
        for (const TRow& r : CategoryRows(l.Categories, 10))
            rows.push_back(r);
    }
    TTable tb;
    tb.LabelTitle = QStringLiteral("Напрям діяльності, категорія персоналу");
    tb.Heads = TenHeads();
    // Seven lines of work, each with its category rows, need a lower row than the 6.6 of Table 3.
    tb.RowHeight = 4.8;
    double y = Heading(T, QStringLiteral("Кількісний та якісний склад працівників\nТаблиця 1"),
                       QStringLiteral("станом на [NDate]"));
    y = Table(T, y, tb, rows);
    NoBirthDateNote(T, y + 1, {1});
    T.Signature(y + 8);
}
