// PDF documents and pages seen through the format-neutral document model:
// the adapter document that opens or creates a PDF document and serves as
// its resource container, the page adapter, and the walk over the pages.
//
// Adapters hold their PDF objects with a reference but not their document:
// no page or extractor may outlive the document it came from. A document and
// what was made from it are used by one thread at a time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "cvrndoc/doccontent.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bseobjectmap.h"
#include "radeze/bseuuid.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/file/pdfcompliance.h"
#include "zidive/pdfdoc/pdfdocfunction.h"
#include "zidive/pdfdoc/pdfdocimage.h"
#include "zidive/pdfdoc/pdfdocshading.h"
#include "zidive/pdfdoc/pdfgraphicsstate.h"

namespace PDF {
class CEncoding;
class CDeviceNColorSpace;
class CType3Font;
}  // namespace PDF

namespace PDFDOC {

class CCharProc;
class CDocument;
class CForm;
class CFormVariants;
class CFont;
class CPage;
class CSoftMask;
class CShadingPattern;
class CTilingPattern;
class CType3Font;

// The owner of a PDF content stream (a page, form, tiling pattern or glyph
// procedure), as content readers and writers reach it.
class IContent {
public:
    // The owner's resources wrapper, which the owner keeps; with create, a
    // dictionary of the owner's own is made when it has none.
    virtual PDF::CResources* GetResources(bool create) = 0;
    // The decoded content as one stream; empty without content.
    virtual PDF::CByteStreamPtr GetStream() = 0;
    // From the content's space to the space it is painted in.
    virtual ZAZ::CTransformMatrix GetMatrix() const = 0;
    // Puts content (read to its end) in place of or behind the owner's
    // content; false when it could not be stored.
    virtual bool SetContent(PDF::IByteStream* content) = 0;
    // Whether the content sets its own colours.
    virtual bool IsColored() const = 0;
    virtual bool IsKnockout() const = 0;
    // Records the parameters the content reads from where it is painted.
    virtual void SetContextDependency(CGraphicsState::TParam mask) = 0;

protected:
    ~IContent() = default;
};

// A resource whose painting depends on the graphics state where it is used
// (a form, tiling pattern, soft mask, Type 3 font or glyph procedure): it
// records the state it was first painted in and the parameters its content
// reads from there.
class IContextDependentResource : public virtual DOC::IResource {
public:
    // The parameters the content reads without setting them; a conservative
    // mask while its content has not been read to the end.
    virtual CGraphicsState::TParam GetContextDependency() const = 0;
    virtual const CGraphicsState* GetInitialGraphicsState() const = 0;
    // Whether the knockout setting comes from the content that paints it.
    virtual bool GetKnockoutDependency() const = 0;
    virtual bool GetParentKnockout() const = 0;

protected:
    ~IContextDependentResource() = default;
};

// The adapter document's share of resource state: its conformance level and
// the adapters it made from PDF objects, one reference kept for each until
// it goes.
class CResources {
public:
    // Colour spaces prepared within colour spaces (alternates, bases, process
    // spaces, colorants) nest this deep at most: real ones need four levels,
    // and a definition changed since it was read could lead back to itself.
    static constexpr int kMaxPreparedNesting = 8;

    CResources();
    // Releases every adapter it made.
    ~CResources();

    // The conformance the document was opened or created with; 0 for none.
    TPDFCompliance GetComplianceCode() const { return m_complianceCode; }

    // A new adapter over the encoding of a simple font (borrowed from the
    // font) at each call; empty for null and for encodings the model has no
    // kind for (the standard encoding, built-in and symbol encodings).
    ZAZ::CObjectPtr<DOC::ISimpleEncoding> CreateSimpleEncoding(PDF::CEncoding* encoding,
                                                               ZAZ::IErrorContext* context);
    // A new adapter over the CMap encoding of a composite font (borrowed
    // from the font) whose Encoding entry is object, at each call; empty,
    // logged, for encodings that are no CMap, and empty for none and for
    // built-in encodings.
    ZAZ::CObjectPtr<DOC::ICmapEncoding> CreateCmapEncoding(PDF::CObject* object, PDF::CEncoding* encoding,
                                                           ZAZ::IErrorContext* context);
    // The adapter of a PDF function object (dictionary, stream or array),
    // made on the first request for that object and given again for it
    // after; the components of stitching functions and arrays are read the
    // same way (empty where one fails). Empty, after reporting 0x80300050
    // "unknown function type" to context, when the object is no function.
    ZAZ::CObjectPtr<CFunction> CreateFunction(const PDF::CObjectPtr& object, ZAZ::IErrorContext* context);
    // colorSpace (may be null) made ready for the format-neutral model, in
    // place: tint transforms become adapters, and the spaces it is built on
    // are prepared in turn. An ICC-based space without profile answers its
    // alternate, prepared. Empty when a tint transform is no function. A
    // space met again within itself, or deeper than kMaxPreparedNesting, is
    // reported to context and cut where it is met: a colorant keeps its name
    // without colour space.
    ZAZ::CObjectPtr<PDF::CColorSpace> CreateColorSpace(PDF::CColorSpace* colorSpace,
                                                       ZAZ::IErrorContext* context);
    // The adapter of a PDF shading dictionary or stream of document, made on
    // the first request for that object (with its colour space prepared and
    // its function read) and given again for it after. Empty, and nothing
    // kept, when the colour space or function cannot be read; after
    // reporting 0x80300050 to context for a type other than 1 to 7
    // ("unknown shading type") and for a mesh with a Function ("mesh
    // shading with function"), whose colours the mesh interface cannot
    // carry.
    ZAZ::CObjectPtr<CShading> CreateShading(const PDF::CObjectPtr& object, CDocument* document,
                                            ZAZ::IErrorContext* context);

