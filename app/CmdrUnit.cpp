/*
 * Runs the business-trip dialog. The constructor lays out every control in rows and fills the
 * typed fields from the Comnd strings through KeptFields, and FormClose writes them back through
 * the same list. Each showing opens the employee list and its lookup datasets, and closing closes
 * them again. The surname lookup moves the employee list so the grey name, patronymic and position
 * follow it, and "До списку" adds that employee's line to the memo. The two print buttons check
 * the dates first, then pass a shared set of report variables plus their own to PrintReport.
 */
#include "CmdrUnit.h"

#include "DMUnit.h"
#include "Dates.h"
#include "Dialogs.h"
#include "RecordDates.h"
#include "ReportPrint.h"
#include "RecordBuild.h"
#include "ReportDlgs.h"
#include "varer.h"

// The one open dialog, if any; the destructor resets it only while it still points at the instance
// being destroyed.
TCmdrForm* CmdrForm = nullptr;

namespace {

// Left1 and Left2 are the caption and field columns on the left, Right1 and Right2 the same on the
// right; each row moves y down by RowStep, and a group of rows by 8 more.
constexpr int Left1 = 12, Left2 = 190, Right1 = 360, Right2 = 500, RowStep = 27;

} // namespace

TCmdrForm::TCmdrForm(TComponent* AOwner) : TForm(AOwner) {
    BeginLoading();
    SetUpDialog(this, "CmdrForm", "Відрядження", 660, 560);
    int y = 12;
    // a caption names the field placed after it (in the messages about what is typed there)
    TLabel* caption = nullptr;
    // Placed 3 pixels lower than the field so its text lines up with the 22-high edit in the same
    // row; it stays pending until the next named control.
    auto label = [this, &y, &caption](int Left, const char* Text) {
        caption = PlaceLabel(this, this, "", Left, y + 3, Text);
        return caption;
    };
    // Links the pending caption to Control, then forgets it, so a caption names only the next
    // control placed through named. A caption followed only by another label is overwritten:
    // "днів" then "з" leaves DateEdit2 named by "з". "Ім'я:" and "Посада:" are followed by
    // controls not placed through named, so they stay unlinked.
    auto named = [&caption](auto* Control) {
        if (caption) caption->SetFocusControl(Control);
        caption = nullptr;
        return Control;
    };
    auto edit = [this, &y, &named](const char* Name, int Left, int Width) {
        return named(Place<TEdit>(this, this, Name, Left, y, Width, 22));
    };
    label(Left1, "№ посвідчення:");
    Edit2 = edit("Edit2", Left2, 140);
    label(Right1, "№ розпорядження:");
    Edit5 = edit("Edit5", Right2, 140);
    y += RowStep;
    label(Left1, "Дата посвід.\\розпорядж.:");
    DateEdit1 = named(PlaceDateEdit(this, this, "DateEdit1", Left2, y));

    y += RowStep + 8;
    label(Left1, "Прізвище:");
    RxDBLookupCombo1 =
        named(Place<TRxDBLookupCombo>(this, this, "RxDBLookupCombo1", Left2, y, 300, 22));
    RxDBLookupCombo1->SetDropDownCount(10);
    // The list as wide as its three columns: namesakes differ by the patronymic.
    RxDBLookupCombo1->SetDropDownWidth(-1);
    RxDBLookupCombo1->SetLookupSource(DM->DataSource);
    RxDBLookupCombo1->SetLookupField(QStringLiteral("TAB"));
    RxDBLookupCombo1->SetLookupDisplay(QStringLiteral("FAMILY;NAME;PATR"));
    RxDBLookupCombo1->OnChange = [this](TObject* S) { RxDBLookupCombo1Change(S); };
    // The employee is whom the list stands on, not a value kept: Esc closes the dialog here
    // too, rather than emptying the name.
    RxDBLookupCombo1->SetEscapeClear(false);
    BitBtn4 = Place<TBitBtn>(this, this, "BitBtn4", Right2 + 24, y - 2, 116, 26);
    BitBtn4->SetCaption(QStringLiteral("До списку"));
    BitBtn4->OnClick = [this](TObject* S) { BitBtn4Click(S); };
    y += RowStep;
    label(Left1, "Ім'я:");
    DBEdit1 = Place<TDBEdit>(this, this, "DBEdit1", Left2, y, 140, 22);
    label(Right1, "По батькові:");
    DBEdit2 = Place<TDBEdit>(this, this, "DBEdit2", Right2 - 40, y, 180, 22);
    // Both edits show fields of the employee list's current row and are skipped by Tab, like the
    // position below.
    for (auto [e, field] : {std::pair{DBEdit1, "NAME"}, {DBEdit2, "PATR"}}) {
        e->SetDataSource(DM->DataSource);
        e->SetDataField(QString::fromLatin1(field));
        e->SetReadOnly(true);
        e->SetTabStop(false);
        e->SetColor(clBtnFace);
    }
    y += RowStep;
    label(Left1, "Посада:");
    RxDBLookupCombo2 = Place<TRxDBLookupCombo>(this, this, "RxDBLookupCombo2", Left2, y, 450, 22);
    RxDBLookupCombo2->SetDataSource(DM->DataSource);
    RxDBLookupCombo2->SetDataField(QStringLiteral("CPROF"));
    RxDBLookupCombo2->SetLookupSource(DM->DSprof);
    RxDBLookupCombo2->SetLookupField(QStringLiteral("CODPROF"));
    RxDBLookupCombo2->SetLookupDisplay(QStringLiteral("NAMPROF"));
    // Shown, not chosen: grey like the name and patronymic above it.
    RxDBLookupCombo2->SetReadOnly(true);
    RxDBLookupCombo2->SetTabStop(false);
    RxDBLookupCombo2->SetColor(clBtnFace);

    y += RowStep + 8;
    label(Left1, "Пункт призначення:");
    Edit1 = edit("Edit1", Left2, 450);
    y += RowStep;
    label(Left1, "В країну:");
    Edit7 = edit("Edit7", Left2, 160);
    label(Right1 + 20, "Місто:");
    Edit8 = edit("Edit8", Right2 - 60, 200);
    y += RowStep;
    label(Left1, "Підприємство:");
    Edit9 = edit("Edit9", Left2, 450);
    y += RowStep;
    label(Left1, "Мета відрядження:");
    Edit3 = edit("Edit3", Left2, 450);
    y += RowStep;
    label(Left1, "Термін відрядження:");
    Edit4 = edit("Edit4", Left2, 50);
    label(Left2 + 56, "днів");
    label(Left2 + 110, "з");
    DateEdit2 = named(PlaceDateEdit(this, this, "DateEdit2", Left2 + 126, y));
    label(Left2 + 250, "по");
    DateEdit3 = named(PlaceDateEdit(this, this, "DateEdit3", Left2 + 274, y));
    y += RowStep;
    label(Left1, "Вибув з:");
    Edit6 = edit("Edit6", Left2, 450);
    y += RowStep;
    label(Left1, "Проїзд дозволяється:");
    Edit10 = edit("Edit10", Left2, 450);

    y += RowStep + 8;
    // Three lines in the column of the captions: a label breaks its lines only when it wraps.
    TLabel* list = PlaceLabel(this, this, "Label15", Left1, y, "Список");
    list->SetWordWrap(true);
    list->SetWidth(Left2 - Left1 - 8);
    list->SetCaption(QStringLiteral("Список\nвідряджених\nу розпорядженні:"));
    SpMem = Place<TMemo>(this, this, "SpMem", Left2, y, 450, 100);
    SpMem->SetScrollBars(ssVertical);
    // Placed 64 pixels down so it sits under the three-line caption, inside the memo's 100-pixel
    // height.
    BitBtn5 = Place<TBitBtn>(this, this, "BitBtn5", Left1, y + 64, 110, 26);
    BitBtn5->SetCaption(QStringLiteral("Очистити"));
    BitBtn5->OnClick = [this](TObject* S) { BitBtn5Click(S); };

    // Moves past the memo's 100-pixel height plus a 16-pixel gap to the button row.
    y += 100 + 16;
    BitBtn3 = Place<TBitBtn>(this, this, "BitBtn3", Left1 + 60, y, 170, 28);
    BitBtn3->SetCaption(QStringLiteral("Друк розпорядження"));
    BitBtn3->OnClick = [this](TObject* S) { BitBtn3Click(S); };
    BitBtn2 = Place<TBitBtn>(this, this, "BitBtn2", Left1 + 250, y, 170, 28);
    BitBtn2->SetCaption(QStringLiteral("Друк посвідчення"));
    BitBtn2->OnClick = [this](TObject* S) { BitBtn2Click(S); };
    BitBtn1 = Place<TBitBtn>(this, this, "BitBtn1", Left1 + 440, y, 120, 28);
    BitBtn1->SetCaption(QStringLiteral("Закрити"));
    BitBtn1->SetModalResult(mrOk);
    // Esc closes the dialog as "Закрити" does, keeping what was typed
    BitBtn1->SetCancel(true);
    // Leaves 44 pixels under the 28-high buttons.
    SetClientHeight(y + 44);

    // Each showing starts afresh; coming back from a dialog of its own (the year, a preview)
    // keeps what the window shows.
    OnShow = [this](TObject* S) { FormActivate(S); };
    OnClose = [this](TObject* S, TCloseAction& A) { FormClose(S, A); };
    EndLoading();
    // Runs after EndLoading, once every kept control exists, so each can receive its stored text.
    FormCreate(this);
}

