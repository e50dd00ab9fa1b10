#include "file/pdfcryptfilter.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace PDF {

namespace {

// The chunk of a source of unknown length.
constexpr unsigned long kDefaultChunkSize = ZAZ::kNeutralBufferSize;
// A stream of known length is read in one piece up to this size, longer
// ones in pieces of it: a long stream must not cost its whole length in
// memory, and larger pieces are no faster. A multiple of the block size.
constexpr unsigned long kMaxChunkSize = 1ul << 20;

constexpr unsigned long kBlock = kAESBlockSize;

unsigned long RoundUpToBlock(unsigned long count) {
    return count / kBlock * kBlock + (count % kBlock ? kBlock : 0);
}

}  // namespace

CDecryptFilter::CDecryptFilter(ZAZ::IByteStream* source, const CCryptAlgorithm* algorithm)
    : CBufferedDecodeFilter(source, nullptr), m_algorithm(algorithm ? algorithm->Create() : nullptr) {}

CDecryptFilter::~CDecryptFilter() = default;

bool CDecryptFilter::SetDecryptKey(const TObjectKeySource& source) {
    m_keyed = false;
    m_inputBuffer.reset();
    if (!m_algorithm) return false;
    const int ivLength = m_algorithm->SetDecryptKey(source);
    if (ivLength < 0) return false;
    m_ivLength = ivLength;
    const long long length = HasStream() ? m_stream->GetLength() : -1;
    m_chunkSize =
        length < 0
            ? kDefaultChunkSize
            : static_cast<unsigned long>(std::min<long long>(m_algorithm->GetLength(length), kMaxChunkSize));
    if (m_ivLength == 0) {
        // The stream cipher decrypts in the caller's buffer.
        m_keyed = m_chunkSize > 0;
    } else {
        m_inputBuffer.reset(new (std::nothrow) unsigned char[m_chunkSize]);
        m_keyed = m_inputBuffer != nullptr;
    }
    return m_keyed;
}

bool CDecryptFilter::OnIsValid() const {
    return m_keyed && CBufferedDecodeFilter::OnIsValid();
}

long long CDecryptFilter::OnGetLength() const {
    return m_keyed && m_ivLength == 0 && HasStream() ? m_stream->GetLength() : -1;
}

unsigned long CDecryptFilter::OnGetPreferredBufferSize() const {
    return m_chunkSize > 0 ? m_chunkSize : CBufferedDecodeFilter::OnGetPreferredBufferSize();
}

bool CDecryptFilter::OnReset() {
    if (m_position == 0) return true;
    if (m_algorithm) m_algorithm->Reset();
    m_started = false;
    m_blockCount = m_blockOffset = m_carryCount = 0;
    return CBufferedDecodeFilter::OnReset();
}

unsigned long CDecryptFilter::OnRead(unsigned char* buffer, unsigned long count) {
    if (!buffer || count == 0 || !m_keyed || !IsValidPointer(m_input)) return 0;
    const unsigned long delivered =
        m_ivLength == 0 ? ReadStreamCipher(buffer, count) : ReadBlockCipher(buffer, count);
    m_position += static_cast<long long>(delivered);
    return delivered;
}

unsigned long CDecryptFilter::ReadStreamCipher(unsigned char* buffer, unsigned long count) {
    if (m_endOfData) return 0;
    const unsigned long got = m_input->Read(buffer, std::min(count, m_chunkSize));
    if (got == 0) {
        m_endOfData = true;
        return 0;
    }
    return m_algorithm->Decrypt(buffer, buffer, got);
}

bool CDecryptFilter::ReadInitialisationVector() {
    unsigned char iv[kBlock];
    if (m_input->Read(iv, kBlock) < kBlock) {
        m_endOfData = true;
        return false;
    }
    m_algorithm->StartDecrypt(iv);
    m_started = true;
    return true;
}

unsigned long CDecryptFilter::DeliverPending(unsigned char* buffer, unsigned long count) {
    const unsigned long n = std::min(count, m_blockCount - m_blockOffset);
    std::memcpy(buffer, m_block + m_blockOffset, n);
    m_blockOffset += n;
    return n;
}

bool CDecryptFilter::CarryNextBlock() {
    m_carryCount += m_input->Read(m_carry + m_carryCount, kBlock - m_carryCount);
    return m_carryCount == kBlock;
}

void CDecryptFilter::DecryptLastBlock(const unsigned char* block) {
    // The final block is known only by the source ending behind it; bytes of
    // an incomplete block behind it do not count.
    if (CarryNextBlock()) {
        m_blockCount = m_algorithm->Decrypt(block, m_block, kBlock);
    } else {
        m_blockCount = m_algorithm->EndDecrypt(block, m_block, kBlock);
        m_endOfData = true;
    }
    m_blockOffset = 0;
}

