/*
 * Compiles a PostScript calculator program once, in the constructor, and runs it on an operand
 * stack at each Calculate. The reader delivers one token at a time to ParseProcedure, which lays
 * nested procedures out in the flat array m_code, each header directly before its body. Calculate
 * pushes the inputs, runs the outer level, then the braced program that this leaves on the stack,
 * and takes the outputs from the top. ExecuteProcedure checks each operator's stack needs against
 * kEffects before Execute hands it on, so the operator code reads its fixed operands unchecked.
 * The stack and step count are members, so runs of one object must not overlap.
 */
#include "color/pdfcalculator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "radeze/bselog.h"

namespace PDF {
namespace {

// The values index kEffects, so a new operator needs its entry there at the same position.
// ReadName also stores them in m_iToken, next to the eToken kinds, so the two sets of values must
// not overlap.
enum TOpcode : int {
    eAbs = 0,
    eCvi,
    eFloor,
    eMod,
    eSin,
    eAdd,
    eCvr,
    eIdiv,
    eMul,
    eSqrt,
    eAtan,
    eDiv,
    eLn,
    eNeg,
    eSub,
    eCeiling,
    eExp,
    eLog,
    eRound,
    eTruncate,
    eCos,
    eAnd,
    eFalse,
    eLe,
    eNot,
    eTrue,
    eBitshift,
    eGe,
    eLt,
    eOr,
    eXor,
    eEq,
    eGt,
    eNe,
    eIf,
    eIfelse,
    eCopy,
    eExch,
    ePop,
    eDup,
    eIndex,
    eRoll,
    eOpcodeCount
};

struct TOperatorName {
    const char* name;
    int opcode;
};

// Sorted by name for the binary search.
constexpr TOperatorName kOperators[] = {
    {"abs", eAbs},       {"add", eAdd},           {"and", eAnd},
    {"atan", eAtan},     {"bitshift", eBitshift}, {"ceiling", eCeiling},
    {"copy", eCopy},     {"cos", eCos},           {"cvi", eCvi},
    {"cvr", eCvr},       {"div", eDiv},           {"dup", eDup},
    {"eq", eEq},         {"exch", eExch},         {"exp", eExp},
    {"false", eFalse},   {"floor", eFloor},       {"ge", eGe},
    {"gt", eGt},         {"idiv", eIdiv},         {"if", eIf},
    {"ifelse", eIfelse}, {"index", eIndex},       {"le", eLe},
    {"ln", eLn},         {"log", eLog},           {"lt", eLt},
    {"mod", eMod},       {"mul", eMul},           {"ne", eNe},
    {"neg", eNeg},       {"not", eNot},           {"or", eOr},
    {"pop", ePop},       {"roll", eRoll},         {"round", eRound},
    {"sin", eSin},       {"sqrt", eSqrt},         {"sub", eSub},
    {"true", eTrue},     {"truncate", eTruncate}, {"xor", eXor},
};
// This catches a missing or surplus name, but not one out of order, which the binary search could
// then fail to find.
static_assert(std::size(kOperators) == eOpcodeCount);

// ExecuteProcedure uses both numbers before an operator runs: takes against underflow, the
// difference against overflow. For dup, {1, 2} means that one operand must be there and one slot
// free.
struct TStackEffect {
    int takes;
    int leaves;
};

// Operands each operator takes and leaves, by opcode (copy and roll: only
// their counts).
constexpr TStackEffect kEffects[eOpcodeCount] = {
    {1, 1}, {1, 1}, {1, 1}, {2, 1}, {1, 1}, {2, 1}, {1, 1}, {2, 1}, {2, 1}, {1, 1}, {2, 1},
    {2, 1}, {1, 1}, {1, 1}, {2, 1}, {1, 1}, {2, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {2, 1},
    {0, 1}, {2, 1}, {1, 1}, {0, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1},
    {2, 1}, {2, 0}, {3, 0}, {1, 0}, {2, 2}, {1, 0}, {1, 2}, {1, 1}, {2, 0},
};

// One more than the longest operator name, so that a word cut to this length cannot turn into an
// operator: "truncated" keeps its final d and does not match "truncate".
constexpr int kMaxNameLength = 9;
// An exponent beyond this makes every mantissa overflow or vanish already.
constexpr int kMaxExponent = 100000;
// The operators sin, cos and atan measure angles in degrees, the C++ functions in radians.
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kLn10 = 2.302585092994046;

bool IsWhiteSpace(int c) {
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool IsDelimiter(int c) {
    return c == '%' || c == '(' || c == ')' || c == '/' || c == '<' || c == '>' || c == '[' || c == ']' ||
           c == '{' || c == '}';
}

// The end of input, -1, is not regular either, which ends the loops that read numbers and names.
// Delimiters end a word without being consumed, so "add}" gives the operator and then the brace.
bool IsRegular(int c) {
    return c >= 0 && !IsWhiteSpace(c) && !IsDelimiter(c);
}

// Keeps the low 32 bits, so integer results wrap: 2147483647 + 1 becomes -2147483648. Callers
// compute in long long, where the sum, difference or product of two ints cannot overflow.
int Wrap(long long value) {
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<unsigned long long>(value)));
}

// x truncated toward zero, the nearest end of the 32-bit range beyond it,
// and 0 for a value that is no number.
int SaturatingInteger(double x) {
    // Only a NaN differs from itself. It has to be caught first, since it would fail both range
    // tests and reach the cast, which is undefined for it.
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<int>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

double RealOf(const CCalculator::COperand& operand) {
    switch (operand.kind) {
        case CCalculator::eBoolean:
            return operand.boolean ? 1.0 : 0.0;
        case CCalculator::eInteger:
            return operand.integer;
        case CCalculator::eReal:
            return operand.real;
        default:
            return 0.0;
    }
}

// Whatever is neither real nor boolean is read as an integer, so a procedure must not get here;
// Execute refuses those beforehand.
int IntegerOf(const CCalculator::COperand& operand) {
    return operand.kind == CCalculator::eReal      ? SaturatingInteger(operand.real)
           : operand.kind == CCalculator::eBoolean ? int{operand.boolean}
                                                   : operand.integer;
}

CCalculator::COperand Real(double value) {
    CCalculator::COperand operand{CCalculator::eReal, {}};
    operand.real = value;
    return operand;
}

CCalculator::COperand Integer(int value) {
    CCalculator::COperand operand{CCalculator::eInteger, {}};
    operand.integer = value;
    return operand;
}

CCalculator::COperand Boolean(bool value) {
    CCalculator::COperand operand{CCalculator::eBoolean, {}};
    operand.boolean = value;
    return operand;
}

// Whether the operator may take a procedure among its operands: only those
// that move operands around and the conditionals (which check their own).
bool TakesProcedures(int opcode) {
    // Copy, index and roll are not listed because their entries in kEffects cover just the counts.
    // Those counts are therefore checked, while the operands they move may be procedures.
    return opcode == eDup || opcode == eExch || opcode == ePop || opcode == eIf || opcode == eIfelse;
}

// Operators whose first operand (from the top) is a count.
bool TakesCount(int opcode) {
    return opcode == eCopy || opcode == eIndex || opcode == eRoll;
}

bool Fail(const char* message) {
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, message);
    return false;
}

// The arctangent comes back between -180 and 180 degrees and is moved into the range from 0 up: -1
// over 1 gives -45 and so 315.
double Atan(double numerator, double denominator) {
    const double degrees = std::atan2(numerator, denominator) / kRadiansPerDegree;
    return degrees < 0.0 ? degrees + 360.0 : degrees;
}

// Shift counts are reduced modulo 32 because C++ leaves a shift by the full width undefined: 33
// shifts left by 1. The left shift works on unsigned bits, and the count is negated in long long
// since the smallest int has no positive counterpart. A negative shift goes right and keeps the
// sign: -8 by -1 gives -4.
int Bitshift(int value, int shift) {
    const auto bits = static_cast<std::uint32_t>(value);
    if (shift > 0) return static_cast<int>(bits << (shift % 32));
    const int right = static_cast<int>(-static_cast<long long>(shift) % 32);
    return value >> right;
}

bool Compare(int opcode, double lower, double top) {
    switch (opcode) {
        case eEq:
            return lower == top;
        case eNe:
            return lower != top;
        case eGt:
            return lower > top;
        case eGe:
            return lower >= top;
        case eLt:
            return lower < top;
        default:
            return lower <= top;
    }
}

}  // namespace

// ParseProcedure starts by looking at m_iToken, so the first token has to be read before it.
// Without a usable stream Peek reports the end at once, and the program is a single empty
// procedure. The stream is needed for parsing alone and is let go afterwards.
CCalculator::CCalculator(IByteStream* stream) {
    if (stream != nullptr && stream->IsValid())
        m_pStream = new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<IByteStream>(stream), false, 8192);
    GetNextToken();
    ParseProcedure(0);
    m_pStream = nullptr;
}

