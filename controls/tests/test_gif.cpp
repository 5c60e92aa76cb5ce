// GIF pictures: our files decode in Qt's reader to the same pixels; files of an independent
// encoder (Python's imaging library) decode in ours, interlaced and animated ones too; the
// header, extension and loop rules; damaged files end as corrupted frames, never as reads
// outside the data or pictures larger than the data can fill.
#include "RXConst.h"
#include "RxGIF.h"
#include "Streams.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A picture of Colors distinct colours in a pseudo-random pattern (many LZW table resets).
QImage pattern(int W, int H, int Colors, uint32_t Seed = 7) {
    QImage img(W, H, QImage::Format_RGB32);
    uint32_t s = Seed;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            s = s * 1103515245u + 12345u;
            const int i = int((s >> 16) % uint32_t(Colors));
            img.setPixel(x, y, qRgb((i * 37) & 0xFF, (i * 91) & 0xFF, (i * 53 + 11) & 0xFF));
        }
    return img;
}

QByteArray save(TGIFImage& G) {
    TMemoryStream s;
    G.SaveToStream(&s);
    return s.GetBytes();
}

void load(TGIFImage& G, const QByteArray& Bytes) {
    TMemoryStream s;
    s.SetBytes(Bytes);
    G.LoadFromStream(&s);
}

// Pixels of the two pictures as RGB, or the first difference.
::testing::AssertionResult samePixels(const QImage& A, const QImage& B) {
    if (A.size() != B.size())
        return ::testing::AssertionFailure() << "sizes " << A.width() << "x" << A.height()
                                             << " and " << B.width() << "x" << B.height();
    for (int y = 0; y < A.height(); ++y)
        for (int x = 0; x < A.width(); ++x)
            if ((A.pixel(x, y) & 0xFFFFFF) != (B.pixel(x, y) & 0xFFFFFF))
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << ": " << std::hex << A.pixel(x, y) << " and "
                       << B.pixel(x, y);
    return ::testing::AssertionSuccess();
}

std::vector<QImage> qtFrames(const QByteArray& Bytes, int* Loops = nullptr) {
    QBuffer buf;
    buf.setData(Bytes);
    QImageReader r(&buf, "gif");
    std::vector<QImage> frames;
    QImage img;
    while (r.read(&img))
        frames.push_back(img.convertToFormat(QImage::Format_RGB32));
    if (Loops) *Loops = r.loopCount();
    return frames;
}

