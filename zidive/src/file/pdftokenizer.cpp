#include "file/pdftokenizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "object/pdfvalueaccess.h"
#include "radeze/bsememorystream.h"
#include "zidive/object/pdfevents.h"

namespace PDF {
namespace {

constexpr TPDFErrorCode kNameTooLong = 0x00418311;
constexpr TPDFErrorCode kStringTooLong = 0x00418317;
constexpr TPDFErrorCode kOddHexString = 0x0341851A;
constexpr TPDFErrorCode kPositionFailed = 0x80410103;

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

// A mantissa above this would not take another digit without leaving the
// signed 64-bit range; the number then counts as overflowed and reads as real.
constexpr std::uint64_t kMaxMantissa = 922337203685477580ULL;

// Texts grow in steps of this size beyond the inline 256 bytes.
constexpr std::uint32_t kTextGrowth = 65536;
// Text lengths are 32-bit and readers take them as int: bytes beyond this
// length are dropped (the token is still consumed whole).
constexpr std::uint32_t kMaxTextLength = 0x7FFF0000;

// Backward searches read the input in blocks of this size.
constexpr std::size_t kReverseBlock = 4096;

constexpr std::array<unsigned char, 256> MakeCharTypes() {
    std::array<unsigned char, 256> types{};
    types.fill(CScanner::eRegular);
    for (unsigned char c : {0x00, 0x09, 0x0A, 0x0C, 0x0D, 0x20}) types[c] = CScanner::eWhiteSpace;
    for (unsigned char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'})
        types[c] = CScanner::eDelimiter;
    return types;
}

struct TKeyword {
    std::string_view text;
    CScanner::TToken token;
};

constexpr std::array<TKeyword, 11> kFileKeywords = {{
    {"null", CScanner::eTokenNull},
    {"false", CScanner::eTokenFalse},
    {"true", CScanner::eTokenTrue},
    {"stream", CScanner::eTokenStream},
    {"endstream", CScanner::eTokenEndStream},
    {"R", CScanner::eTokenR},
    {"obj", CScanner::eTokenObj},
    {"endobj", CScanner::eTokenEndObj},
    {"xref", CScanner::eTokenXRef},
    {"trailer", CScanner::eTokenTrailer},
    {"startxref", CScanner::eTokenStartXRef},
}};

constexpr std::size_t kKeywordCount = kFileKeywords.size() + CScanner::m_szOperator.size();

constexpr TKeyword KeywordAt(std::size_t i) {
    if (i < kFileKeywords.size()) return kFileKeywords[i];
    const std::size_t op = i - kFileKeywords.size();
    return {CScanner::m_szOperator[op], static_cast<CScanner::TToken>(CScanner::eTokenFirstOperator + op)};
}

// The keyword automaton, built at compile time as a trie whose states are the
// beginnings of keywords; each state's transitions cover the range of bytes
// between its lowest and highest successor.
struct TAutomaton {
    static constexpr std::size_t kCapacity = 512;
    std::array<CScanner::TStateRecord, kCapacity> states{};
    std::array<std::int16_t, 4 * kCapacity> entries{};
    std::size_t stateCount = 1;
    std::size_t entryCount = 0;
};

constexpr TAutomaton BuildAutomaton() {
    TAutomaton automaton;
    std::array<int, TAutomaton::kCapacity> parent{}, firstChild{}, nextSibling{};
    std::array<unsigned char, TAutomaton::kCapacity> byte{};
    automaton.states[0].token = CScanner::eTokenInvalid;
    for (std::size_t k = 0; k < kKeywordCount; ++k) {
        const TKeyword keyword = KeywordAt(k);
        int state = 0;
        for (const char text : keyword.text) {
            const auto c = static_cast<unsigned char>(text);
            int child = firstChild[state];
            while (child != 0 && byte[child] != c) child = nextSibling[child];
            if (child == 0) {
                child = static_cast<int>(automaton.stateCount++);
                parent[child] = state;
                byte[child] = c;
                nextSibling[child] = firstChild[state];
                firstChild[state] = child;
                automaton.states[child].token = CScanner::eTokenInvalid;
            }
            state = child;
        }
        automaton.states[state].token = keyword.token;
    }
    for (std::size_t s = 0; s < automaton.stateCount; ++s) {
        if (firstChild[s] == 0) continue;
        unsigned char low = 255, high = 0;
        for (int child = firstChild[s]; child != 0; child = nextSibling[child]) {
            low = byte[child] < low ? byte[child] : low;
            high = byte[child] > high ? byte[child] : high;
        }
        automaton.states[s].first = static_cast<std::uint16_t>(automaton.entryCount);
        automaton.states[s].low = low;
        automaton.states[s].count = static_cast<std::uint8_t>(high - low + 1);
        automaton.entryCount += static_cast<std::size_t>(high - low + 1);
    }
    for (std::size_t s = 1; s < automaton.stateCount; ++s) {
        const CScanner::TStateRecord& from = automaton.states[static_cast<std::size_t>(parent[s])];
        automaton.entries[from.first + byte[s] - from.low] = static_cast<std::int16_t>(s);
    }
    return automaton;
}

constexpr TAutomaton kAutomaton = BuildAutomaton();
static_assert(kAutomaton.stateCount < TAutomaton::kCapacity &&
              kAutomaton.entryCount < kAutomaton.entries.size());

template <std::size_t N, class T, std::size_t M>
constexpr std::array<T, N> Leading(const std::array<T, M>& all) {
    std::array<T, N> part{};
    for (std::size_t i = 0; i < N; ++i) part[i] = all[i];
    return part;
}

constexpr auto kStates = Leading<kAutomaton.stateCount>(kAutomaton.states);
constexpr auto kNextStates = Leading<kAutomaton.entryCount>(kAutomaton.entries);

// Powers of ten that a double holds exactly; common exponents take no call.
constexpr std::array<double, 23> kExactPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double PowerOfTen(long long exponent) {
    return exponent < static_cast<long long>(kExactPowersOfTen.size())
               ? kExactPowersOfTen[static_cast<std::size_t>(exponent)]
               : std::pow(10.0, static_cast<double>(exponent));
}

// The truncation of a real toward zero, saturated at the 64-bit limits.
std::int64_t Truncate(double value) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (value < -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

}  // namespace

const std::array<unsigned char, 256> CScanner::m_iCharType = MakeCharTypes();
const std::span<const CScanner::TStateRecord> CScanner::m_state{kStates};
const std::span<const std::int16_t> CScanner::m_nextstate{kNextStates};

// The stream's window held in local pointers while a scan runs, so that a
// byte costs no call until the window is used up. The read pointer goes back
// to the stream before any call into it and when the cursor ends.
class CScanner::CCursor {
public:
    explicit CCursor(ZAZ::CBufferedInputStream* stream)
        : m_stream(ZAZ::IsValidPointer(stream) ? stream : nullptr) {
        Load();
    }
    ~CCursor() { Store(); }
    CCursor(const CCursor&) = delete;
    CCursor& operator=(const CCursor&) = delete;

    // The next byte without consuming it, or -1 at the end.
    int Peek() {
        if (m_p == m_end && !Refill()) return -1;
        return *m_p;
    }
    // Consumes the byte Peek returned.
    void Skip() { ++m_p; }
    int Next() {
        const int c = Peek();
        if (c >= 0) ++m_p;
        return c;
    }
    // Moves to the next occurrence of byte without consuming it; false at
    // the end.
    bool FindByte(unsigned char byte) {
        while (m_p != m_end || Refill()) {
            if (auto* found = static_cast<unsigned char*>(std::memchr(m_p, byte, m_end - m_p))) {
                m_p = found;
                return true;
            }
            m_p = m_end;
        }
        return false;
    }
    void SkipPast(unsigned char byte) {
        if (FindByte(byte)) ++m_p;
    }
    long long Tell() {
        Store();
        return m_stream ? m_stream->Tell() : 0;
    }
    bool Seek(long long position) {
        Store();
        const bool done = m_stream && m_stream->Seek(position);
        Load();
        return done;
    }

private:
    void Load() {
        if (!m_stream) return;
        m_p = m_stream->GetReadPointer();
        m_end = m_stream->GetWindowEnd();
    }
    void Store() {
        if (m_stream) m_stream->SetReadPointer(m_p);
    }
    bool Refill() {
        if (!m_stream) return false;
        Store();
        const bool filled = m_stream->Fill();
        Load();
        return filled && m_p != m_end;
    }

    ZAZ::CBufferedInputStream* m_stream;
    unsigned char* m_p = nullptr;
    unsigned char* m_end = nullptr;
};

CScanner::CScanner(ZAZ::CBufferedInputStream* stream, ZAZ::IErrorContext* context, TPDFCompliance compliance)
    : m_pStream(ZAZ::IsValidPointer(stream) ? stream : nullptr), m_pErrorContext(context) {
    TerminateText();
    SetValidateCompliance(compliance);
}

CScanner::~CScanner() = default;

void CScanner::SetValidateCompliance(TPDFCompliance compliance) {
    const CCompliance level(compliance);
    m_bValidate = level.IsPDFA();
    if (compliance >= ePDF10 && compliance < ePDF16) {
        m_maxStringLength = 65535;
        m_maxNameLength = 127;
    } else if (compliance >= ePDF16 && compliance < ePDF20) {
        m_maxStringLength = level.IsPDFA() && level.GetPart() >= 2 ? 32767 : kUnlimited;
        m_maxNameLength = 127;
    } else {
        m_maxStringLength = kUnlimited;
        m_maxNameLength = 255;
    }
}

void CScanner::Report(TPDFErrorCode code) {
    ZAZ::IErrorContext::ReportError(m_pErrorContext, new CError(code, 0));
}

void CScanner::Reserve(std::uint32_t length) {
    const std::size_t needed = static_cast<std::size_t>(length) + 1;
    if (needed > m_text.size()) m_text.SetSize((needed / kTextGrowth + 1) * kTextGrowth, false);
}

void CScanner::Grow() {
    if (m_nLength < kMaxTextLength) Reserve(m_nLength + 1);
}

long long CScanner::Tell() const {
    return m_pStream ? m_pStream->Tell() : 0;
}

bool CScanner::Seek(long long position) {
    return m_pStream && m_pStream->Seek(position);
}

bool CScanner::GetToken() {
    m_bSingleSpace = m_bSingleEOL = m_bEndsWithEOL = false;
    CCursor input(m_pStream);
    return ReadToken(input);
}

bool CScanner::ReadToken(CCursor& input) {
    for (;;) {
        if (!SkipWhiteSpace(input)) {
            m_token = eTokenEOF;
            return false;
        }
        if (m_bRecordPositions) m_tokenStart = input.Tell();
        m_token = eTokenInvalid;
        switch (input.Peek()) {
            case '%': {
                int c;
                do c = input.Next();
                while (c >= 0 && !IsEndOfLine(c));
                if (c == '\r' && input.Peek() == '\n') input.Skip();
                continue;
            }
            case '(':
                input.Skip();
                ReadLiteralString(input);
                break;
            case '<':
                input.Skip();
                if (input.Peek() == '<') {
                    input.Skip();
                    m_token = eTokenDictBegin;
                } else {
                    ReadHexString(input);
                }
                break;
            case '>':
                input.Skip();
                if (input.Peek() == '>') {
                    input.Skip();
                    m_token = eTokenDictEnd;
                }
                break;
            case '[':
                input.Skip();
                m_token = eTokenArrayBegin;
                break;
            case ']':
                input.Skip();
                m_token = eTokenArrayEnd;
                break;
            case '/':
                input.Skip();
                ReadName(input);
                break;
            case '+':
            case '-':
            case '.':
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                ReadNumber(input);
                break;
            default:
                ReadKeyword(input);
                break;
        }
        return true;
    }
}

bool CScanner::SkipWhiteSpace(CCursor& input) {
    int c;
    if (!m_bValidate) {
        while ((c = input.Peek()) >= 0 && m_iCharType[static_cast<unsigned char>(c)] == eWhiteSpace)
            input.Skip();
        return c >= 0;
    }
    // The parser checks the separators of the object framing: remember
    // whether the run was one space, one end-of-line, and how it ended.
    int run = 0;
    int previous = 0;
    while ((c = input.Peek()) >= 0 && m_iCharType[static_cast<unsigned char>(c)] == eWhiteSpace) {
        const bool endOfLine = IsEndOfLine(c);
        if (run == 0) {
            m_bSingleSpace = c == ' ';
            m_bSingleEOL = endOfLine;
            run = 1;
        } else if (run == 1) {
            m_bSingleSpace = false;
            m_bSingleEOL = m_bSingleEOL && previous == '\r' && c == '\n';
            run = 2;
        } else {
            m_bSingleSpace = m_bSingleEOL = false;
        }
        m_bEndsWithEOL = endOfLine;
        previous = c;
        input.Skip();
    }
    return c >= 0;
}

void CScanner::ReadNumber(CCursor& input) {
    int c = input.Peek();
    bool negative = false;
    if (c == '+' || c == '-') {
        // Of a run of signs the last one counts.
        do {
            negative = c == '-';
            input.Skip();
            c = input.Peek();
        } while (c == '+' || c == '-');
        if (!m_bValidate) {
            m_token = eTokenInteger;
            m_iValue = 0;
            m_fValue = 0;
        }
    }
    if ((c >= '0' && c <= '9') || c == '.') {
        std::uint64_t mantissa = 0;
        long long exponent = 0;
        bool point = false;
        bool overflow = false;
        for (; c >= 0; input.Skip(), c = input.Peek()) {
            if (c == '.') {
                if (point) break;
                point = true;
                continue;
            }
            if (c < '0' || c > '9') break;
            if (overflow) {
                if (!point) ++exponent;
                continue;
            }
            mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
            if (point) --exponent;
            overflow = mantissa > kMaxMantissa;
        }
        if (point || overflow) {
            // Dividing by an exact power of ten rounds a short fraction
            // correctly (12.5 is 125 / 10, not 125 * 0.1).
            const double magnitude = exponent < 0 ? static_cast<double>(mantissa) / PowerOfTen(-exponent)
                                                  : static_cast<double>(mantissa) * PowerOfTen(exponent);
            m_token = eTokenReal;
            m_fValue = negative ? -magnitude : magnitude;
            m_iValue = Truncate(m_fValue);
        } else {
            m_token = eTokenInteger;
            const auto value = static_cast<std::int64_t>(mantissa);
            m_iValue = negative ? -value : value;
            m_fValue = static_cast<double>(m_iValue);
        }
    }
    // Whatever regular bytes follow belong to no token.
    while ((c = input.Peek()) >= 0 && m_iCharType[static_cast<unsigned char>(c)] == eRegular) input.Skip();
}

namespace {

// Lines are looked at only this far for the beginning of a file structure:
// an object header of two 10-digit numbers fits.
constexpr std::size_t kStructureLinePrefix = 40;

bool IsRegular(char c) {
    return CScanner::m_iCharType[static_cast<unsigned char>(c)] == CScanner::eRegular;
}

// Skips the run of bytes of which take is true; false for an empty run.
template <typename Take>
bool SkipRun(std::string_view& text, Take take) {
    std::size_t length = 0;
    while (length < text.size() && take(text[length])) ++length;
    text.remove_prefix(length);
    return length > 0;
}

// Whether text begins with word as a whole keyword.
bool BeginsWithWord(std::string_view text, std::string_view word) {
    return text.substr(0, word.size()) == word &&
           (text.size() == word.size() || !IsRegular(text[word.size()]));
}

// Whether a line beginning with line begins "N G obj", "xref", "trailer" or
// "startxref", also after an "endobj" that ends the object before on the same
// line ("endobj trailer").
bool BeginsStructure(std::string_view line) {
    const auto space = [](char c) {
        return CScanner::m_iCharType[static_cast<unsigned char>(c)] == CScanner::eWhiteSpace;
    };
    if (BeginsWithWord(line, "endobj")) {
        line.remove_prefix(std::string_view("endobj").size());
        if (!SkipRun(line, space)) return false;
    }
    for (const std::string_view keyword : {"xref", "trailer", "startxref"})
        if (BeginsWithWord(line, keyword)) return true;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return SkipRun(line, digit) && SkipRun(line, space) && SkipRun(line, digit) && SkipRun(line, space) &&
           BeginsWithWord(line, "obj");
}

}  // namespace

bool CScanner::LineBeginsStructure(CCursor& input) {
    const long long start = input.Tell();
    // An indented header begins a structure too; an indent longer than a
    // line prefix is not looked past.
    for (std::size_t indent = 0; indent < kStructureLinePrefix; ++indent) {
        const int c = input.Peek();
        if (c < 0 || c == '\r' || c == '\n' || m_iCharType[static_cast<unsigned char>(c)] != eWhiteSpace)
            break;
        input.Skip();
    }
    std::array<char, kStructureLinePrefix> line{};
    std::size_t length = 0;
    for (int c; length < line.size() && (c = input.Peek()) >= 0 && c != '\r' && c != '\n'; ++length) {
        line[length] = static_cast<char>(c);
        input.Skip();
    }
    const bool begins = BeginsStructure({line.data(), length});
    input.Seek(start);
    return begins;
}

void CScanner::ReadLiteralString(CCursor& input) {
    ClearText();
    std::uint64_t depth = 1;
    for (int c; (c = input.Next()) >= 0;) {
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) break;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && input.Peek() == '\n') input.Skip();
            if (m_bStringsEndAtStructure && LineBeginsStructure(input)) break;
            c = '\n';
        } else if (c == '\\') {
            c = input.Next();
            switch (c) {
                case -1:
                    continue;
                case 'n':
                    c = '\n';
                    break;
                case 'r':
                    c = '\r';
                    break;
                case 't':
                    c = '\t';
                    break;
                case 'b':
                    c = '\b';
                    break;
                case 'f':
                    c = '\f';
                    break;
                case '\r':
                    if (input.Peek() == '\n') input.Skip();
                    continue;
                case '\n':
                    continue;
                default:
                    if (c >= '0' && c <= '7') {
                        int value = c - '0';
                        for (int digits = 1; digits < 3; ++digits) {
                            const int next = input.Peek();
                            if (next < '0' || next > '7') break;
                            value = value * 8 + (next - '0');
                            input.Skip();
                        }
                        c = value & 0xFF;
                    }
                    break;
            }
        }
        Append(static_cast<unsigned char>(c));
    }
    TerminateText();
    m_token = eTokenString;
    CheckStringLength();
}

