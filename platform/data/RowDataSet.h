// The common part of the datasets that hold their rows in memory (the in-memory dataset and the
// Firebird datasets): rows in display order, each with an id given once that is its bookmark,
// a position cache from ids to rows, and record buffers that begin with a TRowHeader followed
// by the descendant's data area.
//
// Row is the descendant's row type; it has `uint32_t id` and `QByteArray data`, the row packed.
// The data area of a record buffer holds, per field def, a null flag byte followed by the slot
// of the native value (the descendant gives the slot sizes to layoutSlots at open). A row is
// kept packed, at the length of its values rather than the width of its slots: a bit per field
// def (set: the field has a value), then each value in field order: text (a zero-terminated
// slot) as its length (7 bits a byte, low first) and its bytes, anything else as its whole slot.
// A record buffer is filled from its row lazily: it holds the packed row and is unpacked field
// by field, up to the field read, when a field is read (a walk that passes rows by, or looks at
// one key, unpacks little); a write unpacks it whole first.
// A bookmark is the row's id (4 bytes). Bookmarks of rows that are gone, and empty ones, sort
// after every row. The ids in row order are kept as runs of ids in turn (rows fetched or appended
// one after another make one run; an insert or a delete elsewhere splits one), so a row's position
// is found from its id by the run that holds it, and an insert or delete costs as many steps as
// there are runs, not rows. Past MostRuns runs a map from ids to positions is built instead when
// a position is next asked for.
#pragma once

#include "BlockList.h"
#include "DB.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <unordered_map>
#include <vector>

// The head of a record buffer: the row's id, the bookmark flag and a byte the descendant may use
// (the Firebird datasets keep the row's update status there), and the packed row the data area
// is still being unpacked from: the fields unpacked so far (-1: the area is whole) and where
// the next one's value starts. Holding the row's bytes keeps them while the buffer needs them,
// as a copy in the buffer did.
struct TRowHeader {
    uint32_t id = 0;
    uint8_t flag = 0;
    uint8_t status = 0;
    uint16_t pad = 0;
    int32_t unpacked = -1;
    uint32_t next = 0;
    QByteArray packed;
};

