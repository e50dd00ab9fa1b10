/*
 * Interprets Type 1 charstrings and writes new ones. Parse puts numbers on an operand stack and
 * hands each operator to OnOperation, which checks the stack and runs it; the effects go out
 * through hooks that subclasses override. The width parser stops at the first side bearing, while
 * the copier turns the hooks back into bytes through a generator. Subroutines and accent
 * components run in nested Parse calls that share the stack, the current point and the budgets, so
 * a subclass resets stack and point before an outermost call.
 */
#include "zidive/fontfile/pfbcharstring.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "radeze/bsebuffer.h"
#include "radeze/bselog.h"
#include "radeze/bsemath.h"
#include "zidive/fontfile/pfb.h"
#include "zidive/object/pdfglyphlist.h"

namespace PFB {

using ZAZ::Logging::sz_Zidive;

namespace {

// Opcode 12 announces a second opcode byte. kUnknown lies outside the operand counts, so Arity can
// return it for codes it does not list.
constexpr int kEscape = 12;
constexpr int kUnknown = -1;

// The integer reading of a computed value: truncated toward zero, saturated
// to 32 bits.
std::int32_t Truncate(double value) {
    return ZAZ::Math::TruncatedWithin<std::int32_t>(value);
}

// Keeps both readings of a result: 7 divided by 2 gives the integer 3 and the real 3.5. Subroutine
// numbers and argument counts use the integer.
TOperand Computed(double value) {
    return {Truncate(value), value};
}

// Results of the blend othersubrs 14 to 18.
int BlendResults(std::int32_t othersubr) {
    // Othersubr 17 is at index 3 and yields 4 values. A number outside 14 to 18 gives 0, which
    // callers take as no blend.
    static constexpr int kResults[] = {1, 2, 3, 4, 6};
    return othersubr >= 14 && othersubr <= 18 ? kResults[othersubr - 14] : 0;
}

}  // namespace

// One Parse call: the outermost one starts the glyph's budgets.
class CType1CharStringParser::CLevel {
public:
    explicit CLevel(CType1CharStringParser& parser) : m_parser(parser) {
        // Nested calls find a depth above 0 and go on spending the same operator budget. The
        // values are reset at the start of a glyph because an error or an exception may have left
        // them in any state.
        if (m_parser.m_nDepth++ == 0) {
            m_parser.m_nSubrDepth = 0;
            m_parser.m_nOperatorsLeft = kMaxOperators;
            m_parser.m_bInSeac = false;
            m_parser.m_dOriginX = m_parser.m_dOriginY = 0;
        }
    }
    // Runs on each way out of Parse, also when the width parser's exception passes through, so the
    // next glyph counts as outermost again.
    ~CLevel() { --m_parser.m_nDepth; }
    CLevel(const CLevel&) = delete;
    CLevel& operator=(const CLevel&) = delete;

private:
    CType1CharStringParser& m_parser;
};

// The cache will hold glyph indices of this font, so the font's glyph list must not change while
// the parser is in use.
CType1CharStringParser::CType1CharStringParser(CPFB& font) : m_pPFB(font) {
    m_aComponentGlyphs.fill(kUnsearched);
}

CType1CharStringParser::~CType1CharStringParser() = default;

// A number or escape cut off by the end of the data reads its missing bytes as 0; the loop in
// Parse then ends.
unsigned char CType1CharStringParser::Get() {
    if (m_nPos >= m_nSize) {
        CVRN_LOG_ERROR(sz_Zidive, "Parser error");
        return 0;
    }
    return m_pData[m_nPos++];
}

bool CType1CharStringParser::Push(const TOperand& operand) {
    if (m_nStack >= kMaxStack) {
        CVRN_LOG_ERROR(sz_Zidive, "Stack overflow");
        return false;
    }
    m_aStack[m_nStack++] = operand;
    return true;
}

// A negative result is an error; otherwise it is the number of operands left on the stack. The
// stack is not emptied here, because a subroutine takes arguments from its caller and may leave
// results. The read position is kept in locals so that the caller's charstring resumes when a
// nested one ends normally.
int CType1CharStringParser::Parse(const unsigned char* data, std::uint64_t size) {
    const CLevel level(*this);
    const unsigned char* savedData = m_pData;
    const std::uint64_t savedSize = m_nSize;
    const std::uint64_t savedPos = m_nPos;
    m_pData = data;
    // Null data counts as empty, as for a subroutine that decrypted to nothing.
    m_nSize = data != nullptr ? size : 0;
    m_nPos = 0;
    while (m_nPos < m_nSize) {
        const int v = m_pData[m_nPos++];
        if (v <= 31) {
            const int op2 = v == kEscape ? Get() : 0;
            // The budget covers the glyph with its subroutines and components, so a few short
            // subroutines that call each other many times cannot keep the parser busy without end.
            if (m_nOperatorsLeft <= 0) {
                CVRN_LOG_ERROR(sz_Zidive, "Glyph executes more than {:d} operators", kMaxOperators);
                return kLimitError;
            }
            --m_nOperatorsLeft;
            const int result = OnOperation(v, op2);
            // Operators report how many operands to remove. kReturn is no such count and has to be
            // sorted out before the sign test and the subtraction.
            if (result == kReturn) break;
            if (result < 0) return result;
            // Handlers that take operands off themselves, such as CallSubr and Seac, return 0 so
            // that nothing is removed twice.
            m_nStack -= result;
            if (m_nStack < 0) {
                CVRN_LOG_ERROR(sz_Zidive, "Stack underflow");
                m_nStack = 0;
                return kStackError;
            }
            continue;
        }
        TOperand number;
        // Bytes 32 to 246 stand for -107 to 107. The two-byte forms follow without a gap: 247, 0
        // is 108 and 250, 255 is 3 * 256 + 255 + 108 = 1131, with 251 to 254 mirroring them below
        // zero.
        if (v <= 246) {
            number.m_iValue = v - 139;
        } else if (v <= 250) {
            number.m_iValue = (v - 247) * 256 + Get() + 108;
        } else if (v <= 254) {
            number.m_iValue = -(v - 251) * 256 - Get() - 108;
        } else {
            // Byte 255 leads a 32-bit two's complement number, high byte first: FF FF FF FE is -2.
            std::uint32_t bits = 0;
            for (int i = 0; i < 4; ++i) bits = bits << 8 | Get();
            number.m_iValue = static_cast<std::int32_t>(bits);
        }
        number.m_dValue = number.m_iValue;
        if (!Push(number)) return kStackError;
    }
    m_pData = savedData;
    m_nSize = savedSize;
    m_nPos = savedPos;
    return m_nStack;
}

// Gives the number of operands that must be present before an operator runs. This can differ from
// what the handler reports for removal: div needs 2 but removes 1, as its result stays.
int CType1CharStringParser::Arity(int op, int op2) {
    switch (op) {
        case 9:   // closepath
        case 11:  // return
        case 14:  // endchar
            return 0;
        case 4:   // vmoveto
        case 6:   // hlineto
        case 7:   // vlineto
        case 10:  // callsubr
        case 22:  // hmoveto
            return 1;
        case 1:   // hstem
        case 3:   // vstem
        case 5:   // rlineto
        case 13:  // hsbw
        case 15:  // moveto
        case 21:  // rmoveto
            return 2;
        case 30:  // vhcurveto
        case 31:  // hvcurveto
            return 4;
        case 8:  // rrcurveto
            return 6;
        case kEscape:
            break;
        default:
            return kUnknown;
    }
    switch (op2) {
        case 0:   // dotsection
        case 17:  // pop
            return 0;
        case 12:  // div
        case 16:  // callothersubr (and its arguments, checked there)
        case 33:  // setcurrentpoint
            return 2;
        case 7:  // sbw
            return 4;
        case 6:  // seac
            return 5;
        case 1:  // vstem3
        case 2:  // hstem3
            return 6;
        default:
            return kUnknown;
    }
}

// With the depth checked here, the handlers can read Value(0) to Value(arity - 1) without a test
// of their own. An unknown operator ends the parse, because there is no telling how many operands
// belong to it.
int CType1CharStringParser::OnOperation(int op, int op2) {
    const int arity = Arity(op, op2);
    if (arity == kUnknown) {
        if (op == kEscape) {
            CVRN_LOG_INFO(sz_Zidive, "Unknown operator ({:d}, {:d})", op, op2);
        } else {
            CVRN_LOG_INFO(sz_Zidive, "Unknown operator {:d}.", op);
        }
        return kStackError;
    }
    if (m_nStack < arity) {
        CVRN_LOG_ERROR(sz_Zidive, "Stack underflow");
        m_nStack = 0;
        return kStackError;
    }
    return op == kEscape ? RunEscape(op2) : RunOperator(op);
}

// During a flex the moves merely lead from one curve point to the next, so the hook stays silent
// while the point still advances for othersubr 2 to record.
void CType1CharStringParser::MoveTo(double dx, double dy) {
    if (!m_bFlex) OnMoveTo(dx, dy);
    m_dCurX += dx;
    m_dCurY += dy;
}

void CType1CharStringParser::SetSideBearing(double sbx, double sby, double wx, double wy) {
    m_dSbX = sbx;
    m_dSbY = sby;
    m_dWidthX = wx;
    m_dWidthY = wy;
    // The current point includes the origin, which shifts an accent inside seac; the hook gets the
    // bearings as the charstring states them.
    m_dCurX = m_dOriginX + sbx;
    m_dCurY = m_dOriginY + sby;
    OnSBW(sbx, sby, wx, wy);
}

// Value(0) is the top operand, so operands appear in reverse: rlineto has dx in Value(1). The path
// hooks run before the current point moves and so find the start of the segment in it.
int CType1CharStringParser::RunOperator(int op) {
    switch (op) {
        case 1:
            OnHStem(Value(1), Value(0));
            return 2;
        case 3:
            OnVStem(Value(1), Value(0));
            return 2;
        case 4:
            MoveTo(0, Value(0));
            return 1;
        case 5:
            OnLineTo(Value(1), Value(0));
            m_dCurX += Value(1);
            m_dCurY += Value(0);
            return 2;
        case 6:
            OnLineTo(Value(0), 0);
            m_dCurX += Value(0);
            return 1;
        case 7:
            OnLineTo(0, Value(0));
            m_dCurY += Value(0);
            return 1;
        case 8:
            OnCurveTo(Value(5), Value(4), Value(3), Value(2), Value(1), Value(0));
            m_dCurX += Value(5) + Value(3) + Value(1);
            m_dCurY += Value(4) + Value(2) + Value(0);
            return 6;
        case 9:
            OnClosePath();
            return 0;
        case 10:
            return CallSubr();
        case 11:
            return kReturn;
        case 13:
            SetSideBearing(Value(1), 0, Value(0), 0);
            return 2;
        case 14:
            OnEndChar();
            return 0;
        case 15:
            CVRN_LOG_INFO(sz_Zidive, "Deprecated absolute moveto operator.");
            // The target is absolute within the charstring and is turned into a step: with origin
            // 0, operand 300 and current x 120, dx is 180.
            MoveTo(m_dOriginX + Value(1) - m_dCurX, m_dOriginY + Value(0) - m_dCurY);
            return 2;
        case 21:
            MoveTo(Value(1), Value(0));
            return 2;
        case 22:
            MoveTo(Value(0), 0);
            return 1;
        case 30:
            // This curve starts vertically and ends horizontally: the operands are dy1 dx2 dy2
            // dx3, and the two left out are 0.
            OnCurveTo(0, Value(3), Value(2), Value(1), Value(0), 0);
            m_dCurX += Value(2) + Value(0);
            m_dCurY += Value(3) + Value(1);
            return 4;
        default:  // 31, the last one Arity knows
            OnCurveTo(Value(3), 0, Value(2), Value(1), 0, Value(0));
            m_dCurX += Value(3) + Value(2);
            m_dCurY += Value(1) + Value(0);
            return 4;
    }
}

int CType1CharStringParser::RunEscape(int op2) {
    switch (op2) {
        case 0:
            OnDotsection();
            return 0;
        case 1:
            OnVStem3(Value(5), Value(4), Value(3), Value(2), Value(1), Value(0));
            return 6;
        case 2:
            OnHStem3(Value(5), Value(4), Value(3), Value(2), Value(1), Value(0));
            return 6;
        case 6:
            return Seac();
        case 7:
            SetSideBearing(Value(3), Value(2), Value(1), Value(0));
            return 4;
        case 12: {
            // The quotient overwrites the dividend and the returned 1 removes the divisor: 7 2 div
            // leaves 3.5. A zero divisor gives 0 instead of an infinity.
            const double divisor = Value(0);
            m_aStack[m_nStack - 2] = Computed(divisor == 0 ? 0 : Value(1) / divisor);
            return 1;
        }
        case 16:
            return CallOtherSubr();
        case 17:
            Pop();
            return 0;
        default: {  // 33, setcurrentpoint
            // The operands are absolute charstring coordinates, so the origin of an accent is
            // added.
            m_dCurX = m_dOriginX + Value(1);
            m_dCurY = m_dOriginY + Value(0);
            OnSetCP(m_dCurX, m_dCurY);
            return 2;
        }
    }
}

int CType1CharStringParser::CallSubr() {
    // The number comes off first, so that the subroutine finds its arguments on top of the shared
    // stack.
    const std::int32_t index = Operand(0).m_iValue;
    --m_nStack;
    if (index < 0 || index >= m_pPFB.m_nSubrs || m_pPFB.m_apSubrs == nullptr) {
        CVRN_LOG_ERROR(sz_Zidive, "Invalid subr no. {:d}", index);
        return kInvalidSubr;
    }
    // Each level is a nested Parse call on the native stack, so the depth needs its own bound
    // beside the operator budget.
    if (m_nSubrDepth >= kMaxSubrNesting) {
        CVRN_LOG_ERROR(sz_Zidive, "Subroutines nest deeper than {:d} levels", kMaxSubrNesting);
        return kLimitError;
    }
    ++m_nSubrDepth;
    const int result =
        Parse(m_pPFB.m_apSubrs[index], static_cast<std::uint64_t>(m_pPFB.m_anSubrLengths[index]));
    --m_nSubrDepth;
    // A subroutine's other errors leave the calling charstring going.
    return result == kLimitError ? kLimitError : 0;
}

// Checks a callothersubr before any operand is moved, as both the number and the count come from
// the charstring.
int CType1CharStringParser::CheckOtherSubr(std::int32_t othersubr, std::int32_t n) const {
    if (n < 0) {
        CVRN_LOG_ERROR(sz_Zidive, "Invalid othersubr argument count {:d}", n);
        return kStackError;
    }
    // The top two operands are the othersubr number and n itself, so 5 operands on the stack allow
    // at most 3 arguments.
    if (n > m_nStack - 2) {
        CVRN_LOG_ERROR(sz_Zidive, "Stack underflow");
        return kStackError;
    }
    const int results = BlendResults(othersubr);
    const int masters = m_pPFB.m_nMasters;
    // A blend needs one value per result and master: othersubr 15 over 4 masters takes 2 * 4 = 8
    // arguments. They must also fit the PostScript stack, where Blend reads them. The product is
    // widened so that it cannot overflow.
    if (results != 0 &&
        (masters > CPFB::kMaxMasters || n > kMaxPSStack || static_cast<long long>(results) * masters > n)) {
        CVRN_LOG_ERROR(sz_Zidive, "Invalid blend of {:d} values over {:d} masters from {:d} arguments",
                       results, masters, n);
        return kStackError;
    }
    // Ending a flex reads all its recorded points, so an incomplete one is refused.
    if (othersubr == 0 && m_bFlex && m_nFlex < kMaxFlexPoints) {
        CVRN_LOG_ERROR(sz_Zidive, "Flex ends after {:d} points", m_nFlex);
        return kStackError;
    }
    return 0;
}

int CType1CharStringParser::CallOtherSubr() {
    const std::int32_t othersubr = Operand(0).m_iValue;
    const std::int32_t n = Operand(1).m_iValue;
    if (const int error = CheckOtherSubr(othersubr, n); error != 0) {
        m_nStack = 0;
        return error;
    }
    // From the bottom up the stack holds the arguments, n and the othersubr number. This puts the
    // top at the first argument, where the copy starts; arguments beyond kMaxPSStack are not
    // copied.
    m_nStack -= 2 + n;
    m_nPSStack = n < kMaxPSStack ? n : kMaxPSStack;
    std::memcpy(m_aPSStack, m_aStack + m_nStack, sizeof(TOperand) * static_cast<std::size_t>(m_nPSStack));
    // The hook comes before the results are stored, so it still sees the arguments. For othersubr
    // 0 the base handler also moves the current point to the end of the flex, which is then
    // returned.
    OnCallOtherSubr(othersubr, n);
    if (othersubr == 0) {
        // Charstring coordinates: an accent's own origin taken off.
        m_aPSStack[0] = Computed(m_dCurY - m_dOriginY);
        // x lies on top and is popped first, so after two pops the operand stack has x below y, as
        // setcurrentpoint expects.
        m_aPSStack[1] = Computed(m_dCurX - m_dOriginX);
        m_nPSStack = 2;
    } else if (const int results = BlendResults(othersubr)) {
        Blend(results);
    }
    return 0;
}

// The arguments are the first master's values, then for each value its differences in the other
// masters. For 2 results over 3 masters that is v0 v1 d01 d02 d11 d12, and i = 1, j = 2 reads
// index 2 + 2 + 1 = 5.
void CType1CharStringParser::Blend(int results) {
    const int masters = m_pPFB.m_nMasters;
    const double* weights = m_pPFB.m_aWeightVector;
    // A separate array, because the results go back into the array that holds the arguments. Six
    // is the largest count BlendResults gives.
    TOperand blended[6];
    for (int i = 0; i < results; ++i) {
        const double value = m_aPSStack[i].m_dValue;
        double sum = 0;
        for (int j = 0; j < masters; ++j) {
            const double delta = j == 0 ? 0 : m_aPSStack[results + i * (masters - 1) + (j - 1)].m_dValue;
            // Weights 0.25 and 0.75 with value 100 and difference 40 add up to 25 + 105 = 130.
            sum += (weights != nullptr ? weights[j] : 0) * (value + delta);
        }
        blended[i] = Computed(sum);
    }
    // The first result on top, as othersubr 0 leaves its point: the pops
    // that follow put the results on the operand stack in their order.
    for (int i = 0; i < results; ++i) m_aPSStack[results - 1 - i] = blended[i];
    m_nPSStack = results;
}

void CType1CharStringParser::Pop() {
    // With nothing to pop or no room no value moves, but the hook still runs, so the copier writes
    // the operator all the same.
    if (m_nPSStack > 0 && m_nStack < kMaxStack) m_aStack[m_nStack++] = m_aPSStack[--m_nPSStack];
    OnPop();
}

int CType1CharStringParser::Seac() {
    const std::int32_t bchar = Operand(1).m_iValue;
    const std::int32_t achar = Operand(0).m_iValue;
    if (bchar < 0 || bchar > 255 || achar < 0 || achar > 255) {
        CVRN_LOG_ERROR(sz_Zidive, "Invalid seac character codes {:d} and {:d}", bchar, achar);
        m_nStack = 0;
        return kStackError;
    }
    // One level of composition is allowed, which keeps a glyph that names itself as a component
    // from recursing.
    if (m_bInSeac) {
        CVRN_LOG_ERROR(sz_Zidive, "seac inside a component of seac");
        m_nStack = 0;
        return kStackError;
    }
    // Read before the stack is emptied: the components run on the same stack and would overwrite
    // these values.
    const double asb = Value(4), adx = Value(3), ady = Value(2);
    m_nStack = 0;
    m_bInSeac = true;
    OnSeac(asb, adx, ady, bchar, achar);
    m_bInSeac = false;
    return 0;
}

void CType1CharStringParser::ParseComponent(std::int32_t code) {
    const std::int32_t glyph = ComponentGlyph(code & 0xFF);
    if (glyph < 0 || glyph >= m_pPFB.m_nGlyphs) return;
    Parse(m_pPFB.m_apCharStrings[glyph], static_cast<std::uint64_t>(m_pPFB.m_anCharStringLengths[glyph]));
}

std::int32_t CType1CharStringParser::ComponentGlyph(std::int32_t code) {
    // A reference into the cache, so the assignment below stores the search result for later uses
    // of the code.
    std::int32_t& glyph = m_aComponentGlyphs[static_cast<std::size_t>(code)];
    if (glyph == kUnsearched) glyph = GlyphOfStandardCode(code);
    return glyph;
}

// Goes from code to standard name to glyph index by a linear search. -1 stands for a code without
// a name or a name this font lacks.
std::int32_t CType1CharStringParser::GlyphOfStandardCode(std::int32_t code) const {
    const char* name = PDF::g_szGlyph[PDF::g_iStandardEncoding[code]];
    if (*name == 0 || m_pPFB.m_aszGlyphNames == nullptr) return -1;
    for (std::int32_t glyph = 0; glyph < m_pPFB.m_nGlyphs; ++glyph) {
        const char* glyphName = m_pPFB.m_aszGlyphNames[glyph];
        if (glyphName != nullptr && std::strcmp(glyphName, name) == 0) return glyph;
    }
    return -1;
}

// The origin displaces the component as a whole. Setting it back to 0 returns the parser to the
// glyph's own coordinates.
void CType1CharStringParser::ParseSeacComponent(std::int32_t code, double x, double y) {
    m_dOriginX = m_dCurX = x;
    m_dOriginY = m_dCurY = y;
    ParseComponent(code);
    m_dOriginX = m_dOriginY = 0;
}

// Hooks without effect: a subclass overrides those it needs, while the parser itself keeps the
// current point and the metrics.
void CType1CharStringParser::OnSBW(double, double, double, double) {}
void CType1CharStringParser::OnSetCP(double, double) {}
void CType1CharStringParser::OnHStem(double, double) {}
void CType1CharStringParser::OnVStem(double, double) {}

// Splits the operator into single stems, so that a subclass handling OnHStem alone receives them;
// the copier overrides this to keep one operator.
void CType1CharStringParser::OnHStem3(double y0, double dy0, double y1, double dy1, double y2, double dy2) {
    OnHStem(y0, dy0);
    OnHStem(y1, dy1);
    OnHStem(y2, dy2);
}

void CType1CharStringParser::OnVStem3(double x0, double dx0, double x1, double dx1, double x2, double dx2) {
    OnVStem(x0, dx0);
    OnVStem(x1, dx1);
    OnVStem(x2, dx2);
}

void CType1CharStringParser::OnLineTo(double, double) {}
void CType1CharStringParser::OnMoveTo(double, double) {}
void CType1CharStringParser::OnCurveTo(double, double, double, double, double, double) {}
void CType1CharStringParser::OnClosePath() {}
void CType1CharStringParser::OnDotsection() {}
void CType1CharStringParser::OnPop() {}
void CType1CharStringParser::OnEndChar() {}

// Collects a flex over several calls. Othersubr 1 stores the start, each othersubr 2 the point
// that the preceding move reached, and othersubr 0 draws. A complete flex is the start, the
// reference point and six curve points.
void CType1CharStringParser::OnCallOtherSubr(std::int32_t othersubr, std::int32_t) {
    switch (othersubr) {
        case 1:
            m_bFlex = true;
            m_nFlex = 1;
            m_aFlexX[0] = m_dCurX;
            m_aFlexY[0] = m_dCurY;
            return;
        case 2:
            if (m_nFlex < kMaxFlexPoints) {
                m_aFlexX[m_nFlex] = m_dCurX;
                m_aFlexY[m_nFlex] = m_dCurY;
                ++m_nFlex;
            }
            return;
        case 3:
            // The usual "subr# 1 3 callothersubr pop callsubr" then calls
            // subroutine 3: replacement hints are not applied.
            m_aPSStack[0] = {3, 3.0};
            return;
        case 0:
            // CheckOtherSubr lets an othersubr 0 outside a flex pass, so the points are counted
            // again here.
            if (m_nFlex < kMaxFlexPoints) return;
            break;
        default:
            return;
    }
    const double* x = m_aFlexX;
    const double* y = m_aFlexY;
    // The collecting moves have carried the current point to the end; it is set back so that the
    // curves start where the flex began.
    m_dCurX = x[0];
    m_dCurY = y[0];
    OnFlex(x[1] - x[0], y[1] - y[0], x[2] - x[1], y[2] - y[1], x[3] - x[2], y[3] - y[2], x[4] - x[3],
           y[4] - y[3], x[5] - x[4], y[5] - y[4], x[6] - x[5], y[6] - y[5], x[7] - x[6], y[7] - y[6]);
    m_bFlex = false;
    m_nFlex = 0;
    m_dCurX = x[7];
    m_dCurY = y[7];
}

void CType1CharStringParser::OnSeac(double asb, double adx, double ady, std::int32_t bchar,
                                    std::int32_t achar) {
    // The glyph keeps its own metrics; the components' hsbw only place them.
    const double sbx = m_dSbX, sby = m_dSbY, wx = m_dWidthX, wy = m_dWidthY;
    ParseSeacComponent(bchar, 0, 0);
    // Places the accent so that its side bearing point falls at sbx + adx. With sbx 50, asb 30 and
    // adx 200 its origin is 220, and its own side bearing of 30 brings the point to 250.
    ParseSeacComponent(achar, adx + sbx - asb, ady);
    m_dSbX = sbx;
    m_dSbY = sby;
    m_dWidthX = wx;
    m_dWidthY = wy;
}

// Draws the flex as two ordinary curves. The reference point is not on the curve, so the step to
// it and the step from it to the first control point are added up.
void CType1CharStringParser::OnFlex(double dxr, double dyr, double dx1, double dy1, double dx2, double dy2,
                                    double dx3, double dy3, double dx4, double dy4, double dx5, double dy5,
                                    double dx6, double dy6) {
    OnCurveTo(dxr + dx1, dyr + dy1, dx2, dy2, dx3, dy3);
    // OnCurveTo leaves the current point to its caller, so the joint where the second curve starts
    // is set here.
    m_dCurX = m_aFlexX[4];
    m_dCurY = m_aFlexY[4];
    OnCurveTo(dx4, dy4, dx5, dy5, dx6, dy6);
}

// Runs the glyph until its side bearing and width are set, then abandons it. The result is 0
// whether or not a width was found; SetSideBearing stores the width before it calls the hook.
int CType1CharWidthParser::Parse(const unsigned char* data, std::uint64_t size) {
    m_nStack = 0;
    m_dCurX = m_dCurY = 0;
    try {
        CType1CharStringParser::Parse(data, size);
    } catch (int) {
        // Thrown by OnSBW once the width is known.
    }
    return 0;
}

void CType1CharWidthParser::OnSBW(double, double, double, double) {
    // The exception leaves nested Parse calls at once, also when the operator sits in a
    // subroutine.
    throw 0;
}

CType1CharStringGenerator::~CType1CharStringGenerator() {
    std::free(m_pData);
}

void CType1CharStringGenerator::Alloc(std::int32_t n) {
    if (m_nCapacity >= n || m_bDetached) return;
    auto* data = static_cast<unsigned char*>(std::realloc(m_pData, static_cast<std::size_t>(n)));
    if (data == nullptr) ZAZ::ThrowMemoryAllocateError();
    m_pData = data;
    m_nCapacity = n;
}

// Appends one byte, be it an opcode or part of an operand; the low 8 bits of op are kept. After a
// failure nothing more is written, so a caller can ask HasFailed once at the end.
void CType1CharStringGenerator::PutOp(std::int32_t op) {
    if (m_bFailed || m_bDetached) return;
    if (m_nLength >= kMaxGlyphBytes) {
        CVRN_LOG_ERROR(sz_Zidive, "Glyph takes more than {:d} bytes", kMaxGlyphBytes);
        m_bFailed = true;
        return;
    }
    // Doubling keeps the appends of a glyph linear in its length.
    if (m_nLength == m_nCapacity) Alloc(m_nCapacity < 128 ? 256 : 2 * m_nCapacity);
    m_pData[m_nLength++] = static_cast<unsigned char>(op);
}

void CType1CharStringGenerator::PutOpnd(std::int32_t v) {
    if (v >= -107 && v <= 107) return PutOp(v + 139);
    if (v >= -1131 && v <= 1131) {
        // Two bytes: 247 to 250 lead positive values, 251 to 254 negative.
        const std::int32_t magnitude = (v < 0 ? -v : v) - 108;
        // 200 leaves the magnitude 92 and gives 247, 92, while -200 gives 251, 92. At 1131 the
        // magnitude is 1023, which gives 250, 255.
        PutOp(magnitude / 256 + (v < 0 ? 251 : 247));
        return PutOp(magnitude % 256);
    }
    // Larger values take five bytes, high byte first; PutOp cuts each shifted value down to its
    // low byte.
    PutOp(255);
    const auto bits = static_cast<std::uint32_t>(v);
    for (int shift = 24; shift >= 0; shift -= 8) PutOp(static_cast<std::int32_t>(bits >> shift));
}

void CType1CharStringGenerator::PutOpnd(double x) {
    const double rounded = std::floor(x + 0.5);
    // A value within 1/256 of an integer is written as that integer. This also deals with 0 before
    // it would become a divisor below.
    if (std::fabs(x - rounded) < 1.0 / 256) return PutOpnd(Truncate(rounded));
    // Type 1 has no reals: the interpreter divides two integers, the
    // divisor as large as keeps the dividend within 32000.
    const double divisor = std::trunc(32000 / std::fabs(x));
    // Above 16000 in magnitude the divisor falls to 1 or less, so the rounded integer has to do.
    // The negated test catches a NaN as well.
    if (!(divisor > 1)) return PutOpnd(Truncate(rounded));
    // 12.25 gives the divisor 2612 and the dividend 31997, whose quotient is 12.25 again. For
    // small values the cap applies: 0.5 becomes 16000 32000 div.
    const double limited = std::min(divisor, 32000.0);
    PutOpnd(Truncate(limited * x));
    PutOpnd(Truncate(limited));
    PutOp(kEscape);
    PutOp(12);
}

void CType1CharStringGenerator::SBW(double sbx, double sby, double wx, double wy) {
    if (sby == 0 && wy == 0) {
        PutOpnd(sbx);
        PutOpnd(wx);
        return PutOp(13);
    }
    for (const double value : {sbx, sby, wx, wy}) PutOpnd(value);
    PutOp(kEscape);
    PutOp(7);
}

// Absolute points become steps from m_dX and m_dY, which the relative methods advance, so both
// kinds of call can be mixed.
void CType1CharStringGenerator::MoveTo(double x, double y) {
    MoveBy(x - m_dX, y - m_dY);
}

void CType1CharStringGenerator::LineTo(double x, double y) {
    LineBy(x - m_dX, y - m_dY);
}

void CType1CharStringGenerator::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    CurveBy(x1 - m_dX, y1 - m_dY, x2 - x1, y2 - y1, x3 - x2, y3 - y2);
}