void CScanner::ReadHexString(CCursor& input) {
    ClearText();
    int high = -1;
    for (int c; (c = input.Next()) >= 0 && c != '>';) {
        if (m_iCharType[static_cast<unsigned char>(c)] == eWhiteSpace) continue;
        const int value = ZAZ::HexDigitValue(c);
        if (value < 0) {
            input.SkipPast('>');
            TerminateText();
            return;
        }
        if (high < 0) {
            high = value;
        } else {
            Append(static_cast<unsigned char>(high << 4 | value));
            high = -1;
        }
    }
    if (high >= 0) {
        Append(static_cast<unsigned char>(high << 4));
        if (m_bValidate) Report(kOddHexString);
    }
    TerminateText();
    m_token = eTokenString;
    CheckStringLength();
}

void CScanner::CheckStringLength() {
    if (m_nLength > m_maxStringLength) Report(kStringTooLong);
}

void CScanner::ReadName(CCursor& input) {
    ClearText();
    // The next byte when it belongs to the name, else -1 (left unread).
    const auto takeRegular = [&input] {
        const int c = input.Peek();
        if (c < 0 || m_iCharType[static_cast<unsigned char>(c)] != eRegular) return -1;
        input.Skip();
        return c;
    };
    for (int c; (c = takeRegular()) >= 0;) {
        if (c != '#') {
            Append(static_cast<unsigned char>(c));
            continue;
        }
        // "#" escapes a byte by two hexadecimal digits; a regular byte that
        // breaks the escape is kept alone, white space or a delimiter ends
        // the name.
        const int first = takeRegular();
        if (first < 0) break;
        const int high = ZAZ::HexDigitValue(first);
        if (high < 0) {
            Append(static_cast<unsigned char>(first));
            continue;
        }
        const int second = takeRegular();
        if (second < 0) break;
        const int low = ZAZ::HexDigitValue(second);
        Append(static_cast<unsigned char>(low < 0 ? second : high << 4 | low));
    }
    if (m_nLength > m_maxNameLength) {
        Report(kNameTooLong);
        if (m_bValidate) m_nLength = static_cast<std::uint32_t>(m_maxNameLength);
    }
    TerminateText();
    m_token = eTokenName;
}

