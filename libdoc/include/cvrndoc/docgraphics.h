// Drawing values and graphics resource interfaces of the format-neutral
// document model: colours, paints, transparency, transfer functions, stroke,
// fill and path parameters, image masks, the parameter records of the image,
// group and shading operators, and the colour-space, function, shading,
// pattern, image, compression, soft-mask and group interfaces.
//
// Every resource pointer a value holds is a counted reference: storing it
// takes one, replacing or destroying it gives it back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cvrndoc/docresource.h"
#include "radeze/bsebuffer.h"
#include "radeze/bsegraphics.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"

namespace DOC {

// The PDF blend modes, in the order of their names.
enum TBlendMode : std::int32_t {
    eBlendNormal = 0,
    eBlendMultiply = 1,
    eBlendScreen = 2,
    eBlendOverlay = 3,
    eBlendDarken = 4,
    eBlendLighten = 5,
    eBlendColorDodge = 6,
    eBlendColorBurn = 7,
    eBlendHardLight = 8,
    eBlendSoftLight = 9,
    eBlendDifference = 10,
    eBlendExclusion = 11,
    eBlendHue = 12,
    eBlendSaturation = 13,
    eBlendColor = 14,
    eBlendLuminosity = 15,
};

// Whether constant alpha and soft mask are opacity or shape.
enum TAlphaSource : std::int32_t {
    eAlphaIsOpacity = 0,
    eAlphaIsShape = 1,
};

enum TOverprint : std::int32_t {
    eOverprintOff = 0,
    eOverprintMode0 = 1,
    eOverprintNonZeroMode = 2,
};

enum TRenderingIntent : std::int32_t {
    eIntentAbsoluteColorimetric = 0,
    eIntentRelativeColorimetric = 1,
    eIntentSaturation = 2,
    eIntentPerceptual = 3,
};

// The bits of a PDF font descriptor's "Flags" entry, at the same positions.
enum TFontFlags : std::int32_t {
    eFontFixedPitch = 1,
    eFontSerif = 2,
    eFontSymbolic = 4,
    eFontScript = 8,
    eFontNonSymbolic = 32,
    eFontItalic = 64,
    eFontAllCap = 1 << 16,
    eFontSmallCap = 1 << 17,
    eFontForceBold = 1 << 18,
};

// A colour of up to 32 components (doubles) in some colour space; copying
// copies all slots and the count.
struct CColor {
    static constexpr int kMaxComponents = 32;

    // Refuses (false, count unchanged) a count outside 0 to kMaxComponents,
    // which would reach past the slots.
    bool SetCount(int count) {
        if (count < 0 || count > kMaxComponents) return false;
        m_count = count;
        return true;
    }
    int GetCount() const { return m_count; }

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
// Bounds of domains and ranges travel as two slices, the minima and the
// maxima: a getter writes at most as many values as the slices hold and
// answers the true count.
class IFunction : public IResource {
public:
    // The number of inputs.
    virtual int GetDomain(ZAZ::CSlice<double> minima, ZAZ::CSlice<double> maxima) = 0;
    // The number of outputs.
    virtual int GetRange(ZAZ::CSlice<double> minima, ZAZ::CSlice<double> maxima) = 0;

protected:
    ~IFunction() = default;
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

class ISampledFunction : public virtual IFunction {
public:
    // The PDF "Order" values.
    enum TInterpolationOrder : std::int32_t {
        eLinear = 1,
        eCubic = 3,
    };

