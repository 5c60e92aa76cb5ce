/*
 * Builds the print dialog at fixed coordinates and links it to the engine's global printer. The
 * printer list holds the real printers only, and it opens on the platform's own printer when the
 * virtual one is current. Choosing an entry switches the engine printer at once. ShowModal makes
 * the list's choice final on OK, and otherwise puts back the printer recorded at construction.
 * PageListText turns the range buttons and the typed list into the text the caller prints from.
 * The collation picture reads the collate box through its Source and is repainted whenever the box
 * changes.
 */
#include "FR_PrDlg.h"

#include "Dialogs.h"
#include "FR_Class.h"
#include "FR_Ctrls.h"

TfrPrintForm::TfrPrintForm(TComponent* AOwner) : TForm(AOwner) {
    BeginLoading();
    frSetupDialog(this, QStringLiteral("frPrintForm"), frLoadStr(53040), 420, 330);

    GroupBox1 = frPlace<TGroupBox>(this, this, 8, 4, 404, 56);
    GroupBox1->SetCaption(frLoadStr(53041));
    Label4 = frPlaceLabel(this, GroupBox1, 10, 24, frLoadStr(53049));
    CB1 = frPlace<TComboBox>(this, GroupBox1, 60, 20, 226, 24);
    CB1->SetStyle(csDropDownList);
    PropButton = frPlace<TButton>(this, GroupBox1, 294, 19, 102, 26);
    PropButton->SetCaption(frLoadStr(53042));

    GroupBox2 = frPlace<TGroupBox>(this, this, 8, 66, 230, 176);
    GroupBox2->SetCaption(frLoadStr(53044));
    RB1 = frPlace<TRadioButton>(this, GroupBox2, 10, 22, 210, 20);
    RB1->SetCaption(frLoadStr(53045));
    RB1->SetChecked(true);
    RB2 = frPlace<TRadioButton>(this, GroupBox2, 10, 46, 210, 20);
    RB2->SetCaption(frLoadStr(53046));
    RB3 = frPlace<TRadioButton>(this, GroupBox2, 10, 70, 90, 20);
    RB3->SetCaption(frLoadStr(53047));
    E2 = frPlace<TEdit>(this, GroupBox2, 100, 68, 120, 24);
    Label2 = frPlace<TLabel>(this, GroupBox2, 10, 98, 210, 70);
    Label2->SetWordWrap(true);
    Label2->SetCaption(frLoadStr(53048));

    GroupBox3 = frPlace<TGroupBox>(this, this, 246, 66, 166, 176);
    GroupBox3->SetCaption(frLoadStr(53043));
    Label1 = frPlaceLabel(this, GroupBox3, 10, 28, frLoadStr(53050));
    E1 = frPlace<TSpinEdit>(this, GroupBox3, 100, 24, 56, 24);
    E1->SetMinValue(1);
    E1->SetMaxValue(999);
    E1->SetValue(1);
    CollateCB = frPlace<TCheckBox>(this, GroupBox3, 10, 62, 20, 20);
    CollateCB->SetChecked(true);
    Label3 = frPlaceLabel(this, GroupBox3, 32, 63, frLoadStr(53051));
    PB1 = frPlace<TfrCollatePicture>(this, GroupBox3, 36, 96, 92, 53);

    Label5 = frPlaceLabel(this, this, 12, 256, frLoadStr(53052));
    CB2 = frPlace<TComboBox>(this, this, 0, 252, 220, 24);
    CB2->SetStyle(csDropDownList);
    for (int id : {53053, 53054, 53055})
        CB2->GetItems()->Add(frLoadStr(id));

    Button1 = frPlace<TButton>(this, this, 250, 294, 76, 27);
    Button1->SetCaption(frLoadStr(55000));
    Button1->SetDefault(true);
    Button1->SetModalResult(mrOk);
    Button2 = frPlace<TButton>(this, this, 336, 294, 76, 27);
    Button2->SetCaption(frLoadStr(55001));
    Button2->SetCancel(true);
    Button2->SetModalResult(mrCancel);

    // Handlers are attached only after every control exists, because each lambda reaches other
    // controls through the form's fields.
    CB1->OnChange = [this](TObject* S) { CB1Click(S); };
    PropButton->OnClick = [this](TObject* S) { PropButtonClick(S); };
    E2->OnEnter = [this](TObject* S) { E2Enter(S); };
    RB3->OnClick = [this](TObject* S) { RB3Click(S); };
    // Paint reads the picture's layout from this box; a null Source would draw the collated
    // picture.
    PB1->Source = CollateCB;
    CollateCB->OnClick = [this](TObject*) { PB1->Invalidate(); };
    Label3->OnClick = [this](TObject* S) { Label3Click(S); };
    Label3->OnDblClick = [this](TObject* S) { Label3Click(S); };
    EndLoading();

    // The platform's printers (the virtual printer is not offered); real printers have the
    // same index in both lists.
    TfrPrinter* p = frGlobalPrinter();
    // The loop stops before VirtualIndex, so list index i is engine printer i for every entry
    // offered.
    for (int i = 0; i < p->VirtualIndex; ++i)
        CB1->GetItems()->Add(p->Printers[i]);
    OldIndex = p->PrinterIndex;
    // With no platform printer object, the platform's index is taken as 0, the first entry.
    const int platformIndex = p->Printer ? p->Printer->GetPrinterIndex() : 0;
    CB1->SetItemIndex(p->IsVirtual() ? platformIndex : p->PrinterIndex);
    // With the virtual printer current, OldIndex becomes the platform's entry rather than the
    // virtual one, so a cancel leaves the engine on a real printer.
    if (p->IsVirtual() && p->Printer) OldIndex = platformIndex;
    CB2->SetItemIndex(0);
    // The combo follows the label, 11 pixels after its right edge, so a longer caption pushes it
    // right instead of overlapping it.
    CB2->SetLeft(Label5->GetLeft() + Label5->GetWidth() + 11);
}