    // Tiling patterns keep this many variants per pattern object at most.
    // Until a variant's content has been read it matches only states equal
    // in nearly every parameter, so a page selecting one pattern under ever
    // new line widths would make a variant, and copy the pattern, at each
    // selection, and compare each new state with all of them.
    static constexpr int kMaxTilingVariants = 64;
    // The adapter of a pattern object of document (pdfdocpattern.h) used in
    // state. A shading pattern is made on the first request for its object
    // (with its shading converted) and given again after; a tiling pattern
    // is the first variant made for its object whose state agrees with
    // state on every parameter its content depends on, or a new variant;
    // once kMaxTilingVariants are made, the first one, logged once per
    // object. Empty,
    // logged, for a PatternType other than 1 and 2 and a tiling PaintType
    // other than 1 and 2; empty, and nothing kept, when the shading cannot
    // be converted.
    ZAZ::CObjectPtr<DOC::IPattern> CreatePattern(const PDF::CObjectPtr& object, CDocument* document,
                                                 const CGraphicsState& state, ZAZ::IErrorContext* context);

    // Soft masks of soft masks are followed this deep at most: real ones
    // stop at the first, and a chain that leads back to an image being
    // converted would never end.
    static constexpr int kMaxSoftMaskNesting = 4;
    // The adapter of an image met in content or resources, with its colour
    // space, its mask (an SMask image before a Mask stream before a colour
    // key array; a mask that cannot be converted is logged and left out)
    // and its compression. Made once per image object and given again
    // after; an inline image gets a new adapter at each call.
    ZAZ::CObjectPtr<CImage> CreateImage(PDF::CImage& image, bool isInline, ZAZ::IErrorContext* context);
    // The same for a stencil mask, without colour space and mask.
    ZAZ::CObjectPtr<CImageMask> CreateImageMask(PDF::CImage& image, bool isInline,
                                                ZAZ::IErrorContext* context);
    // The compression of image's last filter (zidive/pdfdoc/pdfdoccompression.h),
    // with stream set to the data it decodes: the filters before it undone,
    // the plain samples without filter. Empty without a usable filter, for
    // a decoding step that gives no data, and for a last filter that is no
    // image compression (whose stream then holds the decoded data). Images
    // with the same JBIG2Globals object share one JBIG2 compression.
    ZAZ::CObjectPtr<CImageCompression> CreateImageCompression(
        PDF::CImage& image, ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> >& stream,
        ZAZ::IErrorContext* context);
    // One filter with its parameters, stream the data in.
    ZAZ::CObjectPtr<CImageCompression> CreateImageCompression(
        PDF::CImage& image, const PDF::CObjectPtr& filter, const PDF::CObjectPtr& parms,
        ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> >& stream, ZAZ::IErrorContext* context);

    // The adapter of a form XObject of document painted in state by content
    // whose resources are parentResources (may be empty) and whose knockout
    // setting is parentKnockout: the first adapter made for the form whose
    // recorded state agrees with state on every parameter its content
    // depends on (and, for a plain form, on the parent knockout), else a
    // new one kept for the next request (pdfdoc/pdfdocformcache.h). Empty
    // for none.
    ZAZ::CObjectPtr<CForm> CreateForm(const PDF::CObjectPtr& form, CDocument* document,
                                      const PDF::CObjectPtr& parentResources, const CGraphicsState& state,
                                      bool parentKnockout, ZAZ::IErrorContext* context);
    // The adapter of a soft-mask dictionary set in state under matrix: the
    // first one made for the dictionary (by object number, or for a direct
    // dictionary by the digest of its content) whose group's state agrees
    // with state on what the group depends on and whose matrix is within
    // 0.001 of matrix in each number; else a new one over the form of G
    // (made by CreateForm) and the function of TR, through which context
    // hears of a TR that is no function. Empty, and nothing kept, when G is
    // missing or no transparency group.
    ZAZ::CObjectPtr<CSoftMask> CreateSoftMask(const PDF::CObjectPtr& softMask,
                                              const ZAZ::CTransformMatrix& matrix, CDocument* document,
                                              const PDF::CObjectPtr& parentResources,
                                              const CGraphicsState& state, ZAZ::IErrorContext* context);
    // Told by a form adapter whose context dependency changed from old.
    void OnDependencyChanged(const CForm& form, CGraphicsState::TParam old);
    // Type 3 fonts and glyph procedures keep this many variants per PDF
    // object at most, for the reason tiling patterns do.
    static constexpr int kMaxType3Variants = kMaxTilingVariants;
    // The adapter of a font of document (zidive/pdfdoc/pdfdocfont.h) used in
    // state with the knockout flag. Simple and Type 0 fonts get one adapter
    // per PDF font whatever the state, with the adapter of their encoding
    // (none when it has no adapter); a Type 3 font goes to CreateType3Font.
    // Empty for null and for fonts of another kind (a descendant alone).
    ZAZ::CObjectPtr<CFont> CreateFont(PDF::CFont* font, CDocument* document, const CGraphicsState& state,
                                      bool knockout, ZAZ::IErrorContext* context);
    // The first variant made for font (zidive/pdfdoc/pdfdoctype3font.h) with
    // knockout whose state agrees with state on every parameter it depends
    // on, or a new variant; once kMaxType3Variants are made, the first,
    // logged once per font.
    ZAZ::CObjectPtr<CType3Font> CreateType3Font(PDF::CType3Font* font, CDocument* document,
                                                const CGraphicsState& state, bool knockout,
                                                ZAZ::IErrorContext* context);
    // The same for the glyph procedure stream under name of a font with
    // resources (which must outlive it) and fontBox; the name takes part in
    // the match.
    ZAZ::CObjectPtr<CCharProc> CreateCharProc(const char* name, PDF::CObject* stream,
                                              PDF::CResources& resources, CDocument* document,
                                              const CGraphicsState& state, bool knockout,
                                              const ZAZ::CRect& fontBox, ZAZ::IErrorContext* context);

protected:
    // Every cached adapter that points at the document forgets it: for the
    // document that goes while callers may still hold adapters.
    void ForgetDocument();
    // Keeps a font or glyph procedure the factories made anew until the
    // document goes, so that it forgets the document with the cached ones.
    void KeepUntilRelease(CFont* font);
    void KeepUntilRelease(CCharProc* charProc);

