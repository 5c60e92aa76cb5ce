// The expression language of reports, read by ToPostfix (words are case-insensitive):
//
//   expression := operand { binary operand }        ended by the end of the text or ';'
//   operand    := prefix operand | '(' expression ')' | ['%' c] primary
//   primary    := number | string | '[' name ']' | identifier ['[' index ']']
//               | identifier '(' [expression {',' expression}] ')'  (at most three arguments)
//   binary     := '*' | '/' | AND | OR | MOD         rank 1
//               | '+' | '-'                          rank 2
//               | '=' | '<' | '>' | '<=' | '>=' | '<>'  rank 3
//   prefix     := INT | FRAC | ROUND | STR           rank 0: only the next operand
//               | '-' | '+'  (where no operand precedes) rank 2;  NOT  rank 1
//   number     := starts with a digit, '.' or ','; either mark is the decimal separator
//   string     := '...' with '' for a quote
//   name       := any text up to the matching ']' (nested brackets counted, quotes skipped),
//                 a value asked of OnGetValue
//   identifier := characters up to a blank or one of ( ) * + - / < = > [ ;  (text in double
//                 quotes may hold them); TRUE and FALSE, else a value asked of OnGetValue
// The lower rank binds tighter; equal ranks group from the left; a missing ')' closes at the
// end. "%c" (a '%' and the character after it) stays in front of its operand.
// identifier[index] is GETARRAY(identifier, index). COPY, IF, STRTODATE and STRTOTIME are
// built in; every other function goes to OnFunction.
//
// The postfix text: each operand followed by a blank (a function call as written, with its
// arguments as source text, evaluated when reached), each operator as one character (the
// printable ones stand for themselves, the others are the op* codes).
#include "FR_Pars.h"

#include "Dates.h"
#include "FR_Var.h"
#include "SysUtils.h"

#include <cmath>
#include <new>

using namespace Qt::Literals::StringLiterals;

namespace {

// Error texts raised while converting, checking and evaluating expressions; the last two are
// filled in with QString::arg, and the division one takes the left operand, the operator word and
// the right operand.
const QString STooComplex = u"Вираз надто складний"_s;
const QString STooManyArgs = u"Забагато аргументів функції"_s;
const QString SSignAfterOperator = u"Знак операції перед операндом після іншої операції"_s;
const QString SMissingOperand = u"Бракує операнда"_s;
const QString SUnterminatedString = u"Рядок у лапках не закрито: %1"_s;
const QString SDivisionByZero = u"Ділення на нуль: %1 %2 %3"_s;

// A quotient or remainder whose divisor is zero has no value: said in the report's own words,
// with the operands, rather than the platform's.
template <class F> Variant divided(const Variant& A, const Variant& B, const QString& Op, F Fn) {
    try {
        return Fn();
    } catch (const EDivByZero&) {
    } catch (const EZeroDivide&) {
    }
    // Reached only when Fn threw one of the two division errors; any other exception from Fn
    // passes through unchanged. For example, 7 MOD 0 ends here with the operands 7 and 0 and the
    // word MOD in the message.
    throw EParserError(SDivisionByZero.arg(A.AsString(), Op, B.AsString()));
}

// The scanners below all count positions from 1. Returning 0 past either end lets them peek one or
// two characters ahead, as in checking for '<>' or a doubled quote, without testing the length
// first.
inline QChar at(const QString& s, int i) // 1-based, 0 outside the text
{
    return i >= 1 && i <= s.size() ? s[i - 1] : QChar(0);
}

// A delimiter ends an identifier. Neither ',' nor '.' is a delimiter, so "1,5" is read as one
// identifier that startsNumber then treats as a number. Neither is ']' or '%'.
bool isDelimiter(QChar c) {
    switch (c.unicode()) {
    case '(':
    case ')':
    case '*':
    case '+':
    case '-':
    case '/':
    case '<':
    case '=':
    case '>':
    case '[':
    case ';': // ends the expression
        return true;
    default:
        // Blanks and every control character also end an identifier.
        return c.unicode() <= ' ';
    }
}

// Ranks steer placeOperator, which moves pending operators to the output while the new one's rank
// is greater than or equal to theirs. The word prefixes fall to rank 0, so any later operator pops
// them. For example, INT 2.5 * 2 becomes "2.5 " INT "2 " * and gives 4. The ranks 4 and 5 are
// never reached by a real operator, so nothing pops a '(' from the stack.
int rank(QChar c) {
    switch (c.unicode()) {
    case opGreaterEq:
    case opLessEq:
    case opNotEq:
    case '<':
    case '=':
    case '>':
        return 3;
    case opOr:
    case opAnd:
    case opNot:
    case opMod:
    case '*':
    case '/':
        return 1;
    case opUnMinus:
    case opUnPlus:
    case '+':
    case '-':
        return 2;
    case ')':
        return 4;
    case '(':
        return 5;
    default:
        return 0;
    }
}

// Operators that take one operand. CheckPostfix and applyOperator use this set to count and take
// one stack slot instead of two.
bool isPrefix(QChar c) {
    switch (c.unicode()) {
    case opUnMinus:
    case opUnPlus:
    case opNot:
    case opInt:
    case opFrac:
    case opRound:
    case opStr:
        return true;
    default:
        return false;
    }
}

bool isBinaryOp(QChar c) {
    switch (c.unicode()) {
    case opGreaterEq:
    case opLessEq:
    case opNotEq:
    case opOr:
    case opAnd:
    case opMod:
    case '*':
    case '+':
    case '-':
    case '/':
    case '<':
    case '=':
    case '>':
        return true;
    default:
        return false;
    }
}

// Case-insensitive. It returns 0 for any word that is not an operator, so "Int" and "INT" both
// become opInt, while "INTEGER" stays an identifier.
QChar wordOperator(const QString& name) {
    const QString u = name.toUpper();
    if (u == "INT"_L1) return QChar(opInt);
    if (u == "FRAC"_L1) return QChar(opFrac);
    if (u == "ROUND"_L1) return QChar(opRound);
    if (u == "OR"_L1) return QChar(opOr);
    if (u == "AND"_L1) return QChar(opAnd);
    if (u == "NOT"_L1) return QChar(opNot);
    if (u == "STR"_L1) return QChar(opStr);
    if (u == "MOD"_L1) return QChar(opMod);
    return QChar(0);
}

// Only the first character is looked at. Whether the rest is a valid number is left to StrToFloat
// at evaluation.
bool startsNumber(const QString& s) {
    if (s.isEmpty()) return false;
    QChar c = s[0];
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u',';
}

} // namespace

