// The engine context, the object factory and registries, the function libraries with the
// standard functions, and the engine's interpreter.
#include "FR_Class.h"

#include "Dates.h"
#include "Forms.h"
#include "MaskUtils.h"

#include <QGuiApplication>
#include <cmath>
#include <new>

using namespace Qt::Literals::StringLiterals;

namespace {

std::unique_ptr<TfrGlobals> engine;

} // namespace

TfrGlobals* frRunningEngine = nullptr;

void frStartEngine() {
    // The raw pointer is cleared before the old engine is destroyed and set again only after the
    // new one is fully built. While the old engine is torn down and the new one is constructed, it
    // therefore reads as null.
    frRunningEngine = nullptr;
    // The old engine is destroyed before the new one is made, so two engines never exist at once.
    engine.reset();
    engine = std::make_unique<TfrGlobals>();
    frRunningEngine = engine.get();
}

void frStopEngine() {
    frRunningEngine = nullptr;
    engine.reset();
}

// Reports the owned engine, not frRunningEngine. Both agree except while frStartEngine is between
// its steps.
bool frEngineStarted() {
    return engine != nullptr;
}

// Starts an engine lazily on first use; later calls return the same one until frStopEngine or
// frStartEngine replaces it.
TfrGlobals& frStartedEngine() {
    if (!engine) frStartEngine();
    return *engine;
}

TfrVariables& frVariables() {
    return frGlobals().frVariables;
}

// The printer is created once per engine, on first request, and kept in the globals. Every later
// call returns that same object.
TfrPrinter* frGlobalPrinter() {
    TfrGlobals& g = frGlobals();
    if (!g.frPrinter) {
        g.frPrinter = std::make_unique<TfrPrinter>();
        // The platform's printers need an application object; without one (tools, fuzzing)
        // reports build on the virtual printer.
        g.frPrinter->AttachPrinter(QGuiApplication::instance() ? Printer() : nullptr);
    }
    return g.frPrinter.get();
}

TCanvas* frMakeMeasureCanvas() {
    TfrGlobals& g = frGlobals();
    // The small bitmap exists only to supply a canvas for measuring text. It is made once per
    // engine, but its canvas is read again on every call.
    if (!g.MeasureBitmap) g.MeasureBitmap = std::make_unique<TBitmap>(10, 10);
    g.MeasureCanvas = g.MeasureBitmap->GetCanvas();
    return g.MeasureCanvas;
}

// Rethrows the stored exception to classify it. Catch clauses are tried in order, so
// std::bad_alloc must stay ahead of std::exception, from which it derives.
QString frBuildFailureText(const std::exception_ptr& Failure) {
    try {
        std::rethrow_exception(Failure);
    } catch (const EAbort&) {
        // An abort yields empty text rather than a message.
        return QString();
    } catch (const Exception& e) {
        return e.Message.isEmpty() ? u"Помилка без опису"_s : e.Message;
    } catch (const std::bad_alloc&) {
        return u"Не вистачило пам'яті, щоб сформувати звіт"_s;
    } catch (const std::exception& e) {
        // The standard library's own words, which are English, follow ours.
        return u"Внутрішня помилка програми (%1)"_s.arg(QString::fromUtf8(e.what()));
    } catch (...) {
        return u"Невідома помилка програми"_s;
    }
}

// Keeps each warning once, in the order of its first appearance. Repeats are found by a linear
// search.
void frAddWarning(const QString& Text) {
    QStringList& w = frGlobals().BuildWarnings;
    if (!w.contains(Text)) w.append(Text);
}

// ---- TfrGlobals -------------------------------------------------------------------------

