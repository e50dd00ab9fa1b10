// BER decoding and DER encoding of ASN.1 value trees, and a scanner that reads
// one identifier and length at a time over raw bytes.
//
// CMessage::Decode accepts BER (definite and indefinite lengths, constructed
// strings) and builds a tree; it is tolerant: a length running past the data
// is cut, and a child that fails ends its parent's list of children while the
// parent still succeeds (the failure is only logged on "libsig"). Encode
// writes DER: the exact size is computed first and the buffer allocated once;
// SET values (CSet) are written in DER order, decoded SETs in their order.
//
// Read, Decode, DecodeValue, AddEncoding and Encode leave their outcome as the
// calling thread's last error: success, or code 0x80300110 whose "error"
// property is the failure text. ReadHex, WriteHex and the scanner leave the
// last error alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cvrnsig/sigdatavalue.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"

namespace SIG {

// Constructed values nested deeper than this fail to decode, and the scanner
// steps over no deeper indefinite values: every level is a call, and two
// bytes ("30 80") make one. Real CMS and certificates nest about a dozen.
inline constexpr int kMaxNestingDepth = 64;
// Tag numbers above this fail: they would not fit the 32-bit tag number, and
// no type in use comes close.
inline constexpr std::uint64_t kMaxTagNumber = std::uint64_t{1} << 28;
// Read positions are 32-bit: longer messages are refused.
inline constexpr std::size_t kMaxMessageSize = 0x7FFFFFFF;

class CMessage {
public:
    // Room for n bytes of encoding; nothing valid yet.
    explicit CMessage(std::size_t n);
    CMessage(const void* data, std::size_t n);
    explicit CMessage(TBytes&& bytes);
    CMessage(const CMessage&) = delete;
    CMessage& operator=(const CMessage&) = delete;

    // Replaces the bytes with the whole content of a valid, rewindable stream.
    bool Read(ZAZ::IBasicStream<unsigned char>* stream);
    // Appends bytes given as hexadecimal text, never growing the buffer:
    // false when the text holds more than there is room for.
    bool ReadHex(ZAZ::IBasicStream<unsigned char>* stream);
    // The valid bytes as upper-case hexadecimal digits.
    bool WriteHex(ZAZ::IBasicStream<unsigned char>* stream) const;

    // From the start: one value, or null (no value, or corrupt data; the last
    // error tells which).
    ZAZ::CObjectPtr<CDataValue> Decode();
    // One value at the read position, which advances past it.
    ZAZ::CObjectPtr<CDataValue> DecodeValue();

    // Appends the DER encoding; a message without buffer is sized first.
    bool Encode(const ZAZ::CObjectPtr<CDataValue>& value);
    static std::size_t ComputeSize(int iFlags, int id, std::size_t nSize);
    bool AddEncoding(int iFlags, int id, const void* data, std::size_t nSize);
    // Fail when the byte or block does not fit; the buffer never grows.
    bool AddByte(unsigned char byte);
    bool AddData(const void* data, std::size_t size);

    int GetPosition() const { return m_nPosition; }
    std::size_t GetLength() const { return m_nLength; }
    const unsigned char* GetData() const { return m_buffer.data(); }
    std::size_t GetBufferSize() const { return m_buffer.size(); }
    // The buffer cut to the valid bytes; the message is left empty.
    TBytes TakeBytes();

private:
    friend class CDEREncoder;

    // One decoded value, or none; the reason of a failure (null after
    // success or no value).
    struct TDecoded {
        ZAZ::CObjectPtr<CDataValue> value;
        const char* failure = nullptr;
    };
    struct THeader {
        int cls = 0;
        bool constructed = false;
        int id = 0;
        bool indefinite = false;
        std::size_t size = 0;  // content octets there are
    };

