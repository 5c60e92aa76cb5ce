// Icons (ICO files with several images) and pictures with their format registries.
#include "Graphics.h"
#include "IconBytes.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Wraps raw bytes in a memory stream and loads the icon from it; any load error propagates to the
// caller so the tests can catch it.
void loadIcon(TIcon& icon, const QByteArray& data) {
    TMemoryStream s;
    s.SetBytes(data);
    icon.LoadFromStream(&s);
}

} // namespace

TEST(Icon, LoadsAFileWithTwoImagesAndPicksTheBestSize) {
    TIcon icon;
    loadIcon(icon, iconFile({{16, image16()}, {32, image32()}}));
    ASSERT_EQ(icon.GetImageCount(), 2);
    // With two images, a 32 x 32 default size selects the second one, which is why its bit count
    // is read through the current index.
    EXPECT_EQ(icon.GetWidth(), 32) << "32 x 32 is the size asked for by default";
    EXPECT_EQ(icon.GetImageBitCount(icon.GetCurrentIndex()), 32);

    QImage small = icon.GetImage(0);
    EXPECT_EQ(small.size(), QSize(16, 16));
    EXPECT_EQ(small.pixel(0, 5), qRgb(255, 0, 0));
    EXPECT_EQ(small.pixel(15, 5), qRgb(0, 0, 255));
    // Row 0 of the 16 x 16 image has alpha 0 while row 1 is opaque, so the mask is applied per row
    // in this sample.
    EXPECT_EQ(qAlpha(small.pixel(3, 0)), 0) << "masked out by the AND mask";
    EXPECT_EQ(qAlpha(small.pixel(3, 1)), 255);
    QImage big = icon.GetImage(1);
    EXPECT_EQ(big.pixel(5, 5), qRgb(0, 255, 0));
    EXPECT_EQ(qAlpha(big.pixel(0, 5)), 0) << "alpha of the 32-bit image";

    // Setting 16 x 16 switches the current image to the small one; a width of 20 is then refused
    // with EInvalidGraphicOperation.
    icon.SetSize(16, 16);
    EXPECT_EQ(icon.GetWidth(), 16);
    EXPECT_THROW(icon.SetWidth(20), EInvalidGraphicOperation);

    // Drawing picks the image nearest the room and keeps the background where transparent.
    TBitmap bmp(16, 16);
    bmp.GetCanvas()->GetBrush()->SetColor(clWhite);
    bmp.GetCanvas()->FillRect(Rect(0, 0, 16, 16));
    // The 16 x 16 canvas selects the small image, so pixel (2, 0) stays white where row 0 is
    // masked and pixel (2, 3) takes the red of the image.
    bmp.GetCanvas()->Draw(0, 0, &icon);
    EXPECT_EQ(bmp.GetCanvas()->GetPixels(2, 0), clWhite);
    EXPECT_EQ(bmp.GetCanvas()->GetPixels(2, 3), clRed);
}

TEST(Icon, SaveLoadRoundTripAndBrokenFiles) {
    TIcon icon;
    loadIcon(icon, iconFile({{16, image16()}, {32, image32()}}));
    TMemoryStream s;
    icon.SaveToStream(&s);
    // The trailing marker after the saved icon checks that loading stops at the icon's end and
    // leaves the stream positioned on the next byte.
    s.WriteBytes("TAIL");
    s.SetPosition(0);
    TIcon back;
    back.LoadFromStream(&s);
    EXPECT_EQ(s.ReadBytes(4), QByteArray("TAIL")) << "reads exactly the icon";
    ASSERT_EQ(back.GetImageCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(back.GetImageBitCount(i), icon.GetImageBitCount(i));
        EXPECT_EQ(back.GetImage(i), icon.GetImage(i)) << i;
    }

    // Qt's icon reader, when present, sees both images.
    QByteArray file = s.GetBytes().chopped(4);
    // Qt's ico plugin may be absent, so the cross-check runs only when the format is listed.
    if (QImageReader::supportedImageFormats().contains("ico")) {
        QBuffer buf(&file);
        buf.open(QIODevice::ReadOnly);
        QImageReader reader(&buf, "ico");
        EXPECT_EQ(reader.imageCount(), 2);
    }

    // Each input must raise EInvalidGraphic with the one message; "truncated" drops the last 10
    // bytes of a valid file and "entry outside" cuts the image data to 20 bytes.
    const std::pair<const char*, QByteArray> broken[] = {
        {"empty", QByteArray()},
        {"no images", QByteArray::fromHex("000001000000")},
        {"not an icon", QByteArray::fromHex("000005000100")},
        {"truncated", file.left(file.size() - 10)},
        {"entry outside", iconFile({{16, image16().left(20)}})},
        // one entry claiming 200 MB of image data in a 22-byte file
        {"huge entry", QByteArray::fromHex("000001000100"
                                           "10100000010020000000800c16000000")},
    };
    for (const auto& [name, data] : broken) {
        TIcon i;
        try {
            loadIcon(i, data);
            // ADD_FAILURE rather than FAIL, so the remaining broken cases still run after one
            // loads by mistake.
            ADD_FAILURE() << name << " loaded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message, "Icon image is not valid") << name;
        }
    }
}

