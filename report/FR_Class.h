// The report object model: objects with named properties, views (memo, picture, line, band,
// sub-report), pages, the data dictionary, the report component with its template reader and
// writer and its value lookup, the object factory and registries, the function libraries and
// the engine context that holds the process-wide state.
#pragma once

#include "Classes.h"
#include "Controls.h"
#include "FR_Const.h"
#include "FR_DSet.h"
#include "FR_Intrp.h"
#include "FR_Pars.h"
#include "FR_Prntr.h"
#include "FR_Utils.h"
#include "FR_Var.h"
#include "ModalResult.h"
#include "Streams.h"
#include "Variant.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <exception>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <vector>

class TfrBand;
class TfrPage;
class TfrReport;
class TfrView;
class TfrDataDictionary;
class TForm;
class TBitmap;
class TfrFunctionLibrary;
class TDataSet;
class TField;

// ---- objects with named properties ------------------------------------------------------

// Type flags of a property descriptor.
enum : int {
    frdtOneObject = 1, // Name, a group band's Condition
    frdtInteger = 2,
    frdtFloat = 4,
    frdtBoolean = 8,
    frdtColor = 16,
    frdtEnum = 32,
    frdtHasEditor = 64,
    frdtSize = 128,
    frdtString = 256,
};

// Whether a text may name a property: letters, digits, '_' and '.' alone (every property's
// name is one).
bool frIsPropertyName(const QString& Name);

struct TfrPropRec {
    QString PropName;
    int PropType = 0;
    QStringList Enum; // names of an enumerated property
    QList<Variant> EnumValues;
};

class TfrObject : public TObject {
    KADRION_CLASS(TfrObject)
    TfrObject() = default;
    ~TfrObject() override = default;

    virtual void SetPropValue(const QString& Index, const Variant& Value) {}
    virtual Variant GetPropValue(const QString& Index) { return Null(); }
    virtual Variant DoMethod(const QString& MethodName, const Variant& Par1, const Variant& Par2,
                             const Variant& Par3) {
        return Null();
    }
    virtual void DefineProperties() {}

    // The descriptor of a property, defining the list on first use; null when absent.
    TfrPropRec* PropRec(const QString& Name);
    void AddProperty(const QString& PropName, int PropType, const QStringList& Enum = {},
                     const QList<Variant>& EnumValues = {});
    void ClearPropList();
    const std::vector<TfrPropRec>& GetPropList();

protected:
    std::vector<TfrPropRec> FPropList;
    bool FPropsDefined = false;
};

// The string-list methods that objects offer for their list properties: NAME.ADD(text),
// NAME.CLEAR, NAME.DELETE(index), NAME.INDEXOF(text), SETINDEXPROPERTY / GETINDEXPROPERTY.
// Returns true when MethodName was one of them for the property PropName.
bool frDoStringListMethod(const QString& PropName, TStrings* List, const QString& MethodName,
                          const Variant& Par1, const Variant& Par2, const Variant& Par3,
                          Variant& Result);
void frSetFontProp(TfrFont& Font, const QString& Prop, const Variant& Value);
Variant frGetFontProp(const TfrFont& Font, const QString& Prop);

// ---- views ------------------------------------------------------------------------------

// A script as the interpreter runs it: compiled on its first run and kept while its lines stay
// as they were then (a script of the build may change another's lines: it is compiled again).
class TfrCompiledScript {
public:
    // Compiles Script when its lines changed since the last run, then runs it; a script that
    // does not compile raises EParserError with the first error.
    void Run(TStrings* Script);

private:
    QStringList source;
    TStringList lines;
    bool made = false;
};

class TfrView : public TfrObject {
    KADRION_CLASS(TfrView)
    TfrView();
    ~TfrView() override;

    void SetPropValue(const QString& Index, const Variant& Value) override;
    Variant GetPropValue(const QString& Index) override;
    Variant DoMethod(const QString& MethodName, const Variant& Par1, const Variant& Par2,
                     const Variant& Par3) override;
    void DefineProperties() override;

    virtual void AfterLoad() {}
    // Called for every view of the report once the dialog pages have been answered, before
    // the report pages form (a query object reopens with the values of this build).
    virtual void PrepareObject() {}
    virtual void LoadFromStream(TStream* Stream);
    virtual void SaveToStream(TStream* Stream);
    // Minor revision of the view stream this class writes (the major is 2).
    virtual uint8_t StreamMinor() const { return 0; }

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    void CreateUniqueName();
    TfrPage* GetPage() const;

    // ---- drawing ----
    // Begins drawing on a canvas; a view with a band alignment is placed by it first.
    void BeginDraw(TCanvas* ACanvas);
    // Scales the geometry by ScaleX/ScaleY and moves it by OffsX/OffsY (outside a build by 1
    // and 0), narrows the gaps by the frame and sets DrawRect; RestoreGeometry undoes it.
    virtual void ComputeDrawRect();
    virtual void RestoreGeometry();
    // Fill and frame of DrawRect (nothing in the first pass of a two-pass build).
    virtual void DrawFill();
    virtual void DrawFrame();
    // Draws the view on a canvas at its scale and offset. Bands, sub-reports and views
    // without a drawing of their own draw nothing.
    virtual void Draw(TCanvas* ACanvas) {}
    // Prints the view into a prepared page: its type, class name (add-ins) and its body in the
    // prepared form are appended to Stream, unless it is invisible.
    virtual void Print(TStream* Stream);
    // Hands the view of a prepared page to the current export filter.
    virtual void ExportData();
    // Takes the contents of the blob field the view is bound to (text and picture views).
    virtual void GetBlob(TField* Field) {}
    // The rectangle a designer hit-tests: the view grown by its frame (and 10 pixels more on
    // every side when Extended).
    virtual TRect ClipRegion(bool Extended) const;
    // Runs the view's script with the view current (compiled once per script text).
    void RunScript();
    // Writes the type byte, the class name of an add-in and the body in prepared form.
    void WritePrepared(TStream* Stream);

    TCanvas* Canvas = nullptr; // canvas of the current drawing
    TRect DrawRect;            // drawing rectangle computed for Canvas
    bool IsPrinting = false;   // the canvas is the printer's

    QString BaseName = QStringLiteral("View");
    TStringList Memo1;
    TDataSet* DataSet = nullptr; // bound field of a build
    QString DataField;
    uint8_t StreamMode = 0; // 0 template, 1 prepared page
    QString Name;
    uint8_t Typ = gtAddIn;
    uint8_t RevMajor = 0, RevMinor = 0;
    int ID = 0;
    int Selected = 0;
    double ScaleX = 1.0, ScaleY = 1.0;
    int OffsX = 0, OffsY = 0;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int Flags = flStretched;
    int FrameTyp = 0;
    float FrameWidth = 1.0f;
    int32_t FrameColor = clBlack;
    int FrameStyle = 0;
    int32_t FillColor = clNone;
    int32_t Format = 0;
    QString FormatStr;
    bool Visible = true;
    int GapX = 2, GapY = 1;
    int Restrictions = 0;
    QString Tag;
    TStringList Memo;
    TStringList Script;
    int BandAlign = baNone;
    TfrBand* Parent = nullptr;
    TfrPage* ParentPage = nullptr;

protected:
    // The page whose usable width band alignment uses: the one being built, else the view's.
    TfrPage* alignPage() const;
    // The band alignments that only the band being printed knows: bottom, top, and the width
    // of a cross band.
    void alignToActiveBand();
    // The blob field the view is bound to, or null.
    TField* boundBlobField() const;
    // The part of the stream every view writes, as SaveToStream writes it.
    void writeView(TfrRecordWriter& w);
    // Writes what SaveToStream writes into a record being gathered, for a view that writes its
    // whole stream as one record; false (nothing written) for the others.
    virtual bool writeRecord(TfrRecordWriter& w) {
        (void)w;
        return false;
    }

private:
    struct SavedGeometry {
        int Left = 0, Top = 0, Width = 0, Height = 0, GapX = 0, GapY = 0;
        float FrameWidth = 1.0f;
    };
    SavedGeometry saved;
    bool geometrySaved = false;
    TfrCompiledScript compiledScript;
    // The name and tag as the stream holds them, written again for every printed copy.
    TfrEncodedText encodedName, encodedTag;
};

// Coordinates of drawing are kept within this range, whatever a damaged file holds.
constexpr int frMaxCoord = 100000000;
// Rounds to the nearest whole number (ties to even) within +-frMaxCoord.
int frRoundCoord(double v);
inline int frClampCoord(int64_t v) {
    return int(v < -frMaxCoord ? -frMaxCoord : v > frMaxCoord ? frMaxCoord : v);
}

// Frame widths in the stream: whole widths 0..10 as themselves, any other as round(w x 1000);
// widths below 0.011 are 0.
int32_t frFrameWidthToStream(double w);
double frFrameWidthFromStream(int32_t w);

// Views whose height can follow their contents (text and lines).
class TfrStretcheable : public TfrView {
    KADRION_CLASS(TfrStretcheable)
    // The height the contents need.
    virtual int MeasureHeight() = 0;
    // The height of one line.
    virtual int MinimumHeight() = 0;
    // The height left over below the last whole line.
    virtual int RemainderHeight() = 0;

    // 0 print normally; 1 text already expanded and wrapped by MeasureHeight; 2 print the next
    // part of a text split over pages.
    uint8_t DrawMode = 0;
};

