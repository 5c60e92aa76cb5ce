// GIF reading and writing with the GIF variant of LZW.
#include "RxGIF.h"

#include "AniFile.h"
#include "Clipbrd.h"
#include "CodePages.h"
#include "RXConst.h"
#include "Streams.h"

#include <unordered_map>

// When true, short or damaged data loads as a frame marked corrupted, with decoding stopping where
// the data fails and later pixels left at index 0; when false the same cases throw.
bool GIFLoadCorrupted = true;
// Budget in bytes (64 MiB) for the decoded frame bitmaps one image holds at once; holdDecoded
// drops the least recently used ones beyond it, and they are decoded again from their stored data
// when next needed.
int64_t GIFDecodedBytesLimit = int64_t(64) << 20;

namespace {

// Raises the graphic error whose message is looked up by Ident; it never returns, so callers may
// use it where a value would be expected.
[[noreturn]] void gifError(int Ident) {
    throw EInvalidGraphicOperation(RxLoadStr(Ident));
}

[[noreturn]] void readError() {
    throw EReadError(QStringLiteral("Stream read error"));
}

// Little-endian 16-bit value at At; the caller must make sure At and At + 1 lie inside B, as
// nothing is checked here.
uint16_t le16(const QByteArray& B, qsizetype At) {
    auto* p = reinterpret_cast<const uint8_t*>(B.constData()) + At;
    return uint16_t(p[0] | (p[1] << 8));
}

// Appends the low 16 bits of V, low byte first, the order GIF and DIB headers use; higher bits are
// dropped, so 70000 is written as 4464.
void put16(QByteArray& B, int V) {
    B.append(char(V & 0xFF));
    B.append(char((V >> 8) & 0xFF));
}

// Read as unsigned, so bytes above 0x7F do not turn into negative values.
uint8_t byteAt(const QByteArray& B, qsizetype At) {
    return uint8_t(B[At]);
}

// Data sub-blocks from Pos up to the zero terminator (or the end of the bytes, which sets
// Cut); each is one entry.
std::vector<QByteArray> readSubBlocks(const QByteArray& B, qsizetype& Pos, bool* Cut = nullptr) {
    std::vector<QByteArray> blocks;
    while (Pos < B.size()) {
        const int n = byteAt(B, Pos++);
        if (n == 0) return blocks;
        // A size byte larger than what is left takes only the remaining bytes, so a cut file gives
        // a short last block instead of a read past the end.
        const qsizetype take = std::min<qsizetype>(n, B.size() - Pos);
        blocks.push_back(B.mid(Pos, take));
        Pos += take;
    }
    // Cut is only ever set, never cleared, so the caller starts it false and several calls can
    // share one flag.
    if (Cut) *Cut = true;
    return blocks;
}

// Text sub-blocks as lines: a full block of 255 bytes continues in the next one (the writer
// splits longer lines that way).
QStringList linesOf(const std::vector<QByteArray>& Blocks) {
    QStringList lines;
    QByteArray line;
    bool open = false;
    for (const QByteArray& b : Blocks) {
        line += b;
        // A block of exactly 255 bytes keeps the line open: a 300-byte line stored as 255 + 45
        // comes back as one line, and a line still open after the last block is emitted as it is.
        open = b.size() == 255;
        if (!open) {
            lines << FromCodePage(line);
            line.clear();
        }
    }
    if (open) lines << FromCodePage(line);
    return lines;
}

// Data as sub-blocks of at most 255 bytes each (an empty string writes nothing).
void writeSubBlocks(QByteArray& Out, const QByteArray& Data) {
    // Example: 600 bytes go out as blocks of 255, 255 and 90, each led by its size byte; the
    // caller appends the zero terminator.
    for (qsizetype at = 0; at < Data.size(); at += 255) {
        const qsizetype n = std::min<qsizetype>(255, Data.size() - at);
        Out.append(char(n));
        Out.append(Data.mid(at, n));
    }
}

// Smallest b of at least 1 with 2^b >= Count: 2 gives 1, 3 gives 2, 256 gives 8.
int bitsFor(int Count) {
    int b = 1;
    while ((1 << b) < Count)
        ++b;
    return b;
}

// Reads Count RGB triples; when fewer bytes remain, the table was reset first so missing entries
// keep a fresh table's values, Count still claims the full size, and Cut is set.
void readColorTable(const QByteArray& B, qsizetype& Pos, int Count, TGIFColorTable& Table,
                    bool& Cut) {
    const qsizetype want = qsizetype(Count) * 3;
    const qsizetype take = std::min(want, B.size() - Pos);
    Table = TGIFColorTable();
    Table.Count = Count;
    std::copy_n(reinterpret_cast<const uint8_t*>(B.constData()) + Pos, take, Table.Colors.begin());
    Pos += take;
    if (take < want) Cut = true;
}

// ---- LZW ----

// Codes of a width, least significant bit first, from the concatenated sub-blocks.
class CodeReader {
public:
    explicit CodeReader(QByteArray Bytes) : bytes(std::move(Bytes)) {}
    // Returns -1 when fewer than Width bits remain, which the decoder treats like an end code.
    // Bits run from bitPos upward, bit 0 of each byte first: with bitPos 10 and Width 5 the code
    // is bits 2 to 6 of byte 1.
    int Read(int Width) {
        if (bitPos + Width > int64_t(bytes.size()) * 8) return -1;
        int code = 0;
        for (int i = 0; i < Width; ++i, ++bitPos)
            if (byteAt(bytes, qsizetype(bitPos >> 3)) & (1 << (bitPos & 7))) code |= 1 << i;
        return code;
    }

private:
    QByteArray bytes;
    int64_t bitPos = 0;
};

// Packs codes least significant bit first into sub-blocks of 255 bytes.
class CodeWriter {
public:
    explicit CodeWriter(QByteArray& Out) : out(Out) {}
    // acc holds fewer than 8 leftover bits plus the new code of at most 12 bits, so it stays
    // within 20 bits; whole bytes move to buffer low byte first, and a buffer reaching 255 bytes
    // is written out at once as one sub-block.
    void Write(int Code, int Width) {
        acc |= uint32_t(Code) << bits;
        bits += Width;
        while (bits >= 8) {
            buffer.append(char(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
            if (buffer.size() == 255) flush();
        }
    }
    // Must be called once after the last code: pads the final partial byte with zero bits, writes
    // the remaining sub-block and the zero terminator that ends the image data.
    void Finish() {
        if (bits > 0) buffer.append(char(acc & 0xFF));
        flush();
        out.append('\0');
    }

private:
    // Writes buffer as one sub-block, size byte first; an empty buffer writes nothing, so no
    // zero-length block appears before the terminator.
    void flush() {
        if (buffer.isEmpty()) return;
        out.append(char(buffer.size()));
        out.append(buffer);
        buffer.clear();
    }
    QByteArray& out;
    QByteArray buffer;
    uint32_t acc = 0;
    int bits = 0;
};

// The LZW stream (code-size byte, sub-blocks, terminator) of pixel indices of BitCount bits.
QByteArray lzwEncode(const std::vector<uint8_t>& Pixels, int BitCount) {
    // The minimum code size is at least 2, so one-bit pixels start with 3-bit codes. For BitCount
    // 4: startWidth 5, code-size byte 4, clear code 16, end code 17, first free code 18.
    const int startWidth = BitCount == 1 ? 3 : BitCount + 1;
    const int clear = 1 << (startWidth - 1), end = clear + 1;
    QByteArray out;
    out.append(char(startWidth - 1));
    CodeWriter w(out);
    // Dictionary of strings: the key is the code of the current string shifted by 8 with the next
    // pixel in the low byte; codes stay below 4096 and pixels below 256, so every key fits in 20
    // bits.
    std::unordered_map<uint32_t, int> table;
    int width = startWidth, next = clear + 2;
    // A leading clear code has the decoder start from an empty dictionary.
    w.Write(clear, width);
    int cur = -1;
    size_t i = 0;
    // With no pixels cur stays -1, so only the clear and end codes are written.
    if (!Pixels.empty()) cur = Pixels[i++];
    while (i < Pixels.size()) {
        const int p = Pixels[i++];
        const uint32_t key = uint32_t(cur) << 8 | uint32_t(p);
        auto found = table.find(key);
        // The current string plus this pixel is already known: extend it and read on.
        if (found != table.end()) {
            cur = found->second;
            continue;
        }
        // Emit the longest known string, record it plus this pixel as a new code, and start again
        // from the pixel.
        w.Write(cur, width);
        const int code = next++;
        table.emplace(key, code);
        cur = p;
        // Codes grow one bit when the code just assigned reaches 1 << width, up to 12 bits.
        if (code == (1 << width) && width < 12) {
            ++width;
        } else if (code >= 4094) {
            w.Write(cur, width);
            w.Write(clear, width);
            table.clear();
            width = startWidth;
            next = clear + 2;
            cur = i < Pixels.size() ? Pixels[i++] : -1;
        }
    }
    // Writes the string still pending, then the end code; Finish adds the last bits and the
    // terminator.
    if (cur >= 0) w.Write(cur, width);
    w.Write(end, width);
    w.Finish();
    return out;
}

// Next row of an image of Height rows: the following one, or in the GIF interlace order.
struct RowOrder {
    // Without interlace rows go 0 to Height - 1; with it pass 0 takes every 8th row from 0, pass 1
    // every 8th from 4, pass 2 every 4th from 2 and pass 3 every 2nd from 1.
    int Height;
    bool Interlaced;
    int Pass = 0;
    int Row = 0;
    void Advance() {
        static constexpr int start[] = {0, 4, 2, 1};
        static constexpr int step[] = {8, 8, 4, 2};
        if (!Interlaced) {
            ++Row;
            return;
        }
        // Example for Height 5: 0, then 8 is past the end so pass 1 starts at 4, 12 moves to pass
        // 2 at 2, 6 moves to pass 3 at 1, then 3. After the last pass Row can go past Height;
        // decode stops on its own row count first.
        Row += step[Pass];
        while (Row >= Height && Pass < 3)
            Row = start[++Pass];
    }
};

// The most pixels LZW data of Bytes bytes can describe: each code adds at most one pixel to
// the longest string so far.
int64_t maxPixelsOf(qsizetype Bytes) {
    // Codes are at least 3 bits wide, so Bytes bytes hold at most Bytes * 8 / 3 of them, plus 2 of
    // slack. The k-th code gives at most k pixels and no string is longer than 4096: 3 bytes give
    // 10 codes and min(40960, 55) = 55 pixels.
    const int64_t codes = int64_t(Bytes) * 8 / 3 + 2;
    return std::min(codes * 4096, codes * (codes + 1) / 2);
}

} // namespace

// ---- colour table ----

TColor TGIFColorTable::Color(int Index) const {
    // Indices outside the table give clNone, the value callers use for no colour, e.g. a
    // transparent index beyond the table.
    if (Index < 0 || Index >= Count) return clNone;
    const size_t at = size_t(Index) * 3;
    return TColor(RGB(Colors[at], Colors[at + 1], Colors[at + 2]));
}

int TGIFColorTable::IndexOf(TColor C) const {
    // Compares plain RGB: system colours are resolved first and only the low 24 bits kept; the
    // first matching entry wins, and -1 means no entry matches.
    const uint32_t v = uint32_t(ColorToRGB(C)) & 0xFFFFFF;
    for (int i = 0; i < Count; ++i)
        if (uint32_t(Color(i)) == v) return i;
    return -1;
}

// ---- extension ----

void TExtension::Assign(TPersistent* Source) {
    // Copies kind, fixed block and sub-blocks from another extension; any other source goes to the
    // base class.
    auto* e = dynamic_cast<TExtension*>(Source);
    if (!e) {
        TPersistent::Assign(Source);
        return;
    }
    Kind = e->Kind;
    Data = e->Data;
    Block = e->Block;
}

// ---- frame ----

TGIFFrame::TGIFFrame(TGIFImage* AOwner) : owner(AOwner) {}

TGIFFrame::~TGIFFrame() = default;

// Without an item GetBitmap cannot decode, so this reads an assigned bitmap's size at no cost; 0
// when the frame has neither.
int TGIFFrame::GetWidth() {
    return item ? item->Width : GetBitmap() ? bitmap->GetWidth() : 0;
}

int TGIFFrame::GetHeight() {
    return item ? item->Height : GetBitmap() ? bitmap->GetHeight() : 0;
}

// Joins the lines of every comment extension of the frame, in order.
QStringList TGIFFrame::GetComment() const {
    QStringList lines;
    for (const auto& e : extensions)
        if (e->Kind == ekComment) lines += linesOf(e->Data);
    return lines;
}

void TGIFFrame::SetComment(const QStringList& Lines) {
    // All comment extensions are replaced by one at the end of the list, one entry per line; an
    // empty list only removes them.
    std::erase_if(extensions, [](const auto& e) { return e->Kind == ekComment; });
    if (Lines.isEmpty()) return;
    auto e = std::make_unique<TExtension>();
    e->Kind = ekComment;
    for (const QString& l : Lines)
        e->Data.push_back(ToCodePage(l));
    extensions.push_back(std::move(e));
}

// Decodes on first use from the stored LZW data and reports the new bitmap to the owner's budget,
// which may drop other frames' bitmaps. Each call stamps lastUse from the owner's clock, the order
// holdDecoded evicts by.
TBitmap* TGIFFrame::GetBitmap() {
    if (!bitmap && item && !item->Data.isEmpty()) {
        decode();
        if (owner) owner->holdDecoded(this);
    }
    if (owner) lastUse = ++owner->useClock;
    return bitmap.get();
}

// Returns the decoded bytes to the owner's total before freeing; a bitmap that was assigned rather
// than decoded has decodedBytes 0 and leaves the total unchanged.
void TGIFFrame::dropBitmap() {
    if (owner) owner->decodedHeld -= decodedBytes;
    decodedBytes = 0;
    bitmap.reset();
}

void TGIFFrame::Assign(TPersistent* Source) {
    if (auto* f = dynamic_cast<TGIFFrame*>(Source)) {
        // Self-assignment would drop the bitmap it is about to copy.
        if (f == this) return;
        // The item is a shared pointer, so both frames use the same LZW data and colour table
        // without a copy.
        item = f->item;
        // A frame from another image cannot rely on this image's global table, so it is written
        // with a local one.
        localTable = f->owner == owner ? f->localTable : true;
        origin = f->origin;
        interlaced = f->interlaced;
        dropBitmap();
        // a picture the other frame decoded is decoded here too, when this one is shown
        if (f->bitmap && !f->decodedBytes) {
            bitmap = std::make_unique<TBitmap>();
            bitmap->Assign(f->bitmap.get());
        }
        transparentColor = f->transparentColor;
        interval = f->interval;
        disposal = f->disposal;
        corrupted = f->corrupted;
        grayScale = f->grayScale;
        // Extensions are copied one by one so each frame owns and can change its own.
        extensions.clear();
        for (const auto& e : f->extensions) {
            auto copy = std::make_unique<TExtension>();
            copy->Assign(e.get());
            extensions.push_back(std::move(copy));
        }
    } else if (auto* g = dynamic_cast<TGIFImage*>(Source)) {
        // An empty image leaves this frame as it is; otherwise its current frame is copied, the
        // first when none is selected.
        if (g->GetCount() == 0) return;
        Assign(g->GetFrames(std::max(0, g->GetFrameIndex())));
        return;
    } else if (auto* graphic = dynamic_cast<TGraphic*>(Source)) {
        assignGraphic(graphic);
    } else {
        TPersistent::Assign(Source);
        return;
    }
    // The logical screen spans all frame rectangles, so it is recomputed after any change of size
    // here.
    if (owner) owner->updateScreenSize();
}

void TGIFFrame::assignGraphic(TGraphic* Graphic) {
    // Without an item the next write encodes the new bitmap afresh.
    item.reset();
    dropBitmap();
    transparentColor = clNone;
    if (Graphic->GetEmpty()) return;
    bitmap = std::make_unique<TBitmap>();
    if (auto* b = dynamic_cast<TBitmap*>(Graphic)) {
        bitmap->Assign(b);
        if (b->GetTransparent()) transparentColor = b->GetTransparentColor();
    } else {
        // Other graphics are drawn over a rectangle filled with the canvas brush; for a
        // transparent graphic that brush colour becomes the transparent colour, taken from the
        // nearest palette entry when the bitmap has a palette.
        bitmap->SetSize(Graphic->GetWidth(), Graphic->GetHeight());
        TCanvas* c = bitmap->GetCanvas();
        c->FillRect(TRect{0, 0, bitmap->GetWidth(), bitmap->GetHeight()});
        c->Draw(0, 0, Graphic);
        if (Graphic->GetTransparent()) {
            TColor brush = c->GetBrush()->GetColor();
            transparentColor =
                bitmap->GetPalette().Empty()
                    ? TColor(ColorToRGB(brush))
                    : bitmap->GetPalette()
                          .Entries[size_t(std::max(0, bitmap->GetPalette().NearestIndex(brush)))];
        }
    }
}

void TGIFFrame::AssignTo(TPersistent* Dest) {
    // Copies the decoded picture, decoding it if needed, and passes the frame's transparent colour
    // on to the bitmap.
    if (auto* b = dynamic_cast<TBitmap*>(Dest)) {
        b->Assign(GetBitmap());
        if (transparentColor != clNone) {
            b->SetTransparentColor(transparentColor);
            b->SetTransparent(true);
        }
        return;
    }
    TPersistent::AssignTo(Dest);
}

// The image descriptor, colour table and LZW data at Pos (just after the ","). Short data
// marks the frame corrupted, and raises EReadError only when corrupted frames are not
// tolerated. False when not even the descriptor is there: no frame at all.
bool TGIFFrame::readFrom(const QByteArray& B, qsizetype& Pos) {
    // The item is attached to the frame only once the size checks have passed.
    auto it = std::make_shared<TGIFItem>();
    bool cut = false;
    // The descriptor is 9 bytes: x, y, width and height as 16-bit values and a packed byte. With
    // fewer, Pos jumps to the end so nothing after is read.
    if (B.size() - Pos < 9) {
        Pos = B.size();
        if (!GIFLoadCorrupted) readError();
        return false;
    }
    origin = TPoint{le16(B, Pos), le16(B, Pos + 2)};
    it->Width = le16(B, Pos + 4);
    it->Height = le16(B, Pos + 6);
    it->Packed = byteAt(B, Pos + 8);
    Pos += 9;
    // Packed bits: 0x40 interlaced, 0x80 a local table follows, and the low 3 bits give its size
    // as 2^(n+1) entries, so 0x87 means 8 bits per pixel and 256 entries.
    interlaced = it->Packed & 0x40;
    if (it->Packed & 0x80) {
        it->BitsPerPixel = (it->Packed & 7) + 1;
        readColorTable(B, Pos, 1 << it->BitsPerPixel, it->ColorTable, cut);
        localTable = true;
    } else {
        // Without a local table the frame takes a copy of the global one; with no global table
        // either it assumes 8 bits per pixel and an empty table.
        it->ColorTable = owner->data->ColorTable;
        it->BitsPerPixel = owner->data->ColorTable.Count ? owner->data->BitsPerPixel : 8;
        localTable = false;
    }
    // Data keeps the raw code-size byte, sub-blocks and terminator, for decoding later and for
    // writing back unchanged; when cut, a zero byte is added so the stored stream still ends with
    // a terminator.
    const qsizetype start = Pos;
    if (Pos < B.size()) {
        ++Pos; // the code-size byte
        readSubBlocks(B, Pos, &cut);
    } else {
        cut = true;
    }
    it->Data = B.mid(start, Pos - start);
    if (cut) it->Data.append('\0');
    // A zero width or height in the descriptor is replaced by the logical screen size from the
    // header.
    if (it->Width == 0) it->Width = owner->screenWidth;
    if (it->Height == 0) it->Height = owner->screenHeight;
    // A frame without pixels has nothing to show and could not be written back.
    if (it->Width == 0 || it->Height == 0) gifError(SGIFDecodeError);
    // Each frame as declared stays under the pixel ceiling, before anything is allocated for it.
    int64_t one = 0;
    if (!AddImagePixels(one, it->Width, it->Height)) gifError(SGIFTooLarge);
    // No frame larger than its data can fill.
    const int64_t most = maxPixelsOf(it->Data.size());
    if (int64_t(it->Width) * it->Height > most) {
        cut = true;
        // Example: 3 bytes of data allow 55 pixels, so a 100 x 100 frame becomes 55 x 1 and is
        // marked corrupted; the width is cut only when it alone exceeds the limit.
        if (it->Width > most) it->Width = int(most);
        it->Height = int(std::max<int64_t>(1, most / std::max(1, it->Width)));
    }
    // Decoded frames stay in memory: all of them together stay within the animation's budget.
    if (!AddImagePixels(owner->pixelsRead, it->Width, it->Height, MaxAnimationPixels))
        gifError(SGIFTooLarge);
    // Cut data throws only when corrupted frames are not tolerated; otherwise the frame is kept
    // with whatever data it has.
    corrupted = cut;
    item = it;
    if (corrupted && !GIFLoadCorrupted) readError();
    // Graphic control blocks gathered before the frame: Block[1] flags, Block[2..3] delay in
    // hundredths of a second, Block[4] transparent index. Flag bit 0 enables transparency, bits 2
    // to 4 hold disposal. The delay becomes milliseconds capped at 65535 and interval only grows:
    // delays of 5 and 20 give 200 ms.
    for (const auto& e : extensions) {
        if (e->Kind != ekGraphicControl || e->Block.size() < 6) continue;
        const uint8_t flags = uint8_t(e->Block[1]);
        if (flags & 1)
            transparentColor = it->ColorTable.Color(uint8_t(e->Block[4]));
        else
            transparentColor = clNone;
        interval = uint16_t(std::max<int>(std::min(le16(e->Block, 2) * 10, 65535), interval));
        disposal = (flags & 0x1C) >> 2;
    }
    return true;
}

void TGIFFrame::decode() {
    const TGIFItem& it = *item;
    int bitCount;
    // Pixels are held at 1, 4 or 8 bits: 2 to 4 bits per pixel decode as 4-bit, 5 to 7 as 8-bit;
    // other depths have no bitmap form and throw.
    if (it.BitsPerPixel == 1)
        bitCount = 1;
    else if (it.BitsPerPixel >= 2 && it.BitsPerPixel <= 4)
        bitCount = 4;
    else if (it.BitsPerPixel >= 5 && it.BitsPerPixel <= 8)
        bitCount = 8;
    else
        gifError(SWrongGIFColors);
    const int w = it.Width, h = it.Height;
    // Zero-filled, so rows the data never reaches show colour index 0.
    std::vector<uint8_t> pixels(size_t(w) * size_t(h), 0);
    // Marks the frame corrupted and throws only when corrupted frames are not tolerated; otherwise
    // the caller stops decoding and keeps the pixels so far.
    auto bad = [&](int Ident) {
        corrupted = true;
        if (!GIFLoadCorrupted) gifError(Ident);
    };

    // The first byte is the LZW minimum code size; one out of range is clamped into 2..9 so
    // decoding can still go on.
    int codeSize = it.Data.isEmpty() ? 0 : byteAt(it.Data, 0);
    if (codeSize < 2 || codeSize > 9) {
        bad(SBadGIFCodeSize);
        codeSize = std::clamp(codeSize, 2, 9);
    }
    // The sub-blocks are joined into one bit stream, since codes run across block boundaries.
    QByteArray payload;
    qsizetype pos = 1;
    for (const QByteArray& b : readSubBlocks(it.Data, pos))
        payload += b;
    CodeReader reader(payload);

    // For code size 8: clear 256, end 257, first new code 258, and codes start 9 bits wide.
    const int clear = 1 << codeSize, end = clear + 1;
    // The mask keeps a stray index inside the bitmap's palette: with bitCount 4 a value of 0x1A is
    // stored as 0x0A.
    const uint8_t mask = uint8_t((1 << bitCount) - 1);
    // Each code above end is a prefix code plus one suffix pixel; strings are unwound into stack
    // in reverse, at most 4096 long plus one extra pixel.
    std::vector<uint16_t> prefix(4096, 0);
    std::vector<uint8_t> suffix(4096, 0);
    std::vector<uint8_t> stack(4097);
    int width = codeSize + 1, next = clear + 2, prev = -1, first = 0;
    RowOrder rows{h, interlaced};
    int x = 0, rowsDone = 0;
    // Writes at the current row and column, and moves to the next row in interlace order when the
    // row is full.
    auto put = [&](uint8_t Pixel) {
        pixels[size_t(rows.Row) * size_t(w) + size_t(x)] = Pixel & mask;
        if (++x == w) {
            x = 0;
            ++rowsDone;
            rows.Advance();
        }
    };
    // Stops when every row is filled, at the end code, or when the bits run out and Read gives -1.
    while (rowsDone < h && w > 0) {
        const int code = reader.Read(width);
        if (code < 0 || code == end) break;
        // A clear code resets the width and the dictionary; the next code must then be a single
        // pixel.
        if (code == clear) {
            width = codeSize + 1;
            next = clear + 2;
            prev = -1;
            continue;
        }
        if (prev < 0) {
            if (code > clear) { // the first code after a clear must be a root
                bad(SGIFDecodeError);
                break;
            }
            put(uint8_t(code));
            prev = first = code;
            continue;
        }
        // A code may be at most the one about to be defined, and equal to it only while the table
        // has room.
        if (code > next || (code == next && next >= 4096)) {
            bad(SGIFDecodeError);
            break;
        }
        int sp = 0, c = code;
        // A code equal to next is prev's string plus prev's first pixel, so that pixel goes on the
        // stack and unwinding starts from prev.
        if (c == next) {
            stack[size_t(sp++)] = uint8_t(first);
            c = prev;
        }
        // Unwinds prefixes down to a root; the 4096 bound stops a chain that never reaches one,
        // which is then reported as bad data.
        while (c >= clear && sp < 4096) {
            stack[size_t(sp++)] = suffix[size_t(c)];
            c = prefix[size_t(c)];
        }
        if (c >= clear) {
            bad(SGIFDecodeError);
            break;
        }
        stack[size_t(sp++)] = uint8_t(c);
        // first is the string's leading pixel, needed for the new entry and for the next
        // code-equal-to-next case.
        first = c;
        // Pixels beyond the last row are dropped, so surplus data never writes past the pixel
        // buffer.
        while (sp > 0 && rowsDone < h)
            put(stack[size_t(--sp)]);
        // New entry: the previous string plus this string's first pixel. Width grows when next
        // reaches 1 << width, so once code 511 is defined 10-bit codes follow; at 4096 entries the
        // table stays full until a clear code.
        if (next < 4096) {
            prefix[size_t(next)] = uint16_t(prev);
            suffix[size_t(next)] = uint8_t(first);
            if (++next >= (1 << width) && width < 12) ++width;
        }
        prev = code;
    }

    // A device-independent bitmap of the pixels and the frame's table.
    const int colors = 1 << bitCount;
    // Rows are padded to whole 32-bit words: 10 pixels at 4 bits take 40 bits, stored in 8 bytes.
    const qsizetype stride = ((qsizetype(w) * bitCount + 31) / 32) * 4;
    QByteArray dib;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib.append(char((v >> (8 * i)) & 0xFF));
    };
    // A 40-byte BITMAPINFOHEADER: positive height, so rows are stored bottom-up; no compression;
    // the image size, all 2^bitCount colours in use, then the palette.
    put32(40);
    put32(uint32_t(w));
    put32(uint32_t(h));
    put16(dib, 1);
    put16(dib, bitCount);
    put32(0);
    put32(uint32_t(stride * h));
    put32(0);
    put32(0);
    put32(uint32_t(colors));
    put32(0);
    for (int i = 0; i < colors; ++i) {
        // Palette entries are blue, green, red and a zero byte; indices beyond the GIF table are
        // filled with four 0x80 bytes.
        if (i < it.ColorTable.Count) {
            dib.append(char(it.ColorTable.Colors[size_t(i) * 3 + 2]));
            dib.append(char(it.ColorTable.Colors[size_t(i) * 3 + 1]));
            dib.append(char(it.ColorTable.Colors[size_t(i) * 3]));
            dib.append('\0');
        } else {
            dib.append(4, char(0x80));
        }
    }
    const qsizetype bitsAt = dib.size();
    dib.resize(bitsAt + stride * h, '\0');
    auto* bits = reinterpret_cast<uint8_t*>(dib.data()) + bitsAt;
    for (int y = 0; y < h; ++y) {
        // GIF rows run top-down and DIB rows bottom-up; 4-bit pixels put the even column in the
        // high nibble, and 1-bit pixels fill each byte from its top bit.
        uint8_t* row = bits + stride * (h - 1 - y);
        const uint8_t* src = pixels.data() + size_t(y) * size_t(w);
        for (int i = 0; i < w; ++i) {
            if (bitCount == 8)
                row[i] = src[i];
            else if (bitCount == 4)
                row[i >> 1] |= uint8_t((i & 1) ? src[i] : src[i] << 4);
            else
                row[i >> 3] |= uint8_t(src[i] << (7 - (i & 7)));
        }
    }
    auto b = std::make_unique<TBitmap>();
    // Two-colour frames keep their device-independent handle, all others are turned into
    // device-dependent ones.
    if (w > 0 && h > 0) b->LoadFromDIB(dib);
    if (bitCount != 1) b->SetHandleType(bmDDB);
    bitmap = std::move(b);
    // what the picture takes as it is held, whatever the depth it was decoded from (a
    // two-colour frame is held at 32 bits a pixel too)
    decodedBytes = bitmap->GetEmpty() ? 0 : int64_t(bitmap->GetImage().sizeInBytes());
}

void TGIFFrame::encode() {
    // Only a frame with a non-empty bitmap can be encoded.
    if (!bitmap || bitmap->GetEmpty()) gifError(SNoGIFData);
    const TPixelFormat f = bitmap->GetPixelFormat();
    std::unique_ptr<TMemoryStream> dib;
    // Indexed formats are saved as they are; others are reduced to 8 bits, to greys when grayScale
    // is set.
    if (f == pf1bit || f == pf4bit || f == pf8bit) {
        dib = std::make_unique<TMemoryStream>();
        bitmap->SaveToStream(dib.get());
    } else {
        dib = BitmapToDIBStream(bitmap.get(), pf8bit, grayScale ? rmGray : DefaultReductionMethod);
    }
    // The stream is a BMP file: 14-byte file header, then the info header. Offsets read: 10 pixel
    // data, 14 info size, 18 width, 22 height (signed), 28 bits per pixel, 46 colours used; 54
    // bytes is the least that holds them all.
    const QByteArray b = dib->GetBytes();
    if (b.size() < 54) gifError(SGIFEncodeError);
    auto u32 = [&](qsizetype at) {
        return uint32_t(le16(b, at)) | uint32_t(le16(b, at + 2)) << 16;
    };
    const int bitCount = le16(b, 28);
    if (bitCount != 1 && bitCount != 4 && bitCount != 8) gifError(SGIFEncodeError);
    const int w = int(u32(18)), h = int(int32_t(u32(22)));
    const uint32_t offBits = u32(10), infoSize = u32(14);
    int used = int(u32(46));
    // A colours-used count of 0 or one out of range means the full 2^bitCount table.
    if (used <= 0 || used > (1 << bitCount)) used = 1 << bitCount;
    // Every read below stays inside the stream: the pixel rows at offBits and the palette after
    // the info header are checked against its size, and a negative height, meaning top-down rows,
    // is refused.
    const qsizetype stride = ((qsizetype(w) * bitCount + 31) / 32) * 4;
    // the image descriptor holds 16-bit sizes
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535 || qsizetype(offBits) + stride * h > b.size() ||
        14 + qsizetype(infoSize) + used * 4 > b.size())
        gifError(SGIFEncodeError);