// An icon (Type 1) or cursor (Type 2) file whose Count directory entries all point at the one
// image Data.
QByteArray sharedImageFile(int Type, int Count, const QByteArray& Data) {
    // The header is three 16-bit fields, and each directory entry is 16 bytes (4 zero bytes, two
    // 16-bit ones, two 32-bit fields), so the offset 6 + 16 * Count lands right after the
    // directory; with Count 9 every entry points at byte 150.
    QByteArray file;
    put16(file, 0);
    put16(file, Type);
    put16(file, Count);
    for (int i = 0; i < Count; ++i) {
        file.append(QByteArray(4, '\0'));
        put16(file, 1);
        put16(file, 1);
        put32(file, Data.size());
        put32(file, 6 + 16 * Count);
    }
    return file + Data;
}

TEST(Icon, RefusesFilesWhoseImagesTogetherPassThePixelCeiling) {
    // A 1024 x 1024 monochrome image: 256 KB of pixels and mask, one megapixel.
    QByteArray mono = iconInfoHeader(1024, 1024, 1);
    mono[32] = 2; // two palette entries
    // 8 bytes hold the two palette entries; each 1024-pixel row packs into 128 bytes, and both the
    // colour plane and the AND mask need 1024 rows, giving 2 * 1024 * 128.
    mono += QByteArray(8, '\0') + QByteArray(2 * 1024 * 128, '\0');
    // A PNG image of W x H, a few kilobytes however large.
    auto pngOf = [](int W, int H) {
        QImage img(W, H, QImage::Format_Mono);
        img.fill(0);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        return png;
    };
    // At 6000 x 6000 this is 36 megapixels in one entry, far past the ceiling.
    const QByteArray png = pngOf(6000, 6000);
    // The PNG stays under 100 KB, so the ceiling must be judged from the declared dimensions
    // rather than from how many bytes the file holds.
    ASSERT_LT(png.size(), 100000);

    struct Case {
        const char* Name;
        QByteArray File;
    } cases[] = {
        {"icon, one 1024 x 1024 image named 9 times", sharedImageFile(1, 9, mono)},
        {"cursor, one 1024 x 1024 image named 40 times", sharedImageFile(2, 40, mono)},
        {"icon, one PNG image of 6000 x 6000", sharedImageFile(1, 1, png)},
        {"cursor, one PNG image of 6000 x 6000", sharedImageFile(2, 1, png)},
        {"icon, one PNG image wider than an icon's image may be",
         sharedImageFile(1, 1, pngOf(1025, 16))},
    };
    // Nine copies of one megapixel already fail for an icon, and forty for a cursor, while three
    // copies load below; the ceiling counts each entry even when they share data.
    for (const Case& c : cases) {
        // Tags any failure inside this iteration with the case name.
        SCOPED_TRACE(c.Name);
        TIcon icon;
        try {
            loadIcon(icon, c.File);
            ADD_FAILURE() << "loaded " << icon.GetImageCount() << " images";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message, "Icon image is not valid");
        }
        // A refused file leaves the icon with no images at all, not with the entries read before
        // the failure.
        EXPECT_TRUE(icon.GetEmpty());
    }
    // Under the ceiling the same image loads as often as it is named.
    TIcon icon;
    loadIcon(icon, sharedImageFile(2, 3, mono));
    EXPECT_EQ(icon.GetImageCount(), 3);
    EXPECT_EQ(icon.GetWidth(), 1024);
    // a PNG image as wide as that too, and written back it reads again
    TIcon wide;
    // 1024 is the widest accepted, one more than the failing 1025 case above.
    loadIcon(wide, sharedImageFile(1, 1, pngOf(1024, 16)));
    TMemoryStream out;
    wide.SaveToStream(&out);
    TIcon again;
    // Reloading what was saved checks that the writer records a 1024-pixel width in a form the
    // reader accepts.
    loadIcon(again, out.GetBytes());
    EXPECT_EQ(again.GetWidth(), 1024);
}

