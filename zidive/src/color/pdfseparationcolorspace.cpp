#include "zidive/color/pdfseparationcolorspace.h"

#include "zidive/object/pdfcontainers.h"

namespace PDF {

CSeparationColorSpace::CSeparationColorSpace(CDocument* document, const CObjectPtr& definition)
    : DOC::CColorSpace(EngineOf(document)), CPendingColorSpace(document, definition) {
    const CObjectPtr colorant = Element(1);
    if (colorant != nullptr && colorant->IsName()) m_colorant = colorant->GetName();
    // All and None mark with every process colorant or none: CMYK whatever
    // the definition names.
    const bool special = m_colorant == "All" || m_colorant == "None";
    const CObjectPtr alternate = special ? CNameObject::Shared("DeviceCMYK") : OtherElement(2);
    if (alternate != nullptr) m_pAlternate = CreatePart(alternate);
}

CDeviceNColorSpace::CDeviceNColorSpace(CDocument* document, const CObjectPtr& definition)
    : DOC::CColorSpace(EngineOf(document)), CPendingColorSpace(document, definition) {
    const CObjectPtr names = Element(1);
    const int count = names != nullptr && names->IsArray() ? names->GetSize() : 0;
    m_nComponents = count <= kMaxColorants ? count : 0;
    const CObjectPtr alternate = OtherElement(2);
    if (alternate != nullptr) m_pAlternate = CreatePart(alternate);
}

}  // namespace PDF
