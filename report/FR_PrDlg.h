// The print dialog (printer, copies, collation, which pages) and the printing of prepared pages.
#pragma once

#include "Forms.h"
#include "Spin.h"
#include "StdCtrls.h"

#include <QList>

class TfrReport;

// The collation picture of the print dialog: two sets of pages one after the other when the
// copies are collated, else each page's copies together.
class TfrCollatePicture : public TGraphicControl {
    KADRION_CLASS(TfrCollatePicture)
    explicit TfrCollatePicture(TComponent* AOwner) : TGraphicControl(AOwner) {}
    void Paint() override;
    TCheckBox* Source = nullptr; // the collate check box
};

class TfrPrintForm : public TForm {
    KADRION_CLASS(TfrPrintForm)
    explicit TfrPrintForm(TComponent* AOwner);
    void CB1Click(TObject* Sender);
    void PropButtonClick(TObject* Sender);
    void E2Enter(TObject* Sender);
    void RB3Click(TObject* Sender);
    void Label3Click(TObject* Sender);
    // A dialog not closed with OK puts the printer chosen before it back.
    void FormDeactivate(TObject* Sender);
    TModalResult ShowModal() override;
    // What the dialog leaves: the page list (empty: all pages; the current page's number for
    // "current"), or false with a message shown when the typed list is malformed.
    bool PageListText(int CurrentPage, QString& List);

    TGroupBox* GroupBox1;
    TLabel* Label4;
    TComboBox* CB1;
    TButton* PropButton;
    TGroupBox* GroupBox2;
    TRadioButton* RB1;
    TRadioButton* RB2;
    TRadioButton* RB3;
    TEdit* E2;
    TLabel* Label2;
    TGroupBox* GroupBox3;
    TLabel* Label1;
    TSpinEdit* E1;
    TCheckBox* CollateCB;
    TLabel* Label3;
    TfrCollatePicture* PB1;
    TLabel* Label5;
    TComboBox* CB2;
    TButton* Button1;
    TButton* Button2;
    int OldIndex = 0; // the engine printer's entry when the dialog was made
};
