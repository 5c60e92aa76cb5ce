// The dialogs the toolkit draws, as the user meets them: in Ukrainian, and starting in the
// user's own folders with a name made from the document.
#pragma once

#include "Dialogs.h"

#include <QString>

// Installs the toolkit's Ukrainian translations (the catalogue of Debian's
// qt6-translations-l10n) for every dialog, menu and button Qt draws itself; true when they are
// in place. TApplication::Initialize calls it; a second call does nothing.
bool LoadToolkitTranslations();

// The folder a file dialog starts in when its caller names none: the folder of the file last
// chosen in a file dialog (this run's, or the one the application kept from the last run, when
// it still exists), else the user's documents folder (XDG), else home.
QString FileDialogStartDir();
// Sets (or, empty, forgets) the folder last chosen; the folder last chosen (empty: none).
void SetFileDialogLastDir(const QString& Dir);
QString FileDialogLastDir();
// Asks the service's file dialog, starting as FileDialogStartDir says unless the request names
// a folder (or proposes a name with a folder); remembers the chosen file's folder.
bool ExecuteFileDialog(TFileDialogRequest& Request);
// A file name (without extension) made from a document's title: the characters a file name
// cannot hold become "_", spaces collapse, at most 120 characters; Fallback when nothing is left.
QString FileNameFromTitle(const QString& Title, const QString& Fallback);
