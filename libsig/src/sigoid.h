// Object identifiers whose arcs do not fit 64 bits, kept as their content
// octets: their dotted text and their content made from dotted text, with
// arbitrary-precision arcs.
#pragma once

#include <cstddef>
#include <string>

#include "cvrnsig/sigdatavalue.h"

namespace SIG {

// The content kept of such an identifier at most: its text takes time
// quadratic in it, and real ones (2.25 and a UUID) hold about 20 octets.
inline constexpr std::size_t kMaxWideOidContent = 1024;

// The dotted text of the subidentifiers in content (one still open at the
// end dropped); empty when there is none.
std::string WideOidText(const unsigned char* content, std::size_t size);

// The content octets of dotted text read as CObjectIdentifier reads it
// (other characters skipped, an empty arc 0); false when they would exceed
// kMaxWideOidContent.
bool WideOidContent(const char* dotted, TBytes& content);

}  // namespace SIG
