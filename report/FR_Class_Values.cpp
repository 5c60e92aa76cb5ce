// The report's value lookup, function dispatch, text expansion and display formats.
#include "FR_Class.h"

#include "DB.h"
#include "Dates.h"
#include "ScopeGuard.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <typeinfo>

using namespace Qt::Literals::StringLiterals;

void TfrReport::connectParser() {
    TfrGlobals& g = frGlobals();
    g.ConnectedReport = this;
    g.frParser.OnGetValue = [this](const QString& name, Variant& v) {
        GetVariableValue(name, v, &parserHints[name]);
    };
    g.frParser.OnFunction = [this](const QString& name, const Variant& p1, const Variant& p2,
                                   const Variant& p3,
                                   Variant& v) { DoUserFunction(name, p1, p2, p3, v); };
    // A compiled expression keeps the hint of each of its names and calls in its own slot.
    g.frParser.OnGetSlotValue = [this](const QString& name, Variant& v, TfrSlot& slot) {
        GetVariableValue(name, v, &slot.Get<TfrResolveHint>());
    };
    g.frParser.OnSlotFunction = [this](const QString& name, const Variant& p1, const Variant& p2,
                                       const Variant& p3, Variant& v, TfrSlot& slot) {
        DoUserFunction(name, p1, p2, p3, v, &slot.Get<TfrCallHint>());
    };
}

TfrObject* TfrReport::FindObjectOrPage(const QString& Name) {
    if (TfrView* v = FindObject(Name)) return v;
    // "PAGE" in any case and the page's number (digits: the same in any case)
    if (Name.size() > 4 && Name.startsWith("PAGE"_L1, Qt::CaseInsensitive)) {
        bool ok;
        int n = QStringView(Name).mid(4).toInt(&ok);
        if (ok) return Pages[n - 1];
    }
    return nullptr;
}

