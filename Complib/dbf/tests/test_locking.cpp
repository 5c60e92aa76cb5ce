// Sharing between processes: concurrent appends, record locks and the share modes.
#include "DbfTestSupport.h"
#include "Dbf.h"

#include <cstring>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void createTable(const QString& dir) {
    TDbfTable t(nullptr);
    t.SetFilePath(dir);
    t.SetTableName("shared.dbf");
    t.GetFieldDefs()->Add("TAG", ftString, 6);
    t.GetFieldDefs()->Add("N", ftString, 4);
    t.CreateTable();
    t.Open();
    for (int i = 1; i <= 3; ++i) {
        t.Append();
        t.FieldByName("TAG")->SetAsString(QString("R%1").arg(i));
        t.Post();
    }
}

struct Pipe {
    int fd[2];
    Pipe() { EXPECT_EQ(pipe(fd), 0); }
    ~Pipe() {
        close(fd[0]);
        close(fd[1]);
    }
    void send() { EXPECT_EQ(write(fd[1], "x", 1), 1); }
    bool receive() {
        char c;
        return read(fd[0], &c, 1) == 1;
    }
};

// Runs body in a child process; the child's exit code is 0 when body returned true.
pid_t spawn(const std::function<bool()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        bool ok = false;
        try {
            ok = body();
        } catch (...) {
            ok = false;
        }
        _exit(ok ? 0 : 1);
    }
    return pid;
}

int waitChild(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void openShared(TDbfFile& f) {
    f.SetMode(pfReadWriteOpen);
    f.Open();
}

TDbfTable* openTable(TDbfTable& t, const QString& dir, bool exclusive = false,
                     bool readOnly = false) {
    t.SetFilePath(dir);
    t.SetTableName("shared.dbf");
    t.SetExclusive(exclusive);
    t.SetReadOnly(readOnly);
    t.Open();
    return &t;
}

} // namespace

TEST(DbfLocking, ARecordLockedInOneProcessIsRefusedInTheOther) {
    QTemporaryDir dir;
    createTable(dir.path());
    Pipe locked, done;
    pid_t child = spawn([&] {
        TDbfTable t(nullptr);
        openTable(t, dir.path());
        t.First();
        t.Edit();
        locked.send();
        done.receive();
        t.Cancel();
        return true;
    });
    ASSERT_TRUE(locked.receive());
    {
        TDbfTable t(nullptr);
        openTable(t, dir.path());
        t.First();
        try {
            t.Edit();
            ADD_FAILURE() << "edit of a locked record";
        } catch (const EDbfError& e) {
            EXPECT_EQ(e.Message, "Record locked.");
        }
        EXPECT_EQ(t.GetState(), dsBrowse);
        t.Next();
        t.Edit(); // another record is free
        t.FieldByName("N")->SetAsString("7");
        t.Post();
    }
    done.send();
    EXPECT_EQ(waitChild(child), 0);
}

TEST(DbfLocking, ExclusiveAndSharedOpensExcludeEachOther) {
    struct Case {
        bool childExclusive;
        bool parentExclusive;
        bool parentReadOnly;
        bool refused;
    };
    const Case cases[] = {
        {false, true, false, true},   // exclusive while another has it open
        {true, false, false, true},   // shared while another has it exclusively
        {true, false, true, true},    // read-only while another has it exclusively
        {false, false, false, false}, // shared with shared
        {false, false, true, false},  // read-only with shared
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        createTable(dir.path());
        Pipe opened, done;
        pid_t child = spawn([&] {
            TDbfTable t(nullptr);
            openTable(t, dir.path(), c.childExclusive);
            opened.send();
            done.receive();
            return true;
        });
        ASSERT_TRUE(opened.receive());
        TDbfTable t(nullptr);
        bool refused = false;
        try {
            openTable(t, dir.path(), c.parentExclusive, c.parentReadOnly);
        } catch (const EFOpenError& e) {
            refused = true;
            EXPECT_TRUE(e.Message.contains("in use by another process")) << e.Message.toStdString();
        }
        EXPECT_EQ(refused, c.refused) << c.childExclusive << c.parentExclusive << c.parentReadOnly;
        t.Close();
        done.send();
        EXPECT_EQ(waitChild(child), 0);
    }
}

