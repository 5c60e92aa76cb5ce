// Building a report page: its run-time bands, their totals, and the formation of the prepared
// pages from them (data levels, groups, page and column breaks, split bands).
#include "FR_Class.h"
#include "CodePages.h"
#include "DB.h"
#include "FR_DBSet.h"
#include "ScopeGuard.h"

#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

TfrReport* activeReport() {
    return frGlobals().ActiveReport;
}

// The report whose prepared pages receive the output (the outermost one of a build).
TfrReport* outputReport() {
    TfrGlobals& g = frGlobals();
    return g.RootReport ? g.RootReport : g.ActiveReport;
}

bool stopped() {
    return frBuildStopped();
}

bool isStretchable(TfrView* v) {
    return (v->Flags & flStretched) &&
           (frIsExactly<TfrMemoView>(*v) || dynamic_cast<TfrStretcheable*>(v) != nullptr);
}

// Counts the measures of bands: a band's measure holds while no other band was measured after
// it.
uint64_t bandMeasures = 0;

// The data band whose record a band of a given type prints with: the footers belong to the
// data band of their level.
int dataTypeOf(int typ) {
    switch (typ) {
    case btReportSummary:
    case btPageFooter:
    case btMasterFooter:
    case btGroupFooter:
        return btMasterData;
    case btDetailFooter:
        return btDetailData;
    case btSubDetailFooter:
        return btSubDetailData;
    case btCrossFooter:
        return btCrossData;
    default:
        return -1;
    }
}

} // namespace

// ---- TfrBand ----------------------------------------------------------------------------

TfrBand::~TfrBand() {
    ReleaseDataSources();
}

void TfrBand::AttachDataSource(const QString& Source) {
    if (Typ == btGroupHeader) {
        GroupCondition = frGlobals().frParser.ToPostfix(Source);
        return;
    }
    const QString s = Trim(Source);
    if (s.isEmpty() || s.contains(u';')) {
        if (Typ == btMasterData && !DataSet && activeReport() &&
            activeReport()->ReportType == rtSimple)
            DataSet = activeReport()->Dataset;
        if (DataSet) DataSet->Init();
        return;
    }
    DataSet = frGetDataset(s);
    DataSetOwned = DataSet && frIsCountDataset(s);
    if (!DataSet)
        throw EfrBuildError(u"Набір даних \"%1\" смуги \"%2\" не знайдено"_s.arg(s, Name));
    DataSet->Init();
}

void TfrBand::ReleaseDataSources() {
    if (CrossDataSet) {
        CrossDataSet->Exit();
        if (CrossDataSetOwned) delete CrossDataSet;
        CrossDataSet = nullptr;
        CrossDataSetOwned = false;
    }
    if (!DataSet) return;
    DataSet->Exit();
    if (DataSetOwned) delete DataSet;
    DataSet = nullptr;
    DataSetOwned = false;
}

bool TfrBand::IsShown() const {
    if (Typ == btPageFooter && (Flags & flBandOnlyIfSeveralPages) && frGlobals().OnePageDocument)
        return false;
    return View != nullptr || (Typ == btNone && Objects.Count() > 0);
}

int TfrBand::MeasureHeight() {
    TfrGlobals& g = frGlobals();
    g.ActiveBand = this;
    ++bandMeasures;
    // The text views fit for the short way are measured so, under the band's checks (as
    // PrintObjects prints them), which hold on for its print; not in a band that splits or holds
    // cross cells, whose texts are measured and printed their own ways.
    const bool plain = g.CompileTexts && !PageBreak && !HasCrossCells;
    const uint64_t epoch = g.ChecksEpoch, changes = g.ChecksChanges, shapes = g.ChecksShapes;
    TScopeGuard restoreChecks([&g, epoch, changes, shapes] {
        g.ChecksEpoch = epoch;
        g.ChecksChanges = changes;
        g.ChecksShapes = shapes;
    });
    g.ChecksEpoch = plain ? beginChecks() : 0;
    g.ChecksChanges = g.Changes;
    g.ChecksShapes = TDataSet::ShapeChanges();
    bool scripted = false;
    int h = dy;
    for (int i = 0; i < Objects.Count(); ++i) {
        auto* v = static_cast<TfrView*>(Objects.List()[size_t(i)]);
        if (v->Parent != this || !isStretchable(v)) continue;
        scripted = scripted || v->Script.TStringList::GetCount() > 0;
        int need = -1;
        try {
            if (plain && frIsExactly<TfrMemoView>(*v))
                need = static_cast<TfrMemoView*>(v)->MeasureChecked(g.ActiveReport);
            if (need < 0) need = static_cast<TfrStretcheable*>(v)->MeasureHeight();
        } catch (...) {
            g.ActiveView = v;
            throw;
        }
        h = std::max(h, v->Top + need);
    }
    restoreChecks.End();
    if (HasCrossCells) h = std::max(h, MeasureCrossCells());
    g.ActiveBand = this;
    CalcHeight = h;
    // A measure is kept for the band's output when measuring again would give the same: its
    // views ran no script, no handler of the report took part, and the texts are compiled (the
    // tests measure twice with texts read as written, as the general way does, and compare).
    const TfrReport* r = g.ActiveReport;
    measured.Valid = g.CompileTexts && !scripted && !HasCrossCells && !PageBreak && r &&
                     !r->OnBeforePrint && !r->OnGetValue && !r->OnUserFunction;
    if (measured.Valid)
        measured = {true,     bandMeasures, g.Changes,      TDataSet::ShapeChanges(),
                    g.PageNo, Parent->CurY, Parent->XOffset};
    return h;
}

bool TfrBand::measuredStill() const {
    const TfrGlobals& g = frGlobals();
    return measured.Valid && CalcHeight >= 0 && measured.Serial == bandMeasures &&
           measured.Changes == g.Changes && measured.Shapes == TDataSet::ShapeChanges() &&
           measured.Page == g.PageNo && measured.Y == Parent->CurY && measured.X == Parent->XOffset;
}

TfrDataset* TfrBand::CrossRecords(std::unique_ptr<TfrDataset>& Virtual) {
    TfrBand* data = Parent->Bands[btCrossData].get();
    TfrDataset* ds = data->DataSet ? data->DataSet : CrossDataSet;
    if (!ds) return nullptr;
    ds->First();
    if (Typ == btMasterFooter && ds->Eof() && data->CrossCount > 0) {
        Virtual = std::make_unique<TfrUserDataset>(nullptr);
        Virtual->RangeEnd = reCount;
        Virtual->RangeEndCount = data->CrossCount;
        ds = Virtual.get();
        ds->First();
    }
    return ds;
}

int TfrBand::MeasureCrossCells() {
    TfrGlobals& g = frGlobals();
    TfrPage* p = Parent;
    int h = 0;
    // Each stretching cell of a cross band is measured as the band prints it; the next
    // printing expands its text again.
    auto measure = [&](TfrBand* Cross) {
        g.ActiveBand = Cross;
        if (Cross->Typ == btCrossData) Cross->TotalsBand = this;
        for (int i = 0; i < Cross->Objects.Count(); ++i) {
            auto* v = Cross->Objects.Get<TfrView>(i);
            if (Objects.IndexOf(v) < 0 || !isStretchable(v)) continue;
            auto* s = static_cast<TfrStretcheable*>(v);
            TScopeGuard reset([s] { s->DrawMode = 0; });
            TScopeGuard named([&g, v] { g.ActiveView = v; });
            h = std::max(h, v->Top + s->MeasureHeight());
            named.Dismiss();
            reset.End();
        }
    };
    const int column = p->CrossColumn;
    for (int t : {btCrossHeader, btCrossFooter})
        if (p->Bands[t]->IsShown()) measure(p->Bands[t].get());
    TfrBand* data = p->Bands[btCrossData].get();
    std::unique_ptr<TfrDataset> virtualRecords;
    if (data->IsShown())
        if (TfrDataset* ds = CrossRecords(virtualRecords)) {
            TfrReport* r = activeReport();
            if (r && r->OnBeginColumn) r->OnBeginColumn(this);
            p->CrossColumn = 1;
            for (; !ds->Eof() && !stopped(); ds->Next(), ++p->CrossColumn) {
                if (r && r->OnPrintColumn) r->OnPrintColumn(p->CrossColumn, data->dx);
                measure(data);
            }
        }
    p->CrossColumn = column;
    return h;
}

int TfrBand::TotalHeight() {
    if (IsDataBand() && DataSet && Next && !Next->DataSet) {
        int h = 0;
        for (TfrBand* b = this; b; b = b->Next)
            if (b == this || !b->DataSet) h += b->Stretched ? b->MeasureHeight() : b->dy;
        return h;
    }
    return Stretched ? MeasureHeight() : dy;
}

int TfrBand::ChildrenHeight() {
    // a damaged template may chain children in a circle: no more steps than there are children
    int steps = 0;
    for (TfrBand* c = Parent->Bands[btChild].get(); c && c->View; c = c->Next)
        ++steps;
    int h = 0;
    for (TfrBand* c = Child; c && steps-- > 0; c = c->Child) {
        if (!c->Visible) {
            if (!c->PrintChildIfInvisible) break;
            continue;
        }
        if (c->IsShown()) h += c->Stretched ? c->MeasureHeight() : c->dy;
    }
    frGlobals().ActiveBand = this;
    return h;
}

