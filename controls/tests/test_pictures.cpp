// Animated cursors built here chunk by chunk (steps, rates, icons and cursors, texts, padding,
// damaged counts and offsets), and bitmaps converted to BMP images of reduced colours, checked
// pixel by pixel and by loading the result in Qt.
#include "AniFile.h"
#include "CodePages.h"
#include "IcoList.h"
#include "RxGIF.h"
#include "Streams.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// Appends V in little-endian byte order, lowest byte first, as RIFF and BMP fields require.
void put32(QByteArray& B, uint32_t V) {
    for (int i = 0; i < 4; ++i)
        B.append(char((V >> (8 * i)) & 0xFF));
}

// Reads a little-endian 32-bit value at byte offset At; the caller must make sure four bytes exist
// there.
uint32_t le32(const QByteArray& B, qsizetype At) {
    auto* p = reinterpret_cast<const uint8_t*>(B.constData()) + At;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Builds one RIFF chunk: a four-byte id, the size, then the data. A non-negative Size is written
// instead of the real length, so tests can make a chunk claim more than it holds.
QByteArray chunk(const char* Id, const QByteArray& Data, int64_t Size = -1) {
    QByteArray b(Id, 4);
    put32(b, uint32_t(Size < 0 ? Data.size() : Size));
    b.append(Data);
    // Odd data gets one zero pad byte so the next chunk starts on an even offset; the size field
    // still records the unpadded length, e.g. "abc" is stored with size 3 but takes 4 bytes.
    if (Data.size() & 1) b.append('\0');
    return b;
}

QByteArray words(std::initializer_list<uint32_t> Values) {
    QByteArray b;
    for (uint32_t v : Values)
        put32(b, v);
    return b;
}

// Nine 32-bit words make the header, so the first word 36 is 9 × 4 bytes. Flags defaults to 1; the
// "frames not icons" case passes 0 and expects the load to fail.
QByteArray anih(uint32_t Frames, uint32_t Steps, uint32_t Flags = 1) {
    return chunk("anih", words({36, Frames, Steps, 0, 0, 0, 0, 6, Flags}));
}

// An icon file of one 32 x 32 image of Color; a cursor file with the hot spot when given.
QByteArray iconFile(QColor Color, int HotX = -1, int HotY = -1) {
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Color);
    TIcon icon;
    icon.AddImage(img, 32);
    TMemoryStream s;
    icon.SaveToStream(&s);
    QByteArray b = s.GetBytes();
    // With a hot spot, the standard icon directory becomes a cursor: type 2 at byte 2, and the
    // first entry (from byte 6) holds hot-spot X and Y in its bytes 4–7. Only the low bytes are
    // set, so coordinates must be below 256.
    if (HotX >= 0) {
        b[2] = 2;
        b[6 + 4] = char(HotX);
        b[6 + 5] = 0;
        b[6 + 6] = char(HotY);
        b[6 + 7] = 0;
    }
    return b;
}

QByteArray riff(const QByteArray& Body) {
    QByteArray b("RIFF");
    // The RIFF size counts the body plus the four "ACON" bytes that follow it.
    put32(b, uint32_t(Body.size() + 4));
    b.append("ACON");
    b.append(Body);
    return b;
}

void load(TAnimatedCursorImage& A, const QByteArray& Bytes) {
    TMemoryStream s;
    s.SetBytes(Bytes);
    A.LoadFromStream(&s);
}

// Drops the alpha byte so colours compare as plain 0xRRGGBB.
QRgb rgbAt(TIcon* Icon, int X, int Y) {
    return Icon->GetImage(0).pixel(X, Y) & 0xFFFFFF;
}

