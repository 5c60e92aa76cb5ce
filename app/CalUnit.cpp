/*
 * Shows and edits a year's calendar of working days, days off and holidays in twelve month grids,
 * read through the data module and written by SaveCalendar. Each grid's tag is its month number,
 * and its day cells map into the form's cells table at the month's first-weekday offset plus the
 * day minus one; the draw handler colours each cell by its mark. A double click, Return or the
 * menu key on a day records the chosen cell and opens the popup menu, whose items set that cell's
 * mark and flag the calendar unsaved. Creating, opening and closing first pass through
 * marksSavedOrDropped, so unsaved marks are saved or dropped, or the action is abandoned.
 */
#include "CalUnit.h"

#include "CalTable.h"
#include "DMUnit.h"
#include "Dialogs.h"
#include "FormBuild.h"
#include "ReportDlgs.h"

TCalForm* CalForm = nullptr;

namespace {

const char16_t* const WeekDays[7] = {u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб", u"Вс"};
const char* const MonthCaptions[12] = {"Січень",   "Лютий",   "Березень", "Квітень",
                                       "Травень",  "Червень", "Липень",   "Серпень",
                                       "Вересень", "Жовтень", "Листопад", "Грудень"};

// Grids are laid out four months across and three down. Each grid is 7 * (18 + 1) + 4 = 137 wide
// and 7 * (17 + 1) + 4 = 130 high, so with its 18-high label it fits within the 156 by 162 step.
constexpr int CellWidth = 18, CellHeight = 17, GridLeft = 12, GridTop = 64, GridStepX = 156,
              GridStepY = 162, LabelHeight = 18;

// Days painted red: the day-off mark, or a weekday name used as a mark.
bool isDayOff(const QString& Mark) {
    return Mark == u"в" || Mark == u"Вс" || Mark == u"Сб";
}

QString titleOf(int Year) {
    return QStringLiteral("Календар на %1 рік").arg(Year);
}

} // namespace

TCalForm::TCalForm(TComponent* AOwner) : TForm(AOwner) {
    BeginLoading();
    // The client area is 12 * 2 + 4 * 156 - 16 = 632 wide and 64 + 3 * 162 + 30 = 580 high, which
    // leaves room for the legend under the third row of grids.
    SetUpDialog(this, "CalForm", "Календар", GridLeft * 2 + 4 * GridStepX - 16,
                GridTop + 3 * GridStepY + 30);
    SetShowHint(true);

    ToolBar1 = Place<TToolBar>(this, this, "ToolBar1", 0, 0, 400, 26);
    ToolBar1->SetAlign(alTop);
    ToolBar1->SetFlat(true);
    ToolBar1->SetShowCaptions(true);
    ToolBar1->SetButtonWidth(84);
    ToolBar1->SetButtonHeight(24);
    ToolBar1->SetShowHint(true);
    auto button = [this](const char* Name, const char* Caption, const char* Hint,
                         void (TCalForm::*Handler)(TObject*)) {
        auto* b = new TToolButton(this);
        b->SetName(QString::fromLatin1(Name));
        b->SetParent(ToolBar1);
        b->SetCaption(QString::fromUtf8(Caption));
        b->SetHint(QString::fromUtf8(Hint));
        // The handler is bound through a member pointer, so each button calls its own TCalForm
        // method on this form.
        b->OnClick = [this, Handler](TObject* S) { (this->*Handler)(S); };
        return b;
    };
    // The underlined letters reach the buttons from the keyboard (the tool bar is no Tab stop).
    ToolButton1 =
        button("ToolButton1", "&Створити", "Створити новий календар", &TCalForm::ToolButton1Click);
    ToolButton2 = button("ToolButton2", "&Відкрити", "Відкрити існуючий календар",
                         &TCalForm::ToolButton2Click);
    ToolButton4 = button("ToolButton4", "З&берегти", "Зберегти зміни", &TCalForm::ToolButton4Click);
    ToolButton5 =
        button("ToolButton5", "&Закрити", "Закрити календар", &TCalForm::ToolButton5Click);

    Label13 = Place<TLabel>(this, this, "Label13", 0, 30, GetClientWidth(), 24);
    Label13->SetAlignment(taCenter);
    Label13->GetFont()->SetHeight(-18);
    Label13->GetFont()->SetStyle(TFontStyles{fsBold});
    Label13->GetFont()->SetColor(clNavy);

    for (int m = 0; m < 12; ++m) {
        const int left = GridLeft + (m % 4) * GridStepX, top = GridTop + (m / 4) * GridStepY;
        TLabel* l = Place<TLabel>(this, this, "", left, top, 7 * (CellWidth + 1) + 4, LabelHeight);
        l->SetName(QStringLiteral("Label%1").arg(m + 1));
        l->SetAlignment(taCenter);
        l->SetCaption(QString::fromUtf8(MonthCaptions[m]));
        l->GetFont()->SetStyle(TFontStyles{fsBold});
        MonthLabels[m] = l;
        TStringGrid* g = Place<TStringGrid>(this, this, "", left, top + LabelHeight,
                                            7 * (CellWidth + 1) + 4, 7 * (CellHeight + 1) + 4);
        g->SetName(QStringLiteral("Grid%1").arg(m + 1));
        // The tag is the month number (1 to 12) that CellAt, Grid1DblClick and the draw handler
        // read back.
        g->SetTag(m + 1);
        g->SetColCount(7);
        g->SetRowCount(7);
        // Column 0 is fixed and holds the weekday names; columns 1 to 6 hold the days.
        g->SetFixedCols(1);
        g->SetFixedRows(0);
        g->SetDefaultColWidth(CellWidth);
        g->SetDefaultRowHeight(CellHeight);
        g->SetScrollBars(ssNone);
        g->SetOptions(TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine});
        g->SetHint(QStringLiteral("Для изменения\nсделайте двойной щелчок\nмышью на нужной дате"));
        g->SetShowHint(true);
        g->OnDrawCell = [this](TObject* S, int C, int R, TRect Rect, TGridDrawState St) {
            Grid1DrawCell(S, C, R, Rect, St);
        };
        g->OnDblClick = [this](TObject* S) { Grid1DblClick(S); };
        // from the keyboard: Return or the menu key on a day, as the double click
        g->OnKeyDown = [this](TObject* S, WORD& Key, TShiftState Shift) {
            if (Key == VK_RETURN && Shift.Empty()) {
                // Clearing Key stops the grid from handling Return itself.
                Key = 0;
                Grid1DblClick(S);
            }
        };
        g->OnContextPopup = [this](TObject* S, TPoint At, bool& Handled) {
            // Handled is always set, so a right click never opens the menu. Only the keyboard form
            // of the event, with the point at (-1, -1), opens it as a double click would.
            Handled = true;
            if (At.X == -1 && At.Y == -1) Grid1DblClick(S);
        };
        g->OnExit = [this](TObject* S) { Grid1Exit(S); };
        Grids[m] = g;
    }

