/*
 * Turns parameter texts into typed query parameters and runs the report's SQL query object on top
 * of a query dataset. A fixed type table maps stored indexes to field types for the template's
 * parameter block. frSetParamText parses a text according to the parameter's type and throws
 * EConvertError when the text does not fit. TfrIBQuery keeps an Expressions map from parameter
 * name to expression; the dataset's BeforeOpen hook calls FillParams and, while the engine runs,
 * makes the query the active view, and AfterOpen puts the previous view back. LoadFromStream and
 * SaveToStream use the same field order, and both end with the parameter block.
 */
#include "FR_IBQuery.h"

#include "Dates.h"
#include "FR_DBUtils.h"
#include "Forms.h"
#include "IBQuery.h"
#include "ScopeGuard.h"

#include <QRegularExpression>
#include <cmath>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// A type's position in this table is its stored index in templates, so reordering the table
// changes the meaning of saved parameter blocks.
constexpr TFieldType paramTypes[] = {ftBCD,   ftBoolean,  ftCurrency, ftDate, ftDateTime, ftInteger,
                                     ftFloat, ftSmallint, ftString,   ftTime, ftWord};
constexpr int paramTypeCount = int(std::size(paramTypes));

// This never returns, so callers may leave their output variable unset on the failing path; the
// message carries the text, the kind of value expected and the parameter's name.
[[noreturn]] void notA(const QString& What, const QString& Text, TParam* Param) {
    throw EConvertError(u"\"%1\" не є %2 (параметр %3)"_s.arg(Text, What, Param->GetName()));
}

// Day.month.year (also with / or -); a year of one or two digits falls in 1950..2049.
bool parseDate(const QString& Text, TDateTime& Date) {
    static const QRegularExpression re(u"^(\\d{1,2})[./-](\\d{1,2})[./-](\\d{1,4})$"_s);
    const auto m = re.match(Text);
    if (!m.hasMatch()) return false;
    int year = m.captured(3).toInt();
    // Only a year of one or two characters is shifted: "3.2.49" becomes 2049 and "3.2.50" becomes
    // 1950, while "0049" keeps year 49.
    if (m.captured(3).size() <= 2) year += year < 50 ? 2000 : 1900;
    // TryEncodeDate rejects impossible days, so "31.02.2020" matches the pattern but still fails.
    return TryEncodeDate(year, m.captured(2).toInt(), m.captured(1).toInt(), Date);
}

// Hours:minutes[:seconds].
bool parseTime(const QString& Text, TDateTime& Time) {
    static const QRegularExpression re(u"^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?$"_s);
    const auto m = re.match(Text);
    if (!m.hasMatch()) return false;
    const int h = m.captured(1).toInt(), mi = m.captured(2).toInt(),
              s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    if (h > 23 || mi > 59 || s > 59) return false;
    // The time becomes a fraction of a day: 08:30 gives 30600 / 86400 ≈ 0.3542, which is added to
    // a date for ftDateTime.
    Time = (h * 3600 + mi * 60 + s) / 86400.0;
    return true;
}

// Blanks and no-break spaces act as group separators and a comma becomes the decimal point, so "1
// 234,5" gives 1234.5 but "1,234.5" gives "1.234.5" and fails; isfinite also rejects inf and nan.
bool parseNumber(QString Text, double& Value) {
    Text.remove(u' ');
    Text.remove(QChar(0xA0));
    Text.replace(u',', u'.');
    bool ok = false;
    Value = Text.toDouble(&ok);
    return ok && std::isfinite(Value);
}

// The text a parameter with an expression takes outside a report run.
QString defaultText(TFieldType Type) {
    // Each default parses under its own type in frSetParamText, so filling parameters outside a
    // run does not throw; "01.01.00" gives 1 January 2000.
    switch (Type) {
    case ftDate:
    case ftDateTime:
        return u"01.01.00"_s;
    case ftTime:
        return u"00:00"_s;
    default:
        return u"0"_s;
    }
}

} // namespace

