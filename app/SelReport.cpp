#include "SelReport.h"

#include "DB.h"
#include "FR_DSet.h"
#include "Graphics.h"
#include "ReportFunctions.h"

#include <algorithm>
#include <numeric>

namespace {

const char16_t ShortFullName[] = u"Прізвище, ім'я та по батькові (скорочене)";
const char16_t RankGroup[] = u"Категорія, розряд, клас";

TfrView* addView(TfrPage* Page, int Type, int L, int T, int W, int H) {
    TfrView* v = frCreateObject(uint8_t(Type), QString());
    v->SetBounds(L, T, W, H);
    Page->Objects.Add(v);
    return v;
}

TfrMemoView* addMemo(TfrPage* Page, const QString& Text, int L, int T, int W, int H, int Size) {
    auto* m = static_cast<TfrMemoView*>(addView(Page, gtMemo, L, T, W, H));
    m->Memo.Add(Text);
    m->Font.Size = Size;
    return m;
}

void addBand(TfrPage* Page, int Type, int T, int H, const QString& DataSet = QString()) {
    auto* b = static_cast<TfrBandView*>(addView(Page, gtBand, 0, T, 0, H));
    b->SetBandType(Type);
    b->Flags = flStretched;
    if (!DataSet.isEmpty()) b->SetDataSet(DataSet);
}

void setPaper(TfrPage* Page, bool Landscape) {
    Page->ChangePaper(Page->pgSize, 0, 0, Landscape ? poLandscape : poPortrait, -1);
    const int margins[4] = {0, Landscape ? 10 : 0, 0, 0};
    std::copy(std::begin(margins), std::end(margins), Page->pgMargins);
}

// The widest value of a field over every row, plus 15.
int widestValue(TDataSet* Data, int Field, TCanvas* Measure) {
    int w = 0;
    for (Data->First(); !Data->GetEof(); Data->Next())
        w = std::max(w, Measure->TextWidth(Data->Fields(Field)->GetAsString()));
    return Data->IsEmpty() ? 0 : w + 15;
}

// The widest word (a run of characters without a blank) of a field's values over every row,
// plus 15: the narrowest the field's column may be without cutting a word.
int widestWord(TDataSet* Data, int Field, TCanvas* Measure) {
    int w = 0;
    for (Data->First(); !Data->GetEof(); Data->Next())
        for (const QString& word :
             Data->Fields(Field)->GetAsString().split(u' ', Qt::SkipEmptyParts))
            w = std::max(w, Measure->TextWidth(word));
    return Data->IsEmpty() ? 0 : w + 15;
}

// The display format of a sum of money: a number with two decimals and the thousands grouped.
constexpr int MoneyFormat = (1 << 24) | (3 << 16) | (2 << 8) | ',';

// The widest sum of a field over every row as printed, plus 15.
int widestMoney(TDataSet* Data, int Field, TCanvas* Measure) {
    int w = 0;
    for (Data->First(); !Data->GetEof(); Data->Next())
        if (!Data->Fields(Field)->IsNull())
            w = std::max(w, Measure->TextWidth(MoneyText(Data->Fields(Field)->GetAsFloat())));
    return w + 15;
}

// A column of the list: its memo, the width its widest value takes, and the narrowest it may
// be: the longest word of the field Words (-1: a column whose values do not wrap, as wide as
// its widest value).
struct TSelColumn {
    TfrMemoView* Memo;
    QString Caption;
    int Widest;
    int Words = -1;
    int Narrowest = 0;
};

// The widths of the columns narrowed to Room: every column wider than a common limit takes the
// limit (or its narrowest, when that is wider), the largest limit with which they fit.
std::vector<int> narrowed(const std::vector<TSelColumn>& Columns, int Room) {
    auto widths = [&](int Limit) {
        std::vector<int> w;
        for (const TSelColumn& c : Columns)
            w.push_back(std::max(c.Narrowest, std::min(c.Widest, Limit)));
        return w;
    };
    auto total = [](const std::vector<int>& W) { return std::accumulate(W.begin(), W.end(), 0); };
    int low = 0, high = 0;
    for (const TSelColumn& c : Columns)
        high = std::max(high, c.Widest);
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (total(widths(mid)) <= Room)
            low = mid;
        else
            high = mid - 1;
    }
    return widths(low);
}

// The columns past the paper's edge at their narrowest: those after the first ones that fit
// Room, in the list's order (the clerk's order, the first chosen kept).
QStringList toDrop(const std::vector<TSelColumn>& Columns, int Room) {
    QStringList out;
    int used = 0;
    for (const TSelColumn& c : Columns) {
        used += c.Narrowest;
        if (used > Room) out << c.Caption;
    }
    return out;
}

// Places the columns side by side from x = 50 with the widths given.
int place(const std::vector<TSelColumn>& Columns, const std::vector<int>& Widths) {
    int x = 50;
    for (size_t i = 0; i < Columns.size(); ++i) {
        Columns[i].Memo->Left = x;
        Columns[i].Memo->Width = Widths[i];
        x += Widths[i];
    }
    return x;
}

} // namespace

