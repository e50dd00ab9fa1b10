// ASN.1 values of the signature library: a tree of reference-counted value
// objects, read through neutral virtual operations and walked by visitors.
//
// Every value is made with new and owned through ZAZ::CObjectPtr; a
// structured value holds one reference on each non-null child, so a tree is
// owned from its root. Values copy what they are given and never point into
// the bytes they were decoded from. Asking a value for something its kind does
// not have gives the neutral answer (0, null, false, -1) and reports nothing.
// Allocation failures throw the base library's out-of-memory error.
//
// The identifier of a value is its tag number (`id`) and its class-and-form
// bits (`iFlags`: 0x00 universal, 0x40 application, 0x80 context-specific,
// 0xC0 private, plus 0x20 constructed); only strings and structured values
// keep class-and-form bits, every other kind is universal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "radeze/bsebuffer.h"
#include "radeze/bsedate.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"
#include "radeze/bsestring.h"

namespace SIG {

class CDataValue;
class CMessage;

using TChildren = ZAZ::CPtrArray<CDataValue*>;
using TBytes = ZAZ::CBuffer<unsigned char, false, 8ul>;

// The children of a structured value as a range of typed pointers.
inline std::span<CDataValue* const> Elements(const TChildren& children) {
    return {reinterpret_cast<CDataValue* const*>(children.begin()),
            static_cast<std::size_t>(children.size())};
}

// Universal tag numbers the library reads by number.
inline constexpr int kTagBoolean = 1;
inline constexpr int kTagInteger = 2;
inline constexpr int kTagBitString = 3;
inline constexpr int kTagOctetString = 4;
inline constexpr int kTagNull = 5;
inline constexpr int kTagObjectIdentifier = 6;
inline constexpr int kTagEnumerated = 10;
inline constexpr int kTagSequence = 16;
inline constexpr int kTagSet = 17;
inline constexpr int kTagTeletexString = 20;
inline constexpr int kTagVideotexString = 21;
inline constexpr int kTagUTCTime = 23;
inline constexpr int kTagGeneralizedTime = 24;
inline constexpr int kTagUniversalString = 28;
inline constexpr int kTagBMPString = 30;

inline constexpr int kFlagConstructed = 0x20;

// Walks a tree: OnVisit of each value calls exactly one of these; true
// reports success.
class CDataValueVisitor {
public:
    virtual ~CDataValueVisitor() = default;
    virtual bool OnNullValue() = 0;
    virtual bool OnBooleanValue(bool value) = 0;
    virtual bool OnIntegerValue(int id, int value) = 0;
    virtual bool OnStringValue(int iFlags, int id, const void* data, std::size_t size) = 0;
    // The initial octet (unused bits of the last octet) first.
    virtual bool OnBitStringValue(const void* data, std::size_t size) = 0;
    virtual bool OnOctetStringValue(const void* data, std::size_t size) = 0;
    // A count below 0 stands for an identifier too wide to be kept (see
    // CObjectIdentifier), which no encoding can write.
    virtual bool OnObjectIdentifier(const std::uint64_t* arcs, int count) = 0;
    virtual bool OnStructValue(int iFlags, int id, TChildren& children) = 0;
    virtual bool OnSequence(TChildren& children) = 0;
    virtual bool OnSet(int iFlags, int id, TChildren& children) = 0;
    virtual bool OnEncodedValue(const void* data, std::size_t size) = 0;
};

class CDataValue : public ZAZ::CObject {
public:
    explicit CDataValue(int id) : m_nId(id) {}

    int GetId() const { return m_nId; }
    bool OnIsValid() const override { return true; }

    virtual bool OnVisit(CDataValueVisitor* visitor) = 0;
    virtual int OnGetIntegerValue() const { return 0; }
    // The text into buffer (capacity in 16-bit units); see the kinds below.
    virtual int OnGetStringValue(unsigned short* buffer, int capacity) const { return 0; }
    virtual bool OnGetStringValue(ZAZ::CBasicString<unsigned short>& text) const { return false; }
    virtual bool OnGetDate(ZAZ::CDate& date) const { return false; }
    virtual bool OnEqualsOID(std::string_view dotted) const { return false; }
    virtual std::size_t OnGetSize() const { return 0; }
    virtual const void* OnGetData() const { return nullptr; }
    // A value that is not structured does not take the child.
    virtual void OnAdd(CDataValue* child) {}
    // Borrowed; null outside 0 to count - 1.
    virtual CDataValue* OnGetAt(int index) const { return nullptr; }
    virtual void OnSetAt(int index, CDataValue* child) {}
    virtual int OnGetCount() const { return 0; }
    virtual int OnFind(int id) const { return -1; }

private:
    int m_nId;
};

// Bytes that are already an encoding of one or more values, written verbatim.
class CEncodedValue : public CDataValue {
public:
    CEncodedValue(const void* data, std::size_t size);
    // Takes the message's valid bytes and leaves it empty.
    explicit CEncodedValue(CMessage&& message);
    explicit CEncodedValue(TBytes&& bytes);

