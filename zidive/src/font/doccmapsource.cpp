// CMap programs, the Identity CMaps and the predefined CMaps read as one
// sequence of entries.
#include "cvrndoc/doccmapsource.h"

#include <algorithm>
#include <string>

#include "cvrndoc/doccmaploader.h"
#include "font/doctexthelpershared.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/fontfile/psscanner.h"

namespace DOC {

using namespace TextHelper;

// Turns CMap programs, the Identity CMaps and the predefined CMaps into the same kind of entries,
// pulled one at a time through GetNext until an empty entry marks the end. The parser is a state
// machine over scanner tokens: a keyword at top level opens a block, and the block decides how the
// tokens after it become entries. The Identity source counts through the high bytes, while the
// predefined source walks built-in tables from the deepest base up. Each source keeps its place in
// its members between calls and runs through once, since Reset does no more than log.
const char* getTokenName(int token) {
    // The scanner's token number is the index here, so the words have to stay in the order of
    // those numbers.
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

void CCmapParser::Reset() {
    LogError("A CMap is read once; it cannot be reset.");
}

bool CCmapParser::ReadToken() {
    return m_pScanner->GetToken();
}

// The kind of token counts as well as its text: a name spelled like a keyword does not open a
// block.
bool CCmapParser::IsOperator(const char* word) const {
    return m_pScanner->m_token == PS::CScanner::eOperator && std::strcmp(m_pScanner->m_szName, word) == 0;
}

bool CCmapParser::IsNameOrOperator(const char* word) const {
    return (m_pScanner->m_token == PS::CScanner::eName || m_pScanner->m_token == PS::CScanner::eOperator) &&
           std::strcmp(m_pScanner->m_szName, word) == 0;
}

// Takes the current token and does not read a new one. A token of another kind throws out through
// GetNext, unlike a range with bad codes, which is reported and passed over.
void CCmapParser::GetString(CByteBuffer& buffer) {
    const PS::CScanner& scanner = *m_pScanner;
    if (scanner.m_token != PS::CScanner::eString) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Libdoc, "Unexpected token type {:d} expected string ({:d})",
                       static_cast<int>(scanner.m_token), static_cast<int>(PS::CScanner::eString));
        throw ZAZ::CError(kUnexpectedToken, "type", getTokenName(scanner.m_token), "expected", "string");
    }
    // Copied by length and not up to a terminator, because codes such as <0041> contain zero
    // bytes.
    buffer.SetSize(static_cast<std::size_t>(scanner.m_nStringLength));
    std::memcpy(buffer.data(), scanner.m_szString, buffer.size());
}

std::int32_t CCmapParser::GetInteger() {
    if (m_pScanner->m_token != PS::CScanner::eInteger) {
        throw ZAZ::CError(kUnexpectedToken, "type", getTokenName(m_pScanner->m_token), "expected", "integer");
    }
    return m_pScanner->m_iValue;
}

// An empty string is refused too, which ReadArrayElement relies on when it raises the last byte of
// the low code.
bool CCmapParser::CheckCodeLength(std::size_t length) {
    if (length >= 1 && length <= kMaxCodeLength) return true;
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Libdoc, "Code of {:d} bytes in CMap skipped.", length);
    Report(m_pContext, new ZAZ::CError(kCmapLimitError, "limit", "codes of 1 to 4 bytes"));
    return false;
}

bool CCmapParser::CheckRange() {
    // The lengths have to agree before anything else is tested, since the comparison below reads
    // as many bytes from the high code as the low code has.
    if (m_low.size() != m_high.size()) {
        LogError("Length of low and hi code does not match.");
        Report(m_pContext, new ZAZ::CError(kLengthMismatch, "lo", static_cast<int>(m_low.size()), "hi",
                                           static_cast<int>(m_high.size())));
        return false;
    }
    if (!CheckCodeLength(m_low.size())) return false;
    // Codes of equal length compare as big-endian numbers here. Equal codes pass and make a range
    // of one code.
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
    // The value is read along with its name so that it is not taken for a key itself. In
    // "/CMapName /WMode def" the second name would otherwise count as a key and swallow the token
    // after it.
    if (m_pScanner->m_token == PS::CScanner::eName) {
        for (const char* name : kValueNames) {
            if (std::strcmp(m_pScanner->m_szName, name) == 0) {
                ReadToken();  // the value, of no use here
                return;
            }
        }
        return;
    }
    // Tokens that match nothing leave the state alone. The count in "2 begincidrange" is passed
    // over in this way, and a block runs until its end keyword, whatever count was announced. An
    // operator such as usecmap is passed over as well; the decoders get the base from the encoding
    // object.
    for (const auto& block : kBlocks) {
        if (IsOperator(block.word)) {
            m_eState = block.state;
            return;
        }
    }
    // No state follows eEnded, so GetNext reads the remaining tokens without using them.
    if (IsOperator("endcmap")) m_eState = eEnded;
}