TEST(Picture, FileFormatsByExtensionAndClipboardFormats) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The upper-case extension exercises case-insensitive matching when the file is loaded back.
    const QString bmpName = dir.filePath("a.BMP");
    const QString icoName = dir.filePath("b.ico");

    TPicture pic;
    int changes = 0;
    pic.OnChange = [&](TObject*) { ++changes; };
    pic.GetBitmap()->SetSize(3, 2);
    pic.GetBitmap()->GetCanvas()->SetPixels(2, 1, clRed);
    // Both the resize and the pixel write are forwarded through the graphic's change notification
    // to OnChange.
    EXPECT_GE(changes, 2) << "changes of the graphic reach the picture";
    pic.SaveToFile(bmpName);

    TIcon icon;
    loadIcon(icon, iconFile({{16, image16()}}));
    icon.SaveToFile(icoName);

    TPicture loaded;
    loaded.LoadFromFile(bmpName);
    // The graphic class is chosen from the file extension: .BMP yields a TBitmap, .ico a TIcon.
    ASSERT_NE(dynamic_cast<TBitmap*>(loaded.GetGraphic()), nullptr);
    EXPECT_EQ(loaded.GetBitmap()->GetCanvas()->GetPixels(2, 1), clRed);
    loaded.LoadFromFile(icoName);
    ASSERT_NE(dynamic_cast<TIcon*>(loaded.GetGraphic()), nullptr);
    EXPECT_EQ(loaded.GetWidth(), 16);

    // Unknown extension, and a broken file that leaves the picture as it was.
    try {
        loaded.LoadFromFile(dir.filePath("c.xyz"));
        ADD_FAILURE();
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message, "Unknown picture file extension (.xyz)");
    }
    {
        // The inner scope closes the file stream before the load below reopens the file.
        TFileStream f(dir.filePath("bad.bmp"), fmCreate);
        f.WriteBytes("BMxxxxxxxxxxxxxxxxxxxx");
    }
    EXPECT_THROW(loaded.LoadFromFile(dir.filePath("bad.bmp")), EInvalidGraphic);
    // The failed load keeps the icon loaded before it.
    EXPECT_NE(dynamic_cast<TIcon*>(loaded.GetGraphic()), nullptr);

    // A registered extension loads through its factory.
    TPicture::RegisterFileFormat("kbm", "Kadrion bitmaps",
                                 [] { return std::unique_ptr<TGraphic>(new TBitmap()); });
    EXPECT_TRUE(TPicture::SupportsFileExtension(".KBM"));
    // The combined "All" entry comes first and lists extensions in registration order.
    EXPECT_TRUE(TPicture::GraphicFilter().startsWith("All (*.bmp;*.ico;*.kbm)|*.bmp;*.ico;*.kbm|"));
    EXPECT_TRUE(TPicture::GraphicFilter().contains("Kadrion bitmaps (*.kbm)|*.kbm"));
    // A BMP file renamed to .kbm loads because the registered factory creates a TBitmap.
    QFile::copy(bmpName, dir.filePath("d.kbm"));
    loaded.LoadFromFile(dir.filePath("d.kbm"));
    EXPECT_EQ(loaded.GetWidth(), 3);
    // The registry is shared across tests, so the format is removed again here.
    TPicture::UnregisterFileFormat("kbm");
    EXPECT_FALSE(TPicture::SupportsFileExtension("kbm"));

    // Clipboard: a bitmap goes out and comes back; an unregistered format is refused.
    uint16_t format = 0;
    QByteArray data;
    // Both format and data are output parameters, filled from the picture's bitmap.
    pic.SaveToClipboardFormat(format, data);
    EXPECT_EQ(format, CF_BITMAP);
    TPicture fromClip;
    fromClip.LoadFromClipboardFormat(format, data);
    EXPECT_EQ(fromClip.GetBitmap()->GetCanvas()->GetPixels(2, 1), clRed);
    EXPECT_FALSE(TPicture::SupportsClipboardFormat(0xC123));
    // An unregistered clipboard format throws rather than leaving the picture empty.
    EXPECT_THROW(fromClip.LoadFromClipboardFormat(0xC123, data), EInvalidGraphic);
    TPicture::RegisterClipboardFormat(0xC123,
                                      [] { return std::unique_ptr<TGraphic>(new TBitmap()); });
    EXPECT_TRUE(TPicture::SupportsClipboardFormat(0xC123));

    // Assigning copies the graphic.
    TPicture copy;
    copy.Assign(&pic);
    // Changing the source after Assign leaves the copy red, so Assign duplicated the graphic
    // instead of sharing it.
    pic.GetBitmap()->GetCanvas()->SetPixels(2, 1, clBlue);
    EXPECT_EQ(copy.GetBitmap()->GetCanvas()->GetPixels(2, 1), clRed);
    TBitmap target;
    // A bitmap can also be assigned from a picture that holds a bitmap, taking its 3 x 2 size.
    target.Assign(&copy);
    EXPECT_EQ(target.GetWidth(), 3);
}
