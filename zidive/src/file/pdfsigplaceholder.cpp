/*
 * Builds the two placeholder values at their full written width, so that patching the signature in
 * later moves no other byte, and recognizes signature dictionaries.
 */
#include "file/pdfsigplaceholder.h"

#include <climits>

#include "radeze/bsebuffer.h"

namespace PDF {

CContentsObject::CContentsObject(long long position, unsigned long length) : m_position(position) {
    // Alloc is given an int, so a length above INT_MAX is refused before the cast could change its
    // value.
    if (length > INT_MAX) ZAZ::ThrowMemoryAllocateError();
    m_value.Alloc(static_cast<int>(length));
    m_width = 2 * static_cast<long long>(length) + 2;
}

CByteRangeObject::CByteRangeObject(const CObjectPtr& contents) : m_contents(contents) {
    OnAdd(new CIntegerObject(0));
    for (int i = 0; i < 3; ++i) OnAdd(new CIntegerObject(INT_MAX));
}

bool IsSignatureDictionary(const CObjectPtr& dictionary) {
    if (dictionary == nullptr || !dictionary->IsDictionary()) return false;
    const CObjectPtr type = dictionary->GetEntry("Type");
    if (type != nullptr) return type->NameIs("Sig") || type->NameIs("DocTimeStamp");
    const CObjectPtr range = dictionary->GetEntry("ByteRange");
    return range != nullptr && range->IsArray();
}

}  // namespace PDF