void CType1CharStringGenerator::MoveBy(double dx, double dy) {
    PutMove(dx, dy, 4, 21, 22);
}

void CType1CharStringGenerator::LineBy(double dx, double dy) {
    PutMove(dx, dy, 7, 5, 6);
}

// Picks the shortest of three operators. A step of 0, 0 still writes one, as a vertical step of 0.
void CType1CharStringGenerator::PutMove(double dx, double dy, int vertical, int both, int horizontal) {
    if (dx == 0) {
        PutOpnd(dy);
        PutOp(vertical);
    } else if (dy != 0) {
        PutOpnd(dx);
        PutOpnd(dy);
        PutOp(both);
    } else {
        PutOpnd(dx);
        PutOp(horizontal);
    }
    m_dX += dx;
    m_dY += dy;
}

void CType1CharStringGenerator::CurveBy(double dx1, double dy1, double dx2, double dy2, double dx3,
                                        double dy3) {
    // A curve that starts vertically and ends horizontally needs four operands instead of six; the
    // opposite case has its own operator.
    if (dx1 == 0 && dy3 == 0) {
        for (const double value : {dy1, dx2, dy2, dx3}) PutOpnd(value);
        PutOp(30);
    } else if (dy1 == 0 && dx3 == 0) {
        for (const double value : {dx1, dx2, dy2, dy3}) PutOpnd(value);
        PutOp(31);
    } else {
        for (const double value : {dx1, dy1, dx2, dy2, dx3, dy3}) PutOpnd(value);
        PutOp(8);
    }
    m_dX += dx1 + dx2 + dx3;
    m_dY += dy1 + dy2 + dy3;
}

