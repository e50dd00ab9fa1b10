// Text encodings of byte streams: naming and detecting them, and transcoding
// a byte stream of text from one Unicode encoding form into another, lazily,
// as the result is read.
//
// The chain is bytes -> (byte-order decode reader ->) decode reader ->
// characters (wchar_t code points) -> encode reader (-> byte-order encode
// reader) -> bytes. All readers are reference-counted, read-only, not
// seekable, and hold a reference to their source. Decode readers put U+FFFD in
// place of each undecodable sequence and report 0x80300041 "Invalid UTF8." or
// 0x80300042 "Invalid UTF16." to their error context (not owned); a source
// that ends inside a sequence is reported on every read that finds it ended.
// Encode readers report nothing; they pass over values that are no code point
// and deliver nothing when the room offered cannot hold the next character
// (offer at least 4 bytes or 2 units). Reads throw the out-of-memory error
// when a pending buffer cannot grow. Used by one thread at a time.
#pragma once

#include <cstdint>

#include "radeze/bsebuffer.h"
#include "radeze/bsefilterbyteorder.h"

namespace ZAZ {

inline constexpr TPDFErrorCode kErrorInvalidUTF8 = 0x80300041;
inline constexpr TPDFErrorCode kErrorInvalidUTF16 = 0x80300042;

// Kind and byte order of a text encoding; as a 16-bit value kind | order << 8
// (0x0002 UTF-8, 0x0103 UTF-16LE, 0x0203 UTF-16BE, 0x0104 UTF-32LE, 0x0204
// UTF-32BE; kind 0 means "not stated, to be detected").
class CByteEncoding {
public:
    enum TKind : unsigned char { eNotStated = 0, eUTF8 = 2, eUTF16 = 3, eUTF32 = 4 };

    constexpr CByteEncoding(unsigned short value = 0)
        : m_kind(static_cast<unsigned char>(value & 0xFF)), m_order(static_cast<TByteOrder>(value >> 8)) {}
    constexpr CByteEncoding(TKind kind, TByteOrder order) : m_kind(kind), m_order(order) {}

    constexpr unsigned char GetKind() const { return m_kind; }
    constexpr TByteOrder GetOrder() const { return m_order; }
    constexpr unsigned short GetValue() const { return static_cast<unsigned short>(m_kind | m_order << 8); }
    constexpr bool HasKind() const { return m_kind != eNotStated; }

    friend constexpr bool operator==(CByteEncoding, CByteEncoding) = default;

    // The display name, as "UTF-16 (BE)"; "unkown" for no known kind.
    operator const char*() const;

private:
    unsigned char m_kind;
    TByteOrder m_order;
};

// Length of the UTF-8 sequence that a lead byte starts; 0 for bytes that
// start none.
extern const unsigned char Utf8CharWidth[256];

// The encoding of the text in stream, from its byte-order mark or else from
// up to maxBytes (at least 4) bytes of content; kind 0 when none is
// recognised (pure ASCII among them). The stream is reset first and left
// after the bytes read.
CByteEncoding DetectStreamEncoding(IBasicStream<unsigned char>* stream, unsigned long maxBytes);

// The characters of the byte stream in encoding (detected when its kind is 0,
// else fallback). Empty for a missing or invalid stream, an unusable kind, or
// UTF-32 without byte order; UTF-16 without byte order delivers no text.
CObjectPtr<IBasicStream<wchar_t>> DecodeStream(IBasicStream<unsigned char>* stream, CByteEncoding encoding,
                                               CByteEncoding fallback, IErrorContext* context);

// The characters of stream encoded as bytes in encoding. Empty for a missing
// or invalid stream, an unusable kind, or UTF-16/32 without byte order.
CObjectPtr<IBasicStream<unsigned char>> EncodeStream(IBasicStream<wchar_t>* stream, CByteEncoding encoding,
                                                     IErrorContext* context);

// The text of stream, from its first byte (a byte-order mark is kept as
// U+FEFF), in the target encoding. The source encoding is detected when its
// kind is 0, else fallback; equal source and target give the stream itself.
// Empty for a missing or invalid stream, a target of kind 0 or an encoding
// that cannot be had.
CObjectPtr<IBasicStream<unsigned char>> TranscodeStream(IBasicStream<unsigned char>* stream,
                                                        CByteEncoding target, CByteEncoding source,
                                                        CByteEncoding fallback, IErrorContext* context);

// Hooks shared by the charset readers: no length, position, skipping, seeking
// or writing.
template <class T, class U>
class CCharsetReader : public CBasicFilter<T, U> {
public:
    using CBasicFilter<T, U>::CBasicFilter;

    long long OnGetLength() const override { return -1; }
    bool OnIsSeekable() const override { return false; }
    long long OnTell() const override { return -1; }
    bool OnSeek(long long) override { return false; }
    // Half the source's; 0 without a source.
    unsigned long OnGetPreferredBufferSize() const override {
        return this->HasSource() ? this->m_source->GetPreferredBufferSize() / 2 : 0;
    }
};

// Characters from a stream of code units U. Units read and not yet decoded
// wait in the pending buffer, from m_start to its element count.
template <class U>
class CCharsetDecodeReader : public CCharsetReader<wchar_t, U> {
public:
    using CCharsetReader<wchar_t, U>::CCharsetReader;

    // Resets the source; on success nothing is pending any more.
    bool OnReset() override;

protected:
    // Decodes into out with TCodec: Width(unit) (units of the sequence a unit
    // starts), Decode (as UTF8_to_UTF32_char) and kError.
    template <class TCodec>
    unsigned long DecodeInto(wchar_t* out, unsigned long count);

private:
    std::size_t Pending() const { return m_pending.size() - m_start; }
    // Reads more units behind the pending ones, with room for at least
    // `needed` pending units; false when the source delivers nothing.
    bool Refill(std::size_t needed);

    CBuffer<U, false, 0> m_pending;
    std::size_t m_start = 0;
};

// Code units T from a stream of characters.
template <class T>
class CCharsetEncodeReader : public CCharsetReader<T, wchar_t> {
public:
    using CCharsetReader<T, wchar_t>::CCharsetReader;

    bool OnReset() override;

protected:
    // Encodes into out with TCodec: Encode (as UTF32_to_UTF8_char).
    template <class TCodec>
    unsigned long EncodeInto(T* out, unsigned long count);

private:
    CBuffer<wchar_t, false, 0> m_pending;
    std::size_t m_start = 0;
};

class CUtf8DecodeReader : public CCharsetDecodeReader<unsigned char> {
public:
    using CCharsetDecodeReader::CCharsetDecodeReader;
    unsigned long OnRead(wchar_t* out, unsigned long count) override;
};

class CUtf16DecodeReader : public CCharsetDecodeReader<unsigned short> {
public:
    using CCharsetDecodeReader::CCharsetDecodeReader;
    unsigned long OnRead(wchar_t* out, unsigned long count) override;
};

class CUtf8EncodeReader : public CCharsetEncodeReader<unsigned char> {
public:
    using CCharsetEncodeReader::CCharsetEncodeReader;
    unsigned long OnRead(unsigned char* out, unsigned long count) override;
};

class CUtf16EncodeReader : public CCharsetEncodeReader<unsigned short> {
public:
    using CCharsetEncodeReader::CCharsetEncodeReader;
    unsigned long OnRead(unsigned short* out, unsigned long count) override;
};

}  // namespace ZAZ
