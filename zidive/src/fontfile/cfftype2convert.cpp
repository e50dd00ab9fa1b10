/*
 * Re-encodes CFF glyphs as Type 1 or Type 2 charstrings by interpreting them and writing an
 * equivalent operator from each drawing callback. A converter's Parse sets up a generator over the
 * output block, writes the glyph's width first, then runs the base interpreter, whose On... calls
 * append to that generator. The generator pointer is valid just for the length of such a run, so
 * the callbacks depend on Parse having set it. The seac replacer goes further and interprets the
 * two components of an accented glyph into the same generator, holding stems back until drawing
 * begins.
 */
#include "zidive/fontfile/cfftype2convert.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "radeze/bsebuffer.h"
#include "radeze/bselog.h"
#include "zidive/fontfile/pfb.h"

namespace CFF {

using ZAZ::Logging::sz_Zidive;

namespace {

// Operators shared by Type 1 and Type 2 charstrings.
constexpr int kHStem = 1;
constexpr int kVStem = 3;
constexpr int kVMoveTo = 4;
constexpr int kRLineTo = 5;
constexpr int kHLineTo = 6;
constexpr int kVLineTo = 7;
constexpr int kRRCurveTo = 8;
constexpr int kClosePath = 9;
constexpr int kCallSubr = 10;
constexpr int kEndChar = 14;
constexpr int kHsbw = 13;
constexpr int kRMoveTo = 21;
constexpr int kHMoveTo = 22;
constexpr int kVHCurveTo = 30;
constexpr int kHVCurveTo = 31;
constexpr int kEscape = 12;
// This and the flex codes below are the byte after kEscape, so 6 does not clash with kHLineTo.
constexpr int kSeac = 6;
constexpr int kHFlex = 34;
constexpr int kFlex = 35;
constexpr int kHFlex1 = 36;

// Both the converters' flex depth and the one Type 1 flex always uses.
constexpr double kFlexDepth = 50;
constexpr double kFlexTolerance = 1e-7;

// The operator of a move or line by (dx, dy): both, vertical or horizontal.
int SegmentOperator(double dx, double dy, int both, int vertical, int horizontal) {
    // Testing dy first gives a zero segment the horizontal form, so a move by (0, 0) becomes "0
    // hmoveto" and still has an operand.
    if (dy == 0) return horizontal;
    return dx == 0 ? vertical : both;
}

// The flex subroutines 0 to 2 and the hint-replacement subroutine 3 every
// Type 1 font that uses them holds: 3 0 callothersubr pop pop
// setcurrentpoint return; 0 1 callothersubr return; 0 2 callothersubr
// return; return.
void AddStandardSubrs(PFB::CPFB& font) {
    static const std::initializer_list<unsigned char> kSubrs[] = {
        {142, 139, 12, 16, 12, 17, 12, 17, 12, 33, 11},
        {139, 140, 12, 16, 11},
        {139, 141, 12, 16, 11},
        {11},
    };
    constexpr int kCount = 4;
    // Zeroed arrays leave the entries not yet filled null if a later allocation throws.
    font.m_apSubrs = static_cast<unsigned char**>(std::calloc(kCount, sizeof(unsigned char*)));
    font.m_anSubrLengths = static_cast<std::int64_t*>(std::calloc(kCount, sizeof(std::int64_t)));
    if (font.m_apSubrs == nullptr || font.m_anSubrLengths == nullptr) ZAZ::ThrowMemoryAllocateError();
    font.m_nSubrs = kCount;
    for (int i = 0; i < kCount; ++i) {
        const auto& bytes = kSubrs[i];
        // The extra byte holds a terminating zero that the stored length leaves out: the one-byte
        // subroutine 3 takes two bytes and has length 1.
        font.m_apSubrs[i] = static_cast<unsigned char*>(std::malloc(bytes.size() + 1));
        if (font.m_apSubrs[i] == nullptr) ZAZ::ThrowMemoryAllocateError();
        std::memcpy(font.m_apSubrs[i], bytes.begin(), bytes.size());
        font.m_apSubrs[i][bytes.size()] = 0;
        font.m_anSubrLengths[i] = static_cast<std::int64_t>(bytes.size());
    }
}

// The block's bytes handed to data with their length; the block is left
// empty.
void Detach(CData& block, std::uint64_t length, unsigned char*& data, unsigned long& dataLength) {
    // Sizes the block to the bytes really written before its pointer is handed over. Clearing the
    // pointer afterwards leaves the caller as the sole owner.
    block.Alloc(static_cast<unsigned long>(length));
    data = block.m_pData;
    dataLength = static_cast<unsigned long>(length);
    block.m_pData = nullptr;
    block.m_nLength = 0;
}

// The operand of a glyph's width, where CType2WidthParser finds it.
class CWidthOperand : public CType2WidthParser {
public:
    using CType2WidthParser::CType2WidthParser;

