// The number format of form text fields. The library runs no JavaScript:
// it recognises the one format call that text fields use to show numbers,
// AFNumber_Format(nDec, sep, neg, currencyStyle, "currency", prepend), in
// the first line of a field's format script, and formats the field's value
// as that call would, so that a generated appearance shows the number.
#pragma once

#include "radeze/bsestring.h"

namespace PDF {

// Decimals beyond this are refused: a double holds about 15 significant
// digits, and each decimal costs a written digit, so a hostile count can
// neither overflow the scaled number nor make the text grow without bound.
inline constexpr int kMaxNumberFormatDecimals = 15;
// Scaled magnitudes beyond this are refused: up to it every integer is held
// exactly, so that every digit written is the value's.
inline constexpr unsigned long long kMaxNumberFormatMagnitude = 1ULL << 53;

// The results of JSNumberFormat.
enum TNumberFormatResult : int {
    eNumberFormatRefused = -1,
    // Formatted; the style asks for no colour.
    eNumberFormatPlain = 0,
    // Formatted; the number is negative and the style shows it red.
    eNumberFormatRed = 1,
    // Formatted; the number is not negative and the style shows it black.
    eNumberFormatBlack = 2,
};

// Formats value (terminated UTF-16) by script (one terminated line) and
// appends the text to out. Refused, out unchanged, for a null or empty
// value or script, a script that is not an understood AFNumber_Format call,
// more than kMaxNumberFormatDecimals decimals or a scaled magnitude beyond
// kMaxNumberFormatMagnitude.
int JSNumberFormat(ZAZ::CBasicString<unsigned short>& out, const unsigned short* value,
                   const unsigned short* script);

}  // namespace PDF
