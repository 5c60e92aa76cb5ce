// Helpers for the application's data grids built in code: a column with its field, title and
// width, the footer row that counts the records under "Всього", and the grid of a directory
// window.
#pragma once

#include "ComCtrls.h"
#include "DBGridEh.h"
#include "EventHook.h"
#include "FormBuild.h"
#include "ScopeGuard.h"

#include <functional>
#include <utility>

// Holds a grid's layout while its columns are added and set: it lays them out once, when
// the bracket ends, instead of after every column and property.
using TGridLayoutBracket =
    TBracket<TCustomDBGridEh, &TCustomDBGridEh::BeginLayout, &TCustomDBGridEh::EndLayout>;

inline TColumnEh* AddColumn(TDBGridEh* Grid, const char* Field, const char* Title, int Width) {
    TColumnEh* c = Grid->GetColumns()->Add();
    c->SetFieldName(QString::fromLatin1(Field));
    c->GetTitle()->SetCaption(QString::fromUtf8(Title));
    if (Width > 0) c->SetWidth(Width);
    return c;
}

// "Всього" under the first column and the record count under the second, both bold.
inline void CountFooters(TDBGridEh* Grid, TColumnEh* Label, TColumnEh* Count, bool CentredCount) {
    Grid->SetFooterRowCount(1);
    Label->GetFooter()->SetValueType(fvtStaticText);
    Label->GetFooter()->SetValue(QStringLiteral("Всього"));
    Label->GetFooter()->SetAlignment(taCenter);
    Label->GetFooter()->GetFont()->SetStyle(TFontStyles{fsBold});
    Count->GetFooter()->SetValueType(fvtCount);
    if (CentredCount) Count->GetFooter()->SetAlignment(taCenter);
    Count->GetFooter()->GetFont()->SetStyle(TFontStyles{fsBold});
    Grid->GetSumList()->SetActive(true);
}

// The count of CountFooters taken from Count (say, the server's COUNT(*)) each time the list
// opens, instead of reading every record first; inserts and deletes then change it as they
// happen. The count is taken once the list is on the screen (when the program is next idle),
// so that its scan does not hold back the list's first rows.
inline void CountFootersBy(TDBGridEh* Grid, std::function<int()> Count) {
    TDBGridEhSumList* sums = Grid->GetSumList();
    sums->OnRecalcAll = [sums, Count = std::move(Count)](TObject*) {
        TDBSum* count = sums->GetSumCollection()->FindSum(goCount, QString());
        if (count) count->SetSumValue(int64_t(Count()) * int64_t(SumScaleEh));
    };
    sums->SetDeferRecalc(true);
    sums->SetExternalRecalc(true);
}

// The data module asks before every delete of its datasets ("Ви дійсно бажаєте видалити
// запис?"): a grid over one of them asks nothing of its own, so that a delete is asked once, in
// the user's language.
inline void LeaveDeleteQuestionToDataModule(TDBGridEh* Grid) {
    TDBGridOptions options = Grid->GetOptions();
    options.Exclude(dgConfirmDelete);
    Grid->SetOptions(options);
}

// The clipboard keys of a list: Ctrl+A selects every record, Ctrl+C copies the selection.
inline constexpr TDBGridEhEditActions ListEditActions{geaSelectAllEh, geaCopyEh};

// A directory's grid filling its parent: flat, its columns fitted to its width, with the
// record pop-up menu; edited in place, or showing whole rows when the edits go elsewhere.
// The delete question is the data module's.
inline TDBGridEh* PlaceDirectoryGrid(TComponent* Owner, TWinControl* Parent, const char* Name,
                                     TDataSource* Source, TPopupMenu* Menu, bool InPlace) {
    auto* g = Place<TDBGridEh>(Owner, Parent, Name, 0, 0, 600, 300);
    g->SetAlign(alClient);
    g->SetFlat(true);
    TDBGridOptions options{dgTitles,   dgIndicator, dgColumnResize,       dgColLines,
                           dgRowLines, dgTabs,      dgAlwaysShowSelection};
    if (InPlace) {
        options.Include(dgEditing);
        options.Include(dgCancelOnExit);
    } else {
        options.Include(dgRowSelect);
    }
    g->SetOptions(options);
    g->SetDataSource(Source);
    g->SetPopupMenu(Menu);
    return g;
}

// Gives the keyboard to a field, bringing its tab sheet to the front.
inline void FocusField(TWinControl* Field) {
    for (TWinControl* p = Field->GetParent(); p; p = p->GetParent())
        if (auto* sheet = dynamic_cast<TTabSheet*>(p))
            sheet->GetPageControl()->SetActivePage(sheet);
    if (Field->CanFocus()) Field->SetFocus();
}

// A list of whole rows whose record is edited in the controls above it (the grid itself takes
// no Insert then): Insert there starts a new record, as the tool bar's "+" does, and gives the
// keyboard to First, the first of those controls, bringing its tab sheet to the front.
// The list's other key handlers (Escape taking back a refused change) stay chained behind it.
inline void InsertFromList(TDBGridEh* Grid, TWinControl* First) {
    TEventHook<TKeyEvent>::Chain(
        Grid->OnKeyDown,
        [Grid, First](const TKeyEvent& Behind, TObject* Sender, WORD& Key, TShiftState Shift) {
            TDataSet* ds = Grid->GetDataSource() ? Grid->GetDataSource()->GetDataSet() : nullptr;
            if (Key != VK_INSERT || Shift.Contains(ssShift) || Shift.Contains(ssCtrl) ||
                Shift.Contains(ssAlt) || !ds || !ds->GetActive() || !ds->CanModify()) {
                if (Behind) Behind(Sender, Key, Shift);
                return;
            }
            Key = 0;
            ds->Insert();
            FocusField(First);
        });
}

// Every record begun while the window is the one the user works in (the tool bar's "+",
// Insert in its list, the menu) starts with the keyboard in First, the window's first field,
// whichever field had it before. Owned by the window, it hears of the dataset through a data
// link of its own and takes none of the dataset's events: the window and the other listeners
// of the dataset come and go in any order.
class TFirstFieldOnInsert : public TComponent {
public:
    TFirstFieldOnInsert(TForm* Form, TDataSet* Data, TWinControl* First)
        : TComponent(Form), source(new TDataSource(this)), link(Form, First) {
        source->SetDataSet(Data);
        link.SetDataSource(source);
    }

private:
    class TLink : public TDataLink {
    public:
        TLink(TForm* Form, TWinControl* First) : form(Form), first(First) {}

    protected:
        // An insert has begun when the state turns to dsInsert; the new record is on the
        // controls once the dataset says it changed, before its AfterInsert.
        void EditingChanged() override {
            begun = GetDataSet() && GetDataSet()->GetState() == dsInsert;
        }
        void DataSetChanged() override {
            if (std::exchange(begun, false) && Screen->GetActiveCustomForm() == form)
                FocusField(first);
        }

    private:
        TForm* form;
        TWinControl* first;
        bool begun = false;
    };
    TDataSource* source;
    TLink link;
};
