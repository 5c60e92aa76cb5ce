// The rules of the data module's datasets: save, delete confirmation, key violations,
// renumbering, appointments, group codes, children, leave orders and sick-leave sheets.
#include "DMUnit.h"

#include "CalTable.h"
#include "Connection.h"
#include "Dates.h"
#include "Dialogs.h"
#include "ErrorTexts.h"
#include "RecordDates.h"
#include "ScopeGuard.h"
#include "SqlText.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <tuple>
#include <utility>

namespace {

void showError(const QString& Text) {
    GetUserInteraction()->MessageDlg(Text, QString::fromUtf16(SErrorCaption), mtError,
                                     TMsgDlgButtons{mbOK}, 0);
}

void messageBox(const QString& Text, const QString& Caption) {
    GetUserInteraction()->MessageBox(Text, Caption, MB_OK | MB_ICONERROR);
}

// The first column of the first row of a select with parameters.
Variant scalar(TDM* Dm, const QString& Sql,
               std::initializer_list<std::pair<const char*, Variant>> Params) {
    TIBQuery& q = *Dm->ScalarQuery(Sql);
    for (const auto& p : Params)
        q.ParamByName(QString::fromLatin1(p.first))->SetValue(p.second);
    try {
        q.Open();
    } catch (EIBError& E) {
        // A rule that cannot ask the server refuses the step, told as a save is told; the
        // row stays as typed.
        if (!E.ConnectionLost) throw;
        showError(ErrorText(E));
        Abort();
    }
    Variant v = q.IsEmpty() ? Null() : q.Fields(0)->GetAsVariant();
    q.Close();
    return v;
}

void setText(TField* F, const QString& Text) {
    if (Text.isEmpty())
        F->Clear();
    else
        F->SetAsString(Text);
}

// The tables whose rows name an employee, and the column that names him: they go with his card
// when it is deleted and follow its number when it changes.
struct TEmployeeRows {
    const char* Table;
    const char* Column;
};
constexpr TEmployeeRows EmployeeRows[] = {
    {"NAZN", "TAB2"}, {"KIDS", "KID_TAB"}, {"ORDERP", "TAB1"}, {"HEALTH", "HEL_TAB"}};

constexpr const char* AppointmentFields[6] = {"KODP_4", "CPROF_3", "OKLAD", "KAT", "ROZ", "KLAS"};
constexpr const char* EmployeeFields[6] = {"KODP_2", "CPROF", "OKLAD", "NKAT", "ROZRAD", "KLAS"};

} // namespace

// ---- save, confirmation, key violations ------------------------------------------------------

bool TDM::Save(TIBCustomDataSet* DataSet, bool AfterDelete) {
    if (saving > 0) return true; // the unit being saved writes it with the rest
    if (!DataSet->GetCachedUpdates()) {
        // its statements ran with the post or delete (the productions): committed now
        try {
            if (IBTrans->InTransaction() && batches == 0) IBTrans->CommitRetaining();
            return true;
        } catch (Exception& E) {
            showError(ErrorText(E));
            return false;
        }
    }
    return SaveUnit(UnitOf(MasterOf(DataSet)), AfterDelete);
}

TIBQuery* TDM::ScalarQuery(const QString& Sql) {
    TIBQuery*& q = scalarQueries[Sql];
    if (!q) {
        q = new TIBQuery(this);
        q->SetDatabase(Database);
        q->SetTransaction(IBTrans);
        q->GetSQL()->SetText(Sql);
    }
    return q;
}

void TDM::CommitBatch() {
    if (IBTrans->InTransaction()) IBTrans->CommitRetaining();
}

TDM::TBatch::~TBatch() noexcept(false) {
    if (--dm->batches > 0) return;
    if (std::uncaught_exceptions() == 0) {
        dm->CommitBatch();
        return;
    }
    // On the way out of a failure: what was saved before it is kept, as each save alone would
    // have kept it (the failed statement itself was undone by the server).
    try {
        dm->CommitBatch();
    } catch (...) {
    }
}

std::vector<TIBCustomDataSet*> TDM::PendingDataSets() const {
    std::vector<TIBCustomDataSet*> out;
    for (TIBQuery* q : {IBQuery, IBprof, IBpodr, IBgroup, IBotp, IBnazn, IBhel, IBkids})
        if (q->GetActive() && q->GetCachedUpdates() && q->UpdatesPending()) out.push_back(q);
    return out;
}

void TDM::dropRefused(TIBCustomDataSet* DataSet) {
    conflicted.erase(DataSet);
    refused.erase(DataSet);
    if (!DataSet->GetActive()) return;
    if (DataSet->GetState() == dsEdit || DataSet->GetState() == dsInsert) DataSet->Cancel();
    DataSet->CancelUpdates();
}

void TDM::BeforeRefresh(TDataSet* DataSet) {
    auto* d = static_cast<TIBCustomDataSet*>(DataSet);
    if (conflicted.count(d)) dropRefused(d);
}

std::vector<TIBCustomDataSet*> TDM::openDataSets() const {
    // The lists whose names others show first, then masters before their details.
    std::vector<TIBCustomDataSet*> out;
    for (TIBCustomDataSet* d : std::initializer_list<TIBCustomDataSet*>{
             IBprof, IBpodr, IBgroup, IBQuery, IBnazn, IBkids, IBotp, IBhel, IBdepart})
        if (d->GetActive()) out.push_back(d);
    return out;
}

void TDM::RefreshOpenDataSets() {
    for (TIBCustomDataSet* d : openDataSets())
        if (d->GetActive() && d->GetState() == dsBrowse) d->Refresh();
}