TEST(DbfLocking, LocksWithinOneProcessAndExclusiveFilesLockNothing) {
    QTemporaryDir dir;
    createTable(dir.path());
    QString path = dir.filePath("shared.dbf");
    TDbfFile a(path), b(path);
    openShared(a);
    openShared(b);
    EXPECT_TRUE(a.LockRegion(2, false));
    EXPECT_FALSE(b.LockRegion(2, false)) << "two opens of one file exclude each other too";
    EXPECT_TRUE(b.LockRegion(3, false));
    a.UnlockRegion(2);
    EXPECT_TRUE(b.LockRegion(2, false));
    b.Close();
    a.Close();

    TDbfFile x(path);
    x.SetMode(pfExclusiveOpen);
    x.Open();
    EXPECT_TRUE(x.LockRegion(1, false));
    EXPECT_TRUE(x.LockRegion(1, false));

    // a missing file in shared mode with auto-create is created as create-shared
    TPagedFile p(dir.filePath("new.bin"));
    p.SetMode(pfReadWriteOpen);
    p.SetAutoCreate(true);
    p.OpenFile();
    EXPECT_EQ(p.Mode(), pfReadWriteCreate);
    EXPECT_TRUE(p.IsShared());
}

namespace {

// The records of shared.dbf as written (flag and TAG), and its header's count.
struct TableBytes {
    int count = 0;
    QList<QByteArray> tags;
    bool endMarker = false;
    explicit TableBytes(const QString& dir) {
        QByteArray b = ReadAll(dir + "/shared.dbf");
        if (b.size() < 32) return; // no header: nothing counted, no records
        char head[32];
        std::memcpy(head, b.constData(), sizeof head);
        int hs = GetU16LE(head + 8), rs = GetU16LE(head + 10);
        count = int(GetU32LE(head + 4));
        for (int at = hs; at + rs <= b.size(); at += rs)
            tags << b.mid(at, 1) + b.mid(at + 1, 6).trimmed();
        endMarker = b.size() == hs + tags.size() * rs + 1 && b.back() == 0x1A;
    }
};

int appendTag(TDbfFile& f, const QByteArray& tag) {
    QByteArray rec(f.RecordSize(), ' ');
    f.InitRecord(rec.data());
    f.SetFieldText(0, tag.constData(), int(tag.size()), rec.data());
    return f.InsertRecord(rec.data());
}

// What a program that reserves its record by the record's lock does next: it counts the
// record under the header's lock (giving the count it found), then writes it and lets it go.
int countOne(TDbfFile& f) {
    f.LockRegion(0, true);
    char count[4] = {};
    f.ReadBlock(count, 4, 4);
    const int found = int(GetU32LE(count));
    PutU32LE(count, uint32_t(found + 1));
    f.WriteBlock(count, 4, 4);
    f.UnlockRegion(0);
    return found;
}

void writeReserved(TDbfFile& f, int n, const QByteArray& tag, bool endMarker = false) {
    QByteArray rec(f.RecordSize(), ' ');
    f.InitRecord(rec.data());
    f.SetFieldText(0, tag.constData(), int(tag.size()), rec.data());
    if (endMarker) rec.append(char(0x1A));
    f.WriteBlock(rec.constData(), int(rec.size()), f.CalcPageOffset(n));
    f.UnlockRegion(n);
}

} // namespace

// Another program that reserves its record by the record's lock before it takes the header's
// lock (and writes the record after counting it) keeps that record: an append passes it by.
TEST(DbfLocking, AnAppendPassesARecordAnotherProgramHasReserved) {
    QTemporaryDir dir;
    createTable(dir.path());
    QString path = dir.filePath("shared.dbf");
    TDbfFile ours(path), other(path);
    openShared(ours);
    openShared(other);
    ASSERT_TRUE(other.LockRegion(4, false));
    EXPECT_EQ(appendTag(ours, "OURS"), 5);
    // the other program counts its record under the header's lock, then writes it
    countOne(other);
    writeReserved(other, 4, "OTHER");
    ours.Close();
    other.Close();
    TableBytes t(dir.path());
    EXPECT_EQ(t.count, 5);
    EXPECT_EQ(t.tags, (QList<QByteArray>{" R1", " R2", " R3", " OTHER", " OURS"}));
    EXPECT_TRUE(t.endMarker);
}

