/*
 * Turns the character codes of PDF text into Unicode, widths and vertical metrics. An entry source
 * (a parsed CMap stream, the Identity ranges or a built-in CMap) yields code ranges one by one; a
 * decoder resolves their CIDs against a character collection or a glyph-metric table and writes
 * the values into trees of 256-cell tables. The decoders look in m_codes first and in m_fallback
 * for codes that m_codes lacks. Base CMaps are loaded before those built on them, since later
 * ranges overwrite earlier ones. Limits on tables, strings, codes and nesting bound the work of
 * loading.
 */
#include "cvrndoc/doctexthelper.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "radeze/bseerror.h"
#include "radeze/bselog.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/fontfile/psscanner.h"
#include "zidive/object/pdfglyphlist.h"

namespace DOC {

namespace {

constexpr std::uint32_t kUnexpectedToken = 0x80310010;
constexpr std::uint32_t kLengthMismatch = 0x80310011;
constexpr std::uint32_t kRangeBackwards = 0x80310012;
constexpr std::uint32_t kArrayCount = 0x80310013;
constexpr std::uint32_t kConflictingSystemInfo = 0x80310014;
constexpr std::uint32_t kUnknownCidSystem = 0x80310015;
constexpr std::uint32_t kDecodeFailed = 0x80310002;

// U+FFFD stands for a code whose length is known but whose Unicode is not, and for bytes that
// cannot be decoded.
constexpr unsigned short kReplacement = 0xFFFD;
// CIDs are 16-bit: larger ones have no Unicode and no metric.
constexpr std::int64_t kMaxCid = 65535;

void LogError(std::string_view text) {
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Libdoc, "{}", text);
}

// Callers pass an error just made with new or Clone and do not touch it afterwards.
void Report(ZAZ::IErrorContext* context, ZAZ::CError* error) {
    ZAZ::IErrorContext::ReportError(context, error);
}

// count must not exceed bytes.size(): the remaining length is unsigned and would wrap.
CBytes Advanced(CBytes bytes, std::size_t count) {
    return CBytes(bytes.data() + count, bytes.size() - count);
}

// The number of codes in the rectangle low..high; 0 when it is empty.
std::uint64_t RectangleSize(CBytes low, CBytes high) {
    // A code range is a rectangle: each byte runs between its own bounds, so the size is a
    // product. 0x2121..0x227E holds 2 * 94 = 188 codes, not the 350 of the numeric distance. Four
    // full bytes give 2^32, which is why the result has 64 bits.
    if (low.size() == 0 || high.size() != low.size()) return 0;
    std::uint64_t size = 1;
    for (std::size_t k = 0; k < low.size(); ++k) {
        if (high[k] < low[k]) return 0;
        size *= high[k] - low[k] + 1u;
    }
    return size;
}

}  // namespace

// ---------------------------------------------------------------------------
// CMap entry sources

const char* getTokenName(int token) {
    // The words are indexed by the scanner's token value, so their order has to follow its
    // enumeration. A value outside the list gives "other".
    static constexpr const char* kWords[] = {
        "space",
        "integer",
        "real",
        "string",
        "name",
        "operator",
        "left square bracket",
        "right square bracket",
        "left curly brace",
        "right curly brace",
        "left angle bracket",
        "right angle bracket",
        "error",
        "end of file",
    };
    return token >= 0 && token < static_cast<int>(std::size(kWords)) ? kWords[token] : "other";
}

CCmapParser::CCmapParser(ZAZ::IBasicStream<unsigned char>* stream, ZAZ::IErrorContext* context)
    : m_pScanner(std::make_unique<PS::CScanner>(stream)), m_pContext(context) {}

CCmapParser::~CCmapParser() = default;

// Only logs. The stream has been read and nothing of it is kept, so GetNext goes on from where it
// was.
void CCmapParser::Reset() {
    LogError("A CMap is read once; it cannot be reset.");
}

bool CCmapParser::ReadToken() {
    return m_pScanner->GetToken();
}

bool CCmapParser::IsOperator(const char* word) const {
    return m_pScanner->m_token == PS::CScanner::eOperator && std::strcmp(m_pScanner->m_szName, word) == 0;
}

bool CCmapParser::IsNameOrOperator(const char* word) const {
    return (m_pScanner->m_token == PS::CScanner::eName || m_pScanner->m_token == PS::CScanner::eOperator) &&
           std::strcmp(m_pScanner->m_szName, word) == 0;
}

// Copies the current string token, because the low code is still needed after the scanner has
// moved on to the high code and the destination. Another token type throws, and since the parser
// catches nothing the error leaves GetNext and ends the loading.
void CCmapParser::GetString(CByteBuffer& buffer) {
    const PS::CScanner& scanner = *m_pScanner;
    if (scanner.m_token != PS::CScanner::eString) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Libdoc, "Unexpected token type {:d} expected string ({:d})",
                       static_cast<int>(scanner.m_token), static_cast<int>(PS::CScanner::eString));
        throw ZAZ::CError(kUnexpectedToken, "type", getTokenName(scanner.m_token), "expected", "string");
    }
    buffer.SetSize(static_cast<std::size_t>(scanner.m_nStringLength));
    std::memcpy(buffer.data(), scanner.m_szString, buffer.size());
}

// Like GetString, this looks at the current token without reading a new one, and throws on a wrong
// type.
std::int32_t CCmapParser::GetInteger() {
    if (m_pScanner->m_token != PS::CScanner::eInteger) {
        throw ZAZ::CError(kUnexpectedToken, "type", getTokenName(m_pScanner->m_token), "expected", "integer");
    }
    return m_pScanner->m_iValue;
}

// A refused length costs one entry, not the CMap: the error is reported and the caller returns an
// empty entry, which GetNext passes over.
bool CCmapParser::CheckCodeLength(std::size_t length) {
    if (length >= 1 && length <= kMaxCodeLength) return true;
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Libdoc, "Code of {:d} bytes in CMap skipped.", length);
    Report(m_pContext, new ZAZ::CError(kCmapLimitError, "limit", "codes of 1 to 4 bytes"));
    return false;
}

// Compares the two codes read last. The lengths are checked first, as the comparison below reads
// m_low.size() bytes from both.
bool CCmapParser::CheckRange() {
    if (m_low.size() != m_high.size()) {
        LogError("Length of low and hi code does not match.");
        Report(m_pContext, new ZAZ::CError(kLengthMismatch, "lo", static_cast<int>(m_low.size()), "hi",
                                           static_cast<int>(m_high.size())));
        return false;
    }
    if (!CheckCodeLength(m_low.size())) return false;
    // Compares the codes as big-endian numbers. 0x0180..0x0210 passes although its last byte runs
    // backwards; RectangleSize then counts no codes in it.
    if (std::memcmp(m_low.data(), m_high.data(), m_low.size()) > 0) {
        LogError("Lo code is higher than hi code.");
        Report(m_pContext, new ZAZ::CError(kRangeBackwards));
        return false;
    }
    return true;
}

void CCmapParser::HandleTopLevel() {
    static constexpr const char* kValueNames[] = {"CMapName", "WMode",    "CMapVersion",
                                                  "Registry", "Ordering", "Supplement"};
    static constexpr struct {
        const char* word;
        TState state;
    } kBlocks[] = {
        {"begincodespacerange", eCodespaceRanges},
        {"begincidrange", eCidRanges},
        {"begincidchar", eCidChars},
        {"beginnotdefrange", eNotdefRanges},
        {"beginbfrange", eDestinationRanges},
        {"beginbfchar", eDestinationChars},
    };
    // A known key takes its value along, so that a value that is itself a name, as after CMapName,
    // is not looked at as a key. Other names are passed over.
    if (m_pScanner->m_token == PS::CScanner::eName) {
        for (const char* name : kValueNames) {
            if (std::strcmp(m_pScanner->m_szName, name) == 0) {
                ReadToken();  // the value, of no use here
                return;
            }
        }
        return;
    }
    // The entry count written before a begin keyword is an integer token and matches nothing here;
    // blocks end at their end keyword, not after that count.
    for (const auto& block : kBlocks) {
        if (IsOperator(block.word)) {
            m_eState = block.state;
            return;
        }
    }
    // This state is not left again: GetNext reads the remaining tokens without acting on them.
    if (IsOperator("endcmap")) m_eState = eEnded;
}

// A range entry of the current block: low code, high code and, with
// withCid, the first CID. An empty entry when the range was refused.
CCmapEntry CCmapParser::ReadRange(CCmapEntry::TType type, bool withCid) {
    // GetNext has already read the low code, so the current token is taken before a new one is
    // read. The check waits until the whole entry is consumed; an earlier return would leave the
    // high code or the CID to be taken for the start of the next entry.
    GetString(m_low);
    ReadToken();
    GetString(m_high);
    std::int32_t cid = 0;
    if (withCid) {
        ReadToken();
        cid = GetInteger();
    }
    if (!CheckRange()) return CCmapEntry();
    return CCmapEntry(type, Low(), High(), cid);
}

// A single code of the current block with its CID or destination.
CCmapEntry CCmapParser::ReadSingle(CCmapEntry::TType type, bool withCid) {
    // The code serves as both ends of a range of one. As in ReadRange, the value is consumed
    // before the length is judged, so a refused code does not shift the entries after it.
    GetString(m_low);
    ReadToken();
    std::int32_t cid = 0;
    if (withCid) {
        cid = GetInteger();
    } else {
        GetString(m_destination);
    }
    if (!CheckCodeLength(m_low.size())) return CCmapEntry();
    return withCid ? CCmapEntry(type, Low(), Low(), cid) : CCmapEntry(type, Low(), Low(), Destination());
}

// The third item is either one destination string for the low code, raised along the range, or an
// array with a string for each code. An array yields no entry here: it only changes the state, and
// GetNext then delivers its elements one at a time.
CCmapEntry CCmapParser::ReadDestinationRange() {
    GetString(m_low);
    ReadToken();
    GetString(m_high);
    ReadToken();
    if (m_pScanner->m_token == PS::CScanner::eLeftSquareBracket) {
        if (CheckRange()) {
            m_eState = eArrayFirst;
        } else {
            // The strings of a refused array are skipped up to its bracket, or they would be read
            // as codes of the block. The end of the stream stops the loop too.
            while (ReadToken() && m_pScanner->m_token != PS::CScanner::eRightSquareBracket) {
            }
        }
        return CCmapEntry();
    }
    GetString(m_destination);
    if (!CheckRange()) return CCmapEntry();
    return CCmapEntry(CCmapEntry::eDestinationRange, Low(), High(), Destination());
}

void CCmapParser::ReportArrayCount(const char* comparison) {
    Report(m_pContext, new ZAZ::CError(kArrayCount, "cmp", comparison));
}

