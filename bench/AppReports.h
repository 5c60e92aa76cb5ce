// The application's own reports measured by bench_report (bench/app_reports.cpp).
#pragma once

#include <QString>

// Builds every report of app_reports.cpp once and keeps its prepared pages in Dir, one file a
// report (a card one file an employee), to compare builds byte for byte.
void SaveAppReportPages(const QString& Dir);