// A file holding more records than its header counts (written after this open by a program
// that does not count) loses none of them to an append.
TEST(DbfLocking, AnAppendKeepsRecordsTheHeaderDoesNotCount) {
    QTemporaryDir dir;
    createTable(dir.path());
    QString path = dir.filePath("shared.dbf");
    TDbfFile f(path);
    openShared(f);
    {
        // records 2 and 3 written but not counted
        TPagedFile other(path);
        other.SetMode(pfReadWriteOpen);
        other.OpenFile();
        char count[4];
        PutU32LE(count, 1);
        other.WriteBlock(count, 4, 4);
    }
    EXPECT_EQ(appendTag(f, "NEW"), 4);
    EXPECT_EQ(appendTag(f, "NEWER"), 5);
    f.Close();
    TableBytes t(dir.path());
    EXPECT_EQ(t.tags, (QList<QByteArray>{" R1", " R2", " R3", " NEW", " NEWER"}));
    EXPECT_EQ(t.count, 3) << "counts add up from what the header said";
}

// An appender with an index open (it adds keys under the header's lock) and one without
// (the few calls of a plain append) share the table: every record once, every key.
TEST(DbfLocking, AppendersWithAndWithoutAnIndexKeepEveryRecord) {
    QTemporaryDir dir;
    createTable(dir.path());
    QString path = dir.filePath("shared.dbf");
    {
        TDbfFile f(path);
        f.SetMode(pfExclusiveOpen);
        f.Open();
        ASSERT_NE(f.OpenIndex("tag.ndx", "TAG", {}, true), nullptr);
    }
    const int perProcess = 200;
    Pipe go;
    pid_t child = spawn([&] {
        if (!go.receive()) return false;
        TDbfFile f(path);
        openShared(f);
        for (int i = 1; i <= perProcess; ++i)
            appendTag(f, "B" + QByteArray::number(i));
        return true;
    });
    TDbfFile f(path);
    openShared(f);
    TIndexFile* ndx = f.OpenIndex("tag.ndx", "TAG", {}, false);
    ASSERT_NE(ndx, nullptr);
    go.send();
    for (int i = 1; i <= perProcess; ++i)
        appendTag(f, "A" + QByteArray::number(i));
    ASSERT_EQ(waitChild(child), 0);
    f.Close();
    TableBytes t(dir.path());
    int total = 3 + 2 * perProcess;
    EXPECT_EQ(t.count, total);
    EXPECT_EQ(t.tags.size(), total);
    EXPECT_TRUE(t.endMarker);
    std::set<QByteArray> seen(t.tags.begin(), t.tags.end());
    EXPECT_EQ(int(seen.size()), total) << "every record once, none overwritten";
    EXPECT_TRUE(seen.count(" A200") && seen.count(" B200"));
}

namespace {

// A second open of shared.dbf in this process: its locks meet this process's other opens as
// another program's would.
struct OtherOpen {
    TDbfFile f;
    explicit OtherOpen(const QString& dir) : f(dir + "/shared.dbf") { openShared(f); }
    bool headerFree() {
        if (!f.LockRegion(0, false)) return false;
        f.UnlockRegion(0);
        return true;
    }
};

void appendRecord(TDbfTable& t, const QString& tag) {
    t.Append();
    t.FieldByName("TAG")->SetAsString(tag);
    t.Post();
}

} // namespace

