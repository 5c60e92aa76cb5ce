/*
 * Keeps a file as fixed-size pages after an optional header, read and written with pread/pwrite,
 * or in a byte array for a memory file. An unshared file may put reads and writes through a cache
 * window of whole pages, which is flushed before any direct access that overlaps it. Sharing rests
 * on open-file-description locks. Every open holds a lock on the share byte, and record locks lie
 * on the record's own bytes or on virtual bytes below that byte. The header lives in a buffer that
 * is written at once when shared and otherwise at close or when its place changes. The record
 * count is derived from the file size.
 */
#include "Dbf_PgFile.h"
#include "Dbf_Str.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// One byte beyond every real and virtual lock: every opener holds a read lock on it, an
// exclusive opener a write lock, so exclusive and shared opens of one file exclude each other.
constexpr int64_t ShareLockOffset = 0xF0000000LL;
// Virtual record locks: one byte each, counting down from here.
constexpr int64_t VirtualLockBase = 0xEFFFFFFELL;
// The cache window is this many bytes rounded down to whole pages, and never less than one page
// (see SetBuffering).
constexpr int CacheBytes = 65536;

QString sysMessage(int err) {
    return QString::fromLocal8Bit(strerror(err));
}
} // namespace

// With no arguments the text is thrown as it stands, without going through Format.
void DbfError(const QString& fmt, std::initializer_list<TFormatArg> args) {
    throw EDbfError(args.size() ? Format(fmt, args) : fmt);
}

TPagedFile::TPagedFile(const QString& name) : fileName(name) {}

// In a destructor the call runs this class's CloseFile and not a derived override; errors from the
// final flush are dropped.
TPagedFile::~TPagedFile() {
    try {
        CloseFile();
    } catch (...) {
    }
}

// Integer division: a 512-byte record on 256-byte pages gives 2, and a zero page size gives 0.
void TPagedFile::computePagesPerRecord() {
    pagesPerRecord = pageSize > 0 ? recordSize / pageSize : 0;
}

void TPagedFile::OpenFile() {
    if (IsFileOpen()) return;
    created = false;
    if (mode == pfMemory) {
        memoryStream = new QByteArray();
        created = true;
    } else {
        QByteArray path = fileName.toLocal8Bit();
        if (!FileExists(fileName)) {
            // autoCreate turns an open of a missing file into a create; read-only becomes a
            // read-write create.
            if (autoCreate) {
                if (mode == pfExclusiveOpen)
                    mode = pfExclusiveCreate;
                else if (mode == pfReadWriteOpen || mode == pfReadOnly)
                    mode = pfReadWriteCreate;
            }
            if (mode != pfExclusiveCreate && mode != pfReadWriteCreate)
                throw Exception(Format(STRING_FILE_NOT_FOUND, {fileName}));
        }
        bool creating = mode == pfExclusiveCreate || mode == pfReadWriteCreate;
        int flags = mode == pfReadOnly ? O_RDONLY : O_RDWR;
        if (creating) flags |= O_CREAT;
        // O_CLOEXEC keeps the descriptor, and with it the locks, out of child processes.
        int h = ::open(path.constData(), flags | O_CLOEXEC, 0644);
        if (h < 0) {
            int err = errno;
            if (creating)
                throw EFCreateError(Format(STRING_CANNOT_CREATE, {fileName, sysMessage(err)}));
            throw EFOpenError(Format(STRING_CANNOT_OPEN, {fileName, sysMessage(err)}));
        }
        fd = h;
        // the share byte: a write lock for an exclusive open, a read lock otherwise
        if (!lockBytes(ShareLockOffset, 1, false)) {
            ::close(fd);
            fd = -1;
            throw EFOpenError(Format(STRING_FILE_IN_USE, {fileName}));
        }
        // A create empties the file even if it already existed; this happens only after the share
        // lock is held, so a file another program has open is never cut.
        if (creating) {
            if (::ftruncate(fd, 0) != 0) {
                int err = errno;
                ::close(fd);
                fd = -1;
                throw EFCreateError(Format(STRING_CANNOT_CREATE, {fileName, sysMessage(err)}));
            }
            created = true;
        }
    }
    // Read-only counts as shared, so such a file is re-measured on every count and is never
    // buffered.
    shared = mode == pfReadWriteCreate || mode == pfReadWriteOpen || mode == pfReadOnly;
    cachedSize = FileSize();
    needRecalc = true;
    InvalidateCache();
    if (buffering && shared) buffering = false;
}