// Where a name was last found among the names a data dictionary has resolved to fields, or
// that it was not, remembered by the one who looks the same name up again and again (a
// memo's expression for every record). It holds while the dictionary's resolved names and
// the band's dataset stay the same.
struct TfrNameInfo;
struct TfrResolveHint {
    uint64_t Generation = 0; // of the resolved names; 0 before the first lookup
    TDataSet* DataSet = nullptr;
    size_t Index = 0;
    bool Found = false;
    // The dictionary's list of names that are neither variables nor fields, as it was when the
    // name was found among them; 0 when not known to be there.
    uint64_t MissGeneration = 0;
    // What the report's value lookup worked out from the name itself (which of its own names
    // it is, where it was found absent, its expression), made on the first lookup that gets
    // past the dictionary and shared by the copies of the hint.
    std::shared_ptr<TfrNameInfo> Name;
};

// Which function library has a function, worked out once for a call made again and again (a
// library's names are fixed once it is registered).
struct TfrCallHint {
    uint64_t Version = 0; // TfrGlobals::FunctionsVersion it was found with; 0 before
    TfrFunctionLibrary* Library = nullptr; // none has it
    int Index = -1;
    bool ChangesNothing = false;
};

// A postfix text evaluated again and again (a group's condition, an expression looked up by
// name), with what its evaluation keeps from one time to the next: when the text is a single
// bracketed name, that name and its hint, so that the value is looked up directly.
struct TfrPostfixHint {
    QString Postfix;                           // the text the rest was worked out from
    std::shared_ptr<const TfrProgram> Program; // its program
    bool Made = false;
    bool Bracketed = false;
    QString Name;
    TfrResolveHint Hint;
};
// The value of a postfix text, as the global parser's CalcPostfix gives it.
Variant frCalcPostfix(const QString& Postfix, TfrPostfixHint& Hint);

// A bracketed expression of a text split into the name it evaluates and the display format
// written after " #" in it. The format is combined with the view's own format each time the
// expression is shown, as the view's format may change between one showing and the next.
struct TfrTextExpression {
    QString Name;         // the expression without its format, trimmed
    int Category = 0;     // of the written format: 0 none (the view's), 1 number, 2 date or
                          // time, 4 boolean
    int Kind = 0;         // the number format's variant
    int Decimals = 0;     // the number format's decimals
    int Separator = -1;   // the number format's decimal separator, -1 for the view's
    bool OwnText = false; // the format text below replaces the view's
    QString FormatText;
    mutable TfrResolveHint Hint; // of Name
};
// The expression text as written between the brackets, format included.
TfrTextExpression frParseTextExpression(const QString& Expr);

struct TfrHighlightAttr {
    uint16_t FontStyle = 2; // stream style bits
    int32_t FontColor = 0;
    int32_t FillColor = 0xFFFFFF;
    bool operator==(const TfrHighlightAttr&) const = default;
};

// The bytes of a text view's prepared record that stay the same from one print to the next,
// with the fields they were made from: before the geometry, the type (and class of an add-in),
// name and version; after the text, the tag, gaps, band alignment, font, alignment and spacing.
struct TfrTextImage {
    QByteArray Head, Tail;
    int TypeBytes = 0;   // the type byte and class name at the start of Head
    qsizetype Fixed = 0; // the bytes of a record but its text's: Head, geometry, text words, Tail
    int CodePage = -1;
    uint8_t Typ = 0;
    QString Name, Tag, FontName;
    int Restrictions = 0, GapX = 0, GapY = 0, BandAlign = 0, FontSize = 0, FontStyle = 0,
        FontCharset = 0, Alignment = 0, LineSpacing = 0, CharSpacing = 0;
    int32_t FontColor = 0;
};

// The stream of a prepared page: its bytes, and after them the text views printed since the
// bytes were last wanted, each kept as a small record (the bytes it shares with the other
// copies of its view, and its own geometry, frame and text) until then. Whatever reads, writes,
// moves in or measures the stream writes the records out first, so that every user sees the
// bytes the views would have written themselves; Expanded gives those bytes and keeps the
// records small.
class TfrPageStream final : public TMemoryStream {
    KADRION_CLASS(TfrPageStream)
    TfrPageStream() = default;
    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t GetSize() override;
    void SetSize(int64_t NewSize) override;
    void* GetMemory();
    QByteArray GetBytes() const;
    void SetBytes(const QByteArray& Bytes);
    void Clear();
    void LoadFromStream(TStream* Stream);
    void LoadFromFile(const QString& FileName);
    void SaveToStream(TStream* Stream);
    void SaveToFile(const QString& FileName);

    // The page's bytes, its small records written out into a copy.
    QByteArray Expanded() const;
    // Where a view found its image among the page's last time (kept by the view).
    struct ImageHint {
        uint64_t Epoch = 0;
        int Index = -1;
    };
    // Keeps a text record after the others when the stream is at the end of its bytes (nothing
    // moved back in them: where a view's own write would put it): the record's image, its 34
    // bytes of geometry and frame, and its line of text (when it has one; of 65535 characters
    // at most), whose bytes are made when the record is written out. False when the record
    // cannot be kept here.
    bool AddText(const std::shared_ptr<const TfrTextImage>& Image, ImageHint& Hint,
                 const char* Fields, bool HasLine, QStringView Line);
    // Writes a text record as the view writes it itself (the image's head, the 34 bytes, the
    // text: a count word, then the line as a length word, its bytes and a byte 0, or no line and
    // a byte 0; the image's tail) into Out, which has room for Image.Fixed and a byte a
    // character of the line; the end of what it wrote.
    static char* WriteText(char* Out, const TfrTextImage& Image, const char* Fields,
                           const QString* Line);
    // Empties the stream, keeping its memory for the page that uses it next.
    void Recycle();
    // The stream's memory of a page like it, its bytes and records, spares growing step by step.
    void ReserveLike(const TfrPageStream& Other);

private:
    void flush() const {
        if (used > 0) const_cast<TfrPageStream*>(this)->writeTexts();
    }
    void writeTexts();
    void dropTexts();
    // Writes the records out into Out (room for expandedSize bytes); the bytes written.
    qsizetype expandInto(char* Out) const;
    // The records: per record a 2-byte image index, the 34 bytes, a 4-byte text length in
    // characters (-1 for none) and the text's characters; with the most they take written out.
    QByteArray records;
    qsizetype used = 0;
    qsizetype expandedSize = 0;
    std::vector<std::shared_ptr<const TfrTextImage>> images;
    // Changes whenever images does other than grow, never the same in two streams.
    uint64_t epoch = 0;
};

class TfrMemoView : public TfrStretcheable {
    KADRION_CLASS(TfrMemoView)
    TfrMemoView();
    void SetPropValue(const QString& Index, const Variant& Value) override;
    Variant GetPropValue(const QString& Index) override;
    Variant DoMethod(const QString& MethodName, const Variant& Par1, const Variant& Par2,
                     const Variant& Par3) override;
    void DefineProperties() override;
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    bool writeRecord(TfrRecordWriter& w) override;
    // Prints a copy into a prepared page, moved by DX, DY, the short way when the memo passed
    // every check of it under the band's checks epoch and that still holds: what Print does
    // then, without the general steps; false, with nothing done, for any other.
    // A memo MeasureChecked measured the short way is printed so too: the line it measured.
    bool PrintChecked(TfrReport* Report, TfrPageStream* Stream, int DX, int DY);
    // Measures the memo as MeasureHeight does (and leaves it as that does, its text expanded and
    // wrapped for the print that follows), the short way for a plain memo (see printShort): a
    // memo of one field or value reads it as printField does (under the band's checks epoch,
    // when ChecksEpoch is set), and a text of one line that fits its width is one line high
    // without being wrapped. -1, with nothing done, for any other memo.
    int MeasureChecked(TfrReport* Report);
    // Memo1 := the template lines with their bracketed expressions expanded (not with
    // TextOnly); line breaks inside a value become lines of their own.
    void ExpandMemo();

    void Draw(TCanvas* ACanvas) override;
    void Print(TStream* Stream) override;
    // The view's own step, then each line of its text with its place and frame sides.
    void ExportData() override;
    void GetBlob(TField* Field) override;
    int MeasureHeight() override;
    int MinimumHeight() override;
    int RemainderHeight() override;
    // Wraps Memo1 into the engine's WrappedLines (at scale 1, on the measuring canvas) and
    // sets WrappedTextHeight and LineHeight.
    void WrapMemo();
    // Draws Memo1 (already wrapped) on the current canvas.
    void ShowMemo();
    // The width the text of Memo1 needs, frame and gaps included.
    int CalcWidth();
    // The width of a line of the memo's text in page units as the wrapping measures it (in the
    // memo's font at its size in points, as the page prints it): the line stays whole in a memo
    // whose width between its gaps is at least this.
    int LineWidth(const QString& Line);

