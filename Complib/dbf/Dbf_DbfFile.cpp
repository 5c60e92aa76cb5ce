/*
 * Reads, creates and writes one dBase table file: its header and field descriptors, the fields of
 * a record in their stored formats, and appends and edits under region locks. Open checks the
 * header, repairs a record count that disagrees with the file's length, and opens the memo file
 * and the production index the header names. FinishCreate builds a new header from field
 * definitions instead. GetFieldData and SetFieldData convert between a field's bytes and program
 * values, with null meaning all blanks or all zeros. insertRecord takes one of three append paths:
 * a direct one for an unshared file, a run of reserved records for a shared one, or one under the
 * header's lock that also keeps auto-increment counters and index keys. Edits lock and read the
 * record in LockRecordForEdit, keep its old image in prevBuffer, and hand old and new to every
 * index in PostRecord.
 */
#include "Dbf_DbfFile.h"
#include "Dbf_IdxFile.h"
#include "Dbf_Lang.h"
#include "Dbf_Str.h"

#include "Dates.h"
#include "ScopeGuard.h"

#include <algorithm>
#include <cmath>

namespace {
const char* kLockFieldName = "_DBASELOCK";

// Gives back the name unchanged when no variant exists, so the caller's own open or existence
// check reports the missing file; for example "T.DBT" missing but "T.dbt" present returns the
// latter.
QString existingVariant(const QString& name) {
    // Linux names are case-sensitive: try the extension as given, then upper and lower case.
    if (FileExists(name)) return name;
    QString ext = ExtractFileExt(name);
    for (const QString& e : {ext.toUpper(), ext.toLower()}) {
        QString other = ChangeFileExt(name, e);
        if (FileExists(other)) return other;
    }
    return name;
}

// Thrown for any damage found in the header or the field descriptors; Open's scope guard then
// closes the file again.
[[noreturn]] void invalidFile() {
    throw EDbfError(STRING_INVALID_DBF_FILE);
}

// Field bytes without trailing blanks (and, unless keepLeading, without leading blanks).
const char* textSpan(const char* p, int size, bool keepLeading, int& length) {
    // Both blanks and NUL bytes count as trailing padding. For "  AB \0" with size 6 and
    // keepLeading false, end falls from 6 to 4 and start rises to 2, giving "AB" with length 2.
    int end = size;
    while (end > 0 && (p[end - 1] == ' ' || p[end - 1] == '\0'))
        --end;
    int start = 0;
    if (!keepLeading)
        while (start < end && p[start] == ' ')
            ++start;
    length = end - start;
    return p + start;
}

QByteArray fieldText(const char* p, int size, bool keepLeading) {
    int length = 0;
    const char* text = textSpan(p, size, keepLeading, length);
    return QByteArray(text, length);
}

// A part that is missing or not a number reads as 1, so a date text holding only its four year
// digits decodes as the first of January of that year.
int digitsOr1(const QByteArray& t, int from, int count) {
    bool ok = false;
    int v = t.mid(from, count).toInt(&ok);
    return ok ? v : 1;
}

// The number of milliseconds that '@' fields store when DateTimeHandling is dtBDETimeStamp;
// msecsToDateTime reverses it.
double timeStampMSecs(TDateTime dt) {
    return TimeStampToMSecs(DateTimeToTimeStamp(dt));
}

// A stored time stamp as a date-time; a damaged one (not a number, or outside 01.01.0001 ..
// 31.12.9999) reads as 0, as a damaged date does.
TDateTime msecsToDateTime(double ms) {
    constexpr double LastDay = 3652059.0; // 31.12.9999
    // Written as a negated test so that NaN, which fails every comparison, also falls into the
    // damaged case; anything below one whole day is rejected too.
    if (!(ms >= MSecsPerDay && ms < (LastDay + 1) * MSecsPerDay)) return 0.0;
    TTimeStamp ts = MSecsToTimeStamp(std::round(ms));
    TDateTime d = double(ts.Date - DateDelta);
    double t = ts.Time / 86400000.0;
    // A negative day number has its time of day subtracted rather than added, the same way
    // GetFieldData combines a text date with its time.
    return d >= 0 ? d + t : d - t;
}

// Copies at most size bytes and fills the rest with pad. Right-aligned keeps the last bytes of an
// overlong text and left-aligned the first: with size 5, "1234567" becomes "34567" right-aligned
// and "12345" left-aligned.
void putText(char* dst, int size, const char* text, int length, bool rightAlign, char pad) {
    int n = std::min<int>(size, length);
    if (rightAlign) {
        memset(dst, pad, size - n);
        memcpy(dst + size - n, text + length - n, n);
    } else {
        memcpy(dst, text, n);
        memset(dst + n, pad, size - n);
    }
}

void putText(char* dst, int size, const QByteArray& text, bool rightAlign, char pad) {
    putText(dst, size, text.constData(), int(text.size()), rightAlign, pad);
}
} // namespace

TDbfFile::TDbfFile(const QString& name) : TPagedFile(name) {}

// Close can throw while flushing; a destructor must not let that escape.
TDbfFile::~TDbfFile() {
    try {
        Close();
    } catch (...) {
    }
}