    virtual int GetSize(ZAZ::CSlice<int> sizes) = 0;
    virtual int GetBitsPerSample() = 0;
    virtual TInterpolationOrder GetOrder() = 0;
    virtual int GetEncode(ZAZ::CSlice<double> minima, ZAZ::CSlice<double> maxima) = 0;
    virtual int GetDecode(ZAZ::CSlice<double> minima, ZAZ::CSlice<double> maxima) = 0;
    virtual ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > GetSamples() = 0;

protected:
    ~ISampledFunction() = default;
};

class IExponentialFunction : public virtual IFunction {
public:
    // C0 and C1.
    virtual int GetCoefficients(ZAZ::CSlice<double> c0, ZAZ::CSlice<double> c1) = 0;
    virtual double GetExponent() = 0;

protected:
    ~IExponentialFunction() = default;
};

class IStitchingFunction : public virtual IFunction {
public:
    virtual void GetFunctions(ZAZ::CObjectArray<IFunction*>& functions) = 0;
    virtual int GetBounds(ZAZ::CSlice<double> bounds) = 0;
    virtual int GetEncode(ZAZ::CSlice<double> minima, ZAZ::CSlice<double> maxima) = 0;

protected:
    ~IStitchingFunction() = default;
};

class IPostScriptFunction : public virtual IFunction {
public:
    // The calculator program.
    virtual ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > GetStream() = 0;

protected:
    ~IPostScriptFunction() = default;
};

// One function per output.
class IArrayFunction : public virtual IFunction {
public:
    virtual void GetFunctions(ZAZ::CObjectArray<IFunction*>& functions) = 0;

protected:
    ~IArrayFunction() = default;
};

class IShading : public IResource {
public:
    virtual ZAZ::CObjectPtr<IColorSpace> GetColorSpace() = 0;
    virtual bool GetBackground(CColor& background) = 0;
    virtual bool GetBoundingBox(ZAZ::CRect& box) = 0;
    virtual bool GetAntiAlias() = 0;
    virtual void SetBackground(const CColor& background) = 0;
    virtual void SetBoundingBox(const ZAZ::CRect& box) = 0;
    virtual void SetAntiAlias(bool antiAlias) = 0;

protected:
    ~IShading() = default;
};

class IMeshShading : public virtual IShading {
public:
    // The PDF shading types.
    enum TMeshType : std::int32_t {
        eFreeFormTriangles = 4,
        eLatticeFormTriangles = 5,
        eCoonsPatches = 6,
        eTensorProductPatches = 7,
    };

    virtual TMeshType GetMeshType() = 0;
    virtual int GetBitsPerCoordinate() = 0;
    virtual int GetBitsPerComponent() = 0;
    virtual int GetBitsPerFlag() = 0;
    // The vertices of each row of a lattice-form mesh; 0 for other kinds.
    virtual int GetVerticesPerRow() = 0;
    virtual bool GetDecode(ZAZ::CPoint& minimum, ZAZ::CPoint& maximum, CColor& colorMinimum,
                           CColor& colorMaximum) const = 0;
    virtual ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > GetStream() = 0;
    virtual void SetDecode(const ZAZ::CPoint& minimum, const ZAZ::CPoint& maximum, const CColor& colorMinimum,
                           const CColor& colorMaximum) const = 0;

protected:
    ~IMeshShading() = default;
};

class IFunctionBasedShading : public virtual IShading {
public:
    virtual void GetDomain(ZAZ::CRect& domain) = 0;
    virtual ZAZ::CTransformMatrix GetMatrix() const = 0;
    virtual IFunction* GetFunction() = 0;

protected:
    ~IFunctionBasedShading() = default;
};

class IGradientShading : public virtual IShading {
public:
    // The PDF shading types.
    enum TType : std::int32_t {
        eAxial = 2,
        eRadial = 3,
    };

    virtual TType GetType() = 0;
    virtual IFunction* GetFunction() = 0;
    virtual void GetCoordinates(ZAZ::CPoint& start, ZAZ::CPoint& end) = 0;
    virtual void GetDomain(double& start, double& end) = 0;
    virtual void GetExtend(bool& start, bool& end) = 0;
    virtual void GetRadii(double& start, double& end) = 0;

protected:
    ~IGradientShading() = default;
};

class IPattern : public virtual IResource {
public:
    virtual ZAZ::CTransformMatrix GetMatrix() const = 0;

protected:
    ~IPattern() = default;
};

// A pattern cell drawn by content of its own.
class ITilingPattern : public virtual IPattern, public virtual IContentStream {
public:
    // The PDF tiling types.
    enum TType : std::int32_t {
        eConstantSpacing = 1,
        eNoDistortion = 2,
        eConstantSpacingFaster = 3,
    };

