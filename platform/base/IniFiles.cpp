/*
 * Reads and writes INI settings files as a list of text lines kept as they are, so comments, blank
 * lines and order survive an edit. TIniDocument holds those lines and the file's line break; it
 * loads UTF-8 (a leading BOM dropped, code page 1251 when the bytes are not valid UTF-8) and
 * always saves UTF-8. Section and key names match without regard to case, and the first match
 * wins. TCustomIniFile builds its typed reads and writes on ReadString and WriteString. TIniFile
 * loads the file anew for each call and saves after each change, while TMemIniFile loads once when
 * made and writes only on UpdateFile.
 */
#include "IniFiles.h"

#include "CodePages.h"
#include "Dates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The name of a "[Name]" header line, or a null string for other lines.
QString headerName(const QString& line) {
    // Callers tell header lines from other lines by whether the result is null, so the name must
    // stay non-null even when it is empty.
    QString t = line.trimmed();
    if (!t.startsWith(u'[')) return QString();
    // Text after the closing bracket is ignored; without a closing bracket, the rest of the line
    // is the name.
    int close = int(t.indexOf(u']'));
    QString name = close < 0 ? t.mid(1) : t.mid(1, close - 1);
    name = name.trimmed();
    // "[]" or "[  ]" must still count as a header (one that has an empty name), so an empty name
    // is made non-null.
    if (name.isNull()) name = QStringLiteral("");
    return name;
}

// Splits "Key=Value" (trimmed); false for blank lines, comments and lines without '='.
bool keyLine(const QString& line, QString& key, QString& value) {
    QString t = line.trimmed();
    // A header line is never a key, even if it holds '=' (as in "[a=b]").
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'[')) return false;
    int eq = int(t.indexOf(u'='));
    if (eq < 0) return false;
    // The split is at the first '=', so "a = b=c" gives key "a" and value "b=c".
    key = t.left(eq).trimmed();
    value = t.mid(eq + 1).trimmed();
    return true;
}

// One pair of enclosing quotes goes, as the profile functions do.
QString stripQuotes(const QString& s) {
    // The quotes go only when the first and last characters are the same quote, so a lone quote or
    // "'x\"" stays as it is.
    if (s.size() >= 2 && (s.front() == u'"' || s.front() == u'\'') && s.back() == s.front())
        return s.mid(1, s.size() - 2);
    return s;
}

QString oneLine(const QString& s) {
    // A value must fit on one line of the file. "\r\n" is replaced first so that it becomes one
    // space, not two.
    if (!s.contains(u'\r') && !s.contains(u'\n')) return s;
    QString r = s;
    r.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    r.replace(u'\r', u' ');
    r.replace(u'\n', u' ');
    return r;
}