// ---- scanners ---------------------------------------------------------------------------

QString TfrParser::GetIdentifier(const QString& s, int& i) {
    // Leading blanks are skipped, so the result starts at the first non-blank character. When the
    // loop ends, i is on the delimiter or just past the end. The double quotes are kept in the
    // returned text.
    while (i <= s.size() && at(s, i).unicode() <= ' ')
        ++i;
    const int start = i;
    bool quoted = false;
    while (i <= s.size()) {
        QChar c = at(s, i);
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && isDelimiter(c))
            break;
        ++i;
    }
    return s.mid(start - 1, i - start);
}

// i must be on the opening quote. A doubled quote is stepped over as one character of the text.
// The result keeps both outer quotes, and i ends just past the closing one. For example, 'it''s' x
// returns "'it''s'" and leaves i on the blank.
QString TfrParser::GetString(const QString& s, int& i) {
    const int start = i;
    int j = i + 1;
    while (j <= s.size()) {
        if (at(s, j) == u'\'') {
            if (at(s, j + 1) == u'\'') {
                j += 2;
                continue;
            }
            break;
        }
        ++j;
    }
    // Without its closing quote the rest of the expression would be taken as text.
    if (j > s.size()) throw EConvertError(SUnterminatedString.arg(s.mid(start - 1)));
    i = j + 1;
    return s.mid(start - 1, i - start);
}

// i must be on '('; otherwise the list is empty and i does not move. Only commas at depth 1,
// outside single quotes, split the arguments. On the matching ')', i moves past it. A call written
// "()" or "(  )" gives no arguments, so it counts as zero arguments rather than one empty one.
QStringList TfrParser::GetParameters(const QString& s, int& i) {
    QStringList result;
    if (at(s, i) != u'(') return result;
    int depth = 0;
    int argStart = i + 1;
    bool quoted = false;
    for (int j = i; j <= s.size(); ++j) {
        QChar c = at(s, j);
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted) continue;
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth == 0) {
                result << s.mid(argStart - 1, j - argStart);
                i = j + 1;
                if (result.size() == 1 && result[0].trimmed().isEmpty()) result.clear();
                return result;
            }
        } else if (c == u',' && depth == 1) {
            result << s.mid(argStart - 1, j - argStart);
            argStart = j + 1;
        }
    }
    // No matching ')' was found. The Exception carries an empty message; compile catches it and
    // falls back to reading the text.
    throw Exception(QString());
}

// Arguments that are not given become empty strings. Arguments past the third are dropped without
// an error.
void TfrParser::GetParameters(const QString& s, int& i, QString& p1, QString& p2, QString& p3) {
    QStringList args = GetParameters(s, i);
    p1 = args.value(0);
    p2 = args.value(1);
    p3 = args.value(2);
}