    TPDFCompliance m_complianceCode = 0;

private:
    // The font adapters made from PDF fonts (pdfdocfontresources.cpp).
    struct CFontCaches;
    struct CFontCachesDeleter {
        void operator()(CFontCaches* caches) const;
    };
    CFontCaches& FontCaches();
    // The fonts' part of ForgetDocument.
    void ForgetFonts();
    std::unique_ptr<CFontCaches, CFontCachesDeleter> m_pFontCaches;

    struct CPreparation;
    // The tiling adapters made for one pattern object, in the order made.
    struct CTilingVariants {
        std::vector<ZAZ::CObjectPtr<CTilingPattern> > variants;
        bool logged = false;
    };

    static std::string SoftMaskKey(const PDF::CObjectPtr& softMask);

    ZAZ::CObjectPtr<DOC::IPattern> ConvertTilingPattern(const PDF::CObjectPtr& object, CDocument* document,
                                                        const CGraphicsState& state);
    ZAZ::CObjectPtr<DOC::IPattern> ConvertShadingPattern(const PDF::CObjectPtr& object, CDocument* document,
                                                         ZAZ::IErrorContext* context);

    // The adapter of function's kind, taking function over; empty (and
    // function deleted) for none.
    ZAZ::CObjectPtr<CFunction> Wrap(PDF::CFunction* function, ZAZ::IErrorContext* context);
    TFunctionComponents CreateComponents(const PDF::CFunction& function, ZAZ::IErrorContext* context);
    // The prepared space, or null.
    PDF::CColorSpace* Prepare(PDF::CColorSpace* colorSpace, CPreparation& preparation, int depth);
    PDF::CColorSpace* PrepareFamily(PDF::CColorSpace* colorSpace, CPreparation& preparation, int depth);
    // Prepares the spot colorants' spaces, each in place.
    void PrepareColorants(PDF::CDeviceNColorSpace* deviceN, CPreparation& preparation, int depth);

    // The mask of an image being converted with colorSpace; null for none.
    ZAZ::CObjectPtr<DOC::CMask> ConvertMask(PDF::CImage& image, DOC::IColorSpace* colorSpace,
                                            ZAZ::IErrorContext* context);
    ZAZ::CObjectPtr<DOC::CMask> ConvertSoftMask(PDF::CImage& softMask, ZAZ::IErrorContext* context);

    // By the identity of the PDF function object.
    ZAZ::CValueKeyObjectMap<PDF::CObject*, CFunction> m_functions;
    // By the identity of the shading object.
    ZAZ::CValueKeyObjectMap<PDF::CObject*, CShading> m_shadings;
    // By the identity of the image object, and of the JBIG2Globals object
    // (null for none).
    ZAZ::CValueKeyObjectMap<PDF::CObject*, CImage> m_images;
    ZAZ::CValueKeyObjectMap<PDF::CObject*, CImageMask> m_imageMasks;
    ZAZ::CValueKeyObjectMap<PDF::CObject*, CJbig2Compression> m_jbig2Compressions;
    // The images whose conversion is under way, outermost first.
    std::vector<PDF::CObject*> m_convertingImages;
    // By the identity of the pattern object.
    ZAZ::CValueKeyObjectMap<PDF::CObject*, CShadingPattern> m_shadingPatterns;
    std::unordered_map<const PDF::CObject*, CTilingVariants> m_tilingPatterns;
    // By the identity of the form object.
    std::unordered_map<const PDF::CObject*, std::unique_ptr<CFormVariants> > m_forms;
    // By SoftMaskKey, in the order made.
    std::unordered_map<std::string, std::vector<ZAZ::CObjectPtr<CSoftMask> > > m_softMasks;
};

// Holds the plug of a document from before its PDF document is made until
// after it is gone: the file reports to the plug up to its end.
class CPlugHolder {
protected:
    explicit CPlugHolder(ZAZ::CErrorContextPlug* plug) : m_pPlug(plug) {}

