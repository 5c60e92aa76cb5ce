/*
 * Builds report templates in code. The constructor empties the report and gives it one A4 page
 * with fixed margins. Band stacks bands down the page, tracking where the current band starts
 * (bandTop) and where the next one will go (nextTop). Text, Cell and Line turn millimetre
 * positions relative to the current band into page units, and Child and Signature chain child
 * bands under it. Clause, Marked and Stop write engine expressions, and a name-to-builder registry
 * lets BuildTemplate run a builder and then add page numbers.
 */
#include "TemplateKit.h"

#include <map>

namespace {

// Width subtracts both side margins (30 mm in all), and Height subtracts the top and bottom
// margins (20 mm).
constexpr double LeftMargin = 20, OtherMargin = 10; // mm

// A function-local static, so builders registered from other files' static initialisers find the
// map already constructed, whatever order those files initialise in.
std::map<QString, TTemplateBuild>& registry() {
    static std::map<QString, TTemplateBuild> r;
    return r;
}

} // namespace

// Rounds to the nearest unit, at 25.4 mm to the inch.
int TemplateUnits(double Mm) {
    return int(std::lround(Mm * frUnitsPerInch / 25.4));
}

TTemplate::TTemplate(TfrReport* AReport) : Report(AReport) {
    Report->Clear();
    Report->Pages.Add();
    Page = Report->Pages.GetPages(0);
    Page->ChangePaper(9, 0, 0, poPortrait, -1);
    Page->pgMargins[0] = TemplateUnits(LeftMargin);
    Page->pgMargins[1] = TemplateUnits(OtherMargin);
    Page->pgMargins[2] = TemplateUnits(OtherMargin);
    Page->pgMargins[3] = TemplateUnits(OtherMargin);
}

void TTemplate::Landscape() {
    Page->ChangePaper(9, 0, 0, poLandscape, -1);
}

double TTemplate::Width() const {
    return Page->pgWidth / 10.0 - LeftMargin - OtherMargin;
}

double TTemplate::Height() const {
    return Page->pgHeight / 10.0 - 2 * OtherMargin;
}

QString TTemplate::nextName(const char* Base) {
    const QString base = QString::fromLatin1(Base);
    // Each base counts on its own from 1: the first band is Band1 and the first text Text1, then
    // Band2, Text2.
    return base + QString::number(++counters[base]);
}

// X gets the left margin added and Y the current band's top, so view bounds are page positions,
// not positions inside the band.
void TTemplate::place(TfrView* V, double X, double Y, double W, double H) const {
    // both edges rounded, so that views placed side by side share their edge
    const int left = TemplateUnits(LeftMargin + X), top = TemplateUnits(bandTop + Y);
    V->SetBounds(left, top, TemplateUnits(LeftMargin + X + W) - left,
                 TemplateUnits(bandTop + Y + H) - top);
}

TfrBandView* TTemplate::Band(int Type, double HeightMm, const QString& DataSet) {
    auto* b = static_cast<TfrBandView*>(frCreateObject(gtBand, QString()));
    b->Name = nextName("Band");
    b->SetBandType(Type);
    // The first band starts at nextTop's initial 10 mm (the top margin); a 6 mm band there puts
    // the next one at 18 mm.
    b->SetBounds(0, TemplateUnits(nextTop), 0, TemplateUnits(HeightMm));
    // Cleared so that stretching and other band options come only from what callers OR in
    // afterwards.
    b->Flags = 0;
    if (!DataSet.isEmpty()) b->SetDataSet(DataSet);
    Page->Objects.Add(b);
    band = b;
    bandTop = nextTop;
    // a gap between bands, as a designer leaves it, so that no view sits on two
    nextTop += HeightMm + 2;
    return b;
}

TfrMemoView* TTemplate::Text(double X, double Y, double W, double H, const QString& Text,
                             const TStyle& Style) {
    auto* m = static_cast<TfrMemoView*>(frCreateObject(gtMemo, QString()));
    m->Name = nextName("Text");
    place(m, X, Y, W, H);
    m->Memo.SetText(Text);
    m->Font.Name = Style.Font;
    m->Font.Size = int(std::lround(Style.Size));
    m->Font.Style = Style.FontStyle;
    m->Font.Charset = 204;
    m->Alignment = Style.Align;
    m->FrameTyp = Style.Frame;
    // This assignment replaces any earlier flags, so callers add flags only after Text returns, as
    // TableRow does with flHideZeros.
    m->Flags = (Style.Stretch ? flStretched : 0) | (Style.Wrap ? flWordWrap : 0);
    if (Style.Format >= 0) m->Format = Style.Format;
    Page->Objects.Add(m);
    return m;
}

TfrBandView* TTemplate::Child(double HeightMm) {
    // Taken before Band runs, because Band makes the new child the current band.
    TfrBandView* above = band;
    TfrBandView* b = Band(btChild, HeightMm);
    b->Flags |= flStretched;
    above->ChildBand = b->Name;
    return b;
}

TfrMemoView* TTemplate::TextBand(int Type, double X, double W, double H, const QString& Text,
                                 const TStyle& Style) {
    // The band is 1 mm taller than its text.
    Band(Type, H + 1)->Flags |= flStretched;
    return this->Text(X, 0, W, H, Text, TStyle(Style).Stretched());
}

TfrMemoView* TTemplate::Cell(double X, double Y, double W, double H, const QString& Text,
                             TStyle Style) {
    return this->Text(X, Y, W, H, Text, Style);
}