// start must be on '['. The result is the text between the outer brackets, and end is left on the
// matching ']'. For "[a[1]]b" the depth goes 1, 2, 1, 0, so end is 6 and the result is "a[1]".
// When the first character is not '[', the result is empty and end equals start.
QString GetBracketedName(const QString& s, int start, int& end) {
    end = start;
    if (at(s, start) != u'[') return QString();
    int depth = 0;
    QChar quote;
    int j = start;
    for (; j <= s.size(); ++j) {
        QChar c = at(s, j);
        if (quote != QChar(0)) {
            if (c == quote) quote = QChar(0);
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'[') {
            ++depth;
        } else if (c == u']') {
            if (--depth == 0) break;
        }
    }
    // An unclosed name ends at the last character of the text, so callers stepping to end + 1
    // leave the text.
    if (j > s.size()) j = s.size();
    end = j;
    return s.mid(start, std::max(0, end - start - 1));
}

// ---- conversion -------------------------------------------------------------------------

QString TfrParser::ToPostfix(const QString& s) {
    QString out;
    QString stack; // the first character is the top
    // Tells whether an operand came just before. It decides whether '-' and '+' are signs or
    // binary operators, and whether a prefix operator may be placed.
    bool wasOperand = false;

    // The check refuses a sign that directly follows an operator of the same or a looser rank. "2
    // * -3" and "2 + -3" are refused, but "2 * (-3)" and "2 = -3" pass, because '(' or the looser
    // rank 3 stays below the sign. NOT NOT x is refused the same way.
    auto placeOperator = [&](QChar op) {
        if (!wasOperand && isPrefix(op) && !stack.isEmpty() && stack[0] != u'(' &&
            rank(op) >= rank(stack[0]))
            // A prefix operator here would take the pending operator before its own operand.
            throw EParserError(SSignAfterOperator);
        // Pending operators of tighter or equal rank are moved to the output first, which groups
        // equal ranks from the left. For example, "1 - 2 + 3" becomes "1 2 - 3 +".
        while (!stack.isEmpty() && rank(op) >= rank(stack[0])) {
            out += stack[0];
            stack.remove(0, 1);
        }
        stack.prepend(op);
        wasOperand = false;
    };

    int i = 1;
    while (i <= s.size()) {
        QChar c = at(s, i);
        if (c.unicode() <= ' ') {
            ++i;
            continue;
        }
        if (c == u';') break;
        if (c == u'(') {
            stack.prepend(c);
            wasOperand = false;
            ++i;
            continue;
        }
        // Emits the operators above the nearest '(' and drops that '('. A ')' with no open '(' is
        // skipped.
        if (c == u')') {
            int k = stack.indexOf(u'(');
            if (k >= 0) {
                out += stack.left(k);
                stack.remove(0, k + 1);
            }
            ++i;
            continue;
        }
        if (c == u'*' || c == u'+' || c == u'-' || c == u'/' || c == u'<' || c == u'=' ||
            c == u'>') {
            QChar next = at(s, i + 1);
            QChar op = c;
            // The two-character comparisons consume their second character here. A lone '<', '>'
            // or '=' stands for itself.
            if (c == u'<' && next == u'>') {
                op = QChar(opNotEq);
                ++i;
            } else if (c == u'>' && next == u'=') {
                op = QChar(opGreaterEq);
                ++i;
            } else if (c == u'<' && next == u'=') {
                op = QChar(opLessEq);
                ++i;
            } else if (!wasOperand && c == u'-') {
                op = QChar(opUnMinus);
            } else if (!wasOperand && c == u'+') {
                op = QChar(opUnPlus);
            }
            ++i;
            placeOperator(op);
            continue;
        }

        // an operand
        const int start = i;
        QString operand;
        // The '%' and the character after it are copied in front of the operand text, and the
        // operand itself is read after them.
        if (c == u'%') {
            operand = s.mid(i - 1, 2);
            i += 2;
            c = at(s, i);
        }
        if (c == u'\'') {
            operand += GetString(s, i);
        } else if (c == u'[') {
            int end;
            QString name = GetBracketedName(s, i, end);
            operand += u'[' + name + u']';
            i = end + 1;
        } else {
            QString name = GetIdentifier(s, i);
            if (at(s, i) == u'[') {
                int end;
                QString index = GetBracketedName(s, i, end);
                name += u'[' + index + u']';
                i = end + 1;
            }
            operand += name;
            // A number never becomes an operator word or a function call, even when '(' follows
            // it.
            if (!startsNumber(operand)) {
                QChar op = wordOperator(operand);
                if (op != QChar(0)) {
                    placeOperator(op);
                    // Word operators get no trailing blank; they are single characters like the
                    // symbols.
                    continue;
                }
                if (at(s, i) == u'(') {
                    QStringList args = GetParameters(s, i);
                    if (args.size() > MaxArguments) throw EParserError(STooManyArgs);
                    // The call is copied as written, from its first character (including a %c
                    // prefix) through its ')', with the argument text unevaluated. The readers
                    // split it again with GetIdentifier and GetParameters.
                    out += s.mid(start - 1, i - start);
                    wasOperand = true;
                    continue;
                }
            }
        }
        if (i == start) // nothing could be read here; never loop on it
            ++i;
        out += operand + u' ';
        wasOperand = true;
    }
    stack.remove(u'('); // an unclosed parenthesis closes at the end
    // Operators still pending follow in stack order, top first.
    out += stack;
    CheckPostfix(out);
    return out;
}

