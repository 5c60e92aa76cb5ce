// The report component's building, showing and printing: the passes of a build, the values
// and procedures only a build knows, progress texts, and printing the prepared pages.
#include "FR_Class.h"
#include "FR_DBSet.h"
#include "FR_Progr.h"
#include "FR_View.h"
#include "ScopeGuard.h"

#include "Dates.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// The dataset against which the band being printed reads its fields: its own, else its data
// band's, else the page's master data band's.
TfrDataset* bandDataset() {
    TfrGlobals& g = frGlobals();
    TfrBand* b = g.ActiveBand;
    if (!b) return g.ActiveReport ? g.ActiveReport->Dataset : nullptr;
    if (b->DataSet) return b->DataSet;
    if (b->DataBand && b->DataBand->DataSet) return b->DataBand->DataSet;
    if (b->TotalsBand && b->TotalsBand->DataSet) return b->TotalsBand->DataSet;
    if (TfrPage* p = b->Parent; p && p->Bands[btMasterData]) return p->Bands[btMasterData]->DataSet;
    return nullptr;
}

// The band whose record numbers LINE# reads: the current band when it has a dataset, else the
// topmost band of its chain of parents (a child band counts its parent's records). A group
// header numbers its groups; another header or footer reads its data band's count.
TfrBand* lineBand() {
    TfrBand* b = frGlobals().ActiveBand;
    if (!b) return nullptr;
    if (b->DataSet) return b;
    for (int guard = 0; b->ChildOf && guard < 100; ++guard)
        b = b->ChildOf;
    if (b->DataSet || !b->DataBand || b->Typ == btGroupHeader) return b;
    return b->DataBand;
}

bool buildValue(const QString& Name, Variant& v) {
    TfrGlobals& g = frGlobals();
    TfrPage* p = g.ActivePage;
    if (const bool line = Name == "LINE#"_L1; line || Name == "LINETHROUGH#"_L1) {
        TfrBand* b = lineBand();
        if (!b) return false;
        v = Variant(line ? b->LocalCount : b->GlobalCount);
        return true;
    }
    if (!p) return false;
    if (Name == "COLUMN#"_L1) {
        v = Variant(p->CurColumn + 1);
    } else if (Name == "CURRENT#"_L1) {
        v = Variant(p->RecordCount);
    } else if (Name == "CURY"_L1) {
        v = Variant(p->CurY);
    } else if (Name == "FREESPACE"_L1) {
        v = Variant(p->BottomY - p->CurY);
    } else if (Name == "PAGEHEIGHT"_L1) {
        v = Variant(p->PrintableArea.PageHeight);
    } else if (Name == "PAGEWIDTH"_L1) {
        v = Variant(p->PrintableArea.PageWidth);
    } else {
        return false;
    }
    return true;
}

bool buildFunction(const QString& Name, const Variant& p1, const Variant& p2, const Variant& p3,
                   Variant& v) {
    TfrGlobals& g = frGlobals();
    if (frAggregate(Name, p1, p2, p3, v)) return true;
    if (Name == "NEWPAGE"_L1 || Name == "NEWCOLUMN"_L1) {
        if (TfrBand* b = g.ActiveBand)
            ++(Name == "NEWPAGE"_L1 ? b->NewPageRequests : b->NewColumnRequests);
        return true;
    }
    if (Name == "SHOWBAND"_L1) {
        if (g.ActivePage) g.ActivePage->ShowBandByName(Trim(VarToStr(p1)));
        return true;
    }
    return false;
}

// Puts the engine's hooks for a build in place, and the previous ones back at the end.
class BuildHooks {
public:
    BuildHooks() : g(frGlobals()) {
        value = g.BuildValue;
        function = g.BuildFunction;
        dataset = g.CurrentBandDataset;
        g.BuildValue = buildValue;
        g.BuildFunction = buildFunction;
        g.CurrentBandDataset = bandDataset;
    }
    ~BuildHooks() {
        g.BuildValue = value;
        g.BuildFunction = function;
        g.CurrentBandDataset = dataset;
    }
    BuildHooks(const BuildHooks&) = delete;
    BuildHooks& operator=(const BuildHooks&) = delete;

private:
    TfrGlobals& g;
    decltype(TfrGlobals::BuildValue) value;
    decltype(TfrGlobals::BuildFunction) function;
    decltype(TfrGlobals::CurrentBandDataset) dataset;
};

} // namespace

