// The ToUnicode path that tounicode_fuzzer feeds and the regression test
// replays: the first byte chooses the font whose encoding the map falls back
// to (a Type 1 font named Helvetica, a symbolic TrueType font, a Type 3 font,
// or a composite-style font of two-byte codes that are no CIDs of their own)
// and whether the map is read strictly; the rest is read as the ToUnicode
// CMap. Every key is then looked up both ways, and the map written as a CMap
// program (read back for one-byte codes). Ranges left overlapping or out of
// order after reading, a value of a range that does not encode to a key with
// that value, a text longer than its buffer, or a written map that reads
// back to other texts, abort; so does anything the sanitizers see.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "pdfencoding_fuzz.h"
#include "radeze/bsememorystream.h"
#include "zidive/font/pdftounicode.h"
#include "zidive/object/pdfencoding.h"

namespace PDF::Fuzzing {

// Two-byte codes whose CID is the code itself, without identity: keys come
// from GetCID2, one-byte codes have none.
class CTwoByteEncoding : public CSimpleEncoding {
public:
    CTwoByteEncoding() { Invert(); }
    const char* GetName() const override { return "TwoByte"; }
    bool IsIdentity() const override { return false; }
    unsigned short GetCID1(unsigned short) const override { return 0xFFFF; }
    unsigned short GetCID2(unsigned short code) const override { return code; }
    int GetCodeLength() const override { return 2; }
    int GetCIDCount() const override { return 0; }
    unsigned long GetUnicodes(unsigned short, unsigned short*, unsigned long) const override { return 0; }
};

inline void CheckRanges(const CToUnicode& map) {
    CCodeRanges ranges;
    map.GetRanges(ranges);
    for (int i = 1; i < ranges.GetCount(); ++i) {
        if (ranges[i].m_first <= ranges[i - 1].m_last) std::abort();
    }
    for (int i = 0; i < ranges.GetCount(); ++i) {
        if (ranges[i].m_last < ranges[i].m_first) std::abort();
        const int key = map.EncodeEx(ranges[i].m_cid);
        unsigned short unit = 0;
        if (key < 0 || map.GetUnicodes(static_cast<unsigned short>(key), &unit, 1) != 1 ||
            unit != ranges[i].m_cid)
            std::abort();
    }
}

inline void LookUpEveryKey(const CToUnicode& map, int keys) {
    for (int key = 0; key < keys; ++key) {
        unsigned short text[CToUnicode::kMaxTextLength + 1];
        const unsigned long length = map.GetUnicodes(static_cast<unsigned short>(key), text, 4);
        if (length > 4) std::abort();
        if (length == 1) (void)map.EncodeEx(text[0]);
    }
    std::unique_ptr<wchar_t[]> unicodes(new wchar_t[keys]);
    map.GetCIDToUnicodeMap(unicodes.get(), keys);
    unsigned int subsets[4];
    map.GetUnicodeSubsets(subsets);
    (void)map.HasUnicodes();
}

// Writes the map as a CMap program and, for one-byte codes, reads it back:
// every key must give the text it gave (its first 11 units).
inline void CheckWrittenMap(const CToUnicode& map, CEncoding* encoding, bool oneByte) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> written = new ZAZ::CMemoryStream();
    if (!map.WriteToUnicode(written.Get(), reinterpret_cast<const unsigned short*>(u"F(1)\\"), nullptr, 0,
                            false))
        std::abort();
    if (!oneByte) return;
    written->Reset();
    const std::unique_ptr<CToUnicode> read(
        CToUnicode::Create(ZAZ::CObjectPtr<ZAZ::IByteStream>(written.Get()), encoding, false));
    if (read == nullptr) std::abort();
    for (int key = 0; key < 256; ++key) {
        constexpr unsigned long kKept = 11;
        unsigned short before[kKept + 1], after[kKept + 1];
        const unsigned long length =
            std::min(map.GetUnicodes(static_cast<unsigned short>(key), before, kKept + 1), kKept);
        if (std::min(read->GetUnicodes(static_cast<unsigned short>(key), after, kKept + 1), kKept) !=
                length ||
            !std::equal(before, before + length, after))
            std::abort();
    }
}

inline int FuzzToUnicode(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t selector = data[0];
    const bool strict = (selector & 0x80) != 0;
    std::unique_ptr<CFuzzFont> font;
    std::unique_ptr<CEncoding> twoByte;
    switch (selector % 4) {
        case 0:
            font = std::make_unique<CFuzzFont>(CFont::kType1, u"Helvetica");
            break;
        case 1:
            font = std::make_unique<CFuzzFont>(CFont::kTrueType, u"Symbol");
            break;
        case 2:
            font = std::make_unique<CFuzzFont>(CFont::kType3, u"F1");
            break;
        default:
            twoByte = std::make_unique<CTwoByteEncoding>();
            break;
    }
    CEncoding* encoding = font != nullptr ? font->GetEncoding() : twoByte.get();
    ZAZ::CObjectPtr<ZAZ::IByteStream> stream =
        new ZAZ::CMemoryStream(data + 1, static_cast<unsigned long>(size - 1));
    const std::unique_ptr<CToUnicode> map(CToUnicode::Create(stream, encoding, strict));
    if (map == nullptr) return 0;
    CheckRanges(*map);
    LookUpEveryKey(*map, twoByte != nullptr ? 0x10000 : 256);
    CheckWrittenMap(*map, encoding, twoByte == nullptr);
    return 0;
}

}  // namespace PDF::Fuzzing
