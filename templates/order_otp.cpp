// The order that grants an employee's annual leave: the current order of IBotp, the group of
// the employee from Select. A clause whose value is empty (the category, the conditions, the
// working period, the group, the notes) is left out. The days are told by kind: the main leave,
// then each additional leave the order holds, with its days.
#include "Order.h"

namespace {

QString otp(const char* Field) {
    return QStringLiteral("IBotp.\"%1\"").arg(QString::fromLatin1(Field));
}

const QString Days = QStringLiteral("'календарний день,календарні дні,календарних днів'");

// The kinds of leave of an order in the order's wording, with their days: the main leave, then
// the additional ones (a kind the order names itself goes by that name), each only when it has
// days: "основна відпустка — 24 календарні дні; додаткова відпустка працівникам, які мають
// дітей, — 3 календарні дні".
QString leaveKinds() {
    static const struct {
        const char* Days;
        const char* Name; // the field with the kind's own name, or none
        const char* Kind;
    } kinds[] = {
        {"PERIODD", nullptr, "основна відпустка"},
        {"DOD_D", "NDOD_D", "додаткова відпустка"},
        {"SKID_D", nullptr, "додаткова відпустка за роботу із шкідливими і важкими умовами праці"},
        {"SMEN_D", nullptr, "додаткова відпустка за роботу в багатозмінному режимі"},
        {"STAJ_D", nullptr, "додаткова відпустка за безперервний стаж роботи"},
        {"CHILD_D", nullptr, "додаткова відпустка працівникам, які мають дітей,"},
        {"NORM_D", nullptr, "додаткова відпустка за ненормований робочий день"},
        {"INVD", "NINVD", "інша додаткова відпустка"},
        {"INVV", "NINVV", "інша відпустка"},
    };
    QString parts, before; // before: how many kinds with days come before this one
    for (const auto& k : kinds) {
        const QString days = otp(k.Days);
        QString kind = QStringLiteral("'%1'").arg(QString::fromUtf8(k.Kind));
        if (k.Name) kind = QStringLiteral("IF(LENGTH(%1) > 0, %1, %2)").arg(otp(k.Name), kind);
        const QString separator = before.isEmpty()
                                      ? QStringLiteral("''")
                                      : QStringLiteral("IF(%1 > 0, '; ', '')").arg(before);
        parts += QStringLiteral("[IF(%1 > 0, %2 + %3 + ' — ' + COUNTED(%1, %4), '')]")
                     .arg(days, separator, kind, Days);
        const QString has = QStringLiteral("IF(%1 > 0, 1, 0)").arg(days);
        before = before.isEmpty() ? has : before + QStringLiteral(" + ") + has;
    }
    return parts;
}

// ", з них: " and the kinds, when any kind has days.
QString leaveKindsClause() {
    QStringList any;
    for (const char* f :
         {"PERIODD", "DOD_D", "SKID_D", "SMEN_D", "STAJ_D", "CHILD_D", "NORM_D", "INVD", "INVV"})
        any << QStringLiteral("(%1 > 0)").arg(otp(f));
    return QStringLiteral("[IF(%1, ', з них: ', '')]").arg(any.join(QStringLiteral(" or "))) +
           leaveKinds();
}

} // namespace

KADRION_TEMPLATE(order_otp) {
    TFormRows rows = OrderHead(T, otp("NORDER"), otp("DATAORD"), "Про надання щорічної відпустки");
    rows.Paragraph("НАДАТИ:", TStyle().Pt(12).Bold(), 6);
    rows.Paragraph("[" + otp("F") + "] [" + otp("N") + "] [" + otp("P") + "] (таб. № [" +
                   otp("TAB1") + "]" + Clause(otp("KAT_2"), ", категорія: ") +
                   Clause(otp("UMOV"), ", умови праці: ") + ") щорічну відпустку" +
                   Clause(DateText(otp("PERIODB")), " за період роботи з ") +
                   Clause(DateText(otp("PERIODE")), " по ") +
                   Clause("COUNTED(" + otp("VS_KAL") + ", " + Days + ")", " тривалістю ") +
                   Clause(DateText(otp("OTP_B")), " з ") + Clause(DateText(otp("OTP_E")), " по ") +
                   " включно" + leaveKindsClause() + ".");
    rows.Paragraph(Clause("Select.\"NAIGR\"", "Група: ", "."));
    rows.Paragraph(Clause(otp("NOTES"), "Примітки: "));
    rows.Paragraph("Підстава: заява працівника.", TStyle().Pt(12), 4);
    rows.Signature("[Pos]", "[Boss]", 14);
    rows.Signature("З наказом ознайомлений(а)", "", 10);
}
