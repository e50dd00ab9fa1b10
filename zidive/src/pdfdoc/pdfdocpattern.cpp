/*
 * Presents PDF patterns to the document model, creates new ones in the file and converts those
 * found in existing resources. CResources::CreatePattern chooses by PatternType and hands on to a
 * conversion that looks in a cache keyed by the pattern object. A shading pattern has one adapter
 * per object, while a tiling pattern may have several, because its cell can draw differently
 * depending on the graphics state it is used in. The context dependency of each tiling adapter
 * decides which states can share it. After ForgetDocument an adapter stays callable but has
 * neither object nor document, so the methods that need them check first.
 */
#include "zidive/pdfdoc/pdfdocpattern.h"

#include "object/pdfvalueaccess.h"
#include "pdfdoc/pdfdocextractor.h"
#include "pdfdoc/pdfdocfailures.h"
#include "pdfdoc/pdfdocgenerator.h"
#include "pdfdoc/pdfdocresourceextractor.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfvaluetypes.h"

namespace PDFDOC {
namespace {

// These numbers are fixed by the PDF format for PatternType and PaintType. They are both written
// to new patterns and compared with what is read, so they cannot be renumbered.
constexpr int kTilingPattern = 1;
constexpr int kShadingPattern = 2;
constexpr int kColoredPaint = 1;
constexpr int kUncoloredPaint = 2;

// What a pattern cell starts with: it is composited on its own, and an
// uncoloured cell takes its colour from where it is painted.
constexpr CGraphicsState::TParam kUncoloredInitial =
    CGraphicsState::eFillColorSpace | CGraphicsState::eFillColor | CGraphicsState::eStrokeColorSpace |
    CGraphicsState::eStrokeColor;

// A missing entry reads as 0.
double RealOf(const PDF::CObjectPtr& value) {
    return value != nullptr ? value->GetRealValue() : 0;
}

PDF::CObjectPtr NewInteger(int value) {
    return PDF::CIntegerObject::Shared(value);
}

// A new numbered pattern dictionary of type, with Type and PatternType;
// empty when the file makes no object.
PDF::CObjectPtr NewPatternObject(PDF::CFile* file, int type) {
    // The object must stand on its own in the file, since a tiling pattern becomes a stream and
    // streams are not allowed inside object streams.
    const PDF::CObjectPtr object =
        file != nullptr ? file->CreateObject(0, 0, PDF::kNoObjectStream) : PDF::CObjectPtr();
    if (object == nullptr) return object;
    object->AddEntry("Type", PDF::CObjectPtr(new PDF::CNameObject("Pattern")));
    object->AddEntry("PatternType", NewInteger(type));
    return object;
}

void AddMatrix(const PDF::CObjectPtr& object, const ZAZ::CTransformMatrix& matrix) {
    // Identity is the default of the Matrix entry, so it is left out.
    if (!matrix.IsIdentity()) object->AddEntry("Matrix", PDF::CTransformMatrix(matrix));
}

}  // namespace

// ---------------------------------------------------------------- adapters

CPattern::CPattern(PDF::CObject* pattern, CDocument* document) : m_pPattern(pattern), m_pDocument(document) {}

ZAZ::CTransformMatrix CPattern::GetMatrix() const {
    PDF::CTransformMatrix matrix;
    matrix = PDF::Entry(m_pPattern, "Matrix");
    return matrix;
}

void CPattern::Finalize() {
    // The pointer is null once ForgetDocument has run; finalizing then does nothing.
    if (m_pPattern != nullptr) m_pPattern->Store(true);
}

// Cuts the adapter off from document and file while others may still hold it. From then on the
// tiling pattern's extractors and generator come back null, GetStream gives null and SetContent
// does nothing.
void CPattern::ForgetDocument() {
    m_pDocument = nullptr;
    m_pPattern = nullptr;
}

void CTilingPattern::ForgetDocument() {
    CPattern::ForgetDocument();
    // The resources and the initial state were also set up from the document's objects, so they
    // are dropped along with the base class pointers.
    m_resources = PDF::CObjectPtr();
    m_initialState = CGraphicsState();
}

CShadingPattern::CShadingPattern(PDF::CObject* pattern, CDocument* document, DOC::IShading* shading)
    : CPattern(pattern, document), m_pShading(shading) {}

ZAZ::CObjectPtr<DOC::IShading> CShadingPattern::GetShading() {
    return m_pShading;
}

// Takes the state at the place of use and turns it into the state the cell starts in. The
// dependency begins as everything, less what is reset here, until SetContextDependency supplies
// the real answer.
CTilingPattern::CTilingPattern(PDF::CObject* pattern, CDocument* document, const CGraphicsState& state)
    : CPattern(pattern, document),
      m_initialState(state),
      m_resources(PDF::CObjectPtr()),
      m_contextDependency(CGraphicsState::eAll),
      m_bDetermined(false) {
    m_initialState.m_setMask = 0;
    CGraphicsState::TParam reset = CGraphicsState::eGroupInitial;
    // IsColored reads the pattern object, which the base class constructor has already set.
    if (!IsColored()) reset |= kUncoloredInitial;
    m_initialState.Initialize(document, reset);
    // A reset parameter has the same start value whatever the surrounding state was, so it cannot
    // tell two variants apart and leaves the mask.
    m_contextDependency &= ~reset;
}

void CTilingPattern::Finalize() {
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "TODO: Pattern::Finalize");
}

