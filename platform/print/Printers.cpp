// The printer list, the device modes and the print jobs over QPrinter.
#include "Printers.h"
#include "PrintSystem.h"

#include "PdfFiles.h"
#include "ToolkitDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>

namespace {

// The PDF printer: a 600 dpi device without margins, copies or paper sources.
constexpr int PdfResolution = 600;

// Qt's paper sources and the platform's bin codes, with the names shown for them.
struct TSourceRow {
    // Each row ties a Qt source to a bin code. Refresh reads it one way, turning a queue's
    // reported sources into bins; applyLayout reads it the other way, turning the chosen bin back
    // into a Qt source.
    QPrinter::PaperSource Source;
    int Code;
    const char* Name;
};
// Row order matters only for lookup. The order of a device's bins follows the queue's own list of
// sources.
constexpr TSourceRow SourceRows[] = {
    {QPrinter::OnlyOne, DMBIN_ONLYONE, "Upper tray"},
    {QPrinter::Lower, DMBIN_LOWER, "Lower tray"},
    {QPrinter::Middle, DMBIN_MIDDLE, "Middle tray"},
    {QPrinter::Manual, DMBIN_MANUAL, "Manual feed"},
    {QPrinter::Envelope, DMBIN_ENVELOPE, "Envelope"},
    {QPrinter::EnvelopeManual, DMBIN_ENVMANUAL, "Envelope manual feed"},
    {QPrinter::Auto, DMBIN_AUTO, "Automatically select"},
    {QPrinter::Tractor, DMBIN_TRACTOR, "Tractor"},
    {QPrinter::SmallFormat, DMBIN_SMALLFMT, "Small format"},
    {QPrinter::LargeFormat, DMBIN_LARGEFMT, "Large format"},
    {QPrinter::LargeCapacity, DMBIN_LARGECAPACITY, "Large capacity"},
    {QPrinter::Cassette, DMBIN_CASSETTE, "Cassette"},
    {QPrinter::FormSource, DMBIN_FORMSOURCE, "Form source"},
};

// Papers keep sizes in tenths of a millimetre. For example, 297.04 mm becomes 2970.
int roundTenths(double mm) {
    return int(std::lround(mm * 10));
}

// Reverses roundTenths: a width of 2100 becomes 210.0 mm, and the paper's name goes with the size.
QPageSize pageSizeOf(const TPaperInfo& P) {
    return QPageSize(QSizeF(P.Width / 10.0, P.Height / 10.0), QPageSize::Millimeter, P.Name);
}

// Owns the printer that Printer() hands out when none has been set.
std::unique_ptr<TPrinter> ownOne;

// The process's own printer lives until the application object goes (its queue printers need
// the application).
TPrinter* ownPrinter() {
    // The post routine is registered only with the first creation, so the printer is destroyed
    // while the application object still exists.
    if (!ownOne) {
        ownOne = std::make_unique<TPrinter>();
        qAddPostRoutine([] { ownOne.reset(); });
    }
    return ownOne.get();
}

// Set only by SetPrinter; this file neither creates nor deletes it.
TPrinter* currentPrinter = nullptr;
// When set, Refresh takes its queues from this function instead of SystemPrintQueues.
TPrintQueueSource queueSource;

} // namespace

// One entry of the list: what the device offers.
struct TPrinter::TDevice {
    QString Name, Driver, Port;
    // It can differ from Name, which gets " (CUPS)" appended when the queue bears the PDF
    // printer's name; jobs and queue checks use this one.
    QString Queue; // the system's name of a queue
    bool Pdf = false;
    std::vector<TPaperInfo> Papers;
    // Index i here is the same paper as Papers[i], so PaperIndex serves both vectors.
    std::vector<QPageSize> PageSizes; // in the order of Papers
    std::vector<TBinInfo> Bins;
    // Queue devices overwrite this in Refresh; only the PDF device keeps PdfResolution.
    int Resolution = PdfResolution;
    bool Copies = false;
    bool CustomSizes = true;
    TDeviceMode Default;
    // The settings last used on this printer (kept while another one is current).
    TDeviceMode Current;
    bool IsDefault = false;
    // When set, layoutOf uses it in place of Margins. Refresh copies it from each queue and leaves
    // it empty on the PDF device.
    std::function<QMarginsF(const QPageSize&, bool)> MinimumMargins;
    QMarginsF Margins;

