// Reading animated cursor files. Every size and offset in the file is checked against the
// bytes there: a damaged file loses what cannot be read, never more.
#include "AniFile.h"

#include "CodePages.h"
#include "IcoList.h"
#include "ScopeGuard.h"
#include "Streams.h"
#include "VCLUtils.h"

#include <QFile>
#include <algorithm>

namespace {

// Reads four bytes at At, least significant first; nothing is checked here, so the caller must
// already know that At + 4 does not pass the end of B.
uint32_t le32(const QByteArray& B, qsizetype At) {
    auto* p = reinterpret_cast<const uint8_t*>(B.constData()) + At;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Two-byte form of le32, with the same duty on the caller to keep At + 2 inside B.
uint16_t le16(const QByteArray& B, qsizetype At) {
    auto* p = reinterpret_cast<const uint8_t*>(B.constData()) + At;
    return uint16_t(p[0] | (p[1] << 8));
}

// Failure of the whole file: the only catch in LoadFromStream takes EInvalidGraphic, so this ends
// the load.
[[noreturn]] void readError() {
    throw EReadError(QStringLiteral("Stream read error"));
}

// A chunk's data occupies an even number of bytes.
int64_t padded(uint32_t Size) {
    // Computed in 64 bits, so the largest odd size, 0xFFFFFFFF, becomes 0x100000000 instead of
    // wrapping to 0; a size of 7 gives 8.
    return int64_t(Size) + (Size & 1);
}

// Text of an "INAM" or "IART" chunk: at most 255 bytes, up to the first zero byte.
QString infoText(const QByteArray& Data, qsizetype At, uint32_t Size) {
    // mid() returns only the bytes present, so a chunk cut short at the end of the data yields
    // fewer than Size bytes; the zero byte and everything after it are dropped before the
    // code-page conversion.
    QByteArray b = Data.mid(At, std::min<qsizetype>(qsizetype(Size), 255));
    qsizetype zero = b.indexOf('\0');
    if (zero >= 0) b.truncate(zero);
    return FromCodePage(b);
}

} // namespace

// ---- TIconFrame ----

TIconFrame::TIconFrame(int Index, int Jiffies) : jiffies(Jiffies), index(Index) {}

TIconFrame::~TIconFrame() = default;

void TIconFrame::Assign(TPersistent* Source) {
    auto* f = dynamic_cast<TIconFrame*>(Source);
    if (!f) {
        TPersistent::Assign(Source);
        return;
    }
    // The icon is copied into this frame's own TIcon, reusing one it already has; a source without
    // an icon leaves this frame without one.
    if (f->icon) {
        if (!icon) icon = std::make_unique<TIcon>();
        icon->Assign(f->icon.get());
    } else {
        icon.reset();
    }
    isIcon = f->isIcon;
    tag = f->tag;
    hotSpot = f->hotSpot;
    jiffies = f->jiffies;
    index = f->index;
}

// ---- TAnimatedCursorImage ----

TAnimatedCursorImage::TAnimatedCursorImage() = default;

TAnimatedCursorImage::~TAnimatedCursorImage() = default;

void TAnimatedCursorImage::Clear() {
    frames.clear();
    header = TANINAME();
    title.clear();
    creator.clear();
    originalColors = 0;
}

void TAnimatedCursorImage::Assign(TPersistent* Source) {
    // A null source empties the image rather than going to the base class.
    if (!Source) {
        Clear();
        return;
    }
    auto* a = dynamic_cast<TAnimatedCursorImage*>(Source);
    if (!a) {
        TPersistent::Assign(Source);
        return;
    }
    // Self-assignment returns before Clear, which would otherwise empty the frames about to be
    // copied.
    if (a == this) return;
    Clear();
    header = a->header;
    title = a->title;
    creator = a->creator;
    originalColors = a->originalColors;
    for (const auto& f : a->frames) {
        // The constructor's index and display time are placeholders: Assign on the next line
        // overwrites both with the source frame's.
        auto copy = std::make_unique<TIconFrame>(-1, int(header.jifRate));
        copy->Assign(f.get());
        frames.push_back(std::move(copy));
    }
}

TIcon* TAnimatedCursorImage::GetIcons(int Index) const {
    return GetFrames(Index)->GetIcon();
}

TIconFrame* TAnimatedCursorImage::GetFrames(int Index) const {
    // An index out of range raises EListError; GetIcons goes through here, so it raises the same
    // way.
    if (Index < 0 || Index >= int(frames.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return frames[size_t(Index)].get();
}

void TAnimatedCursorImage::SaveToStream(TStream*) {
    StopNotImplemented();
}

void TAnimatedCursorImage::LoadFromFile(const QString& FileName) {
    // The stream is opened for reading without denying others access, and it lives only for this
    // call.
    TFileStream f(FileName, fmOpenRead | fmShareDenyNone);
    LoadFromStream(&f);
}

// One "icon" chunk: an icon or cursor file. Its colour depths and hot spot come from its
// directory; a cursor is loaded as an icon. A damaged one raises EInvalidGraphic.
void TAnimatedCursorImage::readIcon(const QByteArray& Data, const std::array<uint8_t, 8>& Tag,
                                    int& IconsRead, int64_t& Pixels) {
    // Under 6 bytes there is no room for the directory's reserved word, type and count.
    // LoadFromStream catches EInvalidGraphic, and it ends only the current frame list.
    if (Data.size() < 6) throw EInvalidGraphic(QStringLiteral("Icon image is not valid"));
    // The icons of the file together stay under the pixel ceiling; a file past it is refused
    // as a whole before this icon is decoded.
    if (!AddImagePixels(Pixels, TIcon::DeclaredPixels(Data), 1)) readError();
    // A private copy, because the type word may be rewritten on the next lines.
    QByteArray bytes = Data;
    const bool isIcon = le16(bytes, 2) == 1;
    // Type 2 marks a cursor directory; rewriting it to 1 lets TIcon take it, while isIcon already
    // holds the original kind.
    if (le16(bytes, 2) == 2) bytes[2] = 1;
    // The declared count is trusted only as far as whole 16-byte entries fit: 54 bytes hold (54 -
    // 6) / 16 = 3 entries even if the count says 10.
    const int count = std::min<int>(le16(bytes, 4), int((bytes.size() - 6) / 16));
    TPoint hot;
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = 6 + 16 * qsizetype(i);
        // This is the offset of the entry's image data. The 16-bit word 14 bytes into that data
        // holds the bit depth, and it is read only when offset + 16 lies inside the chunk.
        const uint32_t offset = le32(bytes, entry + 12);
        if (int64_t(offset) + 16 <= bytes.size()) {
            int colors = 0;
            // Depths of 1, 4 and 8 bits map to their colour counts. Any other depth gives 0 and
            // never lowers the maximum kept across all icons of the file.
            switch (le16(bytes, qsizetype(offset) + 14)) {
            case 1:
                colors = 2;
                break;
            case 4:
                colors = 16;
                break;
            case 8:
                colors = 256;
                break;
            }
            originalColors = std::max(originalColors, colors);
        }
        // For a cursor these two words of the entry are the hot spot, and the last entry's pair
        // wins. For an icon the value is replaced below.
        hot = TPoint{le16(bytes, entry + 4), le16(bytes, entry + 6)};
    }
    auto icon = std::make_unique<TIcon>();
    TMemoryStream s;
    s.SetBytes(bytes);
    icon->LoadFromStream(&s);
    // An icon has no hot spot of its own, so its centre is taken: 32 x 32 gives (16, 16).
    if (isIcon) hot = TPoint{icon->GetWidth() / 2, icon->GetHeight() / 2};
    bool given = false;
    // Icons are numbered in the order they decode. Every step whose index equals that number gets
    // its own copy, so one icon can serve several steps. The index comes from 'seq ', or is the
    // step's position when there is none.
    for (auto& f : frames) {
        if (f->index != IconsRead) continue;
        f->icon = std::make_unique<TIcon>();
        f->icon->Assign(icon.get());
        f->isIcon = isIcon;
        f->tag = Tag;
        f->hotSpot = hot;
        given = true;
    }
    // When no step names this icon, it still becomes a frame, appended with index -1 and the
    // header's display time.
    if (!given) {
        auto f = std::make_unique<TIconFrame>(-1, int(header.jifRate));
        f->icon = std::move(icon);
        f->isIcon = isIcon;
        f->tag = Tag;
        f->hotSpot = hot;
        frames.push_back(std::move(f));
    }
    // Only icons that decoded are counted: a failure throws before this line, so the step
    // numbering stays in line with the icons kept.
    ++IconsRead;
}

void TAnimatedCursorImage::LoadFromStream(TStream* Stream) {
    // The whole rest of the stream is held in memory, and every later read indexes this array
    // after a bounds check.
    const QByteArray data = ReadRestOfStream(Stream);
    const qsizetype size = data.size();
    // Only the 12-byte RIFF header and its form type are checked; the RIFF size field is ignored
    // and the real byte count is used instead.
    if (size < 12 || data.left(4) != "RIFF" || data.mid(8, 4) != "ACON") readError();
    // The image is cleared only after the signature has passed, so a stream that is not an
    // animated cursor leaves the previous image untouched.
    Clear();
    int iconsRead = 0;
    int64_t pixels = 0;
    qsizetype ratesRead = 0, stepsRead = 0; // entries of the "rate" and "seq " chunks so far
    qsizetype pos = 12;
    // Each chunk starts with an 8-byte header of id and size; when fewer bytes are left, the scan
    // ends.
    while (size - pos >= 8) {
        const QByteArray id = data.mid(pos, 4);
        const uint32_t chunkSize = le32(data, pos + 4);
        std::array<uint8_t, 8> tag{};
        std::copy_n(reinterpret_cast<const uint8_t*>(data.constData()) + pos, 8, tag.begin());
        pos += 8;
        const qsizetype avail = size - pos;
        // These are the bytes of the chunk actually present: a size of 100 with 40 bytes left
        // gives 40.
        const qsizetype inFile = std::min<qsizetype>(qsizetype(chunkSize), avail);
        if (id == "anih") {
            uint32_t fields[9] = {};
            // Fields are taken only as far as both the chunk and 36 bytes reach: a 20-byte chunk
            // fills five fields and leaves the rest 0.
            for (qsizetype i = 0; i < 9 && 4 * i + 4 <= std::min<qsizetype>(inFile, 36); ++i)
                fields[i] = le32(data, pos + 4 * i);
            header = TANINAME{fields[0], fields[1], fields[2], fields[3], fields[4],
                              fields[5], fields[6], fields[7], fields[8]};
            if (!(header.flags & AF_ICON) || header.cSteps == 0) readError();
            // One frame per step; every frame needs at least a 4-byte entry in the file, so
            // no count beyond what the file can hold is believed.
            const int64_t wanted = std::max(header.cFrames, header.cSteps);
            // For example, a 1000-byte file that claims a million steps gets 250 frames.
            const int count = int(std::min<int64_t>(wanted, size / 4));
            // A second 'anih' replaces the frames built by an earlier one.
            frames.clear();
            // Each frame starts with its own position as its icon index and the header's rate;
            // 'seq ' and 'rate' may override both later.
            for (int i = 0; i < count; ++i)
                frames.push_back(std::make_unique<TIconFrame>(i, int(header.jifRate)));
        } else if (id == "rate" || id == "seq ") {
            // One 32-bit entry per step: files hold all of them in one chunk, or one chunk a
            // step; either way the entries go to the steps in turn.
            qsizetype& next = id == "rate" ? ratesRead : stepsRead;
            // Entries stop at the frames that 'anih' made. Chunks read before it find no frames
            // and are ignored, and entries past the last step are dropped. Because the counter is
            // kept across chunks, several chunks fill consecutive steps.
            for (qsizetype i = 0; i < inFile / 4 && next < qsizetype(frames.size()); ++i, ++next) {
                // Clamped, so a value such as 0xFFFFFFFF becomes 2147483647 rather than a negative
                // int.
                const int v = int(std::min<uint32_t>(le32(data, pos + 4 * i), 0x7FFFFFFF));
                if (id == "rate")
                    frames[size_t(next)]->jiffies = v;
                else
                    frames[size_t(next)]->index = v;
            }
        } else if (id == "LIST") {
            // A list too short to hold its type ends the whole scan, not just this chunk.
            if (avail < 4) break;
            const QByteArray type = data.mid(pos, 4);
            // This is the end of the list's padded data, limited to the file; sub-chunks are read
            // only up to here.
            const qsizetype end = pos + std::min<int64_t>(padded(chunkSize), avail);
            qsizetype p = pos + 4;
            if (type == "fram") {
                while (end - p >= 8) {
                    const QByteArray sub = data.mid(p, 4);
                    const uint32_t subSize = le32(data, p + 4);
                    std::array<uint8_t, 8> subTag{};
                    std::copy_n(reinterpret_cast<const uint8_t*>(data.constData()) + p, 8,
                                subTag.begin());
                    p += 8;
                    if (sub == "icon") {
                        try {
                            // The icon gets only the bytes present, so a truncated icon chunk is
                            // either decoded as far as it goes or rejected.
                            readIcon(data.mid(p, std::min<qsizetype>(qsizetype(subSize), end - p)),
                                     subTag, iconsRead, pixels);
                        } catch (const EInvalidGraphic&) {
                            // A damaged icon abandons the rest of this frame list, and the outer
                            // scan goes on with the next chunk. The EReadError of the pixel
                            // ceiling is not caught here.
                            break;
                        }
                    }
                    // A sub-chunk running past the list's end leaves no next header to find.
                    if (padded(subSize) > end - p) break;
                    p += qsizetype(padded(subSize));
                }
            } else if (type == "INFO") {
                while (end - p >= 8) {
                    const QByteArray sub = data.mid(p, 4);
                    const uint32_t subSize = le32(data, p + 4);
                    p += 8;
                    const bool text = sub == "INAM" || sub == "IART";
                    // A name or artist text cut short by the list's end is not used, and the list
                    // ends.
                    if (text && int64_t(subSize) > end - p) break;
                    if (sub == "INAM") title = infoText(data, p, subSize);
                    if (sub == "IART") creator = infoText(data, p, subSize);
                    if (padded(subSize) > end - p) break;
                    p += qsizetype(padded(subSize));
                }
            }
        }
        // A chunk claiming more bytes than remain ends the scan, because nothing after it can be
        // located.
        if (padded(chunkSize) > avail) break;
        pos += qsizetype(padded(chunkSize));
    }
    // Steps whose index names no decoded icon are dropped: with 5 icons, a frame given a 'seq '
    // entry of 7 has no icon and goes.
    std::erase_if(frames, [](const std::unique_ptr<TIconFrame>& f) { return !f->icon; });
    // The step count is made to match the frames actually kept.
    header.cSteps = uint32_t(frames.size());
    // Failing here leaves the object with no frames, though it keeps the header and any texts
    // already read.
    if (frames.empty()) readError();
}

void TAnimatedCursorImage::AssignTo(TPersistent* Dest) {
    if (auto* icon = dynamic_cast<TIcon*>(Dest)) {
        // Gets the first frame's icon, or nullptr when there are no frames.
        icon->Assign(frames.empty() ? nullptr : frames[0]->GetIcon());
        return;
    }
    if (auto* list = dynamic_cast<TIconList*>(Dest)) {
        // The list is emptied and refilled inside an update bracket, which is ended explicitly
        // once every icon has been added.
        TUpdateBracket<TIconList> update(*list);
        list->Clear();
        for (const auto& f : frames)
            list->Add(f->GetIcon());
        update.End();
        return;
    }
    if (auto* bitmap = dynamic_cast<TBitmap*>(Dest)) {
        if (frames.empty()) {
            bitmap->Assign(nullptr);
            return;
        }
        TIcon* first = frames[0]->GetIcon();
        // Every frame is drawn in a cell the size of the first frame's icon: 8 frames of 32 x 32
        // make a 256 x 32 strip.
        const int w = first->GetWidth(), h = first->GetHeight();
        // The frames share few icons, but the strip holds each frame's pixels.
        int64_t pixels = 0;
        if (!AddImagePixels(pixels, int64_t(w) * int64_t(frames.size()), h))
            throw EOutOfResources(QStringLiteral("Out of system resources"));
        TBitmap strip(w * int(frames.size()), h);
        TCanvas* c = strip.GetCanvas();
        // The strip is filled with the destination's brush colour first, so the icons' transparent
        // parts show that colour.
        c->GetBrush()->SetColor(bitmap->GetCanvas()->GetBrush()->GetColor());
        c->FillRect(TRect{0, 0, strip.GetWidth(), h});
        for (size_t i = 0; i < frames.size(); ++i)
            c->Draw(int(i) * w, 0, frames[i]->GetIcon());
        // With originalColors 0 (icons deeper than 8 bits) the max gives 16 as well; 256-colour
        // icons give 256.
        auto reduced = BitmapToColorCount(&strip, std::max(originalColors, 16));
        // The reduced image replaces the strip's own before it is copied to the destination.
        strip.LoadFromStream(reduced.get());
        bitmap->Assign(&strip);
        return;
    }
    // Any other destination goes to the base class.
    TPersistent::AssignTo(Dest);
}
