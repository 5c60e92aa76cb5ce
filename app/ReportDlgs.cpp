/*
 * Builds in code the five small dialogs that ask for report parameters, keeps one global pointer
 * to each, and shares the date checks they use before closing. Each constructor places its
 * controls between BeginLoading and EndLoading and then wires handlers. The date and month dialogs
 * reset their values on every activation, while the certificate and name dialogs only move the
 * focus and keep what was typed. Pressing "Продовжити" raises OnCloseQuery, which runs DatesTyped
 * over the date edits; the first edit that fails gets a message and the focus, and the dialog
 * stays open.
 */
#include "ReportDlgs.h"

#include "DateUtil.h"
#include "Dates.h"
#include "Dialogs.h"
#include "FormBuild.h"
#include "RecordDates.h"

// All start null; the header exports them, so code that shows a dialog reaches it through these
// pointers once it has been created.
TTimeForm* TimeForm = nullptr;
TPeriodForm* PeriodForm = nullptr;
TQuetForm* QuetForm = nullptr;
TUdostForm* UdostForm = nullptr;
TWrkForm* WrkForm = nullptr;

// The month list is filled in this order, so a list index is the month number minus one (March is
// index 2).
const char16_t* const MonthNamesUa[12] = {u"січень",   u"лютий",   u"березень", u"квітень",
                                          u"травень",  u"червень", u"липень",   u"серпень",
                                          u"вересень", u"жовтень", u"листопад", u"грудень"};

namespace {

// Every button made here is 108 by 27. Its modal result ends a modal showing with that result,
// which the close checks below test against mrOk.
TBitBtn* button(TComponent* Owner, TWinControl* Parent, const char* Name, int L, int Top,
                TBitBtnKind Kind, const char* Caption, TModalResult Result) {
    TBitBtn* b = Place<TBitBtn>(Owner, Parent, Name, L, Top, 108, 27);
    b->SetKind(Kind);
    b->SetCaption(QString::fromUtf8(Caption));
    b->SetModalResult(Result);
    return b;
}

QString today() {
    return DateToStr(Date());
}

// The dialog closes by "Продовжити" only with whole dates in the edits.
void checkDatesOnOk(TForm* F, const std::vector<TCustomDateEdit*>& Edits) {
    // The handler keeps its own copy of Edits, so the list outlives the call. Only mrOk is
    // checked: Cancel or the window's close box closes the dialog without any check.
    F->OnCloseQuery = [F, Edits](TObject*, bool& CanClose) {
        if (F->GetModalResult() == mrOk && !DatesTyped(Edits)) CanClose = false;
    };
}

// Every showing starts in the first date with its text selected, as the first one does: the
// keyboard would otherwise stay where it was when the dialog last closed (the second date, a
// button), and a date typed would go after the shown one or nowhere.
void startIn(TForm* F, TCustomDateEdit* First) {
    F->SetActiveControl(First);
    First->SelectAll();
}

} // namespace

// The arguments are swapped on purpose: To fills the first placeholder (the end) and From fills
// the second (the start), matching the order of the sentence.
QString PeriodOrderError(const QString& From, const QString& To) {
    return QStringLiteral("Кінець періоду (%1) раніше за його початок (%2). Введіть у полі «з» "
                          "перший день періоду, у полі «до» — останній.")
        .arg(To, From);
}

// Edits are checked in order and the loop stops at the first failure, so later edits are neither
// checked nor rewritten. An empty vector gives true.
bool DatesTyped(const std::vector<TCustomDateEdit*>& Edits, bool EmptyAllowed) {
    for (TCustomDateEdit* e : Edits) {
        TDateTime d = NullDate;
        QString text;
        switch (e->ReadTyped(d)) {
        case tdEmpty:
            // Inside the switch, continue moves to the next edit and skips the message; break
            // falls through to the message below with text set.
            if (EmptyAllowed) continue;
            text = QStringLiteral("Введіть дату.");
            break;
        case tdNotDate:
            text = TypedDateError(e->GetText(), ControlCaption(e));
            break;
        case tdDate:
            // A date that parses but lies outside the years a record may hold is refused like a
            // malformed one.
            if (!IsRecordDate(d)) {
                text = RecordYearError(ControlCaption(e), d);
                break;
            }
            // a short form ("5.3.86") is shown, and read by whoever takes the text, in full
            if (e->GetText() != FormatDateTime(e->GetEditFormat(), d)) e->SetDate(d);
            // A good date goes to the next edit; only the failing cases reach the message.
            continue;
        }
        GetUserInteraction()->MessageBox(text, QStringLiteral("Помилка"), MB_OK | MB_ICONERROR);
        TCustomForm* form = GetParentForm(e);
        // The focus moves only when the edit's form is showing and the edit can take it. When the
        // check runs for a hidden form, the message still appears but the focus stays where it is.
        if (form && form->GetVisible() && e->CanFocus()) {
            e->SetFocus();
            e->SelectAll();
        }
        return false;
    }
    return true;
}

