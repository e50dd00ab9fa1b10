// The tokenizer of PDF syntax, shared by every reader of it: the file parser,
// the repair scan, the object-stream loader and the content-stream parsers
// (which take the content-operator tokens as their operator codes).
//
// CScanner reads a buffered input stream in place, one token per GetToken.
// The current token (kind, values, text) lives in public members that the
// readers consult directly; it stays valid until the next GetToken, Restore or
// positioning call. Beside tokens it offers the byte-level scans the readers
// need: stream and inline-image data bounds, forward and backward searches for
// a text, line reading, and Save/Restore for look-ahead.
//
// Input is read tolerantly: malformed syntax gives token eTokenInvalid or
// eTokenUnknown and scanning goes on. Given a PDF/A conformance the scanner
// also classifies the white space before each token for the parser's checks,
// and reports conformance findings as warnings to its error context (never
// owned; without one the findings are logged and dropped). Nothing here
// throws except the base library's out-of-memory error.
//
// A scanner and its stream belong to one thread; the constant tables are
// shared read-only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "radeze/bsebuffer.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bseerrorcontext.h"
#include "zidive/file/pdfcompliance.h"

namespace PDF {

class CScanner {
public:
    // Token kinds; the values are shared with the content-stream parsers and
    // must not change.
    enum TToken : std::int32_t {
        eTokenComment = 0,  // internal; never returned
        eTokenNull = 1,
        eTokenFalse = 2,
        eTokenTrue = 3,
        eTokenInteger = 4,
        eTokenReal = 5,
        eTokenString = 6,  // literal or hexadecimal
        eTokenName = 7,
        eTokenArrayBegin = 8,
        eTokenArrayEnd = 9,
        eTokenDictBegin = 10,
        eTokenDictEnd = 11,
        eTokenStream = 12,
        eTokenEndStream = 13,
        eTokenR = 14,
        eTokenObj = 15,
        eTokenEndObj = 16,
        eTokenXRef = 17,
        eTokenTrailer = 18,
        eTokenStartXRef = 19,
        eTokenUnknown = 20,  // a run of bytes that is no keyword
        eTokenEOF = 21,
        eTokenInvalid = 22,  // no token yet, or malformed input
        eTokenFirstOperator = 23,
        eTokenLastOperator = 97,
    };

    // The content operators in token order: m_szOperator[i] is token 23 + i.
    static constexpr std::array<const char*, 75> m_szOperator = {
        "'",  "\"", "B",  "B*", "BDC", "BI", "BMC", "BT", "BX", "CS", "Do",  "DP", "EI", "EMC", "ET",
        "EX", "F",  "G",  "I",  "ID",  "J",  "K",   "M",  "MP", "Q",  "RG",  "S",  "SC", "SCN", "T*",
        "TD", "TJ", "TL", "Tc", "Td",  "Tf", "Tj",  "Tm", "Tr", "Ts", "Tw",  "Tz", "W*", "W",   "b",
        "b*", "c",  "cm", "cs", "d",   "d0", "d1",  "f",  "f*", "g",  "gs",  "h",  "i",  "j",   "k",
        "l",  "m",  "n",  "q",  "re",  "rg", "ri",  "rl", "s",  "sc", "scn", "sh", "v",  "w",   "y"};

    // The token of a content operator's name; eTokenUnknown for any other text.
    static constexpr TToken OperatorToken(std::string_view name) {
        for (std::size_t i = 0; i < m_szOperator.size(); ++i) {
            if (name == m_szOperator[i]) return static_cast<TToken>(eTokenFirstOperator + i);
        }
        return eTokenUnknown;
    }

    // Character classes of m_iCharType.
    enum TCharType : unsigned char { eWhiteSpace = 0, eDelimiter = 1, eRegular = 2 };
    static const std::array<unsigned char, 256> m_iCharType;

    // One state of the keyword automaton: its transitions are the entries
    // m_nextstate[first + c - low] for bytes low <= c < low + count (positive:
    // the next state; zero: the run is no keyword). A byte outside that range
    // also ends the match. token is what a run ending in this state is:
    // a keyword's token, or eTokenInvalid for a keyword's beginning.
    struct TStateRecord {
        std::uint16_t first;
        std::uint8_t low;
        std::uint8_t count;
        std::int32_t token;
    };
    static const std::span<const TStateRecord> m_state;
    static const std::span<const std::int16_t> m_nextstate;

    // Look-ahead state: filled by Save, consumed by Restore.
    class CScannerState {
    public:
        bool IsEmpty() const { return m_position < 0; }

    private:
        friend class CScanner;
        TToken m_token = eTokenInvalid;
        std::int64_t m_iValue = 0;
        double m_fValue = 0;
        std::uint32_t m_nLength = 0;
        ZAZ::CBufferStorage<false, 256> m_text;
        long long m_position = -1;
    };

    // Takes a reference to stream (a null stream reads as empty input) and
    // keeps context without owning it.
    CScanner(ZAZ::CBufferedInputStream* stream, ZAZ::IErrorContext* context, TPDFCompliance compliance);
    virtual ~CScanner();

    CScanner(const CScanner&) = delete;
    CScanner& operator=(const CScanner&) = delete;

    // Sets validation (on for PDF/A levels) and the string and name limits
    // of the conformance.
    void SetValidateCompliance(TPDFCompliance compliance);

    // Reads the next token into the public members; true for every token
    // including eTokenUnknown and eTokenInvalid, false with eTokenEOF at the
    // end of the input.
    bool GetToken();

