// The dates a personnel record holds: every date of the application's records, dialogs and
// filters lies in the years 1900 to 2100. A date outside (a year typed short, "05.03.0226") is
// refused before it is posted or used, in words that name the field.
#pragma once

#include "Types.h"

#include <QString>

constexpr int FirstRecordYear = 1900;
constexpr int LastRecordYear = 2100;

// Whether the date may stand in a record: NullDate (no date) or a year from FirstRecordYear to
// LastRecordYear.
bool IsRecordDate(TDateTime Date);
// The message for a date outside those years, naming the field (none: the date alone).
QString RecordYearError(const QString& FieldCaption, TDateTime Date);