void CScanner::ReadKeyword(CCursor& input) {
    // The first byte may be a delimiter the other rules leave over (")",
    // "{", "}"); the run continues over regular bytes only.
    int c = input.Next();
    std::size_t state = 0;
    bool matching = true;
    for (;;) {
        if (matching) {
            const TStateRecord& record = m_state[state];
            const unsigned index = static_cast<unsigned>(c) - record.low;
            const int next = index < record.count ? m_nextstate[record.first + index] : 0;
            matching = next > 0;
            state = static_cast<std::size_t>(next);
        }
        c = input.Peek();
        if (c < 0 || m_iCharType[static_cast<unsigned char>(c)] != eRegular) break;
        input.Skip();
    }
    m_token = matching ? static_cast<TToken>(m_state[state].token) : eTokenUnknown;
}

long long CScanner::ScanToStartOfStream() {
    CCursor input(m_pStream);
    bool endOfLine = false;
    int c = input.Peek();
    if (c == ' ') {
        do input.Skip();
        while ((c = input.Peek()) == ' ');
        if (c == '\r') {
            input.Skip();
            if (input.Peek() == '\n') input.Skip();
        } else if (c == '\n') {
            input.Skip();
        }
    } else if (c == '\r') {
        input.Skip();
        endOfLine = input.Peek() == '\n';
        if (endOfLine) input.Skip();
    } else if (c == '\n') {
        input.Skip();
        endOfLine = true;
    }
    m_bStreamEOL = endOfLine && m_bValidate;
    return input.Tell();
}

