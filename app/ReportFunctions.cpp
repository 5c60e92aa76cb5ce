#include "ReportFunctions.h"

#include "FR_Class.h"
#include "FR_DBSet.h"
#include "IBCustomDataSet.h"
#include "SysUtils.h"

#include <cmath>

namespace {

class TKadrionFunctionLibrary : public TfrFunctionLibrary {
    KADRION_CLASS(TKadrionFunctionLibrary)
    TKadrionFunctionLibrary() {
        List.Add(QStringLiteral("COUNTED"));
        List.Add(QStringLiteral("MONEY"));
        List.Add(QStringLiteral("LASTROW"));
    }
    void DoFunction(int FNo, const Variant& p1, const Variant& p2, const Variant&,
                    Variant& val) override {
        TfrParser& parser = frGlobals().frParser;
        const auto calc = [&parser](const Variant& p) {
            const QString s = VarToStr(p);
            return s.trimmed().isEmpty() ? Variant(QString()) : parser.Calc(s);
        };
        if (FNo == 0)
            val = Variant(CountedValue(calc(p1), VarToStr(calc(p2))));
        else if (FNo == 1)
            val = Variant(MoneyValue(calc(p1)));
        else
            val = Variant(onLastRecord());
    }
    // Each works its value out and nothing more (LASTROW may fetch the rows to their end,
    // which moves no cursor and changes no field).
    bool ChangesNothing(const QString& FName) const override { return IndexOf(FName) >= 0; }
    // Whether the band being built stands on the last record of its dataset. A statement's
    // rows are fetched to the end first (the cursor stays), so that their number is known.
    static bool onLastRecord() {
        TfrGlobals& g = frGlobals();
        auto* source =
            dynamic_cast<TfrDBDataSet*>(g.CurrentBandDataset ? g.CurrentBandDataset() : nullptr);
        TDataSet* ds = source ? source->FieldsDataSet() : nullptr;
        if (!ds || !ds->GetActive() || ds->IsEmpty()) return false;
        if (auto* sql = dynamic_cast<TIBCustomDataSet*>(ds)) sql->FetchAll();
        return ds->RecNo() == ds->RecordCount();
    }
};

// The value as a number, when it is one: a number, or a text that reads as one.
bool asNumber(const Variant& Value, double& Out) {
    if (VarIsClear(Value)) return false;
    if (VarIsStr(Value)) {
        QString s = Value.AsString().trimmed();
        if (s.isEmpty()) return false;
        s.replace(u' ', QString());
        s.replace(u',', u'.');
        bool ok = false;
        Out = s.toDouble(&ok);
        return ok && std::isfinite(Out);
    }
    try {
        Out = Value.AsDouble();
        return std::isfinite(Out);
    } catch (const Exception&) {
        return false;
    }
}

} // namespace

int CountedForm(long long N) {
    const long long n = N < 0 ? -N : N;
    const long long hundred = n % 100, ten = n % 10;
    if (hundred >= 11 && hundred <= 14) return 2;
    if (ten == 1) return 0;
    if (ten >= 2 && ten <= 4) return 1;
    return 2;
}

QString CountedText(long long N, const QString& Forms) {
    const QStringList forms = Forms.split(u',');
    const QString word = forms.value(CountedForm(N), forms.value(forms.size() - 1)).trimmed();
    return word.isEmpty() ? QString::number(N) : QString::number(N) + u' ' + word;
}

QString MoneyText(double Sum) {
    // the separators are the process-wide ones: a blank between thousands, a decimal comma
    return FormatFloat(QStringLiteral("#,##0.00"), Sum);
}

QString CountedValue(const Variant& Value, const QString& Forms) {
    double n = 0;
    if (asNumber(Value, n) && n == std::trunc(n) && std::fabs(n) < 1e15)
        return CountedText((long long)n, Forms);
    // a text that is no whole number ("п'ять", "1,5") takes the form for many
    const QString text = VarIsClear(Value) ? QString() : VarToStr(Value).trimmed();
    if (text.isEmpty()) return QString();
    return text + u' ' + Forms.split(u',').value(2).trimmed();
}

QString MoneyValue(const Variant& Value) {
    double n = 0;
    if (!asNumber(Value, n)) return VarIsClear(Value) ? QString() : VarToStr(Value);
    return MoneyText(n);
}

void RegisterReportFunctions() {
    frRegisterFunctionLibrary<TKadrionFunctionLibrary>();
}
