// Content operators and the document, page and resource-container
// interfaces of the format-neutral document model.
//
// Content travels as a sequence of operators, each a drawing step that
// carries everything needed to draw it; a sequence ends with an operator of
// kind None.
#pragma once

#include <cstdint>

#include "cvrndoc/doctext.h"
#include "radeze/bsegraphics.h"

namespace DOC {

// An operator that owns its parameter record. It is moved, never copied
// shallowly; Clone makes an independent deep copy.
class COperator {
public:
    enum TKind : std::int32_t {
        eNone = 0,  // the end of a sequence
        eSave = 1,
        eRestore = 2,
        eModifyTransform = 3,
        ePaintPath = 4,
        ePaintImage = 5,
        ePaintImageMask = 6,
        ePaintGroup = 7,
        ePaintShading = 8,
        ePaintText = 9,
    };
    // Which record the operator holds; it alone decides how the record is
    // copied and destroyed. 5 is not used.
    enum TParamTag : std::int32_t {
        eNoParams = 0,
        eMatrixParams = 1,
        ePaintPathParams = 2,
        ePaintImageParams = 3,
        ePaintImageMaskParams = 4,
        ePaintGroupParams = 6,
        ePaintShadingParams = 7,
        ePaintTextParams = 8,
    };

    // None, Save or Restore: no record.
    explicit COperator(TKind kind = eNone) : m_eKind(kind) {}
    // The operator takes each record over.
    explicit COperator(std::unique_ptr<ZAZ::CTransformMatrix> matrix);
    explicit COperator(std::unique_ptr<CPaintPathParams> params);
    explicit COperator(std::unique_ptr<CPaintImageParams> params);
    explicit COperator(std::unique_ptr<CPaintImageMaskParams> params);
    explicit COperator(std::unique_ptr<CPaintGroupParams> params);
    explicit COperator(std::unique_ptr<CPaintShadingParams> params);
    explicit COperator(std::unique_ptr<CPaintTextParams> params);
    // Takes the record over and leaves the source without one.
    COperator(COperator&& other) noexcept;
    COperator& operator=(COperator&& other) noexcept;
    COperator(const COperator&) = delete;
    COperator& operator=(const COperator&) = delete;
    ~COperator() { FreeParams(); }

    COperator Clone() const;

    TKind GetKind() const { return m_eKind; }
    TParamTag GetParamTag() const { return m_eTag; }
    // The record, when the operator holds one of that type; else null.
    ZAZ::CTransformMatrix* GetMatrix() const { return Params<ZAZ::CTransformMatrix>(eMatrixParams); }
    CPaintPathParams* GetPaintPath() const { return Params<CPaintPathParams>(ePaintPathParams); }
    CPaintImageParams* GetPaintImage() const { return Params<CPaintImageParams>(ePaintImageParams); }
    CPaintImageMaskParams* GetPaintImageMask() const {
        return Params<CPaintImageMaskParams>(ePaintImageMaskParams);
    }
    CPaintGroupParams* GetPaintGroup() const { return Params<CPaintGroupParams>(ePaintGroupParams); }
    CPaintShadingParams* GetPaintShading() const { return Params<CPaintShadingParams>(ePaintShadingParams); }
    CPaintTextParams* GetPaintText() const { return Params<CPaintTextParams>(ePaintTextParams); }

private:
    COperator(TKind kind, TParamTag tag, void* params) : m_eKind(kind), m_eTag(tag), m_pParams(params) {}

    template <class T>
    T* Params(TParamTag tag) const {
        return m_eTag == tag ? static_cast<T*>(m_pParams) : nullptr;
    }
    void FreeParams() noexcept;

    TKind m_eKind = eNone;
    TParamTag m_eTag = eNoParams;
    void* m_pParams = nullptr;
};

// The form in which an operator is handed to its consumer, who then owns the
// record: handing over never duplicates it.
class CTempOperator : public COperator {
public:
    CTempOperator(COperator&& op) noexcept : COperator(std::move(op)) {}
};

namespace Filter {

template <class T>
class CExtractor;

// Passes on only the operators of an inner source that Filter accepts; the
// others are destroyed.
template <>
class CExtractor<COperator> : public IExtractor<COperator>, public ZAZ::CObject {
public:
    explicit CExtractor(IExtractor<COperator>* inner) : m_pInner(inner) {}

