#include "zidive/color/pdfciecolorspace.h"

namespace PDF {
namespace {

// Profiles are not read yet: only the component counts of gray, RGB and
// CMYK profiles are believed.
int ComponentsOf(const CObjectPtr& n) {
    const int count = n != nullptr ? n->GetIntegerValue() : 0;
    return count == 1 || count == 3 || count == 4 ? count : 0;
}

}  // namespace

CCalGrayColorSpace::CCalGrayColorSpace(CDocument* document, const CObjectPtr& definition)
    : DOC::CColorSpace(EngineOf(document)), CPendingCalibratedColorSpace(document, definition) {}

CCalRGBColorSpace::CCalRGBColorSpace(CDocument* document, const CObjectPtr& definition)
    : DOC::CColorSpace(EngineOf(document)), CPendingCalibratedColorSpace(document, definition) {}

CLabColorSpace::CLabColorSpace(CDocument* document, const CObjectPtr& definition)
    : DOC::CColorSpace(EngineOf(document)), CPendingCalibratedColorSpace(document, definition) {}

CICCBasedColorSpace::CICCBasedColorSpace(CDocument* document, const CObjectPtr& definition)
    : DOC::CColorSpace(EngineOf(document)), CPendingColorSpace(document, definition) {
    const CObjectPtr stream = Element(1);
    m_nComponents = ComponentsOf(stream.GetProxy()["N"]);
    const CObjectPtr alternate = stream.GetProxy()["Alternate"];
    if (alternate != nullptr && alternate.Get() != Get()) m_pAlternate = CreatePart(alternate);
}

}  // namespace PDF
