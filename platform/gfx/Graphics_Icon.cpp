// Icons: ICO and CUR files with several images.
#include "GfxInternal.h"
#include "Graphics.h"

#include <QBuffer>
#include <QPainter>
#include <cstring>

namespace {

// Every parse failure in this file ends here, so callers see a single exception type whether the
// file is truncated, malformed or too large.
[[noreturn]] void badIcon() {
    throw EInvalidGraphic(QStringLiteral("Icon image is not valid"));
}

// Reads four bytes as little-endian, so 01 02 00 00 gives 0x0201. A range that starts before the
// buffer or runs past its end raises instead of reading out of bounds.
uint32_t le32(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 4 > b.size()) badIcon();
    auto* p = reinterpret_cast<const uint8_t*>(b.constData()) + at;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint16_t le16(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 2 > b.size()) badIcon();
    auto* p = reinterpret_cast<const uint8_t*>(b.constData()) + at;
    return uint16_t(p[0] | (p[1] << 8));
}

// Big-endian counterpart of le32, used for the width and height in a PNG header.
uint32_t be32(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 4 > b.size()) badIcon();
    auto* p = reinterpret_cast<const uint8_t*>(b.constData()) + at;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The size one image of the file declares: a PNG stream's header, or the DIB's info header
// (whose height counts the AND mask too). Raises on data too short to say.
void declaredSize(const QByteArray& data, int64_t& Width, int64_t& Height) {
    // In a PNG stream the IHDR width and height sit at bytes 16 and 20, right after the 8-byte
    // signature and the chunk's length and type.
    if (data.startsWith("\x89PNG")) {
        Width = be32(data, 16);
        Height = be32(data, 20);
    } else if (le32(data, 0) == 12) {
        // A 12-byte header is the core layout with 16-bit sizes. The height is read as signed so
        // that a negative top-down value still yields a positive size.
        Width = le16(data, 4);
        Height = std::abs(int64_t(int16_t(le16(data, 6)))) / 2;
    } else {
        // Other headers carry 32-bit signed sizes. For example, a stored height of 64 declares a
        // 32-pixel image, because half of the rows belong to the mask.
        Width = std::abs(int64_t(int32_t(le32(data, 4))));
        Height = std::abs(int64_t(int32_t(le32(data, 8)))) / 2;
    }
}

// One image of the file: a PNG stream or a DIB with doubled height and an AND mask.
QImage decodeImage(const QByteArray& data, int& bitCount) {
    if (data.startsWith("\x89PNG")) {
        // as large as an image of the other kind may be, which is what it is written back as
        int64_t w = 0, h = 0;
        declaredSize(data, w, h);
        // PNG entries larger than 1024 on either side are rejected before the full decode is
        // attempted.
        if (w > 1024 || h > 1024) badIcon();
        QImage img;
        if (!img.loadFromData(data, "PNG")) badIcon();
        // PNG entries always count as 32-bit, which is the depth they are saved with because
        // encodeImage writes every image as a DIB.
        bitCount = 32;
        return img.convertToFormat(QImage::Format_ARGB32);
    }
    gfx::DecodedDib d;
    try {
        // Any DIB failure is turned into the icon error, so a DibError never leaves this function.
        d = gfx::DecodeDib(data, -1, true);
    } catch (const gfx::DibError&) {
        badIcon();
    }
    bitCount = d.Bpp;
    QImage img = d.Image.convertToFormat(QImage::Format_ARGB32);
    // A 32-bit image whose alpha holds at least one non-opaque pixel is used as it is, and the AND
    // mask is ignored. If every pixel is opaque, the alpha carries no information, so the mask is
    // applied instead.
    if (d.Bpp == 32 && d.Image.format() == QImage::Format_ARGB32) {
        bool anyAlpha = false;
        for (int y = 0; y < img.height() && !anyAlpha; ++y) {
            auto* p = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if ((p[x] >> 24) != 0xFF) {
                    anyAlpha = true;
                    break;
                }
        }
        if (anyAlpha) return img;
    }
    // The AND mask: 1 bit per pixel, rows bottom-up, 1 = transparent. A missing mask means
    // a fully opaque image.
    const int w = img.width(), h = img.height();
    // Mask rows are padded to 32 bits. For example, a width of 16 needs 4 bytes per row and a
    // width of 48 needs 8.
    const qsizetype stride = ((qsizetype(w) + 31) / 32) * 4;
    // The mask is applied only when the decoder reported where the pixels end and the entire mask
    // fits inside the entry. Otherwise the image is kept as decoded.
    if (d.PixelsEnd > 0 && d.PixelsEnd + stride * h <= data.size()) {
        auto* m = reinterpret_cast<const uint8_t*>(data.constData()) + d.PixelsEnd;
        for (int row = 0; row < h; ++row) {
            // Mask row 0 is the bottom row of the picture. A set bit clears the pixel to 0, which
            // is fully transparent black.
            auto* p = reinterpret_cast<uint32_t*>(img.scanLine(h - 1 - row));
            for (int x = 0; x < w; ++x)
                if (m[stride * row + (x >> 3)] & (0x80 >> (x & 7))) p[x] = 0;
        }
    }
    return img;
}