namespace {

QString decimalText(const Variant& v) {
    if (VarIsNumeric(v) || VarType(v) == varDate) {
        double d = v.AsDouble();
        if (d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(qint64(d));
    }
    return VarToStr(v);
}

bool isBuildName(const QString& u) {
    static const QStringList names = {u"LINE#"_s,     u"LINETHROUGH#"_s, u"COLUMN#"_s,
                                      u"CURRENT#"_s,  u"CALCWIDTH"_s,    u"CURY"_s,
                                      u"FREESPACE"_s, u"PAGEHEIGHT"_s,   u"PAGEWIDTH"_s};
    // Each of them starts with one of these letters.
    const QChar c = u.isEmpty() ? QChar() : u[0];
    if (c != u'L' && c != u'C' && c != u'F' && c != u'P') return false;
    return names.contains(u);
}

// Which of the report's own names a name is, in the order the lookup tries them.
enum class TNameKind : uint8_t {
    Value,
    PageNo,
    Date,
    Time,
    TotalPages,
    BuildValue,  // a value of the build looked at before the report variables
    FinalPass,   // after the report variables
    BuildSystem, // CURY, FREESPACE, PAGEHEIGHT, PAGEWIDTH: after the report variables
    Other,
};

TNameKind nameKind(const QString& u) {
    if (u == "VALUE"_L1) return TNameKind::Value;
    if (u == "PAGE#"_L1) return TNameKind::PageNo;
    if (u == "DATE"_L1) return TNameKind::Date;
    if (u == "TIME"_L1) return TNameKind::Time;
    if (u == "TOTALPAGES"_L1) return TNameKind::TotalPages;
    if (isBuildName(u))
        return u != "CURY"_L1 && u != "FREESPACE"_L1 && u != "PAGEHEIGHT"_L1 && u != "PAGEWIDTH"_L1
                   ? TNameKind::BuildValue
                   : TNameKind::BuildSystem;
    if (u == "FINALPASS"_L1) return TNameKind::FinalPass;
    return TNameKind::Other;
}

// The value of a name in a list unless the list's names are those it was found absent from
// (Absent, the list's names version then; set when it is absent now).
bool findIn(const TfrVariables& List, const QString& Name, uint64_t& Absent, Variant& v) {
    if (Absent == List.NamesVersion()) return false;
    if (List.IndexOf(Name) >= 0) {
        v = List.GetVariable(Name);
        return true;
    }
    Absent = List.NamesVersion();
    return false;
}

} // namespace

// What a name is, worked out once for a name looked up again and again through a hint.
struct TfrNameInfo {
    explicit TfrNameInfo(const QString& s)
        : Source(s), Trimmed(Trim(s)), Upper(AnsiUpperCase(Trimmed)), Kind(nameKind(Upper)),
          Dotted(s.contains(u'.')) {
        if (Dotted) {
            const qsizetype k = s.indexOf(u'.');
            ObjectName = Trim(s.left(k));
            Property = s.mid(k + 1);
            MayBeProperty = frIsPropertyName(Property) || frIsPropertyName(s);
        }
    }
    QString Source, Trimmed, Upper;
    TNameKind Kind;
    bool Dotted;
    // A dotted name as an object's property: the object's name and the property's, and
    // whether either that or the whole name may name a property at all.
    QString ObjectName, Property;
    bool MayBeProperty = false;
    // The names versions of the report variables and of the constants in which the name was
    // not found, 0 when not known.
    uint64_t VariablesAbsent = 0, ConstsAbsent = 0;
    // The name as an expression: its postfix text, made on the first evaluation.
    bool PostfixMade = false;
    QString Postfix;
    TfrPostfixHint PostfixHint;
};

Variant frCalcPostfix(const QString& Postfix, TfrPostfixHint& Hint) {
    TfrGlobals& g = frGlobals();
    if (!Hint.Made || !frSameText(Hint.Postfix, Postfix)) {
        Hint = TfrPostfixHint();
        Hint.Postfix = Postfix;
        Hint.Made = true;
        Hint.Program = g.frParser.Compile(Postfix);
        // "[name] ": the parser pushes the value of that name and returns it.
        int end = 0;
        const QString name = GetBracketedName(Postfix, 1, end);
        Hint.Bracketed =
            Postfix.startsWith(u'[') && end == Postfix.size() - 1 && Postfix.back() == u' ';
        if (Hint.Bracketed) Hint.Name = name;
    }
    // The parser asks the connected report for the name, through the hook it put there.
    if (Hint.Bracketed && g.ConnectedReport && g.frParser.OnGetValue) {
        Variant v;
        g.ConnectedReport->GetVariableValue(Hint.Name, v, &Hint.Hint);
        return v;
    }
    // (held here: the evaluation may come back and make the hint anew)
    const std::shared_ptr<const TfrProgram> program = Hint.Program;
    return g.frParser.Run(*program);
}

void TfrReport::GetVariableValue(const QString& s, Variant& v) {
    GetVariableValue(s, v, nullptr);
}

namespace {

// The object whose property a dotted name is, as the value lookup reads it: the object (or
// page) it names when that has the property; when no object has that name, the view being
// printed when the whole name is one of its properties (Whole then set); null when neither.
TfrObject* propertyOwner(TfrReport& Report, const TfrNameInfo& n, bool* Whole = nullptr) {
    if (!n.MayBeProperty) return nullptr;
    if (TfrObject* o = Report.FindObjectOrPage(n.ObjectName))
        return o->PropRec(n.Property) ? o : nullptr;
    TfrView* view = frGlobals().ActiveView;
    if (view && view->PropRec(n.Source)) {
        if (Whole) *Whole = true;
        return view;
    }
    return nullptr;
}

// The field a name's lookup through Hint reads, when the name is none of the dictionary's, the
// report's own names, variables, object properties or constants, and as an expression is one
// bracketed name resolved to a field ("[FIELD]" as a group's condition or a total's
// expression): the lookup got that far last time, and nothing it passed by has changed. Null
// when the name is to be looked up in full.
TField* aliasedField(TfrReport& Report, const QString& s, const TfrResolveHint& Hint,
                     TDataSet* Band) {
    const TfrNameInfo* n = Hint.Name.get();
    if (!n || n->Kind != TNameKind::Other || !n->PostfixMade ||
        (n->Dotted && propertyOwner(Report, *n)))
        return nullptr;
    const TfrPostfixHint& p = n->PostfixHint;
    TfrGlobals& g = frGlobals();
    if (!p.Made || !p.Bracketed || !g.EvaluatingNames.isEmpty() || g.ConnectedReport != &Report ||
        !g.frParser.OnGetValue || n->VariablesAbsent != g.frVariables.NamesVersion() ||
        n->ConstsAbsent != g.frConsts.NamesVersion() || !frSameText(n->Source, s) ||
        !frSameText(p.Postfix, n->Postfix) || !Report.Dictionary.KnownAbsent(Hint, Band))
        return nullptr;
    // (what the field's value is read by runs nothing)
    TField* f = Report.Dictionary.ResolvedField(p.Hint, Band);
    return f && !f->OnGetText ? f : nullptr;
}

// The value of one of the report's own names whose lookup runs nothing (the value being
// printed, the page number, the date and time, the line, column and record numbers); false for
// any other name, and for CALCWIDTH, which measures the view.
bool ownValue(const TfrNameInfo& n, Variant& v) {
    TfrGlobals& g = frGlobals();
    switch (n.Kind) {
    case TNameKind::Value:
        v = g.CurValue;
        return true;
    case TNameKind::PageNo:
        v = Variant(g.PageNo + 1);
        return true;
    case TNameKind::Date:
        v = Variant::FromDate(g.CurDate);
        return true;
    case TNameKind::Time:
        v = Variant::FromDate(g.CurTime);
        return true;
    case TNameKind::TotalPages:
        v = Variant(g.TotalPages);
        return true;
    case TNameKind::BuildValue:
        if (g.BuildValue && g.BuildValue(n.Upper, v)) return true;
        if (n.Upper == "CALCWIDTH"_L1) return false;
        v = Variant(0);
        return true;
    default:
        return false;
    }
}

// The value of one of the report's own names whose lookup runs nothing, when the lookup
// through Hint is known to get to it as it did last time; false when the name is to be looked
// up in full.
bool ownNameValue(const TfrReport& Report, const QString& s, const TfrResolveHint& Hint,
                  TDataSet* Band, Variant& v) {
    const TfrNameInfo* n = Hint.Name.get();
    return n && !Report.OnGetValue && frSameText(n->Source, s) &&
           Report.Dictionary.KnownAbsent(Hint, Band) && ownValue(*n, v);
}

} // namespace

void TfrReport::GetVariableValue(const QString& s, Variant& v, TfrResolveHint* Hint) {
    TfrGlobals& g = frGlobals();
    MakeCurrent();
    v = Variant();
    if (OnGetValue) {
        Variant t;
        OnGetValue(s, t);
        if (!t.IsEmpty()) {
            v = t;
            return;
        }
    }
    if (Hint) {
        // (the band's dataset the same for the three)
        TDataSet* band = frCurrentBandDataSet();
        // A name that resolved to a field last time is read from the field while that holds.
        if (TField* f = Dictionary.ResolvedField(*Hint, band)) {
            frGetFieldValue(f, v);
            return;
        }
        if (!OnGetValue) {
            if (TField* f = aliasedField(*this, s, *Hint, band)) {
                frGetFieldValue(f, v);
                return;
            }
        }
        if (Dictionary.GetResolvedValue(s, v, *Hint, band)) return;
        if (Dictionary.IsVariable(s, Hint, band)) {
            v = Dictionary.GetValue(s);
            return;
        }
    } else {
        if (Dictionary.GetResolvedValue(s, v)) return;
        if (Dictionary.IsVariable(s, Hint)) {
            v = Dictionary.GetValue(s);
            return;
        }
    }
    // A hint keeps what the name is (it stays with the hint's name: an evaluation that looks
    // the same name up again finds it as it is); without one it is worked out for this lookup.
    std::optional<TfrNameInfo> once;
    TfrNameInfo* info = nullptr;
    if (Hint) {
        if (!Hint->Name || !frSameText(Hint->Name->Source, s))
            Hint->Name = std::make_shared<TfrNameInfo>(s);
        info = Hint->Name.get();
    } else {
        info = &once.emplace(s);
    }
    TfrNameInfo& n = *info;
    const QString& u = n.Upper;
    if (ownValue(n, v)) return;
    if (n.Kind == TNameKind::BuildValue) {
        // CALCWIDTH, which the build did not answer: the view's measured width
        if (g.ActiveView) {
            auto* memo = dynamic_cast<TfrMemoView*>(g.ActiveView);
            v = Variant(memo ? memo->CalcWidth() : g.ActiveView->Width);
        } else {
            v = Variant(0);
        }
        return;
    }
    if (findIn(g.frVariables, s, n.VariablesAbsent, v)) return;
    if (n.Kind == TNameKind::FinalPass) {
        v = Variant(FinalPass);
        return;
    }
    if (n.Kind == TNameKind::BuildSystem) {
        if (!(g.BuildValue && g.BuildValue(u, v))) v = Variant(0);
        return;
    }
    if (n.Dotted) {
        bool whole = false;
        if (TfrObject* o = propertyOwner(*this, n, &whole)) {
            v = o->GetPropValue(whole ? u : AnsiUpperCase(n.Property));
            return;
        }
    }
    if (findIn(g.frConsts, s, n.ConstsAbsent, v)) return;
    // Anything else is an expression. A name met again while it is being evaluated this way
    // is undefined (it would otherwise recurse without end).
    for (const QString& e : g.EvaluatingNames) {
        if (AnsiUpperCase(e) == u) {
            if (g.PreparingAggregates) {
                v = Variant(QString());
                return;
            }
            throw EParserError(frLoadStr(SVarNotDefined) + u" \""_s + e + u'"');
        }
    }
    g.EvaluatingNames.append(n.Trimmed);
    TScopeGuard pop([&g] { g.EvaluatingNames.removeLast(); });
    if (!Hint) {
        v = g.frParser.Calc(s);
    } else {
        if (!n.PostfixMade) {
            n.Postfix = g.frParser.ToPostfix(s);
            n.PostfixMade = true;
        }
        v = frCalcPostfix(n.Postfix, n.PostfixHint);
    }
    pop.End();
}

void TfrReport::DoUserFunction(const QString& Name, const Variant& p1, const Variant& p2,
                               const Variant& p3, Variant& Val) {
    DoUserFunction(Name, p1, p2, p3, Val, nullptr);
}

void TfrReport::DoUserFunction(const QString& Name, const Variant& p1, const Variant& p2,
                               const Variant& p3, Variant& Val, TfrCallHint* Hint) {
    TfrGlobals& g = frGlobals();
    // A function may change a view or a dataset: the views' checks are made again after it,
    // unless its library says it changes nothing.
    bool changesNothing = false;
    TScopeGuard counted([&g, &changesNothing] {
        if (!changesNothing) ++g.Changes;
    });
    MakeCurrent();
    Val = Variant(u"0"_s);
    // the first library that lists the name
    if (!Hint || Hint->Version != g.FunctionsVersion) {
        TfrCallHint found;
        found.Version = g.FunctionsVersion;
        for (auto& lib : g.frFunctions) {
            const int i = lib->IndexOf(Name);
            if (i >= 0) {
                found.Library = lib.get();
                found.Index = i;
                found.ChangesNothing = lib->ChangesNothing(Name);
                break;
            }
        }
        if (!Hint)
            Hint = &found;
        else
            *Hint = found;
    }
    if (TfrFunctionLibrary* lib = Hint->Library) {
        const bool nothing = Hint->ChangesNothing;
        lib->DoFunction(Hint->Index, p1, p2, p3, Val);
        changesNothing = nothing;
        return;
    }
    const QString u = AnsiUpperCase(Name);
    if (g.BuildFunction && g.BuildFunction(u, p1, p2, p3, Val)) {
        // a procedure of the build (NEWPAGE, NEWCOLUMN, SHOWBAND)
    } else if (u == "STOPREPORT"_L1) {
        Terminated = true;
    } else if (u == "INC"_L1 || u == "DEC"_L1) {
        const QString var = Trim(VarToStr(p1));
        Variant cur;
        g.frInterpretator.GetValue(var, cur);
        if (VarIsClear(cur)) cur = Variant(0);
        g.frInterpretator.SetValue(var, cur + Variant(u == "INC"_L1 ? 1 : -1));
    } else if (u == "SETARRAY"_L1 || u == "GETARRAY"_L1) {
        const QString array = Trim(VarToStr(p1));
        const bool set = u == "SETARRAY"_L1;
        if (array.contains(u'.')) {
            const int k = array.indexOf(u'.');
            if (TfrObject* o = FindObjectOrPage(array.left(k)))
                Val = o->DoMethod(set ? u"SETINDEXPROPERTY"_s : u"GETINDEXPROPERTY"_s,
                                  Variant(array.mid(k + 1)), p2, p3);
        } else {
            const QString name =
                u"Arr_"_s + array + u'_' + decimalText(g.frParser.Calc(VarToStr(p2)));
            if (set)
                g.frVariables.SetVariable(name, g.frParser.Calc(VarToStr(p3)));
            else
                Val = g.frVariables.GetVariable(name);
        }
    } else if (Name.contains(u'.')) {
        const int k = Name.indexOf(u'.');
        if (TfrObject* o = FindObjectOrPage(Name.left(k)))
            Val = o->DoMethod(Name.mid(k + 1), p1, p2, p3);
    }
    if (OnUserFunction) OnUserFunction(Name, p1, p2, p3, Val);
}

TfrTextExpression frParseTextExpression(const QString& Expr) {
    TfrTextExpression r;
    QString e = Expr;
    const int k = e.indexOf(u" #"_s);
    if (k >= 0) {
        QString formatText = e.mid(k + 2);
        e = e.left(k);
        const QChar c0 = formatText.isEmpty() ? QChar(0) : formatText[0];
        if (c0.isDigit() || c0 == u'N' || c0 == u'n') {
            if (c0.isDigit()) formatText.prepend(u'N');
            const bool digitSecond = formatText.size() > 1 && formatText[1].isDigit();
            r.Category = 1;
            r.Kind = digitSecond ? 1 : 0;
            for (int i = formatText.size() - 1; i >= 1; --i) {
                QChar c = formatText[i];
                if (c == u',' || c == u'-' || c == u'.') {
                    r.Separator = c.unicode() & 0xFF;
                    formatText[i] = u'.';
                    if (digitSecond) {
                        QString digits;
                        for (int j = i + 1; j < formatText.size() && formatText[j].isDigit(); ++j)
                            digits += formatText[j];
                        r.Decimals = std::min(digits.toInt(), 255);
                    }
                    break;
                }
            }
            if (!digitSecond) {
                r.OwnText = true;
                r.FormatText = formatText.mid(1);
                r.Kind = 4;
            }
        } else if (c0 == u'D' || c0 == u'T' || c0 == u'd' || c0 == u't' || c0 == u'B' ||
                   c0 == u'b') {
            r.Category = c0 == u'B' || c0 == u'b' ? 4 : 2;
            r.OwnText = true;
            r.FormatText = formatText.mid(1);
        }
    }
    r.Name = Trim(e);
    return r;
}

namespace {

// A number and a date as display formats of categories 1 and 2 show them.
// (written into Out, in its own memory when it has that)
void formatNumberInto(QString& Out, double d, int Format, const QString& FormatStr) {
    const int variant = (Format >> 16) & 0xFF;
    const int decimals = (Format >> 8) & 0xFF;
    const QChar sep = QChar(char16_t(Format & 0xFF));
    switch (variant) {
    case 0:
        Out = FormatFloat(u"##0."_s + QString(decimals, u'#'), d);
        break;
    case 1:
        FloatToStrFTo(Out, d, ffFixed, 15, decimals);
        break;
    case 2:
        Out = FormatFloat(u"#,##0."_s + QString(decimals, u'#'), d);
        break;
    case 3:
        FloatToStrFTo(Out, d, ffNumber, 15, decimals);
        break;
    default:
        Out = FormatFloat(FormatStr, d);
        break;
    }
    // The platform formats with the process-wide separator; the view's own separator replaces
    // it here, so the shared settings are never changed.
    const QChar global = FormatSettings.DecimalSeparator;
    if (sep != QChar(0) && sep != global && global != FormatSettings.ThousandSeparator)
        Out.replace(global, sep);
}

QString formatNumber(double d, int Format, const QString& FormatStr) {
    QString s;
    formatNumberInto(s, d, Format, FormatStr);
    return s;
}

// (written into Out, in its own memory when it has that)
void formatDateInto(QString& Out, TDateTime d, int Format, const QString& FormatStr) {
    const int variant = (Format >> 16) & 0xFF;
    static const QString none;
    const QString& pattern = variant == 3   ? FormatSettings.LongDateFormat
                             : variant == 4 ? FormatStr
                             : variant < 3  ? frGlobals().FormatNames[1][variant]
                                            : none;
    FormatDateTimeTo(Out, pattern, d);
}

QString formatDate(TDateTime d, int Format, const QString& FormatStr) {
    QString s;
    formatDateInto(s, d, Format, FormatStr);
    return s;
}

// The display format an expression shows its value with in a view (its own, written after
// " #", else the view's), and the picture text that goes with it.
int shownFormat(const TfrTextExpression& Expr, const TfrView* View) {
    const int format = View ? View->Format : 0;
    if (Expr.Category == 1)
        return (1 << 24) | (Expr.Kind << 16) | (Expr.Decimals << 8) |
               (Expr.Separator >= 0 ? Expr.Separator : format & 0xFF);
    if (Expr.Category != 0) return (Expr.Category << 24) | (4 << 16) | (format & 0xFFFF);
    return format;
}

const QString& shownFormatText(const TfrTextExpression& Expr, const TfrView* View) {
    static const QString none;
    return Expr.OwnText ? Expr.FormatText : View ? View->FormatStr : none;
}

} // namespace

QString TfrReport::ExpandExpression(const QString& Expr) {
    return ExpandExpression(frParseTextExpression(Expr));
}

namespace {

// The display format of an expression: the view's format as it is now, with what the expression
// writes in place of its parts.
struct TExpressionFormat {
    int Format = 0;
    QString FormatStr;
    TfrView* View = nullptr;
    explicit TExpressionFormat(const TfrTextExpression& Expr)
        : TExpressionFormat(Expr, frGlobals().ActiveView) {}
    // (for the view about to be made current)
    TExpressionFormat(const TfrTextExpression& Expr, TfrView* Current)
        : Format(shownFormat(Expr, Current)), FormatStr(shownFormatText(Expr, Current)),
          View(Current) {}
    // The value as the view shows it.
    QString Text(Variant& v) const {
        if (View && (View->Flags & flHideZeros) && !VarIsStr(v) && !VarIsClear(v)) {
            try {
                if (v == Variant(0)) v = Variant(QString());
            } catch (const Exception&) {
            }
        }
        if (frGlobals().PreparingAggregates) return QString();
        return frFormatValue(v, Format, FormatStr);
    }
};

} // namespace

QString TfrReport::ExpandExpression(const TfrTextExpression& Expr) {
    const TExpressionFormat format(Expr);
    Variant v;
    GetVariableValue(Expr.Name, v, &Expr.Hint);
    return format.Text(v);
}

TField* TfrReport::BoundField(const TfrTextExpression& Expr) const {
    if (OnGetValue) return nullptr;
    TField* f = Dictionary.ResolvedField(Expr.Hint);
    return f && !f->OnGetText && f->GetDataType() != ftLargeint ? f : nullptr;
}

TField* TfrReport::HintedField(const QString& s, const TfrResolveHint& Hint) {
    if (OnGetValue) return nullptr;
    TDataSet* band = frCurrentBandDataSet();
    if (TField* f = Dictionary.ResolvedField(Hint, band)) return f;
    return aliasedField(*this, s, Hint, band);
}

QString TfrReport::ExpandField(const TfrTextExpression& Expr, TField* Field) {
    // As ExpandExpression, the value read from the field; nothing else runs until the text is
    // made, so that the view's format is read as it is.
    TfrGlobals& g = frGlobals();
    TfrView* view = g.ActiveView;
    const int format = shownFormat(Expr, view);
    const QString& formatStr = shownFormatText(Expr, view);
    // A text field shown as text: its text, or none when it is blanks alone.
    if ((format >> 24 & 0x0F) == 0 && frIsExactly<TStringField>(*Field)) {
        QString text;
        static_cast<TStringField*>(Field)->GetValue(text);
        const char16_t* c = reinterpret_cast<const char16_t*>(text.constData());
        const char16_t* end = c + text.size();
        while (c != end && *c <= u' ')
            ++c;
        if (c == end || g.PreparingAggregates) return QString();
        return text;
    }
    // A number or a date shown as one (zeros not hidden): formatted from the field's value.
    const int category = format >> 24 & 0x0F;
    const int variant = format >> 16 & 0xFF;
    if (!(view && (view->Flags & flHideZeros)) && (category == 1 || category == 2)) {
        double d;
        if (category == 1 && variant <= 4 && frIsExactly<TFloatField>(*Field) &&
            static_cast<TFloatField*>(Field)->GetValue(d)) {
            if (g.PreparingAggregates) return QString();
            try {
                return formatNumber(d, format, formatStr);
            } catch (const Exception&) {
            }
        } else if (category == 2 &&
                   (frIsExactly<TDateTimeField>(*Field) || frIsExactly<TDateField>(*Field))) {
            if (!static_cast<TDateTimeField*>(Field)->GetValue(d) || g.PreparingAggregates)
                return QString();
            try {
                return formatDate(d, format, formatStr);
            } catch (const Exception&) {
            }
        }
    }
    Variant v = Field->GetValue();
    if (v.IsNull()) frGetFieldValue(Field, v);
    if (view && (view->Flags & flHideZeros) && !VarIsStr(v) && !VarIsClear(v)) {
        try {
            if (v == Variant(0)) v = Variant(QString());
        } catch (const Exception&) {
        }
    }
    if (g.PreparingAggregates) return QString();
    return frFormatValue(v, format, formatStr);
}

namespace {

// The next bracketed expression of a text from position From: its text, and the positions of
// its '[' and past its ']'. False when there is none; an unclosed bracket stays as written,
// with the rest of the text.
bool nextExpression(const QString& s, int From, int& Start, int& End, QString& Expr) {
    Start = s.indexOf(u'[', From);
    if (Start < 0) return false;
    Expr = GetBracketedName(s, Start + 1, End);
    return End <= s.size() && s[End - 1] == u']';
}

} // namespace

void TfrReport::ExpandTag(QString& s) {
    int i = 0, start, end;
    QString expr;
    while (nextExpression(s, i, start, end, expr)) {
        const QString value = ExpandExpression(expr);
        s.replace(start, end - start, value);
        i = start + value.size();
    }
}

QString frFormatValue(const Variant& v, int Format, const QString& FormatStr) {
    if (VarIsClear(v)) return QString();
    const int category = (Format >> 24) & 0x0F;
    if (VarIsStr(v)) {
        // A text of blanks and control characters alone gives ''; a text shown as text is
        // itself.
        QString s = v.AsString();
        if (std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c <= u' '; })) return QString();
        if (category == 0) return s;
    }
    const int variant = (Format >> 16) & 0xFF;
    TfrGlobals& g = frGlobals();
    try {
        switch (category) {
        case 1:
            if (variant > 4) return VarToStr(v);
            return formatNumber(v.AsDouble(), Format, FormatStr);
        case 2:
            return formatDate(v.AsDate(), Format, FormatStr);
        case 3: {
            QString pattern = variant == 4  ? FormatStr
                              : variant < 4 ? g.FormatNames[2][variant]
                                            : QString();
            return FormatDateTime(pattern, v.AsDate());
        }
        case 4: {
            QString f = variant == 4  ? FormatStr
                        : variant < 4 ? g.FormatNames[3][variant]
                                      : QString();
            const int k = f.indexOf(u';');
            const QString falseText = k < 0 ? f : f.left(k);
            const QString trueText = k < 0 ? QString() : f.mid(k + 1);
            return v.AsDouble() != 0 ? trueText : falseText;
        }
        default:
            return VarToStr(v);
        }
    } catch (const Exception&) {
        // a value that does not fit its format is shown as it is
        return VarToStr(v);
    }
}