    // Orientation, paper size and quality are always offered. Copies and collation are offered
    // only when the device supports copies, and the source only when it has bins.
    uint32_t Fields() const {
        uint32_t f = DM_ORIENTATION | DM_PAPERSIZE | DM_PRINTQUALITY;
        if (Copies) f |= DM_COPIES | DM_COLLATE;
        if (!Bins.empty()) f |= DM_DEFAULTSOURCE;
        return f;
    }
    // Linear search that returns the first paper with the code, or -1 when there is none.
    int PaperIndex(int Code) const {
        for (size_t i = 0; i < Papers.size(); ++i)
            if (Papers[i].Code == Code) return int(i);
        return -1;
    }
};

// ---- print queues -------------------------------------------------------------------------------

std::vector<TPrintQueue> SystemPrintQueues() {
    std::vector<TPrintQueue> queues;
    const QString def = QPrinterInfo::defaultPrinterName();
    for (const QString& name : QPrinterInfo::availablePrinterNames()) {
        QPrinterInfo info = QPrinterInfo::printerInfo(name);
        if (info.isNull()) continue;
        TPrintQueue q;
        q.Name = name;
        // An empty make-and-model is shown as "CUPS".
        q.Driver = info.makeAndModel().isEmpty() ? QStringLiteral("CUPS") : info.makeAndModel();
        q.Port = info.location();
        q.Default = name == def;
        q.PageSizes = info.supportedPageSizes();
        q.DefaultPageSize = info.defaultPageSize();
        q.CustomSizes = info.supportsCustomPageSizes();
        // A printer on the queue answers what the public queue information does not tell.
        auto probe = std::make_shared<QPrinter>(QPrinter::HighResolution);
        probe->setPrinterName(name);
        q.Resolution = probe->resolution();
        q.Copies = probe->supportsMultipleCopies();
        // A printer without an engine reports no sources.
        if (QPrintEngine* e = probe->printEngine())
            for (const QVariant& v : e->property(QPrintEngine::PPK_PaperSources).toList())
                q.Sources.push_back(v.toInt());
        // Each call reshapes the shared printer to the asked size and orientation, then reads the
        // minimum margins for that layout.
        q.MinimumMargins = [probe](const QPageSize& Size, bool Landscape) {
            probe->setPageSize(Size);
            probe->setPageOrientation(Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
            return probe->pageLayout().minimumMargins();
        };
        queues.push_back(std::move(q));
    }
    return queues;
}

TPrintQueueSource SetPrintQueueSource(TPrintQueueSource Source) {
    // The previous source is returned so the caller can put it back. An empty function makes
    // Refresh fall back to the system's queues.
    TPrintQueueSource old = std::move(queueSource);
    queueSource = std::move(Source);
    return old;
}

// ---- the canvas ---------------------------------------------------------------------------------

TSize TPrinterCanvas::GetDeviceSize() {
    return TSize{printer->GetPageWidth(), printer->GetPageHeight()};
}

// ---- the list -----------------------------------------------------------------------------------

TPrinter::TPrinter()
    : printers(std::make_unique<TStringList>()), canvas(std::make_unique<TPrinterCanvas>(this)) {
    // Refresh leaves the PDF printer selected on first use; SetPrinterIndex(-1) then moves to the
    // system's default queue when there is one.
    Refresh();
    SetPrinterIndex(-1);
}

TPrinter::~TPrinter() {
    // The canvas lets go of the painter before the painter ends.
    if (printing) {
        canvas->SetHandle(nullptr);
        painter->end();
    }
    // Clears the pointer so that Printer() never returns this destroyed object.
    if (currentPrinter == this) currentPrinter = nullptr;
}

void TPrinter::Refresh() {
    // Throws while a job is running.
    checkPrinting(false);
    // Settings already used survive for the printers that are still there.
    std::vector<TDeviceMode> used;
    if (!devices.empty()) {
        // Stores the live mode into the current device first, so the settings collected below
        // include it.
        devices[size_t(index)]->Current = mode;
        for (const auto& d : devices)
            used.push_back(d->Current);
    }
    QString current = devices.empty() ? QString() : devices[size_t(index)]->Name;
    // True on the very first call, when the list is empty, so that call also ends on the PDF
    // printer.
    bool currentPdf = devices.empty() || devices[size_t(index)]->Pdf;
    devices.clear();
    printers->Clear();

    for (const TPrintQueue& q : queueSource ? queueSource() : SystemPrintQueues()) {
        auto d = std::make_unique<TDevice>();
        d->Queue = q.Name;
        // A queue that bears the PDF printer's name shows as a queue.
        d->Name = q.Name.compare(PdfPrinterName(), Qt::CaseInsensitive) == 0
                      ? q.Name + QStringLiteral(" (CUPS)")
                      : q.Name;
        d->Driver = q.Driver;
        d->Port = q.Port;
        d->IsDefault = q.Default;
        d->CustomSizes = q.CustomSizes;
        // Sizes without a platform code get consecutive codes above DMPAPER_USER: two such sizes
        // in one queue get DMPAPER_USER+1 and DMPAPER_USER+2. The codes are unique within a device
        // only.
        int extra = DMPAPER_USER + 1; // driver papers without a platform code
        for (const QPageSize& ps : q.PageSizes) {
            int code = PaperCodeOfPageSize(ps);
            if (code == 0) code = extra++;
            // When several sizes map to one code, only the first is kept.
            if (d->PaperIndex(code) >= 0) continue;
            QSizeF mm = ps.size(QPageSize::Millimeter);
            d->Papers.push_back(
                {code, ps.name(), roundTenths(mm.width()), roundTenths(mm.height())});
            d->PageSizes.push_back(ps);
        }
        // A queue that lists no sizes gets A4, so that Papers is not empty; front() and the
        // indexing below rely on this.
        if (d->Papers.empty()) {
            const TPaperInfo* a4 = FindStandardPaper(DMPAPER_A4);
            d->Papers.push_back(*a4);
            d->PageSizes.push_back(pageSizeOf(*a4));
        }
        // A queue reporting 0 dpi is raised to 72.
        d->Resolution = std::max(72, q.Resolution);
        d->Copies = q.Copies;
        // Bins keep the queue's order of sources, drop duplicate codes, and skip sources that have
        // no row.
        for (int source : q.Sources)
            for (const TSourceRow& r : SourceRows)
                if (int(r.Source) == source &&
                    std::none_of(d->Bins.begin(), d->Bins.end(),
                                 [&](const TBinInfo& b) { return b.Code == r.Code; }))
                    d->Bins.push_back({r.Code, QString::fromLatin1(r.Name)});
        d->MinimumMargins = q.MinimumMargins;
        d->Margins = q.Margins;
        // The queue's default paper is used only if it made it into Papers; otherwise the first
        // paper is the default.
        int def = PaperCodeOfPageSize(q.DefaultPageSize);
        d->Default.dmPaperSize = d->PaperIndex(def) >= 0 ? def : d->Papers.front().Code;
        d->Default.dmDefaultSource = d->Bins.empty() ? 0 : d->Bins.front().Code;
        printers->Add(d->Name);
        devices.push_back(std::move(d));
    }

    // The PDF printer is appended after all queues and offers every standard paper.
    auto pdf = std::make_unique<TDevice>();
    pdf->Name = PdfPrinterName();
    pdf->Driver = PdfPrinterName();
    pdf->Port = QStringLiteral("FILE:");
    pdf->Pdf = true;
    for (const TPaperInfo& p : StandardPapers()) {
        pdf->Papers.push_back(p);
        // Papers of zero width get a default-constructed size; accepted() never selects them by
        // code.
        pdf->PageSizes.push_back(p.Width > 0 ? pageSizeOf(p) : QPageSize());
    }
    pdf->Default.dmPaperSize = DMPAPER_A4;
    devices.push_back(std::move(pdf));
    printers->Add(PdfPrinterName());

    // Each device starts from its completed default mode. Settings used earlier replace it only
    // when a device of the same name existed before this refresh.
    for (auto& d : devices) {
        TDeviceMode& m = d->Default;
        m.dmDeviceName = d->Name;
        m.dmFields = d->Fields();
        m.dmPrintQuality = d->Resolution;
        const TPaperInfo& p = d->Papers[size_t(d->PaperIndex(m.dmPaperSize))];
        m.dmPaperWidth = p.Width;
        m.dmPaperLength = p.Height;
        d->Current = m;
        for (const TDeviceMode& u : used)
            if (u.dmDeviceName == d->Name) d->Current = u;
    }

    // A previous PDF selection, or a previous queue that no longer exists, selects the PDF
    // printer.
    int found = currentPdf ? -1 : printers->IndexOf(current);
    // Resetting the index keeps selectDevice from writing the live mode into a device of the new
    // list through a stale index.
    index = -1;
    selectDevice(found >= 0 ? found : GetPdfIndex());
}

void TPrinter::SetPrinterIndex(int Value) {
    checkPrinting(false);
    // -1 picks the first device marked as default, or the PDF printer when no queue is.
    if (Value == -1) {
        Value = GetPdfIndex();
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i]->IsDefault) {
                Value = int(i);
                break;
            }
    }
    if (Value < 0 || Value >= printers->Count())
        throw EPrinter(QStringLiteral("Такого принтера немає в списку."));
    selectDevice(Value);
}

