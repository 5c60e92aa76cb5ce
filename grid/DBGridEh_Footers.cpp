// Footers and the grid's sum list: the sum items the footers keep in the sum list, the text of
// a footer cell, and the parameters the application may change before a cell is drawn.
#include "DBGridEhInternal.h"

#include <algorithm>

// ---- TDBGridEhSumList ---------------------------------------------------------------------------

TDBGridEhSumList::TDBGridEhSumList(TCustomDBGridEh* AGrid)
    : TDBSumListProducer(AGrid), grid(AGrid) {
    designTimeWork = true;
    active = false;
}

void TDBGridEhSumList::HookDataSetEvents() {
    if (grid->IsDesigning()) {
        // a designed grid computes its totals, but the dataset's events stay untouched
        if (dataSet) hooked = true;
        return;
    }
    TDBSumListProducer::HookDataSetEvents();
}

void TDBGridEhSumList::RestoreDataSetEvents() {
    if (grid->IsDesigning()) {
        hooked = false;
        return;
    }
    TDBSumListProducer::RestoreDataSetEvents();
}

// ---- the footers' sum items ---------------------------------------------------------------------

namespace {

bool needsSumItem(TFooterValueType Type) {
    return Type == fvtSum || Type == fvtAvg || Type == fvtCount;
}

TGroupOperation operationOf(TFooterValueType Type) {
    return Type == fvtSum ? goSum : Type == fvtAvg ? goAvg : goCount;
}

// The name a sum or average totals: the footer's own field, else the column's.
QString summedFieldName(TColumnFooterEh* Footer) {
    if (Footer->GetValueType() == fvtCount) return QString();
    return Footer->GetFieldName().isEmpty() ? Footer->GetColumn()->GetFieldName()
                                            : Footer->GetFieldName();
}

} // namespace

void TColumnFooterEh::freeSumItem() {
    TDBSum* item = sumItem;
    sumItem = nullptr;
    delete item;
}

void TColumnFooterEh::UpdateSumItem() {
    TCustomDBGridEh* g = column ? column->GetGrid() : nullptr;
    if (!g || !g->GetSumList()) return;
    if (!needsSumItem(valueType)) {
        freeSumItem();
        return;
    }
    TDBSumCollection* items = g->GetSumList()->GetSumCollection();
    if (sumItem) {
        // one change, one recalculation
        items->BeginUpdate();
        sumItem->SetGroupOperation(operationOf(valueType));
        sumItem->SetFieldName(summedFieldName(this));
        items->EndUpdate();
        return;
    }
    items->BeginUpdate();
    sumItem = items->Add();
    sumItem->SetGroupOperation(operationOf(valueType));
    sumItem->SetFieldName(summedFieldName(this));
    items->EndUpdate();
}

void TColumnEh::UpdateFooterSums() {
    footer->UpdateSumItem();
    for (int i = 0; i < footers->Count(); ++i)
        footers->GetItems(i)->UpdateSumItem();
}

// ---- the footer text ----------------------------------------------------------------------------

namespace {

// The item of the sum list that totals Operation over the field named Name (compared without
// regard to case, as the footer and the field may spell the name differently).
TDBSum* findSum(TDBSumCollection* Items, TGroupOperation Operation, const QString& Name) {
    for (int i = 0; i < Items->Count(); ++i) {
        TDBSum* s = Items->GetItems(i);
        if (s->GetGroupOperation() == Operation && AnsiSameText(s->GetFieldName(), Name)) return s;
    }
    return nullptr;
}

} // namespace

namespace {

// The decimal digits of |V|.
QString digitsOf(TDBSumValue V) {
    if (V < 0) V = -V;
    QString s;
    do {
        s.prepend(QChar(u'0' + int(V % 10)));
        V /= 10;
    } while (V > 0);
    return s;
}

// Groups of three digits from the right, joined by the thousands separator.
QString grouped(const QString& Digits) {
    QString s;
    for (qsizetype i = 0; i < Digits.size(); ++i) {
        if (i > 0 && (Digits.size() - i) % 3 == 0) s += DefaultThousandSeparator;
        s += Digits[i];
    }
    return s;
}

// A total too large for a double's 15 digits, written exactly: the integer digits (grouped for
// money) and Decimals digits after the decimal separator (rounded to them, ties to even), or, with
// Decimals -1, as many as it has up to four.
QString exactText(TDBSumValue Fixed, int Decimals, bool Money) {
    const bool negative = Fixed < 0;
    static constexpr int unit[] = {10000, 1000, 100, 10, 1};
    if (Decimals >= 0) Fixed = DivRoundEven(Fixed, unit[std::min(Decimals, 4)]);
    const int decimals = Decimals >= 0 ? std::min(Decimals, 4) : 4;
    QString digits = digitsOf(Fixed);
    if (digits.size() <= decimals) digits = QString(decimals + 1 - digits.size(), u'0') + digits;
    QString intPart = digits.left(digits.size() - decimals);
    QString fracPart = digits.right(decimals);
    if (Decimals < 0)
        while (fracPart.endsWith(u'0'))
            fracPart.chop(1);
    QString s = Money ? grouped(intPart) : intPart;
    if (!fracPart.isEmpty()) s += DefaultDecimalSeparator + fracPart;
    if (Money) s += u' ' + QString::fromUtf8(DefaultCurrencyString);
    return negative && Fixed != 0 ? u'-' + s : s;
}

// Totals from 10^15 on have more digits than a double carries.
bool pastDouble(TDBSumValue Fixed) {
    const TDBSumValue limit = TDBSumValue(1000000000000000000) * 10; // 10^15 x 10000
    return Fixed >= limit || Fixed <= -limit;
}

} // namespace

