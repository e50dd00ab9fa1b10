// Writing a font file through a buffered output stream that may fail (a full
// disk): the writer remembers whether the stream took every byte, tries
// nothing more after the first failure, and tells the result after the
// final flush.
#pragma once

#include <cstddef>
#include <cstdint>

#include "radeze/bsebufferedstream.h"

namespace FontFile {

class CFontOutput {
public:
    explicit CFontOutput(ZAZ::CBufferedOutputStream* stream) : m_stream(stream) {}

    void Bytes(const void* bytes, std::size_t count) {
        if (m_bWritten) m_bWritten = m_stream->WriteAll(static_cast<const unsigned char*>(bytes), count);
    }
    void Byte(unsigned char byte) { Bytes(&byte, 1); }
    // The low `bytes` bytes of value, least significant first.
    void LittleEndian(std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) Byte(static_cast<unsigned char>(value >> (8 * i)));
    }
    // Flushes the stream: whether every byte reached its target.
    bool Finish() {
        if (m_bWritten) m_bWritten = m_stream->Flush();
        return m_bWritten;
    }

private:
    ZAZ::CBufferedOutputStream* m_stream;
    bool m_bWritten = true;
};

}  // namespace FontFile