    bool OnVisit(CDataValueVisitor* visitor) override;
    std::size_t OnGetSize() const override { return m_bytes.size(); }
    const void* OnGetData() const override { return m_bytes.data(); }

private:
    TBytes m_bytes;
};

class CNullValue : public CDataValue {
public:
    CNullValue() : CDataValue(kTagNull) {}
    bool OnVisit(CDataValueVisitor* visitor) override;
};

class CBooleanValue : public CDataValue {
public:
    explicit CBooleanValue(bool value) : CDataValue(kTagBoolean), m_bValue(value) {}
    bool OnVisit(CDataValueVisitor* visitor) override;
    int OnGetIntegerValue() const override { return m_bValue ? 1 : 0; }

private:
    bool m_bValue;
};

// An INTEGER or ENUMERATED that fits 32 bits. A decoded one keeps its content
// octets so that every INTEGER can be read as bytes.
class CIntegerValue : public CDataValue {
public:
    static constexpr std::size_t kMaxKeptOctets = 6;

    explicit CIntegerValue(int value) : CIntegerValue(kTagInteger, value) {}
    CIntegerValue(int id, int value) : CDataValue(id), m_nValue(value) {}
    // Keeps the octets when there are at most kMaxKeptOctets of them.
    CIntegerValue(int id, int value, const void* octets, std::size_t size);

    bool OnVisit(CDataValueVisitor* visitor) override;
    int OnGetIntegerValue() const override { return m_nValue; }
    std::size_t OnGetSize() const override { return m_nKept; }
    const void* OnGetData() const override { return m_nKept != 0 ? m_octets : nullptr; }

private:
    int m_nValue;
    std::size_t m_nKept = 0;
    unsigned char m_octets[kMaxKeptOctets] = {};
};

// Content octets kept as they are with their identifier: every string type,
// the times, long integers, unknown universal types and primitive values of
// the other classes.
//
// Text by tag number: BMPString as UTF-16BE, UniversalString as UTF-32BE,
// TeletexString and VideotexString as Latin-1, every other tag as UTF-8;
// units that do not decode become U+FFFD, and the text ends at its first
// zero character. The buffer form writes the text and, when there is room, a
// terminating zero, and answers the text's unit count (0 when the capacity is
// smaller; the count needed for a null buffer).
class CStringValue : public CDataValue {
public:
    CStringValue(int id, const void* data, std::size_t size) : CStringValue(0, id, data, size) {}
    CStringValue(int iFlags, int id, const void* data, std::size_t size);
    // A UTCTime for a zero offset and a year in 1950 to 2049, else a
    // GeneralizedTime with its offset.
    explicit CStringValue(const ZAZ::CDate& date);

    int GetFlags() const { return m_iFlags; }

    bool OnVisit(CDataValueVisitor* visitor) override;
    int OnGetStringValue(unsigned short* buffer, int capacity) const override;
    bool OnGetStringValue(ZAZ::CBasicString<unsigned short>& text) const override;
    // The text with every zero character in it, for a caller that writes
    // zeros out (as distinguished names escape them).
    void GetWholeText(ZAZ::CBasicString<unsigned short>& text) const;
    // UTCTime (tag 23) and GeneralizedTime (tag 24) only; false for any
    // other tag and for a field out of range.
    bool OnGetDate(ZAZ::CDate& date) const override;
    std::size_t OnGetSize() const override { return m_content.size(); }
    const void* OnGetData() const override { return m_content.data(); }

private:
    int m_iFlags;
    TBytes m_content;
};

class CBitStringValue : public CDataValue {
public:
    // unusedBits' low octet becomes the initial octet.
    CBitStringValue(const void* data, std::size_t size, int unusedBits);