TCmdrForm::~TCmdrForm() {
    if (CmdrForm == this) CmdrForm = nullptr;
}

// FormCreate and FormClose walk this same list, so a control added here is both filled and saved,
// always paired with the same string.
std::vector<std::pair<TControl*, QString*>> TCmdrForm::KeptFields() const {
    return {{Edit2, &ComndNomUd},    {Edit5, &ComndNomRoz},    {DateEdit1, &ComndDatUd},
            {DateEdit2, &ComndDatZ}, {DateEdit3, &ComndDatPo}, {Edit1, &ComndPunkt},
            {Edit3, &ComndMeta},     {Edit4, &ComndTerm},      {Edit6, &ComndVib},
            {Edit7, &ComndCntry},    {Edit8, &ComndCity},      {Edit9, &ComndEnt},
            {Edit10, &ComndDozv}};
}

void TCmdrForm::FormCreate(TObject*) {
    // Date edits take their stored string as plain text too; an empty string leaves the field
    // empty.
    for (auto [control, value] : KeptFields())
        control->SetText(*value);
}

void TCmdrForm::FormActivate(TObject*) {
    // The lookups' datasets before the list, whose rows take their names from them.
    DM->IBpodr->Open();
    DM->IBprof->Open();
    DM->SetQueryLine(3, QString());
    DM->IBQuery->Open();
    // every showing starts at its first field, on the list's first employee, wherever the last
    // one was left
    DM->IBQuery->First();
    // An empty list sets an empty value, so the lookup shows no employee.
    RxDBLookupCombo1->SetValue(
        DM->IBQuery->IsEmpty() ? QString()
                               : DM->IBQuery->FieldByName(QStringLiteral("TAB"))->GetAsString());
    SetActiveControl(Edit2);
}

