// The data module's commands: the dataset and window actions with their images, and the
// pop-up menu of the data grids.
#include "AppImages.h"
#include "DMUnit.h"

#include "DBGridEh.h"
#include "EventHook.h"

#include <iterator>
#include <map>

namespace {

template <class T> T* action(TDM* Owner, const char* Name, const char* Caption, int Image) {
    T* a = new T(Owner);
    a->SetName(QString::fromLatin1(Name));
    a->SetActionList(Owner->ActionList1);
    a->SetCaption(QString::fromUtf8(Caption));
    a->SetHint(QString::fromUtf8(Caption));
    a->SetImageIndex(Image);
    return a;
}

// A change that waits in a dataset's cache, the list showing it: one the database refused.
TIBCustomDataSet* waitingChange(TDataSet* D) {
    auto* ib = dynamic_cast<TIBCustomDataSet*>(D);
    if (!ib || !ib->GetActive() || ib->GetState() != dsBrowse || !ib->GetCachedUpdates())
        return nullptr;
    return ib->UpdatesPending() ? ib : nullptr;
}

// A change the database refused (a number another employee has, a code taken already) stays
// in its dataset's cache and shows in the list: ✓ tries to save it again and ✗ takes it back,
// as they save and take back a change still being edited.
TIBCustomDataSet* refusedChange(TDataSet* D) {
    auto* ib = waitingChange(D);
    return ib && DM->WasRefused(ib) ? ib : nullptr;
}

// Takes the refused change back; the list stays on the record (a row inserted goes).
void takeBack(TIBCustomDataSet* D) {
    const TBookmark at = D->GetBookmark();
    D->CancelUpdates();
    if (D->BookmarkValid(at)) D->GotoBookmark(at);
}

bool editing(TDataSet* D) {
    return D->GetActive() && (D->GetState() == dsEdit || D->GetState() == dsInsert);
}

// The unit of a record dataset of the data module (empty for any other dataset).
std::vector<TIBCustomDataSet*> windowUnit(TDataSet* D) {
    auto* ib = dynamic_cast<TIBCustomDataSet*>(D);
    if (!ib || !ib->GetCachedUpdates() || DM->TableName(ib).isEmpty()) return {};
    return DM->UnitOf(DM->MasterOf(ib));
}

// Anything of the unit waits: an edit in progress or rows not yet written.
bool unitWaits(const std::vector<TIBCustomDataSet*>& Unit) {
    return std::any_of(Unit.begin(), Unit.end(), [](TIBCustomDataSet* D) {
        return editing(D) || (D->GetActive() && D->UpdatesPending());
    });
}

// ✓ and ✗ are on while anything of the window's unit waits (or a refused change shows), else as
// the dataset's state has them.
template <class TBase> class TUnitCommand : public TBase {
public:
    explicit TUnitCommand(TComponent* AOwner) : TBase(AOwner) {}
    void UpdateTarget(TObject* Target) override {
        TDataSet* data = this->GetDataSet(Target);
        const std::vector<TIBCustomDataSet*> unit = windowUnit(data);
        if (!unit.empty())
            this->SetEnabled(unitWaits(unit));
        else if (refusedChange(data))
            this->SetEnabled(true);
        else
            TBase::UpdateTarget(Target);
    }
};

// ✓: the unit's one save, whatever control of the window it comes from (a record alone is
// posted, and saved as every post is). A new row nothing was typed into (Down past the last row,
// "+", then ✓ at once) is given up, as leaving it does: a row of nothing but its rules' values is
// never stored.
class TRecordPost : public TUnitCommand<TDataSetPost> {
public:
    explicit TRecordPost(TComponent* AOwner) : TUnitCommand(AOwner) {}
    void ExecuteTarget(TObject* Target) override {
        TDataSet* data = GetDataSet(Target);
        auto* d = dynamic_cast<TIBCustomDataSet*>(data);
        const std::vector<TIBCustomDataSet*> unit = windowUnit(data);
        if (unit.size() == 1 && editing(d) && !DM->IsUntouchedInsert(d))
            TDataSetPost::ExecuteTarget(Target); // posted, and saved as every post is
        else if (!unit.empty())
            DM->SaveUnit(unit);
        else if (d && DM->IsUntouchedInsert(d))
            d->Cancel();
        else if (TIBCustomDataSet* r = refusedChange(data))
            DM->Save(r, false);
        else
            TDataSetPost::ExecuteTarget(Target);
    }
};

// ✗: the change of the dataset the keyboard is in: its edit, or its rows that wait; a new
// master's change takes its details' rows with it (they have no other master). In a window's
// unit with nothing of the focused dataset waiting, what waits elsewhere in the window.
class TRecordCancel : public TUnitCommand<TDataSetCancel> {
public:
    explicit TRecordCancel(TComponent* AOwner) : TUnitCommand(AOwner) {}
    void ExecuteTarget(TObject* Target) override {
        TDataSet* data = GetDataSet(Target);
        const std::vector<TIBCustomDataSet*> unit = windowUnit(data);
        if (unit.empty()) {
            if (TIBCustomDataSet* r = refusedChange(data))
                takeBack(r);
            else
                TDataSetCancel::ExecuteTarget(Target);
            return;
        }
        auto* d = static_cast<TIBCustomDataSet*>(data);
        const bool newMaster = d == DM->MasterOf(d) && d->GetActive() &&
                               (d->GetState() == dsInsert || d->UpdateStatus() == usInserted);
        if (newMaster)
            DM->DiscardUnit(unit);
        else if (editing(d))
            d->Cancel();
        else if (d->GetActive() && d->UpdatesPending())
            DM->DiscardUnit({d});
        else
            DM->DiscardUnit(unit);
    }
};

// The data control last focused in each window. While the focus is on another control of the
// active window (a tab title, a button, a filter, or nothing after a preview closed), the record
// commands act on that window's records through it: a typed edit can still be saved (✓) or
// taken back (✗) from anywhere in its window.
class TLastDataControls : public TComponent {
    KADRION_CLASS(TLastDataControls)
    explicit TLastDataControls(TComponent* AOwner) : TComponent(AOwner) {
        // chained into the screen's event, and out of it again wherever it then stands
        hook.Hook(Screen->OnActiveControlChange, [this](const TNotifyEvent& Behind, TObject* S) {
            seen(Screen->GetActiveControl());
            if (Behind) Behind(S);
        });
    }

