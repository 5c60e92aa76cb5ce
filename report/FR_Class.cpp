// Objects with named properties, the view classes and their template stream bodies, pages.
#include "FR_Class.h"

#include "CodePages.h"
#include "Dates.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

using namespace Qt::Literals::StringLiterals;

// ---- TfrObject --------------------------------------------------------------------------

bool frIsPropertyName(const QString& Name) {
    // An empty name is refused. Otherwise each character must be a letter, a digit, an underscore
    // or a dot, so dotted names such as "Font.Name" pass while a name with a space or a quote
    // fails.
    if (Name.isEmpty()) return false;
    for (QChar c : Name)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'.')) return false;
    return true;
}

void TfrObject::AddProperty(const QString& PropName, int PropType, const QStringList& Enum,
                            const QList<Variant>& EnumValues) {
    // (the value lookup counts on it: a text that is no such name is no property)
    if (!frIsPropertyName(PropName))
        throw Exception(u"Недопустима назва властивості: \"%1\""_s.arg(PropName));
    TfrPropRec r;
    r.PropName = PropName;
    r.PropType = PropType;
    r.Enum = Enum;
    r.EnumValues = EnumValues;
    // Properties are appended in call order, so the list keeps the order DefineProperties adds
    // them in. Duplicates are not checked; PropRec returns the first match.
    FPropList.push_back(std::move(r));
}

// Clearing the flag makes the next GetPropList call run DefineProperties again. This lets a list
// that depends on current state, such as a band's child and master choices, be rebuilt.
void TfrObject::ClearPropList() {
    FPropList.clear();
    FPropsDefined = false;
}

const std::vector<TfrPropRec>& TfrObject::GetPropList() {
    // The flag is set before DefineProperties runs. A call back into GetPropList or PropRec from
    // inside it then returns the list built so far instead of defining it again.
    if (!FPropsDefined) {
        FPropsDefined = true;
        DefineProperties();
    }
    return FPropList;
}

TfrPropRec* TfrObject::PropRec(const QString& Name) {
    // Builds the list on first use, so PropRec works even before anyone has asked for the list.
    GetPropList();
    // (upper-casing keeps the length: names of another length are never the same)
    for (TfrPropRec& r : FPropList)
        if (r.PropName.size() == Name.size() && AnsiSameText(r.PropName, Name)) return &r;
    return nullptr;
}

// ---- shared property helpers ------------------------------------------------------------

namespace {

// Method arguments arrive as expression texts; they are evaluated before use.
Variant evalArg(const Variant& p) {
    // An argument of spaces only gives an empty Variant without calling the parser. Any other text
    // is evaluated as an expression by the global parser.
    QString s = VarToStr(p);
    if (Trim(s).isEmpty()) return Variant();
    return frGlobals().frParser.Calc(s);
}

QString unquoteName(const Variant& p) {
    QString s = Trim(VarToStr(p));
    // Strips one pair of matching quotes: 'Memo' and "Memo" both become Memo. A mismatched 'Memo"
    // is kept, because the closing character must equal the opening one, and a lone quote of size
    // 1 is kept as well.
    if (s.size() >= 2 && (s.startsWith(u'\'') || s.startsWith(u'"')) && s.endsWith(s[0]))
        s = s.mid(1, s.size() - 2);
    return s;
}

// Gives the values 0 to n-1 in order, so each enum name maps to its position. For example,
// intValues(3) gives 0, 1, 2.
QList<Variant> intValues(int n) {
    QList<Variant> l;
    for (int i = 0; i < n; ++i)
        l << Variant(i);
    return l;
}

// Sets or clears only the given bit. For example, with flags 0b101, bit 4 and a false value, flags
// become 0b001.
void setFlag(int& flags, int bit, const Variant& v) {
    if (v.AsBoolean())
        flags |= bit;
    else
        flags &= ~bit;
}

} // namespace

bool frDoStringListMethod(const QString& PropName, TStrings* List, const QString& MethodName,
                          const Variant& Par1, const Variant& Par2, const Variant& Par3,
                          Variant& Result) {
    // Both names are upper-cased, so the method matches the property name plus a suffix regardless
    // of case: with PropName "Memo", "memo.add" selects ADD.
    const QString m = AnsiUpperCase(MethodName);
    const QString p = AnsiUpperCase(PropName);
    // Only INDEXOF and GETINDEXPROPERTY set Result. The others leave it as the caller passed it.
    if (m == p + u".ADD"_s) {
        List->Add(VarToStr(evalArg(Par1)));
    } else if (m == p + u".CLEAR"_s) {
        List->Clear();
    } else if (m == p + u".DELETE"_s) {
        // An index outside the list is ignored and nothing is deleted.
        int i = int(evalArg(Par1).AsInteger());
        if (i >= 0 && i < List->Count()) List->Delete(i);
    } else if (m == p + u".INDEXOF"_s) {
        Result = Variant(List->IndexOf(VarToStr(evalArg(Par1))));
    } else if (m == "SETINDEXPROPERTY"_L1 && AnsiUpperCase(unquoteName(Par1)) == p) {
        int i = int(evalArg(Par2).AsInteger());
        QString v = VarToStr(evalArg(Par3));
        while (List->Count() <= i && i >= 0 && i < 0x10000)
            List->Add(QString());
        if (i >= 0 && i < List->Count()) List->Put(i, v);
    } else if (m == "GETINDEXPROPERTY"_L1 && AnsiUpperCase(unquoteName(Par1)) == p) {
        int i = int(evalArg(Par2).AsInteger());
        // An index outside the list gives an empty string, not Null.
        Result = i >= 0 && i < List->Count() ? Variant(List->Get(i)) : Variant(QString());
    } else {
        // False tells the caller that no list method matched, so it can try its own dispatch.
        return false;
    }
    return true;
}

void frSetFontProp(TfrFont& Font, const QString& Prop, const Variant& Value) {
    const QString p = AnsiUpperCase(Prop);
    // Unknown FONT.* names are ignored. The style goes through frStyleFromStream, so a script sets
    // it with the same bit values the stream stores.
    if (p == "FONT.NAME"_L1)
        Font.Name = VarToStr(Value);
    else if (p == "FONT.SIZE"_L1)
        Font.Size = int(Value.AsInteger());
    else if (p == "FONT.STYLE"_L1)
        Font.Style = frStyleFromStream(uint16_t(Value.AsInteger()));
    else if (p == "FONT.COLOR"_L1)
        Font.Color = int32_t(Value.AsInteger());
}

Variant frGetFontProp(const TfrFont& Font, const QString& Prop) {
    const QString p = AnsiUpperCase(Prop);
    if (p == "FONT.NAME"_L1) return Variant(Font.Name);
    if (p == "FONT.SIZE"_L1) return Variant(Font.Size);
    if (p == "FONT.STYLE"_L1) return Variant(int(frStyleToStream(Font.Style)));
    if (p == "FONT.COLOR"_L1) return Variant(Font.Color);
    // An unknown font property gives Null.
    return Null();
}

// ---- TfrView ----------------------------------------------------------------------------

TfrView::TfrView() {
    // Format starts as 2 * 256 plus the code of the locale's decimal separator. With ',' (code 44)
    // that is 556.
    Format = 2 * 256 + FormatSettings.DecimalSeparator.unicode();
}

TfrView::~TfrView() {
    // Clears the global active-view pointer so that it never points at a destroyed view. The
    // engine check comes first, so the globals are not touched when the engine is not started.
    if (frEngineStarted() && frGlobals().ActiveView == this) frGlobals().ActiveView = nullptr;
}

