/*
 * Reads and writes ASN.1 values in their BER and DER encodings. Decoding moves one read position,
 * m_nPosition, through m_buffer and builds a tree of CDataValue objects by recursion. Encoding
 * sends visitors through such a tree: CDERSizeComputer adds up the size, then CDEREncoder appends
 * to a buffer of that size, so the two must agree on the length of a value. Inner steps report a
 * reason or false, which DecodeValue, AddEncoding and Encode turn into the last error. CScanner
 * measures raw encoded data without building a tree.
 */
#include "cvrnsig/sigmessage.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bseerror.h"
#include "radeze/bselog.h"
#include "radeze/bsethread.h"

namespace SIG {

namespace {

using ZAZ::Logging::sz_Libsig;

constexpr TPDFErrorCode kCorruptData = 0x80300110;
constexpr char kDecodeErrorPrefix[] = "Unable to decode corrupt ASN.1 data. ";
constexpr char kEncodeError[] = "Unable to encode corrupt ASN.1 data.";

constexpr char kLengthOutOfRange[] = "Length out of range.";
constexpr char kPrimitiveIndefinite[] = "Indefinite form used for primitive type.";
constexpr char kInvalidCms[] = "Invalid CMS.";
constexpr char kTooDeep[] = "Nesting too deep.";
constexpr char kTagOutOfRange[] = "Tag number out of range.";
constexpr char kTooLarge[] = "Message too large.";

ZAZ::CError* CorruptError(const char* text) {
    return new ZAZ::CError(kCorruptData, "error", text);
}

ZAZ::CError* DecodeError(const char* reason) {
    return CorruptError((std::string(kDecodeErrorPrefix) + reason).c_str());
}

// Base-128 groups of a subidentifier or long tag number.
int Base128Groups(std::uint64_t value) {
    // Zero still takes one group. 127 takes one and 128 takes two.
    int groups = 1;
    while ((value >>= 7) != 0) ++groups;
    return groups;
}

// Octets after the first length octet: as few as the low 32 bits need.
int LongLengthOctets(std::size_t size) {
    const auto value = static_cast<std::uint32_t>(size);
    return value > 0xFFFFFF ? 4 : value > 0xFFFF ? 3 : value > 0xFF ? 2 : 1;
}

// The first length octet is counted too: 127 takes 1 octet, 128 takes 2 (81 80) and 300 takes 3
// (82 01 2C).
std::size_t LengthSize(std::size_t size) {
    return size < 0x80 ? 1 : 1 + LongLengthOctets(size);
}

// Minimal two's-complement octets of a 32-bit value.
int IntegerOctets(int value) {
    // The top bit of the first octet is the sign, so 127 fits one octet but 128 needs two (00 80);
    // a lone 80 would read as -128.
    if (value >= -128 && value <= 127) return 1;
    if (value >= -32768 && value <= 32767) return 2;
    if (value >= -8388608 && value <= 8388607) return 3;
    return 4;
}

// Writes the subidentifiers of an identifier into out (room for 10 octets
// per arc); the first two arcs share one.
std::size_t WriteSubidentifiers(const std::uint64_t* arcs, int count, unsigned char* out) {
    std::size_t length = 0;
    // Writes the most significant group first, with the high bit set on all groups but the last:
    // 840 becomes 86 48.
    const auto put = [&](std::uint64_t value) {
        for (int shift = 7 * (Base128Groups(value) - 1); shift > 0; shift -= 7)
            out[length++] = static_cast<unsigned char>(0x80 | ((value >> shift) & 0x7F));
        out[length++] = static_cast<unsigned char>(value & 0x7F);
    };
    if (count <= 0) return 0;
    // For 1.2.840 the first subidentifier is 40 * 1 + 2 = 42, written as 2A. A lone first arc is
    // treated as if a second arc of 0 followed.
    put(40 * arcs[0] + (count > 1 ? arcs[1] : 0));
    for (int i = 2; i < count; ++i) put(arcs[i]);
    return length;
}

// Has to count exactly what WriteSubidentifiers writes. It reads arcs[0] unasked, so count must be
// at least 1.
std::size_t SubidentifierSize(const std::uint64_t* arcs, int count) {
    std::size_t size = Base128Groups(40 * arcs[0] + (count > 1 ? arcs[1] : 0));
    for (int i = 2; i < count; ++i) size += Base128Groups(arcs[i]);
    return size;
}

// A 64-bit arc needs at most ten groups of 7 bits.
constexpr std::size_t kMaxOidContent = CObjectIdentifier::kMaxArcs * 10;

bool LogUnrepresentable() {
    CVRN_LOG_ERROR(sz_Libsig, "OnObjectIdentifier(): identifier not representable");
    return false;
}

}  // namespace

// ------------------------------------------------------------ message

CMessage::CMessage(std::size_t n) : m_buffer(n) {}

// The buffer is exactly as long as the data, so AddByte has no room left afterwards. With n of 0,
// data may be null.
CMessage::CMessage(const void* data, std::size_t n) : m_nLength(n), m_buffer(n) {
    if (n != 0) std::memcpy(m_buffer.data(), data, n);
}

// The size must be read before bytes is moved from, which holds as long as m_nLength is declared
// ahead of m_buffer.
CMessage::CMessage(TBytes&& bytes) : m_nLength(bytes.size()), m_buffer(std::move(bytes)) {}

TBytes CMessage::TakeBytes() {
    // The buffer may be larger than what was written, so it is trimmed to the used length before
    // it is handed over.
    m_buffer.SetSize(m_nLength);
    TBytes bytes(std::move(m_buffer));
    m_nPosition = 0;
    m_nLength = 0;
    return bytes;
}

bool CMessage::Read(ZAZ::IBasicStream<unsigned char>* stream) {
    ZAZ::CLastErrorSetter lastError;
    if (!ZAZ::IsValidPointer(stream) || !stream->OnIsValid() || !stream->OnReset()) {
        lastError.Propagate();
        return false;
    }
    // Refused before reading: a longer message could not be decoded.
    if (stream->OnGetLength() > static_cast<long long>(kMaxMessageSize)) {
        lastError = DecodeError(kTooLarge);
        return false;
    }
    TBytes bytes;
    if (!stream->OnReadToEnd(bytes)) {
        lastError.Propagate();
        return false;
    }
    // Checked again on the octets that really arrived, as the length announced by the stream need
    // not match them.
    if (bytes.size() > kMaxMessageSize) {
        lastError = DecodeError(kTooLarge);
        return false;
    }
    // The message changes only once the whole read has succeeded, so a failed read leaves the
    // earlier content in place.
    m_nLength = bytes.size();
    m_buffer = std::move(bytes);
    return true;
}

// Appends through AddByte, which does not grow the buffer, so the message must have been created
// with enough room; false is returned once it is full.
bool CMessage::ReadHex(ZAZ::IBasicStream<unsigned char>* stream) {
    if (!ZAZ::IsValidPointer(stream)) return false;
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input(
        new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(stream), false, 8192));
    if (!input->OnIsValid()) return false;
    const auto digit = [](int c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return c;
    };
    for (;;) {
        const int high = input->ReadChar();
        // The second digit is not requested once the input has ended. An odd last digit is
        // dropped: 4A3 gives the single octet 4A.
        const int low = high < 0 ? -1 : input->ReadChar();
        if (low < 0) return true;
        if (!AddByte(static_cast<unsigned char>(digit(high) * 16 + digit(low)))) return false;
    }
}

