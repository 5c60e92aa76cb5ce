/*
 * Builds and runs the employee card window: a header with the current employee's name, a page
 * control whose data-aware fields are laid out from the static Tabs() table, a filter bar, and a
 * list grid of employees, all bound to the data module's query and its detail datasets. Tabs after
 * the first are filled lazily by fillSheet, which runs on a tab's first showing, on a FieldControl
 * call, or from an idle handler that builds every remaining tab and then removes itself. The
 * filter radio buttons, the subdivision lookup, the date edit and the grid's sort markers each
 * lead to requery. requery saves pending edits, rewrites one numbered part of the query text
 * through the data module, reopens the query and finds the current employee again by tab number.
 * rememberList records the filter state the list shows, and restoreList puts it back after a
 * refused save while the restoring flag keeps the handlers quiet. Closing saves the employee with
 * its appointments and children, then closes the datasets once.
 */
#include "CardUnit.h"

#include "Clipbrd.h"
#include "DMUnit.h"
#include "Dates.h"
#include "DeskUnit.h"
#include "Dialogs.h"
#include "FormBuild.h"
#include "GridBuild.h"
#include "RecordBuild.h"
#include "RecordDates.h"
#include "ScopeGuard.h"
#include "SqlText.h"

#include <algorithm>
#include <functional>
#include <vector>

// Set by code outside this file; the destructor and FormClose clear it, and the destructor does so
// only when it still points at this form.
TCardForm* CardForm = nullptr;