    ZAZ::CObjectPtr<ZAZ::CErrorContextPlug> m_pPlug;
};

// A PDF document that is a format-neutral document and the factory of its
// resources. Made by Open, OpenPdfAndFdf or Create; it reports through its
// error-context plug, which has a target only during those calls unless the
// caller plugs one in.
class CDocument : private CPlugHolder,
                  public PDF::CCreator,
                  public CResources,
                  public ZAZ::CObject,
                  public DOC::IDocument,
                  public DOC::IResourceContainer {
public:
    // A document over plug (kept with a reference), with a new container id
    // and resources of its own without dictionary; nothing is opened.
    // Derived documents (split and merge) construct their base with it too.
    explicit CDocument(ZAZ::CErrorContextPlug* plug);
    // Finalizes a document still open, so that the creator's own closing
    // writes what Finalize holds back; then every cached adapter forgets
    // the document before the caches release them.
    ~CDocument() override;

    // Finalize first, then the creator's closing: a caller that closes
    // without finalizing still has the shared glyph-procedure resources
    // written, which the file would leave out while they are locked.
    bool Close() override;

    // Opens the PDF file on stream with password, reporting to context (may
    // be null) while it opens. opensEmbedded asks for the embedded document
    // of a portable collection; collections open as their cover for now, so
    // it changes nothing. Never empty: a failure throws PDF::CError with the code
    // of the last error the file reported (0x8030FFFF when it reported none).
    static ZAZ::CObjectPtr<CDocument> Open(PDF::IByteStream* stream, const PDF::CTextString& password,
                                           ZAZ::IErrorContext* context, bool opensEmbedded);
    // Open with the annotations of an FDF or XFDF stream merged in; fdf may
    // be null. The merged document is read-only; an fdf stream that is
    // neither kind throws 0x80410813.
    static ZAZ::CObjectPtr<CDocument> OpenPdfAndFdf(PDF::IByteStream* pdf, PDF::IByteStream* fdf,
                                                    const PDF::CTextString& password,
                                                    ZAZ::IErrorContext* context, bool opensEmbedded);
    // A new, unencrypted document written to stream when it is closed;
    // empty, after reporting to context, when it cannot be created.
    static ZAZ::CObjectPtr<CDocument> Create(ZAZ::CObjectPtr<PDF::IByteStream>& stream,
                                             ZAZ::IErrorContext* context);

    // A new adapter over the page at number (from 1) at each call; empty
    // outside 1 to the page count.
    ZAZ::CObjectPtr<CPage> GetPage(int number);
    // A new adapter over page, a page of this document.
    ZAZ::CObjectPtr<CPage> GetPage(const PDF::CPage& page);
    ZAZ::CObjectPtr<ZAZ::CErrorContextPlug> GetErrorContextPlug() const { return m_pPlug; }
    // Whether the PDF document is open.
    bool OnIsValid() const override;

    // The pages in order, each a new adapter.
    Ptr<DOC::IExtractor<Ptr<DOC::IPage> > > GetPageExtractor(ZAZ::IErrorContext* context) override;
    // The entries of the document's Info dictionary, read and written
    // through its metadata, which keeps the XMP packet in step
    // (pdfdoc/pdfdocmetadata.h).
    Ptr<DOC::IExtractor<DOC::CMetadataEntry> > GetMetadataExtractor(ZAZ::IErrorContext* context) override;
    Ptr<DOC::IGenerator<DOC::CMetadataEntry> > GetMetadataGenerator(ZAZ::IErrorContext* context) override;
    // A new page with that media box at the end of the document; it joins
    // the page tree at its Finalize.
    Ptr<DOC::IPage> AppendNewPage(const ZAZ::CRect& mediaBox) override;
    // Stores the document's own resources dictionary when it has one.
    void Finalize() override;

    // The container id, made at construction: 36 characters, or empty when
    // no random id could be made.
    void GetContainerId(TString& id) const override;
    // The resource's address as text; false without container id and for
    // resources copied anew at each use: inline images, encodings, ToUnicode
    // maps, paths and image compressions other than JBIG2.
    bool GetResourceId(const DOC::IResource* resource, TString& id) override;

    // Colour spaces and functions of this document. Colour spaces and
    // functions passed in must be this document's; arguments that do not fit
    // together are reported to the plug as 0x80300050 (inconsistent colour
    // space or function arguments) and give an empty result. The device
    // spaces are the document's own, and equal colour spaces may come back
    // as one object.
    //
    // Gray, RGB or CMYK; empty for other types.
    Ptr<DOC::IDeviceColorSpace> CreateDeviceColorSpace(DOC::IDeviceColorSpace::TDeviceType type) override;
    // Without alternate (or with one of another document) a gray profile
    // gets DeviceGray, RGB and CMYK profiles their device space; other
    // profiles give an empty result.
    Ptr<DOC::IICCBasedColorSpace> CreateICCBasedColorSpace(TStream* profile,
                                                           DOC::IColorSpace* alternate) override;
    // White and black points use three components (the white point must
    // have them), the gamma one.
    Ptr<DOC::ICalGrayColorSpace> CreateCalGrayColorSpace(const DOC::CColor& whitePoint,
                                                         const DOC::CColor& blackPoint,
                                                         const DOC::CColor& gamma) override;
    // A matrix of other than nine values writes no Matrix.
    Ptr<DOC::ICalRGBColorSpace> CreateCalRGBColorSpace(ZAZ::CSlice<double> matrix,
                                                       const DOC::CColor& whitePoint,
                                                       const DOC::CColor& blackPoint,
                                                       const DOC::CColor& gamma) override;
    // range: six values (L, a and b; the L pair is dropped) or four (a and
    // b); any other length writes no Range.
    Ptr<DOC::ILabColorSpace> CreateLabColorSpace(const DOC::CColor& whitePoint, const DOC::CColor& blackPoint,
                                                 ZAZ::CSlice<const double> range) override;
    // As many entries as whole colours of the base the lookup holds, at most
    // 256 (the rest is logged and dropped); the base must have 1 to 32
    // components.
    Ptr<DOC::IIndexedColorSpace> CreateIndexedColorSpace(ZAZ::CSlice<const unsigned char> lookup,
                                                         DOC::IColorSpace* base) override;
    // A new numbered array; the tint transform is also what the colour
    // space's GetTintTransform answers.
    Ptr<DOC::ISeparationColorSpace> CreateSeparationColorSpace(const char* colorant,
                                                               DOC::IColorSpace* alternate,
                                                               DOC::IFunction* tintTransform) override;
    // A new numbered DeviceN array; with a process space, NChannel
    // attributes naming it and the process colorants. Spot colorants are
    // added through the colour space's AddSpotColorant.
    Ptr<DOC::INChannelColorSpace> CreateNChannelColorSpace(
        ZAZ::CSlice<const char* const> colorants, DOC::IColorSpace* alternate, DOC::IFunction* tintTransform,
        DOC::IColorSpace* processColorSpace, ZAZ::CSlice<const char* const> processColorants) override;

    // New numbered functions, kept in memory until Finalize or the
    // document's writing. Pairs are given as minima and maxima, counted by
    // the minima; Encode, Decode, Order, C0 and C1 are written only when
    // they differ from their defaults. Refused: maxima shorter than their
    // minima, fewer sizes than inputs, more encode pairs than sizes or
    // decode pairs than outputs, more than 31 inputs or outputs, and
    // components that are no functions of this document.
    Ptr<DOC::ISampledFunction> CreateSampledFunction(
        ZAZ::CSlice<double> domainMinima, ZAZ::CSlice<double> domainMaxima, ZAZ::CSlice<double> rangeMinima,
        ZAZ::CSlice<double> rangeMaxima, ZAZ::CSlice<int> sizes, int bitsPerSample,
        DOC::ISampledFunction::TInterpolationOrder order, ZAZ::CSlice<double> encodeMinima,
        ZAZ::CSlice<double> encodeMaxima, ZAZ::CSlice<double> decodeMinima, ZAZ::CSlice<double> decodeMaxima,
        TStream* samples) override;
    Ptr<DOC::IExponentialFunction> CreateExponentialFunction(ZAZ::CSlice<double> domainMinima,
                                                             ZAZ::CSlice<double> domainMaxima,
                                                             ZAZ::CSlice<double> rangeMinima,
                                                             ZAZ::CSlice<double> rangeMaxima,
                                                             ZAZ::CSlice<double> c0, ZAZ::CSlice<double> c1,
                                                             double exponent) override;
    Ptr<DOC::IStitchingFunction> CreateStitchingFunction(
        ZAZ::CSlice<double> domainMinima, ZAZ::CSlice<double> domainMaxima, ZAZ::CSlice<double> rangeMinima,
        ZAZ::CSlice<double> rangeMaxima, const ZAZ::CObjectArray<DOC::IFunction*>& functions,
        ZAZ::CSlice<double> bounds, ZAZ::CSlice<double> encodeMinima,
        ZAZ::CSlice<double> encodeMaxima) override;
    Ptr<DOC::IPostScriptFunction> CreatePostScriptFunction(ZAZ::CSlice<double> domainMinima,
                                                           ZAZ::CSlice<double> domainMaxima,
                                                           ZAZ::CSlice<double> rangeMinima,
                                                           ZAZ::CSlice<double> rangeMaxima,
                                                           TStream* program) override;
    Ptr<DOC::IArrayFunction> CreateArrayFunction(
        const ZAZ::CObjectArray<DOC::IFunction*>& functions) override;

    // A new empty path (a PDFDOC::CPath); the document keeps nothing.
    Ptr<DOC::IPath> CreatePath() override;

    // New numbered shadings over a colour space (and function) of this
    // document, with the entries that differ from their defaults; those of
    // other documents are reported as above and give an empty result. A
    // mesh gets its data (none for null) Flate-encoded and no Decode (see
    // SetDecode), a lattice-form mesh VerticesPerRow and no BitsPerFlag (a
    // lattice of fewer than 2 vertices a row gives an empty result); an
    // axial gradient ignores the radii.
    Ptr<DOC::IMeshShading> CreateMeshShading(DOC::IMeshShading::TMeshType type, DOC::IColorSpace* colorSpace,
                                             int bitsPerCoordinate, int bitsPerComponent, int bitsPerFlag,
                                             int verticesPerRow, TStream* data) override;
    Ptr<DOC::IFunctionBasedShading> CreateFunctionBasedShading(DOC::IColorSpace* colorSpace,
                                                               const ZAZ::CRect& domain,
                                                               const ZAZ::CTransformMatrix& matrix,
                                                               DOC::IFunction* function) override;
    Ptr<DOC::IGradientShading> CreateGradientShading(DOC::IGradientShading::TType type,
                                                     DOC::IColorSpace* colorSpace, DOC::IFunction* function,
                                                     const ZAZ::CPoint& start, const ZAZ::CPoint& end,
                                                     double startRadius, double endRadius, double domainStart,
                                                     double domainEnd, bool extendStart,
                                                     bool extendEnd) override;

    // Images and stencil masks (zidive/pdfdoc/pdfdocimage.h) from encoded
    // data, stored as they are, or from samples (used only without encoded
    // data), encoded with the compression (null, or one not of this adapter:
    // none). Encoded data below 256 bytes make an inline image unless named
    // is set, the compression is JBIG2 or JPEG 2000, or the content writer
    // would refuse them inline (data holding an end marker, an entry without
    // a direct form); isInline asks for an inline mask whatever its size.
    // An image XObject in DeviceGray carries a locked Matte placeholder that
    // AsSMask fills; one never filled is not written, and readers take the
    // reference to it as null. The image's mask is written as Mask or SMask
    // (problems logged, an invalid colour key left out). Empty, logged, for
    // a colour space that is not this document's, and when the file makes
    // no object or the samples cannot be encoded.
    Ptr<DOC::IImage> CreateImage(int width, int height, int bitsPerComponent, DOC::IColorSpace* colorSpace,
                                 DOC::IImageCompression* compression, TStream* encoded, TStream* samples,
                                 DOC::CMask* mask, const DOC::CColor* matte, bool named) override;
    Ptr<DOC::IImageMask> CreateImageMask(int width, int height, DOC::IImageCompression* compression,
                                         TStream* encoded, TStream* samples, bool inverted, bool named,
                                         bool isInline) override;
    // Compressions (zidive/pdfdoc/pdfdoccompression.h) whose DecodeParms hold
    // only what differs from the defaults, none when nothing does. JBIG2
    // globals become a Flate stream of the file; empty when the file makes
    // no object for them.
    Ptr<DOC::IJpegCompression> CreateJpegCompression(DOC::IJpegCompression::TTransform transform) override;
    Ptr<DOC::IGenericDataCompression> CreateGenericDataCompression(
        DOC::IGenericDataCompression::TType type, DOC::IGenericDataCompression::TPredictor predictor,
        int colors, int bitsPerComponent, int columns, bool earlyChange) override;
    Ptr<DOC::ICcittFaxCompression> CreateCcittFaxCompression(int k, DOC::ICcittFaxCompression::TFlag flags,
                                                             int columns) override;
    Ptr<DOC::IJbig2Compression> CreateJbig2Compression(TStream* globals) override;
    Ptr<DOC::IJpeg2000Compression> CreateJpeg2000Compression() override;

    // A new soft mask (zidive/pdfdoc/pdfdocsoftmask.h) of Type Mask over
    // group, a form of this document, with S Luminosity for subtype 1 and
    // Alpha for any other, and TR when transfer is given; no BC. The matrix
    // is the adapter's and written nowhere. Empty, after reporting
    // 0x80300050 to the plug, without such a group and for a transfer
    // function that is no function of this document.
    Ptr<DOC::ISoftMask> CreateSoftMask(const ZAZ::CTransformMatrix& matrix, DOC::ITransparencyGroup* group,
                                       DOC::ISoftMask::TSubtype subtype, DOC::IFunction* transfer) override;
    // A new transparency group (zidive/pdfdoc/pdfdocform.h): a numbered
    // form XObject, never in an object stream, with BBox, a Matrix when it
    // is not the identity and a Group of S Transparency, the colour space
    // as CS, I true for the isolated option and K true for the knockout
    // option. A colour space that is not this document's is reported to the
    // plug (0x80300050, not copied) and left out. Its content is written by
    // its content generator. Empty when the file makes no object.
    Ptr<DOC::ITransparencyGroup> CreateTransparencyGroup(const ZAZ::CRect& boundingBox,
                                                         const ZAZ::CTransformMatrix& matrix,
                                                         DOC::IColorSpace* colorSpace,
                                                         DOC::ITransparencyGroup::TOption options) override;
    // New patterns (zidive/pdfdoc/pdfdocpattern.h), kept in no cache, with
    // a Matrix only when it is not the identity. A tiling pattern (PaintType
    // 1 when colored, else 2) holds the content " " until its content
    // generator is released, and gets Resources when that asks for them.
    // Empty when the file makes no object; a shading pattern also, after
    // reporting 0x80300050 to the plug, without a shading of this document.
    Ptr<DOC::ITilingPattern> CreateTilingPattern(bool colored, DOC::ITilingPattern::TType type,
                                                 const ZAZ::CRect& boundingBox,
                                                 const ZAZ::CTransformMatrix& matrix,
                                                 const ZAZ::CSize& step) override;
    Ptr<DOC::IShadingPattern> CreateShadingPattern(DOC::IShading* shading,
                                                   const ZAZ::CTransformMatrix& matrix) override;
    // New fonts (zidive/pdfdoc/pdfdocfont.h, pdfdoctype3font.h) with their
    // descriptor, widths and, when embedded, program. A simple or Type 3
    // font's widths must be one explicit range within the 256 codes (or
    // none), else null, logged. A program that does not parse is logged and
    // embedded as it came (Flate) in TrueType, CFF and OpenType font files;
    // a Type 1 font is then made without program. Every Type 3 font and new
    // glyph procedure shares one Resources dictionary, stored at Finalize.
    // Empty, after reporting 0x80300050 to the plug, for an encoding, CMap
    // encoding or ToUnicode map that is no adapter of this document, and
    // when the file makes no object; a font that cannot be read back throws
    // ZAZ::CError 0x8030FFFF. Objects made before a refusal stay
    // unreferenced.
    Ptr<DOC::ISimpleFont> CreateSimpleFont(const unsigned short* name, const DOC::CFontMetrics& metrics,
                                           DOC::ISimpleEncoding* encoding, DOC::IToUnicode* toUnicode,
                                           DOC::IStreamFont::TFormat format, TStream* program,
                                           const DOC::CGlyphMetrics<double>& widths, bool embed) override;
    Ptr<DOC::ICidKeyedFont> CreateCidFont(
        const unsigned short* name, const DOC::CFontMetrics& metrics, DOC::ICmapEncoding* encoding,
        DOC::IToUnicode* toUnicode, DOC::IStreamFont::TFormat format, TStream* program,
        const DOC::CGlyphMetrics<double>& widths,
        const DOC::CGlyphMetrics<DOC::CVerticalGlyphMetric>& verticalMetrics, DOC::CCidSystemInfo& info,
        ZAZ::CSlice<const unsigned short> cidToGid, bool embed) override;
    Ptr<DOC::IType3Font> CreateType3Font(const unsigned short* name, const DOC::CFontMetrics& metrics,
                                         DOC::ISimpleEncoding* encoding, DOC::IToUnicode* toUnicode,
                                         const DOC::CGlyphMetrics<double>& widths,
                                         const ZAZ::CRect& boundingBox,
                                         const ZAZ::CTransformMatrix& matrix) override;
    // A new glyph procedure (zidive/pdfdoc/pdfdoctype3font.h) holding " "
    // until its content generator is released; AddCharProc enters it in a
    // font. Empty when the file makes no object.
    Ptr<DOC::ICharProc> CreateCharProc(const char* glyphName, bool colored, double width,
                                       const ZAZ::CRect& boundingBox) override;
    // Code mappings (zidive/pdfdoc/pdfdocencoding.h, pdfdoccmapencoding.h)
    // can be made: a ToUnicode stream of the CMap program over an optional
    // base map of this document; a predefined encoding; Differences over an
    // optional predefined base of this document; a predefined CMap (an
    // unknown name throws ZAZ::CError 0x80300050); an embedded CMap stream
    // over an optional base of this document. Empty when no object can be
    // made, for a type outside the enumeration and without names or
    // program.
    Ptr<DOC::IToUnicode> CreateToUnicode(TStream* cmap, DOC::IToUnicode* base) override;
    Ptr<DOC::IPredefinedSimpleEncoding> CreatePredefinedSimpleEncoding(
        DOC::IPredefinedSimpleEncoding::TType type) override;
    Ptr<DOC::IDifferenceEncoding> CreateDifferenceEncoding(const char* const* glyphNames,
                                                           DOC::IPredefinedSimpleEncoding* base) override;
    Ptr<DOC::IStandardCmapEncoding> CreateStandardCmapEncoding(const char* name,
                                                               const DOC::CCidSystemInfo& info) override;
    Ptr<DOC::ICustomCmapEncoding> CreateEmbeddedCMapEncoding(const char* name, TStream* cmap,
                                                             DOC::ICmapEncoding* base, DOC::TWritingMode mode,
                                                             const DOC::CCidSystemInfo& info) override;

    // The object that stands for an encoding of this document in a font's
    // Encoding or a CMap's UseCMap: a name for a predefined CMap, the stream
    // of an embedded one; empty, logged, for encodings of another kind.
    PDF::CObjectPtr CreateCmapEncoding(DOC::ICmapEncoding* encoding);
    using CResources::CreateCmapEncoding;

    // Both the forms read from content and the new forms of the PDF
    // document; both the soft masks read from content and the new ones.
    using CResources::CreateForm;
    using CResources::CreateSoftMask;
    using PDF::CDocument::CreateForm;
    // Both the fonts and glyph procedures made anew and those read from PDF.
    using CResources::CreateCharProc;
    using CResources::CreateType3Font;

    // The shared work of the font factories. A new numbered descriptor of
    // name and metrics: Flags with the nonsymbolic bit set when the
    // symbolic one is clear (and cleared when it is set), FontBBox only when
    // not all zero, the optional numbers only when they say something.
    PDF::CObjectPtr CreateFontDescriptor(const unsigned short* name, const DOC::CFontMetrics& metrics);
    // MissingWidth into descriptor, and Widths, FirstChar and LastChar of
    // the one explicit range of at most 256 codes into font (either may be
    // null); false, logged, for other tables.
    bool SetSimpleFontWidths(const DOC::CGlyphMetrics<double>& widths, PDF::CObject* font,
                             PDF::CObject* descriptor);
    // DW and W, and DW2 and W2 when they differ from the defaults, of a CID
    // font, one group per range in table order.
    bool SetCidGlyphMetrics(PDF::CObject* cidFont, const DOC::CGlyphMetrics<double>& widths,
                            const DOC::CGlyphMetrics<DOC::CVerticalGlyphMetric>& verticalMetrics);
    PDF::CObjectPtr CreateCidSystemInfo(const DOC::CCidSystemInfo& info);
    // The name Identity for an empty map, else a new Flate stream of the
    // glyphs, two bytes each, high byte first.
    PDF::CObjectPtr CreateCidToGidMap(ZAZ::CSlice<const unsigned short> cidToGid);

    // Both the images made anew and those read from PDF.
    using CResources::CreateImage;
    using CResources::CreateImageMask;

    // Both the document's colour spaces by kind and the preparation of those
    // read from PDF.
    using CResources::CreateColorSpace;
    using PDF::CDocument::CreateColorSpace;

    // The resources wrapper of the document itself, without dictionary until
    // resources shared by the document's glyph procedures are made.
    PDF::CResources& GetDocumentResources() { return m_documentResources; }

private:
    template <class T>
    Ptr<T> NotBuilt(const char* operation);
    // The resources every Type 3 font and glyph procedure of the document
    // shares: a numbered dictionary made on the first request, locked until
    // Finalize.
    PDF::CResources& SharedGlyphResources();
    // The objects the Encoding and ToUnicode entries refer to (empty for
    // null); false, reported to the plug as 0x80300050, for adapters of
    // another kind or document.
    bool GetOwnFontObjects(DOC::IResource* encoding, DOC::IToUnicode* toUnicode,
                           PDF::CObjectPtr& encodingObject, PDF::CObjectPtr& toUnicodeObject);
    // A new numbered empty stream entered in descriptor under the key of
    // format's font file.
    PDF::CObjectPtr CreateFontFileEntry(const PDF::CObjectPtr& descriptor, DOC::IStreamFont::TFormat format);
    // program parsed and written into fontFile, entered in descriptor, in
    // mode; a program that does not parse is logged and written unchanged
    // where its format allows, else left out with its entry.
    void EmbedFontProgram(const PDF::CObjectPtr& descriptor, const PDF::CObjectPtr& fontFile,
                          DOC::IStreamFont::TFormat format, TStream* program, int mode);
    // The argument as a colour space or function of this document; null
    // for others.
    PDF::CColorSpace* OwnColorSpace(DOC::IColorSpace* colorSpace);
    CFunction* OwnFunction(DOC::IFunction* function);
    void ReportInconsistentColorSpace();
    void ReportInconsistentFunction();
    // Whether every one of functions is this document's (reported when
    // not), collected into components.
    bool AreOwnComponents(const ZAZ::CObjectArray<DOC::IFunction*>& functions,
                          TFunctionComponents& components);
    // A new numbered function dictionary with FunctionType, Domain and
    // Range; empty when the file makes no object.
    PDF::CObjectPtr NewFunctionObject(int type, ZAZ::CSlice<double> domainMinima,
                                      ZAZ::CSlice<double> domainMaxima, ZAZ::CSlice<double> rangeMinima,
                                      ZAZ::CSlice<double> rangeMaxima);
    // A new numbered array [family colorants alternate tint] for a
    // Separation or DeviceN space; empty when the file makes no object.
    PDF::CObjectPtr NewTintArray(const char* family, const PDF::CObjectPtr& colorants,
                                 PDF::CColorSpace* alternate, CFunction* tint);
    // A new numbered shading dictionary with ShadingType and ColorSpace;
    // empty when the file makes no object.
    PDF::CObjectPtr NewShadingObject(int type, PDF::CColorSpace* colorSpace);
    // Opens into a new document; throws the failure.
    static ZAZ::CObjectPtr<CDocument> OpenWith(ZAZ::IErrorContext* context,
                                               const std::function<bool(CDocument&)>& open);

    ZAZ::CUuid m_containerId;
    PDF::CResources m_documentResources;
};

// One PDF page as a format-neutral page and a content owner. Keeps the page
// dictionary alive, but not its document.
class CPage : public ZAZ::CObject, public PDF::CPage, public DOC::IPage, public IContent {
public:
    CPage(CDocument* document, const PDF::CPage& page);