// Writes Bytes over FileName through a new file beside it that its owner alone may read and
// write from the moment it is made (mkstemp), renamed over the old one once it is whole. A link
// is followed: the file it names is replaced.
bool saveOwnerOnly(const QString& FileName, const QByteArray& Bytes) {
    // A link is resolved so that the rename replaces the file it points to and leaves the link in
    // place.
    QString target = FileName;
    if (const QFileInfo info(FileName); info.isSymLink() && !info.symLinkTarget().isEmpty())
        target = info.symLinkTarget();
    const QByteArray path = QFile::encodeName(target);
    // The temporary file sits beside the target, so the rename stays in the same folder.
    QByteArray temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    // Partial writes loop until all bytes are out, and EINTR retries. A result of 0 or any other
    // error ends the loop with ok false.
    for (qsizetype done = 0; ok && done < Bytes.size();) {
        const ssize_t n = ::write(fd, Bytes.constData() + done, size_t(Bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    // fsync and close run even after a failure (ok is tested after them), so the descriptor is
    // always closed. The data reaches the disk before the rename points the name at it.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), path.constData()) == 0;
    // On any failure, only the temporary file goes and the old file stays untouched.
    if (!ok) ::unlink(temp.constData());
    return ok;
}

} // namespace

// ---- TIniDocument -----------------------------------------------------------------------

void TIniDocument::Load(const QString& FileName) {
    // The document is reset first, so a missing or unreadable file leaves it empty with "\n"
    // breaks instead of raising.
    lines.clear();
    lineBreak = QStringLiteral("\n");
    QFile f(FileName);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return;
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // A single invalid UTF-8 sequence makes the whole file decode as code page 1251.
    if (utf8.hasError()) text = FromCodePage(bytes, 1251);
    SetText(text);
}

bool TIniDocument::Save(const QString& FileName, bool OwnerOnly) const {
    if (OwnerOnly) return saveOwnerOnly(FileName, GetText().toUtf8());
    QSaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray bytes = GetText().toUtf8();
    // A short write cancels the save, so the old file stays as it was.
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

void TIniDocument::SetText(const QString& Text) {
    lines.clear();
    // One "\r\n" anywhere makes every line written back end with "\r\n".
    lineBreak =
        Text.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    // "\r\n", a lone "\r" and a lone "\n" each end one line. A final break adds no empty line:
    // "a\n\n" gives "a" and "", which GetText writes back as "a\n\n".
    const int n = int(Text.size());
    int p = 0;
    while (p < n) {
        int start = p;
        while (p < n && Text[p] != u'\r' && Text[p] != u'\n')
            ++p;
        lines << Text.mid(start, p - start);
        if (p < n && Text[p] == u'\r') ++p;
        if (p < n && Text[p] == u'\n') ++p;
    }
}

// Every line, the last one included, is followed by the break.
QString TIniDocument::GetText() const {
    QString result;
    for (const QString& l : lines) {
        result += l;
        result += lineBreak;
    }
    return result;
}

// Only the first header of a name is found; a later section with the same name is ignored by the
// lookups.
int TIniDocument::findSection(const QString& Section) const {
    const QString wanted = Section.trimmed();
    for (int i = 0; i < lines.size(); ++i) {
        QString name = headerName(lines[i]);
        if (!name.isNull() && sameName(name, wanted)) return i;
    }
    return -1;
}

// A section runs up to the next header line or the end of the file, so blank lines and comments
// belong to it.
int TIniDocument::sectionEnd(int headerLine) const {
    int i = headerLine + 1;
    while (i < lines.size() && headerName(lines[i]).isNull())
        ++i;
    return i;
}

// Key lines in a second section with the same name are not searched.
int TIniDocument::findKey(int headerLine, const QString& Key) const {
    const QString wanted = Key.trimmed();
    int end = sectionEnd(headerLine);
    QString k, v;
    for (int i = headerLine + 1; i < end; ++i)
        if (keyLine(lines[i], k, v) && sameName(k, wanted)) return i;
    return -1;
}

// Duplicates are dropped without regard to case, and the first spelling is kept.
QStringList TIniDocument::Sections() const {
    QStringList result;
    for (const QString& l : lines) {
        QString name = headerName(l);
        if (name.isNull()) continue;
        bool seen = false;
        for (const QString& s : result)
            if (sameName(s, name)) {
                seen = true;
                break;
            }
        if (!seen) result << name;
    }
    return result;
}

bool TIniDocument::HasSection(const QString& Section) const {
    return findSection(Section) >= 0;
}

QStringList TIniDocument::Keys(const QString& Section) const {
    QStringList result;
    int h = findSection(Section);
    if (h < 0) return result;
    int end = sectionEnd(h);
    QString k, v;
    for (int i = h + 1; i < end; ++i) {
        if (!keyLine(lines[i], k, v)) continue;
        bool seen = false;
        for (const QString& s : result)
            if (sameName(s, k)) {
                seen = true;
                break;
            }
        if (!seen) result << k;
    }
    return result;
}

// Out gets the value trimmed but with its quotes still on; the readers strip the quotes.
bool TIniDocument::Value(const QString& Section, const QString& Key, QString& Out) const {
    int h = findSection(Section);
    if (h < 0) return false;
    int i = findKey(h, Key);
    if (i < 0) return false;
    QString k;
    keyLine(lines[i], k, Out);
    return true;
}

// When the key exists, only its first line is replaced and later duplicates stay. A missing
// section is appended at the end of the file, together with the line.
void TIniDocument::SetValue(const QString& Section, const QString& Key, const QString& Value) {
    const QString line = Key.trimmed() + u'=' + oneLine(Value);
    int h = findSection(Section);
    if (h < 0) {
        lines << u'[' + Section.trimmed() + u']';
        lines << line;
        return;
    }
    int i = findKey(h, Key);
    if (i >= 0) {
        lines[i] = line;
        return;
    }
    // After the section's last non-blank line, so blank separators stay before the next one.
    int end = sectionEnd(h);
    // For example, with "[A]", "a=1", "", "[B]" the end moves back from 3 to 2, and the new line
    // goes between "a=1" and the blank. The loop stops at the header, so a section of only blank
    // lines gets the key right after it.
    while (end > h + 1 && lines[end - 1].trimmed().isEmpty())
        --end;
    lines.insert(end, line);
}

void TIniDocument::AddSection(const QString& Section) {
    if (findSection(Section) < 0) lines << u'[' + Section.trimmed() + u']';
}

void TIniDocument::EraseSection(const QString& Section) {
    // Every header of that name goes, with its lines.
    for (int h = findSection(Section); h >= 0; h = findSection(Section)) {
        int end = sectionEnd(h);
        lines.erase(lines.begin() + h, lines.begin() + end);
    }
}

void TIniDocument::DeleteKey(const QString& Section, const QString& Key) {
    int h = findSection(Section);
    if (h < 0) return;
    // Every line of the key in the first such section goes. Each removal lies after h, so h stays
    // valid.
    for (int i = findKey(h, Key); i >= 0; i = findKey(h, Key))
        lines.removeAt(i);
}

// ---- file names -------------------------------------------------------------------------

QString ResolveIniFileName(const QString& FileName) {
    // An empty name, or a name with a folder part, is used as given.
    if (FileName.isEmpty() || !ExtractFilePath(FileName).isEmpty()) return FileName;
    QString dir = SystemDirectory();
    QString path = dir + u'/' + FileName;
    if (QFileInfo::exists(path)) return path;
    // Names in the settings folder are matched without regard to letter case.
    const QStringList entries = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    // When nothing matches, the path in the settings folder is still returned, so a write creates
    // the file there.
    for (const QString& e : entries)
        if (sameName(e, FileName)) return dir + u'/' + e;
    return path;
}

// ---- TCustomIniFile ---------------------------------------------------------------------

TCustomIniFile::TCustomIniFile(const QString& AFileName)
    : fileName(ResolveIniFileName(AFileName)) {}

int TCustomIniFile::ReadInteger(const QString& Section, const QString& Ident, int Default) {
    return StrToIntDef(ReadString(Section, Ident, QString()), Default);
}

void TCustomIniFile::WriteInteger(const QString& Section, const QString& Ident, int Value) {
    WriteString(Section, Ident, IntToStr(Value));
}

// Any non-zero integer reads as true.
bool TCustomIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default) {
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value) {
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TCustomIniFile::ReadFloat(const QString& Section, const QString& Ident, double Default) {
    QString s = ReadString(Section, Ident, QString());
    double result = Default;
    // An empty value (a missing key or "Key=") gives Default. Result is set back to Default
    // because the failed parse may have changed it.
    if (!s.isEmpty() && !TryStrToFloat(s, result)) result = Default;
    return result;
}

void TCustomIniFile::WriteFloat(const QString& Section, const QString& Ident, double Value) {
    WriteString(Section, Ident, FloatToStr(Value));
}

TDateTime TCustomIniFile::ReadDate(const QString& Section, const QString& Ident,
                                   TDateTime Default) {
    QString s = ReadString(Section, Ident, QString());
    TDateTime result = Default;
    if (!s.isEmpty() && !TryStrToDate(s, result)) result = Default;
    return result;
}

// The text follows the process-wide FormatSettings, so ReadDate reads it back only while those
// settings stay the same.
void TCustomIniFile::WriteDate(const QString& Section, const QString& Ident, TDateTime Value) {
    WriteString(Section, Ident, DateToStr(Value));
}

TDateTime TCustomIniFile::ReadDateTime(const QString& Section, const QString& Ident,
                                       TDateTime Default) {
    QString s = ReadString(Section, Ident, QString());
    TDateTime result = Default;
    if (!s.isEmpty() && !TryStrToDateTime(s, result)) result = Default;
    return result;
}

void TCustomIniFile::WriteDateTime(const QString& Section, const QString& Ident, TDateTime Value) {
    WriteString(Section, Ident, DateTimeToStr(Value));
}

// Unlike TIniDocument::HasSection, a header with no keys counts as absent here.
bool TCustomIniFile::SectionExists(const QString& Section) {
    TStringList keys;
    ReadSection(Section, &keys);
    return keys.GetCount() > 0;
}

bool TCustomIniFile::ValueExists(const QString& Section, const QString& Ident) {
    TStringList keys;
    ReadSection(Section, &keys);
    // The keys are stored trimmed, so Ident is trimmed to match them.
    return keys.IndexOf(Ident.trimmed()) >= 0;
}

// ---- TIniFile ---------------------------------------------------------------------------

TIniFile::TIniFile(const QString& AFileName) : TCustomIniFile(AFileName) {}

// The file is read again on each call, so every call sees changes made to the file by others.
TIniDocument TIniFile::load() const {
    TIniDocument doc;
    doc.Load(fileName);
    return doc;
}

void TIniFile::save(const TIniDocument& Doc) const {
    // Any failed save raises EIniFileException.
    if (!Doc.Save(fileName)) throw EIniFileException(Format("Unable to write to %s", {fileName}));
}

QString TIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) {
    QString raw;
    if (!load().Value(Section, Ident, raw)) return Default;
    return stripQuotes(raw);
}

// Each write reads, changes and rewrites the whole file.
void TIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
    TIniDocument doc = load();
    doc.SetValue(Section, Ident, Value);
    save(doc);
}

void TIniFile::ReadSection(const QString& Section, TStrings* Strings) {
    Strings->SetStringList(load().Keys(Section));
}

void TIniFile::ReadSections(TStrings* Strings) {
    Strings->SetStringList(load().Sections());
}

void TIniFile::ReadSectionValues(const QString& Section, TStrings* Strings) {
    TIniDocument doc = load();
    QStringList list;
    for (const QString& k : doc.Keys(Section)) {
        QString raw;
        doc.Value(Section, k, raw);
        list << k + u'=' + stripQuotes(raw);
    }
    Strings->SetStringList(list);
}

void TIniFile::EraseSection(const QString& Section) {
    TIniDocument doc = load();
    // Nothing is saved when there is nothing to erase, so a file that is missing or unchanged is
    // neither made nor rewritten.
    if (!doc.HasSection(Section)) return;
    doc.EraseSection(Section);
    save(doc);
}

void TIniFile::DeleteKey(const QString& Section, const QString& Ident) {
    TIniDocument doc = load();
    QString raw;
    if (!doc.Value(Section, Ident, raw)) return;
    doc.DeleteKey(Section, Ident);
    save(doc);
}

// ---- TMemIniFile ------------------------------------------------------------------------

TMemIniFile::TMemIniFile(const QString& AFileName) : TCustomIniFile(AFileName) {
    // The file is read only here and on Rename with Reload; later changes to it are not seen.
    doc.Load(fileName);
}

QString TMemIniFile::ReadString(const QString& Section, const QString& Ident,
                                const QString& Default) {
    QString raw;
    if (!doc.Value(Section, Ident, raw)) return Default;
    return stripQuotes(raw);
}

void TMemIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
    doc.SetValue(Section, Ident, Value);
}

