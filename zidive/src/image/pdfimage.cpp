#include "zidive/image/pdfimage.h"

#include "zidive/color/pdfcolorspace.h"

namespace PDF {

CImage::CImage(const CObjectPtr& object, CDocument* document) : m_object(object), m_pDocument(document) {}

CImage::~CImage() = default;

CObjectPtr CImage::Entry(const char* key, const char* abbreviation) const {
    const CObjectPtr value = m_object.GetProxy()[key];
    return value ? value : m_object.GetProxy()[abbreviation];
}

int CImage::GetWidth() const {
    const CObjectPtr width = Entry("Width", "W");
    return width ? width->GetIntegerValue() : 0;
}

int CImage::GetHeight() const {
    const CObjectPtr height = Entry("Height", "H");
    return height ? height->GetIntegerValue() : 0;
}

int CImage::GetBitsPerComponent() const {
    if (const CObjectPtr bits = Entry("BitsPerComponent", "BPC")) return bits->GetIntegerValue();
    const CObjectPtr mask = Entry("ImageMask", "IM");
    return mask && mask->GetBooleanValue() ? 1 : 0;
}

CColorSpace* CImage::GetColorSpace() {
    if (!m_colorSpaceRead) {
        m_colorSpaceRead = true;
        m_colorSpace = CColorSpace::Create(m_pDocument, Entry("ColorSpace", "CS"));
    }
    return m_colorSpace.Get();
}

}  // namespace PDF