    // Keeps the operand as it arrives, then passes it on so that the base class still works out
    // the width. If m_bFound stays false, the charstring gave no width of its own.
    void OnWidth(double w) override {
        m_dOperand = w;
        m_bFound = true;
        CType2WidthParser::OnWidth(w);
    }

    double m_dOperand = 0;
    bool m_bFound = false;
};

// The interpreter's result, or 0 with eUnencodable when the generator
// could not write a number.
int Finish(int result, const CCharStringGenerator& generator, int& error) {
    // The error is taken by reference because the interpreter, run while the arguments are
    // evaluated, may set it. Such an earlier error is kept; eUnencodable fills in only where there
    // was none.
    if (!generator.HasFailed()) return result;
    if (error == CCharStringParser::eNoError) error = eUnencodable;
    return 0;
}

}  // namespace

void PutSegment(CCharStringGenerator& generator, double dx, double dy, bool move) {
    const int op = move ? SegmentOperator(dx, dy, kRMoveTo, kVMoveTo, kHMoveTo)
                        : SegmentOperator(dx, dy, kRLineTo, kVLineTo, kHLineTo);
    // The operand left out is the one the operator implies to be zero: a line by (0, 5) is "5
    // vlineto", one by (3, 4) is "3 4 rlineto".
    if (op != (move ? kVMoveTo : kVLineTo)) generator.PutOpnd(dx);
    if (op != (move ? kHMoveTo : kHLineTo)) generator.PutOpnd(dy);
    generator.PutOp(op);
}

void PutCurve(CCharStringGenerator& generator, double dx1, double dy1, double dx2, double dy2, double dx3,
              double dy3) {
    // A curve that leaves vertically and arrives horizontally needs four operands: (0, 10, 5, 5,
    // 10, 0) becomes "10 5 5 10 vhcurveto". The next test is the mirrored case; a curve that fits
    // both takes this one, and other curves need all six numbers.
    if (dx1 == 0 && dy3 == 0) {
        for (double v : {dy1, dx2, dy2, dx3}) generator.PutOpnd(v);
        return generator.PutOp(kVHCurveTo);
    }
    if (dy1 == 0 && dx3 == 0) {
        for (double v : {dx1, dx2, dy2, dy3}) generator.PutOpnd(v);
        return generator.PutOp(kHVCurveTo);
    }
    for (double v : {dx1, dy1, dx2, dy2, dx3, dy3}) generator.PutOpnd(v);
    generator.PutOp(kRRCurveTo);
}

// Writes the operands in order, then the operator. An escOp of 0 or more selects the two-byte form
// and op is ignored, which is why callers pass 0 for it.
void CType2Writer::Put(std::initializer_list<double> operands, int op, int escOp) {
    for (double v : operands) m_pGenerator->PutOpnd(v);
    if (escOp >= 0) {
        m_pGenerator->PutOp(kEscape);
        m_pGenerator->PutOp(escOp);
    } else {
        m_pGenerator->PutOp(op);
    }
}

void CType2Writer::OnVStem(double x, double dx) {
    Put({x, dx}, kVStem);
}

void CType2Writer::OnHStem(double y, double dy) {
    Put({y, dy}, kHStem);
}

void CType2Writer::OnLineTo(double dx, double dy) {
    PutSegment(*m_pGenerator, dx, dy, false);
}

void CType2Writer::OnMoveTo(double dx, double dy) {
    PutSegment(*m_pGenerator, dx, dy, true);
}

void CType2Writer::OnCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) {
    PutCurve(*m_pGenerator, dx1, dy1, dx2, dy2, dx3, dy3);
}

void CType2Writer::OnEndChar() {
    m_pGenerator->PutOp(kEndChar);
}

