// Texts and times of ASN.1 string values.
#pragma once

#include <cstddef>
#include <vector>

#include "cvrnsig/sigdatavalue.h"
#include "radeze/bsedate.h"

namespace SIG {

using TText = std::vector<unsigned short>;

// The content as UTF-16 by its tag number (see CStringValue), up to its first
// zero character unless wholeText.
TText DecodeText(int id, const unsigned char* data, std::size_t size, bool wholeText = false);

// A UTCTime (23) or GeneralizedTime (24) text; false for other tags, for text
// that is not such a time and for fields out of range.
bool ParseTime(int id, const unsigned char* data, std::size_t size, ZAZ::CDate& date);

// The tag and the text CStringValue(const CDate&) makes of a date.
int FormatTimeTag(const ZAZ::CDate& date);
TBytes FormatTime(const ZAZ::CDate& date, int tag);

}  // namespace SIG