    TfrFont Font;
    QString LastValue;
    bool NoWrap = false;    // the text carries paragraph marks and is not wrapped again
    bool ClipLines = false; // drawing stops at the first line past the bottom
    int LineHeight = 0;
    int PrintedLines = 0; // lines drawn by the last drawing
    bool Exporting = false;
    int Alignment = 0;
    TfrHighlightAttr Highlight;
    // An expression; when it is not 0 at print time the highlight applies.
    QString HighlightCondition;
    int LineSpacing = 2;
    int CharSpacing = 0;

private:
    // Puts the memo's font on the canvas: at the screen's 96 pixels per inch and the drawing
    // scale, or in points on the printer.
    void assignFont(TCanvas* ACanvas);
    // Whether the highlight condition holds now.
    bool highlightHolds();
    // The font and fill a highlight changes, saved and put back around printing.
    struct SavedLook {
        TfrFont Font;
        int32_t FillColor;
    };
    SavedLook applyHighlight();
    void restoreLook(const SavedLook& Look);
    void drawUnderlines();
    void outputLine(const QString& Line, int& PosY);
    void wrapLine(const QString& Line, int MaxWidth, int& PosY);
    QString highlightPostfix;
    QString highlightSource;
    TfrEncodedText encodedFontName;
    // The template text compiled for printing: each line split at its bracketed expressions
    // once (literal runs with an expression between each two of them), the expressions keeping
    // where their names were found; kept while the text is the same, so that a text is read
    // once and only its values are worked out for every record.
    struct CompiledLine {
        QString Source;
        std::vector<QString> Literals; // one more than Expressions
        std::vector<TfrTextExpression> Expressions;
        bool SourceBreaks = false;  // the line as written holds a line break
        bool LiteralBreaks = false; // one of its literal runs does
    };
    struct CompiledText {
        std::vector<std::shared_ptr<const CompiledLine>> Lines;
    };
    std::shared_ptr<const CompiledText> compiled;
    // When the compiled text is one line that is one bracketed expression alone: that
    // expression, and the characters of the line it was compiled from (kept alive by it), to
    // know the text unchanged without a look into the compiled form.
    const TfrTextExpression* onlyExpression = nullptr;
    const QChar* onlyLine = nullptr;
    qsizetype onlyLineSize = 0;
    // The compiled form of the template text as it is now (made again when it changed);
    // currentCompiled gives it when it is that of the text as it is now, else null.
    std::shared_ptr<const CompiledText> compiledText();
    const CompiledText* currentCompiled() const;
    // Memo1 from the compiled text; expandWrittenLine adds one template line read as it is
    // written.
    void expandCompiled(TfrReport* Report);
    void expandWrittenLine(TfrReport* Report, QString Line);
    // The bytes of the prepared record shared by the copies printed while the memo's fields stay
    // the same; made on the first print and again when one of them changed. The frame width
    // kept with its stream form, which takes a little working out.
    std::shared_ptr<const TfrTextImage> image;
    TfrPageStream::ImageHint imageOnPage;
    float imageFrameWidth = 0;
    int32_t imageFrameWidthStream = 0;
    // Whether the image holds the view's fields as they are now; makeImage makes it anew, false
    // when a text is too long for its record (the record is then written field by field).
    bool imageHolds() const;
    bool makeImage();
    int32_t frameWidthStream();
    // Writes the printed copy into a page (as WritePrepared does).
    void writePrinted(TStream* Stream);
    // Prints a memo whose text alone changes from one copy to the next (no script, no handler
    // before printing, no blob field, highlight, bracketed tag, band alignment or suppression)
    // the short way, with what the general way does in its order; false, with nothing done,
    // for any other.
    bool printShort(TStream* Stream);
    // The part of printing that follows the expansion of a visible memo.
    void printVisible(TStream* Stream);
    // The short way for a memo whose text is a field's alone, printed into a prepared page
    // moved by DX, DY for the time of the print (as the band places its views); false, with
    // nothing done, for any other. Checked: the memo passed the checks of the short way and of
    // its field and image under the band's epoch, which still holds (checksHold).
    bool printField(TfrReport* Report, TStream* Stream, bool Checked, int DX = 0, int DY = 0);
    // The geometry and frame of the memo's prepared record, 34 bytes.
    void recordFields(char* Out);
    // The value printField prints: its text where it is kept (the field's own text, the digits
    // of a whole number, a text made for it, or Memo1's line when written straight into it).
    struct ShortValue {
        TField* Field = nullptr; // null: one of the report's own names
        QStringView Value;
        bool InLine = false; // written into Memo1's line
        QString Text;
        char16_t Digits[24];
    };
    // The checks of printField (but the stream's): the field the memo reads, or the report's
    // own value it prints (worked out into Value), and its image; under the band's epoch they
    // are marked passed. False, with nothing done, for a memo not fit for the short way.
    bool shortChecks(TfrReport* Report, bool Checked, ShortValue& Value);
    // Reads the field the checks found into Value (a number or a date written straight into
    // Memo1's line).
    void readShortValue(TfrReport* Report, ShortValue& Value);
    // Memo1's one line holds Value, true (Marked, when given, tells whether the line holds a
    // paragraph mark); or, for a value of none or several lines, Memo1 is made as the expansion
    // makes it, false.
    bool shortLine(const ShortValue& Value, bool* Marked = nullptr);
    // The conditions of the short way that lie in the memo's settings: a plain memo (no script,
    // handler before printing, blob field, highlight, bracketed tag, band alignment or
    // suppression) while texts are compiled.
    bool plainForShortWay(TfrReport* Report) const;
    // MeasureHeight after the expansion: Memo1 wrapped, its height.
    int measureExpanded();
    // The same for Memo1 of one line without a paragraph mark, when that line fits its width
    // (or is not wrapped); -1, with nothing done, when it does not.
    int measureLine();
    // The measuring canvas with the font and spacing the wrapping measures with.
    TCanvas* wrappingCanvas();
    // The measuring canvas's font as wrappingCanvas last set it for the memo's font.
    struct WrappingFont {
        const TFont* Font = nullptr;
        uint64_t Changes = 0; // the font's GetChanges then
        QString Name;         // the memo's font name then (kept, so that its characters name it)
        int Size = 0, Style = 0, Charset = 0;
        bool Vertical = false;
    };
    WrappingFont wrappingFont;
    // Prints the line MeasureChecked measured, moved by DX, DY, as the general print does
    // (Checked: under the epoch its image was checked in).
    bool printMeasured(TfrPageStream* Stream, int DX, int DY, bool Checked);
    // MeasureChecked measured the memo the short way (with DrawMode 1): Memo1 is its one line.
    bool measuredShort = false;
    // The band's checks epoch under which the memo last passed every check of printField, and
    // the field it read then (null: one of the report's own names).
    uint64_t checkedEpoch = 0;
    TField* checkedField = nullptr;
    // Whether the memo's checks of last time hold for this print (see TfrGlobals::ChecksEpoch).
    bool checksHold() const;
};

// Hyphenation of one word: the positions (counted in characters from the start of the word)
// after which the word may be broken with a hyphen. Words shorter than 4 characters have none.
QList<int> frBreakWord(const QString& Word);

// Kind of graphic held by a picture view, as written in the stream.
enum : uint8_t { pkNone = 0, pkBitmap = 1, pkMetafile = 2, pkIcon = 3 };

class TfrPictureView : public TfrView {
    KADRION_CLASS(TfrPictureView)
    TfrPictureView();
    void SetPropValue(const QString& Index, const Variant& Value) override;
    Variant GetPropValue(const QString& Index) override;
    Variant DoMethod(const QString& MethodName, const Variant& Par1, const Variant& Par2,
                     const Variant& Par3) override;
    void DefineProperties() override;
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;

    void Draw(TCanvas* ACanvas) override;
    void Print(TStream* Stream) override;
    void GetBlob(TField* Field) override;
    // Puts a graphic of a kind into the picture (its bytes in the graphic's own stream
    // format); empty bytes or pkNone clear it.
    void SetPicture(uint8_t Kind, const QByteArray& Data);
    // The decoded graphic (null when there is none or it cannot be drawn).
    TGraphic* GetGraphic();

    // The graphic in its own stream format; drawing decodes it.
    uint8_t PictureKind = pkNone;
    QByteArray PictureData;
    uint8_t BlobType = 0; // btBMP, btJPG, btICO, btWMF

private:
    std::unique_ptr<TGraphic> decoded;
    QByteArray decodedFrom;
    uint8_t decodedKind = pkNone;
};

// A picture file by its extension: bitmaps, icons and metafiles as they are, JPEG, PNG and GIF
// images as bitmaps. False (and pkNone) for a missing or unreadable file.
bool frPictureFromFile(const QString& FileName, uint8_t& Kind, QByteArray& Data);

// Blob kinds of a picture view's data field.
enum : uint8_t { btBMP = 0, btJPG = 1, btICO = 2, btWMF = 3 };

class TfrLineView : public TfrStretcheable {
    KADRION_CLASS(TfrLineView)
    TfrLineView();
    void DefineProperties() override;
    void Draw(TCanvas* ACanvas) override;
    TRect ClipRegion(bool Extended) const override;
    int MeasureHeight() override { return Height; }
    int MinimumHeight() override { return 1; }
    int RemainderHeight() override { return 0; }
};

class TfrBandView : public TfrView {
    KADRION_CLASS(TfrBandView)
    TfrBandView();
    void SetPropValue(const QString& Index, const Variant& Value) override;
    Variant GetPropValue(const QString& Index) override;
    void DefineProperties() override;
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    uint8_t StreamMinor() const override { return 1; }

    void SetBandType(int Value) { FrameTyp = Value & 127; }
    int GetBandType() const { return FrameTyp & 127; }
    // The data source (or a group header's condition) is kept in FormatStr.
    QString GetDataSet() const { return FormatStr; }
    void SetDataSet(const QString& Value) { FormatStr = Value; }

    QString ChildBand;
    QString Master;
    int Columns = 1;
    int ColumnWidth = 200;
    int ColumnGap = 20;
    int NewColumnAfter = 1;
};

class TfrSubReportView : public TfrView {
    KADRION_CLASS(TfrSubReportView)
    TfrSubReportView();
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    int SubPage = 0;
};

// ---- pages ------------------------------------------------------------------------------

enum TfrPageType { ptReport, ptDialog };