// A range entry of the current block: low code, high code and, with
// withCid, the first CID. An empty entry when the range was refused.
CCmapEntry CCmapParser::ReadRange(CCmapEntry::TType type, bool withCid) {
    // The low code is already the current token, because GetNext had to read it to see whether the
    // block ends. The last token of the entry stays current on return, and GetNext moves on from
    // there.
    GetString(m_low);
    ReadToken();
    GetString(m_high);
    std::int32_t cid = 0;
    if (withCid) {
        ReadToken();
        cid = GetInteger();
    }
    // Checked after all tokens of the entry have been read, so that after a refused range the
    // scanner still stands at the start of the next entry.
    if (!CheckRange()) return CCmapEntry();
    return CCmapEntry(type, Low(), High(), cid);
}

// A single code of the current block with its CID or destination.
CCmapEntry CCmapParser::ReadSingle(CCmapEntry::TType type, bool withCid) {
    GetString(m_low);
    ReadToken();
    std::int32_t cid = 0;
    if (withCid) {
        cid = GetInteger();
    } else {
        GetString(m_destination);
    }
    // A single code is passed on as a range whose two ends are the same code, so consumers need no
    // case of their own for it.
    if (!CheckCodeLength(m_low.size())) return CCmapEntry();
    return withCid ? CCmapEntry(type, Low(), Low(), cid) : CCmapEntry(type, Low(), Low(), Destination());
}