QString FooterTotalText(TField* Field, TDBSumValue Value, bool Overflow) {
    switch (Field->GetDataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        break;
    default:
        return QStringLiteral("0");
    }
    if (Overflow) return QString::fromUtf8(SFooterOverflowEh);
    QString format;
    if (auto* n = dynamic_cast<TNumericField*>(Field)) format = n->GetDisplayFormat();
    const double value = double(Value) / SumScaleEh;
    switch (Field->GetDataType()) {
    case ftFloat:
    case ftCurrency: {
        auto* f = dynamic_cast<TFloatField*>(Field);
        const bool currency = f && f->GetCurrency();
        if (pastDouble(Value))
            return exactText(Value, currency ? DefaultCurrencyDecimals : -1, currency);
        if (!format.isEmpty()) return FormatFloat(format, value);
        const int precision = f ? f->GetPrecision() : 15;
        return FloatToStrF(value, currency ? ffCurrency : ffGeneral, precision,
                           currency ? DefaultCurrencyDecimals : 0);
    }
    case ftBCD: {
        auto* f = dynamic_cast<TBCDField*>(Field);
        const bool currency = f && f->GetCurrency();
        if (pastDouble(Value))
            return exactText(Value, currency ? DefaultCurrencyDecimals : -1, currency);
        if (!format.isEmpty()) return FormatFloat(format, value);
        return FloatToStrF(value, currency ? ffCurrency : ffGeneral, 18,
                           currency ? DefaultCurrencyDecimals : 0);
    }
    default: // the integers: a whole number, exact at any size
        if (!format.isEmpty() && !pastDouble(Value)) return FormatFloat(format, value);
        return exactText(Value, 0, false);
    }
}

QString TCustomDBGridEh::GetFooterValue(int Row, TColumnEh* Column) {
    TColumnFooterEh* f = Column->FooterForRow(Row);
    TDataSet* ds = GetDataSource() ? GetDataSource()->GetDataSet() : nullptr;
    TDBSumCollection* items = sumList->GetSumCollection();
    // totals still to be counted show empty, not as a zero
    if (sumList->GetRecalcPending() && needsSumItem(f->GetValueType())) return QString();
    switch (f->GetValueType()) {
    case fvtSum:
    case fvtAvg: {
        if (!ds) return QStringLiteral("0");
        // a footer naming a field the dataset lacks has no total: no error while painting
        TField* field = ds->FindField(summedFieldName(f));
        if (!field) return QStringLiteral("0");
        TDBSum* s = findSum(items, operationOf(f->GetValueType()), field->GetFieldName());
        if (!s) return QStringLiteral("0");
        return FooterTotalText(field, s->GetSumValue(), s->GetOverflow());
    }
    case fvtCount: {
        TDBSum* s = findSum(items, goCount, QString());
        return s ? FloatToStr(s->AsDouble()) : QString();
    }
    case fvtFieldValue: {
        // a footer naming a field the dataset lacks shows nothing: no error while painting
        TField* field = ds && ds->GetActive() ? ds->FindField(f->GetFieldName()) : nullptr;
        return field ? field->GetDisplayText() : QString();
    }
    case fvtStaticText:
        return f->GetValue();
    case fvtNon:
        break;
    }
    return QString();
}

void TCustomDBGridEh::GetFooterParams(int DataCol, int Row, TColumnEh* Column, TFont* AFont,
                                      TColor& Background, TAlignment& Alignment,
                                      TGridDrawState State, QString& Text) {
    if (OnGetFooterParams)
        OnGetFooterParams(this, DataCol, Row, Column, AFont, Background, Alignment, State, Text);
}

void TCustomDBGridEh::GetCellParams(TColumnEh* Column, TFont* AFont, TColor& Background,
                                    TGridDrawState State) {
    if (OnGetCellParams) OnGetCellParams(this, Column, AFont, Background, State);
}
