// Byte streams for the tests of stream values and filters.
#pragma once

#include <string>

#include "radeze/bsememorystream.h"
#include "zidive/pdfobject.h"

namespace PDF::Testing {

inline CByteStreamPtr Memory(const std::string& bytes) {
    return new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size()));
}

// Everything the stream delivers from its position on.
inline std::string ReadAll(IByteStream* stream) {
    std::string bytes;
    unsigned char buffer[256];
    while (const unsigned long got = stream->Read(buffer, sizeof buffer))
        bytes.append(reinterpret_cast<const char*>(buffer), got);
    return bytes;
}

}  // namespace PDF::Testing
