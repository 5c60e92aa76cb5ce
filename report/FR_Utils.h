// Stream primitives of the report engine (scalars, strings, string lists, fonts in the fixed
// little-endian layouts of templates and prepared pages) and helpers used across the engine.
#pragma once

#include "Classes.h"
#include "Streams.h"
#include "SysUtils.h"
#include "Variant.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>

class TControl;
class TDataSet;
class TField;
class TFont;
class TWinControl;
struct TPoint;

// Font styles as the platform numbers them: bit n of a style mask is member n.
enum : int { frfsBold = 1, frfsItalic = 2, frfsUnderline = 4, frfsStrikeOut = 8 };

// A font as templates keep it. Drawing turns it into a platform font.
struct TfrFont {
    QString Name = QStringLiteral("Arial");
    int32_t Size = 10;
    int Style = 0; // frfs* bits
    int32_t Color = 0;
    int Charset = 204;
    bool operator==(const TfrFont&) const = default;
};

// A text too long for a template (a string or a memo line over 65535 bytes, a memo over 65535
// lines): the save is refused. The template writer names the object in the message.
KADRION_EXCEPTION(EfrTextTooLong, Exception)
// Runs Save, the saving of one object; a text too long for the template is refused with the
// object's name in the message.
void frSaveNamed(const QString& Name, const std::function<void()>& Save);

// Text of templates is single-byte in the default code page (Windows-1251).
QByteArray frToAnsi(const QString& s);
QString frFromAnsi(const QByteArray& b);

// Every read is a plain read: a short read leaves the missing bytes zero and never raises (the
// template reader notices it through frReadPastEnd of the engine context).
uint8_t frReadByte(TStream* Stream);
bool frReadBoolean(TStream* Stream);
uint16_t frReadWord(TStream* Stream);
int32_t frReadInteger(TStream* Stream);
void frWriteByte(TStream* Stream, uint8_t b);
void frWriteBoolean(TStream* Stream, bool b);
void frWriteWord(TStream* Stream, uint16_t w);
void frWriteInteger(TStream* Stream, int32_t i);

// Whether two texts are equal, at once when they are the same characters in memory (a copy of
// a kept text).
inline bool frSameText(const QString& a, const QString& b) {
    return (a.size() == b.size() && a.constData() == b.constData()) || a == b;
}

// A text's bytes as a record holds them (length word, bytes, a byte 0), kept with the text and
// code page they were made from, for a text written again and again unchanged (a view's name
// in every copy of it printed into the prepared pages).
struct TfrEncodedText {
    QString Source;
    int CodePage = -1;
    QByteArray Bytes;
};

// The fields and texts of a record gathered in one buffer and written with one call by Flush,
// in the same layout as the writers below. A text too long for its length word writes what
// came before it and raises EfrTextTooLong, as the single writers do.
class TfrRecordWriter {
public:
    explicit TfrRecordWriter(TStream* Stream);
    ~TfrRecordWriter();
    TfrRecordWriter(const TfrRecordWriter&) = delete;
    TfrRecordWriter& operator=(const TfrRecordWriter&) = delete;
    TfrRecordWriter& Byte(uint8_t b) {
        *room(1) = char(b);
        return *this;
    }
    TfrRecordWriter& Word(uint16_t w) {
        qToLittleEndian<uint16_t>(w, room(2));
        return *this;
    }
    TfrRecordWriter& Integer(int32_t i) {
        qToLittleEndian<int32_t>(i, room(4));
        return *this;
    }
    // Bytes as they are.
    TfrRecordWriter& Bytes(const QByteArray& b) {
        std::memcpy(room(b.size()), b.constData(), size_t(b.size()));
        return *this;
    }
    // Room for so many bytes more, to be written by the caller.
    char* Room(qsizetype Bytes) { return room(Bytes); }
    // As frWriteString.
    TfrRecordWriter& String(const QString& s);
    // As frWriteString, the bytes taken from Cache while the text stays the same.
    TfrRecordWriter& String(const QString& s, TfrEncodedText& Cache);
    // As frWriteMemo.
    TfrRecordWriter& Memo(TStrings* l);
    TfrRecordWriter& Memo(const TStringList& l);
    void Flush();

private:
    char* room(qsizetype Bytes) {
        if (n + Bytes > cap) grow(n + Bytes);
        char* d = data + n;
        n += Bytes;
        return d;
    }
    void grow(qsizetype Need);
    // Appends a text and the byte after it; a text too long drops the record back to DropTo,
    // writes it and raises.
    void text(const QString& s, char After, qsizetype DropTo);
    TStream* stream;
    QByteArray* buf; // the whole capacity in use; n bytes of it gathered
    char* data;
    qsizetype n = 0;
    qsizetype cap = 0;
};

QString frReadString(TStream* Stream);
void frWriteString(TStream* Stream, const QString& s);
void frReadMemo(TStream* Stream, TStrings* l);
void frWriteMemo(TStream* Stream, TStrings* l);
void frReadFont(TStream* Stream, TfrFont& Font);
void frWriteFont(TStream* Stream, const TfrFont& Font);
// The forms of template versions below 23.
QString frReadStringOld(TStream* Stream);
void frReadMemoOld(TStream* Stream, TStrings* l);
// Old or current form by the format version being read.
QString frReadStr(TStream* Stream);
void frReadMemoVer(TStream* Stream, TStrings* l);
// Style bits in the stream: 1 italic, 2 bold, 4 underline, 8 strike-out.
int frStyleFromStream(uint16_t w);
uint16_t frStyleToStream(int style);

// Text between enclosing double quotes of a text of at least 3 characters, else the text.
QString frRemoveQuotes(const QString& s);
// The text from position pos (1-based) to the next ';'; pos moves past that ';'.
QString frGetItem(const QString& s, int& pos);
// Clears the list and adds every ';'-separated item of s.
void frSetTxtToList(const QString& s, TStrings* l);
// A plain name among the owner's components, or Form.Name / Form.Name.Sub through the global
// component lookup of the engine context. Null when any step fails.
TComponent* frFindComponent(TComponent* Owner, const QString& Name);
// Splits a field reference DataSet.Field (or a bare field of the given dataset); the field
// name is empty when the dataset has no such field.
void frGetDataSetAndField(const QString& ComplexName, TDataSet*& DataSet, QString& Field);
// The value of a field as reports see it (opening its dataset when closed).
void frGetFieldValue(TField* F, Variant& v);

// Enables or disables controls together, greying what shows it: a label's text turns
// clWindowText or clGrayText, any other windowed control's background clWindow or clBtnFace.
void frEnableControls(std::initializer_list<TControl*> Controls, bool Enabled);
// The deepest visible child of Parent whose rectangle holds Point (in Parent's client
// coordinates), the topmost child first. A windowed child with children of its own is searched
// in its coordinates; when nothing inside it matches, the search goes on with the rest.
TControl* frControlAtPos(TWinControl* Parent, const TPoint& Point);
// A new font with the attributes of Font turned 90 degrees counter-clockwise; the caller owns
// it.
TFont* frRotatedFont(TFont* Font);
