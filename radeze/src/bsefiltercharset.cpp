/*
 * Works out which Unicode encoding a byte stream uses and converts between bytes and wide
 * characters by stacking readers on the stream. Detection tries a byte-order mark first, then the
 * spread of zero bytes, then valid UTF-8 sequences. Decoding runs from bytes through code units to
 * characters, encoding runs the other way, and transcoding joins the two. Conversion happens only
 * as the outermost reader is read. The UTF-8 and UTF-16 readers keep unused input in m_pending
 * from m_start on, so a character split between two reads is still handled whole, and a reset has
 * to drop that input.
 */
#include "radeze/bsefiltercharset.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "radeze/bsecharset.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorcontext.h"

namespace ZAZ {

// clang-format off
const unsigned char Utf8CharWidth[256] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 80-9F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // A0-BF
    0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  // C0-DF
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,  4, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // E0-FF
};
// clang-format on

CByteEncoding::operator const char*() const {
    // Rows go by kind and columns by byte order, so UTF-16 with little-endian order is row 1,
    // column 1: "UTF-16 (LE)". Any other order falls to column 0, the plain name. UTF-8 stays
    // outside the table because its units are single bytes and have no order.
    static const char* const kNames[][3] = {
        {"unkown", "unkown (LE)", "unkown (BE)"},
        {"UTF-16", "UTF-16 (LE)", "UTF-16 (BE)"},
        {"UTF-32", "UTF-32 (LE)", "UTF-32 (BE)"},
    };
    if (m_kind == eUTF8) return "UTF-8";
    const int row = m_kind == eUTF16 ? 1 : m_kind == eUTF32 ? 2 : 0;
    const int column = m_order == eLittleEndian ? 1 : m_order == eBigEndian ? 2 : 0;
    return kNames[row][column];
}

// ---- detection -------------------------------------------------------------------

namespace {

constexpr CByteEncoding kUTF8(CByteEncoding::eUTF8, eByteOrderNotStated);
constexpr CByteEncoding kUTF16LE(CByteEncoding::eUTF16, eLittleEndian);
constexpr CByteEncoding kUTF16BE(CByteEncoding::eUTF16, eBigEndian);
constexpr CByteEncoding kUTF32LE(CByteEncoding::eUTF32, eLittleEndian);
constexpr CByteEncoding kUTF32BE(CByteEncoding::eUTF32, eBigEndian);

bool StartsWith(const unsigned char* bytes, unsigned long count, std::initializer_list<unsigned char> mark) {
    // The length test comes first, so std::equal never reads beyond count.
    return count >= mark.size() && std::equal(mark.begin(), mark.end(), bytes);
}

// The encoding named by a byte-order mark at the start of count bytes.
CByteEncoding EncodingOfMark(const unsigned char* bytes, unsigned long count) {
    // The UTF-32 marks go before the UTF-16 ones because FF FE 00 00 also begins with FF FE; the
    // other way round, little-endian UTF-32 would be reported as UTF-16.
    if (count >= 4) {
        if (StartsWith(bytes, count, {0xFF, 0xFE, 0x00, 0x00})) return kUTF32LE;
        if (StartsWith(bytes, count, {0x00, 0x00, 0xFE, 0xFF})) return kUTF32BE;
    }
    if (StartsWith(bytes, count, {0xFF, 0xFE})) return kUTF16LE;
    if (StartsWith(bytes, count, {0xFE, 0xFF})) return kUTF16BE;
    if (StartsWith(bytes, count, {0xEF, 0xBB, 0xBF})) return kUTF8;
    return {};
}

// UTF-16 or UTF-32 by where the zero bytes fall.
CByteEncoding EncodingOfZeros(const unsigned char* bytes, unsigned long count) {
    // Counts zeros by position within each group of four bytes. 1024 bytes of ASCII text in
    // little-endian UTF-16 give 0, 256, 0, 256: positions 0 and 2 total 0, below 128, and
    // positions 1 and 3 total 512, above 256. The same amount in little-endian UTF-32 gives 0,
    // 256, 256, 256 and meets the first test.
    unsigned long zeros[4] = {};
    for (unsigned long i = 0; i < count; ++i) zeros[i % 4] += bytes[i] == 0;
    // Integer division sets a minimum length: below 16 bytes sixteenth is 0 and neither UTF-32
    // test can hold, and below 8 bytes eighth is 0 as well, which rules out UTF-16.
    const unsigned long eighth = count / 8, sixteenth = count / 16, quarter = count / 4;
    if (zeros[0] < sixteenth && zeros[2] > eighth && zeros[3] > eighth) return kUTF32LE;
    if (zeros[0] > eighth && zeros[1] > eighth && zeros[3] < sixteenth) return kUTF32BE;
    if (zeros[0] + zeros[2] < eighth && zeros[1] + zeros[3] > quarter) return kUTF16LE;
    if (zeros[0] + zeros[2] > quarter && zeros[1] + zeros[3] < eighth) return kUTF16BE;
    return {};
}

// UTF-8 when the bytes other than zeros decode and hold at least one
// sequence of several bytes. The last 3 bytes start no sequence of their own:
// they may be the cut-off start of one.
CByteEncoding EncodingOfSequences(unsigned char* bytes, unsigned long count) {
    // This compacts the caller's buffer in place, so any test that needs the zeros or their
    // positions must run before it.
    const unsigned char* end = std::remove(bytes, bytes + count, 0);
    if (end - bytes <= 3) return {};
    bool multibyte = false;
    // Stopping 3 bytes early means that even a 4-byte sequence starting at the last position tried
    // lies wholly inside the buffer.
    for (const unsigned char* p = bytes; p < end - 3;) {
        int character;
        const unsigned char* next = UTF8_to_UTF32_char(&character, p, end);
        if (character == -1) return {};
        multibyte |= next - p >= 2;
        p = next;
    }
    // Plain ASCII decodes without error but proves nothing, so it yields no kind and leaves the
    // choice to the caller's fallback.
    return multibyte ? kUTF8 : CByteEncoding();
}

// Resets the source of a charset reader; on success its pending units go.
template <class TUnit, class TPending>
bool ResetWithPending(IBasicStream<TUnit>* source, TPending& pending, std::size_t& start) {
    // Pending units are dropped only after the source has gone back to its start; if that fails
    // they stay, still matching the source's position.
    if (!IsValidPointer(source) || !source->Reset()) return false;
    pending.SetSize(0);
    start = 0;
    return true;
}

bool IsUsable(const IStreamBase<unsigned char>* stream) {
    return IsValidPointer(stream) && stream->IsValid();
}

}  // namespace

