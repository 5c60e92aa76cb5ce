// The benchmarks' databases: made anew by the embedded engine at the database component's name
// (8 KiB pages, WIN1251) and left attached with the application's three connection lines.
#pragma once

#include "IBDatabase.h"

inline void CreateBenchDatabase(TIBDatabase* Db) {
    Db->GetParams()->Clear();
    Db->GetParams()->AddStrings(
        {QStringLiteral("USER 'SYSDBA'"), QStringLiteral("PASSWORD 'quartzfen'"),
         QStringLiteral("PAGE_SIZE 8192"), QStringLiteral("DEFAULT CHARACTER SET \"WIN1251\"")});
    Db->CreateDatabase();
    Db->Close();
    Db->GetParams()->Clear();
    Db->GetParams()->AddStrings({QStringLiteral("user_name=SYSDBA"),
                                 QStringLiteral("password=quartzfen"),
                                 QStringLiteral("lc_ctype=WIN1251")});
    Db->Open();
}