    virtual bool IsColored() const = 0;
    virtual TType GetTilingType() = 0;
    virtual void GetBoundingBox(ZAZ::CRect& box) const = 0;
    virtual void GetStepSize(ZAZ::CSize& step) const = 0;

protected:
    ~ITilingPattern() = default;
};

class IShadingPattern : public virtual IPattern {
public:
    virtual ZAZ::CObjectPtr<IShading> GetShading() = 0;

protected:
    ~IShadingPattern() = default;
};

class IImageCompression : public IResource {
protected:
    ~IImageCompression() = default;
};

class IJpegCompression : public virtual IImageCompression {
public:
    enum TTransform : std::int32_t {
        eNoTransform = 0,
        eColorTransform = 1,  // the default
    };

    virtual TTransform GetTransform() const = 0;

protected:
    ~IJpegCompression() = default;
};

class IGenericDataCompression : public virtual IImageCompression {
public:
    enum TType : std::int32_t {
        eFlate = 0,
        eLZW = 1,
    };
    // The PDF "Predictor" numbers.
    enum TPredictor : std::int32_t {
        eNoPredictor = 1,
        eTiffPredictor2 = 2,
        ePngNone = 10,
        ePngSub = 11,
        ePngUp = 12,
        ePngAverage = 13,
        ePngPaeth = 14,
        ePngOptimum = 15,
    };

    virtual TType GetType() const = 0;
    virtual TPredictor GetPredictor() const = 0;
    virtual int GetColors() const = 0;
    virtual int GetBitsPerComponent() const = 0;
    virtual int GetColumns() const = 0;
    virtual bool IsEarlyChange() const = 0;

protected:
    ~IGenericDataCompression() = default;
};

class ICcittFaxCompression : public virtual IImageCompression {
public:
    // A bit set.
    enum TFlag : std::int32_t {
        eEndOfLine = 1,
        eEncodedByteAlign = 2,
        eEndOfBlock = 4,
        eBlackIs1 = 8,
    };

    virtual int GetK() const = 0;
    virtual TFlag GetFlags() const = 0;
    virtual int GetColumns() const = 0;

protected:
    ~ICcittFaxCompression() = default;
};

class IJbig2Compression : public virtual IImageCompression {
public:
    virtual ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > GetGlobals() = 0;

protected:
    ~IJbig2Compression() = default;
};

class IJpeg2000Compression : public virtual IImageCompression {
protected:
    ~IJpeg2000Compression() = default;
};

class CMask;

class IImageBase : public IResource {
public:
    enum TImageType : std::int32_t {
        eImageNative = 0,  // the form that suits the stored data
        eImageBMP = 1,
        eImageJPEG = 2,
        eImageJPEG2000 = 3,
        eImageJBIG2 = 4,
        eImagePNG = 5,
        eImageGIF = 6,
        eImageTIFF = 7,
    };

    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual bool GetInterpolate() const = 0;
    virtual IImageCompression* GetCompression() = 0;
    virtual double GetResolution(const ZAZ::CTransformMatrix& matrix) const = 0;
    // The decoded samples.
    virtual ZAZ::IBasicStream<unsigned char>* GetSamples() = 0;
    // The data as stored.
    virtual ZAZ::IBasicStream<unsigned char>* GetStream() = 0;
    virtual bool ExtractImage(ZAZ::IBasicStream<unsigned char>* output, TImageType type) = 0;

protected:
    ~IImageBase() = default;
};

class IImage : public virtual IImageBase {
public:
    virtual IColorSpace* GetColorSpace() = 0;
    virtual int GetBitsPerComponent() const = 0;
    virtual CMask* GetMask() const = 0;
    virtual bool GetMatte(CColor& matte) const = 0;
    virtual bool GetDecode(CColor& minima, CColor& maxima) const = 0;
    virtual void SetDecode(const CColor& minima, const CColor& maxima) = 0;
    virtual bool GetIntent(TRenderingIntent& intent) = 0;
    virtual void SetIntent(TRenderingIntent intent) = 0;
    virtual bool SetSamples(const unsigned char* samples, unsigned long size) = 0;
    virtual bool Redact(int left, int top, int width, int height, std::vector<unsigned char>& removed) = 0;

protected:
    ~IImage() = default;
};

class IImageMask : public virtual IImageBase {
public:
    virtual bool IsInverted() const = 0;

protected:
    ~IImageMask() = default;
};

// Content drawn into a group of its own, composited as one.
class ITransparencyGroup : public IContentStream, public virtual IResource {
public:
    // A bit set.
    enum TOption : std::int32_t {
        eIsolated = 1,
        eKnockout = 2,
    };