namespace {

bool hasBreak(const QString& s) {
    // (every character looked at, without a branch each: a loop the compiler makes wide)
    const char16_t* c = reinterpret_cast<const char16_t*>(s.constData());
    const qsizetype n = s.size();
    unsigned found = 0;
    for (qsizetype i = 0; i < n; ++i)
        found |= unsigned(c[i] == u'\r') | unsigned(c[i] == u'\n');
    return found != 0;
}

// Writes a text into a line of a list nobody listens to, into the memory the line has when it is
// the line's own (a field's text it came from then stays the field's own, to be read into the
// same memory next time).
void writeInto(QString& Line, const QString& Text) {
    const qsizetype size = Text.size();
    if (Line.isDetached() && !Line.isNull()) {
        Line.resize(size);
        std::memcpy(Line.data(), Text.constData(), size_t(size) * sizeof(QChar));
    } else {
        Line = QString(Text.constData(), size);
    }
}

// Writes a text into a line as writeInto does, looking for line breaks on the way: false when
// it holds one (the line is then to be made again). Marked, when given, tells whether it holds
// a paragraph mark (QChar(1)), which the measuring of a text looks for.
bool writeUnbroken(QString& Line, QStringView Text, bool* Marked = nullptr) {
    const qsizetype size = Text.size();
    if (!Line.isDetached() || Line.isNull()) {
        Line = Text.toString();
        if (Marked) *Marked = Line.contains(QChar(1));
        return !hasBreak(Line);
    }
    // (the line's own memory: its length set in place when it has the room, as resize would)
    QArrayDataPointer<char16_t>& line = Line.data_ptr();
    if (line.size + line.freeSpaceAtEnd() >= size) {
        line.size = size;
        line.data()[size] = 0;
    } else {
        Line.resize(size);
    }
    const char16_t* c = Text.utf16();
    char16_t* d = Line.data_ptr().data();
    // Eight characters at a time in a wide register (a lane that is a CR or an LF compares to
    // all ones), then four in a word (such a character leaves a lane of zero after the
    // exclusive or with it, and a lane of zero keeps its top bit after the subtraction of
    // one), then one by one.
    using Lanes = uint16_t __attribute__((vector_size(16)));
    using Masks = int16_t __attribute__((vector_size(16)));
    constexpr Lanes crs8 = {u'\r', u'\r', u'\r', u'\r', u'\r', u'\r', u'\r', u'\r'};
    constexpr Lanes lfs8 = {u'\n', u'\n', u'\n', u'\n', u'\n', u'\n', u'\n', u'\n'};
    constexpr Lanes marks8 = {1, 1, 1, 1, 1, 1, 1, 1};
    Masks wide = {}, marked = {};
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        Lanes x;
        std::memcpy(&x, c + i, sizeof x);
        std::memcpy(d + i, &x, sizeof x);
        wide |= (x == crs8) | (x == lfs8);
        marked |= x == marks8;
    }
    uint64_t halves[2], markHalves[2];
    std::memcpy(halves, &wide, sizeof halves);
    std::memcpy(markHalves, &marked, sizeof markHalves);
    uint64_t found = halves[0] | halves[1];
    uint64_t mark = markHalves[0] | markHalves[1];
    if (i + 4 <= size) {
        constexpr uint64_t ones = 0x0001000100010001, tops = 0x8000800080008000;
        constexpr uint64_t crs = 0x000D000D000D000D, lfs = 0x000A000A000A000A;
        uint64_t x;
        std::memcpy(&x, c + i, sizeof x);
        std::memcpy(d + i, &x, sizeof x);
        const uint64_t a = x ^ crs, b = x ^ lfs, m = x ^ ones;
        found |= (((a - ones) & ~a) | ((b - ones) & ~b)) & tops;
        mark |= ((m - ones) & ~m) & tops;
        i += 4;
    }
    for (; i < size; ++i) {
        const char16_t ch = c[i];
        d[i] = ch;
        found |= uint64_t(ch == u'\r') | uint64_t(ch == u'\n');
        mark |= uint64_t(ch == 1);
    }
    if (Marked) *Marked = mark != 0;
    return found == 0;
}