    bool OnIsValid() const override { return Get() != nullptr; }

    // The media box, inherited or the default; throws ZAZ::CError 0x8030FFFF
    // when the page has none to give.
    void GetMediaBox(ZAZ::CRect& box) const override;
    bool GetCropBox(ZAZ::CRect& box) const override;
    bool GetTrimBox(ZAZ::CRect& box) const override;
    bool GetBleedBox(ZAZ::CRect& box) const override;
    bool GetArtBox(ZAZ::CRect& box) const override;
    int GetRotate() const override;
    void SetMediaBox(const ZAZ::CRect& box) override;
    void SetCropBox(const ZAZ::CRect& box) override;
    void SetTrimBox(const ZAZ::CRect& box) override;
    void SetBleedBox(const ZAZ::CRect& box) override;
    void SetArtBox(const ZAZ::CRect& box) override;
    // Written only when it changes the rotation.
    void SetRotate(int degrees) override;
    // A page has no metadata entries: the sequence ends at once, and every
    // entry appended fails.
    ZAZ::CObjectPtr<DOC::IExtractor<DOC::CMetadataEntry> > GetMetadataExtractor(
        ZAZ::IErrorContext* context) override;
    ZAZ::CObjectPtr<DOC::IGenerator<DOC::CMetadataEntry> > GetMetadataGenerator(
        ZAZ::IErrorContext* context) override;
    // Appends the page to its document's page tree; throws ZAZ::CError
    // 0x8030FFFF when it cannot.
    void Finalize() override;