TEST(GIFImage, OurFilesDecodeInQtWithTheSamePixels) {
    struct Case {
        const char* Name;
        TPixelFormat Format;
        int W, H, Colors;
    } cases[] = {
        {"monochrome", pf1bit, 33, 17, 2},
        {"16 colours", pf4bit, 40, 9, 16},
        {"256 colours", pf8bit, 129, 70, 256},
        {"true colour, 200 colours, many table resets", pf24bit, 257, 190, 200},
        {"one pixel", pf24bit, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap b;
        b.SetImage(pattern(c.W, c.H, c.Colors));
        if (c.Format == pf1bit || c.Format == pf4bit || c.Format == pf8bit) {
            // Indexed bitmaps keep their palette: take one that holds every colour.
            std::vector<TColor> pal;
            for (int i = 0; i < ColorsOfFormat(c.Format); ++i)
                pal.push_back(TColor(RGB((i * 37) & 0xFF, (i * 91) & 0xFF, (i * 53 + 11) & 0xFF)));
            b.SetPixelFormat(c.Format);
            b.SetPalette(TPalette(pal));
        }
        const QImage expected = b.GetImage().copy();
        TGIFImage g;
        g.Assign(&b);
        const QByteArray bytes = save(g);
        auto frames = qtFrames(bytes);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_TRUE(samePixels(frames[0], expected));
        TGIFImage back;
        load(back, bytes);
        ASSERT_EQ(back.GetCount(), 1);
        EXPECT_FALSE(back.GetFrames(0)->GetCorrupted());
        EXPECT_TRUE(samePixels(back.GetFrames(0)->GetBitmap()->GetImage(), expected));
    }
}

TEST(GIFImage, AnimationWithLoopDelaysTransparencyAndLongCommentsRoundTrips) {
    TGIFImage g;
    const QImage a = pattern(20, 10, 5, 1), b = pattern(12, 6, 9, 2), c = pattern(20, 10, 3, 3);
    for (const QImage& img : {a, b, c}) {
        TBitmap bm;
        bm.SetImage(img);
        g.AddFrame(&bm);
    }
    g.GetFrames(1)->SetOrigin(TPoint{4, 3});
    g.GetFrames(0)->SetAnimateInterval(70);
    g.GetFrames(2)->SetAnimateInterval(1230);
    g.GetFrames(2)->SetDisposalMethod(2);
    g.GetFrames(1)->SetTransparentColor(QColorToColor(QColor(b.pixel(0, 0))));
    g.SetLooping(true);
    g.SetRepeatCount(0);
    const QString longLine = QString(300, u'ж') + QStringLiteral("кінець");
    g.Comment() = QStringList{QStringLiteral("Кадри"), longLine};
    const QByteArray bytes = save(g);
    EXPECT_EQ(bytes.left(6), "GIF89a");

    int loops = -2;
    auto frames = qtFrames(bytes, &loops);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(loops, -1); // 0 in the file: for ever
    EXPECT_TRUE(samePixels(frames[0], a));
    EXPECT_TRUE(samePixels(frames[2], c));
    // Qt draws frame 1 over frame 0 at its origin; its transparent pixels show frame 0.
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            QRgb want = b.pixel(x, y) == b.pixel(0, 0) ? a.pixel(x + 4, y + 3) : b.pixel(x, y);
            ASSERT_EQ(frames[1].pixel(x + 4, y + 3) & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y;
        }

    TGIFImage back;
    load(back, bytes);
    ASSERT_EQ(back.GetCount(), 3);
    EXPECT_TRUE(back.GetLooping());
    EXPECT_EQ(back.GetRepeatCount(), 0);
    EXPECT_EQ(back.GetScreenWidth(), 20);
    EXPECT_EQ(back.GetScreenHeight(), 10);
    EXPECT_EQ(back.GetFrames(0)->GetAnimateInterval(), 70);
    EXPECT_EQ(back.GetFrames(2)->GetAnimateInterval(), 1230);
    EXPECT_EQ(back.GetFrames(2)->GetDisposalMethod(), 2);
    EXPECT_EQ(back.GetFrames(1)->GetOrigin().X, 4);
    EXPECT_EQ(back.GetFrames(1)->GetTransparentColor(), QColorToColor(QColor(b.pixel(0, 0))));
    EXPECT_EQ(back.GetFrames(0)->GetTransparentColor(), clNone);
    EXPECT_FALSE(back.GetFrames(0)->GetHasLocalTable());
    EXPECT_TRUE(back.GetFrames(1)->GetHasLocalTable());
    EXPECT_EQ(back.Comment(), (QStringList{QStringLiteral("Кадри"), longLine}));
    EXPECT_TRUE(samePixels(back.GetFrames(1)->GetBitmap()->GetImage(), b));
}

// Pictures written by Python's imaging library from indices and a palette the test gives.
TEST(GIFImage, ReadsFilesOfAnIndependentEncoder) {
    if (!QFile::exists(QStringLiteral("/usr/bin/python3"))) GTEST_SKIP() << "no python3";
    QTemporaryDir dir;
    const int w = 37, h = 23;
    QImage src = pattern(w, h, 50, 5);
    QImage second = pattern(w, h, 50, 9);
    auto indices = [](const QImage& img) {
        QByteArray b;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                QRgb p = img.pixel(x, y);
                for (int i = 0; i < 50; ++i)
                    if (qRgb((i * 37) & 0xFF, (i * 91) & 0xFF, (i * 53 + 11) & 0xFF) == p) {
                        b.append(char(i));
                        break;
                    }
            }
        return b;
    };
    {
        QFile f(dir.filePath("a.raw"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(indices(src));
        QFile g(dir.filePath("b.raw"));
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(indices(second));
    }
    const QString script = QStringLiteral(R"(
import sys
from PIL import Image
d = sys.argv[1]
pal = []
for i in range(256):
    pal += [(i * 37) & 255, (i * 91) & 255, (i * 53 + 11) & 255]
def img(name):
    im = Image.frombytes('P', (%1, %2), open(d + '/' + name, 'rb').read())
    im.putpalette(pal)
    return im
a, b = img('a.raw'), img('b.raw')
a.save(d + '/plain.gif', interlace=False)
a.save(d + '/interlaced.gif', interlace=True)
a.save(d + '/anim.gif', save_all=True, append_images=[b], duration=[70, 250], loop=3,
       comment=b'from elsewhere', disposal=2, interlace=False, optimize=False)
)")
                               .arg(w)
                               .arg(h);
    const TProgramRun p =
        RunProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, dir.path()});
    ASSERT_TRUE(p.Finished);
    if (p.ExitCode != 0 && p.Err.contains("No module named"))
        GTEST_SKIP() << "python3-pil is not installed";
    ASSERT_EQ(p.ExitCode, 0) << p.Err.constData();

    auto read = [&](const char* Name, TGIFImage& G) {
        QFile f(dir.filePath(Name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        load(G, f.readAll());
    };
    for (const char* name : {"plain.gif", "interlaced.gif"}) {
        SCOPED_TRACE(name);
        TGIFImage g;
        read(name, g);
        ASSERT_EQ(g.GetCount(), 1);
        EXPECT_EQ(g.GetFrames(0)->GetInterlaced(), QByteArray(name) == "interlaced.gif");
        EXPECT_FALSE(g.GetFrames(0)->GetCorrupted());
        EXPECT_TRUE(samePixels(g.GetFrames(0)->GetBitmap()->GetImage(), src));
    }
    TGIFImage anim;
    read("anim.gif", anim);
    ASSERT_EQ(anim.GetCount(), 2);
    EXPECT_TRUE(anim.GetLooping());
    EXPECT_EQ(anim.GetRepeatCount(), 3);
    EXPECT_EQ(anim.GetFrames(0)->GetAnimateInterval(), 70);
    EXPECT_EQ(anim.GetFrames(1)->GetAnimateInterval(), 250);
    EXPECT_EQ(anim.GetFrames(1)->GetDisposalMethod(), 2);
    EXPECT_TRUE(samePixels(anim.GetFrames(1)->GetBitmap()->GetImage(), second));
    EXPECT_TRUE(anim.Comment().join(QString()).contains(QStringLiteral("from elsewhere")) ||
                anim.GetFrames(0)->GetComment().join(QString()).contains("from elsewhere"));
}

// A small GIF by hand: screen W x H with a 2-colour table (black, white), then Body, then ";".
QByteArray handMade(const QByteArray& Body, const char* Version = "89a", int W = 4, int H = 2) {
    QByteArray b("GIF");
    b.append(Version);
    b.append(char(W));
    b.append('\0');
    b.append(char(H));
    b.append('\0');
    b.append(char(0x80));
    b.append('\0');
    b.append('\0');
    b.append(QByteArray("\0\0\0\xFF\xFF\xFF", 6));
    b.append(Body);
    return b;
}

// An image descriptor for the whole 4 x 2 screen and LZW data with code size 2.
QByteArray image(const QByteArray& Lzw, int W = 4, int H = 2) {
    QByteArray b(",\0\0\0\0", 5);
    b.append(char(W & 0xFF));
    b.append(char(W >> 8));
    b.append(char(H & 0xFF));
    b.append(char(H >> 8));
    b.append('\0');
    b.append('\2');
    b.append(char(Lzw.size()));
    b.append(Lzw);
    b.append('\0');
    return b;
}

// 3-bit codes packed least significant bit first.
QByteArray codes3(std::initializer_list<int> Codes) {
    QByteArray out;
    uint32_t acc = 0;
    int bits = 0;
    for (int c : Codes) {
        acc |= uint32_t(c) << bits;
        bits += 3;
        while (bits >= 8) {
            out.append(char(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits) out.append(char(acc));
    return out;
}

TEST(GIFImage, HeaderExtensionAndLoopRules) {
    const QByteArray good = image(codes3({4, 1, 0, 4, 1, 0, 4, 1, 0, 4, 1, 0, 5}));
    struct Case {
        const char* Name;
        QByteArray File;
        int Frames;      // -1: raises
        int RepeatCount; // when looping, else -1
        QRgb FirstPixel;
    } cases[] = {
        {"version in capitals", handMade(good + ";", "89A"), 1, -1, 0xFFFFFF},
        {"a last frame cut inside its descriptor",
         handMade(good + QByteArray(",\0\0\x81\0\x02", 6)), 1, -1, 0xFFFFFF},
        {"no trailer", handMade(good + good), 2, -1, 0xFFFFFF},
        {"loop count 65535 kept as 30000",
         handMade(QByteArray("!\xFF\x0BNETSCAPE2.0\x03\x01\xFF\xFF\0", 19) + good + ";"), 1, 30000,
         0xFFFFFF},
        {"graphic control of another block size skipped by its size byte",
         handMade(QByteArray("!\xF9\x06\x01\x07\0\x01\x55\x66\0", 10) + good + ";"), 1, -1,
         0xFFFFFF},
        {"plain text dropped with what came before it",
         handMade(QByteArray("!\xFE\x02hi\0!\x01\x0C", 9) + QByteArray(12, 'x') +
                  QByteArray("\x03"
                             "abc\0",
                             5) +
                  good + ";"),
         1, -1, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TGIFImage g;
        load(g, c.File);
        ASSERT_EQ(g.GetCount(), c.Frames);
        EXPECT_EQ(g.GetLooping() ? g.GetRepeatCount() : -1, c.RepeatCount);
        EXPECT_EQ(g.GetFrames(0)->GetBitmap()->GetImage().pixel(0, 0) & 0xFFFFFF, c.FirstPixel);
        EXPECT_EQ(g.GetFrames(0)->GetBitmap()->GetImage().pixel(1, 0) & 0xFFFFFF, 0u);
        EXPECT_FALSE(g.GetFrames(0)->GetCorrupted());
        TGIFImage again;
        load(again, save(g)); // what loads can be saved
        EXPECT_EQ(again.GetCount(), c.Frames);
    }
    // the delay of 7 hundredths, read and written back
    TGIFImage d;
    load(d, handMade(QByteArray("!\xF9\x04\x00\x07\0\0\0", 8) + good + ";"));
    EXPECT_EQ(d.GetFrames(0)->GetAnimateInterval(), 70);
    EXPECT_TRUE(save(d).contains(QByteArray("!\xF9\x04\x00\x07\0", 6)));

    for (const char* bad : {"90a", "8"}) {
        TGIFImage g;
        EXPECT_THROW(load(g, handMade(good + ";", bad)), EInvalidGraphicOperation) << bad;
    }
    TGIFImage g;
    try {
        load(g, handMade(QByteArray("!\x42\0", 3) + good + ";"));
        ADD_FAILURE() << "an unknown extension loaded";
    } catch (const EInvalidGraphicOperation& e) {
        EXPECT_EQ(e.Message, QStringLiteral("Невідоме розширення GIF: 42"));
    }
    EXPECT_THROW(g.SetWidth(5), EInvalidGraphicOperation);
    TGIFImage empty;
    EXPECT_THROW(save(empty), EInvalidGraphicOperation);
}

TEST(GIFImage, SavingKeepsTheVersionAndWritesNoGlobalTableWhenThereIsNone) {
    TGIFImage g;
    load(g, handMade(image(codes3({4, 1, 0, 4, 1, 0, 4, 1, 0, 4, 1, 0, 5})) + ";", "87a"));
    EXPECT_EQ(save(g).left(6), "GIF87a");
    g.Comment() << QStringLiteral("підпис");
    EXPECT_EQ(save(g).left(6), "GIF89a");

    // a frame taken over by an image without a global table writes packed byte 0
    TGIFImage bare;
    QByteArray noTable("GIF89a\x04\0\x02\0\0\0\0", 13);
    QByteArray local(",\0\0\0\0\x04\0\x02\0\x80\0\0\0\xFF\xFF\xFF", 16);
    const QByteArray lzw = codes3({4, 1, 0, 4, 1, 0, 4, 1, 0, 4, 1, 0, 5});
    local += QByteArray("\x02", 1) + char(lzw.size()) + lzw;
    load(bare, noTable + local + QByteArray("\0;", 2));
    const QByteArray out = save(bare);
    EXPECT_EQ(uint8_t(out[10]), 0);
    EXPECT_EQ(uint8_t(out[11]), 0);
}

TEST(GIFImage, DamagedDataEndsAsACorruptedFrame) {
    struct Case {
        const char* Name;
        QByteArray File;
    } cases[] = {
        {"a code beyond the next free code", handMade(image(codes3({4, 1, 7, 5})) + ";")},
        {"a first code that is not a root", handMade(image(codes3({4, 6, 1, 5})) + ";")},
        {"a sub-block running past the end",
         handMade(image(codes3({4, 1, 0, 4, 1, 0, 4, 1, 0, 4, 1, 0, 5})).left(15))},
        {"a frame far larger than its data",
         handMade(image(codes3({4, 1, 0, 5}), 2800, 2800) + ";")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        GIFLoadCorrupted = true;
        TGIFImage g;
        load(g, c.File);
        ASSERT_EQ(g.GetCount(), 1);
        EXPECT_TRUE(g.GetFrames(0)->GetCorrupted());
        TBitmap* b = g.GetFrames(0)->GetBitmap();
        ASSERT_NE(b, nullptr);
        EXPECT_LE(int64_t(b->GetWidth()) * b->GetHeight(), 100000);
        GIFLoadCorrupted = false;
        TGIFImage strict;
        EXPECT_ANY_THROW({
            load(strict, c.File);
            strict.GetFrames(0)->GetBitmap();
        });
        GIFLoadCorrupted = true;
    }
    // pixel values beyond the table are masked to the row's bit width
    TGIFImage g;
    load(g, handMade(image(codes3({4, 3, 2, 4, 3, 2, 4, 3, 2, 4, 3, 2, 5})) + ";"));
    EXPECT_EQ(g.GetFrames(0)->GetBitmap()->GetImage().pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(g.GetFrames(0)->GetBitmap()->GetImage().pixel(1, 0) & 0xFFFFFF, 0u);
}

TEST(GIFImage, RefusesFramesPastThePixelCeilingBeforeDecoding) {
    const QByteArray lzw = codes3({4, 1, 0, 5});
    QByteArray bigScreen = handMade(image(lzw, 0, 0) + ";");
    bigScreen[6] = bigScreen[7] = bigScreen[8] = bigScreen[9] = char(0xFF);
    struct Case {
        const char* Name;
        QByteArray File;
    } cases[] = {
        {"one frame of 65535 x 905", handMade(image(lzw, 65535, 905) + ";")},
        {"two frames of 5000 x 4000",
         handMade(image(lzw, 5000, 4000) + image(lzw, 5000, 4000) + ";")},
        {"a frame of the screen's 65535 x 65535", bigScreen},
    };
    const QString message = RxLoadStr(SGIFTooLarge);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // even where damaged data is tolerated
        GIFLoadCorrupted = true;
        TGIFImage g;
        try {
            load(g, c.File);
            ADD_FAILURE() << "loaded " << g.GetCount() << " frames";
        } catch (const EInvalidGraphicOperation& e) {
            EXPECT_EQ(e.Message, message);
        }
        GIFLoadCorrupted = false;
        TGIFImage strict;
        EXPECT_ANY_THROW(load(strict, c.File));
    }
    GIFLoadCorrupted = true;
    // Frames up to the ceiling together still load (as far as their data goes).
    TGIFImage g;
    load(g, handMade(image(lzw, 2048, 2048) + image(lzw, 2048, 2048) + ";"));
    EXPECT_EQ(g.GetCount(), 2);
}

// The most resident memory the process gained while Work ran, in bytes; -1 where that cannot be
// told (no way to reset the peak, or a sanitizer's allocator, which keeps freed memory).
int64_t peakGrowth(const std::function<void()>& Work) {
    bool sanitized = false;
#if defined(__SANITIZE_ADDRESS__)
    sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    sanitized = true;
#endif
#endif
    auto status = [](const char* Key) -> int64_t {
        QFile f(QStringLiteral("/proc/self/status"));
        if (!f.open(QIODevice::ReadOnly)) return -1;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith(Key))
                return line.mid(int(qstrlen(Key))).trimmed().split(' ')[0].toLongLong() * 1024;
        return -1;
    };
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    const bool measured = !sanitized && reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
    reset.close();
    const int64_t before = status("VmRSS:");
    Work();
    const int64_t peak = status("VmHWM:");
    return measured && before >= 0 && peak >= 0 ? peak - before : -1;
}

// The file of one frame, cut into its header (with the global table) and its frame block.
struct HeadAndFrame {
    QByteArray Head, Frame;
};
HeadAndFrame splitFrame(const QByteArray& File) {
    const int tableBytes = (uint8_t(File[10]) & 0x80) ? 3 << ((uint8_t(File[10]) & 7) + 1) : 0;
    const qsizetype at = 13 + tableBytes;
    EXPECT_EQ(File[at], ',') << "a frame without extensions follows the table";
    EXPECT_EQ(File.back(), ';');
    return {File.left(at), File.mid(at, File.size() - at - 1)};
}

// A file of Frames copies of one 640 × 480 frame of red and white stripes 8 rows high.
QByteArray stripedAnimation(int Frames) {
    QImage stripes(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            stripes.setPixel(x, y, (y / 8) % 2 ? qRgb(200, 30, 30) : qRgb(250, 250, 240));
    TBitmap b;
    b.SetImage(stripes);
    TGIFImage one;
    one.Assign(&b);
    const HeadAndFrame p = splitFrame(save(one));
    QByteArray file = p.Head;
    file.reserve(p.Head.size() + p.Frame.size() * Frames + 1);
    for (int i = 0; i < Frames; ++i)
        file += p.Frame;
    return file + ';';
}

// Ordinary animations (up to a few hundred screen-sized frames) are read, and reading decodes
// the first frame only: the memory it takes stays near the file's size, whatever the frames
// would take decoded. The last frame decodes when asked.
TEST(GIFImage, ManyFrameAnimationsAreReadWithoutDecodingEveryFrame) {
    for (int frames : {30, 300, 800}) {
        SCOPED_TRACE(frames);
        const QByteArray file = stripedAnimation(frames);
        TGIFImage g;
        const int64_t grown = peakGrowth([&] { load(g, file); });
        ASSERT_EQ(g.GetCount(), frames);
        const int64_t decodedFrame = int64_t(640) * 480 * 4;
        if (grown >= 0) {
            EXPECT_LT(grown, file.size() * 3 + 16 * decodedFrame)
                << "all frames decoded would take " << decodedFrame * frames;
            RecordProperty("peak_growth_" + std::to_string(frames), std::to_string(grown));
        }
        const QImage first = g.GetFrames(0)->GetBitmap()->GetImage().copy();
        EXPECT_NE(first.pixel(0, 0), first.pixel(0, 8)) << "the stripes";
        EXPECT_TRUE(samePixels(g.GetFrames(frames - 1)->GetBitmap()->GetImage(), first));
    }
}

// An animation shown frame after frame, over and over, holds at most GIFDecodedBytesLimit of
// decoded frames: those shown longest ago go, and come back with the same pixels when shown
// again. An ordinary animation stays decoded whole, each frame decoded once however often it
// plays; a long one of screen-sized frames played through holds its ceiling, not a gigabyte.
TEST(GIFImage, AnAnimationPlayedHoldsItsDecodedFramesWithinTheCeiling) {
    struct Restore {
        int64_t limit = GIFDecodedBytesLimit;
        ~Restore() { GIFDecodedBytesLimit = limit; }
    } restore;
    constexpr int W = 320, H = 240, Frames = 40;
    constexpr int64_t FrameBytes = int64_t(W) * H * 4;
    TGIFImage made;
    for (int i = 0; i < Frames; ++i) {
        TBitmap b;
        b.SetImage(pattern(W, H, 200, uint32_t(i + 1)));
        made.AddFrame(&b);
    }
    made.SetLooping(true);
    const QByteArray file = save(made);
    struct Case {
        const char* Name;
        int64_t Limit;
        bool AllKept;
    };
    const Case cases[] = {
        {"an ordinary animation, the ceiling as it is", GIFDecodedBytesLimit, true},
        {"a ceiling of six frames", 6 * FrameBytes, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        GIFDecodedBytesLimit = c.Limit;
        TGIFImage g;
        load(g, file);
        ASSERT_EQ(g.GetCount(), Frames);
        TBitmap screen(W, H);
        std::vector<QImage> shown;
        std::vector<TBitmap*> decoded;
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < Frames; ++i) {
                g.SetFrameIndex(i);
                screen.GetCanvas()->Draw(0, 0, &g);
                EXPECT_LE(g.GetDecodedBytes(), c.Limit);
                TBitmap* b = g.GetFrames(i)->GetBitmap();
                if (pass == 0) {
                    shown.push_back(screen.GetImage().copy());
                    decoded.push_back(b);
                    continue;
                }
                ASSERT_TRUE(samePixels(screen.GetImage(), shown[size_t(i)])) << "frame " << i;
                if (c.AllKept) {
                    EXPECT_EQ(b, decoded[size_t(i)]) << "frame " << i << " decoded again";
                }
            }
        EXPECT_EQ(g.GetDecodedBytes(), c.AllKept ? Frames * FrameBytes : 6 * FrameBytes);
        // every frame as an independent reader decodes it
        const std::vector<QImage> qt = qtFrames(file);
        ASSERT_EQ(int(qt.size()), Frames);
        for (int i = 0; i < Frames; i += 13)
            EXPECT_TRUE(samePixels(shown[size_t(i)], qt[size_t(i)])) << "frame " << i;
    }

    // 160 frames of 640 × 480 played through: what the process gains stays near the ceiling
    // (all of them decoded would take 197 MB)
    GIFDecodedBytesLimit = restore.limit;
    const QByteArray longFile = stripedAnimation(160);
    TGIFImage g;
    const int64_t grown = peakGrowth([&] {
        load(g, longFile);
        for (int i = 0; i < g.GetCount(); ++i)
            (void)g.GetFrames(i)->GetBitmap();
    });
    ASSERT_EQ(g.GetCount(), 160);
    EXPECT_LE(g.GetDecodedBytes(), GIFDecodedBytesLimit);
    if (grown >= 0) {
        EXPECT_LT(grown, GIFDecodedBytesLimit + longFile.size() * 3 + (16 << 20));
    }
}

// LZW data of a frame of Pixels (each below 2^CodeSize) as a GIF holds it: the code size, the
// codes in sub-blocks, the terminator. An encoder of its own, apart from the reader and writer
// under test; its code width grows as a reader's table grows, one entry behind its own.
QByteArray lzwFrame(const std::vector<uint8_t>& Pixels, int CodeSize) {
    const int clear = 1 << CodeSize, end = clear + 1;
    std::map<std::pair<int, int>, int> table;
    int next = end + 1, readerNext = end + 1, width = CodeSize + 1, sent = 0;
    QByteArray codes;
    uint32_t acc = 0;
    int bits = 0;
    auto put = [&](int Code) {
        acc |= uint32_t(Code) << bits;
        for (bits += width; bits >= 8; bits -= 8, acc >>= 8)
            codes.append(char(acc & 0xFF));
    };
    auto send = [&](int Code) {
        put(Code);
        if (sent++ > 0 && readerNext < 4096 && ++readerNext >= (1 << width) && width < 12) ++width;
    };
    auto restart = [&] {
        put(clear);
        table.clear();
        next = readerNext = end + 1;
        width = CodeSize + 1;
        sent = 0;
    };
    restart();
    int prefix = -1;
    for (uint8_t p : Pixels) {
        if (prefix < 0) {
            prefix = p;
            continue;
        }
        if (const auto it = table.find({prefix, p}); it != table.end()) {
            prefix = it->second;
            continue;
        }
        send(prefix);
        if (next < 4000)
            table[{prefix, p}] = next++;
        else
            restart();
        prefix = p;
    }
    send(prefix);
    put(end);
    if (bits > 0) codes.append(char(acc & 0xFF));
    QByteArray out(1, char(CodeSize));
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append('\0');
    return out;
}

// An animation of Frames copies of one 640 × 480 frame whose colour table has 2^Depth entries,
// in stripes 8 rows high of every colour in turn.
QByteArray stripesOfDepth(int Depth, int Frames) {
    constexpr int W = 640, H = 480;
    const int colors = 1 << Depth;
    QByteArray file("GIF89a");
    for (int v : {W, H}) {
        file.append(char(v & 0xFF));
        file.append(char(v >> 8));
    }
    file.append(char(0x80 | (Depth - 1)));
    file.append(2, '\0');
    for (int i = 0; i < colors; ++i)
        for (int k : {i * 37, i * 91, i * 53 + 11})
            file.append(char(k & 0xFF));
    std::vector<uint8_t> pixels(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        std::fill_n(pixels.begin() + ptrdiff_t(y) * W, W, uint8_t((y / 8) % colors));
    QByteArray frame(",\0\0\0\0", 5);
    for (int v : {W, H}) {
        frame.append(char(v & 0xFF));
        frame.append(char(v >> 8));
    }
    frame.append('\0');
    frame.append(lzwFrame(pixels, std::max(2, Depth)));
    file.reserve(file.size() + frame.size() * Frames + 1);
    for (int i = 0; i < Frames; ++i)
        file += frame;
    return file + ';';
}

// Reads File and shows every frame of it once, in this process, which ends then: with status 0
// when what the process gained stays near the decoded frames' ceiling (or cannot be told), else
// with status 1, saying what it gained.
[[noreturn]] void playThroughAndExit(const QByteArray& File) {
    int64_t held = 0;
    const int64_t grown = peakGrowth([&] {
        TGIFImage g;
        load(g, File);
        for (int i = 0; i < g.GetCount(); ++i)
            (void)g.GetFrames(i)->GetBitmap();
        held = g.GetDecodedBytes();
    });
    const int64_t most = GIFDecodedBytesLimit + File.size() * 3 + (16 << 20);
    if (grown > most) {
        std::fprintf(stderr, "the process gained %lld bytes (at most %lld), counting %lld held\n",
                     (long long)grown, (long long)most, (long long)held);
        std::fflush(stderr);
        std::_Exit(1);
    }
    std::_Exit(0);
}

// A frame of any depth counts against the ceiling at the size of the picture it is decoded into
// (32 bits a pixel, a two-colour frame too): 200 frames of 640 × 480 played through, each depth
// in a process of its own (all of them decoded would take 246 MB), hold about the ceiling.
TEST(GIFImage, FramesOfEveryDepthCountAtTheSizeTheyAreHeldIn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int depth : {1, 2, 4, 8}) {
        SCOPED_TRACE(depth);
        const QByteArray file = stripesOfDepth(depth, 200);
        TGIFImage g;
        load(g, file);
        ASSERT_EQ(g.GetCount(), 200);
        EXPECT_FALSE(g.GetFrames(199)->GetCorrupted());
        // the first frame, decoded as it was read
        const QImage& shown = g.GetFrames(0)->GetBitmap()->GetImage();
        EXPECT_EQ(g.GetDecodedBytes(), shown.sizeInBytes());
        // the stripes in the table's colours: the last of the table, or the last stripe
        const int k = std::min((1 << depth) - 1, 480 / 8 - 1);
        EXPECT_EQ(shown.pixel(5, 8 * k) & 0xFFFFFF,
                  qRgb((k * 37) & 0xFF, (k * 91) & 0xFF, (k * 53 + 11) & 0xFF) & 0xFFFFFFu);
        EXPECT_EXIT(playThroughAndExit(file), ::testing::ExitedWithCode(0), "");
    }
}

// A frame past 8 megapixels, or frames together past 256, are refused with the message that says
// so, before their pixels take any memory; frames of no size are refused as damaged (they would
// be written back as frames no reader takes). In either mode of damage tolerance.
TEST(GIFImage, RefusesDeclaredBombsAndZeroSizedFrames) {
    // a frame of the ceiling's size, its LZW data able to fill it
    TBitmap white(2896, 2896);
    white.SetPixelFormat(pf1bit);
    white.GetCanvas()->FillSolid(TRect{0, 0, 2896, 2896}, clWhite);
    TGIFImage one;
    one.Assign(&white);
    const HeadAndFrame full = splitFrame(save(one));
    QByteArray many = full.Head;
    for (int i = 0; i < 33; ++i) // 33 x 8.39 megapixels: past 256
        many += full.Frame;
    many += ';';
    QByteArray justUnder = full.Head;
    for (int i = 0; i < 32; ++i)
        justUnder += full.Frame;
    justUnder += ';';

    const QByteArray lzw = codes3({4, 1, 0, 5});
    QByteArray cut = handMade(image(lzw, 31530, 0) + ";");
    cut[8] = cut[9] = 0; // a screen of no height for the frame to take its height from
    QByteArray none = handMade(image(lzw, 0, 0) + ";");
    none[6] = none[7] = none[8] = none[9] = 0;
    const QString tooLarge = RxLoadStr(SGIFTooLarge), damaged = RxLoadStr(SGIFDecodeError);
    struct Case {
        const char* Name;
        QByteArray File;
        QString Message;
    } cases[] = {
        {"33 frames of 8.39 megapixels", many, tooLarge},
        {"a frame of 2897 x 2897 declared", handMade(image(lzw, 2897, 2897) + ";"), tooLarge},
        {"a frame of the screen's 65535 x 65535",
         [&] {
             QByteArray b = handMade(image(lzw, 0, 0) + ";");
             b[6] = b[7] = b[8] = b[9] = char(0xFF);
             return b;
         }(),
         tooLarge},
        {"a frame 31530 wide and of no height", cut, damaged},
        {"a frame of no size on a screen of no size", none, damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (bool tolerant : {true, false}) {
            GIFLoadCorrupted = tolerant;
            TGIFImage g;
            const int64_t grown = peakGrowth([&] {
                try {
                    load(g, c.File);
                    ADD_FAILURE() << "loaded " << g.GetCount() << " frames";
                } catch (const EInvalidGraphicOperation& e) {
                    EXPECT_EQ(e.Message, c.Message);
                }
            });
            if (grown >= 0) {
                EXPECT_LT(grown, 3 * c.File.size() + (int64_t(8) << 20));
            }
        }
    }
    GIFLoadCorrupted = true;
    // 32 of them fit, and read without decoding them all
    TGIFImage g;
    const int64_t grown = peakGrowth([&] { load(g, justUnder); });
    EXPECT_EQ(g.GetCount(), 32);
    if (grown >= 0) {
        EXPECT_LT(grown, int64_t(160) << 20);
    }
    // a frame of no width on a screen that has one takes the screen's, and is written back whole
    TGIFImage s;
    load(s, handMade(image(codes3({4, 1, 0, 4, 1, 0, 4, 1, 0, 4, 1, 0, 5}), 0, 2) + ";"));
    ASSERT_EQ(s.GetCount(), 1);
    EXPECT_EQ(s.GetFrames(0)->GetWidth(), 4);
    GIFLoadCorrupted = false;
    TGIFImage again;
    load(again, save(s));
    EXPECT_EQ(again.GetFrames(0)->GetWidth(), 4);
    GIFLoadCorrupted = true;
}

TEST(GIFImage, PicturesAndTheClipboardFormatKnowGIF) {
    EXPECT_TRUE(TPicture::SupportsFileExtension(QStringLiteral("GIF")));
    EXPECT_TRUE(TPicture::GraphicFilter().contains(QStringLiteral("*.gif")));
    QTemporaryDir dir;
    TBitmap b;
    b.SetImage(pattern(9, 5, 4));
    TGIFImage g;
    g.Assign(&b);
    const QString path = dir.filePath(QStringLiteral("знімок.gif"));
    g.SaveToFile(path);
    TPicture pic;
    pic.LoadFromFile(path);
    ASSERT_NE(dynamic_cast<TGIFImage*>(pic.GetGraphic()), nullptr);
    EXPECT_EQ(pic.GetWidth(), 9);

    uint16_t format = 0;
    QByteArray data;
    g.SaveToClipboardFormat(format, data);
    EXPECT_EQ(format, TGIFImage::ClipboardFormat());
    TPicture pasted;
    pasted.LoadFromClipboardFormat(format, data);
    auto* back = dynamic_cast<TGIFImage*>(pasted.GetGraphic());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(samePixels(back->GetFrames(0)->GetBitmap()->GetImage(), b.GetImage()));
    TBitmap out;
    out.Assign(back);
    EXPECT_TRUE(samePixels(out.GetImage(), b.GetImage()));
}

} // namespace
