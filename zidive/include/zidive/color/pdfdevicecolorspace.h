// The device colour spaces DeviceGray, DeviceRGB and DeviceCMYK: one of each
// per document, made by the document (CDocument::CreateColorSpace) and
// reached through their names. Their definition is the family's name; every
// conversion is the format-neutral device space's, through the engine of the
// document they were made for (none without document: then they convert
// nothing).
#pragma once

#include "zidive/color/pdfcolorspace.h"

namespace PDF {

class CDeviceGrayColorSpace : public CColorSpace, public DOC::CDeviceGrayColorSpace {
public:
    explicit CDeviceGrayColorSpace(CDocument* document);
};

class CDeviceRGBColorSpace : public CColorSpace, public DOC::CDeviceRGBColorSpace {
public:
    explicit CDeviceRGBColorSpace(CDocument* document);
};

class CDeviceCMYKColorSpace : public CColorSpace, public DOC::CDeviceCMYKColorSpace {
public:
    explicit CDeviceCMYKColorSpace(CDocument* document);
};

}  // namespace PDF