// An expanded line is added to Memo1 as a line for each of its parts: none when it expanded to
// nothing, several when it holds line breaks.
void addExpanded(TStringList& Memo1, const QString& Line, bool Breaks) {
    if (Breaks)
        Memo1.SetTextStr(Memo1.GetTextStr() + Line);
    else if (!Line.isEmpty())
        Memo1.Add(Line);
}

} // namespace

const TfrMemoView::CompiledText* TfrMemoView::currentCompiled() const {
    const CompiledText* c = compiled.get();
    const int count = Memo.TStringList::GetCount();
    if (!c || c->Lines.size() != size_t(count)) return nullptr;
    for (int i = 0; i < count; ++i)
        if (!frSameText(Memo.At(i), c->Lines[size_t(i)]->Source)) return nullptr;
    return c;
}

std::shared_ptr<const TfrMemoView::CompiledText> TfrMemoView::compiledText() {
    if (currentCompiled()) return compiled;
    const int count = Memo.Count();
    // Lines that stayed the same keep their compiled form, with what their expressions found.
    auto c = std::make_shared<CompiledText>();
    c->Lines.reserve(size_t(count));
    for (int k = 0; k < count; ++k) {
        const QString line = Memo.Get(k);
        if (compiled && size_t(k) < compiled->Lines.size() &&
            frSameText(compiled->Lines[size_t(k)]->Source, line)) {
            c->Lines.push_back(compiled->Lines[size_t(k)]);
            continue;
        }
        // Split as the text is expanded: an expression's value is not looked into again, and
        // an unclosed bracket leaves the rest of the line as it is written.
        auto l = std::make_shared<CompiledLine>();
        l->Source = line;
        int i = 0, start, end;
        QString expr;
        while (nextExpression(line, i, start, end, expr)) {
            l->Literals.push_back(line.mid(i, start - i));
            l->Expressions.push_back(frParseTextExpression(expr));
            i = end;
        }
        l->Literals.push_back(line.mid(i));
        l->SourceBreaks = hasBreak(line);
        l->LiteralBreaks = std::any_of(l->Literals.cbegin(), l->Literals.cend(), hasBreak);
        c->Lines.push_back(std::move(l));
    }
    compiled = std::move(c);
    onlyExpression = nullptr;
    if (count == 1) {
        const CompiledLine& l = *compiled->Lines[0];
        if (l.Expressions.size() == 1 && l.Literals[0].isEmpty() && l.Literals[1].isEmpty()) {
            onlyExpression = &l.Expressions[0];
            onlyLine = l.Source.constData();
            onlyLineSize = l.Source.size();
        }
    }
    return compiled;
}