// ---- evaluation -------------------------------------------------------------------------

namespace {

bool isOperatorChar(QChar c) {
    return isBinaryOp(c) || isPrefix(c);
}

// Comparisons give the numbers 1 and 0 rather than booleans. OR and AND then work as '+' and '*'
// on them: 1 OR 1 gives 2, which is still non-zero.
Variant boolInt(bool b) {
    return Variant(b ? 1 : 0);
}

// A value within 1e-10 of an integer snaps to that integer, so 2.99999999999999 gives 3 and not 2.
// Any other value truncates toward zero: -2.5 gives -2.
double intPart(double x) {
    double r = std::round(x);
    return std::fabs(x - r) < 1e-10 ? r : std::trunc(x);
}

// A near-integer value gives 0. Otherwise the result keeps the sign of x: -2.5 gives -0.5.
double fracPart(double x) {
    double r = std::round(x);
    return std::fabs(x - r) < 1e-10 ? 0.0 : x - std::trunc(x);
}

} // namespace

// Simulates the depth of the evaluation stack without evaluating anything. An operand adds one
// slot, a binary operator needs two and leaves one, and a prefix operator needs one and leaves it.
// For example, "1 2 + *" fails at '*', because only one slot remains.
void TfrParser::CheckPostfix(const QString& postfix) {
    int depth = 0;
    int i = 1;
    const QString& s = postfix;
    while (i <= s.size()) {
        QChar c = at(s, i);
        if (isOperatorChar(c)) {
            ++i;
            // A unary plus changes nothing and is dropped by every reader, so it needs no operand
            // here.
            if (c == QChar(opUnPlus)) continue;
            int need = isBinaryOp(c) ? 2 : 1;
            if (depth < need) throw EParserError(SMissingOperand);
            depth -= need - 1;
            continue;
        }
        if (c.unicode() <= ' ' || c == u'(' || c == u')') {
            ++i;
            continue;
        }
        if (c == u'\'') {
            GetString(s, i);
        } else if (c == u'[') {
            int end;
            GetBracketedName(s, i, end);
            i = end + 1;
        } else {
            int start = i;
            GetIdentifier(s, i);
            if (at(s, i) == u'[') {
                int end;
                GetBracketedName(s, i, end);
                i = end + 1;
            } else if (at(s, i) == u'(') {
                // A call or an indexed name counts as one operand, whatever its argument text
                // holds.
                if (GetParameters(s, i).size() > MaxArguments) throw EParserError(STooManyArgs);
            }
            if (i == start) ++i;
        }
        // The same limit applies when the expression runs, so an expression that passes here
        // cannot overflow TEvalStack.
        if (++depth > StackSize) throw EParserError(STooComplex);
    }
}

// The slot-aware hook wins when both are set. With neither set, value stays as the caller made it;
// the callers here pass an empty Variant.
void TfrParser::valueHook(const QString& name, Variant& value, TfrSlot& slot) {
    if (OnGetSlotValue)
        OnGetSlotValue(name, value, slot);
    else if (OnGetValue)
        OnGetValue(name, value);
}

// Same order as valueHook. With no hook set, value stays empty.
void TfrParser::callHook(const QString& name, const Variant& p1, const Variant& p2,
                         const Variant& p3, Variant& value, TfrSlot& slot) {
    if (OnSlotFunction)
        OnSlotFunction(name, p1, p2, p3, value, slot);
    else if (OnFunction)
        OnFunction(name, p1, p2, p3, value);
}

// Drops all four hooks. Afterwards names and non-built-in functions evaluate to an empty Variant.
void TfrParser::ClearHooks() {
    OnGetValue = nullptr;
    OnFunction = nullptr;
    OnGetSlotValue = nullptr;
    OnSlotFunction = nullptr;
}

namespace {

// The program kept under Key, made by Make the first time. Bounded, for scripts that build
// expressions from changing data.
template <class F>
std::shared_ptr<const TfrProgram> kept(QHash<QString, std::shared_ptr<const TfrProgram>>& Programs,
                                       const QString& Key, F Make) {
    // The cache is keyed by the exact text, so texts that differ only in blanks or letter case are
    // compiled separately.
    auto it = Programs.constFind(Key);
    if (it != Programs.cend()) return *it;
    auto program = Make();
    // Past 4096 entries the whole table is emptied rather than trimmed. Programs that callers
    // still hold stay alive through their shared_ptr.
    if (Programs.size() >= 4096) Programs.clear();
    Programs.insert(Key, program);
    return program;
}

} // namespace