template <class Row> class TRowDataSet : public TDataSet {
public:
    using TDataSet::TDataSet;
    // The rows go before the blocks some of them sit in.
    ~TRowDataSet() override { rows.clear(); }

    // Gives back to the system the blocks of rows kept for the next rows fetched.
    static void ReleaseKeptBlocks() {
        TKeptBlocks& kept = keptBlocks();
        std::lock_guard<std::mutex> hold(kept.lock);
        for (char* p : kept.blocks)
            munmap(p, size_t(HugeBlock));
        kept.blocks.clear();
    }

    int CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) const override {
        int p1 = positionOf(bookmarkId(Bookmark1));
        int p2 = positionOf(bookmarkId(Bookmark2));
        if (p1 < 0 && p2 < 0) return 0;
        if (p1 < 0) return 1;
        if (p2 < 0) return -1;
        return p1 < p2 ? -1 : (p1 > p2 ? 1 : 0);
    }

    bool GetFieldData(TField* Field, void* Buffer) override {
        if (Field->GetFieldKind() == fkCalculated || Field->GetFieldKind() == fkLookup)
            return GetCalcFieldData(Field, Buffer);
        TRecordBuffer rec = GetActiveRecBuf();
        if (!rec) return false;
        const char* p = fieldPtr(rec, Field);
        unpackTo(rec, Field->GetFieldNo());
        if (p[0] == 0) return false;
        if (Field->IsBlob()) return true;
        if (Buffer) {
            int n = std::min(slotSize(Field), Field->GetDataSize());
            std::memcpy(Buffer, p + 1, size_t(n));
            if (n < Field->GetDataSize())
                std::memset(static_cast<char*>(Buffer) + n, 0, size_t(Field->GetDataSize() - n));
        }
        return true;
    }

    TTextView FieldTextView(TField* Field) override {
        // a data field over a text slot; anything else is read through GetFieldData
        const int no = Field->GetFieldNo();
        if (no < 1 || no > int(textSlots.size()) || !textSlots[size_t(no - 1)] ||
            Field->GetFieldKind() == fkCalculated || Field->GetFieldKind() == fkLookup ||
            Field->IsBlob())
            return {};
        TRecordBuffer rec = GetActiveRecBuf();
        if (rec) unpackTo(rec, no);
        const char* p = rec ? rec + HeaderSize + fieldOffsets[size_t(no - 1)] : nullptr;
        if (!p || p[0] == 0) return {nullptr, 0, TTextView::tvViewed};
        // the text ends at its first zero, as a copied one does
        const int n = std::min(slotSizes[size_t(no - 1)], Field->GetDataSize());
        return {p + 1, int(strnlen(p + 1, size_t(std::max(n, 0)))),
                TTextView::tvViewed | (translateKeepsText ? TTextView::tvKept : 0u)};
    }

    void SetFieldData(TField* Field, const void* Buffer) override {
        if (Field->GetFieldKind() == fkCalculated || Field->GetFieldKind() == fkLookup) {
            SetCalcFieldData(Field, Buffer);
            NotifyFieldChange(Field);
            return;
        }
        TRecordBuffer rec = GetActiveRecBuf();
        if (!rec) return;
        char* p = fieldPtr(rec, Field);
        unpackWhole(rec);
        int slot = slotSize(Field);
        if (Buffer && !Field->IsBlob()) {
            TFieldType type = Field->GetDataType();
            p[0] = 1;
            std::memset(p + 1, 0, size_t(slot));
            std::memcpy(p + 1, Buffer, size_t(std::min(slot, Field->GetDataSize())));
            // keep the terminator when the field is wider than the slot
            if ((type == ftString || type == ftFixedChar || type == ftGuid) && slot > 0)
                p[slot] = 0;
            if (type == ftWideString && slot > 1) p[slot] = p[slot - 1] = 0;
        } else {
            std::memset(p, 0, size_t(slot) + 1);
        }
        NotifyFieldChange(Field);
    }

    // Whether Translate gave every byte back as it was, both ways, when the dataset opened
    // (the rows hold text as the fields give it; a descendant may still translate).
    // Final: FieldTextView answers from the same flag.
    bool TranslateKeepsText() const final { return translateKeepsText; }

