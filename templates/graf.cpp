// "Графік відпусток": the employees still employed with their leave dates, by subdivision
// (employees without one in the directory last), each leave a row. A subdivision's heading
// starts a new page when its first rows would not fit under it, and is repeated with
// "(продовження)" on the page where its rows go on.
#include "LeaveSchedule.h"
#include "Table.h"

KADRION_TEMPLATE(graf) {
    const double w = T.Width();
    LeaveScheduleHead(T, "ГРАФІК ВІДПУСТОК");
    // the rows of the subdivision printed so far: none at its heading's first showing
    T.CurrentBand()->Script.Add(QStringLiteral("GrafRows := 0; GrafCont := ''"));
    // the columns: number, name, personnel number, position, start of the leave, note
    const std::vector<double> x{0, 10, 70, 86, 140, 162, w};
    HeaderBand(T, 10);
    TableRow(T, x, 0, 10,
             {"№ з/п", "Прізвище, ім'я, по батькові", "Таб. №", "Посада", "Початок відпустки",
              "Примітка"},
             {TableHead()});
    const double heading = 7, row = 6;
    TfrBandView* group = T.Band(btGroupHeader, heading, "[Select.\"KODP_2\"]");
    group->Flags |= flBandRepeatHeader;
    group->Script.Add(
        QStringLiteral("if FREESPACE < %1 then NewPage;").arg(TemplateUnits(heading + 2 * row)));
    group->Script.Add(
        QStringLiteral("if GrafRows > 0 then GrafCont := ' (продовження)' else GrafCont := ''"));
    TableRow(T, {0, w}, 0, heading,
             {"[IF(Select.\"NAIPODR\"='', 'Підрозділ не вказано', Select.\"NAIPODR\")][GrafCont]"},
             {TableText().Bold().Pt(9)});
    TfrBandView* rows = RowsBand(T, row, QStringLiteral("frDBDataSet1"));
    rows->Script.Add(QStringLiteral("GrafRows := GrafRows + 1;"));
    KeepEndWithLastRow(rows);
    const TStyle left = TableText(), centre = TableText(frtaCenter);
    TableRow(T, x, 0, row,
             {"[LINE#]", "[Select.\"FAMILY\"] [Select.\"NAME\"] [Select.\"PATR\"]",
              "[Select.\"TAB\"]", "[Select.\"NAMPROF\"]", "[Select.\"OTPDATE\"]",
              "[Select.\"OTPSTR\"]"},
             {centre, left, centre, left, centre, left});
    T.Band(btGroupFooter, 0)->Script.Add(QStringLiteral("GrafRows := 0"));
    T.Band(btMasterFooter, 1);
    TableClose(T, 0, w);
    LeaveScheduleFoot(T);
}
