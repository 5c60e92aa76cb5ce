// "Друк посвідчень": a certificate card for each employee whose number was asked for.
#include "Certificate.h"

KADRION_TEMPLATE(udost) {
    CertificateCard(T, btMasterData, QStringLiteral("frDBDataSet1"),
                    {"Select.\"UDOST\"", "Select.\"FAMILY\"", "Select.\"NAME\"", "Select.\"PATR\"",
                     "Select.\"FOTO\"", "Select.\"NAMPROF\"", "Select.\"NAIPODR\""});
}
