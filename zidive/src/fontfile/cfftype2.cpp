#include <cmath>
#include <utility>

#include "radeze/bselog.h"
#include "zidive/fontfile/cff.h"

namespace CFF {

using ZAZ::Logging::sz_Zidive;

namespace {

// The operators a charstring holds with the escape byte 12.
constexpr int kDotSection = 0;
constexpr int kHFlex = 34;
constexpr int kFlex = 35;
constexpr int kHFlex1 = 36;
constexpr int kFlex1 = 37;

// The arithmetic and storage operators of the escape set, which this
// interpreter does not run; every other escaped operator is unknown.
bool IsArithmetic(int escOp) {
    constexpr unsigned long long kArithmetic = 0b0111'1101'1111'0100'1101'1110'0011'1000ULL;
    return escOp < 64 && (kArithmetic >> escOp & 1) != 0;
}

}  // namespace

CType2Parser::CType2Parser(CDictionary* dictionary) : CCharStringParser(dictionary) {}

int CType2Parser::Bias(int count) {
    if (count < 1240) return 107;
    if (count < 33900) return 1131;
    return 32768;
}

const CDictionary& CType2Parser::FontDict(int glyph) const {
    const CDictionary& top = *m_pDictionary;
    if (!top.IsCIDKeyed() || top.m_nFDArray <= 0 || top.m_apFDArray == nullptr) return top;
    int fd = 0;
    if (top.m_pFDSelect != nullptr && glyph >= 0 && glyph < top.m_charStrings.m_nCount)
        fd = top.m_pFDSelect[glyph];
    return *top.m_apFDArray[fd < top.m_nFDArray ? fd : 0];
}

void CType2Parser::End(int code) {
    m_nError = code;
    throw code;
}

int CType2Parser::Parse(int glyph) {
    m_nGlyph = glyph;
    m_nError = eNoError;
    m_nHints = 0;
    m_bPathOpen = false;
    m_nStack = 0;
    m_dX = m_dY = 0;
    m_nDepth = 0;
    m_nOperators = 0;
    m_bEnded = false;
    try {
        if (m_pDictionary == nullptr || glyph < 0 || glyph >= m_pDictionary->m_charStrings.m_nCount) {
            CVRN_LOG_ERROR(sz_Zidive, "Invalid glyph no. {:8d}", glyph);
            End(eBadIndex);
        }
        m_dWidth = FontDict(glyph).m_dDefaultWidthX;
        return CCharStringParser::Parse(*m_pDictionary->m_charStrings.m_apData[glyph], false);
    } catch (int code) {
        m_nError = code;
        return 0;
    }
}

int CType2Parser::OnOperation(unsigned char op, unsigned char escOp, int n, Operand* stack) {
    if (++m_nOperators > kMaxOperators) {
        CVRN_LOG_ERROR(sz_Zidive, "Too many operators in glyph {:8d}", m_nGlyph);
        End(eTooLong);
    }
    switch (op) {
        case 1:
        case 18:
            return Stems(true, n, stack);
        case 3:
        case 23:
            return Stems(false, n, stack);
        case 19:
        case 20:
            return Mask(op == 19, n, stack);
        case 21:
            return MoveTo(n, stack, 2, false);
        case 22:
            return MoveTo(n, stack, 1, false);
        case 4:
            return MoveTo(n, stack, 1, true);
        case 5:
            if (n < 2) return 2;
            for (int i = 0; i + 1 < n; i += 2) LineTo(stack[i].dValue, stack[i + 1].dValue);
            return n;
        case 6:
        case 7:
            return AlternatingLines(op == 6, n, stack);
        case 8:
            if (n < 6) return 6;
            for (int i = 0; i + 5 < n; i += 6)
                CurveTo(stack[i].dValue, stack[i + 1].dValue, stack[i + 2].dValue, stack[i + 3].dValue,
                        stack[i + 4].dValue, stack[i + 5].dValue);
            return n;
        case 24:
        case 25:
            return CurveLine(op == 24, n, stack);
        case 26:
        case 27:
            return SameDirectionCurves(op == 27, n, stack);
        case 30:
        case 31:
            return AlternatingCurves(op == 31, n, stack);
        case 14:
            return EndChar(n, stack);
        case 10:
        case 29:
            return CallSubr(op == 29, n, stack);
        case 11:
            // The subroutine ends here, whatever follows.
            m_nPos = m_nCodeLength;
            return 0;
        case 12:
            return EscapedOperator(escOp, n, stack);
        default:
            CVRN_LOG_INFO(sz_Zidive, "Operator not supported: {:8d}", op);
            return n;
    }
}

void CType2Parser::DeclareStems(bool horizontal, int n, const Operand* stack) {
    const int first = n % 2;
    if (first == 1) OnWidth(stack[0].dValue);
    if (m_nHints + (n - first) / 2 > kMaxHints) {
        CVRN_LOG_ERROR(sz_Zidive, "Too many stem hints in glyph {:8d}", m_nGlyph);
        End(eTooManyHints);
    }
    // Each operator's first edge is absolute, the others follow the last.
    double edge = 0;
    for (int i = first; i + 1 < n; i += 2) {
        edge += stack[i].dValue;
        const double size = stack[i + 1].dValue;
        if (horizontal)
            OnHStem(edge, size);
        else
            OnVStem(edge, size);
        edge += size;
        ++m_nHints;
    }
}

int CType2Parser::Stems(bool horizontal, int n, const Operand* stack) {
    if (n < 2) return 2;
    DeclareStems(horizontal, n, stack);
    return n;
}

int CType2Parser::Mask(bool hint, int n, const Operand* stack) {
    DeclareStems(false, n, stack);
    unsigned char* mask = hint ? m_aHintMask : m_aCntrMask;
    const int bytes = (m_nHints + 7) / 8;
    for (int i = 0; i < bytes; ++i) mask[i] = static_cast<unsigned char>(Get());
    if (hint)
        OnHintMask(mask, bytes);
    else
        OnCntrMask(mask, bytes);
    return n;
}

void CType2Parser::ClosePathIfOpen() {
    if (m_bPathOpen) OnClosePath();
    m_bPathOpen = false;
}

int CType2Parser::MoveTo(int n, const Operand* stack, int args, bool vertical) {
    if (n < args) return args;
    if (n > args) OnWidth(stack[0].dValue);
    const Operand* delta = stack + (n > args ? 1 : 0);
    ClosePathIfOpen();
    double dx = delta[0].dValue, dy = 0;
    if (args == 2)
        dy = delta[1].dValue;
    else if (vertical)
        std::swap(dx, dy);
    OnMoveTo(dx, dy);
    m_dX += dx;
    m_dY += dy;
    return n;
}

void CType2Parser::LineTo(double dx, double dy) {
    m_bPathOpen = true;
    OnLineTo(dx, dy);
    m_dX += dx;
    m_dY += dy;
}

void CType2Parser::CurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) {
    m_bPathOpen = true;
    OnCurveTo(dx1, dy1, dx2, dy2, dx3, dy3);
    // Point by point, as a handler finds the curve's points.
    m_dX = m_dX + dx1 + dx2 + dx3;
    m_dY = m_dY + dy1 + dy2 + dy3;
}

