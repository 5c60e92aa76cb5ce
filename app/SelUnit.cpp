/*
 * Builds the employee selection window and runs the list it describes: four tabs hold the columns
 * to print, the filters, the document's title and orientation, and the result grid. The
 * constructor lays out every control through the small placing helpers below, FormCreate fills the
 * offered captions and the production list from the data module, and FormClose closes the queries
 * and frees the window. The build button hands the chosen captions, in their order, and the filter
 * values to BuildSelStatement, loads its lines into the data module's Select query and opens it.
 * It then titles the result's fields, builds the report and previews it.
 */
#include "SelUnit.h"

#include "BoxProcs.h"
#include "DMUnit.h"
#include "Dialogs.h"
#include "FormBuild.h"
#include "ReportDlgs.h"
#include "ReportPrint.h"
#include "varer.h"

// Set only by the first window constructed while it is null, and cleared only when that same
// window is destroyed; later windows leave it pointing at the first.
TSelForm* SelForm = nullptr;

namespace {

// A drop-down list of fixed items that starts with an empty item (no filter).
TComboBox* combo(TSelForm* F, TWinControl* Parent, const char* Name, int Left, int Top, int Width,
                 std::initializer_list<const char*> Items) {
    TComboBox* c = Place<TComboBox>(F, Parent, Name, Left, Top, Width, 21);
    c->SetStyle(csDropDownList);
    // The empty first item makes item index 0 and an empty text mean no filter; Filters relies on
    // this, so Military's index 1..3 stands for the states 0..2 and BirthMonth's index 1..12 for
    // the months.
    c->GetItems()->Add(QString());
    for (const char* i : Items)
        c->GetItems()->Add(QString::fromUtf8(i));
    return c;
}

TEdit* edit(TSelForm* F, TWinControl* Parent, const char* Name, int Left, int Top, int Width) {
    return Place<TEdit>(F, Parent, Name, Left, Top, Width, 21);
}

TCheckBox* check(TSelForm* F, TWinControl* Parent, const char* Name, int Left, int Top,
                 const char* Caption) {
    // Every check box gets a fixed width of 320; callers that need room beside one narrow it
    // afterwards, as CheckBox1 is.
    TCheckBox* c = Place<TCheckBox>(F, Parent, Name, Left, Top, 320, 17);
    c->SetCaption(QString::fromUtf8(Caption));
    return c;
}

// The key field is what GetValue returns and Filters passes on as a code; the shown field is only
// what the user reads.
TRxDBLookupCombo* lookup(TSelForm* F, TWinControl* Parent, const char* Name, int Left, int Top,
                         TDataSource* Source, const char* Key, const char* Shown) {
    auto* c = Place<TRxDBLookupCombo>(F, Parent, Name, Left, Top, 300, 21);
    c->SetLookupSource(Source);
    c->SetLookupField(QString::fromLatin1(Key));
    c->SetLookupDisplay(QString::fromLatin1(Shown));
    return c;
}

// Tabs are appended to Pages in call order, so the order of the sheet calls is the order of the
// tabs.
TTabSheet* sheet(TSelForm* F, TPageControl* Pages, const char* Name, const char* Caption) {
    auto* s = new TTabSheet(F);
    s->SetName(QString::fromLatin1(Name));
    s->SetPageControl(Pages);
    s->SetCaption(QString::fromUtf8(Caption));
    return s;
}

// All move buttons sit at left 300, in the gap between the offered list (8 to 292) and the chosen
// list (from 348); the member handler is called on F.
TButton* moveButton(TSelForm* F, TWinControl* Parent, const char* Name, int Top,
                    const char* Caption, void (TSelForm::*Handler)(TObject*)) {
    TButton* b = Place<TButton>(F, Parent, Name, 300, Top, 40, 26);
    b->SetCaption(QString::fromLatin1(Caption));
    b->OnClick = [F, Handler](TObject* S) { (F->*Handler)(S); };
    return b;
}

} // namespace

