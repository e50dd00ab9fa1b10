// The copier between implementations of the format-neutral document model:
// documents, pages and content are read from a source and rebuilt operator by
// operator on a target, and every resource they use is made anew through the
// target's resource container, once per pair of containers.
//
// Every copy operation takes the source object, the source container and the
// target container, and answers a counted reference to the new object on the
// target, or null after its failure was reported to the copier's error
// context. Nothing here is shared between threads.
#pragma once

#include <string>
#include <vector>

#include "cvrndoc/doccontent.h"
#include "radeze/bseerrorcontext.h"
#include "radeze/bseobject.h"
#include "radeze/bsestring.h"

namespace DOC {

// A collection of documents: what a whole-batch copy reads and writes.
class IBatch : public virtual ZAZ::IObject {
public:
    virtual ZAZ::CObjectPtr<IExtractor<ZAZ::CObjectPtr<IDocument> > > GetDocumentExtractor(
        ZAZ::IErrorContext* context) = 0;
    // A new, empty document at the end of the batch.
    virtual ZAZ::CObjectPtr<IDocument> AppendNewDocument() = 0;

protected:
    ~IBatch() = default;
};

// Source resources to their copies, keyed by the id text the key container
// gives each source resource; a resource without an id is never entered and
// never found. One reference is held to each copy and to the key container.
class CResourceMap {
public:
    explicit CResourceMap(IResourceContainer* keyContainer = nullptr) : m_pKeyContainer(keyContainer) {}

    // The copy entered for resource (borrowed), or null.
    IResource* operator[](const IResource* resource) const;
    // Enters value under key's id, replacing an earlier value for that id.
    void AddEntry(const IResource* key, IResource* value);
    // Removes key's entry and hands its value over; null when there was none.
    ZAZ::CObjectPtr<IResource> Delete(const IResource* key);
    // Drops every entry and keys from now on by keyContainer.
    void Clear(IResourceContainer* keyContainer);

private:
    // False when there is no key container or it gives resource no id.
    bool GetKey(const IResource* resource, ZAZ::CBasicString<unsigned short>& key) const;

    ZAZ::CIObjectMap<unsigned short*> m_entries;
    ZAZ::CObjectPtr<IResourceContainer> m_pKeyContainer;
};

class CDriver {
public:
    template <class T>
    using Ptr = ZAZ::CObjectPtr<T>;
    using TContainer = IResourceContainer;

    // Copies nested in one another (a form painting a form painting a form,
    // a colour space over a colour space) stop this deep: real content needs
    // a handful of levels, and each level costs a few stack frames per
    // operator and resource kind it passes through.
    static constexpr int kMaxNesting = 32;
    // A ToUnicode map's bases are copied along with it, outside the map of
    // copies, which therefore cannot see a base chain that leads back to
    // itself; real maps have one base at most.
    static constexpr int kMaxToUnicodeBases = 8;

    // context (not owned) hears of every failure of every copy.
    explicit CDriver(ZAZ::IErrorContext* context) : m_pContext(context) {}
    CDriver(const CDriver&) = delete;
    CDriver& operator=(const CDriver&) = delete;
    ~CDriver() = default;

    // Drops the cache when either container is not the one it was built for;
    // comes first for each pair of containers.
    void CheckCache(TContainer* source, TContainer* target);
    // The copy already made of resource for this pair of containers, or a
    // new one, kept for the next request when the source identifies the
    // resource. A resource asked for while it is itself being copied, or
    // beyond kMaxNesting, is reported (0x80300050) and gives null.
    Ptr<IResource> GetOrCopyMappedResource(IResource* resource, TContainer* source, TContainer* target);
    // A new copy by the resource's kind, never taken from the cache.
    Ptr<IResource> CopyResource(IResource* resource, TContainer* source, TContainer* target);

    // Whole units. Errors thrown by the source's extractors and the target's
    // generators, pages and documents pass on to the caller; a target that
    // gives no page, content generator or metadata generator is reported
    // and that part skipped.
    void CopyBatch(IBatch& source, IBatch& target);
    void CopyDocument(IDocument& source, IDocument& target);
    void CopyPages(IExtractor<Ptr<IPage> >& pages, IDocument& target);
    void CopyPage(IPage& source, IPage& target);
    void CopyContent(IContentStream* source, IContentStream* target);

