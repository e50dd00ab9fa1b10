// Typed entries of the helper layer: serializers convert between the
// layer's value types and PDF values, and properties combine a fixed key, a
// value type and an extractor that shapes what was read.
//
// Nothing here reports an error or throws: a value of another kind or
// count, or a reference that cannot be followed, reads as an empty option
// and leaves the dictionary unchanged; writing into an empty view does
// nothing.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "zidive/cvrn/cvrnobject.h"

namespace cvrn {

// Four values in the order left, bottom, right, top, as given: corners in
// another order are not normalised.
template <class T>
struct Rectangle {
    T left{}, bottom{}, right{}, top{};
    bool operator==(const Rectangle&) const = default;
};

namespace tyd {

// Selects reading a PDF name as its text.
struct Name {};

// Gives the value read unchanged.
struct Identity {
    template <class T>
    T operator()(const T& value) const {
        return value;
    }
};

// fromObject and toObject per value type; not every type has both.
template <class T>
struct Serializer;

// The object itself: a string's text (a name is no string).
template <>
struct Serializer<std::string> {
    static Option<std::string> fromObject(const RcRawObject& object);
    static RcRawObject toObject(const std::string& text) { return RcRawString(text); }
};

template <>
struct Serializer<Name> {
    static Option<std::string> fromObject(const RcRawObject& object);
};

// An integer object only (a real is no integer).
template <>
struct Serializer<int> {
    static Option<int> fromObject(const RcRawObject& object);
};

// References followed: an integer, else a real.
template <>
struct Serializer<OneOf<int, double>> {
    static Option<OneOf<int, double>> fromObject(const RcRawObject& object);
    static RcRawObject toObject(const OneOf<int, double>& number);
};

// References followed: an integer, else a view of the same array.
template <>
struct Serializer<OneOf<int, RcRawArray>> {
    static Option<OneOf<int, RcRawArray>> fromObject(const RcRawObject& object);
    static RcRawObject toObject(const OneOf<int, RcRawArray>& value);
};

// References followed: a dictionary; a view reached through a reference
// keeps the reference.
template <>
struct Serializer<RcRawDictionary> {
    static Option<RcRawDictionary> fromObject(const RcRawObject& object) {
        return object.asDictionaryThrough();
    }
};

// References followed: one dictionary (alternative 0), or an array whose
// every element, references followed, is a dictionary (alternative 1, in
// array order; elements reached through references keep them).
template <>
struct Serializer<OneOf<RcRawDictionary, std::vector<RcRawDictionary>>> {
    static Option<OneOf<RcRawDictionary, std::vector<RcRawDictionary>>> fromObject(const RcRawObject& object);
};

// An array of exactly four numbers, each through references.
using FourNumbers = std::array<OneOf<int, double>, 4>;
template <>
struct Serializer<FourNumbers> {
    static Option<FourNumbers> fromObject(const RcRawObject& object);
    // A new direct array of the four numbers in order.
    static RcRawObject toObject(const FourNumbers& numbers);
};

}  // namespace tyd

// Four numbers as a rectangle of doubles (integers converted exactly).
struct RectangleExtractor {
    Rectangle<double> operator()(const tyd::FourNumbers& numbers) const;
};

// The entry under Key read with the serializer of T after its references
// are followed, then shaped by Extractor.
template <StdKey Key, class T, class Extractor = tyd::Identity>
struct Property {
    using Value = std::remove_cvref_t<std::invoke_result_t<Extractor, const T&>>;

    static Option<Value> read(const RcRawDictionary& dictionary) {
        return dictionary.find(Key)
            .and_then([](const RcRawObject& entry) { return derefRecursive(entry); })
            .and_then([](const RcRawObject& value) { return tyd::Serializer<T>::fromObject(value); })
            .transform(Extractor{});
    }
    // Adds or replaces the entry.
    static void write(RcRawDictionary& dictionary, const T& value) {
        dictionary.insert(Key, tyd::Serializer<T>::toObject(value));
    }
};

using AttributesProperty = Property<StdKey::A, RcRawDictionary>;
using RoleMapProperty = Property<StdKey::RoleMap, RcRawDictionary>;
using KidsProperty = Property<StdKey::K, OneOf<RcRawDictionary, std::vector<RcRawDictionary>>>;
using BoundingBoxProperty = Property<StdKey::BBox, tyd::FourNumbers, RectangleExtractor>;

}  // namespace cvrn
