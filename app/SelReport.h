// The employee list printed through a report page made in code: a title band with the
// document's title and the mark, a page header band, and a master data band over the list's
// dataset with the row number and one memo per result column, side by side.
#pragma once

#include "FR_Class.h"

#include <QStringList>

class TCanvas;
class TDataSet;

struct TSelReportPage {
    bool Landscape = false; // the page that was laid out
    bool Fits = true;       // every column is on the paper
    bool Narrowed = false;  // the widest columns were narrowed, their long texts wrapped
    int Right = 0;          // the right edge of the last column
    // When the columns do not fit even at their narrowest: the captions of those past the
    // paper's edge, in the list's order.
    QStringList Drop;
};

// Clears Report's pages and lays out one page for the open dataset Data (named DataSetName
// for the report; the memos read it as "Select"). Captions are the chosen columns in their
// order (they decide the combined columns); column widths are the widest value measured on
// Measure. A portrait page whose columns do not fit turns landscape; columns that do not fit a
// landscape page either are narrowed, the widest first, down to their longest word (a date, a
// number or a sum stays whole), so that their texts wrap within them; when even that is too
// wide, the page does not fit and Drop names the columns to leave out.
TSelReportPage BuildSelReport(TfrReport* Report, TDataSet* Data, const QStringList& Captions,
                              const QString& Title, bool Landscape, TCanvas* Measure);

inline constexpr const char16_t SColumnsDoNotFit[] =
    u"Вибрані колонки не вміщуються на сторінці навіть в альбомній орієнтації.";

// The message that refuses a list whose columns do not fit, naming the columns to drop.
QString ColumnsToDropText(const QStringList& Drop);
