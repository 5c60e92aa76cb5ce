#include "FillDb.h"

#include "DMUnit.h"

#include "ScopeGuard.h"

#include <QSet>
#include <functional>
#include <optional>

namespace {

void setText(TDataSet* D, const char* Field, const QString& Value) {
    TField* f = D->FieldByName(QString::fromLatin1(Field));
    if (Value.isEmpty())
        f->Clear();
    else
        f->SetAsString(Value);
}

void setDate(TDataSet* D, const char* Field, TDateTime Value) {
    TField* f = D->FieldByName(QString::fromLatin1(Field));
    if (Value == 0)
        f->Clear();
    else
        f->SetAsDateTime(Value);
}

void setInt(TDataSet* D, const char* Field, int Value) {
    TField* f = D->FieldByName(QString::fromLatin1(Field));
    if (Value == 0)
        f->Clear();
    else
        f->SetAsInteger(Value);
}

// The card's military registration; V_UCHET is written even when 0 (liable), which an empty
// value is not.
void setMilitary(TDataSet* D, const TGenMilitary& M) {
    D->FieldByName(QStringLiteral("V_UCHET"))->SetAsInteger(M.Registration);
    setInt(D, "V_PRIZ", M.Conscript ? 1 : 0);
    setInt(D, "V_OFF", M.Officer ? 1 : 0);
    setText(D, "V_GROUP", M.Group);
    setText(D, "V_KAT", M.Category);
    setText(D, "V_ZVAN", M.Rank);
    setText(D, "V_SOSTAV", M.Corps);
    setText(D, "V_SPEZ", M.Specialty);
    setText(D, "V_PRIG", M.Fitness);
    setText(D, "V_VKOM", M.OfficerNo);
    setText(D, "V_ADR", M.Office);
    setText(D, "V_NOMVB", M.TicketNo);
    setText(D, "V_SPO", M.Reserved);
    setText(D, "V_NBLN", M.ReservedNo);
    setDate(D, "V_SLZ", M.ServedFrom);
    setDate(D, "V_SLPO", M.ServedTo);
    setText(D, "V_MOB", M.MobOrder);
    setText(D, "V_NZSU", M.Team);
    setDate(D, "V_DATVB", M.TicketChecked);
    setDate(D, "V_DATRVK", M.OfficeChecked);
}

bool has(TDataSet* D, const char* Field, const Variant& Key) {
    return D->Locate(QString::fromLatin1(Field), Key, {});
}

// The values of a field over a dataset's rows, read in one walk: the fill looks up each new
// employee's number here rather than searching the rows that grow with every one it adds.
QSet<QString> valuesOf(TDataSet* D, const char* Field) {
    QSet<QString> values;
    TField* f = D->FieldByName(QString::fromLatin1(Field));
    D->DisableControls();
    TScopeGuard enable([D] { D->EnableControls(); });
    for (D->First(); !D->Eof(); D->Next())
        values.insert(f->GetAsString());
    enable.End();
    return values;
}

// Opens a dataset for the fill (reopened when open already, so it sees every row).
void reopen(TDataSet* D) {
    D->Close();
    D->Open();
}

// Employees written between two commits.
constexpr int BatchSize = 500;

} // namespace