void TDbfFile::Open() {
    if (isOpen) return;
    OpenFile();
    isOpen = true;
    needsCreation = false;
    countRepairPending = false;
    // Every throw below, including invalidFile, closes the file again; each successful way out
    // dismisses the guard.
    TScopeGuard closeOnError([this] { Close(); });
    // A file just created has no header yet: FinishCreate writes it, so nothing is read here.
    if (FileCreated()) { // FinishCreate follows
        closeOnError.Dismiss();
        return;
    }
    int64_t size = FileSize();
    // A zero-length file opens with no header or record layout; needsCreation tells the caller to
    // build the table.
    if (size == 0) {
        // an empty file is a table still to be created
        SetHeaderSize(0);
        SetRecordSize(0);
        needsCreation = true;
        closeOnError.Dismiss();
        return;
    }
    readHeaderValues();
    ReadFieldDefs();

    // record-count repair: the whole records decide (one cut short at the end is none)
    const uint32_t whole = wholeRecords(size);
    if (whole != HeaderRecordCount()) {
        PutU32LE(Header() + 4, whole);
        if (!shared) {
            // In exclusive mode WriteHeader only marks the header, which is written at flush or
            // close.
            if (!IsReadOnly()) WriteHeader();
        } else if (!IsReadOnly()) {
            // shared: under the header's lock; while another holds it, at the first append
            countRepairPending = true;
            if (LockRegion(0, false)) {
                TScopeGuard unlock([this] { UnlockRegion(0); });
                repairCount();
            }
        }
    }

    bool hasBlob = false;
    for (int i = 0; i < fieldDefs.Count(); ++i)
        hasBlob = hasBlob || fieldDefs[i]->IsBlob();
    if (hasBlob) {
        // A memo field in a FoxPro table makes the whole file invalid, since only dBase memo files
        // are read.
        if (dbfVersion == xFoxPro || dbfVersion == xVisualFoxPro)
            invalidFile(); // FoxPro memo files are not read
        memoFile = std::make_unique<TDbtFile>(existingVariant(ChangeFileExt(fileName, ".dbt")),
                                              dbfVersion);
        memoFile->SetMode(mode);
        memoFile->Open();
        // The memo flag in the in-memory header byte 0 follows whether any blob field exists: high
        // bit set with one, cleared without.
        Header()[0] = char(uint8_t(Header()[0]) | 0x80);
    } else {
        Header()[0] = char(uint8_t(Header()[0]) & 0x7F);
    }

    // Header byte 28 marks a production index next to the table; FoxPro tables never use it here.
    if (Header()[28] != 0 && dbfVersion != xFoxPro && dbfVersion != xVisualFoxPro) {
        QString mdxName = existingVariant(ChangeFileExt(fileName, ".mdx"));
        if (FileExists(mdxName)) {
            auto idx = std::make_unique<TIndexFile>(this, mdxName);
            // Create modes are turned into the matching open modes so that opening the table never
            // makes a fresh, empty index file.
            idx->SetMode(mode == pfExclusiveCreate   ? pfExclusiveOpen
                         : mode == pfReadWriteCreate ? pfReadWriteOpen
                                                     : mode);
            // an index dropped for its locale or its damage is not used
            if (openOrDrop(*idx) && idx->IsUsable()) {
                mdxFile = idx.get();
                indexFiles.push_back(std::move(idx));
            }
        } else {
            // When the named index file is missing, OnIndexMissing decides: true clears the
            // header's link, false keeps it and sets needsCreation.
            bool deleteLink = true;
            if (OnIndexMissing) OnIndexMissing(deleteLink);
            if (deleteLink)
                Header()[28] = 0;
            else
                needsCreation = true;
        }
    }
    // Caching is on only for an unshared file, where no other program writes between reads.
    SetBuffering(!shared);
    closeOnError.Dismiss();
}

void TDbfFile::readHeaderValues() {
    int64_t size = FileSize();
    if (size < 32) invalidFile();
    // The fixed 32-byte part is enough to learn the version and the sizes; the real header size is
    // set once they are checked.
    SetHeaderSize(32);
    uint8_t version = uint8_t(Header()[0]);
    if (version == 0x30 || version == 0x31 || version == 0x32)
        dbfVersion = xVisualFoxPro;
    else if (version == 0xF5 || version == 0xFB)
        dbfVersion = xFoxPro;
    else if (version == 0x8B)
        dbfVersion = xBaseIV;
    else if (version == 0x8C)
        dbfVersion = xBaseVII;
    else if ((version & 7) == 3)
        dbfVersion = Header()[29] == 0 ? xBaseIII : xBaseIV;
    else if ((version & 7) == 4)
        dbfVersion = xBaseVII;
    else
        invalidFile();
    // Header size is the little-endian word at byte 8, record size the one at byte 10.
    int hs = GetU16LE(Header() + 8);
    int rs = GetU16LE(Header() + 10);
    int base = dbfVersion == xBaseVII ? 68 : 32;
    // The header must hold at least the fixed part plus the 0x0D terminator and must fit in the
    // file.
    if (hs == 0 || rs == 0 || hs < base + 1 || hs > size) invalidFile();
    SetHeaderSize(hs);
    SetRecordSize(rs);
    fieldDefs.DbfVersion = dbfVersion;
    fieldDefs.UseFloatFields = UseFloatFields;
}

void TDbfFile::ReadFieldDefs() {
    blankRecord.clear();
    fieldDefs.Clear();
    fieldDefs.DbfVersion = dbfVersion;
    fieldDefs.UseFloatFields = UseFloatFields;
    lockFieldOffset = -1;
    hasAutoInc = false;
    bool vii = dbfVersion == xBaseVII;
    int ds = vii ? 48 : 32;
    int base = vii ? 68 : 32;
    int hs = HeaderSize();
    const char* h = Header();
    // An upper bound on descriptors; the 0x0D terminator normally ends the loop sooner.
    int count = (hs - base) / ds;
    // Byte 0 of every record is its deletion flag, so the first field starts at offset 1.
    int offset = 1;
    int pos = base;
    for (int i = 0; i < count; ++i, pos += ds) {
        if (h[pos] == 0x0D) break;
        if (pos + ds > hs) invalidFile();
        const char* d = h + pos;
        int nameLen = vii ? 32 : 11;
        int n = 0;
        while (n < nameLen && d[n])
            ++n;
        // Names are stored padded with NULs or blanks and are compared in upper case throughout.
        QString name = QString::fromLatin1(d, n).trimmed().toUpper();
        char type = vii ? d[32] : d[11];
        int size = uint8_t(vii ? d[33] : d[16]);
        int prec = uint8_t(vii ? d[34] : d[17]);
        TDbfFieldDef* f = fieldDefs.Add();
        f->SetFieldName(name);
        f->SetFromFile(type, size, prec);
        f->Offset = offset;
        if (vii) {
            // In dBase VII the next auto-increment value sits in the descriptor at byte 40; its
            // header position is kept so insertRecord can update it there.
            f->AutoIncNext = GetU32LE(d + 40);
            f->AutoIncPos = pos + 40;
        }
        if (name.isEmpty() || f->GetFieldType() == ftUnknown || size == 0) invalidFile();
        // binary fields are read whole: a slot narrower than their width is damage
        const char native = f->GetNativeFieldType();
        // Integer and auto-increment fields must be exactly 4 bytes, time stamp and double fields
        // 8, since they are read as whole binary words.
        if (((native == 'I' || native == '+') && size != 4) ||
            ((native == '@' || native == 'O') && size != 8))
            invalidFile();
        if ((dbfVersion == xFoxPro || dbfVersion == xVisualFoxPro) &&
            !QByteArray("CNFLDM").contains(type))
            invalidFile(); // FoxPro binary field layouts are not read
        if (f->GetNativeFieldType() == '+') hasAutoInc = true;
        // The lock field keeps a counter and stamp in its first 8 bytes and the computer name
        // after them. With size 24 and a 10-character name lockUserLen is 10; with size 6 it would
        // be -2 and becomes 0.
        if (name == QLatin1String(kLockFieldName)) {
            f->IsLockField = true;
            lockFieldOffset = offset;
            lockFieldSize = size;
            lockUserLen = std::min<int>(size - 8, DbfGlobals()->ComputerName().size());
            if (lockUserLen < 0) lockUserLen = 0;
        }
        f->AllocBuffers();
        offset += size;
        // A terminator right after this descriptor leaves pos on it, which the property block
        // below needs to find its start.
        if (pos + ds < hs && h[pos + ds] == 0x0D) {
            pos += ds;
            break;
        }
    }
    // The field sizes plus the deletion flag must add up to the header's record size: fields of 10
    // and 8 bytes give 19.
    if (offset != RecordSize()) invalidFile();

    // dBase VII field properties: required, minimum, maximum and default values
    if (vii && pos < hs && h[pos] == 0x0D && hs - (pos + 1) >= 16) {
        int block = pos + 1;
        int entries = GetU16LE(h + block);
        int first = GetU16LE(h + block + 2);
        for (int e = 0; e < entries; ++e) {
            int ep = block + first + e * 15;
            if (ep + 15 > hs) break;
            int fieldNo = GetU16LE(h + ep + 2);
            int kind = uint8_t(h[ep + 4]);
            int valuePos = block + GetU16LE(h + ep + 11);
            int valueLen = GetU16LE(h + ep + 13);
            // Entries naming a field that does not exist are ignored rather than treated as
            // damage.
            if (fieldNo < 1 || fieldNo > fieldDefs.Count()) continue;
            TDbfFieldDef* f = fieldDefs[fieldNo - 1];
            // Kind 1 marks a required field and carries no value; kinds 2, 3 and 4 are minimum,
            // maximum and default, and any other kind is skipped.
            if (kind == 1) {
                f->SetRequired(true);
                continue;
            }
            if (kind < 2 || kind > 4 || valuePos + valueLen > hs) continue;
            // A stored value longer than the field is cut to the field's size.
            int n = std::min(valueLen, f->GetSize());
            char* dst = kind == 2 ? f->MinBuf() : kind == 3 ? f->MaxBuf() : f->DefaultBuf();
            memcpy(dst, h + valuePos, n);
            (kind == 2 ? f->HasMin : kind == 3 ? f->HasMax : f->HasDefault) = true;
        }
    }
}