// Rewinds the stream, then examines at most maxBytes of it, or 4 if maxBytes is smaller. The
// stream is left after the bytes read, which is why TranscodeStream resets it afterwards.
CByteEncoding DetectStreamEncoding(IBasicStream<unsigned char>* stream, unsigned long maxBytes) {
    if (!IsUsable(stream)) return {};
    // The mark test reads 4 bytes whatever the caller asked for, so the buffer must hold at least
    // that many.
    maxBytes = std::max(maxBytes, 4ul);
    CBuffer<unsigned char, false, 0> buffer(maxBytes);
    unsigned char* bytes = buffer.data();
    stream->Reset();
    unsigned long count = stream->ReadAll(bytes, 4);
    if (const CByteEncoding marked = EncodingOfMark(bytes, count); marked.HasKind()) return marked;

    // A step of 0 would never raise limit, and the inner loop below would not end.
    const unsigned long step = std::max(stream->GetPreferredBufferSize(), 1ul);
    unsigned long limit = std::min(maxBytes, step);
    // Reads up to successive limits: with maxBytes 1024 and a step of 400 they are 400, 800 and
    // 1024. A short read is followed by another for the rest. The loop ends when the buffer is
    // full or a read delivers nothing.
    for (;;) {
        while (count >= limit && limit < maxBytes) limit = std::min(maxBytes, limit + step);
        if (count >= limit) break;
        const unsigned long got = stream->Read(bytes + count, limit - count);
        if (got == 0) break;
        count += got;
    }
    // Must come before EncodingOfSequences, which removes the zeros counted here.
    if (const CByteEncoding zeros = EncodingOfZeros(bytes, count); zeros.HasKind()) return zeros;
    return EncodingOfSequences(bytes, count);
}

// ---- factories -------------------------------------------------------------------

CObjectPtr<IBasicStream<wchar_t>> DecodeStream(IBasicStream<unsigned char>* stream, CByteEncoding encoding,
                                               CByteEncoding fallback, IErrorContext* context) {
    if (!IsUsable(stream)) return nullptr;
    // A stated encoding is taken as it is; fallback counts only when detection finds nothing. If
    // that has no kind either, the switch returns null.
    if (!encoding.HasKind()) {
        const CByteEncoding detected = DetectStreamEncoding(stream, 1024);
        encoding = detected.HasKind() ? detected : fallback;
    }
    switch (encoding.GetKind()) {
        case CByteEncoding::eUTF8:
            return new CUtf8DecodeReader(stream, context);
        case CByteEncoding::eUTF16: {
            // Without a byte order the text reader gets no source and
            // delivers no text.
            auto units = CByteOrderDecodeReader<unsigned short>::Create(encoding.GetOrder(), stream, context);
            return new CUtf16DecodeReader(units, context);
        }
        case CByteEncoding::eUTF32:
            // UTF-32 has one unit for each character, so putting the bytes in order already yields
            // text and no second reader is needed.
            return CByteOrderDecodeReader<wchar_t>::Create(encoding.GetOrder(), stream, context);
        default:
            return nullptr;
    }
}

