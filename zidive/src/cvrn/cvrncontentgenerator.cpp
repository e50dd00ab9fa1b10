// The content generator of the helper layer.
#include "zidive/cvrn/cvrncontentgenerator.h"

#include "content/pdfelement.h"
#include "gtl/gtlcontentgenerator.h"
#include "gtl/gtltagging.h"
#include "gtl/gtltext.h"
#include "zidive/content/pdfpath.h"
#include "zidive/image/pdfimage.h"

namespace cvrn {

namespace {

constexpr TPDFErrorCode kUnsupported = 0x80300101;
constexpr TPDFErrorCode kNoMask = 0x80300103;

Result<Ok> TaggingUnsupported() {
    return fail(kUnsupported, "Tagging of generated content is not supported.");
}

// Maps the unit square onto rect.
ZAZ::CTransformMatrix UnitSquareOnto(const ContentGenerator::Rectangle& rect) {
    return ZAZ::CTransformMatrix(rect.right - rect.left, 0, 0, rect.top - rect.bottom, rect.left,
                                 rect.bottom);
}

}  // namespace

struct ContentGenerator::Impl {
    std::shared_ptr<PDF::GTL::CContentGenerator> generator;
    std::shared_ptr<PDF::GTL::CMCIDTagger> tagger;
    std::shared_ptr<PDF::GTL::CContent> content;
    PDF::GTL::CParentTreeTracker& tracker;

    // The XObject in its own save and restore, its unit square on rect.
    void Invoke(PDF::CImage& image, const Rectangle& rect) {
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
    : m_impl(new Impl{generator, tagger, content, tracker}) {}

ContentGenerator::~ContentGenerator() = default;

// Contents have no element model yet, so there are no levels that appended
// elements leave open to close before the operations below.

bool ContentGenerator::paintImage(PDF::CImage& image, const Rectangle& rect) {
    m_impl->Invoke(image, rect);
    return true;
}

Result<Ok> ContentGenerator::paintImageMask(PDF::CImage& mask, PDF::GTL::CPaint& paint,
                                            const Rectangle& rect) {
    if (!mask.IsImageMask()) return fail(kNoMask, "The image mask object is not a mask");
    PDF::GTL::CContentGenerator& generator = *m_impl->generator;
    generator.SetFillColorSpace(paint.GetColorSpace());
    generator.SetFillColor(PDF::CColor(paint.m_color), PDF::CObjectPtr());
    m_impl->Invoke(mask, rect);
    return Ok{};
}

Result<Ok> ContentGenerator::paintPath(PDF::CPath& path, DOC::CFillParams* fill,
                                       PDF::GTL::CStrokeParams* stroke) {
    if (fill == nullptr && stroke == nullptr)
        return fail(kUnsupported, "Either a fill or a stroke parameter must be provided.");
    if (fill != nullptr && stroke != nullptr &&
        fill->m_paint.m_transparency.m_eBlendMode != stroke->m_paint.m_transparency.m_eBlendMode)
        return fail(kUnsupported, "The blend mode for fill and stroke must be the same.");
    PDF::GTL::CContentGenerator& generator = *m_impl->generator;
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
    return m_impl->generator->PaintText(text, false);
}

bool ContentGenerator::clipWithPath(PDF::CPath& path, bool evenOdd) {
    PDF::GTL::CContentGenerator& generator = *m_impl->generator;
    path.Generate(&generator);
    generator.SetClipPathFillMode(evenOdd);
    generator.SetClipPath();
    return generator.EndNoPaintPath();
}

bool ContentGenerator::clipWithText(PDF::GTL::CText& text) {
    return m_impl->generator->PaintText(text, true);
}

bool ContentGenerator::save() {
    m_impl->generator->Save();
    return true;
}

bool ContentGenerator::restore() {
    m_impl->generator->Restore();
    return true;
}

void ContentGenerator::transform(const ZAZ::CTransformMatrix& matrix) {
    m_impl->generator->CTM(matrix);
}

bool ContentGenerator::append(std::shared_ptr<PDF::Edit::CElement>& element) {
    return m_impl->generator->AppendContentElement(ZAZ::CObjectPtr<PDF::Edit::CElement>(element.get()));
}

Result<Ok> ContentGenerator::tagAs(StructElem&, const std::string&) {
    return TaggingUnsupported();
}
Result<Ok> ContentGenerator::tagAsArtifact(const std::string&) {
    return TaggingUnsupported();
}
Result<Ok> ContentGenerator::tagAsPaginationArtifact() {
    return TaggingUnsupported();
}
Result<Ok> ContentGenerator::tagAsLayoutArtifact() {
    return TaggingUnsupported();
}
Result<Ok> ContentGenerator::tagAsPageArtifact() {
    return TaggingUnsupported();
}
Result<Ok> ContentGenerator::tagAsBackgroundArtifact() {
    return TaggingUnsupported();
}
Result<Ok> ContentGenerator::stopTagging() {
    return TaggingUnsupported();
}
Result<Ok> ContentGenerator::CreateParentTreeFromTrackedElements() {
    return TaggingUnsupported();
}

}  // namespace cvrn