void TfrReport::Progress(int Number) {
    TfrGlobals& g = frGlobals();
    if (OnProgress) {
        OnProgress(Number);
        return;
    }
    if (!ShowProgress || !g.ProgressForm) return;
    QString line = ProgressText + u"  "_s + QString::number(Number);
    if (((TwoPass == 0xFFFF && FinalPass) || exporting) && g.TotalPages > 0)
        line += u' ' + frLoadStr(55199) + u' ' + QString::number(g.TotalPages);
    g.ProgressForm->ShowProgress(ProgressCaption, ProgressText, line);
}

void TfrReport::runWithProgress(const std::function<void()>& Work) {
    if (!ShowProgress || OnProgress || frGlobals().ProgressForm || !frProgressWindowsShown()) {
        Work();
        return;
    }
    // However the window closed before the work was done (Cancel, the title bar), the work
    // counts as cancelled.
    if (!frRunWithProgress(this, ProgressCaption, ProgressText,
                           [&Work](const std::function<void(int)>&) { Work(); }))
        Terminated = true;
}

void TfrReport::SetPreview(TfrPreview* Value) {
    if (preview == Value) return;
    if (preview) preview->RemoveFreeNotification(this);
    preview = Value;
    if (preview) preview->FreeNotification(this);
}

bool TfrReport::hasFootersOnlyIfSeveralPages() const {
    for (int i = 0; i < Pages.Count(); ++i)
        for (int k = 0; k < Pages[i]->Objects.Count(); ++k)
            if (auto* b = dynamic_cast<TfrBandView*>(Pages[i]->GetObject(k));
                b && b->GetBandType() == btPageFooter && (b->Flags & flBandOnlyIfSeveralPages))
                return true;
    return false;
}

void TfrReport::BuildPages() {
    TfrGlobals& g = frGlobals();
    CanRebuild = true;
    Dictionary.ClearCache();
    // (the views may have changed since the last build: each is checked afresh)
    ++g.Changes;
    g.ErrorFlag = false;
    const bool multiple = ReportType == rtMultiple && Dataset;
    if (multiple) {
        Dataset->Init();
        Dataset->First();
    }
    for (int i = 0; i < Pages.Count(); ++i)
        Pages[i]->Processed = false;
    auto finish = [&] {
        for (int i = 0; i < Pages.Count(); ++i)
            if (Pages[i]->PageType == ptReport) Pages[i]->FinishBuild();
        for (int i = 0; i < Pages.Count(); ++i)
            if (Pages[i]->PageType == ptDialog) Pages[i]->FinishBuild();
        if (multiple) Dataset->Exit();
        g.ActivePage = nullptr;
        g.ActiveBand = nullptr;
    };
    TScopeGuard done(finish);
    for (int i = 0; i < Pages.Count() && !Terminated; ++i)
        if (Pages[i]->PageType == ptDialog && Pages[i]->Visible) Pages[i]->PrepareBuild();
    if (Terminated) {
        done.End();
        return;
    }
    for (int i = 0; i < Pages.Count(); ++i)
        for (int k = 0; k < Pages[i]->Objects.Count(); ++k)
            Pages[i]->GetObject(k)->PrepareObject();
    // The pages of sub-reports form only inside the bands that hold them.
    for (int i = 0; i < Pages.Count(); ++i)
        for (int k = 0; k < Pages[i]->Objects.Count(); ++k)
            if (auto* sr = dynamic_cast<TfrSubReportView*>(Pages[i]->GetObject(k));
                sr && sr->SubPage >= 0 && sr->SubPage < Pages.Count() && sr->SubPage != i)
                Pages[sr->SubPage]->IsSubReport = 1;
    for (int i = 0; i < Pages.Count(); ++i)
        if (TfrPage* p = Pages[i]; p->PageType == ptReport) {
            g.ActivePage = p;
            p->PrepareBuild();
            p->PrepareLinks();
        }
    // Inside a composite the pages go to the composite's prepared pages, after those of
    // the reports before; a first page that continues the last one keeps its state.
    TfrReport* out = g.RootReport ? g.RootReport : this;
    bool append = out != this && AppendToPrevious && out->EMFPages.Count() > 0;
    if (!append) {
        g.OutputPageIndex = out->EMFPages.Count();
        g.LastFooterShown = false;
        g.LastPageY = g.LastPageBottom = 0;
    }
    g.ReportFirstPage = out->EMFPages.Count();
    g.AppendToLastPage = false;
    do {
        for (int i = 0; i < Pages.Count() && !Terminated; ++i) {
            TfrPage* p = Pages[i];
            g.ActivePage = p;
            if (!p->Visible) {
                frRunScriptText(&p->Script);
            } else if (p->PageType == ptReport && !p->Processed && !p->IsSubReport) {
                g.AppendToLastPage =
                    append || (p->PrintToPrevPage && out->EMFPages.Count() > g.ReportFirstPage);
                append = false;
                p->BuildOutput();
            }
            const bool continues = i + 1 < Pages.Count() && Pages[i + 1]->PrintToPrevPage;
            if (!continues) Progress(out->EMFPages.Count());
        }
        if (multiple && !Terminated) Dataset->Next();
    } while (multiple && !Terminated && !Dataset->Eof());
    done.End();
}

