// Feeds arbitrary bytes to the prepared-report reader. A file it accepts has its pages drawn on
// a bitmap and on a recording canvas, clicked, saved and read again, which must succeed; a file
// it refuses says so with EfrPreparedError. Nothing may crash, hang or leak, whatever the input.
// Its seeds are made by report_prepared_fuzz_seeds.
#include "FR_Class.h"

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>

namespace {

int initialize() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char arg0[] = "report_prepared_fuzz";
    static char* argv[] = {arg0, nullptr};
    static QGuiApplication app(argc, argv);
    SetPrintQueueSource([] { return std::vector<TPrintQueue>(); });
    frStartEngine();
    // The engine's fonts and bitmaps go before the application object does.
    std::atexit(frStopEngine);
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int ready = initialize();
    (void)ready;
    TfrReport report(nullptr);
    TMemoryStream in;
    in.SetBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    try {
        report.EMFPages.LoadFromStream(&in);
    } catch (const EfrPreparedError&) {
        return 0;
    }
    TBitmap bitmap(120, 160);
    TCursor cursor = crDefault;
    report.OnObjectClick = [](TfrView*) {};
    for (int i = 0; i < report.EMFPages.Count(); ++i) {
        TfrPageInfo* p = report.EMFPages[i];
        p->Visible = true;
        report.EMFPages.Draw(i, bitmap.GetCanvas(), TRect{0, 0, 120, 160});
        TRecordingCanvas recording(120, 160);
        report.EMFPages.Draw(i, &recording, TRect{-10, -10, 300, 400});
        report.EMFPages.DoClick(i, TPoint{30, 40}, true, cursor);
        report.EMFPages.PageToObjects(i);
    }
    TMemoryStream out;
    report.EMFPages.SaveToStream(&out);
    out.SetPosition(0);
    try {
        report.EMFPages.LoadFromStream(&out);
    } catch (const EfrPreparedError&) {
        std::abort(); // what was written must read again
    }
    return 0;
}