TFieldType frParamTypeFromIndex(int Index) {
    // A negative index or one above 10 gives ftUnknown, and LoadFromStream then leaves the
    // parameter's type unchanged.
    return Index >= 0 && Index < paramTypeCount ? paramTypes[Index] : ftUnknown;
}

int frParamTypeIndex(TFieldType Type) {
    for (int i = 0; i < paramTypeCount; ++i)
        if (paramTypes[i] == Type) return i;
    // A type outside the table gives 11, which frParamTypeFromIndex maps back to ftUnknown, so
    // such a type is not restored on load.
    return paramTypeCount;
}

void frSetParamText(TParam* Param, const QString& Value) {
    const QString text = Value.trimmed();
    const TFieldType type = Param->GetDataType();
    // For a non-string type, empty or blank text gives a null value that is still marked Bound;
    // string and unknown types fall through to the default branch.
    if (text.isEmpty() && type != ftString && type != ftUnknown) {
        Param->Clear();
        Param->Bound = true;
        return;
    }
    switch (type) {
    case ftDate: {
        TDateTime d;
        // A date with a time of day keeps only the day.
        if (!parseDate(text.section(u' ', 0, 0), d)) notA(u"датою"_s, text, Param);
        Param->SetAsDate(d);
        break;
    }
    case ftDateTime: {
        TDateTime d, t = 0;
        // Everything after the first blank counts as the time, and it is optional: "15.07.2005
        // 08:30" gives the date plus about 0.3542.
        const QString time = text.section(u' ', 1).trimmed();
        if (!parseDate(text.section(u' ', 0, 0), d) || (!time.isEmpty() && !parseTime(time, t)))
            notA(u"датою"_s, text, Param);
        Param->SetAsDateTime(d + t);
        break;
    }
    case ftTime: {
        TDateTime t;
        if (!parseTime(text, t)) notA(u"часом"_s, text, Param);
        Param->SetAsTime(t);
        break;
    }
    case ftInteger:
    case ftSmallint:
    case ftWord: {
        // the server's column types: 32 and 16 bits signed, 16 bits unsigned
        const double lo = type == ftInteger ? -2147483648.0 : type == ftSmallint ? -32768.0 : 0;
        const double hi = type == ftInteger ? 2147483647.0 : type == ftSmallint ? 32767.0 : 65535.0;
        double d;
        // The trunc test rejects fractions such as "4,5"; because the range check comes before
        // int(d), the conversion is only reached with values that fit.
        if (!parseNumber(text, d) || d != std::trunc(d)) notA(u"цілим числом"_s, text, Param);
        if (d < lo || d > hi)
            notA(u"цілим числом від %1 до %2"_s.arg(int64_t(lo)).arg(int64_t(hi)), text, Param);
        if (type == ftInteger)
            Param->SetAsInteger(int(d));
        else if (type == ftSmallint)
            Param->SetAsSmallInt(int(d));
        else
            Param->SetAsWord(int(d));
        break;
    }
    case ftFloat:
    case ftCurrency:
    case ftBCD: {
        double d;
        // Floating, currency and BCD values get no range check beyond finiteness.
        if (!parseNumber(text, d)) notA(u"числом"_s, text, Param);
        if (type == ftFloat)
            Param->SetAsFloat(d);
        else if (type == ftCurrency)
            Param->SetAsCurrency(d);
        else
            Param->SetAsBCD(d);
        break;
    }
    case ftBoolean: {
        // The comparison is on lower-cased text, so "True" matches; "-1" also counts as true.
        const QString t = text.toLower();
        if (t == "true"_L1 || t == "1"_L1 || t == "-1"_L1 || t == u"так"_s)
            Param->SetAsBoolean(true);
        else if (t == "false"_L1 || t == "0"_L1 || t == u"ні"_s)
            Param->SetAsBoolean(false);
        else
            notA(u"логічним значенням"_s, text, Param);
        break;
    }
    default:
        // This branch stores the untrimmed Value, not text, so a string parameter keeps its
        // blanks; any type outside the cases above, such as a blob, also ends up here.
        Param->SetAsString(Value);
        break;
    }
}

