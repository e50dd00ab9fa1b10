// The text helper of the format-neutral document model: CMap programs, the
// Identity CMaps and the predefined CMaps read as one sequence of entries;
// the code-range table that looks up character codes of one to four bytes;
// and the decoders that turn the codes of a font into Unicode text, glyph
// widths and vertical metrics.
//
// It reads CMaps with the PostScript scanner and the predefined CMaps, glyph
// list and character collections of the PDF fonts, so it is built into
// zidive, which links this library.
//
// CMaps come from untrusted files. Codes longer than four bytes, more tables
// than the 16-bit links reach, more listed strings than their 16-bit index
// reaches, CID ranges beyond kMaxCidCodes codes and base CMaps deeper than
// kMaxBaseDepth or met twice are refused and reported (0x80310016); parsing
// and loading go on with the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "cvrndoc/docresource.h"
#include "cvrndoc/doctext.h"
#include "radeze/bsebuffer.h"
#include "radeze/bsecoll.h"
#include "radeze/bseerrorcontext.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"
#include "radeze/bsestring.h"

namespace PS {
class CScanner;
}
namespace PDF {
struct CCodeRange;
struct CLongCodeRange;
struct COrdering;
struct CStandardCMap;
}  // namespace PDF

namespace DOC {

// A byte string that a decoder reads; decoding advances it.
using CBytes = ZAZ::CSlice<const unsigned char>;

// Character codes have one to four bytes.
inline constexpr std::size_t kMaxCodeLength = 4;

// The error a CMap that passes one of the limits above is reported with
// (property "limit" names the limit).
inline constexpr std::uint32_t kCmapLimitError = 0x80310016;

// One item of a CMap. The codes and the destination point into buffers of
// the source that produced the entry and stay valid until its next GetNext.
class CCmapEntry {
public:
    enum TType : std::int32_t {
        eNone = 0,              // the source is exhausted
        eCodespaceRange = 1,    // codes low to high are valid codes
        eCidRange = 2,          // codes low to high map to CIDs from m_nCid up
        eNotdefRange = 3,       // codes low to high show CID m_nCid as notdef
        eDestinationRange = 4,  // codes low to high map to m_destination, raised per code
    };

    explicit CCmapEntry(TType type = eNone) : m_eType(type) {}
    CCmapEntry(TType type, CBytes low, CBytes high) : m_eType(type), m_low(low), m_high(high) {}
    CCmapEntry(TType type, CBytes low, CBytes high, std::int32_t cid)
        : m_eType(type), m_low(low), m_high(high), m_nCid(cid) {}
    CCmapEntry(TType type, CBytes low, CBytes high, CBytes destination)
        : m_eType(type), m_low(low), m_high(high), m_destination(destination) {}

    explicit operator bool() const { return m_eType != eNone; }

    TType m_eType;
    CBytes m_low;
    CBytes m_high;  // as long as m_low
    std::int32_t m_nCid = 0;
    CBytes m_destination;
};

using CCmapEntrySource = IExtractor<CCmapEntry>;

// The word for a kind of PostScript token in error properties ("string",
// "name", ...; "other" for the keywords of the scanner's operator table).
const char* getTokenName(int token);

// Reads a CMap program. Ranges whose codes differ in length, run backwards
// or are no codes (0x80310011, 0x80310012, 0x80310016) and faulty
// destination arrays (0x80310013, once per array) are reported to the
// context and skipped;
// a value of the wrong kind throws ZAZ::CError 0x80310010 out of GetNext.
class CCmapParser : public CCmapEntrySource, public ZAZ::CObject {
public:
    using CByteBuffer = ZAZ::CBuffer<unsigned char, false, 8>;

    // Reads from where the stream stands; the context is not owned.
    CCmapParser(ZAZ::IBasicStream<unsigned char>* stream, ZAZ::IErrorContext* context);
    ~CCmapParser() override;

    bool OnIsValid() const override { return true; }
    // Sources are read once: logs that it cannot start again.
    void Reset() override;
    CCmapEntry GetNext() override;

    // The current token's bytes; throws 0x80310010 when it is no string.
    void GetString(CByteBuffer& buffer);
    // The current token's value; throws 0x80310010 when it is no integer.
    std::int32_t GetInteger();
    // Whether the low and high code make a range, reporting why not.
    bool CheckRange();

private:
    enum TState : std::int32_t {
        eTopLevel = 0,
        eEnded = 1,
        eCodespaceRanges = 2,
        eCidRanges = 3,
        eCidChars = 4,
        eNotdefRanges = 5,
        eDestinationRanges = 6,
        eDestinationChars = 7,
        eArrayRest = 8,
        eArrayFirst = 9,
    };

