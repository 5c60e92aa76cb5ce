// The long-service (seniority) computation: whole months of long service of every employee,
// written into WORK_MES and into the dBase table "staj.dbf" for other programs.
#pragma once

#include "Connection.h"
#include "Types.h"

class TDbfTable;

// Whole months from Start to the reckoning date R: 0 when R is not later than Start, else the
// difference of years and months, one less when R's day is before Start's.
int SeniorityMonths(TDateTime R, TDateTime Start);
// The same rule as an SQL expression for the date column Start and the reckoning date that
// the SQL date expression R gives; NULL when the column is NULL.
QString SeniorityMonthsSql(const QString& Start, const QString& R);

// Asks where to write the seniority table: a save dialog proposing "staj.dbf" in the folder
// the user chose last (kept in the settings), else in the documents folder. Returns the file
// chosen, empty when the user cancelled.
QString AskSeniorityFile();

// The line the closing message adds below "Підрахунок стажу закінчено", naming the table.
QString SeniorityTableText(const QString& File);

// Runs the computation for the chosen date (the day before the reckoning date) with the
// employee list of DM: recreates the dBase table File through Table, fills TABNOM and STAJ,
// stores WORK_MES of everyone with a long-service start, and tells "Підрахунок стажу
// закінчено", naming File, once Wait (shown at the start) is hidden; it is left to the caller
// to hide it when an error ends the work where it stands.
void ComputeSeniority(TDbfTable* Table, const QString& File, TDateTime Chosen,
                      const TWaitHook& Wait = {});