TTimeForm::TTimeForm(TComponent* AOwner) : TForm(AOwner) {
    BeginLoading();
    SetUpDialog(this, "TimeForm", "Введіть дату", 252, 96);
    DateEdit1 = PlaceDateEdit(this, this, "DateEdit1", 70, 16);
    BitBtn1 = button(this, this, "BitBtn1", 12, 56, bkOK, "Продовжити", mrOk);
    BitBtn2 = button(this, this, "BitBtn2", 132, 56, bkCancel, "Скасувати", mrCancel);
    // OnActivate runs each time the dialog becomes active, so a date typed at an earlier showing
    // is replaced with today's.
    OnActivate = [this](TObject* S) { FormActivate(S); };
    checkDatesOnOk(this, {DateEdit1});
    EndLoading();
}

void TTimeForm::FormActivate(TObject*) {
    DateEdit1->SetText(today());
    startIn(this, DateEdit1);
}

TPeriodForm::TPeriodForm(TComponent* AOwner) : TForm(AOwner) {
    BeginLoading();
    SetUpDialog(this, "PeriodForm", "Період", 300, 124);
    GroupBox1 = Place<TGroupBox>(this, this, "GroupBox1", 8, 4, 284, 72);
    GroupBox1->SetCaption(QStringLiteral(" Введіть період "));
    Label1 = PlaceLabel(this, GroupBox1, "Label1", 12, 32, "з");
    DateEdit1 = PlaceDateEdit(this, GroupBox1, "DateEdit1", 28, 28);
    Label1->SetFocusControl(DateEdit1);
    Label2 = PlaceLabel(this, GroupBox1, "Label2", 148, 32, "до");
    DateEdit2 = PlaceDateEdit(this, GroupBox1, "DateEdit2", 166, 28);
    Label2->SetFocusControl(DateEdit2);
    BitBtn1 = button(this, this, "BitBtn1", 36, 86, bkOK, "Продовжити", mrOk);
    BitBtn2 = button(this, this, "BitBtn2", 156, 86, bkCancel, "Скасувати", mrCancel);
    OnActivate = [this](TObject* S) { FormActivate(S); };
    // a period that ends before it starts holds no day: told, and the dialog waits
    OnCloseQuery = [this](TObject*, bool& CanClose) {
        // Cancel and the close box skip both checks.
        if (GetModalResult() != mrOk) return;
        if (!DatesTyped({DateEdit1, DateEdit2})) {
            CanClose = false;
        } else if (DateEdit2->GetDate() < DateEdit1->GetDate()) {
            CanClose = false;
            GetUserInteraction()->MessageBox(
                PeriodOrderError(DateEdit1->GetText(), DateEdit2->GetText()),
                QStringLiteral("Помилка"), MB_OK | MB_ICONERROR);
            // The end date takes the focus because it is the field the message tells the user to
            // correct.
            DateEdit2->SetFocus();
            DateEdit2->SelectAll();
        }
    };
    EndLoading();
}

void TPeriodForm::FormActivate(TObject*) {
    DateEdit1->SetText(today());
    DateEdit2->SetText(today());
    startIn(this, DateEdit1);
}

