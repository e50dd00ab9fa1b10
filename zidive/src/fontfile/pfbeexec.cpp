/*
 * Decrypts the private part of a Type 1 font while reading and encrypts it while writing. Both
 * filters carry a key that changes with the bytes processed, so data must pass through in order. A
 * reset returns the decryption key to its seed and skips the leading bytes anew.
 */
#include "zidive/fontfile/pfbeexec.h"

#include <algorithm>
#include <vector>

namespace PFB {

CPFBDecryptFilter::CPFBDecryptFilter(ZAZ::IByteStream* source, std::uint16_t key, int skip)
    : ZAZ::CDecodeFilter(source, nullptr), m_wSeed(key), m_wKey(key), m_nSkip(std::max(skip, 0)) {}

long long CPFBDecryptFilter::OnGetLength() const {
    if (!HasStream()) return 0;
    const long long length = m_stream->GetLength();
    return length < 0 ? -1 : std::max(length - m_nSkip, 0LL);
}

bool CPFBDecryptFilter::OnReset() {
    m_wKey = m_wSeed;
    m_bSkipped = false;
    return ZAZ::CDecodeFilter::OnReset();
}

void CPFBDecryptFilter::SkipLeadingBytes() {
    // Set before the loop, since OnRead would otherwise call back here without end. Reading
    // instead of seeking runs the key over the skipped bytes, which decrypting the later ones
    // depends on.
    m_bSkipped = true;
    std::vector<unsigned char> scratch(static_cast<std::size_t>(m_nSkip));
    // A source may deliver less than asked for in one read.
    for (std::size_t done = 0; done < scratch.size();) {
        const unsigned long got =
            OnRead(scratch.data() + done, static_cast<unsigned long>(scratch.size() - done));
        if (got == 0) break;
        done += got;
    }
    m_position = 0;
}

unsigned long CPFBDecryptFilter::OnRead(unsigned char* buffer, unsigned long count) {
    if (!m_bSkipped) SkipLeadingBytes();
    const unsigned long got = HasStream() && buffer != nullptr ? m_stream->Read(buffer, count) : 0;
    if (got == 0) {
        m_endOfData = true;
        return 0;
    }
    for (unsigned long i = 0; i < got; ++i) buffer[i] = Decrypt(buffer[i], m_wKey);
    m_position += static_cast<long long>(got);
    return got;
}

CPFBEncryptFilter::CPFBEncryptFilter(ZAZ::IByteStream* sink, std::uint16_t key, int count)
    : ZAZ::CBufferedOutputStream(sink, false), m_wKey(key) {
    for (int i = 0; i < count; ++i) WriteChar(0x80);
}

CPFBEncryptFilter::~CPFBEncryptFilter() {
    // Must happen here: once the base destructor runs, this class's OnFlush is no longer reached.
    OnFlush();
}

bool CPFBEncryptFilter::OnFlush() {
    if (m_buffer == nullptr) return false;
    const unsigned long pending = std::max(m_highWater, WrittenInBuffer());
    for (unsigned long i = m_nEncrypted; i < pending; ++i) m_buffer[i] = Encrypt(m_buffer[i], m_wKey);
    // Kept until the base flush succeeds, so that a retry does not encrypt the same bytes twice.
    m_nEncrypted = pending;
    if (!ZAZ::CBufferedOutputStream::OnFlush()) return false;
    m_nEncrypted = 0;
    return true;
}

}  // namespace PFB
