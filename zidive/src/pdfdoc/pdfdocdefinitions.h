// The values the adapter document writes into the objects it makes.
#pragma once

#include "zidive/color/pdfcolorspace.h"
#include "zidive/object/pdfobject.h"

namespace PDFDOC {

inline PDF::CObjectPtr NewName(const char* name) {
    return PDF::CObjectPtr(new PDF::CNameObject(name));
}

// The definition an object names space by: its object, or for a space made
// over none (the document's device spaces) its family name.
inline PDF::CObjectPtr DefinitionOf(PDF::CColorSpace* space) {
    const PDF::CObjectPtr& object = *space;
    return object != nullptr ? object : NewName(space->GetName());
}

}  // namespace PDFDOC
