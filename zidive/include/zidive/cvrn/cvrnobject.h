// Typed views of PDF values: each view is one counted reference to a value
// of the object model (or to nothing), with null-safe access of its kind.
// Views are plain values: copying one shares the value. They never report
// errors: an empty view or a value of another kind gives false, 0, -1, an
// empty text or an empty option.
//
// Kind codes are the object model's: 0 empty, 1 boolean, 2 integer, 3 real,
// 4 string, 5 name, 6 array, 7 dictionary, 8 stream, 9 reference. A
// reference is the numbered object that dictionaries and arrays hold in
// place of its value; derefRecursive follows it, and chains of references,
// at most kMaxReferenceChain deep.
//
// A view whose value has gone (a moved-from view) is empty too.
//
// Strings are PDF text strings: a string made from UTF-8 text is stored in
// PDFDocEncoding when that holds every character, else as UTF-16BE with its
// byte-order mark; value() gives UTF-8 whatever the string's form, each
// ill-formed unit replaced by U+FFFD.
//
// Nothing here locks: a view is used by one thread at a time, like its
// document, though the counts it holds may be released on any thread.
// Creating a value when memory is exhausted throws the base runtime's
// out-of-memory error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zidive/cvrn/cvrntypes.h"
#include "zidive/object/pdfobject.h"

namespace cvrn {

class RcRawObject;
class RcRawBool;
class RcRawInt;
class RcRawReal;
class RcRawString;
class RcRawName;
class RcRawReference;
class RcRawArray;
class RcRawDictionary;

// The references derefRecursive follows in a row: longer chains, and
// cycles, read as nothing.
inline constexpr int kMaxReferenceChain = 5;

// The dictionary keys the layer reads and writes; the value indexes
// NameMapping<StdKey>::names.
enum class StdKey : int {
    Unknown,
    A,
    ActualText,
    Alt,
    BBox,
    E,
    K,
    Lang,
    P,
    ParentTree,
    Pg,
    RoleMap,
    S,
    Type,
};

// The values of the Type key of structure dictionaries.
enum class StructElemType : int { Unknown, StructElem, StructTreeRoot };

struct NameMappingBase {
    // The trimmed, non-empty pieces of a comma-separated list, as views into
    // list, in order.
    static std::vector<std::string_view> splitEnumStr(std::string_view list);
};

// The names of an enumeration's values, indexed by the value.
template <class E>
struct NameMapping;

template <>
struct NameMapping<StdKey> : NameMappingBase {
    static inline const std::vector<std::string_view> names =
        splitEnumStr("Unknown, A, ActualText, Alt, BBox, E, K, Lang, P, ParentTree, Pg, RoleMap, S, Type,");
};

template <>
struct NameMapping<StructElemType> : NameMappingBase {
    static inline const std::vector<std::string_view> names =
        splitEnumStr("Unknown, StructElem, StructTreeRoot");
};

namespace internal {

// The one field of every view.
class ObjectPtr {
public:
    // Another reference to the value.
    PDF::CObjectPtr ptr() const { return m_object; }
    // A general view of the same value.
    operator RcRawObject() const;

protected:
    ObjectPtr() = default;
    explicit ObjectPtr(PDF::CObjectPtr object) : m_object(std::move(object)) {}

    PDF::CObject* get() const { return m_object.Get(); }

private:
    PDF::CObjectPtr m_object;
};

}  // namespace internal

// A view of a value of any kind, or an empty view.
class RcRawObject : public internal::ObjectPtr {
public:
    RcRawObject() = default;
    explicit RcRawObject(PDF::CObjectPtr object) : ObjectPtr(std::move(object)) {}

    int kind() const { return get() != nullptr ? get()->GetType() : 0; }
    bool isBool() const { return kind() == PDF::eBoolean; }
    bool isInt() const { return kind() == PDF::eInteger; }
    bool isReal() const { return kind() == PDF::eReal; }
    bool isString() const { return kind() == PDF::eString; }
    bool isName() const { return kind() == PDF::eName; }
    bool isReference() const { return kind() == PDF::eIndirect; }
    bool isArray() const { return kind() == PDF::eArray; }
    bool isDictionary() const { return kind() == PDF::eDictionary; }