class TfrPage : public TfrObject {
    KADRION_CLASS(TfrPage)
    TfrPage(int ASize, int AWidth, int AHeight, TPrinterOrientation AOrientation, int ABin);
    ~TfrPage() override;

    void SetPropValue(const QString& Index, const Variant& Value) override;
    Variant GetPropValue(const QString& Index) override;
    void DefineProperties() override;

    // Hands the paper to the engine's printer and keeps what it settled on, with its page
    // metrics in PrintableArea.
    void ChangePaper(int ASize, int AWidth, int AHeight, TPrinterOrientation AOrientation,
                     int ABin);
    // The left and right edges of the usable area in page units: the margin when it is set,
    // else the printable area's edge; without UseMargins the whole page.
    int LeftLimit() const {
        if (!UseMargins) return 0;
        return frClampCoord(pgMargins[0] != 0 ? pgMargins[0] : PrintableArea.OffsetX);
    }
    int RightLimit() const;
    void Clear();
    void Delete(int Index);
    TfrView* FindObject(const QString& Name);
    TfrView* GetObject(int Index) const { return Objects.Get<TfrView>(Index); }
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);

    int pgSize = 9;
    int pgWidth = 2100, pgHeight = 2970; // tenths of a millimetre
    int pgMargins[4] = {0, 0, 0, 0};     // left, top, right, bottom in page pixels
    int pgOr = poPortrait;
    int pgBin = -1;
    TfrPageMetrics PrintableArea;
    bool PrintToPrevPage = false;
    bool UseMargins = true;
    int ColCount = 0;
    int ColGap = 0;
    int PageType = ptReport;
    TList Objects;
    QString Name;
    int BorderStyle = 3; // bsDialog
    QString Caption = QStringLiteral("Form");
    int32_t Color = clBtnFace;
    int Left = 220, Top = 120, Width = 380, Height = 300;
    int Position = 4; // poScreenCenter
    TStringList Script;
    bool Visible = true;
    uint8_t IsSubReport = 0;
    uint8_t BandsBuilt = 0;
    bool PreparedPage = false; // rebuilt from a prepared page: its views are placed already
    int CurY = 0, BottomY = 0;

    // ---- building ----
    int TopLimit() const;
    // Less the page footer's height while a report runs and the footer prints on the page.
    int BottomLimit() const;
    // Creates the run-time bands and links them (a report page), or shows the dialog.
    void PrepareBuild();
    void LinkBands();
    // Registers the totals the page's aggregates use.
    void PrepareLinks();
    void FinishBuild();
    // Forms the page into the report's prepared pages.
    void BuildOutput();
    void ShowBand(TfrBand* Band);
    bool ShowBandByName(const QString& BandName);
    void NewPage();
    void NewColumn(TfrBand* Band);
    void ShowPageFooters();
    void RunDataLevel(int Level);
    void ResetLocalCount(TfrBand* Band, int Value);
    // Recorded formation of a sub-report's page: each step shows a band (0), rewinds its
    // dataset (1) or advances it (2). PlaySteps replays from StepIndex; true when it stopped
    // because a band did not fit the rest of the output page.
    struct TfrStep {
        TfrBand* Band;
        int Action;
    };
    void AddStep(TfrBand* Band, int Action);
    bool PlaySteps();
    std::vector<TfrStep> Steps;
    size_t StepIndex = 0;
    bool RecordMode = false;
    TfrBand* PendingBand = nullptr; // a band whose sub-reports wait for a new page
    int CrossColumn = 1;            // the cross record being printed, from 1

    std::unique_ptr<TfrBand> Bands[23];
    std::vector<std::unique_ptr<TfrBand>> ChainedBands; // further bands of a type
    std::vector<TfrView*> Notified;                     // views told of each printed text view
    int CurColumn = 0, ColumnTopY = 0, XOffset = 0;
    int ColWidth = 0;
    int RecordCount = 1;
    TfrBand* LastShownBand = nullptr;
    bool Finishing = false;
    bool Processed = false;
    int FreshPageY = 0; // the position below the headers of the newest page or column
    TfrBand* AggregateCandidate = nullptr; // the data band totals are being registered in

private:
    void showPending();
    void addPending(TfrBand* Band);
    std::vector<TfrBand*> pending;
    int lastLevel = 0;
    struct DesignedPlace {
        TfrView* view;
        int left, top;
    };
    std::vector<DesignedPlace> designedPlaces; // views' places before linking
};

class TfrPages : public TObject {
    KADRION_CLASS(TfrPages)
    explicit TfrPages(TfrReport* AParent) : Parent(AParent) {}
    ~TfrPages() override { Clear(); }

    int Count() const { return int(pages.size()); }
    TfrPage* GetPages(int Index) const;
    TfrPage* operator[](int Index) const { return GetPages(Index); }
    // A new page with the default paper (A4 portrait unless the printer says otherwise).
    void Add();
    void Delete(int Index);
    void Clear();
    int IndexOf(const TfrPage* Page) const;
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);

    TfrReport* Parent;
    // What the last LoadFromStream could not give the components of dialog objects: the names
    // they refused, one message each.
    QStringList RefusedNames;

private:
    std::vector<std::unique_ptr<TfrPage>> pages;
};

// ---- run-time bands ---------------------------------------------------------------------

// One running total of a data band: its descriptor (footer name, code, expression, options,
// each ended by the character 1), its value and the records it took. A total of a cross-tab
// cell keeps one total per cross column: its descriptor starts with the column number and the
// character 1 ("0" for the pattern the columns' totals are made from).
struct TfrTotal {
    QString Descriptor;
    int Code = 0;    // 11 SUM, 12 MIN, 13 MAX, 14 AVG, 15 COUNT
    int Column = -1; // -1 not per column, 0 the pattern, else the cross column from 1
    QString Footer, Expression;
    bool CountInvisible = false;
    Variant Value;
    int Count = 0;
    TfrResolveHint Hint; // of Expression
    // The field Expression was found to read under its band's checks epoch (see
    // TfrBand::beginChecks), while nothing has changed since the band began.
    uint64_t CheckedEpoch = 0;
    TField* CheckedField = nullptr;
};

// The run-time twin of a band view for one build of its page: where it prints now (y is the
// print position during a build, x and dx the extent of a cross band), its views, data
// source, chains and running totals.
class TfrBand : public TObject {
    KADRION_CLASS(TfrBand)
    TfrBand(int ATyp, TfrPage* AParent) : Parent(AParent), Typ(ATyp) {}
    ~TfrBand() override;

private:
    // Starts the band's sub-reports side by side and runs them; on a sub-report's own page
    // the band waits as the page's pending band when they need a new page.
    void StartSubReports(const std::vector<TfrSubReportView*>& Views);
    void finishSubReports();
    struct SubPage {
        TfrPage* page;
        bool finished;
    };
    std::vector<SubPage> subPages; // the running sub-reports
    int subStartPage = 0;          // the output page they started on
    // Prints a view into the current output page, moved right by Shift and down by y.
    void printAt(TfrView* View, int Shift);
    // The band's cross-tab row: the cross header's, each cross record's and the cross
    // footer's cells, going on to the following output pages when wider than the page.
    void PrintCross();
    // Prints the cells of a cross band that lie in this band, the cross band's left at X.
    void PrintCrossCells(TfrBand* Cross, int X);
    // The lowest bottom of the stretching cross cells of this band, the cross data cells
    // measured once per cross record.
    int MeasureCrossCells();
    // The cross records of this row: the cross data band's dataset (else this band's own
    // cross dataset), or for a master footer after an empty one as many records as the widest
    // row had (made into Virtual).
    TfrDataset* CrossRecords(std::unique_ptr<TfrDataset>& Virtual);
    void accumulate(TfrTotal* const* List, size_t Count);
    // What the checks of the band's text views were made under: while it is the same when the
    // band prints again, a view found fit for the short way then is fit now (see
    // TfrGlobals::ChecksEpoch). Epoch names it; 0 when the band's views are checked each time.
    struct CheckKey {
        TfrReport* Report = nullptr;
        TDataSet* BandData = nullptr;
        uint64_t Changes = 0, Shapes = 0, Generation = 0;
        int CodePage = 0;
        bool operator==(const CheckKey&) const = default;
    };
    CheckKey checkKey;
    uint64_t checkEpoch = 0;
    // What the band's last measure found, kept from its showing to its output while nothing can
    // have changed it: no other band measured since, nothing run, no dataset reshaped, and the
    // band where it was measured (a new page or column measures it again).
    struct Measured {
        bool Valid = false;
        uint64_t Serial = 0, Changes = 0, Shapes = 0;
        int Page = 0, Y = 0, X = 0;
    };
    Measured measured;
    // The height MeasureHeight found, when it holds still.
    bool measuredStill() const;
    // Sets the epoch under which the band's views print now (0: none), as beginChecks finds
    // the key.
    uint64_t beginChecks();

public:
    // A group header keeps the text as its condition; other bands take it as a data source.
    void AttachDataSource(const QString& Source);
    void ReleaseDataSources();
    int MeasureHeight();
    int TotalHeight();
    // The height of the chain of child bands under this one, each measured as it would print
    // now (an invisible child ends the chain unless it passes on to its own).
    int ChildrenHeight();
    // Shows the band; true when it could not finish on the current page.
    bool Show();
    void Output();
    void PrintObject(TfrView* View);
    // Prints the band's views, then runs its sub-reports side by side; true when it ran
    // sub-reports (the page position is then below the lowest of them).
    bool PrintObjects();
    // Runs the started sub-reports on until they finish; new pages follow while some still
    // run, except on a sub-report's own page, where the band is left pending (true then).
    // First: the cycle right after the start, on the page they started on.
    bool ContinueSubReports(bool First);
    void PrintSplit();
    // Moves to a new column or page when y + height does not fit (unless TestOnly).
    bool EnsureSpace(int Y, int Height, bool TestOnly = false);
    // Whether the group's condition is a text field whose text is still the group's last value
    // (the same texts: no break), read straight from the field; false when it differs or is not
    // known so (the condition is then worked out in full).
    bool sameGroupText() const;
    void ResetTotals();
    // Adds the current record to the band's totals, except the per-column ones.
    void AccumulateTotals();
    // Adds the current record to the totals of cross column Column (made from their pattern
    // when new).
    void AccumulateColumnTotals(int Column);
    TfrTotal& AddTotal(const QString& Descriptor);
    Variant GetTotal(const QString& Descriptor) const;
    // Whether the band prints anything on its page.
    bool IsShown() const;
    bool IsDataBand() const { return Typ == 5 || Typ == 8 || Typ == 11; }

