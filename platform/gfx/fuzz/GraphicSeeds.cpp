// Writes the image readers' fuzz target's seed inputs into the folder its argument names:
// bitmaps of several pixel formats and icons, written by the library itself, each behind the
// byte that chooses its reader.
#include "Graphics.h"
#include "IconBytes.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

namespace {

void paint(TCanvas* C, int W, int H) {
    C->FillSolid(TRect{0, 0, W, H}, clNavy);
    C->FillSolid(TRect{0, 0, W / 2 + 1, H / 2 + 1}, clYellow);
}

bool write(const QString& Folder, int N, char Reader, TGraphic& G) {
    TMemoryStream out;
    G.SaveToStream(&out);
    QFile f(Folder + QStringLiteral("/seed-%1").arg(N));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    f.write(QByteArray(1, Reader) + out.GetBytes());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    int n = 0;
    for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit}) {
        TBitmap b(7, 5);
        b.SetPixelFormat(format);
        paint(b.GetCanvas(), 7, 5);
        if (!write(folder, ++n, 0, b)) return 1;
    }
    // icons as the icon tests make them: one image of each kind, and both in one file
    for (const QByteArray& file : {iconFile({{16, image16()}}), iconFile({{32, image32()}}),
                                   iconFile({{16, image16()}, {32, image32()}})}) {
        TMemoryStream in;
        in.SetBytes(file);
        TIcon icon;
        icon.LoadFromStream(&in);
        if (!write(folder, ++n, 1, icon)) return 1;
    }
    return 0;
}