// Writes one image as a DIB entry: a 40-byte info header, a palette for depths of 8 or less, XOR
// rows, then the AND mask, with all rows bottom-up.
QByteArray encodeImage(const QImage& src, int bitCount) {
    QImage img = src.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    const int bpp = bitCount;
    TPalette pal;
    // Indexed depths use a default palette of 2^bpp colours, for example 16 entries for 4 bpp.
    if (bpp <= 8) pal = TPalette::Default(1 << bpp);
    // Rows are padded to 4 bytes. For example, width 10 at 4 bpp gives (40+31)/32*4 = 8 bytes, and
    // at 24 bpp it gives 32 bytes.
    const qsizetype stride = ((qsizetype(w) * bpp + 31) / 32) * 4;
    const qsizetype maskStride = ((qsizetype(w) + 31) / 32) * 4;
    QByteArray out;
    // The height is written doubled because the XOR rows and the mask rows are stacked in one
    // entry.
    gfx::put32(out, 40);
    gfx::put32(out, uint32_t(w));
    gfx::put32(out, uint32_t(2 * h));
    gfx::put16(out, 1);
    gfx::put16(out, uint16_t(bpp));
    // No compression, followed by the byte count of the pixels and mask. The four trailing zero
    // fields are the resolution and colour-count fields.
    gfx::put32(out, 0);
    gfx::put32(out, uint32_t((stride + maskStride) * h));
    gfx::put32(out, 0);
    gfx::put32(out, 0);
    gfx::put32(out, 0);
    gfx::put32(out, 0);
    // Palette entries are stored as blue, green, red and a zero byte.
    for (TColor c : pal.Entries) {
        uint32_t v = uint32_t(c);
        out.append(char(GetBValue(v)));
        out.append(char(GetGValue(v)));
        out.append(char(GetRValue(v)));
        out.append(char(0));
    }
    QByteArray row;
    for (int y = h - 1; y >= 0; --y) {
        row.fill('\0', stride);
        auto* d = reinterpret_cast<uint8_t*>(row.data());
        auto* s = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            uint32_t v = s[x];
            uint8_t a = uint8_t(v >> 24), r = uint8_t(v >> 16), g = uint8_t(v >> 8), b = uint8_t(v);
            if (bpp == 32) {
                d[4 * x] = b;
                d[4 * x + 1] = g;
                d[4 * x + 2] = r;
                d[4 * x + 3] = a;
            } else if (bpp == 24) {
                // At 24 bpp there is no alpha, so pixels with alpha below 128 are written black
                // and are hidden by their mask bit.
                bool clear = a < 128;
                d[3 * x] = clear ? 0 : b;
                d[3 * x + 1] = clear ? 0 : g;
                d[3 * x + 2] = clear ? 0 : r;
            } else {
                // Transparent pixels take index 0. The others take the nearest palette colour. At
                // 4 bpp an even x goes to the high nibble, and at 1 bpp only the low bit of the
                // index is kept, filled from the most significant bit.
                int idx = a < 128 ? 0 : pal.NearestIndex(TColor(RGB(r, g, b)));
                if (bpp == 8)
                    d[x] = uint8_t(idx);
                else if (bpp == 4)
                    d[x >> 1] |= uint8_t((x & 1) ? idx : idx << 4);
                else
                    d[x >> 3] |= uint8_t((idx & 1) << (7 - (x & 7)));
            }
        }
        out.append(row);
    }
    // The mask is set exactly where the XOR pass treated a pixel as transparent (alpha below 128),
    // so the two passes agree.
    for (int y = h - 1; y >= 0; --y) {
        row.fill('\0', maskStride);
        auto* d = reinterpret_cast<uint8_t*>(row.data());
        auto* s = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if ((s[x] >> 24) < 128) d[x >> 3] |= uint8_t(0x80 >> (x & 7));
        out.append(row);
    }
    return out;
}

} // namespace

TIcon::TIcon() {
    transparent = true;
}

// Copies the image list, the selection and the wanted size from another icon. Assigning an icon to
// itself does nothing, and a null source empties the icon.
void TIcon::Assign(TPersistent* Source) {
    if (auto* i = dynamic_cast<TIcon*>(Source)) {
        if (i == this) return;
        images = i->images;
        current = i->current;
        wantWidth = i->wantWidth;
        wantHeight = i->wantHeight;
        cursorFile = i->cursorFile;
        Changed();
        return;
    }
    if (!Source) {
        Clear();
        return;
    }
    TGraphic::Assign(Source);
}

