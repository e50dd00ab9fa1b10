// The CFF paths that cff_fuzzer feeds and the regression test replays: the
// data read as INDEXes one after the other, as a font's names, Top DICTs,
// strings and global subroutines follow each other, the entries of the
// second parsed under the DICT rules and those of the others under the
// charstring rules, and every INDEX written and read back. A parse that changes the bytes it parses, a stack
// beyond its limit, a written INDEX of another size than announced or one that reads back different aborts;
// so does anything the sanitizers see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "zidive/fontfile/cff.h"

namespace CFF::Fuzzing {

// Takes every operand an operator sees.
class CConsumingParser : public CCharStringParser {
public:
    CConsumingParser() : CCharStringParser(nullptr) {}
    int OnOperation(unsigned char, unsigned char, int nOperands, Operand*) override { return nOperands; }
};

inline void ParseEntry(CData& entry, bool dict) {
    const std::vector<unsigned char> before(entry.m_pData, entry.m_pData + entry.m_nLength);
    CConsumingParser parser;
    try {
        parser.Parse(entry, dict);
    } catch (int) {
    }
    if (parser.m_nStack < 0 || parser.m_nStack > CCharStringParser::kMaxOperands) std::abort();
    if (entry.m_nLength != before.size() ||
        (!before.empty() && std::memcmp(entry.m_pData, before.data(), before.size())))
        std::abort();
}

inline void WriteAndReadBack(const CIndex& index) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory = new ZAZ::CMemoryStream();
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output =
            new ZAZ::CBufferedOutputStream(memory, true);
        if (!index.Write(output)) std::abort();
    }
    if (static_cast<std::uint64_t>(memory->GetLength()) != index.GetSize()) std::abort();
    memory->Reset();
    CIndex again;
    if (!again.Read(ZAZ::CObjectPtr<ZAZ::CBufferedInputStream>(
            new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(memory.Get()), true))) ||
        again.m_nCount != index.m_nCount)
        std::abort();
    for (int i = 0; i < index.m_nCount; ++i) {
        const CData& a = *index.m_apData[i];
        const CData& b = *again.m_apData[i];
        if (a.m_nLength != b.m_nLength ||
            (a.m_nLength != 0 && std::memcmp(a.m_pData, b.m_pData, a.m_nLength)))
            std::abort();
    }
}

inline int FuzzCFFIndexes(const std::uint8_t* data, std::size_t size) {
    // A font has no more INDEXes in a row before its first offset.
    constexpr int kIndexesInARow = 4;
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input = new ZAZ::CBufferedInputStream(
        ZAZ::CObjectPtr<ZAZ::IByteStream>(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size))),
        true);
    for (int i = 0; i < kIndexesInARow; ++i) {
        CIndex index;
        if (!index.Read(input)) break;
        // The second INDEX of a font holds its Top DICTs.
        for (int j = 0; j < index.m_nCount; ++j) ParseEntry(*index.m_apData[j], i == 1);
        WriteAndReadBack(index);
    }
    return 0;
}

}  // namespace CFF::Fuzzing