// ------------------------------------------------------------ reading

int CCalculator::Peek() {
    // One character of lookahead, kept until it is taken, so that a loop may test the same
    // character several times.
    if (m_nPeeked == kNothingPeeked) m_nPeeked = m_pStream != nullptr ? m_pStream->ReadChar() : -1;
    return m_nPeeked;
}

void CCalculator::GetNextToken() {
    for (;;) {
        m_iToken = eTokenNone;
        const int c = Peek();
        if (c < 0) {
            m_iToken = eTokenEndOfProgram;
            return;
        }
        if (c == '{' || c == '}') {
            Take();
            m_iToken = c == '{' ? eTokenBegin : eTokenEnd;
            return;
        }
        if (IsWhiteSpace(c)) {
            while (IsWhiteSpace(Peek())) Take();
            continue;
        }
        // The line end is left in place for the white space branch of the next round. The test for
        // the end of input stops a comment on the last line.
        if (c == '%') {
            while (Peek() >= 0 && Peek() != '\n' && Peek() != '\r') Take();
            continue;
        }
        if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'))
            ReadNumber();
        else
            ReadName();
        return;
    }
}

// Reads one word as an integer or a real. For "-12.5e1" the digits give 12, the fraction raises
// real to 12.5, the exponent makes it 125 and the sign, applied last, -125.
void CCalculator::ReadNumber() {
    m_iToken = eTokenInteger;
    // The value is built up twice, as whole and as real, because the kind of the number is not
    // settled until the word ends.
    long long whole = 0;
    double real = 0.0, weight = 1.0;
    bool negative = false, fraction = false, exponentMode = false, exponentNegative = false;
    int exponent = 0;
    do {
        const int c = Peek();
        Take();
        if (c == '.') {
            // Only an integer turns into a real, so a word already marked as an error stays one.
            if (m_iToken == eTokenInteger) m_iToken = eTokenReal;
            fraction = true;
            weight = 1.0;
        } else if (c == 'E' || c == 'e') {
            if (m_iToken == eTokenInteger) m_iToken = eTokenReal;
            exponentMode = true;
            exponent = 0;
            exponentNegative = false;
        } else if (c == '-' || c == '+') {
            (exponentMode ? exponentNegative : negative) = c == '-';
        } else if (c >= '0' && c <= '9') {
            const int digit = c - '0';
            if (exponentMode) {
                // The cap is applied at each digit, which keeps exponent from overflowing however
                // many digits follow.
                exponent = std::min(exponent * 10 + digit, kMaxExponent);
            } else if (fraction) {
                weight /= 10.0;
                real += digit * weight;
            } else {
                // Counted no further than beyond the 32-bit range, where the
                // literal becomes a real.
                whole = std::min(whole * 10 + digit, 1LL << 40);
                real = real * 10.0 + digit;
            }
        } else {
            // The loop goes on to the end of the word, so the rest of a malformed number is not
            // read as a token of its own.
            m_iToken = eTokenError;
            exponentMode = false;
            negative = false;
        }
    } while (IsRegular(Peek()));
    if (exponentMode) real *= std::pow(10.0, exponentNegative ? -exponent : exponent);
    // The sign has to be applied before the range test: -2147483648 still is an integer, whereas
    // 2147483648 becomes a real and takes its value from real.
    if (negative) {
        whole = -whole;
        real = -real;
    }
    if (m_iToken == eTokenInteger &&
        (whole > std::numeric_limits<int>::max() || whole < std::numeric_limits<int>::min()))
        m_iToken = eTokenReal;
    m_iValue = m_iToken == eTokenInteger ? static_cast<int>(whole) : 0;
    m_dValue = real;
}