bool CMessage::WriteHex(ZAZ::IBasicStream<unsigned char>* stream) const {
    if (!ZAZ::IsValidPointer(stream) || !stream->OnIsValid()) return false;
    const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(new ZAZ::CBufferedOutputStream(stream, false));
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Covers the used length, not the whole buffer. The high half comes first, so 0x4A is written
    // as 4A.
    for (std::size_t i = 0; i < m_nLength; ++i) {
        if (!output->WriteChar(kDigits[m_buffer[i] >> 4]) || !output->WriteChar(kDigits[m_buffer[i] & 15]))
            return false;
    }
    // Characters may still sit in the output buffer, so the write has succeeded only if the flush
    // has.
    return output->Flush();
}

// ------------------------------------------------------------ decoding

ZAZ::CObjectPtr<CDataValue> CMessage::Decode() {
    // Decode starts over at the first octet, while DecodeValue goes on from the current position
    // and can so read values that follow one another.
    m_nPosition = 0;
    return DecodeValue();
}

ZAZ::CObjectPtr<CDataValue> CMessage::DecodeValue() {
    ZAZ::CLastErrorSetter lastError;
    if (m_nLength > kMaxMessageSize) {
        CVRN_LOG_ERROR(sz_Libsig, "DecodeValue(): {}", kTooLarge);
        lastError = DecodeError(kTooLarge);
        return nullptr;
    }
    // Set where the recursion passes the depth limit and tested by the levels above it on the way
    // back, so it must be cleared before a new value is decoded.
    m_bTooDeep = false;
    TDecoded decoded = DecodeAt(0);
    // A null value without a failure sets no error here. It arises at the end of the data, at an
    // end-of-contents octet and for types that need content but have none.
    if (decoded.failure != nullptr) lastError = DecodeError(decoded.failure);
    return std::move(decoded.value);
}