// Builds the reverse chain. UTF-16 takes two stages, characters to 16-bit units and then units to
// bytes in the requested order, while UTF-32 needs only the second.
CObjectPtr<IBasicStream<unsigned char>> EncodeStream(IBasicStream<wchar_t>* stream, CByteEncoding encoding,
                                                     IErrorContext* context) {
    if (!IsValidPointer(stream) || !stream->IsValid()) return nullptr;
    switch (encoding.GetKind()) {
        case CByteEncoding::eUTF8:
            return new CUtf8EncodeReader(stream, context);
        case CByteEncoding::eUTF16: {
            CObjectPtr<IBasicStream<unsigned short>> units = new CUtf16EncodeReader(stream, context);
            return CByteOrderEncodeReader<unsigned short>::Create(encoding.GetOrder(), units, context);
        }
        case CByteEncoding::eUTF32:
            return CByteOrderEncodeReader<wchar_t>::Create(encoding.GetOrder(), stream, context);
        default:
            return nullptr;
    }
}

// Returns null when the target has no kind, or when the source encoding is neither stated,
// detected nor given by fallback.
CObjectPtr<IBasicStream<unsigned char>> TranscodeStream(IBasicStream<unsigned char>* stream,
                                                        CByteEncoding target, CByteEncoding source,
                                                        CByteEncoding fallback, IErrorContext* context) {
    if (!IsUsable(stream) || !target.HasKind()) return nullptr;
    if (!source.HasKind()) {
        const CByteEncoding detected = DetectStreamEncoding(stream, 1024);
        source = detected.HasKind() ? detected : fallback;
        if (!source.HasKind()) return nullptr;
    }
    // Detection has moved the stream, so it must go back for the conversion to include the first
    // bytes.
    stream->Reset();
    // With equal encodings the caller gets the same stream object back, and its bytes are neither
    // decoded nor checked.
    if (source == target) return stream;
    return EncodeStream(DecodeStream(stream, source, fallback, context), target, context);
}

// ---- decode readers --------------------------------------------------------------

template <class U>
bool CCharsetDecodeReader<U>::OnReset() {
    return ResetWithPending(this->m_source.Get(), m_pending, m_start);
}

// Moves the unused units to the front and reads more behind them; false means nothing was added.
// DecodeInto calls it only with needed above Pending(), so room is larger than pending and the
// subtraction below cannot wrap around.
template <class U>
bool CCharsetDecodeReader<U>::Refill(std::size_t needed) {
    const std::size_t pending = Pending();
    std::memmove(m_pending.data(), m_pending.data() + m_start, pending * sizeof(U));
    m_start = 0;
    const std::size_t room =
        std::max<std::size_t>(this->HasSource() ? this->m_source->GetPreferredBufferSize() : 1, needed);
    m_pending.SetSize(room);
    const unsigned long got =
        this->HasSource()
            ? this->m_source->Read(m_pending.data() + pending, static_cast<unsigned long>(room - pending))
            : 0;
    m_pending.SetSize(pending + got);
    return got > 0;
}

// Waits until one whole character is pending, then decodes what is there without reading again. A
// read may therefore deliver fewer than count characters, and a sequence cut at the end of the
// buffer waits for the next call.
template <class U>
template <class TCodec>
unsigned long CCharsetDecodeReader<U>::DecodeInto(wchar_t* out, unsigned long count) {
    auto nextWidth = [this] {
        // An empty buffer asks for one unit, which forces a refill. A width of 0, given by a byte
        // that cannot start a UTF-8 sequence, becomes 1 so that the byte reaches Decode.
        return Pending() == 0 ? 1 : std::max<std::size_t>(TCodec::Width(m_pending[m_start]), 1);
    };
    // A loop, since a source may deliver less than asked: for E2 82 AC arriving byte by byte, the
    // width is 3 and it refills until all three are there.
    while (Pending() < nextWidth()) {
        if (!Refill(nextWidth())) {
            // The end of the text, or of a source that cut a sequence short.
            if (Pending() > 0) IErrorContext::ReportError(this->m_context, new CError(TCodec::kError));
            return 0;
        }
    }
    unsigned long delivered = 0;
    const U* const end = m_pending.end();
    while (delivered < count && Pending() > 0 && Pending() >= nextWidth()) {
        int character;
        const U* next = TCodec::Decode(&character, m_pending.data() + m_start, end);
        if (character == -1) {
            // An invalid sequence becomes the replacement character U+FFFD and is reported;
            // decoding goes on from where the codec stopped.
            character = 0xFFFD;
            IErrorContext::ReportError(this->m_context, new CError(TCodec::kError));
        }
        out[delivered++] = static_cast<wchar_t>(character);
        m_start = static_cast<std::size_t>(next - m_pending.data());
    }
    return delivered;
}

