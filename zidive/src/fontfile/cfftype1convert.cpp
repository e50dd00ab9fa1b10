/*
 * Rewrites one Type 1 glyph at a time as a Type 2 charstring. Parse runs the base Type 1 parser,
 * whose callbacks arrive in the On handlers, and these write to a generator that lives only for
 * that call. Stems are held back until the first drawing or ending operator, since Type 2 wants
 * its hints ahead of the outline. m_dOutX and m_dOutY keep the last point written, from which the
 * next delta is measured.
 */
#include "zidive/fontfile/cfftype1convert.h"

#include <cmath>

#include "radeze/bselog.h"
#include "zidive/fontfile/cfftype2convert.h"
#include "zidive/fontfile/pfb.h"

namespace CFF {

using ZAZ::Logging::sz_Zidive;

namespace {

constexpr int kHStem = 1;
constexpr int kVStem = 3;
constexpr int kEndChar = 14;
constexpr int kEscape = 12;
constexpr int kFlex = 35;
// Stem pairs one hstem or vstem operator takes: with the width operand
// before them they stay within the 48 operands of the Type 2 stack.
constexpr std::size_t kStemsPerOperator = 23;

}  // namespace

CType1ToType2Converter::CType1ToType2Converter(PFB::CPFB& font, CDictionary* dictionary)
    : CType1CharStringParser(font), m_pDict(dictionary) {}

std::int32_t CType1ToType2Converter::Parse(std::int32_t glyph, CData* output) {
    CCharStringGenerator generator(*output, false, true);
    m_pGenerator = &generator;
    m_dOutX = m_dOutY = 0;
    m_nStack = 0;
    m_dCurX = m_dCurY = 0;
    m_dSbX = m_dSbY = 0;
    m_hStems.clear();
    m_vStems.clear();
    m_bDrawing = false;
    m_bEnded = false;
    std::int32_t result = 0;
    // A glyph outside the font runs no charstring, so m_bEnded stays false and the result becomes
    // kUnended.
    const bool exists = glyph >= 0 && glyph < m_pPFB.m_nGlyphs && m_pPFB.m_apCharStrings != nullptr;
    try {
        if (exists)
            result = CType1CharStringParser::Parse(
                m_pPFB.m_apCharStrings[glyph],
                static_cast<std::uint64_t>(m_pPFB.m_anCharStringLengths[glyph]));
    } catch (int) {
        // A handler stopped the glyph on purpose: what it wrote stands.
        m_bEnded = true;
        result = 0;
    }
    if (result >= 0) result = generator.HasFailed() ? kUnencodable : m_bEnded ? 0 : kUnended;
    if (result < 0) {
        CVRN_LOG_ERROR(sz_Zidive, "Glyph {:d} does not convert to Type 2 ({:d}); written empty", glyph,
                       result);
        // Rewinding drops the partial outline: a failed glyph becomes a lone endchar, and the
        // caller still gets the negative code.
        generator.m_nPosition = 0;
        generator.PutOp(kEndChar);
    }
    output->Alloc(static_cast<unsigned long>(generator.m_nPosition));
    m_pGenerator = nullptr;
    return result < 0 ? result : 0;
}

void CType1ToType2Converter::Put(std::initializer_list<double> operands, int op) {
    for (double v : operands) m_pGenerator->PutOpnd(v);
    m_pGenerator->PutOp(op);
}

void CType1ToType2Converter::OnSBW(double, double, double wx, double) {
    // The width travels as the first operand of whichever operator comes next, so it must be put
    // before any other. With default 500 and nominal 600, a width of 650 writes 50 and a width of
    // 500 writes nothing.
    if (wx != m_pDict->m_dDefaultWidthX) m_pGenerator->PutOpnd(wx - m_pDict->m_dNominalWidthX);
}

void CType1ToType2Converter::HoldStem(std::vector<TStem>& stems, double edge, double size) {
    // Stems that arrive after the outline has begun are dropped, as their place has passed. The
    // limit covers both directions together, as in CType2Parser::DeclareStems.
    if (m_bDrawing || m_hStems.size() + m_vStems.size() >= CType2Parser::kMaxHints) return;
    stems.emplace_back(edge, size);
}

void CType1ToType2Converter::OnHStem(double y, double dy) {
    // Type 1 measures stem edges from the side bearing point, Type 2 from the origin.
    HoldStem(m_hStems, y + m_dSbY, dy);
}

void CType1ToType2Converter::OnVStem(double x, double dx) {
    HoldStem(m_vStems, x + m_dSbX, dx);
}

void CType1ToType2Converter::OnHStem3(double y0, double dy0, double y1, double dy1, double y2, double dy2) {
    for (const auto& [y, dy] : {TStem{y0, dy0}, TStem{y1, dy1}, TStem{y2, dy2}}) OnHStem(y, dy);
}

void CType1ToType2Converter::OnVStem3(double x0, double dx0, double x1, double dx1, double x2, double dx2) {
    for (const auto& [x, dx] : {TStem{x0, dx0}, TStem{x1, dx1}, TStem{x2, dx2}}) OnVStem(x, dx);
}

// Each operator's first edge is absolute, the next ones follow the edge
// before them.
void CType1ToType2Converter::PutStems(const std::vector<TStem>& stems, int op) {
    for (std::size_t first = 0; first < stems.size(); first += kStemsPerOperator) {
        double edge = 0;
        for (std::size_t i = first; i < stems.size() && i < first + kStemsPerOperator; ++i) {
            // Stems (10, 20) and (50, 30) give 10 20 20 30: the second edge is written as 50 less
            // the 30 where the first stem ends.
            m_pGenerator->PutOpnd(stems[i].first - edge);
            m_pGenerator->PutOpnd(stems[i].second);
            edge = stems[i].first + stems[i].second;
        }
        m_pGenerator->PutOp(op);
    }
}

void CType1ToType2Converter::StartDrawing() {
    if (m_bDrawing) return;
    m_bDrawing = true;
    // Horizontal stems go first, the order Type 2 requires.
    PutStems(m_hStems, kHStem);
    PutStems(m_vStems, kVStem);
}

void CType1ToType2Converter::PutSegment(double dx, double dy, bool move) {
    StartDrawing();
    const double x = m_dCurX + dx, y = m_dCurY + dy;
    // Measured from the last written point, so a current point that moved without output is made
    // up here: with 0 written and the current point at 50, a dx of 100 goes out as 150.
    CFF::PutSegment(*m_pGenerator, x - m_dOutX, y - m_dOutY, move);
    m_dOutX = x;
    m_dOutY = y;
}

void CType1ToType2Converter::OnLineTo(double dx, double dy) {
    PutSegment(dx, dy, false);
}

void CType1ToType2Converter::OnMoveTo(double dx, double dy) {
    PutSegment(dx, dy, true);
}

void CType1ToType2Converter::OnCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3,
                                       double dy3) {
    StartDrawing();
    // Only the first control point depends on the written point; the other deltas follow the
    // curve's own points.
    PutCurve(*m_pGenerator, m_dCurX + dx1 - m_dOutX, m_dCurY + dy1 - m_dOutY, dx2, dy2, dx3, dy3);
    m_dOutX = m_dCurX + dx1 + dx2 + dx3;
    m_dOutY = m_dCurY + dy1 + dy2 + dy3;
}

