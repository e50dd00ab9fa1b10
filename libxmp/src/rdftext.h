// Text copies shared by the RDF classes.
#pragma once

#include "cvrnxml/xmluri.h"
#include "radeze/bsecrtl.h"
#include "radeze/bseerror.h"

namespace RDF {

// A malloc copy, none for none; the out-of-memory error when there is no room.
inline unsigned short* CopyText(const unsigned short* text) {
    if (text == nullptr) return nullptr;
    unsigned short* copy = XML::wcsndup(text, zaz_wcslen(text));
    if (copy == nullptr) throw ZAZ::CError::GetMemoryAllocateError();
    return copy;
}

}  // namespace RDF