    // The operator with its resources replaced by their copies, or the
    // empty operator when it cannot be painted without the one that failed.
    COperator CopyOperator(CTempOperator op, TContainer* source, TContainer* target);
    COperator CopyPaintPathOperator(CTempOperator op, TContainer* source, TContainer* target);
    COperator CopyPaintImageOperator(CTempOperator op, TContainer* source, TContainer* target);
    COperator CopyPaintImageMaskOperator(CTempOperator op, TContainer* source, TContainer* target);
    COperator CopyPaintGroupOperator(CTempOperator op, TContainer* source, TContainer* target);
    COperator CopyPaintShadingOperator(CTempOperator op, TContainer* source, TContainer* target);
    COperator CopyPaintTextOperator(CTempOperator op, TContainer* source, TContainer* target);
    // Replace the resources of a value in place; a resource that fails
    // becomes null (a paint whose colour space fails loses its pattern too).
    void CopyPaint(CPaint& paint, TContainer* source, TContainer* target);
    void CopyTransparency(CTransparency& transparency, TContainer* source, TContainer* target);
    void CopyTransferFunction(CTransferFunction& transfer, TContainer* source, TContainer* target);

    // Colour spaces and functions.
    Ptr<IColorSpace> CopyColorSpace(IColorSpace* colorSpace, TContainer* source, TContainer* target);
    Ptr<IColorSpace> CopyDeviceColorSpace(IDeviceColorSpace* colorSpace, TContainer* source,
                                          TContainer* target);
    Ptr<IColorSpace> CopyCalGrayColorSpace(ICalGrayColorSpace* colorSpace, TContainer* source,
                                           TContainer* target);
    Ptr<IColorSpace> CopyCalRGBColorSpace(ICalRGBColorSpace* colorSpace, TContainer* source,
                                          TContainer* target);
    Ptr<IColorSpace> CopyLabColorSpace(ILabColorSpace* colorSpace, TContainer* source, TContainer* target);
    Ptr<IColorSpace> CopyICCBasedColorSpace(IICCBasedColorSpace* colorSpace, TContainer* source,
                                            TContainer* target);
    Ptr<IColorSpace> CopyIndexedColorSpace(IIndexedColorSpace* colorSpace, TContainer* source,
                                           TContainer* target);
    Ptr<IColorSpace> CopySeparationColorSpace(ISeparationColorSpace* colorSpace, TContainer* source,
                                              TContainer* target);
    Ptr<IColorSpace> CopyNChannelColorSpace(INChannelColorSpace* colorSpace, TContainer* source,
                                            TContainer* target);
    Ptr<IFunction> CopyFunction(IFunction* function, TContainer* source, TContainer* target);
    Ptr<IFunction> CopySampledFunction(ISampledFunction* function, TContainer* source, TContainer* target);
    Ptr<IFunction> CopyExponentialFunction(IExponentialFunction* function, TContainer* source,
                                           TContainer* target);
    Ptr<IFunction> CopyStitchingFunction(IStitchingFunction* function, TContainer* source,
                                         TContainer* target);
    Ptr<IFunction> CopyPostScriptFunction(IPostScriptFunction* function, TContainer* source,
                                          TContainer* target);
    Ptr<IFunction> CopyArrayFunction(IArrayFunction* function, TContainer* source, TContainer* target);

    // Groups, soft masks, patterns, shadings, paths and glyph procedures;
    // those with content of their own copy it with CopyContent.
    Ptr<ITransparencyGroup> CopyGroup(ITransparencyGroup* group, TContainer* source, TContainer* target);
    Ptr<ISoftMask> CopySoftMask(ISoftMask* softMask, TContainer* source, TContainer* target);
    Ptr<IPattern> CopyPattern(IPattern* pattern, TContainer* source, TContainer* target);
    Ptr<IPattern> CopyTilingPattern(ITilingPattern* pattern, TContainer* source, TContainer* target);
    Ptr<IPattern> CopyShadingPattern(IShadingPattern* pattern, TContainer* source, TContainer* target);
    Ptr<IShading> CopyShading(IShading* shading, TContainer* source, TContainer* target);
    Ptr<IShading> CopyMeshShading(IMeshShading* shading, TContainer* source, TContainer* target);
    Ptr<IShading> CopyFunctionBasedShading(IFunctionBasedShading* shading, TContainer* source,
                                           TContainer* target);
    Ptr<IShading> CopyGradientShading(IGradientShading* shading, TContainer* source, TContainer* target);
    Ptr<IPath> CopyPath(IPath* path, TContainer* source, TContainer* target);
    Ptr<ICharProc> CopyCharProc(ICharProc* charProc, TContainer* source, TContainer* target);

