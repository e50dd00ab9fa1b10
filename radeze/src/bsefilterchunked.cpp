#include "radeze/bsefilterchunked.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "radeze/bselog.h"
#include "radeze/bsethread.h"

namespace ZAZ {

namespace {

constexpr TPDFErrorCode kUnexpectedEnd = 0x80300040;
constexpr TPDFErrorCode kInvalidChunk = 0x80300044;

void SetLastError(TPDFErrorCode code) {
    IError::s_lastError.Replace(new CError(code));
}

// The chunk size at the start of a size line: optional white space and 0x,
// then hexadecimal digits; whatever follows them (an extension) is ignored.
// -1 without digits or with more significant digits than a count can hold.
long long ParseChunkSize(const char* line) {
    while (*line == ' ' || *line == '\t') ++line;
    if (line[0] == '0' && (line[1] == 'x' || line[1] == 'X') && HexDigitValue(line[2]) >= 0) line += 2;
    if (HexDigitValue(*line) < 0) return -1;
    while (*line == '0') ++line;
    long long size = 0;
    for (int digits = 0; HexDigitValue(*line) >= 0; ++line, ++digits) {
        if (digits == CChunkedDecodeFilter::kMaxSizeDigits) return -1;
        size = size * 16 + HexDigitValue(*line);
    }
    return size;
}

}  // namespace

// ---- Decoder --------------------------------------------------------------

CChunkedDecodeFilter::CChunkedDecodeFilter(CTCPInputStream* source, IErrorContext* context)
    : CDecodeFilter(source, context) {}

CChunkedDecodeFilter::~CChunkedDecodeFilter() {
    // Probing the connection for more bytes could wait for the peer forever,
    // so an unfinished body is reported as such.
    if (!m_endOfData) CVRN_LOG_ERROR(Logging::sz_Radeze, "Data left on stream close.");
}

bool CChunkedDecodeFilter::OnReset() {
    if (!CDecodeFilter::OnReset()) return false;
    m_bytesLeft = -1;
    return true;
}

bool CChunkedDecodeFilter::OnSynchronize() {
    CBuffer<unsigned char, false, 8> buffer(OnGetPreferredBufferSize());
    while (OnRead2(buffer.data(), buffer.size()) > 0) {
    }
    return true;
}

unsigned long CChunkedDecodeFilter::OnRead(unsigned char* data, unsigned long size) {
    const long got = OnRead2(data, size);
    return got < 0 ? 0 : static_cast<unsigned long>(got);
}

// A line filling the whole buffer may have been cut: its rest would be taken
// for chunk data, so such a line is refused like a line without a number.
bool CChunkedDecodeFilter::ReadSizeLine() {
    char line[kLineSize];
    if (!Source()->ReadLine(line, kLineSize)) return false;
    const long long size = std::strlen(line) < kLineSize - 1 ? ParseChunkSize(line) : -1;
    if (size < 0) {
        CVRN_LOG_ERROR(Logging::sz_Radeze, "Invalid chunk.");
        SetLastError(kInvalidChunk);
        return false;
    }
    m_bytesLeft = size;
    return true;
}

bool CChunkedDecodeFilter::SkipTrailer() {
    char line[kLineSize];
    for (int lines = 0; lines < kMaxTrailerLines; ++lines) {
        if (!Source()->ReadLine(line, kLineSize)) return false;
        if (line[0] == '\0') return true;
    }
    CVRN_LOG_ERROR(Logging::sz_Radeze, "Invalid chunk.");
    SetLastError(kInvalidChunk);
    return false;
}

long CChunkedDecodeFilter::OnRead2(unsigned char* data, unsigned long size) {
    if (m_endOfData) return 0;
    if (!HasStream()) return -1;
    if (m_bytesLeft < 0 && !ReadSizeLine()) return -1;
    if (m_bytesLeft == 0) {
        if (!SkipTrailer()) return -1;
        m_endOfData = true;
        SetLastError(0);
        return 0;
    }
    const unsigned long wanted = static_cast<unsigned long>(std::min<long long>(m_bytesLeft, size));
    const long got = Source()->Read2(data, wanted);
    if (got < 0) return -1;
    if (got == 0) {
        SetLastError(kUnexpectedEnd);
        return -1;
    }
    m_bytesLeft -= got;
    m_position += got;
    if (m_bytesLeft == 0) {
        // The CR LF after the chunk's data.
        char line[kLineSize];
        if (!Source()->ReadLine(line, kLineSize)) return -1;
        m_bytesLeft = -1;
    }
    SetLastError(0);
    return got;
}

// ---- Encoder --------------------------------------------------------------

CChunkedEncodeFilter::CChunkedEncodeFilter(IByteStream* target, unsigned long chunkSize)
    : CEncodeFilter(new CTextOutputStream(target, CTextStream::eUTF8, false, CTextStream::eCRLF), nullptr),
      m_chunk(std::max(chunkSize, 1ul)),
      m_chunkSize(std::max(chunkSize, 1ul)) {}

CChunkedEncodeFilter::~CChunkedEncodeFilter() {
    OnFlush();
    WriteText("0\r\n\r\n");
    // Releasing the text writer (in the base) flushes it to the target.
}

bool CChunkedEncodeFilter::WriteText(const char* text) {
    return HasStream() && m_stream->WriteAll(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

unsigned long CChunkedEncodeFilter::OnWrite(const unsigned char* data, unsigned long size) {
    for (unsigned long done = 0; done < size;) {
        const unsigned long piece = std::min(size - done, m_chunkSize - m_filled);
        std::memcpy(m_chunk.data() + m_filled, data + done, piece);
        m_filled += piece;
        done += piece;
        if (m_filled == m_chunkSize && !OnFlush()) return 0;
    }
    m_position += static_cast<long long>(size);
    return size;
}

bool CChunkedEncodeFilter::OnFlush() {
    if (m_filled == 0) return true;
    // The size in lower-case hexadecimal, as the wire form asks; the text
    // writer's own formatting would write upper case.
    char sizeLine[32];
    std::snprintf(sizeLine, sizeof(sizeLine), "%lx\r\n", m_filled);
    const bool written = WriteText(sizeLine) && m_stream->WriteAll(m_chunk.data(), m_filled);
    m_filled = 0;
    return written && WriteText("\r\n");
}

}  // namespace ZAZ
