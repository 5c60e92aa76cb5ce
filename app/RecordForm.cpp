/*
 * Base of the record windows. The constructor makes a maximized MDI child with a header panel and
 * hooks its close events. Subclasses fill fieldControls, call makeNameHeader and findBySurname,
 * and use copyEmployee to fill the record from DM->IBQuery. Closing first asks DM->SaveOnClose.
 * The records and the other datasets are then closed once, the window is freed, and Gone is
 * called.
 */
#include "RecordForm.h"

#include "DMUnit.h"
#include "Dialogs.h"
#include "FormBuild.h"
#include "RxLookup.h"

TRecordForm::TRecordForm(TComponent* AOwner, const char* Name, const char* Caption,
                         TIBQuery* Records, TDataSource* Source, std::vector<TDataSet*> Others)
    : TForm(AOwner), records(Records), source(Source), others(std::move(Others)) {
    SetName(QString::fromLatin1(Name));
    SetCaption(QString::fromUtf8(Caption));
    SetFormStyle(fsMDIChild);
    SetWindowState(wsMaximized);
    Panel1 = Place<TPanel>(this, this, "Panel1", 0, 0, 800, 40);
    Panel1->SetAlign(alTop);
    Panel1->SetBevelOuter(bvNone);
    OnCloseQuery = [this](TObject* S, bool& C) { FormCloseQuery(S, C); };
    OnClose = [this](TObject* S, TCloseAction& A) { FormClose(S, A); };
}

TWinControl* TRecordForm::FieldControl(const QString& Field) const {
    // Uses find rather than operator[], so asking about an unknown field adds no entry to the map.
    auto i = fieldControls.find(Field);
    return i == fieldControls.end() ? nullptr : i->second;
}

void TRecordForm::makeNameHeader(const char* Family, const char* Name, const char* Patr) {
    int left = 12;
    for (auto [text, field, name] : {std::tuple{&DBText1, Family, "DBText1"},
                                     {&DBText2, Name, "DBText2"},
                                     {&DBText3, Patr, "DBText3"}}) {
        // Three texts 200 wide at left 12, 218 and 424, in the surname, name, patronymic order.
        TDBText* t = Place<TDBText>(this, Panel1, name, left, 8, 200, 24);
        t->SetDataSource(source);
        t->SetDataField(QString::fromLatin1(field));
        t->GetFont()->SetColor(clBlue);
        t->GetFont()->SetStyle(TFontStyles{fsBold});
        t->GetFont()->SetHeight(-16);
        *text = t;
        left += 206;
    }
}

void TRecordForm::copyEmployee(const char* KeyField,
                               std::initializer_list<std::pair<const char*, const char*>> Fields) {
    TIBQuery* who = DM->IBQuery;
    if (!records->GetActive() || !who->GetActive()) return;
    const QString tab = records->FieldByName(QString::fromLatin1(KeyField))->GetAsString();
    // An empty key leaves a browsed record untouched; in edit or insert, every target field is
    // cleared.
    if (tab.isEmpty()) {
        // no employee any more (a typed number that begins none gave the choice back): nothing
        // of the one chosen before stays in the record
        if (records->GetState() == dsBrowse) return;
        for (const auto& field : Fields)
            records->FieldByName(QString::fromLatin1(field.second))->Clear();
        return;
    }
    // The record goes into edit before the locate. When the number is not found, it stays in edit
    // with its fields unchanged.
    if (records->GetState() == dsBrowse) records->Edit();
    if (!who->Locate(QStringLiteral("TAB"), Variant(tab), TLocateOptions{})) return;
    for (const auto& [from, to] : Fields) {
        TField* target = records->FieldByName(QString::fromLatin1(to));
        const QString text = who->FieldByName(QString::fromLatin1(from))->GetAsString();
        // An empty source value clears the target, so the field ends up empty, not an empty
        // string.
        if (text.isEmpty())
            target->Clear();
        else
            target->SetAsString(text);
    }
}

void TRecordForm::findBySurname(TRxDBLookupCombo* Combo) {
    surnameCombo = Combo;
    Combo->SetSearchFields(QStringLiteral("FAMILY"));
    SetKeyPreview(true);
    OnKeyPress = [this](TObject*, QChar& Key) { surnameKey(Key); };
    // the arrows choose the next employee, as the list does
    OnKeyDown = [this](TObject*, WORD& Key, TShiftState) {
        // Setting Key to 0 swallows the arrow, so it cannot choose an employee for a record that
        // does not exist.
        if ((Key == VK_UP || Key == VK_DOWN) && GetActiveControl() == surnameCombo &&
            refusedWithoutRecord())
            Key = 0;
    };
    Combo->OnDropDown = [this](TObject*) {
        // Abort raises the silent abort exception, which keeps the list closed.
        if (refusedWithoutRecord()) Abort();
    };
}

bool TRecordForm::refusedWithoutRecord() {
    // Refuses only when the combo can be edited, the records are open and being browsed, and the
    // list is empty.
    if (!surnameCombo || surnameCombo->GetReadOnly() || !records->GetActive() ||
        records->GetState() != dsBrowse || !records->IsEmpty())
        return false;
    GetUserInteraction()->MessageBox(
        QStringLiteral("У списку ще немає жодного запису. Щоб почати новий, натисніть «+» на "
                       "панелі інструментів (або Insert у списку), а тоді виберіть працівника."),
        QString::fromUtf16(SMessageCaption), MB_OK | MB_ICONINFORMATION);
    return true;
}

void TRecordForm::surnameKey(QChar& Key) {
    TRxDBLookupCombo* c = surnameCombo;
    if (!c || GetActiveControl() != c || c->GetReadOnly()) return;
    // a key that would choose an employee begins no record
    if ((Key.isPrint() || Key == QChar(8)) && records->GetActive() &&
        records->GetState() == dsBrowse && records->IsEmpty()) {
        Key = QChar();
        refusedWithoutRecord();
    }
}

bool TRecordForm::savedForPrinting() {
    // the reports read what is stored: an open record is saved first
    return DM->SaveBeforePrinting({records});
}

void TRecordForm::closeData() {
    // closeData runs from both FormCloseQuery and FormClose; the flag makes the second call do
    // nothing.
    if (closed) return;
    closed = true;
    try {
        records->Close();
        for (TDataSet* d : others)
            d->Close();
    } catch (Exception&) {
        // the window goes anyway; the datasets are opened again with it
    }
}

void TRecordForm::FormCloseQuery(TObject*, bool& CanClose) {
    // A save that failed (or a refusing rule) keeps the window and the edit.
    CanClose = DM->SaveOnClose({records});
    if (CanClose) closeData();
}

void TRecordForm::FormClose(TObject*, TCloseAction& Action) {
    closeData();
    // caFree frees the form; Gone then runs to clear the subclass's global reference.
    Action = caFree;
    Gone();
}
