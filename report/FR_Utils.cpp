#include "FR_Utils.h"

#include "CodePages.h"
#include "FR_Class.h"
#include "StdCtrls.h"

#include <QtEndian>
#include <cstring>
#include <memory>
#include <vector>

QByteArray frToAnsi(const QString& s) {
    return ToCodePage(s, DefaultCodePage());
}
QString frFromAnsi(const QByteArray& b) {
    return FromCodePage(b, DefaultCodePage());
}

namespace {

// A plain read; the bytes that are not there stay zero and the engine notes the short read.
void readRaw(TStream* Stream, void* buf, int64_t count) {
    int64_t n = Stream->Read(buf, count);
    if (n < count) {
        memset(static_cast<char*>(buf) + std::max<int64_t>(n, 0), 0,
               size_t(count - std::max<int64_t>(n, 0)));
        if (frEngineStarted()) frGlobals().ReadPastEnd = true;
    }
}

// Reads up to count bytes into a buffer kept from one text to the next (so that reading a page
// allocates only the texts themselves), valid until the next read.
const QByteArray& readBytes(TStream* Stream, int64_t count) {
    thread_local QByteArray b;
    // Never trust a length word further than the stream reaches.
    int64_t left = Stream->GetSize() - Stream->GetPosition();
    int64_t n = std::max<int64_t>(0, std::min(count, left));
    b.resize(qsizetype(n));
    if (n > 0) readRaw(Stream, b.data(), n);
    if (n < count && frEngineStarted()) frGlobals().ReadPastEnd = true;
    return b;
}

} // namespace

uint8_t frReadByte(TStream* Stream) {
    uint8_t b;
    readRaw(Stream, &b, 1);
    return b;
}

bool frReadBoolean(TStream* Stream) {
    return frReadByte(Stream) != 0;
}

uint16_t frReadWord(TStream* Stream) {
    uchar b[2];
    readRaw(Stream, b, 2);
    return qFromLittleEndian<uint16_t>(b);
}

int32_t frReadInteger(TStream* Stream) {
    uchar b[4];
    readRaw(Stream, b, 4);
    return qFromLittleEndian<int32_t>(b);
}

void frWriteByte(TStream* Stream, uint8_t b) {
    Stream->Write(&b, 1);
}
void frWriteBoolean(TStream* Stream, bool b) {
    frWriteByte(Stream, b ? 1 : 0);
}

void frWriteWord(TStream* Stream, uint16_t w) {
    uchar b[2];
    qToLittleEndian<uint16_t>(w, b);
    Stream->Write(b, 2);
}

void frWriteInteger(TStream* Stream, int32_t i) {
    uchar b[4];
    qToLittleEndian<int32_t>(i, b);
    Stream->Write(b, 4);
}

QString frReadString(TStream* Stream) {
    uint16_t n = frReadWord(Stream);
    const QString s = frFromAnsi(readBytes(Stream, n));
    frReadByte(Stream); // the terminating byte, whatever its value
    return s;
}

namespace {
[[noreturn]] void textTooLong() {
    throw EfrTextTooLong(QStringLiteral("текст довший за 65535 байт"));
}

[[noreturn]] void tooManyLines() {
    throw EfrTextTooLong(QStringLiteral("понад 65535 рядків"));
}
} // namespace

void frSaveNamed(const QString& Name, const std::function<void()>& Save) {
    try {
        Save();
    } catch (const EfrTextTooLong& e) {
        throw EfrTextTooLong(
            QStringLiteral("Шаблон не збережено: у об'єкті «%1» %2.").arg(Name, e.Message));
    }
}

namespace {

// The bytes of a string or memo being written, gathered so that they reach the stream in one
// write; kept from one text to the next, so that writing allocates only as it grows.
QByteArray& textRecord() {
    thread_local QByteArray bytes;
    bytes.resize(0);
    return bytes;
}

// Appends a text as its length word, its bytes and the byte that follows them; false, with
// nothing appended, when the text is too long for its length word.
bool appendText(QByteArray& Record, const QString& s, char After) {
    const qsizetype at = Record.size();
    Record.resize(at + 2);
    AppendToCodePage(Record, s, DefaultCodePage());
    const qsizetype length = Record.size() - at - 2;
    if (length > 0xFFFF) {
        Record.resize(at);
        return false;
    }
    qToLittleEndian<uint16_t>(uint16_t(length), Record.data() + at);
    Record.append(After);
    return true;
}

// The buffers of the record writers alive on this thread, one for each, kept for the next.
struct TRecordBuffers {
    std::vector<std::unique_ptr<QByteArray>> buffers;
    size_t used = 0;
};

TRecordBuffers& recordBuffers() {
    thread_local TRecordBuffers b;
    return b;
}

} // namespace

