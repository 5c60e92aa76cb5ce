// The order that grants an employee's annual leave: the current order of IBotp, the group of
// the employee from Select. A clause whose value is empty (the category, the conditions, the
// working period, the group, the notes) is left out.
#include "Order.h"

namespace {

QString otp(const char* Field) {
    return QStringLiteral("IBotp.\"%1\"").arg(QString::fromLatin1(Field));
}

} // namespace

KADRION_TEMPLATE(order_otp) {
    const QString days = QStringLiteral("'календарний день,календарні дні,календарних днів'");
    TFormRows rows = OrderHead(T, otp("NORDER"), otp("DATAORD"), "Про надання щорічної відпустки");
    rows.Paragraph("НАДАТИ:", TStyle().Pt(12).Bold(), 6);
    rows.Paragraph(
        "[" + otp("F") + "] [" + otp("N") + "] [" + otp("P") + "] (таб. № [" + otp("TAB1") + "]" +
        Clause(otp("KAT_2"), ", категорія: ") + Clause(otp("UMOV"), ", умови праці: ") +
        ") щорічну відпустку" + Clause(DateText(otp("PERIODB")), " за період роботи з ") +
        Clause(DateText(otp("PERIODE")), " по ") +
        Clause("COUNTED(" + otp("VS_KAL") + ", " + days + ")", " тривалістю ") +
        Clause(DateText(otp("OTP_B")), " з ") + Clause(DateText(otp("OTP_E")), " по ") +
        " включно" +
        Clause("COUNTED(" + otp("PERIODD") + ", " + days + ")", ", з них основна відпустка ") +
        ".");
    rows.Paragraph(Clause("Select.\"NAIGR\"", "Група: ", "."));
    rows.Paragraph(Clause(otp("NOTES"), "Примітки: "));
    rows.Paragraph("Підстава: заява працівника.", TStyle().Pt(12), 4);
    rows.Signature("[Pos]", "[Boss]", 14);
    rows.Signature("З наказом ознайомлений(а)", "", 10);
}
