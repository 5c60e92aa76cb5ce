// The leaves that start in a month: the orders of ORDERP whose main or extra leave begins then.
#include "ListKit.h"

KADRION_TEMPLATE(nad_otp) {
    using namespace listkit;
    const std::vector<TColumn> columns = {
        {"№ наказу", 18, "[Select.\"NORDER\"]", frtaCenter},
        {"Таб. №", 14, "[Select.\"TAB1\"]", frtaCenter},
        {"Прізвище, ім'я, по батькові", 62, "[Select.\"F\"] [Select.\"N\"] [Select.\"P\"]"},
        {"Всього днів", 18, "[Select.\"VS_KAL\"]", frtaCenter},
        {"Початок", 22, "[Select.\"OTP_B\"]", frtaCenter},
        {"Закінчення", 22, "[Select.\"OTP_E\"]", frtaCenter},
        {"Примітки", 24, "[Select.\"NOTES\"]"}};
    Heading(T, QStringLiteral("[Org]"),
            QStringLiteral("Список працівників, яким надається відпустка\n"
                           "у місяці: [var_m] [yer] р."));
    TitleRow(T, columns);
    DataRows(T, columns);
    ListFoot(T);
}