bool TfrBand::EnsureSpace(int Y, int Height, bool TestOnly) {
    if (Typ == btColumnFooter) return false;
    TfrPage* p = Parent;
    if (p->RecordMode && !TestOnly) return false; // the band that holds the sub-report breaks
    TfrBand* cf = p->Bands[btColumnFooter].get();
    const int footer = cf && cf->IsShown() ? cf->dy : 0;
    if (int64_t(Y) + Height + footer <= p->BottomY) return false;
    if (TestOnly) return true;
    if (p->CurY <= p->FreshPageY && p->CurColumn == 0) {
        // Nothing printed below the page's headers yet: a new page would not hold the band
        // either. It prints here and runs past the bottom.
        if (Height < 10000)
            frAddWarning(
                u"Смуга \"%1\" не вміщається на сторінці і виходить за її край"_s.arg(Name));
        return false;
    }
    p->NewColumn(this);
    return true;
}

bool TfrBand::Show() {
    TfrGlobals& g = frGlobals();
    TfrPage* p = Parent;
    TfrReport* r = activeReport();
    g.ActiveView = View;
    g.ActiveBand = this;
    CalcHeight = -1;
    measured.Valid = false;
    NewPageRequests = NewColumnRequests = 0;
    if (r && r->OnBeginBand) r->OnBeginBand(this);

    if (TfrBand* last = p->LastShownBand;
        last && last != this && last->IsShown() && last->ColumnIndex > 1) {
        p->XOffset = last->FirstColumnX;
        p->CurY += last->CalcHeight > 0 ? last->CalcHeight : last->dy;
        last->ColumnIndex = 1;
    }
    ScriptSetY = false;
    if (!SkipScript && Script.Count() > 0) CompiledScript.Run(&Script);
    SkipScript = false;
    if (stopped()) return false;
    const int scriptY = p->CurY;
    for (int i = 0; i < NewPageRequests; ++i) {
        p->CurColumn = std::max(p->ColCount, 1) - 1;
        p->NewColumn(this);
    }
    for (int i = 0; i < NewColumnRequests; ++i)
        p->NewColumn(this);
    if (ScriptSetY) p->CurY = scriptY;

    bool result = false;
    if (Visible) {
        if (Typ == btColumnHeader) p->ColumnTopY = p->CurY;
        if (Typ == btPageFooter) y = p->BottomLimit();
        if (IsShown()) {
            CalcHeight = dy;
            if (Typ != btPageFooter && Typ != btOverlay && Typ != btColumnFooter && Typ != btNone &&
                !PageBreak) {
                const int64_t need = int64_t(TotalHeight()) + (KeepChild ? ChildrenHeight() : 0);
                if (p->CurY + need > p->BottomY) {
                    // A sub-report's band goes on with the next output page.
                    if (p->RecordMode) {
                        // Its script ran: the replay on the next page does not run it again.
                        SkipScript = true;
                        if (r && r->OnEndBand) r->OnEndBand(this);
                        return true;
                    }
                    EnsureSpace(p->CurY, 10000);
                }
            }
            if (IsDataBand() && DataSet && Next && !Next->DataSet) {
                for (TfrBand* b = this; b; b = b->Next)
                    if (b == this || !b->DataSet) b->Output();
            } else {
                Output();
                // A band whose sub-reports go on over a new page is not finished yet.
                result = p->PendingBand == this;
                if (Child && !result) Child->Show();
                if (!IsDataBand() && Typ != btGroupHeader && FormNewPage) p->NewPage();
            }
        }
    } else {
        if (PrintChildIfInvisible && Child) Child->Show();
        if (IsDataBand()) AccumulateTotals();
    }
    if (!RepeatingHeader) {
        if (Typ == btPageFooter) {
            if (g.PageNo >= outputReport()->EMFPages.Count() - 1) ResetTotals();
        } else {
            ResetTotals();
        }
    }
    if (r && r->OnEndBand) r->OnEndBand(this);
    return result;
}

void TfrBand::Output() {
    if (!IsShown()) return;
    TfrPage* p = Parent;
    const int savedY = y;
    const bool flowing = Typ != btPageFooter && Typ != btOverlay && Typ != btNone;
    if (flowing) y = p->CurY;
    int used = dy;
    if (Stretched) {
        // (measured as the band began to show, unless something since may have changed it)
        const int h = measuredStill() ? CalcHeight : MeasureHeight();
        measured.Valid = false;
        QVarLengthArray<int, 64> heights;
        for (int i = 0; i < Objects.Count(); ++i) {
            auto* v = static_cast<TfrView*>(Objects.List()[size_t(i)]);
            heights.push_back(v->Height);
            const bool cell = v->Parent && v->Parent != this && HasCrossCells;
            if ((v->Parent == this || cell) && v->Height >= 1 && isStretchable(v))
                v->Height = h - v->Top;
        }
        MaxDy = h;
        if (!PageBreak && flowing) {
            EnsureSpace(y, h);
            y = p->CurY;
        }
        bool ranSubReports = false;
        if (PageBreak) {
            PrintSplit();
        } else {
            ranSubReports = PrintObjects();
            if (HasCrossCells && Typ != btPageFooter) PrintCross();
        }
        for (int i = 0; i < Objects.Count() && i < int(heights.size()); ++i)
            static_cast<TfrView*>(Objects.List()[size_t(i)])->Height = heights[i];
        if (!PageBreak && flowing && !ranSubReports) p->CurY += h;
        used = h;
    } else {
        if (flowing && !PageBreak) {
            EnsureSpace(y, dy);
            y = p->CurY;
        }
        if (PageBreak) {
            MaxDy = CalcHeight > 0 ? CalcHeight : dy;
            PrintSplit();
        } else {
            const bool ranSubReports = PrintObjects();
            if (HasCrossCells && Typ != btPageFooter) PrintCross();
            if (!ranSubReports && flowing) p->CurY += dy;
        }
    }
    CalcHeight = used;

    if (p->LastShownBand != this) ColumnIndex = 1;
    p->LastShownBand = this;
    if (View && View->Columns >= 2 && View->NewColumnAfter == 1 && flowing) {
        if (ColumnIndex == 1) FirstColumnX = p->XOffset;
        ++ColumnIndex;
        if (ColumnIndex <= View->Columns) {
            p->XOffset = (View->ColumnWidth + View->ColumnGap) * (ColumnIndex - 1) + FirstColumnX;
            p->CurY -= used;
        } else {
            p->XOffset = FirstColumnX;
            ColumnIndex = 1;
        }
    }
    y = savedY;
    if (IsDataBand()) AccumulateTotals();
}

void TfrBand::PrintObject(TfrView* View) {
    TfrGlobals& g = frGlobals();
    if (View->Parent != this) return;
    g.ActivePage = Parent;
    g.ActiveBand = this;
    if (g.FirstPassRunning && !PageBreak) {
        auto* s = dynamic_cast<TfrStretcheable*>(View);
        if (!s || s->DrawMode == 0) View->RunScript();
        if (s) s->DrawMode = 0;
        return;
    }
    printAt(View, Parent->XOffset - Parent->LeftLimit());
}

void TfrBand::printAt(TfrView* View, int Shift) {
    TfrGlobals& g = frGlobals();
    TfrReport* out = outputReport();
    if (g.PageNo < 0 || g.PageNo >= out->EMFPages.Count()) return;
    View->Left += Shift;
    View->Top += y;
    TScopeGuard back([&] {
        View->Left -= Shift;
        View->Top -= y;
    });
    // the build's message names the view that failed
    TScopeGuard named([&] { g.ActiveView = View; });
    View->Print(out->EMFPages[g.PageNo]->Stream.get());
    named.Dismiss();
    back.End();
}

void TfrBand::PrintCrossCells(TfrBand* Cross, int X) {
    TfrGlobals& g = frGlobals();
    g.ActivePage = Parent;
    g.ActiveBand = Cross;
    Cross->LocalCount = LocalCount;
    Cross->GlobalCount = GlobalCount;
    if (Cross->Typ == btCrossData) Cross->TotalsBand = this;
    for (int i = 0; i < Cross->Objects.Count(); ++i) {
        auto* v = Cross->Objects.Get<TfrView>(i);
        if (Objects.IndexOf(v) < 0) continue;
        if (g.FirstPassRunning)
            v->RunScript();
        else
            printAt(v, X + Parent->XOffset - Parent->LeftLimit());
    }
}