void TDbfFile::Close() {
    if (!isOpen) return;
    isOpen = false;
    // Index files close first, newest first, then the memo file, then the table itself.
    while (!indexFiles.empty())
        indexFiles.pop_back();
    mdxFile = nullptr;
    if (memoFile) {
        memoFile->Close();
        memoFile.reset();
    }
    CloseFile();
    prevBuffer.clear();
}

void TDbfFile::SetRecordSize(int n) {
    TPagedFile::SetRecordSize(n);
    // prevBuffer always matches the record size, starting as blanks, so PostRecord has an old
    // image to compare even before any edit.
    prevBuffer = QByteArray(std::max(n, 0), ' ');
}

void TDbfFile::FinishCreate(const TDbfFieldDefs& fields, const QString& memoExt,
                            int memoBlockSize) {
    // Creation starts from an empty file whatever it held before.
    TruncateFile(0);
    bool vii = dbfVersion == xBaseVII;
    int ds = vii ? 48 : 32;
    int base = vii ? 68 : 32;
    int count = fields.Count();
    // One descriptor per field after the fixed part, plus the terminator: three dBase III fields
    // give 32 * 3 + 32 + 1 = 129 bytes.
    int hs = ds * count + base + 1;
    if (hs > 65535) invalidFile();
    QByteArray image(hs, '\0');
    TDbfGlobals* g = DbfGlobals();
    if (vii) {
        // dBase VII keeps a language driver name at byte 32, at most 31 characters, instead of a
        // language id.
        image[0] = 0x04;
        QByteArray name = ConstructLangName(g->AnsiCodePage, g->DefaultLocale, g->UseFoxProNames)
                              .toLatin1()
                              .left(31);
        memcpy(image.data() + 32, name.constData(), name.size());
    } else {
        image[0] = 0x03;
        // dBase III tables carry no language id; later levels get the one for the global code page
        // in byte 29.
        image[29] = dbfVersion == xBaseIII
                        ? 0
                        : char(GetLangId_From_Codepage(g->AnsiCodePage, g->DefaultLocale, false));
    }
    blankRecord.clear();
    fieldDefs.Clear();
    fieldDefs.DbfVersion = dbfVersion;
    fieldDefs.UseFloatFields = UseFloatFields;
    hasAutoInc = false;
    lockFieldOffset = -1;
    bool hasMemo = false;
    int offset = 1;
    for (int i = 0; i < count; ++i) {
        TDbfFieldDef* f = fieldDefs.Add();
        f->Assign(*fields[i]);
        // With CopyDateTimeAsString a date-time field is created as a 22-character text field.
        if (CopyDateTimeAsString && f->GetFieldType() == ftDateTime) {
            f->SetFieldType(ftString);
            f->SetSize(22);
        }
        f->SetFieldName(f->GetFieldName().toUpper());
        f->Offset = offset;
        f->AutoIncNext = 0;
        char type = f->GetNativeFieldType();
        if (f->IsBlob()) hasMemo = true;
        // Levels other than dBase VII accept only the types C, D, F, L, M and N.
        if (type == 0 || (!vii && !QByteArray("CDFLMN").contains(type)))
            DbfError(STRING_INVALID_FIELD_TYPE,
                     {QString(QChar::fromLatin1(type ? type : '?')), f->GetFieldName()});
        char* d = image.data() + base + i * ds;
        // Names are stored upper case and cut to 10 characters, or 31 for dBase VII.
        QByteArray name = f->GetFieldName().toLatin1().left(vii ? 31 : 10);
        memcpy(d, name.constData(), name.size());
        if (vii) {
            d[32] = type;
            d[33] = char(f->GetSize());
            d[34] = char(f->GetPrecision());
            f->AutoIncPos = base + i * ds + 40;
            if (type == '+') {
                // A new auto-increment field starts at 1, both in memory and in its descriptor.
                f->AutoIncNext = 1;
                PutU32LE(d + 40, 1);
            }
        } else {
            d[11] = type;
            d[16] = char(f->GetSize());
            d[17] = char(f->GetPrecision());
        }
        if (type == '+') hasAutoInc = true;
        if (f->GetFieldName() == QLatin1String(kLockFieldName)) {
            f->IsLockField = true;
            lockFieldOffset = offset;
            lockFieldSize = f->GetSize();
            lockUserLen =
                std::max(0, std::min<int>(lockFieldSize - 8, DbfGlobals()->ComputerName().size()));
        }
        f->AllocBuffers();
        offset += f->GetSize();
        // Record size is stored as a 16-bit word, so the fields together may not pass 65535 bytes.
        if (offset > 65535) invalidFile();
    }
    image[hs - 1] = 0x0D;
    // The memo flag raises the version byte: 0x03 | 0x80 = 0x83 for dBase III, 0x03 | 0x88 = 0x8B
    // for dBase IV and 0x04 | 0x88 = 0x8C for dBase VII, which readHeaderValues maps back to the
    // same levels.
    if (hasMemo) image[0] = char(uint8_t(image[0]) | (dbfVersion == xBaseIII ? 0x80 : 0x88));
    PutU16LE(image.data() + 8, uint16_t(hs));
    PutU16LE(image.data() + 10, uint16_t(offset));
    SetHeaderSize(hs);
    // The in-memory header is sized first, then filled from the image, then the record layout
    // follows from it.
    memcpy(Header(), image.constData(), hs);
    SetRecordSize(offset);
    WriteHeader();
    // A table with memo fields gets its memo file under the given extension and block size.
    if (hasMemo && !memoFile) {
        memoFile =
            std::make_unique<TDbtFile>(ChangeFileExt(fileName, memoExt), dbfVersion, memoBlockSize);
        memoFile->SetMode(mode);
        memoFile->Open();
    }
}