    // The control the dataset action A works through: the focused control when it has data
    // of its own; else the active window's last data control while it still shows, or the
    // first data control of what the window shows (a tab's own records, never a hidden tab's).
    // ✓ and ✗ from a control whose records hold nothing to save or take back work on the
    // change that waits in what the window shows. nullptr: A works as it always does.
    TWinControl* TargetOf(TBasicAction* A) {
        auto* action = dynamic_cast<TDataSetAction*>(A);
        if (!action || action->GetDataSource()) return nullptr;
        const bool saveOrTakeBack =
            dynamic_cast<TDataSetPost*>(A) || dynamic_cast<TDataSetCancel*>(A);
        TWinControl* focused = Screen->GetActiveControl();
        TCustomForm* f = windowOf(focused);
        TWinControl* c = nullptr;
        if (focused && action->HandlesTarget(focused)) {
            if (!saveOrTakeBack || holdsChange(focused)) return nullptr;
            c = focused;
        } else {
            auto i = last.find(f);
            c = i == last.end() ? nullptr : i->second;
            if (c && !c->IsShowing()) c = nullptr;
            if (!c && f) c = shownDataControl(f, false);
        }
        if (saveOrTakeBack && c && !holdsChange(c) && f)
            if (TWinControl* p = shownDataControl(f, true)) c = p;
        return c == focused ? nullptr : c;
    }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation != opRemove) return;
        for (auto i = last.begin(); i != last.end();)
            i = i->second == AComponent ? last.erase(i) : std::next(i);
    }

private:
    static TDataSet* dataOf(TWinControl* C) {
        auto* link = reinterpret_cast<TDataLink*>(C->Perform(CM_GETDATALINK, 0, 0));
        return link ? link->GetDataSet() : nullptr;
    }
    static bool hasData(TWinControl* C) { return dataOf(C) != nullptr; }
    // Its records hold a change: one being typed, or one the database refused.
    static bool holdsChange(TWinControl* C) {
        TDataSet* d = dataOf(C);
        if (!d || !d->GetActive()) return false;
        return d->GetState() == dsEdit || d->GetState() == dsInsert || waitingChange(d);
    }
    // The first data control of Window that shows, in its tab order (with Changed, the first
    // whose records hold a change).
    static TWinControl* shownDataControl(TCustomForm* Window, bool Changed) {
        std::vector<TWinControl*> order;
        Window->GetTabOrderList(order);
        for (TWinControl* c : order)
            if (hasData(c) && c->IsShowing() && (!Changed || holdsChange(c))) return c;
        return nullptr;
    }
    // The window a control is in: a child window of the frame, or a window of its own; the
    // frame itself stands for its active child window, and so does no window at all (a modal
    // window over the frame has just gone and nothing has the keyboard yet).
    static TCustomForm* windowOf(TWinControl* C) {
        TCustomForm* f = C ? GetParentForm(C) : Screen->GetActiveForm();
        if (!f && !C) f = Application->GetMainForm();
        if (f && f->GetFormStyle() == fsMDIForm) f = f->GetActiveMDIChild();
        return f;
    }
    void seen(TWinControl* C) {
        if (!C || !hasData(C)) return;
        TCustomForm* f = windowOf(C);
        if (!f) return;
        TWinControl*& at = last[f];
        if (at == C) return;
        if (at) at->RemoveFreeNotification(this);
        at = C;
        C->FreeNotification(this);
    }
    TEventHook<TNotifyEvent> hook;
    std::map<TCustomForm*, TWinControl*> last;
};