TfrView* TTemplate::Line(double X, double Y, double W) {
    TfrView* l = frCreateObject(gtLine, QString());
    l->Name = nextName("Line");
    place(l, X, Y, W, 0);
    Page->Objects.Add(l);
    return l;
}

TfrBandView* TTemplate::Signature(double Y, const QString& PositionExpr, const QString& NameExpr) {
    // the current band is the last one made, so nothing lies below it yet
    TfrBandView* above = band;
    // Cutting the band to Y and moving nextTop up puts the signature right under Y. For example,
    // Heading's 250 mm child at 18 mm, cut at Y 40, puts the signature band at 60 mm.
    above->SetBounds(above->Left, above->Top, above->Width, TemplateUnits(Y));
    // the gap between bands that Band leaves, so that no view sits on both
    nextTop = bandTop + Y + 2;
    TfrBandView* b = Band(btChild, 6);
    b->Flags |= flStretched;
    above->ChildBand = b->Name;
    const double w = Width();
    // All three stretch to the band's height and keep to its foot: the texts' last lines and
    // the rule stand on one level however many lines either text takes.
    TStyle text = TStyle().Pt(11).Stretched();
    text.Align |= frtaDown;
    Text(0, 0, w * 0.45, 6, PositionExpr, text)->Flags |= flHideZeros;
    TStyle rule = TStyle().Stretched();
    rule.Frame = frftBottom;
    Text(w * 0.48, 0, w * 0.2, 5.5, QString(), rule);
    Text(w * 0.7, 0, w * 0.3, 6, NameExpr, TStyle(text).Right())->Flags |= flHideZeros;
    return b;
}

void TTemplate::PageNumbers() {
    // on a document of one page they print nothing and take no room
    Band(btPageFooter, 7)->Flags |= flBandOnFirstPage | flBandOnLastPage | flBandOnlyIfSeveralPages;
    Text(0, 2, Width(), 5,
         QStringLiteral("[IF(TOTALPAGES > 1, 'Сторінка ' + STR(PAGE#) + ' з ' + STR(TOTALPAGES), "
                        "'')]"),
         TStyle().Pt(9).Right());
    Report->TwoPass = 1;
}

QString TTemplate::Arr(int Number) {
    return QStringLiteral("[MyArr_Arr_%1]").arg(Number);
}

namespace {

QString quoted(QString Text) {
    // Doubles each single quote inside the engine literal, so п'ять becomes 'п''ять'.
    return u'\'' + Text.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// An expression of the text Stop, or of nothing when the value (an expression) already ends
// with it as typed.
QString stopUnlessTyped(const QString& Value, const QString& Stop) {
    const QString v = QStringLiteral("TRIM(%1)").arg(Value);
    // Compares the last Stop.size() characters of the trimmed value with Stop. For "автобусом."
    // (10 characters) and ".", that is COPY(v, 10, 1), which equals "." and so yields ''.
    return QStringLiteral("IF(COPY(%1, LENGTH(%1) - %2, %3) = %4, '', %4)")
        .arg(v)
        .arg(Stop.size() - 1)
        .arg(Stop.size())
        .arg(quoted(Stop));
}

} // namespace

QString Clause(const QString& Value, const QString& Before, const QString& After) {
    QString text = Value;
    if (!Before.isEmpty()) text = quoted(Before) + QStringLiteral(" + ") + text;
    if (!After.isEmpty()) text += QStringLiteral(" + ") + stopUnlessTyped(Value, After);
    // Value is tested and printed, but After is checked against Value alone. Clause("X", " № ")
    // gives [IF(LENGTH(X) > 0, ' № ' + X, '')].
    return QStringLiteral("[IF(LENGTH(%1) > 0, %2, '')]").arg(Value, text);
}

QString Marked(const QString& Value, const QString& Mark) {
    const QString v = QStringLiteral("TRIM(%1)").arg(Value);
    // %1 is the lowercased mark, %2 the trimmed value and %3 the mark plus a space. With the mark
    // "м.", "М. Київ" stays as typed and "Київ" becomes 'м. ' + value.
    return QStringLiteral("IF(LENGTH(%2) = 0, '', IF(POS(%1, LOWERCASE(%2)) = 1, %2, %3 + %2))")
        .arg(quoted(Mark.toLower()), v, quoted(Mark + u' '));
}

QString Stop(const QString& Value, const QString& Text) {
    return stopUnlessTyped(Value, Text);
}

QString DateText(const QString& Value) {
    return QStringLiteral("FORMATDATETIME('dd.mm.yyyy', %1)").arg(Value);
}

bool RegisterTemplate(const char* Name, TTemplateBuild Build) {
    // A second registration under the same name replaces the first; the bool only gives the
    // macro's static a value.
    registry()[QString::fromLatin1(Name)] = Build;
    return true;
}

TTemplateBuild FindTemplate(const QString& Name) {
    auto it = registry().find(Name);
    return it == registry().end() ? nullptr : it->second;
}

QStringList TemplateNames() {
    QStringList out;
    // The names come out in the map's key order.
    for (const auto& [name, build] : registry())
        out.append(name);
    return out;
}

bool BuildTemplate(const QString& Name, TfrReport* Report) {
    TTemplateBuild build = FindTemplate(Name);
    if (!build) return false;
    // The constructor clears the report first, and PageNumbers runs after the builder, so the
    // footer band comes after all of the builder's bands.
    TTemplate t(Report);
    build(t);
    t.PageNumbers();
    return true;
}
