/*
 * Builds the sick-leave sheets window over the data module's IBhel dataset, entirely in code: a
 * button panel, a panel of fields laid out on four columns, and a list below with totals. Choosing
 * a personnel number in the lookup copies that employee's name, category, sex and birth date into
 * the sheet through copyEmployee. Each of the three buttons asks for a period in PeriodForm and
 * prints a report. The report's rows come from a select over health, built by ReportSql from the
 * months of HEL_MES, which is run on DM->Select when PrintReport hands over the report. HealthForm
 * points at the open window and is cleared when it goes.
 */
#include "HealthUnit.h"

#include "DMUnit.h"
#include "Dates.h"
#include "ReportPrint.h"
#include "RecordBuild.h"
#include "ReportDlgs.h"

// The open window, if any; the destructor and Gone set it back to null.
THealthForm* HealthForm = nullptr;

// The HEL_VID drop-down choices in their order; the sixth must stay word for word the text
// ReportSql filters on, or the injuries report finds no sheets.
const char* const IllnessKinds[7] = {
    "ОРЗ, ОРВІ, простудне", "серцево-судинне",         "шлункове", "опорно-рухове",
    "по догляду",           "невиробничий травматизм", "інше"};

namespace {

// The x positions of the field panel's four columns; a caption is padded out to the next column so
// that the fields of every line start at the same x.
constexpr int Left1 = 12, Left2 = 170, Left3 = 470, Left4 = 640;

} // namespace

THealthForm::THealthForm(TComponent* AOwner)
    : TRecordForm(AOwner, "HealthForm", "Лікарняні листи", DM->IBhel, DM->DShel, {DM->IBQuery}) {
    BeginLoading();
    makeNameHeader("HEL_F", "HEL_N", "HEL_P");
    makeButtons();
    makeFields();
    makeGrid();
    // The keyboard starts in the sheet's first field: the tool bar's record commands act on
    // the sheets from the start.
    SetActiveControl(RxDBLookupCombo1);
    // Owned by this window through its TComponent owner, so it is freed with the window.
    new TFirstFieldOnInsert(this, DM->IBhel, RxDBLookupCombo1);
    EndLoading();
    // Called directly once building ends, so the datasets open with their controls and grid
    // already bound.
    FormCreate(this);
}

THealthForm::~THealthForm() {
    // Only this window's own pointer is cleared, so a newer window already stored in HealthForm
    // keeps it.
    if (HealthForm == this) HealthForm = nullptr;
}

void THealthForm::Gone() {
    HealthForm = nullptr;
}

void THealthForm::makeButtons() {
    // Buttons start at x 640 and step by 116, their width of 110 plus a gap of 6: 640, 756, 872.
    int x = 640;
    for (auto [button, name, caption, handler] :
         {std::tuple{&BitBtn1, "BitBtn1", "Звіт", &THealthForm::BitBtn1Click},
          {&BitBtn2, "BitBtn2", "Травматизм", &THealthForm::BitBtn2Click},
          {&BitBtn3, "BitBtn3", "Види захв.", &THealthForm::BitBtn3Click}}) {
        TBitBtn* b = Place<TBitBtn>(this, Panel1, name, x, 6, 110, 28);
        b->SetCaption(QString::fromUtf8(caption));
        // The member pointer is bound to this window, so a click runs that window's own handler.
        b->OnClick = [this, h = handler](TObject* S) { (this->*h)(S); };
        *button = b;
        x += 116;
    }
}