    virtual void GetBoundingBox(ZAZ::CRect& box) const = 0;
    virtual ZAZ::CTransformMatrix GetMatrix() const = 0;
    virtual TOption GetOptions() const = 0;
    // Null for a group without a colour space of its own.
    virtual IColorSpace* GetColorSpace() = 0;

protected:
    ~ITransparencyGroup() = default;
};

class ISoftMask : public virtual IResource {
public:
    enum TSubtype : std::int32_t {
        eAlpha = 0,
        eLuminosity = 1,
    };

    virtual ZAZ::CTransformMatrix GetMatrix() const = 0;
    virtual ITransparencyGroup* GetGroup() = 0;
    virtual TSubtype GetSubtype() const = 0;
    virtual IFunction* GetTransferFunction() = 0;
    virtual bool GetBackdropColor(CColor& backdrop) const = 0;
    virtual void SetBackdropColor(const CColor& backdrop) = 0;

protected:
    ~ISoftMask() = default;
};

// ------------------------------------------------------------ drawing values

// Constant alpha (1 opaque), soft mask, blend mode and alpha source.
struct CTransparency {
    CTransparency() = default;
    CTransparency(double alpha, ISoftMask* softMask, TBlendMode blendMode, TAlphaSource alphaSource)
        : m_dAlpha(alpha), m_pSoftMask(softMask), m_eBlendMode(blendMode), m_eAlphaSource(alphaSource) {}

    double m_dAlpha = 1;
    ZAZ::CObjectPtr<ISoftMask> m_pSoftMask;
    TBlendMode m_eBlendMode = eBlendNormal;
    TAlphaSource m_eAlphaSource = eAlphaIsOpacity;
};

// A colour in a colour space, or a pattern. Without colour space the paint
// has no colour: nothing is painted with it unless a pattern is set.
struct CPaint {
    CPaint() = default;
    CPaint(const CPaint& other) = default;
    // Takes the new references before giving back the old ones.
    CPaint& operator=(const CPaint& other) = default;
    // Gives back soft mask, pattern and colour space, in that order.
    ~CPaint() {
        m_transparency.m_pSoftMask = nullptr;
        m_pPattern = nullptr;
        m_pColorSpace = nullptr;
    }

    ZAZ::CObjectPtr<IColorSpace> m_pColorSpace;
    // In the colour space; for an uncoloured pattern the tint components.
    CColor m_color;
    ZAZ::CObjectPtr<IPattern> m_pPattern;
    // Negative: not set. Filled in for pattern paints only.
    double m_dSmoothness = -1;
    CTransparency m_transparency;
    TOverprint m_eOverprint = eOverprintOff;
};

// One function per colour component (a single function in the first slot);
// null is the identity.
struct CTransferFunction {
    static constexpr int kComponents = 4;

    CTransferFunction() = default;
    CTransferFunction(const CTransferFunction& other) = default;
    CTransferFunction& operator=(const CTransferFunction& other) = default;
    // Gives back the last function first.
    ~CTransferFunction() {
        for (int i = kComponents - 1; i >= 0; --i) m_functions[i] = nullptr;
    }

    ZAZ::CObjectPtr<IFunction> m_functions[kComponents];
};

struct CStrokeShape {
    double m_dLineWidth = 1;
    std::int32_t m_nLineCap = 0;   // 0 butt, 1 round, 2 projecting square
    std::int32_t m_nLineJoin = 0;  // 0 miter, 1 round, 2 bevel
    double m_dMiterLimit = 10;
    std::vector<double> m_dashArray;  // empty: a solid line
    double m_dDashPhase = 0;
    bool m_bStrokeAdjustment = false;
};

}  // namespace DOC

// The rule that decides what is inside a path.
enum TPDFFillRule : std::int32_t {
    ePDFNonZeroWinding = 0,
    ePDFEvenOdd = 1,
};

namespace DOC {

struct CStrokeParams {
    CPaint m_paint;
    CStrokeShape m_shape;
};

struct CFillParams {
    CPaint m_paint;
    TPDFFillRule m_eFillRule = ePDFNonZeroWinding;
};

// How a path (or text) is stroked, filled and clipped.
struct CPathParams {
    CPathParams() = default;
    // Both paints get the one blend mode; soft masks stay null and
    // smoothness unset.
    CPathParams(IColorSpace* fillColorSpace, const CColor& fillColor, IPattern* fillPattern, double fillAlpha,
                TAlphaSource fillAlphaSource, TOverprint fillOverprint, TPDFFillRule fillRule,
                IColorSpace* strokeColorSpace, const CColor& strokeColor, IPattern* strokePattern,
                double strokeAlpha, TAlphaSource strokeAlphaSource, TOverprint strokeOverprint,
                const CStrokeShape& strokeShape, bool clip, TPDFFillRule clipRule, double flatness,
                TRenderingIntent intent, TBlendMode blendMode);