    // The next token; false at the end of the input.
    bool ReadToken();
    bool IsOperator(const char* word) const;
    bool IsNameOrOperator(const char* word) const;
    void HandleTopLevel();
    bool EndsBlock() const;
    CCmapEntry ReadBlockEntry();
    CCmapEntry ReadRange(CCmapEntry::TType type, bool withCid);
    CCmapEntry ReadSingle(CCmapEntry::TType type, bool withCid);
    CCmapEntry ReadDestinationRange();
    CCmapEntry ReadArrayElement(bool first);
    void EndArray();
    bool CheckCodeLength(std::size_t length);
    void ReportArrayCount(const char* comparison);
    CBytes Low() const { return CBytes(m_low.data(), m_low.size()); }
    CBytes High() const { return CBytes(m_high.data(), m_high.size()); }
    CBytes Destination() const { return CBytes(m_destination.data(), m_destination.size()); }

    std::unique_ptr<PS::CScanner> m_pScanner;  // 64 KiB, so on the heap
    TState m_eState = eTopLevel;
    bool m_bAtEnd = false;
    bool m_bSurplusReported = false;  // of the current destination array
    CByteBuffer m_low;
    CByteBuffer m_high;
    CByteBuffer m_destination;
    ZAZ::IErrorContext* m_pContext;
};

// The Identity CMaps: 256 entries, the two-byte codes XX00 to XXFF mapping
// to CIDs from XX * 256 up.
class CIdentityCmapExtractor : public CCmapEntrySource, public ZAZ::CObject {
public:
    bool OnIsValid() const override { return true; }
    void Reset() override;
    CCmapEntry GetNext() override;

private:
    bool m_bFirst = true;
    unsigned char m_low[2] = {0x00, 0x00};
    unsigned char m_high[2] = {0x00, 0xFF};
};

// A predefined CMap with the CMaps it is based on, the deepest base first,
// so that the named CMap's own entries come last. An unknown name gives no
// entries.
class CStandardCmapExtractor : public CCmapEntrySource, public ZAZ::CObject {
public:
    explicit CStandardCmapExtractor(const char* name);

    bool OnIsValid() const override { return true; }
    void Reset() override;
    CCmapEntry GetNext() override;

private:
    enum TTable : std::int32_t { eCid1, eCid2, eNotdef1, eNotdef2, eCidLong, eNotdefLong, eTableCount };

    CCmapEntry OneByteEntry(CCmapEntry::TType type, const PDF::CCodeRange& range);
    // A range of codes of three or four bytes, which differ in their last
    // byte only.
    CCmapEntry LongEntry(CCmapEntry::TType type, const PDF::CLongCodeRange& range);
    CCmapEntry TwoByteEntry(CCmapEntry::TType type, unsigned first, unsigned last, std::int32_t cid);
    CCmapEntry TwoByteCidPiece(const PDF::CCodeRange& range);

    std::vector<const PDF::CStandardCMap*> m_stack;  // the named CMap first
    std::int32_t m_nTable = eCid1;
    std::int32_t m_nPosition = 0;
    std::int32_t m_nHighByte = -1;  // the piece of a split two-byte range
    unsigned char m_low[4] = {};
    unsigned char m_high[4] = {};
};

// A trie of 256-cell tables that maps codes of one to four bytes to values
// of T. A cell ends a code (its value, possibly the first of an arithmetic
// run over the trailing bytes of a whole range) or links to the table of the
// next byte. Ranges are byte-wise rectangles: code c lies in low..high when
// low[k] <= c[k] <= high[k] at every position k.
//
// Tables are only added: at most kMaxTables (links are 16 bits) and
// kMaxStorageBytes. A range that needs more is refused part-way, the codes
// before it keeping their values, and logged.
template <class T>
class CCmapDecoder {
public:
    static constexpr std::uint64_t kMaxTables = 65536;
    // Fonts need a few hundred tables, a CMap of four-byte codes a few
    // thousand; this bounds what a hostile one can take (26,214 to-Unicode
    // or 5,242 vertical-metric tables).
    static constexpr std::size_t kMaxStorageBytes = std::size_t{32} << 20;
    // ExtendCell's answer when no table may be added.
    static constexpr std::uint64_t kNoTable = ~std::uint64_t{0};

    CCmapDecoder();