std::unique_ptr<TGraphic> TIcon::Clone() const {
    auto i = std::make_unique<TIcon>();
    // The cast is needed only because Assign takes a non-const pointer. The TIcon branch of Assign
    // only reads from its source.
    i->Assign(const_cast<TIcon*>(this));
    return i;
}

int TIcon::GetWidth() const {
    // Returns the size of the selected image, or 0 when the icon has no images.
    return current >= 0 ? images[size_t(current)].Image.width() : 0;
}

int TIcon::GetHeight() const {
    return current >= 0 ? images[size_t(current)].Image.height() : 0;
}

void TIcon::SetWidth(int) {
    throw EInvalidGraphicOperation(QStringLiteral("Cannot change the size of an icon"));
}

void TIcon::SetHeight(int) {
    throw EInvalidGraphicOperation(QStringLiteral("Cannot change the size of an icon"));
}

// The images keep their own sizes. This only records the size wanted and reselects, and it
// notifies only when a different image gets picked.
void TIcon::SetSize(int AWidth, int AHeight) {
    wantWidth = AWidth;
    wantHeight = AHeight;
    int old = current;
    choose();
    if (old != current) Changed();
}

// Picks the image whose width and height differ least in total from the wanted size. A tie goes to
// the greater bit depth, and the earlier image wins on equal depth. For example, when 32x32 is
// wanted, a 16x16 image at 32 bits and a 48x48 image at 8 bits both score 32, so the 16x16 one is
// chosen.
void TIcon::choose() {
    current = -1;
    int bestD = 0;
    for (size_t i = 0; i < images.size(); ++i) {
        const Entry& e = images[i];
        int d = std::abs(e.Image.width() - wantWidth) + std::abs(e.Image.height() - wantHeight);
        if (current < 0 || d < bestD ||
            (d == bestD && e.BitCount > images[size_t(current)].BitCount)) {
            current = int(i);
            bestD = d;
        }
    }
}

QImage TIcon::GetImage(int Index) const {
    if (Index < 0 || Index >= int(images.size()))
        throw EInvalidGraphicOperation(QStringLiteral("Icon image index out of range"));
    return images[size_t(Index)].Image;
}

int TIcon::GetImageBitCount(int Index) const {
    if (Index < 0 || Index >= int(images.size()))
        throw EInvalidGraphicOperation(QStringLiteral("Icon image index out of range"));
    return images[size_t(Index)].BitCount;
}

TPoint TIcon::GetHotSpot(int Index) const {
    if (Index < 0 || Index >= int(images.size()))
        throw EInvalidGraphicOperation(QStringLiteral("Icon image index out of range"));
    return images[size_t(Index)].HotSpot;
}

// Depths other than 1, 4, 8, 24 or 32 are stored as 32. The hot spot starts at (0,0).
void TIcon::AddImage(const QImage& Image, int BitCount) {
    if (Image.isNull() || Image.width() > 256 || Image.height() > 256)
        throw EInvalidGraphicOperation(QStringLiteral("Invalid icon image size"));
    if (BitCount != 1 && BitCount != 4 && BitCount != 8 && BitCount != 24 && BitCount != 32)
        BitCount = 32;
    images.push_back(Entry{Image.convertToFormat(QImage::Format_ARGB32), BitCount, TPoint{}});
    choose();
    Changed();
}

// Notifies even when the icon was already empty.
void TIcon::Clear() {
    images.clear();
    current = -1;
    Changed();
}