    // A new content generator (pdfdoc/pdfdocgenerator.h) that replaces or
    // appends to the page's content when it is released.
    ZAZ::CObjectPtr<DOC::IGenerator<DOC::COperator> > GetContentGenerator(
        ZAZ::IErrorContext* context) override;
    // A new resource extractor (pdfdoc/pdfdocresourceextractor.h) over the
    // resources of GetResources(false).
    ZAZ::CObjectPtr<DOC::IExtractor<ZAZ::CObjectPtr<DOC::IResource> > > GetResourceExtractor(
        ZAZ::IErrorContext* context) override;
    // A new content extractor (pdfdoc/pdfdocextractor.h) from the document's initial state.
    ZAZ::CObjectPtr<DOC::IExtractor<DOC::COperator> > GetContentExtractor(
        ZAZ::IErrorContext* context) override;
    // The document.
    ZAZ::CObjectPtr<DOC::IResourceContainer> GetResourceContainer() override;

    // The page's own resources when it has them; else, with create, a new
    // empty dictionary of its own; else the inherited ones.
    PDF::CResources* GetResources(bool create) override;
    PDF::CByteStreamPtr GetStream() override;
    // The identity.
    ZAZ::CTransformMatrix GetMatrix() const override { return ZAZ::CTransformMatrix(); }
    // A document being written gets content appended behind the page's, the
    // old content closed in q ... Q so that nothing it leaves changes the
    // new; a document only read gets its content replaced.
    bool SetContent(PDF::IByteStream* content) override;
    bool IsColored() const override { return true; }
    // The "K" of the page's transparency group.
    bool IsKnockout() const override;
    // A page's content depends on nothing it inherits.
    void SetContextDependency(CGraphicsState::TParam) override {}

private:
    bool AppendContent(PDF::IByteStream* content);
    bool ReplaceContent(PDF::IByteStream* content);

    CDocument* m_pDocument;  // not counted
    PDF::CResources m_resources;
};

// Hands out the pages of a document in order.
class CPageExtractor : public ZAZ::CObject, public DOC::IExtractor<ZAZ::CObjectPtr<DOC::IPage> > {
public:
    // Keeps document without a reference.
    explicit CPageExtractor(CDocument* document) : m_pDocument(document) {}

    bool OnIsValid() const override { return true; }
    void Reset() override { m_nReturned = 0; }
    // The next page, or empty after the last.
    ZAZ::CObjectPtr<DOC::IPage> GetNext() override;

private:
    CDocument* m_pDocument;
    int m_nReturned = 0;
};

}  // namespace PDFDOC