// "Оновити" reads the data module's open lists again, whichever of them the focus is on.
class TRecordRefresh : public TDataSetRefresh {
public:
    explicit TRecordRefresh(TComponent* AOwner) : TDataSetRefresh(AOwner) {}
    void ExecuteTarget(TObject* Target) override {
        TDataSet* d = GetDataSet(Target);
        if (auto* dm = dynamic_cast<TDM*>(GetOwner()); dm && d && d->GetActive()) dm->RefreshData();
    }
};

} // namespace

void EscapeTakesBackRefused(TDBGridEh* Grid) {
    TEventHook<TKeyEvent>::Chain(Grid->OnKeyDown, [Grid](const TKeyEvent& Behind, TObject* Sender,
                                                         WORD& Key, TShiftState Shift) {
        if (Behind) Behind(Sender, Key, Shift);
        if (Key != VK_ESCAPE || !Shift.Empty() || Grid->GetEditorMode()) return;
        TDataSource* source = Grid->GetDataSource();
        if (TIBCustomDataSet* d = refusedChange(source ? source->GetDataSet() : nullptr)) {
            takeBack(d);
            Key = 0;
        }
    });
}

void TDM::makeActions() {
    ImageList2 = new TImageList(this);
    ImageList2->SetName(QStringLiteral("ImageList2"));
    AddActionImages(ImageList2);
    ActionList1 = new TActionList(this);
    ActionList1->SetName(QStringLiteral("ActionList1"));
    ActionList1->SetImages(ImageList2);

    AFirst = action<TDataSetFirst>(this, "AFirst", "Перший", 0);
    APrior = action<TDataSetPrior>(this, "APrior", "Попередній", 1);
    ANext = action<TDataSetNext>(this, "ANext", "Наступний", 2);
    ALast = action<TDataSetLast>(this, "ALast", "Останній", 3);
    ARefresh = action<TRecordRefresh>(this, "ARefresh", "Оновити дані", 4);
    AInsert = action<TDataSetInsert>(this, "AInsert", "Додати", 5);
    ADelete = action<TDataSetDelete>(this, "ADelete", "Видалити", 6);
    AEdit = action<TDataSetEdit>(this, "AEdit", "Редагувати", 7);
    APost = action<TRecordPost>(this, "APost", "Зберегти", 9);
    ACancel = action<TRecordCancel>(this, "ACancel", "Скасувати", 10);
    ACloseWin = action<TAction>(this, "ACloseWin", "Закрити вікно", 11);
    ACloseProg = action<TAction>(this, "ACloseProg", "Вийти з програми", 12);
    AStartCards = action<TAction>(this, "AStartCards", "Особові картки", 27);
    AStartSelect = action<TAction>(this, "AStartSelect", "Формування простих звітів", 8);
    AStartPodr = action<TAction>(this, "AStartPodr", "Довідник підрозділів", 29);

    // The least recently active child window is the one at the end of the frame's list.
    ACloseWin->OnExecute = [](TObject*) {
        TCustomForm* main = Application->GetMainForm();
        if (!main) return;
        const int n = main->GetMDIChildCount();
        if (n > 0) main->GetMDIChildren(n - 1)->Close();
    };
    ACloseProg->OnExecute = [](TObject*) {
        if (TCustomForm* main = Application->GetMainForm()) main->Close();
    };

    auto* lastData = new TLastDataControls(this);
    ActionList1->OnUpdate = [lastData](TBasicAction* A, bool& Handled) {
        if (TWinControl* c = lastData->TargetOf(A)) {
            static_cast<TDataSetAction*>(A)->UpdateTarget(c);
            Handled = true;
        }
    };
    ActionList1->OnExecute = [lastData](TBasicAction* A, bool& Handled) {
        if (TWinControl* c = lastData->TargetOf(A)) {
            static_cast<TDataSetAction*>(A)->ExecuteTarget(c);
            Handled = true;
        }
    };

    DBPopMenu = new TPopupMenu(this);
    DBPopMenu->SetName(QStringLiteral("DBPopMenu"));
    DBPopMenu->SetImages(ImageList2);
    for (TCustomAction* a : std::initializer_list<TCustomAction*>{
             AInsert, ADelete, AEdit, nullptr, APost, ACancel, nullptr, ARefresh}) {
        TMenuItem* item = a ? new TMenuItem(this) : NewLine(this);
        if (a) item->SetAction(a);
        DBPopMenu->GetItems()->Add(item);
    }
}

bool TDM::ShownInList(TDataSet* DataSet) const {
    for (int i = 0; i < Screen->GetFormCount(); ++i) {
        TCustomForm* f = Screen->GetForms(i);
        for (int c = 0; c < f->GetComponentCount(); ++c) {
            auto* g = dynamic_cast<TDBGridEh*>(f->GetComponents(c));
            if (g && g->GetDataSource() && g->GetDataSource()->GetDataSet() == DataSet &&
                g->IsShowing())
                return true;
        }
    }
    return false;
}