namespace {

// How a card field is edited.
enum TKind {
    // kEdit and kReadOnly both become a data-aware edit of ControlWidth; kReadOnly only adds the
    // read-only flag.
    kEdit,
    kReadOnly,
    // Becomes a date edit of DateWidth, narrower than the other controls, so a unit after it
    // starts further left.
    kDate,
    kCombo,      // stores the chosen text, accepts typed text
    kPlainCombo, // the platform's data-aware combo box
    kCheck,      // "1" checked, "0" not
    kHeading,    // a group's caption, no field
    kColumn,     // the next rows go to a new column
    kSpecial,    // made by the window itself (lookups, photo, grids)
};

// One line of a tab. Label is shown at the column's left and the control goes LabelWidth to its
// right. Field names the dataset column the control is bound to, and is also the key under which
// fieldControls keeps the control. kColumn rows carry neither.
struct TRow {
    TKind Kind;
    const char* Label;
    const char* Field;
    const char* Items = nullptr; // '|'-separated; an empty piece is an empty item
    // A unit written just after the control, such as "днів"; it can push the next column further
    // right than ColumnWidth.
    const char* Suffix = nullptr;
};

// A page of the card: its caption, and its rows in layout order, split into columns by kColumn
// rows.
struct TTab {
    const char* Caption;
    std::vector<TRow> Rows;
};

// The leading '|' makes the first item empty and the last piece is a single space item; the WHYWHY
// combo that uses it shows 14 rows at a time.
const char* const EndReasons =
    "|п. 1 ст.36 КЗпП України|п. 2 ст.36 КЗпП України|п. 5 ст.36 КЗпП України|"
    "п. 6 ст.36 КЗпП України|ст. 38 з поважних причин|ст. 38 в зв'язку з виходом на пенсію|"
    "ст. 38 в зв'язку із зміною місця прож.|ст. 38 в зв'язку з доглядом за хворим|"
    "ст. 38 з наданням пільг по кол. договору|ст. 38 без поважних причин|"
    "п. 1 ст. 40 КЗпП України|п. 4 ст. 40 КЗпП України|п. 7 ст. 40 КЗпП України|інша| ";

// Built on the first call as a function-local static and kept for the program's life. fillSheet
// indexes it by page number, so the order of the tabs here must stay the order in which makeTabs
// creates the sheets.
const std::vector<TTab>& Tabs() {
    static const std::vector<TTab> tabs = {
        {"Основні дані",
         {{kEdit, "Прізвище", "FAMILY"},
          {kEdit, "Ім'я", "NAME"},
          {kEdit, "По батькові", "PATR"},
          {kEdit, "Таб.номер", "TAB"},
          {kEdit, "Ідент.код", "ID"},
          {kCombo, "Стать", "SEX", "Чоловік|Жінка"},
          {kDate, "Дата народж.", "BDATE"},
          {kColumn, nullptr, nullptr},
          {kEdit, "Місце народження", "BPLACE"},
          {kDate, "Безперервний стаж з", "WOWORK"},
          {kDate, "Вислуга з", "WOWORK1"},
          {kReadOnly, "Вислуга (міс.)", "WORK_MES"},
          {kHeading, "Інформація про останнє місце роботи", nullptr},
          {kEdit, "Останнє місце роботи", "LPWORK"},
          {kEdit, "Причина звільнення", "WHYLEAVE"},
          {kDate, "Дата звільнення", "ENDDATE"},
          {kSpecial, "Фото", "FOTO"}}},
        {"Дод.дані",
         {{kSpecial, "Підрозділ", "KODP_2"},
          {kSpecial, "Група", "KODG_2"},
          {kSpecial, "Посада", "CPROF"},
          {kEdit, "Оклад", "OKLAD"},
          {kCombo, "Категорія", "NKAT", "|ПРОВ|1 КАТ|2 КАТ|3 КАТ"},
          {kCombo, "Розряд", "ROZRAD", "|1|2|3|4|5|6|7"},
          {kCombo, "Клас", "KLAS", "|1|2|3"},
          {kSpecial, "Виробництво", "HDEP"},
          {kColumn, nullptr, nullptr},
          {kCombo, "Кваліфікація", "KAT", "Керівник|Професіонал|Фахівець|Тех.службовець|Робітник"},
          {kCombo, "Штат", "SHTAT", "В|ЗВ|НВ"},
          {kCombo, "Напрям", "NAPR",
           "марк. та прод.послуг|тех. експлуатація|план. та будівництво|економіка|фінанси|"
           "транспортні питання|правові питання|кадрові питання|інші"},
          {kCheck, "Пенсіонер", "PENS"},
          {kPlainCombo, "Пенсія", "PENSP", "|За віком|По інвалідності|На пільгових умовах| "},
          {kEdit, "№ посвідчення", "UDOST"},
          {kEdit, "№ свід. соц. страх.", "SOCSTRAH"},
          {kEdit, "Примітки", "POLEADD"}}},
        {"Прийом\\Звільнення",
         {{kHeading, "Прийом на роботу", nullptr},
          {kDate, "Дата прийому", "WWORK"},
          {kEdit, "№ наказу", "PRJ_NOM"},
          {kDate, "Дата наказу", "PRJ_DNAK"},
          {kEdit, "Строк випробування", "PRJ_ISP", nullptr, "міс."},
          {kEdit, "Строк трудового договору", "PRJ_SROK"},
          {kCombo, "Робота", "PRJ_RAB", "|основна|за сумісництвом"},
          {kCombo, "Умови праці", "PRJ_UMOV", "|нормальні|шкідливі|небезпечні"},
          {kEdit, "Примітки", "PRJ_PRIM"},
          {kCheck, "Прийнятий(а)  на  новостворене  робоче  місце", "NOVO"},
          {kColumn, nullptr, nullptr},
          {kHeading, "Припинення трудового договору (контракту)", nullptr},
          {kDate, "Дата звільнення", "ENDEND"},
          {kEdit, "№ наказу", "UVL_NOM"},
          {kDate, "Дата наказу", "UVL_DNAK"},
          {kEdit, "Не відпрацьовано", "UVL_NOTW", nullptr, "дн."},
          {kEdit, "Компенсація за", "UVL_KOMP", nullptr, "дн."},
          {kCombo, "Підстава звільнення", "WHYWHY", EndReasons},
          {kEdit, "Причина звільнення", "UVL_WHY"}}},
        {"Пасп.дані",
         {{kEdit, "Серія та номер паспорту", "PASP"},
          {kEdit, "Ким виданий паспорт", "WHOOUT"},
          {kDate, "Дата видачі", "OUTDATE"},
          {kEdit, "Домашня адреса", "ADRHOME"},
          {kEdit, "Телефон", "TEL"}}},
        {"Освіта",
         {{kCombo, "Освіта", "EDUC",
           "Початкова|Базова загальна|Повна загальна|Проф. тех.|Неповна вища|Базова вища|"
           "Повна вища"},
          {kCombo, "Галузева/негалузева", "GALUZ", "Галузева|Прист.до галуз.|Негалузева"},
          {kEdit, "Назва закін. вищ. закл.", "NAMEHSHC"},
          {kDate, "Дата закінчення", "ENDHDATE"},
          {kEdit, "Назва закін. сер-спец. закл.", "NAMETEX"},
          {kDate, "Дата закінчення", "ENDTDATE"},
          {kEdit, "Назва закін. ПТУ", "NAMEPTU"},
          {kDate, "Дата закінчення", "ENDPDATE"},
          {kColumn, nullptr, nullptr},
          {kCombo, "Вид навчання", "TEDUC", "Денний|Вечірній|Заочний| "},
          {kEdit, "Спеціальність за дипломом", "DIPPROF"},
          {kEdit, "Кваліфікація за дипломом", "DIPQUAL"},
          {kEdit, "Номер диплома (свідоцтва)", "NUMDIP"}}},
        {"Родина",
         {{kCombo, "Родинний стан", "STATFAM",
           "Неодружений|Неодружена|Одружений|Одружена|Розлучений|Розлучена|Удівець|Удова"},
          {kEdit, "Члени сім'ї", "MEMBFAM"},
          {kSpecial, "Діти", "KIDS"}}},
        {"Призначення", {{kSpecial, nullptr, "NAZN"}}},
        {"Військ.облік",
         {{kEdit, "Група обліку", "V_GROUP"},
          {kEdit, "Категорія обліку", "V_KAT"},
          {kCombo, "Військове звання", "V_ZVAN",
           "|єфрейтор|капітан|лейтенант|майор|матрос|мічман|мол. лейтенант|мол. сержант|"
           "підполковник|полковник|прапорщик|рядовий|сержант|ст. лейтенант|ст. матрос|"
           "ст. прапорщик|ст. сержант|ст. солдат|старшина"},
          {kCombo, "Склад", "V_SOSTAV",
           "|інженерно-технічний|командний|матроси|медичний|мічмани|прапорщики|сержанти|"
           "солдати|старшини"},
          {kEdit, "Військово-облікова спец.", "V_SPEZ"},
          {kCombo, "Придатність до військ. сл.", "V_PRIG", "|нестроєвої|строєвої"},
          {kCheck, "Офіцер", "V_OFF"},
          {kEdit, "Особ. № офіцера", "V_VKOM"},
          {kColumn, nullptr, nullptr},
          {kEdit, "Назва райвійськкомату за місцем прож.", "V_ADR"},
          {kEdit, "№ військ. квитка", "V_NOMVB"},
          {kEdit, "Перебув. на спецобл.", "V_SPO"},
          {kEdit, "№ бл спецобл.", "V_NBLN"},
          {kDate, "Служба в армії з", "V_SLZ"},
          {kDate, "по", "V_SLPO"},
          {kEdit, "Наявність моб. приписання", "V_MOB"},
          {kEdit, "Номер команди (ЗСУ)", "V_NZSU"},
          {kColumn, nullptr, nullptr},
          {kDate, "Дата звірки з в/квит.", "V_DATVB"},
          {kDate, "Дата звірки з РВК", "V_DATRVK"},
          {kCheck, "Призовник", "V_PRIZ"},
          {kSpecial, "Військовий облік", "V_UCHET"}}},
        {"Інвалідність",
         {{kEdit, "Група інв.", "GRINV"},
          {kEdit, "Строк інв.", "TERMINV"},
          {kEdit, "Причина інв.", "WHYINV"},
          {kEdit, "№ інв. посвідчення", "NUMSER"},
          {kEdit, "Хто видав інв. посвід.", "WHOSER"}}},
        {"Чорнобильці",
         {{kEdit, "Категорія", "CH_KAT"},
          {kEdit, "Серія та № посвід.", "CH_NOM"},
          {kDate, "Дата видачі", "CH_DATE"},
          {kEdit, "Хто видав посвід.", "CH_WHO"}}},
        {"Нагороди", {{kEdit, "Нагорода", "WIN"}, {kDate, "Дата нагородження", "DATEWIN"}}},
        {"Графік відпусток",
         {{kHeading, "Відпустка 1", nullptr},
          {kDate, "Початок відпустки з", "OTPDATE"},
          {kEdit, "примітка", "OTPSTR"},
          {kEdit, "Кількість", "OTPCNT", nullptr, "днів"},
          {kColumn, nullptr, nullptr},
          {kHeading, "Відпустка 2", nullptr},
          {kDate, "Початок відпустки з", "OTPDATE1"},
          {kEdit, "примітка", "OTPSTR1"},
          {kEdit, "Кількість", "OTPCNT1", nullptr, "днів"}}},
    };
    return tabs;
}

// Splits a '|' list into combo items, keeping empty pieces: "|1|2" gives "", "1" and "2", so the
// first choice is empty.
QStringList Items(const char* Text) {
    return QString::fromUtf8(Text).split(u'|');
}

// The list grid's columns: field, title, width (0: default).
struct TListColumn {
    const char* Field;
    const char* Title;
    int Width;
};

// The list grid's columns in display order. The first three become the frozen columns and the
// first two get the footers in makeListGrid. LOOK is sorted by its code KODP_2 in OrderLine.
const TListColumn ListColumns[] = {
    {"FAMILY", "Прізвище", 103},
    {"NAME", "Ім'я", 86},
    {"PATR", "По батькові", 92},
    {"TAB", "Таб. №", 39},
    {"ID", "Ідент.код", 0},
    {"SEX", "Стать", 42},
    {"L_PROF", "Посада", 0},
    {"LOOK", "Підрозд.", 284},
    {"BDATE", "Дата нар.", 0},
    {"BPLACE", "Місце народження", 0},
    {"PASP", "Паспорт", 0},
    {"WHOOUT", "Ким видан паспорт", 0},
    {"OUTDATE", "Дата видачі", 0},
    {"ADRHOME", "Домашня адреса", 0},
    {"TEL", "Телефон", 0},
    {"WWORK", "Дата прийому", 0},
    {"WOWORK", "Безпер. стаж", 0},
    {"WOWORK1", "Вислуга", 0},
    {"LPWORK", "Останнє місце роботи", 0},
    {"ENDDATE", "Дата звільн.", 0},
    {"WHYLEAVE", "Причина звільн.", 0},
    {"KAT", "Кваліфікація", 0},
    {"NKAT", "Категорія", 0},
    {"ROZRAD", "Розряд", 0},
    {"KLAS", "Клас", 0},
    {"NAPR", "Напрям", 0},
    {"SHTAT", "Штат", 0},
    {"HDEP", "Виробн.", 0},
    {"UDOST", "№ посв.", 0},
    {"EDUC", "Освіта", 0},
    {"GALUZ", "Галузь", 0},
    {"NAMEHSHC", "Назва вищ.", 0},
    {"ENDHDATE", "Дата зак.", 0},
    {"NAMETEX", "Назва тех.", 0},
    {"ENDTDATE", "Дата зак.", 0},
    {"NAMEPTU", "Назва ПТУ", 0},
    {"ENDPDATE", "Дата зак.", 0},
    {"TEDUC", "Вид навч.", 0},
    {"DIPPROF", "Спец. за дип.", 0},
    {"DIPQUAL", "Квал. за дип.", 0},
    {"NUMDIP", "№ дип.", 0},
    {"STATFAM", "Родинний стан", 0},
    {"MEMBFAM", "Члени сім'ї", 0},
    {"GRINV", "Гр. інв.", 0},
    {"TERMINV", "С", 0},
    {"WHYINV", "Причина інв.", 0},
    {"NUMSER", "№ інв. пос.", 0},
    {"WHOSER", "Хто видав", 0},
    {"WIN", "Нагороди", 0},
    {"DATEWIN", "Дата наг.", 0},
    {"V_GROUP", "Гр. обліку", 0},
    {"V_KAT", "Кат. обл.", 0},
    {"V_ZVAN", "В. звання", 0},
    {"V_SOSTAV", "В. склад", 0},
    {"V_SPEZ", "В. спец.", 0},
    {"V_PRIG", "В. придат.", 0},
    {"V_VKOM", "№ офіцера", 0},
    {"V_ADR", "Назва РВК", 0},
    {"V_NOMVB", "№ в. квит.", 0},
    {"V_SPO", "Переб. на с.обл.", 0},
    {"V_NBLN", "№ бл. спец.", 0},
    {"V_SLZ", "Армія з", 0},
    {"V_SLPO", "Армія до", 0},
    {"V_MOB", "Моб. прип.", 0},
    {"V_NZSU", "№ ЗСУ", 0},
    {"V_DATVB", "Дата звірки квит.", 0},
    {"V_DATRVK", "Дата звірки РВК", 0},
    {"V_UCHET", "В.забов.", 0},
    {"V_PRIZ", "Призовник", 0},
    {"OTPDATE", "Дата відп.", 0},
    {"OTPSTR", "Прим. відп.", 0},
    {"OTPDATE1", "Дата відп.", 0},
    {"OTPSTR1", "Прим. відп.", 0},
};

// Pixels. Each row sits RowStep below the last, a control starts LabelWidth right of its label,
// and a new column starts at least ColumnWidth right of the previous one. The photo box is placed
// two column widths in.
constexpr int RowStep = 26, LabelWidth = 200, ControlWidth = 200, DateWidth = 110,
              ColumnWidth = 430, TabsHeight = 300;

// A tab of the card that makes its controls when it is first made visible (the page control
// shows a page by making it visible), before it shows.
class TCardSheet : public TTabSheet {
public:
    using TTabSheet::TTabSheet;
    // Set for every tab except the first, and cleared the first time it runs, so each tab is
    // filled at most once.
    std::function<void()> OnFirstShow;
    void SetVisible(bool Value) override {
        if (Value && OnFirstShow) {
            // The hook is moved out and cleared before the call, so a SetVisible reached again
            // from inside make() finds no hook and cannot fill the tab a second time.
            const std::function<void()> make = std::move(OnFirstShow);
            OnFirstShow = nullptr;
            make();
        }
        // Only after the fill: the controls exist before the base class shows the page.
        TTabSheet::SetVisible(Value);
    }
};

} // namespace

