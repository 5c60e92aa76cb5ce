// Writes the picture readers' fuzz target's seed inputs into the folder its argument names: GIF
// files written by the library itself (one frame of each colour depth, an animation with its loop,
// delays, transparency and comments), each behind the bytes that choose the tolerant and the
// strict reader, and animated cursors of library-made icons behind the byte of their reader.
#include "Graphics.h"
#include "RxGIF.h"
#include "Streams.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

namespace {

bool write(const QString& Folder, int N, char Reader, const QByteArray& Bytes) {
    QFile f(Folder + QStringLiteral("/seed-%1").arg(N));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    f.write(QByteArray(1, Reader) + Bytes);
    return true;
}

QByteArray gif(TGIFImage& G) {
    TMemoryStream out;
    G.SaveToStream(&out);
    return out.GetBytes();
}

// A picture of Colors colours in bands and a diagonal.
QImage picture(int W, int H, int Colors) {
    QImage img(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int i = (x + y == W / 2) ? Colors - 1 : (y * Colors / H);
            img.setPixel(x, y, qRgb((i * 37) & 0xFF, (i * 91) & 0xFF, (i * 53 + 11) & 0xFF));
        }
    return img;
}

void put32(QByteArray& B, uint32_t V) {
    for (int i = 0; i < 4; ++i)
        B.append(char((V >> (8 * i)) & 0xFF));
}

QByteArray chunk(const char* Id, const QByteArray& Data) {
    QByteArray b(Id, 4);
    put32(b, uint32_t(Data.size()));
    b.append(Data);
    if (Data.size() & 1) b.append('\0');
    return b;
}

QByteArray icon(QColor Color, int Size) {
    QImage img(Size, Size, QImage::Format_ARGB32);
    img.fill(Color);
    TIcon i;
    i.AddImage(img, 32);
    TMemoryStream s;
    i.SaveToStream(&s);
    return s.GetBytes();
}

// An animated cursor: its header, rates, sequence, a title and the icons.
QByteArray ani(const std::vector<QByteArray>& Icons, bool Sequence) {
    const uint32_t n = uint32_t(Icons.size()), steps = Sequence ? n + 1 : n;
    QByteArray header;
    for (uint32_t v : {36u, n, steps, 0u, 0u, 0u, 0u, 6u, Sequence ? 3u : 1u})
        put32(header, v);
    QByteArray body = chunk("anih", header);
    QByteArray rates, order;
    for (uint32_t i = 0; i < steps; ++i) {
        put32(rates, 4 + i);
        put32(order, i % n);
    }
    body += chunk("rate", rates);
    if (Sequence) body += chunk("seq ", order);
    body += chunk("LIST", QByteArray("INFO") + chunk("INAM", QByteArray("seed\0", 5)));
    QByteArray frames("fram");
    for (const QByteArray& i : Icons)
        frames += chunk("icon", i);
    body += chunk("LIST", frames);
    QByteArray file("RIFF");
    put32(file, uint32_t(body.size() + 4));
    file += "ACON";
    file += body;
    return file;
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
    std::vector<QByteArray> gifs;
    for (const auto& [format, colors] : {std::pair{pf1bit, 2}, std::pair{pf4bit, 16},
                                         std::pair{pf8bit, 200}, std::pair{pf24bit, 7}}) {
        TBitmap b;
        b.SetImage(picture(13, 9, colors));
        if (format != pf24bit) b.SetPixelFormat(format);
        TGIFImage g;
        g.Assign(&b);
        gifs.push_back(gif(g));
    }
    TGIFImage anim;
    for (int i = 0; i < 3; ++i) {
        TBitmap b;
        b.SetImage(picture(11 - 2 * i, 7 - i, 3 + i));
        const int at = anim.AddFrame(&b);
        TGIFFrame* f = anim.GetFrames(at);
        f->SetAnimateInterval(70 * (i + 1));
        f->SetDisposalMethod(i);
        f->SetOrigin(TPoint{i, i});
        if (i == 1) f->SetTransparentColor(f->GetBitmap()->GetCanvas()->GetPixels(0, 0));
        f->SetComment(QStringList{QStringLiteral("кадр %1").arg(i)});
    }
    anim.SetLooping(true);
    anim.SetRepeatCount(5);
    anim.Comment() << QStringLiteral("анімація");
    gifs.push_back(gif(anim));
    int n = 0;
    for (const QByteArray& g : gifs)
        for (char reader : {0, 1})
            if (!write(folder, ++n, reader, g)) return 1;
    const std::vector<QByteArray> icons = {icon(Qt::red, 16), icon(Qt::blue, 16)};
    for (bool sequence : {false, true})
        if (!write(folder, ++n, 2, ani(icons, sequence))) return 1;
    return 0;
}