bool CTilingPattern::IsColored() const {
    // Everything except 2 counts as coloured, a missing entry included. CResources::CreatePattern
    // is stricter and rejects values other than 1 and 2 before it makes an adapter.
    return PDF::IntegerOf(PDF::Entry(m_pPattern, "PaintType")) != kUncoloredPaint;
}

DOC::ITilingPattern::TType CTilingPattern::GetTilingType() {
    const int type = PDF::IntegerOf(PDF::Entry(m_pPattern, "TilingType"));
    // The range is tested before the cast, so no number outside the enumeration reaches the
    // caller; others are logged and treated as constant spacing.
    if (type >= eConstantSpacing && type <= eConstantSpacingFaster) return static_cast<TType>(type);
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "invalid tiling type {:d}", type);
    return eConstantSpacing;
}

void CTilingPattern::GetBoundingBox(ZAZ::CRect& box) const {
    PDF::CRect read;
    read = PDF::Entry(m_pPattern, "BBox");
    box = read;
}

void CTilingPattern::GetStepSize(ZAZ::CSize& step) const {
    // A step missing from the dictionary comes out as 0, so callers cannot rely on a nonzero size.
    step.width = RealOf(PDF::Entry(m_pPattern, "XStep"));
    step.height = RealOf(PDF::Entry(m_pPattern, "YStep"));
}

PDF::CResources* CTilingPattern::GetResources(bool create) {
    // While nothing has been found the entry is looked up again on each call, so a dictionary
    // added later is still picked up. Only the pattern's own entry counts; nothing is taken over
    // from the page that uses it.
    if (m_resources == nullptr) {
        const PDF::CObjectPtr own = PDF::Entry(m_pPattern, "Resources");
        if (PDF::IsDictionary(own)) m_resources = own;
    }
    // The new dictionary is entered in the pattern as well as kept here, so the pattern refers to
    // its resources. Without create, or without a pattern, the caller gets the address of an empty
    // member, not null.
    if (m_resources == nullptr && create && m_pPattern != nullptr) {
        const PDF::CObjectPtr made = new PDF::CDictionaryObject();
        m_pPattern->AddEntry("Resources", made);
        m_resources = made;
    }
    return &m_resources;
}

PDF::CByteStreamPtr CTilingPattern::GetStream() {
    return m_pPattern != nullptr ? m_pPattern->GetDecodedStream() : nullptr;
}

// Encoding and storing report their own failures.
bool CTilingPattern::SetContent(PDF::IByteStream* content) {
    // With the pattern forgotten there is nowhere to write, and this is reported as success.
    if (m_pPattern == nullptr) return true;
    // The content is encoded before the object is stored, so that what is stored already carries
    // it; a lock is lifted in between.
    m_pPattern->Encode(content, "FlateDecode", PDF::CObjectPtr());
    if (m_pPattern->IsLocked()) m_pPattern->Unlock();
    m_pPattern->Store(true);
    return true;
}