TCardForm::TCardForm(TComponent* AOwner) : TForm(AOwner) {
    SetName(QStringLiteral("CardForm"));
    SetCaption(QStringLiteral("Особові картки"));
    SetFormStyle(fsMDIChild);
    SetWindowState(wsMaximized);
    SetKeyPreview(true);
    // The parts are made top to bottom because each is aligned to the top in the order of
    // creation; the list grid, made last, takes the remaining area as alClient.
    makeHeader();
    makeTabs();
    makeFilters();
    makeListGrid();
    // The form's close events are sent to its member handlers; FormCloseQuery decides whether the
    // window may go at all.
    OnCloseQuery = [this](TObject* S, bool& C) { FormCloseQuery(S, C); };
    OnClose = [this](TObject* S, TCloseAction& A) { FormClose(S, A); };
    // A new employee starts on the first tab, the keyboard in the surname.
    DM->OnEmployeeInsert = [this](TObject*) {
        PageControl1->SetActivePageIndex(0);
        if (DBEdit1->CanFocus()) DBEdit1->SetFocus();
    };
    // Called last, once every control it reads or sets (DateEd, the radio buttons, DBGridEh1)
    // exists.
    FormCreate(this);
    // The handle is kept so that BuildAllTabs can remove the handler after its first run and the
    // destructor can remove it if it never ran.
    idleBuild = Application->AddIdleHandler([this] { BuildAllTabs(); });
}

TCardForm::~TCardForm() {
    // The idle handler captures this, so it is removed before the form is gone.
    if (idleBuild) Application->RemoveIdleHandler(idleBuild);
    if (CardForm == this) CardForm = nullptr;
    // The insert hook also captures this; it is reset only while the data module still exists.
    if (DM) DM->OnEmployeeInsert = nullptr;
}

// Builds every tab first so that any field's control exists. It returns nullptr for a field no
// control is registered under: headings, KIDS and NAZN, whose grids are not entered here.
TControl* TCardForm::FieldControl(const QString& Field) {
    BuildAllTabs();
    auto i = fieldControls.find(Field);
    return i == fieldControls.end() ? nullptr : i->second;
}

void TCardForm::makeHeader() {
    Panel1 = Place<TPanel>(this, this, "Panel1", 0, 0, 800, 36);
    Panel1->SetAlign(alTop);
    Panel1->SetBevelOuter(bvNone);
    int left = 12;
    // Three bold blue name labels side by side, 226 px apart, at lefts 12, 238 and 464; each
    // member pointer is written through its address.
    for (auto [text, field] :
         {std::pair{&DBText1, "FAMILY"}, {&DBText2, "NAME"}, {&DBText3, "PATR"}}) {
        TDBText* t = Place<TDBText>(this, Panel1, "", left, 6, 220, 24);
        t->SetDataSource(DM->DataSource);
        t->SetDataField(QString::fromLatin1(field));
        t->GetFont()->SetColor(clBlue);
        t->GetFont()->SetStyle(TFontStyles{fsBold});
        t->GetFont()->SetHeight(-16);
        *text = t;
        left += 226;
    }
    // Named after the loop, because Place got an empty name for them.
    DBText1->SetName(QStringLiteral("DBText1"));
    DBText2->SetName(QStringLiteral("DBText2"));
    DBText3->SetName(QStringLiteral("DBText3"));
    // placed from the bar's right end as it is now, so that the anchor keeps it there
    BitBtn3 = Place<TBitBtn>(this, Panel1, "BitBtn3", Panel1->GetClientWidth() - 158, 5, 150, 26);
    BitBtn3->SetAnchors(TAnchors{akTop, akRight});
    BitBtn3->SetCaption(QStringLiteral("Друк документів"));
    BitBtn3->OnClick = [this](TObject* S) { BitBtn3Click(S); };
    makeDocumentsMenu();
}

