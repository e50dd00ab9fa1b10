// The content generator of the helper layer.
#include "zidive/cvrn/cvrncontentgenerator.h"

#include <cmath>

#include "gtl/gtlcontentgenerator.h"
#include "gtl/gtltagging.h"
#include "radeze/bsememorystream.h"
#include "zidive/content/pdfelement.h"
#include "zidive/content/pdfpath.h"
#include "zidive/cvrn/cvrnstruct.h"
#include "zidive/gtl/gtldocument.h"
#include "zidive/gtl/gtltext.h"
#include "zidive/image/pdfimage.h"

namespace cvrn {

namespace {

constexpr TPDFErrorCode kUnsupported = 0x80300101;
constexpr TPDFErrorCode kNoMask = 0x80300103;

constexpr TPDFErrorCode kNoMCIDArray = 0x8041080d;

// Groups have no tagger: their content belongs to no page.
Result<Ok> NoTagger() {
    return fail(kUnsupported, "Content of a group cannot be tagged.");
}

// A tag that is no standard type needs an entry in the role map; what it
// maps to is not examined.
Result<Ok> CheckRoleMapped(const StructElem& element, const std::string& tag) {
    // Standard tags pass at once, without the structure tree being read, so a document with no
    // role map can still use them.
    if (names::predefinedTags.count(tag) != 0) return Ok();
    Result<StructTreeRoot> root = StructTreeRoot::read(element.document());
    if (!root.ok()) return fail(kStructureError, "Unable to read StructTreeRoot");
    const Option<RcRawDictionary> roleMap = root.value().getRoleMap();
    if (!roleMap)
        return fail(kStructureError,
                    "Tag name is not a standard tag and no role map is present to provide a mapping");
    if (!roleMap->contains(tag))
        return fail(kStructureError, "Tag name is not a standard tag and is not mapped via the role map");
    return Ok();
}

// Maps the unit square onto rect.
ZAZ::CTransformMatrix UnitSquareOnto(const ContentGenerator::Rectangle& rect) {
    // The corner (0, 0) goes to left and bottom, and (1, 1) to right and top: a rectangle from
    // (100, 50) to (300, 200) gives the matrix 200 0 0 150 100 50. A rectangle with its sides
    // swapped gives a negative scale and so a mirrored image.
    return ZAZ::CTransformMatrix(rect.right - rect.left, 0, 0, rect.top - rect.bottom, rect.left,
                                 rect.bottom);
}

}  // namespace

// Keeps the generator, tagger and content alive for as long as the ContentGenerator exists. The
// tagger is null for content that cannot be tagged, and the tagging operations check for that.
struct ContentGenerator::Impl {
    std::shared_ptr<PDF::GTL::CContentGenerator> generator;
    std::shared_ptr<PDF::GTL::CMCIDTagger> tagger;
    std::shared_ptr<PDF::GTL::CContent> content;
    // Borrowed, not owned: the tracker must outlive this object. Sharing one tracker between
    // several generators gathers their tagged elements for a single parent tree.
    PDF::GTL::CParentTreeTracker& tracker;

    // The XObject in its own save and restore, its unit square on rect.
    void Invoke(PDF::CImage& image, const Rectangle& rect) {
        // An image fills the unit square of the current space, so the matrix alone sets its size
        // and place. The enclosing save and restore keep that matrix from affecting what is drawn
        // next.
        generator->Save();
        generator->CTM(UnitSquareOnto(rect));
        generator->InvokeXObject(static_cast<const PDF::CObjectPtr&>(image));
        generator->Restore();
    }
};

ContentGenerator::ContentGenerator(const std::shared_ptr<PDF::GTL::CContent>& content,
                                   const std::shared_ptr<PDF::GTL::CMCIDTagger>& tagger,
                                   const std::shared_ptr<PDF::GTL::CContentGenerator>& generator,
                                   PDF::GTL::CParentTreeTracker& tracker)
    : m_impl(new Impl{generator, tagger, content, tracker}) {
    // The generator gets a bare pointer; the shared pointer in m_impl is what keeps the tagger
    // alive behind it.
    if (generator) generator->SetTagger(tagger.get());
}

ContentGenerator::~ContentGenerator() = default;

std::unique_ptr<ContentGenerator> ContentGenerator::open(PDF::GTL::CContent& content, bool prepend,
                                                         const std::shared_ptr<PDF::GTL::CMCIDTagger>& tagger,
                                                         PDF::GTL::CParentTreeTracker& tracker) {
    // Content streams grow in blocks of this size while they are written.
    constexpr unsigned long kStreamBlockSize = 8192;
    // The generator writes to a memory stream that starts empty.
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
        new ZAZ::CMemoryStream(0, kStreamBlockSize));
    const ZAZ::CObjectPtr<PDF::GTL::CContent> held(&content);
    return std::make_unique<ContentGenerator>(
        zaz_ptr_to_shared_ptr(&content), tagger,
        zaz_ptr_to_shared_ptr(new PDF::GTL::CContentGenerator(held, stream.Get(), prepend)), tracker);
}