// The next element of a destination array: the first one maps the low code,
// each further one the code after the last, raised in its last byte only.
CCmapEntry CCmapParser::ReadArrayElement(bool first) {
    // m_low serves as the cursor of the array. For 0x0010..0x0012 the first string goes to 0x0010,
    // the next two raise m_low to 0x0011 and 0x0012, and a fourth finds m_low equal to m_high and
    // is surplus.
    GetString(m_destination);
    if (first) {
        m_eState = eArrayRest;
        m_bSurplusReported = false;
        return CCmapEntry(CCmapEntry::eDestinationRange, Low(), Low(), Destination());
    }
    if (std::memcmp(m_low.data(), m_high.data(), m_low.size()) == 0) {
        // Once per array: a long one would flood the context.
        if (!m_bSurplusReported) {
            LogError("Too many strings in bfrange string list, skipping.");
            ReportArrayCount("many");
        }
        m_bSurplusReported = true;
        return CCmapEntry();
    }
    ++m_low[m_low.size() - 1];
    return CCmapEntry(CCmapEntry::eDestinationRange, Low(), Low(), Destination());
}

void CCmapParser::EndArray() {
    // m_low has reached m_high when the last code got its string. Elements already delivered stay
    // valid when the array is short; only the report is added.
    if (std::memcmp(m_low.data(), m_high.data(), m_low.size()) != 0) {
        LogError("Not enough strings in bfrange string list.");
        ReportArrayCount("few");
    }
    m_eState = eDestinationRanges;
}

// Whether the current token ends the current block: its end keyword, which
// may also be a name in the blocks that take CIDs.
bool CCmapParser::EndsBlock() const {
    static constexpr struct {
        TState state;
        const char* word;
        bool nameEnds;
    } kEnds[] = {
        {eCodespaceRanges, "endcodespacerange", true},
        {eCidRanges, "endcidrange", true},
        {eCidChars, "endcidchar", true},
        {eNotdefRanges, "endnotdefrange", true},
        {eDestinationRanges, "endbfrange", false},
        {eDestinationChars, "endbfchar", false},
    };
    // States without an end keyword, such as those inside an array, answer false.
    for (const auto& end : kEnds) {
        if (end.state == m_eState) return end.nameEnds ? IsNameOrOperator(end.word) : IsOperator(end.word);
    }
    return false;
}

CCmapEntry CCmapParser::ReadBlockEntry() {
    // Single CIDs come out as eCidRange with equal ends, so the decoders need no case of their own
    // for them. The default case is eDestinationChars, since GetNext handles the top level, the
    // arrays and the end before it comes here.
    switch (m_eState) {
        case eCodespaceRanges:
            return ReadRange(CCmapEntry::eCodespaceRange, false);
        case eCidRanges:
            return ReadRange(CCmapEntry::eCidRange, true);
        case eCidChars:
            return ReadSingle(CCmapEntry::eCidRange, true);
        case eNotdefRanges:
            return ReadRange(CCmapEntry::eNotdefRange, true);
        case eDestinationRanges:
            return ReadDestinationRange();
        default:
            return ReadSingle(CCmapEntry::eDestinationRange, false);
    }
}

// Returns the next usable entry. An empty entry tells the reader that the source is exhausted, so
// keywords, array brackets and refused ranges keep the loop going and are not returned. The entry
// refers to the parser's buffers and must be used before the next call.
CCmapEntry CCmapParser::GetNext() {
    while (!m_bAtEnd) {
        // The end is remembered, so further calls answer empty without asking the scanner again.
        if (!ReadToken()) {
            m_bAtEnd = true;
            break;
        }
        CCmapEntry entry;
        if (m_eState == eTopLevel) {
            HandleTopLevel();
        } else if (m_eState == eEnded) {
            // Nothing after endcmap is looked at.
        } else if (m_eState == eArrayFirst || m_eState == eArrayRest) {
            if (m_pScanner->m_token == PS::CScanner::eRightSquareBracket) {
                EndArray();
            } else {
                entry = ReadArrayElement(m_eState == eArrayFirst);
            }
        } else if (EndsBlock()) {
            m_eState = eTopLevel;
        } else {
            entry = ReadBlockEntry();
        }
        if (entry) return entry;
    }
    return CCmapEntry();
}

void CIdentityCmapExtractor::Reset() {
    LogError("The Identity CMap is read once; it cannot be reset.");
}

// Gives one range for each first byte, with CIDs equal to the codes: with m_low[0] at 0x12 the
// range starts at CID 0x12 * 256 = 4608. The flag lets the first call use the bytes as they are;
// after 0xFF each further call answers empty.
CCmapEntry CIdentityCmapExtractor::GetNext() {
    if (m_bFirst) {
        m_bFirst = false;
    } else if (m_low[0] == 0xFF) {
        return CCmapEntry();
    } else {
        ++m_low[0];
        ++m_high[0];
    }
    return CCmapEntry(CCmapEntry::eCidRange, CBytes(m_low, 2), CBytes(m_high, 2), m_low[0] * 256);
}

CStandardCmapExtractor::CStandardCmapExtractor(const char* name) {
    // Stacks the named CMap first and its bases above it. GetNext reads from the back, so the
    // deepest base comes out first and the ranges of the named CMap come last, where they
    // overwrite. A name that is not found leaves the stack empty, and GetNext then has nothing to
    // give.
    for (const PDF::CStandardCMap* cmap = PDF::GetCMap(name); cmap != nullptr;
         cmap = PDF::GetCMap(cmap->m_usecmap)) {
        // The built-in chains are one or two deep; a longer or looping one
        // would be a fault of the tables, cut rather than followed.
        if (std::find(m_stack.begin(), m_stack.end(), cmap) != m_stack.end() ||
            m_stack.size() >= static_cast<std::size_t>(CCmapLoader::kMaxBaseDepth)) {
            break;
        }
        m_stack.push_back(cmap);
        // A CMap without a base ends the chain here, before GetCMap would be called with a null
        // name.
        if (cmap->m_usecmap == nullptr) break;
    }
}

void CStandardCmapExtractor::Reset() {
    LogError("A predefined CMap is read once; it cannot be reset.");
}

// Moves m_nPosition on itself, so GetNext can return the result directly.
CCmapEntry CStandardCmapExtractor::OneByteEntry(CCmapEntry::TType type, const PDF::CCodeRange& range) {
    m_low[0] = static_cast<unsigned char>(range.m_first);
    m_high[0] = static_cast<unsigned char>(range.m_last);
    ++m_nPosition;
    return CCmapEntry(type, CBytes(m_low, 1), CBytes(m_high, 1), range.m_cid);
}

// Does not move m_nPosition: a range cut into pieces comes here several times, so the callers
// decide when it is done.
CCmapEntry CStandardCmapExtractor::TwoByteEntry(CCmapEntry::TType type, unsigned first, unsigned last,
                                                std::int32_t cid) {
    m_low[0] = static_cast<unsigned char>(first >> 8);
    m_low[1] = static_cast<unsigned char>(first);
    m_high[0] = static_cast<unsigned char>(last >> 8);
    m_high[1] = static_cast<unsigned char>(last);
    return CCmapEntry(type, CBytes(m_low, 2), CBytes(m_high, 2), cid);
}

// Writes codes of m_length bytes, highest byte first: with three bytes, 0x8EA1A1 is shifted by 16,
// 8 and 0 and gives 8E A1 A1.
CCmapEntry CStandardCmapExtractor::LongEntry(CCmapEntry::TType type, const PDF::CLongCodeRange& range) {
    const std::size_t length = range.m_length;
    for (std::size_t i = 0; i < length; ++i) {
        m_low[i] = static_cast<unsigned char>(range.m_first >> (8 * (length - 1 - i)));
        m_high[i] = static_cast<unsigned char>(range.m_last >> (8 * (length - 1 - i)));
    }
    ++m_nPosition;
    return CCmapEntry(type, CBytes(m_low, length), CBytes(m_high, length), range.m_cid);
}

// The piece of a two-byte CID range whose codes have the current high byte:
// the tables hold numeric ranges, which may run over several high bytes.
CCmapEntry CStandardCmapExtractor::TwoByteCidPiece(const PDF::CCodeRange& range) {
    // Entries are rectangles, so a numeric range over several high bytes has to be cut at each of
    // them. 0x00F0..0x0210 from CID 100 becomes 0x00F0..0x00FF from 100, 0x0100..0x01FF from 116
    // and 0x0200..0x0210 from 372. Given whole, its last byte would run from F0 back to 10 and
    // hold nothing.
    const unsigned firstHigh = range.m_first >> 8, lastHigh = range.m_last >> 8;
    // A negative m_nHighByte means that no range is in progress; it goes back to -1 with the last
    // piece, together with the step to the next range.
    if (m_nHighByte < 0) m_nHighByte = static_cast<std::int32_t>(firstHigh);
    const unsigned high = static_cast<unsigned>(m_nHighByte);
    const unsigned first = high == firstHigh ? range.m_first : high << 8;
    const unsigned last = high == lastHigh ? range.m_last : high << 8 | 0xFF;
    const std::int32_t cid = range.m_cid + static_cast<std::int32_t>(first - range.m_first);
    if (high >= lastHigh) {
        m_nHighByte = -1;
        ++m_nPosition;
    } else {
        ++m_nHighByte;
    }
    return TwoByteEntry(CCmapEntry::eCidRange, first, last, cid);
}

// Walks the six tables of a CMap in the order of m_nTable, then goes on to the CMap below it on
// the stack. The place is kept in m_stack, m_nTable, m_nPosition and m_nHighByte, so one range
// comes out per call.
CCmapEntry CStandardCmapExtractor::GetNext() {
    while (!m_stack.empty()) {
        const PDF::CStandardCMap& cmap = *m_stack.back();
        switch (m_nTable) {
            case eCid1:
                if (m_nPosition < cmap.m_nCid1)
                    return OneByteEntry(CCmapEntry::eCidRange, cmap.m_cid1[m_nPosition]);
                break;
            case eCid2:
                if (m_nPosition < cmap.m_nCid2) return TwoByteCidPiece(cmap.m_cid2[m_nPosition]);
                break;
            case eNotdef1:
                if (m_nPosition < cmap.m_nNotdef1) {
                    return OneByteEntry(CCmapEntry::eNotdefRange, cmap.m_notdef1[m_nPosition]);
                }
                break;
            case eNotdef2:
                if (m_nPosition < cmap.m_nNotdef2) {
                    const PDF::CCodeRange& range = cmap.m_notdef2[m_nPosition++];
                    return TwoByteEntry(CCmapEntry::eNotdefRange, range.m_first, range.m_last, range.m_cid);
                }
                break;
            case eCidLong:
                if (m_nPosition < cmap.m_nCidLong)
                    return LongEntry(CCmapEntry::eCidRange, cmap.m_cidLong[m_nPosition]);
                break;
            default:
                if (m_nPosition < cmap.m_nNotdefLong)
                    return LongEntry(CCmapEntry::eNotdefRange, cmap.m_notdefLong[m_nPosition]);
                break;
        }
        // Reached when the current table is exhausted. The position restarts for the next table,
        // and after the last one the CMap is popped and the tables begin anew.
        m_nPosition = 0;
        if (++m_nTable == eTableCount) {
            m_nTable = eCid1;
            m_stack.pop_back();
        }
    }
    return CCmapEntry();
}

// ---------------------------------------------------------------------------
// The code-range table

