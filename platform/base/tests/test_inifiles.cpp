/*
 * Tests the INI file classes and the registry classes against files in a temporary folder that the
 * fixture names through the KADRION_CONFIG_DIR environment variable, so bare file names and the
 * registry store, which the tests find as registry.ini, land there. Each test lays down exact
 * bytes with writeBytes, opens a fresh object on them, then checks the values read back and the
 * exact bytes the object writes. SetUp must run before any object is built, and TearDown puts the
 * variable back as it was, so no test sees another's folder.
 */
#include "Classes.h"
#include "IniFiles.h"
#include "Registry.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace {

// Points the system directory at a fresh temporary folder for the length of a test.
class ConfigDirTest : public ::testing::Test {
protected:
    // The ASSERT ends SetUp before the variable is touched when the temporary folder could not be
    // made.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Kept apart from the value, because qgetenv gives an empty array both for an unset
        // variable and for one set to empty; TearDown needs to know which to restore.
        hadOld = qEnvironmentVariableIsSet("KADRION_CONFIG_DIR");
        old = qgetenv("KADRION_CONFIG_DIR");
        // encodeName turns the path into the local 8-bit form the environment holds.
        qputenv("KADRION_CONFIG_DIR", QFile::encodeName(dir.path()));
    }
    // Restores the earlier value when there was one, and otherwise removes the variable rather
    // than leaving it empty.
    void TearDown() override {
        if (hadOld)
            qputenv("KADRION_CONFIG_DIR", old);
        else
            qunsetenv("KADRION_CONFIG_DIR");
    }
    // The full path a bare name should resolve to; tests compare GetFileName and file existence
    // against it.
    QString path(const QString& name) const { return dir.filePath(name); }
    // Writes the bytes untouched, so tests can lay down Windows-1251 text, a byte-order mark or CR
    // LF ends; a failed open ends only this helper.
    void writeBytes(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened reads as an empty array, so a missing file compares equal to
    // empty.
    QByteArray readBytes(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
    QByteArray old;
    bool hadOld = false;
};

using IniFileTest = ConfigDirTest;
using RegistryTest = ConfigDirTest;

// Gives the key names of one section, in file order, as a QStringList.
QStringList sectionOf(TCustomIniFile& ini, const QString& section) {
    TStringList list;
    ini.ReadSection(section, &list);
    return list.ToStringList();
}

} // namespace

// Each case rewrites q.ini and opens a new TIniFile on it, so no case reads text left from the one
// before. Only a matching outer pair is stripped: "\"\"twice\"\"" keeps its inner pair, while an
// unmatched or lone quote stays; blanks outside quotes are trimmed, those inside kept, and only
// the first '=' splits key from value.
TEST_F(IniFileTest, ReadStringStripsOnePairOfQuotes) {
    struct Case {
        const char* line;
        QString value;
    } cases[] = {
        {"k=plain", "plain"},
        {"k=  padded  ", "padded"},
        {"k=\"quoted\"", "quoted"},
        {"k='single'", "single"},
        {"k=\"  kept blanks  \"", "  kept blanks  "},
        {"k=\"\"twice\"\"", "\"twice\""},
        {"k=\"open", "\"open"},
        {"k='mixed\"", "'mixed\""},
        {"k=\"", "\""},
        {"k=\"\"", ""},
        {"k=", ""},
        {"k=a=b", "a=b"},
    };
    for (const auto& c : cases) {
        writeBytes("q.ini", QByteArray("[S]\n") + c.line + "\n");
        TIniFile ini("q.ini");
        EXPECT_EQ(ini.ReadString("S", "k", "default"), c.value) << c.line;
    }
    // A value quoted for storage (wrapped in one more pair) reads back as it was.
    TIniFile ini("q.ini");
    // The value is stored as given; reading strips one pair, leaving "\"x\"".
    ini.WriteString("S", "k", "\"\"x\"\"");
    EXPECT_EQ(ini.ReadString("S", "k", ""), "\"x\"");
}