CMessage::TDecoded CMessage::Failed(const char* reason) {
    CVRN_LOG_ERROR(sz_Libsig, "DecodeValue(): {}", reason);
    return {nullptr, reason};
}

// The identifier and length octets at the read position, which moves past
// them. False with no failure at the data end and at an end-of-contents
// octet (only its first octet consumed).
bool CMessage::ReadHeader(THeader& header, TDecoded& failed) {
    const unsigned char* data = m_buffer.data();
    std::size_t pos = static_cast<std::size_t>(m_nPosition);
    if (pos >= m_nLength) return false;
    const unsigned char identifier = data[pos++];
    m_nPosition = static_cast<int>(pos);
    if (identifier == 0) return false;
    // The top two bits are the class, the next one marks constructed content and the low five hold
    // the tag: 30 is a constructed SEQUENCE of class 0, A0 a constructed value of class 0x80 with
    // tag 0.
    header.cls = identifier & 0xC0;
    header.constructed = (identifier & kFlagConstructed) != 0;
    std::uint64_t tag = identifier & 0x1F;
    // Data that ends inside a tag number leaves a value without content.
    bool cut = false;
    // A tag of 31 announces the long form, in which 7-bit groups follow while the high bit is set:
    // 1F 81 01 gives 1 * 128 + 1 = 129.
    if (tag == 0x1F) {
        tag = 0;
        for (bool more = true; more;) {
            cut = pos >= m_nLength;
            const unsigned char group = cut ? 0 : data[pos++];
            tag = tag << 7 | (group & 0x7F);
            m_nPosition = static_cast<int>(pos);
            // Tested after each group, so that an oversized number is refused before all of its
            // groups are read.
            if (tag > kMaxTagNumber) {
                failed = Failed(kTagOutOfRange);
                return false;
            }
            more = !cut && (group & 0x80) != 0;
        }
    }
    header.id = static_cast<int>(tag);
    header.indefinite = false;
    std::size_t declared = 0;
    // If the data ends before the length octet, declared stays 0 and the value has empty content.
    if (!cut && pos < m_nLength && !ReadLength(pos, header.indefinite, declared, failed)) return false;
    // The position now stands on the first content octet. As the size is cut to what is left (10
    // declared with 4 left gives 4), DecodePrimitive can take its content without another bounds
    // check.
    m_nPosition = static_cast<int>(pos);
    // A length past the data is cut to it.
    header.size = header.indefinite ? 0 : std::min(declared, m_nLength - pos);
    return true;
}

// The caller ensures that pos is inside the data, since the first octet is read without a test.
bool CMessage::ReadLength(std::size_t& pos, bool& indefinite, std::size_t& declared, TDecoded& failed) {
    const unsigned char first = m_buffer[pos++];
    if (first == 0x80) {
        indefinite = true;
        return true;
    }
    if (first < 0x80) {
        declared = first;
        return true;
    }
    // The low seven bits count the length octets that follow, and more than four are refused.
    const int octets = first & 0x7F;
    if (octets > 4) {
        m_nPosition = static_cast<int>(pos);
        failed = Failed(kLengthOutOfRange);
        return false;
    }
    std::uint32_t value = 0;
    // 82 01 2C gives 1 * 256 + 44 = 300. Octets missing at the end of the data count as zero.
    for (int i = 0; i < octets; ++i) value = value << 8 | (pos < m_nLength ? m_buffer[pos++] : 0);
    // Sizes are later added to the int read position, so a length must fit a positive int. The
    // position moves to the data end, leaving nothing more to read.
    if (value > 0x7FFFFFFF) {
        m_nPosition = static_cast<int>(m_nLength);
        failed = Failed(kLengthOutOfRange);
        return false;
    }
    declared = value;
    return true;
}

