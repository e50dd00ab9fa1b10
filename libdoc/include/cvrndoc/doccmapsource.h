// CMap entry sources of the text helper: CMap programs, the Identity CMaps
// and the predefined CMaps read as one sequence of entries.
//
// CMaps come from untrusted files: codes longer than four bytes and ranges
// that are no codes are reported (0x80310016) and skipped; parsing goes on
// with the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "cvrndoc/docresource.h"
#include "radeze/bsebuffer.h"
#include "radeze/bsecoll.h"
#include "radeze/bseerrorcontext.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"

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

}  // namespace DOC