void TPrinter::selectDevice(int Index) {
    // Saves the outgoing device's settings so that switching back restores them.
    if (index >= 0 && index < int(devices.size())) devices[size_t(index)]->Current = mode;
    index = Index;
    const TDevice& d = *devices[size_t(index)];
    mode = d.Current;
    // Font sizes on this canvas convert with the printer's resolution.
    TFont* f = canvas->GetFont();
    int size = f->GetSize();
    f->SetPixelsPerInch(d.Resolution);
    f->SetSize(size);
}

void TPrinter::GetPrinter(QString& ADevice, QString& ADriver, QString& APort) const {
    const TDevice& d = *devices[size_t(index)];
    ADevice = d.Name;
    ADriver = d.Driver;
    APort = d.Port;
}

TStrings* TPrinter::GetFonts() {
    // Built once, on first use; later refreshes do not rebuild it.
    if (!fonts) {
        fonts = std::make_unique<TStringList>();
        fonts->AddStrings(QFontDatabase::families());
    }
    return fonts.get();
}

// ---- settings -----------------------------------------------------------------------------------

TDeviceMode TPrinter::accepted(const TDeviceMode& Mode) const {
    const TDevice& d = *devices[size_t(index)];
    // Starts from the current mode, not from Mode. Only the fields that Mode flags and the device
    // can honour are taken; everything else stays as it is.
    TDeviceMode r = mode;
    r.dmDeviceName = d.Name;
    // The custom-size flags carry over from the current mode; the branches below set or clear
    // them.
    r.dmFields = d.Fields() | (mode.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH));
    if ((Mode.dmFields & DM_ORIENTATION) &&
        (Mode.dmOrientation == DMORIENT_PORTRAIT || Mode.dmOrientation == DMORIENT_LANDSCAPE))
        r.dmOrientation = Mode.dmOrientation;

    const uint32_t custom = DM_PAPERLENGTH | DM_PAPERWIDTH;
    // When both flags are set, the paper code in Mode is ignored. If the device refuses custom
    // sizes, or a size is not positive, nothing about the paper changes.
    if ((Mode.dmFields & custom) == custom) {
        // A custom size overrides the paper code, as the platform's drivers do.
        if (d.CustomSizes && Mode.dmPaperWidth > 0 && Mode.dmPaperLength > 0) {
            r.dmPaperSize = DMPAPER_USER;
            r.dmPaperWidth = Mode.dmPaperWidth;
            r.dmPaperLength = Mode.dmPaperLength;
            r.dmFields |= custom;
        }
    } else if (Mode.dmFields & DM_PAPERSIZE) {
        int i = d.PaperIndex(Mode.dmPaperSize);
        // Only a paper the device lists, with a nonzero width, is taken. Its size comes from the
        // list, and the custom flags are cleared.
        if (i >= 0 && d.Papers[size_t(i)].Width > 0) {
            r.dmPaperSize = Mode.dmPaperSize;
            r.dmPaperWidth = d.Papers[size_t(i)].Width;
            r.dmPaperLength = d.Papers[size_t(i)].Height;
            r.dmFields &= ~custom;
        }
    }
    // Devices without copies keep their copy count. Otherwise 0 becomes 1 and 20000 becomes 9999.
    if ((Mode.dmFields & DM_COPIES) && d.Copies) r.dmCopies = std::clamp(Mode.dmCopies, 1, 9999);
    if ((Mode.dmFields & DM_COLLATE) && d.Copies)
        r.dmCollate = Mode.dmCollate == DMCOLLATE_TRUE ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    // A source is taken only if it is one of the device's bins.
    if ((Mode.dmFields & DM_DEFAULTSOURCE) &&
        std::any_of(d.Bins.begin(), d.Bins.end(),
                    [&](const TBinInfo& b) { return b.Code == Mode.dmDefaultSource; }))
        r.dmDefaultSource = Mode.dmDefaultSource;
    return r;
}

