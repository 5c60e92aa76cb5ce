// The dataset component: the seniority table as the application writes it, browsing,
// editing and deleting, every field type at the three levels, memos, code pages.
#include "BlobChangeCheck.h"
#include "CodePages.h"
#include "DbfTestSupport.h"
#include "Dbf.h"
#include "Dbf_Lang.h"

#include "Dates.h"

#include <memory>

namespace {

// The application's sequence: clear the definitions, two text fields, create, open,
// append one record per employee, close.
void writeSeniority(TDbfTable& t, const QList<QPair<QString, QString>>& rows) {
    t.Close();
    t.SetTableName("staj.dbf");
    t.GetFieldDefs()->Clear();
    t.GetFieldDefs()->Add("TABNOM", ftString, 5, false);
    t.GetFieldDefs()->Add("STAJ", ftString, 3, false);
    t.CreateTable();
    t.Open();
    for (const auto& r : rows) {
        t.Append();
        t.FieldByName("TABNOM")->SetAsString(r.first);
        t.FieldByName("STAJ")->SetAsString(r.second);
        t.Post();
    }
    t.Close();
}

QStringList readAll(TDbfTable& t, const QString& field) {
    QStringList out;
    t.First();
    while (!t.Eof()) {
        out << t.FieldByName(field)->GetAsString();
        t.Next();
    }
    return out;
}

} // namespace

TEST(DbfTable, SeniorityTableThroughTheDataset) {
    QTemporaryDir dir;
    TDbfTable t(nullptr);
    t.SetFilePath(dir.path());
    writeSeniority(t, {});
    QByteArray empty = ReadAll(dir.filePath("staj.dbf"));
    ASSERT_EQ(empty.size(), 98);
    EXPECT_EQ(empty[0], 0x03);
    EXPECT_EQ(GetU16LE(empty.constData() + 8), 97);
    EXPECT_EQ(GetU16LE(empty.constData() + 10), 9);
    EXPECT_EQ(empty.mid(32, 11), QByteArray("TABNOM\0\0\0\0\0", 11));
    EXPECT_EQ(empty[97], 0x1A);

    writeSeniority(t, {{"00012", "123"}, {"7", "5"}, {"12345", "0"}});
    QByteArray b = ReadAll(dir.filePath("staj.dbf"));
    ASSERT_EQ(b.size(), 97 + 3 * 9 + 1);
    EXPECT_EQ(GetU32LE(b.constData() + 4), 3u);
    EXPECT_EQ(b.mid(97, 27), QByteArray(" 00012123 7    5   123450  "));
    EXPECT_EQ(b.back(), 0x1A);

    QString out = RunPython(R"(
import sys
from dbfread import DBF
for r in DBF(sys.argv[1], encoding='cp866'):
    print(r['TABNOM'] + '|' + r['STAJ'])
)",
                            {dir.filePath("staj.dbf")});
    EXPECT_EQ(out, "00012|123\n7|5\n12345|0\n");

    t.Open();
    EXPECT_EQ(t.GetRecordCount(), 3);
    EXPECT_EQ(readAll(t, "TABNOM"), QStringList({"00012", "7", "12345"}));
    EXPECT_EQ(t.GetVersion(), "6.14");
    t.SetVersion("1.0");
    EXPECT_EQ(t.GetVersion(), "6.14");
}

// The texts of record i of a long append series: plain ASCII of every length the field
// takes, cut at its size, ending at a zero, empty, and letters of the table's code page.
QPair<QString, QString> seriesRow(int i) {
    switch (i % 6) {
    case 0:
        return {QString::number(i % 100000), QString::number(i % 1000)};
    case 1:
        return {QString::number(i) + "999999", "1234"};
    case 2:
        return {QString::fromUtf16(u"a\0bc", 4), ""};
    case 3:
        return {u"Шевч"_qs, u"Є1"_qs};
    case 4:
        return {"", "7"};
    default:
        return {" x", "y "};
    }
}

// What seriesRow(i) reads back as.
QPair<QString, QString> seriesReadBack(int i) {
    auto [tab, staj] = seriesRow(i);
    tab = tab.left(5);
    staj = staj.left(3);
    if (int zero = int(tab.indexOf(QChar(0))); zero >= 0) tab.truncate(zero);
    while (tab.endsWith(' '))
        tab.chop(1);
    while (staj.endsWith(' '))
        staj.chop(1);
    return {tab, staj};
}

// The table at path, opened afresh, holds the first count records of the series (record
// edited, when given, with STAJ "555").
void expectSeries(const QString& path, int count, int edited = 0) {
    TDbfTable t(nullptr);
    t.SetTableName(path);
    t.Open();
    EXPECT_EQ(t.GetRecordCount(), count);
    int i = 0;
    for (t.First(); !t.Eof(); t.Next(), ++i) {
        auto [tabText, stajText] = seriesReadBack(i);
        if (i + 1 == edited) stajText = "555";
        ASSERT_EQ(t.FieldByName("TABNOM")->GetAsString(), tabText) << i;
        ASSERT_EQ(t.FieldByName("STAJ")->GetAsString(), stajText) << i;
    }
    EXPECT_EQ(i, count);
}

