/*
 * Copies documents from a source batch into a target batch, streaming each page's operators across
 * and rebuilding the resources they point to in the target's container. Control runs from
 * CopyBatch down to CopyContent, where the paint operators have their resource pointers exchanged
 * through Mapped. Mapped asks GetOrCopyMappedResource, which looks in m_map and otherwise picks a
 * copy method by the resource's dynamic type; those methods call Mapped or CopyContent again for
 * whatever they depend on. That recursion shares m_map, m_copying and m_nDepth, so CheckCache has
 * to run before the operators of a content stream are copied. Copies that fail are reported to
 * m_pContext and come back as null, and the caller then drops the item or goes on without it.
 */
#include "cvrndoc/docdriver.h"

#include <algorithm>
#include <utility>

#include "radeze/bseerror.h"

namespace DOC {

namespace {

using TString = ZAZ::CBasicString<unsigned short>;

// ReportNotImplemented supplies the "feature" property that the placeholder names, so the feature
// "new page" reads as: Feature 'new page' is not implemented.
constexpr TPDFErrorCode kNotImplemented = 0x80300050;  // "Feature '%feature%' is not implemented."

// The vertex kind (low four bits) that ends a path's vertices.
constexpr std::uint8_t kEndOfPath = 4;

// Character codes of a simple font.
constexpr int kCodes = 256;

// A stream handed to a factory is read from its start: whoever read it
// before (the source's own decoding, an earlier copy) left it elsewhere.
template <class S>
S* Rewound(S* stream) {
    // Null passes through, so optional streams can be wrapped directly in a factory's argument
    // list.
    if (stream != nullptr) stream->Reset();
    return stream;
}

// Programs with TrueType outlines, bare or in an OpenType wrapper, find
// their glyphs through the CID-to-glyph map; CFF outlines are keyed by CID.
bool HasCidToGidMap(IStreamFont::TFormat format) {
    return format == IStreamFont::eTrueType || format == IStreamFont::eOpenTypeTrueType;
}

// resource viewed as T; null for null and for other kinds.
template <class T>
T* As(IResource* resource) {
    return dynamic_cast<T*>(resource);
}

// made, finalised; null when the factory gave none.
template <class T>
ZAZ::CObjectPtr<T> Finished(ZAZ::CObjectPtr<T> made) {
    // This is the last step of a copy: setters, added parts and copied content have to be in place
    // before it, because the resource is handed out as complete afterwards.
    if (made != nullptr) made->Finalize();
    return made;
}

// Lower and upper bounds of count pairs, as the function interfaces pass them.
struct TPairs {
    // A negative count gives two empty vectors; without the clamp it would turn into a huge
    // unsigned size.
    explicit TPairs(int count) : minima(std::max(count, 0)), maxima(std::max(count, 0)) {}
    // The slices point into the vectors, so they are valid only while this object lives and its
    // vectors are not resized.
    ZAZ::CSlice<double> Minima() { return {minima.data(), minima.size()}; }
    ZAZ::CSlice<double> Maxima() { return {maxima.data(), maxima.size()}; }

    std::vector<double> minima;
    std::vector<double> maxima;
};

// The domain and range every function but the array function starts with.
struct TDomainRange {
    // Each bound is read in two calls: the first passes empty slices and uses only the returned
    // count to size the vectors, the second fills them. A function of 2 inputs and 3 outputs ends
    // up with 2 domain pairs and 3 range pairs.
    explicit TDomainRange(IFunction& function)
        : domain(function.GetDomain({}, {})), range(function.GetRange({}, {})) {
        function.GetDomain(domain.Minima(), domain.Maxima());
        function.GetRange(range.Minima(), range.Maxima());
    }
    int Inputs() const { return static_cast<int>(domain.minima.size()); }
    int Outputs() const { return static_cast<int>(range.minima.size()); }