TSelForm::TSelForm(TComponent* AOwner) : TForm(AOwner) {
    BeginLoading();
    SetName(QStringLiteral("SelForm"));
    SetCaption(QString::fromUtf16(SSelCaption));
    SetFormStyle(fsMDIChild);
    SetBounds(0, 0, 780, 520);
    SetWindowState(wsMaximized);

    // The bottom panel takes its strip first, and the page control aligned to the client fills
    // what is left above it.
    auto* bottom = Place<TPanel>(this, this, "Panel1", 0, 0, 780, 44);
    bottom->SetAlign(alBottom);
    bottom->SetBevelOuter(bvNone);
    PlaceLabel(this, bottom, "Label30", 12, 14, "Розрахунок на :");
    DateEdit1 = PlaceDateEdit(this, bottom, "DateEdit1", 120, 10);
    DateEdit1->GetFont()->SetColor(clBlue);
    BitBtn1 = Place<TBitBtn>(this, bottom, "BitBtn1", 260, 8, 180, 27);
    BitBtn1->SetCaption(QStringLiteral("Формувати документ"));
    BitBtn1->OnClick = [this](TObject* S) { BitBtn1Click(S); };

    PageControl1 = Place<TPageControl>(this, this, "PageControl1", 0, 0, 780, 476);
    PageControl1->SetAlign(alClient);
    TabSheet1 = sheet(this, PageControl1, "TabSheet1", "Колонки документу");
    TabSheet2 = sheet(this, PageControl1, "TabSheet2", "Умови документу");
    TabSheet3 = sheet(this, PageControl1, "TabSheet3", "Документ");
    TabSheet4 = sheet(this, PageControl1, "TabSheet4", "Результат");
    // These need TabSheet1 to TabSheet3 to exist already, since they place their controls on them.
    makeColumnsTab();
    makeFilterTabs();
    makeDocumentTab();
    DSResult = new TDataSource(this);
    DSResult->SetName(QStringLiteral("DSResult"));
    // The grid reads the same Select query that BitBtn1Click fills, so the rows appear as soon as
    // the query opens.
    DSResult->SetDataSet(DM->Select);
    ResultGrid = Place<TDBGridEh>(this, TabSheet4, "ResultGrid", 0, 0, 600, 400);
    ResultGrid->SetAlign(alClient);
    ResultGrid->SetDataSource(DSResult);
    PageControl1->SetActivePage(TabSheet1);
    // Tab goes as the window reads: the tabs first, the date and the button below them last
    PageControl1->SetTabOrder(0);

    frReport1 = DM->frReport1;
    // A replaceable preview hook; BitBtn1Click calls it only when it is set.
    ShowPreview = [](TfrReport* Report) { ShowPreparedReport(Report); };

    OnCreate = [this](TObject* S) { FormCreate(S); };
    OnClose = [this](TObject* S, TCloseAction& A) { FormClose(S, A); };
    EndLoading();
    if (!SelForm) SelForm = this;
}

TSelForm::~TSelForm() {
    if (SelForm == this) SelForm = nullptr;
}

void TSelForm::makeColumnsTab() {
    // The offered list is sorted, so captions moved back always fall into alphabetical place; the
    // chosen list is not, because its order from top to bottom becomes the statement's column and
    // ORDER BY order.
    SrcList = Place<TTextListBox>(this, TabSheet1, "SrcList", 8, 8, 284, 400);
    SrcList->SetSorted(true);
    DstList = Place<TTextListBox>(this, TabSheet1, "DstList", 348, 8, 284, 400);
    for (TTextListBox* l : {SrcList, DstList}) {
        l->SetMultiSelect(true);
        l->SetDragMode(dmAutomatic);
    }
    // The lists take the height of their tab.
    TabSheet1->OnResize = [this](TObject*) {
        // Eight pixels of margin above and below, never under 60: a tab 400 high gives lists of
        // 384, one 50 high still gives 60.
        const int h = std::max(60, TabSheet1->GetClientHeight() - 16);
        for (TTextListBox* l : {SrcList, DstList})
            l->SetHeight(h);
    };
    // Bound both ways, so double-click, drag and keys move items in either direction.
    bindList(SrcList, DstList);
    bindList(DstList, SrcList);
    IncBtn = moveButton(this, TabSheet1, "IncBtn", 120, ">", &TSelForm::IncBtnClick);
    IncAllBtn = moveButton(this, TabSheet1, "IncAllBtn", 152, ">>", &TSelForm::IncAllBtnClick);
    ExclBtn = moveButton(this, TabSheet1, "ExclBtn", 196, "<", &TSelForm::ExclBtnClick);
    ExclAllBtn = moveButton(this, TabSheet1, "ExclAllBtn", 228, "<<", &TSelForm::ExclAllBtnClick);
    // left to right: the captions offered, the buttons between, the captions chosen
    DstList->SetTabOrder(ExclAllBtn->GetTabOrder());
}