void TIcon::LoadFromStream(TStream* Stream) {
    // Read the directory first, then exactly the bytes its entries cover.
    QByteArray data;
    try {
        data = Stream->ReadBytes(6);
    } catch (const EReadError&) {
        badIcon();
    }
    uint16_t reserved = le16(data, 0), type = le16(data, 2), count = le16(data, 4);
    // The type is 1 for an icon or 2 for a cursor. An empty directory is rejected.
    if (reserved != 0 || (type != 1 && type != 2) || count == 0) badIcon();
    try {
        data += Stream->ReadBytes(16 * int64_t(count));
    } catch (const EReadError&) {
        badIcon();
    }
    uint32_t end = uint32_t(data.size());
    for (int i = 0; i < count; ++i) {
        qsizetype e = 6 + 16 * qsizetype(i);
        uint64_t last = uint64_t(le32(data, e + 12)) + le32(data, e + 8);
        // An entry may not start inside the header or directory, and it must end within 2^28
        // bytes. For example, with two entries the directory ends at 38, so offset 38 with size
        // 1000 ends at 1038.
        if (le32(data, e + 12) < uint32_t(data.size()) || last > (uint64_t(1) << 28)) badIcon();
        end = std::max(end, uint32_t(last));
    }
    try {
        // Only up to the furthest entry end is read, so the stream is left just past the icon
        // data.
        data += Stream->ReadBytes(int64_t(end) - data.size());
    } catch (const EReadError&) {
        badIcon();
    }
    // The total declared size is checked before any image is decoded.
    if (DeclaredPixels(data) > MaxImagePixels) badIcon();
    std::vector<Entry> loaded;
    for (int i = 0; i < count; ++i) {
        qsizetype e = 6 + 16 * qsizetype(i);
        uint32_t size = le32(data, e + 8), offset = le32(data, e + 12);
        Entry en;
        // Width, height and colour fields in the directory are ignored. The image's own header
        // gives its size.
        en.Image = decodeImage(data.mid(offset, size), en.BitCount);
        if (type == 2) en.HotSpot = TPoint{le16(data, e + 4), le16(data, e + 6)};
        loaded.push_back(std::move(en));
    }
    // The current images are replaced only after every entry has decoded, so a failure partway
    // through leaves the icon unchanged.
    images = std::move(loaded);
    cursorFile = type == 2;
    choose();
    Changed();
}

// Expects a buffer that holds at least the header, the directory and the entry bytes, because
// short data raises. When AddImagePixels reports failure, it returns one more than MaxImagePixels
// so that the caller's comparison rejects the file.
int64_t TIcon::DeclaredPixels(const QByteArray& File) {
    const int count = le16(File, 4);
    int64_t pixels = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype e = 6 + 16 * qsizetype(i);
        int64_t w = 0, h = 0;
        declaredSize(File.mid(le32(File, e + 12), le32(File, e + 8)), w, h);
        if (!AddImagePixels(pixels, w, h)) return MaxImagePixels + 1;
    }
    return pixels;
}

void TIcon::SaveToStream(TStream* Stream) {
    if (images.empty()) throw EInvalidGraphicOperation(QStringLiteral("Cannot save an empty icon"));
    QByteArray head, body;
    gfx::put16(head, 0);
    gfx::put16(head, cursorFile ? 2 : 1);
    gfx::put16(head, uint16_t(images.size()));
    // Image data starts after the directory. For example, with three images it starts at 6 + 48 =
    // 54.
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (const Entry& e : images) {
        QByteArray img = encodeImage(e.Image, e.BitCount);
        // A size of 256 is stored as 0 because the byte cannot hold it.
        head.append(char(e.Image.width() >= 256 ? 0 : e.Image.width()));
        head.append(char(e.Image.height() >= 256 ? 0 : e.Image.height()));
        // The colour count is 2^bpp below 8 bits, for example 16 for 4 bpp. Otherwise it is 0.
        head.append(char(e.BitCount < 8 ? (1 << e.BitCount) : 0));
        head.append(char(0));
        // Cursors store the hot spot in these two fields. Icons store planes = 1 and the bit
        // depth.
        gfx::put16(head, cursorFile ? uint16_t(e.HotSpot.X) : 1);
        gfx::put16(head, cursorFile ? uint16_t(e.HotSpot.Y) : uint16_t(e.BitCount));
        gfx::put32(head, uint32_t(img.size()));
        gfx::put32(head, offset);
        offset += uint32_t(img.size());
        body.append(img);
    }
    head.append(body);
    Stream->WriteBuffer(head.constData(), head.size());
}

QImage TIcon::ToImage() const {
    return current >= 0 ? images[size_t(current)].Image : QImage();
}

void TIcon::Draw(TCanvas* ACanvas, const TRect& Rect) {
    if (images.empty()) return;
    // Unlike choose, which uses the size set through SetSize, this picks the image closest to the
    // destination rectangle.
    TRect r = gfx::normalized(Rect);
    // The image closest to the room, the deepest of equals.
    int best = -1, bestD = 0;
    for (size_t i = 0; i < images.size(); ++i) {
        const Entry& e = images[i];
        int d = std::abs(e.Image.width() - r.Width()) + std::abs(e.Image.height() - r.Height());
        if (best < 0 || d < bestD || (d == bestD && e.BitCount > images[size_t(best)].BitCount)) {
            best = int(i);
            bestD = d;
        }
    }
    QPainter* p = ACanvas->GetHandle();
    // Without a painter nothing is drawn. The save and restore calls keep the composition mode and
    // smoothing from reaching later drawing.
    if (!p) return;
    p->save();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->setRenderHint(QPainter::SmoothPixmapTransform, true);
    p->drawImage(gfx::toQRect(r), images[size_t(best)].Image);
    p->restore();
}