// The order here is the order of the property list. Flags and Memo.Count are added with type 0.
void TfrView::DefineProperties() {
    AddProperty(u"Name"_s, frdtOneObject | frdtString);
    AddProperty(u"Left"_s, frdtSize);
    AddProperty(u"Top"_s, frdtSize);
    AddProperty(u"Width"_s, frdtSize);
    AddProperty(u"Height"_s, frdtSize);
    AddProperty(u"Flags"_s, 0);
    AddProperty(u"FrameTyp"_s, frdtInteger);
    AddProperty(u"FrameWidth"_s, frdtSize | frdtFloat);
    AddProperty(u"FrameColor"_s, frdtColor);
    AddProperty(
        u"FrameStyle"_s, frdtEnum,
        {u"psSolid"_s, u"psDash"_s, u"psDot"_s, u"psDashDot"_s, u"psDashDotDot"_s, u"psDouble"_s},
        intValues(6));
    AddProperty(u"FillColor"_s, frdtColor);
    AddProperty(u"BandAlign"_s, frdtEnum,
                {u"baNone"_s, u"baLeft"_s, u"baRight"_s, u"baCenter"_s, u"baWidth"_s, u"baBottom"_s,
                 u"baTop"_s, u"baRest"_s},
                intValues(8));
    AddProperty(u"Visible"_s, frdtBoolean);
    AddProperty(u"Memo"_s, frdtString | frdtHasEditor);
    AddProperty(u"Memo.Count"_s, 0);
    AddProperty(u"Tag"_s, frdtString | frdtHasEditor);
    AddProperty(u"Restrictions"_s, frdtHasEditor);
}

void TfrView::SetPropValue(const QString& Index, const Variant& Value) {
    const QString n = AnsiUpperCase(Index);
    // Unknown names are ignored. MEMO and DATAFIELD both replace the whole memo text, and
    // STRETCHED only toggles its bit in Flags.
    if (n == "NAME"_L1)
        Name = VarToStr(Value);
    else if (n == "LEFT"_L1)
        Left = int(Value.AsInteger());
    else if (n == "TOP"_L1)
        Top = int(Value.AsInteger());
    else if (n == "WIDTH"_L1)
        Width = int(Value.AsInteger());
    else if (n == "HEIGHT"_L1)
        Height = int(Value.AsInteger());
    else if (n == "FLAGS"_L1)
        Flags = int(Value.AsInteger());
    else if (n == "FRAMETYP"_L1)
        FrameTyp = int(Value.AsInteger());
    else if (n == "FRAMECOLOR"_L1)
        FrameColor = int32_t(Value.AsInteger());
    else if (n == "FRAMESTYLE"_L1)
        FrameStyle = int(Value.AsInteger());
    else if (n == "FILLCOLOR"_L1)
        FillColor = int32_t(Value.AsInteger());
    else if (n == "GAPX"_L1)
        GapX = int(Value.AsInteger());
    else if (n == "GAPY"_L1)
        GapY = int(Value.AsInteger());
    else if (n == "BANDALIGN"_L1)
        BandAlign = int(Value.AsInteger());
    else if (n == "FRAMEWIDTH"_L1)
        FrameWidth = float(Value.AsDouble());
    else if (n == "VISIBLE"_L1)
        Visible = Value.AsBoolean();
    else if (n == "MEMO"_L1 || n == "DATAFIELD"_L1)
        Memo.SetText(VarToStr(Value));
    else if (n == "STRETCHED"_L1)
        setFlag(Flags, flStretched, Value);
    else if (n == "TAG"_L1)
        Tag = VarToStr(Value);
}

Variant TfrView::GetPropValue(const QString& Index) {
    const QString n = AnsiUpperCase(Index);
    if (n == "NAME"_L1) return Variant(Name);
    if (n == "LEFT"_L1) return Variant(Left);
    if (n == "TOP"_L1) return Variant(Top);
    if (n == "WIDTH"_L1) return Variant(Width);
    if (n == "HEIGHT"_L1) return Variant(Height);
    if (n == "FLAGS"_L1) return Variant(Flags);
    if (n == "FRAMETYP"_L1) return Variant(FrameTyp);
    if (n == "FRAMECOLOR"_L1) return Variant(FrameColor);
    if (n == "FRAMESTYLE"_L1) return Variant(FrameStyle);
    if (n == "FILLCOLOR"_L1) return Variant(FillColor);
    if (n == "GAPX"_L1) return Variant(GapX);
    if (n == "GAPY"_L1) return Variant(GapY);
    if (n == "BANDALIGN"_L1) return Variant(BandAlign);
    if (n == "FRAMEWIDTH"_L1) return Variant(double(FrameWidth));
    if (n == "VISIBLE"_L1) return Variant(Visible);
    if (n == "MEMO"_L1) return Variant(Memo.GetText());
    // DATAFIELD reads back only the first memo line, or an empty string for an empty memo.
    if (n == "DATAFIELD"_L1) return Variant(Memo.Count() > 0 ? Memo.Get(0) : QString());
    if (n == "STRETCHED"_L1) return Variant((Flags & flStretched) != 0);
    if (n == "TAG"_L1) return Variant(Tag);
    if (n == "MEMO.COUNT"_L1) return Variant(Memo.Count());
    return Null();
}

Variant TfrView::DoMethod(const QString& MethodName, const Variant& Par1, const Variant& Par2,
                          const Variant& Par3) {
    const QString m = AnsiUpperCase(MethodName);
    Variant result = Null();
    // Hide and Show go through SetPropValue, like a script assignment to Visible.
    if (m == "HIDE"_L1)
        SetPropValue(u"Visible"_s, Variant(false));
    else if (m == "SHOW"_L1)
        SetPropValue(u"Visible"_s, Variant(true));
    else
        frDoStringListMethod(u"MEMO"_s, &Memo, m, Par1, Par2, Par3, result);
    return result;
}

void TfrView::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Assigns the four fields directly, with no checks.
    Left = ALeft;
    Top = ATop;
    Width = AWidth;
    Height = AHeight;
}

TfrPage* TfrView::GetPage() const {
    return ParentPage;
}

void TfrView::CreateUniqueName() {
    // The name is cleared first, so the view's own old name never counts as taken when FindObject
    // searches.
    Name.clear();
    TfrReport* report = frGlobals().ActiveReport;
    // Looks for the first free BaseName plus number, up to 10000. It searches the whole active
    // report if there is one, otherwise only the parent page. With Memo1 and Memo2 taken, the
    // result is Memo3. If every number is taken, Name stays empty.
    for (int i = 1; i <= 10000; ++i) {
        QString candidate = BaseName + QString::number(i);
        bool taken = false;
        if (report)
            taken = report->FindObject(candidate) != nullptr;
        else if (ParentPage)
            taken = ParentPage->FindObject(candidate) != nullptr;
        if (!taken) {
            SetPropValue(u"Name"_s, Variant(candidate));
            return;
        }
    }
}

int32_t frFrameWidthToStream(double w) {
    // NaN is stored as 0. The clamp keeps very large widths inside int32 instead of overflowing.
    // For example, 1.5 is stored as 1500 and 2.0 as 2.
    if (std::isnan(w)) return 0;
    // A whole width is written as itself, any other in thousandths, as every writer of the
    // format does (so a whole width of 11 or more reads back a thousandth of it).
    const double stored = w == std::floor(w) ? w : std::round(w * 1000);
    return int32_t(std::clamp<double>(stored, std::numeric_limits<int32_t>::min(),
                                      std::numeric_limits<int32_t>::max()));
}

