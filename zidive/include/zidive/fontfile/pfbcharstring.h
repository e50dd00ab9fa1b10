// The interpreter of Type 1 charstrings (held plain in the font model) and
// its width-only form.
//
// CType1CharStringParser reads one charstring, follows its subroutine calls,
// emulates the othersubrs of flex, hint replacement and multiple-master
// blends, and reports each drawing, hinting and metric command to a virtual
// handler before it moves the current point, so that a handler still sees the
// point a command starts from. The base class draws nothing: its handlers are
// empty or reduce a command to simpler ones (stem triples to stems, a flex to
// two curves, an accented character to its two components). Derived classes
// give the commands their meaning; they may read the current point, side
// bearing and width. A parser serves one font and is reused glyph after
// glyph: a caller starting a glyph sets m_nStack and the current point to 0.
//
// Charstrings are untrusted: every operator checks that its operands are on
// the stack before it runs, subroutines nest at most kMaxSubrNesting levels,
// an accented character's components are interpreted one level deep and may
// not be accented characters themselves, blends are checked against the
// stack and the font's masters, and one glyph executes at most kMaxOperators
// operators. Parse results: the operands left (0 or more), or kStackError
// (stack overflow or underflow, unknown operator, malformed operands),
// kInvalidSubr (a subroutine number outside the font's) or kLimitError (one
// of the bounds above). Messages go to the "zidive" logger. Errors inside a
// subroutine do not stop the charstring that called it, except kLimitError.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

namespace PFB {

class CPFB;

// An operand with both readings of its number.
struct TOperand {
    std::int32_t m_iValue = 0;
    double m_dValue = 0;
};

class CType1CharStringParser {
public:
    static constexpr int kMaxStack = 120;
    static constexpr int kMaxPSStack = 48;
    static constexpr int kMaxFlexPoints = 8;
    // Fonts nest subroutines a few levels (hint replacement inside flex);
    // deeper nesting only comes from subroutines that call themselves.
    static constexpr int kMaxSubrNesting = 16;
    // Glyphs of real fonts execute at most a few hundred operators with
    // their subroutines (238 in the URW, Latin Modern and CM-Super fonts);
    // the bound stops charstrings that branch into the same subroutines
    // over and over.
    static constexpr int kMaxOperators = 1 << 16;

    static constexpr int kReturn = -1;
    static constexpr int kStackError = -2;
    static constexpr int kInvalidSubr = -3;
    static constexpr int kLimitError = -4;

    explicit CType1CharStringParser(CPFB& font);
    virtual ~CType1CharStringParser();
    CType1CharStringParser(const CType1CharStringParser&) = delete;
    CType1CharStringParser& operator=(const CType1CharStringParser&) = delete;

    // Interprets size bytes at data (see the results above). The stack and
    // the current point carry over from what ran before.
    int Parse(const unsigned char* data, std::uint64_t size);
    // The next byte of the charstring; 0, logged, at its end.
    unsigned char Get();

    // Executes one operator (op2: the byte after an escape 12, else 0): the
    // number of operands consumed, kReturn, or an error result.
    virtual int OnOperation(int op, int op2);
    virtual void OnSBW(double sbx, double sby, double wx, double wy);
    // Absolute; the current point is already (x, y).
    virtual void OnSetCP(double x, double y);
    // Relative to the side bearing, as in the charstring.
    virtual void OnHStem(double y, double dy);
    virtual void OnVStem(double x, double dx);
    virtual void OnHStem3(double y0, double dy0, double y1, double dy1, double y2, double dy2);
    virtual void OnVStem3(double x0, double dx0, double x1, double dx1, double x2, double dx2);
    virtual void OnLineTo(double dx, double dy);
    virtual void OnMoveTo(double dx, double dy);
    // Each control point relative to the one before it.
    virtual void OnCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3);
    virtual void OnClosePath();
    virtual void OnDotsection();
    // The n arguments are in m_aPSStack, deepest first.
    virtual void OnCallOtherSubr(std::int32_t othersubr, std::int32_t n);
    virtual void OnPop();
    virtual void OnEndChar();
    // The components are the glyphs of the two codes in StandardEncoding;
    // the accent's origin lies at adx + sbx - asb, ady of the glyph's origin.
    virtual void OnSeac(double asb, double adx, double ady, std::int32_t bchar, std::int32_t achar);
    // The reference point and the six points of the two curves, each
    // relative to the point before it.
    virtual void OnFlex(double dxr, double dyr, double dx1, double dy1, double dx2, double dy2, double dx3,
                        double dy3, double dx4, double dy4, double dx5, double dy5, double dx6, double dy6);