long long CScanner::ScanToEndOfStream() {
    const long long position = FindForward("endstream", true);
    m_lastPositionResult = position < 0 ? kPositionFailed : 0;
    return position;
}

namespace {

// Finds, byte by byte, the first place where the data of a stream whose
// Length is wrong must end: "endstream", "endobj" or the header "N G obj" of
// a next object.
class CStreamEndMatcher {
public:
    // Takes the next byte; the length of the boundary that ends with it, or
    // 0 while there is none.
    long long Take(int c) {
        std::memmove(m_tail.data(), m_tail.data() + 1, m_tail.size() - 1);
        m_tail.back() = static_cast<char>(c);
        if (c == 'm' && EndsWith(kEndStream)) return kEndStream.size();
        if (c == 'j' && EndsWith(kEndObj)) return kEndObj.size();
        return TakeHeaderByte(c);
    }

private:
    // Where a header "N G obj" is being read: in N, white space, in G,
    // white space, "o", "b"; idle where a number may start, blocked inside
    // a word.
    enum TState { eIdle, eFirst, eFirstSpace, eSecond, eSecondSpace, eO, eB, eBlocked };

    static constexpr std::string_view kEndStream = "endstream";
    static constexpr std::string_view kEndObj = "endobj";

    bool EndsWith(std::string_view text) const {
        return std::string_view(m_tail.data() + m_tail.size() - text.size(), text.size()) == text;
    }