void THealthForm::makeFields() {
    Panel2 = Place<TPanel>(this, this, "Panel2", 0, 40, 800, 180);
    Panel2->SetAlign(alTop);
    Panel2->SetBevelOuter(bvLowered);
    TLinePlacer p(this, Panel2, DM->DShel, Left1, 10);
    // Writes Text, then skips by the distance from the current x to Right, so the next control
    // starts at Right whatever the caption's width, e.g. "Таб. № " at 12 puts the lookup at 170.
    auto caption = [&p](const char* Text, int Right) {
        p.Caption(Text);
        p.Skip(Right - p.X());
    };
    caption("Таб. № ", Left2);
    RxDBLookupCombo1 =
        p.Lookup("RxDBLookupCombo1", "HEL_TAB", 380, DM->DataSource, "TAB", "TAB;FAMILY;NAME;PATR");
    RxDBLookupCombo1->OnChange = [this](TObject* S) { RxDBLookupCombo1Change(S); };
    findBySurname(RxDBLookupCombo1);
    fieldControls["HEL_TAB"] = RxDBLookupCombo1;
    // The sheet number goes 30 past the fourth column, at x 670.
    p.Skip(Left4 + 30 - p.X());
    p.Caption("№ лікарняного листа");
    fieldControls["HEL_NUM"] = p.Edit("DBEdit1", "HEL_NUM", 100);

    p.NewLine(Left1);
    caption("Прізвище", Left2);
    fieldControls["HEL_F"] = p.Edit("DBEdit2", "HEL_F", 160, true);
    p.Caption("Ім'я");
    fieldControls["HEL_N"] = p.Edit("DBEdit3", "HEL_N", 140, true);
    p.Caption("По батькові");
    fieldControls["HEL_P"] = p.Edit("DBEdit4", "HEL_P", 160, true);

    p.NewLine(Left1);
    caption("Категорія", Left2);
    fieldControls["HEL_KAT"] = p.Edit("DBEdit5", "HEL_KAT", 130, true);
    p.Caption("Стать");
    fieldControls["HEL_SEX"] = p.Edit("DBEdit6", "HEL_SEX", 30, true);
    p.Caption("Дата народження");
    fieldControls["HEL_BDATE"] = p.Edit("DBEdit7", "HEL_BDATE", 90, true);

    p.NewLine(Left1);
    caption("Вид захворювання", Left2);
    QStringList kinds;
    for (const char* k : IllnessKinds)
        kinds << QString::fromUtf8(k);
    DBComboBox1 = p.Combo("DBComboBox1", "HEL_VID", 240, kinds);
    fieldControls["HEL_VID"] = DBComboBox1;

    p.NewLine(Left1);
    caption("Дата початку зах.", Left2);
    fieldControls["HEL_BEG"] = p.Date("DBDateEdit1", "HEL_BEG");
    // The end date's caption starts at the third column (470) and its field at the fourth (640).
    p.Skip(Left3 - p.X());
    caption("Дата закінчення зах.", Left4);
    fieldControls["HEL_END"] = p.Date("DBDateEdit2", "HEL_END");

    p.NewLine(Left1);
    caption("Кількість днів", Left2);
    fieldControls["HEL_DAYS"] = p.Edit("DBEdit8", "HEL_DAYS", 60);
    p.Skip(Left3 - p.X());
    caption("Сума виплати", Left4);
    fieldControls["HEL_SUM"] = p.Edit("DBEdit9", "HEL_SUM", 104);
    p.Skip(30);
    p.Caption("Місяць");
    fieldControls["HEL_MES"] = p.Date("DBDateEdit3", "HEL_MES");
}

void THealthForm::makeGrid() {
    // Top 220 is below the field panel (40 + 180); alClient then makes it fill the rest.
    DBGridEh1 = Place<TDBGridEh>(this, this, "DBGridEh1", 0, 220, 800, 300);
    EscapeTakesBackRefused(DBGridEh1);
    DBGridEh1->SetAlign(alClient);
    DBGridEh1->SetDataSource(DM->DShel);
    LeaveDeleteQuestionToDataModule(DBGridEh1);
    DBGridEh1->SetPopupMenu(DM->DBPopMenu);
    DBGridEh1->SetFlat(true);
    DBGridEh1->SetFooterColor(clYellow);
    struct {
        const char *Field, *Title;
        int Width;
    } cols[] = {{"HEL_NUM", "№ листа", 80},       {"HEL_F", "Прізвище", 130},
                {"HEL_N", "Ім'я", 100},           {"HEL_P", "По батькові", 120},
                {"HEL_VID", "Захворювання", 170}, {"HEL_SUM", "Сума виплати", 100},
                {"HEL_BEG", "Початок", 84},       {"HEL_END", "Закінчення", 84},
                {"HEL_DAYS", "Кільк.днів", 74},   {"HEL_MES", "Місяць", 84}};
    for (const auto& c : cols)
        AddColumn(DBGridEh1, c.Field, c.Title, c.Width)->GetTitle()->SetAlignment(taCenter);
    TDBGridColumnsEh* columns = DBGridEh1->GetColumns();
    // Column 0 (HEL_NUM) gets the "Всього" label and column 1 (HEL_F) the centred record count.
    CountFooters(DBGridEh1, columns->GetItems(0), columns->GetItems(1), true);
    // 5 and 8 are the positions of HEL_SUM and HEL_DAYS in cols; reordering cols must change these
    // numbers.
    for (int i : {5, 8}) {
        TColumnFooterEh* f = columns->GetItems(i)->GetFooter();
        f->SetValueType(fvtSum);
        f->GetFont()->SetStyle(TFontStyles{fsBold});
    }
}