void TSelForm::bindList(TTextListBox* List, TTextListBox* Other) {
    // Every handler ends in SetButtons, so the move buttons always follow the lists' counts and
    // selections.
    List->OnClick = [this](TObject*) { SetButtons(); };
    List->OnDblClick = [this, List, Other](TObject*) {
        BoxMoveSelectedItems(List, Other);
        SetButtons();
    };
    List->OnDragOver = [List](TObject*, TObject* Source, int X, int Y, TDragState State,
                              bool& Accept) {
        // The list's sorted flag is passed through, so the offered list and the chosen list are
        // judged by the same helper.
        BoxDragOver(List, Source, X, Y, State, Accept, List->GetSorted());
    };
    List->OnDragDrop = [this, List, Other](TObject*, TObject* Source, int X, int Y) {
        // A drop from the other list moves its selected items in; a drop inside the list moves
        // only the focused item, and only when BoxCanDropItem finds a target index; any other
        // source moves nothing.
        if (Source == Other) {
            BoxMoveSelectedItems(Other, List);
        } else if (Source == List) {
            int index = -1;
            if (BoxCanDropItem(List, X, Y, index)) BoxMoveFocusedItem(List, index);
        }
        SetButtons();
    };
    List->OnKeyDown = [this, List](TObject*, WORD& Key, TShiftState Shift) {
        BoxMoveByKey(List, Key, Shift);
        SetButtons();
    };
}