// A table with its header's date set back to 1 January 2001, so that a date written later shows.
void createDatedBack(const QString& dir) {
    {
        TDbfTable t(nullptr);
        t.SetFilePath(dir);
        t.SetTableName("series.dbf");
        t.GetFieldDefs()->Add("TABNOM", ftString, 5, false);
        t.GetFieldDefs()->Add("STAJ", ftString, 3, false);
        t.CreateTable();
    }
    QByteArray b = ReadAll(dir + "/series.dbf");
    b[1] = 101;
    b[2] = 1;
    b[3] = 1;
    WriteAll(dir + "/series.dbf", b);
}

TEST(DbfTable, EmptyFilePathMeansTheProgramDirectory) {
    QString path = ProgramDirectory() + "staj.dbf";
    WriteAll(path, "not a table at all");
    {
        TDbfTable t(nullptr);
        writeSeniority(t, {{"1", "2"}});
        EXPECT_EQ(t.GetAbsolutePath(), ProgramDirectory());
    }
    QByteArray b = ReadAll(path);
    DeleteFile(path);
    ASSERT_EQ(b.size(), 107);
    EXPECT_EQ(b.mid(97, 9), QByteArray(" 1    2  "));

    TDbfTable t(nullptr);
    t.SetTableName("/tmp/sub/x.dbf");
    EXPECT_EQ(t.GetTableName(), "x.dbf");
    EXPECT_EQ(t.GetFilePath(), "/tmp/sub/");
}

TEST(DbfTable, BrowseEditDeleteAndShowDeleted) {
    QTemporaryDir dir;
    TDbfTable t(nullptr);
    t.SetFilePath(dir.path());
    writeSeniority(t, {{"1", "10"}, {"2", "20"}, {"3", "30"}});
    t.Open();
    t.First();
    t.Next();
    EXPECT_EQ(t.RecNo(), 2);
    t.Edit();
    t.FieldByName("STAJ")->SetAsString("22");
    t.Post();
    EXPECT_EQ(t.FieldByName("STAJ")->GetAsString(), "22");
    t.Delete();
    EXPECT_EQ(readAll(t, "TABNOM"), QStringList({"1", "3"}));
    t.SetShowDeleted(true);
    EXPECT_EQ(readAll(t, "TABNOM"), QStringList({"1", "2", "3"}));
    t.Close();

    QByteArray b = ReadAll(dir.filePath("staj.dbf"));
    ASSERT_EQ(b.size(), 97 + 27 + 1);
    EXPECT_EQ(b.mid(106, 9), QByteArray("*2    22 ")) << "deleted in place, not removed";
    EXPECT_EQ(GetU32LE(b.constData() + 4), 3u);

    // a cancelled edit writes nothing and frees the record
    t.SetShowDeleted(false);
    t.Open();
    t.Edit();
    t.FieldByName("STAJ")->SetAsString("99");
    t.Cancel();
    EXPECT_EQ(t.FieldByName("STAJ")->GetAsString(), "10");
    t.Close();
    EXPECT_EQ(ReadAll(dir.filePath("staj.dbf")), b);
}

TEST(DbfTable, MissingTableAndAutoCreate) {
    QTemporaryDir dir;
    TDbfTable t(nullptr);
    t.SetFilePath(dir.path());
    t.SetTableName("none.dbf");
    try {
        t.Open();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Open: file not found: \"" + dir.filePath("none.dbf") + "\".");
    }
    t.GetFieldDefs()->Add("A", ftString, 4);
    t.SetOpenMode(omAutoCreate);
    t.Open();
    EXPECT_TRUE(t.GetActive());
    EXPECT_TRUE(FileExists(dir.filePath("none.dbf")));
    t.Close();

    // an empty file is abandoned silently
    WriteAll(dir.filePath("empty.dbf"), {});
    TDbfTable e(nullptr);
    e.SetFilePath(dir.path());
    e.SetTableName("empty.dbf");
    EXPECT_THROW(e.Open(), EAbort);
    EXPECT_FALSE(e.GetActive());
}