CType2ToType1Converter::CType2ToType1Converter(CDictionary* dictionary, PFB::CPFB& font)
    : CType2Writer(dictionary), m_pPFB(&font) {}

int CType2ToType1Converter::Parse(int glyph, unsigned char*& data, unsigned long& length) {
    // The incoming pointer must be null or come from the malloc family, since the old charstring
    // is released here before the new one replaces it.
    std::free(data);
    data = nullptr;
    length = 0;
    CType2WidthParser width(m_pDictionary);
    width.Parse(glyph);
    CData block;
    CCharStringGenerator generator(block, false, false);
    m_pGenerator = &generator;
    m_bFlex = false;
    // Type 1 wants side bearing and width before anything else, so a separate pass has already
    // found the width. The fraction is dropped: 500.7 is written as 500.
    Put({0, std::trunc(width.m_dWidth)}, kHsbw);
    const int result = Finish(CType2Parser::Parse(glyph), generator, m_nError);
    // The generator is a local object, so the member must not keep pointing to it after this run.
    m_pGenerator = nullptr;
    Detach(block, generator.m_nPosition, data, length);
    // The flex calls need subroutines 0 to 2. They are added at the first glyph with a flex if the
    // font has none; later glyphs find the count nonzero and leave the array alone.
    if (m_bFlex && m_pPFB->m_nSubrs == 0) AddStandardSubrs(*m_pPFB);
    return result;
}

void CType2ToType1Converter::OnClosePath() {
    m_pGenerator->PutOp(kClosePath);
}

void CType2ToType1Converter::OnSeac(double asb, double adx, double ady, int bchar, int achar) {
    // Braced doubles do not accept an int variable implicitly, hence the casts of the two
    // character codes.
    Put({asb, adx, ady, double(bchar), double(achar)}, 0, kSeac);
}

// The Type 1 flex: subroutine 1 starts it, each of the reference point and
// the six curve points is a move followed by subroutine 2, and subroutine 0
// ends it at the absolute end point with depth 50.
void CType2ToType1Converter::OnFlex(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3,
                                    double dx4, double dy4, double dx5, double dy5, double dx6, double dy6,
                                    double) {
    // The reference point lies halfway along the whole flex, and the first curve point is then
    // given relative to it. With six dx of 10, sx is 60: the moves go 30, then 10 - 30 = -20,
    // which lands on 10 as the original curve did.
    const double sx = dx1 + dx2 + dx3 + dx4 + dx5 + dx6, sy = dy1 + dy2 + dy3 + dy4 + dy5 + dy6;
    const double points[7][2] = {
        {sx / 2, sy / 2}, {dx1 - sx / 2, dy1 - sy / 2}, {dx2, dy2}, {dx3, dy3}, {dx4, dy4}, {dx5, dy5},
        {dx6, dy6}};
    Put({1}, kCallSubr);
    for (const auto& point : points) {
        Put({point[0], point[1]}, kRMoveTo);
        Put({2}, kCallSubr);
    }
    // m_dX and m_dY must still be the point where the flex starts, as the sums are added to them.
    // The subroutine number 0 comes last because callsubr takes it from the top of the stack.
    Put({kFlexDepth, m_dX + sx, m_dY + sy, 0}, kCallSubr);
    m_bFlex = true;
}

CType2ToType2Converter::CType2ToType2Converter(CDictionary* dictionary, CData& output)
    : CType2Writer(dictionary), m_pOutput(&output) {}

int CType2ToType2Converter::Parse(int glyph) {
    // A generator already set means this is a component of an accented glyph: it appends to the
    // charstring under way, writes no width and leaves the trimming of the output to the outer
    // run.
    if (m_pGenerator != nullptr) return Finish(CType2Parser::Parse(glyph), *m_pGenerator, m_nError);
    CCharStringGenerator generator(*m_pOutput, false, true);
    m_pGenerator = &generator;
    PutWidth(glyph);
    const int result = Finish(CType2Parser::Parse(glyph), generator, m_nError);
    m_pGenerator = nullptr;
    m_pOutput->Alloc(static_cast<unsigned long>(generator.m_nPosition));
    return result;
}

