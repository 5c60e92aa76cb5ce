/*
 * Sets each directory window up as a maximized child and sends its closing through two steps: the
 * close query saves through the data module and closes the datasets, and the close step reuses
 * that outcome to free the window or keep it.
 */
#include "DirectoryForm.h"

#include "DMUnit.h"

TDirectoryForm::TDirectoryForm(TComponent* AOwner, const char* Name, const char* Caption,
                               std::vector<TIBCustomDataSet*> DataSets, bool Confirmation)
    : TForm(AOwner), dataSets(std::move(DataSets)), confirmation(Confirmation) {
    SetName(QString::fromLatin1(Name));
    SetCaption(QString::fromUtf8(Caption));
    SetFormStyle(fsMDIChild);
    SetWindowState(wsMaximized);
    OnCloseQuery = [this](TObject* S, bool& C) { FormCloseQuery(S, C); };
    OnClose = [this](TObject* S, TCloseAction& A) { FormClose(S, A); };
}

TDirectoryForm::~TDirectoryForm() = default;

void TDirectoryForm::OpenData() {
    for (TIBCustomDataSet* d : dataSets)
        d->Open();
}

void TDirectoryForm::FormCloseQuery(TObject*, bool& CanClose) {
    if (!closed) {
        // Asks only while closed is false: a refused or failed save leaves it false, so the next
        // close attempt asks again.
        closed = DM->SaveOnClose(dataSets, confirmation);
        if (closed)
            for (TIBCustomDataSet* d : dataSets) {
                try {
                    d->Close();
                } catch (Exception&) {
                    // the window goes anyway; its datasets open again with it
                }
            }
    }
    CanClose = closed;
}

void TDirectoryForm::FormClose(TObject* Sender, TCloseAction& Action) {
    // The second pass finds the datasets closed and asks nothing.
    bool done = true;
    FormCloseQuery(Sender, done);
    Action = done ? caFree : caNone;
}