TEST(DbfTable, EveryFieldTypeAtEachLevelReadsBack) {
    for (int level : {3, 4, 7}) {
        QTemporaryDir dir;
        TDbfTable t(nullptr);
        t.SetFilePath(dir.path());
        t.SetTableName("types.dbf");
        t.SetTableLevel(level);
        TFieldDefs* d = t.GetFieldDefs();
        d->Add("NAME", ftString, 12);
        d->Add("SMALL", ftSmallint);
        d->Add("INT", ftInteger);
        d->Add("AMOUNT", ftFloat);
        d->Add("OK", ftBoolean);
        d->Add("BORN", ftDate);
        d->Add("NOTE", ftMemo);
        if (level == 7) {
            d->Add("ID", ftAutoInc);
            d->Add("STAMP", ftDateTime);
            d->Add("DATA", ftBlob);
        }
        t.CreateTable();
        t.Open();
        TDateTime stamp = EncodeDateTime(2026, 12, 9, 21, 30, 15, 0);
        for (int i = 1; i <= 3; ++i) {
            t.Append();
            t.FieldByName("NAME")->SetAsString(QString("Запис %1").arg(i));
            t.FieldByName("SMALL")->SetAsInteger(-i);
            t.FieldByName("INT")->SetAsInteger(100000 * i);
            t.FieldByName("AMOUNT")->SetAsFloat(i * 1.25);
            t.FieldByName("OK")->SetAsBoolean(i % 2);
            t.FieldByName("BORN")->SetAsDateTime(EncodeDate(1990 + i, i, 10 + i));
            t.FieldByName("NOTE")->SetAsString(i == 2 ? QString() : QString("нотатка %1").arg(i));
            if (level == 7) {
                t.FieldByName("STAMP")->SetAsDateTime(stamp + i);
                static_cast<TBlobField*>(t.FieldByName("DATA"))
                    ->SetAsBytes(QByteArray("\x00\x1A\x1A\xFF", 4).repeated(i * 50));
            }
            t.Post();
        }
        t.Close();
        t.Open();
        EXPECT_EQ(t.GetTableLevel(), level) << "0x8B is level IV whatever byte 29 says";
        int i = 0;
        t.First();
        while (!t.Eof()) {
            ++i;
            EXPECT_EQ(t.FieldByName("NAME")->GetAsString(), QString("Запис %1").arg(i));
            EXPECT_EQ(t.FieldByName("SMALL")->GetAsInteger(), -i);
            EXPECT_EQ(t.FieldByName("INT")->GetAsInteger(), 100000 * i);
            EXPECT_DOUBLE_EQ(t.FieldByName("AMOUNT")->GetAsFloat(), i * 1.25);
            EXPECT_EQ(t.FieldByName("OK")->GetAsBoolean(), bool(i % 2));
            EXPECT_EQ(t.FieldByName("BORN")->GetAsDateTime(), EncodeDate(1990 + i, i, 10 + i));
            EXPECT_EQ(t.FieldByName("NOTE")->GetAsString(),
                      i == 2 ? QString() : QString("нотатка %1").arg(i));
            EXPECT_EQ(t.FieldByName("NOTE")->IsNull(), i == 2);
            if (level == 7) {
                EXPECT_EQ(t.FieldByName("ID")->GetAsInteger(), i);
                EXPECT_NEAR(t.FieldByName("STAMP")->GetAsDateTime(), stamp + i, 1e-8);
                EXPECT_EQ(static_cast<TBlobField*>(t.FieldByName("DATA"))->GetAsBytes(),
                          QByteArray("\x00\x1A\x1A\xFF", 4).repeated(i * 50))
                    << "binary bytes pass untouched";
            }
            t.Next();
        }
        EXPECT_EQ(i, 3) << "level " << level;
        // editing a memo with a longer value moves it; the others keep theirs
        t.First();
        t.Edit();
        t.FieldByName("NOTE")->SetAsString(QString(800, u'ж'));
        t.Post();
        t.Close();
        t.Open();
        EXPECT_EQ(t.FieldByName("NOTE")->GetAsString(), QString(800, u'ж'));
        t.Next();
        t.Next();
        EXPECT_EQ(t.FieldByName("NOTE")->GetAsString(), "нотатка 3");
    }
}

TEST(DbfTable, TypesNotAllowedBelowLevelSevenAreRefused) {
    QTemporaryDir dir;
    TDbfTable t(nullptr);
    t.SetFilePath(dir.path());
    t.SetTableName("bad.dbf");
    t.GetFieldDefs()->Add("STAMP", ftDateTime);
    try {
        t.CreateTable();
        ADD_FAILURE();
    } catch (const EDbfError& e) {
        EXPECT_EQ(e.Message, "Invalid field type '@' for field 'STAMP'.");
    }
}

// Plain ASCII text skips the code-page tables; whatever path a value takes, the stored bytes
// are those of the whole value converted and then cut to the field.
TEST(DbfTable, StoredTextIsTheConvertedValueCutToTheField) {
    struct Case {
        QString value;
        QByteArray stored; // the five bytes of TABNOM
        QString readBack;
    };
    const QList<Case> cases = {
        {"12", "12   ", "12"},
        {"1234567", "12345", "12345"},
        {u"abcdeЄ"_qs, "abcde", "abcde"}, // the letter past the field is dropped
        {u"abЄ"_qs, "ab" + ToCodePage("Є", 866) + "  ", u"abЄ"_qs},
        {QString::fromUtf16(u"ab\0cd", 5), "ab   ", "ab"}, // the text ends at a zero
        {"", "     ", ""},
    };
    QTemporaryDir dir;
    TDbfTable t(nullptr);
    t.SetFilePath(dir.path());
    writeSeniority(t, {});
    t.Open();
    ASSERT_EQ(t.GetTranslationMode(), tmOem);
    for (const Case& c : cases) {
        t.Append();
        t.FieldByName("TABNOM")->SetAsString(c.value);
        t.Post();
        EXPECT_EQ(t.FieldByName("TABNOM")->GetAsString(), c.readBack) << c.value;
    }
    // a translation handler is asked even for plain ASCII
    int asked = 0;
    t.OnTranslate = [&](TDbfTable*, const char* src, char* dest, bool) {
        ++asked;
        int n = int(strlen(src));
        for (int i = 0; i < n; ++i)
            dest[i] = src[i] == '1' ? '7' : src[i];
        dest[n] = 0;
        return n;
    };
    t.Append();
    t.FieldByName("TABNOM")->SetAsString("111");
    t.Post();
    EXPECT_EQ(t.FieldByName("TABNOM")->GetAsString(), "777");
    EXPECT_EQ(asked, 2); // written, read back
    t.OnTranslate = nullptr;
    t.Close();
    QByteArray b = ReadAll(dir.filePath("staj.dbf"));
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(b.mid(98 + 9 * i, 5), cases[i].stored) << cases[i].value;
    EXPECT_EQ(b.mid(98 + 9 * cases.size(), 5), "777  ");
}

