#include "Opt2Unit.h"

#include "FormBuild.h"
#include "varer.h"

#include <algorithm>
#include <initializer_list>

TOpt2Form* Opt2Form = nullptr;

namespace {

TGroupBox* frame(TComponent* Owner, TWinControl* Parent, const char* Name, int Top, int H,
                 const char* Caption) {
    TGroupBox* g = Place<TGroupBox>(Owner, Parent, Name, 8, Top, 400, H);
    g->SetCaption(QString::fromUtf8(Caption));
    return g;
}

// The staff table: Tab walks it as one list of cells, row by row, so Tab enters it at its
// first row's position (Shift+Tab at its last row's name), however it was left before. Enter,
// pressed where Tab would be, moves as Tab does: it never stops at a row's end.
class TStaffGrid : public TStringGrid {
public:
    using TStringGrid::TStringGrid;
    TGridCoord TabEntryCell(bool Forward) override {
        return Forward ? TGridCoord{fixedCols, fixedRows} : TGridCoord{colCount - 1, rowCount - 1};
    }
    // A position holds as much as the head's position, a name as much as the head's name (a
    // longer one already in the settings file as it is): a text typed or pasted past it is
    // refused in words naming the column, never cut. (The editor takes its caption here, as
    // it takes the limit, for each cell it edits.)
    int GetEditLimit() override {
        const int col = GetCol();
        const QString held = GetCells(col, GetRow());
        if (TInplaceEdit* e = GetInplaceEditor()) e->SetMessageCaption(GetCells(col, 0));
        return std::max(int(held.size()), col == 1 ? BossPosMaxLength : BossMaxLength);
    }
    // Enter is the table's, as Tab is, not the dialog's default button's.
    void Dispatch(TMessage& Message) override {
        if (Message.Msg == CM_WANTSPECIALKEY && WORD(Message.WParam) == VK_RETURN) {
            Message.Result = 1;
            return;
        }
        TStringGrid::Dispatch(Message);
    }
    // Enter's own character, once Enter moved on as Tab, opens no editor in the next cell.
    bool EatReturn = false;
    void KeyPress(QChar& Key) override {
        if (EatReturn && (Key == QChar(13) || Key == QChar(10))) {
            EatReturn = false;
            Key = QChar();
            return;
        }
        EatReturn = false;
        TStringGrid::KeyPress(Key);
    }
};

} // namespace

