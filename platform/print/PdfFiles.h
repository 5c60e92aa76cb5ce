// Why the PDF printer cannot write a file, in the user's words.
#pragma once

#include <QString>

// Why a PDF file cannot be written where FileName says, in words for the user ("папки «…»
// немає", ...), followed on a line of its own by the system's own text where it gives one;
// empty when nothing stands in the way.
QString PdfFileProblem(const QString& FileName);
// The message of a PDF printing that cannot start: the file, the reason, the system's text
// below.
QString PdfStartFailureMessage(const QString& FileName);