void TDM::RefreshData() {
    const std::vector<TIBCustomDataSet*> open = openDataSets();
    // What is open in a unit is saved, as leaving it would save it. A change that cannot be
    // saved (refused now, or refused before because another user changed the row first: the
    // refusal asked for this refresh) would go with the rows read again: the officer is asked,
    // naming what goes, and a change kept keeps every list as it is.
    for (TIBCustomDataSet* master :
         std::initializer_list<TIBCustomDataSet*>{IBQuery, IBpodr, IBprof, IBotp, IBhel}) {
        const std::vector<TIBCustomDataSet*> unit = UnitOf(master);
        dropUntouched(unit);
        if (!UnitHoldsChange(unit)) continue;
        const bool conflict = std::any_of(unit.begin(), unit.end(), [this](TIBCustomDataSet* D) {
            return conflicted.count(D) > 0;
        });
        if (!conflict && SaveUnit(unit)) continue;
        // (a refused save is marked so: the question names it as not saved)
        std::vector<TIBCustomDataSet*> pending;
        for (TIBCustomDataSet* d : unit)
            if (HasUnsavedChange(d)) pending.push_back(d);
        const QString what = PendingText(pending, true);
        if (GetUserInteraction()->MessageBox(
                QStringLiteral("Зміни не вдалося зберегти. Оновити дані без них?\n\n") + what +
                    QStringLiteral("\n\n«Так» — скасувати ці зміни і прочитати дані заново; «Ні» "
                                   "— залишити зміни на екрані, щоб виправити їх і зберегти."),
                QString::fromUtf16(SMessageCaption),
                MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return;
        DiscardUnit(unit);
    }
    // (with no list on the screen, a program reading the rows: every list counts)
    const bool anyShown = std::any_of(open.begin(), open.end(),
                                      [this](TIBCustomDataSet* D) { return ShownInList(D); });
    bool gone = false;
    {
        // (answered above: a master read again saves nothing more)
        resolving = true;
        TScopeGuard done([this] { resolving = false; });
        for (TIBCustomDataSet* d : open) {
            if (!d->GetActive() || d->GetState() != dsBrowse) continue;
            d->Refresh();
            // a record gone is told for the lists the officer stands on, not for a list a
            // window only looks names up in
            gone = gone || (d->RefreshOutcome() == TIBCustomDataSet::roNeighbour &&
                            (!anyShown || ShownInList(d) || d == IBotp || d == IBhel));
        }
        done.End();
    }
    if (gone)
        GetUserInteraction()->MessageBox(
            QStringLiteral("Запису, на якому ви стояли, вже немає: його видалив або змінив інший "
                           "користувач. Вибрано сусідній запис."),
            QStringLiteral("Інформація"), MB_OK | MB_ICONINFORMATION);
}

bool TDM::IsUntouchedInsert(TIBCustomDataSet* DataSet) const {
    if (!DataSet->GetActive() || DataSet->GetState() != dsInsert) return false;
    try {
        DataSet->UpdateRecord(); // what the controls hold goes into the fields first
    } catch (Exception&) {
        return false; // something was typed, and it is no value yet
    }
    return !DataSet->GetModified();
}

bool TDM::HasUnsavedChange(TIBCustomDataSet* DataSet) const {
    if (!DataSet->GetActive()) return false;
    if (DataSet->GetState() == dsInsert)
        return !IsUntouchedInsert(DataSet) || DataSet->UpdatesPending();
    return DataSet->GetState() == dsEdit || DataSet->UpdatesPending();
}

void TDM::dropUntouched(const std::vector<TIBCustomDataSet*>& DataSets) {
    for (auto d = DataSets.rbegin(); d != DataSets.rend(); ++d)
        if (IsUntouchedInsert(*d)) (*d)->Cancel();
}

bool TDM::UnitHoldsChange(const std::vector<TIBCustomDataSet*>& DataSets) const {
    return std::any_of(DataSets.begin(), DataSets.end(),
                       [this](TIBCustomDataSet* D) { return HasUnsavedChange(D); });
}

bool TDM::WasRefused(TDataSet* DataSet) const {
    auto* d = dynamic_cast<TIBCustomDataSet*>(DataSet);
    return d && (refused.count(d) > 0 || conflicted.count(d) > 0);
}

TIBCustomDataSet* TDM::MasterOf(TDataSet* DataSet) const {
    if (DataSet == IBnazn || DataSet == IBkids) return IBQuery;
    if (DataSet == IBgroup) return IBpodr;
    return dynamic_cast<TIBCustomDataSet*>(DataSet);
}

bool TDM::isNewRow(TIBCustomDataSet* DataSet) const {
    return DataSet->GetActive() &&
           (DataSet->GetState() == dsInsert || DataSet->UpdateStatus() == usInserted);
}

TDM::TSaveAnswer TDM::AskToSave(bool Confirmation, const QString& What) {
    QString text = QString::fromUtf16(SSaveChanges);
    if (!What.isEmpty()) text += QStringLiteral("\n\n") + What;
    if (Confirmation) {
        switch (GetUserInteraction()->MessageDlg(text, MsgDlgTypeCaption(mtConfirmation),
                                                 mtConfirmation,
                                                 TMsgDlgButtons{mbYes, mbNo, mbCancel}, 0)) {
        case mrYes:
            return saSave;
        case mrNo:
            return saDiscard;
        default:
            return saKeep;
        }
    }
    switch (GetUserInteraction()->MessageBox(text, QString::fromUtf16(SMessageCaption),
                                             MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        return saSave;
    case IDNO:
        return saDiscard;
    default:
        return saKeep; // "Скасувати", Esc or the box's own close
    }
}

QString TDM::PendingText(const std::vector<TIBCustomDataSet*>& DataSets, bool Always) const {
    if (DataSets.size() < 2 && !Always) return QString();
    QStringList parts;
    for (TIBCustomDataSet* d : DataSets) {
        const bool added = isNewRow(d);
        QString part;
        if (d == IBQuery) {
            const QString who =
                QStringList{IBQuery->FieldByName(QStringLiteral("FAMILY"))->GetAsString(),
                            IBQuery->FieldByName(QStringLiteral("NAME"))->GetAsString()}
                    .join(u' ')
                    .trimmed();
            part = (added ? QStringLiteral("нова картка працівника")
                          : QStringLiteral("картка працівника")) +
                   (who.isEmpty() ? QString() : QStringLiteral(" «%1»").arg(who));
        } else if (d == IBnazn) {
            part = added ? QStringLiteral("нове призначення") : QStringLiteral("призначення");
        } else if (d == IBkids) {
            part = added ? QStringLiteral("нова дитина") : QStringLiteral("дані дітей");
        } else if (d == IBpodr) {
            part = added ? QStringLiteral("новий підрозділ") : QStringLiteral("підрозділ");
        } else if (d == IBgroup) {
            part = added ? QStringLiteral("нова група") : QStringLiteral("група");
        } else if (d == IBprof) {
            part = added ? QStringLiteral("нова посада") : QStringLiteral("посада");
        } else if (d == IBotp) {
            part = added ? QStringLiteral("новий наказ про відпустку")
                         : QStringLiteral("наказ про відпустку");
        } else if (d == IBhel) {
            part =
                added ? QStringLiteral("новий лікарняний лист") : QStringLiteral("лікарняний лист");
        } else {
            part = QStringLiteral("інший запис");
        }
        // the fields changed in a record the server holds, by the names the screen gives them
        if (Always && !added && d->GetActive() && !d->IsEmpty() &&
            (d->GetState() == dsEdit || d->UpdateStatus() == usModified)) {
            if (d->GetState() == dsEdit) try {
                    d->UpdateRecord(); // what the controls hold goes into the fields first
                } catch (Exception&) {
                    // a text that is no value yet: named by the fields that took theirs
                }
            QStringList fields;
            for (int i = 0; i < d->GetFieldCount(); ++i) {
                TField* f = d->Fields(i);
                if (f->GetFieldKind() != fkData || f->IsBlob()) continue;
                const Variant was = f->GetOldValue();
                if (VarIsClear(was) || VarSameValue(was, f->GetAsVariant())) continue;
                fields << ColumnCaption(TableName(d), f->GetFieldName());
            }
            if (!fields.isEmpty())
                part += QStringLiteral(" (змінено: %1)").arg(fields.join(QStringLiteral(", ")));
        }
        if (WasRefused(d)) part += QStringLiteral(" (не вдалося зберегти)");
        parts << part;
    }
    return QStringLiteral("Не збережено: ") + parts.join(QStringLiteral("; ")) + u'.';
}

void TDM::DiscardUnit(const std::vector<TIBCustomDataSet*>& DataSets) {
    // (a list that moves as its changes are taken back saves nothing on the way: a take-back
    // never writes)
    const bool was = std::exchange(resolving, true);
    TScopeGuard back([this, was] { resolving = was; });
    for (auto d = DataSets.rbegin(); d != DataSets.rend(); ++d) {
        conflicted.erase(*d);
        refused.erase(*d);
        if (!(*d)->GetActive()) continue;
        try {
            if ((*d)->GetState() == dsEdit || (*d)->GetState() == dsInsert) (*d)->Cancel();
            (*d)->CancelUpdates();
        } catch (Exception&) {
            // the changes are gone from the cache before the rows are shown again; rows that
            // cannot be read now (a lost connection) are read with the next step
        }
    }
}

bool TDM::isStored(TIBCustomDataSet* Master) {
    const QString table = TableName(Master), key = KeyFieldName(Master);
    if (table.isEmpty() || key.isEmpty()) return true;
    // (a statement kept for the whole run: every detail row saved asks it)
    const Variant k = masterKey(Master);
    TIBParamValue v;
    if (!VarIsClear(k) && !VarIsNull(k)) {
        v.IsNull = false;
        v.Value = k;
    }
    try {
        IBTrans->EnsureStarted();
        const std::shared_ptr<TIBSQL> q = Database->KeptStatement(
            IBTrans, QStringLiteral("select 1 from %1 where %2 = ?").arg(table, key));
        q->BindParams({v});
        q->ExecQuery();
        const bool found = q->Next();
        q->Close();
        return found;
    } catch (EIBError& E) {
        // told as any rule that cannot ask the server
        if (!E.ConnectionLost) throw;
        showError(ErrorText(E));
        Abort();
    }
}

Variant TDM::masterKey(TIBCustomDataSet* Master) const {
    const QString key = KeyFieldName(Master);
    return key.isEmpty() ? Variant() : Master->FieldByName(key)->GetAsVariant();
}

std::function<void()> TDM::carryLatestAppointment(const std::vector<TIBCustomDataSet*>& DataSets) {
    const auto in = [&](TIBCustomDataSet* D) {
        return std::find(DataSets.begin(), DataSets.end(), D) != DataSets.end();
    };
    if (!in(IBnazn) || !in(IBQuery) || !IBnazn->GetActive() || !IBQuery->GetActive() ||
        !IBnazn->UpdatesPending() || IBQuery->IsEmpty())
        return {};
    // The latest appointment by date (the last of equal dates; no date counts as earliest),
    // among the rows the employee has and those waiting: only a new one describes a new post.
    TField* date = IBnazn->FieldByName(QStringLiteral("NAZ_DATE"));
    double bestDate = -1e300;
    bool latestIsNew = false;
    QString values[6];
    {
        const TBookmark at = IBnazn->GetBookmark();
        IBnazn->DisableControls();
        TScopeGuard back([&] {
            if (IBnazn->BookmarkValid(at)) IBnazn->GotoBookmark(at);
            IBnazn->EnableControls();
        });
        for (IBnazn->First(); !IBnazn->Eof(); IBnazn->Next()) {
            const double d = date->IsNull() ? -1e299 : date->GetAsDateTime();
            if (d < bestDate) continue;
            bestDate = d;
            latestIsNew = IBnazn->UpdateStatus() == usInserted;
            for (int i = 0; i < 6; ++i)
                values[i] =
                    IBnazn->FieldByName(QString::fromLatin1(AppointmentFields[i]))->GetAsString();
        }
    }
    if (!latestIsNew) return {};
    bool differs = false;
    for (int i = 0; i < 6; ++i)
        differs = differs ||
                  IBQuery->FieldByName(QString::fromLatin1(EmployeeFields[i]))->GetAsString() !=
                      values[i];
    if (!differs) return {};
    // (the card's edits are in its cache by now: what waits there is the officer's own)
    const bool ownChange = IBQuery->UpdatesPending();
    QString was[6];
    for (int i = 0; i < 6; ++i)
        was[i] = IBQuery->FieldByName(QString::fromLatin1(EmployeeFields[i]))->GetAsString();
    if (IBQuery->GetState() == dsBrowse) IBQuery->Edit();
    for (int i = 0; i < 6; ++i)
        setText(IBQuery->FieldByName(QString::fromLatin1(EmployeeFields[i])), values[i]);
    IBQuery->Post(); // into the cache: written with the rest of the unit
    return [this, ownChange, was] {
        if (!ownChange) {
            IBQuery->CancelUpdates();
            return;
        }
        IBQuery->Edit();
        for (int i = 0; i < 6; ++i)
            setText(IBQuery->FieldByName(QString::fromLatin1(EmployeeFields[i])), was[i]);
        IBQuery->Post();
    };
}

bool TDM::SaveUnit(const std::vector<TIBCustomDataSet*>& DataSets, bool AfterDelete) {
    if (saving > 0) return true; // a rule's post inside the save waits for it
    std::vector<TIBCustomDataSet*> unit;
    for (TIBCustomDataSet* d : DataSets)
        if (d->GetActive()) unit.push_back(d);
    // a new row nothing was typed into is given up, never stored
    if (!unit.empty()) dropUntouched(unit);
    if (!UnitHoldsChange(unit)) return true;
    const bool sheets = std::find(unit.begin(), unit.end(), IBhel) != unit.end();
    const QString sheetText =
        AfterDelete ? QStringLiteral("Помилка видалення.") : QStringLiteral("Помилка збереження.");
    const auto editing = [](TIBCustomDataSet* D) {
        return D->GetState() == dsEdit || D->GetState() == dsInsert;
    };
    ++saving;
    TScopeGuard release([this] { --saving; });
    std::vector<TIBCustomDataSet*> held;
    TIBCustomDataSet* at = nullptr;
    TIBCustomDataSet* master = unit.empty() ? nullptr : MasterOf(unit.front());
    bool saved = false;
    bool posting = true; // a rule before a post refused: it said why, and nothing was sent
    bool moved = false;  // the master's key moved, and the details' rows with it
    std::function<void()> uncarry;
    keyMoved = {};
    try {
        // Every edit into its cache, the master first: the rules before a post check each
        // one, and a refusal stops here with nothing written.
        for (TIBCustomDataSet* d : unit)
            if (editing(d)) {
                at = d;
                d->Post();
                if (editing(d)) Abort(); // its rule refused it and said why
            }
        at = nullptr;
        posting = false;
        uncarry = carryLatestAppointment(unit);
        // Leave orders and sick-leave sheets of an employee who is gone are refused; a card
        // written under a number a deleted employee's rows were left under takes them only
        // when the officer has them removed.
        for (TIBCustomDataSet* d : unit) {
            at = d;
            requireEmployee(d);
            if (!claimNumber(d)) Abort();
        }
        at = nullptr;
        // Then all of it in one transaction (a savepoint of it when more than one row goes),
        // master first; its details' rows name the key it is written with.
        int rowsToWrite = orphanNumbers.isEmpty() ? 0 : 2;
        for (TIBCustomDataSet* d : unit)
            rowsToWrite += d->GetCachedUpdates() ? d->UpdatesPendingCount() : 0;
        bool masterFound = false;
        const auto write = [&] {
            for (const QString& number : std::exchange(orphanNumbers, {}))
                for (const TEmployeeRows& r : EmployeeRows)
                    execSql(QStringLiteral("delete from %1 where %2 = %3")
                                .arg(QString::fromLatin1(r.Table), QString::fromLatin1(r.Column),
                                     SqlStr(number)));
            for (TIBCustomDataSet* d : unit) {
                if (!d->GetCachedUpdates() || !d->UpdatesPending()) continue;
                at = d;
                if (d != master && master && master->GetActive() && !master->IsEmpty())
                    for (const auto& [detail, field] : detailLinks(master))
                        if (detail == d) {
                            // rows of a record another user deleted meanwhile would belong
                            // to nobody (or to whoever is given its number next)
                            if (!masterFound && !isStored(master)) {
                                at = master;
                                throw EIBUpdateConflict(QString::fromUtf8(SIBUpdateFailed));
                            }
                            masterFound = true;
                            d->SetInsertedFieldValue(field, masterKey(master));
                        }
                d->ApplyUpdatesHeld();
                held.push_back(d);
                if (keyMoved.Master == d) {
                    moveDetailLinks(false);
                    moved = true;
                }
            }
        };
        if (rowsToWrite > 1)
            InSavepoint(QStringLiteral("WINDOW_UNIT"), write);
        else
            write();
        // committed before the rows leave the cache: a commit that fails (a lost connection)
        // undoes what was sent and leaves the rows waiting, to be written again
        if (IBTrans->InTransaction() && batches == 0) try {
                IBTrans->CommitRetaining();
            } catch (Exception&) {
                try {
                    IBTrans->RollbackRetaining();
                } catch (Exception&) {
                    // the connection is gone, and the transaction with it
                }
                throw;
            }
        saved = true;
    } catch (EIBUpdateConflict& E) {
        // Another user changed the row first: nothing is overwritten; the change stays to be
        // seen, and the next refresh drops it and reads the rows as they are now.
        if (at) conflicted.insert(at);
        showError(sheets ? sheetText + QStringLiteral("\n") + E.Message : E.Message);
    } catch (EAbort&) {
        // the rule or the key message has said why; a sheet the server refused is also told
        // as its save's failure
        if (sheets && !posting) showError(sheetText);
    } catch (Exception& E) {
        showError(sheets ? sheetText + QStringLiteral("\n") + ErrorText(E) : ErrorText(E));
    }
    // The details are released first: the master's rows shown again must not read theirs
    // over what they still hold.
    for (auto d = held.rbegin(); d != held.rend(); ++d)
        (*d)->ReleaseHeldUpdates(saved);
    // undone: what waits in the details names the key the server holds again
    if (moved && !saved) moveDetailLinks(true);
    keyMoved = {};
    orphanNumbers.clear();
    // what a refused save carried onto the card goes (the appointment may yet be dropped), its
    // post made while the save still runs, so that no rule saves it
    if (!saved && uncarry) try {
            uncarry();
        } catch (Exception&) {
            // the card keeps the values; the next save works them out again
        }
    release.End();
    if (!saved) {
        if (at) refused.insert(at);
        keyCarried = nullptr;
        return false;
    }
    for (TIBCustomDataSet* d : unit) {
        conflicted.erase(d);
        refused.erase(d);
    }
    // The details hold the rows just written: they are the master's rows as the server holds
    // them now (its new row, or its key moved).
    if (master && master->GetActive())
        for (const auto& [detail, field] : detailLinks(master))
            if (detail->GetActive() && std::find(unit.begin(), unit.end(), detail) != unit.end())
                detail->TakeMasterValues();
    ReadAgainWhatNamesCarriedKey();
    return true;
}

bool TDM::SaveOnClose(const std::vector<TIBCustomDataSet*>& DataSets, bool Confirmation) {
    if (resolving) return true;
    resolving = true;
    TScopeGuard done([this] { resolving = false; });
    // a new row nothing was typed is no change: it goes without a word
    dropUntouched(DataSets);
    // (a new row kept there is one its details' rows belong to)
    std::vector<TIBCustomDataSet*> pending;
    for (TIBCustomDataSet* d : DataSets)
        if (HasUnsavedChange(d) || (d->GetActive() && d->GetState() == dsInsert))
            pending.push_back(d);
    bool result = true;
    if (!pending.empty()) {
        switch (AskToSave(Confirmation, PendingText(pending))) {
        case saKeep:
            result = false; // nothing done: the edits stay as they are
            break;
        case saDiscard:
            DiscardUnit(DataSets);
            break;
        case saSave:
            result = SaveUnit(DataSets);
            break;
        }
    }
    done.End();
    return result;
}

std::vector<TIBCustomDataSet*> TDM::UnitOf(TIBCustomDataSet* Master) const {
    if (Master == IBQuery) return {IBQuery, IBnazn, IBkids};
    if (Master == IBpodr) return {IBpodr, IBgroup};
    return {Master};
}

std::vector<std::pair<TIBQuery*, QString>> TDM::detailLinks(TIBCustomDataSet* Master) const {
    if (Master == IBQuery)
        return {{IBnazn, QStringLiteral("TAB2")}, {IBkids, QStringLiteral("KID_TAB")}};
    if (Master == IBpodr) return {{IBgroup, QStringLiteral("KODP_1")}};
    return {};
}

bool TDM::holdsChange(TIBCustomDataSet* DataSet) {
    return DataSet->GetActive() && (DataSet->GetState() == dsEdit ||
                                    DataSet->GetState() == dsInsert || DataSet->UpdatesPending());
}

void TDM::moveDetailLinks(bool Back) {
    for (const auto& [detail, field] : detailLinks(keyMoved.Master))
        detail->MoveFieldValue(field, Back ? keyMoved.To : keyMoved.From,
                               Back ? keyMoved.From : keyMoved.To);
}

QString TDM::detailLink(TIBQuery* Detail, const char* Param) const {
    return Detail->ParamByName(QString::fromLatin1(Param))->GetAsString();
}

void TDM::recordLeaving(TIBCustomDataSet* DataSet) {
    if (resolving || saving > 0 || !DataSet->GetActive()) return;
    TIBCustomDataSet* master = MasterOf(DataSet);
    const std::vector<TIBCustomDataSet*> unit = UnitOf(master);
    // A master leaves its record with its details; a detail leaves only the row open in it
    // (rows refused before and waiting are tried again when the master moves, or by ✓).
    if (DataSet != master) {
        if (DataSet->GetState() != dsEdit && DataSet->GetState() != dsInsert) return;
        if (IsUntouchedInsert(DataSet)) {
            DataSet->Cancel();
            return;
        }
    }
    if (!SaveUnit(unit)) Abort();
}

bool TDM::SavePendingEverywhere() {
    if (resolving) return true;
    std::vector<std::vector<TIBCustomDataSet*>> units;
    std::vector<TIBCustomDataSet*> pending;
    for (TIBCustomDataSet* master :
         std::initializer_list<TIBCustomDataSet*>{IBQuery, IBpodr, IBprof, IBotp, IBhel}) {
        std::vector<TIBCustomDataSet*> unit = UnitOf(master);
        dropUntouched(unit);
        if (!UnitHoldsChange(unit)) continue;
        for (TIBCustomDataSet* d : unit)
            if (HasUnsavedChange(d)) pending.push_back(d);
        units.push_back(std::move(unit));
    }
    if (units.empty()) return true;
    resolving = true;
    TScopeGuard done([this] { resolving = false; });
    // one question for all of it
    const TSaveAnswer answer = AskToSave(false, PendingText(pending));
    done.End();
    if (answer == saKeep) return false;
    bool result = true;
    for (const auto& unit : units) {
        if (answer == saDiscard)
            DiscardUnit(unit);
        else
            result = SaveUnit(unit) && result;
    }
    return result;
}

bool TDM::SaveBeforePrinting(const std::vector<TIBCustomDataSet*>& DataSets) {
    return SaveUnit(DataSets);
}

void TDM::SaveAfterPost(TDataSet* DataSet) {
    Save(static_cast<TIBCustomDataSet*>(DataSet), false);
}

void TDM::SaveAfterDelete(TDataSet* DataSet) {
    // A delete the officer confirmed is written at once (what else was open in its unit was
    // saved before it).
    Save(static_cast<TIBCustomDataSet*>(DataSet), true);
}

void TDM::ConfirmDelete(TDataSet* DataSet) {
    RefuseDeletingWhatIsInUse(DataSet);
    auto* d = dynamic_cast<TIBCustomDataSet*>(DataSet);
    TIBCustomDataSet* master = d ? MasterOf(d) : nullptr;
    if (master && d->GetCachedUpdates()) {
        const std::vector<TIBCustomDataSet*> unit = UnitOf(master);
        if (d == master && d->GetState() != dsInsert && d->UpdateStatus() != usInserted) {
            // what is open in the record deleted goes with it: it is asked about below
        } else if (UnitHoldsChange(unit)) {
            // What else is open in the unit is saved first: the delete is written at once, and
            // alone. Refused, nothing is deleted.
            const TBookmark at = d->GetBookmark();
            if (!SaveUnit(unit)) Abort();
            // saved, the record asked for may stand elsewhere now (a new row given up)
            if (d->IsEmpty() || d->GetState() != dsBrowse || d->GetBookmark() != at) Abort();
        }
    }
    QString text = QString::fromUtf16(SConfirmDelete);
    const QString with = deletedWith(DataSet);
    if (!with.isEmpty()) text += QStringLiteral("\n\n") + with;
    if (GetUserInteraction()->MessageBox(text, QString::fromUtf16(SConfirmDeleteCaption),
                                         MB_YESNO | MB_ICONQUESTION) != IDYES)
        Abort();
    if (d && d == master) {
        // The record's own edit and its details' changes go with it (their rows are deleted
        // with it, by the key the server holds).
        const std::vector<TIBCustomDataSet*> unit = UnitOf(master);
        DiscardUnit(std::vector<TIBCustomDataSet*>(unit.begin() + 1, unit.end()));
        if (d->GetState() == dsEdit) d->Cancel();
    }
}

QString TDM::deletedWith(TDataSet* DataSet) {
    struct TRows {
        const char* Sql;
        const char* One;  // the text for one row
        const char* Many; // the text for n rows, with %1
    };
    std::vector<TRows> rows;
    QString key, lead;
    if (DataSet == IBQuery) {
        key = QStringLiteral("TAB");
        lead = QStringLiteral("Разом з карткою працівника буде видалено: ");
        rows = {{"select count(*) from NAZN where TAB2 = :K", "призначення", "призначення — %1"},
                {"select count(*) from KIDS where KID_TAB = :K", "дані дитини", "діти — %1"},
                {"select count(*) from ORDERP where TAB1 = :K", "наказ про відпустку",
                 "накази про відпустку — %1"},
                {"select count(*) from HEALTH where HEL_TAB = :K", "лікарняний лист",
                 "лікарняні листи — %1"}};
    } else if (DataSet == IBpodr) {
        key = QStringLiteral("KODP");
        lead = QStringLiteral("Разом з підрозділом буде видалено: ");
        rows = {{"select count(*) from PGROUP where KODP_1 = :K", "його група", "його групи — %1"}};
    } else {
        return QString();
    }
    if (DataSet->GetState() == dsInsert) return QString();
    auto* d = static_cast<TIBCustomDataSet*>(DataSet);
    if (d->UpdateStatus() == usInserted) return QString();
    // the rows under the key the server holds for the record
    TField* f = DataSet->FieldByName(key);
    const Variant stored = d->UpdateStatus() == usModified ? f->GetOldValue() : f->GetAsVariant();
    if (VarIsNull(stored)) return QString();
    QStringList parts;
    for (const TRows& r : rows) {
        const int n = scalar(this, QString::fromLatin1(r.Sql), {{"K", stored}}).AsInt();
        if (n == 1) parts << QString::fromUtf8(r.One);
        if (n > 1) parts << QString::fromUtf8(r.Many).arg(n);
    }
    return parts.isEmpty() ? QString() : lead + parts.join(QStringLiteral(", ")) + u'.';
}

bool TDM::claimNumber(TIBCustomDataSet* DataSet) {
    if (DataSet != IBQuery || !DataSet->GetCachedUpdates()) return true;
    for (const auto& v : DataSet->PendingValues(QStringLiteral("TAB"))) {
        const bool fresh =
            v.Status == cusInserted ||
            (v.Status == cusModified && !VarIsNull(v.Value) &&
             !(!VarIsNull(v.ServerValue) && VarToStr(v.Value) == VarToStr(v.ServerValue)));
        if (!fresh || VarIsNull(v.Value)) continue;
        const QString number = VarToStr(v.Value);
        if (KnownRowsLeft && !KnownRowsLeft->contains(number)) continue;
        TIBQuery& q = *ScalarQuery(
            QStringLiteral("select (select count(*) from KADR where TAB = :T), "
                           "(select count(*) from NAZN where TAB2 = :T), "
                           "(select count(*) from KIDS where KID_TAB = :T), "
                           "(select count(*) from ORDERP where TAB1 = :T), "
                           "(select count(*) from HEALTH where HEL_TAB = :T) from RDB$DATABASE"));
        q.ParamByName(QStringLiteral("T"))->SetValue(Variant(number));
        q.Open();
        int n[5];
        for (int i = 0; i < 5; ++i)
            n[i] = q.Fields(i)->GetAsInteger();
        q.Close();
        // a number another employee holds: his rows are his (the save is refused as a number
        // taken)
        if (n[0] > 0) continue;
        QStringList left;
        if (n[1]) left << QStringLiteral("призначення — %1").arg(n[1]);
        if (n[2]) left << QStringLiteral("діти — %1").arg(n[2]);
        if (n[3]) left << QStringLiteral("наказ про відпустку");
        if (n[4]) left << QStringLiteral("лікарняні листи — %1").arg(n[4]);
        if (left.isEmpty()) continue;
        const int answer = GetUserInteraction()->MessageBox(
            QStringLiteral("Під табельним номером %1 у базі лишилися записи працівника, картку "
                           "якого видалено раніше: %2. Вони не належать цій картці.\n\n"
                           "Видалити ці записи і зберегти картку з номером %1?\n«Ні» — картку "
                           "не зберігати, щоб дати їй інший номер.")
                .arg(number, left.join(QStringLiteral(", "))),
            QStringLiteral("Увага"), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
        if (answer != IDYES) {
            if (TField* tab = DataSet->FindField(QStringLiteral("TAB"))) tab->FocusControl();
            return false;
        }
        orphanNumbers << number;
    }
    return true;
}

QSet<QString> TDM::NumbersWithRowsLeft() {
    QStringList parts;
    for (const TEmployeeRows& r : EmployeeRows)
        parts << QStringLiteral("select distinct %2 from %1 where %2 is not null and not exists "
                                "(select 1 from KADR where TAB = %1.%2)")
                     .arg(QString::fromLatin1(r.Table), QString::fromLatin1(r.Column));
    TIBQuery q(nullptr);
    q.SetDatabase(Database);
    q.SetTransaction(IBTrans);
    q.GetSQL()->SetText(parts.join(QStringLiteral(" union ")));
    q.Open();
    QSet<QString> numbers;
    for (; !q.Eof(); q.Next())
        numbers.insert(q.Fields(0)->GetAsString());
    q.Close();
    return numbers;
}

void TDM::requireEmployee(TIBCustomDataSet* DataSet) {
    const char* field = DataSet == IBotp ? "TAB1" : DataSet == IBhel ? "HEL_TAB" : nullptr;
    if (!field || !DataSet->GetCachedUpdates()) return;
    for (const auto& v : DataSet->PendingValues(QString::fromLatin1(field))) {
        if (v.Status != cusInserted && v.Status != cusModified) continue;
        if (VarIsNull(v.Value)) continue;
        const QString number = VarToStr(v.Value);
        if (v.Status == cusModified && !VarIsNull(v.ServerValue) &&
            VarToStr(v.ServerValue) == number)
            continue; // the row's own employee: a delete of him takes the row too
        if (!scalar(this, QStringLiteral("select 1 from KADR where TAB = :K"),
                    {{"K", Variant(number)}})
                 .IsNull())
            continue;
        throw Exception(
            QStringLiteral("Працівника з табельним номером %1 у базі вже немає: його картку "
                           "видалив інший користувач. %2 не збережено — виберіть іншого "
                           "працівника або скасуйте запис (✗).")
                .arg(number, DataSet == IBotp ? QStringLiteral("Наказ про відпустку")
                                              : QStringLiteral("Лікарняний лист")));
    }
}

const TDM::TDirectory* TDM::DirectoryOf(TDataSet* DataSet) const {
    // Where the cards, appointments, orders and groups keep each directory's key.
    static const std::vector<TDirectoryUse> subdivisions = {
        {"KADR", "KODP_2", "картки працівників"},
        {"NAZN", "KODP_4", "призначення"},
        {"ORDERP", "KODP_3", "накази про відпустку"},
        {"PGROUP", "KODP_1", "групи підрозділу", true}};
    static const std::vector<TDirectoryUse> groups = {{"KADR", "KODG_2", "картки працівників"},
                                                      {"ORDERP", "KODG_3", "накази про відпустку"}};
    static const std::vector<TDirectoryUse> positions = {
        {"KADR", "CPROF", "картки працівників"},
        {"NAZN", "CPROF_3", "призначення"},
        {"ORDERP", "CPROF_2", "накази про відпустку"}};
    static const std::vector<TDirectoryUse> productions = {{"KADR", "HDEP", "картки працівників"}};
    static const TDirectory directories[] = {{"PODR", "KODP", "NAIPODR", &subdivisions},
                                             {"PGROUP", "KODG", "NAIGR", &groups},
                                             {"PROF", "CODPROF", "NAMPROF", &positions},
                                             {"DEPART", "NAMEDEP", "NAMEDEP", &productions}};
    const QString table = TableName(DataSet);
    if (DataSet != IBpodr && DataSet != IBgroup && DataSet != IBprof && DataSet != IBdepart)
        return nullptr;
    for (const TDirectory& d : directories)
        if (table == QLatin1String(d.Table)) return &d;
    return nullptr;
}

void TDM::RefuseDeletingWhatIsInUse(TDataSet* DataSet) {
    const TDirectory* d = DirectoryOf(DataSet);
    if (!d) return;
    const Variant key = DataSet->FieldByName(QString::fromLatin1(d->Key))->GetAsVariant();
    if (VarIsNull(key)) return;
    QStringList uses;
    for (const TDirectoryUse& u : *d->Uses) {
        if (u.GoesWith) continue; // deleted with it
        const int n = scalar(this,
                             QStringLiteral("select count(*) from %1 where %2 = :K")
                                 .arg(QString::fromLatin1(u.Table), QString::fromLatin1(u.Column)),
                             {{"K", key}})
                          .AsInt();
        if (n > 0) uses << QStringLiteral("%1 — %2").arg(QString::fromUtf8(u.Where)).arg(n);
    }
    // a subdivision's groups go with it, but not while cards or orders name them
    if (DataSet == IBpodr)
        for (const auto& [table, column, where] :
             {std::tuple{"KADR", "KODG_2", "картки працівників у його групах"},
              std::tuple{"ORDERP", "KODG_3", "накази про відпустку в його групах"}}) {
            const int n = scalar(this,
                                 QStringLiteral("select count(*) from %1 where %2 in (select KODG "
                                                "from PGROUP where KODP_1 = :K)")
                                     .arg(QString::fromLatin1(table), QString::fromLatin1(column)),
                                 {{"K", key}})
                              .AsInt();
            if (n > 0) uses << QStringLiteral("%1 — %2").arg(QString::fromUtf8(where)).arg(n);
        }
    if (uses.isEmpty()) return;
    QString name = DataSet->FieldByName(QString::fromLatin1(d->Name))->GetAsString();
    if (name.isEmpty()) name = VarToStr(key);
    showError(QStringLiteral("Запис «%1» не видалено: він ще використовується (%2). Спершу "
                             "замініть його там або перейменуйте запис.")
                  .arg(name, uses.join(QStringLiteral(", "))));
    Abort();
}

void TDM::CarryChangedKey(TDataSet* DataSet, TUpdateKind UpdateKind, TUpdateAction& Action) {
    const TDirectory* d = DirectoryOf(DataSet);
    auto* data = static_cast<TIBCustomDataSet*>(DataSet);
    const QString key = QString::fromLatin1(d ? d->Key : "");
    if (d && UpdateKind == ukDelete) {
        // what goes with the row (a subdivision's groups) is deleted with it, all or none
        if (std::none_of(d->Uses->begin(), d->Uses->end(),
                         [](const TDirectoryUse& U) { return U.GoesWith; }))
            return;
        InSavepoint(QStringLiteral("DELETE_WITH"), [&] {
            for (const TDirectoryUse& u : *d->Uses)
                if (u.GoesWith)
                    data->ExecUpdateSQL(
                        QStringLiteral("delete from %1 where %2 = :OLD_%3")
                            .arg(QString::fromLatin1(u.Table), QString::fromLatin1(u.Column), key),
                        false);
            data->GetUpdateObject()->Apply(ukDelete);
        });
        Action = uaApplied;
        return;
    }
    // A change that keeps the key is the dataset's own statement's alone.
    if (!d || UpdateKind != ukModify || !data->ApplyingChanged(key)) return;
    // The row and every record naming it change together in the one transaction: either all
    // of it is done or none (a key taken already fails the row's statement and undoes the rest).
    InSavepoint(QStringLiteral("KEY_CARRY"), [&] {
        if (TIBDataSetUpdateObject* u = data->GetUpdateObject())
            u->Apply(ukModify);
        else
            data->ExecUpdateSQL(QStringLiteral("update %1 set %2 = :%2 where %2 = :OLD_%2")
                                    .arg(QString::fromLatin1(d->Table), key),
                                true);
        for (const TDirectoryUse& u : *d->Uses)
            data->ExecUpdateSQL(
                QStringLiteral("update %1 set %2 = :%3 where %2 = :OLD_%3")
                    .arg(QString::fromLatin1(u.Table), QString::fromLatin1(u.Column), key),
                false);
    });
    keyCarried = d;
    // what waits in a subdivision's groups is written under its new code
    if (DataSet == IBpodr)
        keyMoved = {IBpodr, data->ApplyingValue(key, true), data->ApplyingValue(key, false)};
    Action = uaApplied;
}

void TDM::ReadAgainWhatNamesCarriedKey() {
    const TDirectory* d = keyCarried;
    keyCarried = nullptr;
    if (!d) return;
    // The lists that show the records moved to the new key read them again, unless a change of
    // their own waits (it is refused then as another's change, and read again on refresh).
    for (const TDirectoryUse& u : *d->Uses) {
        const QString table = QString::fromLatin1(u.Table);
        for (TIBQuery* q : {IBQuery, IBnazn, IBotp, IBgroup}) {
            if (TableName(q) != table || !q->GetActive() || q->GetState() != dsBrowse ||
                q->UpdatesPending())
                continue;
            // a detail of the subdivision reads the groups of its new code
            if (q == IBgroup) {
                q->Close();
                q->Open();
            } else {
                q->Refresh();
            }
        }
    }
}

QString TDM::KeyFieldName(TDataSet* DataSet) const {
    if (DataSet == IBQuery) return QStringLiteral("TAB");
    if (DataSet == IBprof) return QStringLiteral("CODPROF");
    if (DataSet == IBpodr) return QStringLiteral("KODP");
    if (DataSet == IBgroup) return QStringLiteral("KODG");
    if (DataSet == IBotp) return QStringLiteral("TAB1");
    if (DataSet == IBnazn) return QStringLiteral("TAB2");
    if (DataSet == IBhel) return QStringLiteral("HEL_TAB");
    if (DataSet == IBkids) return QStringLiteral("KID_TAB");
    if (DataSet == IBdepart) return QStringLiteral("NAMEDEP");
    return QString();
}

QString TDM::KeyRequiredText(TDataSet* DataSet) const {
    if (DataSet == IBQuery)
        return QStringLiteral("Введіть табельний номер працівника: без нього картку не можна "
                              "зберегти.");
    if (DataSet == IBprof)
        return QStringLiteral("Введіть код посади: без нього посаду не можна зберегти.");
    if (DataSet == IBpodr)
        return QStringLiteral("Введіть код підрозділу: без нього підрозділ не можна зберегти.");
    if (DataSet == IBgroup)
        return QStringLiteral("Введіть код групи: без нього групу не можна зберегти.");
    if (DataSet == IBotp || DataSet == IBhel)
        return QStringLiteral("Виберіть працівника: без табельного номера запис не можна "
                              "зберегти.");
    if (DataSet == IBnazn || DataSet == IBkids)
        return QStringLiteral("Спершу збережіть картку працівника з табельним номером: без "
                              "нього запис не можна зберегти.");
    if (DataSet == IBdepart)
        return QStringLiteral("Введіть найменування виробництва: без нього запис не можна "
                              "зберегти.");
    return QString();
}

void TDM::CheckKeyFilled(TDataSet* DataSet) {
    const QString name = KeyFieldName(DataSet);
    TField* key = name.isEmpty() ? nullptr : DataSet->FindField(name);
    if (!key || !key->GetAsString().trimmed().isEmpty()) return;
    showError(KeyRequiredText(DataSet));
    key->FocusControl();
    Abort();
}

QString TDM::TableName(TDataSet* DataSet) const {
    if (DataSet == IBQuery) return QStringLiteral("KADR");
    if (DataSet == IBprof) return QStringLiteral("PROF");
    if (DataSet == IBpodr) return QStringLiteral("PODR");
    if (DataSet == IBgroup) return QStringLiteral("PGROUP");
    if (DataSet == IBotp) return QStringLiteral("ORDERP");
    if (DataSet == IBnazn) return QStringLiteral("NAZN");
    if (DataSet == IBhel) return QStringLiteral("HEALTH");
    if (DataSet == IBkids) return QStringLiteral("KIDS");
    if (DataSet == IBdepart) return QStringLiteral("DEPART");
    return QString();
}

void TDM::CheckDateYears(TDataSet* DataSet) {
    for (int i = 0; i < DataSet->GetFieldCount(); ++i) {
        TField* f = DataSet->Fields(i);
        if (f->GetFieldKind() != fkData ||
            (f->GetDataType() != ftDate && f->GetDataType() != ftDateTime) || f->IsNull() ||
            IsRecordDate(f->GetAsDateTime()))
            continue;
        showError(RecordYearError(ColumnCaption(TableName(DataSet), f->GetFieldName()),
                                  f->GetAsDateTime()));
        f->FocusControl();
        Abort();
    }
}

void TDM::CheckNumbers(TDataSet* DataSet) {
    TNumberFields& known = numberFields[DataSet];
    if (known.Shape != TDataSet::ShapeChanges()) {
        known.Fields.clear();
        for (int i = 0; i < DataSet->GetFieldCount(); ++i) {
            TField* f = DataSet->Fields(i);
            if (f->GetFieldKind() == fkData && dynamic_cast<TNumericField*>(f))
                known.Fields.push_back(f);
        }
        known.Shape = TDataSet::ShapeChanges();
    }
    for (TField* f : known.Fields) {
        if (f->IsNull() || f->GetAsFloat() >= 0) continue;
        showError(QStringLiteral("Поле «%1» не приймає від'ємних чисел, а в ньому %2. Виправте "
                                 "число.")
                      .arg(ColumnCaption(TableName(DataSet), f->GetFieldName()), f->GetText()));
        f->FocusControl();
        Abort();
    }
}

QString TDM::keyMessage(TDataSet* DataSet) const {
    if (DataSet == IBQuery || DataSet == IBotp)
        return QStringLiteral("Такий табельний номер вже існує.");
    if (DataSet == IBprof) return QStringLiteral("Такий код посади вже існує.");
    if (DataSet == IBpodr) return QStringLiteral("Такий код підрозділу вже існує.");
    if (DataSet == IBgroup) return QStringLiteral("Такий код групи вже існує.");
    if (DataSet == IBhel) return QStringLiteral("Такий номер вже існує.");
    if (DataSet == IBdepart) return QStringLiteral("Таке найменування виробництва вже існує.");
    return QString();
}

QString TDM::LeaveOrderTakenText(const QString& Tab) {
    // the order the server holds for that number: its number, date and employee
    QString number, date, name;
    try {
        TIBQuery& q = *ScalarQuery(
            QStringLiteral("select NORDER, DATAORD, F, N, P from ORDERP where TAB1 = :TAB"));
        q.ParamByName(QStringLiteral("TAB"))->SetValue(Variant(Tab));
        q.Open();
        if (!q.IsEmpty()) {
            number = q.Fields(0)->GetAsString().trimmed();
            date = q.Fields(1)->GetAsString();
            name = QStringList{q.Fields(2)->GetAsString(), q.Fields(3)->GetAsString(),
                               q.Fields(4)->GetAsString()}
                       .join(u' ')
                       .simplified();
        }
        q.Close();
    } catch (Exception&) {
        // the text goes without the order's details
    }
    QString order = QStringLiteral("наказ про відпустку");
    if (!number.isEmpty()) order += QStringLiteral(" № ") + number;
    if (!date.isEmpty()) order += QStringLiteral(" від ") + date;
    return QStringLiteral("У працівника з табельним номером %1%2 вже є %3: він у списку наказів "
                          "вікна «Надання відпустки». Працівникові належить один наказ — "
                          "знайдіть його в списку і змініть, а новий скасуйте.")
        .arg(Tab, name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(name), order);
}

// The field whose value a key violation refuses, brought before the officer: the page showing
// it comes forward and the keyboard goes into it, to type another value.
static void focusRefusedKey(TDataSet* DataSet, const TDM& Dm) {
    const char* name = DataSet == Dm.IBQuery   ? "TAB"
                       : DataSet == Dm.IBotp   ? "TAB1"
                       : DataSet == Dm.IBprof  ? "CODPROF"
                       : DataSet == Dm.IBpodr  ? "KODP"
                       : DataSet == Dm.IBgroup ? "KODG"
                                               : nullptr;
    if (!name) return;
    if (TField* f = DataSet->FindField(QString::fromLatin1(name))) f->FocusControl();
}

void TDM::KeyViolation(TDataSet* DataSet, EDatabaseError& E, TUpdateKind,
                       TUpdateAction& UpdateAction) {
    QString text = keyMessage(DataSet);
    if (text.isEmpty() || !E.Message.startsWith(QLatin1String("violation")))
        return; // a plain failure: the save reports it
    // A second leave order for an employee: the order there is named, not a number taken.
    if (DataSet == IBotp)
        text = LeaveOrderTakenText(IBotp->FieldByName(QStringLiteral("TAB1"))->GetAsString());
    showError(text);
    focusRefusedKey(DataSet, *this);
    UpdateAction = uaAbort;
}

void TDM::PostError(TDataSet* DataSet, EDatabaseError& E, TDataAction& Action) {
    // The statement ran at once and failed: say so and keep the record in edit. A refusal for
    // another user's change is dropped by the refresh it asks for.
    if (dynamic_cast<EIBUpdateConflict*>(&E))
        conflicted.insert(static_cast<TIBCustomDataSet*>(DataSet));
    const QString key = keyMessage(DataSet);
    const bool taken = !key.isEmpty() && E.Message.startsWith(QLatin1String("violation"));
    showError(taken ? key : ErrorText(E));
    if (taken) focusRefusedKey(DataSet, *this);
    Action = daAbort;
}

void TDM::execSql(const QString& Sql) {
    IBTrans->EnsureStarted();
    TIBSQL s(Database, IBTrans);
    s.ExecImmediate(Sql);
}

void TDM::execKept(const QString& Sql) {
    IBTrans->EnsureStarted();
    Database->KeptStatement(IBTrans, Sql)->ExecQuery();
}

void TDM::InSavepoint(const QString& Name, const std::function<void()>& Work) {
    // (the same few savepoints at every save: their statements are kept)
    execKept(QStringLiteral("SAVEPOINT ") + Name);
    try {
        Work();
        execKept(QStringLiteral("RELEASE SAVEPOINT %1 ONLY").arg(Name));
    } catch (...) {
        try {
            execKept(QStringLiteral("ROLLBACK TO SAVEPOINT ") + Name);
        } catch (...) {
        }
        throw;
    }
}

// ---- employees -------------------------------------------------------------------------------

void TDM::IBQueryBeforeInsert(TDataSet*) {
    // A field of the card typed into with nobody in the list begins no employee: the letter
    // was meant for a record, and the officer is told how to begin one.
    if (IBQuery->InsertBegunByEdit()) {
        showError(QStringLiteral("Спершу виберіть або додайте працівника: у списку немає "
                                 "жодного. Щоб почати нового, натисніть «+» на панелі "
                                 "інструментів (або Insert у списку)."));
        Abort();
    }
    if (OnEmployeeInsert) OnEmployeeInsert(this);
}

void TDM::IBQueryBeforeEdit(TDataSet*) {
    NumberAtEditStart = IBQuery->FieldByName(QStringLiteral("TAB"))->GetAsString();
}

void TDM::IBQueryUpdateRecord(TDataSet*, TUpdateKind UpdateKind, TUpdateAction& Action) {
    if (UpdateKind == ukDelete) {
        // An employee's rows go with his card, all or none: none is left for the next one
        // given his number.
        InSavepoint(QStringLiteral("KADR_DELETE"), [this] {
            for (const TEmployeeRows& r : EmployeeRows)
                IBQuery->ExecUpdateSQL(
                    QStringLiteral("delete from %1 where %2 = :OLD_TAB")
                        .arg(QString::fromLatin1(r.Table), QString::fromLatin1(r.Column)),
                    false);
            IBUpdate->Apply(ukDelete);
        });
        Action = uaApplied;
        return;
    }
    // A change that keeps the number is the update object's alone; moving the appointments
    // and children to the same number would change nothing.
    if (UpdateKind != ukModify || !IBQuery->ApplyingChanged(QStringLiteral("TAB"))) return;
    // The employee's row first; when its number changed, his appointments, children, leave
    // order and sick-leave sheets follow it in the same transaction (left under the old number
    // they would belong to nobody, or to whoever is given it next). All of it is done or none.
    InSavepoint(QStringLiteral("KADR_RENUMBER"), [this] {
        IBUpdate->Apply(ukModify);
        for (const TEmployeeRows& r : EmployeeRows)
            IBQuery->ExecUpdateSQL(
                QStringLiteral("UPDATE %1 SET %2 = :TAB WHERE %2 = :OLD_TAB AND %2 <> :TAB")
                    .arg(QString::fromLatin1(r.Table), QString::fromLatin1(r.Column)),
                false);
    });
    // what waits in the appointments and children is written under the new number
    keyMoved = {IBQuery, IBQuery->ApplyingValue(QStringLiteral("TAB"), true),
                IBQuery->ApplyingValue(QStringLiteral("TAB"), false)};
    Action = uaApplied;
}

// ---- appointments ----------------------------------------------------------------------------

void TDM::RequireMaster(TDataSet* Detail) {
    TIBCustomDataSet* master = MasterOf(Detail);
    if (!master || !master->GetActive()) return;
    // A new master nothing was typed into yet has nothing to store the row under: the officer
    // is told, and the new record stays to be filled in.
    if (IsUntouchedInsert(master)) {
        showError(Detail == IBgroup
                      ? QStringLiteral("Спершу введіть код і назву нового підрозділу: групи "
                                       "належать підрозділу.")
                      : QStringLiteral("Спершу введіть табельний номер і прізвище нового "
                                       "працівника: призначення і діти належать його картці."));
        Abort();
    }
    // A master being added or changed is saved first: its rows go under the key it is stored
    // with. Refused (told by the save), no row begins.
    if (!resolving && saving == 0 && HasUnsavedChange(master) && !SaveUnit(UnitOf(master))) Abort();
    if (!master->IsEmpty() && master->GetState() == dsBrowse && !isNewRow(master)) return;
    if (master->IsEmpty())
        showError(Detail == IBgroup
                      ? QStringLiteral("Спершу виберіть або додайте підрозділ: групи належать "
                                       "підрозділу.")
                      : QStringLiteral("Спершу виберіть або додайте працівника: призначення і "
                                       "діти належать його картці."));
    Abort();
}

void TDM::IBnaznBeforeInsert(TDataSet*) {
    RequireMaster(IBnazn);
    for (QString& s : CarryOver)
        s.clear();
    if (IBnazn->IsEmpty()) return;
    // Stand on the latest appointment by date (the last of equal dates; no date counts as
    // earliest) and carry its values over.
    TField* date = IBnazn->FieldByName(QStringLiteral("NAZ_DATE"));
    TBookmark best;
    double bestDate = -1e300;
    IBnazn->DisableControls();
    TScopeGuard enable([this] { IBnazn->EnableControls(); });
    IBnazn->First();
    while (!IBnazn->Eof()) {
        double d = date->IsNull() ? -1e299 : date->GetAsDateTime();
        if (d >= bestDate) {
            bestDate = d;
            best = IBnazn->GetBookmark();
        }
        IBnazn->Next();
    }
    IBnazn->GotoBookmark(best);
    enable.End();
    for (int i = 0; i < 6; ++i)
        CarryOver[i] =
            IBnazn->FieldByName(QString::fromLatin1(AppointmentFields[i]))->GetAsString();
}

void TDM::IBnaznAfterInsert(TDataSet*) {
    // the number the employee's rows are under
    IBnazn->FieldByName(QStringLiteral("TAB2"))->SetAsString(detailLink(IBnazn, "TAB"));
    for (int i = 0; i < 6; ++i)
        if (!CarryOver[i].isEmpty())
            IBnazn->FieldByName(QString::fromLatin1(AppointmentFields[i]))
                ->SetAsString(CarryOver[i]);
}

void TDM::IBnaznBeforePost(TDataSet*) {
    // A new appointment (being inserted, or waiting to be written) needs its subdivision,
    // position, salary and date; a change of one the employee has does not.
    if (IBnazn->GetState() != dsInsert && IBnazn->UpdateStatus() != usInserted) return;
    struct Check {
        const char* Field;
        const char* Text;
    };
    for (const Check& c :
         {Check{"KODP_4", "Введіть підрозділ."}, Check{"CPROF_3", "Введіть посаду працівника."},
          Check{"OKLAD", "Введіть оклад працівника."},
          Check{"NAZ_DATE", "Введіть дату призначення."}}) {
        TField* f = IBnazn->FieldByName(QString::fromLatin1(c.Field));
        if (f->GetAsString().isEmpty()) {
            messageBox(QString::fromUtf8(c.Text), QString::fromUtf16(SErrorCaption));
            f->FocusControl();
            Abort();
        }
    }
}

// ---- groups and children ---------------------------------------------------------------------

void TDM::IBgroupAfterInsert(TDataSet*) {
    if (!IBpodr->GetActive() || IBpodr->IsEmpty()) return;
    // the code the server holds for the subdivision (saved before its first group begins)
    const QString typed = detailLink(IBgroup, "KODP");
    bool ok = false;
    const int subdivision = typed.toInt(&ok);
    if (!ok) return;
    IBgroup->FieldByName(QStringLiteral("KODP_1"))->SetAsInteger(subdivision);
    // Its groups: those the server holds (none for a subdivision not there yet: its code may be
    // another's) and those waiting to be written.
    int count = isNewRow(IBpodr)
                    ? 0
                    : scalar(this, QStringLiteral("select count(*) from PGROUP where KODP_1 = :K"),
                             {{"K", Variant(subdivision)}})
                          .AsInt();
    std::set<qlonglong> waiting;
    for (const auto& v : IBgroup->PendingValues(QStringLiteral("KODG"))) {
        if (v.Status == cusInserted) ++count;
        if (!VarIsNull(v.Value)) waiting.insert(v.Value.AsInteger());
    }
    // The subdivision's digits followed by its group number; a code taken by another
    // subdivision's group, or by a group waiting, moves on to the next number.
    for (int n = count + 1;; ++n) {
        const qlonglong code = (QString::number(subdivision) + QString::number(n)).toLongLong(&ok);
        if (!ok || code > INT_MAX || code < INT_MIN) {
            messageBox(QStringLiteral("Код нової групи виходить за межі допустимих значень."),
                       QString::fromUtf16(SErrorCaption));
            // (the row being made is given up by the dataset itself)
            Abort();
        }
        if (waiting.count(code)) continue;
        const Variant taken =
            scalar(this, QStringLiteral("select count(*) from PGROUP where KODG = :C"),
                   {{"C", Variant(int(code))}});
        if ((taken).AsInt() == 0) {
            IBgroup->FieldByName(QStringLiteral("KODG"))->SetAsInteger(int(code));
            return;
        }
    }
}

void TDM::IBkidsAfterInsert(TDataSet*) {
    IBkids->FieldByName(QStringLiteral("KID_TAB"))->SetAsString(detailLink(IBkids, "TAB"));
}

// ---- leave orders ----------------------------------------------------------------------------

void TDM::IBotpAfterInsert(TDataSet*) {
    const TDateTime today = Date();
    const int y = YearOf(today) - 1;
    IBotp->FieldByName(QStringLiteral("PERIODB"))->SetAsString(QStringLiteral("01.01.%1").arg(y));
    IBotp->FieldByName(QStringLiteral("PERIODE"))->SetAsString(QStringLiteral("31.12.%1").arg(y));
    IBotp->FieldByName(QStringLiteral("OTP_B"))->SetAsDateTime(today);
    IBotp->FieldByName(QStringLiteral("OTP_E"))->SetAsDateTime(today);
}

bool TDM::LeaveTotals(bool Quiet) {
    int total = 0;
    for (const char* name :
         {"PERIODD", "DOD_D", "INVV", "INVD", "SKID_D", "SMEN_D", "STAJ_D", "NORM_D", "CHILD_D"}) {
        TField* f = IBotp->FieldByName(QString::fromLatin1(name));
        if (!f->IsNull()) total += f->GetAsInteger();
    }
    TField* begin = IBotp->FieldByName(QStringLiteral("OTP_B"));
    TField* end = IBotp->FieldByName(QStringLiteral("OTP_E"));
    bool found = true;
    if (begin->IsNull()) {
        end->Clear();
    } else {
        // no days at all end on the day after the first, as the count gives
        if (Quiet) {
            const TCountResult r = CountLeaveDays(*this, begin->GetAsDateTime(), total, 0);
            found = r.MissingYear == 0;
            if (found)
                end->SetAsDateTime(r.End);
            else
                end->Clear(); // not known until there is a calendar
        } else {
            const TDateTime last = CountDays(begin->GetAsDateTime(), total, 0, &found);
            if (found) end->SetAsDateTime(last);
        }
    }
    IBotp->FieldByName(QStringLiteral("VS_KAL"))->SetAsInteger(total);
    IBotp->FieldByName(QStringLiteral("VS_RAB"))->SetAsInteger(0);
    return found;
}

void TDM::LeaveWorkYear() {
    TField* periodB = IBotp->FieldByName(QStringLiteral("PERIODB"));
    if (!periodB->IsNull())
        IBotp->FieldByName(QStringLiteral("PERIODE"))
            ->SetAsDateTime(WorkYearEnd(periodB->GetAsDateTime()));
}

void TDM::IBotpBeforePost(TDataSet*) {
    if (!LeaveTotals()) Abort(); // no calendar: the order stays in edit
    LeaveWorkYear();
}

// ---- sick-leave sheets -----------------------------------------------------------------------

void TDM::IBhelBeforePost(TDataSet*) {
    // A sheet that ends before it begins holds no day of illness: told, and the sheet stays in
    // its edit as typed.
    TField* begins = IBhel->FieldByName(QStringLiteral("HEL_BEG"));
    TField* ends = IBhel->FieldByName(QStringLiteral("HEL_END"));
    if (!begins->IsNull() && !ends->IsNull() && ends->GetAsDateTime() < begins->GetAsDateTime()) {
        showError(QStringLiteral("Дата закінчення захворювання (%1) раніше за дату його початку "
                                 "(%2). Виправте одну з них.")
                      .arg(FormatDateTime(QStringLiteral("dd.mm.yyyy"), ends->GetAsDateTime()),
                           FormatDateTime(QStringLiteral("dd.mm.yyyy"), begins->GetAsDateTime())));
        Abort();
    }
    TField* num = IBhel->FieldByName(QStringLiteral("HEL_NUM"));
    const QString number = num->GetAsString();
    if (number.isEmpty()) return;
    // The sheets with that number: the server's (but the sheet being edited, which may keep its
    // own number) and those waiting in the cache with a number the server does not hold for
    // them. A number a waiting change gives up still counts: the change may yet be dropped.
    int same = scalar(this, QStringLiteral("select count(*) from HEALTH where HEL_NUM = :N"),
                      {{"N", Variant(number)}})
                   .AsInt();
    const auto is = [&](const Variant& V) { return !VarIsNull(V) && VarToStr(V) == number; };
    for (const auto& v : IBhel->PendingValues(QStringLiteral("HEL_NUM"))) {
        if (v.Current)
            same -= is(v.ServerValue) ? 1 : 0;
        else if (is(v.Value) && !is(v.ServerValue))
            ++same;
    }
    if (same > 0) {
        showError(QStringLiteral("Такий номер вже існує."));
        Abort();
    }
}

// ---- calendar --------------------------------------------------------------------------------

bool TDM::LoadYear(int Year, TCalendarYear& Image) {
    try {
        IBCal->Close();
        IBCal->SetTableName(CalendarTableName(Year));
        IBCal->Open();
        TCalendarYear read;
        bool months[12] = {};
        for (IBCal->First(); !IBCal->Eof(); IBCal->Next()) {
            TField* inf = IBCal->FieldByName(QStringLiteral("INF"));
            const int m = inf->IsNull() ? 0 : inf->GetAsInteger();
            if (m < 1 || m > 12) continue;
            months[m - 1] = true;
            for (int d = 1; d <= 31; ++d) {
                read.Day(m, d).Text =
                    IBCal->FieldByName(QStringLiteral("D%1").arg(d))->GetAsString().left(2);
                read.Day(m, d).Mark =
                    IBCal->FieldByName(QStringLiteral("D%1WEEK").arg(d))->GetAsString().left(2);
            }
            // A first weekday out of range is taken from the date itself.
            TField* week = IBCal->FieldByName(QStringLiteral("D_WEEK"));
            const int w = week->IsNull() ? -1 : week->GetAsInteger();
            read.FirstWeekday[m - 1] =
                w >= 0 && w <= 6 ? w : (DayOfWeek(EncodeDate(Year, m, 1)) + 5) % 7;
        }
        IBCal->Close();
        // A calendar is the twelve months; a table without one of them is not one.
        if (!std::all_of(std::begin(months), std::end(months), [](bool b) { return b; }))
            return false;
        Image = read;
        return true;
    } catch (Exception&) {
        try {
            IBCal->Close();
        } catch (Exception&) {
        }
        return false;
    }
}

TDateTime TDM::CountDays(TDateTime Start, int Days, int Mode, bool* Found) {
    TCountResult r = CountLeaveDays(*this, Start, Days, Mode);
    if (Found) *Found = r.MissingYear == 0;
    if (r.MissingYear != 0)
        GetUserInteraction()->MessageBox(MissingCalendarText(r.MissingYear),
                                         QStringLiteral("Ошибка"), MB_OK);
    return r.End;
}