void TDbfFile::WriteHeader() {
    if (HeaderSize() == 0 || IsReadOnly()) return;
    // Shared: the header is written at once with the last update (year minus 1900, month, day in
    // bytes 1 to 3), followed by the end marker.
    if (shared) {
        int y, m, d;
        DecodeDate(Date(), y, m, d);
        Header()[1] = char((y - 1900) & 0xFF);
        Header()[2] = char(m);
        Header()[3] = char(d);
        TPagedFile::WriteHeader();
        writeEofMarker();
    } else {
        // exclusive: the header and the end marker are written at flush or close
        headerModified = true;
        eofPending = true;
    }
}

void TDbfFile::writeEofMarker() {
    eofPending = false;
    if (RecordSize() == 0 || IsReadOnly()) return;
    // only at or past the physical end, so that a concurrent appender's record is never hit
    int64_t pos = CalcPageOffset(int(HeaderRecordCount()) + 1);
    if (pos >= FileSize()) {
        char eof = 0x1A;
        WriteBlock(&eof, 1, pos);
    }
}

void TDbfFile::Flush() {
    if (!IsFileOpen()) return;
    FlushCache();
    // A header marked by WriteHeader in exclusive mode gets its update date and is written now.
    if (headerModified && !IsReadOnly()) {
        int y, m, d;
        DecodeDate(Date(), y, m, d);
        Header()[1] = char((y - 1900) & 0xFF);
        Header()[2] = char(m);
        Header()[3] = char(d);
        WriteHeaderNow();
    }
    if (eofPending) writeEofMarker();
    for (auto& idx : indexFiles)
        idx->Flush();
}

void TDbfFile::CloseFile() {
    // The file closes and the lock count resets whether the flush succeeds or throws.
    TScopeGuard close([this] {
        TPagedFile::CloseFile(); // drops every lock left
        recordsLocked = 0;
    });
    // Locks kept from a shared append run are let go first, giving back any records reserved but
    // unwritten.
    ReleaseKeptLocks();
    if (IsFileOpen() && !IsReadOnly()) Flush();
    close.End();
}

void TDbfFile::TryExclusive() {
    TPagedFile::TryExclusive();
    // Index and memo files follow only when the table itself became unshared.
    if (!shared) {
        for (auto& idx : indexFiles)
            idx->TryExclusive();
        if (memoFile) memoFile->TryExclusive();
    }
}

void TDbfFile::EndExclusive() {
    // The companions give up exclusive access before the table does, the reverse of TryExclusive.
    for (auto& idx : indexFiles)
        idx->EndExclusive();
    if (memoFile) memoFile->EndExclusive();
    TPagedFile::EndExclusive();
}

TDbfFieldDef* TDbfFile::GetFieldInfo(const QString& name) const {
    int i = fieldDefs.IndexOf(name);
    // Null for an unknown name.
    return i < 0 ? nullptr : fieldDefs[i];
}

void TDbfFile::checkFieldIndex(int i) const {
    if (i < 0 || i >= fieldDefs.Count()) throw EDbfError(STRING_INVALID_DBF_FILE);
}

// Null for the binary field types, which have no text; otherwise a pointer into rec with trailing
// blanks dropped and leading ones kept.
const char* TDbfFile::FieldText(int fieldIndex, const char* rec, int& length) const {
    checkFieldIndex(fieldIndex);
    const TDbfFieldDef* f = fieldDefs[fieldIndex];
    switch (f->GetNativeFieldType()) {
    case '+':
    case 'I':
    case '@':
    case 'O':
        return nullptr;
    default:
        return textSpan(rec + f->Offset, f->GetSize(), true, length);
    }
}

// Returns false for a null field and true otherwise; with dest null it only tells whether the
// field is null.
bool TDbfFile::GetFieldData(int fieldIndex, TFieldType type, void* dest, const char* rec) const {
    checkFieldIndex(fieldIndex);
    TDbfFieldDef* f = fieldDefs[fieldIndex];
    const char* p = rec + f->Offset;
    int size = f->GetSize();
    switch (f->GetNativeFieldType()) {
    case '+':
    case 'I': {
        // Integers are stored big-endian with the sign bit flipped: 5 is 0x80000005 and -1 is
        // 0x7FFFFFFF. Raw 0 means null, which no stored value produces, since SetFieldData refuses
        // INT32_MIN.
        uint32_t raw = GetU32BE(p);
        if (raw == 0) return false;
        int32_t v = int32_t(raw - 0x80000000u);
        if (dest) {
            if (type == ftLargeint)
                *static_cast<int64_t*>(dest) = v;
            else if (type == ftFloat || type == ftCurrency)
                *static_cast<double*>(dest) = v;
            else
                *static_cast<int32_t*>(dest) = v;
        }
        return true;
    }
    case '@': {
        if (IsAllZero(p, 8)) return false;
        // A big-endian double; with dtBDETimeStamp it holds milliseconds and is turned into a
        // date-time.
        uint64_t bits = GetU64BE(p);
        double v;
        memcpy(&v, &bits, 8);
        if (dest)
            *static_cast<double*>(dest) =
                DateTimeHandling == dtBDETimeStamp ? msecsToDateTime(v) : v;
        return true;
    }
    case 'O': {
        if (IsAllZero(p, 8)) return false;
        uint64_t bits = GetU64BE(p);
        // Stored with the sign bit set for positive values and every bit inverted for negative
        // ones; this undoes it. 1.0 (0x3FF0...) is stored as 0xBFF0... and read back by clearing
        // that bit.
        if (bits & 0x8000000000000000ULL)
            bits &= ~0x8000000000000000ULL;
        else
            bits = ~bits;
        double v;
        memcpy(&v, &bits, 8);
        if (dest) *static_cast<double*>(dest) = v;
        return true;
    }
    default:
        break;
    }
    // Text types keep their leading blanks; for every other type the value is trimmed at both ends
    // before parsing.
    bool isString = type == ftString || type == ftFixedChar || type == ftWideString ||
                    type == ftMemo || type == ftBlob || type == ftDBaseOle || type == ftFmtMemo;
    QByteArray text = fieldText(p, size, isString);
    // A field of only blanks or NULs is null.
    if (text.isEmpty()) return false;
    if (!dest) return true;
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc: {
        bool ok = false;
        // Text that is not a number reads as 0; Smallint keeps only the low 16 bits.
        int64_t v = text.toLongLong(&ok);
        if (!ok) v = 0;
        if (type == ftSmallint)
            *static_cast<int16_t*>(dest) = int16_t(v);
        else
            *static_cast<int32_t*>(dest) = int32_t(v);
        return true;
    }
    case ftLargeint: {
        bool ok = false;
        int64_t v = text.toLongLong(&ok);
        *static_cast<int64_t*>(dest) = ok ? v : 0;
        return true;
    }
    case ftBoolean:
        *static_cast<bool*>(dest) = text[0] == 'T' || text[0] == 't';
        return true;
    case ftFloat:
    case ftCurrency:
    case ftBCD: {
        bool ok = false;
        double v = text.toDouble(&ok);
        *static_cast<double*>(dest) = ok ? v : 0.0;
        return true;
    }
    case ftDate:
    case ftDateTime:
    case ftTime: {
        TDateTime d = 0.0;
        // Dates are YYYYMMDD; an impossible date reads as 0.
        if (!TryEncodeDate(digitsOr1(text, 0, 4), digitsOr1(text, 4, 2), digitsOr1(text, 6, 2), d))
            d = 0.0;
        else if (type != ftDate && text.size() > 8) {
            TDateTime t = 0.0;
            auto part = [&](int from) {
                bool ok = false;
                int v = text.mid(from, 2).toInt(&ok);
                return ok ? v : (from < text.size() ? -1 : 0);
            };
            if (TryEncodeTime(part(8), part(10), part(12), 0, t))
                d = d >= 0 ? d + t : d - t;
            else
                d = 0.0;
        }
        *static_cast<double*>(dest) = d;
        return true;
    }
    default:
        *static_cast<QByteArray*>(dest) = text;
        return true;
    }
}

