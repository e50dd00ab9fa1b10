// Reading values that may be missing: each accessor answers the default of
// its type for an empty pointer (the PDF null) and for a value of another
// type, so callers chain lookups without testing every step.
#pragma once

#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfstring.h"

namespace PDF {

// The dictionary's entry, or null when there is no dictionary.
inline CObjectPtr Entry(const CObjectPtr& dictionary, const char* key) {
    return dictionary.GetProxy()[key];
}

// The value itself of a reference, any other value as it is. A loop over
// the entries of an input's dictionary that copies them holds the
// dictionary so: a copy may unload the object it was read from (when an
// entry leads back to it), which drops the value that object held.
inline CObjectPtr DirectValue(const CObjectPtr& value) {
    return value != nullptr && value->GetType() == eIndirect ? value->GetValueObject() : value;
}

inline bool IsDictionary(const CObjectPtr& value) {
    return value != nullptr && value->IsDictionary();
}

inline bool IsArray(const CObjectPtr& value) {
    return value != nullptr && value->IsArray();
}

inline bool IsInteger(const CObjectPtr& value) {
    return value != nullptr && value->IsInteger();
}

// The name's text, or null.
inline const char* NameOf(const CObjectPtr& value) {
    return value != nullptr ? value->GetName() : nullptr;
}

inline bool NameIs(const CObjectPtr& value, const char* name) {
    return value != nullptr && value->NameIs(name);
}

// The low 32 bits of a number, or 0.
inline int IntegerOf(const CObjectPtr& value) {
    return value != nullptr ? value->GetIntegerValue() : 0;
}

// The string's bytes, or the empty string. The reference lives as long as
// the value.
inline const CString& StringOf(const CObjectPtr& value) {
    return value != nullptr ? value->GetStringValue() : CString::Null;
}

// The string at index of an array, or the empty string.
inline const CString& StringAt(const CObjectPtr& array, int index) {
    return StringOf(array.GetProxy()[index]);
}

// Character classes of the syntax, for any character type.
template <typename T>
constexpr bool IsDigit(T c) {
    return c >= '0' && c <= '9';
}

template <typename T>
constexpr bool IsEndOfLine(T c) {
    return c == '\r' || c == '\n';
}

}  // namespace PDF