void TfrMemoView::expandCompiled(TfrReport* Report) {
    const CompiledText* c = currentCompiled();
    if (!c) c = compiledText().get();
    // A text of one line whose expressions read fields alone (while they are read nothing runs
    // that could look at Memo1 or change the memo): the line is made first and put in place of
    // Memo1's.
    if (c->Lines.size() == 1 && !(Flags & flTextOnly)) {
        const CompiledLine& l = *c->Lines[0];
        const size_t n = l.Expressions.size();
        TField* fields[4];
        size_t bound = 0;
        while (bound < n && bound < 4 && (fields[bound] = Report->BoundField(l.Expressions[bound])))
            ++bound;
        if (bound == n) {
            QString line;
            bool breaks = l.LiteralBreaks;
            if (n == 0) {
                line = l.Source;
                breaks = l.SourceBreaks;
            } else {
                Report->MakeCurrent();
                if (n == 1 && l.Literals[0].isEmpty() && l.Literals[1].isEmpty()) {
                    line = Report->ExpandField(l.Expressions[0], fields[0]);
                    breaks = breaks || hasBreak(line);
                } else {
                    line = l.Literals[0];
                    for (size_t e = 0; e < n; ++e) {
                        const QString value = Report->ExpandField(l.Expressions[e], fields[e]);
                        breaks = breaks || hasBreak(value);
                        line += value;
                        line += l.Literals[e + 1];
                    }
                }
            }
            // An empty template line is a line of Memo1 as it is; an expanded one as many lines
            // as it has, none when it came to nothing.
            const bool keep = l.Source.isEmpty();
            if (!breaks && (keep || !line.isEmpty()) && Memo1.TStringList::GetCount() == 1) {
                // (nobody listening to Memo1, else it is told)
                if (!Memo1.OnChange && !Memo1.OnChanging)
                    writeInto(Memo1.Ref(0), line);
                else
                    Memo1.Put(0, line);
            } else {
                Memo1.Clear();
                if (keep)
                    Memo1.Add(QString());
                else
                    addExpanded(Memo1, line, breaks);
            }
            return;
        }
    }
    // Held while the expressions are evaluated, which may expand this memo again.
    const std::shared_ptr<const CompiledText> hold = compiled;
    const int count = int(c->Lines.size());
    Memo1.Clear();
    // The template is read line by line, as written: an expression may change it (through a
    // method of the memo), and the lines after it are then read as they are now.
    bool checked = true;
    for (int k = 0; k < Memo.Count(); ++k) {
        if (!checked && (k >= count || !frSameText(Memo.At(k), c->Lines[size_t(k)]->Source))) {
            expandWrittenLine(Report, Memo.Get(k));
            continue;
        }
        const CompiledLine& l = *c->Lines[size_t(k)];
        if (l.Source.isEmpty()) {
            Memo1.Add(QString());
            continue;
        }
        const size_t n = l.Expressions.size();
        if (n == 0 || (Flags & flTextOnly)) {
            addExpanded(Memo1, l.Source, l.SourceBreaks);
            continue;
        }
        checked = false;
        QString line;
        bool breaks = l.LiteralBreaks;
        if (n == 1 && l.Literals[0].isEmpty() && l.Literals[1].isEmpty()) {
            line = Report->ExpandExpression(l.Expressions[0]);
            breaks = breaks || hasBreak(line);
        } else {
            line = l.Literals[0];
            for (size_t e = 0; e < n; ++e) {
                const QString value = Report->ExpandExpression(l.Expressions[e]);
                breaks = breaks || hasBreak(value);
                line += value;
                line += l.Literals[e + 1];
            }
        }
        addExpanded(Memo1, line, breaks);
    }
}