bool TfrReport::PrepareReport() {
    TfrGlobals& g = frGlobals();
    SetPrinterTo(PrinterName);
    g.ReportRunning = true;
    const TDateTime now = Now();
    g.CurDate = DateOf(now);
    g.CurTime = now - DateOf(now);
    g.ActivePage = nullptr;
    g.ActiveBand = nullptr;
    MakeCurrent();
    TfrReport* const previousRoot = g.RootReport;
    g.RootReport = this;
    const bool twoPass = TwoPass != 0;
    const uint16_t twoPassFlag = TwoPass;

    // Scripts may change views freely: the template comes back after the build.
    TMemoryStream saved;
    SaveToStream(&saved);
    BuildHooks hooks;
    g.BuildWarnings.clear();

    QString error;
    bool cancelled = false;
    ProgressCaption = frLoadStr(55203) + (Title.isEmpty() ? QString() : u" - "_s + Title);
    // Both passes run in one progress window; its Cancel stops the build at its next check.
    auto passes = [&] {
        if (twoPass) {
            FinalPass = false;
            g.FirstPassRunning = true;
            ProgressText = frLoadStr(55204);
            Progress(1);
            BuildPages();
            if (Terminated) return;
            // Page footers printed only on documents of several pages leave their room to a
            // document of one page. Of two pages with them, it may fit one without them: that
            // is tried, and kept when it does.
            g.OnePageDocument = EMFPages.Count() <= 1;
            if (EMFPages.Count() == 2 && hasFootersOnlyIfSeveralPages()) {
                EMFPages.Clear();
                g.OnePageDocument = true;
                g.TotalPages = 1;
                Progress(1);
                BuildPages();
                if (Terminated) return;
                g.OnePageDocument = EMFPages.Count() == 1;
            }
            g.FirstPassRunning = false;
            g.TotalPages = EMFPages.Count();
            EMFPages.Clear();
            TwoPass = 0xFFFF;
            FinalPass = true;
            ProgressText = frLoadStr(55205);
            Progress(1);
            BuildPages();
        } else {
            g.TotalPages = 0;
            ProgressText = frLoadStr(55205);
            Progress(1);
            BuildPages();
        }
    };
    // Whatever a script, a function, an event or a dataset raises stops the build here, of
    // the platform's kind or not: the message names the view and says what happened, and the
    // report and the engine come back below as if no build had run.
    auto failed = [&] {
        if (!error.isEmpty()) return; // the first failure is the one to tell
        const QString what = frBuildFailureText(std::current_exception());
        if (what.isNull()) {
            cancelled = true; // a silent cancel on the way: nothing is built, nothing said
            return;
        }
        error = frLoadStr(55200) + u"\r\n"_s;
        if (TfrView* v = g.ActiveView) {
            for (int i = 0; i < v->Memo.Count(); ++i)
                error += v->Memo[i] + u"\r\n"_s;
        }
        error += u"\r\n"_s + frLoadStr(55201) + u' ' + GetName() + u"\r\n"_s;
        if (TfrView* v = g.ActiveView) error += frLoadStr(55202) + u' ' + v->Name + u"\r\n"_s;
        error += u"\r\n"_s + what;
    };
    try {
        if (OnBeginDoc) OnBeginDoc(this);
        Terminated = false;
        FinalPass = true;
        EMFPages.Clear();
        ProgressText = frLoadStr(twoPass ? 55204 : 55205);
        runWithProgress(passes);
        cancelled = Terminated;
    } catch (...) {
        failed();
    }
    g.FirstPassRunning = false;
    g.OnePageDocument = false;
    try {
        if (OnEndDoc) OnEndDoc(this);
    } catch (...) {
        failed();
    }
    {
        // The template read back is the one read before the build: what reading it has to say
        // was told then.
        auto show = std::exchange(g.ShowMessage, nullptr);
        TScopeGuard back([&g, &show] { g.ShowMessage = std::move(show); });
        saved.SetPosition(0);
        LoadFromStream(&saved);
    }
    TwoPass = twoPassFlag;
    FinalPass = false;
    g.ReportRunning = true;
    g.ActiveView = nullptr;
    g.ActiveBand = nullptr;
    g.ActivePage = nullptr;
    g.RootReport = previousRoot;
    MakeCurrent();
    if (!error.isEmpty()) {
        EMFPages.Clear();
        if (g.ShowMessage) g.ShowMessage(error, frLoadStr(SError));
        return false;
    }
    if (cancelled) {
        EMFPages.Clear();
        return false;
    }
    return true;
}