namespace {

// Fills the given list with the names scripts may use as constants: colours, then integer flags,
// then CRLF and Null.
void addConstants(TfrVariables& c) {
    // The colours a script may name, with the graphics layer's values (system colours in
    // their high-bit form, unsigned as scripts see them).
    const std::pair<const char*, TColor> colors[] = {
        {"clWhite", clWhite},
        {"clBlack", clBlack},
        {"clMaroon", clMaroon},
        {"clGreen", clGreen},
        {"clOlive", clOlive},
        {"clNavy", clNavy},
        {"clPurple", clPurple},
        {"clTeal", clTeal},
        {"clGray", clGray},
        {"clSilver", clSilver},
        {"clRed", clRed},
        {"clLime", clLime},
        {"clYellow", clYellow},
        {"clBlue", clBlue},
        {"clFuchsia", clFuchsia},
        {"clAqua", clAqua},
        {"clTransparent", clNone},
        {"clScrollBar", clScrollBar},
        {"clBackground", clBackground},
        {"clActiveCaption", clActiveCaption},
        {"clInactiveCaption", clInactiveCaption},
        {"clMenu", clMenu},
        {"clWindow", clWindow},
        {"clWindowFrame", clWindowFrame},
        {"clMenuText", clMenuText},
        {"clWindowText", clWindowText},
        {"clCaptionText", clCaptionText},
        {"clActiveBorder", clActiveBorder},
        {"clInactiveBorder", clInactiveBorder},
        {"clAppWorkSpace", clAppWorkSpace},
        {"clHighlight", clHighlight},
        {"clHighlightText", clHighlightText},
        {"clBtnFace", clBtnFace},
        {"clBtnShadow", clBtnShadow},
        {"clGrayText", clGrayText},
        {"clBtnText", clBtnText},
        {"clInactiveCaptionText", clInactiveCaptionText},
        {"clBtnHighlight", clBtnHighlight},
        {"cl3DDkShadow", cl3DDkShadow},
        {"cl3DLight", cl3DLight},
        {"clInfoText", clInfoText},
        {"clInfoBk", clInfoBk},
    };
    // Going through uint32_t before int64_t keeps a high-bit system colour positive. For example,
    // 0x80000005 becomes 2147483653 rather than a negative int.
    for (auto& [n, v] : colors)
        c.SetVariable(QString::fromLatin1(n), Variant(int64_t(uint32_t(v))));
    const std::pair<const char*, int> ints[] = {
        {"mrNone", 0},
        {"mrOk", 1},
        {"mrCancel", 2},
        {"mrYes", 6},
        {"mrNo", 7},
        {"fsBold", 2},
        {"fsItalic", 1},
        {"fsUnderline", 4},
        {"fsStrikeOut", 8},
        {"frftNone", 0},
        {"frftRight", 1},
        {"frftBottom", 2},
        {"frftLeft", 4},
        {"frftTop", 8},
        {"frtaLeft", 0},
        {"frtaRight", 1},
        {"frtaCenter", 2},
        {"frtaVertical", 4},
        {"frtaMiddle", 8},
        {"frtaDown", 16},
        {"baNone", 0},
        {"baLeft", 1},
        {"baRight", 2},
        {"baCenter", 3},
        {"baWidth", 4},
        {"baBottom", 5},
        {"baTop", 6},
        {"baRest", 7},
        {"psSolid", 0},
        {"psDash", 1},
        {"psDot", 2},
        {"psDashDot", 3},
        {"psDashDotDot", 4},
        {"psDouble", 5},
        {"mb_Ok", 0},
        {"mb_OkCancel", 1},
        {"mb_YesNo", 4},
        {"mb_YesNoCancel", 3},
        {"mb_IconError", 16},
        {"mb_IconQuestion", 32},
        {"mb_IconInformation", 64},
        {"mb_IconWarning", 48},
    };
    for (auto& [n, v] : ints)
        c.SetVariable(QString::fromLatin1(n), Variant(v));
    c.SetVariable(u"CRLF"_s, Variant(u"\r\n"_s));
    c.SetVariable(u"Null"_s, Null());
}

} // namespace