// Appends with the controls disabled keep the header's lock from one to the next, and let it
// go however the run ends; records already counted stay free to edit meanwhile, and records
// reserved but not written leave nothing behind.
TEST(DbfLocking, ARunOfAppendsHoldsTheHeaderUntilItEnds) {
    const std::function<void(TDbfTable&)> endings[] = {
        [](TDbfTable& t) { t.EnableControls(); },
        [](TDbfTable& t) {
            t.First();
            t.Edit(); // a record lock of the table's own
            t.Cancel();
        },
        [](TDbfTable& t) { t.Close(); },
    };
    for (size_t c = 0; c < std::size(endings); ++c) {
        QTemporaryDir dir;
        createTable(dir.path());
        TDbfTable t(nullptr);
        openTable(t, dir.path());
        OtherOpen other(dir.path());
        t.DisableControls();
        for (int i = 1; i <= 4; ++i) {
            appendRecord(t, QString("A%1").arg(i));
            EXPECT_FALSE(other.headerFree()) << c << ": the header is kept after append " << i;
        }
        EXPECT_TRUE(other.f.LockRegion(2, false)) << c << ": a counted record is free to edit";
        other.f.UnlockRegion(2);
        endings[c](t);
        EXPECT_TRUE(other.headerFree()) << c;
        other.f.Close();
        t.Close();
        TableBytes b(dir.path());
        EXPECT_EQ(b.count, 7) << c;
        EXPECT_EQ(b.tags, (QList<QByteArray>{" R1", " R2", " R3", " A1", " A2", " A3", " A4"}))
            << c;
        EXPECT_TRUE(b.endMarker) << c;
    }
}

// A program that counts its record before it writes it, holding the record's lock meanwhile,
// may hold a record past the one an append takes first (a record given back unwritten by
// another lies below it). Once written and let go nothing locks it: a later append, also in
// a run, passes it by.
TEST(DbfLocking, AnAppendPassesARecordCountedBeforeItWasWritten) {
    for (bool keep : {false, true}) {
        QTemporaryDir dir;
        createTable(dir.path());
        QString path = dir.filePath("shared.dbf");
        TDbfFile ours(path), other(path);
        openShared(ours);
        openShared(other);
        // records 4 and 5 were given back unwritten; the other program holds 6 and counts it
        ASSERT_TRUE(other.LockRegion(6, false));
        countOne(other);
        ours.SetKeepAppendLocks(keep);
        EXPECT_EQ(appendTag(ours, "A1"), 5) << keep;
        writeReserved(other, 6, "OTHER");
        EXPECT_EQ(appendTag(ours, "A2"), 7) << keep;
        ours.Close();
        other.Close();
        TableBytes t(dir.path());
        // record 4 still holds the old end marker and nothing else
        const QByteArray gap("\x1A\0\0\0\0\0\0", 7);
        EXPECT_EQ(t.tags, (QList<QByteArray>{" R1", " R2", " R3", gap, " A1", " OTHER", " A2"}))
            << keep;
        EXPECT_EQ(t.count, 6) << keep;
        EXPECT_TRUE(t.endMarker) << keep;
    }
}

// A run on a file nobody else has open reserves records past the file's end by ranges.
// Ended alone, it gives back those it did not write and the file ends at its last record.
// When another program opened the file meanwhile, that one may have reserved its record past
// them (they were locked), so they become deleted blank records: no hole is left below it.
TEST(DbfLocking, ARunGivesBackItsReservedRecordsWithoutLeavingAHole) {
    enum Other { Away, Opens, Reserves };
    for (Other o : {Away, Opens, Reserves}) {
        QTemporaryDir dir;
        createTable(dir.path());
        QString path = dir.filePath("shared.dbf");
        TDbfFile ours(path), other(path);
        openShared(ours);
        ours.SetKeepAppendLocks(true);
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(appendTag(ours, "A" + QByteArray::number(i)), 3 + i);
        int reserved = 0;
        if (o != Away) openShared(other);
        if (o == Reserves) {
            // the first record past the count that it can lock
            reserved = other.GetRecordCount() + 1;
            while (!other.LockRegion(reserved, false))
                ++reserved;
            EXPECT_GT(reserved, 8) << "the run holds records past its own";
        }
        ours.SetKeepAppendLocks(false);
        if (o == Reserves) {
            EXPECT_EQ(countOne(other), reserved - 1) << "counted up to the reserved record";
            writeReserved(other, reserved, "OTHER", true);
        }
        ours.Close();
        other.Close();
        TableBytes t(dir.path());
        QList<QByteArray> expected{" R1", " R2", " R3", " A1", " A2", " A3", " A4"};
        if (o == Away) {
            EXPECT_EQ(t.tags, expected);
        } else {
            const int blanks = int(t.tags.size() - expected.size()) - (o == Reserves ? 1 : 0);
            EXPECT_GE(blanks, 1) << o;
            for (int i = 0; i < blanks; ++i)
                expected << "*";
            if (o == Reserves) expected << " OTHER";
            EXPECT_EQ(t.tags, expected) << o;
        }
        EXPECT_EQ(t.count, int(t.tags.size())) << o;
        EXPECT_TRUE(t.endMarker) << o;
    }
}