void TfrReport::ShowPreparedReport() {
    TfrGlobals& g = frGlobals();
    g.ReportRunning = true;
    if (EMFPages.Count() == 0) return;
    if (preview) {
        preview->Connect(this);
        return;
    }
    auto* form = new TfrPreviewForm(nullptr);
    form->FreeOnClose = true;
    form->SetCaption(frLoadStr(55207) + (Title.isEmpty() ? QString() : u" - "_s + Title));
    form->Options = TfrPreviewOptions::Of(this);
    TCustomForm* main = Application->GetMainForm();
    if (MDIPreview && main && main->GetFormStyle() == fsMDIForm) {
        // An MDI child is never modal: it shows among the main window's children.
        form->SetFormStyle(fsMDIChild);
        form->Options.ModalPreview = false;
    }
    if (!form->Options.ModalPreview) {
        form->ShowReport(this);
        return;
    }
    std::unique_ptr<TfrPreviewForm> owned(form);
    form->FreeOnClose = false;
    form->ShowReport(this);
}

void TfrReport::ShowReport() {
    if (PrepareReport()) ShowPreparedReport();
}

bool TfrReport::ExportTo(TfrExportFilter* Filter, const QString& FileName) {
    TfrGlobals& g = frGlobals();
    if (!Filter) return false;
    Filter->FileName = FileName;
    bool cancel = false;
    if (Filter->OnSetup) Filter->OnSetup(Filter, cancel);
    if (cancel || Filter->ShowModal() != mrOk) return false;
    auto file = std::make_unique<TFileStream>(FileName, fmCreate);
    Filter->Stream = file.get();
    TfrExportFilter* const previous = g.CurrentFilter;
    g.CurrentFilter = Filter;
    exporting = true;
    // An export that is cancelled or fails leaves no half-written file behind.
    bool whole = false;
    TScopeGuard done([&] {
        Filter->Stream = nullptr;
        g.CurrentFilter = previous;
        exporting = false;
        file.reset();
        if (!whole) QFile::remove(FileName);
    });
    g.TotalPages = EMFPages.Count();
    ProgressCaption = frLoadStr(55203) + (Title.isEmpty() ? QString() : u" - "_s + Title);
    ProgressText = frLoadStr(55205);
    Terminated = false;
    runWithProgress([&] {
        Filter->OnBeginDoc();
        for (int i = 0; i < EMFPages.Count() && !Terminated; ++i) {
            Filter->OnBeginPage();
            EMFPages.ExportPage(i);
            Filter->OnEndPage();
            Progress(i + 1);
        }
        if (!Terminated) Filter->OnEndDoc();
    });
    whole = !Terminated;
    done.End();
    if (!whole) return false;
    if (Filter->OnAfterExport) Filter->OnAfterExport(FileName);
    return true;
}

TModalResult TfrReport::DesignReport() {
    if (Pages.Count() == 0) Pages.Add();
    return mrCancel;
}

bool frParsePageList(const QString& Text, int Count, QList<int>& Pages) {
    Pages.clear();
    QString s = Text;
    s.remove(u' ');
    if (s.isEmpty()) {
        for (int i = 1; i <= Count; ++i)
            Pages << i;
        return true;
    }
    if (s.endsWith(u'-')) s += QString::number(Count);
    static const QRegularExpression item(u"^(\\d{1,9})(?:-(\\d{1,9}))?$"_s);
    QList<int> result;
    for (const QString& part : s.split(u',')) {
        const auto m = item.match(part);
        if (!m.hasMatch()) return false;
        const int from = m.captured(1).toInt();
        const int to = m.captured(2).isEmpty() ? from : m.captured(2).toInt();
        for (int i = std::max(from, 1); i <= std::min(to, Count); ++i)
            result << i;
    }
    Pages = result;
    return true;
}

QList<int> frPagesToPrint(const QList<int>& Pages, int Parity) {
    QList<int> r;
    for (int p : Pages)
        if (Parity == 0 || (Parity == 1 && p % 2 == 1) || (Parity == 2 && p % 2 == 0)) r << p;
    return r;
}