// A name without a folder resolves into the configured folder.
TEST_F(IniFileTest, BareNameLivesInTheSystemDirectory) {
    TIniFile ini("kadrion.ini");
    EXPECT_EQ(ini.GetFileName(), path("kadrion.ini"));
    // Reading a missing file gives defaults and creates nothing.
    EXPECT_EQ(ini.ReadString("Data", "Org", "none"), "none");
    EXPECT_EQ(ini.ReadInteger("Data", "ServerType", 7), 7);
    // Reading a missing file left it missing; only the write below creates it.
    EXPECT_FALSE(QFile::exists(path("kadrion.ini")));
    ini.WriteString("Data", "Org", "Київ");
    EXPECT_TRUE(QFile::exists(path("kadrion.ini")));

    // A name differing only in case finds the same file.
    TIniFile upper("KADRION.INI");
    // The file is found regardless of case, and the check below shows sections and keys match
    // regardless of case too.
    EXPECT_EQ(upper.GetFileName(), path("kadrion.ini"));
    EXPECT_EQ(upper.ReadString("data", "ORG", ""), "Київ");

    // A name with a folder stays where it says.
    TIniFile other(path("sub.ini"));
    EXPECT_EQ(other.GetFileName(), path("sub.ini"));
}

TEST_F(IniFileTest, Utf8WrittenAnd1251Read) {
    // A Windows-1251 file (not valid UTF-8) is read as such.
    writeBytes(
        "old.ini",
        "[Data]\r\nOrg=\xCA\xE8\xBF\xE2\xF1\xFC\xEA\xE0\r\nBoss=\xB2\xE2\xE0\xED\xEE\xE2\r\n");
    TIniFile ini("old.ini");
    // The bytes are not valid UTF-8, so the file is read as Windows-1251.
    EXPECT_EQ(ini.ReadString("Data", "Org", ""), "Київська");
    EXPECT_EQ(ini.ReadString("Data", "Boss", ""), "Іванов");
    // Writing turns the whole file into UTF-8 and keeps its CR LF line ends.
    ini.WriteString("Data", "Pos", "Директор");
    EXPECT_EQ(readBytes("old.ini"),
              QString("[Data]\r\nOrg=Київська\r\nBoss=Іванов\r\nPos=Директор\r\n").toUtf8());
    // After the rewrite the old values still read the same from the UTF-8 file.
    EXPECT_EQ(ini.ReadString("Data", "Boss", ""), "Іванов");

    // A UTF-8 file with a byte-order mark.
    writeBytes("bom.ini", "\xEF\xBB\xBF[Ф]\nКлюч=Значення\n");
    // The byte-order mark is skipped, and Cyrillic section and key names match regardless of case.
    TIniFile bom("bom.ini");
    EXPECT_EQ(bom.ReadString("ф", "КЛЮЧ", ""), "Значення");
}