void CCalculator::ReadName() {
    int length = 0;
    // At least one character is taken even if it is a delimiter such as '[', which GetNextToken
    // also sends here. Without that the reader would not advance. Characters beyond the limit are
    // read but dropped.
    do {
        const int c = Peek();
        Take();
        if (length < kMaxNameLength) m_szName[length++] = static_cast<char>(c);
    } while (IsRegular(Peek()));
    m_szName[length] = '\0';
    const auto* end = std::end(kOperators);
    // The search gives the first entry not less than the name, which may be a different operator,
    // hence the comparison for equality below.
    const auto* found = std::lower_bound(
        std::begin(kOperators), end, m_szName,
        [](const TOperatorName& entry, const char* name) { return std::strcmp(entry.name, name) < 0; });
    m_iToken = found != end && std::strcmp(found->name, m_szName) == 0 ? found->opcode : eTokenError;
}

CCalculator::COperand& CCalculator::AddCode(TKind kind) {
    m_code.push_back(COperand{kind, {}});
    return m_code.back();
}

// For "{ 2 mul }" the outer header is item 0, the braced one item 1, and 2 and mul are items 2 and
// 3. The inner header gets first 2 and length 2, the outer one first 1 and length 3, since a
// length includes nested headers and bodies.
void CCalculator::ParseProcedure(int nesting) {
    // The header is remembered by its index, because adding items may move the array and leave a
    // reference dangling.
    const std::size_t index = m_code.size();
    AddCode(eProcedure).procedure.first = static_cast<int>(index + 1);
    for (;;) {
        // A program beyond the limits ends as at a token that is not one.
        if (m_code.size() >= static_cast<std::size_t>(kMaxCodeItems) ||
            (m_iToken == eTokenBegin && nesting >= kMaxNesting))
            m_iToken = eTokenError;
        if (m_iToken == eTokenBegin) {
            GetNextToken();
            ParseProcedure(nesting + 1);
            // The closing brace is consumed here, not in the nested call. Any other ending leaves
            // its token in place, so the enclosing levels stop at it as well, each with its length
            // filled in.
            if (m_iToken == eTokenEnd) GetNextToken();
            continue;
        }
        if (m_iToken == eTokenError || m_iToken == eTokenNone)
            CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Error token");
        if (m_iToken == eTokenEnd || m_iToken == eTokenEndOfProgram || m_iToken == eTokenError ||
            m_iToken == eTokenNone) {
            m_code[index].procedure.length = static_cast<int>(m_code.size() - index - 1);
            return;
        }
        if (m_iToken == eTokenInteger)
            AddCode(eInteger).integer = m_iValue;
        else if (m_iToken == eTokenReal)
            AddCode(eReal).real = m_dValue;
        else
            AddCode(eOperator).opcode = m_iToken;
        GetNextToken();
    }
}