void TPagedFile::CloseFile() {
    if (!IsFileOpen()) return;
    // The cache is flushed and the header written before the unmap and the close; after the close
    // nothing more could be written.
    FlushCache();
    if (headerModified) WriteHeaderNow();
    if (mappedHead) {
        ::munmap(mappedHead, size_t(::sysconf(_SC_PAGESIZE)));
        mappedHead = nullptr;
    }
    // Cleared so that the next open may try the mapping again.
    mapTried = false;
    if (fd >= 0) {
        ::close(fd); // drops every lock of this open file description
        fd = -1;
    }
    delete memoryStream;
    memoryStream = nullptr;
    InvalidateCache();
}

// A pending header is written where it lies now, before it moves.
void TPagedFile::SetHeaderOffset(int n) {
    if (headerModified) WriteHeaderNow();
    headerOffset = n;
    needRecalc = true;
}

void TPagedFile::SetHeaderInOffset(bool v) {
    if (headerModified) WriteHeaderNow();
    headerInOffset = v;
    needRecalc = true;
}

// Page size always follows the record size here; the cache is rebuilt to whole pages of the new
// size.
void TPagedFile::SetRecordSize(int n) {
    if (n == recordSize && n == pageSize) return;
    FlushCache();
    InvalidateCache();
    recordSize = n;
    pageSize = n;
    computePagesPerRecord();
    needRecalc = true;
    if (buffering) SetBuffering(true);
}

void TPagedFile::SetPageSize(int n) {
    FlushCache();
    InvalidateCache();
    pageSize = n;
    computePagesPerRecord();
    needRecalc = true;
    if (buffering) SetBuffering(true);
}

// The pending header is written at its old size, then the buffer is replaced with zeros and read
// back from the file at the new size.
void TPagedFile::SetHeaderSize(int n) {
    if (n == headerSize) return;
    if (headerModified) WriteHeaderNow();
    headerSize = n;
    header = QByteArray(n, '\0');
    needRecalc = true;
    ReadHeaderFromFile();
}

void TPagedFile::ReadHeaderFromFile() {
    // Zero-filled first, so the part a short read of a small file does not reach stays zero.
    header.fill('\0');
    if (headerSize > 0 && IsFileOpen()) ReadBlock(header.data(), headerSize, headerOffset);
}

void TPagedFile::WriteHeaderNow() {
    if (headerSize > 0 && IsFileOpen() && mode != pfReadOnly)
        WriteBlock(header.constData(), headerSize, headerOffset);
    // Cleared even when nothing could be written (a closed or read-only file).
    headerModified = false;
}

void TPagedFile::WriteHeader() {
    headerModified = true;
    // Unshared files defer the write to close or to a change of header place; shared ones write
    // now so that other programs see it.
    if (shared) WriteHeaderNow();
}

void TPagedFile::Flush() {}

// With headerSize 97 and pageSize 50 at offset 0, record 1 starts at 97 and record 3 at 197. Page
// 0 is always at 0, and without headerInOffset page n is at n*pageSize.
int64_t TPagedFile::CalcPageOffset(int n) const {
    if (!headerInOffset) return int64_t(n) * pageSize;
    if (n == 0) return 0;
    return int64_t(headerOffset) + headerSize + int64_t(n - 1) * pageSize;
}

int64_t TPagedFile::FileSize() {
    int64_t size = 0;
    if (memoryStream)
        size = memoryStream->size();
    else if (fd >= 0) {
        struct stat st;
        if (::fstat(fd, &st) == 0) size = st.st_size;
    }
    // Cached appends not yet on disk count toward the size.
    if (cacheDirty) size = std::max<int64_t>(size, cachePos + cacheLen);
    return size;
}

void TPagedFile::TruncateFile(int64_t size) {
    // Flushed first so that a dirty window cannot later write past the new end.
    FlushCache();
    InvalidateCache();
    if (memoryStream)
        memoryStream->resize(size);
    else if (fd >= 0 && ::ftruncate(fd, size) != 0)
        throw EWriteError(Format(STRING_CANNOT_OPEN, {fileName, sysMessage(errno)}));
    cachedSize = size;
    needRecalc = true;
}