void TfrBand::PrintCross() {
    TfrGlobals& g = frGlobals();
    TfrPage* p = Parent;
    TfrReport* r = activeReport();
    TfrReport* out = outputReport();
    const int startPage = g.PageNo;
    TfrBand* header = p->Bands[btCrossHeader].get();
    TfrBand* data = p->Bands[btCrossData].get();
    TfrBand* footer = p->Bands[btCrossFooter].get();
    int x = 0;
    // A cell that passes the right edge goes on to the next output page at the same height;
    // that page is added when it is not there yet.
    auto room = [&](int Width) {
        if (int64_t(x) + Width <= p->RightLimit() || x <= p->LeftLimit()) return;
        x = p->LeftLimit();
        ++g.PageNo;
        if (g.PageNo >= out->EMFPages.Count()) {
            out->EMFPages.Add(p);
            const int savedY = p->CurY;
            p->CurY = p->TopLimit();
            p->ShowBand(p->Bands[btOverlay].get());
            TfrBand* ph = p->Bands[btPageHeader].get();
            if (startPage != 0 || (ph->Flags & flBandOnFirstPage)) p->ShowBand(ph);
            p->CurY = savedY;
            r->Progress(out->EMFPages.Count());
        }
        if (header->IsShown() && (header->Flags & flBandRepeatHeader)) {
            PrintCrossCells(header, x);
            x += header->dx;
        }
    };
    p->CrossColumn = 1;
    if (r && r->OnBeginColumn) r->OnBeginColumn(this);
    if (header->IsShown()) {
        if (header->Script.Count() > 0) header->CompiledScript.Run(&header->Script);
        PrintCrossCells(header, header->x);
        x = header->x + header->dx;
    }
    std::unique_ptr<TfrDataset> virtualRecords;
    if (TfrDataset* ds = data->IsShown() ? CrossRecords(virtualRecords) : nullptr) {
        if (x == 0) x = data->x;
        int count = 0;
        while (!ds->Eof() && !stopped()) {
            g.ActiveView = data->View;
            if (r && r->OnPrintColumn) r->OnPrintColumn(p->CrossColumn, data->dx);
            if (data->Script.Count() > 0) data->CompiledScript.Run(&data->Script);
            room(data->dx);
            PrintCrossCells(data, x);
            data->AccumulateTotals();
            if (IsDataBand()) AccumulateColumnTotals(p->CrossColumn);
            x += data->dx;
            ++p->CrossColumn;
            ++count;
            ds->Next();
        }
        data->CrossCount = std::max(data->CrossCount, count);
    }
    if (footer->IsShown()) {
        if (x == 0) x = footer->x;
        if (footer->Script.Count() > 0) footer->CompiledScript.Run(&footer->Script);
        room(footer->dx);
        PrintCrossCells(footer, x);
        footer->ResetTotals();
    }
    g.PageNo = startPage;
    g.ActiveBand = this;
}

namespace {

// Whether walking a report dataset runs code of others: a handler of its own steps, or of the
// database dataset (or data source) under it.
bool runsHandlers(TfrDataset* D) {
    if (!D) return false;
    if (D->OnFirst || D->OnNext || D->OnPrior || D->OnCheckEOF) return true;
    if (auto* db = dynamic_cast<TfrDBDataSet*>(D)) {
        if (db->OnOpen || db->OnClose) return true;
        if (TDataSource* s = db->GetDataSource();
            s && (s->OnDataChange || s->OnStateChange || s->OnUpdateData))
            return true;
    }
    TDataSet* t = D->FieldsDataSet();
    return t && t->RunsHandlersWhenMoved();
}

// Whether any dataset the report's bands walk (on any of its pages: a band's rows move under
// the others and under the sub-reports), or the report's own, runs code of others as it moves.
bool datasetsRunHandlers(TfrReport* R) {
    if (runsHandlers(R->Dataset)) return true;
    for (int i = 0; i < R->Pages.Count(); ++i) {
        TfrPage* p = R->Pages[i];
        for (const std::unique_ptr<TfrBand>& b : p->Bands)
            if (b && (runsHandlers(b->DataSet) || runsHandlers(b->CrossDataSet))) return true;
        for (const std::unique_ptr<TfrBand>& b : p->ChainedBands)
            if (b && (runsHandlers(b->DataSet) || runsHandlers(b->CrossDataSet))) return true;
    }
    return false;
}

} // namespace

uint64_t TfrBand::beginChecks() {
    TfrGlobals& g = frGlobals();
    TfrReport* r = g.ActiveReport;
    // A handler of the report's events, or of a dataset the bands walk, may change any view, or
    // what a name reads, and leave no trace: the views of such a report are checked at every
    // print. Only while nothing but the report itself can change a view do its checks hold.
    if (!g.CompileTexts || g.FirstPassRunning || !r || r->OnBeforePrint || r->OnGetValue ||
        r->OnUserFunction || r->OnBeginBand || r->OnEndBand || r->OnProgress || r->OnManualBuild ||
        r->OnBeginPage || r->OnEndPage || r->OnBeginColumn || r->OnPrintColumn ||
        datasetsRunHandlers(r)) {
        checkEpoch = 0;
        return 0;
    }
    const CheckKey key{r,
                       frCurrentBandDataSet(),
                       g.Changes,
                       TDataSet::ShapeChanges(),
                       r->Dictionary.Generation(),
                       DefaultCodePage()};
    if (checkEpoch == 0 || !(key == checkKey)) {
        checkKey = key;
        checkEpoch = ++g.LastChecksEpoch;
    }
    return checkEpoch;
}

bool TfrBand::PrintObjects() {
    std::vector<TfrSubReportView*> subReports;
    // The band's text views are checked once for the band: what the checks depend on beyond
    // each view is compared here (see TfrMemoView::checksHold).
    TfrGlobals& g = frGlobals();
    const uint64_t epoch = g.ChecksEpoch, changes = g.ChecksChanges, shapes = g.ChecksShapes;
    TScopeGuard restoreChecks([&g, epoch, changes, shapes] {
        g.ChecksEpoch = epoch;
        g.ChecksChanges = changes;
        g.ChecksShapes = shapes;
    });
    g.ChecksEpoch = beginChecks();
    g.ChecksChanges = g.Changes;
    g.ChecksShapes = TDataSet::ShapeChanges();
    // Under an epoch, the memos that passed their checks are printed here in one pass, each as
    // PrintObject would print it: the page and the shift are found again after any other view.
    TfrPageStream* page = nullptr;
    int shift = 0;
    bool placed = false;
    for (int i = 0; i < Objects.Count() && !stopped(); ++i) {
        auto* v = static_cast<TfrView*>(Objects.List()[size_t(i)]);
        // (the type code first: a cast across the view classes costs more than the test)
        if (auto* sr = v->Typ == gtSubReport ? dynamic_cast<TfrSubReportView*>(v) : nullptr) {
            if (v->Parent == this && v->Visible) subReports.push_back(sr);
            continue;
        }
        if (g.ChecksEpoch != 0 && v->Parent == this && frIsExactly<TfrMemoView>(*v)) {
            if (!placed) {
                page = nullptr;
                TfrReport* out = outputReport();
                if (g.PageNo >= 0 && g.PageNo < out->EMFPages.Count()) {
                    TStream* s = out->EMFPages[g.PageNo]->Stream.get();
                    if (frIsExactly<TfrPageStream>(*s)) page = static_cast<TfrPageStream*>(s);
                }
                shift = Parent->XOffset - Parent->LeftLimit();
                placed = true;
            }
            g.ActivePage = Parent;
            g.ActiveBand = this;
            try {
                if (page &&
                    static_cast<TfrMemoView*>(v)->PrintChecked(g.ActiveReport, page, shift, y))
                    continue;
            } catch (...) {
                // (the build's message names the view that failed)
                g.ActiveView = v;
                throw;
            }
        }
        PrintObject(v);
        placed = false;
    }
    restoreChecks.End();
    if (subReports.empty()) return false;
    StartSubReports(subReports);
    return true;
}

void TfrBand::StartSubReports(const std::vector<TfrSubReportView*>& Views) {
    TfrGlobals& g = frGlobals();
    TfrPage* p = Parent;
    TfrReport* r = activeReport();
    // Each sub-report's page records its formation, then replays it below the band's views,
    // side by side; the ones that do not finish go on together on new pages.
    subPages.clear();
    for (TfrSubReportView* v : Views) {
        if (v->SubPage < 0 || v->SubPage >= r->Pages.Count()) continue;
        TfrPage* sp = r->Pages[v->SubPage];
        if (sp == p || sp->PageType != ptReport || !sp->Bands[0] || sp->RecordMode) continue;
        sp->RecordMode = true;
        sp->Steps.clear();
        sp->StepIndex = 0;
        sp->PendingBand = nullptr;
        sp->BuildOutput();
        sp->UseMargins = p->UseMargins;
        std::copy(std::begin(p->pgMargins), std::end(p->pgMargins), std::begin(sp->pgMargins));
        sp->PrintableArea = p->PrintableArea;
        sp->CurY = y + v->Top;
        sp->BottomY = p->BottomY;
        sp->XOffset = p->XOffset + v->Left;
        sp->ColCount = 1;
        subPages.push_back({sp, false});
    }
    subStartPage = g.PageNo;
    p->PendingBand = nullptr;
    ContinueSubReports(true);
}

