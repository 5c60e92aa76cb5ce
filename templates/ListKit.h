// The parts the list templates share: the organisation's heading with a title, a ruled list
// over the report's master dataset (the column titles at the top of every page it takes, then
// one row per record) and the head's signature, which stays with the last row.
#pragma once

#include "Table.h"

#include <vector>

namespace listkit {

struct TColumn {
    const char* Title;
    double Width;     // mm
    const char* Expr; // the cell's text
    int Align = frtaLeft;
    const char* Total = nullptr; // the cell's text in a row of totals; none: empty
};

// The organisation (in as many lines as its name takes) and the title (several lines),
// centred.
inline void Heading(TTemplate& T, const QString& Org, const QString& Title) {
    T.TextBand(btReportTitle, 0, T.Width(), 6, Org, TStyle().Bold().Center());
    T.Child(20);
    T.Text(0, 2, T.Width(), 16, Title, TStyle().Pt(12).Bold().Center());
}

// The titles of the columns, repeated on every page of the list: over the list's rows, or, for
// a list whose rows stand under headings of their groups, at the top of every page (above the
// groups' headings).
inline void TitleRow(TTemplate& T, const std::vector<TColumn>& Columns, bool AboveGroups = false) {
    if (AboveGroups)
        HeaderBand(T, 10);
    else
        TitlesBand(T, 10, ListRowMax);
    double x = 0;
    for (const TColumn& c : Columns) {
        T.Cell(x, 0, c.Width, 10, QString::fromUtf8(c.Title),
               TStyle().Sans().Pt(8).Bold().Center().Middle().Ruled());
        x += c.Width;
    }
}

// A master data band over frDBDataSet1 with one ruled cell per column; the list's end (EndMm
// high) stays with its last row. Returns the band. With AfterMm every row keeps that much room
// below it (KeepEndWithLastRow).
inline TfrBandView* DataRows(TTemplate& T, const std::vector<TColumn>& Columns,
                             double EndMm = ListEndMax, double AfterMm = 0) {
    TfrBandView* band = T.Band(btMasterData, 6, QStringLiteral("frDBDataSet1"));
    band->Flags |= flStretched;
    KeepEndWithLastRow(band, ListRowMax, EndMm, AfterMm);
    double x = 0;
    for (const TColumn& c : Columns) {
        TStyle s = TStyle().Sans().Pt(8).Middle().Ruled().Stretched();
        s.Align = (s.Align & ~3) | c.Align;
        T.Cell(x, 0, c.Width, 6, QString::fromUtf8(c.Expr), s);
        x += c.Width;
    }
    return band;
}

// A ruled row of totals in the current band, Y mm from its top: Label across the columns
// before the first that has a total, then each column's total (bold, as the column aligns).
inline void TotalsRow(TTemplate& T, const std::vector<TColumn>& Columns, double Y,
                      const QString& Label) {
    const TStyle bold = TStyle().Sans().Pt(8).Bold().Middle().Ruled();
    size_t i = 0;
    double x = 0;
    while (i < Columns.size() && !Columns[i].Total)
        x += Columns[i++].Width;
    T.Cell(0, Y, x, 6, Label, TStyle(bold).Right());
    for (; i < Columns.size(); ++i) {
        TStyle s = bold;
        s.Align = (s.Align & ~3) | Columns[i].Align;
        const char* total = Columns[i].Total;
        T.Cell(x, Y, Columns[i].Width, 6, total ? QString::fromUtf8(total) : QString(), s)->Flags |=
            flHideZeros;
        x += Columns[i].Width;
    }
}

// The head's signature under the list.
inline void ListFoot(TTemplate& T) {
    T.Band(btReportSummary, 30);
    T.Signature(10);
}

// The columns of a list of sick-leave sheets, with the totals of the number of sheets, their
// days and their sums (the sums align right, as every amount of the documents does); the kind
// of illness only when the list is not grouped by it. A sheet without its days or its sum
// prints those cells empty, as the window shows them (the engine reads an empty number as 0).
inline std::vector<TColumn> SheetColumns(bool Kind) {
    std::vector<TColumn> c = {
        {"№ листа", 22, "[Select.\"HEL_NUM\"]", frtaCenter},
        {"Прізвище, ім'я, по батькові", Kind ? 50.0 : 80.0,
         "[Select.\"HEL_F\"] [Select.\"HEL_N\"] [Select.\"HEL_P\"]"},
        {"Вид захворювання", 30, "[Select.\"HEL_VID\"]"},
        {"Початок", 18, "[Select.\"HEL_BEG\"]", frtaCenter},
        {"Закінчення", 18, "[Select.\"HEL_END\"]", frtaCenter},
        {"Днів", 10, "[IF(Select.\"HEL_DAYS\" = 0, '', Select.\"HEL_DAYS\")]", frtaCenter,
         "[SUM([Select.\"HEL_DAYS\"])]"},
        {"Сума, грн", 17, "[IF(Select.\"HEL_SUM\" = 0, '', MONEY(Select.\"HEL_SUM\"))]", frtaRight,
         "[MONEY(SUM([Select.\"HEL_SUM\"]))]"},
        {"Місяць", 15, "[FormatDateTime('mm.yyyy', Select.\"HEL_MES\")]", frtaCenter}};
    if (!Kind) c.erase(c.begin() + 2);
    return c;
}

// The label of a row of totals: the words and the number of sheets the data band Rows
// printed since the footer's last showing.
inline QString SheetCount(const QString& Words, const QString& Rows) {
    return Words + QStringLiteral(" [COUNTED(COUNT(%1), 'лист,листи,листів')]").arg(Rows);
}

// The list of sick-leave sheets of a period: heading, titles, rows, the totals of the period
// (sheets, days, sums) and the signature.
inline void SheetList(TTemplate& T, const QString& Title) {
    const std::vector<TColumn> columns = SheetColumns(true);
    Heading(T, QStringLiteral("[Org]"), Title);
    TitleRow(T, columns);
    TfrBandView* rows = DataRows(T, columns);
    T.Band(btMasterFooter, 8);
    TotalsRow(T, columns, 0, SheetCount(QStringLiteral("Всього:"), rows->Name));
    ListFoot(T);
}

} // namespace listkit