// Text of every length into fields of every width (the short ones written as a word of the
// record, the last field one of them): each record is written twice, field by field from the
// last, once as the fields hand plain text to the table and once the general way (a field with
// a validation handler), and both must store the same bytes. Letters anywhere in the text (one
// whose code has a plain ASCII low byte), zeros inside and a read-only field included.
TEST(DbfTable, TextOfEveryLengthIsStoredAlikeInEveryWidth) {
    QTemporaryDir dir;
    const QList<int> widths = {1, 3, 4, 7, 8, 9, 20, 2};
    TDbfTable t(nullptr);
    t.SetFilePath(dir.path());
    t.SetTableName("texts.dbf");
    for (int i = 0; i < widths.size(); ++i)
        t.GetFieldDefs()->Add(QStringLiteral("F%1").arg(i), ftString, widths[i], false);
    t.CreateTable();
    t.Open();
    ASSERT_EQ(t.GetTranslationMode(), tmOem);
    const QList<QString> texts = {
        "",
        "a",
        "ab",
        "abc",
        "abcd",
        "abcde",
        "abcdefg",
        "abcdefgh",
        "abcdefghi",
        "0123456789abcdefghijk", // longer than every field
        u"\u0407bcdefgh"_qs,     // U+0407: its low byte is 0x07
        u"abc\u0407efgh"_qs,
        u"abcd\u0407fgh"_qs,
        u"abcdefg\u0407"_qs,
        u"a\u0407"_qs,
        u"\u0430\u0431"_qs, // low bytes '0' and '1'
        QString::fromUtf16(u"\0abc", 4),
        QString::fromUtf16(u"ab\0\u0407d", 5),
        QString::fromUtf16(u"abcdef\0h", 8),
        QString(QChar(0x7F)) + "x",
        QString(QChar(0x80)) + "x",
        "abcd" + QString(QChar(0x7F)) + "fg", // the last plain ASCII and the first beyond it
        "abcd" + QString(QChar(0x80)) + "fg",
    };
    const TFieldNotifyEvent general = [](TField*) {};
    for (const QString& text : texts) {
        for (bool plain : {true, false}) {
            t.Append();
            for (int i = int(widths.size()) - 1; i >= 0; --i) {
                TField* f = t.GetFields()->GetField(i);
                f->OnValidate = plain ? TFieldNotifyEvent() : general;
                f->SetAsString(text);
            }
            t.Post();
        }
    }
    for (int i = 0; i < widths.size(); ++i)
        t.GetFields()->GetField(i)->OnValidate = nullptr;
    // a read-only field refuses plain text as it refuses any other
    QStringList refusals;
    for (const QString& text : {QStringLiteral("ab"), u"a\u0407"_qs}) {
        t.Append();
        t.FieldByName("F2")->SetReadOnly(true);
        try {
            t.FieldByName("F2")->SetAsString(text);
            refusals << QString();
        } catch (const EDatabaseError& e) {
            refusals << e.Message;
        }
        t.FieldByName("F2")->SetReadOnly(false);
        t.Cancel();
    }
    EXPECT_FALSE(refusals[0].isEmpty());
    EXPECT_EQ(refusals[0], refusals[1]);
    t.Close();
    const QByteArray b = ReadAll(dir.filePath("texts.dbf"));
    const int size = 1 + 1 + 3 + 4 + 7 + 8 + 9 + 20 + 2;
    const int start = GetU16LE(b.constData() + 8);
    ASSERT_EQ(b.size(), start + size * 2 * texts.size() + 1);
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(b.mid(start + size * 2 * i, size), b.mid(start + size * (2 * i + 1), size)) << i;
    // the text up to a zero, cut to the field, blanks after it
    EXPECT_EQ(b.mid(start, size), " " + QByteArray(size - 1, ' '));
    EXPECT_EQ(b.mid(start + size * 2 * 5, size),
              " aabcabcdabcde  abcde   abcde    abcde               ab");
    EXPECT_EQ(b.mid(start + size * 2 * 17, size),
              " aab ab  ab     ab      ab       ab                  ab");
}