double frFrameWidthFromStream(int32_t w) {
    double d = w;
    // Values below 11 are whole widths and are scaled up first. So 2 reads back as 2000 / 1000 =
    // 2.0, and 1500 reads back as 1.5.
    if (w < 11) d *= 1000;
    return d / 1000;
}

void TfrView::LoadFromStream(TStream* Stream) {
    TfrGlobals& g = frGlobals();
    const int v = g.frVersion;
    // The field order must match writeView. The name is read from version 24 on, or from version
    // 23 in stream mode 0; otherwise a unique name is generated.
    if (v >= 24 || (v == 23 && StreamMode == 0))
        Name = frReadStr(Stream);
    else
        CreateUniqueName();
    // Revision bytes exist only after version 23. Older streams get revision 0.0, which leaves
    // BandAlign unread below.
    if (v > 23) {
        RevMajor = frReadByte(Stream);
        RevMinor = frReadByte(Stream);
    } else {
        RevMajor = RevMinor = 0;
    }
    Left = frReadInteger(Stream);
    Top = frReadInteger(Stream);
    Width = frReadInteger(Stream);
    Height = frReadInteger(Stream);
    Flags = frReadWord(Stream);
    FrameTyp = frReadWord(Stream);
    FrameWidth = float(frFrameWidthFromStream(frReadInteger(Stream)));
    FrameColor = frReadInteger(Stream);
    FrameStyle = frReadWord(Stream);
    FillColor = frReadInteger(Stream);
    // Stream mode 1 is the printed copy, as writeRecord shows. It carries no Format or FormatStr,
    // and its memo takes the place of the designer memo.
    if (StreamMode == 0) {
        Format = frReadInteger(Stream);
        FormatStr = frReadStr(Stream);
    }
    frReadMemoVer(Stream, &Memo);
    // Script and Visible are read only in mode 0 from version 23. Any nonzero word counts as
    // visible.
    if (StreamMode == 0 && v >= 23) {
        frReadMemoVer(Stream, &Script);
        Visible = frReadWord(Stream) != 0;
    }
    if (v >= 24) {
        Restrictions = frReadWord(Stream);
        Tag = frReadStr(Stream);
        GapX = frReadInteger(Stream);
        GapY = frReadInteger(Stream);
    }
    // BandAlign is read only for revision 2 or higher, which is the revision writeView always
    // writes.
    if (RevMajor > 1) BandAlign = frReadByte(Stream);
}

void TfrView::SaveToStream(TStream* Stream) {
    // The record writer is flushed before returning, so anything a subclass then writes straight
    // to Stream follows the view's bytes.
    TfrRecordWriter w(Stream);
    writeView(w);
    w.Flush();
}

void TfrView::writeView(TfrRecordWriter& w) {
    // Always writes revision 2 and StreamMinor. A reader at version 24 or higher therefore takes
    // the revision path and reads BandAlign, matching the single byte written at the end.
    w.String(Name, encodedName)
        .Byte(2)
        .Byte(StreamMinor())
        .Integer(Left)
        .Integer(Top)
        .Integer(Width)
        .Integer(Height)
        .Word(uint16_t(Flags))
        .Word(uint16_t(FrameTyp))
        .Integer(frFrameWidthToStream(FrameWidth))
        .Integer(FrameColor)
        .Word(uint16_t(FrameStyle))
        .Integer(FillColor);
    // In mode 0, Visible is written as 0xFFFF or 0; the reader accepts any nonzero word as true.
    // Mode 1 writes only Memo1.
    if (StreamMode == 0)
        w.Integer(Format).String(FormatStr).Memo(&Memo).Memo(&Script).Word(Visible ? 0xFFFF : 0);
    else
        w.Memo(&Memo1);
    w.Word(uint16_t(Restrictions))
        .String(Tag, encodedTag)
        .Integer(GapX)
        .Integer(GapY)
        .Byte(uint8_t(BandAlign));
}

// ---- TfrMemoView ------------------------------------------------------------------------

TfrMemoView::TfrMemoView() {
    BaseName = u"Memo"_s;
    Typ = gtMemo;
    // A new memo starts with stretched and word-wrap set. Its charset falls back to 204 when the
    // engine globals are not available.
    Flags = flStretched | flWordWrap;
    Font.Charset = frEngineStarted() ? frGlobals().DefaultCharset : 204;
}

void TfrMemoView::DefineProperties() {
    // Adds to the base list, so a memo also offers the base view's properties, with the font,
    // spacing and flag names after them.
    TfrView::DefineProperties();
    AddProperty(u"Font.Name"_s, 0);
    AddProperty(u"Font.Size"_s, 0);
    AddProperty(u"Font.Style"_s, 0);
    AddProperty(u"Font.Color"_s, 0);
    AddProperty(u"Font"_s, frdtHasEditor);
    AddProperty(u"Alignment"_s, frdtInteger);
    AddProperty(u"DisplayFormat"_s, frdtHasEditor);
    AddProperty(u"Highlight"_s, frdtHasEditor);
    AddProperty(u"LineSpacing"_s, frdtInteger);
    AddProperty(u"CharSpacing"_s, frdtInteger);
    AddProperty(u"GapX"_s, frdtInteger);
    AddProperty(u"GapY"_s, frdtInteger);
    AddProperty(u"Stretched"_s, frdtBoolean);
    AddProperty(u"WordWrap"_s, frdtBoolean);
    AddProperty(u"WordBreak"_s, frdtBoolean);
    AddProperty(u"AutoWidth"_s, frdtBoolean);
    AddProperty(u"TextOnly"_s, frdtBoolean);
    AddProperty(u"Suppress"_s, frdtBoolean);
    AddProperty(u"HideZeros"_s, frdtBoolean);
    AddProperty(u"Lines.Count"_s, 0);
    AddProperty(u"Underlines"_s, frdtBoolean);
    AddProperty(u"RTLReading"_s, frdtBoolean);
}

namespace {

// Returns 0 for a name that is not a flag. The `if (int bit = ...)` tests in the setters rely on
// this to pass non-flag names on. STRETCHED is not here; it reaches the base view.
int memoFlagBit(const QString& n) {
    if (n == "WORDWRAP"_L1) return flWordWrap;
    if (n == "WORDBREAK"_L1) return flWordBreak;
    if (n == "AUTOWIDTH"_L1) return flAutoSize;
    if (n == "TEXTONLY"_L1) return flTextOnly;
    if (n == "SUPPRESS"_L1) return flSuppressRepeated;
    if (n == "HIDEZEROS"_L1) return flHideZeros;
    if (n == "UNDERLINES"_L1) return flUnderlines;
    if (n == "RTLREADING"_L1) return flRTLReading;
    return 0;
}

} // namespace

void TfrMemoView::SetPropValue(const QString& Index, const Variant& Value) {
    const QString n = AnsiUpperCase(Index);
    // Every FONT.* name goes to the font helper, which ignores unknown ones rather than passing
    // them on to the base view.
    if (n.startsWith("FONT."_L1))
        frSetFontProp(Font, n, Value);
    else if (n == "ALIGNMENT"_L1)
        Alignment = int(Value.AsInteger());
    else if (n == "LINESPACING"_L1)
        LineSpacing = int(Value.AsInteger());
    else if (n == "CHARSPACING"_L1)
        CharSpacing = int(Value.AsInteger());
    else if (int bit = memoFlagBit(n))
        setFlag(Flags, bit, Value);
    else
        TfrView::SetPropValue(n, Value);
}