namespace {

// The low four bits of a cell's first byte. The high four bits of a value cell count the trailing
// bytes it covers: a cell with trail 1 stands for 256 two-byte codes without a table below it. The
// value, or for a link the index of the next table, follows from the second byte on.
enum TCellKind : unsigned char {
    eEmptyCell = 0,
    eConstantCell = 1,
    eIncrementingCell = 2,
    eLinkCell = 3,
};

unsigned KindOf(const unsigned char* cell) {
    return cell[0] & 0x0Fu;
}
unsigned TrailOf(const unsigned char* cell) {
    return cell[0] >> 4;
}
bool HoldsValue(const unsigned char* cell) {
    return KindOf(cell) == eConstantCell || KindOf(cell) == eIncrementingCell;
}
// The index is stored low byte first: 23 01 is table 0x0123. Two bytes are enough for the 65,536
// tables allowed.
std::uint64_t LinkOf(const unsigned char* cell) {
    return cell[1] | static_cast<std::uint64_t>(cell[2]) << 8;
}
void LogLengthConflict() {
    LogError("Code length conflict in CMap");
}

// Raising a value along a range by n codes.
void Raise(CToUnicodeDecoder::CResult& value, std::uint32_t n) {
    value += static_cast<int>(n);
}
// Added as unsigned numbers, since a signed overflow would be undefined; a CID near the limit
// wraps instead.
void Raise(std::int32_t& value, std::uint32_t n) {
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + n);
}
void Raise(double& value, std::uint32_t n) {
    value += n;
}
// A vertical metric is not raised; the overload exists so that the decoder template compiles for
// this type.
void Raise(CVerticalGlyphMetric&, std::uint32_t) {}

}  // namespace

// Tells whether the trailing bytes run from all 00 to all FF, so that a single cell can stand for
// them. No trailing bytes count as full as well, which is how the last byte of a code gets its
// cell.
bool isFullRange(CBytes low, CBytes high) {
    for (std::size_t k = 0; k < low.size(); ++k) {
        if (low[k] != 0x00 || k >= high.size() || high[k] != 0xFF) return false;
    }
    return true;
}

// Table 0 is the root where Decode starts, so it has to exist before the first range is added.
template <class T>
CCmapDecoder<T>::CCmapDecoder() {
    AppendTable();
}

// Returns the index of a new empty table, or kNoTable at the limit. Growing can move the storage,
// so a cell pointer fetched before this call must not be used after it.
template <class T>
std::uint64_t CCmapDecoder<T>::AppendTable() {
    const std::size_t needed = static_cast<std::size_t>(m_nTables + 1) * kTableSize;
    // The refusal is logged once per table set; the loaders above turn the failure into a reported
    // limit.
    if (m_nTables >= kMaxTables || needed > kMaxStorageBytes) {
        if (!m_bFullLogged) LogError("CMap needs more tables than allowed; ranges refused.");
        m_bFullLogged = true;
        return kNoTable;
    }
    // Grown by powers of two: every byte gained reads zero, so new tables
    // are empty.
    if (needed > m_storage.size()) m_storage.SetSize(m_storage.ComputeSize(needed), false);
    return m_nTables++;
}

// Returns the length of the code at the start of bytes, 0 when no code begins this way and -1 when
// the bytes end too early, which includes empty input. value is written only on success.
template <class T>
std::int64_t CCmapDecoder<T>::Decode(T& value, CBytes bytes) const {
    std::uint64_t table = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char* cell = Cell(table, bytes[i]);
        if (KindOf(cell) == eLinkCell) {
            table = LinkOf(cell);
            continue;
        }
        if (!HoldsValue(cell)) return 0;
        // The trailing bytes need only be present, not tested, as the cell covers all their
        // values. With U+4E00 and trail 1 under 0x81, the bytes 81 05 give length 2 and, by offset
        // 5, U+4E05.
        const std::size_t length = i + 1 + TrailOf(cell);
        if (length > bytes.size()) return -1;
        T found;
        // The value sits one byte into the cell and may be misaligned for T, so it is copied out
        // and not read in place.
        std::memcpy(&found, cell + 1, sizeof(T));
        if (KindOf(cell) == eIncrementingCell) {
            std::uint32_t offset = 0;
            for (std::size_t k = i + 1; k < length; ++k) offset = offset << 8 | bytes[k];
            Raise(found, offset);
        }
        value = found;
        return static_cast<std::int64_t>(length);
    }
    return -1;
}

// Makes sure that a table lies below the cell and returns its index. What the cell stood for is
// read out before AppendTable, then spread over the new table, so codes outside the range being
// written keep their values.
template <class T>
std::uint64_t CCmapDecoder<T>::ExtendCell(std::uint64_t table, unsigned char byte, bool overwrite) {
    const unsigned char* cell = Cell(table, byte);
    if (KindOf(cell) == eLinkCell) return LinkOf(cell);
    const bool holdsValue = HoldsValue(cell);
    const unsigned kind = KindOf(cell), trail = TrailOf(cell);
    T value;
    std::memcpy(&value, cell + 1, sizeof(T));
    const std::uint64_t added = AppendTable();  // moves the storage: cells are fetched again below
    if (added == kNoTable) return kNoTable;
    if (holdsValue && trail == 0) {
        // The cell completes a shorter code.
        LogLengthConflict();
        if (!overwrite) return added;
    } else if (holdsValue) {
        // A whole range: its cells in the new table carry it on one byte less.
        const std::uint32_t step = kind == eIncrementingCell ? 1u << (8 * (trail - 1)) : 0;
        // With trail 2 and an incrementing value of 1000, the new cells have trail 1 and the
        // values 1000, 1256, 1512 and so on, one step of 256 per cell. A constant value is copied
        // unchanged.
        for (unsigned i = 0; i < 256; ++i) {
            unsigned char* split = Cell(added, static_cast<unsigned char>(i));
            split[0] = static_cast<unsigned char>((trail - 1) << 4 | kind);
            std::memcpy(split + 1, &value, sizeof(T));
            if (step != 0) Raise(value, step);
        }
    }
    unsigned char* link = Cell(table, byte);
    // The upper bits may keep an old trail; in a link they have no meaning and are not read.
    link[0] = static_cast<unsigned char>((link[0] & 0xF0u) | eLinkCell);
    link[1] = static_cast<unsigned char>(added);
    link[2] = static_cast<unsigned char>(added >> 8);
    return added;
}

// Whatever the cell held is replaced. Tables below a former link are no longer reached, though
// they still count towards the table limit.
template <class T>
void CCmapDecoder<T>::WriteValue(std::uint64_t table, unsigned char byte, const T& value, bool increment,
                                 std::size_t trail) {
    unsigned char* cell = Cell(table, byte);
    cell[0] = static_cast<unsigned char>(trail << 4 | (increment ? eIncrementingCell : eConstantCell));
    std::memcpy(cell + 1, &value, sizeof(T));
}

// Gives the codes under one cell the value when the cell stands for all of
// them (their trailing bytes are full).
template <class T>
bool CCmapDecoder<T>::AddToFullCell(std::uint64_t table, unsigned char byte, CBytes low, CBytes high,
                                    const T& value, bool increment, bool overwrite) {
    // low and high are the trailing bytes only, so their length is the trail the new cell would
    // have.
    const std::size_t trail = low.size();
    const unsigned char* cell = Cell(table, byte);
    const unsigned kind = KindOf(cell);
    if (kind == eEmptyCell || (overwrite && (kind == eLinkCell || TrailOf(cell) == trail))) {
        WriteValue(table, byte, value, increment, trail);
        return true;
    }
    if (kind == eLinkCell) {
        // Only the empty cells below take the value.
        return trail == 0 || AddRange(low, high, value, increment, overwrite, LinkOf(cell));
    }
    // Same code length and no leave to overwrite: the earlier range wins.
    if (TrailOf(cell) == trail) return true;  // the existing value stays
    LogLengthConflict();
    // From here the cell holds codes of another length. An overwriting range takes the cell over
    // as a whole.
    if (overwrite) {
        WriteValue(table, byte, value, increment, trail);
        return true;
    }
    if (trail == 0) return true;
    const std::uint64_t next = ExtendCell(table, byte, true);
    return next != kNoTable && AddRange(low, high, value, increment, overwrite, next);
}

// Writes a range one byte position at a time: the first byte picks cells of this table, the rest
// is done by the cell itself or by a table below. With increment, a code gets value plus its
// numeric distance from low, so in 0x0120..0x0230 the code 0x0220 gets value + 256. On false, the
// cells written before the failure keep their new values.
template <class T>
bool CCmapDecoder<T>::AddRange(CBytes low, CBytes high, T value, bool increment, bool overwrite,
                               std::uint64_t table) {
    const std::size_t n = low.size();
    if (n == 0 || n > kMaxCodeLength || high.size() < n || table >= m_nTables) {
        LogError("Code range refused: codes have 1 to 4 bytes.");
        return false;
    }
    // An empty range is no error; false is kept for refused lengths and missing tables.
    if (high[0] < low[0]) return true;
    // One step of the first byte passes over 256 codes for each further byte: 1 for one-byte
    // codes, 256 for two-byte ones.
    const std::uint32_t step = increment ? 1u << (8 * (n - 1)) : 0;
    const CBytes lowRest = Advanced(low, 1), highRest(high.data() + 1, n - 1);
    const bool full = isFullRange(lowRest, highRest);
    for (unsigned b = low[0]; b <= high[0]; ++b) {
        const unsigned char byte = static_cast<unsigned char>(b);
        if (full) {
            if (!AddToFullCell(table, byte, lowRest, highRest, value, increment, overwrite)) return false;
        } else {
            // Only part of the codes under this byte are meant, so the cell is opened into a table
            // even if it held a whole range.
            const std::uint64_t next = ExtendCell(table, byte, true);
            if (next == kNoTable || !AddRange(lowRest, highRest, value, increment, overwrite, next))
                return false;
        }
        if (step != 0) Raise(value, step);
    }
    return true;
}

template <class T>
bool CCmapDecoder<T>::RemoveRange(CBytes low, CBytes high, std::uint64_t table) {
    const std::size_t n = low.size();
    if (n == 0 || n > kMaxCodeLength || high.size() < n || table >= m_nTables) return false;
    if (high[0] < low[0]) return true;
    const CBytes lowRest = Advanced(low, 1), highRest(high.data() + 1, n - 1);
    const bool full = isFullRange(lowRest, highRest);
    for (unsigned b = low[0]; b <= high[0]; ++b) {
        const unsigned char byte = static_cast<unsigned char>(b);
        unsigned char* cell = Cell(table, byte);
        if (full) {
            if (HoldsValue(cell) && TrailOf(cell) != n - 1) LogLengthConflict();
            // Clearing the kind makes the cell empty, and with a link it cuts off the codes below.
            // The trail bits left behind are read only together with a value.
            cell[0] &= 0xF0u;
        } else if (KindOf(cell) != eEmptyCell) {
            // Splits a range that covers more than the codes removed.
            const std::uint64_t next = ExtendCell(table, byte, true);
            if (next == kNoTable || !RemoveRange(lowRest, highRest, next)) return false;
        }
    }
    return true;
}

// The member templates are defined in this source file, so other sources can link only against the
// value types instantiated here.
template class CCmapDecoder<CToUnicodeDecoder::CResult>;
template class CCmapDecoder<std::int32_t>;
template class CCmapDecoder<double>;
template class CCmapDecoder<CVerticalGlyphMetric>;

// ---------------------------------------------------------------------------
// Limits shared by the decoders, and the walk over the codes of a CID range