void TCmdrForm::FormClose(TObject*, TCloseAction&) {
    for (auto [control, value] : KeptFields()) {
        // Plain edits keep whatever text they hold; only date edits are checked before anything is
        // kept.
        auto* date = dynamic_cast<TCustomDateEdit*>(control);
        if (!date) {
            *value = control->GetText();
            continue;
        }
        // a date is kept in full; one left half typed never takes the place of the date kept,
        // and the field shows the date kept again, for the next showing
        TDateTime d = 0;
        // For example, an emptied date clears the stored string; a complete record date replaces
        // it; a half-typed one resets the field to NullDate when nothing was stored, otherwise to
        // the stored text.
        const TTypedDate kind = date->ReadTyped(d);
        if (kind == tdEmpty)
            value->clear();
        else if (kind == tdDate && IsRecordDate(d))
            *value = DateToStr(d);
        else if (value->isEmpty())
            date->SetDate(NullDate); // (today's, as the dialog first showed it)
        else
            date->SetText(*value);
    }
    // Closes the three datasets FormActivate opened, so the next showing reads them afresh.
    DM->IBpodr->Close();
    DM->IBQuery->Close();
    DM->IBprof->Close();
}

void TCmdrForm::RxDBLookupCombo1Change(TObject*) {
    // The employee list stands on the chosen employee: the name, patronymic and position
    // follow it.
    const QString tab = RxDBLookupCombo1->GetValue();
    // An empty value or a closed list leaves the cursor where it is; Locate with no options
    // matches TAB exactly.
    if (!tab.isEmpty() && DM->IBQuery->GetActive())
        DM->IBQuery->Locate(QStringLiteral("TAB"), Variant(tab), TLocateOptions{});
}

QString TCmdrForm::ListLine(const QString& Family, const QString& Name, const QString& Patr,
                            const QString& Position, const QString& Category) {
    // Only the position's first word is used. For example, "інженер з охорони праці" has its first
    // blank at 7, giving "інженер"; with Category "ПРОВ" it becomes "ПРОВ. інженер", and after
    // toLower the line reads "Шевченко Т.Г. - пров. інженер". An empty Name or Patr leaves only
    // its dot.
    const int blank = Position.indexOf(u' ');
    QString w = blank < 0 ? Position : Position.left(blank);
    if (Category == u"ПРОВ") w = QStringLiteral("ПРОВ. ") + w;
    return Family + u' ' + Name.left(1) + u'.' + Patr.left(1) + QStringLiteral(". - ") +
           w.toLower();
}