// ------------------------------------------------------------ running

bool CCalculator::Calculate(const double* in, int inputs, double* out, int outputs) {
    if (m_code.empty()) return false;
    m_nStack = 0;
    m_nSteps = 0;
    // The first input lies deepest. All inputs are reals, so integer arithmetic arises only from
    // integer literals and operators that yield integers.
    for (int i = 0; i < inputs && i < kStackSize; ++i) m_stack[m_nStack++] = Real(in[i]);
    if (!ExecuteProcedure(m_code[0], 0)) return false;
    // The program's braced procedure was only pushed by the outer level.
    if (m_nStack > 0 && Top().kind == eProcedure) {
        // Copied, because the run reuses the stack slot it was in.
        const COperand program = m_stack[--m_nStack];
        if (!ExecuteProcedure(program, 0)) return false;
    }
    // The top of the stack is the last output, so they are filled from the end. With three outputs
    // and two results left, out[2] and out[1] are written and out[0] keeps its value.
    for (int j = outputs - 1; j >= 0 && m_nStack > 0; --j) {
        const COperand& operand = m_stack[--m_nStack];
        if (operand.kind != eProcedure) out[j] = RealOf(operand);
    }
    return true;
}

bool CCalculator::Push(const COperand& operand) {
    // Literals leave room for one operator result.
    if (m_nStack > kStackSize - 2) return Fail("PostScript: Stack overflow");
    m_stack[m_nStack++] = operand;
    return true;
}

