// The travel certificate of the employee chosen in the business-trip dialog (the current
// record of IBQuery), signed by the head with the position the settings give.
#include "FormRows.h"

KADRION_TEMPLATE(comand) {
    const double w = T.Width();
    // the full name of the organisation takes as many lines as it needs
    T.TextBand(btReportTitle, 0, w, 6, QStringLiteral("[FullOrg]"), TStyle().Bold().Center());
    TfrBandView* title = T.Child(12);
    // a number as typed, "№" put before it only when the clerk did not type it
    T.Text(0, 3, w, 8, "ПОСВІДЧЕННЯ ПРО ВІДРЯДЖЕННЯ" + Clause(Marked("NomUd", "№"), " "),
           TStyle().Pt(14).Bold().Center());
    TFormRows rows(T, title);
    rows.Field("Видане", CardField("FAMILY") + " " + CardField("NAME") + " " + CardField("PATR"),
               45);
    rows.Field("Посада", CardField("L_PROF"), 45);
    rows.Field("Відряджений(а) до", "[Punkt]", 45);
    rows.Field("Мета відрядження", "[Meta]", 45);
    rows.Field("Строк відрядження",
               Clause("COUNTED(Term, 'день,дні,днів')", "") +
                   "[IF((LENGTH(Term) > 0) and (LENGTH(" + DateText("DatZ") + ") > 0), ', ', '')]" +
                   Clause(DateText("DatZ"), "з ") + Clause(DateText("DatPo"), " по "),
               45);
    rows.Field("Підстава",
               "розпорядження" + Clause(Marked("NomRoz", "№"), " ") +
                   Clause(DateText("DatUd"), " від "),
               45);
    rows.Field("Вибув з", "[Vib]", 45);
    rows.Paragraph("[Org]", TStyle().Italic(), 6);
    rows.Signature("[Pos]", "[Boss]", 10);
}