// A walk over stored bytes: short and long fields (each width is read its own way, a short
// one last in the record too), blanks and zeros at the end, a zero inside, letters of the
// table's code page, a deleted record; the table opened shared and exclusively. The texts read
// first stay as they were while the walk reads on.
TEST(DbfTable, TextOfEveryWidthReadsAsStoredInAWalk) {
    QTemporaryDir dir;
    {
        TDbfTable t(nullptr);
        t.SetFilePath(dir.path());
        t.SetTableName("widths.dbf");
        t.GetFieldDefs()->Add("A", ftString, 4, false);
        t.GetFieldDefs()->Add("B", ftString, 16, false);
        t.GetFieldDefs()->Add("C", ftString, 17, false);
        t.GetFieldDefs()->Add("D", ftString, 30, false);
        t.GetFieldDefs()->Add("E", ftString, 3, false);
        t.CreateTable();
    }
    struct Case {
        QByteArray a, b, c, d, e; // the stored bytes, blank-padded to the field
        QStringList read;         // A, B, C, D, E through the dataset
    };
    const QByteArray name = ToCodePage(u"Прохоренко Є"_qs, 866);
    const QList<Case> cases = {
        {"ab",
         "0123456789abcdef",
         "0123456789abcdefg",
         "x",
         "123",
         {"ab", "0123456789abcdef", "0123456789abcdefg", "x", "123"}},
        {"",
         QByteArray("ab\0cd", 5),
         QByteArray("\0\0", 2),
         QByteArray("long text then\0hidden", 21),
         "7",
         {"", "ab", "", "long text then", "7"}},
        {QByteArray("a\0b", 3), "b", "c", "d", QByteArray("x\0y", 3), {"a", "b", "c", "d", "x"}},
        {name.left(4),
         name,
         name + "z",
         name + "  " + name.left(3),
         name.left(3),
         {u"Прох"_qs, u"Прохоренко Є"_qs, u"Прохоренко Єz"_qs, u"Прохоренко Є  Про"_qs, u"Про"_qs}},
        {"abcd", "01234567", "", "end", " 12", {"abcd", "01234567", "", "end", " 12"}},
    };
    {
        TDbfFile f(dir.filePath("widths.dbf"));
        f.SetMode(pfExclusiveOpen);
        f.Open();
        auto pad = [](QByteArray b, int n) { return b.leftJustified(n, ' ', true); };
        for (const Case& c : cases) {
            QByteArray rec =
                " " + pad(c.a, 4) + pad(c.b, 16) + pad(c.c, 17) + pad(c.d, 30) + pad(c.e, 3);
            f.InsertRecord(rec.data());
            rec[0] = '*'; // a deleted copy after each, which the walk passes by
            f.InsertRecord(rec.data());
        }
    }
    for (bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        TDbfTable t(nullptr);
        t.SetFilePath(dir.path());
        t.SetTableName("widths.dbf");
        t.SetExclusive(exclusive);
        t.Open();
        ASSERT_EQ(t.GetTranslationMode(), tmOem);
        QList<QStringList> read;
        for (t.First(); !t.Eof(); t.Next()) {
            QStringList row;
            for (const char* f : {"A", "B", "C", "D", "E"})
                row << t.FieldByName(f)->GetAsString();
            read << row;
        }
        ASSERT_EQ(read.size(), cases.size());
        for (int i = 0; i < cases.size(); ++i) {
            EXPECT_EQ(read[i], cases[i].read) << i;
            for (const QString& text : read[i]) // the string ends where its length says
                EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(text.utf16())), text)
                    << i;
        }
        t.Last();
        EXPECT_FALSE(t.FieldByName("D")->IsNull());
        t.First();
        t.Next();
        EXPECT_TRUE(t.FieldByName("A")->IsNull()) << "blanks only";
        EXPECT_TRUE(t.FieldByName("C")->IsNull()) << "zeros only, at the end as blanks are";
        EXPECT_FALSE(t.FieldByName("B")->IsNull());
    }
}