bool TfrBand::ContinueSubReports(bool First) {
    TfrPage* p = Parent;
    for (bool first = First;; first = false) {
        if (!first)
            for (SubPage& s : subPages) {
                s.page->CurY = p->CurY;
                s.page->BottomY = p->BottomY;
            }
        SubReportsDone = true;
        SubReportBottom = p->CurY;
        for (SubPage& s : subPages) {
            if (s.finished) continue;
            if (s.page->PlaySteps()) {
                SubReportsDone = false;
            } else {
                s.finished = true;
                SubReportBottom = std::max(SubReportBottom, s.page->CurY);
            }
        }
        if (SubReportsDone || stopped()) break;
        if (p->RecordMode) {
            // A sub-report inside a sub-report: the outer one starts the new page and
            // continues this band there before its next step.
            p->PendingBand = this;
            return true;
        }
        p->NewPage();
    }
    finishSubReports();
    return false;
}

void TfrBand::finishSubReports() {
    TfrGlobals& g = frGlobals();
    TfrPage* p = Parent;
    for (SubPage& s : subPages) {
        s.page->Steps.clear();
        s.page->RecordMode = false;
        s.page->PendingBand = nullptr;
        s.page->LastShownBand = nullptr;
    }
    subPages.clear();
    if (p->PendingBand == this) p->PendingBand = nullptr;
    g.ActivePage = p;
    g.ActiveBand = this;
    p->CurY = SubReportBottom;
    // On the page where the band started, what follows goes below the band too: as high as it
    // was measured when it stretched or may split, else as designed.
    const int height = Stretched || PageBreak ? std::max(dy, MaxDy) : dy;
    if (g.PageNo == subStartPage) p->CurY = std::max(p->CurY, y + height);
    SubReportsDone = true;
}

void TfrBand::PrintSplit() {
    TfrPage* p = Parent;
    TfrGlobals& g = frGlobals();
    // A band that holds sub-reports is not cut apart, as the rows of its sub-reports would be
    // lost: when it does not fit where it stands it starts the next page, and its sub-reports go
    // on over pages by themselves.
    bool subReports = false;
    for (int i = 0; i < Objects.Count() && !subReports; ++i) {
        auto* v = Objects.Get<TfrView>(i);
        subReports = v->Typ == gtSubReport && v->Parent == this && v->Visible;
    }
    if (subReports && int64_t(y) + MaxDy > p->BottomY) {
        EnsureSpace(y, MaxDy);
        y = p->CurY;
    }
    if (subReports || int64_t(y) + MaxDy <= p->BottomY) {
        // Sub-reports have set the position already (below the lower of them and the band).
        if (!PrintObjects()) p->CurY += MaxDy;
        return;
    }
    // Each view prints what of it lies above the page's bottom. A view that can stretch (a text,
    // a line) and crosses the bottom prints its part above it and goes on at the top of the
    // next page, a text line by line; the views below it follow it down by what its part left
    // unused. Any other view that crosses the bottom starts the next page.
    // A stretched view runs the band's height: once split, and its own text printed, it goes on
    // over the pages the rest of the band takes and ends, on the last of them, as low as the band
    // does there (it prints at the end, when that height is known).
    struct Part {
        TfrView* view = nullptr;
        TfrStretcheable* stretch = nullptr; // null for a view that cannot stretch
        TfrMemoView* text = nullptr;
        int top = 0, height = 0; // as the band printed it, given back at the end
        bool started = false, done = false, deferred = false;
        bool printedText = false; // some of the text's lines printed
        int lastLines = 0;        // lines the text's last part printed
        int cycle = -1;           // the page on which it last printed a part
        QStringList rest;         // the wrapped lines of a started text still to print
    };
    std::vector<Part> parts;
    for (int i = 0; i < Objects.Count(); ++i) {
        auto* v = Objects.Get<TfrView>(i);
        if (v->Parent != this) continue;
        Part part;
        part.view = v;
        part.stretch = dynamic_cast<TfrStretcheable*>(v);
        part.text = dynamic_cast<TfrMemoView*>(v);
        part.top = v->Top;
        part.height = v->Height;
        parts.push_back(part);
    }
    // A split stretched view with nothing of its own left to print: it follows the band.
    auto follows = [](const Part& part) {
        return part.started && part.stretch && (part.view->Flags & flStretched) &&
               (!part.text || part.rest.isEmpty());
    };
    // Prints the part of a stretchable view that its current place holds (a text: the lines of
    // it that fit); returns the height left unused below the part's content.
    auto printPart = [&](Part& part) {
        TfrView* v = part.view;
        TfrMemoView* m = part.text;
        part.lastLines = 0;
        if (!m) {
            PrintObject(v);
            return part.stretch ? part.stretch->RemainderHeight() : 0;
        }
        if (!part.started) {
            m->MeasureHeight();
            for (int k = 0; k < g.WrappedLines.Count(); ++k)
                part.rest << g.WrappedLines[k];
        }
        part.started = true;
        const int remainder = m->RemainderHeight();
        g.WrappedLines.Clear();
        for (const QString& l : part.rest)
            g.WrappedLines.Add(l);
        m->DrawMode = 2;
        PrintObject(m);
        const qsizetype before = part.rest.size();
        part.rest.clear();
        for (int k = 0; k < g.WrappedLines.Count(); ++k)
            part.rest << g.WrappedLines[k];
        part.lastLines = int(before - part.rest.size());
        if (part.lastLines > 0) part.printedText = true;
        // An empty rest of the box uses all of its part; a part without a line wastes it all.
        return before == 0 ? 0 : part.lastLines > 0 ? remainder : v->Height;
    };
    // Views wholly below a view that grew and starting within its width move down with it.
    auto shiftBelow = [&](const Part& grown, int oldBottom, int distance) {
        if (distance <= 0) return;
        for (Part& other : parts)
            if (&other != &grown && !other.done && other.view->Top >= oldBottom &&
                other.view->Left >= grown.view->Left &&
                other.view->Left < grown.view->Left + grown.view->Width)
                other.view->Top += distance;
    };
    int bottom = 0;
    int cycle = 0;
    // A view that no page holds prints once, cut at the bottom of an empty page, and the build
    // says so.
    auto clipped = [&](Part& part, int available) {
        TfrView* v = part.view;
        v->Top = std::max(v->Top, 0);
        v->Height = std::max(1, std::min(v->Height, available - v->Top));
        if (part.text && part.printedText) {
            // The lines a text printed before stay printed; the rest is dropped.
            part.rest.clear();
            printPart(part);
        } else {
            if (part.text) part.text->DrawMode = 0;
            PrintObject(v);
        }
        part.done = true;
        bottom = std::max(bottom, v->Top + v->Height);
        frAddWarning(u"Смуга \"%1\" надрукована обрізаною: \"%2\" не вміщається на сторінці"_s.arg(
            Name, v->Name));
    };
    // Prints the part of a stretchable view from its top (at least the page's top) Height down,
    // and lets the view grow by what the part left unused; on an empty page a text of which not a
    // line fits is cut instead.
    auto split = [&](Part& part, int Height, bool fresh, int available) {
        TfrView* v = part.view;
        const int top = v->Top, full = v->Height;
        v->Top = std::max(top, 0);
        v->Height = Height;
        int unused = Height;
        part.lastLines = 0;
        const bool tried = part.stretch->MinimumHeight() < Height;
        // A text not tried yet still has all of its lines.
        const bool linesLeft = part.text && (!part.started || !part.rest.isEmpty());
        if (tried) unused = printPart(part);
        if (!part.text) part.started = true;
        part.cycle = cycle;
        const bool nothing = linesLeft && part.lastLines == 0;
        if (nothing && fresh && v->Top == 0) {
            v->Top = top;
            v->Height = full;
            clipped(part, available);
            return;
        }
        v->Top = top;
        v->Height = full + unused;
        shiftBelow(part, top + full, unused);
        bottom = std::max(bottom, available);
    };
    TfrBand* cf = p->Bands[btColumnFooter].get();
    const int footer = cf && cf->IsShown() ? cf->dy : 0;
    for (;; ++cycle) {
        const int available = p->BottomY - footer - y - 2;
        const bool fresh = p->CurY <= p->FreshPageY;
        bottom = 0;
        for (Part& part : parts) {
            if (part.done || follows(part)) continue;
            TfrView* v = part.view;
            if (v->Top < 0) {
                // The rest of a view split on an earlier page: another part, or its last one
                // (a stretched view's last part waits for the band's height on this page).
                if (v->Top + v->Height > available) {
                    split(part, available, fresh, available);
                    continue;
                }
                v->Height = std::max(v->Height + v->Top, 1);
                v->Top = 0;
                bottom = std::max(bottom, v->Height);
                part.done = true;
                if (v->Flags & flStretched)
                    part.deferred = true;
                else
                    printPart(part);
                continue;
            }
            if (v->Top >= available) continue; // on a later page
            if (v->Top + v->Height <= available) {
                PrintObject(v);
                part.done = true;
                bottom = std::max(bottom, v->Top + v->Height);
                continue;
            }
            if (part.stretch) {
                split(part, available - v->Top + 1, fresh, available);
                continue;
            }
            // Nothing of it fits here: it starts the next page, unless even an empty page
            // cannot hold it.
            if (fresh && v->Top == 0)
                clipped(part, available);
            else
                v->Top = available;
        }
        // The stretched views that follow the band: on over this page while the band goes on
        // past it, else ending here.
        bool more = false;
        for (const Part& part : parts)
            more = more || (!part.done && !follows(part));
        for (Part& part : parts) {
            if (part.done || !follows(part)) continue;
            if (part.cycle == cycle) {
                // It printed down to this page's bottom already.
                if (!more) part.done = true;
            } else if (more) {
                part.view->Top = 0;
                part.view->Height = available + 1;
                printPart(part);
                part.cycle = cycle;
                bottom = std::max(bottom, available);
            } else {
                part.done = part.deferred = true;
            }
        }
        bool left = false;
        for (Part& part : parts)
            if (!part.done) {
                part.view->Top -= available;
                left = true;
            }
        if (!left || stopped()) break;
        MaxDy = bottom;
        p->NewColumn(this);
        y = p->CurY;
    }
    MaxDy = bottom;
    for (Part& part : parts)
        if (part.deferred && !stopped()) {
            part.view->Top = 0;
            part.view->Height = MaxDy;
            printPart(part);
        }
    for (Part& part : parts) {
        part.view->Top = part.top;
        part.view->Height = part.height;
        if (part.stretch) part.stretch->DrawMode = 0;
    }
    p->CurY = y + MaxDy;
}