void TCmdrForm::BitBtn4Click(TObject*) {
    TIBQuery* who = DM->IBQuery;
    // Nothing is added while the list is closed or has no rows.
    if (!who->GetActive() || who->IsEmpty()) return;
    auto text = [who](const char* Field) {
        return who->FieldByName(QString::fromLatin1(Field))->GetAsString();
    };
    QString position;
    // The position name is looked up by the row's CPROF code; an unknown code leaves it empty, so
    // the line ends in " - ".
    if (DM->IBprof->Locate(QStringLiteral("CODPROF"), Variant(text("CPROF")), TLocateOptions{}))
        position = DM->IBprof->FieldByName(QStringLiteral("NAMPROF"))->GetAsString();
    SpMem->GetLines()->Add(
        ListLine(text("FAMILY"), text("NAME"), text("PATR"), position, text("NKAT")));
}

void TCmdrForm::BitBtn5Click(TObject*) {
    SpMem->GetLines()->Clear();
}

QString TCmdrForm::Stroka() const {
    QStringList lines;
    TStrings* memo = SpMem->GetLines();
    // Lines holding only spaces are dropped, but kept lines go in untrimmed: "A", "  ", "B" become
    // "A, B".
    for (int i = 0; i < memo->Count(); ++i)
        if (!memo->GetStrings(i).trimmed().isEmpty()) lines << memo->GetStrings(i);
    return lines.join(QStringLiteral(", "));
}

// The three dates go through ReportDate; the texts are passed as typed.
TReportValues TCmdrForm::CommonVars() {
    // FullOrg, Org and Boss come with every report.
    return {{QStringLiteral("NomRoz"), Variant(Edit5->GetText())},
            {QStringLiteral("DatUd"), ReportDate(DateEdit1->GetDate())},
            {QStringLiteral("DatZ"), ReportDate(DateEdit2->GetDate())},
            {QStringLiteral("DatPo"), ReportDate(DateEdit3->GetDate())},
            {QStringLiteral("Meta"), Variant(Edit3->GetText())},
            {QStringLiteral("Term"), Variant(Edit4->GetText())}};
}

bool TCmdrForm::TripDatesInOrder() {
    const TDateTime from = DateEdit2->GetDate(), to = DateEdit3->GetDate();
    // An unset date at either end skips the check, and a trip ending the day it starts passes.
    if (from == NullDate || to == NullDate || to >= from) return true;
    GetUserInteraction()->MessageBox(
        QStringLiteral("Відрядження не може закінчитися раніше, ніж почалося: дата «по» (%1) "
                       "раніше за дату «з» (%2). Виправте дати.")
            .arg(DateToStr(to), DateToStr(from)),
        QStringLiteral("Помилка"), MB_OK | MB_ICONERROR);
    // The end date is focused and selected only when it can take focus, so the message never fails
    // on a hidden or disabled field.
    if (DateEdit3->CanFocus()) {
        DateEdit3->SetFocus();
        DateEdit3->SelectAll();
    }
    return false;
}

void TCmdrForm::BitBtn2Click(TObject*) {
    // Returns without printing when a date is malformed or the trip ends before it starts; both
    // checks report to the user themselves.
    if (!DatesTyped({DateEdit1, DateEdit2, DateEdit3}, true) || !TripDatesInOrder()) return;
    TReportValues vars = CommonVars();
    vars.insert(vars.end(), {{QStringLiteral("NomUd"), Variant(Edit2->GetText())},
                             {QStringLiteral("Punkt"), Variant(Edit1->GetText())},
                             {QStringLiteral("Vib"), Variant(Edit6->GetText())}});
    // The certificate adds its number, destination and departure point to the shared variables.
    PrintReport(QStringLiteral("comand.frf"), vars);
}

void TCmdrForm::BitBtn3Click(TObject*) {
    if (!DatesTyped({DateEdit1, DateEdit2, DateEdit3}, true) || !TripDatesInOrder()) return;
    TReportValues vars = CommonVars();
    // The order adds the joined employee list and the country, city, enterprise and permitted
    // travel.
    vars.insert(vars.end(), {{QStringLiteral("Stroka"), Variant(Stroka())},
                             {QStringLiteral("Cntry"), Variant(Edit7->GetText())},
                             {QStringLiteral("City"), Variant(Edit8->GetText())},
                             {QStringLiteral("Ent"), Variant(Edit9->GetText())},
                             {QStringLiteral("Dozv"), Variant(Edit10->GetText())}});
    PrintReport(QStringLiteral("rozp.frf"), vars);
}