std::shared_ptr<const TfrProgram> TfrParser::compileExpression(const QString& expression) {
    // Expressions and postfix texts use separate tables, so the same text given as either kind
    // never finds the other's program.
    return kept(expressionPrograms, expression, [&] { return compile(ToPostfix(expression)); });
}

std::shared_ptr<const TfrProgram> TfrParser::Compile(const QString& postfix) {
    return kept(postfixPrograms, postfix, [&] { return compile(postfix); });
}

// (each holds the program: evaluating may come back and clear the cache)
Variant TfrParser::Calc(const QString& expression) {
    const std::shared_ptr<const TfrProgram> program = compileExpression(expression);
    return Run(*program);
}

Variant TfrParser::CalcPostfix(const QString& postfix) {
    const std::shared_ptr<const TfrProgram> program = Compile(postfix);
    return Run(*program);
}

// The steps of a postfix text, read as InterpretPostfix reads it.
std::shared_ptr<const TfrProgram> TfrParser::compile(const QString& s) {
    // The steps mirror InterpretPostfix token by token, but values that cannot change between runs
    // are decided once here.
    auto program = std::make_shared<TfrProgram>();
    program->postfix = s;
    using TKind = TfrProgramStep::TKind;
    std::vector<TfrProgramStep>& steps = program->steps;
    try {
        int i = 1;
        while (i <= s.size()) {
            QChar c = at(s, i);
            TfrProgramStep step;
            if (isOperatorChar(c)) {
                ++i;
                // The unary plus is dropped here as well, so the steps hold no operator that does
                // nothing.
                if (c == QChar(opUnPlus)) continue;
                step.Kind = TKind::Operator;
                step.Op = c.unicode();
                steps.push_back(std::move(step));
                continue;
            }
            if (c.unicode() <= ' ' || c == u'(' || c == u')') {
                ++i;
                continue;
            }
            if (c == u'\'') {
                // The outer quotes are stripped and doubled quotes are collapsed: 'it''s' becomes
                // the constant it's.
                QString q = GetString(s, i);
                q = q.mid(1);
                if (q.endsWith(u'\'')) q.chop(1);
                q.replace(u"''"_s, u"'"_s);
                step.Kind = TKind::Constant;
                step.Value = Variant(q);
                steps.push_back(std::move(step));
                continue;
            }
            if (c == u'[') {
                int end;
                step.Kind = TKind::Name;
                // Bracketed names keep their letter case; bare identifiers are upper-cased before
                // the hook sees them.
                step.Text = GetBracketedName(s, i, end);
                i = end + 1;
                steps.push_back(std::move(step));
                continue;
            }
            const int start = i;
            QString name = GetIdentifier(s, i);
            if (i == start) {
                ++i;
                continue;
            }
            if (startsNumber(name)) {
                step.Kind = TKind::Number;
                // Only the text is kept. Run converts it on first use and again whenever the
                // decimal separator has changed.
                step.Text = name;
            } else if (name.compare("TRUE"_L1, Qt::CaseInsensitive) == 0) {
                step.Kind = TKind::Constant;
                step.Value = Variant(true);
            } else if (name.compare("FALSE"_L1, Qt::CaseInsensitive) == 0) {
                step.Kind = TKind::Constant;
                step.Value = Variant(false);
            } else if (at(s, i) == u'[') {
                int end;
                QString index = GetBracketedName(s, i, end);
                i = end + 1;
                step.Kind = TKind::Array;
                // For example, A[1+2] becomes the text GETARRAY(A, 1+2), which Calc evaluates at
                // each run.
                step.Text = u"GETARRAY("_s + name + u", "_s + index + u')';
            } else if (at(s, i) == u'(') {
                const QStringList args = GetParameters(s, i);
                step.Text = AnsiUpperCase(name);
                // The four built-in functions run inside the parser with their arguments
                // evaluated. Every other call goes to the function hook.
                step.Kind = step.Text == "COPY"_L1 || step.Text == "IF"_L1 ||
                                    step.Text == "STRTODATE"_L1 || step.Text == "STRTOTIME"_L1
                                ? TKind::Builtin
                                : TKind::Function;
                // ArgCount is kept even when it is above MaxArguments. Run and runBuiltin refuse
                // such a step only when they reach it.
                step.ArgCount = int(args.size());
                // The hooks receive the argument source text as strings, not the arguments'
                // values. A missing argument is an empty string.
                for (int a = 0; a < MaxArguments; ++a)
                    step.Args[a] = Variant(args.value(a));
            } else {
                step.Kind = TKind::Name;
                step.Text = AnsiUpperCase(name);
            }
            steps.push_back(std::move(step));
        }
    } catch (const Exception&) {
        // Any Exception while reading leaves no steps and marks the program to be read from its
        // text. The same error then surfaces from InterpretPostfix when the program is run, not
        // here.
        program->steps.clear();
        program->fromText = true;
    }
    return program;
}