TOpt2Form::TOpt2Form(TComponent* AOwner) : TForm(AOwner) {
    BeginLoading();
    SetUpDialog(this, "Opt2Form", "Настройки", 416, 692);

    Label3 = PlaceLabel(this, this, "Label3", 8, 8, "Повна назва підприємства:");
    Edit3 = Place<TEdit>(this, this, "Edit3", 8, 26, 400, 21);
    Label4 = PlaceLabel(this, this, "Label4", 8, 54, "Скорочена назва підприємства:");
    Edit4 = Place<TEdit>(this, this, "Edit4", 8, 72, 400, 21);
    Label1 = PlaceLabel(this, this, "Label1", 8, 100, "ПІБ начальника:");
    Edit1 = Place<TEdit>(this, this, "Edit1", 8, 118, 400, 21);
    Label5 = PlaceLabel(this, this, "Label5", 8, 146, "Посада начальника:");
    Edit5 = Place<TEdit>(this, this, "Edit5", 8, 164, 400, 21);

    GroupBox1 = frame(this, this, "GroupBox1", 194, 150, " Працівники відділу кадрів ");
    // the three columns and six rows fit exactly: no scrolling
    SGrid = Place<TStaffGrid>(this, GroupBox1, "SGrid", 22, 22, 355, 118);
    SGrid->SetColCount(3);
    SGrid->SetRowCount(6);
    SGrid->SetFixedCols(1);
    SGrid->SetFixedRows(1);
    SGrid->SetDefaultRowHeight(18);
    SGrid->SetColWidths(0, 15);
    SGrid->SetColWidths(1, 178);
    SGrid->SetColWidths(2, 155);
    SGrid->SetScrollBars(ssNone);
    SGrid->SetOptions(
        TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing, goTabs});
    // Tab walks the staff row by row, from a row's name to the next row's position (Shift+Tab
    // back); only past the last row's name (or before the first row's position) does the
    // keyboard leave the table, so typing on does not land in the fields below.
    SGrid->OnKeyDown = [this](TObject*, WORD& Key, TShiftState Shift) {
        const int row = SGrid->GetRow(), col = SGrid->GetCol();
        const int last = SGrid->GetRowCount() - 1, lastCol = SGrid->GetColCount() - 1;
        const int first = SGrid->GetFixedRows(), firstCol = SGrid->GetFixedCols();
        if (Key == VK_RETURN && (Shift.Empty() || Shift == TShiftState{ssShift})) {
            // Enter moves as Tab does (Shift+Enter as Shift+Tab), what was typed kept
            auto* staff = static_cast<TStaffGrid*>(SGrid);
            staff->EatReturn = true;
            Key = 0;
            const bool back = Shift.Contains(ssShift);
            if (!back && col < lastCol)
                SGrid->FocusCell(col + 1, row, true);
            else if (!back && row < last)
                SGrid->FocusCell(firstCol, row + 1, true);
            else if (back && col > firstCol)
                SGrid->FocusCell(col - 1, row, true);
            else if (back && row > first)
                SGrid->FocusCell(lastCol, row - 1, true);
            else
                SelectNext(SGrid, !back, true);
            return;
        }
        if (Key != VK_TAB || Shift.Contains(ssAlt) || Shift.Contains(ssCtrl)) return;
        if (!Shift.Contains(ssShift) && col == lastCol && row < last) {
            SGrid->FocusCell(firstCol, row + 1, true);
            Key = 0;
        } else if (Shift.Contains(ssShift) && col == firstCol && row > first) {
            SGrid->FocusCell(lastCol, row - 1, true);
            Key = 0;
        }
    };

    Radio2 = Place<TRadioGroup>(this, this, "Radio2", 8, 352, 400, 66);
    Radio2->SetCaption(QStringLiteral(" Сервер бази даних "));
    Radio2->GetItems()->Add(QStringLiteral("Локальний (на цьому ПК)"));
    Radio2->GetItems()->Add(QStringLiteral("Віддалений (на сервері)"));
    Radio2->SetItemIndex(0);
    Radio2->OnClick = [this](TObject* S) { Radio2Click(S); };

    GroupBox2 = frame(this, this, "GroupBox2", 426, 68, " Ім'я або IP-адреса сервера ");
    Label2 = PlaceLabel(this, GroupBox2, "Label2", 12, 20, "Введіть ім'я або IP-адресу сервера");
    Edit2 = Place<TEdit>(this, GroupBox2, "Edit2", 12, 38, 376, 21);
    // The site's own user and password on the server, side by side; the password never shows.
    GroupBox4 = frame(this, this, "GroupBox4", 502, 68, " Вхід на сервер ");
    Label7 = PlaceLabel(this, GroupBox4, "Label7", 12, 20, "Ім'я користувача:");
    Edit7 = Place<TEdit>(this, GroupBox4, "Edit7", 12, 38, 180, 21);
    Edit7->SetMaxLength(UserNameMaxLength);
    Label8 = PlaceLabel(this, GroupBox4, "Label8", 208, 20, "Пароль:");
    Edit8 = Place<TEdit>(this, GroupBox4, "Edit8", 208, 38, 180, 21);
    Edit8->SetPasswordChar(u'*');
    GroupBox3 = frame(this, this, "GroupBox3", 578, 68, " Файл бази даних ");
    Label6 = PlaceLabel(this, GroupBox3, "Label6", 12, 20, "Введіть повний путь до бази даних");
    Edit6 = Place<TEdit>(this, GroupBox3, "Edit6", 12, 38, 376, 21);

    // each caption names its field (in the messages about what is typed or pasted there)
    for (auto [label, edit] : {std::pair{Label3, Edit3},
                               {Label4, Edit4},
                               {Label1, Edit1},
                               {Label5, Edit5},
                               {Label2, Edit2},
                               {Label7, Edit7},
                               {Label8, Edit8},
                               {Label6, Edit6}})
        label->SetFocusControl(edit);

    BitBtn1 = Place<TBitBtn>(this, this, "BitBtn1", 206, 656, 98, 27);
    BitBtn1->SetKind(bkOK);
    BitBtn1->OnClick = [this](TObject* S) { BitBtn1Click(S); };
    BitBtn2 = Place<TBitBtn>(this, this, "BitBtn2", 310, 656, 98, 27);
    BitBtn2->SetKind(bkCancel);
    OnActivate = [this](TObject* S) { FormActivate(S); };
    // Every showing starts in the first field, wherever the keyboard was when the dialog last
    // closed (the OK button, as a rule): what is typed goes into the organisation's name.
    OnShow = [this](TObject*) { SetActiveControl(Edit3); };
    EndLoading();
}

void TOpt2Form::FormActivate(TObject*) {
    // the longest the documents are made for, or the value's own length when the settings file
    // holds a longer one, which the dialog must not cut
    const auto text = [](TEdit* Edit, const QString& Value, int Max) {
        Edit->SetMaxLength(std::max(Max, int(Value.size())));
        Edit->SetText(Value);
    };
    text(Edit3, FullNameOrg, FullNameOrgMaxLength);
    text(Edit4, NameOrg, NameOrgMaxLength);
    text(Edit1, Boss, BossMaxLength);
    text(Edit5, BossPos, BossPosMaxLength);
    SGrid->SetCells(1, 0, QStringLiteral("Посада"));
    SGrid->SetCells(2, 0, QStringLiteral("ПІБ працівника"));
    for (int i = 1; i <= 5; ++i) {
        SGrid->SetCells(0, i, QString::number(i));
        SGrid->SetCells(1, i, *OkPos(i));
        SGrid->SetCells(2, i, *OkPib(i));
    }
    Radio2->SetItemIndex(ServerMode() ? 1 : 0);
    Edit2->SetText(NameSvr);
    Edit7->SetText(UserNameSvr);
    Edit8->SetText(PasswordSvr);
    Edit6->SetText(PathFileSvr);
    Radio2Click(Radio2);
}

void TOpt2Form::Radio2Click(TObject*) {
    const bool server = Radio2->GetItemIndex() != 0;
    for (TControl* c : std::initializer_list<TControl*>{GroupBox2, Label2, Edit2, GroupBox4, Label7,
                                                        Edit7, Label8, Edit8})
        c->SetEnabled(server);
}

void TOpt2Form::BitBtn1Click(TObject*) {
    FullNameOrg = Edit3->GetText();
    NameOrg = Edit4->GetText();
    Boss = Edit1->GetText();
    BossPos = Edit5->GetText();
    for (int i = 1; i <= 5; ++i) {
        *OkPos(i) = SGrid->GetCells(1, i);
        *OkPib(i) = SGrid->GetCells(2, i);
    }
    TypeSvr = Radio2->GetItemIndex();
    NameSvr = Edit2->GetText();
    UserNameSvr = Edit7->GetText().trimmed();
    PasswordSvr = Edit8->GetText();
    PathFileSvr = Edit6->GetText();
    SetModalResult(mrOk);
}