    auto it = std::make_shared<TGIFItem>();
    it->Width = w;
    it->Height = h;
    // The table holds every entry the pixel width can address.
    it->ColorTable.Count = 1 << bitCount;
    // DIB palette entries are blue, green, red, reserved, while the table stores red, green, blue;
    // entries past used keep their initial values.
    for (int i = 0; i < used; ++i) {
        const qsizetype at = 14 + qsizetype(infoSize) + i * 4;
        it->ColorTable.Colors[size_t(i) * 3] = byteAt(b, at + 2);
        it->ColorTable.Colors[size_t(i) * 3 + 1] = byteAt(b, at + 1);
        it->ColorTable.Colors[size_t(i) * 3 + 2] = byteAt(b, at);
    }
    // bitsFor of the full table gives back bitCount: 1, 4 or 8.
    it->BitsPerPixel = bitsFor(it->ColorTable.Count);
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(w) * size_t(h));
    // DIB rows are bottom-up, so GIF row y is read from stride * (h - 1 - y).
    for (int y = 0; y < h; ++y) {
        const auto* row =
            reinterpret_cast<const uint8_t*>(b.constData()) + offBits + stride * (h - 1 - y);
        for (int x = 0; x < w; ++x) {
            if (bitCount == 8)
                pixels.push_back(row[x]);
            else if (bitCount == 4)
                pixels.push_back((x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4);
            else
                pixels.push_back((row[x >> 3] >> (7 - (x & 7))) & 1);
        }
    }
    // The pixels are written in plain row order, which is why interlaced is cleared below.
    it->Data = lzwEncode(pixels, bitCount);
    TGIFImage::TGIFData& d = owner->ownData();
    // The first frame encoded into an image without a global table supplies that table; later
    // frames carry a local one even when the colours match. ownData first copies global data that
    // another image still shares.
    if (d.ColorTable.Count == 0) {
        d.ColorTable = it->ColorTable;
        d.BitsPerPixel = it->BitsPerPixel;
        d.ColorResolution = it->BitsPerPixel;
        localTable = false;
    } else {
        localTable = true;
    }
    // 0x80 flags the local table and the low 3 bits give its size as BitsPerPixel - 1.
    it->Packed = uint8_t(localTable ? 0x80 | (it->BitsPerPixel - 1) : 0);
    interlaced = false;
    item = it;
    owner->updateScreenSize();
}