void frWriteString(TStream* Stream, const QString& s) {
    QByteArray& b = textRecord();
    if (!appendText(b, s, 0)) textTooLong();
    Stream->Write(b.constData(), b.size());
}

TfrRecordWriter::TfrRecordWriter(TStream* Stream) : stream(Stream) {
    TRecordBuffers& b = recordBuffers();
    if (b.used == b.buffers.size()) b.buffers.push_back(std::make_unique<QByteArray>());
    // A buffer keeps its whole capacity in use from one writer to the next.
    buf = b.buffers[b.used++].get();
    data = buf->data();
    cap = buf->size();
}

TfrRecordWriter::~TfrRecordWriter() {
    --recordBuffers().used;
}

void TfrRecordWriter::grow(qsizetype Need) {
    buf->resize(std::max<qsizetype>(Need, 2 * cap + 256));
    buf->resize(buf->capacity());
    data = buf->data();
    cap = buf->size();
}

void TfrRecordWriter::text(const QString& s, char After, qsizetype DropTo) {
    const qsizetype size = s.size();
    if (size <= 0xFFFF) {
        // A text whose every character has a byte of its own takes as many bytes as it has
        // characters: encoded straight into its place.
        char* d = room(size + 3);
        if (EncodeEachCharacter(s, d + 2, DefaultCodePage())) {
            qToLittleEndian<uint16_t>(uint16_t(size), d);
            d[size + 2] = After;
            return;
        }
        n -= size + 3;
    }
    // The bytes are encoded after the length word, whose value is known only then.
    const qsizetype at = n;
    buf->resize(at + 2);
    AppendToCodePage(*buf, s, DefaultCodePage());
    const qsizetype length = buf->size() - at - 2;
    n = buf->size();
    buf->resize(buf->capacity());
    data = buf->data();
    cap = buf->size();
    if (length > 0xFFFF) {
        n = DropTo;
        Flush();
        textTooLong();
    }
    qToLittleEndian<uint16_t>(uint16_t(length), data + at);
    Byte(uint8_t(After));
}

TfrRecordWriter& TfrRecordWriter::String(const QString& s) {
    text(s, 0, n);
    return *this;
}

TfrRecordWriter& TfrRecordWriter::String(const QString& s, TfrEncodedText& Cache) {
    const int page = DefaultCodePage();
    if (Cache.CodePage != page || !frSameText(Cache.Source, s)) {
        QByteArray bytes;
        if (!appendText(bytes, s, 0)) {
            Flush();
            textTooLong();
        }
        Cache.Source = s;
        Cache.CodePage = page;
        Cache.Bytes = bytes;
    }
    const qsizetype size = Cache.Bytes.size();
    std::memcpy(room(size), Cache.Bytes.constData(), size_t(size));
    return *this;
}

TfrRecordWriter& TfrRecordWriter::Memo(TStrings* l) {
    if (l->Count() > 0xFFFF) {
        Flush();
        tooManyLines();
    }
    const qsizetype start = n;
    const int count = l->Count();
    Word(uint16_t(count));
    if (count == 0) Byte(0);
    for (int i = 0; i < count; ++i)
        text(l->Get(i), i < count - 1 ? 13 : 0, start);
    return *this;
}

TfrRecordWriter& TfrRecordWriter::Memo(const TStringList& l) {
    // (the list's own count, without a virtual call)
    const int count = l.TStringList::GetCount();
    if (count > 0xFFFF) {
        Flush();
        tooManyLines();
    }
    const qsizetype start = n;
    Word(uint16_t(count));
    if (count == 0) Byte(0);
    for (int i = 0; i < count; ++i)
        text(l.At(i), i < count - 1 ? 13 : 0, start);
    return *this;
}

void TfrRecordWriter::Flush() {
    if (n > 0) stream->Write(data, n);
    n = 0;
}

void frReadMemo(TStream* Stream, TStrings* l) {
    l->Clear();
    uint16_t count = frReadWord(Stream);
    if (count == 0) {
        frReadByte(Stream);
        return;
    }
    // The count does not bound the loop: lines follow until a separator byte 0.
    for (;;) {
        uint16_t n = frReadWord(Stream);
        l->Add(frFromAnsi(readBytes(Stream, n)));
        if (frReadByte(Stream) == 0) break;
    }
}

void frWriteMemo(TStream* Stream, TStrings* l) {
    if (l->Count() > 0xFFFF) tooManyLines();
    const int count = l->Count();
    QByteArray& b = textRecord();
    b.resize(2);
    qToLittleEndian<uint16_t>(uint16_t(count), b.data());
    if (count == 0) b.append('\0');
    for (int i = 0; i < count; ++i)
        if (!appendText(b, l->Get(i), i < count - 1 ? 13 : 0)) textTooLong();
    Stream->Write(b.constData(), b.size());
}