// A shared file is re-measured on every call, since other programs append. Example: size 297,
// header 97, page 50 gives 4. A partial trailing page is ignored, and a file shorter than its
// header clamps to 0.
int TPagedFile::recountRecords() {
    if (shared) cachedSize = FileSize();
    if (needRecalc || shared) {
        int64_t n = 0;
        if (pageSize > 0) {
            if (headerInOffset)
                n = (cachedSize - headerSize - headerOffset) / pageSize;
            else
                n = cachedSize / pageSize;
        }
        recordCount = int(std::clamp<int64_t>(n, 0, INT32_MAX));
        needRecalc = false;
    }
    return recordCount;
}

void TPagedFile::SetRecordCount(int n) {
    // The file is cut or zero-extended to exactly n pages.
    int64_t size = headerInOffset ? int64_t(headerOffset) + headerSize + int64_t(n) * pageSize
                                  : int64_t(n) * pageSize;
    TruncateFile(size);
    recordCount = n;
    needRecalc = false;
}

// Returns the bytes read, fewer at end of file; errors other than EINTR throw.
int TPagedFile::rawRead(void* buffer, int count, int64_t position) {
    if (count <= 0) return 0;
    if (memoryStream) {
        if (position >= memoryStream->size()) return 0;
        int n = int(std::min<int64_t>(count, memoryStream->size() - position));
        memcpy(buffer, memoryStream->constData() + position, n);
        return n;
    }
    if (fd < 0) return 0;
    int done = 0;
    while (done < count) {
        ssize_t r = ::pread(fd, static_cast<char*>(buffer) + done, count - done, position + done);
        if (r < 0) {
            if (errno == EINTR) continue;
            throw EReadError(Format(STRING_CANNOT_OPEN, {fileName, sysMessage(errno)}));
        }
        if (r == 0) // end of file: a short read, never retried
            break;
        done += int(r);
    }
    return done;
}

void TPagedFile::rawWrite(const void* buffer, int count, int64_t position) {
    if (count <= 0) return;
    if (mode == pfReadOnly)
        throw EWriteError(Format(STRING_CANNOT_OPEN, {fileName, sysMessage(EBADF)}));
    if (memoryStream) {
        if (memoryStream->size() < position + count) memoryStream->resize(position + count);
        memcpy(memoryStream->data() + position, buffer, count);
        return;
    }
    int done = 0;
    // Loops over partial writes; the memory array grows to fit.
    while (done < count) {
        ssize_t r =
            ::pwrite(fd, static_cast<const char*>(buffer) + done, count - done, position + done);
        if (r < 0) {
            if (errno == EINTR) continue;
            throw EWriteError(Format(STRING_CANNOT_OPEN, {fileName, sysMessage(errno)}));
        }
        done += int(r);
    }
}

int TPagedFile::ReadBlock(void* buffer, int count, int64_t position) {
    // A dirty window that overlaps the range is flushed so the read sees its bytes; the window
    // stays valid.
    if (cacheDirty && position < cachePos + cacheLen && position + count > cachePos) FlushCache();
    return rawRead(buffer, count, position);
}

void TPagedFile::WriteBlock(const void* buffer, int count, int64_t position) {
    // Any overlapping window, dirty or not, is flushed and dropped: the direct write would leave
    // its bytes stale.
    if (cacheLen > 0 && position < cachePos + cacheLen && position + count > cachePos) {
        FlushCache();
        InvalidateCache();
    }
    rawWrite(buffer, count, position);
    if (position + count > cachedSize) cachedSize = position + count;
}

void TPagedFile::SetBuffering(bool v) {
    FlushCache();
    InvalidateCache();
    // Shared files never buffer. With a page size of 3000 the window is 63000 bytes; a page larger
    // than CacheBytes gets a one-page window.
    buffering = v && !shared;
    if (buffering && pageSize > 0) {
        cacheSize = CacheBytes - CacheBytes % pageSize;
        if (cacheSize < pageSize) cacheSize = pageSize;
        cache.resize(size_t(cacheSize));
    } else {
        cacheSize = 0;
        cache = {};
    }
}

void TPagedFile::FlushCache() {
    if (cacheDirty && cacheLen > 0) {
        // Cleared before the write, so a write that throws is not retried by a later flush or
        // close.
        cacheDirty = false;
        rawWrite(cache.data(), cacheLen, cachePos);
    }
    cacheDirty = false;
}

