// The one way every report of the application is printed:
//
//     PrintReport(u"war.frf"_s, {{u"Times"_s, date}, {u"MyArr_Arr_1"_s, 12}, ...});
//
// 1. Every report variable an earlier report left is emptied; the common ones are set from the
//    settings (Boss, Pos, Org, FullOrg; NDate and Times empty), then the report's own Values,
//    so that nothing of an earlier report is printed.
// 2. The template is loaded into the data module's report from where TemplatePath finds it
//    (beside the program, whatever the current folder). A missing or damaged file is told in a
//    message naming it; nothing is built.
// 3. Prepare, when given, runs on the loaded report: a command fills or opens what its template
//    reads there (Select's SQL, a memo's text through TemplateMemo).
// 4. The report is built in its progress window, which counts the pages; a build that fails
//    says why in a message box and shows nothing, one the user stops there shows nothing and
//    says nothing.
// 5. A new preview window shows the pages modally and is freed when it closes.
// 6. Select is closed, whatever happened on the way (an exception goes on to the caller after
//    the window is freed and Select closed).
#pragma once

#include "FR_Class.h"
#include "Variant.h"

#include <QString>
#include <functional>
#include <utility>
#include <vector>

using TReportValues = std::vector<std::pair<QString, Variant>>;

// The variables every report gets: Boss, Pos, Org and FullOrg from the settings; NDate and
// Times empty.
TReportValues CommonReportValues();

// A date as a report variable: the empty date (0) is an empty text, which prints empty.
Variant ReportDate(TDateTime Date);

// The report's name as the user knows it ("Рух кадрів" for ruh.frf); the template's base name
// for a template the application does not know. It titles the print job, and the files the
// preview and the PDF printer propose are named after it.
QString ReportName(const QString& Template);

// Runs the print sequence above; true when the preview was shown.
bool PrintReport(const QString& Template, const TReportValues& Values,
                 const std::function<void(TfrReport* Report)>& Prepare = {});

// Step 5 of the sequence above for a report built elsewhere (the query builder's list): a new
// preview window shows its prepared pages modally and is freed when it closes.
void ShowPreparedReport(TfrReport* Report);

// A text view of the loaded template by name. A template that lacks it raises EReportTemplate
// with a message naming the view and the template file.
TfrMemoView* TemplateMemo(const QString& Name);

KADRION_EXCEPTION(EReportTemplate, Exception)

// Where the template FileName is read from: a name with a folder as it is; a bare name from
// the current folder when a user placed that template there, else beside the program (where the
// build puts every template), so that reports print whatever folder the program was started in.
QString TemplatePath(const QString& FileName);

// The message of a template file that is missing, or that the engine cannot read.
QString MissingTemplateText(const QString& FileName);
QString DamagedTemplateText(const QString& FileName);