void TPrinter::SetDeviceMode(const TDeviceMode& Mode) {
    mode = accepted(Mode);
    // During a job NewPage hands the new layout to the device.
}

TPrinterOrientation TPrinter::GetOrientation() const {
    return mode.dmOrientation == DMORIENT_LANDSCAPE ? poLandscape : poPortrait;
}

void TPrinter::SetOrientation(TPrinterOrientation Value) {
    // Mode flags only the orientation, so accepted changes nothing else; SetCopies below works the
    // same way.
    TDeviceMode m = mode;
    m.dmFields = DM_ORIENTATION;
    m.dmOrientation = Value == poLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    SetDeviceMode(m);
}

void TPrinter::SetCopies(int Value) {
    TDeviceMode m = mode;
    m.dmFields = DM_COPIES;
    m.dmCopies = Value;
    SetDeviceMode(m);
}

TPrinterCapabilities TPrinter::GetCapabilities() const {
    TPrinterCapabilities c{pcOrientation};
    // Copies and collation are offered together, only on devices that support copies.
    if (devices[size_t(index)]->Copies) c += TPrinterCapabilities{pcCopies, pcCollation};
    return c;
}

const std::vector<TPaperInfo>& TPrinter::GetPapers() const {
    return devices[size_t(index)]->Papers;
}