Variant TfrParser::runBuiltin(const TfrProgramStep& step) {
    if (step.ArgCount > MaxArguments) throw EParserError(STooManyArgs);
    // Each argument is compiled on first use and kept in the step. Only the arguments an
    // evaluation needs are ever run.
    auto arg = [&](int a) {
        if (!step.ArgPrograms[a]) step.ArgPrograms[a] = compileExpression(step.Args[a].AsString());
        const std::shared_ptr<const TfrProgram> program = step.ArgPrograms[a];
        return Run(*program);
    };
    if (step.Text == "COPY"_L1) {
        QString text = VarToStr(arg(0));
        int from = StrToInt(VarToStr(arg(1)));
        int count = StrToInt(VarToStr(arg(2)));
        return Variant(Copy(text, from, count));
    }
    if (step.Text == "IF"_L1) {
        // The condition is read as a number and truncated, so 0.7 counts as false. Only the chosen
        // branch is evaluated: IF(1, 'a', 'b') never evaluates 'b'.
        double c = std::trunc(StrToFloat(VarToStr(arg(0))));
        return c != 0 ? arg(1) : arg(2);
    }
    if (step.Text == "STRTODATE"_L1) return Variant::FromDate(StrToDate(VarToStr(arg(0))));
    // compile marks only these four names as Builtin, so any step reaching this line is STRTOTIME.
    return Variant::FromDate(StrToTime(VarToStr(arg(0))));
}

// Used when the postfix text is read directly. The same four built-ins run through Calc, which
// uses the expression cache. Other functions get their argument text, and the slot they are handed
// is dropped after the call, so nothing is kept between runs.
Variant TfrParser::callFunction(const QString& name, const QStringList& args) {
    if (args.size() > MaxArguments) throw EParserError(STooManyArgs);
    const QString a1 = args.value(0), a2 = args.value(1), a3 = args.value(2);
    if (name == "COPY"_L1) {
        QString text = VarToStr(Calc(a1));
        int from = StrToInt(VarToStr(Calc(a2)));
        int count = StrToInt(VarToStr(Calc(a3)));
        return Variant(Copy(text, from, count));
    }
    if (name == "IF"_L1) {
        double c = std::trunc(StrToFloat(VarToStr(Calc(a1))));
        return c != 0 ? Calc(a2) : Calc(a3);
    }
    if (name == "STRTODATE"_L1) return Variant::FromDate(StrToDate(VarToStr(Calc(a1))));
    if (name == "STRTOTIME"_L1) return Variant::FromDate(StrToTime(VarToStr(Calc(a1))));
    Variant result;
    TfrSlot once;
    callHook(name, Variant(a1), Variant(a2), Variant(a3), result, once);
    return result;
}

namespace {

// The evaluation stack. Its slots are made as the evaluation first reaches them, as most
// expressions use two or three of them; the bottom one starts as 0.
class TEvalStack {
public:
    // Slot 0 always exists. An empty expression therefore returns 0, and the destructor always has
    // at least one Variant to destroy.
    TEvalStack() {
        new (slot(0)) Variant(0);
        made = 1;
    }
    ~TEvalStack() {
        // Only the slots that were made are destroyed, top first.
        for (int i = made - 1; i >= 0; --i)
            slot(i)->~Variant();
    }
    TEvalStack(const TEvalStack&) = delete;
    TEvalStack& operator=(const TEvalStack&) = delete;
    // A slot reached already.
    Variant& operator[](int i) { return *slot(i); }
    // Puts a value in the slot above the highest one reached, or in one reached already.
    void put(int i, Variant&& v) {
        // Callers push one slot at a time, so i never exceeds made and no slot is left unmade
        // below a made one.
        if (i < made) {
            *slot(i) = std::move(v);
        } else {
            new (slot(i)) Variant(std::move(v));
            made = i + 1;
        }
    }

private:
    // The storage is raw bytes, so each slot must be made by placement new in put before it is
    // read through operator[].
    Variant* slot(int i) { return std::launder(reinterpret_cast<Variant*>(raw) + i); }
    alignas(Variant) unsigned char raw[TfrParser::StackSize * sizeof(Variant)];
    int made = 0;
};

// Applies the operator c to the top of the stack (sp: its top slot).
void applyOperator(TEvalStack& stack, int& sp, QChar c) {
    // A binary operator writes its result into the lower of its two slots and then releases the
    // top one. A prefix operator replaces the top slot in place.
    if (isBinaryOp(c)) {
        if (sp < 1) throw EParserError(SMissingOperand);
        Variant& a = stack[sp - 1];
        const Variant& b = stack[sp];
        switch (c.unicode()) {
        case '+':
        case opOr:
            a = a + b;
            break;
        case '-':
            a = a - b;
            break;
        case '*':
        case opAnd:
            a = a * b;
            break;
        case opMod:
            // MOD by zero raises the parser's division error through divided.
            a = divided(a, b, u"MOD"_s, [&] { return VarMod(a, b); });
            break;
        case '/':
            // A divisor equal to 0 gives 0 without dividing; the division by zero error is raised
            // only by MOD. Other divisors divide through divided, which still turns a platform
            // division error into the parser's message.
            a = b == Variant(0) ? Variant(0) : divided(a, b, u"/"_s, [&] { return a / b; });
            break;
        case '>':
            a = boolInt(a > b);
            break;
        case '<':
            a = boolInt(a < b);
            break;
        case '=':
            a = boolInt(a == b);
            break;
        case opGreaterEq:
            a = boolInt(a >= b);
            break;
        case opLessEq:
            a = boolInt(a <= b);
            break;
        case opNotEq:
            a = boolInt(a != b);
            break;
        }
        // The empty Variant releases whatever the top slot held before the slot is given up.
        stack[sp--] = Variant();
    } else {
        if (sp < 0) throw EParserError(SMissingOperand);
        Variant& x = stack[sp];
        switch (c.unicode()) {
        case opInt:
            x = Variant(intPart(x.AsDouble()));
            break;
        case opFrac:
            x = Variant(fracPart(x.AsDouble()));
            break;
        case opRound:
            // std::nearbyint follows the current rounding mode; in the default mode halves go to
            // the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The result is a 64-bit integer.
            x = Variant(int64_t(std::nearbyint(x.AsDouble())));
            break;
        case opUnMinus:
            x = VarNeg(x);
            break;
        case opNot:
            // NOT gives 1 for a value equal to 0 and 0 for anything else.
            x = boolInt(x == Variant(0));
            break;
        case opStr:
            x = Variant(VarToStr(x));
            break;
        }
    }
}

} // namespace