    long long TakeHeaderByte(int c) {
        const unsigned char type = CScanner::m_iCharType[static_cast<unsigned char>(c)];
        ++m_nLength;
        if (c >= '0' && c <= '9') {
            TakeDigit();
        } else if (type == CScanner::eWhiteSpace) {
            m_state = m_state == eFirst || m_state == eFirstSpace     ? eFirstSpace
                      : m_state == eSecond || m_state == eSecondSpace ? eSecondSpace
                                                                      : eIdle;
        } else if (c == 'o' && m_state == eSecondSpace) {
            m_state = eO;
        } else if (c == 'b' && m_state == eO) {
            m_state = eB;
        } else if (c == 'j' && m_state == eB) {
            m_state = eBlocked;
            return m_nLength;
        } else {
            m_state = type == CScanner::eDelimiter ? eIdle : eBlocked;
        }
        return 0;
    }

    void TakeDigit() {
        switch (m_state) {
            case eIdle:
                m_state = eFirst;
                m_nLength = 1;
                return;
            case eFirstSpace:
                m_state = eSecond;
                m_nSecondStart = m_nLength - 1;
                return;
            case eSecondSpace:
                // "1 2 3 0 obj": the second number becomes the first.
                m_nLength -= m_nSecondStart;
                m_nSecondStart = m_nLength - 1;
                m_state = eSecond;
                return;
            case eFirst:
            case eSecond:
            case eBlocked:
                return;
            default:
                m_state = eBlocked;
                return;
        }
    }