// Decodes the value at the read position and, through DecodeChildren, the values inside it. A null
// value with no reason means that there was none to give.
CMessage::TDecoded CMessage::DecodeAt(int depth) {
    THeader header;
    TDecoded failed;
    if (!ReadHeader(header, failed)) return failed;
    const int id = header.id;
    if (header.indefinite) {
        if (header.cls == 0 && id != kTagBitString && id != kTagOctetString && id != kTagSequence &&
            id != kTagSet) {
            CVRN_LOG_ERROR(sz_Libsig, "DecodeValue(): Indefinite form used for primitive type (tag {:d}).",
                           id);
            return {nullptr, kPrimitiveIndefinite};
        }
        if (header.cls != 0 && !header.constructed) return Failed(kInvalidCms);
    }
    // In class 0 the tag alone decides whether there are children, so the constructed bit is not
    // consulted for SEQUENCE and SET. In the other classes that bit is the sole sign.
    const bool structured = header.cls != 0 ? header.constructed : id == kTagSequence || id == kTagSet;
    // A string of class 0 may be split into pieces, which are values with headers of their own.
    const bool pieces =
        header.cls == 0 && header.constructed && (id == kTagBitString || id == kTagOctetString);
    if (!structured && !pieces) return DecodePrimitive(header);
    // Bounds the recursion. Primitive values have already returned above, so they are still read
    // at the limit itself.
    if (depth >= kMaxNestingDepth) {
        m_bTooDeep = true;
        return Failed(kTooDeep);
    }
    // Has a meaning only in the definite form; in the indefinite form size is 0 and end is not
    // used.
    const std::size_t end = static_cast<std::size_t>(m_nPosition) + header.size;
    ZAZ::CObjectPtr<CDataValue> value;
    if (pieces) {
        value = DecodeConstructedString(id, depth, header.indefinite, end);
    } else {
        value = new CStructValue(header.cls, id);
        DecodeChildren(*value, depth, header.indefinite, end);
    }
    // Exceeding the depth discards the whole tree. Other failures further down just end the list
    // they occur in, and the children read before them are kept.
    if (m_bTooDeep) return {nullptr, kTooDeep};
    return {std::move(value)};
}

// A primitive value; the read position moves past its content.
CMessage::TDecoded CMessage::DecodePrimitive(const THeader& header) {
    // Must be taken before the position moves past the content below.
    const unsigned char* content = m_buffer.data() + m_nPosition;
    const std::size_t size = header.size;
    const int id = header.id;
    m_nPosition += static_cast<int>(size);
    // Outside class 0 the tag does not tell the type, so the raw content is kept with its class
    // and tag.
    if (header.cls != 0) return {new CStringValue(header.cls, id, content, size)};
    switch (id) {
        case kTagBoolean:
            // Null without a failure: no error is set, but in a list of children it ends the list.
            if (size == 0) return {};
            return {new CBooleanValue(content[0] != 0)};
        case kTagInteger:
        case kTagEnumerated: {
            if (size == 0) return {};
            // More than four octets do not fit the 32-bit value, so the content is kept as it
            // stands.
            if (size > 4) return {new CStringValue(0, id, content, size)};
            // The first octet's sign extended.
            std::uint32_t value = (content[0] & 0x80) != 0 ? ~std::uint32_t{0} : 0;
            // FF 7F starts from FFFFFFFF, stays so after FF and ends as FFFFFF7F, which is -129.
            // Starting from zero would give 65407.
            for (std::size_t i = 0; i < size; ++i) value = value << 8 | content[i];
            return {new CIntegerValue(id, static_cast<int>(value), content, size)};
        }
        case kTagBitString:
            if (size == 0) return {};
            // The first content octet tells how many bits of the last octet are unused: 04 F0 is
            // the octet F0 with 4 unused bits.
            return {new CBitStringValue(content + 1, size - 1, content[0])};
        case kTagOctetString:
            return {new COctetStringValue(content, size)};
        case kTagNull:
            return {new CNullValue};
        case kTagObjectIdentifier:
            if (size == 0) return {};
            return {DecodeObjectIdentifier(content, size)};
        default:
            return {new CStringValue(0, id, content, size)};
    }
}

// Definite form: up to the end of the parent's content. Indefinite form: up
// to the end-of-contents pair, whose second octet is skipped. A child that
// gives no value ends the list either way.
void CMessage::DecodeChildren(CDataValue& parent, int depth, bool indefinite, std::size_t end) {
    for (;;) {
        // Tested before the header is read, so empty content gives a parent without children.
        if (!indefinite && static_cast<std::size_t>(m_nPosition) >= end) return;
        TDecoded child = DecodeAt(depth + 1);
        if (m_bTooDeep) return;
        // The child's failure reason is not passed on. It has been logged, and the parent keeps
        // the children added so far.
        if (child.value == nullptr) break;
        parent.OnAdd(child.value);
    }
    // In 30 80 05 00 00 00 the null value ends at offset 4, ReadHeader consumes the first zero of
    // the pair and this step moves from 5 to 6. The test keeps the position within the data if the
    // pair is cut off.
    if (indefinite && static_cast<std::size_t>(m_nPosition) < m_nLength) ++m_nPosition;
}