// Walks over a table larger than the read cache, with deleted records, read exclusively (the
// records then come from the read cache) and shared: what each walk shows with deleted records
// shown, a filter, a calculation or scroll handler or a data link attached in the middle of the
// walk, and a record appended during it (the walk then taken again from the start).
TEST(DbfTable, WalksShowTheSameRecordsExclusiveOrShared) {
    QTemporaryDir dir;
    constexpr int Count = 9000; // 81,000 bytes of records: more than the read cache holds
    auto tabOf = [](int i) { return QString::asprintf("%05d", i); };
    auto deleted = [](int i) { return i % 7 == 0; };
    {
        TDbfTable t(nullptr);
        t.SetFilePath(dir.path());
        t.SetTableName("walk.dbf");
        t.GetFieldDefs()->Add("TABNOM", ftString, 5, false);
        t.GetFieldDefs()->Add("STAJ", ftString, 3, false);
        t.CreateTable();
        TDbfFile f(dir.filePath("walk.dbf"));
        f.SetMode(pfExclusiveOpen);
        f.Open();
        for (int i = 1; i <= Count; ++i) {
            QByteArray rec = (deleted(i) ? "*" : " ") + tabOf(i).toLatin1() +
                             QString::asprintf("%03d", i % 1000).toLatin1();
            f.InsertRecord(rec.data());
        }
    }
    QStringList shown, all, fives;
    for (int i = 1; i <= Count; ++i) {
        all << tabOf(i);
        if (deleted(i)) continue;
        shown << tabOf(i);
        if (i % 10 == 5) fives << tabOf(i);
    }
    constexpr int Middle = 1000; // the walk's record after which something is attached
    TDataSource source(nullptr);
    TDataLink link;
    QStringList seen; // what a handler attached in the middle saw
    struct Case {
        const char* what;
        std::function<void(TDbfTable&)> before;
        std::function<void(TDbfTable&)> middle;
        QStringList walk;
        QStringList seen;
    };
    const std::vector<Case> cases = {
        {"records not deleted", [](TDbfTable&) {}, [](TDbfTable&) {}, shown, {}},
        {"deleted shown", [](TDbfTable& t) { t.SetShowDeleted(true); }, [](TDbfTable&) {}, all, {}},
        {"a filter",
         [](TDbfTable& t) {
             t.OnFilterRecord = [](TDataSet* d, bool& accept) {
                 accept = d->FieldByName("STAJ")->GetAsString().endsWith('5');
             };
             t.SetFiltered(true);
         },
         [](TDbfTable&) {},
         fives,
         {}},
        {"a calculation from the middle on", [](TDbfTable&) {},
         [&](TDbfTable& t) {
             t.OnCalcFields = [&](TDataSet* d) { seen << d->FieldByName("TABNOM")->GetAsString(); };
         },
         shown, shown.mid(Middle)},
        {"a scroll handler from the middle on", [](TDbfTable&) {},
         [&](TDbfTable& t) {
             t.AfterScroll = [&](TDataSet* d) { seen << d->FieldByName("TABNOM")->GetAsString(); };
         },
         shown, shown.mid(Middle) + shown.mid(shown.size() - 1)},
        {"a data link of three from the middle on",
         [](TDbfTable&) {},
         [&](TDbfTable& t) {
             source.SetDataSet(&t);
             link.SetBufferCount(3);
             link.SetDataSource(&source);
             seen << QString::number(t.GetBufferCount());
         },
         shown,
         {"3"}},
        {"a record appended",
         [](TDbfTable&) {},
         [](TDbfTable& t) {
             t.AppendRecord({"A0001", "1"});
             t.First(); // and the walk again, from the second record on
         },
         shown.mid(0, Middle) + shown.mid(1) + QStringList{"A0001"},
         {}},
    };
    for (bool exclusive : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(exclusive ? "exclusive: " : "shared: ") + c.what);
            // the table as it was made, again for each case
            QFile::remove(dir.filePath("copy.dbf"));
            ASSERT_TRUE(QFile::copy(dir.filePath("walk.dbf"), dir.filePath("copy.dbf")));
            seen.clear();
            QStringList walk;
            {
                TDbfTable t(nullptr);
                t.SetFilePath(dir.path());
                t.SetTableName("copy.dbf");
                t.SetExclusive(exclusive);
                t.Open();
                c.before(t);
                for (t.First(); !t.Eof(); t.Next()) {
                    walk << t.FieldByName("TABNOM")->GetAsString();
                    if (walk.size() == Middle) c.middle(t);
                }
                link.SetDataSource(nullptr);
                source.SetDataSet(nullptr);
            }
            EXPECT_EQ(walk.size(), c.walk.size());
            EXPECT_TRUE(walk == c.walk);
            EXPECT_EQ(seen, c.seen);
        }
    }
}

TEST(DbfTable, TextGoesThroughTheTablesCodePage) {
    QTemporaryDir dir;
    TDbfTable t(nullptr);
    t.SetFilePath(dir.path());
    writeSeniority(t, {});
    t.Open();
    // language driver 0: the OEM code page
    EXPECT_EQ(t.GetTranslationMode(), tmOem);
    t.Append();
    t.FieldByName("TABNOM")->SetAsString("ЄїІґ");
    t.Post();
    EXPECT_EQ(t.FieldByName("TABNOM")->GetAsString(), "ЄїIг");
    t.Close();
    QByteArray b = ReadAll(dir.filePath("staj.dbf"));
    EXPECT_EQ(b.mid(98, 4), ToCodePage("ЄїIг", 866));

    // a language driver whose code page is not installed: read-only unless the handler decides
    b[29] = 0x13; // code page 932
    WriteAll(dir.filePath("staj.dbf"), b);
    std::vector<int> saved = DbfGlobals()->CodePages;
    std::erase(DbfGlobals()->CodePages, 932);
    t.Open();
    EXPECT_EQ(t.GetTranslationMode(), tmReadOnly);
    EXPECT_FALSE(t.CanModify());
    t.Close();
    t.OnLanguageWarning = [](TDbfTable*, TDbfLanguageAction& a) { a = laForceANSI; };
    t.Open();
    EXPECT_EQ(t.GetTranslationMode(), tmNone);
    EXPECT_TRUE(t.CanModify());
    t.Close();
    DbfGlobals()->CodePages = saved;
}

TEST(DbfTable, LevelSevenFieldPropertiesGiveRequiredAndDefaults) {
    QTemporaryDir dir;
    {
        TDbfTable t(nullptr);
        t.SetFilePath(dir.path());
        t.SetTableName("props.dbf");
        t.SetTableLevel(7);
        t.GetFieldDefs()->Add("NAME", ftString, 10);
        t.GetFieldDefs()->Add("QTY", ftSmallint);
        t.CreateTable();
    }
    QString path = dir.filePath("props.dbf");
    QByteArray b = ReadAll(path);
    int hs = GetU16LE(b.constData() + 8);
    ASSERT_EQ(hs, 68 + 2 * 48 + 1);
    QByteArray block(16 + 2 * 15 + 4, '\0');
    PutU16LE(block.data(), 2);
    PutU16LE(block.data() + 2, 16);
    char* e1 = block.data() + 16;
    PutU16LE(e1 + 2, 1);
    e1[4] = 1; // NAME is required
    char* e2 = block.data() + 31;
    PutU16LE(e2 + 2, 2);
    e2[4] = 4; // QTY has a default
    PutU16LE(e2 + 11, 46);
    PutU16LE(e2 + 13, 4);
    memcpy(block.data() + 46, "  42", 4);
    QByteArray patched = b.left(hs) + block + b.mid(hs);
    PutU16LE(patched.data() + 8, uint16_t(hs + block.size()));
    WriteAll(path, patched);

    TDbfTable t(nullptr);
    t.SetFilePath(dir.path());
    t.SetTableName("props.dbf");
    t.Open();
    EXPECT_TRUE(t.GetFieldDefs()->Find("NAME")->GetRequired());
    EXPECT_FALSE(t.GetFieldDefs()->Find("QTY")->GetRequired());
    t.Append();
    EXPECT_EQ(t.FieldByName("QTY")->GetAsInteger(), 42) << "a new record takes the default";
    t.FieldByName("NAME")->SetAsString("x");
    t.Post();
    EXPECT_EQ(t.GetDbfFile()->GetRecordCount(), 1);
}