    // Images with their compressions, and fonts with their encodings and
    // ToUnicode maps. Image data and font programs pass as the source's
    // streams, never decoded.
    Ptr<IImage> CopyImage(IImage* image, TContainer* source, TContainer* target);
    Ptr<IImageMask> CopyImageMask(IImageMask* mask, TContainer* source, TContainer* target);
    Ptr<IImageCompression> CopyImageCompression(IImageCompression* compression, TContainer* source,
                                                TContainer* target);
    Ptr<IFont> CopyFont(IFont* font, TContainer* source, TContainer* target);
    Ptr<IToUnicode> CopyToUnicode(IToUnicode* toUnicode, TContainer* source, TContainer* target);
    Ptr<ISimpleEncoding> CopySimpleEncoding(ISimpleEncoding* encoding, TContainer* source,
                                            TContainer* target);
    Ptr<ICmapEncoding> CopyCmapEncoding(ICmapEncoding* encoding, TContainer* source, TContainer* target);
    // The kinds the dispatchers above will pass to, defined with them.
    Ptr<IImageCompression> CopyJpegCompression(IJpegCompression* compression, TContainer* source,
                                               TContainer* target);
    Ptr<IImageCompression> CopyGenericDataCompression(IGenericDataCompression* compression,
                                                      TContainer* source, TContainer* target);
    Ptr<IImageCompression> CopyCcittFaxCompression(ICcittFaxCompression* compression, TContainer* source,
                                                   TContainer* target);
    Ptr<IImageCompression> CopyJbig2Compression(IJbig2Compression* compression, TContainer* source,
                                                TContainer* target);
    Ptr<IImageCompression> CopyJpeg2000Compression(IJpeg2000Compression* compression, TContainer* source,
                                                   TContainer* target);
    Ptr<ISimpleEncoding> CopyPredefinedSimpleEncoding(IPredefinedSimpleEncoding* encoding, TContainer* source,
                                                      TContainer* target);
    Ptr<ISimpleEncoding> CopyDifferenceEncoding(IDifferenceEncoding* encoding, TContainer* source,
                                                TContainer* target);
    Ptr<ICmapEncoding> CopyStandardCmapEncoding(IStandardCmapEncoding* encoding, TContainer* source,
                                                TContainer* target);
    Ptr<ICmapEncoding> CopyCustomCmapEncoding(ICustomCmapEncoding* encoding, TContainer* source,
                                              TContainer* target);

private:
    struct TFontParts;

    // The mask of a copied image, its images replaced by their copies.
    Ptr<CMask> CopyMask(const CMask& mask, TContainer* source, TContainer* target);
    // The mapped copy of image's compression; null without one.
    Ptr<IImageCompression> CopyCompressionOf(IImageBase& image, TContainer* source, TContainer* target);
    // The kinds of font, from the parts common to all of them.
    Ptr<IFont> CopyType3Font(IType3Font& font, TFontParts& parts, TContainer* source, TContainer* target);
    Ptr<IFont> CopySimpleFont(ISimpleStreamFont& font, TFontParts& parts, TContainer* source,
                              TContainer* target);
    Ptr<IFont> CopyCidFont(ICidKeyedStreamFont& font, TFontParts& parts, TContainer* source,
                           TContainer* target);
    // toUnicode with the bases below it, bases levels down its chain.
    Ptr<IToUnicode> CopyToUnicodeChain(IToUnicode* toUnicode, TContainer* source, TContainer* target,
                                       int bases);
    // Reports 0x80300050 naming feature.
    void ReportNotImplemented(const char* feature);
    // body's result; null after reporting a ZAZ::CContextError it throws.
    template <class R, class F>
    R Guarded(F&& body);
    // The mapped copy of resource viewed as T: null when it failed or is no T.
    template <class T>
    Ptr<T> Mapped(IResource* resource, TContainer* source, TContainer* target);
    // Whether a source resource with this id is being copied.
    bool IsBeingCopied(const ZAZ::CBasicString<unsigned short>& id) const;
    // The metadata entries of a document or page appended to the target's.
    template <class T>
    void CopyMetadata(T& source, T& target);
    // The shading setters shared by the three kinds of shading.
    void CopyShadingSettings(IShading& source, IShading& target);
    // A fragment whose paint had a colour space or pattern and lost both;
    // the failure was reported by the copy of the colour space.
    static bool LostPaint(const CPaint& paint, bool hadPaint);

    ZAZ::IErrorContext* m_pContext;
    CResourceMap m_map;
    ZAZ::CBasicString<unsigned short> m_sourceId;
    ZAZ::CBasicString<unsigned short> m_targetId;
    // The ids of the identified resources whose copy is under way, outermost
    // first, and the number of copies under way, identified or not.
    std::vector<ZAZ::CBasicString<unsigned short> > m_copying;
    int m_nDepth = 0;
};

}  // namespace DOC
