/*
 * Tests the stream classes through their typed helpers: little-endian writes and reads on
 * TMemoryStream, errors on short reads and writes, reserved room versus size, seeking past the end
 * with zero fill, TStringStream's text bytes, and TFileStream's open modes, share flags,
 * byte-range locking and open or create errors. The position is shared by every write and read, so
 * each test rewinds with SetPosition or Seek before reading back. The file tests run inside a
 * QTemporaryDir. Each TFileStream sits in its own block so the file is closed before the next mode
 * opens it. Errors are checked by comparing MessageOf's text for the named exception type.
 */
#include "Classes.h"
#include "Streams.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <cmath>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

TEST(TStreamTest, LittleEndianValuesHaveExactBytes) {
    TMemoryStream ms;
    ms.WriteByte(0xAB);
    ms.WriteInt16(-2);
    ms.WriteWord(0x1234);
    ms.WriteInt32(0x01020304);
    ms.WriteDWord(0xFFFFFFFEu);
    ms.WriteInt64(-1);
    ms.WriteDouble(1.0);
    // The extended form takes ten bytes, not eight, as the length total below shows.
    ms.WriteExtended(1.0);
    ms.WriteBytes("xy");
    // Each value is laid out least significant byte first with no padding, so 0x1234 appears as 34
    // 12. The explicit length of 39 is needed because the literal holds zero bytes, which would
    // otherwise end the QByteArray at the first of them.
    const QByteArray expected("\xAB"
                              "\xFE\xFF"
                              "\x34\x12"
                              "\x04\x03\x02\x01"
                              "\xFE\xFF\xFF\xFF"
                              "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
                              "\x00\x00\x00\x00\x00\x00\xF0\x3F"
                              "\x00\x00\x00\x00\x00\x00\x00\x80\xFF\x3F"
                              "xy",
                              1 + 2 + 2 + 4 + 4 + 8 + 8 + 10 + 2);
    EXPECT_EQ(ms.GetBytes(), expected);
    EXPECT_EQ(ms.GetSize(), expected.size());

    // Writes leave the position at the end, so rewinding is required. The reads then take the
    // values back in the same order and widths as the writes.
    ms.SetPosition(0);
    EXPECT_EQ(ms.ReadByte(), 0xAB);
    EXPECT_EQ(ms.ReadInt16(), -2);
    EXPECT_EQ(ms.ReadWord(), 0x1234);
    EXPECT_EQ(ms.ReadInt32(), 0x01020304);
    EXPECT_EQ(ms.ReadDWord(), 0xFFFFFFFEu);
    EXPECT_EQ(ms.ReadInt64(), -1);
    EXPECT_EQ(ms.ReadDouble(), 1.0);
    EXPECT_EQ(ms.ReadExtended(), 1.0);
    EXPECT_EQ(ms.ReadBytes(2), QByteArray("xy"));
}

TEST(TStreamTest, ExtendedRoundTrip) {
    // The values include zero, very large and very tiny magnitudes and the smallest subnormal
    // double. Each must survive the ten-byte form exactly, hence EXPECT_EQ rather than a
    // tolerance.
    for (double v : {0.0, -2.5, 3.141592653589793, 1e300, -1e-300, 4.9e-324, 123456789.125}) {
        TMemoryStream ms;
        ms.WriteExtended(v);
        ms.SetPosition(0);
        EXPECT_EQ(ms.ReadExtended(), v);
    }
}