    std::array<char, 9> m_tail{};
    TState m_state = eIdle;
    long long m_nLength = 0;       // bytes since the first number began
    long long m_nSecondStart = 0;  // where the second number began in them
};

}  // namespace

long long CScanner::ScanToEndOfStreamData() {
    CCursor input(m_pStream);
    CStreamEndMatcher matcher;
    for (int c; (c = input.Next()) >= 0;) {
        if (const long long length = matcher.Take(c)) {
            const long long position = input.Tell() - length;
            return input.Seek(position) ? position : -1;
        }
    }
    return -1;
}

long long CScanner::ScanToEndOfUnsizedStream(bool& ended) {
    constexpr std::string_view kEndStream = "endstream";
    CCursor input(m_pStream);
    std::array<char, kEndStream.size()> tail{};
    std::array<char, kStructureLinePrefix> line{};
    std::size_t captured = 0;
    bool capturing = true;
    long long lineStart = input.Tell();
    const auto stopAt = [&input](long long position) { return input.Seek(position) ? position : -1; };
    for (int c; (c = input.Next()) >= 0;) {
        std::memmove(tail.data(), tail.data() + 1, tail.size() - 1);
        tail.back() = static_cast<char>(c);
        if (c == 'm' && std::string_view(tail.data(), tail.size()) == kEndStream) {
            // A header earlier on the line ("1 0 obj<<>>stream...endstream")
            // comes first.
            ended = !capturing || !BeginsStructure({line.data(), captured});
            return stopAt(ended ? input.Tell() - static_cast<long long>(kEndStream.size()) : lineStart);
        }
        const bool endOfLine = c == '\r' || c == '\n';
        if (capturing && (endOfLine || captured == line.size())) {
            capturing = false;
            if (BeginsStructure({line.data(), captured})) {
                ended = false;
                return stopAt(lineStart);
            }
        }
        if (capturing) line[captured++] = static_cast<char>(c);
        if (endOfLine) {
            capturing = true;
            captured = 0;
            lineStart = input.Tell();
        }
    }
    ended = false;
    return capturing && BeginsStructure({line.data(), captured}) ? stopAt(lineStart) : -1;
}

