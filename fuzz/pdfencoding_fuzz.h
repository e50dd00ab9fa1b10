// The encoding-entry path that pdfencoding_fuzzer feeds and the regression
// test replays: the first byte chooses the font the entry belongs to (a Type 1
// font named Helvetica or Symbol, a Type 3 font, a TrueType font named Arial
// or ZapfDingbats, or none); the rest is read as object 1 0 at position 0,
// "1 0 obj <</BaseEncoding ... /Differences [...]>> endobj" or any other
// value, so that "1 0 R" inside it refers to the entry itself. The entry
// becomes an encoding as a simple font makes it (the font's default when the
// entry gives none), and every code is looked up both ways. A code whose glyph
// name or Unicode value does not encode back to a code with that name or value
// aborts; so does anything the sanitizers see. The encoding and the font are
// also read through their adapters (pdfdocadapters_fuzz.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "file/pdfparser.h"
#include "pdfdocadapters_fuzz.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdffontencoding.h"
#include "zidive/font/pdfsimplefont.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF::Fuzzing {

// A simple font of a kind over a direct dictionary with its Subtype, BaseFont
// and, when given, Encoding entry.
class CFuzzFont : public CSimpleFont {
public:
    CFuzzFont(int type, const char16_t* baseFont, const CObjectPtr& encoding = CObjectPtr())
        : CSimpleFont(nullptr, Dictionary(type, baseFont, encoding)), m_type(type) {}
    int GetType() override { return m_type; }

private:
    static CObjectPtr Dictionary(int type, const char16_t* baseFont, const CObjectPtr& encoding) {
        CObjectPtr dictionary = new CDictionaryObject();
        const char* subtype = type == kType3 ? "Type3" : type == kTrueType ? "TrueType" : "Type1";
        dictionary->AddEntry("Subtype", CObjectPtr(new CNameObject(subtype)));
        std::string name;
        for (const char16_t* unit = baseFont; *unit != 0; ++unit) name += static_cast<char>(*unit);
        dictionary->AddEntry("BaseFont", CObjectPtr(new CNameObject(name.c_str())));
        if (encoding != nullptr) dictionary->AddEntry("Encoding", encoding);
        return dictionary;
    }

    int m_type;
};

inline std::unique_ptr<CFuzzFont> FontOfSelector(std::uint8_t selector) {
    switch (selector % 6) {
        case 0:
            return std::make_unique<CFuzzFont>(CFont::kType1, u"Helvetica");
        case 1:
            return std::make_unique<CFuzzFont>(CFont::kType1, u"ABCDEF+Symbol");
        case 2:
            return std::make_unique<CFuzzFont>(CFont::kType3, u"");
        case 3:
            return std::make_unique<CFuzzFont>(CFont::kTrueType, u"Arial");
        case 4:
            return std::make_unique<CFuzzFont>(CFont::kTrueType, u"ZapfDingbats");
        default:
            return nullptr;
    }
}

inline void CheckBothWays(const CEncoding& encoding) {
    for (int code = 0; code < 256; ++code) {
        const char* name = encoding.Decode(code);
        if (name == nullptr) std::abort();
        if (*name != '\0' && std::strcmp(name, ".notdef") != 0) {
            const int back = encoding.Encode(name);
            if (back < 0 || std::strcmp(encoding.Decode(back), name) != 0) std::abort();
        }
        unsigned short units[2] = {};
        if (encoding.GetUnicodes(static_cast<unsigned short>(code), units, 2) == 1) {
            const int back = encoding.EncodeEx(units[0]);
            if (back < 0 || encoding.GetUnicode32(static_cast<unsigned short>(back)) != units[0])
                std::abort();
            (void)encoding.Encode(units[0]);
        }
    }
    wchar_t unicodes[256];
    if (!encoding.GetCIDToUnicodeMap(unicodes, 1000)) std::abort();
    unsigned int subsets[4];
    encoding.GetUnicodeSubsets(subsets);
}

inline int FuzzEncodingEntry(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::unique_ptr<CFuzzFont> font = FontOfSelector(data[0]);
    CFile file(nullptr);
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory =
        new ZAZ::CMemoryStream(data + 1, static_cast<unsigned long>(size - 1));
    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input =
        new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(memory.Get()), false, 8192);
    CParser parser(&file, input);
    file.GetXRefTable().AddNewEntry(1, 0, 0, -1, -1);
    const CObjectPtr entry = file.GetObject(1, 0);
    parser.ParseObject(entry);
    std::unique_ptr<CEncoding> encoding(CEncoding::Create(entry, font.get(), false));
    if (!encoding) encoding.reset(CEncoding::Create(font.get()));
    CheckBothWays(*encoding);
    PDFDOC::CResources resources;
    PDFDOC::Fuzzing::CallEncodingGetters(resources.CreateSimpleEncoding(encoding.get(), nullptr).Get());
    if (font != nullptr) PDFDOC::Fuzzing::ReadThroughAdapter(font.get());
    return 0;
}

}  // namespace PDF::Fuzzing
