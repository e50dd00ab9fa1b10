// The to-Unicode decoder of the text helper: the codes of a font turned into
// Unicode text, from its ToUnicode CMap, the CMap encoding and character
// collection of a CID-keyed font, or a simple font's encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "cvrndoc/doccmapdecoder.h"
#include "cvrndoc/doccmaploader.h"
#include "cvrndoc/doccmapsource.h"
#include "cvrndoc/docresource.h"
#include "cvrndoc/doctext.h"
#include "radeze/bsecoll.h"
#include "radeze/bseerrorcontext.h"
#include "radeze/bsestream.h"
#include "radeze/bsestring.h"

namespace PDF {
struct COrdering;
}  // namespace PDF

namespace DOC {

// Turns the character codes of a font into Unicode text; never fails while
// decoding: what it cannot decode becomes U+FFFD.
class CToUnicodeDecoder : public CCmapLoader {
public:
    // The value of a code, four bytes: one UTF-16 unit, a code point above
    // U+FFFF, or a listed string whose last unit is raised by an offset.
    class CResult {
    public:
        enum TKind : unsigned char {
            eUnit = 0,
            eCodePoint = 1,
            eString = 2,
        };

        CResult() = default;
        static CResult Unit(unsigned short unit);
        // Above U+10FFFF it decodes to U+FFFD.
        static CResult CodePoint(std::uint32_t codePoint);
        static CResult String(unsigned short index);

        // Raises the value along a range: a unit modulo 65,536, a code point
        // as a code point (its surrogates carry), a string's offset modulo
        // 256.
        CResult& operator+=(int n);

        TKind GetKind() const { return static_cast<TKind>(m_kind); }
        unsigned short GetUnit() const {
            return static_cast<unsigned short>(m_payload[0] | m_payload[1] << 8);
        }
        std::uint32_t GetCodePoint() const {
            return std::uint32_t{m_payload[0]} | std::uint32_t{m_payload[1]} << 8 |
                   std::uint32_t{m_payload[2]} << 16;
        }
        unsigned short GetIndex() const { return GetUnit(); }
        unsigned char GetOffset() const { return m_payload[2]; }

    private:
        unsigned char m_kind = eUnit;
        unsigned char m_payload[3] = {};
    };

    enum THeuristic : std::uint32_t {
        // Differences keep their known names when some names are unknown.
        eKeepKnownDifferences = 1,
    };

    // Listed strings are indexed by 16 bits; later multi-unit destinations
    // decode to U+FFFD.
    static constexpr int kMaxStrings = 65536;

    // Appends the text of the code at the front of bytes and removes it.
    void DecodeChar(ZAZ::CBasicString<unsigned short>& text, CBytes& bytes) const;
    // The same for every code until bytes is empty.
    void Decode(ZAZ::CBasicString<unsigned short>& text, CBytes& bytes) const;

    // Loads what the font offers, in order of preference: its ToUnicode CMap;
    // else the CMap encoding and character collection of a CID-keyed font,
    // and for the CIDs the collection leaves out the character map of a
    // TrueType program; else a simple font's encoding with its differences or
    // its program's built-in encoding. A code that the ToUnicode CMap leaves
    // unmapped is decoded by those other sources, code by code. Errors of a
    // CMap program leave it as thrown ZAZ::CError; what was loaded stays.
    void LoadFont(IFont* font, THeuristic heuristic, ZAZ::IErrorContext* context);
    void LoadToUnicode(IToUnicode* toUnicode, ZAZ::IErrorContext* context);
    void LoadToUnicode(ZAZ::IBasicStream<unsigned char>* stream, ZAZ::IErrorContext* context);
    void LoadToUnicode(CCmapEntrySource& entries);
    // 256 indices into the glyph list.
    void LoadEncoding(const unsigned short* glyphIndices);
    void LoadPredefinedSimpleEncoding(IPredefinedSimpleEncoding* encoding);
    void LoadStandardEncoding();
    void LoadDifferences(IDifferenceEncoding* encoding, THeuristic heuristic);
    // 256 glyph names, null where a code has none. Names that the glyph list
    // does not hold still give Unicode by their numeric forms (uniXXXX, uXXXX
    // to uXXXXXX, and a, c, C, g or G with the number of the code or of its
    // Unicode value); the ITC Zapf Dingbats names (a1 to a191) are read as
    // such only for a simple font whose name holds "Dingbats".
    void LoadDifferences(const char* const* glyphNames, THeuristic heuristic);
    // The encoding of a program: a Type 1 or CFF program's own; a TrueType
    // program's character map (3,1 through the standard encoding's names,
    // (3,0) over 0xF000 to 0xF0FF, else (1,0) through the Mac Roman names).
    void LoadBuiltinEncoding(ISimpleStreamFont* font, THeuristic heuristic);