// A write that fails in a run ends the run: the locks go and the table keeps what it counted.
TEST(DbfLocking, AFailedAppendEndsTheRun) {
    QTemporaryDir dir;
    createTable(dir.path());
    TDbfTable t(nullptr);
    openTable(t, dir.path());
    OtherOpen other(dir.path());
    t.DisableControls();
    appendRecord(t, "A1");
    bool refused = false;
    try {
        TFullDisk full(dir.filePath("shared.dbf"));
        appendRecord(t, "A2");
    } catch (const Exception&) {
        refused = true;
    }
    EXPECT_TRUE(refused);
    EXPECT_TRUE(other.headerFree());
    t.Cancel();
    appendRecord(t, "A3"); // a new run
    EXPECT_FALSE(other.headerFree());
    t.EnableControls();
    other.f.Close();
    t.Close();
    TableBytes b(dir.path());
    EXPECT_EQ(b.tags, (QList<QByteArray>{" R1", " R2", " R3", " A1", " A3"}));
    EXPECT_EQ(b.count, 5);
    EXPECT_TRUE(b.endMarker);
}

// Two processes appending at once, each in its own way: record by record, in a run with the
// controls disabled (the header's lock kept), or as a program that reserves its record by
// the record's lock before it takes the header's lock. Every record is there once, and the
// count covers every record.
TEST(DbfLocking, TwoProcessesAppendingKeepEveryRecord) {
    enum Way { OneByOne, Run, ReserveFirst };
    const std::pair<Way, Way> cases[] = {{OneByOne, OneByOne},
                                         {OneByOne, ReserveFirst},
                                         {Run, Run},
                                         {Run, OneByOne},
                                         {Run, ReserveFirst}};
    const int perProcess = 300;
    for (auto [parentWay, childWay] : cases) {
        QTemporaryDir dir;
        createTable(dir.path());
        auto appender = [&](Way way, const QByteArray& prefix) {
            if (way == ReserveFirst) {
                TDbfFile f(dir.filePath("shared.dbf"));
                openShared(f);
                QByteArray seen(f.RecordSize(), ' ');
                char count[4];
                for (int i = 1; i <= perProcess; ++i) {
                    // the first record past the count that it can lock and that holds no
                    // whole record once locked
                    if (f.ReadBlock(count, 4, 4) != 4) return false;
                    int n = int(GetU32LE(count)) + 1;
                    for (;; ++n) {
                        if (!f.LockRegion(n, false)) continue;
                        if (f.ReadBlock(seen.data(), f.RecordSize(), f.CalcPageOffset(n)) !=
                                f.RecordSize() ||
                            (seen[0] != ' ' && seen[0] != '*'))
                            break;
                        f.UnlockRegion(n);
                    }
                    countOne(f);
                    writeReserved(f, n, prefix + QByteArray::number(i));
                }
                return true;
            }
            TDbfTable t(nullptr);
            openTable(t, dir.path());
            if (way == Run) t.DisableControls();
            for (int i = 1; i <= perProcess; ++i) {
                t.Append();
                t.FieldByName("TAG")->SetAsString(QString::fromLatin1(prefix) + QString::number(i));
                t.FieldByName("N")->SetAsString(QString::number(i));
                t.Post();
                // now and then the run ends and another begins
                if (way == Run && i % 97 == 0) {
                    t.EnableControls();
                    t.DisableControls();
                }
            }
            if (way == Run) t.EnableControls();
            return true;
        };
        Pipe go;
        pid_t child = spawn([&, way = childWay] {
            if (!go.receive()) return false;
            return appender(way, "B");
        });
        go.send();
        EXPECT_TRUE(appender(parentWay, "A"));
        ASSERT_EQ(waitChild(child), 0);

        TableBytes t(dir.path());
        std::set<QByteArray> live;
        int deleted = 0;
        for (const QByteArray& tag : t.tags) {
            if (tag == "*")
                ++deleted;
            else
                EXPECT_TRUE(live.insert(tag).second) << tag.constData() << " twice";
        }
        const int total = 3 + 2 * perProcess;
        EXPECT_EQ(int(live.size()), total) << parentWay << childWay;
        EXPECT_EQ(t.count, int(t.tags.size())) << "the count covers every record";
        EXPECT_TRUE(live.count(" A300") && live.count(" B300") && live.count(" A1") &&
                    live.count(" B1"));
        // only records a run gave back while the other had the file open are deleted blanks
        if (parentWay != Run && childWay != Run) {
            EXPECT_EQ(deleted, 0) << parentWay << childWay;
        }
        // that program writes no end marker behind its record
        if (childWay != ReserveFirst) {
            EXPECT_TRUE(t.endMarker) << parentWay << childWay;
        }
    }
}