const std::vector<TBinInfo>& TPrinter::GetBins() const {
    return devices[size_t(index)]->Bins;
}

QPageLayout TPrinter::layoutOf(const TDeviceMode& Mode) const {
    const TDevice& d = *devices[size_t(index)];
    QPageSize size;
    // A custom or unknown code takes the size from the mode's tenths: 1480 × 2100 gives 148 × 210
    // mm. ExactMatch stops Qt from snapping it to a nearby standard size.
    if (Mode.dmPaperSize == DMPAPER_USER || d.PaperIndex(Mode.dmPaperSize) < 0)
        size = QPageSize(QSizeF(Mode.dmPaperWidth / 10.0, Mode.dmPaperLength / 10.0),
                         QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    else
        size = d.PageSizes[size_t(d.PaperIndex(Mode.dmPaperSize))];
    QPageLayout::Orientation o =
        Mode.dmOrientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait;
    // The queue's unprintable edges for this paper (none on the PDF printer).
    QMarginsF margins =
        d.MinimumMargins ? d.MinimumMargins(size, o == QPageLayout::Landscape) : d.Margins;
    // The layout's own minimum margins are zero, so the margins given above are not clamped again.
    return QPageLayout(size, o, margins, QPageLayout::Point, QMarginsF());
}

int TPrinter::GetDeviceCaps(int Index) const {
    const TDevice& d = *devices[size_t(index)];
    const int res = d.Resolution;
    // Every answer follows the current mode, so a change of paper or orientation shows at once.
    QPageLayout layout = layoutOf(mode);
    // From the sizes in millimetres: Qt's own pixel rectangles go through whole points (and
    // its inches through two decimals), which puts a paper up to a third of a millimetre off.
    auto pixels = [res](const QRectF& Mm) {
        // For example, 210 mm at 600 dpi gives 210 / 25.4 × 600 = 4960.6, which rounds to 4961
        // pixels.
        auto px = [res](double mm) { return int(std::lround(mm / 25.4 * res)); };
        return QRect(QPoint(px(Mm.left()), px(Mm.top())), QSize(px(Mm.width()), px(Mm.height())));
    };
    QRect full = pixels(layout.fullRect(QPageLayout::Millimeter));
    QRect paint = pixels(layout.paintRect(QPageLayout::Millimeter));
    switch (Index) {
    case DRIVERVERSION:
        return 0x400;
    case TECHNOLOGY:
        return DT_RASPRINTER;
    case HORZSIZE:
        // Goes back from the printable pixels: 4961 px at 600 dpi gives 210.0 mm.
        return int(std::lround(paint.width() * 25.4 / res));
    case VERTSIZE:
        return int(std::lround(paint.height() * 25.4 / res));
    case HORZRES:
        return paint.width();
    case VERTRES:
        return paint.height();
    case BITSPIXEL:
        return 24;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case ASPECTX:
    case ASPECTY:
        return res;
    case ASPECTXY:
        // The diagonal of one pixel. At 600 dpi this is 600 × 1.4142 = 848.5, which rounds to 849.
        return int(std::lround(res * std::sqrt(2.0)));
    case LOGPIXELSX:
    case LOGPIXELSY:
        return res;
    case PHYSICALWIDTH:
        return full.width();
    case PHYSICALHEIGHT:
        return full.height();
    case PHYSICALOFFSETX:
        // The printable area's offset from the paper's corner, that is, the left and top margins
        // in pixels.
        return paint.left();
    case PHYSICALOFFSETY:
        return paint.top();
    default:
        return 0;
    }
}

// ---- the job ------------------------------------------------------------------------------------

void TPrinter::checkPrinting(bool Printing) const {
    // Passes when the job state matches Printing. Otherwise the message says which way it failed:
    // no job is running, or one is still running.
    if (printing == Printing) return;
    if (Printing) throw EPrinter(QStringLiteral("Принтер зараз не друкує."));
    throw EPrinter(QStringLiteral("Принтер ще друкує попередній документ."));
}

void TPrinter::applyLayout(const TDeviceMode& Mode) {
    qprinter->setPageLayout(layoutOf(Mode));
    const TDevice& d = *devices[size_t(index)];
    // The Qt source changes only when the device has bins and the chosen code has a row; otherwise
    // the printer keeps its previous source.
    if (!d.Bins.empty())
        for (const TSourceRow& r : SourceRows)
            if (r.Code == Mode.dmDefaultSource) qprinter->setPaperSource(r.Source);
}

void TPrinter::BeginDoc() {
    checkPrinting(false);
    const TDevice& d = *devices[size_t(index)];
    QString file;
    if (d.Pdf) {
        // A preset file name skips the question. Otherwise the title suggests a name, cancelling
        // or answering empty aborts, and a name without an extension gets ".pdf", while "a.txt" is
        // kept as it is.
        file = fileName;
        if (file.isEmpty()) {
            file = FileNameFromTitle(title, QStringLiteral("Документ")) + QStringLiteral(".pdf");
            if (!askFileName(file) || file.isEmpty()) ::Abort();
            if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".pdf");
        }
    }

    // The queue is checked before anything is created, so a missing, refusing or stopped queue is
    // reported before any page is drawn.
    if (!d.Pdf) checkQueue(d.Name, d.Queue);
    auto qp = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (d.Pdf) {
        qp->setOutputFormat(QPrinter::PdfFormat);
        qp->setOutputFileName(file);
    } else {
        qp->setPrinterName(d.Queue);
        // Qt keeps its previous queue (the default) for a name the system no longer has: the
        // document would print elsewhere without a word.
        if (qp->printerName() != d.Queue) throw EPrinter(queueGoneMessage(d.Name));
    }
    // The resolution is set to the device's, so painter pixels agree with GetDeviceCaps.
    qp->setResolution(d.Resolution);
    // The origin is then the printable area's corner, which is what HORZRES and VERTRES measure.
    qp->setFullPage(false);
    qp->setDocName(title);
    qp->setCreator(QStringLiteral("Kadrion"));
    if (d.Copies) {
        qp->setCopyCount(mode.dmCopies);
        qp->setCollateCopies(mode.dmCollate == DMCOLLATE_TRUE);
    }
    // applyLayout works on qprinter, so qprinter must be stored first.
    qprinter = std::move(qp);
    applyLayout(mode);

    auto p = std::make_unique<QPainter>();
    // On failure the job state is left untouched and printing stays false. For a PDF file, the
    // message explains what stands in the way of the file.
    if (!p->begin(qprinter.get())) {
        qprinter.reset();
        if (d.Pdf) throw EPrinter(PdfStartFailureMessage(file));
        throw EPrinter(QStringLiteral("Не вдалося почати друк на принтері \"%1\".").arg(d.Name));
    }
    painter = std::move(p);
    // Kept so that Abort can delete the partial PDF file.
    jobFile = file;
    printing = true;
    aborted = false;
    pageNumber = 1;
    resetCanvas();
}

