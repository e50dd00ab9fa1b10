// The list natives over lists of handles: removeNative and setNative fetch
// the element at the index first and then change the list. The fetched
// handle carries one reference, which goes to the Java caller when both
// calls succeed and is given back when the change fails.
#pragma once

#include <jni.h>

#include "calvorin_gantrel_c.h"
#include "jcommon/jniforward.h"

namespace PDF::Java {

// get(list, index) → new handle or null; remove(list, index) → C boolean.
template <class TList, class FGet, class FRemove, class FRelease = decltype(&Qlx_Release)>
jlong RemoveFromList(TList* list, jint index, FGet get, FRemove remove, FRelease release = &Qlx_Release) {
    auto* element = get(list, index);
    if (element == nullptr) return 0;
    if (!remove(list, index)) {
        release(element);
        return 0;
    }
    return ToJ<jlong>(element);
}

// set(list, index, element) → C boolean; the replaced element is answered.
template <class TList, class TElement, class FGet, class FSet, class FRelease = decltype(&Qlx_Release)>
jlong SetInList(TList* list, jint index, TElement* element, FGet get, FSet set,
                FRelease release = &Qlx_Release) {
    auto* old = get(list, index);
    if (old == nullptr) return 0;
    if (!set(list, index, element)) {
        release(old);
        return 0;
    }
    return ToJ<jlong>(old);
}

}  // namespace PDF::Java
