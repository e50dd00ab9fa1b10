// Value types and resource interfaces of the format-neutral document model.
// So far: the colour value, the colour-space interfaces, the function
// interface and the extractor that walks what a resource holds.
#pragma once

#include <cstdint>
#include <string>

#include "cvrndoc/doccontent.h"
#include "radeze/bsebuffer.h"
#include "radeze/bsestream.h"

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

// A function of the document model (a tint transform, a shading function).
class IFunction : public virtual ZAZ::IObject {
protected:
    ~IFunction() = default;
};

// Hands out the items of a collection one at a time; GetNext answers an empty
// item at the end and keeps doing so until Reset starts again.
template <class T>
class IExtractor : public virtual ZAZ::IObject {
public:
    virtual void Reset() = 0;
    virtual T GetNext() = 0;

protected:
    virtual ~IExtractor() = default;
};

// Colour spaces with a white and a black point (each X, Y, Z; count 3).
class ICalibratedColorSpace : public virtual IColorSpace {
public:
    virtual void GetWhitePoint(CColor& white) const = 0;
    virtual void GetBlackPoint(CColor& black) const = 0;

protected:
    ~ICalibratedColorSpace() = default;
};

class ICalGrayColorSpace : public virtual ICalibratedColorSpace {
public:
    // One value.
    virtual void GetGamma(CColor& gamma) const = 0;

protected:
    ~ICalGrayColorSpace() = default;
};

class ICalRGBColorSpace : public virtual ICalibratedColorSpace {
public:
    // Three values, for red, green and blue.
    virtual void GetGamma(CColor& gamma) const = 0;
    // Writes the nine matrix values into the slice, which must hold nine.
    virtual void GetMatrix(ZAZ::CSlice<double>& matrix) const = 0;

protected:
    ~ICalRGBColorSpace() = default;
};

class ILabColorSpace : public virtual ICalibratedColorSpace {
public:
    // Minimum and maximum of L*, a* and b*.
    virtual ZAZ::CSlice<double> GetRange() const = 0;

protected:
    ~ILabColorSpace() = default;
};

class IICCBasedColorSpace : public virtual IColorSpace {
public:
    // The profile as ICC data in a new stream owned by the caller; empty
    // when there is no profile.
    virtual ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > GetProfile() = 0;
    // The colour space that stands in when the profile cannot be used.
    virtual IColorSpace* GetAlternate() const = 0;

protected:
    ~IICCBasedColorSpace() = default;
};

class IIndexedColorSpace : public virtual IColorSpace {
public:
    virtual IColorSpace* GetBase() const = 0;
    // The palette: entry i is the base's components at i × base components.
    virtual ZAZ::CSlice<unsigned char> GetLookup() = 0;

protected:
    ~IIndexedColorSpace() = default;
};

// Colour spaces of tints, converted through a tint transform into their
// alternate colour space.
class ITintColorSpace : public virtual IColorSpace {
public:
    virtual IColorSpace* GetAlternate() const = 0;
    // Borrowed; null when the colour space exposes none.
    virtual IFunction* GetTintTransform() const = 0;

protected:
    ~ITintColorSpace() = default;
};

class ISeparationColorSpace : public virtual ITintColorSpace {
public:
    // Replaces name with the colorant's name.
    virtual void GetName(std::string& name) const = 0;

protected:
    ~ISeparationColorSpace() = default;
};

class INChannelColorSpace : public virtual ITintColorSpace {
public:
    using TSpotColorantExtractor = IExtractor<ZAZ::CObjectPtr<ISeparationColorSpace> >;

    // Null for an index outside the colorants.
    virtual const char* GetColorantName(int index) const = 0;
    // A new extractor over the spot colorants, owned by the caller.
    virtual ZAZ::CObjectPtr<TSpotColorantExtractor> GetSpotColorantExtractor() = 0;
    virtual IColorSpace* GetProcessColorSpace() const = 0;
    virtual const char* GetProcessColorantName(int index) const = 0;
    virtual void AddSpotColorant(ISeparationColorSpace* separation) = 0;

protected:
    ~INChannelColorSpace() = default;
};

}  // namespace DOC
