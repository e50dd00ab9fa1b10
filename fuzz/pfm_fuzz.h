// The printer-font-metrics reading path that pfm_fuzzer feeds and the
// regression test replays: the data read as a PFM file, the record written
// back and the written file read again. A text not terminated inside its
// buffer, a written file whose length is not its dfSize, a written file that
// does not read back, or one that reads back other names or widths aborts;
// so does anything the sanitizers see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "zidive/fontfile/pfm.h"

namespace PFM::Fuzzing {

inline bool ReadRecord(CPFM& record, const void* data, std::size_t size) {
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input(new ZAZ::CBufferedInputStream(
        ZAZ::CObjectPtr<ZAZ::IByteStream>(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size))),
        false));
    return record.Read(input);
}

inline void CheckTerminated(const char* text, std::size_t capacity) {
    if (std::memchr(text, 0, capacity) == nullptr) std::abort();
}

inline int FuzzPrinterFontMetrics(const std::uint8_t* data, std::size_t size) {
    CPFM record;
    ReadRecord(record, data, size);
    CheckTerminated(record.szDevice, sizeof record.szDevice);
    CheckTerminated(record.szFace, sizeof record.szFace);
    CheckTerminated(record.szDriverInfo, sizeof record.szDriverInfo);

    // Write leaves this offset as the record holds it, but places the
    // extended metrics at 147 always.
    record.dfExtMetricsOffset = 147;
    const ZAZ::CObjectPtr<ZAZ::CBufferStream> sink(new ZAZ::CBufferStream);
    bool written = false;
    {
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(new ZAZ::CBufferedOutputStream(sink, false));
        written = record.Write(output);
    }
    if (!written) return 0;
    const auto& bytes = sink->GetBuffer();
    if (static_cast<long long>(bytes.size()) != record.dfSize) std::abort();
    CPFM copy;
    if (!ReadRecord(copy, bytes.data(), bytes.size())) std::abort();
    if (std::strcmp(copy.szDevice, record.szDevice) != 0 || std::strcmp(copy.szFace, record.szFace) != 0 ||
        std::strcmp(copy.szDriverInfo, record.szDriverInfo) != 0)
        std::abort();
    for (std::int32_t code = record.dfFirstChar; code <= record.dfLastChar; ++code)
        if (copy.widths[code] != (record.widths[code] & 0xFFFF)) std::abort();
    return 0;
}

}  // namespace PFM::Fuzzing