TEST_F(IniFileTest, TypedValuesSectionsAndKeys) {
    writeBytes("t.ini", "; settings\n"
                        "[Data]\n"
                        "Num=42\n"
                        "Hex=0x10\n"
                        "Bad=abc\n"
                        "Flag=1\n"
                        "Num=99\n"
                        "\n"
                        "[Comnd]\n"
                        "; who signs\n"
                        "Sign1=Петренко\n"
                        "[Empty]\n");
    TIniFile ini("t.ini");
    EXPECT_EQ(ini.ReadInteger("Data", "Num", 0), 42); // the first of two wins
    // A 0x prefix is read as hexadecimal, so 0x10 gives 16.
    EXPECT_EQ(ini.ReadInteger("Data", "Hex", 0), 16);
    // Text that is no number gives the default.
    EXPECT_EQ(ini.ReadInteger("Data", "Bad", -1), -1);
    EXPECT_TRUE(ini.ReadBool("Data", "Flag", false));
    EXPECT_TRUE(ini.ReadBool("Data", "Missing", true));
    // The key that appears twice is listed once.
    EXPECT_EQ(sectionOf(ini, "data"), (QStringList{"Num", "Hex", "Bad", "Flag"}));
    TStringList sections;
    ini.ReadSections(&sections);
    EXPECT_EQ(sections.ToStringList(), (QStringList{"Data", "Comnd", "Empty"}));
    TStringList values;
    ini.ReadSectionValues("COMND", &values);
    EXPECT_EQ(values.ToStringList(), QStringList{"Sign1=Петренко"});
    EXPECT_TRUE(ini.SectionExists("Comnd"));
    EXPECT_FALSE(ini.SectionExists("Empty")); // no keys
    EXPECT_TRUE(ini.ValueExists("Data", "flag"));
    EXPECT_FALSE(ini.ValueExists("Data", "nope"));

    ini.WriteBool("Data", "Flag", false);
    ini.WriteInteger("Comnd", "Count", -5);
    ini.DeleteKey("Data", "Bad");
    ini.EraseSection("Empty");
    // The float is written with a decimal comma, as the expected file shows, and still reads back
    // as 1.5.
    ini.WriteFloat("Data", "Rate", 1.5);
    EXPECT_EQ(ini.ReadFloat("Data", "Rate", 0), 1.5);
    EXPECT_EQ(ini.ReadFloat("Data", "Num", 0), 42.0);
    // Text that is no number gives the default, as for integers.
    EXPECT_EQ(ini.ReadFloat("Comnd", "Sign1", 2.5), 2.5);
    ini.WriteString("New", "Line", "a\r\nb"); // line breaks cannot live in a value
    // Edits keep the file's other lines and comments: Flag changes in place, Bad's line goes, Rate
    // follows the last line of Data before the blank line, Count follows Sign1, the empty
    // section's header goes, a new section goes at the end, and the line break becomes a space.
    EXPECT_EQ(readBytes("t.ini"), QString("; settings\n"
                                          "[Data]\n"
                                          "Num=42\n"
                                          "Hex=0x10\n"
                                          "Flag=0\n"
                                          "Num=99\n"
                                          "Rate=1,5\n"
                                          "\n"
                                          "[Comnd]\n"
                                          "; who signs\n"
                                          "Sign1=Петренко\n"
                                          "Count=-5\n"
                                          "[New]\n"
                                          "Line=a b\n")
                                      .toUtf8());
}

TEST_F(IniFileTest, WriteFailureAndMemIniFile) {
    // Reading a path whose folder does not exist gives the default; only writing raises.
    TIniFile bad(path("no/such/dir/x.ini"));
    EXPECT_EQ(bad.ReadString("S", "K", "d"), "d");
    EXPECT_EQ(MessageOf<EIniFileException>([&] { bad.WriteString("S", "K", "v"); }),
              "Unable to write to " + path("no/such/dir/x.ini"));

    {
        // Changes stay in memory until UpdateFile, so the file does not exist before it is called.
        TMemIniFile mem("mem.ini");
        mem.WriteString("S", "K", "'v'");
        mem.WriteInteger("S", "N", 3);
        // The stored text keeps its quotes, as the file bytes below show; only reading strips
        // them.
        EXPECT_EQ(mem.ReadString("S", "K", ""), "v");
        EXPECT_FALSE(QFile::exists(path("mem.ini")));
        mem.UpdateFile();
    }
    TIniFile check("mem.ini");
    EXPECT_EQ(check.ReadInteger("S", "N", 0), 3);
    EXPECT_EQ(readBytes("mem.ini"), QByteArray("[S]\nK='v'\nN=3\n"));
}