// The pieces of a constructed string joined; a bit string keeps the initial
// octet of its last bit-string piece.
ZAZ::CObjectPtr<CDataValue> CMessage::DecodeConstructedString(int tag, int depth, bool indefinite,
                                                              std::size_t end) {
    // A temporary list that lets DecodeChildren do the reading. A piece may be constructed itself
    // and arrives here already joined.
    const ZAZ::CObjectPtr<CStructValue> pieces(new CStructValue(0, tag));
    DecodeChildren(*pieces, depth, indefinite, end);
    TBytes joined;
    int unusedBits = 0;
    for (int i = 0; i < pieces->OnGetCount(); ++i) {
        const CDataValue* piece = pieces->OnGetAt(i);
        if (const auto* bits = dynamic_cast<const CBitStringValue*>(piece))
            unusedBits = bits->GetUnusedBits();
        const std::size_t size = piece->OnGetSize();
        if (size == 0) continue;
        const std::size_t at = joined.size();
        // Growing must keep the octets joined so far, as the new piece is copied in behind them.
        joined.SetSize(at + size);
        std::memcpy(joined.data() + at, piece->OnGetData(), size);
    }
    if (tag == kTagOctetString) return new COctetStringValue(joined.data(), joined.size());
    return new CBitStringValue(joined.data(), joined.size(), unusedBits);
}

// Subidentifiers of 7-bit groups; one still open at the end is dropped. An
// identifier beyond 64-bit arcs or kMaxArcs keeps its content instead.
ZAZ::CObjectPtr<CDataValue> CMessage::DecodeObjectIdentifier(const unsigned char* content, std::size_t size) {
    const ZAZ::CObjectPtr<CObjectIdentifier> oid(new CObjectIdentifier);
    std::uint64_t value = 0;
    bool first = true;
    bool fits = true;
    for (std::size_t i = 0; i < size && fits; ++i) {
        // Tested before the shift: a value above 2^57 - 1 would lose its top bits when moved by 7.
        fits = value <= (~std::uint64_t{0} >> 7);
        value = value << 7 | (content[i] & 0x7F);
        // A set high bit means that the subidentifier goes on, so value is kept and the next group
        // is added to it.
        if (!fits || (content[i] & 0x80) != 0) continue;
        if (first) {
            // The first subidentifier holds two arcs, 40 times the top arc plus the second: 42
            // gives 1.2 and 120 gives 2.40. The top arc is at most 2, so all values from 80 up
            // belong to it.
            const std::uint64_t top = value >= 80 ? 2 : value >= 40 ? 1 : 0;
            oid->AddArc(top);
            fits = oid->AddArc(value - 40 * top);
            first = false;
        } else {
            fits = oid->AddArc(value);
        }
        value = 0;
    }
    if (!fits) {
        // Reached when an arc is too wide or when AddArc has refused one. The raw content is kept,
        // so the value is not lost.
        oid->SetWide(content, size);
        return oid.Get();
    }
    // Like empty content, no complete subidentifier gives no value.
    if (oid->GetArcCount() == 0) return nullptr;
    return oid.Get();
}

// ------------------------------------------------------------ encoding

std::size_t CMessage::ComputeSize(int iFlags, int id, std::size_t nSize) {
    // The class and constructed bits share the first octet with the tag, so iFlags does not affect
    // the size. Tag 4 with 300 octets takes 1 + 3 + 300 = 304, and tag 31 needs a second
    // identifier octet.
    const std::size_t identifier =
        id >= 0 && id <= 30 ? 1 : 1 + Base128Groups(static_cast<std::uint32_t>(id));
    return identifier + LengthSize(nSize) + nSize;
}

bool CMessage::AddByte(unsigned char byte) {
    // The buffer has a fixed size and does not grow here, so a size computed too small shows up as
    // a failed write.
    if (m_nLength >= m_buffer.size()) return false;
    m_buffer[m_nLength++] = byte;
    return true;
}

bool CMessage::AddData(const void* data, std::size_t size) {
    // Comparing with the room left avoids the overflow that adding size to m_nLength could bring.
    // It relies on m_nLength not exceeding the buffer size.
    if (size > m_buffer.size() - m_nLength) return false;
    if (size != 0) std::memcpy(m_buffer.data() + m_nLength, data, size);
    m_nLength += size;
    return true;
}