// Drops the window without writing it; call FlushCache first when it may be dirty.
void TPagedFile::InvalidateCache() {
    cacheLen = 0;
    cachePos = 0;
    cacheDirty = false;
}

int TPagedFile::ReadRecord(int n, void* buffer) {
    if (recordSize <= 0) return 0;
    int64_t pos = CalcPageOffset(n);
    if (!buffering || cacheSize == 0) return rawRead(buffer, recordSize, pos);
    // On a miss the window is flushed and refilled from this record on. A short fill returns a
    // partial record with its length, or 0 at the end.
    if (!(pos >= cachePos && pos + recordSize <= cachePos + cacheLen)) {
        FlushCache();
        cachePos = pos;
        cacheLen = rawRead(cache.data(), cacheSize, pos);
        if (cacheLen < recordSize)
            return cacheLen > 0 ? (memcpy(buffer, cache.data(), cacheLen), cacheLen) : 0;
    }
    memcpy(buffer, cache.data() + (pos - cachePos), recordSize);
    return recordSize;
}

void TPagedFile::WriteRecord(int n, const void* buffer) {
    int64_t pos = CalcPageOffset(n);
    if (buffering && cacheSize >= recordSize) {
        // The window is reused only when the record fits in it and starts no later than its filled
        // end, so the window never has a gap.
        bool inside = pos >= cachePos && pos + recordSize <= cachePos + cacheSize &&
                      pos <= cachePos + cacheLen;
        if (!inside || cacheLen == 0) {
            FlushCache();
            cachePos = pos;
            cacheLen = 0;
            // keep following bytes of the file that the window will cover
            int64_t fileSize = FileSize();
            if (pos < fileSize)
                cacheLen =
                    rawRead(cache.data(), int(std::min<int64_t>(cacheSize, fileSize - pos)), pos);
        }
        memcpy(cache.data() + (pos - cachePos), buffer, recordSize);
        cacheLen = std::max<int>(cacheLen, int(pos - cachePos) + recordSize);
        cacheDirty = true;
    } else {
        rawWrite(buffer, recordSize, pos);
    }
    int64_t end = pos + recordSize;
    if (end > cachedSize) {
        // the header may not be on disk yet: derive the count from the new end (with whole
        // pages after the header that is the record's own number)
        cachedSize = end;
        // With whole pages after the header, writing record 7 past the end makes the count 7;
        // otherwise it is recounted from the size later.
        needRecalc = !(headerInOffset && pageSize > 0 && pageSize == recordSize && n >= 1);
        if (!needRecalc) recordCount = n;
    }
}

bool TPagedFile::lockBytes(int64_t start, int64_t len, bool wait) {
    if (memoryStream || fd < 0) return true;
    struct flock fl;
    memset(&fl, 0, sizeof fl);
    // A read-only descriptor can only take read locks; fcntl refuses a write lock on it.
    bool writeLock = mode != pfReadOnly;
    if (start == ShareLockOffset) writeLock = mode == pfExclusiveCreate || mode == pfExclusiveOpen;
    fl.l_type = writeLock ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    for (;;) {
        // Locks belong to the open file description, so two opens in one process also exclude each
        // other. With wait set, the call blocks until the lock is free.
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
        if (errno == EINTR) continue;
        return false;
    }
}

void TPagedFile::unlockBytes(int64_t start, int64_t len) {
    if (memoryStream || fd < 0) return;
    struct flock fl;
    memset(&fl, 0, sizeof fl);
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    ::fcntl(fd, F_OFD_SETLK, &fl);
}

bool TPagedFile::lockRegion(int n, bool wait) {
    // Virtual bytes count down: the header (0) is at VirtualLockBase and record 1 one byte below
    // it. A length of at least 1 matters, since a zero length would lock to the end of the file
    // and beyond.
    if (virtualLocks) return lockBytes(VirtualLockBase - n, 1, wait);
    return lockBytes(CalcPageOffset(n),
                     n == 0 && headerInOffset ? std::max(headerSize, 1) : std::max(recordSize, 1),
                     wait);
}