// A file that holds a password: written for its owner alone, whatever mode the file it replaces
// had, the other lines kept; a link leads to the file it names; a folder that cannot be written
// is told and leaves nothing behind.
TEST_F(IniFileTest, AnOwnerOnlyFileIsReadableByItsOwnerAlone) {
    // Keeps only the nine owner, group and other bits, dropping the per-user bits Qt also reports,
    // so the result compares directly with ownerOnly.
    const auto mode = [](const QString& File) {
        return QFile::permissions(File) & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                           QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    };
    const QFileDevice::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    writeBytes("old.ini", "; kept\n[S]\nA=1\n");
    // Group and other may read old.ini first, so the cases show that mode is not carried over to
    // the rewritten file.
    ASSERT_TRUE(
        QFile::setPermissions(path("old.ini"), ownerOnly | QFile::ReadGroup | QFile::ReadOther));
    // Writing through link.ini must change old.ini, the file it names.
    ASSERT_TRUE(QFile::link(path("old.ini"), path("link.ini")));
    const struct {
        const char* Name;
        const char* Written; // the file that holds the lines
    } cases[] = {{"new.ini", "new.ini"}, {"old.ini", "old.ini"}, {"link.ini", "old.ini"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemIniFile ini(QString::fromLatin1(c.Name));
        ini.SetOwnerOnly(true);
        ini.WriteString("S", "Password", "\"s3cr'et\"");
        ini.UpdateFile();
        EXPECT_EQ(mode(path(c.Written)), ownerOnly);
        // One pair of double quotes is stripped, and the apostrophe inside is kept.
        EXPECT_EQ(TMemIniFile(path(c.Written)).ReadString("S", "Password", ""), "s3cr'et");
    }
    // The link is still a link after the write, not replaced by a plain file.
    EXPECT_TRUE(QFileInfo(path("link.ini")).isSymLink());
    // Both the old.ini and link.ini cases rewrote old.ini, and its earlier lines are still at its
    // start.
    EXPECT_TRUE(readBytes("old.ini").startsWith("; kept\n[S]\nA=1\n"));
    // nothing but the files named is left in the folder
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System, QDir::Name),
              (QStringList{"link.ini", "new.ini", "old.ini"}));

    TMemIniFile bad(path("no/such/dir/x.ini"));
    bad.SetOwnerOnly(true);
    bad.WriteString("S", "K", "v");
    // With an owner-only file the failure comes from UpdateFile, carrying the same message as a
    // direct write.
    EXPECT_EQ(MessageOf<EIniFileException>([&] { bad.UpdateFile(); }),
              "Unable to write to " + path("no/such/dir/x.ini"));
}