void TCardForm::makeTabs() {
    PageControl1 = Place<TPageControl>(this, this, "PageControl1", 0, 36, 800, TabsHeight);
    PageControl1->SetAlign(alTop);
    // The first tab's fields are made with the window; every other tab's when it is first
    // shown, when a field of it is asked for, or when the program is first idle once the
    // window is on the screen (BuildAllTabs): the first screen does not wait for them.
    for (const TTab& tab : Tabs()) {
        // The sheet's index matches both its entry in Tabs() and its flag in sheetFilled.
        const int index = int(sheets.size());
        auto* sheet = new TCardSheet(this);
        sheet->SetName(QStringLiteral("TabSheet%1").arg(index + 1));
        sheets.push_back(sheet);
        sheetFilled.push_back(false);
        // The first tab gets no hook because it is filled right below, while the window is made.
        if (index > 0) sheet->OnFirstShow = [this, index] { fillSheet(index); };
        sheet->SetPageControl(PageControl1);
        sheet->SetCaption(QString::fromUtf8(tab.Caption));
    }
    // Fills the first tab before it is made active, so its controls exist when the window first
    // shows.
    fillSheet(0);
    PageControl1->SetActivePageIndex(0);
    // At 336, which is 36 plus TabsHeight, just under the tabs.
    Panel3 = Place<TPanel>(this, this, "Panel3", 0, 336, 800, 20);
    Panel3->SetAlign(alTop);
    Panel3->SetColor(clInfoBk);
    Panel3->SetCaption(QStringLiteral("Перехід по Tab"));
}

// fillSheet skips tabs already filled, so a later call costs little. The idle handler is removed
// after this first pass, so it runs only once.
void TCardForm::BuildAllTabs() {
    for (size_t i = 0; i < sheets.size(); ++i)
        fillSheet(int(i));
    if (idleBuild) {
        Application->RemoveIdleHandler(idleBuild);
        idleBuild = 0;
    }
}

void TCardForm::fillSheet(int Index) {
    // Out of range or already filled: nothing is done. The flag is set before building, so a call
    // reached during the build does nothing.
    if (Index < 0 || Index >= int(sheets.size()) || sheetFilled[size_t(Index)]) return;
    sheetFilled[size_t(Index)] = true;
    const TTab& tab = Tabs()[size_t(Index)];
    TTabSheet* sheet = sheets[size_t(Index)];
    // x is the current column's left, y the current row's top, and shift the total rightward move
    // of the columns ended so far, which only the photo box uses.
    int x = 8, y = 8, shift = 0;
    // A column whose longest label is wider than the label space moves its controls (and
    // the columns after it) to the right, so that no label runs under its control.
    std::vector<TControl*> besideLabels;
    int widestLabel = 0;
    // the right end of a unit written after a control ("днів"), from the column's left:
    // the next column starts clear of it
    int unitEnd = 0;
    // Moves this column's controls and units right by however much the widest label plus an 8-px
    // gap exceeds LabelWidth; for example, a 230-px label moves them 38 px. It returns that amount
    // so the next column starts further right as well.
    auto endColumn = [&] {
        const int more = std::max(0, widestLabel + 8 - LabelWidth);
        for (TControl* c : besideLabels)
            c->SetLeft(c->GetLeft() + more);
        shift += more;
        besideLabels.clear();
        widestLabel = 0;
        return more;
    };
    for (const TRow& r : tab.Rows) {
        if (r.Kind == kColumn) {
            const int more = endColumn();
            // The next column's left is ColumnWidth on, or unitEnd + 16 if a unit reaches further,
            // plus this column's own move.
            x += std::max(ColumnWidth, unitEnd + 16) + more;
            unitEnd = 0;
            y = 8;
            continue;
        }
        // Rows without a field, such as headings, get an empty field name.
        const QString field = QString::fromLatin1(r.Field ? r.Field : "");
        if (r.Kind == kHeading) {
            TLabel* l = PlaceLabel(this, sheet, "", x, y + 4, r.Label);
            l->GetFont()->SetStyle(TFontStyles{fsBold});
            y += RowStep;
            continue;
        }
        // These four specials build their own boxes or grids and take no label. The other specials
        // (the lookups and HDEP) fall through to the label and control code below.
        if (r.Kind == kSpecial &&
            (field == "FOTO" || field == "KIDS" || field == "NAZN" || field == "V_UCHET")) {
            if (field == "FOTO") {
                // Placed right of two columns and moved by shift if earlier columns were widened;
                // the photo box ignores the row's y and always sits at the top of the tab.
                auto* box = Place<TGroupBox>(this, sheet, "GroupBox1", 2 * ColumnWidth + 8 + shift,
                                             4, 170, 230);
                box->SetCaption(QStringLiteral(" Фото "));
                DBImage1 = Place<TDBImage>(this, box, "DBImage1", 8, 20, 154, 200);
                DBImage1->SetStretch(true);
                DBImage1->SetDataSource(DM->DataSource);
                DBImage1->SetDataField(field);
                PopupMenu1 = new TPopupMenu(this);
                PopupMenu1->SetName(QStringLiteral("PopupMenu1"));
                // Makes a popup item whose click calls the given member handler of this form.
                auto item = [this](const char* Name, const char* Caption,
                                   void (TCardForm::*H)(TObject*)) {
                    auto* m = new TMenuItem(this);
                    m->SetName(QString::fromLatin1(Name));
                    m->SetCaption(QString::fromUtf8(Caption));
                    m->OnClick = [this, H](TObject* S) { (this->*H)(S); };
                    PopupMenu1->GetItems()->Add(m);
                    return m;
                };
                N1 = item("N1", "Вставити", &TCardForm::N1Click);
                N2 = item("N2", "Копіювати", &TCardForm::N2Click);
                N3 = item("N3", "Видалити", &TCardForm::N3Click);
                DBImage1->SetPopupMenu(PopupMenu1);
                fieldControls[field] = DBImage1;
            } else if (field == "V_UCHET") {
                // Items and Values line up, so the chosen line stores 0, 1 or 2 in V_UCHET.
                auto* g = Place<TDBRadioGroup>(this, sheet, "DBRadioGroup1", x, y, 300, 92);
                g->SetCaption(QStringLiteral(" Військовий облік "));
                g->GetItems()->SetText(
                    QStringLiteral("Військовозобов'язаний(а)\nЗнят(а) з в/обліку\n"
                                   "Невійськовозабов'язаний(а)"));
                g->GetValues()->SetText(QStringLiteral("0\n1\n2"));
                g->SetDataSource(DM->DataSource);
                g->SetDataField(field);
                fieldControls[field] = g;
            } else if (field == "KIDS") {
                auto* box = Place<TGroupBox>(this, sheet, "GroupBox2", x, y + 4, 520, 190);
                box->SetCaption(QStringLiteral(" Діти "));
                // KIDS makes only the children's grid, inside the box; NAZN, below, makes only the
                // appointments grid, which fills the whole tab.
                makeDetailGrids(box, nullptr);
            } else {
                makeDetailGrids(nullptr, sheet);
            }
            continue;
        }
        TLabel* label = PlaceLabel(this, sheet, "", x, y + 4, r.Label);
        const int labelWidth = label->GetWidth();
        // a check box follows a long label of its own instead of widening the column
        if (r.Kind != kCheck) widestLabel = std::max(widestLabel, labelWidth);
        // A check box goes after its own label when that label is wider than LabelWidth minus 8,
        // otherwise at LabelWidth like the other controls; a 250-px label puts it at x + 258.
        const int cx = r.Kind == kCheck ? x + std::max(LabelWidth, labelWidth + 8) : x + LabelWidth;
        TWinControl* c = nullptr;
        // The width the unit label is placed after; date edits change it to DateWidth.
        int width = ControlWidth;
        switch (r.Kind) {
        case kEdit:
        case kReadOnly: {
            auto* e = Place<TDBEdit>(this, sheet, "", cx, y, ControlWidth, 22);
            e->SetDataSource(DM->DataSource);
            e->SetDataField(field);
            if (r.Kind == kReadOnly) e->SetReadOnly(true);
            // The surname edit is kept as DBEdit1, the control that gets the focus when a new
            // employee is inserted.
            if (field == "FAMILY") {
                DBEdit1 = e;
                e->SetName(QStringLiteral("DBEdit1"));
            }
            c = e;
            break;
        }
        case kDate: {
            auto* d = Place<TDBDateEdit>(this, sheet, "", cx, y, DateWidth, 22);
            d->SetDataSource(DM->DataSource);
            d->SetDataField(field);
            c = d;
            width = DateWidth;
            break;
        }
        case kCombo: {
            auto* b = Place<TRxDBComboBox>(this, sheet, "", cx, y, ControlWidth, 22);
            b->SetStyle(csDropDown);
            b->GetItems()->SetText(Items(r.Items).join(u'\n'));
            // The dismissal-reasons combo shows 14 rows at a time, every other combo 8.
            b->SetDropDownCount(field == "WHYWHY" ? 14 : 8);
            b->SetDataSource(DM->DataSource);
            b->SetDataField(field);
            c = b;
            break;
        }
        case kPlainCombo: {
            auto* b = Place<TDBComboBox>(this, sheet, "", cx, y, ControlWidth, 22);
            b->GetItems()->SetText(Items(r.Items).join(u'\n'));
            b->SetDataSource(DM->DataSource);
            b->SetDataField(field);
            c = b;
            break;
        }
        case kCheck: {
            auto* k = Place<TDBCheckBox>(this, sheet, "", cx, y, 22, 22);
            k->SetCaption(QString());
            k->SetValueChecked(QStringLiteral("1"));
            k->SetValueUnchecked(QStringLiteral("0"));
            k->SetDataSource(DM->DataSource);
            k->SetDataField(field);
            c = k;
            break;
        }
        case kSpecial:
            if (field == "KODP_2") {
                DBLookupComboboxEh1 = Place<TDBLookupComboboxEh>(this, sheet, "DBLookupComboboxEh1",
                                                                 cx, y, ControlWidth, 22);
                // the list first: bound to the open list, the box shows its name at once
                DBLookupComboboxEh1->SetListSource(DM->DSpodr);
                DBLookupComboboxEh1->SetKeyField(QStringLiteral("KODP"));
                DBLookupComboboxEh1->SetListField(QStringLiteral("NAIPODR"));
                DBLookupComboboxEh1->SetDataSource(DM->DataSource);
                DBLookupComboboxEh1->SetDataField(field);
                // Fires when the chosen key changes; the handler writes the subdivision and its
                // group into the record.
                DBLookupComboboxEh1->OnKeyValueChanged = [this](TObject* S) {
                    DBLookupComboboxEh1Change(S);
                };
                c = DBLookupComboboxEh1;
            } else if (field == "HDEP") {
                // Its items are the production names, filled by fillProductions at the end of the
                // pass that builds this sheet.
                HdepCombo = Place<TDBComboBox>(this, sheet, "HdepCombo", cx, y, ControlWidth, 22);
                HdepCombo->SetDataSource(DM->DataSource);
                HdepCombo->SetDataField(field);
                c = HdepCombo;
            } else {
                // The group and position lookups share one layout; group picks the list, the key
                // and the shown field.
                const bool group = field == "KODG_2";
                auto* l = Place<TRxDBLookupCombo>(this, sheet, group ? "GroupCombo" : "ProfCombo",
                                                  cx, y, ControlWidth, 22);
                l->SetDropDownCount(8);
                // Esc takes back letters typed, never the group or position the card holds
                l->SetEscapeClear(false);
                // the lookup first: bound to the open list, the box shows its name at once
                l->SetLookupSource(group ? DM->DSgroup : DM->DSprof);
                l->SetLookupField(QString::fromLatin1(group ? "KODG" : "CODPROF"));
                l->SetLookupDisplay(QString::fromLatin1(group ? "NAIGR" : "NAMPROF"));
                l->SetDataSource(DM->DataSource);
                l->SetDataField(field);
                (group ? GroupCombo : ProfCombo) = l;
                c = l;
            }
            break;
        default:
            break;
        }
        // Only rows that made a control are registered for FieldControl and moved by endColumn.
        if (c) {
            // the label names the field in the messages about what is typed there
            label->SetFocusControl(c);
            fieldControls[field] = c;
            besideLabels.push_back(c);
        }
        if (r.Suffix) {
            TLabel* unit = PlaceLabel(this, sheet, "", cx + width + 6, y + 4, r.Suffix);
            besideLabels.push_back(unit);
            // unitEnd is measured from the column's left. A unit at x + 406 (LabelWidth 200,
            // ControlWidth 200, gap 6) that is 30 px wide gives 436, so the next column starts at
            // x + 452 instead of x + 430.
            unitEnd = std::max(unitEnd, unit->GetLeft() + unit->GetWidth() - x);
        }
        y += RowStep;
    }
    // Ends the last column so that its controls are moved as well.
    endColumn();
    // Items are filled only on the pass that made HDEP's combo, which is checked through its
    // parent being this sheet.
    if (HdepCombo && HdepCombo->GetParent() == sheet) fillProductions();
}