    // After the "stream" keyword: skips the end-of-line that introduces the
    // data and returns the position of the first data byte.
    long long ScanToStartOfStream();
    // Positions the input at the next "endstream" and returns that position;
    // without one, at an unfinished occurrence at the very end or at the end.
    // -1 when positioning fails.
    long long ScanToEndOfStream();
    // From the data of a stream whose Length is wrong: positions the input
    // where the data must end, at the next "endstream" or, before it, an
    // "endobj" or the header "N G obj" of a next object, and returns that
    // position; -1 when the input ends first.
    long long ScanToEndOfStreamData();
    // From the data of a stream whose length is unknown, in the repair scan:
    // positions the input at the next "endstream" (ended true) or, before
    // it, at the start of a line that begins a part of the file's structure,
    // an object header "N G obj", "xref", "trailer" or "startxref", also
    // after an "endobj" ("endobj trailer") (ended
    // false; the data ended unterminated), and returns that position; -1
    // when the input ends first.
    long long ScanToEndOfUnsizedStream(bool& ended);
    // After the "ID" operator: skips one LF, CR or space and returns the
    // position.
    long long ScanToStartOfImage();
    // From inside inline-image data: positions the input at the "EI" that
    // ends it and returns that position, -1 when the input ends first. The
    // "EI" follows white space, is followed by white space, a delimiter or
    // the end, and what follows it reads as content.
    long long ScanToEndOfImage();

    // Look-ahead: Save records the current token and position; Restore puts
    // them back and empties the state, so a state is restored at most once.
    // Restore returns false for an empty state or a failed positioning.
    void Save(CScannerState& state) const;
    bool Restore(CScannerState& state);

    // Position the input at its beginning or end; the outcome is also kept as
    // the last positioning result.
    bool SetBegin();
    bool SetEnd();
    TPDFErrorCode GetLastPositionResult() const { return m_lastPositionResult; }

    // Positions the input at the first occurrence of text at or after the
    // current position and returns it; -1 for a null or too long text or
    // when the input ends first.
    long long ForwardScanTo(const char* text);
    // Positions the input at the last occurrence of text that begins before
    // the current position (it may extend past it) and returns it; -1 for a
    // null or too long text or when there is none.
    long long ReverseScanTo(const char* text);
    // Copies the rest of the line (at most size - 1 bytes, the others of the
    // line dropped) into buffer, terminated, and consumes the run of CR and LF
    // bytes ending it; false when the input is already at its end.
    bool ScanLine(char* buffer, int size);

    // The current string's bytes or name's text, zero-terminated (strings may
    // hold zero bytes: m_nLength counts them).
    const char* GetText() const { return reinterpret_cast<const char*>(m_text.data()); }

    // Longest texts ForwardScanTo and ReverseScanTo search for.
    static constexpr std::size_t kMaxForwardText = 104;
    static constexpr std::size_t kMaxReverseText = 24;

    // The current token.
    TToken m_token = eTokenInvalid;
    // Its start position, recorded while m_bRecordPositions is on.
    long long m_tokenStart = -1;
    bool m_bRecordPositions = false;
    // While set (in the repair scan), a literal string also ends before a
    // line that begins "N G obj", "xref", "trailer" or "startxref" (also
    // after "endobj"), so that an unbalanced "(" does not hide the rest of
    // the file.
    bool m_bStringsEndAtStructure = false;
    // Every number sets both: a real its value and its truncation, an integer
    // its value twice.
    std::int64_t m_iValue = 0;
    double m_fValue = 0;
    // Bytes of the current string or name, without the terminating zero.
    std::uint32_t m_nLength = 0;
    // The white space before the current token, observed only while
    // validating: one space; one end-of-line (CR, LF or CR LF); a run ending
    // with CR or LF. m_bStreamEOL: "stream" was followed directly by CR LF or
    // LF (ScanToStartOfStream).
    bool m_bSingleSpace = false;
    bool m_bSingleEOL = false;
    bool m_bEndsWithEOL = false;
    bool m_bStreamEOL = false;

private:
    class CCursor;

    bool ReadToken(CCursor& input);
    bool SkipWhiteSpace(CCursor& input);
    void ReadNumber(CCursor& input);
    void ReadLiteralString(CCursor& input);
    // Whether the line that begins at the input begins a part of the file's
    // structure; the input stays where it is.
    bool LineBeginsStructure(CCursor& input);
    void ReadHexString(CCursor& input);
    void ReadName(CCursor& input);
    void ReadKeyword(CCursor& input);
    void CheckStringLength();
    void Report(TPDFErrorCode code);

    void ClearText() { m_nLength = 0; }
    void Append(unsigned char byte) {
        if (m_nLength + 1 >= m_text.size()) Grow();
        m_text.data()[m_nLength++] = byte;
    }
    void Grow();
    void Reserve(std::uint32_t length);
    long long Tell() const;
    bool Seek(long long position);
    void TerminateText() { m_text.data()[m_nLength] = 0; }

    long long FindForward(std::string_view text, bool stopAtPartial);
    // Whether the "EI" at position ends inline-image data.
    bool IsEndOfImageAt(long long position);
    // Bytes after a candidate "EI" that must tokenize.
    static constexpr std::size_t kEndOfImageWindow = 48;

    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> m_pStream;
    ZAZ::IErrorContext* m_pErrorContext;
    ZAZ::CBufferStorage<false, 256> m_text;
    TPDFErrorCode m_lastPositionResult = 0;
    bool m_bValidate = false;
    std::uint64_t m_maxStringLength = 0;
    std::uint64_t m_maxNameLength = 0;
};

}  // namespace PDF
