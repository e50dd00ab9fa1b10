// The DICT values a CFF dictionary and a Type 1 font model both hold, shared
// by the conversions between them and the CFF instances of multiple-master
// fonts.
#pragma once

namespace PFB {
class CPFB;
}  // namespace PFB

namespace CFF {

class CDictionary;

// Copies every numeric value both models hold, whole arrays with their
// counts, to the Type 1 model (toType1) or from it.
void MoveValues(CDictionary& dictionary, PFB::CPFB& font, bool toType1);

}  // namespace CFF
