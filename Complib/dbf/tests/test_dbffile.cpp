// The table file: the byte layout, the record-count repair, refusing damaged files, the field
// encodings, and tables read back by an independent reader.
#include "DbfTestSupport.h"
#include "Dbf_DbfFile.h"

#include "Dates.h"

#include <cmath>

namespace {

// Starts from a record of spaces, lets InitRecord set its defaults, then stores the given texts as
// strings into fields 0, 1, ... in order.
QByteArray recordOf(TDbfFile& f, std::initializer_list<const char*> values) {
    QByteArray rec(f.RecordSize(), ' ');
    f.InitRecord(rec.data());
    int i = 0;
    for (const char* v : values) {
        QByteArray bytes(v);
        f.SetFieldData(i++, ftString, &bytes, rec.data());
    }
    return rec;
}

// Makes an empty dBase IV table with TABNOM C(5) and STAJ C(3) and no records; FinishCreate gets a
// memo extension and block size even though no field is a memo.
void createSeniority(const QString& path) {
    TDbfFile f(path);
    f.SetMode(pfExclusiveCreate);
    f.SetDbfVersion(xBaseIV);
    f.Open();
    TDbfFieldDefs defs;
    defs.Add("TABNOM", ftString, 5);
    defs.Add("STAJ", ftString, 3);
    f.FinishCreate(defs, ".dbt", 512);
}

// Expected bytes of the table from createSeniority: a 32-byte main header, two 32-byte field
// descriptors at 32 and 64, the 0x0D end of descriptors at 96 and the 0x1A end of file at 97.
// Header size 32 + 2 × 32 + 1 = 97; record size 1 (deletion flag) + 5 + 3 = 9. The date bytes 1 to
// 3 stay zero and are compared masked.
QByteArray seniorityHeader() {
    QByteArray e(98, '\0');
    e[0] = 0x03;
    e[8] = 0x61;  // header size 97
    e[10] = 0x09; // record size 9
    // byte 29: no language driver row for code page 1251
    memcpy(e.data() + 32, "TABNOM", 6);
    // A descriptor holds its type at offset 11 and its length at 16: 32 + 11 = 43 and 32 + 16 =
    // 48.
    e[43] = 'C';
    e[48] = 5;
    memcpy(e.data() + 64, "STAJ", 4);
    e[75] = 'C';
    e[80] = 3;
    e[96] = 0x0D;
    e[97] = 0x1A;
    return e;
}

// Zeroes the last-update date (bytes 1 to 3: year, month, day) so the comparison does not depend
// on today; the test checks those bytes on their own.
QByteArray maskDate(QByteArray b) {
    for (int i = 1; i <= 3 && i < b.size(); ++i)
        b[i] = 0;
    return b;
}

} // namespace

TEST(DbfFile, SeniorityTableIsTheWorked98Bytes) {
    QTemporaryDir dir;
    QString path = dir.filePath("staj.dbf");
    createSeniority(path);
    QByteArray b = ReadAll(path);
    ASSERT_EQ(b.size(), 98);
    EXPECT_EQ(maskDate(b).toHex(' ').toStdString(), seniorityHeader().toHex(' ').toStdString());
    int y, m, d;
    DecodeDate(Date(), y, m, d);
    // The year byte counts years since 1900, e.g. 2025 is stored as 125.
    EXPECT_EQ(uint8_t(b[1]), y - 1900);
    EXPECT_EQ(b[2], m);
    EXPECT_EQ(b[3], d);
}