bool TPagedFile::unlockRegion(int n) {
    if (virtualLocks)
        unlockBytes(VirtualLockBase - n, 1);
    else
        unlockBytes(CalcPageOffset(n),
                    n == 0 && headerInOffset ? std::max(headerSize, 1) : std::max(recordSize, 1));
    return true;
}

void TPagedFile::recordBytes(int first, int last, int64_t& start, int64_t& len) const {
    if (virtualLocks) {
        // Virtual records 3 to 5 give the three bytes from VirtualLockBase-5; real ones run from
        // record 3's offset to the end of record 5.
        start = VirtualLockBase - last;
        len = int64_t(last) - first + 1;
    } else {
        start = CalcPageOffset(first);
        len = CalcPageOffset(last) - start + std::max(recordSize, 1);
    }
}

bool TPagedFile::lockRecords(int first, int last) {
    // Unshared files need no record locks; shared ones never wait here.
    if (!shared) return true;
    int64_t start, len;
    recordBytes(first, last, start, len);
    return lockBytes(start, len, false);
}

void TPagedFile::unlockRecords(int first, int last) {
    // A first of 0 is refused, so the header is never released here.
    if (!shared || first < 1 || last < first) return;
    int64_t start, len;
    recordBytes(first, last, start, len);
    unlockBytes(start, len);
}

// Every opener holds a read lock on the share byte, so a write lock on it conflicts with any other
// open; this file's own lock is never reported.
bool TPagedFile::OpenedElsewhere() {
    if (memoryStream || fd < 0) return false;
    struct flock fl;
    memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = ShareLockOffset;
    fl.l_len = 1;
    // a failed question counts as another open: the careful way is taken
    return ::fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type != F_UNLCK;
}

bool TPagedFile::lockedByOther(int first) {
    if (memoryStream || fd < 0 || !shared) return false;
    // far enough for any appender's reservation; short of the share byte
    constexpr int Reach = 1 << 24;
    int64_t start, len;
    // For first 10 with virtual locks, the check covers VirtualLockBase-(10+2^24-1) through
    // VirtualLockBase-10; this file's own locks never count.
    recordBytes(first, int(std::min<int64_t>(INT32_MAX, int64_t(first) + Reach - 1)), start, len);
    struct flock fl;
    memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = std::min(len, ShareLockOffset - start);
    // a failed question counts as a lock: the careful way is taken
    return ::fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type != F_UNLCK;
}

void TPagedFile::UnlockHeaderAndRecord(int n) {
    if (!shared) return;
    if (virtualLocks && headerInOffset && n >= 0) {
        // The virtual header byte and records 1 to n are adjacent: n=5 releases the six bytes from
        // VirtualLockBase-5, including any records reserved between.
        unlockBytes(VirtualLockBase - n, n + 1);
    } else {
        unlockRegion(n);
        unlockRegion(0);
    }
}

char* TPagedFile::MappedHead() {
    // Tried once per open. The mapping needs a shared, writable file with its header at 0 and at
    // least 8 bytes, which covers the count at bytes 4 to 7. It maps one system page MAP_SHARED,
    // so stores reach the file.
    if (mappedHead || mapTried) return mappedHead;
    mapTried = true;
    if (!shared || fd < 0 || mode == pfReadOnly || headerOffset != 0 || FileSize() < 8)
        return nullptr;
    void* p =
        ::mmap(nullptr, size_t(::sysconf(_SC_PAGESIZE)), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) mappedHead = static_cast<char*>(p);
    return mappedHead;
}

void TPagedFile::TryExclusive() {
    // Only from a shared open and only once. A create mode is saved as an open, so the reopen does
    // not empty the file. The close drops this file's locks.
    if (savedMode != pfNone || !shared) return;
    savedMode = mode == pfReadWriteCreate ? pfReadWriteOpen : mode;
    CloseFile();
    mode = pfExclusiveOpen;
    try {
        OpenFile();
    } catch (const EFOpenError&) {
        // When another program holds the file, the shared open in the saved mode is restored.
        EndExclusive();
    }
}

void TPagedFile::EndExclusive() {
    // Does nothing unless TryExclusive switched modes; the reopen may throw.
    if (savedMode == pfNone) return;
    CloseFile();
    mode = savedMode;
    savedMode = pfNone;
    OpenFile();
}

void TPagedFile::CheckExclusiveAccess() const {
    if (shared) throw EDbfError(STRING_NEED_EXCLUSIVE_ACCESS);
}