TfrTotal& TfrBand::AddTotal(const QString& Descriptor) {
    for (TfrTotal& t : Totals)
        if (t.Descriptor == Descriptor) return t;
    TfrTotal t;
    t.Descriptor = Descriptor;
    QStringList f = Descriptor.split(QChar(1));
    if (f.size() > 5) t.Column = f.takeFirst().toInt();
    t.Footer = f.value(0);
    t.Code = f.value(1).isEmpty() ? 0 : f.value(1)[0].unicode();
    t.Expression = f.value(2);
    t.CountInvisible = Trim(f.value(3)) == u"1"_s;
    t.Value = Variant(0);
    Totals.push_back(t);
    return Totals.back();
}

namespace {

// A total over no records: SUM, COUNT, MAX and AVG are 0; MIN has no value (its starting
// point, far above any value, is not one to print) and prints empty.
Variant emptyTotal(int Code) {
    return Code == 12 ? Null() : Variant(0);
}

} // namespace

Variant TfrBand::GetTotal(const QString& Descriptor) const {
    for (const TfrTotal& t : Totals) {
        if (t.Descriptor != Descriptor) continue;
        if (t.Count == 0 && (t.Code == 12 || t.Code == 13 || t.Code == 14))
            return emptyTotal(t.Code);
        if (t.Code == 14) return Variant(t.Value.AsDouble() / t.Count);
        return t.Value;
    }
    // A cross column no record reached yet: its pattern's empty value.
    const qsizetype k = Descriptor.indexOf(QChar(1));
    const QString pattern = u"0"_s + Descriptor.mid(k);
    for (const TfrTotal& t : Totals)
        if (k > 0 && t.Column == 0 && t.Descriptor == pattern) return emptyTotal(t.Code);
    return Null();
}

void TfrBand::AccumulateColumnTotals(int Column) {
    std::vector<size_t> patterns;
    for (size_t i = 0; i < Totals.size(); ++i)
        if (Totals[i].Column == 0) patterns.push_back(i);
    if (patterns.empty()) return;
    std::vector<size_t> columns;
    for (size_t i : patterns) {
        const QString d = Totals[i].Descriptor;
        const QString own = QString::number(Column) + d.mid(d.indexOf(QChar(1)));
        size_t k = 0;
        while (k < Totals.size() && Totals[k].Descriptor != own)
            ++k;
        if (k == Totals.size()) {
            TfrTotal t = Totals[i];
            t.CheckedEpoch = 0;
            t.Descriptor = own;
            t.Column = Column;
            t.Value = Variant(0);
            t.Count = 0;
            Totals.push_back(t);
        }
        columns.push_back(k);
    }
    std::vector<TfrTotal*> list;
    for (size_t k : columns)
        list.push_back(&Totals[k]);
    accumulate(list.data(), list.size());
}

void TfrBand::AccumulateTotals() {
    // (the band's totals are few: their list is kept on the stack)
    QVarLengthArray<TfrTotal*, 16> list;
    for (TfrTotal& t : Totals)
        if (t.Column < 0) list.push_back(&t);
    accumulate(list.data(), size_t(list.size()));
}

void TfrBand::accumulate(TfrTotal* const* List, size_t Count) {
    if (Count == 0) return;
    TfrGlobals& g = frGlobals();
    TfrBand* savedBand = g.ActiveBand;
    g.ActiveBand = this;
    const QString* lastExpr = nullptr;
    Variant lastValue;
    for (size_t i = 0; i < Count; ++i) {
        TfrTotal& t = *List[i];
        if (!Visible && !t.CountInvisible) continue;
        const Variant* v = &lastValue;
        if (t.Code != 15 && !(lastExpr && *lastExpr == t.Expression)) {
            TfrReport* r = activeReport();
            r->MakeCurrent();
            // A number field read straight from the field, as the lookup would read it (none
            // counted as 0); the field found once under the band's epoch while it holds and
            // nothing has changed since the band began.
            const bool unchanged = checkEpoch != 0 && g.Changes == checkKey.Changes &&
                                   TDataSet::ShapeChanges() == checkKey.Shapes &&
                                   r == checkKey.Report &&
                                   r->Dictionary.Generation() == checkKey.Generation;
            TField* f;
            if (unchanged && t.CheckedEpoch == checkEpoch) {
                f = t.CheckedField;
            } else {
                f = r->HintedField(t.Expression, t.Hint);
                t.CheckedEpoch = unchanged ? checkEpoch : 0;
                t.CheckedField = f;
            }
            double d;
            if (f && frIsExactly<TFloatField>(*f)) {
                lastValue = static_cast<TFloatField*>(f)->GetValue(d) ? Variant(d) : Variant(0);
            } else {
                // (any other field read as the lookup reads it)
                if (f)
                    frGetFieldValue(f, lastValue);
                else
                    r->GetVariableValue(t.Expression, lastValue, &t.Hint);
                if (VarIsNull(lastValue) || VarIsClear(lastValue))
                    lastValue = Variant(0);
                else if (VarType(lastValue) == varString)
                    lastValue = Variant(StrToFloatDef(Trim(VarToStr(lastValue)), 0));
            }
            lastExpr = &t.Expression;
        }
        switch (t.Code) {
        case 11:
        case 14:
            t.Value += *v;
            break;
        case 12:
            if (t.Count == 0 || v->AsDouble() < t.Value.AsDouble()) t.Value = *v;
            break;
        case 13:
            if (t.Count == 0 || v->AsDouble() > t.Value.AsDouble()) t.Value = *v;
            break;
        case 15: {
            static const Variant one(1);
            t.Value += one;
            break;
        }
        default:
            break;
        }
        ++t.Count;
    }
    g.ActiveBand = savedBand;
}

bool TfrBand::sameGroupText() const {
    // As the lookup of the condition's one name reads it when it resolved to a field last
    // time and nothing it passes by has changed (no handler of the report's values).
    TfrGlobals& g = frGlobals();
    const TfrPostfixHint& h = GroupHint;
    TfrReport* r = g.ConnectedReport;
    if (!h.Made || !h.Bracketed || !r || !g.frParser.OnGetValue || r->OnGetValue ||
        VarType(LastGroupValue) != varString || !frSameText(h.Postfix, GroupCondition))
        return false;
    r->MakeCurrent();
    TField* f = r->Dictionary.ResolvedField(h.Hint, frCurrentBandDataSet());
    if (!f || !frIsExactly<TStringField>(*f) || f->OnGetText) return false;
    // (the bytes compared where the row keeps them; a null text is told in full)
    return static_cast<TStringField*>(f)->MatchesText(LastGroupValue.AsString(), false);
}

void TfrBand::ResetTotals() {
    if (Typ == btGroupHeader) {
        TfrGlobals& g = frGlobals();
        TfrBand* saved = g.ActiveBand;
        g.ActiveBand = DataBand ? DataBand : this;
        LastGroupValue = frCalcPostfix(GroupCondition, GroupHint);
        g.ActiveBand = saved;
        return;
    }
    if (!TotalsBand) return;
    for (TfrTotal& t : TotalsBand->Totals)
        if (AnsiSameText(t.Footer, Name)) {
            t.Value = Variant(0);
            t.Count = 0;
        }
}

// ---- TfrPage: the usable area --------------------------------------------------------------

int TfrPage::TopLimit() const {
    if (!UseMargins) return 0;
    return frClampCoord(pgMargins[1] != 0 ? pgMargins[1] : PrintableArea.OffsetY);
}