// Rebuilds HDEP's items from IBdepart in its row order, opening and closing that dataset here.
void TCardForm::fillProductions() {
    TStrings* items = HdepCombo->GetItems();
    items->Clear();
    // An empty first item, so that no production can be chosen.
    items->Add(QString());
    DM->IBdepart->Open();
    for (DM->IBdepart->First(); !DM->IBdepart->GetEof(); DM->IBdepart->Next())
        items->Add(DM->IBdepart->FieldByName(QStringLiteral("NAMEDEP"))->GetAsString());
    DM->IBdepart->Close();
}

// Either parent may be null; a grid is made only for each non-null one, so a single call builds
// just one of the two grids.
void TCardForm::makeDetailGrids(TWinControl* KidsParent, TWinControl* NaznParent) {
    if (KidsParent) {
        DBGridEh2 = Place<TDBGridEh>(this, KidsParent, "DBGridEh2", 2, 16, 500, 170);
        DBGridEh2->SetAlign(alClient);
        DBGridEh2->SetDataSource(DM->DSkids);
        LeaveDeleteQuestionToDataModule(DBGridEh2);
        DBGridEh2->SetPopupMenu(DM->DBPopMenu);
        DBGridEh2->SetEditActions(ListEditActions);
        // The columns are added inside the bracket, which is closed by End once they are all in.
        TGridLayoutBracket layout(*DBGridEh2);
        AddColumn(DBGridEh2, "KID_NAME", "Ім'я дитини", 253);
        AddColumn(DBGridEh2, "KID_DAT", "Дата народження", 136)->SetAlwaysShowEditButton(true);
        TColumnEh* sex = AddColumn(DBGridEh2, "KID_SEX", "Стать", 82);
        sex->GetPickList()->SetText(QStringLiteral("Чоловіча\nЖіноча"));
        // The pick list shows whole words, while KeyList stores the one-letter key at the same
        // position.
        sex->GetKeyList()->SetText(QStringLiteral("Ч\nЖ"));
        layout.End();
    }
    if (NaznParent) {
        DBGridEh3 = Place<TDBGridEh>(this, NaznParent, "DBGridEh3", 0, 0, 800, 260);
        DBGridEh3->SetAlign(alClient);
        DBGridEh3->SetDataSource(DM->DSnazn);
        LeaveDeleteQuestionToDataModule(DBGridEh3);
        DBGridEh3->SetPopupMenu(DM->DBPopMenu);
        DBGridEh3->SetEditActions(ListEditActions);
        DBGridEh3->SetUseMultiTitle(true);
        TGridLayoutBracket layout(*DBGridEh3);
        // as wide as the basis's date: a date's default width leaves no room for the edit
        // button shown beside it, which cut the year short
        AddColumn(DBGridEh3, "NAZ_DATE", "Дата", 73)->SetAlwaysShowEditButton(true);
        AddColumn(DBGridEh3, "L_KODP", "Підрозділ", 282)->SetAlwaysShowEditButton(true);
        AddColumn(DBGridEh3, "L_CPROF", "Посада", 307)->SetAlwaysShowEditButton(true);
        // A width of 0 leaves ROZ at the default width.
        struct {
            const char *Field, *Title, *Items;
            int Width;
        } picks[] = {{"KAT", "Кат.", "|ПРОВ|1 КАТ|2 КАТ|3 КАТ", 48},
                     {"ROZ", "Роз.", "|1|2|3|4|5|6|7", 0},
                     {"KLAS", "Клас", "|1|2|3", 33}};
        for (auto& p : picks) {
            TColumnEh* c = AddColumn(DBGridEh3, p.Field, p.Title, p.Width);
            c->GetPickList()->SetText(Items(p.Items).join(u'\n'));
            c->SetAlwaysShowEditButton(true);
        }
        // a salary of five digits and kopecks is shown whole
        AddColumn(DBGridEh3, "OKLAD", "Оклад", 72);
        // an order's number, such as "175-к", is shown whole
        AddColumn(DBGridEh3, "NAK_N", "Підстава|№", 56);
        // The basis is a two-level title: the "|" puts "№" and "Дата" under one "Підстава"
        // heading, which SetUseMultiTitle allows.
        AddColumn(DBGridEh3, "NAK_D", "Підстава|Дата", 73)->SetAlwaysShowEditButton(true);
        layout.End();
    }
}

