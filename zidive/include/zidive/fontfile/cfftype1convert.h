// Type 1 charstrings of a Type 1 font model rewritten as Type 2 charstrings
// of a CFF font, while the Type 1 interpreter runs them: subroutines and
// flex are resolved, the side bearing moves into the first move, the width
// becomes a width operand when it is not the Private DICT's defaultWidthX,
// and the stems come first, horizontal before vertical, as Type 2 requires.
// Stems declared after the first drawing operator, which only hint
// replacement or dotsection can use, are dropped: no hintmask is written.
// An accented character stays one, as the accented form of endchar.
//
// Charstrings are untrusted: a glyph whose interpretation fails, that never
// reaches endchar, or that holds a number Type 2 cannot (a coordinate beyond
// 32767) becomes a lone endchar, and Parse reports it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "zidive/fontfile/cff.h"
#include "zidive/fontfile/pfbcharstring.h"

namespace CFF {

class CType1ToType2Converter : public PFB::CType1CharStringParser {
public:
    // Parse's results beyond the interpreter's errors.
    static constexpr int kUnencodable = -5;  // a number Type 2 cannot hold
    static constexpr int kUnended = -6;      // the charstring ends without endchar

    // dictionary: the Private DICT values of the font being built.
    CType1ToType2Converter(PFB::CPFB& font, CDictionary* dictionary);

    // Writes the Type 2 charstring of glyph into output, replacing its
    // contents. Returns 0, or a negative result, logged, for a glyph that
    // failed and was written as a lone endchar: the interpreter's error,
    // kUnencodable or kUnended. Out of memory throws.
    std::int32_t Parse(std::int32_t glyph, CData* output);

    void OnSBW(double sbx, double sby, double wx, double wy) override;
    void OnHStem(double y, double dy) override;
    void OnVStem(double x, double dx) override;
    void OnHStem3(double y0, double dy0, double y1, double dy1, double y2, double dy2) override;
    void OnVStem3(double x0, double dx0, double x1, double dx1, double x2, double dx2) override;
    void OnLineTo(double dx, double dy) override;
    void OnMoveTo(double dx, double dy) override;
    void OnCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) override;
    void OnClosePath() override {}
    void OnEndChar() override;
    void OnSeac(double asb, double adx, double ady, std::int32_t bchar, std::int32_t achar) override;
    void OnFlex(double dxr, double dyr, double dx1, double dy1, double dx2, double dy2, double dx3,
                double dy3, double dx4, double dy4, double dx5, double dy5, double dx6, double dy6) override;

    CDictionary* m_pDict;
    CCharStringGenerator* m_pGenerator = nullptr;
    double m_dOutX = 0, m_dOutY = 0;

private:
    using TStem = std::pair<double, double>;  // absolute edge, size

    void Put(std::initializer_list<double> operands, int op);
    void HoldStem(std::vector<TStem>& stems, double edge, double size);
    // Writes the stems held, before the first drawing operator.
    void StartDrawing();
    void PutStems(const std::vector<TStem>& stems, int op);
    // Writes a move or line to the interpreter's point plus (dx, dy).
    void PutSegment(double dx, double dy, bool move);

    std::vector<TStem> m_hStems;
    std::vector<TStem> m_vStems;
    bool m_bDrawing = false;
    bool m_bEnded = false;
};

}  // namespace CFF