namespace {

const char* LimitText(CCmapLoader::TLimit limit) {
    switch (limit) {
        case CCmapLoader::eTables:
            return "65,536 tables or 32 MiB per code table";
        case CCmapLoader::eStrings:
            return "65,536 multi-unit destinations";
        case CCmapLoader::eCidCodes:
            return "16,777,216 codes of CID ranges";
        case CCmapLoader::eBaseDepth:
            return "8 nested base CMaps";
        default:
            return "a base CMap used by itself";
    }
}

// The row of a rectangle of codes: its leading bytes, with the last byte
// set per call.
class CRow {
public:
    // low and high must have the same length, at most kMaxCodeLength, the size of the buffers.
    CRow(CBytes low, CBytes high) : m_nLength(low.size()) {
        std::memcpy(m_low, low.data(), m_nLength);
        std::memcpy(m_high, high.data(), m_nLength);
    }

    unsigned First() const { return m_low[m_nLength - 1]; }
    unsigned Last() const { return m_high[m_nLength - 1]; }
    // The codes whose last byte runs from..to; valid until the next call.
    CBytes Low(unsigned from) {
        // Low and High write to separate buffers, so both ends of one run can be held at the same
        // time.
        m_codeLow[m_nLength - 1] = static_cast<unsigned char>(from);
        return CBytes(m_codeLow, m_nLength);
    }
    CBytes High(unsigned to) {
        m_codeHigh[m_nLength - 1] = static_cast<unsigned char>(to);
        return CBytes(m_codeHigh, m_nLength);
    }
    // Has to run before Low or High, which set the last byte only. Both buffers take their leading
    // bytes from m_low, since these are the same for the whole row.
    void Start() {
        std::memcpy(m_codeLow, m_low, m_nLength);
        std::memcpy(m_codeHigh, m_low, m_nLength);
    }

private:
    std::size_t m_nLength;
    unsigned char m_low[kMaxCodeLength] = {};
    unsigned char m_high[kMaxCodeLength] = {};
    unsigned char m_codeLow[kMaxCodeLength] = {};
    unsigned char m_codeHigh[kMaxCodeLength] = {};
};

// Calls row(row, cid) for each row of the rectangle low..high (codes that
// differ only in their last byte), in code order, the CIDs numbering the
// codes of the rectangle in that order. Stops when row answers false.
template <class RowFunction>
bool ForEachRow(CBytes low, CBytes high, std::int64_t cid, RowFunction&& row) {
    // CIDs count the codes of the rectangle without gaps, unlike the numeric distance in
    // CCmapDecoder::AddRange. For 0x2121..0x227E from CID 1, the row 0x2121..0x217E starts at 1
    // and the row 0x2221..0x227E at 95. That is why CID ranges are added row by row.
    if (RectangleSize(low, high) == 0) return true;
    const std::size_t n = low.size();
    unsigned char rowLow[kMaxCodeLength], rowHigh[kMaxCodeLength];
    std::memcpy(rowLow, low.data(), n);
    std::memcpy(rowHigh, low.data(), n);
    rowHigh[n - 1] = high[n - 1];
    const std::int64_t width = high[n - 1] - low[n - 1] + 1;
    for (;;) {
        CRow current(CBytes(rowLow, n), CBytes(rowHigh, n));
        if (!row(current, cid)) return false;
        cid += width;
        std::size_t k = n - 1;
        // Steps the leading bytes like a counter: a byte at its upper bound returns to its lower
        // one and carries to the left. A carry out of the first byte, or a one-byte code, ends the
        // walk.
        while (k > 0 && rowLow[k - 1] == high[k - 1]) {
            rowLow[k - 1] = rowHigh[k - 1] = low[k - 1];
            --k;
        }
        if (k == 0) return true;
        // Low and high row share their leading bytes, so both are raised.
        rowHigh[k - 1] = ++rowLow[k - 1];
    }
}

// What a CID walk finds for a run of codes: their number, and whether they
// have a value (added by the finder) or are left for the caller.
struct TSpan {
    // Has to be at least 1, or WalkRow would stay on the same code.
    std::uint32_t count;
    bool found;
    bool refused = false;
};

// Walks the codes of a row with their CIDs from cid on. find(code, cid,
// left) handles the code and up to left codes after it; the codes it finds
// nothing for are gathered into runs for missing(from, to).
template <class Find, class Missing>
bool WalkRow(CRow& row, std::int64_t cid, Find&& find, Missing&& missing) {
    // pending is the first code of an open run without values, or -1. For codes 20 to 25 with
    // values at 22 and 23 only, missing gets 20..21 once 22 is found, and 24..25 after the loop.
    row.Start();
    const unsigned last = row.Last();
    std::int64_t pending = -1;
    for (unsigned code = row.First(); code <= last;) {
        const TSpan span = find(code, cid, last - code);
        if (span.refused) return false;
        if (span.found && pending >= 0) {
            if (!missing(static_cast<unsigned>(pending), code - 1)) return false;
            pending = -1;
        } else if (!span.found && pending < 0) {
            pending = code;
        }
        code += span.count;
        cid += span.count;
    }
    return pending < 0 || missing(static_cast<unsigned>(pending), last);
}

void LogInvalidType(const CCmapEntry& entry) {
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Libdoc, "Invalid range type {:d}.", static_cast<int>(entry.m_eType));
}

// Reads the entries of a CMap encoding to their end: CID ranges go to
// cidRange, notdef ranges to notdefRange; code-space ranges tell nothing
// more, and destinations do not belong here.
template <class CidRange, class NotdefRange>
void ReadEncodingEntries(CCmapEntrySource& entries, CidRange&& cidRange, NotdefRange&& notdefRange) {
    // The first empty entry ends the loop. Each entry is handled before the next is asked for,
    // because a source may reuse the bytes behind it.
    while (const CCmapEntry entry = entries.GetNext()) {
        if (entry.m_eType == CCmapEntry::eCidRange) {
            cidRange(entry);
        } else if (entry.m_eType == CCmapEntry::eNotdefRange) {
            notdefRange(entry);
        } else if (entry.m_eType != CCmapEntry::eCodespaceRange) {
            LogInvalidType(entry);
        }
    }
}

}  // namespace

// A bit per limit keeps a CMap with thousands of ranges over the limit from filling the log and
// the context with the same error.
void CCmapLoader::ReportLimit(TLimit limit) {
    const unsigned bit = 1u << limit;
    if ((m_nLimitsReported & bit) != 0) return;
    m_nLimitsReported |= bit;
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Libdoc, "Limit of CMap exceeded: {}.", LimitText(limit));
    Report(m_pContext, new ZAZ::CError(kCmapLimitError, "limit", LimitText(limit)));
}

bool CCmapLoader::TakeCidCodes(CBytes low, CBytes high) {
    const std::uint64_t size = RectangleSize(low, high);
    // Compared by subtraction: m_nCidCodes does not exceed the maximum, so nothing wraps. A
    // refused range is not charged, and a smaller one after it can still be taken.
    if (size > kMaxCidCodes - m_nCidCodes) {
        ReportLimit(eCidCodes);
        return false;
    }
    m_nCidCodes += size;
    return true;
}

// m_chain holds the CMaps entered so far. The cycle test comes first, so a CMap that leads back to
// itself is reported as such even when the chain is full.
bool CCmapLoader::Enter(const void* cmap) {
    if (std::find(m_chain.begin(), m_chain.end(), cmap) != m_chain.end()) {
        ReportLimit(eBaseCycle);
        return false;
    }
    if (m_chain.size() >= static_cast<std::size_t>(kMaxBaseDepth)) {
        ReportLimit(eBaseDepth);
        return false;
    }
    m_chain.push_back(cmap);
    return true;
}

// ---------------------------------------------------------------------------
// To-Unicode decoder

using CResult = CToUnicodeDecoder::CResult;