int TfrPage::BottomLimit() const {
    const TfrPageMetrics& m = PrintableArea;
    int64_t b = !UseMargins         ? m.PageHeight
                : pgMargins[3] != 0 ? int64_t(m.PageHeight) - pgMargins[3]
                                    : int64_t(m.OffsetY) + m.PrintableHeight;
    TfrBand* f = Bands[btPageFooter].get();
    if (frGlobals().ReportRunning && f && f->IsShown()) b -= f->dy;
    return frClampCoord(b);
}

// ---- TfrPage: bands ---------------------------------------------------------------------

void TfrPage::PrepareBuild() {
    TfrGlobals& g = frGlobals();
    TfrReport* r = activeReport();
    if (PageType == ptReport && BandsBuilt && r && r->TwoPass == 0xFFFF && r->FinalPass) {
        for (auto& b : Bands)
            for (TfrBand* c = b.get(); c; c = c->Next)
                if (c->DataSet) c->DataSet->First();
        return;
    }
    if (PageType == ptDialog) {
        g.ActivePage = this;
        // The final pass of a two-pass build keeps the answers of the first.
        const bool answered = r && r->TwoPass == 0xFFFF && r->FinalPass;
        if (!answered && frShowDialogPage(this) && r) r->Terminated = true;
        BandsBuilt = 1;
        return;
    }
    for (int t = 0; t < 23; ++t)
        Bands[t] = std::make_unique<TfrBand>(t, this);
    LinkBands();
    RecordCount = 1;
    BandsBuilt = 1;
}

void TfrPage::LinkBands() {
    TfrGlobals& g = frGlobals();
    g.ActivePage = this;
    Notified.clear();
    std::vector<TfrView*> unplaced;
    for (int i = 0; i < Objects.Count(); ++i) {
        TfrView* v = GetObject(i);
        v->Parent = nullptr;
        v->ParentPage = this;
        if (v->Typ != gtBand) {
            unplaced.push_back(v);
            designedPlaces.push_back({v, v->Left, v->Top});
        }
    }
    // Band views become bands, further ones of a type chained after the first by their top.
    std::vector<TfrBand*> all;
    for (int t = 0; t < 23; ++t) {
        std::vector<TfrBandView*> views;
        for (int i = 0; i < Objects.Count(); ++i)
            if (auto* bv = dynamic_cast<TfrBandView*>(GetObject(i)); bv && bv->GetBandType() == t)
                views.push_back(bv);
        std::stable_sort(views.begin(), views.end(),
                         [](TfrBandView* a, TfrBandView* b) { return a->Top < b->Top; });
        TfrBand* prev = nullptr;
        for (TfrBandView* bv : views) {
            TfrBand* b;
            if (!prev) {
                b = Bands[t].get();
            } else {
                ChainedBands.push_back(std::make_unique<TfrBand>(t, this));
                b = ChainedBands.back().get();
                prev->Next = b;
                b->Prev = prev;
            }
            b->View = bv;
            b->Name = bv->Name;
            b->Script.Assign(&bv->Script);
            b->y = bv->Top;
            b->dy = bv->Height;
            b->x = bv->Left;
            b->dx = bv->Width;
            b->Flags = bv->Flags;
            b->Visible = bv->Visible;
            b->Stretched = bv->Flags & flStretched;
            b->PrintIfSubsetEmpty = bv->Flags & flBandPrintIfSubsetEmpty;
            b->FormNewPage = !IsSubReport && (bv->Flags & flBandNewPageAfter);
            b->PageBreak = !IsSubReport && (bv->Flags & flBandBreaked);
            b->PrintChildIfInvisible = bv->Flags & flBandPrintChildIfInvisible;
            b->KeepChild = bv->Flags & flBandKeepChild;
            b->AttachDataSource(bv->GetDataSet());
            Bands[t]->ChainLast = b;
            all.push_back(b);
            prev = b;
        }
    }
    // Views lying within a cross band's width are its cells: their x becomes relative to it,
    // and the band they also lie in prints them once per cross record.
    for (TfrView* v : unplaced)
        for (int t = btCrossHeader; t <= btCrossFooter; ++t) {
            TfrBand* cb = Bands[t].get();
            if (!cb->View || v->Left < cb->x || v->Left + v->Width > cb->x + cb->dx) continue;
            v->Parent = cb;
            v->Left -= cb->x;
            cb->Objects.Add(v);
            break;
        }
    // Views go to the band whose height holds their top; the rest to the page's own band.
    for (TfrView* v : unplaced) {
        const bool cell = v->Parent != nullptr;
        for (TfrBand* b : all) {
            if (b->Typ >= btCrossHeader && b->Typ <= btCrossFooter) continue;
            if (v->Top >= b->y && v->Top <= b->y + b->dy) {
                if (cell)
                    b->HasCrossCells = true;
                else
                    v->Parent = b;
                v->Top -= b->y;
                b->Objects.Add(v);
                break;
            }
        }
        if (!v->Parent) {
            v->Parent = Bands[btNone].get();
            Bands[btNone]->Objects.Add(v);
        }
    }
    // Headers, footers and groups of each data level.
    const int levels[3][3] = {{btMasterHeader, btMasterData, btMasterFooter},
                              {btDetailHeader, btDetailData, btDetailFooter},
                              {btSubDetailHeader, btSubDetailData, btSubDetailFooter}};
    // A header belongs to the first data band of its level that starts below it (touching it
    // or further down), a footer to the last one that ends above it, each data band taking one of
    // each: two lists on one page keep their own headers and footers. A data band without a dataset
    // of its own prints with the one before it that has one: that band runs the records, and its
    // header and footer are the list's.
    auto looping = [](TfrBand* d) {
        TfrBand* b = d;
        while (b && !b->DataSet)
            b = b->Prev;
        return b ? b : d;
    };
    for (const auto& l : levels) {
        std::vector<TfrBand*> data;
        for (TfrBand* d = Bands[l[1]].get(); d && d->View; d = d->Next)
            data.push_back(d);
        for (TfrBand* h = Bands[l[0]].get(); h && h->View; h = h->Next)
            for (TfrBand* d : data)
                if (h->y + h->dy <= d->y && !looping(d)->Header) {
                    looping(d)->Header = h;
                    h->DataBand = looping(d);
                    break;
                }
        for (TfrBand* f = Bands[l[2]].get(); f && f->View; f = f->Next)
            for (auto it = data.rbegin(); it != data.rend(); ++it)
                if ((*it)->y + (*it)->dy <= f->y && !looping(*it)->Footer) {
                    looping(*it)->Footer = f;
                    f->DataBand = looping(*it);
                    break;
                }
    }
    // Group headers and group footers pair as nested groups: the lowest header on the page with
    // the highest footer, the header above it with the next footer, and so on.
    std::vector<TfrBand*> headers, footers;
    for (TfrBand* b = Bands[btGroupHeader].get(); b && b->View; b = b->Next)
        headers.push_back(b);
    for (TfrBand* b = Bands[btGroupFooter].get(); b && b->View; b = b->Next)
        footers.push_back(b);
    for (size_t k = 0; k < headers.size() && k < footers.size(); ++k)
        headers[headers.size() - 1 - k]->Footer = footers[k];
    // Each group header, in page order, joins the groups of the data band its master name
    // names, wherever that band stands, or of the Master data band when it names none. A name
    // no data band has leaves the header out.
    TfrBand* masterData = Bands[btMasterData].get();
    for (TfrBand* gh : headers) {
        const QString master = Trim(gh->View->Master);
        TfrBand* data = nullptr;
        if (master.isEmpty()) {
            if (masterData->IsShown()) data = masterData;
        } else {
            for (int t : {btMasterData, btDetailData, btSubDetailData})
                for (TfrBand* b = Bands[t].get(); b && b->View && !data; b = b->Next)
                    if (AnsiSameText(b->Name, master)) data = looping(b);
        }
        if (!data) continue;
        gh->DataBand = data;
        if (gh->Footer) gh->Footer->DataBand = data;
        if (!data->FirstGroup) data->FirstGroup = gh;
        if (data->LastGroup) {
            data->LastGroup->NextGroup = gh;
            gh->PrevGroup = data->LastGroup;
        }
        data->LastGroup = gh;
    }
    // A cross data band without a dataset of its own may name the cross records of each row
    // band: "name=source;name=source...".
    if (TfrBand* cd = Bands[btCrossData].get(); cd->IsShown()) {
        const QString text = cd->View->GetDataSet();
        if (text.contains(u';'))
            for (const QString& pair : text.split(u';', Qt::SkipEmptyParts)) {
                const int eq = pair.indexOf(u'=');
                if (eq <= 0) continue;
                const QString name = Trim(pair.left(eq)), source = Trim(pair.mid(eq + 1));
                for (TfrBand* b : all) {
                    if (b->Typ < btMasterHeader || b->Typ > btChild || !AnsiSameText(b->Name, name))
                        continue;
                    TfrDataset* ds = frGetDataset(source);
                    if (!ds)
                        throw EfrBuildError(
                            u"Набір даних \"%1\" смуги \"%2\" не знайдено"_s.arg(source, b->Name));
                    if (b->CrossDataSetOwned) delete b->CrossDataSet;
                    b->CrossDataSet = ds;
                    b->CrossDataSetOwned = frIsCountDataset(source);
                    ds->Init();
                }
            }
    }
    // Children by name.
    for (TfrBand* b : all)
        if (b->View && !b->View->ChildBand.isEmpty())
            for (TfrBand* c = Bands[btChild].get(); c && c->View; c = c->Next)
                if (AnsiSameText(c->Name, b->View->ChildBand)) {
                    b->Child = c;
                    c->ChildOf = b;
                }
}

