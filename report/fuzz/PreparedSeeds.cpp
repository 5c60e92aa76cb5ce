// Writes the prepared-report fuzz target's seed inputs into the folder its argument names:
// prepared reports with text, pictures, lines and pages of other papers, made by the engine.
#include "FR_Class.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

namespace {

// The memo is placed in the page's Objects list with bounds and text and returned, so the caller
// can set more properties before printing it.
TfrMemoView* addMemo(TfrPage* Page, int Left, int Top, int Width, int Height, const QString& Text) {
    auto* m = static_cast<TfrMemoView*>(frCreateObject(gtMemo, QString()));
    m->ParentPage = Page;
    Page->Objects.Add(m);
    m->SetBounds(Left, Top, Width, Height);
    m->Memo.SetText(Text);
    return m;
}

// A report of two pages (A4 portrait, A5 landscape) whose views cover what pages hold.
QByteArray seedReport(int Variant) {
    TfrReport report(nullptr);
    report.MakeCurrent();
    report.Pages.Add();
    report.Pages.Add();
    TfrPage* a4 = report.Pages[0];
    TfrPage* a5 = report.Pages[1];
    // The second page is A5 landscape. Margins are used for variant 0 and not for variant 1.
    a5->ChangePaper(DMPAPER_A5, 0, 0, poLandscape, -1);
    a5->UseMargins = Variant % 2 == 0;
    // Each design page gets a prepared page, and each view's Print writes its record into that
    // page's stream.
    report.EMFPages.Add(a4);
    report.EMFPages.Add(a5);
    TStream* first = report.EMFPages[0]->Stream.get();
    TStream* second = report.EMFPages[1]->Stream.get();

    TfrMemoView* m = addMemo(a4, 20, 20, 200, 40, QStringLiteral("Наказ № 12 про відпустку"));
    m->FrameTyp = 15;
    // Variant 0 centers the heading, and variant 1 combines vertical with right alignment.
    m->Alignment = Variant == 0 ? frtaCenter : frtaVertical | frtaRight;
    m->Flags |= flWordBreak | flUnderlines;
    m->Print(first);
    TfrMemoView* n = addMemo(a4, 20, 80, 60, 20, QStringLiteral("Коваль\r\nГанна"));
    n->Flags |= flAutoSize;
    n->FillColor = clYellow;
    n->FrameStyle = 5;
    n->Print(first);
    auto* pic = static_cast<TfrPictureView*>(frCreateObject(gtPicture, QString()));
    pic->ParentPage = a4;
    a4->Objects.Add(pic);
    pic->SetBounds(100, 100, 30, 20);
    // A 3×2 bitmap filled with navy is saved, and its bytes become the picture's content.
    TBitmap b(3, 2);
    b.GetCanvas()->FillSolid(TRect{0, 0, 3, 2}, clNavy);
    TMemoryStream bmp;
    b.SaveToStream(&bmp);
    pic->SetPicture(pkBitmap, bmp.GetBytes());
    pic->Print(first);
    auto* line = frCreateObject(gtLine, QString());
    line->ParentPage = a4;
    a4->Objects.Add(line);
    line->SetBounds(20, 150, 200, 1);
    line->FrameStyle = psDash;
    line->Print(first);
    // The second page receives one memo, printed into its own stream.
    addMemo(a5, 10, 10, 100, 30, QStringLiteral("Друга сторінка"))->Print(second);

    TMemoryStream out;
    // Both prepared pages go into one stream, and those bytes form one seed.
    report.EMFPages.SaveToStream(&out);
    return out.GetBytes();
}

} // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the target folder, is expected; otherwise usage is printed and the
    // program exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // The offscreen platform lets the bitmaps and fonts work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    SetPrintQueueSource([] { return std::vector<TPrintQueue>(); });
    frStartEngine();
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // mkpath creates the folder along with any missing parents.
    QDir().mkpath(dir);
    // Writes seed0.frp and seed1.frp, one per variant. The program returns 1 if a file cannot be
    // opened for writing.
    for (int v = 0; v < 2; ++v) {
        QFile f(dir + QStringLiteral("/seed%1.frp").arg(v));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
        f.write(seedReport(v));
    }
    frStopEngine();
    return 0;
}
