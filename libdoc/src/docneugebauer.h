// The lookup tables of the ICC output profile built from a Neugebauer table.
#pragma once

#include <vector>

#include "cvrndoc/doccms.h"

namespace DOC::detail {

// Grid points per input channel of both tables.
constexpr int kNeugebauerGridPoints = 7;

// The data of an ICC lut16 tag (type mft2): CMYK to Lab (A2B1) by Neugebauer
// interpolation of the table, and Lab to CMYK (B2A1) through sRGB with
// grey-component replacement. `data` is replaced.
void BuildNeugebauerA2B1(const CCMS::TNeugebauerTable table, std::vector<unsigned char>& data);
void BuildNeugebauerB2A1(std::vector<unsigned char>& data);

// The profile of a Neugebauer table with the description given, a Little CMS
// handle in the library's context (null on failure).
void* CreateNeugebauerProfile(const CCMS::TNeugebauerTable table, const char* description);

}  // namespace DOC::detail
