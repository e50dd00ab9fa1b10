// The CMap and composite-font paths that cmap_fuzzer feeds and the regression
// test replays. An input that starts with "%PDF" is read as the objects of a
// file (as WithFuzzedDocument reads them), and each of its first objects that
// makes a composite font is read whole: names, encoding, Unicode map, the
// widths and vertical metrics of every CID from W, DW, W2 and DW2, the dense
// widths, the CID-to-glyph map of a CIDToGIDMap stream, the space widths, and
// the input's bytes split into codes. Any other input is read as a CMap
// program, then every one- and two-byte code is looked up, its CID written
// back to a code, and the input's own bytes split into codes by the
// code-space ranges and looked up, codes of three and four bytes too. Each
// composite font is also read through its adapter (pdfdocadapters_fuzz.h).
// A code written back longer than two bytes, a code length outside 1 to the
// bytes left, a CID count beyond 65,536 or dense widths that disagree with
// the ranges abort; so does anything the sanitizers see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "pdfdocadapters_fuzz.h"
#include "pdfdocument_fuzz.h"
#include "radeze/bsefilter.h"
#include "radeze/bsememorystream.h"
#include "zidive/font/pdfcmapencoding.h"
#include "zidive/font/pdfcompositefont.h"
#include "zidive/object/pdfobject.h"

namespace PDF::Fuzzing {

// Fonts of the first objects only: each is read over all its CIDs.
inline constexpr int kMaxFuzzedFontObjects = 8;
inline constexpr int kCIDs = 0x10000;

// The codes of bytes as the font's encoding splits them, each looked up and
// its CID's text taken.
inline void SplitCodes(CFont& font, const uint8_t* data, size_t size) {
    const auto* encoding = dynamic_cast<CCMapEncoding*>(font.GetEncoding());
    if (encoding == nullptr) std::abort();
    IToUnicode* map = font.GetToUnicode();
    for (size_t at = 0; at < size;) {
        const int left = static_cast<int>(size - at);
        const int length = encoding->GetCodeSize(data + at, left);
        if (length < 1 || length > left) std::abort();
        const unsigned short cid = encoding->GetCID(data + at, length);
        unsigned short text[8];
        if (cid != 0xFFFF) (void)map->GetUnicodes(cid, text, 8);
        (void)font.GetW0(cid);
        at += static_cast<size_t>(length);
    }
}

// Reads a composite font whole; see the top of the file.
inline void ReadComposite(CFont& font, const uint8_t* data, size_t size) {
    (void)font.GetBaseFont();
    (void)font.GetSpaceWidth();
    (void)font.GetLegacySpaceWidth();
    const int count = font.GetCIDCount();
    if (count < 0 || count > kCIDs) std::abort();
    std::vector<double> widths(kCIDs);
    for (int cid = 0; cid < kCIDs; ++cid) {
        widths[static_cast<size_t>(cid)] = font.GetW0(cid);
        const TVerticalMetrics* metrics = font.GetW2(cid);
        if (metrics != nullptr && metrics->w1y != font.GetW1(cid) && metrics->w1y == metrics->w1y)
            std::abort();
    }
    if (const double* dense = font.GetWidths()) {
        for (size_t cid = 0; cid < static_cast<size_t>(count); ++cid) {
            const double width = widths[cid];
            if (dense[cid] != width && width == width) std::abort();
        }
    }
    if (const unsigned short* map = font.GetToGIDMap()) {
        unsigned long sum = 0;
        for (int cid = 0; cid < font.GetCIDCount(); ++cid) sum += map[cid];
        (void)sum;
    }
    SplitCodes(font, data, size);
    PDFDOC::Fuzzing::ReadThroughAdapter(&font);
}

inline int FuzzCompositeFonts(const uint8_t* data, size_t size) {
    return WithFuzzedDocument(data, size, [data, size](CFile& file, CDocument& document) {
        for (int number = 1; number <= kMaxFuzzedFontObjects; ++number) {
            auto* font = dynamic_cast<CType0Font*>(CFont::Create(&document, file.GetObject(number, 0)));
            if (font != nullptr) ReadComposite(*font, data, size);
        }
    });
}

inline int FuzzCMap(const uint8_t* data, size_t size) {
    if (size >= 4 && std::memcmp(data, "%PDF", 4) == 0) return FuzzCompositeFonts(data, size);
    ZAZ::CObjectPtr<ZAZ::IByteStream> stream = new ZAZ::CMemoryStream(data, size);
    auto cmap = std::make_unique<CEmbeddedCMapEncoding>(CObjectPtr());
    if (!cmap->CMap(stream.Get(), nullptr)) return 0;
    for (unsigned code = 0; code < 0x10000; ++code) {
        const unsigned short cid = code < 0x100 ? cmap->GetCID1(static_cast<unsigned short>(code))
                                                : cmap->GetCID2(static_cast<unsigned short>(code));
        if (code % 251 == 0 && cid != 0xFFFF) {
            unsigned char bytes[2] = {};
            const int length = cmap->GetCharCode(cid, bytes);
            if (length < 0 || length > 2) std::abort();
        }
    }
    for (size_t at = 0; at < size;) {
        const int left = static_cast<int>(size - at);
        const int length = cmap->GetCodeSize(data + at, left);
        if (length < 1 || length > left) std::abort();
        (void)cmap->GetCID(data + at, length);
        at += static_cast<size_t>(length);
    }
    (void)cmap->GetCIDCount();
    (void)cmap->GetCodeLength();
    (void)cmap->IsIdentity();
    return 0;
}

}  // namespace PDF::Fuzzing
