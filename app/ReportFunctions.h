// How the printed documents write counts and sums, and the report functions that give the
// templates the same texts:
//
//   [COUNTED(Select."VS_KAL", 'календарний день,календарні дні,календарних днів')]
//       "21 календарний день", "24 календарні дні", "27 календарних днів"; empty when the
//       count is empty;
//   [MONEY(Select."OKLAD")]
//       "14 047,90": two decimals, the thousands parted by a space; empty when the sum is.
//   [LASTROW()]
//       in the script of a data band: true while it prints the last record of its dataset
//       (a list keeps its end with its last row: Table.h of the templates).
//
// The functions are registered with the report engine before every report is built.
#pragma once

#include "Variant.h"

#include <QString>

// The form of a counted Ukrainian noun for N: 0 for one (1, 21, 101 ...), 1 for a few (2-4,
// 22-24 ...), 2 for many (0, 5-20, 25-30 ..., and 11-14 in every hundred).
int CountedForm(long long N);
// N and the noun in its form; Forms holds the three forms apart by commas ("день,дні,днів").
QString CountedText(long long N, const QString& Forms);
// A sum of money as the documents print it: "1 234 567,89", "0,50", "-12,00".
QString MoneyText(double Sum);

// Registers COUNTED and MONEY with the report engine (once; again after a restart of it).
void RegisterReportFunctions();

// The same for a report value: a text holding a number counts as that number; an empty value
// gives an empty text; COUNTED of another text (not a whole number) gives it with the form for
// many, MONEY of a text that is no number gives the text.
QString CountedValue(const Variant& Value, const QString& Forms);
QString MoneyValue(const Variant& Value);