// ---- opening and closing --------------------------------------------------------------------

void THealthForm::FormCreate(TObject*) {
    // Everybody, the dismissed too, can be chosen.
    DM->SetQueryLine(3, QString());
    DM->IBQuery->Open();
    DM->IBhel->Open();
    // The sums paid in hryvnias and kopecks, shown grouped by thousands (the field, the list and
    // the footer's total) and edited without the grouping.
    if (auto* sum = dynamic_cast<TNumericField*>(DM->IBhel->FindField(QStringLiteral("HEL_SUM")))) {
        // With the locale's separators, 12345.5 shows as 12,345.50 and is edited as 12345.50.
        sum->SetDisplayFormat(QStringLiteral("#,##0.00"));
        sum->SetEditFormat(QStringLiteral("0.00"));
    }
}

void THealthForm::RxDBLookupCombo1Change(TObject*) {
    // Each pair maps the chosen employee's column to the sheet field it fills.
    copyEmployee("HEL_TAB", {{"FAMILY", "HEL_F"},
                             {"NAME", "HEL_N"},
                             {"PATR", "HEL_P"},
                             {"KAT", "HEL_KAT"},
                             {"SEX", "HEL_SEX"},
                             {"BDATE", "HEL_BDATE"}});
}

// ---- the reports ----------------------------------------------------------------------------

QStringList THealthForm::ReportSql(THealthReport Report, TDateTime From, TDateTime To) {
    // Year and month compared as one number, so that a period may cross a year end.
    const QString month =
        QStringLiteral("EXTRACT(YEAR FROM HEL_MES)*100+EXTRACT(MONTH FROM HEL_MES)");
    // A From in month 11 of year Y gives Y*100+11 and a To in month 2 of Y+1 gives (Y+1)*100+2, a
    // larger number, so the range holds; the day is ignored, so whole months count.
    const int from = YearOf(From) * 100 + MonthOf(From), to = YearOf(To) * 100 + MonthOf(To);
    // The where clause opens a bracket that the last line closes, so the injuries condition can be
    // added inside it.
    QStringList lines{QStringLiteral("select * from health"),
                      QStringLiteral("where (%1>=%2 and").arg(month).arg(from),
                      QStringLiteral("%1<=%2").arg(month).arg(to)};
    // Here the added line carries the closing bracket; otherwise it goes on the upper bound's
    // line, so both texts are balanced.
    if (Report == hrInjuries)
        lines << QStringLiteral("and HEL_VID='невиробничий травматизм')");
    else
        lines.last().append(u')');
    // Sorting by kind keeps the sheets of one illness together for the kinds report.
    if (Report == hrByKind) lines << QStringLiteral("order by HEL_VID");
    return lines;
}

void THealthForm::report(THealthReport Report) {
    // the reports list the sheets as they are stored: an edit is saved or dropped first
    if (!savedForPrinting()) return;
    if (PeriodForm->ShowModal() != mrOk) return;
    const QString fromText = PeriodForm->DateEdit1->GetText();
    const QString toText = PeriodForm->DateEdit2->GetText();
    // A text that is no date stops here with the conversion error.
    const TDateTime from = StrToDate(fromText), to = StrToDate(toText);
    // Report is the index, so each of its values must be the position of its template here.
    static const char* const templates[] = {"health.frf", "travm.frf", "vidhel.frf"};
    // The typed texts go to the report as z and do; the callback captures locals by reference and
    // so serves only during this call, re-running DM->Select with ReportSql and pointing
    // frDBDataSet1 at it.
    PrintReport(QString::fromLatin1(templates[Report]),
                {{QStringLiteral("z"), Variant(fromText)}, {QStringLiteral("do"), Variant(toText)}},
                [&](TfrReport*) {
                    TIBQuery* q = DM->Select;
                    // Closed first so the new SQL takes effect on Open.
                    q->Close();
                    q->GetSQL()->Clear();
                    q->GetSQL()->AddStrings(ReportSql(Report, from, to));
                    q->Open();
                    DM->frDBDataSet1->SetDataSet(q);
                });
}

void THealthForm::BitBtn1Click(TObject*) {
    report(hrAll);
}

void THealthForm::BitBtn2Click(TObject*) {
    report(hrInjuries);
}

void THealthForm::BitBtn3Click(TObject*) {
    report(hrByKind);
}