    void Reset() override { m_pInner->Reset(); }
    COperator GetNext() override;
    // Whether to pass op on; the base accepts every operator.
    virtual bool Filter(COperator& op);

private:
    ZAZ::CObjectPtr<IExtractor<COperator> > m_pInner;
};

}  // namespace Filter

class IResourceContainer;

class IPage : public IContentStream {
public:
    virtual ~IPage() = default;
    // Fills the media box; an implementation that finds none fails rather
    // than leave it unfilled.
    virtual void GetMediaBox(ZAZ::CRect& box) const = 0;
    // Each fills the box and answers true when the page has it, else answers
    // false and leaves the box alone.
    virtual bool GetCropBox(ZAZ::CRect& box) const = 0;
    virtual bool GetTrimBox(ZAZ::CRect& box) const = 0;
    virtual bool GetBleedBox(ZAZ::CRect& box) const = 0;
    virtual bool GetArtBox(ZAZ::CRect& box) const = 0;
    // In degrees.
    virtual int GetRotate() const = 0;
    virtual ZAZ::CObjectPtr<IExtractor<CMetadataEntry> > GetMetadataExtractor(
        ZAZ::IErrorContext* context) = 0;
    virtual void SetMediaBox(const ZAZ::CRect& box) = 0;
    virtual void SetCropBox(const ZAZ::CRect& box) = 0;
    virtual void SetTrimBox(const ZAZ::CRect& box) = 0;
    virtual void SetBleedBox(const ZAZ::CRect& box) = 0;
    virtual void SetArtBox(const ZAZ::CRect& box) = 0;
    virtual void SetRotate(int degrees) = 0;
    virtual ZAZ::CObjectPtr<IGenerator<CMetadataEntry> > GetMetadataGenerator(
        ZAZ::IErrorContext* context) = 0;
    // Completes the page after its content was generated.
    virtual void Finalize() = 0;
};

class IDocument : public virtual ZAZ::IObject {
public:
    virtual ~IDocument() = default;
    // The pages in document order.
    virtual ZAZ::CObjectPtr<IExtractor<ZAZ::CObjectPtr<IPage> > > GetPageExtractor(
        ZAZ::IErrorContext* context) = 0;
    virtual ZAZ::CObjectPtr<IExtractor<CMetadataEntry> > GetMetadataExtractor(
        ZAZ::IErrorContext* context) = 0;
    // A new empty page at the end of the document.
    virtual ZAZ::CObjectPtr<IPage> AppendNewPage(const ZAZ::CRect& mediaBox) = 0;
    virtual ZAZ::CObjectPtr<IGenerator<CMetadataEntry> > GetMetadataGenerator(
        ZAZ::IErrorContext* context) = 0;
    // Completes the document before it is written.
    virtual void Finalize() = 0;
};

// The identity of a document's resources and the factory of new ones. The
// resources passed in must come from the same container. Each Create answers
// an empty pointer when it cannot make the resource.
class IResourceContainer : public virtual ZAZ::IObject {
public:
    using TString = ZAZ::CBasicString<unsigned short>;
    using TStream = ZAZ::IBasicStream<unsigned char>;
    template <class T>
    using Ptr = ZAZ::CObjectPtr<T>;