void TSelForm::makeFilterTabs() {
    PageControl2 = Place<TPageControl>(this, TabSheet2, "PageControl2", 0, 0, 770, 440);
    PageControl2->SetAlign(alClient);
    // L is the label column, C the control column, W the usual edit width.
    const int L = 16, C = 210, W = 300;
    // Rows are 30 apart from 12: row(6) is 192.
    auto row = [](int i) { return 12 + i * 30; };
    auto label = [this](TWinControl* P, const char* Name, int Left, int Top, const char* Text) {
        // Labels sit 3 pixels lower than their row so their text lines up with the 21-high edits.
        PlaceLabel(this, P, Name, Left, Top + 3, Text);
    };

    TTabSheet* main = sheet(this, PageControl2, "TabSheet5", "Основні дані");
    label(main, "Label2", L, row(0), "Прізвище:");
    Edit2 = edit(this, main, "Edit2", C, row(0), W);
    label(main, "Label3", L, row(1), "Ім'я:");
    Edit3 = edit(this, main, "Edit3", C, row(1), W);
    label(main, "Label4", L, row(2), "По батьк.:");
    Edit4 = edit(this, main, "Edit4", C, row(2), W);
    label(main, "Label5", L, row(3), "Таб. номер:");
    Edit5 = edit(this, main, "Edit5", C, row(3), 80);
    // The tab number takes at most 5 characters and the identification code at most 10.
    Edit5->SetMaxLength(5);
    label(main, "Label6", L, row(4), "Ідент. код:");
    Edit6 = edit(this, main, "Edit6", C, row(4), 120);
    Edit6->SetMaxLength(10);
    label(main, "Label7", L, row(5), "Стать:");
    ComboBox7 = combo(this, main, "ComboBox7", C, row(5), 120, {"Жінка", "Чоловік"});
    label(main, "Label8", L, row(6), "Вік:        від");
    Edit7 = edit(this, main, "Edit7", C, row(6), 40);
    label(main, "Label9", C + 50, row(6), "до");
    Edit8 = edit(this, main, "Edit8", C + 76, row(6), 40);
    // Three digits cover the 0 to 150 range that BuildSelStatement checks ages against.
    for (TEdit* e : {Edit7, Edit8})
        e->SetMaxLength(3);
    label(main, "Label10", L, row(7), "Місяць народження:");
    // Starts with only the empty item; the month names follow it, so item index 1 is the first
    // month and 12 the last.
    ComboBox17 = combo(this, main, "ComboBox17", C, row(7), 120, {});
    for (const char16_t* m : MonthNamesUa)
        ComboBox17->GetItems()->Add(QString::fromUtf16(m));
    label(main, "Label11", L, row(8), "Прийняті:  з");
    DateEdit2 = PlaceDateEdit(this, main, "DateEdit2", C, row(8));
    label(main, "Label12", C + 122, row(8), "до");
    DateEdit3 = PlaceDateEdit(this, main, "DateEdit3", C + 148, row(8));
    label(main, "Label13", L, row(9), "Звільнені: з");
    DateEdit4 = PlaceDateEdit(this, main, "DateEdit4", C, row(9));
    label(main, "Label14", C + 122, row(9), "до");
    DateEdit5 = PlaceDateEdit(this, main, "DateEdit5", C + 148, row(9));
    // The ranges start empty (the blank mask): no range.
    for (TDateEdit* d : {DateEdit2, DateEdit3, DateEdit4, DateEdit5}) {
        d->SetDefaultToday(false);
        // NullDate shows the blank mask, whose first character is a blank, which TSelFilters
        // counts as not filled.
        d->SetDate(NullDate);
    }

    TTabSheet* more = sheet(this, PageControl2, "TabSheet6", "Дод.дані");
    label(more, "Label15", L, row(0), "Підрозділ:");
    RxDBLookupCombo1 =
        lookup(this, more, "RxDBLookupCombo1", C, row(0), DM->DSpodr, "KODP", "NAIPODR");
    label(more, "Label16", L, row(1), "Група:");
    RxDBLookupCombo2 =
        lookup(this, more, "RxDBLookupCombo2", C, row(1), DM->DSgroup, "KODG", "NAIGR");
    // A position is chosen either from the list or typed by hand; the two radio buttons below
    // switch which control is usable.
    auto* posGroup = Place<TGroupBox>(this, more, "GroupBox1", L - 6, row(2) - 4, 520, 64);
    posGroup->SetCaption(QStringLiteral(" Посада "));
    RBut1 = Place<TRadioButton>(this, posGroup, "RBut1", 10, 16, 120, 17);
    RBut1->SetCaption(QStringLiteral("Список"));
    RBut1->SetChecked(true);
    RBut1->OnClick = [this](TObject* S) { RBut1Click(S); };
    RxDBLookupCombo4 =
        lookup(this, posGroup, "RxDBLookupCombo4", C - L + 6, 14, DM->DSprof, "CODPROF", "NAMPROF");
    RBut2 = Place<TRadioButton>(this, posGroup, "RBut2", 10, 38, 120, 17);
    RBut2->SetCaption(QStringLiteral("Ручний ввод"));
    RBut2->OnClick = [this](TObject* S) { RBut2Click(S); };
    // Starts disabled because RBut1, the list, starts checked.
    Edit10 = Place<TEdit>(this, posGroup, "Edit10", C - L + 6, 36, 300, 21);
    Edit10->SetEnabled(false);
    Edit10->SetColor(clBtnFace);
    label(more, "Label17", L, row(4), "Категорія:");
    ComboBox11 =
        combo(this, more, "ComboBox11", C, row(4), 100, {"ПРОВ", "1 КАТ", "2 КАТ", "3 КАТ"});
    label(more, "Label18", L, row(5), "Розряд:");
    ComboBox12 =
        combo(this, more, "ComboBox12", C, row(5), 60, {"1", "2", "3", "4", "5", "6", "7"});
    label(more, "Label19", L, row(6), "Клас:");
    ComboBox13 = combo(this, more, "ComboBox13", C, row(6), 60, {"1", "2", "3"});
    label(more, "Label20", L, row(7), "Виробництво:");
    // Left with only the empty item here; FormCreate adds the departments' names.
    ComboBox1 = combo(this, more, "ComboBox1", C, row(7), 200, {});
    label(more, "Label21", L, row(8), "Кваліфікація:");
    ComboBox4 = combo(this, more, "ComboBox4", C, row(8), 200,
                      {"Керівник", "Професіонал", "Фахівець", "Тех.службовець", "Робітник"});
    label(more, "Label22", L, row(9), "Штат:");
    ComboBox10 = combo(this, more, "ComboBox10", C, row(9), 200,
                       {"В   - виробничий", "ЗВ - загальновиробничий", "НВ - невиробничий"});
    label(more, "Label23", L, row(10), "Напрям:");
    ComboBox2 =
        combo(this, more, "ComboBox2", C, row(10), 200,
              {"марк. та прод.послуг", "тех. експлуатація", "план. та будівництво", "економіка",
               "фінанси", "транспортні питання", "правові питання", "кадрові питання", "інші"});
    // R is the right-hand column of check boxes on this tab.
    const int R = 560;
    CheckBox1 = check(this, more, "CheckBox1", R, row(0), "Пенсіонери");
    // Narrowed so ComboBox18 at R + 120 fits beside it on the same row.
    CheckBox1->SetWidth(110);
    ComboBox18 = combo(this, more, "ComboBox18", R + 120, row(0), 180,
                       {"За віком", "По інвалідності", "На пільгових умовах"});
    CheckBox3 = check(this, more, "CheckBox3", R, row(1), "Змінний персонал");
    CheckBox7 = check(this, more, "CheckBox7", R, row(2), "Акціонери");
    CheckBox8 = check(this, more, "CheckBox8", R, row(3), "Прийняті на новостворені робочі місця");

    TTabSheet* educ = sheet(this, PageControl2, "TabSheet7", "Освіта");
    label(educ, "Label24", L, row(0), "Освіта:");
    ComboBox3 = combo(this, educ, "ComboBox3", C, row(0), 200,
                      {"Початкова", "Базова загальна", "Повна загальна", "Проф. тех.",
                       "Неповна вища", "Базова вища", "Повна вища"});
    label(educ, "Label25", L, row(1), "Галузева/негалузева:");
    ComboBox5 = combo(this, educ, "ComboBox5", C, row(1), 200,
                      {"Галузева", "Прист.до галуз.", "Негалузева"});
    label(educ, "Label26", L, row(2), "Вид навчання:");
    ComboBox6 = combo(this, educ, "ComboBox6", C, row(2), 200, {"Денний", "Вечірній", "Заочний"});
    label(educ, "Label27", L, row(3), "Назва вищого навч. закладу:");
    Edit11 = edit(this, educ, "Edit11", C, row(3), W);
    label(educ, "Label28", L, row(4), "Назва сер.-спец. закладу:");
    Edit12 = edit(this, educ, "Edit12", C, row(4), W);
    label(educ, "Label29", L, row(5), "Назва ПТУ:");
    Edit13 = edit(this, educ, "Edit13", C, row(5), W);

    TTabSheet* family = sheet(this, PageControl2, "TabSheet8", "Родина");
    label(family, "Label31", L, row(0), "Родинний стан:");
    ComboBox8 = combo(this, family, "ComboBox8", C, row(0), 200,
                      {"Неодружений", "Неодружена", "Одружений", "Одружена", "Розлучений",
                       "Розлучена", "Удівець", "Удова"});
    label(family, "Label32", L, row(1), "Діти до");
    Edit14 = edit(this, family, "Edit14", C, row(1), 40);
    // Two digits: a children's age limit below 100.
    Edit14->SetMaxLength(2);
    label(family, "Label33", C + 48, row(1), "років");
    label(family, "Label34", L, row(2), "Стать дитини:");
    ComboBox19 = combo(this, family, "ComboBox19", C, row(2), 120, {"Жіноча", "Чоловіча"});

    TTabSheet* war = sheet(this, PageControl2, "TabSheet9", "Військ.облік");
    label(war, "Label35", L, row(0), "Військовий облік:");
    ComboBox9 =
        combo(this, war, "ComboBox9", C, row(0), 240,
              {"Військовозобов'язаний(а)", "Знят(а) з в/обліку", "Невійськовозабов'язаний(а)"});
    label(war, "Label36", L, row(1), "Військове звання:");
    ComboBox14 = combo(this, war, "ComboBox14", C, row(1), 200,
                       {"єфрейтор", "капітан", "лейтенант", "майор", "матрос", "мічман",
                        "мол. лейтенант", "мол. сержант", "підполковник", "полковник", "прапорщик",
                        "рядовий", "сержант", "ст. лейтенант", "ст. матрос", "ст. прапорщик",
                        "ст. сержант", "ст. солдат", "старшина"});
    label(war, "Label37", L, row(2), "Склад:");
    ComboBox15 = combo(this, war, "ComboBox15", C, row(2), 200,
                       {"інженерно-технічний", "командний", "матроси", "медичний", "мічмани",
                        "прапорщики", "сержанти", "солдати", "старшини"});
    label(war, "Label38", L, row(3), "Придатність до військ. сл.:");
    ComboBox16 = combo(this, war, "ComboBox16", C, row(3), 200, {"нестроєвої", "строєвої"});
    CheckBox4 = check(this, war, "CheckBox4", L, row(4), "Офіцери");
    CheckBox5 = check(this, war, "CheckBox5", L, row(5), "Призовники");
    label(war, "Label39", L, row(6), "Назва райвійськкомату за місцем проживання:");
    Edit9 = edit(this, war, "Edit9", L, row(7), W);

    TTabSheet* inv = sheet(this, PageControl2, "TabSheet10", "Інвалідність");
    CheckBox2 = check(this, inv, "CheckBox2", L, row(0), "Інваліди");
    TTabSheet* ch = sheet(this, PageControl2, "TabSheet11", "Чорнобильці");
    CheckBox6 = check(this, ch, "CheckBox6", L, row(0), "Чорнобильці");
    // The filters open on the main data tab whatever tab was created last.
    PageControl2->SetActivePage(main);
}