    double m_dSbX = 0, m_dSbY = 0;
    double m_dWidthX = 0, m_dWidthY = 0;
    CPFB& m_pPFB;
    const unsigned char* m_pData = nullptr;
    std::uint64_t m_nSize = 0;
    std::uint64_t m_nPos = 0;
    TOperand m_aStack[kMaxStack];
    std::int32_t m_nStack = 0;
    TOperand m_aPSStack[kMaxPSStack];
    std::int32_t m_nPSStack = 0;
    double m_dCurX = 0, m_dCurY = 0;
    double m_aFlexX[kMaxFlexPoints] = {};
    double m_aFlexY[kMaxFlexPoints] = {};
    std::int32_t m_nFlex = 0;
    bool m_bFlex = false;

protected:
    // Interprets the glyph that code names in StandardEncoding as a
    // component of an accented character, its own origin at (x, y) of the
    // glyph's; nothing when the font has no such glyph.
    void ParseSeacComponent(std::int32_t code, double x, double y);
    // The first glyph of the name code (0 to 255) has in StandardEncoding,
    // searched once per parser; -1 for none.
    std::int32_t ComponentGlyph(std::int32_t code);

private:
    class CLevel;

    static int Arity(int op, int op2);
    // The operand `fromTop` places below the top (0: the top).
    const TOperand& Operand(int fromTop) const { return m_aStack[m_nStack - 1 - fromTop]; }
    double Value(int fromTop) const { return Operand(fromTop).m_dValue; }
    bool Push(const TOperand& operand);
    int RunOperator(int op);
    int RunEscape(int op2);
    void MoveTo(double dx, double dy);
    void SetSideBearing(double sbx, double sby, double wx, double wy);
    int CallSubr();
    int CallOtherSubr();
    int CheckOtherSubr(std::int32_t othersubr, std::int32_t n) const;
    void Blend(int results);
    int Seac();
    void Pop();
    void ParseComponent(std::int32_t code);
    std::int32_t GlyphOfStandardCode(std::int32_t code) const;

    // Interpretation state of the glyph under way, renewed by each Parse
    // that is not nested in another.
    int m_nDepth = 0;
    int m_nSubrDepth = 0;
    int m_nOperatorsLeft = 0;
    bool m_bInSeac = false;
    // Where an accent component's own origin lies.
    double m_dOriginX = 0, m_dOriginY = 0;
    // The glyph each standard code's name gives for components, once
    // searched (kUnsearched before, -1 for none): one search per code over
    // all the glyphs a parser interprets, not one for each accented
    // character. A parser's font keeps its names while the parser lives.
    static constexpr std::int32_t kUnsearched = -2;
    std::array<std::int32_t, 256> m_aComponentGlyphs;
};

// Stops at the first hsbw or sbw: Parse gives 0, and the side bearing and
// width (unchanged when the charstring has no width command).
class CType1CharWidthParser : public CType1CharStringParser {
public:
    using CType1CharStringParser::CType1CharStringParser;

    int Parse(const unsigned char* data, std::uint64_t size);
    void OnSBW(double sbx, double sby, double wx, double wy) override;
};