namespace {

// Supplies the width, conversion functions and error code that DecodeInto and EncodeInto need for
// one encoding; CUtf16Codec has the same shape, so the loops are written once.
struct CUtf8Codec {
    static constexpr TPDFErrorCode kError = kErrorInvalidUTF8;
    static unsigned Width(unsigned char lead) { return Utf8CharWidth[lead]; }
    static const unsigned char* Decode(int* out, const unsigned char* p, const unsigned char* end) {
        return UTF8_to_UTF32_char(out, p, end);
    }
    static unsigned char* Encode(unsigned char* p, unsigned char* end, int c) {
        return UTF32_to_UTF8_char(p, end, c);
    }
};

struct CUtf16Codec {
    static constexpr TPDFErrorCode kError = kErrorInvalidUTF16;
    // A high surrogate waits for the unit after it.
    static unsigned Width(unsigned short unit) { return unit >= 0xD800 && unit <= 0xDBFF ? 2 : 1; }
    static const unsigned short* Decode(int* out, const unsigned short* p, const unsigned short* end) {
        return UTF16_to_UTF32_char(out, p, end);
    }
    static unsigned short* Encode(unsigned short* p, unsigned short* end, int c) {
        return UTF32_to_UTF16_char(p, end, c);
    }
};

}  // namespace

unsigned long CUtf8DecodeReader::OnRead(wchar_t* out, unsigned long count) {
    return DecodeInto<CUtf8Codec>(out, count);
}

unsigned long CUtf16DecodeReader::OnRead(wchar_t* out, unsigned long count) {
    return DecodeInto<CUtf16Codec>(out, count);
}

// ---- encode readers --------------------------------------------------------------

template <class T>
bool CCharsetEncodeReader<T>::OnReset() {
    return ResetWithPending(this->m_source.Get(), m_pending, m_start);
}

// Fills out with whole characters only. It returns once something is written and the pending
// characters have run out, without reading the source again.
template <class T>
template <class TCodec>
unsigned long CCharsetEncodeReader<T>::EncodeInto(T* out, unsigned long count) {
    unsigned long written = 0;
    for (;;) {
        if (m_start == m_pending.size()) {
            // Characters that encode to nothing must not make an empty read
            // look like the end of the text.
            if (written > 0 || !this->HasSource()) return written;
            // Sized to at least 1 so that the read always asks for something, then cut to what
            // arrived; a size of 0 after that marks the end.
            m_pending.SetSize(std::max(this->m_source->GetPreferredBufferSize(), 1ul));
            m_pending.SetSize(
                this->m_source->Read(m_pending.data(), static_cast<unsigned long>(m_pending.size())));
            m_start = 0;
            if (m_pending.size() == 0) return 0;
        }
        const wchar_t character = m_pending[m_start];
        // The unsigned cast turns negative values into large ones, so this single test rejects
        // them too.
        if (static_cast<std::uint32_t>(character) > 0x10FFFF) {
            ++m_start;  // no code point: passed over
            continue;
        }
        T* const at = out + written;
        // The call with a null end serves only to get the length; the one below, given the real
        // end, does the writing.
        const std::size_t length = static_cast<std::size_t>(TCodec::Encode(at, nullptr, character) - at);
        // m_start has not moved, so a character that does not fit comes first in the next read.
        // With count 4 and 2 bytes written, a 3-byte character stays pending and 2 is returned.
        if (length > count - written) return written;
        TCodec::Encode(at, out + count, character);
        written += static_cast<unsigned long>(length);
        ++m_start;
    }
}

unsigned long CUtf8EncodeReader::OnRead(unsigned char* out, unsigned long count) {
    return EncodeInto<CUtf8Codec>(out, count);
}

unsigned long CUtf16EncodeReader::OnRead(unsigned short* out, unsigned long count) {
    return EncodeInto<CUtf16Codec>(out, count);
}

// The member definitions are in this source file, so other sources can link to these templates
// only for the unit types instantiated here: bytes for UTF-8 and 16-bit units for UTF-16.
template class CCharsetDecodeReader<unsigned char>;
template class CCharsetDecodeReader<unsigned short>;
template class CCharsetEncodeReader<unsigned char>;
template class CCharsetEncodeReader<unsigned short>;

}  // namespace ZAZ