// Each insert returns the new record number; after two records the file is 97 + 2 × 9 + 1 = 116
// bytes, the end marker moved behind the second record.
TEST(DbfFile, AppendGrowsByOneRecordAndMovesTheEndMarker) {
    for (TPagedFileMode mode : {pfExclusiveOpen, pfReadWriteOpen}) {
        QTemporaryDir dir;
        QString path = dir.filePath("staj.dbf");
        createSeniority(path);
        {
            TDbfFile f(path);
            f.SetMode(mode);
            f.Open();
            QByteArray rec = recordOf(f, {"00012", "123"});
            EXPECT_EQ(f.InsertRecord(rec.data()), 1);
            QByteArray rec2 = recordOf(f, {"7", "5"});
            EXPECT_EQ(f.InsertRecord(rec2.data()), 2);
        }
        QByteArray b = ReadAll(path);
        ASSERT_EQ(b.size(), 116) << mode;
        EXPECT_EQ(GetU32LE(b.constData() + 4), 2u);
        EXPECT_EQ(b.mid(97, 9), QByteArray(" 00012123"));
        // The first byte of each record is the deletion flag (a space); shorter texts are padded
        // with spaces on the right, so "7" fills five bytes.
        EXPECT_EQ(b.mid(106, 9), QByteArray(" 7    5  "));
        EXPECT_EQ(b[115], 0x1A);
        QByteArray head = seniorityHeader();
        // Only the count changed among bytes 4 to 96: byte 4, its low byte, is now 2.
        EXPECT_EQ(maskDate(b.left(97)).mid(4, 93), head.mid(4, 93).replace(0, 1, "\x02"));
    }
}

// The header claims 10 records, but the 68 bytes past the header are 7 × 9 + 5, and the five
// trailing bytes form no whole record, so the repaired count is 7.
TEST(DbfFile, RecordCountRepairIsWrittenUnlessReadOnly) {
    QTemporaryDir dir;
    QString path = dir.filePath("t.dbf");
    createSeniority(path);
    {
        TDbfFile f(path);
        f.SetMode(pfExclusiveOpen);
        f.Open();
        for (int i = 0; i < 7; ++i) {
            QByteArray rec = recordOf(f, {"1", "2"});
            f.InsertRecord(rec.data());
        }
    }
    QByteArray b = ReadAll(path);
    PutU32LE(b.data() + 4, 10);
    b.append("\x1A\x1A\x1A\x1A"); // a partly written record never counts
    WriteAll(path, b);

    {
        TDbfFile f(path);
        f.SetMode(pfReadOnly);
        f.Open();
        EXPECT_EQ(f.GetRecordCount(), 7);
        // The count held in memory is repaired too, while a read-only file stays byte for byte as
        // it was.
        EXPECT_EQ(f.HeaderRecordCount(), 7u);
        f.Close();
        EXPECT_EQ(ReadAll(path), b) << "a read-only open leaves the file alone";
    }
    // a shared open writes the count alone, at once; an exclusive one at its close
    for (TPagedFileMode mode : {pfReadWriteOpen, pfExclusiveOpen}) {
        // Rewritten on each pass, so both modes start from the claimed count of 10.
        WriteAll(path, b);
        TDbfFile f(path);
        f.SetMode(mode);
        f.Open();
        EXPECT_EQ(f.GetRecordCount(), 7) << mode;
        if (mode == pfReadWriteOpen) {
            QByteArray repaired = b;
            PutU32LE(repaired.data() + 4, 7);
            EXPECT_EQ(ReadAll(path), repaired);
        }
        f.Close();
        // Whichever mode, the file ends with 7 in the header once closed.
        EXPECT_EQ(GetU32LE(ReadAll(path).constData() + 4), 7u) << mode;
    }
}

