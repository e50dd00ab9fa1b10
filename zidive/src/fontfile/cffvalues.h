// The DICT values a CFF dictionary and a Type 1 font model both hold, shared
// by the conversions between them and the CFF instances of multiple-master
// fonts.
#pragma once

#include <cstdint>

#include "radeze/bsemath.h"

namespace PFB {
class CPFB;
}  // namespace PFB

namespace CFF {

class CDictionary;

// A real truncated toward zero into 32 bits: a hostile font's values beyond
// them are held at the nearest limit, one that is no number counts as 0.
inline std::int32_t TruncateToInt32(double value) {
    return ZAZ::Math::TruncatedWithin<std::int32_t>(value);
}

// Copies every numeric value both models hold, whole arrays with their
// counts, to the Type 1 model (toType1) or from it.
void MoveValues(CDictionary& dictionary, PFB::CPFB& font, bool toType1);

}  // namespace CFF