// ---- TfrIBQuery -------------------------------------------------------------------------

TfrIBQuery::TfrIBQuery() {
    BaseName = u"Query"_s;
    auto* q = new TIBQuery(frDialogForm());
    // FillParams runs before the open so that every expression parameter has its value; only when
    // the engine is started does the query become ActiveView, with the previous view saved.
    q->BeforeOpen = [this](TDataSet*) {
        FillParams();
        if (frEngineStarted()) viewBeforeOpen = std::exchange(frGlobals().ActiveView, this);
    };
    q->AfterOpen = [this](TDataSet*) {
        // The view is put back only if ActiveView is still this query.
        if (frEngineStarted() && frGlobals().ActiveView == this)
            frGlobals().ActiveView = viewBeforeOpen;
        viewBeforeOpen = nullptr;
    };
    SetDataSetObject(q);
}

// The query is not deleted here, and its hooks capture this, so they are cleared.
TfrIBQuery::~TfrIBQuery() {
    if (TIBQuery* q = GetQuery()) {
        q->BeforeOpen = nullptr;
        q->AfterOpen = nullptr;
    }
}

TIBQuery* TfrIBQuery::GetQuery() const {
    // This assumes FDataSet is the TIBQuery set in the constructor; callers check for null.
    return static_cast<TIBQuery*>(FDataSet);
}

QString TfrIBQuery::GetSQL() const {
    return GetQuery() ? GetQuery()->GetSQL()->GetText() : QString();
}

void TfrIBQuery::SetSQL(const QString& Text) {
    if (TIBQuery* q = GetQuery()) q->GetSQL()->SetText(Text);
}

QString TfrIBQuery::GetParamExpression(const QString& ParamName) const {
    return VarToStr(Expressions.GetVariable(ParamName));
}

bool TfrIBQuery::IsExpressionParam(const QString& ParamName) const {
    return Expressions.IndexOf(ParamName) >= 0;
}

void TfrIBQuery::SetParamExpression(const QString& ParamName, const QString& Expression) {
    // The current value is cleared only when the parameter had no expression yet; the expression
    // is stored even when no such parameter exists.
    if (TIBQuery* q = GetQuery())
        if (TParam* p = q->GetParams()->FindParam(ParamName); p && !IsExpressionParam(ParamName))
            p->Clear();
    Expressions.SetVariable(ParamName, Variant(Expression));
}

void TfrIBQuery::ClearParamExpression(const QString& ParamName) {
    const int i = Expressions.IndexOf(ParamName);
    // Clearing a name that has no expression does nothing.
    if (i >= 0) Expressions.Delete(i);
}

void TfrIBQuery::SetParamType(const QString& ParamName, TFieldType Type) {
    if (TIBQuery* q = GetQuery())
        if (TParam* p = q->GetParams()->FindParam(ParamName)) p->SetDataType(Type);
}

void TfrIBQuery::FillParams() {
    TIBQuery* q = GetQuery();
    if (!q) return;
    TfrGlobals& g = frGlobals();
    TfrView* savedView = g.ActiveView;
    TfrPage* savedPage = g.ActivePage;
    TfrBand* savedBand = g.ActiveBand;
    // The expressions are evaluated with this query's page and with no current view or band; the
    // saved values are put back after the loop.
    g.ActiveView = nullptr;
    g.ActiveBand = nullptr;
    g.ActivePage = ParentPage;
    TParams* params = q->GetParams();
    for (int i = 0; i < params->Count(); ++i) {
        TParam* p = params->GetItems(i);
        const int k = Expressions.IndexOf(p->GetName());
        if (k < 0) continue;
        const QString expression = VarToStr(Expressions.GetValue(k));
        try {
            // Outside a run a date parameter gets "01.01.00", whatever its expression says.
            const QString text = g.ReportRunning ? VarToStr(g.frParser.Calc(expression))
                                                 : defaultText(p->GetDataType());
            frSetParamText(p, text);
        } catch (...) {
            Memo.Clear();
            Memo.Add(expression);
            g.ActivePage = savedPage;
            g.ActiveBand = savedBand;
            g.ActiveView = this;
            throw;
        }
    }
    g.ActiveView = savedView;
    g.ActivePage = savedPage;
    g.ActiveBand = savedBand;
}