void TCardForm::makeFilters() {
    Panel2 = Place<TPanel>(this, this, "Panel2", 0, 356, 800, 34);
    Panel2->SetAlign(alTop);
    Panel2->SetBevelOuter(bvNone);
    // Each pair of radio buttons is a group of its own.
    auto* left = Place<TPanel>(this, Panel2, "Panel4", 0, 0, 470, 34);
    left->SetAlign(alLeft);
    left->SetBevelOuter(bvNone);
    auto* right = Place<TPanel>(this, Panel2, "Panel5", 470, 0, 400, 34);
    right->SetAlign(alClient);
    right->SetBevelOuter(bvNone);
    RadioButton1 = Place<TRadioButton>(this, left, "RadioButton1", 8, 8, 130, 20);
    RadioButton1->SetCaption(QStringLiteral("Усі підрозділи"));
    RadioButton1->SetChecked(true);
    RadioButton2 = Place<TRadioButton>(this, left, "RadioButton2", 140, 8, 96, 20);
    RadioButton2->SetCaption(QStringLiteral("Підрозділ"));
    RxDBLookupCombo4 = Place<TRxDBLookupCombo>(this, left, "RxDBLookupCombo4", 238, 6, 224, 22);
    RxDBLookupCombo4->SetLookupSource(DM->DSpodr);
    RxDBLookupCombo4->SetLookupField(QStringLiteral("KODP"));
    RxDBLookupCombo4->SetLookupDisplay(QStringLiteral("NAIPODR"));
    RxDBLookupCombo4->SetDropDownCount(8);
    // Disabled until "Підрозділ" is chosen; RadioButton2Click enables it.
    RxDBLookupCombo4->SetEnabled(false);
    RadioButton3 = Place<TRadioButton>(this, right, "RadioButton3", 8, 8, 130, 20);
    RadioButton3->SetCaption(QStringLiteral("Усі працівники"));
    RadioButton4 = Place<TRadioButton>(this, right, "RadioButton4", 140, 8, 160, 20);
    RadioButton4->SetCaption(QStringLiteral("Працюючі станом на"));
    // Working-on-a-date is the starting filter, which FormCreate applies for today.
    RadioButton4->SetChecked(true);
    DateEd = Place<TDateEdit>(this, right, "DateEd", 302, 6, 110, 22);
    DateEd->GetFont()->SetColor(clBlue);
    // The caption names the field in the refusal text that the exit check in FormCreate builds
    // with RecordYearError.
    DateEd->SetMessageCaption(QStringLiteral("Працюючі станом на"));
    RadioButton1->OnClick = [this](TObject* S) { RadioButton1Click(S); };
    RadioButton2->OnClick = [this](TObject* S) { RadioButton2Click(S); };
    RadioButton3->OnClick = [this](TObject* S) { RadioButton3Click(S); };
    RadioButton4->OnClick = [this](TObject* S) { RadioButton4Click(S); };
    RxDBLookupCombo4->OnChange = [this](TObject* S) { RxDBLookupCombo4Change(S); };
}

void TCardForm::makeListGrid() {
    DBGridEh1 = Place<TDBGridEh>(this, this, "DBGridEh1", 0, 390, 800, 300);
    EscapeTakesBackRefused(DBGridEh1);
    DBGridEh1->SetAlign(alClient);
    DBGridEh1->SetDataSource(DM->DataSource);
    // (no question of the grid's own: the data module asks before a delete)
    DBGridEh1->SetOptions(TDBGridOptions{dgTitles, dgIndicator, dgColumnResize, dgColLines,
                                         dgRowLines, dgTabs, dgAlwaysShowSelection});
    DBGridEh1->SetOptionsEh(TDBGridEhOptions{dghFixed3D, dghHighlightFocus, dghClearSelection,
                                             dghAutoSortMarking, dghMultiSortMarking,
                                             dghIncSearch});
    DBGridEh1->SetFlat(true);
    DBGridEh1->SetFooterColor(clYellow);
    DBGridEh1->SetPopupMenu(DM->DBPopMenu);
    TGridLayoutBracket layout(*DBGridEh1);
    // These columns and every V_ column keep their titles' default alignment; all the others are
    // centred.
    const QStringList uncentred = {"KAT", "NKAT", "ROZRAD", "KLAS"};
    for (const TListColumn& lc : ListColumns) {
        TColumnEh* c = AddColumn(DBGridEh1, lc.Field, lc.Title, lc.Width);
        const QString f = QString::fromLatin1(lc.Field);
        if (!uncentred.contains(f) && !f.startsWith(QLatin1String("V_")))
            c->GetTitle()->SetAlignment(taCenter);
        // Title buttons only on the surname, tab number and subdivision columns.
        if (f == "FAMILY" || f == "TAB" || f == "LOOK") c->GetTitle()->SetTitleButton(true);
    }
    // (the columns the grid made for an open list go here: the footers below are the list's)
    layout.End();
    // the footers and the frozen columns laid out together, once
    TGridLayoutBracket footers(*DBGridEh1);
    // Footers over the first two columns, the surname and the name.
    CountFooters(DBGridEh1, DBGridEh1->GetColumns()->GetItems(0),
                 DBGridEh1->GetColumns()->GetItems(1), true);
    // the list opens on its first screen of rows; the server counts the rest
    CountFootersBy(DBGridEh1, [] { return DM->CountQueryRows(); });
    DBGridEh1->SetEditActions(ListEditActions);
    // The first three columns, surname, name and patronymic, stay in view while the grid scrolls.
    DBGridEh1->SetFrozenCols(3);
    footers.End();
    DBGridEh1->OnSortMarkingChanged = [this](TObject* S) { DBGridEh1SortMarkingChanged(S); };
    DBGridEh1->OnDrawColumnCell = [this](TObject* S, const TRect& R, int D, TColumnEh* C,
                                         TGridDrawState St) {
        DBGridEh1DrawColumnCell(S, R, D, C, St);
    };
}

