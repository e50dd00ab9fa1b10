// A view of an image: an image stream object or an inline image dictionary.
//
// Only what the filters need exists yet: the size, the bits per component,
// the colour space and the resolution of the view (72 × 72 dots per inch).
#pragma once

#include "radeze/bseobject.h"
#include "zidive/object/pdfobject.h"

namespace PDF {

class CColorSpace;
class CDocument;

class CImage {
public:
    // The view of object in document; without document its colour space is
    // the view's own and converts nothing.
    explicit CImage(const CObjectPtr& object, CDocument* document = nullptr);
    ~CImage();
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    // "Width" (else "W") and "Height" (else "H"); 0 when absent.
    int GetWidth() const;
    int GetHeight() const;
    // "BitsPerComponent" (else "BPC"); 1 for an image mask without either,
    // else 0.
    int GetBitsPerComponent() const;
    double GetXDPI() const { return m_xDPI; }
    double GetYDPI() const { return m_yDPI; }
    // The colour space of "ColorSpace" (else "CS"), the document's or, without
    // document, built on first request and owned by the view; null when there
    // is none.
    CColorSpace* GetColorSpace();

private:
    // The value of key, else of the abbreviated key of inline images.
    CObjectPtr Entry(const char* key, const char* abbreviation) const;

    CObjectPtr m_object;
    CDocument* m_pDocument;
    ZAZ::CObjectPtr<CColorSpace> m_colorSpace;
    bool m_colorSpaceRead = false;
    double m_xDPI = 72.0;
    double m_yDPI = 72.0;
};

}  // namespace PDF