TEST(AnimatedCursor, StepsRatesIconsCursorsAndTexts) {
    const QString longTitle(300, u'ї');
    QByteArray author = ToCodePage(QStringLiteral("Автор")); // odd: one pad byte follows
    const QByteArray body =
        anih(2, 2) + chunk("rate", words({10, 20})) + chunk("seq ", words({1, 0})) +
        chunk("LIST",
              QByteArray("INFO") + chunk("INAM", ToCodePage(longTitle)) + chunk("IART", author)) +
        chunk("LIST", QByteArray("fram") + chunk("icon", iconFile(Qt::red)) +
                          chunk("icon", iconFile(Qt::blue, 3, 5)));
    TAnimatedCursorImage a;
    load(a, riff(body));
    ASSERT_EQ(a.GetIconCount(), 2);
    // The 300-character title is expected to come back cut to 255 characters.
    EXPECT_EQ(a.GetTitle(), longTitle.left(255));
    EXPECT_EQ(a.GetCreator(), QStringLiteral("Автор"));
    EXPECT_EQ(a.GetHeader().cSteps, 2u);

    // step 0 shows icon 1 (the cursor), step 1 icon 0
    TIconFrame* f0 = a.GetFrames(0);
    EXPECT_EQ(rgbAt(f0->GetIcon(), 4, 4), 0x0000FFu);
    EXPECT_FALSE(f0->GetIsIcon());
    // Step 0 shows the blue cursor, so its hot spot is the 3, 5 written into the cursor file.
    EXPECT_EQ(f0->GetHotSpot().X, 3);
    EXPECT_EQ(f0->GetHotSpot().Y, 5);
    EXPECT_EQ(f0->GetJiffies(), 10);
    TIconFrame* f1 = a.GetFrames(1);
    EXPECT_EQ(rgbAt(f1->GetIcon(), 4, 4), 0xFF0000u);
    EXPECT_TRUE(f1->GetIsIcon());
    // The red frame is a plain icon with no stored hot spot and reports X 16, half of its 32-pixel
    // width.
    EXPECT_EQ(f1->GetHotSpot().X, 16);
    EXPECT_EQ(f1->GetJiffies(), 20);

    TIcon icon;
    // Assigning to one icon takes step 0, the blue cursor.
    icon.Assign(&a);
    EXPECT_EQ(rgbAt(&icon, 0, 0), 0x0000FFu);
    TIconList list;
    list.Assign(&a);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(rgbAt(list[1], 0, 0), 0xFF0000u);

    TBitmap strip;
    strip.GetCanvas()->GetBrush()->SetColor(clWhite);
    // The strip lays the steps side by side: two 32 × 32 steps give 64 × 32. Pixel (5, 5) lies in
    // step 0 (blue) and (40, 5) in step 1 (red).
    strip.Assign(&a);
    ASSERT_EQ(strip.GetWidth(), 64);
    ASSERT_EQ(strip.GetHeight(), 32);
    EXPECT_EQ(strip.GetImage().pixel(5, 5) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(strip.GetImage().pixel(40, 5) & 0xFFFFFF, 0xFF0000u);

    TGIFImage gif;
    gif.Assign(&a);
    ASSERT_EQ(gif.GetCount(), 2);
    // Rates are in jiffies of 1/60 s, turned into whole milliseconds: 10 × 1000 / 60 = 166.7
    // becomes 166, and 20 jiffies give 333.
    EXPECT_EQ(gif.GetFrames(0)->GetAnimateInterval(), 166);
    EXPECT_EQ(gif.GetFrames(1)->GetAnimateInterval(), 333);

    TAnimatedCursorImage copy;
    copy.Assign(&a);
    ASSERT_EQ(copy.GetIconCount(), 2);
    EXPECT_EQ(copy.GetFrames(0)->GetHotSpot().Y, 5);
}

// Rates and steps come as one array chunk (as files have them) or as one chunk a step.
TEST(AnimatedCursor, RatesAndStepsInOneChunkOrOneChunkAStep) {
    const QByteArray fram =
        chunk("LIST", QByteArray("fram") + chunk("icon", iconFile(Qt::red)) +
                          chunk("icon", iconFile(Qt::green)) + chunk("icon", iconFile(Qt::blue)));
    // Builds the same rates and steps as three one-value "rate" chunks followed by three one-value
    // "seq " chunks.
    QByteArray single;
    for (uint32_t rate : {10, 20, 30})
        single += chunk("rate", words({rate}));
    for (uint32_t step : {2, 0, 1})
        single += chunk("seq ", words({step}));
    const struct {
        const char* Name;
        QByteArray Chunks;
    } layouts[] = {
        {"arrays", chunk("rate", words({10, 20, 30})) + chunk("seq ", words({2, 0, 1}))},
        {"a chunk a step", single},
    };
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.Name);
        TAnimatedCursorImage a;
        load(a, riff(anih(3, 3) + l.Chunks + fram));
        ASSERT_EQ(a.GetIconCount(), 3);
        // With seq 2, 0, 1, step 0 shows icon 2 (blue), step 1 icon 0 (red) and step 2 icon 1
        // (green). The rates give 10, 20 and 30 jiffies.
        const QRgb shown[] = {0x0000FFu, 0xFF0000u, 0x00FF00u};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(a.GetFrames(i)->GetJiffies(), 10 * (i + 1)) << i;
            EXPECT_EQ(rgbAt(a.GetFrames(i)->GetIcon(), 4, 4), shown[i]) << i;
        }
    }
}