namespace {

// The largest value three payload bytes can hold. It lies above 0x10FFFF, so AppendResult writes
// U+FFFD for it.
constexpr std::uint32_t kInvalidCodePoint = 0xFFFFFF;

bool IsHighSurrogate(unsigned unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(unsigned unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// An index past the list gives 0, which LoadUnicodeRuns takes as no Unicode.
unsigned short UnicodeOfGlyph(unsigned short glyph) {
    return glyph < PDF::g_nGlyphs ? PDF::g_iUnicode[glyph] : 0;
}

// The index of a glyph name in the glyph list, or -1.
int FindGlyph(const char* name) {
    // Bisection by strcmp, so the glyph list has to be sorted in that order.
    const char* const* begin = PDF::g_szGlyph;
    const char* const* end = begin + PDF::g_nGlyphs;
    const char* const* found = std::lower_bound(
        begin, end, name, [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
    return found != end && std::strcmp(*found, name) == 0 ? static_cast<int>(found - begin) : -1;
}

// Where in a collection a CID lies: a Unicode range, an exception range of
// strings, or neither; and the first CID above it that either list holds.
struct TCollectionHit {
    const PDF::CCodeRange* range = nullptr;
    const PDF::CCodeRange* exception = nullptr;
    std::int64_t next = kMaxCid + 1;
};

// The range holding cid, or the first range after it (end when none).
const PDF::CCodeRange* FindRange(const PDF::CCodeRange* ranges, int count, std::int64_t cid) {
    // Compares m_last only, so the ranges have to be sorted and must not overlap. The caller still
    // tests m_first, as the range found may begin after cid.
    const PDF::CCodeRange* end = ranges + count;
    return std::lower_bound(ranges, end, cid,
                            [](const PDF::CCodeRange& range, std::int64_t c) { return range.m_last < c; });
}

// Looks cid up in both lists; a Unicode range goes before an exception. With ranges 1..94 and
// 231..632 and no exceptions, CID 100 hits nothing and next is 231, so the caller can pass over
// 131 CIDs at once.
TCollectionHit LookUp(const PDF::COrdering& ordering, std::int64_t cid) {
    const PDF::CCodeRange* rangesEnd = ordering.m_ranges + ordering.m_nRanges;
    const PDF::CCodeRange* stringsEnd = ordering.m_strings + ordering.m_nStrings;
    const PDF::CCodeRange* range = FindRange(ordering.m_ranges, ordering.m_nRanges, cid);
    const PDF::CCodeRange* strings = FindRange(ordering.m_strings, ordering.m_nStrings, cid);
    const bool inRange = range != rangesEnd && range->m_first <= cid;
    const bool inStrings = strings != stringsEnd && strings->m_first <= cid;
    TCollectionHit hit;
    if (inRange) {
        hit.range = range;
    } else if (inStrings) {
        hit.exception = strings;
    }
    // Where cid lies inside an entry, the following entry is the next one; otherwise the entry
    // found already begins above cid.
    const PDF::CCodeRange* rangeAfter = inRange ? range + 1 : range;
    const PDF::CCodeRange* stringsAfter = inStrings ? strings + 1 : strings;
    if (rangeAfter != rangesEnd) hit.next = rangeAfter->m_first;
    if (stringsAfter != stringsEnd) hit.next = std::min<std::int64_t>(hit.next, stringsAfter->m_first);
    return hit;
}

}  // namespace

// The unit is stored low byte first in two bytes. String uses the same layout for its index and
// keeps its offset in the third byte.
CResult CResult::Unit(unsigned short unit) {
    CResult result;
    result.m_kind = eUnit;
    result.m_payload[0] = static_cast<unsigned char>(unit);
    result.m_payload[1] = static_cast<unsigned char>(unit >> 8);
    return result;
}

CResult CResult::CodePoint(std::uint32_t codePoint) {
    CResult result;
    result.m_kind = eCodePoint;
    // Larger values are cut to the marker for invalid code points, since the payload has 24 bits.
    codePoint = std::min(codePoint, kInvalidCodePoint);
    result.m_payload[0] = static_cast<unsigned char>(codePoint);
    result.m_payload[1] = static_cast<unsigned char>(codePoint >> 8);
    result.m_payload[2] = static_cast<unsigned char>(codePoint >> 16);
    return result;
}

CResult CResult::String(unsigned short index) {
    CResult result = Unit(index);
    result.m_kind = eString;
    return result;
}

// Moves a destination n codes along its range, in the way its kind needs. A unit wraps at 16 bits,
// while a code point stops at kInvalidCodePoint.
CResult& CResult::operator+=(int n) {
    switch (m_kind) {
        case eUnit:
            *this = Unit(static_cast<unsigned short>(GetUnit() + static_cast<unsigned>(n)));
            break;
        case eCodePoint:
            *this = CodePoint(static_cast<std::uint32_t>(
                std::min<std::int64_t>(std::int64_t{GetCodePoint()} + n, kInvalidCodePoint)));
            break;
        default:
            // Only the low eight bits of the offset are kept, so a step of 256 leaves it as it
            // was.
            m_payload[2] = static_cast<unsigned char>(m_payload[2] + static_cast<unsigned>(n));
            break;
    }
    return *this;
}

void CToUnicodeDecoder::AppendResult(ZAZ::CBasicString<unsigned short>& text, const CResult& result) const {
    switch (result.GetKind()) {
        case CResult::eUnit:
            // U+0000 is no text (the font layer's map gives it none either).
            if (result.GetUnit() != 0) text += result.GetUnit();
            return;
        case CResult::eCodePoint: {
            const std::uint32_t codePoint = result.GetCodePoint();
            // Units have a kind of their own, so a code point below 0x10000 is no proper value
            // here, and one above 0x10FFFF has no surrogate pair.
            if (codePoint < 0x10000 || codePoint > 0x10FFFF) {
                text += kReplacement;
                return;
            }
            // U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D give D83D and its lower ten bits
            // 0x200 give DE00.
            text += static_cast<unsigned short>(0xD800 + ((codePoint - 0x10000) >> 10));
            text += static_cast<unsigned short>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
            return;
        }
        default: {
            const unsigned short* listed = m_strings[result.GetIndex()];
            if (listed == nullptr) {
                text += kReplacement;
                return;
            }
            // An empty destination is no text. Without this return, the line that adds the offset
            // would change the last unit of the text before it.
            if (*listed == 0) return;
            text += listed;
            // Along a range only the last unit rises: the string "fi" with offset 1 is appended as
            // "fj".
            text[text.size() - 1] = static_cast<unsigned short>(text[text.size() - 1] + result.GetOffset());
            return;
        }
    }
}

// Appends the text of one code and moves bytes past it. m_codes is asked first and m_fallback only
// where it has no such code. Bad input does not throw here, unlike in the metrics decoders; at
// least one byte is used up as long as there is one, so the loop in Decode ends.
void CToUnicodeDecoder::DecodeChar(ZAZ::CBasicString<unsigned short>& text, CBytes& bytes) const {
    CResult result;
    std::int64_t length = m_codes.Decode(result, bytes);
    if (length == 0) {
        length = m_fallback.Decode(result, bytes);
        if (length == 0) {
            // Neither table knows the code's length, so one byte is given up and decoding tries
            // again at the next.
            text += kReplacement;
            bytes = Advanced(bytes, 1);
            return;
        }
    }
    if (length < 0) {
        // The bytes end inside a code: what is left becomes a single U+FFFD.
        text += kReplacement;
        bytes = Advanced(bytes, bytes.size());
        return;
    }
    AppendResult(text, result);
    bytes = Advanced(bytes, static_cast<std::size_t>(length));
}

void CToUnicodeDecoder::Decode(ZAZ::CBasicString<unsigned short>& text, CBytes& bytes) const {
    while (bytes.size() > 0) DecodeChar(text, bytes);
}

bool CToUnicodeDecoder::AddUnicode(CBytes low, CBytes high, const CResult& value, bool increment) {
    // Overwriting lets a CMap's own ranges replace those loaded from its base.
    if (m_codes.AddRange(low, high, value, increment, true)) return true;
    ReportLimit(eTables);
    return false;
}

// Picks the most compact form of a destination: one unit, one code point for a surrogate pair, or
// an index into m_strings. Lengths other than 1 or a surrogate pair need a terminated text,
// because the list takes it without its length.
bool CToUnicodeDecoder::AddDestination(CBytes low, CBytes high, const unsigned short* destination,
                                       std::size_t length) {
    if (length == 1) return AddUnicode(low, high, CResult::Unit(destination[0]), true);
    if (length == 2 && IsHighSurrogate(destination[0]) && IsLowSurrogate(destination[1])) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. As a code point the value can be
        // raised along a range, carrying from the low surrogate into the high one.
        const std::uint32_t codePoint =
            0x10000 + ((destination[0] - 0xD800u) << 10) + (destination[1] - 0xDC00u);
        return AddUnicode(low, high, CResult::CodePoint(codePoint), true);
    }
    // A string's index has 16 bits. Once the list is full the codes still get U+FFFD, so their
    // lengths stay known and the text after them decodes correctly.
    if (m_strings.size() >= kMaxStrings) {
        ReportLimit(eStrings);
        return AddUnicode(low, high, CResult::Unit(kReplacement), false);
    }
    const CResult listed = CResult::String(static_cast<unsigned short>(m_strings.size()));
    m_strings.Add(destination);
    return AddUnicode(low, high, listed, true);
}

void CToUnicodeDecoder::AddRange(CBytes low, CBytes high, const unsigned short* destination) {
    AddDestination(low, high, destination, ZAZ::detail::TextLength(destination));
}

void CToUnicodeDecoder::AddRange(CBytes low, CBytes high, const unsigned short* destination,
                                 std::size_t length) {
    AddDestination(low, high, destination, length);
}

// The CID and the collection play no part: the codes get U+FFFD whatever they are.
void CToUnicodeDecoder::AddNotdefRange(CBytes low, CBytes high, std::int32_t, const PDF::COrdering*) {
    AddUnicode(low, high, CResult::Unit(kReplacement), false);
}

// Records the length of codes without Unicode. A two-byte code found here uses up two bytes for
// one U+FFFD; without it, each byte would be tried as a code by itself and the rest of the text
// could fall out of step.
bool CToUnicodeDecoder::AddUndecodable(CBytes low, CBytes high, bool overwrite) {
    if (m_fallback.AddRange(low, high, CResult::Unit(kReplacement), false, overwrite)) return true;
    ReportLimit(eTables);
    return false;
}

void CToUnicodeDecoder::LoadToUnicode(CCmapEntrySource& entries) {
    ZAZ::CBuffer<unsigned short, false, 16> units;
    while (const CCmapEntry entry = entries.GetNext()) {
        switch (entry.m_eType) {
            case CCmapEntry::eCodespaceRange:
            case CCmapEntry::eNotdefRange:
                // A code space says how long its codes are, not what they mean, so it goes to the
                // fallback table, where mapped codes in m_codes take precedence.
                AddUndecodable(entry.m_low, entry.m_high, true);
                break;
            case CCmapEntry::eCidRange: {
                LogError("CID char is not valid in ToUnicode CMap");
                // The entry is used all the same, the low 16 bits of the number being taken as a
                // UTF-16 unit.
                const unsigned short unit = static_cast<unsigned short>(entry.m_nCid);
                AddRange(entry.m_low, entry.m_high, &unit, 1);
                break;
            }
            case CCmapEntry::eDestinationRange: {
                // Destinations are UTF-16 with the high byte first: 00 66 00 69 gives two units,
                // "fi". An odd last byte is dropped by the division.
                const std::size_t count = entry.m_destination.size() / 2;
                units.SetSize(count + 1);
                for (std::size_t i = 0; i < count; ++i) {
                    units[i] = static_cast<unsigned short>(entry.m_destination[2 * i] << 8 |
                                                           entry.m_destination[2 * i + 1]);
                }
                // AddDestination may hand the units to the string list, which finds their end by
                // this zero; the buffer is one longer for it.
                units[count] = 0;
                AddRange(entry.m_low, entry.m_high, units.data(), count);
                break;
            }
            default:
                LogInvalidType(entry);
                break;
        }
    }
}

void CToUnicodeDecoder::LoadToUnicode(ZAZ::IBasicStream<unsigned char>* stream, ZAZ::IErrorContext* context) {
    const CContextScope scope(*this, context);
    CCmapParser parser(stream, context);
    LoadToUnicode(parser);
}

void CToUnicodeDecoder::LoadToUnicode(IToUnicode* toUnicode, ZAZ::IErrorContext* context) {
    if (toUnicode == nullptr) return;
    const CContextScope scope(*this, context);
    const CChainScope chain(*this, toUnicode);
    // A map that is already being loaded, or that is nested too deeply, adds nothing; what was
    // loaded before stays.
    if (!chain) return;
    // The base goes first, so that the map's own ranges overwrite it.
    if (const ZAZ::CObjectPtr<IToUnicode> base = toUnicode->GetBase()) LoadToUnicode(base.Get(), context);
    LoadToUnicode(toUnicode->GetCMap().Get(), context);
}

// Adds 256 one-byte codes in runs of consecutive Unicode: codes 0x41..0x5A with U+0041..U+005A
// take one call. Codes with 0 are left alone, so an encoding loaded earlier shows through there;
// LoadDifferences depends on this.
void CToUnicodeDecoder::LoadUnicodeRuns(const unsigned short* unicodes) {
    for (unsigned code = 0; code < 256;) {
        const unsigned short first = unicodes[code];
        unsigned last = code;
        // The separate test for 0 ends a run that would go from U+FFFF on to 0, which means no
        // Unicode.
        while (first != 0 && last < 255 && unicodes[last + 1] != 0 &&
               unicodes[last + 1] == static_cast<unsigned short>(first + (last + 1 - code))) {
            ++last;
        }
        if (first != 0) {
            const unsigned char low = static_cast<unsigned char>(code),
                                high = static_cast<unsigned char>(last);
            AddUnicode(CBytes(&low, 1), CBytes(&high, 1), CResult::Unit(first), true);
        }
        code = last + 1;
    }
}

void CToUnicodeDecoder::LoadEncoding(const unsigned short* glyphIndices) {
    unsigned short unicodes[256];
    // Glyph indices are turned into Unicode first, so that consecutive values can be joined into
    // runs.
    for (unsigned code = 0; code < 256; ++code) unicodes[code] = UnicodeOfGlyph(glyphIndices[code]);
    LoadUnicodeRuns(unicodes);
}

void CToUnicodeDecoder::LoadPredefinedSimpleEncoding(IPredefinedSimpleEncoding* encoding) {
    if (encoding == nullptr) return;
    switch (encoding->GetType()) {
        case IPredefinedSimpleEncoding::eMacRomanEncoding:
            LoadEncoding(PDF::g_iMacRomanEncoding);
            break;
        case IPredefinedSimpleEncoding::eMacExpertEncoding:
            LoadEncoding(PDF::g_iMacExpertEncoding);
            break;
        case IPredefinedSimpleEncoding::eWinAnsiEncoding:
            LoadEncoding(PDF::g_iWinAnsiEncoding);
            break;
    }
}

void CToUnicodeDecoder::LoadStandardEncoding() {
    LoadEncoding(PDF::g_iStandardEncoding);
}

// Lays the named glyphs over the encoding already loaded; a null name means that the code is
// unchanged. It therefore has to run after the base encoding.
void CToUnicodeDecoder::LoadDifferences(const char* const* glyphNames, THeuristic heuristic) {
    unsigned short unicodes[256] = {};
    bool unknown = false;
    for (unsigned code = 0; code < 256; ++code) {
        if (glyphNames[code] == nullptr) continue;
        const int glyph = FindGlyph(glyphNames[code]);
        if (glyph < 0) {
            unknown = true;
        } else {
            unicodes[code] = PDF::g_iUnicode[glyph];
        }
    }
    LoadUnicodeRuns(unicodes);
    // One name outside the glyph list puts the known ones in doubt as well. Unless the heuristic
    // keeps them, the codes with a name are removed again, and decode through the fallback table
    // or as U+FFFD.
    if ((heuristic & eKeepKnownDifferences) != 0 || !unknown) return;
    for (unsigned code = 0; code < 256; ++code) {
        const unsigned char byte = static_cast<unsigned char>(code);
        if (glyphNames[code] != nullptr) m_codes.RemoveRange(CBytes(&byte, 1), CBytes(&byte, 1));
    }
}

void CToUnicodeDecoder::LoadDifferences(IDifferenceEncoding* encoding, THeuristic heuristic) {
    const char* names[256] = {};
    encoding->GetDifferences(names);
    LoadDifferences(names, heuristic);
}

void CToUnicodeDecoder::LoadBuiltinEncoding(ISimpleStreamFont* font, THeuristic heuristic) {
    ZAZ::CBasicString<unsigned short> name;
    font->GetName(name);
    // The two standard symbol fonts are known by name only when the font is not embedded; an
    // embedded font of that name is read from its own program.
    if (!font->IsEmbedded()) {
        static constexpr unsigned short kSymbol[] = {'S', 'y', 'm', 'b', 'o', 'l', 0};
        static constexpr unsigned short kDingbats[] = {'Z', 'a', 'p', 'f', 'D', 'i', 'n',
                                                       'g', 'b', 'a', 't', 's', 0};
        if (name == kSymbol) {
            LoadEncoding(PDF::g_iSymbolEncoding);
            return;
        }
        if (name == kDingbats) {
            LoadEncoding(PDF::g_iZapfDingbatsEncoding);
            return;
        }
    }
    // Only these formats carry an encoding by glyph names, which the glyph list can turn into
    // Unicode.
    const IStreamFont::TFormat format = font->GetFontFileFormat();
    if (format != IStreamFont::eType1 && format != IStreamFont::eCFF && format != IStreamFont::eOpenTypeCFF)
        return;
    // Loaded before the program is opened: it stays in force if the program cannot be created or
    // gives no encoding, and otherwise lies beneath the program's own.
    LoadStandardEncoding();
    const std::unique_ptr<PDF::CFontProgram> program(
        PDF::CFontProgram::Create(font->GetFontFile(), name, false));
    if (program == nullptr) return;
    // The names are used while program is still alive, since they may belong to it.
    if (const char* const* names = program->OnGetEncoding()) LoadDifferences(names, heuristic);
}

// Loads in two layers: first one base, which is the predefined encoding, the font's built-in one
// or the standard one, then the differences over it. The order matters, because later codes
// overwrite earlier ones.
void CToUnicodeDecoder::LoadSimpleFont(ISimpleFont* font, THeuristic heuristic) {
    const ZAZ::CObjectPtr<ISimpleEncoding> encoding = font->GetEncoding();
    auto* differences = dynamic_cast<IDifferenceEncoding*>(encoding.Get());
    ZAZ::CObjectPtr<IPredefinedSimpleEncoding> base =
        dynamic_cast<IPredefinedSimpleEncoding*>(encoding.Get());
    // An encoding with differences brings its own base, which may be null; the kind of font then
    // decides.
    if (differences != nullptr) base = differences->GetBase();
    if (base) {
        LoadPredefinedSimpleEncoding(base.Get());
    } else if (dynamic_cast<IType3Font*>(font) != nullptr) {
        if (font->GetType() == 0) LoadStandardEncoding();
    } else if (auto* program = dynamic_cast<ISimpleStreamFont*>(font)) {
        if (font->IsEmbedded() || font->GetType() == 1) {
            LoadBuiltinEncoding(program, heuristic);
        } else {
            LoadStandardEncoding();
        }
    }
    if (differences != nullptr) LoadDifferences(differences, heuristic);
}

// Uses exactly one source, the best first. With a ToUnicode map the encoding is not looked at, not
// even for codes the map leaves out. A null font or one of another kind loads nothing.
void CToUnicodeDecoder::LoadFont(IFont* font, THeuristic heuristic, ZAZ::IErrorContext* context) {
    if (font == nullptr) return;
    const CContextScope scope(*this, context);
    if (const ZAZ::CObjectPtr<IToUnicode> toUnicode = font->GetToUnicode()) {
        LoadToUnicode(toUnicode.Get(), context);
    } else if (auto* simple = dynamic_cast<ISimpleFont*>(font)) {
        LoadSimpleFont(simple, heuristic);
    } else if (auto* cidKeyed = dynamic_cast<ICidKeyedFont*>(font)) {
        CCidSystemInfo info;
        cidKeyed->GetCidSystemInfo(info);
        LoadCmapEncoding(cidKeyed->GetEncoding().Get(), info, context);
    }
}

// Combines the systems of a CMap and a font into the one used to look up CIDs, and throws when
// they contradict each other. The registries must agree in each case, also where an ordering is
// Identity.
void CToUnicodeDecoder::GetCidSystemInfo(CCidSystemInfo& result, ICmapEncoding* encoding,
                                         const CCidSystemInfo& font) {
    encoding->GetCidSystemInfo(result);
    const auto conflict = [](const char* property, const std::string& encodingValue,
                             const std::string& fontValue) {
        ZAZ::CError error(kConflictingSystemInfo);
        error.GetProperties().Add("property", property);
        error.GetProperties().Add("encoding", encodingValue.c_str());
        error.GetProperties().Add("font", fontValue.c_str());
        return error;
    };
    if (result.m_registry != font.m_registry) throw conflict("registry", result.m_registry, font.m_registry);
    // Identity is open to a collection from the other side: an Identity CMap with a Japan1 font
    // takes Japan1. Two different named orderings are a conflict.
    if (result.m_ordering == "Identity") result = font;
    if (font.m_ordering != "Identity" && font.m_ordering != result.m_ordering) {
        throw conflict("ordering", result.m_ordering, font.m_ordering);
    }
    // Only CIDs within both supplements are common to the two: supplements 2 and 6 give 2.
    result.m_nSupplement = std::min(result.m_nSupplement, font.m_nSupplement);
}

// Finds the tables that turn the CIDs of a collection into Unicode. An unknown collection is
// reported and gives null, which AddCidRange accepts: its codes then become U+FFFD but keep their
// lengths.
const PDF::COrdering* CToUnicodeDecoder::GetOrdering(const CCidSystemInfo& info,
                                                     ZAZ::IErrorContext* context) {
    if (info.m_registry == "Adobe") {
        // The collections have to be loaded before their number is read.
        PDF::g_cjk.Load();
        for (int i = 0; i < PDF::g_cjk.m_nOrderings; ++i) {
            if (info.m_ordering == PDF::g_cjk.m_orderings[i].m_ordering) return &PDF::g_cjk.m_orderings[i];
        }
    }
    auto* error = new ZAZ::CError(kUnknownCidSystem);
    error->GetProperties().Add("registry", info.m_registry.c_str());
    error->GetProperties().Add("ordering", info.m_ordering.c_str());
    error->GetProperties().Add("supplement", static_cast<int>(info.m_nSupplement));
    Report(context, error);
    return nullptr;
}

const PDF::COrdering* CToUnicodeDecoder::GetOrdering(ICmapEncoding* encoding, const CCidSystemInfo& font,
                                                     ZAZ::IErrorContext* context) {
    CCidSystemInfo combined;
    try {
        GetCidSystemInfo(combined, encoding, font);
    } catch (const ZAZ::CError& error) {
        // The caught error ends with this handler, so a clone is handed to the context.
        Report(context, error.Clone());
        return nullptr;
    }
    return GetOrdering(combined, context);
}

void CToUnicodeDecoder::LoadCmapEncoding(ICmapEncoding* encoding, const CCidSystemInfo& font,
                                         ZAZ::IErrorContext* context) {
    // A null encoding, or one of neither kind, matches no cast and loads nothing.
    if (auto* standard = dynamic_cast<IStandardCmapEncoding*>(encoding)) {
        LoadStandardCmapEncoding(standard, font, context);
    } else if (auto* custom = dynamic_cast<ICustomCmapEncoding*>(encoding)) {
        LoadCustomCmapEncoding(custom, font, context);
    }
}

void CToUnicodeDecoder::LoadStandardCmapEncoding(IStandardCmapEncoding* encoding, const CCidSystemInfo& font,
                                                 ZAZ::IErrorContext* context) {
    const CContextScope scope(*this, context);
    std::string name;
    encoding->GetName(name);
    // The two names differ in writing mode only, which does not matter for Unicode. Their CIDs
    // mean what the font's collection says, so the CMap's own system is not consulted.
    if (name == "Identity-H" || name == "Identity-V") {
        CIdentityCmapExtractor identity;
        LoadCmapEncoding(identity, GetOrdering(font, context));
    } else {
        CStandardCmapExtractor predefined(name.c_str());
        LoadCmapEncoding(predefined, GetOrdering(encoding, font, context));
    }
}

void CToUnicodeDecoder::LoadCustomCmapEncoding(ICustomCmapEncoding* encoding, const CCidSystemInfo& font,
                                               ZAZ::IErrorContext* context) {
    const CContextScope scope(*this, context);
    const CChainScope chain(*this, encoding);
    if (!chain) return;
    // The base is loaded first and settles its ordering for itself, since its system may be named
    // differently from that of this CMap.
    if (const ZAZ::CObjectPtr<ICmapEncoding> base = encoding->GetBase()) {
        LoadCmapEncoding(base.Get(), font, context);
    }
    const PDF::COrdering* ordering = GetOrdering(encoding, font, context);
    CCmapParser parser(encoding->GetCMap().Get(), context);
    LoadCmapEncoding(parser, ordering);
}

void CToUnicodeDecoder::LoadCustomCmapEncoding(ZAZ::IBasicStream<unsigned char>* cmap,
                                               const CCidSystemInfo& font, ZAZ::IErrorContext* context) {
    const CContextScope scope(*this, context);
    const PDF::COrdering* ordering = GetOrdering(font, context);
    CCmapParser parser(cmap, context);
    LoadCmapEncoding(parser, ordering);
}

void CToUnicodeDecoder::LoadIdentityCmapEncoding(const CCidSystemInfo& font, ZAZ::IErrorContext* context) {
    const CContextScope scope(*this, context);
    CIdentityCmapExtractor identity;
    LoadCmapEncoding(identity, GetOrdering(font, context));
}

void CToUnicodeDecoder::LoadCmapEncoding(CCmapEntrySource& entries, const PDF::COrdering* ordering) {
    // CID ranges become Unicode in m_codes; notdef ranges only record code lengths in the fallback
    // table.
    ReadEncodingEntries(
        entries,
        [&](const CCmapEntry& entry) { AddCidRange(entry.m_low, entry.m_high, entry.m_nCid, ordering); },
        [&](const CCmapEntry& entry) { AddUndecodable(entry.m_low, entry.m_high, true); });
}

void CToUnicodeDecoder::AddCidRange(CBytes low, CBytes high, std::int32_t cid,
                                    const PDF::COrdering* ordering) {
    // A range over the budget is left out as a whole, before a code of it is walked.
    if (!TakeCidCodes(low, high)) return;
    if (ordering == nullptr) {
        // Without a collection there is nothing to look up, so the rectangle is added at once and
        // not row by row.
        AddUnicode(low, high, CResult::Unit(kReplacement), false);
        return;
    }
    // Runs of CIDs in one Unicode or exception range are added at once;
    // codes whose CID has no Unicode go to the fallback table.
    ForEachRow(low, high, cid, [&](CRow& row, std::int64_t rowCid) {
        const auto find = [&](unsigned code, std::int64_t c, unsigned left) -> TSpan {
            const std::int64_t codes = std::int64_t{left} + 1;
            // CIDs rise along the row, so past kMaxCid the rest of the row has no Unicode and can
            // be passed over in one span.
            if (c < 0 || c > kMaxCid) return {static_cast<std::uint32_t>(codes), false};
            const TCollectionHit hit = LookUp(*ordering, c);
            if (hit.range == nullptr && hit.exception == nullptr) {
                return {static_cast<std::uint32_t>(std::min(codes, hit.next - c)), false};
            }
            const PDF::CCodeRange& found = hit.range != nullptr ? *hit.range : *hit.exception;
            // The run ends with the row or with the range. With CIDs 100..110 from U+3041, CID 103
            // and 21 codes left, the run has min(21, 8) = 8 codes and starts at U+3044.
            std::int64_t count = std::min<std::int64_t>(codes, found.m_last - c + 1);
            // An exception range also stops where the next entry begins, because a Unicode range
            // there goes before it.
            if (hit.exception != nullptr) count = std::min(count, hit.next - c);
            const CBytes first = row.Low(code), last = row.High(code + static_cast<unsigned>(count) - 1);
            const std::int64_t offset = c - found.m_first;
            bool added;
            if (hit.range != nullptr) {
                added = AddUnicode(first, last,
                                   CResult::Unit(static_cast<unsigned short>(found.m_cid + offset)), true);
            } else {
                // For an exception, m_cid is a position in the collection's text and not a Unicode
                // value. The string there belongs to the first CID of the range; its last unit is
                // raised to reach this one.
                ZAZ::CBasicString<unsigned short> text(ordering->m_text + found.m_cid);
                if (!text.empty()) {
                    text[text.size() - 1] = static_cast<unsigned short>(text[text.size() - 1] + offset);
                }
                added = AddDestination(first, last, text, text.size());
            }
            // A failed addition sets refused, which ends the walk over the remaining rows.
            return {static_cast<std::uint32_t>(count), true, !added};
        };
        const auto missing = [&](unsigned from, unsigned to) {
            const CBytes first = row.Low(from), last = row.High(to);
            // A base CMap may have given these codes a value, which would otherwise hide the
            // fallback entry, as m_codes is asked first. The new entry does not overwrite what the
            // fallback table already holds.
            if (!m_codes.RemoveRange(first, last)) {
                ReportLimit(eTables);
                return false;
            }
            return AddUndecodable(first, last, false);
        };
        return WalkRow(row, rowCid, find, missing);
    });
}

// ---------------------------------------------------------------------------
// Widths and vertical metrics

namespace {

// A glyph-metric table resolved for bisection: its ranges cut into sorted,
// disjoint pieces, where ranges overlap the one added first keeping the
// CIDs, as the table itself answers them.
template <class T>
class CMetricLookup {
public:
    using TRange = typename CGlyphMetrics<T>::TRange;

    // One stretch of CIDs that belongs to a single range. It points into the table's range list
    // and can begin later than the range itself, when an earlier range has taken the first CIDs.
    struct TPiece {
        std::int64_t first;
        std::int64_t last;
        const TRange* range;
    };

    // Keeps a reference to the table and pointers to its ranges, so the table must outlive the
    // lookup and stay unchanged. The usual sorted table is taken as it is; only others need
    // Resolve.
    explicit CMetricLookup(const CGlyphMetrics<T>& table) : m_table(table) {
        const std::vector<TRange>& ranges = table.GetRanges();
        if (IsSortedAndDisjoint(ranges)) {
            for (const TRange& range : ranges) m_pieces.push_back(PieceOf(range));
        } else {
            Resolve(ranges);
        }
    }

    // The piece holding cid, or null.
    const TPiece* Find(std::int64_t cid) const {
        // The pieces are sorted and disjoint, so the first one that does not end before cid is the
        // only candidate.
        const auto found =
            std::lower_bound(m_pieces.begin(), m_pieces.end(), cid,
                             [](const TPiece& piece, std::int64_t c) { return piece.last < c; });
        return found != m_pieces.end() && found->first <= cid ? &*found : nullptr;
    }
    // The first CID above cid that a piece holds; past the last CID when none.
    std::int64_t NextFirst(std::int64_t cid) const {
        const auto found =
            std::upper_bound(m_pieces.begin(), m_pieces.end(), cid,
                             [](std::int64_t c, const TPiece& piece) { return c < piece.first; });
        return found != m_pieces.end() ? found->first : kMaxCid + 1;
    }
    static const T& MetricOf(const TPiece& piece, std::int64_t cid) {
        // The index counts from the start of the range, not of the piece: in a piece 21..25 of a
        // range that starts at 18, CID 21 takes element 3.
        const TRange& range = *piece.range;
        return range.m_eKind == TRange::eConstant ? range.m_metric
                                                  : range.m_metrics[static_cast<std::size_t>(
                                                        cid - static_cast<std::int64_t>(range.m_nFirst))];
    }
    // The metric of cid, the default when no range lists it.
    const T& operator[](std::int64_t cid) const {
        const TPiece* piece = Find(cid);
        return piece != nullptr ? MetricOf(*piece, cid) : m_table.GetDefault();
    }
    const T& GetDefault() const { return m_table.GetDefault(); }

private:
    static TPiece PieceOf(const TRange& range) {
        const auto first = static_cast<std::int64_t>(range.m_nFirst);
        return TPiece{first, first + static_cast<std::int64_t>(range.m_nCount) - 1, &range};
    }

    static bool IsSortedAndDisjoint(const std::vector<TRange>& ranges) {
        for (std::size_t i = 1; i < ranges.size(); ++i) {
            if (ranges[i].m_nFirst < ranges[i - 1].m_nFirst + ranges[i - 1].m_nCount) return false;
        }
        return true;
    }

    // Gives each CID to the first range that holds it: each range keeps only
    // the gaps that the union of the ranges before it leaves, a union kept
    // merged so that every range is visited once in all.
    void Resolve(const std::vector<TRange>& ranges) {
        // For the ranges 10..20, 5..15 and 18..25, in this order, the pieces are 10..20 of the
        // first, 5..9 of the second and 21..25 of the third.
        std::map<std::int64_t, std::int64_t> covered;  // first CID to last, disjoint
        for (const TRange& range : ranges) {
            const TPiece whole = PieceOf(range);
            auto it = covered.upper_bound(whole.first);
            // The entry before may reach into this range or touch its start; it is then merged as
            // well, so the union stays free of adjacent entries.
            if (it != covered.begin() && std::prev(it)->second + 1 >= whole.first) --it;
            std::int64_t next = whole.first, first = whole.first, last = whole.last;
            // next is the first CID of this range not yet known to be covered. The gap before each
            // covered stretch becomes a piece, and the stretch is erased and taken into
            // first..last, which goes back as one entry after the loop.
            for (; it != covered.end() && it->first <= whole.last + 1; it = covered.erase(it)) {
                if (it->first > next)
                    m_pieces.push_back(TPiece{next, std::min(it->first - 1, whole.last), &range});
                next = std::max(next, it->second + 1);
                first = std::min(first, it->first);
                last = std::max(last, it->second);
            }
            if (next <= whole.last) m_pieces.push_back(TPiece{next, whole.last, &range});
            covered[first] = last;
        }
        // Pieces come out in the order of the ranges, but the bisections need them in the order of
        // CIDs.
        std::sort(m_pieces.begin(), m_pieces.end(),
                  [](const TPiece& a, const TPiece& b) { return a.first < b.first; });
    }

    const CGlyphMetrics<T>& m_table;
    std::vector<TPiece> m_pieces;
};

// The widths of CIDs for the widths decoder.
class CWidthSource {
public:
    explicit CWidthSource(const CGlyphMetrics<double>& widths) : m_widths(widths) {}

    double Notdef(std::int64_t cid) const { return m_widths[cid]; }
    double Missing() const { return m_widths.GetDefault(); }
    // The value of CID c and how many CIDs from c (at most left + 1) share
    // it; a count with no value for CIDs without width.
    template <class Add>
    TSpan Find(std::int64_t c, unsigned left, Add&& add) const {
        return FindIn(m_widths, c, left, add);
    }

    template <class T, class Add>
    static TSpan FindIn(const CMetricLookup<T>& lookup, std::int64_t c, unsigned left, Add&& add) {
        // Shared by the widths and the vertical metrics. A hit goes to add with the number of CIDs
        // it holds for; a miss answers how many CIDs can be skipped before a piece begins.
        const auto* piece = lookup.Find(c);
        if (piece == nullptr) {
            const std::int64_t gap = c < 0 || c > kMaxCid ? left + 1 : lookup.NextFirst(c) - c;
            return {static_cast<std::uint32_t>(std::min<std::int64_t>(left + 1, gap)), false};
        }
        // An explicit range has a metric of its own for each CID and is handled one by one; a
        // constant one goes as a run. In a piece 1..94, CID 90 with 21 codes left gives min(21, 5)
        // = 5.
        const std::int64_t count = piece->range->m_eKind == CMetricLookup<T>::TRange::eExplicit
                                       ? 1
                                       : std::min<std::int64_t>(left + 1, piece->last - c + 1);
        TSpan span{static_cast<std::uint32_t>(count), true};
        span.refused = !add(CMetricLookup<T>::MetricOf(*piece, c), span.count);
        return span;
    }

private:
    CMetricLookup<double> m_widths;
};

// The vertical metrics of CIDs, with the default metric built from their
// widths where the vertical metrics do not list them.
class CVerticalSource {
public:
    CVerticalSource(const CGlyphMetrics<double>& widths, const CGlyphMetrics<CVerticalGlyphMetric>& metrics)
        : m_widths(widths), m_metrics(metrics) {}

    // A listed metric is taken as it stands. Without one, the default is completed with the width
    // of the same CID, which may itself be the default width.
    CVerticalGlyphMetric Notdef(std::int64_t cid) const {
        const auto* piece = m_metrics.Find(cid);
        return piece != nullptr ? CMetricLookup<CVerticalGlyphMetric>::MetricOf(*piece, cid)
                                : DefaultWith(m_widths[cid]);
    }
    CVerticalGlyphMetric Missing() const { return DefaultWith(m_widths.GetDefault()); }
    template <class Add>
    TSpan Find(std::int64_t c, unsigned left, Add&& add) const {
        // Listed vertical metrics go first. Only where they have none does the width decide, and
        // where that is not listed either, the codes are left to Missing.
        TSpan span = CWidthSource::FindIn(m_metrics, c, left, add);
        if (span.found) return span;
        const auto* width = m_widths.Find(c);
        if (width == nullptr) {
            const std::int64_t gap = c < 0 || c > kMaxCid ? left + 1 : m_widths.NextFirst(c) - c;
            // The span must end where either table has an entry again, so the shorter of the two
            // gaps counts.
            span.count = static_cast<std::uint32_t>(std::min<std::int64_t>(span.count, gap));
            return span;
        }
        // Taken one CID at a time, since the metric depends on the width, which can change with
        // the next CID.
        span = TSpan{1, true};
        span.refused = !add(DefaultWith(CMetricLookup<double>::MetricOf(*width, c)), 1);
        return span;
    }

private:
    // The horizontal position is half the width, so a glyph of width 1000 gets 500; displacement
    // and vertical position come from the table's default.
    CVerticalGlyphMetric DefaultWith(double width) const {
        const CVerticalGlyphMetric& fallback = m_metrics.GetDefault();
        return CVerticalGlyphMetric{fallback.m_dDisplacement, width / 2, fallback.m_dY};
    }

    CMetricLookup<double> m_widths;
    CMetricLookup<CVerticalGlyphMetric> m_metrics;
};

}  // namespace

// Decodes one value and moves bytes past its code. Here an unknown or incomplete code throws,
// where the text decoder would write U+FFFD; bytes then still points at the failing code.
template <class T>
T CMetricsDecoder<T>::DecodeValue(CBytes& bytes) const {
    T value{};
    std::int64_t length = m_codes.Decode(value, bytes);
    if (length == 0) {
        length = m_fallback.Decode(value, bytes);
        if (length == 0) {
            LogError("Error decoding text fragment: Invalid code sequence.");
            throw ZAZ::CError(kDecodeFailed);
        }
    }
    if (length < 0) {
        LogError("Error decoding text fragment: Incomplete code sequence.");
        throw ZAZ::CError(kDecodeFailed);
    }
    bytes = Advanced(bytes, static_cast<std::size_t>(length));
    return value;
}

// Values are constant along the range, and later ranges overwrite earlier ones, as in the
// To-Unicode decoder.
template <class T>
bool CMetricsDecoder<T>::Add(CCmapDecoder<T>& table, CBytes low, CBytes high, const T& value) {
    if (table.AddRange(low, high, value, false, true)) return true;
    ReportLimit(eTables);
    return false;
}

// Source gives the value for a CID, which lets widths and vertical metrics share the walk over the
// encoding. An encoding of neither kind loads nothing.
template <class T>
template <class Source>
void CMetricsDecoder<T>::LoadEncoding(ICmapEncoding* encoding, const Source& source,
                                      ZAZ::IErrorContext* context) {
    const CContextScope scope(*this, context);
    if (auto* standard = dynamic_cast<IStandardCmapEncoding*>(encoding)) {
        std::string name;
        standard->GetName(name);
        if (name == "Identity-H" || name == "Identity-V") {
            CIdentityCmapExtractor identity;
            LoadEntries(identity, source);
        } else {
            CStandardCmapExtractor predefined(name.c_str());
            LoadEntries(predefined, source);
        }
    } else if (auto* custom = dynamic_cast<ICustomCmapEncoding*>(encoding)) {
        const CChainScope chain(*this, custom);
        if (!chain) return;
        // Base before own entries, so that the latter overwrite; the chain scope above stops a
        // base that leads back to this CMap.
        if (const ZAZ::CObjectPtr<ICmapEncoding> base = custom->GetBase())
            LoadEncoding(base.Get(), source, context);
        CCmapParser parser(custom->GetCMap().Get(), context);
        LoadEntries(parser, source);
    }
}

template <class T>
template <class Source>
void CMetricsDecoder<T>::LoadEntries(CCmapEntrySource& entries, const Source& source) {
    ReadEncodingEntries(
        entries, [&](const CCmapEntry& entry) { AddCids(entry.m_low, entry.m_high, entry.m_nCid, source); },
        [&](const CCmapEntry& entry) { AddNotdefs(entry.m_low, entry.m_high, entry.m_nCid, source); });
}

template <class T>
template <class Source>
void CMetricsDecoder<T>::AddCids(CBytes low, CBytes high, std::int32_t cid, const Source& source) {
    // Charged against the same kind of budget as in the To-Unicode decoder, before the walk
    // starts.
    if (!TakeCidCodes(low, high)) return;
    ForEachRow(low, high, cid, [&](CRow& row, std::int64_t rowCid) {
        const auto find = [&](unsigned code, std::int64_t c, unsigned left) {
            return source.Find(c, left, [&](const T& value, std::uint32_t count) {
                return Add(m_codes, row.Low(code), row.High(code + count - 1), value);
            });
        };
        // CIDs without a listed value get the default in m_codes and are not left to the fallback
        // table: unlike Unicode, a metric exists for each valid code.
        const auto missing = [&](unsigned from, unsigned to) {
            return Add(m_codes, row.Low(from), row.High(to), source.Missing());
        };
        return WalkRow(row, rowCid, find, missing);
    });
}

template <class T>
template <class Source>
void CMetricsDecoder<T>::AddNotdefs(CBytes low, CBytes high, std::int32_t cid, const Source& source) {
    // The codes of a notdef range share one CID, so one value serves the rectangle and no walk is
    // needed. It goes to m_fallback, where it does not hide a CID range.
    Add(m_fallback, low, high, source.Notdef(cid));
}

double CWidthsDecoder::DecodeChar(CBytes& bytes) const {
    return DecodeValue(bytes);
}

void CWidthsDecoder::Decode(ZAZ::CBuffer<double, false, 0>& widths, CBytes& bytes) const {
    while (bytes.size() > 0) widths.push_back(DecodeValue(bytes));
}

void CWidthsDecoder::LoadFont(IFont* font, ZAZ::IErrorContext* context) {
    if (font == nullptr) return;
    const CContextScope scope(*this, context);
    CGlyphMetrics<double> widths;
    font->GetGlyphWidths(widths);
    // In a simple font the code itself is the index into the width table. All 256 codes are added,
    // the unlisted ones with the default width, so decoding a simple font's text cannot meet an
    // unknown code unless the table limit refused one.
    if (dynamic_cast<ISimpleFont*>(font) != nullptr) {
        // One-byte codes with the widths the table gives them.
        const CMetricLookup<double> lookup(widths);
        for (unsigned code = 0; code < 256; ++code) {
            const unsigned char byte = static_cast<unsigned char>(code);
            Add(m_codes, CBytes(&byte, 1), CBytes(&byte, 1), lookup[code]);
        }
    } else if (auto* cidKeyed = dynamic_cast<ICidKeyedFont*>(font)) {
        LoadCmapEncoding(cidKeyed->GetEncoding().Get(), widths, context);
    }
}

void CWidthsDecoder::LoadCmapEncoding(ICmapEncoding* encoding, const CGlyphMetrics<double>& widths,
                                      ZAZ::IErrorContext* context) {
    // The source refers to widths and lives until the call returns, which is as long as the walk
    // needs it.
    LoadEncoding(encoding, CWidthSource(widths), context);
}

void CWidthsDecoder::LoadCmapEncoding(CCmapEntrySource& entries, const CGlyphMetrics<double>& widths) {
    LoadEntries(entries, CWidthSource(widths));
}

void CWidthsDecoder::AddCidRange(CBytes low, CBytes high, std::int32_t cid,
                                 const CGlyphMetrics<double>& widths) {
    // Builds the lookup anew on each call; loading many ranges through an entry source builds it
    // once.
    AddCids(low, high, cid, CWidthSource(widths));
}

void CWidthsDecoder::AddNotdefRange(CBytes low, CBytes high, std::int32_t cid,
                                    const CGlyphMetrics<double>& widths) {
    AddNotdefs(low, high, cid, CWidthSource(widths));
}

void CVerticalMetricsDecoder::DecodeChar(CBytes& bytes, CVerticalGlyphMetric& metric) const {
    metric = DecodeValue(bytes);
}

void CVerticalMetricsDecoder::Decode(ZAZ::CBuffer<CVerticalGlyphMetric, false, 0>& metrics,
                                     CBytes& bytes) const {
    while (bytes.size() > 0) metrics.push_back(DecodeValue(bytes));
}

// Takes the widths along with the vertical metrics, because CIDs without a vertical entry get a
// metric made from their width.
void CVerticalMetricsDecoder::LoadFont(ICidKeyedFont* font, ZAZ::IErrorContext* context) {
    if (font == nullptr) return;
    CGlyphMetrics<double> widths;
    font->GetGlyphWidths(widths);
    CGlyphMetrics<CVerticalGlyphMetric> metrics;
    font->GetVerticalGlyphMetrics(metrics);
    LoadCmapEncoding(font->GetEncoding().Get(), widths, metrics, context);
}

void CVerticalMetricsDecoder::LoadCmapEncoding(ICmapEncoding* encoding, const CGlyphMetrics<double>& widths,
                                               const CGlyphMetrics<CVerticalGlyphMetric>& metrics,
                                               ZAZ::IErrorContext* context) {
    LoadEncoding(encoding, CVerticalSource(widths, metrics), context);
}

void CVerticalMetricsDecoder::LoadCmapEncoding(CCmapEntrySource& entries, const CGlyphMetrics<double>& widths,
                                               const CGlyphMetrics<CVerticalGlyphMetric>& metrics) {
    // Both tables must stay alive for the call, as the source keeps references to them and copies
    // neither.
    LoadEntries(entries, CVerticalSource(widths, metrics));
}

void CVerticalMetricsDecoder::AddCidRange(CBytes low, CBytes high, std::int32_t cid,
                                          const CGlyphMetrics<double>& widths,
                                          const CGlyphMetrics<CVerticalGlyphMetric>& metrics) {
    AddCids(low, high, cid, CVerticalSource(widths, metrics));
}

void CVerticalMetricsDecoder::AddNotdefRange(CBytes low, CBytes high, std::int32_t cid,
                                             const CGlyphMetrics<double>& widths,
                                             const CGlyphMetrics<CVerticalGlyphMetric>& metrics) {
    // The CID is the same for the whole range, so its listed metric, or the one made from its
    // width, is stored once for the rectangle.
    AddNotdefs(low, high, cid, CVerticalSource(widths, metrics));
}

}  // namespace DOC
