// Type 2 charstrings rewritten while they are interpreted: converted to Type 1
// charstrings, re-encoded as plain Type 2 charstrings, or freed of the
// accented-character form of endchar. None of the converters follows a
// subroutine call as a call: subroutines run in place, so the output never
// calls one, and hint and counter masks are dropped.
//
// Glyph data are untrusted: a glyph whose interpretation fails, or whose
// output holds a number its encoding cannot take (eUnencodable), makes Parse
// answer 0 with the code in m_nError; what was written up to then stays in
// the output.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "zidive/fontfile/cff.h"

namespace PFB {
class CPFB;
}  // namespace PFB

namespace CFF {

// The failures the converters add to those of the interpreter.
enum TConversionError {
    eUnencodable = 9,  // a number the output's encoding cannot hold
    eNestedSeac = 10,  // an accented character's component is accented too
};

// A move (move) or line by (dx, dy), and a curve by its deltas, each with
// the operator its zero deltas allow; Type 1 and Type 2 share these.
void PutSegment(CCharStringGenerator& generator, double dx, double dy, bool move);
void PutCurve(CCharStringGenerator& generator, double dx1, double dy1, double dx2, double dy2, double dx3,
              double dy3);

// The handlers that Type 1 and Type 2 output write alike, through the
// generator set during a parse: stems one operator each with absolute edges,
// segments one operator each, endchar.
class CType2Writer : public CType2Parser {
public:
    explicit CType2Writer(CDictionary* dictionary) : CType2Parser(dictionary) {}

    void OnVStem(double x, double dx) override;
    void OnHStem(double y, double dy) override;
    void OnLineTo(double dx, double dy) override;
    void OnMoveTo(double dx, double dy) override;
    void OnCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) override;
    void OnEndChar() override;

    CCharStringGenerator* m_pGenerator = nullptr;

protected:
    // The operands, then op, or the escape and escOp when escOp is set.
    void Put(std::initializer_list<double> operands, int op, int escOp = -1);
};

// Writes the Type 1 charstring (plain, without lenIV bytes) of a glyph of a
// CFF font. The glyph's side bearing is 0 and its advance width its own;
// a flex calls the flex subroutines 0 to 2, which Parse puts into the model
// (with subroutine 3, the hint-replacement one) when it holds no
// subroutines.
class CType2ToType1Converter : public CType2Writer {
public:
    CType2ToType1Converter(CDictionary* dictionary, PFB::CPFB& font);

    // Frees data, then stores there the glyph's charstring (system
    // allocator, a 0 byte after its length bytes) and its length. Returns
    // the interpreter's result, 0 when the glyph failed.
    int Parse(int glyph, unsigned char*& data, unsigned long& length);

    void OnWidth(double) override {}
    void OnClosePath() override;
    void OnSeac(double asb, double adx, double ady, int bchar, int achar) override;
    void OnFlex(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3, double dx4,
                double dy4, double dx5, double dy5, double dx6, double dy6, double fd) override;

    PFB::CPFB* m_pPFB;

private:
    bool m_bFlex = false;
};

// Re-encodes a glyph into the output block: subroutines expanded, masks
// dropped, every stem as hstem or vstem with absolute edges, every segment
// one operator. The glyph's width operand (the one CType2WidthParser finds)
// is written once, ahead of the first operator, whatever operators carried
// it and however often: a stem operator that holds only a width writes no
// stem, and a width left on the stack would be taken by the next operator.
// A glyph that draws before it moves gets "0 hmoveto" to take its width.
class CType2ToType2Converter : public CType2Writer {
public:
    CType2ToType2Converter(CDictionary* dictionary, CData& output);

    // Without a generator set, writes the glyph's width and then the glyph
    // through a new generator and cuts the block to the bytes written; with
    // one (a component of an accented character), appends the outlines only.
    int Parse(int glyph);

    void OnLineTo(double dx, double dy) override;
    void OnCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) override;
    void OnSeac(double asb, double adx, double ady, int bchar, int achar) override;
    void OnFlex(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3, double dx4,
                double dy4, double dx5, double dy5, double dx6, double dy6, double fd) override;

    CData* m_pOutput;

protected:
    // The output position after the width operand; 0 without one. The
    // components of an accented character share it, as they share the
    // generator.
    std::uint64_t m_nWidthEnd = 0;

private:
    // Writes the glyph's width operand, when it has one.
    void PutWidth(int glyph);
    // Before a segment: a width operand that nothing follows yet is taken
    // by a move to where the segment starts.
    void CarryWidth();
};

// Re-encodes a glyph as CType2ToType2Converter does and replaces an
// accented-character endchar by the outlines of its base and accent glyphs
// (looked up in components, made once for the font; glyph 0 when a code
// names none). Components are taken one level deep: a component that is
// itself accented fails the glyph, which the caller then keeps as it was.
// The glyph's own stems and those of the base glyph are held until the
// first drawing operator and written there, horizontal ones first, as
// Type 2 requires of the stems of one charstring.
class CType2SeacReplacer : public CType2ToType2Converter {
public:
    // components must outlive the replacer.
    CType2SeacReplacer(CDictionary* dictionary, CData& output, const CStandardCodeGlyphs& components);

    // Clears m_bReplaced first.
    int Parse(int glyph);

    void OnVStem(double x, double dx) override;
    void OnHStem(double y, double dy) override;
    void OnMoveTo(double dx, double dy) override;
    void OnLineTo(double dx, double dy) override;
    void OnCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) override;
    void OnFlex(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3, double dx4,
                double dy4, double dx5, double dy5, double dx6, double dy6, double fd) override;
    void OnEndChar() override;
    void OnSeac(double asb, double adx, double ady, int bchar, int achar) override;

    bool m_bInSeac = false;
    bool m_bComponentHints = false;
    bool m_bReplaced = false;

private:
    using TStem = std::pair<double, double>;  // absolute edge, size

    // The glyph of code in the standard encoding; 0 for none.
    int ComponentGlyph(int code) const;
    // Re-encodes glyph as a component through this replacer's generator;
    // throws the component's error code when it fails.
    void PutComponent(int glyph, bool hints, double& endX, double& endY);
    // Holds a stem of the glyph until it draws; after that, writes it.
    void HoldStem(bool horizontal, double edge, double size);
    // Writes the stems held, before the first drawing operator.
    void StartDrawing();

    // The replacer of the glyph whose stems are held: this one, or the one
    // whose accented character this component belongs to.
    CType2SeacReplacer* m_pGlyph = this;
    const CStandardCodeGlyphs& m_components;
    std::vector<TStem> m_hStems;
    std::vector<TStem> m_vStems;
    bool m_bDrawing = false;
};

}  // namespace CFF
