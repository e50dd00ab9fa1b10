// Instances of multiple-master Type 1 fonts: the charstring blender that
// re-encodes a glyph with its blends resolved, and the width fitting that
// both the Type 1 and the CFF instances use (the instances themselves are
// CPFB::CreateInstance and CFF::CPFB_MM::CreateInstance).
#pragma once

#include <cstdint>

#include "zidive/fontfile/pfbcharstring.h"

namespace PFB {

class CPFB;

// A copier whose blend othersubrs (14 to 18) write nothing, so that their
// results, computed with the font's weight vector, reach the output as
// plain operands; pop writes nothing either. Flex is written again as its
// othersubr calls, with the moves between them as they come; hint
// replacement is dropped: the charstring then runs subroutine 3 in place of
// the replacement hints.
class CType1CharStringBlender : public CType1CharStringCopier {
public:
    using CType1CharStringCopier::CType1CharStringCopier;

    void OnCallOtherSubr(std::int32_t othersubr, std::int32_t n) override;
    void OnPop() override {}
    // The setcurrentpoint that ends a flex takes the point from the two pops
    // written after the flex's end, as in the font: it writes no operands.
    void OnSetCP(double x, double y) override;

private:
    bool m_bFlexEnded = false;
};

// Whether the font is a multiple-master font whose instances can be made:
// 1 to CPFB::kMaxMasters masters over 1 to CPFB::kMaxAxes axes.
bool CanInstantiate(const CPFB& font);

// Fills target (cleared first) with the values of the instance of the font
// at design, everything but its glyphs: name, shared values and strings,
// blended values, slant and ForceBold. Sets the font's weight vector for
// design.
void InstanceValues(CPFB& font, CPFB& target, const double* design);

// Sets the font's weight vector for glyph at design, its width coordinate
// replaced: DesignVector's when |width| <= tolerance, else the coordinate at
// which the glyph's advance, interpolated linearly between DesignVector's
// width and 100 units beyond, becomes width. An advance that does not change
// along the axis gives the first master weight 1.
void FitGlyphWidth(CPFB& font, const double* design, std::int32_t glyph, double width, double tolerance);

}  // namespace PFB