    // The legend.
    const int legendTop = GridTop + 3 * GridStepY + 6;
    const struct {
        TColor Color;
        const char* Text;
    } legend[] = {
        {clBlack, "- робочі дні"}, {clRed, "- вихідні дні"}, {clFuchsia, "- святкові дні"}};
    for (int i = 0; i < 3; ++i) {
        const int left = GridLeft + 40 + i * 180;
        TShape* s = Place<TShape>(this, this, "", left, legendTop + 2, 14, 14);
        s->GetBrush()->SetColor(legend[i].Color);
        PlaceLabel(this, this, "", left + 20, legendTop, legend[i].Text);
    }

    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->SetName(QStringLiteral("PopupMenu1"));
    auto item = [this](const char* Name, const char* Caption, void (TCalForm::*Handler)(TObject*)) {
        auto* m = new TMenuItem(this);
        m->SetName(QString::fromLatin1(Name));
        m->SetCaption(QString::fromUtf8(Caption));
        m->OnClick = [this, Handler](TObject* S) { (this->*Handler)(S); };
        PopupMenu1->GetItems()->Add(m);
        return m;
    };
    N1 = item("N1", "робочий день", &TCalForm::N1Click);
    N2 = item("N2", "вихідний день", &TCalForm::N2Click);
    N3 = item("N3", "святковий день", &TCalForm::N3Click);

    // Each showing starts afresh; coming back from a dialog of its own (the year, a preview)
    // keeps what the window shows.
    OnShow = [this](TObject* S) { FormActivate(S); };
    OnCloseQuery = [this](TObject* S, bool& CanClose) { FormCloseQuery(S, CanClose); };
    EndLoading();
    FormCreate(this);
}

TCalForm::~TCalForm() {
    if (CalForm == this) CalForm = nullptr;
}

QString TCalForm::Mark(int Month, int Day) const {
    // The day's cell sits at the month's offset plus Day minus one. For example, with an offset of
    // 2, day 1 is at index 2 and day 31 is at index 32.
    const int k = image.FirstWeekday[Month - 1] + Day;
    return cells[Month - 1][k - 1].Mark;
}

const TCalForm::TCell& TCalForm::CellAt(int Month, int Col, int Row) const {
    return cells[Month - 1][CellNumber(Col, Row) - 1];
}