// Reads the postfix text at each call, with the same token rules as compile. Nothing is kept
// between calls; names and functions each get a slot that is dropped afterwards.
Variant TfrParser::InterpretPostfix(const QString& s) {
    TEvalStack stack;
    int sp = -1; // index of the top slot

    auto push = [&](Variant v) {
        // The stack holds StackSize slots, and this check keeps every push inside them.
        if (sp + 1 >= StackSize) throw EParserError(STooComplex);
        ++sp;
        stack.put(sp, std::move(v));
    };

    int i = 1;
    while (i <= s.size()) {
        QChar c = at(s, i);
        if (isOperatorChar(c)) {
            ++i;
            if (c == QChar(opUnPlus)) continue;
            applyOperator(stack, sp, c);
            continue;
        }
        if (c.unicode() <= ' ' || c == u'(' || c == u')') {
            ++i;
            continue;
        }
        if (c == u'\'') {
            QString q = GetString(s, i);
            q = q.mid(1);
            if (q.endsWith(u'\'')) q.chop(1);
            q.replace(u"''"_s, u"'"_s);
            push(Variant(q));
            continue;
        }
        if (c == u'[') {
            int end;
            QString name = GetBracketedName(s, i, end);
            i = end + 1;
            Variant v;
            TfrSlot once;
            valueHook(name, v, once);
            push(v);
            continue;
        }
        const int start = i;
        QString name = GetIdentifier(s, i);
        if (i == start) {
            ++i;
            continue;
        }
        if (startsNumber(name)) {
            QString t = name;
            // Both marks become the current decimal separator, so "1.5" and "1,5" read as the same
            // number.
            t.replace(u'.', FormatSettings.DecimalSeparator);
            t.replace(u',', FormatSettings.DecimalSeparator);
            push(Variant(StrToFloat(t)));
        } else if (name.compare("TRUE"_L1, Qt::CaseInsensitive) == 0) {
            push(Variant(true));
        } else if (name.compare("FALSE"_L1, Qt::CaseInsensitive) == 0) {
            push(Variant(false));
        } else if (at(s, i) == u'[') {
            int end;
            QString index = GetBracketedName(s, i, end);
            i = end + 1;
            // The text goes through Calc, so the whole GETARRAY call is converted and cached as an
            // expression.
            push(Calc(u"GETARRAY("_s + name + u", "_s + index + u')'));
        } else if (at(s, i) == u'(') {
            QStringList args = GetParameters(s, i);
            push(callFunction(AnsiUpperCase(name), args));
        } else {
            Variant v;
            TfrSlot once;
            valueHook(AnsiUpperCase(name), v, once);
            push(v);
        }
    }
    // The result is the bottom slot. With no operand pushed it is still the 0 that TEvalStack
    // starts with.
    return stack[0];
}