// Each damage is applied to a fresh valid table; opening it exclusively or shared must throw
// "Invalid DBF file." and write nothing, so the bytes on disk stay exactly the damaged ones.
TEST(DbfFile, DamagedFilesAreRefusedAndLeftUntouched) {
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
    };
    const Case cases[] = {
        {"unknown version byte", [](QByteArray& b) { b[0] = 0x07; }},
        {"header size 0", [](QByteArray& b) { PutU16LE(b.data() + 8, 0); }},
        {"record size 0", [](QByteArray& b) { PutU16LE(b.data() + 10, 0); }},
        {"header size past the end", [](QByteArray& b) { PutU16LE(b.data() + 8, 5000); }},
        {"field sizes do not add up", [](QByteArray& b) { b[48] = 6; }},
        {"empty field name", [](QByteArray& b) { memset(b.data() + 32, 0, 11); }},
        {"unknown field type", [](QByteArray& b) { b[43] = 'X'; }},
        // binary fields have fixed widths: reading them from a narrower slot would run past it
        {"integer field of 3 bytes", [](QByteArray& b) { b[75] = 'I'; }},
        {"time stamp of 3 bytes", [](QByteArray& b) { b[75] = '@'; }},
        {"double of 3 bytes", [](QByteArray& b) { b[75] = 'O'; }},
        {"autoincrement of 3 bytes", [](QByteArray& b) { b[75] = '+'; }},
        {"short file", [](QByteArray& b) { b.truncate(20); }},
        {"descriptor past the header",
         [](QByteArray& b) {
             // A header size of 70 ends inside the second descriptor (bytes 64 to 95), and with
             // the 0x0D at 96 gone nothing ends the descriptors inside the header.
             PutU16LE(b.data() + 8, 70);
             b[96] = ' ';
         }},
    };
    // Each case gets its own folder, so no damage carries over to the next case.
    for (const Case& c : cases) {
        QTemporaryDir dir;
        QString path = dir.filePath("bad.dbf");
        createSeniority(path);
        QByteArray b = ReadAll(path);
        c.damage(b);
        WriteAll(path, b);
        for (TPagedFileMode mode : {pfExclusiveOpen, pfReadWriteOpen}) {
            TDbfFile f(path);
            f.SetMode(mode);
            try {
                f.Open();
                ADD_FAILURE() << c.what << ": opened";
            } catch (const EDbfError& e) {
                EXPECT_EQ(e.Message, "Invalid DBF file.") << c.what;
            }
            EXPECT_EQ(ReadAll(path), b) << c.what;
        }
    }
}

// A zero-length file opens but reports that it still needs creating; a missing file with a mode
// that does not create throws and is not made.
TEST(DbfFile, EmptyFileNeedsCreationAndMissingFileIsAnError) {
    QTemporaryDir dir;
    QString path = dir.filePath("empty.dbf");
    WriteAll(path, {});
    TDbfFile f(path);
    f.SetMode(pfReadWriteOpen);
    f.Open();
    EXPECT_TRUE(f.NeedsCreation());
    f.Close();

    TDbfFile g(dir.filePath("missing.dbf"));
    g.SetMode(pfReadWriteOpen);
    try {
        g.Open();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Open: file not found: \"" + dir.filePath("missing.dbf") + "\".");
    }
    EXPECT_FALSE(FileExists(dir.filePath("missing.dbf")));
}

// The createSeniority table starts with 0x03 and has 0 at byte 29, so nothing in the file marks it
// as dBase IV even though it was created as one.
TEST(DbfFile, DBaseIVWithLanguageByteZeroOpensAsDBaseIII) {
    QTemporaryDir dir;
    QString path = dir.filePath("t.dbf");
    createSeniority(path);
    TDbfFile f(path);
    f.SetMode(pfReadOnly);
    f.Open();
    EXPECT_EQ(f.DbfVersion(), xBaseIII);
}

// ---- field encodings --------------------------------------------------------------------

class FieldCodec : public ::testing::Test {
protected:
    // Builds a dBase VII table whose nine fields the tests address by position (0 = N3 ... 8 = C);
    // rec is a fresh record from InitRecord.
    void SetUp() override {
        path = dir.filePath("f.dbf");
        file = std::make_unique<TDbfFile>(path);
        file->SetMode(pfExclusiveCreate);
        file->SetDbfVersion(xBaseVII);
        file->Open();
        TDbfFieldDefs defs;
        defs.DbfVersion = xBaseVII;
        auto add = [&](const char* name, char type, int size, int prec) {
            TDbfFieldDef* d = defs.Add();
            d->SetFieldName(name);
            d->SetNativeFieldType(type);
            d->SetSize(size);
            d->SetPrecision(prec);
        };
        add("N3", 'N', 3, 0);
        add("N4", 'N', 4, 0);
        add("F82", 'F', 8, 2);
        add("I", 'I', 4, 0);
        add("O", 'O', 8, 0);
        add("TS", '@', 8, 0);
        add("D", 'D', 8, 0);
        add("L", 'L', 1, 0);
        add("C", 'C', 6, 0);
        file->FinishCreate(defs, ".dbt", 512);
        rec = QByteArray(file->RecordSize(), ' ');
        file->InitRecord(rec.data());
    }
    // The raw bytes of one field in rec, taken at its offset and size.
    QByteArray bytes(int field) const {
        TDbfFieldDef* d = file->FieldDefs()->GetItems(field);
        return rec.mid(d->Offset, d->GetSize());
    }
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<TDbfFile> file;
    QByteArray rec;
};