// Edit1 is the list's title; Radio2 checked asks BuildSelReport for landscape paper, and Radio1
// (portrait) is the default.
void TSelForm::makeDocumentTab() {
    PlaceLabel(this, TabSheet3, "Label1", 16, 19, "Назва документу");
    Edit1 = edit(this, TabSheet3, "Edit1", 140, 16, 480);
    Radio1 = Place<TRadioButton>(this, TabSheet3, "Radio1", 140, 52, 120, 17);
    Radio1->SetCaption(QStringLiteral("Книжна"));
    Radio1->SetChecked(true);
    Radio2 = Place<TRadioButton>(this, TabSheet3, "Radio2", 270, 52, 120, 17);
    Radio2->SetCaption(QStringLiteral("Альбомна"));
}

void TSelForm::FormCreate(TObject*) {
    // The calculation date starts as today; its text goes to BuildSelStatement on each build.
    DateEdit1->SetDate(Date());
    // These three stay open while the window lives; FormClose closes them.
    DM->IBprof->Open();
    DM->IBpodr->Open();
    DM->IBgroup->Open();
    DM->IBdepart->Open();
    // The department table is read once to fill the production drop-down, then closed straight
    // away.
    for (DM->IBdepart->First(); !DM->IBdepart->GetEof(); DM->IBdepart->Next())
        ComboBox1->GetItems()->Add(
            DM->IBdepart->FieldByName(QStringLiteral("NAMEDEP"))->GetAsString());
    DM->IBdepart->Close();
    TStrings* src = SrcList->GetItems();
    // The captions are added inside one update so the sorted list is not redrawn per item.
    src->BeginUpdate();
    for (const QString& c : SelCaptions(NameOrg))
        src->Add(c);
    src->EndUpdate();
    // Runs after the lists are filled so IncAllBtn starts enabled and the chosen-list buttons
    // disabled.
    SetButtons();
    // the window starts in its first field, the columns offered, not in the date below
    SetActiveControl(SrcList);
}

