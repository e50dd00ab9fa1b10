// Readers of typed values from terminated UTF-16 text, as XML content holds
// them. Each writes its output only on success.
#pragma once

#include <cstddef>

namespace ZAZ {
class CDate;
}

namespace XML {

// Leading white space is skipped and text after the number ignored.
bool ParseInteger(const unsigned short* text, int* value);
bool ParseDecimal(const unsigned short* text, double* value);
bool ParseHex(const unsigned short* text, unsigned int* value);
// "1", or beginning with "true" or "yes" (any case): true; "0", or beginning
// with "false" or "no": false; anything else fails.
bool ParseBoolean(const unsigned short* text, bool* value);
// The first of count names equal to text (exactly): values[i], or i without
// a value table.
bool ParseEnum(const unsigned short* text, int* value, const unsigned short* const* names, std::size_t count,
               const int* values);
// An ISO 8601 date.
bool ParseDate(const unsigned short* text, ZAZ::CDate* date);
// Items separated by spaces (U+0020 only): the number of items visited, at
// most count; an item that does not scan leaves its element unchanged.
std::size_t ParseIntegerArray(const unsigned short* text, int* values, std::size_t count);
std::size_t ParseDecimalArray(const unsigned short* text, double* values, std::size_t count);

}  // namespace XML