// Writes the width operand unchanged and without an operator, as Type 2 puts it in front of the
// operands of the first stem, move or endchar. m_nWidthEnd remembers where it ends; 0 means none
// was written, which is unambiguous because a number takes at least one byte.
void CType2ToType2Converter::PutWidth(int glyph) {
    CWidthOperand width(m_pDictionary);
    width.Parse(glyph);
    m_nWidthEnd = 0;
    if (!width.m_bFound) return;
    m_pGenerator->PutOpnd(width.m_dOperand);
    m_nWidthEnd = m_pGenerator->m_nPosition;
}

// Lines, curves and flexes cannot take the extra width operand. If nothing has followed the width
// yet, an empty move takes it: a width of 20 before a line gives "20 0 hmoveto", then the line.
// Stems, moves and endchar carry it themselves.
void CType2ToType2Converter::CarryWidth() {
    if (m_nWidthEnd != 0 && m_pGenerator->m_nPosition == m_nWidthEnd) Put({0}, kHMoveTo);
}

void CType2ToType2Converter::OnLineTo(double dx, double dy) {
    CarryWidth();
    CType2Writer::OnLineTo(dx, dy);
}

void CType2ToType2Converter::OnCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3,
                                       double dy3) {
    CarryWidth();
    CType2Writer::OnCurveTo(dx1, dy1, dx2, dy2, dx3, dy3);
}

void CType2ToType2Converter::OnSeac(double, double adx, double ady, int bchar, int achar) {
    // In Type 2 an endchar with four operands composes an accented glyph, and it has no place for
    // the accent's side bearing.
    Put({adx, ady, double(bchar), double(achar)}, kEndChar);
}

// The shortest of hflex, hflex1 and flex that gives the same curves; flex1
// is never needed, as flex holds everything it does.
void CType2ToType2Converter::OnFlex(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3,
                                    double dx4, double dy4, double dx5, double dy5, double dx6, double dy6,
                                    double fd) {
    CarryWidth();
    const auto zero = [](double v) { return std::fabs(v) < kFlexTolerance; };
    // hflex leaves out the depth and the dy values that must be zero, and derives dy5 as -dy2. It
    // therefore fits only depth 50 and a flex whose start, join and end are at one height, such as
    // dy2 = 5 with dy5 = -5.
    if (zero(fd - kFlexDepth) && zero(dy1) && zero(dy3) && zero(dy4) && zero(dy6) && zero(dy2 + dy5))
        return Put({dx1, dx2, dy2, dx3, dx4, dx5, dx6}, 0, kHFlex);
    // hflex1 allows sloped ends but still has to return to the starting height, from which dy6 is
    // derived: dy1 = 2, dy2 = 3 and dy5 = -4 imply dy6 = -1.
    if (zero(fd - kFlexDepth) && zero(dy3) && zero(dy4) && zero(dy1 + dy2 + dy5 + dy6))
        return Put({dx1, dy1, dx2, dy2, dx3, dx4, dx5, dy5, dx6}, 0, kHFlex1);
    Put({dx1, dy1, dx2, dy2, dx3, dy3, dx4, dy4, dx5, dy5, dx6, dy6, fd}, 0, kFlex);
}

CType2SeacReplacer::CType2SeacReplacer(CDictionary* dictionary, CData& output,
                                       const CStandardCodeGlyphs& components)
    : CType2ToType2Converter(dictionary, output), m_components(components) {}

int CType2SeacReplacer::Parse(int glyph) {
    // Resets this object's state for each glyph. The seac flags are left alone, since PutComponent
    // sets them before it calls Parse.
    m_bReplaced = false;
    m_hStems.clear();
    m_vStems.clear();
    m_bDrawing = false;
    return CType2ToType2Converter::Parse(glyph);
}

// Type 2 wants stems ahead of the outline, horizontal ones first, but a glyph and its base
// component may report them in any order. They are collected in the outer glyph's lists, reached
// through m_pGlyph, until drawing starts; later ones are written at once.
void CType2SeacReplacer::HoldStem(bool horizontal, double edge, double size) {
    CType2SeacReplacer& glyph = *m_pGlyph;
    if (glyph.m_bDrawing)
        return horizontal ? CType2ToType2Converter::OnHStem(edge, size)
                          : CType2ToType2Converter::OnVStem(edge, size);
    (horizontal ? glyph.m_hStems : glyph.m_vStems).emplace_back(edge, size);
}