TEST(AnimatedCursor, DamagedFilesLoseOnlyWhatCannotBeRead) {
    const QByteArray fram = chunk("LIST", QByteArray("fram") + chunk("icon", iconFile(Qt::green)));
    struct Bad {
        const char* Name;
        QByteArray File;
    } bad[] = {
        {"not RIFF", QByteArray("RIFX") + riff(anih(1, 1) + fram).mid(4)},
        {"not ACON", riff(anih(1, 1) + fram).replace("ACON", "WAVE")},
        {"frames not icons", riff(anih(1, 1, 0) + fram)},
        {"no steps", riff(anih(1, 0) + fram)},
        {"no icon at all", riff(anih(1, 1))},
        {"a header alone", QByteArray("RIFF")},
    };
    // Each of these files breaks the RIFF or ACON form, the icon flag, the step count or the frame
    // list, and must raise EReadError rather than load part of the file.
    for (const Bad& b : bad) {
        TAnimatedCursorImage a;
        EXPECT_THROW(load(a, b.File), EReadError) << b.Name;
    }

    // Counts beyond what the file holds, a "rate" chunk claiming more than is there, an icon
    // whose directory claims 65535 images and points past its end: the one good icon loads.
    QByteArray broken = iconFile(Qt::yellow);
    // Bytes 4–5 of the icon directory hold its image count; 0xFFFF claims 65535 images. Cut to 30
    // bytes, the file ends soon after its first 16-byte entry.
    QByteArray lying = broken;
    lying[4] = char(0xFF);
    lying[5] = char(0xFF);
    // Frames gives the icon count the load should still reach. For the 4-billion case that is 2,
    // matching the two "seq " entries that name icon 0.
    struct Good {
        const char* Name;
        QByteArray File;
        int Frames;
    } good[] = {
        {"frame count 4 billion",
         riff(anih(0xFFFFFFFF, 0xFFFFFFFF) + chunk("seq ", words({0, 0x7FFFFFFF, 0})) + fram), 2},
        {"rate chunk longer than the file",
         riff(anih(1, 1) + fram + chunk("rate", words({9}), 1 << 30)), 1},
        {"icon directory past its end",
         riff(anih(2, 2) + chunk("LIST", QByteArray("fram") + chunk("icon", broken) +
                                             chunk("icon", lying.left(30)))),
         1},
        {"odd chunk and list of a wrong size",
         riff(anih(1, 1) + chunk("junk", "abc") + fram + chunk("LIST", "INFO", 1000)), 1},
    };
    for (const Good& g : good) {
        SCOPED_TRACE(g.Name);
        TAnimatedCursorImage a;
        load(a, g.File);
        EXPECT_EQ(a.GetIconCount(), g.Frames);
        EXPECT_FALSE(a.GetIcons(0)->GetEmpty());
    }
}