void CType1CharStringGenerator::ClosePath() {
    PutOp(9);
}

void CType1CharStringGenerator::EndChar() {
    PutOp(14);
}

void CType1CharStringGenerator::Seac(double asb, double adx, double ady, std::int32_t bchar,
                                     std::int32_t achar) {
    for (const double value : {asb, adx, ady}) PutOpnd(value);
    PutOpnd(bchar);
    PutOpnd(achar);
    PutOp(kEscape);
    PutOp(6);
}

// The caller takes over the block and releases it with std::free; it is null when nothing was
// written. The flag turns later Alloc and PutOp calls into no-ops, since the capacity still
// describes the block given away.
unsigned char* CType1CharStringGenerator::DetachData() {
    unsigned char* data = m_pData;
    m_pData = nullptr;
    m_bDetached = true;
    return data;
}

CType1CharStringCopier::CType1CharStringCopier(CPFB& font) : CType1CharStringParser(font) {}

CType1CharStringCopier::~CType1CharStringCopier() = default;

// Runs the glyph and writes it anew. No hook reports callsubr or div, so subroutines end up
// written in place and quotients as computed values. out is set even when the result is an error,
// so the caller has to free it either way.
int CType1CharStringCopier::Parse(const unsigned char* data, std::uint64_t size, unsigned char*& out,
                                  std::uint64_t& outLength) {
    m_dCurX = m_dCurY = 0;
    m_nStack = 0;
    m_bTooManyArguments = false;
    CType1CharStringGenerator generator;
    m_pGenerator = &generator;
    int result = CType1CharStringParser::Parse(data, size);
    m_pGenerator = nullptr;
    // A failed generator does not stop the parser, so its state is picked up here and replaces the
    // parser's result. Too many arguments count just when the parser reported no error.
    if (generator.HasFailed())
        result = kLimitError;
    else if (m_bTooManyArguments && result >= 0)
        result = kStackError;
    outLength = static_cast<std::uint64_t>(generator.GetLength());
    out = generator.DetachData();
    return result;
}