void TfrIBQuery::PrepareObject() {
    TIBQuery* q = GetQuery();
    // Only an open query with expressions is reopened; the reopen goes through BeforeOpen, so
    // FillParams fills the parameters with run-time values.
    if (!q || !q->GetActive() || Expressions.Count() == 0) return;
    q->Close();
    q->Open();
}

void TfrIBQuery::DefineProperties() {
    TfrIBDataset::DefineProperties();
    TStringList datasets;
    frGetComponents<TDataSet>(frDialogForm(), &datasets, FDataSet);
    AddProperty(u"DataSource"_s, frdtEnum, {frEnumText(&datasets)});
    AddProperty(u"Params"_s, frdtHasEditor);
    AddProperty(u"SQL"_s, frdtHasEditor);
    AddProperty(u"SQL.Count"_s, 0);
}

void TfrIBQuery::SetPropValue(const QString& Index, const Variant& Value) {
    // The base class sees every property first; this method only adds SQL and DataSource.
    TfrIBDataset::SetPropValue(Index, Value);
    TIBQuery* q = GetQuery();
    if (!q) return;
    const QString n = AnsiUpperCase(Index);
    if (n == "SQL"_L1) {
        SetSQL(VarToStr(Value));
    } else if (n == "DATASOURCE"_L1) {
        auto* ds = dynamic_cast<TDataSet*>(frFindAnyComponent(frDialogForm(), VarToStr(Value)));
        // An unknown name, or this query's own dataset, gives a null data source, which detaches
        // the query.
        q->SetDataSource(ds && ds != q ? frGetDataSource(frDialogForm(), ds) : nullptr);
    }
}

Variant TfrIBQuery::GetPropValue(const QString& Index) {
    Variant v = TfrIBDataset::GetPropValue(Index);
    TIBQuery* q = GetQuery();
    // A non-null answer from the base class wins; Null means the property is unknown to both.
    if (!v.IsNull() || !q) return v;
    const QString n = AnsiUpperCase(Index);
    if (n == "SQL"_L1) return Variant(GetSQL());
    if (n == "SQL.COUNT"_L1) return Variant(q->GetSQL()->Count());
    if (n == "DATASOURCE"_L1) return Variant(frGetDataSetName(frDialogForm(), q->GetDataSource()));
    return Null();
}

Variant TfrIBQuery::DoMethod(const QString& MethodName, const Variant& Par1, const Variant& Par2,
                             const Variant& Par3) {
    Variant r = TfrIBDataset::DoMethod(MethodName, Par1, Par2, Par3);
    TIBQuery* q = GetQuery();
    if (!r.IsNull() || !q) return r;
    const QString m = AnsiUpperCase(MethodName);
    if (m == "EXECSQL"_L1) {
        FillParams();
        // a statement the server refuses is reported against this query
        TScopeGuard named([this] { frGlobals().ActiveView = this; });
        q->ExecSQL();
        named.Dismiss();
    } else {
        // Any other method name goes to the string-list handler for SQL, for example adding a
        // line.
        frDoStringListMethod(u"SQL"_s, q->GetSQL(), m, Par1, Par2, Par3, r);
    }
    return r;
}