void CType1ToType2Converter::OnEndChar() {
    // A glyph without a path still gets its held stems here.
    StartDrawing();
    m_pGenerator->PutOp(kEndChar);
    m_bEnded = true;
}

// The accented form of endchar places the accent by its origin: the Type 1
// offset less the accent's side bearing, plus this glyph's.
void CType1ToType2Converter::OnSeac(double asb, double adx, double ady, std::int32_t bchar,
                                    std::int32_t achar) {
    StartDrawing();
    // With asb 20, adx 120 and a side bearing of 50, the accent goes to x 150.
    Put({adx - asb + m_dSbX, ady + m_dSbY, double(bchar), double(achar)}, kEndChar);
    m_bEnded = true;
}

// The depth is the distance from the reference point to the joint of the
// two curves.
void CType1ToType2Converter::OnFlex(double dxr, double dyr, double dx1, double dy1, double dx2, double dy2,
                                    double dx3, double dy3, double dx4, double dy4, double dx5, double dy5,
                                    double dx6, double dy6) {
    StartDrawing();
    // Type 2 has no reference point, so its offset is folded into the first delta.
    const double first[2] = {m_dCurX - m_dOutX + dxr + dx1, m_dCurY - m_dOutY + dyr + dy1};
    for (double v : {first[0], first[1], dx2, dy2, dx3, dy3, dx4, dy4, dx5, dy5, dx6, dy6})
        m_pGenerator->PutOpnd(v);
    m_pGenerator->PutOpnd(std::hypot(dx1 + dx2 + dx3, dy1 + dy2 + dy3));
    m_pGenerator->PutOp(kEscape);
    m_pGenerator->PutOp(kFlex);
    m_dOutX = m_dCurX + dxr + dx1 + dx2 + dx3 + dx4 + dx5 + dx6;
    m_dOutY = m_dCurY + dyr + dy1 + dy2 + dy3 + dy4 + dy5 + dy6;
}

}  // namespace CFF