QString ColumnsToDropText(const QStringList& Drop) {
    QStringList named;
    for (const QString& c : Drop)
        named << u'«' + c.trimmed() + u'»'; // (a caption may end in a blank: no NameOrg)
    return QString::fromUtf16(SColumnsDoNotFit) +
           (Drop.size() == 1 ? QStringLiteral(" Приберіть з документу колонку %1.")
                             : QStringLiteral(" Приберіть з документу колонки: %1."))
               .arg(named.join(QStringLiteral(", ")));
}

TSelReportPage BuildSelReport(TfrReport* Report, TDataSet* Data, const QStringList& Captions,
                              const QString& Title, bool Landscape, TCanvas* Measure) {
    Report->Pages.Clear();
    Report->Pages.Add();
    TfrPage* page = Report->Pages.GetPages(0);
    setPaper(page, Landscape);
    addBand(page, btReportTitle, 60, 50);
    addBand(page, btPageHeader, 60, 50);
    TfrMemoView* title = addMemo(page, Title, 20, 80, 500, 100, 12);
    title->BandAlign = baCenter;
    title->Alignment = 2;
    title->Font.Style = frfsBold | frfsItalic;
    TfrMemoView* mark =
        addMemo(page, QStringLiteral("Created by Kadrion from Tarnwick"), 200, 200, 500, 200, 48);
    mark->BandAlign = baCenter;
    mark->Alignment = 2;
    mark->Font.Color = 0xC0C0C0;
    mark->Font.Style = frfsBold | frfsItalic;
    addBand(page, btMasterData, 20, 16, QStringLiteral("frDBDataSet1"));
    addMemo(page, QStringLiteral("[LINE#]"), 20, 20, 30, 16, 8);

    std::vector<TSelColumn> columns;
    int x = 50;
    const int count = Data->GetFieldCount();
    // The captions decide the columns: the two combined ones take three fields each (whose
    // names may be told apart with a suffix when another column selects the same field), every
    // other caption one.
    for (int i = 0, c = 0; i < count; ++c) {
        const QString name = Data->Fields(i)->GetFieldName();
        const QString caption = c < Captions.size() ? Captions[c] : QString();
        const bool fields3 = i + 2 < count;
        const bool shortName = fields3 && caption == QString::fromUtf16(ShortFullName);
        const bool rank = fields3 && caption == QString::fromUtf16(RankGroup);
        QString text = QStringLiteral("[Select.\"%1\"]").arg(name);
        int width = widestValue(Data, i, Measure);
        int words = i; // the field whose words the column wraps at, when it wraps
        if (name == QLatin1String("NAMESHT") || name == QLatin1String("PATRSHT")) {
            width = 16;
            words = -1;
            text = QStringLiteral("[COPY(Select.\"%1\",1,1)+'.']").arg(name);
        } else if (name == QLatin1String("PROFSHT")) {
            width = 150;
            words = -1;
            text = QStringLiteral("[IF(POS(' ',Select.\"%1\")>0,COPY(Select.\"%1\",1,POS(' ',"
                                  "Select.\"%1\")),Select.\"%1\")]")
                       .arg(name);
        } else if (shortName) {
            width += 40;
            text = QStringLiteral("[Select.\"FAMILY\"+' '+COPY(Select.\"NAME\",1,1)+'.'+' '+"
                                  "COPY(Select.\"PATR\",1,1)+'.']");
        } else if (rank) {
            text = QStringLiteral("[Select.\"NKAT\"+Select.\"ROZRAD\"+Select.\"KLAS\"]");
            words = -1;
        }
        TfrMemoView* memo = addMemo(page, text, x, 20, width, 16, 8);
        if (name == QLatin1String("OKLAD")) {
            // a sum of money: two decimals, the thousands parted by a blank ("14 047,90")
            memo->Format = MoneyFormat;
            width = Data->IsEmpty() ? 0 : widestMoney(Data, i, Measure);
            words = -1;
            memo->Width = width;
        }
        columns.push_back({memo, caption, width, words});
        x += width;
        i += shortName || rank ? 3 : 1;
    }
    Data->First();

    TSelReportPage out;
    out.Landscape = Landscape;
    out.Right = x;
    // The columns stand at their page positions: the last must end within the usable width.
    out.Fits = x <= page->RightLimit();
    if (!out.Fits && !Landscape) {
        setPaper(page, true);
        out.Landscape = true;
        out.Fits = x <= page->RightLimit();
    }
    if (out.Fits) return out;
    // Too wide for a landscape page: the widest columns narrowed, their texts wrapped.
    int narrowest = 0;
    for (TSelColumn& c : columns) {
        c.Narrowest =
            c.Words < 0 ? c.Widest : std::min(c.Widest, widestWord(Data, c.Words, Measure));
        narrowest += c.Narrowest;
    }
    Data->First();
    const int room = page->RightLimit() - 50;
    if (narrowest <= room) {
        out.Right = place(columns, narrowed(columns, room));
        out.Fits = out.Narrowed = true;
    } else {
        out.Drop = toDrop(columns, room);
    }
    return out;
}
