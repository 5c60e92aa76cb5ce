// Parameter values for the benchmarks' inserts of generated rows: an empty text, a zero date
// and (when asked) a zero number go in as Null, as the application stores them.
#pragma once

#include "EmployeeGen.h"
#include "IBSQL.h"

#include <vector>

inline TIBParamValue val(const Variant& V) {
    TIBParamValue p;
    p.IsNull = VarIsClear(V);
    p.Value = V;
    return p;
}
inline TIBParamValue text(const QString& S) {
    return S.isEmpty() ? TIBParamValue() : val(Variant(S));
}
inline TIBParamValue date(TDateTime D) {
    return D == 0 ? TIBParamValue() : val(Variant::FromDate(D));
}
inline TIBParamValue number(int N, bool NullWhenZero = false) {
    return NullWhenZero && N == 0 ? TIBParamValue() : val(Variant(N));
}

// The employee's own facts in the card's column order, TAB to PASP: the start of every
// benchmark's insert of a generated employee into KADR.
inline std::vector<TIBParamValue> personParams(const TGenEmployee& E) {
    return {text(E.Tab),     text(E.Family),    text(E.Name),       text(E.Patronymic),
            text(E.Sex),     date(E.BirthDate), text(E.BirthPlace), text(E.Phone),
            text(E.Address), text(E.Passport)};
}

// Then the post as the card keeps it, KODP_2 to OKLAD, from the employee's own fields.
inline void appendPostParams(std::vector<TIBParamValue>& P, const TGenEmployee& E) {
    P.insert(P.end(), {number(E.Subdivision), number(E.Group, true), text(E.Position),
                       text(E.Category), text(E.Education), text(E.FamilyStatus), date(E.HireDate),
                       date(E.DismissalDate), text(E.DismissalReason), val(Variant(E.Salary))});
}