// 204 is the charset used when the resource text is not a whole number.
TfrGlobals::TfrGlobals() {
    DefaultCharset = StrToIntDef(frLoadStr(SDefaultCharset), 204);
    // The 23 band names come from consecutive resource ids starting at SBandNames.
    for (int i = 0; i < 23; ++i)
        BandNames[i] = frLoadStr(SBandNames + i);
    for (int i = 0; i < 4; ++i) {
        // Rows 1 to 3 of FormatNames get four entries each from consecutive ids; row 0 is not
        // filled here.
        FormatNames[3][i] = frLoadStr(SFormat11 + i);
        FormatNames[1][i] = frLoadStr(SDateFormat1 + i);
        FormatNames[2][i] = frLoadStr(STimeFormat1 + i);
    }
    // Both lists are switched to sorted before the constants are added to them.
    frVariables.SetSorted(true);
    frConsts.SetSorted(true);
    addConstants(frConsts);
    // Descriptions of the standard functions would go to the installed functions here; their
    // category texts are not in this program, and records without a category are not kept.
    frFunctions.push_back(std::make_unique<TfrStdFunctionLibrary>());
}

TfrGlobals::~TfrGlobals() {
    // The dialog components go first: views that outlive the engine then find them gone.
    DialogForm.reset();
    // Parser hooks are cleared last, after the dialog components are released.
    frParser.ClearHooks();
}

// ---- factory and registries -------------------------------------------------------------

TfrView* frCreateObject(uint8_t Typ, const QString& ClassName) {
    // Built-in types map directly to their view classes, and unknown types return nullptr. Add-ins
    // are looked up by class name and throw when none matches. ErrorStr keeps growing, so the
    // exception text lists every missing class, each followed by '\r', accumulated so far.
    TfrGlobals& g = frGlobals();
    TfrView* v = nullptr;
    switch (Typ) {
    case gtMemo:
        v = new TfrMemoView();
        break;
    case gtPicture:
        v = new TfrPictureView();
        break;
    case gtBand:
        v = new TfrBandView();
        break;
    case gtSubReport:
        v = new TfrSubReportView();
        break;
    case gtLine:
        v = new TfrLineView();
        break;
    case gtAddIn:
        // Only the first entry with the name is used; registerAddIn never stores a name twice.
        for (const TfrAddInObjectInfo& info : g.frAddIns) {
            if (info.ClassName == ClassName) {
                v = info.Create();
                // Whatever the factory set, the view is marked as an add-in.
                v->Typ = gtAddIn;
                break;
            }
        }
        if (!v) {
            g.ErrorFlag = true;
            g.ErrorStr += ClassName + u'\r';
            throw EClassNotFound(g.ErrorStr);
        }
        break;
    default:
        return nullptr;
    }
    // IDs come from one engine-wide counter, so each view created gets the next number.
    v->ID = g.ObjectCounter++;
    // Views created while a report is loading keep the names they are loaded with; other views get
    // a fresh unique name.
    if (g.ActiveReport && !g.ActiveReport->GetComponentState().Contains(csLoading))
        v->CreateUniqueName();
    return v;
}

namespace {

// A class name already registered is ignored, so the first registration and its factory stay in
// effect.
void registerAddIn(const QString& ClassName, const TfrViewFactory& Create, const QString& Hint,
                   bool control) {
    TfrGlobals& g = frGlobals();
    for (const TfrAddInObjectInfo& info : g.frAddIns)
        if (info.ClassName == ClassName) return;
    g.frAddIns.push_back({ClassName, Create, Hint, control});
}

} // namespace

void frRegisterObject(const QString& ClassName, const TfrViewFactory& Create, const QString& Hint) {
    registerAddIn(ClassName, Create, Hint, false);
}

void frRegisterControl(const QString& ClassName, const TfrViewFactory& Create,
                       const QString& Hint) {
    registerAddIn(ClassName, Create, Hint, true);
}

// Removes the first entry with that name; names are unique, so that is the only one.
void frUnRegisterObject(const QString& ClassName) {
    auto& a = frGlobals().frAddIns;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].ClassName == ClassName) {
            a.erase(a.begin() + i);
            return;
        }
}