bool CMessage::WriteEncoding(int iFlags, int id, const void* data, std::size_t nSize) {
    bool written = true;
    // Once a byte fails to fit, written stays false and the later calls do nothing. Octets already
    // added are not taken back.
    const auto put = [&](unsigned char byte) { return written = written && AddByte(byte); };
    if (id >= 0 && id <= 30) {
        put(static_cast<unsigned char>(iFlags | id));
    } else {
        const auto tag = static_cast<std::uint32_t>(id);
        put(static_cast<unsigned char>(iFlags | 0x1F));
        for (int shift = 7 * (Base128Groups(tag) - 1); shift > 0; shift -= 7)
            put(static_cast<unsigned char>(0x80 | ((tag >> shift) & 0x7F)));
        put(static_cast<unsigned char>(tag & 0x7F));
    }
    if (nSize < 0x80) {
        put(static_cast<unsigned char>(nSize));
    } else {
        // For 300 this writes 82, then 01 and 2C, the most significant octet first. The count must
        // match the one in LengthSize.
        const int octets = LongLengthOctets(nSize);
        put(static_cast<unsigned char>(0x80 | octets));
        for (int i = octets - 1; i >= 0; --i) put(static_cast<unsigned char>(nSize >> (8 * i)));
    }
    // Tells the two failures apart in the log: 0 if the header did not fit, 1 if the content did
    // not.
    const int failure = written ? 1 : 0;
    if (written && AddData(data, nSize)) return true;
    CVRN_LOG_ERROR(sz_Libsig, "AddEncoding(): throw {:d}, iFlags = {:d}, id = {:d}, nSize = {:d}", failure,
                   iFlags, id, nSize);
    return false;
}

// The entry for callers that expect the last error to be set; the encoder uses WriteEncoding,
// which only logs.
bool CMessage::AddEncoding(int iFlags, int id, const void* data, std::size_t nSize) {
    ZAZ::CLastErrorSetter lastError;
    if (WriteEncoding(iFlags, id, data, nSize)) return true;
    lastError = CorruptError(kEncodeError);
    return false;
}

bool CMessage::EncodeTree(CDataValue* value) {
    if (value == nullptr) return false;
    // An empty buffer is sized to fit the value. One that already has a size is kept and appended
    // to, which lets CDEREncoder::OnStructValue encode several children into one message.
    if (m_buffer.size() == 0) {
        CDERSizeComputer sizer;
        value->OnVisit(&sizer);
        m_buffer.SetSize(sizer.GetTotal());
    }
    CDEREncoder encoder(*this);
    return value->OnVisit(&encoder);
}

bool CMessage::Encode(const ZAZ::CObjectPtr<CDataValue>& value) {
    ZAZ::CLastErrorSetter lastError;
    if (EncodeTree(value)) return true;
    lastError = CorruptError(kEncodeError);
    return false;
}

// ------------------------------------------------------------ size computer

bool CDERSizeComputer::OnNullValue() {
    m_nTotal += 2;
    return true;
}

bool CDERSizeComputer::OnBooleanValue(bool) {
    m_nTotal += 3;
    return true;
}

bool CDERSizeComputer::OnIntegerValue(int id, int value) {
    // Must use the same octet count as CDEREncoder::OnIntegerValue, or the buffer would come out
    // too small or too large.
    m_nTotal += CMessage::ComputeSize(0, id, IntegerOctets(value));
    return true;
}

bool CDERSizeComputer::OnStringValue(int iFlags, int id, const void*, std::size_t size) {
    m_nTotal += CMessage::ComputeSize(iFlags, id, size);
    return true;
}

// Neither this nor the encoder adds an octet for the unused bits, so the data passed in has to
// begin with it.
bool CDERSizeComputer::OnBitStringValue(const void*, std::size_t size) {
    m_nTotal += CMessage::ComputeSize(0, kTagBitString, size);
    return true;
}

bool CDERSizeComputer::OnOctetStringValue(const void*, std::size_t size) {
    m_nTotal += CMessage::ComputeSize(0, kTagOctetString, size);
    return true;
}

bool CDERSizeComputer::OnObjectIdentifier(const std::uint64_t* arcs, int count) {
    if (count < 0) return false;
    m_nTotal +=
        count == 0 ? 2 : CMessage::ComputeSize(0, kTagObjectIdentifier, SubidentifierSize(arcs, count));
    return true;
}

bool CDERSizeComputer::OnStructValue(int iFlags, int id, TChildren& children) {
    // The content is summed separately because the number of length octets depends on it: 130
    // octets of content give 1 + 2 + 130 = 133.
    CDERSizeComputer content;
    for (CDataValue* child : Elements(children))
        if (child == nullptr || !child->OnVisit(&content)) return false;
    m_nTotal += CMessage::ComputeSize(iFlags, id, content.m_nTotal);
    return true;
}

bool CDERSizeComputer::OnSequence(TChildren& children) {
    return OnStructValue(kFlagConstructed, kTagSequence, children);
}

// Sorting the elements does not change their total size, so a set is measured like any other
// structure.
bool CDERSizeComputer::OnSet(int iFlags, int id, TChildren& children) {
    return OnStructValue(iFlags, id, children);
}

bool CDERSizeComputer::OnEncodedValue(const void*, std::size_t size) {
    m_nTotal += size;
    return true;
}

// ------------------------------------------------------------ encoder

bool CDEREncoder::OnNullValue() {
    return m_target.WriteEncoding(0, kTagNull, nullptr, 0);
}

