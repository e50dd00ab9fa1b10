// Substitute fonts made as CFF instances of multiple-master Type 1 fonts.
#pragma once

#include "zidive/fontfile/pfb.h"

namespace CFF {

class CCFF;

// A multiple-master Type 1 font (read as any Type 1 font) whose instances
// become name-keyed CFF fonts with Type 2 charstrings.
class CPFB_MM : public PFB::CPFB {
public:
    using PFB::CPFB::CreateInstance;

    // Fills cff, a fresh CFF font, with the instance at design (laid out as
    // for CPFB::CreateInstance): its name as the set's only name and as
    // FullName and FamilyName, the Type 1 instance's values, defaultWidthX
    // and nominalWidthX at DesignVector's width, and every glyph converted
    // with its blends resolved and accented characters flattened into their
    // components (base hints kept, accent hints dropped), one level deep.
    // widths (null, or one advance per glyph in charstring order): a glyph
    // whose entry is not 0 is blended where its advance becomes that value
    // and its outline centred in it. False, cff untouched, when this font
    // cannot make instances (CanInstantiate). A glyph that does not convert
    // becomes a lone endchar, logged.
    bool CreateInstance(CCFF& cff, const double* design, const double* widths);
};

}  // namespace CFF