TEST_F(FieldCodec, NumbersAsText) {
    int32_t v = -5;
    // Text numbers are right aligned and zero padded to the width: -5 in 4 bytes is "-005".
    file->SetFieldData(1, ftInteger, &v, rec.data());
    EXPECT_EQ(bytes(1), QByteArray("-005"));
    v = 345;
    file->SetFieldData(0, ftInteger, &v, rec.data());
    EXPECT_EQ(bytes(0), QByteArray("345"));
    v = 12345; // does not fit: refused, the field keeps its value
    EXPECT_THROW(file->SetFieldData(0, ftInteger, &v, rec.data()), EDbfError);
    EXPECT_EQ(bytes(0), QByteArray("345"));
    double d = -1234.567;
    file->SetFieldData(2, ftFloat, &d, rec.data());
    EXPECT_EQ(bytes(2), QByteArray("-1234.57"));
    double back = 0;
    ASSERT_TRUE(file->GetFieldData(2, ftFloat, &back, rec.constData()));
    EXPECT_DOUBLE_EQ(back, -1234.57);
    // 123456 written with 2 decimals is "123456.00", 9 characters in an 8-byte field, so it is
    // refused.
    d = 123456.0;
    EXPECT_THROW(file->SetFieldData(2, ftFloat, &d, rec.data()), EDbfError);
    // A null writes spaces, and a field of spaces reads back as no value.
    file->SetFieldData(2, ftFloat, nullptr, rec.data());
    EXPECT_EQ(bytes(2), QByteArray(8, ' '));
    EXPECT_FALSE(file->GetFieldData(2, ftFloat, &back, rec.constData()));
}

TEST_F(FieldCodec, BinaryFieldsAndTheirNulls) {
    // a new record holds nulls in the binary fields
    EXPECT_FALSE(file->GetFieldData(3, ftInteger, nullptr, rec.constData()));
    EXPECT_FALSE(file->GetFieldData(4, ftFloat, nullptr, rec.constData()));
    EXPECT_FALSE(file->GetFieldData(5, ftDateTime, nullptr, rec.constData()));

    // Integers are stored big endian with the sign bit flipped, so byte order sorts as number
    // order: 1 becomes 0x80000001 and -2 (0xfffffffe) becomes 0x7ffffffe.
    int32_t i = 1;
    file->SetFieldData(3, ftInteger, &i, rec.data());
    EXPECT_EQ(bytes(3).toHex(), QByteArray("80000001"));
    i = -2;
    file->SetFieldData(3, ftInteger, &i, rec.data());
    EXPECT_EQ(bytes(3).toHex(), QByteArray("7ffffffe"));
    int32_t back = 0;
    ASSERT_TRUE(file->GetFieldData(3, ftInteger, &back, rec.constData()));
    EXPECT_EQ(back, -2);
    // INT32_MIN with its sign bit flipped is 0x00000000, the bytes that mean null.
    i = INT32_MIN; // would read back as null
    EXPECT_THROW(file->SetFieldData(3, ftInteger, &i, rec.data()), EDbfError);
    file->SetFieldData(3, ftInteger, nullptr, rec.data());
    EXPECT_EQ(bytes(3).toHex(), QByteArray("00000000"));

    // Doubles are stored big endian: a positive one gets its sign bit set (1.0 = 0x3ff0... becomes
    // 0xbff0...) and a negative one has every bit inverted (-1.0 = 0xbff0... becomes 0x400f...).
    double o = 1.0;
    file->SetFieldData(4, ftFloat, &o, rec.data());
    EXPECT_EQ(bytes(4).toHex(), QByteArray("bff0000000000000"));
    o = -1.0;
    file->SetFieldData(4, ftFloat, &o, rec.data());
    EXPECT_EQ(bytes(4).toHex(), QByteArray("400fffffffffffff"));
    double ob = 0;
    ASSERT_TRUE(file->GetFieldData(4, ftFloat, &ob, rec.constData()));
    EXPECT_EQ(ob, -1.0);
    file->SetFieldData(4, ftFloat, nullptr, rec.data());
    EXPECT_EQ(bytes(4), QByteArray(8, '\0'));
}

