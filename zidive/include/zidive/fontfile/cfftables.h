// The predefined tables of CFF fonts, read-only: the standard strings by
// string ID, their IDs in byte order of the strings for binary search, the
// predefined charsets (string ID per glyph, from .notdef) and the predefined
// encodings (string ID per code, 0 for an unused code).
#pragma once

namespace CFF {

constexpr int nStandardStrings = 391;
constexpr int nStandardCharset = 229;
constexpr int nExpertCharset = 166;
constexpr int nExpertSubset = 87;

extern const char* const StandardStrings[nStandardStrings];
extern const unsigned short StandardSIDs[nStandardStrings];
extern const unsigned short StandardCharset[nStandardCharset];
extern const unsigned short ExpertCharset[nExpertCharset];
extern const unsigned short ExpertSubset[nExpertSubset];
extern const unsigned short StandardEncoding[256];
extern const unsigned short ExpertEncoding[256];

}  // namespace CFF
