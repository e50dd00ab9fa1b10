/*
 * Each constructor hands one document to both sides of the object: the DOC bases get
 * EngineOf(document), and the PDF base gets the document with a shared name object. That name is
 * the whole definition, so no entries are read.
 */
#include "zidive/color/pdfdevicecolorspace.h"

#include "zidive/object/pdfcontainers.h"

namespace PDF {

CDeviceGrayColorSpace::CDeviceGrayColorSpace(CDocument* document)
    : DOC::CColorSpace(EngineOf(document)),
      CColorSpace(document, CNameObject::Shared("DeviceGray")),
      DOC::CDeviceGrayColorSpace(EngineOf(document)) {}

CDeviceRGBColorSpace::CDeviceRGBColorSpace(CDocument* document)
    : DOC::CColorSpace(EngineOf(document)),
      CColorSpace(document, CNameObject::Shared("DeviceRGB")),
      DOC::CDeviceRGBColorSpace(EngineOf(document)) {}

CDeviceCMYKColorSpace::CDeviceCMYKColorSpace(CDocument* document)
    : DOC::CColorSpace(EngineOf(document)),
      CColorSpace(document, CNameObject::Shared("DeviceCMYK")),
      DOC::CDeviceCMYKColorSpace(EngineOf(document)) {}

}  // namespace PDF
