// "Про припинення труд. договору": the dismissal order of the current employee.
#include "Order.h"

KADRION_TEMPLATE(uvoln) {
    // OrderHead takes the column names of the order's number and date, so the heading shows this
    // card's UVL_NOM and UVL_DNAK; the rows it returns are extended below in printing order.
    TFormRows rows = OrderHead(T, "IBQuery.\"UVL_NOM\"", "IBQuery.\"UVL_DNAK\"",
                               "Про припинення трудового договору (контракту)");
    rows.Paragraph("ЗВІЛЬНИТИ:", TStyle().Pt(12).Bold(), 6);
    // The full name and the employee's number on one line, e.g. "Іваненко Іван Іванович, табельний
    // № 00001,".
    rows.Paragraph(CardField("FAMILY") + " " + CardField("NAME") + " " + CardField("PATR") +
                   ", табельний № " + CardField("TAB") + ",");
    // These field rows all pass 55, so they are laid out alike.
    rows.Field("посада", CardField("L_PROF"), 55);
    rows.Field("підрозділ", CardField("LOOK"), 55);
    rows.Field("дата звільнення", CardField("ENDEND"), 55);
    rows.Field("підстава звільнення", CardField("WHYWHY"), 55);
    rows.Field("причина звільнення", CardField("UVL_WHY"), 55);
    rows.Fields("компенсація за відпустку, дн.", CardField("UVL_KOMP"), "утримати за, дн.",
                CardField("UVL_NOTW"), 55, 35);
    // dismissed at the employee's own wish (article 38): on the employee's application
    rows.Paragraph("[IF(COPY(IBQuery.\"WHYWHY\", 1, 6) = 'ст. 38', 'Підстава: заява працівника.', "
                   "'')]",
                   TStyle().Pt(12), 4);
    rows.Signature("[Pos]", "[Boss]", 14);
    // The employee's acknowledgement line has an empty second text, unlike the signature above it.
    rows.Signature("З наказом ознайомлений(а)", "", 10);
}