bool CDEREncoder::OnBooleanValue(bool value) {
    // DER allows FF alone for true.
    const unsigned char octet = value ? 0xFF : 0x00;
    return m_target.WriteEncoding(0, kTagBoolean, &octet, 1);
}

bool CDEREncoder::OnIntegerValue(int id, int value) {
    const int octets = IntegerOctets(value);
    unsigned char content[4];
    const auto bits = static_cast<std::uint32_t>(value);
    // The most significant octet goes first: -129 takes two octets, FF and 7F.
    for (int i = 0; i < octets; ++i) content[i] = static_cast<unsigned char>(bits >> (8 * (octets - 1 - i)));
    return m_target.WriteEncoding(0, id, content, octets);
}

bool CDEREncoder::OnStringValue(int iFlags, int id, const void* data, std::size_t size) {
    return m_target.WriteEncoding(iFlags, id, data, size);
}

bool CDEREncoder::OnBitStringValue(const void* data, std::size_t size) {
    return m_target.WriteEncoding(0, kTagBitString, data, size);
}

bool CDEREncoder::OnOctetStringValue(const void* data, std::size_t size) {
    return m_target.WriteEncoding(0, kTagOctetString, data, size);
}

bool CDEREncoder::OnObjectIdentifier(const std::uint64_t* arcs, int count) {
    if (count < 0) return LogUnrepresentable();
    // Large enough for kMaxArcs arcs, so count must not exceed that.
    unsigned char content[kMaxOidContent];
    const std::size_t size = WriteSubidentifiers(arcs, count, content);
    return m_target.WriteEncoding(0, kTagObjectIdentifier, content, size);
}

// The content is built in a message of exactly its size before the header,
// whose length octets depend on it, is written.
bool CDEREncoder::OnStructValue(int iFlags, int id, TChildren& children) {
    CDERSizeComputer sizer;
    // A null child is passed over here, but EncodeTree refuses it below, so the structure fails as
    // a whole.
    for (CDataValue* child : Elements(children))
        if (child != nullptr) child->OnVisit(&sizer);
    CMessage content(sizer.GetTotal());
    for (CDataValue* child : Elements(children))
        if (!content.EncodeTree(child)) return false;
    return m_target.WriteEncoding(iFlags, id, content.GetData(), content.GetLength());
}

bool CDEREncoder::OnSequence(TChildren& children) {
    return OnStructValue(kFlagConstructed, kTagSequence, children);
}

// Each element is encoded on its own so that the encodings can be sorted.
bool CDEREncoder::OnSet(int iFlags, int id, TChildren& children) {
    // With at most one element there is nothing to sort.
    if (children.size() <= 1) return OnStructValue(iFlags, id, children);
    std::vector<ZAZ::CObjectPtr<CEncodedValue>> encodings;
    encodings.reserve(static_cast<std::size_t>(children.size()));
    std::size_t total = 0;
    for (CDataValue* child : Elements(children)) {
        if (child == nullptr) return false;
        CDERSizeComputer sizer;
        child->OnVisit(&sizer);
        CMessage element(sizer.GetTotal());
        if (!element.EncodeTree(child)) return false;
        // The length has to be read before the element is moved into its CEncodedValue.
        total += element.GetLength();
        encodings.emplace_back(new CEncodedValue(std::move(element)));
    }
    // DER orders the elements of a SET OF by their encodings. Elements that compare equal keep
    // their given order.
    std::stable_sort(encodings.begin(), encodings.end(),
                     [](const auto& a, const auto& b) { return compare_set_of_items(a.Get(), b.Get()) < 0; });
    CMessage content(total);
    for (const auto& encoding : encodings)
        if (!content.AddData(encoding->OnGetData(), encoding->OnGetSize())) return false;
    return m_target.WriteEncoding(iFlags, id, content.GetData(), content.GetLength());
}

// The data is a complete encoding with its own header, so it is appended as it stands.
bool CDEREncoder::OnEncodedValue(const void* data, std::size_t size) {
    if (m_target.AddData(data, size)) return true;
    CVRN_LOG_ERROR(sz_Libsig, "OnEncodedValue(): throw {:d}, nSize = {:d}", 1, size);
    return false;
}

// ------------------------------------------------------------ SET order