void TMemIniFile::ReadSection(const QString& Section, TStrings* Strings) {
    Strings->SetStringList(doc.Keys(Section));
}

void TMemIniFile::ReadSections(TStrings* Strings) {
    Strings->SetStringList(doc.Sections());
}

void TMemIniFile::ReadSectionValues(const QString& Section, TStrings* Strings) {
    QStringList list;
    for (const QString& k : doc.Keys(Section)) {
        QString raw;
        doc.Value(Section, k, raw);
        list << k + u'=' + stripQuotes(raw);
    }
    Strings->SetStringList(list);
}

void TMemIniFile::EraseSection(const QString& Section) {
    doc.EraseSection(Section);
}

void TMemIniFile::DeleteKey(const QString& Section, const QString& Ident) {
    doc.DeleteKey(Section, Ident);
}

void TMemIniFile::UpdateFile() {
    // ownerOnly chooses the owner-only temporary-file path; nothing reaches the disk until this
    // call.
    if (!doc.Save(fileName, ownerOnly))
        throw EIniFileException(Format("Unable to write to %s", {fileName}));
}

void TMemIniFile::Rename(const QString& AFileName, bool Reload) {
    fileName = ResolveIniFileName(AFileName);
    // Without Reload, the current contents stay and are written under the new name by the next
    // UpdateFile.
    if (Reload) doc.Load(fileName);
}

void TMemIniFile::GetStrings(TStrings* List) const {
    TStringList tmp;
    tmp.SetTextStr(doc.GetText());
    List->SetStringList(tmp.ToStringList());
}

void TMemIniFile::SetStrings(TStrings* List) {
    // The whole document is replaced, and its line break style is taken from the new text.
    doc.SetText(List->GetTextStr());
}