protected:
    static constexpr int HeaderSize = int(sizeof(TRowHeader));
    // The owner of a row in the row list, one pointer wide: a row from the heap is deleted,
    // one made in the blocks (bit 0 set; rows are aligned wider) only destroyed.
    class RowPtr {
    public:
        // (one word: the row list holds many and moves them as rows are inserted and erased)
        RowPtr() = default;
        RowPtr(Row* R, bool InBlock) : bits(reinterpret_cast<uintptr_t>(R) | (InBlock ? 1u : 0u)) {}
        RowPtr(RowPtr&& Other) noexcept : bits(Other.bits) { Other.bits = 0; }
        RowPtr& operator=(RowPtr&& Other) noexcept {
            if (this != &Other) {
                reset();
                bits = Other.bits;
                Other.bits = 0;
            }
            return *this;
        }
        RowPtr(const RowPtr&) = delete;
        RowPtr& operator=(const RowPtr&) = delete;
        ~RowPtr() { reset(); }
        Row* get() const { return reinterpret_cast<Row*>(bits & ~uintptr_t(1)); }
        Row* operator->() const { return get(); }
        Row& operator*() const { return *get(); }

    private:
        static_assert(alignof(Row) > 1);
        void reset() {
            if (Row* r = get()) {
                if (bits & 1)
                    r->~Row();
                else
                    delete r;
            }
            bits = 0;
        }
        uintptr_t bits = 0;
    };
    static_assert(sizeof(RowPtr) == sizeof(uintptr_t));

    static TRowHeader* header(TRecordBuffer Buffer) {
        return reinterpret_cast<TRowHeader*>(Buffer);
    }
    // The row id of a bookmark; 0, which no row has, for one that is not 4 bytes long.
    static uint32_t bookmarkId(const TBookmark& Bookmark) {
        uint32_t id = 0;
        if (Bookmark.size() == 4) std::memcpy(&id, Bookmark.constData(), 4);
        return id;
    }
    static TBookmark bookmarkOf(const Row& R) {
        return TBookmark(reinterpret_cast<const char*>(&R.id), 4);
    }

    // --- the record-buffer protocol
    TRecordBuffer AllocRecordBuffer() override {
        size_t size = size_t(std::max(bufferSize, HeaderSize));
        auto* b = new char[size]; // aligned for any fundamental type, the header's too
        std::memset(b, 0, size);
        new (b) TRowHeader();
        return b;
    }
    void FreeRecordBuffer(TRecordBuffer& Buffer) override {
        header(Buffer)->~TRowHeader();
        delete[] Buffer;
        Buffer = nullptr;
    }
    void GetBookmarkData(TRecordBuffer Buffer, TBookmark& Data) const override {
        Data = TBookmark(reinterpret_cast<const char*>(&header(Buffer)->id), 4);
    }
    void SetBookmarkData(TRecordBuffer Buffer, const TBookmark& Data) override {
        header(Buffer)->id = bookmarkId(Data);
    }
    TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) const override {
        return TBookmarkFlag(header(Buffer)->flag);
    }
    void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override {
        header(Buffer)->flag = uint8_t(Value);
    }
    void InternalGotoBookmark(const TBookmark& Bookmark) override {
        int p = positionOf(bookmarkId(Bookmark));
        if (p < 0) DatabaseError(QString::fromUtf8(SBookmarkNotFound), this);
        cursor = p;
    }
    void InternalSetToRecord(TRecordBuffer Buffer) override {
        int p = positionOf(header(Buffer)->id);
        if (p >= 0) cursor = p;
    }

    // --- blob values: the slot holds a flag and the id of the value in the subclass's store
    QByteArray ReadBlob(TField* Field) override {
        TRecordBuffer rec = GetActiveRecBuf();
        if (!rec) return QByteArray();
        const char* p = fieldPtr(rec, Field);
        unpackTo(rec, Field->GetFieldNo());
        if (!p[0]) return QByteArray();
        int32_t id;
        std::memcpy(&id, p + 1, 4);
        return id ? blobValue(id) : QByteArray();
    }
    void WriteBlob(TField* Field, const QByteArray& Bytes) override {
        TRecordBuffer rec = GetActiveRecBuf();
        if (!rec) return;
        char* p = fieldPtr(rec, Field);
        unpackWhole(rec);
        if (Bytes.isEmpty()) {
            std::memset(p, 0, 5);
            return;
        }
        const int32_t id = storeBlob(Bytes);
        p[0] = 1;
        std::memcpy(p + 1, &id, 4);
    }
    // The value stored under an id, and a new id for a value.
    virtual QByteArray blobValue(int32_t Id) = 0;
    virtual int32_t storeBlob(const QByteArray& Bytes) = 0;

    // --- the data area
    // Lays out the data area from the slot size of each field def and sizes the buffers.
    template <class SlotOf> void layoutSlots(SlotOf&& slotOf) {
        TFieldDefs* defs = GetFieldDefs();
        fieldOffsets.assign(size_t(defs->Count()), 0);
        slotSizes.assign(size_t(defs->Count()), 0);
        textSlots.assign(size_t(defs->Count()), 0);
        int offset = 0;
        for (int i = 0; i < defs->Count(); ++i) {
            TFieldDef* d = defs->GetItems(i);
            fieldOffsets[size_t(i)] = offset;
            slotSizes[size_t(i)] = slotOf(d);
            TFieldType type = d->GetDataType();
            textSlots[size_t(i)] = (type == ftString || type == ftFixedChar || type == ftGuid) &&
                                   slotSizes[size_t(i)] > 0;
            offset += 1 + slotSizes[size_t(i)];
        }
        dataSize = offset;
        CalcFieldsOffset = HeaderSize + dataSize;
        bufferSize = CalcFieldsOffset + GetCalcFieldsSize();
        translateKeepsText = probeTranslate();
    }
    // True when Translate gives each of the 255 byte values back unchanged, both ways.
    bool probeTranslate() {
        char bytes[256];
        for (int i = 0; i < 255; ++i)
            bytes[i] = char(i + 1);
        bytes[255] = 0;
        for (bool toOem : {false, true}) {
            char out[600] = {};
            Translate(bytes, out, toOem);
            if (std::memcmp(out, bytes, sizeof bytes) != 0) return false;
        }
        return true;
    }
    // The null flag of a data field in a record buffer, its value after it.
    char* fieldPtr(TRecordBuffer Buffer, TField* Field) const {
        int no = Field->GetFieldNo();
        if (no < 1 || no > int(fieldOffsets.size()))
            DatabaseErrorFmt(QString::fromUtf8(SFieldNotFound), {Field->GetDisplayName()},
                             const_cast<TRowDataSet*>(this));
        return Buffer + HeaderSize + fieldOffsets[size_t(no - 1)];
    }
    int slotSize(TField* Field) const { return slotSizes[size_t(Field->GetFieldNo() - 1)]; }

    // --- packed rows
    // Writes one packed row, field by field in field order (a field not written is null).
    // InBlock writes it straight into the blocks that live until clearRows, for rows that are
    // many and seldom changed (fetched ones): no allocation and no copy of their own; nothing
    // else may take room in the blocks until Finish. Other rows own their bytes.
    class Packer {
    public:
        explicit Packer(const TRowDataSet& ADataSet, bool InBlock = false)
            : ds(ADataSet), inBlock(InBlock) {
            const int count = int(ADataSet.fieldOffsets.size());
            const int maskBytes = (count + 7) / 8;
            // a length takes at most 3 bytes (slots are below 2 MiB)
            reserved = qsizetype(maskBytes + ds.dataSize + 3 * count);
            if (InBlock) {
                out = ds.inBlock(reserved, 1);
            } else {
                ds.packScratch.resize(size_t(reserved));
                out = ds.packScratch.data();
            }
            std::memset(out, 0, size_t(maskBytes));
            p = out + maskBytes;
        }
        void Null(int) {}
        // The slot of field i, to be filled with its native value.
        char* Value(int i) {
            present(i);
            char* v = p;
            p += ds.slotSizes[size_t(i)];
            return v;
        }
        // Text of a text slot (at most the slot's length less its terminator).
        void Text(int i, const char* Bytes, int Length) {
            present(i);
            auto v = uint32_t(std::clamp(Length, 0, ds.slotSizes[size_t(i)] - 1));
            const uint32_t length = v;
            while (v >= 0x80) {
                *p++ = char(v | 0x80);
                v >>= 7;
            }
            *p++ = char(v);
            std::memcpy(p, Bytes, length);
            p += length;
        }
        // The packed row; in the blocks, what it did not take of its room is given back.
        QByteArray Finish() {
            const qsizetype size = p - out;
            if (!inBlock) return QByteArray(out, size);
            ds.blockUsed -= reserved - size;
            return QByteArray::fromRawData(out, size);
        }

    private:
        void present(int i) { out[i >> 3] = char(out[i >> 3] | (1 << (i & 7))); }
        const TRowDataSet& ds;
        bool inBlock;
        qsizetype reserved = 0;
        char* out;
        char* p;
    };

    // A row packed from a data area (text slots read up to their terminator).
    QByteArray packArea(const char* Area) const {
        Packer w(*this);
        for (int i = 0; i < int(fieldOffsets.size()); ++i) {
            const char* f = Area + fieldOffsets[size_t(i)];
            if (f[0] == 0) continue;
            const int slot = slotSizes[size_t(i)];
            if (textSlots[size_t(i)])
                w.Text(i, f + 1, int(strnlen(f + 1, size_t(slot))));
            else
                std::memcpy(w.Value(i), f + 1, size_t(slot));
        }
        return w.Finish();
    }
    // Fills a data area (dataSize bytes) from a packed row. Only what is read is written: the
    // flag of every field, the value of each present one and a text's terminator (every reader
    // of a slot looks at its flag first and reads a text up to its terminator).
    void unpackArea(const QByteArray& Packed, char* Area) const {
        const int n = int(fieldOffsets.size());
        unpackRange(reinterpret_cast<const uint8_t*>(Packed.constData()),
                    Packed.constData() + (n + 7) / 8, Area, 0, n);
    }
    // Goes on unpacking a buffer's row from where it stopped up to field number Upto.
    [[gnu::noinline]] void unpackFields(TRecordBuffer Buffer, int Upto) const {
        TRowHeader* h = header(Buffer);
        const int n = int(fieldOffsets.size());
        Upto = std::min(Upto, n);
        const char* p =
            unpackRange(reinterpret_cast<const uint8_t*>(h->packed.constData()),
                        h->packed.constData() + h->next, Buffer + HeaderSize, h->unpacked, Upto);
        if (Upto >= n) {
            h->unpacked = -1;
            h->packed = QByteArray();
            return;
        }
        h->unpacked = Upto;
        h->next = uint32_t(p - h->packed.constData());
    }
    // Unpacks fields From to Upto - 1 of a packed row (its mask, and P where field From's value
    // starts) into a data area; returns where the next field's value starts.
    const char* unpackRange(const uint8_t* Mask, const char* P, char* Area, int From,
                            int Upto) const {
        const int* offsets = fieldOffsets.data();
        const int* sizes = slotSizes.data();
        const uint8_t* texts = textSlots.data();
        for (int i = From; i < Upto; ++i) {
            char* f = Area + offsets[i];
            if ((Mask[i >> 3] & (1 << (i & 7))) == 0) {
                f[0] = 0;
                continue;
            }
            f[0] = 1;
            if (texts[i]) {
                uint32_t len = uint8_t(*P++);
                if (len >= 0x80) {
                    len &= 0x7F;
                    for (int shift = 7;; shift += 7) {
                        const auto b = uint8_t(*P++);
                        len |= uint32_t(b & 0x7F) << shift;
                        if (b < 0x80) break;
                    }
                }
                std::memcpy(f + 1, P, len);
                f[1 + len] = 0;
                P += len;
            } else {
                std::memcpy(f + 1, P, size_t(sizes[i]));
                P += sizes[i];
            }
        }
        return P;
    }
    // The data area of a packed row.
    QByteArray areaOf(const QByteArray& Packed) const {
        QByteArray area(dataSize, Qt::Uninitialized);
        unpackArea(Packed, area.data());
        return area;
    }

    // --- rows
    // Position of the row with that id, -1 when there is none.
    int positionOf(uint32_t Id) const {
        if (!runsValid && !positionsValid) rebuildPositions();
        if (runsValid) {
            // the run found last first: a walk asks for rows of one run after another
            if (lastRun < runs.size()) {
                const TRun& r = runs[lastRun];
                if (Id - r.first < r.count) return r.start + int(Id - r.first);
            }
            for (size_t k = 0; k < runs.size(); ++k) {
                const TRun& r = runs[k];
                if (Id - r.first < r.count) {
                    lastRun = k;
                    return r.start + int(Id - r.first);
                }
            }
            return -1;
        }
        auto it = positions.find(Id);
        return it == positions.end() ? -1 : it->second;
    }
    // A row made in the blocks (for fetched rows: no allocation of its own); it goes with
    // clearRows.
    RowPtr newRowInBlock() {
        return RowPtr(new (inBlock(qsizetype(sizeof(Row)), qsizetype(alignof(Row)))) Row(), true);
    }
    // Adds a row at the end with a new id. The row list grows a block at a time; Chunk, the rows
    // a fetch is expected to bring at least, only sizes the list of blocks.
    void appendRow(std::unique_ptr<Row> R, int Chunk = 0) {
        appendRow(RowPtr(R.release(), false), Chunk);
    }
    void appendRow(RowPtr R, int Chunk = 0) {
        R->id = nextId++;
        const int at = int(rows.size());
        if (runsValid) {
            if (!runs.empty() && runs.back().first + runs.back().count == R->id)
                ++runs.back().count;
            else
                addRun(runs.size(), TRun{R->id, 1, at});
        } else if (positionsValid) {
            positions[R->id] = at;
        }
        if (Chunk > 0) rows.reserve(rows.size() + size_t(Chunk));
        rows.push_back(std::move(R));
    }
    // Inserts a row at a position with a new id.
    void insertRow(int Position, std::unique_ptr<Row> R) {
        R->id = nextId++;
        const uint32_t id = R->id;
        // the rows after it move up a place (within its block, and one a block after it)
        rows.insert(size_t(Position), RowPtr(R.release(), false));
        if (!runsValid) {
            positionsValid = false;
            return;
        }
        // the run that will follow the new row, split where it goes
        const size_t k = splitRunAt(Position);
        for (size_t i = k; i < runs.size(); ++i)
            ++runs[i].start;
        if (k > 0 && runs[k - 1].first + runs[k - 1].count == id)
            ++runs[k - 1].count; // it goes on from the run before (an insert at the end)
        else
            addRun(k, TRun{id, 1, Position});
        checkRuns();
    }
    void eraseRow(int Position) {
        // the row goes, the rows after it move down a place (as insertRow moves them)
        RowPtr gone = rows.erase(size_t(Position));
        if (!runsValid) {
            positionsValid = false;
            return;
        }
        size_t k = splitRunAt(Position);
        // the run now starting at Position holds the row: it loses its first id
        TRun& r = runs[k];
        ++r.first;
        if (--r.count == 0) runs.erase(runs.begin() + ptrdiff_t(k));
        for (size_t i = k; i < runs.size(); ++i)
            if (runs[i].start > Position) --runs[i].start;
        // the runs on both sides may be one again (an inserted row deleted)
        if (k > 0 && k < runs.size() && runs[k - 1].first + runs[k - 1].count == runs[k].first) {
            runs[k - 1].count += runs[k].count;
            runs.erase(runs.begin() + ptrdiff_t(k));
        }
        lastRun = 0;
        checkRuns();
    }
    void clearRows() {
        // a buffer still unpacking a row lets it go: what it shows is no row any more
        for (TRecordBuffer b : RecordBuffers())
            if (b) markWhole(b);
        rows.clear();
        rows.shrink_to_fit();
        blocks.clear();
        blockUsed = 0;
        blockSize = 0;
        positions.clear();
        positionsValid = false;
        runs.clear();
        runsValid = true;
        lastRun = 0;
        cursor = -1;
    }
    // Makes a row the record buffer's current record, to be unpacked as its fields are read.
    void fillBuffer(TRecordBuffer Buffer, int Position) const {
        const Row& r = *rows[size_t(Position)];
        TRowHeader* h = header(Buffer);
        h->id = r.id;
        h->flag = bfCurrent;
        h->packed = r.data;
        h->next = uint32_t((fieldOffsets.size() + 7) / 8);
        h->unpacked = fieldOffsets.empty() ? -1 : 0;
    }
    // Asks memory for what a walk forwards from Position reads a few rows on: the row 16 rows
    // on, and the packed values of the one 8 rows on (whose row was asked for 8 rows before).
    // A walk over rows that have left the processor's caches then waits for few of them.
    [[gnu::always_inline]] void prefetchAhead(int Position) const {
        const size_t n = rows.size();
        if (size_t(Position) + 16 < n) __builtin_prefetch(rows[size_t(Position) + 16].get());
        if (size_t(Position) + 8 < n)
            __builtin_prefetch(rows[size_t(Position) + 8]->data.constData());
    }
    // Fills a record buffer's data area from a packed row at once (the buffer's own unpacking
    // is dropped).
    void fillArea(TRecordBuffer Buffer, const QByteArray& Packed) const {
        unpackArea(Packed, Buffer + HeaderSize);
        markWhole(Buffer);
    }
    // The data area is whole as it is (written by the descendant).
    static void markWhole(TRecordBuffer Buffer) {
        TRowHeader* h = header(Buffer);
        if (h->unpacked < 0) return;
        h->unpacked = -1;
        h->packed = QByteArray();
    }
    // Unpacks the fields of a buffer up to field number No (1-based), when not yet done.
    [[gnu::always_inline]] void unpackTo(TRecordBuffer Buffer, int No) const {
        const int done = header(Buffer)->unpacked;
        if (done >= 0 && No > done) unpackFields(Buffer, No);
    }
    void unpackWhole(TRecordBuffer Buffer) const {
        if (header(Buffer)->unpacked >= 0) unpackFields(Buffer, int(fieldOffsets.size()));
    }

    TBlockList<RowPtr> rows;
    int cursor = -1; // -1: before the first row; rows.size(): after the last
    int dataSize = 0;
    int bufferSize = 0;
    std::vector<int> fieldOffsets;  // by FieldNo - 1: offset of the null flag in the data area
    std::vector<int> slotSizes;     // by FieldNo - 1: bytes of the value
    std::vector<uint8_t> textSlots; // by FieldNo - 1: the slot holds zero-terminated text

