// The PostScript scanner path that psscanner_fuzzer feeds and the regression
// test replays: every token of the data is read. A token that consumes no
// byte, a name or string longer than its limit or without its terminator, an
// integer whose two values disagree or a real that is not finite aborts; so
// does anything the sanitizers see.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "radeze/bsememorystream.h"
#include "zidive/fontfile/psscanner.h"

namespace PS::Fuzzing {

inline void CheckToken(const CScanner& scanner) {
    if (std::memchr(scanner.m_szName, '\0', sizeof scanner.m_szName) == nullptr) std::abort();
    switch (scanner.m_token) {
        case CScanner::eString:
        case CScanner::eError:  // a malformed string keeps the bytes it decoded
            if (scanner.m_nStringLength < 0 || scanner.m_nStringLength > CScanner::kMaxStringLength ||
                (scanner.m_token == CScanner::eString && scanner.m_szString[scanner.m_nStringLength] != '\0'))
                std::abort();
            break;
        case CScanner::eInteger:
            if (scanner.m_fValue != scanner.m_iValue) std::abort();
            break;
        case CScanner::eReal:
            if (!std::isfinite(scanner.m_fValue)) std::abort();
            break;
        default:
            if (scanner.m_nStringLength != 0) std::abort();
    }
}

inline int FuzzPSScanner(const std::uint8_t* data, std::size_t size) {
    const auto scanner =
        std::make_unique<CScanner>(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    long long position = 0;
    while (scanner->GetToken()) {
        const long long next = scanner->m_pStream->Tell();
        if (next <= position) std::abort();
        position = next;
        CheckToken(*scanner);
    }
    return 0;
}

}  // namespace PS::Fuzzing