void TGIFFrame::updateExtensions() {
    auto isControl = [](const auto& e) { return e->Kind == ekGraphicControl; };
    // A control extension is added at the front only when there is something to store: a delay, a
    // transparent colour or a disposal method.
    if ((interval || transparentColor != clNone || disposal) &&
        std::none_of(extensions.begin(), extensions.end(), isControl)) {
        auto e = std::make_unique<TExtension>();
        e->Kind = ekGraphicControl;
        e->Block = QByteArray("\x04\0\0\0\0\0", 6);
        extensions.insert(extensions.begin(), std::move(e));
    }
    for (auto& e : extensions) {
        if (e->Kind != ekGraphicControl) continue;
        // The block is rebuilt in place: size 4, flags, delay in hundredths (an interval of 150 ms
        // gives 15), transparent index and the terminator byte.
        e->Block.resize(6, '\0');
        e->Block[0] = 4;
        const int delay = interval / 10;
        e->Block[2] = char(delay & 0xFF);
        e->Block[3] = char(delay >> 8);
        // Bits 0 and 2 to 4 are recomputed; the other flag bits are kept as read.
        uint8_t flags = uint8_t(e->Block[1]) & ~uint8_t(0x1D);
        const int index =
            transparentColor == clNone ? -1 : item->ColorTable.IndexOf(transparentColor);
        // A transparent colour not found in the frame's table leaves the transparency bit clear,
        // so nothing is transparent once written.
        if (index >= 0) {
            e->Block[4] = char(index);
            flags |= 1;
        }
        flags |= uint8_t((disposal & 7) << 2);
        e->Block[1] = char(flags);
        e->Block[5] = 0;
    }
    // Comment extensions whose sub-blocks are all empty are dropped, as they would write nothing.
    std::erase_if(extensions, [](const auto& e) {
        return e->Kind == ekComment && std::all_of(e->Data.begin(), e->Data.end(),
                                                   [](const QByteArray& d) { return d.isEmpty(); });
    });
    // Any extension needs version 89a.
    if (!extensions.empty()) owner->version = gv89a;
}