TFillCounts FillDatabase(const TGenDirectories& Directories,
                         const std::vector<TGenEmployee>& Employees,
                         const std::function<void(int Done)>& Progress) {
    TFillCounts n;
    TDM* dm = DM;
    reopen(dm->IBpodr);
    reopen(dm->IBgroup);
    for (const TGenSubdivision& s : Directories.Subdivisions) {
        if (has(dm->IBpodr, "KODP", Variant(s.Code))) continue;
        dm->IBpodr->Append();
        dm->IBpodr->FieldByName(QStringLiteral("KODP"))->SetAsInteger(s.Code);
        setText(dm->IBpodr, "NAIPODR", s.Name);
        dm->IBpodr->Post();
        ++n.Subdivisions;
    }
    // A group goes in under its subdivision: the rule gives it the next code of that
    // subdivision, which the generator's code then fixes.
    for (const TGenGroup& g : Directories.Groups) {
        if (!has(dm->IBpodr, "KODP", Variant(g.Subdivision))) continue;
        if (has(dm->IBgroup, "KODG", Variant(g.Code))) continue;
        dm->IBgroup->Append();
        dm->IBgroup->FieldByName(QStringLiteral("KODP_1"))->SetAsInteger(g.Subdivision);
        dm->IBgroup->FieldByName(QStringLiteral("KODG"))->SetAsInteger(g.Code);
        setText(dm->IBgroup, "NAIGR", g.Name);
        dm->IBgroup->Post();
        ++n.Groups;
    }
    reopen(dm->IBprof);
    for (const TGenPosition& p : Directories.Positions) {
        if (has(dm->IBprof, "CODPROF", Variant(p.Code))) continue;
        dm->IBprof->Append();
        setText(dm->IBprof, "CODPROF", p.Code);
        setText(dm->IBprof, "NAMPROF", p.Name);
        dm->IBprof->Post();
        ++n.Positions;
    }
    reopen(dm->IBdepart);
    for (const QString& name : Directories.Productions) {
        if (has(dm->IBdepart, "NAMEDEP", Variant(name))) continue;
        dm->IBdepart->Append();
        setText(dm->IBdepart, "NAMEDEP", name);
        dm->IBdepart->Post();
        ++n.Productions;
    }
    dm->IBdepart->Close();
    dm->IBTrans->CommitRetaining();

    TIBQuery* kadr = dm->IBQuery;
    reopen(kadr);
    reopen(dm->IBnazn);
    reopen(dm->IBkids);
    QSet<QString> numbers = valuesOf(kadr, "TAB");
    // The names the lookup fields show (subdivision, position) are for the eye: nobody looks
    // while the fill types, so they are not worked out again at each value it sets, only when
    // a record is read.
    std::vector<std::pair<TDataSet*, bool>> autoCalc;
    for (TDataSet* d : std::initializer_list<TDataSet*>{kadr, dm->IBnazn, dm->IBkids}) {
        autoCalc.emplace_back(d, d->GetAutoCalcFields());
        d->SetAutoCalcFields(false);
    }
    TScopeGuard restoreAutoCalc([&] {
        for (const auto& [d, on] : autoCalc)
            d->SetAutoCalcFields(on);
    });
    // A new card asks whether rows of a deleted employee were left under its number (an older
    // database may hold such rows): the numbers that have them are read here once, and only a
    // card under one of those asks again. The fill writes rows under its own new cards only,
    // and the program deletes an employee's rows with him, so no other number gains any.
    const QSet<QString> rowsLeft = dm->NumbersWithRowsLeft();
    dm->KnownRowsLeft = &rowsLeft;
    TScopeGuard forgetRowsLeft([dm] { dm->KnownRowsLeft = nullptr; });
    int done = 0;
    // The employees go in by batches, each committed as one transaction: the rules save each
    // record as it is posted, and a commit of its own for every one of them would be most of
    // the fill's time.
    std::optional<TDM::TBatch> batch(dm);
    for (const TGenEmployee& e : Employees) {
        if (done > 0 && done % BatchSize == 0) {
            batch.reset();
            batch.emplace(dm);
        }
        if (!numbers.contains(e.Tab)) {
            numbers.insert(e.Tab);
            kadr->Append();
            setText(kadr, "TAB", e.Tab);
            setText(kadr, "FAMILY", e.Family);
            setText(kadr, "NAME", e.Name);
            setText(kadr, "PATR", e.Patronymic);
            setText(kadr, "SEX", e.Sex);
            setDate(kadr, "BDATE", e.BirthDate);
            setText(kadr, "BPLACE", e.BirthPlace);
            setText(kadr, "TEL", e.Phone);
            setText(kadr, "ADRHOME", e.Address);
            setText(kadr, "PASP", e.Passport);
            setInt(kadr, "KODP_2", e.Subdivision);
            setInt(kadr, "KODG_2", e.Group);
            setText(kadr, "CPROF", e.Position);
            setText(kadr, "KAT", e.Category);
            setText(kadr, "EDUC", e.Education);
            setText(kadr, "STATFAM", e.FamilyStatus);
            setDate(kadr, "WWORK", e.HireDate);
            setDate(kadr, "WOWORK", e.HireDate);
            setDate(kadr, "WOWORK1", e.HireDate);
            setDate(kadr, "ENDEND", e.DismissalDate);
            setText(kadr, "WHYLEAVE", e.DismissalReason);
            setText(kadr, "WHYWHY", e.DismissalBasis);
            kadr->FieldByName(QStringLiteral("OKLAD"))->SetAsFloat(e.Salary);
            setText(kadr, "NAPR", e.Line);
            setInt(kadr, "PENS", e.Pensioner ? 1 : 0);
            setText(kadr, "PENSP", e.PensionKind);
            setText(kadr, "GRINV", e.DisabilityGroup);
            setText(kadr, "TERMINV", e.DisabilityTerm);
            setText(kadr, "WHYINV", e.DisabilityReason);
            setMilitary(kadr, e.Military);
            kadr->Post();
            ++n.Employees;
            // the card stands on the new employee: its appointments and children follow it
            for (const TGenAppointment& a : e.Appointments) {
                dm->IBnazn->Append();
                setDate(dm->IBnazn, "NAZ_DATE", a.Date);
                setInt(dm->IBnazn, "KODP_4", a.Subdivision);
                setText(dm->IBnazn, "CPROF_3", a.Position);
                setText(dm->IBnazn, "ROZ", a.Rank);
                setText(dm->IBnazn, "KAT", a.Category);
                dm->IBnazn->FieldByName(QStringLiteral("OKLAD"))->SetAsFloat(a.Salary);
                setText(dm->IBnazn, "NAK_N", a.OrderNo);
                setDate(dm->IBnazn, "NAK_D", a.OrderDate);
                dm->IBnazn->Post();
                ++n.Appointments;
            }
            for (const TGenChild& c : e.Children) {
                dm->IBkids->Append();
                setText(dm->IBkids, "KID_NAME", c.Name);
                setText(dm->IBkids, "KID_SEX", c.Sex);
                setDate(dm->IBkids, "KID_DAT", c.BirthDate);
                dm->IBkids->Post();
                ++n.Children;
            }
        }
        if (Progress) Progress(++done);
    }
    batch.reset();
    forgetRowsLeft.End();
    restoreAutoCalc.End();
    for (TDataSet* d : std::initializer_list<TDataSet*>{dm->IBkids, dm->IBnazn, kadr, dm->IBprof,
                                                        dm->IBgroup, dm->IBpodr})
        d->Close();
    dm->IBTrans->CommitRetaining();
    return n;
}