Variant TfrMemoView::GetPropValue(const QString& Index) {
    const QString n = AnsiUpperCase(Index);
    if (n.startsWith("FONT."_L1)) return frGetFontProp(Font, n);
    if (n == "ALIGNMENT"_L1) return Variant(Alignment);
    if (n == "LINESPACING"_L1) return Variant(LineSpacing);
    if (n == "CHARSPACING"_L1) return Variant(CharSpacing);
    // LINES.COUNT and the base view's MEMO.COUNT both count the same memo.
    if (n == "LINES.COUNT"_L1) return Variant(Memo.Count());
    if (int bit = memoFlagBit(n)) return Variant((Flags & bit) != 0);
    return TfrView::GetPropValue(n);
}

Variant TfrMemoView::DoMethod(const QString& MethodName, const Variant& Par1, const Variant& Par2,
                              const Variant& Par3) {
    Variant result = Null();
    // LINES.* methods work on the memo first. Anything else goes to the base view, which handles
    // Hide, Show and MEMO.*, so both prefixes reach the same list.
    if (frDoStringListMethod(u"LINES"_s, &Memo, MethodName, Par1, Par2, Par3, result))
        return result;
    return TfrView::DoMethod(MethodName, Par1, Par2, Par3);
}

void TfrMemoView::LoadFromStream(TStream* Stream) {
    // The font fields follow the base view's record and must be read in the order writeRecord
    // writes them.
    TfrView::LoadFromStream(Stream);
    const int v = frGlobals().frVersion;
    Font.Name = frReadStr(Stream);
    Font.Size = frReadInteger(Stream);
    Font.Style = frStyleFromStream(frReadWord(Stream));
    Font.Color = frReadInteger(Stream);
    Alignment = frReadInteger(Stream);
    int charset = frReadWord(Stream);
    // Before version 23 the stored charset is replaced by the engine default. From 23 on only its
    // low byte is kept: 0x01CC becomes 0xCC.
    Font.Charset = v < 23 ? frGlobals().DefaultCharset : charset & 0xFF;
    if (StreamMode == 0) {
        Highlight.FontStyle = frReadWord(Stream);
        Highlight.FontColor = frReadInteger(Stream);
        Highlight.FillColor = frReadInteger(Stream);
        HighlightCondition = frReadStr(Stream);
    }
    if (v >= 24) {
        LineSpacing = frReadInteger(Stream);
        CharSpacing = frReadInteger(Stream);
    }
    // Memos read at version 21 always get word wrap.
    if (v == 21) Flags |= flWordWrap;
}

void TfrMemoView::SaveToStream(TStream* Stream) {
    TfrRecordWriter w(Stream);
    writeRecord(w);
    w.Flush();
}

bool TfrMemoView::imageHolds() const {
    const TfrTextImage* i = image.get();
    // The image is reused only while every compared field still matches and the default code page
    // has not changed. Any difference makes the writers rebuild it through makeImage.
    return i && i->CodePage == DefaultCodePage() && i->Typ == Typ && frSameText(i->Name, Name) &&
           frSameText(i->Tag, Tag) && frSameText(i->FontName, Font.Name) &&
           i->Restrictions == Restrictions && i->GapX == GapX && i->GapY == GapY &&
           i->BandAlign == BandAlign && i->FontSize == Font.Size && i->FontStyle == Font.Style &&
           i->FontColor == Font.Color && i->FontCharset == Font.Charset &&
           i->Alignment == Alignment && i->LineSpacing == LineSpacing &&
           i->CharSpacing == CharSpacing;
}

bool TfrMemoView::makeImage() {
    // The old image is dropped first, so a failed build leaves none and imageHolds stays false.
    image.reset();
    auto i = std::make_shared<TfrTextImage>();
    TMemoryStream type, head, tail;
    try {
        // Three parts are built: the type prefix (Typ, plus the class name for add-ins), the head
        // (name and revision bytes) and the tail (every field after the text that does not change
        // between prints).
        TfrRecordWriter t(&type);
        t.Byte(Typ);
        if (Typ == gtAddIn) t.String(ClassName());
        t.Flush();
        TfrRecordWriter h(&head);
        h.String(Name).Byte(2).Byte(StreamMinor());
        h.Flush();
        TfrRecordWriter w(&tail);
        w.Word(uint16_t(Restrictions))
            .String(Tag)
            .Integer(GapX)
            .Integer(GapY)
            .Byte(uint8_t(BandAlign))
            .String(Font.Name)
            .Integer(Font.Size)
            .Word(frStyleToStream(Font.Style))
            .Integer(Font.Color)
            .Integer(Alignment)
            .Word(uint16_t(Font.Charset & 0xFF))
            .Integer(LineSpacing)
            .Integer(CharSpacing);
        w.Flush();
    } catch (const EfrTextTooLong&) {
        return false;
    }
    i->TypeBytes = int(type.GetSize());
    i->Head = type.GetBytes() + head.GetBytes();
    i->Tail = tail.GetBytes();
    // Fixed is the head, plus the 34 bytes recordFields fills, plus 3, plus the tail. The current
    // line's length is added to this per record.
    i->Fixed = i->Head.size() + 34 + 3 + i->Tail.size();
    i->CodePage = DefaultCodePage();
    i->Typ = Typ;
    i->Name = Name;
    i->Tag = Tag;
    i->FontName = Font.Name;
    i->Restrictions = Restrictions;
    i->GapX = GapX;
    i->GapY = GapY;
    i->BandAlign = BandAlign;
    i->FontSize = Font.Size;
    i->FontStyle = Font.Style;
    i->FontColor = Font.Color;
    i->FontCharset = Font.Charset;
    i->Alignment = Alignment;
    i->LineSpacing = LineSpacing;
    i->CharSpacing = CharSpacing;
    image = std::move(i);
    return true;
}

int32_t TfrMemoView::frameWidthStream() {
    // The conversion is redone only when FrameWidth differs from the value cached by the last
    // call.
    if (!(imageFrameWidth == FrameWidth)) {
        imageFrameWidth = FrameWidth;
        imageFrameWidthStream = frFrameWidthToStream(FrameWidth);
    }
    return imageFrameWidthStream;
}

namespace {

// The buffer a printed text's record is made in, kept from one record to the next.
QByteArray& recordBuffer() {
    // One buffer serves every memo view in the process. It grows as needed and is never shrunk.
    static QByteArray buffer;
    return buffer;
}

} // namespace

void TfrMemoView::recordFields(char* Out) {
    // Fills exactly 34 little-endian bytes: four ints, two words at 16 and 18, the frame width at
    // 20, the frame colour at 24, a style word at 28 and the fill colour at 30. The order is the
    // same as writeView's between the revision bytes and Format.
    qToLittleEndian<int32_t>(Left, Out);
    qToLittleEndian<int32_t>(Top, Out + 4);
    qToLittleEndian<int32_t>(Width, Out + 8);
    qToLittleEndian<int32_t>(Height, Out + 12);
    qToLittleEndian<uint16_t>(uint16_t(Flags), Out + 16);
    qToLittleEndian<uint16_t>(uint16_t(FrameTyp), Out + 18);
    qToLittleEndian<int32_t>(frameWidthStream(), Out + 20);
    qToLittleEndian<int32_t>(FrameColor, Out + 24);
    qToLittleEndian<uint16_t>(uint16_t(FrameStyle), Out + 28);
    qToLittleEndian<int32_t>(FillColor, Out + 30);
}