bool CCalculator::ExecuteProcedure(const COperand& procedure, int depth) {
    if (depth > kMaxNesting) return Fail("PostScript: Stack overflow");
    const int end = procedure.procedure.first + procedure.procedure.length;
    for (int i = procedure.procedure.first; i < end; ++i) {
        // The count runs through the whole Calculate, nested procedures included. It is not
        // lowered after a failure, so an enclosing procedure that goes on after a conditional
        // fails at its next item too.
        if (++m_nSteps > kMaxSteps) return Fail("PostScript: Too many operations");
        const COperand& item = m_code[i];
        if (item.kind != eOperator) {
            if (!Push(item)) return false;
            // A procedure is pushed, not run, and its body follows directly in m_code, so it is
            // stepped over: a header at 1 with length 2 moves i to 3, and the loop goes on at 4.
            if (item.kind == eProcedure) i += item.procedure.length;
            continue;
        }
        // This also guards the index into kEffects. An unknown operator is logged and skipped, and
        // the run continues.
        if (item.opcode < 0 || item.opcode >= eOpcodeCount) {
            CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Unknown operator.");
            continue;
        }
        const TStackEffect effect = kEffects[item.opcode];
        if (m_nStack < effect.takes) return Fail("PostScript: Stack underflow");
        if (effect.leaves - effect.takes > kStackSize - m_nStack) return Fail("PostScript: Stack overflow");
        if (!Execute(item.opcode, depth)) return false;
    }
    return true;
}

bool CCalculator::Execute(int opcode, int depth) {
    const int takes = kEffects[opcode].takes;
    if (!TakesProcedures(opcode))
        for (int k = 0; k < takes; ++k)
            if (Top(k).kind == eProcedure) return Fail("PostScript: Type check");
    if (opcode == eIf || opcode == eIfelse) return ExecuteConditional(opcode, depth);
    // Handled here because these two take no operand, while ExecuteArithmetic starts by reading
    // the top.
    if (opcode == eTrue || opcode == eFalse) {
        m_stack[m_nStack++] = Boolean(opcode == eTrue);
        return true;
    }
    if (TakesCount(opcode) || opcode == eDup || opcode == eExch || opcode == ePop)
        return ExecuteStackOperator(opcode);
    return ExecuteArithmetic(opcode);
}