void TfrIBQuery::LoadFromStream(TStream* Stream) {
    TfrIBDataset::LoadFromStream(Stream);
    // The read order must match SaveToStream: database, filter, data source, SQL, active flag,
    // fields, then parameters.
    const QString database = frReadString(Stream);
    const QString filter = frReadString(Stream);
    const QString dataSource = frReadString(Stream);
    TStringList sql;
    frReadMemo(Stream, &sql);
    const bool active = frReadBoolean(Stream);
    // These values are kept in Params for AfterLoad and restoreActive.
    Params.SetVariable(u"DataBase"_s, Variant(database));
    Params.SetVariable(u"DataSource"_s, Variant(dataSource));
    Params.SetVariable(u"Active"_s, Variant(active));
    TIBQuery* q = GetQuery();
    if (q) {
        q->Close();
        SetPropValue(u"DataBase"_s, Variant(database));
        SetPropValue(u"Filter"_s, Variant(filter));
        SetPropValue(u"DataSource"_s, Variant(dataSource));
        // The query is closed before its SQL changes; the parameters that the new SQL creates are
        // then matched to the stored entries by position.
        q->GetSQL()->Assign(&sql);
    }
    LoadFields(Stream);

    // The parameters block: entries beyond the SQL's parameters are read and dropped, and a
    // type index outside the table leaves the parameter's type alone.
    Expressions.Clear();
    const int count = frReadWord(Stream);
    TParams* params = q ? q->GetParams() : nullptr;
    // Reading stops once ReadPastEnd is set. Each entry (type word, flag word, expression) is read
    // whole even when it is then dropped, so the stream stays aligned; only a flag of exactly 1
    // sets an expression.
    for (int i = 0; i < count && !frGlobals().ReadPastEnd; ++i) {
        const int typeIndex = frReadWord(Stream);
        const bool flagged = frReadWord(Stream) == 1;
        const QString expression = frReadString(Stream);
        if (!params || i >= params->Count()) continue;
        TParam* p = params->GetItems(i);
        if (const TFieldType t = frParamTypeFromIndex(typeIndex); t != ftUnknown) p->SetDataType(t);
        if (flagged)
            SetParamExpression(p->GetName(), expression);
        else
            ClearParamExpression(p->GetName());
    }
    // Reactivation comes last, after the parameter types and expressions are in place.
    restoreActive();
}

void TfrIBQuery::SaveToStream(TStream* Stream) {
    TfrIBDataset::SaveToStream(Stream);
    TIBQuery* q = GetQuery();
    TStringList none;
    frWriteString(Stream, VarToStr(GetPropValue(u"DataBase"_s)));
    frWriteString(Stream, q ? q->GetFilter() : QString());
    frWriteString(Stream, VarToStr(GetPropValue(u"DataSource"_s)));
    // Without a query an empty memo is written, so the layout stays the same.
    frWriteMemo(Stream, q ? q->GetSQL() : static_cast<TStrings*>(&none));
    frWriteBoolean(Stream, q && q->GetActive());
    SaveFields(Stream);
    TParams* params = q ? q->GetParams() : nullptr;
    const int count = params ? params->Count() : 0;
    // The count is written as 16 bits; each parameter is written by position as its type index, a
    // flag of 0 or 1, and its expression or an empty string.
    frWriteWord(Stream, uint16_t(count));
    for (int i = 0; i < count; ++i) {
        TParam* p = params->GetItems(i);
        const bool flagged = IsExpressionParam(p->GetName());
        frWriteWord(Stream, uint16_t(frParamTypeIndex(p->GetDataType())));
        frWriteWord(Stream, flagged ? 1 : 0);
        frWriteString(Stream, flagged ? GetParamExpression(p->GetName()) : QString());
    }
}

void TfrIBQuery::AfterLoad() {
    // The data source is set again from the name saved in Params once loading is done, so a
    // dataset read later in the template can be found.
    SetPropValue(u"DataSource"_s, Params.GetVariable(u"DataSource"_s));
    TfrIBDataset::AfterLoad();
}