// A program killed while it appends leaves the header's count wrong: a record written but not
// yet counted, one counted but never written, or a record cut short at the end. The first
// shared open (or, while another holds the header's lock, the first append) counts the whole
// records under the header's lock: appends from two processes then keep every record, and
// independent readers find each of them and nothing else.
TEST(DbfLocking, ACountLeftWrongIsSetRightBeforeSharedAppends) {
    struct Case {
        const char* what;
        int countChange;  // the header's count against the three whole records
        int cutShort;     // bytes of a record cut short behind them
        bool headerTaken; // another holds the header's lock while the two open
    };
    const Case cases[] = {
        {"two records not counted", -2, 0, false},
        {"two not counted, and one cut short", -2, 5, false},
        {"one counted but never written", 1, 0, false},
        {"two not counted, the header taken at open", -2, 0, true},
    };
    const int perProcess = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        createTable(dir.path());
        const QString path = dir.filePath("shared.dbf");
        {
            QByteArray b = ReadAll(path);
            const int hs = GetU16LE(b.constData() + 8), rs = GetU16LE(b.constData() + 10);
            b.truncate(hs + 3 * rs);
            b.append(c.cutShort > 0 ? QByteArray(" R4").leftJustified(c.cutShort, ' ')
                                    : QByteArray(1, 0x1A));
            PutU32LE(b.data() + 4, uint32_t(3 + c.countChange));
            WriteAll(path, b);
        }
        // another program's open, holding the header's lock
        TPagedFile holder(path);
        if (c.headerTaken) {
            holder.SetMode(pfReadWriteOpen);
            holder.OpenFile();
            ASSERT_TRUE(holder.LockRegion(0, false));
        }
        Pipe opened, go;
        pid_t child = spawn([&] {
            holder.CloseFile(); // the child's copy: the lock stays with the parent's
            TDbfTable t(nullptr);
            openTable(t, dir.path());
            opened.send();
            if (!go.receive()) return false;
            for (int i = 1; i <= perProcess; ++i)
                appendRecord(t, QString("B%1").arg(i));
            return true;
        });
        ASSERT_TRUE(opened.receive());
        TDbfTable t(nullptr);
        openTable(t, dir.path());
        holder.CloseFile(); // lets the header go
        go.send();
        for (int i = 1; i <= perProcess; ++i)
            appendRecord(t, QString("A%1").arg(i));
        ASSERT_EQ(waitChild(child), 0);
        t.Close();

        const int total = 3 + 2 * perProcess;
        TableBytes b(dir.path());
        EXPECT_EQ(b.count, total);
        EXPECT_EQ(int(b.tags.size()), total) << "no hole, nothing cut short left behind";
        EXPECT_TRUE(b.endMarker);
        // one reader goes by the end marker, the other by the header's count
        const QString expected = "A1 A2 A3 A4 A5 B1 B2 B3 B4 B5 R1 R2 R3\n";
        EXPECT_EQ(RunPython(R"(
import sys
from dbfread import DBF
print(' '.join(sorted(r['TAG'] for r in DBF(sys.argv[1]))))
)",
                            {path}),
                  expected);
        EXPECT_EQ(RunPerl(R"(
use XBase;
my $t = XBase->new($ARGV[0]) or die XBase->errstr;
my @tags = map { my ($del, $tag) = $t->get_record($_, 'TAG'); $tag =~ s/ +$//; $tag }
           (0 .. $t->last_record);
print join(' ', sort @tags), "\n";
)",
                          {path}),
                  expected);
    }
}
