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
};

// The organisation (in as many lines as its name takes) and the title (several lines),
// centred.
inline void Heading(TTemplate& T, const QString& Org, const QString& Title) {
    T.TextBand(btReportTitle, 0, T.Width(), 6, Org, TStyle().Bold().Center());
    T.Child(20);
    T.Text(0, 2, T.Width(), 16, Title, TStyle().Pt(12).Bold().Center());
}

// The titles of the columns, repeated on every page of the list.
inline void TitleRow(TTemplate& T, const std::vector<TColumn>& Columns) {
    TitlesBand(T, 10, ListRowMax);
    double x = 0;
    for (const TColumn& c : Columns) {
        T.Cell(x, 0, c.Width, 10, QString::fromUtf8(c.Title),
               TStyle().Sans().Pt(8).Bold().Center().Middle().Ruled());
        x += c.Width;
    }
}

// A master data band over frDBDataSet1 with one ruled cell per column; the list's end stays
// with its last row.
inline void DataRows(TTemplate& T, const std::vector<TColumn>& Columns) {
    TfrBandView* band = T.Band(btMasterData, 6, QStringLiteral("frDBDataSet1"));
    band->Flags |= flStretched;
    KeepEndWithLastRow(band);
    double x = 0;
    for (const TColumn& c : Columns) {
        TStyle s = TStyle().Sans().Pt(8).Middle().Ruled().Stretched();
        s.Align = (s.Align & ~3) | c.Align;
        T.Cell(x, 0, c.Width, 6, QString::fromUtf8(c.Expr), s);
        x += c.Width;
    }
}

// The head's signature under the list.
inline void ListFoot(TTemplate& T) {
    T.Band(btReportSummary, 30);
    T.Signature(10);
}

// The list of sick-leave sheets of a period: heading, titles, rows, and the signature. The
// sums align right, as every amount of the documents does.
inline void SheetList(TTemplate& T, const QString& Title) {
    const std::vector<TColumn> columns = {
        {"№ листа", 22, "[Select.\"HEL_NUM\"]", frtaCenter},
        {"Прізвище, ім'я, по батькові", 50,
         "[Select.\"HEL_F\"] [Select.\"HEL_N\"] [Select.\"HEL_P\"]"},
        {"Вид захворювання", 30, "[Select.\"HEL_VID\"]"},
        {"Початок", 18, "[Select.\"HEL_BEG\"]", frtaCenter},
        {"Закінчення", 18, "[Select.\"HEL_END\"]", frtaCenter},
        {"Днів", 10, "[Select.\"HEL_DAYS\"]", frtaCenter},
        {"Сума, грн", 17, "[MONEY(Select.\"HEL_SUM\")]", frtaRight},
        {"Місяць", 15, "[FormatDateTime('mm.yyyy', Select.\"HEL_MES\")]", frtaCenter}};
    Heading(T, QStringLiteral("[Org]"), Title);
    TitleRow(T, columns);
    DataRows(T, columns);
    ListFoot(T);
}

} // namespace listkit