TEST_F(FieldCodec, TimeStampScaleIsDaysFromYearOne) {
    // 30.12.1899 00:00 is day 693594: 693594 x 86400000 ms as a big-endian double
    double zero = 0.0;
    file->SetFieldData(5, ftDateTime, &zero, rec.data());
    double ms = 693594.0 * 86400000.0;
    uint64_t bits;
    memcpy(&bits, &ms, 8);
    QByteArray expected(8, '\0');
    PutU64BE(expected.data(), bits);
    EXPECT_EQ(bytes(5).toHex(), expected.toHex());
    // Unlike the double field, the time stamp is the plain big-endian double with no bits flipped.
    EXPECT_EQ(bytes(5).toHex(), QByteArray("42cb405d842c0000"));

    TDateTime when = EncodeDateTime(2024, 2, 29, 13, 45, 30, 250);
    file->SetFieldData(5, ftDateTime, &when, rec.data());
    double back = 0;
    ASSERT_TRUE(file->GetFieldData(5, ftDateTime, &back, rec.constData()));
    EXPECT_NEAR(back, when, 1e-9);
    TDateTime old = EncodeDateTime(1850, 6, 1, 6, 0, 0, 0); // before 1899: negative values
    file->SetFieldData(5, ftDateTime, &old, rec.data());
    ASSERT_TRUE(file->GetFieldData(5, ftDateTime, &back, rec.constData()));
    EXPECT_NEAR(back, old, 1e-9);

    // a damaged stamp (not a number, or outside 01.01.0001 .. 31.12.9999) reads as 0, as a
    // damaged date does
    const double day = 86400000.0;
    // NaN, the infinities, huge values, half a day (before day 1), 3652060 days (past 31.12.9999)
    // and a negative day count are all stored below.
    for (double raw : {std::nan(""), HUGE_VAL, -HUGE_VAL, -1e300, 1e300, 0.5 * day, 3652060.0 * day,
                       -693594.0 * day}) {
        memcpy(&bits, &raw, 8);
        // The raw bits go straight into the record at the field's offset, past SetFieldData's
        // checks.
        PutU64BE(rec.data() + file->FieldDefs()->GetItems(5)->Offset, bits);
        back = -1;
        ASSERT_TRUE(file->GetFieldData(5, ftDateTime, &back, rec.constData())) << raw;
        EXPECT_EQ(back, 0.0) << raw;
    }
}

