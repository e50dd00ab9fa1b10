// The small vocabulary of the helper layer: optional values that chain,
// values of one of several types with a visitor made of lambdas, results
// that carry a value or an error, and the bridge from the library's
// reference-counted objects to std::shared_ptr.
//
// Nothing here reports to an error context or locks. Only Result::value()
// throws (the error, when the result failed): callers that cannot let an
// exception pass test the result first.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "radeze/bsecommon.h"
#include "radeze/bseobject.h"

namespace cvrn {

// An optional value whose operations chain: transform maps a present value,
// and_then hands it to a function that gives an option itself; both give an
// empty option when there is no value.
template <class T>
class Option : public std::optional<T> {
public:
    using std::optional<T>::optional;
    Option(const std::optional<T>& other) : std::optional<T>(other) {}

    template <class F>
    auto transform(F&& f) const -> Option<std::remove_cvref_t<std::invoke_result_t<F, const T&>>> {
        if (!this->has_value()) return std::nullopt;
        return std::invoke(std::forward<F>(f), **this);
    }
    template <class F>
    auto and_then(F&& f) const -> std::remove_cvref_t<std::invoke_result_t<F, const T&>> {
        if (!this->has_value()) return std::nullopt;
        return std::invoke(std::forward<F>(f), **this);
    }
};

// A value of exactly one of Ts, numbered from 0 in their order; visited with
// std::visit and an Overload.
template <class... Ts>
using OneOf = std::variant<Ts...>;

// One handler per alternative of a OneOf.
template <class... Fs>
struct Overload : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
Overload(Fs...) -> Overload<Fs...>;

// A failure of the layer: the error code and its message.
struct ZazError {
    TPDFErrorCode code = 0;
    std::string message;
};

// Wraps the error of a failed result.
template <class E>
struct Fail {
    E error;
};

// The value of results that report success and nothing else.
struct Ok {
    bool operator==(const Ok&) const = default;
};

// A value of T (alternative 0) or a Fail of E (alternative 1).
template <class T, class E = ZazError>
class Result : public std::variant<T, Fail<E>> {
public:
    using std::variant<T, Fail<E>>::variant;

    bool ok() const { return this->index() == 0; }
    // Only for a failed result.
    const E& error() const { return std::get<1>(*this).error; }

    // The value; a failed result throws a copy of its error, one that holds
    // nothing (after a failed assignment) std::bad_variant_access.
    T& value() & {
        if (this->index() == 1) throw std::get<1>(*this).error;
        return std::get<0>(*this);
    }
};

// A failed result of any value type.
inline Fail<ZazError> fail(TPDFErrorCode code, std::string message) {
    return Fail<ZazError>{ZazError{code, std::move(message)}};
}

// A shared pointer that holds one reference of object and gives it back when
// its last copy goes; empty for a pointer below 4096. When its bookkeeping
// cannot be allocated the reference is given back and the failure thrown.
template <class T>
std::shared_ptr<T> zaz_ptr_to_shared_ptr(T* object) {
    if (!ZAZ::IsValidPointer(object)) return {};
    ZAZ::CObjectPtr<T> reference(object);
    // The deleter also runs when the shared pointer cannot be made.
    return std::shared_ptr<T>(reference.Detach(), [](T* held) { ZAZ::COwnerPtr<T> release(held); });
}

}  // namespace cvrn
