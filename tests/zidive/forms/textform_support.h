// Text forms for the tests of default appearances and text fields.
#pragma once

#include <string>

#include "pdfbuilder.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/forms/pdfformfield.h"

namespace PDF::Testing {

inline std::u16string U16(const std::string& utf8) {
    std::u16string text;
    for (std::size_t index = 0; index < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[index]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int next = 1; next < length; ++next)
            code = (code << 6) | (static_cast<unsigned char>(utf8[index + next]) & 0x3F);
        index += length;
        if (code < 0x10000) {
            text.push_back(static_cast<char16_t>(code));
        } else {
            text.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        }
    }
    return text;
}

inline std::string Utf8(const unsigned short* text) {
    std::string utf8;
    for (; text != nullptr && *text != 0; ++text) {
        char32_t code = *text;
        if (code >= 0xD800 && code < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (*++text - 0xDC00);
        if (code < 0x80) {
            utf8 += static_cast<char>(code);
        } else if (code < 0x800) {
            utf8 += static_cast<char>(0xC0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (code >> 12));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (code >> 18));
            utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return utf8;
}

inline const unsigned short* W(const std::u16string& text) {
    return reinterpret_cast<const unsigned short*>(text.c_str());
}

// One page and AcroForm 4 with formEntries. Fields: sub form "group"
// (5, groupEntries) holding text field "plain" (6, its widget merged, no DA
// of its own); text field "own" (7, merged, with ownEntries); extra, when
// given, is object 8, meant for a font or a value stream.
inline std::string TextForm(const std::string& formEntries, const std::string& ownEntries = "",
                            const std::string& groupEntries = "", const std::string& extra = "",
                            const std::string& version = "1.7") {
    CPdfBuilder builder("%PDF-" + version + "\n%\xE2\xE3\xCF\xD3\n");
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R /AcroForm 4 0 R>>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.Object(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [6 0 R 7 0 R]>>");
    builder.Object(4, "<</Fields [5 0 R 7 0 R] " + formEntries + ">>");
    builder.Object(5, "<</T (group) /Kids [6 0 R] " + groupEntries + ">>");
    builder.Object(6, "<</T (plain) /FT /Tx /Parent 5 0 R /Subtype /Widget /Rect [0 0 90 20] /P 3 0 R>>");
    builder.Object(7, "<</T (own) /FT /Tx /Subtype /Widget /Rect [0 40 90 60] /P 3 0 R " + ownEntries + ">>");
    builder.Object(8, extra.empty() ? "null" : extra);
    builder.XRefTable("/Size 9 /Root 1 0 R");
    return builder.Text();
}

// The field of a fully qualified name, as T; null when there is none or it
// is of another class.
template <typename T>
T* FieldNamed(CDocument& document, const char* name) {
    CSubForm* root = document.GetFormFields(false);
    return root != nullptr ? dynamic_cast<T*>(root->Lookup(W(U16(name)))) : nullptr;
}

}  // namespace PDF::Testing