    // A text that identifies the container for its whole life.
    virtual void GetContainerId(TString& id) const = 0;
    // A text that identifies the resource within the container; false for a
    // resource without an identity of its own (each use is a new resource).
    virtual bool GetResourceId(const IResource* resource, TString& id) = 0;
    virtual Ptr<ISoftMask> CreateSoftMask(const ZAZ::CTransformMatrix& matrix, ITransparencyGroup* group,
                                          ISoftMask::TSubtype subtype, IFunction* transfer) = 0;
    virtual Ptr<IDeviceColorSpace> CreateDeviceColorSpace(IDeviceColorSpace::TDeviceType type) = 0;
    virtual Ptr<IICCBasedColorSpace> CreateICCBasedColorSpace(TStream* profile, IColorSpace* alternate) = 0;
    virtual Ptr<ICalGrayColorSpace> CreateCalGrayColorSpace(const CColor& whitePoint,
                                                            const CColor& blackPoint,
                                                            const CColor& gamma) = 0;
    virtual Ptr<ICalRGBColorSpace> CreateCalRGBColorSpace(ZAZ::CSlice<double> matrix,
                                                          const CColor& whitePoint, const CColor& blackPoint,
                                                          const CColor& gamma) = 0;
    virtual Ptr<ILabColorSpace> CreateLabColorSpace(const CColor& whitePoint, const CColor& blackPoint,
                                                    ZAZ::CSlice<const double> range) = 0;
    virtual Ptr<IIndexedColorSpace> CreateIndexedColorSpace(ZAZ::CSlice<const unsigned char> lookup,
                                                            IColorSpace* base) = 0;
    virtual Ptr<ISeparationColorSpace> CreateSeparationColorSpace(const char* colorant,
                                                                  IColorSpace* alternate,
                                                                  IFunction* tintTransform) = 0;
    virtual Ptr<INChannelColorSpace> CreateNChannelColorSpace(
        ZAZ::CSlice<const char* const> colorants, IColorSpace* alternate, IFunction* tintTransform,
        IColorSpace* processColorSpace, ZAZ::CSlice<const char* const> processColorants) = 0;
    virtual Ptr<IPath> CreatePath() = 0;
    virtual Ptr<IImage> CreateImage(int width, int height, int bitsPerComponent, IColorSpace* colorSpace,
                                    IImageCompression* compression, TStream* encoded, TStream* samples,
                                    CMask* mask, const CColor* matte, bool named) = 0;
    virtual Ptr<IImageMask> CreateImageMask(int width, int height, IImageCompression* compression,
                                            TStream* encoded, TStream* samples, bool inverted, bool named,
                                            bool isInline) = 0;
    virtual Ptr<IJpegCompression> CreateJpegCompression(IJpegCompression::TTransform transform) = 0;
    virtual Ptr<IGenericDataCompression> CreateGenericDataCompression(
        IGenericDataCompression::TType type, IGenericDataCompression::TPredictor predictor, int colors,
        int bitsPerComponent, int columns, bool earlyChange) = 0;
    virtual Ptr<ICcittFaxCompression> CreateCcittFaxCompression(int k, ICcittFaxCompression::TFlag flags,
                                                                int columns) = 0;
    virtual Ptr<IJbig2Compression> CreateJbig2Compression(TStream* globals) = 0;
    virtual Ptr<IJpeg2000Compression> CreateJpeg2000Compression() = 0;
    virtual Ptr<ITransparencyGroup> CreateTransparencyGroup(const ZAZ::CRect& boundingBox,
                                                            const ZAZ::CTransformMatrix& matrix,
                                                            IColorSpace* colorSpace,
                                                            ITransparencyGroup::TOption options) = 0;
    virtual Ptr<ITilingPattern> CreateTilingPattern(bool colored, ITilingPattern::TType type,
                                                    const ZAZ::CRect& boundingBox,
                                                    const ZAZ::CTransformMatrix& matrix,
                                                    const ZAZ::CSize& step) = 0;
    virtual Ptr<IShadingPattern> CreateShadingPattern(IShading* shading,
                                                      const ZAZ::CTransformMatrix& matrix) = 0;
    // bitsPerFlag is that of free-form and patch meshes, verticesPerRow
    // that of lattice-form meshes; each kind ignores the other.
    virtual Ptr<IMeshShading> CreateMeshShading(IMeshShading::TMeshType type, IColorSpace* colorSpace,
                                                int bitsPerCoordinate, int bitsPerComponent, int bitsPerFlag,
                                                int verticesPerRow, TStream* data) = 0;
    virtual Ptr<IFunctionBasedShading> CreateFunctionBasedShading(IColorSpace* colorSpace,
                                                                  const ZAZ::CRect& domain,
                                                                  const ZAZ::CTransformMatrix& matrix,
                                                                  IFunction* function) = 0;
    virtual Ptr<IGradientShading> CreateGradientShading(IGradientShading::TType type, IColorSpace* colorSpace,
                                                        IFunction* function, const ZAZ::CPoint& start,
                                                        const ZAZ::CPoint& end, double startRadius,
                                                        double endRadius, double domainStart,
                                                        double domainEnd, bool extendStart,
                                                        bool extendEnd) = 0;
    virtual Ptr<ISimpleFont> CreateSimpleFont(const unsigned short* name, const CFontMetrics& metrics,
                                              ISimpleEncoding* encoding, IToUnicode* toUnicode,
                                              IStreamFont::TFormat format, TStream* program,
                                              const CGlyphMetrics<double>& widths, bool embed) = 0;
    virtual Ptr<ICidKeyedFont> CreateCidFont(const unsigned short* name, const CFontMetrics& metrics,
                                             ICmapEncoding* encoding, IToUnicode* toUnicode,
                                             IStreamFont::TFormat format, TStream* program,
                                             const CGlyphMetrics<double>& widths,
                                             const CGlyphMetrics<CVerticalGlyphMetric>& verticalMetrics,
                                             CCidSystemInfo& info, ZAZ::CSlice<const unsigned short> cidToGid,
                                             bool embed) = 0;
    virtual Ptr<IType3Font> CreateType3Font(const unsigned short* name, const CFontMetrics& metrics,
                                            ISimpleEncoding* encoding, IToUnicode* toUnicode,
                                            const CGlyphMetrics<double>& widths,
                                            const ZAZ::CRect& boundingBox,
                                            const ZAZ::CTransformMatrix& matrix) = 0;
    virtual Ptr<ICharProc> CreateCharProc(const char* glyphName, bool colored, double width,
                                          const ZAZ::CRect& boundingBox) = 0;
    virtual Ptr<IToUnicode> CreateToUnicode(TStream* cmap, IToUnicode* base) = 0;
    virtual Ptr<IPredefinedSimpleEncoding> CreatePredefinedSimpleEncoding(
        IPredefinedSimpleEncoding::TType type) = 0;
    virtual Ptr<IDifferenceEncoding> CreateDifferenceEncoding(const char* const* glyphNames,
                                                              IPredefinedSimpleEncoding* base) = 0;
    virtual Ptr<IStandardCmapEncoding> CreateStandardCmapEncoding(const char* name,
                                                                  const CCidSystemInfo& info) = 0;
    virtual Ptr<ICustomCmapEncoding> CreateEmbeddedCMapEncoding(const char* name, TStream* cmap,
                                                                ICmapEncoding* base, TWritingMode mode,
                                                                const CCidSystemInfo& info) = 0;
    virtual Ptr<ISampledFunction> CreateSampledFunction(
        ZAZ::CSlice<double> domainMinima, ZAZ::CSlice<double> domainMaxima, ZAZ::CSlice<double> rangeMinima,
        ZAZ::CSlice<double> rangeMaxima, ZAZ::CSlice<int> sizes, int bitsPerSample,
        ISampledFunction::TInterpolationOrder order, ZAZ::CSlice<double> encodeMinima,
        ZAZ::CSlice<double> encodeMaxima, ZAZ::CSlice<double> decodeMinima, ZAZ::CSlice<double> decodeMaxima,
        TStream* samples) = 0;
    virtual Ptr<IExponentialFunction> CreateExponentialFunction(
        ZAZ::CSlice<double> domainMinima, ZAZ::CSlice<double> domainMaxima, ZAZ::CSlice<double> rangeMinima,
        ZAZ::CSlice<double> rangeMaxima, ZAZ::CSlice<double> c0, ZAZ::CSlice<double> c1, double exponent) = 0;
    virtual Ptr<IStitchingFunction> CreateStitchingFunction(
        ZAZ::CSlice<double> domainMinima, ZAZ::CSlice<double> domainMaxima, ZAZ::CSlice<double> rangeMinima,
        ZAZ::CSlice<double> rangeMaxima, const ZAZ::CObjectArray<IFunction*>& functions,
        ZAZ::CSlice<double> bounds, ZAZ::CSlice<double> encodeMinima, ZAZ::CSlice<double> encodeMaxima) = 0;
    virtual Ptr<IPostScriptFunction> CreatePostScriptFunction(ZAZ::CSlice<double> domainMinima,
                                                              ZAZ::CSlice<double> domainMaxima,
                                                              ZAZ::CSlice<double> rangeMinima,
                                                              ZAZ::CSlice<double> rangeMaxima,
                                                              TStream* program) = 0;
    virtual Ptr<IArrayFunction> CreateArrayFunction(const ZAZ::CObjectArray<IFunction*>& functions) = 0;
    // Completes every resource the container created.
    virtual void Finalize() = 0;

protected:
    ~IResourceContainer() = default;
};

}  // namespace DOC