void TPrinter::resetCanvas() {
    // Clears any transform or clip left over from the previous page.
    painter->resetTransform();
    painter->setClipping(false);
    canvas->SetHandle(painter.get());
}

void TPrinter::NewPage() {
    checkPrinting(true);
    // The canvas gives up the painter while the page changes.
    canvas->SetHandle(nullptr);
    // The settings set during the page take effect on the next one.
    applyLayout(mode);
    qprinter->newPage();
    ++pageNumber;
    resetCanvas();
}

void TPrinter::EndDoc() {
    checkPrinting(true);
    canvas->SetHandle(nullptr);
    const TDevice& d = *devices[size_t(index)];
    // The job goes to the print system when the painter ends; asking of the queue first leaves
    // the system's last answer clear for that job.
    TQueueState before = d.Pdf ? TQueueState() : QueueState(d.Queue);
    painter->end();
    // Read right after the painter ends, so the library's last status is that of the job's
    // hand-over.
    const QString refusal = d.Pdf ? QString() : JobRefusal();
    const bool serviceDown =
        before.ServiceDown || (!refusal.isEmpty() && JobRefusedByServiceDown());
    // The job state is cleared before any error is thrown, so the printer can start the next job
    // even after a failed one.
    painter.reset();
    qprinter.reset();
    printing = false;
    pageNumber = 0;
    // Errors are reported in this order: stopped service, vanished queue, then refusal. For a
    // refusal, the queue's own state message is preferred over the job's error text.
    if (serviceDown) throw EPrinter(serviceDownMessage(d.Name));
    if (before.Known && !before.Exists) throw EPrinter(queueGoneMessage(d.Name));
    if (!refusal.isEmpty() || (before.Known && !before.Accepting))
        throw EPrinter(refusedMessage(d.Name, before.Reason.isEmpty() ? refusal : before.Reason));
}

