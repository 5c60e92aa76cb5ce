// The report's value lookup, function dispatch, text expansion and display formats.
#include "FR_Class.h"

#include "Dates.h"
#include "ScopeGuard.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::Literals::StringLiterals;

void TfrReport::MakeCurrent() {
    TfrGlobals& g = frGlobals();
    g.ActiveReport = this;
    if (g.ConnectedReport == this) return;
    g.ConnectedReport = this;
    g.frParser.OnGetValue = [this](const QString& name, Variant& v) { GetVariableValue(name, v); };
    g.frParser.OnFunction = [this](const QString& name, const Variant& p1, const Variant& p2,
                                   const Variant& p3,
                                   Variant& v) { DoUserFunction(name, p1, p2, p3, v); };
}

TfrObject* TfrReport::FindObjectOrPage(const QString& Name) {
    if (TfrView* v = FindObject(Name)) return v;
    const QString u = AnsiUpperCase(Name);
    if (u.startsWith("PAGE"_L1) && u.size() > 4) {
        bool ok;
        int n = u.mid(4).toInt(&ok);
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
          Dotted(s.contains(u'.')) {}
    QString Source, Trimmed, Upper;
    TNameKind Kind;
    bool Dotted;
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
    return g.frParser.CalcPostfix(Postfix);
}

void TfrReport::GetVariableValue(const QString& s, Variant& v) {
    GetVariableValue(s, v, nullptr);
}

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
    if (Hint ? Dictionary.GetResolvedValue(s, v, *Hint) : Dictionary.GetResolvedValue(s, v)) return;
    if (Dictionary.IsVariable(s, Hint)) {
        v = Dictionary.GetValue(s);
        return;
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
    switch (n.Kind) {
    case TNameKind::Value:
        v = g.CurValue;
        return;
    case TNameKind::PageNo:
        v = Variant(g.PageNo + 1);
        return;
    case TNameKind::Date:
        v = Variant::FromDate(g.CurDate);
        return;
    case TNameKind::Time:
        v = Variant::FromDate(g.CurTime);
        return;
    case TNameKind::TotalPages:
        v = Variant(g.TotalPages);
        return;
    case TNameKind::BuildValue:
        if (g.BuildValue && g.BuildValue(u, v)) return;
        if (u == "CALCWIDTH"_L1 && g.ActiveView) {
            auto* memo = dynamic_cast<TfrMemoView*>(g.ActiveView);
            v = Variant(memo ? memo->CalcWidth() : g.ActiveView->Width);
        } else {
            v = Variant(0);
        }
        return;
    default:
        break;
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
        const int k = s.indexOf(u'.');
        const QString objName = Trim(s.left(k));
        const QString prop = s.mid(k + 1);
        if (TfrObject* o = FindObjectOrPage(objName)) {
            if (o->PropRec(prop)) {
                v = o->GetPropValue(AnsiUpperCase(prop));
                return;
            }
        } else if (g.ActiveView && g.ActiveView->PropRec(s)) {
            v = g.ActiveView->GetPropValue(u);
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
    TfrGlobals& g = frGlobals();
    MakeCurrent();
    Val = Variant(u"0"_s);
    for (auto& lib : g.frFunctions)
        if (lib->OnFunction(Name, p1, p2, p3, Val)) return;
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

QString TfrReport::ExpandExpression(const QString& Expr) {
    return ExpandExpression(frParseTextExpression(Expr));
}

QString TfrReport::ExpandExpression(const TfrTextExpression& Expr) {
    TfrGlobals& g = frGlobals();
    TfrView* view = g.ActiveView;
    // The view's format as it is now, with what the expression writes in place of its parts.
    int format = view ? view->Format : 0;
    const QString formatStr = Expr.OwnText ? Expr.FormatText : view ? view->FormatStr : QString();
    if (Expr.Category == 1)
        format = (1 << 24) | (Expr.Kind << 16) | (Expr.Decimals << 8) |
                 (Expr.Separator >= 0 ? Expr.Separator : format & 0xFF);
    else if (Expr.Category != 0)
        format = (Expr.Category << 24) | (4 << 16) | (format & 0xFFFF);
    Variant v;
    GetVariableValue(Expr.Name, v, &Expr.Hint);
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
    const int decimals = (Format >> 8) & 0xFF;
    const QChar sep = QChar(char16_t(Format & 0xFF));
    TfrGlobals& g = frGlobals();
    try {
        switch (category) {
        case 1: {
            const double d = v.AsDouble();
            QString s;
            switch (variant) {
            case 0:
                s = FormatFloat(u"##0."_s + QString(decimals, u'#'), d);
                break;
            case 1:
                s = FloatToStrF(d, ffFixed, 15, decimals);
                break;
            case 2:
                s = FormatFloat(u"#,##0."_s + QString(decimals, u'#'), d);
                break;
            case 3:
                s = FloatToStrF(d, ffNumber, 15, decimals);
                break;
            case 4:
                s = FormatFloat(FormatStr, d);
                break;
            default:
                return VarToStr(v);
            }
            // The platform formats with the process-wide separator; the view's own separator
            // replaces it here, so the shared settings are never changed.
            const QChar global = FormatSettings.DecimalSeparator;
            if (sep != QChar(0) && sep != global && global != FormatSettings.ThousandSeparator)
                s.replace(global, sep);
            return s;
        }
        case 2: {
            QString pattern = variant == 3   ? FormatSettings.LongDateFormat
                              : variant == 4 ? FormatStr
                              : variant < 3  ? g.FormatNames[1][variant]
                                             : QString();
            return FormatDateTime(pattern, v.AsDate());
        }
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

QString TfrMemoView::expandLine(int Index, const QString& Line, TfrReport* Report) {
    if (size_t(Index) >= expandedLines.size()) expandedLines.resize(size_t(Index) + 1);
    const ExpandedLine* kept = expandedLines[Index].get();
    if (!kept || !frSameText(kept->Source, Line)) {
        // Split as the text is expanded: an expression's value is not looked into again, and
        // an unclosed bracket leaves the rest of the line as it is written.
        auto c = std::make_shared<ExpandedLine>();
        c->Source = Line;
        int i = 0, start, end;
        QString expr;
        while (nextExpression(Line, i, start, end, expr)) {
            c->Literals.push_back(Line.mid(i, start - i));
            c->Expressions.push_back(frParseTextExpression(expr));
            i = end;
        }
        c->Literals.push_back(Line.mid(i));
        expandedLines[Index] = std::move(c);
    }
    // Held while the expressions are evaluated, which may expand this memo again.
    const std::shared_ptr<const ExpandedLine> c = expandedLines[Index];
    const size_t n = c->Expressions.size();
    if (n == 0) return Line;
    if (n == 1 && c->Literals[0].isEmpty() && c->Literals[1].isEmpty())
        return Report->ExpandExpression(c->Expressions[0]);
    QString out = c->Literals[0];
    for (size_t k = 0; k < n; ++k) {
        out += Report->ExpandExpression(c->Expressions[k]);
        out += c->Literals[k + 1];
    }
    return out;
}

void TfrMemoView::ExpandMemo() {
    TfrGlobals& g = frGlobals();
    TfrReport* report = g.ActiveReport;
    TfrView* saved = g.ActiveView;
    g.ActiveView = this;
    Memo1.Clear();
    TScopeGuard restore([&g, saved] { g.ActiveView = saved; });
    for (int i = 0; i < Memo.Count(); ++i) {
        QString line = Memo.Get(i);
        if (line.isEmpty()) {
            Memo1.Add(QString());
            continue;
        }
        if (!(Flags & flTextOnly) && report) line = expandLine(i, line, report);
        // An expanded line adds a line for each of its parts: none when it expands to nothing,
        // several when it holds line breaks.
        if (std::any_of(line.cbegin(), line.cend(),
                        [](QChar c) { return c == u'\r' || c == u'\n'; }))
            Memo1.SetTextStr(Memo1.GetTextStr() + line);
        else if (!line.isEmpty())
            Memo1.Add(line);
    }
    restore.End();
}