void TfrPage::PrepareLinks() {
    if (PageType != ptReport || !Bands[0]) return;
    TfrGlobals& g = frGlobals();
    TfrReport* r = activeReport();
    std::vector<TfrBand*> all, candidates;
    for (auto& head : Bands)
        for (TfrBand* b = head.get(); b; b = b->Next) {
            all.push_back(b);
            if ((b->IsDataBand() || b->Typ == btCrossData) && b->IsShown()) candidates.push_back(b);
        }
    g.PreparingAggregates = true;
    TScopeGuard done([&] {
        g.PreparingAggregates = false;
        AggregateCandidate = nullptr;
    });
    for (TfrBand* cand : candidates) {
        AggregateCandidate = cand;
        for (TfrBand* b : all) {
            if (!b->IsShown()) continue;
            g.ActiveBand = b;
            for (int i = 0; i < b->Objects.Count(); ++i) {
                auto* v = b->Objects.Get<TfrView>(i);
                QStringList calls;
                TAggregateFunctionsSplitter split(&calls);
                if (v->Typ == gtMemo) split.SplitMemo(&v->Memo);
                TfrActiveViewScope scope(v);
                for (const QString& c : calls) {
                    Variant ignored;
                    try {
                        ignored = g.frParser.Calc(c);
                    } catch (const Exception&) {
                        // an aggregate whose arguments do not read yet: not a total
                    }
                }
            }
        }
    }
    done.End();
    (void)r;
}

void TfrPage::FinishBuild() {
    for (auto& b : Bands)
        b.reset();
    ChainedBands.clear();
    // The views' tops were made relative to their bands: the next build links them again.
    for (const auto& [v, left, top] : designedPlaces) {
        v->Left = left;
        v->Top = top;
    }
    designedPlaces.clear();
    for (int i = 0; i < Objects.Count(); ++i)
        GetObject(i)->Parent = nullptr;
    pending.clear();
    Steps.clear();
    StepIndex = 0;
    RecordMode = false;
    PendingBand = nullptr;
    LastShownBand = nullptr;
    BandsBuilt = 0;
    Processed = false;
}

// ---- TfrPage: formation -----------------------------------------------------------------

void TfrPage::ResetLocalCount(TfrBand* Band, int Value) {
    Band->LocalCount = Value;
    for (int i = 0; i < Band->Objects.Count(); ++i)
        if (auto* m = dynamic_cast<TfrMemoView*>(Band->Objects.Get<TfrView>(i)))
            m->LastValue.clear();
}

void TfrPage::ShowBand(TfrBand* Band) {
    if (!Band) return;
    if (RecordMode)
        AddStep(Band, 0);
    else
        Band->Show();
}

void TfrPage::AddStep(TfrBand* Band, int Action) {
    Steps.push_back({Band, Action});
}

bool TfrPage::PlaySteps() {
    for (; StepIndex < Steps.size(); ++StepIndex) {
        if (stopped()) return false;
        TfrBand* b = Steps[StepIndex].Band;
        switch (Steps[StepIndex].Action) {
        case 0:
            if (TfrBand* waiting = PendingBand) {
                // The band of this step runs its sub-reports on over the new page.
                if (waiting->ContinueSubReports(false)) return true;
                break;
            }
            if (b->Show()) return true; // did not fit: shown again on the next page
            break;
        case 1:
            b->DataSet->First();
            ResetLocalCount(b, 1);
            b->GlobalCount = 1;
            break;
        default:
            b->DataSet->Next();
            ++RecordCount;
            ++b->GlobalCount;
            ++b->LocalCount;
            break;
        }
    }
    return false;
}

bool TfrPage::ShowBandByName(const QString& BandName) {
    for (auto& head : Bands)
        for (TfrBand* b = head.get(); b; b = b->Next)
            if (b->View && AnsiSameText(b->Name, BandName)) {
                b->Show();
                return true;
            }
    return false;
}

void TfrPage::NewPage() {
    TfrGlobals& g = frGlobals();
    TfrReport* out = outputReport();
    activeReport()->Progress(out->EMFPages.Count() + 1);
    if (!Finishing) ShowBand(Bands[btColumnFooter].get());
    ShowPageFooters();
    BottomY = BottomLimit();
    out->EMFPages.Add(this);
    g.PageNo = out->EMFPages.Count() - 1;
    g.AppendToLastPage = false;
    ShowBand(Bands[btOverlay].get());
    CurY = TopLimit();
    CurColumn = 0;
    XOffset = LeftLimit();
    ShowBand(Bands[btPageHeader].get());
    ShowBand(Bands[btColumnHeader].get());
    FreshPageY = CurY;
}

void TfrPage::NewColumn(TfrBand* Band) {
    if (CurColumn < ColCount - 1) {
        ShowBand(Bands[btColumnFooter].get());
        ++CurColumn;
        XOffset += ColWidth + ColGap;
        CurY = ColumnTopY;
        ShowBand(Bands[btColumnHeader].get());
        FreshPageY = CurY;
    } else {
        NewPage();
    }
    // Group headers above the band that asked show again when they repeat.
    for (TfrBand* gh = Bands[btGroupHeader].get(); gh && gh->View; gh = gh->Next) {
        if (!Band || gh->y >= Band->y) break;
        if ((gh->Flags & flBandRepeatHeader) && !Finishing) {
            gh->RepeatingHeader = true;
            gh->Show();
            gh->RepeatingHeader = false;
        }
    }
    if (Band && Band->IsDataBand() && Band->Header && (Band->Header->Flags & flBandRepeatHeader)) {
        Band->Header->RepeatingHeader = true;
        Band->Header->Show();
        Band->Header->RepeatingHeader = false;
    }
    FreshPageY = CurY;
}

void TfrPage::ShowPageFooters() {
    TfrGlobals& g = frGlobals();
    TfrReport* out = outputReport();
    CurColumn = 0;
    XOffset = LeftLimit();
    TfrBand* f = Bands[btPageFooter].get();
    const int savedPage = g.PageNo;
    if (g.OutputPageIndex == g.ReportFirstPage && f && f->IsShown() &&
        !(f->Flags & flBandOnFirstPage)) {
        g.OutputPageIndex = out->EMFPages.Count();
        return;
    }
    for (int i = g.OutputPageIndex; i < out->EMFPages.Count(); ++i) {
        if (!(g.AppendToLastPage && g.LastFooterShown)) {
            g.PageNo = i;
            TfrReport* r = activeReport();
            if (r && r->OnEndPage) r->OnEndPage(i);
            if (g.RootReport && g.RootReport != r && g.RootReport->OnEndPage)
                g.RootReport->OnEndPage(i);
            ShowBand(f);
        }
        g.OutputPageIndex = i + 1;
    }
    g.OutputPageIndex = out->EMFPages.Count();
    g.PageNo = savedPage;
}

void TfrPage::addPending(TfrBand* Band) {
    if (Band) pending.push_back(Band);
}

void TfrPage::showPending() {
    std::vector<TfrBand*> list;
    list.swap(pending);
    for (TfrBand* b : list)
        if (b->IsShown()) ShowBand(b);
    // (the list's memory kept for the next bands, which come with every record)
    if (pending.empty()) {
        list.clear();
        pending.swap(list);
    }
}