// Encodes Type 1 charstring commands into a growing buffer, plain and
// without lenIV bytes, as the font model holds them. Path coordinates are
// absolute; the generator writes their differences to its current point.
// One generator builds one glyph: SBW, the path, EndChar or Seac, then
// DetachData hands the buffer (free it with free) to the model. A glyph
// longer than kMaxGlyphBytes fails: nothing more is written and HasFailed
// turns true; a failed allocation throws the out-of-memory error.
class CType1CharStringGenerator {
public:
    // Real glyphs take a few hundred bytes, a few KB with their subroutines
    // expanded; the bound stops subroutines that call each other many times
    // from growing a copy exponentially.
    static constexpr std::int32_t kMaxGlyphBytes = 1 << 16;

    CType1CharStringGenerator() = default;
    virtual ~CType1CharStringGenerator();
    CType1CharStringGenerator(const CType1CharStringGenerator&) = delete;
    CType1CharStringGenerator& operator=(const CType1CharStringGenerator&) = delete;

    // Grows the buffer to n bytes when it holds fewer.
    void Alloc(std::int32_t n);
    // Appends the low byte of op.
    void PutOp(std::int32_t op);
    // One number in the shortest Type 1 form; a real not within 1/256 of an
    // integer becomes a division of two integers.
    void PutOpnd(std::int32_t v);
    void PutOpnd(double x);

    void SBW(double sbx, double sby, double wx, double wy);
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void ClosePath();
    void EndChar();
    void Seac(double asb, double adx, double ady, std::int32_t bchar, std::int32_t achar);

    // The moves from differences, each with the operator its zero
    // differences allow.
    void MoveBy(double dx, double dy);
    void LineBy(double dx, double dy);
    void CurveBy(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3);

    // Hands over the buffer; the length stays readable, nothing more is
    // written.
    unsigned char* DetachData();
    std::int32_t GetLength() const { return m_nLength; }
    bool HasFailed() const { return m_bFailed; }

    double m_dX = 0, m_dY = 0;
    unsigned char* m_pData = nullptr;
    std::int32_t m_nLength = 0;
    std::int32_t m_nCapacity = 0;

private:
    void PutMove(double dx, double dy, int vertical, int both, int horizontal);

    bool m_bFailed = false;
    bool m_bDetached = false;
};

// Re-encodes a charstring through a generator: subroutine calls expanded in
// place, numbers in their shortest form, path operators chosen anew. Flex
// and hint replacement pass through as their othersubr calls. Parse gives
// the interpreter's result, or kLimitError when the copy outgrows
// CType1CharStringGenerator::kMaxGlyphBytes, or kStackError when an
// othersubr takes more arguments than the PostScript stack holds; the bytes
// written go to the caller in every case (free them with free).
class CType1CharStringCopier : public CType1CharStringParser {
public:
    explicit CType1CharStringCopier(CPFB& font);
    ~CType1CharStringCopier() override;

    int Parse(const unsigned char* data, std::uint64_t size, unsigned char*& out, std::uint64_t& outLength);

    void OnSBW(double sbx, double sby, double wx, double wy) override;
    void OnSetCP(double x, double y) override;
    void OnHStem(double y, double dy) override;
    void OnVStem(double x, double dx) override;
    void OnHStem3(double y0, double dy0, double y1, double dy1, double y2, double dy2) override;
    void OnVStem3(double x0, double dx0, double x1, double dx1, double x2, double dx2) override;
    void OnLineTo(double dx, double dy) override;
    void OnMoveTo(double dx, double dy) override;
    void OnCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) override;
    void OnClosePath() override;
    void OnDotsection() override;
    void OnCallOtherSubr(std::int32_t othersubr, std::int32_t n) override;
    void OnPop() override;
    void OnEndChar() override;
    void OnSeac(double asb, double adx, double ady, std::int32_t bchar, std::int32_t achar) override;

    CType1CharStringGenerator* m_pGenerator = nullptr;

private:
    void PutCommand(std::initializer_list<double> operands, std::int32_t op, std::int32_t op2 = -1);

    bool m_bTooManyArguments = false;
};

}  // namespace PFB