// An icon file of Count entries naming one PNG image of W x H (a few kilobytes, however large).
QByteArray pngIcon(int W, int H, int Count = 1) {
    QImage img(W, H, QImage::Format_Mono);
    img.fill(0);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    // Directory header: reserved 0, type 1 for an icon, then the count as one low byte, so Count
    // must stay below 256.
    QByteArray b("\0\0\1\0", 4);
    b.append(char(Count));
    b.append('\0');
    for (int i = 0; i < Count; ++i) {
        b.append(QByteArray("\0\0\0\0\1\0\x20\0", 8)); // a 32-bit icon entry
        put32(b, uint32_t(png.size()));
        // Every entry points at the same PNG, which starts right after the 6-byte header and Count
        // 16-byte entries. The entry's size bytes are zero, so the real width and height come only
        // from the PNG.
        put32(b, uint32_t(6 + 16 * Count));
    }
    return b + png;
}

TEST(AnimatedCursor, RefusesIconsPastThePixelCeilingBeforeDecodingThem) {
    auto fram = [](std::initializer_list<QByteArray> Icons) {
        QByteArray list("fram");
        for (const QByteArray& i : Icons)
            list += chunk("icon", i);
        return chunk("LIST", list);
    };
    struct Case {
        const char* Name;
        QByteArray File;
    } cases[] = {
        {"one icon of 6000 x 6000",
         riff(anih(2, 2) + fram({iconFile(Qt::green), pngIcon(6000, 6000)}))},
        {"two icons of five 1024 x 1024 images each",
         riff(anih(2, 2) + fram({pngIcon(1024, 1024, 5), pngIcon(1024, 1024, 5)}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The files stay under 100000 bytes, so any refusal must come from the sizes the images
        // declare. 6000 × 6000 is 36 million pixels; ten 1024 × 1024 images are about 10.5
        // million.
        ASSERT_LT(c.File.size(), 100000);
        TAnimatedCursorImage a;
        EXPECT_THROW(load(a, c.File), EReadError);
    }

    // 600 steps showing one 256 x 256 icon load, but a strip of them all would pass the
    // ceiling: the conversion to a bitmap refuses before allocating it.
    QByteArray steps;
    for (int i = 0; i < 600; ++i)
        put32(steps, 0);
    TAnimatedCursorImage a;
    // One icon repeated over 600 steps gives 600 frames. A strip would be 600 × 256 = 153600
    // pixels wide and 256 high, about 39 million pixels.
    load(a, riff(anih(1, 600) + chunk("seq ", steps) + fram({pngIcon(256, 256)})));
    ASSERT_EQ(a.GetIconCount(), 600);
    TBitmap strip;
    EXPECT_THROW(strip.Assign(&a), EOutOfResources);
    // After the refusal the bitmap must be left empty, not half built.
    EXPECT_TRUE(strip.GetEmpty());
}

// ---- bitmap conversion ----

struct Dib {
    // Offsets follow the BMP layout: a 14-byte file header, then a 40-byte info header. Bit count
    // is at 28, important colours at 50, and the palette starts at 54.
    QByteArray Bytes;
    int BitCount() const { return int(uint8_t(Bytes[28])); }
    uint32_t Important() const { return le32(Bytes, 50); }
    QRgb Palette(int I) const {
        // Palette entries are stored blue, green, red, reserved, so the bytes are read in reverse
        // order.
        const qsizetype at = 54 + 4 * qsizetype(I);
        return qRgb(uint8_t(Bytes[at + 2]), uint8_t(Bytes[at + 1]), uint8_t(Bytes[at]));
    }
    // The index of pixel (X, Y) of an 8-bit image (rows bottom-up).
    int Index(int X, int Y) const {
        const int w = int(le32(Bytes, 18)), h = int(le32(Bytes, 22));
        // Rows of an 8-bit image are padded to a multiple of four bytes, so a width of 5 gives a
        // stride of 8. Row Y is found counting up from the bottom, at h − 1 − Y.
        const int stride = (w + 3) & ~3;
        return uint8_t(Bytes[qsizetype(le32(Bytes, 10)) + qsizetype(stride) * (h - 1 - Y) + X]);
    }
    QImage Qt() const { return QImage::fromData(Bytes, "BMP"); }
};

Dib convert(const QImage& Img, TPixelFormat Format, TReductionMethod Method) {
    TBitmap b;
    b.SetImage(Img);
    return Dib{BitmapToDIBStream(&b, Format, Method)->GetBytes()};
}

QImage picture(std::initializer_list<QRgb> Pixels) {
    QImage img(int(Pixels.size()), 1, QImage::Format_RGB32);
    int x = 0;
    for (QRgb p : Pixels)
        img.setPixel(x++, 0, p);
    return img;
}

TEST(BitmapConversion, MethodsGiveTheirPalettesAndIndices) {
    const QImage img =
        picture({qRgb(255, 0, 0), qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(100, 150, 200)});
    // Gray uses (77R + 150G + 29B) >> 8: red gives 19635 >> 8 = 76, and (100, 150, 200) gives
    // 36000 >> 8 = 140. Fixed666 rounds to six levels of 51, giving 2, 3, 4 and index (2 × 6 + 3)
    // × 6 + 4 = 94. Fixed784 uses 7 red, 8 green and 4 blue levels, 224 entries in all.
    // Channel-stripe indices 63 and 25 hold 252 and 100, four times the index.
    struct Case {
        TReductionMethod Method;
        int X;
        int Index;
        QRgb Color;
        uint32_t Important;
    } cases[] = {
        {rmGray, 0, 76, qRgb(76, 76, 76), 0},
        {rmGray, 3, 140, qRgb(140, 140, 140), 0},
        {rmFixed666, 1, 215, qRgb(255, 255, 255), 216},
        {rmFixed666, 2, 0, qRgb(0, 0, 0), 216},
        {rmFixed666, 3, (2 * 6 + 3) * 6 + 4, qRgb(102, 153, 204), 216},
        {rmFixed784, 1, 223, qRgb(255, 255, 255), 224},
        {rmFixed784, 3, (2 * 8 + 4) * 4 + 2, qRgb(85, 146, 170), 224},
        {rmChannelStripes, 0, 63, qRgb(252, 0, 0), 0}, // (0 + 0) mod 3: red
        {rmChannelStripes, 3, 25, qRgb(100, 0, 0), 0}, // (0 + 3) mod 3: red again
        {rmPopular, 3, -1, qRgb(100, 150, 200), 0},
        {rmMedianCut, 1, -1, qRgb(255, 255, 255), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << c.Method << " pixel " << c.X);
        Dib d = convert(img, pf8bit, c.Method);
        ASSERT_EQ(d.BitCount(), 8);
        EXPECT_EQ(d.Important(), c.Important);
        // Popular and median-cut palettes have no fixed order, so only the colour of the pixel's
        // entry is checked.
        if (c.Index >= 0) {
            EXPECT_EQ(d.Index(c.X, 0), c.Index);
        }
        EXPECT_EQ(d.Palette(d.Index(c.X, 0)), c.Color);
        const QImage q = d.Qt();
        ASSERT_FALSE(q.isNull());
        EXPECT_EQ(q.pixel(c.X, 0) & 0xFFFFFF, c.Color & 0xFFFFFF);
    }
}

TEST(BitmapConversion, TrueColourFormatsAndUnchangedBitmaps) {
    QImage img(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            img.setPixel(x, y, qRgb(x * 50, y * 100, 7));
    // 24 bits: every colour kept, or its gray
    for (TReductionMethod m : {rmPopular, rmGray}) {
        Dib d = convert(img, pf24bit, m);
        EXPECT_EQ(d.BitCount(), 24);
        const QImage q = d.Qt();
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                QRgb want = img.pixel(x, y);
                if (m == rmGray) {
                    // The same gray formula as the 8-bit gray palette, applied here to every
                    // true-colour pixel.
                    int g = (qRed(want) * 77 + qGreen(want) * 150 + qBlue(want) * 29) >> 8;
                    want = qRgb(g, g, g);
                }
                ASSERT_EQ(q.pixel(x, y) & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y << " " << m;
            }
    }
    // an 8-bit bitmap asked for 8 bits is saved as it is, unless the method is gray
    TBitmap b;
    b.SetImage(img);
    b.SetPixelFormat(pf8bit);
    TMemoryStream own;
    b.SaveToStream(&own);
    // Bitmap's own stream output is the reference: asking for 8 bits must return exactly those
    // bytes when the bitmap is already 8-bit and the method is not gray.
    EXPECT_EQ(BitmapToDIBStream(&b, pf8bit, rmPopular)->GetBytes(), own.GetBytes());
    Dib gray{BitmapToDIBStream(&b, pf8bit, rmGray)->GetBytes()};
    // The gray conversion writes a gray ramp, so entry 200 is (200, 200, 200).
    EXPECT_EQ(gray.Palette(200), qRgb(200, 200, 200));
    // 1 and 4 bits through the bitmap's own conversion; the colour count picks the format
    for (auto [colors, bits] : {std::pair{2, 1}, {16, 4}, {200, 8}, {100000, 24}}) {
        // The colour count picks the smallest format that fits: 2 colours give 1 bit, 16 give 4,
        // 200 give 8, and above 256 give 24.
        Dib d{BitmapToColorCount(&b, colors)->GetBytes()};
        EXPECT_EQ(d.BitCount(), bits) << colors;
        EXPECT_FALSE(d.Qt().isNull()) << colors;
    }
    TBitmap empty;
    EXPECT_THROW(BitmapToDIBStream(&empty, pf8bit, rmGray), EInvalidGraphic);
}

TEST(BitmapConversion, PopularCountsAgainWhenColoursOverflowAndMedianCutOfOneColour) {
    // 4096 distinct colours, half the pixels one colour
    QImage img(128, 64, QImage::Format_RGB32);
    // The left 64 columns hold 64 × 64 = 4096 distinct colours. The right half is 4096 pixels of
    // one colour, half of all 8192 pixels.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            img.setPixel(x, y, x < 64 ? qRgb(x * 4, y * 4, (x + y) & 0xFF) : qRgb(10, 200, 31));
    Dib d = convert(img, pf8bit, rmPopular);
    const QRgb top = d.Palette(0);
    EXPECT_EQ(d.Index(100, 10), 0);
    // the most frequent colour comes first, with its low bits masked off in one channel
    EXPECT_LE(std::abs(qRed(top) - 10) + std::abs(qGreen(top) - 200) + std::abs(qBlue(top) - 31),
              24);
    // The first entry comes close to the most frequent colour, within a summed difference of 24,
    // but is not exactly it.
    EXPECT_NE(top, qRgb(10, 200, 31));
    const QImage q = d.Qt();
    // Samples every 5th column and 7th row, checking that Qt decodes each pixel to the palette
    // entry its index names.
    for (int y = 0; y < 64; y += 7)
        for (int x = 0; x < 128; x += 5)
            ASSERT_EQ(q.pixel(x, y), d.Palette(d.Index(x, y))) << x << "," << y;

    QImage one(6, 4, QImage::Format_RGB32);
    one.fill(qRgb(200, 40, 90));
    Dib m = convert(one, pf8bit, rmMedianCut);
    // One colour gives one important entry at index 0, holding (207, 47, 95) rather than the input
    // (200, 40, 90).
    EXPECT_EQ(m.Important(), 1u);
    EXPECT_EQ(m.Index(3, 2), 0);
    EXPECT_EQ(m.Palette(0), qRgb(207, 47, 95));
}

} // namespace