// The library is built before the duplicate check. On a duplicate, the unique_ptr destroys it and
// the registered one stays. FunctionsVersion changes only when a library is actually added.
void frRegisterFunctionLibrary(const TfrLibraryFactory& Create) {
    TfrGlobals& g = frGlobals();
    std::unique_ptr<TfrFunctionLibrary> lib(Create());
    for (auto& l : g.frFunctions)
        if (l->ClassName() == lib->ClassName()) return;
    g.frFunctions.push_back(std::move(lib));
    ++g.FunctionsVersion;
}

void frUnRegisterFunctionLibrary(const QString& ClassName) {
    TfrGlobals& g = frGlobals();
    for (size_t i = 0; i < g.frFunctions.size(); ++i) {
        if (g.frFunctions[i]->ClassName() == ClassName) {
            // Descriptions are dropped while the library still exists, because RemoveLibrary calls
            // its ClassName.
            g.frInstalledFunctions.RemoveLibrary(g.frFunctions[i].get());
            g.frFunctions.erase(g.frFunctions.begin() + i);
            ++g.FunctionsVersion;
            return;
        }
    }
}

void frAddFunctionDesc(TfrFunctionLibrary* Lib, const QString& FuncName, const QString& Category,
                       const QString& Description) {
    frGlobals().frInstalledFunctions.Add(Lib, FuncName, Category, Description);
}

// Records without a category are not kept. A function name already present keeps its first record,
// whichever library it came from.
void TfrInstalledFunctions::Add(TfrFunctionLibrary* Library, const QString& FunctionName,
                                const QString& Category, const QString& Description) {
    if (Category.isEmpty()) return;
    for (const TfrFunctionDescription& d : Items)
        if (d.FunctionName == FunctionName) return;
    Items.push_back({Library, FunctionName, Category, Description});
}

// Matches by class name rather than pointer, so records of any library with that name are removed.
void TfrInstalledFunctions::RemoveLibrary(TfrFunctionLibrary* Library) {
    const QString cls = Library->ClassName();
    std::erase_if(Items, [&](const TfrFunctionDescription& d) {
        return d.Library && d.Library->ClassName() == cls;
    });
}

// ---- function libraries -----------------------------------------------------------------

int TfrFunctionLibrary::IndexOf(const QString& FName) const {
    // (upper-casing keeps the length: texts of other lengths are never the same)
    for (int i = 0; i < List.Count(); ++i) {
        const QString& n = List.Get(i);
        // The cheap length test runs before the case-insensitive comparison.
        if (n.size() == FName.size() && AnsiSameText(n, FName)) return i;
    }
    return -1;
}

// Returns false without touching val when the name is not in this library; otherwise DoFunction
// receives the name's list index.
bool TfrFunctionLibrary::OnFunction(const QString& FName, const Variant& p1, const Variant& p2,
                                    const Variant& p3, Variant& val) {
    const int i = IndexOf(FName);
    if (i < 0) return false;
    DoFunction(i, p1, p2, p3, val);
    return true;
}

// By default, no function is reported as free of side effects.
bool TfrFunctionLibrary::ChangesNothing(const QString&) const {
    return false;
}

void TfrFunctionLibrary::AddFunctionDesc(const QString& FuncName, const QString& Category,
                                         const QString& Description) {
    frAddFunctionDesc(this, FuncName, Category, Description);
}

namespace {

// The order must match StdNames exactly. The constructor adds names in that order, so a name's
// list index is its enum value.
enum StdFunction {
    fnAvg,
    fnCount,
    fnDayOf,
    fnFormatDateTime,
    fnFormatFloat,
    fnFormatText,
    fnInput,
    fnLength,
    fnLowerCase,
    fnMax,
    fnMaxNum,
    fnMessageBox,
    fnMin,
    fnMinNum,
    fnMonthOf,
    fnNameCase,
    fnPos,
    fnSum,
    fnTrim,
    fnUpperCase,
    fnYearOf,
};

// Upper-case and in enum order; lookups compare without regard to case.
const char* const StdNames[] = {"AVG",         "COUNT",      "DAYOF",   "FORMATDATETIME",
                                "FORMATFLOAT", "FORMATTEXT", "INPUT",   "LENGTH",
                                "LOWERCASE",   "MAX",        "MAXNUM",  "MESSAGEBOX",
                                "MIN",         "MINNUM",     "MONTHOF", "NAMECASE",
                                "POS",         "SUM",        "TRIM",    "UPPERCASE",
                                "YEAROF"};

// Each argument arrives as expression text and is evaluated here. Blank text gives an empty string
// without calling the parser.
Variant calc(const Variant& p) {
    const QString s = VarToStr(p);
    if (Trim(s).isEmpty()) return Variant(QString());
    return frGlobals().frParser.Calc(s);
}

} // namespace

