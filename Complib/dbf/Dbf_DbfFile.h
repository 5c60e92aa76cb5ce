// The table file (.dbf): header, field descriptors and fixed-size records, with the memo file
// and the index files that belong to the table.
#pragma once

#include "Dbf_Fields.h"
#include "Dbf_Memo.h"
#include "Dbf_PgFile.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TIndexFile;

enum TIndexOption { ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression };
using TIndexOptions = TSet<TIndexOption>;

class TDbfFile : public TPagedFile {
public:
    explicit TDbfFile(const QString& fileName);
    ~TDbfFile() override;

    void Open();
    void Close();
    bool IsOpen() const { return isOpen; }

    // Writes a new header and descriptors for the given fields; makes the memo file when a
    // field needs one.
    void FinishCreate(const TDbfFieldDefs& fields, const QString& memoExt, int memoBlockSize);
    void ReadFieldDefs();
    void WriteHeader() override;
    void CloseFile() override;
    void SetRecordSize(int n) override;
    void TryExclusive() override;
    void EndExclusive() override;
    void Flush() override;

    // Decodes one field of rec into dest (see the value types below); false when null. With
    // no dest it only answers whether the field holds a value.
    //   ftString, ftFixedChar, ftWideString, ftMemo...: QByteArray (raw bytes, right-trimmed)
    //   ftSmallint: int16_t; ftInteger, ftAutoInc, ftWord: int32_t; ftLargeint: int64_t
    //   ftBoolean: bool; ftFloat, ftCurrency, ftBCD: double; ftDate, ftDateTime, ftTime: double
    bool GetFieldData(int fieldIndex, TFieldType type, void* dest, const char* rec) const;
    // The text of a character field in rec as GetFieldData gives it for ftString (without
    // trailing blanks; empty is null), without a copy; null for a binary field.
    const char* FieldText(int fieldIndex, const char* rec, int& length) const;
    // Encodes one field into rec; no source writes null.
    void SetFieldData(int fieldIndex, TFieldType type, const void* source, char* rec) const;
    // Encodes text bytes into a string field, as SetFieldData with ftString does.
    void SetFieldText(int fieldIndex, const char* text, int length, char* rec) const;
    TDbfFieldDef* GetFieldInfo(const QString& name) const;

    // Inline once the blank is prepared: a new record of every append starts with it.
    void InitRecord(char* buffer) const {
        if (blankRecord.size() == RecordSize() && RecordSize() > 0)
            CopyRecord(buffer, blankRecord.constData());
        else
            prepareBlank(buffer);
    }
    // Appends the record; returns its number. Inline, the append of an unshared file without
    // indexes, counters or a lock field onto the end of its write cache.
    int InsertRecord(char* buffer) {
        if (appendsPlainly() && AppendToCache(recordCount + 1, buffer)) {
            countAppended();
            return recordCount;
        }
        return insertRecord(buffer);
    }
    // SetKeepAppendLocks(keep) and InsertRecord when that is the inline append onto the end of
    // the write cache and no lock kept has to go: the record's number; 0, with nothing done,
    // otherwise.
    [[gnu::always_inline]] int AppendToCacheKeeping(char* buffer, bool keep) {
        if ((keep || !locksKept) && appendsPlainly() && AppendToCache(recordCount + 1, buffer)) {
            keepAppendLocks = keep;
            countAppended();
            return recordCount;
        }
        return 0;
    }
    // While set, a shared append keeps the header's lock for the next one, and records are
    // reserved ahead while no other program has the file open: a run of appends then costs
    // about a write a record. Clearing it lets the locks go, as does any lock, unlock,
    // exclusive change or close of the file. Other appenders wait for the header's lock
    // meanwhile: keep it for a run only.
    void SetKeepAppendLocks(bool keep) {
        keepAppendLocks = keep;
        if (!keep && locksKept) ReleaseKeptLocks();
    }
    void LockRecordForEdit(int recNo, char* buffer);
    void PostRecord(int recNo, char* buffer);
    void UnlockRecord(int recNo);
    void RecordDeleted(int recNo, const char* buffer);

    int GetCodePage() const;
    int GetLanguageId() const { return uint8_t(Header()[29]); }
    QString GetLanguageDriverName() const;
    uint32_t HeaderRecordCount() const { return GetU32LE(Header() + 4); }

    // Indexes (see the index files).
    TIndexFile* OpenIndex(const QString& indexName, const QString& expression,
                          TIndexOptions options, bool create);
    void RegenerateIndex(TIndexFile* index, const QString& tagName = QString());
    TIndexFile* GetIndexByName(const QString& name) const;
    TIndexFile* MdxFile() const { return mdxFile; }
    const std::vector<std::unique_ptr<TIndexFile>>& IndexFiles() const { return indexFiles; }
    // Tag names of every open index (the single-key file's own name), with their files.
    QStringList IndexNames() const;

    // Mutable access may change what a new record starts with: the prepared blank is rebuilt.
    TDbfFieldDefs* FieldDefs() {
        blankRecord.clear();
        return &fieldDefs;
    }
    const TDbfFieldDefs* FieldDefs() const { return &fieldDefs; }
    TDbtFile* MemoFile() const { return memoFile.get(); }
    TXBaseVersion DbfVersion() const { return dbfVersion; }
    void SetDbfVersion(TXBaseVersion v) { dbfVersion = v; }
    bool NeedsCreation() const { return needsCreation; }
    const char* PrevBuffer() const { return prevBuffer.constData(); }