void CTilingPattern::SetContextDependency(CGraphicsState::TParam mask) {
    // The mask is taken as given and replaces the one from the constructor, including the bits
    // cleared there.
    m_contextDependency = mask;
    m_bDetermined = true;
}

CGraphicsState::TParam CTilingPattern::GetContextDependency() const {
    // Before the content has been examined the mask names more parameters than the cell may need.
    // That can cost an extra variant, but it does not make two differing states share one.
    if (!m_bDetermined)
        CVRN_LOG_INFO(
            ZAZ::Logging::sz_Zidive,
            "Context dependency of tiling pattern ({:d} 0 obj) is requested but not yet determined. "
            "Using conservative approximation.",
            m_pPattern != nullptr ? m_pPattern->GetObjNumber() : 0);
    return m_contextDependency;
}

ZAZ::CObjectPtr<DOC::IExtractor<ZAZ::CObjectPtr<DOC::IResource> > > CTilingPattern::GetResourceExtractor(
    ZAZ::IErrorContext* context) {
    if (m_pDocument == nullptr) return nullptr;
    return new CResourceExtractor(m_pDocument, m_pDocument, *GetResources(false), context);
}

ZAZ::CObjectPtr<DOC::IExtractor<DOC::COperator> > CTilingPattern::GetContentExtractor(
    ZAZ::IErrorContext* context) {
    if (m_pDocument == nullptr) return nullptr;
    // The cell starts in m_initialState instead of the state of whoever paints it, so the
    // extractor gets it explicitly.
    return new CContentExtractor(m_pDocument, m_pDocument, this, &m_initialState, context);
}

ZAZ::CObjectPtr<DOC::IGenerator<DOC::COperator> > CTilingPattern::GetContentGenerator(
    ZAZ::IErrorContext* context) {
    if (m_pDocument == nullptr) return nullptr;
    return CContentGenerator::CreateUninherited(m_pDocument, this, context).Get();
}

ZAZ::CObjectPtr<DOC::IResourceContainer> CTilingPattern::GetResourceContainer() {
    return m_pDocument;
}

// --------------------------------------------------------------- creation

CDocument::Ptr<DOC::ITilingPattern> CDocument::CreateTilingPattern(bool colored,
                                                                   DOC::ITilingPattern::TType type,
                                                                   const ZAZ::CRect& boundingBox,
                                                                   const ZAZ::CTransformMatrix& matrix,
                                                                   const ZAZ::CSize& step) {
    const PDF::CObjectPtr object = NewPatternObject(GetFile(), kTilingPattern);
    if (object == nullptr) return nullptr;
    object->AddEntry("PaintType", NewInteger(colored ? kColoredPaint : kUncoloredPaint));
    // The enumeration value is written unchanged and GetTilingType casts it straight back, so its
    // values have to equal the TilingType numbers of the format.
    object->AddEntry("TilingType", NewInteger(type));
    PDF::CRect box;
    box = boundingBox;
    object->AddEntry("BBox", box);
    AddMatrix(object, matrix);
    object->AddEntry("XStep", PDF::CObjectPtr(new PDF::CRealObject(step.width)));
    object->AddEntry("YStep", PDF::CObjectPtr(new PDF::CRealObject(step.height)));
    // In PDF a tiling pattern is a stream, not a plain dictionary, so the object gets content now;
    // the real content follows through SetContent.
    CContentGenerator::SetPlaceholderContent(*object);
    // The new adapter starts from a fresh state of this document and is returned without being
    // entered in m_tilingPatterns.
    return new CTilingPattern(object.Get(), this, CGraphicsState(this));
}

