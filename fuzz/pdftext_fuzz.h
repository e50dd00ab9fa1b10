// The text path that pdftext_fuzzer feeds and the regression test replays:
// bytes of a PDF string read as a text string in every direction (UTF-16,
// multibyte, PDFDocEncoding), appended to and compared; as a name written in
// PDF syntax and decoded to Unicode; as a date. A written name that differs in
// size from its measure, a text string that no longer equals itself after a
// copy, or a date that does not read back as it was written aborts; so does
// anything the sanitizers see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "zidive/object/pdfstring.h"
#include "zidive/object/pdfvaluetypes.h"

namespace PDF::Fuzzing {

inline void FuzzTextString(const std::uint8_t* data, std::size_t size) {
    CString bytes;
    bytes.Copy(data, size);
    CTextString text(std::move(bytes));
    const unsigned short* units = text;
    const CTextString copy = text;
    if (!(copy == text)) std::abort();
    (void)static_cast<const char*>(text);
    const CString encoded = text.GetPDFDocEncodedString();
    CTextString reassigned;
    reassigned = units;
    // The empty text (a bare byte-order mark) reads back as the empty string.
    if (units != nullptr && *units != 0 && !(reassigned == units)) std::abort();
    text += units;
    (void)(text == static_cast<const CString&>(encoded));
}

inline void FuzzName(const std::uint8_t* data, std::size_t size) {
    std::string name(reinterpret_cast<const char*>(data), size);
    name = name.c_str();  // a name ends at its first zero byte
    const std::size_t needed = CName::WritePSName(nullptr, 0, name.c_str());
    std::vector<char> written(needed);
    if (CName::WritePSName(written.data(), written.size(), name.c_str()) != needed) std::abort();
    std::vector<unsigned short> utf16(name.size() + 1);
    CName::Name2UTF16(utf16.data(), utf16.size(), name.c_str());
    std::vector<char> utf8(3 * name.size() + 1);
    CName::Name2UTF8(utf8.data(), utf8.size(), name.c_str());
}

inline void FuzzDate(const std::uint8_t* data, std::size_t size) {
    CString bytes;
    bytes.Copy(data, size);
    CDate date;
    date = bytes;
    if (!date.IsValid()) return;
    const CString written = date;
    CDate again;
    again = written;
    if (static_cast<CString>(again) != written) std::abort();
}

inline int FuzzPDFText(const std::uint8_t* data, std::size_t size) {
    FuzzTextString(data, size);
    FuzzName(data, size);
    FuzzDate(data, size);
    return 0;
}

}  // namespace PDF::Fuzzing