    TfrPage* Parent;
    TfrBandView* View = nullptr;
    int Typ;
    int Flags = 0;
    TfrBand *Next = nullptr, *Prev = nullptr;
    TfrBand *NextGroup = nullptr, *PrevGroup = nullptr;
    TfrBand *FirstGroup = nullptr, *LastGroup = nullptr;
    TfrBand* Child = nullptr;
    TfrBand* ChildOf = nullptr; // the band that names this one as its child
    TfrBand* TotalsBand = nullptr;
    int LocalCount = 1, GlobalCount = 1;
    Variant LastGroupValue;
    TfrBand *Header = nullptr, *Footer = nullptr, *DataBand = nullptr;
    TfrBand* ChainLast = nullptr;
    std::vector<TfrTotal> Totals;
    bool RepeatingHeader = false;
    int CalcHeight = -1;
    int ColumnIndex = 1;
    int FirstColumnX = 0;
    int NewPageRequests = 0, NewColumnRequests = 0;
    // The band's script set the vertical position: it holds over the breaks the script asks.
    bool ScriptSetY = false;
    bool SkipScript = false;
    TfrCompiledScript CompiledScript; // of Script
    int SubReportBottom = 0;
    bool HasCrossCells = false; // some views are cells of a cross band
    int CrossCount = 0;         // the most cross records of a row
    bool SubReportsDone = true;
    bool PrintIfSubsetEmpty = false, FormNewPage = false, Stretched = false, PageBreak = false,
         PrintChildIfInvisible = false, KeepChild = false, Visible = true;
    QString Name;
    TList Objects;
    TStringList Script;
    TfrDataset* DataSet = nullptr;
    bool DataSetOwned = false;
    // The cross records of this band's row when the cross data band names one per band
    // ("name=source;..."); owned when it is a count of records made for the band.
    TfrDataset* CrossDataSet = nullptr;
    bool CrossDataSetOwned = false;
    QString GroupCondition;   // postfix
    TfrPostfixHint GroupHint; // of GroupCondition
    int x = 0, y = 0, dx = 0, dy = 0;
    int MaxDy = 0;
};

// ---- prepared pages ---------------------------------------------------------------------

// One prepared page: its paper, the page metrics of that paper and the page's objects as a
// stream (the format version byte, then per object its type byte, the class name of an add-in
// and its body in the prepared form). The page object is rebuilt from the stream only while
// the page is drawn, searched or edited.
struct TfrPageInfo {
    TRect pgRect; // where the preview placed the page
    int pgSize = 0;
    int pgWidth = 0, pgHeight = 0; // tenths of a millimetre
    uint8_t pgOr = poPortrait;
    int pgBin = -1;
    bool UseMargins = false;
    int pgMargins[4] = {0, 0, 0, 0}; // left, top, right, bottom
    TfrPageMetrics PrnInfo;
    bool Visible = false; // set by the preview while the page is in view
    std::unique_ptr<TfrPageStream> Stream;
    std::unique_ptr<TfrPage> Page;
};

// Whether an object is of exactly a class: its type's description is that class's own (one
// program holds one of each; told without comparing names, so a description from elsewhere
// only takes the longer way).
template <typename T, typename U> inline bool frIsExactly(const U& Object) {
    return &typeid(Object) == &typeid(T);
}

// Raised when a build cannot go on (a missing dataset ...); the build stops with its message.
KADRION_EXCEPTION(EfrBuildError, Exception)

// The aggregates of a build (SUM, MIN, MAX, AVG, COUNT): registers a total while the page
// prepares them, else gives the total of the band being printed. False for other names.
bool frAggregate(const QString& Name, const Variant& p1, const Variant& p2, const Variant& p3,
                 Variant& Value);

// Raised when a prepared-report file cannot be read; the pages stay as they were.
KADRION_EXCEPTION(EfrPreparedError, Exception)

// An export filter: what a report's prepared pages are exported through. This base writes
// nothing; a filter overrides the steps it needs.
class TfrExportFilter : public TObject {
    KADRION_CLASS(TfrExportFilter)
    // The filter's setup dialog: the export goes on only with mrOk.
    virtual TModalResult ShowModal() { return mrOk; }
    virtual void OnBeginDoc() {}
    virtual void OnEndDoc() {}
    virtual void OnBeginPage() {}
    virtual void OnEndPage() {}
    // A view of the page being exported, at its place on the page.
    virtual void OnData(int x, int y, TfrView* View) {}
    // One line of a text view: the view's drawing rectangle, the line's top, its text and the
    // frame sides it keeps (the first of several lines loses the bottom side, the last the
    // top side, those between both).
    virtual void OnText(const TRect& Rect, int y, const QString& Text, int FrameTyp,
                        TfrView* View) {}

    QString FileName;
    TStream* Stream = nullptr; // the new file while the export runs
    // May cancel the export before the setup dialog.
    std::function<void(TfrExportFilter* Filter, bool& Cancel)> OnSetup;
    // The file is written and closed.
    std::function<void(const QString& FileName)> OnAfterExport;
};

class TfrEMFPages : public TObject {
    KADRION_CLASS(TfrEMFPages)
    explicit TfrEMFPages(TfrReport* AParent) : Parent(AParent) {}
    ~TfrEMFPages() override { Clear(); }

    int Count() const { return int(pages.size()); }
    TfrPageInfo* GetPage(int Index) const {
        return Index >= 0 && Index < Count() ? pages[size_t(Index)].get() : nullptr;
    }
    TfrPageInfo* operator[](int Index) const { return GetPage(Index); }
    // Appends a page with the paper of a report page, then tells the report (and the root
    // report when another) that a page ended.
    void Add(TfrPage* APage);
    // A page with the paper of a report page at Index (beyond the end: appended); no events.
    void Insert(int Index, TfrPage* APage);
    void Delete(int Index);
    void Clear();
    // Draws page Index into a rectangle of a canvas. A page not marked visible only frees its
    // page object. Objects outside the canvas's clip (with a margin of 10 pixels) are skipped,
    // except on the printer and on a recording canvas.
    void Draw(int Index, TCanvas* Canvas, const TRect& DrawRect);
    // Draws page Index whether in view or not, as printing and searching do; the objects of a
    // page not in view are freed again afterwards, so a long print keeps one page's objects.
    void DrawOnce(int Index, TCanvas* Canvas, const TRect& DrawRect);
    // Hands every object of page Index to the current export filter (ExportData); the
    // objects of a page not in view are freed again afterwards.
    void ExportPage(int Index);
    // Rebuilds the page object from the stream, and writes an edited page object back.
    void ObjectsToPage(int Index);
    void PageToObjects(int Index);
    // The last object of the page under a point in page units: with Click the report's
    // OnObjectClick gets it, else OnMouseOverObject with the cursor; true when one was called.
    bool DoClick(int Index, const TPoint& Point, bool Click, TCursor& Cursor);
    // The prepared-report file. Loading reads the whole file into a list of its own and
    // replaces the pages only when every page reads; otherwise EfrPreparedError says why and
    // the pages stay. Neither changes the current printer.
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);
    // Exchanges the pages of two lists (the preview borrows a report's pages this way).
    void Swap(TfrEMFPages& Other) { pages.swap(Other.pages); }

    TfrReport* Parent;

private:
    std::unique_ptr<TfrPageInfo> newPage(TfrPage* APage);
    std::vector<std::unique_ptr<TfrPageInfo>> pages;
    // The streams of the pages cleared last, emptied, for the pages made next.
    std::vector<std::unique_ptr<TfrPageStream>> spare;
};

// ---- data dictionary --------------------------------------------------------------------