void TfrMemoView::writePrinted(TStream* Stream) {
    // A copy of one line at most: its record kept small in a prepared page, or made in one
    // buffer from the image and written with one write. (A class of its own may write more than
    // a memo does: it writes its record itself.)
    const int lines = Memo1.TStringList::GetCount();
    // Falls back to the prepared writer when compiled texts are off, when there is more than one
    // line, when a line is longer than 0xFFFF characters, when the object is a subclass, or when
    // no image can be made.
    if (!frGlobals().CompileTexts || lines > 1 || (lines == 1 && Memo1.At(0).size() > 0xFFFF) ||
        !frIsExactly<TfrMemoView>(*this) || !(imageHolds() || makeImage())) {
        WritePrepared(Stream);
        return;
    }
    // A null line stands for an empty memo.
    const QString* line = lines == 1 ? &Memo1.At(0) : nullptr;
    char fields[34];
    recordFields(fields);
    // A page stream may take the record itself. If AddText declines, the bytes are built here and
    // written with one write.
    if (frIsExactly<TfrPageStream>(*Stream) &&
        static_cast<TfrPageStream*>(Stream)->AddText(image, imageOnPage, fields, line != nullptr,
                                                     line ? QStringView(*line) : QStringView()))
        return;
    const TfrTextImage& i = *image;
    // For example, with Fixed = 100 and a five-character line, 107 is reserved.
    const qsizetype size = i.Fixed + (line ? 2 + line->size() : 0);
    QByteArray& buffer = recordBuffer();
    // Grows to at least double the old size. With 100 bytes, a need of 150 grows the buffer to
    // 200, and a need of 300 grows it to 300.
    if (buffer.size() < size) buffer.resize(std::max(size, 2 * buffer.size()));
    char* start = buffer.data();
    char* d = TfrPageStream::WriteText(start, i, fields, line);
    // Only the part WriteText filled is written, which may be less than what was reserved.
    Stream->Write(start, d - start);
}

bool TfrMemoView::writeRecord(TfrRecordWriter& w) {
    // A printed copy: the bytes that stay the same from one print to the next come from the
    // image, the geometry, frame and text are written as they are now.
    if (StreamMode == 1 && frGlobals().CompileTexts && (imageHolds() || makeImage())) {
        const QByteArray& h = image->Head;
        // The type prefix at the front of Head is skipped, because this record starts at the name.
        const qsizetype head = h.size() - image->TypeBytes;
        // Room reserves the head plus the 34 bytes recordFields fills. The memo and the cached
        // tail follow them.
        char* d = w.Room(head + 34);
        std::memcpy(d, h.constData() + image->TypeBytes, size_t(head));
        recordFields(d + head);
        w.Memo(Memo1).Bytes(image->Tail);
        return true;
    }
    writeView(w);
    w.String(Font.Name, encodedFontName)
        .Integer(Font.Size)
        .Word(frStyleToStream(Font.Style))
        .Integer(Font.Color)
        .Integer(Alignment)
        .Word(uint16_t(Font.Charset & 0xFF));
    // The highlight is written only in mode 0, matching what LoadFromStream reads.
    if (StreamMode == 0) {
        w.Word(Highlight.FontStyle)
            .Integer(Highlight.FontColor)
            .Integer(Highlight.FillColor)
            .String(HighlightCondition);
    }
    w.Integer(LineSpacing).Integer(CharSpacing);
    return true;
}

// ---- TfrPictureView ---------------------------------------------------------------------

TfrPictureView::TfrPictureView() {
    BaseName = u"Picture"_s;
    Typ = gtPicture;
    Flags = flStretched | flPictRatio;
    // Each construction while the engine runs sets btBMP to btWMF to 0 to 3 in the engine
    // constants. These are the same values the BlobType enum gets from intValues(4).
    if (frEngineStarted()) {
        TfrVariables& c = frGlobals().frConsts;
        c.SetVariable(u"btBMP"_s, Variant(0));
        c.SetVariable(u"btJPG"_s, Variant(1));
        c.SetVariable(u"btICO"_s, Variant(2));
        c.SetVariable(u"btWMF"_s, Variant(3));
    }
}

void TfrPictureView::DefineProperties() {
    TfrView::DefineProperties();
    AddProperty(u"Picture"_s, frdtHasEditor);
    AddProperty(u"Stretched"_s, frdtBoolean);
    AddProperty(u"Center"_s, frdtBoolean);
    AddProperty(u"KeepAspect"_s, frdtBoolean);
    AddProperty(u"DataField"_s, frdtString | frdtHasEditor);
    AddProperty(u"BlobType"_s, frdtEnum, {u"btBMP"_s, u"btJPG"_s, u"btICO"_s, u"btWMF"_s},
                intValues(4));
}

void TfrPictureView::SetPropValue(const QString& Index, const Variant& Value) {
    const QString n = AnsiUpperCase(Index);
    // CENTER and KEEPASPECT are bits in Flags. Any other name, STRETCHED and DATAFIELD included,
    // goes to the base view.
    if (n == "CENTER"_L1)
        setFlag(Flags, flPictCenter, Value);
    else if (n == "KEEPASPECT"_L1)
        setFlag(Flags, flPictRatio, Value);
    else if (n == "BLOBTYPE"_L1)
        BlobType = uint8_t(Value.AsInteger());
    else
        TfrView::SetPropValue(n, Value);
}

Variant TfrPictureView::GetPropValue(const QString& Index) {
    const QString n = AnsiUpperCase(Index);
    if (n == "CENTER"_L1) return Variant((Flags & flPictCenter) != 0);
    if (n == "KEEPASPECT"_L1) return Variant((Flags & flPictRatio) != 0);
    if (n == "BLOBTYPE"_L1) return Variant(int(BlobType));
    return TfrView::GetPropValue(n);
}

Variant TfrPictureView::DoMethod(const QString& MethodName, const Variant& Par1,
                                 const Variant& Par2, const Variant& Par3) {
    if (AnsiUpperCase(MethodName) == "LOADFROMFILE"_L1) {
        uint8_t kind = pkNone;
        QByteArray data;
        // The file name is an expression and is evaluated first. kind starts as pkNone, and
        // whatever frPictureFromFile leaves in kind and data is set on the view.
        frPictureFromFile(VarToStr(evalArg(Par1)), kind, data);
        SetPicture(kind, data);
        return Null();
    }
    return TfrView::DoMethod(MethodName, Par1, Par2, Par3);
}

void TfrPictureView::LoadFromStream(TStream* Stream) {
    TfrView::LoadFromStream(Stream);
    PictureKind = frReadByte(Stream);
    // BlobType is present only for revisions above 1.0. Revision 2.0 gives 20, so it is read.
    if (RevMajor * 10 + RevMinor > 10) BlobType = frReadByte(Stream);
    const int64_t end = frReadInteger(Stream);
    const int64_t pos = Stream->GetPosition();
    // The stored integer is the absolute position after the picture data. One before the current
    // position or past the stream's end throws, and nothing is read.
    if (end < pos || end > Stream->GetSize()) throw EReadError(u"Stream read error"_s);
    PictureData = Stream->ReadBytes(end - pos);
    // A kind beyond pkIcon is treated as no picture, and its data is dropped. The stream is still
    // positioned at the stored end.
    if (PictureKind > pkIcon) PictureKind = pkNone;
    if (PictureKind == pkNone) PictureData.clear();
    Stream->SetPosition(end);
}

void TfrPictureView::SaveToStream(TStream* Stream) {
    TfrView::SaveToStream(Stream);
    // Empty data is written as kind pkNone, so no picture bytes follow.
    const uint8_t kind = PictureData.isEmpty() ? uint8_t(pkNone) : PictureKind;
    frWriteByte(Stream, kind);
    frWriteByte(Stream, BlobType);
    // A zero is written as a placeholder and later overwritten with the absolute position after
    // the data. The stream is then returned there, so later writes follow the picture.
    const int64_t placeholder = Stream->GetPosition();
    frWriteInteger(Stream, 0);
    if (kind != pkNone) Stream->WriteBytes(PictureData);
    const int64_t end = Stream->GetPosition();
    Stream->SetPosition(placeholder);
    frWriteInteger(Stream, int32_t(end));
    Stream->SetPosition(end);
}