void TPrinter::checkQueue(const QString& Name, const QString& Queue) {
    TQueueState s = QueueState(Queue);
    // An unknown state, as when the library is missing, lets the job go ahead unchecked.
    if (!s.Known) return;
    if (s.ServiceDown) throw EPrinter(serviceDownMessage(Name));
    if (!s.Exists) throw EPrinter(queueGoneMessage(Name));
    if (!s.Accepting) throw EPrinter(refusedMessage(Name, s.Reason));
}

QString PdfFileProblem(const QString& FileName) {
    const QFileInfo info(FileName);
    const QFileInfo dir(info.absolutePath());
    // The checks run in order, and the first that matches gives the reason. For example,
    // "/no/dir/a.pdf" gives "папки «/no/dir» немає".
    QString reason;
    if (!dir.exists())
        reason = QStringLiteral("папки «%1» немає").arg(QDir::toNativeSeparators(dir.filePath()));
    else if (!dir.isDir())
        reason = QStringLiteral("«%1» — не папка").arg(QDir::toNativeSeparators(dir.filePath()));
    else if (info.isDir())
        reason = QStringLiteral("під цією назвою вже є папка");
    else if (info.exists() && !info.isWritable())
        reason = QStringLiteral("файл захищено від запису");
    else if (!info.exists() && !dir.isWritable())
        reason = QStringLiteral("до папки «%1» не можна записувати")
                     .arg(QDir::toNativeSeparators(dir.filePath()));
    // The system's own word on it: open the file for writing as the PDF writer would, leaving
    // no empty file behind.
    const bool existed = info.exists();
    QFile probe(FileName);
    QString detail;
    // Append mode leaves an existing file's contents intact.
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Append)) detail = probe.errorString();
    probe.close();
    // Removes only a file that this probe itself created.
    if (!existed && probe.exists()) probe.remove();
    if (reason.isEmpty() && detail.isEmpty()) return QString();
    // The system refused, but none of the checks above named why, so a general reason stands in
    // front of the system's text.
    if (reason.isEmpty()) reason = QStringLiteral("система не дає записати файл");
    return detail.isEmpty() ? reason : reason + u'\n' + detail;
}