void TfrPage::RunDataLevel(int Level) {
    static const int dataTypes[3] = {btMasterData, btDetailData, btSubDetailData};
    for (TfrBand* band = Bands[dataTypes[Level - 1]].get(); band; band = band->Next) {
        TfrDataset* ds = band->DataSet;
        if (!ds) continue;
        ds->First();
        if (RecordMode) {
            AddStep(band, 1);
        } else {
            ResetLocalCount(band, 1);
            band->GlobalCount = 1;
        }
        for (TfrBand* gh = band->FirstGroup; gh; gh = gh->NextGroup) {
            gh->LocalCount = 0;
            gh->GlobalCount = 0;
            gh->LastGroupValue = Variant();
        }
        if (ds->Eof()) continue;
        for (TfrBand* gh = band->FirstGroup; gh; gh = gh->NextGroup) {
            ++gh->LocalCount;
            ++gh->GlobalCount;
            addPending(gh);
        }
        addPending(band->Header);
        if (band->Footer) band->Footer->ResetTotals();
        while (!ds->Eof() && !stopped()) {
            addPending(band);
            if (band->PrintIfSubsetEmpty) showPending();
            bool counts = true;
            if (Level < lastLevel) {
                const size_t before = pending.size();
                RunDataLevel(Level + 1);
                if (!pending.empty() && pending.size() >= before) {
                    if (band->PrintIfSubsetEmpty)
                        showPending();
                    else {
                        pending.pop_back();
                        counts = false;
                    }
                }
            } else {
                showPending();
            }
            ds->Next();
            TfrBand* broke = nullptr;
            TfrGlobals& g = frGlobals();
            for (TfrBand* gh = band->FirstGroup; gh && !broke; gh = gh->NextGroup) {
                if (ds->Eof() || VarIsClear(gh->LastGroupValue)) {
                    broke = gh;
                    break;
                }
                TfrBand* saved = g.ActiveBand;
                g.ActiveBand = band;
                if (!gh->sameGroupText()) {
                    const Variant now = frCalcPostfix(gh->GroupCondition, gh->GroupHint);
                    if (now != gh->LastGroupValue) broke = gh;
                }
                g.ActiveBand = saved;
            }
            if (broke) {
                const bool atEnd = ds->Eof();
                bool steppedBack = false;
                if (!atEnd) {
                    try {
                        ds->Prior();
                        steppedBack = true;
                    } catch (const Exception&) {
                    }
                }
                // The groups inside the one that broke start their numbering again; the one
                // that broke numbers on.
                for (TfrBand* gh = band->LastGroup; gh; gh = gh->PrevGroup) {
                    addPending(gh->Footer);
                    if (gh->Footer) gh->Footer->LocalCount = 0;
                    if (gh == broke) break;
                    gh->LocalCount = 0;
                }
                showPending();
                if (!atEnd) {
                    if (steppedBack) ds->Next();
                    if (broke->FormNewPage && broke->Visible) NewPage();
                    for (TfrBand* gh = broke; gh; gh = gh->NextGroup) {
                        ++gh->LocalCount;
                        ++gh->GlobalCount;
                        addPending(gh);
                    }
                    band->LocalCount = 0;
                }
            }
            if (RecordMode) {
                AddStep(band, 2);
            } else if (counts) {
                ++RecordCount;
                ++band->GlobalCount;
                ++band->LocalCount;
                if (!ds->Eof() && band->FormNewPage && band->Visible) NewPage();
            }
        }
        if (!pending.empty())
            pending.pop_back();
        else
            ShowBand(band->Footer);
    }
}

void TfrPage::BuildOutput() {
    TfrGlobals& g = frGlobals();
    TfrReport* r = activeReport();
    TfrReport* out = outputReport();
    TfrBand* master = Bands[btMasterData].get();
    if (!r->PrintIfEmpty) {
        bool empty = true;
        try {
            if (master->DataSet) {
                master->DataSet->First();
                empty = master->DataSet->Eof();
            }
        } catch (const Exception&) {
            empty = true;
        }
        if (empty) {
            if (g.AppendToLastPage) ++g.OutputPageIndex;
            return;
        }
    }
    if (RecordMode) {
        // A sub-report's page: only its data levels, recorded for the band that holds it.
        pending.clear();
        lastLevel = 0;
        for (int l = 0; l < 3; ++l)
            if (Bands[btMasterData + 3 * l]->IsShown()) lastLevel = l + 1;
        if (lastLevel > 0) RunDataLevel(1);
        pending.clear();
        return;
    }
    Finishing = false;
    frRunScriptText(&Script);
    if (g.AppendToLastPage && g.LastPageY == g.LastPageBottom) {
        g.AppendToLastPage = false;
        g.LastFooterShown = false;
        g.OutputPageIndex = out->EMFPages.Count();
    }
    BottomY = g.AppendToLastPage && g.LastFooterShown ? g.LastPageBottom : BottomLimit();
    CurColumn = 0;
    XOffset = LeftLimit();
    ColWidth =
        (RightLimit() - LeftLimit() - (std::max(ColCount, 1) - 1) * ColGap) / std::max(ColCount, 1);
    if (g.AppendToLastPage && out->EMFPages.Count() > 0) {
        CurY = g.LastPageY;
        g.PageNo = out->EMFPages.Count() - 1;
    } else {
        out->EMFPages.Add(this);
        g.PageNo = out->EMFPages.Count() - 1;
        CurY = TopLimit();
        ShowBand(Bands[btOverlay].get());
        ShowBand(Bands[btNone].get());
    }
    FreshPageY = CurY;
    ColumnTopY = CurY;
    if (!r->OnManualBuild) {
        const int pages = out->EMFPages.Count();
        TfrBand* title = Bands[btReportTitle].get();
        ShowBand(title);
        if (out->EMFPages.Count() == pages) {
            TfrBand* ph = Bands[btPageHeader].get();
            if (ph->IsShown() && (ph->Flags & flBandOnFirstPage)) ShowBand(ph);
            ShowBand(Bands[btColumnHeader].get());
            // Below a title the page holds content already: a band that does not fit moves
            // on to a fresh page.
            if (!title->IsShown() || !title->Visible) FreshPageY = CurY;
        }
        pending.clear();
        lastLevel = 0;
        for (int l = 0; l < 3; ++l)
            if (Bands[btMasterData + 3 * l]->IsShown()) lastLevel = l + 1;
        if (lastLevel > 0) RunDataLevel(1);
    }
    if (r->OnManualBuild) {
        r->OnManualBuild(this);
    } else {
        Finishing = true;
        ShowBand(Bands[btColumnFooter].get());
        TfrBand* cf = Bands[btColumnFooter].get();
        const int cfdy = cf->dy;
        cf->dy = 0;
        ShowBand(Bands[btReportSummary].get());
        cf->dy = cfdy;
        Finishing = false;
    }
    g.LastPageY = CurColumn > 0 ? BottomLimit() : CurY;
    g.LastPageBottom = BottomY;
    CurColumn = 0;
    XOffset = LeftLimit();
    g.LastFooterShown = false;
    const int before = g.OutputPageIndex;
    if (!r->OnManualBuild) {
        TfrBand* f = Bands[btPageFooter].get();
        if ((f->Flags & flBandOnLastPage) ||
            (out->EMFPages.Count() == g.ReportFirstPage + 1 &&
             g.OutputPageIndex == g.ReportFirstPage && (f->Flags & flBandOnFirstPage))) {
            const int flags = f->Flags;
            f->Flags |= flBandOnFirstPage;
            g.LastFooterShown = f->IsShown();
            if (g.LastFooterShown) ShowPageFooters();
            f->Flags = flags;
        }
    }
    if (r->OnEndPage) r->OnEndPage(g.OutputPageIndex);
    if (out != r && out->OnEndPage) out->OnEndPage(g.OutputPageIndex);
    g.OutputPageIndex = std::max(before, g.OutputPageIndex);
    LastShownBand = nullptr;
}

// ---- aggregates ---------------------------------------------------------------------------

bool frAggregate(const QString& Name, const Variant& p1, const Variant& p2, const Variant& p3,
                 Variant& Value) {
    static const char* names[] = {"SUM", "MIN", "MAX", "AVG", "COUNT"};
    int code = 0;
    for (int i = 0; i < 5; ++i)
        if (Name == QLatin1StringView(names[i])) code = 11 + i;
    if (code == 0) return false;
    TfrGlobals& g = frGlobals();
    TfrBand* active = g.ActiveBand;
    const QString expr = VarToStr(p1);
    const QString bandName = Trim(VarToStr(code == 15 ? p1 : p2));
    const QString options = VarToStr(code == 15 ? p2 : p3);
    auto descriptor = [&](const QString& footer) {
        const QChar sep(1);
        return footer + sep + QChar(code) + sep + expr + sep + options + sep;
    };
    if (!active) return true;
    if (g.PreparingAggregates) {
        TfrPage* page = active->Parent;
        TfrBand* cand = page ? page->AggregateCandidate : nullptr;
        if (!cand) return true;
        QString want = bandName;
        if (want.isEmpty()) {
            if (dataTypeOf(active->Typ) != cand->Typ) return true;
            want = cand->Name;
        }
        if (!AnsiSameText(want, cand->Name)) return true;
        // A cell in a cross data column of a row keeps a total per column.
        const bool perColumn = active->HasCrossCells && g.ActiveView && g.ActiveView->Parent &&
                               g.ActiveView->Parent->Typ == btCrossData;
        cand->AddTotal(descriptor((perColumn ? u"0"_s + QChar(1) : QString()) + active->Name));
        active->TotalsBand = cand;
        Value = Variant(0);
        return true;
    }
    if (active->Typ == btCrossData && active->TotalsBand) {
        // A cross data cell of a row: the total of its column, kept by the data band the row
        // takes its totals from.
        TfrBand* row = active->TotalsBand;
        TfrBand* holder = row->IsDataBand() ? row : row->TotalsBand;
        TfrPage* page = active->Parent;
        if (holder && page)
            Value = holder->GetTotal(
                descriptor(QString::number(page->CrossColumn) + QChar(1) + row->Name));
        return true;
    }
    if (active->TotalsBand) Value = active->TotalsBand->GetTotal(descriptor(active->Name));
    return true;
}