void TDbfFile::SetFieldData(int fieldIndex, TFieldType type, const void* source, char* rec) const {
    checkFieldIndex(fieldIndex);
    TDbfFieldDef* f = fieldDefs[fieldIndex];
    char* p = rec + f->Offset;
    int size = f->GetSize();
    char native = f->GetNativeFieldType();
    switch (native) {
    case '+':
    case 'I': {
        // A null source writes the null form: zeros for binary fields, blanks for text ones.
        if (!source) {
            memset(p, 0, 4);
            return;
        }
        // A double is cut toward zero before the range check.
        int64_t v = type == ftLargeint ? *static_cast<const int64_t*>(source)
                    : (type == ftFloat || type == ftCurrency)
                        ? int64_t(*static_cast<const double*>(source))
                        : *static_cast<const int32_t*>(source);
        // INT32_MIN is refused as well, because its encoding would be raw 0, which reads as null.
        if (v <= INT32_MIN || v > INT32_MAX)
            DbfError(STRING_INTEGER_OUT_OF_RANGE, {f->GetFieldName()});
        PutU32BE(p, uint32_t(int32_t(v)) + 0x80000000u);
        return;
    }
    case '@': {
        if (!source) {
            memset(p, 0, 8);
            return;
        }
        double v = *static_cast<const double*>(source);
        if (DateTimeHandling == dtBDETimeStamp) v = timeStampMSecs(v);
        uint64_t bits;
        memcpy(&bits, &v, 8);
        PutU64BE(p, bits);
        return;
    }
    case 'O': {
        if (!source) {
            memset(p, 0, 8);
            return;
        }
        double v = *static_cast<const double*>(source);
        uint64_t bits;
        memcpy(&bits, &v, 8);
        if (v >= 0)
            bits |= 0x8000000000000000ULL;
        else
            bits = ~bits;
        PutU64BE(p, bits);
        return;
    }
    default:
        break;
    }
    if (!source) {
        memset(p, ' ', size);
        return;
    }
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: {
        int64_t v = type == ftSmallint   ? *static_cast<const int16_t*>(source)
                    : type == ftLargeint ? *static_cast<const int64_t*>(source)
                                         : *static_cast<const int32_t*>(source);
        // The magnitude is formed without negating v itself, so even INT64_MIN does not overflow.
        uint64_t magnitude = v < 0 ? uint64_t(-(v + 1)) + 1 : uint64_t(v);
        QByteArray digits = QByteArray::number(qulonglong(magnitude));
        // A minus sign takes one column. With size 5, -42 gets width 4, is padded to "0042" and
        // written as "-0042".
        int width = v < 0 ? size - 1 : size;
        if (digits.size() > width) DbfError(STRING_FIELD_VALUE_TOO_LONG, {f->GetFieldName(), size});
        QByteArray text = QByteArray(width - digits.size(), '0') + digits;
        if (v < 0) text.prepend('-');
        putText(p, size, text, true, ' ');
        return;
    }
    case ftBoolean:
        memset(p, ' ', size);
        p[0] = *static_cast<const bool*>(source) ? 'T' : 'F';
        return;
    case ftFloat:
    case ftCurrency:
    case ftBCD: {
        double v = *static_cast<const double*>(source);
        // Written with the field's precision and right-aligned: precision 2 turns 3.14159 into
        // "3.14" with leading blanks.
        QByteArray text = QByteArray::number(v, 'f', f->GetPrecision());
        if (!std::isfinite(v) || text.size() > size)
            DbfError(STRING_FIELD_VALUE_TOO_LONG, {f->GetFieldName(), size});
        putText(p, size, text, true, ' ');
        return;
    }
    case ftDate:
    case ftDateTime:
    case ftTime: {
        TDateTime d = *static_cast<const double*>(source);
        int y, mo, dd, h, mi, s, ms;
        DecodeDateTime(d, y, mo, dd, h, mi, s, ms);
        // Date fields get YYYYMMDD, others add HHMMSS; putText cuts the text to the field, so an
        // 8-byte field keeps the date only.
        QByteArray text = QString::asprintf("%04d%02d%02d", y, mo, dd).toLatin1();
        if (type != ftDate) text += QString::asprintf("%02d%02d%02d", h, mi, s).toLatin1();
        putText(p, size, text, false, ' ');
        return;
    }
    default: {
        // Other types take the bytes as given, left-aligned, cut to the field's size and padded
        // with blanks.
        const QByteArray& bytes = *static_cast<const QByteArray*>(source);
        putText(p, size, bytes, false, ' ');
        return;
    }
    }
}

void TDbfFile::SetFieldText(int fieldIndex, const char* text, int length, char* rec) const {
    checkFieldIndex(fieldIndex);
    TDbfFieldDef* f = fieldDefs[fieldIndex];
    switch (f->GetNativeFieldType()) {
    case '+':
    case 'I':
    case '@':
    case 'O': {
        // binary fields take no text: the general path decides
        QByteArray bytes(text, length);
        SetFieldData(fieldIndex, ftString, &bytes, rec);
        return;
    }
    default:
        // Text longer than the field is cut; shorter text is padded with blanks.
        putText(rec + f->Offset, f->GetSize(), text, length, false, ' ');
    }
}