QString PdfStartFailureMessage(const QString& FileName) {
    QString problem = PdfFileProblem(FileName);
    const QString path = QDir::toNativeSeparators(QFileInfo(FileName).absoluteFilePath());
    if (problem.isEmpty())
        return QStringLiteral("Не вдалося почати друк у файл PDF «%1». Виберіть інший файл або "
                              "папку.")
            .arg(path);
    // The first line goes into the sentence and the rest follows after a blank line. For example,
    // "файл захищено від запису\nPermission denied" ends with "…: файл захищено від запису.
    // Виберіть…" and then "Permission denied" on its own line.
    const qsizetype cut = problem.indexOf(u'\n');
    const QString reason = cut < 0 ? problem : problem.left(cut);
    QString text = QStringLiteral("Не вдалося почати друк у файл PDF «%1»: %2. Виберіть інший "
                                  "файл або папку.")
                       .arg(path, reason);
    if (cut >= 0) text += QStringLiteral("\n\n") + problem.mid(cut + 1);
    return text;
}

QString TPrinter::queueGoneMessage(const QString& Name) {
    return QStringLiteral("Принтера \"%1\" більше немає в системі друку. Виберіть інший принтер.")
        .arg(Name);
}

QString TPrinter::serviceDownMessage(const QString& Name) {
    return QStringLiteral("Служба друку не працює, тому надрукувати на принтері \"%1\" зараз "
                          "не можна. Запустіть службу друку (CUPS) або попросіть про це "
                          "адміністратора і повторіть друк; у файл PDF можна друкувати й без "
                          "неї.")
        .arg(Name);
}

QString TPrinter::refusedMessage(const QString& Name, const QString& Reason) {
    QString m = QStringLiteral("Принтер \"%1\" не приймає завдань").arg(Name);
    // An empty reason ends the sentence with a full stop. Otherwise the reason follows a colon, as
    // in "…не приймає завдань: <reason>".
    return Reason.isEmpty() ? m + QStringLiteral(".") : m + QStringLiteral(": ") + Reason;
}

void TPrinter::Abort() {
    checkPrinting(true);
    canvas->SetHandle(nullptr);
    // The job is aborted before the painter ends, so ending the painter does not complete the job.
    qprinter->abort();
    painter->end();
    painter.reset();
    qprinter.reset();
    // The partly written PDF file is deleted.
    if (devices[size_t(index)]->Pdf && !jobFile.isEmpty()) QFile::remove(jobFile);
    printing = false;
    aborted = true;
    pageNumber = 0;
}

// ---- questions to the user ----------------------------------------------------------------------

bool TPrinter::ExecuteSetupDialog() {
    checkPrinting(false);
    // The dialog edits copies. Cancelling leaves both the device and the mode as they were.
    int chosen = index;
    TDeviceMode m = mode;
    if (!askSetup(chosen, m)) return false;
    // The device is switched first, so accepted checks the settings against the newly chosen
    // device. An out-of-range choice keeps the current device, and the settings are still applied
    // to it.
    if (chosen != index && chosen >= 0 && chosen < printers->Count()) selectDevice(chosen);
    SetDeviceMode(m);
    return true;
}

// ---- the process's printer ----------------------------------------------------------------------

TPrinter* Printer() {
    // The printer set by SetPrinter, or the process's own one, created on first need.
    return currentPrinter ? currentPrinter : ownPrinter();
}

TPrinter* SetPrinter(TPrinter* NewPrinter) {
    // The returned previous printer may be the process's own, created by this very call. Passing
    // nullptr goes back to that own printer.
    TPrinter* old = Printer();
    currentPrinter = NewPrinter;
    return old;
}