// ---- TfrLineView ------------------------------------------------------------------------

TfrLineView::TfrLineView() {
    BaseName = u"Line"_s;
    Typ = gtLine;
    FrameTyp = frftLeft;
    FillColor = clWhite;
}

void TfrLineView::DefineProperties() {
    TfrView::DefineProperties();
    AddProperty(u"Stretched"_s, frdtBoolean);
}

// ---- TfrBandView ------------------------------------------------------------------------

TfrBandView::TfrBandView() {
    BaseName = u"Band"_s;
    Typ = gtBand;
    // By default a band prints on the first and the last page. Format 0 replaces the
    // separator-based value set by the base view.
    Flags = flBandOnFirstPage | flBandOnLastPage;
    Format = 0;
}

namespace {

bool kindIn(int kind, std::initializer_list<int> kinds) {
    // Linear search over the given kinds.
    for (int k : kinds)
        if (k == kind) return true;
    return false;
}

int bandFlagBit(const QString& n) {
    if (n == "FORMNEWPAGE"_L1) return flBandNewPageAfter;
    if (n == "PRINTIFSUBSETEMPTY"_L1) return flBandPrintIfSubsetEmpty;
    if (n == "BREAKED"_L1) return flBandBreaked;
    if (n == "ONFIRSTPAGE"_L1) return flBandOnFirstPage;
    if (n == "ONLASTPAGE"_L1) return flBandOnLastPage;
    if (n == "REPEATHEADER"_L1) return flBandRepeatHeader;
    if (n == "PRINTCHILDIFINVISIBLE"_L1) return flBandPrintChildIfInvisible;
    if (n == "KEEPCHILD"_L1) return flBandKeepChild;
    if (n == "ONLYIFSEVERALPAGES"_L1) return flBandOnlyIfSeveralPages;
    return 0;
}

} // namespace

void TfrBandView::DefineProperties() {
    // The list depends on the band type and on the bands on the same page. Because it is cached, a
    // change takes effect only after ClearPropList.
    const int k = GetBandType();
    AddProperty(u"Name"_s, frdtOneObject | frdtString);
    AddProperty(u"Left"_s, frdtSize);
    AddProperty(u"Top"_s, frdtSize);
    AddProperty(u"Width"_s, frdtSize);
    AddProperty(u"Height"_s, frdtSize);
    AddProperty(u"Visible"_s, frdtBoolean);
    // Every band type except the page footer gets child properties. ChildBand offers the page's
    // other child bands, each with its name as its value.
    if (k != btPageFooter) {
        QStringList children;
        QList<Variant> values;
        if (ParentPage)
            for (int i = 0; i < ParentPage->Objects.Count(); ++i) {
                auto* b = dynamic_cast<TfrBandView*>(ParentPage->GetObject(i));
                if (b && b != this && b->GetBandType() == btChild) {
                    children << b->Name;
                    values << Variant(b->Name);
                }
            }
        AddProperty(u"ChildBand"_s, frdtEnum, children, values);
        AddProperty(u"PrintChildIfInvisible"_s, frdtBoolean);
        AddProperty(u"KeepChild"_s, frdtBoolean);
    }
    if (kindIn(k, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 17, 18, 21}))
        AddProperty(u"Stretched"_s, frdtBoolean);
    if (kindIn(k, {0, 1, 5, 6, 8, 9, 11, 12, 16})) AddProperty(u"FormNewPage"_s, frdtBoolean);
    if (kindIn(k, {5, 8})) AddProperty(u"PrintIfSubsetEmpty"_s, frdtBoolean);
    if (kindIn(k, {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 17, 21}))
        AddProperty(u"Breaked"_s, frdtBoolean);
    if (kindIn(k, {2, 3})) AddProperty(u"OnFirstPage"_s, frdtBoolean);
    if (k == 3) AddProperty(u"OnLastPage"_s, frdtBoolean);
    if (k == 3) AddProperty(u"OnlyIfSeveralPages"_s, frdtBoolean);
    if (kindIn(k, {4, 7, 10, 16, 18})) AddProperty(u"RepeatHeader"_s, frdtBoolean);
    if (kindIn(k, {5, 8, 11, 19})) AddProperty(u"DataSource"_s, frdtHasEditor);
    if (kindIn(k, {5, 8, 11})) {
        AddProperty(u"Columns"_s, frdtInteger);
        AddProperty(u"ColumnWidth"_s, frdtSize);
        AddProperty(u"ColumnGap"_s, frdtSize);
    }
    if (k == btGroupHeader) {
        AddProperty(u"Condition"_s, frdtOneObject);
        QStringList masters;
        QList<Variant> values;
        if (ParentPage)
            for (int i = 0; i < ParentPage->Objects.Count(); ++i) {
                auto* b = dynamic_cast<TfrBandView*>(ParentPage->GetObject(i));
                // Master offers the bands of types 5, 8 and 11, the same types that get Columns
                // below.
                if (b && kindIn(b->GetBandType(), {5, 8, 11})) {
                    masters << b->Name;
                    values << Variant(b->Name);
                }
            }
        AddProperty(u"Master"_s, frdtEnum, masters, values);
    }
    // EOF is listed with type 0. GetPropValue always answers true for it.
    AddProperty(u"EOF"_s, 0);
}

void TfrBandView::SetPropValue(const QString& Index, const Variant& Value) {
    const QString n = AnsiUpperCase(Index);
    // CONDITION and DATASOURCE share FormatStr. Band flag names are checked before the base view's
    // names.
    if (n == "CHILDBAND"_L1)
        ChildBand = VarToStr(Value);
    else if (n == "MASTER"_L1)
        Master = VarToStr(Value);
    else if (int bit = bandFlagBit(n))
        setFlag(Flags, bit, Value);
    else if (n == "CONDITION"_L1 || n == "DATASOURCE"_L1)
        FormatStr = VarToStr(Value);
    else if (n == "COLUMNS"_L1)
        Columns = int(Value.AsInteger());
    else if (n == "COLUMNGAP"_L1)
        ColumnGap = int(Value.AsInteger());
    else if (n == "COLUMNWIDTH"_L1)
        ColumnWidth = int(Value.AsInteger());
    else if (n == "NEWCOLUMNAFTER"_L1)
        NewColumnAfter = int(Value.AsInteger());
    else
        TfrView::SetPropValue(n, Value);
}

Variant TfrBandView::GetPropValue(const QString& Index) {
    const QString n = AnsiUpperCase(Index);
    if (n == "CHILDBAND"_L1) return Variant(ChildBand);
    if (n == "MASTER"_L1) return Variant(Master);
    if (int bit = bandFlagBit(n)) return Variant((Flags & bit) != 0);
    if (n == "CONDITION"_L1 || n == "DATASOURCE"_L1) return Variant(FormatStr);
    if (n == "COLUMNS"_L1) return Variant(Columns);
    if (n == "COLUMNGAP"_L1) return Variant(ColumnGap);
    if (n == "COLUMNWIDTH"_L1) return Variant(ColumnWidth);
    if (n == "NEWCOLUMNAFTER"_L1) return Variant(NewColumnAfter);
    if (n == "EOF"_L1) return Variant(true); // without a build there is no data to walk
    return TfrView::GetPropValue(n);
}

