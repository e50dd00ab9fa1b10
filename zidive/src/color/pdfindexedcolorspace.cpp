#include "zidive/color/pdfindexedcolorspace.h"

#include <algorithm>

#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

// The palette of size bytes from a string's first bytes or a stream's data,
// padded with zeros; empty for anything else or a stream that cannot be read.
std::vector<unsigned char> ReadLookup(const CObjectPtr& lookup, int size) {
    if (lookup == nullptr) return {};
    std::vector<unsigned char> bytes(size);
    if (lookup->IsString()) {
        const CString& text = lookup->GetStringValue();
        std::copy_n(text.GetData(), std::min(size, text.GetLength()), bytes.begin());
        return bytes;
    }
    const CByteStreamPtr data = lookup->GetDecodedStream();
    if (data == nullptr || !data->IsValid()) return {};
    data->ReadAll(bytes.data(), static_cast<unsigned long>(size));
    return bytes;
}

}  // namespace

CIndexedColorSpace::CIndexedColorSpace(CDocument* document, const CObjectPtr& definition)
    : DOC::CColorSpace(EngineOf(document)), CPendingColorSpace(document, definition) {
    // An index is a byte as it stands, not scaled.
    m_range = {0, kMaxEntries - 1};
    const CObjectPtr baseDefinition = OtherElement(1);
    CColorSpace* base = baseDefinition != nullptr ? CreatePart(baseDefinition) : nullptr;
    // A palette of palettes is refused.
    m_pBase = base != nullptr && base->GetType() != eIndexed ? base : nullptr;
    const CObjectPtr hival = Element(2);
    const long long highest = hival != nullptr ? hival->GetIntegerValue() : 0;
    if (m_pBase == nullptr || highest < 0 || highest >= kMaxEntries) return;
    m_lookup = ReadLookup(Element(3), static_cast<int>(highest + 1) * m_pBase->GetComponentsPerPixel());
}

CPatternColorSpace::CPatternColorSpace(CDocument* document, const CObjectPtr& definition)
    : DOC::CColorSpace(EngineOf(document)),
      CColorSpace(document, definition != nullptr ? definition : CNameObject::Shared("Pattern")) {
    const CObjectPtr under = OtherElement(1);
    if (under != nullptr) m_pUnder = CreatePart(under);
}

}  // namespace PDF