void TDbfFile::prepareBlank(char* buffer) const {
    const int size = RecordSize();
    // The blank image is built once per record size and reused; a size of zero always rebuilds.
    if (blankRecord.size() != size || size == 0) {
        QByteArray blank(size, ' ');
        char* p = blank.data();
        for (int i = 0; i < fieldDefs.Count(); ++i) {
            TDbfFieldDef* f = fieldDefs[i];
            char t = f->GetNativeFieldType();
            // binary fields start null; the lock field's counter and stamp start at zero
            if (t == '+' || t == '@' || t == 'I' || t == 'O' || f->IsLockField)
                memset(p + f->Offset, 0, f->GetSize());
            // A dBase VII default value replaces the blanks or zeros of its field.
            if (f->HasDefault) memcpy(p + f->Offset, f->DefaultBuf(), f->GetSize());
        }
        blankRecord = blank;
    }
    memcpy(buffer, blankRecord.constData(), size_t(size));
}

void TDbfFile::stampLockField(char* buffer) const {
    // Only a lock field of at least 8 bytes is stamped.
    if (lockFieldOffset < 0 || lockFieldSize < 8) return;
    char* p = buffer + lockFieldOffset;
    // A 16-bit counter at the start, raised on every stamp and wrapping at 65536, then hour,
    // minute, second, year minus 1900, month and day, one byte each.
    PutU16LE(p, uint16_t(GetU16LE(p) + 1));
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(Now(), y, mo, d, h, mi, s, ms);
    p[2] = char(h);
    p[3] = char(mi);
    p[4] = char(s);
    p[5] = char((y - 1900) & 0xFF);
    p[6] = char(mo);
    p[7] = char(d);
    // The rest is blanks with as much of the computer name as lockUserLen allows.
    memset(p + 8, ' ', lockFieldSize - 8);
    QByteArray name = DbfGlobals()->ComputerName().toLatin1().left(lockUserLen);
    memcpy(p + 8, name.constData(), name.size());
}

uint32_t TDbfFile::wholeRecords(int64_t size) const {
    if (RecordSize() <= 0) return 0;
    // A file shorter than its header gives 0; a huge one is capped at INT32_MAX.
    return uint32_t(std::clamp<int64_t>((size - HeaderSize()) / RecordSize(), 0, INT32_MAX));
}

void TDbfFile::repairCount() {
    countRepairPending = false;
    char raw[4];
    // The count is read from the file, not from the in-memory header, since another program may
    // have changed it; a short read leaves everything alone.
    if (ReadBlock(raw, 4, 4) != 4) return;
    const uint32_t counted = GetU32LE(raw);
    const uint32_t whole = wholeRecords(FileSize());
    // A record past the smaller of the two that another program holds locked is one it is
    // appending: it counts the record before writing it, or after. Its count stays its own.
    if (whole == counted || lockedByOther(int(std::min(whole, counted)) + 1)) return;
    PutU32LE(raw, whole);
    WriteBlock(raw, 4, 4);
    // The in-memory header follows the file, and the end marker is written after the last counted
    // record.
    PutU32LE(Header() + 4, whole);
    writeEofMarker();
}

int TDbfFile::appendShared(char* buffer) {
    char* head = MappedHead();
    // Without a mapped header this returns 0, and insertRecord then appends under the header's
    // lock instead.
    if (!head || RecordSize() <= 0 || HeaderSize() < 8) return 0;
    // The first append of a run takes the header's lock and keeps it, along with its records,
    // until ReleaseKeptLocks.
    if (!locksKept) {
        LockRegion(0, true);
        if (countRepairPending) {
            TScopeGuard unlock([this] { UnlockRegion(0); });
            repairCount();
            unlock.Dismiss();
        }
        locksKept = true;
        run = TAppendRun();
        // The run starts after the count read from the mapped header, where other programs'
        // appends are seen.
        run.next = int(GetU32LE(head + 4)) + 1;
        // A run that keeps its locks may reserve ranges, starting with two records; otherwise one
        // at a time.
        run.size = keepAppendLocks ? 2 : 1;
        // While the header's lock is held nobody counts a record, so nobody writes one past
        // the count either, but for a program that counted its record before and writes it
        // now (it holds the record's lock meanwhile): only then does a run look at every
        // record it takes; else at its first.
        run.lookEach = !keepAppendLocks || lockedByOther(run.next);
    }
    TScopeGuard endRun([this] { ReleaseKeptLocks(); }); // a failure lets every lock go
    const int n = reserveRecord();
    stampLockField(buffer);
    writeCounted(n, buffer);
    run.next = n + 1;
    run.looked = true;
    endRun.Dismiss();
    // Without keepAppendLocks every append ends its own run.
    if (!keepAppendLocks) ReleaseKeptLocks();
    return n;
}

int TDbfFile::reserveRecord() {
    // A record reserved by an earlier range is used without any lock call.
    if (run.next <= run.last) return run.next; // reserved by the last range
    // Ranges only while no other program has the file open: one that reserves its record
    // before the header's lock passes locked records by, and records of a range given back
    // unwritten would leave a hole below its own.
    const bool range = run.size > 1 && !OpenedElsewhere();
    // The locked window is closed and reopened when ranges are used, when it is empty (first 1,
    // last 0), or once it spans 256 records.
    if (range || run.last < run.first || run.last - run.first >= 255) {
        // the records written so far are let go now and then, for others to edit
        unlockRecords(run.first, run.last);
        run.first = 1;
        run.last = 0;
        int y, m, d;
        DecodeDate(Date(), y, m, d);
        // The last update date, written into the header bytes 1 to 3 with each record of the run.
        run.date[0] = char((y - 1900) & 0xFF);
        run.date[1] = char(m);
        run.date[2] = char(d);
    }
    if (range) {
        // a range past the file's end is free throughout
        const int n = run.next, last = n + run.size - 1;
        // Every record of the range must lock and lie past the file's end; the range then doubles,
        // 2, 4, 8 up to 256. Otherwise it is unlocked and a single record is taken.
        if (lockRecords(n, last)) {
            if (GetRecordCount() < n) {
                run.first = n;
                run.last = last;
                run.size = std::min(2 * run.size, 256);
                return n;
            }
            unlockRecords(n, last);
        }
    }
    // Looks at each record taken when the run says so, and always at the run's first.
    const int n = lockFreeRecord(run.next, run.lookEach || !run.looked);
    if (run.last < run.first) run.first = n;
    run.last = n;
    return n;
}

bool TDbfFile::holdsRecord(int n) {
    // a whole record ends within the file (past its end, the usual case, one read tells);
    // then its flag says whether it holds one
    const int64_t at = CalcPageOffset(n);
    // The record's last byte is read first: past the file's end that read fails at once. Then the
    // first byte must be a deletion flag, ' ' or '*'.
    char c = 0;
    return ReadBlock(&c, 1, at + RecordSize() - 1) == 1 && ReadBlock(&c, 1, at) == 1 &&
           (c == ' ' || c == '*');
}