void TSelForm::FormClose(TObject*, TCloseAction& Action) {
    // Closing Select empties the result grid, which reads from it.
    DM->Select->Close();
    DM->IBprof->Close();
    DM->IBgroup->Close();
    DM->IBpodr->Close();
    // caFree frees the window; its destructor then clears SelForm if it pointed here.
    Action = caFree;
}

void TSelForm::RBut1Click(TObject*) {
    RxDBLookupCombo4->SetEnabled(true);
    RxDBLookupCombo4->SetColor(clWindow);
    // Clearing the typed position keeps an earlier manual text out of Filters, so only one of
    // PositionCode and PositionText is filled.
    Edit10->SetText(QString());
    Edit10->SetEnabled(false);
    Edit10->SetColor(clBtnFace);
}

void TSelForm::RBut2Click(TObject*) {
    RxDBLookupCombo4->SetEnabled(false);
    RxDBLookupCombo4->SetColor(clBtnFace);
    // Clearing the chosen key likewise leaves only the typed text as the position filter.
    RxDBLookupCombo4->SetValue(QString());
    Edit10->SetEnabled(true);
    Edit10->SetColor(clWindow);
}

void TSelForm::IncBtnClick(TObject*) {
    BoxMoveSelectedItems(SrcList, DstList);
    SetButtons();
}

