// The members of documents and resources that make colour spaces. They are
// declared with the document, whose layer sits below the colour spaces, and
// defined here, where the colour spaces are known.
#include <cstring>

#include "zidive/color/pdfciecolorspace.h"
#include "zidive/color/pdfdevicecolorspace.h"
#include "zidive/color/pdfindexedcolorspace.h"
#include "zidive/document/pdfdocument.h"

namespace PDF {

// Repeated calls for one kind return the same object, because the first call records what it made.
// A kind that has no cached space and no case below gives nullptr, and nothing is recorded for it.
CColorSpace* CDocument::CreateColorSpace(DOC::IColorSpace::TType kind) {
    // The kind is used as an array index next, so the range check has to come first.
    if (kind < 0 || kind >= kColorSpaceKinds) return nullptr;
    if (CColorSpace* cached = m_apColorSpacesByKind[kind]) return cached;
    CColorSpace* made = nullptr;
    switch (kind) {
        case DOC::IColorSpace::eDeviceGray:
            made = new CDeviceGrayColorSpace(this);
            break;
        case DOC::IColorSpace::eDeviceRGB:
            made = new CDeviceRGBColorSpace(this);
            break;
        case DOC::IColorSpace::eDeviceCMYK:
            made = new CDeviceCMYKColorSpace(this);
            break;
        case DOC::IColorSpace::eLab:
            made = new CLabColorSpace(this, CObjectPtr());
            break;
        case DOC::IColorSpace::ePattern:
            made = new CPatternColorSpace(this, CObjectPtr());
            break;
        default:
            return nullptr;
    }
    // The table gets its full size before the first SetAt, so there is a slot for each kind.
    if (m_apColorSpaces.size() == 0) m_apColorSpaces.SetSize(kColorSpaceKinds);
    m_apColorSpaces.SetAt(kind, made);
    m_apColorSpacesByKind[kind] = made;
    m_aCreatedColorSpaces.Add(made);
    return made;
}

// Made on the first call and kept in its own member, apart from the per-kind cache of
// CreateColorSpace. The member holds the base type, hence the cast back on return.
CDeviceGrayColorSpace* CDocument::GetDefaultDevGrayColorSpace() {
    if (m_pDefaultDevGray == nullptr)
        m_pDefaultDevGray = static_cast<CColorSpace*>(new CDeviceGrayColorSpace(this));
    return dynamic_cast<CDeviceGrayColorSpace*>(m_pDefaultDevGray.Get());
}

CColorSpace* CResources::GetColorSpace(CDocument* document, const char* name) const {
    if (document == nullptr || name == nullptr) return nullptr;
    const auto cached = m_mapColorSpaces.find(name);
    if (cached != m_mapColorSpaces.end()) return cached->second;
    const bool deviceName = std::strcmp(name, "DeviceGray") == 0 || std::strcmp(name, "DeviceRGB") == 0 ||
                            std::strcmp(name, "DeviceCMYK") == 0;
    // Device names skip the resource lookup, so an entry stored under such a name has no effect
    // here.
    if (!deviceName) {
        const CObjectPtr entry = GetResource("ColorSpace", name);
        if (CColorSpace* colorSpace = entry != nullptr ? CColorSpace::Create(document, entry) : nullptr) {
            // Only spaces built from a resource entry are remembered. A missing entry, or one that
            // gives no colour space, falls through to creation by name, and the next call looks it
            // up again.
            m_mapColorSpaces.emplace(name, colorSpace);
            return colorSpace;
        }
    }
    return CColorSpace::Create(document, name);
}

}  // namespace PDF
