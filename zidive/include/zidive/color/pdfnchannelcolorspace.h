// NChannel colour spaces: DeviceN definitions whose attributes have Subtype
// NChannel, made by CColorSpace::Create. So far they answer as DeviceN spaces
// do.
#pragma once

#include "zidive/color/pdfseparationcolorspace.h"

namespace PDF {

class CNChannelColorSpace : public CDeviceNColorSpace {
public:
    CNChannelColorSpace(CDocument* document, const CObjectPtr& definition)
        : DOC::CColorSpace(EngineOf(document)), CDeviceNColorSpace(document, definition) {}
};

}  // namespace PDF
