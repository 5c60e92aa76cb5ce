// Printers made from print queues, with a queue list given by the test (the machine has none).
#include "Printers.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// Builds the queue list every test starts from: a laser queue with four sizes (one a named 200x300
// mm form), four sources with Auto given twice and 12-point margins on each side; a default queue
// offering only A4, with no custom sizes, no copies and minimum margins that depend on
// orientation; and a queue that has only a name.
std::vector<TPrintQueue> twoQueues() {
    TPrintQueue laser;
    laser.Name = QStringLiteral("Бухгалтерія");
    laser.Driver = QStringLiteral("Laser 1200");
    laser.PageSizes = {QPageSize(QPageSize::A4), QPageSize(QPageSize::A5),
                       QPageSize(QPageSize::Letter),
                       QPageSize(QSizeF(200, 300), QPageSize::Millimeter,
                                 QStringLiteral("Бланк 200x300"), QPageSize::ExactMatch)};
    laser.DefaultPageSize = QPageSize(QPageSize::A4);
    laser.Resolution = 300;
    laser.Copies = true;
    // Auto appears twice, yet PapersBinsAndCopiesOfAQueue expects three bins, so a repeated source
    // is listed once.
    laser.Sources = {QPrinter::Auto, QPrinter::Lower, QPrinter::Manual, QPrinter::Auto};
    laser.Margins = QMarginsF(12, 12, 12, 12);

    TPrintQueue office;
    office.Name = QStringLiteral("Кадри");
    office.Default = true;
    office.PageSizes = {QPageSize(QPageSize::A4)};
    office.DefaultPageSize = QPageSize(QPageSize::A4);
    office.CustomSizes = false;
    office.Resolution = 600;
    office.Copies = false;
    // Portrait gives 18 points left and right and 36 top and bottom; landscape swaps them.
    // UnprintableEdgesGiveOffsetsAndPrintableArea checks both.
    office.MinimumMargins = [](const QPageSize&, bool Landscape) {
        return Landscape ? QMarginsF(36, 18, 36, 18) : QMarginsF(18, 36, 18, 36);
    };
    // This queue has the same name as the built-in PDF printer in lower case, so the printer list
    // has to tell the two apart.
    TPrintQueue pdf;
    pdf.Name = QStringLiteral("pdf");
    return {laser, office, pdf};
}

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda captures the fixture and returns the current queues on each call, so a test
        // that edits queues changes what the next refresh sees. The printer is made only after the
        // source is set, so its list comes from these queues.
        previous = SetPrintQueueSource([this] { return queues; });
        printer = std::make_unique<TPrinter>();
    }
    void TearDown() override {
        // Teardown runs in the reverse order of SetUp: the printer goes first, then the earlier
        // source is put back.
        printer.reset();
        SetPrintQueueSource(previous);
    }
    std::vector<TPrintQueue> queues = twoQueues();
    TPrintQueueSource previous;
    std::unique_ptr<TPrinter> printer;
};

} // namespace

TEST_F(QueueTest, QueuesComeFirstAndTheDefaultOneIsCurrent) {
    // A queue named like the PDF printer is told apart from it.
    EXPECT_EQ(printer->GetPrinters()->ToStringList(),
              (QStringList{QStringLiteral("Бухгалтерія"), QStringLiteral("Кадри"),
                           QStringLiteral("pdf (CUPS)"), QStringLiteral("PDF")}));
    // The queues come first in their given order, then the renamed "pdf" queue, then the built-in
    // PDF printer, which gives index 3. The second queue is current because it is marked Default.
    EXPECT_EQ(printer->GetPdfIndex(), 3);
    EXPECT_EQ(printer->GetPrinterIndex(), 1);
    printer->SetPrinterIndex(0);
    // Index -1 selects the default queue (index 1) again, not the earlier choice 0.
    printer->SetPrinterIndex(-1);
    EXPECT_EQ(printer->GetPrinterIndex(), 1);
    QString device, driver, port;
    printer->SetPrinterIndex(0);
    // GetPrinter fills device with the queue name and driver with the queue's Driver text.
    printer->GetPrinter(device, driver, port);
    EXPECT_EQ(device, QStringLiteral("Бухгалтерія"));
    EXPECT_EQ(driver, QStringLiteral("Laser 1200"));
}