int TDbfFile::lockFreeRecord(int n, bool look) {
    for (;; ++n) {
        // A record another program holds locked is passed by.
        if (!lockRecords(n, n)) continue; // another program has reserved it
        if (!look) return n;
        // A record that already holds data is unlocked and the next one tried; a free one is
        // returned still locked.
        TScopeGuard release([&] { unlockRecords(n, n); });
        if (!holdsRecord(n)) {
            release.Dismiss();
            return n;
        }
    }
}

void TDbfFile::writeCounted(int n, const char* buffer) {
    char* head = MappedHead();
    // The record and a following 0x1A end marker go out in a single write.
    appendBuffer.resize(RecordSize() + 1);
    memcpy(appendBuffer.data(), buffer, size_t(RecordSize()));
    appendBuffer[RecordSize()] = 0x1A;
    WriteBlock(appendBuffer.constData(), RecordSize() + 1, CalcPageOffset(n));
    memcpy(head + 1, run.date, 3);
    // counts from several appenders add up in any order
    PutU32LE(head + 4, GetU32LE(head + 4) + 1);
    // The in-memory header takes the date and count just written.
    memcpy(Header(), head, 8);
}

void TDbfFile::ReleaseKeptLocks() {
    if (!locksKept) return;
    locksKept = false;
    // The header's lock and the run's records are let go even if giving back records throws.
    TScopeGuard letGo([this] {
        unlockHeaderAnd(run.first, run.last);
        run.first = 1;
        run.last = 0;
    });
    // Records reserved by a range but not written are unlocked.
    if (run.next <= run.last) {
        unlockRecords(run.next, run.last);
        // a program that opened the file after the range was taken may have passed them by
        if (OpenedElsewhere()) fillGivenBack(run.next, run.last);
    }
}

void TDbfFile::fillGivenBack(int first, int last) {
    // Each filler record is blank and marked deleted with '*', so it counts but reads as deleted.
    QByteArray blank(RecordSize(), ' ');
    InitRecord(blank.data());
    blank[0] = '*';
    for (int n = first; n <= last; ++n) {
        // A record another program has taken meanwhile is left to it; one that already holds data
        // is skipped.
        if (!lockRecords(n, n)) continue; // reserved by another program meanwhile
        TScopeGuard unlock([&] { unlockRecords(n, n); });
        if (!holdsRecord(n)) writeCounted(n, blank.constData());
    }
}

void TDbfFile::unlockHeaderAnd(int first, int last) {
    // with virtual locks the header's byte and those of records 1 to last lie side by side:
    // one call, when no other record of this file is locked among them
    if (recordsLocked == 0 && (first == last || VirtualLocks())) {
        UnlockHeaderAndRecord(last);
    } else {
        unlockRecords(first, last);
        UnlockRegion(0);
    }
}

int TDbfFile::insertRecord(char* buffer) {
    // A read-only file cannot take an append.
    if (IsReadOnly()) throw EDbfError(STRING_NEED_EXCLUSIVE_ACCESS);
    // The fast paths need no auto-increment and no index; anything else is appended under the
    // header's lock below.
    if (!hasAutoInc && indexFiles.empty()) {
        if (shared) {
            if (int n = appendShared(buffer)) return n;
        } else {
            // an unshared file: no lock to take, no other appender
            const int n = GetRecordCount() + 1;
            stampLockField(buffer);
            AppendRecord(n, buffer);
            countAppended();
            return n;
        }
    }
    // Every appender takes the header's lock first and keeps it until its record and the count
    // are written, so that appenders choose their records one at a time.
    LockRegion(0, true);
    int n = 0;
    TScopeGuard unlock([&] {
        if (n > 0) UnlockRegion(n);
        UnlockRegion(0);
    });
    if (countRepairPending) repairCount();
    // Only a shared file looks at each candidate record for data another program may have written.
    n = lockFreeRecord(GetRecordCount() + 1, shared);
    if (hasAutoInc) {
        for (int i = 0; i < fieldDefs.Count(); ++i) {
            TDbfFieldDef* f = fieldDefs[i];
            if (f->GetNativeFieldType() != '+') continue;
            uint32_t next = f->AutoIncNext;
            if (f->AutoIncPos >= 0) {
                // Shared: the counter is read from the file, since another program may have raised
                // it.
                if (shared) {
                    char raw[4];
                    if (ReadBlock(raw, 4, f->AutoIncPos) == 4) next = GetU32LE(raw);
                }
            }
            // A counter of 0 starts at 1.
            if (next == 0) next = 1;
            int32_t v = int32_t(next);
            SetFieldData(i, ftAutoInc, &v, buffer);
            f->AutoIncNext = next + 1;
            // The raised counter goes back to the header: straight to the file when shared, else
            // marked for the next flush.
            if (f->AutoIncPos >= 0 && f->AutoIncPos + 4 <= HeaderSize()) {
                PutU32LE(Header() + f->AutoIncPos, f->AutoIncNext);
                if (shared) {
                    char raw[4];
                    PutU32LE(raw, f->AutoIncNext);
                    WriteBlock(raw, 4, f->AutoIncPos);
                } else {
                    headerModified = true;
                }
            }
        }
    }

    // keys first: a refused key, or any other failure before the record is written,
    // leaves the table and every index as they were
    size_t done = 0;
    // If anything below throws, the keys already inserted are taken out again in reverse order,
    // ignoring failures there.
    TScopeGuard takeBackKeys([&] {
        while (done > 0) {
            --done;
            try {
                indexFiles[done]->Delete(n, buffer);
            } catch (...) {
            }
        }
    });
    for (; done < indexFiles.size(); ++done)
        indexFiles[done]->Insert(n, buffer);

    // the record, the count and the end marker, still under the header lock, so that no
    // appender's end marker can land on a record another one is writing
    if (shared) ReadHeaderFromFile();
    stampLockField(buffer);
    WriteRecord(n, buffer);
    // counts from several appenders add up in any order
    PutU32LE(Header() + 4, HeaderRecordCount() + 1);
    WriteHeader();
    takeBackKeys.Dismiss();
    unlock.Dismiss();
    // The header and the new record are unlocked together when possible.
    unlockHeaderAnd(n, n);
    return n;
}