void TfrBandView::LoadFromStream(TStream* Stream) {
    TfrView::LoadFromStream(Stream);
    // The band fields exist only after version 23. Master also needs a revision above 2.0, for
    // example revision 2.1, which gives 21.
    if (frGlobals().frVersion > 23) {
        ChildBand = frReadStr(Stream);
        Columns = frReadInteger(Stream);
        ColumnWidth = frReadInteger(Stream);
        ColumnGap = frReadInteger(Stream);
        NewColumnAfter = frReadInteger(Stream);
        if (RevMajor * 10 + RevMinor > 20) Master = frReadStr(Stream);
    }
}

void TfrBandView::SaveToStream(TStream* Stream) {
    // Every band field, Master included, is written after the view's record, which itself carries
    // revision 2 and StreamMinor.
    TfrView::SaveToStream(Stream);
    frWriteString(Stream, ChildBand);
    frWriteInteger(Stream, Columns);
    frWriteInteger(Stream, ColumnWidth);
    frWriteInteger(Stream, ColumnGap);
    frWriteInteger(Stream, NewColumnAfter);
    frWriteString(Stream, Master);
}

// ---- TfrSubReportView -------------------------------------------------------------------

TfrSubReportView::TfrSubReportView() {
    BaseName = u"SubReport"_s;
    Typ = gtSubReport;
}

void TfrSubReportView::LoadFromStream(TStream* Stream) {
    TfrView::LoadFromStream(Stream);
    // The subreport adds one integer after the view's record.
    SubPage = frReadInteger(Stream);
}

void TfrSubReportView::SaveToStream(TStream* Stream) {
    TfrView::SaveToStream(Stream);
    frWriteInteger(Stream, SubPage);
}

// ---- TfrPage ----------------------------------------------------------------------------

TfrPage::TfrPage(int ASize, int AWidth, int AHeight, TPrinterOrientation AOrientation, int ABin) {
    // The constructor already reconfigures the global printer through ChangePaper.
    ChangePaper(ASize, AWidth, AHeight, AOrientation, ABin);
}

TfrPage::~TfrPage() {
    // Clears the global active-page pointer when it points to this page, then deletes the views
    // the page holds.
    if (frEngineStarted() && frGlobals().ActivePage == this) frGlobals().ActivePage = nullptr;
    Clear();
}

void TfrPage::ChangePaper(int ASize, int AWidth, int AHeight, TPrinterOrientation AOrientation,
                          int ABin) {
    TfrPrinter* printer = frGlobalPrinter();
    // The global printer is reconfigured, and the page takes back the size, dimensions and
    // orientation the printer reports. These may differ from the arguments.
    printer->ChangeSettings(ASize, AWidth, AHeight, false, AOrientation, ABin);
    printer->GetPageMetrics(PrintableArea);
    pgSize = printer->PaperSize;
    pgWidth = printer->PaperWidth;
    pgHeight = printer->PaperHeight;
    pgOr = printer->Orientation;
    // A bin whose low 16 bits are 0xFFFF, such as the -1 LoadFromStream uses for older streams,
    // becomes frDefaultBin.
    pgBin = (ABin & 0xFFFF) == 0xFFFF ? frDefaultBin : printer->Bin;
}

int TfrPage::RightLimit() const {
    const TfrPageMetrics& m = PrintableArea;
    // Without margins, the limit is the full page width. With a right margin, it is the page width
    // minus that margin: 2100 - 100 gives 2000. A zero right margin uses the printable area's end,
    // offset plus printable width.
    if (!UseMargins) return frClampCoord(m.PageWidth);
    return frClampCoord(pgMargins[2] != 0 ? int64_t(m.PageWidth) - pgMargins[2]
                                          : int64_t(m.OffsetX) + m.PrintableWidth);
}

void TfrPage::Clear() {
    // The page owns its views. Each is deleted, from last to first, before the list is emptied.
    for (int i = Objects.Count() - 1; i >= 0; --i)
        delete Objects.Get<TfrView>(i);
    Objects.Clear();
}

void TfrPage::Delete(int Index) {
    // An index outside the list is ignored.
    if (Index < 0 || Index >= Objects.Count()) return;
    delete Objects.Get<TfrView>(Index);
    Objects.Delete(Index);
}

TfrView* TfrPage::FindObject(const QString& Name) {
    // a name of another length is never the same (checked here: most names differ in it)
    const qsizetype length = Name.size();
    for (void* p : Objects.List()) {
        auto* v = static_cast<TfrView*>(p);
        if (v->Name.size() == length && AnsiSameText(v->Name, Name)) return v;
    }
    return nullptr;
}

void TfrPage::DefineProperties() {
    AddProperty(u"Name"_s, frdtOneObject | frdtString);
    AddProperty(u"Type"_s, frdtEnum, {u"ptReport"_s, u"ptDialog"_s}, intValues(2));
    AddProperty(u"Visible"_s, frdtBoolean);
    // The values 3 and 2 are the ones LoadFromStream maps stored 0 and 1 to.
    AddProperty(u"BorderStyle"_s, frdtEnum, {u"bsDialog"_s, u"bsSizeable"_s},
                {Variant(3), Variant(2)});
    AddProperty(u"Caption"_s, frdtString);
    AddProperty(u"Color"_s, frdtColor);
    AddProperty(u"Left"_s, frdtInteger);
    AddProperty(u"Top"_s, frdtInteger);
    AddProperty(u"Width"_s, frdtInteger);
    AddProperty(u"Height"_s, frdtInteger);
    // poScreenCenter has value 4, the value LoadFromStream gives any nonzero stored position.
    AddProperty(u"Position"_s, frdtEnum, {u"poDesigned"_s, u"poScreenCenter"_s},
                {Variant(0), Variant(4)});
    AddProperty(u"OnActivate"_s, frdtHasEditor);
    AddProperty(u"Size"_s, frdtInteger);
    AddProperty(u"LeftMargin"_s, frdtSize);
    AddProperty(u"TopMargin"_s, frdtSize);
    AddProperty(u"RightMargin"_s, frdtSize);
    AddProperty(u"BottomMargin"_s, frdtSize);
    AddProperty(u"Orientation"_s, frdtEnum, {u"poPortrait"_s, u"poLandscape"_s}, intValues(2));
    AddProperty(u"PrintToPrevPage"_s, frdtBoolean);
    AddProperty(u"StretchToPrintable"_s, frdtBoolean);
    AddProperty(u"Columns"_s, frdtInteger);
    AddProperty(u"ColumnGap"_s, frdtSize);
    AddProperty(u"OnBeforePrint"_s, frdtHasEditor);
}