    int GetUnusedBits() const { return m_bytes[0]; }

    bool OnVisit(CDataValueVisitor* visitor) override;
    std::size_t OnGetSize() const override { return m_bytes.size() - 1; }
    const void* OnGetData() const override { return m_bytes.data() + 1; }

private:
    TBytes m_bytes;  // initial octet, then the content
};

class COctetStringValue : public CDataValue {
public:
    COctetStringValue(const void* data, std::size_t size);
    // The whole content of the stream; a null stream gives an empty value.
    explicit COctetStringValue(ZAZ::IBasicStream<unsigned char>* stream);

    bool OnVisit(CDataValueVisitor* visitor) override;
    std::size_t OnGetSize() const override { return m_bytes.size(); }
    const void* OnGetData() const override { return m_bytes.data(); }

private:
    TBytes m_bytes;
};

// Arcs are unsigned 64-bit. An identifier with more than kMaxArcs arcs, an
// arc beyond 64 bits, or first two arcs whose subidentifier does not fit is
// not representable: it equals nothing and has no arcs. Such an identifier
// keeps its content octets (up to a bound) and then still has its dotted text
// and is visited as a string value of tag 6, so that it is written back
// unchanged; without them it has no text and cannot be encoded.
class CObjectIdentifier : public CDataValue {
public:
    static constexpr int kMaxArcs = 64;

    CObjectIdentifier(const std::uint64_t* arcs, int count);
    // Dotted decimal; characters other than digits and "." are skipped. A
    // null text gives an identifier without arcs.
    explicit CObjectIdentifier(const char* dotted);
    // Built by the decoder.
    CObjectIdentifier() : CDataValue(kTagObjectIdentifier) {}

    bool IsRepresentable() const { return m_bRepresentable; }
    int GetArcCount() const { return m_bRepresentable ? m_nCount : 0; }
    const std::uint64_t* GetArcs() const { return m_arcs; }
    // Appends an arc; false past kMaxArcs.
    bool AddArc(std::uint64_t arc);
    // Marks the identifier not representable, keeping the content octets
    // when they are few enough.
    void SetWide(const unsigned char* content, std::size_t size);

    bool OnVisit(CDataValueVisitor* visitor) override;
    // The dotted text with a terminating zero; the count includes it.
    int OnGetStringValue(unsigned short* buffer, int capacity) const override;
    bool OnGetStringValue(ZAZ::CBasicString<unsigned short>& text) const override;
    bool OnEqualsOID(std::string_view dotted) const override;

private:
    std::string Text() const;
    // False for too many arcs or a first subidentifier beyond 64 bits.
    bool Fits() const;
    // Not representable, with the content of the dotted text when it can be
    // kept.
    void MakeWide(const char* dotted);

    std::uint64_t m_arcs[kMaxArcs] = {};
    int m_nCount = 0;
    bool m_bRepresentable = true;
    bool m_bWide = false;  // the content below is kept
    TBytes m_wide;
};

class CStructValue : public CDataValue {
public:
    // The constructed bit is added to iFlags.
    CStructValue(int iFlags, int id) : CDataValue(id), m_iFlags(iFlags | kFlagConstructed) {}
    ~CStructValue() override;
    CStructValue(const CStructValue&) = delete;
    CStructValue& operator=(const CStructValue&) = delete;

    int GetFlags() const { return m_iFlags; }

    bool OnVisit(CDataValueVisitor* visitor) override;
    // Takes a reference on a non-null child; null is kept as an empty slot.
    void OnAdd(CDataValue* child) override;
    CDataValue* OnGetAt(int index) const override;
    void OnSetAt(int index, CDataValue* child) override;
    int OnGetCount() const override { return m_children.size(); }
    // First child of that tag number, whatever its class; an empty slot
    // counts as -1.
    int OnFind(int id) const override;

protected:
    TChildren& Children() { return m_children; }

private:
    int m_iFlags;
    TChildren m_children;
};

class CSequence : public CStructValue {
public:
    CSequence() : CStructValue(0, kTagSequence) {}
    bool OnVisit(CDataValueVisitor* visitor) override;
};

// Encoded with its elements in DER order.
class CSet : public CStructValue {
public:
    CSet() : CStructValue(0, kTagSet) {}
    CSet(int iFlags, int id) : CStructValue(iFlags, id) {}
    bool OnVisit(CDataValueVisitor* visitor) override;
};

}  // namespace SIG
