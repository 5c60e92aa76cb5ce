// "Посвідчення" of the employee card: the certificate card of the current employee.
#include "Certificate.h"

KADRION_TEMPLATE(posvid) {
    CertificateCard(T, btReportTitle, QString(),
                    {"IBQuery.\"UDOST\"", "IBQuery.\"FAMILY\"", "IBQuery.\"NAME\"",
                     "IBQuery.\"PATR\"", "IBQuery.\"FOTO\"", "IBQuery.\"L_PROF\"",
                     "IBQuery.\"LOOK\""});
}