namespace {

// The rectangle of a prepared page on the printer's canvas, whose origin is the printable
// area's corner: the whole sheet, or the printable area within the margins.
TRect printerRect(const TfrPageInfo* P, const TfrPageMetrics& M) {
    if (P->UseMargins)
        return TRect{-M.DevOffsetX, -M.DevOffsetY, M.DevPageWidth - M.DevOffsetX,
                     M.DevPageHeight - M.DevOffsetY};
    const double k = M.PageWidth > 0 ? double(M.DevPageWidth) / M.PageWidth : 1;
    const int l = qRound(P->pgMargins[0] * k), t = qRound(P->pgMargins[1] * k);
    return TRect{l, t, M.DevPrintableWidth - qRound(P->pgMargins[2] * k),
                 M.DevPrintableHeight - qRound(P->pgMargins[3] * k)};
}

} // namespace

bool TfrReport::PrintPreparedReport(const QString& PageNumbers, int Copies, int Parity,
                                    bool Collate) {
    // The preview panel that holds the pages lends them back for the print.
    if (EMFPages.Count() == 0 && preview && preview->AllPages() > 0) {
        TfrPreview* shown = preview;
        shown->Disconnect();
        TScopeGuard again([this, shown] { shown->Connect(this); });
        return PrintPreparedReport(PageNumbers, Copies, Parity, Collate);
    }
    TfrGlobals& g = frGlobals();
    auto refuse = [&](const QString& Text) {
        if (g.ShowMessage) g.ShowMessage(Text, frLoadStr(SError));
        return false;
    };
    QList<int> list;
    if (!frParsePageList(PageNumbers, EMFPages.Count(), list))
        return refuse(frLoadStr(57110) + u": "_s + PageNumbers);
    list = frPagesToPrint(list, Parity);
    if (list.isEmpty()) {
        if (EMFPages.Count() == 0) return false;
        const QString what = PageNumbers.trimmed().isEmpty() ? frLoadStr(57112) : PageNumbers;
        return refuse(frLoadStr(57111).arg(what).arg(EMFPages.Count()));
    }
    Copies = std::max(Copies, 1);
    TfrPrinter* printer = frGlobalPrinter();
    TPrinter* platform = Printer();
    g.ReportRunning = true;
    ProgressCaption = frLoadStr(55203) + (Title.isEmpty() ? QString() : u" - "_s + Title);
    ProgressText = frLoadStr(55208);
    Terminated = false;
    const TfrPageInfo* first = EMFPages[list.first() - 1];
    printer->ChangeSettings(first->pgSize, first->pgWidth, first->pgHeight, false,
                            first->pgOr ? poLandscape : poPortrait, first->pgBin);
    platform->SetTitle(Title.isEmpty() ? frLoadStr(SUntitled) : Title);
    if (OnPrintReport) OnPrintReport(this);
    // Collated copies repeat the whole list. Uncollated ones are the device's copies of each
    // page; a device that cannot print copies (the PDF printer) gets each page repeated.
    platform->SetCopies(Collate ? 1 : Copies);
    const int deviceCopies = Collate ? 1 : std::max(platform->GetCopies(), 1);
    const int repeats = Collate ? 1 : (Copies + deviceCopies - 1) / deviceCopies;
    QList<int> order; // every sheet in print order
    for (int c = 0; c < (Collate ? Copies : 1); ++c)
        for (int p : list)
            for (int k = 0; k < repeats; ++k)
                order << p;
    // However the print ends (done, cancelled, failed), the device prints single copies again
    // and a job that did not end is stopped, its unfinished PDF file removed: the next print
    // finds the printer free.
    TScopeGuard release([platform] {
        if (platform->GetPrinting()) platform->Abort();
        platform->SetCopies(1);
    });
    bool printed = false;
    runWithProgress([&] {
        bool begun = false;
        for (int number : order) {
            if (Terminated) break;
            TfrPageInfo* p = EMFPages[number - 1];
            const TPrinterOrientation orient = p->pgOr ? poLandscape : poPortrait;
            if (!printer->SameSettings(p->pgSize, p->pgWidth, p->pgHeight, orient, p->pgBin))
                printer->ChangeSettings(p->pgSize, p->pgWidth, p->pgHeight, false, orient,
                                        p->pgBin);
            if (!begun) {
                platform->BeginDoc();
                begun = true;
            } else {
                platform->NewPage();
            }
            TfrPageMetrics m;
            printer->GetPageMetrics(m);
            EMFPages.DrawOnce(number - 1, platform->GetCanvas(), printerRect(p, m));
            Progress(number);
        }
        if (!begun || Terminated) return;
        platform->EndDoc();
        printed = true;
    });
    release.End();
    return printed;
}