int frStyleFromStream(uint16_t w) {
    int s = 0;
    if (w & 1) s |= frfsItalic;
    if (w & 2) s |= frfsBold;
    if (w & 4) s |= frfsUnderline;
    if (w & 8) s |= frfsStrikeOut;
    return s;
}

uint16_t frStyleToStream(int style) {
    uint16_t w = 0;
    if (style & frfsItalic) w |= 1;
    if (style & frfsBold) w |= 2;
    if (style & frfsUnderline) w |= 4;
    if (style & frfsStrikeOut) w |= 8;
    return w;
}

void frReadFont(TStream* Stream, TfrFont& Font) {
    Font.Name = frReadString(Stream);
    Font.Size = frReadInteger(Stream);
    Font.Style = frStyleFromStream(frReadWord(Stream));
    Font.Color = frReadInteger(Stream);
    Font.Charset = frReadWord(Stream) & 0xFF;
}

void frWriteFont(TStream* Stream, const TfrFont& Font) {
    frWriteString(Stream, Font.Name);
    frWriteInteger(Stream, Font.Size);
    frWriteWord(Stream, frStyleToStream(Font.Style));
    frWriteInteger(Stream, Font.Color);
    frWriteWord(Stream, uint16_t(Font.Charset & 0xFF));
}

QString frReadStringOld(TStream* Stream) {
    QByteArray b;
    b.reserve(4096);
    for (;;) {
        uint8_t c = frReadByte(Stream);
        if (c == 0) break;
        b.append(char(c));
    }
    return frFromAnsi(b);
}

void frReadMemoOld(TStream* Stream, TStrings* l) {
    l->Clear();
    QByteArray b;
    b.reserve(4096);
    for (;;) {
        uint8_t c = frReadByte(Stream);
        if (c == 13) {
            l->Add(frFromAnsi(b));
            b.clear();
        } else if (c == 0) {
            if (!b.isEmpty()) l->Add(frFromAnsi(b));
            break;
        } else {
            b.append(char(c));
        }
    }
}

QString frReadStr(TStream* Stream) {
    return frGlobals().frVersion < 23 ? frReadStringOld(Stream) : frReadString(Stream);
}

void frReadMemoVer(TStream* Stream, TStrings* l) {
    if (frGlobals().frVersion < 23)
        frReadMemoOld(Stream, l);
    else
        frReadMemo(Stream, l);
}

QString frRemoveQuotes(const QString& s) {
    if (s.size() >= 3 && s.startsWith(u'"') && s.endsWith(u'"')) return s.mid(1, s.size() - 2);
    return s;
}

QString frGetItem(const QString& s, int& pos) {
    int start = pos;
    while (pos <= s.size() && s[pos - 1] != u';')
        ++pos;
    QString r = s.mid(start - 1, pos - start);
    ++pos;
    return r;
}

void frSetTxtToList(const QString& s, TStrings* l) {
    l->Clear();
    if (s.isEmpty()) return;
    int pos = 1;
    while (pos <= s.size())
        l->Add(frGetItem(s, pos));
    if (s.endsWith(u';')) l->Add(QString());
}

TComponent* frFindComponent(TComponent* Owner, const QString& Name) {
    const QStringList parts = Name.split(u'.');
    if (parts.size() == 1) return Owner ? Owner->FindComponent(Name) : nullptr;
    if (parts.size() > 3 || !frEngineStarted() || !frGlobals().FindGlobalComponent) return nullptr;
    TComponent* c = frGlobals().FindGlobalComponent(parts[0]);
    for (int i = 1; c && i < parts.size(); ++i)
        c = c->FindComponent(parts[i]);
    return c;
}

void frEnableControls(std::initializer_list<TControl*> Controls, bool Enabled) {
    for (TControl* c : Controls) {
        if (!c) continue;
        if (dynamic_cast<TLabel*>(c))
            c->GetFont()->SetColor(Enabled ? clWindowText : clGrayText);
        else if (dynamic_cast<TWinControl*>(c))
            c->SetColor(Enabled ? clWindow : clBtnFace);
        c->SetEnabled(Enabled);
    }
}

TControl* frControlAtPos(TWinControl* Parent, const TPoint& Point) {
    if (!Parent) return nullptr;
    for (int i = Parent->GetControlCount() - 1; i >= 0; --i) {
        TControl* c = Parent->GetControls(i);
        if (!c->GetVisible() || !PtInRect(c->GetBoundsRect(), Point)) continue;
        auto* w = dynamic_cast<TWinControl*>(c);
        if (!w || w->GetControlCount() == 0) return c;
        const TRect r = w->GetBoundsRect();
        if (TControl* inner = frControlAtPos(w, TPoint{Point.X - r.Left, Point.Y - r.Top}))
            return inner;
    }
    return nullptr;
}

TFont* frRotatedFont(TFont* Font) {
    auto* f = new TFont;
    if (Font) f->Assign(Font);
    f->SetOrientation(900);
    return f;
}