class TfrDataDictionary : public TObject {
    KADRION_CLASS(TfrDataDictionary)
    TfrDataDictionary();
    void Clear();
    // Forgets every resolved name; each build starts afresh, so a changed variable or
    // dataset is seen by the next build.
    void ClearCache();
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);
    bool IsVariable(const QString& VarName);
    // The same, after a lookup through Hint that found the name not resolved.
    bool IsVariable(const QString& VarName, TfrResolveHint* Hint);
    // The lookups through a hint with the dataset of the band being printed given (as
    // frCurrentBandDataSet gives it), for one who asks several of them at once.
    bool IsVariable(const QString& VarName, TfrResolveHint* Hint, TDataSet* Band);
    bool GetResolvedValue(const QString& VarName, Variant& Value, TfrResolveHint& Hint,
                          TDataSet* Band);
    TField* ResolvedField(const TfrResolveHint& Hint, TDataSet* Band) const;
    Variant GetValue(const QString& VarName);
    // The value of a name already resolved to a field, in one lookup; false when the name is
    // not among them (IsVariable and GetValue then resolve it).
    bool GetResolvedValue(const QString& VarName, Variant& Value);
    // The same, the name's place taken from Hint while it holds and kept in it.
    bool GetResolvedValue(const QString& VarName, Variant& Value, TfrResolveHint& Hint);
    // The field whose value GetResolvedValue would give through Hint, when the hint holds for
    // the band being printed and the field stands where it was found in an open dataset; null
    // when the name is to be looked up in full.
    TField* ResolvedField(const TfrResolveHint& Hint) const;
    // Whether the lookups through Hint (GetResolvedValue, IsVariable) are known to find the
    // name neither a field nor a variable for the band being printed, without looking.
    // Changes whenever what a hint holds may no longer hold, never the same in two
    // dictionaries.
    uint64_t Generation() const { return generation; }
    bool KnownAbsent(const TfrResolveHint& Hint, TDataSet* Band) const {
        return Hint.Generation == generation && Hint.DataSet == Band && !Hint.Found &&
               Hint.MissGeneration == missesGeneration && missesVariables == Variables.Count();
    }

    TfrVariables Variables;
    TfrVariables FieldAliases;
    TfrVariables BandDataSources;

private:
    struct CacheEntry {
        QString name;
        TDataSet* dataSet;
        QString field;
        // Where the field stood when last found, and its name there; checked before use, as
        // the dataset may have made its fields anew since.
        mutable int fieldIndex = -1;
        mutable QString fieldName;
    };
    using CacheKey = std::pair<TDataSet*, QString>;
    // The resolution cache is keyed by the name and the dataset it was resolved against.
    const CacheEntry* findCached(const QString& name, TDataSet* defaultDataSet) const;
    static Variant fieldValue(const CacheEntry& Entry);
    void addCached(const QString& name, TDataSet* defaultDataSet, TDataSet* ds,
                   const QString& field);
    std::vector<std::pair<TDataSet*, CacheEntry>> cache;
    // Changes whenever the cache does, never the same in two dictionaries.
    uint64_t generation;
    void newGeneration();
    // The names as written that found their entry, for a lookup without letter-case folding.
    mutable QHash<CacheKey, size_t> exact;
    // The names as written that found none, until an entry is added.
    mutable QSet<CacheKey> notCached;
    // The names that are neither dictionary variables nor fields, with the number of
    // variables they were checked against (a variable added later makes them worth a look).
    QSet<CacheKey> misses;
    int missesVariables = -1;
    // Changes whenever misses is emptied, never the same in two dictionaries.
    uint64_t missesGeneration = 0;
    void clearMisses();
    QStringList evaluating; // variables being evaluated, to catch self-references
};

// A band's data source by name: a name starting with a digit 1-9 gives a new record-count
// dataset of that many records (owned by the caller); any other name is a report dataset of
// the current report's owner. Null when there is none.
TfrDataset* frGetDataset(const QString& Name);
// Whether frGetDataset made the dataset (and the caller must free it).
bool frIsCountDataset(const QString& Name);

// The dataset against which a bare field name of the band being printed resolves.
TDataSet* frCurrentBandDataSet();

// ---- the report component ---------------------------------------------------------------

enum TfrReportType { rtSimple, rtMultiple };

// The buttons of the preview's tool bar, and the zoom a preview opens with.
enum TfrPreviewButton { pbZoom, pbLoad, pbSave, pbPrint, pbFind, pbHelp, pbExit, pbPageSetup };
using TfrPreviewButtons = TSet<TfrPreviewButton>;
enum TfrPreviewZoom { pzDefault, pzPageWidth, pzOnePage, pzTwoPages };

class TfrPreview;
class TfrProgressForm;

using TDetailEvent = std::function<void(const QString& ParName, Variant& ParValue)>;
using TFunctionEvent2 = std::function<void(const QString& Name, const Variant& p1,
                                           const Variant& p2, const Variant& p3, Variant& Val)>;
using TBeforePrintEvent = std::function<void(TStrings* Memo, TfrView* View)>;
using TEndPageEvent = std::function<void(int pgNo)>;
using TObjectClickEvent = std::function<void(TfrView* View)>;
using TMouseOverObjectEvent = std::function<void(TfrView* View, TCursor& Cursor)>;

class TfrReport : public TComponent {
    KADRION_CLASS(TfrReport)
    explicit TfrReport(TComponent* AOwner);
    ~TfrReport() override;

    // Loading a template file: whether the file exists. A missing file leaves the report as
    // it was; a damaged or unreadable one is told through the message hook (and a damaged one
    // leaves what could be read, or one empty page).
    bool LoadFromFile(const QString& FileName);
    // Loading from a stream: true only for a good load.
    bool LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);
    void SaveToFile(const QString& FileName);
    void Clear();
    TfrView* FindObject(const QString& Name);
    // A view by name, or a page by "Page<n>" (counted from 1); nullptr when there is none.
    TfrObject* FindObjectOrPage(const QString& Name);
    void SetPrinterTo(const QString& PrnName);
    // Makes this the current report and points the engine's parser at its value lookup and
    // function handler.
    inline void MakeCurrent();

    // The value lookup and the function handler that expressions of this report use.
    void GetVariableValue(const QString& s, Variant& v);
    // The same, a field the name resolves to found through Hint.
    void GetVariableValue(const QString& s, Variant& v, TfrResolveHint* Hint);
    void DoUserFunction(const QString& Name, const Variant& p1, const Variant& p2,
                        const Variant& p3, Variant& Val);
    // The same, the library that has the function kept in Hint for the next call.
    void DoUserFunction(const QString& Name, const Variant& p1, const Variant& p2,
                        const Variant& p3, Variant& Val, TfrCallHint* Hint);
    // One bracketed expression as text, formatted by the current view's display format or
    // by a format given after " #".
    QString ExpandExpression(const QString& Expr);
    QString ExpandExpression(const TfrTextExpression& Expr);
    // The field the expression reads, when its value is that field's alone (no handler of the
    // report or of the field has a say in it) and the field is where it was found last time;
    // null otherwise. ExpandField then gives the expression's text from that field (the report
    // made current first).
    TField* BoundField(const TfrTextExpression& Expr) const;
    // The field GetVariableValue(s, v, &Hint) reads its value from as the lookup stands now
    // (the report made current first), without the lookup; null when it is to be looked up.
    TField* HintedField(const QString& s, const TfrResolveHint& Hint);
    QString ExpandField(const TfrTextExpression& Expr, TField* Field);
    // Replaces every bracketed expression of the text.
    void ExpandTag(QString& s);

    // The prepared pages from a prepared-report file. A file that cannot be read is reported
    // in a message box and changes nothing; false then. Loading clears CanRebuild.
    bool LoadPreparedReport(const QString& FileName);
    // Raises the file's error when it cannot be written.
    void SavePreparedReport(const QString& FileName);

    // ---- building, showing, printing ----
    // Builds the prepared pages in one or two passes; true when finished and not cancelled.
    // A build that fails shows its message and leaves no pages.
    bool PrepareReport();
    // Builds the pages of one pass from the template.
    virtual void BuildPages();
    // Prepares the report, then shows it (below).
    void ShowReport();
    // Shows the prepared pages, when there are any: in the Preview panel when one is set, else
    // in a preview window of their own, captioned with the Title, made for this showing and freed
    // when it closes (modal with ModalPreview; an MDI child with MDIPreview when the main window
    // is an MDI frame, which never is modal).
    void ShowPreparedReport();
    // Prints the prepared pages of a page list ("1,3-5", "2-": to the end, "": all) on the
    // current printer, Copies times: collated (the whole list per copy) or each page's copies
    // together; Parity 1 prints odd pages only, 2 even ones only. Progress shows each page.
    // A malformed list, or one that selects no page, is told through the message hook and
    // prints nothing. False when nothing was printed or the job was cancelled. However the print
    // ends, the printer is free afterwards; a job that did not end is stopped (the PDF printer's
    // unfinished file removed) before a failure goes on to the caller. Pages that the Preview
    // panel holds are lent back for the print.
    bool PrintPreparedReport(const QString& PageNumbers, int Copies, int Parity, bool Collate);
    // Tells the progress the current number (the handler, else the progress window).
    void Progress(int Number);
    // Exports the prepared pages through a filter into a new file: the setup event may
    // cancel, the setup dialog must give mrOk; then the filter sees the document, each page and
    // each page's views, and its after-export event the file name. False when cancelled or
    // stopped; a file that cannot be made raises its error. An export that is cancelled or fails
    // removes its unfinished file.
    bool ExportTo(TfrExportFilter* Filter, const QString& FileName);
    // No designer is part of this program: makes sure the report has a page and gives the
    // designer's cancel result.
    TModalResult DesignReport();
    // Editing a prepared page needs a designer, which this program has not: nothing happens.
    void EditPreparedPage(int PageIndex) {}

    bool PrintIfEmpty = true;
    // Building, exporting and printing run in the progress window, which shows the page count
    // and whose Cancel stops them (not while an OnProgress handler takes the progress).
    bool ShowProgress = true;
    // What the print dialog proposes, and whether printing from the preview shows it.
    int DefaultCopies = 1;
    bool DefaultCollate = true;
    bool ShowPrintDialog = true;
    // The preview: its tool bar, its zoom at opening, the look of its buttons, and how its window
    // shows. Prepared pages are edited only with a designer, which this program has not.
    TfrPreviewButtons PreviewButtons{pbZoom, pbLoad, pbSave, pbPrint, pbFind, pbHelp, pbExit};
    TfrPreviewZoom InitialZoom = pzDefault;
    bool GrayedButtons = false;
    bool ModalPreview = true;
    bool MDIPreview = false;
    bool ModifyPrepared = true;
    // The panel that shows the prepared pages instead of a preview window; forgotten when it is
    // freed.
    TfrPreview* GetPreview() const { return preview; }
    void SetPreview(TfrPreview* Value);
    // The caption and text of the progress of the running build or print.
    QString ProgressCaption, ProgressText;
    TNotifyEvent OnBeginDoc, OnEndDoc;
    std::function<void(TfrBand*Band)> OnBeginBand, OnEndBand;
    std::function<void(int n)> OnProgress;
    std::function<void(TfrPage* Page)> OnManualBuild;
    TNotifyEvent OnPrintReport;

    TfrPages Pages{this};
    TfrEMFPages EMFPages{this};
    TfrDataDictionary Dictionary;
    QString FileName;
    QString PrinterName;
    uint16_t UseDefaultPrinter = 0xFFFF;
    uint16_t TwoPass = 0;
    bool Terminated = false;
    bool FinalPass = false;
    bool CanRebuild = false;
    TfrDataset* Dataset = nullptr;
    int ReportType = rtSimple;
    QString Title;

    TEndPageEvent OnEndPage;
    // A new output page begins (its 0-based number), before its overlay and headers print.
    TEndPageEvent OnBeginPage;
    // A row of cross cells is about to be measured or printed.
    std::function<void(TfrBand* Band)> OnBeginColumn;
    // A cross column (numbered from 1) is about to be measured or printed; Width may change it.
    std::function<void(int ColNo, int& Width)> OnPrintColumn;
    TDetailEvent OnGetValue;
    TFunctionEvent2 OnUserFunction;
    TBeforePrintEvent OnBeforePrint;
    TObjectClickEvent OnObjectClick;
    TMouseOverObjectEvent OnMouseOverObject;
    // A dialog page's control about to be shown, with its platform control.
    std::function<void(TfrView* View, TControl* Control)> OnCustomizeObject;

    // Set by a composite report before this report builds into its pages: the first page
    // continues the last prepared page.
    bool AppendToPrevious = false;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // Points the engine's parser at this report's value lookup and function handler.
    void connectParser();
    // The hints of the names the parser asks this report for (an expression's names met again
    // at every record: a function's arguments, a script's names), one a name; a node of its own
    // each, as a lookup may add names while it holds one.
    std::unordered_map<QString, TfrResolveHint> parserHints;
    bool exporting = false; // the progress counts the pages of an export
    TfrPreview* preview = nullptr;
    // Runs Work (passes of a build, an export, a print) in the progress window while ShowProgress
    // is set, no OnProgress handler is and windows can be shown; otherwise, or inside a window
    // that is up already, directly. The window's Cancel sets Terminated. An exception of Work
    // reaches the caller once the window is gone.
    void runWithProgress(const std::function<void()>& Work);
    // Whether a page of the template has a page footer printed only on documents of several
    // pages.
    bool hasFootersOnlyIfSeveralPages() const;
};

