// The order that sends the employees of the dialog's list on a business trip, signed by the
// head with the position the settings give. A part whose value is empty is left out with its
// words.
#include "FormRows.h"

KADRION_TEMPLATE(rozp) {
    const double w = T.Width();
    // the full name of the organisation takes as many lines as it needs
    T.TextBand(btReportTitle, 0, w, 6, QStringLiteral("[FullOrg]"), TStyle().Bold().Center());
    TfrBandView* title = T.Child(22);
    T.Text(0, 3, w, 8, "РОЗПОРЯДЖЕННЯ" + Clause(Marked("NomRoz", "№"), " "),
           TStyle().Pt(14).Bold().Center());
    T.Text(0, 12, w, 6, Clause(DateText("DatUd"), "від "), TStyle().Center());
    T.Text(0, 18, w, 6, QStringLiteral("Про відрядження"), TStyle().Bold().Italic());
    TFormRows rows(T, title);
    // the city as typed, "м." put before it only when the clerk did not type it
    const QString place =
        QStringLiteral("[Cntry][IF(LENGTH(City) > 0, IF(LENGTH(Cntry) > 0, ', ', '') + %1, '')]"
                       "[IF(LENGTH(Ent) > 0, IF(LENGTH(Cntry) + LENGTH(City) > 0, ', ', '') + "
                       "Ent, '')]")
            .arg(Marked("City", "м."));
    rows.Paragraph("Відрядити [Stroka]" + Clause("COUNTED(Term, 'день,дні,днів')", " строком на ") +
                       Clause(DateText("DatZ"), " з ") + Clause(DateText("DatPo"), " по ") +
                       Clause("Meta", " з метою: ") + "[" + Stop("Meta", ".") + "]",
                   TStyle().Pt(12), 4);
    // the place, the travel and the head's signature close the order on one page: when the
    // rest of the page under a long list does not hold them, they start the next one together
    rows.Paragraph("[IF(LENGTH(Cntry) + LENGTH(City) + LENGTH(Ent) > 0, 'Місце відрядження: ', "
                   "'')]" +
                   place + "[IF(LENGTH(Cntry) + LENGTH(City) + LENGTH(Ent) > 0, " +
                   Stop("Cntry + City + Ent", ".") + ", '')]")
        ->Flags |= flBandKeepChild;
    rows.Paragraph(Clause("Dozv", "Проїзд дозволяється: ", "."));
    rows.Signature("[Pos]", "[Boss]", 14);
}