void TGIFFrame::write(QByteArray& Out) const {
    // Labels and fixed-block sizes are indexed by Kind. The graphic control block's 6 bytes end in
    // its own terminator, so it writes no sub-blocks; the entry with label 0xFE has no fixed block
    // at all.
    static constexpr char labels[] = {char(0xF9), 0x01, char(0xFF), char(0xFE)};
    static constexpr int blockSizes[] = {6, 13, 12, 0};
    for (const auto& e : extensions) {
        Out.append('!');
        Out.append(labels[e->Kind]);
        // The fixed block is cut or zero-padded to exactly the size its label needs.
        QByteArray block = e->Block.left(blockSizes[e->Kind]);
        block.resize(blockSizes[e->Kind], '\0');
        Out.append(block);
        if (e->Kind != ekGraphicControl) {
            for (const QByteArray& d : e->Data)
                writeSubBlocks(Out, d);
            Out.append('\0');
        }
    }
    // Image descriptor: ',' then origin and size as 16-bit values and the packed byte; a local
    // table is written with 2^BitsPerPixel entries.
    Out.append(',');
    put16(Out, origin.X);
    put16(Out, origin.Y);
    put16(Out, item->Width);
    put16(Out, item->Height);
    uint8_t packed = 0;
    if (localTable) packed = uint8_t(0x80 | (item->BitsPerPixel - 1));
    if (interlaced) packed |= 0x40;
    Out.append(char(packed));
    if (localTable) {
        const int count = 1 << item->BitsPerPixel;
        Out.append(reinterpret_cast<const char*>(item->ColorTable.Colors.data()),
                   qsizetype(count) * 3);
    }
    // The stored code-size byte, sub-blocks and terminator go out unchanged.
    Out.append(item->Data);
}