    CStrokeParams m_stroke;
    CFillParams m_fill;
    bool m_bClip = false;
    TPDFFillRule m_eClipRule = ePDFNonZeroWinding;  // when clipping
    double m_dFlatness = 1;
    TRenderingIntent m_eIntent = eIntentRelativeColorimetric;
    CTransferFunction m_transfer;
};

// The mask of an image: a colour-key range per component, or a stencil or
// soft mask image.
class CMask : public ZAZ::CObject {
public:
    enum TKind : std::int32_t {
        eColorKey = 0,
        eStencil = 1,   // written as the image's "Mask"
        eSoftMask = 2,  // written as its "SMask"
    };

    // A colour-key mask: the minimum and maximum of each component.
    CMask(std::vector<std::int32_t> minima, std::vector<std::int32_t> maxima)
        : m_eKind(eColorKey), m_minima(std::move(minima)), m_maxima(std::move(maxima)) {}
    explicit CMask(IImageMask* stencil) : m_eKind(eStencil), m_pStencil(stencil) {}
    explicit CMask(IImage* softMask) : m_eKind(eSoftMask), m_pSoftMask(softMask) {}

    TKind GetKind() const { return m_eKind; }
    const std::vector<std::int32_t>& GetMinima() const { return m_minima; }
    const std::vector<std::int32_t>& GetMaxima() const { return m_maxima; }
    IImageMask* GetStencil() const { return m_pStencil; }
    IImage* GetSoftMask() const { return m_pSoftMask; }

private:
    TKind m_eKind;
    std::vector<std::int32_t> m_minima;
    std::vector<std::int32_t> m_maxima;
    ZAZ::CObjectPtr<IImageMask> m_pStencil;
    ZAZ::CObjectPtr<IImage> m_pSoftMask;
};

// ------------------------------------------------ records of painting operators

struct CPaintImageParams {
    explicit CPaintImageParams(IImage* image) : m_pImage(image) {}

    ZAZ::CObjectPtr<IImage> m_pImage;
    TOverprint m_eOverprint = eOverprintOff;
    TRenderingIntent m_eIntent = eIntentRelativeColorimetric;
    CTransparency m_transparency;
    CTransferFunction m_transfer;
};

// A stencil filled with a paint.
struct CPaintImageMaskParams {
    explicit CPaintImageMaskParams(IImageMask* mask) : m_pMask(mask) {}

    ZAZ::CObjectPtr<IImageMask> m_pMask;
    CPaint m_paint;
    TRenderingIntent m_eIntent = eIntentRelativeColorimetric;
    CTransferFunction m_transfer;
};

// A transparency group or a plain form.
struct CPaintGroupParams {
    explicit CPaintGroupParams(ITransparencyGroup* group) : m_pGroup(group) {}

    ZAZ::CObjectPtr<ITransparencyGroup> m_pGroup;
    TOverprint m_eOverprint = eOverprintOff;
    TRenderingIntent m_eIntent = eIntentRelativeColorimetric;
    CTransparency m_transparency;
};

struct CPaintShadingParams {
    explicit CPaintShadingParams(IShading* shading) : m_pShading(shading) {}

    ZAZ::CObjectPtr<IShading> m_pShading;
    double m_dSmoothness = -1;  // negative: not set
    TOverprint m_eOverprint = eOverprintOff;
    TRenderingIntent m_eIntent = eIntentRelativeColorimetric;
    CTransparency m_transparency;
    CTransferFunction m_transfer;
};

}  // namespace DOC