unsigned long CDecryptFilter::ReadBlockCipher(unsigned char* buffer, unsigned long count) {
    if (!m_started && (m_endOfData || !ReadInitialisationVector())) return 0;
    unsigned long delivered = DeliverPending(buffer, count);
    if (delivered == count || m_endOfData) return delivered;

    const unsigned long wanted = count - delivered;
    const unsigned long request = wanted > m_chunkSize ? m_chunkSize : RoundUpToBlock(wanted);
    std::memcpy(m_inputBuffer.get(), m_carry, m_carryCount);
    unsigned long got =
        m_carryCount + m_input->Read(m_inputBuffer.get() + m_carryCount, request - m_carryCount);
    m_carryCount = 0;
    // A short read means the source has ended; the bytes of an incomplete
    // last block are not a block and cannot be decrypted.
    got -= got % kBlock;
    if (got == 0) {
        m_endOfData = true;
        return delivered;
    }
    // As the request is at most the wanted bytes rounded up to a block, all
    // blocks but the last go straight into the caller's buffer. The last
    // goes through the block buffer: it may be the final one, and what of it
    // does not fit stays pending.
    const unsigned long direct = got - kBlock;
    m_algorithm->Decrypt(m_inputBuffer.get(), buffer + delivered, direct);
    delivered += direct;
    DecryptLastBlock(m_inputBuffer.get() + direct);
    return delivered + DeliverPending(buffer + delivered, count - delivered);
}

CEncryptFilter::CEncryptFilter(ZAZ::IByteStream* target, const CCryptAlgorithm* algorithm)
    : CEncodeFilter(target, nullptr), m_algorithm(algorithm ? algorithm->Create() : nullptr) {}

CEncryptFilter::~CEncryptFilter() {
    if (m_ivLength == 0 || m_finished || m_broken || !m_outputBuffer || HasFailed()) return;
    // Empty data still get a vector: readers expect one before the padding,
    // and the stream's Length was written as the encrypted size of 0 bytes.
    if (!m_started && !Start()) return;
    const unsigned long produced = m_algorithm->EndEncrypt(nullptr, m_outputBuffer.get(), 0);
    WriteToTarget(m_outputBuffer.get(), produced);
}

bool CEncryptFilter::SetEncryptKey(const TObjectKeySource& source) {
    m_outputBuffer.reset();
    m_chunkSize = 0;
    if (!m_algorithm || !HasStream() || !m_stream->IsValid()) return false;
    const int ivLength = m_algorithm->SetEncryptKey(source);
    if (ivLength < 0) return false;
    m_ivLength = ivLength;
    const unsigned long preferred = m_stream->GetPreferredBufferSize();
    // Writers copy in pieces of the preferred size; for AES each piece but
    // the last must be whole blocks.
    if (m_ivLength > 0 && preferred % kBlock != 0) return false;
    m_chunkSize = std::min(preferred, kMaxChunkSize);
    if (m_chunkSize == 0) return false;
    m_outputBuffer.reset(new (std::nothrow) unsigned char[m_chunkSize]);
    return m_outputBuffer != nullptr;
}

bool CEncryptFilter::OnIsValid() const {
    return m_outputBuffer && !m_broken && CEncodeFilter::OnIsValid();
}

unsigned long CEncryptFilter::OnGetPreferredBufferSize() const {
    return m_chunkSize > 0 ? m_chunkSize : CEncodeFilter::OnGetPreferredBufferSize();
}

unsigned long CEncryptFilter::OnWrite(const unsigned char* data, unsigned long count) {
    if (!data || count == 0 || !m_outputBuffer || m_finished || m_broken) return 0;
    if (!m_started && !Start()) return 0;
    const unsigned long consumed = WritePieces(data, count);
    m_position += static_cast<long long>(consumed);
    return consumed;
}

bool CEncryptFilter::Start() {
    if (m_ivLength > 0) {
        if (!m_algorithm->StartEncrypt(m_outputBuffer.get())) {
            m_broken = true;
            return false;
        }
        if (!WriteToTarget(m_outputBuffer.get(), static_cast<unsigned long>(m_ivLength))) return false;
    }
    m_started = true;
    return true;
}

unsigned long CEncryptFilter::WritePieces(const unsigned char* data, unsigned long count) {
    unsigned char* out = m_outputBuffer.get();
    unsigned long consumed = 0;
    while (consumed < count) {
        const unsigned long piece = std::min(m_chunkSize, count - consumed);
        const bool last = m_ivLength > 0 && piece < kBlock;
        const unsigned long taken = last ? piece : m_algorithm->Encrypt(data + consumed, out, piece);
        const unsigned long produced = last ? m_algorithm->EndEncrypt(data + consumed, out, piece) : taken;
        if (!WriteToTarget(out, produced)) break;
        consumed += taken;
        if (last) {
            m_finished = true;
            break;
        }
    }
    return consumed;
}

}  // namespace PDF