TEST(TStreamTest, ShortReadsAndWritesRaise) {
    TMemoryStream ms;
    ms.WriteBytes("abc");
    ms.SetPosition(1);
    char buf[8];
    // Read itself reports what it got; ReadBuffer insists.
    EXPECT_EQ(ms.Read(buf, 8), 2);
    ms.SetPosition(1);
    EXPECT_EQ(MessageOf<EReadError>([&] { ms.ReadBuffer(buf, 3); }), "Stream read error");
    ms.SetPosition(2);
    // At position 2 one byte remains, fewer than the four ReadInt32 needs.
    EXPECT_EQ(MessageOf<EReadError>([&] { ms.ReadInt32(); }), "Stream read error");
    ms.SetPosition(3);
    // At position 3 nothing is left, so even a single byte cannot be read.
    EXPECT_THROW(ms.ReadByte(), EStreamError);
    ms.SetPosition(3);
    ms.ReadBuffer(buf, 0); // nothing asked, nothing raised
    // a count beyond what is left is refused before anything is allocated for it
    ms.SetPosition(1);
    // 2^50 bytes far exceeds the two that are left. The failed read must leave the position at 1,
    // which the next two lines check.
    EXPECT_EQ(MessageOf<EReadError>([&] { ms.ReadBytes(int64_t(1) << 50); }), "Stream read error");
    EXPECT_EQ(ms.GetPosition(), 1);
    EXPECT_EQ(ms.ReadBytes(2), QByteArray("bc"));

    TMemoryStream target;
    ms.SetPosition(0);
    // Ten bytes are asked for from a three-byte source, so the copy fails.
    EXPECT_EQ(MessageOf<EReadError>([&] { target.CopyFrom(&ms, 10); }), "Stream read error");
    EXPECT_EQ(target.CopyFrom(&ms, 0), 3); // whole source from its beginning
    // Only the last three bytes are checked, so whatever the failed copy may have left in target
    // does not matter.
    EXPECT_EQ(target.GetBytes().right(3), QByteArray("abc"));
}

// Room made ahead changes neither the size nor the bytes, and a gap written over inside it
// reads as zeros like any other.
TEST(TStreamTest, RoomMadeAheadIsNotContents) {
    TMemoryStream ms;
    ms.WriteBytes("abc");
    ms.Reserve(1000);
    // A Reserve below the current room neither shrinks the room nor touches the contents.
    ms.Reserve(10); // less than there is: nothing changes
    EXPECT_EQ(ms.GetSize(), 3);
    EXPECT_EQ(ms.GetPosition(), 3);
    EXPECT_EQ(ms.GetBytes(), QByteArray("abc"));
    // Seeking to 6 past a size of 3 and writing one byte fills offsets 3 to 5 with zeros, giving a
    // size of 7.
    ms.Seek(6, soFromBeginning);
    ms.WriteByte('x');
    EXPECT_EQ(ms.GetBytes(), QByteArray("abc\0\0\0x", 7));
    // Growing with SetSize zero-fills the two new bytes as well.
    ms.SetSize(9);
    EXPECT_EQ(ms.GetBytes(), QByteArray("abc\0\0\0x\0\0", 9));
}

TEST(TStreamTest, MemoryStreamSizeAndPosition) {
    TMemoryStream ms;
    ms.Seek(4, soFromBeginning);
    ms.WriteByte('x'); // the gap is zero-filled
    EXPECT_EQ(ms.GetBytes(), QByteArray("\0\0\0\0x", 5));
    // The size is 5, so two before the end is 3, and one forward from there is 4.
    EXPECT_EQ(ms.Seek(-2, soFromEnd), 3);
    EXPECT_EQ(ms.Seek(1, soFromCurrent), 4);
    // Shrinking below the position pulls the position back to the new size of 2.
    ms.SetSize(2);
    EXPECT_EQ(ms.GetPosition(), 2);
    // The shrink dropped the 'x', so growing back to 4 yields only zeros.
    ms.SetSize(4);
    EXPECT_EQ(ms.GetBytes(), QByteArray(4, '\0'));
    // A position of 10 beyond a size of 4 is allowed. Reading there returns 0 bytes rather than
    // raising.
    ms.Seek(10, soBeginning);
    char c;
    EXPECT_EQ(ms.Read(&c, 1), 0);
    ms.Clear();
    EXPECT_EQ(ms.GetSize(), 0);
    EXPECT_EQ(ms.GetPosition(), 0);

    TStringStream ss(QStringLiteral("Київ"));
    // The four letters become four bytes, one per character.
    EXPECT_EQ(ss.GetBytes(), QByteArray("\xCA\xE8\xBF\xE2"));
    ss.Seek(0, soEnd);
    ss.WriteString(QStringLiteral("!"));
    EXPECT_EQ(ss.GetDataString(), QStringLiteral("Київ!"));
    ss.SetPosition(1);
    // ReadString takes at most the count given, so 100 stops at the end. Starting from position 1
    // skips the first letter.
    EXPECT_EQ(ss.ReadString(100), QStringLiteral("иїв!"));
}