int CType2Parser::AlternatingLines(bool horizontal, int n, const Operand* stack) {
    if (n < 1) return 1;
    for (int i = 0; i < n; ++i, horizontal = !horizontal) {
        if (horizontal)
            LineTo(stack[i].dValue, 0);
        else
            LineTo(0, stack[i].dValue);
    }
    return n;
}

// rcurveline (curves, then a line) and rlinecurve (lines, then a curve).
int CType2Parser::CurveLine(bool curvesFirst, int n, const Operand* stack) {
    if (n < 8) return 8;
    const auto curve = [&](int i) {
        CurveTo(stack[i].dValue, stack[i + 1].dValue, stack[i + 2].dValue, stack[i + 3].dValue,
                stack[i + 4].dValue, stack[i + 5].dValue);
    };
    int i = 0;
    if (curvesFirst) {
        for (; n - i >= 8; i += 6) curve(i);
        if (n - i >= 2) LineTo(stack[i].dValue, stack[i + 1].dValue);
        return n;
    }
    for (const int lines = (n - 8) / 2 + 1; i < 2 * lines; i += 2)
        LineTo(stack[i].dValue, stack[i + 1].dValue);
    if (n - i >= 6) curve(i);
    return n;
}

// hhcurveto (horizontal) and vvcurveto: an odd count's first operand is the
// first curve's other start delta.
int CType2Parser::SameDirectionCurves(bool horizontal, int n, const Operand* stack) {
    if (n < 4) return 4;
    double first = n % 2 == 1 ? stack[0].dValue : 0;
    for (int i = n % 2; n - i >= 4; i += 4, first = 0) {
        const double a = stack[i].dValue, bx = stack[i + 1].dValue, by = stack[i + 2].dValue,
                     c = stack[i + 3].dValue;
        if (horizontal)
            CurveTo(a, first, bx, by, c, 0);
        else
            CurveTo(first, a, bx, by, 0, c);
    }
    return n;
}

// hvcurveto (horizontal start) and vhcurveto: curves alternating between
// horizontal and vertical tangents, a fifth operand of the last one being
// its other end delta.
int CType2Parser::AlternatingCurves(bool horizontal, int n, const Operand* stack) {
    if (n < 4) return 4;
    for (int i = 0; n - i >= 4; i += 4, horizontal = !horizontal) {
        const double a = stack[i].dValue, bx = stack[i + 1].dValue, by = stack[i + 2].dValue,
                     c = stack[i + 3].dValue;
        const double last = n - i == 5 ? stack[i + 4].dValue : 0;
        if (horizontal)
            CurveTo(a, 0, bx, by, last, c);
        else
            CurveTo(0, a, bx, by, c, last);
    }
    return n;
}

void CType2Parser::Flex(const double (&d)[12], double fd) {
    m_bPathOpen = true;
    OnFlex(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11], fd);
    for (int i = 0; i < 12; i += 2) {
        m_dX = m_dX + d[i];
        m_dY = m_dY + d[i + 1];
    }
}

