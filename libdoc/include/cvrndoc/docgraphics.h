// Value types and resource interfaces of the format-neutral document model.
// So far: the colour value and the colour-space interfaces.
#pragma once

#include <cstdint>

#include "cvrndoc/doccontent.h"

namespace DOC {

// A colour of up to 32 components (doubles) in some colour space; copying
// copies all slots and the count.
struct CColor {
    static constexpr int kMaxComponents = 32;

    double m_components[kMaxComponents] = {};
    std::int32_t m_count = 0;
};

class IColorSpace : public virtual IResource {
public:
    // The kinds of colour space.
    enum TType : std::int32_t {
        eDeviceGray = 0,
        eDeviceRGB = 1,
        eDeviceCMYK = 2,
        eCalGray = 3,
        eCalRGB = 4,
        eLab = 5,
        eICCBased = 6,
        eIndexed = 7,
        eYCbCr = 8,
        ePattern = 9,
        eSeparation = 10,
        eDeviceN = 11,  // also NChannel
    };

    virtual int GetComponentsPerPixel() = 0;

protected:
    ~IColorSpace() = default;
};

// The device colour spaces (and YCbCr).
class IDeviceColorSpace : public virtual IColorSpace {
public:
    enum TDeviceType : std::int32_t {
        eGray = 0,
        eRGB = 1,
        eCMYK = 2,
        eYCC = 8,
    };

    virtual TDeviceType GetDeviceType() = 0;

protected:
    ~IDeviceColorSpace() = default;
};

}  // namespace DOC