void TDbfFile::LockRecordForEdit(int recNo, char* buffer) {
    // Edits need the record's lock; a record another program holds fails at once with an error.
    if (!LockRegion(recNo, false)) throw EDbfError(STRING_RECORD_LOCKED);
    TScopeGuard unlock([&] { UnlockRegion(recNo); });
    // Record numbers start at 1; a short read fails and the lock is released by the guard.
    if (recNo < 1 || ReadRecord(recNo, buffer) != RecordSize())
        throw EDbfError(STRING_INVALID_DBF_FILE);
    // The old image is kept so that PostRecord can replace the old keys in every index.
    memcpy(prevBuffer.data(), buffer, RecordSize());
    // With a lock field the stamp is written at once, so others see who is editing.
    if (lockFieldOffset >= 0) {
        stampLockField(buffer);
        WriteRecord(recNo, buffer);
    }
    unlock.Dismiss();
    // recordsLocked counts held edit locks; unlockHeaderAnd uses it to decide how to unlock.
    ++recordsLocked;
}

void TDbfFile::PostRecord(int recNo, char* buffer) {
    // every tag is checked before any changes, so a refused key leaves all of them as they were
    for (auto& idx : indexFiles)
        idx->CheckUpdate(recNo, prevBuffer.constData(), buffer);
    for (auto& idx : indexFiles)
        idx->Update(recNo, prevBuffer.constData(), buffer);
    WriteRecord(recNo, buffer);
    // The record's edit lock ends with the post.
    UnlockRecord(recNo);
}

void TDbfFile::UnlockRecord(int recNo) {
    UnlockRegion(recNo);
    if (recordsLocked > 0) --recordsLocked;
}

void TDbfFile::RecordDeleted(int recNo, const char* buffer) {
    for (auto& idx : indexFiles)
        idx->RecordDeleted(recNo, buffer);
}

QString TDbfFile::GetLanguageDriverName() const {
    // Only dBase VII keeps a driver name: up to 32 bytes from byte 32, ending at a NUL; other
    // levels give an empty string.
    if (dbfVersion != xBaseVII || HeaderSize() < 64) return QString();
    const char* p = Header() + 32;
    int n = 0;
    while (n < 32 && p[n])
        ++n;
    return QString::fromLatin1(p, n);
}

int TDbfFile::GetCodePage() const {
    // dBase VII takes the code page from the driver name, other levels from the language id.
    if (dbfVersion == xBaseVII) return CodePageFromLangName(GetLanguageDriverName());
    return LangDriver(GetLanguageId()).CodePage;
}

TIndexFile* TDbfFile::OpenIndex(const QString& indexName, const QString& expression,
                                TIndexOptions options, bool create) {
    // Index files open in the table's mode; a mode not listed opens them read-only.
    auto modeFor = [this](bool creating) {
        switch (mode) {
        case pfMemory:
            return pfMemory;
        case pfExclusiveCreate:
        case pfExclusiveOpen:
            return creating ? pfExclusiveCreate : pfExclusiveOpen;
        case pfReadWriteCreate:
        case pfReadWriteOpen:
            return creating ? pfReadWriteCreate : pfReadWriteOpen;
        default:
            return pfReadOnly;
        }
    };
    // Building a tag needs exclusive access, which is ended afterwards; a tag of the same name in
    // a production index is deleted and rebuilt.
    auto createTag = [&](TIndexFile* idx, const QString& tag) {
        TryExclusive();
        TScopeGuard endExclusive([this] { EndExclusive(); });
        if (shared) throw EDbfError(STRING_NEED_EXCLUSIVE_ACCESS);
        if (idx->IsMdx() && idx->IndexOf(tag) >= 0) idx->DeleteIndex(tag);
        idx->CreateIndex(expression.toUpper(), tag, options);
        idx->Flush();
        endExclusive.End();
    };
    // A name without extension is a tag in the production index: upper case, cut to 10 characters.
    if (ExtractFileExt(indexName).isEmpty()) {
        QString tag = indexName.toUpper().left(10);
        if (!mdxFile) {
            if (!create) return nullptr;
            QString name = ChangeFileExt(fileName, ".mdx");
            auto idx = std::make_unique<TIndexFile>(this, name);
            idx->SetMode(modeFor(true));
            idx->Open();
            mdxFile = idx.get();
            indexFiles.push_back(std::move(idx));
            // Creating the production index sets the header's link byte and writes the header at
            // once.
            Header()[28] = 1;
            TPagedFile::WriteHeader();
        }
        // A tag that exists is returned as it is unless create asks for a rebuild; an empty
        // expression cannot build one and gives null.
        if (create || mdxFile->IndexOf(tag) < 0) {
            if (expression.isEmpty()) return nullptr;
            createTag(mdxFile, tag);
        }
        return mdxFile;
    }
    QString name = indexName;
    // A name not starting with '/' is taken relative to the table's directory.
    if (!name.startsWith('/')) name = ExtractFilePath(fileName) + name;
    if (TIndexFile* open = GetIndexByName(name)) {
        if (!create) return open;
        // A single-index file's tag is named after its file, without extension.
        createTag(open, ExtractFileName(ChangeFileExt(name, "")));
        return open;
    }
    // A missing file must be created, which needs an expression.
    bool creating = create || !FileExists(name);
    if (creating && expression.isEmpty()) return nullptr;
    auto idx = std::make_unique<TIndexFile>(this, name);
    idx->SetMode(modeFor(creating));
    if (creating)
        idx->Open();
    else if (!openOrDrop(*idx))
        return nullptr;
    if (!idx->IsUsable()) return nullptr;
    TIndexFile* result = idx.get();
    indexFiles.push_back(std::move(idx));
    if (creating) createTag(result, ExtractFileName(ChangeFileExt(name, "")));
    return result;
}

bool TDbfFile::openOrDrop(TIndexFile& index) {
    // Any failure to open is reported through OnIndexDropped with its message; the file is not
    // changed and the table goes on without it.
    try {
        index.Open();
        return true;
    } catch (const Exception& e) {
        if (OnIndexDropped) OnIndexDropped(index.FileName(), e.Message);
        return false;
    }
}

void TDbfFile::RegenerateIndex(TIndexFile* index, const QString& tagName) {
    if (!index) return;
    // The selected tag and UpdateAll are restored after the rebuild.
    int saved = index->CurrentTag();
    bool all = index->UpdateAll;
    if (!tagName.isEmpty()) index->SelectIndex(tagName);
    index->Rebuild(index->CurrentTag());
    index->SelectTag(saved);
    index->UpdateAll = all;
}

TIndexFile* TDbfFile::GetIndexByName(const QString& name) const {
    // A name without extension is looked up as a tag in the production index only.
    if (ExtractFileExt(name).isEmpty()) {
        if (mdxFile && mdxFile->IndexOf(name) >= 0) return mdxFile;
        return nullptr;
    }
    for (const auto& idx : indexFiles)
        if (idx->FileName() == name || ExtractFileName(idx->FileName()) == ExtractFileName(name))
            return idx.get();
    return nullptr;
}

QStringList TDbfFile::IndexNames() const {
    // The tag names of every open index file, in the order they were opened.
    QStringList names;
    for (const auto& idx : indexFiles)
        names += idx->GetIndexNames();
    return names;
}
