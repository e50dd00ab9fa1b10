/*
 * Cuts a stream off after a set number of bytes and records whether the source had more.
 * BoundedDecodedStream puts that limit on an object's decoded data. ReadBoundedBytes drains the
 * result in pieces and refuses it when the limit was passed.
 */
#include "zidive/object/pdfboundedstream.h"

#include <algorithm>
#include <vector>

namespace PDF {
namespace {

// Bytes read whole are taken in pieces of this size, so that the memory
// held never runs ahead of what the data gave.
constexpr unsigned long kReadPiece = 64UL << 10;

}  // namespace

CBoundedStream::CBoundedStream(IByteStream* source, long long limit)
    : ZAZ::CFilter(source, nullptr), m_limit(limit) {
    if (m_length > m_limit) m_length = -1;
}

bool CBoundedStream::OnReset() {
    m_position = 0;
    return HasStream() && m_stream->Reset();
}

unsigned long CBoundedStream::OnRead(unsigned char* buffer, unsigned long count) {
    if (!HasStream() || count == 0) return 0;
    if (m_position >= m_limit) {
        unsigned char beyond;
        // Reading one byte more tells a source that ends at the limit from a longer one: with
        // limit 10, 10 bytes leave the flag clear and 11 set it. So a caller must read until 0
        // before it asks Exceeded.
        m_exceeded = m_exceeded || m_stream->Read(&beyond, 1) != 0;
        return 0;
    }
    count = static_cast<unsigned long>(std::min<long long>(count, m_limit - m_position));
    const unsigned long got = m_stream->Read(buffer, count);
    m_position += static_cast<long long>(got);
    return got;
}

ZAZ::CObjectPtr<CBoundedStream> BoundedDecodedStream(CObject& stream, long long limit) {
    const CByteStreamPtr data = stream.GetDecodedStream();
    if (data == nullptr) return nullptr;
    data->Reset();
    return ZAZ::CObjectPtr<CBoundedStream>(new CBoundedStream(data.Get(), limit));
}

bool ReadBoundedBytes(CObject& stream, long long limit, CString& bytes) {
    const ZAZ::CObjectPtr<CBoundedStream> data = BoundedDecodedStream(stream, limit);
    std::vector<unsigned char> read;
    if (data != nullptr && data->IsValid()) {
        std::vector<unsigned char> piece(kReadPiece);
        for (unsigned long got; (got = data->Read(piece.data(), kReadPiece)) != 0;)
            read.insert(read.end(), piece.begin(), piece.begin() + got);
        if (data->Exceeded()) return false;
    }
    // A missing or invalid stream arrives here with nothing read and counts as empty, not as a
    // failure.
    bytes.Copy(read.data(), read.size());
    return true;
}

}  // namespace PDF