    // Logs the reason of a failure.
    static TDecoded Failed(const char* reason);
    bool ReadHeader(THeader& header, TDecoded& failed);
    bool ReadLength(std::size_t& pos, bool& indefinite, std::size_t& declared, TDecoded& failed);
    TDecoded DecodeAt(int depth);
    TDecoded DecodePrimitive(const THeader& header);
    void DecodeChildren(CDataValue& parent, int depth, bool indefinite, std::size_t end);
    ZAZ::CObjectPtr<CDataValue> DecodeConstructedString(int tag, int depth, bool indefinite, std::size_t end);
    ZAZ::CObjectPtr<CDataValue> DecodeObjectIdentifier(const unsigned char* content, std::size_t size);
    // The tree appended without touching the last error; false on failure.
    bool EncodeTree(CDataValue* value);
    bool WriteEncoding(int iFlags, int id, const void* data, std::size_t nSize);

    int m_nPosition = 0;
    std::size_t m_nLength = 0;
    TBytes m_buffer;
    // Set once a value nested too deep: the whole decoding then fails.
    bool m_bTooDeep = false;
};

// Adds up the size of the DER encoding of what it visits.
class CDERSizeComputer : public CDataValueVisitor {
public:
    std::size_t GetTotal() const { return m_nTotal; }

    bool OnNullValue() override;
    bool OnBooleanValue(bool value) override;
    bool OnIntegerValue(int id, int value) override;
    bool OnStringValue(int iFlags, int id, const void* data, std::size_t size) override;
    bool OnBitStringValue(const void* data, std::size_t size) override;
    bool OnOctetStringValue(const void* data, std::size_t size) override;
    bool OnObjectIdentifier(const std::uint64_t* arcs, int count) override;
    bool OnStructValue(int iFlags, int id, TChildren& children) override;
    bool OnSequence(TChildren& children) override;
    bool OnSet(int iFlags, int id, TChildren& children) override;
    bool OnEncodedValue(const void* data, std::size_t size) override;

private:
    std::size_t m_nTotal = 0;
};

// Writes the DER encoding of what it visits into its message.
class CDEREncoder : public CDataValueVisitor {
public:
    explicit CDEREncoder(CMessage& target) : m_target(target) {}

    bool OnNullValue() override;
    bool OnBooleanValue(bool value) override;
    bool OnIntegerValue(int id, int value) override;
    bool OnStringValue(int iFlags, int id, const void* data, std::size_t size) override;
    bool OnBitStringValue(const void* data, std::size_t size) override;
    bool OnOctetStringValue(const void* data, std::size_t size) override;
    bool OnObjectIdentifier(const std::uint64_t* arcs, int count) override;
    bool OnStructValue(int iFlags, int id, TChildren& children) override;
    bool OnSequence(TChildren& children) override;
    bool OnSet(int iFlags, int id, TChildren& children) override;
    bool OnEncodedValue(const void* data, std::size_t size) override;

private:
    CMessage& m_target;
};

// Reads one identifier and length. A definite length longer than the bytes
// left (or negative) is cut to them; more than 8 length octets, or a tag
// number above kMaxTagNumber, fail.
class CScanner {
public:
    CScanner() = default;
    virtual ~CScanner() = default;

    bool Scan(const void* data, std::size_t size);
    // The first byte after the value, or null when it cannot be scanned or
    // nests indefinite values deeper than kMaxNestingDepth.
    const void* SkipValue(const void* data, std::size_t size);

    int GetClass() const { return m_nClass; }
    int GetConstructed() const { return m_nConstructed; }
    int GetTag() const { return m_nTag; }
    const unsigned char* GetContent() const { return m_pContent; }
    // -1 for the indefinite form.
    std::int64_t GetLength() const { return m_nLength; }

private:
    const void* Skip(const unsigned char* data, const unsigned char* end, int depth);

    int m_nClass = 0;
    int m_nConstructed = 0;
    int m_nTag = 0;
    const unsigned char* m_pContent = nullptr;
    std::int64_t m_nLength = 0;
};

// DER order of SET elements: the encodings as octet strings, the shorter
// padded with zero octets.
int compare_set_of_items(CEncodedValue* a, CEncodedValue* b);
// The form for the system sort over an array of ZAZ::IObject references.
int compare_set_of_items(const void* a, const void* b);

}  // namespace SIG