TEST_F(QueueTest, PapersBinsAndCopiesOfAQueue) {
    printer->SetPrinterIndex(0);
    std::vector<int> codes;
    for (const TPaperInfo& p : printer->GetPapers())
        codes.push_back(p.Code);
    // A paper without a platform code gets a driver code above DMPAPER_USER.
    EXPECT_EQ(codes, (std::vector<int>{DMPAPER_A4, DMPAPER_A5, DMPAPER_LETTER, 257}));
    const TPaperInfo& form = printer->GetPapers().back();
    EXPECT_EQ(form.Name, QStringLiteral("Бланк 200x300"));
    // Sizes are in tenths of a millimetre, so the 200 x 300 mm form reads 2000 x 3000.
    EXPECT_EQ(form.Width, 2000);
    EXPECT_EQ(form.Height, 3000);

    std::vector<int> bins;
    for (const TBinInfo& b : printer->GetBins())
        bins.push_back(b.Code);
    EXPECT_EQ(bins, (std::vector<int>{DMBIN_AUTO, DMBIN_LOWER, DMBIN_MANUAL}));

    TDeviceMode m = printer->GetDeviceMode();
    // Both flags are set because the laser queue allows copies and offers sources.
    EXPECT_EQ(m.dmFields & (DM_COPIES | DM_DEFAULTSOURCE), DM_COPIES | DM_DEFAULTSOURCE);
    EXPECT_EQ(m.dmDefaultSource, DMBIN_AUTO);
    // dmPrintQuality follows the queue's Resolution of 300.
    EXPECT_EQ(m.dmPrintQuality, 300);
    EXPECT_TRUE(printer->GetCapabilities().Contains(pcCopies));

    // The rows run in order, and each one reads back what it set. In the second row, ENVELOPE is
    // not offered, so MANUAL from the first row stays; 0 copies read back as 1; and A3 is not
    // offered, so 257 stays. That row depends on the row before it.
    struct Row {
        int Bin, WantBin, Copies, WantCopies, Paper, WantPaper;
    } rows[] = {
        {DMBIN_MANUAL, DMBIN_MANUAL, 3, 3, 257, 257},
        {DMBIN_ENVELOPE, DMBIN_MANUAL, 0, 1, DMPAPER_A3, 257}, // bin and paper refused
        {DMBIN_LOWER, DMBIN_LOWER, 2, 2, DMPAPER_A5, DMPAPER_A5},
    };
    for (const Row& r : rows) {
        m = printer->GetDeviceMode();
        m.dmDefaultSource = r.Bin;
        m.dmCopies = r.Copies;
        m.dmPaperSize = r.Paper;
        printer->SetDeviceMode(m);
        EXPECT_EQ(printer->GetDeviceMode().dmDefaultSource, r.WantBin);
        EXPECT_EQ(printer->GetCopies(), r.WantCopies);
        EXPECT_EQ(printer->GetDeviceMode().dmPaperSize, r.WantPaper);
    }
    // The second queue has no sources and does not allow copies, so it has no bins and a request
    // for 5 copies reads back 1.
    printer->SetPrinterIndex(1);
    EXPECT_TRUE(printer->GetBins().empty());
    printer->SetCopies(5);
    EXPECT_EQ(printer->GetCopies(), 1);
    // No custom sizes on this queue.
    m = printer->GetDeviceMode();
    // A 100 x 100 mm custom size on a queue without custom sizes leaves the paper at A4.
    m.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    m.dmPaperWidth = 1000;
    m.dmPaperLength = 1000;
    printer->SetDeviceMode(m);
    EXPECT_EQ(printer->GetDeviceMode().dmPaperSize, DMPAPER_A4);
}

TEST_F(QueueTest, UnprintableEdgesGiveOffsetsAndPrintableArea) {
    struct Row {
        int Index;
        TPrinterOrientation Orientation;
        double Left, Top, Right, Bottom; // points
    } rows[] = {
        {0, poPortrait, 12, 12, 12, 12},
        {1, poPortrait, 18, 36, 18, 36},
        {1, poLandscape, 36, 18, 36, 18},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Index * 10 + r.Orientation);
        printer->SetPrinterIndex(r.Index);
        printer->SetOrientation(r.Orientation);
        const int res = printer->GetDeviceCaps(LOGPIXELSX);
        // Converts points to dots at res/72. For example, 12 points at 300 dpi is 50 dots, and 36
        // points at 600 dpi is 300 dots.
        auto dots = [res](double pt) { return int(std::lround(pt * res / 72)); };
        EXPECT_NEAR(printer->GetDeviceCaps(PHYSICALOFFSETX), dots(r.Left), 1);
        EXPECT_NEAR(printer->GetDeviceCaps(PHYSICALOFFSETY), dots(r.Top), 1);
        // The tolerance is 2 because two rounded margins are subtracted.
        EXPECT_NEAR(printer->GetPageWidth(),
                    printer->GetDeviceCaps(PHYSICALWIDTH) - dots(r.Left) - dots(r.Right), 2);
        EXPECT_NEAR(printer->GetPageHeight(),
                    printer->GetDeviceCaps(PHYSICALHEIGHT) - dots(r.Top) - dots(r.Bottom), 2);
        // The canvas font uses the same resolution as the device.
        EXPECT_EQ(printer->GetCanvas()->GetFont()->GetPixelsPerInch(), res);
    }
}