    // The length of the code at the front of bytes, setting value; 0 when
    // the front bytes are no code (value unchanged); -1 when bytes is empty
    // or ends inside a code.
    std::int64_t Decode(T& value, CBytes bytes) const;
    // The table that follows byte in table, made and linked as needed;
    // kNoTable when the limits forbid a new one.
    std::uint64_t ExtendCell(std::uint64_t table, unsigned char byte, bool overwrite);
    // Gives the codes of low..high (low's length counts) value, raised by
    // the code's distance from low when increment is set. False, logged,
    // when refused: a code of no or more than kMaxCodeLength bytes, or a
    // table past the limits.
    bool AddRange(CBytes low, CBytes high, T value, bool increment, bool overwrite, std::uint64_t table = 0);
    // Removes the values of the codes low..high; false when a table past the
    // limits would be needed to split a range.
    bool RemoveRange(CBytes low, CBytes high, std::uint64_t table = 0);

    std::uint64_t GetTableCount() const { return m_nTables; }

private:
    static constexpr std::size_t kCellSize = 1 + sizeof(T);
    static constexpr std::size_t kTableSize = 256 * kCellSize;

    unsigned char* Cell(std::uint64_t table, unsigned char byte) {
        return m_storage.data() + (table * 256 + byte) * kCellSize;
    }
    const unsigned char* Cell(std::uint64_t table, unsigned char byte) const {
        return m_storage.data() + (table * 256 + byte) * kCellSize;
    }
    std::uint64_t AppendTable();
    bool AddToFullCell(std::uint64_t table, unsigned char byte, CBytes low, CBytes high, const T& value,
                       bool increment, bool overwrite);
    void WriteValue(std::uint64_t table, unsigned char byte, const T& value, bool increment,
                    std::size_t trail);

    ZAZ::CBufferStorage<true, 8> m_storage;
    std::uint64_t m_nTables = 0;
    bool m_bFullLogged = false;
};

// True when every byte of low is 00 and the byte of high at its place FF.
bool isFullRange(CBytes low, CBytes high);

// Limits and reports shared by the three decoders while they load.
class CCmapLoader {
public:
    // Base CMaps deeper than this are not loaded (a chain is one or two deep).
    static constexpr int kMaxBaseDepth = 8;
    // Codes that the CID ranges of one decoder may give: every code of two
    // bytes 256 times over, and walked in well under a second.
    static constexpr std::uint64_t kMaxCidCodes = std::uint64_t{1} << 24;

    enum TLimit : unsigned {
        eTables,     // a code table is full
        eStrings,    // kMaxStrings multi-unit destinations
        eCidCodes,   // kMaxCidCodes
        eBaseDepth,  // kMaxBaseDepth
        eBaseCycle,  // a base met again
    };

protected:
    CCmapLoader() = default;
    ~CCmapLoader() = default;

    // Reports a passed limit once per decoder: logged and given to the
    // context of the load in progress.
    void ReportLimit(TLimit limit);
    // Whether the CID range low..high fits the budget of kMaxCidCodes; one
    // that does not is reported and refused.
    bool TakeCidCodes(CBytes low, CBytes high);

    // Makes the context of a load the one limits are reported to.
    class CContextScope {
    public:
        CContextScope(CCmapLoader& loader, ZAZ::IErrorContext* context)
            : m_loader(loader), m_pOuter(loader.m_pContext) {
            if (context != nullptr) loader.m_pContext = context;
        }
        ~CContextScope() { m_loader.m_pContext = m_pOuter; }
        CContextScope(const CContextScope&) = delete;
        CContextScope& operator=(const CContextScope&) = delete;

    private:
        CCmapLoader& m_loader;
        ZAZ::IErrorContext* m_pOuter;
    };

    // Loading a CMap with its bases: false, reported, when the CMap is
    // already being loaded or the chain is too deep.
    class CChainScope {
    public:
        CChainScope(CCmapLoader& loader, const void* cmap)
            : m_loader(loader), m_bEntered(loader.Enter(cmap)) {}
        ~CChainScope() {
            if (m_bEntered) m_loader.m_chain.pop_back();
        }
        CChainScope(const CChainScope&) = delete;
        CChainScope& operator=(const CChainScope&) = delete;
        explicit operator bool() const { return m_bEntered; }

    private:
        CCmapLoader& m_loader;
        bool m_bEntered;
    };

private:
    bool Enter(const void* cmap);