void CType2SeacReplacer::StartDrawing() {
    CType2SeacReplacer& glyph = *m_pGlyph;
    if (glyph.m_bDrawing) return;
    // The lists are not emptied, so this flag is what keeps the stems from being written twice. It
    // belongs to the outer glyph and thus holds across its components.
    glyph.m_bDrawing = true;
    for (const auto& [y, dy] : glyph.m_hStems) CType2ToType2Converter::OnHStem(y, dy);
    for (const auto& [x, dx] : glyph.m_vStems) CType2ToType2Converter::OnVStem(x, dx);
}

void CType2SeacReplacer::OnVStem(double x, double dx) {
    // The glyph's own stems and those of the base component pass; the accent's are dropped, as
    // OnSeac interprets it with hints off.
    if (!m_bInSeac || m_bComponentHints) HoldStem(false, x, dx);
}

void CType2SeacReplacer::OnHStem(double y, double dy) {
    if (!m_bInSeac || m_bComponentHints) HoldStem(true, y, dy);
}

void CType2SeacReplacer::OnMoveTo(double dx, double dy) {
    StartDrawing();
    CType2ToType2Converter::OnMoveTo(dx, dy);
}

void CType2SeacReplacer::OnLineTo(double dx, double dy) {
    // The held stems must go out before the line: the first of them then carries the width, and
    // CarryWidth has no need to insert a move ahead of them.
    StartDrawing();
    CType2ToType2Converter::OnLineTo(dx, dy);
}

void CType2SeacReplacer::OnCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) {
    StartDrawing();
    CType2ToType2Converter::OnCurveTo(dx1, dy1, dx2, dy2, dx3, dy3);
}

void CType2SeacReplacer::OnFlex(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3,
                                double dx4, double dy4, double dx5, double dy5, double dx6, double dy6,
                                double fd) {
    StartDrawing();
    CType2ToType2Converter::OnFlex(dx1, dy1, dx2, dy2, dx3, dy3, dx4, dy4, dx5, dy5, dx6, dy6, fd);
}

void CType2SeacReplacer::OnEndChar() {
    // A component's end must not end the whole glyph, or the accent would be lost after the base.
    // OnSeac writes the one endchar.
    if (m_bInSeac) return;
    // Releases the stems of a glyph that ends without having drawn anything.
    StartDrawing();
    CType2ToType2Converter::OnEndChar();
}

int CType2SeacReplacer::ComponentGlyph(int code) const {
    // A negative entry falls back to glyph 0, so a code without a glyph still yields a component.
    return std::max(m_components[code], 0);
}

void CType2SeacReplacer::PutComponent(int glyph, bool hints, double& endX, double& endY) {
    CType2SeacReplacer component(m_pDictionary, *m_pOutput, m_components);
    // Sharing the generator makes the component's Parse append to this glyph's charstring. Sharing
    // the width's end lets CarryWidth work if the component is the first to draw.
    component.m_pGenerator = m_pGenerator;
    component.m_nWidthEnd = m_nWidthEnd;
    component.m_pGlyph = m_pGlyph;
    component.m_bInSeac = true;
    component.m_bComponentHints = hints;
    component.Parse(glyph);
    // Passes the component's failure on as a thrown code, so that the outer glyph does not go on
    // with half a composite.
    if (component.m_nError != eNoError) throw component.m_nError;
    endX = component.m_dX;
    endY = component.m_dY;
}

// The components are interpreted by replacers of their own, so that this
// glyph's interpretation state stays as it is.
void CType2SeacReplacer::OnSeac(double, double adx, double ady, int bchar, int achar) {
    // A component may not be composed itself, which also limits the nesting to one level.
    if (m_bInSeac) {
        CVRN_LOG_ERROR(sz_Zidive, "Accented component in glyph {:8d}", m_nGlyph);
        throw static_cast<int>(eNestedSeac);
    }
    double x = 0, y = 0;
    PutComponent(ComponentGlyph(bchar), true, x, y);
    // The base may have drawn nothing; the held stems still have to precede the move below.
    StartDrawing();
    // The accent's origin belongs at (adx, ady), but moves are relative to where the base ended.
    // With an offset of (120, 200) and an end at (300, 50), the move is (-180, 150).
    Put({adx - x, ady - y}, kRMoveTo);
    PutComponent(ComponentGlyph(achar), false, x, y);
    m_pGenerator->PutOp(kEndChar);
    m_bReplaced = true;
}

}  // namespace CFF
