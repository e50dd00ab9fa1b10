// CFF programs of the tests: small fonts made in memory, written as CFF data
// and read back through the program factory, and the bytes programs write.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fontfile/cff_support.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "zidive/font/pdffontprogram.h"

namespace PDF::Testing {

using TCFFBytes = std::vector<unsigned char>;

// A glyph: its name (name-keyed) or CID, its charstring as text, and its
// Font DICT (CID-keyed).
struct TCFFGlyph {
    std::string name;
    std::string charstring;
    int cid = 0;
    int fd = 0;
};

// A font named "Test" of the glyphs, CID-keyed (Adobe-Identity with
// fontDicts Font DICTs) when cid is set; adjust changes the model before it
// is written.
inline TCFFBytes MakeCFF(const std::vector<TCFFGlyph>& glyphs, bool cid = false, int fontDicts = 1,
                         const std::function<void(CFF::CCFF&, CFF::CDictionary&)>& adjust = {}) {
    CFF::CCFF cff;
    auto* top = new CFF::CDictionary(&cff);
    cff.m_apFonts[0] = top;
    CFF::Testing::SetBytes(cff.m_nameIndex, {TCFFBytes{'T', 'e', 's', 't'}});
    cff.m_topDictIndex.Alloc(1);
    std::vector<std::string> charstrings;
    for (const TCFFGlyph& glyph : glyphs) charstrings.push_back(glyph.charstring);
    CFF::Testing::SetCharstrings(top->m_charStrings, charstrings);
    top->m_pCharset = static_cast<unsigned short*>(std::calloc(glyphs.size() + 1, sizeof(unsigned short)));
    for (std::size_t g = 0; g < glyphs.size(); ++g)
        top->m_pCharset[g] =
            static_cast<unsigned short>(cid ? glyphs[g].cid : cff.PutString(glyphs[g].name.c_str()));
    if (cid) {
        top->m_nRegistry = static_cast<unsigned short>(cff.PutString("Adobe"));
        top->m_nOrdering = static_cast<unsigned short>(cff.PutString("Identity"));
        top->m_nFDArray = fontDicts;
        top->m_apFDArray =
            static_cast<CFF::CDictionary**>(std::malloc(fontDicts * sizeof(CFF::CDictionary*)));
        for (int i = 0; i < fontDicts; ++i) top->m_apFDArray[i] = new CFF::CDictionary(&cff);
        top->m_pFDSelect = static_cast<unsigned char*>(std::calloc(glyphs.size() + 1, 1));
        for (std::size_t g = 0; g < glyphs.size(); ++g)
            top->m_pFDSelect[g] = static_cast<unsigned char>(glyphs[g].fd);
    }
    if (adjust) adjust(cff, *top);
    bool written = false;
    TCFFBytes bytes = CFF::Testing::WriteCFF(cff, written);
    EXPECT_TRUE(written);
    return bytes;
}

// The program the factory reads from bytes; null when it reads none.
inline std::unique_ptr<CFontProgram> CreateProgram(const TCFFBytes& bytes) {
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
        new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size())));
    return std::unique_ptr<CFontProgram>(CFontProgram::Create(stream, nullptr, true));
}

inline std::unique_ptr<CFontProgramType1C> CreateCFFProgram(const TCFFBytes& bytes) {
    std::unique_ptr<CFontProgram> program = CreateProgram(bytes);
    auto* cff = dynamic_cast<CFontProgramType1C*>(program.get());
    EXPECT_NE(cff, nullptr);
    if (cff != nullptr) program.release();
    return std::unique_ptr<CFontProgramType1C>(cff);
}

}  // namespace PDF::Testing