    // Maps low..high to the terminated destination, its last unit raised by
    // the code's distance from low. An empty destination maps to no text.
    void AddRange(CBytes low, CBytes high, const unsigned short* destination);
    // The same for a destination of length units, which may hold U+0000 (the
    // identity map <0000> <00FF> <0000> starts at it); a code whose text is
    // U+0000 alone decodes to no text.
    void AddRange(CBytes low, CBytes high, const unsigned short* destination, std::size_t length);
    void AddNotdefRange(CBytes low, CBytes high, std::int32_t cid, const PDF::COrdering* ordering);

    // CID-keyed fonts without ToUnicode CMap: each code's CID through the
    // character collection; codes whose CID has no Unicode (or is above
    // 65,535) decode to U+FFFD with their proper length.
    void LoadCmapEncoding(ICmapEncoding* encoding, const CCidSystemInfo& font, ZAZ::IErrorContext* context);
    void LoadStandardCmapEncoding(IStandardCmapEncoding* encoding, const CCidSystemInfo& font,
                                  ZAZ::IErrorContext* context);
    void LoadCustomCmapEncoding(ICustomCmapEncoding* encoding, const CCidSystemInfo& font,
                                ZAZ::IErrorContext* context);
    void LoadCustomCmapEncoding(ZAZ::IBasicStream<unsigned char>* cmap, const CCidSystemInfo& font,
                                ZAZ::IErrorContext* context);
    void LoadIdentityCmapEncoding(const CCidSystemInfo& font, ZAZ::IErrorContext* context);
    void LoadCmapEncoding(CCmapEntrySource& entries, const PDF::COrdering* ordering);
    void AddCidRange(CBytes low, CBytes high, std::int32_t cid, const PDF::COrdering* ordering);

    // The encoding's CID system info, the font's where the encoding's
    // ordering is Identity; throws ZAZ::CError 0x80310014 on a conflict.
    static void GetCidSystemInfo(CCidSystemInfo& result, ICmapEncoding* encoding, const CCidSystemInfo& font);
    // The built-in collection, or null after reporting 0x80310015.
    static const PDF::COrdering* GetOrdering(const CCidSystemInfo& info, ZAZ::IErrorContext* context);
    static const PDF::COrdering* GetOrdering(ICmapEncoding* encoding, const CCidSystemInfo& font,
                                             ZAZ::IErrorContext* context);

private:
    // The length of the code at the front of bytes (0 for none, -1 for an
    // incomplete code) and its result; known is false for U+FFFD.
    std::int64_t Find(CResult& result, const CBytes& bytes, bool& known) const;
    // The sources other than a ToUnicode CMap.
    void LoadFontEncoding(IFont* font, THeuristic heuristic, ZAZ::IErrorContext* context);
    void LoadTrueTypeEncoding(ISimpleStreamFont* font, const ZAZ::CBasicString<unsigned short>& name,
                              THeuristic heuristic);
    // The Unicode value of each CID of a CID-keyed TrueType font through its
    // program's character map, or of a bare CFF program through its glyph
    // names; empty when the program gives none.
    void LoadProgramCidUnicodes(ICidKeyedFont* font);
    // The Unicode of a glyph name at code: the glyph list, else its numeric
    // form; 0 for none.
    unsigned short UnicodeOfName(const char* name, unsigned code) const;
    // False when the table refused the codes (reported).
    bool AddUnicode(CBytes low, CBytes high, const CResult& value, bool increment);
    bool AddDestination(CBytes low, CBytes high, const unsigned short* destination, std::size_t length);
    bool AddUndecodable(CBytes low, CBytes high, bool overwrite);
    // Codes 0 to 255 with their Unicode values (0 for none), in runs.
    void LoadUnicodeRuns(const unsigned short* unicodes);
    void AppendResult(ZAZ::CBasicString<unsigned short>& text, const CResult& result) const;
    void LoadSimpleFont(ISimpleFont* font, THeuristic heuristic);

    CCmapDecoder<CResult> m_codes;
    CCmapDecoder<CResult> m_fallback;  // valid unmapped codes, all U+FFFD
    ZAZ::CStringArray<unsigned short*> m_strings;
    // Where a ToUnicode CMap is loaded, the font's other sources, for the
    // codes that the CMap leaves unmapped.
    std::unique_ptr<CToUnicodeDecoder> m_pEncoding;
    std::vector<unsigned short> m_cidUnicodes;
    bool m_bDingbats = false;
};

extern template class CCmapDecoder<CToUnicodeDecoder::CResult>;

}  // namespace DOC