void TCalForm::FormCreate(TObject*) {
    // The grids' menu opens on double click only.
    PopupMenu1->SetAutoPopup(false);
    reset();
}

void TCalForm::FormActivate(TObject*) {
    reset();
}

// Empties every cell and the year image and sets year to 0, which saveMarks takes to mean that
// there is nothing to save. It also rewrites the weekday column and clears the unsaved flag, which
// disables the save button.
void TCalForm::reset() {
    for (TMonthCells& m : cells)
        m.fill(TCell{});
    image = TCalendarYear{};
    year = 0;
    for (TStringGrid* g : Grids) {
        for (int c = 1; c < 7; ++c)
            for (int r = 0; r < 7; ++r)
                g->SetCells(c, r, QString());
        // Saturday and Sunday are painted red by the draw rule.
        for (int r = 0; r < 5; ++r)
            g->SetCells(0, r, QString::fromUtf16(WeekDays[r]));
        g->SetCol(1);
        g->SetRow(0);
    }
    setUnsaved(false);
    Label13->SetCaption(QStringLiteral("Календар"));
}

// The save button is enabled exactly while there are unsaved marks.
void TCalForm::setUnsaved(bool Value) {
    unsaved = Value;
    ToolButton4->SetEnabled(Value);
}

// Returns true when the caller may go on: nothing is unsaved, the save succeeded, or the user
// chose to drop the changes. Cancel, a closed box, or a failed save returns false.
bool TCalForm::marksSavedOrDropped() {
    if (!unsaved) return true;
    switch (GetUserInteraction()->MessageBox(QString::fromUtf16(SSaveChanges),
                                             QString::fromUtf16(SMessageCaption),
                                             MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        return saveMarks();
    case IDNO:
        setUnsaved(false);
        return true;
    default:
        return false;
    }
}

// Copies all 31 day slots of each month from the cells back into the image, including slots past
// the month's last day, which keep whatever show placed there.
bool TCalForm::saveMarks() {
    if (year == 0) return true;
    // The cells go back into the days.
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= 31; ++d) {
            const TCell& c = cells[m - 1][image.FirstWeekday[m - 1] + d - 1];
            image.Day(m, d) = TCalendarDay{c.Text, c.Mark};
        }
    try {
        SaveCalendar(year, image);
    } catch (Exception&) {
        // told as any failure; the marks stay to be saved again
        Application->HandleException(this);
        return false;
    }
    setUnsaved(false);
    GetUserInteraction()->MessageBox(QString::fromUtf16(SCalendarSaved),
                                     QStringLiteral("Інформація"), MB_OK | MB_ICONINFORMATION);
    return true;
}

// QuetForm's Label1 and ComboBox1 are disabled only while the year is asked and are enabled again
// afterwards. The year is read from SpinEdit1 only when the dialog returns mrOk.
bool TCalForm::askYear(int& Year) {
    QuetForm->Label1->SetEnabled(false);
    QuetForm->ComboBox1->SetEnabled(false);
    const bool ok = QuetForm->ShowModal() == mrOk;
    QuetForm->Label1->SetEnabled(true);
    QuetForm->ComboBox1->SetEnabled(true);
    if (ok) Year = QuetForm->SpinEdit1->GetValue();
    return ok;
}

void TCalForm::fillGrid(int Month) {
    TStringGrid* g = Grids[Month - 1];
    // Only columns 1 to 6 are filled; the fixed weekday column is left as reset wrote it.
    for (int c = 1; c < 7; ++c)
        for (int r = 0; r < 7; ++r)
            g->SetCells(c, r, CellAt(Month, c, r).Text);
    g->Invalidate();
}

void TCalForm::show(const TCalendarYear& Image) {
    image = Image;
    for (int m = 1; m <= 12; ++m) {
        TMonthCells& mc = cells[m - 1];
        mc.fill(TCell{});
        // The offset is clamped to 0 through 6 and written back into the image, so Mark, CellAt
        // and saveMarks all use the same index. The largest index is then 6 + 31 - 1 = 36.
        const int offset = std::clamp(image.FirstWeekday[m - 1], 0, 6);
        image.FirstWeekday[m - 1] = offset;
        for (int d = 1; d <= 31; ++d)
            mc[offset + d - 1] = TCell{image.Day(m, d).Text, image.Day(m, d).Mark};
        fillGrid(m);
    }
    // Uses the member year, so callers must set it before calling show.
    Label13->SetCaption(titleOf(year));
}

void TCalForm::ToolButton1Click(TObject*) {
    int y = 0;
    // The year is asked before the save question, so cancelling the year dialog leaves the current
    // marks untouched.
    if (!askYear(y) || !marksSavedOrDropped()) return;
    year = y;
    show(MakeCalendarYear(y));
    // a new calendar is there to be saved
    setUnsaved(true);
}