TEST(DbfTable, ARefusedMemoChangeReachesTheCallerAndKeepsTheFormerValue) {
    QTemporaryDir dir;
    TDbfTable t(nullptr);
    t.SetFilePath(dir.path());
    t.SetTableName("notes.dbf");
    t.GetFieldDefs()->Add("TAB", ftString, 5);
    t.GetFieldDefs()->Add("NOTE", ftMemo);
    t.CreateTable();
    t.Open();
    t.AppendRecord({"00001", "Стара нотатка"});
    const QString memoPath = dir.filePath("notes.dbt");
    ASSERT_TRUE(QFile::exists(memoPath));
    // A full disk: the new value needs blocks at the end of the memo file.
    std::unique_ptr<TFullDisk> full;
    auto failWrites = [&](bool Fail) {
        if (Fail)
            full = std::make_unique<TFullDisk>(memoPath);
        else
            full.reset();
    };
    TBlobChangeFixture f{&t, t.FieldByName("NOTE"), QStringLiteral("Стара нотатка"), failWrites,
                         [&t] {
                             t.Refresh();
                             return t.FieldByName("NOTE")->GetAsString();
                         }};
    CheckRefusedBlobChanges(f);
    t.Close();
    t.Open();
    EXPECT_EQ(t.FieldByName("NOTE")->GetAsString(), QStringLiteral("Прийнята нотатка"));
}

// Long append series through the dataset, the table opened exclusively and shared: each
// posted record is the current one and reads back at once; an earlier record edited between
// appends keeps its change; closing (no flush asked for) leaves the header counting every
// record with the day's date, the end marker after the last, and a fresh open reads back
// exactly what was appended.
TEST(DbfTable, AppendSeriesReadBackByAFreshOpen) {
    constexpr int Count = 20000; // past the write cache several times over
    for (bool exclusive : {true, false}) {
        SCOPED_TRACE(exclusive ? "exclusive" : "shared");
        QTemporaryDir dir;
        createDatedBack(dir.path());
        int y, m, d;
        DecodeDate(Date(), y, m, d);
        {
            TDbfTable t(nullptr);
            t.SetFilePath(dir.path());
            t.SetTableName("series.dbf");
            t.SetExclusive(exclusive);
            t.Open();
            TField* tab = t.FieldByName("TABNOM");
            TField* staj = t.FieldByName("STAJ");
            int changes = 0;
            for (int i = 0; i < Count; ++i) {
                auto [tabText, stajText] = seriesRow(i);
                t.Append();
                tab->SetAsString(tabText);
                if (i == 100) staj->OnChange = [&](TField*) { ++changes; };
                staj->SetAsString(stajText);
                staj->OnChange = nullptr;
                t.Post();
                if (i % 997 == 0 || i == 100) {
                    ASSERT_EQ(t.RecNo(), i + 1);
                    ASSERT_FALSE(t.GetModified());
                    ASSERT_EQ(tab->GetAsString(), seriesReadBack(i).first) << i;
                    ASSERT_EQ(staj->GetAsString(), seriesReadBack(i).second) << i;
                }
                if (i == 12000) {
                    // back to record 5, changed, then on with the appends
                    t.SetRecNo(5);
                    t.Edit();
                    staj->SetAsString("555");
                    t.Post();
                    ASSERT_EQ(t.RecNo(), 5);
                }
            }
            EXPECT_EQ(changes, 1);
            t.Next();
            EXPECT_TRUE(t.Eof());
            EXPECT_EQ(t.GetRecordCount(), Count);
        }
        QByteArray b = ReadAll(dir.filePath("series.dbf"));
        ASSERT_EQ(b.size(), 97 + Count * 9 + 1);
        EXPECT_EQ(GetU32LE(b.constData() + 4), uint32_t(Count));
        EXPECT_EQ(uint8_t(b[1]), y - 1900);
        EXPECT_EQ(b[2], m);
        EXPECT_EQ(b[3], d);
        EXPECT_EQ(b.back(), 0x1A);

        expectSeries(dir.filePath("series.dbf"), Count, 5);
    }
}