long long CScanner::ScanToStartOfImage() {
    CCursor input(m_pStream);
    const int c = input.Peek();
    if (c == '\n' || c == '\r' || c == ' ') input.Skip();
    return input.Tell();
}

long long CScanner::ScanToEndOfImage() {
    for (long long from = Tell();;) {
        if (!Seek(from)) return -1;
        const long long position = FindForward("EI", false);
        if (position < 0) return -1;
        if (IsEndOfImageAt(position)) return Seek(position) ? position : -1;
        from = position + 1;
    }
}

bool CScanner::IsEndOfImageAt(long long position) {
    // Read in one pass from the byte before: a decoded content stream may
    // not seek to its very end.
    const long long from = position > 0 ? position - 1 : 0;
    const std::size_t offset = static_cast<std::size_t>(position - from);
    std::array<unsigned char, 3 + kEndOfImageWindow + 1> bytes{};
    if (!Seek(from)) return false;
    const auto got = static_cast<std::size_t>(m_pStream->Read(bytes.data(), bytes.size()));
    if (got < offset + 2) return false;
    // "EI" stands alone: white space (or the start) before it, and white
    // space, a delimiter or the end after it.
    if (offset > 0 && m_iCharType[bytes[0]] != eWhiteSpace) return false;
    const unsigned char* after = bytes.data() + offset + 2;
    const std::size_t available = got - offset - 2;
    if (available > 0 && m_iCharType[after[0]] == eRegular) return false;
    // What follows must read as content: bytes of image data that happen to
    // spell "EI" are followed by more data, which does not tokenize (a word
    // that is no keyword passes if it is printable: it may be an operator of
    // a newer version, or the data of the next inline image). Only the window
    // is read, so a search over many such places stays linear.
    const bool cut = available > kEndOfImageWindow;
    const std::size_t size = cut ? kEndOfImageWindow : available;
    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input(new ZAZ::CBufferedInputStream(
        ZAZ::CObjectPtr<ZAZ::IByteStream>(new ZAZ::CMemoryStream(after, static_cast<unsigned long>(size))),
        false));
    CScanner follower(input.Get(), nullptr, 0);
    follower.m_bRecordPositions = true;
    for (bool more = follower.GetToken(); more; more = follower.GetToken()) {
        const auto end = static_cast<std::size_t>(follower.Tell());
        if (cut && end >= size) break;
        if (follower.m_token == eTokenInvalid) return false;
        if (follower.m_token != eTokenUnknown) continue;
        for (auto i = static_cast<std::size_t>(follower.m_tokenStart); i < end; ++i) {
            if (after[i] < 0x21 || after[i] > 0x7E) return false;
        }
    }
    return true;
}

long long CScanner::ForwardScanTo(const char* text) {
    if (text == nullptr) return -1;
    const std::string_view wanted(text);
    if (wanted.size() > kMaxForwardText) return -1;
    return FindForward(wanted, false);
}