    TPairs domain;
    TPairs range;
};

}  // namespace

// ------------------------------------------------------------- resource map

bool CResourceMap::GetKey(const IResource* resource, TString& key) const {
    // Without a key container, which is the state before Clear has supplied one, no resource has a
    // key and lookups simply miss. The caller's string is cleared first so that no earlier id can
    // remain in it.
    if (m_pKeyContainer == nullptr) return false;
    key.Clear();
    return m_pKeyContainer->GetResourceId(resource, key);
}

// Entries are found by the id the key container reports and not by address, so two source objects
// that report the same id share one copy. A resource without an id gives null, the same answer as
// a miss.
IResource* CResourceMap::operator[](const IResource* resource) const {
    TString key;
    if (!GetKey(resource, key)) return nullptr;
    return dynamic_cast<IResource*>(m_entries[static_cast<const unsigned short*>(key)]);
}

// A resource without an id is passed over silently; it will be copied again each time it is met.
void CResourceMap::AddEntry(const IResource* key, IResource* value) {
    TString id;
    if (GetKey(key, id)) m_entries.AddEntry(static_cast<const unsigned short*>(id), value);
}

// The removed entry is held in its own pointer while it is cast, and the cast gives null for an
// entry that is not a resource.
ZAZ::CObjectPtr<IResource> CResourceMap::Delete(const IResource* key) {
    TString id;
    if (!GetKey(key, id)) return nullptr;
    const ZAZ::CObjectPtr<ZAZ::IObject> removed = m_entries.Delete(static_cast<const unsigned short*>(id));
    return dynamic_cast<IResource*>(removed.Get());
}

// Emptying the map and changing the container belong together: ids are only meaningful within the
// container that issued them, so old entries could answer for unrelated resources of the new one.
void CResourceMap::Clear(IResourceContainer* keyContainer) {
    m_entries.Clear();
    m_pKeyContainer = keyContainer;
}

// ------------------------------------------------------------------- core

void CDriver::ReportNotImplemented(const char* feature) {
    // Reporting does not throw or return a value, so each caller still has to choose between
    // returning null, skipping the item and carrying on.
    auto* error = new ZAZ::CError(kNotImplemented);
    error->GetProperties().Add("feature", feature);
    ZAZ::IErrorContext::ReportError(m_pContext, error);
}

// Runs body and turns a thrown CContextError into a report and a null result; other exception
// types pass through to the caller. Because nested resources are copied under guards of their own,
// an error in an inner copy is reported there, and the outer copy merely sees a null dependency. R
// has to be constructible from nullptr.
template <class R, class F>
R CDriver::Guarded(F&& body) {
    try {
        return body();
    } catch (const ZAZ::CContextError& error) {
        // The caught object ends with this handler, so the context receives a clone that can
        // outlive it.
        ZAZ::IErrorContext::ReportError(m_pContext, error.Clone());
        return nullptr;
    }
}

// Fetches the target copy of a resource and views it as T. The result is null when the copy
// failed, and also when it succeeded but is of another kind, so one null test at the call site
// covers both.
template <class T>
CDriver::Ptr<T> CDriver::Mapped(IResource* resource, TContainer* source, TContainer* target) {
    const Ptr<IResource> copy = GetOrCopyMappedResource(resource, source, target);
    return As<T>(copy.Get());
}

// The map ties ids of one source container to objects of one target container, so a change on
// either side makes its entries useless. Pages that report the same two container ids keep sharing
// their fonts and colour spaces; the first content with a different id starts with an empty map.
void CDriver::CheckCache(TContainer* source, TContainer* target) {
    TString id;
    source->GetContainerId(id);
    if (!(id == m_sourceId)) {
        m_map.Clear(source);
        m_sourceId = id;
    }
    // The string is reused for the target's id, so the source's id is cleared out of it first.
    id.Clear();
    target->GetContainerId(id);
    if (!(id == m_targetId)) {
        // The source container is passed here too, although it was the target that changed: keys
        // are always source ids, and only the values belong to the target.
        m_map.Clear(source);
        m_targetId = id;
    }
}

// A linear search is enough, since each id is pushed together with a step of m_nDepth and the list
// therefore cannot grow past kMaxNesting.
bool CDriver::IsBeingCopied(const TString& id) const {
    return std::find(m_copying.begin(), m_copying.end(), id) != m_copying.end();
}

// The order of the tests matters: a finished copy is returned first, then a resource still being
// copied is refused, then the depth is checked, and only then is a copy made. A null resource is
// not rejected early; it reaches CopyResource and is reported as an unknown type, which is why
// callers with optional references test them before calling.
CDriver::Ptr<IResource> CDriver::GetOrCopyMappedResource(IResource* resource, TContainer* source,
                                                         TContainer* target) {
    TString id;
    // A resource without an id can be neither found in the map nor recognised as its own ancestor.
    // For such resources the depth limit below is what stops endless recursion.
    const bool identified = resource != nullptr && source->GetResourceId(resource, id);
    if (identified) {
        if (IResource* hit = m_map[resource]) return hit;
        // The map learns of a copy only once it is complete: content that
        // paints what is being copied would otherwise copy it again, without
        // end.
        if (IsBeingCopied(id)) {
            ReportNotImplemented("recursive resource");
            return nullptr;
        }
    }
    // m_nDepth counts the copies already under way. With a limit of 3, the outermost call sees 0
    // and the two below it see 1 and 2, while a fourth level sees 3 and is refused.
    if (m_nDepth >= kMaxNesting) {
        ReportNotImplemented("resources nested too deeply");
        return nullptr;
    }
    // Undone however the copy ends, a thrown error included.
    struct TScope {
        TScope(CDriver& driver, TString* id) : m_driver(driver), m_bPushed(id != nullptr) {
            ++m_driver.m_nDepth;
            if (m_bPushed) m_driver.m_copying.push_back(*id);
        }
        // Scopes end in the reverse order of their creation, so the last element is the id this
        // scope pushed. m_bPushed keeps a resource without an id from removing its parent's entry.
        ~TScope() {
            if (m_bPushed) m_driver.m_copying.pop_back();
            --m_driver.m_nDepth;
        }
        CDriver& m_driver;
        bool m_bPushed;
    } scope(*this, identified ? &id : nullptr);
    Ptr<IResource> copy = CopyResource(resource, source, target);
    // Only a successful copy is remembered. After a failure, the next reference to the same
    // resource tries again and may report the same error again.
    if (identified && copy != nullptr) m_map.AddEntry(resource, copy);
    return copy;
}

// Tests the interfaces one after another and lets the first match decide, so an object that
// implemented two of them would be copied as the earlier one. A new kind of resource needs a line
// here before Mapped can handle it.
CDriver::Ptr<IResource> CDriver::CopyResource(IResource* resource, TContainer* source, TContainer* target) {
    if (auto* colorSpace = As<IColorSpace>(resource)) return CopyColorSpace(colorSpace, source, target);
    if (auto* path = As<IPath>(resource)) return CopyPath(path, source, target);
    if (auto* image = As<IImage>(resource)) return CopyImage(image, source, target);
    if (auto* mask = As<IImageMask>(resource)) return CopyImageMask(mask, source, target);
    if (auto* compression = As<IImageCompression>(resource))
        return CopyImageCompression(compression, source, target);
    if (auto* group = As<ITransparencyGroup>(resource)) return CopyGroup(group, source, target);
    if (auto* softMask = As<ISoftMask>(resource)) return CopySoftMask(softMask, source, target);
    if (auto* pattern = As<IPattern>(resource)) return CopyPattern(pattern, source, target);
    if (auto* shading = As<IShading>(resource)) return CopyShading(shading, source, target);
    if (auto* font = As<IFont>(resource)) return CopyFont(font, source, target);
    if (auto* toUnicode = As<IToUnicode>(resource)) return CopyToUnicode(toUnicode, source, target);
    if (auto* simple = As<ISimpleEncoding>(resource)) return CopySimpleEncoding(simple, source, target);
    if (auto* cmap = As<ICmapEncoding>(resource)) return CopyCmapEncoding(cmap, source, target);
    if (auto* function = As<IFunction>(resource)) return CopyFunction(function, source, target);
    if (auto* charProc = As<ICharProc>(resource)) return CopyCharProc(charProc, source, target);
    // Null ends up here as well, because a dynamic_cast of null matches no interface.
    ReportNotImplemented("unknown resource type");
    return nullptr;
}

// ------------------------------------------------------ documents and pages

void CDriver::CopyBatch(IBatch& source, IBatch& target) {
    // A source without a document extractor counts as an empty batch and is not reported.
    const auto documents = source.GetDocumentExtractor(m_pContext);
    if (documents == nullptr) return;
    for (Ptr<IDocument> document = documents->GetNext(); document != nullptr;
         document = documents->GetNext()) {
        const Ptr<IDocument> copy = target.AppendNewDocument();
        if (copy == nullptr) {
            ReportNotImplemented("new document");
            // One document that cannot be created is skipped, and the loop goes on with the next
            // one from the extractor.
            continue;
        }
        CopyDocument(*document, *copy);
    }
}

void CDriver::CopyDocument(IDocument& source, IDocument& target) {
    // Pages are optional, but the target is finalised in either case. Finalize comes last, after
    // the pages and the metadata have been added.
    if (const auto pages = source.GetPageExtractor(m_pContext)) CopyPages(*pages, target);
    CopyMetadata(source, target);
    target.Finalize();
}

// The target's generator is asked for only once there is an entry, so that a
// source without metadata needs none.
template <class T>
void CDriver::CopyMetadata(T& source, T& target) {
    const auto entries = source.GetMetadataExtractor(m_pContext);
    if (entries == nullptr) return;
    // The first entry is read ahead of the loop to learn whether there is anything to copy; the
    // loop below then starts with this same entry instead of fetching a new one, which would lose
    // it.
    CMetadataEntry entry = entries->GetNext();
    if (entry.GetKind() == CMetadataEntry::eEmpty) return;
    const auto generator = target.GetMetadataGenerator(m_pContext);
    if (generator == nullptr) return ReportNotImplemented("metadata generator");
    // The entry is moved into Append, and the loop's step assigns a new one before the condition
    // looks at it, so the moved-from value is never read.
    for (; entry.GetKind() != CMetadataEntry::eEmpty; entry = entries->GetNext())
        generator->Append(CTempMetadataEntry(std::move(entry)));
}

void CDriver::CopyPages(IExtractor<Ptr<IPage> >& pages, IDocument& target) {
    for (Ptr<IPage> page = pages.GetNext(); page != nullptr; page = pages.GetNext()) {
        ZAZ::CRect media;
        // The media box is read before the page exists because AppendNewPage takes it as an
        // argument; the other boxes are set afterwards by CopyPage.
        page->GetMediaBox(media);
        const Ptr<IPage> copy = target.AppendNewPage(media);
        if (copy == nullptr) {
            ReportNotImplemented("new page");
            // A page that cannot be appended is left out, so later pages move up by one place in
            // the target.
            continue;
        }
        CopyPage(*page, *copy);
    }
}

void CDriver::CopyPage(IPage& source, IPage& target) {
    // One rectangle serves all four optional boxes. Each setter runs only if its getter returned
    // true, otherwise a page without a trim box would be given the crop box read just before.
    ZAZ::CRect box;
    if (source.GetCropBox(box)) target.SetCropBox(box);
    if (source.GetTrimBox(box)) target.SetTrimBox(box);
    if (source.GetBleedBox(box)) target.SetBleedBox(box);
    if (source.GetArtBox(box)) target.SetArtBox(box);
    target.SetRotate(source.GetRotate());
    CopyContent(&source, &target);
    CopyMetadata(source, target);
    // The page is closed only after its boxes, content and metadata have been written.
    target.Finalize();
}

// Shared by pages, transparency groups, tiling patterns and glyph procedures. It is re-entrant:
// copying an operator may copy a group or a pattern, whose content comes through here again. The
// containers are taken from the two streams themselves and not from the caller, so nested content
// resolves its resources in its own container.
void CDriver::CopyContent(IContentStream* source, IContentStream* target) {
    const Ptr<TContainer> sourceContainer = source->GetResourceContainer();
    const Ptr<TContainer> targetContainer = target->GetResourceContainer();
    if (sourceContainer == nullptr || targetContainer == nullptr)
        return ReportNotImplemented("content without resource container");
    // This must precede the first operator, since CopyOperator relies on a map that belongs to
    // these two containers.
    CheckCache(sourceContainer, targetContainer);
    const auto generator = target->GetContentGenerator(m_pContext);
    const auto extractor = source->GetContentExtractor(m_pContext);
    // A source without an extractor is treated as having no content, so it is not an error and a
    // missing generator does not matter either. Only when there are operators to write is the
    // generator's absence reported.
    if (extractor == nullptr) return;
    if (generator == nullptr) return ReportNotImplemented("content generator");
    // The extractor may have been used before, so it is set back to the first operator.
    extractor->Reset();
    for (COperator op = extractor->GetNext(); op.GetKind() != COperator::eNone; op = extractor->GetNext()) {
        COperator copy = CopyOperator(std::move(op), sourceContainer, targetContainer);
        // A copy method gives up an operator by returning an empty one of kind eNone. That kind
        // also marks the end of a stream for a reader, so it is filtered out here and the
        // following operators still go through.
        if (copy.GetKind() != COperator::eNone) generator->Append(std::move(copy));
    }
}

// ---------------------------------------------------------------- operators

COperator CDriver::CopyOperator(CTempOperator op, TContainer* source, TContainer* target) {
    // The six paint kinds have resource pointers that must be exchanged for target copies.
    // Operators of any other kind are forwarded unchanged, so a new kind that refers to resources
    // needs a case of its own.
    switch (op.GetKind()) {
        case COperator::ePaintPath:
            return CopyPaintPathOperator(std::move(op), source, target);
        case COperator::ePaintImage:
            return CopyPaintImageOperator(std::move(op), source, target);
        case COperator::ePaintImageMask:
            return CopyPaintImageMaskOperator(std::move(op), source, target);
        case COperator::ePaintGroup:
            return CopyPaintGroupOperator(std::move(op), source, target);
        case COperator::ePaintShading:
            return CopyPaintShadingOperator(std::move(op), source, target);
        case COperator::ePaintText:
            return CopyPaintTextOperator(std::move(op), source, target);
        default:
            return COperator(std::move(op));
    }
}

COperator CDriver::CopyPaintPathOperator(CTempOperator op, TContainer* source, TContainer* target) {
    // The parameters are edited in place inside op, and moving op out at the end carries the new
    // pointers along. The other paint operators work the same way.
    CPaintPathParams* params = op.GetPaintPath();
    if (params == nullptr) return COperator();
    // Unlike images and text, a path operator is not dropped when something fails to copy. The
    // affected pointer becomes null and the operator is still passed on with what remains.
    CopyPaint(params->m_fill.m_paint, source, target);
    CopyPaint(params->m_stroke.m_paint, source, target);
    CopyTransferFunction(params->m_transfer, source, target);
    if (params->m_pPath != nullptr) params->m_pPath = Mapped<IPath>(params->m_pPath, source, target);
    return COperator(std::move(op));
}

COperator CDriver::CopyPaintImageOperator(CTempOperator op, TContainer* source, TContainer* target) {
    CPaintImageParams* params = op.GetPaintImage();
    if (params == nullptr) return COperator();
    params->m_pImage = Mapped<IImage>(params->m_pImage, source, target);
    // The test stands before the transparency and transfer copies, so a dropped image does not
    // pull a soft mask or functions into the target.
    if (params->m_pImage == nullptr) return COperator();
    CopyTransparency(params->m_transparency, source, target);
    CopyTransferFunction(params->m_transfer, source, target);
    return COperator(std::move(op));
}

COperator CDriver::CopyPaintImageMaskOperator(CTempOperator op, TContainer* source, TContainer* target) {
    CPaintImageMaskParams* params = op.GetPaintImageMask();
    if (params == nullptr) return COperator();
    params->m_pMask = Mapped<IImageMask>(params->m_pMask, source, target);
    CopyPaint(params->m_paint, source, target);
    // A stencil needs both its shape and something to paint it with. It is dropped when the mask
    // failed, or when neither a colour space nor a pattern is left after CopyPaint.
    if (params->m_pMask == nullptr ||
        (params->m_paint.m_pColorSpace == nullptr && params->m_paint.m_pPattern == nullptr))
        return COperator();
    CopyTransferFunction(params->m_transfer, source, target);
    return COperator(std::move(op));
}

COperator CDriver::CopyPaintGroupOperator(CTempOperator op, TContainer* source, TContainer* target) {
    CPaintGroupParams* params = op.GetPaintGroup();
    if (params == nullptr) return COperator();
    params->m_pGroup = Mapped<ITransparencyGroup>(params->m_pGroup, source, target);
    CopyTransparency(params->m_transparency, source, target);
    if (params->m_pGroup == nullptr) return COperator();
    return COperator(std::move(op));
}

COperator CDriver::CopyPaintShadingOperator(CTempOperator op, TContainer* source, TContainer* target) {
    CPaintShadingParams* params = op.GetPaintShading();
    if (params == nullptr) return COperator();
    params->m_pShading = Mapped<IShading>(params->m_pShading, source, target);
    // Without its shading the operator has nothing to paint, so it is dropped before the soft mask
    // and the transfer functions are copied for it.
    if (params->m_pShading == nullptr) return COperator();
    CopyTransparency(params->m_transparency, source, target);
    CopyTransferFunction(params->m_transfer, source, target);
    return COperator(std::move(op));
}

// Separates a paint that failed to copy from one that was never there. For text that is only
// filled, the stroke has no paint to begin with, hadPaint is false and the fragment stays. A paint
// that kept its colour space but lost its pattern does not count as lost.
bool CDriver::LostPaint(const CPaint& paint, bool hadPaint) {
    return hadPaint && paint.m_pColorSpace == nullptr && paint.m_pPattern == nullptr;
}

// A fragment that lost a paint is dropped before its font is asked for: the
// target could not paint it, and a font only such fragments use is not
// needed.
COperator CDriver::CopyPaintTextOperator(CTempOperator op, TContainer* source, TContainer* target) {
    CPaintTextParams* params = op.GetPaintText();
    if (params == nullptr) return COperator();
    // Dropped fragments are only reset to null inside the loop; erasing them here would invalidate
    // the iteration.
    for (std::unique_ptr<CTextFragmentParams>& fragment : params->m_fragments) {
        CPaint& fill = fragment->m_fill.m_paint;
        CPaint& stroke = fragment->m_stroke.m_paint;
        // These flags have to be taken before CopyPaint, which overwrites the pointers they are
        // computed from.
        const bool hadFill = fill.m_pColorSpace != nullptr || fill.m_pPattern != nullptr;
        const bool hadStroke = stroke.m_pColorSpace != nullptr || stroke.m_pPattern != nullptr;
        CopyPaint(fill, source, target);
        CopyPaint(stroke, source, target);
        if (LostPaint(fill, hadFill) || LostPaint(stroke, hadStroke)) {
            fragment.reset();
            continue;
        }
        CopyTransferFunction(fragment->m_transfer, source, target);
        fragment->m_pFont = Mapped<IFont>(fragment->m_pFont, source, target);
        if (fragment->m_pFont == nullptr) fragment.reset();
    }
    auto& fragments = params->m_fragments;
    // Closes the gaps while keeping the order: fragments A, null, C become A, C. The operator is
    // passed on even if the list is empty by now.
    fragments.erase(std::remove(fragments.begin(), fragments.end(), nullptr), fragments.end());
    return COperator(std::move(op));
}

// The colour space decides first. If its copy fails, the pattern is cleared too, so callers see a
// paint with both pointers null and can treat it as lost. If only the pattern fails, the colour
// space stays. The transparency is copied only if there is still something to paint with.
void CDriver::CopyPaint(CPaint& paint, TContainer* source, TContainer* target) {
    if (paint.m_pColorSpace != nullptr) {
        paint.m_pColorSpace = Mapped<IColorSpace>(paint.m_pColorSpace, source, target);
        if (paint.m_pColorSpace == nullptr) {
            paint.m_pPattern = nullptr;
            return;
        }
    }
    if (paint.m_pPattern != nullptr) paint.m_pPattern = Mapped<IPattern>(paint.m_pPattern, source, target);
    if (paint.m_pColorSpace != nullptr || paint.m_pPattern != nullptr)
        CopyTransparency(paint.m_transparency, source, target);
}

void CDriver::CopyTransparency(CTransparency& transparency, TContainer* source, TContainer* target) {
    // A failed soft mask leaves the pointer null, and the operator that carries it is not dropped
    // on that account.
    if (transparency.m_pSoftMask != nullptr)
        transparency.m_pSoftMask = Mapped<ISoftMask>(transparency.m_pSoftMask, source, target);
}

void CDriver::CopyTransferFunction(CTransferFunction& transfer, TContainer* source, TContainer* target) {
    // Empty slots are skipped, not handed to Mapped, which would report them as unknown resources.
    // A function that fails leaves null in its own slot, so the other functions keep their
    // positions.
    for (ZAZ::CObjectPtr<IFunction>& function : transfer.m_functions)
        if (function != nullptr) function = Mapped<IFunction>(function, source, target);
}

// ------------------------------------------------------------- colour spaces

CDriver::Ptr<IColorSpace> CDriver::CopyColorSpace(IColorSpace* colorSpace, TContainer* source,
                                                  TContainer* target) {
    // Device spaces are tested first and the first matching interface decides, as in CopyResource.
    if (auto* device = As<IDeviceColorSpace>(colorSpace)) return CopyDeviceColorSpace(device, source, target);
    if (auto* calGray = As<ICalGrayColorSpace>(colorSpace))
        return CopyCalGrayColorSpace(calGray, source, target);
    if (auto* calRGB = As<ICalRGBColorSpace>(colorSpace)) return CopyCalRGBColorSpace(calRGB, source, target);
    if (auto* lab = As<ILabColorSpace>(colorSpace)) return CopyLabColorSpace(lab, source, target);
    if (auto* icc = As<IICCBasedColorSpace>(colorSpace)) return CopyICCBasedColorSpace(icc, source, target);
    if (auto* indexed = As<IIndexedColorSpace>(colorSpace))
        return CopyIndexedColorSpace(indexed, source, target);
    if (auto* separation = As<ISeparationColorSpace>(colorSpace))
        return CopySeparationColorSpace(separation, source, target);
    if (auto* nChannel = As<INChannelColorSpace>(colorSpace))
        return CopyNChannelColorSpace(nChannel, source, target);
    ReportNotImplemented("unknown color space type");
    return nullptr;
}

// The source container is left unnamed because a device space refers to no other resource. The
// same holds for the CalGray, CalRGB and Lab copies below, which pass on plain values only.
CDriver::Ptr<IColorSpace> CDriver::CopyDeviceColorSpace(IDeviceColorSpace* colorSpace, TContainer*,
                                                        TContainer* target) {
    return Guarded<Ptr<IColorSpace> >(
        [&] { return Finished(target->CreateDeviceColorSpace(colorSpace->GetDeviceType())); });
}

CDriver::Ptr<IColorSpace> CDriver::CopyCalGrayColorSpace(ICalGrayColorSpace* colorSpace, TContainer*,
                                                         TContainer* target) {
    return Guarded<Ptr<IColorSpace> >([&] {
        CColor white, black, gamma;
        colorSpace->GetWhitePoint(white);
        colorSpace->GetBlackPoint(black);
        colorSpace->GetGamma(gamma);
        return Finished(target->CreateCalGrayColorSpace(white, black, gamma));
    });
}

CDriver::Ptr<IColorSpace> CDriver::CopyCalRGBColorSpace(ICalRGBColorSpace* colorSpace, TContainer*,
                                                        TContainer* target) {
    return Guarded<Ptr<IColorSpace> >([&] {
        CColor white, black, gamma;
        colorSpace->GetWhitePoint(white);
        colorSpace->GetBlackPoint(black);
        colorSpace->GetGamma(gamma);
        // Nine values form the 3 by 3 matrix. The slice refers to this local array, so it may be
        // used only until the lambda returns; the zeros are what the factory gets if the getter
        // writes nothing.
        double values[9] = {};
        ZAZ::CSlice<double> matrix(values, 9);
        colorSpace->GetMatrix(matrix);
        return Finished(target->CreateCalRGBColorSpace(matrix, white, black, gamma));
    });
}

CDriver::Ptr<IColorSpace> CDriver::CopyLabColorSpace(ILabColorSpace* colorSpace, TContainer*,
                                                     TContainer* target) {
    return Guarded<Ptr<IColorSpace> >([&] {
        CColor white, black;
        colorSpace->GetWhitePoint(white);
        colorSpace->GetBlackPoint(black);
        const ZAZ::CSlice<const double> range = colorSpace->GetRange();
        return Finished(target->CreateLabColorSpace(white, black, range));
    });
}

CDriver::Ptr<IColorSpace> CDriver::CopyICCBasedColorSpace(IICCBasedColorSpace* colorSpace, TContainer* source,
                                                          TContainer* target) {
    return Guarded<Ptr<IColorSpace> >([&] {
        const auto profile = colorSpace->GetProfile();
        Ptr<IColorSpace> alternate;
        // The alternate is optional: when there is none, or when its copy fails, the space is
        // still created from its profile with a null alternate.
        if (IColorSpace* own = colorSpace->GetAlternate())
            alternate = Mapped<IColorSpace>(own, source, target);
        return Finished(target->CreateICCBasedColorSpace(profile, alternate));
    });
}

CDriver::Ptr<IColorSpace> CDriver::CopyIndexedColorSpace(IIndexedColorSpace* colorSpace, TContainer* source,
                                                         TContainer* target) {
    return Guarded<Ptr<IColorSpace> >([&]() -> Ptr<IColorSpace> {
        // The base is required, because the lookup bytes are colours of that base and have no
        // meaning without it. They are passed on unconverted, which is right only as long as the
        // copied base is of the same kind.
        const auto base = Mapped<IColorSpace>(colorSpace->GetBase(), source, target);
        if (base == nullptr) return nullptr;
        const ZAZ::CSlice<const unsigned char> lookup = colorSpace->GetLookup();
        return Finished(target->CreateIndexedColorSpace(lookup, base));
    });
}

CDriver::Ptr<IColorSpace> CDriver::CopySeparationColorSpace(ISeparationColorSpace* colorSpace,
                                                            TContainer* source, TContainer* target) {
    return Guarded<Ptr<IColorSpace> >([&]() -> Ptr<IColorSpace> {
        std::string name;
        colorSpace->GetName(name);
        // The tint transform produces colours of the alternate space, so the two are needed
        // together. The alternate is copied first, and if it fails the function is not copied at
        // all.
        const auto alternate = Mapped<IColorSpace>(colorSpace->GetAlternate(), source, target);
        if (alternate == nullptr) return nullptr;
        const auto tint = Mapped<IFunction>(colorSpace->GetTintTransform(), source, target);
        if (tint == nullptr) return nullptr;
        return Finished(target->CreateSeparationColorSpace(name.c_str(), alternate, tint));
    });
}

CDriver::Ptr<IColorSpace> CDriver::CopyNChannelColorSpace(INChannelColorSpace* colorSpace, TContainer* source,
                                                          TContainer* target) {
    return Guarded<Ptr<IColorSpace> >([&]() -> Ptr<IColorSpace> {
        // One name per component: a count of 4 asks for indices 0 to 3. The clamp keeps a negative
        // count from becoming a huge size. The pointers are borrowed from the source space and
        // need to last until the create call below.
        std::vector<const char*> colorants(std::max(colorSpace->GetComponentsPerPixel(), 0));
        for (std::size_t i = 0; i < colorants.size(); ++i)
            colorants[i] = colorSpace->GetColorantName(static_cast<int>(i));
        const auto alternate = Mapped<IColorSpace>(colorSpace->GetAlternate(), source, target);
        if (alternate == nullptr) return nullptr;
        const auto tint = Mapped<IFunction>(colorSpace->GetTintTransform(), source, target);
        if (tint == nullptr) return nullptr;
        Ptr<IColorSpace> process;
        std::vector<const char*> processColorants;
        if (IColorSpace* own = colorSpace->GetProcessColorSpace()) {
            process = Mapped<IColorSpace>(own, source, target);
            // The number of process names is taken from the source's own space, since the copied
            // one may be null at this point.
            processColorants.resize(std::max(own->GetComponentsPerPixel(), 0));
            for (std::size_t i = 0; i < processColorants.size(); ++i)
                processColorants[i] = colorSpace->GetProcessColorantName(static_cast<int>(i));
        }
        // Kept as the specific interface instead of IColorSpace because the spot colorants are
        // still to be added to it, and that has to happen before it is finalised.
        const Ptr<INChannelColorSpace> made =
            target->CreateNChannelColorSpace({colorants.data(), colorants.size()}, alternate, tint, process,
                                             {processColorants.data(), processColorants.size()});
        if (made == nullptr) return nullptr;
        // Spot colorants are extras: one that cannot be copied is left out and the colour space is
        // still made.
        if (const auto spots = colorSpace->GetSpotColorantExtractor()) {
            for (Ptr<ISeparationColorSpace> spot = spots->GetNext(); spot != nullptr; spot = spots->GetNext())
                if (const auto copy = Mapped<ISeparationColorSpace>(spot, source, target))
                    made->AddSpotColorant(copy);
        }
        return Finished(made);
    });
}

// ---------------------------------------------------------------- functions

CDriver::Ptr<IFunction> CDriver::CopyFunction(IFunction* function, TContainer* source, TContainer* target) {
    // Each function type has its own copy method; stitching and array functions come back here
    // through Mapped for the functions they contain.
    if (auto* sampled = As<ISampledFunction>(function)) return CopySampledFunction(sampled, source, target);
    if (auto* exponential = As<IExponentialFunction>(function))
        return CopyExponentialFunction(exponential, source, target);
    if (auto* stitching = As<IStitchingFunction>(function))
        return CopyStitchingFunction(stitching, source, target);
    if (auto* postScript = As<IPostScriptFunction>(function))
        return CopyPostScriptFunction(postScript, source, target);
    if (auto* array = As<IArrayFunction>(function)) return CopyArrayFunction(array, source, target);
    ReportNotImplemented("unknown function type");
    return nullptr;
}

CDriver::Ptr<IFunction> CDriver::CopySampledFunction(ISampledFunction* function, TContainer*,
                                                     TContainer* target) {
    return Guarded<Ptr<IFunction> >([&] {
        TDomainRange bounds(*function);
        // Sizes and encode pairs go by input, decode pairs by output. With 2 inputs and 3 outputs,
        // this makes 2 sizes, 2 encode pairs and 3 decode pairs.
        std::vector<int> sizes(bounds.Inputs());
        function->GetSize({sizes.data(), sizes.size()});
        const int bitsPerSample = function->GetBitsPerSample();
        const ISampledFunction::TInterpolationOrder order = function->GetOrder();
        TPairs encode(bounds.Inputs()), decode(bounds.Outputs());
        function->GetEncode(encode.Minima(), encode.Maxima());
        function->GetDecode(decode.Minima(), decode.Maxima());
        const auto samples = function->GetSamples();
        return Finished(target->CreateSampledFunction(
            bounds.domain.Minima(), bounds.domain.Maxima(), bounds.range.Minima(), bounds.range.Maxima(),
            {sizes.data(), sizes.size()}, bitsPerSample, order, encode.Minima(), encode.Maxima(),
            decode.Minima(), decode.Maxima(), samples));
    });
}

CDriver::Ptr<IFunction> CDriver::CopyExponentialFunction(IExponentialFunction* function, TContainer*,
                                                         TContainer* target) {
    return Guarded<Ptr<IFunction> >([&] {
        TDomainRange bounds(*function);
        // The pairs hold the function's two coefficient arrays here, not lower and upper bounds,
        // with one entry in each array per output.
        TPairs coefficients(bounds.Outputs());
        function->GetCoefficients(coefficients.Minima(), coefficients.Maxima());
        const double exponent = function->GetExponent();
        return Finished(target->CreateExponentialFunction(
            bounds.domain.Minima(), bounds.domain.Maxima(), bounds.range.Minima(), bounds.range.Maxima(),
            coefficients.Minima(), coefficients.Maxima(), exponent));
    });
}

CDriver::Ptr<IFunction> CDriver::CopyStitchingFunction(IStitchingFunction* function, TContainer* source,
                                                       TContainer* target) {
    return Guarded<Ptr<IFunction> >([&]() -> Ptr<IFunction> {
        TDomainRange bounds(*function);
        ZAZ::CObjectArray<IFunction*> functions;
        function->GetFunctions(functions);
        const int count = functions.size();
        // Without sub-functions there are no bounds to ask for.
        if (count == 0) {
            ReportNotImplemented("unknown function type");
            return nullptr;
        }
        ZAZ::CObjectArray<IFunction*> copies;
        for (int i = 0; i < count; ++i) {
            const auto copy = Mapped<IFunction>(functions[i], source, target);
            // One failed sub-function ends the whole copy. Bounds and encode pairs are matched to
            // the functions by position, so leaving one out would assign the rest to the wrong
            // intervals.
            if (copy == nullptr) return nullptr;
            copies.Add(copy);
        }
        // Neighbouring functions meet at an inner bound, so 3 functions have 2 bounds and a single
        // function has none. The test for zero above keeps this size from becoming -1.
        std::vector<double> stitches(count - 1);
        function->GetBounds({stitches.data(), stitches.size()});
        // Encoding goes by sub-function here and not by input as for a sampled function: 3
        // functions need 3 pairs.
        TPairs encode(count);
        function->GetEncode(encode.Minima(), encode.Maxima());
        return Finished(target->CreateStitchingFunction(
            bounds.domain.Minima(), bounds.domain.Maxima(), bounds.range.Minima(), bounds.range.Maxima(),
            copies, {stitches.data(), stitches.size()}, encode.Minima(), encode.Maxima()));
    });
}

CDriver::Ptr<IFunction> CDriver::CopyPostScriptFunction(IPostScriptFunction* function, TContainer*,
                                                        TContainer* target) {
    return Guarded<Ptr<IFunction> >([&] {
        TDomainRange bounds(*function);
        // The program is kept in a local pointer until the create call has returned, and a null
        // program is passed on as it is.
        const auto program = function->GetStream();
        // Whoever read the program before left it at its end.
        if (program != nullptr) program->Reset();
        return Finished(target->CreatePostScriptFunction(bounds.domain.Minima(), bounds.domain.Maxima(),
                                                         bounds.range.Minima(), bounds.range.Maxima(),
                                                         program));
    });
}

CDriver::Ptr<IFunction> CDriver::CopyArrayFunction(IArrayFunction* function, TContainer* source,
                                                   TContainer* target) {
    return Guarded<Ptr<IFunction> >([&]() -> Ptr<IFunction> {
        ZAZ::CObjectArray<IFunction*> functions;
        function->GetFunctions(functions);
        ZAZ::CObjectArray<IFunction*> copies;
        for (int i = 0; i < functions.size(); ++i) {
            const auto copy = Mapped<IFunction>(functions[i], source, target);
            // The position of a function in the array determines which output it gives, so a
            // failed one cannot be skipped without shifting those after it; the whole array is
            // given up instead.
            if (copy == nullptr) return nullptr;
            copies.Add(copy);
        }
        return Finished(target->CreateArrayFunction(copies));
    });
}

// ------------------------------------------------ groups, masks and patterns

CDriver::Ptr<ITransparencyGroup> CDriver::CopyGroup(ITransparencyGroup* group, TContainer* source,
                                                    TContainer* target) {
    return Guarded<Ptr<ITransparencyGroup> >([&]() -> Ptr<ITransparencyGroup> {
        ZAZ::CRect box;
        group->GetBoundingBox(box);
        const ZAZ::CTransformMatrix matrix = group->GetMatrix();
        Ptr<IColorSpace> colorSpace;
        // A group may have no colour space of its own. If it has one whose copy fails, the group
        // is still made, with null in its place.
        if (IColorSpace* own = group->GetColorSpace()) colorSpace = Mapped<IColorSpace>(own, source, target);
        const Ptr<ITransparencyGroup> made =
            target->CreateTransparencyGroup(box, matrix, colorSpace, group->GetOptions());
        if (made == nullptr) return nullptr;
        // The content goes into a group that already exists and is not yet finalised. The group's
        // id is on m_copying during this call, so an operator inside that paints the same group is
        // refused as recursive instead of being followed forever.
        CopyContent(group, made);
        return Finished(made);
    });
}

CDriver::Ptr<ISoftMask> CDriver::CopySoftMask(ISoftMask* softMask, TContainer* source, TContainer* target) {
    return Guarded<Ptr<ISoftMask> >([&]() -> Ptr<ISoftMask> {
        const ZAZ::CTransformMatrix matrix = softMask->GetMatrix();
        // Both the group and the transfer function are optional. Null is passed to the factory
        // when one is absent or could not be copied.
        Ptr<ITransparencyGroup> group;
        if (ITransparencyGroup* own = softMask->GetGroup())
            group = Mapped<ITransparencyGroup>(own, source, target);
        const ISoftMask::TSubtype subtype = softMask->GetSubtype();
        Ptr<IFunction> transfer;
        if (IFunction* own = softMask->GetTransferFunction())
            transfer = Mapped<IFunction>(own, source, target);
        const Ptr<ISoftMask> made = target->CreateSoftMask(matrix, group, subtype, transfer);
        if (made == nullptr) return nullptr;
        // Only a luminosity mask composes its group over a backdrop.
        CColor backdrop;
        // The subtype is tested first, so the backdrop is not even read for other subtypes; a
        // luminosity mask without a backdrop keeps whatever the new mask starts with.
        if (subtype == ISoftMask::eLuminosity && softMask->GetBackdropColor(backdrop))
            made->SetBackdropColor(backdrop);
        return Finished(made);
    });
}

CDriver::Ptr<IPattern> CDriver::CopyPattern(IPattern* pattern, TContainer* source, TContainer* target) {
    if (auto* tiling = As<ITilingPattern>(pattern)) return CopyTilingPattern(tiling, source, target);
    if (auto* shading = As<IShadingPattern>(pattern)) return CopyShadingPattern(shading, source, target);
    ReportNotImplemented("unknown pattern type");
    return nullptr;
}

CDriver::Ptr<IPattern> CDriver::CopyTilingPattern(ITilingPattern* pattern, TContainer*, TContainer* target) {
    return Guarded<Ptr<IPattern> >([&]() -> Ptr<IPattern> {
        const bool colored = pattern->IsColored();
        const ITilingPattern::TType type = pattern->GetTilingType();
        ZAZ::CRect box;
        pattern->GetBoundingBox(box);
        const ZAZ::CTransformMatrix matrix = pattern->GetMatrix();
        ZAZ::CSize step;
        pattern->GetStepSize(step);
        // The attributes are fixed at creation, while the cell's content is added afterwards. The
        // specific interface is kept because CopyContent needs it as a content stream.
        const Ptr<ITilingPattern> made = target->CreateTilingPattern(colored, type, box, matrix, step);
        if (made == nullptr) return nullptr;
        CopyContent(pattern, made);
        return Finished(made);
    });
}

CDriver::Ptr<IPattern> CDriver::CopyShadingPattern(IShadingPattern* pattern, TContainer* source,
                                                   TContainer* target) {
    return Guarded<Ptr<IPattern> >([&]() -> Ptr<IPattern> {
        // The shading is all that this pattern paints, so without its copy there is no pattern.
        const auto shading = Mapped<IShading>(pattern->GetShading(), source, target);
        if (shading == nullptr) return nullptr;
        return Finished(target->CreateShadingPattern(shading, pattern->GetMatrix()));
    });
}

// ----------------------------------------------------------------- shadings

CDriver::Ptr<IShading> CDriver::CopyShading(IShading* shading, TContainer* source, TContainer* target) {
    if (auto* mesh = As<IMeshShading>(shading)) return CopyMeshShading(mesh, source, target);
    if (auto* function = As<IFunctionBasedShading>(shading))
        return CopyFunctionBasedShading(function, source, target);
    if (auto* gradient = As<IGradientShading>(shading)) return CopyGradientShading(gradient, source, target);
    ReportNotImplemented("shading other than mesh shading");
    return nullptr;
}

// Used by all three shading copies, between creation and Finished, as a finalised shading should
// take no more settings. Box and background are set only if the source has them, so their absence
// carries over; the anti-alias flag is copied in every case.
void CDriver::CopyShadingSettings(IShading& source, IShading& target) {
    ZAZ::CRect box;
    if (source.GetBoundingBox(box)) target.SetBoundingBox(box);
    CColor background;
    if (source.GetBackground(background)) target.SetBackground(background);
    target.SetAntiAlias(source.GetAntiAlias());
}

// The shading copies catch what they throw like every other kind, so that a
// shading painted by page content cannot end the copy of the document.
CDriver::Ptr<IShading> CDriver::CopyMeshShading(IMeshShading* shading, TContainer* source,
                                                TContainer* target) {
    return Guarded<Ptr<IShading> >([&]() -> Ptr<IShading> {
        const IMeshShading::TMeshType type = shading->GetMeshType();
        // A colour space that failed is not tested for here but handed to the factory as null, in
        // contrast to CopyGradientShading, which gives up.
        const auto colorSpace = Mapped<IColorSpace>(shading->GetColorSpace(), source, target);
        const int bitsPerCoordinate = shading->GetBitsPerCoordinate();
        const int bitsPerComponent = shading->GetBitsPerComponent();
        const int bitsPerFlag = shading->GetBitsPerFlag();
        const int verticesPerRow = shading->GetVerticesPerRow();
        // The vertex data is passed on in its packed form, so the bit widths read above have to go
        // with it unchanged; with other widths the same bytes would split into different vertices.
        const auto data = shading->GetStream();
        const Ptr<IMeshShading> made = target->CreateMeshShading(
            type, colorSpace, bitsPerCoordinate, bitsPerComponent, bitsPerFlag, verticesPerRow, data);
        if (made == nullptr) return nullptr;
        CopyShadingSettings(*shading, *made);
        ZAZ::CPoint minimum, maximum;
        CColor colorMinimum, colorMaximum;
        // The decode ranges are optional, and all four values are valid only when the getter
        // returns true.
        if (shading->GetDecode(minimum, maximum, colorMinimum, colorMaximum))
            made->SetDecode(minimum, maximum, colorMinimum, colorMaximum);
        return Finished(made);
    });
}

CDriver::Ptr<IShading> CDriver::CopyFunctionBasedShading(IFunctionBasedShading* shading, TContainer* source,
                                                         TContainer* target) {
    return Guarded<Ptr<IShading> >([&]() -> Ptr<IShading> {
        const auto colorSpace = Mapped<IColorSpace>(shading->GetColorSpace(), source, target);
        ZAZ::CRect domain;
        shading->GetDomain(domain);
        const ZAZ::CTransformMatrix matrix = shading->GetMatrix();
        Ptr<IFunction> function;
        // The function is optional. A null test here avoids a needless report, and a failed copy
        // is passed on as null.
        if (IFunction* own = shading->GetFunction()) function = Mapped<IFunction>(own, source, target);
        const Ptr<IFunctionBasedShading> made =
            target->CreateFunctionBasedShading(colorSpace, domain, matrix, function);
        if (made == nullptr) return nullptr;
        CopyShadingSettings(*shading, *made);
        return Finished(made);
    });
}

CDriver::Ptr<IShading> CDriver::CopyGradientShading(IGradientShading* shading, TContainer* source,
                                                    TContainer* target) {
    return Guarded<Ptr<IShading> >([&]() -> Ptr<IShading> {
        const IGradientShading::TType type = shading->GetType();
        const auto colorSpace = Mapped<IColorSpace>(shading->GetColorSpace(), source, target);
        // A gradient is a function evaluated along a line into a colour space. Both are required,
        // and each test comes at once so that nothing further is copied for a shading that is
        // given up.
        if (colorSpace == nullptr) return nullptr;
        const auto function = Mapped<IFunction>(shading->GetFunction(), source, target);
        if (function == nullptr) return nullptr;
        ZAZ::CPoint start, end;
        shading->GetCoordinates(start, end);
        // Starting values give the factory defined arguments even where a getter writes nothing.
        double startRadius = 0, endRadius = 0, domainStart = 0, domainEnd = 0;
        bool extendStart = false, extendEnd = false;
        shading->GetRadii(startRadius, endRadius);
        shading->GetDomain(domainStart, domainEnd);
        shading->GetExtend(extendStart, extendEnd);
        const Ptr<IGradientShading> made =
            target->CreateGradientShading(type, colorSpace, function, start, end, startRadius, endRadius,
                                          domainStart, domainEnd, extendStart, extendEnd);
        if (made == nullptr) return nullptr;
        CopyShadingSettings(*shading, *made);
        return Finished(made);
    });
}

// ---------------------------------------------- paths and glyph procedures

CDriver::Ptr<IPath> CDriver::CopyPath(IPath* path, TContainer*, TContainer* target) {
    return Guarded<Ptr<IPath> >([&]() -> Ptr<IPath> {
        const Ptr<IPath> made = target->CreatePath();
        if (made == nullptr) return nullptr;
        // Fetched in advance but tested only when there are vertices to write: a path without a
        // vertex extractor needs no generator and is finalised empty.
        const auto generator = made->GetVertexGenerator(m_pContext);
        if (const auto vertices = path->GetVertexExtractor(m_pContext)) {
            if (generator == nullptr) {
                ReportNotImplemented("vertex generator");
                return nullptr;
            }
            // Only the low four bits tell the kind, the upper bits may carry something else. A
            // type of 0x84 gives 4 and ends the loop, 0x12 gives 2 and is copied. Comparing the
            // whole value would miss the first and read past the end. The end vertex itself is not
            // appended.
            for (ZAZ::CVertex vertex = vertices->GetNext(); (vertex.type & 0x0F) != kEndOfPath;
                 vertex = vertices->GetNext())
                generator->Append(vertex);
        }
        return Finished(made);
    });
}

CDriver::Ptr<ICharProc> CDriver::CopyCharProc(ICharProc* charProc, TContainer*, TContainer* target) {
    return Guarded<Ptr<ICharProc> >([&]() -> Ptr<ICharProc> {
        std::string name;
        charProc->GetName(name);
        const bool colored = charProc->IsColored();
        // A coloured glyph sets its own colours and has no box to clip to.
        ZAZ::CRect box;
        // For a coloured glyph the rectangle stays as constructed and is still passed to the
        // factory, next to the flag that says so.
        if (!colored) charProc->GetBoundingBox(box);
        const double width = charProc->GetWidth();
        const Ptr<ICharProc> made = target->CreateCharProc(name.c_str(), colored, width, box);
        if (made == nullptr) return nullptr;
        // A glyph's drawing is content like a page's, so it may refer to fonts, images and
        // patterns, which are copied on the way.
        CopyContent(charProc, made);
        return Finished(made);
    });
}

// ------------------------------------------------------------------ images

// The mask of a copied image: colour keys cut to the shorter array, a mask
// image replaced by its mapped copy (none when that copy failed).
ZAZ::CObjectPtr<CMask> CDriver::CopyMask(const CMask& mask, TContainer* source, TContainer* target) {
    switch (mask.GetKind()) {
        case CMask::eColorKey: {
            // Taking the smaller count keeps both iterator ranges inside their vectors: with 3
            // minima and 4 maxima, 3 pairs are kept and the last maximum is dropped.
            const std::size_t count = std::min(mask.GetMinima().size(), mask.GetMaxima().size());
            return new CMask(
                std::vector<std::int32_t>(mask.GetMinima().begin(), mask.GetMinima().begin() + count),
                std::vector<std::int32_t>(mask.GetMaxima().begin(), mask.GetMaxima().begin() + count));
        }
        case CMask::eStencil:
            // The temporary pointer returned by Mapped lives until the end of the full expression,
            // so the raw pointer is valid while the CMask is being constructed.
            return new CMask(Mapped<IImageMask>(mask.GetStencil(), source, target).Get());
        case CMask::eSoftMask:
            // A soft mask is itself an image, so it runs through CopyImage with its own
            // compression, streams and decode values.
            return new CMask(Mapped<IImage>(mask.GetSoftMask(), source, target).Get());
    }
    // A kind not listed above gives no mask, and the image is then created without one.
    return nullptr;
}

CDriver::Ptr<IImageCompression> CDriver::CopyCompressionOf(IImageBase& image, TContainer* source,
                                                           TContainer* target) {
    IImageCompression* own = image.GetCompression();
    // An image without compression is normal, so it is sorted out here and does not reach Mapped,
    // which would report the null as an unknown resource.
    return own != nullptr ? Mapped<IImageCompression>(own, source, target) : nullptr;
}

CDriver::Ptr<IImage> CDriver::CopyImage(IImage* image, TContainer* source, TContainer* target) {
    return Guarded<Ptr<IImage> >([&]() -> Ptr<IImage> {
        Ptr<IColorSpace> colorSpace;
        if (IColorSpace* own = image->GetColorSpace()) colorSpace = Mapped<IColorSpace>(own, source, target);
        Ptr<CMask> mask;
        if (const CMask* own = image->GetMask()) mask = CopyMask(*own, source, target);
        // Only a soft mask is blended against a matte.
        CColor matte;
        // The matte is asked for last, once a soft mask is known to exist; otherwise the factory
        // gets a null matte and not an unset colour.
        const bool hasMatte =
            mask != nullptr && mask->GetKind() == CMask::eSoftMask && image->GetMatte(matte);
        const Ptr<IImageCompression> compression = CopyCompressionOf(*image, source, target);
        // Both the encoded data and the decoded samples are passed on, each from its start,
        // because decoding for the samples may have moved the encoded stream.
        TContainer::TStream* encoded = Rewound(image->GetStream());
        TContainer::TStream* samples = Rewound(image->GetSamples());
        TString id;
        // Only the fact that the source container knows an id is passed to the factory; the id
        // itself is not used further.
        const bool identified = source->GetResourceId(image, id);
        const Ptr<IImage> made = target->CreateImage(
            image->GetWidth(), image->GetHeight(), image->GetBitsPerComponent(), colorSpace, compression,
            encoded, samples, mask, hasMatte ? &matte : nullptr, identified);
        if (made == nullptr) return nullptr;
        CColor minima, maxima;
        // Decode values and intent have no place in the create call. They are set only if the
        // source defines them, and before the image is finalised.
        if (image->GetDecode(minima, maxima)) made->SetDecode(minima, maxima);
        TRenderingIntent intent;
        if (image->GetIntent(intent)) made->SetIntent(intent);
        return Finished(made);
    });
}

CDriver::Ptr<IImageMask> CDriver::CopyImageMask(IImageMask* mask, TContainer* source, TContainer* target) {
    return Guarded<Ptr<IImageMask> >([&]() -> Ptr<IImageMask> {
        // An image mask has no colour space, mask or matte of its own, so it is created in one
        // call and needs no setters before Finished.
        const bool inverted = mask->IsInverted();
        const Ptr<IImageCompression> compression = CopyCompressionOf(*mask, source, target);
        TContainer::TStream* encoded = Rewound(mask->GetStream());
        TContainer::TStream* samples = Rewound(mask->GetSamples());
        const bool isInline = mask->IsInline();
        TString id;
        const bool identified = source->GetResourceId(mask, id);
        return Finished(target->CreateImageMask(mask->GetWidth(), mask->GetHeight(), compression, encoded,
                                                samples, inverted, identified, isInline));
    });
}

CDriver::Ptr<IImageCompression> CDriver::CopyImageCompression(IImageCompression* compression,
                                                              TContainer* source, TContainer* target) {
    // Only the parameters of the compression are rebuilt here. The data stays encoded and travels
    // with the image in CopyImage or CopyImageMask, so the parameters have to match it exactly.
    if (auto* jpeg = As<IJpegCompression>(compression)) return CopyJpegCompression(jpeg, source, target);
    if (auto* generic = As<IGenericDataCompression>(compression))
        return CopyGenericDataCompression(generic, source, target);
    if (auto* fax = As<ICcittFaxCompression>(compression))
        return CopyCcittFaxCompression(fax, source, target);
    if (auto* jbig2 = As<IJbig2Compression>(compression)) return CopyJbig2Compression(jbig2, source, target);
    if (auto* jpeg2000 = As<IJpeg2000Compression>(compression))
        return CopyJpeg2000Compression(jpeg2000, source, target);
    ReportNotImplemented("unknown image compression type");
    return nullptr;
}

CDriver::Ptr<IImageCompression> CDriver::CopyJpegCompression(IJpegCompression* compression, TContainer*,
                                                             TContainer* target) {
    return Guarded<Ptr<IImageCompression> >(
        [&] { return Finished(target->CreateJpegCompression(compression->GetTransform())); });
}

CDriver::Ptr<IImageCompression> CDriver::CopyGenericDataCompression(IGenericDataCompression* compression,
                                                                    TContainer*, TContainer* target) {
    return Guarded<Ptr<IImageCompression> >([&] {
        // Predictor, colours, bits and columns together describe how the encoded rows are laid
        // out. Changing one of them would make the unchanged data decode to something else.
        const IGenericDataCompression::TType type = compression->GetType();
        const IGenericDataCompression::TPredictor predictor = compression->GetPredictor();
        const int colors = compression->GetColors();
        const int bitsPerComponent = compression->GetBitsPerComponent();
        const int columns = compression->GetColumns();
        const bool earlyChange = compression->IsEarlyChange();
        return Finished(target->CreateGenericDataCompression(type, predictor, colors, bitsPerComponent,
                                                             columns, earlyChange));
    });
}

CDriver::Ptr<IImageCompression> CDriver::CopyCcittFaxCompression(ICcittFaxCompression* compression,
                                                                 TContainer*, TContainer* target) {
    return Guarded<Ptr<IImageCompression> >([&] {
        const int k = compression->GetK();
        const ICcittFaxCompression::TFlag flags = compression->GetFlags();
        const int columns = compression->GetColumns();
        return Finished(target->CreateCcittFaxCompression(k, flags, columns));
    });
}

CDriver::Ptr<IImageCompression> CDriver::CopyJbig2Compression(IJbig2Compression* compression, TContainer*,
                                                              TContainer* target) {
    return Guarded<Ptr<IImageCompression> >([&] {
        const auto globals = compression->GetGlobals();
        // The globals are shared segments that the image data refers to. They may be null, which
        // Rewound lets through, and the local pointer holds them until the create call returns.
        return Finished(target->CreateJbig2Compression(Rewound(globals.Get())));
    });
}

CDriver::Ptr<IImageCompression> CDriver::CopyJpeg2000Compression(IJpeg2000Compression*, TContainer*,
                                                                 TContainer* target) {
    // A JPEG 2000 stream describes itself, so there are no parameters to read and the source
    // object is left unnamed.
    return Guarded<Ptr<IImageCompression> >([&] { return Finished(target->CreateJpeg2000Compression()); });
}

// -------------------------------------------------------------------- fonts

// The parts every kind of font is made with.
struct CDriver::TFontParts {
    TString name;
    Ptr<IToUnicode> toUnicode;
    CFontMetrics metrics;
    CGlyphMetrics<double> widths;
};

CDriver::Ptr<IFont> CDriver::CopyFont(IFont* font, TContainer* source, TContainer* target) {
    return Guarded<Ptr<IFont> >([&]() -> Ptr<IFont> {
        // Collects what the three font kinds have in common before choosing one. CopyType3Font,
        // CopySimpleFont and CopyCidFont have no guard of their own, so what they throw is caught
        // by this one. A ToUnicode map that fails is simply left null, since glyphs can be painted
        // without it.
        TFontParts parts;
        font->GetName(parts.name);
        if (const auto own = font->GetToUnicode()) parts.toUnicode = Mapped<IToUnicode>(own, source, target);
        font->GetMetrics(parts.metrics);
        font->GetGlyphWidths(parts.widths);
        if (auto* type3 = As<IType3Font>(font)) return CopyType3Font(*type3, parts, source, target);
        if (auto* simple = As<ISimpleStreamFont>(font)) return CopySimpleFont(*simple, parts, source, target);
        if (auto* cid = As<ICidKeyedStreamFont>(font)) return CopyCidFont(*cid, parts, source, target);
        ReportNotImplemented("unknown font type");
        return nullptr;
    });
}

CDriver::Ptr<IFont> CDriver::CopyType3Font(IType3Font& font, TFontParts& parts, TContainer* source,
                                           TContainer* target) {
    const auto own = font.GetEncoding();
    const Ptr<ISimpleEncoding> encoding =
        own != nullptr ? Mapped<ISimpleEncoding>(own, source, target) : nullptr;
    // Having no encoding is allowed, but one that exists and cannot be copied ends the font:
    // character codes would otherwise select the wrong glyphs. The other two font kinds keep the
    // same rule.
    if (own != nullptr && encoding == nullptr) return nullptr;
    // Starts as an empty rectangle, so the factory gets a defined box even if the getter writes
    // nothing.
    ZAZ::CRect box(0, 0, 0, 0);
    font.GetBoundingBox(box);
    const ZAZ::CTransformMatrix matrix = font.GetMatrix();
    const Ptr<IType3Font> made =
        target->CreateType3Font(static_cast<const unsigned short*>(parts.name), parts.metrics, encoding,
                                parts.toUnicode, parts.widths, box, matrix);
    if (made == nullptr) return nullptr;
    // The font's id is on m_copying while its glyphs are copied. A glyph that shows text in this
    // same font therefore gets null for it, and CopyPaintTextOperator drops that fragment. A glyph
    // procedure that cannot be copied is left out, and the font keeps the others.
    if (const auto procedures = font.GetCharProcExtractor(m_pContext)) {
        for (Ptr<ICharProc> procedure = procedures->GetNext(); procedure != nullptr;
             procedure = procedures->GetNext())
            if (const auto copy = Mapped<ICharProc>(procedure, source, target)) made->AddCharProc(copy);
    }
    // The glyph procedures are the container's resources: they are complete
    // before the font that lists them.
    target->Finalize();
    return Finished(made);
}

CDriver::Ptr<IFont> CDriver::CopySimpleFont(ISimpleStreamFont& font, TFontParts& parts, TContainer* source,
                                            TContainer* target) {
    const auto own = font.GetEncoding();
    const Ptr<ISimpleEncoding> encoding =
        own != nullptr ? Mapped<ISimpleEncoding>(own, source, target) : nullptr;
    if (own != nullptr && encoding == nullptr) return nullptr;
    const bool embedded = font.IsEmbedded();
    // The pointer keeps the font program alive while its raw stream is passed on. A font without a
    // program gives null, which Rewound passes through.
    const auto program = font.GetFontFile();
    const IStreamFont::TFormat format = font.GetFontFileFormat();
    return Finished(target->CreateSimpleFont(static_cast<const unsigned short*>(parts.name), parts.metrics,
                                             encoding, parts.toUnicode, format, Rewound(program.Get()),
                                             parts.widths, embedded));
}

CDriver::Ptr<IFont> CDriver::CopyCidFont(ICidKeyedStreamFont& font, TFontParts& parts, TContainer* source,
                                         TContainer* target) {
    const auto own = font.GetEncoding();
    const Ptr<ICmapEncoding> encoding = own != nullptr ? Mapped<ICmapEncoding>(own, source, target) : nullptr;
    if (own != nullptr && encoding == nullptr) return nullptr;
    CCidSystemInfo info;
    font.GetCidSystemInfo(info);
    std::vector<unsigned short> cidToGid;
    if (HasCidToGidMap(font.GetFontFileFormat())) {
        // The first call passes an empty slice and only returns the number of entries; the second
        // fills the resized vector. With a count of 3, three entries are read. With zero or a
        // negative count the vector stays empty, and the factory gets an empty slice, just as it
        // does for CFF outlines.
        const int count = font.GetCidToGidMap({});
        if (count > 0) {
            cidToGid.resize(static_cast<std::size_t>(count));
            font.GetCidToGidMap({cidToGid.data(), cidToGid.size()});
        }
    }
    CGlyphMetrics<CVerticalGlyphMetric> vertical;
    font.GetVerticalGlyphMetrics(vertical);
    const bool embedded = font.IsEmbedded();
    const auto program = font.GetFontFile();
    const IStreamFont::TFormat format = font.GetFontFileFormat();
    return Finished(target->CreateCidFont(
        static_cast<const unsigned short*>(parts.name), parts.metrics, encoding, parts.toUnicode, format,
        Rewound(program.Get()), parts.widths, vertical, info, {cidToGid.data(), cidToGid.size()}, embedded));
}

// ------------------------------------------------- encodings and ToUnicode

CDriver::Ptr<IToUnicode> CDriver::CopyToUnicode(IToUnicode* toUnicode, TContainer* source,
                                                TContainer* target) {
    // The map asked for by the font is not counted as a base, so the count starts at 0.
    return CopyToUnicodeChain(toUnicode, source, target, 0);
}

// Bases are copied directly, so neither the map's cycle guard nor its
// nesting cap sees them: a map whose base names the map itself would recurse
// until the stack ends.
CDriver::Ptr<IToUnicode> CDriver::CopyToUnicodeChain(IToUnicode* toUnicode, TContainer* source,
                                                     TContainer* target, int bases) {
    // Every level has its own guard, so an error in a base is reported there and leaves only the
    // base null, while the map built on it is still made. Since bases do not enter m_map, two maps
    // with a common base each get their own copy of it.
    return Guarded<Ptr<IToUnicode> >([&]() -> Ptr<IToUnicode> {
        const auto cmap = toUnicode->GetCMap();
        Ptr<IToUnicode> base;
        if (const auto own = toUnicode->GetBase()) {
            // With a limit of 2, the first map (0) copies its base (1) and that one copies its own
            // (2), which then reports and is made without a base. A map that names itself thus
            // ends in a chain of finite length.
            if (bases < kMaxToUnicodeBases)
                base = CopyToUnicodeChain(own, source, target, bases + 1);
            else
                ReportNotImplemented("ToUnicode bases nested too deeply");
        }
        // The base has already been finalised by the inner call when the map that refers to it is
        // created.
        return Finished(target->CreateToUnicode(Rewound(cmap.Get()), base));
    });
}

CDriver::Ptr<ISimpleEncoding> CDriver::CopySimpleEncoding(ISimpleEncoding* encoding, TContainer* source,
                                                          TContainer* target) {
    // Neither a predefined encoding nor one with differences is a fallback for the other: an
    // unknown type gives null, and the font using it is then given up.
    if (auto* predefined = As<IPredefinedSimpleEncoding>(encoding))
        return CopyPredefinedSimpleEncoding(predefined, source, target);
    if (auto* differences = As<IDifferenceEncoding>(encoding))
        return CopyDifferenceEncoding(differences, source, target);
    ReportNotImplemented("unknown simple encoding type");
    return nullptr;
}

CDriver::Ptr<ISimpleEncoding> CDriver::CopyPredefinedSimpleEncoding(IPredefinedSimpleEncoding* encoding,
                                                                    TContainer*, TContainer* target) {
    return Guarded<Ptr<ISimpleEncoding> >(
        [&] { return Finished(target->CreatePredefinedSimpleEncoding(encoding->GetType())); });
}

CDriver::Ptr<ISimpleEncoding> CDriver::CopyDifferenceEncoding(IDifferenceEncoding* encoding,
                                                              TContainer* source, TContainer* target) {
    return Guarded<Ptr<ISimpleEncoding> >([&] {
        // The base is looked up as a predefined encoding. If it is of another kind, or its copy
        // failed, the differences are still copied, on a null base.
        Ptr<IPredefinedSimpleEncoding> base;
        if (const auto own = encoding->GetBase())
            base = Mapped<IPredefinedSimpleEncoding>(own, source, target);
        // One name for each code from 0 to 255, null at first. If only code 65 is renamed, the
        // other 255 entries stay null. The names are borrowed from the source encoding and need to
        // last until the create call.
        const char* names[kCodes] = {};
        encoding->GetDifferences(names);
        return Finished(target->CreateDifferenceEncoding(names, base));
    });
}

CDriver::Ptr<ICmapEncoding> CDriver::CopyCmapEncoding(ICmapEncoding* encoding, TContainer* source,
                                                      TContainer* target) {
    if (auto* standard = As<IStandardCmapEncoding>(encoding))
        return CopyStandardCmapEncoding(standard, source, target);
    if (auto* custom = As<ICustomCmapEncoding>(encoding))
        return CopyCustomCmapEncoding(custom, source, target);
    ReportNotImplemented("unknown CMap encoding type");
    return nullptr;
}

CDriver::Ptr<ICmapEncoding> CDriver::CopyStandardCmapEncoding(IStandardCmapEncoding* encoding, TContainer*,
                                                              TContainer* target) {
    return Guarded<Ptr<ICmapEncoding> >([&] {
        std::string name;
        // A standard CMap is known by its name, so no mapping data is copied, only the name and
        // the CID system info.
        encoding->GetName(name);
        CCidSystemInfo info;
        encoding->GetCidSystemInfo(info);
        return Finished(target->CreateStandardCmapEncoding(name.c_str(), info));
    });
}

CDriver::Ptr<ICmapEncoding> CDriver::CopyCustomCmapEncoding(ICustomCmapEncoding* encoding, TContainer* source,
                                                            TContainer* target) {
    return Guarded<Ptr<ICmapEncoding> >([&] {
        std::string name;
        encoding->GetName(name);
        const auto cmap = encoding->GetCMap();
        Ptr<ICmapEncoding> base;
        // Unlike the bases of ToUnicode maps, this one goes through Mapped. It is therefore shared
        // through the map, and a CMap that names itself as its base is caught by the recursion
        // test, provided it has an id, or else by the depth limit.
        if (const auto own = encoding->GetBase()) base = Mapped<ICmapEncoding>(own, source, target);
        const TWritingMode mode = encoding->GetWritingMode();
        CCidSystemInfo info;
        encoding->GetCidSystemInfo(info);
        return Finished(
            target->CreateEmbeddedCMapEncoding(name.c_str(), Rewound(cmap.Get()), base, mode, info));
    });
}

}  // namespace DOC
