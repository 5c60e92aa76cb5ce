// Expression parser of the report engine: converts an expression to a postfix text that can be
// kept and evaluated many times over a small stack of variants. Names and functions it does not
// know itself go to two hooks set by its owner.
#pragma once

#include "SysUtils.h"
#include "Variant.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TfrVariables;

// Errors of report expressions: undefined names, limits of the evaluator, malformed text.
KADRION_EXCEPTION(EParserError, Exception)

// Operator codes of the postfix text (the printable operators stand for themselves).
enum : char16_t {
    opGreaterEq = 1,
    opLessEq = 2,
    opNotEq = 3,
    opOr = 4,
    opAnd = 5,
    opInt = 6,
    opFrac = 7,
    opUnMinus = 9,
    opUnPlus = 10,
    opStr = 11,
    opNot = 12,
    opMod = 13,
    opRound = 14,
};

using TGetPValueEvent = std::function<void(const QString& name, Variant& value)>;
using TFunctionEvent = std::function<void(const QString& name, const Variant& p1, const Variant& p2,
                                          const Variant& p3, Variant& value)>;

// A place a compiled expression keeps for one of its names or calls, in which the owner of the
// parser's hooks keeps what it worked out about it from one evaluation to the next (where the
// name was found, which library has the function). Empty until the owner first uses it.
class TfrSlot {
public:
    template <class T> T& Get() {
        static const char tag = 0;
        if (kind != &tag || !data) {
            data = std::make_shared<T>();
            kind = &tag;
        }
        return *static_cast<T*>(data.get());
    }

private:
    const void* kind = nullptr;
    std::shared_ptr<void> data;
};

// The hooks above with the slot of the name or the call; used instead of them when set.
using TGetSlotValueEvent = std::function<void(const QString& name, Variant& value, TfrSlot& slot)>;
using TSlotFunctionEvent =
    std::function<void(const QString& name, const Variant& p1, const Variant& p2, const Variant& p3,
                       Variant& value, TfrSlot& slot)>;

// One step of a compiled postfix text.
struct TfrProgramStep {
    enum class TKind : uint8_t {
        Operator, // Op
        Constant, // a quoted text, TRUE or FALSE: Value
        Number,   // Text read as a number with the decimal separator of its time
        Name,     // Text, as asked of the value hook
        Builtin,  // COPY, IF, STRTODATE, STRTOTIME (Text) over the argument texts
        Function, // Text (upper-cased) called through the function hook with Args
        Array,    // Text: the GETARRAY call an indexed name stands for
    };
    TKind Kind = TKind::Operator;
    char16_t Op = 0;
    QString Text;
    mutable Variant Value;
    mutable QChar ValueSeparator; // the decimal separator Value of a Number was read with
    int ArgCount = 0;
    Variant Args[3]; // the argument texts
    // Builtin: each argument compiled when first evaluated
    mutable std::shared_ptr<const class TfrProgram> ArgPrograms[3];
    mutable TfrSlot Slot;
};

// A postfix text compiled into steps: evaluated again and again without reading its text.
class TfrProgram {
public:
    const QString& Postfix() const { return postfix; }

private:
    friend class TfrParser;
    QString postfix;
    std::vector<TfrProgramStep> steps;
    // Reading the text failed somewhere (an unclosed quote, unbalanced parentheses): it is
    // evaluated from its text each time, so that the failure comes where it comes.
    bool fromText = false;
};

class TfrParser {
public:
    // Slots of the evaluation stack; deeper expressions are refused when converted.
    static constexpr int StackSize = 32;
    // Arguments a function call may have.
    static constexpr int MaxArguments = 3;

    TGetPValueEvent OnGetValue;
    TFunctionEvent OnFunction;
    TGetSlotValueEvent OnGetSlotValue;
    TSlotFunctionEvent OnSlotFunction;
    // Sets the four hooks to none.
    void ClearHooks();

    Variant Calc(const QString& expression);
    QString ToPostfix(const QString& expression);
    Variant CalcPostfix(const QString& postfix);
    // The compiled program of a postfix text (kept: the same text gives the same program) and
    // its evaluation; CalcPostfix is the two together.
    std::shared_ptr<const TfrProgram> Compile(const QString& postfix);
    Variant Run(const TfrProgram& program);
    // The postfix text evaluated as it is read, step by step, as a program does it.
    Variant InterpretPostfix(const QString& postfix);

    // Text scanners; positions are 1-based and advanced past what was read.
    QString GetIdentifier(const QString& s, int& i);
    // The quoted string at position i, quotes included; raises EConvertError when it has no
    // closing quote.
    QString GetString(const QString& s, int& i);
    // Splits the argument list that starts at the '(' at position i; the position ends after
    // the closing parenthesis. Unbalanced parentheses raise Exception with an empty message.
    QStringList GetParameters(const QString& s, int& i);
    // The first three arguments, missing ones empty.
    void GetParameters(const QString& s, int& i, QString& p1, QString& p2, QString& p3);

private:
    // The programs of the expressions and of the postfix texts met so far: the conversion
    // depends on the text alone, and a report evaluates the same few expressions for every
    // record.
    QHash<QString, std::shared_ptr<const TfrProgram>> expressionPrograms;
    QHash<QString, std::shared_ptr<const TfrProgram>> postfixPrograms;
    std::shared_ptr<const TfrProgram> compile(const QString& postfix);
    std::shared_ptr<const TfrProgram> compileExpression(const QString& expression);
    Variant runBuiltin(const TfrProgramStep& step);
    // The hooks asked, the slot ones when set.
    void valueHook(const QString& name, Variant& value, TfrSlot& slot);
    void callHook(const QString& name, const Variant& p1, const Variant& p2, const Variant& p3,
                  Variant& value, TfrSlot& slot);
    // Checks that the postfix text fits the evaluation stack and that every operator has its
    // operands, so that evaluation can neither overflow nor underflow.
    void CheckPostfix(const QString& postfix);
    Variant callFunction(const QString& name, const QStringList& args);
};

// The text between the '[' at position start and its matching ']' (nested brackets counted,
// brackets inside quotes ignored); end gets the position of that ']'. Empty text with end =
// start when the character at start is not '['.
QString GetBracketedName(const QString& s, int start, int& end);

// Walks expressions to find calls of chosen functions (the aggregates) so that bands can
// accumulate them.
class TfrFunctionSplitter {
public:
    TfrFunctionSplitter(QStringList* matchFuncs, QStringList* splitTo, TfrVariables* variables);
    virtual ~TfrFunctionSplitter() = default;
    void Split(const QString& s);

protected:
    QStringList* FMatchFuncs;
    QStringList* FSplitTo;
    TfrParser FParser;
    TfrVariables* FVariables;

private:
    void split(const QString& s, int depth);
};