void TSelForm::IncAllBtnClick(TObject*) {
    BoxMoveAllItems(SrcList, DstList);
    SetButtons();
}

void TSelForm::ExclBtnClick(TObject*) {
    BoxMoveSelectedItems(DstList, SrcList);
    SetButtons();
}

void TSelForm::ExclAllBtnClick(TObject*) {
    BoxMoveAllItems(DstList, SrcList);
    SetButtons();
}

void TSelForm::SetButtons() {
    const bool src = SrcList->GetItems()->Count() > 0;
    const bool dst = DstList->GetItems()->Count() > 0;
    // Moving selected items needs a selection; moving all needs only some item: with the chosen
    // list empty, both exclude buttons are disabled.
    IncBtn->SetEnabled(src && SrcList->GetSelCount() > 0);
    IncAllBtn->SetEnabled(src);
    ExclBtn->SetEnabled(dst && DstList->GetSelCount() > 0);
    ExclAllBtn->SetEnabled(dst);
}

// The captions in the chosen list's top-to-bottom order, the order the statement and the report
// use.
QStringList TSelForm::Columns() const {
    QStringList out;
    TStrings* items = DstList->GetItems();
    for (int i = 0; i < items->Count(); ++i)
        out.append(items->GetStrings(i));
    return out;
}