    ZAZ::IErrorContext* m_pContext = nullptr;
    unsigned m_nLimitsReported = 0;
    std::uint64_t m_nCidCodes = 0;
    std::vector<const void*> m_chain;
};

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
    // else the CMap encoding and character collection of a CID-keyed font;
    // else a simple font's encoding with its differences or its program's
    // built-in encoding. Errors of a CMap program leave it as thrown
    // ZAZ::CError; what was loaded stays.
    void LoadFont(IFont* font, THeuristic heuristic, ZAZ::IErrorContext* context);
    void LoadToUnicode(IToUnicode* toUnicode, ZAZ::IErrorContext* context);
    void LoadToUnicode(ZAZ::IBasicStream<unsigned char>* stream, ZAZ::IErrorContext* context);
    void LoadToUnicode(CCmapEntrySource& entries);
    // 256 indices into the glyph list.
    void LoadEncoding(const unsigned short* glyphIndices);
    void LoadPredefinedSimpleEncoding(IPredefinedSimpleEncoding* encoding);
    void LoadStandardEncoding();
    void LoadDifferences(IDifferenceEncoding* encoding, THeuristic heuristic);
    // 256 glyph names, null where a code has none.
    void LoadDifferences(const char* const* glyphNames, THeuristic heuristic);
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
};

// What the widths and vertical-metrics decoders share: a code table and a
// fallback table for notdef ranges, both written without increment and with
// overwrite, loaded from CMap entries with the values a source gives CIDs.
template <class T>
class CMetricsDecoder : public CCmapLoader {
protected:
    // The value of the code at the front of bytes, which it removes. Unknown
    // and incomplete codes are logged and thrown as ZAZ::CError 0x80310002.
    T DecodeValue(CBytes& bytes) const;
    // False when the table refused the codes (reported).
    bool Add(CCmapDecoder<T>& table, CBytes low, CBytes high, const T& value);

    template <class Source>
    void LoadEncoding(ICmapEncoding* encoding, const Source& source, ZAZ::IErrorContext* context);
    template <class Source>
    void LoadEntries(CCmapEntrySource& entries, const Source& source);
    template <class Source>
    void AddCids(CBytes low, CBytes high, std::int32_t cid, const Source& source);
    template <class Source>
    void AddNotdefs(CBytes low, CBytes high, std::int32_t cid, const Source& source);

    CCmapDecoder<T> m_codes;
    CCmapDecoder<T> m_fallback;
};

// Glyph widths of character codes. CID ranges above 65,535 and CIDs no
// width range lists take the default width.
class CWidthsDecoder : public CMetricsDecoder<double> {
public:
    void LoadFont(IFont* font, ZAZ::IErrorContext* context);
    void LoadCmapEncoding(ICmapEncoding* encoding, const CGlyphMetrics<double>& widths,
                          ZAZ::IErrorContext* context);
    void LoadCmapEncoding(CCmapEntrySource& entries, const CGlyphMetrics<double>& widths);
    void AddCidRange(CBytes low, CBytes high, std::int32_t cid, const CGlyphMetrics<double>& widths);
    void AddNotdefRange(CBytes low, CBytes high, std::int32_t cid, const CGlyphMetrics<double>& widths);

    // The width of the code at the front of bytes, which it removes.
    double DecodeChar(CBytes& bytes) const;
    void Decode(ZAZ::CBuffer<double, false, 0>& widths, CBytes& bytes) const;
};

// Vertical metrics of the character codes of a CID-keyed font. A CID the
// vertical metrics do not list gets the default vertical metric with half
// its width as x.
class CVerticalMetricsDecoder : public CMetricsDecoder<CVerticalGlyphMetric> {
public:
    void LoadFont(ICidKeyedFont* font, ZAZ::IErrorContext* context);
    void LoadCmapEncoding(ICmapEncoding* encoding, const CGlyphMetrics<double>& widths,
                          const CGlyphMetrics<CVerticalGlyphMetric>& metrics, ZAZ::IErrorContext* context);
    void LoadCmapEncoding(CCmapEntrySource& entries, const CGlyphMetrics<double>& widths,
                          const CGlyphMetrics<CVerticalGlyphMetric>& metrics);
    void AddCidRange(CBytes low, CBytes high, std::int32_t cid, const CGlyphMetrics<double>& widths,
                     const CGlyphMetrics<CVerticalGlyphMetric>& metrics);
    void AddNotdefRange(CBytes low, CBytes high, std::int32_t cid, const CGlyphMetrics<double>& widths,
                        const CGlyphMetrics<CVerticalGlyphMetric>& metrics);

    // The metric of the code at the front of bytes, which it removes.
    void DecodeChar(CBytes& bytes, CVerticalGlyphMetric& metric) const;
    void Decode(ZAZ::CBuffer<CVerticalGlyphMetric, false, 0>& metrics, CBytes& bytes) const;
};

extern template class CCmapDecoder<CToUnicodeDecoder::CResult>;
extern template class CCmapDecoder<std::int32_t>;
extern template class CCmapDecoder<double>;
extern template class CCmapDecoder<CVerticalGlyphMetric>;

}  // namespace DOC