long long CScanner::FindForward(std::string_view text, bool stopAtPartial) {
    CCursor input(m_pStream);
    if (text.empty()) return input.Tell();
    // Knuth-Morris-Pratt: on a mismatch, fall back to the longest match that
    // is still a beginning of the text, so no byte is read twice.
    std::array<std::size_t, kMaxForwardText> fallback{};
    for (std::size_t i = 1, k = 0; i < text.size(); ++i) {
        while (k > 0 && text[i] != text[k]) k = fallback[k - 1];
        if (text[i] == text[k]) ++k;
        fallback[i] = k;
    }
    const auto first = static_cast<unsigned char>(text[0]);
    std::size_t matched = 0;
    for (;;) {
        if (matched == 0 && !input.FindByte(first)) break;
        const int c = input.Next();
        if (c < 0) break;
        while (matched > 0 && static_cast<char>(c) != text[matched]) matched = fallback[matched - 1];
        if (static_cast<char>(c) == text[matched]) ++matched;
        if (matched == text.size()) {
            const long long position = input.Tell() - static_cast<long long>(matched);
            return input.Seek(position) ? position : -1;
        }
    }
    if (!stopAtPartial) return -1;
    // The input ended: stop at the unfinished occurrence that reaches its end.
    const long long position = input.Tell() - static_cast<long long>(matched);
    return input.Seek(position) ? position : -1;
}

long long CScanner::ReverseScanTo(const char* text) {
    if (text == nullptr) return -1;
    const std::string_view wanted(text);
    if (wanted.size() > kMaxReverseText || !m_pStream) return -1;
    const auto length = static_cast<long long>(wanted.size());
    const long long current = m_pStream->Tell();
    // Blocks are read backwards; each overlaps the one after it by the text's
    // length less one, so an occurrence across their border is seen.
    std::array<char, kReverseBlock + kMaxReverseText> block;
    long long end = current - 1 + length;
    while (end > 0 && current > 0) {
        const long long start = std::max(0LL, end - static_cast<long long>(kReverseBlock));
        if (!m_pStream->Seek(start)) break;
        const auto got = static_cast<long long>(m_pStream->Read(
            reinterpret_cast<unsigned char*>(block.data()), static_cast<unsigned long>(end - start)));
        for (long long at = std::min(current - 1, start + got - length); at >= start; --at) {
            if (std::memcmp(block.data() + (at - start), wanted.data(), wanted.size()) == 0)
                return m_pStream->Seek(at) ? at : -1;
        }
        if (start == 0) break;
        end = start - 1 + length;
    }
    m_pStream->Reset();
    return -1;
}

bool CScanner::ScanLine(char* buffer, int size) {
    CCursor input(m_pStream);
    if (input.Peek() < 0) return false;
    const int limit = buffer != nullptr && size > 0 ? size - 1 : 0;
    int stored = 0;
    for (int c; (c = input.Peek()) >= 0 && !IsEndOfLine(c); input.Skip()) {
        if (stored < limit) buffer[stored++] = static_cast<char>(c);
    }
    while (IsEndOfLine(input.Peek())) input.Skip();
    if (buffer != nullptr && size > 0) buffer[stored] = '\0';
    return true;
}

void CScanner::Save(CScannerState& state) const {
    state.m_token = m_token;
    state.m_iValue = m_iValue;
    state.m_fValue = m_fValue;
    state.m_nLength = m_nLength;
    if (m_token == eTokenString || m_token == eTokenName) {
        state.m_text.SetMinimalSize(static_cast<std::size_t>(m_nLength) + 1, false);
        std::memcpy(state.m_text.data(), m_text.data(), static_cast<std::size_t>(m_nLength) + 1);
    }
    state.m_position = Tell();
}

bool CScanner::Restore(CScannerState& state) {
    const bool restored = !state.IsEmpty() && Seek(state.m_position);
    if (restored) {
        m_token = state.m_token;
        m_iValue = state.m_iValue;
        m_fValue = state.m_fValue;
        if (m_token == eTokenString || m_token == eTokenName) {
            Reserve(state.m_nLength);
            std::memcpy(m_text.data(), state.m_text.data(), static_cast<std::size_t>(state.m_nLength) + 1);
            m_nLength = state.m_nLength;
        }
    }
    state = CScannerState();
    return restored;
}

bool CScanner::SetBegin() {
    const bool done = m_pStream && m_pStream->Reset();
    m_lastPositionResult = done ? 0 : kPositionFailed;
    return done;
}

bool CScanner::SetEnd() {
    const bool done = Seek(-1);
    m_lastPositionResult = done ? 0 : kPositionFailed;
    return done;
}

}  // namespace PDF