TQuetForm::TQuetForm(TComponent* AOwner) : TForm(AOwner) {
    BeginLoading();
    SetUpDialog(this, "QuetForm", "Місяць та рік", 260, 128);
    GroupBox1 = Place<TGroupBox>(this, this, "GroupBox1", 8, 4, 244, 76);
    GroupBox1->SetCaption(QStringLiteral("Введіть місяць та рік"));
    Label1 = PlaceLabel(this, GroupBox1, "Label1", 12, 22, "Місяць:");
    ComboBox1 = Place<TComboBox>(this, GroupBox1, "ComboBox1", 12, 40, 124, 21);
    // A drop-down list allows only its items to be chosen, so ItemIndex always maps to a month as
    // set up above.
    ComboBox1->SetStyle(csDropDownList);
    ComboBox1->SetDropDownCount(12);
    for (const char16_t* m : MonthNamesUa)
        ComboBox1->GetItems()->Add(QString::fromUtf16(m));
    Label2 = PlaceLabel(this, GroupBox1, "Label2", 150, 22, "Рік:");
    SpinEdit1 = Place<TSpinEdit>(this, GroupBox1, "SpinEdit1", 150, 40, 80, 21);
    // Years outside 1990–2100 cannot be entered.
    SpinEdit1->SetMinValue(1990);
    SpinEdit1->SetMaxValue(2100);
    BitBtn1 = button(this, this, "BitBtn1", 76, 90, bkOK, "Продовжити", mrOk);
    BitBtn1->OnClick = [this](TObject* S) { BitBtn1Click(S); };
    OnActivate = [this](TObject* S) { FormActivate(S); };
    EndLoading();
    SpinEdit1->SetValue(YearOf(Date()));
}

void TQuetForm::FormActivate(TObject*) {
    // The index is the month minus one: in March, item 2.
    ComboBox1->SetItemIndex(MonthOf(Date()) - 1);
    SpinEdit1->SetValue(YearOf(Date()));
    // a year typed replaces the one shown, at every showing (setting the value unselects it)
    SpinEdit1->SelectAll();
    // and the showing starts in the month (the year, when only a year is asked), wherever the
    // last one was left
    SetActiveControl(ComboBox1->GetEnabled() ? static_cast<TWinControl*>(ComboBox1) : SpinEdit1);
}

void TQuetForm::BitBtn1Click(TObject*) {
    // Re-enabling the month controls on every OK means that a caller that disabled them for a
    // year-only question leaves the dialog ready for a month and year next time. FormActivate uses
    // ComboBox1's enabled state to choose where the focus starts.
    Label1->SetEnabled(true);
    ComboBox1->SetEnabled(true);
    SetModalResult(mrOk);
}

TUdostForm::TUdostForm(TComponent* AOwner) : TForm(AOwner) {
    BeginLoading();
    SetUpDialog(this, "UdostForm", "Друк посвідчень", 256, 190);
    GroupBox1 = Place<TGroupBox>(this, this, "GroupBox1", 8, 4, 240, 136);
    GroupBox1->SetCaption(QStringLiteral(" Номера посвідчень "));
    TEdit** edits[] = {&Edit1, &Edit2, &Edit3, &Edit4};
    const char* names[] = {"Edit1", "Edit2", "Edit3", "Edit4"};
    // The four edits are 27 apart, at tops 24, 51, 78 and 105. Nothing resets their text, so the
    // numbers typed last time are still there.
    for (int i = 0; i < 4; ++i)
        *edits[i] = Place<TEdit>(this, GroupBox1, names[i], 16, 24 + i * 27, 208, 21);
    BitBtn1 = button(this, this, "BitBtn1", 14, 152, bkOK, "Продовжити", mrOk);
    BitBtn2 = button(this, this, "BitBtn2", 134, 152, bkCancel, "Скасувати", mrCancel);
    // every showing starts in the first number, wherever the last one was left
    OnShow = [this](TObject*) { SetActiveControl(Edit1); };
    EndLoading();
}

TWrkForm::TWrkForm(TComponent* AOwner) : TForm(AOwner) {
    BeginLoading();
    SetUpDialog(this, "WrkForm", "ПІБ працівника", 330, 132);
    GroupBox1 = Place<TGroupBox>(this, this, "GroupBox1", 8, 4, 314, 80);
    GroupBox1->SetCaption(QStringLiteral(" ПІБ працівника відділу кадрів "));
    Label1 =
        PlaceLabel(this, GroupBox1, "Label1", 12, 22, "Виберіть ПІБ працівника відділу кадрів");
    CmbBox = Place<TComboBox>(this, GroupBox1, "CmbBox", 12, 42, 290, 21);
    // This OK button is sized here rather than built with button(). Being the default button,
    // Enter closes the dialog with mrOk; the dialog has no Cancel button and no close check, and
    // the constructor adds no names to CmbBox.
    BitBtn1 = Place<TBitBtn>(this, this, "BitBtn1", 127, 94, 76, 27);
    BitBtn1->SetCaption(QStringLiteral("OK"));
    BitBtn1->SetDefault(true);
    BitBtn1->SetModalResult(mrOk);
    // every showing starts in the name, wherever the last one was left
    OnShow = [this](TObject*) { SetActiveControl(CmbBox); };
    EndLoading();
}