int compare_set_of_items(CEncodedValue* a, CEncodedValue* b) {
    // A null item counts as an empty encoding.
    const std::size_t sizeA = a != nullptr ? a->OnGetSize() : 0;
    const std::size_t sizeB = b != nullptr ? b->OnGetSize() : 0;
    const auto* bytesA = static_cast<const unsigned char*>(sizeA != 0 ? a->OnGetData() : nullptr);
    const auto* bytesB = static_cast<const unsigned char*>(sizeB != 0 ? b->OnGetData() : nullptr);
    const std::size_t common = std::min(sizeA, sizeB);
    if (common != 0) {
        if (const int order = std::memcmp(bytesA, bytesB, common); order != 0) return order;
    }
    // The shorter encoding is treated as if filled up with zeros: 01 and 01 00 are equal, while 01
    // against 01 02 gives -2.
    for (std::size_t i = common; i < sizeA; ++i)
        if (bytesA[i] != 0) return bytesA[i];
    for (std::size_t i = common; i < sizeB; ++i)
        if (bytesB[i] != 0) return -bytesB[i];
    return 0;
}

// Takes pointers to the slots that hold the objects, as a qsort comparison does. An object that is
// not a CEncodedValue counts as null.
int compare_set_of_items(const void* a, const void* b) {
    const auto element = [](const void* p) {
        ZAZ::IObject* object = *static_cast<ZAZ::IObject* const*>(p);
        return ZAZ::IsValidPointer(object) ? dynamic_cast<CEncodedValue*>(object) : nullptr;
    };
    return compare_set_of_items(element(a), element(b));
}

// ------------------------------------------------------------ scanner

bool CScanner::Scan(const void* data, std::size_t size) {
    // Lengths of up to 8 octets fit the signed 64-bit length.
    constexpr int kMaxLengthOctets = 8;
    if (data == nullptr || size == 0) return false;
    const auto* p = static_cast<const unsigned char*>(data);
    const unsigned char* end = p + size;
    const unsigned char identifier = *p++;
    m_nClass = identifier & 0xC0;
    m_nConstructed = identifier & kFlagConstructed;
    std::uint64_t tag = identifier & 0x1F;
    // Set before the tag is read, so that data ending inside the header leaves an empty value at
    // the end of the data.
    m_nLength = 0;
    m_pContent = end;
    if (tag == 0x1F) {
        tag = 0;
        for (bool more = true; more;) {
            if (p == end) {
                m_nTag = static_cast<int>(tag);
                return true;
            }
            tag = tag << 7 | (*p & 0x7F);
            if (tag > kMaxTagNumber) return false;
            more = (*p++ & 0x80) != 0;
        }
    }
    m_nTag = static_cast<int>(tag);
    if (p == end) return true;
    const unsigned char first = *p++;
    std::int64_t length = first;
    if (first == 0x80) {
        // -1 marks the indefinite form; Skip relies on it.
        length = -1;
    } else if (first > 0x80) {
        const int octets = first & 0x7F;
        if (octets > kMaxLengthOctets) return false;
        std::uint64_t value = 0;
        for (int i = 0; i < octets; ++i) value = value << 8 | (p < end ? *p++ : 0);
        length = static_cast<std::int64_t>(value);
    }
    m_pContent = p;
    const std::int64_t remaining = end - p;
    // Cuts a length that runs past the data. It is also negative when eight length octets have the
    // top bit set.
    if (first != 0x80 && (length < 0 || length > remaining)) length = remaining;
    m_nLength = length;
    return true;
}

const void* CScanner::SkipValue(const void* data, std::size_t size) {
    const auto* start = static_cast<const unsigned char*>(data);
    // For null data the end equals the start, and Scan then refuses it.
    return Skip(start, start + (start != nullptr ? size : 0), 0);
}

const void* CScanner::Skip(const unsigned char* data, const unsigned char* end, int depth) {
    if (!Scan(data, static_cast<std::size_t>(end - data))) return nullptr;
    // In the definite form the end follows from the header, so the content is not looked at.
    if (m_nLength >= 0) return m_pContent + m_nLength;
    if (depth >= kMaxNestingDepth) return nullptr;
    // A scanner of its own, so that the fields of this one keep describing the outer value.
    CScanner inner;
    const unsigned char* p = m_pContent;
    while (p < end) {
        if (!inner.Scan(p, static_cast<std::size_t>(end - p))) return nullptr;
        // The end-of-contents pair: in 30 80 05 00 00 00 the null value moves p from 2 to 4, and
        // the pair found there returns offset 6.
        if (*p == 0 && inner.m_nLength == 0) return inner.m_pContent;
        if (inner.m_nLength < 0) {
            // A nested indefinite value has no stated end, so it is walked in turn, one level
            // deeper.
            p = static_cast<const unsigned char*>(inner.Skip(p, end, depth + 1));
            if (p == nullptr) return nullptr;
        } else {
            p = inner.m_pContent + inner.m_nLength;
        }
    }
    // Data that ends without the end-of-contents pair is accepted, and the value is taken to reach
    // to its end.
    return end;
}

}  // namespace SIG
