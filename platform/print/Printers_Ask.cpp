// The printer's questions to the user, through its hooks or the user-interaction service.
#include "Dialogs.h"
#include "ToolkitDialogs.h"
#include "Printers.h"

// Returns false on a cancel and then leaves FileName as it came in; only an accepted answer
// overwrites it. A set OnAskFileName hook takes the whole question; otherwise a save dialog of the
// user-interaction service asks, with an overwrite prompt and a folder that must exist.
bool TPrinter::askFileName(QString& FileName) {
    if (OnAskFileName) return OnAskFileName(this, FileName);
    TFileDialogRequest r;
    r.Save = true;
    r.Title = QStringLiteral("Друк у файл PDF");
    r.FileName = FileName;
    r.Filter = QStringLiteral("Документи PDF (*.pdf)|*.pdf");
    r.DefaultExt = QStringLiteral("pdf");
    r.Options = TOpenOptions{ofOverwritePrompt, ofHideReadOnly, ofPathMustExist};
    if (!ExecuteFileDialog(r)) return false;
    FileName = r.FileName;
    return true;
}

bool TPrinter::askSetup(int& PrinterIndex, TDeviceMode& Mode) {
    if (OnSetupDialog) return OnSetupDialog(this, PrinterIndex, Mode);
    // The service's print question chooses the printer and the copies.
    TPrintDialogRequest r;
    // The list holds the PDF printer as its last entry, so the answered index lines up with
    // GetPrinters().
    r.Printers = printers->ToStringList();
    r.PrinterIndex = PrinterIndex;
    r.Copies = Mode.dmCopies;
    r.Collate = Mode.dmCollate == DMCOLLATE_TRUE;
    if (!GetUserInteraction()->PrintDialog(r)) return false;
    PrinterIndex = r.PrinterIndex;
    // Only copies and collation are marked as chosen; the other members of Mode keep the values
    // they came in with.
    Mode.dmFields = DM_COPIES | DM_COLLATE;
    Mode.dmCopies = r.Copies;
    Mode.dmCollate = r.Collate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    return true;
}
