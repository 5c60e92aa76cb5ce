// "Вік та стаж працівників": every employee working on the date with the age, the continuous
// service and the long service on it.
#include "DatedReport.h"
#include "DatedReports.h"

// Lists every employee working on the date, in the landscape layout, using the QStaj query that
// StajSql builds. Each row shows the birth date, the age and the two kinds of service as text.
// Column titles and row cells share one set of column edges, and ListEnd closes the table under
// the last row of data.
KADRION_TEMPLATE(staj) {
    T.Landscape();
    const double w = T.Width();
    DatedQuery(T, QStringLiteral("QStaj"), StajSql());
    DatedHead(T, "ВІК ТА СТАЖ ПРАЦІВНИКІВ");
    // Ten edges make the nine columns. The last edge is the page width, so the long-service column
    // takes whatever space remains after 242.
    const std::vector<double> x{0, 10, 72, 86, 136, 186, 207, 217, 242, w};
    TitlesBand(T, 10, ListRowMax);
    TableRow(T, x, 0, 10,
             {"№ з/п", "Прізвище, ім'я, по батькові", "Таб. №", "Посада", "Підрозділ",
              "Дата народження", "Вік", "Безперервний стаж", "Вислуга"},
             {TableHead()});
    TfrBandView* rows = RowsBand(T, 6, QStringLiteral("_QStaj"));
    KeepEndWithLastRow(rows);
    const TStyle left = TableText(), centre = TableText(frtaCenter);
    TableRow(T, x, 0, 6,
             {"[LINE#]", "[QStaj.\"FAMILY\"] [QStaj.\"NAME\"] [QStaj.\"PATR\"]", "[QStaj.\"TAB\"]",
              "[QStaj.\"NAMPROF\"]", "[QStaj.\"NAIPODR\"]", "[QStaj.\"BDATE\"]", "[QStaj.\"AGE\"]",
              "[QStaj.\"STAJ_TXT\"]", "[QStaj.\"VISL_TXT\"]"},
             {centre, left, centre, left, left, centre, centre, centre, centre});
    ListEnd(T, rows, w);
    DatedFoot(T);
}