TEST_F(QueueTest, EachPrinterKeepsItsSettings) {
    printer->SetPrinterIndex(0);
    TDeviceMode m = printer->GetDeviceMode();
    m.dmPaperSize = DMPAPER_A5;
    m.dmOrientation = DMORIENT_LANDSCAPE;
    printer->SetDeviceMode(m);
    printer->SetPrinterIndex(1);
    EXPECT_EQ(printer->GetDeviceMode().dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(printer->GetOrientation(), poPortrait);
    printer->SetPrinterIndex(0);
    EXPECT_EQ(printer->GetDeviceMode().dmPaperSize, DMPAPER_A5);
    EXPECT_EQ(printer->GetOrientation(), poLandscape);

    // A queue that went away leaves the PDF printer current; the others keep their settings.
    queues.erase(queues.begin() + 1);
    printer->SetPrinterIndex(1);
    EXPECT_EQ(printer->GetPrinters()->GetStrings(1), QStringLiteral("Кадри"));
    printer->Refresh();
    EXPECT_TRUE(printer->IsPdfPrinter());
    // After Refresh the list holds the laser queue, the renamed "pdf" queue and the PDF printer.
    EXPECT_EQ(printer->GetPrinters()->Count(), 3);
    printer->SetPrinterIndex(0);
    // The laser queue keeps the A5 it was given before the refresh.
    EXPECT_EQ(printer->GetDeviceMode().dmPaperSize, DMPAPER_A5);
}

namespace {

// The print system's server of this thread, as its client library is told it (nullptr: the
// library's default); false when there is no such library here.
bool usePrintServer(const char* Server) {
    // RTLD_NOLOAD returns the library only if it is already loaded. Otherwise the next call loads
    // it.
    void* lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!lib) lib = dlopen("libcups.so.2", RTLD_NOW);
    // cupsSetServer sets the server for the calling thread; passing nullptr restores the library's
    // default.
    auto set = lib ? reinterpret_cast<void (*)(const char*)>(dlsym(lib, "cupsSetServer")) : nullptr;
    if (!set) return false;
    set(Server);
    return true;
}

} // namespace

// A queue chosen while the print service ran, printed on once the service has stopped (here: a
// server socket nobody listens on): the message says the service is not running, not that the
// printer is gone, and the printer is left as it was.
TEST_F(QueueTest, AStoppedPrintServiceIsToldAsSuchNotAsAMissingPrinter) {
    // The socket path inside a fresh temporary directory has nothing listening on it.
    QTemporaryDir stopped;
    ASSERT_TRUE(stopped.isValid());
    const QByteArray socket = stopped.filePath(QStringLiteral("cups.sock")).toUtf8();
    if (!usePrintServer(socket.constData())) GTEST_SKIP() << "no print system library here";
    printer->SetPrinterIndex(1);
    try {
        // BeginDoc is expected to throw EPrinter. Reaching ADD_FAILURE means the job went through
        // with no error.
        printer->BeginDoc();
        printer->EndDoc();
        ADD_FAILURE() << "printed without a word";
    } catch (const EPrinter& e) {
        EXPECT_TRUE(e.Message.startsWith(QStringLiteral("Служба друку не працює")))
            << e.Message.toStdString();
        EXPECT_TRUE(e.Message.contains(QStringLiteral("\"Кадри\""))) << e.Message.toStdString();
        EXPECT_FALSE(e.Message.contains(QStringLiteral("більше немає")));
    }
    // The default server is restored before the remaining checks, so later tests use the default
    // again.
    usePrintServer(nullptr);
    EXPECT_FALSE(printer->GetPrinting());
    // A failed start leaves the printer idle and still on the chosen queue.
    EXPECT_EQ(printer->GetPrinterIndex(), 1);
}
