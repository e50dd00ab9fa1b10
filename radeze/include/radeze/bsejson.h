// JSON texts: a value tree, a reader from UTF-16 text or a text stream, and a
// writer in one fixed indented layout into a UTF-16 buffer or onto a text
// stream.
//
// All text is UTF-16. A value owns everything below it. Object members keep
// the order in which their names were first added; names compare exactly
// (case-sensitive, unit by unit), and adding a present name replaces its
// value in place. Missing children (an index out of range, a position that
// holds no member) read as CValue::g_null.
//
// The reader is lenient where the layout of texts written by hand is
// concerned ("+5", "007", "1.", raw control characters in strings, text after
// the value ignored) and strict about structure. Malformed input throws a
// pointer to a new CError, which the catcher owns; the partly built tree is
// freed on the way out. Texts from outside are untrusted: nesting deeper than
// kMaxNestingDepth is refused.
//
// The writer never fails: a missing writer writes nothing, and a missing or
// short buffer is reported through the length returned. What it writes is
// strict JSON: control characters and lone surrogates are escaped, numbers
// beyond the plain-decimal range keep their value, and not-a-number and the
// infinities, which JSON cannot hold, are written as null.
#pragma once

#include <cstdint>

#include "radeze/bsecoll.h"
#include "radeze/bseerror.h"
#include "radeze/bsestring.h"
#include "radeze/bsetextstream.h"

namespace ZAZ::JSON {

enum TValueType : std::int32_t {
    eNull = 0,
    eObject = 1,
    eArray = 2,
    eString = 3,
    eNumber = 4,
    eTrue = 5,
    eFalse = 6,
};

// The reader's tokens; g_szTokens holds their display names for messages.
enum TToken : std::int32_t {
    eTokenNull = 0,
    eTokenString = 1,
    eTokenNumber = 2,
    eTokenTrue = 3,
    eTokenFalse = 4,
    eTokenComma = 5,
    eTokenColon = 6,
    eTokenBeginArray = 7,
    eTokenEndArray = 8,
    eTokenBeginObject = 9,
    eTokenEndObject = 10,
    eTokenEOF = 11,
};
extern const unsigned short* const g_szTokens[eTokenEOF + 1];

// Arrays and objects nested deeper than this are refused by the reader: it
// recurses once per level, and a text of a million "[" would otherwise
// exhaust the stack. No sane document comes near it.
inline constexpr int kMaxNestingDepth = 512;

class IVisitor;

class CValue {
public:
    // The value every missing child reads as.
    static const CValue g_null;

    // An empty value of the kind: empty object, array or string, the number
    // 0, true, false or null.
    explicit CValue(TValueType type = eNull);
    explicit CValue(double number);
    explicit CValue(bool value);
    // A copy of the terminated text; a null pointer gives the empty string.
    explicit CValue(const unsigned short* text);
    // The terminated UTF-8 text converted to UTF-16; must not be null.
    explicit CValue(const char* text);
    CValue(CValue&& other) noexcept;
    CValue& operator=(CValue&& other) noexcept;
    CValue(const CValue&) = delete;
    CValue& operator=(const CValue&) = delete;
    ~CValue() { Clear(); }

    // Frees the payload, children included, and makes the value null.
    void Clear();

    TValueType GetType() const { return m_type; }
    // The number of an array's elements or of an object's member positions;
    // 0 for the other kinds.
    int GetCount() const;
    // The element at index of an array; g_null when there is none.
    const CValue& GetElement(int index) const;
    // The name and value of the member at position (0 to GetCount() - 1) of
    // an object; null and g_null when there is none.
    const unsigned short* GetMemberName(int position) const;
    const CValue& GetMemberValue(int position) const;
    // The value of the member named name; g_null when there is none.
    const CValue& GetMember(const unsigned short* name) const;
    // The text of a string, the empty text for other kinds.
    const unsigned short* GetString() const;
    // The number, 0 for other kinds.
    double GetNumber() const { return m_type == eNumber ? m_payload.number : 0; }

    // Appends to an array; does nothing for other kinds.
    void Append(CValue&& element);
    // Adds the member to an object, or replaces the value of the member of
    // that name in its position; does nothing for other kinds.
    void SetMember(const unsigned short* name, CValue&& value);

    // Calls the visitor's operation for this value's kind.
    void Visit(IVisitor& visitor) const;

    // One value read from the terminated text (not null) or the text stream
    // (null reads as empty input); text after the value is not read. Throws
    // CError* on malformed input.
    static CValue Read(const unsigned short* text);
    static CValue Read(CTextInputStream* stream);

    // Writes the value and returns the units the whole text needs with a
    // terminator. The text and its terminator are in buffer only when that
    // is not more than size; otherwise buffer holds an unusable beginning. A
    // null buffer only measures.
    unsigned long Write(unsigned short* buffer, unsigned long size) const;
    // Writes the value onto writer (nothing for null); no flush, no line
    // break after it.
    void Write(CTextOutputStream* writer) const;

private:
    using CArray = CBasicArray<void*>;  // of owned CValue*
    using CString = CBasicString<unsigned short>;

    CArray& Elements() const { return *m_payload.array; }
    CBasicMap& Members() const { return *m_payload.object; }

    TValueType m_type;
    union {
        CBasicMap* object;  // owned; values are owned CValue*
        CArray* array;
        CString* string;
        double number;
        unsigned char boolean;
    } m_payload;
};

// Walks a tree. The object and array defaults hand each member value and
// element, in order, to the operation of its kind, so that a visitor giving
// only the scalar operations sees every scalar, depth first.
class IVisitor {
public:
    virtual void OnNull() {}
    virtual void OnObject(const CValue& object);
    virtual void OnArray(const CValue& array);
    virtual void OnString(const unsigned short* text) {}
    virtual void OnNumber(double number) {}
    virtual void OnBoolean(bool value) {}

protected:
    ~IVisitor() = default;
};

class CError : public IError {
public:
    enum TCode : std::int32_t {
        eMalformed = 1,
        eUnexpectedToken = 2,
    };
    static constexpr unsigned long kMaxMessageUnits = 512;

    // The message is formatted once, with zaz_swprintf, into at most
    // kMaxMessageUnits units.
    CError(TCode code, const unsigned short* format, ...);

    TCode GetCode() const { return m_code; }
    const unsigned short* GetMessage() const { return m_message; }

    // With a null buffer the message length plus one; with a smaller buffer
    // 0 and nothing written; else the message with its terminator, and the
    // length plus one.
    unsigned long FormatMessage(unsigned short* buffer, unsigned long size) override;
    int GetLevel() const override { return 2; }
    CError* Clone() const override { return new CError(*this); }

private:
    CError(const CError&) = default;

    TCode m_code;
    CBasicString<unsigned short> m_message;
    unsigned long m_messageLength;
};

}  // namespace ZAZ::JSON