// Dates are YYYYMMDD text, and a bad month reads as 0 with success, not as null; booleans are
// written "T" and a lower-case "t" reads as true; text keeps its leading spaces, drops the right
// padding on read and is cut to the field width when longer.
TEST_F(FieldCodec, DatesBooleansAndText) {
    TDateTime d = EncodeDate(2026, 12, 9);
    file->SetFieldData(6, ftDate, &d, rec.data());
    EXPECT_EQ(bytes(6), QByteArray("20261209"));
    double back = -1;
    ASSERT_TRUE(file->GetFieldData(6, ftDate, &back, rec.constData()));
    EXPECT_EQ(back, d);
    memcpy(rec.data() + file->FieldDefs()->GetItems(6)->Offset, "20261309", 8); // month 13
    ASSERT_TRUE(file->GetFieldData(6, ftDate, &back, rec.constData()));
    EXPECT_EQ(back, 0.0);

    bool b = true;
    file->SetFieldData(7, ftBoolean, &b, rec.data());
    EXPECT_EQ(bytes(7), QByteArray("T"));
    rec[file->FieldDefs()->GetItems(7)->Offset] = 't';
    bool bb = false;
    ASSERT_TRUE(file->GetFieldData(7, ftBoolean, &bb, rec.constData()));
    EXPECT_TRUE(bb);

    EXPECT_FALSE(file->GetFieldData(8, ftString, nullptr, rec.constData())) << "only spaces";
    QByteArray s("  ab");
    file->SetFieldData(8, ftString, &s, rec.data());
    EXPECT_EQ(bytes(8), QByteArray("  ab  "));
    QByteArray out;
    ASSERT_TRUE(file->GetFieldData(8, ftString, &out, rec.constData()));
    EXPECT_EQ(out, QByteArray("  ab"));
    QByteArray longer("abcdefgh");
    file->SetFieldData(8, ftString, &longer, rec.data());
    EXPECT_EQ(bytes(8), QByteArray("abcdef"));
}

// Builds a small FoxPro-style table: header 32 + 64 + 1 bytes, plus 263 with the back link (360 in
// all), records of 1 + 4 + 5 = 10 bytes, two records and the end marker. Versions 0x30, 0x31 and
// 0xF5 with two character or numeric fields are read; a 5-byte 'I' or 'Y' field is refused with
// the file left as it was.
TEST(DbfFile, FoxProTablesAreReadOrRefused) {
    auto build = [](uint8_t version, bool backLink, char secondType) {
        int hs = 32 + 64 + 1 + (backLink ? 263 : 0);
        QByteArray b(hs, '\0');
        b[0] = char(version);
        PutU32LE(b.data() + 4, 2);
        PutU16LE(b.data() + 8, uint16_t(hs));
        PutU16LE(b.data() + 10, 1 + 4 + 5);
        memcpy(b.data() + 32, "NAME", 4);
        b[43] = 'C';
        b[48] = 4;
        memcpy(b.data() + 64, "QTY", 3);
        b[75] = secondType;
        b[80] = 5;
        b[96] = 0x0D;
        b += " abcd   12";
        b += " xyz   -3 ";
        b += '\x1A';
        return b;
    };
    struct Case {
        uint8_t version;
        bool backLink;
        char type;
        bool readable;
    };
    const Case cases[] = {{0x30, true, 'N', true},
                          {0x31, true, 'N', true},
                          {0xF5, false, 'N', true},
                          {0x30, true, 'I', false},
                          {0x30, true, 'Y', false}};
    for (const Case& c : cases) {
        QTemporaryDir dir;
        QString path = dir.filePath("fox.dbf");
        QByteArray bytes = build(c.version, c.backLink, c.type);
        WriteAll(path, bytes);
        TDbfFile f(path);
        f.SetMode(pfReadOnly);
        if (!c.readable) {
            EXPECT_THROW(f.Open(), EDbfError) << int(c.version) << c.type;
            EXPECT_EQ(ReadAll(path), bytes);
            continue;
        }
        f.Open();
        ASSERT_EQ(f.FieldDefs()->Count(), 2);
        EXPECT_EQ(f.GetRecordCount(), 2);
        QByteArray rec(f.RecordSize(), ' ');
        // Record 2 is " xyz   -3 ": the name comes back without its right padding and "  -3 "
        // reads as -3.
        f.ReadRecord(2, rec.data());
        QByteArray name;
        ASSERT_TRUE(f.GetFieldData(0, ftString, &name, rec.constData()));
        EXPECT_EQ(name, QByteArray("xyz"));
        double qty = 0;
        ASSERT_TRUE(f.GetFieldData(1, ftFloat, &qty, rec.constData()));
        EXPECT_EQ(qty, -3.0);
    }
}
