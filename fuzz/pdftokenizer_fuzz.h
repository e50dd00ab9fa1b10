// The tokenizer path that pdftokenizer_fuzzer feeds and the regression test
// replays. The first byte picks the conformance and the window size of the
// buffered input, the rest is PDF syntax: every token is read, with a
// look-ahead and restore every few tokens, the stream and inline-image scans
// where their keywords occur, then line reading and the forward and backward
// searches over the whole input. A token that consumes nothing (more tokens
// than bytes), a restore that does not bring back the same next token, an
// unterminated text or a number whose two values disagree aborts; so does
// anything the sanitizers see.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "file/pdftokenizer.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"

namespace PDF::Fuzzing {

struct TTokenSnapshot {
    CScanner::TToken token;
    std::int64_t integer;
    double real;
    std::string text;

    explicit TTokenSnapshot(const CScanner& scanner)
        : token(scanner.m_token), integer(scanner.m_iValue), real(scanner.m_fValue) {
        if (token == CScanner::eTokenString || token == CScanner::eTokenName)
            text.assign(scanner.GetText(), scanner.m_nLength);
    }
    bool operator==(const TTokenSnapshot&) const = default;
};

inline void CheckToken(const CScanner& scanner) {
    const bool hasText = scanner.m_token == CScanner::eTokenString || scanner.m_token == CScanner::eTokenName;
    if (hasText && scanner.GetText()[scanner.m_nLength] != '\0') std::abort();
    if (scanner.m_token == CScanner::eTokenInteger &&
        scanner.m_fValue != static_cast<double>(scanner.m_iValue))
        std::abort();
}

// Reads one token ahead and restores the current one, which must come back
// as it was; returns the token ahead, which the next read must give again.
inline TTokenSnapshot LookAhead(CScanner& scanner) {
    const TTokenSnapshot current(scanner);
    CScanner::CScannerState state;
    scanner.Save(state);
    scanner.GetToken();
    const TTokenSnapshot ahead(scanner);
    if (!scanner.Restore(state) || !(TTokenSnapshot(scanner) == current) || !state.IsEmpty()) std::abort();
    return ahead;
}

inline void ScanTokens(CScanner& scanner, std::size_t size) {
    static constexpr CScanner::TToken kID = CScanner::OperatorToken("ID");
    std::optional<TTokenSnapshot> expected;
    std::size_t count = 0;
    while (scanner.GetToken()) {
        if (++count > size) std::abort();
        if (expected && !(TTokenSnapshot(scanner) == *expected)) std::abort();
        expected.reset();
        CheckToken(scanner);
        if (scanner.m_token == CScanner::eTokenStream) {
            const long long start = scanner.ScanToStartOfStream();
            const long long end = scanner.ScanToEndOfStream();
            if (end >= 0 && end < start) std::abort();
        } else if (scanner.m_token == kID) {
            const long long start = scanner.ScanToStartOfImage();
            const long long end = scanner.ScanToEndOfImage();
            if (end >= 0 && end < start) std::abort();
        } else if (count % 7 == 0) {
            expected = LookAhead(scanner);
        }
    }
}

inline void ScanLinesAndSearch(CScanner& scanner, std::size_t size) {
    scanner.SetBegin();
    std::array<char, 16> line;
    std::size_t lines = 0;
    while (scanner.ScanLine(line.data(), static_cast<int>(line.size()))) {
        if (++lines > size || std::strlen(line.data()) >= line.size()) std::abort();
    }
    scanner.SetBegin();
    std::size_t found = 0;
    for (long long at; (at = scanner.ForwardScanTo("obj")) >= 0; scanner.GetToken()) {
        if (++found > size) std::abort();
    }
    scanner.SetEnd();
    found = 0;
    for (long long at, before = static_cast<long long>(size) + 1; (at = scanner.ReverseScanTo("endobj")) >= 0;
         before = at) {
        if (at >= before || ++found > size) std::abort();
    }
}

inline int FuzzPDFTokenizer(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static constexpr std::array<TPDFCompliance, 4> kCompliance = {ePDFUnknown, ePDF14, ePDFA2b, ePDF20};
    const TPDFCompliance compliance = kCompliance[data[0] & 3];
    // Small windows put token borders on window borders.
    const unsigned long window = (data[0] & 4) ? 1 + (data[0] >> 3) : 8192;
    ++data;
    --size;
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory =
        new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size));
    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input =
        new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(memory.Get()), false, window);
    CScanner scanner(input, nullptr, compliance);
    ScanTokens(scanner, size);
    ScanLinesAndSearch(scanner, size);
    return 0;
}

}  // namespace PDF::Fuzzing
