/*
 * Checks whether a date may stand in a record and words the message that refuses it.
 */
#include "RecordDates.h"

#include "Dates.h"

bool IsRecordDate(TDateTime Date) {
    // 0.0 means no date, and an empty date is always accepted.
    if (Date == 0.0) return true;
    const int year = YearOf(Date);
    return year >= FirstRecordYear && year <= LastRecordYear;
}

QString RecordYearError(const QString& FieldCaption, TDateTime Date) {
    const QString date = FormatDateTime(QStringLiteral("dd.mm.yyyy"), Date);
    const QString years = QStringLiteral("рік має бути від %1 до %2. Виправте дату.")
                              .arg(FirstRecordYear)
                              .arg(LastRecordYear);
    // An empty caption gives the message without a field name.
    if (FieldCaption.isEmpty()) return QStringLiteral("Дата %1: ").arg(date) + years;
    return QStringLiteral("У полі «%1» дата %2: ").arg(FieldCaption, date) + years;
}
