// The user's words for failures that the libraries describe in their own texts: the database
// server's (validation, truncation, checks, lock conflicts, a file or server not reached), the
// data layer's (a required field, a value that is not a number or a date), the dBase engine's
// (a file held by another program, a damaged table) and the streams' (a file that cannot be
// opened or written). Each becomes a Ukrainian sentence that says what failed and what to do,
// with the library's own text kept below it for whoever looks into the failure.
#pragma once

#include <QString>

class Exception;

// The message shown for Message: the Ukrainian explanation, an empty line, then Message as it
// was. A message that is already Ukrainian comes back unchanged; one that no rule knows and
// that holds no Ukrainian sentence gets a general explanation above it; an empty one, the
// general explanation alone.
QString ExplainErrorMessage(const QString& Message);

// True when Text is said in Ukrainian: leaving out the names it cites (quoted "…", '…', «…»,
// and paths or keys with / or \), it has Ukrainian words and no more words of another script.
bool HasUkrainianText(const QString& Text);

// The name a column of the personnel database goes by on the screen ("Код підрозділу" for
// PODR.KODP), or Column itself for a column without one.
QString ColumnCaption(const QString& Table, const QString& Column);