void TfrPage::SetPropValue(const QString& Index, const Variant& Value) {
    const QString n = AnsiUpperCase(Index);
    // On a dialog page, Width and Height are the form's own values. On a report page they set the
    // paper size in tenths, rounded: 21 becomes 210.
    const bool dialog = PageType == ptDialog;
    if (n == "LEFT"_L1)
        Left = int(Value.AsInteger());
    else if (n == "TOP"_L1)
        Top = int(Value.AsInteger());
    else if (n == "WIDTH"_L1)
        (dialog ? Width : pgWidth) =
            dialog ? int(Value.AsInteger()) : int(std::round(Value.AsDouble() * 10));
    else if (n == "HEIGHT"_L1)
        (dialog ? Height : pgHeight) =
            dialog ? int(Value.AsInteger()) : int(std::round(Value.AsDouble() * 10));
    else if (n == "TYPE"_L1)
        PageType = int(Value.AsInteger());
    else if (n == "BORDERSTYLE"_L1)
        BorderStyle = int(Value.AsInteger());
    else if (n == "CAPTION"_L1)
        Caption = VarToStr(Value);
    else if (n == "NAME"_L1)
        Name = VarToStr(Value);
    else if (n == "COLOR"_L1)
        Color = int32_t(Value.AsInteger());
    else if (n == "POSITION"_L1)
        Position = int(Value.AsInteger());
    else if (n == "ORIENTATION"_L1)
        pgOr = int(Value.AsInteger());
    else if (n == "COLUMNS"_L1)
        ColCount = int(Value.AsInteger());
    else if (n == "COLUMNGAP"_L1)
        ColGap = int(Value.AsInteger());
    else if (n == "SIZE"_L1)
        pgSize = int(Value.AsInteger());
    else if (n == "LEFTMARGIN"_L1)
        pgMargins[0] = int(Value.AsInteger());
    else if (n == "TOPMARGIN"_L1)
        pgMargins[1] = int(Value.AsInteger());
    else if (n == "RIGHTMARGIN"_L1)
        pgMargins[2] = int(Value.AsInteger());
    else if (n == "BOTTOMMARGIN"_L1)
        pgMargins[3] = int(Value.AsInteger());
    else if (n == "PRINTTOPREVPAGE"_L1)
        PrintToPrevPage = Value.AsBoolean();
    else if (n == "VISIBLE"_L1)
        Visible = Value.AsBoolean();
    else if (n == "STRETCHTOPRINTABLE"_L1)
        UseMargins = !Value.AsBoolean();
}

Variant TfrPage::GetPropValue(const QString& Index) {
    const QString n = AnsiUpperCase(Index);
    const bool dialog = PageType == ptDialog;
    if (n == "LEFT"_L1) return Variant(Left);
    if (n == "TOP"_L1) return Variant(Top);
    // Report pages answer in whole units by integer division, so 210 gives back 21.
    if (n == "WIDTH"_L1) return dialog ? Variant(Width) : Variant(pgWidth / 10);
    if (n == "HEIGHT"_L1) return dialog ? Variant(Height) : Variant(pgHeight / 10);
    if (n == "TYPE"_L1) return Variant(PageType);
    if (n == "BORDERSTYLE"_L1) return Variant(BorderStyle);
    if (n == "CAPTION"_L1) return Variant(Caption);
    if (n == "NAME"_L1) return Variant(Name);
    if (n == "COLOR"_L1) return Variant(Color);
    if (n == "POSITION"_L1) return Variant(Position);
    if (n == "ORIENTATION"_L1) return Variant(pgOr);
    if (n == "COLUMNS"_L1) return Variant(ColCount);
    if (n == "COLUMNGAP"_L1) return Variant(ColGap);
    if (n == "SIZE"_L1) return Variant(pgSize);
    if (n == "LEFTMARGIN"_L1) return Variant(pgMargins[0]);
    if (n == "TOPMARGIN"_L1) return Variant(pgMargins[1]);
    if (n == "RIGHTMARGIN"_L1) return Variant(pgMargins[2]);
    if (n == "BOTTOMMARGIN"_L1) return Variant(pgMargins[3]);
    if (n == "PRINTTOPREVPAGE"_L1) return Variant(PrintToPrevPage);
    if (n == "VISIBLE"_L1) return Variant(Visible);
    if (n == "STRETCHTOPRINTABLE"_L1) return Variant(!UseMargins);
    return Null();
}

void TfrPage::LoadFromStream(TStream* Stream) {
    TfrGlobals& g = frGlobals();
    const int v = g.frVersion;
    // A leading -1 means a script follows and the size comes next. Any other value is the size
    // itself.
    const int32_t marker = frReadInteger(Stream);
    const bool withScript = marker == -1;
    int size = withScript ? frReadInteger(Stream) : marker;
    int width = frReadInteger(Stream);
    int height = frReadInteger(Stream);
    for (int& m : pgMargins)
        m = frReadInteger(Stream);
    int orientation = frReadByte(Stream);
    // Streams before version 23 carry six more bytes here, which are skipped.
    if (v < 23)
        for (int i = 0; i < 6; ++i)
            frReadByte(Stream);
    // The bin is read only after version 23. Otherwise -1 is used, which ChangePaper turns into
    // the default bin.
    int bin = v > 23 ? frReadInteger(Stream) : -1;
    PrintToPrevPage = frReadWord(Stream) != 0;
    UseMargins = frReadWord(Stream) != 0;
    ColCount = frReadInteger(Stream);
    ColGap = frReadInteger(Stream);
    if (v >= 24) {
        PageType = frReadByte(Stream);
        Name = frReadString(Stream);
        BorderStyle = frReadByte(Stream);
        // Stored 0 and 1 become 3 and 2, the bsDialog and bsSizeable values. Any other value is
        // kept as it is.
        if (BorderStyle == 0)
            BorderStyle = 3;
        else if (BorderStyle == 1)
            BorderStyle = 2;
        Caption = frReadString(Stream);
        Color = frReadInteger(Stream);
        Left = frReadInteger(Stream);
        Top = frReadInteger(Stream);
        Width = frReadInteger(Stream);
        Height = frReadInteger(Stream);
        Position = frReadByte(Stream) != 0 ? 4 : 0;
        if (withScript) frReadMemo(Stream, &Script);
    } else {
        // Older streams have no dialog data, so defaults are used. The name becomes the first
        // PageN that no other page of the active report uses, compared case-insensitively and
        // tried up to 10000. Without an active report it stays Page.
        PageType = ptReport;
        BorderStyle = 3;
        Caption = u"Form"_s;
        Color = clBtnFace;
        Left = 220;
        Top = 120;
        Width = 380;
        Height = 300;
        Position = 4;
        Name = u"Page"_s;
        if (TfrReport* r = g.ActiveReport) {
            for (int i = 1; i <= 10000; ++i) {
                QString candidate = u"Page"_s + QString::number(i);
                bool used = false;
                for (int k = 0; k < r->Pages.Count() && !used; ++k)
                    used = r->Pages[k] != this && AnsiSameText(r->Pages[k]->Name, candidate);
                if (!used) {
                    Name = candidate;
                    break;
                }
            }
        }
    }
    // ChangePaper runs last, so the printer's adjusted values replace the ones just read.
    ChangePaper(size, width, height, orientation != 0 ? poLandscape : poPortrait, bin);
}

void TfrPage::SaveToStream(TStream* Stream) {
    // Always writes the -1 marker and the version-24 layout with the script. BorderStyle is
    // written as 3 or 2, which the reader keeps unchanged, and Position is 0 or 4, which reads
    // back the same.
    frWriteInteger(Stream, -1);
    frWriteInteger(Stream, pgSize);
    frWriteInteger(Stream, pgWidth);
    frWriteInteger(Stream, pgHeight);
    for (int m : pgMargins)
        frWriteInteger(Stream, m);
    // Orientation is one byte. The reader takes any nonzero value as landscape.
    frWriteByte(Stream, uint8_t(pgOr));
    frWriteInteger(Stream, pgBin);
    frWriteWord(Stream, PrintToPrevPage ? 0xFFFF : 0);
    frWriteWord(Stream, UseMargins ? 0xFFFF : 0);
    frWriteInteger(Stream, ColCount);
    frWriteInteger(Stream, ColGap);
    frWriteByte(Stream, uint8_t(PageType));
    frWriteString(Stream, Name);
    frWriteByte(Stream, uint8_t(BorderStyle));
    frWriteString(Stream, Caption);
    frWriteInteger(Stream, Color);
    frWriteInteger(Stream, Left);
    frWriteInteger(Stream, Top);
    frWriteInteger(Stream, Width);
    frWriteInteger(Stream, Height);
    frWriteByte(Stream, uint8_t(Position));
    frWriteMemo(Stream, &Script);
}
