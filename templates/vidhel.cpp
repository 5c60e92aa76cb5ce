// The sick-leave sheets of a period by kind of illness (the statement orders them by kind):
// each kind under its heading, with its subtotal (sheets, days, sums), and the totals of the
// period at the end. A kind's heading starts a new page when its first row and subtotal would
// not fit under it, and is repeated with "(продовження)" on the page where its rows go on; a
// row leaves room for the subtotal below it, so that no subtotal stands alone on a page.
#include "ListKit.h"

KADRION_TEMPLATE(vidhel) {
    using namespace listkit;
    const double w = T.Width();
    const std::vector<TColumn> columns = SheetColumns(false);
    Heading(T, QStringLiteral("[Org]"),
            QStringLiteral("Лікарняні листи за видами захворювань\nза період з [z] по [do]"));
    // the rows of the kind printed so far: none at its heading's first showing
    T.CurrentBand()->Script.Add(QStringLiteral("VidRows := 0; VidCont := ''"));
    TitleRow(T, columns, true);
    const double heading = 7, subtotal = 6;
    TfrBandView* group = T.Band(btGroupHeader, heading, QStringLiteral("[Select.\"HEL_VID\"]"));
    group->Flags |= flBandRepeatHeader;
    group->Script.Add(QStringLiteral("if FREESPACE < %1 then NewPage;")
                          .arg(TemplateUnits(heading + ListRowMax + subtotal)));
    group->Script.Add(
        QStringLiteral("if VidRows > 0 then VidCont := ' (продовження)' else VidCont := ''"));
    T.Cell(0, 0, w, heading,
           QStringLiteral("[IF(LENGTH(TRIM(Select.\"HEL_VID\")) = 0, 'Вид не вказано', "
                          "Select.\"HEL_VID\")][VidCont]"),
           TStyle().Sans().Pt(9).Bold().Middle().Ruled());
    // the end of the list: the last subtotal, the totals and the signature
    TfrBandView* rows = DataRows(T, columns, ListEndMax + subtotal, subtotal);
    rows->Script.Add(QStringLiteral("VidRows := VidRows + 1;"));
    T.Band(btGroupFooter, subtotal)->Script.Add(QStringLiteral("VidRows := 0"));
    TotalsRow(T, columns, 0, SheetCount(QStringLiteral("Разом за видом:"), rows->Name));
    T.Band(btMasterFooter, 8);
    TotalsRow(T, columns, 2, SheetCount(QStringLiteral("Всього:"), rows->Name));
    ListFoot(T);
}