// A report that builds several reports, one after the other, into one set of prepared pages.
// With a Dataset the whole sequence repeats once per record.
class TfrCompositeReport : public TfrReport {
    KADRION_CLASS(TfrCompositeReport)
    explicit TfrCompositeReport(TComponent* AOwner) : TfrReport(AOwner) {}
    void BuildPages() override;

    // The reports to combine, in build order; not owned, they must outlive the composite.
    std::vector<TfrReport*> Reports;
};

// The pages of a page list ("1,3,5-12", a trailing "-" runs to the last page) in order, 1-based.
// Spaces are ignored; an empty text is every page; pages beyond Count are left out and a
// reversed range gives none. False for a malformed text. The one parser of page lists.
bool frParsePageList(const QString& Text, int Count, QList<int>& Pages);

// Which pages of a page list print: Parity 1 keeps the odd page numbers, 2 the even ones.
QList<int> frPagesToPrint(const QList<int>& Pages, int Parity);

// ---- factory and registries -------------------------------------------------------------

using TfrViewFactory = std::function<TfrView*()>;

struct TfrAddInObjectInfo {
    QString ClassName;
    TfrViewFactory Create;
    QString ButtonHint;
    bool IsControl = false;
};

// A new view of a type (0..4), or of a registered add-in class (type 10, the name compared
// exactly). Other types give null. An unknown add-in raises EClassNotFound with the engine's
// collected error text.
TfrView* frCreateObject(uint8_t Typ, const QString& ClassName);
void frRegisterObject(const QString& ClassName, const TfrViewFactory& Create,
                      const QString& Hint = QString());
void frRegisterControl(const QString& ClassName, const TfrViewFactory& Create,
                       const QString& Hint = QString());
void frUnRegisterObject(const QString& ClassName);
template <typename T> void frRegisterObject(const QString& Hint = QString()) {
    frRegisterObject(
        T::StaticClassName(), [] { return static_cast<TfrView*>(new T()); }, Hint);
}

// ---- function libraries -----------------------------------------------------------------

class TfrFunctionLibrary : public TObject {
    KADRION_CLASS(TfrFunctionLibrary)
    TfrFunctionLibrary() = default;
    // True when the library lists the name; then the value is computed.
    bool OnFunction(const QString& FName, const Variant& p1, const Variant& p2, const Variant& p3,
                    Variant& val);
    virtual void DoFunction(int FNo, const Variant& p1, const Variant& p2, const Variant& p3,
                            Variant& val) = 0;
    void AddFunctionDesc(const QString& FuncName, const QString& Category,
                         const QString& Description);
    // Whether the function of that name only works out its value: it changes no view, dataset
    // or name, shows nothing and runs no handler, so that the views' checks made before it
    // was called still hold after it. False unless the library says so.
    virtual bool ChangesNothing(const QString& FName) const;
    // The index of the function in List, -1 when the library does not list it.
    int IndexOf(const QString& FName) const;
    TStringList List;
};

class TfrStdFunctionLibrary : public TfrFunctionLibrary {
    KADRION_CLASS(TfrStdFunctionLibrary)
    TfrStdFunctionLibrary();
    void DoFunction(int FNo, const Variant& p1, const Variant& p2, const Variant& p3,
                    Variant& val) override;
    bool ChangesNothing(const QString& FName) const override;
};

struct TfrFunctionDescription {
    TfrFunctionLibrary* Library;
    QString FunctionName;
    QString Category;
    QString Description;
};

class TfrInstalledFunctions : public TObject {
    KADRION_CLASS(TfrInstalledFunctions)
    void Add(TfrFunctionLibrary* Library, const QString& FunctionName, const QString& Category,
             const QString& Description);
    void RemoveLibrary(TfrFunctionLibrary* Library);
    std::vector<TfrFunctionDescription> Items;
};

using TfrLibraryFactory = std::function<TfrFunctionLibrary*()>;
void frRegisterFunctionLibrary(const TfrLibraryFactory& Create);
template <typename T> void frRegisterFunctionLibrary() {
    frRegisterFunctionLibrary([] { return static_cast<TfrFunctionLibrary*>(new T()); });
}
void frUnRegisterFunctionLibrary(const QString& ClassName);
void frAddFunctionDesc(TfrFunctionLibrary* Lib, const QString& FuncName, const QString& Category,
                       const QString& Description);

// ---- the engine's interpreter -----------------------------------------------------------

class TInterpretator : public TfrInterpretator {
public:
    void GetValue(const QString& Name, Variant& Value) override;
    void SetValue(const QString& Name, const Variant& Value) override;
    void DoFunction(const QString& Name, const Variant& p1, const Variant& p2, const Variant& p3,
                    Variant& val) override;
    void GetSlotValue(const QString& Name, Variant& Value, TfrSlot& Slot) override;
    void DoSlotFunction(const QString& Name, const Variant& p1, const Variant& p2,
                        const Variant& p3, Variant& val, TfrSlot& Slot) override;
    // Lets the window events through every few turns, so that the progress window's Cancel
    // reaches a loop that would never end, and stops when the active report is terminated.
    bool LoopStopped() override;

private:
    unsigned turns = 0;
};

// Runs script lines with the engine's interpreter; nothing for an empty text.
void frRunScriptText(TStrings* Script);

// Finds the calls of AVG, COUNT, MAX, MIN and SUM in memo lines and compiled scripts.
class TAggregateFunctionsSplitter : public TfrFunctionSplitter {
public:
    explicit TAggregateFunctionsSplitter(QStringList* SplitTo);
    void SplitMemo(TStrings* Memo);
    void SplitScript(TStrings* Script);

private:
    QStringList names;
};

// ---- compressor of prepared pages --------------------------------------------------------

// Does nothing itself; a host may install a descendant that really compresses.
class TfrCompressor : public TObject {
    KADRION_CLASS(TfrCompressor)
    TfrCompressor() = default;
    virtual void Compress(TStream* StreamIn, TStream* StreamOut) {}
    virtual void DeCompress(TStream* StreamIn, TStream* StreamOut) {}
    bool Enabled = false;
};

// ---- display formats --------------------------------------------------------------------

// The value as text by a display format word and format string.
QString frFormatValue(const Variant& v, int Format, const QString& FormatStr);

// ---- the engine context -----------------------------------------------------------------