// ---- image ----

TGIFImage::TGIFImage() {
    // Starts empty with the transparent flag on, so frames with a transparent colour draw
    // transparently.
    Clear();
    transparent = true;
}

TGIFImage::~TGIFImage() = default;

void TGIFImage::Clear() {
    // A new data object instead of clearing the old one, since another image may still share it.
    data = std::make_shared<TGIFData>();
    frames.clear();
    decodedHeld = 0;
    frameIndex = -1;
    backgroundColor = clNone;
    repeatCount = 1;
    looping = false;
    spare = false;
    version = gvUnknown;
    screenWidth = screenHeight = 0;
}

TGIFImage::TGIFData& TGIFImage::ownData() {
    // Copy on write: shared global data is duplicated before the first change, so images assigned
    // from each other stay independent.
    if (data.use_count() > 1) data = std::make_shared<TGIFData>(*data);
    return *data;
}

std::unique_ptr<TGraphic> TGIFImage::Clone() const {
    auto g = std::make_unique<TGIFImage>();
    // Assign shares the data and each frame's item, so the clone copies little until one side
    // changes.
    g->Assign(const_cast<TGIFImage*>(this));
    return g;
}

// Throws EListError for an index outside 0..count-1.
TGIFFrame* TGIFImage::GetFrames(int Index) const {
    if (Index < 0 || Index >= int(frames.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return frames[size_t(Index)].get();
}

void TGIFImage::SetFrameIndex(int Value) {
    if (frames.empty()) return;
    // Clamped: with 3 frames, 7 selects 2 and -1 selects 0; with no frames nothing changes.
    frameIndex = std::clamp(Value, 0, int(frames.size()) - 1);
    Changed();
}

void TGIFImage::DeleteFrame(int Index) {
    // The bitmap is dropped first so its bytes leave the decoded total; deleting the only frame
    // leaves frameIndex at -1.
    GetFrames(Index)->dropBitmap();
    frames.erase(frames.begin() + Index);
    if (frameIndex >= int(frames.size())) frameIndex = int(frames.size()) - 1;
    updateScreenSize();
    Changed();
}

bool TGIFImage::GetEmpty() const {
    if (frames.empty()) return true;
    // Checks the current frame, or the first when none is selected; a frame is non-empty with a
    // bitmap or encoded data.
    const TGIFFrame* f = frames[size_t(std::max(0, frameIndex))].get();
    return !f->bitmap && !(f->item && !f->item->Data.isEmpty());
}

int TGIFImage::GetWidth() const {
    // Decodes the current frame if needed to learn its size.
    if (GetEmpty() || frameIndex < 0 || frameIndex >= int(frames.size())) return 0;
    TBitmap* b = frames[size_t(frameIndex)]->GetBitmap();
    return b ? b->GetWidth() : 0;
}

int TGIFImage::GetHeight() const {
    if (GetEmpty() || frameIndex < 0 || frameIndex >= int(frames.size())) return 0;
    TBitmap* b = frames[size_t(frameIndex)]->GetBitmap();
    return b ? b->GetHeight() : 0;
}

void TGIFImage::SetWidth(int) {
    // Frame sizes come from their pictures; resizing the image always throws.
    gifError(SChangeGIFSize);
}

void TGIFImage::SetHeight(int) {
    gifError(SChangeGIFSize);
}

bool TGIFImage::GetTransparent() const {
    // Needs both the image's transparent flag and at least one frame with a transparent colour.
    return TGraphic::GetTransparent() &&
           std::any_of(frames.begin(), frames.end(),
                       [](const auto& f) { return f->transparentColor != clNone; });
}

TPalette TGIFImage::GetPalette() const {
    if (frames.empty()) return TPalette();
    TBitmap* b = frames[size_t(std::max(0, frameIndex))]->GetBitmap();
    return b ? b->GetPalette() : TPalette();
}

bool TGIFImage::Equals(TGraphic* Graphic) const {
    // True only for images sharing one data object, such as one assigned from the other with the
    // shared data unchanged since.
    auto* g = dynamic_cast<TGIFImage*>(Graphic);
    return g && g->data == data;
}

void TGIFImage::holdDecoded(TGIFFrame* Frame) {
    // Adds the new bitmap's bytes, then drops the least recently used decoded bitmaps of other
    // frames until within GIFDecodedBytesLimit. The frame just decoded is never dropped, so a
    // single frame above the limit stays. Only decoded bitmaps are dropped, and they can be
    // decoded again.
    decodedHeld += Frame->decodedBytes;
    while (decodedHeld > GIFDecodedBytesLimit) {
        TGIFFrame* oldest = nullptr;
        for (const auto& f : frames)
            if (f.get() != Frame && f->decodedBytes > 0 &&
                (!oldest || f->lastUse < oldest->lastUse))
                oldest = f.get();
        if (!oldest) break;
        oldest->dropBitmap();
    }
}

void TGIFImage::updateScreenSize() {
    // The logical screen spans from 0,0 to the farthest frame edge: a 10 x 10 frame at 5,5 makes
    // it 15 x 15, and each side is capped at 65535.
    int w = 0, h = 0;
    for (const auto& f : frames) {
        w = std::max(w, f->origin.X + f->GetWidth());
        h = std::max(h, f->origin.Y + f->GetHeight());
    }
    screenWidth = uint16_t(std::min(w, 65535));
    screenHeight = uint16_t(std::min(h, 65535));
}

int TGIFImage::AddFrame(TGraphic* Graphic) {
    // The frame is added before Assign so that the screen size Assign recomputes counts it; a
    // second frame makes the version 89a.
    auto f = std::make_unique<TGIFFrame>(this);
    frames.push_back(std::move(f));
    frames.back()->Assign(Graphic);
    frameIndex = int(frames.size()) - 1;
    if (version < gv87a) version = gv87a;
    if (frames.size() > 1) version = gv89a;
    Changed();
    return frameIndex;
}

void TGIFImage::Assign(TPersistent* Source) {
    if (!Source) {
        Clear();
        Changed();
        return;
    }
    // Assigning an image to itself would Clear it first and lose everything.
    if (Source == this) return;
    if (auto* g = dynamic_cast<TGIFImage*>(Source)) {
        Clear();
        // The global data is shared, not copied; ownData copies it when either image changes it.
        data = g->data;
        backgroundColor = g->backgroundColor;
        repeatCount = g->repeatCount;
        looping = g->looping;
        spare = g->spare;
        version = g->version;
        screenWidth = g->screenWidth;
        screenHeight = g->screenHeight;
        for (const auto& f : g->frames) {
            auto copy = std::make_unique<TGIFFrame>(this);
            copy->Assign(f.get());
            // The frame's Assign sees different owners and makes the table local; the copy shares
            // the same global data, so the source's choice is restored.
            copy->localTable = f->localTable;
            frames.push_back(std::move(copy));
        }
        frameIndex = g->frameIndex;
        Changed();
        return;
    }
    if (auto* f = dynamic_cast<TGIFFrame*>(Source)) {
        Clear();
        // A frame taken alone from another image brings that image's global table along so it
        // keeps its colours; a frame without an owner ends with its local-table flag cleared.
        if (f->owner) ownData().ColorTable = f->owner->data->ColorTable;
        if (f->owner) ownData().BitsPerPixel = f->owner->data->BitsPerPixel;
        frames.push_back(std::make_unique<TGIFFrame>(this));
        frames.back()->Assign(f);
        frames.back()->localTable = f->localTable && f->owner;
        frameIndex = 0;
        // A frame with extensions needs 89a; a plain one is written as 87a.
        version = frames.back()->extensions.empty() ? gv87a : gv89a;
        Changed();
        return;
    }
    if (auto* c = dynamic_cast<TAnimatedCursorImage*>(Source)) {
        assignCursor(c);
        return;
    }
    if (auto* g = dynamic_cast<TGraphic*>(Source)) {
        Clear();
        // Any other graphic becomes a single frame; an empty one leaves the image empty.
        if (!g->GetEmpty()) AddFrame(g);
        Changed();
        return;
    }
    TGraphic::Assign(Source);
}

void TGIFImage::assignCursor(TAnimatedCursorImage* Cursor) {
    Clear();
    backgroundColor = clWindow;
    for (int i = 0; i < Cursor->GetIconCount(); ++i) {
        TIconFrame* src = Cursor->GetFrames(i);
        AddFrame(src->GetIcon());
        // Cursor timing is in jiffies of 1/60 s: 10 jiffies give 10 * 100 / 6 = 166 ms, capped at
        // 65535.
        frames.back()->interval =
            uint16_t(std::min<int64_t>(int64_t(src->GetJiffies()) * 100 / 6, 65535));
    }
    // Several frames loop forever, written as repeat count 0.
    if (frames.size() > 1) looping = true, repeatCount = 0;
    Changed();
}

void TGIFImage::AssignTo(TPersistent* Dest) {
    if (auto* b = dynamic_cast<TBitmap*>(Dest)) {
        if (GetEmpty()) {
            // An empty image clears the destination bitmap.
            b->Assign(nullptr);
            return;
        }
        TGIFFrame* f = frames[size_t(std::max(0, frameIndex))].get();
        f->AssignTo(b);
        return;
    }
    TGraphic::AssignTo(Dest);
}

void TGIFImage::Draw(TCanvas* ACanvas, const TRect& Rect) {
    if (frameIndex < 0 || frameIndex >= int(frames.size())) return;
    TGIFFrame* f = frames[size_t(frameIndex)].get();
    TBitmap* b = f->GetBitmap();
    if (!b || b->GetEmpty()) return;
    // The transparent colour is keyed out only when the frame has one and the image's transparent
    // flag is on; the picture is stretched to Rect either way.
    if (f->transparentColor != clNone && GetTransparent())
        DrawTransparentStretched(ACanvas, b, f->transparentColor, Rect.Left, Rect.Top,
                                 Rect.Right - Rect.Left, Rect.Bottom - Rect.Top, 0, 0,
                                 b->GetWidth(), b->GetHeight());
    else
        ACanvas->StretchDraw(Rect, b);
}

QImage TGIFImage::ToImage() const {
    if (GetEmpty()) return QImage();
    TGIFFrame* f = frames[size_t(std::max(0, frameIndex))].get();
    TBitmap* b = f->GetBitmap();
    if (!b) return QImage();
    QImage img = b->ToImage().convertToFormat(QImage::Format_ARGB32);
    // Pixels of the transparent colour become fully transparent; alpha is forced opaque before
    // comparing, so only RGB counts.
    if (f->transparentColor != clNone) {
        const QRgb key = ColorToQColor(f->transparentColor).rgb();
        for (int y = 0; y < img.height(); ++y) {
            auto* p = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if ((p[x] | 0xFF000000u) == key) p[x] = 0;
        }
    }
    return img;
}

// ---- reading ----

void TGIFImage::readStream(const QByteArray& B, bool DecodeFirst) {
    Clear();
    // pixelsRead starts the per-load pixel budget that readFrom adds each frame to.
    pixelsRead = 0;
    // 'GIF' is accepted in any letter case; only versions 87a and 89a are read.
    if (B.size() < 6 || B.left(3).toUpper() != "GIF") gifError(SGIFVersion);
    const QByteArray v = B.mid(3, 3).toLower();
    if (v == "87a")
        version = gv87a;
    else if (v == "89a")
        version = gv89a;
    else
        gifError(SGIFVersion);
    if (B.size() < 13) readError();
    // Logical screen descriptor: width, height, packed byte, background index and aspect ratio.
    // Packed: 0x80 a global table, bits 4 to 6 the colour resolution minus 1, the low 3 bits the
    // table size as 2^(n+1) entries.
    screenWidth = le16(B, 6);
    screenHeight = le16(B, 8);
    const uint8_t packed = byteAt(B, 10);
    const int background = byteAt(B, 11);
    TGIFData& d = ownData();
    d.AspectRatio = byteAt(B, 12);
    d.BitsPerPixel = (packed & 7) + 1;
    d.ColorResolution = ((packed & 0x70) >> 4) + 1;
    qsizetype pos = 13;
    if (packed & 0x80) {
        bool cut = false;
        readColorTable(B, pos, 1 << d.BitsPerPixel, d.ColorTable, cut);
        // The background index becomes a colour only when it lies inside the table; a cut global
        // table is accepted without marking anything.
        if (background < d.ColorTable.Count) backgroundColor = d.ColorTable.Color(background);
    }

    // Zero bytes between blocks are skipped, and running out of data reads as the trailer ';', so
    // a file cut between blocks ends normally.
    auto nextBlock = [&]() -> int {
        while (pos < B.size() && B[pos] == 0)
            ++pos;
        return pos < B.size() ? byteAt(B, pos++) : ';';
    };
    // Extensions collect here until an image descriptor takes them as its own.
    std::vector<std::unique_ptr<TExtension>> gathered;
    int block = nextBlock();
    while (block != 0 && block != ';') {
        if (block == '!') {
            while (block == '!') {
                // An extension introducer at the very end of the data ends the stream.
                if (pos >= B.size()) {
                    block = ';';
                    break;
                }
                const int label = byteAt(B, pos++);
                auto e = std::make_unique<TExtension>();
                // A fixed block, skipped by its own size byte.
                auto fixedBlock = [&]() {
                    // Returns the size byte and up to that many bytes after it, moving pos past
                    // them or to the end.
                    if (pos >= B.size()) return QByteArray();
                    const int n = byteAt(B, pos);
                    QByteArray fixed = B.mid(pos, 1 + n);
                    pos = std::min(B.size(), pos + 1 + n);
                    return fixed;
                };
                switch (label) {
                case 0xF9: {
                    QByteArray fixed = fixedBlock();
                    // The control block is normalised to a size byte of 4 plus 4 bytes, and a zero
                    // byte is appended to give the 6-byte layout frames read and write; any
                    // sub-blocks after it are skipped.
                    fixed.resize(5, '\0');
                    fixed[0] = 4;
                    e->Kind = ekGraphicControl;
                    e->Block = fixed + QByteArray(1, '\0');
                    readSubBlocks(B, pos);
                    gathered.push_back(std::move(e));
                    break;
                }
                case 0xFE:
                    e->Kind = ekComment;
                    e->Data = readSubBlocks(B, pos);
                    gathered.push_back(std::move(e));
                    break;
                case 0x01:
                    fixedBlock();
                    readSubBlocks(B, pos);
                    // Plain-text extensions are skipped and discard what was gathered, so a
                    // control block meant for the text does not reach the next image.
                    gathered.clear();
                    break;
                case 0xFF: {
                    const QByteArray id = fixedBlock().mid(1, 11);
                    const auto blocks = readSubBlocks(B, pos);
                    // A looping application block has a first sub-block starting with 1 and then a
                    // 16-bit repeat count, capped at 30000; other application blocks are skipped.
                    if ((id == "NETSCAPE2.0" || id == "ANIMEXTS1.0") && !blocks.empty() &&
                        blocks[0].size() >= 3 && blocks[0][0] == 1) {
                        looping = true;
                        repeatCount = std::min<uint16_t>(le16(blocks[0], 1), 30000);
                    }
                    break;
                }
                default:
                    // Unknown labels always throw, even when corrupted data is tolerated; the
                    // label replaces the %.2x placeholder in the message as two hex digits.
                    throw EInvalidGraphicOperation(
                        RxLoadStr(SUnrecognizedGIFExt)
                            .replace(QStringLiteral("%.2x"),
                                     QStringLiteral("%1").arg(label, 2, 16, QChar('0'))));
                }
                block = nextBlock();
            }
            // Extensions not followed by an image: their comments become the image comment when it
            // has none yet, separated by an entry of two line breaks, and the rest are discarded.
            // Anything next but the trailer is an error.
            if (block != ',') {
                if (d.Comment.isEmpty())
                    for (const auto& e : gathered)
                        if (e->Kind == ekComment) {
                            if (!d.Comment.isEmpty()) d.Comment << QStringLiteral("\r\n\r\n");
                            d.Comment += linesOf(e->Data);
                        }
                gathered.clear();
                if (block != 0 && block != ';') readError();
            }
            continue;
        }
        if (block == ',') {
            auto f = std::make_unique<TGIFFrame>(this);
            // The gathered extensions move to the frame, so the next frame starts with none.
            f->extensions = std::move(gathered);
            gathered.clear();
            // A missing descriptor ends reading with the frames read so far.
            if (!f->readFrom(B, pos)) break;
            frames.push_back(std::move(f));
            block = nextBlock();
            // An unexpected byte after a frame ends the loop quietly, keeping the frames already
            // read.
            if (block != '!' && block != ',' && block != ';') block = 0;
            continue;
        }
        readError();
    }
    if (!frames.empty()) {
        frameIndex = 0;
        // Decoding the first frame now raises its errors at load time; clipboard loading leaves it
        // for later.
        if (DecodeFirst) frames[0]->GetBitmap();
    }
    Changed();
}

void TGIFImage::LoadFromStream(TStream* Stream) {
    readStream(ReadRestOfStream(Stream), true);
}

void TGIFImage::ReadData(TStream* Stream) {
    const int32_t size = Stream->ReadInt32();
    // The 32-bit length prefix must fit in what is left of the stream.
    if (size < 0 || size > Stream->GetSize() - Stream->GetPosition()) readError();
    readStream(Stream->ReadBytes(size), true);
}

// ---- writing ----

QByteArray TGIFImage::writeStream() {
    if (frames.empty()) gifError(SNoGIFData);
    for (auto& f : frames) {
        // Frames without encoded data are encoded from their bitmaps first; then control
        // extensions are rebuilt from delay, transparency and disposal, and the screen size is
        // recomputed.
        if (!f->item || f->item->Data.isEmpty()) f->encode();
        f->updateExtensions();
    }
    updateScreenSize();
    const TGIFData& d = *data;
    QByteArray out("GIF");
    // An image comment needs 89a as well.
    out.append(!d.Comment.isEmpty() || version == gv89a ? "89a" : "87a");
    put16(out, screenWidth);
    put16(out, screenHeight);
    // Without a global table the packed and background bytes are both 0.
    if (d.ColorTable.Count == 0) {
        out.append('\0');
        out.append('\0');
    } else {
        int colorBits = 0;
        // The table must hold a power of two from 2 to 256 entries; that power goes in bits 4 to 6
        // and BitsPerPixel in the size bits, so 256 entries with BitsPerPixel 8 give 0xF7.
        for (int b = 1; b <= 8; ++b)
            if (d.ColorTable.Count == 1 << b) colorBits = b;
        if (colorBits == 0 || d.BitsPerPixel < 1 || d.BitsPerPixel > 8) gifError(SWrongGIFColors);
        out.append(char(0x80 | ((colorBits - 1) << 4) | (d.BitsPerPixel - 1)));
        // A background colour that is unset or not in the table is written as index 0.
        const int bg = backgroundColor == clNone ? -1 : d.ColorTable.IndexOf(backgroundColor);
        out.append(char(std::max(bg, 0)));
    }
    out.append(char(d.AspectRatio));
    if (d.ColorTable.Count)
        out.append(reinterpret_cast<const char*>(d.ColorTable.Colors.data()),
                   qsizetype(d.ColorTable.Count) * 3);
    // Loop extension, only for animations: the 11-byte application id, a 3-byte sub-block with id
    // 1 and the repeat count (0 for forever), then its terminator.
    if (looping && frames.size() > 1) {
        out.append("!\xFF\x0BNETSCAPE2.0\x03\x01", 16);
        put16(out, repeatCount);
        out.append('\0');
    }
    for (const auto& f : frames)
        f->write(out);
    // The image comment follows the frames, each line its own run of sub-blocks, which readStream
    // gathers back into Comment.
    if (!d.Comment.isEmpty()) {
        out.append("!\xFE", 2);
        for (const QString& line : d.Comment)
            writeSubBlocks(out, ToCodePage(line));
        out.append('\0');
    }
    out.append(';');
    return out;
}

void TGIFImage::SaveToStream(TStream* Stream) {
    const QByteArray b = writeStream();
    Stream->WriteBuffer(b.constData(), b.size());
}

void TGIFImage::WriteData(TStream* Stream) {
    const QByteArray b = writeStream();
    // Length prefix first, as ReadData expects.
    Stream->WriteInt32(int32_t(b.size()));
    Stream->WriteBuffer(b.constData(), b.size());
}

// ---- clipboard ----

uint16_t TGIFImage::ClipboardFormat() {
    // Registered once, on the first call, together with the gif file format; every later call
    // returns the same value.
    static const uint16_t format = [] {
        uint16_t f = RegisterClipboardFormat(QStringLiteral("GIF Image"));
        TPicture::RegisterClipboardFormat(f, [] { return std::make_unique<TGIFImage>(); });
        TPicture::RegisterFileFormat(QStringLiteral("gif"), RxLoadStr(SGIFImage),
                                     [] { return std::make_unique<TGIFImage>(); });
        return f;
    }();
    return format;
}

void TGIFImage::LoadFromClipboardFormat(uint16_t Format, const QByteArray& Data) {
    if (Format == ClipboardFormat()) {
        TMemoryStream s;
        s.SetBytes(Data);
        // Own format: a 32-bit length, then the GIF bytes; the first frame is decoded only when
        // first used.
        const int32_t size = s.ReadInt32();
        if (size < 0 || size > Data.size() - 4) readError();
        readStream(Data.mid(4, size), false);
        return;
    }
    // Any other format is read as a bitmap and becomes a single-frame image.
    TBitmap b;
    b.LoadFromClipboardFormat(Format, Data);
    Assign(&b);
}

void TGIFImage::SaveToClipboardFormat(uint16_t& Format, QByteArray& Data) {
    if (frames.empty()) return;
    const QByteArray b = writeStream();
    Format = ClipboardFormat();
    Data.clear();
    // The length goes first as two 16-bit halves, low half first, followed by the GIF bytes.
    put16(Data, int(b.size() & 0xFFFF));
    put16(Data, int(b.size() >> 16));
    Data.append(b);
}

namespace {
// Calls ClipboardFormat during static initialisation, so the clipboard and file formats are
// registered at program start-up.
const bool registeredAtStart = (TGIFImage::ClipboardFormat(), true);
}