Variant TfrParser::Run(const TfrProgram& program) {
    // Programs whose text could not be compiled are read directly at every run.
    if (program.fromText) return InterpretPostfix(program.postfix);
    using TKind = TfrProgramStep::TKind;
    TEvalStack stack;
    int sp = -1; // index of the top slot
    auto push = [&](Variant&& v) {
        if (sp + 1 >= StackSize) throw EParserError(STooComplex);
        ++sp;
        stack.put(sp, std::move(v));
    };
    for (const TfrProgramStep& step : program.steps) {
        switch (step.Kind) {
        case TKind::Operator:
            applyOperator(stack, sp, QChar(step.Op));
            break;
        case TKind::Constant:
            // The constant is copied into the stack, so changing the stack never changes the
            // program.
            push(Variant(step.Value));
            break;
        case TKind::Number: {
            // read again only when the decimal separator changed since
            const QChar separator = FormatSettings.DecimalSeparator;
            // A clear Value means the number has not been read yet. A step read under ',' is read
            // again after the separator becomes '.'.
            if (step.ValueSeparator != separator || VarIsClear(step.Value)) {
                QString t = step.Text;
                t.replace(u'.', separator);
                t.replace(u',', separator);
                step.Value = Variant(StrToFloat(t));
                step.ValueSeparator = separator;
            }
            push(Variant(step.Value));
            break;
        }
        case TKind::Name: {
            Variant v;
            // The step's own slot goes to the hook, which can keep what it found for this place in
            // the expression across runs.
            valueHook(step.Text, v, step.Slot);
            push(std::move(v));
            break;
        }
        case TKind::Builtin:
            push(runBuiltin(step));
            break;
        case TKind::Function: {
            // A call with more than three arguments compiles, but it is refused here, each time it
            // is reached.
            if (step.ArgCount > MaxArguments) throw EParserError(STooManyArgs);
            Variant result;
            // The arguments are their source text, as compile stored them.
            callHook(step.Text, step.Args[0], step.Args[1], step.Args[2], result, step.Slot);
            push(std::move(result));
            break;
        }
        case TKind::Array:
            // The GETARRAY text built by compile is evaluated at each run through the expression
            // cache.
            push(Calc(step.Text));
            break;
        }
    }
    return stack[0];
}

// ---- aggregate search -------------------------------------------------------------------

TfrFunctionSplitter::TfrFunctionSplitter(QStringList* matchFuncs, QStringList* splitTo,
                                         TfrVariables* variables)
    : FMatchFuncs(matchFuncs), FSplitTo(splitTo), FVariables(variables) {}

// Starts the search at depth 0. Matches are appended to the list given to the constructor, after
// anything it already holds.
void TfrFunctionSplitter::Split(const QString& s) {
    split(s, 0);
}

void TfrFunctionSplitter::split(const QString& text, int depth) {
    // Variables that name each other would recurse without end; such chains stop here.
    if (depth > 32) return;
    const QString s = Trim(text);
    // A quoted string is a constant, so nothing inside it is searched.
    if (s.startsWith(u'\'')) return;
    auto variableText = [&](const QString& name, QString& value) {
        // Only names the variable list knows are expanded. Their value is searched as text.
        if (!FVariables || FVariables->IndexOf(name) < 0) return false;
        value = VarToStr(FVariables->GetVariable(name));
        return true;
    };
    int i = 1;
    while (i <= s.size()) {
        if (at(s, i).unicode() <= ' ') {
            ++i;
            continue;
        }
        if (at(s, i) == u'[') {
            int end;
            QString name = GetBracketedName(s, i, end);
            QString value;
            // A bracketed name that is not a variable is searched as it is written, so [SUM(x)]
            // still finds SUM(x).
            split(variableText(name, value) ? value : name, depth + 1);
            i = end + 1;
            continue;
        }
        const int k = i;
        QString name = FParser.GetIdentifier(s, i);
        if (at(s, i) == u'(') {
            QStringList args = FParser.GetParameters(s, i);
            // Arguments are searched before the call itself is matched, so inner calls come first.
            // For SUM(MAX(a)), with both names listed, MAX(a) is appended before SUM(MAX(a)).
            for (int a = 0; a < std::min<int>(args.size(), TfrParser::MaxArguments); ++a)
                split(args[a], depth + 1);
            if (FMatchFuncs && FSplitTo) {
                for (const QString& f : *FMatchFuncs) {
                    // Names are compared case-insensitively. A call matching several entries is
                    // appended once, but a call that occurs twice in the text is appended twice.
                    if (AnsiSameText(f, Trim(name))) {
                        // The call is appended as written, from its name through its ')', trimmed.
                        FSplitTo->append(Trim(s.mid(k - 1, i - k)));
                        break;
                    }
                }
            }
            continue;
        }
        QString value;
        // A plain identifier that names a variable is searched through the variable's text.
        if (!name.isEmpty() && variableText(name, value)) {
            split(value, depth + 1);
            continue;
        }
        QChar c = at(s, i);
        if (c == u' ' || c == u'\r' || c == u'*' || c == u'+' || c == u'-' || c == u'/' ||
            c == u'<' || c == u'=' || c == u'>') {
            ++i;
            continue;
        }
        // Nothing could be read or stepped over here, for example at ')' or ';', so the search of
        // this text ends.
        if (name.isEmpty()) break;
    }
}