// ---- opening and the filters ----------------------------------------------------------------

void TCardForm::FormCreate(TObject*) {
    // The lookups' datasets first: the list's rows take their subdivision and position names
    // from them as they are read.
    for (TDataSet* d : {static_cast<TDataSet*>(DM->IBpodr), static_cast<TDataSet*>(DM->IBprof),
                        static_cast<TDataSet*>(DM->IBgroup)})
        d->Open();
    // The date's change writes the employment filter for today and opens the list.
    DateEd->SetText(DateToStr(Date()));
    // OnChange is attached only further down, so the filter for today is applied here directly,
    // unless the query is already open.
    if (!DM->IBQuery->GetActive()) employmentFilter();
    // Appointments and children are opened after the list.
    for (TDataSet* d : {static_cast<TDataSet*>(DM->IBnazn), static_cast<TDataSet*>(DM->IBkids)})
        d->Open();
    // The state just opened is what restoreList returns to if a later requery is refused.
    rememberList();
    DateEd->OnChange = [this](TObject* S) { DateEdChange(S); };
    // Esc puts back the date the list shows (one typed and refused, or half typed)
    DateEd->OnKeyDown = [this](TObject*, WORD& Key, TShiftState Shift) {
        // Only a bare Esc acts, and only when the text differs from the date the list shows; any
        // other key passes on.
        if (Key != VK_ESCAPE || !Shift.Empty() || DateEd->GetText() == shown.Date) return;
        DateEd->SetText(shown.Date);
        DateEd->SelectAll();
        // A zero key consumes the Esc.
        Key = 0;
    };
    DateEd->OnExit = [this](TObject* S) {
        // a whole date of no year a record may hold is refused, the keyboard stays, and Esc
        // puts back the date the list shows
        TDateTime d = 0;
        // Text that does not read as a whole date passes on to DateEdChange, where
        // employmentFilter ignores it.
        if (DateEd->ReadTyped(d) == tdDate && !IsRecordDate(d))
            throw Exception(RecordYearError(DateEd->GetMessageCaption(), d));
        DateEdChange(S);
    };
}

// FromEnd picks the part of the query text that Line replaces: the calls here use 1 for the order,
// 2 for the subdivision and 3 for the employment date.
bool TCardForm::requery(int FromEnd, const QString& Line) {
    // Nothing typed goes with the old list: what is open is saved first, and a refused save
    // (told) keeps the list.
    if (!DM->SaveUnit(DM->UnitOf(DM->IBQuery))) {
        restoreList();
        return false;
    }
    // The employee the officer stands on (the one just saved, too) stays current when the new
    // list shows them.
    const QString current = DM->IBQuery->GetActive() && !DM->IBQuery->IsEmpty()
                                ? DM->IBQuery->FieldByName(QStringLiteral("TAB"))->GetAsString()
                                : QString();
    {
        // The wait window covers only the reopen and the search.
        TWaitWindow wait;
        DM->SetQueryLine(FromEnd, Line);
        DM->IBQuery->Open();
        // Found again by TAB as text; if no row matches, the cursor stays where Open left it.
        if (!current.isEmpty())
            DM->IBQuery->Locate(QStringLiteral("TAB"), Variant(current), TLocateOptions{});
    }
    // Only a successful reopen becomes the remembered state.
    rememberList();
    return true;
}

// A snapshot of the filter controls and the sort markers that match the open list; markers are
// kept as column pointers with their marker, in marking order.
void TCardForm::rememberList() {
    shown.AllSubdivisions = RadioButton1->GetChecked();
    shown.Subdivision = RxDBLookupCombo4->GetValue();
    shown.Working = RadioButton4->GetChecked();
    shown.Date = DateEd->GetText();
    shown.Markers.clear();
    TColumnsEhList* marked = DBGridEh1->GetSortMarkedColumns();
    for (int i = 0; i < marked->Count(); ++i) {
        TColumnEh* c = marked->GetColumn(i);
        shown.Markers.emplace_back(c, c->GetTitle()->GetSortMarker());
    }
}

void TCardForm::restoreList() {
    // While restoring is set, the click, change and sort handlers return at once instead of
    // querying again as the controls are set back; the guard clears the flag even if a setter
    // throws.
    restoring = true;
    TScopeGuard done([this] { restoring = false; });
    (shown.AllSubdivisions ? RadioButton1 : RadioButton2)->SetChecked(true);
    RxDBLookupCombo4->SetEnabled(!shown.AllSubdivisions);
    // Set only when it differs, so an equal value causes no change.
    if (RxDBLookupCombo4->GetValue() != shown.Subdivision)
        RxDBLookupCombo4->SetValue(shown.Subdivision);
    (shown.Working ? RadioButton4 : RadioButton3)->SetChecked(true);
    DateEd->SetEnabled(shown.Working);
    if (DateEd->GetText() != shown.Date) DateEd->SetText(shown.Date);
    // the markers as they were, in their order
    TDBGridColumnsEh* columns = DBGridEh1->GetColumns();
    // Every marker is cleared first, then the saved ones are set in their saved order, so the
    // multi-column sort order comes back as it was.
    for (int i = 0; i < columns->Count(); ++i)
        columns->GetItems(i)->GetTitle()->SetSortMarker(smNoneEh);
    for (const auto& [column, marker] : shown.Markers)
        column->GetTitle()->SetSortMarker(marker);
    DBGridEh1->Invalidate();
}

void TCardForm::RadioButton1Click(TObject*) {
    // Ignores the click of a button being unchecked, and every click during a restore.
    if (restoring || !RadioButton1->GetChecked()) return;
    RxDBLookupCombo4->SetEnabled(false);
    // An empty subdivision part: every subdivision.
    requery(2, QString());
}

void TCardForm::RadioButton2Click(TObject*) {
    if (restoring || !RadioButton2->GetChecked()) return;
    RxDBLookupCombo4->SetEnabled(true);
    // With a subdivision already chosen, switching to it applies that choice at once.
    if (!RxDBLookupCombo4->GetValue().isEmpty())
        RxDBLookupCombo4Change(RxDBLookupCombo4);
    else
        rememberList(); // nothing chosen yet: the list shows what it showed
}

void TCardForm::RxDBLookupCombo4Change(TObject*) {
    if (restoring) return;
    // KODP_2 is an integer column: the key goes in as a number, never as typed text.
    bool ok = false;
    // An empty or non-numeric value leaves ok false and clears the subdivision part; a value of
    // "17" gives "AND KODP_2=17".
    const int code = RxDBLookupCombo4->GetValue().toInt(&ok);
    requery(2, ok ? QStringLiteral("AND KODP_2=%1").arg(code) : QString());
}

void TCardForm::RadioButton3Click(TObject*) {
    if (restoring || !RadioButton3->GetChecked()) return;
    DateEd->SetEnabled(false);
    // An empty employment part: every employee, whatever the dates.
    requery(3, QString());
}