CDocument::Ptr<DOC::IShadingPattern> CDocument::CreateShadingPattern(DOC::IShading* shading,
                                                                     const ZAZ::CTransformMatrix& matrix) {
    // A shading of another document would be written as a reference into
    // that document's file.
    auto* adapter = dynamic_cast<CShading*>(shading);
    // A null shading fails the cast and ends here too. The colour space serves as the test of
    // ownership: if it is not one of this document's, the whole shading is refused.
    if (adapter == nullptr || adapter->GetObject() == nullptr ||
        OwnColorSpace(adapter->GetColorSpace().Get()) == nullptr) {
        ReportNotImplemented(m_pPlug.Get(), "shading pattern without a shading of this document");
        return nullptr;
    }
    // The object is created only after the checks, so a refused shading leaves no unused object in
    // the file.
    const PDF::CObjectPtr object = NewPatternObject(GetFile(), kShadingPattern);
    if (object == nullptr) return nullptr;
    AddMatrix(object, matrix);
    object->AddEntry("Shading", adapter->GetObject());
    return new CShadingPattern(object.Get(), this, shading);
}

// ------------------------------------------------------------- conversion

// Here, where the pattern adapters the caches hold are complete.

ZAZ::CObjectPtr<DOC::IPattern> CResources::CreatePattern(const PDF::CObjectPtr& object, CDocument* document,
                                                         const CGraphicsState& state,
                                                         ZAZ::IErrorContext* context) {
    // The graphics state matters for tiling patterns only; a shading pattern is converted without
    // it. Types and paint types outside the known values are logged and give null before any cache
    // is touched.
    const int type = PDF::IntegerOf(PDF::Entry(object, "PatternType"));
    if (type == kShadingPattern) return ConvertShadingPattern(object, document, context);
    if (type != kTilingPattern) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unknown pattern type {:d}", type);
        return nullptr;
    }
    const int paint = PDF::IntegerOf(PDF::Entry(object, "PaintType"));
    if (paint != kColoredPaint && paint != kUncoloredPaint) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unknown tiling pattern paint type {:d}", paint);
        return nullptr;
    }
    return ConvertTilingPattern(object, document, state);
}

ZAZ::CObjectPtr<DOC::IPattern> CResources::ConvertTilingPattern(const PDF::CObjectPtr& object,
                                                                CDocument* document,
                                                                const CGraphicsState& state) {
    // The first use of a pattern creates its empty list here. The key is the address of the
    // object, so equal patterns stored as separate objects have separate lists.
    CTilingVariants& list = m_tilingPatterns[object.Get()];
    // A full list is not walked: each use would cost as many comparisons
    // and log records as it holds variants.
    if (list.variants.size() >= static_cast<std::size_t>(kMaxTilingVariants)) {
        // The record is written once per pattern, however often the full list is used.
        if (!list.logged)
            CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive,
                          "Tiling pattern ({:d} 0 obj) is used in more than {:d} graphics states; its first "
                          "variant serves the others.",
                          object->GetObjNumber(), kMaxTilingVariants);
        list.logged = true;
        return list.variants.front().Get();
    }
    // Only parameters in the variant's mask are compared. An uncoloured pattern painted in red and
    // then in blue needs one variant, because the constructor cleared its colour bits. The mask is
    // read anew each time, so a variant whose dependency has since been determined can match more
    // states than before.
    for (const ZAZ::CObjectPtr<CTilingPattern>& variant : list.variants) {
        if (variant->GetInitialGraphicsState()->PartialCompare(state, variant->GetContextDependency()) == 0)
            return variant.Get();
    }
    list.variants.emplace_back(new CTilingPattern(object.Get(), document, state));
    return list.variants.back().Get();
}

ZAZ::CObjectPtr<DOC::IPattern> CResources::ConvertShadingPattern(const PDF::CObjectPtr& object,
                                                                 CDocument* document,
                                                                 ZAZ::IErrorContext* context) {
    // One adapter per object is enough, since no graphics state enters into it.
    if (CShadingPattern* cached = m_shadingPatterns.Get(object.Get())) return cached;
    const ZAZ::CObjectPtr<CShading> shading = CreateShading(PDF::Entry(object, "Shading"), document, context);
    // A failed conversion is not cached, so the next use of the pattern tries again and can report
    // again.
    if (shading == nullptr) return nullptr;
    const ZAZ::CObjectPtr<CShadingPattern> pattern =
        new CShadingPattern(object.Get(), document, shading.Get());
    m_shadingPatterns.Set(object.Get(), pattern.Get());
    return pattern.Get();
}

}  // namespace PDFDOC