bool CCalculator::ExecuteConditional(int opcode, int depth) {
    const int procedures = opcode == eIf ? 1 : 2;
    for (int k = 0; k < procedures; ++k)
        if (Top(k).kind != eProcedure) return Fail("PostScript: Type check");
    if (Top(procedures).kind != eBoolean) return Fail("PostScript: Type check");
    const bool condition = Top(procedures).boolean;
    // For ifelse the top is the procedure for false and the one below it that for true. The choice
    // is copied, since its slot is given up before it runs.
    const COperand chosen = opcode == eIf ? Top() : condition ? Top(1) : Top();
    m_nStack -= procedures + 1;
    // An error stops only the procedure in which it occurs.
    if (opcode == eIfelse || condition) ExecuteProcedure(chosen, depth + 1);
    return true;
}

bool CCalculator::ExecuteStackOperator(int opcode) {
    switch (opcode) {
        case eDup:
            // Top() depends on m_nStack, so the copy has to be made before the count goes up.
            m_stack[m_nStack] = Top();
            ++m_nStack;
            return true;
        case eExch:
            std::swap(Top(), Top(1));
            return true;
        case ePop:
            --m_nStack;
            return true;
        case eCopy: {
            const int n = IntegerOf(Top());
            const int below = m_nStack - 1;
            // Testing n against the operands present comes first, which also keeps the sum in the
            // next line small.
            if (n < 0 || n > below) return Fail("PostScript: Stack underflow");
            if (m_nStack + n > kStackSize - 1) return Fail("PostScript: Stack overflow");
            --m_nStack;
            // The count is gone by now, so "1 2 2 copy" leaves 1 2 1 2. Source and target adjoin
            // but do not overlap.
            std::copy_n(m_stack + m_nStack - n, n, m_stack + m_nStack);
            m_nStack += n;
            return true;
        }
        case eIndex: {
            const int n = IntegerOf(Top());
            if (n < 0 || n >= m_nStack - 1) return Fail("PostScript: Stack underflow");
            // The count itself is on top, hence n + 1. Its slot receives the result, so the depth
            // stays the same: 7 8 9 2 index leaves 7 8 9 7.
            Top() = Top(n + 1);
            return true;
        }
        default: {
            const int n = IntegerOf(Top(1)), j = IntegerOf(Top());
            m_nStack -= 2;
            // Besides making such a roll do nothing, this keeps the remainder below from dividing
            // by zero.
            if (n <= 0) return true;
            if (n > m_nStack) return Fail("PostScript: Stack underflow");
            // Brings j into 0 to n - 1, negative values included. For a b c 3 -1 roll the shift is
            // 2, the rotation starts at the second operand, and b c a is left.
            const int shift = (j % n + n) % n;
            COperand* first = m_stack + m_nStack - n;
            std::rotate(first, first + (n - shift), m_stack + m_nStack);
            return true;
        }
    }
}