// Everything the engine keeps for the whole process. Created by frStartEngine, which the
// application calls once at start and every test calls (tests may restart it to reset).
class TfrGlobals {
public:
    TfrGlobals();
    ~TfrGlobals();

    // Build state.
    TfrReport* ActiveReport = nullptr;
    TfrReport* RootReport = nullptr;
    TfrReport* ConnectedReport = nullptr; // the report the parser's hooks serve
    TfrPage* ActivePage = nullptr;
    TfrBand* ActiveBand = nullptr;
    TfrView* ActiveView = nullptr;
    int OutputPageIndex = 0;
    // The filter a running export hands the views to.
    TfrExportFilter* CurrentFilter = nullptr;
    bool ReportRunning = false;
    bool FirstPassRunning = false;
    bool PreparingAggregates = false;
    int PageNo = 0;
    TDateTime CurDate = 0, CurTime = 0;
    int TotalPages = 0;
    // The document being built takes one page: its page footers printed only on documents of
    // several pages (flBandOnlyIfSeveralPages) are left out.
    bool OnePageDocument = false;
    Variant CurValue;
    QString CurVariable; // the name being evaluated by the value lookup
    QStringList EvaluatingNames;
    // Text views print through their compiled texts and write their prepared records from the
    // bytes that stay the same from one print to the next. Off, every text is read as it is
    // written and every record written field by field: the same pages, more slowly (the tests
    // compare the two).
    bool CompileTexts = true;
    // Counts what could change a view, or what a name is read from, while a report builds
    // without handlers of its own: a script run, one of the report's functions called.
    uint64_t Changes = 0;
    // The checks of the band being printed: a text view that passed its checks for the short
    // way under ChecksEpoch (not 0) is fit for it again while nothing counted in Changes or in
    // the datasets' shape changes happened since the band began (ChecksChanges, ChecksShapes);
    // the band compares what else the checks depend on once, as it begins.
    uint64_t ChecksEpoch = 0, ChecksChanges = 0, ChecksShapes = 0, LastChecksEpoch = 0;

    // Template reading.
    int frVersion = frCurrentVersion;
    bool ErrorFlag = false;
    QString ErrorStr;
    bool ReadPastEnd = false; // a primitive read came up short
    int ObjectCounter = 0;

    // Process-wide objects.
    std::unique_ptr<TfrPrinter> frPrinter;  // made on first use (frGlobalPrinter)
    std::unique_ptr<TBitmap> MeasureBitmap; // its canvas measures text and prints views
    TCanvas* MeasureCanvas = nullptr;       // that canvas, once made (it lives as long)
    TStringList WrappedLines;               // the last wrapping of a text view
    int WrappedTextHeight = 0;
    // What a build could not do but went on without (a picture that cannot be drawn ...).
    QStringList BuildWarnings;
    TfrVariables frVariables;
    TfrVariables frConsts;
    TfrParser frParser;
    TInterpretator frInterpretator;
    TfrInstalledFunctions frInstalledFunctions;
    std::unique_ptr<TfrCompressor> frCompressor = std::make_unique<TfrCompressor>();
    std::vector<TfrAddInObjectInfo> frAddIns;
    std::vector<std::unique_ptr<TfrFunctionLibrary>> frFunctions;
    // Changes whenever a library is registered or taken away.
    uint64_t FunctionsVersion = 1;
    QString BandNames[23];
    QString FormatNames[4][5];
    int DefaultCharset = 204;

    // Hooks to the layers that the later parts of the engine and the application supply.
    // Shows an error message box (text, caption); tests record it.
    std::function<void(const QString& Text, const QString& Caption)> ShowMessage;
    // The global component lookup by name (forms and data modules).
    std::function<TComponent*(const QString& Name)> FindGlobalComponent;
    // The dataset of the data band that governs the band being printed.
    std::function<TfrDataset*()> CurrentBandDataset;
    // Values that only a build knows (LINE#, COLUMN#, CURY, CALCWIDTH ...): true when known.
    std::function<bool(const QString& Name, Variant& Value)> BuildValue;
    // Built-in procedures of a build (NEWPAGE, NEWCOLUMN, SHOWBAND) and the aggregates.
    std::function<bool(const QString& Name, const Variant& p1, const Variant& p2, const Variant& p3,
                       Variant& Value)>
        BuildFunction;
    // Page formation carried from one report page to the next.
    int LastPageY = 0, LastPageBottom = 0;
    // The first output page of the report being built (a composite's later reports start past
    // the pages of the earlier ones).
    int ReportFirstPage = 0;
    bool AppendToLastPage = false, LastFooterShown = false;
    // The progress window while a build, an export or a print runs in it; null otherwise.
    TfrProgressForm* ProgressForm = nullptr;
    // Interaction of INPUT and MESSAGEBOX.
    std::function<QString(const QString& Prompt, const QString& Default)> InputBox;
    std::function<int(const QString& Text, const QString& Caption, int Flags)> MessageBox;
    // The hidden form of dialog pages' components (frDialogForm).
    std::unique_ptr<TForm> DialogForm;
};

// The application's report variables (the engine-wide list every report sees).
TfrVariables& frVariables();

void frStartEngine();
void frStopEngine();
bool frEngineStarted();
// The running engine, null while none runs (kept by frStartEngine and frStopEngine).
extern TfrGlobals* frRunningEngine;
// Starts the engine when nobody did, and gives it.
TfrGlobals& frStartedEngine();
// The running engine; starts it when nobody did. Asked for every value a report prints.
inline TfrGlobals& frGlobals() {
    return frRunningEngine ? *frRunningEngine : frStartedEngine();
}
inline void TfrReport::MakeCurrent() {
    TfrGlobals& g = frGlobals();
    g.ActiveReport = this;
    if (g.ConnectedReport != this) connectParser();
}

// The engine's printer, attached to the platform printer when an application object exists
// (else only the virtual printer is there).
TfrPrinter* frGlobalPrinter();
// The canvas on which text views measure and print themselves.
TCanvas* frMakeMeasureCanvas();
inline TCanvas* frMeasureCanvas() {
    TfrGlobals& g = frGlobals();
    return g.MeasureCanvas ? g.MeasureCanvas : frMakeMeasureCanvas();
}
// Notes what a build could not do but went on without.
void frAddWarning(const QString& Text);
// Whether the running build was asked to stop: its report's or the outermost report's
// Terminated flag.
inline bool frBuildStopped() {
    const TfrGlobals& g = frGlobals();
    return (g.ActiveReport && g.ActiveReport->Terminated) ||
           (g.RootReport && g.RootReport->Terminated);
}

// What a failure raised during a build says to the user, whatever its kind: the message of
// one of the platform's exceptions, else a Ukrainian description of it. A null text for the
// silent cancel (EAbort), which is not told.
QString frBuildFailureText(const std::exception_ptr& Failure);

// Makes a view current for the expressions it evaluates, and puts the previous one back.
class TfrActiveViewScope {
public:
    explicit TfrActiveViewScope(TfrView* View);
    ~TfrActiveViewScope();
    TfrActiveViewScope(const TfrActiveViewScope&) = delete;
    TfrActiveViewScope& operator=(const TfrActiveViewScope&) = delete;

private:
    TfrView* previous;
};

// ---- dialog-page controls ---------------------------------------------------------------

// A view that wraps a platform control of a dialog page. The control lives on the engine's
// hidden dialog form while the page is not shown, and is moved onto the shown dialog at the
// view's bounds. The view frees the control with itself (unless the dialog form went first).
class TfrControl : public TfrView {
    KADRION_CLASS(TfrControl)
    TfrControl();
    ~TfrControl() override;
    void SetPropValue(const QString& Index, const Variant& Value) override;
    Variant GetPropValue(const QString& Index) override;
    void DefineProperties() override;
    void Draw(TCanvas* ACanvas) override;
    // Paints the wrapped control into DrawRect of the current canvas.
    virtual void PaintControl();
    // Puts the control on a shown dialog form at the view's bounds; null puts it back on the
    // hidden dialog form.
    virtual void PlaceControl(TWinControl* Form);
    TControl* GetControl() const { return FControl; }

protected:
    // Takes a control made by a descendant (owned by the view from then on).
    void SetControl(TControl* AControl);
    // Keeps Slot pointing at Component until the component is freed elsewhere (the hidden
    // form frees what it holds when the engine stops); the slot then becomes null.
    void Watch(TComponent* Component, TComponent** Slot);

private:
    TControl* FControl = nullptr;
    std::unique_ptr<TComponent> watcher;
};

// A view that wraps a non-visual component of a dialog page (a database, a table, a query):
// drawn as a 28 x 28 icon; renaming the view renames the component.
class TfrNonVisualControl : public TfrControl {
    KADRION_CLASS(TfrNonVisualControl)
    TfrNonVisualControl();
    ~TfrNonVisualControl() override;
    void SetPropValue(const QString& Index, const Variant& Value) override;
    void DefineProperties() override;
    void Draw(TCanvas* ACanvas) override;
    void PaintControl() override;
    void PlaceControl(TWinControl*) override {}
    TComponent* GetComponent() const { return FComponent; }

    // The descendant's own named values (names parked while a template loads).
    TfrVariables Params;

protected:
    void SetComponent(TComponent* AComponent);
    TComponent* FComponent = nullptr;
};

// The engine's hidden form that owns the components of dialog pages (made on first use).
TForm* frDialogForm();
// Shows a dialog page's controls modally on a form of their own (the page's caption, colour,
// bounds and position; its script runs when the form is first activated); a page without
// controls, or not visible, only runs its script. True when the user cancelled.
bool frShowDialogPage(TfrPage* Page);