void TCalForm::ToolButton2Click(TObject*) {
    int y = 0;
    if (!askYear(y)) return;
    TCalendarYear read;
    // a year that is not there leaves the shown one as it is, its marks unasked
    if (!DM->LoadYear(y, read)) {
        GetUserInteraction()->MessageBox(titleOf(y) +
                                             QStringLiteral(" Відсутній. Необхідно його створити."),
                                         QStringLiteral("Помилка"), MB_OK | MB_ICONERROR);
        return;
    }
    if (!marksSavedOrDropped()) return;
    // read again: the marks just saved may be of that year
    if (!DM->LoadYear(y, read)) return;
    year = y;
    show(read);
    setUnsaved(false);
}

void TCalForm::ToolButton4Click(TObject*) {
    saveMarks();
}

void TCalForm::ToolButton5Click(TObject*) {
    Close(); // asked there
}

void TCalForm::FormCloseQuery(TObject*, bool& CanClose) {
    CanClose = marksSavedOrDropped();
    // The calendar dataset is closed only when the form may close.
    if (CanClose) DM->IBCal->Close();
}

void TCalForm::Grid1DrawCell(TObject* Sender, int ACol, int ARow, TRect Rect,
                             TGridDrawState State) {
    auto* g = static_cast<TStringGrid*>(Sender);
    TCanvas* c = g->GetCanvas();
    TColor colour = clNone;
    QString text;
    // In the fixed column, only Saturday and Sunday (rows 5 and 6) are drawn here, in red. Other
    // rows keep the grid's own drawing.
    if (ACol == 0) {
        if (ARow >= 5) {
            colour = clRed;
            text = QString::fromUtf16(WeekDays[ARow]);
        }
    } else {
        // The grid's tag gives the month for CellAt.
        const TCell& cell = CellAt(int(g->GetTag()), ACol, ARow);
        text = cell.Text;
        if (isDayOff(cell.Mark))
            colour = clRed;
        else if (cell.Mark == u"п")
            colour = clFuchsia;
        // The current cell of a grid without the focus is not highlighted: its colour shows.
        if (State.Contains(gdSelected) && !State.Contains(gdFocused)) {
            // The cell is repainted in the grid's background colour. When the cell has no mark
            // colour, the text takes the grid's font colour so that it is drawn again over the
            // fill.
            c->GetBrush()->SetColor(g->GetColor());
            c->FillRect(Rect);
            if (colour == clNone) colour = g->GetFont()->GetColor();
        }
    }
    // With no colour chosen, the grid's default drawing of the cell stays as it is.
    if (colour == clNone) return;
    c->FillRect(Rect);
    c->GetFont()->SetColor(colour);
    c->TextOut(Rect.Left + 2, Rect.Top + 2, text);
}

void TCalForm::Grid1DblClick(TObject* Sender) {
    auto* g = static_cast<TStringGrid*>(Sender);
    // The chosen month, column and row are kept for setMark, since the menu items receive only the
    // menu item as sender.
    markMonth = int(g->GetTag());
    markCol = g->GetCol();
    markRow = g->GetRow();
    // The fixed column and empty cells, which are slots outside the month, open no menu.
    if (markCol < 1 || CellAt(markMonth, markCol, markRow).Text.isEmpty()) return;
    // The menu opens 25 pixels into the grid, not at the mouse position, so the mouse and keyboard
    // paths behave the same.
    const TPoint at = g->ClientToScreen(TPoint{25, 25});
    PopupMenu1->Popup(at.X, at.Y);
}

void TCalForm::Grid1Exit(TObject* Sender) {
    auto* g = static_cast<TStringGrid*>(Sender);
    // When the grid loses focus, its current cell goes back to the first day column, as after
    // reset.
    g->SetCol(1);
    g->SetRow(0);
}

void TCalForm::setMark(const char16_t* Mark) {
    // Ignored while no day cell has been chosen, that is, while the month or column is below 1.
    if (markMonth < 1 || markCol < 1) return;
    cells[markMonth - 1][CellNumber(markCol, markRow) - 1].Mark = QString::fromUtf16(Mark);
    // Repainting the grid lets Grid1DrawCell show the new mark's colour.
    Grids[markMonth - 1]->Invalidate();
    setUnsaved(true);
}

void TCalForm::N1Click(TObject*) {
    setMark(u"р");
}

void TCalForm::N2Click(TObject*) {
    setMark(u"в");
}

void TCalForm::N3Click(TObject*) {
    setMark(u"п");
}