void CType1CharStringCopier::PutCommand(std::initializer_list<double> operands, std::int32_t op,
                                        std::int32_t op2) {
    for (const double value : operands) m_pGenerator->PutOpnd(value);
    m_pGenerator->PutOp(op);
    // A negative op2 means a one-byte operator; 0 cannot serve for that, as it is the second byte
    // of dotsection.
    if (op2 >= 0) m_pGenerator->PutOp(op2);
}

void CType1CharStringCopier::OnSBW(double sbx, double sby, double wx, double wy) {
    m_pGenerator->SBW(sbx, sby, wx, wy);
}

void CType1CharStringCopier::OnSetCP(double x, double y) {
    PutCommand({x, y}, kEscape, 33);
}

void CType1CharStringCopier::OnHStem(double y, double dy) {
    PutCommand({y, dy}, 1);
}

void CType1CharStringCopier::OnVStem(double x, double dx) {
    PutCommand({x, dx}, 3);
}

void CType1CharStringCopier::OnHStem3(double y0, double dy0, double y1, double dy1, double y2, double dy2) {
    PutCommand({y0, dy0, y1, dy1, y2, dy2}, kEscape, 2);
}

void CType1CharStringCopier::OnVStem3(double x0, double dx0, double x1, double dx1, double x2, double dx2) {
    PutCommand({x0, dx0, x1, dx1, x2, dx2}, kEscape, 1);
}