bool CCalculator::ExecuteArithmetic(int opcode) {
    COperand& top = Top();
    const bool unary = kEffects[opcode].takes == 1;
    // The result goes where the deepest operand was. For a unary operator that is the top itself,
    // so x and y are then equal.
    COperand& target = unary ? top : Top(1);
    const COperand lower = target;
    const bool integers = lower.kind == eInteger && top.kind == eInteger;
    const double x = RealOf(lower), y = RealOf(top);
    // Starting from the operand means that a case which assigns nothing leaves it as it was, such
    // as floor of an integer or abs of a boolean.
    COperand result = target;
    switch (opcode) {
        case eAbs:
            if (top.kind == eInteger)
                result = Integer(Wrap(top.integer < 0 ? -(long long)top.integer : top.integer));
            if (top.kind == eReal) result = Real(std::fabs(top.real));
            break;
        case eNeg:
            if (top.kind == eInteger) result = Integer(Wrap(-(long long)top.integer));
            if (top.kind == eReal) result = Real(-top.real);
            break;
        case eAdd:
            result = integers ? Integer(Wrap((long long)lower.integer + top.integer)) : Real(x + y);
            break;
        case eSub:
            result = integers ? Integer(Wrap((long long)lower.integer - top.integer)) : Real(x - y);
            break;
        case eMul:
            result = integers ? Integer(Wrap((long long)lower.integer * top.integer)) : Real(x * y);
            break;
        case eDiv:
            if (y == 0.0) CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "PostScript: Argument of 'div' is zero");
            result = Real(y == 0.0 ? x : x / y);
            break;
        case eIdiv:
        case eMod: {
            // In long long even -2147483648 / -1 is defined; its quotient then wraps back to
            // -2147483648. The remainder takes the sign of the dividend: -7 mod 3 is -1.
            const long long divisor = IntegerOf(top), dividend = IntegerOf(lower);
            if (divisor == 0) {
                CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, opcode == eIdiv
                                                            ? "PostScript: Argument of 'idiv' is zero"
                                                            : "PostScript: Argument of 'mod' is zero");
                break;
            }
            result = Integer(Wrap(opcode == eIdiv ? dividend / divisor : dividend % divisor));
            break;
        }
        case eCeiling:
        case eFloor:
            if (top.kind == eReal)
                result = Real(opcode == eCeiling ? std::ceil(top.real) : std::floor(top.real));
            break;
        case eRound:
            if (top.kind == eReal)
                result = Integer(SaturatingInteger(top.real >= 0 ? top.real + 0.5 : top.real - 0.5));
            break;
        case eTruncate:
            if (top.kind == eReal) result = Real(std::trunc(top.real));
            break;
        case eCvi:
            result = Integer(IntegerOf(top));
            break;
        case eCvr:
            result = Real(y);
            break;
        case eSqrt:
            if (y < 0.0) CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "PostScript: argument of sqrt is negative");
            result = Real(y < 0.0 ? y : std::sqrt(y));
            break;
        case eSin:
        case eCos:
            result = Real(opcode == eSin ? std::sin(y * kRadiansPerDegree) : std::cos(y * kRadiansPerDegree));
            break;
        case eAtan:
            if (x == 0.0 && y == 0.0) CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "PostScript: atan(0/0)");
            // A zero denominator is settled without Atan: a positive x gives 90, a negative one
            // 270, and zero stays zero.
            result = Real(y != 0.0 ? Atan(x, y) : x > 0.0 ? 90.0 : x < 0.0 ? 270.0 : x);
            break;
        case eExp:
            result = Real(std::pow(x, y));
            break;
        case eLn:
        case eLog:
            result = Real(opcode == eLn ? std::log(y) : std::log(y) / kLn10);
            break;
        case eAnd:
        case eOr:
        case eXor: {
            // Two booleans give a boolean, any other pair an integer: true and false is false,
            // while true and 6 counts as 1 & 6 and gives the integer 0.
            const bool booleans = lower.kind == eBoolean && top.kind == eBoolean;
            const int a = IntegerOf(lower), b = IntegerOf(top);
            const int bits = opcode == eAnd ? (a & b) : opcode == eOr ? (a | b) : (a ^ b);
            result = booleans ? Boolean(bits != 0) : Integer(bits);
            break;
        }
        // A boolean is inverted logically, an integer bit by bit, so 5 becomes -6.
        case eNot:
            if (top.kind == eBoolean) result = Boolean(!top.boolean);
            if (top.kind == eInteger) result = Integer(~top.integer);
            break;
        case eBitshift:
            result = Integer(Bitshift(IntegerOf(lower), IntegerOf(top)));
            break;
        default: {
            // One real operand is enough to compare both as reals. Otherwise booleans count as 0
            // and 1, so true eq 1 holds.
            const bool reals = lower.kind == eReal || top.kind == eReal;
            result =
                Boolean(reals ? Compare(opcode, x, y) : Compare(opcode, IntegerOf(lower), IntegerOf(top)));
            break;
        }
    }
    // For two operands the upper one is dropped first, so that the result replaces the lower one.
    if (!unary) --m_nStack;
    Top() = result;
    return true;
}

}  // namespace PDF