private:
    // Ids First .. First + Count - 1 at positions Start .. Start + Count - 1.
    struct TRun {
        uint32_t first;
        uint32_t count;
        int start;
    };
    // More runs than this and positions are looked up in a map instead.
    static constexpr size_t MostRuns = 4096;
    // The runs of ids in row order while they are valid (not too many); else the map holds the
    // positions (when valid).
    mutable std::vector<TRun> runs;
    mutable bool runsValid = true;
    mutable size_t lastRun = 0;
    mutable std::unordered_map<uint32_t, int> positions;
    mutable bool positionsValid = false;
    void addRun(size_t At, TRun R) {
        runs.insert(runs.begin() + ptrdiff_t(At), R);
        lastRun = 0;
        checkRuns();
    }
    // Too many runs: the map takes over, built at the next look-up.
    void checkRuns() {
        if (runs.size() <= MostRuns) return;
        runsValid = false;
        positionsValid = false;
        runs.clear();
    }
    // Makes a run start at Position (splitting the one that holds it); returns that run's
    // index, runs.size() when Position is past the last row of the runs.
    size_t splitRunAt(int Position) {
        for (size_t k = 0; k < runs.size(); ++k) {
            TRun& r = runs[k];
            if (Position < r.start) continue;
            if (Position == r.start) return k;
            const int into = Position - r.start;
            if (into >= int(r.count)) continue;
            const TRun tail{r.first + uint32_t(into), r.count - uint32_t(into), Position};
            r.count = uint32_t(into);
            runs.insert(runs.begin() + ptrdiff_t(k + 1), tail);
            return k + 1;
        }
        return runs.size();
    }
    // The runs again from the rows, or, when they are too many, the map.
    void rebuildPositions() const {
        runs.clear();
        lastRun = 0;
        runsValid = true;
        for (size_t i = 0; i < rows.size(); ++i) {
            const uint32_t id = rows[i]->id;
            if (!runs.empty() && runs.back().first + runs.back().count == id) {
                ++runs.back().count;
                continue;
            }
            if (runs.size() == MostRuns) {
                runsValid = false;
                break;
            }
            runs.push_back(TRun{id, 1, int(i)});
        }
        if (runsValid) return;
        runs.clear();
        positions.clear();
        for (size_t i = 0; i < rows.size(); ++i)
            positions[rows[i]->id] = int(i);
        positionsValid = true;
    }
    bool translateKeepsText = false;
    mutable std::vector<char> packScratch;
    // Blocks of packed rows: 64 KiB first, each one twice the last up to 2 MiB; those of 2 MiB
    // are mapped on their own, aligned, and asked to sit on a huge page where the system has
    // them (one page fault instead of 512 when many rows are fetched).
    static constexpr qsizetype HugeBlock = 2 * 1024 * 1024;
    // Huge blocks given back, a few kept for the next rows fetched (the system would clear
    // each again when first touched); made once and left to the end of the process.
    struct TKeptBlocks {
        std::mutex lock;
        std::vector<char*> blocks;
        static constexpr size_t Most = 8;
    };
    static TKeptBlocks& keptBlocks() {
        static TKeptBlocks* kept = new TKeptBlocks;
        return *kept;
    }
    struct FreeBlock {
        qsizetype mapped = 0; // bytes mapped, 0 for a block from malloc
        void operator()(char* p) const {
            if (!mapped) {
                std::free(p);
                return;
            }
            TKeptBlocks& kept = keptBlocks();
            {
                std::lock_guard<std::mutex> hold(kept.lock);
                if (kept.blocks.size() < TKeptBlocks::Most) {
                    kept.blocks.push_back(p);
                    return;
                }
            }
            munmap(p, size_t(mapped));
        }
    };
    static char* mapHugeBlock() {
        {
            TKeptBlocks& kept = keptBlocks();
            std::lock_guard<std::mutex> hold(kept.lock);
            if (!kept.blocks.empty()) {
                char* p = kept.blocks.back();
                kept.blocks.pop_back();
                return p;
            }
        }
        const size_t twice = 2 * size_t(HugeBlock);
        void* m = mmap(nullptr, twice, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) return nullptr;
        // keep the aligned 2 MiB inside, give back the rest
        const auto start = reinterpret_cast<uintptr_t>(m);
        const uintptr_t aligned = (start + size_t(HugeBlock) - 1) & ~(uintptr_t(HugeBlock) - 1);
        if (aligned > start) munmap(m, aligned - start);
        const uintptr_t end = start + twice, alignedEnd = aligned + size_t(HugeBlock);
        if (end > alignedEnd) munmap(reinterpret_cast<void*>(alignedEnd), end - alignedEnd);
        madvise(reinterpret_cast<void*>(aligned), size_t(HugeBlock), MADV_HUGEPAGE);
        return reinterpret_cast<char*>(aligned);
    }
    void newBlock(qsizetype AtLeast) const {
        constexpr qsizetype First = 64 * 1024;
        blockSize = std::max(AtLeast, blocks.empty() ? First : std::min(2 * blockSize, HugeBlock));
        if (blockSize == HugeBlock)
            if (char* p = mapHugeBlock()) {
                blocks.emplace_back(p, FreeBlock{HugeBlock});
                blockUsed = 0;
                return;
            }
        char* p = static_cast<char*>(std::malloc(size_t(blockSize)));
        if (!p) throw std::bad_alloc();
        blocks.emplace_back(p, FreeBlock{});
        blockUsed = 0;
    }
    // Size bytes at Align in the current block, a new block when they do not fit.
    char* inBlock(qsizetype Size, qsizetype Align) const {
        qsizetype at = (blockUsed + Align - 1) / Align * Align;
        if (blocks.empty() || at + Size > blockSize) {
            newBlock(Size);
            at = 0;
        }
        blockUsed = at + Size;
        return blocks.back().get() + at;
    }
    mutable std::vector<std::unique_ptr<char, FreeBlock>> blocks;
    mutable qsizetype blockUsed = 0;
    mutable qsizetype blockSize = 0;
    uint32_t nextId = 1;
};
