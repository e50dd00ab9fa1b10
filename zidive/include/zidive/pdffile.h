// A PDF file: the owner of its cross-reference table and of the objects read
// from or written to it.
#pragma once

#include <string>

#include "radeze/bsestring.h"
#include "zidive/pdfcompliance.h"

namespace PDF {

class CFile {
public:
    // The code of the conformance key (exact, case-sensitive); 0 for none.
    static TPDFCompliance ConvertCompliance(const char* key);
    static TPDFCompliance ConvertCompliance(const unsigned short* key);
    // The key of a conformance code; "unk" for a code outside the table.
    static void ConvertCompliance(TPDFCompliance code, std::string& key);
    static void ConvertCompliance(TPDFCompliance code, ZAZ::CBasicString<unsigned short>& key);
};

}  // namespace PDF