bool TfrMemoView::shortChecks(TfrReport* Report, bool Checked, ShortValue& V) {
    // A memo of one template line that is one bracketed expression reading a field or one of
    // the report's own names, whose one line of Memo1 nobody listens to: while the value is
    // read, nothing runs that could change the memo or look at it.
    if (!onlyExpression || Memo.TStringList::GetCount() != 1 ||
        Memo1.TStringList::GetCount() != 1 || Memo1.OnChange || Memo1.OnChanging ||
        (Flags & flTextOnly) || !(Checked || frIsExactly<TfrMemoView>(*this)))
        return false;
    // (the line the expression was compiled from, while the compiled form holds its characters)
    const QString& line = Memo.At(0);
    if (line.constData() != onlyLine || line.size() != onlyLineSize) return false;
    const TfrTextExpression& e = *onlyExpression;
    // Checked: the field found then stands where it stood, open, and no view's look changed.
    TField* f = Checked ? checkedField : Report->BoundField(e);
    if (Checked && f && f->OnGetText) return false;
    V.Field = f;
    if (!f) {
        Variant v;
        // (checked: the name was found one of the report's own under the band's epoch, and
        // what told so holds while it does)
        if (Checked ? !e.Hint.Name || !ownValue(*e.Hint.Name, v)
                    : !ownNameValue(*Report, e.Name, e.Hint, frCurrentBandDataSet(), v))
            return false;
        const TExpressionFormat format(e, this);
        // (a whole number shown as it is, as a line number mostly: its digits kept)
        if (v.Type() == varInteger && (format.Format >> 24 & 0x0F) == 0 && !(Flags & flHideZeros) &&
            !frGlobals().PreparingAggregates) {
            const char16_t* start = IntToDigits(v.AsInteger(), V.Digits + 24);
            V.Value = QStringView(start, V.Digits + 24 - start);
        } else {
            V.Text = format.Text(v);
            V.Value = V.Text;
        }
    }
    if (Checked ? !image : !(imageHolds() || makeImage())) return false;
    TfrGlobals& g = frGlobals();
    // Every check passed with nothing run since the band began: under the band's epoch they
    // hold until it ends.
    if (!Checked && g.ChecksEpoch != 0 && g.Changes == g.ChecksChanges &&
        TDataSet::ShapeChanges() == g.ChecksShapes) {
        checkedEpoch = g.ChecksEpoch;
        checkedField = f;
    }
    return true;
}