void TCardForm::RadioButton4Click(TObject*) {
    if (restoring || !RadioButton4->GetChecked()) return;
    DateEd->SetEnabled(true);
    // Applies the date already in the edit, if it is whole.
    employmentFilter();
}

void TCardForm::DateEdChange(TObject*) {
    if (restoring) return;
    employmentFilter();
}

void TCardForm::employmentFilter() {
    // Only a whole date narrows the list: while its year is being typed the list stays; a date
    // typed short ("5.3.86") counts when the field is left, shown in full. The same date again
    // reads nothing anew.
    TDateTime d = 0;
    // The mask's blank character still present means the date is not fully typed.
    const bool typing = DateEd->GetEditText().contains(DateEd->GetBlanksChar());
    if (typing || DateEd->ReadTyped(d) != tdDate || !IsRecordDate(d)) return;
    const QString line = EmploymentFilterLine(d, d);
    // The same line is already open, so nothing is read again.
    if (DM->IBQuery->GetActive() && DM->QueryLine(3) == line) return;
    requery(3, line);
}

// Builds an ORDER BY from the grid's sort markers in marking order, with smUpEh sorting
// descending; FAMILY marked up then TAB marked down gives " ORDER BY FAMILY DESC , TAB". With no
// markers the result is empty.
QString TCardForm::OrderLine(TDBGridEh* Grid) {
    QStringList parts;
    TColumnsEhList* marked = Grid->GetSortMarkedColumns();
    for (int i = 0; i < marked->Count(); ++i) {
        TColumnEh* c = marked->GetColumn(i);
        QString field = c->GetFieldName();
        if (field == QLatin1String("LOOK")) field = QStringLiteral("KODP_2");
        parts << (c->GetTitle()->GetSortMarker() == smUpEh ? field + QStringLiteral(" DESC ")
                                                           : field);
    }
    return parts.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + parts.join(", ");
}

void TCardForm::DBGridEh1SortMarkingChanged(TObject*) {
    if (restoring) return;
    requery(1, OrderLine(DBGridEh1));
}

void TCardForm::DBGridEh1DrawColumnCell(TObject*, const TRect& Rect, int DataCol, TColumnEh* Column,
                                        TGridDrawState State) {
    // Any row with a dismissal date (ENDEND) is drawn in red; FindField gives null when the query
    // has no such column.
    TField* end = DM->IBQuery->FindField(QStringLiteral("ENDEND"));
    if (end && !end->GetAsString().isEmpty()) DBGridEh1->GetCanvas()->GetFont()->SetColor(clRed);
    DBGridEh1->DefaultDrawColumnCell(Rect, DataCol, Column, State);
}

void TCardForm::DBLookupComboboxEh1Change(TObject*) {
    // Only an edit of a stored employee: a new one keeps the group it was given.
    if (DM->IBQuery->GetState() != dsEdit) return;
    // A cleared box writes nothing.
    if (DBLookupComboboxEh1->GetKeyValue().IsNull()) return;
    // The key the officer chose; one the field already holds is no choice (the change came
    // from the record itself: a value written into it, as a new latest appointment writes its
    // subdivision onto the card, which the subdivisions' current row must not overwrite).
    TField* code = DM->IBQuery->FieldByName(QStringLiteral("KODP_2"));
    const Variant chosen = DBLookupComboboxEh1->GetKeyValue();
    if (!code->IsNull() && VarSameValue(code->GetValue(), chosen)) return;
    code->SetValue(chosen);
    // the group belonged to the old subdivision; back on the record's own subdivision (a
    // choice typed and taken back), its own group comes back too
    TField* group = DM->IBQuery->FieldByName(QStringLiteral("KODG_2"));
    // The value stored before this edit. A clear one, as on a record with no stored subdivision,
    // always clears the group.
    const Variant stored = code->GetOldValue();
    if (!VarIsClear(stored) && VarSameValue(stored, chosen))
        group->SetValue(group->GetOldValue());
    else
        group->Clear();
}

// ---- the photo ------------------------------------------------------------------------------

void TCardForm::N1Click(TObject*) {
    // Nothing happens on a query that cannot be modified.
    if (!DM->IBQuery->CanModify()) return;
    const auto refuse = [](const QString& Text) {
        GetUserInteraction()->MessageBox(Text + QStringLiteral(" Фото не змінено."),
                                         QString::fromUtf16(SMessageCaption),
                                         MB_OK | MB_ICONWARNING);
    };
    // Either bitmap format is accepted.
    if (!Clipboard()->HasFormat(CF_BITMAP) && !Clipboard()->HasFormat(CF_DIB))
        return refuse(QStringLiteral("У буфері обміну немає зображення."));
    // A scratch bitmap read from the clipboard only to check its size; what is stored is what
    // DBImage1 pastes from the clipboard.
    TBitmap b;
    try {
        Clipboard()->AssignTo(&b);
    } catch (EInvalidGraphic&) {
        // an image beyond what any picture may hold is refused before it is read
        return refuse(
            QStringLiteral("Зображення завелике: найбільше %1 на %1 точок.").arg(MaxPhotoSide));
    }
    // Each side is checked on its own, so an image one point over MaxPhotoSide on either side is
    // refused.
    if (b.GetWidth() > MaxPhotoSide || b.GetHeight() > MaxPhotoSide)
        return refuse(
            QStringLiteral("Зображення завелике: найбільше %1 на %1 точок.").arg(MaxPhotoSide));
    DBImage1->PasteFromClipboard();
}

void TCardForm::N2Click(TObject*) {
    DBImage1->CopyToClipboard();
}

void TCardForm::N3Click(TObject*) {
    // Removing the photo also copies it to the clipboard, and only on a query that can be
    // modified.
    if (DM->IBQuery->CanModify()) DBImage1->CutToClipboard();
}

// ---- closing --------------------------------------------------------------------------------

void TCardForm::closeData() {
    // Runs once, from whichever of FormCloseQuery and FormClose comes first.
    if (closed) return;
    closed = true;
    try {
        // The detail sets and the list are closed first, then the lookups the list reads its names
        // from.
        for (TDataSet* d : {static_cast<TDataSet*>(DM->IBnazn), static_cast<TDataSet*>(DM->IBkids),
                            static_cast<TDataSet*>(DM->IBQuery)})
            d->Close();
        // Clears the subdivision part, so the next list does not open filtered by the last
        // subdivision chosen.
        DM->SetQueryLine(2, QString());
        for (TDataSet* d : {static_cast<TDataSet*>(DM->IBprof), static_cast<TDataSet*>(DM->IBpodr),
                            static_cast<TDataSet*>(DM->IBgroup)})
            d->Close();
    } catch (Exception&) {
        // the window goes anyway; the datasets are opened again with it
    }
}

void TCardForm::FormCloseQuery(TObject*, bool& CanClose) {
    // The employee, appointments and children alike; a save that failed keeps the window and
    // the edit: nothing typed is lost.
    CanClose = DM->SaveOnClose({DM->IBQuery, DM->IBnazn, DM->IBkids});
    // Datasets are closed only once the save succeeds; a refused save keeps them open with the
    // edit.
    if (CanClose) closeData();
}

void TCardForm::FormClose(TObject*, TCloseAction& Action) {
    closeData();
    // The hook captures this form, which caFree below frees.
    if (DM->OnEmployeeInsert) DM->OnEmployeeInsert = nullptr;
    Action = caFree;
    CardForm = nullptr;
}