std::shared_ptr<PDF::GTL::CParentTreeTracker> ContentGenerator::makeTracker() {
    return std::make_shared<PDF::GTL::CParentTreeTracker>();
}

// The destructor is defaulted and reports nothing, so this is where the owner learns whether
// finishing the stream succeeded.
bool ContentGenerator::end() {
    return m_impl->generator->EndStream();
}

// Each operation below first closes the levels that appended elements left
// open, so that it runs in the state the generator's owner set up.

bool ContentGenerator::paintImage(PDF::CImage& image, const Rectangle& rect) {
    m_impl->generator->EndContentElements();
    m_impl->Invoke(image, rect);
    return true;
}

// Makes the same test as paintGroup, so a caller can find out beforehand whether the group would
// be refused.
bool ContentGenerator::canPaintGroup(PDF::GTL::CGroup& group) {
    return m_impl->content->CanPaintGroup(group);
}

// Without a rectangle the group is painted in the current coordinates; with one it is scaled by
// the ratio of the rectangle to its bounding box. False means that the group was refused, the
// scale was not finite or painting failed.
bool ContentGenerator::paintGroup(PDF::GTL::CGroup& group, const Rectangle* rect, int blendMode,
                                  double alpha) {
    m_impl->generator->EndContentElements();
    PDF::GTL::CContentGenerator& generator = *m_impl->generator;
    if (!m_impl->content->CanPaintGroup(group)) return false;
    if (rect != nullptr) {
        PDF::CRect box;
        group.GetBBox(box);
        // A box 200 wide on a rectangle from 10 to 110 gives 0.5. A box of no width gives
        // infinity, or NaN when the rectangle has no width either, and the check below turns both
        // away.
        const double sx = (rect->right - rect->left) / (box.right - box.left);
        const double sy = (rect->top - rect->bottom) / (box.top - box.bottom);
        // A flat box or a rectangle of numbers that are not finite cannot be
        // mapped: the matrix would reach the content as numbers no reader
        // takes.
        for (const double entry : {sx, sy, rect->left, rect->bottom})
            if (!std::isfinite(entry)) return false;
        // Saved after the last early return, so that a refused group leaves no save without its
        // restore.
        generator.Save();
        generator.CTM(ZAZ::CTransformMatrix(sx, 0, 0, sy, rect->left, rect->bottom));
    }
    using State = PDFDOC::CGraphicsState;
    State transparency;
    // The integer is cast without a range check, so the caller must pass a value of TPDFBlendMode.
    transparency.m_colorParams.m_eBlendMode = static_cast<TPDFBlendMode>(blendMode);
    transparency.m_fill.m_dAlpha = alpha;
    // The flags choose which members are applied. Alpha source and soft mask are not set above, so
    // they take the values of a freshly constructed state.
    generator.SetGraphicsState(
        transparency, State::eBlendMode | State::eFillAlpha | State::eAlphaSource | State::eSoftMask);
    // The result is kept rather than returned at once, because the restore has to run after a
    // failed painting too.
    const bool painted = generator.PaintGroup(group);
    if (rect != nullptr) generator.Restore();
    return painted;
}