namespace {

// The value of a number field as the expansion formats it in a number's display format: a
// floating-point field's, or a fixed-point field's as its value reads; false for null and for
// any other field.
bool numberOf(TField* F, double& Value) {
    if (frIsExactly<TFloatField>(*F)) return static_cast<TFloatField*>(F)->GetValue(Value);
    int64_t scaled;
    if (!frIsExactly<TBCDField>(*F) || !static_cast<TBCDField*>(F)->GetScaled(scaled)) return false;
    Value = F->GetAsVariant().AsDouble();
    return true;
}

} // namespace

void TfrMemoView::readShortValue(TfrReport* Report, ShortValue& V) {
    TfrGlobals& g = frGlobals();
    const TfrTextExpression& e = *onlyExpression;
    TField* f = V.Field;
    Report->MakeCurrent();
    if (!f) return; // the report's own value, worked out by the checks
    // A text field shown as text (as ExpandField shows it): read where the field keeps it,
    // none when it is blanks alone; a number shown as a number and a date as a date: written
    // straight into the line.
    QString& to = Memo1.Ref(0);
    const int format = shownFormat(e, this);
    const int category = format >> 24 & 0x0F;
    // (zeros hidden: a value that is not 0 shows as it would otherwise)
    const bool hideZeros = Flags & flHideZeros;
    const bool dated = frIsExactly<TDateTimeField>(*f) || frIsExactly<TDateField>(*f);
    // (what does not fit its format is shown as the expansion shows it)
    auto intoLine = [&](auto&& Write) {
        try {
            Write();
            V.InLine = true;
            V.Value = to;
        } catch (const Exception&) {
            V.Text = Report->ExpandField(e, f);
            V.Value = V.Text;
        }
    };
    double d;
    int64_t n;
    if (category == 0 && frIsExactly<TStringField>(*f)) {
        if (const QString* t = static_cast<TStringField*>(f)->ValueText();
            t && !g.PreparingAggregates &&
            std::any_of(t->cbegin(), t->cend(), [](QChar c) { return c > u' '; }))
            V.Value = *t;
    } else if (category == 1 && (format >> 16 & 0xFF) <= 4 && numberOf(f, d) &&
               (!hideZeros || d != 0)) {
        if (!g.PreparingAggregates)
            intoLine([&] { formatNumberInto(to, d, format, shownFormatText(e, this)); });
    } else if (category == 2 && !hideZeros && dated) {
        if (static_cast<TDateTimeField*>(f)->GetValue(d) && !g.PreparingAggregates)
            intoLine([&] { formatDateInto(to, d, format, shownFormatText(e, this)); });
    } else if (category == 0 && dated && static_cast<TDateTimeField*>(f)->GetValue(d) &&
               !(std::trunc(d) == 0 && d != 0) && (!hideZeros || d != 0)) {
        // a date shown as the value's own text: the date and its time, as DateTimeToStr writes
        // them (the date alone in the short date format when there is no time of day)
        static const QString dateAndTime = u"c"_s;
        if (!g.PreparingAggregates)
            intoLine([&] {
                FormatDateTimeTo(
                    to, d == std::trunc(d) ? FormatSettings.ShortDateFormat : dateAndTime, d);
            });
    } else if (category == 0 &&
               (frIsExactly<TIntegerField>(*f) || frIsExactly<TSmallintField>(*f) ||
                frIsExactly<TWordField>(*f)) &&
               static_cast<TIntegerField*>(f)->GetValue(n) && (!hideZeros || n != 0)) {
        // a whole number shown as the value's own text: its digits
        if (!g.PreparingAggregates) {
            const char16_t* start = IntToDigits(n, V.Digits + 24);
            V.Value = QStringView(start, V.Digits + 24 - start);
        }
    } else {
        V.Text = Report->ExpandField(e, f);
        V.Value = V.Text;
    }
}