    TDateTimeHandling DateTimeHandling = dtBDETimeStamp;
    bool UseFloatFields = true;
    bool CopyDateTimeAsString = false;
    // Asked when the production index is missing; DeleteLink starts true.
    std::function<void(bool& deleteLink)> OnIndexMissing;
    // Decides the locale of an index whose locale cannot be used (see the index files).
    std::function<void(int& error, uint32_t& solution)> OnLocaleError;
    // Told of an index file that cannot be used (a damaged header): the table opens without
    // it and the file is left as it is.
    std::function<void(const QString& indexFile, const QString& reason)> OnIndexDropped;

protected:
    void ReleaseKeptLocks() override;

private:
    // Appends to a shared table that has no index and no autoincrement field in five system
    // calls: the header's lock (waiting), the lock of the first record after the header's
    // count that no other program has reserved by its lock, a look at its last byte (it
    // must hold no record), one write of the record with the end marker behind it, and one
    // unlock of both. The header's count and date are read and written through its page
    // mapped into memory. With the locks kept, the header's lock stays, and while no other
    // program has the file open, records past the file's end are reserved by ranges that
    // double up to 256: most appends of a run take the write alone. Returns the record's
    // number, or 0 when the long way is to be taken (the header cannot be mapped).
    int appendShared(char* buffer);
    // The next record for appendShared, locked.
    int reserveRecord();
    // Whether record n holds a whole record (another program may have written one past the
    // count before counting it, and nobody locks it once written); one past the file's end,
    // an old end marker, a hole left by an appender that gave its record back or a record
    // cut short by a failed write holds none.
    bool holdsRecord(int n);
    // Locks the first record from n on that no other program has reserved by its lock and,
    // when look, that holds no record.
    int lockFreeRecord(int n, bool look);
    // Records of a range given back unwritten at the end of a run while another program has
    // the file open: each still free becomes a deleted blank record, so that no hole is left
    // below a record that program reserved past them while they were locked.
    void fillGivenBack(int first, int last);
    // Unlocks the header and records first to last (none when last < first).
    void unlockHeaderAnd(int first, int last);
    // Writes the record with the end marker behind it and counts it in the mapped header.
    void writeCounted(int n, const char* buffer);
    void readHeaderValues();
    // The whole records a file of the given size holds after the header.
    uint32_t wholeRecords(int64_t size) const;
    // In a shared file, under the header's lock: the header's count set to the whole records
    // when a program killed while appending left it wrong (a record written but not counted,
    // or counted but not written, or cut short).
    void repairCount();
    // Opens an existing index file; one that cannot be used is told of and gives false.
    bool openOrDrop(TIndexFile& index);
    void stampLockField(char* buffer) const;
    int insertRecord(char* buffer);
    // An unshared file without indexes, counters or a lock field: its appends need no lock
    // and no key, and go onto the end of the write cache while they fit there.
    [[gnu::always_inline]] bool appendsPlainly() const {
        return !shared && !needRecalc && mode != pfReadOnly && !hasAutoInc && lockFieldOffset < 0 &&
               indexFiles.empty();
    }
    // An unshared file's record appended: counted in the header, which is written with the end
    // marker at flush or close (see WriteHeader).
    [[gnu::always_inline]] void countAppended() {
        char* count = Header() + 4;
        PutU32LE(count, GetU32LE(count) + 1);
        headerModified = true;
        eofPending = true;
    }
    // InitRecord with the blank prepared first.
    void prepareBlank(char* buffer) const;
    void writeEofMarker();
    void checkFieldIndex(int i) const;

    TDbfFieldDefs fieldDefs;
    // What InitRecord writes, prepared on first use for the current field definitions.
    mutable QByteArray blankRecord;
    std::unique_ptr<TDbtFile> memoFile;
    std::vector<std::unique_ptr<TIndexFile>> indexFiles;
    TIndexFile* mdxFile = nullptr;
    QByteArray prevBuffer;
    QByteArray appendBuffer;      // a record and the end marker, written at once
    bool keepAppendLocks = false; // see SetKeepAppendLocks
    // A run of appends holding the header's lock: the records it holds locked (first to
    // last; a range's are reserved ahead), the next to write, the size of the next range (1:
    // none), whether each record taken is looked at or only the first, and whether that one
    // has been, and the date the header is stamped with.
    struct TAppendRun {
        int first = 1; // none held while last < first
        int last = 0;
        int next = 1;
        int size = 1;
        bool lookEach = true;
        bool looked = false;
        char date[3] = {};
    } run;
    int recordsLocked = 0; // records locked for edit by this file
    TXBaseVersion dbfVersion = xBaseIV;
    bool isOpen = false;
    bool needsCreation = false;
    bool eofPending = false;
    bool countRepairPending = false; // see repairCount: the count found wrong at open
    int lockFieldOffset = -1;
    int lockFieldSize = 0;
    int lockUserLen = 0;
    bool hasAutoInc = false;
};