// An image mask has no colours of its own: it is a stencil through which the current fill colour
// is painted. That is why the colour is set up before the mask is invoked, and why an ordinary
// image is refused before any colour is written.
Result<Ok> ContentGenerator::paintImageMask(PDF::CImage& mask, PDF::GTL::CPaint& paint,
                                            const Rectangle& rect) {
    m_impl->generator->EndContentElements();
    if (!mask.IsImageMask()) return fail(kNoMask, "The image mask object is not a mask");
    PDF::GTL::CContentGenerator& generator = *m_impl->generator;
    // The colour space goes first, as selecting one resets the current colour to that space's
    // initial value.
    generator.SetFillColorSpace(paint.GetColorSpace());
    generator.SetFillColor(PDF::CColor(paint.m_color), PDF::CObjectPtr());
    m_impl->Invoke(mask, rect);
    return Ok{};
}

// Fills, strokes or does both, depending on which parameters are given. Both parameter checks come
// before anything of the path or its state is written.
Result<Ok> ContentGenerator::paintPath(PDF::CPath& path, DOC::CFillParams* fill,
                                       PDF::GTL::CStrokeParams* stroke) {
    m_impl->generator->EndContentElements();
    if (fill == nullptr && stroke == nullptr)
        return fail(kUnsupported, "Either a fill or a stroke parameter must be provided.");
    // Fill and stroke are painted by one operator under one graphics state, which has room for a
    // single blend mode.
    if (fill != nullptr && stroke != nullptr &&
        fill->m_paint.m_transparency.m_eBlendMode != stroke->m_paint.m_transparency.m_eBlendMode)
        return fail(kUnsupported, "The blend mode for fill and stroke must be the same.");
    PDF::GTL::CContentGenerator& generator = *m_impl->generator;
    // The parameters must be written before the path: PDF allows no graphics state operators
    // between the construction of a path and the operator that paints it.
    if (fill != nullptr) generator.SetFillParams(*fill);
    if (stroke != nullptr) generator.SetStrokeParams(*stroke);
    path.Generate(&generator);
    if (fill != nullptr && stroke != nullptr)
        generator.StrokeAndFillPath();
    else if (fill != nullptr)
        generator.FillPath();
    else
        generator.StrokePath();
    return Ok{};
}

bool ContentGenerator::paintText(PDF::GTL::CText& text) {
    m_impl->generator->EndContentElements();
    return m_impl->generator->PaintText(text, false);
}

// Intersects the clip with the path. The fill rule is chosen before the clip is set, and the path
// is then ended without painting, since in PDF a clip takes effect with the operator that ends the
// path. A restore of an earlier save is what widens the clip again.
bool ContentGenerator::clipWithPath(PDF::CPath& path, bool evenOdd) {
    m_impl->generator->EndContentElements();
    PDF::GTL::CContentGenerator& generator = *m_impl->generator;
    path.Generate(&generator);
    generator.SetClipPathFillMode(evenOdd);
    generator.SetClipPath();
    return generator.EndNoPaintPath();
}

bool ContentGenerator::clipWithText(PDF::GTL::CText& text) {
    m_impl->generator->EndContentElements();
    // The flag is what sets this apart from paintText: true uses the text as a clip.
    return m_impl->generator->PaintText(text, true);
}

bool ContentGenerator::save() {
    m_impl->generator->EndContentElements();
    m_impl->generator->Save();
    return true;
}

bool ContentGenerator::restore() {
    // Appended elements may have left levels of their own open. Closing them first makes this
    // restore match the caller's save and not one of theirs.
    m_impl->generator->EndContentElements();
    m_impl->generator->Restore();
    return true;
}

// The matrix is combined with the current one, so repeated calls add up until a restore.
void ContentGenerator::transform(const ZAZ::CTransformMatrix& matrix) {
    m_impl->generator->EndContentElements();
    m_impl->generator->CTM(matrix);
}

// Unlike the drawing operations, this does not close the open levels itself, so consecutive
// elements can be written within the same ones.
bool ContentGenerator::append(std::shared_ptr<PDF::Edit::CElement>& element) {
    return m_impl->generator->AppendContentElement(ZAZ::CObjectPtr<PDF::Edit::CElement>(element.get()));
}