TEST_F(RegistryTest, RegIniFileRoundTrip) {
    {
        // The block ends this writer before registry.ini is read below.
        TRegIniFile reg("Software\\Rapportel");
        reg.WriteInteger("Form\\TfrPreviewForm", "XPosition", 120);
        reg.WriteInteger("Form\\TfrPreviewForm", "Width", 640);
        reg.WriteBool("Form\\TfrPreviewForm", "Maximized", false);
        reg.WriteString("Form\\TfrDesignerForm", "Title", "Звіт \"Кадри\" C:\\x");
    }
    const QString text = QString::fromUtf8(readBytes("registry.ini"));
    // The section name joins the root path and the subkey, and the integer is stored as a quoted
    // string.
    EXPECT_TRUE(text.contains("[Software\\Rapportel\\Form\\TfrPreviewForm]\nXPosition=\"120\"\n"))
        << text.toStdString();

    TRegIniFile reg("Software\\Rapportel", KEY_READ);
    EXPECT_EQ(reg.ReadInteger("Form\\TfrPreviewForm", "XPosition", 0), 120);
    EXPECT_EQ(reg.ReadInteger("Form\\TfrPreviewForm", "Height", 480), 480);
    // The section path matches regardless of case.
    EXPECT_FALSE(reg.ReadBool("form\\tfrpreviewform", "Maximized", true));
    EXPECT_TRUE(reg.ReadBool("Form\\TfrPreviewForm", "Missing", true));
    // Quotes and backslashes in a value read back unchanged.
    EXPECT_EQ(reg.ReadString("Form\\TfrDesignerForm", "Title", ""), "Звіт \"Кадри\" C:\\x");
    TStringList names;
    reg.ReadSection("Form\\TfrPreviewForm", &names);
    EXPECT_EQ(names.ToStringList(), (QStringList{"XPosition", "Width", "Maximized"}));
    TStringList sections;
    reg.ReadSections(&sections);
    // Only the first level of subkeys under the root path is listed.
    EXPECT_EQ(sections.ToStringList(), QStringList{"Form"});
    // A store opened with KEY_READ raises on a write.
    EXPECT_THROW(reg.WriteInteger("Form", "X", 1), ERegistryException);

    TRegIniFile writable("Software\\Rapportel");
    writable.EraseSection("Form\\TfrDesignerForm");
    writable.DeleteKey("Form\\TfrPreviewForm", "Width");
    // The read-only store sees what the writable one erased, so it holds no stale copy.
    EXPECT_EQ(reg.ReadString("Form\\TfrDesignerForm", "Title", "gone"), "gone");
    EXPECT_EQ(reg.ReadInteger("Form\\TfrPreviewForm", "Width", -1), -1);

    // A read-only store on a key nobody wrote reads defaults and creates nothing.
    TRegIniFile none("Software\\Nobody", KEY_READ);
    // A missing key reads the default, and the check below shows no section was created for it.
    EXPECT_EQ(none.ReadString("S", "I", "dflt"), "dflt");
    TStringList noSections;
    none.ReadSections(&noSections);
    EXPECT_EQ(noSections.GetCount(), 0);
    EXPECT_FALSE(QString::fromUtf8(readBytes("registry.ini")).contains("Nobody"));
}