    // A view of the same value when the kind matches, else empty.
    Option<RcRawBool> asBool() const;
    Option<RcRawInt> asInt() const;
    Option<RcRawReal> asReal() const;
    Option<RcRawString> asString() const;
    Option<RcRawName> asName() const;
    Option<RcRawReference> asReference() const;
    Option<RcRawArray> asArray() const;
    Option<RcRawDictionary> asDictionary() const;
    // As asArray and asDictionary, and also for a reference whose chain
    // ends in a value of the kind: the view then holds the reference, which
    // forwards every access to its value, so that storing the view elsewhere
    // stores the reference again.
    Option<RcRawArray> asArrayThrough() const;
    Option<RcRawDictionary> asDictionaryThrough() const;

private:
    // A view of this value when its kind is matching.
    template <class View>
    Option<View> viewIf(int matching) const;
    template <class View>
    Option<View> viewThrough(int matching) const;
};

// The kind views: the constructors that take values make new direct
// values; views of existing values come from RcRawObject's as… operations.
#define CVRN_VIEW_OVER_VALUE(Name) \
private:                           \
    friend class RcRawObject;      \
    explicit Name(PDF::CObjectPtr object) : ObjectPtr(std::move(object)) {}

class RcRawBool : public internal::ObjectPtr {
public:
    explicit RcRawBool(bool value);
    bool value() const { return get() != nullptr && get()->GetBooleanValue(); }
    CVRN_VIEW_OVER_VALUE(RcRawBool)
};

class RcRawInt : public internal::ObjectPtr {
public:
    explicit RcRawInt(int value);
    int value() const { return get() != nullptr ? get()->GetIntegerValue() : 0; }
    CVRN_VIEW_OVER_VALUE(RcRawInt)
};

class RcRawReal : public internal::ObjectPtr {
public:
    explicit RcRawReal(double value);
    double value() const { return get() != nullptr ? get()->GetRealValue() : 0.0; }
    CVRN_VIEW_OVER_VALUE(RcRawReal)
};

class RcRawString : public internal::ObjectPtr {
public:
    // The UTF-8 text up to its first NUL byte as a text string; ill-formed
    // UTF-8 makes an empty string.
    explicit RcRawString(const std::string& text);
    // The bytes of the string.
    int length() const { return get() != nullptr ? get()->GetLength() : 0; }
    // The text as UTF-8.
    std::string value() const;
    CVRN_VIEW_OVER_VALUE(RcRawString)
};

class RcRawName : public internal::ObjectPtr {
public:
    // The name of text up to its first NUL byte.
    explicit RcRawName(const std::string& text);
    std::string value() const;
    // The same bytes as name.
    bool is(std::string_view name) const;
    CVRN_VIEW_OVER_VALUE(RcRawName)
};

class RcRawReference : public internal::ObjectPtr {
public:
    // The value the reference leads to, loaded on demand; empty when there
    // is none.
    PDF::CObjectPtr deref() const { return get() != nullptr ? get()->GetValueObject() : PDF::CObjectPtr(); }
    CVRN_VIEW_OVER_VALUE(RcRawReference)
};

// Indexes run over the keys in the order they were first added. A key given
// as a view is copied to a terminated text, so it ends at a NUL byte.
class RcRawDictionary : public internal::ObjectPtr {
public:
    // A new empty dictionary.
    RcRawDictionary();

    int size() const { return get() != nullptr ? get()->GetSize() : 0; }
    // A value other than null under the key.
    bool contains(StdKey key) const;
    bool contains(std::string_view key) const;
    // The value as stored: a reference stays a reference.
    Option<RcRawObject> find(StdKey key) const;
    Option<RcRawObject> find(std::string_view key) const;
    // -1 when the key is absent.
    int indexOf(std::string_view key) const;
    // Empty outside 0 to size() - 1.
    std::string keyAt(int index) const;
    // Adds the entry or replaces its value; the index the object model
    // reports.
    int insert(StdKey key, const RcRawObject& value);
    int insert(std::string_view key, const RcRawObject& value);
    // Nothing when the key is absent.
    void remove(StdKey key);
    void remove(std::string_view key);

    CVRN_VIEW_OVER_VALUE(RcRawDictionary)

private:
    // The position of the index-th key: positions and indexes part once a
    // key has been removed.
    int positionOf(int index) const;
};

class RcRawArray : public internal::ObjectPtr {
public:
    // A new empty array.
    RcRawArray();

    int size() const { return get() != nullptr ? get()->GetSize() : 0; }
    // The element as stored, an empty view for a null one; an empty option
    // outside 0 to size() - 1.
    Option<RcRawObject> at(int index) const;
    // Each changes nothing for an index outside the array.
    void assign(int index, const RcRawObject& value);
    void push(const RcRawObject& value);
    void remove(int index);

    CVRN_VIEW_OVER_VALUE(RcRawArray)
};

#undef CVRN_VIEW_OVER_VALUE

// object with its references followed: object itself when it is no
// reference (present also for an empty view), else the end of its chain,
// empty after kMaxReferenceChain references.
Option<RcRawObject> derefRecursive(RcRawObject object);

inline internal::ObjectPtr::operator RcRawObject() const {
    return RcRawObject(m_object);
}

}  // namespace cvrn