// Lines, moves and curves go through the generator's relative methods, which may choose a shorter
// operator than the source had.
void CType1CharStringCopier::OnLineTo(double dx, double dy) {
    m_pGenerator->LineBy(dx, dy);
}

void CType1CharStringCopier::OnMoveTo(double dx, double dy) {
    m_pGenerator->MoveBy(dx, dy);
}

void CType1CharStringCopier::OnCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3,
                                       double dy3) {
    m_pGenerator->CurveBy(dx1, dy1, dx2, dy2, dx3, dy3);
}

void CType1CharStringCopier::OnClosePath() {
    m_pGenerator->ClosePath();
}

void CType1CharStringCopier::OnDotsection() {
    PutCommand({}, kEscape, 0);
}

// Takes the place of the base handler, so no flex is started here: its moves reach OnMoveTo and
// are written as plain moves between the othersubr calls.
void CType1CharStringCopier::OnCallOtherSubr(std::int32_t othersubr, std::int32_t n) {
    // Only the arguments the PostScript stack kept can be written back.
    if (n > kMaxPSStack) {
        CVRN_LOG_ERROR(sz_Zidive, "Othersubr {:d} takes {:d} arguments", othersubr, n);
        m_bTooManyArguments = true;
        return;
    }
    // The arguments go out first to last, then n and the number, which is the order CallOtherSubr
    // expects on the stack.
    for (int i = 0; i < n; ++i) m_pGenerator->PutOpnd(m_aPSStack[i].m_iValue);
    m_pGenerator->PutOpnd(n);
    m_pGenerator->PutOpnd(othersubr);
    m_pGenerator->PutOp(kEscape);
    m_pGenerator->PutOp(16);
}

void CType1CharStringCopier::OnPop() {
    PutCommand({}, kEscape, 17);
}

void CType1CharStringCopier::OnEndChar() {
    m_pGenerator->EndChar();
}

// Writes the operator instead of running the components, so the copied glyph relies on its base
// and accent being present in the font that receives it.
void CType1CharStringCopier::OnSeac(double asb, double adx, double ady, std::int32_t bchar,
                                    std::int32_t achar) {
    m_pGenerator->Seac(asb, adx, ady, bchar, achar);
}

}  // namespace PFB