TEST_F(RegistryTest, TypedValuesKeysAndErrors) {
    TRegistry reg;
    // A new TRegistry starts on HKEY_CURRENT_USER.
    EXPECT_EQ(reg.GetRootKey(), HKEY_CURRENT_USER);
    // Without create, opening a missing key fails; the next line creates it.
    EXPECT_FALSE(reg.OpenKey("Software\\Kadrion\\Grid", false));
    ASSERT_TRUE(reg.OpenKey("Software\\Kadrion\\Grid", true));
    EXPECT_EQ(reg.GetCurrentPath(), "Software\\Kadrion\\Grid");
    // Line breaks, tabs and quotes survive here, unlike in a plain INI value.
    reg.WriteString("Name", "Таблиця\r\n\t\"x\"");
    reg.WriteInteger("Count", -3);
    reg.WriteBool("On", true);
    reg.WriteFloat("Rate", 0.25);
    const char blob[] = {1, 2, '\xFF'};
    reg.WriteBinaryData("Blob", blob, 3);
    reg.WriteExpandString("Path", "%HOME%/x");

    EXPECT_EQ(reg.ReadString("Name"), "Таблиця\r\n\t\"x\"");
    EXPECT_EQ(reg.ReadInteger("Count"), -3);
    EXPECT_TRUE(reg.ReadBool("On"));
    EXPECT_EQ(reg.ReadFloat("Rate"), 0.25);
    char buf[8] = {};
    // The buffer holds 8 bytes; the return is the 3 bytes stored.
    EXPECT_EQ(reg.ReadBinaryData("Blob", buf, 8), 3);
    EXPECT_EQ(QByteArray(buf, 3), QByteArray(blob, 3));
    EXPECT_EQ(reg.ReadString("Path"), "%HOME%/x");
    // The expand string reads back unexpanded, and its type stays apart from a plain string.
    EXPECT_EQ(reg.GetDataType("Path"), rdExpandString);
    EXPECT_EQ(reg.GetDataType("Count"), rdInteger);
    EXPECT_EQ(reg.GetDataSize("Blob"), 3);
    // A missing value reports size -1.
    EXPECT_EQ(reg.GetDataSize("Missing"), -1);

    // Missing values: a string reads as empty, other types raise.
    EXPECT_EQ(reg.ReadString("Missing"), "");
    // A missing binary value reads as 0 bytes instead of raising.
    EXPECT_EQ(reg.ReadBinaryData("Missing", buf, 8), 0);
    EXPECT_EQ(MessageOf<ERegistryException>([&] { reg.ReadInteger("Missing"); }),
              "Failed to get data for 'Missing'");
    EXPECT_EQ(MessageOf<ERegistryException>([&] { reg.ReadInteger("Name"); }),
              "Invalid data type for 'Name'");
    EXPECT_EQ(MessageOf<ERegistryException>([&] { reg.ReadString("Count"); }),
              "Invalid data type for 'Count'");
    // A 2-byte buffer cannot hold the 3 stored bytes, and that raises with the type message.
    EXPECT_EQ(MessageOf<ERegistryException>([&] { reg.ReadBinaryData("Blob", buf, 2); }),
              "Invalid data type for 'Blob'");

    TStringList names;
    reg.GetValueNames(&names);
    // Names come back in the order they were written.
    EXPECT_EQ(names.ToStringList(), (QStringList{"Name", "Count", "On", "Rate", "Blob", "Path"}));
    EXPECT_TRUE(reg.DeleteValue("On"));
    EXPECT_FALSE(reg.ValueExists("On"));
    // Deleting a value that is gone reports false.
    EXPECT_FALSE(reg.DeleteValue("On"));

    // Keys: relative and absolute opening, subkey names, recursive delete.
    ASSERT_TRUE(reg.OpenKey("Columns\\First", true));
    // A path without a leading backslash opens below the current key.
    EXPECT_EQ(reg.GetCurrentPath(), "Software\\Kadrion\\Grid\\Columns\\First");
    // A leading backslash opens from the root.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Kadrion", false));
    EXPECT_TRUE(reg.KeyExists("Grid\\Columns"));
    EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\kadrion\\grid"));
    EXPECT_FALSE(reg.KeyExists("Grid\\Nope"));
    TStringList keys;
    reg.GetKeyNames(&keys);
    // Only direct subkeys are listed, so Columns is not.
    EXPECT_EQ(keys.ToStringList(), QStringList{"Grid"});
    EXPECT_TRUE(reg.HasSubKeys());
    // The delete takes Grid's subkeys with it.
    EXPECT_TRUE(reg.DeleteKey("Grid"));
    EXPECT_FALSE(reg.KeyExists("Grid\\Columns\\First"));
    EXPECT_FALSE(reg.HasSubKeys());
    reg.CloseKey();

    // Another root keeps its keys apart.
    TRegistry machine;
    machine.SetRootKey(HKEY_LOCAL_MACHINE);
    // Keys under HKEY_LOCAL_MACHINE sit in sections prefixed with the root's name, while
    // HKEY_CURRENT_USER sections carry none, so the same path holds separate values.
    ASSERT_TRUE(machine.OpenKey("Software\\Kadrion", true));
    machine.WriteInteger("Shared", 1);
    EXPECT_TRUE(reg.OpenKey("Software\\Kadrion", false));
    EXPECT_FALSE(reg.ValueExists("Shared"));
    EXPECT_TRUE(QString::fromUtf8(readBytes("registry.ini"))
                    .contains("[HKEY_LOCAL_MACHINE\\Software\\Kadrion]"));

    // Read-only access refuses to write.
    TRegistry ro(KEY_READ);
    // Read-only access may still open an existing key.
    ASSERT_TRUE(ro.OpenKey("Software\\Kadrion", false));
    EXPECT_EQ(MessageOf<ERegistryException>([&] { ro.WriteInteger("X", 1); }),
              "Failed to set data for 'X'");
    // Read-only access refuses to create a key.
    EXPECT_FALSE(ro.OpenKey("Software\\New", true));
}