// Adding the names in array order makes List index i equal the StdFunction value i.
TfrStdFunctionLibrary::TfrStdFunctionLibrary() {
    for (const char* n : StdNames)
        List.Add(QString::fromLatin1(n));
}

bool TfrStdFunctionLibrary::ChangesNothing(const QString& FName) const {
    // all but the two that ask the user (their windows run events)
    const int i = IndexOf(FName);
    // Unknown names give false as well.
    return i >= 0 && i != fnInput && i != fnMessageBox;
}

void TfrStdFunctionLibrary::DoFunction(int FNo, const Variant& p1, const Variant& p2,
                                       const Variant& p3, Variant& val) {
    TfrGlobals& g = frGlobals();
    switch (FNo) {
    case fnAvg:
    case fnCount:
    case fnMax:
    case fnMin:
    case fnSum:
        // Aggregates live in the run-time bands of a build.
        if (g.BuildFunction) g.BuildFunction(List[FNo], p1, p2, p3, val);
        break;
    case fnDayOf:
        // The day is taken by formatting the date with "d" and reading the text back: the 5th of a
        // month gives "5", then 5.
        val = Variant(StrToInt(FormatDateTime(u"d"_s, calc(p1).AsDate())));
        break;
    case fnMonthOf:
        val = Variant(StrToInt(FormatDateTime(u"m"_s, calc(p1).AsDate())));
        break;
    case fnYearOf:
        val = Variant(StrToInt(FormatDateTime(u"yyyy"_s, calc(p1).AsDate())));
        break;
    case fnFormatDateTime: {
        // an empty date (a null field, a blank variable) formats as empty text
        const Variant date = calc(p2);
        // The date is evaluated once, and the format argument only when the date is not empty.
        val = VarIsClear(date) || (VarIsStr(date) && Trim(date.AsString()).isEmpty())
                  ? Variant(QString())
                  : Variant(FormatDateTime(VarToStr(calc(p1)), date.AsDate()));
        break;
    }
    case fnFormatFloat:
        val = Variant(FormatFloat(VarToStr(calc(p1)), calc(p2).AsDouble()));
        break;
    case fnFormatText:
        // the platform's edit mask, the text without its literals, blanks as spaces
        val = Variant(
            FormatMaskText(VarToStr(calc(p1)) + QStringLiteral(";0; "), VarToStr(calc(p2))));
        break;
    case fnInput: {
        const QString prompt = VarToStr(calc(p1));
        const QString def = VarToStr(calc(p2));
        // With no InputBox hook, the default text is returned without asking.
        val = Variant(g.InputBox ? g.InputBox(prompt, def) : def);
        break;
    }
    case fnLength:
        // Counts UTF-16 code units of the text.
        val = Variant(int(VarToStr(calc(p1)).size()));
        break;
    case fnLowerCase:
        val = Variant(AnsiLowerCase(VarToStr(calc(p1))));
        break;
    case fnUpperCase:
        val = Variant(AnsiUpperCase(VarToStr(calc(p1))));
        break;
    case fnNameCase: {
        QString s = AnsiLowerCase(VarToStr(calc(p1)));
        // Only the very first character is raised; every other letter stays lower-case, as in
        // "іВАН пЕТРЕНКО" becoming "Іван петренко".
        if (!s.isEmpty()) s[0] = s[0].toUpper();
        val = Variant(s);
        break;
    }
    case fnTrim:
        val = Variant(Trim(VarToStr(calc(p1))));
        break;
    case fnPos:
        // The first argument is searched for inside the second.
        val = Variant(Pos(VarToStr(calc(p1)), VarToStr(calc(p2))));
        break;
    case fnMaxNum:
    case fnMinNum: {
        Variant a = calc(p1), b = calc(p2);
        // For example, MaxNum(3, 7): 3 > 7 is false, the selector is true, they differ, so b = 7
        // is chosen. MinNum(3, 7): false equals false, so a = 3. With equal values, either choice
        // gives the same number.
        val = (a > b) == (FNo == fnMaxNum) ? a : b;
        break;
    }
    case fnMessageBox: {
        const QString text = VarToStr(calc(p1));
        const QString caption = VarToStr(calc(p2));
        const int flags = int(calc(p3).AsInteger());
        // With no MessageBox hook, the result is 0.
        val = Variant(g.MessageBox ? g.MessageBox(text, caption, flags) : 0);
        break;
    }
    default:
        break;
    }
}