bool TfrMemoView::shortLine(const ShortValue& V, bool* Marked) {
    QString& to = Memo1.Ref(0);
    if (V.InLine ? !to.isEmpty() && !hasBreak(to)
                 : !V.Value.isEmpty() && writeUnbroken(to, V.Value, Marked)) {
        if (Marked && V.InLine) *Marked = std::find(to.cbegin(), to.cend(), QChar(1)) != to.cend();
        return true;
    }
    // none, or several lines: Memo1 made as the expansion makes it
    const QString whole = V.Value.toString();
    Memo1.Clear();
    addExpanded(Memo1, whole, !whole.isEmpty());
    return false;
}

bool TfrMemoView::printField(TfrReport* Report, TStream* Stream, bool Checked, int DX, int DY) {
    // Printed into a prepared page, as the general print would print it.
    ShortValue v;
    if (!frIsExactly<TfrPageStream>(*Stream) || !shortChecks(Report, Checked, v)) return false;
    TfrGlobals& g = frGlobals();
    // (the place the band puts the copy at, for the time of the print; a failure leaves the
    // memo current, to be named)
    Left += DX;
    Top += DY;
    TScopeGuard placed([this, DX, DY] {
        Left -= DX;
        Top -= DY;
    });
    TfrView* previous = g.ActiveView;
    g.ActiveView = this;
    Canvas = frMeasureCanvas();
    ClipLines = true;
    readShortValue(Report, v);
    if (!shortLine(v)) {
        writePrinted(Stream);
    } else {
        char fields[34];
        recordFields(fields);
        if (Memo1.At(0).size() > 0xFFFF || !static_cast<TfrPageStream*>(Stream)->AddText(
                                               image, imageOnPage, fields, true, v.Value))
            writePrinted(Stream);
    }
    DrawMode = 0;
    g.ActiveView = previous;
    placed.End();
    return true;
}

void TfrMemoView::expandWrittenLine(TfrReport* Report, QString Line) {
    if (Line.isEmpty()) {
        Memo1.Add(QString());
        return;
    }
    if (!(Flags & flTextOnly) && Report) Report->ExpandTag(Line);
    addExpanded(Memo1, Line, hasBreak(Line));
}

void TfrMemoView::ExpandMemo() {
    TfrGlobals& g = frGlobals();
    TfrReport* report = g.ActiveReport;
    TfrView* saved = g.ActiveView;
    g.ActiveView = this;
    TScopeGuard restore([&g, saved] { g.ActiveView = saved; });
    if (g.CompileTexts && report) {
        expandCompiled(report);
    } else {
        Memo1.Clear();
        for (int i = 0; i < Memo.Count(); ++i)
            expandWrittenLine(report, Memo.Get(i));
    }
    restore.End();
}