TEST(TFileStreamTest, CreateOpenAndErrors) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath("data.bin");
    {
        TFileStream f(name, fmCreate | fmShareExclusive);
        // The creation flag is not reported back: GetShareMode gives only the share part.
        EXPECT_EQ(f.GetShareMode(), fmShareExclusive);
        f.WriteInt32(42);
        f.WriteBytes("tail");
        // Four bytes of the integer plus four of "tail".
        EXPECT_EQ(f.GetSize(), 8);
    }
    {
        TFileStream f(name, fmOpenReadWrite | fmShareDenyNone);
        // The descriptor takes byte-range locks.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = 4;
        // F_SETLK returns 0 only when the write lock is granted, which needs Handle to be a
        // descriptor open for writing.
        EXPECT_EQ(fcntl(f.Handle(), F_SETLK, &lock), 0);
        EXPECT_EQ(f.ReadInt32(), 42);
        f.Seek(0, soEnd);
        f.WriteByte('!');
        // Appending '!' made 9 bytes. SetSize(6) truncates the file to the integer and "ta".
        f.SetSize(6);
        EXPECT_EQ(f.GetSize(), 6);
    }
    {
        TFileStream f(name, fmOpenRead);
        EXPECT_EQ(f.ReadAll(), QByteArray("\x2A\0\0\0ta", 6));
        // A read-only open refuses writes with EWriteError.
        EXPECT_EQ(MessageOf<EWriteError>([&] { f.WriteByte(1); }), "Stream write error");
    }
    TMemoryStream ms;
    ms.LoadFromFile(name);
    EXPECT_EQ(ms.GetSize(), 6);
    // LoadFromFile leaves the position at 0, ready for reading.
    EXPECT_EQ(ms.GetPosition(), 0);

    const QString missing = dir.filePath("missing.bin");
    QString msg = MessageOf<EFOpenError>([&] { TFileStream f(missing, fmOpenRead); });
    // The message quotes the name and then appends the system's error text.
    EXPECT_TRUE(msg.startsWith("Cannot open file \"" + missing + "\". ")) << msg.toStdString();
    EXPECT_TRUE(msg.contains("No such file")) << msg.toStdString();
    // Opening a directory as a file also fails with EFOpenError.
    msg = MessageOf<EFOpenError>([&] { TFileStream f(dir.path(), fmOpenRead); });
    EXPECT_TRUE(msg.startsWith("Cannot open file")) << msg.toStdString();
    const QString noFolder = dir.filePath("no/such/folder.bin");
    // Creation fails because the parent folders do not exist.
    msg = MessageOf<EFCreateError>([&] { TFileStream f(noFolder, fmCreate); });
    EXPECT_TRUE(msg.startsWith("Cannot create file \"" + noFolder + "\". ")) << msg.toStdString();

    // String lists through files, in Windows-1251.
    TStringList list;
    list.SetStringList({"Іванов", "Петренко"});
    const QString textName = dir.filePath("list.txt");
    list.SaveToFile(textName);
    TMemoryStream raw;
    raw.LoadFromFile(textName);
    EXPECT_EQ(raw.GetBytes(),
              QByteArray("\xB2\xE2\xE0\xED\xEE\xE2\r\n\xCF\xE5\xF2\xF0\xE5\xED\xEA\xEE\r\n"));
    TStringList back;
    back.LoadFromFile(textName);
    // Loading with the same encoding restores the same strings.
    EXPECT_EQ(back.ToStringList(), list.ToStringList());
}