// ---- the engine's interpreter -----------------------------------------------------------

void TInterpretator::GetValue(const QString& Name, Variant& Value) {
    TfrGlobals& g = frGlobals();
    // Only forwards to the parser's hook; with no hook, Value is left unchanged.
    if (g.frParser.OnGetValue) g.frParser.OnGetValue(Name, Value);
}

void TInterpretator::DoFunction(const QString& Name, const Variant& p1, const Variant& p2,
                                const Variant& p3, Variant& val) {
    TfrGlobals& g = frGlobals();
    if (g.frParser.OnFunction) g.frParser.OnFunction(Name, p1, p2, p3, val);
}

// Without a slot-aware hook, the plain value hook is used and the slot is left alone.
void TInterpretator::GetSlotValue(const QString& Name, Variant& Value, TfrSlot& Slot) {
    TfrParser& p = frGlobals().frParser;
    if (p.OnGetSlotValue)
        p.OnGetSlotValue(Name, Value, Slot);
    else if (p.OnGetValue)
        p.OnGetValue(Name, Value);
}

void TInterpretator::DoSlotFunction(const QString& Name, const Variant& p1, const Variant& p2,
                                    const Variant& p3, Variant& val, TfrSlot& Slot) {
    TfrParser& p = frGlobals().frParser;
    if (p.OnSlotFunction)
        p.OnSlotFunction(Name, p1, p2, p3, val, Slot);
    else if (p.OnFunction)
        p.OnFunction(Name, p1, p2, p3, val);
}

// Targets are tried in a fixed order: an existing global variable, then a report dictionary
// variable, then the names MODALRESULT and PROGRESS, then CURY, then object.property. If none of
// these matches, a new global variable is created.
void TInterpretator::SetValue(const QString& Name, const Variant& Value) {
    TfrGlobals& g = frGlobals();
    // (a view's property, a variable: what a view prints or how may change)
    ++g.Changes;
    if (g.frVariables.IndexOf(Name) >= 0) {
        g.frVariables.SetVariable(Name, Value);
        return;
    }
    TfrReport* r = g.ActiveReport;
    if (r && r->Dictionary.Variables.IndexOf(Name) >= 0) {
        r->Dictionary.Variables.SetVariable(Name, Value);
        return;
    }
    const QString u = AnsiUpperCase(Name);
    if (u == "MODALRESULT"_L1 || u == "PROGRESS"_L1) {
        // the dialog form and the progress window belong to a build
        Variant dummy;
        // The upper-case name goes through the build hook as a function name, with the value as
        // its first argument. The hook's result is discarded.
        if (g.BuildFunction) g.BuildFunction(u, Value, Variant(), Variant(), dummy);
        return;
    }
    if (u == "CURY"_L1) {
        if (g.ActivePage) g.ActivePage->CurY = int(Value.AsInteger());
        // The band is flagged so it knows the script moved the vertical position.
        if (g.ActiveBand) g.ActiveBand->ScriptSetY = true;
        return;
    }
    if (r && Name.contains(u'.')) {
        // A view's or a page's property, found as the value lookup finds it for reading.
        const int k = Name.indexOf(u'.');
        // The name is split at its first dot, so "Memo1.Font.Size" looks up the object "Memo1"
        // with property "Font.Size". An unknown object or property falls through to a global
        // variable that keeps the dotted name.
        if (TfrObject* o = r->FindObjectOrPage(Name.left(k))) {
            const QString prop = Name.mid(k + 1);
            if (o->PropRec(prop)) {
                o->SetPropValue(AnsiUpperCase(prop), Value);
                return;
            }
        }
    }
    g.frVariables.SetVariable(Name, Value);
}