TSelFilters TSelForm::Filters() {
    TSelFilters f;
    f.Family = Edit2->GetText();
    f.Name = Edit3->GetText();
    f.Patr = Edit4->GetText();
    f.Tab = Edit5->GetText();
    f.Id = Edit6->GetText();
    f.MilitaryOffice = Edit9->GetText();
    f.PositionText = Edit10->GetText();
    f.HighSchool = Edit11->GetText();
    f.TechSchool = Edit12->GetText();
    f.VocSchool = Edit13->GetText();
    // Drop-down texts are their item's text, empty for the first item, so an unchosen list passes
    // an empty filter.
    f.Sex = ComboBox7->GetText();
    f.KidSex = ComboBox19->GetText();
    f.PositionCode = RxDBLookupCombo4->GetValue();
    f.SubdivCode = RxDBLookupCombo1->GetValue();
    f.GroupCode = RxDBLookupCombo2->GetValue();
    f.NKat = ComboBox11->GetText();
    f.Rozrad = ComboBox12->GetText();
    f.Klas = ComboBox13->GetText();
    f.Production = ComboBox1->GetText();
    f.Direction = ComboBox2->GetText();
    f.Category = ComboBox4->GetText();
    f.Staff = ComboBox10->GetText();
    f.Education = ComboBox3->GetText();
    f.Branch = ComboBox5->GetText();
    f.StudyKind = ComboBox6->GetText();
    f.FamilyState = ComboBox8->GetText();
    f.Rank = ComboBox14->GetText();
    f.Corps = ComboBox15->GetText();
    f.Fitness = ComboBox16->GetText();
    f.PensionKind = ComboBox18->GetText();
    // An index of -1, when nothing is chosen, becomes 0, meaning no filter.
    f.Military = std::max(0, ComboBox9->GetItemIndex());
    f.BirthMonth = std::max(0, ComboBox17->GetItemIndex());
    // Dates go as the displayed text; the blank mask means no range.
    f.HiredFrom = DateEdit2->GetText();
    f.HiredTo = DateEdit3->GetText();
    f.LeftFrom = DateEdit4->GetText();
    f.LeftTo = DateEdit5->GetText();
    f.AgeFrom = Edit7->GetText();
    f.AgeTo = Edit8->GetText();
    f.KidsAge = Edit14->GetText();
    f.Pensioners = CheckBox1->GetChecked();
    f.ShiftStaff = CheckBox3->GetChecked();
    f.Shareholders = CheckBox7->GetChecked();
    f.NewJobs = CheckBox8->GetChecked();
    f.Officers = CheckBox4->GetChecked();
    f.Conscripts = CheckBox5->GetChecked();
    f.Disabled = CheckBox2->GetChecked();
    f.Chernobyl = CheckBox6->GetChecked();
    return f;
}

void TSelForm::BitBtn1Click(TObject*) {
    TIBQuery* q = DM->Select;
    // Closed before building, so a failed build leaves an empty grid rather than old rows under
    // new filters.
    q->Close();
    TSelStatement st;
    try {
        // ESelError is raised before anything runs; its message goes to the user and the build
        // stops.
        st = BuildSelStatement(Columns(), Filters(), DateEdit1->GetText(), NameOrg);
    } catch (const ESelError& e) {
        GetUserInteraction()->MessageBox(e.Message, QString::fromUtf16(SErrorCaption),
                                         MB_OK | MB_ICONERROR);
        return;
    }
    // The old statement is cleared and replaced line by line with the built one.
    q->GetSQL()->Clear();
    for (const QString& line : st.Lines)
        q->GetSQL()->Add(line);
    q->Open();
    // The result's titles are the chosen captions.
    const QStringList titles = SelFieldCaptions(Columns(), NameOrg);
    // Bounded by both counts, so a mismatch titles only the common leading fields.
    for (int i = 0; i < q->GetFieldCount() && i < titles.size(); ++i)
        q->Fields(i)->SetDisplayLabel(titles[i]);
    // The report's page outcome is kept in LastPage; Fits and Drop decide whether a list is shown.
    LastPage = BuildSelReport(frReport1, q, Columns(), Edit1->GetText(), Radio2->GetChecked(),
                              GetCanvas());
    // The result tab is shown before the possible warning, so the rows stay visible even when no
    // list is built.
    PageControl1->SetActivePage(TabSheet4);
    // A list prints every column chosen: one whose columns the paper cannot hold even
    // narrowed is not built; the rows stay in "Результат".
    if (!LastPage.Fits) {
        GetUserInteraction()->MessageBox(ColumnsToDropText(LastPage.Drop), QStringLiteral("Увага"),
                                         MB_OK | MB_ICONWARNING);
        return;
    }
    // The list is built over the result and shown in the preview, where it is printed.
    // The list's title names its print job and the files it is saved in; an untitled list is
    // still a list of employees, not the template printed last.
    frReport1->Title = Edit1->GetText().trimmed().isEmpty() ? QStringLiteral("Список працівників")
                                                            : Edit1->GetText();
    // The preview opens only when preparation succeeds, yields at least one page, and a preview
    // hook is set.
    if (frReport1->PrepareReport() && frReport1->EMFPages.Count() > 0 && ShowPreview)
        ShowPreview(frReport1);
}
