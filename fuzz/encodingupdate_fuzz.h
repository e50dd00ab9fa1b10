// The encoding-update path that encodingupdate_fuzzer feeds and the
// regression test replays: the bytes are the INI text given to a document of
// three fonts (Helvetica, the Type 0 font "Comp" over the descendant "Desc",
// and the Type 3 font "Glyphs"), whose maps are then read for every code of
// the simple fonts and the first codes of the Type 0 font. Anything the
// sanitizers see aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "radeze/bsememorystream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdftounicode.h"

namespace PDF::Fuzzing {

// Codes of the Type 0 font read back after the update.
constexpr int kFuzzedCompositeCodes = 4096;

inline std::string ThreeFontFile() {
    const std::vector<std::string> objects = {
        "<</Type /Catalog /Pages 2 0 R>>",
        "<</Type /Pages /Kids [] /Count 0>>",
        "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding>>",
        "<</Type /Font /Subtype /Type0 /BaseFont /Comp /Encoding /Identity-H /DescendantFonts [5 0 R]>>",
        "<</Type /Font /Subtype /CIDFontType2 /BaseFont /Desc /CIDSystemInfo "
        "<</Registry (Adobe) /Ordering (Identity) /Supplement 0>>>>",
        "<</Type /Font /Subtype /Type3 /BaseFont /Glyphs /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] "
        "/CharProcs <<>> /Encoding <</Differences [65 /A]>> /FirstChar 65 /LastChar 65 /Widths [1]>>",
    };
    std::string text = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t index = 0; index < objects.size(); ++index) {
        offsets.push_back(text.size());
        text += std::to_string(index + 1) + " 0 obj\n" + objects[index] + "\nendobj\n";
    }
    const std::size_t table = text.size();
    text += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        const std::string number = std::to_string(offset);
        text += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    text += "trailer\n<</Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R>>\nstartxref\n" +
            std::to_string(table) + "\n%%EOF\n";
    return text;
}

inline void ReadCodes(CFont* font, int count) {
    IToUnicode* map = font != nullptr ? font->GetToUnicode() : nullptr;
    if (map == nullptr) return;
    unsigned short units[64];
    for (int code = 0; code < count; ++code) map->GetUnicodes(static_cast<unsigned short>(code), units, 64);
}

inline int FuzzEncodingUpdate(const std::uint8_t* data, std::size_t size) {
    const std::string file = ThreeFontFile();
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> pdf(new ZAZ::CMemoryStream(file.data(), file.size()));
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!document.Open(pdf.Get(), CTextString(), false)) return 0;
    CFont* simple = CFont::Create(&document, document.GetFile()->GetObject(3, 0));
    CFont* composite = CFont::Create(&document, document.GetFile()->GetObject(4, 0));
    CFont* type3 = CFont::Create(&document, document.GetFile()->GetObject(6, 0));
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> ini(new ZAZ::CMemoryStream(data, size));
    document.UpdateEncodings(ini.Get());
    ReadCodes(simple, 256);
    ReadCodes(type3, 256);
    ReadCodes(composite, kFuzzedCompositeCodes);
    return 0;
}

}  // namespace PDF::Fuzzing