// Appends with something taking part in the append or the post (a handler, a data source, a
// required field, the window not kept after a post) and with nothing: each append leaves an
// empty new record being inserted, each post the table browsing the record just posted,
// unmodified, reading back what was written, and the files are the same bytes. An empty
// required field refuses the post alike, the record kept for its value.
TEST(DbfTable, AnAppendIsPostedAlikeWhateverTakesPartInIt) {
    QTemporaryDir dir;
    int heard = 0;
    TDataSource source(nullptr);
    TDataLink link;
    struct Case {
        const char* what;
        std::function<void(TDbfTable&)> setUp;
        int heard; // handler calls over the three posts
    };
    const std::vector<Case> cases = {
        {"nothing", [](TDbfTable&) {}, 0},
        {"a handler before the post",
         [&](TDbfTable& t) { t.BeforePost = [&](TDataSet*) { ++heard; }; }, 4},
        {"a handler after the post",
         [&](TDbfTable& t) { t.AfterPost = [&](TDataSet*) { ++heard; }; }, 3},
        {"a post error handler",
         [](TDbfTable& t) { t.OnPostError = [](TDataSet*, EDatabaseError&, TDataAction&) {}; }, 0},
        {"a data source",
         [&](TDbfTable& t) {
             source.SetDataSet(&t);
             link.SetDataSource(&source);
         },
         0},
        {"the window not kept", [](TDbfTable& t) { t.DisableResyncOnPost = true; }, 0},
        {"handlers of the insert",
         [&](TDbfTable& t) {
             t.BeforeInsert = [&](TDataSet*) { ++heard; };
             t.AfterInsert = [&](TDataSet*) { ++heard; };
         },
         6},
        {"a handler of new records",
         [&](TDbfTable& t) { t.OnNewRecord = [&](TDataSet*) { ++heard; }; }, 3},
        {"a handler of moves", [&](TDbfTable& t) { t.AfterScroll = [&](TDataSet*) { ++heard; }; },
         3},
    };
    QByteArray first;
    for (bool exclusive : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(exclusive ? "exclusive: " : "shared: ") + c.what);
            QFile::remove(dir.filePath("posted.dbf"));
            TDbfTable t(nullptr);
            t.SetFilePath(dir.path());
            t.SetTableName("posted.dbf");
            t.GetFieldDefs()->Add("TABNOM", ftString, 5, false);
            t.GetFieldDefs()->Add("STAJ", ftString, 3, false);
            t.CreateTable();
            t.SetExclusive(exclusive);
            t.Open();
            c.setUp(t);
            heard = 0;
            TField* tab = t.FieldByName("TABNOM");
            TField* staj = t.FieldByName("STAJ");
            staj->SetRequired(true);
            for (int i = 0; i < 3; ++i) {
                t.Append();
                ASSERT_EQ(t.GetState(), dsInsert);
                EXPECT_FALSE(t.GetModified());
                EXPECT_FALSE(t.Bof());
                EXPECT_TRUE(t.Eof());
                EXPECT_TRUE(tab->IsNull());
                tab->SetAsString(QString::number(i + 1));
                if (i == 1) {
                    try {
                        t.Post();
                        ADD_FAILURE() << "an empty required field was posted";
                    } catch (const EDatabaseError& e) {
                        EXPECT_TRUE(e.Message.contains("STAJ")) << e.Message.toStdString();
                    }
                    ASSERT_EQ(t.GetState(), dsInsert);
                    EXPECT_EQ(tab->GetAsString(), "2");
                }
                staj->SetAsString(QString::number(100 + i));
                t.Post();
                ASSERT_EQ(t.GetState(), dsBrowse);
                EXPECT_FALSE(t.GetModified());
                EXPECT_EQ(t.RecNo(), i + 1);
                EXPECT_EQ(tab->GetAsString(), QString::number(i + 1));
                EXPECT_EQ(staj->GetAsString(), QString::number(100 + i));
            }
            EXPECT_EQ(heard, c.heard);
            t.First();
            EXPECT_EQ(readAll(t, "STAJ"), QStringList({"100", "101", "102"}));
            link.SetDataSource(nullptr);
            source.SetDataSet(nullptr);
            t.Close();
            const QByteArray b = ReadAll(dir.filePath("posted.dbf"));
            if (first.isEmpty()) first = b;
            EXPECT_EQ(b, first);
        }
    }
}

// A program stopped in the middle of an exclusive append series leaves the records written so
// far (the write cache goes out whole) and a header that still counts none of them: the next
// open counts the whole records on disk and reads them back.
TEST(DbfTable, AnExclusiveSeriesCutShortReadsAsTheRecordsOnDisk) {
    constexpr int Count = 20000;
    QTemporaryDir dir;
    createDatedBack(dir.path());
    TDbfTable t(nullptr);
    t.SetFilePath(dir.path());
    t.SetTableName("series.dbf");
    t.SetExclusive(true);
    t.Open();
    for (int i = 0; i < Count; ++i) {
        auto [tabText, stajText] = seriesRow(i);
        t.Append();
        t.FieldByName("TABNOM")->SetAsString(tabText);
        t.FieldByName("STAJ")->SetAsString(stajText);
        t.Post();
    }
    // the file as a stop now would leave it
    ASSERT_TRUE(QFile::copy(dir.filePath("series.dbf"), dir.filePath("cut.dbf")));
    QByteArray cut = ReadAll(dir.filePath("cut.dbf"));
    EXPECT_EQ(GetU32LE(cut.constData() + 4), 0u);
    const int onDisk = int((cut.size() - 97) / 9);
    ASSERT_GT(onDisk, 0);
    ASSERT_LT(onDisk, Count);

    expectSeries(dir.filePath("cut.dbf"), onDisk);
}