// Every check that can refuse the element stands before the call to the tagger, so a failure
// leaves the content and the tracker unchanged.
Result<Ok> ContentGenerator::tagAs(StructElem& element, const std::string& language) {
    if (!m_impl->tagger) return NoTagger();
    // An element without a tag is refused here rather than thrown at.
    if (!StructElem::tryFrom(element.dictionary(), element.document()))
        return fail(kStructureError, "StructElem has no tag");
    const std::string tag = element.getTag();
    if (Result<Ok> mapped = CheckRoleMapped(element, tag); !mapped.ok()) return mapped;
    const Option<RcRawArray> kids = element.getChildrenAsMCIDArray();
    if (!kids) return fail(kNoMCIDArray, "Failed to get K entry as MCID array");
    // An empty language is passed as null, meaning none was given. The returned id is what ties
    // this stretch of content to the element, and the tracker needs it for the parent tree.
    const int mcid = m_impl->tagger->TagAs(*m_impl->generator, kids->ptr().Get(), tag.c_str(),
                                           language.empty() ? nullptr : language.c_str());
    // Filed under the page written on, whatever page the element names.
    if (const auto* page = dynamic_cast<const PDF::GTL::CPage*>(m_impl->content.get()))
        m_impl->tracker.TrackStructureElement(page->GetCorePage(), element.dictionary().ptr(), mcid);
    return Ok();
}
// An artifact belongs to no structure element, so unlike in tagAs nothing is tracked for the
// parent tree. The four methods below supply the fixed type names.
Result<Ok> ContentGenerator::tagAsArtifact(const std::string& type) {
    if (!m_impl->tagger) return NoTagger();
    m_impl->tagger->TagAsArtifact(*m_impl->generator, type.c_str());
    return Ok();
}
Result<Ok> ContentGenerator::tagAsPaginationArtifact() {
    return tagAsArtifact("Pagination");
}
Result<Ok> ContentGenerator::tagAsLayoutArtifact() {
    return tagAsArtifact("Layout");
}
Result<Ok> ContentGenerator::tagAsPageArtifact() {
    return tagAsArtifact("Page");
}
Result<Ok> ContentGenerator::tagAsBackgroundArtifact() {
    return tagAsArtifact("Background");
}
Result<Ok> ContentGenerator::stopTagging() {
    if (!m_impl->tagger) return NoTagger();
    m_impl->tagger->StopTagging(*m_impl->generator);
    return Ok();
}
Result<Ok> ContentGenerator::CreateParentTreeFromTrackedElements() {
    // With nothing tagged this succeeds for any document; the need for an output document arises
    // when there is a tree to write.
    if (!m_impl->tracker.HasTrackedElements()) return Ok();
    auto* document = dynamic_cast<PDF::GTL::COutputDocument*>(m_impl->content->GetDocument());
    if (document == nullptr) return fail(kUnsupported, "Parent tree needs an output document.");
    writeParentTree(m_impl->tracker, *document);
    return Ok();
}

// The tagger is looked up by the core page, the same key under which tagAs files its elements.
std::shared_ptr<PDF::GTL::CMCIDTagger> ContentGenerator::taggerOf(PDF::GTL::CParentTreeTracker& tracker,
                                                                  PDF::CDocument& document,
                                                                  const PDF::GTL::CPage& page) {
    return zaz_ptr_to_shared_ptr(tracker.GetTagger(document, page.GetCorePage()).Get());
}

bool ContentGenerator::writeParentTree(PDF::GTL::CParentTreeTracker& tracker,
                                       PDF::GTL::COutputDocument& document) {
    // Having nothing to write counts as success, and the document's parent tree is then left
    // untouched.
    if (!tracker.HasTrackedElements()) return true;
    const std::unique_ptr<PDF::COutParentTree> tree = tracker.CreateParentTreeFromTrackedElements(document);
    const bool written = document.SetParentTree(*tree);
    // The tree is emptied only after the document has taken what it needs from it.
    tree->Clear();
    return written;
}

}  // namespace cvrn