CCmapEntry CCmapParser::ReadDestinationRange() {
    GetString(m_low);
    ReadToken();
    GetString(m_high);
    ReadToken();
    // The destination is either one string for the whole range or an array with a string per code.
    // For an array the state changes and an empty entry goes back; GetNext keeps looping and then
    // takes the elements one by one. Until the closing bracket, m_low and m_high hold the progress
    // through the range.
    if (m_pScanner->m_token == PS::CScanner::eLeftSquareBracket) {
        if (CheckRange()) {
            m_eState = eArrayFirst;
        } else {
            // The elements of a refused range are still consumed, as they would otherwise be read
            // as the codes of further entries. The end of the stream ends the loop too.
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
    GetString(m_destination);
    if (first) {
        // A new array starts with its own report of surplus strings, even if an earlier one has
        // had its report.
        m_eState = eArrayRest;
        m_bSurplusReported = false;
        return CCmapEntry(CCmapEntry::eDestinationRange, Low(), Low(), Destination());
    }
    // m_low is the last code mapped, so the range is used up once it equals m_high. With <10> <12>
    // and four strings, the first three map 10, 11 and 12, and the fourth is dropped here.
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
    // A low code that has not reached the high code means that strings were missing: <10> <12>
    // with two strings stops at 11. The entries already handed out stand, and code 12 gets none.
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
    for (const auto& end : kEnds) {
        // Each block accepts just its own end keyword. Another block's keyword goes on to
        // ReadBlockEntry, where it throws because a string is expected.
        if (end.state == m_eState) return end.nameEnds ? IsNameOrOperator(end.word) : IsOperator(end.word);
    }
    return false;
}

CCmapEntry CCmapParser::ReadBlockEntry() {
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
        // Stands for eDestinationChars, since GetNext deals with the top level, the end and the
        // array states before it calls here.
        default:
            return ReadSingle(CCmapEntry::eDestinationRange, false);
    }
}

// Each turn reads one token and lets the state decide what to do with it. Keywords, refused ranges
// and surplus strings produce empty entries, which are swallowed here; an empty entry therefore
// reaches the caller at the end of the stream alone.
CCmapEntry CCmapParser::GetNext() {
    while (!m_bAtEnd) {
        if (!ReadToken()) {
            // Remembered so that further calls return an empty entry without asking the scanner
            // again.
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

// Both ends move to the next high byte together, so no entry spans two of them. The CID is the
// high byte times 256: at high byte 0x12 the entry starts with CID 18 * 256 = 4608.
CCmapEntry CIdentityCmapExtractor::GetNext() {
    if (m_bFirst) {
        m_bFirst = false;
    } else if (m_low[0] == 0xFF) {
        return CCmapEntry();
    } else {
        // Not reached at 0xFF, where the increment would wrap to 0 and start the sequence over.
        ++m_low[0];
        ++m_high[0];
    }
    return CCmapEntry(CCmapEntry::eCidRange, CBytes(m_low, 2), CBytes(m_high, 2), m_low[0] * 256);
}

// Pushes the named CMap first and then each one it builds on, so the deepest base lies on top and
// is read first. LoadEncoding keeps the same order for embedded CMaps. When the name finds no CMap
// the stack stays empty, and the first GetNext already reports the end.
CStandardCmapExtractor::CStandardCmapExtractor(const char* name) {
    for (const PDF::CStandardCMap* cmap = PDF::GetCMap(name); cmap != nullptr;
         cmap = PDF::GetCMap(cmap->m_usecmap)) {
        // The built-in chains are one or two deep; a longer or looping one
        // would be a fault of the tables, cut rather than followed.
        if (std::find(m_stack.begin(), m_stack.end(), cmap) != m_stack.end() ||
            m_stack.size() >= static_cast<std::size_t>(CCmapLoader::kMaxBaseDepth)) {
            break;
        }
        m_stack.push_back(cmap);
        // Leaves before the loop step would look up a null name.
        if (cmap->m_usecmap == nullptr) break;
    }
}

void CStandardCmapExtractor::Reset() {
    LogError("A predefined CMap is read once; it cannot be reset.");
}

CCmapEntry CStandardCmapExtractor::OneByteEntry(CCmapEntry::TType type, const PDF::CCodeRange& range) {
    m_low[0] = static_cast<unsigned char>(range.m_first);
    m_high[0] = static_cast<unsigned char>(range.m_last);
    ++m_nPosition;
    return CCmapEntry(type, CBytes(m_low, 1), CBytes(m_high, 1), range.m_cid);
}

// Does not move m_nPosition, unlike the one-byte and long forms: a single table range may give
// several two-byte entries, so the callers decide when it is finished.
CCmapEntry CStandardCmapExtractor::TwoByteEntry(CCmapEntry::TType type, unsigned first, unsigned last,
                                                std::int32_t cid) {
    m_low[0] = static_cast<unsigned char>(first >> 8);
    m_low[1] = static_cast<unsigned char>(first);
    m_high[0] = static_cast<unsigned char>(last >> 8);
    m_high[1] = static_cast<unsigned char>(last);
    return CCmapEntry(type, CBytes(m_low, 2), CBytes(m_high, 2), cid);
}

CCmapEntry CStandardCmapExtractor::LongEntry(CCmapEntry::TType type, const PDF::CLongCodeRange& range) {
    const std::size_t length = range.m_length;
    for (std::size_t i = 0; i < length; ++i) {
        // Splits the number into bytes, highest first. With length 3, 0x8EA1A2 is shifted by 16, 8
        // and 0 and gives 8E, A1, A2.
        m_low[i] = static_cast<unsigned char>(range.m_first >> (8 * (length - 1 - i)));
        m_high[i] = static_cast<unsigned char>(range.m_last >> (8 * (length - 1 - i)));
    }
    ++m_nPosition;
    return CCmapEntry(type, CBytes(m_low, length), CBytes(m_high, length), range.m_cid);
}

// The piece of a two-byte CID range whose codes have the current high byte:
// the tables hold numeric ranges, which may run over several high bytes.
CCmapEntry CStandardCmapExtractor::TwoByteCidPiece(const PDF::CCodeRange& range) {
    const unsigned firstHigh = range.m_first >> 8, lastHigh = range.m_last >> 8;
    // A negative m_nHighByte means that no range is under way. It goes back to -1 with the last
    // piece, and the position moves on only then.
    if (m_nHighByte < 0) m_nHighByte = static_cast<std::int32_t>(firstHigh);
    const unsigned high = static_cast<unsigned>(m_nHighByte);
    // Just the first and last pieces have the range's own ends; those between run from 00 to FF.
    // The range 0x01F0 to 0x0310 from CID 500 gives 01F0-01FF at 500, 0200-02FF at 516 and
    // 0300-0310 at 772.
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

// m_nTable and m_nPosition are the cursor into the CMap on top of the stack. A table with entries
// left returns from inside the switch, so the lines below it run just when a table is used up.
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
                    // Given whole and not cut by high byte: all codes of a notdef range share one
                    // CID, so there is no CID to work out for each piece.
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
        m_nPosition = 0;
        if (++m_nTable == eTableCount) {
            m_nTable = eCid1;
            // The CMap now on top is the one that builds on the CMap just finished.
            m_stack.pop_back();
        }
    }
    return CCmapEntry();
}

}  // namespace DOC
