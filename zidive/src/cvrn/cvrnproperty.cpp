// Serializers of the helper layer's typed entries.
#include "zidive/cvrn/cvrnproperty.h"

namespace cvrn {
namespace tyd {

// An object that is not a string gives an empty option, since transform passes the emptiness on
// and runs the conversion only on a string.
Option<std::string> Serializer<std::string>::fromObject(const RcRawObject& object) {
    return object.asString().transform([](const RcRawString& text) { return text.value(); });
}

Option<std::string> Serializer<Name>::fromObject(const RcRawObject& object) {
    return object.asName().transform([](const RcRawName& name) { return name.value(); });
}

Option<int> Serializer<int>::fromObject(const RcRawObject& object) {
    return object.asInt().transform([](const RcRawInt& number) { return number.value(); });
}

// The integer test comes before the real one, so a file's 5 lands in alternative 0 and its 5.0 in
// alternative 1. References are followed first; one that leads nowhere gives nothing, as does a
// value of another type.
Option<OneOf<int, double>> Serializer<OneOf<int, double>>::fromObject(const RcRawObject& object) {
    const Option<RcRawObject> value = derefRecursive(object);
    if (!value) return std::nullopt;
    if (const Option<RcRawInt> number = value->asInt())
        return OneOf<int, double>(std::in_place_index<0>, number->value());
    if (const Option<RcRawReal> number = value->asReal())
        return OneOf<int, double>(std::in_place_index<1>, number->value());
    return std::nullopt;
}

// Both lambdas spell out RcRawObject as their result because std::visit needs one return type for
// all alternatives. The alternative held decides whether an integer or a real is written.
RcRawObject Serializer<OneOf<int, double>>::toObject(const OneOf<int, double>& number) {
    return std::visit(Overload{[](int value) -> RcRawObject { return RcRawInt(value); },
                               [](double value) -> RcRawObject { return RcRawReal(value); }},
                      number);
}

Option<OneOf<int, RcRawArray>> Serializer<OneOf<int, RcRawArray>>::fromObject(const RcRawObject& object) {
    const Option<RcRawObject> value = derefRecursive(object);
    if (!value) return std::nullopt;
    if (const Option<RcRawInt> number = value->asInt())
        return OneOf<int, RcRawArray>(std::in_place_index<0>, number->value());
    if (const Option<RcRawArray> array = value->asArray())
        return OneOf<int, RcRawArray>(std::in_place_index<1>, *array);
    return std::nullopt;
}

RcRawObject Serializer<OneOf<int, RcRawArray>>::toObject(const OneOf<int, RcRawArray>& value) {
    return std::visit(Overload{[](int number) -> RcRawObject { return RcRawInt(number); },
                               [](const RcRawArray& array) -> RcRawObject { return array; }},
                      value);
}

// A lone dictionary fills alternative 0 and an array fills alternative 1, even an array with one
// entry or none. The form found in the file thus stays visible to the caller.
Option<OneOf<RcRawDictionary, std::vector<RcRawDictionary>>>
Serializer<OneOf<RcRawDictionary, std::vector<RcRawDictionary>>>::fromObject(const RcRawObject& object) {
    using Kids = OneOf<RcRawDictionary, std::vector<RcRawDictionary>>;
    if (const Option<RcRawDictionary> one = object.asDictionaryThrough())
        return Kids(std::in_place_index<0>, *one);
    const Option<RcRawArray> array = object.asArrayThrough();
    if (!array) return std::nullopt;
    std::vector<RcRawDictionary> kids;
    kids.reserve(static_cast<std::size_t>(array->size()));
    for (int i = 0; i < array->size(); ++i) {
        const Option<RcRawDictionary> kid = array->at(i)->asDictionaryThrough();
        // One entry that is not a dictionary rejects the whole array; no shortened list is
        // returned.
        if (!kid) return std::nullopt;
        kids.push_back(*kid);
    }
    return Kids(std::in_place_index<1>, std::move(kids));
}

// Exactly four entries are accepted, so the fixed loop below stays within the array. Each entry
// keeps its own kind: [0 0 595.5 842] becomes integer, integer, real, integer, and toObject writes
// it back the same way.
Option<FourNumbers> Serializer<FourNumbers>::fromObject(const RcRawObject& object) {
    const Option<RcRawArray> array = object.asArray();
    if (!array || array->size() != 4) return std::nullopt;
    FourNumbers numbers;
    for (int i = 0; i < 4; ++i) {
        const Option<OneOf<int, double>> number = Serializer<OneOf<int, double>>::fromObject(*array->at(i));
        if (!number) return std::nullopt;
        numbers[static_cast<std::size_t>(i)] = *number;
    }
    return numbers;
}

RcRawObject Serializer<FourNumbers>::toObject(const FourNumbers& numbers) {
    RcRawArray array;
    for (const OneOf<int, double>& number : numbers)
        array.push(Serializer<OneOf<int, double>>::toObject(number));
    return array;
}

}  // namespace tyd

// Widens each number to double by position, whichever kind it holds, so integer 595 becomes 595.0.
// The order is kept as it stands: no corners are swapped or sorted.
Rectangle<double> RectangleExtractor::operator()(const tyd::FourNumbers& numbers) const {
    double values[4];
    for (std::size_t i = 0; i < 4; ++i)
        values[i] = std::visit([](auto number) { return static_cast<double>(number); }, numbers[i]);
    return {values[0], values[1], values[2], values[3]};
}

}  // namespace cvrn
