// Text conversions of the helper layer between UTF-8 and the multibyte text
// of the process locale, both in std::string, and UTF-16 in std::u16string
// (the "wide" form). The tchar form is the platform's native text type,
// 8-bit here, so its conversions are copies or go through the multibyte
// form.
//
// Each conversion reads its argument up to its first NUL character and
// gives exactly the converted characters. Text that goes into documents is
// checked: a character the locale cannot represent or decode, ill-formed
// UTF-8 (overlong forms, encoded surrogates and values above U+10FFFF
// included) or an unpaired surrogate gives an empty result. Reading is
// lenient: wideToUtf8, which reads the Unicode strings of documents,
// replaces each unpaired surrogate by U+FFFD and keeps the rest.
#pragma once

#include <string>
#include <string_view>

namespace cvrn::string {

std::u16string ansiToWide(const std::string& text);
std::u16string utf8ToWide(const std::string& text);
std::string wideToAnsi(const std::u16string& text);
std::string wideToUtf8(const std::u16string& text);
std::string ansiToTchar(const std::string& text);
std::string tcharToAnsi(const std::string& text);
std::string utf8ToTchar(const std::string& text);

// text without the leading and trailing bytes for which the C library's
// isspace (current locale) is true: a view into text itself, empty at its
// end for white space only.
std::string_view trimmed(std::string_view text);

}  // namespace cvrn::string