bool TInterpretator::LoopStopped() {
    // (the events handled below may run anything)
    ++frGlobals().Changes;
    // Every 256th turn of a loop lets pending events run, so the user can stop a long script.
    if (++turns % 256 == 0 && Application) Application->ProcessMessages();
    return frBuildStopped();
}

// Compiled lines are reused while the script text matches the cached copy line for line. Any
// difference in count or in a single line recompiles.
void TfrCompiledScript::Run(TStrings* Script) {
    const int n = Script->Count();
    bool same = made && source.size() == n;
    for (int i = 0; same && i < n; ++i)
        same = source[i] == Script->Get(i);
    TfrGlobals& g = frGlobals();
    if (!same) {
        // The cache is invalidated before compiling, so a failed compile forces a fresh attempt on
        // the next run.
        made = false;
        source.clear();
        TStringList errors;
        g.frInterpretator.PrepareScript(Script, &lines, &errors);
        // Only the first error is reported.
        if (errors.Count() > 0) throw EParserError(errors[0]);
        for (int i = 0; i < n; ++i)
            source.append(Script->Get(i));
        made = true;
    }
    // (what the script does that may change a view counts itself: an assignment, a function
    // that changes something, a loop's turn)
    g.frInterpretator.DoScript(&lines);
}

// Compiles anew on every call with no cache. An empty script does nothing and does not count as a
// change.
void frRunScriptText(TStrings* Script) {
    if (Script->Count() == 0) return;
    TfrGlobals& g = frGlobals();
    TStringList compiled, errors;
    g.frInterpretator.PrepareScript(Script, &compiled, &errors);
    if (errors.Count() > 0) throw EParserError(errors[0]);
    // The whole script counts as one change, made before it runs.
    ++g.Changes;
    g.frInterpretator.DoScript(&compiled);
}

// ---- aggregate search -------------------------------------------------------------------

TAggregateFunctionsSplitter::TAggregateFunctionsSplitter(QStringList* SplitTo)
    : TfrFunctionSplitter(&names, SplitTo,
                          frGlobals().ActiveReport ? &frGlobals().ActiveReport->Dictionary.Variables
                                                   : nullptr),
      names({u"AVG"_s, u"COUNT"_s, u"MAX"_s, u"MIN"_s, u"SUM"_s}) {}

// Each bracketed expression on each line is handed to Split with its brackets restored.
void TAggregateFunctionsSplitter::SplitMemo(TStrings* Memo) {
    for (int i = 0; i < Memo->Count(); ++i) {
        const QString line = Memo->Get(i);
        int k = 0;
        for (;;) {
            const int start = line.indexOf(u'[', k);
            if (start < 0) break;
            int end;
            const QString part = GetBracketedName(line, start + 1, end);
            Split(u'[' + part + u']');
            // The scan always moves at least one past the '[' found, even when the bracket's end
            // is not past it, so the loop cannot stall.
            k = std::max(end, start + 1);
        }
    }
}

void TAggregateFunctionsSplitter::SplitScript(TStrings* Script) {
    if (Script->Count() == 0) return;
    // A separate interpreter does the splitting, leaving the engine's own interpreter untouched.
    TfrInterpretator interp;
    interp.SplitExpressions(Script, FMatchFuncs, FSplitTo, FVariables);
}