int CType2Parser::EscapedOperator(unsigned char escOp, int n, const Operand* stack) {
    const auto v = [stack](int i) { return stack[i].dValue; };
    switch (escOp) {
        case kDotSection:
            return n;
        case kFlex:
            if (n > 12)
                Flex({v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8), v(9), v(10), v(11)}, v(12));
            return n;
        case kHFlex:
            if (n > 6) Flex({v(0), 0, v(1), v(2), v(3), 0, v(4), 0, v(5), -v(2), v(6), 0}, 50);
            return n;
        case kHFlex1:
            if (n > 8)
                Flex({v(0), v(1), v(2), v(3), v(4), 0, v(5), 0, v(6), v(7), v(8), -(v(1) + v(3) + v(7))}, 50);
            return n;
        case kFlex1:
            if (n > 10) {
                double sx = 0, sy = 0;
                for (int i = 0; i < 10; i += 2) {
                    sx += v(i);
                    sy += v(i + 1);
                }
                const bool horizontal = std::fabs(sx) > std::fabs(sy);
                Flex({v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8), v(9), horizontal ? v(10) : -sx,
                      horizontal ? -sy : v(10)},
                     50);
            }
            return n;
        default:
            if (IsArithmetic(escOp))
                CVRN_LOG_INFO(sz_Zidive, "Operator not supported: 12 {:8d}", escOp);
            else
                CVRN_LOG_INFO(sz_Zidive, "Unknown operator: 12 {:8d}", escOp);
            return n;
    }
}

int CType2Parser::EndChar(int n, const Operand* stack) {
    // Nothing after endchar belongs to the glyph, also when a subroutine
    // holds it.
    m_bEnded = true;
    m_nPos = m_nCodeLength;
    if (n < 4) {
        if (n > 0) OnWidth(stack[0].dValue);
        ClosePathIfOpen();
        OnEndChar();
        return n;
    }
    if (n > 4) OnWidth(stack[0].dValue);
    const Operand* accent = stack + (n > 4 ? 1 : 0);
    OnSeac(0, accent[0].dValue, accent[1].dValue, accent[2].iValue, accent[3].iValue);
    return n;
}

int CType2Parser::CallSubr(bool global, int n, const Operand* stack) {
    if (n < 1) return 1;
    CIndex empty;
    const CIndex& subrs =
        global ? (m_pDictionary->m_pFont != nullptr ? m_pDictionary->m_pFont->m_globalSubrIndex : empty)
               : FontDict(m_nGlyph).m_subrs;
    const long long index = static_cast<long long>(stack[n - 1].iValue) + Bias(subrs.m_nCount);
    if (index < 0 || index >= subrs.m_nCount) {
        CVRN_LOG_ERROR(sz_Zidive, "Invalid subr no. {:8d}", index);
        End(eBadIndex);
    }
    if (m_nDepth == kMaxSubrDepth) {
        CVRN_LOG_ERROR(sz_Zidive, "Subroutines nested too deeply in glyph {:8d}", m_nGlyph);
        End(eTooDeep);
    }
    // The subroutine works on the same stack, without its number.
    m_nStack = n - 1;
    if (global)
        OnCallGSubr(static_cast<int>(index));
    else
        OnCallSubr(static_cast<int>(index));
    ++m_nDepth;
    CCharStringParser::Parse(*subrs.m_apData[index], false);
    --m_nDepth;
    if (m_bEnded) m_nPos = m_nCodeLength;
    return 0;
}

void CType2Parser::OnWidth(double w) {
    m_dWidth = FontDict(m_nGlyph).m_dNominalWidthX + w;
}

void CType2Parser::OnVStem(double, double) {}
void CType2Parser::OnHStem(double, double) {}
void CType2Parser::OnHintMask(const unsigned char*, int) {}
void CType2Parser::OnCntrMask(const unsigned char*, int) {}
void CType2Parser::OnLineTo(double, double) {}
void CType2Parser::OnMoveTo(double, double) {}
void CType2Parser::OnCurveTo(double, double, double, double, double, double) {}
void CType2Parser::OnClosePath() {}
void CType2Parser::OnCallGSubr(int) {}
void CType2Parser::OnCallSubr(int) {}
void CType2Parser::OnReturn() {}
void CType2Parser::OnEndChar() {}
void CType2Parser::OnSeac(double, double, double, int, int) {}

void CType2Parser::OnFlex(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3, double dx4,
                          double dy4, double dx5, double dy5, double dx6, double dy6, double) {
    const double x = m_dX, y = m_dY;
    OnCurveTo(dx1, dy1, dx2, dy2, dx3, dy3);
    m_dX = m_dX + dx1 + dx2 + dx3;
    m_dY = m_dY + dy1 + dy2 + dy3;
    OnCurveTo(dx4, dy4, dx5, dy5, dx6, dy6);
    m_dX = x;
    m_dY = y;
}

int CType2WidthParser::Parse(int glyph) {
    CType2Parser::Parse(glyph);
    return 0;
}

void CType2WidthParser::OnWidth(double w) {
    CType2Parser::OnWidth(w);
    Stop();
}

}  // namespace CFF