void TfrCollatePicture::Paint() {
    TCanvas* c = GetCanvas();
    c->GetBrush()->SetColor(clBtnFace);
    c->FillRect(TRect{0, 0, GetWidth(), GetHeight()});
    // A sheet with its page number, the later ones of a stack drawn over the earlier.
    auto sheet = [c](int X, int Y, int Page) {
        // Each sheet is 18 by 24 pixels, with its number drawn on a clear brush so the white face
        // shows through.
        const TRect r{X, Y, X + 18, Y + 24};
        c->GetPen()->SetColor(clBlack);
        c->GetBrush()->SetColor(clWhite);
        c->Rectangle(r);
        c->GetFont()->SetColor(clBlack);
        c->GetFont()->SetSize(7);
        c->GetBrush()->SetStyle(bsClear);
        c->TextOut(X + 6, Y + 5, QString::number(Page));
        c->GetBrush()->SetStyle(bsSolid);
    };
    // Stacks step 7 pixels right and down per page, and the second set starts 38 pixels right.
    // Page 3 of the first set lands at (22, 14) and page 1 at (8, 0), drawn last so it sits on
    // top.
    if (!Source || Source->GetChecked()) {
        // Two stacks of pages 3, 2, 1 (page 1 on top), side by side.
        for (int set = 0; set < 2; ++set)
            for (int page = 3; page >= 1; --page)
                sheet(8 + set * 38 + (page - 1) * 7, 0 + (page - 1) * 7, page);
    } else {
        // Each page's two copies together.
        for (int page = 1; page <= 3; ++page)
            for (int copy = 1; copy >= 0; --copy)
                sheet((page - 1) * 30 + copy * 6, 8 + copy * 6, page);
    }
}

void TfrPrintForm::CB1Click(TObject*) {
    // The engine switches as soon as the selection changes, not only when OK is pressed. The combo
    // index is the engine index because the list stops before the virtual printer.
    frGlobalPrinter()->SelectPrinter(CB1->GetItemIndex());
}

void TfrPrintForm::PropButtonClick(TObject*) {
    frGlobalPrinter()->ShowPropertiesDialog();
}

void TfrPrintForm::E2Enter(TObject*) {
    // Entering the page-list edit selects the "pages" button, so the typed list is what
    // PageListText reads.
    RB3->SetChecked(true);
}

void TfrPrintForm::RB3Click(TObject*) {
    // Checked from code before the dialog shows, there is nothing to focus yet.
    if (GetVisible() && E2->CanFocus()) E2->SetFocus();
}

void TfrPrintForm::Label3Click(TObject*) {
    // The caption toggles the small separate box as a click on it would, and the picture is
    // repainted to match.
    CollateCB->SetChecked(!CollateCB->GetChecked());
    PB1->Invalidate();
}

void TfrPrintForm::FormDeactivate(TObject*) {
    // Undoes any printer switch CB1Click made while the dialog was open.
    if (GetModalResult() != mrOk) frGlobalPrinter()->SelectPrinter(OldIndex);
}

TModalResult TfrPrintForm::ShowModal() {
    const TModalResult r = TForm::ShowModal();
    // OK prints on the printer the list shows, also when the virtual printer was current and
    // the user left the list as it was.
    TfrPrinter* p = frGlobalPrinter();
    if (r == mrOk && CB1->GetItemIndex() >= 0 && p->PrinterIndex != CB1->GetItemIndex())
        p->SelectPrinter(CB1->GetItemIndex());
    // After OK this changes nothing; after any other result it restores OldIndex.
    FormDeactivate(this);
    return r;
}

bool TfrPrintForm::PageListText(int CurrentPage, QString& List) {
    List.clear();
    if (RB2->GetChecked()) List = QString::number(CurrentPage);
    // For RB2 with CurrentPage 5, List is "5"; with RB1 it stays empty, which means all pages.
    if (!RB3->GetChecked()) return true;
    QList<int> pages;
    if (!frParsePageList(E2->GetText(), 1, pages)) {
        Application->MessageBox(frLoadStr(57110) + QStringLiteral(": ") + E2->GetText(),
                                frLoadStr(SError), MB_OK | MB_ICONERROR);
        return false;
    }
    // The caller gets the edit's text as typed, not the parsed pages; the parse here only rejects
    // a malformed list. On failure List stays empty from the clear above.
    List = E2->GetText();
    return true;
}
